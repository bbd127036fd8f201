// Hub frames: the fixed 128-byte IEEE 802.15.4 data frames that pass between
// the computer and a radio hub, and through the hub to the remote devices
// behind it.
//
// Layout: frame control (2), sequence number (1), PAN identifier (2),
// destination (2), source (2), then our own packet: group (1), message
// identifier (1), payload length (1), the payload and an XOR checksum over
// group, identifier, length and payload. Multi-byte fields are little-endian.
// Everything behind the checksum is zero. The send path keeps frames as
// 125-byte buffers (bytes 0-124); the header's PAN, source, frame control and
// sequence number are written when the frame goes out.
#pragma once

#include <cstdint>

#include "YDKCounted.h"

constexpr uint32_t YBS_FRAME_SIZE = 128;
constexpr uint32_t YBS_FRAME_BUFFER_SIZE = 125;

// Byte offsets in a frame.
constexpr uint32_t YBS_FRAME_CONTROL = 0;
constexpr uint32_t YBS_FRAME_SEQUENCE = 2;
constexpr uint32_t YBS_FRAME_PAN = 3;
constexpr uint32_t YBS_FRAME_DESTINATION = 5;
constexpr uint32_t YBS_FRAME_SOURCE = 7;
constexpr uint32_t YBS_FRAME_GROUP = 9;
constexpr uint32_t YBS_FRAME_IDENTIFIER = 10;
constexpr uint32_t YBS_FRAME_LENGTH = 11;
constexpr uint32_t YBS_FRAME_PAYLOAD = 12;

// The checksum must lie within the 128 bytes.
constexpr uint32_t YBS_FRAME_MAX_PAYLOAD = YBS_FRAME_SIZE - YBS_FRAME_PAYLOAD - 1;
// What a 125-byte send buffer holds with its checksum.
constexpr uint32_t YBS_FRAME_BUFFER_MAX_PAYLOAD = YBS_FRAME_BUFFER_SIZE - YBS_FRAME_PAYLOAD - 1;

// Frame control 0x8861: data frame, acknowledgement requested, PAN
// identifier compression, 16-bit addresses. Bit 4 of byte 0 is the
// frame-pending bit: more frames for the receiver follow.
constexpr uint8_t YBS_FRAME_CONTROL_LOW = 0x61;
constexpr uint8_t YBS_FRAME_CONTROL_HIGH = 0x88;
constexpr uint8_t YBS_FRAME_PENDING = 0x10;

constexpr uint16_t YBS_PAN_BROADCAST = 0xFFFF;
// The destination of a device that has no address yet.
constexpr uint16_t YBS_ADDRESS_UNASSIGNED = 0xFFFE;

// Command groups.
constexpr uint8_t YBS_GROUP_BINDING = 0x01;
constexpr uint8_t YBS_GROUP_DEVICE_FIRMWARE = 0x05;
constexpr uint8_t YBS_GROUP_HUB = 0x80;
constexpr uint8_t YBS_GROUP_HUB_BOOTLOADER = 0x81;
constexpr uint8_t YBS_GROUP_CHANNEL = 0xF0;

// Message identifiers the transport itself looks at.
constexpr uint8_t YBS_MSG_BIND_REQUEST = 0x01;     // binding group, device to host
constexpr uint8_t YBS_MSG_BIND_ACCEPT = 0xC2;      // binding group, host to device
constexpr uint8_t YBS_MSG_BEGIN_UPGRADE = 0x82;    // firmware groups; hub group: set hub state
constexpr uint8_t YBS_MSG_VERIFY_IMAGE = 0xC4;     // firmware groups; hub group: energy scan
constexpr uint8_t YBS_MSG_TRANSMIT_STATUS = 0x07;  // hub group, hub to host
constexpr uint8_t YBS_MSG_DEVICE_POLLED = 0x09;    // hub group, hub to host; answers a wake request
constexpr uint8_t YBS_MSG_DEVICE_POLLED_2 = 0x0A;  // hub group, hub to host
constexpr uint8_t YBS_MSG_STATUS = 0x0F;           // any group: identifier answered, cause
constexpr uint8_t YBS_MSG_WAKE_REQUEST = 0x29;     // hub group, host to hub

// What the sender of a frame waits for, from its identifier and group: a
// request to a device (group below 0x80) whose identifier lies in 0x80-0x9F
// or 0xC0-0xDF needs the device woken, the hub's delivery report and the
// device's answer; 0x40-0x5F needs no answer; anything else to a device only
// the wake-up. Requests to the hub need only its answer.
constexpr uint32_t NEED_WAKE = 1;
constexpr uint32_t NEED_CONFIRM = 2;
constexpr uint32_t NEED_RESPONSE = 4;

