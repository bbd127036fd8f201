/*
 * Builds and runs the window in which a teacher watches the students' pages side by side. The
 * constructor picks the shared document, lays out title bar, multi view and toolbar host, and
 * makes a student window for each device that is not the teacher's. Events go first to the event
 * manager; what it leaves goes through OnEvent, where device events update students and counters.
 * m_all holds the references to the student windows and m_tablets repeats those that are not
 * mobile. m_nViewMode remembers the resting view while m_nToolbarMode follows what the toolbar
 * shows now. Closing releases the devices, and the destructor saves the group work before taking
 * things apart.
 */
#include "YSACollaborateWindow.h"

#include <algorithm>
#include <cmath>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKHostedToolbar.h"
#include "YDKPlatform.h"
#include "YOMObjectView.h"
#include "YOSIds.h"
#include "YSACollaborationFiles.h"
#include "YSACoteachGlobals.h"
#include "YSAStudentWindow.h"
#include "YTDTablet.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr uint32_t kMainStyle = 0x404800;
constexpr uint32_t kSplashStyle = 0x14000;
constexpr uint32_t kChildStyle = 4098;
constexpr uint32_t kHostStyle = 0x5002;
constexpr uint32_t kStatusStyle = 4096;
constexpr uint32_t kBarStyle = 0x1402;
constexpr uint32_t kTitleFill = 0xFFE1E1E1;
constexpr uint32_t kSeparatorColor = 0xFF848484;
constexpr uint32_t kLoadingColor = 0xFF00ADED;
constexpr float kConfirmWidth = 198;
constexpr float kConfirmHeight = 36;
constexpr float kConfirmButtonWidth = 84;
constexpr float kConfirmButtonHeight = 32;
constexpr float kStatusHeight = 28;
constexpr float kCounterWidth = 30;
// The states sent to a device by _SetDeviceCollaborating. Released goes with collaboration
// switched off, the next three with it switched on.
constexpr uint32_t kStateReleased = 0;
constexpr uint32_t kStateShown = 1;
constexpr uint32_t kStateHidden = 2;
constexpr uint32_t kStatePaused = 3;
// The one answer of YSACoteachConfirmClose that ConfirmClose takes as consent.
constexpr uint32_t kAnswerYes = 4;
constexpr uint32_t kTeacherRole = 1;
// Compared with the main window's GetShowState. It shares the value 1 with kStateShown, which
// belongs to devices, so the two must not be swapped.
constexpr uint32_t kStateMinimized = 1;

// Both name tables are indexed by the enum below, as are m_bars, m_hosts and the shown array in
// _SetToolbarMode. A change of order has to be made in all of them together.
const wchar_t* const kBarNames[4] = {L"TOOLBAR_SHADE", L"TOOLBAR_MIXED", L"TOOLBAR_HOME", L"TOOLBAR_SELECT"};
const wchar_t* const kHostNames[4] = {L"Toolbar Shade Host Window", L"Toolbar Mixed Host Window",
                                      L"Toolbar Home Host Window", L"Toolbar Select Host Window"};
enum
{
    kShadeBar = 0,
    kMixedBar = 1,
    kHomeBar = 2,
    kSelectBar = 3
};

// The constructor loads these once into m_images, and _Image finds nothing outside this list.
// Button pictures are not here, since ImageButton fetches its own by prefix.
const wchar_t* const kImageNames[] = {
    L"IMAGE_SPLASH",           L"IMAGE_ICON_NUM_AWAY",   L"IMAGE_ICON_NUM_DISCONNECTED", L"IMAGE_NUMBERS",
    L"IMAGE_BUTTON_PAUSE_OFF", L"IMAGE_BUTTON_PAUSE_ON", L"IMAGE_DROP_SHADOW_TOP",       L"IMAGE_DROP_SHADOW_BOTTOM",
};

// The fallback counts only when the image is missing, so that the layout still gets a usable size.
float Width(YGSBitmapImage* image, float fallback = 0)
{
    return image != nullptr ? static_cast<float>(image->GetWidth()) : fallback;
}

float Height(YGSBitmapImage* image, float fallback = 0)
{
    return image != nullptr ? static_cast<float>(image->GetHeight()) : fallback;
}

// Gives an empty string for a null device, a failed call or a null buffer, so callers can compare
// names without checking for null.
std::wstring DeviceName(YTDDevice* device)
{
    YDKPtr<YOSString> name;
    if (device != nullptr && device->GetName(&name) && !name.IsNull() && name->GetBuffer() != nullptr)
        return name->GetBuffer();
    return std::wstring();
}

// Makes a button from up to three pictures named after the prefix. For IMAGE_BUTTON_CLOSE it asks
// for IMAGE_BUTTON_CLOSE_UP first and, failing that, for the plain IMAGE_BUTTON_CLOSE. The result
// is null when the window could not be made, so callers check it.
YDKPtr<YWSWindow> ImageButton(const wchar_t* name, const wchar_t* prefix, float x, float y, float width, float height,
                              YWSWindow* parent, uint16_t id)
{
    const std::wstring base = prefix;
    YDKPtr<YGSBitmapImage> up, down, hover;
    YDKGetImage((base + L"_UP").c_str(), &up);
    if (up.IsNull())
        YDKGetImage(base.c_str(), &up);
    YDKGetImage((base + L"_DOWN").c_str(), &down);
    YDKGetImage((base + L"_HOVER").c_str(), &hover);
    // A size of zero or less means the picture's own size, or 32 without a picture. The close
    // button relies on this, while OK and Cancel pass 84 by 32.
    if (width <= 0)
        width = Width(up, 32);
    if (height <= 0)
        height = Height(up, 32);
    YDKPtr<YWSWindow> button;
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateButtonWindow(name, x, y, width, height, kChildStyle, 0, parent, id, L"", &button) ||
        button.IsNull())
        return button;
    // A missing down or hover picture is replaced by the up picture. Without an up picture no
    // images are set, but the button is still shown.
    if (!up.IsNull())
        button->SetImages(up, down.IsNull() ? up : down, hover.IsNull() ? up : hover, hover.IsNull() ? up : hover);
    button->Show(1);
    return button;
}

// The result is null when there is no factory or it made no window. Callers test it before adding
// callbacks or children.
YDKPtr<YWSWindow> Child(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                        YWSWindow* parent)
{
    YDKPtr<YWSWindow> window;
    if (!g_oWindowFactory.IsNull())
        g_oWindowFactory->CreateWindow(name, x, y, width, height, style, 0, parent, &window);
    return window;
}

// Mobile devices count as network ones. They stay out of m_tablets, and a single one of them
// decides which file _ChooseDocument keeps.
bool IsNetwork(YTDDevice* device)
{
    return device != nullptr && device->GetProductID() == YTD_PRODUCT_MOBILE;
}
} // namespace

