// The scheduler headless: a clock the tests set, due checks run directly,
// and the task record read back as another program reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "YCETaskCoreImpl.h"
#include "YCETaskManagerImpl.h"
#include "YCETaskRecord.h"
#include "YCETaskTime.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YorelTestSupport.h"

namespace
{
// The third field of the record is the day of the week, left at 0. Nothing is checked, so a case
// can pass day 15 + 140 or month 10 + 4 to be normalised.
YOS_SYSTEM_TIME Time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0,
                     uint16_t second = 0)
{
    return {year, month, 0, day, hour, minute, second, 0};
}

std::string Text(const YOS_SYSTEM_TIME& t)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// Only the first byte of Data4 differs between test ids, and Runs counts by that byte.
YOSGUID Id(uint8_t n)
{
    return {0x1234ABCDu, 0x00EF, 0x0A0B, {n, 1, 2, 3, 4, 5, 6, 0xFE}};
}

// Counts the runs of each task id.
class Runs final : public YCETaskCallback
{
public:
    // Locked because the scheduler's thread can call this while the test reads the counts.
    void OnTaskRun(const YOSGUID& id) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_runs[id.Data4[0]];
    }
    int Of(uint8_t n)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_runs[n];
    }

private:
    std::mutex m_lock;
    std::map<uint8_t, int> m_runs;
};

class TaskSchedulerTest : public ::testing::Test
{
protected:
    TaskSchedulerTest()
    {
        // NewScheduler uses g_oEventFactory at once, so the kit has to be there first; the
        // destructor goes the other way round.
        m_kit.reset(new YDKModule(m_core.Root(), nullptr));
        m_scheduler = NewScheduler();
    }
    ~TaskSchedulerTest() override
    {
        if (m_scheduler != nullptr)
        {
            // Close comes first because tasks and queued events hold the scheduler: Release alone
            // might not end it or its thread.
            m_scheduler->Close();
            m_scheduler->Release();
        }
        m_kit.reset();
    }

    // The caller owns the result and must Close and Release it. The clock captures the fixture, so
    // no due check may run on the scheduler once the fixture is gone.
    YCETaskManagerImpl* NewScheduler()
    {
        YCETaskManagerImpl* scheduler =
            new YCETaskManagerImpl(g_oEventFactory->RegisterEventType(&YCE_EVENT_TYPE_TASK),
                                   g_oEventFactory->RegisterEventType(&YCE_EVENT_TYPE_TASK_TIMER));
        scheduler->SetClock([this] {
            std::lock_guard<std::mutex> guard(m_clockLock);
            return m_now;
        });
        return scheduler;
    }
    void SetNow(const YOS_SYSTEM_TIME& now)
    {
        std::lock_guard<std::mutex> guard(m_clockLock);
        m_now = now;
    }
    // Goes to m_scheduler unless another is given. The description is the same for each task made
    // here; with its closing zero it has 19 units, which a stored size below relies on.
    YDKPtr<YCETask> Create(uint8_t n, const wchar_t* name = L"Task", YCETaskManagerImpl* scheduler = nullptr)
    {
        YDKPtr<YCETask> task;
        EXPECT_TRUE((scheduler != nullptr ? scheduler : m_scheduler)
                        ->CreateTask(Id(n), name, L"It does one thing.", &m_runs, &task));
        return task;
    }
    static YOS_SYSTEM_TIME Start(YCETask* task) { return static_cast<YCETaskCoreImpl*>(task)->GetStartTime(); }
    // The stored bytes of one value as lower-case hex.
    std::string StoredHex(uint8_t n, const char* value)
    {
        // Reads the registry file itself, so a test sees what was saved and not what a task holds
        // in memory.
        const std::string file = m_installation.GlobalDir() + "/global.reg";
        const std::string table = "/System/YCE/Scheduler/" + YDKToUTF8(YCETaskIdText(Id(n)).c_str());
        return servicetest::RegistryValueHex(file, table, value);
    }

    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    std::unique_ptr<YDKModule> m_kit;
    YCETaskManagerImpl* m_scheduler = nullptr;
    Runs m_runs;
    std::mutex m_clockLock;
    YOS_SYSTEM_TIME m_now = Time(2025, 6, 1, 12);
};

