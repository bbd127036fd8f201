// The capture bar's protocol on one connection: the handshake that
// identifies a bar and reads its geometry, buttons and memory; the reading
// of its pen, button and status packets; resynchronisation after a damaged
// packet; the download of the ink the bar stored in its memory; the
// programming of its firmware and configuration memory; and the control
// interfaces the rest of the system asks it for.
//
// Threads: Setup on the device source's thread, ReadEvent on the capture
// device's, and with it the stored-ink transfer and its decoding; the
// control operations on their callers' threads. The stream lock guards the
// stream pointer, the test results and the download's state; the control
// lock makes one command-and-wait at a time, and a waiter takes only the
// reply its request names. Download and the programming block their caller
// while the capture device thread reads the replies: never call them on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "YBSBarDecode.h"
#include "YBSBarFiles.h"
#include "YBSBarPacket.h"
#include "YBSDevices.h"
#include "ycs/YCSDevices.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

class YBSClock;
class YCSPen;
class YOSThreadEvent;
class YOSTransform;

// How long a command waits for its reply, and the pause before a resync.
constexpr uint32_t YBS_BAR_REPLY_WAIT_MS = 25000;
constexpr uint32_t YBS_BAR_RESYNC_PAUSE_MS = 3000;
// The settling pauses of the programming: after writing a piece of the
// configuration memory, after each firmware block, and before the bar
// reports again after an upgrade.
constexpr uint32_t YBS_BAR_MEMORY_WRITE_PAUSE_MS = 300;
constexpr uint32_t YBS_BAR_BLOCK_PAUSE_MS = 10;
constexpr uint32_t YBS_BAR_UPGRADE_PAUSE_MS = 2500;
constexpr uint32_t YBS_BAR_MEMORY_CAPACITY = 0x68000;
constexpr uint32_t YBS_BAR_PRODUCT_NONE = 0xFFFFFF;

// Event type numbers of the bar's protocol in this process.
uint32_t YBSBarEnvironmentTestEventType();
uint32_t YBSBarProtocolClosedEventType();

// A version word: major << 8 (cut to 16 bits) | minor.
inline uint32_t YBSBarVersionWord(uint32_t major, uint32_t minor) { return ((major << 8) & 0xFFFF) | minor; }

