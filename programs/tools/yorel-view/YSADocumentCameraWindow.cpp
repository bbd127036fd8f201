/*
 * Shows a document camera's live picture as the background of a page that can be drawn on, under a
 * docked toolbar. Camera, timer and draw events come in through OnEvent, while the toolbar, the
 * context menu and the camera's own buttons meet in OnWindowCommand. A camera's open runs on the
 * event manager's thread and returns through _OpenReturned to _OpenDone, with m_bOpening set in
 * between and m_nAttached at 1 once it succeeded. A non-empty m_status means the window is
 * waiting: the page view is hidden and a spinner drawn until a frame with real pixels ends it. The
 * event manager has to exist before waiting starts, since the spinner's timer and the open both go
 * through it.
 */
#include "YSADocumentCameraWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <initializer_list>

#include "YDCDocumentCamera.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKHostedToolbar.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOMClipboardManager.h"
#include "YOMObjectView.h"
#include "YOSApplication.h"
#include "YOSSystem.h"
#include "YSAAdvancedSettingsDlg.h"
#include "YSAViewGeometry.h"
#include "YSAViewProgram.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"

namespace
{
constexpr uint32_t kMainStyle = 0x4BA4;
constexpr uint32_t kDockStyle = 0x1002;
constexpr uint32_t kChildStyle = 0x5002;
constexpr uint32_t kToolbarStyle = 0x1402;
// The drawings on the page are throwaway, so the manager is told not to ask about saving them.
constexpr uint32_t kManagerFlags = YOM_DM_NEVER_ASK_SAVE;
constexpr uint32_t kUserValue = 0xA000;
// The page view's host kind and flags: the camera's set, with the context
// request handed to the viewer's own menu (the simple menu lacks delete,
// select all and zoom).
constexpr uint32_t kViewHostKind = 3;
constexpr uint32_t kViewFlags = 0x14 | 0x400;
// One tick moves the spinner by one of its eight places, so a full turn takes 8 x 200 = 1600 ms.
// The open retry counts the same ticks.
constexpr uint32_t kWaitTickMilliseconds = 200;
constexpr uint32_t kBorderColor = 0xFFD4DEF4;
constexpr uint32_t kFrameColor = 0xFFA7BAE4;
constexpr uint32_t kWaitBackground = 0xFFC0C0C0;
constexpr uint32_t kWaitTextColor = 0xFF0000FF;
constexpr float kWaitTextSize = 28;
constexpr uint32_t kOutsideSelection = 0xC0C0C0C0;
constexpr uint32_t kSelectionFrame = 0xFF000000;
// The spinner's eight images and their levels from the brightest on.
constexpr uint32_t kSpinnerSteps = 8;
// Indexed by how many places an image lies behind the brightest one. The fifth level also serves
// the places further back, see DrawWaitingScreen.
constexpr uint8_t kSpinnerLevels[] = {255, 204, 163, 130, 104};
constexpr float kSpinnerRadius = 40;
// Ticks of the waiting animation between two opens of a camera that did
// not open.
constexpr uint32_t kRetryTicks = 10;

// Indexed by YSA_VIEW_ITEM: the constructor stores the id of name i in m_items[i], and the
// commands look it up by the enumerator. A new item needs its name at the matching place, or a
// button runs another one's command.
const wchar_t* const kItemNames[YSA_ITEM_COUNT] = {
    L"TOOLBAR_ITEM_AUTO_TUNE",   L"TOOLBAR_ITEM_ROTATE_CLOCKWISE", L"TOOLBAR_ITEM_ROTATE_COUNTER_CLOCKWISE",
    L"TOOLBAR_ITEM_FREEZE",      L"TOOLBAR_ITEM_EXPORT",           L"TOOLBAR_ITEM_LIGHTS",
    L"TOOLBAR_ITEM_ADVANCED_SETTINGS", L"TOOLBAR_ITEM_ZOOM_IN",    L"TOOLBAR_ITEM_ZOOM_OUT",
    L"TOOLBAR_ITEM_ZOOM_FULL",   L"TOOLBAR_ITEM_CLEAR_ALL",        L"TOOLBAR_ITEM_RECORDER",
    L"TOOLBAR_ITEM_TOOLS",       L"TOOLBAR_ITEM_FULL_SCREEN",
};

// What the waiting state disables (all but full screen).
const YSA_VIEW_ITEM kLiveItems[] = {
    YSA_ITEM_AUTO_TUNE, YSA_ITEM_ROTATE_CLOCKWISE, YSA_ITEM_ROTATE_COUNTER_CLOCKWISE, YSA_ITEM_FREEZE,
    YSA_ITEM_EXPORT,    YSA_ITEM_LIGHTS,           YSA_ITEM_ADVANCED_SETTINGS,        YSA_ITEM_CLEAR_ALL,
    YSA_ITEM_RECORDER,  YSA_ITEM_TOOLS,
};

// Ties a context menu item's name to the view command it runs. The name becomes a window id when
// the viewer is built.
struct YSA_MENU_COMMAND
{
    const wchar_t* item;
    uint32_t code;
};

// These go straight to the document manager through _RunCommand. Unlike the toolbar's items they
// touch no state of this window, so a new entry here needs no case in OnWindowCommand.
const YSA_MENU_COMMAND kMenuCommands[] = {
    {L"MENU_ITEM_CUT", YSA_VIEW_CUT},           {L"MENU_ITEM_COPY", YSA_VIEW_COPY},
    {L"MENU_ITEM_PASTE", YSA_VIEW_PASTE},       {L"MENU_ITEM_DELETE", YSA_VIEW_DELETE},
    {L"MENU_ITEM_SELECT_ALL", YSA_VIEW_SELECT_ALL}, {L"MENU_ITEM_ZOOM_IN", YSA_VIEW_ZOOM_IN},
    {L"MENU_ITEM_ZOOM_OUT", YSA_VIEW_ZOOM_OUT}, {L"MENU_ITEM_ZOOM_FULL", YSA_VIEW_ZOOM_FULL},
};

// A missing string yields its key, so a caption or waiting text is then readable as its key
// instead of vanishing.
std::wstring Text(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring(key);
}

// YWS_ID_NONE stands for an item that cannot be looked up. _SetItem, _MarkItem and OnWindowCommand
// test for it, which lets the viewer run without a window table.
uint16_t ItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

// The top byte is forced to 0xFF to make the colour opaque: 0x00F0F0F0 becomes 0xFFF0F0F0. Without
// a window system the answer is opaque white.
uint32_t SystemColor(uint32_t index)
{
    return g_oWindowSystem.IsNull() ? 0xFFFFFFFFu : (g_oWindowSystem->GetSystemColor(index) | 0xFF000000u);
}
} // namespace

