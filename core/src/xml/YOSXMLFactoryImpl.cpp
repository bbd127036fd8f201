#include "YOSXMLFactoryImpl.h"

YOSBOOL YOSXMLFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSXMLFactory>(this, id, out);
}
