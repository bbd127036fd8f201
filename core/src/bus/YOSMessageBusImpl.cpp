#include "YOSMessageBusImpl.h"

#include "YOSEvents.h"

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
}

YOSBOOL YOSMessageBusCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMessageBus>(this, id, out);
}
