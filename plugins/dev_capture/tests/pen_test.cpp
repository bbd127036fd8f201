// Pens, styluses and erasers: identities, records, names, change events and
// the release rule, also under two threads releasing at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "CaptureTestSupport.h"
#include "YCSPenManagerImpl.h"

namespace
{
using capturetest::CaptureTest;
using capturetest::Drain;
using capturetest::EventRecorder;

// The fixture makes pens through the factory and reads back their names, registry records, event
// sources and place in the manager's list. A pen stays listed while a test holds it, so the
// returned pointers are kept in locals wherever the list or the identity of a pen matters.
class Pens : public CaptureTest
{
protected:
    // Creation is checked with EXPECT, since an ASSERT cannot be used in a function that returns a
    // value. The id, not the color, tells styluses of one pen id apart; color and width become the
    // defaults.
    YDKPtr<YCSStylus> Stylus(uint32_t penId, uint32_t flags, uint32_t stylusId, uint32_t color = 0xFF000000,
                             float width = 0.02f)
    {
        YDKPtr<YCSStylus> stylus;
        EXPECT_TRUE(m_oPenFactory->CreateStylus(penId, 0, flags, nullptr, stylusId, color, width, &stylus));
        return stylus;
    }
    YDKPtr<YCSEraser> Eraser(uint32_t penId, uint32_t flags, float size)
    {
        YDKPtr<YCSEraser> eraser;
        EXPECT_TRUE(m_oPenFactory->CreateEraser(penId, 0, flags, nullptr, size, &eraser));
        return eraser;
    }
    YDKPtr<YCSPen> Pen(uint32_t penId, uint32_t flags = 0)
    {
        YDKPtr<YCSPen> pen;
        EXPECT_TRUE(m_oPenFactory->CreatePen(penId, 0, flags, nullptr, &pen));
        return pen;
    }
    // Takes a reference and gives it back, because Release returns the count that is left. The
    // caller must hold a reference itself, or this Release could be the one that removes a pen.
    static int32_t CountOf(YOSInterface* object)
    {
        object->Retain();
        return object->Release();
    }
    static std::wstring NameOf(YCSPen* pen)
    {
        YDKPtr<YOSString> name;
        return pen->GetName(&name) ? std::wstring(name->GetBuffer()) : std::wstring(L"<none>");
    }
    // With create left false a missing record yields a null key and the lookup itself adds no
    // folder, so absence can be tested.
    static YDKRegistryKey PenRecord(const wchar_t* type, const wchar_t* key, bool create = false)
    {
        return YCSOpenGlobalFolder({L"YCS", L"Pen", type, key}, create);
    }
    static YDKPtr<YOSEventSource> SourceOf(YCSPen* pen)
    {
        YDKPtr<YOSEventSource> source;
        pen->GetEventSource(&source);
        return source;
    }
    // Counts the pens that have the bits of required and none of excluded; zero for both counts
    // the whole list.
    size_t Listed(uint32_t required, uint32_t excluded)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(m_oPens->GetPens(required, excluded, &list));
        return list->GetCount();
    }
};

