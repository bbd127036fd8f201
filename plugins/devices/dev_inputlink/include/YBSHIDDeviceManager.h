// The HID device list: which of the suite's HID products are plugged in
// (a udev scan at start, then udev's hot-plug events on the thread
// "USB Manager"), each handed to at most one stream at a time. Devices are
// named by their node, "/dev/bus/usb/%03d/%03d". Every operation may be
// called from any thread; one lock serialises them.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "YBSStopPipe.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

class YBSClock;
class YBSUdevBackend;
struct YBSUdevDevice;

struct YBSDeviceInfo
{
    uint8_t available;
    // Tick count from which the device may be handed out.
    uint32_t time;
};

class YBSHIDDeviceManagerCommonImpl : public YDKCounted<YOSInterface>
{
public:
    // A null clock is the system clock.
    explicit YBSHIDDeviceManagerCommonImpl(YBSClock* clock = nullptr);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    virtual YOSBOOL Initialize() { return 1; }
    virtual YOSBOOL UnInitialize() { return 1; }
    // The first available device by path whose time has come; marks it
    // taken.
    virtual YOSBOOL AllocateDevice(std::wstring* path);
    // Available again 5000 ms from now; an unknown path changes nothing.
    virtual YOSBOOL ReleaseDevice(const std::wstring& path);
    // A present device keeps its allocation; an available one is available
    // at once.
    virtual void AddDevice(const std::wstring& path);
    virtual void RemoveDevice(const std::wstring& path);

    // For tests: the record of a path; false when absent.
    bool Find(const std::wstring& path, YBSDeviceInfo* out);
    size_t Count();

    static constexpr uint32_t kReleasePause = 5000;

protected:
    ~YBSHIDDeviceManagerCommonImpl() override = default;
    YBSClock* m_clock;

private:
    std::recursive_mutex m_lock;
    std::map<std::wstring, YBSDeviceInfo> m_devices;
};

class YBSHIDDeviceManagerImpl final : public YBSHIDDeviceManagerCommonImpl
{
public:
    explicit YBSHIDDeviceManagerImpl(YBSClock* clock = nullptr);

    // Starts the hot-plug thread; true when it runs already.
    YOSBOOL Initialize() override;
    // Stops it through the pipe and waits for its end; true.
    YOSBOOL UnInitialize() override;
    void Run();

    bool ThreadEnded() const { return m_ended.load(); }

private:
    ~YBSHIDDeviceManagerImpl() override;
    void _Scan(YBSUdevBackend* udev);
    void _OnEvent(const std::string& action, const YBSUdevDevice& device);

    std::mutex m_threadLock;
    std::unique_ptr<std::thread> m_thread;
    YBSStopPipe m_pipe;
    std::atomic<bool> m_ended{false};
};

// Whether the ids are those of a HID product of the suite's vendor.
bool YBSIsHIDProduct(const YBSUdevDevice& device);

// The process's list, kept by the module; null when none.
YDKPtr<YBSHIDDeviceManagerCommonImpl> YBSGetHIDDeviceManager();
void YBSSetHIDDeviceManager(YBSHIDDeviceManagerCommonImpl* manager);
