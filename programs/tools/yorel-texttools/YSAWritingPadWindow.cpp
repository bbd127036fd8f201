/*
 * Shows a pad that turns handwriting into typed text, and offers it beside the on-screen keyboard
 * from a tray icon. Menu choices, toggles, timer ticks and recognizer changes all arrive as
 * commands to the tray window and are sorted out in OnWindowCommand. Pen events gather points into
 * strokes, and once the pen has rested long enough OnTimerTick has them recognized and typed. The
 * current tool is held as the id of its menu item, so the ids must be allocated before the setting
 * is loaded and freed only after it is saved.
 */
#include "YSAWritingPadWindow.h"

#include <algorithm>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKFormat.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YSAKeyboardPrograms.h"
#include "YSAPadGestures.h"
#include "YSATextToolsGlobals.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Exactly so: other programs find the pad by this name.
constexpr const wchar_t* kPadName = L"{3C464987-8BF8-4b38-80A5-714E0D180451";
constexpr uint32_t kPadStyle = 0x144A0;
constexpr const wchar_t* kToolbar = L"TOOLBAR_INPUT_TOOL";
constexpr uint32_t kTickEvent = 0x00FB0000;
// 251 is 0xFB, the number in the upper half of kTickEvent; OnEvent knows the tick by it, so the
// two change together.
constexpr uint32_t kTickType = 251;
constexpr const wchar_t* kSettingFolder = L"Input Tool";
constexpr const wchar_t* kSettingValue = L"Current Tool";
constexpr const wchar_t* kHelpTopic = L"tarnlow/Using tarnlow/Text Tools/Insert Text/Inserting Text.htm";
constexpr uint32_t kPaper = 0xFFFFFFCC;
constexpr uint32_t kWritingLine = 0xFF0000FF;
constexpr uint32_t kInk = 0xFF000000;
constexpr float kInkWidth = 2.0f;
// Measured up from the bottom edge: in a client area 200 high the line is drawn at 165.
constexpr float kWritingLineRise = 35;
constexpr float kBarMargin = 4;

struct PAD_BUTTON
{
    const wchar_t* item;
    wchar_t key;
};
// Read in both directions: GetButton goes from key to toolbar item, OnWindowCommand from the
// item's id back to the key.
constexpr PAD_BUTTON kButtons[] = {
    {L"BUTTON_BACKSPACE", L'\b'}, {L"BUTTON_ENTER", L'\n'}, {L"BUTTON_TAB", L'\t'}, {L"BUTTON_SPACE", L' '}};

// A string missing from the module shows up as its own key instead of as an empty label.
std::wstring Text(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring(key);
}

YDKPtr<YGSBitmapImage> Image(const wchar_t* key)
{
    YDKPtr<YGSBitmapImage> image;
    if (key != nullptr)
        YDKGetImage(key, &image);
    return image;
}

uint16_t NewId()
{
    return g_oWindowSystem.IsNull() ? YWS_ID_NONE : g_oWindowSystem->AllocateMessageId();
}

// The id is reset as well, so freeing it twice does nothing the second time.
void FreeId(uint16_t& id)
{
    if (id != YWS_ID_NONE && !g_oWindowSystem.IsNull())
        g_oWindowSystem->FreeMessageId(id);
    id = YWS_ID_NONE;
}
} // namespace

