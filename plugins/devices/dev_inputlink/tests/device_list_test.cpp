// The HID device list on the test clock, and its hot-plug thread on the
// fake udev (and once on the real one, which has nothing plugged in).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "YBSFakeConnection.h"
#include "YBSHIDDeviceManager.h"
#include "YBSHardware.h"
#include "YBSManualClock.h"
#include "YBSSimTest.h"

namespace
{
using ybstest::FakeUdev;
using ybstest::SimNode;
using ybstest::WaitUntil;

// Five bytes hold at most four characters and the terminating zero, which the conversion to
// std::string needs to find the end.
std::string Vendor()
{
    char text[5];
    YBSHardwareVendorText(text);
    return text;
}

// Widens the simulated node path character by character, which is enough for plain ASCII such as
// /dev/bus/usb/001/009, so that it compares equal to the list's wide paths.
std::wstring Node(uint8_t bus, uint8_t address)
{
    const std::string node = SimNode(bus, address);
    return std::wstring(node.begin(), node.end());
}

class HIDDeviceListTest : public ybstest::SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        m_list.Attach(new YBSHIDDeviceManagerImpl(&m_clock));
    }
    void TearDown() override
    {
        // Called in every teardown, so the hot-plug thread is stopped even when an ASSERT left the
        // test early. Tests that never started it or have stopped it already can call it again.
        m_list->UnInitialize();
        m_list.Release();
        SimTest::TearDown();
    }
    bool Available(const std::wstring& path)
    {
        YBSDeviceInfo info{};
        return m_list->Find(path, &info) && info.available == 1;
    }

    ybstest::ManualClock m_clock;
    YDKPtr<YBSHIDDeviceManagerImpl> m_list;
};

TEST_F(HIDDeviceListTest, AllocatesInPathOrderAndGivesBackOnlyAfterThePause)
{
    // Added in the reverse of path order: 002/001 goes in first, yet 001/009 must come out first.
    m_list->AddDevice(Node(2, 1));
    m_list->AddDevice(Node(1, 9));
    std::wstring path;
    ASSERT_TRUE(m_list->AllocateDevice(&path));
    EXPECT_EQ(Node(1, 9), path);
    ASSERT_TRUE(m_list->AllocateDevice(&path));
    EXPECT_EQ(Node(2, 1), path);
    EXPECT_FALSE(m_list->AllocateDevice(&path));
    EXPECT_EQ(1u, m_log.Count(L"0 HID device Allocated: '/dev/bus/usb/001/009'"));

    // Released, the device waits 5000 ms on the clock before it goes again.
    EXPECT_TRUE(m_list->ReleaseDevice(Node(1, 9)));
    EXPECT_EQ(1u, m_log.Count(L"0 HID device Released: '/dev/bus/usb/001/009'"));
    // Tests both sides of the limit: at 4999 ms the device is still refused, and one more
    // millisecond makes exactly 5000, which is enough.
    m_clock.Advance(4999);
    EXPECT_FALSE(m_list->AllocateDevice(&path));
    m_clock.Advance(1);
    ASSERT_TRUE(m_list->AllocateDevice(&path));
    EXPECT_EQ(Node(1, 9), path);

    // An unknown path changes nothing; a remove of an unknown one logs
    // nothing.
    EXPECT_TRUE(m_list->ReleaseDevice(Node(7, 7)));
    const size_t before = m_log.Records().size();
    m_list->RemoveDevice(Node(7, 7));
    EXPECT_EQ(before, m_log.Records().size());
    // Both devices are handed out at this point and still count: allocating marks an entry as
    // taken and does not remove it.
    EXPECT_EQ(2u, m_list->Count());
}

TEST_F(HIDDeviceListTest, AnAddOfAPresentDeviceKeepsAStreamsHoldOnIt)
{
    m_list->AddDevice(Node(1, 2));
    std::wstring path;
    ASSERT_TRUE(m_list->AllocateDevice(&path));
    m_list->AddDevice(Node(1, 2));
    EXPECT_EQ(1u, m_log.Count(L"2 New device '/dev/bus/usb/001/002' already in device list"));
    EXPECT_FALSE(Available(path));
    EXPECT_FALSE(m_list->AllocateDevice(&path));

    // A released device that is added again is available at once.
    m_list->ReleaseDevice(path);
    // The clock has not moved since the release, so it is the add that ends the pause early.
    m_list->AddDevice(path);
    EXPECT_TRUE(m_list->AllocateDevice(&path));

    // Removed while held, it is gone.
    m_list->RemoveDevice(path);
    EXPECT_EQ(0u, m_list->Count());
    EXPECT_EQ(1u, m_log.Count(L"0 Removing HID device: '/dev/bus/usb/001/002'"));
}

