// The capture bar's protocol on one connection: the handshake that
// identifies a bar and reads its geometry, buttons and memory; the reading
// of its pen, button and status packets; resynchronisation after a damaged
// packet; and the control interfaces the rest of the system asks it for.
//
// Threads: Setup on the device source's thread, ReadEvent on the capture
// device's; the control operations on their callers' threads. The stream
// lock guards the stream pointer and the test results; the control lock
// makes one command-and-wait at a time, and a waiter takes only the reply
// its request names.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "YBSBarDecode.h"
#include "YBSBarPacket.h"
#include "YBSDevices.h"
#include "ycs/YCSDevices.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

class YBSClock;
class YOSThreadEvent;
class YOSTransform;

// How long a command waits for its reply, and the pause before a resync.
constexpr uint32_t YBS_BAR_REPLY_WAIT_MS = 25000;
constexpr uint32_t YBS_BAR_RESYNC_PAUSE_MS = 3000;
constexpr uint32_t YBS_BAR_MEMORY_CAPACITY = 0x68000;
constexpr uint32_t YBS_BAR_PRODUCT_NONE = 0xFFFFFF;

// Event type numbers of the bar's protocol in this process.
uint32_t YBSBarEnvironmentTestEventType();
uint32_t YBSBarProtocolClosedEventType();

// A version word: major << 8 (cut to 16 bits) | minor.
inline uint32_t YBSBarVersionWord(uint32_t major, uint32_t minor) { return ((major << 8) & 0xFFFF) | minor; }

