// The document manager's capture devices: the device list behind the connect
// commands, connecting and disconnecting, pen samples turned into strokes
// and erasures of the current page, the device's buttons and the ink kept
// in its memory. Everything runs on the GTK thread; the device events come
// through the event manager.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEvents.h"
#include "YOMFileDialogs.h"
#include "YOMMessageManager.h"
#include "YOMObjectView.h"
#include "YOMPageOperations.h"
#include "YOMSettingsManagerImpl.h"
#include "YOSIds.h"
#include "ycs/YCSDevices.h"
#include "yis/YISManager.h"
#include "yom/YOMInteraction.h"
#include "yws/YWSWindowSystem.h"

namespace yomdevices
{
// Connects one capture device at a time to the manager and turns its events into page content.
// RebuildDeviceList keeps the usable devices and drops or auto-connects through SetDevice, which
// lets go of the old device before it takes the new one. Live samples arrive in _OnDeviceEvent and
// drive the pen state in m_nPenState; ink from the device's memory arrives in _OnStoredInk and is
// written inside one open update. Whatever ends a connection must first finish the pen and close
// that update, while the stroke builder and the storage are still held.
constexpr uint32_t kFirstConnectCommand = 0x80001000u;
constexpr uint32_t kDownloadInk = 0xB000u;
constexpr uint32_t kAddressableDevices = 4;
constexpr uint32_t kStrokeTimerMs = 200;
constexpr uint32_t kBuilderColor = 0xFF000000u;
// A device with this flag keeps its place while its connection is gone.
constexpr uint32_t kReportsOwnActiveState = 0x10;
constexpr float kEraseTolerance = 0.5f;
constexpr float kDefaultPageWidth = 1366.0f;
constexpr float kDefaultPageHeight = 768.0f;
constexpr uint32_t kDisconnectInteractiveBox = 14;
constexpr uint32_t kAnswerYes = 4;

// Device buttons.
constexpr uint32_t kButtonWindowState = 0x20000;

uint32_t TickCount()
{
    using namespace std::chrono;
    // The count is cut to 32 bits and starts again at 0 after about 49.7 days, so only differences
    // between two values mean something.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SameDevice(const YOM_DEVICE_INFO& a, const YOM_DEVICE_INFO& b)
{
    return a.productId == b.productId && a.deviceId == b.deviceId && a.netId == b.netId;
}

bool HasPreferred(const YOM_DEVICE_INFO& info)
{
    // All three ids at 0xFFFFFFFF stand for no preference; a single id with another value is
    // enough to make it one.
    return !(info.productId == 0xFFFFFFFFu && info.deviceId == 0xFFFFFFFFu && info.netId == 0xFFFFFFFFu);
}

bool Finite(const YOSPOINT& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// Pen kind 1 draws, 2 erases; width and colour of a stylus, size of an eraser.
struct PenLook
{
    uint32_t kind = 0;
    float width = 0;
    uint32_t color = kBuilderColor;
};

PenLook LookOf(YCSPen* pen)
{
    // A null pen gives kind 0 and width 0. A pen of eraser type with the eraser interface stays an
    // eraser; any other that answers as a stylus is treated as one, whatever type it reported.
    // Widths are returned as the pen gives them, and the callers scale them.
    PenLook look;
    if (pen == nullptr)
        return look;
    look.kind = pen->GetPenType();
    YDKPtr<YCSStylus> stylus;
    YDKPtr<YCSEraser> eraser;
    if (look.kind == YCS_PEN_ERASER && pen->QueryInterface(IID_YCSEraser, eraser.Receive()) && !eraser.IsNull())
        look.width = eraser->GetSize();
    else if (pen->QueryInterface(IID_YCSStylus, stylus.Receive()) && !stylus.IsNull())
    {
        look.kind = YCS_PEN_STYLUS;
        look.width = stylus->GetWidth();
        look.color = stylus->GetColor();
    }
    return look;
}

YDKPtr<YOMPage> CurrentPage(YOMDocument* document)
{
    YDKPtr<YOMPage> page;
    if (document != nullptr)
        document->GetCurrentPage(&page);
    return page;
}

// The layer strokes of the page go to.
YDKPtr<YOMObject> ContentOf(YOMPage* page)
{
    // A null page gives a null layer, so callers can pass CurrentPage straight in and test only
    // the result.
    YDKPtr<YOMObject> content;
    if (page != nullptr)
        page->GetContent(&content);
    return content;
}
} // namespace yomdevices

using namespace yomdevices;

// ---- set-up

void YOMDocumentManagerImpl::_StartDevices()
{
    if ((m_nFlags & YOM_DM_DEVICES) == 0)
        return;
    if (g_oDeviceManager.IsNull())
    {
        // Clearing the flag turns the whole feature off: the list is no longer built and the
        // connect commands stay disabled.
        m_nFlags &= ~YOM_DM_DEVICES;
        return;
    }
    if (!g_oEventFactory.IsNull())
        m_nStorageType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE);
    if (m_pEventManager == nullptr)
        return;
    if (g_oDeviceManager->GetEventSource(&m_deviceManagerSource) && !m_deviceManagerSource.IsNull())
        m_pEventManager->AddListener(m_deviceManagerSource);
    YDKPtr<YISManager> interactive;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YISManager, interactive.Receive()) && !interactive.IsNull() &&
        interactive->GetEventSource(&m_interactiveSource) && !m_interactiveSource.IsNull())
        m_pEventManager->AddListener(m_interactiveSource);
}

