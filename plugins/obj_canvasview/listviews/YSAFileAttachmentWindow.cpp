/*
 * Shows a document's attached files as a scrolling list or an icon grid, and lets the user select,
 * open, copy, cut, paste, delete and drag them. The metadata under YOM_KEY_ATTACHMENT is the
 * master copy: _Rebuild turns it into m_entries, Layout gives the entries their rectangles, and
 * the selection manager names them by their position in m_entries. Edits run the other way:
 * AttachFiles and _Delete write the metadata and leave m_entries alone until the change
 * notification calls _Rebuild. Paste and drop share one path, CollectFiles first and AttachFiles
 * after it. Menu choices go to the document manager as command codes, not straight to
 * ExecuteCommand.
 */
#include "YSAFileAttachmentWindow.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <set>

#include "YDKGeometry.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YOMHyperlinks.h"
#include "YOMLinkSafety.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YSAFileAttachmentFiles.h"
#include "YSASelectionManager.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Layout takes a client width or height below this as no area at all and places nothing.
constexpr float kAttachmentTolerance = 0.0001f;
// The layout's window style; the bars are this window system's bits.
constexpr uint32_t kAttachmentStyle = 0x9002 | YWS_SCROLL_BAR_VERTICAL;
// The selection manager's spacing, highlight margins and spare values.
constexpr float kAttachmentSelectionValues[6] = {20.0f, 20.0f, 4.0f, 4.0f, 10.0f, 20.0f};
constexpr float kAttachmentNameSize = 8.0f;
// One line with an ellipsis: a long name is cut to its band instead of wrapping into the row
// below.
constexpr uint32_t kAttachmentNameFlags = YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS;
constexpr uint32_t kAttachmentNameAlignment = YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER;
// The commands whose state hangs on the selection. _UpdateSelectionStates passes their number as a
// literal 4, so a code added here needs that number raised too.
constexpr uint32_t kAttachmentSelectionStates[] = {YOM_COMMAND_COPY, YOM_COMMAND_CUT, YOM_COMMAND_DELETE,
                                                   YOM_COMMAND_SELECT_ALL};

// The position here is the position in m_items and in the codes table of OnWindowCommand. All
// three must keep the same order, or a menu item runs another item's command.
const wchar_t* const kAttachmentItemNames[] = {L"MENU_ITEM_COPY", L"MENU_ITEM_CUT", L"MENU_ITEM_PASTE",
                                               L"MENU_ITEM_SELECT_ALL"};

// Codes the list settles as off, whatever the manager thinks.
bool AttachmentDisables(uint32_t code)
{
    // The ranges include both ends: 0x2004 is settled as off, while 0x2005 is not matched and
    // GetCommandState leaves it to its caller.
    return code == YOM_COMMAND_IMPORT || (code >= 0x2000 && code <= 0x2004) || (code >= 0x4000 && code <= 0x4002) ||
           (code >= 0x5001 && code <= 0x5003) || (code >= 0x6001 && code <= 0x6006) || code == 0x7000 ||
           code == 0x7001 || (code >= 0x8000 && code <= 0x8003) || (code >= 0x9000 && code <= 0x9004) ||
           code == 0xA000 || (code >= 0xC000 && code <= 0xC002) || (code >= 0xE000 && code <= 0xE002) ||
           code == 0x90005;
}

// An attachment's path; strings stand for their path as links read them.
bool AttachmentPath(YOSInterface* item, std::wstring* path)
{
    // On false the path is left as it was. On true it may still be empty, which _Rebuild tests for
    // itself.
    if (item == nullptr)
        return false;
    YDKPtr<YOSString> text;
    // The attachment type is tried first and a plain string second, so a list may mix both kinds
    // and _Delete can still match either by its path.
    if (YDKPtr<YOMAttachment> attachment = YOMAs<YOMAttachment>(item); !attachment.IsNull())
        attachment->GetPath(&text);
    else
        text = YOMAs<YOSString>(item);
    if (text.IsNull())
        return false;
    path->assign(text->GetBuffer(), text->GetLength());
    return true;
}

// The strings of a list as paths, in list order. A value that is no list gives an empty result,
// and items that are no strings are dropped without a word.
std::vector<std::wstring> PathsOf(YOSInterface* value)
{
    std::vector<std::wstring> paths;
    YDKPtr<YOSList> list = YOMAs<YOSList>(value);
    if (list.IsNull())
        return paths;
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(list))
        if (YDKPtr<YOSString> text = YOMAs<YOSString>(item); !text.IsNull())
            paths.emplace_back(text->GetBuffer(), text->GetLength());
    return paths;
}

// The reverse of PathsOf, for data handed to the clipboard or a drag. A string that cannot be made
// is left out, and the result is null when the list itself cannot be made.
YDKPtr<YOSList> StringList(const std::vector<std::wstring>& paths)
{
    YDKPtr<YOSList> list = YOMNewList();
    for (const std::wstring& path : paths)
    {
        YDKPtr<YOSString> text;
        if (!list.IsNull() && !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(path.c_str(), &text))
            list->AddTail(text);
    }
    return list;
}
} // namespace

