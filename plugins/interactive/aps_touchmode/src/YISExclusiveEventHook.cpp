/*
 * Hooks a device's event source and reposts each device event on a private source under that
 * source's name. Construction creates the private source first and then adds the hook; each hooked
 * event is copied, posted, and then either passed on or stopped by its group and code. The detach
 * lock guards only the attached flag and the removal, and the hook call itself never takes it.
 */
#include "YISExclusiveEventHook.h"

#include <cstring>
#include <vector>

#include "YDKGlobals.h"
#include "YISEventTypes.h"
#include "ycs/YCSDevices.h"

namespace
{
// Pen down, up, move and the function buttons: the codes the desktop must not see.
constexpr uint32_t kLastSwallowedCode = 3;

YOSEventProcessor* ProcessorOf(YOSEventSource* source, YDKPtr<YOSEventProcessor>& holder)
{
    if (source == nullptr || !source->QueryInterface(IID_YOSEventProcessor, holder.Receive()))
        return nullptr;
    return holder.Get();
}
} // namespace

YISExclusiveEventHook::YISExclusiveEventHook(YOSEventSource* deviceSource) : m_attached(deviceSource)
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_own);
    YDKPtr<YOSEventProcessor> processor;
    // No hook is added without a source to post on, since the copies would have nowhere to go.
    if (!m_own.IsNull() && ProcessorOf(m_attached, processor) != nullptr)
        m_bAttached = processor->AddHook(this) != 0;
}

YISExclusiveEventHook::~YISExclusiveEventHook()
{
    Detach();
}

YOSBOOL YISExclusiveEventHook::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventHook>(this, id, out);
}

YOSBOOL YISExclusiveEventHook::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_own.Get();
    if (*out == nullptr)
        return 0;
    m_own->Retain();
    return 1;
}

bool YISExclusiveEventHook::IsAttached()
{
    std::lock_guard<std::mutex> guard(m_detachLock);
    return m_bAttached;
}

void YISExclusiveEventHook::Detach()
{
    std::lock_guard<std::mutex> guard(m_detachLock);
    if (!m_bAttached)
        return;
    // Cleared before the removal, so a second call returns early. Holding the lock while
    // RemoveHook waits for a running HookEvent cannot deadlock, because HookEvent does not take
    // it.
    m_bAttached = false;
    YDKPtr<YOSEventProcessor> processor;
    if (ProcessorOf(m_attached, processor) != nullptr)
        processor->RemoveHook(this);
}

YOSBOOL YISExclusiveEventHook::HookEvent(YOSEvent* event)
{
    if (event == nullptr || g_oEventFactory.IsNull() || m_own.IsNull())
        return 1;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_oYISEventTypes.device)
        return 1;
    const YOS_EVENT_RECORD* record = event->GetData();
    // The record states its own length, and the copy below uses that length, so a record too short
    // for the header fields is passed on untouched.
    if (record == nullptr || record->size < YOS_EVENT_RECORD_SHORT_SIZE)
        return 1;
    // The copy names this hook's source as its sender; its data (the device)
    // stays, so the host still knows whose pen it is.
    std::vector<uint8_t> copy(record->size);
    std::memcpy(copy.data(), record, record->size);
    YOS_EVENT_RECORD* header = reinterpret_cast<YOS_EVENT_RECORD*>(copy.data());
    header->sender = m_own.Get();
    header->senderAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> forwarded;
    if (g_oEventFactory->CreateEvent(header, &forwarded) && !forwarded.IsNull())
        m_own->Post(forwarded);
    // Only codes 0 to 3 of the data group stop here; code 4, or any other group, is copied and
    // still reaches the other listeners.
    const bool swallowed = YOSEventGroup(id) == YCS_EVENT_GROUP_DATA && YOSEventCode(id) <= kLastSwallowedCode;
    return swallowed ? 0 : 1;
}