// If the window cannot be made the constructor stops early and m_pWindow stays null, which is why
// the methods test it. Controls and ids are made before the listener is attached and the timer
// started, since the commands those bring are compared with these ids.
YSAWritingPadWindow::YSAWritingPadWindow()
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    g_oWindowSystem->CreateSystemWindow(&m_oTray);
    if (!g_oWindowFactory->CreateWindow(kPadName, 0, 0, 200, 200, kPadStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    // Typing goes to the program that has the focus: the pad never takes it.
    m_pWindow->SetFocusable(0);
    m_pWindow->SetTopMost(1, 0);
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    if (!m_pEventManager->IsValid())
    {
        m_pEventManager->Release();
        m_pEventManager = nullptr;
    }
    m_pWindow->SetText(Text(L"STR_WRITING_PAD").c_str());
    _CreateControls();
    if (m_pListener != nullptr)
    {
        m_pWindow->AddCallback(m_pListener);
        if (!m_oTray.IsNull())
            m_oTray->AddCallback(m_pListener);
        m_bListeningToSystem = !g_oSystem.IsNull() && g_oSystem->AddListener(m_pListener);
        if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YOMRecognizerManager, m_oRecognizers.Receive()) &&
            !m_oRecognizers.IsNull())
            m_bListeningToRecognizers = m_oRecognizers->AddListener(m_pListener);
    }
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = kTickEvent;
    // The chain stops at the first step that fails, and the timer is started only when its event
    // exists and the event manager listens to it.
    if (!g_oEventFactory.IsNull() && m_pEventManager != nullptr &&
        g_oEventFactory->CreateEvent(&record, &m_oTickEvent) && !m_oTickEvent.IsNull() &&
        g_oEventFactory->CreateTimerEventSource(nullptr, YSA_TICK_MS, 1, m_oTickEvent, &m_oTimer) &&
        !m_oTimer.IsNull() && m_pEventManager->AddListener(m_oTimer))
        m_oTimer->Start();
    else
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The input tools have no timer: ink waits and keyboards are not followed");
    // The remembered tool is brought up at the start; one that is already active is not started a
    // second time.
    if (!IsCurrentToolActive())
        SetCurrentToolActive(true);
}

