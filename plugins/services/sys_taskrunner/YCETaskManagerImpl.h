// The scheduler of a process: its tasks, the thread "Task" that forwards
// their events and runs the due checks every 20 seconds, and the factory
// that hands tasks out.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YOSThread.h"
#include "yce/YCETasks.h"

class YCETaskCoreImpl;

constexpr uint32_t YCE_TASK_CHECK_INTERVAL_MS = 20000;

// Hands the source out with one reference; false when there is none.
inline YOSBOOL YCEHandOutSource(YOSEventSource* source, YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = source;
    if (source == nullptr)
        return 0;
    source->Retain();
    return 1;
}

class YCETaskManagerImpl final : public YDKCounted<YCETaskManager>, public YOSThreadCallback
{
public:
    // The two event type numbers registered for the task and timer ids.
    YCETaskManagerImpl(uint32_t taskEventType, uint32_t timerEventType);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetTasks(YOSList** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    YOSBOOL CreateTask(const YOSGUID& id, const wchar_t* name, const wchar_t* description,
                       YCETaskCallback* callback, YCETask** out);
    YOSBOOL StartThread();
    YOSBOOL StopThread();
    // Stops the thread and lets every task go (module shutdown).
    void Close();
    void Run() override;
    // Runs the tasks due at the clock's time.
    void RunDueCheck();
    // The local time of the due checks (the system's by default).
    void SetClock(std::function<YOS_SYSTEM_TIME()> clock);

    // The tasks' side.
    std::recursive_mutex& Lock() { return m_lock; }
    void AddTask(YCETaskCoreImpl* task);
    // Under the lock: drops the task from the list; the rest of the removal
    // (FinishRemoval) runs after the lock is let go.
    bool TakeOut(YCETaskCoreImpl* task);
    void FinishRemoval(YCETaskCoreImpl* task);
    uint32_t TaskEventType() const { return m_nTaskType; }
    // Posts on the source an event of the task that keeps it until let go.
    void PostTaskEvent(YOSEventSource* source, YCETaskCoreImpl* task, uint32_t group, uint32_t code);

private:
    ~YCETaskManagerImpl() override;
    YCETaskCoreImpl* _Find(const YOSGUID& id);
    bool _IsDue(YCETaskCoreImpl* task, const YOS_SYSTEM_TIME& now);

    const uint32_t m_nTaskType;
    const uint32_t m_nTimerType;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventQueue> m_queue;
    YDKPtr<YOSThread> m_thread;
    YDKPtr<YOSTimerEventSource> m_timer;
    std::recursive_mutex m_lock;
    // The scheduler's reference to each task, in the order they joined.
    std::vector<YCETaskCoreImpl*> m_tasks;
    // Ids of the run-once tasks that ran since the scheduler was made.
    std::set<std::vector<uint8_t>> m_ranOnce;
    std::mutex m_clockLock;
    std::function<YOS_SYSTEM_TIME()> m_clock;
};

// The factory service: every call goes to the scheduler.
class YCETaskFactoryImpl final : public YDKCounted<YCETaskFactory>
{
public:
    explicit YCETaskFactoryImpl(YCETaskManagerImpl* manager) : m_manager(manager) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateTask(const YOSGUID& taskId, const wchar_t* name, const wchar_t* description,
                       YCETaskCallback* callback, YCETask** out) override;

private:
    YDKPtr<YCETaskManagerImpl> m_manager;
};
