/*
 * Adds itself as a hook to a source's event processor, hands the events it gets to one listener,
 * and answers 0 for pen data and 1 for the rest. The attached flag, guarded by m_detachLock, is
 * set in the constructor and cleared by the first _Detach, which both Detach and the destructor
 * run.
 */
#include "YCSExclusiveEventHook.h"

namespace ycshook
{
YOSEventProcessor* ProcessorOf(YOSEventSource* source, YDKPtr<YOSEventProcessor>& holder)
{
    // The reference lands in the caller's holder, so the plain pointer returned is good only while
    // that holder lives.
    if (source == nullptr || !source->QueryInterface(IID_YOSEventProcessor, holder.Receive()))
        return nullptr;
    return holder.Get();
}
} // namespace ycshook

YCSExclusiveEventHook::YCSExclusiveEventHook(YOSEventSource* source, YOSEventListener* listener)
    : m_oSource(source), m_oListener(listener)
{
    YDKPtr<YOSEventProcessor> processor;
    if (ycshook::ProcessorOf(m_oSource, processor) != nullptr)
        m_bAttached = processor->AddHook(this) != 0;
}

YCSExclusiveEventHook::~YCSExclusiveEventHook()
{
    _Detach();
}

int32_t YCSExclusiveEventHook::Retain()
{
    return YCSIncrement(&m_nRefCount);
}

int32_t YCSExclusiveEventHook::Release()
{
    const int32_t count = YCSDecrement(&m_nRefCount);
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YCSExclusiveEventHook::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventHook>(this, id, out);
}

bool YCSExclusiveEventHook::IsAttached()
{
    std::lock_guard<std::mutex> guard(m_detachLock);
    return m_bAttached;
}

void YCSExclusiveEventHook::Detach()
{
    // The source's reference may be the last one: it goes inside _Detach.
    Retain();
    _Detach();
    Release();
}

void YCSExclusiveEventHook::_Detach()
{
    std::lock_guard<std::mutex> guard(m_detachLock);
    if (!m_bAttached)
        return;
    // Cleared before the hook is removed, so a second call returns at the check above and
    // RemoveHook runs once.
    m_bAttached = false;
    YDKPtr<YOSEventProcessor> processor;
    // Takes the source's hook lock: a hook call on another thread ends first.
    if (ycshook::ProcessorOf(m_oSource, processor) != nullptr)
        processor->RemoveHook(this);
}

YOSBOOL YCSExclusiveEventHook::HookEvent(YOSEvent* event)
{
    if (event == nullptr)
        return 1;
    if (!m_oListener.IsNull())
        m_oListener->OnEvent(event);
    const YOS_EVENT_ID id = event->GetCode();
    // While the device event type is still 0, nothing counts as pen data; otherwise events with
    // type number 0 could match.
    const bool penData = g_nYCSDeviceEventType != 0 && YOSEventTypeNumber(id) == g_nYCSDeviceEventType &&
                         YOSEventGroup(id) == YCS_EVENT_GROUP_DATA;
    return penData ? 0 : 1;
}
