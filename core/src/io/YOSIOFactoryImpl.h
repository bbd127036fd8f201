#pragma once

#include "YOSCoreGlobals.h"
#include "YOSIO.h"

// The stream factory: one per process, made at core start. Any thread may
// create streams through it; the streams themselves are single-threaded.
class YOSIOFactoryImpl final : public YOSIOFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateFileIO(YOSIO** out) override;
    // No pipe streams.
    YOSBOOL CreatePipeIO(YOSIO** out) override;
    YOSBOOL CreateZipFileIO(YOSZipFileIO** out) override;
    YOSBOOL CreateByteOrderIO(YOSIO* stream, int32_t byteOrder, YOSIO** out) override;
    YOSBOOL CreateMemoryIO(YOSIO** out) override;
    // No console streams; the out-parameter is left alone.
    YOSBOOL CreateConsoleIO(YOSIO** out) override;
};
