/*
 * Builds the packets of the simulated pen and tablet and answers what the host sends them. A host
 * packet enters through SimRemote::Answer, which logs it under m_lock, replies to the device
 * information request itself and hands the rest to the device's _Answer while still holding that
 * lock. RemoteEnd does the transport: its thread cuts the byte stream from the descriptor into
 * host packets, passes them to Answer and writes the replies back. Its sending methods may also be
 * called by other threads, and m_writeLock keeps their bytes from mixing with those replies.
 */
#include "YBSSimRemote.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace ybstest
{
namespace
{
// The low byte goes first, so 0x1234 becomes 0x34, 0x12. Bits above 16 are dropped, which turns a
// negative coordinate into 16-bit two's complement: -1 becomes 0xFF, 0xFF.
void Put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// Deltas to the points before point i, newest first.
std::vector<SimPoint> DeltasBefore(const std::vector<SimPoint>& points, size_t i, uint32_t most)
{
    std::vector<SimPoint> deltas;
    // The bound k < i keeps the walk from passing point 0: with i = 2 and most = 3 it yields point
    // 2 minus point 1, then point 1 minus point 0, and stops at two.
    for (size_t k = 0; k < most && k < i; ++k)
        deltas.push_back(SimPoint{points[i - k].x - points[i - k - 1].x, points[i - k].y - points[i - k - 1].y});
    return deltas;
}
} // namespace

Packet MakeRemotePacket(uint8_t group, uint8_t command, const std::vector<uint8_t>& payload)
{
    Packet packet(3 + payload.size());
    packet[0] = group;
    packet[1] = command;
    // The length is a single byte, so a payload must not exceed 255 bytes if the receiver is to
    // find the packet's end.
    packet[2] = uint8_t(payload.size());
    std::copy(payload.begin(), payload.end(), packet.begin() + 3);
    return packet;
}

void SimRemote::SetFirmware(const std::vector<Firmware>& firmware)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_firmware = firmware;
}

// Takes no lock, because Answer calls it with m_lock held and a std::mutex cannot be locked twice
// by one thread.
Packet SimRemote::DeviceInfo() const
{
    std::vector<uint8_t> payload = {uint8_t(m_product), uint8_t(m_product >> 8), uint8_t(m_product >> 16)};
    for (int i = 0; i < 4; ++i)
        payload.push_back(uint8_t(m_deviceId >> (8 * i)));
    // The high nibble is fixed at 1 and the low one holds the number of entries, up to 15: two
    // entries give 0x12.
    payload.push_back(uint8_t(0x10 | (m_firmware.size() & 0x0F)));
    for (const Firmware& entry : m_firmware)
    {
        payload.push_back(entry.major);
        payload.push_back(entry.minor);
        Put16(payload, entry.build);
        // Two version bytes, two build bytes and these four zeros make up the 8 bytes of an entry.
        payload.insert(payload.end(), 4, 0);
    }
    return MakeRemotePacket(1, 3, payload);
}

// The lock is held until the answer is made, so an _Answer override reads the device's fields
// without locking and must not call a method that takes m_lock, such as CountReceived.
std::vector<Packet> SimRemote::Answer(const Packet& host)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Logged before it is looked at, so a packet that gets no answer still counts as received.
    m_received.push_back(host);
    if (host.size() >= 2 && host[0] == 1 && host[1] == 0xC3)
        return {DeviceInfo()};
    return _Answer(host);
}

std::vector<Packet> SimRemote::Received()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

size_t SimRemote::CountReceived(uint8_t group, uint8_t command)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return size_t(std::count_if(m_received.begin(), m_received.end(), [&](const Packet& p) {
        return p.size() >= 2 && p[0] == group && p[1] == command;
    }));
}

void SimPen::SetVersion(uint8_t major, uint8_t minor)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_version[0] = major;
    m_version[1] = minor;
}

Packet SimPen::PenReport(uint8_t pen, uint8_t bits, SimPoint at)
{
    std::vector<uint8_t> payload = {pen, bits};
    Put16(payload, uint32_t(at.x));
    Put16(payload, uint32_t(at.y));
    return MakeRemotePacket(2, 4, payload);
}

