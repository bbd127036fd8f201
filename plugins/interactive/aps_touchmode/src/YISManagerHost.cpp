/*
 * A worker thread takes device, screen and request events from one queue and turns them into
 * device-list changes, calibration runs and pointer driving. Calibration goes from a queued
 * request through BeginCalibration and the pen handlers to _Activate, or is cancelled through
 * FinishCalibration and then EndCalibration. _Activate is where the mode goes on or off, and
 * _Snapshot then copies the result for readers that must not wait. The recursive m_state mutex
 * guards the live state, while small separate mutexes guard the published values, the message
 * object, the waiting calls and the commands. Window work is done with m_state released, so the
 * state is checked again after each such gap. Start builds the message object and the worker, and
 * Stop takes them down in an order that lets queued work finish.
 */
#include "YISManagerHost.h"

#include <glib.h>
#include <pthread.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YDKModule.h"
#include "YDKRegistryKey.h"
#include "YDKResource.h"
#include "YDKUtils.h"
#include "YISEventTypes.h"
#include "YISSettingsDlg.h"
#include "YOSSystem.h"
#include "YOSXML.h"
#include "yws/YWSEvents.h"

// Written by _SavePointerValues and removed once the server has taken the user's values back, so
// finding it in Start means an earlier drive was not undone.
const wchar_t* const YIS_SAVED_POINTER_VALUES = L"Saved Pointer Values";

namespace
{
constexpr uint32_t kCalibrateButton = 0x40000;
// Used for both the acceleration and the threshold while a device drives the pointer.
constexpr float kDrivingPointerValue = 10.0f;

// The same three names are registered in the constructor, compared in HandleCommand and
// unregistered in the destructor, so a new command has to be added in all three places.
const wchar_t* const kCommandEnable = L"YIS_ENABLE_INTERACTIVE";
const wchar_t* const kCommandCalibrate = L"YIS_CALIBRATE_INTERACTIVE";
const wchar_t* const kCommandRun = L"YIS_COMMAND";

// With create false the key can be null, so the code that only reads or removes a value tests for
// that first.
YDKRegistryKey PointerKey(bool create)
{
    return YDKRegistryKey(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_SYSTEM, YIS_SETTINGS_PATH, create);
}

// A null device gives a default triple. _Snapshot can thus call this without a test, and
// _IsPreviousDevice compares the result field by field through the triple's own equality.
YISDeviceTriple TripleOf(YCSDevice* device)
{
    if (device == nullptr)
        return {};
    const YISLastDevice last = YISToLastDevice(YISIdentifyDevice(device));
    return {last.owner, last.deviceID, last.netID};
}

// Devices are matched by instance number and not by address, so two pointers to one device count
// as equal. Null matches nothing, not even another null.
bool SameDevice(YCSDevice* a, YCSDevice* b)
{
    return a != nullptr && b != nullptr && a->GetInstanceNumber() == b->GetInstanceNumber();
}

// Gives null when the event or its record is missing. The payload is a void pointer, so it is cast
// to YOSInterface first and then down to the device: a direct cast would skip the adjustment the
// class layout may need.
YDKPtr<YCSDevice> DeviceOf(YOSEvent* event)
{
    YDKPtr<YCSDevice> device;
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record != nullptr)
        device.Assign(static_cast<YCSDevice*>(static_cast<YOSInterface*>(YOSEventData(record))));
    return device;
}

// The pen is reached through the accessor the record carries, and a record without one gives null.
// The pointer is raw, so it is used while the event is still held.
YCSPen* RecordPen(const YCS_DEVICE_DATA_RECORD* record)
{
    if (record->penAccessor == nullptr)
        return nullptr;
    return static_cast<YCSPen*>(static_cast<YOSInterface*>(record->penAccessor(record->pen, 1)));
}

// Folds three cases into one null result: no device, a failed query, and a query that succeeds but
// hands back nothing. Callers need a single IsNull test.
YDKPtr<YCSCalibrationClient> CalibrationClientOf(YCSDevice* device)
{
    YDKPtr<YCSCalibrationClient> client;
    if (device != nullptr && (!device->QueryHardwareInterface(IID_YCSCalibrationClient, client.Receive()) ||
                              client.IsNull()))
        client = nullptr;
    return client;
}

// A negative monitor or a missing window system leaves the rectangle all zero. _UpdateScale relies
// on this: right <= left tells it that the monitor gave no size.
YOSRECT MonitorRect(int32_t monitor)
{
    YOSRECT rect{};
    if (monitor >= 0 && !g_oWindowSystem.IsNull())
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, static_cast<uint32_t>(monitor), &rect);
    return rect;
}

// Asked of the GTK thread itself: there it answers at once, and elsewhere
// the GTK thread is free to answer (nothing waits on this thread yet).
bool OnGtkThread()
{
    // Without a system object the answer is no, and Stop then waits in the plain way without
    // serving GTK.
    if (g_oSystem.IsNull())
        return false;
    pthread_t gtk{};
    g_oSystem->RunOnMainThread(
        [](void* out) -> YOSBOOL {
            *static_cast<pthread_t*>(out) = pthread_self();
            return 1;
        },
        &gtk);
    return pthread_equal(gtk, pthread_self()) != 0;
}

// The host keeps -1 for "no monitor", and any negative index is translated to the window system's
// own constant here.
void TellActiveMonitor(int32_t monitor)
{
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->SetActiveMonitor(monitor >= 0 ? monitor : YWS_MONITOR_NONE);
}
} // namespace

YISManagerHost::YISManagerHost()
{
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_notify);
        g_oEventFactory->CreateEventQueue(&m_queue);
    }
    // A stored enabled bit is dropped, because a new host has no active device to drive. With
    // nothing stored yet, the built-in default is written out.
    uint32_t style = 0;
    if (m_settings.ReadStyle(&style))
        m_nStyle = style & ~YIS_STYLE_ENABLED;
    else
        m_settings.WriteStyle(m_nStyle);
    _Snapshot();

    // Nothing is saved while the commands and their assignments load.
    m_bLoadingCommands.store(true);
    _RegisterMouseCommands();
    ScanApplications();
    m_bLoadingCommands.store(false);
    LoadCommands();

    YDKPtr<YCECommandManager> commands;
    // m_bCommandsRegistered is set only after the manager was found, so the destructor unregisters
    // nothing that was not registered.
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YCECommandManager, commands.Receive()) && !commands.IsNull())
    {
        for (const wchar_t* name : {kCommandEnable, kCommandCalibrate, kCommandRun})
            commands->RegisterCommand(name, this);
        m_bCommandsRegistered = true;
    }
}

YISManagerHost::~YISManagerHost()
{
    // The worker has to be gone before the commands and the device list are taken apart, since it
    // uses both.
    Stop();
    Enable(0);
    delete m_pCompleted;
    if (m_bCommandsRegistered && !g_oRoot.IsNull())
    {
        YDKPtr<YCECommandManager> commands;
        if (g_oRoot->GetInterface(IID_YCECommandManager, commands.Receive()) && !commands.IsNull())
            for (const wchar_t* name : {kCommandEnable, kCommandCalibrate, kCommandRun})
                commands->UnregisterCommand(name);
    }
    _ClearApplicationCommands();
    // Devices added without a worker still have the queue listening: a
    // device that stays would fill it for nobody and keep it alive.
    _LetDevicesGo();
    // The guard ends with this body, before the members and the mutex itself are destroyed.
    std::lock_guard<std::recursive_mutex> guard(m_state);
    m_active = nullptr;
}

int32_t YISManagerHost::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

int32_t YISManagerHost::Release()
{
    // The count is kept in a local because the object may be gone after the delete. fetch_sub
    // gives the old value: an old count of 1 becomes 0 and deletes.
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YISManagerHost::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YISManager>(static_cast<YISManager*>(this), id, out);
}

