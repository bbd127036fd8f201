/*
 * Shows a full-screen window with nine calibration targets, one at a time, and steps through them
 * as NextTarget is called. Create builds and opens the window on the GTK thread, and the public
 * methods that touch it go there through OnGtk. The size callback lays out the targets and
 * restarts the run, the draw callback paints the current one, and the input callbacks ask the
 * owner to finish or move the run to another monitor. Target index, monitor, layout and closed
 * flag are shared between threads under m_lock.
 */
#include "YISCalibrationWindow.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YOSSystem.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr float kLineWidth = 2.0f;
constexpr float kDefaultFontSize = 12.0f;
// Instructions that do not fit their band at the set size shrink, to this.
constexpr float kSmallestFontSize = 6.0f;
constexpr uint32_t kTextStyle = YGS_TEXT_STYLE_BOLD;
constexpr uint32_t kRoundJoin = 2;
constexpr uint32_t kRoundCap = 2;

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
    // The address of the caller's own function object is passed, which holds only because this
    // call waits until it has run.
    g_oSystem->RunOnMainThread(
        [](void* argument) -> YOSBOOL {
            (*static_cast<Stored*>(argument))();
            return 1;
        },
        &function);
}

// A missing string becomes an empty one, so the callers can parse or measure the result without a
// null check.
const wchar_t* Text(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

float FontSize()
{
    float size = 0.0f;
    // Written as !(size > 0) so that a NaN falls back to the default too, like zero, a negative
    // size or text that is no number.
    if (std::swscanf(Text(L"STR_CALIBRATION_FONT_SIZE"), L"%f", &size) != 1 || !(size > 0.0f))
        return kDefaultFontSize;
    return size;
}

// The lines the text takes wrapped at the width, word by word as the
// drawing wraps it (empty lines dropped), and the height of one line.
int WrappedLines(YGSGraphics* graphics, const wchar_t* text, const wchar_t* face, float size, float width,
                 float* lineHeight)
{
    // MeasureText pads the text by one unit on each side, so 2 comes off both width and height.
    // Left in, the padding would wrap lines too early and overstate the height of the block.
    const auto measure = [&](const std::wstring& line, float* w, float* h) {
        // One unit each way beyond the text.
        graphics->MeasureText(line.c_str(), face, size, kTextStyle, 0, w, h);
        *w -= 2.0f;
        *h -= 2.0f;
    };
    float w = 0.0f;
    measure(L"X", &w, lineHeight);
    int lines = 0;
    std::wstring line;
    std::wstring word;
    const auto addWord = [&] {
        if (word.empty())
            return;
        const std::wstring longer = line.empty() ? word : line + L" " + word;
        float h = 0.0f;
        measure(longer, &w, &h);
        // A line is counted when the next word would overflow it, and that word starts the new
        // line. With a width of 100, a line of 90 that would grow to 140 is closed at 90. A single
        // word wider than the width is not split: it takes a line of its own.
        if (!line.empty() && w > width)
        {
            ++lines;
            line = word;
        }
        else
            line = longer;
        word.clear();
    };
    for (const wchar_t* c = text;; ++c)
    {
        // The terminating zero is handled like a line break so that the last word and line are
        // counted. In a CR LF pair the LF finds an empty line and adds nothing.
        if (*c == 0 || *c == L'\n' || *c == L'\r')
        {
            addWord();
            lines += line.empty() ? 0 : 1;
            line.clear();
            if (*c == 0)
                break;
        }
        else if (*c == L' ' || *c == L'\t')
            addWord();
        else
            word += *c;
    }
    return lines;
}
} // namespace

// Clockwise from the top left corner around the edge, the centre last. m_nTarget indexes this
// order and YISSolveCalibration pairs points by index, so the measured points must be stored in
// the same order. On 1920 x 1080, target 1 is at (960, kInset) and target 8 at (960, 540).
YISPointSet YISCalibrationWindow::TargetLayout(float w, float h)
{
    const float i = kInset;
    return {{{i, i},
             {w * 0.5f, i},
             {w - i, i},
             {w - i, h * 0.5f},
             {w - i, h - i},
             {w * 0.5f, h - i},
             {i, h - i},
             {i, h * 0.5f},
             {w * 0.5f, h * 0.5f}}};
}

YISCalibrationWindow* YISCalibrationWindow::Create(YISCalibrationOwner* owner)
{
    YISCalibrationWindow* window = nullptr;
    OnGtk([&] {
        window = new YISCalibrationWindow(owner);
        if (!window->_Open())
        {
            // Nobody else holds the new object yet, so it is deleted directly and not through
            // Release. The destructor copes with a window that was never created.
            delete window;
            window = nullptr;
        }
    });
    return window;
}

YISCalibrationWindow::YISCalibrationWindow(YISCalibrationOwner* owner) : m_pOwner(owner) {}

YISCalibrationWindow::~YISCalibrationWindow()
{
    _Destroy();
}

