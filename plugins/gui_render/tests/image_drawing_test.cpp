// Images drawn on off-screen graphics, pixel by pixel: placement, parts,
// mirroring, the extent rule, translucent images as one layer (also a huge
// one under a high zoom), off-screen copies, and bad input.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "GraphicsTestSupport.h"
#include "LogRingReader.h"
#include "YGSGraphicsImpl.h"

namespace
{
using yoreltest::Words;

// Keeps no graphics of its own: a test makes its page with OffScreen and takes a new one where it
// needs blank pixels. Expected words are premultiplied ARGB.
class ImageDrawingTest : public yoreltest::GraphicsModuleTest
{
protected:
    // The width has to be that of the page the words came from. A page that is not kSide wide,
    // such as the 1024 pixel ones below, must pass its own.
    static uint32_t At(const Words& words, int x, int y, uint32_t width = kSide)
    {
        return words[static_cast<size_t>(y) * width + x];
    }
    // Inside [x0, x1) x [y0, y1) the colour, everything else clear.
    static void ExpectOnly(const Words& words, int x0, int y0, int x1, int y1, uint32_t color)
    {
        for (int y = 0; y < static_cast<int>(kSide); ++y)
            for (int x = 0; x < static_cast<int>(kSide); ++x)
                EXPECT_EQ(At(words, x, y), x >= x0 && x < x1 && y >= y0 && y < y1 ? color : 0u) << x << "," << y;
    }
    // Left half red, right half blue.
    YDKPtr<YGSBitmapImage> Halves(uint32_t width, uint32_t height)
    {
        std::vector<yoreltest::Pixel> pixels;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                pixels.push_back(yoreltest::FromColor(x < width / 2 ? kRed : kBlue));
        return Image(width, height, pixels);
    }
    YDKPtr<YOSTransform> Scaling(double s)
    {
        YDKPtr<YOSTransform> transform;
        g_oGeometryFactory->CreateScaling(s, s, &transform);
        return transform;
    }
};

TEST_F(ImageDrawingTest, ImagesLandAtTheirPlaceAndSize)
{
    YDKPtr<YGSBitmapImage> red = Filled(10, 20, kRed);
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(kSide, kSide);
    page->DrawImage(red, 5, 5);
    ExpectOnly(yoreltest::ReadWords(page), 5, 5, 15, 25, kRed);

    page = OffScreen(kSide, kSide);
    page->DrawImageScaled(red, 0, 0, 30, 10);
    ExpectOnly(yoreltest::ReadWords(page), 0, 0, 30, 10, kRed);

    // A part from (5, 0): only the blue half, at the part's own size.
    YDKPtr<YGSBitmapImage> halves = Halves(10, 10);
    page = OffScreen(kSide, kSide);
    page->DrawImagePart(halves, 5, 0, 10, 10, 20, 20);
    ExpectOnly(yoreltest::ReadWords(page), 20, 20, 25, 30, kBlue);

    // Scaled, the part's edge pixels fill to the destination's edge.
    page = OffScreen(kSide, kSide);
    // Doubled from 4 x 10 to 8 x 20. Smoothing that reached past the image's edge would mix in
    // clear pixels there, and the exact comparison with opaque red would fail.
    page->DrawImageRect(halves, 0, 0, 4, 10, 0, 0, 8, 20);
    ExpectOnly(yoreltest::ReadWords(page), 0, 0, 8, 20, kRed);
}

TEST_F(ImageDrawingTest, ReversedCornersMirrorOnlyWhenOpaque)
{
    YDKPtr<YGSBitmapImage> halves = Halves(10, 10);
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(kSide, kSide);
    page->DrawImageRect(halves, 0, 0, 10, 10, 10, 0, 0, 10);
    const Words mirrored = yoreltest::ReadWords(page);
    // The destination runs from x 10 to 0, so the image's right half, the blue one, comes out on
    // the left.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(At(mirrored, x, 5), x < 5 ? kBlue : kRed) << x;
    EXPECT_EQ(yoreltest::CountPainted(mirrored), 100u);

    page = OffScreen(kSide, kSide);
    // Below full opacity the same call, and one with top and bottom swapped, paints nothing.
    page->SetOpacity(128);
    page->DrawImageRect(halves, 0, 0, 10, 10, 10, 0, 0, 10);
    page->DrawImageRect(halves, 0, 0, 10, 10, 0, 10, 10, 0);
    EXPECT_EQ(yoreltest::CountPainted(yoreltest::ReadWords(page)), 0u);
}

TEST_F(ImageDrawingTest, ExtentsUnderOneUnitDrawNothing)
{
    YDKPtr<YGSBitmapImage> red = Filled(10, 10, kRed);
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(kSide, kSide);
    YDKPtr<YGSGraphicsImpl> impl;
    ASSERT_TRUE(page->QueryInterface(IID_YGSGraphicsImpl, impl.Receive()));
    // DrawImageAlpha takes the source rectangle first, then the destination. Too narrow here are,
    // in turn, a destination of 0.5, a source of 0.9, and a destination from 5 to 5.5 that is 25
    // high; one side under 1 is enough. The last call, with a width of exactly 1, is drawn.
    impl->DrawImageAlpha(red, 0, 0, 10, 10, 0, 0, 0.5f, 10);
    impl->DrawImageAlpha(red, 0, 0, 0.9f, 10, 0, 0, 10, 10);
    page->DrawImageRect(red, 0, 0, 10, 10, 5, 5, 5.5f, 30);
    EXPECT_EQ(yoreltest::CountPainted(yoreltest::ReadWords(page)), 0u);
    impl->DrawImageAlpha(red, 0, 0, 10, 10, 0, 0, 1, 10);
    ExpectOnly(yoreltest::ReadWords(page), 0, 0, 1, 10, kRed);
}

TEST_F(ImageDrawingTest, TranslucentImagesCompositeAsOneLayer)
{
    // Two overlapping opaque squares, recorded.
    YDKPtr<YGSGraphics> recording = Recording(30, 30);
    recording->FillRectangle(0, 0, 20, 20, kRed);
    recording->FillRectangle(10, 10, 30, 30, kBlue);
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(kSide, kSide);
    // Fading each recorded fill by itself would let the red shine through at (15, 15), giving
    // about 0xC0400080. Composited first and faded once, the overlap looks the same as the rest of
    // the blue.
    page->SetOpacity(128);
    page->DrawImage(AsImage(recording), 0, 0);
    const Words words = yoreltest::ReadWords(page);
    // Premultiplied at alpha 128: the lower square does not show through.
    EXPECT_EQ(At(words, 15, 15), 0x80000080u);
    EXPECT_EQ(At(words, 5, 5), 0x80800000u);
    EXPECT_EQ(At(words, 25, 25), 0x80000080u);
    EXPECT_EQ(At(words, 35, 35), 0u);
    EXPECT_EQ(page->GetOpacity(), 128);

    // A bitmap likewise, scaled, under a transform.
    page = OffScreen(kSide, kSide);
    page->SetTransform(Scaling(2));
    page->SetOpacity(64);
    // The corners (1, 1) and (11, 6) become (2, 2) and (22, 12) under the scale of 2, hence 20 x
    // 10 pixels. The clear samples at x 1 and at (22, 12) lie just outside.
    page->DrawImageScaled(Filled(4, 4, kGreen), 1, 1, 11, 6);
    const Words scaled = yoreltest::ReadWords(page);
    EXPECT_EQ(At(scaled, 2, 2), 0x40004000u);
    EXPECT_EQ(At(scaled, 21, 11), 0x40004000u);
    EXPECT_EQ(At(scaled, 22, 12), 0u);
    EXPECT_EQ(At(scaled, 1, 5), 0u);
    EXPECT_EQ(yoreltest::CountPainted(scaled), 20u * 10u);

    // Opacity 0 shows nothing.
    page = OffScreen(kSide, kSide);
    page->SetOpacity(0);
    page->DrawImage(Filled(4, 4, kGreen), 1, 1);
    EXPECT_EQ(yoreltest::CountPainted(yoreltest::ReadWords(page)), 0u);
}

TEST_F(ImageDrawingTest, HugeTranslucentImageUnderHighZoomRendersOnlyWhatShows)
{
    constexpr uint32_t kImage = 2000;
    // Four million pixels, which at a zoom of 1000 would make a layer 2,000,000 pixels a side.
    // Only the second pixel of the first row is blue.
    std::vector<yoreltest::Pixel> pixels(static_cast<size_t>(kImage) * kImage, yoreltest::FromColor(kRed));
    pixels[1] = yoreltest::FromColor(kBlue);
    YDKPtr<YGSBitmapImage> image = Image(kImage, kImage, pixels);
    pixels.clear();
    pixels.shrink_to_fit();
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(1024, 768);
    page->SetTransform(Scaling(1000));
    page->SetOpacity(128);

    // The page exists already and the baseline is taken just before the call, so the difference is
    // what DrawImage needs. A layer the size of the page takes 1024 x 768 x 4 bytes, about 3 MB;
    // the limit of 64 MB leaves room for that but not for the zoomed image.
    yoreltest::ResetPeak();
    const long before = yoreltest::ResidentKilobytes();
    const auto start = std::chrono::steady_clock::now();
    page->DrawImage(image, 0, 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(1));
    EXPECT_LT(yoreltest::PeakKilobytes() - before, 64 * 1024);

    // Source pixel 0 is red up to its centre at device pixel 500; from there
    // it turns into pixel 1's blue, which passes half at device pixel 1000.
    const Words words = yoreltest::ReadWords(page);
    EXPECT_EQ(At(words, 0, 0, 1024), 0x80800000u);
    EXPECT_EQ(At(words, 499, 767, 1024), 0x80800000u);
    // At x 1023 the way from red's centre at 500 to blue's at 1500 is a little over half done, so
    // blue leads while red is still near half of 0x80. Row 300 lies above the first row's centre,
    // so the red row below has no part in it.
    const uint32_t last = At(words, 1023, 300, 1024);
    EXPECT_EQ(last >> 24, 0x80u);
    EXPECT_GT(last & 0xFF, (last >> 16) & 0xFF) << std::hex << last;
    EXPECT_GT((last >> 16) & 0xFF, 0x30u) << std::hex << last;
}

TEST_F(ImageDrawingTest, HugeTranslucentRecordingIsRasterisedOnlyWhereItShows)
{
    // Unbounded, the layer would be 2,000,000 pixels wide.
    YDKPtr<YGSGraphics> recording = Recording(2000, 2000);
    recording->FillRectangle(0, 0, 1, 2000, kRed);
    recording->FillRectangle(1, 0, 2000, 2000, kBlue);
    YDKPtr<YOSTransform> turned;
    g_oGeometryFactory->CreateScaling(1000, 1000, &turned);
    // Once turned, the page is no longer upright in the recording's own coordinates, so finding
    // what shows takes more than scaling two corners.
    turned->RotateAt(45, 512, 384);
    YDKPtr<YOSTransform> zoomed = Scaling(1000);
    for (YOSTransform* transform : {zoomed.Get(), turned.Get()})
    {
        YDKPtr<YGSOffScreenGraphics> page = OffScreen(1024, 768);
        page->SetTransform(transform);
        page->SetOpacity(128);
        yoreltest::ResetPeak();
        const long before = yoreltest::ResidentKilobytes();
        const auto start = std::chrono::steady_clock::now();
        page->DrawImage(AsImage(recording), 0, 0);
        // The memory bound is the real check; this one only catches a layer
        // rasterised whole, which takes minutes, with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_LT(yoreltest::PeakKilobytes() - before, 64 * 1024);
        // A layer cut down to nothing would meet the memory limit too.
        EXPECT_GT(yoreltest::CountPainted(yoreltest::ReadWords(page)), 1000u);
    }
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(1024, 768);
    page->SetTransform(Scaling(1000));
    page->SetOpacity(128);
    page->DrawImage(AsImage(recording), 0, 0);
    const Words words = yoreltest::ReadWords(page);
    // Recorded fills keep a hard edge at this zoom: red ends at pixel 999 and blue begins at 1000,
    // with none of the blending the magnified bitmap shows.
    EXPECT_EQ(At(words, 0, 0, 1024), 0x80800000u);
    EXPECT_EQ(At(words, 999, 767, 1024), 0x80800000u);
    EXPECT_EQ(At(words, 1000, 0, 1024), 0x80000080u);
    EXPECT_EQ(At(words, 1023, 767, 1024), 0x80000080u);
}

TEST_F(ImageDrawingTest, CopyFromGraphicsReplacesTheTargetsPixels)
{
    // Source: left half red at alpha 128, right half opaque green.
    YDKPtr<YGSOffScreenGraphics> source = OffScreen(20, 20);
    source->FillRectangle(0, 0, 10, 20, 0x80FF0000);
    source->FillRectangle(10, 0, 20, 20, kGreen);
    constexpr uint32_t kHalfRed = 0x80800000;
    struct Case
    {
        const char* name;
        std::function<void(YGSGraphics*)> copy;
        // The expected word at x in row 10 (the target is opaque blue).
        std::function<uint32_t(int)> expected;
    };
    // Row 10 of the target is row 5 of the source. In the second case the copy starts at source
    // column 10, so target 5 to 14 is green and 15 to 24, beyond the source, is cleared. In the
    // fourth the source rectangle from 8 to 12 is the smaller one and limits the copy to 4
    // columns, two red and two green.
    const Case cases[] = {
        {"to a point", [&](YGSGraphics* t) { source->CopyFromGraphics(t, 5, 5); },
         [](int x) { return x < 5 || x >= 25 ? kBlue : x < 15 ? kHalfRed : kGreen; }},
        {"from a source point", [&](YGSGraphics* t) { source->CopyFromGraphics(t, 5, 5, 10, 0); },
         [](int x) { return x < 5 || x >= 25 ? kBlue : x < 15 ? kGreen : 0u; }},
        {"into a rectangle", [&](YGSGraphics* t) { source->CopyFromGraphics(t, 5, 5, 12, 15, 3, 0); },
         [](int x) { return x < 5 || x >= 12 ? kBlue : x < 12 ? kHalfRed : 0u; }},
        {"from a rectangle", [&](YGSGraphics* t) { source->CopyFromGraphics(t, 5, 5, 35, 35, 8, 0, 12, 20); },
         [](int x) { return x < 5 || x >= 9 ? kBlue : x < 7 ? kHalfRed : kGreen; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YDKPtr<YGSOffScreenGraphics> target = OffScreen(kSide, kSide);
        // Opaque blue tells replacing from blending: translucent red laid over it would come out
        // opaque, not as 0x80800000.
        target->FillRectangle(0, 0, kSide, kSide, kBlue);
        c.copy(target);
        const Words words = yoreltest::ReadWords(target);
        for (int x = 0; x < static_cast<int>(kSide); ++x)
            EXPECT_EQ(At(words, x, 10), c.expected(x)) << x;
        EXPECT_EQ(At(words, 10, 2), kBlue);
    }

    // The target's transform applies; an image graphics is a target too.
    YDKPtr<YGSGraphics> image;
    ASSERT_TRUE(m_factory->CreateBitmapImage(kSide, kSide, &image));
    YDKPtr<YOSTransform> moved;
    g_oGeometryFactory->CreateTranslation(5, 5, &moved);
    image->SetTransform(moved);
    // The range 1 to 3 moved by 5 covers pixels 6 and 7 on both axes. These pixel values are not
    // premultiplied, so red stays 255 at alpha 128.
    source->CopyFromGraphics(image, 1, 1, 3, 3, 0, 0);
    YGSBitmapImage* bitmap = nullptr;
    ASSERT_TRUE(image->GetImage(&bitmap));
    const std::vector<yoreltest::Pixel> pixels = Pixels(bitmap);
    EXPECT_EQ(pixels[6 * kSide + 6], (yoreltest::Pixel{0, 0, 255, 128}));
    EXPECT_EQ(pixels[7 * kSide + 7], (yoreltest::Pixel{0, 0, 255, 128}));
    EXPECT_EQ(pixels[8 * kSide + 8], (yoreltest::Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixels[5 * kSide + 5], (yoreltest::Pixel{0, 0, 0, 0}));

    // A copy onto itself reads what was there before.
    source->CopyFromGraphics(source, 0, 0, 10, 20, 10, 0);
    EXPECT_EQ(At(yoreltest::ReadWords(source), 5, 5, 20), kGreen);
}

TEST_F(ImageDrawingTest, BadInputDrawsNothingIsLoggedAndLaterDrawingWorks)
{
    const float nan = std::nanf("");
    YDKPtr<YGSBitmapImage> red = Filled(4, 4, kRed);
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(kSide, kSide);
    page->DrawImage(nullptr, 0, 0);
    page->DrawImageRect(red, 0, 0, 4, 4, nan, 0, 10, 10);
    page->DrawImageScaled(red, 0, 0, INFINITY, 10);
    page->CopyFromGraphics(nullptr, 0, 0);
    page->CopyFromGraphics(Recording(10, 10), 0, 0);
    YDKPtr<YGSOffScreenGraphics> target = OffScreen(kSide, kSide);
    // Gives the page something to copy, so that a copy carried out in spite of its bad rectangle
    // would show in the target.
    page->FillRectangle(0, 0, 4, 4, kRed);
    page->CopyFromGraphics(target, 0, 0, 4, 4, nan, 0);
    // Empty and reversed rectangles copy nothing.
    page->CopyFromGraphics(target, 4, 0, 0, 4, 0, 0);
    page->CopyFromGraphics(target, 0, 0, 4, 4, 4, 4, 0, 0);
    EXPECT_EQ(yoreltest::CountPainted(yoreltest::ReadWords(target)), 0u);
    page->DrawImage(red, 10, 10);
    const Words words = yoreltest::ReadWords(page);
    EXPECT_EQ(At(words, 11, 11), kRed);
    // 16 pixels come from the fill and 16 from the image at (10, 10).
    EXPECT_EQ(yoreltest::CountPainted(words), 32u);

    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
    // DrawImage and DrawImageScaled report under DrawImageRect as well. The count of 2 is for the
    // NaN and the infinite corner; among the copies, 2 stands for the null and the recording
    // target and 1 for the NaN source point.
    const std::vector<std::string> draws = yoreltest::TextsFrom(ring, "DrawImageRect");
    EXPECT_NE(std::find(draws.begin(), draws.end(), "No image to draw"), draws.end());
    EXPECT_EQ(std::count(draws.begin(), draws.end(), "Image rectangles that are not finite are not drawn"), 2);
    const std::vector<std::string> copies = yoreltest::TextsFrom(ring, "CopyFromGraphics");
    EXPECT_EQ(std::count(copies.begin(), copies.end(), "The target is not a graphics of the plug-in"), 2);
    EXPECT_EQ(std::count(copies.begin(), copies.end(), "Rectangles that are not finite are not copied"), 1);
}
} // namespace
