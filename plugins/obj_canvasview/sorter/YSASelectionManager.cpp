/*
 * Turns a window's input into selection, drag and drop decisions, and leaves the item rectangles
 * and the actual changes to a callback. OnEvent is the entry: it filters events by type and
 * sender, maps points through the callback's transform and hands them to the pointer, key, menu or
 * drop handlers. These edit a sorted list of selected indices, a focus index and an insertion
 * index, then notify the callback and ask it to redraw; Draw reads the same state. An outgoing
 * drag runs a nested loop inside StartDrag, so this object's own drop handlers may run before
 * StartDrag returns. They recognise that case by m_bDraggingOut.
 */
#include "YSASelectionManager.h"

#include <algorithm>
#include <cmath>

#include "YDKGeometry.h"
#include "YDKWindow.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMDocumentManager.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMView.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSDataTransfer.h"

namespace
{
constexpr uint8_t kSelKeyActivate = 74;
constexpr uint8_t kSelKeyEnd = 92;
constexpr uint8_t kSelKeyHome = 93;
constexpr uint8_t kSelKeyBack = 100;
constexpr uint8_t kSelKeyUp = 101;
constexpr uint8_t kSelKeyForward = 102;
constexpr uint8_t kSelKeyDown = 103;
constexpr uint32_t kSelKeyShift = 78;
constexpr uint32_t kSelKeyCtrl = 79;
// Serves both the rubber band and Highlight, and both directions must exceed it. A band of 4 by 50
// units is neither drawn nor taken as a band when the button is released; it counts as a click.
constexpr float kSelBandMinimum = 4.0f;
constexpr uint32_t kSelMenuFlags = 0x10001000;

bool SelNear(float a, float b)
{
    return std::fabs(a - b) < YDK_GEOMETRY_TOLERANCE;
}

// Counts the distinct values within the tolerance.
uint32_t SelDistinctCount(std::vector<float> values)
{
    // Sorting puts near values side by side, so comparing each with its predecessor is enough. For
    // example 20, 140, 20, 140 becomes 20, 20, 140, 140 and counts as 2.
    std::sort(values.begin(), values.end());
    uint32_t count = 0;
    for (size_t i = 0; i < values.size(); ++i)
        if (i == 0 || !SelNear(values[i], values[i - 1]))
            ++count;
    return count;
}
} // namespace

// Without a window or an event factory the constructor returns early and registers no listener, so
// m_pListener has to be checked wherever it is used.
YSASelectionManager::YSASelectionManager(YOMView* owner, YWSWindow* window, YOMSelectionManagerCallback* callback,
                                         const YSA_SELECTION_MANAGER_ARGS& args)
    : m_pOwner(owner), m_pWindow(window), m_pCallback(callback), m_args(args)
{
    m_droppedObjects = YOMNewList();
    if (m_pWindow == nullptr || g_oEventFactory.IsNull())
        return;
    // OnEvent compares this number with that of each event, and treats 0 as not registered.
    m_nWindowEventType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    if (g_oEventFactory->CreateEventListener(this, 0, &m_pListener))
        m_pWindow->AddCallback(m_pListener);
}

YSASelectionManager::~YSASelectionManager()
{
    if (m_pListener != nullptr)
    {
        // The listener is taken off the window before its reference is released, so the window
        // does not go on calling a manager that is being destroyed.
        if (m_pWindow != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        m_pListener->Release();
    }
}

YOSBOOL YSASelectionManager::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMSelectionManager>(this, id, out);
}

uint32_t YSASelectionManager::GetSelectedCount()
{
    return static_cast<uint32_t>(m_selection.size());
}

int32_t YSASelectionManager::GetSelectedItem(uint32_t position)
{
    return position < m_selection.size() ? static_cast<int32_t>(m_selection[position]) : -1;
}

YOSBOOL YSASelectionManager::IsSelected(uint32_t index)
{
    // The binary search depends on m_selection being sorted and free of duplicates. Select keeps
    // it so; code that fills the list in another way must do the same.
    return std::binary_search(m_selection.begin(), m_selection.end(), index) ? 1 : 0;
}

// Leaves the insertion index alone, so an empty selection still has a place for the insertion mark
// and for arrow keys to start from.
void YSASelectionManager::ClearSelection()
{
    m_selection.clear();
    m_nFocus = -1;
}

void YSASelectionManager::Select(uint32_t index)
{
    // The focus moves even when the item is already selected. Callers that select several items
    // rely on this: the item passed to the last Select call ends up with the focus.
    m_nFocus = static_cast<int32_t>(index);
    auto at = std::lower_bound(m_selection.begin(), m_selection.end(), index);
    if (at != m_selection.end() && *at == index)
        return;
    if (at == m_selection.end())
    {
        m_selection.push_back(index);
        // The insertion point follows the largest selected index.
        m_nInsertion = index + 1;
        return;
    }
    // An index that lands in front of a larger one leaves the insertion index as it is. With 2 and
    // 5 selected, selecting 7 appends it and sets the insertion index to 8; selecting 3 afterwards
    // gives 2, 3, 5, 7 and the index stays 8.
    m_selection.insert(at, index);
}

void YSASelectionManager::Deselect(uint32_t index)
{
    auto at = std::lower_bound(m_selection.begin(), m_selection.end(), index);
    if (at != m_selection.end() && *at == index)
        m_selection.erase(at);
    // The insertion index goes back to the start only when the last selected item is gone. The
    // focus index is not touched here.
    if (m_selection.empty())
        m_nInsertion = 0;
}

// The stored focus index can outlive its item, because items may go after it was set. It is
// therefore checked against the present count on each call, and -1 means no usable focus.
int32_t YSASelectionManager::GetFocusItem()
{
    if (m_nFocus < 0 || static_cast<uint32_t>(m_nFocus) >= m_pCallback->GetItemCount())
        return -1;
    return m_nFocus;
}

uint32_t YSASelectionManager::GetInsertionIndex()
{
    // The stored index may be stale or past the end. The item count itself is a valid answer and
    // means behind the last item.
    return std::min(m_nInsertion, m_pCallback->GetItemCount());
}

void YSASelectionManager::SetInsertionIndex(uint32_t index)
{
    m_nInsertion = index;
}

