// What gallery items and folders carry on the clipboard and on drag data,
// and whether a data object may be pasted or dropped into the gallery.
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryManager.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"

bool g_bMultiKeyword = false;
// Both format numbers are zero until they are set, and CanPasteData tests for that before it asks
// a data object about them.
uint32_t g_nGalleryFolderFormat = 0;
uint32_t g_nGalleryItemFormat = 0;

namespace
{
// The object kinds and sub-kinds a selection of one type travels as.
constexpr uint32_t kTransferKindObjects = 1;
// The kinds are single bits: the paste mask 15 covers 1, 2 and 4, and also bit 8, which no
// selection here travels as.
constexpr uint32_t kTransferKindPages = 2;
constexpr uint32_t kTransferKindBackgrounds = 4;
constexpr uint32_t kTransferSubKindMarkups = 1;
constexpr uint32_t kTransferSubKindGroupWork = 2;
// Every kind the gallery takes when it asks whether objects can be pasted.
constexpr uint32_t kTransferPasteKinds = 15;
constexpr uint32_t kTransferEffectCopy = 1;
constexpr uint32_t kTransferEffectCopyOrMove = 3;

// Lessons count as page items too, but PutSelectionOnDataObject never asks for them: it sends a
// lesson as a file path.
bool IsTransferPageItem(int32_t type)
{
    return type == YSA_ITEM_BACKGROUND || type == YSA_ITEM_LESSON || type == YSA_ITEM_MARKUP ||
           type == YSA_ITEM_GROUP_WORK;
}

// Null when the factory is missing or fails, so each user of the list has to test it.
YDKPtr<YOSList> NewTransferList()
{
    YDKPtr<YOSList> list;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list))
        list.Release();
    return list;
}

// The item's objects as the table of kinds has them: an object item's one
// object, every page of a page item's document.
void AddTransferObjects(YSAGalleryItem* item, YOSList* payload)
{
    // The list is tested before LoadContent, so without a list no content is loaded.
    YDKPtr<YOMObject> content;
    if (payload == nullptr || !item->LoadContent(&content) || content.IsNull())
    {
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"The gallery item \"%ls\" has no content to hand on",
                item->GetName().c_str());
        // Only this item is left out; the rest of the selection still travels.
        return;
    }
    // The loaded content decides here, not the item's type: anything but a document goes in as one
    // object.
    if (content->GetType() != YOM_OBJECT_DOCUMENT)
    {
        payload->AddTail(content);
        return;
    }
    const uint32_t pages = content->GetChildCount();
    for (uint32_t i = 0; i < pages; ++i)
    {
        // A page that cannot be had is skipped and the order kept: of pages 0, 1 and 2 with 1
        // failing, the list gets 0 and 2.
        YDKPtr<YOMObject> page;
        if (content->GetChild(i, &page) && !page.IsNull())
            payload->AddTail(page);
    }
}

// A markup item with document set gives kind 2, sub-kind 1; a background gives 4 and 0; an image,
// which is no page item, gives 1 and 0.
void TransferKindsOf(int32_t type, bool document, uint32_t* kind, uint32_t* subKind)
{
    *subKind = 0;
    if (!document)
        *kind = kTransferKindObjects;
    else if (type == YSA_ITEM_BACKGROUND)
        *kind = kTransferKindBackgrounds;
    else
    {
        *kind = kTransferKindPages;
        if (type == YSA_ITEM_MARKUP)
            *subKind = kTransferSubKindMarkups;
        else if (type == YSA_ITEM_GROUP_WORK)
            *subKind = kTransferSubKindGroupWork;
    }
}

// The clipboard is an interface of the window system's clipboard data object. When any step to it
// fails, nothing is set and the caller is not told.
void PutTransferOnClipboard(YWSDataObject* data)
{
    YDKPtr<YWSDataObject> board;
    YDKPtr<YWSClipboard> clipboard;
    if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetClipboard(&board) && !board.IsNull() &&
        board->QueryInterface(YOSIdOf<YWSClipboard>(), reinterpret_cast<void**>(clipboard.Receive())) &&
        !clipboard.IsNull())
        clipboard->SetDataObject(data);
}

