/*
 * Turns the pen and function-button events of one device into pointer and key calls on the
 * desktop. The constructor hooks the device, listens to device and host on one queue and starts a
 * worker. HookEvent diverts events with an assigned action into that queue, and Run handles the
 * queue on the worker. A pen sample is steadied, calibrated, placed on the monitor and clamped;
 * its action then picks a pointer button, a host command or typed keys. Both threads read the
 * action table under m_actionLock, while the stroke state is the worker's until Detach has stopped
 * it.
 */
#include "YISDeviceToMouse.h"

#include <cmath>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YISEventTypes.h"
#include "YISSettings.h"
#include "YOSSystem.h"
#include "yis/YISManager.h"
#include "yws/YWSEvents.h"

namespace
{
constexpr uint32_t kHoldMilliseconds = 400;
constexpr float kTipHold = 0.25f;
constexpr float kOtherHold = 0.5f;
constexpr uint32_t kHostButton = 0x40000;
constexpr uint8_t kCommandKeysOnly = 8;

YCSPen* PenOf(const YCS_DEVICE_DATA_RECORD* record)
{
    if (record->penAccessor == nullptr)
        return nullptr;
    return static_cast<YCSPen*>(static_cast<YOSInterface*>(record->penAccessor(record->pen, 1)));
}

// The size field is compared before the cast, so a shorter record gives null instead of a read
// past its end. The result points into the event's data and is used only while the event is held.
const YCS_DEVICE_DATA_RECORD* PenRecord(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || record->size < sizeof(YCS_DEVICE_DATA_RECORD))
        return nullptr;
    return reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(record);
}

const YCS_DEVICE_BUTTON_RECORD* ButtonRecord(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || record->size < sizeof(YCS_DEVICE_BUTTON_RECORD))
        return nullptr;
    return reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(record);
}

bool IsMouseCode(uint8_t key)
{
    return key == 0 || (key >= YWS_BUTTON_LEFT && key <= YWS_BUTTON_LAST);
}

// The codes let through are 0 for pen down, 1 for pen up, 2 for a pen move and 3 for a function
// button. The code is written only when the answer is true.
bool IsDeviceData(YOS_EVENT_ID id, uint32_t* code)
{
    if (YOSEventTypeNumber(id) != g_oYISEventTypes.device || YOSEventGroup(id) != YCS_EVENT_GROUP_DATA ||
        YOSEventCode(id) > 3)
        return false;
    *code = YOSEventCode(id);
    return true;
}
} // namespace

YISDeviceToMouse::YISDeviceToMouse(YCSDevice* device, const YISCalibrationMatrix& matrix, int32_t monitor,
                                   const YOSRECT& area, YOSEventQueue* hostQueue, YISMouseHost* host)
    : m_device(device), m_host(host), m_hostQueue(hostQueue), m_nMode(YIS_MODE_PRIMARY_BUTTON),
      m_matrix(matrix.copy()), m_mapping(YISPrepareCalibration(matrix)), m_nMonitor(monitor), m_area(area)
{
    s_nMade.fetch_add(1);
    if (m_device.IsNull())
        return;
    m_bGenericOnly = YDKDeviceTreeHasFlag(m_device);
    // The flag is changed only when it was clear, and m_bFlagSet remembers that, so Detach doesn't
    // clear a flag that was set before this object came.
    if ((m_device->GetFlags() & YCS_DEVICE_UNCLIPPED) == 0)
        m_bFlagSet = m_device->ModifyFlags(0, YCS_DEVICE_UNCLIPPED) != 0;
    const YISDeviceIdentity identity = YISIdentifyDevice(m_device);
    m_nOwnerWord = identity.hasOwner ? identity.owner : 0;
    m_nUnique = m_device->GetInstanceNumber();

    if (!g_oWindowSystem.IsNull())
    {
        // A negative monitor number selects the primary monitor.
        const uint32_t index = monitor >= 0 ? static_cast<uint32_t>(monitor) : g_oWindowSystem->GetPrimaryMonitor();
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, index, &m_monitor);
    }
    _UpdateTransform();

    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventQueue(&m_queue);
    if (!m_queue.IsNull() && m_device->GetEventSource(&m_source) && !m_source.IsNull())
    {
        YDKPtr<YOSEventProcessor> processor;
        if (m_source->QueryInterface(IID_YOSEventProcessor, processor.Receive()) && !processor.IsNull())
            processor->AddHook(this);
        // The listener brings in the events that HookEvent answers with 1, such as those of a
        // plain pen without an assignment, which _ResolvePenAction gives a default.
        m_source->AddListener(m_queue);
    }
    // Listening starts before the mode and the actions are read below. A change made in between is
    // then waiting in the queue, and Run reads the new state again.
    if (!m_queue.IsNull() && m_host != nullptr && m_host->GetEventSource(&m_hostSource) && !m_hostSource.IsNull())
        m_hostSource->AddListener(m_queue);

    if (m_host != nullptr)
        m_nMode = m_host->GetMode();
    _LoadActions();
    if (!m_queue.IsNull() && !g_oThreadFactory.IsNull() &&
        g_oThreadFactory->CreateThread(this, L"Device to Mouse", 5, 0, &m_thread) && !m_thread.IsNull())
        m_thread->Start();
}

