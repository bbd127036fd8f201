// The page sorter's commands, context menu, its selection and the
// document's current page, and what it inserts: pages, documents, objects
// and backgrounds.
#include <algorithm>
#include <cmath>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManager.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YOMHyperlinks.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMPastePlacement.h"
#include "YSAMultiPageWindow.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Keeps a page selection and the document's current page in step, and turns command codes into
// changes of the document. Menu clicks go to the manager as codes, while ExecuteCommand does the
// work for the codes the sorter handles itself. Copying, pasting and deleting act on the pages
// that _SelectedPages returns, and insertions land at the selection's insertion index. In panel
// mode the selection drives the current page at once; otherwise the two meet in SetActive, on
// activation of an item, or after an insertion. Code that alters the selection directly calls
// OnSelectionChanged afterwards, and m_bBusy stops the resulting page notification from coming
// back as a new selection.
constexpr uint32_t kSorterCollaborate = 0x2005;
// A page background placed as it is.
constexpr int32_t kSorterBackgroundPlace = YOM_BACKGROUND_PLACE;
// Background image, its mode, the last layer's objects, page items and
// metadata of a source page.
constexpr uint32_t kSorterBackgroundCopy = 110;
// The states a selection change refreshes, in their order.
constexpr uint32_t kSorterSelectionStates[] = {
    0x1000, 0x1001, 0x1003, 0x1004, 0x6001, 0x6002, 0x6003, 0x6004, 0x6005, 0x6006, 0xE000,
    0xE001, 0xE002, 0x7000, 0x7001, 0x8000, 0x8001, 0x8002, 0x8003, 0x2000, 0x2001, 0x2002,
    0x2003, 0x2004, 0x9000, 0x9001, 0x9002, 0x90005, 0x9003, 0x9004, 0xC001, 0xC003, 0xC005};
// _RefreshSelectionStates passes the count as a literal 33, so adding or removing a code has to
// change both places; this assertion catches a table that changed alone.
static_assert(sizeof(kSorterSelectionStates) / sizeof(kSorterSelectionStates[0]) == 33, "33 states");

// Codes whose state the sorter settles: off, whatever the manager thinks.
bool SorterDisables(uint32_t code)
{
    // The ranges include both ends. 0x90005 needs a test of its own because it lies far outside
    // 0x9000 to 0x9004.
    return (code >= 0x4000 && code <= 0x4002) || (code >= 0x5001 && code <= 0x5003) ||
           (code >= 0x6001 && code <= 0x6006) || code == 0x7000 || code == 0x7001 ||
           (code >= 0x8000 && code <= 0x8003) || (code >= 0x9000 && code <= 0x9004) || code == 0xC000 ||
           (code >= 0xE000 && code <= 0xE002) || code == 0x90005;
}

bool SorterEnabled(YOMDocumentManager* manager, uint32_t code)
{
    // The state starts zeroed, so a code for which the manager fills nothing in reads as disabled.
    YOM_COMMAND_STATE state{};
    state.code = code;
    manager->GetCommandState(&state);
    YOMClearCommandState(state);
    return state.enabled != 0;
}
} // namespace

// ---- the selection and the current page

void YSAMultiPageWindow::SetActive(YOSBOOL active)
{
    // Does nothing in panel mode, where OnSelectionChanged and OnCurrentPageChanged already keep
    // both sides together.
    if (_Panel() || m_bDestroying || m_selection.IsNull() || m_document.IsNull())
        return;
    const int32_t current = m_document->GetCurrentPageIndex();
    if (active)
    {
        // The insertion point goes right behind the current page. Without a current page the index
        // is -1, and the sum gives 0, the start of the document.
        m_selection->SetInsertionIndex(static_cast<uint32_t>(current + 1));
        return;
    }
    const uint32_t selected = m_selection->GetSelectedCount();
    // On leaving, the last listed selected item becomes the current page. With nothing selected
    // the insertion index is taken as it is, which names the page behind the gap: index 3 gives
    // page index 3.
    uint32_t k = selected > 0 ? static_cast<uint32_t>(m_selection->GetSelectedItem(selected - 1))
                              : m_selection->GetInsertionIndex();
    const uint32_t count = m_document->GetChildCount();
    if (count == 0)
        return;
    // An insertion index may stand behind the last page. With 5 pages and index 5 this yields 4;
    // the test for an empty document above keeps count - 1 from wrapping.
    if (k >= count)
        k = count - 1;
    m_document->SetCurrentPageIndex(k);
}

