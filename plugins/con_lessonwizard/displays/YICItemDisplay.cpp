/*
 * Lays out, draws and answers for a grid of activity items: a base part that turns a list of items
 * into cell records, and a library window that scrolls over them. Loading goes from the list to
 * records with wrapped text, picture and bubble, then to rectangles in content coordinates, which
 * painting, hit testing and the selection manager all read from the same vector. The column offset
 * has to be set before a load, and the content size taken after it. Inclusion commands go from the
 * menu to the host, and the selected items go to the manager callback.
 */
#include "YICItemDisplay.h"

#include <algorithm>
#include <cmath>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICActivityBucket.h"
#include "YICActivityItem.h"
#include "YICCollectionWalk.h"
#include "YICGraphicsTextMeasurer.h"
#include "YICLayoutFunctions.h"
#include "YICLessonWizardManagerCallback.h"
#include "YICLessonWizardView.h"
#include "YOMObjectView.h"
#include "ygs/YGSGraphics.h"

namespace
{
// The library's style; it scrolls over its rows with this window system's
// vertical bar.
constexpr uint32_t kItemDisplayStyle = 36866 | YWS_SCROLL_BAR_VERTICAL;
// Size and flags serve both the wrapping at load and the drawing, so the two have to stay the same
// or the broken lines no longer fit the cell. The margin is used by the wrapping alone.
constexpr float kCellTextSize = 8.0f;
constexpr uint32_t kCellTextFlags = 18;
constexpr int32_t kCellTextMargin = 6;
constexpr uint32_t kLibraryFrame = 0xFF9B9B9B;
constexpr uint32_t kCellTextColour = 0xFF000000;

// The text is the item's property stored under the locale's name. A null item, a missing property
// or a null string all give an empty string, which later means no tooltip.
YDKString ItemText(YICActivityItemDAO* item, const YDKString& locale)
{
    YDKPtr<YOSString> text;
    if (item == nullptr || !item->GetProperty(locale.GetBuffer(), &text) || text.IsNull())
        return YDKString();
    return YDKString(text->GetBuffer());
}

// The localized name is what the host looks bubbles up by, so it has to be in the same locale as
// the host's names. Any step that fails gives an empty name.
YDKString BucketName(YICActivityItemDAO* item, const YDKString& locale)
{
    YDKPtr<YICActivityBucketDAO> bucket;
    YDKPtr<YOSString> name;
    if (item == nullptr || !item->GetBucketDAO(&bucket) || bucket.IsNull() ||
        !bucket->GetName(locale.GetBuffer(), &name) || name.IsNull())
        return YDKString();
    return YDKString(name->GetBuffer());
}
} // namespace

// Centres ten columns in the client, rounded down to whole units: 41 units to spare give 20. A
// client narrower than ten columns gives 0, so the grid starts at the left edge and wraps earlier.
int32_t YICColumnOffset(float clientWidth)
{
    const float offset = std::floor((clientWidth - YIC_TEN_COLUMNS_WIDTH) * 0.5f);
    return offset > 0 ? static_cast<int32_t>(offset) : 0;
}

// Places the cells row by row from the offset. The width is the right limit in window coordinates,
// not the room left after the offset, and a negative offset counts as 0.
std::vector<YOSRECT> YICLayoutCells(size_t count, float width, int32_t columnOffset)
{
    std::vector<YOSRECT> cells;
    cells.reserve(count);
    const float left = static_cast<float>(std::max(0, columnOffset));
    YOSRECT cell{left, YIC_CELL_TOP, left + YIC_CELL_SIZE, YIC_CELL_TOP + YIC_CELL_SIZE};
    uint32_t rows = 1;
    for (size_t i = 0; i < count; ++i)
    {
        cells.push_back(cell);
        // Tests whether the next cell's right edge would pass the width; one that ends exactly on
        // it stays in the row. The test comes after the push, so even a width too small for one
        // cell gets one cell per row.
        if (cell.right + YIC_CELL_PITCH > width)
        {
            cell.left = left;
            // The top is computed from the row number rather than added up, and YICCellRows
            // reverses this formula.
            cell.top = YIC_CELL_TOP + rows * YIC_CELL_PITCH;
            ++rows;
        }
        else
            cell.left += YIC_CELL_PITCH;
        cell.right = cell.left + YIC_CELL_SIZE;
        cell.bottom = cell.top + YIC_CELL_SIZE;
    }
    return cells;
}