// The order of the steps matters: images come before the windows sized from them, both bars before
// the multi view that fills the space between them, and the event manager before the students
// whose devices it watches. Without a window factory, a window system or a main window it returns
// early, which is why later methods test m_pWindow and m_pMultiView for null.
YSACollaborateWindow::YSACollaborateWindow(const wchar_t* file1, const wchar_t* file2)
{
    if (!g_oEventFactory.IsNull())
    {
        // Child windows report through this second listener, so that ChildEvents::OnEvent can
        // filter their events. The main window uses m_pListener directly.
        g_oEventFactory->CreateEventListener(&m_childEvents, 0, &m_pChildListener);
        m_nDeviceType = g_oEventFactory->RegisterEventType(&YTD_EVENT_TYPE_DEVICE);
        m_nTabletType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
    }
    m_deviceManager = YSACoteachDeviceManager();
    // Needs the device manager set just above, because the devices decide between the two files,
    // and has to precede _CreateStudentWindows, which hands m_document to each student.
    _ChooseDocument(file1 != nullptr ? file1 : L"", file2 != nullptr ? file2 : L"");
    for (const wchar_t* name : kImageNames)
    {
        YDKPtr<YGSBitmapImage> image;
        if (YSACoteachImage(name, &image))
            m_images[name] = image;
    }
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    // These values hold if the call below leaves the rectangle unfilled.
    YOSRECT monitor = {0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &monitor);
    const float width = monitor.right - monitor.left, height = monitor.bottom - monitor.top;
    const std::wstring title = YSACoteachString(L"STR_MULTI_VIEW_WINDOW");
    if (!g_oWindowFactory->CreateWindow(title.c_str(), monitor.left, monitor.top, width, height, kMainStyle, 0, nullptr,
                                        &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    m_pWindow->SetMinimumSize(1024, 768);

    // The splash shows while the students' documents load.
    YGSBitmapImage* splash = _Image(L"IMAGE_SPLASH");
    // The splash is centred in the work area. With a 1024 by 768 area and the fallback size of 400
    // by 300 it lands 312 from the left and 234 from the top.
    const float sw = Width(splash, 400), sh = Height(splash, 300);
    if (g_oWindowFactory->CreateWindow(L"Collaborate Splash Window", monitor.left + std::ceil((width - sw) / 2),
                                       monitor.top + std::ceil((height - sh) / 2), sw, sh, kSplashStyle, 0, nullptr,
                                       &m_splash) &&
        !m_splash.IsNull())
    {
        // OnWindowDraw paints the splash, so the listener has to be on before it is shown.
        if (m_pChildListener != nullptr)
            m_splash->AddCallback(m_pChildListener);
        m_splash->Show(1);
        m_splash->Update();
    }

    _CreateTitleBar(width);
    _CreateToolbarHost(width, height);
    float titleWidth = 0, titleHeight = 0, hostWidth = 0, hostHeight = 0;
    if (!m_titleBar.IsNull())
        m_titleBar->GetSize(&titleWidth, &titleHeight);
    if (!m_toolbarHost.IsNull())
        m_toolbarHost->GetSize(&hostWidth, &hostHeight);
    // The multi view takes what the two bars leave, but at least one unit of height. A 768 high
    // window with a 26 high title bar and a 40 high host leaves it 702.
    m_pMultiView = new YSAMultiViewWindow(this, m_pWindow, 0, titleHeight, width,
                                          std::max(1.0f, height - titleHeight - hostHeight), kChildStyle);

    // _Watch does nothing while this is null, so it has to exist before the student windows are
    // made.
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    // Through this source comes the news of devices being added, which _OnDeviceEvent uses to take
    // back a student who reconnects.
    if (!m_deviceManager.IsNull() && m_deviceManager->GetEventSource(&m_managerSource) && !m_managerSource.IsNull())
        m_pEventManager->AddListener(m_managerSource);
    _CreateStudentWindows();

    // The shape is read from the first student's document, so the students must exist by now.
    m_pMultiView->SetAspectRatio(_GetPageAspect());
    _UpdateViewMode(true);
    // The students the first list leaves out are hidden: their tablets are
    // told so, rather than keep the shown state their views had when made.
    for (YSAStudentWindow* student : m_all)
        if (std::find(m_pMultiView->GetStudentList().begin(), m_pMultiView->GetStudentList().end(), student) ==
            m_pMultiView->GetStudentList().end())
        {
            // Hidden first, because _UpdateDeviceState reads the window's visibility to choose
            // between the shown and the hidden state.
            if (student->GetWindow() != nullptr)
                student->GetWindow()->Show(0);
            _UpdateDeviceState(student);
        }
    if (!m_bars[kShadeBar].IsNull())
        m_bars[kShadeBar]->CheckItem(m_nShadeId, m_bShaded ? 1 : 0);
    if (!m_bars[kMixedBar].IsNull())
        m_bars[kMixedBar]->CheckItem(m_nShadeId, m_bShaded ? 1 : 0);
    for (YSAStudentWindow* student : m_all)
        student->SetShade(m_bShaded);
    // Besides counting, these two calls show or hide the status icons, so the toolbar starts out
    // right when no one is away or disconnected.
    _UpdateAwayCount();
    _UpdateDisconnectedCount();
    if (!m_splash.IsNull())
    {
        if (m_pChildListener != nullptr)
            m_splash->RemoveCallback(m_pChildListener, 1);
        m_splash->Destroy();
        m_splash.Release();
    }
    m_pWindow->Show(1);
    m_pWindow->Activate();
}

// Keeps file2 if at least one student device is a mobile one and file1 otherwise; the other is
// handed over for removal. One mobile device beside five tablets is enough for file2. A kept name
// is used only if it passes as a collaboration file; an empty or refused one leads to a blank
// document.
void YSACollaborateWindow::_ChooseDocument(const std::wstring& file1, const std::wstring& file2)
{
    bool network = false;
    YDKPtr<YOSList> devices;
    if (!m_deviceManager.IsNull() && m_deviceManager->GetDevices(&devices) && !devices.IsNull())
    {
        YOSInterface* item = nullptr;
        while (devices->PopHead(&item))
        {
            YDKPtr<YOSInterface> held;
            // Attach takes over the reference that came with the popped item, so it is let go at
            // the end of each pass.
            held.Attach(item);
            YTDDevice* device = static_cast<YTDDevice*>(item);
            if (device != nullptr && device->GetRole() != kTeacherRole && IsNetwork(device))
                network = true;
        }
    }
    const std::wstring& kept = network ? file2 : file1;
    YSARemoveCollaborationTempFile(network ? file1 : file2);
    if (!kept.empty() && YSAIsCollaborationTempFile(kept))
        m_document = kept;
    else if (!kept.empty())
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"%ls is no collaboration file: the collaboration starts on a "
                L"blank page",
                kept.c_str());
    if (m_document.empty())
        m_document = YSACreateBlankDocumentFile();
}

void YSACollaborateWindow::_CreateTitleBar(float width)
{
    // The bar is 26 high plus the shadow below it. OnWindowDraw paints the shadow at the same 26,
    // so the two numbers have to change together.
    const float height = Height(_Image(L"IMAGE_DROP_SHADOW_TOP")) + 26;
    m_titleBar = Child(L"Title Bar Window", 0, 0, width, height, kChildStyle, m_pWindow);
    if (m_titleBar.IsNull())
        return;
    if (m_pChildListener != nullptr)
        m_titleBar->AddCallback(m_pChildListener);
    // An id from CreateId is given back with ReleaseId in the destructor, as are those of OK and
    // Cancel.
    m_nCloseId = g_oWindowSystem->CreateId();
    m_closeButton = ImageButton(L"Close Button Window", L"IMAGE_BUTTON_CLOSE", 0, 0, 0, 0, m_titleBar, m_nCloseId);
    // No minimize button: this platform's flags never allow one.
    _PlaceTitleButtons();
    m_titleBar->Show(1);
}

// Runs again whenever the title bar changes size, to keep the button 10 from the right edge. In a
// bar 1024 wide a button 32 wide is put at 982.
void YSACollaborateWindow::_PlaceTitleButtons()
{
    if (m_titleBar.IsNull() || m_closeButton.IsNull())
        return;
    float width = 0, height = 0, bw = 0, bh = 0;
    m_titleBar->GetClientSize(&width, &height);
    m_closeButton->GetSize(&bw, &bh);
    m_closeButton->Move(width - 10 - bw, 2);
}

void YSACollaborateWindow::_CreateToolbarHost(float width, float height)
{
    std::vector<YDKPtr<YWSWindow>> hosts;
    float barHeight = 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_bars[i].Release();
        m_hosts[i].Release();
    }
    const float shadow = Height(_Image(L"IMAGE_DROP_SHADOW_BOTTOM"));
    // The position and height are provisional. The real bounds are set once the toolbars have told
    // their ideal size.
    m_toolbarHost = Child(L"Toolbar Host Container Window", 0, 0, width, 40 + shadow, kHostStyle, m_pWindow);
    if (m_toolbarHost.IsNull())
        return;
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_hosts[i] = Child(kHostNames[i], 0, shadow, 10, 10, kChildStyle, m_toolbarHost);
        if (m_hosts[i].IsNull())
            continue;
        const uint32_t style = i == kShadeBar || i == kMixedBar ? kBarStyle | YWS_TOOLBAR_TOGGLE_ROW : kBarStyle;
        m_bars[i] = YDKCreateHostedToolbar(kBarNames[i], style, m_pWindow, m_hosts[i]);
        YOSSIZE ideal{};
        if (!m_bars[i].IsNull() && m_bars[i]->GetIdealSize(&ideal))
        {
            // The host window is fitted to its toolbar because _LayoutToolbarHost places the bars
            // by the width of their hosts.
            m_hosts[i]->SetSize(ideal.width, ideal.height);
            // Only the shade bar's height sets the height of the whole strip; 40 is taken if it
            // could not be learned.
            if (i == kShadeBar)
                barHeight = ideal.height;
        }
        if (m_pChildListener != nullptr)
            m_hosts[i]->AddCallback(m_pChildListener);
    }
    if (barHeight <= 0)
        barHeight = 40;
    // The pause button starts at the host's top, over the shadow: a host no
    // taller than the toolbar and the shadow would cut its lower part off.
    const float hostHeight = std::max(barHeight + shadow, Height(_Image(L"IMAGE_BUTTON_PAUSE_OFF"), 40));
    // Docks the strip at the bottom. With a bar of 40, a shadow of 6 and a pause picture 60 high,
    // the larger of 46 and 60 wins, and in a window 768 high the strip starts at 708.
    m_toolbarHost->SetBounds(0, height - hostHeight, width, hostHeight);

    m_confirm = Child(L"Confirm Select Window", 0, 0, kConfirmWidth, kConfirmHeight, kChildStyle, m_toolbarHost);
    if (!m_confirm.IsNull())
    {
        m_nOkId = g_oWindowSystem->CreateId();
        m_nCancelId = g_oWindowSystem->CreateId();
        // The panel of 198 by 36 is filled exactly: OK spans 10 to 94, Cancel 104 to 188, with 10
        // left at the right and 2 above and below the buttons.
        m_okButton = ImageButton(L"Confirm Select OK Button Window", L"IMAGE_BUTTON_OK", 10, 2, kConfirmButtonWidth,
                                 kConfirmButtonHeight, m_confirm, m_nOkId);
        m_cancelButton = ImageButton(L"Confirm Select Cancel Button Window", L"IMAGE_BUTTON_CANCEL", 104, 2,
                                     kConfirmButtonWidth, kConfirmButtonHeight, m_confirm, m_nCancelId);
        if (m_pChildListener != nullptr)
            m_confirm->AddCallback(m_pChildListener);
        // Stays hidden until _SetToolbarMode enters the choosing mode.
        m_confirm->Show(0);
    }

    YGSBitmapImage* away = _Image(L"IMAGE_ICON_NUM_AWAY");
    const float w = Width(away, 24);
    // Holds two windows of w + 30 with a gap of 3, and 6 to spare. For an icon 24 wide the panel
    // is 117 wide, the away part spans 0 to 54 and the disconnected part 57 to 111.
    m_status = Child(L"Status Window", 0, shadow, 2 * w + 69, hostHeight - shadow, kChildStyle, m_toolbarHost);
    if (!m_status.IsNull())
    {
        const float y = std::floor((hostHeight - shadow - kStatusHeight) / 2);
        m_awayWindow = Child(L"Status Away Window", 0, y, w + 30, kStatusHeight, kStatusStyle, m_status);
        m_disconnectedWindow =
            Child(L"Status Disconnected Window", w + 30 + 3, y, w + 30, kStatusHeight, kStatusStyle, m_status);
        // A counter is made only inside an existing parent, since a null parent is what the main
        // window and the splash are created with.
        if (!m_awayWindow.IsNull())
            m_awayCounter =
                Child(L"Away Counter Window", w, 0, kCounterWidth, kStatusHeight, kStatusStyle, m_awayWindow);
        if (!m_disconnectedWindow.IsNull())
            m_disconnectedCounter = Child(L"Disconnected Counter Window", w, 0, kCounterWidth, kStatusHeight,
                                          kStatusStyle, m_disconnectedWindow);
        // One square serves both icons, for the tooltip as well as the drawing. An icon 24 wide in
        // the height of 28 gives 0, 2, 24, 26.
        m_iconSquare = {0, std::floor((kStatusHeight - w) / 2), w, std::floor((kStatusHeight - w) / 2) + w};
        const std::wstring awayTip = YSACoteachString(L"STR_AWAY");
        const std::wstring goneTip = YSACoteachString(L"STR_DISCONNECTED");
        if (!m_awayWindow.IsNull())
            m_awayWindow->AddToolTip(awayTip.c_str(), &m_iconSquare);
        if (!m_disconnectedWindow.IsNull())
            m_disconnectedWindow->AddToolTip(goneTip.c_str(), &m_iconSquare);
        for (YWSWindow* window : {m_status.Get(), m_awayWindow.Get(), m_disconnectedWindow.Get(), m_awayCounter.Get(),
                                  m_disconnectedCounter.Get()})
            if (window != nullptr && m_pChildListener != nullptr)
                window->AddCallback(m_pChildListener);
    }
    if (m_pChildListener != nullptr)
        m_toolbarHost->AddCallback(m_pChildListener);
    _LayoutToolbarHost();
    // OnWindowCommand compares against these ids, and the constructor's first _UpdateViewMode
    // already needs them to pick a list.
    if (!g_oWindowTable.IsNull())
    {
        m_nShadeId = g_oWindowTable->GetItemId(L"TOOLBAR_ITEM_SHADE");
        m_nAllTabletsId = g_oWindowTable->GetItemId(L"TOOLBAR_ITEM_ALL_TABLETS");
        m_nAllDevicesId = g_oWindowTable->GetItemId(L"TOOLBAR_ITEM_ALL_DEVICES");
        m_nHomeId = g_oWindowTable->GetItemId(L"TOOLBAR_ITEM_HOME");
        m_nSelectId = g_oWindowTable->GetItemId(L"TOOLBAR_ITEM_SELECT");
        m_nToolsId = g_oWindowTable->GetItemId(L"TOOLBAR_ITEM_TOOLS");
    }
    m_toolbarHost->Show(1);
}

