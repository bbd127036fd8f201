/*
 * Runs the page background dialog on cloned pages, so that the document's pages are read here but
 * left as they are. Opening it reads the colour, picture and mode that the target pages share into
 * m_previewPage; the controls then change that page and set the flags that tell the caller which
 * parts were chosen. A drag over the preview is tried out on m_hoverPage, which takes the
 * preview's place when dropped. The recent files live in three members keyed by path (order, mode,
 * list item id), which _AddRecent and _RemoveRecent keep in step. OK fills m_pages and writes the
 * recent list to the registry.
 */
#include "YSAPageBackgroundDlg.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKRegistryKey.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManager.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMFileDialogs.h"
#include "YOMObjectsFromFiles.h"
#include "YOMPageObjects.h"
#include "YOMPastePlacement.h"
#include "YOSRegistry.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSDataTransfer.h"

namespace
{
const wchar_t kRecentBackgroundFolder[] = L"Diviveve\\Recent Background List";
// A stored path longer than this (in characters) is no path of ours.
constexpr size_t kRecentPathLimit = 4096;
// The pasted page's own data of a drop: objects, pages and page data.
constexpr uint32_t kBackgroundPasteKinds = 7;
constexpr uint32_t kBackgroundPasteSize = 256;

// Compares whole values, so a stored number that merely combines mode bits is refused and
// ReadRecentMode falls back to place. _SelectMode is looser and tests the stretch and tile bits.
bool IsBackgroundMode(int32_t mode)
{
    return mode == YOM_BACKGROUND_PLACE || mode == YOM_BACKGROUND_STRETCH || mode == YOM_BACKGROUND_TILE ||
           mode == YOM_BACKGROUND_CENTRE || mode == YOM_BACKGROUND_NONE;
}

// Builds the value name shared by loading and saving: kind "File" and n 2 give "File 2". The
// buffer holds 31 characters and the closing 0, plenty for the two short kinds used here.
std::wstring RecentValueName(const wchar_t* kind, size_t n)
{
    wchar_t name[32];
    std::swprintf(name, 32, L"%ls %d", kind, static_cast<int>(n));
    return name;
}

// A "File n" value: whole wide characters, the last one 0, at most the limit.
bool ReadRecentPath(YDKRegistryKey& key, const std::wstring& name, std::wstring* path)
{
    YDKPtr<YOSData> data;
    if (!key.GetData(name.c_str(), &data) || data.IsNull())
        return false;
    const uint32_t size = data->GetSize();
    const size_t unit = sizeof(wchar_t);
    // The test for at least one unit comes first because size / unit - 1 is unsigned and would
    // wrap round for an empty value. With four-byte characters, "/a.png" is stored as 7 units, 28
    // bytes, and counts as 6 against the limit.
    if (size < unit || size % unit != 0 || size / unit - 1 > kRecentPathLimit)
        return false;
    std::vector<wchar_t> characters(size / unit);
    // Copied into real wide characters instead of being read through a cast, so the alignment of
    // the stored bytes does not matter.
    std::memcpy(characters.data(), data->GetData(), size);
    // The closing 0 is what stops the string constructor below inside the buffer. A 0 further
    // forward simply ends the path early, and a path that comes out empty is refused.
    if (characters.back() != 0)
        return false;
    *path = std::wstring(characters.data());
    return !path->empty();
}

// A "Mode n" value: four bytes holding one of the modes, else place.
int32_t ReadRecentMode(YDKRegistryKey& key, const std::wstring& name, bool* present)
{
    YDKPtr<YOSData> data;
    *present = key.GetData(name.c_str(), &data) && !data.IsNull();
    int32_t mode = YOM_BACKGROUND_PLACE;
    // A value that is there but has the wrong size still counts as present: the file stays in the
    // list with mode place. A missing value leaves *present false, and _LoadRecentList then drops
    // the file.
    if (!*present || data->GetSize() != sizeof(int32_t))
        return YOM_BACKGROUND_PLACE;
    std::memcpy(&mode, data->GetData(), sizeof(mode));
    return IsBackgroundMode(mode) ? mode : YOM_BACKGROUND_PLACE;
}

// Takes the objects off a cloned page so that its background shows alone. A null page or one
// without an object layer is left as it is.
void EmptyPreviewLayer(YOMPage* page)
{
    YDKPtr<YOMObject> layer;
    if (page == nullptr || !page->GetObjectLayer(&layer) || layer.IsNull())
        return;
    // Removes from the end, so the remaining indexes stay valid. The break matters: if a removal
    // fails, the count no longer falls and the loop would not end.
    while (layer->GetChildCount() > 0)
        if (!layer->RemoveChildAt(layer->GetChildCount() - 1))
            break;
}

// Gives the text after the last dot, without the dot: "pic.tar.png" gives "png". The result is
// empty when there is no dot or when the path ends in one.
std::wstring BackgroundFileExtension(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    const size_t dot = path.find_last_of(L'.');
    // A dot in front of the last slash belongs to a folder name. In "/home/a.b/pic" the dot is at
    // 7 and the slash at 9, so the file has no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    return path.substr(dot + 1);
}
} // namespace

