/*
 * Shows a full-screen window of coloured dots and text, and tells its owner through callbacks when
 * the picture has settled or Escape is pressed. Create builds the window hidden; the owner then
 * adds dots and texts, and SetReadyCallback shows it. The first draw starts a timer, whose event
 * reaches OnEvent and runs the ready callback once. Window work is sent to the GTK thread, while
 * the dots, texts and callbacks shared between threads are guarded by m_lock. Positions are stored
 * as fractions of the client area and scaled when drawn or queried.
 */
#include "YIPCalibrationWindow.h"

#include <algorithm>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YIPGlobals.h"
#include "YOSSystem.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kTextGrey = 0xFF808080u;
constexpr float kTextSize = 12.0f;

// Runs the function on the GTK thread and waits for it (at once there, or
// while no main loop runs).
template <class Function> void OnGtk(Function&& function)
{
    if (g_oSystem.IsNull())
    {
        function();
        return;
    }
    using Stored = std::remove_reference_t<Function>;
    // Only the address of the caller's function object is passed, with no copy. That is valid
    // because the call waits, so the object outlives its use on the other thread.
    g_oSystem->RunOnMainThread(
        [](void* argument) -> YOSBOOL {
            (*static_cast<Stored*>(argument))();
            return 1;
        },
        &function);
}

// A missing string becomes empty, so callers can join the results without a null check.
std::wstring ModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}
} // namespace

// Goes up in the constructor and down as the destructor's last step, so a window still being torn
// down counts as live.
std::atomic<int32_t> YIPCalibrationWindow::s_live{0};

YIPCalibrationWindow* YIPCalibrationWindow::Create(int32_t display, uint32_t background,
                                                   YIPCalibrationCallback cancel, YOSEventHost* host)
{
    YIPCalibrationWindow* window = nullptr;
    OnGtk([&] {
        window = new YIPCalibrationWindow(display, background, std::move(cancel), host);
        if (!window->_Open())
        {
            // Deleted directly instead of through Release, as no caller has seen the pointer yet.
            // The destructor copes with whatever part of _Open was completed.
            delete window;
            window = nullptr;
        }
    });
    return window;
}

YIPCalibrationWindow::YIPCalibrationWindow(int32_t display, uint32_t background, YIPCalibrationCallback cancel,
                                           YOSEventHost* host)
    : m_display(display), m_host(host), m_background(background), m_cancel(std::move(cancel))
{
    s_live.fetch_add(1);
}

// Returns false at the first step that fails and undoes nothing itself; the destructor checks each
// piece before releasing it. The timer is only registered here, and the first draw starts it.
bool YIPCalibrationWindow::_Open()
{
    if (g_oWindowFactory.IsNull() || g_oEventFactory.IsNull() || m_pListener == nullptr || m_host.IsNull())
        return false;
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(g_nYIPCalibrationWindowEventType, 0, 0);
    YDKPtr<YOSEvent> tick;
    // No owner: the timer would hold the window while the host listens.
    if (!g_oEventFactory->CreateEvent(&record, &tick) ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kSettleMilliseconds, 0, tick, &m_timer) || m_timer.IsNull())
        return false;
    m_host->AddSource(m_timer, m_pListener);
    if (!g_oWindowFactory->CreateWindow(L"Projector Calibration", 0, 0, 640, 480, kStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return false;
    m_pWindow->AddCallback(m_pListener);
    // A negative display falls back to 0; cast without the clamp, -1 would become 4294967295.
    m_pWindow->SetFullScreen(1, uint32_t(std::max(m_display, 0)));
    return true;
}

YIPCalibrationWindow::~YIPCalibrationWindow()
{
    // The timer first: once RemoveSource has returned its event runs no more.
    if (!m_timer.IsNull())
    {
        m_timer->Stop();
        if (!m_host.IsNull())
            m_host->RemoveSource(m_timer, m_pListener);
    }
    if (m_pWindow != nullptr)
    {
        // Detached before Destroy, so that closing the window does not call back into an object
        // already being destroyed.
        m_pWindow->RemoveCallback(m_pListener, 1);
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_timer.Release();
    m_host.Release();
    s_live.fetch_sub(1);
}

int32_t YIPCalibrationWindow::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

// The last reference may be dropped on any thread, yet the destructor touches the window and
// timer, so deletion goes through OnGtk. The count is kept in a local because no member may be
// read after that.
int32_t YIPCalibrationWindow::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count == 0)
        OnGtk([this] { delete this; });
    return count;
}