// Places everything around the pause button in the middle. In a strip 1024 wide with a pause
// picture 40 wide the square spans 492 to 532, a bar 200 wide ends against it from 292, the select
// bar starts at 540 and the separator is drawn at 539.
void YSACollaborateWindow::_LayoutToolbarHost()
{
    if (m_toolbarHost.IsNull())
        return;
    float W = 0, H = 0;
    m_toolbarHost->GetClientSize(&W, &H);
    const float S = Height(_Image(L"IMAGE_DROP_SHADOW_BOTTOM"));
    YGSBitmapImage* pause = _Image(L"IMAGE_BUTTON_PAUSE_OFF");
    const float pw = Width(pause, 40), ph = Height(pause, 40);
    if (!m_confirm.IsNull())
        m_confirm->Move(std::floor((W - kConfirmWidth) / 2), S + std::floor((H - S - kConfirmHeight) / 2));
    m_pauseSquare = {std::floor(W / 2 - pw / 2), 0, std::floor(W / 2 - pw / 2) + pw, ph};
    // These three share the same place left of the pause button, which works because
    // _SetToolbarMode shows at most one of them at a time.
    for (uint32_t i : {kShadeBar, kMixedBar, kHomeBar})
        if (!m_hosts[i].IsNull())
        {
            float w = 0, h = 0;
            m_hosts[i]->GetSize(&w, &h);
            m_hosts[i]->Move(m_pauseSquare.left - w, S);
        }
    if (!m_hosts[kSelectBar].IsNull())
        m_hosts[kSelectBar]->Move(m_pauseSquare.right + 8, S);
    m_fSeparatorX = m_pauseSquare.right + 8 - 1;
    if (!m_status.IsNull())
    {
        float w = 0, h = 0;
        m_status->GetSize(&w, &h);
        m_status->Move(W - w, S);
    }
    // The pause button and the separator are painted on the host itself, so moving them takes a
    // repaint.
    m_toolbarHost->Invalidate(0, nullptr);
}

