/*
 * Plays a capture bar on the far end of a socket: one thread cuts the host's byte stream into
 * packets and answers them from the configuration, and a second one streams the stored ink while
 * the first goes on listening. Tests send pen reports of their own between these and read back
 * what the host sent. m_lock guards the state and is taken before m_writeLock, which keeps the
 * bytes of one message together on the socket. The connection class at the end makes a new bar at
 * each successful open and ends it at close.
 */
#include "YBSSimBar.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "YBSCrc32.h"
#include "YBSSocketConnection.h"

namespace ybstest
{
namespace
{
// Host packets are as long as their command byte says, except the status
// request, which carries one filler byte less.
size_t HostPacketLength(uint8_t command) { return command == 0x53 ? 4 : size_t(command & 0x0F) + 2; }

// Covers each address the two address bytes of a memory packet can name.
constexpr size_t kMemorySize = 0x10000;
constexpr size_t kTransferPiece = 64;
// A transfer held back at its stop point sends a byte this often.
constexpr int kHeldBackPauseMs = 100;
// Holds no check byte, since _SendLocked appends it.
const std::vector<uint8_t> kAck = {0x44, 0x55, 0, 0, 0};

// XOR of the first `count` bytes. For 51 55 it is 04, so that packet travels as 51 55 04.
uint8_t Check(const std::vector<uint8_t>& bytes, size_t count)
{
    uint8_t check = 0;
    for (size_t i = 0; i < count; ++i)
        check ^= bytes[i];
    return check;
}
} // namespace

std::string SimBar::Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char piece[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(piece, sizeof(piece), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += piece;
    }
    return text;
}

SimBar::SimBar(int fd, const SimBarConfig& config) : m_fd(fd), m_config(config)
{
    // The memory must stand before the thread starts, which may answer a memory read at once.
    _BuildMemory();
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { _Run(); });
}

// Ends both threads before any descriptor is closed, so that neither can use a number the system
// has given to something else. The bar owns the socket it was given and closes it here.
SimBar::~SimBar()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    if (m_wake[1] >= 0 && ::write(m_wake[1], "x", 1) < 0)
    {
    }
    // This thread is joined first because it is the one that starts transfers; after it has ended
    // m_transfer can no longer change.
    m_thread.join();
    if (m_transfer.joinable())
        m_transfer.join();
    for (int fd : {m_wake[0], m_wake[1], m_fd})
        if (fd >= 0)
            ::close(fd);
}

// Rebuilds the memory from the new configuration, so bytes the host wrote are lost. Settings, the
// hello count and the programming results stay.
void SimBar::Reconfigure(const SimBarConfig& config)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_config = config;
    _BuildMemory();
}

// Lays the configuration out as the memory image that reads answer from, numbers with their high
// byte first: device id 0x01020304 becomes 01 02 03 04 at address 0. Outside the constructor the
// caller holds m_lock.
void SimBar::_BuildMemory()
{
    const SimBarConfig& c = m_config;
    m_memory.assign(kMemorySize, 0);
    for (int i = 0; i < 4; ++i)
        m_memory[size_t(i)] = uint8_t(c.deviceId >> (24 - 8 * i));
    for (int i = 0; i < 3; ++i)
        m_memory[size_t(4 + i)] = uint8_t(c.productId >> (16 - 8 * i));
    for (int i = 0; i < 8; ++i)
        m_memory[size_t(13 + i)] = c.placement[i];
    // The flag is inverted: 0 says the bar has memory.
    m_memory[0x4D] = c.hasMemory ? 0 : 1;
    m_memory[0x5E] = uint8_t(c.scratchpad >> 8);
    m_memory[0x5F] = uint8_t(c.scratchpad);
    // Stored ink sets the used size; without ink the configured number stands, so a test can claim
    // memory in use that holds nothing.
    if (!c.ink.empty())
        m_config.memoryUsed = uint32_t(c.ink.size());
}