YDKPtr<YOMObject> YSALoadBackgroundImage(const std::wstring& path)
{
    YDKPtr<YOMObject> object;
    const std::wstring extension = BackgroundFileExtension(path);
    // The extension decides before the file is opened, so a file without one is refused whatever
    // it contains.
    if (extension.empty() || !IsPictureFileType(extension.c_str()))
        return object;
    YDKPtr<YGSBitmapImage> picture = YOMLoadPictureFile(path.c_str(), extension);
    // A picture without width or height is treated like one that failed to load; callers need to
    // test just for null.
    if (picture.IsNull() || picture->GetWidth() == 0 || picture->GetHeight() == 0)
        return object;
    CreatePictureObject(picture, YOM_INSERT_SIZE_PAGE | YOM_INSERT_BY_USER, &object);
    return object;
}

// With noSelection, or with a null selection, the dialog works without selected pages and
// m_pSelection is not used to find the source page. The document and the selection are held as
// plain pointers and must outlive the dialog.
YSAPageBackgroundDlg::YSAPageBackgroundDlg(YOMDocument* document, YOSCollection* pageSelection, bool noSelection)
    : m_pDocument(document),
      m_pSelection(noSelection ? nullptr : pageSelection),
      m_bNoSelection(noSelection || pageSelection == nullptr),
      m_pages(YOMNewList())
{
    m_previewPage = YSAClonePage(YSADialogSourcePage(m_pDocument, m_bNoSelection ? nullptr : m_pSelection));
    EmptyPreviewLayer(m_previewPage);
    // The state that "current" in the background list goes back to. It is cloned before
    // _CollectPages writes the pages' common values into the preview, so later changes to the
    // preview do not reach it.
    m_restorePage = YSAClonePage(m_previewPage);
    // The ids of the three fixed list entries belong to this object, not to a run of the dialog:
    // they are made here and given back in the destructor. Without a window system they stay
    // YWS_ID_NONE.
    const bool ids = !g_oWindowSystem.IsNull();
    m_nNoneId = ids ? g_oWindowSystem->CreateId() : YWS_ID_NONE;
    m_nCurrentId = ids ? g_oWindowSystem->CreateId() : YWS_ID_NONE;
    m_nClearId = ids ? g_oWindowSystem->CreateId() : YWS_ID_NONE;
}

YSAPageBackgroundDlg::~YSAPageBackgroundDlg()
{
    if (g_oWindowSystem.IsNull())
        return;
    // DoModal has already released and cleared the ids of its own run. What is left here comes
    // from files added outside a run, since _AddRecent makes an id even when there is no list
    // control.
    for (const auto& entry : m_recentIds)
        g_oWindowSystem->ReleaseId(entry.second);
    for (uint16_t id : {m_nNoneId, m_nCurrentId, m_nClearId})
        if (id != YWS_ID_NONE)
            g_oWindowSystem->ReleaseId(id);
}

uint32_t YSAPageBackgroundDlg::DoModal(YWSWindow* parent)
{
    const uint32_t result = RunLayout(L"LAYOUT_PAGE_BACKGROUND", 160, parent);
    // The list's items go with the window: their ids are free again.
    if (!g_oWindowSystem.IsNull())
        for (const auto& entry : m_recentIds)
            g_oWindowSystem->ReleaseId(entry.second);
    // Cleared right after the release, so the destructor does not give the same ids back a second
    // time. m_recent and m_recentModes stay, because the caller can still ask for them.
    m_recentIds.clear();
    // The controls are gone with the window. Null pointers make the other methods skip them, so a
    // call to UseImageFile after the run still works on the preview page.
    for (YDKPtr<YWSWindow>* control : {std::addressof(m_setNewBox), std::addressof(m_preview),
                                       std::addressof(m_applyTo), std::addressof(m_backgroundList),
                                       std::addressof(m_modeList)})
        control->Release();
    m_hoverPage.Release();
    m_bHover = false;
    return result;
}

// The controls are fetched first because both calls at the end fill them. _CollectPages has to run
// before _LoadRecentList: it empties the background list and adds the "current" entry, behind
// which the recent files are inserted.
void YSAPageBackgroundDlg::OnInitDialog()
{
    m_setNewBox = Control(L"CHECK_BOX_SET_NEW_PAGE_SIZE");
    m_preview = Control(L"WINDOW_PREVIEW");
    m_applyTo = Control(L"DROP_DOWN_APPLY_TO");
    m_backgroundList = Control(L"DROP_DOWN_BACKGROUND_LIST");
    m_modeList = Control(L"DROP_DOWN_BACKGROUND_MODE");
    Watch(m_preview);
    if (!m_preview.IsNull())
        m_preview->EnableDragDrop(1);
    _CollectPages();
    _LoadRecentList();
}

