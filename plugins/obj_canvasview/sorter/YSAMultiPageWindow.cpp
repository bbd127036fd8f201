/*
 * Shows a document's pages as a scrolling grid of numbered thumbnails and keeps grid, selection
 * and pictures in step with the document. SetDocument, page changes and size events lead to
 * Layout, which chooses the thumbnail size, counts rows and columns and fills m_cells. Painting,
 * item rectangles and repaint requests read those cells, so Layout must run when pages come or go.
 * A change inside a page marks its picture in m_thumbnails as stale, and the next paint that shows
 * the page draws it again. Pictures are kept by page id, while cells and selection go by index,
 * which is why a removal has to shift the selection's marks.
 */
#include "YSAMultiPageWindow.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentManager.h"
#include "YOMMediaProperties.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Sizes below this count as zero, and scroll steps closer than this count as equal.
constexpr float kSorterTolerance = 0.0001f;
// The layout's window style; the bars are this window system's bits.
constexpr uint32_t kSorterStyle = 0x9002 | YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL;
// The selection manager's spacing, highlight margins and spare values.
constexpr float kSorterSelectionValues[6] = {20.0f, 20.0f, 4.0f, 4.0f, 10.0f, 20.0f};
constexpr float kSorterNumberSize = 10.0f;
constexpr uint32_t kSorterNumberAlignment = YGS_TEXT_ALIGN_RIGHT | YGS_TEXT_ALIGN_BOTTOM;
constexpr uint32_t kSorterMultimediaType = YOM_OBJECT_MULTIMEDIA;
// Number pictures kept before they are made again.
constexpr size_t kSorterNumberPictures = 1000;

// The order matters: the constructor stores the id of entry i in m_items[i], and code elsewhere
// picks items by that index. The list must have ITEM_COUNT entries.
const wchar_t* const kSorterItemNames[] = {L"MENU_ITEM_COPY",          L"MENU_ITEM_CUT",
                                           L"MENU_ITEM_PASTE",         L"MENU_ITEM_NEW_PAGE",
                                           L"MENU_ITEM_SET_BACKGROUND", L"MENU_ITEM_PAGE_TRANSITION",
                                           L"MENU_ITEM_COLLABORATE"};
} // namespace

// Hands out the new object through its YSASorterViewSide base, as the other casts in this class
// do. The caller takes over the reference the object starts with, and out is null after a failure
// if it was given at all.
bool YSAMultiPageWindow::Create(YOMDocumentManager* manager, YWSWindow* parent, const YSA_SORTER_ARGS& args,
                                YOMView** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // The geometry factory is required here because the drawing code later calls it without a
    // test.
    if (manager == nullptr || g_oGeometryFactory.IsNull())
        return false;
    *out = static_cast<YSASorterViewSide*>(new YSAMultiPageWindow(manager, parent, args));
    return true;
}

YSAMultiPageWindow::YSAMultiPageWindow(YOMDocumentManager* manager, YWSWindow* parent, const YSA_SORTER_ARGS& args)
    : m_pManager(manager), m_args(args)
{
    YDKPtr<YWSWindow> owner(parent);
    // A caller that names no parent gets the manager's own parent window as the owner.
    if (owner.IsNull())
        manager->GetParentWindow(&owner);
    // The window starts with no size, so Layout makes no cells until it has one. If it cannot be
    // made, m_pWindow stays null, which the later methods test for.
    if (!owner.IsNull() && !g_oWindowFactory.IsNull())
        g_oWindowFactory->CreateVirtualScrollWindow(L"WINDOW_MULTI_PAGE_SCROLL", 0, 0, 0, 0, kSorterStyle, 0, owner,
                                                    &m_pWindow);
    if (!g_oWindowTable.IsNull())
    {
        g_oWindowTable->CreateMenu(L"MENU_MULTI_PAGE_SELECTION", YWS_MENU_POPUP, nullptr, &m_menuSelection);
        g_oWindowTable->CreateMenu(L"MENU_MULTI_PAGE_NO_SELECTION", YWS_MENU_POPUP, nullptr, &m_menuNoSelection);
    }
    if (m_pWindow != nullptr)
    {
        YDKPtr<YWSScrollBar> bar;
        if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) && !bar.IsNull())
        {
            // No document is set yet, so this gives YSA_SORTER_THUMBNAIL. The step is one row of
            // the grid: the square and the 40 below it.
            _ComputeThumbnailSize(true);
            bar->SetStep(static_cast<float>(m_nThumbnailSize) + 40.0f);
        }
        m_pWindow->SetFocusable(1);
        // This window system takes drops only into windows that ask for them.
        m_pWindow->EnableDragDrop(1);
    }
    // If the globals hold no view factory, one is made for this call alone; Attach takes over its
    // first reference, and it goes when the constructor ends.
    YDKPtr<YOMCanvasViewFactoryImpl> factory = YOMGlobals().viewFactory;
    if (factory.IsNull())
        factory.Attach(new YOMCanvasViewFactoryImpl());
    const float* v = kSorterSelectionValues;
    factory->CreateSelectionManager(static_cast<YSASorterViewSide*>(this), m_pWindow,
                                    static_cast<YSASorterListSide*>(this),
                                    m_args.flags | (_Panel() ? YSA_SELECTION_LIST_LAYOUT : 0), v[0], v[1], v[2],
                                    v[3], v[4], v[5], 1, 0, m_args.activeFill, m_args.activeBorder,
                                    m_args.inactiveFill, m_args.inactiveBorder, &m_selection);
    if (!g_oWindowTable.IsNull())
        for (uint32_t i = 0; i < ITEM_COUNT; ++i)
            m_items[i] = g_oWindowTable->GetItemId(kSorterItemNames[i]);
    // This id belongs to the sorter: a refused page drop posts it, and the destructor gives it
    // back. 0xFFFF stands for no id.
    if (!g_oWindowSystem.IsNull())
        m_nRefusedCommand = g_oWindowSystem->CreateId();
    // Registration comes last, since from here on the manager may call the view, and its window,
    // menus and selection should exist by then.
    manager->AddView(static_cast<YSASorterViewSide*>(this));
}