void YOMDocumentManagerImpl::_StopDevices()
{
    // The listeners go first so that no event from these two sources starts a rebuild while the
    // device is being let go. SetDevice(nullptr) then ends the pen, the open update and the stored
    // ink along with the connection.
    if (m_pEventManager != nullptr)
    {
        if (!m_deviceManagerSource.IsNull())
            m_pEventManager->RemoveListener(m_deviceManagerSource);
        if (!m_interactiveSource.IsNull())
            m_pEventManager->RemoveListener(m_interactiveSource);
    }
    m_deviceManagerSource.Release();
    m_interactiveSource.Release();
    if (!m_device.IsNull())
        SetDevice(nullptr);
    m_deviceList.clear();
}

void YOMDocumentManagerImpl::_SetAutoConnect(const YOM_DEVICE_INFO* preferred)
{
    // Only notes the wish; the connecting is done by the next RebuildDeviceList. A null argument
    // keeps the preference set before.
    m_bAutoConnect = true;
    if (preferred != nullptr)
        m_preferred = *preferred;
}

// ---- the device list

std::vector<YCSDevice*> YOMDocumentManagerImpl::GetDeviceList() const
{
    std::vector<YCSDevice*> list;
    for (const YDKPtr<YCSDevice>& device : m_deviceList)
        list.push_back(device.Get());
    return list;
}

bool YOMDocumentManagerImpl::RebuildDeviceList()
{
    if ((m_nFlags & YOM_DM_DEVICES) == 0 || g_oDeviceManager.IsNull())
        return true;
    // No hold while the destructor runs: the count is 0 then.
    YDKPtr<YOMDocumentManagerImpl> self(m_bDestroying ? nullptr : this);
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    m_deviceList.clear();
    // The map sorts by device id, then net id, so the numbering behind the connect commands does
    // not depend on the order of the enumeration. Devices (7, 0), (3, 1) and (3, 0) end up as (3,
    // 0), (3, 1), (7, 0). A second device with the same pair is left out.
    std::map<std::pair<uint32_t, uint32_t>, YDKPtr<YCSDevice>> usable;
    YDKPtr<YOSList> devices;
    YDKPtr<YOSEnumeration> walk;
    if (g_oDeviceManager->GetDevices(0, 0, &devices) && !devices.IsNull() && devices->CreateEnumeration(&walk) &&
        !walk.IsNull())
        while (walk->HasMore())
        {
            YOSInterface* item = nullptr;
            if (!walk->GetNext(&item) || item == nullptr)
                continue;
            // The manager's list holds devices only.
            YDKPtr<YCSDevice> device(static_cast<YCSDevice*>(item));
            if (YDKIsDeviceAvailable(device, true))
                usable.emplace(std::make_pair(device->GetDeviceID(), device->GetNetID()), device);
        }
    if (!m_device.IsNull())
    {
        // Three things end a connection here: the device is no longer assigned to this manager, it
        // is not available, or it has become the interactive target. Without a message manager the
        // assignment counts as ours.
        const bool ours = messages.IsNull() || messages->IsDeviceAssigned(this, m_device);
        if (!ours || !YDKIsDeviceAvailable(m_device, false) || IsCurrentInteractiveTarget(m_device, true))
            SetDevice(nullptr);
    }
    for (auto& entry : usable)
        m_deviceList.push_back(entry.second);
    // Connecting can change page sizes and clear the undo steps, so it is tried unasked only on an
    // untouched document.
    if (m_bAutoConnect && m_device.IsNull() && _IsUntouched())
    {
        // A copy, because SetDevice calls out to controls and m_deviceList may be rebuilt
        // meanwhile.
        const std::vector<YDKPtr<YCSDevice>> candidates = m_deviceList;
        for (const YDKPtr<YCSDevice>& device : candidates)
        {
            // With a preference set only that device will do, and if it is absent nothing is
            // connected. Without one, the first device in list order that passes the tests is
            // taken.
            if (HasPreferred(m_preferred))
            {
                if (!SameDevice(YOMDeviceInfoOf(device), m_preferred))
                    continue;
            }
            else if (IsCurrentInteractiveTarget(device, false))
                continue;
            const bool held = !messages.IsNull() && messages->IsDeviceAssigned(nullptr, device);
            if (!held && !IsCurrentInteractiveTarget(device, true))
            {
                SetDevice(device);
                break;
            }
        }
    }
    _PushDeviceStates();
    return true;
}