// Builds the window in dependency order and opens no camera itself; that is AttachCamera's work.
// If the factories are missing or the window cannot be made it returns early with m_pWindow null,
// which the other methods have to allow for.
YSADocumentCameraWindow::YSADocumentCameraWindow()
{
    // Done before the early returns, so that an unfinished window has no item id that could match
    // a command.
    std::fill(std::begin(m_items), std::end(m_items), YWS_ID_NONE);
    if (!g_oEventFactory.IsNull())
    {
        m_nCameraType = g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
        m_nViewType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_VIEW);
        m_nTimerType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_TIMER);
    }
    YDKGetImage(L"IMAGE_WAIT", &m_oWaitImage);
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    const std::wstring title = Text(L"STR_VIEW_NAME");
    // Used if GetScreenRect does not fill in the work area: the window then opens at 1024 x 768 in
    // the corner.
    YOSRECT area = {0, 0, 1024, 768};
    g_oWindowSystem->GetScreenRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &area);
    if (!g_oWindowFactory->CreateWindow(title.c_str(), area.left, area.top, area.right - area.left,
                                        area.bottom - area.top, kMainStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The viewer's window cannot be made");
        return;
    }
    YDKPtr<YGSBitmapImage> icon;
    if (YDKGetImage(L"IMAGE_VIEW", &icon))
        m_pWindow->SetIcon(icon);
    m_pWindow->SetMinimumSize(600, 400);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);

    for (uint32_t i = 0; i < YSA_ITEM_COUNT; ++i)
        m_items[i] = ItemId(kItemNames[i]);
    // Names without an id are left out of the map. An entry under YWS_ID_NONE would be shared by
    // the unknown items, the last one written winning.
    for (const YSA_MENU_COMMAND& entry : kMenuCommands)
    {
        const uint16_t id = ItemId(entry.item);
        if (id != YWS_ID_NONE)
            m_menuCommands[id] = entry.code;
    }
    // The toolbar comes first because it makes the container, which is the parent of the panel
    // measured next.
    _CreateToolbar();
    _MeasureSettingsPanel();
    _CreatePageView(title);

    // Has to stand before ShowWaiting below. _StartWaitTimer gives up without an event manager,
    // and the timer is started just on the change from live to waiting, so a later ShowWaiting
    // would not make up for it.
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    if (!g_pCameraManager.IsNull() && g_pCameraManager->GetEventCaster(&m_oManagerSource) &&
        !m_oManagerSource.IsNull())
        m_pEventManager->AddListener(m_oManagerSource);

    if (!m_oManager.IsNull())
    {
        m_oManager->Open(nullptr, 0, nullptr);
        if (m_oManager->GetDocument(&m_oDocument) && !m_oDocument.IsNull())
        {
            // Draw events come on the drawing thread, with the graphics valid
            // only during the call: the listener hears them directly.
            if (m_pListener != nullptr)
                m_oDocument->AddListener(m_pListener);
            m_oDocument->GetPage(0, &m_oPage);
        }
    }
    m_selection = {0, 0, 0, 0};
    // The page has its document now, so the view is brought up to date and placed before the
    // window is shown.
    _RefreshPage();
    LayoutPageView();
    ShowWaiting(!m_oCamera.IsNull() ? L"STR_ACQUIRING_IMAGE" : L"STR_WAITING_FOR_CAMERA");

    YDKAttachHotKeysRecursively(m_pWindow, L"HOT_KEY_VIEW");
    m_pWindow->Show(1);
    YDKPtr<YWSWindow> view;
    if (!m_oPageView.IsNull() && m_oPageView->GetWindow(&view) && !view.IsNull())
        view->SetFocus();
}

