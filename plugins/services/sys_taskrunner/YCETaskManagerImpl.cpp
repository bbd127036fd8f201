/*
 * Collects the events of its tasks and the ticks of a timer in one queue, m_queue, which a single
 * thread empties in Run. A task event goes out again on m_source in group 1; a tick starts a due
 * check, which runs callbacks and moves recurring starts on. m_lock guards the task list, the
 * thread pointer and the run-once ids, and is let go before a task callback or a wait. Removal
 * therefore has two steps: TakeOut under the lock, then FinishRemoval without it.
 */
#include "YCETaskManagerImpl.h"

#include <algorithm>
#include <cstring>

#include "YCETaskCoreImpl.h"
#include "YCETaskTime.h"
#include "YDKGlobals.h"

namespace
{
constexpr int32_t kThreadPriority = 3;

std::vector<uint8_t> IdKey(const YOSGUID& id)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&id);
    return std::vector<uint8_t>(bytes, bytes + sizeof(id));
}

YOSBOOL MakeEvent(uint32_t type, uint32_t group, uint32_t code, YOSEvent** out)
{
    // The timer names itself the sender of each tick.
    YOS_EVENT_RECORD record = {YOS_EVENT_RECORD_SHORT_SIZE, YOSMakeEventId(type, group, code), nullptr,
                               &YOSEventValueAccessor, nullptr, nullptr};
    return !g_oEventFactory.IsNull() && g_oEventFactory->CreateEvent(&record, out) && *out != nullptr;
}

// The run advances the start by the unit in the field of its recurrence.
YOS_SYSTEM_TIME NextStart(YOS_SYSTEM_TIME start, uint32_t type, uint32_t unit)
{
    switch (type)
    {
    case YCE_TASK_HOURLY:
        start.hour = static_cast<uint16_t>(start.hour + unit);
        break;
    case YCE_TASK_DAILY:
        start.day = static_cast<uint16_t>(start.day + unit);
        break;
    case YCE_TASK_WEEKLY:
        // The sum may pass the month's end until it is normalised: 20 weeks from 15 November 2021
        // make day 155, which YCENormalizeTime carries to 4 April 2022.
        start.day = static_cast<uint16_t>(start.day + 7 * unit);
        break;
    case YCE_TASK_MONTHLY:
        start.month = static_cast<uint16_t>(start.month + unit);
        break;
    case YCE_TASK_YEARLY:
        // Not normalised: 29 February stays 29 February.
        start.year = static_cast<uint16_t>(start.year + unit);
        return start;
    default:
        return start;
    }
    YCENormalizeTime(&start);
    return start;
}
} // namespace

YCETaskManagerImpl::YCETaskManagerImpl(uint32_t taskEventType, uint32_t timerEventType)
    : m_nTaskType(taskEventType), m_nTimerType(timerEventType)
{
    if (g_oEventFactory.IsNull())
        return;
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    g_oEventFactory->CreateEventQueue(&m_queue);
    YDKPtr<YOSEvent> tick;
    // Group 1 marks a tick. FinishRemoval pushes group 0 of the same type, which Run lets pass
    // without a due check.
    if (MakeEvent(m_nTimerType, 1, 0, &tick))
        g_oEventFactory->CreateTimerEventSource(nullptr, YCE_TASK_CHECK_INTERVAL_MS, 1, tick, &m_timer);
}

YCETaskManagerImpl::~YCETaskManagerImpl()
{
    Close();
}

YOSBOOL YCETaskManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCETaskManager>(this, id, out);
}

void YCETaskManagerImpl::SetClock(std::function<YOS_SYSTEM_TIME()> clock)
{
    std::lock_guard<std::mutex> guard(m_clockLock);
    m_clock = std::move(clock);
}

YOSBOOL YCETaskManagerImpl::GetTasks(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (YCETaskCoreImpl* task : m_tasks)
        (*out)->AddTail(static_cast<YCETask*>(task));
    return 1;
}

YOSBOOL YCETaskManagerImpl::GetEventSource(YOSEventSource** out)
{
    return YCEHandOutSource(m_source, out);
}

YCETaskCoreImpl* YCETaskManagerImpl::_Find(const YOSGUID& id)
{
    for (YCETaskCoreImpl* task : m_tasks)
        if (YOSIsEqualId(*task->GetGuid(), id))
            return task;
    return nullptr;
}

