// The pen projector on the simulated bus: what it drops after each
// resynchronisation, its uncalibrated points as pen events of its capture
// device, its reader's end, its calibration-client interface, and, once
// calibrated, the X pointer and buttons it drives, with the interactive
// system's secondary button for one contact; a pen pulled mid-contact lets
// go of the button and leaves the device map and the hub model.
#include <algorithm>
#include <cmath>

#include "DeviceTestSupport.h"
#include "YIPDeviceManagerImpl.h"
#include "YIPDeviceMonitorImpl.h"

namespace
{
using projectortest::Click;
using projectortest::ClickWindow;
using projectortest::PenAt;
using projectortest::PenEvent;

// A camera point of the pen for a script's "hold".
std::string Camera(float x, float y)
{
    const projectortest::CameraPoint at = projectortest::PenCamera(x, y);
    return std::to_string(at.x) + " " + std::to_string(at.y);
}

class PenProjector : public projectortest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_bus.Plug(m_sim.Device());
        m_pen = projectortest::Connected(new YIPDevicePenImpl(projectortest::Node(4).c_str(), YBS_HARDWARE_VENDOR_ID, 6, 1,
                                                              0x01070001));
        ASSERT_FALSE(m_pen->GetCaptureDevice().IsNull());
        m_events = std::make_unique<projectortest::PenEvents>(m_pen->GetCaptureDevice());
    }
    void TearDown() override
    {
        m_pen->Disconnect();
        m_events.reset();
        m_pen.Release();
        DeviceTest::TearDown();
    }

    YCSCalibrationClient* Client()
    {
        return static_cast<YCSCalibrationClient*>(m_pen.Get());
    }
    void Calibrate()
    {
        const projectortest::NinePairs pairs = projectortest::Calibration(10, 12, 20, 30);
        ASSERT_TRUE(Client()->SetCalibration(9, pairs.device, pairs.screen, 0, 1024, 768));
        ASSERT_EQ(YIP_STATE_CALIBRATED, m_pen->GetState());
    }
    static void ExpectClick(const Click& click, bool press, unsigned button, int x, int y)
    {
        EXPECT_EQ(press, click.press);
        EXPECT_EQ(button, click.button);
        EXPECT_NEAR(x, click.x, 1);
        EXPECT_NEAR(y, click.y, 1);
    }
    static void ExpectEvent(const PenEvent& event, uint32_t code, float x, float y)
    {
        EXPECT_EQ(code, event.code);
        EXPECT_NEAR(x, event.x, 0.05);
        EXPECT_NEAR(y, event.y, 0.05);
    }

    ybstest::SimPenProjector m_sim{1, 4};
    YDKPtr<YIPDevicePenImpl> m_pen;
    std::unique_ptr<projectortest::PenEvents> m_events;
};

// After construction, after a read that times out and after the status
// report that asks for the commands again, 60 point reports are dropped: the
// 59 at A and then B, so C is the first point the pen reports. Its first one
// takes the uncalibrated pen to the outside calibration and goes down there;
// the empty report after it lifts it, and the next empty one frees it.
TEST_F(PenProjector, SixtyPointReportsAreDroppedAfterEachResynchronisationThenPointsArePenEvents)
{
    const struct
    {
        const char* name;
        const char* before;
        size_t commandsAfter;
    } cases[] = {{"construction", "", 1}, {"time-out", "timeout", 1}, {"status 79", "resync", 2}};
    const std::string dropped = "hold 59 " + Camera(30, 20) + "; " + PenAt(50, 25) + "; " + PenAt(52, 26) + "; empty 2";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_events->Clear();
        ASSERT_TRUE(m_sim.Play(std::string(c.before) + ";" + dropped));
        ASSERT_TRUE(m_events->WaitCount(2));
        const std::vector<PenEvent> events = m_events->Events();
        ASSERT_EQ(2u, events.size());
        ExpectEvent(events[0], YCS_DEVICE_DATA_DOWN, 52, 26);
        ExpectEvent(events[1], YCS_DEVICE_DATA_UP, 52, 26);
        EXPECT_NE(nullptr, events[0].pen) << "the first pen of the projector's class";
        EXPECT_EQ(YIP_STATE_EXTERNAL, m_pen->GetState());
        const std::vector<uint8_t> commands = m_sim.Commands();
        EXPECT_EQ(c.commandsAfter, size_t(std::count(commands.begin(), commands.end(), 0x24)))
            << "0x20, 0x24, 0x20 at the start and again for status 79 only";
    }
    // 4, command, 512 masked to ten bits, 2, the exposure 23.
    const std::vector<uint8_t> first = m_sim.Device()->Written(ybstest::SimProjector::kOut).at(0);
    const std::vector<uint8_t> start = {4, 0x20, 0x00, 0x02, 2, 23, 0, 0};
    EXPECT_EQ(start, std::vector<uint8_t>(first.begin(), first.begin() + 8));

    // Status reports of another value and reports of kinds 2 and 3 change
    // nothing; a kind of its own is logged and dropped.
    m_events->Clear();
    ASSERT_TRUE(m_sim.Play("timeout; empty 60; raw 4; raw 2; raw 3; raw 9; " + PenAt(40, 30) + "; empty 2"));
    ASSERT_TRUE(m_events->WaitCount(2));
    ExpectEvent(m_events->Events()[0], YCS_DEVICE_DATA_DOWN, 40, 30);
    EXPECT_EQ(1u, m_log.Count(L"2 Unexpected HID report (9) from device"));
}

