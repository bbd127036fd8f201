/*
 * Opens the about dialog when the system window sends command 5. The constructor puts a listener
 * on that window, OnEvent drops whatever is not that command from that window, and the destructor
 * takes the listener off again.
 */
#include "YCMSystemWindowListener.h"

#include "YDKGlobals.h"
#include "yws/YWSWindowSystem.h"

YCMSystemWindowListener::YCMSystemWindowListener(YCMComponentManager* manager, YWSWindow* systemWindow)
    : m_pManager(manager), m_systemWindow(systemWindow)
{
    if (g_oEventFactory.IsNull() || m_systemWindow.IsNull())
        return;
    // Stays 0 when there is no event factory or no window, and OnEvent then drops every event.
    m_nWindowEventType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    if (g_oEventFactory->CreateEventListener(this, 1, &m_listener) && !m_listener.IsNull())
        m_systemWindow->AddCallback(m_listener);
}

YCMSystemWindowListener::~YCMSystemWindowListener()
{
    if (!m_systemWindow.IsNull() && !m_listener.IsNull())
        m_systemWindow->RemoveCallback(m_listener, 1);
}

void YCMSystemWindowListener::OnEvent(YOSEvent* event)
{
    if (event == nullptr || m_nWindowEventType == 0 || m_pManager == nullptr || m_systemWindow.IsNull())
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != m_nWindowEventType || YOSEventGroup(id) != YWS_GROUP_PAINT ||
        YOSEventCode(id) != YWS_EVENT_COMMAND)
        return;
    const YWS_EVENT_RECORD* record = YWSEventRecord(event);
    if (record == nullptr)
        return;
    YWSWindow* sender = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
    // Only the low 16 bits are compared, so 0x10005 counts as command 5 too.
    if (sender == nullptr || sender->GetId() != m_systemWindow->GetId() ||
        (record->command.command & 0xFFFFu) != kAboutCommand)
        return;
    m_pManager->ShowAboutWindow(m_systemWindow.Get(), nullptr);
}
