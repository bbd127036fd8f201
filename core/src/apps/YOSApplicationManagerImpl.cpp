#include "YOSApplicationManagerImpl.h"

YOSBOOL YOSApplicationManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSApplicationManager>(this, id, out);
}

void YOSApplicationManagerImpl::Setup()
{
}

void YOSApplicationManagerImpl::Shutdown()
{
}
