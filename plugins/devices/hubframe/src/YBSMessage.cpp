/*
 * Builds, completes and checks the hub's frames, and reads payloads within their bounds. For
 * sending, YBSComposeFrame lays out a buffer and InitFromBuffer turns it into a full frame with
 * addresses, checksum and frame control, while NextSequence numbers it in a separate step. For
 * receiving, ValidateChecksum judges the frame and YBSPayloadReader gives bounded access to its
 * payload.
 */
#include "YBSMessage.h"

#include <atomic>
#include <cstring>

#include "YDKGlobals.h"

namespace
{
// One counter for the whole process: every frame and every retry takes the
// next value, so a receiver can tell a repeated frame from a new one.
std::atomic<uint8_t> g_nextSequence{0};
} // namespace

bool YBSComposeFrame(uint8_t* buffer, uint16_t destination, uint8_t group, uint8_t identifier,
                     const uint8_t* payload, uint32_t length)
{
    // Cleared before the checks, so a refused call leaves zeros rather than an older frame. The
    // buffer must hold YBS_FRAME_BUFFER_SIZE bytes.
    std::memset(buffer, 0, YBS_FRAME_BUFFER_SIZE);
    if (length > YBS_FRAME_BUFFER_MAX_PAYLOAD || (length > 0 && payload == nullptr))
        return false;
    YBSPutU16(buffer + YBS_FRAME_DESTINATION, destination);
    buffer[YBS_FRAME_GROUP] = group;
    buffer[YBS_FRAME_IDENTIFIER] = identifier;
    buffer[YBS_FRAME_LENGTH] = static_cast<uint8_t>(length);
    if (length > 0)
        std::memcpy(buffer + YBS_FRAME_PAYLOAD, payload, length);
    return true;
}

YBSMessage::YBSMessage()
{
    std::memset(m_data, 0, sizeof(m_data));
}

YOSBOOL YBSMessage::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

void YBSMessage::NextSequence()
{
    // The 8-bit counter wraps from 255 to 0. Relaxed order is enough because no other data is
    // published through it.
    m_data[YBS_FRAME_SEQUENCE] = g_nextSequence.fetch_add(1, std::memory_order_relaxed);
}

void YBSMessage::SetFrameControl(bool pending)
{
    m_data[YBS_FRAME_CONTROL] = static_cast<uint8_t>(YBS_FRAME_CONTROL_LOW | (pending ? YBS_FRAME_PENDING : 0));
    m_data[YBS_FRAME_CONTROL + 1] = YBS_FRAME_CONTROL_HIGH;
}

uint8_t YBSMessage::ComputeChecksum() const
{
    if (!HasValidLength())
        return 0;
    uint8_t sum = 0;
    // The sum starts at the group byte. Sequence, addresses and frame control lie outside it, so
    // they can change later without a new checksum.
    for (uint32_t i = YBS_FRAME_GROUP; i < YBS_FRAME_PAYLOAD + GetLength(); ++i)
        sum ^= m_data[i];
    return sum;
}

uint8_t YBSMessage::GetChecksum() const
{
    return HasValidLength() ? m_data[YBS_FRAME_PAYLOAD + GetLength()] : 0;
}

void YBSMessage::SetChecksum(uint8_t checksum)
{
    if (HasValidLength())
        m_data[YBS_FRAME_PAYLOAD + GetLength()] = checksum;
}

bool YBSMessage::ValidateChecksum() const
{
    // This has to come first: for a length that does not fit, ComputeChecksum and GetChecksum both
    // return 0 and would compare as equal.
    if (!HasValidLength())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Frame length %u beyond the frame CmdGrp:%X, MsgID:%X",
                static_cast<unsigned>(GetLength()), static_cast<unsigned>(GetGroup()),
                static_cast<unsigned>(GetIdentifier()));
        return false;
    }
    if (ComputeChecksum() != GetChecksum())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed Checksum CmdGrp:%X, MsgID:%X", static_cast<unsigned>(GetGroup()),
                static_cast<unsigned>(GetIdentifier()));
        return false;
    }
    return true;
}

void YBSMessage::InitFromBuffer(const uint8_t* buffer, uint16_t pan, uint16_t source, bool pending)
{
    std::memcpy(m_data, buffer, YBS_FRAME_BUFFER_SIZE);
    std::memset(m_data + YBS_FRAME_BUFFER_SIZE, 0, YBS_FRAME_SIZE - YBS_FRAME_BUFFER_SIZE);
    YBSPutU16(m_data + YBS_FRAME_PAN, pan);
    YBSPutU16(m_data + YBS_FRAME_SOURCE, source);
    // Must follow the copy, since the copied length byte decides both the range summed and the
    // place of the checksum.
    SetChecksum(ComputeChecksum());
    SetFrameControl(pending);
}

YBSPayloadReader::YBSPayloadReader(const uint8_t* frame, uint32_t size) : m_payload(nullptr), m_length(0)
{
    // The length byte itself must lie within size before it may be read below.
    if (frame == nullptr || size <= YBS_FRAME_LENGTH)
        return;
    m_payload = frame + YBS_FRAME_PAYLOAD;
    const uint32_t held = size > YBS_FRAME_PAYLOAD ? size - YBS_FRAME_PAYLOAD : 0;
    const uint32_t announced = frame[YBS_FRAME_LENGTH];
    m_length = announced < held ? announced : held;
}

YBSPayloadReader YBSPayloadReader::OverBytes(const uint8_t* bytes, uint32_t length)
{
    YBSPayloadReader reader;
    if (bytes != nullptr)
    {
        reader.m_payload = bytes;
        reader.m_length = length;
    }
    return reader;
}

bool YBSPayloadReader::Has(uint32_t offset, uint32_t size) const
{
    // Subtracting avoids the overflow of offset + size: 0xFFFFFFFE + 4 would wrap to 2 and pass.
    // An empty range right at the end is accepted.
    return offset <= m_length && size <= m_length - offset;
}

bool YBSPayloadReader::GetByte(uint32_t offset, uint8_t* value) const
{
    return GetBytes(offset, value, 1);
}

bool YBSPayloadReader::GetU16(uint32_t offset, uint16_t* value) const
{
    if (!Has(offset, 2))
        return false;
    *value = YBSGetU16(m_payload + offset);
    return true;
}

bool YBSPayloadReader::GetU32(uint32_t offset, uint32_t* value) const
{
    if (!Has(offset, 4))
        return false;
    *value = YBSGetU32(m_payload + offset);
    return true;
}

bool YBSPayloadReader::GetVersion(uint32_t offset, uint32_t* value) const
{
    if (!Has(offset, 4))
        return false;
    *value = YBSGetVersion(m_payload + offset);
    return true;
}

bool YBSPayloadReader::GetBytes(uint32_t offset, void* out, uint32_t size) const
{
    if (!Has(offset, size))
        return false;
    // An empty reader has a null m_payload, which must not reach memcpy even for zero bytes.
    if (size > 0)
        std::memcpy(out, m_payload + offset, size);
    return true;
}
