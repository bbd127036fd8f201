// The writing pad's gestures as numbers: strokes simplified and read as
// backspace, enter, space and tab, and the angle ranges at their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "YSAPadGestures.h"

namespace
{
// A stroke of straight legs from (100, 100), each (angle in degrees, length),
// a point every 2 units as a mouse gives them.
std::vector<YOSPOINT> Stroke(std::initializer_list<std::pair<double, double>> legs)
{
    std::vector<YOSPOINT> points{{100, 100}};
    for (const auto& leg : legs)
    {
        const double radians = leg.first * M_PI / 180.0;
        const YOSPOINT from = points.back();
        const int steps = static_cast<int>(leg.second / 2);
        for (int i = 1; i <= steps; ++i)
            points.push_back(YOSPOINT{static_cast<float>(from.x + std::cos(radians) * leg.second * i / steps),
                                      static_cast<float>(from.y + std::sin(radians) * leg.second * i / steps)});
    }
    return points;
}

TEST(PadGestures, StrokesReadAsTheirKeysOrAsInk)
{
    const struct
    {
        const char* name;
        std::vector<YOSPOINT> points;
        const wchar_t* key; // null: no gesture
    } cases[] = {
        {"left, 20", Stroke({{180, 20}}), L"\b"},
        {"left at 209.9 degrees", Stroke({{209.9, 30}}), L"\b"},
        {"left at 211 degrees", Stroke({{211, 30}}), nullptr},
        {"left, 15 is too short", Stroke({{180, 15}}), nullptr},
        {"right", Stroke({{0, 40}}), nullptr},
        {"a click's two points", {{50, 50}, {50, 50}}, nullptr},
        {"one point", {{50, 50}}, nullptr},
        {"no points", {}, nullptr},
        {"down 20, left 50", Stroke({{90, 20}, {180, 50}}), L"\n"},
        {"down 20, left 35", Stroke({{90, 20}, {180, 35}}), nullptr},
        {"down 20, right 50", Stroke({{90, 20}, {0, 50}}), L" "},
        {"up 20, right 50", Stroke({{270, 20}, {0, 50}}), L"\t"},
        {"up 20, left 50", Stroke({{270, 20}, {180, 50}}), nullptr},
        // The corner lies within 10 of the line from start to end: one
        // segment at about 162 degrees.
        {"down 10, left 30", Stroke({{90, 10}, {180, 30}}), L"\b"},
        {"a zigzag keeps four points", Stroke({{90, 30}, {0, 60}, {90, 30}}), nullptr},
        {"a long zigzag", Stroke({{45, 40}, {135, 40}, {45, 40}, {135, 40}}), nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::wstring text = L"x";
        EXPECT_EQ(c.key != nullptr, RecognizeGesture(c.points, text));
        EXPECT_EQ(std::wstring(L"x") + (c.key != nullptr ? c.key : L""), text);
    }
}

TEST(PadGestures, AnglesInRangeIncludeTheirBoundsAndWrapAtZero)
{
    const struct
    {
        float centre, half, angle;
        bool in;
    } cases[] = {
        {180, 30, 150, true},  {180, 30, 210, true},  {180, 30, 149.9f, false}, {180, 30, 210.1f, false},
        {0, 30, 330, true},    {0, 30, 360, true},    {0, 30, 0, true},         {0, 30, 30, true},
        {0, 30, 30.1f, false}, {0, 30, 329.9f, false}, {0, 30, 180, false},     {90, 30, 60, true},
        {90, 30, 120, true},   {90, 30, 121, false},  {270, 30, 240, true},     {270, 30, 300, true},
        {270, 30, 301, false}, {350, 30, 10, true},   {350, 30, 20, true},      {350, 30, 21, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.in, AngleInRange(c.centre, c.half, c.angle)) << c.centre << " +- " << c.half << ": " << c.angle;
}

} // namespace