// Takes things down from the outside in: timer, settings panel, camera, document, views, and then
// the windows they were drawn in. Listeners come off while the event manager still exists, so its
// Release has to stay after the RemoveListener calls.
YSADocumentCameraWindow::~YSADocumentCameraWindow()
{
    // Set first: from here OnEvent and OnWindowCommand return at once, and EndWaiting neither
    // shows the page view nor switches the camera's light on.
    m_bDestroying = true;
    EndWaiting();
    // EndWaiting stops the timer as well, but it returns early when the window is not waiting. A
    // second stop finds null pointers and does nothing.
    _StopWaitTimer();
    if (m_pSettings != nullptr)
        m_pSettings->Release();
    m_pSettings = nullptr;
    // Only a camera this window opened is closed: one whose open failed
    // belongs to the system program still.
    if (!m_oCamera.IsNull() && m_nAttached == 1)
    {
        if (!m_oCameraSource.IsNull() && m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(m_oCameraSource);
        m_oCamera->Close();
    }
    m_oCamera.Release();
    m_oCameraSource.Release();
    if (!m_oManagerSource.IsNull() && m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(m_oManagerSource);
    m_oManagerSource.Release();
    if (!m_oDocument.IsNull() && m_pListener != nullptr)
        m_oDocument->RemoveListener(m_pListener);
    m_oDocument.Release();
    if (!m_oManager.IsNull())
    {
        // The view may still hold this object as its pen if the window goes during a capture, so
        // the pen is taken off while both exist.
        if (!m_oPageView.IsNull())
            m_oPageView->SetObjectPen(nullptr, nullptr, 0, 0);
        // Undoes AddControl just when _CreatePageView got that far.
        if (m_bControlAdded)
            m_oManager->RemoveControl(this);
        m_oManager->SetActiveView(nullptr);
        if (!m_oPageView.IsNull())
            m_oManager->RemoveView(m_oPageView);
    }
    m_oPage.Release();
    m_oPageView.Release();
    m_oManager.Release();
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    m_oMenu.Release();
    m_oToolbar.Release();
    m_oToolsWindow.Release();
    m_oContainer.Release();
    m_oDock.Release();
    if (m_pWindow != nullptr)
    {
        // The listener comes off before Destroy, so that the window's own end is not reported back
        // to an object that is half gone.
        if (m_pListener != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Destroy();
        m_pWindow->Release();
    }
    m_pWindow = nullptr;
}

// The object has more than one base, so the lookup starts from the YOMObjectPen part, the one the
// hold pointers in the handlers use too.
YOSBOOL YSADocumentCameraWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMToolObject>(static_cast<YOMObjectPen*>(this), id, out);
}

// Atomic because an open spans two threads: the reference is taken on the GTK thread, and
// _OpenOnThread may be the one to give it back.
int32_t YSADocumentCameraWindow::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

// The new count is kept in a local, since after the delete no member may be read.
int32_t YSADocumentCameraWindow::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

// ---- building

void YSADocumentCameraWindow::_CreateToolbar()
{
    float clientWidth = 0, clientHeight = 0;
    m_pWindow->GetClientSize(&clientWidth, &clientHeight);
    // The dock holds the container, which holds the toolbar's own window
    // and, when open, the settings panel under it.
    if (!g_oWindowFactory->CreateWindow(L"CONST_STR_VIEW_CONTAINER_WINDOW", 0, 0, 600, 400, kChildStyle, 0, m_pWindow,
                                        &m_oContainer) ||
        m_oContainer.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"CONST_STR_VIEW_TOOLS_WINDOW", 0, 0, 1, 1, kChildStyle, 0, m_oContainer,
                                        &m_oToolsWindow) ||
        m_oToolsWindow.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The viewer's toolbar windows cannot be made");
        return;
    }
    m_oToolbar = YDKCreateHostedToolbar(L"TOOLBAR_VIEW", kToolbarStyle, m_pWindow, m_oToolsWindow);
    YOSSIZE ideal{};
    // The ideal size is taken if it is a real one; a toolbar that reports none is used at the size
    // it already has. The dock, the centring and the panel's place all follow from m_toolbarSize.
    if (!m_oToolbar.IsNull() && m_oToolbar->GetIdealSize(&ideal) && ideal.width > 0 && ideal.height > 0)
        m_toolbarSize = ideal;
    else if (!m_oToolbar.IsNull())
        m_oToolbar->GetSize(&m_toolbarSize.width, &m_toolbarSize.height);
    m_oToolsWindow->SetSize(m_toolbarSize.width, m_toolbarSize.height);
    if (!m_oToolbar.IsNull())
        m_oToolbar->SetBounds(0, 0, m_toolbarSize.width, m_toolbarSize.height);
    m_oContainer->SetSize(clientWidth, m_toolbarSize.height);
    // Centres the toolbar on a whole pixel: a client of 1024 and a toolbar of 601 give 211.5, so
    // 211. In a window narrower than the toolbar the difference is negative, and 0 keeps the left
    // end visible.
    m_oToolsWindow->Move(std::floor(std::max(0.0f, (clientWidth - m_toolbarSize.width) / 2)), 0);
    // The dock's caption is a text a teacher reads, not its window name.
    if (!g_oWindowFactory->CreateDockWindow(Text(L"STR_VIEW_NAME").c_str(), kDockStyle, 0, 0, clientWidth,
                                            m_toolbarSize.height, YWS_DOCK_TOP, YWS_DOCK_TOP, m_pWindow, &m_oDock) ||
        m_oDock.IsNull() || !m_oDock->SetClient(m_oContainer))
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The viewer's toolbar dock cannot be made");
    // The container and the dock need the listener for the painting in OnWindowDraw and the
    // fitting in OnWindowSize. A window that could not be made is passed over.
    for (YWSWindow* window : {m_oDock.Get(), m_oContainer.Get(), m_oToolsWindow.Get(), m_oToolbar.Get()})
        if (window != nullptr && m_pListener != nullptr)
            window->AddCallback(m_pListener);
    m_oToolsWindow->Show(1);
    m_oContainer->Show(1);
    _FitDock(m_toolbarSize.height);
}

// The dock's size holds its title strip: it grows or shrinks until its
// client, the container, is that high.
void YSADocumentCameraWindow::_FitDock(float height)
{
    // Remembered as the wanted height, against which OnWindowSize later checks what the dock has
    // made of the container.
    m_fContainerHeight = height;
    float clientWidth = 0, clientHeight = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetClientSize(&clientWidth, &clientHeight);
    if (!m_oContainer.IsNull())
        m_oContainer->SetSize(clientWidth, height);
    float width = 0, dockHeight = 0, dockClientWidth = 0, dockClientHeight = 0;
    if (m_oDock.IsNull() || !m_oDock->GetSize(&width, &dockHeight) ||
        !m_oDock->GetClientSize(&dockClientWidth, &dockClientHeight))
        return;
    // The title strip is the difference between the dock's size and its client's. A dock of 130
    // with a client of 100 that should hold 150 becomes 130 + 150 - 100 = 180. Differences under
    // half a pixel are left alone, so rounding does not set off another resize.
    if (std::fabs(dockClientHeight - height) >= 0.5f)
        m_oDock->SetSize(width, std::max(1.0f, dockHeight + height - dockClientHeight));
    // Set again because resizing the dock may have laid the container out at another height.
    if (!m_oContainer.IsNull())
        m_oContainer->SetSize(clientWidth, height);
}

// Makes a panel without a camera, asks for its layout size and lets it go. The size is needed
// before the real panel exists, as ShowAdvancedSettings fits the dock from it. If the panel
// reports no size, m_panelSize stays as it was.
void YSADocumentCameraWindow::_MeasureSettingsPanel()
{
    if (m_oContainer.IsNull())
        return;
    YSAAdvancedSettingsDlg* panel = new YSAAdvancedSettingsDlg(m_oContainer, nullptr);
    float width = 0, height = 0;
    if (panel->GetLayoutSize(&width, &height))
        m_panelSize = {width, height};
    panel->Release();
}

// Makes the manager first, then the view that belongs to it. Each step returns on failure and
// leaves the pointers null, which the callers test, so the viewer can still show its waiting
// screen without a page.
void YSADocumentCameraWindow::_CreatePageView(const std::wstring& title)
{
    if (g_pViewFactory.IsNull())
        return;
    g_pViewFactory->CreateDocumentManager(m_pWindow, title.c_str(), kManagerFlags, &m_oManager);
    if (m_oManager.IsNull())
        return;
    m_oManager->AddUserValue(kUserValue);
    m_oManager->AddControl(this);
    // Tells the destructor that there is a control to remove.
    m_bControlAdded = true;
    g_pViewFactory->CreateSinglePageView(m_oManager, nullptr, kViewHostKind, kViewFlags, 0xFFF6F8FC, 0xFF000000,
                                         0xFFA7BAE4, 0xFFA7BAE4, 0xFF000000, 0, 16.0f, 0xFFFFFFFF, 0xFF00FF00,
                                         0x280000FF, 0xFF0000FF, 0x285C5C5C, 0xFF5C5C5C, &m_oPageView);
    if (m_oPageView.IsNull())
        return;
    m_oManager->AddView(m_oPageView);
    m_oManager->SetActiveView(m_oPageView);
    YDKPtr<YWSWindow> view;
    if (m_oPageView->GetWindow(&view) && !view.IsNull() && m_pListener != nullptr)
        view->AddCallback(m_pListener);
}

// ---- items

void YSADocumentCameraWindow::_SetItem(YSA_VIEW_ITEM item, bool enable)
{
    if (!m_oToolbar.IsNull() && m_items[item] != YWS_ID_NONE)
        m_oToolbar->EnableItem(m_items[item], enable ? 1 : 0);
}

void YSADocumentCameraWindow::_MarkItem(YSA_VIEW_ITEM item, bool mark)
{
    if (!m_oToolbar.IsNull() && m_items[item] != YWS_ID_NONE)
        m_oToolbar->CheckItem(m_items[item], mark ? 1 : 0);
}

// The freeze, light and export commands read the toolbar's mark as their present state, so the
// mark has to change together with the camera. With no toolbar or no id the answer is false.
bool YSADocumentCameraWindow::_IsMarked(YSA_VIEW_ITEM item)
{
    return !m_oToolbar.IsNull() && m_items[item] != YWS_ID_NONE && m_oToolbar->IsItemChecked(m_items[item]) != 0;
}

void YSADocumentCameraWindow::_RunCommand(uint32_t code)
{
    // A command may end in a nested loop (a message box): the manager lives
    // until it returns.
    YDKPtr<YOMDocumentManager> manager = m_oManager;
    if (!manager.IsNull())
        manager->ExecuteCommand(code, nullptr);
}

void YSADocumentCameraWindow::_RedrawPage()
{
    // Repaints what is there, as for a new camera frame or a moving selection. After a change of
    // the page's size or of its objects _RefreshPage is used instead.
    if (!m_oPageView.IsNull())
        m_oPageView->Invalidate();
}

void YSADocumentCameraWindow::_RefreshPage()
{
    if (!m_oPageView.IsNull())
        m_oPageView->RefreshAll();
}

void YSADocumentCameraWindow::_SetPageToFrame()
{
    if (m_oCamera.IsNull() || m_oPage.IsNull())
        return;
    // The camera reports its frame without regard to m_nRotation, so the rotation goes into the
    // page size here. Callers set m_nRotation first. A camera that has no size yet leaves the
    // page's old bounds in place.
    const YOSSIZE frame = m_oCamera->GetFrameSize();
    const YOSSIZE page = YSAPageSizeFor(frame, m_nRotation);
    if (page.width > 0 && page.height > 0)
        m_oPage->SetBounds(0, 0, page.width, page.height, 0);
}

// ---- waiting

void YSADocumentCameraWindow::ShowWaiting(const wchar_t* textKey)
{
    // An empty m_status means live. A call while already waiting therefore just replaces the text:
    // going from waiting for a camera to acquiring its image neither restarts the spinner nor
    // disables the items twice.
    const bool wasLive = m_status.empty();
    m_statusKey = textKey != nullptr ? textKey : L"";
    m_status = Text(m_statusKey.c_str());
    // An empty text would read as live, so a single space keeps the waiting state on.
    if (m_status.empty())
        m_status = L" ";
    if (wasLive)
    {
        YDKPtr<YWSWindow> view;
        // Hidden as well: the waiting screen is the main window's own.
        if (!m_oPageView.IsNull() && m_oPageView->GetWindow(&view) && !view.IsNull())
        {
            view->Enable(0);
            view->Show(0);
        }
        for (YSA_VIEW_ITEM item : kLiveItems)
            _SetItem(item, false);
        for (YSA_VIEW_ITEM item : {YSA_ITEM_ZOOM_IN, YSA_ITEM_ZOOM_OUT, YSA_ITEM_ZOOM_FULL})
            _SetItem(item, false);
        // The marks are cleared along with the items, because the next camera does not start
        // frozen or with the old one's panel open.
        for (YSA_VIEW_ITEM item : {YSA_ITEM_FREEZE, YSA_ITEM_LIGHTS, YSA_ITEM_ADVANCED_SETTINGS, YSA_ITEM_ZOOM_FULL})
            _MarkItem(item, false);
        m_nSpinnerStep = 0;
        _StartWaitTimer();
    }
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

void YSADocumentCameraWindow::EndWaiting()
{
    if (m_status.empty())
        return;
    // Cleared before the command states are asked for below: OnCommandStates drops the zoom states
    // for as long as the window is waiting.
    m_status.clear();
    m_statusKey.clear();
    YDKPtr<YWSWindow> view;
    if (!m_oPageView.IsNull() && m_oPageView->GetWindow(&view) && !view.IsNull() && !m_bDestroying)
    {
        view->Enable(1);
        view->Show(1);
        view->SetFocus();
    }
    for (YSA_VIEW_ITEM item : kLiveItems)
        _SetItem(item, true);
    // The zoom items are not in kLiveItems. Whether each may be used depends on the view, so the
    // manager is asked to report them afresh.
    if (!m_oManager.IsNull() && !m_bDestroying)
    {
        const uint32_t codes[] = {YSA_VIEW_ZOOM_FULL, YSA_VIEW_ZOOM_IN, YSA_VIEW_ZOOM_OUT};
        m_oManager->UpdateCommandStates(codes, 3);
    }
    if (!m_oCamera.IsNull() && !m_bDestroying)
    {
        // The light is switched on with each return to a live picture, and marked with it, so that
        // the toolbar and the camera agree.
        m_oCamera->SetLight(1);
        _MarkItem(YSA_ITEM_LIGHTS, true);
    }
    _StopWaitTimer();
    if (m_pWindow != nullptr && !m_bDestroying)
        m_pWindow->Invalidate(1, nullptr);
}

// Starts a repeating tick that OnEvent hands to AnimateWait. Any earlier timer is stopped first,
// so two cannot turn the spinner at double speed.
void YSADocumentCameraWindow::_StartWaitTimer()
{
    _StopWaitTimer();
    if (g_oEventFactory.IsNull() || m_pEventManager == nullptr || m_nTimerType == 0)
        return;
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    // Group 0 and code 0 are what OnEvent tests for on the timer type, so the two places have to
    // change together.
    record.id = YOSMakeEventId(m_nTimerType, 0, 0);
    if (!g_oEventFactory->CreateEvent(&record, &m_oWaitTick) || m_oWaitTick.IsNull() ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kWaitTickMilliseconds, 1, m_oWaitTick, &m_oWaitTimer) ||
        m_oWaitTimer.IsNull() || !m_pEventManager->AddListener(m_oWaitTimer))
    {
        // A half-made timer is dropped whole, which leaves _StopWaitTimer nothing to undo. The
        // waiting screen then stands still and a failed open is not retried by ticks.
        m_oWaitTimer.Release();
        m_oWaitTick.Release();
        return;
    }
    m_oWaitTimer->Start();
}

void YSADocumentCameraWindow::_StopWaitTimer()
{
    if (!m_oWaitTimer.IsNull())
    {
        m_oWaitTimer->Stop();
        if (m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(m_oWaitTimer);
    }
    m_oWaitTimer.Release();
    m_oWaitTick.Release();
}

void YSADocumentCameraWindow::AnimateWait()
{
    m_nSpinnerStep = (m_nSpinnerStep + 1) % kSpinnerSteps;
    // A camera plugged in while the viewer waits is told to the system
    // program and to the viewer at once: asked before the system program
    // holds it, the open fails. While acquiring, it is asked again.
    if (!m_bOpening && m_nAttached == 0 && !m_oCamera.IsNull() && ++m_nRetryTicks >= kRetryTicks)
    {
        m_nRetryTicks = 0;
        // A camera that is streaming is left alone, and the next ten ticks are counted before it
        // is looked at again.
        if (!m_oCamera->IsStreaming())
            _OpenCamera();
    }
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

void YSADocumentCameraWindow::DrawWaitingScreen(YGSGraphics* graphics)
{
    float width = 0, height = 0;
    if (graphics == nullptr || m_pWindow == nullptr || !m_pWindow->GetClientSize(&width, &height))
        return;
    graphics->FillRectangle(0, 0, width, height, kWaitBackground);
    const float middleX = width / 2, middleY = height / 2;
    // The text band starts 10 below the middle and is two text sizes high, here 56. The ring is
    // placed above the middle, so the two do not meet.
    graphics->DrawText(m_status.c_str(), 0, middleY + 10, width, middleY + 10 + 2 * kWaitTextSize, L"Sans",
                       kWaitTextSize, 0, 0, YGS_TEXT_ALIGN_CENTER, kWaitTextColor);
    if (m_oWaitImage.IsNull())
        return;
    const float w = static_cast<float>(m_oWaitImage->GetWidth()), h = static_cast<float>(m_oWaitImage->GetHeight());
    // The lowest image's bottom edge is ringY + radius + h / 2, which comes out at 10 above the
    // middle whatever the image's height.
    const float ringX = middleX, ringY = middleY - kSpinnerRadius - h / 2 - 10;
    // The opacity belongs to the caller's graphics: it is saved here and put back after the loop,
    // or later drawing would come out faded.
    const uint8_t opacity = graphics->GetOpacity();
    for (uint32_t i = 0; i < kSpinnerSteps; ++i)
    {
        // How many places image i lies behind the brightest. At step 2, image 2 gets 0 and level
        // 255, image 1 gets 204, image 0 gets 163, image 7 gets (2 + 8 - 7) % 8 = 3 and 130. Image
        // 3 gets 7, which is capped at 4 and drawn at 104. Adding kSpinnerSteps keeps the unsigned
        // difference from wrapping.
        const uint32_t behind = (m_nSpinnerStep + kSpinnerSteps - i) % kSpinnerSteps;
        graphics->SetOpacity(kSpinnerLevels[std::min<uint32_t>(behind, 4)]);
        // Image 0 sits at the top, hence the quarter turn taken off. With y growing downwards the
        // images follow each other clockwise.
        const double angle = 2 * M_PI * i / kSpinnerSteps - M_PI / 2;
        const float x = ringX + kSpinnerRadius * static_cast<float>(std::cos(angle)) - w / 2;
        const float y = ringY + kSpinnerRadius * static_cast<float>(std::sin(angle)) - h / 2;
        graphics->DrawImage(m_oWaitImage, std::round(x), std::round(y));
    }
    graphics->SetOpacity(opacity);
}

// ---- cameras

YOSBOOL YSADocumentCameraWindow::AttachCamera(YDCDocumentCameraDevice* device)
{
    // One camera at a time: an open camera, or one being opened, stays.
    if (m_nAttached == 1 || m_bOpening)
        return 0;
    // A given device is taken unless it is streaming already. A null one means to look through the
    // manager's list, as is done when a camera is plugged in.
    if (device != nullptr)
    {
        if (device->IsStreaming())
            return 0;
        m_oCamera = YDKPtr<YDCDocumentCameraDevice>(device);
        ShowWaiting(L"STR_ACQUIRING_IMAGE");
    }
    else if (!g_pCameraManager.IsNull())
    {
        YDKPtr<YOSList> devices;
        YOSInterface* head = nullptr;
        if (g_pCameraManager->GetDevices(&devices, 0) && !devices.IsNull())
            while (devices->PopHead(&head) && head != nullptr)
            {
                YDKPtr<YOSInterface> item;
                // The popped item's reference passes to the smart pointer, so it is let go at the
                // end of each round whether or not it is a camera.
                item.Attach(head);
                head = nullptr;
                YDKPtr<YDCDocumentCameraDevice> camera;
                if (item->QueryInterface(IID_YDCDocumentCameraDevice, reinterpret_cast<void**>(camera.Receive())) &&
                    !camera.IsNull() && !camera->IsStreaming())
                {
                    // The search goes on after a match, so the last idle camera in the list is the
                    // one opened: with A and B idle and C streaming, it is B.
                    m_oCamera = camera;
                    ShowWaiting(L"STR_ACQUIRING_IMAGE");
                }
            }
    }
    // Not finding a new camera does not end it here: one kept from an open that failed is still in
    // m_oCamera and is tried again.
    if (m_oCamera.IsNull())
        return 0;
    _OpenCamera();
    // The open normally still runs at this point. Both flags are tested because without a thread
    // it has already finished, and then m_nAttached tells how.
    return m_bOpening || m_nAttached == 1 ? 1 : 0;
}

void YSADocumentCameraWindow::_OpenCamera()
{
    m_nRetryTicks = 0;
    // The camera passes from the system program on the event manager's
    // thread; the window goes on painting and the spinner turns meanwhile.
    m_oOpening = m_oCamera;
    // Set before the thread starts, so that a second attach, a retry or a close arriving meanwhile
    // sees the open. m_oOpening is a reference of its own: DetachCamera may clear m_oCamera while
    // the thread is still using the camera.
    m_bOpening = true;
    // The reference for the open. _OpenReturned gives it back, on the path without a thread as
    // well.
    Retain();
    if (m_pEventManager == nullptr || !m_pEventManager->StartProcessingThread(&_OpenOnThread, this, false))
    {
        // No thread: open here, as before.
        m_bOpenResult = m_oOpening->Open() != 0;
        _OpenReturned(this);
    }
}

uint32_t YSADocumentCameraWindow::_OpenOnThread(void* data)
{
    YSADocumentCameraWindow* window = static_cast<YSADocumentCameraWindow*>(data);
    // Runs off the GTK thread, so it touches no window or page. The result is stored before the
    // call is posted, and _OpenReturned reads it from there.
    window->m_bOpenResult = window->m_oOpening->Open() != 0;
    // The window holds a reference for the open: the answer always reaches
    // the GTK thread, through the manager while its window lives.
    const int32_t call = window->m_pEventManager != nullptr ? window->m_pEventManager->PostCall(&_OpenReturned, window) : -1;
    window->m_nOpenCall = call;
    if (call < 0)
    {
        if (g_oSystem.IsNull() || !g_oSystem->RunOnMainThread(&_OpenReturnedOnMain, window))
            window->Release();
    }
    return 0;
}

// Gives _OpenReturned the signature RunOnMainThread asks for; it is the way back when the event
// manager does not take the call.
YOSBOOL YSADocumentCameraWindow::_OpenReturnedOnMain(void* data)
{
    _OpenReturned(data);
    return 1;
}

uint32_t YSADocumentCameraWindow::_OpenReturned(void* data)
{
    YSADocumentCameraWindow* window = static_cast<YSADocumentCameraWindow*>(data);
    // Before the Release, which may drop the last reference and delete the window. Nothing of the
    // window may be read after it.
    window->_OpenDone(window->m_bOpenResult);
    window->Release();
    return 0;
}

// Waits for a running open to come to its end, including _OpenDone, and returns at once if there
// is none. Called on the GTK thread.
void YSADocumentCameraWindow::FinishOpen()
{
    if (!m_bOpening || m_pEventManager == nullptr)
        return;
    // Keeps the GTK thread serving the open's window calls until it returns.
    m_pEventManager->StopProcessingThread();
    // Read after the thread has stopped, because the thread stores the id only after posting the
    // call. The exchange leaves -1, so the same call is not waited for twice.
    const int32_t call = m_nOpenCall.exchange(-1);
    // On the GTK thread a posted call not run yet runs now.
    if (call >= 0)
        m_pEventManager->WaitForCall(call);
}

void YSADocumentCameraWindow::_OpenDone(bool opened)
{
    // Moved to a local so that m_oOpening and m_bOpening are clear before anything below runs:
    // CloseWindow at the end would otherwise see an open in progress and put the closing off
    // again.
    YDKPtr<YDCDocumentCameraDevice> camera = m_oOpening;
    m_oOpening.Release();
    m_bOpening = false;
    if (m_bDestroying)
    {
        if (opened && !camera.IsNull())
            camera->Close();
        return;
    }
    // Unplugged (or replaced) while it opened: it is no longer this window's.
    if (camera.IsNull() || camera.Get() != m_oCamera.Get())
    {
        if (opened && !camera.IsNull())
            camera->Close();
    }
    else if (opened)
    {
        // From here the picture is drawn and AttachCamera refuses another camera. The waiting
        // screen stays up until OnCameraEvent finds a frame with a picture in it.
        m_nAttached = 1;
        if (m_oCamera->GetEventSource(&m_oCameraSource) && !m_oCameraSource.IsNull() && m_pEventManager != nullptr)
            m_pEventManager->AddListener(m_oCameraSource);
        const YOSSIZE frame = m_oCamera->GetFrameSize();
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"The document camera is open: %.0f x %.0f", frame.width, frame.height);
        _SetPageToFrame();
        _RefreshPage();
    }
    else
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"The document camera did not open: the viewer waits for another");
    if (m_bCloseWhenOpened)
    {
        // The open's thread ends before the window goes: its end is told to
        // the window, which would be gone.
        if (m_pEventManager != nullptr)
            m_pEventManager->StopProcessingThread();
        m_bCloseWhenOpened = false;
        CloseWindow();
    }
}

void YSADocumentCameraWindow::DetachCamera(YDCDocumentCameraDevice* device)
{
    // Null stands for whichever camera is held. The removal of some other camera does not touch
    // the one in use.
    if (device == nullptr || m_oCamera.IsNull() || device == m_oCamera.Get())
    {
        m_nAttached = 0;
        if (!m_oCamera.IsNull())
        {
            if (!m_oCameraSource.IsNull() && m_pEventManager != nullptr)
                m_pEventManager->RemoveListener(m_oCameraSource);
            m_oCameraSource.Release();
            m_oCamera.Release();
            ShowWaiting(L"STR_WAITING_FOR_CAMERA");
        }
        // A capture in progress has no picture left to select from, so the pen is taken off and
        // nothing is copied.
        _CancelCapture();
        // The panel holds the camera too. The command is a toggle, so it is sent just when the
        // panel is open, and it closes the panel and clears its mark.
        if (m_pSettings != nullptr)
            OnWindowCommand(m_pWindow, m_items[YSA_ITEM_ADVANCED_SETTINGS]);
        _RedrawPage();
    }
    m_nRotation = 0;
}

// Draws the current frame into a bitmap of its own and looks for any byte that is not zero. This
// costs a full frame each time, for 1920 x 1080 about 8.3 million bytes, so OnCameraEvent asks for
// it just while waiting.
bool YSADocumentCameraWindow::_HasPicture()
{
    if (m_oCamera.IsNull() || g_oGraphicsFactory.IsNull())
        return false;
    const YOSSIZE frame = m_oCamera->GetFrameSize();
    const uint32_t width = static_cast<uint32_t>(frame.width), height = static_cast<uint32_t>(frame.height);
    YDKPtr<YGSGraphics> graphics;
    YGSBitmapImage* bitmap = nullptr;
    if (width == 0 || height == 0 || !g_oGraphicsFactory->CreateBitmapImage(width, height, &graphics) ||
        graphics.IsNull())
        return false;
    // A new bitmap is all zero: a camera still warming up, with no picture
    // to draw, leaves it so.
    m_oCamera->Draw(graphics);
    // The cast makes the product size_t wide; in 32 bits a very large frame could wrap and leave
    // the buffer too small.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    if (!graphics->GetImage(&bitmap) || bitmap == nullptr || !bitmap->GetPixelData(pixels.data()))
        return false;
    return std::any_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b != 0; });
}

