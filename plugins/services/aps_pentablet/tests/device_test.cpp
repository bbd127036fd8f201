// The USB layer against fake tablets: claiming at one scan, products that
// are not the suite's tablet, unplugging and plugging in again, a bus entry
// reused by another tablet, stopping while tablets are read, short reports,
// and the tablet shown on the device system's wired hub while it is read.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "TabletCoreTest.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKString.h"
#include "YHDHub.h"
#include "YHDModel.h"
#include "YSATabletDeviceManagerLinux.h"

namespace
{
using tablettest::TabletIds;

// Each report as "<tablet> <length> <eight hex bytes>"; the tablets ended.
class RecordingCallback final : public YSATabletDeviceManagerCallback
{
public:
    void OnTabletReport(uint32_t tablet, const uint8_t* report, uint32_t length) override
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%u %u %02x %02x %02x %02x %02x %02x %02x %02x", tablet, length, report[0],
                      report[1], report[2], report[3], report[4], report[5], report[6], report[7]);
        std::lock_guard<std::mutex> guard(m_lock);
        m_reports.push_back(text);
    }
    void OnTabletEnded(uint32_t tablet) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ended.push_back(tablet);
    }
    std::vector<std::string> Reports()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_reports;
    }
    size_t Ended()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_ended.size();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_reports;
    std::vector<uint32_t> m_ended;
};

size_t ReaderThreads()
{
    size_t count = 0;
    YDKPtr<YOSList> threads;
    if (!g_oThreadManager->GetThreads(0, 0, &threads) || threads.IsNull())
        return 0;
    for (;;)
    {
        YDKPtr<YOSInterface> item;
        YDKPtr<YOSThread> thread;
        YDKPtr<YOSString> name;
        if (!threads->PopHead(&item) || item.IsNull())
            break;
        if (item->QueryInterface(IID_YOSThread, reinterpret_cast<void**>(thread.Receive())) && !thread.IsNull() &&
            thread->IsRunning() && thread->GetName(&name) && !name.IsNull() &&
            std::wstring(name->GetBuffer()) == L"Tablet USB Read Thread")
            ++count;
    }
    return count;
}

class TabletDevices : public tablettest::TabletCoreTest
{
protected:
    void TearDown() override
    {
        if (!manager.IsNull())
            manager->Stop();
        manager.Release();
        TabletCoreTest::TearDown();
    }
    void Start()
    {
        manager.Attach(new YSATabletDeviceManagerLinux(&callback, YBS_HARDWARE_VENDOR_ID));
        ASSERT_TRUE(manager->Start());
    }
    // The record id the log names for each claimed file name, in order.
    std::vector<std::pair<std::string, std::string>> Claimed()
    {
        std::vector<std::pair<std::string, std::string>> claimed;
        const std::wstring text = L"starting read thread (";
        for (const std::wstring& record : logger.Records())
        {
            const size_t file = record.find(text);
            const size_t id = record.find(L"(id=");
            if (file == std::wstring::npos || id == std::wstring::npos)
                continue;
            const std::wstring name = record.substr(file + text.size(), record.find(L')', file) - file - text.size());
            const std::wstring number = record.substr(id + 4, record.find(L')', id) - id - 4);
            claimed.emplace_back(std::string(name.begin(), name.end()), std::string(number.begin(), number.end()));
        }
        return claimed;
    }
    bool ReportsReach(size_t count)
    {
        return Pump([&] { return callback.Reports().size() >= count; });
    }

    RecordingCallback callback;
    YDKPtr<YSATabletDeviceManagerLinux> manager;
};

