#include "YBSBarInk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
int32_t Clamp(int64_t value)
{
    return int32_t(std::min<int64_t>(std::max<int64_t>(value, std::numeric_limits<int32_t>::min()),
                                     std::numeric_limits<int32_t>::max()));
}

// A 17-bit two's-complement number.
int64_t Signed17(uint32_t bits) { return (bits & 0x10000u) != 0 ? int64_t(bits) - 0x20000 : int64_t(bits); }
} // namespace

YBSBarInkDecoder::YBSBarInkDecoder(const int32_t functions[YBS_BAR_BUTTON_COUNT])
{
    std::memcpy(m_functions, functions, sizeof(m_functions));
}

void YBSBarInkDecoder::_Reset()
{
    m_bit = 0;
    m_points.clear();
    m_inStroke = false;
    m_cursorX = m_cursorY = m_stepX = m_stepY = 0;
    m_prediction = 0;
    m_lastTool = -1;
    m_penIndex = -1;
    m_buttonBits = 0;
}

bool YBSBarInkDecoder::_Read(uint32_t count, uint32_t* value)
{
    if (count > m_length * 8 - m_bit)
        return false;
    // Four bytes hold any field of up to 24 bits at any bit offset; past
    // the data's end they read as 0.
    const size_t byte = m_bit >> 3;
    uint32_t window = 0;
    if (byte + 4 <= m_length)
        window = uint32_t(m_data[byte]) << 24 | uint32_t(m_data[byte + 1]) << 16 | uint32_t(m_data[byte + 2]) << 8 |
                 m_data[byte + 3];
    else
        for (size_t i = 0; i < 4; ++i)
            window = window << 8 | (byte + i < m_length ? m_data[byte + i] : 0u);
    *value = count == 0 ? 0 : (window << (m_bit & 7)) >> (32 - count);
    m_bit += count;
    return true;
}

bool YBSBarInkDecoder::Decode(const uint8_t* data, size_t length, YBSBarInkSink& sink, const std::atomic<bool>* cancel)
{
    _Reset();
    m_data = data;
    m_length = data != nullptr ? length : 0;
    bool ok = true;
    size_t reported = 0;
    while ((m_bit >> 3) < m_length)
    {
        if (!_Record(sink))
        {
            ok = false;
            break;
        }
        const bool cancelled = cancel != nullptr && cancel->load(std::memory_order_relaxed);
        const size_t position = m_bit >> 3;
        if (position >= reported + YBS_BAR_INK_PROGRESS_BYTES)
        {
            sink.OnProgress(position);
            reported = position;
        }
        if (cancelled)
            break;
    }
    // An unfinished stroke is dropped.
    m_points.clear();
    m_inStroke = false;
    m_data = nullptr;
    return ok;
}

bool YBSBarInkDecoder::_Record(YBSBarInkSink& sink)
{
    uint32_t code = 0, v = 0;
    if (!_Read(5, &code))
        return false;
    if (code <= 24)
    {
        _Step(int64_t(code / 5) - 2, int64_t(code % 5) - 2, sink);
        return true;
    }
    switch (code)
    {
    case YBS_BAR_INK_STEP_10:
        if (!_Read(10, &v))
            return false;
        _Step(int64_t(v / 32) - 15, int64_t(v % 32) - 15, sink);
        return true;
    case YBS_BAR_INK_STEP_15:
        if (!_Read(15, &v))
            return false;
        _Step(int64_t(v / 181) - 90, int64_t(v % 181) - 90, sink);
        return true;
    case YBS_BAR_INK_STEP_20:
        if (!_Read(20, &v))
            return false;
        _Step(int64_t(v / 1024) - 511, int64_t(v % 1024) - 511, sink);
        return true;
    case YBS_BAR_INK_POINT:
    {
        uint32_t restart = 0, x = 0, y = 0;
        if (!_Read(1, &restart) || !_Read(17, &x) || !_Read(17, &y))
            return false;
        if (restart != 0)
            m_prediction = 0;
        _Add(Signed17(x), Signed17(y), sink);
        return true;
    }
    case YBS_BAR_INK_END:
        _EndStroke(sink);
        return true;
    case YBS_BAR_INK_NOTHING:
        return true;
    default:
        break;
    }
    uint32_t kind = 0;
    if (!_Read(5, &kind))
        return false;
    switch (kind)
    {
    case YBS_BAR_INK_BUTTONS:
        if (!_Read(16, &v))
            return false;
        _Buttons(v, sink);
        return true;
    case YBS_BAR_INK_PEN:
    {
        if (!_Read(16, &v))
            return false;
        // The stroke of the old pen is dropped unless it was ended.
        m_points.clear();
        int32_t aux = -1;
        m_inStroke = YBSBarPenFromCode(uint8_t(v & 0xFF), &m_penIndex, &aux);
        return true;
    }
    case YBS_BAR_INK_IGNORED:
        return _Read(8, &v);
    case YBS_BAR_INK_ALIGN:
        m_bit = std::min((m_bit + 7) & ~size_t(7), m_length * 8);
        return true;
    default:
        return true;
    }
}