void YSADocumentCameraWindow::OnCameraEvent(uint32_t code, YOSEvent* event)
{
    (void)event;
    switch (code)
    {
    case YDC_CAMERA_CLOSED: DetachCamera(m_oCamera); break;
    case YDC_CAMERA_FRAME:
        // The first frame with a picture ends the waiting; empty ones before it are ignored. Once
        // live, a frame just causes a repaint, and the camera is drawn when the page asks for its
        // background.
        if (IsWaiting())
        {
            if (!m_oCamera.IsNull() && _HasPicture())
            {
                YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"The document camera's first picture came");
                EndWaiting();
                _RedrawPage();
            }
        }
        else
            _RedrawPage();
        break;
    case YDC_CAMERA_BUTTON: {
        // The number is carried in the data pointer's own value, which must not be followed as an
        // address. An event without a record counts as 0.
        const uint32_t payload = event != nullptr
                                     ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(YOSEventData(event->GetData())))
                                     : 0;
        // The camera's buttons go through the toolbar's commands, so the marks, the page and its
        // drawings change exactly as for a click.
        if (payload == YDC_BUTTON_ROTATE)
            OnWindowCommand(m_pWindow, m_items[YSA_ITEM_ROTATE_CLOCKWISE]);
        else if (payload == YDC_BUTTON_FREEZE)
            OnWindowCommand(m_pWindow, m_items[YSA_ITEM_FREEZE]);
        break;
    }
    case YDC_CAMERA_SIZE_CHANGED: {
        const uint32_t payload = event != nullptr
                                     ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(YOSEventData(event->GetData())))
                                     : 0;
        if (payload == 32)
        {
            _SetPageToFrame();
            _RefreshPage();
        }
        break;
    }
    default: break;
    }
}