// Scrolls each visible bar just far enough to show the item with its spacing, and leaves hidden or
// missing bars alone.
void YSASelectionManager::EnsureVisible(uint32_t index)
{
    if (m_pWindow == nullptr)
        return;
    const YOSRECT rect = m_pCallback->GetItemRect(index);
    struct Axis
    {
        uint32_t kind;
        float low;
        float high;
        float spacing;
    };
    const Axis axes[] = {{YWS_SCROLL_BAR_VERTICAL, rect.top, rect.bottom, m_args.verticalSpacing},
                         {YWS_SCROLL_BAR_HORIZONTAL, rect.left, rect.right, m_args.horizontalSpacing}};
    for (const Axis& axis : axes)
    {
        YDKPtr<YWSScrollBar> bar;
        if (!m_pWindow->GetScrollBar(axis.kind, &bar) || bar.IsNull() || !bar->IsVisible())
            continue;
        const float position = bar->GetPosition();
        const float page = bar->GetPageSize();
        // The far edge is tested first, so an item larger than the page is aligned by its bottom
        // or right edge. With position 0, page size 300, an item ending at 420 and a spacing of
        // 20, the new position is 420 + 20 - 300 = 140. The cast drops fractions, which keeps
        // positions whole.
        if (axis.high + axis.spacing > position + page)
            bar->SetPosition(static_cast<float>(static_cast<int32_t>(axis.high + axis.spacing - page)));
        else if (axis.low - axis.spacing < position)
            bar->SetPosition(static_cast<float>(static_cast<int32_t>(axis.low - axis.spacing)));
    }
    m_pWindow->Invalidate(1, nullptr);
}

// Expects a point in the coordinates of GetItemRect, so window points go through MapPoint first.
// The first item that contains the point wins, and -1 means none.
int32_t YSASelectionManager::HitTest(float x, float y)
{
    const uint32_t count = m_pCallback->GetItemCount();
    const bool list = (m_args.layoutFlags & YSA_SELECTION_LIST_LAYOUT) != 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSRECT r = m_pCallback->GetItemRect(i);
        if (list)
        {
            // In a list the strip beside an item, as wide as the horizontal spacing, counts as the
            // item too.
            r.left -= m_args.horizontalSpacing;
            r.right += m_args.horizontalSpacing;
        }
        if (YDKPointInRect(x, y, r))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Returns a gap, not an item: 0 is before the first item and the item count is behind the last.
uint32_t YSASelectionManager::InsertionIndexAt(float x, float y)
{
    const uint32_t count = m_pCallback->GetItemCount();
    const bool list = (m_args.layoutFlags & YSA_SELECTION_LIST_LAYOUT) != 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const YOSRECT r = m_pCallback->GetItemRect(i);
        if (list)
        {
            // A list looks at y alone. With items at 20 to 120 and 160 to 260 and a spacing of 20,
            // y = 10 gives 0, y = 100 or 130 gives 1 because it is within reach of the first item,
            // and y = 150 gives 1 because the second item starts below it.
            if (r.top > y)
                return i;
            if (y < r.bottom + m_args.verticalSpacing)
                return i + 1;
            continue;
        }
        // In a grid y picks the row first and x then picks the gap within it. A point that lies in
        // no row falls through the loop and gives the item count.
        if (!(r.top < y && y < r.bottom))
            continue;
        if (r.left > x)
            return i;
        if (x < r.right + m_args.horizontalSpacing)
            return i + 1;
    }
    return count;
}

void YSASelectionManager::Changed()
{
    m_pCallback->OnSelectionChanged();
    m_pCallback->Redraw();
}

void YSASelectionManager::SelectOnly(uint32_t index)
{
    // Clearing first makes Select take its append path, so the insertion index follows as well.
    // SelectOnly(3) leaves item 3 selected and focused and the insertion index at 4.
    ClearSelection();
    Select(index);
}

bool YSASelectionManager::IsKeyHeld(uint32_t code)
{
    return !g_oWindowSystem.IsNull() && (g_oWindowSystem->IsKeyDown(code) & YWS_KEY_HELD) != 0;
}

bool YSASelectionManager::CreateDragData(YWSDataObject** out)
{
    return !g_oWindowFactory.IsNull() && g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, out);
}

// Blocks until the drag is over and returns the resulting effect. The owner's document manager
// runs the drag when there is one, otherwise the window does; 0 means nothing was dropped or there
// is no window.
uint32_t YSASelectionManager::RunDrag(YWSDataObject* data, uint32_t allowed)
{
    if (m_pWindow == nullptr)
        return 0;
    YDKPtr<YOMDocumentManager> manager;
    if (m_pOwner != nullptr && m_pOwner->GetDocumentManager(&manager) && !manager.IsNull())
        return manager->DoDragDrop(m_pWindow, data, allowed);
    return m_pWindow->DoDragDrop(data, allowed);
}

void YSASelectionManager::OnPointerPress(uint8_t button, float x, float y)
{
    // A second press while a button is still down first finishes the earlier one at its last
    // point. Otherwise a rubber band would be left open and its base selection overwritten.
    if (m_bButtonDown)
        OnPointerRelease(YWS_BUTTON_LEFT, m_lastPoint.x, m_lastPoint.y);
    m_bButtonDown = true;
    m_lastPoint = {x, y};
    const bool ctrl = IsKeyHeld(kSelKeyCtrl);
    const bool shift = IsKeyHeld(kSelKeyShift);

    const int32_t hit = HitTest(x, y);
    if (hit < 0)
    {
        m_bRubberBand = true;
        m_bandStart = m_bandCurrent = {x, y};
        m_baseSelection.clear();
        if (!ctrl && !shift)
            ClearSelection();
        // The snapshot is taken after the clearing above, so a plain band starts from nothing
        // while Ctrl or Shift keeps what was selected. Every later move works from this snapshot.
        m_baseSelection = m_selection;
        // The selection is still provisional while the band is open, so the callback hears
        // OnSelectionChanging here and OnSelectionChanged only at the release.
        m_pCallback->OnSelectionChanging();
        m_pCallback->Redraw();
        return;
    }
    const uint32_t item = static_cast<uint32_t>(hit);
    if (button == YWS_BUTTON_LEFT)
    {
        // Pressing an item that is already selected changes nothing yet, because the press may
        // begin a drag of the whole selection. The release narrows it to that item. Ctrl is
        // likewise settled at the release.
        if (!ctrl && !shift && !IsSelected(item))
            SelectOnly(item);
        else if (shift && !IsSelected(item))
        {
            // The range runs from the focus item, or from item 0 without one, and replaces the
            // earlier selection. With focus 2 and a press on 5 the loop selects 3, 4 and 5.
            const int32_t focus = GetFocusItem();
            const uint32_t anchor = focus < 0 ? 0 : static_cast<uint32_t>(focus);
            m_selection.clear();
            if (anchor < item)
                for (uint32_t i = anchor + 1; i <= item; ++i)
                    Select(i);
            else
                for (uint32_t i = anchor; i-- > item;)
                    Select(i);
            // The anchor is selected last so that it keeps the focus. The next Shift press then
            // measures from the same item again.
            Select(anchor);
        }
        Changed();
    }
    else if (button == YWS_BUTTON_RIGHT)
    {
        // A right press inside the selection keeps all of it, so a context menu or a right-button
        // drag applies to every selected item.
        if (!IsSelected(item))
            SelectOnly(item);
        Changed();
    }
}