// The lock spans the search and the AddTask, so two callers with the same new id can't each add a
// task. For a known id the texts and callback passed in are ignored.
YOSBOOL YCETaskManagerImpl::CreateTask(const YOSGUID& id, const wchar_t* name, const wchar_t* description,
                                       YCETaskCallback* callback, YCETask** out)
{
    if (out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (YCETaskCoreImpl* found = _Find(id))
    {
        // Retained while m_lock is held: TakeOut needs that lock, so the task can't leave the list
        // between the search and this reference.
        found->Retain();
        *out = found;
        return 1;
    }
    YCETaskCoreImpl* task = new YCETaskCoreImpl(this, id, name, description, callback);
    AddTask(task);
    *out = task;
    return 1;
}

void YCETaskManagerImpl::AddTask(YCETaskCoreImpl* task)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The list holds raw pointers, so each entry has a RetainOwn behind it, which FinishRemoval or
    // Close gives back.
    task->RetainOwn();
    m_tasks.push_back(task);
    if (task->Source() != nullptr && !m_queue.IsNull())
        task->Source()->AddListener(m_queue);
    PostTaskEvent(m_source, task, 0, YCE_TASK_EVENT_ADDED);
}

// Leaves the scheduler's reference in place for FinishRemoval to drop. False means the task was
// not listed, as after Close has emptied the list; nothing is changed then.
bool YCETaskManagerImpl::TakeOut(YCETaskCoreImpl* task)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto found = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (found == m_tasks.end())
        return false;
    m_tasks.erase(found);
    if (task->Source() != nullptr && !m_queue.IsNull())
        task->Source()->RemoveListener(m_queue);
    return true;
}

// Must be called without m_lock: the thread may need it for a due check before it reaches the wait
// event, and neither side would go on.
void YCETaskManagerImpl::FinishRemoval(YCETaskCoreImpl* task)
{
    YDKPtr<YOSThread> thread;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        thread = m_thread;
    }
    // Every event of the task queued before now is handled before it goes.
    if (!thread.IsNull() && thread->IsRunning() && !thread->IsCurrentThread() && !g_oEventFactory.IsNull())
    {
        // The scheduler's own thread skips this, since it would wait for an event that only it can
        // pop. m_queue is not null here, as StartThread makes no thread without it.
        YOS_EVENT_RECORD record = {YOS_EVENT_RECORD_SHORT_SIZE, YOSMakeEventId(m_nTimerType, 0, 0), nullptr,
                                   nullptr, nullptr, nullptr};
        YDKPtr<YOSWaitEvent> wait;
        if (g_oEventFactory->CreateWaitEvent(&record, &wait) && !wait.IsNull() && m_queue->Push(wait))
            wait->Wait();
    }
    // Posted before ReleaseOwn, because the event takes its own reference and so keeps the task
    // for the listeners even if the list's was the last.
    PostTaskEvent(m_source, task, 0, YCE_TASK_EVENT_REMOVED);
    task->ReleaseOwn();
}

void YCETaskManagerImpl::PostTaskEvent(YOSEventSource* source, YCETaskCoreImpl* task, uint32_t group,
                                       uint32_t code)
{
    if (source == nullptr || g_oEventFactory.IsNull())
        return;
    YOS_EVENT_RECORD record = {YOS_EVENT_RECORD_LONG_SIZE,
                               YOSMakeEventId(m_nTaskType, group, code),
                               source,
                               &YOSEventValueAccessor,
                               static_cast<YCETask*>(task),
                               &YOSEventValueAccessor};
    task->RetainOwn();
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateTriggerEvent(&record, task, &event) || event.IsNull())
    {
        task->ReleaseOwn();
        return;
    }
    source->Post(event);
}

YOSBOOL YCETaskManagerImpl::StartThread()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_thread.IsNull() || g_oThreadFactory.IsNull() || m_queue.IsNull())
        return 0;
    if (!g_oThreadFactory->CreateThread(this, L"Task", kThreadPriority, 0, &m_thread) || m_thread.IsNull())
        return 0;
    m_thread->Start();
    if (!m_timer.IsNull())
        m_timer->Start();
    return 1;
}

YOSBOOL YCETaskManagerImpl::StopThread()
{
    YDKPtr<YOSThread> thread;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        thread = m_thread;
        // Emptied under the lock, so of two callers only one gets the thread and the other returns
        // 0. The lock is let go before Stop, as the thread may need it to finish a check.
        m_thread.Release();
    }
    if (thread.IsNull())
        return 0;
    m_queue->Push(nullptr);
    thread->Stop();
    if (!m_timer.IsNull() && m_timer->IsRunning())
        m_timer->Stop();
    return 1;
}

void YCETaskManagerImpl::Close()
{
    StopThread();
    std::vector<YCETaskCoreImpl*> tasks;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Swapped out so the releases below run without the lock, and a TakeOut they lead to finds
        // an empty list.
        tasks.swap(m_tasks);
        for (YCETaskCoreImpl* task : tasks)
            if (task->Source() != nullptr && !m_queue.IsNull())
                task->Source()->RemoveListener(m_queue);
    }
    for (YCETaskCoreImpl* task : tasks)
        task->ReleaseOwn();
    // Events that came after the thread stopped hold their tasks, and the
    // tasks this scheduler: left queued, none of them would ever go.
    if (!m_queue.IsNull() && m_queue->Push(nullptr))
    {
        // The null pushed just above marks the end, so Pop does not wait on an empty queue.
        YOSEvent* event = nullptr;
        while (m_queue->Pop(&event) && event != nullptr)
            event->Release();
    }
}

