// The device monitor and the device manager on the simulated bus and the
// fake udev, with the hub model and the capture device system of the process
// and the projectors' device packages: registrations, the OEM table, the
// start-up scan, hot-plug, a touch projector's late version, a product the
// capture device system does not know, and Stop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "HubModelTestSupport.h"
#include "PluginHost.h"
#include "ProjectorTestSupport.h"
#include "YIPDeviceManagerImpl.h"
#include "YIPDeviceMonitorImpl.h"

namespace
{
using projectortest::IdText;
using ybstest::FakeUdev;
using ybstest::SimDevice;

// The simulated node path of a device on bus 1, widened character by character, which is enough
// for plain ASCII.
std::wstring Node(uint8_t address)
{
    const std::string node = ybstest::SimNode(1, address);
    return std::wstring(node.begin(), node.end());
}

// A manager of the test's own: takes what it is told to and notes each call.
class RecordingManager final : public YDKCounted<YIPDeviceManager>
{
public:
    // The argument is the answer DeviceAdded gives: whether this manager takes the devices offered
    // to it.
    explicit RecordingManager(bool takes) : m_takes(takes) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YIPDeviceManager>(this, id, out);
    }
    YOSBOOL GetDevices(YOSList** out) override { return g_oObjectFactory->CreateList(out); }
    // Notes the path and the interface number, as in "added <path> 0"; the vendor and product ids
    // are not recorded. The tests compare these texts word for word.
    YOSBOOL DeviceAdded(const wchar_t* path, uint16_t, uint16_t, int32_t interfaceNumber) override
    {
        // The monitor calls from its own thread while the test reads the list, so each access to
        // m_calls takes the lock.
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(L"added " + std::wstring(path) + L" " + std::to_wstring(interfaceNumber));
        return m_takes;
    }
    void DeviceRemoved(const wchar_t* path) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(L"removed " + std::wstring(path));
    }
    // Returns a copy made under the lock, so the caller can compare it while further calls arrive.
    std::vector<std::wstring> Calls()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }

private:
    const bool m_takes;
    std::mutex m_lock;
    std::vector<std::wstring> m_calls;
};

// A bus host's core in the test process with the hub model built in and the
// installation's capture device system loaded as a program loads it, its
// services running. Its services stop before the capture plug-in goes, so
// that the plug-in's bus object ends while its library is there.
class ProjectorProcess
{
public:
    // Brings the parts up in the order they need: core services, relay module, capture plug-in,
    // and then the services of them all. A step that fails does not throw but leaves its flag
    // false, so that IsUp reports it and the destructor undoes just what was done.
    ProjectorProcess() : m_core("en_US.UTF-8", 1)
    {
        m_bound = YDKBindCoreServices(m_core.Root(), nullptr);
        m_relay = new YHDRelayModule(m_core.Root());
        m_relayUp = m_relay->Initialize() != 0;
        // The plug-in is taken from the installation named in the environment, or from the working
        // directory if the variable is not set.
        const char* installation = std::getenv("YOREL_APPLICATION_DIR");
        const std::string path = std::string(installation != nullptr ? installation : ".") + "/system/dev_capture.so";
        const std::wstring wide(path.begin(), path.end());
        m_core.Root()->GetInterface(IID_YOSLoader, m_loader.Receive());
        // Loading and adding are separate steps: m_capture may be set while m_captureUp is still
        // false. The destructor therefore checks each by itself.
        if (!m_loader.IsNull() && m_loader->LoadModule(wide.c_str(), &m_capture) && m_capture != nullptr)
            m_captureUp = m_core.Root()->AddModule(m_capture) != 0;
        m_core.Core()->StartServices();
    }
    // Undoes the constructor in reverse. The module is removed from the root before its library is
    // unloaded, and the loader is released only after it has done that unloading.
    ~ProjectorProcess()
    {
        m_core.Core()->StopServices();
        if (m_captureUp)
            m_core.Root()->RemoveModule(m_capture);
        if (m_capture != nullptr)
            m_loader->UnloadModule(m_capture);
        m_loader.Release();
        if (m_relayUp)
            m_relay->Shutdown();
        // Gives back the reference from the constructor's new, whether or not the module could be
        // initialised.
        m_relay->Release();
        m_core.Core()->UnloadAllModules();
        if (m_bound)
            YDKReleaseCoreServices();
    }
    // A copy would run the same teardown a second time on the same modules.
    ProjectorProcess(const ProjectorProcess&) = delete;
    ProjectorProcess& operator=(const ProjectorProcess&) = delete;

