#include "YOSLoaderImpl.h"

#include "YOSValueObjects.h"

YOSBOOL YOSLoaderImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSLoader>(this, id, out);
}

YOSBOOL YOSLoaderImpl::LoadModule(const wchar_t*, YOSModule** out)
{
    *out = nullptr;
    return 0;
}

YOSBOOL YOSLoaderImpl::UnloadModule(YOSModule*)
{
    return 0;
}

YOSBOOL YOSLoaderImpl::LoadModules(const wchar_t*, const wchar_t*, YOSList** out, uint32_t)
{
    *out = new YOSListImpl();
    return 1;
}

YOSBOOL YOSLoaderImpl::LoadModulesByCapability(const wchar_t*, const wchar_t*, YOSList*, YOSList** out, uint32_t)
{
    *out = nullptr;
    return 1;
}

YOSBOOL YOSLoaderImpl::UnloadModules(YOSList* modules, int32_t)
{
    if (modules == nullptr)
        return 1;
    // An unloaded module took the list's reference with it; one that stays
    // loaded goes back into the caller's list.
    YOSListImpl* kept = new YOSListImpl();
    YOSInterface* element = nullptr;
    while (modules->PopHead(&element))
    {
        if (element == nullptr)
            continue;
        if (!UnloadModule(static_cast<YOSModule*>(element)))
        {
            kept->AddTail(element);
            element->Release();
        }
    }
    while (kept->PopHead(&element))
    {
        modules->AddTail(element);
        element->Release();
    }
    kept->Release();
    return modules->IsEmpty();
}
