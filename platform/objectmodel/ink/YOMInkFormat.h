// What the lesson writer and reader share: entry names, limits, number text
// without the locale, and a stream over a byte string.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "YOSIO.h"

namespace yomink
{
constexpr const char* kMimeType = "application/x-yorel-ink";
constexpr const wchar_t* kMimeTypeEntry = L"mimetype";
constexpr const wchar_t* kDocumentEntry = L"document.xml";
constexpr const wchar_t* kDocumentPoints = L"document.bin";
constexpr uint32_t kVersion = 2;

// Limits of what a reader accepts; beyond them a file is refused (4).
constexpr uint64_t kMaxXMLEntry = 256ull << 20;
constexpr uint64_t kMaxPointsEntry = 1ull << 30;
constexpr uint64_t kMaxTotal = 4ull << 30;
constexpr uint32_t kMaxObjectPoints = 1u << 24;
constexpr uint32_t kMaxDepth = 64;

// Deflate levels of the entries: XML fast, points and images stored.
constexpr int32_t kLevelXML = 1;
constexpr int32_t kLevelStored = 0;

// "pages/p0001.xml" and its points "pages/p0001.bin".
std::wstring PageEntry(uint32_t number, const wchar_t* extension);
// A name a reader may open: not empty, no "..", no "\", no leading "/".
bool IsSafeEntryName(const std::wstring& name);

// Shortest text that reads back to the same value, "C" style whatever the
// locale.
inline void AppendNumber(std::string& out, float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}
inline void AppendNumber(std::string& out, uint32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}
inline void AppendNumber(std::string& out, uint64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}
inline void AppendNumber(std::string& out, int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}
inline void AppendNumber(std::string& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}
// Colours as eight hexadecimal digits.
void AppendColor(std::string& out, uint32_t value);

// Whole texts only; false for anything else, and for floats not finite.
bool ParseNumber(const wchar_t* text, float& value);
bool ParseNumber(const wchar_t* text, uint32_t& value);
bool ParseNumber(const wchar_t* text, int32_t& value);
bool ParseNumber(const wchar_t* text, uint64_t& value);
bool ParseNumber(const wchar_t* text, double& value);
// Numbers parted by single spaces; false when one does not parse.
template <class T> bool ParseNumberList(const wchar_t* text, std::vector<T>& out);
bool ParseColor(const wchar_t* text, uint32_t& value);

void AppendBase64(std::string& out, const uint8_t* bytes, size_t size);
bool DecodeBase64(const std::wstring& text, std::string& out);

// UTF-8 of wide text, escaped for XML text or attribute values. Characters
// XML 1.0 cannot carry make it answer false.
bool AppendEscaped(std::string& out, const wchar_t* text, size_t length, bool attribute);

// Reads a byte string, or appends what is written to one; never fails on
// its own.
class StringIO final : public YOSIO
{
public:
    explicit StringIO(std::string* bytes, bool writing) : m_pBytes(bytes), m_bWriting(writing) {}

    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override { return m_bWriting ? YOS_IO_WRITE : YOS_IO_READ; }
    YOSBOOL Open(const wchar_t*, uint32_t) override { return 1; }
    YOSBOOL Close() override { return 1; }
    YOSBOOL IsOpen() override { return 1; }
    YOSBOOL Lock() override { return 0; }
    YOSBOOL Unlock() override { return 0; }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t offset, uint32_t* newPosition) override;
    YOSBOOL SeekBackward(uint32_t offset, uint32_t* newPosition) override;
    YOSBOOL GetPosition(uint32_t* position) override;
    YOSBOOL SetPosition(uint32_t position) override;
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t* size) override;
    uint32_t GetLastError() override { return m_nLastError; }

private:
    int32_t m_nRefCount = 1;
    std::string* m_pBytes;
    bool m_bWriting;
    size_t m_nPosition = 0;
    uint32_t m_nLastError = YOS_IO_ERROR_NONE;
};
} // namespace yomink
