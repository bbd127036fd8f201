/*
 * Defines the shared pointers and event numbers that YIPModule::CreateServices fills, null and 0
 * until then.
 */
#include "YIPGlobals.h"

#include "yis/YISManager.h"

YIPDeviceMonitorImpl* g_pYIPDeviceMonitor = nullptr;
YIPDeviceManagerImpl* g_pYIPDeviceManager = nullptr;
YDKPtr<YISManager> g_oYIPInteractiveManager;
uint32_t g_nYIPCaptureEventType = 0;
uint32_t g_nYIPCalibrationEventType = 0;
uint32_t g_nYIPCalibrationWindowEventType = 0;