void YOMDocumentManagerImpl::_PushDeviceStates()
{
    const uint32_t codes[] = {kFirstConnectCommand, kFirstConnectCommand + 1, kFirstConnectCommand + 2, kFirstConnectCommand + 3,
                              kDownloadInk};
    UpdateCommandStates(codes, 5);
}

void YOMDocumentManagerImpl::_DeviceCommandState(YOM_COMMAND_STATE* state)
{
    const uint32_t code = state->code;
    if (code == kDownloadInk)
    {
        state->enabled = !m_device.IsNull() && !m_storedInk.IsNull() && m_storedInk->GetUsedSize() > 0 ? 1 : 0;
        return;
    }
    // Unsigned, so a code below the first connect command wraps to a huge number and is turned
    // away by the range test. 0x80001002 gives 2, the third device of the list.
    const uint32_t n = code - kFirstConnectCommand;
    if ((m_nFlags & YOM_DM_DEVICES) == 0 || n >= kAddressableDevices || n >= m_deviceList.size())
        return;
    YCSDevice* device = m_deviceList[n];
    state->enabled = 1;
    state->hasLabel = 1;
    state->checked = device == m_device.Get() ? 1 : 0;
    if (state->wantsLabel)
    {
        YOMClearCommandState(*state);
        device->GetName(&state->label);
    }
}

