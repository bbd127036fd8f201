// A document camera's device object streaming from the simulated camera:
// its pictures, the frames nobody takes, short frames, freezing, rotation,
// controls, and a stop that leaves nothing behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "DoccamTestSupport.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCSimulatedVideoNode.h"
#include "YorelTestSupport.h"

namespace
{
// Streams from a simulated camera and checks which frames become pictures. The camera writes each
// frame's number into its pixels, so a picture read back tells which frame it came from, and
// dropped, skipped and frozen frames can be told apart. A published frame stays until someone
// takes it or its wait runs out; then its buffer goes back to the driver and the next frame can
// come. The stream runs alongside the test, so results are awaited with generous limits, and tests
// that must see each frame lengthen the wait. Controls, rotation and a refused start are checked
// without a running stream.
YDCSimulatedCamera YuyvCamera(uint32_t width = 320, uint32_t height = 240)
{
    YDCSimulatedCamera camera;
    camera.formats = {V4L2_PIX_FMT_YUYV};
    // Two sizes and two rates give the device a choice. The first test expects 320 wide at 30 a
    // second, the larger size and the faster rate.
    camera.sizes = {YDCDiscreteSize(160, 120), YDCDiscreteSize(width, height)};
    camera.intervals = {YDCDiscreteInterval(1, 30), YDCDiscreteInterval(1, 15)};
    camera.controls[V4L2_CID_BRIGHTNESS] = YDCControlRange(V4L2_CID_BRIGHTNESS, 0, 255, 128);
    camera.controls[V4L2_CID_CONTRAST] = YDCControlRange(V4L2_CID_CONTRAST, 0, 100, 50);
    return camera;
}

// Counts directory entries, so ".", ".." and the descriptor opendir holds are in the number. It is
// of use only for comparing two counts taken the same way.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd"))
    {
        while (::readdir(folder) != nullptr)
            ++count;
        ::closedir(folder);
    }
    return count;
}

// Devices come from Make unopened, so a test can set the frame wait or attach a listener before
// the first frame can arrive.
class CameraDevice : public doccamtest::GraphicsCore
{
protected:
    YDKPtr<YDCDocumentCameraDeviceImpl> Make(YDCSimulatedVideoNode& node)
    {
        YDKPtr<YDCDocumentCameraDeviceImpl> device;
        device.Attach(new YDCDocumentCameraDeviceImpl(4, L"/dev/video7", false, node));
        return device;
    }
    // The number the newest picture carries, or -1 without one; its width.
    static int64_t PictureNumber(YDCDocumentCameraDeviceImpl* device, uint32_t cell = 1, uint32_t* width = nullptr)
    {
        YDKPtr<YGSImage> image;
        // Leaves before the release: a look that found nothing must not report a take.
        if (!device->GetImage(&image) || image.IsNull())
            return -1;
        // Reports the frame as taken, which lets the next one come. Each successful look therefore
        // moves the stream on, and the tests below rely on that.
        device->ReleaseFrame();
        YDKPtr<YGSBitmapImage> bitmap;
        image->QueryInterface(IID_YGSBitmapImage, bitmap.Receive());
        // One 32-bit word for each pixel. The cast comes before the product, so the multiplication
        // is done in size_t.
        std::vector<uint32_t> pixels(size_t(bitmap->GetWidth()) * bitmap->GetHeight());
        bitmap->GetPixelData(pixels.data());
        if (width != nullptr)
            *width = bitmap->GetWidth();
        return YDCFrameNumberOf(pixels.data(), bitmap->GetWidth(), cell);
    }
};