// Collects bytes in `pending`, because a read may end in the middle of a packet or hold several.
// No lock is held between packets, as _TakeRaw and _Handle each take m_lock themselves.
void SimBar::_Run()
{
    std::vector<uint8_t> pending;
    for (;;)
    {
        // The second descriptor is the destructor's wake-up. Its byte is never read, so the pipe
        // stays readable and a later poll sees the stop too.
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stop)
                return;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        uint8_t bytes[64];
        const ssize_t got = ::recv(m_fd, bytes, sizeof(bytes), MSG_DONTWAIT);
        if (got <= 0)
        {
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
            {
                // The host end is gone: wait for the stop.
                pollfd wake = {m_wake[0], POLLIN, 0};
                ::poll(&wake, 1, -1);
                return;
            }
            continue;
        }
        pending.insert(pending.end(), bytes, bytes + got);
        while (!pending.empty())
        {
            // Asked before each packet, since the packet just handled may have announced a block:
            // in a read of 64 bytes, an 8-byte 0x16 packet can be followed by 56 bytes of data
            // that must not be taken for commands.
            const size_t raw = _TakeRaw(pending.data(), pending.size());
            if (raw > 0)
            {
                pending.erase(pending.begin(), pending.begin() + long(raw));
                continue;
            }
            // An incomplete packet stays in `pending` until the next read brings the rest.
            if (pending.size() < HostPacketLength(pending[0]))
                break;
            const size_t length = HostPacketLength(pending[0]);
            std::vector<uint8_t> packet(pending.begin(), pending.begin() + long(length));
            pending.erase(pending.begin(), pending.begin() + long(length));
            _Handle(packet);
        }
    }
}

// Notes sent bytes as a text line and as fixture chunks, while recording is on. The caller holds
// m_lock.
void SimBar::_Keep(const std::vector<uint8_t>& bytes, bool reply)
{
    if (!m_record)
        return;
    m_recording.push_back("< " + Hex(bytes));
    // A chunk holds at most 127 bytes.
    for (size_t at = 0; at < bytes.size(); at += 127)
    {
        const size_t length = std::min<size_t>(127, bytes.size() - at);
        // The header byte has the length in its low seven bits and the reply mark in the top one.
        // 130 bytes become chunks of 127 and 3 with headers 7F and 03, or FF and 83 for a reply.
        m_fixture.push_back(uint8_t(length | (reply ? 0x80 : 0)));
        m_fixture.insert(m_fixture.end(), bytes.begin() + long(at), bytes.begin() + long(at + length));
    }
}