bool YISCalibrationWindow::_Open()
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull() || m_pListener == nullptr)
        return false;
    _NoteCall();
    const int32_t active = g_oWindowSystem->GetActiveMonitor();
    const uint32_t count = g_oWindowSystem->GetMonitorCount();
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // A negative index or one past the end falls back to monitor 0, for instance active 2 with
        // a count of 2.
        m_nMonitor = active >= 0 && static_cast<uint32_t>(active) < count ? active : 0;
    }
    if (!g_oWindowFactory->CreateWindow(Text(L"STR_CALIBRATION_WINDOW"), 0, 0, 0, 0, kStyle, 0, nullptr,
                                        &m_pWindow) ||
        m_pWindow == nullptr)
        return false;
    // Registered before the window is shown, so that the size event of going full screen can reach
    // OnWindowSize, which lays out the targets.
    m_pWindow->AddCallback(m_pListener);
    _ShowOn(GetMonitor());
    return true;
}

void YISCalibrationWindow::_ShowOn(int32_t monitor)
{
    m_pWindow->SetFullScreen(1, static_cast<uint32_t>(monitor));
    m_pWindow->Show(1);
    m_pWindow->Raise();
    m_pWindow->Invalidate(1, nullptr);
}

// Has to run on the GTK thread; Create and Release both delete the object there. The callback is
// removed first so that destroying the window does not call back into an object being torn down. A
// window that is already destroyed only has its reference dropped, and the null pointer makes a
// second call return at once.
void YISCalibrationWindow::_Destroy()
{
    if (m_pWindow == nullptr)
        return;
    _NoteCall();
    m_pWindow->RemoveCallback(m_pListener, 1);
    if (!m_pWindow->IsDestroyed())
        m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
}

// Adds one entry per operation on the window, not per call to it, and keeps repeats.
// WindowCallThreads hands out a copy of the list.
void YISCalibrationWindow::_NoteCall()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_callThreads.push_back(std::this_thread::get_id());
}

int32_t YISCalibrationWindow::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

int32_t YISCalibrationWindow::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    // The destructor makes window calls, so the last release moves the deletion to the GTK thread.
    // `count` is a local because the members are gone by the time it is returned.
    if (count == 0)
        OnGtk([this] { delete this; });
    return count;
}

YOSBOOL YISCalibrationWindow::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    // The caller receives its own reference and must release it.
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

int32_t YISCalibrationWindow::GetTargetIndex()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // m_nTarget runs from 0 to 9, where 9 means all nine targets are done; that is reported as -1.
    return m_nTarget < static_cast<int32_t>(YIS_CALIBRATION_POINTS) ? m_nTarget : -1;
}

bool YISCalibrationWindow::NextTarget()
{
    bool done = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The index stops at 9, so further calls after the ninth target keep returning true.
        if (m_nTarget < static_cast<int32_t>(YIS_CALIBRATION_POINTS))
            ++m_nTarget;
        done = m_nTarget >= static_cast<int32_t>(YIS_CALIBRATION_POINTS);
    }
    // m_lock is no longer held here. OnGtk waits for the GTK thread, which may itself be waiting
    // for the lock in a callback, and the two would block each other. That the mutex is recursive
    // helps only within one thread.
    OnGtk([&] {
        if (m_pWindow == nullptr)
            return;
        _NoteCall();
        if (done)
            m_pWindow->Close();
        else
            m_pWindow->Invalidate(1, nullptr);
    });
    return done;
}

void YISCalibrationWindow::Restart()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The index goes back to 0 even when the window is closed; only the repaint is skipped
        // then.
        m_nTarget = 0;
    }
    OnGtk([&] {
        if (m_pWindow == nullptr || IsClosed())
            return;
        _NoteCall();
        m_pWindow->Invalidate(1, nullptr);
    });
}

void YISCalibrationWindow::NextMonitor()
{
    OnGtk([&] {
        if (m_pWindow == nullptr || g_oWindowSystem.IsNull() || IsClosed())
            return;
        _NoteCall();
        const uint32_t count = g_oWindowSystem->GetMonitorCount();
        // With a single monitor the run goes on undisturbed: the window is not hidden and the
        // target index is kept.
        if (count < 2)
            return;
        m_pWindow->Show(0);
        m_pWindow->SetFullScreen(0, YWS_AREA_WINDOW_MONITOR);
        int32_t monitor = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            m_nTarget = 0;
            // Wraps to 0 past the last monitor: with two, 0 goes to 1 and 1 to 0. The >= also
            // catches an index left too high when the number of monitors has shrunk.
            m_nMonitor = static_cast<uint32_t>(m_nMonitor + 1) >= count ? 0 : m_nMonitor + 1;
            monitor = m_nMonitor;
        }
        _ShowOn(monitor);
    });
}

int32_t YISCalibrationWindow::GetMonitor()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nMonitor;
}

YISPointSet YISCalibrationWindow::GetDisplayPoints()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Returned by value, so a later resize does not change the caller's set.
    return m_targets;
}

bool YISCalibrationWindow::IsClosed()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bClosed;
}

std::vector<std::thread::id> YISCalibrationWindow::WindowCallThreads()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_callThreads;
}