bool YOMDocumentManagerImpl::_DeviceCommand(uint32_t code)
{
    if (code == kDownloadInk)
    {
        _DownloadInk();
        return true;
    }
    if (code < kFirstConnectCommand || code >= kFirstConnectCommand + kAddressableDevices)
        return false;
    const uint32_t n = code - kFirstConnectCommand;
    if ((m_nFlags & YOM_DM_DEVICES) == 0 || n >= m_deviceList.size())
        return true;
    // A choice by hand ends auto-connecting, otherwise the next rebuild could connect the device
    // the user has just disconnected.
    m_bAutoConnect = false;
    m_preferred = YOM_DEVICE_INFO{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Held here because SetDevice can lead to a rebuild that empties m_deviceList. Choosing the
    // connected device disconnects it.
    YDKPtr<YCSDevice> device = m_deviceList[n];
    SetDevice(device.Get() == m_device.Get() ? nullptr : device.Get());
    return true;
}

// ---- connecting

void YOMDocumentManagerImpl::SetDevice(YCSDevice* device)
{
    if ((m_nFlags & YOM_DM_DEVICES) == 0 && m_device.IsNull())
        return;
    // No hold while the destructor runs: the count is 0 then.
    YDKPtr<YOMDocumentManagerImpl> self(m_bDestroying ? nullptr : this);
    YDKPtr<YCSDevice> next(device);
    // Asked before the lock is taken: the box's loop may run for long.
    if (!next.IsNull() && IsCurrentInteractiveTarget(next, true))
    {
        const std::wstring text = YOMFormatModuleText(L"STR_DISCONNECT_INTERACTIVE", m_name);
        if (ShowMessage(text.c_str(), kDisconnectInteractiveBox) == kAnswerYes)
            DisableInteractiveMode();
        else
            next.Release();
    }
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    // The release of the old device and the claim of the new one reach the
    // other processes together.
    YOSMessageObject* lock = messages.IsNull() ? nullptr : messages->GetLock();
    if (lock != nullptr)
        lock->Lock();
    const bool disconnected = _DisconnectDevice();
    if (!next.IsNull())
    {
        if (!messages.IsNull())
            messages->AssignDevice(this, next);
        if (YDKPtr<YOMObjectFactory> objects = YOMGlobals().objectFactory)
            objects->CreateStrokeBuilder(nullptr, kBuilderColor, 255, 0, 0, &m_strokeBuilder);
        m_device = next;
        m_bDeviceActive = next->IsConnected() != 0;
        if (!g_oEventFactory.IsNull())
        {
            YOS_EVENT_RECORD record{};
            record.size = YOS_EVENT_RECORD_SHORT_SIZE;
            record.id = YOSMakeEventId(YOMEventType(YOM_TYPE_OBJECT_VIEW), YOM_OBJECT_VIEW_GROUP_TIMER, 0);
            record.senderAccessor = &YOSEventValueAccessor;
            YDKPtr<YOSEvent> tick;
            if (g_oEventFactory->CreateEvent(&record, &tick) &&
                g_oEventFactory->CreateTimerEventSource(nullptr, kStrokeTimerMs, 1, tick, &m_strokeTimer) &&
                m_pEventManager != nullptr)
                m_pEventManager->AddListener(m_strokeTimer);
        }
        if (next->GetEventSource(&m_deviceSource) && !m_deviceSource.IsNull() && m_pEventManager != nullptr)
            m_pEventManager->AddListener(m_deviceSource);
        _DevicePageSize();
        _AttachStoredInk();
    }
    if (lock != nullptr)
        lock->Unlock();
    // With no device left, an untouched document goes back to the default page of 1366 by 768.
    // Clearing undo and the modified mark keeps the resizing from counting as a change, so a later
    // device can still be connected automatically.
    if (m_device.IsNull() && !m_document.IsNull() && _IsUntouched())
    {
        YDKPtr<YOMDocument> document = m_document;
        ResizeObjectTo(m_pageTemplate, kDefaultPageWidth, kDefaultPageHeight);
        YDKPtr<YOMPage> page = CurrentPage(document);
        ResizeObjectTo(page, kDefaultPageWidth, kDefaultPageHeight);
        document->ResetUndo();
        document->ResetModified();
        SetModified(false);
    }
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
    {
        if (disconnected)
            control->OnDeviceDisconnected();
        if (!m_device.IsNull())
            control->OnDeviceConnected(m_device);
    }
    _RefreshViews();
    _PushDeviceStates();
    // Downloading comes last, when the page has had its chance to take the device's size, the lock
    // is released and the controls know the device.
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    if (!m_device.IsNull() && settings != nullptr && settings->GetAutoDownloadInk())
        _DownloadInk();
}

bool YOMDocumentManagerImpl::_DisconnectDevice()
{
    if (m_device.IsNull())
        return false;
    YDKPtr<YCSDevice> old = m_device;
    // The order matters from here on. Events stop first; the writing group closes before the
    // storage goes, because _OnStoredInk ignores events without a storage and would not close it;
    // the pen is finished before the stroke builder is released, because _EndStroke takes the
    // stroke from it.
    if (!m_deviceSource.IsNull() && m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(m_deviceSource);
    m_deviceSource.Release();
    // Ink of a download cut short stays, in one closed step.
    _CloseWritingGroup();
    _ReleaseStoredInk();
    if (!m_strokeTimer.IsNull())
    {
        m_strokeTimer->Stop();
        if (m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(m_strokeTimer);
        m_strokeTimer->SetTarget(nullptr);
    }
    _FinishPen();
    m_strokeTimer.Release();
    if (YDKPtr<YOMMessageManager> messages = YOMGetMessageManager())
        messages->ReleaseDevice(this, old);
    m_device.Release();
    m_strokeBuilder.Release();
    m_bDeviceActive = false;
    return true;
}

void YOMDocumentManagerImpl::_AttachStoredInk()
{
    // Called again when a device comes back, so a storage already held is left alone. A device
    // without local storage leaves m_storedInk null, which keeps the download command off.
    if (m_device.IsNull() || !m_storedInk.IsNull())
        return;
    YDKPtr<YCSLocalStorage> storage;
    if (!m_device->QueryHardwareInterface(IID_YCSLocalStorage, storage.Receive()) || storage.IsNull())
        return;
    m_storedInk = storage;
    if (m_storedInk->GetEventSource(&m_storedInkSource) && !m_storedInkSource.IsNull() && m_pEventManager != nullptr)
        m_pEventManager->AddListener(m_storedInkSource);
}

void YOMDocumentManagerImpl::_ReleaseStoredInk()
{
    if (!m_storedInkSource.IsNull() && m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(m_storedInkSource);
    m_storedInkSource.Release();
    m_storedInk.Release();
}

bool YOMDocumentManagerImpl::_InputHeld()
{
    const std::vector<YOMView*> views = m_views;
    for (YOMView* view : views)
    {
        YDKPtr<YOMInputView> input;
        if (view != nullptr && view->QueryInterface(IID_YOMInputView, input.Receive()) && !input.IsNull() &&
            input->IsInputHeld())
            return true;
    }
    return false;
}

bool YOMDocumentManagerImpl::_IsUntouched()
{
    return IsUntouchedDocument(m_document) && !_InputHeld();
}

void YOMDocumentManagerImpl::_DevicePageSize()
{
    YDKPtr<YOSShape> shape;
    if (m_device.IsNull() || !m_device->GetShape(&shape) || shape.IsNull())
        return;
    // The size is taken from the extent, so a shape need not start at 0: edges at 100 and 500 give
    // a width of 400 before scaling. SetPageSize refuses a result that is not positive and finite.
    const YOSRECT bounds = shape->GetBounds();
    SetPageSize(ScaleBy20(bounds.right - bounds.left), ScaleBy20(bounds.bottom - bounds.top));
}

void YOMDocumentManagerImpl::_DownloadInk()
{
    if (m_device.IsNull() || m_storedInk.IsNull() || m_storedInk->GetUsedSize() == 0)
        return;
    // Held locally, since events during the download may release m_storedInk. The ink itself comes
    // in through _OnStoredInk.
    YDKPtr<YCSLocalStorage> storage = m_storedInk;
    storage->Download(nullptr);
    _RefreshViews();
}

void YOMDocumentManagerImpl::_RefreshViews()
{
    const std::vector<YOMView*> views = m_views;
    for (YOMView* view : views)
        view->Refresh();
}

// ---- events

void YOMDocumentManagerImpl::_OnDeviceEvent(YOSEvent* event, uint32_t group, uint32_t code)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || record->size < YOS_EVENT_RECORD_LONG_SIZE)
        return;
    YCSDevice* about = static_cast<YCSDevice*>(YOSEventData(record));
    const bool connected = !m_device.IsNull() && about == m_device.Get();
    if (group == YCS_EVENT_GROUP_CHANGE)
    {
        if (!connected)
        {
            if (code == 0 || code == 3 || code == 5)
                RebuildDeviceList();
            return;
        }
        switch (code)
        {
        case 0:
        case 5:
            RebuildDeviceList();
            _RefreshViews();
            break;
        case 3:
            // The rebuild may already have let the device go; _OnDeviceStateChanged copes with a
            // null m_device.
            RebuildDeviceList();
            _OnDeviceStateChanged();
            break;
        case 4: _DevicePageSize(); break;
        case 6:
        case 16: _RefreshViews(); break;
        default: break;
        }
    }
    else if (group == YCS_EVENT_GROUP_DATA && connected)
    {
        // Codes 0 to 2 are pen down, up and move; 3 is a button, whose value may be read only if
        // the record is long enough.
        if (code <= 2)
            _OnPenSample(record, code);
        else if (code == 3 && record->size >= sizeof(YCS_DEVICE_BUTTON_RECORD))
            _OnDeviceButton(reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(record)->value);
    }
}

void YOMDocumentManagerImpl::_OnDeviceStateChanged()
{
    _RefreshViews();
    if (m_device.IsNull())
        return;
    YDKPtr<YCSDevice> device = m_device;
    const bool active = device->IsConnected() != 0;
    // A device without this flag is let go completely when its connection ends. One that has it
    // stays connected to the manager, and only the parts that need the connection are taken down
    // below.
    if ((device->GetFlags() & kReportsOwnActiveState) == 0 && !active)
    {
        SetDevice(nullptr);
        return;
    }
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        control->OnDeviceConnection(device);
    // m_bDeviceActive remembers the last known state, so the work is done once per change; a
    // repeated report causes no second download or cue.
    if (active && !m_bDeviceActive)
    {
        m_bDeviceActive = true;
        _AttachStoredInk();
        const uint32_t codes[] = {kDownloadInk};
        UpdateCommandStates(codes, 1);
        YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
        if (settings != nullptr && settings->GetAutoDownloadInk())
            _DownloadInk();
    }
    else if (!active && m_bDeviceActive)
    {
        m_bDeviceActive = false;
        // As in _DisconnectDevice, pen and writing group are finished before the storage goes;
        // device and stroke builder stay, so drawing can go on after the connection returns.
        _FinishPen();
        _CloseWritingGroup();
        _ReleaseStoredInk();
        const uint32_t codes[] = {kDownloadInk};
        UpdateCommandStates(codes, 1);
        PlayCue(L"AUDIO_DEVICE_DISCONNECTED");
    }
}

// ---- pen samples

void YOMDocumentManagerImpl::_OnPenSample(const YOS_EVENT_RECORD* record, uint32_t code)
{
    if (record->size < sizeof(YCS_DEVICE_DATA_RECORD))
        return;
    const auto* sample = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(record);
    const YOSPOINT point = ScalePointBy20(YOSPOINT{sample->x, sample->y});
    if (!Finite(point))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMDocumentManager*>(this),
                L"A device sample at a point that is not a number was dropped");
        // The stroke or erasure is closed at the last good point, so the pen does not stay down in
        // m_nPenState.
        _FinishPen();
        return;
    }
    YCSPen* pen = static_cast<YCSPen*>(sample->pen);
    const uint32_t kind = LookOf(pen).kind;
    const bool eraser = kind == YCS_PEN_ERASER;
    const bool down = code == 0, up = code == 1, move = code == 2;
    // State 0 is idle, 1 drawing, 2 erasing. Idle ignores everything but a pen down.
    switch (m_nPenState)
    {
    case 0:
        if (down)
            eraser ? _BeginErase(pen, point) : _BeginStroke(pen, point);
        break;
    case 1:
        if (move && !eraser)
        {
            m_lastPoint = point;
            if (!m_strokeBuilder.IsNull())
            {
                YDKPtr<YOMStrokeBuilder> builder = m_strokeBuilder;
                builder->Move(point.x, point.y, TickCount());
                const std::vector<YOMView*> views = m_views;
                for (YOMView* view : views)
                    view->DrawStrokeInProgress(builder);
            }
        }
        else if (up && !eraser)
            _EndStroke(point);
        else
        {
            // A new pen down or an eraser event ends the stroke first. With the last point at (30,
            // 40), an eraser going down at (50, 60) ends the stroke at (30, 40) and starts the
            // erasure at (50, 60).
            _EndStroke(m_lastPoint);
            if (down)
                eraser ? _BeginErase(pen, point) : _BeginStroke(pen, point);
        }
        break;
    case 2:
        if (move && eraser)
        {
            m_lastPoint = point;
            m_strokePoints.push_back(point);
        }
        else if (up && eraser)
            _EndErase(point);
        else
        {
            _EndErase(m_lastPoint);
            if (down)
                eraser ? _BeginErase(pen, point) : _BeginStroke(pen, point);
        }
        break;
    default: break;
    }
}