TEST_F(CameraDevice, PicturesCarryGrowingFrameNumbersAndAStopLeavesNothingBehind)
{
    // Counted before the node exists and again after the inner block has destroyed both device and
    // node, so a descriptor left open by either shows.
    const int before = OpenDescriptors();
    {
        YDCSimulatedVideoNode node(YuyvCamera());
        YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
        // Exactly 128 of 255 is 50.2 percent, so the device rounds to a whole percent. The control
        // is readable before Open.
        EXPECT_EQ(device->GetBrightness(), 50.0f) << "128 of 0-255";
        ASSERT_TRUE(device->Open());
        EXPECT_EQ(device->GetPixelFormat(), uint32_t(V4L2_PIX_FMT_YUYV));
        EXPECT_EQ(device->GetFrameSize().width, 320.0f);
        EXPECT_EQ(device->GetFrameRate(), 30.0);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return device->IsStreaming() != 0; }, std::chrono::seconds(30)));
        // Starts below the first frame number, 0, so that frame counts as growth too. Numbers may
        // be skipped, but four rises are needed, for example 0, 1, 2, 3.
        int64_t last = -1;
        int growing = 0;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                const int64_t number = PictureNumber(device);
                if (number > last)
                {
                    ++growing;
                    last = number;
                }
                return growing >= 4;
            },
            std::chrono::seconds(60)));
        EXPECT_EQ(node.MappedBuffers(), 2);
        device->UnInitializeVideo();
        EXPECT_FALSE(device->IsStreaming());
        // The stop must have unmapped the buffers by the time it returns; the device object itself
        // is still alive here.
        EXPECT_EQ(node.MappedBuffers(), 0);
        EXPECT_EQ(node.OpenDescriptors(), 1) << "the control descriptor alone";
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(CameraDevice, AFrameNobodyTakesGoesBackToTheDriverAndTheNextComes)
{
    YDCSimulatedVideoNode node(YuyvCamera());
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
    ASSERT_TRUE(device->Open());
    // Nobody draws: each published frame is given back after its second.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return node.Requeued() >= 2; }, std::chrono::seconds(60)));
    // Read after two frames went back untaken, so the frames awaited at the end are made after
    // that.
    const int64_t made = node.FramesMade();
    // A picture is there only while a frame is published, so look until one is.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return PictureNumber(device) > 0; }, std::chrono::seconds(60)));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return node.FramesMade() > made + 3; }, std::chrono::seconds(60)))
        << "frames go on once one is taken";
}

// A taker's release after a look that found no frame (the frame came
// meanwhile) is no take: the frame stays published until someone takes it.
TEST_F(CameraDevice, AReleaseByATakerThatFoundNoFrameLeavesTheNewOnePublished)
{
    YDCSimulatedVideoNode node(YuyvCamera());
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
    // Far longer than any limit in this test, so a frame can go back only because it was taken.
    device->SetFrameWait(600000);
    doccamtest::EventRecorder events;
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(device->GetEventSource(&source));
    // Attached before Open so that the first published frame is counted. The test takes event
    // 0x0102 with value 2 as one publication.
    events.Listen(source);
    ASSERT_TRUE(device->Open());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return events.Count(0x0102, 2) >= 1; }, std::chrono::seconds(60)));
    device->ReleaseFrame();
    // Given back, the next frame would be published in a frame's time.
    EXPECT_FALSE(yoreltest::WaitFor([&] { return events.Count(0x0102, 2) >= 2; }, std::chrono::seconds(2)));
    // Still frame 0, so the stray release did not replace it. This look is also the real take that
    // lets the second publication happen.
    EXPECT_EQ(PictureNumber(device), 0);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return events.Count(0x0102, 2) >= 2; }, std::chrono::seconds(60)))
        << "the next one comes once this one is taken";
}