TEST(TaskSchedulerTime, MonthLengthsFollowTheGregorianCalendar)
{
    // 2100 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one.
    EXPECT_EQ(YCEGetDaysInMonth(2, 2100), 28);
    EXPECT_EQ(YCEGetDaysInMonth(2, 2000), 29);
    EXPECT_EQ(YCEGetDaysInMonth(2, 2024), 29);
    EXPECT_EQ(YCEGetDaysInMonth(2, 2023), 28);
    EXPECT_EQ(YCEGetDaysInMonth(4, 2023), 30);
    EXPECT_EQ(YCEGetDaysInMonth(12, 2023), 31);
}

// The last case starts with a full second of milliseconds and carries through second, minute and
// hour into the day. The case before it lands in February 2028, a leap year, so day 30 is 1 March.
TEST(TaskSchedulerTime, NormalisingCarriesEveryField)
{
    struct Case
    {
        YOS_SYSTEM_TIME in;
        YOS_SYSTEM_TIME out;
    } cases[] = {
        {Time(2021, 11, 15 + 140), Time(2022, 4, 4)},
        {Time(2025, 1, 31 + 0), Time(2025, 1, 31)},
        {Time(2025, 2, 31), Time(2025, 3, 3)},
        {Time(2024, 2, 31), Time(2024, 3, 2)},
        {Time(2025, 12, 31, 24), Time(2026, 1, 1, 0)},
        {Time(2025, 12 + 11, 31), Time(2026, 11, 31 - 30) /* 31 November is 1 December */},
        // A monthly task of the 31st, four months on from October: months
        // carried after the days would leave 31 February.
        {Time(2025, 10 + 4, 31), Time(2026, 3, 3)},
        {Time(2027, 10 + 4, 30), Time(2028, 3, 1)},
        {{2025, 3, 0, 1, 23, 59, 59, 1000}, Time(2025, 3, 2)},
    };
    // Sets the date expected of entry 5: month 23 of 2025 is November 2026, and its day 31 is one
    // past the end. The index follows the order of the table, so a case put in before it would
    // shift it.
    cases[5].out = Time(2026, 12, 1);
    for (const Case& c : cases)
    {
        YOS_SYSTEM_TIME t = c.in;
        YCENormalizeTime(&t);
        EXPECT_EQ(Text(t), Text(c.out)) << Text(c.in);
    }
}

TEST(TaskSchedulerRecord, IdTextIsElevenUpperCaseGroups)
{
    EXPECT_EQ(YCETaskIdText({0xAB, 0xC, 0xDEF0, {0xA, 0xB, 0, 0xFF, 1, 2, 3, 4}}),
              L"0x000000AB-0x000C-0xDEF0-0x0A-0x0B-0x00-0xFF-0x01-0x02-0x03-0x04");
}

