#include "YOSLoaderImpl.h"

#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YOSFileSystem.h"
#include "YOSModuleChoice.h"
#include "YOSSystemImpl.h"
#include "YOSUTF8Text.h"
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

struct ModuleFile
{
    std::wstring name;
    std::wstring path;
};

// The "*.<extension>" files of the folder with their full paths, in the
// folder's order; none when the folder cannot be entered.
std::vector<ModuleFile> ListModuleFiles(const wchar_t* folder, const wchar_t* extension)
{
    std::vector<ModuleFile> files;
    YOSFileSystem* system = nullptr;
    if (folder == nullptr || g_pYOSSystem.Get() == nullptr || !g_pYOSSystem->GetFileSystem(&system) ||
        system == nullptr)
        return files;
    YOSList* names = nullptr;
    if (system->SetCurrentDirectory(folder))
    {
        wchar_t pattern[YOS_MODULE_PATH_LENGTH];
        std::swprintf(pattern, YOS_MODULE_PATH_LENGTH, L"*.%ls", extension != nullptr ? extension : L"");
        system->FindFiles(pattern, &names, 1);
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
                system->GetFullPath(name->GetBuffer(), &path);
            if (path != nullptr)
                files.push_back({name->GetBuffer(), path->GetBuffer()});
            YOSSafeRelease(path);
            YOSSafeRelease(name);
            YOSSafeRelease(element);
        }
        names->Release();
    }
    system->Release();
    return files;
}

// The folder's files and the wanted ids as the key of a choice record;
// false when they cannot make one (an id that is no 16-byte datum, a file
// that cannot be read).
bool ChoiceKey(const wchar_t* folder, const wchar_t* extension, YOSList* wanted, const std::vector<ModuleFile>& files,
               yosmodulechoice::Record* key)
{
    key->folder = YOSToUTF8(folder);
    key->extension = YOSToUTF8(extension);
    bool usable = !key->folder.empty();
    YOSEnumeration* elements = nullptr;
    if (!wanted->CreateEnumeration(&elements) || elements == nullptr)
        return false;
    while (usable && elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YOSData* data = nullptr;
        if (element != nullptr)
            element->QueryInterface(IID_YOSData, reinterpret_cast<void**>(&data));
        YOSIID id;
        usable = data != nullptr && data->GetSize() == sizeof(YOSIID) && data->GetData() != nullptr;
        if (usable)
            std::memcpy(&id, data->GetData(), sizeof(id));
        YOSSafeRelease(data);
        if (usable)
            key->wanted.push_back(id);
    }
    elements->Release();
    for (size_t i = 0; usable && i < files.size(); ++i)
    {
        yosmodulechoice::FileStamp stamp;
        usable = yosmodulechoice::Stamp(YOSToUTF8(files[i].path.c_str()), &stamp);
        stamp.name = YOSToUTF8(files[i].name.c_str());
        key->files.push_back(stamp);
    }
    return usable;
}

// The files of the chosen modules, in their order; false when a module's
// file is not among them.
bool ChosenIndices(YOSList* chosen, const std::vector<ModuleFile>& files, std::vector<size_t>* indices)
{
    indices->clear();
    if (chosen == nullptr)
        return true;
    YOSEnumeration* elements = nullptr;
    if (!chosen->CreateEnumeration(&elements) || elements == nullptr)
        return false;
    bool found = true;
    while (found && elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YOS_MODULE_INFO* info = nullptr;
        found = element != nullptr && static_cast<YOSModule*>(element)->GetInfo(&info) && info != nullptr;
        size_t index = 0;
        while (found && index < files.size() && files[index].path != info->path)
            ++index;
        found = found && index < files.size();
        if (found)
            indices->push_back(index);
    }
    elements->Release();
    return found;
}

// Where this user's choice records live; empty without a user folder.
std::string ChoiceFolder()
{
    YOSFileSystem* system = nullptr;
    std::string folder;
    if (g_pYOSSystem.Get() == nullptr || !g_pYOSSystem->GetFileSystem(&system) || system == nullptr)
        return folder;
    YOSString* path = nullptr;
    if (system->ChangeDirectory(YOS_FOLDER_USER) && system->GetCurrentDirectory(&path) && path != nullptr)
        folder = YOSToUTF8(path->GetBuffer());
    YOSSafeRelease(path);
    system->Release();
    return folder;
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
    for (const yosloaderimpl::ModuleFile& file : yosloaderimpl::ListModuleFiles(folder, extension))
    {
        YOSModule* module = nullptr;
        if (LoadModule(file.path.c_str(), &module))
        {
            result->AddTail(module);
            module->Release();
        }
    }
    return 1;
}

YOSBOOL YOSLoaderImpl::LoadModulesByCapability(const wchar_t* folder, const wchar_t* extension, YOSList* wanted,
                                               YOSList** out, uint32_t flags)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (wanted == nullptr)
    {
        LoadModules(folder, extension, out, flags);
        return 1;
    }
    const std::vector<yosloaderimpl::ModuleFile> files = yosloaderimpl::ListModuleFiles(folder, extension);
    yosmodulechoice::Record key;
    const std::string users =
        yosloaderimpl::ChoiceKey(folder, extension, wanted, files, &key) ? yosloaderimpl::ChoiceFolder() : "";
    const std::string recordPath = users.empty() ? std::string() : yosmodulechoice::PathOf(users, key);
    yosmodulechoice::Record earlier;
    if (!recordPath.empty() && yosmodulechoice::Read(recordPath, &earlier) && yosmodulechoice::SameKey(earlier, key) &&
        _LoadRecorded(folder, files, earlier.chosen, out))
        return 1;

    YOSList* pending = new YOSListImpl();
    bool everyFileLoaded = true;
    for (const yosloaderimpl::ModuleFile& file : files)
    {
        YOSModule* module = nullptr;
        everyFileLoaded = LoadModule(file.path.c_str(), &module) && everyFileLoaded;
        if (module != nullptr)
        {
            pending->AddTail(module);
            module->Release();
        }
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
    // A file that would not load may load later (a library it needs comes):
    // while one does not, every start asks them all again.
    if (!recordPath.empty() && everyFileLoaded && yosloaderimpl::ChosenIndices(result, files, &key.chosen))
        yosmodulechoice::Write(recordPath, key);
    else if (!recordPath.empty())
        ::unlink(recordPath.c_str());
    *out = result;
    return 1;
}

bool YOSLoaderImpl::_LoadRecorded(const wchar_t* folder, const std::vector<yosloaderimpl::ModuleFile>& files,
                                  const std::vector<size_t>& chosen, YOSList** out)
{
    YOSList* result = chosen.empty() ? nullptr : new YOSListImpl();
    for (size_t index : chosen)
    {
        YOSModule* module = nullptr;
        if (index >= files.size() || !LoadModule(files[index].path.c_str(), &module))
        {
            // Something changed that the record cannot see: choose anew.
            yosloaderimpl::DrainModules(result, [this](YOSModule* loaded) { UnloadModule(loaded); });
            result->Release();
            return false;
        }
        result->AddTail(module);
        module->Release();
    }
    YOS_LOG(YOS_LOG_STATUS, this, L"The modules of %ls are chosen as recorded at an earlier start", folder);
    *out = result;
    return true;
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
