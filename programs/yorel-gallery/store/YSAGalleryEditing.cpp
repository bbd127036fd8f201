// The teacher's changes to the store: new, renamed and deleted folders,
// item properties, inserted files, and data pasted or dropped into a
// folder. GTK thread, while no work operation runs.
#include <cwchar>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YSAGalleryDialogs.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryItemPropertyDlg.h"
#include "YSAGalleryManager.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"

namespace
{
// The same value as GetAcceptedDataKinds() in YSAGalleryDocuments.h, which states what paste and
// drop take. Change both together, or the gallery announces kinds that PasteData does not ask for.
constexpr uint32_t kPasteKinds = 15;
constexpr uint32_t kPasteFlags = 0x101;
// Width and height of the single page that LessonPreviewDocument builds, so the preview page is
// 100 x 100.
constexpr uint32_t kLessonPreviewSize = 100;
constexpr uint32_t kWhite = 0xFFFFFF;

// Gallery paths join folder names with a backslash, so a backslash inside a name would read as one
// more level. NewFolder and RenameFolder both pass the typed name through here before they build a
// path.
std::wstring CleanFolderName(const std::wstring& name)
{
    return YSAGalleryManager::RemoveBackslashes(YSAGalleryManager::TrimBlanks(name));
}

YSAStringSet KeywordsOf(const std::wstring& text)
{
    YSAStringSet keywords;
    SplitKeywords(text, keywords);
    return keywords;
}

// The confirmation's text with its "%d" marker replaced by the count: an
// archive's text is never a format.
std::wstring WithCount(const std::wstring& text, size_t count)
{
    // With 3 items, "Delete %d items?" becomes "Delete 3 items?". Only the first marker is
    // replaced, and a text without a marker comes back unchanged.
    std::wstring result = text;
    const size_t marker = result.find(L"%d");
    const std::wstring number = std::to_wstring(count);
    if (marker != std::wstring::npos)
        result.replace(marker, 2, number);
    return result;
}

// A one-page document of the lesson's preview picture, for its properties.
YDKPtr<YOMObject> LessonPreviewDocument(YSAGalleryItem* item)
{
    // Each step needs the object made by the one before: layer, page, picture on the layer, then
    // document. A step that fails gives a null document, which the properties dialog is then
    // handed as its object.
    YDKPtr<YOMObjectFactory> factory = YSAGetObjectFactory();
    YDKPtr<YGSImage> picture;
    YDKPtr<YOMObject> layer;
    YDKPtr<YOSList> layers;
    YDKPtr<YOSList> pages;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMObject> image;
    YDKPtr<YOMObject> pageObject;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMObject> documentObject;
    const float size = static_cast<float>(kLessonPreviewSize);
    if (factory.IsNull() || g_oObjectFactory.IsNull() || !item->GetPreviewImage(&picture) || picture.IsNull() ||
        !factory->CreatePageData(nullptr, nullptr, &layer) || layer.IsNull() || !g_oObjectFactory->CreateList(&layers) ||
        !g_oObjectFactory->CreateList(&pages))
        return YDKPtr<YOMObject>();
    layers->AddTail(layer);
    // The layer goes in twice, in the list given to CreatePage and as the page's data. The picture
    // is appended to that same layer afterwards.
    if (!factory->CreatePage(nullptr, size, size, kWhite, layers, &page) || page.IsNull() || !page->SetPageData(layer) ||
        !factory->CreateImageObject(nullptr, 0, 0, picture, &image) || image.IsNull() || !layer->AppendChild(image) ||
        !page->QueryInterface(IID_YOMObject, reinterpret_cast<void**>(pageObject.Receive())))
        return YDKPtr<YOMObject>();
    pages->AddTail(pageObject);
    if (!factory->CreateDocument(nullptr, pages, &document) || document.IsNull() ||
        !document->QueryInterface(IID_YOMObject, reinterpret_cast<void**>(documentObject.Receive())))
        return YDKPtr<YOMObject>();
    return documentObject;
}
} // namespace

uint32_t YSAGalleryManager::_AskUser(const wchar_t* key, const std::wstring& text, uint32_t flags,
                                      const wchar_t* caption)
{
    // A key wins over the text. Callers with a ready-made message, such as the delete
    // confirmations with their count, pass a null key.
    const std::wstring shown = key != nullptr ? YSAModuleText(key) : text;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The gallery asks: %ls", shown.c_str());
    YDKPtr<YWSMessageBox> box;
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateMessageBox(YSAModuleText(caption).c_str(), shown.c_str(), flags, &box) ||
        box.IsNull())
        return 0;
    // The 0 above means that no box was shown. Both delete commands go on only when the answer
    // equals YWS_MB_YES, so without a box they delete nothing.
    return box->DoModal(m_views.main != nullptr ? m_views.main->GetWindow() : nullptr);
}