bool YSAFileAttachmentWindow::Create(YOMDocumentManager* manager, YWSWindow* parent, const YSA_ATTACHMENT_ARGS& args,
                                     YOMView** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // The manager is required because the constructor and most handlers call it without a test. A
    // null parent is allowed: the constructor then asks the manager for one.
    if (manager == nullptr)
        return false;
    *out = static_cast<YSAListViewSide*>(new YSAFileAttachmentWindow(manager, parent, args));
    return true;
}

// The order matters: the selection manager is given the window, so the window is made first, and
// the view is registered with the manager only after its window, menus and selection have been set
// up. No document is set yet, so the Layout at the end works on an empty list.
YSAFileAttachmentWindow::YSAFileAttachmentWindow(YOMDocumentManager* manager, YWSWindow* parent,
                                                 const YSA_ATTACHMENT_ARGS& args)
    : m_pManager(manager), m_args(args)
{
    YDKPtr<YWSWindow> owner(parent);
    if (owner.IsNull())
        manager->GetParentWindow(&owner);
    if (!owner.IsNull() && !g_oWindowFactory.IsNull())
        g_oWindowFactory->CreateVirtualScrollWindow(L"WINDOW_FILE_ATTACHMENT_SCROLL", 0, 0, 0, 0, kAttachmentStyle, 0,
                                                    owner, &m_pWindow);
    if (!g_oWindowTable.IsNull())
    {
        g_oWindowTable->CreateMenu(L"MENU_FILE_ATTACHMENT_SELECTION", YWS_MENU_POPUP, nullptr, &m_menuSelection);
        g_oWindowTable->CreateMenu(L"MENU_FILE_ATTACHMENT_NO_SELECTION", YWS_MENU_POPUP, nullptr, &m_menuNoSelection);
    }
    if (m_pWindow != nullptr)
    {
        YDKPtr<YWSScrollBar> bar;
        // One scroll step moves by one row of the list layout.
        if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) && !bar.IsNull())
            bar->SetStep(YSA_ATTACHMENT_LIST_PITCH);
        m_pWindow->SetFocusable(1);
        // This window system takes drops only into windows that ask for them.
        m_pWindow->EnableDragDrop(1);
    }
    // The shared factory is used when there is one; otherwise a local one serves for this single
    // call.
    YDKPtr<YOMCanvasViewFactoryImpl> factory = YOMGlobals().viewFactory;
    if (factory.IsNull())
        factory.Attach(new YOMCanvasViewFactoryImpl());
    const float* v = kAttachmentSelectionValues;
    // The selection manager gets two faces of this object: the view side and the callback side.
    // The list layout flag is added here once, from the mode in force at construction.
    factory->CreateSelectionManager(static_cast<YSAListViewSide*>(this), m_pWindow,
                                    static_cast<YSAListCallbackSide*>(this),
                                    m_args.flags | (_ListMode() ? YSA_SELECTION_LIST_LAYOUT : 0), v[0], v[1], v[2],
                                    v[3], v[4], v[5], 0, 0, m_args.activeFill, m_args.activeBorder,
                                    m_args.inactiveFill, m_args.inactiveBorder, &m_selection);
    if (!g_oWindowTable.IsNull())
        for (uint32_t i = 0; i < ITEM_COUNT; ++i)
            m_items[i] = g_oWindowTable->GetItemId(kAttachmentItemNames[i]);
    // The view is registered, removed and compared through its YSAListViewSide base throughout.
    // Keep to that cast, so that the pointer the manager knows is the one compared in the drop
    // handlers.
    manager->AddView(static_cast<YSAListViewSide*>(this));
    Layout();
}

YSAFileAttachmentWindow::~YSAFileAttachmentWindow()
{
    // Set before anything is torn down: releasing parts can call back into this object, and the
    // handlers that test the flag then return at once.
    m_bDestroying = true;
    // Its listener leaves the window before anything here can deliver an
    // event to it.
    m_selection.Release();
    m_pManager->RemoveView(static_cast<YSAListViewSide*>(this));
    // Takes the listener off the window, so it has to come before the windows are destroyed below.
    SetDocument(nullptr);
    // The view made its window: it leaves the host with it.
    YSADestroyListWindows(m_pWindow, m_pListener, m_menuSelection, m_menuNoSelection);
    m_entries.clear();
    m_pending.clear();
    m_dropReturn.Release();
}

YOSBOOL YSAFileAttachmentWindow::GetWindow(YWSWindow** out)
{
    return YOMHandOutPart(m_pWindow, out);
}

YOSBOOL YSAFileAttachmentWindow::GetDocumentManager(YOMDocumentManager** out)
{
    return YOMHandOutPart(m_pManager, out);
}