// Starts or stops listening to a device and may be repeated: a device already watched is not added
// twice, and one not watched is not removed. The source is kept in m_watched because the same one
// is needed to stop, and it is recorded only if the listener was really added.
void YSACollaborateWindow::_Watch(YTDDevice* device, bool on)
{
    if (device == nullptr || m_pEventManager == nullptr)
        return;
    const auto found = m_watched.find(device);
    if (on && found == m_watched.end())
    {
        YDKPtr<YOSEventSource> source;
        if (device->GetEventSource(&source) && !source.IsNull() && m_pEventManager->AddListener(source))
            m_watched[device] = source;
    }
    else if (!on && found != m_watched.end())
    {
        // The entry holds the source, so the listener is taken off before the entry is erased.
        m_pEventManager->RemoveListener(found->second);
        m_watched.erase(found);
    }
}

void YSACollaborateWindow::_CreateStudentWindows()
{
    YDKPtr<YOSList> devices;
    if (m_deviceManager.IsNull() || !m_deviceManager->GetDevices(&devices) || devices.IsNull())
        return;
    YOSInterface* item = nullptr;
    while (devices->PopHead(&item))
    {
        YDKPtr<YTDDevice> device;
        device.Attach(static_cast<YTDDevice*>(item));
        if (device.IsNull() || device->GetRole() == kTeacherRole)
            continue;
        _Watch(device, true);
        // Every student gets the same document, which is why the first one can later speak for the
        // page shape.
        YSAStudentWindow* student =
            new YSAStudentWindow(m_pMultiView->GetWindow(), device, m_document.c_str(), device->GetPadNumber());
        if (!IsNetwork(device))
            m_tablets.push_back(student);
        // The reference from new is kept here and released through m_all in the destructor.
        // m_tablets repeats the pointer without a reference of its own.
        m_all.push_back(student);
        _SetDeviceCollaborating(device, true, kStateShown);
    }
}