// ---- Folders

void YSAGalleryManager::NewFolder()
{
    if (m_views.main == nullptr || !CanAddContent())
        return;
    YSAGalleryItemPropertyDlg dialog(YSA_ITEM_FOLDER, m_strCurrentPath.c_str(), false);
    if (dialog.DoModal(m_views.main->GetWindow()) != YWS_RESULT_OK)
        return;
    const std::wstring name = CleanFolderName(dialog.GetName());
    if (name.empty())
        return;
    // In "\Maths" the name "Year 5" gives "\Maths\Year 5". That full path is the key in
    // m_oFolders, so a folder that is already there ends the command without a message.
    const std::wstring path = m_strCurrentPath + L"\\" + name;
    if (m_oFolders.count(path) != 0)
        return;
    YDKPtr<YSAGalleryItem> folder;
    if (!CreateFolderItem(path.c_str(), false, false, &folder) || folder.IsNull())
        return;
    // The item joins the store before its keywords are set and it is saved. A failed save is only
    // logged, and the folder is still selected and shown.
    AddItem(folder, true);
    folder->SetKeywords(KeywordsOf(dialog.GetKeywords()));
    if (!folder->Save())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The new folder %ls could not be saved", path.c_str());
    if (m_views.main != nullptr && m_views.tree != nullptr)
    {
        // A selection the program makes raises nothing: the folder is shown here.
        m_views.tree->SelectFolder(path);
        ShowFolder(path);
    }
}

void YSAGalleryManager::EditFolderProperties()
{
    if (m_views.main == nullptr || !CanChangeFolder())
        return;
    // The pointer is held across the dialog and the rename. RenameFolder changes the folder's item
    // in place instead of making a new one, so the keywords set afterwards go to the renamed
    // folder.
    YDKPtr<YSAGalleryItem> folder(_FolderItem(m_strCurrentPath));
    if (folder.IsNull())
        return;
    YSAGalleryItemPropertyDlg dialog(folder->GetType(), GetGalleryParentPath(m_strCurrentPath).c_str(), false);
    dialog.SetName(folder->GetName());
    dialog.SetKeywords(JoinKeywords(folder->GetKeywords()));
    if (dialog.DoModal(m_views.main->GetWindow()) != YWS_RESULT_OK)
        return;
    RenameFolder(CleanFolderName(dialog.GetName()));
    // The keywords stay the teacher's whatever became of the name.
    folder->SetKeywords(KeywordsOf(dialog.GetKeywords()));
    if (!folder->Save())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The keywords of %ls could not be saved", folder->GetName().c_str());
}