// ---- service start and stop

bool YISManagerHost::Start()
{
    // Makes a second Start a restart: the former worker has ended, the mode is off and the old
    // message object is released before new ones are made.
    Stop();
    // A run that ended while a device drove the pointer left the server's
    // values changed; they wait in the user registry.
    {
        YDKRegistryKey key = PointerKey(false);
        float acceleration = 0.0f;
        float threshold = 0.0f;
        if (!key.IsNull() && key.GetFloatPair(YIS_SAVED_POINTER_VALUES, &acceleration, &threshold))
        {
            // The registry value is dropped only when the server accepted the pair. Otherwise it
            // stays for the next Start to try again.
            if (!g_oWindowSystem.IsNull() && g_oWindowSystem->SetPointerValues(acceleration, threshold))
                key.Get()->RemoveValue(YIS_SAVED_POINTER_VALUES);
        }
    }
    // Tested after the pointer values are put back, so those are recovered even when the service
    // cannot run.
    if (g_oMessageFactory.IsNull() || g_oThreadFactory.IsNull() || m_queue.IsNull())
        return false;
    const int32_t kinds[] = {YIS_VALUE_STYLE, YIS_VALUE_MODE, YIS_VALUE_SCALE, YIS_VALUE_DEVICE, YIS_VALUE_DISPLAY};
    YDKPtr<YOSMessageObject> object;
    if (!g_oMessageFactory->CreateMessageObject(L"YISManager", YOS_MSGOBJ_OWNER, this, kinds, YIS_VALUE_COUNT,
                                                &object) ||
        object.IsNull())
        return false;
    YDKPtr<YOSEventSource> source;
    object->GetEventSource(&source);
    {
        // The object has its own mutex, because _Publish and _Notify need it in places where the
        // state mutex may or may not be held.
        std::lock_guard<std::mutex> guard(m_objectLock);
        m_object = object;
        m_objectSource = source;
    }
    YDKPtr<YOSThread> thread;
    // If the thread cannot be made or started, Stop releases the message object again, so a failed
    // Start leaves no half-built service.
    if (!g_oThreadFactory->CreateThread(this, L"Interactive Manager", 3, 0, &thread) || thread.IsNull() ||
        !thread->Start())
    {
        Stop();
        return false;
    }
    // The worker may already be running here. Stop takes the thread from this member, so it is
    // stored only once the start has succeeded.
    std::lock_guard<std::recursive_mutex> guard(m_state);
    m_thread = thread;
    return true;
}

void YISManagerHost::Stop()
{
    // The worker may hold the state while it waits for the GTK thread (the
    // calibration window, window-system calls such as a screen change's
    // monitor and mouse rebuild): on that thread, serve it meanwhile.
    const bool gtk = OnGtkThread();
    // Runs at most 100 GTK steps per call so that the caller gets back to testing its lock or
    // thread. When nothing was pending it sleeps 1 ms, which keeps the wait from spinning.
    const auto serve = [] {
        bool ran = false;
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i)
            ran = true;
        if (!ran)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    YDKPtr<YOSThread> thread;
    {
        // Held for this block only: the worker needs the state mutex to work through its last
        // events, so waiting for it with the mutex held would block both.
        std::unique_lock<std::recursive_mutex> guard(m_state, std::defer_lock);
        if (gtk)
            while (!guard.try_lock())
                serve();
        else
            guard.lock();
        // Moving the thread out leaves the member empty, so a second Stop finds no worker to wait
        // for.
        thread = std::move(m_thread);
        // A running calibration ends before the worker: its end request is
        // queued ahead of the null event.
        FinishCalibration();
    }
    if (!thread.IsNull())
    {
        // What was queued before goes first; the null event ends the loop.
        m_queue->Push(nullptr);
        // The GTK thread polls here instead of blocking, because the worker's last events may
        // still need calls answered on it.
        if (gtk)
            while (thread->IsRunning())
                serve();
        thread->Stop();
        thread = nullptr;
    }
    // Without a worker nobody took the end request.
    EndCalibration();
    // Calls nobody will run: they may hold references to this host.
    std::deque<std::function<void()>> dropped;
    {
        // The calls are swapped out under the lock and destroyed after it. Destroying one can run
        // foreign code, which may come back to RunLater and need this mutex.
        std::lock_guard<std::mutex> guard(m_callsLock);
        dropped.swap(m_calls);
    }
    dropped.clear();
    // The pointer's values go back with the mode, on this thread.
    Enable(0);
    // Both references are moved out under the lock, so from here on _Publish and _Notify find
    // nothing to send to.
    YDKPtr<YOSMessageObject> object;
    YDKPtr<YOSEventSource> source;
    {
        std::lock_guard<std::mutex> guard(m_objectLock);
        object = std::move(m_object);
        source = std::move(m_objectSource);
    }
    // Released outside every lock: the last release waits for callbacks.
    source = nullptr;
    object = nullptr;
}

// ---- reads

// The reads below take the published copy, never the state mutex: the
// settings page reads on the GTK thread while the worker may hold the mutex
// and wait for the GTK thread.
YOSBOOL YISManagerHost::GetDevice(YCSDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::mutex> guard(m_valuesLock);
    // A candidate waiting to be activated is not handed out.
    if (m_sharedActive.IsNull())
        return 0;
    // The reference is added under the lock, before _Snapshot can replace the device. It belongs
    // to the caller, who must release it.
    m_sharedActive->Retain();
    *out = m_sharedActive.Get();
    return 1;
}

int32_t YISManagerHost::GetDisplay()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_nDisplay;
}

YOSBOOL YISManagerHost::IsEnabled()
{
    std::lock_guard<std::mutex> guard(m_valuesLock);
    return (m_values.style & YIS_STYLE_ENABLED) != 0 ? 1 : 0;
}

uint32_t YISManagerHost::GetStyle()
{
    std::lock_guard<std::mutex> guard(m_valuesLock);
    return m_values.style;
}

// The call is stored before its request is pushed, so the worker finds it when the request
// arrives. One request stands for one call, and calls run in the order they were stored.
void YISManagerHost::RunLater(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(m_callsLock);
        m_calls.push_back(std::move(work));
    }
    _PushRequest(YIS_REQUEST_RUN_CALL);
}

void YISManagerHost::_RunCall()
{
    std::function<void()> work;
    {
        // The lock covers just the removal, so the work may itself call RunLater. The list can be
        // empty when Stop dropped the calls but a request stayed in the queue.
        std::lock_guard<std::mutex> guard(m_callsLock);
        if (m_calls.empty())
            return;
        work = std::move(m_calls.front());
        m_calls.pop_front();
    }
    work();
}

uint8_t YISManagerHost::GetMode()
{
    return m_nMode.load();
}

YOSBOOL YISManagerHost::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_notify.Get();
    if (*out == nullptr)
        return 0;
    // The caller receives its own reference, as in GetDevice.
    m_notify->Retain();
    return 1;
}

int32_t YISManagerHost::GetCalibrationState()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_nCalibrationState;
}

bool YISManagerHost::GetReactivate()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_bReactivate;
}

YISDeviceTriple YISManagerHost::GetPreviousDevice()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_previous;
}

float YISManagerHost::GetScale()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_fScale;
}

YCSDevice* YISManagerHost::GetMouseDevice()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return !m_mouse.IsNull() ? m_mouse->GetDevice() : nullptr;
}

YDKPtr<YISCalibrationWindow> YISManagerHost::GetCalibrationWindow()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_window;
}

YCSDevice* YISManagerHost::GetCalibratingDevice()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    // No reference is added for the caller, so the pointer is good for as long as the run holds
    // the device.
    return m_calibrating.Get();
}

