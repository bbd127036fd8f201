/*
 * Shows an h:mm:ss clock as a row of digit, separator and arrow cells and runs it from a timer
 * event source. Clicks and ticks both end in _AddSeconds, which clamps the total, rewrites the
 * digit texts, asks for a redraw and stops a countdown at zero. A resize first fits the font and
 * then places the cells by the measured digit; drawing and hit testing read the same rectangles.
 * Construction can fail halfway and leave the window or the timer null, so the methods check for
 * that.
 */
#include "YVMVoteViewTimerWindow.h"

#include <cmath>

#include "YDKEventManager.h"
#include "YVMWindowCount.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kTimerStyle = 20480;
constexpr uint32_t kTimerTextFlags = 18;
constexpr uint32_t kTickCode = 0x10;
// The seconds each cell's click adds; 0 for the digits and separators.
constexpr int32_t kSteps[YVM_TIMER_CELLS] = {3600, 0, -3600, 0, 600, 0, -600, 60, 0, -60, 0, 10, 0, -10, 1, 0, -1};
// In the same order as the values in _ShowDigits: hours, tens of minutes, minutes, tens of
// seconds, seconds.
constexpr int kDigitCells[] = {1, 5, 8, 12, 15};

bool IsUpArrow(int cell)
{
    return kSteps[cell] > 0;
}
} // namespace

YVMVoteViewTimerWindow::YVMVoteViewTimerWindow(YVMVoteViewVoteTimerCallback* owner, YWSWindow* parent)
    : m_pOwner(owner)
{
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"Self Paced Window", 0, 0, 0, 0, kTimerStyle, 0, parent, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, parent, L"The timer window cannot be made");
        return;
    }
    YDKPtr<YGSBitmapImage> up, down;
    YDKGetImage(L"IMAGE_UP_ARROW", &up);
    YDKGetImage(L"IMAGE_DOWN_ARROW", &down);
    for (int cell = 0; cell < YVM_TIMER_CELLS; ++cell)
    {
        if (kSteps[cell] == 0)
            continue;
        Cell& c = m_cells[cell];
        c.image = IsUpArrow(cell) ? up : down;
        if (!c.image.IsNull())
            YDKCreateGrayscaleImage(c.image, &c.grey);
    }
    m_cells[3].text = L":";
    m_cells[10].text = L":";
    // Adding nothing fills the digit cells with "0:00:00" before the first draw. It cannot reach
    // Stop, since no countdown is set yet.
    _AddSeconds(0);

    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(0, 0, kTickCode);
    YDKPtr<YOSEvent> tick;
    // The chain ends at the first step that fails. The window then stays usable for setting a
    // time, but without a timer Start does nothing.
    if (!m_pEvents->IsValid() || g_oEventFactory.IsNull() || !g_oEventFactory->CreateEvent(&record, &tick) ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, 1000, 1, tick, &m_timer) || m_timer.IsNull() ||
        !m_pEvents->AddListener(m_timer))
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The timer window's timer cannot be made");
    m_pWindow->AddCallback(m_pListener);
}

