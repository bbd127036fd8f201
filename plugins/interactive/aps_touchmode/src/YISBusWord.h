// What the interactive manager's host and clients exchange over the message
// object "YISManager": five values and one event word. Pure functions, any
// thread; the fuzz target runs them on outside bytes.
#pragma once

#include <cstdint>

#include "YOSTypes.h"

// Data kinds of the message object.
constexpr int32_t YIS_VALUE_STYLE = 0;   // uint32
constexpr int32_t YIS_VALUE_MODE = 1;    // uint8
constexpr int32_t YIS_VALUE_SCALE = 2;   // float32
constexpr int32_t YIS_VALUE_DEVICE = 3;  // {owner word, DeviceID, NetID}
constexpr int32_t YIS_VALUE_DISPLAY = 4; // int32
constexpr int32_t YIS_VALUE_COUNT = 5;

// A device as both sides name it; all zero for none.
struct YISDeviceTriple
{
    uint32_t owner = 0;
    uint32_t deviceID = 0;
    uint32_t netID = 0;
    bool operator==(const YISDeviceTriple& other) const
    {
        return owner == other.owner && deviceID == other.deviceID && netID == other.netID;
    }
};

// The values the host publishes.
struct YISSharedValues
{
    uint32_t style = 0;
    uint8_t mode = 0x93;
    float scale = 0.0f;
    YISDeviceTriple device;
    int32_t display = -1;
};

// The bytes of one kind; false for a kind beyond the five. `out` holds at
// least 12 bytes.
bool YISEncodeValue(const YISSharedValues& values, int32_t kind, uint8_t* out, uint32_t* length);
// Takes over one kind when its bytes have the kind's exact size.
bool YISDecodeValue(int32_t kind, const uint8_t* bytes, uint32_t length, YISSharedValues* values);

// The event word: bit 16 a request (clear: a notification), bits 8-15 the
// group, bits 0-7 the code, every other bit 0. Type numbers never travel:
// they differ per process.
uint32_t YISMakeBusWord(bool request, uint32_t group, uint32_t code);
// The word of exactly four little-endian bytes.
bool YISReadBusWord(const uint8_t* bytes, uint32_t length, uint32_t* word);
// A client's request the host acts on: group 1, code 0-2, bits 16-31 == 1.
bool YISIsClientRequest(uint32_t word, uint32_t* code);
// A host notification a client re-posts: group 1, bits 16-31 == 0.
bool YISIsHostNotification(uint32_t word, uint32_t* code);
