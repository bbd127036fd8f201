// The task scheduler of the service plug-ins: tasks kept by a 16-byte id
// with their schedules, and the callback a task calls when it is due. Only
// the system program's process serves it.
#pragma once

#include "YOSInterface.h"
#include "YOSSystem.h"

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
};

class YCETaskFactory : public YOSInterface
{
public:
    // The task of that id, made on first use; the scheduler keeps tasks and
    // their schedules by id across runs.
    virtual YOSBOOL CreateTask(const YOSGUID& taskId, const wchar_t* name, const wchar_t* description,
                               YCETaskCallback* callback, YCETask** out) = 0;
};