class YBSBarProtocolImpl final : public YDKCounted<YBSProtocol>,
                                 public YCSEnvironmentalTest,
                                 public YCSRovik,
                                 public YCSDeviceSettings
{
public:
    // A null clock is the system clock. The 10 ms retry pauses of reads and
    // writes are the thread manager's sleeps unless `pause` is given.
    explicit YBSBarProtocolImpl(YBSClock* clock = nullptr, YBSBarSleeper pause = nullptr);

    int32_t Retain() override { return YDKCounted<YBSProtocol>::Retain(); }
    int32_t Release() override { return YDKCounted<YBSProtocol>::Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // YBSProtocol.
    YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** firmware) override;
    YOSBOOL Close() override;
    int32_t ReadEvent(uint32_t* index, uint32_t* value, YOSPOINT* point) override;
    uint32_t GetFlags() override { return 0; }

    // YCSEnvironmentalTest.
    YOSBOOL StartTest() override;
    YOSBOOL StopTest() override { return 1; }
    int32_t GetUltrasoundResult() override;
    int32_t GetInfraredResult() override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // YCSRovik. The firmware and memory programming are not built yet:
    // nothing is newer and nothing is written.
    uint32_t GetProductId() override { return m_productId.load(); }
    uint32_t GetScratchpadVersion() override;
    uint32_t GetPMVersion() override;
    uint32_t GetDSPVersion() override;
    YOSBOOL IsDeviceFileNewer() override { return 0; }
    YOSBOOL IsFirmwareNewer() override { return 0; }
    YOSBOOL WriteDeviceMemory(uint32_t, uint32_t) override { return 0; }
    YOSBOOL UpgradeFirmware() override { return 0; }
    YOSBOOL UpgradeFirmwareIfNewer() override { return IsFirmwareNewer() ? UpgradeFirmware() : 1; }
    YOSBOOL SetOptions(uint32_t index, uint32_t a, uint32_t b, YOSBOOL flag) override;
    YOSBOOL SetDeviceMode(uint32_t mode) override;
    YOSBOOL StartReporting() override;
    YOSBOOL StopReporting() override;
    void RequestClose() override { m_closeRequested.store(true); }
    int32_t GetSetting(uint32_t index) override;
    YOSBOOL SetSetting(uint32_t index, int32_t value) override;

    // YCSDeviceSettings: the dialog is not built yet.
    YOSBOOL ShowSettings(YOSInterface*) override { return 0; }

    // Reads `count` (1 ... 8) bytes of the bar's memory while the capture
    // device thread reads; false without the reply in time.
    bool ReadMemory(uint16_t address, uint8_t count, uint8_t* out);

    // What Setup read.
    uint32_t GetDeviceId() const { return m_deviceId.load(); }
    bool HasMemory() const { return m_hasMemory; }
    bool IsSettingsCapable() const { return m_settingsCapable.load(); }
    uint32_t GetMemoryUsed() const { return m_memoryUsed; }
    int32_t GetButtonFunction(int32_t button) const { return m_functions[button]; }

private:
    ~YBSBarProtocolImpl() override;

    // The reply a command-and-wait is waiting for.
    struct Awaited
    {
        bool active = false;
        uint8_t command = 0;
        // For memory data the address and count; for a setting the key.
        int32_t first = -1;
        int32_t second = -1;
        bool answered = false;
        uint8_t data[YBS_BAR_MEMORY_DATA_MAX] = {};
        size_t length = 0;
    };

    YDKPtr<YOSIO> _Stream();
    // The stream with what it says of the bytes it holds ready, when it
    // can tell.
    YDKPtr<YOSIO> _Stream(YDKPtr<YBSDeviceIO>& device);
    // Sets or clears the stream, under m_lock.
    void _SetStream(YDKPtr<YOSIO> stream);
    YBSBarReader _Reader(YOSIO* stream);
    bool _Send(YOSIO* stream, const YBSBarPacket& packet);
    bool _SendNow(const YBSBarPacket& packet);
    // Sends and waits for the reply `awaited` names; false on a failed send
    // or no reply within 25 s.
    bool _SendAndWait(const YBSBarPacket& packet, Awaited awaited, Awaited* reply);
    // Offers a packet to the waiter; true when it was the awaited reply.
    void _OfferReply(const YBSBarPacket& packet);
    // A required reply of the handshake: the next packet, of that command
    // (and, for memory data, that address and count).
    const YBSBarPacket* _Expect(YOSIO* stream, uint8_t command, int32_t address = -1, int32_t count = -1);
    bool _ExpectMemory(YOSIO* stream, uint8_t address, uint8_t count, const YBSBarPacket** out);
    void _Drain(YOSIO* stream);
    bool _Recover();
    bool _Resynchronise(bool pause);
    // The report after a resynchronisation: the pen up of a stroke it cut,
    // none, or the end when the bar is gone or another one answered.
    int32_t _ResynchronisedReport(bool pause, uint32_t* index, uint32_t* value);
    int32_t _Closed(uint32_t* index);
    void _HandleTestReply(const YBSBarPacket& packet);
    void _PostTest(uint32_t code, int32_t progress, int32_t ultrasound, int32_t infrared, const wchar_t* text);
    void _Pause(uint32_t milliseconds);
    void _Header(YOS_EVENT_RECORD* header, size_t size, YOS_EVENT_ID id);

    YBSClock* const m_clock;
    YBSBarSleeper m_retryPause;
    std::mutex m_lock;
    std::mutex m_controlLock;
    std::mutex m_replyLock;
    YDKPtr<YBSConnection> m_connection;
    YDKPtr<YOSIO> m_stream;
    // The same stream as a device stream, or none, set with it.
    YDKPtr<YBSDeviceIO> m_deviceStream;
    // Whether m_stream is set, changed with it under m_lock: ReadEvent
    // needs the stream itself only to refill the ring.
    std::atomic<bool> m_hasStream{false};
    YBSBarRing m_ring;
    bool m_hasRing = false;
    YBSBarButtons m_buttons;
    int32_t m_functions[YBS_BAR_BUTTON_COUNT] = {};
    int32_t m_penIndex = -1;
    int32_t m_penAux = -1;
    bool m_penDownPending = false;
    YDKPtr<YOSEventSource> m_events;
    YDKPtr<YOSThreadEvent> m_replyEvent;
    YDKPtr<YOSThreadEvent> m_never;
    YDKPtr<YOSTransform> m_transform;
    Awaited m_awaited;
    int32_t m_infrared = -1;
    int32_t m_ultrasound = -1;
    std::atomic<bool> m_testRunning{false};
    std::atomic<bool> m_closeRequested{false};
    std::atomic<uint32_t> m_productId{YBS_PRODUCT_UNKNOWN};
    std::atomic<uint32_t> m_deviceId{YBS_PRODUCT_UNKNOWN};
    uint32_t m_versions[4][2] = {};
    bool m_hasMemory = true;
    std::atomic<bool> m_settingsCapable{true};
    uint32_t m_memoryUsed = 0;
    std::map<uint8_t, int32_t> m_settings;
};

class YBSBarProtocolFactoryImpl final : public YDKCounted<YBSProtocolFactory>
{
public:
    // The protocols it makes use this clock (null: the system clock).
    explicit YBSBarProtocolFactoryImpl(YBSClock* clock = nullptr) : m_clock(clock) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetProtocolType() override { return YBS_PROTOCOL_CAPTURE_BAR; }
    YOSBOOL CreateProtocol(YBSProtocol** out) override;

private:
    ~YBSBarProtocolFactoryImpl() override = default;
    YBSClock* m_clock;
};