void YSAMultiPageWindow::OnCurrentPageChanged(YOMDocument*, YOMObject*)
{
    if (m_document.IsNull() || m_bDestroying)
        return;
    // Outside panel mode the selection is left alone, and a repaint is needed only if there is an
    // interactive device to draw.
    if (!_Panel())
    {
        // The device's picture moves with the current page.
        YDKPtr<YCSDevice> device;
        if (m_pManager->GetInteractiveDevice(&device) && !device.IsNull())
            Invalidate();
        return;
    }
    // The sorter's own change, or one it cannot show.
    if (!_Visible() || m_bBusy || m_selection.IsNull())
        return;
    // The selection is replaced before OnSelectionChanged runs, since that method reads it to find
    // its target page. With the current page selected, the target equals the current index and the
    // page is not set a second time.
    m_selection->ClearSelection();
    const int32_t current = m_document->GetCurrentPageIndex();
    if (current >= 0)
        m_selection->Select(static_cast<uint32_t>(current));
    OnSelectionChanged();
    _ScrollSelectionIntoView();
    RedrawList();
}

void YSAMultiPageWindow::_SelectCurrentPage()
{
    if (m_document.IsNull() || m_selection.IsNull())
        return;
    // Without a current page the existing selection stays, whereas OnCurrentPageChanged clears it
    // in that case.
    const int32_t current = m_document->GetCurrentPageIndex();
    if (current == -1)
        return;
    m_selection->ClearSelection();
    m_selection->Select(static_cast<uint32_t>(current));
    OnSelectionChanged();
    RedrawList();
}

void YSAMultiPageWindow::_SelectRange(uint32_t first, uint32_t count)
{
    if (m_selection.IsNull())
        return;
    // Replaces the selection without telling anyone; callers follow up with OnSelectionChanged
    // once the range is complete. A count of 0 just leaves nothing selected.
    m_selection->ClearSelection();
    for (uint32_t i = 0; i < count; ++i)
        m_selection->Select(first + i);
}

void YSAMultiPageWindow::_ScrollSelectionIntoView()
{
    if (m_pWindow == nullptr || m_selection.IsNull() || m_selection->GetSelectedCount() == 0)
        return;
    // Builds one rectangle around all selected items, so the scrolling below aims at the selection
    // as a whole and not at its last item.
    YOSRECT all = GetItemRect(static_cast<uint32_t>(m_selection->GetSelectedItem(0)));
    for (uint32_t i = 1; i < m_selection->GetSelectedCount(); ++i)
        all = YDKUnionRect(all, GetItemRect(static_cast<uint32_t>(m_selection->GetSelectedItem(i))));
    const struct
    {
        uint32_t kind;
        float low;
        float high;
    } axes[] = {{YWS_SCROLL_BAR_VERTICAL, all.top, all.bottom}, {YWS_SCROLL_BAR_HORIZONTAL, all.left, all.right}};
    // Each direction is handled separately, and one whose scroll bar is missing or hidden is
    // skipped.
    for (const auto& axis : axes)
    {
        YDKPtr<YWSScrollBar> bar;
        if (!m_pWindow->GetScrollBar(axis.kind, &bar) || bar.IsNull() || !bar->IsVisible())
            continue;
        const float position = bar->GetPosition();
        const float page = bar->GetPageSize();
        // The far edge is tested first, so it wins when the selection is larger than the visible
        // part. For example, with position 300, page size 400 and a far edge of 950.6 including
        // the margin, 950.6 exceeds 700, and the new position is 950 - 400 = 550. The cast drops
        // the fraction to keep the edge on a whole unit.
        if (axis.high + YSA_SORTER_MARGIN > position + page)
            bar->SetPosition(static_cast<float>(static_cast<int32_t>(axis.high + YSA_SORTER_MARGIN)) - page);
        else if (axis.low - YSA_SORTER_MARGIN < position)
            bar->SetPosition(static_cast<float>(static_cast<int32_t>(axis.low - YSA_SORTER_MARGIN)));
    }
    Invalidate();
}

