// A simulated capture bar that speaks the bar's byte protocol on the far end
// of a stream descriptor: it answers the handshake (hello, status, versions,
// memory reads, button table, memory used), stored settings and the
// environment test, and sends pen, button and status packets, damaged
// packets and raw bytes when the test says so. It keeps a configuration
// memory that the host reads and writes, an ink memory it transfers on
// request (stopping when told to) and clears, and a flash that takes
// firmware blocks whose CRC matches. It records a session as text lines,
// one packet a line: "> " for what the host sent, "< " for what the bar
// sent, bytes in upper-case hex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "YBSConnection.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

namespace ybstest
{
struct SimBarConfig
{
    uint32_t productId = 0x020304;
    uint32_t deviceId = 0x11223344;
    uint8_t mainMajor = 3;
    uint8_t mainMinor = 2;
    uint8_t pmCode = 100;
    uint8_t dspMajor = 3;
    uint8_t dspMinor = 10;
    uint16_t scratchpad = 7;
    uint8_t status = 0;
    // Memory 13: x0, y0, x1, y1 in 1/100 units, big-endian.
    uint8_t placement[8] = {0, 0, 0, 0, 0, 0, 0x27, 0x10};
    bool hasMemory = true;
    uint8_t buttonCodes[14] = {2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0};
    bool answerButtonTable = true;
    uint32_t memoryUsed = 0x1234;
    // Hellos left unanswered before the first answer; -1: never answer.
    int ignoreHellos = 0;
    // Memory replies name this address instead of the one asked for.
    int wrongAddress = -1;
    // Bytes 1 and 2 of the environment test's reply.
    uint8_t testUltrasound = 0x10;
    uint8_t testInfrared = 0x10;
    // Each memory reply comes after a memory reply for another address and
    // an acknowledgement, as replies of other requests would.
    bool strayReplies = false;
    // The stored ink a transfer sends (its size is then the memory used).
    std::vector<uint8_t> ink;
    // The length a transfer announces; -1: the ink's size.
    int64_t announcedLength = -1;
    // The request for the ink goes unanswered.
    bool answerInk = true;
    // The transfer holds back after this many data bytes, as a bar on a
    // failing link: the rest comes a byte a tenth of a second until the
    // host stops it, and it is not closed; -1: it runs to its end.
    int64_t stopTransferAt = -1;
};

// What the bar made of the host's programming.
struct SimBarProgramming
{
    // Firmware blocks whose CRC matched and that were programmed, by page.
    std::map<uint32_t, std::vector<uint8_t>> flash;
    int refusedBlocks = 0;
    // For each end of programming after memory writes: whether the last
    // four bytes written held the CRC of those before them.
    std::vector<bool> memoryChecks;
};

class SimBar
{
public:
    // Serves the descriptor (owned) on a thread of its own.
    SimBar(int fd, const SimBarConfig& config = SimBarConfig());
    ~SimBar();
    SimBar(const SimBar&) = delete;
    SimBar& operator=(const SimBar&) = delete;

    // Changes what the next handshake reads (a resync may meet another bar).
    void Reconfigure(const SimBarConfig& config);

    void PenSelect(uint8_t code);
    // Positions in 1/100 units as the bar sends them.
    void Position(uint16_t x, uint16_t y);
    // Many positions at once, written to the stream in one go as a bar
    // with a full buffer would (x, y pairs as for Position).
    void Positions(const std::vector<std::pair<uint16_t, uint16_t>>& points);
    void PenUp();
    void Buttons(uint16_t bits);
    void Status(uint8_t status);
    // A pen-up packet with a wrong check byte.
    void SendDamaged();
    void SendRaw(const std::vector<uint8_t>& bytes);
    // Ends the stream, as a pulled cable does.
    void Unplug();
    // Puts ink into the bar's memory, as a teacher writing without a
    // computer would.
    void LoadInk(const std::vector<uint8_t>& ink);
    // The next transfers hold back after this many data bytes (see
    // stopTransferAt); -1: they run to their end.
    void StopTransfersAt(int64_t bytes);
    std::vector<uint8_t> Ink();
    // `count` bytes of the configuration memory from `address`.
    std::vector<uint8_t> Memory(uint16_t address, size_t count);
    SimBarProgramming Programming();
    // Ink transfers that a stop request ended early.
    int StoppedTransfers();