// One record takes all the values, so the checks of name and unit after the refused ones show that
// none of them left a trace.
TEST(TaskSchedulerRecord, BadValuesAreIgnoredValueByValue)
{
    YCE_TASK_RECORD record;
    record.guid = Id(1);
    record.name = L"kept";
    const int32_t seven = 7;
    const int32_t three = 3;
    const uint8_t longer[8] = {};
    const wchar_t noZero[2] = {L'a', L'b'};
    // The zero in the middle makes this fail although the last unit is zero too.
    const wchar_t inner[3] = {L'a', 0, 0};
    const YOSGUID other = Id(2);
    EXPECT_FALSE(YCEReadTaskValue(&record, L"Guid", reinterpret_cast<const uint8_t*>(&other), 16));
    EXPECT_FALSE(YCEReadTaskValue(&record, L"Recur Unit", longer, 8)) << "longer than its field";
    EXPECT_FALSE(YCEReadTaskValue(&record, L"Recur Unit", longer, 2)) << "shorter than its field";
    EXPECT_FALSE(YCEReadTaskValue(&record, L"Name", reinterpret_cast<const uint8_t*>(noZero), 8));
    EXPECT_FALSE(YCEReadTaskValue(&record, L"Name", reinterpret_cast<const uint8_t*>(inner), 12));
    EXPECT_FALSE(YCEReadTaskValue(&record, L"Name", nullptr, 0));
    EXPECT_EQ(record.name, L"kept");
    EXPECT_EQ(record.unit, 1);
    EXPECT_TRUE(YCEReadTaskValue(&record, L"Recur Type", reinterpret_cast<const uint8_t*>(&three), 4));
    EXPECT_EQ(record.type, 3);
    EXPECT_TRUE(YCEReadTaskValue(&record, L"Recur Type", reinterpret_cast<const uint8_t*>(&seven), 4));
    EXPECT_EQ(record.type, 0) << "outside 0 to 6: never due";
    const wchar_t empty[1] = {0};
    EXPECT_TRUE(YCEReadTaskValue(&record, L"Name", reinterpret_cast<const uint8_t*>(empty), 4));
    EXPECT_EQ(record.name, L"");
    EXPECT_EQ(YCEWriteTaskValue(record, L"Name"), std::vector<uint8_t>(4, 0)) << "an empty name is one zero unit";
}

TEST_F(TaskSchedulerTest, UnitsAreClampedPerRecurrence)
{
    struct Case
    {
        uint32_t type;
        uint32_t unit;
        uint32_t stored;
    } cases[] = {{5, 12, 1}, {5, 11, 11}, {4, 0, 1}, {4, 20, 20}, {4, 21, 1}, {0, 9, 1}, {1, 3, 1},
                 {2, 11, 11}, {3, 7, 1}, {6, 5, 5}, {6, 6, 1}};
    for (const Case& c : cases)
    {
        // The same id serves each case, and SetSchedule with a last argument of 0 replaces
        // whatever schedule was there.
        YDKPtr<YCETask> task = Create(1);
        task->SetSchedule(Time(2025, 1, 1), c.type, c.unit, 0);
        // 99 is no valid result, so an output left unset fails.
        uint32_t type = 99;
        uint32_t unit = 99;
        task->GetRecurrence(&type, &unit);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(unit, c.stored) << "type " << c.type << " unit " << c.unit;
    }
}

TEST_F(TaskSchedulerTest, KeepLeavesTheScheduleButActivatesPostsAndSaves)
{
    YDKPtr<YCETask> task = Create(1);
    task->SetSchedule(Time(2025, 3, 3, 9), YCE_TASK_WEEKLY, 2, 0);
    task->Deactivate();
    EXPECT_FALSE(task->IsActive());
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(task->GetEventSource(&source));
    YDKPtr<YOSEventQueue> queue;
    ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&queue));
    // Listening starts after the first schedule, so the first event popped comes from the second
    // SetSchedule.
    source->AddListener(queue);
    // The last argument asks to keep: type, unit and start stay, while the task becomes active
    // again.
    task->SetSchedule(Time(2030, 1, 1), YCE_TASK_DAILY, 1, 1);
    uint32_t type = 0;
    uint32_t unit = 0;
    task->GetRecurrence(&type, &unit);
    EXPECT_EQ(type, YCE_TASK_WEEKLY);
    EXPECT_EQ(unit, 2u);
    EXPECT_EQ(Text(Start(task)), Text(Time(2025, 3, 3, 9)));
    EXPECT_TRUE(task->IsActive());
    YDKPtr<YOSEvent> event;
    ASSERT_TRUE(queue->Pop(&event));
    EXPECT_EQ(YOSEventGroup(event->GetCode()), 1u);
    EXPECT_EQ(YOSEventCode(event->GetCode()), YCE_TASK_EVENT_SCHEDULED);
    EXPECT_EQ(YOSEventData(event->GetData()), static_cast<void*>(task.Get()));
    event.Release();
    source->RemoveListener(queue);
    // Saved at once: the schedule is in the registry while the task is held.
    EXPECT_EQ(StoredHex(1, "Recur Type"), "04000000");
    EXPECT_EQ(StoredHex(1, "Activity"), "01");
}