// The order of taking down matters. Work is saved while the students and the window still exist,
// listeners come off while the event manager lives, and the multi view drops its students before
// they are released.
YSACollaborateWindow::~YSACollaborateWindow()
{
    YSASaveGroupWork(m_all, m_pWindow);
    if (m_nCloseId != 0 && !g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(m_nCloseId);
    if (!m_awayWindow.IsNull())
        m_awayWindow->RemoveToolTips();
    if (!m_disconnectedWindow.IsNull())
        m_disconnectedWindow->RemoveToolTips();
    for (uint16_t id : {m_nOkId, m_nCancelId})
        if (id != 0 && !g_oWindowSystem.IsNull())
            g_oWindowSystem->ReleaseId(id);
    if (m_pEventManager != nullptr && !m_managerSource.IsNull())
        m_pEventManager->RemoveListener(m_managerSource);
    // The shared file is removed only after the group work has been saved.
    if (!m_document.empty())
        YSARemoveCollaborationTempFile(m_document);
    for (auto& watched : m_watched)
        if (m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(watched.second);
    m_watched.clear();
    // The notebook gets back the tools it had before.
    if (m_bModeSet && !m_modeTools.IsNull() && m_modeTools->GetMode() == YSA_COLLABORATION_TOOL_MODE)
        m_modeTools->SetMode(m_nModeBefore);
    m_modeTools.Release();
    if (m_pMultiView != nullptr)
        m_pMultiView->ReleaseStudents();
    m_tablets.clear();
    for (YSAStudentWindow* student : m_all)
        student->Release();
    m_all.clear();
    // The child windows must stop reporting here before the main window is destroyed and the
    // listener released.
    for (YWSWindow* window : {m_titleBar.Get(), m_toolbarHost.Get(), m_hosts[0].Get(), m_hosts[1].Get(),
                              m_hosts[2].Get(), m_hosts[3].Get(), m_confirm.Get(), m_status.Get(), m_awayWindow.Get(),
                              m_disconnectedWindow.Get(), m_awayCounter.Get(), m_disconnectedCounter.Get()})
        if (window != nullptr && m_pChildListener != nullptr)
            window->RemoveCallback(m_pChildListener, 1);
    if (m_pWindow != nullptr && m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (m_pMultiView != nullptr)
        m_pMultiView->Release();
    m_pMultiView = nullptr;
    if (m_pWindow != nullptr)
    {
        // When the window was closed by the user it is already destroyed by now, and only the
        // reference is left to give back.
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pChildListener != nullptr)
        m_pChildListener->Release();
    m_pChildListener = nullptr;
}

// Passes the child windows' events to the owner, except those of the one group and code tested
// below.
void YSACollaborateWindow::ChildEvents::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventGroup(id) == YWS_GROUP_PAINT && YOSEventCode(id) == YWS_EVENT_COMMAND)
        return;
    m_pOwner->OnEvent(event);
}

// The last release deletes the object, so a caller must not touch it afterwards.
void YSACollaborateWindow::Release()
{
    if (--m_nRefCount == 0)
        delete this;
}

uint16_t YSACollaborateWindow::GetItemId(const wchar_t* name) const
{
    return g_oWindowTable.IsNull() ? 0 : g_oWindowTable->GetItemId(name);
}

// The pointer is borrowed from m_images, so callers do not release it. It is null for a picture
// that did not load, and the callers draw or measure around that.
YGSBitmapImage* YSACollaborateWindow::_Image(const wchar_t* name) const
{
    const auto found = m_images.find(name);
    return found != m_images.end() ? found->second.Get() : nullptr;
}

// Takes width over height of page 0 of the first student, so 1024 by 768 gives about 1.33. A
// missing document or page, failed bounds or a side under 0.1 yields the default, which also keeps
// the division away from zero.
float YSACollaborateWindow::_GetPageAspect()
{
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMPage> page;
    if (m_all.empty() || !m_all.front()->GetDocument(&document) || document.IsNull() || !document->GetPage(0, &page) ||
        page.IsNull())
        return YSA_DEFAULT_ASPECT;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, angle = 0;
    if (!page->GetBounds(&x0, &y0, &x1, &y1, &angle))
        return YSA_DEFAULT_ASPECT;
    const float width = x1 - x0, height = y1 - y0;
    if (std::fabs(width) < 0.1f || std::fabs(height) < 0.1f)
        return YSA_DEFAULT_ASPECT;
    return width / height;
}

// Picks the view from the mix of students. Five tablets and no mobile device give the tablets
// mode, three mobile devices alone the devices mode, and five with three the mixed mode, which is
// also where an empty class ends up. In the mixed mode the list chosen last is kept, unless
// tablets are preferred or nothing has been chosen yet.
void YSACollaborateWindow::_UpdateViewMode(bool preferTablets)
{
    if (m_tablets.size() == m_all.size() && !m_tablets.empty())
    {
        m_nViewMode = YSA_TOOLBAR_MODE_TABLETS;
        _ShowStudentList(m_nAllTabletsId);
    }
    else if (m_tablets.empty() && !m_all.empty())
    {
        m_nViewMode = YSA_TOOLBAR_MODE_DEVICES;
        _ShowStudentList(m_nAllDevicesId);
    }
    else
    {
        m_nViewMode = YSA_TOOLBAR_MODE_MIXED;
        _ShowStudentList(preferTablets || m_nCurrentItem < 0 ? m_nAllTabletsId : static_cast<uint16_t>(m_nCurrentItem));
    }
    _SetToolbarMode(m_nViewMode);
}

// Shows one of the two lists and makes the two items of the mixed bar work as a pair: the old one
// is unchecked, the new one checked. A negative m_nCurrentItem means that none was chosen so far.
// An item other than the all-tablets one gives the full list.
void YSACollaborateWindow::_ShowStudentList(uint16_t item)
{
    YWSWindow* mixed = m_bars[kMixedBar].Get();
    if (mixed != nullptr && m_nCurrentItem >= 0 && m_nCurrentItem != item)
        mixed->CheckItem(static_cast<uint16_t>(m_nCurrentItem), 0);
    if (mixed != nullptr)
        mixed->CheckItem(item, 1);
    m_nCurrentItem = item;
    const std::vector<YSAStudentWindow*>& list = item == m_nAllTabletsId ? m_tablets : m_all;
    if (m_pMultiView != nullptr)
        m_pMultiView->SetStudentList(list);
    // With a single student there is nothing to choose among, so Select is switched off.
    m_bSelectEnabled = list.size() != 1;
    _SetSelectEnabled();
}

// Both the size of the list and the toolbar mode have a say, so this is called after either has
// changed.
void YSACollaborateWindow::_SetSelectEnabled()
{
    if (!m_bars[kSelectBar].IsNull())
        m_bars[kSelectBar]->EnableItem(m_nSelectId,
                                       m_bSelectEnabled && m_nToolbarMode != YSA_TOOLBAR_MODE_ZOOMED ? 1 : 0);
}

// Sets what the toolbar shows without touching m_nViewMode, so that Cancel can return to it. In
// the tablets mode none of the three left bars is shown, only the select bar. In the choosing mode
// the bars give way to the OK and Cancel panel.
void YSACollaborateWindow::_SetToolbarMode(uint32_t mode)
{
    m_nToolbarMode = mode;
    const bool shade = mode == YSA_TOOLBAR_MODE_DEVICES, mixed = mode == YSA_TOOLBAR_MODE_MIXED,
               home = mode == YSA_TOOLBAR_MODE_ZOOMED, choosing = mode == YSA_TOOLBAR_MODE_CHOOSING;
    const bool shown[4] = {shade, mixed, home, !choosing};
    for (uint32_t i = 0; i < 4; ++i)
        if (!m_hosts[i].IsNull())
            m_hosts[i]->Show(shown[i] ? 1 : 0);
    if (!m_confirm.IsNull())
        m_confirm->Show(choosing ? 1 : 0);
    if (!m_toolbarHost.IsNull())
    {
        // Removed first so that repeated mode changes do not pile up tips. None is added while
        // choosing, because the pause button is not drawn then.
        m_toolbarHost->RemoveToolTips();
        if (!choosing)
        {
            const std::wstring tip = YSACoteachString(L"STR_PAUSE");
            m_toolbarHost->AddToolTip(tip.c_str(), &m_pauseSquare);
        }
    }
    _SetSelectEnabled();
    if (!m_toolbarHost.IsNull())
        m_toolbarHost->Invalidate(0, nullptr);
}

bool YSACollaborateWindow::_IsShown(YSAStudentWindow* student) const
{
    return student->GetWindow() != nullptr && student->GetWindow()->IsVisible();
}

// Pause wins over visibility: while paused, shown and hidden students alike get the paused state.
// A student whose device is detached is passed over.
void YSACollaborateWindow::_UpdateDeviceState(YSAStudentWindow* student)
{
    YDKPtr<YTDDevice> device;
    if (!student->GetDevice(&device) || device.IsNull())
        return;
    _SetDeviceCollaborating(device, true, m_bPaused ? kStatePaused : _IsShown(student) ? kStateShown : kStateHidden);
}

// The device's own interactive setting is handed back unchanged, so that only the enabled flag and
// the state are altered.
void YSACollaborateWindow::_SetDeviceCollaborating(YTDDevice* device, bool on, uint32_t state)
{
    if (device != nullptr)
        device->SetEnabled(on ? 1 : 0, device->IsInteractive() ? 1 : 0, state, YTD_FLAG_COLLABORATING);
}

void YSACollaborateWindow::TogglePause()
{
    m_bPaused = !m_bPaused;
    if (!m_toolbarHost.IsNull())
        m_toolbarHost->Invalidate(0, &m_pauseSquare);
    // Each student's view is paused along with the device behind it. Devices that reconnect later
    // get the state from m_bPaused through _UpdateDeviceState.
    for (YSAStudentWindow* student : m_all)
    {
        student->SetPaused(m_bPaused);
        _UpdateDeviceState(student);
    }
}

void YSACollaborateWindow::ToggleShade()
{
    m_bShaded = !m_bShaded;
    // The shade item sits on both bars under one id, so both are kept in step whichever is
    // visible.
    for (uint32_t i : {kShadeBar, kMixedBar})
        if (!m_bars[i].IsNull())
            m_bars[i]->CheckItem(m_nShadeId, m_bShaded ? 1 : 0);
    for (YSAStudentWindow* student : m_all)
        student->SetShade(m_bShaded);
}

// Counts afresh from the students, so an event that arrives twice does no harm. Only an away state
// of exactly 1 counts, and at zero the icon is hidden.
void YSACollaborateWindow::_UpdateAwayCount()
{
    m_nAwayCount = static_cast<uint32_t>(
        std::count_if(m_all.begin(), m_all.end(), [](YSAStudentWindow* s) { return s->GetAwayState() == 1; }));
    if (!m_awayWindow.IsNull())
    {
        m_awayWindow->Show(m_nAwayCount != 0 ? 1 : 0);
        if (!m_awayCounter.IsNull())
            m_awayCounter->Invalidate(0, nullptr);
    }
}

void YSACollaborateWindow::_UpdateDisconnectedCount()
{
    uint32_t connected = 0;
    for (YSAStudentWindow* student : m_all)
    {
        YDKPtr<YTDDevice> device;
        if (student->GetDevice(&device) && !device.IsNull() && device->IsConnected())
            ++connected;
    }
    // A student without a device counts as disconnected. Of eight students with six connected
    // devices, one idle device and one detached, two are reported.
    m_nDisconnectedCount = static_cast<uint32_t>(m_all.size()) - connected;
    if (!m_disconnectedWindow.IsNull())
    {
        m_disconnectedWindow->Show(m_nDisconnectedCount != 0 ? 1 : 0);
        if (!m_disconnectedCounter.IsNull())
            m_disconnectedCounter->Invalidate(0, nullptr);
    }
}

// Matches by name and not by pointer, so that a device object seen for the first time still finds
// the view of the student with that name. The first match wins, and null means that no student has
// the name.
YSAStudentWindow* YSACollaborateWindow::_FindStudentWindow(YTDDevice* device)
{
    const std::wstring name = DeviceName(device);
    for (YSAStudentWindow* student : m_all)
        if (student->GetDeviceName() == name)
            return student;
    return nullptr;
}

void YSACollaborateWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // An event the manager has handled goes no further. The type numbers below were registered at
    // run time, and zero is left out so that an unregistered type matches nothing.
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    const uint32_t type = YOSEventTypeNumber(event->GetCode());
    if (type != 0 && (type == m_nDeviceType || type == m_nTabletType))
        _OnDeviceEvent(event, type);
    YDKWindow<YWSWindow>::OnEvent(event);
}

