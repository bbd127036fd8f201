// The vote manager in a process that hosts the bus, so that it owns its
// message object: classes and students by id, the active class and its
// access code, memberships, attendance, the change events on every source
// they belong to, the 40-byte record between programs, and writes that fail
// halfway changing nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "HexText.h"
#include "RecordingLogger.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"
#include "YVMRows.h"

namespace
{
// One event as a listener saw it: its record for other programs (group,
// code, kind, ids, date) and its sender.
struct Seen
{
    // Encoded while the event is being delivered, so the tests compare plain values and need not
    // keep the event itself.
    YVMEventRecord record;
    // Compared by address only and not dereferenced, so it holds no reference.
    void* sender = nullptr;
};

// Formats group/code, kind and the three ids, for example "1/4 k3 5,7,-1" for group 1, code 4,
// kind 3, class 5 and student 7. An id slot without an object reads -1. The date is left out, so
// tests that care about it look at the record itself.
std::string Describe(const YVMEventRecord& r)
{
    return std::to_string(r.group) + "/" + std::to_string(r.code) + " k" + std::to_string(r.kind) + " " +
           std::to_string(r.ids[0]) + "," + std::to_string(r.ids[1]) + "," + std::to_string(r.ids[2]);
}

// Records the events of one source on an event host of its own.
class Recorder final : public YOSEventListenerCallback
{
public:
    // The lock, the condition variable and the list are constructed before this body runs, so an
    // event that arrives as soon as AddSource returns, or even earlier, finds them ready.
    explicit Recorder(YOSEventSource* source) : m_source(source)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
        m_host->AddSource(m_source, m_listener);
    }
    // Unhooks the source before the members go, because the listener calls back into this object
    // through a plain pointer.
    ~Recorder() override { m_host->RemoveSource(m_source, m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        // Deliveries and the waiting test share m_seen, so both sides take this lock, and each
        // delivery wakes the waiter to test its condition again.
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back({YVMManagerImpl::EncodeRecord(event), YOSEventSender(event->GetData())});
        m_changed.notify_all();
    }
    // Waits until `count` events came; answers them described.
    std::vector<std::string> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The limit turns a lost event into a failed comparison instead of a hang: after 60
        // seconds the wait ends and whatever came so far is returned.
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_seen.size() >= count; });
        std::vector<std::string> texts;
        // Returns everything seen, not just the first `count`, so a surplus event that has already
        // arrived also makes an exact comparison fail.
        for (const Seen& seen : m_seen)
            texts.push_back(Describe(seen.record));
        return texts;
    }
    // Waits until the marker was seen `count` times; answers every event.
    std::vector<std::string> WaitForMarkers(const std::string& marker, size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
            // Recounted from the start on each wake-up, because `count` is the total of markers
            // since this recorder began, not the number still to come.
            size_t seen = 0;
            for (const Seen& one : m_seen)
                seen += Describe(one.record) == marker ? 1 : 0;
            return seen >= count;
        });
        std::vector<std::string> texts;
        for (const Seen& seen : m_seen)
            texts.push_back(Describe(seen.record));
        return texts;
    }
    std::vector<Seen> All()
    {
        // Returns a copy, so the caller can walk it without the lock while further events arrive.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }

private:
    // Held so that the destructor can name the same source when it unhooks the listener.
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
};

// Repeated calls for one row are expected to give the same source object; the sender checks in the
// tests compare its address.
YDKPtr<YOSEventSource> SourceOf(YVMClass* row)
{
    YDKPtr<YOSEventSource> source;
    row->GetEventSource(&source);
    return source;
}

YDKPtr<YOSEventSource> SourceOf(YVMStudent* row)
{
    YDKPtr<YOSEventSource> source;
    row->GetEventSource(&source);
    return source;
}

std::string Text(YOSString* text)
{
    // A missing string becomes "<null>", which keeps it apart from an empty one.
    return text != nullptr ? YDKToUTF8(text->GetBuffer()) : std::string("<null>");
}

YOS_SYSTEM_TIME Day(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0)
{
    // The fields not set here, dayOfWeek among them, stay zero, which lets the tests compare whole
    // structures with memcmp.
    YOS_SYSTEM_TIME date{};
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    return date;
}

// A code no change uses, posted to know that every earlier event came.
constexpr uint32_t kMarker = 99;
// What Describe gives for PostClassEvent(nullptr, kMarker): group 0, code 99, and kind -1 because
// that code belongs to no known kind, which also leaves all three ids at -1.
const char kMarkerText[] = "0/99 k-1 -1,-1,-1";

class VoteManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The steps build on each other: the services run before the root is bound, the model
        // starts after the binding, and the manager starts last. ASSERT stops at the first
        // failure, so later steps do not run on a half-built base.
        m_pCore = CreateCore(1);
        ASSERT_TRUE(m_pCore->StartServices());
        m_pRoot = m_pCore->GetRoot();
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
        ASSERT_TRUE(YVMStartModel());
        ASSERT_TRUE(g_pYVMManager->Start());
        m_manager = g_pYVMManager;
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(m_manager->GetEventSource(&source));
        // Must follow Start(), since a manager without its message object hands out no event
        // source.
        m_events.reset(new Recorder(source));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The recorder goes first because it holds an event host, a
        // listener and the manager's source, which need the model and the services still running.
        m_events.reset();
        YVMStopModel();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->StopServices();
        m_pCore->Release();
    }

    YDKPtr<YVMClass> NewClass(const wchar_t* name, bool hidden = false)
    {
        YDKPtr<YVMClass> made;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns one. After a failure the caller gets the pointer as
        // CreateClass left it.
        EXPECT_TRUE(m_manager->CreateClass(name, hidden, &made));
        return made;
    }
    YDKPtr<YVMStudent> NewStudent(const wchar_t* first, const wchar_t* last)
    {
        YDKPtr<YVMStudent> made;
        EXPECT_TRUE(m_manager->CreateStudent(first, L"", last, 0, &made));
        return made;
    }
    // Every event posted so far, once a marker event posted last came.
    std::vector<std::string> Events()
    {
        // Relies on events arriving in the order they were posted: once this marker is in,
        // everything posted before it is in too.
        EXPECT_TRUE(g_pYVMManager->PostClassEvent(nullptr, kMarker));
        // Counts the markers sent to the current recorder. Earlier markers stay in its list, so
        // the third call has to wait for three of them.
        ++m_nMarkers;
        std::vector<std::string> mine;
        // The answer is cumulative: it holds every event since the recorder began, without the
        // markers. Tests therefore note the size first and later cut off that many entries from
        // the front.
        for (const std::string& text : m_events->WaitForMarkers(kMarkerText, m_nMarkers))
            if (text != kMarkerText)
                mine.push_back(text);
        return mine;
    }
    // Writes directly to the database, past the row objects, so no event is posted and cached
    // lists do not notice. Tests use this to set up refusing triggers and to play another
    // program's writes.
    static bool Sql(const wchar_t* statement)
    {
        YDKScopedLock lock(g_pYVMDatabase->GetLock());
        return g_pYVMDatabase->Execute(statement);
    }
    static int32_t Count(const wchar_t* statement)
    {
        YDKScopedLock lock(g_pYVMDatabase->GetLock());
        YVMQuery query(statement);
        // COUNT(*) cannot give -1, so a result that was not read does not pass for a count of
        // zero.
        int32_t value = -1;
        query.Run();
        query.GetInt(0, &value);
        return value;
    }

    // The core and the root are released by hand in TearDown. m_manager is a second pointer to the
    // global manager, which the model starts and stops, so it is not released here.
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YVMManager* m_manager = nullptr;
    std::unique_ptr<Recorder> m_events;
    // Belongs to the recorder in m_events and must go back to zero whenever that is replaced.
    size_t m_nMarkers = 0;
};

TEST_F(VoteManager, ClassesAreOneObjectPerRowAndADuplicateNameFailsWithoutEvent)
{
    YDKPtr<YVMClass> algebra = NewClass(L"Algebra");
    YDKPtr<YVMClass> duplicate;
    EXPECT_FALSE(m_manager->CreateClass(L"Algebra", 0, &duplicate));
    EXPECT_TRUE(duplicate.IsNull());
    YDKPtr<YVMClass> again, twice;
    // While `algebra` is held, each lookup by its id must give that very object, so the addresses
    // are compared and not just the ids.
    ASSERT_TRUE(m_manager->GetClass(algebra->GetID(), &again));
    ASSERT_TRUE(m_manager->GetClass(algebra->GetID(), &twice));
    EXPECT_EQ(again.Get(), algebra.Get());
    EXPECT_EQ(twice.Get(), algebra.Get());
    YDKPtr<YVMClass> missing;
    EXPECT_FALSE(m_manager->GetClass(algebra->GetID() + 100, &missing));

    YDKPtr<YOSList> classes;
    ASSERT_TRUE(m_manager->GetClasses(&classes, 1));
    EXPECT_EQ(classes->GetCount(), 1u);

    ASSERT_TRUE(m_manager->DeleteClass(algebra));
    // The row is gone for lookups although `algebra` still holds its object, so a live object does
    // not keep a deleted id findable.
    EXPECT_FALSE(m_manager->GetClass(algebra->GetID(), &again));
    // The holder's object stays usable: reads fail, writes change no row.
    YDKPtr<YOSString> name;
    EXPECT_FALSE(algebra->GetName(&name));
    const std::string id = std::to_string(algebra->GetID());
    // Just one creation (code 0) and one deletion (code 1): the refused duplicate left no trace.
    EXPECT_EQ(Events(), (std::vector<std::string>{"0/0 k0 " + id + ",-1,-1", "0/1 k0 " + id + ",-1,-1"}));
}

TEST_F(VoteManager, ActivatingGivesAccessCodesAsTheClassNeedsThem)
{
    // Three cases: a visible class with a code keeps it, a visible class without one gets a code
    // once, and a hidden class gets a new code at each activation, even over one that was set.
    YDKPtr<YVMClass> withCode = NewClass(L"With code");
    ASSERT_TRUE(withCode->SetPassword(L"4711"));
    YDKPtr<YVMClass> without = NewClass(L"Without code");
    YDKPtr<YVMClass> hidden = NewClass(L"Hidden", true);
    ASSERT_TRUE(hidden->SetPassword(L"1234"));
    // Five events so far, three creations and two code changes, which are cut off before the
    // comparison below.
    const size_t start = Events().size();

    auto code = [](YVMClass* row) {
        YDKPtr<YOSString> text;
        row->GetPassword(&text);
        return Text(text);
    };
    ASSERT_TRUE(m_manager->SetActiveClass(withCode));
    EXPECT_EQ(code(withCode), "4711");
    ASSERT_TRUE(m_manager->SetActiveClass(without));
    const std::string fresh = code(without);
    // A code made by the manager has eight characters, all digits.
    ASSERT_EQ(fresh.size(), 8u);
    EXPECT_EQ(fresh.find_first_not_of("0123456789"), std::string::npos);
    // Re-activating posts nothing and keeps the code.
    ASSERT_TRUE(m_manager->SetActiveClass(without));
    EXPECT_EQ(code(without), fresh);
    ASSERT_TRUE(m_manager->SetActiveClass(hidden));
    const std::string first = code(hidden);
    ASSERT_TRUE(m_manager->SetActiveClass(nullptr));
    YDKPtr<YVMClass> active;
    EXPECT_FALSE(m_manager->GetActiveClass(&active));
    ASSERT_TRUE(m_manager->SetActiveClass(hidden));
    // Coming back to the hidden class after no class was active gives another code than its first
    // activation did.
    EXPECT_NE(code(hidden), first);
    EXPECT_NE(first, "1234");

    std::vector<std::string> events = Events();
    events.erase(events.begin(), events.begin() + static_cast<long>(start));
    const std::string w = std::to_string(withCode->GetID()), o = std::to_string(without->GetID()),
                      h = std::to_string(hidden->GetID());
    // Where a code is made, its change (1/1) comes before the activation (0/4), so the new code is
    // announced first. The first class keeps its code and gives 0/4 alone; making no class active
    // gives 0/4 with all ids -1; activating the same class twice adds nothing.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "0/4 k0 " + w + ",-1,-1", "1/1 k0 " + o + ",-1,-1", "0/4 k0 " + o + ",-1,-1",
                          "1/1 k0 " + h + ",-1,-1", "0/4 k0 " + h + ",-1,-1", "0/4 k0 -1,-1,-1",
                          "1/1 k0 " + h + ",-1,-1", "0/4 k0 " + h + ",-1,-1"}));

    // Deleting the active class leaves it active.
    ASSERT_TRUE(m_manager->DeleteClass(hidden));
    ASSERT_TRUE(m_manager->GetActiveClass(&active));
    EXPECT_EQ(active.Get(), hidden.Get());
}