// Query 1 asks whether something is selected and query 0 whether nothing is. With three items
// selected, 1 gives 1 and 0 gives 0; another value, such as 2, gives 0 in either case.
YOSBOOL YSAFileAttachmentWindow::QuerySelection(uint32_t query)
{
    const bool selected = !m_selection.IsNull() && m_selection->GetSelectedCount() > 0;
    return (selected ? query == 1 : query == 0) ? 1 : 0;
}

// This view has no point transform: the out pointer is cleared and 0 returned.
YOSBOOL YSAFileAttachmentWindow::GetPointTransform(YOSTransform** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

void YSAFileAttachmentWindow::SetDocument(YOMDocument* document)
{
    // Holds the new document before the old one is released. When both are the same object,
    // m_document may have the last reference, and the release would otherwise destroy it.
    YDKPtr<YOMDocument> keep(document);
    m_document.Release();
    if (document == nullptr)
    {
        YSAListenToWindow(m_pWindow, m_pListener, false);
        return;
    }
    m_document = keep;
    YSAListenToWindow(m_pWindow, m_pListener, true);
    Layout();
    Invalidate();
    _Rebuild();
}

// Besides SetDocument this is the one caller of _Rebuild, so changes made by this view and by
// others, undo included, reach the screen by the same way. Other keys are ignored.
void YSAFileAttachmentWindow::OnObjectMetadataChanged(YOMObject*, const wchar_t* key)
{
    if (key != nullptr && std::wcscmp(key, YOM_KEY_ATTACHMENT) == 0 && !m_bDestroying)
        _Rebuild();
}

// Null has three meanings: no document, no value under the key, or a value that is no list.
// AttachFiles reads the value again to tell the last two apart.
YDKPtr<YOSList> YSAFileAttachmentWindow::_Attachments() const
{
    YDKPtr<YOSObject> value;
    if (m_document.IsNull() || !m_document->GetMetadata(YOM_KEY_ATTACHMENT, &value))
        return YDKPtr<YOSList>();
    return YOMAs<YOSList>(value.Get());
}

// Builds the entries from nothing each time. Pointers got from _EntryAt are dead after this, and
// an index may then name a different file.
void YSAFileAttachmentWindow::_Rebuild()
{
    m_entries.clear();
    if (m_document.IsNull())
        return;
    YDKPtr<YOSObject> value;
    if (m_document->GetMetadata(YOM_KEY_ATTACHMENT, &value) && !value.IsNull())
    {
        YDKPtr<YOSList> list = YOMAs<YOSList>(value.Get());
        if (list.IsNull())
            YDK_LOG(YOS_LOG_ERROR, this, L"The lesson's attachments are no list: none shown");
        uint32_t skipped = 0;
        for (const YDKPtr<YOSInterface>& item : YOMItemsOf(list))
        {
            YSA_FILE_ATTACHMENT_INFO entry;
            // Items without a usable path are counted and passed over, so one bad item does not
            // hide the rest; the count goes into a single log line after the loop.
            if (!AttachmentPath(item, &entry.path) || entry.path.empty())
            {
                ++skipped;
                continue;
            }
            // The icon may stay null; drawing then leaves it out and still shows the name in list
            // mode.
            if (!g_oWindowSystem.IsNull())
                g_oWindowSystem->GetFileIcon(entry.path.c_str(), &entry.icon);
            // Taken before the entry is moved into the map, since the move may empty its path. The
            // name is the key, so of two paths that end in the same name the later one is kept;
            // AttachFiles numbers clashing names to keep them apart.
            const std::wstring name = YSAAttachmentName(entry.path);
            m_entries[name] = std::move(entry);
        }
        if (skipped > 0)
            YDK_LOG(YOS_LOG_ERROR, this, L"%u entries of the lesson's attachments are no files: not shown",
                    static_cast<unsigned>(skipped));
    }
    // New entries have no place until Layout runs, so it must come before the redraw.
    Layout();
    Invalidate();
}

// ---- layout and drawing

void YSAFileAttachmentWindow::Layout()
{
    float width = 0, height = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetClientSize(&width, &height);
    // Cleared before the early return, so a window without area reports no rows or columns left
    // over from its last size.
    m_nRows = m_nColumns = 0;
    // A missing window leaves both sizes at zero and ends here too, which is why m_pWindow can be
    // used without a test further down.
    if (std::fabs(width) < kAttachmentTolerance || std::fabs(height) < kAttachmentTolerance)
        return;
    const uint32_t n = static_cast<uint32_t>(m_entries.size());
    float content = 0, across = 0;
    if (_ListMode())
    {
        m_nColumns = 1;
        m_nRows = n;
        content = static_cast<float>(n) * YSA_ATTACHMENT_LIST_PITCH + YSA_ATTACHMENT_MARGIN;
        across = width;
    }
    else
    {
        // The inner maximum keeps a window narrower than the margin from turning a negative number
        // into an unsigned one. The outer one gives at least one column, on which the divisions
        // below rely. A width of one margin plus 3.7 pitches gives 3 columns.
        m_nColumns = std::max<uint32_t>(
            static_cast<uint32_t>(std::max(0.0f, (width - YSA_ATTACHMENT_MARGIN) / YSA_ATTACHMENT_GRID_PITCH)), 1);
        // Division rounded up: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows, and no entries
        // give 2 / 3 = 0.
        m_nRows = (n + m_nColumns - 1) / m_nColumns;
        content = static_cast<float>(m_nRows) * YSA_ATTACHMENT_GRID_PITCH + YSA_ATTACHMENT_MARGIN;
        across = static_cast<float>(m_nColumns) * YSA_ATTACHMENT_GRID_PITCH + YSA_ATTACHMENT_MARGIN;
    }
    // The scroll bar takes its width only when the content is taller than the window. In list mode
    // the items then move left by half a bar, because they are placed from the middle of what
    // remains.
    YOSSIZE bar{0, 0};
    if (content > height && !g_oWindowSystem.IsNull() && g_oWindowSystem->GetMetric(YWS_SIZE_SCROLL_BAR, &bar))
        across -= bar.width;
    m_content = YOSSIZE{across, content};
    m_pWindow->SetVirtualSize(across, content);
    // Counts in the iteration order of m_entries, the same order _EntryAt walks, so that an index
    // from the selection finds the rectangle drawn for it.
    uint32_t k = 0;
    for (auto& named : m_entries)
    {
        YSA_FILE_ATTACHMENT_INFO& entry = named.second;
        if (_ListMode())
        {
            entry.left = across * 0.5f - YSA_ATTACHMENT_MARGIN;
            entry.top = static_cast<float>(k) * YSA_ATTACHMENT_LIST_PITCH + YSA_ATTACHMENT_MARGIN;
        }
        else
        {
            // The remainder is the column and the quotient the row: entry 7 in 3 columns lands in
            // column 1 of row 2, both counted from zero.
            entry.left = static_cast<float>(k % m_nColumns) * YSA_ATTACHMENT_GRID_PITCH + YSA_ATTACHMENT_MARGIN;
            entry.top = static_cast<float>(k / m_nColumns) * YSA_ATTACHMENT_GRID_PITCH + YSA_ATTACHMENT_MARGIN;
        }
        entry.right = entry.left + YSA_ATTACHMENT_ITEM;
        entry.bottom = entry.top + YSA_ATTACHMENT_ITEM;
        ++k;
    }
}

// Walks from the first entry, so the cost grows with the index. The pointer leads into m_entries
// and lasts only until the next _Rebuild; callers that may run a nested loop copy what they need
// first. An index past the end gives null.
const YSA_FILE_ATTACHMENT_INFO* YSAFileAttachmentWindow::_EntryAt(uint32_t index) const
{
    if (index >= m_entries.size())
        return nullptr;
    auto it = m_entries.begin();
    std::advance(it, index);
    return &it->second;
}

// Compares whole paths exactly, not names: a file of the same name from another folder is not yet
// attached and gets through to AttachFiles.
bool YSAFileAttachmentWindow::_HasPath(const std::wstring& path) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto& named) { return named.second.path == path; });
}