TEST_F(Pens, TheFactoryHandsOutTheRegisteredPenOfAnIdentity)
{
    YDKPtr<YCSStylus> red = Stylus(1, 0, 0xFFFF0000, 0xFFFF0000, 0.02f);
    // Taken while red is the one pointer of the test, so the next call must raise it by exactly
    // one if it returns the same object.
    const int32_t count = CountOf(red);
    YDKPtr<YCSStylus> again = Stylus(1, YCS_PEN_PERSISTENT, 0xFFFF0000, 0x12345678, 0.5f);
    EXPECT_EQ(again.Get(), red.Get());
    EXPECT_EQ(CountOf(red), count + 1);
    EXPECT_EQ(again->GetColor(), 0xFFFF0000u) << "the other arguments are ignored";
    EXPECT_EQ(again->GetFlags(), 0u);

    // The temporary pen dies at the end of the statement, but red is still held, so the new pen
    // cannot have been given its address.
    EXPECT_NE(Stylus(1, 0, 0xFF0000FF).Get(), red.Get()) << "another stylus id";
    EXPECT_NE(Stylus(2, 0, 0xFFFF0000).Get(), red.Get()) << "another pen id";
    YDKPtr<YCSEraser> half = Eraser(1, 0, 0.5f);
    EXPECT_EQ(Eraser(1, 0, 0.5f).Get(), half.Get());
    // The size is compared by its bits: 0.5f is 0x3F000000 and the next float 0x3F000001, which
    // makes another eraser.
    EXPECT_NE(Eraser(1, 0, std::nextafter(0.5f, 1.0f)).Get(), half.Get()) << "a size one bit apart";
    YDKPtr<YCSPen> generic = Pen(1);
    EXPECT_EQ(Pen(1).Get(), generic.Get());
    EXPECT_EQ(generic->GetPenType(), YCS_PEN_GENERIC);
    EXPECT_EQ(half->GetPenType(), YCS_PEN_ERASER);
    EXPECT_EQ(red->GetPenType(), YCS_PEN_STYLUS);
    EXPECT_NE(generic->GetInstanceNumber(), red->GetInstanceNumber());
    yoreltest::ExpectInterfaceContract(red, {IID_YCSPen, IID_YCSStylus});
    yoreltest::ExpectInterfaceContract(half, {IID_YCSPen, IID_YCSEraser});
    yoreltest::ExpectInterfaceContract(generic, {IID_YCSPen});
}

