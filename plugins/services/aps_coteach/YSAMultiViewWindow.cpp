/*
 * Tiles the students' views in a grid and lets the teacher tick some of them on a still picture.
 * SetStudentList hides the old views, moves the listener over, then lays out and shows the new
 * ones; once laid out, m_cells runs parallel to m_current, so one index serves both.
 * BeginSelection puts a snapshot of the area under an overlay where clicks flip ticks, and
 * CancelSelection or ShowSelectedStudents takes the overlay away. One listener serves the area,
 * the overlay and the student views, so the handlers first check which window is calling.
 */
#include "YSAMultiViewWindow.h"

#include <algorithm>
#include <cmath>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YSAStudentWindow.h"
#include "YTDTablet.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kOverlayStyleBit = 0x4000;
constexpr uint32_t kViewBackground = 0xFFFFFFFF;
constexpr uint32_t kSelectedFill = 0x280000FF;
constexpr uint32_t kSelectedLine = 0xFF0000FF;
// A view's frame plus the gap between two views.
constexpr float kFrameAndGapH = 27;
// The frame width 6 plus a gap of 4, as 27 is 23 plus 4; a change to the YSA_VIEW_FRAME sizes must
// be made here too.
constexpr float kFrameAndGapW = 10;
constexpr uint32_t kViewShown = 1;
constexpr uint32_t kViewHidden = 2;

// Ceilings and floors in extended precision, kept as 32-bit floats.
float Ceil(long double value)
{
    return static_cast<float>(std::ceil(value));
}

float Floor(long double value)
{
    return static_cast<float>(std::floor(value));
}

uint32_t CeilDiv(uint32_t a, uint32_t b)
{
    return (a + b - 1) / b;
}
} // namespace

// The callback is kept as a plain pointer, so its owner has to outlast its use here. If the area
// can't be created, m_pWindow stays null.
YSAMultiViewWindow::YSAMultiViewWindow(YSAMultiViewCallback* callback, YWSWindow* parent, float x, float y, float width,
                                       float height, uint32_t style)
    : m_pCallback(callback)
{
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"MultiView Window", x, y, width, height, style, 0, parent, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    g_oWindowFactory->CreateWindow(L"MultiView Selection Window", 0, 0, width, height, style | kOverlayStyleBit, 0,
                                   m_pWindow, &m_overlay);
    if (!m_overlay.IsNull())
        m_overlay->Show(0);
    YDKGetImage(L"IMAGE_CHECKBOX", &m_check);
    YDKGetImage(L"IMAGE_CHECKBOX_DISABLED", &m_emptyCheck);
    if (m_pListener != nullptr)
    {
        m_pWindow->AddCallback(m_pListener);
        if (!m_overlay.IsNull())
            m_overlay->AddCallback(m_pListener);
    }
    m_pWindow->Show(1);
    m_pWindow->Update();
    // No list is set yet, so the layout step returns at once and this only fits the overlay to the
    // client area, which can differ from the size asked for.
    OnWindowSize(m_pWindow);
}