// A device counts as exclusive while its entry has a hook. One that is not in the list gives
// false.
bool YISManagerHost::IsExclusive(YCSDevice* device)
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    for (const DeviceEntry& entry : m_devices)
        if (SameDevice(entry.device, device))
            return !entry.hook.IsNull();
    return false;
}

// Counts moves of the calibrating device since the last pen down or accepted point. It can exceed
// the size of the sample buffer.
uint32_t YISManagerHost::GetSampleCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_nSamples;
}

size_t YISManagerHost::GetDeviceCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_devices.size();
}

// ---- style and mode

YOSBOOL YISManagerHost::SetMode(uint8_t mode)
{
    // Two modes are valid. The 0 returned for others makes ApplyData send the mode in force back
    // to the clients.
    if (mode != YIS_MODE_PRIMARY_BUTTON && mode != YIS_MODE_SECONDARY_BUTTON)
        return 0;
    // No state mutex: a client's mode arrives under the message object's lock.
    if (m_nMode.exchange(mode) == mode)
        return 1;
    {
        std::lock_guard<std::mutex> guard(m_valuesLock);
        m_values.mode = mode;
    }
    _Notify(YIS_GROUP_STATE, YIS_NOTIFY_MODE);
    _Publish({YIS_VALUE_MODE});
    return 1;
}

YOSBOOL YISManagerHost::ModifyStyle(uint32_t clear, uint32_t set)
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    const uint32_t before = m_nStyle;
    // A bit given in both masks is toggled: with it in set and clear, off becomes on and on
    // becomes off. In set alone it ends on, in clear alone it ends off.
    for (uint32_t bit : {YIS_STYLE_USE_PREVIOUS, YIS_STYLE_ENABLE_ON_CONNECT})
    {
        if ((set & bit) != 0)
        {
            if ((m_nStyle & bit) == 0)
                m_nStyle |= bit;
            else if ((clear & bit) != 0)
                m_nStyle &= ~bit;
        }
        else if ((clear & bit) != 0)
            m_nStyle &= ~bit;
    }
    // The enabled bit does not toggle: set wins over clear. It goes through Enable, because
    // changing it means activating or releasing a device and not just storing a flag.
    if ((set & YIS_STYLE_ENABLED) != 0)
        Enable(1);
    else if ((clear & YIS_STYLE_ENABLED) != 0)
        Enable(0);
    const uint32_t stored = YIS_STYLE_USE_PREVIOUS | YIS_STYLE_ENABLE_ON_CONNECT;
    // Only the two lasting bits are compared. A change of the enabled bit has already been
    // published by _Activate, and the constructor ignores it when reading the stored style.
    if ((before & stored) != (m_nStyle & stored))
    {
        m_settings.WriteStyle(m_nStyle);
        _Snapshot();
        _Notify(YIS_GROUP_STATE, YIS_NOTIFY_STYLE);
        _Publish({YIS_VALUE_STYLE});
    }
    return 1;
}

// ---- interactive mode

YOSBOOL YISManagerHost::Enable(YOSBOOL on)
{
    // Asking for the state already in force succeeds at once, so callers such as Stop can switch
    // off without testing first.
    std::lock_guard<std::recursive_mutex> guard(m_state);
    const bool enabled = (m_nStyle & YIS_STYLE_ENABLED) != 0;
    if ((on != 0) == enabled)
        return 1;
    if (on == 0)
    {
        _Activate(nullptr);
        return 1;
    }
    // A run in progress is left alone and reported as success: when it completes, it activates its
    // device by itself.
    if (m_nCalibrationState >= YIS_CALIBRATION_COLLECTING)
        return 1;
    // Null asks for whichever device was active before. This comes first because its calibration
    // can be loaded without looking at the rest of the list.
    if (_TryReactivate(nullptr))
        return 1;
    // When the last device cannot be selected, the first listed device with a loadable calibration
    // is taken instead.
    if ((m_nStyle & YIS_STYLE_USE_PREVIOUS) != 0 && !_SelectLastDevice())
    {
        // Copied: a load may change the list's holders.
        std::vector<YDKPtr<YCSDevice>> devices;
        for (const DeviceEntry& entry : m_devices)
            devices.push_back(entry.device);
        for (const YDKPtr<YCSDevice>& device : devices)
            if (_LoadCalibration(device))
                break;
    }
    // The mode is still off, so an active device here is a candidate set by _LoadCalibration. The
    // local reference keeps it alive throughout the activation.
    if (!m_active.IsNull())
    {
        YDKPtr<YCSDevice> device = m_active;
        _Activate(device);
        return 1;
    }
    // No device has a usable calibration, so the user is asked to make one. The mode then goes on
    // when the run completes.
    return Calibrate();
}

YOSBOOL YISManagerHost::Calibrate()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    // Switching off puts the calibration state back to idle, so a call made while driving goes on
    // to request a new run below.
    if ((m_nStyle & YIS_STYLE_ENABLED) != 0)
        Enable(0);
    switch (m_nCalibrationState)
    {
    case YIS_CALIBRATION_IDLE:
        return _RequestCalibration() ? 1 : 0;
    // A run already asked for or under way counts as success, while one that is just ending falls
    // to the default and is refused.
    case YIS_CALIBRATION_COLLECTING:
    case YIS_CALIBRATION_REQUESTED:
        return 1;
    default:
        return 0;
    }
}

bool YISManagerHost::_RequestCalibration()
{
    if (m_nCalibrationState != YIS_CALIBRATION_IDLE)
        return false;
    // Every hardware calibration client is asked, even after one wants the
    // run: each may start calibrating by itself.
    bool wanted = false;
    // The references are copied because the client calls may come back into the host on this
    // thread, where the recursive mutex would not stop them from changing the list.
    std::vector<YDKPtr<YCSDevice>> devices;
    for (const DeviceEntry& entry : m_devices)
        devices.push_back(entry.device);
    for (const YDKPtr<YCSDevice>& device : devices)
    {
        YDKPtr<YCSCalibrationClient> client = CalibrationClientOf(device);
        // A device without a calibration client needs the host's own run, so it counts as a yes. A
        // device with one counts only if it answers 1. With no devices at all, nothing is
        // requested.
        if (client.IsNull() || client->RequestStartCalibration() == 1)
            wanted = true;
    }
    if (!wanted)
        return false;
    m_nCalibrationState = YIS_CALIBRATION_REQUESTED;
    _PushRequest(YIS_REQUEST_BEGIN_CALIBRATION);
    return true;
}

// Lets the worker act instead of the caller. No state mutex is taken, and without a queue or an
// event the request is dropped.
void YISManagerHost::_PushRequest(uint32_t code)
{
    YDKPtr<YOSEvent> request = YISMakeEvent(nullptr, g_oYISEventTypes.request, YIS_GROUP_OWN_REQUEST, code);
    if (!request.IsNull() && !m_queue.IsNull())
        m_queue->Push(request);
}

bool YISManagerHost::IsCalibrating()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_nCalibrationState >= YIS_CALIBRATION_COLLECTING;
}

void YISManagerHost::_BeginExclusive(DeviceEntry& entry)
{
    // The hook doubles as the mark that the device is already exclusive, so a second call changes
    // nothing.
    if (!entry.hook.IsNull() || entry.device.IsNull() || m_queue.IsNull())
        return;
    YDKPtr<YOSEventSource> source;
    if (!entry.device->GetEventSource(&source) || source.IsNull())
        return;
    entry.hook.Attach(new YISExclusiveEventHook(source));
    YDKPtr<YOSEventSource> copies;
    if (entry.hook->GetEventSource(&copies) && !copies.IsNull())
        copies->AddListener(m_queue);
    // flagSet records that the flag was changed here. If it was on beforehand it stays false, and
    // _EndExclusive then leaves the flag as it found it.
    if ((entry.device->GetFlags() & YCS_DEVICE_UNCLIPPED) == 0)
        entry.flagSet = entry.device->ModifyFlags(0, YCS_DEVICE_UNCLIPPED) != 0;
    YDKPtr<YCSCalibrationClient> client = CalibrationClientOf(entry.device);
    if (!client.IsNull())
        client->CalibrationStarted();
}