TEST_F(Pens, APersistentStylusKeepsItsInkInTheRegistry)
{
    {
        YDKPtr<YCSStylus> stylus = Stylus(5, YCS_PEN_PERSISTENT | 0x01, 0xFFFF0000, 0xFFFF0000, 0.02f);
        EXPECT_TRUE(stylus->SetColor(0xFF00FF00));
        EXPECT_TRUE(stylus->SetWidth(0.125f));
        // The first argument names bits to clear, the second bits to set. The style becomes 0x100
        // | 0x8 (persistent) | 0x01 = 0x109.
        EXPECT_TRUE(stylus->ModifyFlags(0, 0x100));
        Drain();
        // The key is built from the pen id and the stylus id. It still says 0xFFFF0000 after the
        // ink turned to 0xFF00FF00, so a change of color does not move the record.
        YDKRegistryKey record = PenRecord(L"Stylus", L"0x00000005-0xFFFF0000-0x00000000");
        ASSERT_FALSE(record.IsNull());
        EXPECT_EQ(Value(record, L"Width"), Bytes(0.125f));
        EXPECT_EQ(Value(record, L"Color"), Bytes(uint32_t(0xFF00FF00)));
        EXPECT_EQ(Value(record, L"Style"), Bytes(uint32_t(0x109)));
    }
    // A stored style never changes bits 0x01 and 0x02.
    {
        YDKRegistryKey record = PenRecord(L"Stylus", L"0x00000005-0xFFFF0000-0x00000000");
        // 0x10A is the stored 0x109 with bit 0x01 cleared and bit 0x02 set. After the restart the
        // pen must still report 0x109: the two low bits come from the factory call, 0x100 from the
        // record.
        record.SetUInt(L"Style", 0x10A);
    }
    // The stylus and the key went out of scope with their blocks, so what the new stylus shows
    // below can come just from the registry and from the arguments of its creation.
    Restart();
    YDKPtr<YCSStylus> stylus = Stylus(5, YCS_PEN_PERSISTENT | 0x01, 0xFFFF0000, 0xFFFF0000, 0.02f);
    EXPECT_EQ(stylus->GetColor(), 0xFF00FF00u);
    EXPECT_EQ(stylus->GetWidth(), 0.125f);
    // Defaults are taken from the creation arguments and not from the record, which is why
    // RestoreDefaults can bring back 0xFFFF0000 and 0.02 over the stored ink.
    EXPECT_EQ(stylus->GetDefaultColor(), 0xFFFF0000u);
    EXPECT_EQ(stylus->GetDefaultWidth(), 0.02f);
    EXPECT_EQ(stylus->GetFlags(), 0x109u);
    EXPECT_TRUE(stylus->RestoreDefaults());
    EXPECT_EQ(stylus->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(stylus->GetWidth(), 0.02f);
}

TEST_F(Pens, AnErasersKeyCarriesTheBitsOfItsSize)
{
    YDKPtr<YCSEraser> half = Eraser(2, YCS_PEN_PERSISTENT, 0.5f);
    YDKPtr<YCSEraser> next = Eraser(2, YCS_PEN_PERSISTENT, std::nextafter(0.5f, 1.0f));
    // A different bit goes to each eraser, so if the two sizes shared a record, the styles read
    // below could not be 0x108 and 0x208.
    EXPECT_TRUE(half->ModifyFlags(0, 0x100));
    EXPECT_TRUE(next->ModifyFlags(0, 0x200));
    Drain();
    uint32_t style = 0;
    EXPECT_TRUE(PenRecord(L"Eraser", L"0x00000002-0x3F000000-0x00000000").GetUInt(L"Style", &style));
    EXPECT_EQ(style, 0x108u);
    EXPECT_TRUE(PenRecord(L"Eraser", L"0x00000002-0x3F000001-0x00000000").GetUInt(L"Style", &style));
    EXPECT_EQ(style, 0x208u);
    YDKPtr<YCSPen> generic = Pen(3, YCS_PEN_PERSISTENT);
    EXPECT_TRUE(generic->ModifyFlags(0, 0x400));
    Drain();
    // A generic pen has no stylus id or size, so its key has two groups where the others have
    // three.
    EXPECT_FALSE(PenRecord(L"Generic", L"0x00000003-0x00000000").IsNull());
}

TEST_F(Pens, NamesComeFromTheStringTableAndShowErasersInTheLocalesUnit)
{
    EXPECT_EQ(NameOf(Eraser(1, 0, 0.5f)), L"0.50 Eraser");
    EXPECT_EQ(NameOf(Eraser(1, 0, 0.25f)), L"Small Eraser");
    // The helper's default color here is 0xFF000000, so "Red" is found by the stylus id. An id
    // without a name of its own is shown in hexadecimal.
    EXPECT_EQ(NameOf(Stylus(1, 0, 0xFFFF0000)), L"Red Pen");
    EXPECT_EQ(NameOf(Stylus(1, 0, 0x12345678)), L"0x12345678 Pen");
    EXPECT_EQ(NameOf(Pen(1)), L"Pen");
    Restart(true, "fr_FR.UTF-8");
    // Sizes are kept in inches and shown in centimeters here: 0.5 * 2.54 = 1.27. The decimal point
    // and the English word stay as they are under the French locale.
    EXPECT_EQ(NameOf(Eraser(1, 0, 0.5f)), L"1.27 Eraser");
    EXPECT_EQ(NameOf(Eraser(1, 0, 1.0f)), L"Large Eraser");
}

TEST_F(Pens, SettersPostOnlyRealChanges)
{
    YDKPtr<YCSStylus> stylus = Stylus(4, 0, 0xFF000000, 0xFF000000, 0.02f);
    // One recorder hears the pen's own source, the other the manager's, which must post each
    // change again.
    EventRecorder own;
    own.Listen(SourceOf(stylus));
    EventRecorder managed;
    YDKPtr<YOSEventSource> managerSource;
    m_oPens->GetEventSource(&managerSource);
    managed.Listen(managerSource);

    struct Step
    {
        std::function<YOSBOOL()> call;
        YOSBOOL result;
        uint32_t posts; // the change's code, or 0 for none
    };
    // NaN is unequal to itself, so setting it a second time still counts as a change and posts
    // again.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The steps build on each other, so their order matters. Setting the present value succeeds
    // without an event. Trying to set the direct bit or to clear the persistent bit fails, and the
    // 0x100 asked for in the same call is not posted either. The last step clears 0x100 and sets
    // 0x1, which leaves 0x1.
    const Step steps[] = {
        {[&] { return stylus->SetColor(0xFF000000); }, 1, 0},
        {[&] { return stylus->SetColor(0xFF0000FF); }, 1, YCS_PEN_CHANGED_COLOR},
        {[&] { return stylus->SetWidth(0.02f); }, 1, 0},
        {[&] { return stylus->SetWidth(0.03f); }, 1, YCS_PEN_CHANGED_WIDTH},
        {[&] { return stylus->SetWidth(nan); }, 1, YCS_PEN_CHANGED_WIDTH},
        {[&] { return stylus->SetWidth(nan); }, 1, YCS_PEN_CHANGED_WIDTH},
        {[&] { return stylus->ModifyFlags(0, 0x100); }, 1, YCS_PEN_CHANGED_FLAGS},
        {[&] { return stylus->ModifyFlags(0, 0x100); }, 1, 0},
        {[&] { return stylus->ModifyFlags(0, YCS_PEN_DIRECT); }, 0, 0},
        {[&] { return stylus->ModifyFlags(YCS_PEN_PERSISTENT, 0x100); }, 0, 0},
        {[&] { return stylus->ModifyFlags(0x100, 0x1); }, 1, YCS_PEN_CHANGED_FLAGS},
    };
    size_t expected = 0;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        EXPECT_EQ(steps[i].call(), steps[i].result) << i;
        Drain();
        if (steps[i].posts != 0)
            ++expected;
        const std::vector<capturetest::SeenEvent> seen = own.Events();
        // The count is a running total, so an event too many shows at the step that caused it.
        // ASSERT stops the test before back() could be called on an empty vector.
        ASSERT_EQ(seen.size(), expected) << i;
        if (steps[i].posts != 0)
        {
            EXPECT_EQ(seen.back().groupAndCode, steps[i].posts) << i;
            EXPECT_EQ(managed.Count(steps[i].posts), own.Count(steps[i].posts)) << "posted again, same code " << i;
        }
    }
    EXPECT_EQ(stylus->GetFlags(), 0x1u);
    // Both recorders stop listening while the pen and the sources they listen to are still held.
    own.StopAll();
    managed.StopAll();
}

