// A camera's picture drawn into an image graphics at each quarter turn: the
// pattern's marked corner lands where the turn puts it, and the graphics'
// own transform is left as it was. The four drawings are kept as pictures.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <chrono>
#include <string>
#include <vector>

#include "DoccamTestSupport.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCSimulatedVideoNode.h"
#include "YDKGlobals.h"
#include "YorelTestSupport.h"

namespace
{
constexpr uint32_t kWidth = 320, kHeight = 240;
// The canvas holds the picture upright and turned.
constexpr uint32_t kSide = 320;

std::vector<uint32_t> PixelsOf(YGSGraphics* canvas)
{
    YGSBitmapImage* image = nullptr;
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    if (canvas->GetImage(&image) && image != nullptr)
        image->GetPixelData(pixels.data());
    return pixels;
}

void Keep(const std::vector<uint32_t>& pixels, const std::string& name)
{
    const std::string folder = DOCCAM_PICTURES;
    g_mkdir_with_parents(folder.c_str(), 0755);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, int(kSide), int(kSide));
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
        {
            const uint32_t word = pixels[size_t(y) * kSide + x];
            guchar* p = out + size_t(y) * stride + x * 4;
            p[0] = guchar(word >> 16);
            p[1] = guchar(word >> 8);
            p[2] = guchar(word);
            p[3] = guchar(word >> 24);
        }
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, (folder + "/" + name).c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
}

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
        ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(kSide, kSide, &canvas));
        ASSERT_TRUE(device->Draw(canvas));
        const std::vector<uint32_t> pixels = PixelsOf(canvas);
        Keep(pixels, "doccam_turn_" + std::to_string(turn.degrees) + ".png");
        for (const auto& other : turns)
            EXPECT_EQ(White(pixels[size_t(other.y) * kSide + other.x]), other.degrees == turn.degrees)
                << "turned " << turn.degrees << ", probed where " << other.degrees << " puts the corner";
    }

    // The graphics' own transform is the same after drawing.
    YDKPtr<YGSGraphics> canvas;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(kSide, kSide, &canvas));
    YDKPtr<YOSTransform> own;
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
    const auto fields = [](const YOSMATRIX& m) { return std::vector<double>{m.M11, m.M21, m.DX, m.M12, m.M22, m.DY}; };
    EXPECT_EQ(fields(before), fields(now));
    ASSERT_TRUE(device->SetFreeze(0));
}
} // namespace
