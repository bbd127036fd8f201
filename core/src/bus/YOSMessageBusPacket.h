// One bus frame in memory: the exact bytes that cross the wire.
#pragma once

#include <cstring>

#include "YOSCoreGlobals.h"
#include "YOSMessageBus.h"

class YOSMessageBusPacket final : public YOSInterface
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    // A frame from its fields: header, payload and zeroed padding. Null when
    // the frame would exceed YOS_MSGBUS_MAX_FRAME.
    static YOSMessageBusPacket* Create(const void* payload, uint32_t length, int32_t source, int32_t destination,
                                       int32_t flags);
    // Takes over a received frame buffer (allocated with new[]) whose total
    // the caller has checked with YOSMessageBusPacket::IsValidTotal and
    // whose payload length matches it.
    static YOSMessageBusPacket* Adopt(uint8_t* frame);

    // Whether a frame of this total may be read: at least the header and
    // padding, at most `limit`.
    static bool IsValidTotal(uint32_t total, uint32_t limit) { return total >= YOS_MSGBUS_FRAME_OVERHEAD && total <= limit; }
    // Whether the header of a complete frame agrees with its total.
    static bool IsConsistent(const uint8_t* frame);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    const uint8_t* GetBuffer() const { return m_pFrame; }
    uint32_t GetTotal() const { return _Field<uint32_t>(0); }
    int32_t GetSource() const { return _Field<int32_t>(4); }
    int32_t GetDestination() const { return _Field<int32_t>(8); }
    int32_t GetFlags() const { return _Field<int32_t>(12); }
    uint32_t GetPayloadLength() const { return _Field<uint32_t>(16); }
    const uint8_t* GetPayload() const { return m_pFrame + sizeof(YOS_MSGBUS_PACKET); }

private:
    explicit YOSMessageBusPacket(uint8_t* frame) : m_pFrame(frame) {}
    ~YOSMessageBusPacket() override { delete[] m_pFrame; }
    template <class T> T _Field(uint32_t offset) const
    {
        T value;
        std::memcpy(&value, m_pFrame + offset, sizeof(T));
        return value;
    }

    uint8_t* m_pFrame;
};

// Little-endian fields of frames and payloads (the wire order; this
// platform's own).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bus frames are written in host order");