void YISManagerHost::_EndExclusive(DeviceEntry& entry)
{
    if (entry.hook.IsNull())
        return;
    // Moved out before anything else, so a call that comes back in finds the entry no longer
    // exclusive. The rest undoes _BeginExclusive: listener, hook, flag, and then the client is
    // told.
    YDKPtr<YISExclusiveEventHook> hook = std::move(entry.hook);
    YDKPtr<YOSEventSource> copies;
    if (hook->GetEventSource(&copies) && !copies.IsNull())
        copies->RemoveListener(m_queue);
    hook->Detach();
    hook = nullptr;
    if (entry.flagSet)
        entry.device->ModifyFlags(YCS_DEVICE_UNCLIPPED, 0);
    entry.flagSet = false;
    YDKPtr<YCSCalibrationClient> client = CalibrationClientOf(entry.device);
    if (!client.IsNull())
        client->CalibrationEnded();
}

void YISManagerHost::_BeginExclusiveAll()
{
    for (DeviceEntry& entry : m_devices)
        _BeginExclusive(entry);
    // Lets OnDeviceChanged take in devices that connect during the run.
    m_bExclusive = true;
}

// With keep null every device is released, otherwise that one stays exclusive. The flag is cleared
// in both cases, so a device connecting after the first touch is not captured.
void YISManagerHost::_EndExclusiveAll(YCSDevice* keep)
{
    for (DeviceEntry& entry : m_devices)
        if (keep == nullptr || !SameDevice(entry.device, keep))
            _EndExclusive(entry);
    m_bExclusive = false;
}

void YISManagerHost::BeginCalibration()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_state);
        // The state may have moved on since the request was queued, for instance because a device
        // was activated. The request is then stale and is ignored.
        if (m_nCalibrationState != YIS_CALIBRATION_REQUESTED)
            return;
        if (m_devices.empty())
        {
            m_nCalibrationState = YIS_CALIBRATION_IDLE;
            return;
        }
        m_nCalibrationState = YIS_CALIBRATION_COLLECTING;
        m_calibrating = nullptr;
        m_nSamples = 0;
        m_runPoints = {};
        _BeginExclusiveAll();
        // A window that is still held serves the new run, so no second one is made.
        if (!m_window.IsNull())
        {
            _Notify(YIS_GROUP_CALIBRATION, YIS_NOTIFY_CALIBRATION_STARTED);
            return;
        }
    }
    _Notify(YIS_GROUP_CALIBRATION, YIS_NOTIFY_CALIBRATION_STARTED);
    YISPostSettingsUpdate();
    // Made on the GTK thread, without the state mutex: the GTK thread may be
    // waiting for it.
    YDKPtr<YISCalibrationWindow> window;
    window.Attach(YISCalibrationWindow::Create(this));
    {
        std::lock_guard<std::recursive_mutex> guard(m_state);
        // The mutex was free while the window was made, so the run may have been ended in between.
        // The window is kept only if the run still wants it.
        if (m_nCalibrationState == YIS_CALIBRATION_COLLECTING && m_window.IsNull() && !window.IsNull())
        {
            m_window = std::move(window);
            return;
        }
    }
    // Ended meanwhile, or no window to tap on: nothing can be calibrated.
    if (window.IsNull())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The calibration window cannot be made: the calibration is cancelled");
    window = nullptr;
    // Does something only if the run is still collecting. If it was ended in the meantime, the end
    // request is already in the queue.
    FinishCalibration();
}

// Marks the run as ending and leaves the work to EndCalibration on the worker. A second call finds
// the state changed and queues nothing more.
void YISManagerHost::FinishCalibration()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    if (m_nCalibrationState != YIS_CALIBRATION_COLLECTING)
        return;
    m_nCalibrationState = YIS_CALIBRATION_ENDING;
    _PushRequest(YIS_REQUEST_END_CALIBRATION);
}

// Takes no state mutex, so it can be called from a thread that must not wait for the worker. The
// worker then calls FinishCalibration itself.
void YISManagerHost::RequestFinish()
{
    _PushRequest(YIS_REQUEST_FINISH_CALIBRATION);
}

void YISManagerHost::EndCalibration()
{
    YDKPtr<YISCalibrationWindow> window;
    {
        std::lock_guard<std::recursive_mutex> guard(m_state);
        // A queued end request can arrive after the run is over, or after Stop has already ended
        // it, and must not touch a newer run.
        if (m_nCalibrationState != YIS_CALIBRATION_ENDING)
            return;
        m_nCalibrationState = YIS_CALIBRATION_IDLE;
        m_calibrating = nullptr;
        _EndExclusiveAll(nullptr);
        // Moved out under the mutex and released at the end, so m_window is already empty when the
        // window goes.
        window = std::move(m_window);
    }
    _Notify(YIS_GROUP_CALIBRATION, YIS_NOTIFY_CALIBRATION_CANCELLED);
    YISPostSettingsUpdate();
    // Destroyed on the GTK thread, outside the state mutex.
    window = nullptr;
}

void YISManagerHost::PenDown(YCSDevice* device)
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    if (m_nCalibrationState >= YIS_CALIBRATION_COLLECTING && m_calibrating.IsNull() && device != nullptr)
    {
        // The first device to touch calibrates; the others have their pens back.
        m_calibrating.Assign(device);
        _EndExclusiveAll(device);
    }
    // Reset on pen down, whichever device it comes from, so moves of an earlier contact do not
    // count towards a tap.
    m_nSamples = 0;
}

void YISManagerHost::PenMove(YCSDevice* device, float x, float y)
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    if (!SameDevice(device, m_calibrating))
        return;
    // A ring that keeps the latest samples: with N slots, move N, counting from 0, overwrites slot
    // 0. The total goes on counting, which tells PenUp whether the ring was filled.
    m_samples[m_nSamples % YIS_CALIBRATION_SAMPLES] = {x, y};
    ++m_nSamples;
}

