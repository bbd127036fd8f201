/*
 * Models a radio hub and its remote devices in memory and answers the host's frames from that
 * model. The simulator's callback hands each frame to _Answer, which splits hub commands from
 * frames meant for a device; the handlers change m_config or the device's entry and return the
 * answer frames, sent before m_lock is released. Calls from a test and the poll thread send frames
 * of their own through the same simulator. m_lock guards the changing state and is not recursive,
 * so code that runs under it, a device responder included, must not call a public method that
 * locks.
 */
#include "YBSVirtualHub.h"

#include "YBSMessage.h"

#include <algorithm>

namespace ybstest
{
namespace
{
// Lowest byte first, the top byte dropped: 0x01010007 gives 07 00 01.
std::vector<uint8_t> Low3(uint32_t product)
{
    return {uint8_t(product), uint8_t(product >> 8), uint8_t(product >> 16)};
}

void Append32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

void AppendVersion(std::vector<uint8_t>& bytes, uint32_t version)
{
    uint8_t field[4];
    YBSPutVersion(field, version);
    bytes.insert(bytes.end(), field, field + 4);
}

uint16_t U16At(const Frame& frame, size_t offset)
{
    return YBSGetU16(&frame[offset]);
}
} // namespace

// The responder can run as soon as it is set, so m_config has to be filled by then. It takes
// m_lock itself, which is why _Answer and its helpers do not.
VirtualHub::VirtualHub(int fd, const VirtualHubConfig& config) : m_config(config)
{
    m_simulator = std::make_unique<HubSimulator>(fd);
    // The simulator outlives the pointer while its thread ends.
    HubSimulator* wire = m_simulator.get();
    // Captures the raw pointer because m_simulator may already be null when a last frame is
    // handled during the reset in the destructor. The returned list is empty as the answers were
    // sent inside the callback.
    m_simulator->SetResponder([this, wire](const Frame& frame) {
        // The answers go out under the model's lock, as the frames a test
        // makes a device send do: a test that saw a device answer (voting
        // open, say) and makes it send more gets its frames after that
        // answer, as a device's own frames follow its answer on the radio.
        std::lock_guard<std::mutex> guard(m_lock);
        wire->Send(_Answer(frame));
        return std::vector<Frame>();
    });
}

VirtualHub::~VirtualHub()
{
    {
        // Set under the lock so that the poll thread cannot check the flag, miss the notification
        // and then sleep a whole period more.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopPolls = true;
    }
    m_pollWake.notify_all();
    // Joined without the lock, which _Poll must take again to leave its wait, and before the
    // simulator goes, since _Poll sends through it. The thread exists only if a polling device was
    // added.
    if (m_poller.joinable())
        m_poller.join();
    // Also done without the lock: a responder call still running may be waiting for it.
    m_simulator.reset();
}

// Low 16 bits of the hub's identifier. Nothing changes m_config.deviceId after construction, so
// this and HubAddress need no lock.
uint16_t VirtualHub::Pan() const
{
    return static_cast<uint16_t>(m_config.deviceId);
}

// Bits 16 to 23 of the identifier become the high byte and the low byte is 0: 0x12345678 gives
// 0x34, then 0x3400.
uint16_t VirtualHub::HubAddress() const
{
    return static_cast<uint16_t>(((m_config.deviceId >> 16) & 0xFF) << 8);
}

bool VirtualHub::InBootloader()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_config.bootloader;
}

uint32_t VirtualHub::Version()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_config.version;
}

uint8_t VirtualHub::Channel()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_channel;
}

uint32_t VirtualHub::ProgrammingAttempts()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_attempts;
}

void VirtualHub::AddDevice(const VirtualDevice& device)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Replaces a device of the same identifier whole, with its address, sequence number and
    // counters. One poll thread serves all devices; it starts with the first that polls and waits
    // for m_lock until this call returns.
    m_devices[device.deviceId] = device;
    if (device.polls && !m_poller.joinable())
        m_poller = std::thread([this] { _Poll(); });
}

