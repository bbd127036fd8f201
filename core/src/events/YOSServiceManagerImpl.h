// Services, the service factory and the service manager.
//
// The core creates the factory and the manager and calls the manager's
// initialisation and shutdown; services themselves, their start and stop
// and the callback list come with the service code.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"

class YOSServiceFactoryImpl final : public YOSServiceFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateService(const wchar_t* name, const wchar_t* description, YOSServiceCallback* callback,
                          uint32_t flags, YOSService** out) override;
};

class YOSServiceManagerImpl final : public YOSServiceManager, public YOSServiceCallback
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetServices(uint32_t requiredBits, uint32_t excludedBits, YOSList** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    // The callback of the manager's own service: fans out to the registered callbacks.
    YOSBOOL OnServiceStart() override { return 1; }
    YOSBOOL OnServiceStop() override { return 1; }

    // Called once by the core after all its services exist.
    void Initialize() {}
    // Called by the core's shutdown.
    void Shutdown() {}
};

// Start and stop notification of core services and modules, through the
// process's service manager.
YOSBOOL YOSAddServiceCallback(YOSServiceCallback* callback);
YOSBOOL YOSRemoveServiceCallback(YOSServiceCallback* callback);
