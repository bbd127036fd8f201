// The projector device base: one object per attached projector. It opens the
// projector's stream, becomes the hardware of the projector's capture
// device, reads reports on its thread "YIP Device", runs their points
// through the pipeline and the contact tracker, and feeds the contacts out
// by its calibration state: as capture-device pen events while it is
// calibrated from outside, as desktop pointer input once it holds a
// calibration. The interactive system calibrates it through its
// calibration-client interface.
//
// Threads: the reader thread for everything it reads; the monitor's thread
// for Connect, Disconnect and the getters; the interactive system's calls of
// the calibration client on whatever thread it uses. The device lock
// (recursive) is held for each read, for a report's points and for a change
// of calibration, never while an event is posted or the pointer moves, so a
// caller that holds its own lock may call in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YIPDevice.h"
#include "YIPHomography.h"
#include "YIPPointProcessing.h"
#include "YOSThread.h"
#include "ycs/YCSDevices.h"

class YIPDeviceIOImpl;

// Calibration states.
constexpr int32_t YIP_STATE_UNCALIBRATED = 0;
// Touch projector only: the reader starts the automatic calibration.
constexpr int32_t YIP_STATE_AUTO_REQUESTED = 1;
constexpr int32_t YIP_STATE_AUTO_RUNNING = 2;
// Points go out as capture-device pen events to a calibration from outside.
constexpr int32_t YIP_STATE_EXTERNAL = 3;
// Points are mapped to the screen and reported.
constexpr int32_t YIP_STATE_CALIBRATED = 4;

class YIPDeviceImpl : public YDKCounted<YIPDevice>, public YCSCalibrationClient, public YOSThreadCallback
{
public:
    int32_t Retain() override { return YDKCounted<YIPDevice>::Retain(); }
    int32_t Release() override { return YDKCounted<YIPDevice>::Release(); }
    // YIPDevice and YCSCalibrationClient.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetProductID() override { return m_productId; }
    uint32_t GetDeviceID() override { return m_deviceId; }
    YOSBOOL GetVersions(YOSList** out) override;
    YOSBOOL IsConnected() override;
    // Refused for a product the capture device system does not know: the
    // reader posts through the capture device.
    YOSBOOL Connect() override;
    // Stops the reader (it ends within a read of 50 ms, at most 2 s), then
    // closes the stream; a contact still down lets go of its button.
    YOSBOOL Disconnect() override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL CaptureImage(uint32_t, uint16_t, YIPImage*, YOSBOOL) override { return 0; }
    void SetCallback(YIPDeviceCallback* callback) override;

    void CalibrationStarted() override;
    void CalibrationEnded() override {}
    YOSBOOL SetCalibration(uint32_t count, const YOSPOINT* devicePoints, const YOSPOINT* screenPoints,
                           int32_t display, int32_t width, int32_t height) override;
    YOSBOOL RequestStartCalibration() override { return 1; }

    void Run() override;

    // Replaces the mapping with one built from the pairs (device units to
    // screen pixels) for a screen of that size: state 4. The display is not
    // used by the device.
    void ApplyCalibration(uint32_t count, const YOSPOINT* devicePoints, const YOSPOINT* screenPoints,
                          int32_t display, int32_t width, int32_t height);
    int32_t GetState() const { return m_state.load(); }
    // The kind's stored values, read by the reader before it connects the
    // capture device; what is missing or unusable leaves the defaults.
    virtual void LoadSettings() = 0;

    // What the pipeline holds now, for tests: the filter (none: no
    // correction) and the active area's corners (none: no test).
    bool GetFilter(YIP_DISTORTION_FILTER* out);
    std::vector<YOSPOINT> GetActiveArea();
    YDKPtr<YCSDevice> GetCaptureDevice() const { return m_captureDevice; }

protected:
    // The raw points of the kind's frame are divided by its width and height.
    YIPDeviceImpl(const wchar_t* name, uint16_t vendorId, uint16_t usbProductId, int32_t interfaceNumber,
                  uint32_t productId, uint32_t deviceId, float frameWidth, float frameHeight);
    ~YIPDeviceImpl() override;

