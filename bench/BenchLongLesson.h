// The long lesson's pages as plain data, so that the benchmark's lesson and
// its cairo reference draw the same things: 200 pages of 1366 x 768 units,
// each with 500 strokes of 20 points, one picture of a plain colour of the
// page's own (its marker, read back from the screen) and one text box.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace benchlonglesson
{
constexpr int kPages = 200;
constexpr int kStrokes = 500;
constexpr int kPoints = 20;
constexpr float kWidth = 1366, kHeight = 768;
constexpr float kStrokeWidth = 3;
constexpr uint32_t kInk = 0xFF203080u;
// The picture at the page's top right, the text box below it; the strokes
// keep left of both.
constexpr float kPictureLeft = 1000, kPictureTop = 60, kPictureRight = 1300, kPictureBottom = 285;
constexpr float kTextLeft = 1000, kTextTop = 400, kTextRight = 1300, kTextBottom = 460;
constexpr float kStrokesRight = 900;

// Each page's marker differs from every other page's and from the ink.
inline uint32_t Marker(int page)
{
    return 0xFF000000u | (uint32_t(page & 0xFF) << 16) | (uint32_t(255 - (page & 0xFF)) << 8) | 0x80u;
}

inline std::string Caption(int page)
{
    return "Page " + std::to_string(page + 1) + " of the long lesson";
}

using Walk = std::vector<std::pair<float, float>>;

// The page's strokes: random pen walks, the same for a page every run.
inline std::vector<Walk> Strokes(int page)
{
    std::mt19937 random(unsigned(1000 + page));
    std::uniform_real_distribution<float> x(20, kStrokesRight - 60), y(20, kHeight - 20), step(-4, 4);
    std::vector<Walk> walks(kStrokes);
    for (Walk& walk : walks)
    {
        walk.reserve(kPoints);
        walk.push_back({x(random), y(random)});
        for (int i = 1; i < kPoints; ++i)
            walk.push_back({walk.back().first + 2 + step(random), walk.back().second + step(random)});
    }
    return walks;
}
} // namespace benchlonglesson
