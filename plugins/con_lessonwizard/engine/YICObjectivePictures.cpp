// The objective group's pictures, drawn in code: the grey tab that peeks up
// from the page's bottom edge, and the corners and edges of the note's frame, a
// two-pixel border in the frame colour with corners rounded at radius 8 and
// a black shadow ten pixels wide right of and below it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "YDKFacilities.h"
#include "YICActivityPageBuilder.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr float kRadius = 8.0f;
constexpr float kBorder = 2.0f;
// Where the outer edge of the right and bottom borders lies in their pictures.
constexpr float kFarEdge = 15.0f;
constexpr uint8_t kShadow[10] = {0x51, 0x46, 0x3A, 0x2C, 0x20, 0x15, 0x0C, 0x06, 0x03, 0x01};
constexpr uint32_t kTabColor = 0xFF8C98A0;

struct Pixels
{
    uint32_t width, height;
    std::vector<uint8_t> bytes; // blue, green, red, alpha

    Pixels(uint32_t w, uint32_t h) : width(w), height(h), bytes(size_t(w) * h * 4, 0) {}
    void Put(uint32_t x, uint32_t y, uint32_t argb)
    {
        uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
        p[0] = uint8_t(argb);
        p[1] = uint8_t(argb >> 8);
        p[2] = uint8_t(argb >> 16);
        p[3] = uint8_t(argb >> 24);
    }
};

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Which sides of the frame a picture holds.
struct Sides
{
    bool left, top, right, bottom;
};

// The inward distance of a pixel's centre from the frame's outer edge
// (negative outside), and how far outside the right or bottom border it is.
float Inside(const Sides& s, float cx, float cy, float* outside)
{
    const float big = 1000.0f;
    const float dx = s.left ? cx : (s.right ? kFarEdge - cx : big);
    const float dy = s.top ? cy : (s.bottom ? kFarEdge - cy : big);
    float d = std::min(dx, dy);
    if (dx < kRadius && dy < kRadius)
        d = kRadius - std::hypot(kRadius - dx, kRadius - dy);
    *outside = -d;
    return d;
}

YDKPtr<YGSBitmapImage> Make(const Pixels& pixels)
{
    YDKPtr<YGSBitmapImage> image;
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImageFromData(pixels.width, pixels.height, pixels.bytes.data(), &image);
    return image;
}

YDKPtr<YGSBitmapImage> FramePiece(uint32_t w, uint32_t h, const Sides& s)
{
    Pixels pixels(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            float outside = 0;
            const float d = Inside(s, float(x) + 0.5f, float(y) + 0.5f, &outside);
            uint32_t color = 0;
            if (d >= 0.0f)
            {
                // Border, softened into the white at its inner edge.
                color = d < kBorder ? YIC_OBJECTIVE_FRAME_COLOR
                                    : Mix(YIC_OBJECTIVE_FRAME_COLOR, 0xFFFFFFFF, d - kBorder + 0.5f);
                if (d < 0.5f)
                    color = Mix(0x00772981, YIC_OBJECTIVE_FRAME_COLOR, d + 0.5f);
            }
            else if ((s.right && float(x) >= kFarEdge) || (s.bottom && float(y) >= kFarEdge))
            {
                const int band = int(outside);
                if (band >= 0 && band < 10)
                    color = uint32_t(kShadow[band]) << 24;
            }
            else if (d > -0.5f)
                color = Mix(0x00772981, YIC_OBJECTIVE_FRAME_COLOR, d + 0.5f);
            pixels.Put(x, y, color);
        }
    return Make(pixels);
}

