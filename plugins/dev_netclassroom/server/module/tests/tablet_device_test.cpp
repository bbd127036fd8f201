// The network tablet device against a fake tablet device system, with a
// device peer over an in-memory connection (or a TCP server's): the input
// tables, what each interactive mode lets through, mode changes, pen
// mirroring, the worker slot and the collaborate file transfer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include "FakeTabletSystem.h"
#include "MemoryConnection.h"
#include "ProtocolTestSupport.h"
#include "TabletPeer.h"
#include "TransportTestSupport.h"
#include "YBSKitTest.h"
#include "YMPProtocolHandlers.h"
#include "YMPServer.h"
#include "YMPTCPConnection.h"
#include "YMPTabletMessages.h"
#include "YNDAsideThreads.h"
#include "YNDGlobals.h"
#include "YNDTabletDeviceImpl.h"
#include "YOSNetworkDeviceModuleImpl.h"

namespace
{
using ndtest::FakeNetTablet;
using ndtest::FakeNetTabletFactory;
using ndtest::PostedEvent;

// Holds the large sends of the server ends, once a number of them went
// through, until it opens (half a minute at most).
struct SendGate
{
    std::mutex lock;
    std::condition_variable wake;
    // Sends let through before the gate holds; -1: open.
    int passes = -1;
    int waiting = 0;

    void HoldAfter(int sends)
    {
        std::lock_guard<std::mutex> guard(lock);
        passes = sends;
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        passes = -1;
        wake.notify_all();
    }
    bool Holding()
    {
        std::lock_guard<std::mutex> guard(lock);
        return waiting > 0;
    }
    void Pass()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (passes < 0)
            return;
        if (passes > 0)
        {
            --passes;
            return;
        }
        ++waiting;
        wake.wait_for(guard, std::chrono::seconds(30), [this] { return passes < 0; });
        --waiting;
    }
};

// The server end's connection, whose large sends can be made slow (a device
// that reads `bytesPerSecond`) or held at the gate.
class SlowConnection : public YMPConnection
{
public:
    SlowConnection(const boost::shared_ptr<YMPConnection>& inner, const std::shared_ptr<SendGate>& gate)
        : m_inner(inner), m_gate(gate)
    {
    }
    int IsServerSide() override { return m_inner->IsServerSide(); }
    boost::asio::io_service& GetIOService() override { return m_inner->GetIOService(); }
    bool Send(const boost::asio::const_buffer& message) override
    {
        if (message.size() > 1024)
            m_gate->Pass();
        const size_t rate = bytesPerSecond.load();
        if (rate != 0 && message.size() > 1024)
            std::this_thread::sleep_for(std::chrono::microseconds(message.size() * 1000000 / rate));
        return m_inner->Send(message);
    }
    bool Disconnect() override { return m_inner->Disconnect(); }
    boost::signals2::connection ConnectReceiveHandler(const ReceiveHandler& handler) override
    {
        return m_inner->ConnectReceiveHandler(handler);
    }
    void DisconnectReceiveHandler(boost::signals2::connection c) override { m_inner->DisconnectReceiveHandler(c); }
    boost::signals2::connection ConnectErrorHandler(const ErrorHandler& handler) override
    {
        return m_inner->ConnectErrorHandler(handler);
    }
    void DisconnectErrorHandler(boost::signals2::connection c) override { m_inner->DisconnectErrorHandler(c); }
    void Start() override { m_inner->Start(); }
    std::string GetPeerAddress() override { return m_inner->GetPeerAddress(); }
    bool IsKeepAliveEnabled() override { return m_inner->IsKeepAliveEnabled(); }
    size_t GetQueuedBytes() override { return queued.load(); }

    std::atomic<size_t> bytesPerSecond{0};
    // What the transport says it holds unsent.
    std::atomic<size_t> queued{0};

private:
    boost::shared_ptr<YMPConnection> m_inner;
    std::shared_ptr<SendGate> m_gate;
};

// A lesson view that names a file.
class PathView final : public YNDLessonView
{
public:
    explicit PathView(std::wstring path) : m_path(std::move(path)) {}
    bool GetDocumentPath(std::wstring& path) override
    {
        path = m_path;
        return true;
    }

private:
    std::wstring m_path;
};

// What the device peer received on the tablet protocol.
struct Received
{
    int16_t type;
    int32_t mode = -1;
    bool keyboard = false;
    uint32_t offset = 0, chunk = 0;
    int32_t command = -1;
    uint32_t key = 0, mouseType = 0;
    int32_t x = 0, y = 0;
};