// ---- the page

void YSADocumentCameraWindow::LayoutPageView()
{
    YDKPtr<YWSWindow> view;
    float width = 0, height = 0;
    if (m_pWindow == nullptr || m_oPageView.IsNull() || !m_oPageView->GetWindow(&view) || view.IsNull() ||
        !m_pWindow->GetClientSize(&width, &height))
        return;
    // Leaves 3 pixels on each side for the border OnWindowDraw paints: a client of 1000 x 700
    // gives a view of 994 x 694 at 3, 3. Full screen has no border. The lower bound of 1 keeps a
    // tiny window from giving a negative size.
    if (m_pWindow->IsFullScreen())
        view->SetBounds(0, 0, width, height);
    else
        view->SetBounds(3, 3, std::max(1.0f, width - 6), std::max(1.0f, height - 6));
}

void YSADocumentCameraWindow::RotatePicture(int32_t delta)
{
    // Stored first because _SetPageToFrame computes the page size from it; the camera is then told
    // the same angle, so picture and page match.
    m_nRotation = YSANormalizeDegrees(m_nRotation + delta);
    _SetPageToFrame();
    if (!m_oCamera.IsNull())
        m_oCamera->SetRotation(m_nRotation);
    _RefreshPage();
}

void YSADocumentCameraWindow::RotateObjects(int32_t delta)
{
    if (m_oPage.IsNull())
        return;
    YOSPOINT first{}, second{};
    float angle = 0;
    if (!m_oPage->GetGeometry(&first, &second, &angle))
        return;
    // Comes after RotatePicture in the command, so with a camera this is the page's size after the
    // turn. The two corners may lie either way round, hence the absolute values.
    const float pageWidth = std::fabs(second.x - first.x), pageHeight = std::fabs(second.y - first.y);
    const uint32_t layers = m_oPage->GetChildCount();
    for (uint32_t l = 0; l < layers; ++l)
    {
        YDKPtr<YOMObject> layer;
        if (!m_oPage->GetChild(l, &layer) || layer.IsNull())
            continue;
        const uint32_t count = layer->GetChildCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOMObject> object;
            YOSPOINT a{}, b{};
            float turned = 0;
            // An object without geometry is passed over and the rest are still turned.
            if (!layer->GetChild(i, &object) || object.IsNull() || !object->GetGeometry(&a, &b, &turned))
                continue;
            const YSA_TURNED_BOX box = YSATurnBox(a, b, turned, delta, pageWidth, pageHeight);
            object->SetGeometry(box.first, box.second, box.angle);
            _RefreshPage();
        }
    }
}

