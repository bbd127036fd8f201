/*
 * Wraps a file or zip stream so that an existing file outlives a failed attempt to replace it.
 * Open moves the old file aside within its folder, the writing methods note failures in
 * m_bWriteFailed, and Close then either deletes the old file or moves it back over the new one.
 * Until Close, the set-aside path and the current entry name let YDKLocaleXMLDocument read the old
 * content while it saves the new. The entry methods answer 0 unless the wrapper was made for a
 * zip.
 */
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "YDKLocaleCommon.h"
#include "YDKPlatform.h"
#include "YDKWalk.h"

namespace
{
// The path as the file stream will open it: a relative one against the
// process's working folder.
std::wstring LocaleIOAbsolute(const wchar_t* path)
{
    std::wstring text = path;
    if (!text.empty() && text[0] == L'/')
        return text;
    char folder[4096];
    // An empty answer makes Open skip the set-aside step.
    if (::getcwd(folder, sizeof(folder)) == nullptr)
        return std::wstring();
    return YDKFromUTF8(folder) + L"/" + text;
}
} // namespace

YDKLocaleIO::YDKLocaleIO(YOSRoot* root, bool zip)
{
    YDKPtr<YOSSystem> system;
    if (root == nullptr || !root->GetInterface(&m_oIOFactory) || !root->GetInterface(&m_oObjectFactory) ||
        !root->GetInterface(&system) || m_oIOFactory.IsNull() || system.IsNull())
        return;
    system->GetFileSystem(&m_oFiles);
    if (zip)
    {
        // Both pointers then hold the same object: shared calls go through m_oStream, and a
        // non-null m_oZip marks the wrapper as a zip.
        if (m_oIOFactory->CreateZipFileIO(&m_oZip) && !m_oZip.IsNull())
            m_oStream.Assign(m_oZip.Get());
    }
    else
    {
        m_oIOFactory->CreateFileIO(&m_oStream);
    }
    m_pTarget = m_oStream.Get();
}

YDKLocaleIO::~YDKLocaleIO()
{
    // A wrapper dropped without Close still has to settle the old file. The stream is null when
    // the constructor gave up early.
    if (!m_oStream.IsNull() && (m_oStream->IsOpen() || !m_setAsidePath.empty()))
        Close();
}

YOSBOOL YDKLocaleIO::QueryInterface(const YOSIID& id, void** out)
{
    // The entry options and the entry info belong to the zip stream underneath.
    if (!m_oZip.IsNull() && (YOSIsEqualId(id, IID_YOSZipEntryOptions) || YOSIsEqualId(id, IID_YOSZipEntryInfo)))
        return m_oZip->QueryInterface(id, out);
    if (!m_oZip.IsNull())
        return YOSQueryInterfaceAs<YDKLocaleIO, YOSZipFileIO, YOSIO>(this, id, out);
    return YOSQueryInterfaceAs<YDKLocaleIO, YOSIO>(this, id, out);
}

bool YDKLocaleIO::_SetAside(const std::wstring& path)
{
    // Beside the old file, so the move never crosses file systems, under a
    // name made exclusively for it.
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return false;
    // "/data/a.xml" yields the pattern "/data/.a.xml.aside-XXXXXX", whose last six characters
    // mkstemp fills in.
    std::string placeholder = YDKToUTF8((path.substr(0, slash + 1) + L"." + path.substr(slash + 1)).c_str());
    placeholder += ".aside-XXXXXX";
    // mkstemp writes into its argument, so it needs a writable buffer with a closing zero.
    std::vector<char> name(placeholder.begin(), placeholder.end());
    name.push_back(0);
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    // The rename replaces the empty file that mkstemp made, so no other process can take the name
    // in between.
    if (std::rename(YDKToUTF8(path.c_str()).c_str(), name.data()) != 0)
    {
        ::unlink(name.data());
        return false;
    }
    // Recorded only after the move: a non-empty m_setAsidePath means that an old file is waiting
    // for Close.
    m_setAsidePath = YDKFromUTF8(name.data());
    m_originalPath = path;
    return true;
}

// The rename also replaces a half-written new file standing at the original path.
void YDKLocaleIO::_PutBack()
{
    if (m_setAsidePath.empty())
        return;
    std::rename(YDKToUTF8(m_setAsidePath.c_str()).c_str(), YDKToUTF8(m_originalPath.c_str()).c_str());
    m_setAsidePath.clear();
    m_originalPath.clear();
}

