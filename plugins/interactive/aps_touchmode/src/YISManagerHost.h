// The interactive manager in the system program: tracks the capture
// devices, decides which one drives the desktop pointer, keeps the style,
// mode, scale and calibrations, and publishes them to every other program
// over the message object "YISManager". A worker thread, "Interactive
// Manager", takes device events, screen changes and requests from one queue.
//
// Locks, in this order: the state mutex (recursive), then the message
// object's lock. The published values have a leaf lock of their own, so the
// message object may ask for them while it holds its lock; what arrives from
// clients goes through the worker's queue rather than taking the state
// mutex under the object's lock.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

#include "YDKPtr.h"
#include "YISBusWord.h"
#include "YISCalibration.h"
#include "YISCalibrationWindow.h"
#include "YISCommandText.h"
#include "YISDeviceToMouse.h"
#include "YISExclusiveEventHook.h"
#include "YISSettings.h"
#include "YOSMessage.h"
#include "yce/YCEManagers.h"
#include "yis/YISManager.h"
#include "yms/YMSMultimedia.h"

// Calibration states.
constexpr int32_t YIS_CALIBRATION_IDLE = 0;
constexpr int32_t YIS_CALIBRATION_DRIVING = 1;
constexpr int32_t YIS_CALIBRATION_COLLECTING = 2;
constexpr int32_t YIS_CALIBRATION_REQUESTED = 3;
constexpr int32_t YIS_CALIBRATION_ENDING = 4;

// The host's own request, beside begin and end: the calibration window asks
// for the run to finish (its GTK thread never waits for the state mutex).
constexpr uint32_t YIS_REQUEST_FINISH_CALIBRATION = 2;
// A call handed to the worker (RunLater).
constexpr uint32_t YIS_REQUEST_RUN_CALL = 3;

// A tap counts after this many samples on the calibrating device, none of
// them farther than 1/6 device unit from their mean; successive points lie at
// least 3 device units apart.
constexpr uint32_t YIS_CALIBRATION_SAMPLES = 5;
constexpr long double YIS_STEADY_RADIUS_SQUARED = 0.02777778L;
constexpr float YIS_MINIMUM_POINT_DISTANCE = 3.0f;

// Where the pointer's acceleration and threshold wait while a device drives
// the pointer: in the user registry, so that a system program that did not
// end cleanly gives them back at its next start.
extern const wchar_t* const YIS_SAVED_POINTER_VALUES;

