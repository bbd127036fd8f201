// The data kinds of the message object "YOMDocumentManager" as bytes
// (little-endian, packed), and their checked reading: a payload whose sizes
// disagree with its counts is refused whole.
#pragma once

#include <cstdint>
#include <vector>

#include "YOMObjectView.h"
#include "YOMSettingsManagerImpl.h"

constexpr int32_t YOM_DATA_RECENT_FILES = 0;
constexpr int32_t YOM_DATA_DEVICES = 1;
constexpr int32_t YOM_DATA_OPTIONS = 2;
constexpr int32_t YOM_DATA_GRID = 3;
constexpr int32_t YOM_DATA_MANAGERS = 6;

// At most this many document managers are listed.
constexpr uint32_t YOM_MAX_MANAGERS = 32;

struct YOM_DEVICE_HOLDER
{
    YOM_DEVICE_INFO device;
    YOM_DOC_MANAGER_INFO holder;
};
inline bool operator==(const YOM_DEVICE_HOLDER& a, const YOM_DEVICE_HOLDER& b)
{
    return a.device == b.device && a.holder == b.holder;
}

// One listed document manager with the command codes it passes on, ascending.
struct YOM_MANAGER_ENTRY
{
    YOM_DOC_MANAGER_INFO manager;
    std::vector<uint32_t> passOn;
};
inline bool operator==(const YOM_MANAGER_ENTRY& a, const YOM_MANAGER_ENTRY& b)
{
    return a.manager == b.manager && a.passOn == b.passOn;
}

std::vector<uint8_t> YOMEncodeDevices(const std::vector<YOM_DEVICE_HOLDER>& table);
std::vector<uint8_t> YOMEncodeOptionFlags(uint32_t flags);
std::vector<uint8_t> YOMEncodeGrid(const YOM_GRID_SETTINGS& grid);
std::vector<uint8_t> YOMEncodeManagers(const std::vector<YOM_MANAGER_ENTRY>& managers);

// False (out untouched) for a payload that does not hold exactly what it says.
bool YOMDecodeDevices(const uint8_t* bytes, uint32_t length, std::vector<YOM_DEVICE_HOLDER>* out);
// Exactly 4 bytes; bits outside the valid mask are dropped.
bool YOMDecodeOptionFlags(const uint8_t* bytes, uint32_t length, uint32_t* out);
// Exactly 8 bytes; the spacing is clamped.
bool YOMDecodeGrid(const uint8_t* bytes, uint32_t length, YOM_GRID_SETTINGS* out);
// At most YOM_MAX_MANAGERS records, each one's codes within the payload.
bool YOMDecodeManagers(const uint8_t* bytes, uint32_t length, std::vector<YOM_MANAGER_ENTRY>* out);
