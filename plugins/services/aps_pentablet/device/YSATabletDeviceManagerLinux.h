// The pen tablet's USB layer over libusb-0.1: the buses are scanned once a
// second on the GTK main loop; every tablet found is claimed and read by a
// thread of its own ("Tablet USB Read Thread"), whose 8-byte input reports
// go to the tablet manager. A tablet that fails or is unplugged is dropped
// and met again by a later scan.
//
// Threads: scans, Start and Stop run on the GTK thread (Start and Stop carry
// themselves there and wait). Each reader calls the callback on its own
// thread and never waits for another thread, so Stop may wait for them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YBSHardware.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YOSThread.h"

struct usb_dev_handle;

// Every read gives at most this many bytes; byte 0 is the report id.
constexpr uint32_t YSA_TABLET_REPORT_SIZE = 8;
// The product id under which a read tablet shows in the device system.
constexpr uint32_t YSA_TABLET_HUB_PRODUCT_ID = 0x30001;

class YSATabletDeviceManagerLinux;

// The tablet manager's side; not counted.
class YSATabletDeviceManagerCallback
{
public:
    virtual ~YSATabletDeviceManagerCallback() {}
    // On the tablet's reader thread: `length` bytes were read (1 to 8), the
    // rest of the 8 are zero. `tablet` is the reader's record id.
    virtual void OnTabletReport(uint32_t tablet, const uint8_t* report, uint32_t length) = 0;
    // On the reader thread as it ends, for whatever reason.
    virtual void OnTabletEnded(uint32_t tablet) = 0;
};

// One claimed tablet and its reader thread.
class YSATabletDeviceData final : public YOSThreadCallback, public YDKCounted<YOSInterface>
{
public:
    YSATabletDeviceData(YSATabletDeviceManagerLinux* manager, uint8_t id, const char* busName,
                        const char* fileName);
    // Sets the stop flag, waits for the reader (unless on it), then resets
    // and closes the tablet.
    ~YSATabletDeviceData() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    void Run() override;

    uint8_t GetId() const { return m_nId; }
    // The bus entry the record was made for, by name: libusb's own entry
    // may be gone after a later scan, and its address reused.
    bool IsFor(const char* busName, const char* fileName) const;
    void SetHandle(usb_dev_handle* handle) { m_pHandle = handle; }
    bool StartReader();
    void SetStopFlag() { m_bStop.store(true); }

private:
    YSATabletDeviceManagerLinux* const m_pManager;
    const uint8_t m_nId;
    const std::string m_busName;
    const std::string m_fileName;
    usb_dev_handle* m_pHandle = nullptr;
    YOSThread* m_pThread = nullptr;
    std::atomic<bool> m_bStop{false};
};

class YSATabletDeviceManagerLinux final : public YDKCounted<YOSInterface>
{
public:
    // `vendorId`: the tablets' USB vendor id (YBS_HARDWARE_VENDOR_ID; their
    // product is YBS_PRODUCT_PEN_TABLET). Initialises libusb and
    // connects the scan timer.
    YSATabletDeviceManagerLinux(YSATabletDeviceManagerCallback* callback, uint16_t vendorId);
    // Stops what Stop did not, disconnects the timer.
    ~YSATabletDeviceManagerLinux() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // One scan at once on the GTK thread; answers its result. Scans go on
    // once a second until Stop.
    YOSBOOL Start();
    // On the GTK thread: no more scans, every reader stopped and waited for,
    // every tablet reset and closed.
    YOSBOOL Stop();
    // Drops the record from the list.
    YOSBOOL RemoveDevice(YSATabletDeviceData* record);
    // Walks the buses and claims every tablet not yet in the list. GTK thread.
    YOSBOOL ScanForTabletDevices();

    // The readers' side.
    YSATabletDeviceManagerCallback* GetCallback() const { return m_pCallback; }
    void ReaderStarted();
    // The reader's last call: the record may be gone when it returns.
    void ReaderEnded(YSATabletDeviceData* record, bool failed);

private:
    bool _IsListed(const char* busName, const char* fileName);
    void _Claim(const char* busName, struct usb_device* device);
    void _StopAll();
    static void _Tick(void* self, YOSEvent* tick);
    static YOSBOOL _RunStart(void* self);
    static YOSBOOL _RunStop(void* self);

    std::mutex m_lock;
    std::vector<YSATabletDeviceData*> m_records; // one reference each
    YSATabletDeviceManagerCallback* const m_pCallback;
    const uint16_t m_nVendorId;
    std::atomic<bool> m_bRunning{true};
    YDKPtr<YOSTimerEventSource> m_timer;
    YDKPtr<YOSEventQueue> m_ticks;
    // Readers still running, so that Stop outlasts even those that ended
    // by themselves.
    std::mutex m_readerLock;
    std::condition_variable m_readerEnded;
    int m_nReaders = 0;
};
