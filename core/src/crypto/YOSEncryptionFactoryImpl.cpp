#include "YOSEncryptionFactoryImpl.h"

YOSBOOL YOSEncryptionFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEncryptionFactory>(this, id, out);
}
