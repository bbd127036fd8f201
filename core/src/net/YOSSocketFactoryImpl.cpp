#include "YOSSocketFactoryImpl.h"

YOSBOOL YOSSocketFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSSocketFactory>(this, id, out);
}
