// One camera's stream handed between the bus host and a client through the
// camera's message object, both sides in this process (which hosts the
// bus): the client's Open takes the stream, its Close gives it back, a
// client that cannot start gives it back too, a camera nobody hosts makes
// the Open wait its ten seconds, and a hand-over of one camera leaves
// another where it was.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <chrono>
#include <vector>

#include "DoccamTestSupport.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCSimulatedVideoNode.h"
#include "YorelTestSupport.h"

namespace
{
// Gives each test a bus-host device and client devices over simulated nodes. A node is passed by
// reference and is declared before its devices in the tests, so it is destroyed after them.
class HandOver : public doccamtest::GraphicsCore
{
protected:
    HandOver() : doccamtest::GraphicsCore(3) {}
    // The path is what pairs a host with a client: two devices made with the same path hand the
    // stream to each other, even over different nodes. Attach takes over the reference the new
    // object starts with.
    static YDKPtr<YDCDocumentCameraDeviceImpl> Make(YDCSimulatedVideoNode& node, const wchar_t* path, bool busHost)
    {
        YDKPtr<YDCDocumentCameraDeviceImpl> device;
        device.Attach(new YDCDocumentCameraDeviceImpl(12, path, busHost, node, true));
        return device;
    }
    static bool Streams(YDCDocumentCameraDeviceImpl* device)
    {
        // Polled because a device may start some time after the call that caused it; being open is
        // not enough, the stream has to run too.
        return yoreltest::WaitFor([&] { return device->IsOpen() && device->IsStreaming() != 0; },
                                  std::chrono::seconds(30));
    }
    // Pictures come in the client.
    static bool PicturesFlow(YDCDocumentCameraDeviceImpl* device)
    {
        // Counts over all the polls, so three pictures in total are enough. A frame is released
        // only after GetImage delivered one.
        int pictures = 0;
        return yoreltest::WaitFor(
            [&] {
                YDKPtr<YGSImage> image;
                if (device->GetImage(&image))
                {
                    device->ReleaseFrame();
                    ++pictures;
                }
                return pictures >= 3;
            },
            std::chrono::seconds(30));
    }
};

TEST_F(HandOver, TheClientTakesTheStreamAndGivesItBack)
{
    YDCSimulatedVideoNode node(doccamtest::SmallCamera());
    YDKPtr<YDCDocumentCameraDeviceImpl> host = Make(node, L"/dev/video0", true);
    ASSERT_TRUE(Streams(host)) << "the bus host holds the camera at once";
    // The second command sent to the node. It differs from the viewer's word below in bit 17
    // alone, the lamp.
    EXPECT_EQ(node.Commands().at(1), 0x00000009u) << "with the lamp off";
    YDKPtr<YDCDocumentCameraDeviceImpl> viewer = Make(node, L"/dev/video0", false);
    EXPECT_FALSE(viewer->IsOpen());

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(viewer->Open());
    // Two seconds is far below the ten an unanswered Open waits, so the host must have answered.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    // Checked without polling: the host has to be closed by the time the client's Open returns,
    // since both use the one node.
    EXPECT_FALSE(host->IsOpen()) << "the bus host let the stream go";
    ASSERT_TRUE(Streams(viewer));
    EXPECT_TRUE(PicturesFlow(viewer));
    const std::vector<uint32_t> words = node.Commands();
    EXPECT_EQ(words.back(), 0x00020009u) << "the lamp on for the viewer";

    ASSERT_TRUE(viewer->Close());
    EXPECT_FALSE(viewer->IsOpen());
    EXPECT_TRUE(Streams(host)) << "the bus host took the camera back";
    // A second round shows that the host listens again after it took the stream back.
    ASSERT_TRUE(viewer->Open()) << "and lets it go again";
    EXPECT_FALSE(host->IsOpen());
    ASSERT_TRUE(viewer->Close());
    EXPECT_TRUE(Streams(host));
}

TEST_F(HandOver, AClientThatCannotStartGivesTheCameraBack)
{
    YDCSimulatedVideoNode node(doccamtest::SmallCamera());
    YDCSimulatedCamera broken = doccamtest::SmallCamera();
    // No converter exists for NV12, so the client gets the stream granted but finds no format it
    // can use. The host keeps a working node and can start again.
    broken.formats = {V4L2_PIX_FMT_NV12};
    YDCSimulatedVideoNode brokenNode(broken);
    YDKPtr<YDCDocumentCameraDeviceImpl> host = Make(node, L"/dev/video0", true);
    ASSERT_TRUE(Streams(host));
    YDKPtr<YDCDocumentCameraDeviceImpl> viewer = Make(brokenNode, L"/dev/video0", false);
    doccamtest::EventRecorder events;
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(viewer->GetEventSource(&source));
    // Listening starts before the Open, so the event of the failed start cannot be missed.
    events.Listen(source);
    EXPECT_FALSE(viewer->Open());
    EXPECT_TRUE(yoreltest::WaitFor([&] { return events.Count(0x0101, 1) == 1; })) << "closed is posted";
    EXPECT_TRUE(Streams(host)) << "the bus host took the camera back";
}

TEST_F(HandOver, AnOpenNobodyAnswersWaitsItsTenSeconds)
{
    YDCSimulatedVideoNode node(doccamtest::SmallCamera());
    YDKPtr<YDCDocumentCameraDeviceImpl> viewer = Make(node, L"/dev/video9", false);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(viewer->Open());
    // Only the lower bound matters; the 100 milliseconds of slack allow for timers that are
    // slightly early.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(9900));
    EXPECT_FALSE(viewer->IsOpen());
}

TEST_F(HandOver, AHandOverOfOneCameraLeavesTheOther)
{
    YDCSimulatedVideoNode first(doccamtest::SmallCamera()), second(doccamtest::SmallCamera());
    YDKPtr<YDCDocumentCameraDeviceImpl> host0 = Make(first, L"/dev/video0", true);
    YDKPtr<YDCDocumentCameraDeviceImpl> host1 = Make(second, L"/dev/video1", true);
    ASSERT_TRUE(Streams(host0));
    ASSERT_TRUE(Streams(host1));
    // Both clients exist before the first Open, so a request that ignored the path would move the
    // second pair as well.
    YDKPtr<YDCDocumentCameraDeviceImpl> viewer0 = Make(first, L"/dev/video0", false);
    YDKPtr<YDCDocumentCameraDeviceImpl> viewer1 = Make(second, L"/dev/video1", false);
    ASSERT_TRUE(viewer0->Open());
    EXPECT_FALSE(host0->IsOpen());
    EXPECT_TRUE(host1->IsOpen()) << "the other camera stays with the bus host";
    EXPECT_FALSE(viewer1->IsOpen()) << "the other viewer did not start";
    ASSERT_TRUE(viewer0->Close());
    EXPECT_TRUE(Streams(host0));
}
} // namespace