YISDeviceToMouse::~YISDeviceToMouse()
{
    Detach();
}

YOSBOOL YISDeviceToMouse::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventHook>(this, id, out);
}

// Runs once; a second caller, such as the destructor, waits for the lock and returns. Event
// sources are cut off first, then the worker is stopped, and only then is the stroke state cleaned
// up, because the worker writes it. HookEvent must not take m_detachLock: RemoveHook waits for a
// running hook call while this lock is held.
void YISDeviceToMouse::Detach()
{
    std::lock_guard<std::mutex> guard(m_detachLock);
    if (m_bDetached)
        return;
    m_bDetached = true;
    if (!m_source.IsNull())
    {
        // Waits for a hook call in progress on the posting thread.
        YDKPtr<YOSEventProcessor> processor;
        if (m_source->QueryInterface(IID_YOSEventProcessor, processor.Receive()) && !processor.IsNull())
            processor->RemoveHook(this);
        m_source->RemoveListener(m_queue);
    }
    if (!m_hostSource.IsNull())
        m_hostSource->RemoveListener(m_queue);
    if (!m_thread.IsNull())
    {
        // A null event is what makes Run leave its loop.
        m_queue->Push(nullptr);
        m_thread->Stop();
        m_thread = nullptr;
    }
    // A stroke cut off (board pulled, mode off) must not leave the
    // desktop's button down.
    const uint8_t pressed = m_nPressed.exchange(0);
    // The release goes out at the last recorded position, with the same owner word and device
    // number as the press. Code 0 means that no button was pressed, so nothing is sent.
    if (pressed != 0 && !g_oWindowSystem.IsNull())
        g_oWindowSystem->PointerUp(pressed, m_lastX, m_lastY, m_nOwnerWord, m_nUnique, 1);
    if (m_bFlagSet && !m_device.IsNull())
        m_device->ModifyFlags(YCS_DEVICE_UNCLIPPED, 0);
    m_bFlagSet = false;
    m_source = nullptr;
    m_hostSource = nullptr;
}

void YISDeviceToMouse::_UpdateTransform()
{
    const float calibratedWidth = m_area.right - m_area.left;
    const float calibratedHeight = m_area.bottom - m_area.top;
    const float width = m_monitor.right - m_monitor.left;
    const float height = m_monitor.bottom - m_monitor.top;
    // Scales from the calibrated area to the monitor: an area 1280 wide on a monitor 1920 wide
    // gives 1.5. Nearly equal sizes give exactly 1, and so does an empty area, which would
    // otherwise divide by zero.
    m_scaleX = std::fabs(calibratedWidth - width) < 0.0001f || calibratedWidth == 0.0f ? 1.0f : width / calibratedWidth;
    m_scaleY =
        std::fabs(calibratedHeight - height) < 0.0001f || calibratedHeight == 0.0f ? 1.0f : height / calibratedHeight;
    const bool unscaled = m_scaleX > 0.9999f && m_scaleX < 1.0001f && m_scaleY > 0.9999f && m_scaleY < 1.0001f;
    const bool atOrigin = m_monitor.left > -0.0001f && m_monitor.left < 0.0001f && m_monitor.top > -0.0001f &&
                          m_monitor.top < 0.0001f;
    // A monitor of the calibrated size still needs the transform when it doesn't start at the
    // origin, since its left and top have to be added.
    m_bTransform = !(unscaled && atOrigin);
}

