// Turns the active device's pen into the desktop pointer while interactive
// mode is on: hooks the device's events (those with a command never reach
// the device's other listeners), maps each point through the calibration
// onto the monitor, and injects buttons, moves and keys through the window
// system from a thread of its own, "Device to Mouse".
//
// The host calls Detach before its last Release: a release never detaches
// (a reference the event source holds while it posts would otherwise make
// the detach run on the posting thread, under the source's hook lock).
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YISCalibration.h"
#include "YISCommandText.h"
#include "YOSEvents.h"
#include "YOSThread.h"
#include "ycs/YCSDevices.h"

// What the object needs of the host.
class YISMouseHost
{
public:
    virtual ~YISMouseHost() {}
    virtual uint8_t GetMode() = 0;
    virtual YOSBOOL SetMode(uint8_t mode) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    // The effective commands of this device (flags 8: keys parsed, no names).
    virtual void GetEffectiveCommandsOf(YCSDevice* device, std::map<YIS_ACTION, YIS_COMMAND>* out,
                                        uint32_t flags) = 0;
    virtual uint32_t RunCommand(const std::wstring& id, uint32_t state, YCSPen* pen, uint8_t* result) = 0;
};

class YISDeviceToMouse final : public YDKCounted<YOSEventHook>, public YOSThreadCallback
{
public:
    // Hooks the device, reads the monitor and starts the thread. `area` is
    // the monitor's rectangle when the calibration was made.
    YISDeviceToMouse(YCSDevice* device, const YISCalibrationMatrix& matrix, int32_t monitor, const YOSRECT& area,
                     YOSEventQueue* hostQueue, YISMouseHost* host);
    YISDeviceToMouse(const YISDeviceToMouse&) = delete;
    YISDeviceToMouse& operator=(const YISDeviceToMouse&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL HookEvent(YOSEvent* event) override;
    void Run() override;

    // Unhooks, stops listening and ends the thread; a button still held is
    // released at the last point first. Once; the host calls it before its
    // release.
    void Detach();

    YCSDevice* GetDevice() const { return m_device.Get(); }
    const YISCalibrationMatrix& GetMatrix() const { return m_matrix; }
    int32_t GetMonitor() const { return m_nMonitor; }
    const YOSRECT& GetArea() const { return m_area; }
    // The scales and offset onto the monitor now; false when none is needed.
    bool HasTransform() const { return m_bTransform; }
    uint8_t GetPressedCode() const { return m_nPressed.load(); }
    // Events the thread has finished with (tests wait on it).
    uint64_t HandledCount() const { return m_nHandled.load(); }
    // How many were made in this process: a replaced one shows as one more.
    static uint32_t MadeCount() { return s_nMade.load(); }

private:
    ~YISDeviceToMouse();

    struct Resolved
    {
        bool found = false;
        bool handled = false;
        uint8_t code = 0;
    };

    void _UpdateTransform();
    void _LoadActions();
    bool _Lookup(const YIS_ACTION& action, YIS_COMMAND* out);
    static bool _PenAction(YCSPen* pen, uint32_t buttons, YIS_ACTION* out);
    Resolved _ResolveAction(uint32_t eventCode, YCSPen* pen, const YIS_ACTION& action);
    Resolved _ResolvePenAction(uint32_t eventCode, YCSPen* pen, uint32_t buttons);
    void _TypeKeys(const YIS_COMMAND& command);
    void _BeginHold(YCSPen* pen, float x, float y);
    void _ApplyHold(YCSPen* pen, uint32_t buttons, float* x, float* y);
    void _HandlePen(YOSEvent* event, uint32_t code);
    void _HandleButton(YOSEvent* event);
    void _ButtonDown(uint8_t code, float x, float y);
    void _ButtonUp(uint8_t code, float x, float y);
    void _MoveTo(uint8_t code, float x, float y);

    YDKPtr<YCSDevice> m_device;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventSource> m_hostSource;
    YDKPtr<YOSEventQueue> m_queue;
    YDKPtr<YOSThread> m_thread;
    YISMouseHost* m_host;
    YDKPtr<YOSEventQueue> m_hostQueue;
    bool m_bDetached = false;
    std::mutex m_detachLock;

    // The thread's own state.
    uint8_t m_nMode;
    YISCalibrationMatrix m_matrix;
    YISPreparedCalibration m_mapping;
    int32_t m_nMonitor;
    YOSRECT m_area;
    YOSRECT m_monitor{};
    bool m_bTransform = false;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_bFlagSet = false;
    bool m_bArmed = false;
    uint32_t m_nDownTick = 0;
    float m_downX = 0.0f;
    float m_downY = 0.0f;
    bool m_bGenericOnly = false;
    uint32_t m_nOwningPen = 0xFFFFFFFFu;
    uint32_t m_nLastButtons = 0;
    std::atomic<uint8_t> m_nPressed{0};
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    uint32_t m_nOwnerWord = 0;
    uint32_t m_nUnique = 0;

    std::mutex m_actionLock;
    std::map<YIS_ACTION, YIS_COMMAND> m_actions;
    std::atomic<uint64_t> m_nHandled{0};
    static inline std::atomic<uint32_t> s_nMade{0};
};
