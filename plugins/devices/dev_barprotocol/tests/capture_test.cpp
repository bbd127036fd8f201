// A simulated capture bar through the device source: its strokes reach a
// listener of its capture device in board coordinates, a damaged packet
// resynchronises, ending the stroke it cut, and drawing resumes, another
// bar met by a resync gets a device of its own, and unplugging ends the
// device. The source and the
// bar's protocol each run on a clock of their own that the test moves.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "CaptureReplay.h"
#include "YBSBarProtocolImpl.h"
#include "YBSBarProtocolModule.h"
#include "YBSDeviceSourceImpl.h"
#include "YBSFakeConnection.h"
#include "YBSManualClock.h"
#include "YBSSimBar.h"
#include "YBSSimBarDevice.h"
#include "YBSUSBConnection.h"
#include "YDKGlobals.h"
#include "YDKServices.h"

namespace
{
using ybstest::SimBar;
using ybstest::SimBarConfig;
using ybstest::SimBarConnection;
using ybstest::WaitUntil;

SimBarConfig ProductTwo(uint32_t deviceId = 1)
{
    SimBarConfig config;
    config.productId = 2;
    config.deviceId = deviceId;
    return config;
}

class BarCapture : public capturetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_source.Attach(new YBSDeviceSourceImpl(&m_clock));
        m_factory.Attach(new YBSBarProtocolFactoryImpl(&m_barClock));
        ASSERT_TRUE(m_source->RegisterProtocolFactory(m_factory));
        AddConnections();
    }
    virtual void AddConnections()
    {
        m_connection.Attach(new SimBarConnection(ProductTwo()));
        ASSERT_TRUE(m_source->AddConnection(m_connection));
    }
    void TearDown() override
    {
        StopSource();
        m_source->UnregisterProtocolFactory(m_factory);
        m_source.Release();
        DeviceTest::TearDown();
    }
    // Stops the source, its device threads joined, moving both clocks for
    // its waits.
    void StopSource()
    {
        if (!m_source->IsRunning())
            return;
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            m_source->OnServiceStop();
            done = true;
        });
        while (!done.load())
        {
            if (m_clock.Waiting())
                m_clock.ExpireWait();
            if (m_barClock.Waiting())
                m_barClock.ExpireWait();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stopper.join();
    }
    bool WaitForText(capturetest::StrokeLog& log, const std::string& label, const std::string& text)
    {
        return WaitUntil([&] {
            capturetest::DrainOnce();
            return log.Text(label) == text;
        });
    }
    template <class Use> bool Bar(Use use) { return m_connection->WithBar(use); }
    // The device of product 2, device 1, listened to and connected by the
    // source's scan (null when it was not made).
    YDKPtr<YCSDevice> StartListening(capturetest::StrokeLog& log)
    {
        YDKPtr<YCSDevice> device = Make(2, 1);
        if (device.IsNull())
            return device;
        log.Listen(device, "bar");
        EXPECT_TRUE(m_source->OnServiceStart());
        EXPECT_TRUE(WaitUntil([&] { return device->IsConnected(); }));
        return device;
    }
    void NextScan()
    {
        for (int i = 0; i < YBSDeviceSourceImpl::kScanPauses; ++i)
            ASSERT_TRUE(m_clock.ExpireWait());
    }

    ybstest::ManualClock m_clock;
    ybstest::ManualClock m_barClock;
    YDKPtr<YBSDeviceSourceImpl> m_source;
    YDKPtr<YBSBarProtocolFactoryImpl> m_factory;
    YDKPtr<SimBarConnection> m_connection;
};

TEST_F(BarCapture, StrokesReachTheDeviceAndSurviveADamagedPacket)
{
    capturetest::StrokeLog log;
    YDKPtr<YCSDevice> device = StartListening(log);
    ASSERT_TRUE(!device.IsNull() && device->IsConnected());

    // Product 2's wall style puts the bar 100 right and 200 down.
    ASSERT_TRUE(Bar([](SimBar& bar) {
        bar.PenSelect(1);
        bar.Position(1000, 2000);
        bar.Position(1100, 2050);
        bar.SendDamaged();
    }));
    ASSERT_TRUE(WaitForText(log, "bar", "down 110 220\nmove 111 220.5\n"));
    uint32_t waited = 0;
    ASSERT_TRUE(m_barClock.WaitForWaiter(&waited));
    EXPECT_EQ(waited, YBS_BAR_RESYNC_PAUSE_MS);
    ASSERT_TRUE(m_barClock.ExpireWait());
    ASSERT_TRUE(WaitUntil([&] {
        bool again = false;
        Bar([&](SimBar& bar) { again = bar.Hellos() == 2 && bar.WaitForCommand(0x31, 2, std::chrono::milliseconds(1)); });
        return again;
    }));
    ASSERT_TRUE(Bar([](SimBar& bar) {
        bar.PenSelect(1);
        bar.Position(1200, 2100);
        bar.PenUp();
    }));
    // The resync ended the stroke the damaged packet cut: the next one is a
    // stroke of its own, with no line across the gap.
    ASSERT_TRUE(WaitForText(log, "bar", "down 110 220\nmove 111 220.5\nup 111 220.5\ndown 112 221\nup 112 221\n"))
        << log.Text("bar");
    EXPECT_TRUE(device->IsConnected());

    // Unplugged: the device ends.
    m_connection->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !device->IsConnected() && m_source->LiveDevices() == 0; }));
}

