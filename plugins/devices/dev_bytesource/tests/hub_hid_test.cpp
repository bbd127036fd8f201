// A radio hub on the simulated HID bus, end to end: the capture device
// system, the hub device system, the device source, the hub protocol and the
// HID connections as one process would load them (their modules made in this
// process, beside the simulated bus and udev), with device packages in a
// temporary installation. The hub is the virtual hub, its frames carried as
// 64-byte reports; the pen's protocol is scripted.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HubModelTestSupport.h"
#include "PackageFixtures.h"
#include "PluggedHubSupport.h"
#include "RadiolinkTestSupport.h"
#include "YBSByteSourceModule.h"
#include "YBSHIDConnectionModule.h"
#include "YBSHardware.h"
#include "YBSHubProtocolModule.h"
#include "YBSSimBus.h"
#include "YBSSocketConnection.h"
#include "YBSVirtualHub.h"
#include "YOSModuleDeviceImpl.h"

using namespace hubtest;

// Named, as the unity build puts the suite's files together.
namespace hubhid
{
constexpr uint32_t kRemotePenProduct = 0x01020031;
constexpr uint32_t kPenId = 0xA1;
// The capture device the pen's protocol reports: the fixtures' plain board.
constexpr uint32_t kBoardProduct = 3;
constexpr uint8_t kIn = 0x81;
constexpr uint8_t kOut = 0x02;
constexpr uint32_t kReport = 64;
constexpr size_t kFrame = 128;

// Carries the virtual hub's frames to the HID device's IN endpoint, two
// reports each, and what the host writes on the OUT endpoint to the hub.
class ReportPump
{
public:
    ReportPump(int fd, std::shared_ptr<ybstest::SimDevice> device) : m_fd(fd), m_device(std::move(device))
    {
        m_thread = std::thread([this] { _Run(); });
    }
    ~ReportPump()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }

private:
    void _Run()
    {
        std::vector<uint8_t> pending;
        size_t written = 0;
        while (!m_stop.load())
        {
            pollfd p = {m_fd, POLLIN, 0};
            if (::poll(&p, 1, 2) > 0 && (p.revents & POLLIN) != 0)
            {
                uint8_t bytes[4096];
                const ssize_t n = ::read(m_fd, bytes, sizeof(bytes));
                if (n <= 0)
                    return;
                pending.insert(pending.end(), bytes, bytes + n);
                while (pending.size() >= kFrame)
                {
                    m_device->Send(kIn, std::vector<uint8_t>(pending.begin(), pending.begin() + kReport));
                    m_device->Send(kIn, std::vector<uint8_t>(pending.begin() + kReport, pending.begin() + kFrame));
                    pending.erase(pending.begin(), pending.begin() + kFrame);
                }
            }
            const std::vector<std::vector<uint8_t>> out = m_device->Written(kOut);
            for (; written < out.size(); ++written)
                for (size_t done = 0; done < out[written].size();)
                {
                    const ssize_t n = ::write(m_fd, out[written].data() + done, out[written].size() - done);
                    if (n <= 0)
                        return;
                    done += size_t(n);
                }
        }
    }

    const int m_fd;
    std::shared_ptr<ybstest::SimDevice> m_device;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// What the pens' protocols saw, in order.
struct PenLog
{
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<int32_t> netIds;
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
};

// A pen's protocol: takes only a hub connection, reads the stream until it
// ends and reports the pen gone then. The capture device thread makes the
// pen's record behind the hub.
class PenProtocol final : public YDKCounted<YBSProtocol>
{
public:
    explicit PenProtocol(PenLog* log) : m_log(log) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSProtocol>(this, id, out);
    }
    YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** firmware) override
    {
        YDKPtr<YBSHubConnection> hubConnection;
        if (!connection->QueryInterface(IID_YBSHubConnection, hubConnection.Receive()) || hubConnection.IsNull() ||
            !connection->GetIO(&m_io))
            return 0;
        {
            std::lock_guard<std::mutex> guard(m_log->lock);
            m_log->netIds.push_back(connection->GetNetID());
        }
        m_log->Add("setup");
        *productId = kBoardProduct;
        *deviceId = kPenId;
        *firmware = nullptr;
        return 1;
    }
    YOSBOOL Close() override
    {
        if (!m_io.IsNull())
            m_log->Add("closed");
        m_io.Release();
        return 1;
    }
    int32_t ReadEvent(uint32_t* index, uint32_t*, YOSPOINT*) override
    {
        uint8_t bytes[64];
        uint32_t done = 0;
        if (!m_io.IsNull() && !m_io->Read(bytes, 1, sizeof(bytes), &done) &&
            m_io->GetLastError() != YBS_IO_ERROR_TIMEOUT)
        {
            *index = 0;
            return YBS_REPORT_DISCONNECTED;
        }
        return YBS_REPORT_NONE;
    }
    uint32_t GetFlags() override { return 0; }

