// A camera's picture drawn into an image graphics at each quarter turn: the
// pattern's marked corner lands where the turn puts it, and the graphics'
// own transform is left as it was. The four drawings are kept as pictures.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "DoccamTestSupport.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCSimulatedVideoNode.h"
#include "YDKGlobals.h"
#include "YorelTestSupport.h"

namespace
{
// Draws a device's picture into image graphics and judges the result by its pixels. The first test
// probes where the pattern's white block lands at each quarter turn; the second compares the live
// drawing with the frozen one over four turns and three scales. Both use the same geometry: at 90
// degrees the picture point (x, y) goes to (240 - y, x). Freezing holds one picture still and also
// selects the way Draw paints, so the tests switch it around their drawings. Pixels are 32-bit
// words with alpha in the top byte, then red, green and blue.
constexpr uint32_t kWidth = 320, kHeight = 240;
// The canvas holds the picture upright and turned.
constexpr uint32_t kSide = 320;

// The side must be that of the canvas, because GetPixelData is handed no length. A canvas without
// an image gives zeros, which later fail the white probe.
std::vector<uint32_t> PixelsOf(YGSGraphics* canvas, uint32_t side = kSide)
{
    YGSBitmapImage* image = nullptr;
    std::vector<uint32_t> pixels(size_t(side) * side);
    if (canvas->GetImage(&image) && image != nullptr)
        image->GetPixelData(pixels.data());
    return pixels;
}

// Writes the drawing as a PNG for a person to look at; the pixel checks do not depend on it.
void Keep(const std::vector<uint32_t>& pixels, const std::string& name, uint32_t side = kSide)
{
    const std::string folder = DOCCAM_PICTURES;
    g_mkdir_with_parents(folder.c_str(), 0755);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, int(side), int(side));
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    // Rows of a pixbuf may be padded, so they are stepped by its stride and not by side * 4.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
        {
            const uint32_t word = pixels[size_t(y) * side + x];
            guchar* p = out + size_t(y) * stride + x * 4;
            // GdkPixbuf wants the bytes as red, green, blue, alpha: 0xFF102030 becomes 10, 20, 30,
            // FF.
            p[0] = guchar(word >> 16);
            p[1] = guchar(word >> 8);
            p[2] = guchar(word);
            p[3] = guchar(word >> 24);
        }
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, (folder + "/" + name).c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
}

// Near white is enough, since colour conversion and smoothing may shift a channel a little. Alpha
// is tested too, so a pixel nothing was painted on does not pass.
bool White(uint32_t word)
{
    return (word >> 24) > 200 && ((word >> 16) & 0xFF) > 200 && ((word >> 8) & 0xFF) > 200 && (word & 0xFF) > 200;
}

using Drawing = doccamtest::GraphicsCore;