// Appends the check byte, records the message and sends it. The caller holds m_lock, so the order
// in the recording is the order on the socket.
void SimBar::_SendLocked(std::vector<uint8_t> body, bool damage, bool reply)
{
    // Inverting all bits makes a check byte that can never be the right one.
    body.push_back(uint8_t(Check(body, body.size()) ^ (damage ? 0xFF : 0)));
    _Keep(body, reply);
    std::lock_guard<std::mutex> write(m_writeLock);
    size_t sent = 0;
    while (sent < body.size())
    {
        // A host end that is gone gives an error here instead of a SIGPIPE that would end the test
        // program. A short send goes on with the rest.
        const ssize_t n = ::send(m_fd, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

void SimBar::_Send(std::vector<uint8_t> body, bool damage)
{
    std::lock_guard<std::mutex> guard(m_lock);
    _SendLocked(std::move(body), damage, false);
}

// Records the packet, then answers it under m_lock. Unknown commands are recorded and get no
// answer.
void SimBar::_Handle(const std::vector<uint8_t>& packet)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_recording.push_back("> " + Hex(packet));
    m_received.push_back(packet);
    m_changed.notify_all();
    // A packet with a wrong check byte gets no answer, but it is already recorded and counts for
    // WaitForCommand.
    if (Check(packet, packet.size() - 1) != packet.back())
        return;
    const SimBarConfig& c = m_config;
    auto memory = [&](uint16_t address, uint8_t count) {
        std::vector<uint8_t> reply(12, 0);
        // With a wrong address configured only the address named in the reply changes; the data is
        // still that of the address asked for.
        const uint16_t named = c.wrongAddress >= 0 ? uint16_t(c.wrongAddress) : address;
        reply[0] = 0x1B;
        reply[1] = uint8_t(named >> 8);
        reply[2] = uint8_t(named);
        reply[3] = count;
        // At most 8 bytes fit the reply, and reading wraps at the end of the memory: 8 bytes from
        // 0xFFFC are its last four and its first four.
        for (uint8_t i = 0; i < count && i < 8; ++i)
            reply[4 + i] = m_memory[(size_t(address) + i) % kMemorySize];
        return reply;
    };
    switch (packet[0])
    {
    case 0x11:
        ++m_hellos;
        // Ignored hellos count as well: with 2, the third hello is the first one answered. A
        // negative number leaves all of them unanswered.
        if (c.ignoreHellos < 0 || m_hellos <= c.ignoreHellos)
            return;
        _SendLocked({0x21, 0x55}, false);
        return;
    case 0x53:
        _SendLocked({0x92, c.status, 0}, false);
        return;
    case 0x43:
        _SendLocked({0x23, c.mainMajor, c.mainMinor, c.pmCode}, false);
        return;
    case 0x33:
        _SendLocked({0xE2, c.dspMajor, c.dspMinor}, false);
        return;
    case 0x13:
    {
        const uint16_t address = uint16_t(packet[1] << 8 | packet[2]);
        // Puts a reply for the next address and an acknowledgement ahead of the right reply, so
        // the host has to pick out the one it asked for.
        if (c.strayReplies)
        {
            _SendLocked(memory(uint16_t(address + 1), packet[3]), false);
            _SendLocked({0x44, 0x55, 0, 0, 0}, false);
        }
        _SendLocked(memory(address, packet[3]), false);
        return;
    }
    case 0xF1:
        if (c.answerButtonTable)
        {
            std::vector<uint8_t> reply(15, 0x1E);
            std::copy(c.buttonCodes, c.buttonCodes + 14, reply.begin() + 1);
            _SendLocked(reply, false);
        }
        return;
    case 0x52:
        _SendLocked({0x45, uint8_t(c.memoryUsed >> 24), uint8_t(c.memoryUsed >> 16), uint8_t(c.memoryUsed >> 8),
                     uint8_t(c.memoryUsed), 0},
                    false);
        return;
    case 0x81:
    {
        // The lookup by count keeps a mere read from creating an entry, so Settings() shows only
        // what the host wrote. A setting never written reads as 0.
        const uint32_t v = m_settings.count(packet[1]) ? m_settings[packet[1]] : 0;
        std::vector<uint8_t> reply = {0x25, packet[1], uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8),
                                      uint8_t(v)};
        _SendLocked(reply, false);
        return;
    }
    case 0x25:
        m_settings[packet[1]] =
            uint32_t(packet[2]) << 24 | uint32_t(packet[3]) << 16 | uint32_t(packet[4]) << 8 | packet[5];
        return;
    case 0x62:
    {
        if (!c.answerInk)
            return;
        // The announced length can be set apart from the real one, to show the host a transfer
        // that is shorter or longer than promised.
        const uint32_t announced = c.announcedLength >= 0 ? uint32_t(c.announcedLength) : uint32_t(c.ink.size());
        if (m_transfer.joinable())
        {
            // A transfer held back at its stop point ends with the new request.
            m_stopTransfer = true;
            // _Transfer takes m_lock between its pieces, so joining it with the lock held would
            // never end. The join is needed even for a finished transfer: assigning to a
            // std::thread that is still joinable ends the program.
            guard.unlock();
            m_transfer.join();
            guard.lock();
        }
        // Cleared only after the join, or the old transfer could miss its stop.
        m_stopTransfer = false;
        // The transfer gets its own copy of the ink, so erasing or loading ink meanwhile does not
        // change what it sends.
        m_transfer = std::thread(
            [this, ink = c.ink, announced, stopAt = c.stopTransferAt] { _Transfer(ink, announced, stopAt); });
        return;
    }
    case 0xD1:
        // The m_changed notification above was given under this same lock, so a held-back transfer
        // finds the flag set once the lock is free and need not sit out its pause.
        m_stopTransfer = true;
        return;
    case 0x72:
        m_config.ink.clear();
        m_config.memoryUsed = 0;
        return;
    case 0x1B:
    case 0x91:
    case 0xA1:
    case 0xB1:
    case 0x16:
    case 0x12:
        _Program(packet);
        return;
    case 0xE1:
    {
        std::vector<uint8_t> reply(15, 0);
        reply[0] = 0x4E;
        reply[1] = c.testUltrasound;
        reply[2] = c.testInfrared;
        _SendLocked(reply, false);
        return;
    }
    default:
        return;
    }
}

// Runs on its own thread and takes m_lock only for each look at the stop flags and each send, so
// that commands are handled between pieces. It announces the length, sends the ink and closes with
// 0x84, which a transfer with a stop point never sends.
void SimBar::_Transfer(std::vector<uint8_t> ink, uint32_t announced, int64_t stopAt)
{
    _Send({0x64, uint8_t(announced >> 24), uint8_t(announced >> 16), uint8_t(announced >> 8), uint8_t(announced)});
    // No more than it announced.
    size_t end = std::min<size_t>(ink.size(), announced);
    // With a stop point of 100 the loop sends pieces of 64 and 36 bytes, and the rest follows
    // singly below.
    if (stopAt >= 0)
        end = std::min(end, size_t(stopAt));
    for (size_t at = 0; at < end; at += kTransferPiece)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stop || m_stopTransfer)
            {
                ++m_stoppedTransfers;
                return;
            }
        }
        SendRaw(std::vector<uint8_t>(ink.begin() + long(at), ink.begin() + long(std::min(end, at + kTransferPiece))));
    }
    if (stopAt < 0)
    {
        _Send({0x84, 0, 0, 0, 0});
        return;
    }
    // Held back, the rest comes a byte at a time, slower than anyone waits
    // for but never so silent that the host gives the transfer up: a stop
    // of its own is for the host's cancel, however slow the host is.
    const size_t whole = std::min<size_t>(ink.size(), announced);
    for (size_t at = end; at < whole; ++at)
    {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            if (m_changed.wait_for(guard, std::chrono::milliseconds(kHeldBackPauseMs),
                                   [this] { return m_stop || m_stopTransfer; }))
            {
                ++m_stoppedTransfers;
                return;
            }
        }
        SendRaw(std::vector<uint8_t>(1, ink[at]));
    }
}