// Reads the row count off the last cell. The half guards the cut to an integer against float
// error: a top three pitches down gives 3.5, cut to 3, plus 1 makes four rows.
uint32_t YICCellRows(const std::vector<YOSRECT>& cells)
{
    return cells.empty() ? 0 : static_cast<uint32_t>((cells.back().top - YIC_CELL_TOP) / YIC_CELL_PITCH + 0.5f) + 1;
}

// All parts are fixed distances from the cell's corner: a 50 unit picture, a 46 unit frame inside
// it, and two 16 unit marks at the lower edge. The bubble reaches down to 61, one unit below the
// badge.
void YICSetCellAreas(YIC_ITEM_DISPLAY_INFO& record, const YOSRECT& cell)
{
    const float l = cell.left, t = cell.top;
    record.cell = cell;
    record.picture = YOSRECT{l + 5, t + 5, l + 55, t + 55};
    record.frame = YOSRECT{l + 7, t + 7, l + 53, t + 53};
    record.badge = YOSRECT{l + 44, t + 44, l + 60, t + 60};
    record.bubble = YOSRECT{l + 23, t + 45, l + 39, t + 61};
}

YICItemDisplay::YICItemDisplay(YICItemDisplayHost* host, YICLessonWizardManagerCallback* manager,
                               const YDKString& locale)
    : m_pHost(host), m_oManager(manager), m_locale(locale), m_font(YDKGetDefaultFontName())
{
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMCanvasViewFactory, m_oViewFactory.Receive());
    if (!g_oWindowTable.IsNull())
    {
        m_nIncludeId = g_oWindowTable->GetItemId(L"MENU_ITEM_INCLUDE");
        m_nExcludeId = g_oWindowTable->GetItemId(L"MENU_ITEM_EXCLUDE");
        m_nClearId = g_oWindowTable->GetItemId(L"MENU_ITEM_CLEAR");
    }
}

// A derived destructor may have released the window already; this second call then finds it null
// and skips the window steps.
YICItemDisplay::~YICItemDisplay()
{
    ReleaseWindow();
    m_cells.clear();
}

void YICItemDisplay::ReleaseWindow()
{
    if (m_pWindow != nullptr)
    {
        // The listener goes before the window closes, so that closing sends no events to an object
        // being torn down.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
    }
    // The selection manager was created with the window and this object, so it is let go while the
    // window reference is still held.
    m_oSelection.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_oMenu.Release();
    m_oViewFactory.Release();
}

// Without a view factory or a window the selection stays null, and the methods that use it check
// for that. The manager gets this object as well, which therefore has to outlive it.
void YICItemDisplay::MakeSelectionManager()
{
    if (m_oViewFactory.IsNull() || m_pWindow == nullptr)
        return;
    m_oViewFactory->CreateSelectionManager(nullptr, m_pWindow, this, 0, 5.0f, 5.0f, 0.0f, 0.0f, 10.0f, 20.0f, 0, 0,
                                           YIC_SELECTION_FILL, YIC_SELECTION_FRAME, YIC_SELECTION_FILL,
                                           YIC_SELECTION_FRAME, &m_oSelection);
}

// An index past the end gives an empty rectangle instead of reading outside the vector.
YOSRECT YICItemDisplay::GetItemRect(uint32_t index)
{
    return index < m_cells.size() ? m_cells[index].cell : YOSRECT{0, 0, 0, 0};
}

// Takes a point in content coordinates, as the cells are. The gaps between cells and the space
// after the last one give -1.
int32_t YICItemDisplay::CellAt(float x, float y) const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (YDKPointInRect(x, y, m_cells[i].cell))
            return static_cast<int32_t>(i);
    return -1;
}

