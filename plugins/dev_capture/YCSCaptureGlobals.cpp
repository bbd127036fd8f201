/*
 * Defines the capture system's shared values in their idle state and the helpers that reach the
 * core's services on its behalf. Before using a service, a helper tests that it is there, so a
 * call made without one ends in a fallback or a plain failure. Events take one path: a record
 * becomes an event through the event factory, and the source posts it.
 */
#include "YCSCaptureGlobals.h"

#include "YDKServices.h"

bool g_bYCSOwner = false;
std::atomic<void (*)(void* object)> g_pYCSBeforeRemovalClaim{nullptr};
uint32_t g_nYCSDeviceEventType = 0;
uint32_t g_nYCSPenEventType = 0;
uint32_t g_nYCSStorageEventType = 0;
YCSDeviceManagerImpl* g_pYCSDeviceManager = nullptr;
YCSDeviceFactoryImpl* g_pYCSDeviceFactory = nullptr;
YCSPenManagerImpl* g_pYCSPenManager = nullptr;
YCSPenFactoryImpl* g_pYCSPenFactory = nullptr;

int32_t YCSIncrement(int32_t* count)
{
    // Both ways answer the count after the change, which callers test against 0 or 1 to decide on
    // deletion.
    if (!g_oThreadExchange.IsNull())
        return g_oThreadExchange->Increment(count);
    return __atomic_add_fetch(count, 1, __ATOMIC_ACQ_REL);
}

int32_t YCSDecrement(int32_t* count)
{
    if (!g_oThreadExchange.IsNull())
        return g_oThreadExchange->Decrement(count);
    return __atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL);
}

YDKPtr<YOSEventHost> YCSCurrentEventHost()
{
    YDKPtr<YOSEventHost> host;
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->GetCurrentEventHost(&host);
    return host;
}

YOSBOOL YCSNewString(const wchar_t* text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull())
        return 0;
    return g_oObjectFactory->CreateString(text != nullptr ? text : L"", out) && *out != nullptr;
}

std::wstring YCSModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring();
}

bool YCSIsUSEnglishLocale()
{
    // With no system service or no locale to read, the answer is true, so lengths are then shown
    // in inches.
    YDKPtr<YOSString> locale;
    if (g_oSystem.IsNull() || !g_oSystem->GetLocale(&locale) || locale.IsNull())
        return true;
    return locale->IsEqual(L"en_us") != 0;
}

YOSBOOL YCSPostRecord(YOSEventSource* source, YOS_EVENT_RECORD* record)
{
    if (source == nullptr || record == nullptr || g_oEventFactory.IsNull())
        return 0;
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateEvent(record, &event) || event.IsNull())
        return 0;
    return source->Post(event);
}

YOSBOOL YCSPostObjectEvent(YOSEventSource* source, uint32_t typeNumber, uint32_t groupAndCode, void* object,
                           YOSEventTriggerCallback* trigger)
{
    YOS_EVENT_RECORD record = YCSObjectRecord(source, typeNumber, groupAndCode, object);
    if (trigger == nullptr)
        return YCSPostRecord(source, &record);
    YDKPtr<YOSEvent> event;
    // The source is tested first, so no event takes the trigger over when there is nothing to post
    // it on. Once an event is made, the trigger is the event's and must not be run here, even when
    // the post fails.
    if (source == nullptr || g_oEventFactory.IsNull() || !g_oEventFactory->CreateTriggerEvent(&record, trigger, &event) ||
        event.IsNull())
    {
        // Nobody took the trigger: what it holds goes now.
        trigger->OnTrigger();
        return 0;
    }
    return source->Post(event);
}

YCSReleaseTrigger::~YCSReleaseTrigger()
{
    if (m_pObject != nullptr)
        m_pObject->Release();
}