TEST_F(HIDDeviceListTest, TheHotPlugThreadScansThenFollowsAddAndRemove)
{
    EXPECT_TRUE(m_list->UnInitialize()) << "without Initialize";
    // A two-interface device comes twice in the scan; a product 0004 and a
    // foreign vendor not at all.
    const YBSUdevDevice two = FakeUdev::Device(1, 4, Vendor(), "0003");
    m_udev.AddScanEntry(two);
    m_udev.AddScanEntry(two);
    m_udev.AddScanEntry(FakeUdev::Device(1, 5, Vendor(), "0004"));
    m_udev.AddScanEntry(FakeUdev::Device(1, 6, "1234", "0003"));
    ASSERT_TRUE(m_list->Initialize());
    EXPECT_TRUE(m_list->Initialize()) << "running already";
    // The scan runs on the hot-plug thread, so its result has to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return m_list->Count() == 1; }));
    EXPECT_TRUE(Available(Node(1, 4)));
    EXPECT_EQ(1u, m_log.Count(L"2 New device '/dev/bus/usb/001/004' already in device list"));

    struct Event
    {
        const char* action;
        YBSUdevDevice device;
    };
    // A node without vendor and product, for the log line about missing ids.
    YBSUdevDevice noIds;
    noIds.node = SimNode(1, 8);
    // Two of the seven events change the list: the add of 2/3 and the remove of 1/4. "00050"
    // begins like the accepted "0005" and is refused, so products are compared whole. The removes
    // carry empty ids, so a device must be found by its node alone.
    const Event events[] = {
        {"add", FakeUdev::Device(2, 3, Vendor(), "0005")}, {"add", FakeUdev::Device(2, 4, Vendor(), "0004")},
        {"add", FakeUdev::Device(2, 5, Vendor(), "00050")}, {"add", noIds},
        {"change", FakeUdev::Device(2, 6, Vendor(), "0003")}, {"remove", FakeUdev::Device(1, 4, "", "")},
        {"remove", FakeUdev::Device(9, 9, "", "")}};
    for (const Event& event : events)
        m_udev.Post(event.action, event.device);
    ASSERT_TRUE(WaitUntil([&] { return m_udev.Received() == 7; }));
    // The count is 1 both before and after the events, as one device leaves and one comes. The new
    // node being available is what shows that they were applied.
    ASSERT_TRUE(WaitUntil([&] { return m_list->Count() == 1 && Available(Node(2, 3)); }));
    EXPECT_EQ(1u, m_log.Count(L"0 Ignoring udev 'add' event without ids or node"));
    // This one record belongs to 1/4; the remove of the unknown 9/9 must add none.
    EXPECT_EQ(1u, m_log.Count(L"Removing HID device"));

    EXPECT_TRUE(m_list->UnInitialize());
    EXPECT_TRUE(m_list->ThreadEnded());
    EXPECT_EQ(0, m_udev.Backends());
}

TEST_F(HIDDeviceListTest, WithoutUdevTheListStillWorksAndStops)
{
    m_udev.FailCreate(true);
    ASSERT_TRUE(m_list->Initialize());
    // Initialize still reports success; the thread finds that it has no udev and ends by itself.
    // Adding, allocating and UnInitialize must not depend on it.
    ASSERT_TRUE(WaitUntil([&] { return m_list->ThreadEnded(); }));
    EXPECT_EQ(1u, m_log.Count(L"2 Can't create udev"));
    m_list->AddDevice(Node(1, 1));
    std::wstring path;
    EXPECT_TRUE(m_list->AllocateDevice(&path));
    EXPECT_TRUE(m_list->UnInitialize());
}

TEST_F(HIDDeviceListTest, RealUdevScansAndStopsWithoutComplaint)
{
    YBSSetUdevBackendFactory(nullptr);
    ASSERT_TRUE(m_list->Initialize());
    // The scan has run once the thread sits in its loop; stopping goes
    // through the pipe either way.
    EXPECT_TRUE(m_list->UnInitialize());
    EXPECT_EQ(0u, m_list->Count());
    for (const std::wstring& record : m_log.Records())
        EXPECT_EQ(L'0', record[0]) << std::string(record.begin(), record.end());
}
} // namespace

namespace
{
TEST(HardwareRuleTest, TheStagedUdevRuleNamesTheBuildsVendor)
{
    const char* stage = std::getenv("YOREL_STAGE");
    // Stops here when the variable is unset, as building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(nullptr, stage);
    std::ifstream rule(std::string(stage) + "/udev/70-yorel-hardware.rules");
    ASSERT_TRUE(rule.good());
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(rule)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("ATTR{idVendor}==\"" + Vendor() + "\""));
    EXPECT_NE(std::string::npos, text.find("TAG+=\"uaccess\""));
}
} // namespace