void YSASelectionManager::OnPointerMove(float x, float y)
{
    if (!m_bButtonDown)
        return;
    m_lastPoint = {x, y};
    m_nInsertion = InsertionIndexAt(x, y);
    const bool ctrl = IsKeyHeld(kSelKeyCtrl);
    if (m_bRubberBand)
    {
        m_bandCurrent = {x, y};
        const YOSRECT band = YDKNormalizeRect(m_bandStart.x, m_bandStart.y, x, y);
        // The selection is rebuilt from the snapshot on each move, so items drop out again when
        // the band shrinks.
        m_selection.clear();
        const uint32_t count = m_pCallback->GetItemCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            // With 1 and 2 in the snapshot and a band that meets 2 and 3, the result is 1 and 3
            // with Ctrl and 1, 2 and 3 without it.
            const bool meets = YDKRectsIntersect(m_pCallback->GetItemRect(i), band);
            const bool wasSelected = std::binary_search(m_baseSelection.begin(), m_baseSelection.end(), i);
            // Ctrl toggles the items under the band.
            if (wasSelected ? !(ctrl && meets) : meets)
                Select(i);
        }
        m_pCallback->OnSelectionChanging();
        m_pCallback->Redraw();
        return;
    }
    const int32_t hit = HitTest(x, y);
    if (ctrl && hit >= 0 && !IsSelected(static_cast<uint32_t>(hit)))
    {
        Select(static_cast<uint32_t>(hit));
        Changed();
    }
    // Moving about over items does not start a drag. It starts once the pointer reaches a point
    // outside all items while something is selected.
    if (hit >= 0 || m_selection.empty())
        return;
    StartDrag();
}

void YSASelectionManager::StartDrag()
{
    // The press ends here, before the nested loop, so later moves cannot start a second drag and a
    // late release is ignored.
    m_bButtonDown = false;
    YDKPtr<YWSDataObject> data;
    if (!CreateDragData(&data))
        return;
    const uint32_t allowed = m_pCallback->BeginDrag(data);
    // The flag covers exactly the time of the nested loop. The drop handlers that run inside it
    // use the flag to tell our own items from foreign ones.
    m_bDraggingOut = true;
    const uint32_t effect = RunDrag(data, allowed);
    m_bDraggingOut = false;
    // Effect 2 is a move that was taken elsewhere, so the originals must go. A move onto this same
    // window is done by OnDrop, which reports 0 and so avoids this deletion. EndDrag comes last
    // because it closes what BeginDrag opened.
    if (effect == 2)
        m_pCallback->DeleteDraggedItems();
    m_pCallback->EndDrag(data);
}

void YSASelectionManager::OnPointerRelease(uint8_t button, float x, float y)
{
    if (!m_bButtonDown)
        return;
    m_lastPoint = {x, y};
    const bool ctrl = IsKeyHeld(kSelKeyCtrl);
    const bool shift = IsKeyHeld(kSelKeyShift);
    if (m_bRubberBand)
    {
        const YOSRECT band = YDKNormalizeRect(m_bandStart.x, m_bandStart.y, m_bandCurrent.x, m_bandCurrent.y);
        // Measured before the band's points are reset below.
        const bool real = band.right - band.left > kSelBandMinimum && band.bottom - band.top > kSelBandMinimum;
        // Cleared before the callback is told, so a draw that follows no longer shows the band.
        m_bRubberBand = false;
        Changed();
        m_bandStart = m_bandCurrent = {0, 0};
        m_baseSelection.clear();
        // A real band ends the gesture here. A smaller one falls through and is handled as a
        // click.
        if (real)
        {
            m_bButtonDown = false;
            return;
        }
    }
    if (button == YWS_BUTTON_LEFT)
    {
        const int32_t hit = HitTest(x, y);
        if (hit >= 0)
        {
            const uint32_t item = static_cast<uint32_t>(hit);
            // Ctrl toggles the item. A plain release on a selected item narrows the selection to
            // it, the step the press put off. A Shift range stays as the press made it.
            if (ctrl && !shift)
            {
                if (IsSelected(item))
                    Deselect(item);
                else
                    Select(item);
            }
            else if (!ctrl && !shift && IsSelected(item))
                SelectOnly(item);
        }
        Changed();
    }
    m_bButtonDown = false;
}

void YSASelectionManager::OnDoubleClick(uint8_t button, float x, float y)
{
    if (button != YWS_BUTTON_LEFT)
        return;
    const int32_t hit = HitTest(x, y);
    if (hit >= 0)
        m_pCallback->OnItemActivate(static_cast<uint32_t>(hit));
}

void YSASelectionManager::OnFocusChange()
{
    if (m_pWindow == nullptr)
        return;
    // The release may never reach a window that has lost the focus, so the press is ended here at
    // its last known point.
    if (!m_pWindow->HasFocus() && m_bButtonDown)
        OnPointerRelease(YWS_BUTTON_LEFT, m_lastPoint.x, m_lastPoint.y);
    // Draw picks active or inactive colours by the window's focus, so a change of focus needs a
    // repaint.
    m_pWindow->Invalidate(1, nullptr);
}

