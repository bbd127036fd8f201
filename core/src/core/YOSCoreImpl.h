// The process's single core object. Creating it creates every core service
// in a fixed order and registers them with the root; its last release shuts
// them down in a fixed order, the logger last.
#pragma once

#include "YOSCore.h"
#include "YOSCoreGlobals.h"

class YOSCoreImpl final : public YOSCore, public YOSThreadCallback
{
    // A plain count: the core is created and released on the program's main thread.
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSCoreImpl(int32_t flags, const wchar_t* applicationDirectory);
    ~YOSCoreImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSRoot* GetRoot() override;
    YOSBOOL LoadSystemModules(uint32_t flags) override;
    YOSBOOL UnloadAllModules() override;
    YOSBOOL StartServices() override;
    YOSBOOL StopServices() override;
    YOSBOOL Run(uint32_t runFlags, YOSCoreCallback callback, void* user) override;
    YOSBOOL Quit() override;
    YOSBOOL RunWithArguments(uint32_t runFlags, YOSCoreCallback callback, void* user, const YOSIID* wantedIds,
                             uint32_t idCount) override;
    YOSBOOL RunApplication(const wchar_t* applicationId, uint32_t applicationFlags, YOSCoreCallback callback,
                           void* user, const YOSIID* wantedIds, uint32_t idCount, const wchar_t* commandLine) override;
    uint32_t GetCommandLineFlags() override { return m_nCommandLineFlags; }
    // Set by the program's main loop from its command line.
    void SetCommandLineFlags(uint32_t flags) { m_nCommandLineFlags = flags; }

    // The worker thread's procedure ("System Thread") of a run.
    void Run() override;

    // The core of this process, or null.
    static YOSCoreImpl* GetInstance();

    // Loads the plug-ins of the system folder: every one, or those reached
    // from the wanted ids (in the bus host also the set-up modules); the root
    // orders and initialises them and the refused ones are unloaded again.
    void LoadAndAddModules(bool loadAll, const YOSIID* wantedIds, uint32_t idCount);

private:
    // Each step reports its code to the callback (kind 0), when there is one.
    void _RunStartSequence(uint32_t flags, YOSCoreCallback callback, void* user, const YOSIID* ids,
                           uint32_t count);
    void _RunStopSequence(uint32_t flags, YOSCoreCallback callback, void* user);
    // Wakes a worker left from an earlier run, waits for it and lets it go.
    void _StopWorker();
    void _ClearRun();
    // A run whose "System Thread" did not start: logged, and everything undone.
    void _AbandonRun();
    void _CreateServices(int32_t flags);
    void _RegisterServices(bool first);
    void _ShutdownServices();

    uint8_t m_bRunning = 0;
    uint32_t m_nRunFlags = 0;
    YOSCoreCallback m_pfnCallback = nullptr;
    void* m_pCallbackData = nullptr;
    YOSIID* m_pWantedIds = nullptr;
    uint32_t m_nWantedIdCount = 0;
    YOSThread* m_pWorker = nullptr;
    YOSThreadEvent* m_pStartEvent = nullptr;
    YOSThreadEvent* m_pStopEvent = nullptr;
    uint32_t m_nCommandLineFlags = 0;
};

// Told each step of the core's shutdown: ("unregister", interface name) in
// unregistration order, then ("release", service name) in release order.
// For tests of the shutdown order; null turns it off.
typedef void (*YOSCoreShutdownObserver)(const char* step, const char* name);
void YOSSetCoreShutdownObserver(YOSCoreShutdownObserver observer);