YSAMultiPageWindow::~YSAMultiPageWindow()
{
    // Set first, so that OnEvent, DropItems and the handling of page changes return at once if one
    // of the steps below calls back.
    m_bDestroying = true;
    // Its listener leaves the window before anything here can deliver an
    // event to it.
    m_selection.Release();
    // The view leaves the manager before its document goes, so the manager no longer counts on a
    // view that is half taken down.
    m_pManager->RemoveView(static_cast<YSASorterViewSide*>(this));
    // This also takes the listener off the window, which has to happen while the window still
    // exists.
    SetDocument(nullptr);
    // The view made its window: it leaves the host with it.
    YSADestroyListWindows(m_pWindow, m_pListener, m_menuSelection, m_menuNoSelection);
    if (!g_oWindowSystem.IsNull() && m_nRefusedCommand != 0xFFFF)
        g_oWindowSystem->ReleaseId(m_nRefusedCommand);
    m_cells.clear();
    m_thumbnails.clear();
}

YOSBOOL YSAMultiPageWindow::GetWindow(YWSWindow** out)
{
    return YOMHandOutPart(m_pWindow, out);
}

YOSBOOL YSAMultiPageWindow::GetDocumentManager(YOMDocumentManager** out)
{
    return YOMHandOutPart(m_pManager, out);
}

// Commands 0, 1, 4 and 6 have no fixed answer and must be asked about each time; 2 and 3 are
// available at any time, and the rest not at all.
uint32_t YSAMultiPageWindow::GetCommandSupport(uint32_t index)
{
    switch (index)
    {
    case 0:
    case 1:
    case 4:
    case 6: return YOM_SUPPORT_ASK;
    case 2:
    case 3: return YOM_SUPPORT_ALWAYS;
    default: return YOM_SUPPORT_NEVER;
    }
}

// With nothing selected only query 0 is true. With three pages selected, 1, 9, 10 and 18 are true
// and 13 is not, because 13 needs exactly one page.
YOSBOOL YSAMultiPageWindow::QuerySelection(uint32_t query)
{
    const uint32_t selected = m_selection.IsNull() ? 0 : m_selection->GetSelectedCount();
    if (selected == 0)
        return query == 0 ? 1 : 0;
    if (query == 1 || query == 9 || query == 10 || query == 18)
        return 1;
    return query == 13 && selected == 1 ? 1 : 0;
}

// Succeeds with an empty list when no page is selected, so callers must look at the content and
// not only at the result. Detach passes the reference to the caller.
YOSBOOL YSAMultiPageWindow::GetSelectedObjects(YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    YDKPtr<YOMObject> selection;
    // A selection without a document: a list of pages.
    if (factory == nullptr || !factory->CreateSelection(nullptr, 0, 0, 0, 0, 0, nullptr, &selection) ||
        selection.IsNull())
        return 0;
    for (const YDKPtr<YOMObject>& page : _SelectedPages())
        selection->AddChild(page);
    *out = selection.Detach();
    return 1;
}

