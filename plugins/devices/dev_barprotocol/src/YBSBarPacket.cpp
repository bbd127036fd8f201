#include "YBSBarPacket.h"

#include <algorithm>

#include "YDKGlobals.h"

namespace
{
constexpr int32_t kReceiveBudget = 10;

void MakeDamaged(YBSBarPacket& packet)
{
    packet.bytes[0] = YBS_BAR_STATUS;
    packet.bytes[1] = YBS_BAR_STATUS_DAMAGED;
    packet.bytes[2] = 0;
    packet.bytes[3] = YBSBarCheckByte(packet.bytes, 3);
    packet.length = 4;
}
} // namespace

uint8_t YBSBarCheckByte(const uint8_t* bytes, size_t count)
{
    uint8_t check = 0;
    for (size_t i = 0; i < count; ++i)
        check ^= bytes[i];
    return check;
}

uint32_t YBSBarPacket::BigEndian(size_t i, size_t count) const
{
    uint32_t value = 0;
    for (size_t k = 0; k < count; ++k)
        value = (value << 8) | At(i + k);
    return value;
}

YBSBarPacket YBSBarMakePacket(std::initializer_list<uint8_t> body)
{
    YBSBarPacket packet;
    const size_t count = std::min(body.size(), YBS_BAR_MAX_PACKET - 1);
    std::copy_n(body.begin(), count, packet.bytes);
    packet.bytes[count] = YBSBarCheckByte(packet.bytes, count);
    packet.length = count + 1;
    return packet;
}

void YBSBarRing::Append(const uint8_t* bytes, size_t count)
{
    // One byte stays free so that a full ring does not read as empty.
    count = std::min(count, YBS_BAR_RING_SIZE - 1 - Held());
    for (size_t i = 0; i < count; ++i)
    {
        m_bytes[m_write] = bytes[i];
        m_write = (m_write + 1) % YBS_BAR_RING_SIZE;
    }
}

bool YBSBarRing::Fill(const YBSBarReader& read, const YBSBarSleeper& sleep, size_t wanted, int32_t budget,
                      const YBSBarReady& ready)
{
    wanted = std::min(wanted, YBS_BAR_MAX_WANTED);
    for (; budget >= 0; --budget)
    {
        if (Held() >= wanted)
            return true;
        // Fewer than the wanted count are held, so the bound leaves room
        // for more than a piece.
        size_t most = YBS_BAR_READ_PIECE;
        if (ready)
            most = std::max(most, std::min(ready(), YBS_BAR_RING_BOUND - Held()));
        uint8_t piece[YBS_BAR_RING_BOUND];
        const YBSBarReadResult result = read(piece, most);
        if (result.count > 0)
            Append(piece, std::min(static_cast<size_t>(result.count), most));
        if (result.count < 0 && result.lastError != YBS_BAR_LAST_ERROR_TIMEOUT)
            return false;
        if (result.count <= 0)
            sleep(YBS_BAR_RETRY_PAUSE_MS);
    }
    return true;
}

bool YBSBarRing::Receive(const YBSBarReader& read, const YBSBarSleeper& sleep, bool wait, const YBSBarReady& ready)
{
    if (Empty())
    {
        if (!Fill(read, sleep, 1, wait ? kReceiveBudget : 0, ready))
            return false;
        if (Empty())
            return true;
    }
    return Fill(read, sleep, YBSBarPacketLength(m_bytes[m_read]), kReceiveBudget, ready);
}

const YBSBarPacket* YBSBarRing::TakePacket()
{
    if (Empty())
        return nullptr;
    const size_t length = YBSBarPacketLength(m_bytes[m_read]);
    if (Held() < length)
        return nullptr;
    for (size_t i = 0; i < length; ++i)
        m_packet.bytes[i] = m_bytes[(m_read + i) % YBS_BAR_RING_SIZE];
    m_packet.length = length;
    m_read = (m_read + length) % YBS_BAR_RING_SIZE;

    if (YBSBarCheckByte(m_packet.bytes, length - 1) != m_packet.bytes[length - 1])
    {
        MakeDamaged(m_packet);
    }
    else if (m_packet.Command() == YBS_BAR_MEMORY_DATA && m_packet.At(3) > YBS_BAR_MEMORY_DATA_MAX)
    {
        // Its data would run past the packet.
        if (!g_oDebug.IsNull())
            g_oDebug->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, YOS_LOG_ERROR,
                                YOS_LOG_FLAG_SHARED, 0, this, L"Memory data with count %u dropped",
                                static_cast<unsigned>(m_packet.At(3)));
        MakeDamaged(m_packet);
    }
    return &m_packet;
}

size_t YBSBarRing::TakeBytes(uint8_t* into, size_t most)
{
    const size_t count = std::min(most, Held());
    for (size_t i = 0; i < count; ++i)
    {
        into[i] = m_bytes[m_read];
        m_read = (m_read + 1) % YBS_BAR_RING_SIZE;
    }
    return count;
}
