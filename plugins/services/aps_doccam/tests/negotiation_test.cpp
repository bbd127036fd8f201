// A document camera's format, size, rate and controls agreed with a
// simulated camera.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <vector>

#include "LogRingReader.h"
#include "YDCNegotiation.h"
#include "YDCSimulatedVideoNode.h"
#include "YDKModule.h"
#include "YorelTestSupport.h"

namespace
{
// A core with the kit bound, so that the negotiation's lines are logged.
class Negotiation : public ::testing::Test
{
protected:
    // The module is built on the core's root, so the core's services are started before it.
    Negotiation()
    {
        m_core.Core()->StartServices();
        m_kit.reset(new YDKModule(m_core.Root(), nullptr));
    }
    // The reverse of the constructor's order: the module goes while the core's services still run.
    ~Negotiation() override
    {
        m_kit.reset();
        m_core.Core()->StopServices();
    }

    // Declared before m_kit and so destroyed after it, since the module is built on this core's
    // root.
    yoreltest::TestCore m_core;
    std::unique_ptr<YDKModule> m_kit;
};

// The preference order belongs to the code, not to the camera's list: the first case offers YUYV
// before MJPEG and expects MJPEG, the second lists BGR32 last of five and expects it. UYVY is
// taken when nothing better is there, and formats such as NV12 and GREY are not taken at all.
TEST_F(Negotiation, TheFirstPreferredFormatTheCameraOffersIsChosen)
{
    const struct
    {
        std::vector<uint32_t> offered;
        uint32_t chosen; // 0: none
    } cases[] = {
        {{V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}, V4L2_PIX_FMT_MJPEG},
        {{V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_RGB32, V4L2_PIX_FMT_BGR32},
         V4L2_PIX_FMT_BGR32},
        {{V4L2_PIX_FMT_UYVY}, V4L2_PIX_FMT_UYVY},
        {{V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_GREY}, 0},
    };
    for (const auto& test : cases)
    {
        YDCSimulatedCamera camera;
        camera.formats = test.offered;
        YDCSimulatedVideoNode node(camera);
        const int fd = node.Open("/dev/video0");
        std::vector<uint32_t> formats;
        ASSERT_TRUE(YDCGetSupportedFormats(node, fd, &formats));
        EXPECT_EQ(formats, test.offered);
        uint32_t chosen = 0;
        // The result and the out value have to agree: a failed choice returns false and leaves 0
        // in chosen.
        EXPECT_EQ(YDCSelectBestPixelFormat(formats, &chosen), test.chosen != 0);
        EXPECT_EQ(chosen, test.chosen);
        node.Close(fd);
    }
    // The last case, NV12 and GREY only, has just caused this error.
    EXPECT_FALSE(yoreltest::ErrorsHolding("No supported pixel formats available").empty());
    // With the simulated camera's default settings the format query itself has to fail and log,
    // rather than succeed with an empty list.
    YDCSimulatedVideoNode none(YDCSimulatedCamera{});
    const int fd = none.Open("/dev/video0");
    std::vector<uint32_t> formats;
    EXPECT_FALSE(YDCGetSupportedFormats(none, fd, &formats));
    EXPECT_FALSE(yoreltest::ErrorsHolding("attempting to query supported formats").empty());
    none.Close(fd);
}

// A discrete size has to be one from the list, while a range can yield the request itself. 0 x 0
// means that no size was found; a range ending at 800 x 600 gives that for 2048 x 1536 and is not
// clamped to its maximum. In the stepwise case width 2050 lies 118.125 steps of 16 above 160, so
// it becomes 160 + 118 * 16 = 2048; height 1530 lies 176.25 steps of 8 above 120 and becomes 1528.
// A step of 0 leaves the request as it is.
TEST_F(Negotiation, TheNearestOfferedSizeIsChosen)
{
    const YOSSIZE request = {2048, 1536};
    const struct
    {
        const char* what;
        std::vector<v4l2_frmsizeenum> sizes;
        YOSSIZE asked;
        YOSSIZE chosen;
    } cases[] = {
        {"three discrete sizes",
         {YDCDiscreteSize(640, 480), YDCDiscreteSize(1600, 1200), YDCDiscreteSize(2048, 1536),
          YDCDiscreteSize(2592, 1944)},
         request,
         {2048, 1536}},
        {"smaller sizes only", {YDCDiscreteSize(640, 480), YDCDiscreteSize(1280, 960)}, request, {1280, 960}},
        {"a continuous range holding the request",
         {YDCDiscreteSize(640, 480), YDCSizeRange(V4L2_FRMSIZE_TYPE_CONTINUOUS, 160, 4000, 1, 120, 3000, 1)},
         {2050, 1530},
         {2050, 1530}},
        {"a stepwise range snaps the request",
         {YDCSizeRange(V4L2_FRMSIZE_TYPE_STEPWISE, 160, 4000, 16, 120, 3000, 8)},
         {2050, 1530},
         {2048, 1528}},
        {"a stepwise range without steps",
         {YDCSizeRange(V4L2_FRMSIZE_TYPE_STEPWISE, 160, 4000, 0, 120, 3000, 0)},
         {2050, 1530},
         {2050, 1530}},
        {"a range that does not hold it", {YDCSizeRange(V4L2_FRMSIZE_TYPE_CONTINUOUS, 160, 800, 1, 120, 600, 1)},
         request,
         {0, 0}},
        {"nothing offered", {}, request, {0, 0}},
    };
    for (const auto& test : cases)
    {
        const YOSSIZE chosen = YDCChooseResolution(test.sizes, test.asked);
        EXPECT_EQ(chosen.width, test.chosen.width) << test.what;
        EXPECT_EQ(chosen.height, test.chosen.height) << test.what;
    }

    // Through the node: the records as the driver lists them.
    YDCSimulatedCamera camera;
    camera.sizes = cases[0].sizes;
    YDCSimulatedVideoNode node(camera);
    const int fd = node.Open("/dev/video0");
    std::vector<v4l2_frmsizeenum> sizes;
    ASSERT_TRUE(YDCGetSupportedResolutions(node, fd, V4L2_PIX_FMT_YUYV, &sizes));
    // An ASSERT, because the next lines index the third record.
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[2].discrete.width, 2048u);
    // Each record carries the format that was asked about, as the sizes are listed per pixel
    // format.
    EXPECT_EQ(sizes[2].pixel_format, uint32_t(V4L2_PIX_FMT_YUYV));
    node.Close(fd);
}