    std::vector<std::string> Recording();
    // The bar's side of the session as a byte fixture of the fuzz targets'
    // chunked streams: each packet the bar sent, after a header byte of its
    // length, with bit 7 set when it answered a host packet.
    std::vector<uint8_t> Fixture();
    // Record mode: writes that fixture to a file; false when it cannot.
    bool WriteFixture(const std::string& path);
    // Host packets received so far, as bytes.
    std::vector<std::vector<uint8_t>> Received();
    void ClearRecording();
    // Off, the bar keeps no record of what it sends (long runs); what the
    // host sent is still kept.
    void Record(bool on);
    // Waits until the host has sent `count` packets starting with `command`.
    bool WaitForCommand(uint8_t command, size_t count = 1,
                        std::chrono::milliseconds deadline = std::chrono::seconds(20));
    std::map<uint8_t, uint32_t> Settings();
    int Hellos();

    // A packet's bytes as a recording line's hex ("11 55 44").
    static std::string Hex(const std::vector<uint8_t>& bytes);

private:
    void _Run();
    void _Handle(const std::vector<uint8_t>& packet);
    void _Send(std::vector<uint8_t> body, bool damage = false);
    void _SendLocked(std::vector<uint8_t> body, bool damage, bool reply = true);
    void _Keep(const std::vector<uint8_t>& bytes, bool reply);
    void _BuildMemory();
    // The ink transfer, on a thread of its own so that a stop request is
    // heard while it runs.
    void _Transfer(std::vector<uint8_t> ink, uint32_t announced, int64_t stopAt);
    void _Program(const std::vector<uint8_t>& packet);
    // Raw firmware data taken from what the host sent; how many bytes.
    size_t _TakeRaw(const uint8_t* bytes, size_t count);

    int m_fd;
    int m_wake[2];
    std::mutex m_lock;
    std::mutex m_writeLock;
    std::condition_variable m_changed;
    SimBarConfig m_config;
    std::vector<std::string> m_recording;
    std::vector<std::vector<uint8_t>> m_received;
    std::vector<uint8_t> m_fixture;
    bool m_record = true;
    std::map<uint8_t, uint32_t> m_settings;
    int m_hellos = 0;
    bool m_stop = false;
    std::vector<uint8_t> m_memory;
    size_t m_memoryWritten = 0;
    // Programming: the mode, prepared by A1 55 in mode 2, the announced
    // block and its data as it arrives.
    uint8_t m_mode = 1;
    bool m_prepared = false;
    size_t m_rawWanted = 0;
    uint32_t m_blockCrc = 0;
    std::vector<uint8_t> m_block;
    bool m_blockReady = false;
    SimBarProgramming m_programming;
    bool m_stopTransfer = false;
    int m_stoppedTransfers = 0;
    std::thread m_transfer;
    std::thread m_thread;
};

// A capture-bar connection as the device source sees one: each Open plugs
// a fresh simulated bar into the far end of a new socketpair, each Close
// pulls it. Unplugged, opens fail until it is plugged in again.
class SimBarConnection final : public YDKCounted<YBSConnection>
{
public:
    explicit SimBarConnection(const SimBarConfig& config = SimBarConfig()) : m_config(config) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Open() override;
    YOSBOOL GetIO(YOSIO** out) override;
    YOSBOOL Close() override;
    YOSBOOL SetInUse(uint8_t) override { return 1; }
    int32_t GetNetID() override { return 0; }
    uint32_t GetProtocolType() override { return 0x20000; }
    int32_t GetState() override { return 0; }

    void Reconfigure(const SimBarConfig& config);
    // Calls `use` with the bar plugged in now (none: not called); false without
    // one.
    template <class Use> bool WithBar(Use use)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_bar)
            return false;
        use(*m_bar);
        return true;
    }
    void Unplug();
    int Opens();

private:
    ~SimBarConnection() override;

    std::mutex m_lock;
    SimBarConfig m_config;
    YDKPtr<YOSIO> m_stream;
    std::unique_ptr<SimBar> m_bar;
    bool m_unplugged = false;
    int m_opens = 0;
};
} // namespace ybstest