void YSASelectionManager::OnContextMenuRequest(float x, float y)
{
    m_bButtonDown = false;
    // The point (-1, -1) marks a request from the keyboard, which has no position of its own.
    if (SelNear(x, -1) && SelNear(y, -1))
    {
        // From the keyboard: a point inside the first visible selected item.
        x = y = 0;
        YOSRECT visible{0, 0, 0, 0};
        bool haveVisible = false;
        if (m_pWindow != nullptr)
        {
            float w = 0, h = 0;
            m_pWindow->GetClientSize(&w, &h);
            visible = {0, 0, w, h};
            haveVisible = true;
            YDKPtr<YWSWindow> child(m_pWindow);
            float offsetX = 0, offsetY = 0;
            // Walks up the parents and cuts the visible area down to what each one shows, in this
            // window's coordinates. For a window at (10, -50) in a parent of 200 by 300 the parent
            // covers (-10, 50) to (190, 350).
            for (;;)
            {
                float px = 0, py = 0;
                child->GetPosition(&px, &py);
                offsetX += px;
                offsetY += py;
                YDKPtr<YWSWindow> parent;
                if (!child->GetParent(&parent) || parent.IsNull())
                    break;
                float pw = 0, ph = 0;
                parent->GetClientSize(&pw, &ph);
                visible = YDKIntersectRect(visible, YOSRECT{-offsetX, -offsetY, pw - offsetX, ph - offsetY});
                child = parent;
            }
        }
        bool found = false;
        for (uint32_t index : m_selection)
        {
            const YOSRECT r = m_pCallback->GetItemRect(index);
            if (haveVisible && !YDKRectsIntersect(r, visible))
                continue;
            const YOSPOINT centre = YDKGetRectCenter(r.left, r.top, r.right, r.bottom);
            // The centre is preferred. The corners follow because an item that is only partly
            // shown may have its centre hidden. If no selected item offers a visible point, the
            // menu opens at (0, 0).
            const YOSPOINT candidates[] = {
                centre, {r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
            for (const YOSPOINT& p : candidates)
                if (!haveVisible || YDKPointInRect(p.x, p.y, visible))
                {
                    x = p.x;
                    y = p.y;
                    found = true;
                    break;
                }
            if (found)
                break;
        }
    }
    m_pCallback->OnContextMenu(x, y);
}

// Derives the columns from the items' left edges, so the callback need not report its layout. The
// result is at least 1, even without items, which lets ArrowKey use it as a step.
uint32_t YSASelectionManager::ColumnCount()
{
    const uint32_t count = m_pCallback->GetItemCount();
    std::vector<float> lefts;
    lefts.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        lefts.push_back(m_pCallback->GetItemRect(i).left);
    return std::max<uint32_t>(1, SelDistinctCount(lefts));
}

bool YSASelectionManager::SelectionIsRun() const
{
    // The indices are sorted and distinct, so comparing the span with the count is enough. 3, 4, 5
    // spans 3 and has 3 entries; 3, 5 spans 3 but has 2, so it is no run.
    return m_selection.empty() || m_selection.back() - m_selection.front() + 1 == m_selection.size();
}

void YSASelectionManager::OnKey(uint8_t key)
{
    const uint32_t count = m_pCallback->GetItemCount();
    switch (key)
    {
    case kSelKeyActivate:
        if (GetFocusItem() != -1)
            m_pCallback->OnItemActivate(static_cast<uint32_t>(GetFocusItem()));
        return;
    case kSelKeyEnd:
    case kSelKeyHome:
    {
        if (count == 0)
            return;
        const uint32_t target = key == kSelKeyEnd ? count - 1 : 0;
        SelectOnly(target);
        EnsureVisible(target);
        Changed();
        return;
    }
    case kSelKeyBack:
    case kSelKeyUp:
    case kSelKeyForward:
    case kSelKeyDown:
        // An arrow key would rewrite the selection in the middle of a press, band or drag. The
        // check for an empty list also protects ArrowKey, which uses the count minus one as an
        // index.
        if (m_bButtonDown || m_bRubberBand || m_bDraggingOut || count == 0)
            return;
        ArrowKey(key, IsKeyHeld(kSelKeyShift));
        return;
    default:
        return;
    }
}

// Works out the item to go to (target) and the item the move starts from (anchor), then either
// selects the target alone or, with Shift, stretches or shrinks a run. A move past either end
// returns without any change.
void YSASelectionManager::ArrowKey(uint8_t key, bool shift)
{
    const uint32_t n = m_pCallback->GetItemCount();
    const uint32_t columns = ColumnCount();
    int64_t target = 0;
    int64_t anchor = 0;
    if (!m_selection.empty())
    {
        // A focus item past the end (items went since) counts as the last.
        int64_t d = m_nFocus < 0 ? -1 : std::min<int64_t>(m_nFocus, n - 1);
        // Without a focus the largest selected index is the starting point, limited to the last
        // item.
        if (d < 0)
            d = m_selection.back() < n ? m_selection.back() : n - 1;
        switch (key)
        {
        case kSelKeyBack:
            if ((n == 1 && columns == 1) || d == 0)
                return;
            target = d - 1;
            break;
        case kSelKeyForward:
            if ((n == 1 && columns == 1) || d == static_cast<int64_t>(n) - 1)
                return;
            target = d + 1;
            break;
        // Up and down step by a whole row. With 3 columns and 6 items, up from item 4 goes to 1,
        // while down would reach 7 and is ignored.
        case kSelKeyUp:
            if (d < columns)
                return;
            target = d - columns;
            break;
        default:
            target = d + columns;
            if (target >= n)
                return;
            break;
        }
        anchor = d;
    }
    else if (!m_args.showInsertionMark)
    {
        // With nothing selected and no insertion mark to start from, any arrow key selects the
        // first item, with or without Shift.
        target = 0;
        shift = false;
        anchor = 0;
    }
    else
    {
        // Here d is a gap, not an item: gap 2 lies between items 1 and 2, so back selects item 1
        // and forward selects item 2.
        const int64_t d = GetInsertionIndex();
        anchor = d;
        switch (key)
        {
        case kSelKeyBack:
            shift = false;
            if (d == 0)
                return;
            target = d - 1;
            break;
        case kSelKeyForward:
            shift = false;
            if (d == static_cast<int64_t>(n))
                return;
            target = d;
            break;
        case kSelKeyUp:
            if (d < columns)
                return;
            target = d - columns;
            // The item just before the gap starts the run. From gap 3 with 3 columns, Shift and up
            // selects items 2, 1 and 0.
            anchor = d - 1;
            break;
        default:
            if (d >= static_cast<int64_t>(n))
                return;
            target = d;
            break;
        }
    }

    if (!shift)
        SelectOnly(static_cast<uint32_t>(target));
    else
    {
        // Shift can only extend a run without holes, so a scattered selection is first reduced to
        // the anchor.
        if (!SelectionIsRun())
        {
            ClearSelection();
            Select(static_cast<uint32_t>(anchor));
        }
        // The fixed end is the one opposite the focus. With 2 to 4 selected and the focus on 4,
        // forward keeps 2 and gives 2 to 5, and back gives 2 to 3. With the focus on 2, forward
        // keeps 4 and gives 3 to 4.
        int64_t fixed = anchor;
        if (m_selection.size() > 1)
        {
            const int64_t first = m_selection.front();
            const int64_t last = m_selection.back();
            if (key == kSelKeyBack || key == kSelKeyUp)
                fixed = anchor > first ? first : last;
            else
                fixed = (first != last && anchor < last) ? last : std::min(first, anchor);
        }
        ClearSelection();
        Select(static_cast<uint32_t>(fixed));
        const int64_t step = target >= fixed ? 1 : -1;
        // Walking from the fixed end to the target makes the target the last item selected, so it
        // takes the focus and the next key press continues from there.
        for (int64_t i = fixed; i != target;)
        {
            i += step;
            Select(static_cast<uint32_t>(i));
        }
    }
    EnsureVisible(static_cast<uint32_t>(target));
    Changed();
}

// Converts a window point into the coordinates of the items. Without a transform it leaves the
// point unchanged and returns false, and OnEvent then goes on with the unmapped point.
bool YSASelectionManager::MapPoint(float& x, float& y)
{
    YDKPtr<YOSTransform> transform;
    if (!m_pCallback->GetPointTransform(&transform) || transform.IsNull())
        return false;
    YOSPOINT p{x, y};
    transform->TransformPoint(p);
    x = p.x;
    y = p.y;
    return true;
}

void YSASelectionManager::OnEvent(YOSEvent* event)
{
    if (event == nullptr || m_nWindowEventType == 0)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != m_nWindowEventType)
        return;
    const YWS_EVENT_RECORD* record = YWSEventRecord(event);
    if (record == nullptr)
        return;
    const uint32_t group = YOSEventGroup(id);
    const uint32_t code = YOSEventCode(id);
    // The drag and the menus run nested loops in which the view's host may
    // let go of the view (and so of this manager): both stay until the
    // event is done.
    YDKPtr<YOMView> holdOwner(m_pOwner);
    YDKPtr<YSASelectionManager> holdSelf(this);
    // The menu's own command must be caught before the sender test below, which drops everything
    // that does not come from m_pWindow. The result pointer is set only while ShowDragDropMenu is
    // tracking its menu.
    if (m_pDragMenu != nullptr && record->sender == m_pDragMenu && group == YWS_GROUP_PAINT &&
        code == YWS_EVENT_COMMAND)
    {
        if (m_pDragMenuResult != nullptr)
            *m_pDragMenuResult = static_cast<uint16_t>(record->command.command & 0xFFFF);
        return;
    }
    if (record->sender != m_pWindow)
        return;
    if (group == YWS_GROUP_PAINT && code == YWS_EVENT_COMMAND)
    {
        // The menu's choice reaches the window that tracks it.
        if (m_pDragMenuResult != nullptr)
            *m_pDragMenuResult = static_cast<uint16_t>(record->command.command & 0xFFFF);
        return;
    }
    if (group == YWS_GROUP_WINDOW && code == YWS_EVENT_FOCUS_CHANGED)
    {
        OnFocusChange();
        return;
    }
    if (group == YWS_GROUP_DROP)
    {
        const YWS_DROP_PAYLOAD& drop = record->drop;
        auto* data = static_cast<YWSDataObject*>(drop.data.value);
        float dx = drop.mouse.x;
        float dy = drop.mouse.y;
        MapPoint(dx, dy);
        switch (code)
        {
        case 0:
            OnDropEnter(drop.mouse.button, dx, dy, data, drop.allowed, drop.effect);
            break;
        case 1:
            OnDropOver(dx, dy, data, drop.allowed, drop.effect);
            break;
        case 2:
            OnDropLeave(drop.effect);
            break;
        case 3:
            OnDrop(drop.mouse.button, dx, dy, data, drop.allowed, drop.effect);
            break;
        case 4:
            // Feedback: the arrow while something of ours may land here.
            if (!m_pCallback->IsDropDisabled() && !IsKeyHeld(kSelKeyCtrl) && m_bDropOver && m_pWindow != nullptr)
            {
                m_pWindow->SetCursor(nullptr, 0, 0);
                if (drop.effect != nullptr)
                    *drop.effect = 2;
            }
            break;
        default:
            break;
        }
        return;
    }
    if (group != YWS_GROUP_INPUT)
        return;
    if (code == YWS_EVENT_KEY_DOWN)
    {
        OnKey(record->key.key);
        return;
    }
    float x = record->mouse.x;
    float y = record->mouse.y;
    const uint8_t button = record->mouse.button;
    switch (code)
    {
    case YWS_EVENT_MOUSE_MOVE:
        MapPoint(x, y);
        OnPointerMove(x, y);
        break;
    case YWS_EVENT_MOUSE_DOWN:
        MapPoint(x, y);
        OnPointerPress(button, x, y);
        break;
    case YWS_EVENT_MOUSE_UP:
        MapPoint(x, y);
        OnPointerRelease(button, x, y);
        break;
    case YWS_EVENT_BUTTON:
        if (button == YWS_BUTTON_CONTEXT_MENU)
        {
            // A keyboard request (-1, -1) is not mapped.
            if (!(SelNear(x, -1) && SelNear(y, -1)))
                MapPoint(x, y);
            OnContextMenuRequest(x, y);
        }
        break;
    case YWS_EVENT_DOUBLE_CLICK:
        MapPoint(x, y);
        OnDoubleClick(button, x, y);
        break;
    default:
        break;
    }
}

void YSASelectionManager::Highlight(YGSGraphics* graphics, const YOSRECT& rect, uint32_t fill, uint32_t border)
{
    const YOSRECT r = YDKNormalizeRect(rect);
    if (r.right - r.left <= kSelBandMinimum || r.bottom - r.top <= kSelBandMinimum)
        return;
    graphics->FillRectangle(r.left, r.top, r.right, r.bottom, fill);
    graphics->DrawRectangle(r.left, r.top, r.right, r.bottom, border, 1.0f, 0, 0);
}

float YSASelectionManager::ClientWidth()
{
    float w = 0, h = 0;
    // Infinity as the fallback makes the limit in GetInsertionMark harmless when the size is
    // unknown, since the smaller value wins there.
    if (m_pWindow == nullptr || !m_pWindow->GetClientSize(&w, &h))
        return INFINITY;
    return w;
}

bool YSASelectionManager::GetInsertionMark(YOSPOINT line[2])
{
    const uint32_t n = m_pCallback->GetItemCount();
    if (n == 0)
        return false;
    const uint32_t k = GetInsertionIndex();
    // Behind the last item there is no rectangle to measure from, so the last item's own is used.
    const YOSRECT r = m_pCallback->GetItemRect(k < n ? k : n - 1);
    if ((m_args.layoutFlags & YSA_SELECTION_LIST_LAYOUT) == 0)
    {
        // The grid mark stands in the middle of the gap. With a last item ending at 580, a spacing
        // of 20 and a client width of 585, the mark would be at 590 and is held at 581.
        float x = r.left - m_args.horizontalSpacing / 2;
        // After the last item: never closer than 4 units to the right edge.
        if (k >= n)
            x = std::min(r.right + m_args.horizontalSpacing / 2, ClientWidth() - 4);
        line[0] = {x, r.top};
        line[1] = {x, r.bottom};
    }
    else
    {
        // Between list items the mark lies a full spacing above item k: a top of 160 and a spacing
        // of 20 give 140. Before the first item only half the spacing is used.
        float y = r.top - m_args.verticalSpacing;
        if (k == 0)
            y = r.top - m_args.verticalSpacing / 2;
        else if (k >= n)
            y = r.bottom + m_args.verticalSpacing;
        line[0] = {r.left, y};
        line[1] = {r.right, y};
    }
    // A line without length is reported as no mark, so DrawInsertionMark draws nothing.
    return !YDKPointsEqual(line[0], line[1]);
}

void YSASelectionManager::DrawInsertionMark(YGSGraphics* graphics)
{
    YOSPOINT line[2];
    if (GetInsertionMark(line))
        graphics->DrawLines(line, 2, m_args.activeBorder, 1.0f, 0, 0, 0, 0);
}

// Paints over the items in a fixed order: the callback's drop target, the selection, the target's
// highlight, the band and last the insertion mark.
void YSASelectionManager::Draw(YGSGraphics* graphics)
{
    if (graphics == nullptr)
        return;
    // In the target bits, 2 allows a drop onto an item and 1 a drop between items. Without a drag
    // over the window neither applies.
    const uint32_t targets = m_bDropOver ? m_pCallback->GetDropTargets(m_nDropFormat) : 0;
    int32_t dropTarget = -1;
    if ((targets & 2) != 0)
    {
        dropTarget = HitTest(m_lastPoint.x, m_lastPoint.y);
        if (dropTarget >= 0)
            m_pCallback->DrawDropTarget(graphics, static_cast<uint32_t>(dropTarget), m_lastPoint.x, m_lastPoint.y,
                                        m_droppedObjects, m_nDropFormat);
    }
    // While something is dragged over the window the selection takes the inactive colours, which
    // leaves the active ones to the drop target.
    const bool inactive = m_bDropOver || (m_pWindow != nullptr && !m_pWindow->HasFocus());
    for (uint32_t index : m_selection)
    {
        // The drop target is highlighted after this loop, so it is skipped here to avoid drawing
        // its fill twice.
        if (static_cast<int32_t>(index) == dropTarget)
            continue;
        uint32_t fill = m_args.activeFill;
        uint32_t border = m_args.activeBorder;
        // The colours are preset because the callback may leave them untouched. The inactive
        // colours override its choice.
        m_pCallback->GetSelectionColors(index, &fill, &border);
        if (inactive)
        {
            fill = m_args.inactiveFill;
            border = m_args.inactiveBorder;
        }
        const YOSRECT r = m_pCallback->GetItemRect(index);
        Highlight(graphics, YDKInflateRect(r.left, r.top, r.right, r.bottom, m_args.marginX, m_args.marginY), fill,
                  border);
    }
    if (dropTarget >= 0)
    {
        const YOSRECT r = m_pCallback->GetItemRect(static_cast<uint32_t>(dropTarget));
        Highlight(graphics, YDKInflateRect(r.left, r.top, r.right, r.bottom, m_args.marginX, m_args.marginY),
                  m_args.activeFill, m_args.activeBorder);
    }
    const YOSRECT band = YDKNormalizeRect(m_bandStart.x, m_bandStart.y, m_bandCurrent.x, m_bandCurrent.y);
    if (m_bRubberBand)
        Highlight(graphics, band, m_args.activeFill, m_args.activeBorder);
    if (!m_args.showInsertionMark)
        return;
    bool mark = false;
    if (m_bDropOver)
        mark = (targets & 1) != 0 && dropTarget < 0;
    else
    {
        // Outside a drop the mark shows only while nothing is selected. A band that is large
        // enough hides it, unless Ctrl or Shift is held.
        const bool bigBand = m_bRubberBand && band.right - band.left > kSelBandMinimum &&
                             band.bottom - band.top > kSelBandMinimum && !IsKeyHeld(kSelKeyCtrl) &&
                             !IsKeyHeld(kSelKeyShift);
        mark = m_selection.empty() && !bigBand;
    }
    if (mark)
        DrawInsertionMark(graphics);
}

// ---- drops

uint32_t YSASelectionManager::FindDropFormat(YWSDataObject* data, uint32_t acceptable)
{
    YOMClipboardManager* clipboard = YOMGlobals().clipboardManager.Get();
    return clipboard != nullptr && data != nullptr ? clipboard->GetDropFormat(data, acceptable) : 0;
}

// Can leave a list in the out pointer even when it returns false, so the caller releases it. The
// paste flag is written only on success.
bool YSASelectionManager::PasteDropped(YWSDataObject* data, YOSList** out, uint8_t* pasteFlag)
{
    YOMClipboardManager* clipboard = YOMGlobals().clipboardManager.Get();
    YOSBOOL fromFiles = 0;
    if (clipboard == nullptr || data == nullptr ||
        !clipboard->Paste(data, nullptr, m_pCallback->GetDropFormats(), m_pCallback->GetPasteOptions(), out,
                          &fromFiles, nullptr))
        return false;
    *pasteFlag = fromFiles;
    return true;
}

bool YSASelectionManager::HaveDroppedObjects()
{
    return !m_droppedObjects.IsNull() && m_droppedObjects->GetCount() > 0;
}

void YSASelectionManager::ClearDragData(bool keepOwn)
{
    if (YOMClipboardManager* clipboard = YOMGlobals().clipboardManager.Get())
        clipboard->ClearDragData(keepOwn ? 1 : 0);
}

void YSASelectionManager::EmptyDropped()
{
    if (!m_droppedObjects.IsNull())
        m_droppedObjects->RemoveAll();
}

// Narrows what the source allows to a single effect. If copy and move are both allowed the answer
// is move, or copy with Ctrl held. With copyOnlyFromOutside a foreign drag loses the move, so one
// that allows nothing else gets none.
uint32_t YSASelectionManager::DropEffect(uint32_t allowed)
{
    if (m_args.copyOnlyFromOutside && !m_bDraggingOut)
        allowed &= ~static_cast<uint32_t>(YWS_DROP_MOVE);
    if ((allowed & (YWS_DROP_COPY | YWS_DROP_MOVE)) == 0 || m_nDropFormat == 0)
        return YWS_DROP_NONE;
    if ((allowed & YWS_DROP_MOVE) != 0)
        return (IsKeyHeld(kSelKeyCtrl) && (allowed & YWS_DROP_COPY) != 0) ? YWS_DROP_COPY : YWS_DROP_MOVE;
    return YWS_DROP_COPY;
}

// If drops between items are allowed, any point will do. Otherwise the point must hit an item and
// the callback must accept drops onto items.
bool YSASelectionManager::IsDropPlace(float x, float y)
{
    const uint32_t targets = m_pCallback->GetDropTargets(m_nDropFormat);
    if ((targets & 2) != 0 && HitTest(x, y) >= 0)
        return true;
    return (targets & 1) != 0;
}

void YSASelectionManager::OnDropEnter(uint8_t button, float x, float y, YWSDataObject* data, uint32_t allowed,
                                      uint32_t* effect)
{
    // A view that takes its drops itself takes the active role itself too
    // (and can give it back once the drop is done).
    if (m_pCallback->IsDropDisabled())
        return;
    YDKPtr<YOMDocumentManager> manager;
    if (m_pOwner != nullptr && m_pOwner->GetDocumentManager(&manager) && !manager.IsNull())
    {
        YDKPtr<YOMView> active;
        if (manager->GetActiveView(&active) && !active.IsNull() && active.Get() != m_pOwner)
            manager->SetActiveView(m_pOwner);
    }
    // Set before the early returns below, so a refused drag also counts as being over the window
    // until OnDropLeave or OnDrop clears it.
    m_bDropOver = true;
    EmptyDropped();
    m_nDropFormat = FindDropFormat(data, m_pCallback->GetDropFormats());
    if (m_nDropFormat == 0 && !m_bDraggingOut)
    {
        m_pCallback->Redraw();
        return;
    }
    m_nDropEffect = DropEffect(allowed);
    if (effect != nullptr)
        *effect = m_nDropEffect;
    if (m_nDropEffect == 0)
    {
        m_pCallback->Redraw();
        return;
    }
    m_lastPoint = {x, y};
    m_nInsertion = InsertionIndexAt(x, y);
    // Kept for OnDrop, which decides on the menu by this button and ignores its own button
    // argument.
    m_nDragButton = button;
    YOSList* pasted = nullptr;
    if (PasteDropped(data, &pasted, &m_nPasteFlag))
    {
        m_droppedObjects.Attach(pasted);
        // The dropped objects start at 0, 0 so that views can place them.
        if (!m_droppedObjects.IsNull())
        {
            // Objects whose bounds start at (300, 120) are each shifted by (-300, -120), which
            // keeps their places relative to one another.
            const YOSRECT bounds = GetObjectsBounds(m_droppedObjects);
            if (!SelNear(bounds.left, 0) || !SelNear(bounds.top, 0))
            {
                YDKPtr<YOSEnumeration> each;
                if (m_droppedObjects->CreateEnumeration(&each) && !each.IsNull())
                    while (each->HasMore())
                    {
                        YOSInterface* item = nullptr;
                        if (!each->GetNext(&item))
                            break;
                        if (YDKPtr<YOMObject> object = YOMAs<YOMObject>(item); !object.IsNull())
                            object->Offset(-bounds.left, -bounds.top);
                    }
            }
        }
    }
    else
    {
        if (pasted != nullptr)
            pasted->Release();
        // A fresh empty list replaces the old one, so the callback is not handed objects of an
        // earlier drag.
        m_droppedObjects = YOMNewList();
    }
    if (!HaveDroppedObjects() && !m_bDraggingOut)
    {
        // Forgetting the format makes DropEffect answer none for the following OnDropOver calls
        // too, so the refusal lasts while the drag stays over the window.
        m_nDropFormat = 0;
        m_nDropEffect = 0;
        if (effect != nullptr)
            *effect = 0;
    }
    else if (!IsDropPlace(x, y) && effect != nullptr)
        *effect = 0;
    m_pCallback->Redraw();
}

void YSASelectionManager::OnDropOver(float x, float y, YWSDataObject*, uint32_t allowed, uint32_t* effect)
{
    if (m_pCallback->IsDropDisabled())
        return;
    const uint32_t previous = m_nDropEffect;
    m_lastPoint = {x, y};
    m_nInsertion = InsertionIndexAt(x, y);
    m_nDropEffect = DropEffect(allowed);
    if (!IsDropPlace(x, y))
        m_nDropEffect = 0;
    if (effect != nullptr)
        *effect = m_nDropEffect;
    // While the drop is refused and stays refused nothing on screen depends on the pointer, so the
    // redraw is skipped.
    if (previous != 0 || m_nDropEffect != 0)
        m_pCallback->Redraw();
}

void YSASelectionManager::OnDropLeave(uint32_t* effect)
{
    if (m_pCallback->IsDropDisabled())
        return;
    m_nDropEffect = 0;
    EmptyDropped();
    if (effect != nullptr)
        *effect = 0;
    m_bDropOver = false;
    m_pCallback->Redraw();
    // Leaving passes true and a finished drop passes false, because a drag that only left the
    // window may still come back.
    ClearDragData(true);
}

void YSASelectionManager::OnDrop(uint8_t, float x, float y, YWSDataObject* data, uint32_t allowed,
                                 uint32_t* effect)
{
    if (m_pCallback->IsDropDisabled())
        return;
    // Point, insertion index and effect are worked out afresh, since the pointer or the Ctrl key
    // may have changed after the last OnDropOver.
    m_lastPoint = {x, y};
    m_nInsertion = InsertionIndexAt(x, y);
    m_nDropEffect = DropEffect(allowed);
    int32_t out = static_cast<int32_t>(m_nDropEffect);
    if (!IsDropPlace(x, y))
        out = 0;
    // A drag with the right button asks what to do: first the callback, and if it answers -1 the
    // menu. A menu closed without a choice gives 0 and nothing is dropped.
    if (out != 0 && m_nDragButton == YWS_BUTTON_RIGHT)
    {
        out = m_pCallback->ChooseDropEffect(data, allowed, x, y);
        if (out == -1)
            out = ShowDragDropMenu(allowed, x, y);
    }
    if (out == 1 || out == 2)
    {
        const int32_t hit = HitTest(x, y);
        const bool onto = (m_pCallback->GetDropTargets(m_nDropFormat) & 2) != 0 && hit >= 0;
        // Drop places past the end are clamped by GetInsertionIndex.
        const uint32_t target = onto ? static_cast<uint32_t>(hit) : GetInsertionIndex();
        // Our own items are moved when dragged with the left button without Ctrl, or when the
        // effect is a move. A copy of our own items, by Ctrl or by the menu, goes through
        // DropItems like a foreign drop.
        const bool leftWithoutCtrl = m_nDragButton == YWS_BUTTON_LEFT && !IsKeyHeld(kSelKeyCtrl);
        if (m_bDraggingOut && (leftWithoutCtrl || out == 2))
        {
            // Our own items: moved here, so the drag source deletes nothing.
            m_pCallback->MoveSelectedItems(target);
            out = 0;
        }
        else
            m_pCallback->DropItems(target, onto ? 1 : 0, x, y, data, m_droppedObjects, m_nDropFormat, 0,
                                   m_nPasteFlag);
    }
    // A negative answer is reported as no effect, because the caller's value is unsigned.
    if (effect != nullptr)
        *effect = static_cast<uint32_t>(std::max(out, 0));
    // Reset only now, since DropItems above still needs the dropped objects and their format.
    m_nDropEffect = 0;
    EmptyDropped();
    m_bDropOver = false;
    m_pCallback->Redraw();
    ClearDragData(false);
}

// For a drag of our own both choices are offered, whatever the allowed effects say. For a foreign
// drag each choice needs its own bit.
void YSASelectionManager::DragMenuItems(uint32_t allowed, bool* move, bool* copy) const
{
    *move = m_bDraggingOut || (allowed & YWS_DROP_MOVE) != 0;
    *copy = m_bDraggingOut || (allowed & YWS_DROP_COPY) != 0;
}

// Returns 1 for copy, 2 for move and 0 for no choice, the same numbers OnDrop uses as effects.
int32_t YSASelectionManager::ShowDragDropMenu(uint32_t allowed, float x, float y)
{
    YDKPtr<YWSWindow> menu;
    if (g_oWindowTable.IsNull() || m_pWindow == nullptr ||
        !g_oWindowTable->CreateMenu(L"MENU_DRAG_DROP", kSelMenuFlags, m_pWindow, &menu) || menu.IsNull())
        return 0;
    const uint16_t copyId = g_oWindowTable->GetItemId(L"MENU_ITEM_DRAG_COPY");
    const uint16_t moveId = g_oWindowTable->GetItemId(L"MENU_ITEM_DRAG_MOVE");
    bool move = false, copy = false;
    DragMenuItems(allowed, &move, &copy);
    menu->EnableItem(moveId, move ? 1 : 0);
    menu->EnableItem(copyId, copy ? 1 : 0);
    // Keeps this value when the menu is dismissed, so neither comparison at the end is meant to
    // match.
    uint16_t choice = YWS_ID_NONE;
    // Both pointers must be set before the menu is tracked, because OnEvent stores the chosen
    // command through them while TrackPopupMenu runs.
    m_pDragMenu = menu;
    m_pDragMenuResult = &choice;
    YDKPtr<YOSEventListener> listener(m_pListener);
    if (!listener.IsNull())
        menu->AddCallback(listener);
    m_pWindow->TrackPopupMenu(menu, x, y);
    if (!listener.IsNull())
        menu->RemoveCallback(listener, 1);
    // The result pointer refers to a local variable, so it has to be cleared before this function
    // returns; otherwise a later command event would write to a dead stack slot.
    m_pDragMenu = nullptr;
    m_pDragMenuResult = nullptr;
    menu->Destroy();
    if (choice == copyId)
        return 1;
    if (choice == moveId)
        return 2;
    return 0;
}