class TabletDeviceTest : public ybstest::KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        YNDGlobal().tabletDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
        m_factory.Attach(new FakeNetTabletFactory);
        YNDGlobal().tabletFactory = YDKPtr<YTDDeviceFactory>(m_factory.Get());
        YNDTabletDeviceImpl::Hooks hooks;
        hooks.typeText = [this](const std::wstring& text) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_typed.push_back(text);
        };
        hooks.applySync = [this](const YMPTabletSyncDataMsgPtr&) { ++m_applied; };
        hooks.frame = [this](double timestamp) { OnFrame(timestamp); };
        m_hooks = hooks;
    }
    void TearDown() override
    {
        for (auto& device : m_devices)
            device->Stop();
        m_devices.clear();
        // A stopped device's worker runs on to its end and may let go of the
        // last protocol, whose timer lives on the test's I/O context: that
        // context goes with the test, so the workers end first, as the
        // module's service stop waits for them.
        LetFramesGo();
        m_gate->Open();
        EXPECT_EQ(YNDWaitForAsideThreads(std::chrono::seconds(30)).Total(), 0u);
        m_slots.clear();
        m_clients.clear();
        m_servers.clear();
        YNDGlobal().tabletFactory.Release();
        m_factory->Clear();
        m_factory.Release();
        KitTest::TearDown();
    }

    // A validated pair, over the ends given for it or in memory; the device's
    // messages are recorded.
    YMPProtocolPtr Connect(mobileprotocol::DEVICE_TYPE type = mobileprotocol::DEVICE_IPAD)
    {
        auto ends = MemoryConnection::Pair(m_io.IO());
        std::pair<YMPConnectionPtr, YMPConnectionPtr> given(ends.first, ends.second);
        if (m_nextEnds.first)
            given.swap(m_nextEnds);
        m_nextEnds = {};
        m_slow = boost::make_shared<SlowConnection>(given.first, m_gate);
        auto server = boost::make_shared<YMPProtocol>(m_slow);
        auto client = boost::make_shared<YMPProtocol>(given.second);
        EXPECT_TRUE(ndtest::StartTabletPair(server, client, type, m_slots));
        m_slots.emplace_back(client->ConnectMessageReceived(YMP_PROTOCOL_TABLET, [this](YMPProtocolPtr,
                                                                                        YMPMessagePtr message) {
            Record(message);
        }));
        m_servers.push_back(server);
        m_clients.push_back(client);
        return server;
    }

    // A started tablet device; the fake system gives it this enabling at its
    // attach.
    YNDTabletDevicePtr Make(bool teacher, uint32_t enabled = 0, uint32_t interactive = 0, uint32_t state = 0,
                            mobileprotocol::DEVICE_TYPE type = mobileprotocol::DEVICE_IPAD)
    {
        m_factory->enabled = enabled;
        m_factory->interactive = interactive;
        m_factory->collaborateState = state;
        auto device = boost::make_shared<YNDTabletDeviceImpl>(Connect(type), m_hooks);
        device->Start(teacher, teacher ? L"Teacher" : L"Ann", teacher ? -1 : 12);
        m_devices.push_back(device);
        m_tablet = m_factory->Last();
        return device;
    }

    void Record(const YMPMessagePtr& message)
    {
        Received seen{message->GetMessageType()};
        if (auto mode = boost::dynamic_pointer_cast<YMPTabletInteractiveMsg>(message))
        {
            seen.mode = mode->GetInteractiveMode();
            seen.keyboard = mode->GetKeyboard();
        }
        else if (auto file = boost::dynamic_pointer_cast<YMPFileTransferMsg>(message))
        {
            seen.offset = file->GetOffset();
            seen.chunk = file->GetChunkSize();
        }
        else if (auto command = boost::dynamic_pointer_cast<YMPTabletCommandMsg>(message))
            seen.command = static_cast<uint8_t>(command->GetCommand());
        else if (auto mouse = boost::dynamic_pointer_cast<YMPTabletMouseMsg>(message))
        {
            seen.key = mouse->GetKey();
            seen.mouseType = mouse->GetType();
            mouse->GetPosition(seen.x, seen.y);
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_received.push_back(seen);
    }
    std::vector<Received> ReceivedMessages()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }
    void ClearReceived()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_received.clear();
    }
    // Waits for the I/O thread to have delivered everything sent so far.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            std::promise<void> done;
            boost::asio::post(m_io.IO(), [&done] { done.set_value(); });
            done.get_future().wait_for(std::chrono::seconds(20));
        }
    }
    std::vector<std::wstring> Typed()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_typed;
    }
    void OnFrame(double timestamp)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_frames.push_back(timestamp);
        }
        // A frame the test holds until it lets go.
        std::unique_lock<std::mutex> lock(m_frameLock);
        m_frameStarted = true;
        m_frameWake.notify_all();
        m_frameWake.wait_for(lock, std::chrono::seconds(30), [&] { return !m_bHoldFrames || m_frameRelease; });
        m_frameRelease = false;
    }
    // Frames held by the test run on.
    void LetFramesGo()
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_bHoldFrames = false;
        m_frameWake.notify_all();
    }
    std::vector<double> Frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frames;
    }
    size_t Logged(const std::wstring& text) { return m_log.Count(text); }

    protocoltest::LogCapture m_protocolLog;
    protocoltest::IOThread m_io;
    YDKPtr<FakeNetTabletFactory> m_factory;
    YDKPtr<FakeNetTablet> m_tablet;
    std::shared_ptr<SendGate> m_gate = std::make_shared<SendGate>();
    boost::shared_ptr<SlowConnection> m_slow;
    // The server's end and the device's for the next Connect.
    std::pair<YMPConnectionPtr, YMPConnectionPtr> m_nextEnds;
    YNDTabletDeviceImpl::Hooks m_hooks;
    std::vector<YNDTabletDevicePtr> m_devices;
    std::vector<boost::signals2::scoped_connection> m_slots;
    std::vector<YMPProtocolPtr> m_servers;
    std::vector<YMPProtocolPtr> m_clients;
    std::mutex m_lock;
    std::vector<Received> m_received;
    std::vector<std::wstring> m_typed;
    std::vector<double> m_frames;
    std::atomic<int> m_applied{0};
    std::mutex m_frameLock;
    std::condition_variable m_frameWake;
    bool m_bHoldFrames = false;
    bool m_frameStarted = false;
    bool m_frameRelease = false;
};

YMPMessagePtr Mouse(uint32_t type, uint32_t key, int32_t x = 10, int32_t y = 20)
{
    return boost::make_shared<YMPTabletMouseMsg>(type, key, x, y);
}
YMPMessagePtr Command(int code)
{
    return boost::make_shared<YMPTabletCommandMsg>(static_cast<char>(code));
}
YMPMessagePtr Property()
{
    return boost::make_shared<YMPTabletPropertyMsg>(3.5f, 0xFF112233, 1, 2, 0xFF445566, 7);
}
YMPMessagePtr Key(const std::string& text)
{
    return boost::make_shared<YMPTabletKeyMsg>(text);
}

