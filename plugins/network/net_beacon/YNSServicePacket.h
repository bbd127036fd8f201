// The advertisement datagram. One datagram is one packet; integers are
// big-endian:
//   0   u32  version, 1
//   4   u32  packet length: the whole datagram, 544 + data length, or 545
//            when there is no data
//   8   16   type id as an RFC 4122 UUID (first three fields big-endian,
//            last 8 bytes as stored)
//   24  u32  service id
//   28  512  name: UTF-16BE, ended by a 0 unit, the rest 0
//   540 u32  data length
//   544 n    data; one byte 0 when there is none
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "YOSTypes.h"

constexpr size_t YNS_PACKET_HEADER_SIZE = 544;
constexpr size_t YNS_PACKET_NAME_OFFSET = 28;
constexpr size_t YNS_PACKET_NAME_SIZE = 512;
constexpr size_t YNS_PACKET_NAME_UNITS = YNS_PACKET_NAME_SIZE / 2 - 1;
constexpr uint32_t YNS_PACKET_VERSION = 1;
// The receive buffer: a longer datagram is cut and then dropped.
constexpr size_t YNS_PACKET_MAX_SIZE = 32768;

struct YNS_SERVICE_PACKET
{
    YOSGUID type{};
    uint32_t id = 0;
    std::wstring name;
    std::vector<uint8_t> data;
};

// The packet of a service. The name is cut to 255 UTF-16 units (never
// inside a surrogate pair); characters that UTF-16 cannot carry go out as
// U+FFFD.
std::vector<uint8_t> YNSEncodePacket(const YOSGUID& type, uint32_t id, const wchar_t* name, const uint8_t* data,
                                     size_t size);

// One received datagram. False, with `out` untouched, unless it is exactly
// one well-formed packet: version 1, a length field equal to the datagram's
// size, a data length that accounts for every byte, a name of well-formed
// UTF-16 ended by a 0 unit with only zeros after it, and a 0 byte in place
// of absent data. What it accepts encodes back to the same bytes.
bool YNSDecodePacket(const uint8_t* bytes, size_t size, YNS_SERVICE_PACKET* out);