void YISManagerHost::PenUp(YCSDevice* device, YCSPen* pen, float x, float y)
{
    // Must be entered without the state mutex held. The mutex is recursive, so the unlocks below
    // free it only if this is the sole hold, and the window calls would otherwise block the GTK
    // thread.
    std::unique_lock<std::recursive_mutex> lock(m_state);
    const auto running = [this] { return m_nCalibrationState >= YIS_CALIBRATION_COLLECTING; };
    // A tap needs the calibrating device, a window and a full ring of samples. A contact that was
    // too short does not count.
    bool tap = running() && !m_calibrating.IsNull() && SameDevice(device, m_calibrating) && !m_window.IsNull() &&
               m_nSamples >= YIS_CALIBRATION_SAMPLES;
    if (tap)
    {
        // The ring may start anywhere, but the order of the samples does not matter for a mean.
        long double meanX = 0;
        long double meanY = 0;
        for (const YOSPOINT& sample : m_samples)
        {
            meanX += sample.x;
            meanY += sample.y;
        }
        meanX /= YIS_CALIBRATION_SAMPLES;
        meanY /= YIS_CALIBRATION_SAMPLES;
        for (const YOSPOINT& sample : m_samples)
        {
            const long double dx = sample.x - meanX;
            const long double dy = sample.y - meanY;
            // Compares squares, so no root is needed. A sample 3 to the right of the mean and 4
            // below it gives 9 + 16 = 25, which is held against the squared radius. One sample
            // outside spoils the tap.
            if (dx * dx + dy * dy > YIS_STEADY_RADIUS_SQUARED)
                tap = false;
        }
    }
    if (!tap)
    {
        // A pen lifted on a board while nothing runs hands the pointer to it.
        if (pen != nullptr && pen->GetPenType() == YIS_PEN_GENERIC && m_nCalibrationState == YIS_CALIBRATION_IDLE &&
            (m_nStyle & YIS_STYLE_ENABLED) == 0)
            Enable(1);
        return;
    }
    // The window is asked without the state mutex.
    YDKPtr<YISCalibrationWindow> window = m_window;
    // From here on the mutex is dropped around each window call, and afterwards the run and the
    // window are compared again, because another thread may have ended or replaced them.
    lock.unlock();
    const int32_t target = window->GetTargetIndex();
    lock.lock();
    // A negative index means there is no target to assign the point to.
    if (target < 0 || !running() || m_window.Get() != window.Get())
        return;
    const size_t index = static_cast<size_t>(target);
    // The first target has no predecessor to compare with. For the others, a point too close to
    // the one before is dropped and the target stays the same.
    if (index > 0)
    {
        const float dx = x - m_runPoints[index - 1].x;
        const float dy = y - m_runPoints[index - 1].y;
        // A double tap on the last target.
        if (std::sqrt(dx * dx + dy * dy) < YIS_MINIMUM_POINT_DISTANCE)
            return;
    }
    m_runPoints[index] = {x, y};
    // The next target needs a full ring of new samples.
    m_nSamples = 0;
    const bool last = index + 1 == YIS_CALIBRATION_POINTS;
    CompletedRun completed;
    if (last)
    {
        // Copied while locked, because solving happens without the mutex.
        const YISPointSet points = m_runPoints;
        lock.unlock();
        completed.monitor = window->GetMonitor();
        completed.display = window->GetDisplayPoints();
        completed.calibration = points;
        // Refused points keep the run going from the first target.
        const bool solved = YISSolveCalibration(points, completed.display, &completed.matrix) != 0;
        if (!solved)
        {
            YDK_LOG(YOS_LOG_TRACE, nullptr, L"The calibration points give no mapping: the calibration starts again");
            window->Restart();
            return;
        }
        lock.lock();
        if (!running() || m_window.Get() != window.Get())
            return;
    }
    lock.unlock();
    const bool done = window->NextTarget();
    lock.lock();
    bool completedNow = false;
    // Both the window and the index taken earlier must agree that this was the last target, and
    // the run must still be the same one.
    if (done && last && running() && m_window.Get() == window.Get())
    {
        _EndExclusiveAll(nullptr);
        // A reference of its own, since m_calibrating is cleared after the activation.
        YDKPtr<YCSDevice> calibrated = m_calibrating;
        // Points at a local of this call, so it is set just around _Activate and cleared right
        // after. The mutex is held for that time, so no other thread meets it.
        m_pCompleted = &completed;
        _Activate(calibrated);
        m_pCompleted = nullptr;
        m_window = nullptr;
        m_calibrating = nullptr;
        completedNow = true;
    }
    lock.unlock();
    // The window goes on the GTK thread, outside the state mutex.
    window = nullptr;
    // Also played for a point that does not end the run, with the shorter case choosing the point
    // sound.
    _PlaySound(completedNow);
    if (completedNow)
        _Notify(YIS_GROUP_CALIBRATION, YIS_NOTIFY_CALIBRATION_COMPLETED);
}

void YISManagerHost::_PlaySound(bool completed)
{
    if (g_oMultimediaSystem.IsNull())
        return;
    YDKPtr<YMSAudioClip> clip;
    {
        std::lock_guard<std::recursive_mutex> guard(m_state);
        // The flag is set before loading, so a sound that cannot be loaded is not tried again at
        // each tap. A missing finish sound falls back to the point sound.
        if (!m_bSoundsLoaded)
        {
            m_bSoundsLoaded = true;
            YDKGetAudioClip(L"AUDIO_CALIBRATE_FINISH", &m_finishSound);
            g_oMultimediaSystem->CreateSystemSound(L"SND_SYSTEM_INFORMATION", &m_pointSound);
        }
        clip = completed && !m_finishSound.IsNull() ? m_finishSound : m_pointSound;
    }
    YDKPtr<YMSAudioPlayer> player = g_pAudioPlayer;
    if (player.IsNull())
        g_oMultimediaSystem->GetAudioPlayer(&player);
    if (!clip.IsNull() && !player.IsNull())
        player->Play(clip, 0);
}

bool YISManagerHost::_IsPreviousDevice(YCSDevice* device)
{
    // Null asks whether any previous device is known: all three fields at 0xFFFFFFFF mean none.
    if (device == nullptr)
        return m_previous.owner != 0xFFFFFFFFu || m_previous.deviceID != 0xFFFFFFFFu ||
               m_previous.netID != 0xFFFFFFFFu;
    return TripleOf(device) == m_previous;
}

bool YISManagerHost::_TryReactivate(YCSDevice* device)
{
    // The device is chosen from the stored last-device record. Loading can succeed without naming
    // a candidate, hence the separate test of m_active.
    if ((m_nStyle & YIS_STYLE_ENABLED) != 0 || !_IsPreviousDevice(device) || !_SelectLastDevice() ||
        m_active.IsNull())
        return false;
    YDKPtr<YCSDevice> active = m_active;
    _Activate(active);
    return true;
}

// Null switches the mode off, a device switches it on. The callers hold the state mutex, and the
// order of the steps matters: the display, matrix and rectangle must be in place before the mouse
// is made from them.
void YISManagerHost::_Activate(YCSDevice* device)
{
    m_nCalibrationState = YIS_CALIBRATION_IDLE;
    // True when the device was already made the candidate by _LoadCalibration. The calibration
    // loaded with it is then used as it is, and m_previous is left alone.
    const bool same = device != nullptr && SameDevice(m_active, device);
    if (!same)
    {
        if (!m_active.IsNull())
        {
            // Remembered before the reference goes, so _TryReactivate can recognise the device
            // when it comes back.
            m_previous = TripleOf(m_active);
            m_active = nullptr;
        }
    }
    if (device != nullptr)
    {
        m_nStyle |= YIS_STYLE_ENABLED;
        // While one device drives, the devices stop feeding the queue directly. The mouse object
        // is given the queue instead.
        _SetListening(false);
        if (!same)
            m_active.Assign(device);
        // Set only by PenUp. Otherwise the values from _LoadCalibration are already in the
        // members.
        if (m_pCompleted != nullptr)
        {
            // A calibration just completed: it becomes this device's.
            m_nDisplay = m_pCompleted->monitor;
            m_displayPoints = m_pCompleted->display;
            m_calibration = m_pCompleted->calibration;
            m_matrix = m_pCompleted->matrix.copy();
            // Taken on the monitor as it is now: no correction for an older size.
            m_displayRect = MonitorRect(m_nDisplay);
            _UpdateScale(&m_calibration, &m_displayPoints);
            YISCalibrationRecord record;
            record.monitor = m_nDisplay;
            record.dimensions = m_displayRect;
            record.calibration = m_calibration;
            record.display = m_displayPoints;
            m_settings.WriteCalibration(YISDeviceKey(YISIdentifyDevice(m_active)), record);
        }
        // Recorded on each activation, so a later Enable or a reconnect selects this device first.
        _SaveLastDevice();
        _SavePointerValues();
        _MakeMouse();
        YDKPtr<YCSCalibrationClient> client;
        if (m_active->QueryHardwareInterface(IID_YCSCalibrationClient, client.Receive()) && !client.IsNull())
            client->SetCalibration(YIS_CALIBRATION_POINTS, m_calibration.data(), m_displayPoints.data(), m_nDisplay,
                                   static_cast<int32_t>(m_displayRect.right - m_displayRect.left),
                                   static_cast<int32_t>(m_displayRect.bottom - m_displayRect.top));
        m_nCalibrationState = YIS_CALIBRATION_DRIVING;
    }
    else
    {
        m_nStyle &= ~YIS_STYLE_ENABLED;
        _SetListening(true);
        _ReleaseMouse();
        m_nDisplay = -1;
        _RestorePointerValues();
    }
    // Cleared on every pass. OnDeviceChanged therefore has to set it after its call here and not
    // before.
    m_bReactivate = false;
    TellActiveMonitor(m_nDisplay);
    // The published copy is renewed before anyone is told, so a listener that reads in answer to
    // the notice gets the new values.
    _Snapshot();
    for (uint32_t code : {YIS_NOTIFY_DEVICE, YIS_NOTIFY_DISPLAY, YIS_NOTIFY_SCALE, YIS_NOTIFY_STYLE})
        _Notify(YIS_GROUP_STATE, code);
    _Publish({YIS_VALUE_STYLE, YIS_VALUE_DEVICE, YIS_VALUE_DISPLAY});
    YISPostSettingsUpdate();
}

