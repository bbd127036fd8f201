// The files the plug-in ships in the folder dev_barprotocol of the system
// folder: the bar firmware "firmware.dat" (an optional header "{hex}" with
// the version, then records of a count, an address and that many data
// bytes, one hexadecimal value a line) and per product the image of the
// bar's configuration memory "0x%08X.dat" (one byte a line, written "0x4F").
// Both readers check every line and refuse the whole file on any fault, so
// that nothing of a damaged file reaches a bar. The cache loads each file
// once, for every protocol object of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

constexpr uint32_t YBS_BAR_BLOCK_SIZE = 4096;
// The bar's program flash: a larger image is no firmware of this bar.
constexpr size_t YBS_BAR_FLASH_SIZE = 0x100000;
// Memory commands carry 16-bit addresses.
constexpr size_t YBS_BAR_DEVICE_MEMORY_SIZE = 0x10000;
// Larger files are refused before they are read.
constexpr size_t YBS_BAR_FIRMWARE_FILE_MAX = 16u << 20;
constexpr size_t YBS_BAR_MEMORY_FILE_MAX = 1u << 20;

struct YBSBarFirmwareBlock
{
    uint32_t address = 0;
    // YBS_BAR_BLOCK_SIZE bytes, the last block padded with 0xFF.
    std::vector<uint8_t> data;

    uint32_t Page() const { return address >> 12; }
};

struct YBSBarFirmware
{
    // The header's bytes (none without a header); bytes 0 and 1 are the
    // version, major and minor.
    std::vector<uint8_t> header;
    std::vector<YBSBarFirmwareBlock> blocks;
};

// False, with what was wrong and where, for any damage: a line that is empty
// or holds anything but hexadecimal digits, a data value above 0xFF, a
// header of an odd number of digits or of fewer than two bytes, a record
// cut short by the end of the file, or more data than the flash holds.
bool YBSParseBarFirmware(const char* text, size_t size, YBSBarFirmware* out, std::string* error);

// False, with what was wrong and where, for a line that is not "0x" and two
// hexadecimal digits (spaces before its line feed allowed), or more bytes
// than the memory holds.
bool YBSParseBarMemoryImage(const char* text, size_t size, std::vector<uint8_t>* out, std::string* error);

// The image's version: the 16-bit big-endian value at its sixth- and
// fifth-last bytes (address 0x5E of a 100-byte image); 0 for a shorter one.
uint32_t YBSBarImageVersion(const std::vector<uint8_t>& image);

// "0x%08X.dat" of a product id.
std::wstring YBSBarImageName(uint32_t productId);

// The files as the protocol objects of one factory see them. Each call
// holds the cache's lock while it loads. A missing, empty or damaged image
// is looked for again next time; the firmware file is read once it opened,
// and a damaged one then counts as none.
class YBSBarFileCache
{
public:
    bool GetMemoryImage(uint32_t productId, std::vector<uint8_t>* out);
    bool GetFirmwareHeader(std::vector<uint8_t>* out);
    size_t GetFirmwareBlockCount();
    bool GetFirmwareBlock(size_t index, YBSBarFirmwareBlock* out);

private:
    const YBSBarFirmware& _Firmware();

    std::mutex m_lock;
    bool m_firmwareRead = false;
    YBSBarFirmware m_firmware;
    std::map<std::wstring, std::vector<uint8_t>> m_images;
};
using YBSBarFiles = std::shared_ptr<YBSBarFileCache>;