inline uint32_t YBSGetAnswerRequirements(uint8_t identifier, uint8_t group)
{
    const bool toDevice = group < YBS_GROUP_HUB;
    if ((identifier >= 0x80 && identifier <= 0x9F) || (identifier >= 0xC0 && identifier <= 0xDF))
        return toDevice ? NEED_WAKE | NEED_CONFIRM | NEED_RESPONSE : NEED_RESPONSE;
    if (identifier >= 0x40 && identifier <= 0x5F)
        return toDevice ? NEED_WAKE | NEED_CONFIRM : 0;
    return toDevice ? NEED_WAKE : 0;
}

// Little-endian fields.
inline uint16_t YBSGetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t YBSGetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void YBSPutU16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void YBSPutU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Firmware versions travel as bits 24-31, 16-23, 0-7, 8-15.
inline void YBSPutVersion(uint8_t* p, uint32_t version)
{
    p[0] = static_cast<uint8_t>(version >> 24);
    p[1] = static_cast<uint8_t>(version >> 16);
    p[2] = static_cast<uint8_t>(version);
    p[3] = static_cast<uint8_t>(version >> 8);
}
inline uint32_t YBSGetVersion(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[3]) << 8 | uint32_t(p[2]);
}

// Fills a 125-byte send buffer: zeroes, destination, group, identifier,
// length and payload. False, with the buffer zeroed, when the payload does
// not fit beside its checksum.
bool YBSComposeFrame(uint8_t* buffer, uint16_t destination, uint8_t group, uint8_t identifier,
                     const uint8_t* payload, uint32_t length);

// One frame: a count and the 128 bytes, zeroed when made. Used by one
// thread at a time; the count itself may move between threads.
class YBSMessage final : public YDKCounted<YOSInterface>
{
public:
    YBSMessage();
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }

    // Writes the next value of the process's sequence counter into byte 2.
    void NextSequence();
    // 0x61 0x88, with the frame-pending bit when asked.
    void SetFrameControl(bool pending);
    // XOR of group, identifier, length and payload; 0 without computing when
    // the length does not fit the frame.
    uint8_t ComputeChecksum() const;
    // The byte at 12 + length; 0 (and no write) when that lies beyond the frame.
    uint8_t GetChecksum() const;
    void SetChecksum(uint8_t checksum);
    // A frame whose length does not fit is refused before its checksum is
    // read; both refusals are logged.
    bool ValidateChecksum() const;
    // Copies a 125-byte send buffer, writes PAN and source, the checksum and
    // the frame control.
    void InitFromBuffer(const uint8_t* buffer, uint16_t pan, uint16_t source, bool pending);

    bool HasValidLength() const { return GetLength() <= YBS_FRAME_MAX_PAYLOAD; }
    bool IsPending() const { return (m_data[YBS_FRAME_CONTROL] & YBS_FRAME_PENDING) != 0; }
    uint8_t GetSequence() const { return m_data[YBS_FRAME_SEQUENCE]; }
    uint16_t GetPanId() const { return YBSGetU16(m_data + YBS_FRAME_PAN); }
    uint16_t GetDestination() const { return YBSGetU16(m_data + YBS_FRAME_DESTINATION); }
    uint16_t GetSource() const { return YBSGetU16(m_data + YBS_FRAME_SOURCE); }
    uint8_t GetGroup() const { return m_data[YBS_FRAME_GROUP]; }
    uint8_t GetIdentifier() const { return m_data[YBS_FRAME_IDENTIFIER]; }
    uint8_t GetLength() const { return m_data[YBS_FRAME_LENGTH]; }

private:
    ~YBSMessage() override = default;

    uint8_t m_data[YBS_FRAME_SIZE];
};

// Reads the payload of a received frame by payload offsets. A read that
// reaches beyond the payload its length byte announces, or beyond the bytes
// the frame holds, fails and hands out nothing, so a short or lying frame is
// never read past its end.
class YBSPayloadReader
{
public:
    // `frame` holds `size` bytes from byte 0 of the frame.
    YBSPayloadReader(const uint8_t* frame, uint32_t size);
    explicit YBSPayloadReader(const YBSMessage& frame) : YBSPayloadReader(frame.GetData(), YBS_FRAME_SIZE) {}
    // A reader of `length` bytes from `bytes` on, offsets counted from there
    // (a remote device's packet read whole).
    static YBSPayloadReader OverBytes(const uint8_t* bytes, uint32_t length);

    // The readable payload bytes: the length byte, cut to what the frame holds.
    uint32_t GetLength() const { return m_length; }
    bool Has(uint32_t offset, uint32_t size) const;
    bool GetByte(uint32_t offset, uint8_t* value) const;
    bool GetU16(uint32_t offset, uint16_t* value) const;
    bool GetU32(uint32_t offset, uint32_t* value) const;
    bool GetVersion(uint32_t offset, uint32_t* value) const;
    bool GetBytes(uint32_t offset, void* out, uint32_t size) const;

private:
    YBSPayloadReader() : m_payload(nullptr), m_length(0) {}

    const uint8_t* m_payload;
    uint32_t m_length;
};
