/*
 * Shows students as clickable picture tiles in a scrolling list and can host that list in a modal
 * dialog. The list holds each student twice under one id: a map with the current data and
 * rectangles, read by drawing and hit testing, and a list that gives the display order, walked by
 * the layout. Tiles given to the dialog before it initializes wait in a pending list, then move
 * into the scroll window. A click passes from scroll window to dialog to owner. Free functions
 * build tile data, clear a question flag, measure text and centre windows.
 */
#include "YVMVoteViewStudentWindows.h"

#include "YVMAttendanceHelpers.h"

#include <algorithm>
#include <cmath>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YVMManager.h"
#include "YVMMessageObject.h"
#include "YVMVoteViewGlobals.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Serves as the space between tiles, between picture and name, and as the margin around the
// content. The literal 10 in Layout is twice this value, one margin on each side, so the two must
// change together.
constexpr float kGap = 5.0f;
constexpr uint32_t kScrollStyle = 0x5000 | YWS_SCROLL_BAR_VERTICAL;
constexpr uint32_t kStudentDialogStyle = 0x42A4;
constexpr uint32_t kStudentDialogFlags = 34;
constexpr wchar_t kStudentsDialogLayout[] = L"LAYOUT_STUDENTS";
constexpr uint32_t kNameAlign = YGS_TEXT_ALIGN_CENTER | 0x1;
constexpr uint32_t kNumberAlign = YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER;

// Gives the case-insensitive sort key for names; a null buffer becomes an empty key, which sorts
// first.
std::wstring Lower(const std::wstring& text)
{
    YDKString lower(text.c_str());
    lower.MakeLowerCase();
    return lower.GetBuffer() != nullptr ? std::wstring(lower.GetBuffer()) : std::wstring();
}

} // namespace

// ---- the scroll window

YVMVoteViewStudentScrollWindow::YVMVoteViewStudentScrollWindow(YWSWindow* parent, YGSBitmapImage* first,
                                                               YGSBitmapImage* second,
                                                               YVMVoteViewStudentCallback* callback)
    : m_pCallback(callback), m_first(first), m_second(second)
{
    if (m_second.IsNull() && !m_first.IsNull())
        YDKCreateGrayscaleImage(m_first, &m_second);
    float width = 0, height = 0;
    // Two lines of ten wide letters reserve the room for a name, so the tile size does not depend
    // on the students added.
    yvmwindows::MeasureDefaultText(L"XXXXXXXXXX\nXXXXXXXXXX", 12, &width, &height);
    const float imageWidth = m_first.IsNull() ? 0.0f : static_cast<float>(m_first->GetWidth());
    const float imageHeight = m_first.IsNull() ? 0.0f : static_cast<float>(m_first->GetHeight());
    m_fTileWidth = std::max(std::ceil(width), imageWidth);
    // OnWindowDraw divides the height the same way: picture, gap, then the measured text height
    // for the name.
    m_fTileHeight = imageHeight + std::ceil(height) + kGap;
    const YOSSIZE bar = yvmwindows::SystemSize(YWS_SIZE_SCROLL_BAR);
    // The initial width has room for eight columns: with tiles 95 wide, 8 * 100 + 10 is 810
    // besides the bar, and Layout gets 805 / 100 = 8 from it. On failure m_pWindow stays null;
    // students can still be added, but layout and repaint do nothing.
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateVirtualScrollWindow(L"STUDENT_SCROLL_WINDOW", 0, 0, (m_fTileWidth + kGap) * 8 +
                                                         bar.width + 10, bar.height + 10 + 600, kScrollStyle, 0,
                                                     parent, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, parent, L"The student list cannot be made");
        return;
    }
    m_pWindow->SetFocusable(1);
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
}