void YSAMultiPageWindow::SetDocument(YOMDocument* document)
{
    // The argument may be the very document held now; this reference keeps it alive while the
    // member is released.
    YDKPtr<YOMDocument> keep(document);
    m_document.Release();
    // The pictures are kept by page id, and an id from the old document could stand for a
    // different page in the new one.
    m_thumbnails.clear();
    if (document == nullptr)
    {
        m_cells.clear();
        YSAListenToWindow(m_pWindow, m_pListener, false);
        return;
    }
    m_document = keep;
    YSAListenToWindow(m_pWindow, m_pListener, true);
    Layout();
    // A hidden sorter leaves the selection alone here; OnWindowGroup160Code6 selects the current
    // page once the window is visible.
    if (_Visible())
        _SelectCurrentPage();
    Invalidate();
}

bool YSAMultiPageWindow::_Visible()
{
    return m_pWindow != nullptr && m_pWindow->IsVisible();
}

// Gives null without a document or when the document has no such page, so each caller tests the
// result.
YDKPtr<YOMPage> YSAMultiPageWindow::_Page(uint32_t index)
{
    YDKPtr<YOMPage> page;
    if (!m_document.IsNull())
        m_document->GetPage(index, &page);
    return page;
}

std::vector<YDKPtr<YOMObject>> YSAMultiPageWindow::_SelectedPages()
{
    std::vector<YDKPtr<YOMObject>> pages;
    if (m_selection.IsNull() || m_document.IsNull())
        return pages;
    const uint32_t count = m_selection->GetSelectedCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        // An index can be negative or no longer name a page. Such entries are left out, so the
        // list may be shorter than the selected count.
        const int32_t index = m_selection->GetSelectedItem(i);
        YDKPtr<YOMObject> page;
        if (index >= 0 && m_document->GetChild(static_cast<uint32_t>(index), &page) && !page.IsNull())
            pages.push_back(page);
    }
    return pages;
}

// ---- layout

void YSAMultiPageWindow::_ComputeThumbnailSize(bool updateStep)
{
    // Outside a panel, or without a document, the size is fixed. In a panel it follows the
    // window's width, but only while it is -1, the mark Layout sets to ask for a new size.
    if (!_Panel() || m_document.IsNull())
        m_nThumbnailSize = YSA_SORTER_THUMBNAIL;
    else if (m_nThumbnailSize == -1 && m_pWindow != nullptr)
    {
        float width = 0, height = 0;
        m_pWindow->GetSize(&width, &height);
        // A window of 40 or less leaves the size at -1; Layout works with that value.
        if (width > 40.0f)
        {
            const int32_t w = static_cast<int32_t>(width);
            const int32_t h = static_cast<int32_t>(height);
            // A row is the thumbnail plus 40 high, and the thumbnail is the width less 40, so each
            // page takes about w in height. Three pages in a window 200 wide need 620, which calls
            // for a bar if the window is 500 high.
            const uint32_t needed = m_document->GetChildCount() * static_cast<uint32_t>(w) + 20u;
            YOSSIZE bar{0, 0};
            // The vertical bar will show and takes its width; once it shows,
            // this window system's size leaves it out already.
            YDKPtr<YWSScrollBar> vertical;
            const bool shown = m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &vertical) && !vertical.IsNull() &&
                               vertical->IsVisible();
            // The bar is taken off only if it will appear and is not there yet; otherwise its
            // width would be subtracted twice. A width of 200 with a bar of 17 gives 143, and
            // without a bar 160.
            if (needed > static_cast<uint32_t>(h) && !shown && !g_oWindowSystem.IsNull() &&
                g_oWindowSystem->GetMetric(YWS_SIZE_SCROLL_BAR, &bar))
                m_nThumbnailSize = static_cast<int32_t>(width - bar.width) - 40;
            else
                m_nThumbnailSize = w - 40;
        }
    }
    if (!updateStep || m_pWindow == nullptr)
        return;
    YDKPtr<YWSScrollBar> bar;
    const float step = static_cast<float>(m_nThumbnailSize) + 40.0f;
    // The step is written only when it differs, so repeated layouts do not touch the bar for
    // nothing.
    if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) && !bar.IsNull() &&
        std::fabs(bar->GetStep() - step) >= kSorterTolerance)
        bar->SetStep(step);
}