TEST_F(TabletDeviceTest, RegistrationNamesTheTeacherMinusOneAndSendsTheMode)
{
    YNDTabletDevicePtr teacher = Make(true, 1, 1);
    ASSERT_EQ(m_factory->Requests().size(), 1u);
    const FakeNetTabletFactory::Request request = m_factory->Requests()[0];
    EXPECT_EQ(request.deviceId, 0xFFFFFFFFu);
    EXPECT_EQ(request.productId, YTD_PRODUCT_MOBILE);
    EXPECT_EQ(request.width, 0xFFFFFFFFu);
    EXPECT_EQ(request.mode, 1u);
    EXPECT_EQ(request.name, L"Teacher");
    EXPECT_EQ(teacher->GetInteractiveMode(), YMP_MODE_DESKTOP_CONTROL);
    // The enabling during the attach sends nothing of its own: one 512.
    ASSERT_TRUE(protocoltest::WaitFor([&] { return !ReceivedMessages().empty(); }));
    Settle();
    ASSERT_EQ(ReceivedMessages().size(), 1u);
    EXPECT_EQ(ReceivedMessages()[0].mode, YMP_MODE_DESKTOP_CONTROL);
    EXPECT_TRUE(ReceivedMessages()[0].keyboard);

    // A web browser shares the document from the start; others do not.
    YNDTabletDevicePtr browser = Make(false, 0, 0, 0, mobileprotocol::DEVICE_WEB_BROWSER);
    EXPECT_TRUE(browser->IsDocumentSyncEnabled());
    EXPECT_TRUE(browser->GetDocumentSyncState());
    EXPECT_FALSE(Make(false)->IsDocumentSyncEnabled());
}

