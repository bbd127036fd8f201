// Packets of the remote devices behind a hub (wireless pens, tablets and
// vote handsets), as they travel on a hub connection's stream: group,
// command, payload length L, then L payload bytes; numbers little-endian.
// Group 0 never starts a packet. The host never writes fewer than four
// bytes: a packet without payload is followed by one zero byte.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "YBSDevices.h"
#include "YBSMessage.h"
#include "YHDHub.h"

class YOSIO;
class YOSList;

constexpr uint32_t YBS_PACKET_HEADER = 3;
constexpr uint32_t YBS_PACKET_MIN_WRITE = 4;
// The stream wait protocols set on their connection, and the pause of a
// pausing write after a time-out or a write that moved nothing.
constexpr int32_t YBS_PACKET_WAIT_MS = 250;
constexpr uint32_t YBS_PACKET_RETRIES = 2;
// What a request may carry besides its command byte.
constexpr uint32_t YBS_PACKET_MAX_COMMAND = 112;

// One packet read: [group, command, L, payload], at least four bytes (a
// packet without payload reads as [group, command, 0, 0]).
struct YBSPacket
{
    std::vector<uint8_t> bytes;

    uint8_t Group() const { return bytes.size() > 0 ? bytes[0] : 0; }
    uint8_t Command() const { return bytes.size() > 1 ? bytes[1] : 0; }
    uint8_t Length() const { return bytes.size() > 2 ? bytes[2] : 0; }
    // Reads by packet byte (the payload starts at byte 3) and never past
    // the 3 + L bytes the packet holds.
    YBSPayloadReader Reader() const;
};

// Results of YBSReadPacket.
constexpr uint32_t YBS_PACKET_READ = 0;
constexpr uint32_t YBS_PACKET_NONE = 1;
constexpr uint32_t YBS_PACKET_FAILED = 2;

// Reads one packet with the frame reader (retries each). A header that does
// not come, or one of group 0, is no packet; a stream failure, or a payload
// that does not arrive in full, fails (the partial packet is dropped).
uint32_t YBSReadPacket(YOSIO* stream, YBSPacket* packet, uint32_t retries = YBS_PACKET_RETRIES);

// The bytes a host writes for a packet: header, payload, padded to four.
std::vector<uint8_t> YBSMakePacket(uint8_t group, uint8_t command, const uint8_t* payload, uint32_t length);
inline std::vector<uint8_t> YBSMakePacket(uint8_t group, uint8_t command, const std::vector<uint8_t>& payload = {})
{
    return YBSMakePacket(group, command, payload.data(), uint32_t(payload.size()));
}

// Writes the bytes like WriteFrame (at most retries + 1 calls, going on
// after partial writes and time-outs); with `pause`, a call that moved
// nothing or timed out is followed by a 250 ms sleep before the next one.
bool YBSWriteBytes(YOSIO* stream, const uint8_t* bytes, uint32_t size, uint32_t retries, bool pause);
// Puts the stream's read wait to 250 ms where it has one.
void YBSSetPacketWait(YOSIO* stream);
// The open stream of a connection a protocol sets up on, its wait set;
// false without one.
class YBSConnection;
bool YBSTakePacketStream(YBSConnection* connection, YOSIO** out);
// Reads until a packet arrives (at most retries + 1 reads) and hands it to
// `dispatch`: false on a stream failure or when none came.
bool YBSProcessPackets(YOSIO* stream, uint32_t retries, const std::function<void(const YBSPacket&)>& dispatch);

// One report a protocol still has to hand out: a rebuilt point of a lost
// packet, or what follows a report that stands for two.
struct YBSPendingReport
{
    int32_t code;
    uint32_t penIndex;
    uint32_t buttons;
    float x;
    float y;
};
// A remote protocol's ReadEvent: the first pending report, else one packet
// read from the stream for `dispatch`. No packet reports none; no stream
// or a failed one reports the device gone, with pen index 0.
int32_t YBSNextReport(YOSIO* stream, std::deque<YBSPendingReport>* pending, uint32_t* penIndex, uint32_t* buttons,
                      YOSPOINT* point, const std::function<int32_t(const YBSPacket&)>& dispatch);

// The basic group (1) and its device information reply (command 3):
// product 0x01000000 | bytes 5, 4, 3; device bytes 6-9; entry count byte 10
// & 0x0F; 8-byte entries from byte 11 (major, minor, 16-bit build & 0x3FFF).
constexpr uint8_t YBS_PACKET_GROUP_BASIC = 1;
constexpr uint8_t YBS_PACKET_DEVICE_INFO = 3;
// False, taking nothing, when the packet is shorter than its fields or than
// its entry count needs.
bool YBSReadDeviceInfo(const YBSPacket& packet, uint32_t* productId, uint32_t* deviceId,
                       std::vector<YHD_FIRMWARE_VERSION>* firmware);
// Empties the list and appends one 16-byte version record per entry.
void YBSFillFirmwareList(YOSList* list, const std::vector<YHD_FIRMWARE_VERSION>& firmware);
// A device information reply taken whole: ids stored and the list (where
// there is one) filled; false, changing nothing, when it does not read.
bool YBSTakeDeviceInfo(const YBSPacket& packet, uint32_t* productId, uint32_t* deviceId, YOSList* firmware);