YVMVoteViewStudentScrollWindow::~YVMVoteViewStudentScrollWindow()
{
    if (m_pWindow != nullptr)
    {
        // The listener goes first, so that closing the window sends no events to an object that is
        // being destroyed.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

YOSBOOL YVMVoteViewStudentScrollWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

// Adds a student or, for a known id, replaces the data in the map. m_order is left alone in that
// case, so it keeps the name the student was first added with, and later insertions compare
// against that one.
void YVMVoteViewStudentScrollWindow::AddStudent(uint32_t id, int32_t handset, const wchar_t* name, bool flag,
                                                bool hidden)
{
    YVM_STUDENT_DATA data = YVMMakeStudentData(id, handset, name, flag, hidden);
    auto known = m_tiles.find(id);
    if (known != m_tiles.end())
    {
        // The tile keeps its place; its rectangle stays until the layout.
        data.left = known->second.left, data.top = known->second.top;
        data.right = known->second.right, data.bottom = known->second.bottom;
        known->second = data;
    }
    else
    {
        // A hidden student is appended. Any other goes before the first entry whose lowercase name
        // is not smaller: "bob" added to Anna, Carl lands before Carl, and a second "Carl" lands
        // before the first.
        auto place = m_order.end();
        if (!hidden)
        {
            const std::wstring lower = Lower(data.name);
            place = std::find_if(m_order.begin(), m_order.end(),
                                 [&](const YVM_STUDENT_DATA& each) { return lower <= Lower(each.name); });
        }
        m_order.insert(place, data);
        m_tiles[id] = data;
    }
    Layout();
    _Repaint();
}

void YVMVoteViewStudentScrollWindow::RemoveStudent(uint32_t id)
{
    // Both containers must lose the id together: Layout looks up tiles with operator[], which
    // would create an empty tile again for an id left in m_order.
    if (m_tiles.erase(id) != 0)
        m_order.remove_if([id](const YVM_STUDENT_DATA& each) { return each.studentId == id; });
    Layout();
    _Repaint();
}

void YVMVoteViewStudentScrollWindow::RemoveAllStudents()
{
    m_tiles.clear();
    m_order.clear();
    Layout();
    _Repaint();
}

// Changes only the map entry, which is what drawing reads. The rectangle does not depend on the
// flag, so a repaint is enough; an unknown id changes nothing.
void YVMVoteViewStudentScrollWindow::SetStudentFlag(uint32_t id, bool flag)
{
    auto known = m_tiles.find(id);
    if (known != m_tiles.end())
        known->second.flag = flag ? 1 : 0;
    _Repaint();
}

// A new name does not move the tile, since neither m_order nor the layout is touched. Null is
// stored as an empty name.
void YVMVoteViewStudentScrollWindow::SetStudentName(uint32_t id, const wchar_t* name)
{
    auto known = m_tiles.find(id);
    if (known != m_tiles.end())
        known->second.name = name != nullptr ? name : L"";
    _Repaint();
}

void YVMVoteViewStudentScrollWindow::SetHandsetId(uint32_t id, int32_t handset)
{
    auto known = m_tiles.find(id);
    if (known != m_tiles.end())
        known->second.handsetId = handset;
    _Repaint();
}

// The pointer refers to the map's own entry: later changes to the student show through it, and it
// is valid until that student is removed or the window is destroyed.
const YVM_STUDENT_DATA* YVMVoteViewStudentScrollWindow::GetStudent(uint32_t id) const
{
    auto known = m_tiles.find(id);
    return known != m_tiles.end() ? &known->second : nullptr;
}

std::list<uint32_t> YVMVoteViewStudentScrollWindow::GetOrder() const
{
    std::list<uint32_t> ids;
    for (const YVM_STUDENT_DATA& each : m_order)
        ids.push_back(each.studentId);
    return ids;
}

// Computes every tile's rectangle from its position in m_order and then sets the scrollable size.
// Must run after each change to the order or the client size; without a first image or a window
// the old rectangles stay.
void YVMVoteViewStudentScrollWindow::Layout()
{
    if (m_first.IsNull() || m_pWindow == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    const size_t n = m_order.size();
    float contentWidth = width, contentHeight = height;
    const float rowHeight = m_fTileHeight + kGap;
    const YOSSIZE bar = yvmwindows::SystemSize(YWS_SIZE_SCROLL_BAR);
    // Tiles wrap only when the height exceeds one row plus a horizontal scroll bar; otherwise they
    // form a single row that scrolls sideways. With rows of 100 and a bar of 17, a height of 118
    // wraps and 117 does not.
    const bool wraps = height > rowHeight + bar.height;
    // A window narrower than one tile still gets one column.
    const size_t columns =
        wraps ? std::max<size_t>(1, static_cast<size_t>(std::max(0.0f, std::trunc(width - kGap))) /
                                        std::max<size_t>(1, static_cast<size_t>(std::trunc(m_fTileWidth + kGap))))
              : std::max<size_t>(1, n);
    // An empty list keeps the client size as content size. The check is needed because n - 1 and
    // rows - 1 are unsigned and would wrap around at zero.
    if (n > 0)
    {
        if (wraps)
        {
            // Rounds up: 17 tiles in 8 columns take (17 + 7) / 8 = 3 rows. With tiles 95 by 95 the
            // content is 7 * 5 + 8 * 95 + 10 = 805 wide and 3 * 95 + 2 * 5 + 10 = 305 high.
            const size_t rows = (n + columns - 1) / columns;
            contentWidth = (columns - 1) * kGap + columns * m_fTileWidth + 10;
            contentHeight = rows * m_fTileHeight + kGap * (rows - 1) + 10;
        }
        else
        {
            contentWidth = n * m_fTileWidth + kGap * (n - 1) + 10;
            contentHeight = m_fTileHeight + 10;
        }
    }
    size_t column = 0, row = 0;
    for (const YVM_STUDENT_DATA& each : m_order)
    {
        YVM_STUDENT_DATA& tile = m_tiles[each.studentId];
        // Continuing that example, the 17th tile has column 0 and row 2, so its top is 205 and its
        // bottom 300, leaving a margin of 5 below.
        tile.left = column * (m_fTileWidth + kGap) + kGap;
        tile.top = row * (m_fTileHeight + kGap) + kGap;
        tile.right = tile.left + m_fTileWidth;
        tile.bottom = tile.top + m_fTileHeight;
        if (++column == columns)
            column = 0, ++row;
    }
    m_pWindow->SetContentSize(contentWidth, contentHeight);
}

void YVMVoteViewStudentScrollWindow::_Repaint()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(0, nullptr);
}

void YVMVoteViewStudentScrollWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender != m_pWindow)
        return;
    Layout();
    _Repaint();
}