// Sorts device events into four kinds: a tablet's away status, a device added, a changed
// connection and a changed pad number. The first and last are finished on the spot; the other two
// meet at the end, where the device's actual connection decides what is done.
void YSACollaborateWindow::_OnDeviceEvent(YOSEvent* event, uint32_t type)
{
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t group = YOSEventGroup(id), code = YOSEventCode(id);
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return;
    YTDDevice* device = nullptr;
    uint32_t value = 0;
    if (type == m_nTabletType)
    {
        // A network tablet's student status, in a value record.
        if (group != YND_GROUP_STATE || code != YND_TABLET_APP_STATE || record->size < sizeof(YTD_TABLET_BUTTON_RECORD))
            return;
        const auto* status = reinterpret_cast<const YTD_TABLET_BUTTON_RECORD*>(record);
        device = status->device;
        value = status->value;
    }
    else
        device = static_cast<YTDDevice*>(record->data);
    if (device == nullptr)
        return;
    const bool teacher = device->GetRole() == kTeacherRole;
    YSAStudentWindow* student = _FindStudentWindow(device);
    if (type == m_nTabletType)
    {
        if (student != nullptr)
        {
            student->SetAwayState(value);
            _UpdateAwayCount();
        }
        return;
    }
    bool connection = false;
    if (group == YTD_GROUP_MANAGER && code == YTD_DEVICE_ADDED)
    {
        // A device is taken back only if a student window already bears its name. A newcomer gets
        // no window during a running collaboration.
        if (teacher || student == nullptr)
            return;
        // The watch was dropped when the device disconnected, so it has to be set again to hear of
        // later changes.
        _Watch(device, true);
        connection = device->IsConnected() != 0;
    }
    else if (group == YTD_GROUP_CHANGED && code == YTD_DEVICE_CHANGED_CONNECTION)
    {
        if (teacher)
            return;
        connection = true;
    }
    else if (group == YTD_GROUP_CHANGED && code == YTD_DEVICE_CHANGED_PAD_NUMBER)
    {
        if (student != nullptr)
        {
            // The device now belongs to the student with its new name, so it is attached there and
            // told the current state.
            student->AttachDevice(device);
            student->SetConnected(true);
            _UpdateDeviceState(student);
        }
        else
        {
            // Renamed to a name no student has: the view that held it goes.
            for (YSAStudentWindow* other : m_all)
            {
                YDKPtr<YTDDevice> held;
                // Compared by device id, since the name no longer leads to the view that held the
                // device.
                if (other->GetDevice(&held) && !held.IsNull() && held->GetDeviceID() == device->GetDeviceID())
                {
                    other->SetConnected(false);
                    other->AttachDevice(nullptr);
                }
            }
        }
        _UpdateDisconnectedCount();
        return;
    }
    if (!connection || student == nullptr)
        return;
    if (device->IsConnected())
    {
        student->AttachDevice(device);
        student->SetConnected(true);
        _UpdateDeviceState(student);
    }
    else
    {
        student->AttachDevice(nullptr);
        student->SetConnected(false);
        // Uses the device from the event, because the student has just been detached from it and
        // _UpdateDeviceState would find none.
        _SetDeviceCollaborating(device, false, kStateReleased);
        // Cleared so that a student who has dropped out is not counted as both away and
        // disconnected.
        student->SetAwayState(0);
        _UpdateAwayCount();
        _Watch(device, false);
    }
    _UpdateDisconnectedCount();
}