void YISManagerHost::_SavePointerValues()
{
    // Saved once per drive: activating the same device again must not take
    // the driving values for the user's own.
    if (g_oWindowSystem.IsNull() || m_bPointerSaved)
        return;
    float acceleration = 0.0f;
    float threshold = 0.0f;
    // If the values cannot be read they are not changed either, because there would be nothing to
    // put back.
    if (!g_oWindowSystem->GetPointerValues(&acceleration, &threshold))
        return;
    m_savedPointer[0] = acceleration;
    m_savedPointer[1] = threshold;
    m_bPointerSaved = true;
    // The registry copy is written before the driving values are set, so a run that ends abruptly
    // in between can still be undone by the next Start.
    YDKRegistryKey key = PointerKey(true);
    if (!key.IsNull())
        key.SetFloatPair(YIS_SAVED_POINTER_VALUES, acceleration, threshold);
    g_oWindowSystem->SetPointerValues(kDrivingPointerValue, kDrivingPointerValue);
}

void YISManagerHost::_RestorePointerValues()
{
    // What was saved goes back as it was: a value of 0 (a threshold of 0,
    // say) is the user's setting too, not a sign that nothing was saved.
    if (!m_bPointerSaved)
        return;
    m_bPointerSaved = false;
    // If the server refuses, the registry value stays and Start tries again.
    if (!g_oWindowSystem.IsNull() && g_oWindowSystem->SetPointerValues(m_savedPointer[0], m_savedPointer[1]))
    {
        YDKRegistryKey key = PointerKey(false);
        if (!key.IsNull())
            key.Get()->RemoveValue(YIS_SAVED_POINTER_VALUES);
    }
    m_savedPointer[0] = m_savedPointer[1] = 0.0f;
}

// Builds from the current members, so a change of matrix, display or rectangle takes effect only
// after another call.
void YISManagerHost::_MakeMouse()
{
    _ReleaseMouse();
    if (!m_active.IsNull())
        m_mouse.Attach(new YISDeviceToMouse(m_active, m_matrix, m_nDisplay, m_displayRect, m_queue, this));
}

void YISManagerHost::_ReleaseMouse()
{
    YDKPtr<YISDeviceToMouse> mouse = std::move(m_mouse);
    if (!mouse.IsNull())
        mouse->Detach();
}

void YISManagerHost::_SetListening(bool listening)
{
    // Without this test a repeated call would add the queue to each source twice. Devices that
    // join later follow m_bListening in OnDeviceChanged.
    if (m_bListening == listening)
        return;
    m_bListening = listening;
    for (const DeviceEntry& entry : m_devices)
    {
        YDKPtr<YOSEventSource> source;
        if (m_queue.IsNull() || !entry.device->GetEventSource(&source) || source.IsNull())
            continue;
        if (listening)
            source->AddListener(m_queue);
        else
            source->RemoveListener(m_queue);
    }
}

// ---- settings

void YISManagerHost::_SaveLastDevice()
{
    if (m_active.IsNull())
        return;
    m_settings.WriteLastDevice(YISToLastDevice(YISIdentifyDevice(m_active)));
}

bool YISManagerHost::_SelectLastDevice()
{
    YISLastDevice last;
    if (!m_settings.ReadLastDevice(&last))
        return false;
    std::vector<YDKPtr<YCSDevice>> devices;
    for (const DeviceEntry& entry : m_devices)
        devices.push_back(entry.device);
    // A matching device whose calibration cannot be loaded does not end the search: another one
    // may match as well.
    for (const YDKPtr<YCSDevice>& device : devices)
        if (YISMatchesLastDevice(YISIdentifyDevice(device), last) && _LoadCalibration(device))
            return true;
    return false;
}

bool YISManagerHost::_LoadCalibration(YCSDevice* device)
{
    if (device == nullptr)
        return false;
    YISMonitorLayout monitors;
    if (!g_oWindowSystem.IsNull())
    {
        monitors.count = g_oWindowSystem->GetMonitorCount();
        monitors.primary = g_oWindowSystem->GetPrimaryMonitor();
        monitors.primaryRect = MonitorRect(static_cast<int32_t>(monitors.primary));
    }
    YISLoadedCalibration loaded;
    const bool found = YISLoadCalibration(m_settings, YISDeviceKey(YISIdentifyDevice(device)), monitors, &loaded);
    // Touches the members even while the mode is off. On failure the display is reset to none, so
    // no monitor stays marked as active.
    if (found)
    {
        m_nDisplay = loaded.monitor;
        m_displayRect = loaded.dimensions;
        m_matrix = loaded.matrix;
        // Only a candidate becomes m_active. That is not yet visible outside, because _Snapshot
        // publishes a device only while the enabled bit is set.
        if (loaded.candidate)
        {
            m_calibration = loaded.calibration;
            m_displayPoints = loaded.display;
            m_active.Assign(device);
        }
        _UpdateScale(&loaded.calibration, &loaded.display);
    }
    else
    {
        m_nDisplay = -1;
        m_displayRect = {};
    }
    TellActiveMonitor(m_nDisplay);
    return found;
}

// Null point sets come from a screen change. The computation then has m_lastRatio and the two
// rectangles to work from.
void YISManagerHost::_UpdateScale(const YISPointSet* calibration, const YISPointSet* display)
{
    YOSRECT current = MonitorRect(m_nDisplay);
    // Without the monitor now there is nothing to correct by.
    if (current.right <= current.left)
        current = m_displayRect;
    m_fScale = YISComputeScale(calibration, display, &m_lastRatio, current, m_displayRect);
    _Snapshot();
    _Publish({YIS_VALUE_SCALE});
}

// ---- device events