TEST_F(TaskSchedulerTest, AWeeklyTaskRunsOnceAndMovesToTheNextWeek)
{
    YDKPtr<YCETask> task = Create(1);
    // 3 March 2025 is a Monday.
    task->SetSchedule(Time(2025, 3, 3, 9), YCE_TASK_WEEKLY, 1, 0);
    SetNow(Time(2025, 3, 3, 9, 0, 20));
    m_scheduler->RunDueCheck();
    EXPECT_EQ(m_runs.Of(1), 1);
    EXPECT_EQ(Text(Start(task)), Text(Time(2025, 3, 10, 9)));
    EXPECT_EQ(Text(task->GetRunTime()), Text(Time(2025, 3, 3, 9, 0, 20)));
    // Two rules hold the task back now: its start has moved to 10 March, and its last run was also
    // on day 3.
    SetNow(Time(2025, 3, 3, 9, 0, 40));
    m_scheduler->RunDueCheck();
    EXPECT_EQ(m_runs.Of(1), 1) << "the same day of month";
}

TEST_F(TaskSchedulerTest, AnHourlyTaskWaitsForTheNextHour)
{
    YDKPtr<YCETask> task = Create(1);
    task->SetSchedule(Time(2025, 5, 1, 8), YCE_TASK_HOURLY, 1, 0);
    // Sets a last run by hand in hour 10 of the day before; the hour is the field that _IsDue
    // compares.
    static_cast<YCETaskCoreImpl*>(task.Get())->SetRunTime(Time(2025, 5, 2, 10, 15));
    SetNow(Time(2025, 5, 3, 10, 40));
    m_scheduler->RunDueCheck();
    EXPECT_EQ(m_runs.Of(1), 0) << "the last run was in hour 10";
    SetNow(Time(2025, 5, 3, 11, 0, 5));
    m_scheduler->RunDueCheck();
    EXPECT_EQ(m_runs.Of(1), 1);
    EXPECT_EQ(Text(Start(task)), Text(Time(2025, 5, 1, 9))) << "one step per run";
}

// The yearly case expects 29 February 2025, as NextStart returns before normalising. The monthly
// ones run over a short February, in 2025 to 3 March and in 2024 to 2 March. The daily one reaches
// day 36 of December, which is 5 January.
TEST_F(TaskSchedulerTest, StartsAdvanceByTheirRecurrence)
{
    struct Case
    {
        uint32_t type;
        uint32_t unit;
        YOS_SYSTEM_TIME start;
        YOS_SYSTEM_TIME next;
    } cases[] = {
        {YCE_TASK_MONTHLY, 1, Time(2025, 1, 31, 8), Time(2025, 3, 3, 8)},
        {YCE_TASK_MONTHLY, 1, Time(2024, 1, 31, 8), Time(2024, 3, 2, 8)},
        {YCE_TASK_WEEKLY, 20, Time(2021, 11, 15, 8), Time(2022, 4, 4, 8)},
        {YCE_TASK_YEARLY, 1, Time(2024, 2, 29, 8), Time(2025, 2, 29, 8)},
        {YCE_TASK_DAILY, 6, Time(2025, 12, 30, 8), Time(2026, 1, 5, 8)},
    };
    // Each case has an id of its own, so its count of 1 and its last run owe nothing to the case
    // before.
    uint8_t n = 10;
    for (const Case& c : cases)
    {
        YDKPtr<YCETask> task = Create(n);
        task->SetSchedule(c.start, c.type, c.unit, 0);
        SetNow(Time(c.start.year, c.start.month, c.start.day, 23, 59));
        m_scheduler->RunDueCheck();
        EXPECT_EQ(m_runs.Of(n), 1);
        EXPECT_EQ(Text(Start(task)), Text(c.next)) << Text(c.start);
        task->Deactivate();
        ++n;
    }
}