// Takes the same two steps as the OK button: the chosen students are shown and the toolbar
// switches to the one with Home.
void YSACollaborateWindow::OnShowSelection()
{
    if (m_pMultiView != nullptr)
        m_pMultiView->ShowSelectedStudents();
    _SetToolbarMode(YSA_TOOLBAR_MODE_ZOOMED);
}

// OK can be pressed only while something is selected; the Select command switches it off at the
// start.
void YSACollaborateWindow::OnSelectionChanged()
{
    if (!m_okButton.IsNull() && m_pMultiView != nullptr)
        m_okButton->Enable(m_pMultiView->HasSelection() ? 1 : 0);
}

void YSACollaborateWindow::ConfirmClose()
{
    if (m_pWindow == nullptr || YSACoteachConfirmClose(m_pWindow) != kAnswerYes)
        return;
    m_pWindow->Show(0);
    // Comes last because destroying the window can lead to OnWindowClosed, which may release this
    // object.
    m_pWindow->Destroy();
}

void YSACollaborateWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // Zero is what GetItemId gives without a window table, so it must not be allowed to match an
    // id that was not found.
    if (id == 0 || id == YWS_ID_NONE)
        return;
    if (id == m_nShadeId)
        ToggleShade();
    else if (id == m_nAllTabletsId || id == m_nAllDevicesId)
        _ShowStudentList(id);
    else if (id == m_nSelectId)
    {
        // Choosing starts with nothing confirmed, so OK stays off until OnSelectionChanged finds a
        // selection.
        if (m_pMultiView != nullptr)
            m_pMultiView->BeginSelection();
        if (!m_okButton.IsNull())
            m_okButton->Enable(0);
        _SetToolbarMode(YSA_TOOLBAR_MODE_CHOOSING);
    }
    else if (id == m_nToolsId)
        YSAToggleToolsProgram();
    else if (id == m_nOkId)
    {
        if (m_pMultiView != nullptr)
            m_pMultiView->ShowSelectedStudents();
        _SetToolbarMode(YSA_TOOLBAR_MODE_ZOOMED);
    }
    else if (id == m_nCancelId)
    {
        if (m_pMultiView != nullptr)
            m_pMultiView->CancelSelection();
        // Goes back to the resting mode with the list as it was, while Home below also rebuilds
        // the list.
        _SetToolbarMode(m_nViewMode);
    }
    else if (id == m_nHomeId)
    {
        if (m_pMultiView != nullptr)
            m_pMultiView->CancelSelection();
        // Brings the views back to the common shade setting before the list is shown again.
        for (YSAStudentWindow* student : m_all)
            student->SetShade(m_bShaded);
        _UpdateViewMode(false);
    }
    else if (id == m_nCloseId)
        ConfirmClose();
}

// Gives the tools that belong to the mouse, or null when the root or the manager is not to be had.
YDKPtr<YOMEditorTools> YSACollaborateWindow::_DefaultEditorTools()
{
    YDKPtr<YOMEditorToolsManager> manager;
    YDKPtr<YOMEditorTools> tools;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YOMEditorToolsManager, manager.Receive()) && !manager.IsNull())
        manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools);
    return tools;
}

// Switches the tools to the collaboration mode on activation and remembers what to restore.
// Starting from mode 2, the first activation stores 2. A second one finds the collaboration mode
// and keeps the 2, and if something has set mode 5 in between, 5 is stored instead. Storing the
// collaboration mode itself would leave the destructor nothing to return to.
void YSACollaborateWindow::OnWindowActiveChanged(YWSWindow* window)
{
    if (window == nullptr || window != m_pWindow || !m_pWindow->IsActive())
        return;
    YDKPtr<YOMEditorTools> tools = _DefaultEditorTools();
    if (tools.IsNull())
        return;
    // Another tools object counts as a first time, so its own mode is recorded.
    if (!m_bModeSet || m_modeTools.Get() != tools.Get())
    {
        m_modeTools = tools;
        m_nModeBefore = tools->GetMode();
        m_bModeSet = true;
    }
    else if (tools->GetMode() != YSA_COLLABORATION_TOOL_MODE)
        m_nModeBefore = tools->GetMode();
    tools->SetMode(YSA_COLLABORATION_TOOL_MODE);
}

// Resizing the main window stretches the two bars in width, keeps their heights and gives the rest
// to the multi view. The bars then arrange their own contents when their size events come in.
void YSACollaborateWindow::OnWindowSize(YWSWindow* window)
{
    if (window == nullptr)
        return;
    if (window == m_pWindow)
    {
        float W = 0, H = 0, titleW = 0, titleH = 0, hostW = 0, hostH = 0;
        m_pWindow->GetClientSize(&W, &H);
        if (!m_titleBar.IsNull())
        {
            m_titleBar->GetSize(&titleW, &titleH);
            m_titleBar->SetSize(W, titleH);
        }
        if (!m_toolbarHost.IsNull())
        {
            m_toolbarHost->GetSize(&hostW, &hostH);
            m_toolbarHost->SetBounds(0, H - hostH, W, hostH);
        }
        if (m_pMultiView != nullptr && m_pMultiView->GetWindow() != nullptr)
            m_pMultiView->GetWindow()->SetBounds(0, titleH, W, std::max(1.0f, H - titleH - hostH));
    }
    else if (window == m_titleBar.Get())
        _PlaceTitleButtons();
    else if (window == m_toolbarHost.Get())
        _LayoutToolbarHost();
}

// Acts on a change of the show state. Going from minimized to another state shows the student
// views again, while minimizing itself is only remembered for the next call.
void YSACollaborateWindow::OnWindowGroup160Code11(YWSWindow* window)
{
    if (window == nullptr || window != m_pWindow)
        return;
    const uint32_t state = m_pWindow->GetShowState();
    if (m_nLastState == kStateMinimized && state != kStateMinimized && m_pMultiView != nullptr)
        m_pMultiView->ShowStudentViews();
    m_nLastState = state;
}

