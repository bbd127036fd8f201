#pragma once

#include "YOSCoreGlobals.h"
#include "YOSIO.h"

// The stream factory; the streams themselves come with the stream code.
class YOSIOFactoryImpl final : public YOSIOFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateFileIO(YOSIO**) override { return 0; }
    YOSBOOL CreatePipeIO(YOSIO**) override { return 0; }
    YOSBOOL CreateZipFileIO(YOSZipFileIO**) override { return 0; }
    YOSBOOL CreateByteOrderIO(YOSIO*, int32_t, YOSIO**) override { return 0; }
    YOSBOOL CreateMemoryIO(YOSIO**) override { return 0; }
    YOSBOOL CreateConsoleIO(YOSIO**) override { return 0; }
};
