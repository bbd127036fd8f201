// Screen frames through the network tablet device: a device peer in desktop
// control asks for frames over its connection and decodes what comes back,
// with a scripted screen behind the frame body.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include "FakeTabletSystem.h"
#include "MediaTestSupport.h"
#include "MemoryConnection.h"
#include "ProtocolTestSupport.h"
#include "TabletPeer.h"
#include "YBSKitTest.h"
#include "YMPProtocolHandlers.h"
#include "YMPTabletMessages.h"
#include "YMSColorConvert.h"
#include "YNDGlobals.h"
#include "YNDScreenShare.h"
#include "YNDTabletDeviceImpl.h"

namespace
{
using ndtest::FakeNetTablet;
using ndtest::FakeNetTabletFactory;

// One framebuffer update as the device peer received it. The defaults mark a missing answer: the
// bytes are empty, and the times of -1 fail the checks for at least 0.
struct Frame
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    double requested = 0, capture = -1, encode = -1;
};

class ScreenShareDeviceTest : public ybstest::KitTest
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;

    void SetUp() override
    {
        KitTest::SetUp();
        YNDGlobal().tabletDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
        m_factory.Attach(new FakeNetTabletFactory);
        YNDGlobal().tabletFactory = YDKPtr<YTDDeviceFactory>(m_factory.Get());
        // The card has exactly the monitor's size, which the capture hook relies on when it copies
        // the whole vector into the caller's pixels.
        m_screen = mediatest::TestCard(kWidth, kHeight);
    }
    // Devices are stopped first, while the connection, the share and the factory they may still
    // use exist. The slots go before the protocol they listen to, and the base class is torn down
    // last.
    void TearDown() override
    {
        for (auto& device : m_devices)
            device->Stop();
        m_devices.clear();
        m_slots.clear();
        m_client.reset();
        m_server.reset();
        YNDGlobal().tabletFactory.Release();
        m_factory->Clear();
        m_factory.Release();
        KitTest::TearDown();
    }

    // The scripted screen: one monitor of kWidth x kHeight.
    YMSScreenSource Source()
    {
        YMSScreenSource source;
        source.monitorRect = [](float* l, float* t, float* r, float* b) {
            *l = 0;
            *t = 0;
            *r = kWidth;
            *b = kHeight;
            return true;
        };
        // Accepts the full monitor rectangle and nothing else, so a request for part of the screen
        // counts as a failed capture. The lock keeps a square being drawn by the test from showing
        // up half finished.
        source.capture = [this](float l, float t, float r, float b, uint32_t* pixels) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_bCaptureFails || l != 0 || t != 0 || r != kWidth || b != kHeight)
                return false;
            std::copy(m_screen.begin(), m_screen.end(), pixels);
            return true;
        };
        return source;
    }

    // A device peer over an in-memory connection and its tablet device in
    // desktop control; `scripted` puts the scripted screen behind it,
    // otherwise it has the window system's.
    YNDTabletDevicePtr Make(bool scripted)
    {
        // Order matters here: the slot is connected and the share is in place before Start, so the
        // first frame finds both.
        auto ends = MemoryConnection::Pair(m_io.IO());
        m_server = boost::make_shared<YMPProtocol>(ends.first);
        m_client = boost::make_shared<YMPProtocol>(ends.second);
        EXPECT_TRUE(ndtest::StartTabletPair(m_server, m_client, mobileprotocol::DEVICE_IPAD, m_slots));
        m_slots.emplace_back(m_client->ConnectMessageReceived(
            YMP_PROTOCOL_TABLET, [this](YMPProtocolPtr, YMPMessagePtr message) {
                // Other tablet messages are dropped, so the size of m_frames counts framebuffer
                // updates alone.
                auto update = boost::dynamic_pointer_cast<YMPTabletFramebufferUpdateMsg>(message);
                if (!update)
                    return;
                Frame frame;
                frame.width = update->GetWidth();
                frame.height = update->GetHeight();
                // The pixels are copied because the frame outlives the message that holds them.
                frame.bytes.assign(update->GetImageData(), update->GetImageData() + update->GetImageSize());
                frame.requested = update->GetRequestedTime();
                frame.capture = update->GetScreenCaptureTime();
                frame.encode = update->GetEncodeTime();
                std::lock_guard<std::mutex> guard(m_lock);
                m_frames.push_back(std::move(frame));
            }));
        YNDTabletDeviceImpl::Hooks hooks;
        if (scripted)
            hooks.frame = [this](double timestamp) {
                std::lock_guard<std::mutex> guard(m_shareLock);
                if (m_share)
                    m_share->Frame(timestamp);
            };
        // Set before Start, so that the tablet already reports these values when the device
        // starts.
        m_factory->enabled = 1;
        m_factory->interactive = 1;
        auto device = boost::make_shared<YNDTabletDeviceImpl>(m_server, hooks);
        if (scripted)
        {
            std::lock_guard<std::mutex> guard(m_shareLock);
            // The share keeps working on this device, so it can be built only once the device
            // exists; the hook checks for null to cover the time before.
            m_share.reset(new YNDScreenShare(*device, Source()));
        }
        EXPECT_TRUE(device->Start(true, L"Teacher", -1));
        m_devices.push_back(device);
        m_tablet = m_factory->Last();
        // Waiting here means a test can send its first request knowing that the worker exists.
        EXPECT_TRUE(protocoltest::WaitFor([&] { return device->HasWorker(); }));
        return device;
    }

    // Returns void because ASSERT_TRUE needs it. A failed send ends this function but not its
    // caller, so AskAndWait then runs into its timeout.
    void Ask(double timestamp)
    {
        auto request = boost::make_shared<YMPTabletFramebufferUpdateRequestMsg>();
        request->SetTimestamp(timestamp);
        ASSERT_TRUE(m_client->Send(YMP_PROTOCOL_TABLET, request));
    }
    // Asks and waits for the answer.
    Frame AskAndWait(double timestamp)
    {
        // Counted before the request goes out, so a fast answer is not missed. The last frame is
        // taken as the answer, which holds as long as no earlier request is still open. On a
        // timeout the result is a default Frame.
        const size_t before = Frames().size();
        Ask(timestamp);
        EXPECT_TRUE(protocoltest::WaitFor([&] { return Frames().size() > before; }));
        std::vector<Frame> frames = Frames();
        return frames.size() > before ? frames.back() : Frame();
    }
    // Waits for the I/O thread to have delivered everything sent so far.
    void Settle()
    {
        // Each round waits for a handler queued behind those already pending. A handler may itself
        // queue another, which lands behind that marker, so further rounds are needed to cover
        // such follow-ups.
        for (int i = 0; i < 3; ++i)
        {
            std::promise<void> done;
            boost::asio::post(m_io.IO(), [&done] { done.set_value(); });
            done.get_future().wait_for(std::chrono::seconds(20));
        }
    }
    size_t Logged(const std::wstring& text) { return m_log.Count(text); }
    // Returns a copy, so a test can look through the frames while the I/O thread adds more.
    std::vector<Frame> Frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frames;
    }
    // Does no clipping: left + side must stay within kWidth and top + side within kHeight. A
    // square too far right would run on into the next row. The corner (32, 48) is index 48 * 320 +
    // 32 = 15392.
    void DrawSquare(int left, int top, int side, uint32_t colour)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side; ++x)
                m_screen[size_t(y) * kWidth + x] = colour;
    }
    // Luma PSNR of the device's decoded picture against the screen.
    double ScreenPsnr(YMSVp8Codec& device)
    {
        // I420 keeps one chroma sample per 2 x 2 pixels: 64000 luma bytes and 16000 each for u and
        // v. The halving needs an even width and height.
        std::vector<uint8_t> y(size_t(kWidth) * kHeight), u(size_t(kWidth / 2) * (kHeight / 2)), v(u.size());
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ConvertToI420(reinterpret_cast<const uint8_t*>(m_screen.data()), y.data(), u.data(), v.data(), kWidth,
                          kHeight, kWidth * 4, kWidth, kWidth / 2);
        }
        device.Lock();
        // A decoder without a picture scores 0, which fails the 30 dB checks instead of reading a
        // null plane.
        const double psnr = device.GetYPlane() == nullptr ? 0.0
                                                          : mediatest::LumaPsnr(device.GetYPlane(), device.GetYStride(),
                                                                                y.data(), kWidth, kWidth, kHeight);
        device.Unlock();
        return psnr;
    }

    protocoltest::LogCapture m_protocolLog;
    // Declared ahead of the protocols, so it is destroyed after them.
    protocoltest::IOThread m_io;
    YDKPtr<FakeNetTabletFactory> m_factory;
    YDKPtr<FakeNetTablet> m_tablet;
    YMPProtocolPtr m_server, m_client;
    std::vector<YNDTabletDevicePtr> m_devices;
    std::vector<boost::signals2::scoped_connection> m_slots;
    // Guards m_share, which the test and the worker's frame hook both use.
    std::mutex m_shareLock;
    std::unique_ptr<YNDScreenShare> m_share;
    // Guards the screen, the failure flag and the received frames, which the test shares with the
    // worker and the I/O thread.
    std::mutex m_lock;
    std::vector<uint32_t> m_screen;
    bool m_bCaptureFails = false;
    std::vector<Frame> m_frames;
};

