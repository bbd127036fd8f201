#include "YOSMessageFactoryImpl.h"

YOSBOOL YOSMessageFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMessageFactory>(this, id, out);
}
