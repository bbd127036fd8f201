// Strokes whose points cost a plain stroker far more than they show, for the
// tests and benchmarks of drawing and opening lessons: a dense zig-zag going
// over the same few pixels again and again, a tight spiral, a random walk
// kept inside a box, and one point repeated. Each is made to any length.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "YOSGeometry.h"

namespace yoreltest
{
enum class StrokeShape
{
    ZigZag,
    Spiral,
    RandomWalk,
    OnePoint,
};

inline const char* StrokeShapeName(StrokeShape shape)
{
    switch (shape)
    {
    case StrokeShape::ZigZag: return "zigzag";
    case StrokeShape::Spiral: return "spiral";
    case StrokeShape::RandomWalk: return "randomwalk";
    case StrokeShape::OnePoint: return "onepoint";
    }
    return "";
}

constexpr StrokeShape kStrokeShapes[] = {StrokeShape::ZigZag, StrokeShape::Spiral, StrokeShape::RandomWalk,
                                         StrokeShape::OnePoint};

// The points about (cx, cy), within `radius` of it:
// - zig-zag: x steps by 1, wrapping every 86 points, and y by 7 up and down;
// - spiral: a turn every 628 points, growing out to the radius at the end;
// - random walk: steps of up to 3 either way, turned back at the box;
// - one point: the centre, every time.
inline std::vector<YOSPOINT> HostileStroke(StrokeShape shape, uint32_t count, float cx = 512, float cy = 384,
                                           float radius = 300)
{
    std::vector<YOSPOINT> points(count);
    uint32_t noise = 12345;
    const auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return float(noise >> 8) / float(1u << 24);
    };
    float x = cx, y = cy;
    for (uint32_t i = 0; i < count; ++i)
    {
        switch (shape)
        {
        case StrokeShape::ZigZag:
        {
            points[i] = YOSPOINT{cx - 43 + float(i % 86), cy + float(i % 2 == 0 ? 0 : 7)};
            break;
        }
        case StrokeShape::Spiral:
        {
            const double t = double(i) / 100;
            const double r = 10 + (radius - 10) * double(i) / count;
            points[i] = YOSPOINT{float(cx + r * std::cos(t)), float(cy + r * std::sin(t))};
            break;
        }
        case StrokeShape::RandomWalk:
            x += (next() - 0.5f) * 6;
            y += (next() - 0.5f) * 6;
            if (std::fabs(x - cx) > radius)
                x = cx + (x > cx ? radius : -radius);
            if (std::fabs(y - cy) > radius)
                y = cy + (y > cy ? radius : -radius);
            points[i] = YOSPOINT{x, y};
            break;
        case StrokeShape::OnePoint:
            points[i] = YOSPOINT{cx, cy};
            break;
        }
    }
    return points;
}
} // namespace yoreltest
