/*
 * Builds the panel and runs it from its opening to the end of the program. The constructor makes
 * the window, collects the shortcuts from the application manager, lays them out and starts the
 * opening animation. Timer events come in through OnEvent, where each step resizes the window
 * until the state is plainly open or closing. Only an open panel takes clicks, checks a loss of
 * focus and draws its shortcuts. Closing runs the same animation backwards and closes the window
 * at the last step, and OnWindowClosed then ends the program.
 */
#include "YSALaunchpadWindow.h"

#include <algorithm>
#include <cmath>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YDKXMLUtils.h"
#include "YOSApplication.h"
#include "YOSResource.h"
#include "YSALaunchText.h"
#include "YSALauncherGlobals.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr uint32_t kLaunchpadStyle = 217088;
// The two timers' event ids. OnEvent tells the timers apart by them, so they must differ.
constexpr uint32_t kAnimationEvent = 0xFFFFFFFFu;
constexpr uint32_t kStepMilliseconds = 10;
constexpr uint32_t kFocusCheckEvent = 0xFFFFFFFEu;
constexpr uint32_t kFocusCheckMilliseconds = 250;
constexpr uint32_t kColumns = 9;
constexpr uint32_t kFrame = 0xFF808080;
constexpr uint32_t kPanel = 0xFF1E1E1E;
constexpr uint32_t kBlack = 0xFF000000;

std::wstring TextOf(YOSString* string)
{
    return string != nullptr && string->GetBuffer() != nullptr ? std::wstring(string->GetBuffer()) : std::wstring();
}

std::wstring LauncherText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring(key);
}
} // namespace

YDKPtr<YSALaunchpadWindow> g_pLaunchpadWindow;
std::function<void()> g_launcherShutdown;

void YSAShutdownLauncher()
{
    YDKEndProgram(g_launcherShutdown);
}