// Renames the current folder in three stages: check the name, let _MoveFolderItems save every
// descriptor under the new path, then update the map and the tree. A failure in the first two
// stages returns before the map or the tree has changed. A name that gives the same path counts as
// success.
bool YSAGalleryManager::RenameFolder(const std::wstring& newName)
{
    const std::wstring oldPath = m_strCurrentPath;
    const std::wstring parent = GetGalleryParentPath(oldPath);
    std::wstring name = CleanFolderName(newName);
    // Cut before the path is built, so the comparison and the duplicate check below see the name
    // that will really be stored.
    if (name.size() > YSA_FOLDER_NAME_LIMIT)
        name.resize(YSA_FOLDER_NAME_LIMIT);
    const std::wstring newPath = parent + L"\\" + name;
    // Must come before FolderExists, which would otherwise find the folder itself and report a
    // duplicate for an unchanged name.
    if (newPath == oldPath)
        return true;
    if (FolderExists(newPath))
    {
        _AskUser(L"STR_DUPLICATE_FOLDER", std::wstring(), YWS_MB_OK, L"STR_GALLERY_NAME");
        return false;
    }
    if (name.empty())
    {
        _AskUser(L"STR_INVALID_FOLDER_NAME", std::wstring(), YWS_MB_OK, L"STR_GALLERY_NAME");
        return false;
    }
    YDKPtr<YSAGalleryItem> folder(_FolderItem(oldPath));
    if (folder.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Folder %ls is missing in the map.", oldPath.c_str());
        return false;
    }
    // An item without a folder path has nothing to rename and is just saved. This check also
    // protects the begin() below, which must not be dereferenced on an empty set.
    if (folder->GetFolders().empty())
        return folder->Save();
    // With the item's path "\Maths\Algebra" and the name "Sums", from is "\Maths\Algebra" and to
    // is "\Maths\Sums".
    const std::wstring from = *folder->GetFolders().begin();
    const std::wstring to = GetGalleryParentPath(from) + L"\\" + name;
    YSAGalleryItemList moved;
    if (!_MoveFolderItems(from, to, folder, moved))
        return false;

    // Every descriptor below is saved: the maps and the tree follow.
    for (const YDKPtr<YSAGalleryItem>& item : moved)
    {
        if (!item->IsFolder())
            continue;
        // The item already carries its new path, so the old map key is found by swapping the
        // prefixes back: "\Maths\Sums\Week 1" gives "\Maths\Algebra\Week 1". Without erasing that
        // key the map would list the subfolder under both paths.
        const std::wstring old = ReplacePathPrefix(*item->GetFolders().begin(), to, from);
        m_oFolders.erase(old);
        m_oFolders[*item->GetFolders().begin()] = item;
    }
    // The renamed folder is not in the moved list, because _MoveFolderItems handles it apart from
    // its contents, so its own entry is changed here.
    m_oFolders.erase(oldPath);
    m_oFolders[to] = folder;
    if (m_views.tree != nullptr)
    {
        // The old branch is taken out and rebuilt, the renamed folder first and its subfolders
        // after it.
        m_views.tree->RemoveFolder(from);
        m_views.tree->AddFolder(to, 0, true);
        for (const YDKPtr<YSAGalleryItem>& item : moved)
            if (item->IsFolder())
                m_views.tree->AddFolder(*item->GetFolders().begin(), 0, true);
        m_views.tree->SelectFolder(to);
    }
    ShowFolder(to);
    return true;
}

// Saves the contents of a folder, and last the folder's own item, under a new path. It is all or
// nothing: when one save fails, the items changed so far get their old folders back and moved is
// left empty. Neither m_oFolders nor the tree is touched; that is the caller's part after success.
bool YSAGalleryManager::_MoveFolderItems(const std::wstring& from, const std::wstring& to, YSAGalleryItem* folderItem,
                                         YSAGalleryItemList& moved)
{
    YSAGalleryItemList items;
    GetItems(from.c_str(), items, true, true, false);
    struct Change
    {
        YDKPtr<YSAGalleryItem> item;
        YSAStringSet folders;
    };
    std::vector<Change> changed;
    auto rollBack = [&](YSAGalleryItem* failed) {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The item %ls could not be saved: the folder %ls keeps its name",
                failed->GetName().c_str(), from.c_str());
        // Undoes the changes newest first. The list includes the item whose save failed, since it
        // is recorded before it is changed.
        for (auto change = changed.rbegin(); change != changed.rend(); ++change)
        {
            change->item->SetFolders(change->folders);
            change->item->Save();
        }
        moved.clear();
    };
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item.Get() == folderItem)
            continue;
        // Change keeps its own copy of the folder set, which must be taken before
        // ReplaceFolderPrefix alters the item.
        changed.push_back(Change{item, item->GetFolders()});
        item->ReplaceFolderPrefix(from, to.c_str());
        if (!item->Save())
        {
            rollBack(item);
            return false;
        }
        moved.push_back(item);
    }
    const YSAStringSet oldFolders = folderItem->GetFolders();
    // The folder's item comes after its contents, and is recorded too, so a failure here restores
    // the contents as well as the folder.
    changed.push_back(Change{YDKPtr<YSAGalleryItem>(folderItem), oldFolders});
    folderItem->SetFolders(YSAStringSet{to});
    if (!folderItem->Save())
    {
        rollBack(folderItem);
        return false;
    }
    return true;
}

std::wstring YSAGalleryManager::ReplacePathPrefix(const std::wstring& path, const std::wstring& from,
                                                  const std::wstring& to)
{
    // For "\A\B\C" with from "\A\B" and to "\A\D", the four characters of from are dropped and
    // "\A\D\C" results. A path outside from is returned as it is.
    if (!IsInFolder(from, path))
        return path;
    return to + path.substr(from.size());
}

// ---- Deleting