TEST_F(VoteManager, AccessCodesUpToTwentyCharactersAreKept)
{
    YDKPtr<YVMClass> row = NewClass(L"Codes");
    // Twenty-one characters, one over the limit; the twenty further down are accepted.
    EXPECT_FALSE(row->SetPassword(L"123456789012345678901"));
    EXPECT_FALSE(row->SetPassword(L""));
    // Codes that would break the connection text.
    for (const wchar_t* broken : {L"a/b", L"a:b", L"a\\b", L" abc", L"abc ", L"\tabc"})
        EXPECT_FALSE(row->SetPassword(broken)) << YDKToUTF8(broken);
    EXPECT_TRUE(row->SetPassword(L"12345678901234567890"));
    YDKPtr<YOSString> code;
    ASSERT_TRUE(row->GetPassword(&code));
    EXPECT_EQ(Text(code), "12345678901234567890");
    const std::string id = std::to_string(row->GetID());
    // One code change for the one accepted code; the eight refused ones announced nothing.
    EXPECT_EQ(Events(), (std::vector<std::string>{"0/0 k0 " + id + ",-1,-1", "1/1 k0 " + id + ",-1,-1"}));
}

TEST_F(VoteManager, MembershipsAndHandsetsAreAnnouncedOnTheManagerAndTheClass)
{
    YDKPtr<YVMClass> row = NewClass(L"Biology");
    YDKPtr<YVMStudent> ada = NewStudent(L"Ada", L"Byron");
    YDKPtr<YVMStudent> alan = NewStudent(L"Alan", L"Turing");
    // Starts after the creations, so it sees only the changes to the class, while the manager's
    // recorder also has three creations in front.
    Recorder classEvents(SourceOf(row));

    ASSERT_TRUE(row->AddStudent(ada));
    ASSERT_TRUE(row->AddStudent(ada)); // already a member: nothing posted
    YDKPtr<YOSList> members;
    ASSERT_TRUE(row->GetStudents(&members));
    EXPECT_EQ(members->GetCount(), 1u);
    ASSERT_TRUE(row->RemoveStudent(alan)); // not a member: still announced
    ASSERT_TRUE(row->SetHandsetID(ada, 17));
    int32_t handset = 0;
    ASSERT_TRUE(row->GetHandsetID(ada, &handset));
    EXPECT_EQ(handset, 17);
    // -1 takes the number away again: reading it then fails instead of answering -1. Clearing is
    // announced with the same code as setting.
    ASSERT_TRUE(row->SetHandsetID(ada, -1));
    EXPECT_FALSE(row->GetHandsetID(ada, &handset));

    YDKPtr<YOSList> classes;
    ASSERT_TRUE(alan->GetClasses(&classes));
    EXPECT_TRUE(classes->IsEmpty());
    ASSERT_TRUE(ada->GetClasses(&classes));
    EXPECT_EQ(classes->GetCount(), 1u);

    // Kind 3 carries the class first and the student second. One add, one removal and two handset
    // changes make four events, the same on both sources.
    const std::string pair = std::to_string(row->GetID()) + "," + std::to_string(ada->GetID()) + ",-1";
    const std::vector<std::string> expected{"1/2 k3 " + pair, "1/3 k3 " + std::to_string(row->GetID()) + "," +
                                                                  std::to_string(alan->GetID()) + ",-1",
                                            "1/4 k3 " + pair, "1/4 k3 " + pair};
    std::vector<std::string> events = Events();
    events.erase(events.begin(), events.begin() + 3); // the creations
    EXPECT_EQ(events, expected);
    EXPECT_EQ(classEvents.WaitFor(expected.size()), expected);
    // On the class's source the sender is that source itself and not the manager's, so a listener
    // can tell which object an event came through.
    for (const Seen& seen : classEvents.All())
        EXPECT_EQ(seen.sender, static_cast<void*>(SourceOf(row).Get()));
}

