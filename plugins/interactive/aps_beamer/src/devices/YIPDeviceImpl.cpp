/*
 * Connect opens the stream and starts a thread in Run, which reads reports in a loop and hands
 * each to the derived class's ProcessMessage until Disconnect sets m_abort or a read fails with
 * something other than a timeout. ProcessPoints transforms and tracks raw points under m_lock,
 * then sends the contacts out by m_state: to the capture device's event source, or to the derived
 * class's ReportContacts. m_life serialises Connect and Disconnect, while m_waitLock with m_wake
 * carries the abort to the reader and its end back. The rest reads and writes the settings kept in
 * the registry.
 */
#include "YIPDeviceImpl.h"

#include <algorithm>
#include <chrono>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YIPDeviceIOImpl.h"
#include "YIPGlobals.h"
#include "YIPReports.h"
#include "YIPStoredValues.h"
#include "YOSSystem.h"
#include "yis/YISManager.h"

namespace
{
constexpr int32_t kReaderPriority = 3;
constexpr uint32_t kStreamMode = 3;
// How long Disconnect waits for the reader before it closes the stream under it.
constexpr auto kReaderEndLimit = std::chrono::seconds(2);
// Lets another holder of the device lock in between reads.
constexpr uint32_t kReadPause = 1;

// Why this thread's last read failed, taken under the device lock: the
// stream's own last error may be another thread's by the time it is asked
// (a frame grab writing while the reader's read timed out).
thread_local uint32_t t_readError = 0;

const wchar_t* const kSettingsFolder = L"YIP";
const wchar_t* const kPenFolder = L"Interactive Projector";
const wchar_t* const kTouchFolder = L"Touch Projector";

// Device id 0 uses the pen folder, any other id the touch folder. The result is a null key when
// either level cannot be opened, so callers test IsNull before they use it.
YDKRegistryKey SettingsKey(uint32_t deviceId, bool create)
{
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, kSettingsFolder, create);
    if (key.IsNull() || !key.OpenSubKey(deviceId == 0 ? kPenFolder : kTouchFolder, create))
        return YDKRegistryKey();
    return key;
}
} // namespace

YIPDeviceImpl::YIPDeviceImpl(const wchar_t* name, uint16_t vendorId, uint16_t usbProductId, int32_t interfaceNumber,
                             uint32_t productId, uint32_t deviceId, float frameWidth, float frameHeight)
    : m_name(name != nullptr ? name : L""), m_productId(productId), m_deviceId(deviceId),
      m_io(new YIPDeviceIOImpl(vendorId, usbProductId, interfaceNumber)), m_frameWidth(frameWidth),
      m_frameHeight(frameHeight)
{
    if (!g_oEventFactory.IsNull())
        m_eventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    YDKPtr<YCSDeviceFactory> factory;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&factory) || factory.IsNull() ||
        !factory->CreateDevice(productId, deviceId, 0, &m_captureDevice) || m_captureDevice.IsNull())
    {
        // Without a capture device the object still exists and answers the getters, but Connect
        // refuses it. That is why Run can use m_captureDevice without a test.
        m_captureDevice.Release();
        return;
    }
    m_captureDevice->GetEventSource(&m_events);
    YDKPtr<YCSDeviceClass> deviceClass;
    if (m_captureDevice->GetOwner(&deviceClass) && !deviceClass.IsNull())
        deviceClass->GetPens(&m_pens);
    // An empty array stands in when the device class gives no pens. m_pen then stays null, and pen
    // events go out with a null pen.
    if (m_pens.IsNull() && !g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateArray(&m_pens);
    YOSInterface* first = nullptr;
    if (!m_pens.IsNull() && m_pens->GetCount() > 0 && m_pens->GetAt(0, &first) && first != nullptr)
        first->QueryInterface(IID_YCSPen, m_pen.Receive());
}