TEST_F(TabletDevices, TwoTabletsAreClaimedByOneScanEachWithItsOwnReader)
{
    usb->PlugAll({{"004", TabletIds()}, {"005", TabletIds()}});
    Start();
    // Claimed by the scan Start ran, before any tick.
    EXPECT_EQ(usb->Count("claim 001/004"), 1u);
    EXPECT_EQ(usb->Count("claim 001/005"), 1u);
    EXPECT_EQ(logger.Count(L"New Tablet Device Found: 001, 004\n"), 1u);
    EXPECT_EQ(logger.Count(L"New Tablet Device Found: 001, 005\n"), 1u);
    std::vector<std::pair<std::string, std::string>> claimed = Claimed();
    ASSERT_EQ(claimed.size(), 2u);
    std::sort(claimed.begin(), claimed.end());
    EXPECT_EQ(claimed[0].first, "004");
    EXPECT_EQ(claimed[1].first, "005");
    EXPECT_NE(claimed[0].second, claimed[1].second);
    EXPECT_TRUE(Pump([] { return ReaderThreads() == 2; }));

    // Each reader hands its own tablet's reports on.
    usb->Send("004", "10 01 40 1f 70 17");
    usb->Send("005", "05 04 00 07");
    ASSERT_TRUE(ReportsReach(2));
    std::vector<std::string> reports = callback.Reports();
    std::sort(reports.begin(), reports.end());
    std::vector<std::string> wanted = {claimed[0].second + " 6 10 01 40 1f 70 17 00 00",
                                       claimed[1].second + " 4 05 04 00 07 00 00 00 00"};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(reports, wanted);

    // Later scans leave claimed tablets alone.
    PumpFor(std::chrono::milliseconds(2300));
    EXPECT_EQ(usb->Count("open 001/004"), 1u);
    EXPECT_EQ(ReaderThreads(), 2u);
}

TEST_F(TabletDevices, AShortReportShowsNothingOfTheOneBefore)
{
    usb->Plug("004");
    Start();
    usb->Send("004", "10 01 40 1f 70 17 aa bb");
    usb->Send("004", "10 02");
    ASSERT_TRUE(ReportsReach(2));
    EXPECT_EQ(callback.Reports()[1].substr(2), "2 10 02 00 00 00 00 00 00");
}

// Whatever keeps a device with the tablet's ids from being the tablet: it is
// closed and met again at every scan. One that does not open is not logged.
TEST_F(TabletDevices, DevicesThatAreNotTheTabletAreClosedAndMetAgainAtEveryScan)
{
    const std::map<std::string, std::string> refused = {
        {"005", TabletIds() + "\tname=Other Tablet"},
        {"006", TabletIds() + "\tmanufacturer=other"},
        {"007", TabletIds() + "\tclaim=fail"},
        {"008", TabletIds() + "\tconfig=fail"},
    };
    for (const auto& device : refused)
        usb->Plug(device.first, device.second);
    usb->Plug("009", TabletIds() + "\topen=fail");
    // Another product of the vendor is not even opened.
    std::string other = TabletIds();
    other.replace(other.find("product=0030"), 12, "product=0031");
    usb->Plug("010", other);
    Start();
    ASSERT_TRUE(Pump([&] { return logger.Count(L"Unable to claim interface for device '005'\n") >= 3; }));
    for (const auto& device : refused)
    {
        EXPECT_GE(logger.Count(L"Unable to claim interface for device '" + std::wstring(device.first.begin(), device.first.end()) + L"'\n"),
                  3u)
            << device.first;
        EXPECT_GE(usb->Count("close 001/" + device.first), 3u) << device.first;
        EXPECT_EQ(usb->Count("reset 001/" + device.first), 0u) << device.first;
    }
    EXPECT_EQ(logger.Count(L"'009'"), 0u);
    EXPECT_GE(logger.Count(L"New Tablet Device Found: 001, 009\n"), 3u);
    EXPECT_EQ(logger.Count(L"010"), 0u);
    EXPECT_EQ(usb->Count("open 001/010"), 0u);
    EXPECT_EQ(ReaderThreads(), 0u);
}

TEST_F(TabletDevices, AnUnpluggedTabletIsDroppedAndReadAgainOncePluggedIn)
{
    usb->Plug("004");
    Start();
    ASSERT_TRUE(Pump([] { return ReaderThreads() == 1; }));
    usb->Unplug("004");
    ASSERT_TRUE(Pump([&] { return logger.Count(L"Tablet disconnected\n") == 1; }));
    EXPECT_EQ(logger.Count(L"Tablet Read Error: (19) "), 1u);
    EXPECT_TRUE(Pump([&] { return usb->Count("close 001/004") == 1 && ReaderThreads() == 0; }));
    EXPECT_EQ(usb->Count("reset 001/004"), 1u);
    EXPECT_EQ(callback.Ended(), 1u);

    // Back: a new reader at a later tick (once a second; a loaded machine
    // only makes it later).
    const auto plugged = std::chrono::steady_clock::now();
    usb->Plug("004");
    ASSERT_TRUE(Pump([&] { return usb->Count("claim 001/004") == 2; }));
    EXPECT_LT(std::chrono::steady_clock::now() - plugged, std::chrono::seconds(10));
    usb->Send("004", "05 04 00 07");
    EXPECT_TRUE(ReportsReach(1));
    EXPECT_EQ(Claimed().size(), 2u);
}