// The payload is the PAN and then the device's address, low bytes first; PAN 0x5678 and address
// 0x0102 give 78 56 02 01. It reads no state that changes, so ReportPoll may call it without the
// lock.
Frame VirtualHub::_PollReport(uint16_t address) const
{
    return MakeFrame(YBS_GROUP_HUB, YBS_MSG_DEVICE_POLLED_2, HubAddress(), HubAddress(),
                     {uint8_t(Pan()), uint8_t(Pan() >> 8), uint8_t(address), uint8_t(address >> 8)}, Pan());
}

void VirtualHub::_Poll()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // wait_for gives the predicate's value: false after a full period, which runs the body, and
    // true once the destructor has set the flag, which ends the thread. The lock is free only
    // during the wait, so reports are built and sent under it.
    while (!m_pollWake.wait_for(guard, kVirtualPollPeriod, [this] { return m_stopPolls; }))
    {
        // Only an address the host has used: a poll from one it does not
        // know yet would be a rogue device's.
        std::vector<Frame> reports;
        for (const auto& entry : m_devices)
            if (entry.second.polls && entry.second.addressed && entry.second.address != 0 && !entry.second.silent)
                reports.push_back(_PollReport(entry.second.address));
        if (!reports.empty())
            m_simulator->Send(reports);
    }
}

// Returns a copy, a snapshot that later frames do not change. An identifier not yet in the map
// gets a default entry, here and in the other calls that index m_devices.
VirtualDevice VirtualHub::Device(uint32_t deviceId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_devices[deviceId];
}

void VirtualHub::SetDeviceSilent(uint32_t deviceId, bool silent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices[deviceId].silent = silent;
}

// Sends nothing, yet uses up a sequence number, so a frame the device sends later has a different
// one from the frame returned here.
Frame VirtualHub::DeviceFrame(uint32_t deviceId, uint8_t group, uint8_t identifier,
                              const std::vector<uint8_t>& payload)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return _FromDevice(m_devices[deviceId], group, identifier, payload);
}

// The payload is 13 bytes: two zeros, three of the product, four of the device identifier and four
// of the target. Asking to bind gives up the present address, so _ByAddress no longer finds the
// device until a bind accept sets a new one.
Frame VirtualHub::_BindRequest(VirtualDevice& device, uint32_t target)
{
    std::vector<uint8_t> payload = {0, 0};
    const std::vector<uint8_t> low = Low3(device.product);
    payload.insert(payload.end(), low.begin(), low.end());
    Append32(payload, device.deviceId);
    Append32(payload, target);
    // A device without an address yet speaks from 0xFFFE.
    device.address = 0;
    device.addressed = false;
    ++device.sequence;
    return MakeFrame(YBS_GROUP_BINDING, YBS_MSG_BIND_REQUEST, YBS_ADDRESS_UNASSIGNED, HubAddress(), payload,
                     YBS_PAN_BROADCAST, false, device.sequence);
}

// Asks even when the device has an address, which it then loses; RequestBindUntilBound leaves such
// a device alone.
void VirtualHub::RequestBind(uint32_t deviceId, uint32_t target)
{
    Frame frame;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        frame = _BindRequest(m_devices[deviceId], target);
    }
    m_simulator->Send({frame});
}

bool VirtualHub::RequestBindUntilBound(uint32_t deviceId, uint32_t target)
{
    // The request goes out under the model's lock, so that an accept the
    // hub is handling cannot slip in between the check and the request.
    std::lock_guard<std::mutex> guard(m_lock);
    VirtualDevice& device = m_devices[deviceId];
    // Leaves before _BindRequest, which would clear the address and take a sequence number.
    if (device.address != 0)
        return false;
    m_simulator->Send({_BindRequest(device, target)});
    return true;
}

void VirtualHub::SendData(uint32_t deviceId, uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload)
{
    // Numbered and sent under the lock: a device's frames go out in order.
    std::lock_guard<std::mutex> guard(m_lock);
    m_simulator->Send({_FromDevice(m_devices[deviceId], group, identifier, payload)});
}

void VirtualHub::SendPackets(uint32_t deviceId, const std::vector<RemotePacket>& packets)
{
    std::vector<Frame> frames;
    std::lock_guard<std::mutex> guard(m_lock);
    VirtualDevice& device = m_devices[deviceId];
    // The third byte, L, is skipped and the payload is whatever follows it: {0x10, 0x02, 0x05,
    // 0xAA} goes out with the one byte AA. A packet without all three leading bytes is left out.
    for (const RemotePacket& packet : packets)
        if (packet.size() >= 3)
            frames.push_back(
                _FromDevice(device, packet[0], packet[1], std::vector<uint8_t>(packet.begin() + 3, packet.end())));
    m_simulator->Send(frames);
}

