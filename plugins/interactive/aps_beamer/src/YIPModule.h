// The module "Interactive Projector Service": the process's device monitor
// and device manager, made at initialisation; while the core's services run
// the manager is registered for the projector products and the monitor
// follows the bus.
#pragma once

#include <cstdint>

#include "YDKModule.h"
#include "YDKPtr.h"

class YISManager;
class YIPDeviceManagerImpl;
class YIPDeviceMonitorImpl;

// The module's objects, for the devices; set while it is initialised.
extern YIPDeviceMonitorImpl* g_pYIPDeviceMonitor;
extern YIPDeviceManagerImpl* g_pYIPDeviceManager;
extern YDKPtr<YISManager> g_oYIPInteractiveManager;
// Event type numbers of capture-device events, calibration events and the
// calibration window's events.
extern uint32_t g_nYIPCaptureEventType;
extern uint32_t g_nYIPCalibrationEventType;
extern uint32_t g_nYIPCalibrationWindowEventType;

class YIPModule : public YOSModuleImpl
{
public:
    explicit YIPModule(YOSRoot* root);

    YOSBOOL Initialize() override;
    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    void _Release();
};
