// A gallery item's names, folder and keyword sets, signature and files.
#include "YSAGalleryItem.h"

#include <cstdio>
#include <cwctype>
#include <utility>

#include "YDKGlobals.h"
#include "YDKMD5.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YSAGalleryManager.h"

namespace
{
// Room for " (n)" and "-folder.xml" after a base name in a 255-byte name.
constexpr size_t kItemMaxBaseNameBytes = 200;

// Existence is judged by whether the attributes can be read. Without a file system nothing exists,
// so RenameFiles then sees no collision.
bool ItemFileExists(YOSFileSystem* files, const std::wstring& path)
{
    uint32_t attributes = 0;
    return files != nullptr && files->GetFileAttributes(path.c_str(), &attributes);
}

// The length of one character in UTF-8, for the byte limit in MakeFileBaseName: U+0041 takes 1,
// U+00E9 takes 2, U+4E2D takes 3.
size_t ItemUTF8Bytes(wchar_t c)
{
    const uint32_t code = static_cast<uint32_t>(c);
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Gives " (2)" for 2. The longest 32-bit number needs 11 characters, so the buffer holds it with
// the brackets, the space and the terminator.
std::wstring ItemNumberSuffix(int32_t number)
{
    wchar_t text[32];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L" (%d)", number);
    return text;
}
} // namespace

