/*
 * Converts the shared device table, option flags, grid settings and document manager list to bytes
 * and back. Each encoder has a decoder that reads the same layout, so a change to one side needs
 * the same change on the other. The decoders check sizes before they read, and write the caller's
 * value only once the whole payload has passed, so a refused payload changes nothing.
 */
#include "YOMMessageData.h"

#include <algorithm>

namespace
{
void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    // Shifting fixes the byte order whatever the machine's own is: 0x01020304 is written as 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t U32At(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Five 32-bit words: three for the device, two for its holder.
constexpr uint32_t kDeviceRecordSize = 20;
// An empty list still carries one record's worth of zero bytes.
constexpr uint32_t kEmptyManagerRecordSize = 16;
} // namespace

std::vector<uint8_t> YOMEncodeDevices(const std::vector<YOM_DEVICE_HOLDER>& table)
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, static_cast<uint32_t>(table.size()));
    for (const YOM_DEVICE_HOLDER& entry : table)
    {
        PutU32(bytes, entry.device.productId);
        PutU32(bytes, entry.device.deviceId);
        PutU32(bytes, entry.device.netId);
        PutU32(bytes, entry.holder.processId);
        PutU32(bytes, entry.holder.managerId);
    }
    // An empty table becomes 24 zero bytes: a count of 0 and one unused record. The decoder goes
    // by the count and accepts bytes after the last record.
    if (table.empty())
        bytes.resize(4 + kDeviceRecordSize, 0);
    return bytes;
}

std::vector<uint8_t> YOMEncodeOptionFlags(uint32_t flags)
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, flags);
    return bytes;
}

std::vector<uint8_t> YOMEncodeGrid(const YOM_GRID_SETTINGS& grid)
{
    // The fourth byte is filler that puts the spacing at offset 4, where the decoder reads it.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(grid.snapToGrid), static_cast<uint8_t>(grid.snapToAngle),
                                  static_cast<uint8_t>(grid.displayGrid), 0};
    PutU32(bytes, static_cast<uint32_t>(grid.spacing));
    return bytes;
}

std::vector<uint8_t> YOMEncodeManagers(const std::vector<YOM_MANAGER_ENTRY>& managers)
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, static_cast<uint32_t>(managers.size()));
    for (const YOM_MANAGER_ENTRY& entry : managers)
    {
        PutU32(bytes, entry.manager.processId);
        PutU32(bytes, entry.manager.managerId);
        PutU32(bytes, static_cast<uint32_t>(entry.passOn.size()));
        for (uint32_t code : entry.passOn)
            PutU32(bytes, code);
        // A manager without codes still gets one zero word, so its record takes 16 bytes. The code
        // count of 0 tells the reader that this word is not a code.
        if (entry.passOn.empty())
            PutU32(bytes, 0);
    }
    if (managers.empty())
        bytes.resize(4 + kEmptyManagerRecordSize, 0);
    return bytes;
}

bool YOMDecodeDevices(const uint8_t* bytes, uint32_t length, std::vector<YOM_DEVICE_HOLDER>* out)
{
    if (bytes == nullptr || out == nullptr || length < 4)
        return false;
    const uint32_t count = U32At(bytes);
    // Computed in 64 bits: 214748365 records of 20 bytes would wrap to 4 in 32 bits and pass for a
    // short payload. The check also bounds the reserve below by the payload's size.
    if (4 + static_cast<uint64_t>(count) * kDeviceRecordSize > length)
        return false;
    std::vector<YOM_DEVICE_HOLDER> table;
    table.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* record = bytes + 4 + i * kDeviceRecordSize;
        table.push_back({{U32At(record), U32At(record + 4), U32At(record + 8)}, {U32At(record + 12), U32At(record + 16)}});
    }
    out->swap(table);
    return true;
}

bool YOMDecodeOptionFlags(const uint8_t* bytes, uint32_t length, uint32_t* out)
{
    if (bytes == nullptr || out == nullptr || length != 4)
        return false;
    *out = U32At(bytes) & YOM_OPTION_FLAGS_MASK;
    return true;
}

bool YOMDecodeGrid(const uint8_t* bytes, uint32_t length, YOM_GRID_SETTINGS* out)
{
    if (bytes == nullptr || out == nullptr || length != 8)
        return false;
    out->snapToGrid = bytes[0] != 0;
    out->snapToAngle = bytes[1] != 0;
    out->displayGrid = bytes[2] != 0;
    out->spacing = YOMClampGridSpacing(static_cast<int32_t>(U32At(bytes + 4)));
    return true;
}

bool YOMDecodeManagers(const uint8_t* bytes, uint32_t length, std::vector<YOM_MANAGER_ENTRY>* out)
{
    if (bytes == nullptr || out == nullptr || length < 4)
        return false;
    const uint32_t count = U32At(bytes);
    if (count > YOM_MAX_MANAGERS)
        return false;
    std::vector<YOM_MANAGER_ENTRY> managers;
    uint64_t at = 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (at + 12 > length)
            return false;
        YOM_MANAGER_ENTRY entry;
        entry.manager = {U32At(bytes + at), U32At(bytes + at + 4)};
        const uint32_t codes = U32At(bytes + at + 8);
        at += 12;
        // Matches the encoder's filler word: a record with 0 codes and one with 1 code both take
        // 16 bytes, and skipping too little would misread the next record.
        const uint64_t words = codes == 0 ? 1 : codes;
        if (at + words * 4 > length)
            return false;
        for (uint32_t c = 0; c < codes; ++c)
            entry.passOn.push_back(U32At(bytes + at + 4 * c));
        // A set: ascending, each code once.
        std::sort(entry.passOn.begin(), entry.passOn.end());
        entry.passOn.erase(std::unique(entry.passOn.begin(), entry.passOn.end()), entry.passOn.end());
        at += words * 4;
        managers.push_back(std::move(entry));
    }
    out->swap(managers);
    return true;
}