void YSADocumentCameraWindow::ExportRegion()
{
    if (m_oPage.IsNull() || g_oGraphicsFactory.IsNull() || g_pObjectFactory.IsNull())
        return;
    YOSPOINT first{}, second{};
    float angle = 0;
    if (!m_oPage->GetGeometry(&first, &second, &angle))
        return;
    const float pageWidth = std::fabs(second.x - first.x), pageHeight = std::fabs(second.y - first.y);
    YOSRECT cut{};
    // A selection that leaves nothing of the page to cut ends the export here, with the clipboard
    // untouched.
    if (!YSACutSelection(m_selection, pageWidth, pageHeight, &cut))
        return;
    // The page with its drawings, then the selected part of it.
    YDKPtr<YGSGraphics> page;
    YGSBitmapImage* pageImage = nullptr;
    // Rounded up so that a fraction of a pixel at the page's edge is not lost: a width of 100.2
    // needs 101 pixels.
    if (!g_oGraphicsFactory->CreateBitmapImage(static_cast<uint32_t>(std::ceil(pageWidth)),
                                               static_cast<uint32_t>(std::ceil(pageHeight)), &page) ||
        page.IsNull())
        return;
    page->SetAntialias(1);
    m_oPage->Draw(page, 0);
    if (!page->GetImage(&pageImage) || pageImage == nullptr)
        return;
    // Rounded to whole pixels but at least 1, since a strip 0.3 wide would otherwise ask for a
    // bitmap of width 0.
    const uint32_t w = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(cut.right - cut.left)));
    const uint32_t h = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(cut.bottom - cut.top)));
    YDKPtr<YGSGraphics> part;
    YGSBitmapImage* partImage = nullptr;
    if (!g_oGraphicsFactory->CreateBitmapImage(w, h, &part) || part.IsNull())
        return;
    part->DrawImageRect(pageImage, cut.left, cut.top, cut.right, cut.bottom, 0, 0, float(w), float(h));
    if (!part->GetImage(&partImage) || partImage == nullptr)
        return;
    YDKPtr<YGSBitmapImage> image(partImage);
    // The size the image object gets on a page, worked out apart from the bitmap's pixels w and h
    // and with the rotation taken into account.
    const YOSSIZE size = YSAExportSize(cut, pageWidth, pageHeight, m_nRotation);
    YDKPtr<YOMObject> object;
    YDKPtr<YOSList> objects;
    if (!g_pObjectFactory->CreateSizedImageObject(nullptr, 0, 0, size.width, size.height, image, &object) ||
        object.IsNull() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&objects) || objects.IsNull())
        return;
    objects->AddTail(object);
    YDKPtr<YWSDataObject> data;
    if (g_pClipboardManager.IsNull() || g_oWindowFactory.IsNull() || !g_oWindowFactory->CreateDataObject(&data) ||
        data.IsNull())
        return;
    // The view's host owns the data if there is one; otherwise the main window stands in.
    YDKPtr<YWSWindow> owner;
    if (m_oManager.IsNull() || !m_oManager->GetHost(&owner) || owner.IsNull())
        owner = YDKPtr<YWSWindow>(m_pWindow);
    data->SetOwner(owner);
    // The objects are filed under the data object's kind before any format is offered, so a
    // request for a format finds them.
    g_pClipboardManager->SetObjects(data->GetKind(), YOM_PASTE_OBJECTS, 0, objects);
    data->OfferFormat(YWS_DATA_BITMAP, 0, owner);
    // Offered twice: as a plain bitmap and in the object format. If that format cannot be
    // registered the id is 0 and the bitmap alone is offered.
    const uint32_t objectFormat = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
    if (objectFormat != 0)
        data->OfferFormat(objectFormat, 0, owner);
    YDKPtr<YWSDataObject> board;
    YDKPtr<YWSClipboard> clipboard;
    if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetClipboard(&board) && !board.IsNull() &&
        board->QueryInterface(YOSIdOf<YWSClipboard>(), reinterpret_cast<void**>(clipboard.Receive())) &&
        !clipboard.IsNull())
        clipboard->SetDataObject(data);
    YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"A part of the camera picture went to the clipboard: %.0f x %.0f", size.width,
            size.height);
}

void YSADocumentCameraWindow::_CancelCapture()
{
    // Ends a capture without exporting. With none active it returns, so it can be called on any
    // detach or close.
    if (m_bCapturing == 0)
        return;
    _MarkItem(YSA_ITEM_EXPORT, false);
    m_bCapturing = 0;
    if (!m_oPageView.IsNull())
        m_oPageView->SetObjectPen(nullptr, nullptr, 0, 0);
    _RedrawPage();
}

// ---- the settings panel

void YSADocumentCameraWindow::ShowAdvancedSettings(int32_t show)
{
    // 1 opens the panel, 0 closes it, and another value, such as the -1 from OnWindowSize, just
    // lays out again what is there. The dock is resized first because the positions below depend
    // on the container's new width.
    if (m_oContainer.IsNull() || m_pWindow == nullptr)
        return;
    float containerWidth = 0, containerHeight = 0;
    m_oContainer->GetSize(&containerWidth, &containerHeight);
    if (show == 1)
    {
        if (m_pSettings == nullptr)
            m_pSettings = new YSAAdvancedSettingsDlg(m_oContainer, m_oCamera);
        _FitDock(m_toolbarSize.height + m_panelSize.height);
    }
    else if (show == 0)
    {
        _FitDock(m_toolbarSize.height);
        if (m_pSettings != nullptr)
        {
            // Hidden before the reference is given up, so the panel leaves the screen even if
            // something else still holds it.
            if (m_pSettings->GetWindow() != nullptr)
                m_pSettings->GetWindow()->Show(0);
            m_pSettings->Release();
        }
        m_pSettings = nullptr;
    }
    // Read again, as _FitDock may have changed it.
    m_oContainer->GetSize(&containerWidth, &containerHeight);
    if (!m_oToolsWindow.IsNull())
        m_oToolsWindow->Move(std::floor(std::max(0.0f, (containerWidth - m_toolbarSize.width) / 2)), 0);
    if (m_pSettings != nullptr && m_pSettings->GetWindow() != nullptr)
    {
        YWSWindow* panel = m_pSettings->GetWindow();
        panel->SetSize(m_panelSize.width, m_panelSize.height);
        // One pixel below the toolbar, which leaves room for the separator OnWindowDraw paints:
        // under a toolbar 60 high the line takes 60 to 61 and the panel starts at 61.
        panel->Move(std::floor(std::max(0.0f, (containerWidth - m_panelSize.width) / 2)), m_toolbarSize.height + 1);
        panel->Show(1);
    }
    m_oContainer->Invalidate(1, nullptr);
    LayoutPageView();
}

