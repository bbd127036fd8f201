// The gallery store: construction, adding, replacing and removing items,
// gathering a folder's items, the folder queries and showing a folder.
#include "YSAGalleryManager.h"

#include <algorithm>
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YOSIds.h"

// Keeps the user's gallery items in one ordered list, m_oItems, with three look-ups beside it:
// m_members by address, m_oFolders by path and m_oSignatures by signature. AddItem settles clashes
// through _ReplaceItem and then files the item with _InsertItem, while RemoveItem takes it out of
// the list and the look-ups again, so they must change together. Folder questions are answered
// from m_oFolders and from the path text alone. Folder changes reach the tree view at once on the
// GTK thread, but on the worker thread they are queued until ShowFolder or the job's end applies
// them.
YSAGalleryManager* g_pGalleryManager = nullptr;
bool g_bGenerateGallery = false;
bool g_bRepair = false;

namespace
{
// The storage folders in the per-user folder, in the order they are made.
const wchar_t* const kStorageFolders[] = {L"gallery", L"markups", L"collaborativesessions"};

// The file-name characters, in the order of the store's map: each becomes "_".
const wchar_t kFileNameCharacters[] = {L' ', L'\\', L'/', L'*',  L'?',  L'<',  L'>',
                                       L'"', L'.',  L':', L'\n', L'\r', L'\t', L'$'};
} // namespace

YSAGalleryManager::YSAGalleryManager()
{
    YDKGetImage(L"IMAGE_CONTENT_ITEM_FOLDER", &m_oFolderImage);
    if (!g_oWindowFactory.IsNull())
        m_nItemFormat = g_oWindowFactory->RegisterDataFormat(YSA_GALLERY_MANAGER_DATA_FORMAT_ID);
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    if (!files.IsNull() && files->ChangeDirectory(YOS_FOLDER_USER))
    {
        for (const wchar_t* name : kStorageFolders)
            files->CreateDirectory(name);
        // Same order as kStorageFolders, since the loop pairs the two arrays by index. A folder
        // added to one needs its member at the same place in the other.
        std::wstring* members[] = {&m_strGalleryStorageFolder, &m_strMarkupsStorageFolder,
                                   &m_strGroupWorkStorageFolder};
        for (size_t i = 0; i < sizeof(members) / sizeof(members[0]); ++i)
        {
            YDKPtr<YOSString> current;
            // Every round starts from the per-user folder again, because the round before left the
            // current directory inside a storage folder and the names are relative. If a step
            // fails, the member stays empty.
            if (files->ChangeDirectory(YOS_FOLDER_USER) && files->SetCurrentDirectory(kStorageFolders[i]) &&
                files->GetCurrentDirectory(&current) && !current.IsNull())
                *members[i] = std::wstring(current->GetBuffer(), current->GetLength()) + g_oSystem->GetPathSeparator();
        }
        // Saves a killed run began leave their temporary files beside the
        // files they were to replace.
        if (!m_strGalleryStorageFolder.empty())
            YDKRemoveStaleTemporaries(m_strGalleryStorageFolder.c_str());
        YDKPtr<YOSString> indexFolder;
        if (files->ChangeDirectory(YOS_FOLDER_USER) && files->SetCurrentDirectory(L"app_gallery") &&
            files->GetCurrentDirectory(&indexFolder) && !indexFolder.IsNull())
            YDKRemoveStaleTemporaries(indexFolder->GetBuffer());
    }
    // Without a thread factory m_oLock stays null.
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadSync(&m_oLock);
}

YSAGalleryManager::~YSAGalleryManager()
{
    // The worker uses the store to its last step: it ends first, and the
    // calls it posted change nothing from here on.
    m_bClosing = true;
    _StopWorker();
    _DropPostedCalls();
    // Written before the containers below are cleared, because the index describes the items they
    // hold, and after the worker has ended, so nothing changes the store meanwhile.
    _SaveIndex();
    m_oCutItems.clear();
    m_strCutFolder.clear();
    m_oFolderImage.Release();
    m_oEvents.Release();
    m_oLock.Release();
    m_oSignatures.clear();
    m_oFolders.clear();
    // Holds plain pointers without references, so it is emptied before the list lets its items go.
    m_members.clear();
    m_oItems.clear();
    // A manager that is not the process's current one leaves the global pointer alone.
    if (g_pGalleryManager == this)
        g_pGalleryManager = nullptr;
}