// There is no transform for points: the out pointer is cleared and 0 returned.
YOSBOOL YICItemDisplay::GetPointTransform(YOSTransform** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

void YICItemDisplay::Redraw()
{
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(1, nullptr);
}

// Replaces all records. Old tooltips and the selection go first, since both refer to cells by
// their former place; LayoutItems adds the new tooltips at the end.
void YICItemDisplay::LoadItems(YOSList* items, float width, float height)
{
    if (m_pWindow != nullptr)
        m_pWindow->RemoveToolTips();
    m_cells.clear();
    if (!m_oSelection.IsNull())
        m_oSelection->ClearSelection();
    YDKPtr<YGSGraphics> graphics;
    // A one by one bitmap is enough, as its graphics only measures text and is never drawn to. If
    // it cannot be made, the text stays unwrapped.
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImage(1, 1, &graphics);
    YICGraphicsTextMeasurer measurer(graphics);
    YICForEachElement(items, [&](YOSInterface* element) {
        YDKPtr<YICActivityItemDAO> item;
        if (element != nullptr)
            element->QueryInterface(YOSIdOf<YICActivityItemDAO>(), item.Receive());
        // A null element or one of another type still takes a cell, so that cell indexes keep
        // matching the positions in the list.
        if (item.IsNull())
        {
            AppendEmptyPlace();
            return;
        }
        YIC_ITEM_DISPLAY_INFO record;
        record.item = item;
        item->GetImageData(&record.image);
        record.fullText = ItemText(item, m_locale);
        // The 50 by 50 box is the size of the picture area that YICSetCellAreas gives; its
        // position does not matter for wrapping.
        if (!graphics.IsNull())
            record.text = YICWrapText(&measurer, record.fullText, YOSRECT{0, 0, 50, 50}, m_font.GetBuffer(),
                                      kCellTextSize, 0, kCellTextFlags, kCellTextMargin);
        else
            record.text = record.fullText;
        if (m_pHost != nullptr)
            m_pHost->GetBucketImage(BucketName(item, m_locale), &record.bubbleImage);
        m_cells.push_back(record);
    });
    // The offset comes from the derived class, which has to have updated it for this width before
    // the load.
    LayoutItems(width, height, GetColumnOffset());
}

// The null item is what marks an empty place. The localized word for empty is both the text shown
// and the name its bubble is looked up by.
void YICItemDisplay::AppendEmptyPlace()
{
    YIC_ITEM_DISPLAY_INFO record;
    record.text = YDKString(YICModuleText(L"STR_EMPTY"));
    if (m_pHost != nullptr)
        m_pHost->GetBucketImage(record.text, &record.bubbleImage);
    m_cells.push_back(record);
}

// Gives each record its rectangles by index and, for real items, the tooltip and the prepared
// picture. The height has no part in it, since rows simply continue downwards.
void YICItemDisplay::LayoutItems(float width, float, int32_t columnOffset)
{
    const std::vector<YOSRECT> cells = YICLayoutCells(m_cells.size(), width, columnOffset);
    for (size_t i = 0; i < m_cells.size(); ++i)
    {
        YIC_ITEM_DISPLAY_INFO& record = m_cells[i];
        YICSetCellAreas(record, cells[i]);
        if (record.item.IsNull())
            continue;
        if (m_pWindow != nullptr && !record.fullText.IsEmpty())
            m_pWindow->AddToolTip(record.fullText.GetBuffer(), &record.cell);
        if (!record.image.IsNull() && record.item->HasImage())
            record.image = RenderCellPicture(record.image);
    }
}

// Scales the picture once at load, so that painting need not start from the full-size image. If
// the bitmap or its graphics cannot be made, the caller gets the picture it passed in.
YDKPtr<YGSImage> YICItemDisplay::RenderCellPicture(YGSImage* picture)
{
    YDKPtr<YGSImage> rendered;
    YDKPtr<YGSBitmapImage> bitmap;
    YDKPtr<YGSGraphics> graphics;
    if (picture == nullptr || g_oGraphicsFactory.IsNull() ||
        !g_oGraphicsFactory->CreateBitmapImageFromData(60, 60, nullptr, &bitmap) || bitmap.IsNull() ||
        !g_oGraphicsFactory->CreateImageGraphics(bitmap, &graphics) || graphics.IsNull())
        return YDKPtr<YGSImage>(picture);
    // Leaves a border of 5 on each side. DrawCellContent later fits these 60 units into 50, so the
    // picture ends up about 41.7 wide and inside the 46 unit frame.
    graphics->DrawImageScaled(picture, 5, 5, 55, 55);
    graphics.Release();
    rendered = YDKPtr<YGSImage>(bitmap.Get());
    return rendered;
}

// The part of the content now in view: scroll positions as the origin, the client size as the
// extent. A hidden or missing bar counts as 0. A 700 by 300 client scrolled down by 140 gives 0,
// 140, 700, 440.
YOSRECT YICItemDisplay::GetVisibleRect()
{
    float width = 0, height = 0, x = 0, y = 0;
    if (m_pWindow == nullptr)
        return YOSRECT{0, 0, 0, 0};
    m_pWindow->GetClientSize(&width, &height);
    YDKPtr<YWSScrollBar> bar;
    if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bar) && !bar.IsNull() && bar->IsVisible())
        x = bar->GetPosition();
    bar.Release();
    if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) && !bar.IsNull() && bar->IsVisible())
        y = bar->GetPosition();
    return YOSRECT{x, y, x + width, y + height};
}