TEST_F(Pens, GetPensFiltersByTheStyleWord)
{
    YDKPtr<YCSPen> stored = Pen(1, YCS_PEN_PERSISTENT);
    YDKPtr<YCSPen> passing = Pen(2, 0);
    YDKPtr<YCSEraser> storedEraser = Eraser(3, YCS_PEN_PERSISTENT | YCS_PEN_DIRECT, 0.5f);
    EXPECT_EQ(Listed(0, 0), 3u);
    // The stored pen and the stored eraser have the bit. Excluding the direct bit as well, as done
    // below, leaves the pen alone.
    EXPECT_EQ(Listed(YCS_PEN_PERSISTENT, 0), 2u);
    EXPECT_EQ(Listed(0, YCS_PEN_PERSISTENT), 1u);
    EXPECT_EQ(Listed(YCS_PEN_PERSISTENT, YCS_PEN_DIRECT), 1u);
}

TEST_F(Pens, APenWithoutThePersistentBitNeverTouchesTheRegistry)
{
    YDKPtr<YCSStylus> stylus = Stylus(6, 0, 0xFF000000);
    stylus->SetColor(0xFF00FF00);
    stylus->SetWidth(1);
    Drain();
    // Even the parent folder of the pen records must be missing, so a record under another type or
    // key would be noticed too.
    EXPECT_TRUE(YCSOpenGlobalFolder({L"YCS", L"Pen"}, false).IsNull());
}

