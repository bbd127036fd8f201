// The core object, the root registry of services, the module loader and the
// module interface of plug-ins.
//
// A program loads yorelsys.so by name, looks up the unmangled `CreateCore`
// and receives the process's single core object; `YOSCore::GetRoot` gives the
// root, through which every service is found by its 16-byte interface id.
#pragma once

#include "YOSInterface.h"

class YOSList;
class YOSString;
class YOSRoot;

// The program callback of a core run: (user value, kind, record) -> result.
typedef uint32_t (*YOSCoreCallback)(void* data, uint32_t kind, void* record);

class YOSCore : public YOSInterface
{
public:
    // The root with one reference for the caller, or null.
    virtual YOSRoot* GetRoot() = 0;
    virtual YOSBOOL LoadSystemModules(uint32_t flags) = 0;
    virtual YOSBOOL UnloadAllModules() = 0;
    // Start every registered service in registration order; stop in reverse.
    virtual YOSBOOL StartServices() = 0;
    virtual YOSBOOL StopServices() = 0;
    virtual YOSBOOL Run(uint32_t runFlags, YOSCoreCallback callback, void* user) = 0;
    virtual YOSBOOL Quit() = 0;
    virtual YOSBOOL RunWithArguments(uint32_t runFlags, YOSCoreCallback callback, void* user,
                                     const YOSIID* wantedIds, uint32_t idCount) = 0;
    virtual YOSBOOL RunApplication(const wchar_t* applicationId, uint32_t applicationFlags,
                                   YOSCoreCallback callback, void* user, const YOSIID* wantedIds,
                                   uint32_t idCount, const wchar_t* commandLine) = 0;
    virtual uint32_t GetCommandLineFlags() = 0;
};

class YOSModule;

// The process's directory of services and the list of initialised modules.
// Any thread may use it; its module lock is taken before its interface lock.
class YOSRoot : public YOSInterface
{
public:
    // Stores the registered object, retained, or null (answering 0).
    virtual YOSBOOL GetInterface(const YOSIID& id, void** out) = 0;
    // The first registration of an id stays; a second answers 0.
    virtual YOSBOOL RegisterInterface(const YOSIID& id, YOSInterface* object) = 0;
    virtual YOSBOOL UnregisterInterface(const YOSIID& id) = 0;
    // Initialises the module once its required ids are registered.
    virtual YOSBOOL AddModule(YOSModule* module) = 0;
    virtual YOSBOOL RemoveModule(YOSModule* module) = 0;
    // Orders and adds the modules; the list keeps exactly the refused ones.
    virtual YOSBOOL AddModules(YOSList* modules, int32_t flag) = 0;
    // Removes last first; the list keeps the modules that would not shut down.
    virtual YOSBOOL RemoveModules(YOSList* modules, int32_t flag) = 0;
    virtual YOSBOOL GetModules(YOSList** out, int32_t flag) = 0;
    // The CreateCore flags; bit 0 marks the process that hosts the message bus.
    virtual int32_t GetFlags() = 0;

    template <class T> YOSBOOL GetInterface(T** out)
    {
        return GetInterface(YOSIdOf<T>(), reinterpret_cast<void**>(out));
    }
};

// The loader's record of a loaded module; the module keeps only the pointer.
constexpr uint32_t YOS_MODULE_PATH_LENGTH = 4096;
struct YOS_MODULE_INFO
{
    wchar_t path[YOS_MODULE_PATH_LENGTH];
    void* library;
};

// Opens plug-in libraries and chooses among their modules.
class YOSLoader : public YOSInterface
{
public:
    virtual YOSBOOL LoadModule(const wchar_t* path, YOSModule** out) = 0;
    virtual YOSBOOL UnloadModule(YOSModule* module) = 0;
    virtual YOSBOOL LoadModules(const wchar_t* folder, const wchar_t* extension, YOSList** out,
                                uint32_t flags) = 0;
    // Loads the folder's modules and keeps those reached from the wanted ids
    // (a list of 16-byte data objects).
    virtual YOSBOOL LoadModulesByCapability(const wchar_t* folder, const wchar_t* extension, YOSList* wanted,
                                            YOSList** out, uint32_t flags) = 0;
    // Modules that fail to unload are put back into the list.
    virtual YOSBOOL UnloadModules(YOSList* modules, int32_t flag) = 0;
};

// A plug-in's module object. Id lists are core lists of 16-byte data
// objects; the integer flags are passed as 1 and not read.
class YOSModule : public YOSInterface, public YOSServiceCallback
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL GetDescription(YOSString** out) = 0;
    // Ids the module cannot work without.
    virtual YOSBOOL GetRequiredInterfaces(YOSList** out, int32_t flag) = 0;
    // Ids the module uses when they are present.
    virtual YOSBOOL GetOptionalInterfaces(YOSList** out, int32_t flag) = 0;
    // Ids of the services the module registers.
    virtual YOSBOOL GetProvidedInterfaces(YOSList** out, int32_t flag) = 0;
    virtual YOSBOOL Initialize() = 0;
    virtual YOSBOOL Shutdown() = 0;
    virtual void SetInfo(YOS_MODULE_INFO* info) = 0;
    virtual YOSBOOL GetInfo(YOS_MODULE_INFO** out) = 0;
    // Both answer true in every module; nothing calls them.
    virtual YOSBOOL CanLoad() = 0;
    virtual YOSBOOL CanUnload() = 0;
    // Does the module provide one of the ids, or answer a capability among them?
    virtual YOSBOOL HasAnyInterface(YOSList* ids, int32_t flag) = 0;
    // Appends the module's required ids that the list lacks; true when any was added.
    virtual YOSBOOL MergeInterfaces(YOSList* ids, int32_t flag) = 0;
    // Declared again so that they follow the module's own operations in its table.
    YOSBOOL OnServiceStart() override = 0;
    YOSBOOL OnServiceStop() override = 0;
};

// Every plug-in's one exported entry, "YOSLoadModule": makes the library's
// module with the root and hands it out with one reference.
typedef YOSBOOL (*YOSLoadModuleFn)(YOSRoot* root, YOSModule** out);

// The core library's one exported entry. Flag bit 0: this process hosts the
// message bus. A second call answers the same core with one more reference
// and ignores its flags.
YOS_EXPORT YOSCore* CreateCore(int32_t flags);
typedef YOSCore* (*YOSCreateCoreFn)(int32_t flags);