TEST_F(TabletDeviceTest, MouseKeysAndTypesBecomePenEvents)
{
    YNDTabletDevicePtr device = Make(true, 1, 1);
    const struct
    {
        uint32_t key, type;
        int code; // -1: nothing
        uint32_t buttons;
    } table[] = {
        {YMP_MOUSE_RIGHT, YMP_MOUSE_DOWN, -1, 0},         {YMP_MOUSE_RIGHT, YMP_MOUSE_MOVE, YTD_PEN_MOVE, 2},
        {YMP_MOUSE_RIGHT, YMP_MOUSE_UP, YTD_PEN_MOVE, 4}, {YMP_MOUSE_CENTER, YMP_MOUSE_DOWN, -1, 0},
        {YMP_MOUSE_CENTER, YMP_MOUSE_MOVE, YTD_PEN_MOVE, 2}, {YMP_MOUSE_CENTER, YMP_MOUSE_UP, -1, 0},
        {YMP_MOUSE_LEFT, YMP_MOUSE_DOWN, YTD_PEN_DOWN, 2}, {YMP_MOUSE_LEFT, YMP_MOUSE_MOVE, YTD_PEN_MOVE, 2},
        {YMP_MOUSE_LEFT, YMP_MOUSE_UP, YTD_PEN_UP, 0},    {YMP_MOUSE_LEFT, 4, -1, 0},
        {0, YMP_MOUSE_DOWN, YTD_PEN_DOWN, 2},             {0, YMP_MOUSE_UP, YTD_PEN_UP, 0},
        {77, YMP_MOUSE_MOVE, YTD_PEN_MOVE, 2},            {YMP_MOUSE_RIGHT, 0, -1, 0},
    };
    for (const auto& row : table)
    {
        m_tablet->ClearEvents();
        device->OnMessageReceived(nullptr, Mouse(row.type, row.key, 30, 40));
        const std::vector<PostedEvent> events = m_tablet->PenEvents();
        if (row.code < 0)
        {
            EXPECT_TRUE(events.empty()) << row.key << "/" << row.type;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << row.key << "/" << row.type;
        EXPECT_EQ(events[0].code, uint32_t(row.code)) << row.key << "/" << row.type;
        EXPECT_EQ(events[0].buttons, row.buttons) << row.key << "/" << row.type;
        EXPECT_EQ(events[0].pressure, YND_TABLET_PEN_PRESSURE);
        EXPECT_EQ(events[0].x, 30.0f);
        EXPECT_EQ(events[0].y, 40.0f);
        EXPECT_EQ(events[0].device, static_cast<void*>(static_cast<YTDDevice*>(m_tablet.Get())));
    }
}

// A device's mouse position and where its pen event lands.
struct Position
{
    int32_t x, y;
    float expectX, expectY;
};

TEST_F(TabletDeviceTest, PositionsAreScaledToTheDeviceAndClampedToTheFrameOrBeforeOneToTheTablet)
{
    const std::vector<Position> framed = {
        {500, 250, 500.0f * 4294967296.0f / 1000, 250.0f * 4294967296.0f / 500},
        {-40, 9000, 0.0f, 499.0f * 4294967296.0f / 500},
        {2147483647, -2147483647 - 1, 999.0f * 4294967296.0f / 1000, 0.0f},
    };
    // Before any frame the position is the tablet's own, on the tablet.
    const std::vector<Position> unframed = {
        {30, 40, 30.0f, 40.0f},
        {-40, -2147483647 - 1, 0.0f, 0.0f},
        {2147483647, 7, 2147483647.0f, 7.0f},
    };
    for (bool frame : {true, false})
    {
        YNDTabletDevicePtr device = Make(true, 1, 1);
        if (frame)
            device->SetFrameSize(1000, 500);
        for (const Position& row : frame ? framed : unframed)
        {
            m_tablet->ClearEvents();
            device->OnMessageReceived(nullptr, Mouse(YMP_MOUSE_DOWN, YMP_MOUSE_LEFT, row.x, row.y));
            ASSERT_EQ(m_tablet->PenEvents().size(), 1u);
            EXPECT_FLOAT_EQ(m_tablet->PenEvents()[0].x, row.expectX) << frame << " " << row.x;
            EXPECT_FLOAT_EQ(m_tablet->PenEvents()[0].y, row.expectY) << frame << " " << row.y;
        }
    }
}

TEST_F(TabletDeviceTest, CommandsPressButtonsAndChooseThePropertyTool)
{
    YNDTabletDevicePtr device = Make(true, 1, 1);
    const struct
    {
        int command, button;
    } table[] = {{0, 0},  {1, 0},  {2, 1},  {3, 2},  {4, 3},  {5, 4},  {9, 8},   {10, 21},
                 {11, 13}, {14, 16}, {15, 23}, {16, 18}, {18, 0}, {200, 0}, {255, 0}};
    for (const auto& row : table)
    {
        m_tablet->ClearEvents();
        device->OnMessageReceived(nullptr, Command(row.command));
        const std::vector<PostedEvent> events = m_tablet->PenEvents();
        ASSERT_EQ(events.size(), 1u) << row.command;
        EXPECT_EQ(events[0].code, YTD_PAD_BUTTON);
        EXPECT_EQ(events[0].value, uint32_t(row.button)) << row.command;
    }
    // A property after command 2 goes to tool 1; after command 5 it is dropped.
    const struct
    {
        int command;
        int tool; // -1: dropped
    } tools[] = {{2, 1}, {3, 2}, {4, 3}, {5, -1}, {0, -1}, {10, -1}};
    for (const auto& row : tools)
    {
        device->OnMessageReceived(nullptr, Command(row.command));
        m_tablet->ClearEvents();
        device->OnMessageReceived(nullptr, Property());
        const std::vector<PostedEvent> events = m_tablet->PenEvents();
        if (row.tool < 0)
        {
            EXPECT_TRUE(events.empty()) << row.command;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << row.command;
        EXPECT_EQ(events[0].code, YND_TABLET_PROPERTY);
        EXPECT_EQ(events[0].property.tool, row.tool);
        EXPECT_EQ(events[0].property.lineWidth, 3.5f);
        EXPECT_EQ(events[0].property.lineColour, 0xFF112233u);
        EXPECT_EQ(events[0].property.lineStyle, 1u);
        EXPECT_EQ(events[0].property.lineCaps, 2u);
        EXPECT_EQ(events[0].property.fillColour, 0xFF445566u);
        EXPECT_EQ(events[0].property.transparency, 7u);
    }
    // No refusal counted in mode 1.
    for (int kind = 0; kind < YNDTabletDeviceImpl::kInputKinds; ++kind)
        EXPECT_EQ(device->GetRefusedCount(YNDTabletDeviceImpl::InputKind(kind)), 0u);
}

TEST_F(TabletDeviceTest, CommandSeventeenAsksForTheDesktopOnlyFromTheTeacher)
{
    YNDTabletDevicePtr student = Make(false, 1, 0, 0);
    YDKPtr<FakeNetTablet> studentTablet = m_tablet;
    m_tablet->ClearEvents();
    student->OnMessageReceived(nullptr, Command(17));
    EXPECT_TRUE(studentTablet->Enablings().empty());
    EXPECT_TRUE(studentTablet->PenEvents().empty());
    EXPECT_EQ(student->GetInteractiveMode(), YMP_MODE_COLLABORATE_NATIVE);

    // In every mode the teacher has.
    for (uint32_t enabled : {0u, 1u})
    {
        YNDTabletDevicePtr teacher = Make(true, enabled, 0);
        EXPECT_EQ(teacher->GetInteractiveMode(), enabled != 0 ? YMP_MODE_TEACHER_IDLE : YMP_MODE_OFF);
        teacher->OnMessageReceived(nullptr, Command(17));
        ASSERT_EQ(m_tablet->Enablings().size(), 1u);
        const FakeNetTablet::Enabling asked = m_tablet->Enablings()[0];
        EXPECT_EQ(asked.set, 1u);
        EXPECT_EQ(asked.interactive, 1u);
        EXPECT_EQ(asked.state, 0u);
        EXPECT_EQ(asked.mask, YTD_ENABLE_INTERACTIVE);
        EXPECT_EQ(teacher->GetInteractiveMode(), YMP_MODE_DESKTOP_CONTROL);
        EXPECT_TRUE(m_tablet->PenEvents().empty());
    }
}

// Every mode against every kind of input: posted, typed or applied, or
// dropped and counted.
TEST_F(TabletDeviceTest, EachModeLetsThroughOnlyItsInput)
{
    const struct
    {
        const char* name;
        bool teacher;
        uint32_t enabled, interactive, state;
        int32_t mode;
        bool mouse, key, tool, launch, sync;
    } modes[] = {
        {"off", false, 0, 0, 0, YMP_MODE_OFF, false, false, false, false, false},
        {"desktop", false, 1, 1, 0, YMP_MODE_DESKTOP_CONTROL, true, true, true, true, true},
        {"teacher idle", true, 1, 0, 0, YMP_MODE_TEACHER_IDLE, false, false, false, false, false},
        {"collaborate", false, 1, 0, 0, YMP_MODE_COLLABORATE_NATIVE, true, false, true, false, true},
        {"paused", false, 1, 0, 3, YMP_MODE_COLLABORATE_NATIVE_PAUSED, false, false, false, false, false},
    };
    for (const auto& row : modes)
    {
        SCOPED_TRACE(row.name);
        YNDTabletDevicePtr device = Make(row.teacher, row.enabled, row.interactive, row.state);
        ASSERT_EQ(device->GetInteractiveMode(), row.mode);
        device->SetDocument(nullptr, nullptr, true);
        m_tablet->ClearEvents();
        const size_t typedBefore = Typed().size();
        const int appliedBefore = m_applied.load();

        device->OnMessageReceived(nullptr, Mouse(YMP_MOUSE_DOWN, YMP_MOUSE_LEFT));
        EXPECT_EQ(m_tablet->PenEvents().size(), row.mouse ? 1u : 0u);
        EXPECT_EQ(device->GetRefusedCount(YNDTabletDeviceImpl::kInputMouse), row.mouse ? 0u : 1u);

        device->OnMessageReceived(nullptr, Key("rm -rf ~\n"));
        EXPECT_EQ(Typed().size(), typedBefore + (row.key ? 1 : 0));
        EXPECT_EQ(device->GetRefusedCount(YNDTabletDeviceImpl::kInputKey), row.key ? 0u : 1u);

        m_tablet->ClearEvents();
        device->OnMessageReceived(nullptr, Command(2));
        device->OnMessageReceived(nullptr, Property());
        device->OnMessageReceived(nullptr, Command(7));
        EXPECT_EQ(m_tablet->PenEvents().size(), row.tool ? 3u : 0u);
        EXPECT_EQ(device->GetRefusedCount(YNDTabletDeviceImpl::kInputTool), row.tool ? 0u : 3u);

        m_tablet->ClearEvents();
        for (int launch = 10; launch <= 16; ++launch)
            device->OnMessageReceived(nullptr, Command(launch));
        EXPECT_EQ(m_tablet->PenEvents().size(), row.launch ? 7u : 0u);
        EXPECT_EQ(device->GetRefusedCount(YNDTabletDeviceImpl::kInputLaunch), row.launch ? 0u : 7u);

        device->OnMessageReceived(nullptr, boost::make_shared<YMPTabletSyncDataMsg>());
        EXPECT_EQ(m_applied.load(), appliedBefore + (row.sync ? 1 : 0));
        EXPECT_EQ(device->GetRefusedCount(YNDTabletDeviceImpl::kInputSync), row.sync ? 0u : 1u);

        // Without the sync flag nothing is applied in any mode.
        device->SetDocument(nullptr, nullptr, false);
        device->OnMessageReceived(nullptr, boost::make_shared<YMPTabletSyncDataMsg>());
        EXPECT_EQ(m_applied.load(), appliedBefore + (row.sync ? 1 : 0));
        EXPECT_FALSE(device->HasSynchronizer());
    }
    // One line per kind and connection, however often refused.
    EXPECT_EQ(Logged(L"Input refused in mode 0 (launch)"), 1u);
    EXPECT_EQ(Logged(L"Input refused in mode 4 (launch)"), 1u);
}

TEST_F(TabletDeviceTest, TypingFollowsTheModeAndTheKeyboardFlag)
{
    YNDTabletDevicePtr student = Make(false, 1, 0, 0);
    ASSERT_EQ(student->GetInteractiveMode(), YMP_MODE_COLLABORATE_NATIVE);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return Logged(L"Exiting StartNativeCollaborate Thread\n") == 1; }));
    student->OnMessageReceived(nullptr, Key("a"));
    EXPECT_TRUE(Typed().empty());
    // A device types once told it has the keyboard: the mode message may
    // still be left to a collaborate worker finishing its send.
    auto toldKeyboard = [&] {
        return protocoltest::WaitFor([&] {
            for (const Received& message : ReceivedMessages())
                if (message.mode == YMP_MODE_DESKTOP_CONTROL && message.keyboard)
                    return true;
            return false;
        });
    };
    // Switched to the desktop it may type; back, it may not.
    ClearReceived();
    EXPECT_TRUE(m_tablet->Drive(1, 1, 0));
    ASSERT_TRUE(toldKeyboard());
    student->OnMessageReceived(nullptr, Key("b"));
    EXPECT_TRUE(m_tablet->Drive(1, 0, 0));
    student->OnMessageReceived(nullptr, Key("c"));
    ASSERT_EQ(Typed().size(), 1u);
    EXPECT_EQ(Typed()[0], L"b");
    EXPECT_EQ(student->GetRefusedCount(YNDTabletDeviceImpl::kInputKey), 2u);

    // At most 256 characters a message; text that is not UTF-8 types nothing.
    ClearReceived();
    EXPECT_TRUE(m_tablet->Drive(1, 1, 0));
    ASSERT_TRUE(toldKeyboard());
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += i % 2 == 0 ? "x" : "\xc3\xa9";
    student->OnMessageReceived(nullptr, Key(longText));
    ASSERT_EQ(Typed().size(), 2u);
    ASSERT_EQ(Typed()[1].size(), 256u);
    EXPECT_EQ(Typed()[1].substr(0, 3), L"x\u00e9x");
    for (const char* bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"})
        student->OnMessageReceived(nullptr, Key(bad));
    EXPECT_EQ(Typed().size(), 2u);
    EXPECT_EQ(student->GetMalformedKeyCount(), 5u);
}