TEST_F(TaskSchedulerTest, EveryRunOnceTaskRunsOncePerScheduler)
{
    YDKPtr<YCETask> first = Create(1);
    YDKPtr<YCETask> second = Create(2);
    first->SetSchedule(Time(2099, 1, 1), YCE_TASK_ONCE, 1, 0);
    second->SetSchedule(Time(2099, 1, 1), YCE_TASK_ONCE, 1, 0);
    m_scheduler->RunDueCheck();
    m_scheduler->RunDueCheck();
    EXPECT_EQ(m_runs.Of(1), 1) << "the start is not looked at";
    EXPECT_EQ(m_runs.Of(2), 1) << "one task's run does not block another";
}

TEST_F(TaskSchedulerTest, AYearlyTaskPast2038IsNotDueBefore)
{
    YDKPtr<YCETask> task = Create(1);
    // Signed 32-bit seconds since 1970 end in January 2038; a start past that must still compare
    // as later than 2025.
    task->SetSchedule(Time(2039, 6, 1), YCE_TASK_YEARLY, 1, 0);
    SetNow(Time(2025, 6, 1, 12));
    m_scheduler->RunDueCheck();
    EXPECT_EQ(m_runs.Of(1), 0);
    SetNow(Time(2039, 6, 1, 0, 0, 1));
    m_scheduler->RunDueCheck();
    EXPECT_EQ(m_runs.Of(1), 1);
}

// Starts in 2000 have long passed on the test clock, so only the type or the inactive state can
// hold these tasks back. The third never gets a schedule and stays inactive, as a new record is.
TEST_F(TaskSchedulerTest, NoneAndInactiveTasksNeverRun)
{
    YDKPtr<YCETask> none = Create(1);
    none->SetSchedule(Time(2000, 1, 1), YCE_TASK_NONE, 1, 0);
    YDKPtr<YCETask> off = Create(2);
    off->SetSchedule(Time(2000, 1, 1), YCE_TASK_DAILY, 1, 0);
    off->Deactivate();
    YDKPtr<YCETask> never = Create(3);
    m_scheduler->RunDueCheck();
    EXPECT_EQ(m_runs.Of(1) + m_runs.Of(2) + m_runs.Of(3), 0);
}

TEST_F(TaskSchedulerTest, AKnownIdGivesTheSameTaskWithItsTexts)
{
    YDKPtr<YCETask> task = Create(1, L"First");
    // The id is already listed, so the second name is dropped and the same object comes back with
    // one more reference.
    YDKPtr<YCETask> again = Create(1, L"Second");
    EXPECT_EQ(task.Get(), again.Get());
    YDKPtr<YOSString> name;
    ASSERT_TRUE(again->GetName(&name));
    EXPECT_EQ(std::wstring(name->GetBuffer()), L"First");
    YDKPtr<YOSList> tasks;
    ASSERT_TRUE(m_scheduler->GetTasks(&tasks));
    EXPECT_EQ(tasks->GetCount(), 1u);
}