// Reads what the target pages have in common and sets up the controls and the preview from it. It
// also decides whether the dialog opens on the whole document.
void YSAPageBackgroundDlg::_CollectPages()
{
    SetCheck(m_setNewBox, false);
    const std::vector<YDKPtr<YOMObject>> pages =
        CollectApplyToPages(m_pDocument, m_pSelection, m_bNoSelection, m_applyTo, m_setNewBox);
    // Each flag holds until a page differs from the value kept so far. For colours red, red, blue
    // the third page clears m_bColor and the kept colour becomes YOM_COLOR_NONE; a later page
    // cannot set the flag again.
    m_bColor = m_bImage = m_bMode = true;
    uint32_t color = YOM_COLOR_NONE;
    YDKPtr<YOMObject> image;
    int32_t mode = YOM_BACKGROUND_PLACE;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        YDKPtr<YOMPage> page = YOMAs<YOMPage>(pages[i]);
        if (page.IsNull())
            continue;
        YDKPtr<YOMObject> pageImage;
        page->GetBackgroundImage(&pageImage);
        // The page at index 0 supplies the values that the others are compared with; there is
        // nothing to compare it to yet.
        if (i == 0)
        {
            color = page->GetBackgroundColor();
            image = pageImage;
            mode = page->GetBackgroundMode();
            continue;
        }
        if (page->GetBackgroundColor() != color)
        {
            m_bColor = false;
            color = YOM_COLOR_NONE;
        }
        if (!YSASameImage(image, pageImage))
        {
            m_bImage = false;
            // Pages with different pictures are shown with none in the preview. The cleared
            // m_bImage tells this apart from pages that agree on having no picture.
            image.Release();
        }
        if (page->GetBackgroundMode() != mode)
        {
            m_bMode = false;
            mode = YOM_BACKGROUND_PLACE;
        }
    }
    // The mode list has no entry for "none", so the preview and the list start from place.
    if (mode == YOM_BACKGROUND_NONE)
        mode = YOM_BACKGROUND_PLACE;
    // One background on every page: the whole lesson, as the page settings
    // dialog offers it.
    bool allAlike = true;
    std::vector<YDKPtr<YOMObject>> all = YOMChildrenOf(m_pDocument);
    // Comparing each page with the first one is enough to know that all are alike. A document with
    // one page skips the loop and counts as alike; an empty one is kept out by the test below.
    for (size_t i = 1; i < all.size() && allAlike; ++i)
    {
        YDKPtr<YOMPage> first = YOMAs<YOMPage>(all[0]), page = YOMAs<YOMPage>(all[i]);
        YDKPtr<YOMObject> a, b;
        first->GetBackgroundImage(&a);
        page->GetBackgroundImage(&b);
        allAlike = first->GetBackgroundColor() == page->GetBackgroundColor() && YSASameImage(a, b) &&
                   first->GetBackgroundMode() == page->GetBackgroundMode();
    }
    if (allAlike && !all.empty())
    {
        SetCheck(m_setNewBox, true);
        Enable(m_setNewBox, true);
        if (!m_applyTo.IsNull())
            m_applyTo->SetSelection(ItemId(L"ITEM_APPLY_TO_DOCUMENT"));
    }
    if (!m_backgroundList.IsNull())
    {
        // Starts from an empty list so that the fixed entries appear once each. The order None,
        // Current, Clear matters: _AddRecent inserts directly after Current, which puts the recent
        // files between it and Clear.
        m_backgroundList->RemoveAllItems();
        m_backgroundList->AppendItem(m_nNoneId, YSAModuleText(L"STR_PAGE_BACKGROUND_NONE").c_str(), nullptr);
        m_backgroundList->AppendItem(m_nCurrentId, YSAModuleText(L"STR_PAGE_BACKGROUND_CURRENT").c_str(), nullptr);
        m_backgroundList->AppendItem(m_nClearId, YSAModuleText(L"STR_PAGE_BACKGROUND_CLEAR").c_str(), nullptr);
        m_backgroundList->SetSelection(m_nCurrentId);
    }
    if (!m_previewPage.IsNull())
    {
        m_previewPage->SetBackgroundColor(color);
        m_previewPage->SetBackgroundImage(image, mode);
    }
    _SelectMode(mode);
}