// The picture is drawn only in image mode; an item without one falls back to its wrapped text, as
// do empty places.
void YICItemDisplay::DrawCellContent(YGSGraphics* graphics, const YIC_ITEM_DISPLAY_INFO& record)
{
    const YOSRECT& area = record.picture;
    if (m_pHost != nullptr && m_pHost->GetItemMode() == YIC_ITEM_MODE_IMAGE && !record.image.IsNull())
        graphics->DrawImageScaled(record.image, area.left, area.top, area.right, area.bottom);
    else
    {
        const YOSRECT inset = YICDeflateRect(area);
        graphics->DrawText(record.text.GetBuffer(), inset.left, inset.top, inset.right, inset.bottom,
                           m_font.GetBuffer(), kCellTextSize, 0, 4, kCellTextFlags, kCellTextColour);
    }
}

// Fills the list in cell order, with null entries for selected empty places, so callers have to
// test each one. The return value is the selection manager's own count, not the list's size.
uint32_t YICItemDisplay::GetSelectedItems(std::vector<YDKPtr<YICActivityItemDAO>>& out)
{
    out.clear();
    if (m_oSelection.IsNull())
        return 0;
    for (uint32_t i = 0; i < m_cells.size(); ++i)
        if (m_oSelection->IsSelected(i))
            out.push_back(m_cells[i].item);
    return m_oSelection->GetSelectedCount();
}

// Applies one setting to the selected items and skips empty places. With no list or manager it
// returns 0 and leaves both out lists untouched; with nothing selected the manager is still
// called, with an empty list.
YOSBOOL YICItemDisplay::SetSelectionInclusion(int32_t setting, int32_t itemType, YOSList** added, YOSList** removed)
{
    std::vector<YDKPtr<YICActivityItemDAO>> selected;
    GetSelectedItems(selected);
    YDKPtr<YOSList> list = YICNewList();
    if (list.IsNull() || m_oManager.IsNull())
        return 0;
    // The first selected item is held back and added last: a selection of A, B, C is passed as B,
    // C, A.
    YICActivityItemDAO* first = nullptr;
    for (const YDKPtr<YICActivityItemDAO>& item : selected)
    {
        if (item.IsNull())
            continue;
        if (first == nullptr)
            first = item.Get();
        else
            list->AddTail(item.Get());
    }
    if (first != nullptr)
        list->AddTail(first);
    return m_oManager->SetInclusionSetting(itemType, list, setting, added, removed);
}

// If the window cannot be created the object stays without one, and SetItems, painting and the
// menu then do nothing. No cells exist yet, so the first content height is just the 10 units of
// bottom space.
YICLibraryItemDisplay::YICLibraryItemDisplay(YICItemDisplayHost* host, YICLessonWizardManagerCallback* manager,
                                             const YDKString& locale, float width, float height, float x, float y,
                                             YWSWindow* pane)
    : YICItemDisplay(host, manager, locale), m_fWidth(width)
{
    const YOSSIZE content = GetContentSize(width);
    if (g_oWindowFactory.IsNull() || pane == nullptr ||
        !g_oWindowFactory->CreateVirtualScrollWindow(L"LIBRARY_ITEM_DISPLAY", x, y, width, height, kItemDisplayStyle, 0,
                                                     pane, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    m_pWindow->SetVirtualSize(content.width, content.height);
    YDKPtr<YWSScrollBar> bar;
    // One step of the bar moves the grid by exactly one row.
    if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) && !bar.IsNull())
        bar->SetStep(YIC_CELL_PITCH);
    float clientWidth = 0, clientHeight = 0;
    m_pWindow->GetClientSize(&clientWidth, &clientHeight);
    m_nColumnOffset = YICColumnOffset(clientWidth);
    MakeSelectionManager();
    // The listener is added once offset and selection exist, and before the window shows, so the
    // first events meet a finished object.
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
}

