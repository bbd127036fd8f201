// Deleting folders and adding content to the store: folders deleted with
// their subtree, new items from objects and files, unique names, and the
// names of pack folders.
#include <cwchar>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKWalk.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryManager.h"
#include "yom/YOMObjectModel.h"

// Works on a list taken beforehand, whose references keep the items alive while they are removed.
// Folder items go unless fixed; other items only leave this path, and are removed when no folder
// is left to them. An item filed in both A and B survives the deletion of A.
void YSAGalleryManager::DeleteFolder(const std::wstring& path)
{
    YSAGalleryItemList items;
    GetItems(path.c_str(), items, true, true, false);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item->IsFolder())
        {
            // The top folders stay whatever a caller asks.
            if (!item->IsFixed())
                RemoveItem(item, true, true);
            continue;
        }
        item->RemoveFromFolder(path);
        // Still filed elsewhere: saving stores the shortened set of folders.
        if (!item->GetFolders().empty())
            item->Save();
        else
            RemoveItem(item, true, true);
    }
    // Without a tree there is nothing to show; otherwise the view moves to the parent, as the path
    // itself is gone.
    if (m_views.tree != nullptr)
        ShowFolder(GetGalleryParentPath(path));
}

// Looks up each path only when its turn comes, so deletions made earlier in the loop count. With a
// tree present, each deletion also moves the view to that folder's parent.
void YSAGalleryManager::DeleteEmptyFolders(const YSAStringSet& folders)
{
    for (const std::wstring& path : folders)
    {
        YSAGalleryItemList items;
        GetItems(path.c_str(), items, true, false, false);
        if (items.empty())
            DeleteFolder(path);
    }
}

// The comparison is exact, so "Cat" and "cat" are different names.
bool YSAGalleryManager::ContainsItemName(const YSAGalleryItemList& items, const std::wstring& name)
{
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item->GetName() == name)
            return true;
    }
    return false;
}

// Names are unique only within the current folder. With "Cat" and "Cat (1)" there, the answer is
// "Cat (2)": the number is always put after the name as given, not after the last candidate.
std::wstring YSAGalleryManager::MakeUniqueName(const std::wstring& name) const
{
    YSAGalleryItemList items;
    GetItems(m_strCurrentPath.c_str(), items, false, false, false);
    std::wstring candidate = name;
    for (int32_t number = 1; ContainsItemName(items, candidate); ++number)
    {
        wchar_t suffix[32];
        std::swprintf(suffix, sizeof(suffix) / sizeof(suffix[0]), L" (%d)", number);
        candidate = name + suffix;
    }
    return candidate;
}

// Makes one item per object and skips elements that yield none, without stopping. For kind 8 the
// list holds file names, and the caller's list itself is refilled with the objects loaded from
// them.
void YSAGalleryManager::AddObjects(const std::wstring& folder, YOSList* list, uint32_t kind, uint32_t flags)
{
    if (list == nullptr)
        return;
    if (kind == 8)
    {
        YDKPtr<YOSList> objects;
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&objects) || objects.IsNull())
            return;
        // Loaded into a second list, because the names must stay in the first until all files are
        // read.
        LoadObjectsFromFiles(list, objects);
        list->RemoveAll();
        for (const YDKPtr<YOSInterface>& object : YSAElementsOf(objects))
            list->AddTail(object);
    }
    YSAGalleryItemList added;
    for (const YDKPtr<YOSInterface>& element : YSAElementsOf(list))
    {
        YDKPtr<YOMObject> object;
        YDKPtr<YSAGalleryItem> item;
        if (element.IsNull() || !element->QueryInterface(IID_YOMObject, object.Receive()) ||
            !CreateItemFromObject(object, flags, folder, m_strGalleryStorageFolder.c_str(), &item))
            continue;
        added.push_back(item);
        AddItem(item, true);
    }
    // The worker leaves the windows to the job's end.
    if (_OnWorkerThread())
        return;
    // The folder comes first, so that the content view shows it when the new items are selected
    // there.
    ShowFolder(folder);
    if (m_views.content != nullptr)
        m_views.content->SelectItems(added);
    if (m_views.main != nullptr)
        m_views.main->PrepareFocus();
    if (m_views.content != nullptr)
        m_views.content->SetFocus();
}