void YSAMultiPageWindow::Layout()
{
    // Makes the next call measure the window again instead of keeping the size from the last
    // layout.
    m_nThumbnailSize = -1;
    _ComputeThumbnailSize(false);
    const int32_t s = m_nThumbnailSize;
    const uint32_t count = m_document.IsNull() ? 0 : m_document->GetChildCount();
    float width = 0, height = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetClientSize(&width, &height);
    m_nRows = m_nColumns = 0;
    // Without a size the cells stay as they were.
    if (std::fabs(width) < kSorterTolerance || std::fabs(height) < kSorterTolerance)
        return;
    // Unsigned arithmetic as the list has always had it; a size of -1
    // (a panel too narrow) gives steps of 19 and 39.
    const uint32_t across = static_cast<uint32_t>(s + 20);
    const uint32_t down = static_cast<uint32_t>(s + 40);
    if ((m_args.flags & YSA_SORTER_HORIZONTAL) == 0)
    {
        // With s = 100 and a width of 500 this is (500 - 20) / 120 = 4 columns. Ten pages then
        // take (10 + 3) / 4 = 3 rows.
        m_nColumns = width > 20.0f ? (static_cast<uint32_t>(static_cast<int32_t>(width)) - 20u) / across : 1;
        // At least one column, however narrow the window: the rows and the cells' places are found
        // by dividing by this count.
        m_nColumns = std::max<uint32_t>(m_nColumns, 1);
        m_nRows = (count + m_nColumns - 1) / m_nColumns;
    }
    else
    {
        m_nRows = height > 20.0f ? (static_cast<uint32_t>(static_cast<int32_t>(height)) - 20u) / down : 1;
        m_nRows = std::max<uint32_t>(m_nRows, 1);
        // Without pages this is 0, but then the loop below, which divides by it, does not run.
        m_nColumns = (count + m_nRows - 1) / m_nRows;
    }
    // m_pWindow cannot be null here: without a window the width and height stay 0 and the method
    // has already returned.
    m_pWindow->SetVirtualSize(static_cast<float>(m_nColumns) * static_cast<float>(s + 20) + YSA_SORTER_MARGIN,
                              static_cast<float>(m_nRows) * static_cast<float>(s + 40) + YSA_SORTER_MARGIN);
    // Once the size is known, this call leaves it as it is and only brings the scroll step into
    // line.
    _ComputeThumbnailSize(true);
    m_cells.clear();
    m_cells.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> page;
        if (!m_document->GetChild(i, &page) || page.IsNull())
            continue;
        // The place counts the cells made so far, not i, so a page that cannot be fetched leaves
        // no gap in the grid.
        const uint32_t at = static_cast<uint32_t>(m_cells.size());
        // Cells run row by row in both directions of layout. With s = 100 and 4 columns, cell 5 is
        // in column 1 and row 1, so it starts 120 to the right of the margin and 140 below it.
        const float left = YSA_SORTER_MARGIN + static_cast<float>(at % m_nColumns) * static_cast<float>(s + 20);
        const float top = YSA_SORTER_MARGIN + static_cast<float>(at / m_nColumns) * static_cast<float>(s + 40);
        // The id is stored with the cell so that OnObjectRemoved can still find the cell after the
        // page has left the document.
        m_cells.push_back(YSA_PAGE_INFO{left, top, left + static_cast<float>(s), top + static_cast<float>(s),
                                        page->GetId()});
    }
    // Has to follow the filling of m_cells, because the pictures to keep are chosen by the ids in
    // it.
    _PruneThumbnails();
}

// An index without a cell gives an empty rectangle instead of reading past the list.
YOSRECT YSAMultiPageWindow::GetItemRect(uint32_t index)
{
    if (index >= m_cells.size())
        return YOSRECT{0, 0, 0, 0};
    const YSA_PAGE_INFO& cell = m_cells[index];
    return YOSRECT{cell.left, cell.top, cell.right, cell.bottom};
}

void YSAMultiPageWindow::_InvalidateContent(const YOSRECT& rect)
{
    if (m_pWindow == nullptr)
        return;
    // Repaints are asked in client coordinates; the cells are content.
    const YOSRECT visible = GetClientRectWithoutScrollBars(m_pWindow);
    // If the content is scrolled down by 300, a cell whose top is at 420 is asked for at 120 in
    // the window.
    const YOSRECT client{rect.left - visible.left, rect.top - visible.top, rect.right - visible.left,
                         rect.bottom - visible.top};
    m_pWindow->Invalidate(1, &client);
}

void YSAMultiPageWindow::Invalidate()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

void YSAMultiPageWindow::RefreshAll()
{
    // The entries are marked, not erased, so their surfaces can be used again and only pages that
    // are painted cost a new drawing.
    for (auto& entry : m_thumbnails)
        entry.second.stale = true;
    Invalidate();
}

// ---- the document's changes