private:
    ~PenProtocol() override = default;
    PenLog* m_log;
    YDKPtr<YOSIO> m_io;
};

class PenFactory final : public YDKCounted<YBSProtocolFactory>
{
public:
    explicit PenFactory(PenLog* log) : m_log(log) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSProtocolFactory>(this, id, out);
    }
    uint32_t GetProtocolType() override { return YBS_PROTOCOL_WIRELESS_PEN; }
    YOSBOOL CreateProtocol(YBSProtocol** out) override
    {
        *out = new PenProtocol(m_log);
        return 1;
    }

private:
    ~PenFactory() override = default;
    PenLog* m_log;
};


size_t DeviceCount(YHDHub* hub)
{
    YDKPtr<YOSList> devices;
    return hub->GetDevices(&devices) && !devices.IsNull() ? devices->GetCount() : 0;
}

YDKPtr<YOSEventSource> SourceOf(YHDHub* hub)
{
    YDKPtr<YOSEventSource> source;
    hub->GetEventSource(&source);
    return source;
}
} // namespace hubhid

using namespace hubhid;

// The modules of one process in load order, services started; taken down
// in the reverse order.
class HubOverHidTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        ASSERT_NO_FATAL_FAILURE(PrepareInstallation());
        const std::string devices = m_installation->Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        ASSERT_TRUE(capturetest::WriteDevicePackages(devices));
        m_core = std::make_unique<yoreltest::TestCore>("en_US.UTF-8", 1);
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        g_oDebug.Attach(&m_log);
        YOSRoot* root = m_core->Root();
        m_modules.push_back(new YOSModuleDeviceImpl(root));
        ASSERT_TRUE(m_modules.back()->Initialize()) << LogText();
        // Built into one program the modules share one archive, the capture
        // system's: the hub device system's services are made as its module
        // makes them.
        g_nYHDEventType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
        m_hubManager.Attach(new YHDHubManagerImpl());
        ASSERT_TRUE(m_hubManager->IsReady());
        g_pYHDHubManager = m_hubManager.Get();
        YDKPtr<YHDHubFactoryImpl> hubFactory;
        hubFactory.Attach(new YHDHubFactoryImpl());
        ASSERT_TRUE(root->RegisterInterface(IID_YHDHubManager, static_cast<YHDHubManager*>(m_hubManager.Get())));
        ASSERT_TRUE(root->RegisterInterface(IID_YHDHubFactory, static_cast<YHDHubFactory*>(hubFactory.Get())));
        for (YOSModuleImpl* module : std::initializer_list<YOSModuleImpl*>{
                 new YBSByteSourceModule(root), new YBSHubProtocolModule(root), new YBSHIDConnectionModule(root)})
        {
            m_modules.push_back(module);
            ASSERT_TRUE(module->Initialize()) << m_modules.size() << "\n" << LogText();
        }
        YDKPtr<YBSDeviceSource> source = m_core->Get<YBSDeviceSource>();
        ASSERT_FALSE(source.IsNull());
        m_pens.Attach(new PenFactory(&m_penLog));
        ASSERT_TRUE(source->RegisterProtocolFactory(m_pens));
        m_manager = m_core->Get<YHDHubManager>();
        ASSERT_FALSE(m_manager.IsNull());
        m_recorder = std::make_unique<HubRecorder>();
        m_recorder->Listen(ManagerSource());
        m_core->Core()->StartServices();
        // Not in the root's list of modules: the device source starts here.
        ASSERT_TRUE(m_modules[1]->OnServiceStart());
        m_started = true;
    }
    void TearDown() override
    {
        m_hubEvents.reset();
        m_radio.Release();
        m_recorder.reset();
        m_pump.reset();
        m_virtualHub.reset();
        if (m_started)
        {
            m_modules[1]->OnServiceStop();
            m_core->Core()->StopServices();
        }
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
        m_pens.Release();
        m_core->Core()->UnloadAllModules();
        YDKReleaseCoreServices();
        m_core.reset();
        m_installation.reset();
    }
    // Runs before the core is made.
    virtual void PrepareInstallation() {}
    YDKPtr<YOSEventSource> ManagerSource()
    {
        YDKPtr<YOSEventSource> source;
        m_manager->GetEventSource(&source);
        return source;
    }
    std::string LogText()
    {
        std::string text;
        for (const std::wstring& line : m_log.Records())
            text += YDKToUTF8(line.c_str()) + "\n";
        return text;
    }
    YDKPtr<YHDHub> FindHub(uint32_t productId, uint32_t hubId)
    {
        for (const YDKPtr<YHDHub>& hub : Hubs(m_manager))
            if (hub->GetProductID() == productId && hub->GetHubID() == hubId)
                return hub;
        return YDKPtr<YHDHub>();
    }

    // Plugs the radio hub in through a udev "add" and waits until it is a
    // connected hub; its frames of 128 bytes travel as two 64-byte reports.
    void PlugHub()
    {
        ybstest::SocketPair pair;
        m_virtualHub = std::make_unique<ybstest::VirtualHub>(pair.TakeFar(), ybstest::VirtualHubConfig());
        m_device = ybstest::SimDevice::Interrupt(3, 7, YBS_PRODUCT_HID_B, kReport);
        m_pump = std::make_unique<ReportPump>(pair.TakeHost(), m_device);
        m_bus.Plug(m_device);
        YBSHardwareVendorText(m_vendor);
        m_udev.Post("add", ybstest::FakeUdev::Device(3, 7, m_vendor, "0005"));
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            m_radio = FindHub(0x01010007, 0x12345678);
            return !m_radio.IsNull() && m_radio->IsConnected();
        })) << "hubs " << Hubs(m_manager).size() << ", udev events " << m_udev.Received() << ", handles "
            << m_device->OpenHandles() << ", in " << m_device->Transfers(kIn) << ", out "
            << m_device->Written(kOut).size() << "\n"
            << LogText();
        m_radioHub = m_radio.Get();
        m_hubEvents = GrantingBinds();
        m_hubEvents->Listen(SourceOf(m_radio));
    }
    // A device behind the hub asks to bind until the hub's listener heard
    // it: the protocol tells a request at most once per 5 s from its start.
    void AskToBind(const ybstest::VirtualDevice& device)
    {
        m_virtualHub->AddDevice(device);
        const size_t before = m_hubEvents->Count(YHD_GROUP_DEVICE, YHD_EVENT_BIND_REQUEST);
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            m_virtualHub->RequestBind(device.deviceId);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return m_hubEvents->Count(YHD_GROUP_DEVICE, YHD_EVENT_BIND_REQUEST) > before;
        })) << LogText();
    }
    // Hub removals the manager's listener heard for the radio hub.
    size_t RadioRemovals()
    {
        size_t n = 0;
        for (const SeenEvent& seen : m_recorder->Events())
            n += seen.group == YHD_GROUP_MANAGER && seen.code == YHD_EVENT_HUB_REMOVED && seen.hub == m_radioHub;
        return n;
    }
    // Unplugs it through a udev "remove" and waits until the radio hub has
    // gone: once the device source has let go of the ended devices and their
    // connections.
    void UnplugHub()
    {
        m_radio.Release();
        m_bus.Remove(m_device);
        m_udev.Post("remove", ybstest::FakeUdev::Device(3, 7, m_vendor, "0005"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return RadioRemovals() != 0; })) << LogText();
        Drain();
    }

    // Before the core, so that the HID list uses them.
    ybstest::SimBus m_bus;
    ybstest::FakeUdev m_udev;
    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    yoreltest::RecordingLogger m_log;
    std::vector<YOSModuleImpl*> m_modules;
    YDKPtr<YHDHubManagerImpl> m_hubManager;
    bool m_started = false;
    PenLog m_penLog;
    YDKPtr<PenFactory> m_pens;
    YDKPtr<YHDHubManager> m_manager;
    std::unique_ptr<HubRecorder> m_recorder;
    // The radio hub while plugged, and its listener.
    std::unique_ptr<ybstest::VirtualHub> m_virtualHub;
    std::shared_ptr<ybstest::SimDevice> m_device;
    std::unique_ptr<ReportPump> m_pump;
    char m_vendor[5] = {};
    YDKPtr<YHDHub> m_radio;
    void* m_radioHub = nullptr;
    std::unique_ptr<HubRecorder> m_hubEvents;
};