// Takes only the first object of each file, even when the file holds more. A file that cannot be
// read is logged and passed over, so the result may be shorter than the list of files.
void YSAGalleryManager::LoadObjectsFromFiles(YOSList* files, YOSList* objects)
{
    YDKPtr<YOMSerializerManager> serializers = YSAGetSerializerManager();
    if (files == nullptr || objects == nullptr || YSAGetFileSystem().IsNull() || serializers.IsNull())
        return;
    for (const std::wstring& file : ydkwalk::Texts(files))
    {
        const std::wstring extension = YSAFileExtension(file);
        YDKPtr<YOMSerializer> serializer;
        YDKPtr<YOSList> read;
        // Stands until Load answers, so a file that fails an earlier test takes the same way out
        // as one that fails to load.
        uint32_t code = YOM_SERIALIZER_NOT_SUPPORTED;
        // Pipes and devices are no documents; a pipe would block the read.
        if (!extension.empty() && YSAIsRegularFile(file) && serializers->FindSerializer(extension.c_str(), &serializer) &&
            !serializer.IsNull() && !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateList(&read) &&
            !read.IsNull())
            code = serializer->Load(read, file.c_str(), nullptr, nullptr, 0);
        YOSInterface* head = nullptr;
        YDKPtr<YOMObject> first;
        if (code != YOM_SERIALIZER_OK || read.IsNull() || !read->GetHead(&head) || head == nullptr ||
            !head->QueryInterface(IID_YOMObject, first.Receive()))
        {
            YDK_LOG(YOS_LOG_TRACE, nullptr, L"The file '%ls' gives the gallery nothing (code %u)", file.c_str(), code);
            continue;
        }
        YSASetMetadataText(first, L"SOURCE_FILE", file);
        objects->AddTail(first);
    }
}

// For "  a b " the first other character is at 2 and the last at 4, so 3 characters are kept: "a
// b". Blanks inside stay.
std::wstring YSAGalleryManager::TrimBlanks(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// A backslash separates the levels of a gallery path, so a name must not hold one: "a\b" becomes
// "ab".
std::wstring YSAGalleryManager::RemoveBackslashes(const std::wstring& text)
{
    std::wstring kept;
    for (const wchar_t c : text)
    {
        if (c != L'\\')
            kept += c;
    }
    return kept;
}

// Replaces the path rather than extending it; a null file leaves it untouched. If the module's
// word were "Pack", "/tmp/Animals.ycf" would give "Animals Pack" below the imports folder, and
// "Animals pack.ycf" would keep its title.
void YSAGalleryManager::AppendPackFolderName(const wchar_t* packFile, std::wstring& path) const
{
    if (packFile == nullptr)
        return;
    path = GetImportsFolderPath() + L"\\";
    const wchar_t separator = g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
    std::wstring title(packFile);
    const size_t slash = title.rfind(separator);
    if (slash != std::wstring::npos)
        title.erase(0, slash + 1);
    // Searched after the directories are cut off, so a dot in a directory's name does no harm.
    // Only the last extension goes: "Birds.v2.ycf" gives "Birds.v2".
    const size_t dot = title.rfind(L'.');
    if (dot != std::wstring::npos)
        title.erase(dot);
    const std::wstring word = YSAModuleText(L"STR_PACK");
    // The title must be longer than the word, which also keeps the subtraction from wrapping below
    // zero. Case is ignored.
    const bool named = title.size() > word.size() &&
                       ToLowerCopy(title.substr(title.size() - word.size())) == ToLowerCopy(word);
    if (!named)
    {
        if (title.empty() || title.back() != L' ')
            title += L' ';
        title += word;
    }
    path += title;
}
