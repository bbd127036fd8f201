#include "YOSMessageBusImpl.h"

#include "YOSMessageBusEvents.h"

#include "YOSEvents.h"
#include "YOSServiceManagerImpl.h"
#include "YOSEventSourceImpl.h"

namespace yosmessagebusimpl
{
uint32_t RegisterBusEventType()
{
    YOSEventFactory* factory = g_pYOSEventFactory.Get();
    return factory != nullptr ? factory->RegisterEventType(&YOS_EVENT_TYPE_MSGBUS) : 0;
}
} // namespace yosmessagebusimpl

YOSMessageBusCoreImpl::YOSMessageBusCoreImpl() : m_nEventType(yosmessagebusimpl::RegisterBusEventType())
{
    if (YOSEventFactory* factory = g_pYOSEventFactory.Get())
        factory->CreateEventSource(static_cast<YOSMessageBus*>(this), nullptr, &m_pCaster);
}

YOSMessageBusCoreImpl::~YOSMessageBusCoreImpl()
{
    YOSSafeRelease(m_pCaster);
    YOSSafeRelease(m_pQueue);
    YOSSafeRelease(m_pThread);
}

YOSBOOL YOSMessageBusCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMessageBus>(this, id, out);
}

YOSBOOL YOSMessageBusCoreImpl::GetEventCaster(YOSEventSource** out)
{
    return YOSHandOutRetained(m_pCaster, out);
}

void YOSMessageBusCoreImpl::Start()
{
    YOSAddServiceCallback(this);
}

void YOSMessageBusCoreImpl::Stop()
{
    YOSRemoveServiceCallback(this);
    OnServiceStop();
}

bool YOSMessageBusCoreImpl::_IsBusEvent(YOSEvent* event) const
{
    return event != nullptr && YOSEventTypeNumber(event->GetCode()) == m_nEventType;
}

bool YOSMessageBusCoreImpl::_StartThread()
{
    if (m_pThread != nullptr)
        return false;
    m_pThread = YOSStartMessageBusThread(this);
    return m_pThread != nullptr;
}

void YOSMessageBusCoreImpl::_StopThread()
{
    if (m_pThread == nullptr)
        return;
    m_pQueue->Push(nullptr);
    m_pThread->Stop();
    YOSSafeRelease(m_pThread);
}
