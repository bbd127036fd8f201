// One scheduled task: its schedule and texts, its events and its registry
// record. Made only by the scheduler.
//
// Two counts: the holders (every Retain and Release, all outside the
// scheduler) and the scheduler's own references (its list, queued events,
// a due check's walk). When the last holder lets go the task saves itself
// and leaves the scheduler, both under the scheduler's lock, so a
// CreateTask of the same id either finds it still held or reads what it
// saved.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YCETaskRecord.h"
#include "yce/YCETasks.h"

class YCETaskManagerImpl;

class YCETaskCoreImpl final : public YCETask, public YCETaskCallback, public YOSEventTriggerCallback
{
public:
    // One holder: the caller. Loads the stored record of the id.
    YCETaskCoreImpl(YCETaskManagerImpl* manager, const YOSGUID& id, const wchar_t* name,
                    const wchar_t* description, YCETaskCallback* callback);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetRecurrence(uint32_t* kind, uint32_t* unit) override;
    YOSBOOL SetSchedule(const YOS_SYSTEM_TIME& start, uint32_t kind, uint32_t unit, YOSBOOL keep) override;
    YOSBOOL Disable() override;
    YOS_SYSTEM_TIME GetLastRunTime() override;
    const YOSGUID* GetGuid() override { return &m_guid; }
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL SetName(const wchar_t* name) override;
    YOSBOOL GetDescription(YOSString** out) override;
    YOSBOOL SetDescription(const wchar_t* description) override;
    YOSBOOL IsActive() override;
    YOS_SYSTEM_TIME GetScheduleTime() override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // Calls the creator's callback with the id; the task's lock is not held
    // then, so the callback may use the task.
    void OnTaskRun(const YOSGUID& taskId) override;
    // A queued event of the task was let go.
    void OnTrigger() override { ReleaseOwn(); }

    // The scheduler's side.
    void RetainOwn() { m_nOwn.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseOwn();
    YOS_SYSTEM_TIME GetStartTime();
    void SetStartTime(const YOS_SYSTEM_TIME& time);
    void SetRunTime(const YOS_SYSTEM_TIME& time);
    // Under the scheduler's lock: one holder fewer; true when it was the last.
    bool DropHolder();
    YOSEventSource* Source() const { return m_source.Get(); }
    void Save();

private:
    ~YCETaskCoreImpl() override;
    void _Load();
    void _Post(uint32_t code);

    // Not counted: the task holds the scheduler through m_manager.
    YDKPtr<YCETaskManagerImpl> m_manager;
    YCETaskCallback* const m_pCallback;
    const YOSGUID m_guid;
    const std::wstring m_idText;
    std::atomic<int32_t> m_nHolders{1};
    // One for having holders at all, one per reference of the scheduler.
    std::atomic<int32_t> m_nOwn{1};
    YDKPtr<YOSEventSource> m_source;
    std::recursive_mutex m_lock;
    YCE_TASK_RECORD m_record;
    YOS_SYSTEM_TIME m_scheduleTime = {};
};