YIPDeviceImpl::~YIPDeviceImpl()
{
    // Comes before the release because Disconnect still uses m_io. Virtual calls made from a base
    // destructor reach the base versions, so a derived class's OnAbort runs only when Disconnect
    // was called earlier.
    Disconnect();
    m_io->Release();
}

YOSBOOL YIPDeviceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YIPDevice, YCSCalibrationClient>(this, id, out);
}

YOSBOOL YIPDeviceImpl::GetVersions(YOSList** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YIPDeviceImpl::IsConnected()
{
    std::lock_guard<std::mutex> hold(m_life);
    return m_connected;
}

YOSBOOL YIPDeviceImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name.c_str(), out);
}

void YIPDeviceImpl::SetCallback(YIPDeviceCallback* callback)
{
    // NotifyVersions holds the same lock during its call. Once SetCallback(nullptr) has returned,
    // no call to the old callback is running or will follow. The lock is not recursive, so a
    // callback must not call SetCallback from within VersionsArrived.
    std::lock_guard<std::mutex> hold(m_callbackLock);
    m_callback = callback;
}

void YIPDeviceImpl::NotifyVersions()
{
    std::lock_guard<std::mutex> hold(m_callbackLock);
    if (m_callback != nullptr)
        m_callback->VersionsArrived(this);
}

// Returns 1 at once when already connected. Any failure leaves the stream closed and m_connected
// false, so the call can be repeated.
YOSBOOL YIPDeviceImpl::Connect()
{
    std::lock_guard<std::mutex> life(m_life);
    if (m_connected)
        return 1;
    if (m_captureDevice.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this),
                L"No capture device for product %08X: the projector '%ls' is not driven", m_productId,
                m_name.c_str());
        return 0;
    }
    if (!m_io->Open(m_name.c_str(), kStreamMode))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this),
                L"Failed to open USB device '%ls' (%04X:%04X) - error code %08X", m_name.c_str(), m_deviceId,
                m_productId, m_io->GetLastError());
        return 0;
    }
    // Both flags are reset before the thread starts. An m_abort left over from the last Disconnect
    // would end the new reader at once, and an m_ended still true would keep Disconnect from
    // waiting for it.
    m_abort.store(false);
    {
        std::lock_guard<std::mutex> hold(m_waitLock);
        m_ended = false;
    }
    m_thread.Release();
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"YIP Device", kReaderPriority, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_thread.Release();
        // No reader will signal its end, so m_ended is put back to true here.
        _SignalEnd();
        m_io->Close();
        return 0;
    }
    m_connected = true;
    return 1;
}

// Must not be called on the reader thread: it waits for m_ended, which that same thread sets at
// the end of Run. m_life is held throughout, so IsConnected can block as long as this wait lasts.
YOSBOOL YIPDeviceImpl::Disconnect()
{
    std::lock_guard<std::mutex> life(m_life);
    if (!m_connected)
        return 1;
    // Every wait of the reader sees the flag; its reads end within one
    // transfer. The stream closes under it only when it does not end.
    {
        // The flag is set under the lock that Pause holds while it tests it. Otherwise the reader
        // could test the flag, miss the notification and sleep its full time.
        std::unique_lock<std::mutex> hold(m_waitLock);
        m_abort.store(true);
        m_wake.notify_all();
        // OnAbort runs without m_waitLock, so an override may take that lock, for instance through
        // Pause. A reader that ends in this gap is not missed, as wait_for tests m_ended before it
        // sleeps.
        hold.unlock();
        OnAbort();
        hold.lock();
        if (!m_wake.wait_for(hold, kReaderEndLimit, [this] { return m_ended; }))
            YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this),
                    L"The reader of '%ls' has not ended within 2 s: its stream is closed under it", m_name.c_str());
    }
    if (!m_thread.IsNull())
    {
        // Closing first ends a reader that is still reading.
        bool ended = false;
        {
            std::lock_guard<std::mutex> hold(m_waitLock);
            // Read again, because the reader may have ended just after the wait gave up; its
            // stream then need not be closed early.
            ended = m_ended;
        }
        if (!ended)
            m_io->Close();
        m_thread->Stop();
        m_thread.Release();
    }
    // The usual way: the reader has ended, and the stream is closed only after its thread is gone.
    if (m_io->IsOpen())
        m_io->Close();
    m_connected = false;
    return 1;
}

