// The gallery's shared free functions: paths, dates, copies, keyword texts,
// records and the item document.
#include "YSAGalleryStorage.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include <cwctype>
#include <map>
#include <vector>

#include "YDKGlobals.h"
#include "YDKLocale.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YDKServices.h"
#include "YDKVersion.h"

namespace
{
// Meant for file paths only; gallery paths are split at a backslash, as in GetGalleryPathLeaf.
wchar_t GalleryPathSeparator()
{
    return g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
}

// Bytes left between the stream's position and its end; false when the
// stream cannot tell.
bool GalleryBytesLeft(YOSIO* stream, uint64_t& left)
{
    uint32_t position = 0;
    uint32_t size = 0;
    // A position behind the end is turned down, because the unsigned subtraction below would wrap
    // to a huge number.
    if (!stream->GetPosition(&position) || !stream->GetSize(&size) || size < position)
        return false;
    left = size - position;
    return true;
}

// Whether `count` more elements of `unit` bytes can be in the stream.
bool GalleryCountFits(YOSIO* stream, uint64_t count, uint64_t unit)
{
    uint64_t left = 0;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 10 bytes
    // left and units of 4, 10 / 4 = 2, so 2 elements fit and 3 do not. The unit must not be 0.
    return GalleryBytesLeft(stream, left) && count <= left / unit;
}

} // namespace

// Keeps the final separator, so the result followed by the rest is the path again; callers cut off
// the file name by its length. A path without a separator gives an empty string.
std::wstring GetDirectoryPart(const std::wstring& path)
{
    const size_t last = path.rfind(GalleryPathSeparator());
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

// One closing separator is dropped first, and a dot counts only behind the last separator: /a/b.c/
// gives b and /a.b/c gives c. A path without any other separator gives an empty string.
std::wstring GetFileTitle(const std::wstring& path)
{
    const wchar_t separator = GalleryPathSeparator();
    std::wstring element = path;
    if (!element.empty() && element.back() == separator)
        element.pop_back();
    const size_t last = element.rfind(separator);
    if (last == std::wstring::npos)
        return std::wstring();
    const size_t dot = element.rfind(L'.');
    if (dot != std::wstring::npos && dot > last)
        return element.substr(last + 1, dot - last - 1);
    return element.substr(last + 1);
}

// Leaves out the dot and takes the last one: a.tar.gz gives gz. Without a dot the result is empty.
std::wstring GetFileExtension(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : path.substr(dot + 1);
}

// A name without a backslash gives an empty string, not the name itself.
std::wstring GetGalleryPathLeaf(const std::wstring& path)
{
    const size_t last = path.rfind(L'\\');
    return last == std::wstring::npos ? std::wstring() : path.substr(last + 1);
}

// Drops the separator, unlike GetDirectoryPart: A\B\C gives A\B, and a name without a backslash
// gives an empty string.
std::wstring GetGalleryParentPath(const std::wstring& path)
{
    const size_t last = path.rfind(L'\\');
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last);
}

std::wstring FormatDateTime(const YOS_SYSTEM_TIME& time)
{
    if (g_oSystem.IsNull())
        return std::wstring();
    const time_t value = static_cast<time_t>(g_oSystem->MakeTime(&time));
    struct tm fields;
    if (::localtime_r(&value, &fields) == nullptr)
        return std::wstring();
    wchar_t text[1024];
    // The %c format follows the current C locale. wcsftime returns 0 when the text does not fit,
    // which gives an empty string.
    const size_t length = std::wcsftime(text, sizeof(text) / sizeof(text[0]), L"%c", &fields);
    return std::wstring(text, length);
}

// Converts character by character, so the length stays the same and the result depends on the
// current C locale.
std::wstring ToLowerCopy(const std::wstring& text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}

