// The hub protocol's record of one remote device behind the hub: identity,
// short address, binding and firmware state, poll timing, the send thread's
// time-outs for it, its duplicate filter and its firmware images. It also
// decides, from the time that has passed, whether the device went silent or
// a waiting state needs its periodic action.
//
// Every operation takes the record's own lock, so the hub device's thread,
// the send thread and the set-up may use one record at once.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"

class YBSClock;
class YBSFirmware;

// Device states; the values appear in the log.
constexpr uint32_t DEVICE_STATE_UNBOUND = 0;
constexpr uint32_t DEVICE_STATE_BIND_PENDING = 1;
constexpr uint32_t DEVICE_STATE_BIND_APPROVED = 2;
constexpr uint32_t DEVICE_STATE_BIND_ACCEPTED = 4;
constexpr uint32_t DEVICE_STATE_RUNNING = 0xF000;
constexpr uint32_t DEVICE_STATE_UNBINDING = 0xF001;
constexpr uint32_t DEVICE_STATE_BOUND = 0xF002;
constexpr uint32_t DEVICE_STATE_UPGRADE_ENDED = 0xF003;
constexpr uint32_t DEVICE_STATE_NEEDS_WIRED_UPGRADE = 0xF004;
constexpr uint32_t DEVICE_STATE_WAITING_FOR_UPGRADE = 0xF005;
constexpr uint32_t DEVICE_STATE_DEFECTIVE = 0xF0000000;

// GetBindAction results.
constexpr int32_t YBS_BIND_IGNORE = 0;
constexpr int32_t YBS_BIND_REMOVE = 1;
constexpr int32_t YBS_BIND_ASK_USER = 2;
constexpr int32_t YBS_BIND_ACCEPT = 3;

// GetAction results.
constexpr int32_t YBS_ACTION_NONE = 0;
constexpr int32_t YBS_ACTION_DISCONNECT = 1;
constexpr int32_t YBS_ACTION_WIRED_UPGRADE = 4;
constexpr int32_t YBS_ACTION_DEFECTIVE = 5;
constexpr int32_t YBS_ACTION_RETRY_UPGRADE = 6;

// Options bit 1: drop a frame whose sequence number repeats the previous one.
constexpr uint32_t YBS_OPTION_DROP_REPEATS = 2;

// Default time-outs, in milliseconds.
constexpr uint32_t YBS_DEFAULT_POLL_TIMEOUT = 4500;
constexpr uint32_t YBS_DEFAULT_WAKE_TIMEOUT = 250;
constexpr uint32_t YBS_DEFAULT_RESPONSE_TIMEOUT = 250;
// How long a waiting state lasts before its periodic action, and how often
// the action repeats.
constexpr uint32_t YBS_STATE_PERIOD = 5000;
// More upgrades than this in a row, without the device reaching
// DEVICE_STATE_RUNNING, make it defective.
constexpr uint32_t YBS_MAX_UPGRADES = 5;

class YBSDeviceData final : public YDKCounted<YOSInterface>
{
public:
    // A null clock is the system clock.
    YBSDeviceData(uint32_t productId, uint32_t deviceId, YBSClock* clock = nullptr);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetProductId() const { return m_productId; }
    uint32_t GetDeviceId() const { return m_deviceId; }

    void SetAddress(uint16_t address);
    uint16_t GetAddress();
    // A defective device stays defective; DEVICE_STATE_RUNNING clears the
    // upgrade count, DEVICE_STATE_UPGRADE_ENDED counts one more and the sixth
    // in a row makes the device defective instead.
    void SetState(uint32_t state);
    uint32_t GetState();
    // The address, then DEVICE_STATE_BIND_ACCEPTED.
    void BindDevice(uint16_t address);

    // 0 stands for each default.
    void SetTimeouts(uint32_t poll, uint32_t wake, uint32_t response);
    void GetTimeouts(uint32_t* poll, uint32_t* wake, uint32_t* response);
    void ModifyReadWriteOptions(uint32_t set, uint32_t clear);
    uint32_t GetOptions();
    // Clearing it also ends the upgrade (DEVICE_STATE_UPGRADE_ENDED).
    void SetUpgradeInProgress(bool inProgress);
    bool IsUpgradeInProgress();
    // Sending to the device failed for good.
    void SetDisconnect();
    bool IsDisconnected();
    // A frame or a poll of the device was seen; every 300th poll is logged.
    void SetPoll();
    uint32_t GetPollCount();

    // For a bind request; targeted means it named this hub.
    int32_t GetBindAction(bool targeted);
    // For every frame whose source address is the device's: false for a
    // defective device's frames and for a repeated sequence number while
    // YBS_OPTION_DROP_REPEATS is set. `frame` holds at least the header and
    // the group and identifier bytes.
    bool IsMessageValid(const uint8_t* frame);
    // What the periodic check should do about the device.
    int32_t GetAction();

    // One image per version, index i for the i-th; the files are read
    // without the record's lock.
    void LoadFirmware(const std::vector<uint32_t>& versions);
    // The image of that index, retained; false and null when there is none.
    bool GetFirmware(uint32_t index, YBSFirmware** out);

private:
    ~YBSDeviceData() override;

    const uint32_t m_productId;
    const uint32_t m_deviceId;
    YBSClock* const m_clock;
    std::recursive_mutex m_lock;
    uint16_t m_address;
    uint32_t m_state;
    uint32_t m_stateTime;
    bool m_disconnect;
    uint32_t m_lastPollTime;
    uint32_t m_pollCount;
    uint32_t m_pollTimeout;
    uint32_t m_wakeTimeout;
    uint32_t m_responseTimeout;
    uint16_t m_lastSequence;
    uint32_t m_options;
    bool m_upgradeInProgress;
    uint32_t m_upgradeCount;
    std::map<uint32_t, YDKPtr<YBSFirmware>> m_firmware;
};