TEST_F(HubOverHidTest, ARadioHubOnHidModelsItsPenUntilUnplugged)
{
    ASSERT_NO_FATAL_FAILURE(PlugHub());
    // It becomes a hub once, and the USB hub is listed behind the wired hub.
    EXPECT_TRUE(yoreltest::WaitFor([&] {
        size_t added = 0;
        for (const SeenEvent& seen : m_recorder->Events())
            added += seen.group == YHD_GROUP_MANAGER && seen.code == YHD_EVENT_HUB_ADDED && seen.hub == m_radioHub;
        return added == 1;
    }));
    YDKPtr<YHDHub> wired = FindHub(YHD_WIRED_HUB, YHD_WIRED_HUB);
    ASSERT_FALSE(wired.IsNull());
    EXPECT_TRUE(yoreltest::WaitFor([&] { return wired->IsConnected() != 0; }));
    EXPECT_EQ(1u, DeviceCount(wired));
    m_hubEvents->Listen(SourceOf(wired));

    // A pen asks to bind: the hub's listener hears it and approves.
    ybstest::VirtualDevice pen;
    pen.product = kRemotePenProduct;
    pen.deviceId = kPenId;
    ASSERT_NO_FATAL_FAILURE(AskToBind(pen));
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        if (m_virtualHub->RequestBindUntilBound(kPenId))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !m_penLog.Lines().empty();
    })) << LogText();
    // Its connection reached the pen's protocol with the pen's address.
    const uint16_t address = m_virtualHub->Device(kPenId).address;
    ASSERT_NE(0, address);
    {
        std::lock_guard<std::mutex> guard(m_penLog.lock);
        EXPECT_EQ(std::vector<int32_t>{int32_t(address)}, m_penLog.netIds);
    }
    EXPECT_TRUE(m_hubEvents->WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_ADDED, 1, SourceOf(m_radio)));
    EXPECT_EQ(1u, DeviceCount(m_radio));

    // Unplugged: the pen's connection and record go, then the hub's record
    // behind the wired hub, then the hub; each removal told once.
    wired.Release();
    ASSERT_NO_FATAL_FAILURE(UnplugHub());
    EXPECT_EQ((std::vector<std::string>{"setup", "closed"}), m_penLog.Lines());
    std::vector<std::string> removals;
    for (const SeenEvent& seen : m_hubEvents->Events())
        if (seen.group == YHD_GROUP_DEVICE && seen.code == YHD_EVENT_DEVICE_REMOVED)
            removals.push_back(seen.hub == m_radioHub ? "pen" : "usb hub");
    EXPECT_EQ((std::vector<std::string>{"pen", "usb hub"}), removals);
    EXPECT_EQ(1u, RadioRemovals());
    EXPECT_TRUE(FindHub(0x01010007, 0x12345678).IsNull());
}