void VirtualHub::SetDeviceResponder(uint32_t deviceId, RemoteResponder responder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Kept apart from m_devices, so it may be set before the device is added and survives
    // AddDevice replacing it. An empty function brings the default answers back.
    m_responders[deviceId] = std::move(responder);
}

void VirtualHub::ReportPoll(uint16_t address)
{
    m_simulator->Send({_PollReport(address)});
}

void VirtualHub::SendFrame(const Frame& frame)
{
    m_simulator->Send({frame});
}

Frame VirtualHub::_FromDevice(VirtualDevice& device, uint8_t group, uint8_t identifier,
                              const std::vector<uint8_t>& payload)
{
    // Each frame of a device takes its next sequence number; the host drops repeats.
    ++device.sequence;
    return MakeFrame(group, identifier, device.address, HubAddress(), payload, Pan(), true, device.sequence);
}

Frame VirtualHub::_HubFrame(const Frame& command, uint8_t group, uint8_t identifier,
                            const std::vector<uint8_t>& payload)
{
    // The hub answers from the address the command went to.
    return MakeFrame(group, identifier, U16At(command, YBS_FRAME_DESTINATION), 0, payload,
                     U16At(command, YBS_FRAME_PAN));
}

// Address 0 means unbound and matches nothing; otherwise a frame to 0 would reach the first device
// without an address.
VirtualDevice* VirtualHub::_ByAddress(uint16_t address)
{
    for (auto& entry : m_devices)
        if (entry.second.address == address && address != 0)
            return &entry.second;
    return nullptr;
}

std::vector<uint8_t> VirtualHub::_DeviceInfo(const VirtualDevice& device)
{
    if (!device.info.empty())
        return device.info;
    std::vector<uint8_t> payload = Low3(device.product);
    Append32(payload, device.deviceId);
    const size_t count = device.bootloader ? 0 : device.versions.size();
    // The low four bits count the versions and 0x10 is set outside the bootloader. Two versions
    // give 0x12 and a payload of 3 + 4 + 1 + 2 * 8 = 24 bytes; a device in its bootloader gives 0
    // and 8 bytes.
    payload.push_back(static_cast<uint8_t>((device.bootloader ? 0 : 0x10) | (count & 0x0F)));
    for (size_t i = 0; i < count; ++i)
    {
        AppendVersion(payload, device.versions[i]);
        Append32(payload, 0);
    }
    return payload;
}

std::vector<Frame> VirtualHub::_Answer(const Frame& frame)
{
    // A silent hub also leaves the devices untouched: no frame is counted and no address is set.
    if (m_config.silent)
        return {};
    const uint8_t group = frame[YBS_FRAME_GROUP];
    const uint8_t identifier = frame[YBS_FRAME_IDENTIFIER];
    // A wake request has the hub's group but names a device by its destination, so it takes the
    // device path.
    if ((group == YBS_GROUP_HUB && identifier != YBS_MSG_WAKE_REQUEST) || group == YBS_GROUP_HUB_BOOTLOADER)
        return _AnswerHub(frame);
    return _AnswerDevice(frame);
}