YDKPtr<YOMObject> YSAMultiPageWindow::_PageOf(YOMObject* object)
{
    // The walk begins with the object itself, so a page finds itself. An object that is under no
    // page ends in null, and so does a parent that cannot be had.
    YDKPtr<YOMObject> walk(object);
    while (!walk.IsNull() && walk->GetType() != YOM_OBJECT_PAGE)
    {
        YDKPtr<YOMObject> parent;
        if (!walk->GetParent(&parent))
            parent.Release();
        walk = parent;
    }
    return walk;
}

// The stale mark is set in any case; repaint only decides whether the window is asked to paint
// now. A hidden window needs no more, as the next paint draws stale pictures again.
void YSAMultiPageWindow::_ObjectPageChanged(YOMObject* object, bool repaint)
{
    if (object == nullptr || m_document.IsNull() || m_bDestroying)
        return;
    YDKPtr<YOMObject> page = _PageOf(object);
    if (page.IsNull())
        return;
    // Hidden or not, the kept picture no longer shows the page.
    const auto kept = m_thumbnails.find(page->GetId());
    if (kept != m_thumbnails.end())
        kept->second.stale = true;
    if (!repaint || !_Visible())
        return;
    // The document's index can be ahead of the cells when pages were added and Layout has not run
    // yet, hence the check against their number.
    const int32_t index = m_document->IndexOfChild(page);
    if (index < 0 || static_cast<uint32_t>(index) >= m_cells.size())
        return;
    const YSA_PAGE_INFO& cell = m_cells[static_cast<uint32_t>(index)];
    // The square and the frame around it, where the outline may lie.
    const YOSRECT square = YDKInflateRect(cell.left, cell.top, cell.right, cell.bottom, 1.0f);
    // A cell scrolled out of sight is not asked for: its stale mark is enough to renew the picture
    // when it comes into view.
    if (YDKRectsIntersect(square, GetClientRectWithoutScrollBars(m_pWindow)))
        _InvalidateContent(square);
}

void YSAMultiPageWindow::OnObjectChanged(YOMObject* object)
{
    // A dragged object is shown by the view that drags it; the end of the
    // drag brings the thumbnail up to date.
    _ObjectPageChanged(object, object != nullptr && !object->IsDragging());
}

void YSAMultiPageWindow::OnObjectMetadataChanged(YOMObject* object, const wchar_t* key)
{
    if (object == nullptr)
        return;
    // A player's own values change all the time; only the saved ones show.
    if (object->GetType() == kSorterMultimediaType && key != nullptr && std::wcsstr(key, L"YM_") != nullptr &&
        !IsMultimediaPropertySerialized(object, key))
        return;
    _ObjectPageChanged(object, true);
}

void YSAMultiPageWindow::OnObjectAdded(YOMObject* parent, YOMObject*)
{
    if (parent == nullptr || m_document.IsNull())
        return;
    if (parent == static_cast<YOMObject*>(m_document.Get()) || parent->GetType() == YOM_OBJECT_DOCUMENT)
    {
        // A new page moves the cells after it and changes their numbers, so the whole grid is laid
        // out and painted again.
        Layout();
        Invalidate();
        return;
    }
    // An object added inside a page leaves the grid as it is; only that page's picture is out of
    // date.
    _ObjectPageChanged(parent, true);
}

void YSAMultiPageWindow::OnObjectRemoved(YOMObject* parent, YOMObject* object)
{
    if (parent == nullptr || m_document.IsNull())
        return;
    // Something removed inside a page only makes that page's picture stale; the marks below matter
    // only when the parent is the document.
    if (parent != static_cast<YOMObject*>(m_document.Get()) && parent->GetType() != YOM_OBJECT_DOCUMENT)
    {
        _ObjectPageChanged(parent, true);
        return;
    }
    // The selection keeps to its pages: the removed page's mark goes, the
    // later ones move up.
    std::vector<bool> selected;
    // The marks must be read before Layout, while cells and selection still go by the old indices.
    for (uint32_t i = 0; i < m_cells.size(); ++i)
        selected.push_back(!m_selection.IsNull() && m_selection->IsSelected(i));
    const uint32_t removed = object != nullptr ? object->GetId() : 0;
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].pageId == removed)
        {
            // With pages 1 and 3 of four selected, the marks are 0, 1, 0, 1. If page 2 goes,
            // erasing its mark leaves 0, 1, 1, and the same two pages are now selected as 1 and 2.
            selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    Layout();
    if (!m_selection.IsNull())
    {
        // The selection is rebuilt from the marks, since its own indices still count the removed
        // page.
        m_selection->ClearSelection();
        for (uint32_t i = 0; i < selected.size() && i < m_cells.size(); ++i)
            if (selected[i])
                m_selection->Select(i);
    }
    OnSelectionChanged();
    Invalidate();
}

// ---- window events

