#include "YOSLoaderImpl.h"

#include <cwchar>

#include "YDKPlatform.h"
#include "YOSFileSystem.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

namespace yosloaderimpl
{
// The part of the path from its last separator on, or the whole path.
const wchar_t* FileOfPath(const wchar_t* path)
{
    const wchar_t separator = g_pYOSSystem.Get() != nullptr ? g_pYOSSystem->GetPathSeparator() : L'/';
    const wchar_t* last = std::wcsrchr(path, separator);
    return last != nullptr ? last : path;
}

// Calls the plug-in's entry; an exception from it counts as no module.
YOSModule* CallEntry(YOSLoadModuleFn entry, YOSRoot* root)
{
    YOSModule* module = nullptr;
    try
    {
        entry(root, &module);
    }
    catch (...)
    {
        module = nullptr;
    }
    return module;
}

// Pops every element of the list as a module, handing the list's reference
// to the caller.
template <class F> void DrainModules(YOSList* modules, F f)
{
    YOSInterface* element = nullptr;
    while (modules->PopHead(&element))
        if (element != nullptr)
            f(static_cast<YOSModule*>(element));
}

// Drops the caller's reference; the library closes and the record goes only
// with the module. `alive` tells whether the module outlived the release.
YOSBOOL Unload(YOSModule* module, bool& alive)
{
    alive = false;
    if (module == nullptr)
        return 0;
    YOS_MODULE_INFO* info = nullptr;
    module->GetInfo(&info);
    if (module->Release() != 0)
    {
        alive = true;
        return 0;
    }
    void* library = info != nullptr ? info->library : nullptr;
    delete info;
    if (library == nullptr)
        return 0;
    YDKFreeLibrary(library);
    return 1;
}
} // namespace yosloaderimpl

YOSBOOL YOSLoaderImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSLoader>(this, id, out);
}

YOSBOOL YOSLoaderImpl::LoadModule(const wchar_t* path, YOSModule** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (path == nullptr)
        return 0;
    if (void* library = YDKLoadLibrary(path))
    {
        const YOSLoadModuleFn entry = reinterpret_cast<YOSLoadModuleFn>(YDKGetAddress(library, "YOSLoadModule"));
        YOSModule* module = entry != nullptr ? yosloaderimpl::CallEntry(entry, g_pYOSRoot.Get()) : nullptr;
        if (module != nullptr)
        {
            // The library opened, so its path is shorter than the record's field.
            YOS_MODULE_INFO* info = new YOS_MODULE_INFO();
            std::wcsncpy(info->path, path, YOS_MODULE_PATH_LENGTH - 1);
            info->path[YOS_MODULE_PATH_LENGTH - 1] = 0;
            info->library = library;
            module->SetInfo(info);
            *out = module;
        }
        else
        {
            YDKFreeLibrary(library);
        }
    }
    const bool loaded = *out != nullptr;
    YOS_LOG(loaded ? YOS_LOG_TRACE : YOS_LOG_ERROR, this, L"Attempting to load the module in file %ls...%ls",
            yosloaderimpl::FileOfPath(path), loaded ? L"succeeded" : L"failed");
    return loaded ? 1 : 0;
}

YOSBOOL YOSLoaderImpl::UnloadModule(YOSModule* module)
{
    bool alive = false;
    return yosloaderimpl::Unload(module, alive);
}

YOSBOOL YOSLoaderImpl::LoadModules(const wchar_t* folder, const wchar_t* extension, YOSList** out, uint32_t)
{
    if (out == nullptr)
        return 0;
    YOSListImpl* result = new YOSListImpl();
    *out = result;
    YOSFileSystem* files = nullptr;
    if (folder == nullptr || g_pYOSSystem.Get() == nullptr || !g_pYOSSystem->GetFileSystem(&files) ||
        files == nullptr)
        return 1;
    YOSList* names = nullptr;
    if (files->SetCurrentDirectory(folder))
    {
        wchar_t pattern[YOS_MODULE_PATH_LENGTH];
        std::swprintf(pattern, YOS_MODULE_PATH_LENGTH, L"*.%ls", extension != nullptr ? extension : L"");
        files->FindFiles(pattern, &names, 1);
    }
    if (names != nullptr)
    {
        YOSInterface* element = nullptr;
        while (names->PopHead(&element))
        {
            YOSString* name = nullptr;
            if (element != nullptr)
                element->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&name));
            YOSString* path = nullptr;
            if (name != nullptr)
                files->GetFullPath(name->GetBuffer(), &path);
            YOSModule* module = nullptr;
            if (path != nullptr && LoadModule(path->GetBuffer(), &module))
            {
                result->AddTail(module);
                module->Release();
            }
            YOSSafeRelease(path);
            YOSSafeRelease(name);
            YOSSafeRelease(element);
        }
        names->Release();
    }
    files->Release();
    return 1;
}

YOSBOOL YOSLoaderImpl::LoadModulesByCapability(const wchar_t* folder, const wchar_t* extension, YOSList* wanted,
                                               YOSList** out, uint32_t flags)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSList* pending = nullptr;
    LoadModules(folder, extension, &pending, flags);
    if (wanted == nullptr)
    {
        *out = pending;
        return 1;
    }
    // The copy grows with the chosen modules' requirements; the caller's list stays.
    YOSObject* copy = nullptr;
    wanted->Clone(&copy);
    YOSList* wantedCopy = static_cast<YOSList*>(copy);
    YOSList* result = nullptr;
    YOSList* next = nullptr;
    for (;;)
    {
        next = new YOSListImpl();
        bool grown = false;
        yosloaderimpl::DrainModules(pending, [&](YOSModule* module) {
            if (module->HasAnyInterface(wantedCopy, 1))
            {
                if (result == nullptr)
                    result = new YOSListImpl();
                result->AddTail(module);
                if (module->MergeInterfaces(wantedCopy, 1))
                    grown = true;
            }
            else
            {
                next->AddTail(module);
            }
            module->Release();
        });
        pending->Release();
        pending = nullptr;
        if (next->IsEmpty() || !grown)
            break;
        pending = next;
        next = nullptr;
    }
    yosloaderimpl::DrainModules(next, [this](YOSModule* module) { UnloadModule(module); });
    next->Release();
    wantedCopy->Release();
    *out = result;
    return 1;
}

YOSBOOL YOSLoaderImpl::UnloadModules(YOSList* modules, int32_t)
{
    if (modules == nullptr)
        return 1;
    YOSListImpl* kept = new YOSListImpl();
    yosloaderimpl::DrainModules(modules, [&](YOSModule* module) {
        // Held across the unload: once the list's reference is gone, another
        // holder may let go at any moment. A module that lives on in other
        // hands goes back into the list; ours was the last, it is unloaded.
        module->Retain();
        if (module->Release() > 1)
        {
            kept->AddTail(module);
            module->Release();
            return;
        }
        bool alive = false;
        yosloaderimpl::Unload(module, alive);
    });
    yosloaderimpl::DrainModules(kept, [&](YOSModule* module) {
        modules->AddTail(module);
        module->Release();
    });
    kept->Release();
    return modules->IsEmpty();
}