bool YIPDeviceImpl::Pause(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> hold(m_waitLock);
    // wait_for returns the predicate's value, true when aborted, hence the negation. _SignalEnd
    // notifies the same m_wake, but the predicate sends a waiter back to sleep unless the abort
    // flag is set.
    return !m_wake.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return m_abort.load(); });
}

void YIPDeviceImpl::_SignalEnd()
{
    std::lock_guard<std::mutex> hold(m_waitLock);
    m_ended = true;
    m_wake.notify_all();
}

// A failed InitializeDevice, an abort and a read error all leave through the same three closing
// steps. When the reader ends on its own, m_connected stays true until Disconnect is called.
void YIPDeviceImpl::Run()
{
    LoadSettings();
    m_captureDevice->Connect(static_cast<YIPDevice*>(this));
    m_io->SetTimeout(YIP_TRANSFER_TIMEOUT);
    if (!Aborted() && InitializeDevice())
        while (!Aborted())
        {
            // Tested between reads, so a request made during a read waits until that read returns.
            if (m_state.load() == YIP_STATE_AUTO_REQUESTED)
                BeginCalibration();
            uint8_t report[YIP_REPORT_SIZE];
            size_t length = 0;
            // After a failure Aborted is asked before LastError: a read cut short by Pause stores
            // no error, and LastError would give that of an earlier read. A timeout only means
            // that nothing was sent, and the loop goes on.
            if (ReadReport(report, 1, &length))
                ProcessMessage(report, length);
            else if (Aborted())
                break;
            else if (LastError() == YBS_IO_ERROR_TIMEOUT)
                OnReadTimeout();
            else
                break;
        }
    // Buttons and pen are let go while the capture device is still connected. _SignalEnd stays
    // last, because Disconnect may go on to release the thread and close the stream as soon as it
    // sees m_ended.
    _ReleaseHeld();
    m_captureDevice->Disconnect();
    _SignalEnd();
}

uint32_t YIPDeviceImpl::LastError()
{
    return t_readError;
}

bool YIPDeviceImpl::ReadReport(uint8_t* buffer, size_t count, size_t* lengths)
{
    return ReadReports(buffer, count, lengths) == count;
}

// The buffer must hold count * YIP_REPORT_SIZE bytes, and `lengths`, when given, count entries.
// One hold of the lock covers all the reports, so no other holder of it reads in between.
size_t YIPDeviceImpl::ReadReports(uint8_t* buffer, size_t count, size_t* lengths)
{
    // The pause comes before the lock; sleeping with the lock held would let nobody in. An abort
    // gives 0 reports and leaves t_readError as it was.
    if (!Pause(kReadPause))
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* report = buffer + i * YIP_REPORT_SIZE;
        uint32_t got = 0;
        if (!m_io->Read(report, 1, uint32_t(YIP_REPORT_SIZE), &got))
        {
            t_readError = m_io->GetLastError();
            // The i reports read before the failure stay valid in the buffer.
            return i;
        }
        // Bytes of an earlier report may still be in the buffer. With 20 bytes read, bytes 20 to
        // 63 become zero and the length is 20.
        if (got < YIP_REPORT_SIZE)
            std::fill(report + got, report + YIP_REPORT_SIZE, uint8_t(0));
        if (lengths != nullptr)
            lengths[i] = std::min<size_t>(got, YIP_REPORT_SIZE);
    }
    return count;
}

void YIPDeviceImpl::SendReport(const uint8_t* report)
{
    uint32_t written = 0;
    m_io->Write(report, uint32_t(YIP_REPORT_SIZE), 1, &written);
}

