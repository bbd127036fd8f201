// Wireless pens and tablets behind a hub, end to end: the capture and hub
// device systems, the device source, the hub protocol and both remote
// device protocols in one process (their modules made here), a fake tablet
// device system, and the virtual hub on a socketpair with a simulated pen
// and tablet behind it. A pen's stroke reaches a listener of its capture
// device, whole and in order despite lost packets; a tablet's stroke and pad
// button reach its tablet device; unplugging the hub ends both.
#include <sys/stat.h>

#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaptureReplay.h"
#include "HubModelTestSupport.h"
#include "PluggedHubSupport.h"
#include "PackageFixtures.h"
#include "YBSByteSourceModule.h"
#include "YBSDeviceSourceImpl.h"
#include "PadTestSupport.h"
#include "YBSFakeTablets.h"
#include "YBSHubProtocolModule.h"
#include "YBSSimRemote.h"
#include "YBSSocketConnection.h"
#include "YBSTesselProtocolModule.h"
#include "YBSVardaProtocolModule.h"
#include "YBSVirtualHub.h"
#include "YOSModuleDeviceImpl.h"

using namespace hubtest;

namespace remotetest
{
constexpr uint32_t kPenProduct = 0x01020031;
constexpr uint32_t kPenId = 0xA1;
constexpr uint32_t kTabletProduct = 0x01050001;
constexpr uint32_t kTabletId = 0xB1;

// The wireless pen's device package: eleven pens, one per pen index.
bool WritePenPackage(const std::string& devicesFolder)
{
    std::string pens;
    for (int i = 1; i <= 11; ++i)
        pens += "<PEN PENID=\"" + std::to_string(i) + "\" STYLE=\"0x8\"/>";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE PRODUCTID=\"0x1020031\" STYLE=\"0\" NAME=\"Wireless pen\">"
        "<DESCRIPTION>A pen</DESCRIPTION><FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1000,500\"/>"
        "</SHAPE></FORM><MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Flat\" ALIGNMENT=\"0x11\" "
        "TRANSFORM=\"1,0,0,0,1,0,0,0,1\"><SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1000,500\"/>"
        "</SURFACESHAPES></MOUNTINGSTYLE></MOUNTINGSTYLES><PENS>" +
        pens + "</PENS></DEVICE>";
    return capturetest::WritePackage(devicesFolder + "/" + capturetest::PackageName(kPenProduct),
                                     {{"device.xml", xml}});
}

// What a capture device delivered: code (0 down, 1 up, 2 move), the index
// of the pen in the device's pen list, and the point.
struct PenEvent
{
    uint32_t code;
    int pen;
    float x;
    float y;
};

class PenEvents final : public YOSEventListenerCallback
{
public:
    PenEvents() { g_oEventFactory->CreateEventListener(this, 0, &m_listener); }
    ~PenEvents() override
    {
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->GetCurrentEventHost(&host);
        if (!host.IsNull() && !m_source.IsNull())
            host->RemoveSource(m_source, m_listener);
    }
    void Listen(YCSDevice* device)
    {
        m_pens = capturetest::PensOf(device);
        device->GetEventSource(&m_source);
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->GetCurrentEventHost(&host);
        host->AddSource(m_source, m_listener);
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* header = event->GetData();
        if (YOSEventTypeNumber(header->id) != g_nYCSDeviceEventType || YOSEventGroup(header->id) != 2 ||
            YOSEventCode(header->id) > 2)
            return;
        const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
        int pen = -1;
        for (size_t i = 0; i < m_pens.size(); ++i)
            if (m_pens[i].Get() == point->pen)
                pen = int(i);
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(PenEvent{YOSEventCode(header->id), pen, point->x, point->y});
    }
    std::vector<PenEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

private:
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventSource> m_source;
    std::vector<YDKPtr<YCSPen>> m_pens;
    std::mutex m_lock;
    std::vector<PenEvent> m_events;
};

class RemoteDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        const std::string devices = m_installation->Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        ASSERT_TRUE(capturetest::WriteDevicePackages(devices));
        ASSERT_TRUE(WritePenPackage(devices));
        m_core = std::make_unique<yoreltest::TestCore>("en_US.UTF-8", 1);
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        g_oDebug.Attach(&m_log);
        YOSRoot* root = m_core->Root();
        m_modules.push_back(new YOSModuleDeviceImpl(root));
        ASSERT_TRUE(m_modules.back()->Initialize()) << LogText();
        g_nYHDEventType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
        m_hubManager.Attach(new YHDHubManagerImpl());
        ASSERT_TRUE(m_hubManager->IsReady());
        g_pYHDHubManager = m_hubManager.Get();
        YDKPtr<YHDHubFactoryImpl> hubFactory;
        hubFactory.Attach(new YHDHubFactoryImpl());
        ASSERT_TRUE(root->RegisterInterface(IID_YHDHubManager, static_cast<YHDHubManager*>(m_hubManager.Get())));
        ASSERT_TRUE(root->RegisterInterface(IID_YHDHubFactory, static_cast<YHDHubFactory*>(hubFactory.Get())));
        m_tablets.Attach(new ybstest::FakeTabletDeviceFactory());
        ASSERT_TRUE(root->RegisterInterface(IID_YTDDeviceFactory, static_cast<YTDDeviceFactory*>(m_tablets.Get())));
        for (YOSModuleImpl* module : std::initializer_list<YOSModuleImpl*>{
                 new YBSByteSourceModule(root), new YBSHubProtocolModule(root), new YBSVardaProtocolModule(root),
                 new YBSTesselProtocolModule(root)})
        {
            m_modules.push_back(module);
            ASSERT_TRUE(module->Initialize()) << m_modules.size() << "\n" << LogText();
        }
        m_source = m_core->Get<YBSDeviceSource>();
        ASSERT_FALSE(m_source.IsNull());
        m_manager = m_core->Get<YHDHubManager>();
        m_devices = m_core->Get<YCSDeviceManager>();
        m_core->Core()->StartServices();
        ASSERT_TRUE(m_modules[1]->OnServiceStart());
        m_started = true;
    }
    void TearDown() override
    {
        m_hub.Unplug();
        if (m_started)
        {
            m_modules[1]->OnServiceStop();
            m_core->Core()->StopServices();
        }
        m_hub.Release();
        m_source.Release();
        m_devices.Release();
        m_tablets->Clear();
        m_core->Root()->UnregisterInterface(IID_YTDDeviceFactory);
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
        {
            if (*it == m_modules.front() && !m_hubManager.IsNull())
            {
                m_hubManager->RemoveAllHubs();
                g_pYHDHubManager = nullptr;
                m_core->Root()->UnregisterInterface(IID_YHDHubFactory);
                m_core->Root()->UnregisterInterface(IID_YHDHubManager);
                m_hubManager.Release();
            }
            (*it)->Shutdown();
            (*it)->Release();
        }
        m_modules.clear();
        m_manager.Release();
        m_tablets.Release();
        m_core->Core()->UnloadAllModules();
        YDKReleaseCoreServices();
        m_core.reset();
        m_installation.reset();
    }
    std::string LogText()
    {
        std::string text;
        for (const std::wstring& line : m_log.Records())
            text += YDKToUTF8(line.c_str()) + "\n";
        return text;
    }
    // The virtual hub plugged in, the radio hub of hub id 0x12345678 up.
    void PlugHub()
    {
        ASSERT_TRUE(m_hub.Plug(m_source, m_manager)) << LogText();
        EXPECT_EQ(m_hub.Radio()->GetHubID(), 0x12345678u);
    }
    // A simulated device behind the hub asks to bind until it has an address.
    uint16_t Bind(uint32_t product, uint32_t deviceId, ybstest::SimRemote* sim)
    {
        const uint16_t address = m_hub.Bind(product, deviceId, sim);
        EXPECT_NE(0, address) << LogText();
        return address;
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    yoreltest::RecordingLogger m_log;
    std::vector<YOSModuleImpl*> m_modules;
    YDKPtr<YHDHubManagerImpl> m_hubManager;
    YDKPtr<ybstest::FakeTabletDeviceFactory> m_tablets;
    YDKPtr<YBSDeviceSource> m_source;
    YDKPtr<YHDHubManager> m_manager;
    YDKPtr<YCSDeviceManager> m_devices;
    bool m_started = false;
    PluggedHub m_hub{[](const std::function<bool()>& done) { return yoreltest::WaitFor(done); }};
};