YSAWritingPadWindow::~YSAWritingPadWindow()
{
    if (m_bListeningToSystem && !g_oSystem.IsNull())
        g_oSystem->RemoveListener(m_pListener);
    m_bListeningToSystem = false;
    if (m_bListeningToRecognizers)
        m_oRecognizers->RemoveListener(m_pListener);
    m_bListeningToRecognizers = false;
    m_oRecognizers.Release();
    // Saved before the ids are freed below: SaveCurrentTool compares m_nCurrentTool with
    // m_nPadItem, and with that id reset the pad would be stored as the keyboard.
    if (m_pWindow != nullptr)
        SaveCurrentTool();
    if (!m_oTimer.IsNull())
    {
        m_oTimer->Stop();
        if (m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(m_oTimer);
    }
    m_oTimer.Release();
    m_oTickEvent.Release();
    for (uint16_t* id : {&m_nTimerCommand, &m_nRecognizersCommand, &m_nKeyboardItem, &m_nPadItem, &m_nSeparator1,
                         &m_nHelpItem, &m_nSeparator2, &m_nExitItem})
    {
        // The menu item is removed while its id is still valid; the id is given back afterwards.
        if (!m_oMenu.IsNull() && *id != YWS_ID_NONE)
            m_oMenu->RemoveItem(*id);
        FreeId(*id);
    }
    m_oMenu.Release();
    m_oToolbar.Release();
    m_ink.clear();
    m_points.clear();
    // The callbacks come off before the window is closed, because OnWindowClose would refuse the
    // close and merely hide the pad.
    if (m_pWindow != nullptr && m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    if (!m_oTray.IsNull() && m_pListener != nullptr)
        m_oTray->RemoveCallback(m_pListener, 1);
    m_oTray.Release();
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (m_pWindow != nullptr)
    {
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Close();
        m_pWindow->Release();
    }
    m_pWindow = nullptr;
}

// Windows are compared by id, not by pointer.
bool YSAWritingPadWindow::_IsPad(YWSWindow* window) const
{
    return window != nullptr && m_pWindow != nullptr && window->GetId() == m_pWindow->GetId();
}

uint16_t YSAWritingPadWindow::GetButton(wchar_t key) const
{
    for (const PAD_BUTTON& button : kButtons)
        if (button.key == key && !g_oWindowTable.IsNull())
            return g_oWindowTable->GetItemId(button.item);
    return YWS_ID_NONE;
}

// The pad's outer size: 450 wide with its side toolbar, as high as the
// toolbar, plus whatever frame the window has besides the toolbar (the
// window system may count a docked bar in the outer size or not).
void YSAWritingPadWindow::_PadSize(float* width, float* height)
{
    float w = 0, h = 0, cw = 0, ch = 0, tw = 0, th = 0;
    m_pWindow->GetSize(&w, &h);
    m_pWindow->GetClientSize(&cw, &ch);
    // A toolbar that has no usable client size yet is measured by its ideal size; without any
    // toolbar both measures stay 0.
    if (!m_oToolbar.IsNull() && (!m_oToolbar->GetClientSize(&tw, &th) || tw <= 0 || th <= 0))
    {
        YOSSIZE ideal{};
        if (m_oToolbar->GetIdealSize(&ideal))
        {
            tw = ideal.width;
            th = ideal.height;
        }
    }
    *width = std::max(0.0f, w - cw - tw) + YSA_PAD_WIDTH;
    *height = std::max(0.0f, h - ch) + th;
}

void YSAWritingPadWindow::_CreateControls()
{
    // The side toolbar: the archive's, docked at the pad's right edge.
    if (g_oWindowTable.IsNull() ||
        !g_oWindowTable->CreateToolbar(kToolbar, 0, 0, 0, YWS_DOCK_RIGHT, YWS_DOCK_RIGHT, m_pWindow, &m_oToolbar) ||
        m_oToolbar.IsNull())
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The toolbar %ls is missing: the pad has no key buttons", kToolbar);
    else
        m_oToolbar->Show(1);
    // The first place is the lower right corner of the desktop's work area; ShowPad works out a
    // new one when it brings the hidden pad up.
    float width = 0, height = 0;
    _PadSize(&width, &height);
    YOSRECT area{};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_DESKTOP, &area);
    m_pWindow->SetBounds(area.right - width, area.bottom - height, width, height);

    if (!m_oTray.IsNull())
    {
        _UpdateTray(false);
        m_oTray->GetTrayMenu(YWS_TRAY_ICON, &m_oMenu);
    }
    // The ids are needed even without a tray menu: LoadCurrentTool turns the stored choice into
    // one of them, and the timer and recognizer commands use theirs.
    m_nTimerCommand = NewId();
    m_nKeyboardItem = NewId();
    m_nPadItem = NewId();
    m_nSeparator1 = NewId();
    m_nHelpItem = NewId();
    m_nSeparator2 = NewId();
    m_nExitItem = NewId();
    m_nRecognizersCommand = NewId();
    LoadCurrentTool();
    if (m_oMenu.IsNull())
        return;
    m_oMenu->AddItem(m_nKeyboardItem, Text(L"STR_KEYBOARD").c_str(), Image(L"IMAGE_KEYBOARD_ACTIVE"));
    // The pad is offered only while something can read its ink. A recognizer that registers later
    // brings the item in through m_nRecognizersCommand.
    if (IsHandwritingAvailable())
        AddPadMenuItem();
    m_oMenu->AddItem(m_nSeparator1, nullptr, nullptr);
    m_oMenu->AddItem(m_nHelpItem, Text(L"STR_HELP").c_str(), Image(L"IMAGE_HELP"));
    m_oMenu->AddItem(m_nSeparator2, nullptr, nullptr);
    m_oMenu->AddItem(m_nExitItem, Text(L"STR_EXIT").c_str(), Image(L"IMAGE_EXIT"));
}

// Sends the tray the id of the current tool, as if its menu item had been chosen; OnWindowCommand
// then turns that tool on or off. With no current tool nothing happens.
void YSAWritingPadWindow::Toggle()
{
    if (!m_oTray.IsNull() && m_nCurrentTool != YWS_ID_NONE)
        g_oWindowSystem->SendMessage(m_oTray, m_nCurrentTool, 0);
}

// The keyboard is judged by the process table, so one the user started or closed elsewhere is seen
// too; the pad is judged by its visibility. The tests against YWS_ID_NONE matter because ids that
// could not be allocated all compare equal.
bool YSAWritingPadWindow::IsCurrentToolActive()
{
    if (m_nCurrentTool == m_nKeyboardItem && m_nCurrentTool != YWS_ID_NONE)
        return IsKeyboardRunning();
    if (m_nCurrentTool == m_nPadItem && m_nCurrentTool != YWS_ID_NONE)
        return m_pWindow != nullptr && m_pWindow->IsVisible();
    return false;
}

// Turns the current tool on or off and then brings the tray icon and the menu's check marks in
// line with what came of it. The answer is true even when no keyboard could be started; that
// failure shows in the log, the message box and the inactive icon.
bool YSAWritingPadWindow::SetCurrentToolActive(bool on)
{
    bool result = false;
    if (m_nCurrentTool == m_nKeyboardItem && m_nCurrentTool != YWS_ID_NONE)
    {
        // With a keyboard already running, turning on starts no second one and turning off sends
        // it the stop signal.
        if (IsKeyboardRunning())
        {
            if (!on)
                StopKeyboard();
            result = on;
        }
        else if (on)
        {
            // A new process may not show in the table at once. OnTimerTick takes a missing
            // keyboard for one that has quit only after seeing it run, so the flag must be cleared
            // before the launch.
            m_bWasRunning = false;
            result = LaunchKeyboard();
            if (!result)
            {
                YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"No on-screen keyboard could be started");
                YDKPtr<YWSMessageBox> box;
                if (!g_oWindowFactory.IsNull() &&
                    g_oWindowFactory->CreateMessageBox(Text(L"STR_KEYBOARD").c_str(),
                                                       Text(L"STR_KEYBOARD_ERROR").c_str(), YWS_MB_OK, &box) &&
                    !box.IsNull())
                    box->DoModal(nullptr);
            }
        }
        m_bActive = result;
    }
    else if (m_nCurrentTool == m_nPadItem && m_nCurrentTool != YWS_ID_NONE && m_pWindow != nullptr)
    {
        if (on)
            ShowPad();
        else
            m_pWindow->Show(0);
        result = on;
    }
    _UpdateTray(result);
    if (!m_oMenu.IsNull())
    {
        // The check mark follows the choice of tool, not whether that tool is on; the icon shows
        // the latter.
        m_oMenu->CheckItem(m_nKeyboardItem, m_nCurrentTool == m_nKeyboardItem);
        if (m_bPadItemShown)
            m_oMenu->CheckItem(m_nPadItem, m_nCurrentTool == m_nPadItem);
    }
    return true;
}

