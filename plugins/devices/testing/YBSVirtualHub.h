// A virtual radio hub with virtual remote devices behind it, on the far end
// of a socketpair (a HubSimulator answering from this model). The hub
// answers its set-up commands, scans energies, runs its bootloader and takes
// a new image block by block; the devices ask to bind, confirm, tell their
// firmware, answer wake requests and take their own images over the radio.
// Tests make the devices speak (bind requests, polls, data) and read the
// model's state back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "YBSHubSimulator.h"

namespace ybstest
{
struct VirtualHubConfig
{
    uint32_t product = 0x01010007;
    // PAN 0x5678, hub address 0x3400.
    uint32_t deviceId = 0x12345678;
    uint32_t version = 0x01020105;
    bool bootloader = false;
    std::vector<uint16_t> energies = {40, 10, 30, 20, 50};
    // The verify of a new image fails.
    bool failVerify = false;
    // Answers nothing at all.
    bool silent = false;
};

struct VirtualDevice
{
    uint32_t product = 0;
    uint32_t deviceId = 0;
    // Image versions the device reports; bootloader: reports none.
    std::vector<uint32_t> versions;
    bool bootloader = false;
    uint16_t address = 0;
    uint8_t sequence = 0;
    // What the device went through.
    std::vector<uint16_t> blocks;
    uint32_t unbinds = 0;
    uint32_t runs = 0;
    uint32_t bootloaderSwitches = 0;
    uint32_t verifies = 0;
    // Frames addressed to the device that the hub took, of any kind.
    uint32_t framesTaken = 0;
    bool failVerify = false;
    // Stays silent to everything.
    bool silent = false;
    // Takes the radio's firmware frames without a word (not even the hub's
    // delivery report): the test answers for it.
    bool ignoresFirmware = false;
    // Answers the bind acknowledgement with a status instead of its device
    // information, which the test sends later.
    bool holdsInfo = false;
    // Sent as its device information instead of the real one, when not empty.
    std::vector<uint8_t> info;
    // Polls the hub every kVirtualPollPeriod while bound, as a running
    // device does, once the host has spoken to it at its address; the hub
    // reports each poll. Without polls the host drops a device that stays
    // quiet for its poll time-out.
    bool polls = false;
    // The host has sent it a frame since it was bound.
    bool addressed = false;
};

constexpr std::chrono::milliseconds kVirtualPollPeriod{500};

// A device's answers to the host's packets of its own groups (not binding
// or firmware): packets [group, command, L, payload], each sent as one
// frame from the device. Called under the hub's lock; it must not call the
// hub.
typedef std::vector<uint8_t> RemotePacket;
typedef std::function<std::vector<RemotePacket>(const RemotePacket& host)> RemoteResponder;

class VirtualHub
{
public:
    VirtualHub(int fd, const VirtualHubConfig& config);
    ~VirtualHub();

    HubSimulator& Simulator() { return *m_simulator; }
    uint16_t Pan() const;
    uint16_t HubAddress() const;
    // The hub's state, as the last set-up left it.
    bool InBootloader();
    uint32_t Version();
    uint8_t Channel();
    uint32_t ProgrammingAttempts();

    // A device behind the hub, by its device identifier.
    void AddDevice(const VirtualDevice& device);
    VirtualDevice Device(uint32_t deviceId);
    void SetDeviceSilent(uint32_t deviceId, bool silent);

    // Frames a device sends of its own accord.
    void RequestBind(uint32_t deviceId, uint32_t target = 0xFFFFFFFF);
    // Asks only while the device has no address, as a device waiting for
    // its bind accept asks again; false when it has one.
    bool RequestBindUntilBound(uint32_t deviceId, uint32_t target = 0xFFFFFFFF);
    void SendData(uint32_t deviceId, uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload);
    // Packets [group, command, L, payload] of a device, one frame each; a
    // packet shorter than its L goes with the bytes it has.
    void SendPackets(uint32_t deviceId, const std::vector<RemotePacket>& packets);
    // In place of the default answers (the same group, command & 0x1F, no
    // payload) to the device's own traffic.
    void SetDeviceResponder(uint32_t deviceId, RemoteResponder responder);
    void ReportPoll(uint16_t address);
    void SendFrame(const Frame& frame);
    // The next frame a device would send, as bytes.
    Frame DeviceFrame(uint32_t deviceId, uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload);

private:
    // Called under m_lock, as are the helpers below.
    std::vector<Frame> _Answer(const Frame& frame);
    std::vector<Frame> _AnswerHub(const Frame& frame);
    std::vector<Frame> _AnswerDevice(const Frame& frame);
    Frame _HubFrame(const Frame& command, uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload);
    Frame _FromDevice(VirtualDevice& device, uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload);
    VirtualDevice* _ByAddress(uint16_t address);
    Frame _PollReport(uint16_t address) const;
    // The polls of the devices that poll, until the hub goes.
    void _Poll();
    std::vector<uint8_t> _DeviceInfo(const VirtualDevice& device);
    Frame _BindRequest(VirtualDevice& device, uint32_t target);

    std::mutex m_lock;
    VirtualHubConfig m_config;
    std::map<uint32_t, VirtualDevice> m_devices;
    std::map<uint32_t, RemoteResponder> m_responders;
    uint8_t m_channel = 0xFF;
    uint32_t m_attempts = 0;
    uint32_t m_newVersion = 0;
    std::unique_ptr<HubSimulator> m_simulator;
    std::condition_variable m_pollWake;
    bool m_stopPolls = false;
    std::thread m_poller;
};
} // namespace ybstest
