#include "YOSResourceFactoryImpl.h"

YOSBOOL YOSResourceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSResourceFactory, YOSResourcePropertyManager>(this, id, out);
}

void YOSResourceFactoryImpl::SetOEMStringTable(YOSStringTable*)
{
}

void YOSResourceFactoryImpl::SetCommonStringTable(YOSStringTable*)
{
}

YOSBOOL YOSResourceFactoryImpl::LoadString(const wchar_t*, YOSString** out)
{
    *out = nullptr;
    return 0;
}
