#include "YOSJSONFactoryImpl.h"

YOSBOOL YOSJSONFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSJSONFactory>(this, id, out);
}