    bool IsUp() const { return m_relayUp && m_captureUp; }
    template <class T> YDKPtr<T> Get() const { return m_core.Get<T>(); }

private:
    // Declared first, so it is built before the members that hold its interfaces and destroyed
    // after them.
    yoreltest::TestCore m_core;
    bool m_bound = false;
    YHDRelayModule* m_relay = nullptr;
    bool m_relayUp = false;
    YDKPtr<YOSLoader> m_loader;
    YOSModule* m_capture = nullptr;
    bool m_captureUp = false;
};

// A device of the wired hub with the ids it had when it was listed. The pointer holds a reference,
// so an entry keeps its hub device alive as long as it exists.
struct WiredDevice
{
    uint32_t productId;
    uint32_t deviceId;
    YDKPtr<YHDDevice> device;
};

// The core, the installation and the capture plug-in are shared by the suite, while each test gets
// its own bus, udev, log, monitor and manager. Tests therefore start without devices, but changes
// to the installation's files last. The monitor works on a thread of its own, so results are
// awaited with WaitFor and not read straight after an event.
class ProjectorMonitor : public ::testing::Test
{
protected:
    // The process's devices, once for the suite: a plug-in's library loaded
    // again into a later core would keep the first one's globals.
    static void SetUpTestSuite()
    {
        // The installation and its device packages are in place before the process loads the
        // plug-in and starts the services.
        s_installation = new yoreltest::TestInstallation();
        const std::string devices = s_installation->Dir() + "/devices";
        ASSERT_EQ(0, ::mkdir(devices.c_str(), 0755));
        ASSERT_TRUE(projectortest::WriteProjectorPackages(devices));
        s_process = new ProjectorProcess();
    }
    static void TearDownTestSuite()
    {
        // The process goes first: its plug-in was loaded from the installation's directory.
        delete s_process;
        delete s_installation;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_process->IsUp());
        // The core's logger is taken out and kept, and the recording one is put in its place.
        // m_log is a member of the fixture, so TearDown has to detach it again and put the core's
        // logger back.
        m_coreLog = g_oDebug.Detach();
        g_oDebug.Attach(&m_log);
        m_factory = s_process->Get<YHDHubFactory>();
        ASSERT_TRUE(m_factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &m_wired));
        m_monitor.Attach(new YIPDeviceMonitorImpl());
        m_manager.Attach(new YIPDeviceManagerImpl());
        // The projector products are registered here but the monitor is not started, so a test can
        // add registrations, scan entries or devices before it calls Start.
        YIPRegisterProducts(m_monitor, m_manager);
        // The vendor id as text, four characters and the closing zero, in the form the udev events
        // carry it.
        YBSHardwareVendorText(m_vendor);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no monitor yet.
        if (!m_monitor.IsNull())
        {
            // Stop comes before the manager is unregistered, because it returns the claimed
            // devices through their managers. For a test that has stopped the monitor itself, a
            // second Stop does no harm.
            m_monitor->Stop();
            m_monitor->UnRegisterManager(m_manager);
        }
        m_monitor.Release();
        m_manager.Release();
        m_wired.Release();
        m_factory.Release();
        g_oDebug.Detach();
        g_oDebug.Attach(m_coreLog);
    }

    // Plugs a device on bus 1 and posts its "add".
    std::shared_ptr<SimDevice> Plug(uint8_t address, uint16_t product, uint16_t vendor = YBS_HARDWARE_VENDOR_ID)
    {
        // The device is put on the bus before its event is posted, since the monitor may try to
        // open it as soon as the event arrives.
        std::shared_ptr<SimDevice> device = projectortest::Projector(1, address, product, vendor);
        m_bus.Plug(device);
        m_udev.Post("add", FakeUdev::Device(1, address, IdText(vendor), IdText(product)));
        return device;
    }
    void Unplug(const std::shared_ptr<SimDevice>& device)
    {
        // As with a real unplugging, the device has left the bus by the time the event tells of
        // it. The event is built from the device's own numbers, so it names the same node as the
        // "add" did.
        m_bus.Remove(device);
        m_udev.Post("remove", FakeUdev::Device(device->bus, device->address, IdText(device->vendor),
                                               IdText(device->product)));
    }
    // Waits until the monitor has taken every event posted so far.
    bool Taken(int events) { return yoreltest::WaitFor([&] { return m_udev.Received() >= events; }); }

    // Lists the hub's devices with their ids; a failed call or a missing list gives an empty
    // result.
    std::vector<WiredDevice> Wired()
    {
        std::vector<WiredDevice> found;
        YDKPtr<YOSList> devices;
        if (!m_wired->GetDevices(&devices) || devices.IsNull())
            return found;
        YOSInterface* element = nullptr;
        while (devices->PopHead(&element))
        {
            // PopHead hands over a reference. The entry takes one of its own through Assign, and
            // the popped one is released below. The cast relies on the hub's list holding nothing
            // but YHDDevice objects.
            YHDDevice* device = static_cast<YHDDevice*>(element);
            WiredDevice entry{device->GetProductID(), device->GetDeviceID(), {}};
            entry.device.Assign(device);
            found.push_back(entry);
            element->Release();
        }
        return found;
    }
    // The names of the manager's devices in the manager's own order, which the scan test relies
    // on. A device without a name gives an empty string, so the count still matches.
    std::vector<std::wstring> Listed()
    {
        std::vector<std::wstring> paths;
        YDKPtr<YOSList> devices;
        if (!m_manager->GetDevices(&devices) || devices.IsNull())
            return paths;
        YOSInterface* element = nullptr;
        while (devices->PopHead(&element))
        {
            YDKPtr<YOSString> name;
            static_cast<YIPDevice*>(element)->GetName(&name);
            paths.push_back(name.IsNull() ? L"" : name->GetBuffer());
            element->Release();
        }
        return paths;
    }
    // Returns the device at that place in the list, or null if the list is shorter. The loop goes
    // on past the match so that every popped reference is released.
    YDKPtr<YIPDevice> Device(size_t index)
    {
        YDKPtr<YOSList> devices;
        YDKPtr<YIPDevice> device;
        YOSInterface* element = nullptr;
        if (m_manager->GetDevices(&devices) && !devices.IsNull())
            for (size_t i = 0; devices->PopHead(&element); ++i)
            {
                if (i == index)
                    device.Assign(static_cast<YIPDevice*>(element));
                element->Release();
            }
        return device;
    }

    // The bus and the fake udev are declared before the monitor that uses them and are therefore
    // destroyed after it.
    ybstest::SimBus m_bus;
    FakeUdev m_udev;
    static yoreltest::TestInstallation* s_installation;
    static ProjectorProcess* s_process;
    yoreltest::RecordingLogger m_log;
    YOSDebug* m_coreLog = nullptr;
    YDKPtr<YHDHubFactory> m_factory;
    YDKPtr<YHDHub> m_wired;
    YDKPtr<YIPDeviceMonitorImpl> m_monitor;
    YDKPtr<YIPDeviceManagerImpl> m_manager;
    char m_vendor[5] = {};
    // The vendor id as the log lines give it, "%04X".
    static std::wstring VendorWord()
    {
        wchar_t word[8];
        std::swprintf(word, 8, L"%04X", unsigned(YBS_HARDWARE_VENDOR_ID));
        return word;
    }
};