TEST_F(Drawing, EachQuarterTurnPutsTheMarkedCornerWhereItTurnsTo)
{
    YDCSimulatedCamera camera;
    camera.formats = {V4L2_PIX_FMT_YUYV};
    camera.sizes = {YDCDiscreteSize(kWidth, kHeight)};
    camera.intervals = {YDCDiscreteInterval(1, 30)};
    YDCSimulatedVideoNode node(camera);
    YDKPtr<YDCDocumentCameraDeviceImpl> device;
    device.Attach(new YDCDocumentCameraDeviceImpl(4, L"/dev/video3", false, node));
    ASSERT_TRUE(device->Open());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return device->IsStreaming() != 0; }, std::chrono::seconds(30)));
    // Being in the streaming state does not yet mean that there is a picture, and the freeze below
    // needs one to hold.
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            YDKPtr<YGSImage> image;
            return device->GetImage(&image) != 0;
        },
        std::chrono::seconds(30)));
    // One picture for all four turns.
    ASSERT_TRUE(device->SetFreeze(1));

    // The middle of the marked block in the picture, and where each turn
    // takes it: 90 to the top right, 180 to the bottom right, 270 to the
    // bottom left.
    const uint32_t mx = kWidth / 8, my = 3 * kHeight / 16;
    const struct
    {
        int32_t degrees;
        uint32_t x, y;
    } turns[] = {
        {0, mx, my},
        {90, kHeight - my, mx},
        {180, kWidth - mx, kHeight - my},
        {270, my, kWidth - mx},
    };
    for (const auto& turn : turns)
    {
        ASSERT_TRUE(device->SetRotation(turn.degrees));
        YDKPtr<YGSGraphics> canvas;
        // A new canvas for each turn, so white left by the previous drawing cannot satisfy a
        // probe.
        ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(kSide, kSide, &canvas));
        ASSERT_TRUE(device->Draw(canvas));
        const std::vector<uint32_t> pixels = PixelsOf(canvas);
        Keep(pixels, "doccam_turn_" + std::to_string(turn.degrees) + ".png");
        // Each drawing is probed at all four places and must be white at its own alone. A wrong
        // turn fails twice, and a canvas that is white all over fails as well.
        for (const auto& other : turns)
            EXPECT_EQ(White(pixels[size_t(other.y) * kSide + other.x]), other.degrees == turn.degrees)
                << "turned " << turn.degrees << ", probed where " << other.degrees << " puts the corner";
    }

    // The graphics' own transform is the same after drawing.
    YDKPtr<YGSGraphics> canvas;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(kSide, kSide, &canvas));
    YDKPtr<YOSTransform> own;
    // Neither the identity nor a quarter turn, so a transform that was reset or swapped for the
    // picture's own would differ.
    ASSERT_TRUE(g_oGeometryFactory->CreateRotation(30.0, &own));
    own->Translate(12, 34);
    canvas->SetTransform(own);
    ASSERT_TRUE(device->SetRotation(90));
    ASSERT_TRUE(device->Draw(canvas));
    YDKPtr<YOSTransform> after;
    ASSERT_TRUE(canvas->GetTransform(&after));
    YOSMATRIX before{}, now{};
    own->GetMatrix(before);
    after->GetMatrix(now);
    // The six numbers are compared exactly, so even a small rounding difference left behind by
    // undoing the turn would fail.
    const auto fields = [](const YOSMATRIX& m) { return std::vector<double>{m.M11, m.M21, m.DX, m.M12, m.M22, m.DY}; };
    EXPECT_EQ(fields(before), fields(now));
    ASSERT_TRUE(device->SetFreeze(0));
}