// The icon square alone, without the name band below it. An unknown index gives an empty
// rectangle.
YOSRECT YSAFileAttachmentWindow::GetItemRect(uint32_t index)
{
    const YSA_FILE_ATTACHMENT_INFO* entry = _EntryAt(index);
    if (entry == nullptr)
        return YOSRECT{0, 0, 0, 0};
    return YOSRECT{entry->left, entry->top, entry->right, entry->bottom};
}

void YSAFileAttachmentWindow::Invalidate()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

void YSAFileAttachmentWindow::OnEvent(YOSEvent* event)
{
    // Tested before the hold below, so that no new reference is taken on an object whose
    // destructor is already running.
    if (m_bDestroying || event == nullptr)
        return;
    // A host may let go of the list from inside a handler.
    YDKPtr<YOMView> hold(static_cast<YSAListViewSide*>(this));
    YDKWindow<YWSVirtualScrollWindow>::OnEvent(event);
}

void YSAFileAttachmentWindow::OnWindowSize(YWSWindow* window)
{
    if (window != m_pWindow)
        return;
    // The grid's column count and the list's middle both follow the width, so a resize needs new
    // positions, not just a redraw.
    Layout();
    Invalidate();
}

void YSAFileAttachmentWindow::OnWindowGroup160Code6(YWSWindow* window)
{
    if (window == m_pWindow && m_pWindow->IsVisible())
        Invalidate();
}

void YSAFileAttachmentWindow::OnWindowPositionChanged(YWSWindow*, int32_t)
{
    Invalidate();
}

void YSAFileAttachmentWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                           int32_t right, int32_t bottom)
{
    if (window != m_pWindow || graphics == nullptr)
        return;
    // Only the area to be redrawn is filled, before the items are drawn over it.
    graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom), m_args.background);
    const YOSRECT visible = GetClientRectWithoutScrollBars(m_pWindow);
    const YDKString font = YDKGetDefaultFontName();
    for (const auto& named : m_entries)
    {
        const YSA_FILE_ATTACHMENT_INFO& entry = named.second;
        const YOSRECT square{entry.left, entry.top, entry.right, entry.bottom};
        // The name's band lies under the square and spans the whole visible width. In list mode it
        // is tested on its own, so a row whose icon has scrolled off the top still shows its name.
        const YOSRECT band{visible.left, entry.bottom, visible.right, entry.bottom + YSA_ATTACHMENT_NAME_BAND};
        if (!YDKRectsIntersect(square, visible) && !(_ListMode() && YDKRectsIntersect(band, visible)))
            continue;
        if (!entry.icon.IsNull())
        {
            // Centres the icon in its square: half the square in, then half an icon back. A square
            // of 60 and an icon of 40 would leave 30 - 20 = 10 on each side.
            const float x0 = entry.left + (entry.right - entry.left) * 0.5f - YSA_ATTACHMENT_ICON * 0.5f;
            const float y0 = entry.top + (entry.bottom - entry.top) * 0.5f - YSA_ATTACHMENT_ICON * 0.5f;
            graphics->DrawImageScaled(entry.icon, x0, y0, x0 + YSA_ATTACHMENT_ICON, y0 + YSA_ATTACHMENT_ICON);
        }
        // Outside list mode only the icons show.
        if (_ListMode())
            graphics->DrawText(named.first.c_str(), band.left, band.top, band.right, band.bottom, font.GetBuffer(),
                               kAttachmentNameSize, 0, kAttachmentNameFlags, kAttachmentNameAlignment,
                               m_args.name);
    }
    // Drawn last, so the highlight lies over the icons and names.
    if (!m_selection.IsNull())
        m_selection->Draw(graphics);
}

// ---- selection, menu and opening

void YSAFileAttachmentWindow::_UpdateSelectionStates()
{
    m_pManager->UpdateCommandStates(kAttachmentSelectionStates, 4);
}

// Paste depends on the attached files as well as on the clipboard, because paths already in the
// list do not count. So it is refreshed after a delete, not just after a copy or paste.
void YSAFileAttachmentWindow::_UpdatePasteState()
{
    const uint32_t paste = YOM_COMMAND_PASTE;
    m_pManager->UpdateCommandStates(&paste, 1);
}

// In the grid the command states follow the selection while it is still changing; in list mode
// they wait for OnSelectionChanged.
void YSAFileAttachmentWindow::OnSelectionChanging()
{
    if (!_ListMode())
        OnSelectionChanged();
}

void YSAFileAttachmentWindow::OnSelectionChanged()
{
    if (!m_bDestroying)
        _UpdateSelectionStates();
}

// An index that no longer has an entry is skipped, so the result may be shorter than the selected
// count.
std::vector<std::wstring> YSAFileAttachmentWindow::_SelectedPaths() const
{
    std::vector<std::wstring> paths;
    if (m_selection.IsNull())
        return paths;
    // The selection's indices ascend: the paths come in the items' order.
    for (uint32_t i = 0; i < m_selection->GetSelectedCount(); ++i)
        if (const YSA_FILE_ATTACHMENT_INFO* entry = _EntryAt(static_cast<uint32_t>(m_selection->GetSelectedItem(i))))
            paths.push_back(entry->path);
    return paths;
}

void YSAFileAttachmentWindow::OnItemActivate(uint32_t index)
{
    const YSA_FILE_ATTACHMENT_INFO* entry = _EntryAt(index);
    if (entry == nullptr || m_bDestroying)
        return;
    // The question runs a nested loop; the path is ours meanwhile.
    YDKPtr<YOMView> hold(static_cast<YSAListViewSide*>(this));
    const std::wstring path = entry->path;
    YDKPtr<YWSWindow> parent;
    m_pManager->GetParentWindow(&parent);
    // Lessons come from anywhere: nothing that would start a program.
    YOMOpenLinkTarget(path.c_str(), true, parent);
}