TEST_F(TabletDeviceTest, ModeChangesSendTheModeOnceAndRunTheRightWorker)
{
    YNDTabletDevicePtr teacher = Make(true, 0, 0);
    Settle();
    ClearReceived();
    const size_t linesBefore = Logged(L"Enabled=1 Interactive=1");
    EXPECT_TRUE(m_tablet->Drive(1, 1, 0));
    EXPECT_FALSE(m_tablet->Drive(1, 1, 0));
    EXPECT_EQ(Logged(L"Enabled=1 Interactive=1"), linesBefore + 2);
    EXPECT_EQ(Logged(L"Entering Interactive State (1)"), 1u);
    EXPECT_TRUE(teacher->HasWorker());
    Settle();
    ASSERT_EQ(ReceivedMessages().size(), 1u);
    EXPECT_EQ(ReceivedMessages()[0].mode, YMP_MODE_DESKTOP_CONTROL);
    // Leaving mode 1 joins the frame worker.
    EXPECT_TRUE(m_tablet->Drive(1, 0, 0));
    EXPECT_FALSE(teacher->HasWorker());
    EXPECT_EQ(Logged(L"Exiting RFB Thread"), 1u);

    // A student from 4 to 5: the worker stops, mode 5 goes out, no new one.
    YNDTabletDevicePtr student = Make(false, 1, 0, 0);
    ASSERT_TRUE(protocoltest::WaitFor([&] {
        return Logged(L"Exiting StartNativeCollaborate Thread\n") == 1;
    }));
    Settle();
    ClearReceived();
    EXPECT_TRUE(m_tablet->Drive(1, 0, 3));
    EXPECT_EQ(student->GetInteractiveMode(), YMP_MODE_COLLABORATE_NATIVE_PAUSED);
    EXPECT_FALSE(student->HasWorker());
    Settle();
    ASSERT_EQ(ReceivedMessages().size(), 1u);
    EXPECT_EQ(ReceivedMessages()[0].mode, YMP_MODE_COLLABORATE_NATIVE_PAUSED);
    EXPECT_FALSE(ReceivedMessages()[0].keyboard);

    // From 0 to 5 the collaborate worker sends the mode.
    EXPECT_TRUE(m_tablet->Drive(0, 0, 0));
    Settle();
    ClearReceived();
    EXPECT_TRUE(m_tablet->Drive(1, 0, 3));
    ASSERT_TRUE(protocoltest::WaitFor([&] {
        return Logged(L"Exiting StartNativeCollaborate Thread\n") == 2;
    }));
    Settle();
    ASSERT_EQ(ReceivedMessages().size(), 1u);
    EXPECT_EQ(ReceivedMessages()[0].mode, YMP_MODE_COLLABORATE_NATIVE_PAUSED);
}

