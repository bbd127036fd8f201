// The projector kind the manager makes for every projector product until the
// pen and touch devices exist: it opens the projector's stream, asks once for
// the firmware version and keeps the answer, reading reports on its thread
// "YIP Device" until the stream fails. It drives nothing.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YIPDevice.h"
#include "YOSThread.h"

class YIPDeviceIOImpl;

class YIPStreamDeviceImpl final : public YDKCounted<YIPDevice>, public YOSThreadCallback
{
public:
    YIPStreamDeviceImpl(const wchar_t* path, uint16_t vendorId, uint16_t usbProductId, int32_t interfaceNumber,
                        uint32_t productId, uint32_t deviceId);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetProductID() override { return m_productId; }
    uint32_t GetDeviceID() override { return m_deviceId; }
    YOSBOOL GetVersions(YOSList** out) override;
    YOSBOOL IsConnected() override;
    YOSBOOL Connect() override;
    YOSBOOL Disconnect() override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL CaptureImage(uint32_t, uint16_t, YIPImage*, YOSBOOL) override { return 0; }
    void SetCallback(YIPDeviceCallback* callback) override;
    void Run() override;

    // Reports read so far (for tests).
    uint32_t ReportsRead() const { return m_reports.load(); }

private:
    ~YIPStreamDeviceImpl() override;
    void _OnReport(const uint8_t* report, uint32_t length);

    const std::wstring m_name;
    const uint32_t m_productId;
    const uint32_t m_deviceId;
    YIPDeviceIOImpl* m_io;
    // Guards the fields below; never held across a callback or a thread's end.
    std::recursive_mutex m_lock;
    bool m_connected = false;
    YDKPtr<YOSThread> m_thread;
    YDKPtr<YOSList> m_versions;
    YIPDeviceCallback* m_callback = nullptr;
    // Held while a callback runs, so that SetCallback(nullptr) waits for it.
    std::mutex m_callbackLock;
    std::atomic<uint32_t> m_reports{0};
};