// Answers from the state the hub is in, running or bootloader, and a command may switch it for the
// next frame. Answers with data use the command's low five bits as identifier, so 0xC6 is answered
// by 0x06; the rest get a status holding the command and a cause, 0 when taken.
std::vector<Frame> VirtualHub::_AnswerHub(const Frame& frame)
{
    const uint8_t group = frame[YBS_FRAME_GROUP];
    const uint8_t identifier = frame[YBS_FRAME_IDENTIFIER];
    const uint8_t* payload = &frame[YBS_FRAME_PAYLOAD];
    auto status = [&](uint8_t statusGroup, uint8_t cause) {
        return std::vector<Frame>{_HubFrame(frame, statusGroup, YBS_MSG_STATUS, {identifier, cause})};
    };
    if (!m_config.bootloader)
    {
        // A running hub does not answer the bootloader's group at all.
        if (group != YBS_GROUP_HUB)
            return {};
        switch (identifier)
        {
        case 0xC6:
        {
            std::vector<uint8_t> info = Low3(m_config.product);
            Append32(info, m_config.deviceId);
            info.push_back(0);
            AppendVersion(info, m_config.version);
            return {_HubFrame(frame, YBS_GROUP_HUB, 0x06, info)};
        }
        case 0xC4:
        {
            // The third byte is the number of energies, each following as two bytes, low byte
            // first; the five default ones make 13 bytes.
            std::vector<uint8_t> scan = {0, 0, static_cast<uint8_t>(m_config.energies.size())};
            for (uint16_t energy : m_config.energies)
            {
                scan.push_back(uint8_t(energy));
                scan.push_back(uint8_t(energy >> 8));
            }
            return {_HubFrame(frame, YBS_GROUP_HUB, 0x04, scan)};
        }
        case 0x85:
            m_channel = payload[0];
            return status(YBS_GROUP_HUB, 0);
        case 0x28:
            // The status still goes out in the hub's group; from the next frame on the bootloader
            // part below answers.
            m_config.bootloader = true;
            return status(YBS_GROUP_HUB, 0);
        default:
            return status(YBS_GROUP_HUB, 0);
        }
    }
    // The bootloader knows only its product and how to take an image.
    if (group == YBS_GROUP_HUB)
        return identifier == 0x82 ? status(YBS_GROUP_HUB_BOOTLOADER, 0) : status(YBS_GROUP_HUB, 1);
    // Only the bootloader's own group gets here. A 0x82 in the hub's group was answered above and
    // does not count as a programming attempt.
    switch (identifier)
    {
    case 0xC1:
        return {_HubFrame(frame, YBS_GROUP_HUB_BOOTLOADER, 0x01, Low3(m_config.product))};
    case 0x82:
        ++m_attempts;
        return status(YBS_GROUP_HUB_BOOTLOADER, 0);
    case 0xC3:
        // Echoes the first two payload bytes; the block's data is not kept.
        return {_HubFrame(frame, YBS_GROUP_HUB_BOOTLOADER, 0x03, {payload[0], payload[1]})};
    case 0xC4:
    {
        // Only remembered here. Version() changes when 0x25 starts the image, so 0xC4 has to come
        // before it.
        m_newVersion = YBSGetVersion(payload + 4);
        const std::vector<uint8_t> result = {static_cast<uint8_t>(m_config.failVerify ? 1 : 0), payload[0], payload[1],
                                             payload[2], payload[3]};
        return {_HubFrame(frame, YBS_GROUP_HUB_BOOTLOADER, 0x04, result)};
    }
    case 0x25:
        m_config.bootloader = false;
        m_config.version = m_newVersion;
        return status(YBS_GROUP_HUB_BOOTLOADER, 0);
    default:
        return status(YBS_GROUP_HUB_BOOTLOADER, 1);
    }
}

