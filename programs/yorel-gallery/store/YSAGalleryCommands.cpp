// The commands on the content pane's selection and their enablers: the
// common folders, select all, the selected pages saved as a lesson or
// printed, a markup opened in the markup program, and the exports.
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSAFileEntries.h"
#include "YSAGalleryDialogs.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryManager.h"
#include "YOSApplication.h"
#include "YOSFileSystem.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"

namespace
{
// Turns the content pane's selection into input for the gallery's commands. GetSelection feeds
// both the enablers and the command bodies, and the bodies that depend on the page types repeat
// the enabler's test before they act. Saving and printing gather the pages into a temporary
// document through _MakeSelectionDocument, and the exports hand a flat item list to ExportPack.
// Opening a markup works on a copy in the markups storage folder, whose path GetMarkupCopyPath
// derives from the item. The views may be null, so the methods that use them check first.
bool IsCommandPageType(int32_t type)
{
    return type == YSA_ITEM_BACKGROUND || type == YSA_ITEM_LESSON || type == YSA_ITEM_MARKUP ||
           type == YSA_ITEM_GROUP_WORK;
}

// Fire and forget: callers get no result, and an unknown application or a start without an
// instance leaves only a trace line. An empty command line is passed on as null.
void LaunchForCommand(const wchar_t* sysName, const std::wstring& commandLine)
{
    YDKPtr<YOSApplication> application;
    if (g_oApplicationManager.IsNull() || !g_oApplicationManager->FindApplication(sysName, &application) ||
        application.IsNull())
    {
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"The gallery finds no application %ls", sysName);
        return;
    }
    YDKPtr<YOSApplicationInstance> instance;
    if (!application->Launch(commandLine.empty() ? nullptr : commandLine.c_str(), &instance))
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"%ls started without an instance", sysName);
}
} // namespace

// Appends to items rather than replacing them, so type and hasFolder are worked out from the newly
// added entries alone. With nothing selected both outputs stay untouched, and hasFolder is only
// ever set to true, so the caller must initialise them. The type is the one shared by the
// selection: two markups give YSA_ITEM_MARKUP, a markup and a lesson give YSA_ITEM_UNKNOWN.
void YSAGalleryManager::GetSelection(YSAGalleryItemList& items, int32_t* type, bool* hasFolder)
{
    if (m_views.content == nullptr)
        return;
    // Entries the caller already had end here; comparing the size with this mark tells whether the
    // view added anything.
    const size_t first = items.size();
    m_views.content->GetSelection(items);
    if (items.size() == first)
        return;
    int32_t common = items[first]->GetType();
    for (size_t i = first; i < items.size(); ++i)
    {
        if (items[i]->GetType() != common)
            common = YSA_ITEM_UNKNOWN;
        if (hasFolder != nullptr && items[i]->IsFolder())
            *hasFolder = true;
    }
    if (type != nullptr)
        *type = common;
}

// True only for a selection of one common, known type. A mixed selection answers false here but
// true in IsSelectionNonEmpty.
bool YSAGalleryManager::HasSelection()
{
    YSAGalleryItemList items;
    int32_t type = YSA_ITEM_UNKNOWN;
    GetSelection(items, &type, nullptr);
    return !items.empty() && type != YSA_ITEM_UNKNOWN;
}

bool YSAGalleryManager::IsSelectionNonEmpty()
{
    YSAGalleryItemList items;
    GetSelection(items, nullptr, nullptr);
    return !items.empty();
}

// Unlike HasSelection this accepts a mixture, such as a background with a lesson, as long as each
// item is one of the page types. The loop passes an empty selection, so the final test is what
// refuses it.
bool YSAGalleryManager::IsPageSelection()
{
    YSAGalleryItemList items;
    GetSelection(items, nullptr, nullptr);
    for (const YDKPtr<YSAGalleryItem>& item : items)
        if (!IsCommandPageType(item->GetType()))
            return false;
    return !items.empty();
}

