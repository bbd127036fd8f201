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

// Kinds of a core callback.
constexpr uint32_t YOS_CALLBACK_CORE = 0;        // record: YOS_CALLBACK_EVENT {code, value}
constexpr uint32_t YOS_CALLBACK_MAIN_THREAD = 1; // record: YOS_MAIN_THREAD_CALL (YOSSystem.h)
constexpr uint32_t YOS_CALLBACK_APPLICATION = 2; // record: YOS_CALLBACK_EVENT {event, 0, 0, arguments}

// Codes of kind 0: the core's start and stop sequences, and the system
// service's request to end the process (value 1 when a restart was asked).
constexpr uint32_t YOS_CORE_STARTING = 0;
constexpr uint32_t YOS_CORE_STOPPING = 1;
constexpr uint32_t YOS_CORE_LOADING_MODULES = 2;
constexpr uint32_t YOS_CORE_UNLOADING_MODULES = 3;
constexpr uint32_t YOS_CORE_STARTING_SERVICES = 4;
constexpr uint32_t YOS_CORE_STOPPING_SERVICES = 5;
constexpr uint32_t YOS_CORE_MODULES_LOADED = 6;
constexpr uint32_t YOS_CORE_MODULES_UNLOADED = 7;
constexpr uint32_t YOS_CORE_SERVICES_STARTED = 8;
constexpr uint32_t YOS_CORE_SERVICES_STOPPED = 9;
constexpr uint32_t YOS_CORE_STARTED = 10;
constexpr uint32_t YOS_CORE_STOPPED = 11;
constexpr uint32_t YOS_CORE_QUIT_REQUESTED = 0x10000;

// Program events (kind 2, first word).
constexpr uint32_t YOS_APP_START = 0;        // the parsed command line, or null
constexpr uint32_t YOS_APP_EXIT = 1;
constexpr uint32_t YOS_APP_COMMAND_LINE = 2; // a later launch's command line, or null
constexpr uint32_t YOS_APP_SETUP = 3;

// The record of kinds 0 and 2, built on the sender's stack for the call.
struct YOS_CALLBACK_EVENT
{
    uint32_t code;
    uint32_t value;
    uint32_t reserved;
    void* pointer;
};
typedef YOS_CALLBACK_EVENT YOS_CORE_EVENT;

// A parsed command line: plain words (file names and other arguments) and
// command words ("<...>"), each in command-line order. Valid only during the
// callback; whoever made it frees it.
struct YOS_APP_ARGUMENTS
{
    uint32_t wordCount;
    wchar_t** words;
    uint32_t commandCount;
    wchar_t** commands;
};

// Run flags of YOSCore::Run and YOSCore::RunWithArguments.
constexpr uint32_t YOS_CORE_RUN_SERVICES = 0x1;       // start and stop the services
constexpr uint32_t YOS_CORE_RUN_THREAD = 0x2;         // run the sequences on "System Thread"
constexpr uint32_t YOS_CORE_RUN_SELECT_MODULES = 0x10000000; // only modules reached from the wanted ids

// Switches of the command line, as YOSCore::GetCommandLineFlags answers them.
constexpr uint32_t YOS_RUN_FLAG_INSTALL = 0x1; // "-install"
constexpr uint32_t YOS_RUN_FLAG_SILENT = 0x2;  // "-silent"
constexpr uint32_t YOS_RUN_FLAG_D = 0x4;       // "-d"
constexpr uint32_t YOS_RUN_FLAG_NOUI = 0x8;    // "-noui"

// Application flag of RunApplication: a second launch hands its command line
// to the running instance and ends.
constexpr uint32_t YOS_APP_SINGLE_INSTANCE = 0x1;

// Answers of YOSCore::RunApplication.
constexpr YOSBOOL YOS_APP_RUN_FORWARDED = 0; // another instance took the command line
constexpr YOSBOOL YOS_APP_RUN_DONE = 1;      // the main loop ran and ended
constexpr YOSBOOL YOS_APP_RUN_FAILED = 2;    // refused or not started: the per-user folder, the
                                             // single-instance pipe or the core's run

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
    // Starts a run: loads the modules, starts the services (YOS_CORE_RUN_SERVICES)
    // and reports each step to the callback, on "System Thread" with
    // YOS_CORE_RUN_THREAD. 0 while a run is going on, and 0 (logged, no run)
    // when "System Thread" cannot be started. The ids are copied.
    virtual YOSBOOL Run(uint32_t runFlags, YOSCoreCallback callback, void* user) = 0;
    // Ends the run: stops the services and unloads the modules. 0 without a run.
    virtual YOSBOOL Quit() = 0;
    virtual YOSBOOL RunWithArguments(uint32_t runFlags, YOSCoreCallback callback, void* user,
                                     const YOSIID* wantedIds, uint32_t idCount) = 0;
    // The program's main loop, on the GTK main thread: the single-instance
    // guard, the core run and the program events. Answers YOS_APP_RUN_*.
    virtual YOSBOOL RunApplication(const wchar_t* applicationId, uint32_t applicationFlags,
                                   YOSCoreCallback callback, void* user, const YOSIID* wantedIds,
                                   uint32_t idCount, const wchar_t* commandLine) = 0;
    // The switches RunApplication read from its command line (YOS_RUN_FLAG_*).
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