// ---- the object view's host

void YSADocumentCameraWindow::OnCommandStates(const YOM_COMMAND_STATE* states, uint32_t count)
{
    // Carries the manager's view of its commands over to the toolbar. Codes without a toolbar item
    // here are skipped, and a null array is taken as empty.
    for (uint32_t i = 0; states != nullptr && i < count; ++i)
    {
        const YOM_COMMAND_STATE& state = states[i];
        YSA_VIEW_ITEM item = YSA_ITEM_COUNT;
        switch (state.code)
        {
        case YSA_VIEW_ZOOM_IN: item = YSA_ITEM_ZOOM_IN; break;
        case YSA_VIEW_ZOOM_OUT: item = YSA_ITEM_ZOOM_OUT; break;
        case YSA_VIEW_ZOOM_FULL: item = YSA_ITEM_ZOOM_FULL; break;
        case YSA_VIEW_FULL_SCREEN: item = YSA_ITEM_FULL_SCREEN; break;
        default: continue;
        }
        // While waiting the zoom stays off, whatever the view says.
        if (item != YSA_ITEM_FULL_SCREEN && IsWaiting())
            return;
        _SetItem(item, state.enabled != 0);
        _MarkItem(item, state.checked != 0);
    }
}

// ---- the capture pen

YOSBOOL YSADocumentCameraWindow::OnDown(float x, float y, uint32_t, uint32_t, float)
{
    // The selection starts as a point. Later moves change just the right and bottom, so a drag up
    // or left leaves them smaller than left and top; the drawing puts them in order.
    m_selection = {x, y, x, y};
    return 1;
}

YOSBOOL YSADocumentCameraWindow::OnMove(float x, float y, uint32_t, uint32_t, float)
{
    m_selection.right = x;
    m_selection.bottom = y;
    _RedrawPage();
    return 1;
}

YOSBOOL YSADocumentCameraWindow::OnUp(float x, float y, uint32_t, uint32_t, float, YOMObject** out)
{
    // The pen makes no object for the page: its result goes to the clipboard.
    if (out != nullptr)
        *out = nullptr;
    m_selection.right = x;
    m_selection.bottom = y;
    // The item's command ends the capture; the region goes after it.
    YDKPtr<YOMObjectPen> hold(this);
    // As a capture is active, the command takes its ending branch, which removes the pen but
    // leaves m_selection alone. ExportRegion still needs it.
    OnWindowCommand(m_pWindow, m_items[YSA_ITEM_EXPORT]);
    ExportRegion();
    return 1;
}

YOSRECT YSADocumentCameraWindow::GetBounds(YOSTransform* transform)
{
    // Answers with the whole page, not the selection, because the pen greys everything around the
    // selection.
    YOSPOINT first{}, second{};
    float angle = 0;
    if (m_oPage.IsNull() || !m_oPage->GetGeometry(&first, &second, &angle))
        return {0, 0, 0, 0};
    YOSPOINT corners[2] = {first, second};
    if (transform != nullptr)
        transform->TransformPoints(corners, 2);
    // A transform that turns or mirrors may swap the corners, so they are sorted into left, top,
    // right and bottom again.
    return {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
            std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
}

YOSBOOL YSADocumentCameraWindow::Draw(YGSGraphics* graphics, uint32_t)
{
    const YOSRECT s = YSANormalizedRect(m_selection);
    // Nothing is drawn until the drag has both a width and a height, so starting a capture does
    // not grey the page at once.
    if (graphics == nullptr || s.right - s.left <= 0 || s.bottom - s.top <= 0 || m_oPage.IsNull())
        return 0;
    const YOSRECT page = GetBounds(nullptr);
    // Everything of the page outside the selection is greyed.
    graphics->FillRectangle(page.left, page.top, page.right, s.top, kOutsideSelection);
    graphics->FillRectangle(page.left, s.bottom, page.right, page.bottom, kOutsideSelection);
    graphics->FillRectangle(page.left, s.top, s.left, s.bottom, kOutsideSelection);
    graphics->FillRectangle(s.right, s.top, page.right, s.bottom, kOutsideSelection);
    graphics->DrawRectangle(s.left - 2, s.top - 2, s.right + 2, s.bottom + 2, kSelectionFrame, 2.0f, 0, 0);
    return 1;
}

// ---- window events

void YSADocumentCameraWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr || m_bDestroying)
        return;
    // A handler may close the window: it lives until the event is done.
    YDKPtr<YOMObjectPen> hold(this);
    // The event manager sees each event first; what it takes goes no further.
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    YDKWindow<YWSWindow>::OnEvent(event);
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id), group = YOSEventGroup(id), code = YOSEventCode(id);
    // 0 is the mark of an event type that was not registered, so such an event must not match one
    // of the members still at 0.
    if (type == 0)
        return;
    if (type == m_nViewType && group == 0 && code == YOM_EVENT_OBJECT_DRAW)
    {
        // The camera's picture is the page's background.
        const YOM_DRAW_EVENT_RECORD* draw = YOMDrawEventRecord(event);
        YOMObject* object = static_cast<YOMObject*>(YOMEventValue(event, 1));
        YGSGraphics* graphics = static_cast<YGSGraphics*>(YOMEventValue(event, 2));
        // Draws for this page's background pass alone, and just with an open camera. The objects
        // of the page raise draw events too, and the picture would cover them.
        if (draw != nullptr && draw->pass == YOM_DRAW_PASS_PAGE && object != nullptr && graphics != nullptr &&
            !m_oPage.IsNull() && object == static_cast<YOMObject*>(m_oPage.Get()) && !m_oCamera.IsNull() &&
            m_nAttached == 1)
            m_oCamera->Draw(graphics);
        return;
    }
    if (type == m_nTimerType && group == 0 && code == 0)
    {
        AnimateWait();
        return;
    }
    if (type != m_nCameraType)
        return;
    const YOS_EVENT_RECORD* record = event->GetData();
    if (group == YDC_CAMERA_EVENT_GROUP)
    {

        // Only the open camera's events.
        if (record != nullptr && !m_oCameraSource.IsNull() && YOSEventSender(record) == m_oCameraSource.Get())
            OnCameraEvent(code, event);
    }
    else if (group == YDC_MANAGER_EVENT_GROUP && record != nullptr)
    {
        YDCDocumentCameraDevice* device = static_cast<YDCDocumentCameraDevice*>(YOSEventData(record));
        // The null test matters: DetachCamera takes null to mean the current camera, so a removal
        // without a device would drop a working one.
        if (code == YDC_CAMERA_REMOVED && device != nullptr)
            DetachCamera(device);
        else if (code == YDC_CAMERA_ADDED)
            AttachCamera(nullptr);
    }
}

void YSADocumentCameraWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                           int32_t right, int32_t bottom)
{
    if (window == nullptr || graphics == nullptr)
        return;
    if (window == m_oContainer.Get())
    {
        graphics->FillRectangle(float(left), float(top), float(right), float(bottom), SystemColor(YWS_COLOR_PANEL));
        // The line between toolbar and panel, as wide as the toolbar and moved along with it.
        if (m_pSettings != nullptr && !m_oToolsWindow.IsNull())
        {
            float x = 0, y = 0;
            m_oToolsWindow->GetPosition(&x, &y);
            graphics->FillRectangle(x, m_toolbarSize.height, x + m_toolbarSize.width, m_toolbarSize.height + 1,
                                    SystemColor(YWS_COLOR_SEPARATOR));
        }
        return;
    }
    if (window != m_pWindow)
        return;
    // The page view is hidden while waiting, so the main window paints its whole client area
    // itself.
    if (IsWaiting())
    {
        DrawWaitingScreen(graphics);
        return;
    }
    float width = 0, height = 0;
    // Matches LayoutPageView: in full screen the view covers the client and there is no border to
    // paint.
    if (m_pWindow->IsFullScreen() || !m_pWindow->GetClientSize(&width, &height))
        return;
    graphics->FillRectangle(0, 0, width, 3, kBorderColor);
    graphics->FillRectangle(0, height - 3, width, height, kBorderColor);
    graphics->FillRectangle(0, 0, 3, height, kBorderColor);
    graphics->FillRectangle(width - 3, 0, width, height, kBorderColor);
    graphics->DrawRectangle(2, 2, width - 3, height - 3, kFrameColor, 1.0f, 0, 0);
}