void YSAMultiPageWindow::_RefreshSelectionStates()
{
    m_pManager->UpdateCommandStates(kSorterSelectionStates, 33);
}

void YSAMultiPageWindow::_UpdatePasteState()
{
    const uint32_t paste = YOM_COMMAND_PASTE;
    m_pManager->UpdateCommandStates(&paste, 1);
}

void YSAMultiPageWindow::OnSelectionChanged()
{
    if (m_bDestroying)
        return;
    // SetCurrentPage below can lead back into OnCurrentPageChanged, which would clear a selection
    // of several pages down to one. The flag makes it return early in panel mode, so it has to be
    // set before the page changes and reset at the end.
    m_bBusy = true;
    if (_Panel() && !m_document.IsNull() && !m_selection.IsNull())
    {
        const uint32_t selected = m_selection->GetSelectedCount();
        uint32_t target = 0;
        // The last listed selected item becomes the target. With none selected it is the page
        // before the insertion gap: index 3 gives page index 2, and index 0 stays at 0 to avoid
        // wrapping below zero.
        if (selected > 0)
            target = static_cast<uint32_t>(m_selection->GetSelectedItem(selected - 1));
        else if (m_selection->GetInsertionIndex() > 0)
            target = m_selection->GetInsertionIndex() - 1;
        YDKPtr<YOMObject> page;
        // Setting the page only when it differs avoids needless notifications, and GetChild
        // filters out a target that has no page, as in an empty document.
        if (static_cast<int32_t>(target) != m_document->GetCurrentPageIndex() &&
            m_document->GetChild(target, &page) && !page.IsNull())
        {
            m_document->SetCurrentPage(page);
            Invalidate();
        }
    }
    _RefreshSelectionStates();
    m_bBusy = false;
}

void YSAMultiPageWindow::OnSelectionChanging()
{
    // In panel mode the page view does not follow a rubber band.
    if (!_Panel())
        OnSelectionChanged();
}

void YSAMultiPageWindow::RedrawList()
{
    if (m_bDestroying)
        return;
    // Paste depends on the clipboard as well as the selection, so its state is refreshed with each
    // redraw and not only on a selection change.
    _UpdatePasteState();
    Invalidate();
}

void YSAMultiPageWindow::OnItemActivate(uint32_t index)
{
    if (_Panel() || m_document.IsNull())
        return;
    // The current page is set before the command runs, so that the command finds the activated
    // page as the current one.
    m_document->SetCurrentPageIndex(index);
    m_pManager->ExecuteCommand(YOM_COMMAND_ACTIVE_PAGE, nullptr);
}

// ---- the context menu

void YSAMultiPageWindow::OnContextMenu(float x, float y)
{
    if (m_pWindow == nullptr || m_bDestroying)
        return;
    // The menu runs a nested loop in which the host may let go of us.
    YDKPtr<YOMView> hold(static_cast<YSASorterViewSide*>(this));
    YDKPtr<YOMDocumentManager> manager(m_pManager);
    const bool hasSelection = QuerySelection(1) != 0;
    const bool paste = SorterEnabled(manager, YOM_COMMAND_PASTE);
    const bool newPage = SorterEnabled(manager, YOM_COMMAND_PAGE_NEW);
    const bool background = SorterEnabled(manager, YOM_COMMAND_BACKGROUND_DIALOG);
    const bool transition = SorterEnabled(manager, YOM_COMMAND_PAGE_TRANSITION_DIALOG);
    YDKPtr<YWSWindow> menu = hasSelection ? m_menuSelection : m_menuNoSelection;
    if (menu.IsNull())
        return;
    // The slots are tied by position to m_items and to the codes in OnWindowCommand: copy, cut,
    // paste, new page, background, transition, collaborate. A change of order has to be made in
    // all of them. The last one needs exactly one selected page.
    const bool states[ITEM_COUNT] = {hasSelection, hasSelection, paste, newPage, background, transition,
                                     m_selection->GetSelectedCount() == 1};
    // The two menus need not hold the same items, so each id is looked up before its state is set.
    for (uint32_t i = 0; i < ITEM_COUNT; ++i)
        if (menu->FindItem(m_items[i]) != YWS_NO_INDEX)
            menu->EnableItem(m_items[i], states[i] ? 1 : 0);
    // While the menu is up, OnWindowCommand accepts commands that name it as their window; it is
    // forgotten again once tracking ends.
    m_shownMenu = menu;
    m_pWindow->TrackPopupMenu(menu, x, y);
    m_shownMenu.Release();
}