// The tablet that leaves gives its libusb entry to the one plugged in at the
// same moment, while its own record is still listed.
TEST_F(TabletDevices, ATabletOnTheEntryOfOneJustUnpluggedIsClaimed)
{
    usb->Plug("004");
    Start();
    ASSERT_EQ(usb->Count("claim 001/004"), 1u);
    usb->Remove("004");
    usb->Plug("005");
    ASSERT_TRUE(Pump([&] { return usb->Count("claim 001/005") == 1; }));
    usb->Send("005", "05 04 00 07");
    EXPECT_TRUE(ReportsReach(1));
    EXPECT_TRUE(Pump([&] { return usb->Count("close 001/004") == 1 && ReaderThreads() == 1; }));
}

TEST_F(TabletDevices, StopEndsEveryReaderWithinOneReadAndResetsAndClosesEachTablet)
{
    usb->PlugAll({{"004", TabletIds()}, {"005", TabletIds()}});
    Start();
    ASSERT_TRUE(Pump([] { return ReaderThreads() == 2; }));
    const auto stopping = std::chrono::steady_clock::now();
    ASSERT_TRUE(manager->Stop());
    const auto took = std::chrono::steady_clock::now() - stopping;
    // Reads wait 20 ms at most: a stop that waited for a scan tick or a
    // read without end would take seconds.
    EXPECT_LT(took, std::chrono::milliseconds(900))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(ReaderThreads(), 0u);
    for (const char* name : {"001/004", "001/005"})
    {
        EXPECT_EQ(usb->Count(std::string("reset ") + name), 1u) << name;
        EXPECT_EQ(usb->Count(std::string("close ") + name), 1u) << name;
    }
    EXPECT_EQ(logger.Count(L"Tablet disconnected\n"), 2u);
    EXPECT_EQ(logger.Count(L"Tablet Read Error"), 0u);
    // Stopped: no scan claims them again.
    PumpFor(std::chrono::milliseconds(1300));
    EXPECT_EQ(usb->Count("claim 001/004"), 1u);
}

TEST_F(TabletDevices, ATabletShowsOnTheWiredHubWhileItIsRead)
{
    g_nYHDEventType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
    YDKPtr<YHDHubManagerImpl> hubs;
    hubs.Attach(new YHDHubManagerImpl());
    g_pYHDHubManager = hubs.Get();
    YDKPtr<YHDHubFactoryImpl> factory;
    factory.Attach(new YHDHubFactoryImpl());
    ASSERT_TRUE(m_pRoot->RegisterInterface(IID_YHDHubFactory, static_cast<YHDHubFactory*>(factory.Get())));
    YDKPtr<YHDHub> wired;
    ASSERT_TRUE(factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &wired));
    const auto listed = [&] {
        std::vector<uint32_t> products;
        YDKPtr<YOSList> devices;
        if (wired->GetDevices(&devices) && !devices.IsNull())
            for (;;)
            {
                YDKPtr<YOSInterface> item;
                YDKPtr<YHDDevice> device;
                if (!devices->PopHead(&item) || item.IsNull())
                    break;
                if (item->QueryInterface(IID_YHDDevice, reinterpret_cast<void**>(device.Receive())))
                    products.push_back(device->GetProductID());
            }
        return products;
    };
    EXPECT_TRUE(listed().empty());
    usb->Plug("004");
    Start();
    EXPECT_TRUE(Pump([&] { return listed() == std::vector<uint32_t>{0x30001}; }));
    ASSERT_TRUE(manager->Stop());
    EXPECT_TRUE(Pump([&] { return listed().empty(); }));

    m_pRoot->UnregisterInterface(IID_YHDHubFactory);
    wired.Release();
    hubs->RemoveAllHubs();
    g_pYHDHubManager = nullptr;
    factory.Release();
    hubs.Release();
}
} // namespace

namespace
{
TEST(TabletUdevRule, TheStagedRuleLetsTheSeatsUserOpenTheTablet)
{
    std::ifstream rule(yoreltest::StageDir() + "/udev/70-yorel-hardware.rules");
    ASSERT_TRUE(rule.good());
    const std::string text((std::istreambuf_iterator<char>(rule)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ATTR{idProduct}==\"0001|0003|0005|0006|000a|0010|0030\", TAG+=\"uaccess\""), std::string::npos);
}
} // namespace