// The tip is the system window's title. Without a notification area nobody
// sees either: each change is logged.
void YSAWritingPadWindow::_UpdateTray(bool on)
{
    if (m_oTray.IsNull())
        return;
    std::wstring name, image;
    // The look before the first icon is up and a tool is chosen. Later, having no tool leaves both
    // name and image empty.
    if (m_nCurrentTool == YWS_ID_NONE && !m_bIconShown)
    {
        name = Text(L"STR_WRITE_ANYWHERE");
        image = L"IMAGE_KEYBOARD_INACTIVE";
    }
    else if (m_nCurrentTool == m_nKeyboardItem)
    {
        name = Text(L"STR_KEYBOARD");
        image = on ? L"IMAGE_KEYBOARD_ACTIVE" : L"IMAGE_KEYBOARD_INACTIVE";
    }
    else if (m_nCurrentTool == m_nPadItem)
    {
        name = Text(L"STR_WRITING_PAD");
        image = on ? L"IMAGE_WRITING_PAD_ACTIVE" : L"IMAGE_WRITING_PAD_INACTIVE";
    }
    const std::wstring tip =
        YDKFormatModuleText(L"STR_INPUT_TOOL_TIP", {name, Text(on ? L"STR_ACTIVE" : L"STR_INACTIVE")});
    // Nothing is done for an unchanged state, but as long as no icon could be set each call tries
    // again.
    if (tip == m_trayTip && image == m_trayImage && m_bIconShown)
        return;
    m_trayTip = tip;
    m_trayImage = image;
    m_oTray->SetText(tip.c_str());
    // No tool has no picture: the icon keeps the last one.
    if (!image.empty())
        m_bIconShown = m_oTray->SetTrayIcon(YWS_TRAY_ICON, 0, Image(image.c_str())) || m_bIconShown;
    YDK_LOG(YOS_LOG_STATUS, m_oTray.Get(), L"Tray icon %ls, tip '%ls'", image.empty() ? L"(none)" : image.c_str(),
            tip.c_str());
}

// The manager is fetched on demand, so a call made before the constructor connects its listener
// works as well.
bool YSAWritingPadWindow::IsHandwritingAvailable()
{
    if (m_oRecognizers.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMRecognizerManager, m_oRecognizers.Receive());
    YDKPtr<YOSList> list;
    return !m_oRecognizers.IsNull() && m_oRecognizers->GetRecognizers(YOM_RECOGNIZER_HANDWRITING, 1, &list) &&
           !list.IsNull() && !list->IsEmpty();
}