// Shows a mode in the list without touching the preview page. A mode that fits no entry,
// YOM_BACKGROUND_NONE among them, leaves the list without a selection.
void YSAPageBackgroundDlg::_SelectMode(int32_t mode)
{
    if (m_modeList.IsNull())
        return;
    uint16_t id = YWS_ID_NONE;
    // Stretch and tile are tested as bits, so a mode with further bits set still finds its entry,
    // and stretch wins when both are there. YOM_BACKGROUND_NONE is excluded first so that it
    // cannot match through a shared bit.
    if (mode != YOM_BACKGROUND_NONE && (mode & YOM_BACKGROUND_STRETCH) != 0)
        id = ItemId(L"ITEM_BACKGROUND_MODE_STRETCH");
    else if (mode != YOM_BACKGROUND_NONE && (mode & YOM_BACKGROUND_TILE) != 0)
        id = ItemId(L"ITEM_BACKGROUND_MODE_TILE");
    else if (mode == YOM_BACKGROUND_CENTRE)
        id = ItemId(L"ITEM_BACKGROUND_MODE_CENTER");
    else if (mode == YOM_BACKGROUND_PLACE)
        id = ItemId(L"ITEM_BACKGROUND_MODE_PLACE");
    m_modeList->SetSelection(id);
}

// The reverse of _SelectMode. The caller's fallback is used when the list is missing, has no
// selection or shows an unknown entry: most callers pass the preview's own mode, which keeps it,
// while a drop passes place.
int32_t YSAPageBackgroundDlg::_ChosenMode(int32_t fallback)
{
    const uint16_t id = m_modeList.IsNull() ? YWS_ID_NONE : m_modeList->GetSelection();
    if (id == YWS_ID_NONE)
        return fallback;
    if (id == ItemId(L"ITEM_BACKGROUND_MODE_PLACE"))
        return YOM_BACKGROUND_PLACE;
    if (id == ItemId(L"ITEM_BACKGROUND_MODE_STRETCH"))
        return YOM_BACKGROUND_STRETCH;
    if (id == ItemId(L"ITEM_BACKGROUND_MODE_TILE"))
        return YOM_BACKGROUND_TILE;
    if (id == ItemId(L"ITEM_BACKGROUND_MODE_CENTER"))
        return YOM_BACKGROUND_CENTRE;
    return fallback;
}

YDKPtr<YOMObject> YSAPageBackgroundDlg::_CurrentImage()
{
    YDKPtr<YOMObject> image;
    if (!m_previewPage.IsNull())
        m_previewPage->GetBackgroundImage(&image);
    return image;
}

void YSAPageBackgroundDlg::_LoadRecentList()
{
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, kRecentBackgroundFolder, false);
    if (key.IsNull())
        return;
    // Oldest first, so that the most recent ends at the top.
    for (size_t n = kRecentCount; n-- > 0;)
    {
        std::wstring path;
        bool hasMode = false;
        // An entry needs both of its values: "File 2" without a "Mode 2" is skipped. n runs 3, 2,
        // 1, 0, and since _AddRecent puts each file in front, "File 0" ends up first in m_recent,
        // the same order in which _SaveRecentList writes it.
        const int32_t mode = ReadRecentMode(key, RecentValueName(L"Mode", n), &hasMode);
        if (ReadRecentPath(key, RecentValueName(L"File", n), &path) && hasMode)
            _AddRecent(path, mode);
    }
}

// Rewrites the key from m_recent: the old values are removed first, then the entries are numbered
// from 0 again.
void YSAPageBackgroundDlg::_SaveRecentList()
{
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, kRecentBackgroundFolder, true);
    if (key.IsNull())
        return;
    YDKPtr<YOSList> names;
    if (key.Get()->GetValueNames(&names) && !names.IsNull())
    {
        // The names are gathered before any value is removed, so the enumeration is finished by
        // the time the key changes.
        std::vector<std::wstring> texts;
        YDKPtr<YOSEnumeration> items;
        if (names->CreateEnumeration(&items) && !items.IsNull())
            while (items->HasMore())
            {
                YOSInterface* item = nullptr;
                YDKPtr<YOSString> text;
                if (items->GetNext(&item) && item != nullptr &&
                    item->QueryInterface(IID_YOSString, text.Receive()) && !text.IsNull())
                    texts.emplace_back(text->GetBuffer(), text->GetLength());
            }
        // Without this a shortened list would leave old entries behind: going from four files to
        // two would keep "File 2" and "File 3", and the next start would load them again.
        for (const std::wstring& name : texts)
            key.Get()->RemoveValue(name.c_str());
    }
    for (size_t n = 0; n < m_recent.size(); ++n)
    {
        const std::wstring& path = m_recent[n];
        YDKPtr<YOSData> bytes;
        // The size includes the closing 0, which ReadRecentPath insists on; without it the path
        // would be refused on the next load.
        if (!g_oObjectFactory.IsNull() &&
            g_oObjectFactory->CreateData(path.c_str(), static_cast<uint32_t>((path.size() + 1) * sizeof(wchar_t)), 0,
                                         &bytes))
            key.SetData(RecentValueName(L"File", n).c_str(), bytes);
        // A mode is written for each file, place if none is known, because _LoadRecentList ignores
        // a file that has no mode value.
        auto mode = m_recentModes.find(path);
        key.SetInt(RecentValueName(L"Mode", n).c_str(),
                   mode != m_recentModes.end() ? mode->second : YOM_BACKGROUND_PLACE);
    }
}