void YISManagerHost::OnDeviceChanged(YCSDevice* device, bool removed)
{
    // Compares list membership with availability. Listed but unavailable means removal, unlisted
    // but available means arrival, and the other two combinations change nothing, so repeated
    // events are harmless.
    if (device == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_state);
    auto found = m_devices.begin();
    while (found != m_devices.end() && !SameDevice(found->device, device))
        ++found;
    const bool available = !removed && YDKIsDeviceAvailable(device, true);
    if (found != m_devices.end() && !available)
    {
        // Keeps the device alive after its entry is erased.
        YDKPtr<YCSDevice> held = found->device;
        _EndExclusive(*found);
        // Losing the active device switches the mode off but marks it for return. Otherwise, the
        // loss of a listed device ends a running calibration.
        if ((m_nStyle & YIS_STYLE_ENABLED) != 0 && SameDevice(m_active, held))
        {
            _Activate(nullptr);
            m_bReactivate = true;
        }
        else if (m_nCalibrationState >= YIS_CALIBRATION_COLLECTING)
            FinishCalibration();
        // Read after the calls above on purpose: switching the mode off turns listening on again,
        // which also adds the queue to the device that is leaving.
        YDKPtr<YOSEventSource> source;
        if (m_bListening && !m_queue.IsNull() && held->GetEventSource(&source) && !source.IsNull())
            source->RemoveListener(m_queue);
        // The list may have changed under the calls above.
        for (auto entry = m_devices.begin(); entry != m_devices.end(); ++entry)
            if (SameDevice(entry->device, held))
            {
                // Erasing invalidates the iterator, so the loop ends here.
                m_devices.erase(entry);
                break;
            }
        return;
    }
    if (found == m_devices.end() && available)
    {
        m_devices.push_back({YDKPtr<YCSDevice>(device), nullptr, false});
        YDKPtr<YOSEventSource> source;
        if (m_bListening && !m_queue.IsNull() && device->GetEventSource(&source) && !source.IsNull())
            source->AddListener(m_queue);
        // The order sets the priority: a run takes the new device in, then a lost device is
        // brought back, and only then does enabling on connect apply.
        if (m_bExclusive)
            _BeginExclusive(m_devices.back());
        else if (m_bReactivate)
            _TryReactivate(device);
        else if ((m_nStyle & YIS_STYLE_ENABLE_ON_CONNECT) != 0 && (m_nStyle & YIS_STYLE_ENABLED) == 0 &&
                 m_nCalibrationState < YIS_CALIBRATION_COLLECTING)
            Enable(1);
    }
}

void YISManagerHost::OnButton(YCSDevice* device, uint32_t value)
{
    if (value != kCalibrateButton || device == nullptr)
        return;
    std::unique_lock<std::recursive_mutex> guard(m_state);
    if (m_nCalibrationState >= YIS_CALIBRATION_COLLECTING)
    {
        // Before the first point the button walks the monitors; past the
        // last one, or once a point is taken, it cancels.
        YDKPtr<YISCalibrationWindow> window = m_window;
        // Released because the window is asked below, which may need the GTK thread.
        guard.unlock();
        bool cancel = window.IsNull() || g_oWindowSystem.IsNull();
        if (!cancel)
        {
            const uint32_t count = g_oWindowSystem->GetMonitorCount();
            // Steps to the next monitor and wraps to 0. With three monitors and primary 1, a
            // window on 1 goes to 2 and then 0. From there the next would be 1 again, the primary,
            // so the button cancels.
            const uint32_t next = static_cast<uint32_t>(window->GetMonitor()) + 1 >= count
                                      ? 0
                                      : static_cast<uint32_t>(window->GetMonitor()) + 1;
            cancel = next == g_oWindowSystem->GetPrimaryMonitor() || window->GetTargetIndex() != 0;
        }
        if (cancel)
            FinishCalibration();
        else
            window->NextMonitor();
        return;
    }
    if ((m_nStyle & YIS_STYLE_ENABLED) != 0)
    {
        YDKPtr<YOSString> command;
        // While driving, the active device's button starts a new calibration unless a command is
        // assigned to it. Buttons of other devices do nothing.
        if (SameDevice(m_active, device) && !GetFunctionCommand(kCalibrateButton, 0, &command))
            Calibrate();
        return;
    }
    // With the mode off, the device that was active last is brought back directly. Any other
    // device leads to the general search in Enable.
    if (!_TryReactivate(device))
        Enable(1);
}

void YISManagerHost::OnScreenChanged()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    if ((m_nStyle & YIS_STYLE_ENABLED) == 0)
        return;
    // The mouse was made for the old scale, so it is let go before the scale is worked out again
    // and then rebuilt.
    _ReleaseMouse();
    _UpdateScale(nullptr, nullptr);
    _MakeMouse();
}

void YISManagerHost::Run()
{
    YDKPtr<YOSEventSource> devices;
    YDKPtr<YOSEventSource> screen;
    if (!g_oDeviceManager.IsNull() && g_oDeviceManager->GetEventSource(&devices) && !devices.IsNull())
        devices->AddListener(m_queue);
    if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetEventSource(&screen) && !screen.IsNull())
        screen->AddListener(m_queue);
    // Listed after the listener was added, so a device that connects in between is not missed. If
    // it shows up both ways, OnDeviceChanged finds it in the list the second time.
    for (const YDKPtr<YCSDevice>& device : YISListDevices())
        OnDeviceChanged(device, false);
    m_bWorkerListening.store(true);

    for (;;)
    {
        YOSEvent* popped = nullptr;
        // The null event pushed by Stop ends the loop, as does a failed Pop. Pop hands over a
        // reference, which Attach takes without adding another.
        if (!m_queue->Pop(&popped) || popped == nullptr)
            break;
        YDKPtr<YOSEvent> event;
        event.Attach(popped);
        _Handle(event);
    }

    m_bWorkerListening.store(false);
    // Without a worker nobody empties the queue, so these sources must stop feeding it.
    if (!devices.IsNull())
        devices->RemoveListener(m_queue);
    if (!screen.IsNull())
        screen->RemoveListener(m_queue);
    // The devices go without switching the mode off: that calls the window
    // system, whose thread may be the one waiting in Stop. Stop does it.
    _LetDevicesGo();
}

// Drops listeners, hooks and entries but leaves the mode and m_active alone. A second call finds
// an empty list.
void YISManagerHost::_LetDevicesGo()
{
    std::lock_guard<std::recursive_mutex> guard(m_state);
    for (DeviceEntry& entry : m_devices)
    {
        _EndExclusive(entry);
        YDKPtr<YOSEventSource> source;
        if (m_bListening && entry.device->GetEventSource(&source) && !source.IsNull())
            source->RemoveListener(m_queue);
    }
    m_devices.clear();
}

void YISManagerHost::RunQueued()
{
    YOSEvent* peeked = nullptr;
    // Peeking first lets this return when the queue is empty instead of waiting in Pop. A null
    // event ends the loop and stays queued, so the worker still gets its signal to end.
    while (m_queue->Peek(&peeked) && peeked != nullptr)
    {
        YDKPtr<YOSEvent> held;
        held.Attach(peeked);
        YOSEvent* popped = nullptr;
        if (!m_queue->Pop(&popped) || popped == nullptr)
            break;
        YDKPtr<YOSEvent> event;
        event.Attach(popped);
        _Handle(event);
        peeked = nullptr;
    }
}

