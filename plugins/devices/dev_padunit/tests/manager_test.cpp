// The tablet device manager's tables: pad numbers, the teacher pad, one
// interactive pad, report rates, find-or-make and the release rule.
#include <thread>

#include "PadTestSupport.h"

using namespace padtest;

namespace
{
struct TabletManagerTest : PadTest
{
};

TEST_F(TabletManagerTest, FirstNumberedPadIsTheTeacherAndTheNextAreStudents)
{
    MakeManager();
    std::vector<YTDDevice*> pads;
    for (uint32_t id = 1; id <= 4; ++id)
        pads.push_back(Pad(id));
    EXPECT_EQ(pads[0]->GetPadNumber(), 0);
    EXPECT_EQ(pads[0]->GetMode(), 1u);
    EXPECT_EQ(Name(pads[0]), L"Teacher Pad");
    uint32_t flags = 0;
    EXPECT_TRUE(pads[0]->GetEnabled(&flags));
    EXPECT_EQ(flags, YTD_ENABLE_TEACHER);
    EXPECT_TRUE(pads[0]->IsInteractive());
    for (uint8_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(pads[i]->GetPadNumber(), i);
        EXPECT_EQ(pads[i]->GetMode(), 0u);
        EXPECT_FALSE(pads[i]->IsInteractive());
    }
    EXPECT_EQ(Name(pads[2]), L"Pad 02");
    // The teacher wrote that a teacher exists.
    bool stored = false;
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, L"YTD", false);
    EXPECT_TRUE(key.GetBool(L"HasTeacher", &stored));
    EXPECT_TRUE(stored);
    // Teacher first, then by name.
    YDKPtr<YOSList> list;
    ASSERT_TRUE(manager->GetDevices(&list));
    ASSERT_EQ(list->GetCount(), 4u);
    YOSInterface* first = nullptr; // not retained
    list->GetHead(&first);
    EXPECT_EQ(first, static_cast<YOSInterface*>(pads[0]));
    EXPECT_TRUE(manager->HasDevices());
}

TEST_F(TabletManagerTest, StoredHasTeacherDecidesTheFirstNumber)
{
    // Stored false: the first pad is a student. A value of the wrong size
    // counts as missing: the first pad is the teacher.
    const struct
    {
        std::vector<uint8_t> bytes;
        uint8_t first;
    } cases[] = {{{0}, 1}, {{1}, 0}, {{0, 0, 0, 0}, 0}};
    for (const auto& c : cases)
    {
        StoreHasTeacher(c.bytes.data(), uint32_t(c.bytes.size()));
        MakeManager();
        YTDDevice* pad = Pad(1);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->GetPadNumber(), c.first) << c.bytes.size() << " bytes, first " << int(c.bytes[0]);
        EXPECT_EQ(pad->GetMode(), c.first == 0 ? 1u : 0u);
        TearDownManager();
    }
}

TEST_F(TabletManagerTest, UnnumberedTeacherDemotesTheNumberedTeacher)
{
    MakeManager();
    YTDDevice* teacher = Pad(1);
    YTDDevice* student = Pad(2);
    ASSERT_EQ(teacher->GetPadNumber(), 0);
    ASSERT_EQ(student->GetPadNumber(), 1);
    YTDDevice* mobile = Pad(3, false, 1);
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(mobile->GetMode(), 1u);
    EXPECT_EQ(mobile->GetPadNumber(), YTD_PAD_NONE);
    EXPECT_EQ(teacher->GetMode(), 0u);
    EXPECT_EQ(teacher->GetPadNumber(), 2);
    EXPECT_EQ(Name(teacher), L"Pad 02");
    // Stored again under its number: the next pad passes 0 (a teacher
    // exists), 1 and 2 by.
    EXPECT_EQ(Pad(4)->GetPadNumber(), 3);
    // A pad that is not numbered keeps its mode and its number.
    EXPECT_FALSE(mobile->SetMode(0));
    EXPECT_FALSE(mobile->SetPadNumber(5));
    EXPECT_EQ(mobile->GetMode(), 1u);
}

TEST_F(TabletManagerTest, OneInteractivePadAtATime)
{
    MakeManager();
    YTDDevice* a = Pad(1);
    YTDDevice* b = Pad(2);
    YTDDevice* c = Pad(3);
    EXPECT_TRUE(a->IsInteractive());
    EXPECT_TRUE(b->SetEnabled(1, 1, 0, YTD_ENABLE_INTERACTIVE));
    EXPECT_TRUE(b->IsInteractive());
    EXPECT_FALSE(a->IsInteractive());
    EXPECT_FALSE(c->IsInteractive());
    EXPECT_TRUE(c->SetEnabled(1, 1, 0, YTD_ENABLE_INTERACTIVE));
    EXPECT_FALSE(b->IsInteractive());
    uint32_t flags = 0;
    EXPECT_FALSE(b->GetEnabled(&flags));
    EXPECT_EQ(flags, 0u);
    // The teacher keeps its teacher bit.
    EXPECT_TRUE(a->GetEnabled(&flags));
    EXPECT_EQ(flags, YTD_ENABLE_TEACHER);
}

