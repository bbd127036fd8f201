// The capture bar's packets and the receive ring they are taken from.
//
// A packet is a command byte whose low four bits n count the payload bytes,
// the n payload bytes and a check byte, the XOR of everything before it; so
// its length (2 to 17) follows from its first byte. A packet taken with a bad
// check byte, or a memory-data packet claiming more than its 8 data bytes,
// reads as the status packet 92 05 00: status 5 makes the reader resync.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

constexpr size_t YBS_BAR_MAX_PACKET = 17;
constexpr size_t YBS_BAR_RING_SIZE = 256;
// Reads ask for at most 8 bytes, and only while fewer than the wanted count
// (at most 128) are held: the ring never holds more than 136 bytes. A read
// of bytes the stream says are ready may ask for more, up to that bound.
constexpr size_t YBS_BAR_READ_PIECE = 8;
constexpr size_t YBS_BAR_MAX_WANTED = 128;
constexpr size_t YBS_BAR_RING_BOUND = YBS_BAR_MAX_WANTED + YBS_BAR_READ_PIECE;
// The pause after a read or write that moved nothing, and a stream's time-out
// error.
constexpr uint32_t YBS_BAR_RETRY_PAUSE_MS = 10;
constexpr int32_t YBS_BAR_LAST_ERROR_TIMEOUT = 2;

// Command bytes the bar sends.
constexpr uint8_t YBS_BAR_MEMORY_DATA = 0x1B;
constexpr uint8_t YBS_BAR_HELLO_REPLY = 0x21;
constexpr uint8_t YBS_BAR_PEN_SELECT = 0x22;
constexpr uint8_t YBS_BAR_VERSION_REPLY = 0x23;
constexpr uint8_t YBS_BAR_POSITION = 0x24;
constexpr uint8_t YBS_BAR_SETTING = 0x25;
constexpr uint8_t YBS_BAR_BUTTON_TABLE = 0x1E;
constexpr uint8_t YBS_BAR_NOTICE = 0x42;
constexpr uint8_t YBS_BAR_ACK = 0x44;
constexpr uint8_t YBS_BAR_MEMORY_USED = 0x45;
constexpr uint8_t YBS_BAR_TEST_RESULT = 0x4E;
constexpr uint8_t YBS_BAR_PEN_UP = 0x51;
constexpr uint8_t YBS_BAR_STORED_INK = 0x64;
constexpr uint8_t YBS_BAR_TRANSFER_END = 0x84;
constexpr uint8_t YBS_BAR_STATUS = 0x92;
constexpr uint8_t YBS_BAR_PROGRAM_ACK = 0xA1;
constexpr uint8_t YBS_BAR_BUTTONS = 0xB2;
constexpr uint8_t YBS_BAR_DSP_VERSION_REPLY = 0xE2;

// The status a damaged packet reads as.
constexpr uint8_t YBS_BAR_STATUS_DAMAGED = 5;
// Data bytes a memory-data packet carries at most.
constexpr uint8_t YBS_BAR_MEMORY_DATA_MAX = 8;

inline size_t YBSBarPacketLength(uint8_t command) { return static_cast<size_t>(command & 0x0F) + 2; }

uint8_t YBSBarCheckByte(const uint8_t* bytes, size_t count);

struct YBSBarPacket
{
    uint8_t bytes[YBS_BAR_MAX_PACKET] = {};
    size_t length = 0;

    uint8_t Command() const { return bytes[0]; }
    // Payload byte i (1-based, as on the wire); 0 past the payload.
    uint8_t At(size_t i) const { return i + 1 < length ? bytes[i] : 0; }
    // A big-endian value of `count` payload bytes from byte i.
    uint32_t BigEndian(size_t i, size_t count) const;
};

// A host packet from its command and payload bytes, with the check byte
// added. The command's low bits must match the payload's size.
YBSBarPacket YBSBarMakePacket(std::initializer_list<uint8_t> body);

// What a read from the bar's stream did: bytes delivered (>= 0) or -1 for
// a failure, with the stream's last error (2 is a time-out).
struct YBSBarReadResult
{
    int32_t count = 0;
    int32_t lastError = 0;
};
using YBSBarReader = std::function<YBSBarReadResult(uint8_t* into, size_t most)>;
using YBSBarSleeper = std::function<void(uint32_t milliseconds)>;
// Bytes the stream would hand out now without waiting; 0 when it cannot
// tell.
using YBSBarReady = std::function<size_t()>;

class YBSBarRing
{
public:
    size_t Held() const { return (m_write - m_read) % YBS_BAR_RING_SIZE; }
    bool Empty() const { return m_write == m_read; }
    void Clear() { m_read = m_write = 0; }

    // Reads until `wanted` bytes are held (at most 128), pieces of up to 8
    // bytes, sleeping 10 ms after an empty read; `budget` more attempts
    // after the first. False only on a stream failure other than a time-out.
    // With `ready`, a read takes all the bytes ready at once, within the
    // bound, when they are more than a piece: packets that came together
    // are then taken without a read each, and no read waits longer.
    bool Fill(const YBSBarReader& read, const YBSBarSleeper& sleep, size_t wanted, int32_t budget,
              const YBSBarReady& ready = nullptr);
    // Makes sure the ring holds one whole packet when the bar sent one:
    // with `wait` an empty ring gets 10 retries for its first byte.
    bool Receive(const YBSBarReader& read, const YBSBarSleeper& sleep, bool wait, const YBSBarReady& ready = nullptr);
    // The next whole packet, valid until the next call; null when none.
    const YBSBarPacket* TakePacket();
    // Up to `most` of the held bytes as they are (the raw data of a
    // transfer); how many were taken.
    size_t TakeBytes(uint8_t* into, size_t most);

    // Appends bytes as a read delivered them (tests and fuzzing feed it so).
    void Append(const uint8_t* bytes, size_t count);

private:
    uint8_t m_bytes[YBS_BAR_RING_SIZE] = {};
    size_t m_read = 0;
    size_t m_write = 0;
    YBSBarPacket m_packet;
};