YOSBOOL YIPCalibrationWindow::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

void YIPCalibrationWindow::AddDot(float x, float y, float width, float height, uint32_t colour)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_dots.push_back({x, y, width, height, colour});
}

void YIPCalibrationWindow::AddText(const wchar_t* text, float left, float top, float right, float bottom,
                                   const wchar_t* font, float size, uint32_t style0, uint32_t style1, uint32_t style2,
                                   uint32_t colour)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Null strings are stored as empty ones. An empty font name makes OnWindowDraw use the default
    // font.
    m_texts.push_back({text != nullptr ? text : L"", font != nullptr ? font : L"", left, top, right, bottom, size,
                       {style0, style1, style2}, colour});
}

// Takes the string lookup as a parameter, so the layout does not depend on the module's resources.
// Both boxes span 0.125 to 0.875 of the width: 240 to 1680 in a window 1920 wide.
std::vector<YIP_CALIBRATION_TEXT> YIPCalibrationWindow::StandardTexts(
    const std::function<std::wstring(const wchar_t*)>& lookup)
{
    const std::wstring upper = lookup(L"STR_CALIBRATION_TEXT") + L"\n" + lookup(L"STR_CALIBRATION_WAIT");
    const std::wstring lights = lookup(L"STR_CALIBRATION_LIGHTS");
    // Without a lights text the lower box holds the escape text alone, with no blank line above
    // it.
    const std::wstring lower =
        lights.empty() ? lookup(L"STR_CALIBRATION_ESCAPE") : lights + L"\n" + lookup(L"STR_CALIBRATION_ESCAPE");
    return {{upper, L"", 0.125f, 0.125f, 0.875f, 0.375f, kTextSize, {1, 0, 18}, kTextGrey},
            {lower, L"", 0.125f, 0.625f, 0.875f, 0.875f, kTextSize, {1, 0, 18}, kTextGrey}};
}

void YIPCalibrationWindow::AddStandardTexts()
{
    for (const YIP_CALIBRATION_TEXT& text : StandardTexts(ModuleText))
        AddText(text.text.c_str(), text.left, text.top, text.right, text.bottom, text.font.c_str(), text.size,
                text.style[0], text.style[1], text.style[2], text.colour);
}

// The callback is stored before the window is shown, since showing leads to the draw that starts
// the timer. The lock is dropped before OnGtk: a draw on the GTK thread needs m_lock, and would
// deadlock with a caller that held it while waiting.
void YIPCalibrationWindow::SetReadyCallback(YIPCalibrationCallback ready)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ready = std::move(ready);
    }
    OnGtk([this] {
        if (m_pWindow == nullptr || m_closed.load())
            return;
        m_pWindow->Show(1);
        m_pWindow->Activate();
        m_pWindow->Invalidate(2, nullptr);
    });
}

// Both pointers must be valid. The size stays 0 by 0 when there is no window.
void YIPCalibrationWindow::GetClientSize(float* width, float* height)
{
    *width = 0;
    *height = 0;
    OnGtk([&] {
        if (m_pWindow != nullptr)
            m_pWindow->GetClientSize(width, height);
    });
}

std::vector<YOSPOINT> YIPCalibrationWindow::GetDotPositions()
{
    float width = 0, height = 0;
    // Fetched before taking m_lock, because this may wait for the GTK thread, where drawing takes
    // the same lock.
    GetClientSize(&width, &height);
    std::vector<YOSPOINT> positions;
    std::lock_guard<std::mutex> hold(m_lock);
    // Scales fractions to client coordinates: x = 0.25 in a window 1920 wide gives 480.
    for (const YIP_CALIBRATION_DOT& dot : m_dots)
        positions.push_back({width * dot.x, height * dot.y});
    return positions;
}