yoreltest::TestInstallation* ProjectorMonitor::s_installation = nullptr;
ProjectorProcess* ProjectorMonitor::s_process = nullptr;

TEST_F(ProjectorMonitor, ATouchProjectorIsMadeConnectedListedAndGoesWithItsHubDeviceWhenUnplugged)
{
    // Started with an empty bus, so the projector can only come in through its "add" event and not
    // through the scan.
    ASSERT_TRUE(m_monitor->Start());
    std::shared_ptr<SimDevice> projector = Plug(4, 0x0010);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Listed().size() == 1; }));
    EXPECT_EQ(std::vector<std::wstring>{Node(4)}, Listed());
    YDKPtr<YIPDevice> device = Device(0);
    yoreltest::ExpectInterfaceContract(device, {IID_YIPDevice});
    yoreltest::ExpectInterfaceContract(m_monitor.Get(), {IID_YIPDeviceMonitor});
    yoreltest::ExpectInterfaceContract(m_manager.Get(), {IID_YIPDeviceManager});
    // Listed first: its reader connects it as it starts.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return device->IsConnected() != 0; }));
    EXPECT_EQ(0x01070003u, device->GetProductID());
    EXPECT_EQ(1u, device->GetDeviceID());
    EXPECT_TRUE(projector->Claimed()) << "its stream holds interface 1";
    EXPECT_EQ(1u, m_log.Count(L"0 Device '" + Node(4) + L"' added (" + VendorWord() +
                              L":0010:01)"));
    {
        // The block ends the life of these entries, and with them their references to the hub
        // device, before the projector is unplugged.
        const std::vector<WiredDevice> wired = Wired();
        ASSERT_EQ(1u, wired.size());
        EXPECT_EQ(0x01070003u, wired[0].productId);
        EXPECT_EQ(1u, wired[0].deviceId);
    }
    // It asked for its version once.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !projector->Written(0x02).empty(); }));
    EXPECT_EQ(0, std::memcmp(projector->Written(0x02)[0].data(), "\x02\x05\x01", 3));
    EXPECT_TRUE(yoreltest::IsThreadRunning(L"YIP Device"));

    // Drops the test's own reference, so that it does not keep the device alive when the open
    // handles are counted at the end.
    device.Release();
    Unplug(projector);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Listed().empty() && Wired().empty(); }));
    EXPECT_FALSE(m_monitor->IsClaimed(Node(4)));
    EXPECT_EQ(1u, m_log.Count(L"0 Device '" + Node(4) + L"' removed"));
    EXPECT_EQ(0, projector->OpenHandles());
}