void YSAMultiPageWindow::OnWindowCommand(YWSWindow* window, uint16_t id)
{
    if (window == nullptr || m_bDestroying)
        return;
    // This id is tested before the menu items because it stands for a report to show, not for a
    // command to pass to the manager.
    if (window == m_pWindow && id == m_nRefusedCommand)
    {
        _ReportRefusedDrop();
        return;
    }
    if (window != m_pWindow && window != m_shownMenu.Get())
        return;
    static const uint32_t codes[ITEM_COUNT] = {
        YOM_COMMAND_COPY,       YOM_COMMAND_CUT, YOM_COMMAND_PASTE, YOM_COMMAND_PAGE_NEW, YOM_COMMAND_BACKGROUND_DIALOG,
        YOM_COMMAND_PAGE_TRANSITION_DIALOG, kSorterCollaborate};
    // The unset id is excluded, so an item that was never given an id cannot match a command
    // carrying YWS_ID_NONE.
    for (uint32_t i = 0; i < ITEM_COUNT; ++i)
        if (id == m_items[i] && id != YWS_ID_NONE)
        {
            YDKPtr<YOMDocumentManager> manager(m_pManager);
            manager->ExecuteCommand(codes[i], nullptr);
            return;
        }
}

// ---- commands

YOSBOOL YSAMultiPageWindow::GetCommandState(YOM_COMMAND_STATE* state)
{
    // A return of 1 means the state is settled here, 0 that the sorter has no say. Code 0x6003
    // comes back disabled and unchecked with 1, while 0x2005 returns 0 with the state untouched.
    if (state == nullptr || !SorterDisables(state->code))
        return 0;
    state->enabled = 0;
    state->checked = 0;
    return 1;
}