// More than ten points in a report: the ten that fit are read.
TEST_F(PenProjector, APointCountAboveTenReadsTheTenThatFit)
{
    // A count of 255 with nothing after it, then eleven points of which the
    // report holds ten: the first is contact 0.
    std::string eleven = "points";
    for (int i = 0; i < 11; ++i)
        eleven += " " + Camera(30.0f + 3 * i, 14.0f + i);
    ASSERT_TRUE(m_sim.Play("timeout; empty 60; raw 1 0 FF; " + eleven + "; empty 2"));
    ASSERT_TRUE(m_events->WaitCount(2));
    ExpectEvent(m_events->Events()[0], YCS_DEVICE_DATA_DOWN, 30, 14);
}

TEST_F(PenProjector, ATimeOutKeepsTheReaderAndAnyOtherReadErrorEndsIt)
{
    ASSERT_TRUE(m_sim.Play("timeout; timeout; timeout; empty 60; " + PenAt(40, 30) + "; empty 2"));
    ASSERT_TRUE(m_events->WaitCount(2));
    EXPECT_TRUE(yoreltest::IsThreadRunning(L"YIP Device"));
    EXPECT_TRUE(m_pen->GetCaptureDevice()->IsConnected());

    m_sim.Device()->Fail(ybstest::SimProjector::kIn, YBS_USB_ERROR_PIPE);
    EXPECT_TRUE(yoreltest::PumpUntil([] { return !yoreltest::IsThreadRunning(L"YIP Device"); }));
    EXPECT_FALSE(m_pen->GetCaptureDevice()->IsConnected()) << "the capture device lets go of it";
    EXPECT_TRUE(m_pen->IsConnected()) << "until its manager disconnects it";
}

TEST_F(PenProjector, ItAnswersAsItsCaptureDevicesCalibrationClientAndClearsTheOutParameterForAnyOtherId)
{
    yoreltest::ExpectInterfaceContract(static_cast<YIPDevice*>(m_pen.Get()), {IID_YIPDevice, IID_YCSCalibrationClient});
    void* out = &out;
    EXPECT_FALSE(m_pen->QueryInterface(IID_YCSDevice, &out));
    EXPECT_EQ(nullptr, out);
    // As the interactive system reaches it.
    YDKPtr<YCSCalibrationClient> client;
    ASSERT_TRUE(m_pen->GetCaptureDevice()->QueryHardwareInterface(IID_YCSCalibrationClient, client.Receive()));
    EXPECT_EQ(Client(), client.Get());
    EXPECT_TRUE(client->RequestStartCalibration()) << "the interactive system runs its own";
    client->CalibrationStarted();
    EXPECT_EQ(YIP_STATE_EXTERNAL, m_pen->GetState());
}

// Calibrated with nine pairs (a device unit is 10 x 12 pixels from 20, 30):
// a contact puts the pointer on the mapped pixels, presses the left button
// where it goes down and lets go where it was last seen.
TEST_F(PenProjector, ACalibratedContactMovesThePointerAndClicksWhereItIsMapped)
{
    ClickWindow window;
    ASSERT_TRUE(window.IsShown());
    Calibrate();
    ASSERT_TRUE(m_sim.Play("timeout; empty 60; " + PenAt(40, 20) + "; " + PenAt(41, 20.5) + "; " + PenAt(42, 21) +
                           "; empty 2"));
    ASSERT_TRUE(window.WaitClicks(2));
    const std::vector<Click> clicks = window.Clicks();
    ASSERT_EQ(2u, clicks.size());
    ExpectClick(clicks[0], true, 1, 420, 270);
    ExpectClick(clicks[1], false, 1, 440, 282);
    const std::pair<int, int> pointer = window.Pointer();
    EXPECT_NEAR(440, pointer.first, 1);
    EXPECT_NEAR(282, pointer.second, 1);
    EXPECT_FALSE(window.ButtonHeld());
    EXPECT_TRUE(m_events->Events().empty()) << "no pen events once calibrated";
}