    // The kind's share, all on the reader thread.
    // Before the read loop; false ends the thread.
    virtual bool InitializeDevice() = 0;
    // One report, `length` bytes of it read (64 unless the device sent less).
    virtual void ProcessMessage(const uint8_t* report, size_t length) = 0;
    virtual void OnReadTimeout() {}
    virtual void BeginCalibration() = 0;
    // Disconnect has set the abort flag: a wait of the kind's own ends.
    virtual void OnAbort() {}
    // Calibrated contacts, in screen pixels of a screen of that size.
    virtual void ReportContacts(const YIP_CONTACT* contacts, uint32_t screenWidth, uint32_t screenHeight) = 0;
    virtual YIP_CONTACT AdjustContact(const YIP_CONTACT& contact) { return contact; }

    // x and y as fractions of the kind's frame.
    YOSPOINT NormalizePoint(const YOSPOINT& point) const
    {
        return {point.x / m_frameWidth, point.y / m_frameHeight};
    }

    // Reads `count` reports of 64 bytes under the device lock, after a pause
    // of 1 ms that lets another holder of the lock in; a short report is
    // padded with zeros and its length kept in `lengths` (may be null).
    // False as soon as one read fails; LastError then says why, for this
    // thread's read alone.
    bool ReadReport(uint8_t* buffer, size_t count, size_t* lengths);
    // As ReadReport; how many of the reports were read before a read failed.
    size_t ReadReports(uint8_t* buffer, size_t count, size_t* lengths);
    uint32_t LastError();
    // One report to the device, without the lock; the result is not looked at.
    void SendReport(const uint8_t* report);
    // One report's raw points through the pipeline and the tracker, then out
    // by the state.
    void ProcessPoints(const YOSPOINT* points, size_t count);
    // Contact 0 as a capture-device pen event (down, move or up).
    void PostContactEvent(const YIP_CONTACT& record);
    // One contact into the desktop pointer.
    void PostPointer(const YIP_CONTACT& record, int32_t index);

    // Waits up to the time; false, at once, once the device is disconnecting.
    bool Pause(uint32_t milliseconds);
    bool Aborted() const { return m_abort.load(); }
    void SetState(int32_t state) { m_state.store(state); }

    // The lens filter and the active area (polygon corners; empty: none),
    // under the device lock.
    void SetFilter(const YIP_DISTORTION_FILTER* filter);
    void SetActiveArea(const std::vector<YOSPOINT>& corners);
    // "Filter" and "Shape" of the device's registry key, where usable.
    void LoadFilterAndShape();
    void LoadFilter();
    void LoadShape();

    // The stored bytes of a value of the device's key; false when missing.
    bool ReadStoredValue(const wchar_t* name, std::vector<uint8_t>* bytes);
    bool WriteStoredValue(const wchar_t* name, const std::vector<uint8_t>& bytes);
    // A value that is there but not usable: the defaults stay.
    void RefuseStoredValue(const wchar_t* name, size_t size);

    void NotifyVersions();

    const std::wstring m_name;
    const uint32_t m_productId;
    const uint32_t m_deviceId;
    YIPDeviceIOImpl* const m_io;
    // The device lock.
    std::recursive_mutex m_lock;

private:
    struct Held
    {
        uint8_t command;
        float x;
        float y;
    };

    // On the reader thread at its end: every button held goes, and a pen
    // event left down goes up.
    void _ReleaseHeld();
    void _SignalEnd();

    const float m_frameWidth;
    const float m_frameHeight;
    std::atomic<int32_t> m_state{YIP_STATE_UNCALIBRATED};

    // Under the device lock.
    YDKPtr<YOSShape> m_activeArea;
    std::vector<YOSPOINT> m_activeCorners;
    bool m_hasFilter = false;
    YIP_DISTORTION_FILTER m_filter{};
    YIPHomography m_calibration;
    uint32_t m_screenWidth = 0;
    uint32_t m_screenHeight = 0;
    YIP_CONTACT m_contacts[YIP_CONTACT_SLOTS] = {};

    // Made at construction; none for a product the capture device system
    // does not know.
    YDKPtr<YCSDevice> m_captureDevice;
    YDKPtr<YOSEventSource> m_events;
    YDKPtr<YOSArray> m_pens;
    YDKPtr<YCSPen> m_pen;
    uint32_t m_eventType = 0;

    // Reader thread only (and Disconnect once it has ended).
    std::map<int32_t, Held> m_held;
    bool m_penDown = false;
    YOSPOINT m_penAt{0, 0};

    // Connect and Disconnect.
    std::mutex m_life;
    bool m_connected = false;
    YDKPtr<YOSThread> m_thread;

    std::atomic<bool> m_abort{false};
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    bool m_ended = true;

    std::mutex m_callbackLock;
    YIPDeviceCallback* m_callback = nullptr;
};