void YSAFileAttachmentWindow::OnContextMenu(float x, float y)
{
    if (m_pWindow == nullptr || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(static_cast<YSAListViewSide*>(this));
    YDKPtr<YOMDocumentManager> manager(m_pManager);
    // Asked once and kept, so the menu chosen and the items enabled in it rest on the same answer.
    const bool hasSelection = QuerySelection(1) != 0;
    YOM_COMMAND_STATE paste{};
    paste.code = YOM_COMMAND_PASTE;
    manager->GetCommandState(&paste);
    YOMClearCommandState(paste);
    YDKPtr<YWSWindow> menu = hasSelection ? m_menuSelection : m_menuNoSelection;
    if (menu.IsNull())
        return;
    // The two menus need not hold the same items: one the menu lacks is passed over, so the calls
    // below serve both.
    const auto enable = [&](MenuItem item, bool on) {
        if (menu->FindItem(m_items[item]) != YWS_NO_INDEX)
            menu->EnableItem(m_items[item], on ? 1 : 0);
    };
    if (hasSelection)
    {
        enable(ITEM_COPY, true);
        enable(ITEM_CUT, true);
    }
    enable(ITEM_PASTE, paste.enabled != 0);
    enable(ITEM_SELECT_ALL, true);
    // While this is set, OnWindowCommand takes commands from the menu as well as from the list's
    // window. It has to be set before the menu is tracked and dropped after.
    m_shownMenu = menu;
    m_pWindow->TrackPopupMenu(menu, x, y);
    m_shownMenu.Release();
}

void YSAFileAttachmentWindow::OnWindowCommand(YWSWindow* window, uint16_t id)
{
    if (window == nullptr || m_bDestroying || (window != m_pWindow && window != m_shownMenu.Get()))
        return;
    static const uint32_t codes[ITEM_COUNT] = {YOM_COMMAND_COPY, YOM_COMMAND_CUT, YOM_COMMAND_PASTE,
                                               YOM_COMMAND_SELECT_ALL};
    for (uint32_t i = 0; i < ITEM_COUNT; ++i)
        if (id == m_items[i] && id != YWS_ID_NONE)
        {
            // The command may lead the host to let go of this view, so the manager is held locally
            // and no member is touched after the call.
            YDKPtr<YOMDocumentManager> manager(m_pManager);
            manager->ExecuteCommand(codes[i], nullptr);
            return;
        }
}

// ---- commands

YOSBOOL YSAFileAttachmentWindow::GetCommandState(YOM_COMMAND_STATE* state)
{
    if (state == nullptr)
        return 0;
    if (state->code == YOM_COMMAND_PASTE)
    {
        state->enabled = _ClipboardHasFiles() ? 1 : 0;
        state->checked = 0;
        return 1;
    }
    if (!AttachmentDisables(state->code))
        return 0;
    state->enabled = 0;
    state->checked = 0;
    return 1;
}

// The format test comes first because it is cheap; collecting checks the offered files themselves.
// A clipboard with nothing but folders or files already attached therefore leaves Paste off.
bool YSAFileAttachmentWindow::_ClipboardHasFiles()
{
    YDKPtr<YWSDataObject> board;
    if (g_oWindowSystem.IsNull() || !g_oWindowSystem->GetClipboard(&board) || board.IsNull() ||
        !board->HasFormat(YWS_DATA_FILES))
        return false;
    return !CollectFiles(board).empty();
}

// Returns 1 for a command taken and 0 for one left to others. Copy with nothing selected counts as
// not taken, while cut and delete are taken even when there is nothing for them to do.
uint32_t YSAFileAttachmentWindow::ExecuteCommand(uint32_t code, const wchar_t*)
{
    if (m_bDestroying)
        return 0;
    YDKPtr<YOMView> hold(static_cast<YSAListViewSide*>(this));
    switch (code)
    {
    case YOM_COMMAND_COPY:
        if (m_selection.IsNull() || m_selection->GetSelectedCount() == 0)
            return 0;
        _Copy();
        return 1;
    case YOM_COMMAND_CUT:
        // Copy comes first because _Delete clears the selection from which _Copy reads its paths.
        _Copy();
        _Delete();
        return 1;
    case YOM_COMMAND_PASTE: _Paste(); return 1;
    case YOM_COMMAND_DELETE: _Delete(); return 1;
    case YOM_COMMAND_SELECT_ALL:
        if (!m_selection.IsNull())
        {
            // Cleared first so that the selection is built afresh from index 0 up to the last
            // item.
            m_selection->ClearSelection();
            for (uint32_t i = 0; i < GetItemCount(); ++i)
                m_selection->Select(i);
        }
        OnSelectionChanged();
        Invalidate();
        return 1;
    case YOM_COMMAND_UNDO:
    case YOM_COMMAND_REDO:
        if (!m_document.IsNull())
        {
            // Undo or redo may lead to SetDocument releasing m_document, so a local reference
            // keeps the document alive through the call.
            YDKPtr<YOMDocument> document(m_document);
            if (code == YOM_COMMAND_UNDO)
                document->Undo();
            else
                document->Redo();
        }
        return 1;
    default: return 0;
    }
}

void YSAFileAttachmentWindow::_Copy()
{
    const std::vector<std::wstring> paths = _SelectedPaths();
    YDKPtr<YWSDataObject> data, board;
    YDKPtr<YWSClipboard> target;
    // The clipboard is replaced only when each step has worked; if one fails, it keeps what it
    // held.
    if (!paths.empty() && !g_oWindowFactory.IsNull() && g_oWindowFactory->CreateDataObject(&data) &&
        !data.IsNull() && !g_oWindowSystem.IsNull() && g_oWindowSystem->GetClipboard(&board) && !board.IsNull() &&
        board->QueryInterface(YOSIdOf<YWSClipboard>(), target.Receive()) && !target.IsNull())
    {
        YDKPtr<YWSWindow> owner;
        m_pManager->GetParentWindow(&owner);
        data->SetOwner(owner);
        // The paths are known now: given at once, not rendered later.
        data->SetFormatData(YWS_DATA_FILES, StringList(paths), 0);
        target->SetDataObject(data);
    }
    // After a plain copy the paths are still attached here, so they do not count for Paste in this
    // list. After a cut they can count again, once _Delete has taken them out.
    _UpdatePasteState();
}

void YSAFileAttachmentWindow::_Paste()
{
    YDKPtr<YWSDataObject> board;
    if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetClipboard(&board) && !board.IsNull())
        AttachFiles(CollectFiles(board));
    _UpdatePasteState();
}