void YISDeviceToMouse::_LoadActions()
{
    std::map<YIS_ACTION, YIS_COMMAND> actions;
    // The host is asked before m_actionLock is taken, so a slow answer doesn't hold up HookEvent
    // on the posting thread. The lock covers just the swap; the old entries are freed after the
    // guard is released.
    if (m_host != nullptr && !m_device.IsNull())
        m_host->GetEffectiveCommandsOf(m_device, &actions, kCommandKeysOnly);
    std::lock_guard<std::mutex> guard(m_actionLock);
    m_actions.swap(actions);
}

bool YISDeviceToMouse::_Lookup(const YIS_ACTION& action, YIS_COMMAND* out)
{
    std::lock_guard<std::mutex> guard(m_actionLock);
    const auto found = m_actions.find(action);
    if (found == m_actions.end())
        return false;
    // The command is copied out, so the caller can run it without holding the lock while the table
    // may be replaced. A null out only asks whether there is an entry.
    if (out != nullptr)
        *out = found->second;
    return true;
}

// Builds the key under which a pen's command is stored. A generic pen is told apart by its button
// word, a stylus by colour and an eraser by size, so buttons don't matter for the last two. Other
// pen types have no action, and out is then left alone.
bool YISDeviceToMouse::_PenAction(YCSPen* pen, uint32_t buttons, YIS_ACTION* out)
{
    if (pen == nullptr)
        return false;
    switch (pen->GetPenType())
    {
    case YCS_PEN_GENERIC: *out = {YIS_ACTION_PEN, static_cast<int32_t>(buttons)}; return true;
    case YCS_PEN_STYLUS:
    {
        YDKPtr<YCSStylus> stylus;
        if (!pen->QueryInterface(IID_YCSStylus, stylus.Receive()) || stylus.IsNull())
            return false;
        *out = {YIS_ACTION_STYLUS, static_cast<int32_t>(stylus->GetColor())};
        return true;
    }
    case YCS_PEN_ERASER:
    {
        YDKPtr<YCSEraser> eraser;
        if (!pen->QueryInterface(IID_YCSEraser, eraser.Receive()) || eraser.IsNull())
            return false;
        *out = {YIS_ACTION_ERASER, YISEraserValue(eraser->GetSize())};
        return true;
    }
    default: return false;
    }
}

YOSBOOL YISDeviceToMouse::HookEvent(YOSEvent* event)
{
    uint32_t code = 0;
    if (event == nullptr || !IsDeviceData(event->GetCode(), &code))
        return 1;
    YIS_ACTION action;
    if (code < 3)
    {
        const YCS_DEVICE_DATA_RECORD* record = PenRecord(event);
        if (record == nullptr || !_PenAction(PenOf(record), record->extra, &action))
            return 1;
    }
    else
    {
        const YCS_DEVICE_BUTTON_RECORD* record = ButtonRecord(event);
        if (record == nullptr)
            return 1;
        action = {YIS_ACTION_FUNCTION, static_cast<int32_t>(record->value)};
    }
    // Runs on the posting thread, so it only tests for an entry and leaves the work to the worker.
    // A claimed event is pushed here and answered with 0.
    if (!_Lookup(action, nullptr) || m_queue.IsNull())
        return 1;
    m_queue->Push(event);
    return 0;
}