// Members without a handset number get the lowest free ones in member
// order, all in one transaction: a write refused halfway leaves every
// member as it was and announces nothing; the announcements follow the
// commit.
TEST_F(VoteManager, MissingHandsetsAreCompletedInOneTransaction)
{
    YDKPtr<YVMClass> row = NewClass(L"Physics");
    const wchar_t* names[] = {L"Ada", L"Bob", L"Carl", L"Dora", L"Eve"};
    std::vector<YDKPtr<YVMStudent>> members;
    for (const wchar_t* name : names)
    {
        members.push_back(NewStudent(name, L"Doe"));
        ASSERT_TRUE(row->AddStudent(members.back()));
    }
    // Zero is a real handset number, distinct from having none. With 0 and 2 taken, the free
    // numbers 1, 3 and 4 go to Bob, Dora and Eve in that order.
    ASSERT_TRUE(row->SetHandsetID(members[0], 0));
    ASSERT_TRUE(row->SetHandsetID(members[2], 2));
    // Thirteen events: one class, five students, five memberships and two handset numbers.
    const std::vector<std::string> before = Events();
    const wchar_t* handsets = L"SELECT COUNT(*) FROM CLASS_STUDENT WHERE HandsetID IS NOT NULL";

    // Eve's number is refused: Bob and Dora keep none either.
    ASSERT_TRUE(Sql(L"CREATE TRIGGER refuse_four BEFORE UPDATE ON CLASS_STUDENT WHEN NEW.HandsetID = 4 "
                    L"BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    int32_t completed = -1;
    EXPECT_FALSE(row->CompleteHandsetIDs(&completed));
    // The count is set to 0 on failure too and does not report the two numbers that were written
    // and then rolled back.
    EXPECT_EQ(completed, 0);
    // Only Ada and Carl have one. The numbers for Bob and Dora come before the refused 4, so this
    // shows that they were undone with it.
    EXPECT_EQ(Count(handsets), 2);
    EXPECT_EQ(Events(), before);

    ASSERT_TRUE(Sql(L"DROP TRIGGER refuse_four"));
    ASSERT_TRUE(row->CompleteHandsetIDs(&completed));
    EXPECT_EQ(completed, 3);
    const int32_t expected[] = {0, 1, 2, 3, 4};
    for (size_t i = 0; i < members.size(); ++i)
    {
        int32_t handset = -1;
        EXPECT_TRUE(row->GetHandsetID(members[i], &handset));
        EXPECT_EQ(handset, expected[i]) << i;
    }
    std::vector<std::string> events = Events();
    events.erase(events.begin(), events.begin() + static_cast<long>(before.size()));
    const auto change = [&](size_t i) {
        return "1/4 k3 " + std::to_string(row->GetID()) + "," + std::to_string(members[i]->GetID()) + ",-1";
    };
    // One event for each number given, in member order; Ada and Carl, who already had theirs, are
    // not mentioned.
    EXPECT_EQ(events, (std::vector<std::string>{change(1), change(3), change(4)}));
    // Nothing missing: nothing written, nothing announced.
    ASSERT_TRUE(row->CompleteHandsetIDs(&completed));
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Events().size(), before.size() + 3);
}

// Writes of a batch go in one transaction and are announced after its end;
// one that fails inside changes nothing and the others stand.
TEST_F(VoteManager, ABatchIsOneTransactionAnnouncedAtItsEnd)
{
    YDKPtr<YVMManagerBatch> batch;
    ASSERT_TRUE(m_manager->QueryInterface(IID_YVMManagerBatch, batch.Receive()));
    EXPECT_FALSE(batch->EndBatch()) << "none open";
    const size_t before = Events().size();
    ASSERT_TRUE(batch->BeginBatch());
    // Batches nest: each BeginBatch needs its own EndBatch, and only the outermost end closes the
    // transaction.
    ASSERT_TRUE(batch->BeginBatch());
    EXPECT_TRUE(g_pYVMDatabase->InTransaction());
    YDKPtr<YVMClass> row = NewClass(L"Chemistry");
    YDKPtr<YVMClass> twice;
    // Fails inside the open transaction without spoiling it; the student and the membership that
    // follow must still be committed.
    EXPECT_FALSE(m_manager->CreateClass(L"Chemistry", 0, &twice));
    YDKPtr<YVMStudent> ada = NewStudent(L"Ada", L"Doe");
    ASSERT_TRUE(row->AddStudent(ada));
    EXPECT_TRUE(batch->EndBatch());
    EXPECT_TRUE(g_pYVMDatabase->InTransaction()) << "the outer batch is still open";
    EXPECT_TRUE(batch->EndBatch());
    EXPECT_FALSE(g_pYVMDatabase->InTransaction());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM CLASS_STUDENT"), 1);
    const std::vector<std::string> events = Events();
    // Class, student and membership give three events. The refused duplicate gives none, and the
    // nested batch does not announce anything twice.
    ASSERT_EQ(events.size(), before + 3) << ::testing::PrintToString(events);
    EXPECT_EQ(events[before], "0/0 k0 " + std::to_string(row->GetID()) + ",-1,-1");
}

TEST_F(VoteManager, StudentFieldsAreWrittenAndAnnounced)
{
    YDKPtr<YVMStudent> row = NewStudent(L"Grace", L"Hopper");
    // Created after the student, so the creation is not among the expected events.
    Recorder own(SourceOf(row));
    ASSERT_TRUE(row->SetStudentID(4242));
    int32_t number = 0;
    ASSERT_TRUE(row->GetStudentID(&number));
    EXPECT_EQ(number, 4242);
    ASSERT_TRUE(row->SetStudentID(-1));
    // A value the row cannot hold here, to show that a failed read leaves the caller's variable
    // untouched.
    number = 7;
    EXPECT_FALSE(row->GetStudentID(&number));
    EXPECT_EQ(number, 7);
    const YOS_SYSTEM_TIME born = Day(1906, 12, 9, 13);
    ASSERT_TRUE(row->SetBirthdate(born));
    YOS_SYSTEM_TIME read{};
    ASSERT_TRUE(row->GetBirthdate(&read));
    // The hour survives as well, so a birth date is stored in full, unlike the dates of
    // attendance.
    EXPECT_EQ(std::memcmp(&read, &born, sizeof(born)), 0);
    ASSERT_TRUE(row->SetCity(L"  New York "));
    YDKPtr<YOSString> city;
    ASSERT_TRUE(row->GetCity(&city));
    // Blanks at both ends are kept as given, whereas an access code with them is refused.
    EXPECT_EQ(Text(city), "  New York ");
    YDKPtr<YOSString> address;
    // A field that was not set fails to read and does not come back as an empty text.
    EXPECT_FALSE(row->GetAddress(&address));
    ASSERT_TRUE(row->SetGender(2));
    EXPECT_FALSE(row->IsHidden());

    const std::string id = std::to_string(row->GetID()) + ",-1,-1";
    // In the order of the writes: the number set and cleared (code 0 twice), birth date (5), city
    // (7) and gender (4).
    const std::vector<std::string> expected{"2/0 k1 " + id, "2/0 k1 " + id, "2/5 k1 " + id, "2/7 k1 " + id,
                                            "2/4 k1 " + id};
    EXPECT_EQ(own.WaitFor(expected.size()), expected);
}

TEST_F(VoteManager, AttendanceIsKeptPerDayAndClass)
{
    YDKPtr<YVMClass> math = NewClass(L"Math");
    YDKPtr<YVMClass> art = NewClass(L"Art");
    YDKPtr<YVMStudent> row = NewStudent(L"Emmy", L"Noether");
    YDKPtr<YVMStudent> other = NewStudent(L"Sofia", L"K");
    const size_t start = Events().size();

    // The hour does not take part in finding the entry: the next call names the same day at hour 0
    // and counts as unchanged.
    ASSERT_TRUE(row->SetAttendance(Day(2026, 3, 2, 9), math, YVM_ATTENDANCE_PRESENT));
    ASSERT_TRUE(row->SetAttendance(Day(2026, 3, 2), math, YVM_ATTENDANCE_PRESENT)); // unchanged: silent
    ASSERT_TRUE(row->SetAttendance(Day(2026, 3, 2), art, YVM_ATTENDANCE_TARDY));
    ASSERT_TRUE(other->SetAttendance(Day(2026, 3, 2), math, YVM_ATTENDANCE_ABSENT));
    ASSERT_TRUE(other->SetAttendance(Day(2026, 3, 3), math, YVM_ATTENDANCE_EXCUSED));
    int32_t value = 0;
    ASSERT_TRUE(row->GetAttendance(Day(2026, 3, 2), art, &value));
    EXPECT_EQ(value, YVM_ATTENDANCE_TARDY);
    // Without a class any entry of that day may answer. There are two, so the test accepts either
    // value.
    ASSERT_TRUE(row->GetAttendance(Day(2026, 3, 2), nullptr, &value));
    EXPECT_TRUE(value == YVM_ATTENDANCE_PRESENT || value == YVM_ATTENDANCE_TARDY);

    YDKPtr<YOSList> dates;
    ASSERT_TRUE(math->GetAttendanceDates(&dates));
    // Math has three entries, two on 2 March and one on 3 March; the class's list names each day
    // once.
    EXPECT_EQ(dates->GetCount(), 2u);
    ASSERT_TRUE(row->GetAttendanceDates(nullptr, &dates));
    ASSERT_EQ(dates->GetCount(), 2u); // one per class on the same day
    // The list hands out base interfaces. Each date is a data object that holds one
    // YOS_SYSTEM_TIME, so the size is checked before the bytes are copied out.
    YDKPtr<YOSInterface> first;
    ASSERT_TRUE(dates->PopHead(&first));
    YOSData* data = static_cast<YOSData*>(static_cast<YOSObject*>(first.Get()));
    ASSERT_EQ(data->GetSize(), sizeof(YOS_SYSTEM_TIME));
    YOS_SYSTEM_TIME date;
    std::memcpy(&date, data->GetData(), sizeof(date));
    const YOS_SYSTEM_TIME day = Day(2026, 3, 2);
    // The hour comes back as 0 although the first write gave 9, so entries keep the day alone.
    EXPECT_EQ(std::memcmp(&date, &day, sizeof(date)), 0);

    // Setting NONE removes the entry, after which reading it fails; the removal is announced like
    // any other change.
    ASSERT_TRUE(row->SetAttendance(Day(2026, 3, 2), math, YVM_ATTENDANCE_NONE));
    EXPECT_FALSE(row->GetAttendance(Day(2026, 3, 2), math, &value));

    std::vector<std::string> events = Events();
    events.erase(events.begin(), events.begin() + static_cast<long>(start));
    const std::string r = std::to_string(row->GetID()), o = std::to_string(other->GetID()),
                      m = std::to_string(math->GetID()), a = std::to_string(art->GetID());
    // Five events for six writes, the repeated one being silent. Kind 2 carries the student first
    // and the class second, the reverse of kind 3.
    EXPECT_EQ(events, (std::vector<std::string>{"2/11 k2 " + r + "," + m + ",-1", "2/11 k2 " + r + "," + a + ",-1",
                                                "2/11 k2 " + o + "," + m + ",-1", "2/11 k2 " + o + "," + m + ",-1",
                                                "2/11 k2 " + r + "," + m + ",-1"}));
    // The record between programs carries the day.
    for (const Seen& seen : m_events->All())
    {
        // Checks the first attendance event only, then leaves the loop: it still has the hour 9 of
        // its write, while the later ones were made with hour 0.
        if (seen.record.kind != YVM_KIND_ATTENDANCE)
            continue;
        EXPECT_EQ(seen.record.date.year, 2026);
        EXPECT_EQ(seen.record.date.day, 2);
        EXPECT_EQ(seen.record.date.hour, 9);
        break;
    }
}

TEST_F(VoteManager, AWriteThatFailsHalfwayChangesNothingAndPostsNothing)
{
    YDKPtr<YVMClass> row = NewClass(L"Chemistry");
    YDKPtr<YVMStudent> student = NewStudent(L"Marie", L"Curie");
    ASSERT_TRUE(row->AddStudent(student));
    ASSERT_TRUE(student->SetAttendance(Day(2026, 1, 5), row, YVM_ATTENDANCE_PRESENT));
    const std::vector<std::string> before = Events();

    ASSERT_TRUE(Sql(L"CREATE TRIGGER refuse_attendance BEFORE INSERT ON STUDENT_ATTENDANCE "
                    L"BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger refuses the insert, so whatever the write had already done to the old entry must
    // be undone: PRESENT has to be readable afterwards.
    EXPECT_FALSE(student->SetAttendance(Day(2026, 1, 5), row, YVM_ATTENDANCE_ABSENT));
    int32_t value = 0;
    ASSERT_TRUE(student->GetAttendance(Day(2026, 1, 5), row, &value));
    EXPECT_EQ(value, YVM_ATTENDANCE_PRESENT);

    ASSERT_TRUE(Sql(L"CREATE TRIGGER refuse_student BEFORE DELETE ON STUDENT "
                    L"BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Deleting a student also removes its memberships and attendance. With the student's own row
    // refused, both dependent rows must still be there.
    EXPECT_FALSE(m_manager->DeleteStudent(student));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM CLASS_STUDENT"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM STUDENT_ATTENDANCE"), 1);

    ASSERT_TRUE(Sql(L"CREATE TRIGGER refuse_class BEFORE DELETE ON CLASS "
                    L"BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(m_manager->DeleteClass(row));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM CLASS_STUDENT"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM STUDENT_ATTENDANCE"), 1);
    YDKPtr<YVMClass> still;
    EXPECT_TRUE(m_manager->GetClass(row->GetID(), &still));
    // None of the three refused writes was announced.
    EXPECT_EQ(Events(), before);

    ASSERT_TRUE(Sql(L"DROP TRIGGER refuse_student"));
    // With its trigger gone the same deletion succeeds and takes the membership and the attendance
    // along. The other two triggers stay but concern inserts and classes.
    ASSERT_TRUE(m_manager->DeleteStudent(student));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM CLASS_STUDENT"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM STUDENT_ATTENDANCE"), 0);
}

// Objects of fixed ids for the records of every kind.
struct Fixed
{
    YDKPtr<YVMClass> classRow;
    YDKPtr<YVMStudent> student;
    YDKPtr<YVMSession> session;
    YDKPtr<YVMQuestion> question;
    Fixed()
    {
        // Built directly and not through the manager, so the ids are known in advance. All four
        // differ, so an id in the wrong slot shows in the bytes.
        classRow.Attach(new YVMClassImpl(5));
        student.Attach(new YVMStudentImpl(7));
        session.Attach(new YVMSessionImpl(9));
        question.Attach(new YVMQuestionImpl(11));
    }
};

std::string Hex(const YVMEventRecord& record)
{
    // The writer fills an array of exactly the record's size, so 40 bytes become 80 hex digits.
    uint8_t bytes[YVM_EVENT_RECORD_SIZE];
    YVMWriteEventRecord(record, bytes);
    return yoreltest::HexText(bytes, sizeof(bytes));
}

TEST_F(VoteManager, EventRecordsOfEveryKindMatchTheirBytes)
{
    Fixed f;
    YOS_SYSTEM_TIME date = Day(2026, 12, 17, 8);
    // Day() leaves this field zero; setting it makes its two bytes visible in the expected record.
    date.dayOfWeek = 4;
    struct Row
    {
        YDKPtr<YOSEvent> event;
        int32_t kind;
        int32_t ids[3];
    };
    // The kind follows from group and code: in group 0, code 4 is kind 0 but code 3 is kind 1. The
    // last two rows have no kind, and then the ids are -1 even where a class was given.
    const std::vector<Row> rows{
        {YVMManagerImpl::MakeEvent(nullptr, 0, 0, {f.classRow.Get()}), 0, {5, -1, -1}},
        {YVMManagerImpl::MakeEvent(nullptr, 0, 4, {nullptr}), 0, {-1, -1, -1}},
        {YVMManagerImpl::MakeEvent(nullptr, 0, 3, {f.student.Get()}), 1, {7, -1, -1}},
        {YVMManagerImpl::MakeAttendanceEvent(nullptr, 2, 11, f.student, date, f.classRow), 2, {7, 5, -1}},
        {YVMManagerImpl::MakeEvent(nullptr, 1, 4, {f.classRow.Get(), f.student.Get()}), 3, {5, 7, -1}},
        {YVMManagerImpl::MakeEvent(nullptr, 1, 5, {f.session.Get()}), 4, {9, -1, -1}},
        {YVMManagerImpl::MakeEvent(nullptr, 3, 3, {f.session.Get(), f.student.Get()}), 5, {9, 7, -1}},
        {YVMManagerImpl::MakeEvent(nullptr, 4, 2, {f.session.Get(), f.question.Get()}), 6, {9, 11, -1}},
        {YVMManagerImpl::MakeEvent(nullptr, 4, 7, {f.session.Get(), f.question.Get(), f.student.Get()}), 7,
         {9, 11, 7}},
        {YVMManagerImpl::MakeEvent(nullptr, 0, 9, {f.classRow.Get()}), -1, {-1, -1, -1}},
        {YVMManagerImpl::MakeEvent(nullptr, 1, 0, {}), -1, {-1, -1, -1}},
    };
    // Each row joins its pieces into 40 bytes, low byte first: group, code, kind and three ids of
    // 4 bytes each, then 16 bytes of date. In the attendance row 0b000000 is code 11, ea07 is the
    // year 2026 (0x07EA), 0c00 the month, 0400 the weekday, 1100 the day 17 and 0800 the hour. The
    // other kinds have a zero date.
    const char* const bytes[] = {
        "0000000000000000" "0000000005000000ffffffffffffffff" "00000000000000000000000000000000",
        "0000000004000000" "00000000ffffffffffffffffffffffff" "00000000000000000000000000000000",
        "0000000003000000" "0100000007000000ffffffffffffffff" "00000000000000000000000000000000",
        "020000000b000000" "020000000700000005000000ffffffff" "ea070c00040011000800000000000000",
        "0100000004000000" "030000000500000007000000ffffffff" "00000000000000000000000000000000",
        "0100000005000000" "0400000009000000ffffffffffffffff" "00000000000000000000000000000000",
        "0300000003000000" "050000000900000007000000ffffffff" "00000000000000000000000000000000",
        "0400000002000000" "06000000090000000b000000ffffffff" "00000000000000000000000000000000",
        "0400000007000000" "07000000090000000b00000007000000" "00000000000000000000000000000000",
        "0000000009000000" "ffffffffffffffffffffffffffffffff" "00000000000000000000000000000000",
        "0100000000000000" "ffffffffffffffffffffffffffffffff" "00000000000000000000000000000000",
    };
    // Events and expected bytes are matched by index, so a row added to one table needs its
    // partner in the other.
    ASSERT_EQ(rows.size(), sizeof(bytes) / sizeof(bytes[0]));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        ASSERT_FALSE(rows[i].event.IsNull()) << i;
        const YVMEventRecord record = YVMManagerImpl::EncodeRecord(rows[i].event);
        EXPECT_EQ(record.kind, rows[i].kind) << i;
        EXPECT_EQ(Hex(record), bytes[i]) << i;
        // Back through another process's decoding: same record, or none for
        // kind -1.
        YDKPtr<YOSData> data;
        // Serializing succeeds for kind -1 as well; it is the decoding side that turns such a
        // record away.
        ASSERT_TRUE(g_pYVMManager->SerializeEvent(rows[i].event, &data));
        ASSERT_EQ(data->GetSize(), YVM_EVENT_RECORD_SIZE);
        YDKPtr<YOSEvent> decoded;
        const bool made = g_pYVMManager->DeserializeEvent(data->GetData(), data->GetSize(), &decoded);
        EXPECT_EQ(made, rows[i].kind != -1) << i;
        if (made)
        {
            // Decoding rebuilds the objects from their ids alone, so encoding the result again
            // must give the same 40 bytes.
            EXPECT_EQ(Hex(YVMManagerImpl::EncodeRecord(decoded)), bytes[i]) << i;
        }
    }
}
} // namespace

namespace
{
YVMEventRecord Record(uint32_t group, uint32_t code, int32_t kind, int32_t a, int32_t b = -1, int32_t c = -1)
{
    YVMEventRecord record;
    record.group = group;
    record.code = code;
    record.kind = kind;
    record.ids[0] = a;
    record.ids[1] = b;
    record.ids[2] = c;
    return record;
}

// Decodes as if the record had come from another program and gives null when it is refused. A size
// other than 40 plays a cut or overlong message.
YDKPtr<YOSEvent> Decode(const YVMEventRecord& record, uint32_t size = YVM_EVENT_RECORD_SIZE)
{
    // One byte more than a record, so that a size of 41 still lies within the buffer.
    uint8_t bytes[YVM_EVENT_RECORD_SIZE + 1] = {};
    // The writer takes a reference to an array of exactly 40 bytes; this views the front of the
    // larger buffer as one.
    uint8_t (&exact)[YVM_EVENT_RECORD_SIZE] = *reinterpret_cast<uint8_t(*)[YVM_EVENT_RECORD_SIZE]>(bytes);
    YVMWriteEventRecord(record, exact);
    YDKPtr<YOSEvent> event;
    g_pYVMManager->DeserializeEvent(bytes, size, &event);
    return event;
}

std::vector<int32_t> MemberIds(YVMClass* row)
{
    std::vector<int32_t> ids;
    YDKPtr<YOSList> members;
    row->GetStudents(&members);
    YDKPtr<YOSInterface> item;
    // Popping empties only the list handed out: a second call still finds the members. If no list
    // was given, the result is empty.
    while (!members.IsNull() && members->PopHead(&item))
        ids.push_back(static_cast<YVMStudent*>(item.Get())->GetID());
    return ids;
}
} // namespace

TEST_F(VoteManager, BytesFromOtherProgramsAreCheckedBeforeTheyChangeAnything)
{
    YDKPtr<YVMClass> row = NewClass(L"Shared");
    yoreltest::RecordingLogger logger;
    YDKPtr<YOSDebug> kept = g_oDebug;
    // The logger lives on this stack frame, so the kept one is put back once the refusals are
    // done.
    g_oDebug.Assign(&logger);

    uint8_t id[4];
    YVMWriteClassId(row->GetID(), id);
    // Item 0 is the active class, given as a 4-byte id; this is how a choice made in another
    // program takes effect here.
    g_pYVMManager->ApplyData(0, id, 4);
    YDKPtr<YVMClass> active;
    ASSERT_TRUE(m_manager->GetActiveClass(&active));
    EXPECT_EQ(active.Get(), row.Get());
    // Wrong sizes and kinds change nothing; an unknown class makes none active.
    g_pYVMManager->ApplyData(0, id, 3);
    g_pYVMManager->ApplyData(1, id, 4);
    ASSERT_TRUE(m_manager->GetActiveClass(&active));
    EXPECT_EQ(active.Get(), row.Get());
    YVMWriteClassId(row->GetID() + 50, id);
    g_pYVMManager->ApplyData(0, id, 4);
    EXPECT_FALSE(m_manager->GetActiveClass(&active));
    YDKPtr<YOSData> value;
    ASSERT_TRUE(g_pYVMManager->GetData(0, &value));
    // No active class reads as id -1, four bytes of ff.
    EXPECT_EQ(yoreltest::HexText(value->GetData(), value->GetSize()), "ffffffff");
    EXPECT_FALSE(g_pYVMManager->GetData(1, &value));

    // One byte too few, one too many, a kind past the last one (7) and kind -1 are all refused.
    EXPECT_TRUE(Decode(Record(0, 0, 0, row->GetID()), 39).IsNull());
    EXPECT_TRUE(Decode(Record(0, 0, 0, row->GetID()), 41).IsNull());
    EXPECT_TRUE(Decode(Record(0, 0, 8, row->GetID())).IsNull());
    EXPECT_TRUE(Decode(Record(0, 0, -1, row->GetID())).IsNull());
    g_oDebug = kept;
    // One message for each of the four refused records. The logger was also in place for the
    // ApplyData calls, and they add nothing to this count.
    EXPECT_EQ(logger.Count(L"2 YVMManager: dropped"), 4u);

    // A row that is gone still gives an object of its id, which no cache keeps.
    YDKPtr<YOSEvent> gone = Decode(Record(0, 3, 1, 4711));
    ASSERT_FALSE(gone.IsNull());
    EXPECT_EQ(Describe(YVMManagerImpl::EncodeRecord(gone)), "0/3 k1 4711,-1,-1");
    YDKPtr<YVMStudent> student;
    EXPECT_FALSE(m_manager->GetStudent(4711, &student));
}

TEST_F(VoteManager, MembershipEventsFromOtherProgramsDropTheCachedMemberList)
{
    YDKPtr<YVMClass> row = NewClass(L"Physics");
    YDKPtr<YVMStudent> first = NewStudent(L"Lise", L"Meitner");
    YDKPtr<YVMStudent> second = NewStudent(L"Otto", L"Hahn");
    ASSERT_TRUE(row->AddStudent(first));
    // Also fills the cached list that the next steps rely on being out of date.
    EXPECT_EQ(MemberIds(row), (std::vector<int32_t>{first->GetID()}));
    // Another program adds a member: this one's list stays until the event.
    const std::wstring insert = L"INSERT INTO CLASS_STUDENT (ClassID, StudentID) VALUES (" +
                                std::to_wstring(row->GetID()) + L", " + std::to_wstring(second->GetID()) + L")";
    ASSERT_TRUE(Sql(insert.c_str()));
    EXPECT_EQ(MemberIds(row).size(), 1u);
    Recorder own(SourceOf(row));
    // The list is dropped during decoding: the next line sees both members without waiting, while
    // the recorder has to wait for its delivery.
    ASSERT_FALSE(Decode(Record(1, 2, 3, row->GetID(), second->GetID())).IsNull());
    EXPECT_EQ(MemberIds(row).size(), 2u);
    // Posted on the class's own source as well, the class being its sender.
    ASSERT_EQ(own.WaitFor(1).size(), 1u);
    EXPECT_EQ(own.All()[0].sender, static_cast<void*>(SourceOf(row).Get()));

    // A student event of code 3 drops the lists of the student's classes.
    ASSERT_TRUE(Sql((L"DELETE FROM CLASS_STUDENT WHERE StudentID=" + std::to_wstring(first->GetID())).c_str()));
    EXPECT_EQ(MemberIds(row).size(), 2u);
    // Names the second student, who is still a member. The whole list of the class is read anew,
    // so the first one, deleted behind its back, disappears as well.
    ASSERT_FALSE(Decode(Record(2, 3, 1, second->GetID())).IsNull());
    EXPECT_EQ(MemberIds(row), (std::vector<int32_t>{second->GetID()}));
}

TEST_F(VoteManager, WithoutItsMessageObjectAWriteStandsButNothingIsPosted)
{
    YDKPtr<YVMClass> row = NewClass(L"Before");
    // Waits until the creation has arrived, so that nothing is still under way when the manager
    // stops.
    Events();
    g_pYVMManager->Stop();
    YDKPtr<YOSEventSource> source;
    EXPECT_FALSE(m_manager->GetEventSource(&source));
    // Answers false when nothing could be posted, yet the SetName below succeeds: the result of a
    // write does not depend on its announcement.
    EXPECT_FALSE(g_pYVMManager->AnnounceClassChange(row, YVM_GROUP_CLASS, YVM_CLASS_NAME));
    ASSERT_TRUE(row->SetName(L"After"));
    YDKPtr<YOSString> name;
    ASSERT_TRUE(row->GetName(&name));
    EXPECT_EQ(Text(name), "After");
    // Started again as the owner, it announces changes once more.
    ASSERT_TRUE(g_pYVMManager->Start());
    // The old recorder listens to the source from before the stop, so it is dropped and a new one
    // is made on the source of the restarted manager.
    m_events.reset();
    ASSERT_TRUE(m_manager->GetEventSource(&source));
    m_events.reset(new Recorder(source));
    // The new recorder has not seen the earlier marker. Without this reset, Events() would wait
    // for two markers and run into the 60-second limit.
    m_nMarkers = 0;
    ASSERT_TRUE(row->SetName(L"Again"));
    // Only the second rename appears; the one made while stopped is not announced later.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1/0 k0 " + std::to_string(row->GetID()) + ",-1,-1"}));
}
