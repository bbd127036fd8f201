// Services, the service factory and the service manager.
//
// A service is registered with the manager while it is made and unregistered
// once only the manager's references are left; the manager's own service
// "System Services" comes first, so it starts first and stops last, and its
// start and stop fan out to the registered service callbacks.
#pragma once

#include <mutex>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"
#include "YOSRegisteredList.h"

class YOSServiceManagerImpl;

// Start and Stop of one service are serialised across threads (its callback
// may start or stop it again on its own thread), but hold no lock that its
// state, name or event source need: a listener of its events may ask them
// while a start runs.
class YOSServiceCoreImpl final : public YOSService
{
public:
    typedef YOSServiceManagerImpl Manager;

    YOSServiceCoreImpl(const wchar_t* name, const wchar_t* description, YOSServiceCallback* callback,
                       uint32_t flags);
    int32_t Retain() override { return YOSAtomicIncrement(&m_nRefCount); }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetState() override { return __atomic_load_n(&m_nState, __ATOMIC_ACQUIRE); }
    YOSBOOL SetState(uint32_t clearBits, uint32_t setBits) override;
    YOSBOOL Start() override;
    YOSBOOL Stop() override;
    uint32_t GetId() override { return m_nId; }
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL GetDescription(YOSString** out) override;
    YOSBOOL IsRunning() override { return (GetState() & YOS_SERVICE_STATE_RUNNING) != 0 ? 1 : 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override;

private:
    friend class YOSServiceManagerImpl;
    friend class YOSRegisteredList<YOSServiceCoreImpl>;
    ~YOSServiceCoreImpl() override;
    void _PostStateEvents(uint32_t code);

    int32_t m_nRefCount = 1;
    YOSServiceCallback* const m_pCallback; // not retained; must outlive the service
    std::recursive_mutex m_startStopLock;
    YOSEventSource* m_pEventSource;
    YOSString* m_pName;
    YOSString* m_pDescription;
    uint32_t m_nState;
    // Set once at registration, before the creator sees the service.
    YOSServiceManagerImpl* m_pManager = nullptr; // retained
    uint32_t m_nId = 0;
    bool m_bRegistered = false; // guarded by the manager's list
};

class YOSServiceFactoryImpl final : public YOSServiceFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // A registered, stopped service whose state word is the flags.
    YOSBOOL CreateService(const wchar_t* name, const wchar_t* description, YOSServiceCallback* callback,
                          uint32_t flags, YOSService** out) override;
};

// Its event source posts ids 0 (a service was registered) and 1 (one was
// unregistered; the event holds the service's last reference until it has
// been delivered). Those ids carry no type number: tell them by source.
class YOSServiceManagerImpl final : public YOSServiceManager, public YOSServiceCallback
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetServices(uint32_t requiredBits, uint32_t excludedBits, YOSList** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    // The callback of "System Services": starts the registered callbacks in
    // their order, stops them in reverse.
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    // Called once by the core after all its services exist: makes the
    // manager's event source and its own service.
    void Initialize();
    // Called by the core's shutdown: lets go of the manager's own service and
    // of the services still registered.
    void Shutdown();

    YOSBOOL AddCallback(YOSServiceCallback* callback);
    YOSBOOL RemoveCallback(YOSServiceCallback* callback);

private:
    friend class YOSServiceCoreImpl;
    friend class YOSServiceFactoryImpl;

    void _Register(YOSServiceCoreImpl* service);
    // The release of a registered service.
    int32_t _ReleaseService(YOSServiceCoreImpl* service);

    YOSRegisteredList<YOSServiceCoreImpl> m_services; // holds the manager's event source
    // Held while callbacks run; recursive, so a callback may add or remove
    // callbacks on its own thread.
    std::recursive_mutex m_callbackLock;
    std::vector<YOSServiceCallback*> m_callbacks;
    bool m_bCallbacksStarted = false;
    YOSService* m_pOwnService = nullptr;
};

// Start and stop notification of core services and modules, through the
// process's service manager. Adding a callback twice answers 0; while the
// services run, an added callback is started at once and a removed one
// stopped at once (even one that was never added).
YOSBOOL YOSAddServiceCallback(YOSServiceCallback* callback);
YOSBOOL YOSRemoveServiceCallback(YOSServiceCallback* callback);