void YCETaskManagerImpl::Run()
{
    if (!m_timer.IsNull())
        m_timer->AddListener(m_queue);
    YOSEvent* event = nullptr;
    while (m_queue->Pop(&event) && event != nullptr)
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) == m_nTaskType)
        {
            YCETask* task = static_cast<YCETask*>(YOSEventData(event->GetData()));
            if (task != nullptr)
                PostTaskEvent(m_source, static_cast<YCETaskCoreImpl*>(task), 1, YOSEventCode(id));
        }
        else if (YOSEventTypeNumber(id) == m_nTimerType && YOSEventGroup(id) == 1)
            RunDueCheck();
        event->Release();
    }
    if (!m_timer.IsNull())
        m_timer->RemoveListener(m_queue);
}

// A run-once task looks only at m_ranOnce, not at its start. The others need a start no later than
// now and a last run in another hour, day, month or year. Only that one field is compared: a run
// at 10:15 yesterday still holds an hourly task back at 10:40 today.
bool YCETaskManagerImpl::_IsDue(YCETaskCoreImpl* task, const YOS_SYSTEM_TIME& now)
{
    uint32_t type = 0;
    uint32_t unit = 0;
    task->GetRecurrence(&type, &unit);
    if (type == YCE_TASK_ONCE)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return m_ranOnce.count(IdKey(*task->GetGuid())) == 0;
    }
    if (type < YCE_TASK_HOURLY || type > YCE_TASK_YEARLY)
        return false;
    if (YCECompareTimes(task->GetStartTime(), now) > 0)
        return false;
    const YOS_SYSTEM_TIME run = task->GetLastRunTime();
    switch (type)
    {
    case YCE_TASK_HOURLY:
        return run.hour != now.hour;
    case YCE_TASK_DAILY:
    case YCE_TASK_WEEKLY:
        return run.day != now.day;
    case YCE_TASK_MONTHLY:
        return run.month != now.month;
    default:
        return run.year != now.year;
    }
}

void YCETaskManagerImpl::RunDueCheck()
{
    YOS_SYSTEM_TIME now = {};
    {
        // The clock is called with m_clockLock held, which is not recursive, so it must not call
        // SetClock.
        std::lock_guard<std::mutex> guard(m_clockLock);
        if (m_clock)
            now = m_clock();
        else if (!g_oSystem.IsNull())
            now = g_oSystem->GetLocalTime();
    }
    // The callbacks run from this copy without m_lock, so they can create or drop tasks while the
    // loop goes on; the added reference keeps each task alive until its turn is over.
    std::vector<YCETaskCoreImpl*> active;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (YCETaskCoreImpl* task : m_tasks)
            if (task->IsActive())
            {
                task->RetainOwn();
                active.push_back(task);
            }
    }
    for (YCETaskCoreImpl* task : active)
    {
        if (_IsDue(task, now))
        {
            uint32_t type = 0;
            uint32_t unit = 0;
            task->GetRecurrence(&type, &unit);
            if (type == YCE_TASK_ONCE)
            {
                // Noted before the callback, so a check made during it does not run the task
                // again. The id is kept, not the task, so a new task with the same id stays
                // blocked too.
                std::lock_guard<std::recursive_mutex> guard(m_lock);
                m_ranOnce.insert(IdKey(*task->GetGuid()));
            }
            YDKPtr<YOSString> name;
            task->GetName(&name);
            YDK_LOG(YOS_LOG_STATUS, static_cast<YCETaskManager*>(this), L"Running the task '%ls'",
                    name.IsNull() ? L"" : name->GetBuffer());
            task->OnTaskRun(*task->GetGuid());
            task->SetRunTime(now);
            // One step per run, however late: an hourly start at 1 May 8:00 that runs on 3 May at
            // 11:00 moves to 1 May 9:00.
            if (type != YCE_TASK_ONCE)
                task->SetStartTime(NextStart(task->GetStartTime(), type, unit));
        }
        task->ReleaseOwn();
    }
}

YOSBOOL YCETaskFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCETaskFactory>(this, id, out);
}

// A task made through the factory joins the scheduler's list, so a known id gives the task already
// there.
YOSBOOL YCETaskFactoryImpl::CreateTask(const YOSGUID& taskId, const wchar_t* name, const wchar_t* description,
                                       YCETaskCallback* callback, YCETask** out)
{
    return m_manager->CreateTask(taskId, name, description, callback, out);
}