// A key without a text comes back as itself, so the key must not be null.
std::wstring YSAModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool YSAIsRegularFile(const std::wstring& path)
{
    struct stat info;
    return ::stat(YDKToUTF8(path.c_str()).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Null stands for every failure, a null path included; an open stream is closed by the caller.
YDKPtr<YOSIO> YSAOpenFile(const wchar_t* path, uint32_t mode)
{
    YDKPtr<YOSIO> io;
    if (path == nullptr || g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&io) || io.IsNull() ||
        !io->Open(path, mode))
        io.Release();
    return io;
}

// The callback fills a stream in memory, and the file is begun only when that has succeeded, so a
// failing callback does not touch the target. The bytes then go into an atomic file, committed
// last or abandoned at the first failed write.
bool YSAWriteWholeFile(const std::wstring& path, const std::function<bool(YOSIO*)>& write)
{
    YDKPtr<YOSIO> memory;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&memory) || memory.IsNull() ||
        !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) || !write(memory))
        return false;
    uint32_t size = 0;
    uint32_t read = 0;
    // Writing has left the position at the end, so the stream is rewound before it is read back.
    if (!memory->GetSize(&size) || !memory->SetPosition(0))
        return false;
    std::string bytes(size, '\0');
    if (size != 0 && (!memory->Read(&bytes[0], 1, size, &read) || read != size))
        return false;
    YDKAtomicFile file;
    if (!YDKBeginAtomicFile(path.c_str(), file))
        return false;
    // write may take fewer bytes than asked for, so the loop goes on behind them: of 10 bytes, a
    // first write of 6 leaves 4 for the next. A result of 0 counts as failure, or the loop might
    // never end.
    for (size_t done = 0; done < bytes.size();)
    {
        const ssize_t wrote = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
        {
            YDKAbandonAtomicFile(file);
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return YDKCommitAtomicFile(file);
}

// Writes in place, unlike YSAWriteWholeFile: opening with wb empties an existing file at once, so
// its old content is gone even if the write fails.
bool YSAWriteBytes(const std::wstring& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(YDKToUTF8(path.c_str()).c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it also runs after a short write, and its result counts because
    // it flushes the buffered bytes.
    return std::fclose(file) == 0 && written;
}

YDKPtr<YOSFileSystem> YSAGetFileSystem()
{
    YDKPtr<YOSFileSystem> files;
    if (!g_oSystem.IsNull())
        g_oSystem->GetFileSystem(&files);
    return files;
}

bool CopyStream(YOSIO* source, YOSIO* destination)
{
    return YDKCopyIO(source, destination, nullptr, nullptr);
}

bool CopyFile(const wchar_t* source, const wchar_t* destination)
{
    YDKPtr<YOSIO> in = YSAOpenFile(source, YOS_IO_READ);
    if (in.IsNull())
        return false;
    // Opened after the source, so a missing source does not create or empty the destination.
    YDKPtr<YOSIO> out = YSAOpenFile(destination, YOS_IO_WRITE | YOS_IO_CREATE);
    if (out.IsNull())
        return false;
    const bool copied = CopyStream(in, out);
    in->Close();
    // The close writes what stdio still holds.
    return out->Close() && copied;
}

bool AddFileToZip(YOSZipFileIO* zip, const wchar_t* source, const wchar_t* entry)
{
    if (zip == nullptr || entry == nullptr || !zip->OpenEntry(entry))
        return false;
    YDKPtr<YOSIO> in = YSAOpenFile(source, YOS_IO_READ);
    if (in.IsNull())
    {
        // An entry once opened is closed on this path too, so that it does not stay open in the
        // archive.
        zip->CloseEntry();
        return false;
    }
    const bool copied = CopyStream(in, zip);
    in->Close();
    // CloseEntry stands first so that it also runs after a failed copy.
    return zip->CloseEntry() && copied;
}

// Replaces the content of the set. A line feed at the end adds no empty keyword, but two in a row
// do: a, feed, feed, b gives a, an empty keyword and b.
void SplitKeywords(const std::wstring& text, YSAStringSet& set)
{
    set.clear();
    size_t start = 0;
    for (size_t feed = text.find(L'\n'); feed != std::wstring::npos; feed = text.find(L'\n', start))
    {
        set.insert(text.substr(start, feed - start));
        start = feed + 1;
    }
    if (start < text.size())
        set.insert(text.substr(start));
}

// Adds to the result without clearing it, unlike SplitKeywords, so keywords already there stay.
void MergeKeywordSets(const YSAStringSet& first, const YSAStringSet& second, YSAStringSet& result)
{
    result.insert(first.begin(), first.end());
    result.insert(second.begin(), second.end());
}

std::wstring JoinKeywords(const YSAStringSet& set)
{
    std::map<std::wstring, const std::wstring*> byKey;
    for (const std::wstring& keyword : set)
    {
        std::wstring key = ToLowerCopy(keyword);
        // The lower-case keys sort the keywords regardless of case, and each key must be unique or
        // a keyword would be lost. If Map and map are both in the set, they get the keys map and
        // map1; the text itself is unchanged.
        while (byKey.count(key) != 0)
            key += L'1';
        byKey[key] = &keyword;
    }
    std::wstring text;
    for (auto entry = byKey.begin(); entry != byKey.end(); ++entry)
    {
        if (entry != byKey.begin())
            text += L'\n';
        text += *entry->second;
    }
    return text;
}

// Writes the value as it lies in memory, so the record has the byte order of the machine.
bool WriteUInt32(YOSIO* stream, uint32_t value)
{
    uint32_t written = 0;
    return stream != nullptr && stream->Write(&value, sizeof(value), 1, &written) && written == 1;
}

bool ReadUInt32(YOSIO* stream, uint32_t& value)
{
    uint32_t read = 0;
    return stream != nullptr && stream->Read(&value, sizeof(value), 1, &read) && read == 1;
}

// A record is the number of characters followed by 4 bytes for each: ab takes 4 + 2 * 4 = 12
// bytes, an empty text only the 4 of its count.
bool WriteString(YOSIO* stream, const std::wstring& text)
{
    static_assert(sizeof(wchar_t) == 4, "the records hold UTF-32 characters");
    const uint32_t count = static_cast<uint32_t>(text.size());
    if (text.size() > UINT32_MAX || !WriteUInt32(stream, count))
        return false;
    if (count == 0)
        return true;
    uint32_t written = 0;
    return stream->Write(text.data(), sizeof(wchar_t), count, &written) && written == count;
}

// The text is cleared first and filled only by the final swap, so after a failure it is empty and
// never half read.
bool ReadString(YOSIO* stream, std::wstring& text)
{
    text.clear();
    uint32_t count = 0;
    if (!ReadUInt32(stream, count))
        return false;
    if (count == 0)
        return true;
    // Checked before anything is allocated: the count comes from the file.
    if (count > YSA_MAX_RECORD_STRING || !GalleryCountFits(stream, count, sizeof(wchar_t)))
        return false;
    std::wstring characters(count, L'\0');
    uint32_t read = 0;
    if (!stream->Read(&characters[0], sizeof(wchar_t), count, &read) || read != count)
        return false;
    text.swap(characters);
    return true;
}

bool WriteStringSet(YOSIO* stream, const YSAStringSet& set)
{
    if (set.size() > UINT32_MAX || !WriteUInt32(stream, static_cast<uint32_t>(set.size())))
        return false;
    for (const std::wstring& text : set)
    {
        if (!WriteString(stream, text))
            return false;
    }
    return true;
}

// Adds to what the set already holds. After a failure the strings read so far stay in it, so the
// caller should not use the set then.
bool ReadStringSet(YOSIO* stream, YSAStringSet& set)
{
    uint32_t count = 0;
    // Each string takes at least its count.
    if (!ReadUInt32(stream, count) || (count != 0 && !GalleryCountFits(stream, count, sizeof(uint32_t))))
        return false;
    // The check above bounds this loop by the stream's size: a count of 5 needs at least 5 * 4 =
    // 20 bytes left.
    for (uint32_t i = 0; i < count; ++i)
    {
        std::wstring text;
        if (!ReadString(stream, text))
            return false;
        set.insert(std::move(text));
    }
    return true;
}

// On success the caller takes over the reference in out. On failure out is null, unless out itself
// was null.
bool CreateItemXMLDocument(YOSXMLDocument** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // Locale and OS variants resolve on load; a save writes the document as
    // it stands, so a descriptor holds the structure its readers expect.
    YDKPtr<YOSXMLDocument> document;
    if (!YDKCreateLocaleXMLDocumentForLocale(g_oRoot, YDK_LOCALE_PASS_LOCALE | YDK_LOCALE_PASS_OS, nullptr,
                                             &document) ||
        document.IsNull())
        return false;
    YDKPtr<YDKLocaleXMLDocument> localized;
    // A document without this interface is still returned, just with no elements registered.
    if (document->QueryInterface(IID_YDKLocaleXMLDocument, localized.Receive()) && !localized.IsNull())
    {
        for (const wchar_t* element :
             {L"IMAGE", L"BACKGROUND", L"MULTIMEDIA", L"LESSON", L"MARKUP", L"VOTE", L"GROUP_WORK"})
            localized->RegisterElement(element, YOS_XML_ATTRIBUTE_NODE, L"NAME");
        localized->RegisterElement(L"FOLDERS", YOS_XML_ELEMENT_NODE, nullptr);
        localized->RegisterElement(L"KEYWORDS", YOS_XML_ELEMENT_NODE, nullptr);
    }
    *out = document.Detach();
    return true;
}

// Accepts a name that is one path component, with slash and backslash both ruled out, and takes at
// most 255 bytes in UTF-8.
bool IsPlainFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    size_t bytes = 0;
    for (const wchar_t c : name)
    {
        // The unsigned cast turns a negative wchar_t into a large number, which the upper limit
        // then rejects along with control characters and surrogates.
        const uint32_t code = static_cast<uint32_t>(c);
        if (c == L'/' || c == L'\\' || code < 0x20 || (code >= 0x7F && code < 0xA0) ||
            (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
            return false;
        // Adds the character's length in UTF-8: a code of 0xE9 takes 2 bytes, 0x20AC takes 3. So
        // 127 characters of 0xE9 make 254 bytes and pass, while 128 make 256 and do not.
        bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    }
    return bytes <= 255;
}
