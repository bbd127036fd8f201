/*
 * Finds the plug-in's data files, parses them and keeps the results. A request to the cache reads
 * the whole file into a string, up to a size limit, and gives it to a parser that walks it line by
 * line and stops at the first bad line with its number and a reason, which the cache logs. The
 * parsers build a local result and hand it out only when the whole text is good. The cache's
 * public methods hold its lock while they read, parse and copy out, so threads can share one
 * cache.
 */
#include "YBSBarFiles.h"

#include <cstdio>

#include "YDKGlobals.h"
#include "YOSFileSystem.h"

namespace
{
const wchar_t* const kFolder = L"dev_barprotocol";
const wchar_t* const kFirmwareName = L"firmware.dat";
constexpr uint32_t kReadPiece = 4096;

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// The lines of a text, each without its line feed and the carriage return
// before it; a last line without a line feed counts too.
class Lines
{
public:
    Lines(const char* text, size_t size) : m_text(text), m_size(size) {}
    // The line points into the text, which must outlive it. An empty line comes back with length
    // 0, so a blank line at the end of a file reaches the parsers, and they refuse it.
    bool Next(const char** line, size_t* length)
    {
        if (m_at >= m_size)
            return false;
        size_t end = m_at;
        while (end < m_size && m_text[end] != '\n')
            ++end;
        *line = m_text + m_at;
        *length = end - m_at;
        if (*length > 0 && (*line)[*length - 1] == '\r')
            --*length;
        // After a last line without a line feed this lies one past the size, hence the >= test
        // above.
        m_at = end + 1;
        ++m_number;
        return true;
    }
    size_t Number() const { return m_number; }

private:
    const char* m_text;
    size_t m_size;
    size_t m_at = 0;
    size_t m_number = 0;
};

// Returns false in every case, so that a parser can report and give up in one statement; `error`
// may be null.
bool Fail(std::string* error, const std::string& what, size_t line)
{
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// A whole line of hexadecimal digits as a value of at most `limit`.
bool ParseValue(const char* line, size_t length, uint64_t limit, uint64_t* value, std::string* why)
{
    if (length == 0)
    {
        *why = "empty line";
        return false;
    }
    uint64_t result = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const int digit = HexDigit(line[i]);
        if (digit < 0)
        {
            *why = "not a hexadecimal number";
            return false;
        }
        result = result << 4 | uint64_t(digit);
        // Tested at each digit, so that a long line ends here before later shifts could push its
        // high bits out: with the limit FF, 1A5 fails at its third digit.
        if (result > limit)
        {
            *why = "value too large";
            return false;
        }
    }
    *value = result;
    return true;
}

// The whole file of the name in the plug-in's folder; false when it is
// missing, cannot be read or is larger than `limit`.
bool ReadFile(const std::wstring& name, size_t limit, std::string* text, bool* opened)
{
    *opened = false;
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->SetCurrentDirectory(kFolder) ||
        !files->GetFullPath(name.c_str(), &path) || path.IsNull())
        return false;
    YDKPtr<YOSIO> file;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&file) || file.IsNull() ||
        !file->Open(path->GetBuffer(), YOS_IO_READ))
        return false;
    *opened = true;
    // `opened` is already true here: a caller can tell a file that was not found from one that was
    // found but refused.
    text->clear();
    char piece[kReadPiece];
    bool ok = true;
    for (;;)
    {
        uint32_t got = 0;
        const bool read = file->Read(piece, 1, kReadPiece, &got) != 0;
        text->append(piece, got);
        // Counted after the append, so the text can pass the limit by up to one piece before the
        // file is refused; a file of exactly the limit is taken.
        if (text->size() > limit)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls is larger than %u bytes and was refused", path->GetBuffer(),
                    uint32_t(limit));
            ok = false;
            break;
        }
        // A short piece marks the end. A file whose size is a multiple of 4096 takes one more
        // read, which brings nothing.
        if (!read || got < kReadPiece)
            break;
    }
    file->Close();
    return ok;
}
} // namespace