// Also the callbacks' null check: once it returns true they use m_pWindow without testing it.
// After _Destroy it is false for any sender.
bool YISCalibrationWindow::_Mine(YWSWindow* sender) const
{
    return sender != nullptr && m_pWindow != nullptr && sender->GetId() == m_pWindow->GetId();
}

void YISCalibrationWindow::OnWindowSize(YWSWindow* sender)
{
    if (!_Mine(sender))
        return;
    _NoteCall();
    float width = 0.0f;
    float height = 0.0f;
    m_pWindow->GetSize(&width, &height);
    {
        // Index and layout change under one lock, and OnWindowDraw reads both under one lock, so
        // it never pairs an old index with new targets.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Any new size restarts the run: the old targets are elsewhere now.
        m_nTarget = 0;
        m_targets = TargetLayout(width, height);
    }
    m_pWindow->Invalidate(1, nullptr);
}

void YISCalibrationWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (graphics == nullptr || !_Mine(sender))
        return;
    _NoteCall();
    float w = 0.0f;
    float h = 0.0f;
    m_pWindow->GetSize(&w, &h);
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, w, h, kWhite);
    graphics->SetAntialias(1);
    // The instructions centred in the band from 1/8 to 3/8 of the height,
    // smaller where they would not fit it (a narrow or portrait monitor).
    const YDKString font = YDKGetDefaultFontName();
    const wchar_t* instructions = Text(L"STR_CALIBRATION_INSTRUCTIONS");
    const float left = w * 0.125f, right = w - w * 0.125f;
    const float bandTop = h * 0.125f, bandHeight = h * 0.25f;
    float size = FontSize();
    float lineHeight = 0.0f;
    int lines = WrappedLines(graphics, instructions, font.GetBuffer(), size, right - left, &lineHeight);
    // Shrinks by one unit a round and stops at the smallest size even if the text still does not
    // fit: 7.5 goes to 6.5, then 6. A configured size of 6 or less is used as it is.
    while (lines * lineHeight > bandHeight && size > kSmallestFontSize)
    {
        size = std::max(kSmallestFontSize, size - 1.0f);
        lines = WrappedLines(graphics, instructions, font.GetBuffer(), size, right - left, &lineHeight);
    }
    // Centres the block in the band. For a height of 1080 the band starts at 135 and is 270 high,
    // so four lines of 20 start at 135 + 95 = 230. The max keeps text that is too tall from
    // starting above the band.
    const float top = bandTop + std::max(0.0f, bandHeight - lines * lineHeight) / 2.0f;
    graphics->DrawText(instructions, left, top, right, bandTop + bandHeight, font.GetBuffer(), size, kTextStyle, 0,
                       YGS_TEXT_ALIGN_CENTER, kRed);
    YOSPOINT target{};
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // After the last target only the background and the instructions are painted. The target
        // is copied so that the drawing below runs without the lock.
        if (m_nTarget >= static_cast<int32_t>(YIS_CALIBRATION_POINTS))
            return;
        target = m_targets[static_cast<size_t>(m_nTarget)];
    }
    const float r = kTargetRadius;
    graphics->DrawEllipse(target.x - r, target.y - r, target.x + r, target.y + r, kRed, kLineWidth, 0, kRoundJoin);
    // The two strokes are the diagonals of the circle's bounding square, so they cross exactly on
    // the target and their ends reach beyond the circle.
    const YOSPOINT falling[2] = {{target.x - r, target.y - r}, {target.x + r, target.y + r}};
    const YOSPOINT rising[2] = {{target.x + r, target.y - r}, {target.x - r, target.y + r}};
    graphics->DrawLines(falling, 2, kBlack, kLineWidth, 0, kRoundCap, kRoundCap, kRoundJoin);
    graphics->DrawLines(rising, 2, kBlack, kLineWidth, 0, kRoundCap, kRoundCap, kRoundJoin);
}

void YISCalibrationWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    if (!_Mine(sender))
        return;
    if (key == YWS_KEY_ESCAPE && m_pOwner != nullptr)
        m_pOwner->RequestFinish();
    else if (key == YWS_KEY_RETURN)
        NextMonitor();
}

void YISCalibrationWindow::OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t,
                                             int32_t, uint32_t)
{
    // The pen cannot click here (its events are held back during the run);
    // a mouse can, and cancels.
    if (_Mine(sender) && m_pOwner != nullptr)
        m_pOwner->RequestFinish();
}

void YISCalibrationWindow::OnWindowGroup163Code3(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t,
                                                 int32_t, uint32_t)
{
    // Ends the run as a mouse press does: the owner is asked to finish, and the window is not
    // closed here.
    if (_Mine(sender) && m_pOwner != nullptr)
        m_pOwner->RequestFinish();
}

void YISCalibrationWindow::OnWindowClosed(YWSWindow* sender)
{
    if (!_Mine(sender))
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // From now on Restart and NextMonitor leave the window alone. The reference in m_pWindow is
    // kept until _Destroy releases it.
    m_bClosed = true;
}