YSALaunchpadWindow::YSALaunchpadWindow()
{
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->GetResourceImage(L"IMAGE_SYSTEM_LOGO", &m_logo);
    // Without the factories m_pWindow stays null, which the placing, animating and drawing methods
    // check for.
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    const std::wstring title = LauncherText(L"STR_LAUNCHPAD_WINDOW");
    if (!g_oWindowFactory->CreateWindow(title.c_str(), 0, 0, 100, 100, kLaunchpadStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    m_pWindow->SetOpacity(YSA_LAUNCHPAD_OPACITY);
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    // An unusable event manager is dropped and left null; Animate then jumps to its last step
    // instead of waiting for timer events.
    if (!m_pEventManager->IsValid())
    {
        m_pEventManager->Release();
        m_pEventManager = nullptr;
    }
    // The layout needs every shortcut, as the widest name sets the width of all cells, and the
    // animation needs the full size the layout computes.
    _BuildShortcuts();
    LayoutShortcuts();
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    Animate(YSA_LAUNCHPAD_ANIMATING | YSA_LAUNCHPAD_OPEN);
}

YSALaunchpadWindow::~YSALaunchpadWindow()
{
    // Both timers are taken off the event manager while it still exists.
    _EndAnimation();
    _EndFocusCheck();
    // The callback goes before Close, so that this close does not come back through OnWindowClosed
    // to an object being destroyed.
    if (m_pWindow != nullptr && m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->Close();
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (m_pWindow != nullptr)
        m_pWindow->Release();
    m_pWindow = nullptr;
    m_shortcuts.clear();
    m_logo.Release();
}

int32_t YSALaunchpadWindow::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

int32_t YSALaunchpadWindow::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

bool YSALaunchpadWindow::_Ours(YWSWindow* window) const
{
    // Windows are compared by id rather than by pointer; with no window of its own the answer is
    // false.
    return window != nullptr && m_pWindow != nullptr && window->GetId() == m_pWindow->GetId();
}

void YSALaunchpadWindow::_BuildShortcuts()
{
    YDKPtr<YOSList> applications;
    if (g_oApplicationManager.IsNull() || !g_oApplicationManager->GetApplications(&applications) ||
        applications.IsNull())
        return;
    YOSInterface* item = nullptr;
    while (applications->PopHead(&item))
    {
        // The manager's list holds its applications.
        YDKPtr<YOSApplication> application;
        // Attach takes over the popped reference, so the application is released at each way out
        // of the loop body, the continue ones included.
        application.Attach(static_cast<YOSApplication*>(item));
        YDKPtr<YOSXMLElement> parameter;
        if (application.IsNull() || !application->FindFileType(L"LAUNCH", &parameter) || parameter.IsNull())
            continue;
        YDKPtr<YOSString> text, name, target, sysName;
        // A "LAUNCH" without text asks for nothing: no shortcut.
        if (!YDKGetElementText(parameter, &text) || TextOf(text).empty())
            continue;
        application->GetName(&name);
        application->GetTarget(&target);
        application->GetSysName(&sysName);
        const std::wstring launch = TextOf(text), shown = TextOf(name), program = TextOf(target),
                           system = TextOf(sysName);
        AddShortcut(shown.c_str(), program.c_str(), system.c_str(), launch.c_str());
    }
}

void YSALaunchpadWindow::AddShortcut(const wchar_t* name, const wchar_t* target, const wchar_t* sysName,
                                     const wchar_t* launchText)
{
    YDKPtr<YGSBitmapImage> icon;
    if (!g_oWindowSystem.IsNull() && target != nullptr)
        g_oWindowSystem->GetFileIcon(target, &icon);
    YDKPtr<YSAShortcut> shortcut;
    shortcut.Attach(new YSAShortcut(icon));
    YDKPtr<YOSString> stripped;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(name != nullptr ? name : L"", &stripped))
    {
        // The product's name is stripped in place, in a string made for this. Without the object
        // factory the shortcut keeps an empty name but can still be launched.
        YDKStripProductName(g_oRoot, stripped);
        shortcut->SetName(TextOf(stripped));
    }
    shortcut->SetTarget(target != nullptr ? target : L"");
    if (sysName != nullptr)
        shortcut->SetSysName(sysName);
    if (launchText != nullptr)
        shortcut->SetLaunchText(launchText);
    // The cell stays at (0, 0) until LayoutShortcuts runs.
    m_shortcuts.push_back(shortcut);
}

void YSALaunchpadWindow::LayoutShortcuts()
{
    const float logoHeight = m_logo.IsNull() ? 0.0f : static_cast<float>(m_logo->GetHeight());
    const float top = logoHeight + 6;
    float mw = 0, mh = 0;
    for (const YDKPtr<YSAShortcut>& shortcut : m_shortcuts)
    {
        mw = std::max(mw, shortcut->MeasureWidth());
        mh = YSA_SHORTCUT_HEIGHT;
    }
    for (size_t i = 0; i < m_shortcuts.size(); ++i)
    {
        const float column = static_cast<float>(i % kColumns), row = static_cast<float>(i / kColumns);
        // Cells lie 20 pixels apart across and 10 down. With the least width of 84, shortcut 9 is
        // column 0 of row 1, at x = 23 and y = top + 127.
        m_shortcuts[i]->Update(mw, mh, (mw + 20) * column + 23, (mh + 10) * row + top + 13);
    }
    const size_t count = m_shortcuts.size();
    const float columns = static_cast<float>(std::min<size_t>(count, kColumns));
    // Rounds up: 10 shortcuts make 2 rows. An empty panel still counts one row, though with mh at
    // 0.
    const float rows = static_cast<float>(std::max<size_t>(1, (count + kColumns - 1) / kColumns));
    // The 26 keeps the side margins even: nine cells of 84 give 9 * 104 + 26 = 962, the last cell
    // ends at 855 + 84 = 939, and 23 pixels remain, as on the left.
    m_fFullWidth = columns * (mw + 20) + 26;
    m_fFullHeight = top + 16 + rows * (mh + 10);
    // The window waits one pixel wide for the opening to widen it.
    _PlaceCentred(1);
}

void YSALaunchpadWindow::_PlaceCentred(float width)
{
    YOSRECT monitor{};
    if (m_pWindow == nullptr || g_oWindowSystem.IsNull() ||
        !g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor))
        return;
    // A window is at least one pixel wide.
    width = std::max(width, 1.0f);
    // Centred anew for each width, so the panel grows and shrinks to both sides: on a monitor 1024
    // wide from 0, a width of 962 starts at 31.
    const float x = monitor.left + (monitor.right - monitor.left - width) / 2;
    const float y = monitor.top + (monitor.bottom - monitor.top - m_fFullHeight) / 2;
    m_pWindow->SetBounds(std::floor(x), std::floor(y), std::round(width), m_fFullHeight);
}

void YSALaunchpadWindow::Animate(uint32_t mode)
{
    // A running animation is not interrupted, so a Close during the opening is lost rather than
    // queued.
    if ((m_nState & YSA_LAUNCHPAD_ANIMATING) != 0 || m_pWindow == nullptr || g_oEventFactory.IsNull())
        return;
    m_nStep = 0;
    // Set before the timer is made, since the fallback's _Step does nothing without the animating
    // bit.
    m_nState = mode;
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = kAnimationEvent;
    if (!g_oEventFactory->CreateEvent(&record, &m_animationEvent) || m_animationEvent.IsNull() ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kStepMilliseconds, 1, m_animationEvent, &m_timer) ||
        m_timer.IsNull() || m_pEventManager == nullptr || !m_pEventManager->AddListener(m_timer))
    {
        // Without a timer the panel goes straight to the animation's end.
        m_nStep = YSA_LAUNCHPAD_STEPS - 1;
        // _Step counts this to 16, sets the final width and ends the animation, which also drops a
        // timer that could not be listened to.
        _Step();
        return;
    }
    m_timer->Start();
    if (!m_pWindow->IsVisible())
        m_pWindow->Show(1);
}

