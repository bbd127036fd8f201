#include "YOSServiceManagerImpl.h"

YOSBOOL YOSServiceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSServiceFactory>(this, id, out);
}

YOSBOOL YOSServiceFactoryImpl::CreateService(const wchar_t*, const wchar_t*, YOSServiceCallback*, uint32_t,
                                             YOSService** out)
{
    *out = nullptr;
    return 0;
}

YOSBOOL YOSServiceManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSServiceManager>(this, id, out);
}

YOSBOOL YOSServiceManagerImpl::GetServices(uint32_t, uint32_t, YOSList** out)
{
    *out = nullptr;
    return 0;
}

YOSBOOL YOSServiceManagerImpl::GetEventSource(YOSEventSource** out)
{
    *out = nullptr;
    return 0;
}

YOSBOOL YOSAddServiceCallback(YOSServiceCallback*)
{
    return 0;
}

YOSBOOL YOSRemoveServiceCallback(YOSServiceCallback*)
{
    return 1;
}