TEST_F(ScreenShareDeviceTest, DeviceAsksForFramesAndDecodesThem)
{
    YNDTabletDevicePtr teacher = Make(true);
    // One decoder serves the whole test, since later VP8 frames can build on earlier ones; each
    // has to be decoded, in order.
    YMSVp8Codec device(kWidth, kHeight);

    // The first frame: the whole screen, the request's timestamp echoed.
    Frame first = AskAndWait(1.5);
    ASSERT_FALSE(first.bytes.empty());
    EXPECT_EQ(first.width, uint32_t(kWidth));
    EXPECT_EQ(first.height, uint32_t(kHeight));
    EXPECT_EQ(first.requested, 1.5);
    EXPECT_GE(first.capture, 0.0);
    EXPECT_GE(first.encode, 0.0);
    ASSERT_TRUE(device.Decode(first.bytes.data(), uint32_t(first.bytes.size())));
    EXPECT_GE(ScreenPsnr(device), 30.0);

    // A 64 x 64 square on the block grid: only its 16 macroblocks are coded,
    // and the device shows it.
    DrawSquare(32, 48, 64, 0xFF10A0F0);
    Frame square = AskAndWait(2.5);
    ASSERT_FALSE(square.bytes.empty());
    EXPECT_EQ(square.requested, 2.5);
    {
        // The answer can arrive while the worker is still inside the hook; taking the lock waits
        // until it has left.
        std::lock_guard<std::mutex> guard(m_shareLock);
        const std::vector<uint8_t>& coded = m_share->GetScreenFrame().GetCodedBlocks();
        size_t active = 0;
        for (uint8_t block : coded)
            active += block != 0 ? 1 : 0;
        EXPECT_EQ(active, 16u);
    }
    ASSERT_TRUE(device.Decode(square.bytes.data(), uint32_t(square.bytes.size())));
    EXPECT_GE(ScreenPsnr(device), 30.0);

    // A still screen: small frames that keep the picture.
    for (double t : {3.5, 4.5})
    {
        Frame still = AskAndWait(t);
        ASSERT_FALSE(still.bytes.empty());
        // For scale, the uncompressed I420 picture is 96000 bytes.
        EXPECT_LT(still.bytes.size(), 4096u);
        ASSERT_TRUE(device.Decode(still.bytes.data(), uint32_t(still.bytes.size())));
    }
    EXPECT_GE(ScreenPsnr(device), 30.0);

    Settle();
    EXPECT_EQ(Logged(L"GetScreenBuffer Fail"), 0u);
}