bool YSAGalleryManager::HasCommonFolders()
{
    YSAStringSet folders;
    GetCommonFolders(folders);
    return !folders.empty();
}

// Several items can be edited together only while g_bMultiKeyword is set; otherwise exactly one
// must be selected. A single fixed item in the selection refuses the whole of it.
bool YSAGalleryManager::CanEditProperties()
{
    YSAGalleryItemList items;
    GetSelection(items, nullptr, nullptr);
    if (items.empty() || (!g_bMultiKeyword && items.size() != 1))
        return false;
    for (const YDKPtr<YSAGalleryItem>& item : items)
        if (item->IsFixed())
            return false;
    return true;
}

// Built from the item's signature text, not its name, so renaming alone does not enter into the
// path. No separator is inserted, so the storage folder must already end in one. Empty without an
// item or a storage folder, which callers take as "no copy possible".
std::wstring YSAGalleryManager::GetMarkupCopyPath(const YSAGalleryItem* item) const
{
    if (item == nullptr || m_strMarkupsStorageFolder.empty())
        return std::wstring();
    return m_strMarkupsStorageFolder + item->GetSignatureText() + L".ink";
}

// Needs exactly one markup, and a copy path for which GetFileAttributes does not succeed. A copy
// that is already there therefore disables the command.
bool YSAGalleryManager::CanOpenMarkup()
{
    YSAGalleryItemList items;
    GetSelection(items, nullptr, nullptr);
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    if (items.size() != 1 || items[0]->GetType() != YSA_ITEM_MARKUP || files.IsNull())
        return false;
    const std::wstring copy = GetMarkupCopyPath(items[0]);
    uint32_t attributes = 0;
    return !copy.empty() && !files->GetFileAttributes(copy.c_str(), &attributes);
}

// Compares whole folder sets and does not intersect them: items in {A, B} and {A} have no common
// folders here, although both are in A. The result is cleared first, so an early return leaves it
// empty.
void YSAGalleryManager::GetCommonFolders(YSAStringSet& folders)
{
    folders.clear();
    YSAGalleryItemList items;
    GetSelection(items, nullptr, nullptr);
    if (items.empty())
        return;
    const YSAStringSet& first = items[0]->GetFolders();
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i]->GetFolders() != first)
            return;
    folders = first;
}

// Selects what GetItems lists for the current path, then has the main view refresh its commands,
// since their enablers depend on the selection just changed.
void YSAGalleryManager::SelectAll()
{
    if (!CanSelectAll() || m_views.content == nullptr)
        return;
    YSAGalleryItemList items;
    GetItems(m_strCurrentPath.c_str(), items, false, false, false);
    if (items.empty())
        return;
    m_views.content->SelectItems(items);
    if (m_views.main != nullptr)
        m_views.main->UpdateCommands();
}

// Collects one page per selected item into a new document. The out pointer is written unchecked
// and must not be null. Items whose content does not load, or is neither a document nor a page,
// are skipped, so the result can hold fewer pages than the selection has items.
bool YSAGalleryManager::_MakeSelectionDocument(YOMObject** out)
{
    *out = nullptr;
    YDKPtr<YOMObjectFactory> objects = YSAGetObjectFactory();
    YDKPtr<YOMDocument> document;
    if (objects.IsNull() || !objects->CreateDocument(nullptr, nullptr, &document) || document.IsNull())
        return false;
    YSAGalleryItemList items;
    GetSelection(items, nullptr, nullptr);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        YDKPtr<YOMObject> content;
        if (!item->LoadContent(&content) || content.IsNull())
            continue;
        YDKPtr<YOMObject> page;
        if (content->GetType() == YOM_OBJECT_DOCUMENT)
        {
            // Only the first page of a document is taken: a lesson of five pages contributes one.
            // The page is detached from its own document before it is appended to the new one, and
            // an item whose page cannot be detached is left out.
            if (content->GetChildCount() == 0 || !content->GetChild(0, &page) || page.IsNull() ||
                !content->RemoveChild(page))
                continue;
        }
        else if (content->GetType() == YOM_OBJECT_PAGE)
            page = content;
        else
            continue;
        document->AppendChild(page);
    }
    YDKPtr<YOMObject> made;
    return document->QueryInterface(IID_YOMObject, reinterpret_cast<void**>(made.Receive())) &&
           YDKHandOut(made.Get(), out) != 0;
}