void YSAMultiPageWindow::OnEvent(YOSEvent* event)
{
    if (m_bDestroying || event == nullptr)
        return;
    // A host may let go of the sorter from inside a handler.
    YDKPtr<YOMView> hold(static_cast<YSASorterViewSide*>(this));
    YDKWindow<YWSVirtualScrollWindow>::OnEvent(event);
}

void YSAMultiPageWindow::OnWindowSize(YWSWindow* window)
{
    if (window != m_pWindow || m_document.IsNull())
        return;
    // The number of columns or rows depends on the window's size, and in a panel so does the size
    // of the thumbnails.
    Layout();
    Invalidate();
}

// Makes up for a SetDocument that came while the window was hidden and so did not select the
// current page.
void YSAMultiPageWindow::OnWindowGroup160Code6(YWSWindow* window)
{
    if (window == m_pWindow && _Visible())
        _SelectCurrentPage();
}

void YSAMultiPageWindow::OnWindowPositionChanged(YWSWindow*, int32_t)
{
    // The window system has moved the bar and the shown pixels already.
    Invalidate();
}

void YSAMultiPageWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                      int32_t right, int32_t bottom)
{
    if (window != m_pWindow || graphics == nullptr)
        return;
    // The paint count serves as the clock of the picture cache: _ThumbnailImage stamps each
    // picture it is asked for with it, and the lowest stamp is the first to go.
    ++m_nPaints;
    const YOSRECT update{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                         static_cast<float>(bottom)};
    graphics->FillRectangle(update.left, update.top, update.right, update.bottom, m_args.background);
    const YDKString font = YDKGetDefaultFontName();
    for (uint32_t i = 0; i < m_cells.size(); ++i)
    {
        const YSA_PAGE_INFO& cell = m_cells[i];
        // The frame is one pixel larger than the square on each side, and the number's band hangs
        // below it. Each is tested by itself, so a paint that touches only one of them draws only
        // that one.
        const YOSRECT frame = YDKInflateRect(cell.left, cell.top, cell.right, cell.bottom, 1.0f);
        const YOSRECT band{frame.left, frame.bottom, frame.right, frame.bottom + YSA_SORTER_NUMBER_BAND};
        const bool frameShown = YDKRectsIntersect(frame, update);
        const bool bandShown = YDKRectsIntersect(band, update);
        if (!frameShown && !bandShown)
            continue;
        YDKPtr<YOMPage> page = _Page(i);
        if (page.IsNull())
            continue;
        if (frameShown)
        {
            // Lines run through pixel centres: the frame lies on the pixels
            // around the square.
            graphics->DrawRectangle(frame.left + 0.5f, frame.top + 0.5f, frame.right + 0.5f, frame.bottom + 0.5f,
                                    m_args.frame, 1.0f, 0, 0);
            _DrawThumbnail(graphics, i, page, update);
        }
        // The number is the page's place in the document, counted from 1.
        if (bandShown)
            _DrawNumber(graphics, static_cast<int32_t>(m_document->IndexOfChild(page)) + 1, band, update, font);
    }
    // The selection comes last, so that its marks are not painted over by the cells.
    if (!m_selection.IsNull())
        m_selection->Draw(graphics);
}

// ---- thumbnails

void YSAMultiPageWindow::_DrawNumber(YGSGraphics* graphics, int32_t number, const YOSRECT& band,
                                     const YOSRECT& update, const YDKString& font)
{
    // An int of 32 bits takes at most 11 characters with its sign, so 16 leaves room for the
    // terminator.
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", static_cast<int>(number));
    // The band's rows under the frame's bottom line, kept as a picture: text
    // takes longer to lay out than its picture to copy.
    const int32_t width = static_cast<int32_t>(band.right - band.left);
    // One row less than the band, because the band's first row holds the frame's bottom line; the
    // copy below starts at band.top + 1 for the same reason.
    const int32_t height = static_cast<int32_t>(band.bottom - band.top) - 1;
    // The pictures fit one width only. Their height needs no test, because the band's height is a
    // constant.
    if (width != m_nNumberWidth || m_numbers.size() > kSorterNumberPictures)
    {
        m_numbers.clear();
        m_nNumberWidth = width;
    }
    // The lookup adds an empty entry for a new number. If its picture cannot be made, the text is
    // drawn directly below, and the next paint tries again.
    YDKPtr<YGSOffScreenGraphics>& picture = m_numbers[number];
    if (picture.IsNull() && width > 0 && height > 0 && !g_oGraphicsFactory.IsNull() &&
        g_oGraphicsFactory->CreateOffScreenGraphics(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                    &picture) &&
        !picture.IsNull())
    {
        picture->BeginDraw();
        picture->FillRectangle(0, 0, static_cast<float>(width), static_cast<float>(height), m_args.background);
        picture->DrawText(text, 0, -1, static_cast<float>(width), static_cast<float>(height), font.GetBuffer(),
                          kSorterNumberSize, YGS_TEXT_STYLE_BOLD, 0, kSorterNumberAlignment, m_args.number);
        picture->EndDraw();
    }
    if (picture.IsNull())
    {
        graphics->DrawText(text, band.left, band.top, band.right, band.bottom, font.GetBuffer(), kSorterNumberSize,
                           YGS_TEXT_STYLE_BOLD, 0, kSorterNumberAlignment, m_args.number);
        return;
    }
    // Only the part inside the update is copied, and the source starts where that part lies in the
    // picture. For a band at 100 and an update from 110, the copy starts at 110 and reads from 10.
    const float left = std::max(band.left, update.left), top = std::max(band.top + 1, update.top);
    const float right = std::min(band.right, update.right), bottom = std::min(band.bottom, update.bottom);
    if (left < right && top < bottom)
        picture->CopyFromGraphics(graphics, left, top, right, bottom, left - band.left, top - band.top - 1);
}