void YOMDocumentManagerImpl::_BeginStroke(YCSPen* pen, const YOSPOINT& point)
{
    // The state stays 0 without a builder, so the moves that follow are ignored.
    if (m_strokeBuilder.IsNull())
        return;
    const PenLook look = LookOf(pen);
    m_nPenState = 1;
    m_lastPoint = point;
    const float width = ScaleBy20(look.width);
    // A width that is zero, negative or not finite is not passed on, and the builder keeps the one
    // it had.
    if (width > 0 && std::isfinite(width))
        m_strokeBuilder->SetWidth(width);
    m_strokeBuilder->SetColor(look.color);
    if (!m_strokeBuilder->Begin(point.x, point.y, TickCount()))
        return;
    // The pen's first point shows at once, as a dot under it.
    YDKPtr<YOMStrokeBuilder> builder = m_strokeBuilder;
    const std::vector<YOMView*> views = m_views;
    for (YOMView* view : views)
        view->DrawStrokeInProgress(builder);
}

void YOMDocumentManagerImpl::_EndStroke(const YOSPOINT& point)
{
    // Cleared before the early returns, so a stroke that cannot be built does not leave the pen
    // down.
    m_nPenState = 0;
    if (m_strokeBuilder.IsNull())
        return;
    YDKPtr<YOMStrokeBuilder> builder = m_strokeBuilder;
    YDKPtr<YOMObject> stroke;
    if (!builder->End(point.x, point.y, TickCount(), &stroke) || stroke.IsNull())
        return;
    YDKPtr<YOMObject> content = ContentOf(CurrentPage(m_document));
    if (!content.IsNull())
        content->AddObject(stroke);
    _RefreshViews();
}