// The listener comes off the students while their pointers are still good, and off both windows
// before Destroy, so that no event reaches a half-destroyed object. m_current is emptied before
// m_own, which may be all that keeps its views alive.
YSAMultiViewWindow::~YSAMultiViewWindow()
{
    _Listen(m_current, false);
    m_current.clear();
    m_own.clear();
    if (!m_overlay.IsNull() && m_pListener != nullptr)
        m_overlay->RemoveCallback(m_pListener, 1);
    if (m_pWindow != nullptr)
    {
        if (m_pListener != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_snapshot.Release();
    m_check.Release();
    m_emptyCheck.Release();
    m_overlay.Release();
}

void YSAMultiViewWindow::Release()
{
    if (--m_nRefCount == 0)
        delete this;
}

// Picks the row count whose pages cover the largest share of W x H, then shrinks the page until
// frames and gaps fit. For 4 views in 800 x 600 at 1.333, 2 x 2 wins with pages of 399 x 300; the
// frames cut them to 364 x 273, so a view is 370 x 296, the gap 4 and the start (28, 2). A count
// of 0, or a size or aspect not above 0, gives the default grid with views of no size.
YSA_MULTI_VIEW_GRID YSAMultiViewWindow::ComputeGrid(uint32_t count, float W, float H, float A)
{
    YSA_MULTI_VIEW_GRID grid;
    if (count == 0 || !(W > 0) || !(H > 0) || !(A > 0))
        return grid;
    const uint32_t n = count;
    const uint32_t wi = static_cast<uint32_t>(W);
    // The width of a page as high as the window, so hi / r is the widest page that fits r rows:
    // 799 for 600 high, 399 for two rows.
    const uint32_t hi = static_cast<uint32_t>(Floor(static_cast<long double>(A) * H));
    long double best = 0;
    uint32_t rows = 1;
    const auto fill = [&](uint32_t r, uint32_t c)
    {
        const uint32_t w = std::min(hi / r, wi / c);
        const float h = Ceil(static_cast<long double>(w) / A);
        return static_cast<long double>(w) * h * n / (static_cast<long double>(W) * H);
    };
    // Each i is tried as rows and then as columns, so starting at the square root still reaches
    // the low row counts: for 5 views, i = 5 tests 5 x 1 and 1 x 5. On a tie the earlier grid
    // stays.
    for (uint32_t i = static_cast<uint32_t>(std::floor(std::sqrt(static_cast<double>(n)))); i <= n; ++i)
    {
        if (i == 0)
            continue;
        const uint32_t c = CeilDiv(n, i);
        long double f = fill(i, c);
        if (f > best)
        {
            best = f;
            rows = i;
        }
        f = fill(c, i);
        if (f > best)
        {
            best = f;
            rows = c;
        }
    }
    // Worked out again from rows, because the turned grid may have had a spare column: for 5
    // views, i = 4 measures 2 rows of 4, yet 2 rows need only 3.
    const uint32_t columns = CeilDiv(n, rows);
    float w = static_cast<float>(std::min(hi / rows, wi / columns));
    float h = Ceil(static_cast<long double>(w) / A);

    // The frames and gaps must fit too: the page gives way.
    const float needH = kFrameAndGapH * rows + std::trunc(rows * h);
    if (needH > H)
    {
        h = h - Ceil((static_cast<long double>(needH) - H) / rows);
        w = Ceil(static_cast<long double>(A) * h);
    }
    const float needW = kFrameAndGapW * columns + std::trunc(columns * w);
    if (needW > W)
    {
        w = w - Ceil((static_cast<long double>(needW) - W) / columns);
        h = Ceil(static_cast<long double>(w) / A);
    }
    const float oW = w + YSA_VIEW_FRAME_WIDTH, oH = h + YSA_VIEW_FRAME_HEIGHT;
    const float usedH = std::trunc(rows * oH), usedW = std::trunc(columns * oW);
    // The space left by the views, less 4, is shared among the gaps. A single row has no gap of
    // its own and counts as 4, so its views stand at most 4 apart and the rest of the width
    // becomes margin.
    const int32_t gapY = rows == 1 ? 4 : static_cast<int32_t>(std::trunc((H - usedH - 4) / (rows - 1)));
    const int32_t gapX = columns == 1 ? 4 : static_cast<int32_t>(std::trunc((W - usedW - 4) / (columns - 1)));
    // Compared as unsigned: a negative gap never wins over a real one.
    const int32_t gap = static_cast<uint32_t>(gapX) < static_cast<uint32_t>(gapY) ? gapX : gapY;
    const float remW = W - (usedW + static_cast<float>(gap) * (columns - 1));
    const float remH = H - (usedH + static_cast<float>(gap) * (rows - 1));
    grid.rows = rows;
    grid.columns = columns;
    grid.pageWidth = w;
    grid.pageHeight = h;
    grid.viewWidth = oW;
    grid.viewHeight = oH;
    grid.gap = gap;
    grid.x0 = Floor(remW / 2.0L);
    grid.y0 = Floor(remH / 2.0L);
    return grid;
}

// Fills the rows from left to right, so the last one may be short. The check box is a square of 15
// percent of the view's shorter side, 3 from the left and 20 above the bottom: a 370 x 296 view at
// (28, 2) gets one of 45 at (31, 233).
void YSAMultiViewWindow::ComputeCells(uint32_t count, const YSA_MULTI_VIEW_GRID& grid,
                                      std::vector<YSA_MULTI_VIEW_CELL>* out)
{
    out->clear();
    out->reserve(count);
    const float oW = grid.viewWidth, oH = grid.viewHeight;
    const float t = Ceil(0.15L * std::min(oW, oH));
    float x = grid.x0, y = grid.y0;
    uint32_t column = 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        YSA_MULTI_VIEW_CELL cell;
        cell.selected = false;
        cell.view = {x, y, x + oW, y + oH};
        cell.checkBox = {x + 3, y + oH - 20 - t, x + 3 + t, y + oH - 20};
        out->push_back(cell);
        if (column < grid.columns)
        {
            x += Floor(static_cast<long double>(grid.gap) + oW);
            ++column;
        }
        else
        {
            x = grid.x0;
            y += Floor(static_cast<long double>(grid.gap) + oH);
            column = 1;
        }
    }
}

// Rebuilds m_cells, then moves the students' windows onto them. Ticks are carried over by index,
// which holds only while the same list is laid out again, so SetStudentList doesn't ask for it.
void YSAMultiViewWindow::LayoutStudentViews(bool keepSelection)
{
    if (!m_bHasList || m_pWindow == nullptr)
        return;
    std::vector<bool> ticks;
    if (keepSelection && m_cells.size() == m_current.size())
        for (const YSA_MULTI_VIEW_CELL& cell : m_cells)
            ticks.push_back(cell.selected);
    m_cells.clear();
    if (m_current.empty())
        return;
    float W = 0, H = 0;
    m_pWindow->GetClientSize(&W, &H);
    const YSA_MULTI_VIEW_GRID grid = ComputeGrid(static_cast<uint32_t>(m_current.size()), W, H, m_fAspect);
    m_nRows = grid.rows;
    m_nColumns = grid.columns;
    ComputeCells(static_cast<uint32_t>(m_current.size()), grid, &m_cells);
    for (size_t i = 0; i < ticks.size() && i < m_cells.size(); ++i)
        m_cells[i].selected = ticks[i];
    for (size_t i = 0; i < m_current.size(); ++i)
    {
        YWSWindow* view = m_current[i]->GetWindow();
        if (view != nullptr)
            view->SetBounds(m_cells[i].view.left, m_cells[i].view.top, grid.viewWidth, grid.viewHeight);
    }
}

// HasCallback keeps a view that is listed twice from getting the listener twice. The students are
// dereferenced, so they must still be alive when taken off.
void YSAMultiViewWindow::_Listen(const std::vector<YSAStudentWindow*>& students, bool on)
{
    if (m_pListener == nullptr)
        return;
    for (YSAStudentWindow* student : students)
    {
        YWSWindow* view = student->GetWindow();
        if (view == nullptr)
            continue;
        if (on && !view->HasCallback(m_pListener))
            view->AddCallback(m_pListener);
        else if (!on)
            view->RemoveCallback(m_pListener, 1);
    }
}

void YSAMultiViewWindow::SetStudentList(const std::vector<YSAStudentWindow*>& students)
{
    // Has to run while m_current is still the old list, so that students who drop out are hidden
    // and their devices told.
    HideStudentViews();
    const std::vector<YSAStudentWindow*> previous = m_current;
    m_current = students;
    m_bHasList = true;
    // Off before on: a student in both lists would otherwise end up without the listener.
    _Listen(previous, false);
    _Listen(m_current, true);
    LayoutStudentViews();
    ShowStudentViews();
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(0, nullptr);
}

void YSAMultiViewWindow::_SetDeviceState(YSAStudentWindow* student, uint32_t state)
{
    YDKPtr<YTDDevice> device;
    if (!student->GetDevice(&device) || device.IsNull() || (m_pCallback != nullptr && m_pCallback->IsPaused()))
        return;
    device->SetEnabled(1, device->IsInteractive() ? 1 : 0, state, YTD_FLAG_COLLABORATING);
}

void YSAMultiViewWindow::ShowStudentViews()
{
    for (YSAStudentWindow* student : m_current)
    {
        if (student->GetWindow() != nullptr)
            student->GetWindow()->Show(1);
        _SetDeviceState(student, kViewShown);
    }
}

void YSAMultiViewWindow::HideStudentViews()
{
    for (YSAStudentWindow* student : m_current)
    {
        if (student->GetWindow() != nullptr)
            student->GetWindow()->Show(0);
        _SetDeviceState(student, kViewHidden);
    }
}

// The capture must come before HideStudentViews, or the picture would lack the students' views. If
// it fails, m_snapshot stays null and the overlay draws its cells without a picture.
void YSAMultiViewWindow::BeginSelection()
{
    m_snapshot.Release();
    if (m_pWindow != nullptr && !g_oWindowSystem.IsNull())
    {
        YOSPOINT origin = {0, 0};
        float W = 0, H = 0;
        m_pWindow->GetClientSize(&W, &H);
        if (g_oWindowSystem->ClientToScreen(m_pWindow, &origin))
            g_oWindowSystem->CaptureScreen(origin.x, origin.y, W, H, &m_snapshot);
    }
    for (YSA_MULTI_VIEW_CELL& cell : m_cells)
        cell.selected = false;
    HideStudentViews();
    m_bLocked = true;
    if (!m_overlay.IsNull())
    {
        m_overlay->Show(1);
        m_overlay->Invalidate(0, nullptr);
    }
}

void YSAMultiViewWindow::CancelSelection()
{
    if (!m_overlay.IsNull())
        m_overlay->Show(0);
    ShowStudentViews();
    m_bLocked = false;
}

void YSAMultiViewWindow::ShowSelectedStudents()
{
    if (!m_overlay.IsNull())
        m_overlay->Show(0);
    std::vector<YDKPtr<YSAStudentWindow>> chosen;
    for (size_t i = 0; i < m_cells.size() && i < m_current.size(); ++i)
        if (m_cells[i].selected)
        {
            m_current[i]->SetShade(false);
            chosen.emplace_back(m_current[i]);
        }
    // The views stay held while the list they came from is replaced.
    const std::vector<YDKPtr<YSAStudentWindow>> before = m_own;
    m_own = chosen;
    std::vector<YSAStudentWindow*> list;
    for (const YDKPtr<YSAStudentWindow>& student : m_own)
        list.push_back(student.Get());
    // Hides and unhooks the old list's views, some of which may by now be held by nothing but the
    // copy in before.
    SetStudentList(list);
}

// Call this while the students still exist, since _Listen goes through them. Once m_bHasList is
// false, later size changes lay out nothing.
void YSAMultiViewWindow::ReleaseStudents()
{
    _Listen(m_current, false);
    m_current.clear();
    m_own.clear();
    m_cells.clear();
    m_bHasList = false;
}

bool YSAMultiViewWindow::HasSelection() const
{
    return std::any_of(m_cells.begin(), m_cells.end(), [](const YSA_MULTI_VIEW_CELL& cell) { return cell.selected; });
}

// Resizing the overlay may come back here through the shared listener; the first test drops it, so
// only the area's own size counts.
void YSAMultiViewWindow::OnWindowSize(YWSWindow* window)
{
    if (window == nullptr || window != m_pWindow)
        return;
    float W = 0, H = 0, w = 0, h = 0;
    m_pWindow->GetClientSize(&W, &H);
    if (!m_overlay.IsNull() && m_overlay->GetSize(&w, &h) && (w != W || h != H))
        m_overlay->SetSize(W, H);
    LayoutStudentViews(true);
}

void YSAMultiViewWindow::OnWindowMouseDown(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                           int32_t, uint32_t)
{
    if (window == nullptr || window != m_overlay.Get())
        return;
    for (YSA_MULTI_VIEW_CELL& cell : m_cells)
        if (YDKPointInRect(x, y, cell.view))
        {
            cell.selected = !cell.selected;
            // The callback must not replace the list: cell is a reference into m_cells and is used
            // again below.
            if (m_pCallback != nullptr)
                m_pCallback->OnSelectionChanged();
            m_overlay->Invalidate(0, &cell.view);
            return;
        }
}

void YSAMultiViewWindow::OnWindowGroup163Code4(YWSWindow* window, uint8_t, float, float, int32_t, int32_t, int32_t,
                                               int32_t, uint32_t)
{
    if (window == nullptr || m_bLocked)
        return;
    for (size_t i = 0; i < m_current.size() && i < m_cells.size(); ++i)
        if (m_current[i]->GetWindow() != nullptr && m_current[i]->GetWindow()->GetId() == window->GetId())
        {
            m_cells[i].selected = !m_cells[i].selected;
            // Set before the callback, so a second call during the switch does nothing;
            // CancelSelection clears it. The callback may rebuild both vectors, hence the return
            // right after it.
            m_bLocked = true;
            if (m_pCallback != nullptr)
                m_pCallback->OnShowSelection();
            return;
        }
}

void YSAMultiViewWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (window == nullptr || graphics == nullptr)
        return;
    float W = 0, H = 0;
    window->GetClientSize(&W, &H);
    if (window == m_pWindow)
    {
        graphics->FillRectangle(0, 0, W, H, kViewBackground);
        return;
    }
    if (window != m_overlay.Get())
        return;
    if (!m_snapshot.IsNull())
        graphics->DrawImageScaled(m_snapshot, 0, 0, static_cast<float>(m_snapshot->GetWidth()),
                                  static_cast<float>(m_snapshot->GetHeight()));
    for (const YSA_MULTI_VIEW_CELL& cell : m_cells)
    {
        if (cell.selected)
        {
            // Taking 1 off the right and bottom keeps fill and outline inside the rectangle that a
            // click invalidates.
            graphics->FillRectangle(cell.view.left, cell.view.top, cell.view.right - 1, cell.view.bottom - 1,
                                    kSelectedFill);
            graphics->DrawRectangle(cell.view.left, cell.view.top, cell.view.right - 1, cell.view.bottom - 1,
                                    kSelectedLine, 1, 0, 2);
        }
        YGSBitmapImage* image = cell.selected ? m_check.Get() : m_emptyCheck.Get();
        if (image == nullptr)
            continue;
        const YOSBOOL antialias = graphics->GetAntialias();
        graphics->SetAntialias(1);
        graphics->DrawImageScaled(image, cell.checkBox.left, cell.checkBox.top, cell.checkBox.right,
                                  cell.checkBox.bottom);
        graphics->SetAntialias(antialias);
    }
}