// May be called for each recognizer that registers; m_bPadItemShown keeps the item from being
// added twice.
void YSAWritingPadWindow::AddPadMenuItem()
{
    if (m_bPadItemShown || m_oMenu.IsNull())
        return;
    // The pad goes right below the keyboard: with that at index 0 it is inserted at 1. If the
    // keyboard item is not found it goes to the top.
    const uint32_t keyboard = m_oMenu->FindItem(m_nKeyboardItem);
    m_oMenu->InsertItem(keyboard == YWS_NO_INDEX ? 0 : keyboard + 1, m_nPadItem, Text(L"STR_WRITING_PAD").c_str(),
                        Image(L"IMAGE_WRITING_PAD_ACTIVE"));
    m_oMenu->EnableItem(m_nPadItem, 1);
    m_oMenu->CheckItem(m_nPadItem, m_nCurrentTool == m_nPadItem);
    m_bPadItemShown = true;
    YDK_LOG(YOS_LOG_STATUS, m_oMenu.Get(), L"The writing pad is offered");
}

// The id stays allocated so that the item can return. While the flag is false OnWindowCommand will
// not switch to the pad.
void YSAWritingPadWindow::RemovePadMenuItem()
{
    if (!m_bPadItemShown || m_oMenu.IsNull())
        return;
    m_oMenu->RemoveItem(m_nPadItem);
    m_bPadItemShown = false;
}

// Without a settings folder the keyboard is chosen; a stored number that means neither tool gives
// no tool. Both item ids must be allocated by now.
void YSAWritingPadWindow::LoadCurrentTool()
{
    YDKRegistryKey folder(YOS_REGISTRY_USER, 2, kSettingFolder, false);
    if (folder.IsNull())
        m_nCurrentTool = m_nKeyboardItem;
    else
    {
        int32_t stored = 0;
        folder.GetInt(kSettingValue, &stored);
        m_nCurrentTool = stored == static_cast<int32_t>(YSA_TOOL_KEYBOARD)      ? m_nKeyboardItem
                         : stored == static_cast<int32_t>(YSA_TOOL_WRITING_PAD) ? m_nPadItem
                                                                                 : YWS_ID_NONE;
    }
    // Ink could not be read without a recognizer, so the keyboard replaces whatever was stored,
    // for this run.
    if (!IsHandwritingAvailable())
        m_nCurrentTool = m_nKeyboardItem;
}

// Anything but the pad is stored as the keyboard, having no tool included. The test against
// YWS_ID_NONE keeps an unallocated pad id from matching an unset tool.
void YSAWritingPadWindow::SaveCurrentTool()
{
    YDKRegistryKey folder(YOS_REGISTRY_USER, 2, kSettingFolder, true);
    if (!folder.IsNull())
        folder.SetInt(kSettingValue, static_cast<int32_t>(m_nCurrentTool == m_nPadItem && m_nPadItem != YWS_ID_NONE
                                                              ? YSA_TOOL_WRITING_PAD
                                                              : YSA_TOOL_KEYBOARD));
}

void YSAWritingPadWindow::ShowPad()
{
    if (m_pWindow == nullptr)
        return;
    YOSRECT area{};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &area);
    float x = 0, y = 0, width = 0, height = 0;
    m_pWindow->GetPosition(&x, &y);
    m_pWindow->GetSize(&width, &height);
    // A pad that is visible and still touches the current monitor's work area stays where the user
    // put it and is only raised; otherwise it is sized and placed anew below.
    if (m_pWindow->IsVisible() && YDKRectsIntersect(x, y, x + width, y + height, area.left, area.top, area.right,
                                                    area.bottom))
    {
        m_pWindow->BringToFront();
        return;
    }
    _PadSize(&width, &height);
    m_pWindow->SetSize(width, height);
    m_pWindow->SetText(Text(L"STR_WRITING_PAD").c_str());
    // Clear of a panel at the bottom of the screen, as high as a status bar.
    float margin = kBarMargin;
    // The height of a status bar is learnt by making one in a small window that is never shown.
    // The bar is let go before its parent closes; if either cannot be made, just the fixed margin
    // counts.
    YDKPtr<YWSWindow> probe, bar;
    if (g_oWindowFactory->CreateWindow(L"", 0, 0, 10, 10, 0, 0, nullptr, &probe) && !probe.IsNull())
    {
        float barWidth = 0, barHeight = 0;
        if (g_oWindowFactory->CreateStatusBar(L"", 0, probe, &bar) && !bar.IsNull() &&
            bar->GetSize(&barWidth, &barHeight))
            margin += barHeight;
        bar.Release();
        probe->Close();
    }
    // In a work area ending at 1920 by 1040, a pad of 460 by 210 with a bar of 24 has a margin of
    // 28 and goes to 1460, 802. The maximum keeps the upper edge of a pad that is too tall on the
    // screen.
    m_pWindow->Move(area.right - width, std::max(area.top, area.bottom - height - margin));
    m_pWindow->Show(1);
}