void YOMDocumentManagerImpl::_BeginErase(YCSPen* pen, const YOSPOINT& point)
{
    m_nPenState = 2;
    m_lastPoint = point;
    // Opens an update that _EndErase closes, so the pieces erased by the timer belong together.
    // Every way out of state 2 must go through _EndErase.
    if (!m_document.IsNull())
        m_document->BeginUpdate();
    m_fStrokeWidth = ScaleBy20(LookOf(pen).width);
    m_strokePoints.assign(1, point);
    if (!m_strokeTimer.IsNull())
        m_strokeTimer->Start();
}

void YOMDocumentManagerImpl::_EndErase(const YOSPOINT& point)
{
    m_nPenState = 0;
    m_strokePoints.push_back(point);
    if (!m_strokeTimer.IsNull())
        m_strokeTimer->Stop();
    _ApplyErasure();
    if (!m_document.IsNull())
        m_document->EndUpdate(0);
    m_strokePoints.clear();
}

void YOMDocumentManagerImpl::_ApplyErasure()
{
    if (m_strokePoints.empty())
        return;
    std::vector<YOSPOINT> reduced(m_strokePoints.size());
    const uint32_t count = YDKSimplifyPolyline(kEraseTolerance, m_strokePoints.data(),
                                               static_cast<uint32_t>(m_strokePoints.size()), reduced.data());
    // Fewer than two points are not written by the reduction.
    const YOSPOINT* path = m_strokePoints.size() < 2 ? m_strokePoints.data() : reduced.data();
    YDKPtr<YOMObject> content = ContentOf(CurrentPage(m_document));
    if (!content.IsNull())
        content->EraseAlong(path, count, m_fStrokeWidth * 0.5f);
    // The last point becomes the first of the next piece, so no gap is left between them: after A,
    // B, C is erased, the new points D, E give the path C, D, E.
    const YOSPOINT last = m_strokePoints.back();
    m_strokePoints.assign(1, last);
    _RefreshViews();
}

