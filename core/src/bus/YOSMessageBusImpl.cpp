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

YOSMessageBusHost::YOSMessageBusHost() : m_nEventType(yosmessagebusimpl::RegisterBusEventType())
{
}

YOSBOOL YOSMessageBusHost::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMessageBus>(this, id, out);
}

YOSMessageBusClient::YOSMessageBusClient() : m_nEventType(yosmessagebusimpl::RegisterBusEventType())
{
}

YOSBOOL YOSMessageBusClient::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMessageBus>(this, id, out);
}
