// The store's index file "gallery.dat": every item but the top folders in
// store order, so that a start need not read one descriptor per item. It
// lies in the user's own folder, is written whole at exit, removed by the
// first change of a run, and trusted only when its locale and item count
// are the current ones.
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YSAGalleryManager.h"

namespace
{
const wchar_t* const kIndexFolder = L"app_gallery";
const wchar_t* const kIndexFile = L"gallery.dat";

std::wstring IndexFullPath(YOSFileSystem* files)
{
    YDKPtr<YOSString> path;
    if (!files->GetFullPath(kIndexFile, &path) || path.IsNull())
        return std::wstring();
    return std::wstring(path->GetBuffer(), path->GetLength());
}

std::wstring IndexLocale()
{
    YDKPtr<YOSString> locale;
    if (g_oSystem.IsNull() || !g_oSystem->GetLocale(&locale) || locale.IsNull())
        return std::wstring();
    return std::wstring(locale->GetBuffer(), locale->GetLength());
}

// The header string: a count of the characters and the terminator, then
// the characters and a 0.
bool WriteIndexString(YOSIO* stream, const std::wstring& text)
{
    const uint32_t count = static_cast<uint32_t>(text.size()) + 1;
    uint32_t written = 0;
    return WriteUInt32(stream, count) && stream->Write(text.c_str(), sizeof(wchar_t), count, &written) &&
           written == count;
}

bool ReadIndexString(YOSIO* stream, std::wstring& text)
{
    text.clear();
    uint32_t count = 0;
    uint32_t position = 0;
    uint32_t size = 0;
    if (!ReadUInt32(stream, count) || count == 0 || count - 1 > YSA_MAX_RECORD_STRING ||
        !stream->GetPosition(&position) || !stream->GetSize(&size) || size < position ||
        count > (size - position) / sizeof(wchar_t))
        return false;
    std::wstring characters(count, L'\0');
    uint32_t read = 0;
    if (!stream->Read(&characters[0], sizeof(wchar_t), count, &read) || read != count || characters.back() != 0)
        return false;
    characters.pop_back();
    text.swap(characters);
    return true;
}

// The whole file in memory: the reader asks the stream's size for every
// string, which a file would answer by seeking.
bool ReadIndexIntoMemory(const std::wstring& path, YDKPtr<YOSIO>& memory)
{
    YDKPtr<YOSIO> file;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&file) || file.IsNull() ||
        !file->Open(path.c_str(), YOS_IO_READ))
        return false;
    const bool copied = g_oIOFactory->CreateMemoryIO(&memory) && !memory.IsNull() &&
                        memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) && CopyStream(file, memory) &&
                        memory->SetPosition(0);
    file->Close();
    return copied;
}
} // namespace

bool YSAGalleryManager::_SaveIndex()
{
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    if (files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_USER))
    {
        _RemoveIndexFile();
        return false;
    }
    if (!files->SetCurrentDirectory(kIndexFolder) &&
        (!files->CreateDirectory(kIndexFolder) || !files->SetCurrentDirectory(kIndexFolder)))
        return false;
    const std::wstring path = IndexFullPath(files);
    YDKAtomicFile file;
    YDKPtr<YOSIO> io;
    if (path.empty() || g_oIOFactory.IsNull() || !YDKBeginAtomicFile(path.c_str(), file))
    {
        _RemoveIndexFile();
        return false;
    }
    if (!g_oIOFactory->CreateFileIO(&io) || io.IsNull() ||
        !io->Open(YDKFromUTF8(file.temporary.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
    {
        YDKAbandonAtomicFile(file);
        _RemoveIndexFile();
        return false;
    }
    WriteIndexString(io, IndexLocale());
    uint32_t count = 0;
    for (const YDKPtr<YSAGalleryItem>& item : m_oItems)
    {
        if (!item->IsFixed())
            ++count;
    }
    bool written = WriteUInt32(io, count);
    for (auto item = m_oItems.begin(); written && item != m_oItems.end(); ++item)
    {
        if (!(*item)->IsFixed())
            written = (*item)->WriteRecord(io);
    }
    written = io->Close() && written;
    if (!written)
        YDKAbandonAtomicFile(file);
    if (!written || !YDKCommitAtomicFile(file))
    {
        _RemoveIndexFile();
        return false;
    }
    return true;
}

bool YSAGalleryManager::_RemoveIndexFile()
{
    if (m_bIndexRemoved.exchange(true))
        return true;
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    if (files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_USER) || !files->SetCurrentDirectory(kIndexFolder))
        return true;
    const std::wstring path = IndexFullPath(files);
    return !path.empty() && files->RemoveFile(path.c_str()) != 0;
}

bool YSAGalleryManager::_LoadIndex(uint32_t expected)
{
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    YDKPtr<YOSIO> memory;
    std::wstring path;
    if (files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_USER) || !files->SetCurrentDirectory(kIndexFolder) ||
        (path = IndexFullPath(files)).empty() || !ReadIndexIntoMemory(path, memory))
    {
        _RemoveIndexFile();
        return false;
    }
    std::wstring locale;
    uint32_t count = 0;
    if (!ReadIndexString(memory, locale) || locale != IndexLocale() || !ReadUInt32(memory, count) || count != expected)
    {
        _RemoveIndexFile();
        return false;
    }
    // Every record is read before the store takes any, so that a damaged
    // file leaves the store as it was.
    YSAGalleryItemList items;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YSAGalleryItem> item;
        if (!CreateFromRecord(memory, &item))
        {
            _RemoveIndexFile();
            return false;
        }
        items.push_back(std::move(item));
    }
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (_AcceptLoadedItem(item, kIndexFile))
            AddItem(item, false);
    }
    return true;
}