// Puts a file at the front of the recent list and returns the id of its new list item, which the
// caller can select. The full path is the key, while the list shows the file name alone, so two
// files of the same name in different folders are separate entries.
uint16_t YSAPageBackgroundDlg::_AddRecent(const std::wstring& path, int32_t mode)
{
    // A file that is already known loses its old item and id first, so adding it again moves it to
    // the front instead of listing it twice.
    _RemoveRecent(path);
    m_recent.insert(m_recent.begin(), path);
    m_recentModes[path] = mode;
    const uint16_t id = g_oWindowSystem.IsNull() ? YWS_ID_NONE : g_oWindowSystem->CreateId();
    const size_t slash = path.find_last_of(L'/');
    const std::wstring text = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (!m_backgroundList.IsNull())
    {
        const uint32_t current = m_backgroundList->FindItem(m_nCurrentId);
        // With None at 0, Current at 1 and Clear at 2, the new file goes in at 2 and pushes Clear
        // and the older files down. If Current is not in the list, the file goes to the top.
        m_backgroundList->InsertItem(current == YWS_NO_INDEX ? 0 : current + 1, id, text.c_str(), nullptr);
    }
    m_recentIds[path] = id;
    while (m_recent.size() > kRecentCount)
        _RemoveRecent(m_recent.back());
    return id;
}

// Takes a file out of the list control and all three recent members; a path that is not there
// changes nothing. The registry is left alone, so callers that want the removal kept call
// _SaveRecentList afterwards.
void YSAPageBackgroundDlg::_RemoveRecent(const std::wstring& path)
{
    auto id = m_recentIds.find(path);
    if (id != m_recentIds.end())
    {
        // The item goes before its id is released, so the id cannot be handed out again while the
        // list still uses it.
        if (!m_backgroundList.IsNull())
            m_backgroundList->DeleteItem(id->second);
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->ReleaseId(id->second);
        m_recentIds.erase(id);
    }
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), path), m_recent.end());
    m_recentModes.erase(path);
}

// Goes back to the background the dialog was opened with, by cloning m_restorePage afresh. The
// clone keeps m_restorePage itself unchanged, so this can be done any number of times.
void YSAPageBackgroundDlg::_UseCurrent()
{
    m_previewPage = YSAClonePage(m_restorePage);
    if (m_previewPage.IsNull())
        return;
    YDKPtr<YOMObject> image = _CurrentImage();
    const int32_t mode = m_previewPage->GetBackgroundMode();
    Enable(m_modeList, true);
    // Showing what the pages have is no choice of a picture, so ImageSet reports false to the
    // caller.
    m_bImage = false;
    m_previewPage->SetBackgroundImage(image, mode);
    _SelectMode(mode);
}

// The list mixes commands, fixed choices and recent files, told apart by item id. Apart from the
// early returns, each branch leaves the preview page up to date for the redraw at the end.
void YSAPageBackgroundDlg::_OnBackgroundListChanged()
{
    if (m_backgroundList.IsNull() || m_previewPage.IsNull())
        return;
    const uint16_t id = m_backgroundList->GetSelection();
    if (id == m_nClearId)
    {
        // A copy, because _RemoveRecent erases from m_recent while the loop is running.
        const std::vector<std::wstring> recent = m_recent;
        for (const std::wstring& path : recent)
            _RemoveRecent(path);
        // Clear is an action and not a background, so the selection moves on to Current and the
        // preview follows it.
        m_backgroundList->SetSelection(m_nCurrentId);
        _SaveRecentList();
        _UseCurrent();
    }
    else if (id == m_nNoneId)
    {
        m_imagePath.clear();
        Enable(m_modeList, false);
        // No picture is a choice too: the flag is set together with a null picture, unlike in
        // _UseCurrent. The path is emptied above so that OK does not put an earlier file back at
        // the front of the recent list.
        m_bImage = true;
        m_previewPage->SetBackgroundImage(nullptr, YOM_BACKGROUND_PLACE);
        _SelectMode(YOM_BACKGROUND_PLACE);
    }
    else if (id == m_nCurrentId)
        _UseCurrent();
    else
    {
        std::wstring path;
        // The map leads from path to id, so the way back is a search; the list is short enough for
        // that. An id that belongs to no recent file leaves the path empty and nothing is changed.
        for (const auto& entry : m_recentIds)
            if (entry.second == id)
                path = entry.first;
        if (path.empty())
            return;
        auto known = m_recentModes.find(path);
        const int32_t mode = known != m_recentModes.end() ? known->second : YOM_BACKGROUND_PLACE;
        YDKPtr<YOMObject> image = YSALoadBackgroundImage(path);
        if (image.IsNull())
        {
            // Gone or no longer a picture: off the list, and what the pages
            // have stays the choice.
            _RemoveRecent(path);
            _SaveRecentList();
            m_backgroundList->SetSelection(m_nCurrentId);
            _UseCurrent();
            _ShowInvalidFile();
        }
        else
        {
            // Remembered for _OnOK, which moves the file to the front of the recent list. Until
            // then its position stays as it was.
            m_imagePath = path;
            Enable(m_modeList, true);
            m_bImage = true;
            m_previewPage->SetBackgroundImage(image, mode);
            _SelectMode(mode);
        }
    }
    Redraw(m_preview);
}

void YSAPageBackgroundDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (sender == nullptr)
        return;
    if (sender == m_backgroundList.Get())
        _OnBackgroundListChanged();
    else if (sender == m_modeList.Get() && !m_previewPage.IsNull())
    {
        // The picture stays and is set again with the new mode, as page and mode are changed
        // through the same call. If the list gives no known mode, the preview keeps the one it
        // has.
        const int32_t mode = _ChosenMode(m_previewPage->GetBackgroundMode());
        m_previewPage->SetBackgroundImage(_CurrentImage(), mode);
        m_bMode = true;
        Redraw(m_preview);
    }
    else if (sender == m_applyTo.Get())
    {
        // Applying to new pages implies the new-page setting, so the box is checked and locked.
        // The other choices unlock it and leave its check mark as it stands.
        const bool newPages = m_applyTo->GetSelection() == ItemId(L"ITEM_APPLY_TO_NEW_PAGES");
        if (newPages)
            SetCheck(m_setNewBox, true);
        Enable(m_setNewBox, !newPages);
    }
}

void YSAPageBackgroundDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (IsOkCommand(id))
    {
        // _OnOK reads the controls, so it has to run before the dialog is ended.
        if (_OnOK())
            EndDialog(YWS_RESULT_OK);
    }
    else if (id == YWS_ID_CANCEL)
        EndDialog(YWS_RESULT_CANCEL);
    else if (id == YWS_ID_HELP)
        YDKShowHelp(L"CSH/Background Dialog.htm");
    else if (id != YWS_ID_NONE && id == ItemId(L"BUTTON_SET_COLOR"))
        _ChooseColor();
    else if (id != YWS_ID_NONE && id == ItemId(L"BUTTON_SET_IMAGE"))
        _ChooseImageFile();
}

void YSAPageBackgroundDlg::_ChooseColor()
{
    YDKPtr<YWSColorDialog> dialog;
    if (m_previewPage.IsNull() || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateColorDialog(m_previewPage->GetBackgroundColor(), &dialog) || dialog.IsNull())
        return;
    // The colour and its flag change on OK alone; a cancelled colour dialog leaves both as they
    // were.
    if (dialog->DoModal(m_pWindow) == YWS_RESULT_OK)
    {
        m_previewPage->SetBackgroundColor(dialog->GetColor());
        m_bColor = true;
        Redraw(m_preview);
    }
}

void YSAPageBackgroundDlg::_ChooseImageFile()
{
    YDKPtr<YWSFileDialog> dialog;
    if (!CreateFileDialogAtLastPath(m_pWindow, &dialog) || dialog.IsNull())
        return;
    GetPictureFileFilter(dialog);
    if (RunFileDialogAndRememberPath(dialog, m_pWindow) != YWS_RESULT_OK)
        return;
    YDKPtr<YOSString> folder, name;
    dialog->GetFolder(&folder);
    dialog->GetFileName(&name);
    if (folder.IsNull() || name.IsNull())
        return;
    // Folder and name are joined without a separator, so this relies on the folder text ending in
    // one.
    UseImageFile(std::wstring(folder->GetBuffer(), folder->GetLength()) +
                 std::wstring(name->GetBuffer(), name->GetLength()));
}

void YSAPageBackgroundDlg::_ShowInvalidFile()
{
    ShowMessage(YSAModuleText(L"STR_INVALID_FILE_TITLE").c_str(), YSAModuleText(L"STR_INVALID_FILE_MESSAGE").c_str(),
                YWS_MB_ICON_WARNING | YWS_MB_OK);
}

bool YSAPageBackgroundDlg::UseImageFile(const std::wstring& path)
{
    YDKPtr<YOMObject> image = YSALoadBackgroundImage(path);
    const bool loaded = !image.IsNull() && !m_previewPage.IsNull();
    if (loaded)
    {
        // The mode now shown in the list applies to the new picture as well; without a selection
        // the preview's mode is kept.
        const int32_t mode = _ChosenMode(m_previewPage->GetBackgroundMode());
        m_previewPage->SetBackgroundImage(image, mode);
        m_imagePath = path;
        m_bImage = true;
        // Deselected first because _AddRecent may delete the very item that is selected, when the
        // same file is chosen again. The new item is selected once its id is known.
        if (!m_backgroundList.IsNull())
            m_backgroundList->SetSelection(YWS_ID_NONE);
        const uint16_t id = _AddRecent(path, mode);
        if (!m_backgroundList.IsNull())
            m_backgroundList->SetSelection(id);
        Enable(m_modeList, true);
    }
    else
        _ShowInvalidFile();
    Redraw(m_preview);
    return loaded;
}

