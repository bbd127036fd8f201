#include "YOSGeometryFactoryImpl.h"

YOSBOOL YOSGeometryFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSGeometryFactory>(this, id, out);
}