TEST_F(ProjectorMonitor, AProjectorThatNeverAnswersItsVersionIsListedAtOnceAndTakesItWhenItComes)
{
    ASSERT_TRUE(m_monitor->Start());
    std::shared_ptr<SimDevice> projector = Plug(5, 0x0010);
    // Waits for the hub device, which has to appear although the version request is still
    // unanswered.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Wired().size() == 1; }));
    YDKPtr<YOSList> versions;
    EXPECT_FALSE(Wired()[0].device->GetFirmwareVersions(&versions)) << "no answer yet";
    // A second projector plugged meanwhile is not held up by the first.
    std::shared_ptr<SimDevice> second = Plug(6, 0x0006);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Listed().size() == 2; }));

    projector->Send(0x81, projectortest::VersionReply(2, 11, "417"));
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        // Two projectors are wired by now, so the product id picks out the one that replied. The
        // wait goes on until its versions can be read.
        for (const WiredDevice& wired : Wired())
            if (wired.productId == 0x01070003 && wired.device->GetFirmwareVersions(&versions))
                return true;
        return false;
    }));
    YOSInterface* head = nullptr;
    ASSERT_TRUE(versions->GetHead(&head));
    YDKPtr<YOSData> data;
    ASSERT_TRUE(head->QueryInterface(IID_YOSData, data.Receive()));
    YHD_FIRMWARE_VERSION version;
    // The list element holds the structure as raw bytes, so its size is checked before it is
    // copied. From the reply 2, 11, "417" the text becomes the number 417, and the fourth part
    // stays 0.
    ASSERT_EQ(sizeof(version), data->GetSize());
    std::memcpy(&version, data->GetData(), sizeof(version));
    EXPECT_EQ(2u, version.major);
    EXPECT_EQ(11u, version.minor);
    EXPECT_EQ(417u, version.build);
    EXPECT_EQ(0u, version.fourth);
}

TEST_F(ProjectorMonitor, OEMProductsBecomeHubDevicesOnlyEvenWhereAManagerRegistered)
{
    YDKPtr<RecordingManager> other;
    other.Attach(new RecordingManager(true));
    // This manager registers for the very product that is plugged below and would take it. Its
    // empty list of calls at the end shows that the OEM table is decisive.
    ASSERT_TRUE(m_monitor->RegisterManager(YBS_HARDWARE_VENDOR_ID, 0x000D, 1, other));
    ASSERT_TRUE(m_monitor->Start());
    std::shared_ptr<SimDevice> board = Plug(7, 0x000D);
    std::shared_ptr<SimDevice> frame = Plug(8, 0x0001, 0x1FF7);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Wired().size() == 2; }));
    std::vector<uint32_t> products;
    for (const WiredDevice& wired : Wired())
    {
        products.push_back(wired.productId);
        EXPECT_EQ(1u, wired.deviceId);
    }
    EXPECT_EQ((std::vector<uint32_t>{0x01080001, 0x030E0001}), products);
    EXPECT_TRUE(other->Calls().empty());
    EXPECT_TRUE(Listed().empty()) << "no projector device";
    // An OEM product is entered in the hub without being opened over USB.
    EXPECT_EQ(0, board->OpenHandles());
    EXPECT_EQ(1u, m_log.Count(L"0 OEM device '" + Node(7) + L"' added"));

    Unplug(board);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Wired().size() == 1; }));
    EXPECT_EQ(1u, m_log.Count(L"0 OEM device '" + Node(7) + L"' removed"));
    // The fixture unregisters its own manager only, so a test that registers another has to remove
    // it itself.
    m_monitor->UnRegisterManager(other);
}