void YISDeviceToMouse::Run()
{
    for (;;)
    {
        YOSEvent* popped = nullptr;
        if (!m_queue->Pop(&popped) || popped == nullptr)
            break;
        YDKPtr<YOSEvent> event;
        event.Attach(popped);
        const YOS_EVENT_ID id = event->GetCode();
        uint32_t code = 0;
        if (IsDeviceData(id, &code))
        {
            if (code < 3)
                _HandlePen(event, code);
            else
                _HandleButton(event);
        }
        else if (YOSEventTypeNumber(id) == g_oYISEventTypes.notify && YOSEventGroup(id) == YIS_GROUP_STATE)
        {
            // The notification only says that something changed; the current mode or table is
            // fetched from the host.
            if (YOSEventCode(id) == YIS_NOTIFY_MODE && m_host != nullptr)
                m_nMode = m_host->GetMode();
            else if (YOSEventCode(id) == YIS_NOTIFY_ASSIGNMENTS)
                _LoadActions();
        }
        m_nHandled.fetch_add(1);
    }
}

// A mouse command is handled only with a pen, because a function button has no position to click
// at. A callback command may replace the button code, and bit 2 of the host's answer says whether
// the pointer should still follow. Keys are typed at pen up or for a function button, so one
// stroke types them once and not at each sample.
YISDeviceToMouse::Resolved YISDeviceToMouse::_ResolveAction(uint32_t eventCode, YCSPen* pen, const YIS_ACTION& action)
{
    Resolved out;
    YIS_COMMAND command;
    if (!_Lookup(action, &command))
        return out;
    out.found = true;
    if (IsMouseCode(command.key))
    {
        if (pen != nullptr)
        {
            out.code = command.key;
            out.handled = true;
        }
    }
    else if (command.key == YIS_NO_KEY)
    {
        uint8_t result = out.code;
        const uint32_t answer = m_host != nullptr ? m_host->RunCommand(command.id, eventCode, pen, &result) : 0;
        out.handled = (answer & 2) != 0;
        out.code = result;
    }
    else if (eventCode == 1 || eventCode == 3)
        _TypeKeys(command);
    return out;
}

YISDeviceToMouse::Resolved YISDeviceToMouse::_ResolvePenAction(uint32_t eventCode, YCSPen* pen, uint32_t buttons)
{
    YIS_ACTION action;
    if (!_PenAction(pen, buttons, &action))
        return {};
    Resolved out = _ResolveAction(eventCode, pen, action);
    // Code 0 with handled set moves the pointer without pressing a button. This applies just to a
    // generic pen whose button word is exactly 1 and has no entry of its own.
    if (!out.found && pen->GetPenType() == YCS_PEN_GENERIC && buttons == 1)
    {
        out.handled = true;
        out.code = 0;
    }
    return out;
}

void YISDeviceToMouse::_TypeKeys(const YIS_COMMAND& command)
{
    if (g_oWindowSystem.IsNull())
        return;
    YWSWindowSystem* windows = g_oWindowSystem;
    const bool keyHeld = (windows->IsKeyDown(command.key) & YWS_KEY_HELD) != 0;
    const struct
    {
        uint8_t wanted;
        uint8_t code;
    } modifiers[] = {{command.alt, YWS_KEY_ALT}, {command.ctrl, YWS_KEY_CONTROL}, {command.shift, YWS_KEY_SHIFT}};
    bool pressed[3] = {false, false, false};
    // The held state is read before anything is pressed. Only modifiers that were up are pressed,
    // and only those are released afterwards: if the user is holding Ctrl, a Ctrl command sends
    // the key alone and leaves Ctrl down.
    bool held[3];
    for (size_t i = 0; i < 3; ++i)
        held[i] = (windows->IsKeyDown(modifiers[i].code) & YWS_KEY_HELD) != 0;
    for (size_t i = 0; i < 3; ++i)
        if (modifiers[i].wanted != 0 && !held[i])
            pressed[i] = windows->KeyDown(modifiers[i].code) != 0;
    // A key that is already held is neither pressed nor released, so the user's own key press
    // isn't ended.
    if (!keyHeld && windows->KeyDown(command.key))
        windows->KeyUp(command.key);
    for (size_t i = 0; i < 3; ++i)
        if (pressed[i])
            windows->KeyUp(modifiers[i].code);
}