// With a newer image for the pen in the installation, the hub protocol
// upgrades it over the radio: waiting, progress and finished on the hub.
class HubOverHidUpgradeTest : public HubOverHidTest
{
protected:
    void PrepareInstallation() override
    {
        const std::string system = m_installation->Dir() + "/system";
        ::unlink(system.c_str());
        const std::string folder = system + "/dev_radiolink";
        for (const std::string& dir : {system, folder})
            ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755)) << dir;
        char name[64];
        std::snprintf(name, sizeof(name), "%02X_%04X_%02X_%08X_%08X_0.dat", (kRemotePenProduct >> 16) & 0xFF,
                      kRemotePenProduct & 0xFFFF, 0, 0x0000C102u, 0xC0FFEE01u);
        std::ofstream(folder + "/" + name) << ybstest::HexText(ybstest::Bytes(64 * 2));
    }
};

TEST_F(HubOverHidUpgradeTest, AnOlderPenIsUpgradedThroughTheHub)
{
    ASSERT_NO_FATAL_FAILURE(PlugHub());
    ybstest::VirtualDevice pen;
    pen.product = kRemotePenProduct;
    pen.deviceId = 0xE1;
    pen.versions = {0x0000C101};
    ASSERT_NO_FATAL_FAILURE(AskToBind(pen));
    // Asked again until the approval's accept reached it.
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        if (!m_virtualHub->RequestBindUntilBound(pen.deviceId))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return false;
    })) << LogText();
    ASSERT_TRUE(m_hubEvents->WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_FIRMWARE_FINISHED, 1)) << [&] {
        std::string seen;
        for (const SeenEvent& event : m_hubEvents->Events())
            seen += std::to_string(event.group) + "/" + std::to_string(event.code) + " ";
        return seen + "\n" + LogText();
    }();
    // Two blocks in five frames: waiting, progress at each confirmation,
    // finished, each told once. (The virtual pen goes on telling its old
    // version, so the protocol tries again, up to its limit.)
    std::string sequence;
    for (const SeenEvent& seen : m_hubEvents->Events())
    {
        if (seen.group != YHD_GROUP_DEVICE || seen.code < YHD_EVENT_FIRMWARE_STARTED ||
            seen.code > YHD_EVENT_FIRMWARE_PROGRESS)
            continue;
        YHD_HUB_FOUR_VALUES_RECORD record = {};
        ASSERT_EQ(sizeof(record), seen.record.size());
        std::memcpy(&record, seen.record.data(), sizeof(record));
        static const char* const kNames[] = {"started", "waiting", "finished", "progress"};
        sequence += std::string(kNames[seen.code - YHD_EVENT_FIRMWARE_STARTED]) + " " +
                    std::to_string(record.percent) + (record.deviceId == 0xE1 ? "" : " (other device)") + ", ";
        if (seen.code == YHD_EVENT_FIRMWARE_FINISHED)
            break;
    }
    EXPECT_EQ("waiting 0, progress 20, progress 40, progress 60, finished 100, ", sequence) << LogText();
    ASSERT_NO_FATAL_FAILURE(UnplugHub());
}