void YVMVoteViewStudentScrollWindow::OnWindowMouseUp(YWSWindow* sender, uint8_t, float x, float y, int32_t,
                                                     int32_t, int32_t, int32_t, uint32_t)
{
    if (sender != m_pWindow || m_pCallback == nullptr)
        return;
    // Tests the pointer against the same rectangles that drawing uses, so a click in a gap between
    // tiles hits nothing.
    for (const auto& each : m_tiles)
    {
        const YVM_STUDENT_DATA& tile = each.second;
        if (!YDKPointInRect(x, y, tile.left, tile.top, tile.right, tile.bottom))
            continue;
        YDKPtr<YWSWindow> parent;
        m_pWindow->GetParent(&parent);
        // The callback may drop this window.
        YDKPtr<YOSInterface> hold(static_cast<YOSInterface*>(this));
        m_pCallback->OnStudentClicked(parent, tile.studentId);
        // Leaving at once is required: the callback may have removed the tile, which would
        // invalidate both the reference and the loop's iterator.
        return;
    }
}

void YVMVoteViewStudentScrollWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    if (sender == m_pWindow && m_onEscape && key == YVM_STUDENT_KEY_CLOSE)
        m_onEscape();
}

void YVMVoteViewStudentScrollWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left,
                                                  int32_t top, int32_t right, int32_t bottom)
{
    if (sender != m_pWindow || graphics == nullptr)
        return;
    // The background is painted even without an image, so an empty list still appears as a white
    // area.
    graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom), 0xFFFFFFFF);
    if (m_first.IsNull())
        return;
    const YDKString font = YDKGetDefaultFontName();
    const float iw = static_cast<float>(m_first->GetWidth());
    const float ih = static_cast<float>(m_first->GetHeight());
    for (const auto& each : m_tiles)
    {
        const YVM_STUDENT_DATA& tile = each.second;
        // Centres the picture in a tile that the name made wider: a picture of 64 in a tile of 95
        // starts 15.5 from the left.
        const float x = tile.left + ((tile.right - tile.left) - iw) * 0.5f;
        YGSBitmapImage* image = tile.flag != 0 ? m_first.Get() : m_second.Get();
        if (image != nullptr)
            graphics->DrawImageScaled(image, x, tile.top, x + iw, tile.top + ih);
        if (tile.handsetId != -1)
        {
            // Handset 0 is shown as 1. Widening to 64 bits first keeps the addition from
            // overflowing at the largest 32-bit id.
            const std::wstring number = std::to_wstring(static_cast<int64_t>(tile.handsetId) + 1);
            graphics->DrawText(number.c_str(), x, tile.top + std::floor(ih / 2), x + iw, tile.top + ih,
                               font.GetBuffer(), 16, YGS_TEXT_STYLE_BOLD, 0, kNumberAlign,
                               0xFF000000);
        }
        graphics->DrawText(tile.name.c_str(), tile.left, tile.top + ih + kGap, tile.right, tile.bottom,
                           font.GetBuffer(), 12, 0, YGS_TEXT_ELLIPSIS, kNameAlign, 0xFF000000);
    }
}

