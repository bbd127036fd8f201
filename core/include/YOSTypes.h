// Basic types shared by every deliverable: the one-byte result, interface
// ids and the export marker of the few unmangled entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// 0 is failure; callers look at the low byte only, implementations answer 0 or 1.
typedef uint8_t YOSBOOL;

// A 16-byte id laid out like a GUID. Ids are compared as raw bytes.
struct YOSGUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef YOSGUID YOSIID;
static_assert(sizeof(YOSGUID) == 16, "interface ids are 16 bytes");

inline bool YOSIsEqualId(const YOSGUID& a, const YOSGUID& b)
{
    return std::memcmp(&a, &b, sizeof(YOSGUID)) == 0;
}

inline int YOSCompareIds(const YOSGUID& a, const YOSGUID& b)
{
    return std::memcmp(&a, &b, sizeof(YOSGUID));
}

// "Not found" and "up to the end" of string searches and counts.
constexpr uint32_t YOS_NPOS = 0xFFFFFFFFu;

#define YOS_EXPORT extern "C" __attribute__((visibility("default")))
