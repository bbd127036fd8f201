// Small helpers shared by the stream implementations.
#pragma once

#include <cstdint>

#include "YOSIO.h"

// Stores the failure code and answers 0.
inline YOSBOOL YOSIOFail(uint32_t* lastError, uint32_t code)
{
    *lastError = code;
    return 0;
}

// Stores a count when the caller asked for one.
inline void YOSIOStoreCount(uint32_t* out, uint32_t value)
{
    if (out != nullptr)
        *out = value;
}

// The byte count of a read or write; false when it does not fit 32 bits.
inline bool YOSIOByteCount(uint32_t elementSize, uint32_t count, uint32_t* bytes)
{
    const uint64_t total = static_cast<uint64_t>(elementSize) * count;
    if (total > UINT32_MAX)
        return false;
    *bytes = static_cast<uint32_t>(total);
    return true;
}
