// The tablet device manager's tables: pad numbers, the teacher pad, one
// interactive pad, report rates, find-or-make and the release rule.
#include <atomic>
#include <functional>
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

namespace
{
// An output whose screen answers on "the GTK thread" (the test's), as the
// window system's does: any other thread queues the read and waits for the
// test to serve it. A wait that ends unserved is a stall, which is what
// would be a deadlock with the real window system.
class GtkThreadOutput final : public YTDPadOutput
{
public:
    bool GetScreenRect(YOSRECT* out) override
    {
        if (std::this_thread::get_id() == m_gtkThread)
        {
            *out = kScreen;
            return true;
        }
        std::unique_lock<std::mutex> guard(m_lock);
        const uint64_t ticket = ++m_asked;
        ++m_waiting;
        m_changed.notify_all();
        const bool served = m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_served >= ticket; });
        --m_waiting;
        if (!served)
            ++m_stalls;
        else
            *out = kScreen;
        return served;
    }
    void ReadScreenLater(std::function<void(const YOSRECT&)> done) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_later.push_back(std::move(done));
        ++m_laterAsked;
        m_changed.notify_all();
    }
    // What the GTK thread's main loop does: answers every read asked so far.
    void Serve()
    {
        std::vector<std::function<void(const YOSRECT&)>> later;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_served = m_asked;
            later.swap(m_later);
            m_changed.notify_all();
        }
        for (auto& done : later)
            done(kScreen);
    }
    // Waits until a thread waits for the GTK thread, a read is asked for
    // later beyond `laterSeen`, or `other` holds.
    void WaitForARead(uint64_t laterSeen, const std::function<bool()>& other)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(30),
                           [&] { return m_waiting > 0 || m_laterAsked > laterSeen || other(); });
    }
    void Notify()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_changed.notify_all();
    }
    uint64_t LaterAsked()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_laterAsked;
    }
    int Stalls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_stalls;
    }
    void PointerDown(uint32_t, float, float, uint32_t, uint32_t) override {}
    void PointerMove(uint32_t, float, float, uint32_t, uint32_t) override {}
    void PointerUp(uint32_t, float, float, uint32_t, uint32_t) override {}
    void KeyDown(uint32_t) override {}
    void KeyUp(uint32_t) override {}
    uint8_t GetMode() override { return 0x93; }
    void SetMode(uint8_t) override {}

    static constexpr YOSRECT kScreen = {0, 0, 1000, 500};

private:
    const std::thread::id m_gtkThread = std::this_thread::get_id();
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_asked = 0, m_served = 0, m_laterAsked = 0;
    int m_waiting = 0, m_stalls = 0;
    std::vector<std::function<void(const YOSRECT&)>> m_later;
};

struct TabletShutdownTest : PadTest
{
    GtkThreadOutput* MakeGtkManager()
    {
        auto made = std::make_unique<GtkThreadOutput>();
        GtkThreadOutput* kept = made.get();
        MakeManager(true, std::move(made));
        return kept;
    }
    // The teacher pad: enabled and interactive.
    YTDDevice* Teacher(GtkThreadOutput* gtk)
    {
        YTDDevice* pad = nullptr;
        EXPECT_TRUE(factory->CreateDevice(L"t", YTD_PRODUCT_WIRELESS_PAD, 0x61, 1000, 500, 0, 1, &pad));
        EXPECT_TRUE(pad != nullptr && pad->IsInteractive() && pad->GetEnabled(nullptr));
        gtk->Serve();
        return pad;
    }
};

// The interactive pad's last holder goes on a worker (as a network tablet
// stopping aside does) while the GTK thread shuts the module down: the
// worker's unregistering turns the pad off and remaps under the manager's
// lock, and the shutdown on the GTK thread needs that lock.
TEST_F(TabletShutdownTest, APadUnregisteringOnAWorkerDuringShutdownNeverWaitsForTheGtkThread)
{
    GtkThreadOutput* gtk = MakeGtkManager();
    YTDDevice* pad = Teacher(gtk);
    const uint64_t seen = gtk->LaterAsked();
    std::atomic<bool> released{false};
    std::thread worker([&] {
        pad->Release();
        released = true;
        gtk->Notify();
    });
    // Held where the worker asks for the screen (or has finished).
    gtk->WaitForARead(seen, [&] { return released.load(); });
    manager->RemoveAllDevices();
    gtk->Serve();
    worker.join();
    EXPECT_EQ(gtk->Stalls(), 0) << "a screen read waited for the GTK thread under the manager's lock";
    EXPECT_FALSE(manager->HasDevices());
    EXPECT_TRUE(yoreltest::WaitFor([] { return YTDLiveDevices() == 0; }));
}

// The enabled-change event remaps on the manager's event thread while the
// GTK thread releases the pad, whose unregistering waits for that event's
// dispatch to end.
TEST_F(TabletShutdownTest, TheEventThreadsRemapNeverWaitsForTheGtkThreadReleasingAPad)
{
    GtkThreadOutput* gtk = MakeGtkManager();
    YTDDevice* pad = Teacher(gtk);
    const uint64_t seen = gtk->LaterAsked();
    ASSERT_TRUE(pad->SetEnabled(1, 1, 0, YTD_ENABLE_INTERACTIVE));
    // Held where the event thread asks for the screen, after the call's own
    // remap has asked once.
    gtk->WaitForARead(seen + 1, [] { return false; });
    EXPECT_EQ(pad->Release(), 0);
    gtk->Serve();
    EXPECT_EQ(gtk->Stalls(), 0) << "the event thread's remap waited for the GTK thread";
    // The screen read later is taken up by the next pad's pen.
    YTDDevice* next = Teacher(gtk);
    EXPECT_TRUE(manager->HasTransform());
    next->Release();
    EXPECT_TRUE(yoreltest::WaitFor([] { return YTDLiveDevices() == 0; }));
}
} // namespace
