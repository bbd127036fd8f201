// The byte messages of the "YCSMessageDevice" bus object: the device table
// (data id 0) and the device, pen and storage events, all little-endian
// 32-bit words. Rects travel as four single-precision floats in their four
// slots. Messages come from other processes: each is checked against its
// size before a field is read, and one that fails is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YOSGeometry.h"

// The identity of a device across processes; ProductID 0 for a device
// without class (a virtual device).
struct YCS_DEVICE
{
    uint32_t productId;
    uint32_t deviceId;
    uint32_t netId;
};

inline bool operator==(const YCS_DEVICE& a, const YCS_DEVICE& b)
{
    return a.productId == b.productId && a.deviceId == b.deviceId && a.netId == b.netId;
}

struct YCS_STORAGE_INFO
{
    uint32_t present;
    uint32_t capacity;
    uint32_t used;
};

// Pen type, sub id, and the stylus id or the eraser size's float bits.
struct YCS_PEN_KEY
{
    uint32_t type;
    uint32_t subId;
    uint32_t value;
};

// Message kinds, naming the event type.
constexpr uint32_t YCS_MESSAGE_DEVICE = 0;
constexpr uint32_t YCS_MESSAGE_PEN = 1;
constexpr uint32_t YCS_MESSAGE_STORAGE = 2;
// Storage requests of a client.
constexpr uint32_t YCS_STORAGE_GROUP_REQUEST = 0xFF;
constexpr uint32_t YCS_STORAGE_REQUEST_DOWNLOAD = 0;
constexpr uint32_t YCS_STORAGE_REQUEST_ERASE = 1;

// Sizes of the fixed messages and the fixed parts of the others.
constexpr uint32_t YCS_MESSAGE_HEADER_SIZE = 20;
constexpr uint32_t YCS_MESSAGE_TABLE_ENTRY_SIZE = 28;
constexpr uint32_t YCS_MESSAGE_STYLE_SIZE = 352;
constexpr uint32_t YCS_MESSAGE_STYLE_NAME_CHARS = 64;
constexpr uint32_t YCS_MESSAGE_STROKE_SIZE = 40;

struct YCSTableEntry
{
    YCS_DEVICE key;
    uint32_t flags;
    YCS_STORAGE_INFO storage;
};

// One event message, decoded or to encode. Which fields count depends on
// kind, group and code.
struct YCSDeviceMessage
{
    uint32_t kind = 0;
    uint32_t id = 0; // the sender's full event id; only group and code are read
    YCS_DEVICE device = {0, 0, 0};
    YCS_PEN_KEY pen = {0, 0, 0};
    // State word, button value, extra value of a point, pen value, storage value.
    uint32_t value = 0;
    std::wstring text;     // name or description
    bool connected = false;
    YCS_STORAGE_INFO storage = {0, 0, 0};
    YOSRECT rect = {0, 0, 0, 0}; // the device shape's bounds
    float x = 0;
    float y = 0;
    // Mounting style.
    YOSMATRIX transform = {1, 0, 0, 0, 1, 0};
    uint32_t alignment = 0;
    YOSSIZE maximum = {0, 0};
    YOSSIZE minimum = {0, 0};
    std::wstring styleName;
    uint32_t currentShape = 0;
    std::vector<YOSRECT> shapes;
    // Storage stroke: n items of 8 bytes, passed on as they are.
    std::vector<uint8_t> items;

    uint32_t Group() const { return (id >> 8) & 0xFF; }
    uint32_t Code() const { return id & 0xFF; }
};

std::vector<uint8_t> YCSEncodeTable(const std::vector<YCSTableEntry>& entries);
// False for a table whose size is not that of its count.
bool YCSDecodeTable(const uint8_t* bytes, uint32_t length, std::vector<YCSTableEntry>& entries);

// Empty when the kind, group and code make no message.
std::vector<uint8_t> YCSEncodeMessage(const YCSDeviceMessage& message);
// False, with the reason, for a message of no known kind, group and code or
// of another size than its own; nothing past `length` is read.
bool YCSDecodeMessage(const uint8_t* bytes, uint32_t length, YCSDeviceMessage& message, std::string* why = nullptr);