TEST_F(TaskSchedulerTest, AStoredTaskComesBackWithItsRecord)
{
    {
        // The only holder is in this block, so its end lets the task go and the rest of the test
        // depends on the registry.
        YDKPtr<YCETask> task = Create(1, L"Update Check");
        task->SetName(L"Nightly");
        task->SetSchedule(Time(2025, 3, 3, 9), YCE_TASK_DAILY, 4, 0);
        // An hour after the start: the run moves it by the unit of 4 days to 7 March, which the
        // fresh scheduler must read back.
        SetNow(Time(2025, 3, 3, 10));
        m_scheduler->RunDueCheck();
    }
    YDKPtr<YOSList> left;
    ASSERT_TRUE(m_scheduler->GetTasks(&left));
    EXPECT_EQ(left->GetCount(), 0u) << "the last holder's release takes it out";
    // As stored: the sizes of each value.
    const std::map<std::string, size_t> sizes = {{"Guid", 16},      {"Name", 4 * 8}, {"Description", 4 * 19},
                                                 {"Recur Type", 4}, {"Recur Unit", 4}, {"Start Time", 16},
                                                 {"Run Time", 16},  {"Activity", 1},   {"First Time", 1}};
    // Texts count their closing zero unit: "Nightly" has 8 units and the description 19. Two hex
    // digits stand for a byte.
    for (const auto& size : sizes)
        EXPECT_EQ(StoredHex(1, size.first.c_str()).size(), 2 * size.second) << size.first;
    EXPECT_EQ(StoredHex(1, "Recur Unit"), "04000000");

    // A scheduler that has never seen the task, so what it shows can come only from the stored
    // record; the name "Other" loses to it.
    YCETaskManagerImpl* fresh = NewScheduler();
    {
        YDKPtr<YCETask> task = Create(1, L"Other", fresh);
        YDKPtr<YOSString> name;
        ASSERT_TRUE(task->GetName(&name));
        EXPECT_EQ(std::wstring(name->GetBuffer()), L"Nightly");
        YDKPtr<YOSString> description;
        ASSERT_TRUE(task->GetDescription(&description));
        EXPECT_EQ(std::wstring(description->GetBuffer()), L"It does one thing.");
        uint32_t type = 0;
        uint32_t unit = 0;
        task->GetRecurrence(&type, &unit);
        EXPECT_EQ(type, YCE_TASK_DAILY);
        EXPECT_EQ(unit, 4u);
        EXPECT_EQ(Text(Start(task)), Text(Time(2025, 3, 7, 9)));
        EXPECT_EQ(Text(task->GetRunTime()), Text(Time(2025, 3, 3, 10)));
        EXPECT_TRUE(task->IsActive()) << "active before its creator schedules it";
        // Not the first schedule any more: keep holds.
        task->SetSchedule(Time(2026, 1, 1), YCE_TASK_MONTHLY, 1, 1);
        task->GetRecurrence(&type, &unit);
        EXPECT_EQ(type, YCE_TASK_DAILY);
    }
    fresh->Close();
    fresh->Release();
}

TEST_F(TaskSchedulerTest, BadStoredValuesLeaveTheDefaults)
{
    {
        // Written before a task with this id exists; the block ends the key before Create reads
        // the values.
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, (L"YCE\\Scheduler\\" + YCETaskIdText(Id(1))).c_str(), true);
        const YOSGUID other = Id(2);
        const uint8_t longer[20] = {9};
        const wchar_t noZero[2] = {L'a', L'b'};
        YDKPtr<YOSData> data;
        g_oObjectFactory->CreateData(&other, 16, 1, &data);
        key.SetData(L"Guid", data);
        data.Release();
        g_oObjectFactory->CreateData(longer, 20, 1, &data);
        key.SetData(L"Start Time", data);
        // The same 20 bytes fit neither the 16 of a time nor the 1 of a flag.
        key.SetData(L"Activity", data);
        data.Release();
        g_oObjectFactory->CreateData(noZero, 8, 1, &data);
        key.SetData(L"Name", data);
    }
    // The refused values leave what the creator gave or the defaults: the name passed here, a zero
    // start and no activity.
    YDKPtr<YCETask> task = Create(1, L"Given");
    EXPECT_TRUE(YOSIsEqualId(*task->GetGuid(), Id(1)));
    YDKPtr<YOSString> name;
    ASSERT_TRUE(task->GetName(&name));
    EXPECT_EQ(std::wstring(name->GetBuffer()), L"Given");
    EXPECT_EQ(Text(Start(task)), Text(YOS_SYSTEM_TIME{}));
    EXPECT_FALSE(task->IsActive());
}

