/*
 * Draws the play and pause button, the control bar, the position track and the knob pixel by
 * pixel, so no picture files are read. YMSControlArt draws a piece afresh at each call and hands
 * it over by value; no state is shared. YMSComposeStrip then stretches a middle piece between two
 * ends to the wanted width, and YMSMakeArtImage turns the finished pixels into an image. Empty art
 * is the one sign of failure along this path: an unknown piece or a refused strip comes out empty
 * and ends as a null image.
 */
#include "player/YMSPlayerControls.h"

#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "ygs/YGSGraphics.h"

namespace
{
// These colours are all fully opaque (alpha 0xFF). The see-through parts of a piece are the pixels
// left at Blank's default of 0.
constexpr uint32_t kButtonDisc = 0xFF303030u;
constexpr uint32_t kButtonDiscPressed = 0xFF2A6FC9u;
constexpr uint32_t kSymbol = 0xFFFFFFFFu;
constexpr uint32_t kBarTop = 0xFF4A4A4Au;
constexpr uint32_t kBarBottom = 0xFF141414u;
constexpr uint32_t kPlayed = 0xFF2A6FC9u;
constexpr uint32_t kRemaining = 0xFF8C8C8Cu;
constexpr uint32_t kKnobFace = 0xFFF5F5F5u;
constexpr uint32_t kKnobRim = 0xFF303030u;

YMS_CONTROL_ART Blank(uint32_t width, uint32_t height, uint32_t colour = 0)
{
    YMS_CONTROL_ART art;
    art.width = width;
    art.height = height;
    art.pixels.assign(static_cast<size_t>(width) * height, colour);
    return art;
}

// Mixes the red, green and blue bytes one by one; the result is opaque whatever alpha a and b
// have. t must stay within 0..1, or a channel could leave 0..255 and spill into its neighbour.
uint32_t Blend(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16})
    {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// The bar's colour of a row: a soft vertical fade.
uint32_t BarRow(uint32_t y, uint32_t height)
{
    // Row 0 gets kBarTop and the last row kBarBottom. In a bar 29 high, row 14 has t = 0.5, so
    // 0x4A and 0x14 (74 and 20) meet at 47. A height of 1 would divide 0 by 0, hence the test.
    return Blend(kBarTop, kBarBottom, height > 1 ? static_cast<double>(y) / (height - 1) : 0.0);
}

YMS_CONTROL_ART Button(bool pause, bool pressed)
{
    YMS_CONTROL_ART art = Blank(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            uint32_t& pixel = art.pixels[static_cast<size_t>(y * 32 + x)];
            // The centre lies between pixels 15 and 16, so the disc is symmetric in an even-sized
            // picture and leaves a border one pixel wide. The symbol is painted after it and
            // replaces its colour.
            if (std::hypot(x - 15.5, y - 15.5) <= 15.0)
                pixel = pressed ? kButtonDiscPressed : kButtonDisc;
            if (pause)
            {
                // Two upright bars, each 4 pixels wide and 14 high, with 4 pixels between them.
                if (y >= 9 && y <= 22 && ((x >= 10 && x <= 13) || (x >= 18 && x <= 21)))
                    pixel = kSymbol;
            }
            else if (x >= 11 && x <= 23 && std::abs(y - 16) * 2 <= (23 - x) + 1)
                pixel = kSymbol;
        }
    return art;
}

// One end of the bar: rounded on its outer side.
YMS_CONTROL_ART BarEnd(bool left)
{
    YMS_CONTROL_ART art = Blank(4, 29);
    for (uint32_t y = 0; y < 29; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            // Distances from the inner column and from the nearer of the top and bottom rows;
            // measuring so lets one set of rules serve both ends. Row 0 keeps just the inner
            // column, rows 1 and 2 lose just the outermost one, and row 3 is whole.
            const uint32_t outer = left ? 3 - x : x;
            const uint32_t edge = std::min(y, 28 - y);
            // Cut the outer corners.
            if (outer + edge < 3 && outer > edge)
                continue;
            if (outer == 3 && edge < 3)
                continue;
            art.pixels[y * 4 + x] = BarRow(y, 29);
        }
    return art;
}

YMS_CONTROL_ART BarMiddle()
{
    YMS_CONTROL_ART art = Blank(1, 29);
    for (uint32_t y = 0; y < 29; ++y)
        art.pixels[y] = BarRow(y, 29);
    return art;
}

YMS_CONTROL_ART TrackRightEnd()
{
    YMS_CONTROL_ART art = Blank(2, 5, kRemaining);
    // Entries 1 and 9 are the right-hand pixels of the first and last rows (row * 2 + column);
    // clearing them rounds the end.
    art.pixels[1] = art.pixels[9] = 0;
    return art;
}

YMS_CONTROL_ART TrackLeftEnd()
{
    YMS_CONTROL_ART art = Blank(2, 5, kPlayed);
    art.pixels[0] = art.pixels[8] = 0;
    return art;
}

YMS_CONTROL_ART Knob()
{
    YMS_CONTROL_ART art = Blank(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // Up to 4.6 pixels from the centre is face, from there to 5.8 is rim, and the corners
            // beyond stay transparent.
            const double r = std::hypot(x - 5.5, y - 5.5);
            if (r <= 5.8)
                art.pixels[static_cast<size_t>(y * 12 + x)] = r > 4.6 ? kKnobRim : kKnobFace;
        }
    return art;
}
} // namespace

