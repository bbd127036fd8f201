#include "YBSFirmware.h"

#include <cstdio>
#include <cwchar>

#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKWalk.h"
#include "YOSFileSystem.h"

namespace
{
const wchar_t* const kFirmwareFolder = L"dev_radiolink";
const wchar_t* const kCustomFolder = L"custom";
const wchar_t* const kRegistryKey = L"firmware";
// Firmware images are small; a text beyond this is no image of ours.
constexpr uint32_t kMaxFileSize = 16u << 20;
constexpr uint32_t kReadPiece = 2048;

int YBSHexDigit(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    return -1;
}

// Exactly `digits` hexadecimal digits at `text`.
bool YBSReadHexField(const wchar_t* text, uint32_t digits, uint32_t* value)
{
    uint32_t result = 0;
    for (uint32_t i = 0; i < digits; ++i)
    {
        const int digit = YBSHexDigit(text[i]);
        if (digit < 0)
            return false;
        result = result << 4 | uint32_t(digit);
    }
    *value = result;
    return true;
}

// The candidate a folder walk or the registry chose.
struct YBSFirmwareChoice
{
    bool found = false;
    bool forced = false;
    bool fromRegistry = false;
    uint32_t version = 0;
    uint32_t checkValue = 0;
    std::wstring path;
};

bool YBSMatches(const YBS_FIRMWARE_NAME& fields, uint32_t product, uint32_t index)
{
    return fields.deviceClass == ((product >> 16) & 0xFF) && fields.product == (product & 0xFFFF) &&
           fields.index == index;
}

std::wstring YBSFullPath(YOSFileSystem* files, const std::wstring& name)
{
    YDKPtr<YOSString> path;
    if (!files->GetFullPath(name.c_str(), &path) || path.IsNull())
        return std::wstring();
    return path->GetBuffer();
}

bool YBSIsPlainFile(YOSFileSystem* files, const std::wstring& name)
{
    uint32_t attributes = 0;
    return files->GetFileAttributes(name.c_str(), &attributes) && (attributes & YOS_FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file the registry names for this product and image, in the firmware
// folder or its "custom" sub-folder. The registry is shared by every user of
// the machine: only a plain file name of the pattern counts.
void YBSChooseRegistryFile(YOSFileSystem* files, uint32_t product, uint32_t index, YBSFirmwareChoice* choice)
{
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, kRegistryKey, false);
    if (key.IsNull())
        return;
    wchar_t valueName[16];
    std::swprintf(valueName, 16, L"%08X%02X", product, index);
    YDKPtr<YOSString> stored;
    if (!key.GetString(valueName, &stored) || stored.IsNull())
        return;
    const std::wstring name = stored->GetBuffer();
    YBS_FIRMWARE_NAME fields{};
    if (!YBSParseFirmwareName(name.c_str(), &fields) || !YBSMatches(fields, product, index))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Ignoring firmware registry value %ls", valueName);
        return;
    }
    std::wstring path;
    if (YBSIsPlainFile(files, name))
        path = YBSFullPath(files, name);
    else if (files->SetCurrentDirectory(kCustomFolder) && YBSIsPlainFile(files, name))
        path = YBSFullPath(files, name);
    if (path.empty())
        return;
    choice->found = true;
    choice->fromRegistry = true;
    choice->version = fields.version;
    choice->checkValue = fields.checkValue;
    choice->path = path;
}

// Walks the firmware folder: a forced file ends the walk, otherwise the
// highest version wins.
void YBSChooseFolderFile(YOSFileSystem* files, uint32_t product, uint32_t index, YBSFirmwareChoice* choice)
{
    YDKPtr<YOSList> names;
    if (!files->FindFiles(nullptr, &names, 1) || names.IsNull())
        return;
    for (const std::wstring& name : ydkwalk::Texts(names))
    {
        YBS_FIRMWARE_NAME fields{};
        if (!YBSParseFirmwareName(name.c_str(), &fields) || !YBSMatches(fields, product, index))
            continue;
        if (fields.flag == YBS_FIRMWARE_FORCED || fields.version > choice->version)
        {
            choice->found = true;
            choice->forced = fields.flag == YBS_FIRMWARE_FORCED;
            choice->version = fields.version;
            choice->checkValue = fields.checkValue;
            choice->path = YBSFullPath(files, name);
            if (choice->forced)
                return;
        }
    }
}

bool YBSIsRecordSpace(char ch)
{
    return ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t';
}

int YBSHexByte(const char* text)
{
    const int high = YBSHexDigit(static_cast<unsigned char>(text[0]));
    const int low = YBSHexDigit(static_cast<unsigned char>(text[1]));
    return high < 0 || low < 0 ? -1 : high << 4 | low;
}

bool YBSHexRefuse(std::vector<YBS_FIRMWARE_BLOCK>* blocks, std::string* error, const std::string& why, size_t at)
{
    blocks->clear();
    if (error != nullptr)
        *error = why + " at offset " + std::to_string(at);
    return false;
}
} // namespace

bool YBSParseFirmwareName(const wchar_t* name, YBS_FIRMWARE_NAME* fields)
{
    // "CC_PPPP_II_VVVVVVVV_SSSSSSSS_F.dat"
    static const uint32_t kWidths[] = {2, 4, 2, 8, 8, 1};
    if (name == nullptr || std::wcslen(name) != 34)
        return false;
    uint32_t values[6];
    const wchar_t* at = name;
    for (int field = 0; field < 6; ++field)
    {
        if (!YBSReadHexField(at, kWidths[field], &values[field]))
            return false;
        at += kWidths[field];
        if (field < 5 && *at++ != L'_')
            return false;
    }
    if (std::wcscmp(at, L".dat") != 0)
        return false;
    *fields = YBS_FIRMWARE_NAME{values[0], values[1], values[2], values[3], values[4], values[5]};
    return true;
}

