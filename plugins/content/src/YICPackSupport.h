// What the content pack import's readers, writes and file handling share:
// element walking over the core's XML documents, and the asset folder's file
// operations, which never follow a link and never leave the folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKString.h"
#include "YDKXMLUtils.h"

namespace yicpack
{
typedef std::vector<YDKPtr<YOSXMLElement>> Elements;

// The child elements of that tag (every child element for null), in order.
Elements ChildElements(YOSXMLNode* node, const wchar_t* tag);
// The archive's entry names in its order.
bool GetEntryNames(YOSZipFileIO* archive, std::vector<YDKString>& names);
// False, leaving the value empty, when the attribute is missing.
bool GetAttribute(YOSXMLElement* element, const wchar_t* name, YDKString& value);
// Set when the value, upper-cased, is "TRUE".
int32_t GetFlag(YOSXMLElement* element, const wchar_t* name);
YDKString GetTagName(YOSXMLElement* element);
// The element's first text; false when it has none.
bool GetText(YOSXMLElement* element, YDKString& text);

// Asset signatures: 8 to 64 letters, digits, "_" or "-".
bool IsSignature(const YDKString& signature);

// UTF-8 for the system calls.
std::string ToOS(const std::wstring& path);

// Makes each missing folder of the relative path below the root (made too
// when missing); false when a part exists as anything but a real folder.
bool MakeFolders(const std::wstring& root, const std::wstring& relative);

// True when something other than a regular file (a link, a folder) sits at
// the path: a data file never replaces it.
bool IsPlanted(const std::string& path);

// Writes a new file that no link can redirect, refusing more than `limit`
// bytes. Lives on the stack of one copy; no counts.
class AssetFileWriter final : public YOSIO
{
public:
    AssetFileWriter(uint64_t limit) : m_limit(limit) {}
    ~AssetFileWriter() override;
    AssetFileWriter(const AssetFileWriter&) = delete;
    AssetFileWriter& operator=(const AssetFileWriter&) = delete;

    // Replaces a file left at the path; never follows a link there.
    bool Create(const std::string& path);
    uint64_t GetWritten() const { return m_written; }
    bool LimitReached() const { return m_overLimit; }

    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override;
    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override { return YOS_IO_WRITE | YOS_IO_CREATE; }
    YOSBOOL Open(const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override { return m_fd >= 0; }
    YOSBOOL Lock() override { return 0; }
    YOSBOOL Unlock() override { return 0; }
    YOSBOOL Read(void*, uint32_t, uint32_t, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL GetPosition(uint32_t* position) override;
    // Only where the copy began (0): a failed copy is discarded anyway.
    YOSBOOL SetPosition(uint32_t position) override { return position == 0; }
    YOSBOOL Flush() override { return m_fd >= 0; }
    YOSBOOL GetSize(uint32_t* size) override { return GetPosition(size); }
    uint32_t GetLastError() override { return m_error; }

private:
    int m_fd = -1;
    uint64_t m_limit;
    uint64_t m_written = 0;
    bool m_overLimit = false;
    uint32_t m_error = YOS_IO_ERROR_NONE;
};
} // namespace yicpack
