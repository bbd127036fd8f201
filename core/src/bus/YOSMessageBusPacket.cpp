/*
 * Builds a bus frame as one block of header, payload and zeroed padding, or wraps a block that
 * already holds one. Create fills in the header itself, while Adopt takes the bytes unchecked,
 * leaving IsConsistent to test a header's lengths.
 */
#include "YOSMessageBusPacket.h"

#include <cstring>
#include <new>

YOSMessageBusPacket* YOSMessageBusPacket::Create(const void* payload, uint32_t length, int32_t source,
                                                 int32_t destination, int32_t flags)
{
    // Comparing against the limit less the overhead keeps the sum below from wrapping. A null
    // payload is accepted only with length 0.
    if (length > YOS_MSGBUS_MAX_FRAME - YOS_MSGBUS_FRAME_OVERHEAD || (payload == nullptr && length != 0))
        return nullptr;
    const uint32_t total = length + YOS_MSGBUS_FRAME_OVERHEAD;
    uint8_t* frame = new (std::nothrow) uint8_t[total];
    if (frame == nullptr)
        return nullptr;
    const YOS_MSGBUS_PACKET header = {total, source, destination, flags, length};
    std::memcpy(frame, &header, sizeof(header));
    if (length != 0)
        std::memcpy(frame + sizeof(header), payload, length);
    std::memset(frame + sizeof(header) + length, 0, YOS_MSGBUS_PADDING);
    return new YOSMessageBusPacket(frame);
}

YOSMessageBusPacket* YOSMessageBusPacket::Adopt(uint8_t* frame)
{
    return frame != nullptr ? new YOSMessageBusPacket(frame) : nullptr;
}

bool YOSMessageBusPacket::IsConsistent(const uint8_t* frame)
{
    YOS_MSGBUS_PACKET header;
    std::memcpy(&header, frame, sizeof(header));
    // Tested first because the unsigned subtraction would wrap for a total smaller than the
    // overhead, and a huge payloadLength could then match.
    return header.total >= YOS_MSGBUS_FRAME_OVERHEAD &&
           header.payloadLength == header.total - YOS_MSGBUS_FRAME_OVERHEAD;
}

YOSBOOL YOSMessageBusPacket::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}
