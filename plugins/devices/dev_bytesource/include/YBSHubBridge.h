// The hub device bridge: a hub on a USB or HID connection becomes a hub of
// the hub model with one connection per remote device behind it. The hub
// device's thread reads the hub protocol's records, makes a connection when
// a remote device connects and hands it to the device source, feeds the
// device's data into that connection's ring, removes it when the device
// goes, and posts bind, upgrade and defect notices as hub events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YBSClock.h"
#include "YBSDevices.h"
#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YHDHub.h"
#include "YOSThread.h"

// What a remote device may send in one write, and the hub streams' ring.
constexpr uint32_t YBS_HUB_WRITE_MAX = 116;
constexpr uint32_t YBS_HUB_RING_SIZE = 8192;
constexpr uint32_t YBS_HUB_SLOTS = 64;
// The hub connections' read time-out at start, and how long a shutdown waits
// for the device made from a connection to end.
constexpr int32_t YBS_HUB_READ_TIMEOUT = 200;
constexpr uint32_t YBS_HUB_SHUTDOWN_WAIT = 5000;
// The set-up callback's pause before its first hub event.
constexpr uint32_t YBS_HUB_SETUP_PAUSE = 1000;

// The ring of one hub stream: holds at most 8191 bytes, so that equal
// positions always mean empty.
class YBSHubRing
{
public:
    uint32_t Held() const { return m_write >= m_read ? m_write - m_read : m_write + YBS_HUB_RING_SIZE - m_read; }
    uint32_t Free() const { return YBS_HUB_RING_SIZE - Held(); }
    // All or nothing: false (nothing kept) unless n is below the free size.
    bool Append(const uint8_t* bytes, uint32_t n);
    // Up to `n` bytes; how many were taken.
    uint32_t Take(uint8_t* out, uint32_t n);

private:
    uint8_t m_bytes[YBS_HUB_RING_SIZE];
    uint32_t m_read = 0;
    uint32_t m_write = 0;
};

// The byte stream of one hub connection: reads take from the ring that the
// hub device's thread fills; writes go to the hub protocol as data records.
class YBSHubIOImpl final : public YDKCounted<YBSDeviceIO>
{
public:
    YBSHubIOImpl(YBSHubProtocol* protocol, uint32_t address);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override;
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override;
    YOSBOOL Lock() override { return _Unsupported(); }
    YOSBOOL Unlock() override { return _Unsupported(); }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return _Unsupported(); }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return _Unsupported(); }
    YOSBOOL GetPosition(uint32_t*) override { return _Unsupported(); }
    YOSBOOL SetPosition(uint32_t) override { return _Unsupported(); }
    YOSBOOL Flush() override { return _Unsupported(); }
    YOSBOOL GetSize(uint32_t*) override { return _Unsupported(); }
    uint32_t GetLastError() override;
    // -1 (or 0) waits without limit.
    YOSBOOL SetTimeout(int32_t milliseconds) override;
    YOSBOOL GetTimeout(int32_t* milliseconds) override;

    // On the hub device's thread: appends the bytes and (unless told not
    // to) wakes the readers waiting for data, if any; false when the stream
    // is closed or the ring has no room for all of them.
    bool Deliver(const uint8_t* bytes, uint32_t n, bool wake = true);
    // Wakes the readers waiting while data are held.
    void Wake();
    // Readers now waiting for data.
    uint32_t Waiting();

private:
    ~YBSHubIOImpl() override;
    YOSBOOL _Unsupported();
    YOSBOOL _Fail(uint32_t error);

    // One lock for the state and the ring. A reader waits only while the
    // ring is empty (data stay "latched" while any byte is held), and a
    // delivery signals only when someone waits, after letting go of the
    // lock: one wake-up per record that finds its reader asleep, none for a
    // reader still busy with what it took.
    std::mutex m_lock;
    std::condition_variable m_data;
    uint32_t m_waiters = 0;
    // Counts closes, so that a reader waiting across a close and a new open
    // still sees its stream closed.
    uint32_t m_closes = 0;
    uint32_t m_error = 0;
    uint32_t m_mode = 0;
    int32_t m_timeout = YBS_HUB_READ_TIMEOUT;
    bool m_open = false;
    const uint32_t m_address;
    std::wstring m_name;
    std::unique_ptr<YBSHubRing> m_ring;
    YDKPtr<YBSHubProtocol> m_protocol;
};

// The connection to one remote device behind a hub.
class YBSHubConnectionImpl final : public YDKCounted<YBSHubConnection>
{
public:
    YBSHubConnectionImpl(const std::wstring& name, uint32_t type, uint32_t productId, uint32_t deviceId,
                         uint32_t address, YBSHubProtocol* protocol, YHDHub* hub, YBSClock* clock);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Open() override;
    YOSBOOL GetIO(YOSIO** out) override;
    YOSBOOL Close() override;
    YOSBOOL SetInUse(uint8_t flag) override;
    // The remote device's address.
    int32_t GetNetID() override { return int32_t(m_address); }
    uint32_t GetProtocolType() override { return m_type; }
    int32_t GetState() override;
    YOSBOOL GetHub(YHDHub** out) override;

    // Makes it unusable, closes it and waits (at most 5 s on the clock) for
    // the device made from it to end.
    void Shutdown();
    bool Deliver(const uint8_t* bytes, uint32_t n, bool wake = true);
    void Wake();
    const std::wstring& Name() const { return m_name; }
    uint32_t ProductId() const { return m_productId; }
    uint32_t DeviceId() const { return m_deviceId; }

private:
    ~YBSHubConnectionImpl() override;

