/*
 * Turns window registrations and requests into little-endian bytes and back, and finds where a
 * window fits beside an obstacle. Writers and readers share one field order, so a change to either
 * must be made in both. The two decoders check the length before reading a record, and pass its
 * rectangle through the usability test before handing it on. Nothing here keeps state between
 * calls.
 */
#include "windowmanager/YOMWindowData.h"

#include <cmath>
#include <cstring>

#include "YDKGeometry.h"

namespace
{
void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& bytes, float value)
{
    uint32_t word = 0;
    // Copies the bit pattern, so the float arrives exactly as it was, with no rounding through
    // text or integers.
    std::memcpy(&word, &value, sizeof(word));
    PutU32(bytes, word);
}

// Checks no bounds: the caller must have four bytes. The casts come before the shifts because a
// plain byte is promoted to signed int, which a byte of 0x80 or more would overflow when shifted
// by 24.
uint32_t U32At(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

float F32At(const uint8_t* bytes)
{
    const uint32_t word = U32At(bytes);
    float value = 0;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Three integers and four floats of 4 bytes make the 28 of a record; RecordAt reads them at the
// same offsets.
void PutRecord(std::vector<uint8_t>& bytes, const YOM_WINDOW_GLOBAL& record)
{
    PutU32(bytes, record.kind);
    PutU32(bytes, record.processId);
    PutU32(bytes, record.windowId);
    PutF32(bytes, record.rect.left);
    PutF32(bytes, record.rect.top);
    PutF32(bytes, record.rect.right);
    PutF32(bytes, record.rect.bottom);
}

YOM_WINDOW_GLOBAL RecordAt(const uint8_t* bytes)
{
    return {U32At(bytes), U32At(bytes + 4), U32At(bytes + 8),
            {F32At(bytes + 12), F32At(bytes + 16), F32At(bytes + 20), F32At(bytes + 24)}};
}

bool Within(float value)
{
    return std::isfinite(value) && std::fabs(value) <= YOM_WINDOW_COORDINATE_LIMIT;
}

bool Same(float a, float b)
{
    // An absolute tolerance: from 1024 up, neighbouring floats lie at least 0.00012 apart, so
    // there only identical values match.
    return std::fabs(a - b) < 0.0001f;
}

float Area(const YOSRECT& rect)
{
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    // Without the sign checks, a strip inverted both ways would multiply to a positive area.
    return width > 0 && height > 0 ? width * height : 0;
}
} // namespace

std::vector<uint8_t> YOMEncodeWindowList(const std::vector<YOM_WINDOW_GLOBAL>& list)
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, static_cast<uint32_t>(list.size()));
    for (const YOM_WINDOW_GLOBAL& record : list)
        PutRecord(bytes, record);
    if (list.empty())
        bytes.resize(4 + YOM_WINDOW_RECORD_SIZE, 0);
    return bytes;
}

bool YOMDecodeWindowList(const uint8_t* bytes, uint32_t length, std::vector<YOM_WINDOW_GLOBAL>* out)
{
    if (bytes == nullptr || out == nullptr || length < 4)
        return false;
    // Held in 64 bits because 0x40000000 records times 28 would wrap to 0 in 32 bits and agree
    // with a 4-byte message.
    const uint64_t count = U32At(bytes);
    const uint64_t expected = count == 0 ? 4 + YOM_WINDOW_RECORD_SIZE : 4 + count * YOM_WINDOW_RECORD_SIZE;
    if (expected != length)
        return false;
    std::vector<YOM_WINDOW_GLOBAL> list;
    for (uint64_t i = 0; i < count; ++i)
    {
        const YOM_WINDOW_GLOBAL record = RecordAt(bytes + 4 + i * YOM_WINDOW_RECORD_SIZE);
        if (YOMWindowRectUsable(record.rect))
            list.push_back(record);
    }
    *out = std::move(list);
    return true;
}

std::vector<uint8_t> YOMEncodeWindowRequest(const YOM_WINDOW_REQUEST& request)
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, request.code);
    PutRecord(bytes, request.record);
    return bytes;
}

bool YOMDecodeWindowRequest(const uint8_t* bytes, uint32_t length, YOM_WINDOW_REQUEST* out)
{
    if (bytes == nullptr || out == nullptr || length != YOM_WINDOW_REQUEST_SIZE)
        return false;
    // The rectangle of a removal is checked too; the zeros that clients send with one pass.
    YOM_WINDOW_REQUEST request = {U32At(bytes), RecordAt(bytes + 4)};
    if ((request.code != YOM_WINDOW_REQUEST_ADD && request.code != YOM_WINDOW_REQUEST_REMOVE) ||
        !YOMWindowRectUsable(request.record.rect))
        return false;
    *out = request;
    return true;
}

bool YOMWindowRectUsable(const YOSRECT& rect)
{
    return Within(rect.left) && Within(rect.top) && Within(rect.right) && Within(rect.bottom);
}

bool YOMWindowRectsEqual(const YOSRECT& a, const YOSRECT& b)
{
    return Same(a.left, b.left) && Same(a.top, b.top) && Same(a.right, b.right) && Same(a.bottom, b.bottom);
}

bool YOMWindowRectEmpty(const YOSRECT& rect)
{
    return Same(rect.left, rect.right) || Same(rect.top, rect.bottom);
}

// For rect {0,0,100,100} and obstacle {60,0,200,100}, the left strip has area 6000 and the others
// 0, so the result is {0,0,60,100}. An obstacle in the exact centre gives two or more equal
// strips, and rect comes back unchanged.
YOSRECT YOMShrinkAway(const YOSRECT& rect, const YOSRECT& obstacle, const YOSRECT& screen)
{
    const YOSRECT strips[4] = {
        {rect.left, rect.top, obstacle.left, rect.bottom},   // left
        {obstacle.right, rect.top, rect.right, rect.bottom}, // right
        {rect.left, rect.top, rect.right, obstacle.top},     // top
        {rect.left, obstacle.bottom, rect.right, rect.bottom}, // bottom
    };
    float areas[4];
    for (int i = 0; i < 4; ++i)
        areas[i] = Area(strips[i]);
    for (int i = 0; i < 4; ++i)
    {
        if (!YDKRectsIntersect(strips[i], screen))
            continue;
        bool largest = true;
        for (int j = 0; j < 4 && largest; ++j)
            largest = j == i || areas[i] > areas[j];
        if (!largest)
            continue;
        return YOMWindowRectEmpty(strips[i]) ? rect : strips[i];
    }
    return rect;
}