class YISManagerHost final : public YISManager,
                             public YISCommandCallback,
                             public YCECommandCallback,
                             public YOSThreadCallback,
                             public YOSMessageObjectCallback,
                             public YISMouseHost,
                             public YISCalibrationOwner
{
public:
    // Reads the style and registers the command names; the event types
    // (g_oYISEventTypes) are known already.
    YISManagerHost();

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetDevice(YCSDevice** out) override;
    int32_t GetDisplay() override;
    YOSBOOL Calibrate() override;
    YOSBOOL Enable(YOSBOOL on) override;
    YOSBOOL IsEnabled() override;
    YOSBOOL ModifyStyle(uint32_t clear, uint32_t set) override;
    uint32_t GetStyle() override;
    YOSBOOL SetMode(uint8_t mode) override;
    uint8_t GetMode() override;
    // Button commands (YISManagerCommands.cpp).
    YOSBOOL AddCommand(const wchar_t* name, const wchar_t* id, YISCommandCallback* callback) override;
    YOSBOOL RemoveCommand(const wchar_t* id) override;
    YOSBOOL GetCommands(YOSList** out) override;
    YOSBOOL GetCommandName(const wchar_t* id, YOSString** out) override;
    YOSBOOL GetPenCommand(uint32_t value, uint32_t, YOSString** out) override;
    YOSBOOL GetStylusCommand(uint32_t value, uint32_t, YOSString** out) override;
    YOSBOOL GetEraserCommand(float value, uint32_t, YOSString** out) override;
    YOSBOOL GetFunctionCommand(uint32_t value, uint32_t, YOSString** out) override;
    YOSBOOL SetPenCommand(uint32_t value, const wchar_t* id, uint32_t flags) override;
    YOSBOOL SetStylusCommand(uint32_t value, const wchar_t* id, uint32_t flags) override;
    YOSBOOL SetEraserCommand(float value, const wchar_t* id, uint32_t flags) override;
    YOSBOOL SetFunctionCommand(uint32_t value, const wchar_t* id, uint32_t flags) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // The message object's callback.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override {}
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    // The host registers its own commands without a callback.
    uint32_t OnCommand(const wchar_t*, uint32_t, YCSPen*, uint8_t*) override { return 0; }
    void _ReleaseMouse();
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) override;
    void Run() override;

    // Gives back pointer values a previous run left changed, then makes the
    // message object and starts the worker.
    bool Start();
    // Ends the worker after what it has queued, switches interactive mode
    // off and lets the message object go.
    void Stop();

    // The worker's work, callable directly (tests, the worker itself).
    void OnDeviceChanged(YCSDevice* device, bool removed);
    void OnButton(YCSDevice* device, uint32_t value);
    void OnScreenChanged();
    // The calibration run (the worker's pen events and requests).
    void PenDown(YCSDevice* device);
    void PenMove(YCSDevice* device, float x, float y);
    void PenUp(YCSDevice* device, YCSPen* pen, float x, float y);
    void BeginCalibration();
    void FinishCalibration();
    void EndCalibration();
    bool IsCalibrating();
    // The window's way to FinishCalibration: through the worker's queue.
    void RequestFinish() override;
    // Runs the work on the worker, in queue order (the settings page's
    // changes: the GTK thread never waits for the state mutex).
    void RunLater(std::function<void()> work);
    // Handles what the queue holds now, without waiting (no worker running).
    void RunQueued();

    // Button commands beyond the interface (the device-to-mouse object and
    // the settings page use them).
    bool GetCommandInfo(const std::wstring& id, YIS_COMMAND* record, uint32_t flags);
    bool GetCommandNameOrUnassigned(const std::wstring& id, std::wstring* name);
    YOSBOOL SetCommand(int32_t kind, int32_t value, const wchar_t* id, uint32_t flags);
    YOSBOOL GetEffectiveCommands(std::map<YIS_ACTION, YIS_COMMAND>* out, uint32_t flags);
    void GetEffectiveCommandsOf(YCSDevice* device, std::map<YIS_ACTION, YIS_COMMAND>* out, uint32_t flags) override;
    uint32_t RunCommand(const std::wstring& id, uint32_t state, YCSPen* pen, uint8_t* result) override;
    // The command set of the active device: its owner word's top byte,
    // else its children's common one; -1 when none.
    static int64_t CommandSetOf(YCSDevice* device);
    // Reads the stored assignments (at construction; callable by tests).
    void LoadCommands();
    void SaveCommands();
    // Registers the applications' "INTERACTIVE" commands.
    void ScanApplications();
    // The callback that runs one application's command text (retained; the
    // caller releases it).
    static YISCommandCallback* MakeApplicationCommand(const std::wstring& command, class YOSApplication* application,
                                                      YOSInterface** holder);
    // The device-to-mouse object now, for tests (null while off).
    YISDeviceToMouse* GetMouse();

    // For tests: the state the interface does not show.
    int32_t GetCalibrationState();
    bool GetReactivate();
    YISDeviceTriple GetPreviousDevice();
    float GetScale();
    // The device-to-mouse object now (null while off) and its device.
    YCSDevice* GetMouseDevice();
    size_t GetDeviceCount();
    // The run's window (retained; null when none), its calibrating device,
    // whether a device's events are held by an exclusive hook.
    YDKPtr<YISCalibrationWindow> GetCalibrationWindow();
    YCSDevice* GetCalibratingDevice();
    bool IsExclusive(YCSDevice* device);
    uint32_t GetSampleCount();
    // Whether the worker listens to the device manager and the screen.
    bool IsWorkerListening() const { return m_bWorkerListening.load(); }