TEST_F(ScreenShareDeviceTest, FailedCaptureSendsNothingAndTheNextRequestIsAnswered)
{
    YNDTabletDevicePtr teacher = Make(true);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bCaptureFails = true;
    }
    Ask(1.0);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return Logged(L"GetScreenBuffer Fail\n") == 1; }));
    // The log line alone does not show that the worker has finished with the failed request, so
    // its state is awaited too. Settle then gives a frame sent by mistake the time to arrive
    // before the list is checked.
    ASSERT_TRUE(protocoltest::WaitFor([&] { return teacher->GetThreadState() == 1; }));
    Settle();
    EXPECT_TRUE(Frames().empty());
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bCaptureFails = false;
    }
    Frame frame = AskAndWait(2.0);
    // Checking the timestamp rules out a late answer to the failed request at 1.0.
    EXPECT_EQ(frame.requested, 2.0);
    // This decoder has seen nothing before, so the frame after a failure must be decodable on its
    // own.
    YMSVp8Codec device(kWidth, kHeight);
    ASSERT_TRUE(device.Decode(frame.bytes.data(), uint32_t(frame.bytes.size())));
    EXPECT_GE(ScreenPsnr(device), 30.0);

    // Leaving desktop control joins the worker at once.
    EXPECT_TRUE(m_tablet->Drive(1, 0, 0));
    // Checked without waiting: the worker has to be gone by the time Drive returns.
    EXPECT_FALSE(teacher->HasWorker());
}

// Without a stand-in the worker takes the window system's screen; here the
// facility double has none, so each request logs the failure, and a mode
// change still joins the worker at once.
TEST_F(ScreenShareDeviceTest, WindowSystemScreenWithoutADisplayFailsEachRequest)
{
    YNDTabletDevicePtr teacher = Make(false);
    Ask(1.0);
    // The first failure is awaited before the second request, so that each logged line can be
    // matched to one request.
    ASSERT_TRUE(protocoltest::WaitFor([&] { return Logged(L"GetScreenBuffer Fail\n") == 1; }));
    Ask(2.0);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return Logged(L"GetScreenBuffer Fail\n") == 2; }));
    Settle();
    EXPECT_TRUE(Frames().empty());
    // The limit is generous for slow machines, yet catches a join that waits on a worker nobody
    // wakes.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_tablet->Drive(1, 0, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(teacher->HasWorker());
}
} // namespace