// Switches collaboration off on the attached devices. Closing can run it twice, at the request and
// after the destruction, and the second run merely sends the same state again.
void YSACollaborateWindow::_ReleaseDevices()
{
    for (YSAStudentWindow* student : m_all)
    {
        YDKPtr<YTDDevice> device;
        if (student->GetDevice(&device) && !device.IsNull())
            _SetDeviceCollaborating(device, false, kStateReleased);
    }
}

void YSACollaborateWindow::OnWindowClose(YWSWindow* window, uint8_t*)
{
    if (window != nullptr && window == m_pWindow)
        _ReleaseDevices();
}

void YSACollaborateWindow::OnWindowClosed(YWSWindow* window)
{
    if (window == nullptr || window != m_pWindow)
        return;
    // A window destroyed without a close request lets go of the tablets too.
    _ReleaseDevices();
    // The callback decides what becomes of this object; without one it lets go of itself. Either
    // way it may be gone afterwards, so nothing may follow.
    if (m_pClosed != nullptr)
        m_pClosed(this);
    else
        Release();
}

void YSACollaborateWindow::OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t,
                                             int32_t, int32_t, uint32_t)
{
    // Every press on the host sets this anew, so a press beside the button or with another mouse
    // button cancels an earlier one.
    if (window != nullptr && window == m_toolbarHost.Get())
        m_bPausePressed = button == YWS_BUTTON_LEFT && YDKPointInRect(x, y, m_pauseSquare);
    // A press on the status area brings back the resting view, with the list chosen last.
    if (window != nullptr &&
        (window == m_status.Get() || window == m_awayWindow.Get() || window == m_disconnectedWindow.Get()))
        _UpdateViewMode(false);
}

void YSACollaborateWindow::OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t,
                                           int32_t, int32_t, uint32_t)
{
    if (window == nullptr || window != m_toolbarHost.Get() || button != YWS_BUTTON_LEFT ||
        m_nToolbarMode == YSA_TOOLBAR_MODE_CHOOSING)
        return;
    // A press and its release on the button, once.
    const bool pressed = m_bPausePressed;
    m_bPausePressed = false;
    if (pressed && YDKPointInRect(x, y, m_pauseSquare))
        TogglePause();
}

void YSACollaborateWindow::_FillTiled(YGSGraphics* graphics, YWSWindow* window, YGSBitmapImage* image, float y)
{
    float W = 0, H = 0;
    window->GetClientSize(&W, &H);
    // An image of width zero would give a step of zero, and the loop below would not end.
    if (image == nullptr || image->GetWidth() == 0)
        return;
    const float step = static_cast<float>(image->GetWidth());
    // The last tile may reach past the edge: a width of 1024 with tiles of 100 takes eleven, the
    // last one at 1000.
    for (float x = 0; x < W; x += step)
        graphics->DrawImage(image, x, y);
}

void YSACollaborateWindow::_DrawCounter(YGSGraphics* graphics, YWSWindow* window, uint32_t count)
{
    YGSBitmapImage* numbers = _Image(L"IMAGE_NUMBERS");
    if (numbers == nullptr)
        return;
    float W = 0, H = 0;
    window->GetClientSize(&W, &H);
    const float y = std::floor((H - 16) / 2);
    // Digit n (1 to 9) is the strip's cell at 16(n - 1), 0 the one at 144.
    const auto draw = [&](uint32_t digit, float x)
    {
        const float top = digit == 0 ? 144.0f : 16.0f * static_cast<float>(digit - 1);
        graphics->DrawImagePart(numbers, 0, top, 9, top + 16, x, y);
    };
    // Two digits are drawn, with a leading zero. 12 shows the cell at 0 for the 1 and the cell at
    // 16 for the 2, and 3 shows as 03.
    draw((count / 10) % 10, 4);
    draw(count % 10, 15);
}

// One handler paints all the windows that report here and tells them apart by pointer. Those
// without a case of their own get the plain panel colour.
void YSACollaborateWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (window == nullptr || graphics == nullptr)
        return;
    float W = 0, H = 0;
    window->GetClientSize(&W, &H);
    const uint32_t panel = g_oWindowSystem.IsNull() ? 0xFFF0F0F0 : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
    if (window == m_splash.Get())
    {
        YGSBitmapImage* splash = _Image(L"IMAGE_SPLASH");
        if (splash != nullptr)
            graphics->DrawImage(splash, 0, 0);
        const std::wstring loading = YSACoteachString(L"STR_LOADING");
        graphics->DrawText(loading.c_str(), 50, H - 34, W, H - 8, L"%DEFAULT_FONT%", 12, 0, 0, 0, kLoadingColor);
    }
    else if (window == m_titleBar.Get())
    {
        graphics->FillRectangle(0, 0, W, H, kTitleFill);
        _FillTiled(graphics, window, _Image(L"IMAGE_DROP_SHADOW_TOP"), 26);
    }
    else if (window == m_toolbarHost.Get())
    {
        graphics->FillRectangle(0, 0, W, H, panel);
        _FillTiled(graphics, window, _Image(L"IMAGE_DROP_SHADOW_BOTTOM"), 0);
        if (m_nToolbarMode != YSA_TOOLBAR_MODE_CHOOSING)
        {
            YGSBitmapImage* pause = _Image(m_bPaused ? L"IMAGE_BUTTON_PAUSE_ON" : L"IMAGE_BUTTON_PAUSE_OFF");
            // The setting is put back after the button is drawn, so the rest of the painting is
            // not affected.
            const YOSBOOL antialias = graphics->GetAntialias();
            graphics->SetAntialias(1);
            YSADrawImageIn(graphics, pause, m_pauseSquare);
            graphics->SetAntialias(antialias);
        }
        // The separator belongs to the select bar and disappears with it while students are being
        // chosen.
        if (!m_hosts[kSelectBar].IsNull() && m_hosts[kSelectBar]->IsVisible())
        {
            const float S = Height(_Image(L"IMAGE_DROP_SHADOW_BOTTOM"));
            const YOSPOINT line[2] = {{m_fSeparatorX, S + 4}, {m_fSeparatorX, S + 33}};
            graphics->DrawLines(line, 2, kSeparatorColor, 1, 0, 0, 0, 0);
        }
    }
    else if (window == m_awayWindow.Get() || window == m_disconnectedWindow.Get())
    {
        graphics->FillRectangle(0, 0, W, H, panel);
        YSADrawImageIn(graphics,
                       _Image(window == m_awayWindow.Get() ? L"IMAGE_ICON_NUM_AWAY" : L"IMAGE_ICON_NUM_DISCONNECTED"),
                       m_iconSquare);
    }
    else if (window == m_awayCounter.Get() || window == m_disconnectedCounter.Get())
    {
        graphics->FillRectangle(0, 0, W, H, panel);
        _DrawCounter(graphics, window, window == m_awayCounter.Get() ? m_nAwayCount : m_nDisconnectedCount);
    }
    else
        graphics->FillRectangle(0, 0, W, H, panel);
}