// Turns the state of the controls into what the caller reads after the run. The true it returns
// lets OnWindowCommand close the dialog.
bool YSAPageBackgroundDlg::_OnOK()
{
    m_bForNewPages = IsChecked(m_setNewBox);
    if (!m_pages.IsNull())
    {
        // The list is emptied and filled again, so nothing from an earlier OK remains. With "new
        // pages" chosen none of the branches applies: the list stays empty and ForNewPages carries
        // the choice.
        m_pages->RemoveAll();
        const uint16_t choice = m_applyTo.IsNull() ? YWS_ID_NONE : m_applyTo->GetSelection();
        std::vector<YDKPtr<YOMObject>> pages;
        if (choice == ItemId(L"ITEM_APPLY_TO_PAGE"))
        {
            YDKPtr<YOMPage> current;
            if (m_pDocument != nullptr && m_pDocument->GetCurrentPage(&current))
                pages.push_back(YOMAs<YOMObject>(current));
        }
        else if (choice == ItemId(L"ITEM_APPLY_TO_SELECTED_PAGES"))
            pages = YSASelectedPages(m_pSelection);
        else if (choice == ItemId(L"ITEM_APPLY_TO_DOCUMENT"))
            pages = YOMChildrenOf(m_pDocument);
        for (const YDKPtr<YOMObject>& page : pages)
            m_pages->AddTail(page);
    }
    if (!m_imagePath.empty() && !m_previewPage.IsNull())
    {
        // Added again because the mode may have changed since the file was chosen: a picture
        // picked as place and then switched to stretch is stored as stretch. Files chosen with
        // UseImageFile reach the registry here, so cancelling directly after choosing one does not
        // store it.
        _AddRecent(m_imagePath, m_previewPage->GetBackgroundMode());
        _SaveRecentList();
    }
    return true;
}

void YSAPageBackgroundDlg::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (sender != nullptr && sender == m_preview.Get())
        YSADrawPagePreview(sender, graphics, m_bHover && !m_hoverPage.IsNull() ? m_hoverPage : m_previewPage, false);
}

