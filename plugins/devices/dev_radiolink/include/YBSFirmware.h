// Firmware images of hubs and remote devices: finding the file for one
// image, deciding whether it should replace what the device runs, and
// reading it as 64-byte blocks for the upgrade.
//
// Files lie in "dev_radiolink" in the installation's system folder, named
// "%02X_%04X_%02X_%08X_%08X_%01X.dat" (class, product or 0000 for the whole
// class, image index, version, image check value, flag F for "use whenever
// the version differs"). The global registry may name one file per product
// and image under "/System" "firmware", value "%08X%02X" (product, index);
// such a file may also lie in the sub-folder "custom". Contents are Intel
// HEX text; the data records' bytes, in file order, make the image.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "YDKCounted.h"

constexpr uint32_t YBS_FIRMWARE_BLOCK_SIZE = 64;
// Blocks travel with a 16-bit index.
constexpr uint32_t YBS_FIRMWARE_MAX_BLOCKS = 0x10000;
// The flag digit of a file that is used whenever its version differs.
constexpr uint32_t YBS_FIRMWARE_FORCED = 0xF;

typedef std::array<uint8_t, YBS_FIRMWARE_BLOCK_SIZE> YBS_FIRMWARE_BLOCK;

// The fields of a firmware file name.
struct YBS_FIRMWARE_NAME
{
    uint32_t deviceClass;
    uint32_t product;
    uint32_t index;
    uint32_t version;
    uint32_t checkValue;
    uint32_t flag;
};

// True only when the whole name has the pattern's form from its first to its
// last character: the fields' exact numbers of hexadecimal digits (either
// case), the underscores and ".dat". Anything else (a path, text after
// ".dat", a short field) is not a firmware file name.
bool YBSParseFirmwareName(const wchar_t* name, YBS_FIRMWARE_NAME* fields);

// Reads Intel HEX text into 64-byte blocks, the last one filled up with 0xFF.
// Every record is checked: its digits, that it lies whole in the text, and
// its checksum; only white space may stand between records, and the image
// ends with the first record of byte count 0 (the end-of-file record), which
// must come. Data records are taken in file order, other records skipped
// (addresses are not used). False, with `blocks` empty and `error` telling
// why, for any fault, for an image without data and for one of more than
// YBS_FIRMWARE_MAX_BLOCKS blocks.
bool YBSParseIntelHex(const char* text, size_t size, std::vector<YBS_FIRMWARE_BLOCK>* blocks, std::string* error);

// One firmware image of a device. Used by one thread at a time.
class YBSFirmware final : public YDKCounted<YOSInterface>
{
public:
    explicit YBSFirmware(uint32_t index);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Finds, chooses and reads the file for this image of the product whose
    // device runs `current`; true (also the update-available flag) when a
    // file was chosen and read whole. A damaged file is refused and logged,
    // and gives no update.
    bool Load(uint32_t product, uint32_t current);
    // Load for the product; when that gives nothing, for its class's files
    // (product bits 0-15 cleared).
    bool LoadWithFallback(uint32_t product, uint32_t current);

    uint32_t GetIndex() const { return m_index; }
    bool IsUpdateAvailable() const { return m_updateAvailable; }
    uint32_t GetVersion() const { return m_version; }
    uint32_t GetCheckValue() const { return m_checkValue; }
    // The full path of the file chosen by the last Load; empty when none.
    const std::wstring& GetPath() const { return m_path; }

    uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_blocks.size()); }
    // The 64 bytes of block i; null beyond the last block.
    const uint8_t* GetBlock(uint32_t i) const;
    void SetCurrentBlock(uint32_t i) { m_currentBlock = i; }
    uint32_t GetCurrentBlock() const { return m_currentBlock; }

private:
    ~YBSFirmware() override = default;
    bool _ReadFile(const std::wstring& path);

    const uint32_t m_index;
    bool m_updateAvailable;
    uint32_t m_version;
    uint32_t m_checkValue;
    uint32_t m_currentBlock;
    std::wstring m_path;
    std::vector<YBS_FIRMWARE_BLOCK> m_blocks;
};