// Asks for the target first, then builds the document and writes it. Cancelling, or a dialog that
// cannot be created, leaves target empty, and that stops the method before anything is written.
void YSAGalleryManager::SaveSelectionAsLesson()
{
    if (!IsPageSelection())
        return;
    YDKPtr<YWSFileDialog> dialog;
    std::wstring target;
    if (CreateSaveDialogAtLastPath(YSAModuleText(L"STR_UNTITLED").c_str(), &dialog) && !dialog.IsNull())
    {
        YDKPtr<YOMSerializerManager> serializers = YSAGetSerializerManager();
        YDKPtr<YOSList> writers;
        if (!serializers.IsNull() &&
            serializers->GetSerializers(YOM_SERIALIZER_WRITE, 0, YOM_OBJECT_PAGE | YOM_OBJECT_DOCUMENT, &writers, 1) &&
            !writers.IsNull())
            for (const YDKPtr<YOSInterface>& element : YSAElementsOf(writers))
            {
                YDKPtr<YOMSerializer> serializer;
                // Of the serializers that can write, only those with the ink extension, in
                // whatever case, get a filter; the dialog offers no other format.
                if (element.IsNull() ||
                    !element->QueryInterface(IID_YOMSerializer, reinterpret_cast<void**>(serializer.Receive())) ||
                    serializer->GetExtension() == nullptr || ToLowerCopy(serializer->GetExtension()) != L"ink")
                    continue;
                const wchar_t* description = serializer->GetDescription();
                // The index -1 makes AddFileFilter create a new filter and answer its index, which
                // is then made the default.
                const int32_t index = AddFileFilter(dialog, description != nullptr ? description : L"ink",
                                                    {serializer->GetExtension()}, -1);
                dialog->SetDefaultFilter(static_cast<uint32_t>(index));
            }
        YWSWindow* parent = m_views.main != nullptr ? m_views.main->GetWindow() : nullptr;
        YDKPtr<YOSString> folder, name;
        // Folder and name are joined as they are, so the folder text has to end in a separator.
        // The folder has already been remembered for the next dialog by this call.
        if (RunFileDialogAndRememberPath(dialog, parent) == YWS_ID_OK && dialog->GetFolder(&folder) &&
            !folder.IsNull() && dialog->GetFileName(&name) && !name.IsNull())
            target = std::wstring(folder->GetBuffer()) + name->GetBuffer();
    }
    YDKPtr<YOMObject> document;
    if (!_MakeSelectionDocument(&document) || target.empty())
        return;
    YDKPtr<YOMSerializerManager> serializers = YSAGetSerializerManager();
    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOSList> list;
    // The extension of the chosen file name picks the serializer, not the filter selected in the
    // dialog.
    const std::wstring extension = YSAFileExtension(target);
    if (serializers.IsNull() || !serializers->FindSerializer(extension.c_str(), &serializer) || serializer.IsNull() ||
        g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list))
        return;
    list->AddTail(document);
    if (serializer->Save(list, target.c_str(), 0, 0, nullptr, nullptr, 1) == 0)
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"The selected pages were not saved to %ls", target.c_str());
}