// The old tool has to be turned off while m_nCurrentTool still names it, since
// SetCurrentToolActive acts on the current one. The new choice is stored right away and does not
// wait for the destructor.
void YSAWritingPadWindow::_SwitchTool(uint16_t item)
{
    if (IsCurrentToolActive())
        SetCurrentToolActive(false);
    m_nCurrentTool = item;
    SetCurrentToolActive(true);
    SaveCurrentTool();
}

// Commands from the pad or its toolbar type a key; those from the tray window drive everything
// else. Choosing the current tool again toggles it, and that case is tested ahead of the switch,
// which would otherwise turn the tool off and straight on again.
void YSAWritingPadWindow::OnWindowCommand(YWSWindow* window, uint16_t id)
{
    if (window == nullptr || id == YWS_ID_NONE)
        return;
    if (_IsPad(window) || (!m_oToolbar.IsNull() && window->GetId() == m_oToolbar->GetId()))
    {
        for (const PAD_BUTTON& button : kButtons)
            if (GetButton(button.key) == id)
                SendText(std::wstring(1, button.key), 0);
        return;
    }
    if (m_oTray.IsNull() || window->GetId() != m_oTray->GetId())
        return;
    if (id == m_nTimerCommand)
        OnTimerTick();
    else if (id == m_nRecognizersCommand)
    {
        if (IsHandwritingAvailable())
            AddPadMenuItem();
        else
            RemovePadMenuItem();
    }
    else if (id == m_nCurrentTool)
        SetCurrentToolActive(!IsCurrentToolActive());
    else if (id == m_nKeyboardItem || (id == m_nPadItem && m_bPadItemShown))
        _SwitchTool(id);
    else if (id == m_nHelpItem)
        YDKShowHelp(kHelpTopic);
    else if (id == m_nExitItem)
    {
        // The close leads to OnWindowClose, which turns the active tool off and hides the pad; the
        // window object itself is deleted in OnAppExit.
        if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
            m_pWindow->Close();
        YSAShutdownTextTools();
    }
}

void YSAWritingPadWindow::OnTimerTick()
{
    const uint32_t now = g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
    // Ink waits until the pen has been up for the whole pause, so the strokes of one word are read
    // together; a pen that is down again holds it back however long the stroke takes.
    if (!m_bPenDown && !m_ink.empty() && now - m_nLastPenUp > YSA_INK_PAUSE_MS)
        FlushInk();
    const bool running = IsKeyboardRunning();
    // Follows keyboards started or closed outside this program: one that appears marks the tool
    // active, one that was seen running and is gone marks it inactive.
    if (m_nCurrentTool == m_nKeyboardItem)
    {
        if (running && !m_bActive)
            SetCurrentToolActive(true);
        else if (!running && m_bActive && m_bWasRunning)
            SetCurrentToolActive(false);
        m_bWasRunning = running;
    }
    else if (running)
        _SwitchTool(m_nKeyboardItem);
}

