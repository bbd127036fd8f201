// What the module sets up for the plug-in's devices while it is
// initialised: the interactive system's manager and the event type numbers
// of capture-device events, calibration events and the calibration window's
// events. Empty (null, 0) outside that time.
#pragma once

#include <cstdint>

#include "YDKPtr.h"

class YISManager;
class YIPDeviceManagerImpl;
class YIPDeviceMonitorImpl;

extern YIPDeviceMonitorImpl* g_pYIPDeviceMonitor;
extern YIPDeviceManagerImpl* g_pYIPDeviceManager;
extern YDKPtr<YISManager> g_oYIPInteractiveManager;
extern uint32_t g_nYIPCaptureEventType;
extern uint32_t g_nYIPCalibrationEventType;
extern uint32_t g_nYIPCalibrationWindowEventType;