uint32_t YIPCalibrationWindow::GetBackground()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_background;
}

std::vector<YIP_CALIBRATION_DOT> YIPCalibrationWindow::GetDots()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_dots;
}

std::vector<YIP_CALIBRATION_TEXT> YIPCalibrationWindow::GetTexts()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_texts;
}

// Compares ids, not pointers, so a different interface pointer to the same window still matches.
bool YIPCalibrationWindow::_Mine(YWSWindow* sender) const
{
    return sender != nullptr && m_pWindow != nullptr && sender->GetId() == m_pWindow->GetId();
}

void YIPCalibrationWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    // An event type of 0 means none has been assigned, so nothing can be taken for the timer's
    // event and all goes to the base class.
    if (g_nYIPCalibrationWindowEventType == 0 || YOSEventTypeNumber(id) != g_nYIPCalibrationWindowEventType)
    {
        YDKWindow<YWSWindow>::OnEvent(event);
        return;
    }
    // The exchange comes last, so only a matching event sets m_fired. It also lets just the first
    // one through.
    if (YOSEventGroup(id) != 0 || YOSEventCode(id) != 0 || m_fired.exchange(true))
        return;
    YIPCalibrationCallback ready;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Copied so that the callback runs without the lock and may call GetDots or
        // SetReadyCallback, which take it themselves.
        ready = m_ready;
    }
    if (ready)
        ready(this);
}

void YIPCalibrationWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                        int32_t right, int32_t bottom)
{
    if (graphics == nullptr || !_Mine(sender))
        return;
    // Drawing works on copies, so other threads can add items meanwhile without invalidating the
    // loops or waiting for the painting.
    std::vector<YIP_CALIBRATION_DOT> dots;
    std::vector<YIP_CALIBRATION_TEXT> texts;
    uint32_t background;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        dots = m_dots;
        texts = m_texts;
        background = m_background;
    }
    // Only the area being redrawn is cleared, while the dots and texts below are placed against
    // the whole client area.
    graphics->FillRectangle(float(left), float(top), float(right), float(bottom), background);
    float w = 0, h = 0;
    m_pWindow->GetClientSize(&w, &h);
    graphics->SetAntialias(1);
    for (const YIP_CALIBRATION_DOT& dot : dots)
    {
        const float cx = w * dot.x, cy = h * dot.y;
        const float r = DotRadius(w, h, dot);
        graphics->FillEllipse(cx - r, cy - r, cx + r, cy + r, dot.colour);
    }
    const YDKString defaultFont = YDKGetDefaultFontName();
    for (const YIP_CALIBRATION_TEXT& text : texts)
        graphics->DrawText(text.text.c_str(), w * text.left, h * text.top, w * text.right, h * text.bottom,
                           text.font.empty() ? defaultFont.GetBuffer() : text.font.c_str(), text.size,
                           text.style[0], text.style[1], text.style[2], text.colour);
    m_painted.store(true);
    // Starts the settle delay once something has been painted. A redraw while the timer runs does
    // not restart it, so repeated draws cannot postpone the ready callback, and after firing it
    // stays off.
    if (!m_fired.load() && !m_timer.IsNull() && !m_timer->IsRunning())
        m_timer->Start();
}

// Each Escape key press runs the cancel callback, again outside the lock; the window does not
// close itself here.
void YIPCalibrationWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    if (!_Mine(sender) || key != YWS_KEY_ESCAPE)
        return;
    YIPCalibrationCallback cancel;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        cancel = m_cancel;
    }
    if (cancel)
        cancel(this);
}

void YIPCalibrationWindow::OnWindowClosed(YWSWindow* sender)
{
    // From here on SetReadyCallback still stores its callback but no longer tries to show the
    // window.
    if (_Mine(sender))
        m_closed.store(true);
}