void YISDeviceToMouse::_BeginHold(YCSPen* pen, float x, float y)
{
    const uint32_t type = pen != nullptr ? pen->GetPenType() : 0xFFFFFFFFu;
    // A missing pen gets the type 0xFFFFFFFF, which fails this test and leaves the hold off.
    m_bArmed = type <= YCS_PEN_ERASER;
    if (!m_bArmed)
        return;
    m_nDownTick = g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
    m_downX = x;
    m_downY = y;
}

void YISDeviceToMouse::_ApplyHold(YCSPen* pen, uint32_t buttons, float* x, float* y)
{
    if (!m_bArmed)
        return;
    const uint32_t type = pen != nullptr ? pen->GetPenType() : 0xFFFFFFFFu;
    if (type > YCS_PEN_ERASER)
    {
        m_bArmed = false;
        return;
    }
    // A stylus, an eraser or a generic pen with button bit 2 gets the tighter 0.25; other generic
    // contacts get 0.5. The distance is in device coordinates, before calibration.
    const float threshold = type != YCS_PEN_GENERIC || (buttons & 2) != 0 ? kTipHold : kOtherHold;
    const float distance = std::hypot(*x - m_downX, *y - m_downY);
    const uint32_t now = g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
    // Keeps a shaky tap on one point. After a down at (10, 10) with limit 0.25, a sample at (10.2,
    // 10.1) within 400 ms is 0.22 away and goes back to (10, 10). The first sample too far or too
    // late ends the hold until _BeginHold arms it again.
    if (distance <= threshold && now - m_nDownTick <= kHoldMilliseconds)
    {
        *x = m_downX;
        *y = m_downY;
    }
    else
        m_bArmed = false;
}

void YISDeviceToMouse::_HandlePen(YOSEvent* event, uint32_t code)
{
    const YCS_DEVICE_DATA_RECORD* record = PenRecord(event);
    YCSPen* pen = record != nullptr ? PenOf(record) : nullptr;
    if (pen == nullptr)
        return;
    uint32_t buttons = record->extra;
    if (code == 1)
    {
        // A pen up carries no buttons of its own: those it lifted with.
        buttons = m_nLastButtons;
        m_nLastButtons = 0;
    }
    else
        m_nLastButtons = buttons;
    if (!YISAcceptsPenType(m_bGenericOnly ? 1 : 0, pen->GetPenType()))
        return;
    const uint32_t penId = pen->GetInstanceNumber();
    // One pen at a time drives the pointer, and 0xFFFFFFFF means none does. A second pen's down is
    // ignored until the first lifts, and its moves and up fail the owner test below.
    if (code == 0)
    {
        if (m_nOwningPen != 0xFFFFFFFFu)
            return;
        m_nOwningPen = penId;
        _BeginHold(pen, record->x, record->y);
    }
    else
    {
        if (m_nOwningPen != penId)
            return;
        // Ownership ends before the action is resolved, so a pen up whose command is not handled
        // still frees the pointer for the next pen.
        if (code == 1)
            m_nOwningPen = 0xFFFFFFFFu;
    }
    float x = record->x;
    float y = record->y;
    _ApplyHold(pen, buttons, &x, &y);
    YOSPOINT point{x, y};
    // The same results as the matrix, at a fraction of the cost per sample.
    if (m_mapping.valid)
        YISApplyCalibration(m_mapping, &point);
    else
        YISApplyCalibration(m_matrix, &point);
    if (m_bTransform)
    {
        // With scale 1.5 and a monitor starting at 1920, a calibrated x of 640 becomes 2880.
        point.x = point.x * m_scaleX + m_monitor.left;
        point.y = point.y * m_scaleY + m_monitor.top;
    }
    // The last pixel of the monitor: its right and bottom edges belong to
    // the next one.
    const float right = std::max(m_monitor.left, m_monitor.right - 1.0f);
    const float bottom = std::max(m_monitor.top, m_monitor.bottom - 1.0f);
    // NaN fails every comparison, so it is caught by isfinite and put on the left edge. On a
    // monitor from 0 to 1920 the largest x is 1919.
    if (!std::isfinite(point.x) || m_monitor.left > point.x)
        point.x = m_monitor.left;
    else if (point.x > right)
        point.x = right;
    if (!std::isfinite(point.y) || m_monitor.top > point.y)
        point.y = m_monitor.top;
    else if (point.y > bottom)
        point.y = bottom;

    const Resolved resolved = _ResolvePenAction(code, pen, buttons);
    uint8_t button = resolved.code;
    // The mode is itself a button code: it takes the place of the left button in whatever the
    // action resolved to.
    if (button == YWS_BUTTON_LEFT)
        button = m_nMode;
    if (code == 2)
    {
        // Each move resolves its action anew, so pressing a pen button in mid-stroke can change
        // the result. The same button is a plain move; a different one restarts the hold here and
        // lets _MoveTo exchange the buttons.
        if (button == m_nPressed.load())
        {
            if (resolved.handled)
                _MoveTo(button, point.x, point.y);
            return;
        }
        _BeginHold(pen, record->x, record->y);
    }
    if (!resolved.handled)
        return;
    if (code == 1)
        _ButtonUp(button, point.x, point.y);
    else if (code == 2)
        _MoveTo(button, point.x, point.y);
    else
        _ButtonDown(button, point.x, point.y);
}