YDKPtr<YOSTransform> YSAMultiPageWindow::GetThumbnailTransform(uint32_t index)
{
    YDKPtr<YOSTransform> fit;
    if (index >= m_cells.size())
        return fit;
    const YSA_PAGE_INFO& cell = m_cells[index];
    YDKPtr<YOMPage> page = _Page(index);
    // Null means that nothing can be fitted, and callers must test for it. Painting, the drop
    // preview and the drop itself share this transform, so what is dropped lands where the page is
    // seen.
    if (page.IsNull() || cell.right - cell.left <= 0)
        return fit;
    // A page of no, negative or endless size cannot be fitted: none.
    const YOSRECT bounds = GetObjectBounds(page);
    return FitRectPreservingAspect(bounds.left, bounds.top, bounds.right, bounds.bottom, cell.left, cell.top,
                                   cell.right, cell.bottom);
}

void YSAMultiPageWindow::_DrawThumbnail(YGSGraphics* graphics, uint32_t index, YOMPage* page,
                                        const YOSRECT& update)
{
    const YSA_PAGE_INFO& cell = m_cells[index];
    YDKPtr<YOSTransform> fit = GetThumbnailTransform(index);
    // A degenerate page is an empty cell with its number.
    if (fit.IsNull())
        return;
    const YOSRECT bounds = GetObjectBounds(page);
    YOSPOINT first{bounds.left, bounds.top}, second{bounds.right, bounds.bottom};
    // The page's corners in the cell's coordinates: they bound the copied pixels, the outline and
    // the device's clip.
    fit->TransformPoint(first);
    fit->TransformPoint(second);
    // The pair with RestoreState keeps the clip and the transform set for the device from reaching
    // the cells painted next.
    graphics->SaveState();
    if (YGSOffScreenGraphics* image = _ThumbnailImage(page, static_cast<int32_t>(cell.right - cell.left)))
    {
        // Only the page's pixels that this paint shows: the rest of the
        // square is the background the paint began with, and every copied
        // pixel travels to the display.
        const float side = cell.right - cell.left + 1;
        // Rounding outwards takes in the edge pixels that the page covers only in part. The cell
        // and the update then limit the copy, so it does not read outside the picture.
        const float left = std::max({std::floor(first.x), cell.left, update.left});
        const float top = std::max({std::floor(first.y), cell.top, update.top});
        const float right = std::min({std::ceil(second.x) + 1, cell.left + side, update.right});
        const float bottom = std::min({std::ceil(second.y) + 1, cell.top + side, update.bottom});
        if (left < right && top < bottom)
            image->CopyFromGraphics(graphics, left, top, right, bottom, left - cell.left, top - cell.top);
    }
    // On the pixels around the page's own (through their centres).
    graphics->DrawRectangle(first.x - 0.5f, first.y - 0.5f, second.x + 0.5f, second.y + 0.5f, m_args.frame, 0.0f, 0, 0);
    // A connected interactive device draws its picture over the current page.
    YDKPtr<YCSDevice> device;
    if (m_pManager->GetInteractiveDevice(&device) && !device.IsNull() && device->IsConnected() &&
        page->GetId() == m_document->GetCurrentPageId())
    {
        YDKPtr<YOSRectShape> outline;
        YDKPtr<YOSTransform> units, shown;
        if (g_oGeometryFactory->CreateRectShape(first.x - 1, first.y - 1, second.x, second.y, nullptr, &outline))
            graphics->SetClipPath(outline, YGS_CLIP_REPLACE);
        if (g_oGeometryFactory->CreateScaling(20.0, 20.0, &units) && !units.IsNull())
        {
            // The order counts: first the units, then the fit into the cell, and last the
            // transform the graphics already has.
            units->Append(fit);
            if (graphics->GetTransform(&shown) && !shown.IsNull())
                units->Append(shown);
            graphics->SetTransform(units);
            device->Draw(graphics, 0);
        }
    }
    graphics->RestoreState();
}