void YSAFileAttachmentWindow::_Delete()
{
    if (m_document.IsNull() || m_selection.IsNull())
        return;
    YDKPtr<YOMDocument> document(m_document);
    const uint32_t selected = m_selection->GetSelectedCount();
    if (selected == 0)
        return;
    // With everything shown selected, the key is cleared in one step, with no need to match single
    // entries.
    if (selected >= m_entries.size())
        document->SetMetadata(YOM_KEY_ATTACHMENT, nullptr, 0);
    else
    {
        YDKPtr<YOSList> list = _Attachments();
        if (!list.IsNull())
        {
            for (const std::wstring& path : _SelectedPaths())
                for (const YDKPtr<YOSInterface>& item : YOMItemsOf(list))
                {
                    std::wstring held;
                    if (AttachmentPath(item, &held) && held == path)
                    {
                        // One item goes for each selected path. The break must follow at once: the
                        // list has just changed, and the loop must not go on over its items.
                        list->Remove(item);
                        break;
                    }
                }
            // A list emptied by the removals is stored as no value, the same state that deleting
            // everything leaves.
            document->SetMetadata(YOM_KEY_ATTACHMENT, list->IsEmpty() ? nullptr : list.Get(), 0);
        }
    }
    // Comes after the paths have been read: the old indices refer to the list before the removal
    // and would now name other files.
    m_selection->ClearSelection();
    Invalidate();
    _UpdateSelectionStates();
    _UpdatePasteState();
}

// ---- files attached

std::vector<std::wstring> YSAFileAttachmentWindow::CollectFiles(YWSDataObject* data)
{
    YDKPtr<YOSInterface> files;
    // Missing data, a missing format and a null value all give an empty result, which callers take
    // as nothing to attach.
    if (data == nullptr || !data->GetData(YWS_DATA_FILES, &files) || files.IsNull())
        return {};
    return YSACollectAttachmentFiles(PathsOf(files), [this](const std::wstring& path) { return _HasPath(path); });
}

void YSAFileAttachmentWindow::AttachFiles(const std::vector<std::wstring>& paths)
{
    if (paths.empty() || m_document.IsNull() || YOMGlobals().objectFactory.IsNull())
        return;
    YDKPtr<YOMDocument> document(m_document);
    YDKPtr<YOSList> list = _Attachments();
    YDKPtr<YOSObject> value;
    // Reached with no list: a value that is present but of another type stops here, while no value
    // at all goes on to a new list.
    if (list.IsNull() && document->GetMetadata(YOM_KEY_ATTACHMENT, &value) && !value.IsNull())
    {
        // Whatever the lesson holds there is not ours to replace.
        YDK_LOG(YOS_LOG_ERROR, this, L"The lesson's attachments are no list: nothing attached");
        return;
    }
    if (list.IsNull())
        list = YOMNewList();
    if (list.IsNull())
        return;
    // Names against the items shown and those this paste has given out.
    std::set<std::wstring> taken;
    for (const auto& named : m_entries)
        taken.insert(named.first);
    std::wstring folder;
    // The folder is made at the first clash of names, so a paste without one never touches it. If
    // it cannot be made, the next clash tries again.
    bool haveFolder = false;
    for (const std::wstring& offered : paths)
    {
        std::wstring path = offered;
        std::wstring name = YSAAttachmentName(path);
        bool temporary = false;
        // With "plan.pdf" shown, a pasted "/b/plan.pdf" is copied under a numbered name of the
        // form "plan[k].pdf", and path and name then both stand for the copy. A file whose name is
        // free is attached where it lies, without a copy.
        if (taken.count(name) != 0)
        {
            if (!haveFolder)
                haveFolder = YSAAttachmentTempFolder(&folder);
            std::wstring copy;
            if (haveFolder && YSACopyAttachmentFile(path, folder, name,
                                                    [&](const std::wstring& n) { return taken.count(n) != 0; },
                                                    &copy))
            {
                path = copy;
                name = YSAAttachmentName(copy);
                temporary = true;
            }
            // A failed copy: the file attached from where it lies.
        }
        // Entered after the renaming, so the name really given out is the one recorded. A second
        // file of the same name later in this paste then gets another number.
        taken.insert(name);
        YDKPtr<YOMAttachment> attachment;
        // The temporary flag is set only for files copied here, never for the user's own file
        // attached in place.
        if (YOMGlobals().objectFactory->CreateAttachment(path.c_str(), 0, temporary ? 1 : 0, &attachment) &&
            !attachment.IsNull())
            list->AddTail(attachment);
    }
    // Written once after the loop, so the files of one paste arrive as a single change of the
    // metadata.
    document->SetMetadata(YOM_KEY_ATTACHMENT, list, 0);
}