TEST_F(ProjectorMonitor, ASecondRegistrationOfATripleIsRefused)
{
    YDKPtr<RecordingManager> other;
    other.Attach(new RecordingManager(true));
    // SetUp has already registered this vendor, product and interface for the fixture's manager,
    // so the call returns false and logs a line.
    EXPECT_FALSE(m_monitor->RegisterManager(YBS_HARDWARE_VENDOR_ID, 0x0010, 1, other));
    EXPECT_EQ(1u, m_log.Count(L"2 Device " + VendorWord() +
                              L":0010:01 has already been claimed"));
    // Another interface of the same product is a triple of its own.
    EXPECT_TRUE(m_monitor->RegisterManager(YBS_HARDWARE_VENDOR_ID, 0x0010, 2, other));
    // Unregistering goes by manager, not by triple. The refused attempt left nothing behind, so
    // one call clears this manager and the second finds nothing and returns false.
    EXPECT_TRUE(m_monitor->UnRegisterManager(other));
    EXPECT_FALSE(m_monitor->UnRegisterManager(other)) << "its only registration went";
}

TEST_F(ProjectorMonitor, DevicesPluggedBeforeStartAreFoundByTheScanAndListedByPath)
{
    // Address 9 comes before 3, so the expected order 3, 9 shows that the list is sorted by path
    // and not by arrival.
    for (uint8_t address : {9, 3})
    {
        // The devices are put on the bus without an event, which leaves the scan as the only way
        // to find them. Each has two scan entries and must still be listed once.
        m_bus.Plug(projectortest::Projector(1, address, 0x0010));
        // The scan gives a device once per interface.
        for (int i = 0; i < 2; ++i)
            m_udev.AddScanEntry(FakeUdev::Device(1, address, m_vendor, "0010"));
    }
    ASSERT_TRUE(m_monitor->Start());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Listed().size() == 2; }));
    EXPECT_EQ((std::vector<std::wstring>{Node(3), Node(9)}), Listed());
    // Two touch projectors are one identity (product, device id 1) of the
    // hub model. The lines come after the listing.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return Wired().size() == 1; })) << Wired().size();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return m_log.Count(L"' added (") == 2; }));
}

TEST_F(ProjectorMonitor, UnknownRemovalsAndDevicesWhoseIdsDoNotParseChangeNothing)
{
    ASSERT_TRUE(m_monitor->Start());
    YBSUdevDevice noNode = FakeUdev::Device(1, 11, m_vendor, "0010");
    noNode.node.clear();
    YBSUdevDevice noProduct = FakeUdev::Device(1, 12, m_vendor, "0010");
    noProduct.hasProduct = false;
    // The ids fail in different ways: letters that are not hexadecimal, five characters instead of
    // four, and a space inside the number. The last two events lack the node and the product id.
    const YBSUdevDevice events[] = {FakeUdev::Device(1, 13, "zz", "0010"),
                                    FakeUdev::Device(1, 14, std::string("0") + m_vendor, "0010"),
                                    FakeUdev::Device(1, 15, m_vendor, "10 0"), noNode, noProduct};
    // A device really is on the bus at address 13, so a vendor id wrongly accepted would lead to
    // one that can be opened and listed.
    m_bus.Plug(projectortest::Projector(1, 13, 0x0010));
    for (const YBSUdevDevice& device : events)
        m_udev.Post("add", device);
    m_udev.Post("remove", FakeUdev::Device(1, 77, m_vendor, "0010"));
    // Five "add" events and one "remove" for a node that was never added make six.
    ASSERT_TRUE(Taken(6));
    // An event after them all shows they have been handled.
    std::shared_ptr<SimDevice> good = Plug(16, 0x0010);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Listed().size() == 1; }));
    EXPECT_EQ(std::vector<std::wstring>{Node(16)}, Listed());
    EXPECT_TRUE(yoreltest::WaitFor([&] { return m_log.Count(L"' added (") == 1; }));
    EXPECT_EQ(0u, m_log.Count(L"removed"));
}