uint32_t YSAMultiPageWindow::ExecuteCommand(uint32_t code, const wchar_t*)
{
    if (m_bDestroying)
        return 0;
    // A command can make the host drop its reference to the view, so this one keeps the object
    // alive until the method returns.
    YDKPtr<YOMView> hold(static_cast<YSASorterViewSide*>(this));
    // These commands come first because their helpers check the document and selection themselves.
    // The second switch uses both directly and therefore stands behind the null test. A result of
    // 1 means the code was handled, even if there was nothing to do.
    switch (code)
    {
    case YOM_COMMAND_COPY: _Copy(); return 1;
    case YOM_COMMAND_CUT:
        // Copying has to come first, while the selected pages still belong to the document.
        _Copy();
        _DeletePages(_SelectedPages());
        return 1;
    case YOM_COMMAND_PASTE: _Paste(); return 1;
    case YOM_COMMAND_DELETE: _DeletePages(_SelectedPages()); return 1;
    default: break;
    }
    if (m_document.IsNull() || m_selection.IsNull())
        return 0;
    YDKPtr<YOMDocument> document(m_document);
    switch (code)
    {
    case YOM_COMMAND_SELECT_ALL:
        _SelectRange(0, static_cast<uint32_t>(m_cells.size()));
        OnSelectionChanged();
        RedrawList();
        return 1;
    case YOM_COMMAND_UNDO:
    {
        document->Undo();
        // Undoing may add or remove pages, so the old selected indices can point at other pages;
        // the selection is rebuilt from the current page.
        m_selection->ClearSelection();
        const int32_t current = document->GetCurrentPageIndex();
        if (current >= 0)
            m_selection->Select(static_cast<uint32_t>(current));
        Invalidate();
        return 1;
    }
    case YOM_COMMAND_REDO:
    {
        document->Redo();
        // Works the other way round from undo: the selection stays and the current page follows
        // its focus item. A negative focus means there is none, and the current page is left as it
        // is.
        const int32_t focus = m_selection->GetFocusItem();
        if (focus >= 0)
            document->SetCurrentPageIndex(static_cast<uint32_t>(focus));
        Invalidate();
        return 1;
    }
    case YOM_COMMAND_PAGE_COPY:
    {
        const std::vector<YDKPtr<YOMObject>> pages = _SelectedPages();
        YDKPtr<YOSObject> copy;
        // Duplicates exactly one page. With none or several selected, or a failed clone, the
        // command still counts as handled.
        if (pages.size() != 1 || !pages.front()->Clone(&copy) || copy.IsNull())
            return 1;
        YDKPtr<YOMPage> source = YOMAs<YOMPage>(pages.front());
        YDKPtr<YOMPage> page = YOMAs<YOMPage>(copy.Get());
        // The duplicate is given the source's object layer index explicitly; a negative index is
        // skipped, as the cast would turn it into a huge number.
        if (!source.IsNull() && !page.IsNull() && source->GetObjectLayerIndex() >= 0)
            page->SetObjectLayerIndex(static_cast<uint32_t>(source->GetObjectLayerIndex()));
        InsertObject(copy, YOM_INSERT_OBJECTS);
        return 1;
    }
    default: return 0;
    }
}

void YSAMultiPageWindow::_Copy()
{
    const std::vector<YDKPtr<YOMObject>> pages = _SelectedPages();
    YOMClipboardManager* clipboard = YOMGlobals().clipboardManager.Get();
    YDKPtr<YWSDataObject> data;
    // With no page selected, or no clipboard manager or window factory, the clipboard keeps its
    // contents and only the paste state is refreshed.
    if (!pages.empty() && clipboard != nullptr && !g_oWindowFactory.IsNull() &&
        g_oWindowFactory->CreateDataObject(&data) && !data.IsNull())
    {
        YDKPtr<YWSWindow> owner;
        m_pManager->GetParentWindow(&owner);
        data->SetOwner(owner);
        clipboard->SetData(data->GetSource(), YOM_PASTE_PAGES, 0, YOMListOf(pages));
        data->OfferFormat(YWS_DATA_BITMAP, 0, owner);
        data->OfferFormat(YWS_DATA_PICTURE, 0, owner);
        if (YOMGlobals().objectDataFormat != 0)
            data->OfferFormat(YOMGlobals().objectDataFormat, 0, owner);
        YDKPtr<YWSDataObject> board;
        YDKPtr<YWSClipboard> target;
        // The system hands out the clipboard as a data object; it can take the new data only
        // through its YWSClipboard interface, hence the query.
        if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetClipboard(&board) && !board.IsNull() &&
            board->QueryInterface(YOSIdOf<YWSClipboard>(), target.Receive()) && !target.IsNull())
            target->SetDataObject(data);
    }
    _UpdatePasteState();
}

