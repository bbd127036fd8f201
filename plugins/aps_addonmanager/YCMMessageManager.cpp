/*
 * Carries a check-for-updates request between processes over a shared message object.
 * RequestUpdateCheck posts an event on the object's event source, SerializeEvent turns that event
 * into a four-byte record, and DeserializeEvent decodes the record in the host and starts the
 * check there. The check goes to the update page when one is set, otherwise to the manager.
 */
#include "YCMMessageManager.h"

#include "YCMComponentManager.h"
#include "YDKGlobals.h"
#include "ui/YCMUpdateWindow.h"

YCMMessageManager::YCMMessageManager(bool host, YCMComponentManager* manager, uint32_t eventType)
    : m_bHost(host), m_pManager(manager), m_nEventType(eventType)
{
    // If any step fails, m_source stays null and RequestUpdateCheck does nothing, so construction
    // itself reports no error.
    if (!g_oMessageFactory.IsNull() &&
        g_oMessageFactory->CreateMessageObject(L"YCMMessageManager", host ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT,
                                               this, nullptr, 0, &m_object) &&
        !m_object.IsNull())
        m_object->GetEventSource(&m_source);
}

YCMMessageManager::~YCMMessageManager()
{
    // The object's last release waits for a callback in progress.
    m_source.Release();
    // Both are released in the body because m_pageLock is declared after them: left to member
    // destruction, the mutex would be gone while a DeserializeEvent in progress could still hold
    // it.
    m_object.Release();
}

YOSBOOL YCMMessageManager::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

void YCMMessageManager::RequestUpdateCheck()
{
    if (m_source.IsNull() || g_oEventFactory.IsNull())
        return;
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(m_nEventType, 0, 0);
    record.sender = m_source.Get();
    record.senderAccessor = &YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&record, &event))
        m_source->Post(event);
}

YOSBOOL YCMMessageManager::GetData(int32_t, YOSData** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YCMMessageManager::SerializeEvent(YOSEvent* event, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (event == nullptr || event->GetCode() != YOSMakeEventId(m_nEventType, 0, 0) || g_oObjectFactory.IsNull())
        return 0;
    const uint8_t request[4] = {YCM_MESSAGE_CHECK_FOR_UPDATES, 0, 0, 0};
    return g_oObjectFactory->CreateData(request, sizeof(request), 0, out);
}

YOSBOOL YCMMessageManager::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out != nullptr)
        *out = nullptr;
    // A record without its whole first word is no request.
    if (bytes == nullptr || length < 4)
        return 0;
    // Lowest byte first, whatever the machine's byte order: 5, 1, 0, 0 gives 5 + 256 = 261. Bytes
    // after the fourth are ignored.
    const uint32_t kind = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (kind != YCM_MESSAGE_CHECK_FOR_UPDATES || !m_bHost || m_pManager == nullptr)
        return 0;
    // The update page shows itself and checks instead (it only posts).
    std::lock_guard<std::mutex> guard(m_pageLock);
    // The lock stays held through the call, so the page cannot be taken away in the middle of it.
    // Neither call may reach SetUpdateWindow on this thread, as the mutex is not recursive.
    if (m_pPage != nullptr)
        m_pPage->ShowAndCheck();
    else
        m_pManager->CheckForUpdates();
    return 0;
}

void YCMMessageManager::SetUpdateWindow(YCMUpdateWindow* page)
{
    std::lock_guard<std::mutex> guard(m_pageLock);
    m_pPage = page;
}