void YISManagerHost::_Handle(YOSEvent* event)
{
    const YISEventTypes& types = g_oYISEventTypes;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    const uint32_t group = YOSEventGroup(id);
    const uint32_t code = YOSEventCode(id);
    if (type == types.window && group == YWS_GROUP_SCREEN && code == YWS_EVENT_SCREEN_CHANGED)
        OnScreenChanged();
    else if (type == types.device)
    {
        const bool lifecycle = group == YCS_EVENT_GROUP_LIFETIME && code <= 1;
        const bool change = group == YCS_EVENT_GROUP_CHANGE && (code == 0 || code == 3 || code == 5 || code == 6);
        // Arrival, removal and change events share one path, since OnDeviceChanged asks for
        // availability itself. That is why removed is passed as false.
        if (lifecycle || change)
            OnDeviceChanged(DeviceOf(event), false);
        else if (group == YCS_EVENT_GROUP_DATA && code == 3)
        {
            const YOS_EVENT_RECORD* record = event->GetData();
            // The size is checked before the cast, because a shorter record has no button value to
            // read.
            if (record != nullptr && record->size >= sizeof(YCS_DEVICE_BUTTON_RECORD))
                OnButton(DeviceOf(event), reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(record)->value);
        }
        else if (group == YCS_EVENT_GROUP_DATA && code <= 2)
            _HandlePen(event, code);
    }
    else if (type == types.request && group == YIS_GROUP_OWN_REQUEST)
    {
        if (code == YIS_REQUEST_BEGIN_CALIBRATION)
            BeginCalibration();
        else if (code == YIS_REQUEST_END_CALIBRATION)
            EndCalibration();
        else if (code == YIS_REQUEST_FINISH_CALIBRATION)
            FinishCalibration();
        else if (code == YIS_REQUEST_RUN_CALL)
            _RunCall();
    }
    else if (type == types.request && group == YIS_GROUP_CLIENT_REQUEST)
    {
        // These are the requests DeserializeEvent put on the queue for clients.
        if (code == YIS_REQUEST_ENABLE)
            Enable(1);
        else if (code == YIS_REQUEST_DISABLE)
            Enable(0);
        else if (code == YIS_REQUEST_CALIBRATE)
            Calibrate();
    }
}

void YISManagerHost::_HandlePen(YOSEvent* event, uint32_t code)
{
    const YOS_EVENT_RECORD* header = event->GetData();
    if (header == nullptr || header->size < sizeof(YCS_DEVICE_DATA_RECORD))
        return;
    const YCS_DEVICE_DATA_RECORD* record = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
    YDKPtr<YCSDevice> device = DeviceOf(event);
    YCSPen* pen = RecordPen(record);
    // Which pens count depends on the device's tree flag. A refused pen neither starts a
    // calibration nor ends up in the samples.
    if (device.IsNull() || pen == nullptr ||
        !YISAcceptsPenType(YDKDeviceTreeHasFlag(device) ? 1 : 0, pen->GetPenType()))
        return;
    // The constants are masked to their low byte to compare with the event code. The caller passes
    // codes 0 to 2, so what is neither down nor move is treated as up.
    if (code == (YCS_DEVICE_DATA_DOWN & 0xFF))
        PenDown(device);
    else if (code == (YCS_DEVICE_DATA_MOVE & 0xFF))
        PenMove(device, record->x, record->y);
    else
        PenUp(device, pen, record->x, record->y);
}

YOSBOOL YISManagerHost::HandleCommand(const wchar_t* name, YOSXMLElement* command)
{
    // Missing arguments give 0. Otherwise the result is 1, even for a name that matches none of
    // the commands or when switching on fails.
    if (name == nullptr || command == nullptr)
        return 0;
    if (std::wcscmp(name, kCommandEnable) == 0)
        Enable(1);
    else if (std::wcscmp(name, kCommandCalibrate) == 0)
        Calibrate();
    else if (std::wcscmp(name, kCommandRun) == 0)
    {
        // Callback commands only: a key command of another program never
        // types here.
        YDKPtr<YOSString> id;
        if (command->GetAttribute(L"INTERACTIVE_COMMAND", &id) && !id.IsNull())
        {
            // Held during the callback, so the entry cannot be removed by another thread
            // meanwhile. The mutex is recursive, so the callback may come back to the commands on
            // this thread.
            std::lock_guard<std::recursive_mutex> guard(m_commandLock);
            const auto found = m_commands.find(std::wstring(id->GetBuffer(), id->GetLength()));
            if (found != m_commands.end() && found->second.callback != nullptr)
            {
                uint8_t result = 0;
                found->second.callback->OnCommand(nullptr, 3, nullptr, &result);
            }
        }
    }
    return 1;
}

// ---- message object

void YISManagerHost::_Snapshot()
{
    // Built in a local first. Callers may already hold the state mutex, so the order is state
    // first, values second. The readers of the copy take just the second and do not wait for the
    // worker.
    YISSharedValues values;
    YDKPtr<YCSDevice> active;
    {
        std::lock_guard<std::recursive_mutex> guard(m_state);
        values.style = m_nStyle;
        values.scale = m_fScale;
        if ((m_nStyle & YIS_STYLE_ENABLED) != 0)
        {
            values.device = TripleOf(m_active);
            active = m_active;
        }
        values.display = m_nDisplay;
    }
    // The mode is kept there by SetMode alone.
    std::lock_guard<std::mutex> guard(m_valuesLock);
    // Carried over under the same lock, because SetMode may have changed it without the state
    // mutex.
    values.mode = m_values.mode;
    m_values = values;
    m_sharedActive = std::move(active);
}

// Returns a counted copy, so the caller can use the object outside the lock even if Stop lets it
// go in the meantime.
YDKPtr<YOSMessageObject> YISManagerHost::_Object()
{
    std::lock_guard<std::mutex> guard(m_objectLock);
    return m_object;
}

void YISManagerHost::_Publish(std::initializer_list<int32_t> kinds)
{
    YDKPtr<YOSMessageObject> object = _Object();
    // Before Start and after Stop there is no object, and publishing does nothing.
    if (object.IsNull())
        return;
    object->Lock();
    for (int32_t kind : kinds)
        object->SetChanged(kind);
    object->Unlock();
}

void YISManagerHost::_Notify(uint32_t group, uint32_t code)
{
    YISPostEvent(m_notify, g_oYISEventTypes.notify, group, code);
    // State changes reach the clients as values through _Publish, so only calibration notices are
    // sent to the shared source as well.
    if (group != YIS_GROUP_CALIBRATION)
        return;
    YDKPtr<YOSEventSource> shared;
    {
        std::lock_guard<std::mutex> guard(m_objectLock);
        shared = m_objectSource;
    }
    YISPostEvent(shared, g_oYISEventTypes.notify, group, code);
}

YOSBOOL YISManagerHost::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    uint8_t bytes[12];
    uint32_t length = 0;
    {
        // Encoded into the local buffer under the lock, while the data object is made after it is
        // released. An unknown kind gives 0 and leaves the output null.
        std::lock_guard<std::mutex> guard(m_valuesLock);
        if (!YISEncodeValue(m_values, kind, bytes, &length))
            return 0;
    }
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateData(bytes, length, 1, out) ? 1 : 0;
}

void YISManagerHost::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    // Clients may change the mode alone.
    YISSharedValues values;
    // Decoded into a separate struct, so a malformed message leaves the published values
    // untouched. Other kinds are ignored.
    if (kind != YIS_VALUE_MODE || !YISDecodeValue(kind, bytes, length, &values))
        return;
    if (!SetMode(values.mode))
    {
        // Put the clients back on the mode in force.
        _Publish({YIS_VALUE_MODE});
    }
}

YOSBOOL YISManagerHost::SerializeEvent(YOSEvent* event, YOSData** out)
{
    return YISSerializeEvent(event, out);
}

YOSBOOL YISManagerHost::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out != nullptr)
        *out = nullptr;
    uint32_t word = 0;
    uint32_t code = 0;
    // A message that is too short or is not a client request is dropped. The result is 0 even for
    // a valid one, since the request goes to the worker and no event is handed out.
    if (!YISReadBusWord(bytes, length, &word) || !YISIsClientRequest(word, &code))
        return 0;
    // Acted on by the worker: the object's lock is held here.
    YDKPtr<YOSEvent> request = YISMakeEvent(nullptr, g_oYISEventTypes.request, YIS_GROUP_CLIENT_REQUEST, code);
    if (!request.IsNull() && !m_queue.IsNull())
        m_queue->Push(request);
    return 0;
}
