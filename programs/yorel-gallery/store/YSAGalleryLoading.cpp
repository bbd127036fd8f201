// Filling the store at start: from the index file when it is current, else
// from the descriptors of the gallery storage folder, and the folder items
// every filed path needs.
#include <algorithm>
#include <vector>

#include "YDKGlobals.h"
#include "YDKWalk.h"
#include "YSAGalleryManager.h"

namespace
{
bool LoadingValidType(int32_t type)
{
    return type >= YSA_ITEM_FOLDER && type <= YSA_ITEM_GROUP_WORK;
}
} // namespace

bool YSAGalleryManager::_AcceptLoadedItem(YSAGalleryItem* item, const std::wstring& source) const
{
    const wchar_t* reason = nullptr;
    if (!LoadingValidType(item->GetType()))
        reason = L"its type is unknown";
    else if (!item->HasPlainFileNames())
        reason = L"it names a file outside its folder";
    else if (item->IsFolder() && (item->GetFolders().empty() || IsTopFolderPath(*item->GetFolders().begin()) ||
                                  !item->GetPreviewFile().empty() || !item->GetContentFile().empty()))
        reason = L"it is no folder the store can hold";
    // Two descriptors (or records) of one content or one folder come only
    // from outside the store: the first stays the store's, and neither
    // loses a file.
    else if (!item->IsFolder() && FindItemBySignature(item->GetSignature(), nullptr))
        reason = L"another item has its signature";
    else if (item->IsFolder() && FolderExists(*item->GetFolders().begin()))
        reason = L"another folder item has its path";
    if (reason == nullptr)
        return true;
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery item '%ls' (%ls) is passed over: %ls", item->GetName().c_str(),
            source.c_str(), reason);
    return false;
}

uint32_t YSAGalleryManager::_LoadGalleryItems(void* /*argument*/)
{
    _LoadStore();
    PostJobEnd(true);
    return 1;
}

void YSAGalleryManager::_LoadStore()
{
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    YDKPtr<YOSList> found;
    if (files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_USER) || !files->SetCurrentDirectory(L"gallery") ||
        !files->FindFiles(L"*.xml", &found, 1))
        return;
    const std::vector<std::wstring> descriptors = ydkwalk::Texts(found);
    if (_LoadIndex(static_cast<uint32_t>(descriptors.size())))
        return;
    for (const std::wstring& name : descriptors)
    {
        // An exit stops the load here; the next start reads every descriptor.
        if (IsWorkCancelled())
            return;
        YDKPtr<YSAGalleryItem> item;
        // Bad input never costs a file: a descriptor that does not read stays.
        if (!LoadItemDescriptor(name.c_str(), m_strGalleryStorageFolder.c_str(), &item))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery descriptor '%ls' holds no item the store can read",
                    name.c_str());
            continue;
        }
        if (_AcceptLoadedItem(item, name))
            AddItem(item, true);
    }
    _EnsureItemFolders();
}

void YSAGalleryManager::_EnsureFolderPath(const std::wstring& path)
{
    if (path.empty() || FolderExists(path))
        return;
    // Outermost last; a loop, not recursion: a path from a file may be deep.
    std::vector<std::wstring> missing{path};
    for (std::wstring parent = path; parent.find(L'\\', 1) != std::wstring::npos;)
    {
        parent = GetGalleryParentPath(parent);
        if (parent.empty() || FolderExists(parent))
            break;
        missing.push_back(parent);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
    {
        YDKPtr<YSAGalleryItem> item;
        if (!CreateFolderItem(folder->c_str(), false, false, &item))
            continue;
        AddItem(item, true);
        item->Save();
    }
}

void YSAGalleryManager::_EnsureItemFolders()
{
    // The walk adds folder items: it reads a copy of the list.
    const YSAGalleryItemList items(m_oItems);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        for (const std::wstring& path : item->GetFolders())
        {
            if (!FolderExists(path))
                _EnsureFolderPath(path);
        }
    }
}