bool YBSParseBarFirmware(const char* text, size_t size, YBSBarFirmware* out, std::string* error)
{
    YBSBarFirmware firmware;
    Lines lines(text, size);
    const char* line = nullptr;
    size_t length = 0;
    bool have = lines.Next(&line, &length);
    if (have && length > 0 && line[0] == '{')
    {
        if (length < 2 || line[length - 1] != '}' || (length - 2) % 2 != 0)
            return Fail(error, "the header is not {} around pairs of digits", lines.Number());
        for (size_t i = 1; i + 1 < length; i += 2)
        {
            const int high = HexDigit(line[i]), low = HexDigit(line[i + 1]);
            if (high < 0 || low < 0)
                return Fail(error, "the header holds a character that is not a hexadecimal digit", lines.Number());
            firmware.header.push_back(uint8_t(high << 4 | low));
        }
        // The version takes two bytes, so {} and {01} are both refused.
        if (firmware.header.size() < 2)
            return Fail(error, "the header holds no version", lines.Number());
        have = lines.Next(&line, &length);
    }
    std::vector<uint8_t> data;
    bool haveBase = false;
    uint64_t base = 0;
    std::string why;
    while (have)
    {
        uint64_t count = 0, address = 0;
        if (!ParseValue(line, length, YBS_BAR_FLASH_SIZE, &count, &why))
            return Fail(error, "count: " + why, lines.Number());
        if (!lines.Next(&line, &length))
            return Fail(error, "the record ends before its address", lines.Number());
        if (!ParseValue(line, length, 0xFFFFFFFFu, &address, &why))
            return Fail(error, "address: " + why, lines.Number());
        // The first record's address places all the data. Later addresses must parse but move
        // nothing: after two bytes at 8000, the next record's first byte lands at 8002.
        if (!haveBase)
        {
            base = address;
            haveBase = true;
        }
        // Written as a subtraction because it cannot wrap: this very test keeps the data's size
        // within the flash size.
        if (count > YBS_BAR_FLASH_SIZE - data.size())
            return Fail(error, "more data than the flash holds", lines.Number());
        for (uint64_t i = 0; i < count; ++i)
        {
            uint64_t byte = 0;
            if (!lines.Next(&line, &length))
                return Fail(error, "the record ends after " + std::to_string(i) + " of its bytes", lines.Number());
            if (!ParseValue(line, length, 0xFF, &byte, &why))
                return Fail(error, "data: " + why, lines.Number());
            data.push_back(uint8_t(byte));
        }
        have = lines.Next(&line, &length);
    }
    // Rounded up, so one byte more than a block makes two blocks. Without data there are no
    // blocks, and a text with only a header still parses.
    const size_t blocks = (data.size() + YBS_BAR_BLOCK_SIZE - 1) / YBS_BAR_BLOCK_SIZE;
    // Pages are 16-bit numbers of 4096-byte pages.
    if (blocks > 0 && (base + (blocks - 1) * uint64_t(YBS_BAR_BLOCK_SIZE)) >> 12 > 0xFFFF)
        return Fail(error, "the data reaches beyond the last page", lines.Number());
    for (size_t i = 0; i < blocks; ++i)
    {
        YBSBarFirmwareBlock block;
        block.address = uint32_t(base + i * uint64_t(YBS_BAR_BLOCK_SIZE));
        const size_t from = i * YBS_BAR_BLOCK_SIZE;
        const size_t to = std::min(data.size(), from + YBS_BAR_BLOCK_SIZE);
        block.data.assign(data.begin() + long(from), data.begin() + long(to));
        // The last block is filled up with FF, so every block handed out has the full size.
        block.data.resize(YBS_BAR_BLOCK_SIZE, 0xFF);
        firmware.blocks.push_back(std::move(block));
    }
    *out = std::move(firmware);
    return true;
}