void YBSBarInkDecoder::_Step(int64_t dx, int64_t dy, YBSBarInkSink& sink)
{
    _Add(m_cursorX + dx, m_cursorY + dy, sink);
}

void YBSBarInkDecoder::_Add(int64_t x, int64_t y, YBSBarInkSink& sink)
{
    if (!m_inStroke)
        return;
    if (m_points.empty() && m_prediction != 0)
        return;
    if (m_prediction != 0)
    {
        const int64_t dx = x - m_points[m_points.size() - 2];
        const int64_t dy = y - m_points.back();
        if (std::llabs(dx) > YBS_BAR_INK_JUMP || std::llabs(dy) > YBS_BAR_INK_JUMP)
        {
            // A jump replaces the last point and restarts the prediction.
            m_points.resize(m_points.size() - 2);
            m_prediction = 0;
            _Add(x, y, sink);
            return;
        }
        if (m_prediction == 1)
        {
            m_prediction = 2;
            m_cursorX = x + dx;
            m_cursorY = y + dy;
        }
        else
        {
            m_cursorX = x + dx + (dx - m_stepX);
            m_cursorY = y + dy + (dy - m_stepY);
        }
        m_stepX = dx;
        m_stepY = dy;
        _Append(x, y, sink);
        return;
    }
    m_prediction = 1;
    m_cursorX = x;
    m_cursorY = y;
    m_stepX = m_stepY = 0;
    _Append(x, y, sink);
}

void YBSBarInkDecoder::_Append(int64_t x, int64_t y, YBSBarInkSink& sink)
{
    if (m_points.size() >= 2 * YBS_BAR_STROKE_POINTS_MAX)
    {
        // A full piece goes out; the next one goes on from its last point.
        sink.OnStroke(m_penIndex, m_points.data(), m_points.size() / 2);
        const int32_t lastX = m_points[m_points.size() - 2], lastY = m_points.back();
        m_points.clear();
        m_points.push_back(lastX);
        m_points.push_back(lastY);
    }
    m_points.push_back(Clamp(x));
    m_points.push_back(Clamp(y));
}

void YBSBarInkDecoder::_EndStroke(YBSBarInkSink& sink)
{
    if (!m_inStroke || m_points.empty())
        return;
    m_lastTool = -1;
    sink.OnStroke(m_penIndex, m_points.data(), m_points.size() / 2);
    m_points.clear();
    m_inStroke = false;
}

void YBSBarInkDecoder::_Buttons(uint32_t word, YBSBarInkSink& sink)
{
    int32_t candidate = 0;
    bool found = false;
    for (int32_t i = 0; i < YBS_BAR_BUTTON_COUNT; ++i)
        if ((word >> i & 1u) != 0 && (m_buttonBits >> i & 1u) == 0)
        {
            candidate = m_functions[i];
            found = true;
        }
    m_buttonBits = uint16_t(word);
    if (!found || (candidate != 0 && candidate != 1))
        return;
    if (candidate != m_lastTool)
        sink.OnTool(candidate);
    m_lastTool = candidate;
}