TEST_F(BarCapture, AnotherBarMetByAResyncGetsItsOwnDevice)
{
    YDKPtr<YCSDevice> first = Make(2, 1);
    YDKPtr<YCSDevice> second = Make(2, 2);
    ASSERT_TRUE(m_source->OnServiceStart());
    ASSERT_TRUE(WaitUntil([&] { return first->IsConnected(); }));

    m_connection->Reconfigure(ProductTwo(2));
    ASSERT_TRUE(Bar([](SimBar& bar) { bar.Status(5); }));
    ASSERT_TRUE(m_barClock.WaitForWaiter(nullptr));
    ASSERT_TRUE(m_barClock.ExpireWait());
    ASSERT_TRUE(WaitUntil([&] { return !first->IsConnected() && m_source->LiveDevices() == 0; }));
    NextScan();
    ASSERT_TRUE(WaitUntil([&] { return second->IsConnected(); }));
    EXPECT_FALSE(first->IsConnected());
}

TEST_F(BarCapture, TheModuleHandsItsFactoryToTheDeviceSource)
{
    // The module shares this program's kit: its end releases the kit's
    // bindings, which the test binds again.
    YOSRoot* root = m_pProcess->Root();
    YBSBarProtocolModule* module = new YBSBarProtocolModule(root);
    EXPECT_FALSE(module->Initialize());
    module->Release();
    ASSERT_TRUE(YDKBindCoreServices(root, nullptr));

    // With the source in the root its factory makes the bar's device.
    m_source->UnregisterProtocolFactory(m_factory);
    ASSERT_TRUE(root->RegisterInterface(IID_YBSDeviceSource, m_source));
    module = new YBSBarProtocolModule(root);
    ASSERT_TRUE(module->Initialize());
    YDKPtr<YOSString> name;
    ASSERT_TRUE(module->GetName(&name));
    EXPECT_EQ(std::wstring(name->GetBuffer()), L"Hardware Protocol Version 3.0");
    ASSERT_FALSE(g_oStringTable.IsNull());
    EXPECT_NE(g_oStringTable->GetString(L"STR_TEST_PASSED"), nullptr);
    YDKPtr<YCSDevice> device = Make(2, 1);
    ASSERT_TRUE(m_source->OnServiceStart());
    ASSERT_TRUE(WaitUntil([&] { return device->IsConnected(); }));
    // The device thread and the capture system's event thread share the
    // kit's bindings that the module's end releases: both have to be done.
    StopSource();
    capturetest::Drain();
    module->Shutdown();
    module->Release();
    ASSERT_TRUE(YDKBindCoreServices(root, nullptr));
    root->UnregisterInterface(IID_YBSDeviceSource);
}
// The bar on a simulated endpoint of the simulated USB bus, read through the
// USB connection's stream: its 8-byte packets carry the same strokes, and
// pulling the device off the bus ends the capture device.
class BarOnBus : public BarCapture
{
protected:
    void AddConnections() override
    {
        m_bar = std::make_unique<ybstest::SimBarDevice>(1, 4, ProductTwo());
        m_bus.Plug(m_bar->Device());
        m_usb.Attach(new YBSUSBConnection(&m_enabled));
        ASSERT_TRUE(m_source->AddConnection(m_usb));
    }
    void TearDown() override
    {
        BarCapture::TearDown();
        m_usb.Release();
        m_bar.reset();
    }

    ybstest::SimBus m_bus;
    std::atomic<bool> m_enabled{true};
    std::unique_ptr<ybstest::SimBarDevice> m_bar;
    YDKPtr<YBSUSBConnection> m_usb;
};

TEST_F(BarOnBus, StrokesOfABarOnTheBusReachTheDeviceUntilItIsPulled)
{
    capturetest::StrokeLog log;
    YDKPtr<YCSDevice> device = StartListening(log);
    ASSERT_TRUE(!device.IsNull() && device->IsConnected());
    ASSERT_TRUE(m_bar->Bar().WaitForCommand(0x31));
    EXPECT_EQ(YBS_PROTOCOL_CAPTURE_BAR, m_usb->GetProtocolType());

    SimBar& bar = m_bar->Bar();
    bar.PenSelect(1);
    // In one write: packets cut across the bus's 8-byte transfers.
    bar.Positions({{1000, 2000}, {1100, 2050}});
    bar.PenUp();
    ASSERT_TRUE(WaitForText(log, "bar", "down 110 220\nmove 111 220.5\nup 111 220.5\n")) << log.Text("bar");
    // Every host packet went out in transfers of at most 8 bytes.
    for (const auto& transfer : m_bar->Device()->Written(ybstest::SimBarDevice::kOut))
        EXPECT_LE(transfer.size(), 8u);

    m_bus.Remove(m_bar->Device());
    ASSERT_TRUE(WaitUntil([&] { return !device->IsConnected() && m_source->LiveDevices() == 0; }));
}
} // namespace