TEST_F(CameraDevice, AShortFrameIsDroppedAndThePreviousPictureStays)
{
    YDCSimulatedCamera camera = YuyvCamera();
    // Frame number 3 arrives too short, so the expected pictures are 0, 1, 2, 4, 5.
    camera.shortFrame = 3;
    // Slow enough that every frame is taken as a picture.
    camera.frameIntervalMs = 150;
    YDCSimulatedVideoNode node(camera);
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
    // However late the test looks, no frame goes back untaken.
    device->SetFrameWait(600000);
    ASSERT_TRUE(device->Open());
    std::vector<int64_t> seen;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            // The same picture can be returned by several looks, so a number is stored only when
            // it differs from the one before.
            const int64_t number = PictureNumber(device);
            if (number >= 0 && (seen.empty() || seen.back() != number))
                seen.push_back(number);
            return number >= 5;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 3), 0) << "the short frame became a picture";
    // The neighbours of frame 3 must each be there once. Otherwise its absence could simply mean
    // that the test looked too late.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 2), 1) << "each frame is taken";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 4), 1) << "each frame is taken";
}

TEST_F(CameraDevice, AMotionJpegStreamDropsAJpegOfAnotherSize)
{
    YDCSimulatedCamera camera = YuyvCamera();
    camera.formats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};
    camera.sizes = {YDCDiscreteSize(640, 480), YDCDiscreteSize(2048, 1536)};
    // Frame 3 is a complete JPEG but of another size than the stream's, so it has to be refused by
    // its dimensions and not by its length.
    camera.otherSizeFrame = 3;
    camera.frameIntervalMs = 300;
    YDCSimulatedVideoNode node(camera);
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
    device->SetFrameWait(600000);
    ASSERT_TRUE(device->Open());
    // Both formats are offered and the device is expected to pick Motion JPEG here, while the
    // tests offering YUYV alone stream that.
    EXPECT_EQ(device->GetPixelFormat(), uint32_t(V4L2_PIX_FMT_MJPEG));
    // The frame number is drawn in cells whose size depends on the format; the helper's default of
    // 1 fits the YUYV tests only.
    const uint32_t cell = YDCPatternCell(V4L2_PIX_FMT_MJPEG);
    std::vector<int64_t> seen;
    std::vector<uint32_t> widths;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            uint32_t width = 0;
            const int64_t number = PictureNumber(device, cell, &width);
            if (number >= 0 && (seen.empty() || seen.back() != number))
            {
                seen.push_back(number);
                widths.push_back(width);
            }
            return number >= 5;
        },
        std::chrono::seconds(90)));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 3), 0) << "the 640 x 480 frame became a picture";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 2), 1) << "each frame is taken";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 4), 1) << "each frame is taken";
    // All stored widths must be 2048. The list cannot be empty here, because the wait above ends
    // only after a picture numbered 5 or more was stored.
    EXPECT_EQ(std::count(widths.begin(), widths.end(), 2048u), long(widths.size()));
}

TEST_F(CameraDevice, ADriverGrantingASmallerSizeChangesTheFrameSize)
{
    YDCSimulatedCamera camera = YuyvCamera();
    camera.sizes = {YDCDiscreteSize(2048, 1536)};
    // The driver answers the request for 2048 x 1536 with 1920 x 1080, as V4L2 allows: setting a
    // format may change the size asked for.
    camera.grantedWidth = 1920;
    camera.grantedHeight = 1080;
    YDCSimulatedVideoNode node(camera);
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
    doccamtest::EventRecorder events;
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(device->GetEventSource(&source));
    events.Listen(source);
    ASSERT_TRUE(device->Open());
    EXPECT_EQ(node.LastFormat().fmt.pix.width, 1920u);
    // The device must adopt the granted size, since the frames that follow are laid out by it and
    // not by the request.
    EXPECT_EQ(device->GetFrameSize().width, 1920.0f);
    EXPECT_EQ(device->GetFrameSize().height, 1080.0f);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return events.Count(0x0104, 32) == 1; }));
    // Pictures come at the granted size: the frames hold it whole.
    uint32_t width = 0;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return PictureNumber(device, 1, &width) >= 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(width, 1920u);
}