Packet SimPen::PenData(uint8_t pen, uint8_t sequence, SimPoint at, const std::vector<SimPoint>& deltas)
{
    // The low five bits carry the sequence and the top three the number of deltas: sequence 2 with
    // three deltas gives 0x62. More than seven deltas would not fit.
    std::vector<uint8_t> payload = {pen, uint8_t((sequence & 0x1F) | (deltas.size() << 5))};
    Put16(payload, uint32_t(at.x));
    Put16(payload, uint32_t(at.y));
    for (const SimPoint& delta : deltas)
    {
        // A delta has one signed byte per axis here, so steps must lie within -128 to 127. The
        // tablet's deltas have 16 bits.
        payload.push_back(uint8_t(int8_t(delta.x)));
        payload.push_back(uint8_t(int8_t(delta.y)));
    }
    return MakeRemotePacket(2, 6, payload);
}

Packet SimPen::Status(uint8_t b3, uint8_t b4, uint8_t b5)
{
    return MakeRemotePacket(2, 9, {b3, b4, b5});
}

Packet SimPen::Acknowledgement(uint8_t request, uint8_t status, const std::vector<uint8_t>& extra)
{
    std::vector<uint8_t> payload = {request, status};
    payload.insert(payload.end(), extra.begin(), extra.end());
    return MakeRemotePacket(2, 15, payload);
}

// A lost packet still uses up its sequence number, so the host sees a gap. With three points and
// packet 0 lost, the result is the first report, pen data with sequence 2 and two deltas, from
// which the lost point can be rebuilt, and the last report. A single point gives just the two
// reports.
std::vector<Packet> SimPen::Stroke(uint8_t pen, const std::vector<SimPoint>& points, uint32_t deltas,
                                   const SimLoss& lose)
{
    std::vector<Packet> packets;
    if (points.empty())
        return packets;
    packets.push_back(PenReport(pen, 1, points.front()));
    for (size_t i = 1; i < points.size(); ++i)
        if (!lose || !lose(i - 1))
            packets.push_back(PenData(pen, uint8_t(i & 0x1F), points[i], DeltasBefore(points, i, deltas)));
    packets.push_back(PenReport(pen, 0, points.back()));
    return packets;
}

std::vector<Packet> SimPen::_Answer(const Packet& host)
{
    if (host.size() < 2 || host[0] != 2)
        return {};
    switch (host[1])
    {
    case 0x81:
        // Atomic, since SetModeStatus writes it without taking m_lock.
        return {Acknowledgement(0x81, m_modeStatus.load())};
    case 0xC0:
        // Replies to these 0xC0 requests use the request's low bits as their command: 0xC0 is
        // answered by 0, 0xC2 by 2 and 0xC9 by 9.
        return {MakeRemotePacket(2, 0, {m_version[0], m_version[1]})};
    case 0xC2:
        return {MakeRemotePacket(2, 2, {1})};
    case 0xC9:
        return {Status(0, 0, 0)};
    default:
        // Requests that want an answer get their acknowledgement.
        if ((host[1] >= 0x80 && host[1] <= 0x9F) || host[1] >= 0xC0)
            return {Acknowledgement(host[1], 0)};
        // Commands below 0x80 and from 0xA0 to 0xBF are left without a reply.
        return {};
    }
}

void SimTablet::SetSize(uint16_t width, uint16_t height)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_size[0] = width;
    m_size[1] = height;
}

void SimTablet::SetVersion(uint8_t major, uint8_t minor)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_version[0] = major;
    m_version[1] = minor;
    // Makes the tablet answer version requests again after SetNoVersion.
    m_hasVersion = true;
}

Packet SimTablet::PenReport(uint16_t pen, uint8_t bits, SimPoint at)
{
    std::vector<uint8_t> payload;
    Put16(payload, uint32_t(at.x));
    payload.push_back(bits);
    Put16(payload, uint32_t(at.y));
    Put16(payload, pen);
    return MakeRemotePacket(6, 4, payload);
}

Packet SimTablet::PenData(uint16_t pen, uint8_t bits, uint8_t sequence, SimPoint at,
                          const std::vector<SimPoint>& deltas)
{
    std::vector<uint8_t> payload;
    Put16(payload, uint32_t(at.x));
    payload.push_back(bits);
    Put16(payload, uint32_t(at.y));
    Put16(payload, pen);
    payload.push_back(uint8_t((sequence & 0x1F) | (deltas.size() << 5)));
    for (const SimPoint& delta : deltas)
    {
        Put16(payload, uint32_t(delta.x));
        Put16(payload, uint32_t(delta.y));
    }
    return MakeRemotePacket(6, 6, payload);
}

Packet SimTablet::PadChange(uint32_t button, bool pressed)
{
    // Button 3 pressed gives the payload 4, 5. PadState carries the same payload and differs only
    // in its command.
    return MakeRemotePacket(6, 7, {uint8_t(pressed ? 4 : 0), uint8_t(2 * button - 1)});
}

