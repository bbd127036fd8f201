// Stored ink for the tests, written from a readable stroke text as the bar
// would store it: one record a line.
//   pen CODE          a pen word (its low 8 bits a pen code)
//   start X Y         an absolute point that restarts the prediction
//   at X Y            an absolute point that keeps it
//   to X Y            the point reached by a step from where the bar
//                     predicts the next one, in the shortest record that
//                     holds it (an absolute point when none does)
//   step DX DY        a step of the smallest record that holds it
//   end               the end of the stroke
//   buttons BITS      a button word (hexadecimal)
//   nothing | align | ignored BYTE     codes 30, 31/31 and 31/3
//   bits VALUE COUNT  raw bits, for damage
// Coordinates are in hundredths of the bar's unit. Lines starting with '#'
// are comments. The encoder keeps its own account of the prediction, so a
// stroke of start and to lines decodes to exactly its points.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ybstest
{
class InkBits
{
public:
    void Put(uint32_t value, uint32_t count)
    {
        for (uint32_t i = count; i-- > 0;)
        {
            if (m_bit == 0)
                m_bytes.push_back(0);
            if ((value >> i & 1u) != 0)
                m_bytes.back() |= uint8_t(0x80u >> m_bit);
            m_bit = (m_bit + 1) % 8;
        }
    }
    bool Aligned() const { return m_bit == 0; }
    // Zero bits up to the next byte.
    void Pad() { m_bit = 0; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_bit = 0;
};

struct InkStroke
{
    uint32_t pen = 0;
    std::vector<std::pair<int32_t, int32_t>> points;
};

class InkEncoder
{
public:
    void Pen(uint32_t code)
    {
        Extended(2, code, 16);
        m_stroke = InkStroke();
        m_stroke.pen = code;
        m_inStroke = true;
        m_points = 0;
    }
    void Start(int32_t x, int32_t y) { Absolute(true, x, y); }
    void At(int32_t x, int32_t y) { Absolute(false, x, y); }
    void To(int32_t x, int32_t y)
    {
        const int64_t dx = x - m_cursorX, dy = y - m_cursorY;
        if (!StepRecord(dx, dy))
        {
            At(x, y);
            return;
        }
        Added(x, y);
    }
    // A step as it stands, without the account of the prediction.
    void Step(int32_t dx, int32_t dy)
    {
        if (!StepRecord(dx, dy))
            throw std::runtime_error("no step record holds " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void End()
    {
        m_bits.Put(29, 5);
        if (m_inStroke && m_points > 0)
            m_strokes.push_back(m_stroke);
        m_inStroke = false;
    }
    void Buttons(uint32_t bits) { Extended(0, bits, 16); }
    void Nothing() { m_bits.Put(30, 5); }
    void Ignored(uint32_t byte) { Extended(3, byte, 8); }
    // The decoder goes on at the next byte.
    void Align()
    {
        Extended(31, 0, 0);
        m_bits.Pad();
    }
    void Bits(uint32_t value, uint32_t count) { m_bits.Put(value, count); }

    // The bytes, ended by an align record unless they end on a byte.
    std::vector<uint8_t> Finish(bool align = true)
    {
        if (align && !m_bits.Aligned())
            Align();
        return m_bits.Bytes();
    }
    size_t Size() const { return m_bits.Bytes().size(); }
    // The strokes as they should decode: those of at least one point that
    // an end closed.
    const std::vector<InkStroke>& Strokes() const { return m_strokes; }

    // One line of the stroke text; false for a line it does not know.
    bool Line(const std::string& line)
    {
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb) || verb[0] == '#')
            return true;
        long a = 0, b = 0;
        std::string hex;
        if (verb == "pen" && words >> a)
            Pen(uint32_t(a));
        else if (verb == "start" && words >> a >> b)
            Start(int32_t(a), int32_t(b));
        else if (verb == "at" && words >> a >> b)
            At(int32_t(a), int32_t(b));
        else if (verb == "to" && words >> a >> b)
            To(int32_t(a), int32_t(b));
        else if (verb == "step" && words >> a >> b)
            Step(int32_t(a), int32_t(b));
        else if (verb == "end")
            End();
        else if (verb == "buttons" && words >> hex)
            Buttons(uint32_t(std::strtoul(hex.c_str(), nullptr, 16)));
        else if (verb == "nothing")
            Nothing();
        else if (verb == "align")
            Align();
        else if (verb == "ignored" && words >> a)
            Ignored(uint32_t(a));
        else if (verb == "bits" && words >> hex >> b)
            Bits(uint32_t(std::strtoul(hex.c_str(), nullptr, 0)), uint32_t(b));
        else
            return false;
        return true;
    }

private:
    void Extended(uint32_t kind, uint32_t value, uint32_t count)
    {
        m_bits.Put(31, 5);
        m_bits.Put(kind, 5);
        m_bits.Put(value, count);
    }
    bool StepRecord(int64_t dx, int64_t dy)
    {
        auto within = [&](int64_t low, int64_t high) { return dx >= low && dx <= high && dy >= low && dy <= high; };
        if (within(-2, 2))
            m_bits.Put(uint32_t((dx + 2) * 5 + (dy + 2)), 5);
        else if (within(-15, 16))
        {
            m_bits.Put(25, 5);
            m_bits.Put(uint32_t((dx + 15) * 32 + (dy + 15)), 10);
        }
        else if (within(-90, 90))
        {
            m_bits.Put(26, 5);
            m_bits.Put(uint32_t((dx + 90) * 181 + (dy + 90)), 15);
        }
        else if (within(-511, 512))
        {
            m_bits.Put(27, 5);
            m_bits.Put(uint32_t((dx + 511) * 1024 + (dy + 511)), 20);
        }
        else
            return false;
        return true;
    }
    void Absolute(bool restart, int32_t x, int32_t y)
    {
        m_bits.Put(28, 5);
        m_bits.Put(restart ? 1 : 0, 1);
        m_bits.Put(uint32_t(x) & 0x1FFFF, 17);
        m_bits.Put(uint32_t(y) & 0x1FFFF, 17);
        if (restart)
            m_prediction = 0;
        Added(x, y);
    }
    // The decoder's account of a point added to the stroke (no jumps).
    void Added(int32_t x, int32_t y)
    {
        if (!m_inStroke || (m_points == 0 && m_prediction != 0))
            return;
        if (m_prediction == 0)
        {
            m_prediction = 1;
            m_cursorX = x;
            m_cursorY = y;
            m_stepX = m_stepY = 0;
        }
        else
        {
            const int64_t dx = x - m_lastX, dy = y - m_lastY;
            if (std::llabs(dx) > 1000 || std::llabs(dy) > 1000)
                throw std::runtime_error("a jump of more than 1000 replaces the last point");
            m_cursorX = x + dx + (m_prediction == 2 ? dx - m_stepX : 0);
            m_cursorY = y + dy + (m_prediction == 2 ? dy - m_stepY : 0);
            m_prediction = 2;
            m_stepX = dx;
            m_stepY = dy;
        }
        m_lastX = x;
        m_lastY = y;
        ++m_points;
        m_stroke.points.emplace_back(x, y);
    }

    InkBits m_bits;
    std::vector<InkStroke> m_strokes;
    InkStroke m_stroke;
    bool m_inStroke = false;
    size_t m_points = 0;
    int m_prediction = 0;
    int64_t m_cursorX = 0, m_cursorY = 0, m_stepX = 0, m_stepY = 0, m_lastX = 0, m_lastY = 0;
};

// The encoder of a whole stroke text; throws on a line it does not know.
inline InkEncoder EncodeInk(const std::string& text)
{
    InkEncoder encoder;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!encoder.Line(line))
            throw std::runtime_error("not a stroke line: " + line);
    return encoder;
}

inline std::string ReadInkText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace ybstest
