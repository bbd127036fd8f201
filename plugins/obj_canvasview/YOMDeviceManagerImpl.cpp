/*
 * Answers device queries through the message manager and announces table changes on one event
 * source, created in the constructor. If no event factory exists at that moment, the source stays
 * null and GetEventSource returns 0.
 */
#include "YOMDeviceManagerImpl.h"

#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMEvents.h"
#include "YOMMessageManager.h"

YOMDeviceManagerImpl::YOMDeviceManagerImpl()
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(this, nullptr, &m_source);
}

YOMDeviceManagerImpl::~YOMDeviceManagerImpl() = default;

YOSBOOL YOMDeviceManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMDeviceManager>(this, id, out);
}

YOSBOOL YOMDeviceManagerImpl::GetDeviceInfo(YCSDevice* device)
{
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    // Without a message manager, the device counts as not assigned.
    return !messages.IsNull() && messages->IsDeviceAssigned(nullptr, device);
}

YOSBOOL YOMDeviceManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_source.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    // The caller must release the reference added above.
    return 1;
}

void YOMDeviceManagerImpl::PostTableChanged()
{
    PostDeviceManagerEvent(m_source, YOM_DEVICE_MANAGER_EVENT_TABLE);
}