// The document is built before the dialog opens because the dialog is given its page count.
void YSAGalleryManager::PrintSelection()
{
    if (!IsPageSelection())
        return;
    YDKPtr<YOMObject> document;
    YDKPtr<YWSPrintDialog> dialog;
    if (!_MakeSelectionDocument(&document) || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreatePrintDialog(1, document->GetChildCount(), YWS_PRINT_ALL, &dialog) || dialog.IsNull())
        return;
    YWSWindow* parent = m_views.main != nullptr ? m_views.main->GetWindow() : nullptr;
    YDKPtr<YGSPrinterGraphics> printer;
    if (dialog->DoModal(parent) != YWS_ID_OK || !dialog->GetPrinterGraphics(&printer) || printer.IsNull())
        return;
    const std::wstring title = YSAModuleText(L"STR_MARKUPS_FOLDER");
    printer->BeginPrintJob(title.c_str());
    const uint32_t pages = document->GetChildCount();
    for (uint32_t i = 0; i < pages; ++i)
    {
        YDKPtr<YOMObject> page;
        // Only the page number flag is passed, so PrintPage does not draw the title; the text
        // serves as the job's name above. Numbers start at 1 while children count from 0. A page
        // that fails does not stop the loop, so EndPrintJob is still reached.
        if (document->GetChild(i, &page) && !page.IsNull())
            PrintPage(printer, page, YSA_PRINT_PAGE_NUMBER, title.c_str(), nullptr, static_cast<int32_t>(i + 1));
    }
    printer->EndPrintJob();
}

// The markup program is given the copy, not the item's own content file. The copy must exist
// before the launch, hence the return when copying fails. An earlier copy is not looked for here;
// OpenSelectedMarkup gets that check from CanOpenMarkup.
void YSAGalleryManager::OpenMarkup(YSAGalleryItem* item)
{
    if (item == nullptr || item->GetType() != YSA_ITEM_MARKUP)
        return;
    const std::wstring target = GetMarkupCopyPath(item);
    if (target.empty() || !::CopyFile(item->GetContentPath().c_str(), target.c_str()))
    {
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"The markup \"%ls\" could not be copied for editing",
                item->GetName().c_str());
        return;
    }
    LaunchForCommand(L"bus:markup", YSAOpenCommandLine(target));
    LaunchForCommand(L"bus:tools", std::wstring());
}

void YSAGalleryManager::OpenSelectedMarkup()
{
    if (!CanOpenMarkup())
        return;
    YSAGalleryItemList items;
    GetSelection(items, nullptr, nullptr);
    if (items.size() == 1 && items[0]->GetType() == YSA_ITEM_MARKUP)
        OpenMarkup(items[0]);
}

// With g_bGenerateGallery set, the whole gallery and vote folders are exported instead of the
// current one. ExportPack receives the current path in both cases, and an empty list starts no
// export.
void YSAGalleryManager::ExportCurrentFolder()
{
    if (m_views.main == nullptr)
        return;
    YSAGalleryItemList items;
    if (!g_bGenerateGallery)
        // The folders above it too: the pack rebuilds the folder chain.
        GetItems(m_strCurrentPath.c_str(), items, true, true, true);
    else
    {
        GetItems(GetGalleryFolderPath().c_str(), items, true, true, true);
        YSAGalleryItemList votes;
        GetItems(GetVoteFolderPath().c_str(), votes, true, true, true);
        items.insert(items.end(), votes.begin(), votes.end());
    }
    if (!items.empty())
        ExportPack(items, m_strCurrentPath);
}

// Folders in the selection are replaced by their contents first. A selection of empty folders
// therefore exports nothing.
void YSAGalleryManager::ExportSelection()
{
    if (m_views.content == nullptr)
        return;
    YSAGalleryItemList selection, items;
    GetSelection(selection, nullptr, nullptr);
    _CollectItemsRecursive(selection, items);
    if (!items.empty())
        ExportPack(items, m_strCurrentPath);
}

// Depth first: a folder is not added itself, only what GetItems finds under its paths. Duplicates
// are kept, so an item selected together with its folder is listed twice. The recursion has no
// depth limit and relies on folders not containing themselves.
void YSAGalleryManager::_CollectItemsRecursive(const YSAGalleryItemList& items, YSAGalleryItemList& out) const
{
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (!item->IsFolder())
        {
            out.push_back(item);
            continue;
        }
        for (const std::wstring& path : item->GetFolders())
        {
            YSAGalleryItemList inside;
            GetItems(path.c_str(), inside, false, false, false);
            _CollectItemsRecursive(inside, out);
        }
    }
}