TEST_F(TaskSchedulerTest, ItsEventsAreForwardedAndAfterStopNothingRuns)
{
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(m_scheduler->GetEventSource(&source));
    YDKPtr<YOSEventQueue> queue;
    ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&queue));
    source->AddListener(queue);
    ASSERT_TRUE(m_scheduler->StartThread());
    EXPECT_FALSE(m_scheduler->StartThread()) << "a second start changes nothing";
    YDKPtr<YCETask> task = Create(1);
    task->SetDescription(L"Now described");
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    while (seen.size() < 3)
    {
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(queue->Pop(&event));
        EXPECT_EQ(YOSEventData(event->GetData()), static_cast<void*>(static_cast<YCETask*>(task.Get())));
        seen.emplace_back(YOSEventGroup(event->GetCode()), YOSEventCode(event->GetCode()));
    }
    // Group 0 comes from AddTask directly. The two of group 1 went through the task's source, the
    // queue and Run, which keeps their codes.
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}, {1, 2}}));
    ASSERT_TRUE(m_scheduler->StopThread());
    EXPECT_FALSE(m_scheduler->StopThread());
    // A due schedule with no thread to check it, so the count at the end must stay 0.
    task->SetSchedule(Time(2000, 1, 1), YCE_TASK_DAILY, 1, 0);
    task.Release();
    // The task left with its last holder: the removal is told.
    YDKPtr<YOSEvent> event;
    // Forwarded events of group 1 may still lie in front of the removal and are passed over.
    do
    {
        event.Release();
        ASSERT_TRUE(queue->Pop(&event));
    } while (YOSEventGroup(event->GetCode()) != 0);
    EXPECT_EQ(YOSEventCode(event->GetCode()), YCE_TASK_EVENT_REMOVED);
    event.Release();
    source->RemoveListener(queue);
    EXPECT_EQ(m_runs.Of(1), 0);
}

// A creator's last release against a CreateTask of the same id: the task
// handed out is either the one still scheduled or a new one read from what
// the old one saved, never one that has left the scheduler.
TEST_F(TaskSchedulerTest, ALastReleaseRacingACreateNeverLeavesAHeldTaskUnscheduled)
{
    // With the thread running, a removal also waits for the queue to be worked off.
    ASSERT_TRUE(m_scheduler->StartThread());
    for (int round = 0; round < 1000; ++round)
    {
        YDKPtr<YCETask> first = Create(1);
        first->SetSchedule(Time(2025, 1, 1), YCE_TASK_DAILY, 1, 0);
        YDKPtr<YCETask> second;
        std::atomic<bool> go{false};
        std::thread other([&] {
            // The flag lets both threads go at nearly the same moment; which comes first varies,
            // hence the many rounds.
            while (!go)
                std::this_thread::yield();
            second = Create(1);
        });
        go = true;
        first.Release();
        other.join();
        ASSERT_FALSE(second.IsNull());
        YDKPtr<YOSList> tasks;
        ASSERT_TRUE(m_scheduler->GetTasks(&tasks));
        ASSERT_EQ(tasks->GetCount(), 1u) << "round " << round;
        YOSInterface* listed = nullptr;
        ASSERT_TRUE(tasks->PopHead(&listed));
        // Cast along the same path as in GetTasks, so equal pointers mean the same task.
        EXPECT_EQ(listed, static_cast<YOSInterface*>(static_cast<YCETask*>(second.Get()))) << "round " << round;
        listed->Release();
        // Active in both outcomes: the old task was scheduled, and a new one reads the activity
        // that was saved.
        EXPECT_TRUE(second->IsActive()) << "round " << round;
    }
}
} // namespace