void YSAMultiPageWindow::_Paste()
{
    if (m_document.IsNull() || m_selection.IsNull())
        return;
    YDKPtr<YOMDocument> document(m_document);
    const std::vector<YDKPtr<YOMObject>> pages = _SelectedPages();
    const uint32_t at = m_selection->GetInsertionIndex();
    uint32_t accepted = GetDropFormats();
    // Pasted objects need a page to go on, so without a selected page that format is taken out of
    // the accepted ones, leaving the others.
    if (pages.empty())
        accepted &= ~YOM_PASTE_OBJECTS;
    YDKPtr<YOSList> pasted;
    const uint32_t kind =
        InsertObjectsAtPoint(document, YOMListOf(pages), at, accepted, nullptr, &pasted, nullptr, nullptr);
    // Pages went in at the index read before the paste, so they form one run: at 2 with three
    // pages, indices 2, 3 and 4 are selected.
    if (kind == YOM_PASTED_PAGES && !pasted.IsNull() && pasted->GetCount() > 0 && _Visible())
    {
        _SelectRange(at, pasted->GetCount());
        OnSelectionChanged();
        _ScrollSelectionIntoView();
    }
    else if (kind == YOM_PASTED_DATA && !pasted.IsNull())
    {
        // Data comes back as a list of items, of which the strings are file paths to import. The
        // local pointer keeps the manager available through the whole loop, whatever an import
        // does to this view.
        YDKPtr<YOMDocumentManager> manager(m_pManager);
        for (const YDKPtr<YOSInterface>& item : YOMItemsOf(pasted))
            if (YDKPtr<YOSString> path = YOMAs<YOSString>(item); !path.IsNull())
                manager->Import(path->GetBuffer(), YOM_IMPORT_DOCUMENT_FILE);
    }
    Invalidate();
}

void YSAMultiPageWindow::_DeletePages(const std::vector<YDKPtr<YOMObject>>& listed)
{
    if (m_document.IsNull())
        return;
    YDKPtr<YOMDocument> document(m_document);
    // Pages that left the document meanwhile are not removed again.
    std::vector<YDKPtr<YOMObject>> pages;
    // Duplicates are dropped too, because the size of this list is compared with the page count
    // below. In a document of two pages, one page listed twice would otherwise look like all of
    // them.
    for (const YDKPtr<YOMObject>& page : listed)
        if (document->IndexOfChild(page) >= 0 &&
            std::find(pages.begin(), pages.end(), page) == pages.end())
            pages.push_back(page);
    if (pages.empty())
        return;
    // The replacement page and the removal belong to one change group, so every path from here on
    // has to reach EndChangeGroup.
    document->BeginChangeGroup(0);
    const uint32_t before = document->GetChildCount();
    if (pages.size() == before)
    {
        // A document keeps a page: a new one comes first.
        m_pManager->ExecuteCommand(YOM_COMMAND_PAGE_NEW, nullptr);
        YDKPtr<YOMPage> pageTemplate;
        YDKPtr<YOSObject> blank;
        // An unchanged count shows that the command added no page, so a clone of the template is
        // appended instead. Normally, deleting all of 3 pages goes from 3 to 4 and then to 1.
        if (document->GetChildCount() == before && m_pManager->GetPageTemplate(&pageTemplate) &&
            !pageTemplate.IsNull() && pageTemplate->Clone(&blank) && !blank.IsNull())
            document->InsertPage(YOMAs<YOMObject>(blank.Get()), before);
    }
    document->RemovePages(YOMListOf(pages), 1);
    document->EndChangeGroup(0);
    Invalidate();
}

// ---- inserting