void YSAGalleryManager::DeleteCurrentFolder()
{
    if (m_views.main == nullptr || !CanChangeFolder())
        return;
    YSAGalleryItemList items;
    // Gathered only for the number in the question; DeleteFolder is given the path, not this list.
    GetItems(m_strCurrentPath.c_str(), items, true, true, false);
    const std::wstring message = WithCount(YSAModuleText(L"STR_DELETE_CONFIRMATION"), items.size());
    if (_AskUser(nullptr, message, YWS_MB_YES | YWS_MB_NO, L"STR_GALLERY_NAME") != YWS_MB_YES)
        return;
    // A copy, so the path being deleted stays the same even if the current folder changes during
    // the deletion.
    const std::wstring path = m_strCurrentPath;
    DeleteFolder(path);
}

bool YSAGalleryManager::CanDeleteSelection()
{
    if (IsReadOnlyTree(m_strCurrentPath))
    {
        // Drops the leading backslash to compare with the plain folder names; the empty path is
        // kept apart because substr(1) would throw on it. In a read-only tree only the markups and
        // group-work folders themselves pass: "\X\Y" leaves "X\Y", which equals neither name.
        const std::wstring top = m_strCurrentPath.empty() ? m_strCurrentPath : m_strCurrentPath.substr(1);
        if (top != YSAModuleText(L"STR_MARKUPS_FOLDER") && top != YSAModuleText(L"STR_GROUP_WORK_FOLDER"))
            return false;
    }
    if (m_views.content == nullptr)
        return false;
    YSAGalleryItemList selected;
    m_views.content->GetSelection(selected);
    if (selected.empty())
        return false;
    // One fixed item blocks the whole selection, so a delete never takes just part of what was
    // selected.
    for (const YDKPtr<YSAGalleryItem>& item : selected)
        if (item->IsFixed())
            return false;
    return true;
}

void YSAGalleryManager::DeleteSelection()
{
    if (m_views.main == nullptr || !CanDeleteSelection())
        return;
    YSAGalleryItemList selected;
    // The content view needs no check here, as CanDeleteSelection has already answered false
    // without it. The list holds its items, so they stay alive while the loop removes them from
    // the store.
    m_views.content->GetSelection(selected);
    const std::wstring message = WithCount(YSAModuleText(L"STR_DELETE_CONFIRMATION"), selected.size());
    if (_AskUser(nullptr, message, YWS_MB_YES | YWS_MB_NO, L"STR_GALLERY_NAME") != YWS_MB_YES)
        return;
    for (const YDKPtr<YSAGalleryItem>& item : selected)
    {
        if (item->IsFolder())
        {
            // A folder of the selection goes with its subtree.
            if (!item->GetFolders().empty())
                DeleteFolder(*item->GetFolders().begin());
            continue;
        }
        // An item can be filed in several folders. One in "\A" and "\B" that is deleted from "\A"
        // is saved with "\B" left; only an item with no folder left is removed from the store.
        item->RemoveFromFolder(m_strCurrentPath);
        if (!item->GetFolders().empty())
            item->Save();
        else
            RemoveItem(item, true, true);
    }
    // Repeats the search with the text now in the search view, or with an empty text when there is
    // no such view, so the result reflects the deletions.
    const std::wstring text = m_views.search != nullptr ? m_views.search->GetSearchText() : std::wstring();
    Search(text.c_str());
}

// ---- Adding

void YSAGalleryManager::InsertFile()
{
    if (!CanAddContent())
        return;
    YWSWindow* parent = m_views.main != nullptr ? m_views.main->GetWindow() : nullptr;
    std::wstring path;
    if (!ChooseFileAtLastPath(parent, GetInsertFileFilters, &path))
        return;
    YDKPtr<YOMObject> object;
    YDKPtr<YOSList> list;
    if (!CreateObjectFromFile(path.c_str(), YSA_IMAGE_SIZE_SMALL, &object) || object.IsNull() ||
        g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The file '%ls' gives the gallery nothing", path.c_str());
        _AskUser(L"STR_INVALID_FILE_MESSAGE", std::wstring(), YWS_MB_ICON_WARNING | YWS_MB_OK,
                 L"STR_INVALID_FILE_TITLE");
        return;
    }
    // Set before AddObjects, so the object already carries its source path when it is turned into
    // an item.
    YSASetMetadataText(object, L"SOURCE_FILE", path);
    list->AddTail(object);
    AddObjects(m_strCurrentPath, list, 1, 0);
}

// ---- Item properties