// A busy answer is retried at most ten times, which makes eleven requests in all. Ten busy answers
// still end in success on the eleventh request; eleven end in failure, with no further pause after
// the last one. The third case checks that a size other than the one requested is accepted and
// reported back.
TEST_F(Negotiation, ABusyCameraIsAskedAgainTenTimesAndTheGrantedSizeIsTaken)
{
    const struct
    {
        int busy;
        bool set;
        // 0 lets the camera grant the size that was requested.
        uint32_t grantedWidth, grantedHeight;
    } cases[] = {{10, true, 0, 0}, {11, false, 0, 0}, {0, true, 1920, 1080}};
    for (const auto& test : cases)
    {
        YDCSimulatedCamera camera;
        camera.busyAnswers = test.busy;
        camera.grantedWidth = test.grantedWidth;
        camera.grantedHeight = test.grantedHeight;
        YDCSimulatedVideoNode node(camera);
        const int fd = node.Open("/dev/video0");
        // The pause is passed in as a function, so the test records the waits instead of spending
        // up to a second on them.
        std::vector<uint32_t> pauses;
        YDC_GRANTED_FORMAT granted{};
        EXPECT_EQ(YDCSetFormat(node, fd, V4L2_PIX_FMT_YUYV, YOSSIZE{2048, 1536}, &granted,
                               [&](uint32_t ms) { pauses.push_back(ms); }),
                  test.set)
            << test.busy;
        // One pause of 100 ms before each retry: none for 0 busy answers, ten for both 10 and 11.
        EXPECT_EQ(pauses, std::vector<uint32_t>(size_t(std::min(test.busy, 10)), 100u)) << test.busy;
        EXPECT_EQ(node.FormatRequests(), std::min(test.busy, 10) + 1) << test.busy;
        if (test.set)
        {
            const uint32_t width = test.grantedWidth != 0 ? test.grantedWidth : 2048;
            const uint32_t height = test.grantedHeight != 0 ? test.grantedHeight : 1536;
            EXPECT_EQ(granted.width, width);
            EXPECT_EQ(granted.height, height);
            // YUYV takes two bytes per pixel, so a granted width of 1920 gives lines of 3840
            // bytes.
            EXPECT_EQ(granted.bytesPerLine, width * 2);
            EXPECT_EQ(node.LastFormat().fmt.pix.pixelformat, uint32_t(V4L2_PIX_FMT_YUYV));
        }
        node.Close(fd);
    }
    // Logged by the case of eleven busy answers, the one that gives up.
    EXPECT_FALSE(yoreltest::ErrorsHolding("attempting to set format").empty());
}

