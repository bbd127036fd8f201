/*
 * Holds one task's record in memory behind the task's own lock and copies it to and from a
 * registry key named after the task's id. The constructor fills in the caller's texts and then
 * loads, so stored values win over them. Setters change the record and post an event. SetSchedule
 * and the last Release also save; the other setters' changes wait in memory for the next Save.
 */
#include "YCETaskCoreImpl.h"

#include "YCETaskManagerImpl.h"
#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YOSRegistry.h"

namespace
{
const wchar_t* const kFolder = L"YCE\\Scheduler\\";

// The mutex has to be recursive: SetSchedule holds it while calling Save, which locks it again on
// the same thread.
class TaskLock
{
public:
    explicit TaskLock(std::recursive_mutex& lock) : m_guard(lock) {}

private:
    std::lock_guard<std::recursive_mutex> m_guard;
};

// On failure a non-null out is left null, unless CreateString itself put something there.
YOSBOOL HandOutText(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) && *out != nullptr;
}
} // namespace

YCETaskCoreImpl::YCETaskCoreImpl(YCETaskManagerImpl* manager, const YOSGUID& id, const wchar_t* name,
                                 const wchar_t* description, YCETaskCallback* callback)
    : m_manager(manager), m_pCallback(callback), m_guid(id), m_idText(YCETaskIdText(id))
{
    m_record.guid = id;
    m_record.name = name != nullptr ? name : L"";
    m_record.description = description != nullptr ? description : L"";
    // No owner: the source would hold the task, and the task its source.
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    // Comes last, as it overwrites the name and description set above.
    _Load();
}

YCETaskCoreImpl::~YCETaskCoreImpl() = default;

int32_t YCETaskCoreImpl::Retain()
{
    // Going from 0 to 1 takes back the own reference that the last Release gives up; without it
    // the next last Release would drop one too many.
    const int32_t before = m_nHolders.fetch_add(1, std::memory_order_acq_rel);
    // A listener may take up a task that has left the scheduler.
    if (before == 0)
        RetainOwn();
    return before + 1;
}

int32_t YCETaskCoreImpl::Release()
{
    int32_t count = m_nHolders.load(std::memory_order_acquire);
    // Lowers the count without the scheduler's lock only while others remain. A failed exchange
    // reloads count, so if another thread takes it from 2 to 1 meanwhile, the loop ends and the
    // locked path decides.
    while (count > 1)
        if (m_nHolders.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
            return count - 1;
    // Possibly the last holder: decide under the scheduler's lock, where
    // CreateTask looks tasks up.
    YDKPtr<YCETaskManagerImpl> manager = m_manager;
    bool last = false;
    bool removed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(manager->Lock());
        last = DropHolder();
        if (last)
        {
            Save();
            removed = manager->TakeOut(this);
        }
    }
    // Called after the guard above has ended, and before ReleaseOwn, so the task still exists
    // here.
    if (removed)
        manager->FinishRemoval(this);
    // May delete this task and its m_manager; the local pointer keeps the scheduler alive until
    // the return.
    if (last)
        ReleaseOwn();
    // 1 means only that it is still held: a new holder may have come before the lock was taken.
    return last ? 0 : 1;
}