// A tab with rounded upper corners and three lines of "text", its shadow
// falling right.
YDKPtr<YGSBitmapImage> Tab()
{
    const uint32_t w = 96, h = 60;
    Pixels pixels(w, h);
    const float left = 8, right = 84, top = 4, radius = 12;
    // The signed distance into a rectangle with rounded corners whose
    // bottom lies below the picture (negative outside).
    auto inside = [&](float cx, float cy) {
        const float bottom = float(h) + radius;
        const float px = std::fabs(cx - (left + right) / 2) - ((right - left) / 2 - radius);
        const float py = std::fabs(cy - (top + bottom) / 2) - ((bottom - top) / 2 - radius);
        const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f));
        return radius - outside - std::min(std::max(px, py), 0.0f);
    };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            const float d = inside(cx, cy);
            uint32_t color = 0;
            if (d >= 0.5f)
                color = kTabColor;
            else if (d > -0.5f)
                color = Mix(kTabColor & 0x00FFFFFF, kTabColor, d + 0.5f);
            else
            {
                // Shadow: the tab's shape moved 3 right and 2 down, fading.
                const float s = inside(cx - 3, cy - 2);
                if (s > -4.0f)
                    color = uint32_t(std::clamp(0x40 + s * 12.0f, 0.0f, 64.0f)) << 24;
            }
            // Three white lines as the note's writing.
            const bool line = (y == 20 || y == 21 || y == 30 || y == 31 || y == 40 || y == 41) && x >= 24 &&
                              x < (y >= 40 ? 56u : 72u);
            if (line && d >= 0.5f)
                color = 0xFFFFFFFF;
            pixels.Put(x, y, color);
        }
    return Make(pixels);
}
} // namespace

YDKPtr<YGSBitmapImage> YICObjectivePicture(YIC_OBJECTIVE_PICTURE picture)
{
    switch (picture)
    {
    case YIC_PICTURE_TAB:
        return Tab();
    case YIC_PICTURE_TOP_LEFT:
        return FramePiece(15, 15, Sides{true, true, false, false});
    case YIC_PICTURE_TOP:
        return FramePiece(1, 15, Sides{false, true, false, false});
    case YIC_PICTURE_TOP_RIGHT:
        return FramePiece(25, 15, Sides{false, true, true, false});
    case YIC_PICTURE_LEFT:
        return FramePiece(15, 1, Sides{true, false, false, false});
    case YIC_PICTURE_RIGHT:
        return FramePiece(25, 1, Sides{false, false, true, false});
    case YIC_PICTURE_BOTTOM_LEFT:
        return FramePiece(15, 25, Sides{true, false, false, true});
    case YIC_PICTURE_BOTTOM:
        return FramePiece(1, 25, Sides{false, false, false, true});
    case YIC_PICTURE_BOTTOM_RIGHT:
        return FramePiece(25, 25, Sides{false, false, true, true});
    default:
        return YDKPtr<YGSBitmapImage>();
    }
}

YDKPtr<YGSBitmapImage> YICStretchFramePiece(YGSBitmapImage* edge, float length)
{
    YDKPtr<YGSBitmapImage> out;
    const uint32_t n = length > 0.0f && std::isfinite(length) ? uint32_t(length) : 0;
    if (edge == nullptr || n == 0 || g_oGraphicsFactory.IsNull())
        return out;
    const uint32_t w = edge->GetWidth(), h = edge->GetHeight();
    std::vector<uint8_t> source(size_t(w) * h * 4);
    if (!edge->GetPixelData(source.data()))
        return out;
    const bool horizontal = w == 1;
    const uint32_t ow = horizontal ? n : w, oh = horizontal ? h : n;
    std::vector<uint8_t> bytes(size_t(ow) * oh * 4);
    for (uint32_t y = 0; y < oh; ++y)
        for (uint32_t x = 0; x < ow; ++x)
        {
            const size_t from = horizontal ? size_t(y) * 4 : size_t(x) * 4;
            std::copy_n(&source[from], 4, &bytes[(size_t(y) * ow + x) * 4]);
        }
    g_oGraphicsFactory->CreateBitmapImageFromData(ow, oh, bytes.data(), &out);
    return out;
}