// The event manager gets each event first and what it dispatches ends here. Recognizer changes are
// matched by their event group, not by the single code, and the menu is then brought up to date
// from the recognizers present. A tick is passed on as a tray command and so reaches OnTimerTick.
void YSAWritingPadWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    YDKWindow<YWSWindow>::OnEvent(event);
    const YOS_EVENT_ID id = event->GetCode();
    // The recognizers change on whatever thread registers them: the menu
    // follows on the GTK thread.
    if (g_nRecognizerEventType != 0 && YOSEventTypeNumber(id) == g_nRecognizerEventType &&
        YOSEventGroup(id) == (YOM_EVENT_RECOGNIZER_ADDED >> 8) && !m_oTray.IsNull())
        g_oWindowSystem->PostCommand(m_oTray, m_nRecognizersCommand, 0);
    else if (YOSEventTypeNumber(id) == kTickType && !m_oTray.IsNull())
        g_oWindowSystem->SendMessage(m_oTray, m_nTimerCommand, 0);
}

// Turns off whichever tool is current, so closing the pad also stops a keyboard that is the
// current tool.
void YSAWritingPadWindow::OnWindowClose(YWSWindow* window, uint8_t* refuse)
{
    if (!_IsPad(window))
        return;
    if (IsCurrentToolActive())
        SetCurrentToolActive(false);
    // The pad lives until the program ends: the close only hides it.
    if (refuse != nullptr)
        *refuse = 1;
}

// The flag set here is what lets moves and the release add points; without it they are ignored, so
// a pointer passing over the pad draws nothing.
void YSAWritingPadWindow::OnWindowMouseDown(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                            int32_t, uint32_t)
{
    if (!_IsPad(window))
        return;
    m_bPenDown = true;
    m_points.push_back(YOSPOINT{x, y});
}

// Handled like an ordinary press; otherwise the moves after it would find no pen down and their
// stroke would be lost.
void YSAWritingPadWindow::OnWindowGroup163Code4(YWSWindow* window, uint8_t button, float x, float y, int32_t kind,
                                                int32_t id, int32_t device, int32_t flags, uint32_t value)
{
    OnWindowMouseDown(window, button, x, y, kind, id, device, flags, value);
}

void YSAWritingPadWindow::OnWindowMouseMove(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                            int32_t, uint32_t)
{
    if (!_IsPad(window) || !m_bPenDown)
        return;
    m_points.push_back(YOSPOINT{x, y});
    // The repaint makes OnWindowDraw show the unfinished stroke while it grows.
    m_pWindow->Invalidate(1, nullptr);
}

void YSAWritingPadWindow::OnWindowMouseUp(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                          int32_t, uint32_t)
{
    if (!_IsPad(window) || !m_bPenDown)
        return;
    // The pause before recognition counts from here, so each further stroke starts it again.
    m_nLastPenUp = g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
    m_points.push_back(YOSPOINT{x, y});
    // A click makes a dot.
    if (m_points.size() == 1)
        m_points.push_back(m_points.front());
    std::wstring gesture;
    // Gestures count only on an empty pad: with ink waiting, the same short line is part of a
    // letter. A click on one spot has length 0, which is no gesture, so it is kept as ink.
    if (m_ink.empty() && RecognizeGesture(m_points, gesture))
    {
        m_points.clear();
        SendText(gesture, 0);
    }
    else
    {
        YDKPtr<YOMObject> stroke = _Stroke(m_points);
        if (!stroke.IsNull())
            m_ink.push_back(stroke);
        m_points.clear();
    }
    m_bPenDown = false;
    m_pWindow->Invalidate(1, nullptr);
}

// Makes a polyline object within the smallest box around the points: (10, 20) and (30, 5) give
// left 10, top 5, right 30, bottom 20. The result is null for fewer than two points or without the
// object factory, and the callers test for that.
YDKPtr<YOMObject> YSAWritingPadWindow::_Stroke(const std::vector<YOSPOINT>& points) const
{
    YDKPtr<YOMObject> stroke;
    if (points.size() < 2 || g_pObjectFactory.IsNull())
        return stroke;
    float left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (const YOSPOINT& point : points)
    {
        left = std::min(left, point.x);
        top = std::min(top, point.y);
        right = std::max(right, point.x);
        bottom = std::max(bottom, point.y);
    }
    g_pObjectFactory->CreatePolyline(nullptr, left, top, right, bottom, 0, points.data(),
                                     static_cast<uint32_t>(points.size()), kInkWidth, kInk, 255, 0, 0, &stroke);
    return stroke;
}

void YSAWritingPadWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (!_IsPad(window) || graphics == nullptr)
        return;
    float w = 0, h = 0;
    m_pWindow->GetClientSize(&w, &h);
    // The paper is filled first because it covers the whole client area; the writing line and the
    // strokes go on top.
    graphics->FillRectangle(0, 0, w, h, kPaper);
    const YOSPOINT line[] = {{0, h - kWritingLineRise}, {w, h - kWritingLineRise}};
    graphics->DrawLines(line, 2, kWritingLine, 1, 0, 2, 2, 2);
    graphics->SetAntialias(1);
    for (const YDKPtr<YOMObject>& stroke : m_ink)
        stroke->Draw(graphics, 0);
    // The stroke under the pen is not in m_ink yet, so an object is built from the points so far
    // for this one drawing.
    if (m_points.size() > 1)
    {
        YDKPtr<YOMObject> drawing = _Stroke(m_points);
        if (!drawing.IsNull())
            drawing->Draw(graphics, 0);
    }
}

// The ink is dropped whether or not anything was recognized; if it stayed, each later tick would
// try the same strokes again.
void YSAWritingPadWindow::FlushInk()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
    const std::wstring text = RecognizeInk();
    if (!text.empty())
        SendText(text, 1);
    m_ink.clear();
}

// Gives the strokes to the first handwriting recognizer listed and returns plain text. It is empty
// when there is no recognizer, when recognition fails or when no result holds text.
std::wstring YSAWritingPadWindow::RecognizeInk()
{
    YDKPtr<YOSList> recognizers, strokes, results;
    YOSInterface* first = nullptr;
    if (m_oRecognizers.IsNull() || !m_oRecognizers->GetRecognizers(YOM_RECOGNIZER_HANDWRITING, 1, &recognizers) ||
        recognizers.IsNull() || !recognizers->PopHead(&first) || first == nullptr || g_oObjectFactory.IsNull() ||
        !g_oObjectFactory->CreateList(&strokes))
    {
        // PopHead hands over a reference, so it has to be released on this path as well as after
        // the query below.
        if (first != nullptr)
            first->Release();
        return std::wstring();
    }
    YDKPtr<YOMInkRecognizer> recognizer;
    first->QueryInterface(IID_YOMInkRecognizer, recognizer.Receive());
    first->Release();
    for (const YDKPtr<YOMObject>& stroke : m_ink)
        strokes->AddTail(stroke);
    if (recognizer.IsNull() || !recognizer->Recognize(strokes, &results, 0, 1) || results.IsNull())
        return std::wstring();
    std::wstring text;
    YOSInterface* item = nullptr;
    while (results->PopHead(&item))
    {
        // Takes over the reference that came with the item, so each continue below releases it.
        YDKPtr<YOSInterface> held;
        held.Attach(item);
        YDKPtr<YOMObject> object;
        YDKPtr<YOSString> rich;
        if (item == nullptr || !item->QueryInterface(IID_YOMObject, object.Receive()) || object.IsNull() ||
            object->GetType() != YOM_OBJECT_TEXT || !object->GetText(&rich) || rich.IsNull())
            continue;
        // Rich text to plain text through an edit nobody sees.
        YDKPtr<YWSRichEditWindow> edit;
        YDKPtr<YOSString> plain;
        if (m_pWindow != nullptr &&
            g_oWindowFactory->CreateRichEdit(L"", 0, 0, 100, 100, 0, 0, m_pWindow, nullptr, nullptr, &edit) &&
            !edit.IsNull())
        {
            edit->Show(0);
            // Each readable text replaces the one before, so with several results the last one is
            // returned.
            if (edit->SetRichText(rich->GetBuffer()) && edit->GetText(&plain) && !plain.IsNull())
                text = plain->GetBuffer();
            edit->Close();
        }
    }
    return text;
}

// Buttons, gestures and recognized ink all end here. The text goes to the program that has the
// focus, which is why the pad was made unable to take it.
void YSAWritingPadWindow::SendText(const std::wstring& text, uint32_t flag)
{
    (void)flag;
    if (!g_oWindowSystem.IsNull() && !text.empty())
        g_oWindowSystem->TypeText(text.c_str(), 0);
}