// The filter is copied, so the caller's need not outlive the call. Null turns the correction off.
void YIPDeviceImpl::SetFilter(const YIP_DISTORTION_FILTER* filter)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_hasFilter = filter != nullptr;
    if (filter != nullptr)
        m_filter = *filter;
}

// The polygon is built before the lock is taken. If that fails, the old area stays; an empty list
// skips the building and clears the area. Shape and corners change together, so GetActiveArea
// matches what ProcessPoints uses.
void YIPDeviceImpl::SetActiveArea(const std::vector<YOSPOINT>& corners)
{
    YDKPtr<YOSPolygonShape> polygon;
    if (!corners.empty() &&
        (g_oGeometryFactory.IsNull() ||
         !g_oGeometryFactory->CreatePolygonShape(corners.data(), uint32_t(corners.size()), nullptr, &polygon) ||
         polygon.IsNull()))
        return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_activeArea.Release();
    m_activeArea.Assign(polygon.Get());
    m_activeCorners = m_activeArea.IsNull() ? std::vector<YOSPOINT>() : corners;
}

// Writes *out only when there is a filter.
bool YIPDeviceImpl::GetFilter(YIP_DISTORTION_FILTER* out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_hasFilter)
        *out = m_filter;
    return m_hasFilter;
}

std::vector<YOSPOINT> YIPDeviceImpl::GetActiveArea()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_activeCorners;
}

void YIPDeviceImpl::ProcessPoints(const YOSPOINT* points, size_t count)
{
    YIP_CONTACT contacts[YIP_CONTACT_SLOTS];
    uint32_t screenWidth = 0, screenHeight = 0;
    int32_t state = 0;
    {
        // A calibration never changes in the middle of a report.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // State and calibration are read under one hold of the lock, as ApplyCalibration changes
        // them under one. Points mapped by a calibration are thus reported as calibrated, and
        // unmapped ones are not.
        state = m_state.load();
        YIPPointSettings settings;
        settings.activeArea = m_activeArea.Get();
        settings.filter = m_hasFilter ? &m_filter : nullptr;
        settings.frameWidth = m_frameWidth;
        settings.frameHeight = m_frameHeight;
        settings.calibration = state == YIP_STATE_CALIBRATED ? &m_calibration : nullptr;
        settings.screenWidth = m_screenWidth;
        settings.screenHeight = m_screenHeight;
        YOSPOINT kept[YIP_MAX_POINTS];
        // Points beyond YIP_MAX_POINTS are dropped, which keeps the result within `kept`.
        const size_t n = YIPTransformPoints(settings, points, std::min(count, YIP_MAX_POINTS), kept);
        YIPTrackPoints(m_contacts, kept, n);
        // Copied so that the contacts go out after the lock is released; event and pointer calls
        // must not run under it.
        std::copy(m_contacts, m_contacts + YIP_CONTACT_SLOTS, contacts);
        screenWidth = m_screenWidth;
        screenHeight = m_screenHeight;
    }
    switch (state)
    {
    case YIP_STATE_CALIBRATED:
        ReportContacts(contacts, screenWidth, screenHeight);
        break;
    case YIP_STATE_UNCALIBRATED:
        // BeginCalibration may change the state, so m_state is read again instead of the copy. If
        // it is now external, the contact that set off the calibration is posted too and its press
        // is not lost.
        BeginCalibration();
        if (m_state.load() == YIP_STATE_EXTERNAL)
            PostContactEvent(AdjustContact(contacts[0]));
        break;
    case YIP_STATE_EXTERNAL:
        PostContactEvent(AdjustContact(contacts[0]));
        break;
    // While an automatic calibration is requested or running the contacts are tracked but go
    // nowhere.
    default:
        break;
    }
}