bool YCETaskCoreImpl::DropHolder()
{
    // fetch_sub returns the count before the step, so 1 means no holder is left.
    return m_nHolders.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void YCETaskCoreImpl::ReleaseOwn()
{
    if (m_nOwn.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

YOSBOOL YCETaskCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCETask>(this, id, out);
}

// Reads both values under one lock, so they belong to the same schedule; either pointer may be
// null.
YOSBOOL YCETaskCoreImpl::GetRecurrence(uint32_t* kind, uint32_t* unit)
{
    TaskLock guard(m_lock);
    if (kind != nullptr)
        *kind = static_cast<uint32_t>(m_record.type);
    if (unit != nullptr)
        *unit = static_cast<uint32_t>(m_record.unit);
    return 1;
}

YOSBOOL YCETaskCoreImpl::SetSchedule(const YOS_SYSTEM_TIME& start, uint32_t kind, uint32_t unit, YOSBOOL keep)
{
    TaskLock guard(m_lock);
    // When keep is set and firstTime is already 0, the given start, kind and unit are ignored and
    // the task is only made active again.
    if (m_record.firstTime != 0 || keep == 0)
    {
        m_record.start = start;
        m_scheduleTime = start;
        m_record.type = static_cast<int32_t>(kind);
        // The type must be set first, since the unit is clamped against it.
        m_record.unit = YCEClampTaskUnit(m_record.type, static_cast<int32_t>(unit));
    }
    m_record.firstTime = 0;
    m_record.active = 1;
    _Post(YCE_TASK_EVENT_SCHEDULED);
    Save();
    return 1;
}

YOSBOOL YCETaskCoreImpl::Disable()
{
    TaskLock guard(m_lock);
    m_record.active = 0;
    _Post(YCE_TASK_EVENT_DEACTIVATED);
    return 1;
}

YOS_SYSTEM_TIME YCETaskCoreImpl::GetLastRunTime()
{
    TaskLock guard(m_lock);
    return m_record.run;
}

YOSBOOL YCETaskCoreImpl::GetName(YOSString** out)
{
    TaskLock guard(m_lock);
    return HandOutText(m_record.name, out);
}

YOSBOOL YCETaskCoreImpl::SetName(const wchar_t* name)
{
    TaskLock guard(m_lock);
    m_record.name = name != nullptr ? name : L"";
    _Post(YCE_TASK_EVENT_CHANGED);
    _Post(YCE_TASK_EVENT_NAME);
    return 1;
}

YOSBOOL YCETaskCoreImpl::GetDescription(YOSString** out)
{
    TaskLock guard(m_lock);
    return HandOutText(m_record.description, out);
}

YOSBOOL YCETaskCoreImpl::SetDescription(const wchar_t* description)
{
    TaskLock guard(m_lock);
    m_record.description = description != nullptr ? description : L"";
    _Post(YCE_TASK_EVENT_CHANGED);
    _Post(YCE_TASK_EVENT_DESCRIPTION);
    return 1;
}

YOSBOOL YCETaskCoreImpl::IsActive()
{
    TaskLock guard(m_lock);
    return m_record.active;
}

// The start given to SetSchedule; SetStartTime moves the record's start but leaves this one alone.
YOS_SYSTEM_TIME YCETaskCoreImpl::GetScheduleTime()
{
    TaskLock guard(m_lock);
    return m_scheduleTime;
}

YOSBOOL YCETaskCoreImpl::GetEventSource(YOSEventSource** out)
{
    return YCEHandOutSource(m_source, out);
}

void YCETaskCoreImpl::OnTaskRun(const YOSGUID& taskId)
{
    // Needs no lock, as the pointer never changes after construction. The task takes no reference,
    // so the callback must outlive its runs.
    if (m_pCallback != nullptr)
        m_pCallback->OnTaskRun(taskId);
}

YOS_SYSTEM_TIME YCETaskCoreImpl::GetStartTime()
{
    TaskLock guard(m_lock);
    return m_record.start;
}

void YCETaskCoreImpl::SetStartTime(const YOS_SYSTEM_TIME& time)
{
    TaskLock guard(m_lock);
    m_record.start = time;
}

void YCETaskCoreImpl::SetRunTime(const YOS_SYSTEM_TIME& time)
{
    TaskLock guard(m_lock);
    m_record.run = time;
}

void YCETaskCoreImpl::_Post(uint32_t code)
{
    // Without an event source the change still happens, just without an event.
    if (!m_source.IsNull())
        m_manager->PostTaskEvent(m_source, this, 1, code);
}

void YCETaskCoreImpl::Save()
{
    TaskLock guard(m_lock);
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, (kFolder + m_idText).c_str(), true);
    if (key.IsNull() || g_oObjectFactory.IsNull())
        return;
    // Values are written one by one; one whose data object cannot be made is skipped and the rest
    // still go in.
    for (const wchar_t* name : YCE_TASK_VALUE_NAMES)
    {
        const std::vector<uint8_t> bytes = YCEWriteTaskValue(m_record, name);
        YDKPtr<YOSData> data;
        if (g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 1, &data) &&
            !data.IsNull())
            key.SetData(name, data);
    }
}

void YCETaskCoreImpl::_Load()
{
    TaskLock guard(m_lock);
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, (kFolder + m_idText).c_str(), false);
    // A new id without a key keeps what the constructor set, and so does a single missing value
    // below.
    if (key.IsNull())
        return;
    for (const wchar_t* name : YCE_TASK_VALUE_NAMES)
    {
        YDKPtr<YOSData> data;
        if (key.GetData(name, &data) && !data.IsNull())
            YCEReadTaskValue(&m_record, name, data->GetData(), data->GetSize());
    }
    // Done after the loop, when both type and unit have been read, whatever their order in the
    // list.
    m_record.unit = YCEClampTaskUnit(m_record.type, m_record.unit);
}
