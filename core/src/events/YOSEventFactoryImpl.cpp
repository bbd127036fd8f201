#include "YOSEventFactoryImpl.h"

#include "YOSThreadSyncImpl.h"
#include "YOSValueObjects.h"

namespace yoseventfactoryimpl
{
template <class T> YOSBOOL NothingYet(T** out)
{
    *out = nullptr;
    return 0;
}
} // namespace yoseventfactoryimpl

YOSEventFactoryImpl::YOSEventFactoryImpl() : m_pLock(new YOSThreadSyncImpl()), m_pTypes(new YOSMapImpl())
{
}

YOSEventFactoryImpl::~YOSEventFactoryImpl()
{
    m_pTypes->Release();
    m_pLock->Release();
}

YOSBOOL YOSEventFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventFactory>(this, id, out);
}

uint32_t YOSEventFactoryImpl::RegisterEventType(const YOSGUID* typeId)
{
    m_pLock->Lock();
    YOSDataImpl* key = new YOSDataImpl(typeId, sizeof(YOSGUID), 0);
    uint32_t number = 0;
    YOSInterface* found = nullptr;
    if (m_pTypes->Lookup(key, &found) && found != nullptr)
    {
        std::memcpy(&number, static_cast<YOSData*>(found)->GetData(), sizeof(number));
    }
    else
    {
        number = m_nNextType++;
        YOSDataImpl* value = new YOSDataImpl(&number, sizeof(number), 0);
        m_pTypes->SetAt(key, static_cast<YOSData*>(value));
        value->Release();
    }
    key->Release();
    m_pLock->Unlock();
    return number;
}

YOSBOOL YOSEventFactoryImpl::CreateEventQueue(YOSEventQueue** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::CreateEventSource(YOSInterface*, YOSEventSourceCallback*, YOSEventSource** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::CreateTimerEventSource(YOSInterface*, uint32_t, YOSBOOL, YOSEvent*,
                                                    YOSTimerEventSource** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::CreateEvent(const YOS_EVENT_RECORD*, YOSEvent** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::CreateWaitEvent(const YOS_EVENT_RECORD*, YOSWaitEvent** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::CreateTriggerEvent(const YOS_EVENT_RECORD*, YOSEventTriggerCallback*, YOSEvent** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::CreateEventListener(YOSEventListenerCallback*, uint32_t, YOSEventListener** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::CreateEventCasterControl(YOSEventCasterControl** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::CreateEventHost(YOSEventHost** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}

YOSBOOL YOSEventFactoryImpl::GetCurrentEventHost(YOSEventHost** out)
{
    return yoseventfactoryimpl::NothingYet(out);
}