TEST_F(TabletDeviceTest, PenMirroringSendsToolAndPropertiesOnlyWhenTheyChange)
{
    YNDTabletDevicePtr device = Make(false, 1, 0, 0);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return Logged(L"Exiting StartNativeCollaborate Thread\n") == 1; }));
    Settle();
    ClearReceived();
    device->OnPenInputDown(0x93, 10.9f, -3.7f, 1, 2.0f, 0xFF0000FF, 0, 1, 0xFF00FF00, 0);
    device->OnPenInputDown(0x93, 11, 12, 1, 2.0f, 0xFF0000FF, 0, 1, 0xFF00FF00, 0);
    device->OnPenInputDown(0x93, 11, 12, 1, 2.0f, 0xFF0000FF, 0, 1, 0xFF00FF00, 9);
    device->OnPenInputDown(0x93, 11, 12, 7, 2.0f, 0xFF0000FF, 0, 1, 0xFF00FF00, 9);
    for (uint8_t pen : {uint8_t(0x94), uint8_t(0x95), uint8_t(0x11)})
    {
        device->OnPenInputDown(pen, 1, 2, 1, 2.0f, 0xFF0000FF, 0, 1, 0xFF00FF00, 9);
        device->OnPenInputMove(pen, 3, 4);
        device->OnPenInputUp(pen, 5, 6);
    }
    Settle();
    const std::vector<Received> got = ReceivedMessages();
    std::vector<std::string> summary;
    for (const Received& r : got)
        summary.push_back(r.type == YMP_MSG_TABLET_COMMAND    ? "command " + std::to_string(r.command)
                          : r.type == YMP_MSG_TABLET_PROPERTY ? std::string("property")
                                                              : "mouse " + std::to_string(r.mouseType) + " key " +
                                                                    std::to_string(r.key) + " " + std::to_string(r.x) +
                                                                    "," + std::to_string(r.y));
    const std::vector<std::string> expected = {
        "command 2", "property", "mouse 1 key 1 10,-3", "mouse 1 key 1 11,12", "command 2", "property",
        "mouse 1 key 1 11,12",
        // The invalid tool 7 sends no tool, but the pen still goes down.
        "mouse 1 key 1 11,12", "mouse 1 key 3 1,2", "mouse 2 key 3 3,4", "mouse 3 key 3 5,6", "mouse 1 key 2 1,2",
        "mouse 2 key 2 3,4", "mouse 3 key 2 5,6", "mouse 1 key 1 1,2", "mouse 2 key 1 3,4", "mouse 3 key 1 5,6"};
    EXPECT_EQ(summary, expected);
    EXPECT_EQ(Logged(L"Invalid Command 7"), 1u);
}

TEST_F(TabletDeviceTest, WorkerSlotCollapsesRequestsAndStopsWithAJoin)
{
    YNDTabletDevicePtr teacher = Make(true, 1, 0);
    // No worker in mode 3: a request is dropped without a line.
    const size_t lines = m_log.Records().size();
    teacher->OnMessageReceived(nullptr, boost::make_shared<YMPTabletFramebufferUpdateRequestMsg>());
    EXPECT_FALSE(teacher->RequestFrame(2, 1.0));
    EXPECT_EQ(m_log.Records().size(), lines);
    EXPECT_TRUE(Frames().empty());

    m_bHoldFrames = true;
    ASSERT_TRUE(m_tablet->Drive(1, 1, 0));
    auto request = [&](double timestamp) {
        auto message = boost::make_shared<YMPTabletFramebufferUpdateRequestMsg>();
        message->SetTimestamp(timestamp);
        teacher->OnMessageReceived(nullptr, message);
    };
    request(1.5);
    {
        std::unique_lock<std::mutex> lock(m_frameLock);
        ASSERT_TRUE(m_frameWake.wait_for(lock, std::chrono::seconds(20), [&] { return m_frameStarted; }));
        m_frameStarted = false;
    }
    // Three during the frame: one more, with the third's timestamp.
    request(2.5);
    request(3.5);
    request(4.5);
    LetFramesGo();
    ASSERT_TRUE(protocoltest::WaitFor([&] { return Frames().size() == 2 && teacher->GetThreadState() == 1; }));
    EXPECT_EQ(Frames(), (std::vector<double>{1.5, 4.5}));

    // A join while the worker waits ends it at once.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(teacher->StopTabletThread(true));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(Logged(L"Stopping RFB Thread (Join)"), 1u);
    EXPECT_EQ(Logged(L"Exiting RFB Thread"), 1u);
    EXPECT_FALSE(teacher->HasWorker());
    EXPECT_FALSE(teacher->StopTabletThread(true));
    EXPECT_FALSE(teacher->RequestFrame(2, 9.0));
}