TEST_F(TabletManagerTest, ReportRateFollowsTheEnabledPads)
{
    MakeManager();
    std::vector<RecordingTessel*> tessels;
    std::vector<YTDDevice*> pads;
    for (uint32_t id = 1; id <= 7; ++id)
    {
        YTDDevice* pad = Pad(id);
        auto* tessel = new RecordingTessel();
        ASSERT_TRUE(pad->Connect(nullptr, tessel));
        tessels.push_back(tessel);
        pads.push_back(pad);
    }
    // Seven enabled (the teacher and six more): rate 1 everywhere.
    for (size_t i = 1; i < pads.size(); ++i)
        ASSERT_TRUE(pads[i]->SetEnabled(1, 0, 0, 0x01));
    for (RecordingTessel* tessel : tessels)
        EXPECT_EQ(tessel->rate, 1u);
    // Two disabled: five left, rate 2 on the enabled ones.
    pads[5]->SetEnabled(0, 0, 0, 0x01);
    pads[6]->SetEnabled(0, 0, 0, 0x01);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(tessels[i]->rate, 2u) << i;
    // A rate already right is not sent again.
    const uint32_t calls = tessels[0]->rateCalls;
    pads[1]->SetEnabled(1, 0, 0, 0x01);
    EXPECT_EQ(tessels[0]->rateCalls, calls);
    // EnableDevice reaches the connection's tablet protocol.
    EXPECT_TRUE(manager->EnableDevice(3, 1));
    EXPECT_EQ(tessels[2]->enables, std::vector<uint32_t>{1});
    EXPECT_FALSE(manager->EnableDevice(99, 1));
    for (YTDDevice* pad : pads)
        pad->Disconnect();
    for (RecordingTessel* tessel : tessels)
        EXPECT_EQ(tessel->Release(), 0);
}

TEST_F(TabletManagerTest, FindOrMakeNumbersAndLimit)
{
    MakeManager();
    YTDDevice* teacher = Pad(1);
    YTDDevice* again = nullptr;
    ASSERT_TRUE(factory->CreateDevice(L"x", YTD_PRODUCT_WIRELESS_PAD, 1, 10, 10, 0, 1, &again));
    EXPECT_EQ(again, teacher);
    again->Release();
    // With 1 and 3 taken the next is 2.
    YTDDevice* one = Pad(2);
    YTDDevice* two = Pad(3);
    ASSERT_TRUE(two->SetPadNumber(3));
    EXPECT_EQ(one->GetPadNumber(), 1);
    EXPECT_EQ(Pad(4)->GetPadNumber(), 2);
    // Up to 100 numbered pads; the 101st is refused, an unnumbered one is not.
    for (uint32_t id = 5; id <= 100; ++id)
        ASSERT_NE(Pad(id), nullptr) << id;
    EXPECT_EQ(Pad(101), nullptr);
    EXPECT_NE(Pad(102, false), nullptr);
}

TEST_F(TabletManagerTest, RefusedValuesChangeNothingAndPostNothing)
{
    MakeManager();
    Pad(1);
    YTDDevice* pad = Pad(2);
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(pad->GetEventSource(&source));
    EventLog log;
    log.Watch(source);
    EXPECT_FALSE(pad->SetPadNumber(100));
    EXPECT_FALSE(pad->SetPadNumber(250));
    EXPECT_FALSE(pad->SetMode(2));
    EXPECT_EQ(pad->GetPadNumber(), 1);
    EXPECT_EQ(pad->GetMode(), 0u);
    // A marker event: nothing came before it.
    pad->SetName(L"marker");
    EXPECT_EQ(log.WaitFor(0x100 | YTD_DEVICE_CHANGED_NAME), std::vector<uint32_t>{0x100});
    // An accepted number posts name and number changes.
    EXPECT_TRUE(pad->SetPadNumber(7));
    const auto seen = log.WaitFor(0x100 | YTD_DEVICE_CHANGED_PAD_NUMBER);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x100, 0x102}));
    EXPECT_EQ(Name(pad), L"Pad 07");
}

TEST_F(TabletManagerTest, ManagerEventsAddAndRemove)
{
    MakeManager();
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(manager->GetEventSource(&source));
    EventLog log;
    log.Watch(source);
    YTDDevice* pad = nullptr;
    ASSERT_TRUE(factory->CreateDevice(L"x", YTD_PRODUCT_WIRELESS_PAD, 9, 10, 10, 0, 1, &pad));
    EXPECT_FALSE(log.WaitFor(YTD_DEVICE_ADDED).empty());
    EXPECT_EQ(pad->Release(), 0);
    EXPECT_FALSE(log.WaitFor(YTD_DEVICE_REMOVED).empty());
    EXPECT_FALSE(manager->HasDevices());
    EXPECT_TRUE(yoreltest::WaitFor([] { return YTDLiveDevices() == 0; }));
}

TEST_F(TabletManagerTest, ConcurrentReleasesUnregisterOnce)
{
    MakeManager();
    const uint64_t before = YTDUnregistrations();
    const uint64_t madeBefore = YTDDevicesMade();
    constexpr int kRounds = 10000;
    for (int round = 0; round < kRounds; ++round)
    {
        YTDDevice* pad = nullptr;
        ASSERT_TRUE(factory->CreateDevice(L"x", YTD_PRODUCT_WIRELESS_PAD, 5000, 10, 10, 0, 0, &pad));
        pad->Retain();
        // A lookup racing the releases gets either the live device or a new one.
        std::thread first([pad] { pad->Release(); });
        std::thread second([pad] { pad->Release(); });
        YTDDevice* looked = nullptr;
        ASSERT_TRUE(factory->CreateDevice(L"x", YTD_PRODUCT_WIRELESS_PAD, 5000, 10, 10, 0, 0, &looked));
        first.join();
        second.join();
        looked->Release();
    }
    EXPECT_TRUE(yoreltest::WaitFor([&] { return YTDLiveDevices() == 0; }));
    // Every device made was unregistered exactly once.
    EXPECT_EQ(YTDUnregistrations() - before, YTDDevicesMade() - madeBefore);
    EXPECT_FALSE(manager->HasDevices());
}
} // namespace