int32_t YSAGalleryManager::Retain()
{
    // Relaxed order is enough here: the caller already holds a reference, so the count cannot
    // reach 0 meanwhile.
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YSAGalleryManager::Release()
{
    // The acquire-release order makes what other threads did before giving up their references
    // visible to the thread that deletes. The result is kept in a local because no member may be
    // read after the delete.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

void YSAGalleryManager::AddTopFolders()
{
    const struct
    {
        std::wstring path;
        bool readOnly;
    } tops[] = {{GetGalleryFolderPath(), false},
                {GetVoteFolderPath(), true},
                {GetImportsFolderPath(), false},
                {GetMarkupsFolderPath(), true},
                {GetGroupWorkFolderPath(), true}};
    // The array's order is the order in which the tree view gets the folders. A folder whose item
    // cannot be made is passed over and the others still follow.
    for (const auto& top : tops)
    {
        YDKPtr<YSAGalleryItem> folder;
        if (CreateFolderItem(top.path.c_str(), true, top.readOnly, &folder))
            AddItem(folder, true);
    }
}

bool YSAGalleryManager::AddItem(YSAGalleryItem* item, bool sorted)
{
    // Compared by address: adding the same object twice changes nothing, while a different object
    // with an equal signature or path goes on to the replacement below.
    if (item == nullptr || m_members.count(item) != 0)
        return true;
    // The store's references may be the last ones to the item it replaces.
    YDKPtr<YSAGalleryItem> keep(item);
    if (!item->IsFolder())
    {
        const auto found = m_oSignatures.find(item->GetSignature());
        if (found == m_oSignatures.end() || found->second.Get() == item)
        {
            _AddSignature(item->GetSignature(), item);
            _InsertItem(item, sorted);
            return true;
        }
        // A reference of its own, because _ReplaceItem erases the map entry that `found` points at
        // and may drop the store's last reference to the older item.
        YDKPtr<YSAGalleryItem> existing = found->second;
        // Takes over from the older item before that item leaves the store and its files are
        // deleted.
        item->Merge(existing, false);
        _ReplaceItem(existing, item, true);
        item->MoveToStorageFolder(m_strGalleryStorageFolder);
        // The signature is asked for again after the merge and the move, so the map is keyed by
        // the item's state as it is stored.
        _AddSignature(item->GetSignature(), item);
        _InsertItem(item, sorted);
        item->Save();
        return true;
    }
    // A folder item stands for exactly one path. One with none or several is not added, yet the
    // answer is still true.
    if (item->GetFolders().size() != 1)
        return true;
    const auto found = m_oFolders.find(*item->GetFolders().begin());
    if (found == m_oFolders.end() || found->second.Get() == item)
    {
        _InsertItem(item, sorted);
        return true;
    }
    YDKPtr<YSAGalleryItem> existing = found->second;
    // With false the path stays registered to the old item until _InsertItem overwrites the entry,
    // and the tree view is not told to remove the folder.
    _ReplaceItem(existing, item, false);
    item->MoveToStorageFolder(m_strGalleryStorageFolder);
    _InsertItem(item, sorted);
    item->Save();
    return true;
}

void YSAGalleryManager::_InsertItem(YSAGalleryItem* item, bool sorted)
{
    if (item->IsFolder() && item->GetFolders().size() == 1)
    {
        const std::wstring& path = *item->GetFolders().begin();
        m_oFolders[path] = YDKPtr<YSAGalleryItem>(item);
        // The last argument asks for a sorted place in the tree. It is false for fixed folders,
        // which therefore keep the order they were added in.
        if (_OnWorkerThread())
            _QueueTreeChange(true, path, !item->IsFixed());
        else if (m_views.tree != nullptr)
            m_views.tree->AddFolder(path, 0, !item->IsFixed());
    }
    m_members.insert(item);
    auto position = m_oItems.end();
    if (sorted)
    {
        const wchar_t* key = item->GetSortKey().c_str();
        // Finds the first item whose key is greater, so equal keys keep their order of arrival: a
        // new "b" among "a", "b", "c" goes before "c", after the older "b". The comparison is by
        // character code, which puts "Z" before "a". Without sorting the item goes to the end.
        position = std::find_if(m_oItems.begin(), m_oItems.end(), [key](const YDKPtr<YSAGalleryItem>& other) {
            return std::wcscmp(key, other->GetSortKey().c_str()) < 0;
        });
    }
    m_oItems.insert(position, YDKPtr<YSAGalleryItem>(item));
}

void YSAGalleryManager::RemoveItem(YSAGalleryItem* item, bool deleteFiles, bool unregisterFolder)
{
    if (item == nullptr)
        return;
    // The maps and the list may hold the last references, and the item is still used after they
    // let go.
    YDKPtr<YSAGalleryItem> keep(item);
    if (item->IsFolder())
    {
        if (unregisterFolder && !item->GetFolders().empty())
        {
            const std::wstring path = *item->GetFolders().begin();
            const auto found = m_oFolders.find(path);
            // Another folder item that took the path keeps it.
            if (found != m_oFolders.end() && found->second.Get() == item)
            {
                m_oFolders.erase(found);
                if (_OnWorkerThread())
                    _QueueTreeChange(false, path, false);
                else if (m_views.tree != nullptr)
                    m_views.tree->RemoveFolder(path);
            }
        }
    }
    else
    {
        // The entry is erased only while it names this very item, so another item registered under
        // the same signature keeps it.
        const auto found = m_oSignatures.find(item->GetSignature());
        if (found != m_oSignatures.end() && found->second.Get() == item)
            m_oSignatures.erase(found);
    }
    if (deleteFiles)
        item->DeleteFiles();
    const auto listed = std::find_if(m_oItems.begin(), m_oItems.end(),
                                     [item](const YDKPtr<YSAGalleryItem>& other) { return other.Get() == item; });
    if (listed != m_oItems.end())
        m_oItems.erase(listed);
    m_members.erase(item);
    // A paste after a delete never reaches the item.
    m_oCutItems.erase(std::remove_if(m_oCutItems.begin(), m_oCutItems.end(),
                                     [item](const YDKPtr<YSAGalleryItem>& cut) { return cut.Get() == item; }),
                      m_oCutItems.end());
    if (m_oCutItems.empty())
        m_strCutFolder.clear();
}

void YSAGalleryManager::_ReplaceItem(YSAGalleryItem* old, YSAGalleryItem* replacement, bool unregisterFolder)
{
    // Keeps the old item alive past RemoveItem, since its files are deleted only afterwards, when
    // the replacement is passed along to spare those both name.
    YDKPtr<YSAGalleryItem> keep(old);
    RemoveItem(old, false, unregisterFolder);
    old->DeleteFiles(replacement);
}

void YSAGalleryManager::GetItems(const wchar_t* folder, YSAGalleryItemList& out, bool includeFolders, bool includeSelf,
                                 bool includeAncestors) const
{
    // With no folder given and no current folder yet, the path is empty, and IsInFolder then
    // accepts every path that starts with a backslash, which means the whole store.
    const std::wstring path = folder != nullptr && *folder != 0 ? std::wstring(folder) : m_strCurrentPath;
    for (const YDKPtr<YSAGalleryItem>& item : m_oItems)
    {
        const bool isFolder = item->IsFolder();
        if (isFolder && !includeFolders)
            continue;
        // An item can be filed in several folders; the break after the first match puts it into
        // the list once. Results are appended, so what the caller's list already holds stays.
        for (const std::wstring& filed : item->GetFolders())
        {
            bool taken = false;
            if (!isFolder)
                taken = IsInFolder(path, filed);
            else if (filed == path)
                taken = includeSelf;
            else if (IsInFolder(path, filed))
                taken = true;
            else if (includeAncestors)
                taken = IsInFolder(filed, path);
            if (taken)
            {
                out.push_back(item);
                break;
            }
        }
    }
}

void YSAGalleryManager::GetAllItems(YSAGalleryItemList& out) const
{
    out.insert(out.end(), m_oItems.begin(), m_oItems.end());
}

bool YSAGalleryManager::FindItemBySignature(const YSA_ITEM_SIGNATURE& signature, YSAGalleryItem** item) const
{
    const auto found = m_oSignatures.find(signature);
    // A null `item` just asks whether the signature is known. Otherwise it is set to null when
    // nothing is found.
    if (item != nullptr)
        *item = found == m_oSignatures.end() ? nullptr : found->second.Get();
    return found != m_oSignatures.end();
}

void YSAGalleryManager::_AddSignature(const YSA_ITEM_SIGNATURE& signature, YSAGalleryItem* item)
{
    m_oSignatures[signature] = YDKPtr<YSAGalleryItem>(item);
}

void YSAGalleryManager::_RemoveSignature(const YSA_ITEM_SIGNATURE& signature)
{
    m_oSignatures.erase(signature);
}

void YSAGalleryManager::_ResortItem(YSAGalleryItem* item)
{
    // Items being read or made are not in the store yet.
    if (item == nullptr || m_members.count(item) == 0)
        return;
    YDKPtr<YSAGalleryItem> keep(item);
    // The search result is erased unchecked. That relies on m_members and m_oItems holding the
    // same items, as erasing the end position is undefined.
    m_oItems.erase(std::find_if(m_oItems.begin(), m_oItems.end(),
                                [item](const YDKPtr<YSAGalleryItem>& other) { return other.Get() == item; }));
    const wchar_t* key = item->GetSortKey().c_str();
    const auto position = std::find_if(m_oItems.begin(), m_oItems.end(), [key](const YDKPtr<YSAGalleryItem>& other) {
        return std::wcscmp(key, other->GetSortKey().c_str()) < 0;
    });
    m_oItems.insert(position, keep);
}

bool YSAGalleryManager::IsInFolder(const std::wstring& folder, const std::wstring& path)
{
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A matching start is not enough: "\AB" begins with "\A" but its next character is "B", so it
    // lies outside, while "\A\B" lies inside. Case counts.
    return path.size() == folder.size() || path[folder.size()] == L'\\';
}

YSAGalleryItem* YSAGalleryManager::_FolderItem(const std::wstring& path) const
{
    const auto found = m_oFolders.find(path);
    // The pointer is borrowed from the map and holds no reference.
    return found == m_oFolders.end() ? nullptr : found->second.Get();
}

bool YSAGalleryManager::FolderExists(const std::wstring& path) const
{
    return m_oFolders.count(path) != 0;
}

bool YSAGalleryManager::IsFixedFolder(const std::wstring& path) const
{
    const YSAGalleryItem* folder = _FolderItem(path);
    return folder != nullptr && folder->IsFixed();
}

bool YSAGalleryManager::IsReadOnlyTree(const std::wstring& path) const
{
    // The search starts at 1 to skip the leading backslash. "\Votes\Class" gives 6 and so the top
    // folder "\Votes"; the read-only state of that folder alone decides for everything below it.
    // An unknown top folder counts as writable.
    const size_t second = path.find(L'\\', 1);
    const YSAGalleryItem* top = _FolderItem(second == std::wstring::npos ? path : path.substr(0, second));
    return top != nullptr && top->IsReadOnly();
}

bool YSAGalleryManager::CanModifyFolder(const std::wstring& path) const
{
    // A path without a folder item is not fixed, so it may be modified unless its top folder is
    // read-only.
    return !IsFixedFolder(path) && !IsReadOnlyTree(path);
}

bool YSAGalleryManager::CanChangeFolder() const
{
    return CanModifyFolder(m_strCurrentPath);
}

bool YSAGalleryManager::CanMoveFolder() const
{
    return CanModifyFolder(m_strCurrentPath);
}

bool YSAGalleryManager::CanAddContent() const
{
    // Unlike the checks above, a fixed folder is no obstacle: a writable top folder cannot be
    // changed itself but takes content.
    return !IsReadOnlyTree(m_strCurrentPath);
}

bool YSAGalleryManager::HasContent() const
{
    YSAGalleryItemList items;
    GetItems(m_strCurrentPath.c_str(), items, true, true, false);
    return !items.empty();
}

std::wstring YSAGalleryManager::_TopFolderPath(const wchar_t* key) const
{
    const wchar_t* text = YDKGetModuleString(key);
    // A missing string leaves just the backslash.
    return std::wstring(L"\\") + (text != nullptr ? text : L"");
}

std::wstring YSAGalleryManager::GetGalleryFolderPath() const
{
    return _TopFolderPath(L"STR_GALLERY_FOLDER");
}

std::wstring YSAGalleryManager::GetVoteFolderPath() const
{
    return _TopFolderPath(L"STR_VOTE_FOLDER");
}

std::wstring YSAGalleryManager::GetImportsFolderPath() const
{
    return _TopFolderPath(L"STR_IMPORTS_FOLDER");
}

std::wstring YSAGalleryManager::GetMarkupsFolderPath() const
{
    return _TopFolderPath(L"STR_MARKUPS_FOLDER");
}

std::wstring YSAGalleryManager::GetGroupWorkFolderPath() const
{
    return _TopFolderPath(L"STR_GROUP_WORK_FOLDER");
}

bool YSAGalleryManager::IsTopFolderPath(const std::wstring& path) const
{
    return path == GetGalleryFolderPath() || path == GetVoteFolderPath() || path == GetImportsFolderPath() ||
           path == GetMarkupsFolderPath() || path == GetGroupWorkFolderPath();
}

YGSImage* YSAGalleryManager::GetFolderImage() const
{
    return m_oFolderImage.Get();
}

bool YSAGalleryManager::GetFileNameReplacement(wchar_t character, wchar_t* replacement)
{
    if (std::find(std::begin(kFileNameCharacters), std::end(kFileNameCharacters), character) ==
        std::end(kFileNameCharacters))
        return false;
    // The output may be null when only the answer matters, and it stays untouched for characters
    // outside the table.
    if (replacement != nullptr)
        *replacement = L'_';
    return true;
}

void YSAGalleryManager::ShowFolder(const std::wstring& path)
{
    // The windows are the GTK thread's; the job's end shows the folder.
    if (m_views.tree == nullptr || _OnWorkerThread())
        return;
    // Emptying the search bar stops a search.
    if (m_views.search != nullptr)
        m_views.search->ClearSearch();
    // While a job fills the store, the end's refresh shows the folder's items.
    const bool running = m_bWorking && _IsWorkerRunning();
    // Queued folders go into the tree before SelectFolder below, so that a folder the worker added
    // is there to be selected. During a job the queue waits, and only the current path and the
    // tree's selection change.
    if (!running)
        _ApplyTreeChanges();
    m_strCurrentPath = path;
    if (m_views.content != nullptr && !running)
    {
        YSAGalleryItemList items;
        // Items of sub-folders are shown too, but no folder items.
        GetItems(m_strCurrentPath.c_str(), items, false, false, false);
        m_views.content->SetFolderKey(path);
        m_views.content->SetItems(items);
    }
    m_views.tree->SelectFolder(path);
    if (m_views.main != nullptr)
        m_views.main->UpdateCommands();
}

void YSAGalleryManager::SetCutItems(const YSAGalleryItemList& items, const std::wstring& folder)
{
    m_oCutItems = items;
    // An empty list never keeps a source folder, the same rule RemoveItem follows when it takes
    // out the last cut item.
    m_strCutFolder = m_oCutItems.empty() ? std::wstring() : folder;
}