TEST_F(Pens, APenReleasedToThreeReferencesLeavesTheListBeforeItsRemovedEvent)
{
    EventRecorder managed;
    YDKPtr<YOSEventSource> managerSource;
    m_oPens->GetEventSource(&managerSource);
    // Detach hands the creation reference to a raw pointer, so the explicit Release below is the
    // moment the count falls from four to the system's three.
    YCSPen* pen = Pen(9).Detach();
    std::vector<bool> listedAtRemoval;
    // The list is read from inside the delivery of the event: a pen taken off the list after
    // posting would still be found here.
    managed.OnEach([&](YOSEvent* event) {
        if ((event->GetCode() & 0xFFFF) != YCS_PEN_REMOVED)
            return;
        YDKPtr<YOSList> list;
        m_oPens->GetPens(0, 0, &list);
        bool listed = false;
        YDKPtr<YOSEnumeration> items;
        list->CreateEnumeration(&items);
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            // The pointer is compared but not followed, so this holds even if the pen is already
            // freed.
            listed = listed || item == static_cast<YOSInterface*>(pen);
        }
        listedAtRemoval.push_back(listed);
    });
    managed.Listen(managerSource);
    // A second pen keeps the list from being empty, so the search for the first one has an entry
    // to walk over.
    YDKPtr<YCSPen> other = Pen(10);
    pen->Release();
    ASSERT_TRUE(managed.WaitCount(YCS_PEN_REMOVED, 1));
    // Waiting for the first event is not enough to rule out a second one; Drain lets a duplicate
    // arrive before the count is checked.
    Drain();
    EXPECT_EQ(listedAtRemoval, std::vector<bool>{false});
    EXPECT_EQ(managed.Count(YCS_PEN_REMOVED), 1u);
    // A pen that left is never found again: the factory makes a new one.
    EXPECT_EQ(Listed(0, 0), 1u);
    // The new pen is shown by the list growing from one to two, not by its address, which may be
    // that of the freed pen.
    YDKPtr<YCSPen> remade = Pen(9);
    EXPECT_EQ(Listed(0, 0), 2u);
    managed.StopAll();
}

// As for devices: just before the last outside holder claims the removal,
// another holder finds the pen, lets go of it in turn and the events of that
// are delivered. The pen leaves once, and the first release does not touch
// a pen the second one's removal may have freed.
TEST_F(Pens, AHolderComingAndGoingAsTheLastOneLetsGoLeavesOneRemoval)
{
    EventRecorder managed;
    YDKPtr<YOSEventSource> managerSource;
    m_oPens->GetEventSource(&managerSource);
    managed.Listen(managerSource);
    YCSPen* pen = Pen(30).Detach();
    int interruptions = 0;
    {
        // The inner Release reaches the same hook again. The counter lets that call return at
        // once, or the hook would go on calling itself.
        capturetest::RemovalClaimHook hook([&](void*) {
            if (interruptions++ > 0)
                return;
            YCSPen* found = g_pYCSPenManager->FindPen(30, 0);
            ASSERT_EQ(found, pen);
            // Gives back the reference FindPen added. With Drain after it, the removal and its
            // events can be complete before the outer Release goes on.
            found->Release();
            Drain();
        });
        pen->Release();
    }
    // Shows that the hook ran at all; without this the test would pass even if the interruption
    // had not taken place.
    EXPECT_GE(interruptions, 1);
    ASSERT_TRUE(managed.WaitCount(YCS_PEN_REMOVED, 1));
    Drain();
    EXPECT_EQ(managed.Count(YCS_PEN_REMOVED), 1u);
    EXPECT_EQ(Listed(0, 0), 0u);
    managed.StopAll();
}