bool YBSParseIntelHex(const char* text, size_t size, std::vector<YBS_FIRMWARE_BLOCK>* blocks, std::string* error)
{
    blocks->clear();
    YBS_FIRMWARE_BLOCK block;
    uint32_t filled = 0;
    size_t dataBytes = 0;
    size_t at = 0;
    bool ended = false;
    while (at < size && !ended)
    {
        if (YBSIsRecordSpace(text[at]))
        {
            ++at;
            continue;
        }
        if (text[at] != ':')
            return YBSHexRefuse(blocks, error, "text outside a record", at);
        // ':' count(2) address(4) type(2) data(2 x count) checksum(2)
        if (size - at < 3)
            return YBSHexRefuse(blocks, error, "record cut short", at);
        const int count = YBSHexByte(text + at + 1);
        if (count < 0)
            return YBSHexRefuse(blocks, error, "byte count not hexadecimal", at);
        const size_t recordSize = 11 + 2 * size_t(count);
        if (size - at < recordSize)
            return YBSHexRefuse(blocks, error, "record cut short", at);
        uint8_t record[4 + 255 + 1];
        uint8_t sum = 0;
        for (size_t i = 0; i < 5 + size_t(count); ++i)
        {
            const int byte = YBSHexByte(text + at + 1 + 2 * i);
            if (byte < 0)
                return YBSHexRefuse(blocks, error, "digit not hexadecimal", at);
            record[i] = static_cast<uint8_t>(byte);
            sum = static_cast<uint8_t>(sum + byte);
        }
        if (sum != 0)
            return YBSHexRefuse(blocks, error, "record checksum wrong", at);
        // A record of byte count 0 (the end-of-file record) ends the image.
        if (count == 0)
            ended = true;
        else if (record[3] == 0)
        {
            for (int i = 0; i < count; ++i)
            {
                block[filled++] = record[4 + i];
                if (filled == YBS_FIRMWARE_BLOCK_SIZE)
                {
                    if (blocks->size() == YBS_FIRMWARE_MAX_BLOCKS)
                        return YBSHexRefuse(blocks, error, "image too large", at);
                    blocks->push_back(block);
                    filled = 0;
                }
            }
            dataBytes += size_t(count);
        }
        at += recordSize;
    }
    if (!ended)
        return YBSHexRefuse(blocks, error, "no end-of-file record", at);
    if (dataBytes == 0)
        return YBSHexRefuse(blocks, error, "no data", at);
    if (filled > 0)
    {
        if (blocks->size() == YBS_FIRMWARE_MAX_BLOCKS)
            return YBSHexRefuse(blocks, error, "image too large", at);
        for (uint32_t i = filled; i < YBS_FIRMWARE_BLOCK_SIZE; ++i)
            block[i] = 0xFF;
        blocks->push_back(block);
    }
    return true;
}

YBSFirmware::YBSFirmware(uint32_t index)
    : m_index(index), m_updateAvailable(false), m_version(0), m_checkValue(0), m_currentBlock(0)
{
}

YOSBOOL YBSFirmware::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

const uint8_t* YBSFirmware::GetBlock(uint32_t i) const
{
    return i < m_blocks.size() ? m_blocks[i].data() : nullptr;
}

bool YBSFirmware::Load(uint32_t product, uint32_t current)
{
    m_updateAvailable = false;
    m_version = 0;
    m_checkValue = 0;
    m_path.clear();
    YDKPtr<YOSFileSystem> files;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->SetCurrentDirectory(kFirmwareFolder))
        return false;

    YBSFirmwareChoice choice;
    YBSChooseFolderFile(files, product, m_index, &choice);
    if (choice.forced)
    {
        if (choice.version == current)
            return false;
    }
    else
    {
        YBSFirmwareChoice named;
        YBSChooseRegistryFile(files, product, m_index, &named);
        if (named.found)
            choice = named;
        // An older file is taken only when the registry names it: a downgrade
        // is somebody's decision.
        if (!choice.found || choice.version == current || (choice.version < current && !choice.fromRegistry))
            return false;
    }
    if (!_ReadFile(choice.path))
        return false;
    m_version = choice.version;
    m_checkValue = choice.checkValue;
    m_path = choice.path;
    m_updateAvailable = true;
    return true;
}

bool YBSFirmware::LoadWithFallback(uint32_t product, uint32_t current)
{
    return Load(product, current) || Load(product & 0xFFFF0000u, current);
}

bool YBSFirmware::_ReadFile(const std::wstring& path)
{
    m_blocks.clear();
    YDKPtr<YOSIO> file;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&file) || file.IsNull() ||
        !file->Open(path.c_str(), YOS_IO_READ))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to open firmware file %ls", path.c_str());
        return false;
    }
    std::string text;
    char piece[kReadPiece];
    bool tooLarge = false;
    for (;;)
    {
        uint32_t got = 0;
        const bool ok = file->Read(piece, 1, kReadPiece, &got) != 0;
        text.append(piece, got);
        if (text.size() > kMaxFileSize)
        {
            tooLarge = true;
            break;
        }
        if (!ok || got < kReadPiece)
            break;
    }
    file->Close();
    std::string error = "file too large";
    if (tooLarge || !YBSParseIntelHex(text.data(), text.size(), &m_blocks, &error))
    {
        m_blocks.clear();
        YDK_LOG(YOS_LOG_ERROR, this, L"Firmware file %ls refused: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}