void YSAGalleryManager::EditSelectionProperties()
{
    if (m_views.main == nullptr || !CanEditProperties())
        return;
    YSAGalleryItemList selected;
    m_views.content->GetSelection(selected);
    if (selected.empty())
        return;
    // The first selected item gives the dialog its type and starting keywords, also when several
    // are selected.
    YDKPtr<YSAGalleryItem> item = selected.front();
    const bool several = selected.size() > 1;
    const bool background = item->GetType() == YSA_ITEM_BACKGROUND;
    YSAGalleryItemPropertyDlg dialog(item->GetType(), nullptr, several);
    YDKPtr<YOMObject> content;
    if (!several)
    {
        dialog.SetName(item->GetName());
        // A lesson is shown by its preview picture alone, so its whole document is not loaded for
        // the dialog. Other types load their content, and a failed load leaves it null.
        if (item->GetType() == YSA_ITEM_LESSON)
            content = LessonPreviewDocument(item);
        else if (!item->LoadContent(&content))
            content.Release();
        dialog.SetObject(content, background);
    }
    dialog.SetKeywords(JoinKeywords(item->GetKeywords()));
    if (dialog.DoModal(m_views.main->GetWindow()) != YWS_RESULT_OK)
        return;
    const YSAStringSet keywords = KeywordsOf(dialog.GetKeywords());
    if (several)
    {
        // The keywords from the dialog replace those of every selected item; they are not merged
        // with what each one had. Names stay as they are.
        for (const YDKPtr<YSAGalleryItem>& each : selected)
        {
            each->SetKeywords(keywords);
            if (!each->Save())
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The keywords of %ls could not be saved", each->GetName().c_str());
        }
    }
    else
    {
        const std::wstring name = TrimBlanks(dialog.GetName());
        // Leaving here after the message keeps the item as it was, because neither its name nor
        // its keywords have been set yet.
        if (name.find(L'|') != std::wstring::npos &&
            YDKMessageBox(nullptr, YSAModuleText(L"STR_INVALID_FILE_NAME").c_str(),
                          YSAModuleText(L"STR_GALLERY_NAME").c_str(), YWS_MB_OK) == YWS_RESULT_OK)
            return;
        if (!name.empty())
            item->SetName(name);
        YDKPtr<YOMObject> edited;
        YDKPtr<YSAGalleryItem> replacement;
        // Only a background can be redrawn in the dialog. Its item is replaced when the original
        // content had loaded, the dialog reports a change, and the result is a document with at
        // least one page, since the new item is made from the first page.
        if (background && dialog.GetObject(&edited) && !edited.IsNull() && !content.IsNull() &&
            dialog.IsObjectChanged() && edited->GetType() == YOM_OBJECT_DOCUMENT && edited->GetChildCount() > 0)
        {
            YDKPtr<YOMObject> page;
            if (edited->GetChild(0, &page) && !page.IsNull() &&
                CreateItemFromObject(page, 0, std::wstring(), m_strGalleryStorageFolder.c_str(), &replacement) &&
                !replacement.IsNull())
            {
                // The new item takes over name, keywords, attributes and folders before the old
                // one is removed. The name was already updated above, so an edited name carries
                // over too.
                replacement->SetName(item->GetName());
                replacement->SetKeywords(keywords);
                replacement->SetAttributes(item->GetAttributes());
                replacement->SetFolders(item->GetFolders());
                RemoveItem(item, true, true);
                if (AddItem(replacement, true))
                    replacement->Save();
                // From here on item means the one in the store, so the selection at the end does
                // not point at the removed item.
                item = replacement;
            }
        }
        // Covers items that were not redrawn and replacements that could not be made; both keep
        // the original item and save its new name and keywords.
        if (replacement.IsNull())
        {
            item->SetKeywords(keywords);
            if (!item->Save())
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The item %ls could not be saved", item->GetName().c_str());
        }
    }
    ShowFolder(m_strCurrentPath);
    // Selected after ShowFolder has refreshed the folder. After an edit of several items only the
    // first is selected again.
    if (m_views.content != nullptr)
        m_views.content->SelectItems(YSAGalleryItemList{item});
}

// ---- Paste and drop

void YSAGalleryManager::Paste()
{
    YDKPtr<YWSDataObject> board;
    if (m_views.content == nullptr || !CanPaste() || g_oWindowSystem.IsNull() || !g_oWindowSystem->GetClipboard(&board) ||
        board.IsNull())
        return;
    PasteData(board, 1);
}

