#include "YBSHIDReports.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kInputLengthByte = 19;
constexpr int kOutputLengthByte = 34;

uint32_t PacketLength(uint32_t packet)
{
    return std::min(packet, YBS_HID_SLOT_SIZE);
}

uint32_t DescribedLength(const uint8_t* descriptor, int received, int index, uint32_t packet)
{
    if (descriptor == nullptr || received <= kOutputLengthByte)
        return PacketLength(packet);
    const uint32_t length = descriptor[index];
    if (length < 1 || length > std::min(packet, YBS_HID_SLOT_SIZE))
        return PacketLength(packet);
    return length;
}
} // namespace

YBS_HID_REPORT_LENGTHS YBSChooseReportLengths(const uint8_t* descriptor, int received, uint32_t inputPacket,
                                              uint32_t outputPacket)
{
    return {DescribedLength(descriptor, received, kInputLengthByte, inputPacket),
            DescribedLength(descriptor, received, kOutputLengthByte, outputPacket)};
}

bool YBSHIDReportRing::Commit(uint32_t length)
{
    m_lengths[m_write] = std::min(length, YBS_HID_SLOT_SIZE);
    m_write = (m_write + 1) % YBS_HID_SLOTS;
    if (m_write != m_read)
        return false;
    m_read = (m_read + 1) % YBS_HID_SLOTS;
    return true;
}

uint32_t YBSHIDReportRing::Take(void* buffer, uint32_t size)
{
    const uint32_t count = std::min(size, m_lengths[m_read]);
    if (count > 0)
        std::memcpy(buffer, m_slots[m_read], count);
    m_read = (m_read + 1) % YBS_HID_SLOTS;
    return count;
}