// ---- the modal student window

YVMVoteViewStudentWindow::YVMVoteViewStudentWindow(const wchar_t* title, YGSBitmapImage* first,
                                                   YGSBitmapImage* second, YVMVoteViewStudentCallback* owner,
                                                   uint32_t flags)
    : m_first(first), m_second(second), m_pOwner(owner), m_nFlags(flags)
{
    // If creation fails, m_pWindow stays null and RunModal returns 2 without showing anything.
    if (g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowTable->CreateDialog(kStudentsDialogLayout, 0, 0, 1024, 768, kStudentDialogStyle, kStudentDialogFlags, nullptr,
                                      &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The student dialog cannot be made");
        return;
    }
    m_pWindow->SetText(title != nullptr ? title : L"");
    m_pWindow->SetMinimumSize(1024.0f / 3, 256);
    m_pWindow->AddCallback(m_pListener);
}

YVMVoteViewStudentWindow::~YVMVoteViewStudentWindow()
{
    // The list lives inside the dialog's drawing area and calls back into this object, so it is
    // released before the dialog is destroyed.
    _ReleaseScroll();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

YOSBOOL YVMVoteViewStudentWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YOSInterface*>(this), id, out);
}

// Once the scroll window exists, tiles go straight to it; before that they queue in m_pending
// until OnWindowInitialize.
void YVMVoteViewStudentWindow::AddStudent(uint32_t id, int32_t handset, const wchar_t* name, bool flag, bool hidden)
{
    if (!m_scroll.IsNull())
    {
        m_scroll->AddStudent(id, handset, name, flag, hidden);
        return;
    }
    YVM_STUDENT_DATA data = YVMMakeStudentData(id, handset, name, flag, hidden);
    m_pending.push_back(data);
}

void YVMVoteViewStudentWindow::RemoveStudent(uint32_t id)
{
    if (m_scroll.IsNull())
        return;
    m_scroll->RemoveStudent(id);
    // An empty list ends the dialog with 0, which RunModal returns, so the caller can tell this
    // from the 2 of the close key.
    if (m_scroll->GetStudentCount() == 0)
        End(0);
}