void YOMDocumentManagerImpl::_OnStrokeTimer()
{
    if (m_nPenState == 2)
        _ApplyErasure();
}

void YOMDocumentManagerImpl::_FinishPen()
{
    // Both ends set the state back to 0, so a second call does nothing.
    if (m_nPenState == 1)
        _EndStroke(m_lastPoint);
    else if (m_nPenState == 2)
        _EndErase(m_lastPoint);
}

// ---- buttons

void YOMDocumentManagerImpl::_OnDeviceButton(uint32_t button)
{
    if (m_document.IsNull())
        return;
    YDKPtr<YOMDocument> document = m_document;
    const int32_t count = static_cast<int32_t>(document->GetPageCount());
    const int32_t current = document->GetCurrentPageIndex();
    switch (button)
    {
    case 0: NewPage(true); break;
    case 1: CopyPage(true); break;
    case 2: PrintCurrentPage(true); break;
    case 3:
        if (current > 0)
            document->SetCurrentPageIndex(static_cast<uint32_t>(current - 1));
        break;
    case 4:
        // On the last page this button makes a new one: with 3 pages and index 2, the test 2 < 2
        // fails. YOM_COMMAND_PAGE_FORWARD does nothing there.
        if (current >= 0 && current < count - 1)
            document->SetCurrentPageIndex(static_cast<uint32_t>(current + 1));
        else
            NewPage(true);
        break;
    case 5:
        if (count > 0)
            document->SetCurrentPageIndex(0);
        break;
    case 6:
        if (count > 0)
            document->SetCurrentPageIndex(static_cast<uint32_t>(count - 1));
        break;
    case kButtonWindowState:
    {
        if (m_host.IsNull())
            break;
        YDKPtr<YWSWindow> host = m_host;
        const uint32_t state = host->GetShowState();
        // The button goes round: minimized to normal, normal to maximized, maximized to minimized.
        // The window is activated only when it is not being minimized; other states are not
        // touched.
        if (state == YWS_SHOW_MAXIMIZED)
            host->SetShowState(YWS_SHOW_MINIMIZED);
        else if (state == YWS_SHOW_NORMAL || state == YWS_SHOW_MINIMIZED)
        {
            host->SetShowState(state == YWS_SHOW_NORMAL ? YWS_SHOW_MAXIMIZED : YWS_SHOW_NORMAL);
            host->Activate();
        }
        break;
    }
    default: break;
    }
}

// ---- stored ink

void YOMDocumentManagerImpl::_OpenWritingGroup(bool newPageUnlessBlank)
{
    // One group covers a whole download. Only the event that opens it can start a new page by the
    // blank test; later strokes return here and stay on the current page, even though it is no
    // longer blank.
    if (m_bWritingGroupOpen || m_document.IsNull())
        return;
    m_bWritingGroupOpen = true;
    m_document->BeginUpdate();
    if (newPageUnlessBlank)
    {
        YDKPtr<YOMPage> page = CurrentPage(m_document);
        if (!page.IsNull() && !IsBlankPage(page))
            NewPage(false);
    }
}

void YOMDocumentManagerImpl::_CloseWritingGroup()
{
    // Several paths call this, on finish, failure, disconnection and lost connection; the flag
    // keeps EndUpdate to one call per BeginUpdate.
    if (!m_bWritingGroupOpen)
        return;
    m_bWritingGroupOpen = false;
    if (!m_document.IsNull())
        m_document->EndUpdate(0);
}

