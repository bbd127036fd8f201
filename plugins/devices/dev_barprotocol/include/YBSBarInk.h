// The decoding of the ink a capture bar stored in its own memory: a bit
// stream, most significant bit first, of 5-bit record codes with their
// fields (steps from a predicted cursor, absolute points, stroke ends, pen
// and button words) turned into strokes of points in hundredths of the
// bar's unit and the tool changes its buttons made. Nothing here posts:
// what it finds goes to a sink, in order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "YBSBarDecode.h"

// A longer stroke goes out in pieces of at most this many points, each
// new piece starting at the last point of the one before.
constexpr size_t YBS_BAR_STROKE_POINTS_MAX = 65536;
// Decoding tells its progress each time it has read this many more bytes.
constexpr size_t YBS_BAR_INK_PROGRESS_BYTES = 16;

// Record codes and extended record kinds of the stream.
constexpr uint32_t YBS_BAR_INK_STEP_10 = 25;
constexpr uint32_t YBS_BAR_INK_STEP_15 = 26;
constexpr uint32_t YBS_BAR_INK_STEP_20 = 27;
constexpr uint32_t YBS_BAR_INK_POINT = 28;
constexpr uint32_t YBS_BAR_INK_END = 29;
constexpr uint32_t YBS_BAR_INK_NOTHING = 30;
constexpr uint32_t YBS_BAR_INK_EXTENDED = 31;
constexpr uint32_t YBS_BAR_INK_BUTTONS = 0;
constexpr uint32_t YBS_BAR_INK_PEN = 2;
constexpr uint32_t YBS_BAR_INK_IGNORED = 3;
constexpr uint32_t YBS_BAR_INK_ALIGN = 31;
// A point further than this from the stroke's last point replaces it.
constexpr int64_t YBS_BAR_INK_JUMP = 1000;

class YBSBarInkSink
{
public:
    virtual ~YBSBarInkSink() {}
    // A button chose tool 0 or 1.
    virtual void OnTool(int32_t tool) = 0;
    // A stroke of the pen index ended (or a piece of a long one is full):
    // `count` (at least 1) points of x, y in hundredths.
    virtual void OnStroke(int32_t penIndex, const int32_t* points, size_t count) = 0;
    // `position` bytes of the data have been read.
    virtual void OnProgress(size_t position) = 0;
};

class YBSBarInkDecoder
{
public:
    // The function codes of the bar's 14 buttons decide which button words
    // choose a tool.
    explicit YBSBarInkDecoder(const int32_t functions[YBS_BAR_BUTTON_COUNT]);

    // Decodes `length` bytes. False when a record was damaged or needed
    // bits beyond the data; what was found before stands. A set `cancel`
    // ends the run early as a success.
    bool Decode(const uint8_t* data, size_t length, YBSBarInkSink& sink, const std::atomic<bool>* cancel = nullptr);

private:
    void _Reset();
    // The next `count` (at most 24) bits; false at the end of the data.
    bool _Read(uint32_t count, uint32_t* value);
    bool _Record(YBSBarInkSink& sink);
    void _Step(int64_t dx, int64_t dy, YBSBarInkSink& sink);
    void _Add(int64_t x, int64_t y, YBSBarInkSink& sink);
    void _Append(int64_t x, int64_t y, YBSBarInkSink& sink);
    void _EndStroke(YBSBarInkSink& sink);
    void _Buttons(uint32_t word, YBSBarInkSink& sink);

    int32_t m_functions[YBS_BAR_BUTTON_COUNT] = {};
    const uint8_t* m_data = nullptr;
    size_t m_length = 0;
    size_t m_bit = 0;
    // The current stroke's points as x, y pairs; none outside a stroke.
    std::vector<int32_t> m_points;
    bool m_inStroke = false;
    int64_t m_cursorX = 0;
    int64_t m_cursorY = 0;
    int64_t m_stepX = 0;
    int64_t m_stepY = 0;
    int32_t m_prediction = 0;
    int32_t m_lastTool = -1;
    int32_t m_penIndex = -1;
    uint16_t m_buttonBits = 0;
};