void YISDeviceToMouse::_HandleButton(YOSEvent* event)
{
    const YCS_DEVICE_BUTTON_RECORD* record = ButtonRecord(event);
    if (record == nullptr)
        return;
    _ResolveAction(3, nullptr, {YIS_ACTION_FUNCTION, static_cast<int32_t>(record->value)});
    // The host's queue gets this button whether or not an action is assigned to it.
    if (record->value == kHostButton && !m_hostQueue.IsNull())
        m_hostQueue->Push(event);
}

void YISDeviceToMouse::_ButtonDown(uint8_t code, float x, float y)
{
    // Code 0 is stored as well but sends no press. The position is kept for the release that
    // Detach may have to send.
    m_nPressed.store(code);
    m_lastX = x;
    m_lastY = y;
    if (code != 0 && !g_oWindowSystem.IsNull())
        g_oWindowSystem->PointerDown(code, x, y, m_nOwnerWord, m_nUnique, 1);
}

void YISDeviceToMouse::_ButtonUp(uint8_t code, float x, float y)
{
    m_lastX = x;
    m_lastY = y;
    if (code != 0 && !g_oWindowSystem.IsNull())
        g_oWindowSystem->PointerUp(code, x, y, m_nOwnerWord, m_nUnique, 1);
    // A right-click mode lasts for one click.
    if (m_nMode != YIS_MODE_PRIMARY_BUTTON && m_host != nullptr)
    {
        // The worker's own copy changes at once, so the next sample uses the primary button
        // without waiting for the host's notification.
        m_nMode = YIS_MODE_PRIMARY_BUTTON;
        m_host->SetMode(YIS_MODE_PRIMARY_BUTTON);
    }
    m_nPressed.store(0);
}

void YISDeviceToMouse::_MoveTo(uint8_t code, float x, float y)
{
    // The old button is released before the new one is pressed, both at the new position.
    // _ButtonUp sets m_nPressed to 0, so it has to come before _ButtonDown stores the new code.
    if (code != m_nPressed.load())
    {
        _ButtonUp(m_nPressed.load(), x, y);
        _ButtonDown(code, x, y);
    }
    m_lastX = x;
    m_lastY = y;
    // Sent for code 0 too, which is how a pen without a pressed button moves the pointer.
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->PointerMove(code, x, y, m_nOwnerWord, m_nUnique, 1);
}
