// The task scheduler of the service plug-ins: tasks kept by a 16-byte id
// with their schedules, and the callback a task calls when it is due. Only
// the system program's process serves it.
#pragma once

#include "YOSInterface.h"
#include "YOSSystem.h"

class YOSEventSource;
class YOSList;
class YOSString;

// Recurrence kinds of SetSchedule: 0 none (never due), 1 once per load of
// the scheduler, 2 hourly, 3 daily, 4 weekly, 5 monthly, 6 yearly.
constexpr uint32_t YCE_TASK_NONE = 0;
constexpr uint32_t YCE_TASK_ONCE = 1;
constexpr uint32_t YCE_TASK_HOURLY = 2;
constexpr uint32_t YCE_TASK_DAILY = 3;
constexpr uint32_t YCE_TASK_WEEKLY = 4;
constexpr uint32_t YCE_TASK_MONTHLY = 5;
constexpr uint32_t YCE_TASK_YEARLY = 6;

// Codes of the task events (group 1 of the task event type): posted on the
// task's own source and forwarded on the scheduler's.
constexpr uint32_t YCE_TASK_EVENT_CHANGED = 0;
constexpr uint32_t YCE_TASK_EVENT_NAME = 1;
constexpr uint32_t YCE_TASK_EVENT_DESCRIPTION = 2;
constexpr uint32_t YCE_TASK_EVENT_SCHEDULED = 3;
constexpr uint32_t YCE_TASK_EVENT_DEACTIVATED = 4;
// Group 0 of the scheduler's own source: a task joined (0) or left (1).
constexpr uint32_t YCE_TASK_EVENT_ADDED = 0;
constexpr uint32_t YCE_TASK_EVENT_REMOVED = 1;

// Called on the scheduler's thread when a task is due. Not counted: whoever
// creates a task with it disables the task before the callback goes away.
class YCETaskCallback
{
public:
    virtual ~YCETaskCallback() {}
    virtual void OnTaskRun(const YOSGUID& taskId) = 0;
};

// One scheduled task. Any thread.
class YCETask : public YOSInterface
{
public:
    // The kind of recurrence (0 none) and its unit.
    virtual YOSBOOL GetRecurrence(uint32_t* kind, uint32_t* unit) = 0;
    // With keep set, a task scheduled before keeps its schedule; otherwise
    // the start, kind and unit replace it.
    virtual YOSBOOL SetSchedule(const YOS_SYSTEM_TIME& start, uint32_t kind, uint32_t unit, YOSBOOL keep) = 0;
    virtual YOSBOOL Disable() = 0;
    // Local time of the last run; all zero before the first.
    virtual YOS_SYSTEM_TIME GetLastRunTime() = 0;

    // The rest has answers for tasks that keep no more than the above.
    virtual const YOSGUID* GetGuid() { return nullptr; }
    virtual YOSBOOL GetName(YOSString** out) { return Empty(out); }
    virtual YOSBOOL SetName(const wchar_t*) { return 0; }
    virtual YOSBOOL GetDescription(YOSString** out) { return Empty(out); }
    virtual YOSBOOL SetDescription(const wchar_t*) { return 0; }
    virtual YOSBOOL IsActive() { return 0; }
    // The start given to the last SetSchedule that took effect.
    virtual YOS_SYSTEM_TIME GetScheduleTime() { return {}; }
    virtual YOSBOOL GetEventSource(YOSEventSource** out) { return Empty(out); }

    YOSBOOL Deactivate() { return Disable(); }
    YOS_SYSTEM_TIME GetRunTime() { return GetLastRunTime(); }

private:
    template <class T> static YOSBOOL Empty(T** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

class YCETaskFactory : public YOSInterface
{
public:
    // The task of that id, made on first use; the scheduler keeps tasks and
    // their schedules by id across runs.
    virtual YOSBOOL CreateTask(const YOSGUID& taskId, const wchar_t* name, const wchar_t* description,
                               YCETaskCallback* callback, YCETask** out) = 0;
};

// The tasks of the process and the events of all of them. Any thread.
class YCETaskManager : public YOSInterface
{
public:
    // A new list holding every task, one reference each.
    virtual YOSBOOL GetTasks(YOSList** out) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};