TEST_F(RemoteDevicesTest, APenAndATabletBehindTheHubDrawUntilItIsUnplugged)
{
    ASSERT_NO_FATAL_FAILURE(PlugHub());
    ybstest::SimPen pen(kPenProduct, kPenId);
    ybstest::SimTablet tablet(kTabletProduct, kTabletId);
    const uint16_t penAddress = Bind(kPenProduct, kPenId, &pen);
    ASSERT_NE(0, penAddress);

    // The pen's capture device, made by the device source with the pen's
    // address as net id.
    YDKPtr<YCSDevice> device;
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        device.Release();
        return g_pYCSDeviceFactory->CreateDevice(kPenProduct, kPenId, penAddress, &device) && !device.IsNull() &&
               device->IsConnected();
    })) << LogText();
    EXPECT_EQ(uint32_t(penAddress), device->GetNetID());
    EXPECT_EQ(1u, pen.CountReceived(2, 0x81));
    PenEvents events;
    events.Listen(device);

    // A stroke of 40 points that loses every tenth pen-data packet (three
    // deltas each carry the points of the lost ones).
    std::vector<ybstest::SimPoint> points;
    for (int i = 0; i < 40; ++i)
        points.push_back(ybstest::SimPoint{100 + 10 * i, 200 + 5 * i});
    m_hub.Virtual().SendPackets(kPenId, pen.Stroke(1, points, 3, [](size_t i) { return i % 10 == 3; }));
    // Down, a move per further point, the lift's move, and up, all with
    // pen byte 1's pen index 2.
    const size_t expected = 1 + 39 + 1 + 1;
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        capturetest::DrainOnce();
        return events.Events().size() >= expected;
    })) << events.Events().size() << "\n" << LogText();
    const std::vector<PenEvent> seen = events.Events();
    ASSERT_EQ(expected, seen.size());
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        const size_t at = std::min(i, points.size() - 1);
        EXPECT_EQ(i == 0 ? 0u : i + 1 == seen.size() ? 1u : 2u, seen[i].code);
        EXPECT_EQ(2, seen[i].pen);
        EXPECT_NEAR(points[at].x / 100.0, seen[i].x, 1e-3);
        EXPECT_NEAR(points[at].y / 100.0, seen[i].y, 1e-3);
    }
    // One packet lost at a time: the next one's deltas reach back, nothing to tell.
    EXPECT_EQ(0u, m_log.Count(L"PenData packets lost"));

    // The tablet: set up, its device made, its stroke and a pad button.
    const uint16_t tabletAddress = Bind(kTabletProduct, kTabletId, &tablet);
    ASSERT_NE(0, tabletAddress);
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        YDKPtr<ybstest::FakeTabletDevice> made = m_tablets->Device(0);
        return !made.IsNull() && made->Handler() != nullptr;
    })) << LogText();
    YDKPtr<ybstest::FakeTabletDevice> pad = m_tablets->Device(0);
    const auto request = m_tablets->Requests().front();
    EXPECT_EQ(L"0x000000b1", request.name);
    EXPECT_EQ(kTabletProduct, request.productId);
    EXPECT_EQ(4000u, request.width);
    EXPECT_EQ(3000u, request.height);
    EXPECT_EQ(1u, request.numbered);
    std::vector<ybstest::SimPoint> strokes = {{10, 20}, {30, 40}, {50, 60}, {70, 80}};
    std::vector<ybstest::Packet> packets = tablet.Stroke(4, strokes, 1, [](size_t i) { return i == 1; });
    packets.push_back(ybstest::SimTablet::PadChange(10, true));
    packets.push_back(ybstest::SimTablet::PadChange(10, false));
    m_hub.Virtual().SendPackets(kTabletId, packets);
    ASSERT_TRUE(pad->WaitEvents(6)) << pad->Events().size();
    std::vector<std::string> texts;
    for (const ybstest::TabletEvent& e : pad->Events())
        texts.push_back(e.code == YTD_PAD_BUTTON ? "button " + std::to_string(e.value)
                                                : std::to_string(e.code) + " " + std::to_string(int(e.x)) + "," +
                                                      std::to_string(int(e.y)) + " " + std::to_string(e.penIndex));
    EXPECT_EQ((std::vector<std::string>{"0 10,20 4", "2 30,40 4", "2 50,60 4", "2 70,80 4", "1 70,80 4", "button 21"}),
              texts);

    // Unplugged: both devices end and give their connections back.
    m_hub.Unplug();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return !device->IsConnected(); })) << LogText();
    EXPECT_TRUE(pad->WaitDisconnects(1));
    EXPECT_EQ(nullptr, pad->Handler());
}