// Takes bytes for the block announced by 0x16 and answers how many it used, or 0 when no block is
// due. With 256 wanted and 56 at hand it uses 56 and waits for 200 more.
size_t SimBar::_TakeRaw(const uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_rawWanted == 0)
        return 0;
    const size_t taken = std::min(count, m_rawWanted);
    m_block.insert(m_block.end(), bytes, bytes + taken);
    m_rawWanted -= taken;
    if (m_rawWanted == 0)
    {
        m_recording.push_back("> data " + std::to_string(m_block.size()));
        m_received.push_back(m_block);
        m_changed.notify_all();
        // Only a block with the announced CRC is acknowledged and can be written by 0x12. Any
        // other is counted as refused and the host hears nothing.
        m_blockReady = YBSCrc32(m_block.data(), m_block.size()) == m_blockCrc;
        if (m_blockReady)
            _SendLocked(kAck, false);
        else
            ++m_programming.refusedBlocks;
    }
    return taken;
}

// Keeps the order of a programming session: mode 2 by 0x91, then 0xA1, then for each block 0x16,
// its data and 0x12. A step out of turn gets no acknowledgement. The caller holds m_lock.
void SimBar::_Program(const std::vector<uint8_t>& packet)
{
    switch (packet[0])
    {
    case 0x1B:
    {
        const size_t address = size_t(packet[1]) << 8 | packet[2];
        const size_t count = std::min<size_t>(packet[3], 8);
        for (size_t i = 0; i < count && address + i < kMemorySize; ++i)
            m_memory[address + i] = packet[4 + i];
        // Remembers the highest end of all writes, from which 0xB1 finds the checksum.
        m_memoryWritten = std::max(m_memoryWritten, address + count);
        return;
    }
    case 0x91:
        m_mode = packet[1];
        _SendLocked(kAck, false);
        return;
    case 0xA1:
        // In any mode but 2 this also takes back an earlier preparation.
        m_prepared = m_mode == 2;
        if (m_prepared)
            _SendLocked(kAck, false);
        return;
    case 0x16:
        if (!m_prepared)
            return;
        m_rawWanted = size_t(packet[1]) << 8 | packet[2];
        m_blockCrc = uint32_t(packet[3]) << 24 | uint32_t(packet[4]) << 16 | uint32_t(packet[5]) << 8 | packet[6];
        m_block.clear();
        // A block left over from before can no longer be written. An announced length of 0 never
        // makes a block ready, so the 0x12 after it goes unanswered.
        m_blockReady = false;
        _SendLocked(kAck, false);
        return;
    case 0x12:
        if (!m_prepared || !m_blockReady)
            return;
        m_programming.flash[uint32_t(packet[1]) << 8 | packet[2]] = m_block;
        // Each block is written once; another 0x12 needs a new 0x16 and its data first.
        m_blockReady = false;
        _SendLocked(kAck, false);
        return;
    case 0xB1:
        m_prepared = false;
        if (m_memoryWritten > 4)
        {
            // The last four bytes written hold the CRC of everything below them, from address 0
            // on. If the writes ended at 128, the CRC of bytes 0 to 123 is compared with bytes 124
            // to 127.
            const size_t covered = m_memoryWritten - 4;
            const uint32_t kept = uint32_t(m_memory[covered]) << 24 | uint32_t(m_memory[covered + 1]) << 16 |
                                  uint32_t(m_memory[covered + 2]) << 8 | m_memory[covered + 3];
            m_programming.memoryChecks.push_back(YBSCrc32(m_memory.data(), covered) == kept);
        }
        m_memoryWritten = 0;
        return;
    default:
        return;
    }
}