YMS_CONTROL_ART YMSControlArt(int piece)
{
    switch (piece)
    {
    case YMS_CONTROL_PLAY:
        return Button(false, false);
    case YMS_CONTROL_PLAY_PRESSED:
        return Button(false, true);
    case YMS_CONTROL_PAUSE:
        return Button(true, false);
    case YMS_CONTROL_PAUSE_PRESSED:
        return Button(true, true);
    case YMS_CONTROL_BAR_LEFT:
        return BarEnd(true);
    case YMS_CONTROL_BAR_MIDDLE:
        return BarMiddle();
    case YMS_CONTROL_BAR_RIGHT:
        return BarEnd(false);
    case YMS_CONTROL_TRACK_LEFT:
        return TrackLeftEnd();
    case YMS_CONTROL_TRACK_PLAYED:
        return Blank(1, 5, kPlayed);
    case YMS_CONTROL_TRACK_REMAINING:
        return Blank(1, 5, kRemaining);
    case YMS_CONTROL_TRACK_RIGHT:
        return TrackRightEnd();
    case YMS_CONTROL_KNOB:
        return Knob();
    default:
        return YMS_CONTROL_ART();
    }
}

YMS_CONTROL_ART YMSComposeStrip(const YMS_CONTROL_ART& left, const YMS_CONTROL_ART& middle,
                                const YMS_CONTROL_ART& right, uint32_t width)
{
    const uint32_t height = middle.height;
    // This test also keeps width - right.width below from wrapping around. Ends taller than the
    // middle are accepted, but only their first rows are used. With ends 4 wide, a width of 100
    // leaves 92 middle columns and a width of 8 leaves none.
    if (width < left.width + right.width || height == 0 || middle.width == 0 || left.height < height ||
        right.height < height)
        return YMS_CONTROL_ART();
    YMS_CONTROL_ART strip = Blank(width, height);
    for (uint32_t y = 0; y < height; ++y)
    {
        uint32_t* row = strip.pixels.data() + static_cast<size_t>(y) * width;
        std::copy_n(left.pixels.data() + static_cast<size_t>(y) * left.width, left.width, row);
        // One line of the middle column's colour of that row.
        std::fill(row + left.width, row + (width - right.width), middle.pixels[static_cast<size_t>(y) * middle.width]);
        std::copy_n(right.pixels.data() + static_cast<size_t>(y) * right.width, right.width,
                    row + (width - right.width));
    }
    return strip;
}

YGSBitmapImage* YMSMakeArtImage(const YMS_CONTROL_ART& art)
{
    YGSBitmapImage* image = nullptr;
    if (art.pixels.empty() || g_oGraphicsFactory.IsNull() ||
        !g_oGraphicsFactory->CreateBitmapImageFromData(art.width, art.height, art.pixels.data(), &image))
        return nullptr;
    return image;
}