TEST_F(ProjectorMonitor, AFailingConnectLeavesNoDeviceNoHubDeviceAndNoAddedLine)
{
    ASSERT_TRUE(m_monitor->Start());
    std::shared_ptr<SimDevice> locked = projectortest::Projector(1, 17, 0x0010);
    // The device is on the bus and its event is valid, but opening it fails with an access error.
    locked->openResult = YBS_USB_ERROR_ACCESS;
    m_bus.Plug(locked);
    m_udev.Post("add", FakeUdev::Device(1, 17, m_vendor, "0010"));
    ASSERT_TRUE(Taken(1));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_log.Count(L"Failed to open USB device '" + Node(17)) == 1; }));
    // The monitor's thread has gone on: a later device is taken.
    Plug(18, 0x0010);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Listed().size() == 1; }));
    EXPECT_EQ(std::vector<std::wstring>{Node(18)}, Listed());
    // The one hub device belongs to the second projector; the failed one must not leave an entry.
    EXPECT_EQ(1u, Wired().size());
    EXPECT_FALSE(m_monitor->IsClaimed(Node(17)));
    EXPECT_EQ(0u, m_log.Count(L"Device '" + Node(17) + L"' added"));
}

// The reader posts through the projector's capture device: without one the
// projector is not driven at all.
TEST_F(ProjectorMonitor, AProjectorWhoseProductTheCaptureDeviceSystemDoesNotKnowIsRefusedAndNotListed)
{
    // Deletes the package of the product that USB product 0x000A stands for. The installation is
    // shared by the suite, so the package stays gone; no other test here plugs that product.
    const std::string package = s_installation->Dir() + "/devices/" + capturetest::PackageName(0x01070002);
    ASSERT_EQ(0, ::unlink(package.c_str()));
    ASSERT_TRUE(m_monitor->Start());
    std::shared_ptr<SimDevice> unknown = Plug(21, 0x000A);
    ASSERT_TRUE(Taken(1));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_log.Count(L"2 No capture device for product 01070002") == 1; }));
    // A product whose package is still there is taken afterwards, so the refusal concerns the one
    // device and does not stop the monitor.
    Plug(22, 0x0006);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Listed().size() == 1; }));
    EXPECT_EQ(std::vector<std::wstring>{Node(22)}, Listed());
    EXPECT_FALSE(m_monitor->IsClaimed(Node(21)));
    EXPECT_EQ(0, unknown->OpenHandles()) << "its stream was never opened";
    ASSERT_EQ(1u, Wired().size());
    EXPECT_EQ(0x01070001u, Wired()[0].productId);
}

TEST_F(ProjectorMonitor, StopRemovesEveryClaimedDeviceThroughItsManagerAndEndsTheThreads)
{
    YDKPtr<RecordingManager> other;
    other.Attach(new RecordingManager(true));
    // A second manager with a triple of its own, so that Stop has devices of two managers to
    // return.
    ASSERT_TRUE(m_monitor->RegisterManager(0x1234, 0x5678, 0, other));
    ASSERT_TRUE(m_monitor->Start());
    Plug(19, 0x0010);
    Plug(20, 0x5678, 0x1234);
    // The recording manager's GetDevices hands out an empty list, so its device is awaited through
    // the monitor's claim.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Listed().size() == 1 && m_monitor->IsClaimed(Node(20)); }));
    EXPECT_EQ(std::vector<std::wstring>{L"added " + Node(20) + L" 0"}, other->Calls());
    EXPECT_TRUE(yoreltest::IsThreadRunning(L"YIP Manager"));

    // Stop returns after the work is done: the removals, the empty lists and the ended threads are
    // checked at once, without waiting.
    ASSERT_TRUE(m_monitor->Stop());
    EXPECT_EQ((std::vector<std::wstring>{L"added " + Node(20) + L" 0", L"removed " + Node(20)}), other->Calls());
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Wired().empty());
    EXPECT_FALSE(yoreltest::IsThreadRunning(L"YIP Manager"));
    EXPECT_FALSE(yoreltest::IsThreadRunning(L"YIP Device"));
    EXPECT_EQ(0, m_udev.Backends());
    // A repeated Stop succeeds, and TearDown calls it once more.
    EXPECT_TRUE(m_monitor->Stop()) << "without a thread";
    m_monitor->UnRegisterManager(other);
}
} // namespace