YDKPtr<YWSDataObject> NewTransferClipboardData()
{
    YDKPtr<YWSDataObject> data;
    if (g_oWindowFactory.IsNull() || !g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_CLIPBOARD, &data))
        data.Release();
    return data;
}

} // namespace

// The gallery path a folder data object holds: wide characters up to the
// first 0 within the data, so that data from elsewhere never reads past it.
bool YSAReadFolderDataPath(YWSDataObject* data, std::wstring& path)
{
    YDKPtr<YOSInterface> value;
    YDKPtr<YOSData> bytes;
    // Data from elsewhere may store another kind of object under this format, so it counts only if
    // it answers as YOSData.
    if (!data->GetData(g_nGalleryFolderFormat, &value) || value.IsNull() ||
        !value->QueryInterface(YOSIdOf<YOSData>(), reinterpret_cast<void**>(bytes.Receive())) || bytes.IsNull() ||
        bytes->GetData() == nullptr)
        return false;
    // Division drops a trailing partial character: with a 4-byte wchar_t, 10 bytes give 2
    // characters.
    const size_t units = bytes->GetSize() / sizeof(wchar_t);
    std::wstring text(units, L'\0');
    std::memcpy(&text[0], bytes->GetData(), units * sizeof(wchar_t));
    const size_t end = text.find(L'\0');
    path = end == std::wstring::npos ? text : text.substr(0, end);
    // Empty data also ends here with an empty path, so callers must test the path as well as the
    // result.
    return true;
}

// Without a clipboard manager a selection still offers its formats but hands over no objects, and
// CanPasteData accepts only the gallery's own two formats.
void YSAGalleryManager::SetClipboardManager(YOMClipboardManager* clipboard)
{
    m_pClipboard = YDKPtr<YOMClipboardManager>(clipboard);
}

// Returns the effects the receiver may use, or 0 when nothing was put on the data object.
uint32_t YSAGalleryManager::PutSelectionOnDataObject(YWSDataObject* data)
{
    if (data == nullptr || m_views.content == nullptr)
        return 0;
    YSAGalleryItemList selection;
    int32_t type = YSA_ITEM_UNKNOWN;
    bool hasFolder = false;
    GetSelection(selection, &type, &hasFolder);
    if (selection.empty())
        return 0;
    YWSWindow* window = m_views.content->GetDataWindow();
    // Without one common item type there is no single kind to send, so only the gallery's own item
    // format is offered.
    if (type == YSA_ITEM_UNKNOWN || type == YSA_ITEM_FOLDER)
    {
        // Folders go through the tree only.
        if (hasFolder)
            return 0;
        data->OfferFormat(g_nGalleryItemFormat, 0, window);
        // The data object only announces the item format; CanPasteData later answers for it from
        // m_oCutItems.
        SetCutItems(selection, m_strCurrentPath);
        return kTransferEffectCopyOrMove;
    }
    data->SetSourceWindow(window);
    if (type != YSA_ITEM_LESSON)
    {
        // Picture formats are offered for a single item only: two selected images offer none.
        if (selection.size() == 1 && (type == YSA_ITEM_IMAGE || type == YSA_ITEM_BACKGROUND ||
                                      type == YSA_ITEM_MARKUP || type == YSA_ITEM_GROUP_WORK))
        {
            data->OfferFormat(YWS_DATA_PICTURE, 0, window);
            data->OfferFormat(YWS_DATA_BITMAP, 0, window);
        }
        data->OfferFormat(m_nItemFormat, 0, window);
    }
    data->OfferFormat(g_nGalleryItemFormat, 0, window);
    SetCutItems(selection, m_strCurrentPath);

    // One read-only folder is enough to forbid the move for the whole selection: an item listed in
    // a writable and a read-only folder yields 1, not 3.
    bool movable = true;
    YDKPtr<YOSList> payload = NewTransferList();
    bool documents = false;
    for (const YDKPtr<YSAGalleryItem>& item : selection)
    {
        if (type == YSA_ITEM_LESSON)
        {
            YDKPtr<YOSString> path;
            if (!payload.IsNull() && g_oObjectFactory->CreateString(item->GetContentPath().c_str(), &path))
                payload->AddTail(path);
        }
        else
        {
            AddTransferObjects(item, payload);
            // Every item has the same type here, so each pass sets the same value.
            documents = IsTransferPageItem(type);
        }
        for (const std::wstring& folder : item->GetFolders())
            if (IsReadOnlyTree(folder))
                movable = false;
    }
    // Lessons leave as a list of content paths under the files format; everything else goes
    // through the clipboard manager as objects.
    if (type == YSA_ITEM_LESSON)
    {
        if (!payload.IsNull())
            data->SetData(YWS_DATA_FILES, payload);
    }
    else if (!m_pClipboard.IsNull() && !payload.IsNull())
    {
        uint32_t kind = 0, subKind = 0;
        TransferKindsOf(type, documents, &kind, &subKind);
        m_pClipboard->SetObjects(data->GetKind(), kind, subKind, payload);
    }
    return movable ? kTransferEffectCopyOrMove : kTransferEffectCopy;
}