private:
    struct DeviceEntry
    {
        YDKPtr<YCSDevice> device;
        YDKPtr<YISExclusiveEventHook> hook;
        // This host set the device's unclipped flag.
        bool flagSet = false;
    };
    // What a completed run hands to the activation.
    struct CompletedRun
    {
        int32_t monitor = -1;
        YISPointSet calibration{};
        YISPointSet display{};
        YISCalibrationMatrix matrix;
    };

    ~YISManagerHost();

    static YOSBOOL NoText(YOSString** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }

    void _Handle(YOSEvent* event);
    // All under the state mutex.
    bool _TryReactivate(YCSDevice* device);
    bool _IsPreviousDevice(YCSDevice* device);
    void _Activate(YCSDevice* device);
    bool _SelectLastDevice();
    bool _LoadCalibration(YCSDevice* device);
    void _UpdateScale(const YISPointSet* calibration, const YISPointSet* display);
    void _SaveLastDevice();
    void _SetListening(bool listening);
    void _LetDevicesGo();
    void _MakeMouse();
    bool _RequestCalibration();
    void _BeginExclusive(DeviceEntry& entry);
    void _EndExclusive(DeviceEntry& entry);
    void _BeginExclusiveAll();
    // Every entry but the device's (null: every entry).
    void _EndExclusiveAll(YCSDevice* keep);
    void _PushRequest(uint32_t code);
    void _PlaySound(bool completed);
    void _HandlePen(YOSEvent* event, uint32_t code);
    void _RunCall();
    void _SavePointerValues();
    void _RestorePointerValues();
    void _Snapshot();
    void _RegisterMouseCommands();
    void _ClearApplicationCommands();
    YOSBOOL _UserCommand(int32_t kind, int32_t value, YOSString** out);

    // Marks the kinds for the message object (none while stopped).
    void _Publish(std::initializer_list<int32_t> kinds);
    void _Notify(uint32_t group, uint32_t code);
    YDKPtr<YOSMessageObject> _Object();

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YOSEventSource> m_notify;
    YDKPtr<YOSEventQueue> m_queue;
    YDKPtr<YOSThread> m_thread;
    std::atomic<bool> m_bWorkerListening{false};

    std::recursive_mutex m_state;
    uint32_t m_nStyle = 0;
    std::atomic<uint8_t> m_nMode{YIS_MODE_PRIMARY_BUTTON};
    YDKPtr<YCSDevice> m_active;
    int32_t m_nDisplay = -1;
    std::vector<DeviceEntry> m_devices;
    bool m_bListening = true;
    YISDeviceTriple m_previous{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    bool m_bReactivate = false;
    int32_t m_nCalibrationState = YIS_CALIBRATION_IDLE;
    YISCalibrationMatrix m_matrix;
    YISPointSet m_calibration{};
    YISPointSet m_displayPoints{};
    YOSRECT m_displayRect{};
    float m_fScale = 0.0f;
    long double m_lastRatio = 0;
    YDKPtr<YISDeviceToMouse> m_mouse;
    // The calibration run: exclusive capture on, the run's window and
    // device, the sample ring (written by the worker alone), the points so far.
    bool m_bExclusive = false;
    YDKPtr<YISCalibrationWindow> m_window;
    YDKPtr<YCSDevice> m_calibrating;
    YOSPOINT m_samples[YIS_CALIBRATION_SAMPLES] = {};
    uint32_t m_nSamples = 0;
    YISPointSet m_runPoints{};
    CompletedRun* m_pCompleted = nullptr;
    YDKPtr<YMSAudioClip> m_finishSound;
    YDKPtr<YMSAudioClip> m_pointSound;
    bool m_bSoundsLoaded = false;
    float m_savedPointer[2] = {0.0f, 0.0f};
    bool m_bPointerSaved = false;
    YISSettings m_settings;
    bool m_bCommandsRegistered = false;

    // Button commands: registered commands and their ids in order, the
    // user's and the built-in assignments, the application handlers.
    // Locks: the command mutex before the state mutex.
    std::recursive_mutex m_commandLock;
    std::map<std::wstring, YIS_COMMAND> m_commands;
    std::vector<std::wstring> m_commandIds;
    std::map<YIS_ACTION, std::wstring> m_userCommands;
    std::map<int64_t, std::map<YIS_ACTION, std::wstring>> m_builtInCommands;
    std::vector<YDKPtr<YOSInterface>> m_handlers; // YISApplicationCommandHandler
    std::atomic<bool> m_bLoadingCommands{false};

    // Leaf locks: what the message object reads, and the object itself.
    std::mutex m_valuesLock;
    YISSharedValues m_values;
    YDKPtr<YCSDevice> m_sharedActive;
    std::mutex m_callsLock;
    std::deque<std::function<void()>> m_calls;
    std::mutex m_objectLock;
    YDKPtr<YOSMessageObject> m_object;
    YDKPtr<YOSEventSource> m_objectSource;
};