// Finds the device, updates its entry and returns the delivery report followed by the device's own
// answer, if it has one. The order matters, as the host sees the frames in this sequence.
std::vector<Frame> VirtualHub::_AnswerDevice(const Frame& frame)
{
    const uint8_t group = frame[YBS_FRAME_GROUP];
    const uint8_t identifier = frame[YBS_FRAME_IDENTIFIER];
    const uint8_t* payload = &frame[YBS_FRAME_PAYLOAD];
    const uint16_t destination = U16At(frame, YBS_FRAME_DESTINATION);
    const uint16_t hub = HubAddress();
    // Reported for the device by the hub, so it takes none of the device's sequence numbers.
    auto delivered = [&](uint16_t address) {
        return MakeFrame(YBS_GROUP_HUB, YBS_MSG_TRANSMIT_STATUS, address, hub, {0}, Pan());
    };

    if (group == YBS_GROUP_BINDING && identifier == YBS_MSG_BIND_ACCEPT)
    {
        // Looked up by identifier, since a device waiting for its accept has no address to be
        // found by.
        const uint32_t deviceId = YBSGetU32(payload + 6);
        const auto found = m_devices.find(deviceId);
        if (found == m_devices.end() || found->second.silent)
            return {};
        VirtualDevice& device = found->second;
        device.address = YBSGetU16(payload + 2);
        // The accept itself does not count as being spoken to: polls start only after a later
        // frame to the new address.
        device.addressed = false;
        return {delivered(device.address), _FromDevice(device, YBS_GROUP_BINDING, 0x02, {})};
    }
    VirtualDevice* device = _ByAddress(destination);
    if (device == nullptr || device->silent)
        return {};
    // Done before the cases below, so wake requests and ignored firmware frames count too and also
    // let the polls begin.
    ++device->framesTaken;
    device->addressed = true;
    if (group == YBS_GROUP_HUB && identifier == YBS_MSG_WAKE_REQUEST)
        return {MakeFrame(YBS_GROUP_HUB, YBS_MSG_DEVICE_POLLED, destination, hub,
                          {uint8_t(Pan()), uint8_t(Pan() >> 8), uint8_t(destination), uint8_t(destination >> 8)},
                          Pan())};

    if (group == YBS_GROUP_DEVICE_FIRMWARE && device->ignoresFirmware)
        return {};
    std::vector<Frame> answers = {delivered(destination)};
    if (group == YBS_GROUP_BINDING)
    {
        switch (identifier)
        {
        case 0xC3:
            // A device holding its information back still answers the acknowledgement.
            answers.push_back(device->holdsInfo
                                  ? _FromDevice(*device, YBS_GROUP_BINDING, YBS_MSG_STATUS, {0xC3, 0})
                                  : _FromDevice(*device, YBS_GROUP_BINDING, 0x03, _DeviceInfo(*device)));
            break;
        case 0x4E:
            ++device->unbinds;
            // The delivery report was built above with the old address and is the only answer;
            // later frames to that address find no device.
            device->address = 0;
            device->addressed = false;
            break;
        case 0x45:
            ++device->bootloaderSwitches;
            device->bootloader = true;
            break;
        default:
            break;
        }
        return answers;
    }
    if (group == YBS_GROUP_DEVICE_FIRMWARE)
    {
        switch (identifier)
        {
        case 0x82:
            answers.push_back(_FromDevice(*device, group, YBS_MSG_STATUS, {0x82, 0}));
            break;
        case 0xC3:
            // Keeps each block number in order of arrival, repeats included, so a test can see
            // what was sent again.
            device->blocks.push_back(YBSGetU16(payload));
            answers.push_back(_FromDevice(*device, group, 0x03, {payload[0], payload[1]}));
            break;
        case 0xC4:
            ++device->verifies;
            answers.push_back(_FromDevice(*device, group, 0x04, {static_cast<uint8_t>(device->failVerify ? 1 : 0)}));
            break;
        case 0x45:
            ++device->runs;
            // The device reports its versions again, the same list as before: taking an image does
            // not change it.
            device->bootloader = false;
            break;
        default:
            break;
        }
        return answers;
    }
    // Its own traffic: answered by its responder, or by the same group when
    // the identifier asks for it.
    const auto responder = m_responders.find(device->deviceId);
    if (responder != m_responders.end() && responder->second)
    {
        const uint8_t length = frame[YBS_FRAME_LENGTH];
        // Copies from the group byte on, giving the responder [group, command, L, payload]. The
        // length is capped at the largest payload, so a bigger L cannot carry the copy past the
        // payload field; the L byte itself is passed on as it came.
        const RemotePacket host(frame.begin() + YBS_FRAME_GROUP,
                                frame.begin() + YBS_FRAME_PAYLOAD + std::min<size_t>(length, YBS_FRAME_MAX_PAYLOAD));
        for (const RemotePacket& packet : responder->second(host))
            if (packet.size() >= 3)
                answers.push_back(_FromDevice(*device, packet[0], packet[1],
                                              std::vector<uint8_t>(packet.begin() + 3, packet.end())));
        return answers;
    }
    // For example, 0x82 is answered by an empty 0x02 in the same group when a response is
    // required; otherwise the delivery report goes alone.
    if (YBSGetAnswerRequirements(identifier, group) & NEED_RESPONSE)
        answers.push_back(_FromDevice(*device, group, static_cast<uint8_t>(identifier & 0x1F), {}));
    return answers;
}
} // namespace ybstest