void YSAGalleryManager::Copy()
{
    if (!HasSelection())
        return;
    YDKPtr<YWSDataObject> data = NewTransferClipboardData();
    if (data.IsNull())
        return;
    PutSelectionOnDataObject(data);
    PutTransferOnClipboard(data);
}

// The result is the same whether or not the path was stored, so it cannot serve as a success test.
uint32_t YSAGalleryManager::SetFolderDragData(YWSDataObject* data, const std::wstring& path)
{
    if (data == nullptr || m_views.tree == nullptr || g_oObjectFactory.IsNull())
        return kTransferEffectCopyOrMove;
    if (m_views.content != nullptr)
        data->SetSourceWindow(m_views.content->GetDataWindow());
    YDKPtr<YOSData> bytes;
    // The size includes the closing 0, at which YSAReadFolderDataPath stops: a path of 3
    // characters is stored as 4, or 16 bytes with a 4-byte wchar_t.
    if (g_oObjectFactory->CreateData(path.c_str(), static_cast<uint32_t>((path.size() + 1) * sizeof(wchar_t)), 0,
                                     &bytes) &&
        !bytes.IsNull())
        data->SetData(g_nGalleryFolderFormat, bytes);
    return kTransferEffectCopyOrMove;
}

void YSAGalleryManager::CopyFolder()
{
    if (!CanMoveFolder())
        return;
    YDKPtr<YWSDataObject> data = NewTransferClipboardData();
    if (data.IsNull())
        return;
    // Copying stores the same record as dragging, so CanPasteData reads both alike.
    SetFolderDragData(data, m_strCurrentPath);
    PutTransferOnClipboard(data);
}

bool YSAGalleryManager::CanPasteData(YWSDataObject* data)
{
    // Without a tree the target is empty, which the other overload refuses.
    return CanPasteData(data, m_views.tree != nullptr ? m_views.tree->GetSelectedFolder() : std::wstring());
}

bool YSAGalleryManager::CanPasteData(YWSDataObject* data, const std::wstring& target)
{
    if (data == nullptr || target.empty() || IsReadOnlyTree(target))
        return false;
    // The formats are tried in a fixed order and the first one present decides alone: a refused
    // folder is not tried again as items or objects.
    if (g_nGalleryFolderFormat != 0 && data->HasFormat(g_nGalleryFolderFormat))
    {
        std::wstring source;
        return YSAReadFolderDataPath(data, source) && !source.empty() && !IsInFolder(source, target);
    }
    // The format by itself is not enough, because the items are held by this manager and not by
    // the data object.
    if (g_nGalleryItemFormat != 0 && data->HasFormat(g_nGalleryItemFormat))
        return !m_oCutItems.empty();
    return !m_pClipboard.IsNull() && m_pClipboard->CanPaste(data, kTransferPasteKinds) != 0;
}

bool YSAGalleryManager::CanPaste()
{
    YDKPtr<YWSDataObject> board;
    // The clipboard is judged against the folder selected in the tree, not against
    // m_strCurrentPath.
    return !g_oWindowSystem.IsNull() && g_oWindowSystem->GetClipboard(&board) && !board.IsNull() &&
           CanPasteData(board);
}

void YSAGalleryManager::ClearCutItems()
{
    if (!m_pClipboard.IsNull())
        m_pClipboard->ClearDragData(0);
    // From here on CanPasteData refuses gallery items, even while a data object still offers their
    // format.
    m_oCutItems.clear();
    m_strCutFolder.clear();
}