// Sets the used size along with the ink, so empty ink gives 0. A transfer already running goes on
// with its old copy.
void SimBar::LoadInk(const std::vector<uint8_t>& ink)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_config.ink = ink;
    m_config.memoryUsed = uint32_t(ink.size());
}

// Holds from the next 0x62 on; a negative number lets transfers run to their end.
void SimBar::StopTransfersAt(int64_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_config.stopTransferAt = bytes;
}

std::vector<uint8_t> SimBar::Ink()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_config.ink;
}

std::vector<uint8_t> SimBar::Memory(uint16_t address, size_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Clipped at the end of the memory: 32 bytes from 0xFFF0 give 16.
    const size_t end = std::min(kMemorySize, size_t(address) + count);
    return std::vector<uint8_t>(m_memory.begin() + address, m_memory.begin() + long(end));
}

SimBarProgramming SimBar::Programming()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_programming;
}

int SimBar::StoppedTransfers()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stoppedTransfers;
}

void SimBar::PenSelect(uint8_t code) { _Send({0x22, 1, code}); }
void SimBar::Position(uint16_t x, uint16_t y)
{
    _Send({0x24, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)});
}
// Builds all reports, six bytes each with their own check byte, and passes them on as one message,
// so no other message gets between them. They make a single line in the recording.
void SimBar::Positions(const std::vector<std::pair<uint16_t, uint16_t>>& points)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(points.size() * 6);
    for (const auto& point : points)
    {
        const std::vector<uint8_t> body = {0x24, uint8_t(point.first >> 8), uint8_t(point.first),
                                           uint8_t(point.second >> 8), uint8_t(point.second)};
        bytes.insert(bytes.end(), body.begin(), body.end());
        bytes.push_back(Check(body, body.size()));
    }
    SendRaw(bytes);
}

