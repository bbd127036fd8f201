// The window manager's records as bytes (little-endian, packed) and their
// checked reading, and the geometry of moving a window out of the way.
#pragma once

#include <cstdint>
#include <vector>

#include "YOSGeometry.h"

// Kinds of registration.
constexpr uint32_t YOM_WINDOW_ARRANGED = 0;
constexpr uint32_t YOM_WINDOW_FLOATING = 1;
// Request codes.
constexpr uint32_t YOM_WINDOW_REQUEST_ADD = 0;
constexpr uint32_t YOM_WINDOW_REQUEST_REMOVE = 1;

// One registration of some process: 28 bytes on the wire.
struct YOM_WINDOW_GLOBAL
{
    uint32_t kind;
    uint32_t processId;
    uint32_t windowId;
    YOSRECT rect;
};

// A client's request to the owner: the code, then a registration (32 bytes).
struct YOM_WINDOW_REQUEST
{
    uint32_t code;
    YOM_WINDOW_GLOBAL record;
};

constexpr uint32_t YOM_WINDOW_RECORD_SIZE = 28;
constexpr uint32_t YOM_WINDOW_REQUEST_SIZE = 32;
// Coordinates beyond this are no window's.
constexpr float YOM_WINDOW_COORDINATE_LIMIT = 1000000.0f;

// n, the records; with no record the count and 28 zero bytes.
std::vector<uint8_t> YOMEncodeWindowList(const std::vector<YOM_WINDOW_GLOBAL>& list);
// False (out untouched) when the size disagrees with the count; records
// whose rectangle is not finite or reaches past the limit are left out.
bool YOMDecodeWindowList(const uint8_t* bytes, uint32_t length, std::vector<YOM_WINDOW_GLOBAL>* out);
std::vector<uint8_t> YOMEncodeWindowRequest(const YOM_WINDOW_REQUEST& request);
// Exactly 32 bytes, a known code and a usable rectangle.
bool YOMDecodeWindowRequest(const uint8_t* bytes, uint32_t length, YOM_WINDOW_REQUEST* out);

// Finite and within the coordinate limit.
bool YOMWindowRectUsable(const YOSRECT& rect);
// Coordinates closer than 0.0001 are equal.
bool YOMWindowRectsEqual(const YOSRECT& a, const YOSRECT& b);
bool YOMWindowRectEmpty(const YOSRECT& rect);

// The largest strip of `rect` beside `obstacle` (left, right, top, bottom)
// that overlaps the screen; `rect` itself when no strip is strictly the
// largest or the largest is empty.
YOSRECT YOMShrinkAway(const YOSRECT& rect, const YOSRECT& obstacle, const YOSRECT& screen);