// Looks for something usable in the dragged data and builds m_hoverPage from it. The sources are
// tried in order: the suite's own page data, then a picture or bitmap, then files; a later one is
// tried when the earlier ones gave neither picture nor objects. A non-null m_hoverPage is the sign
// for the other drop handlers that the data is accepted.
void YSAPageBackgroundDlg::OnWindowDropEnter(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data,
                                             uint32_t allowed, uint32_t* effect)
{
    if (sender == nullptr || sender != m_preview.Get() || data == nullptr || m_previewPage.IsNull())
        return;
    // Kept because a dragged file replaces m_imagePath below; OnWindowDropLeave puts this one
    // back.
    m_savedImagePath = m_imagePath;
    m_hoverPage.Release();
    YDKPtr<YOMObject> image;
    YDKPtr<YOSList> objects;
    // The suite's own data: a dropped page gives its colour, picture and objects.
    YDKPtr<YOMClipboardManagerImpl> clipboard = YOMGlobals().clipboardManager;
    YOSBOOL own = 0;
    if (!clipboard.IsNull() && clipboard->GetPasteKind(data, kBackgroundPasteKinds, &own) != 0 && own)
    {
        YDKPtr<YOSList> pasted;
        if (clipboard->Paste(data, nullptr, kBackgroundPasteKinds, kBackgroundPasteSize, &pasted, nullptr, nullptr))
        {
            std::vector<YDKPtr<YOMObject>> items = YOMObjectsOf(pasted);
            YDKPtr<YOMPage> page = items.empty() ? YDKPtr<YOMPage>() : YOMAs<YOMPage>(items[0]);
            if (!page.IsNull() && page->GetType() == YOM_OBJECT_PAGE)
            {
                m_previewPage->SetBackgroundColor(page->GetBackgroundColor());
                page->GetBackgroundImage(&image);
                YDKPtr<YOMObject> layer;
                if (page->GetObjectLayer(&layer) && !layer.IsNull())
                    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(layer))
                    {
                        YDKPtr<YOSObject> copy;
                        // The children are cloned, so the hover page gets objects of its own and
                        // the pasted page keeps its children.
                        if (child->Clone(&copy) && !copy.IsNull())
                        {
                            // Created with the first copy, so that a null list means "no objects"
                            // in the tests further down.
                            if (objects.IsNull())
                                objects = YOMNewList();
                            objects->AddTail(copy);
                        }
                    }
            }
        }
    }
    if (image.IsNull() && objects.IsNull())
    {
        for (uint32_t format : {YWS_DATA_PICTURE, YWS_DATA_BITMAP})
        {
            YDKPtr<YOSInterface> picture;
            // Once the picture format has given an image, the bitmap format is skipped.
            if (!image.IsNull() || !data->HasFormat(format) || !data->GetData(format, &picture))
                continue;
            YDKPtr<YGSImage> asImage = YOMAs<YGSImage>(picture);
            if (!asImage.IsNull())
                CreatePictureObject(asImage, YOM_INSERT_SIZE_PAGE | 1, &image);
        }
    }
    if (image.IsNull() && objects.IsNull() && data->HasFormat(YWS_DATA_FILES))
    {
        YDKPtr<YOSInterface> files;
        if (data->GetData(YWS_DATA_FILES, &files))
        {
            YDKPtr<YOSList> list = YOMAs<YOSList>(files);
            YDKPtr<YOSEnumeration> items;
            // With several files the first one that loads is taken: if notes.txt is refused, a.png
            // is used and b.png is not looked at.
            if (!list.IsNull() && list->CreateEnumeration(&items) && !items.IsNull())
                while (image.IsNull() && items->HasMore())
                {
                    YOSInterface* item = nullptr;
                    YDKPtr<YOSString> text;
                    if (!items->GetNext(&item) || item == nullptr ||
                        !item->QueryInterface(IID_YOSString, text.Receive()) || text.IsNull())
                        continue;
                    const std::wstring path(text->GetBuffer(), text->GetLength());
                    image = YSALoadBackgroundImage(path);
                    if (!image.IsNull())
                        m_imagePath = path;
                }
        }
    }
    if (!image.IsNull())
    {
        // Works on a clone, so the preview's picture stays until the drop. The layer is emptied
        // because an earlier drop may have left objects on the preview page, and they do not
        // belong to the new picture.
        m_hoverPage = YSAClonePage(m_previewPage);
        EmptyPreviewLayer(m_hoverPage);
        if (!m_hoverPage.IsNull())
            m_hoverPage->SetBackgroundImage(image, _ChosenMode(YOM_BACKGROUND_PLACE));
    }
    if (!objects.IsNull())
    {
        // Objects without a picture still need a page to be shown on: a clone of the preview,
        // which keeps its present background.
        if (m_hoverPage.IsNull())
            m_hoverPage = YSAClonePage(m_previewPage);
        YDKPtr<YOMObject> layer;
        if (!m_hoverPage.IsNull() && m_hoverPage->GetObjectLayer(&layer) && !layer.IsNull())
            FilterVoteQuestionObjects(layer, objects);
    }
    // Copy is the one effect offered, and just when a hover page exists and the source allows
    // copying.
    if (effect != nullptr)
        *effect = !m_hoverPage.IsNull() && (allowed & YWS_DROP_COPY) != 0 ? YWS_DROP_COPY : YWS_DROP_NONE;
}

void YSAPageBackgroundDlg::OnWindowDropOver(YWSWindow* sender, uint8_t, float, float, YWSDataObject*,
                                            uint32_t allowed, uint32_t* effect)
{
    if (sender == nullptr || sender != m_preview.Get() || m_hoverPage.IsNull())
        return;
    if (effect != nullptr)
        *effect = (allowed & YWS_DROP_COPY) != 0 ? YWS_DROP_COPY : YWS_DROP_NONE;
    // This event repeats while the pointer moves, so the preview is redrawn on the first one
    // alone; m_bHover then makes OnWindowDraw paint the hover page.
    if (!m_bHover)
    {
        m_bHover = true;
        Redraw(m_preview);
    }
}

void YSAPageBackgroundDlg::OnWindowDropLeave(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t,
                                             uint32_t* effect)
{
    if (sender == nullptr || sender != m_preview.Get())
        return;
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
    // The hover page and the flag go before the redraw, so that the preview page is painted again.
    m_hoverPage.Release();
    m_bHover = false;
    Redraw(m_preview);
    m_imagePath = m_savedImagePath;
}

void YSAPageBackgroundDlg::OnWindowDropDrop(YWSWindow* sender, uint8_t, float, float, YWSDataObject*,
                                            uint32_t allowed, uint32_t* effect)
{
    if (sender == nullptr || sender != m_preview.Get() || m_hoverPage.IsNull())
        return;
    // The picture is taken as a copy: the source hears so.
    if (effect != nullptr)
        *effect = (allowed & YWS_DROP_COPY) != 0 ? YWS_DROP_COPY : YWS_DROP_NONE;
    m_bHover = false;
    m_bImage = true;
    m_imagePath.clear();
    if (!m_backgroundList.IsNull())
        m_backgroundList->SetSelection(YWS_ID_NONE);
    // The hover page has become the choice. It is cloned into the preview before it is released,
    // and with m_bHover already false the redraw shows the preview page.
    m_previewPage = YSAClonePage(m_hoverPage);
    m_hoverPage.Release();
    Redraw(m_preview);
}