void YIPDeviceImpl::PostContactEvent(const YIP_CONTACT& record)
{
    uint32_t code = 0;
    switch (record.state)
    {
    case YIP_CONTACT_DOWN:
        code = YCS_DEVICE_DATA_DOWN;
        break;
    case YIP_CONTACT_MOVING:
        code = YCS_DEVICE_DATA_MOVE;
        break;
    case YIP_CONTACT_UP:
        code = YCS_DEVICE_DATA_UP;
        break;
    default:
        return;
    }
    // Noted before the tests below, so that _ReleaseHeld knows whether an up is still owed and
    // where.
    m_penDown = record.state != YIP_CONTACT_UP;
    m_penAt = {record.x, record.y};
    if (m_events.IsNull() || g_oEventFactory.IsNull())
        return;
    YCS_DEVICE_DATA_RECORD data = {};
    data.header.size = sizeof(data);
    data.header.id = YCSMakeEventId(m_eventType, code);
    data.header.sender = m_events.Get();
    data.header.senderAccessor = YOSEventValueAccessor;
    data.header.data = m_captureDevice.Get();
    data.header.dataAccessor = YOSEventValueAccessor;
    data.pen = m_pen.Get();
    data.penAccessor = YOSEventValueAccessor;
    data.x = record.x;
    data.y = record.y;
    data.extra = 0;
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&data.header, &event) && !event.IsNull())
        m_events->Post(event);
}

// The command chosen when a contact goes down is kept in m_held under its index and used until it
// goes up. If contact 2 goes down in secondary mode, the manager is set back to primary at once,
// yet the moves and the up of contact 2 still carry the secondary button.
void YIPDeviceImpl::PostPointer(const YIP_CONTACT& record, int32_t index)
{
    uint8_t command = 0;
    switch (record.state)
    {
    case YIP_CONTACT_DOWN:
    {
        command = YIS_MODE_PRIMARY_BUTTON;
        if (!g_oYIPInteractiveManager.IsNull())
        {
            command = g_oYIPInteractiveManager->GetMode();
            // The secondary button serves the one contact that goes down next.
            if (command != YIS_MODE_PRIMARY_BUTTON)
                g_oYIPInteractiveManager->SetMode(YIS_MODE_PRIMARY_BUTTON);
        }
        m_held[index] = {command, record.x, record.y};
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->PointerDown(command, record.x, record.y, m_productId, uint32_t(index),
                                         command == YIS_MODE_SECONDARY_BUTTON);
        break;
    }
    case YIP_CONTACT_MOVING:
    {
        // A move without a known down goes out with command 0. For a held contact the position is
        // kept, since _ReleaseHeld lets go at the last one.
        auto held = m_held.find(index);
        if (held != m_held.end())
        {
            command = held->second.command;
            held->second.x = record.x;
            held->second.y = record.y;
        }
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->PointerMove(command, record.x, record.y, m_productId, uint32_t(index),
                                         command == YIS_MODE_SECONDARY_BUTTON);
        break;
    }
    case YIP_CONTACT_UP:
    {
        auto held = m_held.find(index);
        if (held != m_held.end())
        {
            command = held->second.command;
            // Erased so that _ReleaseHeld does not send a second up for it.
            m_held.erase(held);
        }
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->PointerUp(command, record.x, record.y, m_productId, uint32_t(index),
                                       command == YIS_MODE_SECONDARY_BUTTON);
        break;
    }
    default:
        break;
    }
}

// Without this, a contact down at the moment of disconnecting would leave its button pressed on
// the desktop, as no further report brings its up.
void YIPDeviceImpl::_ReleaseHeld()
{
    for (const auto& held : m_held)
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->PointerUp(held.second.command, held.second.x, held.second.y, m_productId,
                                       uint32_t(held.first), held.second.command == YIS_MODE_SECONDARY_BUTTON);
    m_held.clear();
    if (m_penDown)
    {
        YIP_CONTACT up = {};
        up.state = YIP_CONTACT_UP;
        up.x = m_penAt.x;
        up.y = m_penAt.y;
        // This also sets m_penDown back to false, so the next connection owes no up.
        PostContactEvent(up);
    }
    // The next connection starts with no contact.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::fill(m_contacts, m_contacts + YIP_CONTACT_SLOTS, YIP_CONTACT{});
}