// The module's service stop waits for the threads that let go of tablets
// (they run the plug-in's code), but no longer than its limit, with a line.
TEST_F(TabletDeviceTest, TheServiceStopWaitsForReleaseThreadsWithinItsLimit)
{
    YOSNetworkDeviceModuleImpl module(nullptr);
    std::atomic<bool> released{false};
    YNDRunAside([&released] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
    });
    EXPECT_TRUE(module.OnServiceStop());
    EXPECT_TRUE(released);
    EXPECT_EQ(Logged(L"release thread(s) still running"), 0u);

    // One that does not end: the stop gives up after its limit.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    std::atomic<bool> ended{false};
    YNDRunAside([open, &ended] {
        open.wait_for(std::chrono::seconds(60));
        ended = true;
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(module.OnServiceStop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_FALSE(ended);
    EXPECT_EQ(Logged(L"Service stop: 1 release thread(s) still running"), 1u);
    gate->set_value();
    EXPECT_EQ(YNDWaitForAsideThreads(std::chrono::seconds(30)).Total(), 0u);
    EXPECT_TRUE(ended);

    // A worker that does not end (a frame held past the limit, its device
    // stopped): the line names it.
    YNDTabletDevicePtr teacher = Make(true, 1, 1);
    m_bHoldFrames = true;
    ASSERT_TRUE(teacher->RequestFrame(2, 1.0));
    {
        std::unique_lock<std::mutex> lock(m_frameLock);
        ASSERT_TRUE(m_frameWake.wait_for(lock, std::chrono::seconds(20), [&] { return m_frameStarted; }));
    }
    teacher->Stop();
    EXPECT_TRUE(module.OnServiceStop());
    EXPECT_EQ(Logged(L"Service stop: 0 release thread(s) and 1 tablet worker(s) still running"), 1u);
    LetFramesGo();
    EXPECT_EQ(YNDWaitForAsideThreads(std::chrono::seconds(30)).Total(), 0u);
    EXPECT_EQ(Logged(L"Exiting RFB Thread"), 1u);
}

class CollaborateTest : public TabletDeviceTest
{
protected:
    std::wstring Lesson(size_t bytes)
    {
        char pattern[] = "/tmp/lesson-XXXXXX";
        const int fd = ::mkstemp(pattern);
        EXPECT_GE(fd, 0);
        std::vector<char> data(bytes);
        for (size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<char>(i * 7);
        EXPECT_EQ(::write(fd, data.data(), data.size()), ssize_t(bytes));
        ::close(fd);
        m_paths.push_back(pattern);
        return std::wstring(m_paths.back().begin(), m_paths.back().end());
    }
    void TearDown() override
    {
        TabletDeviceTest::TearDown();
        for (const std::string& path : m_paths)
            std::remove(path.c_str());
    }
    // A student in mode 0 given the view, then collaborate; a rate slows the
    // device's reading to that many bytes a second, and `queued` is what its
    // transport says it holds unsent.
    YNDTabletDevicePtr Collaborate(PathView& view, size_t bytesPerSecond = 0, size_t queued = 0)
    {
        YNDTabletDevicePtr device = Make(false);
        device->SetDocument(&view, nullptr, false);
        Settle();
        ClearReceived();
        if (bytesPerSecond != 0)
            m_slow->bytesPerSecond = bytesPerSecond;
        m_slow->queued = queued;
        EXPECT_TRUE(m_tablet->Drive(1, 0, 0));
        return device;
    }
    std::vector<std::string> m_paths;
};

TEST_F(CollaborateTest, TheLessonGoesInChunksThenTheMode)
{
    PathView view(Lesson(100000));
    YNDTabletDevicePtr device = Collaborate(view);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return ReceivedMessages().size() == 3; }));
    Settle();
    const std::vector<Received> got = ReceivedMessages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, YMP_MSG_FILE_TRANSFER);
    EXPECT_EQ(got[0].offset, 0u);
    EXPECT_EQ(got[0].chunk, 65536u);
    EXPECT_EQ(got[1].offset, 65536u);
    EXPECT_EQ(got[1].chunk, 34464u);
    EXPECT_EQ(got[2].type, YMP_MSG_TABLET_INTERACTIVE);
    EXPECT_EQ(got[2].mode, YMP_MODE_COLLABORATE_NATIVE);
    EXPECT_FALSE(got[2].keyboard);

    // No path, or one that cannot be read: only the mode.
    for (const wchar_t* path : {L"", L"/nonexistent/lesson.iwb"})
    {
        PathView other(path);
        YNDTabletDevicePtr next = Collaborate(other);
        ASSERT_TRUE(protocoltest::WaitFor([&] { return !ReceivedMessages().empty(); }));
        ASSERT_TRUE(protocoltest::WaitFor([&] { return !next->HasWorker() || next->GetThreadState() == 1; }));
        ASSERT_TRUE(protocoltest::WaitFor([&] {
            return Logged(L"Exiting StartNativeCollaborate Thread\n") >= 2;
        }));
        Settle();
        ASSERT_EQ(ReceivedMessages().size(), 1u);
        EXPECT_EQ(ReceivedMessages()[0].mode, YMP_MODE_COLLABORATE_NATIVE);
    }
}

// The mode change stops the worker, which leaves while still holding the
// send lock, so the change's own send finds the lock taken and leaves its
// message: the worker still sends it once the lock is free.
TEST_F(CollaborateTest, AModeChangeMeetingTheLeavingWorkerStillReachesTheDevice)
{
    PathView view(Lesson(20 * 1024 * 1024));
    YNDTabletDevicePtr device = Collaborate(view, 4 * 1024 * 1024);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return !ReceivedMessages().empty(); }));

    // The change waits after stopping the worker until the worker has seen
    // it; the worker waits there until the change has returned.
    struct Steps
    {
        std::promise<void> seen, changed;
        std::shared_future<void> seenStep{seen.get_future().share()};
        std::shared_future<void> changedStep{changed.get_future().share()};
    };
    auto steps = std::make_shared<Steps>();
    m_log.SetHook([steps](const std::wstring& record) {
        if (record.find(L"Stopping RFB Thread (Detach)") != std::wstring::npos)
            steps->seenStep.wait_for(std::chrono::seconds(20));
        else if (record.find(L"No longer in collaborate mode") != std::wstring::npos)
        {
            steps->seen.set_value();
            steps->changedStep.wait_for(std::chrono::seconds(20));
        }
    });
    EXPECT_TRUE(m_tablet->Drive(0, 0, 0));
    steps->changed.set_value();
    EXPECT_EQ(steps->seenStep.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_TRUE(protocoltest::WaitFor([&] {
        const std::vector<Received> got = ReceivedMessages();
        return !got.empty() && got.back().type == YMP_MSG_TABLET_INTERACTIVE && got.back().mode == YMP_MODE_OFF;
    })) << ReceivedMessages().size() << " messages, the last of type " << ReceivedMessages().back().type;
    m_log.SetHook(nullptr);
}

// A device that has much unread gets the next chunk only once its transport's
// queue drains: the lesson never fills the queue to the transports' cap.
TEST_F(CollaborateTest, TheLessonWaitsWhileTheDeviceHasMuchUnread)
{
    PathView view(Lesson(300000));
    YNDTabletDevicePtr device = Collaborate(view, 0, 2 * 1024 * 1024);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(ReceivedMessages().empty()) << ReceivedMessages().size();
    m_slow->queued = 512 * 1024;
    ASSERT_TRUE(protocoltest::WaitFor([&] { return ReceivedMessages().size() == 6; }));
    Settle();
    const std::vector<Received> got = ReceivedMessages();
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(got[i].type, YMP_MSG_FILE_TRANSFER) << i;
        EXPECT_EQ(got[i].offset, 65536u * i) << i;
    }
    EXPECT_EQ(got[5].type, YMP_MSG_TABLET_INTERACTIVE);
    EXPECT_EQ(got[5].mode, YMP_MODE_COLLABORATE_NATIVE);

    // Waiting, the worker still ends with the mode.
    PathView again(Lesson(300000));
    YNDTabletDevicePtr next = Collaborate(again, 0, 2 * 1024 * 1024);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(m_tablet->Drive(0, 0, 0));
    ASSERT_TRUE(protocoltest::WaitFor([&] {
        return Logged(L"Exiting StartNativeCollaborate Thread - No longer in collaborate mode\n") >= 1;
    }));
    m_slow->queued = 0;
}