// Lets go of the window while the library's own overrides and paint buffer still exist; in the
// base destructor they would be gone.
YICLibraryItemDisplay::~YICLibraryItemDisplay()
{
    ReleaseWindow();
}

// Counts rows from the loaded cells, so the width and column offset have to be those of the last
// layout. The virtual width leaves out one bar and does not go below 0.
YOSSIZE YICLibraryItemDisplay::GetContentSize(float width)
{
    YOSSIZE bar{0, 0};
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetSystemSize(YWS_SIZE_SCROLL_BAR, &bar);
    // The rows the layout makes, so that the last row is always reachable.
    const uint32_t rows = YICCellRows(YICLayoutCells(m_cells.size(), width, m_nColumnOffset));
    return YOSSIZE{std::max(0.0f, width - bar.width), rows * YIC_CELL_PITCH + 10};
}

// Foretells the client width from the number of items, because the cells still hold the previous
// list. The caller has to have checked the window. In a window 700 wide with a 16 unit bar, rows
// that need 301 units in a client 300 high give 684, and rows that need 300 give 700.
float YICLibraryItemDisplay::RowWidth(size_t count)
{
    // The window's own width: its client's is only known once GTK has laid
    // it out, and which bar shows then follows from what it held before.
    const float width = m_fWidth;
    float clientWidth = 0, height = 0;
    m_pWindow->GetClientSize(&clientWidth, &height);
    YOSSIZE bar{0, 0};
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetSystemSize(YWS_SIZE_SCROLL_BAR, &bar);
    // Rows taller than the client bring the bar, which narrows the client.
    const uint32_t rows = YICCellRows(YICLayoutCells(count, width, YICColumnOffset(width)));
    return rows * YIC_CELL_PITCH + 10 > height ? std::max(0.0f, width - bar.width) : width;
}

void YICLibraryItemDisplay::SetItems(YOSList* items)
{
    if (m_pWindow == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    // The cells are laid out in the width the client has once the bar has
    // shown or gone for their rows, so that none stands under it.
    width = RowWidth(items != nullptr ? items->GetCount() : 0);
    // LoadItems reads this offset through GetColumnOffset, and GetContentSize counts the new cells
    // with it, so the three have to stay in this order.
    m_nColumnOffset = YICColumnOffset(width);
    LoadItems(items, width, height);
    const YOSSIZE content = GetContentSize(width);
    m_pWindow->SetVirtualSize(content.width, content.height);
    m_pWindow->Redraw(1, nullptr);
}

// Takes the keyboard focus on a press of any button. The ids are compared so that events of other
// windows are ignored.
void YICLibraryItemDisplay::OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t,
                                              int32_t, uint32_t)
{
    if (sender != nullptr && m_pWindow != nullptr && sender->GetId() == m_pWindow->GetId())
        m_pWindow->SetFocus();
}

// The whole window is painted again after a move of its position, not only the strip uncovered.
void YICLibraryItemDisplay::OnWindowPositionChanged(YWSWindow* sender, int32_t)
{
    if (sender != nullptr && m_pWindow != nullptr && sender->GetId() == m_pWindow->GetId())
        m_pWindow->Redraw(1, nullptr);
}

