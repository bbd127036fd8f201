/*
 * Finds pen tablets through libusb, claims them and reads each on its own thread. A timer tick or
 * Start runs a scan; _Claim opens a new bus entry, checks its names, lists a record and starts the
 * reader, whose Run loop passes reports to the callback until it is stopped or a read fails. The
 * list owns one reference to each record under m_lock, and the last release closes the tablet.
 * Readers are counted separately under m_readerLock, and _StopAll returns only when that count is
 * zero.
 */
#include "YSATabletDeviceManagerLinux.h"

#include <usb.h>

#include <cerrno>
#include <cstring>

#include "YDKGlobals.h"
#include "YDKString.h"
#include "YHDHub.h"
#include "YSATickQueue.h"

namespace
{
constexpr uint32_t kScanIntervalMs = 1000;
constexpr int kConfiguration = 1;
constexpr int kInterface = 0;
constexpr int kEndpoint = 2;
// Also bounds how long a reader takes to see its stop flag: a quiet tablet returns from the read
// after about 20 ms.
constexpr int kReadTimeoutMs = 20;
constexpr int kStringSize = 256;
constexpr int32_t kReaderPriority = 3;
const char kManufacturer[] = "yorel";
const char kProduct[] = "yorel Tablet";

// Process-wide, wrapping: the ids only tell tablets apart in the log.
std::atomic<uint8_t> g_nNextTabletId{0};

std::wstring Wide(const char* text)
{
    return YDKString(text != nullptr ? text : "").GetBuffer();
}

// Empties the buffer first, so a missing or unreadable string compares as "" and the caller may
// ignore the result. Index 0 is USB's way of saying that the device has no such string.
bool ReadString(usb_dev_handle* handle, int index, char (&out)[kStringSize])
{
    out[0] = 0;
    return index != 0 && usb_get_string_simple(handle, index, out, sizeof(out)) >= 0;
}

// The tablet shown on the wired hub of the device system while it is read;
// nothing without the hub model.
YDKPtr<YHDDevice> ShowOnWiredHub()
{
    // Any step that fails leaves this null. The tablet is read all the same, only not shown.
    YDKPtr<YHDDevice> device;
    YDKPtr<YHDHubFactory> factory;
    YDKPtr<YHDHub> hub;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&factory) && !factory.IsNull() &&
        factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &hub) && !hub.IsNull())
        factory->CreateDevice(hub, YSA_TABLET_HUB_PRODUCT_ID, YHD_NO_DEVICE_ID, nullptr, nullptr, nullptr, &device);
    return device;
}
} // namespace

// ---- YSATabletDeviceData

YSATabletDeviceData::YSATabletDeviceData(YSATabletDeviceManagerLinux* manager, uint8_t id, const char* busName,
                                         const char* fileName)
    : m_pManager(manager), m_nId(id), m_busName(busName), m_fileName(fileName)
{
}

YSATabletDeviceData::~YSATabletDeviceData()
{
    // The order matters: the reader uses m_pHandle, so it must have ended before the handle is
    // reset and closed. A record that _Claim gave up has neither thread nor handle, and both
    // blocks are skipped.
    m_bStop.store(true);
    if (m_pThread != nullptr)
    {
        m_pThread->Stop();
        m_pThread->Release();
    }
    if (m_pHandle != nullptr)
    {
        // The reset makes the tablet enumerate again: one lost for a moment
        // comes back as a new bus entry.
        usb_reset(m_pHandle);
        usb_close(m_pHandle);
    }
}

YOSBOOL YSATabletDeviceData::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

bool YSATabletDeviceData::IsFor(const char* busName, const char* fileName) const
{
    // Both names are needed, as device file names repeat between buses: 001/004 and 002/004 are
    // different tablets.
    return m_busName == busName && m_fileName == fileName;
}

bool YSATabletDeviceData::StartReader()
{
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"Tablet USB Read Thread", kReaderPriority, 0, &m_pThread) ||
        m_pThread == nullptr)
        return false;
    // Counted before Start, since the new thread may fail and call ReaderEnded before Start even
    // returns; the count would then drop below zero.
    m_pManager->ReaderStarted();
    if (m_pThread->Start())
        return true;
    // Only takes the count back. With no record passed, the list is left alone, and _Claim drops
    // the record when it sees the false result.
    m_pManager->ReaderEnded(nullptr, false);
    return false;
}