// The live picture converts only the pixels it paints, at the graphics'
// scale and the picture's turn; a frozen one is the whole picture drawn by
// the graphics. Both look the same but for the frame number's row.
TEST_F(Drawing, TheLivePictureAtEachTurnAndScaleLooksAsTheWholePictureDrawnByTheGraphics)
{
    YDCSimulatedCamera camera;
    camera.formats = {V4L2_PIX_FMT_YUYV};
    camera.sizes = {YDCDiscreteSize(kWidth, kHeight)};
    camera.intervals = {YDCDiscreteInterval(1, 30)};
    YDCSimulatedVideoNode node(camera);
    YDKPtr<YDCDocumentCameraDeviceImpl> device;
    device.Attach(new YDCDocumentCameraDeviceImpl(4, L"/dev/video3", false, node));
    ASSERT_TRUE(device->Open());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return device->IsStreaming() != 0; }, std::chrono::seconds(30)));
    // Large enough for the biggest case: 320 pixels at scale 2 plus the shift of 7 end at 647.
    constexpr uint32_t kCanvas = 700;
    // Draws the current picture on a new canvas and hands that canvas to the caller; false means
    // that nothing was handed over.
    const auto draw = [&](int32_t degrees, double scale, YGSGraphics** out) {
        YDKPtr<YGSGraphics> canvas;
        if (!g_oGraphicsFactory->CreateBitmapImage(kCanvas, kCanvas, &canvas))
            return false;
        YDKPtr<YOSTransform> placed;
        // Scaled first and then shifted, so a picture point p lands at p * scale + 7 across and +
        // 5 down. The mapping below undoes the steps in reverse order.
        g_oGeometryFactory->CreateScaling(scale, scale, &placed);
        placed->Translate(7, 5);
        canvas->SetTransform(placed);
        if (!device->SetRotation(degrees) || !device->Draw(canvas))
            return false;
        *out = canvas.Detach();
        return true;
    };
    // The frame point under a canvas pixel's centre.
    const auto frameAt = [](int32_t degrees, double scale, uint32_t x, uint32_t y, double* u, double* v) {
        // Takes the pixel's centre, removes the shift, then the scale: at scale 2, column 7 gives
        // (7.5 - 7) / 2 = 0.25.
        const double px = (x + 0.5 - 7) / scale, py = (y + 0.5 - 5) / scale;
        switch (degrees)
        {
        // The inverse of the turn: canvas point (195, 40) leads back to u = 40 and v = 240 - 195 =
        // 45, the marked block.
        case 90: *u = py, *v = kHeight - px; break;
        case 180: *u = kWidth - px, *v = kHeight - py; break;
        case 270: *u = kWidth - py, *v = px; break;
        default: *u = px, *v = py; break;
        }
    };
    for (const int32_t degrees : {0, 90, 180, 270})
        for (const double scale : {0.5, 1.0, 2.0})
        {
            const std::string what = "turned " + std::to_string(degrees) + " at " + std::to_string(scale);
            // Noted before the probe drawings, which go on until the count rises, so a new frame
            // has been taken since the previous round.
            const uint64_t taken = device->GetFramesTaken();
            // A frame not painted before.
            ASSERT_TRUE(yoreltest::WaitFor(
                [&] {
                    YDKPtr<YGSGraphics> probe;
                    return draw(0, 1.0, &probe) && device->GetFramesTaken() > taken;
                },
                std::chrono::seconds(30)));
            YDKPtr<YGSGraphics> live, frozen;
            // The live drawing comes first, while the picture is not frozen; the same call after
            // SetFreeze then gives the drawing to compare with.
            ASSERT_TRUE(draw(degrees, scale, &live)) << what;
            ASSERT_TRUE(device->SetFreeze(1));
            ASSERT_TRUE(draw(degrees, scale, &frozen)) << what;
            // Released again at once, so the next round can take new frames and paint live.
            ASSERT_TRUE(device->SetFreeze(0));
            const std::vector<uint32_t> a = PixelsOf(live, kCanvas), b = PixelsOf(frozen, kCanvas);
            if (scale == 0.5)
                Keep(a, "doccam_live_" + std::to_string(degrees) + ".png", kCanvas);
            int differing = 0, shown = 0;
            for (uint32_t y = 0; y < kCanvas; ++y)
                for (uint32_t x = 0; x < kCanvas; ++x)
                {
                    double u = 0, v = 0;
                    frameAt(degrees, scale, x, y, &u, &v);
                    // The frame number's row changes from frame to frame.
                    if (v < 2 || u < 0 || v < 0 || u >= kWidth || v >= kHeight)
                        continue;
                    // Counts the pixels really compared; without it, a mapping that put everything
                    // outside the picture would pass with no difference found.
                    ++shown;
                    const uint32_t p = a[size_t(y) * kCanvas + x], q = b[size_t(y) * kCanvas + x];
                    // Each channel may be off by 3 to allow for rounding between the two ways of
                    // painting. The break keeps a pixel from being counted once per channel.
                    for (int shift : {0, 8, 16, 24})
                        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 3)
                        {
                            ++differing;
                            break;
                        }
                }
            EXPECT_GT(shown, 0) << what;
            EXPECT_EQ(differing, 0) << what << ": " << differing << " of " << shown << " pixels differ";
            // The marked corner's middle where the turn takes it.
            const double mu = kWidth / 8.0, mv = 3.0 * kHeight / 16;
            double mx = mu, my = mv;
            switch (degrees)
            {
            case 90: mx = kHeight - mv, my = mu; break;
            case 180: mx = kWidth - mu, my = kHeight - mv; break;
            case 270: mx = mv, my = kWidth - mu; break;
            default: break;
            }
            // The forward mapping, cut to whole pixels: turned 90 at scale 0.5, (195, 40) gives
            // 104.5 and 25, so pixel (104, 25) is probed.
            const uint32_t cx = uint32_t(mx * scale + 7), cy = uint32_t(my * scale + 5);
            EXPECT_TRUE(White(a[size_t(cy) * kCanvas + cx])) << what;
        }
}
} // namespace