class YBSBarProtocolImpl final : public YDKCounted<YBSProtocol>,
                                 public YCSEnvironmentalTest,
                                 public YCSLocalStorage,
                                 public YCSRovik,
                                 public YCSDeviceSettings
{
public:
    // A null clock is the system clock. The 10 ms retry pauses of reads and
    // writes are the thread manager's sleeps unless `pause` is given. The
    // files are the factory's; without them the object reads its own.
    explicit YBSBarProtocolImpl(YBSClock* clock = nullptr, YBSBarSleeper pause = nullptr, YBSBarFiles files = nullptr);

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
    // Of YCSEnvironmentalTest and YCSLocalStorage: the protocol's one source.
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // YCSLocalStorage. A download is one at a time; Erase is refused while
    // one runs. A bar that does not answer the request within 25 s has
    // failed it.
    uint32_t GetCapacity() override;
    uint32_t GetUsedSize() override;
    YOSBOOL StartDownload() override;
    YOSBOOL CancelDownload() override;
    // Runs the transfer and returns when its decoding ended; true when it
    // decoded to the end. With a parent window the download dialog runs it,
    // modal over the parent on the GTK thread, and its cancel ends it as
    // failed; false without a window system then.
    YOSBOOL Download(YOSInterface* parent) override;
    uint32_t GetDownloadedSize() override;
    uint32_t GetDownloadRate() override;
    YOSBOOL Erase() override;

    // YCSRovik.
    uint32_t GetProductId() override { return m_productId.load(); }
    uint32_t GetScratchpadVersion() override;
    uint32_t GetPMVersion() override;
    uint32_t GetDSPVersion() override;
    YOSBOOL IsDeviceFileNewer() override;
    YOSBOOL IsFirmwareNewer() override;
    // Programs the image of the product (-1: the bar's own) with the device
    // id (0: the bar's own) and reads every piece back; false when nothing
    // was written or a piece read back differs.
    YOSBOOL WriteDeviceMemory(uint32_t productId, uint32_t deviceId) override;
    // Programs firmware.dat block by block; false when a block was refused.
    // A missing or damaged file sends nothing.
    YOSBOOL UpgradeFirmware() override;
    YOSBOOL UpgradeFirmwareIfNewer() override { return IsFirmwareNewer() ? UpgradeFirmware() : 1; }
    YOSBOOL SetOptions(uint32_t index, uint32_t a, uint32_t b, YOSBOOL flag) override;
    YOSBOOL SetDeviceMode(uint32_t mode) override;
    YOSBOOL StartReporting() override;
    YOSBOOL StopReporting() override;
    void RequestClose() override { m_closeRequested.store(true); }
    int32_t GetSetting(uint32_t index) override;
    YOSBOOL SetSetting(uint32_t index, int32_t value) override;

    // YCSDeviceSettings: the bar's settings dialog, modal over the parent
    // on the GTK thread; true when it ended with OK, false without a window
    // system.
    YOSBOOL ShowSettings(YOSInterface* parent) override;

    // Reads `count` (1 ... 8) bytes of the bar's memory while the capture
    // device thread reads; false without the reply in time.
    bool ReadMemory(uint16_t address, uint8_t count, uint8_t* out);

    // The clock of the bar's timing rules, which its windows read too.
    YBSClock* GetClock() const { return m_clock; }

    // What Setup read.
    uint32_t GetDeviceId() const { return m_deviceId.load(); }
    bool HasMemory() const { return m_hasMemory; }
    bool IsSettingsCapable() const { return m_settingsCapable.load(); }
    uint32_t GetMemoryUsed() { return GetUsedSize(); }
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
    bool _SendAndWait(const std::function<bool()>& send, Awaited awaited, Awaited* reply);
    bool _SendAndWaitForAck(const YBSBarPacket& packet);
    // Raw bytes in pieces of at most 8 bytes, then the wait for the
    // acknowledgement.
    bool _SendDataAndWaitForAck(const uint8_t* bytes, size_t count);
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

    // Stored ink.
    // Marks a download begun, under m_lock; false while another one runs.
    bool _BeginDownload();
    // After the bar did not answer a request in time: the download is given
    // up, and a transfer that comes after all is taken and dropped. False
    // when the bar did answer meanwhile.
    bool _AbandonUnanswered();
    // The end of a download the dialog ran: waits for the transfer it began.
    YOSBOOL _FinishWindowedDownload(uint32_t result);
    void _EndDownload(uint32_t code);
    // The transfer of `length` announced bytes inside ReadEvent.
    int32_t _Transfer(uint32_t length, uint32_t* index);
    // Takes up to `most` bytes of the transfer, filling the ring when it is
    // empty; -1 when the stream failed.
    int32_t _TakeData(uint8_t* into, size_t most);
    // The hello after a failed transfer, until the bar answers: false when
    // the stream broke.
    bool _Rehello();
    // Decodes, posting the strokes; the code the run ended with.
    uint32_t _Decode(const uint8_t* data, size_t length);
    void _PostStorage(uint32_t code);
    void _PostStorageProgress(uint32_t code, uint32_t total, uint32_t position);
    // The bar's capture device's pens and the transform of its strokes.
    void _InkPlacement(YDKPtr<YOSTransform>& transform, std::vector<YDKPtr<YCSPen>>& pens);
    // The closing commands of programming: B1 55, 91 01, the pause, 31 55.
    bool _EndProgramming(uint32_t pause);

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
    std::map<uint8_t, int32_t> m_settings;

    // The ink memory and the download, under m_lock.
    int32_t m_capacity = -1;
    int32_t m_memoryUsed = -1;
    uint32_t m_bytesReceived = 0;
    uint32_t m_downloadStart = 0;
    bool m_downloadInProgress = false;
    // The bar answered with a transfer, which ReadEvent runs.
    bool m_transferRunning = false;
    // The code the last transfer or its decoding ended with.
    uint32_t m_downloadEnd = 0;
    // Read by the decoding without the lock.
    std::atomic<bool> m_cancelRequested{false};
    // Set when a transfer begins or a download ends, and when it ends.
    YDKPtr<YOSThreadEvent> m_transferBegun;
    YDKPtr<YOSThreadEvent> m_downloadEnded;
    YBSBarFiles m_files;
};

// Makes the protocols and keeps the plug-in's files for all of them.
class YBSBarProtocolFactoryImpl final : public YDKCounted<YBSProtocolFactory>
{
public:
    // The protocols it makes use this clock (null: the system clock).
    explicit YBSBarProtocolFactoryImpl(YBSClock* clock = nullptr)
        : m_clock(clock), m_files(std::make_shared<YBSBarFileCache>())
    {
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetProtocolType() override { return YBS_PROTOCOL_CAPTURE_BAR; }
    YOSBOOL CreateProtocol(YBSProtocol** out) override;

private:
    ~YBSBarProtocolFactoryImpl() override = default;
    YBSClock* m_clock;
    YBSBarFiles m_files;
};