void YSALaunchpadWindow::_EndAnimation()
{
    if (!m_timer.IsNull())
    {
        m_timer->Stop();
        if (m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(m_timer);
    }
    m_timer.Release();
    m_animationEvent.Release();
    // Clears the animating bit and keeps the direction: 0x10001 becomes 1, the open state.
    m_nState &= 0xFFFFu;
}

void YSALaunchpadWindow::_Step()
{
    if ((m_nState & YSA_LAUNCHPAD_ANIMATING) == 0)
        return;
    ++m_nStep;
    const bool opening = (m_nState & 0xFFFFu) == YSA_LAUNCHPAD_OPEN;
    const float steps = static_cast<float>(YSA_LAUNCHPAD_STEPS);
    const float done = static_cast<float>(std::min(m_nStep, YSA_LAUNCHPAD_STEPS));
    // Opening takes sixteenths of the full width upwards, closing downwards. For 962, step 4 gives
    // 240.5 when opening and 721.5 when closing; the last closing step gives 0, which
    // _PlaceCentred raises to one pixel.
    _PlaceCentred(m_fFullWidth * (opening ? done : steps - done) / steps);
    if (m_nStep < YSA_LAUNCHPAD_STEPS)
        return;
    // Must come before the state is compared below, which expects it without the animating bit.
    _EndAnimation();
    if (m_pWindow == nullptr)
        return;
    if (m_nState == YSA_LAUNCHPAD_CLOSING)
        m_pWindow->Close();
    else
    {
        if (!m_pWindow->IsVisible())
            m_pWindow->Show(1);
        m_pWindow->BringToFront();
        // While animating, OnWindowDraw paints just the frame and the panel; this repaint brings
        // in the logo and the shortcuts.
        m_pWindow->Invalidate(1, nullptr);
    }
}

void YSALaunchpadWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    // The window may close at the last step: it lives until the step returns.
    if (event->GetCode() == kFocusCheckEvent)
    {
        // Releasing the timer first lets a later loss of focus start a new check.
        _EndFocusCheck();
        if (m_pWindow != nullptr && !m_pWindow->IsDestroyed() && !m_pWindow->IsActive())
            Close();
        return;
    }
    if (event->GetCode() == kAnimationEvent)
    {
        Retain();
        _Step();
        Release();
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YSALaunchpadWindow::LaunchShortcut(const YSAShortcut& shortcut)
{
    YDKPtr<YOSApplication> application;
    if (g_oApplicationManager.IsNull() ||
        !g_oApplicationManager->FindApplication(shortcut.GetSysName().c_str(), &application) || application.IsNull())
        return;
    const YSA_LAUNCH_COMMANDS commands = YSASplitLaunchText(shortcut.GetLaunchText());
    // A dropped command leaves the other one in force: "A:B C" still starts a new process with
    // "<A>", while running ones get nothing.
    if (commands.dropped > 0)
        YDK_LOG(YOS_LOG_ERROR, m_pWindow,
                L"The launch text of %ls holds a command other than letters, digits, '_' and '-': it is dropped",
                shortcut.GetSysName().c_str());
    YDKPtr<YOSList> instances;
    application->GetInstances(&instances);
    // With "OPEN:CLOSE" a stopped application is started with "<OPEN>", while each running
    // instance is sent "<CLOSE>" instead.
    if (instances.IsNull() || instances->IsEmpty())
    {
        if (commands.forNew.empty())
            return;
        YDKPtr<YOSApplicationInstance> started;
        application->Launch(YSALaunchCommandLine(commands.forNew).c_str(), &started);
        return;
    }
    if (commands.forRunning.empty())
        return;
    const std::wstring line = YSALaunchCommandLine(commands.forRunning);
    YOSInterface* item = nullptr;
    while (instances->PopHead(&item))
    {
        YDKPtr<YOSInterface> held;
        held.Attach(item);
        YDKPtr<YOSApplicationInstance> instance;
        if (item != nullptr && item->QueryInterface(IID_YOSApplicationInstance, instance.Receive()) &&
            !instance.IsNull())
            instance->SendCommandLine(line.c_str());
    }
}

void YSALaunchpadWindow::OnWindowMouseUp(YWSWindow*, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                                         uint32_t)
{
    // Clicks during the opening or closing neither launch nor close.
    if (m_nState != YSA_LAUNCHPAD_OPEN)
        return;
    // A launch may end this program's last reference's holder: it lives on.
    Retain();
    // Walks a copy whose references keep the shortcuts alive, should a launch change m_shortcuts.
    for (const YDKPtr<YSAShortcut>& shortcut : std::vector<YDKPtr<YSAShortcut>>(m_shortcuts))
    {
        // The label spans the cell's width and the icon sits above it, so their union is the whole
        // cell; a click in the gaps between cells launches nothing but still closes the panel.
        const YOSRECT cell = YDKUnionRect(shortcut->GetIconRect(), shortcut->GetLabelRect());
        if (YDKPointInRect(x, y, cell) && !shortcut->GetSysName().empty())
            LaunchShortcut(*shortcut);
    }
    Close();
    Release();
}

void YSALaunchpadWindow::OnWindowKeyUp(YWSWindow* window, uint8_t key)
{
    if (_Ours(window) && key == YWS_KEY_ESCAPE)
        Close();
}

void YSALaunchpadWindow::OnWindowGroup160Code2(YWSWindow* window)
{
    // A check already running is left alone, so repeated losses do not push its time back.
    if (!_Ours(window) || m_nState != YSA_LAUNCHPAD_OPEN || m_pWindow->IsActive() || !m_focusTimer.IsNull() ||
        g_oEventFactory.IsNull() || m_pEventManager == nullptr)
        return;
    // GTK may believe the panel without the keyboard for a moment as it
    // takes it: only a loss that still holds a little later closes it.
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = kFocusCheckEvent;
    YDKPtr<YOSEvent> check;
    if (!g_oEventFactory->CreateEvent(&record, &check) || check.IsNull() ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kFocusCheckMilliseconds, 0, check, &m_focusTimer) ||
        m_focusTimer.IsNull() || !m_pEventManager->AddListener(m_focusTimer))
    {
        // Without a timer the loss counts at once.
        m_focusTimer.Release();
        Close();
        return;
    }
    m_focusTimer->Start();
}

// The window system tells a top-level's loss of the keyboard to another
// program's window as a change of its activation.
void YSALaunchpadWindow::OnWindowActiveChanged(YWSWindow* window)
{
    OnWindowGroup160Code2(window);
}

void YSALaunchpadWindow::_EndFocusCheck()
{
    if (m_focusTimer.IsNull())
        return;
    m_focusTimer->Stop();
    if (m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(m_focusTimer);
    m_focusTimer.Release();
}

void YSALaunchpadWindow::OnWindowClosed(YWSWindow* window)
{
    if (_Ours(window))
        YSAShutdownLauncher();
}

void YSALaunchpadWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (!_Ours(window) || graphics == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, width, height, kFrame);
    graphics->FillRectangle(6, 6, width - 6, height - 6, kPanel);
    graphics->DrawRectangle(0, 0, width - 1, height - 1, kBlack, 1, 0, 0);
    graphics->DrawRectangle(6, 6, width - 7, height - 7, kBlack, 1, 0, 0);
    if (m_nState != YSA_LAUNCHPAD_OPEN)
        return;
    const float logoHeight = m_logo.IsNull() ? 0.0f : static_cast<float>(m_logo->GetHeight());
    if (!m_logo.IsNull())
        graphics->DrawImage(m_logo, std::floor(width / 2 - static_cast<float>(m_logo->GetWidth()) / 2), 3);
    // The line runs at the logo's lower edge, as the logo is drawn from 3 down.
    const YOSPOINT line[] = {{9, logoHeight + 3}, {width - 9, logoHeight + 3}};
    graphics->DrawShape(line, 2, kFrame, 1, 0, 0);
    for (const YDKPtr<YSAShortcut>& shortcut : m_shortcuts)
        shortcut->Draw(graphics);
}