void YSATabletDeviceData::Run()
{
    YSATabletDeviceManagerLinux* const manager = m_pManager;
    YSATabletDeviceManagerCallback* const callback = manager->GetCallback();
    YDKPtr<YHDDevice> shown = ShowOnWiredHub();
    bool failed = false;
    uint8_t report[YSA_TABLET_REPORT_SIZE];
    while (!m_bStop.load())
    {
        // Cleared each time: a short report must not show the last one's bytes.
        std::memset(report, 0, sizeof(report));
        const int result = usb_interrupt_read(m_pHandle, kEndpoint, reinterpret_cast<char*>(report),
                                              sizeof(report), kReadTimeoutMs);
        // A timeout is the normal case for an idle pen and leads back to the stop flag. Empty
        // reads are skipped as well, so the callback gets a length of at least 1.
        if (result == 0 || result == -ETIMEDOUT)
            continue;
        if (result < 0)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"Tablet Read Error: (%d) %ls\n", -result,
                    Wide(usb_strerror()).c_str());
            // Tells ReaderEnded to drop the record, so that a later scan can claim the tablet
            // again. After an ordinary stop it stays false, and whoever set the flag releases the
            // record.
            failed = true;
            break;
        }
        callback->OnTabletReport(m_nId, report, result > int(sizeof(report)) ? sizeof(report) : uint32_t(result));
    }
    YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"Tablet disconnected\n");
    shown.Release();
    // Must come before ReaderEnded: once that has lowered the count, a waiting _StopAll can return
    // and the manager and its callback may go away.
    callback->OnTabletEnded(m_nId);
    manager->ReaderEnded(this, failed);
}

// ---- YSATabletDeviceManagerLinux

YSATabletDeviceManagerLinux::YSATabletDeviceManagerLinux(YSATabletDeviceManagerCallback* callback,
                                                         uint16_t vendorId)
    : m_pCallback(callback), m_nVendorId(vendorId)
{
    usb_init();
    if (g_oEventFactory.IsNull())
        return;
    YDKPtr<YOSEvent> tick;
    const YOS_EVENT_RECORD record = {YOS_EVENT_RECORD_SHORT_SIZE, 0, nullptr, nullptr, nullptr, nullptr};
    // If the tick or the timer cannot be made, the manager still works, but scans only when Start
    // is called.
    if (!g_oEventFactory->CreateEvent(&record, &tick) ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kScanIntervalMs, 1, tick, &m_timer) || m_timer.IsNull())
        return;
    // Ticks come on the GTK thread, under the GDK lock.
    m_ticks.Attach(new YSATickQueue(&_Tick, this));
    m_timer->AddListener(m_ticks);
    // m_bRunning is true from the outset, so the ticks scan even if Start is never called.
    m_timer->Start();
}

YSATabletDeviceManagerLinux::~YSATabletDeviceManagerLinux()
{
    // First the flag, so that a late tick does nothing, then the timer, and the readers last. A
    // tick still running after _StopAll could claim a tablet that nobody would stop.
    m_bRunning.store(false);
    if (!m_timer.IsNull())
    {
        m_timer->Stop();
        // Waits for a tick in progress.
        m_timer->RemoveListener(m_ticks);
    }
    m_timer.Release();
    m_ticks.Release();
    _StopAll();
}

YOSBOOL YSATabletDeviceManagerLinux::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

void YSATabletDeviceManagerLinux::_Tick(void* self, YOSEvent*)
{
    YSATabletDeviceManagerLinux* const owner = static_cast<YSATabletDeviceManagerLinux*>(self);
    // Stop leaves the timer going; its ticks pass here without a scan until Start sets the flag
    // again.
    if (owner->m_bRunning.load())
        owner->ScanForTabletDevices();
}

YOSBOOL YSATabletDeviceManagerLinux::_RunStart(void* self)
{
    return static_cast<YSATabletDeviceManagerLinux*>(self)->ScanForTabletDevices();
}

YOSBOOL YSATabletDeviceManagerLinux::_RunStop(void* self)
{
    static_cast<YSATabletDeviceManagerLinux*>(self)->_StopAll();
    return 1;
}

YOSBOOL YSATabletDeviceManagerLinux::Start()
{
    m_bRunning.store(true);
    // Without the system object the scan runs on the calling thread.
    return g_oSystem.IsNull() ? ScanForTabletDevices() : g_oSystem->RunOnMainThread(&_RunStart, this);
}

YOSBOOL YSATabletDeviceManagerLinux::Stop()
{
    // Cleared before the change of thread, so a tick that gets in ahead of _RunStop no longer
    // claims anything.
    m_bRunning.store(false);
    return g_oSystem.IsNull() ? _RunStop(this) : g_oSystem->RunOnMainThread(&_RunStop, this);
}

void YSATabletDeviceManagerLinux::_StopAll()
{
    std::vector<YSATabletDeviceData*> records;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Moves the list's references into the local vector. A reader that fails from now on finds
        // no record in the list, so it cannot release one a second time.
        records.swap(m_records);
    }
    // Every reader is told first, so that all of them end within one read.
    for (YSATabletDeviceData* record : records)
        record->SetStopFlag();
    // Outside the lock: a reader may be asking to drop its own record.
    for (YSATabletDeviceData* record : records)
        record->Release();
    std::unique_lock<std::mutex> guard(m_readerLock);
    // The releases above do not cover a reader that failed and already took its own record off the
    // list; the count does. With no readers the wait returns at once.
    m_readerEnded.wait(guard, [this] { return m_nReaders == 0; });
}

