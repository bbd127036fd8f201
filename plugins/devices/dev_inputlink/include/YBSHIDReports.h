// The two pieces of a HID stream that read what a device hands in: the
// report lengths taken from its report descriptor, and the ring of reports
// between the reader thread and the protocol.
#pragma once

#include <cstdint>

// The room of one report in the ring.
constexpr uint32_t YBS_HID_SLOT_SIZE = 128;
constexpr uint32_t YBS_HID_SLOTS = 64;

// Input and output report lengths. The descriptor's bytes 19 and 34 count
// only when all 35 bytes came and the length fits its endpoint's packet and
// a slot; otherwise the endpoint's packet size (at most a slot) holds.
struct YBS_HID_REPORT_LENGTHS
{
    uint32_t input;
    uint32_t output;
};
YBS_HID_REPORT_LENGTHS YBSChooseReportLengths(const uint8_t* descriptor, int received, uint32_t inputPacket,
                                              uint32_t outputPacket);

// 64 slots of 128 bytes, each with the length of its report; empty when the
// indices meet, so at most 63 wait. Not locked: the buffered stream locks it.
class YBSHIDReportRing
{
public:
    bool Empty() const { return m_read == m_write; }
    uint32_t Count() const { return (m_write + YBS_HID_SLOTS - m_read) % YBS_HID_SLOTS; }
    // The bytes of the reports waiting.
    uint32_t Bytes() const
    {
        uint32_t bytes = 0;
        for (uint32_t i = m_read; i != m_write; i = (i + 1) % YBS_HID_SLOTS)
            bytes += m_lengths[i];
        return bytes;
    }
    // The slot the next report goes into; the reader fills it outside the
    // lock, as it is never the one Take copies from.
    uint8_t* WriteSlot() { return m_slots[m_write]; }
    // Commits the report of `length` bytes in the write slot; true when the
    // oldest report had to make room.
    bool Commit(uint32_t length);
    // Copies min(size, report length) bytes of the oldest report and drops
    // it; the count copied. Not on an empty ring.
    uint32_t Take(void* buffer, uint32_t size);
    void Clear() { m_read = m_write = 0; }

private:
    uint8_t m_slots[YBS_HID_SLOTS][YBS_HID_SLOT_SIZE] = {};
    uint32_t m_lengths[YBS_HID_SLOTS] = {};
    uint32_t m_read = 0;
    uint32_t m_write = 0;
};