Packet SimTablet::PadState(uint32_t button, bool pressed)
{
    return MakeRemotePacket(6, 5, {uint8_t(pressed ? 4 : 0), uint8_t(2 * button - 1)});
}

Packet SimTablet::Status(uint8_t b4)
{
    return MakeRemotePacket(6, 9, {0, b4});
}

std::vector<Packet> SimTablet::Stroke(uint16_t pen, const std::vector<SimPoint>& points, uint32_t deltas,
                                      const SimLoss& lose)
{
    std::vector<Packet> packets;
    if (points.empty())
        return packets;
    packets.push_back(PenReport(pen, 4, points.front()));
    for (size_t i = 1; i < points.size(); ++i)
        if (!lose || !lose(i - 1))
            packets.push_back(PenData(pen, 4, uint8_t((i - 1) & 0x1F), points[i], DeltasBefore(points, i, deltas)));
    packets.push_back(PenReport(pen, 0, points.back()));
    return packets;
}

std::vector<Packet> SimTablet::_Answer(const Packet& host)
{
    if (host.size() < 2 || host[0] != 6)
        return {};
    switch (host[1])
    {
    case 0xC0:
        if (!m_hasVersion)
            return {};
        return {MakeRemotePacket(6, 0, {m_version[0], m_version[1]})};
    case 0xC8:
    {
        // The default size of 4000 by 3000 gives 0, 0xA0, 0x0F, 0xB8, 0x0B.
        std::vector<uint8_t> payload = {0};
        Put16(payload, m_size[0]);
        Put16(payload, m_size[1]);
        return {MakeRemotePacket(6, 8, payload)};
    }
    case 0x98:
        return {MakeRemotePacket(6, 15, {0x98, m_numberStatus.load()})};
    default:
        if ((host[1] >= 0x80 && host[1] <= 0x9F) || host[1] >= 0xC0)
            return {MakeRemotePacket(6, 15, {host[1], 0})};
        return {};
    }
}

RemoteEnd::RemoteEnd(int fd, SimRemote* device) : m_fd(fd), m_device(device)
{
    // Started in the body, once the other members are initialised. The device must outlive the
    // thread.
    m_thread = std::thread([this] { _Run(); });
}

RemoteEnd::~RemoteEnd()
{
    Close();
}

// The thread is joined before the descriptor is closed, so it never polls or reads a closed one;
// it notices m_stop after a poll of at most 5 ms. Setting m_fd to -1 turns later sends into no-ops
// and makes a second call harmless.
void RemoteEnd::Close()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> guard(m_writeLock);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void RemoteEnd::SendBytes(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_writeLock);
    // A write may take only part of the bytes, so it is repeated from where it ended. On an error
    // the rest is dropped.
    for (size_t done = 0; m_fd >= 0 && done < bytes.size();)
    {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void RemoteEnd::Send(const Packet& packet)
{
    SendBytes(packet);
}

void RemoteEnd::Send(const std::vector<Packet>& packets)
{
    // Joined into one buffer so that the whole list goes out under one lock and no answer from the
    // thread lands in the middle of a stroke.
    std::vector<uint8_t> bytes;
    for (const Packet& packet : packets)
        bytes.insert(bytes.end(), packet.begin(), packet.end());
    SendBytes(bytes);
}

void RemoteEnd::_Run()
{
    std::vector<uint8_t> pending;
    while (!m_stop.load())
    {
        pollfd p = {m_fd, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0 || (p.revents & POLLIN) == 0)
            continue;
        uint8_t bytes[512];
        const ssize_t n = ::read(m_fd, bytes, sizeof(bytes));
        if (n <= 0)
            return;
        pending.insert(pending.end(), bytes, bytes + n);
        // Host packets: header, payload, padded to four bytes.
        while (pending.size() >= 3)
        {
            const size_t length = 3 + pending[2];
            // Only an empty payload is padded: [1, 0xC3, 0] has length 3 but takes 4 bytes from
            // the stream. The device gets the packet without the padding.
            const size_t wire = std::max<size_t>(length, 4);
            // The rest of the packet has not arrived yet; what is there stays in pending for the
            // next read.
            if (pending.size() < wire)
                break;
            const Packet host(pending.begin(), pending.begin() + long(length));
            pending.erase(pending.begin(), pending.begin() + long(wire));
            if (m_device != nullptr)
                Send(m_device->Answer(host));
        }
    }
}
} // namespace ybstest