// The secondary button chosen in the interactive system serves the next
// contact that goes down, through its moves and up, while the interactive
// system is back at the primary button; the contact after it clicks left.
TEST_F(PenProjector, AContactDownInSecondaryModeRightClicksWhileTheManagerIsBackAtPrimary)
{
    ClickWindow window;
    ASSERT_TRUE(window.IsShown());
    Calibrate();
    ASSERT_TRUE(m_interactive->SetMode(YIS_MODE_SECONDARY_BUTTON));
    ASSERT_TRUE(m_sim.Play("timeout; empty 60; " + PenAt(30, 14) + "; " + PenAt(31, 14)));
    ASSERT_TRUE(window.WaitClicks(1));
    ExpectClick(window.Clicks()[0], true, 3, 320, 198);
    EXPECT_EQ(YIS_MODE_PRIMARY_BUTTON, m_interactive->GetMode());
    EXPECT_TRUE(window.ButtonHeld());
    // Still held, and still the right button, after a pause in the reports.
    ASSERT_TRUE(m_sim.Play("timeout; empty 60; " + PenAt(32, 14) + "; empty 2"));
    ASSERT_TRUE(window.WaitClicks(2));
    ExpectClick(window.Clicks()[1], false, 3, 340, 198);

    ASSERT_TRUE(m_sim.Play("timeout; empty 60; " + PenAt(60, 30) + "; empty 2"));
    ASSERT_TRUE(window.WaitClicks(4));
    ExpectClick(window.Clicks()[2], true, 1, 620, 390);
    ExpectClick(window.Clicks()[3], false, 1, 620, 390);
}

// Through the monitor and the manager, as the plug-in runs it: a calibrated
// pen pulled while its contact holds the button.
TEST_F(PenProjector, APenPulledMidContactLetsGoOfTheButtonAndLeavesTheMapAndTheHubModel)
{
    m_pen->Disconnect();
    ybstest::FakeUdev udev;
    YDKPtr<YIPDeviceMonitorImpl> monitor;
    monitor.Attach(new YIPDeviceMonitorImpl());
    YDKPtr<YIPDeviceManagerImpl> manager;
    manager.Attach(new YIPDeviceManagerImpl());
    YIPRegisterProducts(monitor, manager);
    ASSERT_TRUE(monitor->Start());
    ybstest::SimPenProjector pulled(1, 9);
    m_bus.Plug(pulled.Device());
    const auto entry = ybstest::FakeUdev::Device(1, 9, projectortest::IdText(YBS_HARDWARE_VENDOR_ID), "0006");
    udev.Post("add", entry);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return manager->HubDevices().size() == 1; }));
    YDKPtr<YOSList> devices;
    ASSERT_TRUE(manager->GetDevices(&devices));
    YOSInterface* head = nullptr;
    ASSERT_TRUE(devices->GetHead(&head));
    YDKPtr<YCSCalibrationClient> client;
    ASSERT_TRUE(head->QueryInterface(IID_YCSCalibrationClient, client.Receive()));
    devices.Release();
    const projectortest::NinePairs pairs = projectortest::Calibration(10, 12, 20, 30);
    ASSERT_TRUE(client->SetCalibration(9, pairs.device, pairs.screen, 0, 1024, 768));
    client.Release();

    ClickWindow window;
    ASSERT_TRUE(window.IsShown());
    ASSERT_TRUE(pulled.Play("timeout; empty 60; " + PenAt(50, 20) + "; " + PenAt(51, 20)));
    ASSERT_TRUE(window.WaitClicks(1));
    EXPECT_TRUE(window.ButtonHeld());
    m_bus.Remove(pulled.Device());
    udev.Post("remove", entry);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return !window.ButtonHeld(); }));
    ASSERT_TRUE(window.WaitClicks(2));
    EXPECT_FALSE(window.Clicks()[1].press);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return manager->HubDevices().empty(); }));
    ASSERT_TRUE(manager->GetDevices(&devices));
    EXPECT_EQ(0u, devices->GetCount());
    EXPECT_FALSE(monitor->IsClaimed(projectortest::Node(9).c_str()));
    monitor->Stop();
    monitor->UnRegisterManager(manager);
}
} // namespace