// One byte a line, blanks and tabs allowed after it. An empty line is refused, but an empty text
// succeeds with an empty image, which GetMemoryImage turns away itself.
bool YBSParseBarMemoryImage(const char* text, size_t size, std::vector<uint8_t>* out, std::string* error)
{
    std::vector<uint8_t> image;
    Lines lines(text, size);
    const char* line = nullptr;
    size_t length = 0;
    while (lines.Next(&line, &length))
    {
        // The length is tested first because the four characters are then read without further
        // checks.
        if (length < 4 || line[0] != '0' || (line[1] != 'x' && line[1] != 'X'))
            return Fail(error, "not a byte written 0xHH", lines.Number());
        const int high = HexDigit(line[2]), low = HexDigit(line[3]);
        if (high < 0 || low < 0)
            return Fail(error, "not a hexadecimal number", lines.Number());
        for (size_t i = 4; i < length; ++i)
            if (line[i] != ' ' && line[i] != '\t')
                return Fail(error, "more than one byte", lines.Number());
        if (image.size() >= YBS_BAR_DEVICE_MEMORY_SIZE)
            return Fail(error, "more bytes than the memory holds", lines.Number());
        image.push_back(uint8_t(high << 4 | low));
    }
    *out = std::move(image);
    return true;
}

// The version is the sixth and fifth bytes from the end, high byte first: an image ending in 01 02
// 00 00 00 00 has version 0x0102. An image too short to hold one gives 0.
uint32_t YBSBarImageVersion(const std::vector<uint8_t>& image)
{
    const size_t n = image.size();
    return n < 6 ? 0 : uint32_t(image[n - 6]) << 8 | image[n - 5];
}

// Product 0x1A gives 0x0000001A.dat. The name is also the key of the cached images.
std::wstring YBSBarImageName(uint32_t productId)
{
    wchar_t name[32];
    std::swprintf(name, 32, L"0x%08X.dat", productId);
    return name;
}

// Only good images are kept. After a missing, refused or empty file the next request reads it
// again, so a file put in place later is found.
bool YBSBarFileCache::GetMemoryImage(uint32_t productId, std::vector<uint8_t>* out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const std::wstring name = YBSBarImageName(productId);
    auto found = m_images.find(name);
    if (found == m_images.end())
    {
        std::string text, error;
        std::vector<uint8_t> image;
        bool opened = false;
        if (!ReadFile(name, YBS_BAR_MEMORY_FILE_MAX, &text, &opened))
            return false;
        if (!YBSParseBarMemoryImage(text.data(), text.size(), &image, &error))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"%ls was refused, %hs", name.c_str(), error.c_str());
            return false;
        }
        if (image.empty())
            return false;
        found = m_images.emplace(name, std::move(image)).first;
    }
    *out = found->second;
    return true;
}

// The caller must hold m_lock: the result is a reference into the cache, and taking the lock again
// here would deadlock.
const YBSBarFirmware& YBSBarFileCache::_Firmware()
{
    if (m_firmwareRead)
        return m_firmware;
    std::string text, error;
    bool opened = false;
    const bool read = ReadFile(kFirmwareName, YBS_BAR_FIRMWARE_FILE_MAX, &text, &opened);
    // A file that could not be opened is looked for again at the next request. One that was opened
    // is read only once, and if it was too large or refused, the firmware stays empty from then
    // on.
    m_firmwareRead = opened;
    if (read && !YBSParseBarFirmware(text.data(), text.size(), &m_firmware, &error))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"firmware.dat was refused, %hs", error.c_str());
        m_firmware = YBSBarFirmware();
    }
    return m_firmware;
}

// Also false for a file that has blocks but no header line.
bool YBSBarFileCache::GetFirmwareHeader(std::vector<uint8_t>* out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const YBSBarFirmware& firmware = _Firmware();
    if (firmware.header.empty())
        return false;
    *out = firmware.header;
    return true;
}

// 0 when the file is missing or was refused, so a loop over the blocks then does nothing.
size_t YBSBarFileCache::GetFirmwareBlockCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return _Firmware().blocks.size();
}

// The block is copied while the lock is held; an index past the last block leaves `out` as it was.
bool YBSBarFileCache::GetFirmwareBlock(size_t index, YBSBarFirmwareBlock* out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const YBSBarFirmware& firmware = _Firmware();
    if (index >= firmware.blocks.size())
        return false;
    *out = firmware.blocks[index];
    return true;
}
