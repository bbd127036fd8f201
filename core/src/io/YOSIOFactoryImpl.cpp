#include "YOSIOFactoryImpl.h"

YOSBOOL YOSIOFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIOFactory>(this, id, out);
}