uint32_t YSAGalleryManager::PasteData(YWSDataObject* data, uint32_t effect)
{
    // Without a tree the target is empty, and PasteData then adds nothing to the gallery.
    return PasteData(data, effect, m_views.tree != nullptr ? m_views.tree->GetSelectedFolder() : std::wstring());
}

uint32_t YSAGalleryManager::PasteData(YWSDataObject* data, uint32_t effect, const std::wstring& target)
{
    if (data == nullptr)
        return 0;
    uint32_t result = effect;
    // The gallery's own formats are tried before the general clipboard, folder first, and each
    // branch returns by itself. A format number of 0 means there is no such format to look for.
    if (g_nGalleryFolderFormat != 0 && data->HasFormat(g_nGalleryFolderFormat))
    {
        std::wstring source;
        if (target.empty() || !YSAReadFolderDataPath(data, source) || source.empty() || ContainsFolder(target, source) ||
            IsReadOnlyTree(target))
            return 0;
        YSAGalleryItemList items;
        GetItems(source.c_str(), items, true, true, false);
        for (const YDKPtr<YSAGalleryItem>& item : items)
        {
            // A failed item does not stop the loop: the others are still copied and those already
            // saved stay. The result becomes 0, and the target folder is then not shown.
            if (!item->CopyToFolder(source.c_str(), target) || !item->Save())
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The item %ls could not be copied to %ls", item->GetName().c_str(),
                        target.c_str());
                result = 0;
            }
        }
        if (result != 0)
            ShowFolder(target);
        return result;
    }
    if (g_nGalleryItemFormat != 0 && data->HasFormat(g_nGalleryItemFormat))
    {
        if (target.empty() || IsReadOnlyTree(target))
            return 0;
        // The data only signals by its format that gallery items are meant; the items themselves
        // come from m_oCutItems. The copy keeps the list stable for the loop and for the selection
        // after ShowFolder.
        const YSAGalleryItemList cut = m_oCutItems;
        for (const YDKPtr<YSAGalleryItem>& item : cut)
        {
            if (!item->CopyToFolder(nullptr, target) || !item->Save())
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The item %ls could not be filed in %ls", item->GetName().c_str(),
                        target.c_str());
                result = 0;
            }
        }
        if (result != 0)
        {
            ShowFolder(target);
            if (m_views.content != nullptr)
                m_views.content->SelectItems(cut);
        }
        return result;
    }
    YDKPtr<YOSList> objects;
    if (m_pClipboard.IsNull() || target.empty() ||
        !m_pClipboard->Paste(data, nullptr, kPasteKinds, kPasteFlags, &objects, nullptr, nullptr) || objects.IsNull() ||
        objects->GetCount() == 0)
        return result;
    // Kind and sub-kind are asked of the same data with the same mask as the paste above, so they
    // describe the objects that AddObjects receives.
    const uint32_t kind = m_pClipboard->CanPaste(data, kPasteKinds);
    const uint32_t flags = m_pClipboard->GetSubKind(data, kPasteKinds);
    // Kind 8: the objects are file names, read by AddObjects.
    AddObjects(target, objects, kind, flags);
    return result;
}

// Completes a move. PasteData files the cut items in the target without taking them out of the
// folder they were cut from; here that folder's prefix is replaced by the destination. An empty
// m_strCutFolder means there is no cut to finish.
void YSAGalleryManager::FinishMove(const std::wstring& destination)
{
    if (m_strCutFolder.empty())
        return;
    const YSAGalleryItemList cut = m_oCutItems;
    const std::wstring from = m_strCutFolder;
    for (const YDKPtr<YSAGalleryItem>& item : cut)
    {
        if (item->IsFolder())
        {
            // m_oFolders is keyed by path, so a folder leaves the store under its old path and
            // joins again under the new one. The first flag is false here, where the delete
            // commands pass true. The cut list holds the item in between.
            RemoveItem(item, false, true);
            item->ReplaceFolderPrefix(from, destination.c_str());
            if (AddItem(item, true))
                item->Save();
            continue;
        }
        // Other items are not keyed by path in that map, so their folders can be changed in place
        // and saved.
        item->ReplaceFolderPrefix(from, destination.c_str());
        if (!item->Save())
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The moved item %ls could not be saved", item->GetName().c_str());
    }
    if (m_views.tree != nullptr)
        ShowFolder(m_strCurrentPath);
}