// Writes the high half of each byte first, in lower case: 0xA3 becomes "a3". YSAParseSignatureText
// reads this form back.
std::wstring YSASignatureText(const YSA_ITEM_SIGNATURE& signature)
{
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(32);
    for (const uint8_t byte : signature.bytes)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// Takes exactly 32 hex digits of either case. The caller's signature is assigned only after the
// last digit parsed, so a bad text leaves it unchanged.
bool YSAParseSignatureText(const std::wstring& text, YSA_ITEM_SIGNATURE& signature)
{
    if (text.size() != 32)
        return false;
    YSA_ITEM_SIGNATURE parsed{};
    for (size_t i = 0; i < 32; ++i)
    {
        const wchar_t c = text[i];
        uint8_t value = 0;
        if (c >= L'0' && c <= L'9')
            value = static_cast<uint8_t>(c - L'0');
        else if (c >= L'a' && c <= L'f')
            value = static_cast<uint8_t>(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F')
            value = static_cast<uint8_t>(c - L'A' + 10);
        else
            return false;
        // An even position fills the high half of a byte and the odd one after it the low half:
        // "a3" gives 0xA0, then 0xA3.
        parsed.bytes[i / 2] = static_cast<uint8_t>(parsed.bytes[i / 2] | (i % 2 == 0 ? value << 4 : value));
    }
    signature = parsed;
    return true;
}

YSAGalleryItem::YSAGalleryItem(int32_t type, const wchar_t* descriptorFile, const wchar_t* storageFolder, bool fixed,
                               bool readOnly)
    : m_nType(type), m_bFixed(fixed), m_bReadOnly(readOnly)
{
    if (descriptorFile != nullptr)
        m_strDescriptorFile = descriptorFile;
    // Without a folder the item belongs to the gallery's own storage folder; when there is no
    // manager either, the folder stays empty.
    if (storageFolder != nullptr)
        m_strStorageFolder = storageFolder;
    else if (g_pGalleryManager != nullptr)
        m_strStorageFolder = g_pGalleryManager->GetGalleryStorageFolder();
}

YOSBOOL YSAGalleryItem::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

// A folder item stores no name of its own: its name is the last part of its first path. That is
// why SetName ignores folders and SetFolders renames their files.
std::wstring YSAGalleryItem::GetName() const
{
    if (m_nType != YSA_ITEM_FOLDER)
        return m_strName;
    return m_oFolders.empty() ? std::wstring() : GetGalleryPathLeaf(*m_oFolders.begin());
}

void YSAGalleryItem::SetFolders(const YSAStringSet& folders)
{
    if (&folders != &m_oFolders)
        m_oFolders = folders;
    // A new path means a new name for a folder item, so its files and sort key must follow. An
    // empty set gives no name to build them from, and the files stay as they are.
    if (m_nType == YSA_ITEM_FOLDER && !m_oFolders.empty())
    {
        RenameFiles(nullptr);
        UpdateSortKey();
    }
}

void YSAGalleryItem::SetKeywords(const YSAStringSet& keywords)
{
    if (&keywords != &m_oKeywords)
        m_oKeywords = keywords;
}

void YSAGalleryItem::SetName(const std::wstring& name)
{
    // An unchanged name returns early, which spares the file moves and the new sorting.
    if (m_nType == YSA_ITEM_FOLDER || name == m_strName)
        return;
    m_strName = name;
    // The lower-case copy must be set before UpdateSortKey, which builds the key from it, and the
    // name before RenameFiles, which asks GetName.
    m_strLowerName = ToLowerCopy(name);
    RenameFiles(nullptr);
    UpdateSortKey();
}

// Finds the text anywhere in the name or in a keyword, ignoring case: "RED" matches "Infrared". An
// empty text matches every item.
bool YSAGalleryItem::Matches(const std::wstring& text) const
{
    const std::wstring query = ToLowerCopy(text);
    const std::wstring name = m_nType == YSA_ITEM_FOLDER ? ToLowerCopy(GetName()) : m_strLowerName;
    if (name.find(query) != std::wstring::npos)
        return true;
    for (const std::wstring& keyword : m_oKeywords)
    {
        if (ToLowerCopy(keyword).find(query) != std::wstring::npos)
            return true;
    }
    return false;
}

// Takes over the other item's folders and keywords, and its name when asked to or when the other
// came from a descriptor. The other item keeps its own. A null item or the item itself is no
// error, only nothing to do.
bool YSAGalleryItem::Merge(YSAGalleryItem* other, bool takeName)
{
    if (other == nullptr || other == this)
        return true;
    if (takeName || other->m_bFromDescriptor)
        SetName(other->GetName());
    // The merge writes to a fresh set, since the item's own set is one of its inputs.
    YSAStringSet folders;
    MergeKeywordSets(other->m_oFolders, m_oFolders, folders);
    SetFolders(folders);
    YSAStringSet keywords;
    MergeKeywordSets(other->m_oKeywords, m_oKeywords, keywords);
    SetKeywords(keywords);
    return true;
}

// Without a source the item is simply added to the target folder. Otherwise each of its paths
// inside the source is rebuilt below the target. Answers false when the item has no path in the
// source.
bool YSAGalleryItem::CopyToFolder(const wchar_t* from, const std::wstring& to)
{
    if (from == nullptr)
    {
        YSAStringSet folders(m_oFolders);
        folders.insert(to);
        SetFolders(folders);
        return true;
    }
    const std::wstring source(from);
    const size_t last = source.rfind(L'\\');
    // The last part of the source is kept in the copy. From "Flowers\Roses" to "Garden" the start
    // is 7, so "Flowers\Roses\Red" gives "\Roses\Red" and becomes "Garden\Roses\Red".
    const size_t start = last == std::wstring::npos ? 0 : last;
    bool any = false;
    // The walk reads a copy: a content item's set grows while it runs.
    const YSAStringSet paths(m_oFolders);
    for (const std::wstring& path : paths)
    {
        if (!YSAGalleryManager::IsInFolder(source, path))
            continue;
        any = true;
        const std::wstring copy = to + path.substr(start);
        const bool exists = g_pGalleryManager != nullptr && g_pGalleryManager->FolderExists(copy);
        // A content item is not duplicated: it gains one more path, after the manager has made
        // sure of that folder.
        if (m_nType != YSA_ITEM_FOLDER)
        {
            if (!exists && g_pGalleryManager != nullptr)
                g_pGalleryManager->_EnsureFolderPath(copy);
            YSAStringSet folders(m_oFolders);
            folders.insert(copy);
            SetFolders(folders);
            continue;
        }
        // A folder item keeps its own path; the copy is a separate folder made by the manager.
        // Nothing is to be made when the target is the folder itself or is already there.
        if (copy == path || exists)
            break;
        if (g_pGalleryManager != nullptr)
            g_pGalleryManager->_EnsureFolderPath(copy);
    }
    return any;
}

void YSAGalleryItem::RemoveFromFolder(const std::wstring& folder)
{
    // The path of a folder item is its identity and source of its name, so it is not taken away
    // here.
    if (m_nType == YSA_ITEM_FOLDER)
        return;
    YSAStringSet kept;
    for (const std::wstring& path : m_oFolders)
    {
        if (!YSAGalleryManager::IsInFolder(folder, path))
            kept.insert(path);
    }
    SetFolders(kept);
}

// Moves the item's paths from one folder to another, or drops them when the target is null. From
// "\A\B" to "\C", the path "\A\B\D" becomes "\C\D". Paths that end up equal fall together in the
// set.
void YSAGalleryItem::ReplaceFolderPrefix(const std::wstring& from, const wchar_t* to)
{
    YSAStringSet folders;
    for (const std::wstring& path : m_oFolders)
    {
        if (!YSAGalleryManager::IsInFolder(from, path))
            folders.insert(path);
        else if (to != nullptr)
            folders.insert(std::wstring(to) + path.substr(from.size()));
    }
    SetFolders(folders);
}

// Derives the file names from the item's name, picks the first free number, and moves the existing
// files there. A null folder keeps the current one. Save calls this each time, so an item at "rose
// (2)" returns to "rose" once that is free.
bool YSAGalleryItem::RenameFiles(const wchar_t* storageFolder)
{
    const std::wstring base = MakeFileBaseName(GetName());
    const bool content = m_nType != YSA_ITEM_FOLDER;
    auto oldPath = [this](const std::wstring& name) {
        return name.empty() ? std::wstring() : m_strStorageFolder + name;
    };
    // The old paths must be taken before the storage folder changes below, because the lambda
    // reads the member when it is called.
    const std::wstring oldDescriptor = oldPath(m_strDescriptorFile);
    const std::wstring oldPreview = oldPath(m_strPreviewFile);
    const std::wstring oldContent = oldPath(m_strContentFile);
    const std::wstring suffix = content ? std::wstring() : std::wstring(L"-folder");
    if (storageFolder != nullptr)
        m_strStorageFolder = storageFolder;

    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    // A file's own old path is no collision; otherwise an item whose name did not change would get
    // a new number at each call.
    auto collides = [&](const std::wstring& candidate, const std::wstring& old) {
        const std::wstring path = m_strStorageFolder + candidate;
        return path != old && ItemFileExists(files, path);
    };
    std::wstring descriptor = base + suffix + L".xml";
    std::wstring preview = base + L".png";
    std::wstring contentFile = base + L".ink";
    // The files of a content item share one number. If only "rose.png" is taken, all three become
    // "rose (2)" with their own endings. A folder item tests its descriptor alone and gets
    // "rose-folder (2).xml".
    for (int32_t number = 2; collides(descriptor, oldDescriptor) ||
                             (content && (collides(preview, oldPreview) || collides(contentFile, oldContent)));
         ++number)
    {
        const std::wstring taken = ItemNumberSuffix(number);
        descriptor = base + suffix + taken + L".xml";
        preview = base + taken + L".png";
        contentFile = base + taken + L".ink";
    }
    m_strDescriptorFile = descriptor;
    if (content)
    {
        m_strPreviewFile = preview;
        m_strContentFile = contentFile;
    }

    // A file moves when its name or folder changed; one not written yet
    // (a new item's) is not there to move.
    auto move = [&](const std::wstring& from, const std::wstring& name) {
        const std::wstring to = m_strStorageFolder + name;
        if (from.empty() || (from == to && storageFolder == nullptr) || files.IsNull())
            return false;
        return files->MoveFile(from.c_str(), to.c_str()) != 0;
    };
    if (content)
    {
        move(oldPreview, m_strPreviewFile);
        move(oldContent, m_strContentFile);
    }
    const std::wstring newDescriptor = m_strStorageFolder + m_strDescriptorFile;
    const wchar_t separator = g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
    // The path of a content descriptor that really moved is kept for Save, which reads the file's
    // attributes there before it writes.
    if (move(oldDescriptor, m_strDescriptorFile) && content && newDescriptor.find(separator) != std::wstring::npos)
        m_strPendingDescriptorPath = newDescriptor;
    return true;
}

bool YSAGalleryItem::MoveToStorageFolder(const std::wstring& storageFolder)
{
    if (storageFolder == m_strStorageFolder)
        return true;
    return RenameFiles(storageFolder.c_str());
}

// Digests the content file's bytes followed by the item's type, so equal bytes under different
// types get different signatures. When the file does not open, the signature becomes the digest of
// no data and the answer is false. The sort key takes in the new value only at the next
// UpdateSortKey.
bool YSAGalleryItem::ComputeSignature()
{
    YDKMD5 digest;
    digest.Init();
    YDKPtr<YOSIO> io;
    const bool opened = !g_oIOFactory.IsNull() && g_oIOFactory->CreateFileIO(&io) && !io.IsNull() &&
                        io->Open(GetContentPath().c_str(), YOS_IO_READ);
    if (opened)
    {
        uint8_t block[4096];
        for (;;)
        {
            uint32_t read = 0;
            if (!io->Read(block, 1, sizeof(block), &read))
                break;
            digest.Update(block, read);
            // A block that is not full is taken as the last one.
            if (read < sizeof(block))
                break;
        }
        io->Close();
        const uint32_t type = static_cast<uint32_t>(m_nType);
        // The bytes are laid out lowest first by hand, so the signature does not depend on the
        // machine's byte order: 0x0102 gives 02 01 00 00.
        const uint8_t typeBytes[4] = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                                      static_cast<uint8_t>(type >> 16), static_cast<uint8_t>(type >> 24)};
        digest.Update(typeBytes, sizeof(typeBytes));
    }
    digest.Final(m_aSignature.bytes);
    return opened;
}

void YSAGalleryItem::UpdateSortKey()
{
    // The signature after the name gives items of the same name a definite order. The manager is
    // told only once the new key is in place.
    m_strSortKey = m_strLowerName + GetSignatureText();
    if (g_pGalleryManager != nullptr)
        g_pGalleryManager->_ResortItem(this);
}

bool YSAGalleryItem::Save()
{
    if (m_bFixed)
        return false;
    // The names are settled first, so that the descriptor is written under the name the item has
    // now.
    RenameFiles(nullptr);
    const std::wstring pending = std::move(m_strPendingDescriptorPath);
    // A moved-from string has no specified value, so it is cleared explicitly. The pending path
    // serves one save only, even one that fails below.
    m_strPendingDescriptorPath.clear();
    if (m_strDescriptorFile.empty())
        return false;
    const std::wstring path = GetDescriptorPath();
    // A read-only descriptor (where it was, or where it now lies) stays as it is.
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    uint32_t attributes = 0;
    if (!files.IsNull() && files->GetFileAttributes((pending.empty() ? path : pending).c_str(), &attributes) &&
        (attributes & YOS_FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    if (!YSAWriteWholeFile(path, [this](YOSIO* io) { return WriteDescriptor(io, nullptr); }))
        return false;
    // The index holds a record of each item that is not fixed, so a changed descriptor makes it
    // stale. Items stored in other folders do not touch it.
    if (g_pGalleryManager != nullptr && m_strStorageFolder == g_pGalleryManager->GetGalleryStorageFolder())
        g_pGalleryManager->_RemoveIndexFile();
    return true;
}

// Removes the item's files but spares those that "keeping" also uses. The full paths are compared,
// since equal names in different folders are different files. With null nothing is spared.
void YSAGalleryItem::DeleteFiles(const YSAGalleryItem* keeping)
{
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    if (files.IsNull())
        return;
    auto path = [](const YSAGalleryItem* item, const std::wstring& name) {
        return name.empty() ? std::wstring() : item->m_strStorageFolder + name;
    };
    for (const std::wstring* name : {&m_strDescriptorFile, &m_strPreviewFile, &m_strContentFile})
    {
        // Never a file outside the storage folder.
        if (!IsPlainFileName(*name))
            continue;
        const std::wstring full = path(this, *name);
        if (keeping != nullptr &&
            (full == path(keeping, keeping->m_strDescriptorFile) || full == path(keeping, keeping->m_strPreviewFile) ||
             full == path(keeping, keeping->m_strContentFile)))
            continue;
        files->RemoveFile(full.c_str());
    }
}

// An empty name passes, as an item may lack some of its files; a name that is set must be plain.
bool YSAGalleryItem::HasPlainFileNames() const
{
    for (const std::wstring* name : {&m_strDescriptorFile, &m_strPreviewFile, &m_strContentFile})
    {
        if (!name->empty() && !IsPlainFileName(*name))
            return false;
    }
    return true;
}

// Different names may give the same base, such as "Rose" and "ROSE"; RenameFiles tells them apart
// by number. The manager's own replacements come before the other rules.
std::wstring YSAGalleryItem::MakeFileBaseName(const std::wstring& name)
{
    std::wstring base;
    size_t bytes = 0;
    for (const wchar_t c : name)
    {
        wchar_t replacement = 0;
        wchar_t mapped = 0;
        const uint32_t code = static_cast<uint32_t>(c);
        if (YSAGalleryManager::GetFileNameReplacement(c, &replacement))
            mapped = replacement;
        // Other control characters and code units that are no characters
        // would make a name the store's own reader refuses.
        else if (code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
            mapped = L'_';
        else
            mapped = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        // The mapped character is counted, not the original, as the two may differ in length. The
        // cut falls between characters: of a name in three-byte characters 66 are kept, 198 bytes,
        // because one more would make 201.
        bytes += ItemUTF8Bytes(mapped);
        if (bytes > kItemMaxBaseNameBytes)
            break;
        base += mapped;
    }
    return base;
}

// The result is set to null before the path is checked, so a failure leaves no stale pointer with
// the caller.
bool CreateFolderItem(const wchar_t* path, bool fixed, bool readOnly, YSAGalleryItem** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (path == nullptr || *path == 0)
        return false;
    YSAGalleryItem* item = new YSAGalleryItem(YSA_ITEM_FOLDER, nullptr, nullptr, fixed, readOnly);
    // For a folder item this also derives the descriptor's name from the path. No file moves,
    // because the new item had no descriptor name before.
    item->SetFolders(YSAStringSet{path});
    *out = item;
    return true;
}
