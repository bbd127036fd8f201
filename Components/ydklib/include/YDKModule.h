// The module base every program and plug-in builds on, and the plug-in's
// module object with its exported entry.
//
// A plug-in derives its module from YOSModuleImpl, hands the base its
// definition (name, description, ids, flags, facilities) and makes its
// services in CreateServices; YDK_IMPLEMENT_MODULE exports the entry the
// core's loader calls:
//
//   class MyModule final : public YOSModuleImpl
//   {
//   public:
//       explicit MyModule(YOSRoot* root) : YOSModuleImpl(root, {L"My Module", L"Does one thing.",
//           nullptr, 0, YDK_FACILITY_GRAPHICS, {}, {}, {IID_MyService}}) {}
//   protected:
//       YOSBOOL CreateServices() override { return RegisterService(IID_MyService, new MyServiceImpl()); }
//   };
//   YDK_IMPLEMENT_MODULE(MyModule)
//
// Programs construct a YDKModule themselves (no owner). Module calls come
// from one thread at a time (the core's start and stop sequences); counts
// are plain.
#pragma once

#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"

class YOSModuleImpl;

// The library's module object, set by Configure and cleared when the module
// base is destroyed.
extern YOSModuleImpl* g_pModule;

// Module flag: the module takes part in the set-up run (answers the set-up
// capability id).
constexpr uint32_t YDK_MODULE_FLAG_SETUP = 0x10000;

class YDKModule
{
public:
    // Binds the core services into the library's kit globals; the result is
    // kept as the ready flag. Plug-ins pass no archive.
    YDKModule(YOSInterface* root, const wchar_t* archivePath);
    // Clears g_pModule, unloads the facilities and releases the kit globals.
    virtual ~YDKModule();
    YDKModule(const YDKModule&) = delete;
    YDKModule& operator=(const YDKModule&) = delete;

    // True only for the set-up capability id of a module that takes part in
    // the set-up run.
    virtual YOSBOOL HasInterface(const YOSIID& id);

    void Configure(YOSModuleImpl* owner, uint32_t moduleFlags, uint32_t facilityMask);
    // The owner for the YOSModule and YOSInterface ids; null and 0 otherwise.
    YOSBOOL QueryInterface(const YOSIID& id, void** out);
    // New lists of the ids of the required (respectively optional) facilities,
    // in bit order.
    YOSBOOL GetRequiredInterfaces(YOSList** out);
    YOSBOOL GetOptionalInterfaces(YOSList** out);
    // Opens the library's archive (when named) and loads the facilities of
    // the mask; on failure undoes everything and answers false.
    YOSBOOL InitializeImpl(const wchar_t* archive);
    YOSBOOL UninitializeImpl();
    void SetInfo(YOS_MODULE_INFO* info) { m_pInfo = info; }
    YOSBOOL GetInfo(YOS_MODULE_INFO** out);
    // Whether the module answers one of the wanted ids (a capability, or one
    // of the owner's provided ids).
    YOSBOOL HasAnyInterface(YOSList* wanted);
    // Appends the owner's required ids that the list lacks; true when any was.
    YOSBOOL MergeInterfaces(YOSList* list);

    bool IsReady() const { return m_bReady; }
    uint32_t GetModuleFlags() const { return m_nModuleFlags; }
    uint32_t GetFacilityMask() const { return m_nFacilityMask; }

protected:
    // Shared with the owner's Retain and Release.
    int32_t m_nRefCount = 1;

private:
    YOSBOOL _GetFacilityIds(bool optional, YOSList** out);
    YOSBOOL _GetOwnerIds(bool provided, YOSList** out);
    void _UnloadFacilities();

    YOS_MODULE_INFO* m_pInfo = nullptr;
    uint32_t m_nModuleFlags = 0;
    uint32_t m_nFacilityMask = 0;
    YOSModuleImpl* m_pOwner = nullptr;
    bool m_bReady = false;
    bool m_bResourceOwned = false;
};

// A plug-in's module object: the kit answers every module operation from the
// definition; the plug-in adds its services and its start and stop work.
class YOSModuleImpl : public YOSModule, public YDKModule
{
public:
    struct Definition
    {
        const wchar_t* name;
        const wchar_t* description;
        // The plug-in's resource archive file name ("name.yrf"), or null.
        const wchar_t* archive;
        uint32_t moduleFlags;
        uint32_t facilityMask;
        std::vector<YOSIID> required;
        std::vector<YOSIID> optional;
        std::vector<YOSIID> provided;
    };

    YOSModuleImpl(YOSRoot* root, Definition definition);
    ~YOSModuleImpl() override;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL GetDescription(YOSString** out) override;
    YOSBOOL GetRequiredInterfaces(YOSList** out, int32_t flag) override;
    YOSBOOL GetOptionalInterfaces(YOSList** out, int32_t flag) override;
    YOSBOOL GetProvidedInterfaces(YOSList** out, int32_t flag) override;
    // The archive and facilities, then the plug-in's services; on failure the
    // module shuts itself down again.
    YOSBOOL Initialize() override;
    // Unregisters and releases the services registered, then the facilities
    // and the archive. A plug-in that overrides it calls this one last.
    YOSBOOL Shutdown() override;
    void SetInfo(YOS_MODULE_INFO* info) override;
    YOSBOOL GetInfo(YOS_MODULE_INFO** out) override;
    YOSBOOL CanLoad() override { return 1; }
    YOSBOOL CanUnload() override { return 1; }
    YOSBOOL HasAnyInterface(YOSList* ids, int32_t flag) override;
    YOSBOOL MergeInterfaces(YOSList* ids, int32_t flag) override;
    // The plug-in's work while the core's services run; nothing by default.
    YOSBOOL OnServiceStart() override { return 0; }
    YOSBOOL OnServiceStop() override { return 0; }

    const Definition& GetDefinition() const { return m_definition; }

protected:
    // Makes the plug-in's services and registers them (RegisterService);
    // false fails the initialisation.
    virtual YOSBOOL CreateServices() { return 1; }
    // Registers the object with the root under the id and keeps it until
    // Shutdown. Takes over the caller's reference, also on failure. False when
    // the id is registered already (that registration stays untouched).
    YOSBOOL RegisterService(const YOSIID& id, YOSInterface* object);

private:
    struct Service
    {
        YOSIID id;
        YOSInterface* object;
    };

    Definition m_definition;
    std::vector<Service> m_services;
};

// The plug-in's exported entry: makes the module with the root and hands it
// out with its one reference.
#define YDK_IMPLEMENT_MODULE(ModuleClass)                                                          \
    YOS_EXPORT YOSBOOL YOSLoadModule(YOSRoot* root, YOSModule** out)                               \
    {                                                                                              \
        if (out == nullptr)                                                                        \
            return 0;                                                                              \
        *out = static_cast<YOSModule*>(new ModuleClass(root));                                     \
        return 1;                                                                                  \
    }

// A new core list; false when the object factory is not bound.
YOSBOOL YDKCreateList(YOSList** out);
// A new core string holding the text of a key of the library's string table;
// false when there is no table, no such key or no object factory.
YOSBOOL YDKGetModuleName(const wchar_t* key, YOSString** out);
YOSBOOL YDKGetModuleDescription(const wchar_t* key, YOSString** out);
// Whether a module of the root's module list other than `except` has the
// name: a plug-in found twice refuses its second copy.
bool YDKIsModuleNamed(YOSRoot* root, const wchar_t* name, YOSModule* except);