YOSBOOL YDKLocaleIO::Open(const wchar_t* name, uint32_t mode)
{
    // An open stream refuses the open without the old file moving.
    if (name != nullptr && (mode & YOS_IO_CREATE) != 0 && !m_oStream->IsOpen())
    {
        // The absolute form keeps both recorded paths valid if the working folder changes before
        // Close.
        const std::wstring path = LocaleIOAbsolute(name);
        uint32_t attributes = 0;
        if (!path.empty() && !m_oFiles.IsNull() && m_oFiles->GetFileAttributes(path.c_str(), &attributes))
        {
            // Renaming needs rights on the folder, not on the file, so without this test a
            // read-only file would be replaced.
            if ((attributes & YOS_FILE_ATTRIBUTE_READONLY) != 0 || !_SetAside(path))
                return 0;
        }
    }
    m_bWriteFailed = false;
    if (!m_oStream->Open(name, mode))
    {
        _PutBack();
        return 0;
    }
    return 1;
}

YOSBOOL YDKLocaleIO::Close()
{
    // The stream is closed first because its result helps decide which of the two files stays.
    const YOSBOOL closed = m_oStream->Close();
    if (!m_setAsidePath.empty())
    {
        // The old file goes only once the new one is whole.
        if (closed && !m_bWriteFailed)
        {
            ::unlink(YDKToUTF8(m_setAsidePath.c_str()).c_str());
            m_setAsidePath.clear();
            m_originalPath.clear();
        }
        else
        {
            _PutBack();
        }
    }
    m_entryName.clear();
    // Speaks for the stream's close only; a write that failed earlier was already reported by its
    // own call, though it still brings the old file back.
    return closed;
}

YOSBOOL YDKLocaleIO::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    // A stream that takes fewer elements than asked has lost the rest: that
    // is a failed write, and Close keeps the old file.
    uint32_t written = 0;
    // If 7 of 10 elements are taken, the caller gets a count of 7 and the answer 0. Elements of
    // size zero carry no data, so their count is not checked.
    const bool whole = m_oStream->Write(data, elementSize, count, &written) && (written == count || elementSize == 0);
    if (countWritten != nullptr)
        *countWritten = written;
    if (whole)
        return 1;
    m_bWriteFailed = true;
    return 0;
}

YOSBOOL YDKLocaleIO::Flush()
{
    const YOSBOOL flushed = m_oStream->Flush();
    // A failed flush loses data only on a stream open for writing; on others the old file's fate
    // is not touched.
    if (!flushed && (m_oStream->GetMode() & YOS_IO_WRITE) != 0)
        m_bWriteFailed = true;
    return flushed;
}

YOSBOOL YDKLocaleIO::GetEntryNames(YOSArray** out)
{
    if (m_oZip.IsNull())
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return m_oZip->GetEntryNames(out);
}

// Looks the name up by position. A failed listing or an index past the end leaves m_entryName as
// it was.
void YDKLocaleIO::_TakeEntryName(uint32_t index)
{
    YDKPtr<YOSArray> names;
    if (!m_oZip->GetEntryNames(&names) || names.IsNull())
        return;
    const std::vector<std::wstring> texts = ydkwalk::Texts(names);
    if (index < texts.size())
        m_entryName = texts[index];
}

YOSBOOL YDKLocaleIO::OpenFirstEntry()
{
    if (m_oZip.IsNull())
        return 0;
    m_nEntryIndex = 0;
    _TakeEntryName(m_nEntryIndex);
    return m_oZip->OpenFirstEntry();
}

YOSBOOL YDKLocaleIO::OpenNextEntry()
{
    if (m_oZip.IsNull())
        return 0;
    ++m_nEntryIndex;
    _TakeEntryName(m_nEntryIndex);
    return m_oZip->OpenNextEntry();
}

YOSBOOL YDKLocaleIO::OpenEntry(const wchar_t* name)
{
    if (m_oZip.IsNull())
        return 0;
    // Remembered so that a document saved into this entry can find the entry of the same name in
    // the old archive.
    m_entryName = name != nullptr ? name : L"";
    return m_oZip->OpenEntry(name);
}

YOSBOOL YDKLocaleIO::CloseEntry()
{
    if (m_oZip.IsNull())
        return 0;
    m_entryName.clear();
    const YOSBOOL closed = m_oZip->CloseEntry();
    // Data may still be written out when an entry closes, so a failure here counts as a failed
    // write and Close keeps the old archive.
    if (!closed && (m_oZip->GetMode() & YOS_IO_WRITE) != 0)
        m_bWriteFailed = true;
    return closed;
}

YOSBOOL YDKCreateLocaleIO(YOSRoot* root, YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YDKLocaleHandOut(new YDKLocaleIO(root, false), out);
}

YOSBOOL YDKCreateLocaleZipIO(YOSRoot* root, YOSZipFileIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YDKLocaleHandOut(new YDKLocaleIO(root, true), out);
}
