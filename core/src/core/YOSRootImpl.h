// The root registry: interface id -> object, and the initialised modules in
// the order they were initialised. Lock order: module lock, then interface
// lock; both recursive.
#pragma once

#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOSObject.h"

class YOSRootImpl final : public YOSRoot
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    explicit YOSRootImpl(int32_t flags);
    ~YOSRootImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    using YOSRoot::GetInterface;
    YOSBOOL GetInterface(const YOSIID& id, void** out) override;
    YOSBOOL RegisterInterface(const YOSIID& id, YOSInterface* object) override;
    YOSBOOL UnregisterInterface(const YOSIID& id) override;
    YOSBOOL AddModule(YOSModule* module) override;
    YOSBOOL RemoveModule(YOSModule* module) override;
    YOSBOOL AddModules(YOSList* modules, int32_t flag) override;
    YOSBOOL RemoveModules(YOSList* modules, int32_t flag) override;
    YOSBOOL GetModules(YOSList** out, int32_t flag) override;
    int32_t GetFlags() override { return m_nFlags; }

    // Reorders the list so that every module's required ids are registered
    // or provided by a module before it, and optional providers come first
    // while that is possible. Modules nobody can satisfy go last.
    void SortModules(YOSList* modules);

private:
    bool _HasModule(YOSModule* module);

    YOSThreadSync* m_pInterfaceLock;
    YOSThreadSync* m_pModuleLock;
    YOSMap* m_pInterfaces; // YOSData of the 16 id bytes -> object (one reference)
    YOSList* m_pModules;   // YOSModule, first initialised first (one reference)
    const int32_t m_nFlags;
};