// ---- drags

uint32_t YSAFileAttachmentWindow::BeginDrag(YWSDataObject* data)
{
    // The drag runs a nested loop in which the host may let go of us.
    m_dragHold = YDKPtr<YOMView>(static_cast<YSAListViewSide*>(this));
    if (data != nullptr)
    {
        data->Clear();
        // The paths are read when the drag begins; later changes of the selection do not alter
        // what is dragged.
        data->SetData(YWS_DATA_FILES, StringList(_SelectedPaths()));
    }
    // Only copying is offered, so dragging files out leaves the list as it is.
    return YWS_DROP_COPY;
}

void YSAFileAttachmentWindow::EndDrag(YWSDataObject*)
{
    // The local reference outlives the member's release. If it is the last one, the object goes
    // when this function returns, after its final use of a member.
    YDKPtr<YOMView> self = m_dragHold;
    m_dragHold.Release();
}

void YSAFileAttachmentWindow::OnWindowDropEnter(YWSWindow* window, uint8_t, float, float, YWSDataObject* data,
                                                uint32_t, uint32_t* effect)
{
    if (window != m_pWindow)
        return;
    YDKPtr<YOMView> active;
    // The list becomes the active view while the drag is over it, and the one it replaces is kept
    // for _ReturnFromDrop. When the list is already active there is nothing to give back.
    if (!m_pManager->GetActiveView(&active) || active.Get() != static_cast<YOMView*>(static_cast<YSAListViewSide*>(this)))
    {
        m_dropReturn = active;
        m_pManager->SetActiveView(static_cast<YSAListViewSide*>(this));
    }
    m_pending.clear();
    // Collected once on entry. OnWindowDropOver then just looks at whether m_pending is empty, so
    // moving the mouse does not check the files again.
    if (data != nullptr && data->HasFormat(YWS_DATA_FILES))
        m_pending = CollectFiles(data);
    if (effect != nullptr)
        *effect = m_pending.empty() ? YWS_DROP_NONE : YWS_DROP_COPY;
}

void YSAFileAttachmentWindow::OnWindowDropOver(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t,
                                               uint32_t* effect)
{
    if (window == m_pWindow && effect != nullptr)
        *effect = m_pending.empty() ? YWS_DROP_NONE : YWS_DROP_COPY;
}

void YSAFileAttachmentWindow::OnWindowDropLeave(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t,
                                                uint32_t* effect)
{
    if (window != m_pWindow)
        return;
    // Forgotten here, so files from a drag that left cannot be attached by a later one.
    m_pending.clear();
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
    _ReturnFromDrop();
}

void YSAFileAttachmentWindow::OnWindowDropDrop(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t,
                                               uint32_t* effect)
{
    if (window != m_pWindow)
        return;
    // Moved to a local before attaching, so the member is free during the call; the clear makes it
    // surely empty, which a move alone does not promise. The effect below is then judged by the
    // local.
    const std::vector<std::wstring> pending = std::move(m_pending);
    m_pending.clear();
    AttachFiles(pending);
    if (effect != nullptr)
        *effect = pending.empty() ? YWS_DROP_NONE : YWS_DROP_COPY;
    _ReturnFromDrop();
}

void YSAFileAttachmentWindow::_ReturnFromDrop()
{
    // A drag only passed over the list: the view the user works in (which
    // kept the keyboard) has its commands back, New Page among them.
    YDKPtr<YOMView> previous = std::move(m_dropReturn);
    YDKPtr<YOMView> active;
    // The earlier view returns only if this list is still the active one and has no keyboard
    // focus. If the user has clicked into the list, or another view became active meanwhile, that
    // choice stands.
    if (previous.IsNull() || m_bDestroying || m_pWindow == nullptr || m_pWindow->HasFocus() ||
        !m_pManager->GetActiveView(&active) ||
        active.Get() != static_cast<YOMView*>(static_cast<YSAListViewSide*>(this)))
        return;
    m_pManager->SetActiveView(previous);
}
