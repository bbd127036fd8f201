#include "YOSDatabaseManagerImpl.h"

YOSBOOL YOSDatabaseManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSDatabaseManager, YOSDatabaseFactory>(this, id, out);
}