TEST_F(CollaborateTest, ASlowDeviceHoldsUpNeitherModeChangesNorStop)
{
    PathView view(Lesson(20 * 1024 * 1024));
    YNDTabletDevicePtr device = Collaborate(view, 64 * 1024);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return ReceivedMessages().size() >= 2; }))
        << ReceivedMessages().size() << " " << m_protocolLog.Lines().size() << " "
        << (m_protocolLog.Lines().empty() ? "" : m_protocolLog.Lines().back());

    // Input and a mode change meanwhile, without waiting for the chunk.
    const auto before = std::chrono::steady_clock::now();
    device->OnMessageReceived(nullptr, Mouse(YMP_MOUSE_DOWN, YMP_MOUSE_LEFT));
    EXPECT_TRUE(m_tablet->Drive(0, 0, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    ASSERT_TRUE(protocoltest::WaitFor(
        [&] { return Logged(L"Exiting StartNativeCollaborate Thread - No longer in collaborate mode") == 1; },
        std::chrono::seconds(10)));
    Settle();
    const std::vector<Received> got = ReceivedMessages();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().type, YMP_MSG_TABLET_INTERACTIVE);
    EXPECT_EQ(got.back().mode, YMP_MODE_OFF);
    EXPECT_LT(got.size(), 20u);
    for (size_t i = 0; i + 1 < got.size(); ++i)
        EXPECT_EQ(got[i].type, YMP_MSG_FILE_TRANSFER) << i;

    // Stop during a transfer returns at once.
    ClearReceived();
    ASSERT_TRUE(m_tablet->Drive(1, 0, 0));
    ASSERT_TRUE(protocoltest::WaitFor([&] { return ReceivedMessages().size() >= 2; }));
    const auto stopping = std::chrono::steady_clock::now();
    device->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(200));
    EXPECT_EQ(m_tablet->Disconnects(), 1u);
    ASSERT_TRUE(protocoltest::WaitFor(
        [&] { return Logged(L"Exiting StartNativeCollaborate Thread - No longer in collaborate mode") == 2; },
        std::chrono::seconds(10)));
}

// A collaborate worker let go of on a mode change runs on inside its send;
// the module's service stop waits for it (it runs the plug-in's code, and
// here holds the last copy of its device).
TEST_F(CollaborateTest, TheServiceStopWaitsForAWorkerLetGoInASlowSend)
{
    YOSNetworkDeviceModuleImpl module(nullptr);
    PathView view(Lesson(20 * 1024 * 1024));
    // Two seconds a chunk.
    YNDTabletDevicePtr device = Collaborate(view, 32 * 1024);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return !ReceivedMessages().empty(); }));
    EXPECT_TRUE(m_tablet->Drive(0, 0, 0));
    EXPECT_EQ(Logged(L"Stopping RFB Thread (Detach)"), 1u);
    device->Stop();
    device.reset();
    m_devices.clear();

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(module.OnServiceStop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(Logged(L"Exiting StartNativeCollaborate Thread - No longer in collaborate mode"), 1u);
    EXPECT_EQ(YNDWaitForAsideThreads(std::chrono::milliseconds(0)).Total(), 0u);
    EXPECT_EQ(Logged(L"still running"), 0u);
}

// A worker let go of inside a send may hold the last copy of its protocol
// after a service stop has closed the device's TCP connection and its server
// has gone (the stop does not wait for it): it still ends cleanly.
TEST_F(CollaborateTest, AWorkerInASendOutlivesTheTCPServerOfItsClosedDevice)
{
    std::mutex lock;
    boost::shared_ptr<YMPConnection> accepted;
    auto server = boost::make_shared<YMPTCPServer>(0, "127.0.0.1");
    server->ConnectNewConnection(
        [&](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code& error) {
            std::lock_guard<std::mutex> guard(lock);
            if (!error)
                accepted = connection;
        });
    boost::system::error_code error;
    ASSERT_TRUE(server->Start(error)) << error.message();
    // Small socket buffers on both ends: a lesson's chunk waits in the
    // connection's queue, its deadline set.
    const int small = 4096;
    const int fd = transporttest::ConnectRawSocket(server->GetPort(), small);
    ASSERT_GE(fd, 0);
    auto device = YMPTCPConnection::Create(m_io.IO(), 0);
    device->GetSocket().assign(boost::asio::ip::tcp::v4(), fd, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(protocoltest::WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return accepted != nullptr;
    }));
    boost::dynamic_pointer_cast<YMPTCPConnection>(accepted)->GetSocket().set_option(
        boost::asio::socket_base::send_buffer_size(small), error);
    ASSERT_FALSE(error) << error.message();

    // The first chunk goes out, the second is held inside its send.
    m_nextEnds = {accepted, device};
    accepted.reset();
    device.reset();
    m_gate->HoldAfter(1);
    PathView view(Lesson(4 * 1024 * 1024));
    YNDTabletDevicePtr tablet = Collaborate(view);
    ASSERT_TRUE(protocoltest::WaitFor([&] { return m_gate->Holding(); }));
    ASSERT_TRUE(protocoltest::WaitFor([&] { return !ReceivedMessages().empty(); }));

    // The stop's order: the mode goes, the device is let go of and its
    // protocol closed, then the server stops and goes.
    EXPECT_TRUE(m_tablet->Drive(0, 0, 0));
    tablet->Stop();
    tablet.reset();
    m_devices.clear();
    m_servers.back()->Close();
    m_servers.clear();
    m_slow.reset();
    ASSERT_TRUE(server->Stop(error));
    server.reset();

    m_gate->Open();
    EXPECT_EQ(YNDWaitForAsideThreads(std::chrono::seconds(30)).Total(), 0u);
    EXPECT_EQ(Logged(L"Exiting StartNativeCollaborate Thread - No longer in collaborate mode"), 1u);
}
} // namespace
