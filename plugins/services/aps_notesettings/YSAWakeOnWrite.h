// Wake on write: the capture devices no notebook uses are watched, and a
// pen writing on one (wake on write on) starts the notebook, or tells the
// running one, to open a window connected to it. Each device wakes the
// notebook once; it is watched again after a later re-examination (a
// property change, an added event or a change in the notebook's use of
// devices).
//
// Used on one thread (the page's, the GTK thread).
#pragma once

#include <map>
#include <string>

#include "YDKPtr.h"
#include "YOSEvents.h"

class YCSDevice;
class YCSDeviceManager;
class YOMDeviceManager;
class YOMSettingsManager;

// The command line that asks the notebook to open a window connected to
// the device of these numbers (double quotes included).
std::wstring YSAConnectCommand(uint32_t productId, uint32_t deviceId, uint32_t netId);
// Product id of the device's hardware owner (0 without one), device id and
// net id: what tells two devices apart whatever their class.
void YSADeviceNumbers(YCSDevice* device, uint32_t* productId, uint32_t* deviceId, uint32_t* netId);
// Whether the interactive system drives the device: the same board by its
// numbers, and none of its tree carries the hardware flag bit 3.
bool YSAIsInteractiveDevice(YCSDevice* device);

class YSAWakeOnWrite
{
public:
    // Not counted: the owner keeps both for the object's life.
    YSAWakeOnWrite(YOMSettingsManager* settings, YOMDeviceManager* devices, uint32_t captureEventType);
    virtual ~YSAWakeOnWrite() = default;
    YSAWakeOnWrite(const YSAWakeOnWrite&) = delete;
    YSAWakeOnWrite& operator=(const YSAWakeOnWrite&) = delete;

    // Re-examines every capture device of the manager.
    void ExamineAll(YCSDeviceManager* manager);
    // Watches the device unless it is to be dropped (remove, unavailable,
    // used by a notebook, or the interactive system's).
    void WatchDevice(YCSDevice* device, bool remove);
    bool IsWatched(YCSDevice* device) const;
    // Drops every device.
    void Clear();
    // A capture device event (of any group); others are not given here.
    void OnCaptureEvent(YOSEvent* event);

protected:
    // Hearing a watched device's source, and letting it go.
    virtual void Listen(YOSEventSource* source) = 0;
    virtual void Unlisten(YOSEventSource* source) = 0;
    // Hands the command line to the notebook.
    virtual void SendConnect(const std::wstring& commandLine) = 0;
    virtual bool IsInteractiveDevice(YCSDevice* device) { return YSAIsInteractiveDevice(device); }

private:
    YOMSettingsManager* const m_pSettings;
    YOMDeviceManager* const m_pDevices;
    const uint32_t m_nCaptureType;
    std::map<YCSDevice*, std::pair<YDKPtr<YCSDevice>, YDKPtr<YOSEventSource>>> m_watched;
};
