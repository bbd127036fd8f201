// Stand-ins for the system program's services the component manager needs
// in the bus host: a scheduler whose tasks the test fires by hand and keeps
// by id like the real one, and a file-type registry that records what was
// registered and can open a file through it.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "yce/YCEManagers.h"
#include "yce/YCETasks.h"
#include "YDKCounted.h"
#include "YDKModule.h"
#include "YDKPtr.h"

namespace cmtest
{
// A task without a clock: it keeps its recurrence and callback, and runs when a test calls Fire.
// The lock guards every field, as the manager and the test may use the task from different
// threads.
class FakeTask final : public YDKCounted<YCETask>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YCETask>(this, id, out);
    }
    YOSBOOL GetRecurrence(uint32_t* kind, uint32_t* unit) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        *kind = m_nKind;
        *unit = m_nUnit;
        return 1;
    }
    // With keep set, a schedule that exists wins. On a new task, kind 3 with keep is stored; kind
    // 4 with keep then leaves 3 in place; kind 5 without keep replaces it. The start time is
    // ignored.
    YOSBOOL SetSchedule(const YOS_SYSTEM_TIME&, uint32_t kind, uint32_t unit, YOSBOOL keep) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (keep && m_bScheduled)
            return 1;
        m_nKind = kind;
        m_nUnit = unit;
        m_bScheduled = true;
        return 1;
    }
    // Counts the call and changes nothing else, so the recurrence stays readable and Fire still
    // reaches the callback.
    YOSBOOL Disable() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_nDisabled;
        return 1;
    }
    // A fixed time that Fire does not move, so tests can compare against it.
    YOS_SYSTEM_TIME GetLastRunTime() override { return {2026, 12, 4, 17, 9, 30, 0, 0}; }

    // The pointer is stored without a reference, so the callback must outlive its last Fire or be
    // replaced first.
    void SetCallback(YCETaskCallback* callback)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pCallback = callback;
    }
    // Runs the task as the scheduler's thread would.
    void Fire(const YOSGUID& id)
    {
        // The callback is copied under the lock and called after it is released. It may therefore
        // call SetSchedule or Disable on this same task, which would deadlock if the lock were
        // still held.
        YCETaskCallback* callback = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            callback = m_pCallback;
        }
        if (callback != nullptr)
            callback->OnTaskRun(id);
    }
    uint32_t DisabledCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nDisabled;
    }

private:
    std::mutex m_lock;
    YCETaskCallback* m_pCallback = nullptr;
    uint32_t m_nKind = 0;
    uint32_t m_nUnit = 0;
    uint32_t m_nDisabled = 0;
    bool m_bScheduled = false;
};

// Hands out one task for each id, so a second manager in the same test finds the schedule the
// first one left.
class FakeTaskFactory final : public YDKCounted<YCETaskFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YCETaskFactory>(this, id, out);
    }
    YOSBOOL CreateTask(const YOSGUID& taskId, const wchar_t* name, const wchar_t*, YCETaskCallback* callback,
                       YCETask** out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The raw bytes of the id serve as the map key, which spares a comparison operator for the
        // id type.
        const std::string key(reinterpret_cast<const char*>(&taskId), sizeof(taskId));
        YDKPtr<FakeTask>& task = m_tasks[key];
        if (task.IsNull())
            task.Attach(new FakeTask());
        // An existing task keeps its schedule but takes the newest callback, so Fire reaches the
        // latest creator.
        task->SetCallback(callback);
        m_names[key] = name != nullptr ? name : L"";
        *out = task.Get();
        // The map keeps its own reference, and this one belongs to the caller.
        task->Retain();
        return 1;
    }
    // An id not yet created answers null. The lookup leaves an empty entry behind, which
    // CreateTask fills later because it tests for null and not for presence.
    YDKPtr<FakeTask> Task(const YOSGUID& taskId)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_tasks[std::string(reinterpret_cast<const char*>(&taskId), sizeof(taskId))];
    }
    std::wstring Name(const YOSGUID& taskId)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_names[std::string(reinterpret_cast<const char*>(&taskId), sizeof(taskId))];
    }

private:
    std::mutex m_lock;
    std::map<std::string, YDKPtr<FakeTask>> m_tasks;
    std::map<std::string, std::wstring> m_names;
};

// Maps extensions, written without the dot, to handlers held as plain pointers, so a handler has
// to unregister before it is destroyed.
class FakeFileTypeManager final : public YDKCounted<YCEFileTypeManager>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YCEFileTypeManager>(this, id, out);
    }
    YOSBOOL RegisterFileType(const wchar_t* extension, YCEFileTypeCallback* handler, uint32_t) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Registering an extension again replaces its handler.
        m_handlers[extension] = handler;
        return 1;
    }
    YOSBOOL UnregisterFileType(const wchar_t* extension) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handlers.erase(extension);
        return 1;
    }
    // The new list belongs to the caller and follows the map's sorted order, not the order of
    // registration.
    YOSBOOL GetFileTypes(YOSList** out) override
    {
        if (!YDKCreateList(out))
            return 0;
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& entry : m_handlers)
        {
            YDKPtr<YOSString> extension;
            if (g_oObjectFactory->CreateString(entry.first.c_str(), &extension))
                (*out)->AddTail(extension);
        }
        return 1;
    }
    // The text after the last dot picks the handler, with case counting: "/x/a.ycd" looks up
    // "ycd". Without a dot the empty extension is looked up, and without a handler the answer is
    // 0. The handler runs outside the lock, so it may use this registry again.
    YOSBOOL OpenFile(const wchar_t* path) override
    {
        const std::wstring text(path);
        const size_t dot = text.rfind(L'.');
        YCEFileTypeCallback* handler = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto found = m_handlers.find(dot == std::wstring::npos ? std::wstring() : text.substr(dot + 1));
            handler = found != m_handlers.end() ? found->second : nullptr;
        }
        return handler != nullptr ? handler->OpenFile(path) : 0;
    }
    bool Has(const wchar_t* extension)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_handlers.count(extension) != 0;
    }

private:
    std::mutex m_lock;
    std::map<std::wstring, YCEFileTypeCallback*> m_handlers;
};
} // namespace cmtest