void YIPDeviceImpl::CalibrationStarted()
{
    // The old mapping stays stored but is not applied in this state; the next ApplyCalibration
    // replaces it.
    m_state.store(YIP_STATE_EXTERNAL);
}

YOSBOOL YIPDeviceImpl::SetCalibration(uint32_t count, const YOSPOINT* devicePoints, const YOSPOINT* screenPoints,
                                      int32_t display, int32_t width, int32_t height)
{
    if (devicePoints == nullptr || screenPoints == nullptr)
        return 0;
    ApplyCalibration(count, devicePoints, screenPoints, display, width, height);
    return 1;
}

void YIPDeviceImpl::ApplyCalibration(uint32_t count, const YOSPOINT* devicePoints, const YOSPOINT* screenPoints,
                                     int32_t, int32_t width, int32_t height)
{
    if (devicePoints == nullptr || screenPoints == nullptr)
        return;
    // Mapping, screen size and state change under one hold of the lock, so a report sees either
    // all of the old values or all of the new.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_calibration.Build(count, devicePoints, screenPoints);
    // A negative size becomes 0; a plain conversion would turn -1 into 4294967295.
    m_screenWidth = uint32_t(std::max(width, 0));
    m_screenHeight = uint32_t(std::max(height, 0));
    m_state.store(YIP_STATE_CALIBRATED);
}

bool YIPDeviceImpl::ReadStoredValue(const wchar_t* name, std::vector<uint8_t>* bytes)
{
    // Opened without creating, so that looking for a value leaves no empty key behind. On false
    // *bytes is untouched.
    YDKRegistryKey key = SettingsKey(m_deviceId, false);
    YDKPtr<YOSData> data;
    if (key.IsNull() || !key.GetData(name, &data) || data.IsNull())
        return false;
    const uint8_t* at = static_cast<const uint8_t*>(data->GetData());
    bytes->assign(at, at + data->GetSize());
    return true;
}

bool YIPDeviceImpl::WriteStoredValue(const wchar_t* name, const std::vector<uint8_t>& bytes)
{
    YDKPtr<YOSData> data;
    // The data object is made before the key is opened for creation, so a failure here does not
    // leave a new, empty key.
    if (g_oObjectFactory.IsNull() ||
        !g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 0, &data) || data.IsNull())
        return false;
    YDKRegistryKey key = SettingsKey(m_deviceId, true);
    return !key.IsNull() && key.SetData(name, data);
}

void YIPDeviceImpl::RefuseStoredValue(const wchar_t* name, size_t size)
{
    YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this),
            L"The stored value \"%ls\" (%u bytes) is not usable: the defaults stay", name, unsigned(size));
}

// The two are independent: an unusable filter does not keep the shape from loading.
void YIPDeviceImpl::LoadFilterAndShape()
{
    LoadFilter();
    LoadShape();
}

void YIPDeviceImpl::LoadFilter()
{
    std::vector<uint8_t> bytes;
    // A missing value is normal and passes without a message; only one that is there but cannot be
    // read is logged.
    if (!ReadStoredValue(L"Filter", &bytes))
        return;
    YIP_DISTORTION_FILTER filter;
    if (!YIPReadFilterValue(bytes.data(), bytes.size(), &filter))
        return RefuseStoredValue(L"Filter", bytes.size());
    SetFilter(&filter);
}

void YIPDeviceImpl::LoadShape()
{
    std::vector<uint8_t> bytes;
    if (!ReadStoredValue(L"Shape", &bytes))
        return;
    std::vector<YOSPOINT> corners;
    // Corners reach SetActiveArea only when the whole value was accepted, so a refused one leaves
    // the current area alone.
    if (!YIPReadShapeValue(bytes.data(), bytes.size(), &corners))
        return RefuseStoredValue(L"Shape", bytes.size());
    SetActiveArea(corners);
}
