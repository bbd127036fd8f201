#include "YOSSystemImpl.h"

YOSBOOL YOSSystemImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSSystem, YOSEventCaster>(this, id, out);
}
