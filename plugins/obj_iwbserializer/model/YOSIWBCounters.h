// The id counters of one interchange document. Elements made without an id
// number themselves from the record of the document they are made for, so
// every document numbers from 0 and documents built on two threads never
// share a counter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// New kinds are appended.
enum class YOSIWBCounter : int
{
    Element,
    Page,
    Line,
    Circle,
    Ellipse,
    Rectangle,
    Polygon,
    Polyline,
    Text,
    Image,
    Audio,
    Video,
    Flash,
    Link,
    Switch,
    TSpan,
    Group,
    Count
};

class YOSIWBCounters
{
public:
    // The kind's current value; the counter then goes up by one.
    int32_t Next(YOSIWBCounter kind) { return m_values[static_cast<size_t>(kind)]++; }
    int32_t Peek(YOSIWBCounter kind) const { return m_values[static_cast<size_t>(kind)]; }
    void Reset() { m_values.fill(0); }

private:
    std::array<int32_t, static_cast<size_t>(YOSIWBCounter::Count)> m_values{};
};