TEST_F(CameraDevice, AFrozenPictureStaysWhileFramesArrive)
{
    YDCSimulatedVideoNode node(YuyvCamera());
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
    ASSERT_TRUE(device->Open());
    // Waits for a real picture first, so that freezing has something to hold.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return PictureNumber(device) >= 1; }, std::chrono::seconds(60)));
    ASSERT_TRUE(device->SetFreeze(1));
    YDKPtr<YGSBitmapImage> target;
    YDKPtr<YGSGraphics> canvas;
    // The canvas has the picture's own size and the device is not turned, so pixels land one to
    // one and the frame number can be read back.
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(320, 240, &canvas));
    ASSERT_TRUE(device->Draw(canvas));
    const auto drawn = [&] {
        YGSBitmapImage* image = nullptr;
        canvas->GetImage(&image);
        std::vector<uint32_t> pixels(320 * 240);
        image->GetPixelData(pixels.data());
        return YDCFrameNumberOf(pixels.data(), 320);
    };
    const int64_t frozen = drawn();
    const int64_t made = node.FramesMade();
    // At least four newer frames must have been made, so an unfrozen device would have had
    // something else to draw.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return node.FramesMade() > made + 3; }, std::chrono::seconds(60)));
    ASSERT_TRUE(device->Draw(canvas));
    EXPECT_EQ(drawn(), frozen);
    ASSERT_TRUE(device->SetFreeze(0));
}

TEST_F(CameraDevice, RotationKeepsWithinATurnAndControlsReadBackAsPercents)
{
    YDCSimulatedVideoNode node(YuyvCamera());
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
    // 450 loses a full turn and becomes 90. In C++ -90 % 360 is still -90, so negative angles need
    // a turn added to reach 270, and -360 must end at 0.
    const std::pair<int32_t, int32_t> turns[] = {{450, 90}, {-90, 270}, {720, 0}, {359, 359}, {-360, 0}};
    for (const auto& turn : turns)
    {
        ASSERT_TRUE(device->SetRotation(turn.first));
        EXPECT_EQ(device->GetRotation(), turn.second) << turn.first;
    }
    // The percent is limited to 100 first and then scaled, which gives 255 on the range 0 to 255.
    ASSERT_TRUE(device->SetBrightness(150, 0));
    EXPECT_EQ(node.Control(V4L2_CID_BRIGHTNESS), 255);
    EXPECT_EQ(device->GetBrightness(), 100.0f);
    ASSERT_TRUE(device->SetContrast(30, 0));
    EXPECT_EQ(device->GetContrast(), 30.0f);
    // Goes back to the defaults the camera reports, 128 and 50, and not to the middle of the
    // range.
    ASSERT_TRUE(device->ResetPicture());
    EXPECT_EQ(node.Control(V4L2_CID_BRIGHTNESS), 128);
    EXPECT_EQ(node.Control(V4L2_CID_CONTRAST), 50);
    EXPECT_FALSE(device->SetFocus(40)) << "a control the camera lacks";
    EXPECT_EQ(device->GetFocus(), 40.0f) << "the requested percent is kept";
    // Unlike the focus above, a refused value is not kept here: the level still reads 0.
    EXPECT_FALSE(device->SetDisabledLevel(10));
    EXPECT_EQ(device->GetDisabledLevel(), 0.0f);
    EXPECT_EQ(device->GetSpareLevel(), 1.0f);
}

TEST_F(CameraDevice, ACameraWithoutAUsableFormatOrStreamingStartsNothing)
{
    YDCSimulatedCamera noFormat = YuyvCamera();
    // The camera offers NV12 alone, which the device does not accept, so Open has to fail before
    // any buffer is mapped.
    noFormat.formats = {V4L2_PIX_FMT_NV12};
    YDCSimulatedVideoNode node(noFormat);
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(node);
    EXPECT_FALSE(device->Open());
    EXPECT_EQ(node.MappedBuffers(), 0);
    // A failed Open leaves the control descriptor in place, as a stop does.
    EXPECT_EQ(node.OpenDescriptors(), 1);
    EXPECT_FALSE(device->IsStreaming());
    EXPECT_FALSE(yoreltest::ErrorsHolding("No supported pixel formats available").empty());
}
} // namespace
