// The frame body over a scripted screen: frame sizes, refusals, changed
// blocks only, and what a device decodes.
#include <gtest/gtest.h>

#include <vector>

#include "MediaTestSupport.h"
#include "YMSColorConvert.h"
#include "YMSImageScaler.h"
#include "YMSScreenFrame.h"

namespace
{
using mediatest::LumaPsnr;

// A screen of a given size whose pixels the test paints.
struct Screen
{
    int width = 0;
    int height = 0;
    // Row after row without padding, so a pixel is at y * width + x; Square and the capture both
    // rely on this.
    std::vector<uint32_t> pixels;
    // Makes only the capture refuse. The rectangle is still given, so the failure comes from the
    // second step.
    bool fail = false;
    // Counts refused calls too, as it goes up before the check.
    int captures = 0;

    Screen(int w, int h) : width(w), height(h), pixels(mediatest::TestCard(w, h)) {}
    // Both callbacks hold this object's address, so the Screen must outlive the source and stay
    // where it is. They read the members when called, so pixels painted later are seen.
    YMSScreenSource Source()
    {
        YMSScreenSource source;
        source.monitorRect = [this](float* l, float* t, float* r, float* b) {
            *l = 0;
            *t = 0;
            *r = float(width);
            *b = float(height);
            return true;
        };
        source.capture = [this](float l, float t, float r, float b, uint32_t* out) {
            ++captures;
            // Only the whole monitor is served; a request for part of it fails the frame.
            if (fail || l != 0 || t != 0 || int(r) != width || int(b) != height)
                return false;
            std::copy(pixels.begin(), pixels.end(), out);
            return true;
        };
        return source;
    }
    // There is no clipping: x + side must not pass width, nor y + side height, or the writes leave
    // the row or the buffer.
    void Square(int x, int y, int side, uint32_t colour)
    {
        for (int row = y; row < y + side; ++row)
            for (int column = x; column < x + side; ++column)
                pixels[size_t(row) * width + column] = colour;
    }
};

// A borrowed view of the coded bytes: nothing here copies or frees them, and the tests decode each
// frame before asking for the next.
struct Frame
{
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

Frame Next(YMSScreenFrame& body, Screen& screen)
{
    // Starting below zero shows up a call that succeeds without writing its time.
    double captureSeconds = -1, encodeSeconds = -1;
    Frame frame;
    EXPECT_TRUE(body.GetScreenBuffer(screen.Source(), &captureSeconds));
    EXPECT_TRUE(body.EncodeFrame(&frame.bytes, &frame.size, &encodeSeconds));
    EXPECT_GE(captureSeconds, 0.0);
    EXPECT_GE(encodeSeconds, 0.0);
    return frame;
}

// The screen reduced by the scaler and converted by the portable rows.
std::vector<uint8_t> ReferenceLuma(const Screen& screen, int fw, int fh)
{
    std::vector<uint32_t> reduced(size_t(fw) * fh);
    // At equal sizes, such as 1280 x 800, the pixels are compared without passing through the
    // scaler.
    if (fw == screen.width && fh == screen.height)
        reduced = screen.pixels;
    else
        Resize_HQ_4ch(screen.pixels.data(), screen.width, screen.height, reduced.data(), fw, fh);
    // The chroma planes round up, so odd sizes keep their last column and row. They are filled
    // because the conversion writes them, then dropped.
    std::vector<uint8_t> y(size_t(fw) * fh), u(size_t((fw + 1) / 2) * ((fh + 1) / 2)), v(u.size());
    // The path is a setting, not an argument of the conversion, so it is put back to kAuto below;
    // otherwise the body's later frames would keep to the portable rows as well.
    YMSSetConversionPaths(YMSConversionPaths::kPortable);
    ConvertToI420(reinterpret_cast<const uint8_t*>(reduced.data()), y.data(), u.data(), v.data(), fw, fh, fw * 4, fw,
                  (fw + 1) / 2);
    YMSSetConversionPaths(YMSConversionPaths::kAuto);
    return y;
}

TEST(MediaScreenFrame, MonitorSizesGiveTheirFrameSizes)
{
    // Wider screens come down to 1900 and the height follows: 1900 * 1080 / 1920 = 1068.75 is
    // expected as 1068. 1900 x 1200 stays whole, so a height of 1200 alone causes no reduction.
    const struct
    {
        int w, h, fw, fh;
    } cases[] = {{1280, 800, 1280, 800}, {3840, 2160, 1900, 1068}, {3800, 2000, 1900, 1000}, {1900, 1200, 1900, 1200},
                 {2560, 1440, 1900, 1068}, {1920, 1080, 1900, 1068}};
    for (const auto& c : cases)
    {
        Screen screen(c.w, c.h);
        YMSScreenFrame body;
        const Frame frame = Next(body, screen);
        EXPECT_EQ(body.GetFrameWidth(), c.fw) << c.w << " x " << c.h;
        EXPECT_EQ(body.GetFrameHeight(), c.fh) << c.w << " x " << c.h;
        YMSVp8Codec device(uint32_t(c.fw), uint32_t(c.fh));
        ASSERT_TRUE(device.Decode(frame.bytes, frame.size));
        const std::vector<uint8_t> want = ReferenceLuma(screen, c.fw, c.fh);
        // The coding is lossy, so the planes are compared by PSNR. With a peak of 255, 30 dB is a
        // mean squared error of 65, or about 8 luma steps.
        EXPECT_GE(LumaPsnr(device.GetYPlane(), device.GetYStride(), want.data(), c.fw, c.fw, c.fh), 30.0)
            << c.w << " x " << c.h;
    }
}

TEST(MediaScreenFrame, RefusesBadRectanglesAndFailedCaptures)
{
    YMSScreenFrame body;
    Screen screen(64, 32);
    // No width, right before left, too wide, too high, and NAN, which makes every ordered
    // comparison false and so slips through a check that only looks for values out of range.
    const struct
    {
        float l, t, r, b;
    } bad[] = {{0, 0, 0, 10}, {10, 0, 5, 10}, {0, 0, 16385, 10}, {0, 0, 10, 20000}, {0, 0, NAN, 10}};
    for (const auto& r : bad)
    {
        // Only the rectangle is replaced; the capture still counts its calls on the Screen.
        YMSScreenSource source = screen.Source();
        source.monitorRect = [r](float* l, float* t, float* right, float* b) {
            *l = r.l;
            *t = r.t;
            *right = r.r;
            *b = r.b;
            return true;
        };
        double seconds = -1;
        EXPECT_FALSE(body.GetScreenBuffer(source, &seconds)) << r.r << " x " << r.b;
        EXPECT_GE(seconds, 0.0);
    }
    // Each bad rectangle was turned down before any pixels were asked for.
    EXPECT_EQ(screen.captures, 0);
    screen.fail = true;
    EXPECT_FALSE(body.GetScreenBuffer(screen.Source(), nullptr));
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // After a failed capture there must be no frame to hand out, not even an empty one.
    EXPECT_FALSE(body.EncodeFrame(&bytes, &size, nullptr));
    // The next good capture codes every block.
    screen.fail = false;
    Next(body, screen);
    // 64 x 32 pixels are 4 x 2 blocks of 16 x 16.
    EXPECT_EQ(body.GetCodedBlocks(), std::vector<uint8_t>(4 * 2, 1));
}

TEST(MediaScreenFrame, OnlyChangedBlocksAreCoded)
{
    Screen screen(1920, 1080);
    YMSScreenFrame body;
    YMSVp8Codec device(1900, 1068);
    Frame frame = Next(body, screen);
    ASSERT_TRUE(device.Decode(frame.bytes, frame.size));
    const int columns = body.GetCodec()->GetMacroblockColumns();
    EXPECT_EQ(body.GetCodedBlocks(), std::vector<uint8_t>(body.GetCodedBlocks().size(), 1));

    // Still: nothing active, and a small frame.
    for (int turn = 0; turn < 3; ++turn)
    {
        frame = Next(body, screen);
        ASSERT_TRUE(device.Decode(frame.bytes, frame.size));
        EXPECT_EQ(body.GetCodedBlocks(), std::vector<uint8_t>(body.GetCodedBlocks().size(), 0));
        EXPECT_LT(frame.size, 4096u);
    }

    // A 64 x 64 square at (1000, 700): the blocks of its reduced place,
    // widened by the one source pixel the area average reads either side.
    screen.Square(1000, 700, 64, 0xFF1030F0u);
    frame = Next(body, screen);
    ASSERT_TRUE(device.Decode(frame.bytes, frame.size));
    const std::vector<uint8_t>& coded = body.GetCodedBlocks();
    const double sx = 1900.0 / 1920.0, sy = 1068.0 / 1080.0;
    // The columns run from int(988.6) / 16 = 61 to int(1052.9) / 16 = 65, and the rows in the same
    // way from 691 / 16 = 43 to 755 / 16 = 47.
    const int c0 = int(999 * sx) / 16, c1 = int(1064 * sx) / 16;
    const int r0 = int(699 * sy) / 16, r1 = int(764 * sy) / 16;
    int active = 0;
    for (size_t i = 0; i < coded.size(); ++i)
    {
        const int c = int(i) % columns, r = int(i) / columns;
        const bool inside = c >= c0 && c <= c1 && r >= r0 && r <= r1;
        if (coded[i] != 0)
            ++active;
        // This holds one way only: a block outside the range must not be coded, while one inside
        // may be left out. The count below limits how many.
        EXPECT_TRUE(coded[i] == 0 || inside) << c << "," << r;
    }
    // The range is 5 x 5 blocks, hence at most 25; the lower bound stops the test passing when
    // little or nothing is coded.
    EXPECT_GE(active, 16);
    EXPECT_LE(active, 25);
    // The device shows the square and still the test card around it.
    const std::vector<uint8_t> want = ReferenceLuma(screen, 1900, 1068);
    // The checks before Unlock are EXPECT because a failing ASSERT would return with the lock
    // still held.
    device.Lock();
    EXPECT_GE(LumaPsnr(device.GetYPlane(), device.GetYStride(), want.data(), 1900, 1900, 1068), 30.0);
    // The middle of the square, (1032, 732), lands on (1021, 723). It is checked alone because the
    // PSNR barely sees the square: an error of 100 in its roughly 4,000 of 2,029,200 pixels still
    // gives about 35 dB.
    const int fx = int(1032 * sx), fy = int(732 * sy);
    EXPECT_NEAR(device.GetYPlane()[size_t(fy) * size_t(device.GetYStride()) + size_t(fx)], want[size_t(fy) * 1900 + fx],
                6);
    device.Unlock();

    // Entering desktop control again codes the whole picture.
    body.Refresh();
    // The screen has not changed since the last frame, so only Refresh accounts for the coded
    // blocks.
    Next(body, screen);
    EXPECT_EQ(body.GetCodedBlocks(), std::vector<uint8_t>(coded.size(), 1));
}
} // namespace