void YOMDocumentManagerImpl::_OnStoredInk(YOSEvent* event, uint32_t group, uint32_t code)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || m_device.IsNull() || m_storedInk.IsNull())
        return;
    const uint32_t which = group << 8 | code;
    if (which == YCS_STORAGE_TOOL)
    {
        // The value follows the short header.
        uint32_t value = 0;
        if (record->size < YOS_EVENT_RECORD_SHORT_SIZE + sizeof(value))
            return;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + YOS_EVENT_RECORD_SHORT_SIZE, sizeof(value));
        if (value > 1)
            return;
        // No blank-page test here, because this event makes a page itself: 0 from the template, 1
        // as a copy of the current one.
        _OpenWritingGroup(false);
        value == 0 ? NewPage(false) : CopyPage(false);
    }
    else if (which == YCS_STORAGE_STROKE)
    {
        // Header, then the number of points, then the points.
        const size_t itemsAt = YCS_STORAGE_ITEMS_OFFSET;
        if (record->size < itemsAt)
            return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(record);
        uint32_t count = 0;
        std::memcpy(&count, bytes + YOS_EVENT_RECORD_LONG_SIZE, sizeof(count));
        // Divided rather than multiplied, so that a huge count cannot overflow. The subtraction
        // relies on the size test above. If 64 bytes followed the offset and an item took 16,
        // counts 1 to 4 would pass.
        if (count == 0 || count > (record->size - itemsAt) / YCS_STORAGE_ITEM_SIZE)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMDocumentManager*>(this),
                    L"A stored stroke claiming %u points was dropped", count);
            return;
        }
        std::vector<YOSPOINT> points(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            float xy[2];
            // Copied out, since the bytes carry no promise of float alignment. Only the two
            // coordinates at the start of each item are read.
            std::memcpy(xy, bytes + itemsAt + i * YCS_STORAGE_ITEM_SIZE, sizeof(xy));
            points[i] = ScalePointBy20(YOSPOINT{xy[0], xy[1]});
            if (!Finite(points[i]))
            {
                YDK_LOG(YOS_LOG_ERROR, static_cast<YOMDocumentManager*>(this),
                        L"A stored stroke with a point that is not a number was dropped");
                return;
            }
        }
        const PenLook look = LookOf(static_cast<YCSPen*>(YOSEventData(record)));
        if (look.kind != YCS_PEN_STYLUS && look.kind != YCS_PEN_ERASER)
            return;
        // Opened only after the whole stroke has been checked, so a rejected one adds no page.
        _OpenWritingGroup(true);
        YDKPtr<YOMObject> content = ContentOf(CurrentPage(m_document));
        if (content.IsNull())
            return;
        if (look.kind == YCS_PEN_ERASER)
            content->EraseAlong(points.data(), count, ScaleBy20(look.width) * 0.5f);
        else
        {
            YDKPtr<YOMObject> stroke;
            // The box starts from the first point, not from 0, which would pull it to the origin.
            // Points (10, 40) and (30, 20) give left 10, top 20, right 30, bottom 40.
            float left = points[0].x, top = points[0].y, right = left, bottom = top;
            for (const YOSPOINT& p : points)
            {
                left = std::min(left, p.x);
                top = std::min(top, p.y);
                right = std::max(right, p.x);
                bottom = std::max(bottom, p.y);
            }
            YDKPtr<YOMObjectFactory> objects = YOMGlobals().objectFactory;
            if (!objects.IsNull() &&
                objects->CreatePolyline(nullptr, left, top, right, bottom, 0, points.data(), count,
                                                 ScaleBy20(look.width), look.color, 255, 0, 0, &stroke) &&
                !stroke.IsNull())
                content->AddObject(stroke);
        }
    }
    else if (which == YCS_STORAGE_DECODE_FAILED || which == YCS_STORAGE_DECODE_FINISHED)
    {
        // A failed decoding closes the group too, so what arrived before stays on the page.
        _CloseWritingGroup();
        YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
        // The device's memory is erased only after a finished decoding and if the settings ask for
        // it; after a failure this code leaves the ink there for another try.
        if (which == YCS_STORAGE_DECODE_FINISHED && settings != nullptr && settings->GetClearLocalStorage())
        {
            YDKPtr<YCSLocalStorage> storage = m_storedInk;
            storage->Erase();
            const uint32_t codes[] = {kDownloadInk};
            UpdateCommandStates(codes, 1);
        }
        _RefreshViews();
    }
}

// ---- the interactive system and the message manager

void YOMDocumentManagerImpl::_OnInteractiveEvent(uint32_t code)
{
    if (code != YIS_EVENT_TARGET_TAKEN)
        return;
    // An untouched document gives up its device to the interactive system at once. Otherwise the
    // rebuild decides whether the device is kept.
    if (!m_device.IsNull() && _IsUntouched() && IsCurrentInteractiveTarget(m_device, false))
    {
        SetDevice(nullptr);
        return;
    }
    RebuildDeviceList();
    _RefreshViews();
}