uint32_t YVMVoteViewStudentWindow::GetStudentCount() const
{
    return m_scroll.IsNull() ? static_cast<uint32_t>(m_pending.size()) : m_scroll->GetStudentCount();
}

void YVMVoteViewStudentWindow::End(uint32_t result)
{
    if (m_bRunning && m_pWindow != nullptr)
        m_pWindow->EndDialog(result);
}

uint32_t YVMVoteViewStudentWindow::RunModal(YWSWindow* parent)
{
    if (m_pWindow == nullptr)
        return 2;
    // Events handled during the modal loop may drop the last outside reference; this one keeps the
    // members usable until the function returns.
    YDKPtr<YOSInterface> hold(static_cast<YOSInterface*>(this));
    m_bRunning = true;
    const uint32_t result = m_pWindow->DoModal(parent);
    m_bRunning = false;
    // After the loop the listener and the list are gone while the dialog itself waits for the
    // destructor, which is why an object serves for one run.
    m_pWindow->RemoveCallback(m_pListener, 1);
    _ReleaseScroll();
    return result;
}

void YVMVoteViewStudentWindow::_ReleaseScroll()
{
    // The handler captures this object. Clearing it matters when someone else still holds a
    // reference to the scroll window, as its mouse handler does during a click.
    if (!m_scroll.IsNull())
        m_scroll->SetOnEscape(nullptr);
    m_scroll.Release();
    m_area.Release();
}

void YVMVoteViewStudentWindow::OnStudentClicked(YWSWindow*, uint32_t studentId)
{
    // Passes on the dialog instead of the window received, so the owner gets the top-level window
    // of the click.
    if (!m_scroll.IsNull() && m_pOwner != nullptr)
        m_pOwner->OnStudentClicked(m_pWindow, studentId);
}

void YVMVoteViewStudentWindow::OnWindowInitialize(YWSWindow* sender)
{
    // A second initialize event must not build a second list. Without a first image no list is
    // made and the tiles stay pending.
    if (sender != m_pWindow || !m_scroll.IsNull() || m_first.IsNull())
        return;
    // The tiles go in the dialog's drawing area.
    if (!m_pWindow->GetControl(L"WINDOW_STUDENTS", 1, &m_area) || m_area.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The student dialog has no WINDOW_STUDENTS");
        return;
    }
    m_scroll.Attach(new YVMVoteViewStudentScrollWindow(m_area, m_first, m_second, this));
    m_scroll->SetOnEscape([this] { m_pWindow->EndDialog(2); });
    // Each tile goes through the scroll window's AddStudent, so the queue may be in any order and
    // repeated ids merge into one tile.
    for (const YVM_STUDENT_DATA& each : m_pending)
        m_scroll->AddStudent(each.studentId, each.handsetId, each.name.c_str(), each.flag != 0, each.hidden != 0);
    m_pending.clear();
    YWSVirtualScrollWindow* list = m_scroll->GetWindow();
    if (list == nullptr)
        return;
    float sw = 0, sh = 0, cw = 0, ch = 0, dw = 0, dh = 0, ow = 0, oh = 0;
    list->GetClientSize(&sw, &sh);
    list->GetContentSize(&cw, &ch);
    m_pWindow->GetClientSize(&dw, &dh);
    m_pWindow->GetSize(&ow, &oh);
    // Outer minus client size is the frame, added to the list's size. The height is that of the
    // content but no more than the list's: content 305, list 610 and frame 40 give 345. Centring
    // follows once the size is set.
    m_pWindow->SetSize(sw + (ow - dw), std::min(ch + (oh - dh), sh + (oh - dh)));
    yvmwindows::CenterOnMonitor(m_pWindow);
}

void YVMVoteViewStudentWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender != m_pWindow || m_scroll.IsNull() || m_scroll->GetWindow() == nullptr)
        return;
    float width = 0, height = 0;
    (m_area.IsNull() ? static_cast<YWSWindow*>(m_pWindow) : m_area.Get())->GetClientSize(&width, &height);
    // Resizing the list window leads to its own OnWindowSize, which wraps the tiles again for the
    // new width.
    m_scroll->GetWindow()->SetSize(width, height);
}

void YVMVoteViewStudentWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    if (sender == m_pWindow && key == YVM_STUDENT_KEY_CLOSE)
        m_pWindow->EndDialog(2);
}

void YVMVoteViewStudentWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                            int32_t)
{
    if (sender != m_pWindow || graphics == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    const uint32_t panel = g_oWindowSystem.IsNull() ? 0xFFF0F0F0 : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
    graphics->FillRectangle(0, 0, width, height, panel);
}

YVM_STUDENT_DATA YVMStudentTile(YVMStudent* student, YVMClass* classObject, bool flag)
{
    YVM_STUDENT_DATA tile;
    // A null student gives the default tile: id 0, no handset number and an empty name.
    if (student == nullptr)
        return tile;
    int32_t handset = -1;
    // Set back to -1 on failure, so that nothing the call may have written is taken for a handset.
    if (classObject == nullptr || !classObject->GetHandsetID(student, &handset))
        handset = -1;
    YDKPtr<YOSString> name;
    GetStudentDisplayName(student, &name);
    return YVMMakeStudentData(static_cast<uint32_t>(student->GetID()), handset,
                              !name.IsNull() ? name->GetBuffer() : nullptr, flag, student->IsHidden() != 0);
}

std::list<YVM_STUDENT_DATA> YVMStudentTiles(YOSList* students, YVMClass* classObject, bool flag)
{
    std::list<YVM_STUDENT_DATA> tiles;
    YDKPtr<YOSEnumeration> each;
    if (students == nullptr || !students->CreateEnumeration(&each) || each.IsNull())
        return tiles;
    while (each->HasMore())
    {
        YOSInterface* item = nullptr;
        each->GetNext(&item);
        // The cast is unchecked: the list must hold YVMStudent objects. Null entries are skipped,
        // and all tiles get the same flag.
        if (item != nullptr)
            tiles.push_back(YVMStudentTile(static_cast<YVMStudent*>(item), classObject, flag));
    }
    return tiles;
}

bool YVMClearStudentQuestion(uint32_t studentId)
{
    YDKPtr<YVMStudent> student;
    // The student is looked up only to confirm that the id is known; for an unknown one nothing is
    // written.
    if (g_oVoteManager.IsNull() || g_oVoteSettings.IsNull() ||
        !g_oVoteManager->GetStudent(static_cast<int32_t>(studentId), &student) || student.IsNull())
        return false;
    g_oVoteSettings->SetStudentFlag(static_cast<int32_t>(studentId), 0);
    return true;
}

void yvmwindows::MeasureDefaultText(const wchar_t* text, float size, float* width, float* height)
{
    const YDKString font = YDKGetDefaultFontName();
    *width = 0, *height = 0;
    YDKPtr<YGSGraphics> surface;
    // A bitmap of one pixel is enough, as it only supplies a graphics object to measure with. If
    // it cannot be made, both results stay 0 and the caller's tile is as wide as its picture.
    if (!g_oGraphicsFactory.IsNull() && g_oGraphicsFactory->CreateBitmapImage(1, 1, &surface) && !surface.IsNull())
        surface->MeasureText(text, font.GetBuffer(), size, 0, 0, width, height);
}

void yvmwindows::CenterOnMonitor(YWSWindow* window)
{
    if (window == nullptr || g_oWindowSystem.IsNull())
        return;
    // These bounds remain in use if the monitor query leaves them untouched.
    YOSRECT monitor{0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor);
    // Averaging the edges also works for a monitor that does not start at 0: from 1920 to 3840 the
    // centre is 2880.
    YDKCenterWindowOnScreen(window, (monitor.left + monitor.right) / 2, (monitor.top + monitor.bottom) / 2);
}