void YICLibraryItemDisplay::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                         int32_t right, int32_t bottom)
{
    if (sender == nullptr || graphics == nullptr || m_pWindow == nullptr || sender->GetId() != m_pWindow->GetId())
        return;
    // The cells go into a picture of the painted part, and that onto the
    // window once: drawn on the window itself, every cell's picture would
    // travel to the X server again at each paint.
    // The picture is kept while paints fit it (a scroll paints strips of
    // one size), with its graphics drawing into the picture itself; each
    // paint starts from the graphics' saved state and puts it back.
    const uint32_t width = right > left ? uint32_t(right - left) : 0;
    const uint32_t height = bottom > top ? uint32_t(bottom - top) : 0;
    if (width > 0 && height > 0 && !g_oGraphicsFactory.IsNull() &&
        (m_oBuffer.IsNull() || m_nBufferWidth != width || m_nBufferHeight != height))
    {
        m_oBuffer.Release();
        // Cleared before the attempt, so that after a failed creation the next paint tries again.
        m_nBufferWidth = m_nBufferHeight = 0;
        if (g_oGraphicsFactory->CreateBitmapImage(width, height, &m_oBuffer) && !m_oBuffer.IsNull())
        {
            m_nBufferWidth = width;
            m_nBufferHeight = height;
        }
    }
    YDKPtr<YOSTransform> shift;
    YGSBitmapImage* drawn = nullptr;
    // Moves content coordinates to the buffer's origin: for a strip that starts at 440, a cell at
    // 450 lands at 10. If buffer or transform is missing, the grid is drawn straight onto the
    // window.
    if (width > 0 && height > 0 && !m_oBuffer.IsNull() && !g_oGeometryFactory.IsNull() &&
        g_oGeometryFactory->CreateFromMatrix(YOSMATRIX{1, 0, -double(left), 0, 1, -double(top)}, &shift))
    {
        m_oBuffer->SaveState();
        m_oBuffer->SetTransform(shift);
        DrawGrid(m_oBuffer, left, top, right, bottom);
        m_oBuffer->RestoreState();
        // The picture with the drawing (the graphics' own, not retained).
        if (m_oBuffer->GetImage(&drawn) && drawn != nullptr)
            graphics->DrawImage(drawn, static_cast<float>(left), static_cast<float>(top));
    }
    else
        DrawGrid(graphics, left, top, right, bottom);
}

// Works in content coordinates for both targets, as the buffer's transform does the shifting.
// White goes down first, because a kept buffer still holds the previous paint.
void YICLibraryItemDisplay::DrawGrid(YGSGraphics* graphics, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom), 0xFFFFFFFF);
    // Only the cells in the part being painted: a scroll paints the strip
    // it uncovers.
    YOSRECT area = GetVisibleRect();
    area.left = std::max(area.left, static_cast<float>(left));
    area.top = std::max(area.top, static_cast<float>(top));
    area.right = std::min(area.right, static_cast<float>(right));
    area.bottom = std::min(area.bottom, static_cast<float>(bottom));
    for (const YIC_ITEM_DISPLAY_INFO& record : m_cells)
    {
        if (!YDKRectsIntersect(record.cell, area))
            continue;
        DrawCellContent(graphics, record);
        graphics->DrawRectangle(record.frame.left, record.frame.top, record.frame.right, record.frame.bottom,
                                kLibraryFrame, 1.0f, 0, 2);
        // Drawn after the frame, whose lower right corner it covers. Empty places have no
        // inclusion and so no badge.
        YDKPtr<YGSImage> badge;
        if (m_pHost != nullptr && !record.item.IsNull() &&
            m_pHost->GetInclusionImage(record.item->GetInclusion(), &badge) && !badge.IsNull())
            graphics->DrawImageScaled(badge, record.badge.left, record.badge.top, record.badge.right,
                                      record.badge.bottom);
    }
    // The selection comes last, so that its fill and frame lie over the cells.
    if (!m_oSelection.IsNull())
        m_oSelection->Draw(graphics);
}

// The member holds the menu while it is open, and OnWindowCommand acts only then. Releasing it
// after the tracking makes later commands fall through.
void YICLibraryItemDisplay::OnContextMenu(float x, float y)
{
    if (g_oWindowTable.IsNull() || m_pWindow == nullptr ||
        !g_oWindowTable->CreateMenu(L"MENU_IMAGE_CONTEXT", YWS_MENU_POPUP, m_pWindow, &m_oMenu) || m_oMenu.IsNull())
        return;
    m_oMenu->EnableItem(m_nIncludeId, 1);
    m_oMenu->EnableItem(m_nExcludeId, 1);
    m_oMenu->EnableItem(m_nClearId, 1);
    YDKPtr<YWSWindow> menu = m_oMenu;
    m_pWindow->TrackPopupMenu(menu, x, y);
    m_oMenu.Release();
}

// Turns the menu's ids into the settings 1 include, 2 exclude and 3 clear; other ids do nothing.
// Id 0 is refused first, so it cannot match an entry whose id is 0.
void YICLibraryItemDisplay::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (m_oMenu.IsNull() || m_pHost == nullptr || id == 0)
        return;
    const int32_t setting = id == m_nIncludeId ? 1 : id == m_nExcludeId ? 2 : id == m_nClearId ? 3 : 0;
    if (setting != 0)
        m_pHost->SetInclusion(setting, m_pWindow);
}