// As for devices: an event the host took before the pen left, or one whose
// sender address a listed pen's source has taken since, is not posted again.
TEST_F(Pens, EventsTakenBeforeAPensRemovalAreIgnored)
{
    EventRecorder managed;
    YDKPtr<YOSEventSource> managerSource;
    m_oPens->GetEventSource(&managerSource);
    YDKPtr<YOSEvent> removed; // keeps the pen that left alive for the test
    managed.OnEach([&](YOSEvent* event) {
        if ((event->GetCode() & 0xFFFF) == YCS_PEN_REMOVED)
            removed.Assign(event);
    });
    managed.Listen(managerSource);
    YDKPtr<YCSPen> listed = Pen(20);
    YCSPen* gone = Pen(21).Detach();
    // Fetched while the pen is still held, since the pen must not be used through this pointer
    // after its last Release unless the removed event keeps it alive.
    YDKPtr<YOSEventSource> goneSource = SourceOf(gone);
    gone->Release();
    ASSERT_TRUE(managed.WaitCount(YCS_PEN_REMOVED, 1, gone));
    Drain();

    struct Case
    {
        YOSEventSource* sender;
        YCSPen* about;
        size_t reposted;
    };
    // An event is posted again just when sender and pen both belong to a listed pen and match each
    // other; one of the two is not enough.
    const Case cases[] = {
        {goneSource, gone, 0},
        {SourceOf(listed), gone, 0},
        {goneSource, listed, 0},
        {SourceOf(listed), listed, 1},
    };
    for (const Case& c : cases)
    {
        managed.Clear();
        YDKPtr<YOSEvent> event = capturetest::ObjectEvent(c.sender, g_nYCSPenEventType, YCS_PEN_CHANGED_FLAGS, c.about);
        ASSERT_FALSE(event.IsNull());
        // The event is handed straight to the manager, which stands for a host that took it
        // earlier and delivers it late.
        g_pYCSPenManager->OnEvent(event);
        Drain();
        EXPECT_EQ(managed.Count(YCS_PEN_CHANGED_FLAGS), c.reposted) << (c.about == gone ? "gone" : "listed");
    }
    EXPECT_EQ(Listed(0, 0), 1u);
    // The callback assigns to removed, so listening ends before that event and the pen it keeps
    // are let go.
    managed.StopAll();
    removed.Release();
}

TEST_F(Pens, TwoThreadsReleasingAtOnceUnregisterThePenOnce)
{
    EventRecorder managed;
    YDKPtr<YOSEventSource> managerSource;
    m_oPens->GetEventSource(&managerSource);
    managed.Listen(managerSource);

    constexpr int kRounds = 10000;
    // Starts each round for both threads: they wait until it reaches their own r, so their two
    // releases fall close together.
    std::atomic<int> round{0};
    std::atomic<int> released{0};
    std::atomic<YCSPen*> target{nullptr};
    auto releaser = [&] {
        for (int r = 1; r <= kRounds; ++r)
        {
            while (round.load() < r)
                std::this_thread::yield();
            target.load()->Release();
            released.fetch_add(1);
        }
    };
    std::thread first(releaser);
    std::thread second(releaser);
    int stillListed = 0;
    for (int r = 1; r <= kRounds; ++r)
    {
        // Its creation reference and one more: two beyond the system's three.
        YCSPen* pen = Pen(static_cast<uint32_t>(r)).Detach();
        // The count goes from four to five, back to four and up to five again. It does not touch
        // three here, so the removal is left to the two threads, whose releases take it from five
        // to three.
        pen->Retain();
        pen->Release();
        pen->Retain();
        // The pen is stored before the round number, so a thread that sees the new round also sees
        // its pen and not the one before.
        target.store(pen);
        round.store(r);
        // The total is two per round, for example 6 after round 3. Waiting for it keeps the next
        // pen from replacing the target too early.
        while (released.load() < 2 * r)
            std::this_thread::yield();
        // Read without Drain: the pen must be off the list as soon as both releases have returned,
        // not when its event is delivered.
        stillListed += Listed(0, 0) != 0 ? 1 : 0;
    }
    first.join();
    second.join();
    EXPECT_EQ(stillListed, 0);
    ASSERT_TRUE(managed.WaitCount(YCS_PEN_REMOVED, kRounds));
    Drain();
    // One removal for each of the 10000 pens; two threads both claiming a removal would raise the
    // count, a missed one would have failed the wait.
    EXPECT_EQ(managed.Count(YCS_PEN_REMOVED), static_cast<size_t>(kRounds));
    EXPECT_EQ(managed.Count(YCS_PEN_ADDED), static_cast<size_t>(kRounds));
    managed.StopAll();
}
} // namespace