// The tablet device system itself in place of the stand-in: the simulated
// tablet becomes the teacher's interactive pad, and its stroke reaches the
// pointer output mapped from its 4000 x 3000 units onto the screen.
TEST_F(RemoteDevicesTest, ATabletBehindTheHubDrivesThePointerAsTheInteractivePad)
{
    YOSRoot* root = m_core->Root();
    root->UnregisterInterface(IID_YTDDeviceFactory);
    auto recording = std::make_unique<padtest::RecordingOutput>();
    padtest::RecordingOutput* output = recording.get();
    output->screen = {0, 0, 2000, 1500};
    YDKPtr<YTDDeviceManagerImpl> manager;
    manager.Attach(new YTDDeviceManagerImpl(true, std::move(recording)));
    ASSERT_TRUE(manager->IsReady());
    g_pYTDDeviceManager = manager.Get();
    YDKPtr<YTDDeviceFactoryImpl> factory;
    factory.Attach(new YTDDeviceFactoryImpl());
    ASSERT_TRUE(root->RegisterInterface(IID_YTDDeviceFactory, static_cast<YTDDeviceFactory*>(factory.Get())));

    ASSERT_NO_FATAL_FAILURE(PlugHub());
    ybstest::SimTablet tablet(kTabletProduct, kTabletId);
    ASSERT_NE(0, Bind(kTabletProduct, kTabletId, &tablet));
    YDKPtr<YTDDevice> pad;
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        YDKPtr<YOSList> devices;
        YOSInterface* head = nullptr; // the list's
        if (!manager->GetDevices(&devices) || !devices->GetHead(&head))
            return false;
        pad.Assign(static_cast<YTDDevice*>(head));
        return pad->IsConnected() != 0;
    })) << LogText();
    EXPECT_EQ(0, pad->GetPadNumber());
    EXPECT_TRUE(pad->IsInteractive());
    output->Take();
    const std::vector<ybstest::SimPoint> points = {{100, 200}, {300, 400}, {500, 600}};
    m_hub.Virtual().SendPackets(kTabletId, tablet.Stroke(4, points, 1, [](size_t) { return false; }));
    ASSERT_TRUE(output->WaitCalls(4)) << LogText();
    EXPECT_EQ(output->Take(), (std::vector<std::string>{"down 147 50 100", "move 147 150 200", "move 147 250 300",
                                                        "up 147 250 300"}));
    EXPECT_EQ(output->lastUnique, kTabletId);

    m_hub.Unplug();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return !pad->IsConnected(); })) << LogText();
    root->UnregisterInterface(IID_YTDDeviceFactory);
    pad.Release();
    manager->RemoveAllDevices();
    g_pYTDDeviceManager = nullptr;
}
} // namespace remotetest