    std::mutex m_lock;
    int32_t m_state = 0;
    const uint32_t m_type;
    const uint32_t m_productId;
    const uint32_t m_deviceId;
    const uint32_t m_address;
    bool m_usable = true;
    bool m_inUse = false;
    const std::wstring m_name;
    YDKPtr<YBSHubIOImpl> m_stream;
    YDKPtr<YBSHubProtocol> m_protocol;
    YDKPtr<YHDHub> m_hub;
    YBSClock* m_clock;
    // Set when the in-use flag drops.
    YDKPtr<YOSThreadEvent> m_released;
};

// The record of a device behind its hub in the hub device system (the
// hub of a hub connection, else the wired hub), from the product's device
// package or, without one, unnamed; false without the hub device system.
bool YBSMakeHubDeviceRecord(YBSConnection* connection, uint32_t productId, uint32_t deviceId, YOSList* firmware,
                            YHDDevice** out);

// Hub events on a hub's source.
void YBSPostHubEvent(YOSEventSource* source, YHDHub* hub, uint32_t code, uint32_t productId, uint32_t deviceId);
void YBSPostFirmwareEvent(YOSEventSource* source, YHDHub* hub, uint32_t code, uint32_t address, uint32_t productId,
                          uint32_t deviceId, uint32_t percent);

// Data records delivered while the hub's stream still holds a whole frame
// wake their readers together, after at most this many records.
constexpr uint32_t YBS_HUB_WAKE_BATCH = 256;

// A hub on a USB or HID connection, with its own thread.
class YBSHubDeviceImpl final : public YOSThreadCallback, public YHDHubCallback
{
public:
    // Gives the hub's connection and protocol back when the device ends.
    using Release = std::function<void(YBSConnection*, YOSInterface*)>;

    // The hub may be null (no hub device system in the process); the
    // source gets the remote devices' connections.
    YBSHubDeviceImpl(uint32_t productId, uint32_t deviceId, YOSList* firmware, YBSConnection* connection,
                     YBSHubProtocol* protocol, YHDHub* hub, YBSDeviceSource* source, Release release,
                     YBSClock* clock);
    ~YBSHubDeviceImpl() override;

    bool Start();
    void Run() override;
    void Abandon() { m_abandoned.store(true); }
    bool HasEnded() const { return m_ended.load(); }
    void Join();
    YOSBOOL BindDevice(uint32_t productId, uint32_t deviceId) override;

    // One record of the protocol, as the thread handles it; false for the
    // end of the hub. Also what the fuzz target drives.
    bool Handle(uint32_t kind, const YBS_HUB_RECORD* record);
    // What the thread does once the hub has ended: pending upgrades finished,
    // connections removed, the hub disconnected.
    void Finish();
    // Connections now kept.
    size_t Connections() const;

private:
    void _Connect(uint32_t address, const YBS_HUB_RECORD* record);
    void _Disconnect(uint32_t address);
    void _RemoveSlot(uint32_t slot);
    void _FinishUpgrade(uint32_t address, uint32_t productId, uint32_t deviceId);
    // Wakes the readers of the data delivered unless the hub's stream holds
    // another whole frame (and the batch is not full): the next read then
    // does not wait, so no data wait for the hub.
    void _WakeUnlessMoreReady();
    void _WakeReaders();

    const uint32_t m_productId;
    const uint32_t m_deviceId;
    YDKPtr<YBSConnection> m_connection;
    YDKPtr<YBSHubProtocol> m_protocol;
    YDKPtr<YHDHub> m_hub;
    YDKPtr<YOSEventSource> m_events;
    YDKPtr<YHDDevice> m_hubRecord;
    YBSDeviceSource* m_source;
    Release m_release;
    YBSClock* m_clock;
    YDKPtr<YOSThread> m_thread;
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_ended{false};
    bool m_finished = false;
    // The thread's own state.
    std::vector<YDKPtr<YBSHubConnectionImpl>> m_slots;
    std::map<uint32_t, uint32_t> m_addresses;
    // Addresses whose upgrade is under way, in the order they began.
    std::vector<uint32_t> m_upgrades;
    // The hub's own stream, when the thread runs and it can tell what is
    // ready; the slots delivered to since their readers were last woken.
    YDKPtr<YBSDeviceIO> m_backlog;
    std::vector<uint32_t> m_unwoken;
    std::vector<bool> m_unwokenSlot;
    uint32_t m_deferred = 0;
};

// Takes the hub's firmware records while its protocol sets it up, before the
// hub device exists, and posts them on the wired hub.
class YBSHubSetupCallbackImpl final : public YDKCounted<YBSHubProtocolSetupCallback>
{
public:
    explicit YBSHubSetupCallbackImpl(YBSClock* clock);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    void OnSetupRecord(const YBS_HUB_RECORD* record) override;
    // Posts finished for every upgrade still listed and lets the hub go.
    void Finish();
    bool HoldsHub() const { return !m_hub.IsNull(); }

private:
    ~YBSHubSetupCallbackImpl() override = default;
    void _Drop();

    YBSClock* m_clock;
    YDKPtr<YOSThreadEvent> m_never;
    YDKPtr<YHDHub> m_hub;
    YDKPtr<YOSEventSource> m_events;
    std::vector<uint32_t> m_upgrades;
};