YVMVoteViewTimerWindow::~YVMVoteViewTimerWindow()
{
    // Gone without telling the owner: it is the one letting go.
    if (!m_timer.IsNull())
    {
        m_timer->Stop();
        if (m_pEvents != nullptr)
            m_pEvents->RemoveListener(m_timer);
        m_timer.Release();
    }
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    if (m_pWindow != nullptr)
    {
        // The listener comes off before Destroy, so that tearing down the window does not call
        // into an object that is being destroyed.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

int32_t YVMVoteViewTimerWindow::Retain()
{
    return YVMCountUp(&m_nCount);
}

int32_t YVMVoteViewTimerWindow::Release()
{
    // Kept in a local because no member may be read after delete this. The count begins at 1, so
    // the creator's own Release is the one that balances construction.
    const int32_t count = YVMCountDown(&m_nCount);
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YVMVoteViewTimerWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YOSInterface*>(this), id, out);
}

bool YVMVoteViewTimerWindow::IsRunning() const
{
    return !m_timer.IsNull() && m_timer->IsRunning() != 0;
}

void YVMVoteViewTimerWindow::SetTickInterval(uint32_t milliseconds)
{
    if (!m_timer.IsNull() && milliseconds > 0)
        m_timer->SetInterval(milliseconds);
}

// The direction is chosen here and kept for the whole run: a total of 90 counts down, a total of 0
// counts up. A second call while running is ignored, as it would otherwise turn a count upward
// into a countdown.
void YVMVoteViewTimerWindow::Start()
{
    if (m_timer.IsNull() || IsRunning())
        return;
    m_bCountingDown = m_nTotal != 0;
    m_timer->Start();
}

// Only a running timer stops, so the owner hears of each run's end once. The timer must be stopped
// before _AddSeconds(0): at zero after a countdown that call comes back here, and the IsRunning
// check ends it.
void YVMVoteViewTimerWindow::Stop()
{
    if (!IsRunning())
        return;
    m_timer->Stop();
    if (m_pOwner != nullptr)
        m_pOwner->OnTimerStopped();
    _AddSeconds(0);
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

std::wstring YVMVoteViewTimerWindow::GetShownTime() const
{
    return m_cells[1].text + L":" + m_cells[5].text + m_cells[8].text + L":" + m_cells[12].text + m_cells[15].text;
}

void YVMVoteViewTimerWindow::_ShowDigits()
{
    // For 5025 seconds these are 1, 2, 3, 4 and 5, shown as 1:23:45. The last digit can be taken
    // from the total directly because 60 is a multiple of 10.
    const int32_t values[] = {m_nTotal / 3600, (m_nTotal % 3600) / 600, ((m_nTotal % 3600) / 60) % 10,
                              (m_nTotal % 60) / 10, m_nTotal % 10};
    for (size_t n = 0; n < sizeof(kDigitCells) / sizeof(kDigitCells[0]); ++n)
        m_cells[kDigitCells[n]].text = std::to_wstring(values[n]);
}

// The total is one number, so steps carry between digits: 59 plus the 10-second arrow gives
// 0:01:09. Results outside the range stick at its ends: 35995 plus 10 becomes 35999, and 300 minus
// 600 becomes 0.
void YVMVoteViewTimerWindow::_AddSeconds(int32_t delta)
{
    const int64_t total = int64_t(m_nTotal) + delta;
    m_nTotal = total < 0 ? 0 : total > YVM_TIMER_MAX_SECONDS ? YVM_TIMER_MAX_SECONDS : int32_t(total);
    _ShowDigits();
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
    // Reaching zero by a down arrow ends a running countdown just as a tick does; when nothing
    // runs, Stop returns at once.
    if (m_nTotal == 0 && m_bCountingDown)
        Stop();
}

void YVMVoteViewTimerWindow::_Step(int cell)
{
    if (cell >= 0 && cell < YVM_TIMER_CELLS && kSteps[cell] != 0)
        _AddSeconds(kSteps[cell]);
}

void YVMVoteViewTimerWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) == 0)
    {
        // A tick that was already queued when the timer stopped arrives here too and must not
        // change the total.
        if (IsRunning())
            _AddSeconds(m_bCountingDown ? -1 : 1);
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

// Finds the largest font whose tallest digit fits the given box and returns that digit's measured
// size. Width and height stay 0 when no surface can be made to measure on.
void YVMVoteViewTimerWindow::_FitFont(float digitWidth, float digitHeight, float* width, float* height)
{
    *width = 0;
    *height = 0;
    YDKPtr<YGSGraphics> surface;
    if (g_oGraphicsFactory.IsNull() || !g_oGraphicsFactory->CreateBitmapImage(1, 1, &surface) || surface.IsNull())
        return;
    const YDKString face = YDKGetDefaultFontName();
    std::wstring kept = L"0";
    float keptHeight = 0;
    for (int digit = 0; digit <= 9; ++digit)
    {
        float w = 0, h = 0;
        const std::wstring text = std::to_wstring(digit);
        surface->MeasureText(text.c_str(), face.GetBuffer(), 12, 0, kTimerTextFlags, &w, &h);
        if (h > keptHeight)
        {
            keptHeight = h;
            kept = text;
        }
    }
    // Grown from 12 while the digit fits; bounded, and ended where the
    // measurement no longer changes (a font that measures nothing).
    float size = m_fFontSize;
    if (digitHeight > keptHeight)
    {
        size = 12;
        float w = 0, h = 0;
        int unchanged = 0;
        surface->MeasureText(kept.c_str(), face.GetBuffer(), size, 0, kTimerTextFlags, &w, &h);
        // The loop runs one step past the last size that fits, and the subtraction below takes it
        // back: if 31 is the first that is too big, 30 is used.
        while (w < digitWidth && digitHeight > h && size < YVM_TIMER_FONT_MAX && unchanged < 4)
        {
            const float lastW = w, lastH = h;
            size += 1;
            surface->MeasureText(kept.c_str(), face.GetBuffer(), size, 0, kTimerTextFlags, &w, &h);
            unchanged = w == lastW && h == lastH ? unchanged + 1 : 0;
        }
    }
    else
    {
        // Too small even for size 12: the size that fits the height at 12's proportions.
        size = keptHeight > 0 ? 12 * digitHeight / keptHeight + 1 : YVM_TIMER_FONT_MIN + 1;
    }
    m_fFontSize = std::fmax(YVM_TIMER_FONT_MIN, std::fmin(YVM_TIMER_FONT_MAX, size - 1));
    surface->MeasureText(kept.c_str(), face.GetBuffer(), m_fFontSize, 0, kTimerTextFlags, width, height);
}

void YVMVoteViewTimerWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender != m_pWindow || m_pWindow == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    // After 20 for gaps, each arrow row gets 15 percent of the height and the digits 70: a height
    // of 120 gives 15 and 70. The lower bound of 0 keeps tiny windows from producing negative
    // sizes.
    m_fArrowHeight = std::fmax(0.0f, 0.15f * (height - 20));
    const float digitHeight = std::fmax(0.0f, 0.7f * (height - 20));
    const float digitWidth = std::fmax(0.0f, (width - 30) / 5);
    float textWidth = 0, textHeight = 0;
    _FitFont(digitWidth, digitHeight, &textWidth, &textHeight);
    m_fArrowWidth = textWidth;
    m_fDigitWidth = textWidth;
    m_fDigitHeight = textHeight;
    // Must follow the font fitting, because the layout reads the digit and arrow sizes just
    // stored.
    _LayoutCells(width, height);
    _ShowDigits();
}