void YSADocumentCameraWindow::_ToggleProgram(const wchar_t* sysName)
{
    YDKPtr<YOSApplication> application;
    YDKPtr<YOSApplicationInstance> instance;
    // Not installed: the button does nothing.
    if (!g_oApplicationManager.IsNull() && g_oApplicationManager->FindApplication(sysName, &application) &&
        !application.IsNull())
        application->Launch(L"<TOGGLE>", &instance);
}

void YSADocumentCameraWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // The test for YWS_ID_NONE is needed because toolbar items whose name was not found keep that
    // value in m_items, and the search below would match the first of them.
    if (id == YWS_ID_NONE || m_bDestroying)
        return;
    YDKPtr<YOMObjectPen> hold(this);
    // Menu ids are looked up before the toolbar's, so an id found in both runs as the menu's
    // command.
    const auto menu = m_menuCommands.find(id);
    if (menu != m_menuCommands.end())
    {
        _RunCommand(menu->second);
        return;
    }
    // An id that is not found leaves YSA_ITEM_COUNT, which falls to the default case and does
    // nothing.
    uint32_t item = 0;
    while (item < YSA_ITEM_COUNT && m_items[item] != id)
        ++item;
    switch (item)
    {
    case YSA_ITEM_AUTO_TUNE:
        if (!m_oCamera.IsNull())
            m_oCamera->AutoTune();
        break;
    case YSA_ITEM_ROTATE_CLOCKWISE:
    case YSA_ITEM_ROTATE_COUNTER_CLOCKWISE: {
        const int32_t delta = item == YSA_ITEM_ROTATE_CLOCKWISE ? 90 : -90;
        // The picture and page turn first, then the drawings, which are placed by the page's new
        // size.
        RotatePicture(delta);
        RotateObjects(delta);
        _RedrawPage();
        break;
    }
    case YSA_ITEM_FREEZE:
        if (_IsMarked(YSA_ITEM_FREEZE))
        {
            _MarkItem(YSA_ITEM_FREEZE, false);
            if (!m_oCamera.IsNull())
                m_oCamera->SetFreeze(0);
            _RedrawPage();
        }
        else
        {
            _MarkItem(YSA_ITEM_FREEZE, true);
            if (!m_oCamera.IsNull())
                m_oCamera->SetFreeze(1);
        }
        break;
    case YSA_ITEM_ADVANCED_SETTINGS: {
        // Read before the call, which changes m_pSettings; the mark is then set from the old
        // state.
        const bool open = m_pSettings != nullptr;
        ShowAdvancedSettings(open ? 0 : 1);
        _MarkItem(YSA_ITEM_ADVANCED_SETTINGS, !open);
        break;
    }
    case YSA_ITEM_EXPORT:
        if (m_bCapturing != 0 || _IsMarked(YSA_ITEM_EXPORT))
        {
            _MarkItem(YSA_ITEM_EXPORT, false);
            m_bCapturing = 0;
            if (!m_oPageView.IsNull())
                m_oPageView->SetObjectPen(nullptr, nullptr, 0, 0);
            _RedrawPage();
        }
        else if (!m_oPageView.IsNull())
        {
            // Emptied before the pen is set, so that the last capture's region does not show up
            // again on the first redraw.
            m_selection = {0, 0, 0, 0};
            YDKPtr<YGSBitmapImage> cursor;
            YDKGetImage(L"IMAGE_CURSOR_CROSSHAIR", &cursor);
            m_oPageView->SetObjectPen(this, cursor, 11, 11);
            _RedrawPage();
            m_bCapturing = 1;
            _MarkItem(YSA_ITEM_EXPORT, true);
        }
        break;
    case YSA_ITEM_LIGHTS: {
        const bool on = !_IsMarked(YSA_ITEM_LIGHTS);
        if (!m_oCamera.IsNull())
            m_oCamera->SetLight(on ? 1 : 0);
        _MarkItem(YSA_ITEM_LIGHTS, on);
        break;
    }
    case YSA_ITEM_RECORDER: _ToggleProgram(L"bus:recorder"); break;
    case YSA_ITEM_TOOLS: _ToggleProgram(L"bus:tools"); break;
    case YSA_ITEM_ZOOM_IN: _RunCommand(YSA_VIEW_ZOOM_IN); break;
    case YSA_ITEM_ZOOM_OUT: _RunCommand(YSA_VIEW_ZOOM_OUT); break;
    case YSA_ITEM_ZOOM_FULL: _RunCommand(YSA_VIEW_ZOOM_FULL); break;
    case YSA_ITEM_FULL_SCREEN: _RunCommand(YSA_VIEW_FULL_SCREEN); break;
    case YSA_ITEM_CLEAR_ALL:
        // Clearing is two commands in a fixed order: the deletion works on what the first has
        // selected.
        _RunCommand(YSA_VIEW_SELECT_ALL);
        _RunCommand(YSA_VIEW_DELETE);
        break;
    default: break;
    }
}

void YSADocumentCameraWindow::OnWindowSize(YWSWindow* window)
{
    if (window == nullptr)
        return;
    if (window == m_pWindow)
        LayoutPageView();
    else if (window == m_oDock.Get() || window == m_oContainer.Get())
    {
        // The dock lays out its client after a change: once the container
        // is not as high as wanted, the dock grows or shrinks again.
        float width = 0, height = 0;
        // m_bFitting guards against recursion: _FitDock resizes the dock and the container, which
        // can bring this handler in again before it has returned.
        if (!m_bFitting && !m_oContainer.IsNull() && m_oContainer->GetSize(&width, &height) &&
            std::fabs(height - m_fContainerHeight) >= 0.5f)
        {
            m_bFitting = true;
            _FitDock(m_fContainerHeight);
            m_bFitting = false;
        }
        // -1 neither opens nor closes the panel; it centres the toolbar and the panel in the new
        // width and places the page view again.
        if (window == m_oDock.Get())
            ShowAdvancedSettings(-1);
    }
}

void YSADocumentCameraWindow::OnWindowGroup160Code2(YWSWindow* window)
{
    if (window == nullptr || window != m_pWindow || m_oManager.IsNull() || m_oPageView.IsNull())
        return;
    // Makes the page view the active one again and gives it the keyboard, so that keys reach the
    // page and not the frame around it.
    m_oManager->SetActiveView(m_oPageView);
    YDKPtr<YWSWindow> view;
    if (m_oPageView->GetWindow(&view) && !view.IsNull())
        view->SetFocus();
}

void YSADocumentCameraWindow::CloseWindow()
{
    // With an open in progress the wish is just noted, and _OpenDone calls this again once the
    // camera has answered.
    if (m_bOpening)
    {
        m_bCloseWhenOpened = true;
        return;
    }
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->Close();
}

void YSADocumentCameraWindow::OnWindowClose(YWSWindow* window, uint8_t* answer)
{
    if (window != m_pWindow)
        return;
    if (m_bOpening)
    {
        // Kept until the camera's open has returned, then closed.
        if (answer != nullptr)
            *answer = 1;
        m_bCloseWhenOpened = true;
        return;
    }
    // The window really closes now, so an unfinished selection is dropped and the view lets go of
    // this pen.
    _CancelCapture();
}

void YSADocumentCameraWindow::OnWindowClosed(YWSWindow* window)
{
    // The listener is also on the dock, the toolbar and the page view, and the end of one of those
    // must not shut the viewer down.
    if (window == nullptr || window != m_pWindow)
        return;
    YSAShutdownView();
}

void YSADocumentCameraWindow::OnWindowContextMenu(YWSWindow* window, float x, float y)
{
    if (window == nullptr || m_pWindow == nullptr || window->GetId() != m_pWindow->GetId() || g_oWindowTable.IsNull())
        return;
    // Made at the first request and kept for later ones; if it cannot be made, the next request
    // tries again.
    if (m_oMenu.IsNull() && !g_oWindowTable->CreateMenu(L"MENU_VIEW", YWS_MENU_POPUP, m_pWindow, &m_oMenu))
        return;
    // A reference of its own, so the menu lasts through TrackPopupMenu even if m_oMenu is released
    // meanwhile.
    YDKPtr<YWSWindow> menu = m_oMenu;
    m_pWindow->TrackPopupMenu(menu, x, y);
}