// The returned pointer is lent by the cache and holds only while its entry stays there. Null means
// that no picture could be made; the caller then draws the outline alone.
YGSOffScreenGraphics* YSAMultiPageWindow::_ThumbnailImage(YOMPage* page, int32_t size)
{
    if (size <= 0 || g_oGraphicsFactory.IsNull())
        return nullptr;
    Thumbnail& kept = m_thumbnails[page->GetId()];
    // Stamped before the early return, so that a picture used again without drawing also counts as
    // recently shown.
    kept.shown = m_nPaints;
    if (!kept.image.IsNull() && kept.size == size && !kept.stale)
        return kept.image;
    // The cell's square with its right and bottom edge pixels.
    const uint32_t side = static_cast<uint32_t>(size) + 1;
    // A new surface is made only for a new size. A picture that is merely stale is drawn again on
    // the surface it has.
    if (kept.image.IsNull() || kept.size != size)
    {
        kept.image.Release();
        kept.size = size;
        if (!g_oGraphicsFactory->CreateOffScreenGraphics(side, side, &kept.image) || kept.image.IsNull())
            return nullptr;
    }
    YGSOffScreenGraphics* image = kept.image;
    image->BeginDraw();
    // A surface used again still shows the old picture, so it is filled before the page is drawn.
    // A page that cannot be fitted leaves just this background.
    image->FillRectangle(0, 0, static_cast<float>(side), static_cast<float>(side), m_args.background);
    const YOSRECT bounds = GetObjectBounds(page);
    YDKPtr<YOSTransform> fit = FitRectPreservingAspect(bounds.left, bounds.top, bounds.right, bounds.bottom, 0, 0,
                                                       static_cast<float>(size), static_cast<float>(size));
    if (!fit.IsNull())
    {
        // The picture has its own fit, starting at 0, 0 and not at the cell, so it stays valid
        // when Layout moves the cell without changing its size.
        image->SetTransform(fit);
        image->SetAntialias(1);
        page->Draw(image, 0);
        // The surface is kept, so the transform is taken off; otherwise the next fill could be
        // measured in page units instead of pixels.
        image->SetTransform(nullptr);
    }
    image->EndDraw();
    kept.stale = false;
    ++m_nThumbnailsDrawn;
    // The pictures shown longest ago go when the kept ones grow too large.
    size_t bytes = 0;
    // Counts 4 bytes for each pixel of the square and its extra edge: a size of 159 gives 160 *
    // 160 * 4 = 102400.
    for (const auto& entry : m_thumbnails)
        if (!entry.second.image.IsNull())
            bytes += static_cast<size_t>(entry.second.size + 1) * static_cast<size_t>(entry.second.size + 1) * 4;
    while (bytes > YSA_SORTER_CACHE_BYTES)
    {
        auto oldest = m_thumbnails.end();
        // The picture just drawn is left out, because it is about to be returned. If it alone is
        // over the limit, no candidate is found and the loop ends.
        for (auto it = m_thumbnails.begin(); it != m_thumbnails.end(); ++it)
            if (!it->second.image.IsNull() && it->second.image.Get() != image &&
                (oldest == m_thumbnails.end() || it->second.shown < oldest->second.shown))
                oldest = it;
        if (oldest == m_thumbnails.end())
            break;
        // The size must be subtracted before the erase, after which the iterator no longer refers
        // to an entry.
        bytes -= static_cast<size_t>(oldest->second.size + 1) * static_cast<size_t>(oldest->second.size + 1) * 4;
        m_thumbnails.erase(oldest);
    }
    return image;
}

// Drops the pictures of pages that no longer have a cell. Without this they would stay until the
// size limit pushed them out.
void YSAMultiPageWindow::_PruneThumbnails()
{
    for (auto it = m_thumbnails.begin(); it != m_thumbnails.end();)
    {
        const uint32_t id = it->first;
        const bool listed = std::any_of(m_cells.begin(), m_cells.end(),
                                        [id](const YSA_PAGE_INFO& cell) { return cell.pageId == id; });
        // erase returns the entry after the removed one, so the loop goes on without using an
        // iterator that is no longer valid.
        it = listed ? std::next(it) : m_thumbnails.erase(it);
    }
}
