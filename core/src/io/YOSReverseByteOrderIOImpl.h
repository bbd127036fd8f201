#pragma once

#include "YOSCoreGlobals.h"
#include "YOSIOForwarder.h"

// Reverses the bytes of every element read or written through it; single
// bytes pass unchanged. Every other operation goes to the wrapped stream,
// which the wrapper holds for its whole life and closes when it goes.
class YOSReverseByteOrderIOImpl final : public YOSIOForwarder<YOSIO>
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    explicit YOSReverseByteOrderIOImpl(YOSIO* stream);
    ~YOSReverseByteOrderIOImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
};

// Reverses the bytes of each of `count` elements of `width` bytes in place.
void YOSReverseElements(uint8_t* bytes, uint32_t width, size_t count);