// Whoever takes the record out of the list releases the list's reference. A failing reader and
// _StopAll may both want the same record, and the one that comes second gets 0 and releases
// nothing.
YOSBOOL YSATabletDeviceManagerLinux::RemoveDevice(YSATabletDeviceData* record)
{
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_records.begin(); it != m_records.end(); ++it)
            if (*it == record)
            {
                m_records.erase(it);
                found = true;
                break;
            }
    }
    // After the lock is given up, because this may run the destructor, which waits for a reader
    // that may itself need m_lock.
    if (found)
        record->Release();
    return found ? 1 : 0;
}

void YSATabletDeviceManagerLinux::ReaderStarted()
{
    std::lock_guard<std::mutex> guard(m_readerLock);
    ++m_nReaders;
}

void YSATabletDeviceManagerLinux::ReaderEnded(YSATabletDeviceData* record, bool failed)
{
    // Before the count goes down, so that _StopAll cannot return while this thread is still
    // closing the tablet.
    if (failed && record != nullptr)
        RemoveDevice(record);
    std::lock_guard<std::mutex> guard(m_readerLock);
    --m_nReaders;
    // Notified with the lock held: the waiter cannot leave _StopAll, and the manager cannot be
    // destroyed, until this call is done with the condition variable.
    m_readerEnded.notify_all();
}

bool YSATabletDeviceManagerLinux::_IsListed(const char* busName, const char* fileName)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (YSATabletDeviceData* record : m_records)
        if (record->IsFor(busName, fileName))
            return true;
    return false;
}

YOSBOOL YSATabletDeviceManagerLinux::ScanForTabletDevices()
{
    // Without USB buses (no /dev/bus/usb) both find nothing: no tablets.
    usb_find_busses();
    // Fills in the devices of the buses found by the call before, so the two must stay in this
    // order.
    usb_find_devices();
    for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
        for (struct usb_device* device = bus->devices; device != nullptr; device = device->next)
        {
            if (device->descriptor.idVendor != m_nVendorId || device->descriptor.idProduct != YBS_PRODUCT_PEN_TABLET ||
                _IsListed(bus->dirname, device->filename))
                continue;
            _Claim(bus->dirname, device);
        }
    // Says that the scan ran, not that a tablet was found or claimed.
    return 1;
}

void YSATabletDeviceManagerLinux::_Claim(const char* busName, struct usb_device* device)
{
    YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"New Tablet Device Found: %ls, %ls\n",
            Wide(busName).c_str(), Wide(device->filename).c_str());
    // This local reference frees the record on every early return. No handle has been set by then,
    // so its destructor leaves USB alone.
    YDKPtr<YSATabletDeviceData> record;
    record.Attach(new YSATabletDeviceData(this, g_nNextTabletId.fetch_add(1), busName, device->filename));
    usb_dev_handle* handle = usb_open(device);
    if (handle == nullptr)
        return;
    // A kernel driver that took the tablet lets it go; none is no failure.
    usb_detach_kernel_driver_np(handle, kInterface);
    // The interface can be claimed only under a set configuration, so a failure of the first call
    // skips the second.
    bool accepted = usb_set_configuration(handle, kConfiguration) >= 0 && usb_claim_interface(handle, kInterface) >= 0;
    if (accepted)
    {
        char manufacturer[kStringSize];
        char product[kStringSize];
        ReadString(handle, device->descriptor.iManufacturer, manufacturer);
        ReadString(handle, device->descriptor.iProduct, product);
        // Vendor and product id were matched by the scan; here both names must match exactly,
        // upper and lower case included. An unread string is empty and fails.
        accepted = std::strcmp(manufacturer, kManufacturer) == 0 && std::strcmp(product, kProduct) == 0;
    }
    if (!accepted)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"Unable to claim interface for device '%ls'\n",
                Wide(device->filename).c_str());
        // Closed by hand because the record does not own the handle until SetHandle below.
        usb_close(handle);
        return;
    }
    record->SetHandle(handle);
    YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this),
            L"Claimed interface for device, starting read thread (%ls) (id=%d): \n", Wide(device->filename).c_str(),
            int(record->GetId()));
    // Listed before its reader runs: a reader that fails at once finds its
    // record to drop.
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The list's own reference. The local one keeps the record valid through StartReader even
        // if the reader fails at once and drops it from the list.
        record->Retain();
        m_records.push_back(record.Get());
    }
    if (!record->StartReader())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"No read thread for device '%ls'\n",
                Wide(device->filename).c_str());
        // Gives back the list's reference; the local one then ends with this method, and the
        // destructor resets and closes the tablet.
        RemoveDevice(record.Get());
    }
}