void YVMVoteViewTimerWindow::_LayoutCells(float width, float height)
{
    const float aw = m_fArrowWidth, ah = m_fArrowHeight, dw = m_fDigitWidth, dh = m_fDigitHeight;
    const float top = (height - (2 * ah + dh + 20)) * 0.5f;
    // The row is six digit widths plus 30 of gaps, each separator taking half a width. With a
    // width of 330 and digits 40 wide, left is 30 and the columns start at 30, 100, 145, 215 and
    // 260.
    const float left = (width - (6 * dw + 30)) * 0.5f;
    // The five digit columns and the two separators, left to right.
    const float columns[] = {left, left + 1.5f * dw + 10, left + 2.5f * dw + 15, left + 4 * dw + 25,
                             left + 5 * dw + 30};
    const int firstCells[] = {0, 4, 7, 11, 14};
    for (int n = 0; n < 5; ++n)
    {
        const float x = columns[n];
        const int cell = firstCells[n];
        m_cells[cell].rect = YOSRECT{x, top, x + aw, top + ah};
        m_cells[cell + 1].rect = YOSRECT{x, top + ah, x + dw, top + ah + dh};
        m_cells[cell + 2].rect = YOSRECT{x, top + ah + dh + 5, x + aw, top + 2 * ah + dh + 5};
    }
    const float separators[] = {left + dw + 5, left + 3.5f * dw + 20};
    m_cells[3].rect = YOSRECT{separators[0], top + ah, separators[0] + dw / 2, top + ah + dh};
    m_cells[10].rect = YOSRECT{separators[1], top + ah, separators[1] + dw / 2, top + ah + dh};
}

void YVMVoteViewTimerWindow::OnWindowMouseUp(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                             int32_t, uint32_t)
{
    if (sender != m_pWindow)
        return;
    // An arrow and its digit can share an edge, but a hit on the digit adds no second step because
    // its entry in kSteps is 0.
    for (int cell = 0; cell < YVM_TIMER_CELLS; ++cell)
        if (YDKPointInRect(x, y, m_cells[cell].rect))
            _Step(cell);
}

void YVMVoteViewTimerWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t x0, int32_t y0,
                                          int32_t x1, int32_t y1)
{
    if (sender != m_pWindow || graphics == nullptr)
        return;
    graphics->FillRectangle(float(x0), float(y0), float(x1), float(y1), 0xFFFFFFFF);
    const YDKString face = YDKGetDefaultFontName();
    const bool enabled = m_pWindow->IsEnabled() != 0;
    graphics->SetAntialias(1);
    for (const Cell& cell : m_cells)
    {
        const YOSRECT& r = cell.rect;
        // Arrow cells keep the single space they were created with, and that is what sends them to
        // the image branch.
        if (cell.text != L" ")
            graphics->DrawText(cell.text.c_str(), r.left, r.top, r.right, r.bottom, face.GetBuffer(), m_fFontSize, 0,
                               0, kTimerTextFlags, 0xFF000000);
        else if (!cell.image.IsNull())
            YDKDrawImageFitted(enabled || cell.grey.IsNull() ? cell.image.Get() : cell.grey.Get(), r.left, r.top,
                               r.right, r.bottom, graphics);
    }
}
