#include "YOSResourceFactoryImpl.h"

YOSBOOL YOSResourceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSResourceFactory, YOSResourcePropertyManager>(this, id, out);
}

// Reading archives is not built yet: no archive opens.
YOSBOOL YOSResourceFactoryImpl::OpenResource(const wchar_t*, const wchar_t*, YOSResource** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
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