void YSAMultiPageWindow::InsertObject(YOSInterface* item, uint32_t kind)
{
    // Chooses the treatment from the kind and the object's type: page data becomes a background, a
    // page or document adds pages, and anything else is copied onto the selected pages. Null items
    // and items that are not objects are ignored.
    YDKPtr<YOMObject> object = YOMAs<YOMObject>(item);
    if (object.IsNull() || m_document.IsNull() || m_selection.IsNull() || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(static_cast<YSASorterViewSide*>(this));
    YDKPtr<YOMDocument> document(m_document);
    const uint32_t flags = m_pManager->GetFlags();
    // Tested before the type, so that a page passed as page data lends its background and is not
    // inserted as a page.
    if ((kind & YOM_INSERT_PAGE_DATA) != 0)
    {
        if ((flags & YOM_DM_PAGE_DATA) != 0)
            _ApplyBackground(object);
        return;
    }
    const uint32_t type = object->GetType();
    if (type == YOM_OBJECT_PAGE)
    {
        if ((flags & YOM_DM_PASTE_PAGES) == 0)
            return;
        const uint32_t at = m_selection->GetInsertionIndex();
        if (!document->InsertPage(at, object))
            return;
        _SelectRange(at, 1);
        OnSelectionChanged();
        // OnSelectionChanged moves the current page only in panel mode, so it is set here for the
        // other mode as well.
        document->SetCurrentPage(object);
        return;
    }
    if (type == YOM_OBJECT_DOCUMENT)
    {
        if ((flags & YOM_DM_IMPORT) == 0 || object->GetChildCount() == 0)
            return;
        // Read before the selection is cleared, so the target position does not depend on what
        // clearing does to the insertion index.
        const uint32_t at = m_selection->GetInsertionIndex();
        m_selection->ClearSelection();
        document->BeginChangeGroup(0);
        uint32_t inserted = 0;
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(object))
        {
            YDKPtr<YOMPage> page = YOMAs<YOMPage>(child);
            if (page.IsNull())
                continue;
            page->SetObjectLayerIndex(0);
            // A page has one parent: it leaves the inserted document first.
            object->RemoveChild(page);
            if (!document->InsertPage(at + inserted, page))
                continue;
            m_selection->Select(at + inserted);
            // Counts only pages that went in, which keeps the run without gaps: at 4, if the
            // second of three is refused, the others land at 4 and 5.
            ++inserted;
        }
        // Without this test, nothing inserted at index 0 would wrap 0 - 1 to the largest unsigned
        // value.
        if (inserted > 0)
            document->SetCurrentPageIndex(at + inserted - 1);
        MergeAttachments(document, object);
        document->EndChangeGroup(0);
        OnSelectionChanged();
        return;
    }
    // Anything else: a copy on each selected page, centred on it.
    const std::vector<YDKPtr<YOMObject>> pages = _SelectedPages();
    if (pages.empty())
        return;
    document->BeginChangeGroup(0);
    for (const YDKPtr<YOMObject>& page : pages)
    {
        YDKPtr<YOMObject> layer;
        YDKPtr<YOSObject> copy;
        // Each page needs a clone of its own; pages without an active layer are passed over and
        // the rest still get theirs.
        if (!page->GetActiveChild(&layer) || layer.IsNull() || !object->Clone(&copy) || copy.IsNull())
            continue;
        YDKPtr<YOMObject> placed = YOMAs<YOMObject>(copy.Get());
        const YOSRECT from = GetObjectBounds(placed);
        const YOSRECT to = GetObjectBounds(page);
        const YOSPOINT a = YDKGetRectCenter(from.left, from.top, from.right, from.bottom);
        const YOSPOINT b = YDKGetRectCenter(to.left, to.top, to.right, to.bottom);
        // Moves the copy by the distance between the two centres: an object from 10 to 30 has its
        // centre at 20, a page from 0 to 100 at 50, so it shifts by 30.
        placed->Offset(b.x - a.x, b.y - a.y);
        FilterVoteQuestionObject(layer, placed);
    }
    document->EndChangeGroup(0);
    Invalidate();
}

void YSAMultiPageWindow::_ApplyBackground(YOMObject* source)
{
    const std::vector<YDKPtr<YOMObject>> pages = _SelectedPages();
    if (pages.empty() || m_document.IsNull())
        return;
    YDKPtr<YOMDocument> document(m_document);
    YDKPtr<YOMPage> sourcePage = YOMAs<YOMPage>(source);
    document->BeginChangeGroup(0);
    for (const YDKPtr<YOMObject>& page : pages)
    {
        YDKPtr<YOMPage> target = YOMAs<YOMPage>(page);
        if (target.IsNull())
            continue;
        // A null source removes the background, a page passes on the properties chosen by the copy
        // flags, and any other object becomes the background image itself. The null test has to
        // come first, because a null source also leaves sourcePage null.
        if (source == nullptr)
            target->SetBackgroundImage(nullptr, 0);
        else if (!sourcePage.IsNull())
            CopyPageProperties(target, sourcePage, kSorterBackgroundCopy);
        else
            target->SetBackgroundImage(source, kSorterBackgroundPlace);
    }
    document->EndChangeGroup(0);
    Invalidate();
}