// The driver lists seconds per frame, the choice is in frames per second: an interval of 1/15 is a
// rate of 15. With a request of 30, the list 1/15, 1/30, 1/5 gives 30 whatever its order, and
// 1/15, 1/24 gives 24. Where no usable interval is left, as with a stepwise range or an empty
// list, the rate falls back to 1.
TEST_F(Negotiation, TheNearestOfferedRateIsGranted)
{
    const struct
    {
        const char* what;
        std::vector<v4l2_frmivalenum> intervals;
        double chosen;
        v4l2_fract perFrame;
    } cases[] = {
        {"a continuous range from 1/30 s to 1 s",
         {YDCIntervalRange(V4L2_FRMIVAL_TYPE_CONTINUOUS, {1, 30}, {1, 1})},
         30,
         {1, 30}},
        {"discrete rates", {YDCDiscreteInterval(1, 15), YDCDiscreteInterval(1, 30), YDCDiscreteInterval(1, 5)}, 30,
         {1, 30}},
        {"slower rates only", {YDCDiscreteInterval(1, 15), YDCDiscreteInterval(1, 24)}, 24, {1, 24}},
        {"a stepwise range is skipped", {YDCIntervalRange(V4L2_FRMIVAL_TYPE_STEPWISE, {1, 60}, {1, 1})}, 1, {1, 1}},
        {"nothing offered", {}, 1, {1, 1}},
    };
    for (const auto& test : cases)
    {
        const double chosen = YDCChooseFrameRate(test.intervals, 30);
        EXPECT_DOUBLE_EQ(chosen, test.chosen) << test.what;
        // A fresh node for each case, so that the time per frame read below was set by this case.
        YDCSimulatedVideoNode node(YDCSimulatedCamera{});
        const int fd = node.Open("/dev/video0");
        double granted = 0;
        ASSERT_TRUE(YDCSetFrameRate(node, fd, chosen, &granted)) << test.what;
        EXPECT_EQ(node.TimePerFrame().numerator, test.perFrame.numerator) << test.what;
        EXPECT_EQ(node.TimePerFrame().denominator, test.perFrame.denominator) << test.what;
        // The granted interval is turned back into a rate, so 1/24 has to read as 24 again.
        EXPECT_DOUBLE_EQ(granted, test.chosen) << test.what;
        node.Close(fd);
    }
}

// A percent is cut to 0..100 and to a whole number, then mapped onto the control's range and
// truncated. On 0..255, 50 gives 127.5 and so 127; 50.9 gives 127 too, where an untruncated
// percent would give 129. On -64..64, 25 gives -64 + 32 = -32.
TEST_F(Negotiation, ControlsAsPercentsOfTheirRange)
{
    YDCSimulatedCamera camera;
    camera.controls[V4L2_CID_BRIGHTNESS] = YDCControlRange(V4L2_CID_BRIGHTNESS, 0, 255, 128);
    camera.controls[V4L2_CID_CONTRAST] = YDCControlRange(V4L2_CID_CONTRAST, -64, 64, 0);
    camera.controls[V4L2_CID_GAMMA] = YDCControlRange(V4L2_CID_GAMMA, 100, 100, 100);
    YDCSimulatedVideoNode node(camera);
    const int fd = node.Open("/dev/video0");
    const struct
    {
        uint32_t control;
        float percent;
        // When set, the percent is ignored: 200 on the contrast control still gives its default,
        // 0.
        bool useDefault;
        int32_t value;
    } settings[] = {
        {V4L2_CID_BRIGHTNESS, 150, false, 255}, {V4L2_CID_BRIGHTNESS, -5, false, 0},
        {V4L2_CID_BRIGHTNESS, 50, false, 127},  {V4L2_CID_BRIGHTNESS, 50.9f, false, 127},
        {V4L2_CID_BRIGHTNESS, 0, true, 128},    {V4L2_CID_CONTRAST, 25, false, -32},
        {V4L2_CID_CONTRAST, 200, true, 0},      {V4L2_CID_GAMMA, 50, false, 100},
    };
    for (const auto& test : settings)
    {
        EXPECT_TRUE(YDCSetControlPercent(node, fd, test.control, test.percent, test.useDefault))
            << test.control << " " << test.percent;
        EXPECT_EQ(node.Control(test.control), test.value) << test.control << " " << test.percent;
    }
    // Both directions truncate, so a percent may not survive the round trip: 26 % of 255 is 66.3,
    // stored as 66, and 66 of 255 is 25.9 %, read as 25.
    ASSERT_TRUE(YDCSetControlPercent(node, fd, V4L2_CID_BRIGHTNESS, 26, false));
    EXPECT_EQ(node.Control(V4L2_CID_BRIGHTNESS), 66);
    EXPECT_EQ(YDCReadControlPercent(node, fd, V4L2_CID_BRIGHTNESS), 25.0f) << "66 of 255, truncated";
    EXPECT_EQ(YDCReadControlPercent(node, fd, V4L2_CID_GAMMA), 0.0f) << "a range of one value";
    // Reading cannot tell a missing control from one at its minimum, as both give 0; the result of
    // setting it can.
    EXPECT_EQ(YDCReadControlPercent(node, fd, V4L2_CID_FOCUS_ABSOLUTE), 0.0f) << "a control the camera lacks";
    EXPECT_FALSE(YDCSetControlPercent(node, fd, V4L2_CID_FOCUS_ABSOLUTE, 50, false));
    node.Close(fd);
    EXPECT_EQ(node.OpenDescriptors(), 0);
}
} // namespace