void SimBar::PenUp() { _Send({0x51, 0x55}); }
void SimBar::Buttons(uint16_t bits) { _Send({0xB2, uint8_t(bits >> 8), uint8_t(bits)}); }
void SimBar::Status(uint8_t status) { _Send({0x92, status, 0}); }
// The pen-up message with check byte FB in place of 04.
void SimBar::SendDamaged() { _Send({0x51, 0x55}, true); }

// Sends the bytes as they are, without a check byte. It takes m_lock itself, so code that holds
// the lock must not call it.
void SimBar::SendRaw(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    _Keep(bytes, false);
    std::lock_guard<std::mutex> write(m_writeLock);
    for (size_t sent = 0; sent < bytes.size();)
    {
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

// Shuts the socket down but leaves the descriptor open, since the bar's threads may still use it;
// the destructor closes it.
void SimBar::Unplug() { ::shutdown(m_fd, SHUT_RDWR); }

std::vector<std::string> SimBar::Recording()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_recording;
}

std::vector<uint8_t> SimBar::Fixture()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fixture;
}

// Writes a copy of the fixture, so the bar is not held up by the disk.
bool SimBar::WriteFixture(const std::string& path)
{
    const std::vector<uint8_t> bytes = Fixture();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // Nothing received yet is an empty file: fwrite takes no null buffer.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::vector<std::vector<uint8_t>> SimBar::Received()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

// Switches only the record of what the bar sends; the host's packets are kept either way.
void SimBar::Record(bool on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_record = on;
}

// Also starts the counts of WaitForCommand again from zero. The hello count and the settings stay.
void SimBar::ClearRecording()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_recording.clear();
    m_received.clear();
    m_fixture.clear();
}

// Counts packets since the last ClearRecording, those that came before this call included, so it
// may return at once.
bool SimBar::WaitForCommand(uint8_t command, size_t count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, deadline, [&] {
        size_t seen = 0;
        for (const auto& packet : m_received)
            seen += packet[0] == command ? 1 : 0;
        return seen >= count;
    });
}

std::map<uint8_t, uint32_t> SimBar::Settings()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_settings;
}

int SimBar::Hellos()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hellos;
}

SimBarConnection::~SimBarConnection() { Close(); }

YOSBOOL SimBarConnection::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSConnection>(this, id, out);
}

// Each successful open starts a new bar from the current configuration, with no settings, hellos
// or recording from the one before. Refused opens are counted as well.
YOSBOOL SimBarConnection::Open()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_opens;
    if (m_unplugged || !m_stream.IsNull())
        return 0;
    SocketPair pair;
    YDKPtr<SocketIO> stream;
    stream.Attach(new SocketIO(pair.TakeHost()));
    // Long enough for a bar slow under load, short for reads of short packets.
    stream->SetTimeout(30);
    // The local `stream` lets its reference go on return; this one keeps the host end until Close.
    m_stream = YDKPtr<YOSIO>(stream.Get());
    m_bar = std::make_unique<SimBar>(pair.TakeFar(), m_config);
    return 1;
}

// The caller gets a reference of its own to release, or null and 0 while the connection is closed.
YOSBOOL SimBarConnection::GetIO(YOSIO** out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    *out = m_stream.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

// May be called again at any time, as the destructor does. The bar and the stream are moved out
// under the lock but ended outside it, because the bar's destructor joins its threads and would
// hold up the other methods.
YOSBOOL SimBarConnection::Close()
{
    std::unique_ptr<SimBar> bar;
    YDKPtr<YOSIO> stream;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bar = std::move(m_bar);
        stream = std::move(m_stream);
    }
    if (!stream.IsNull())
        stream->Close();
    return 1;
}

void SimBarConnection::Reconfigure(const SimBarConfig& config)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Kept for later opens as well as passed to the bar that is open now.
    m_config = config;
    if (m_bar)
        m_bar->Reconfigure(config);
}

void SimBarConnection::Unplug()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Makes later opens fail too, as for a device that has been pulled out.
    m_unplugged = true;
    if (m_bar)
        m_bar->Unplug();
}

int SimBarConnection::Opens()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_opens;
}
} // namespace ybstest
