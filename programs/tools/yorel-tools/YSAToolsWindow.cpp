/*
 * Builds and runs a toolbox window: a title strip, toolbar areas and a panel stacked in one
 * column. The constructor creates each area, lets _StackArea add up position and size, fits the
 * window around the total, and only then starts listening. Events then arrive in OnEvent, which
 * gives them to the event manager and the base class before matching them against the editor
 * tools, interactive, screen and colour picker types. The window handlers sort their calls into
 * panel, title and toolbar work. Closing runs through OnWindowClosed, and the destructor undoes
 * the subscriptions and callbacks before it lets the window go.
 */
#include "YSAToolsWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKHostedToolbar.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YOMObjectView.h"
#include "YSAColorPickerWindow.h"
#include "YSAToolsGlobals.h"
#include "YSAToolsWindowManager.h"
#include "ygs/YGSGraphics.h"
#include "yis/YISManager.h"
#include "yws/YWSControlWindows.h"

namespace
{
// The main window's style: the toolbox's own bits and a tool window.
constexpr uint32_t kToolsWindowStyle = 0x1244A0 | YWS_STYLE_TOOL_WINDOW;
constexpr uint32_t kToolsChildStyle = 0x1002;
// Differs from the plain row only by the toggle bit, which _BuildToolArea later tests on the
// finished bar to decide whether an item gets a drop-down arrow.
constexpr uint32_t kToolsToggleRow = YWS_TOOLBAR_TOGGLE_ROW | 0x1000;
constexpr uint32_t kToolsPlainRow = 0x1000;
// Sizes are floats that have been added up and passed through the window, so the double-click
// handler compares them with this slack and not with ==.
constexpr float kToolsSizeTolerance = 0.0001f;

uint16_t ToolsItemId(const wchar_t* name)
{
    // Without the window table the answer is YWS_ID_NONE, which _BuildToolArea takes to mean that
    // no item is an exception.
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

std::wstring ToolsText(const wchar_t* key)
{
    // A key without text gives an empty string, since a std::wstring must not be built from a null
    // pointer.
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}
} // namespace

// The order of the steps counts: areas are stacked in the order they are built, the window can be
// sized only after the last of them, and the sync calls at the end need the tables filled before
// them. An early return leaves m_pWindow null, a state that HideWindow, Close and the destructor
// check for.
YSAToolsWindow::YSAToolsWindow(YOMEditorTools* tools, bool mainToolbox) : m_oTools(tools), m_bMain(mainToolbox)
{
    if (tools == nullptr || g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    // Undecorated, so the title is seen only in window lists and by tools
    // that look windows up by name.
    const std::wstring title = ToolsText(L"STR_TOOLS_NAME");
    if (!g_oWindowFactory->CreateWindow(title.c_str(), 0, 0, 200, 200, kToolsWindowStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    YDKPtr<YGSBitmapImage> icon;
    if (YDKGetImage(L"IMAGE_TOOLS", &icon))
        m_pWindow->SetIcon(icon);
    else
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"The image IMAGE_TOOLS is missing");
    m_pWindow->SetTopMost(1, YWS_AREA_DESKTOP);
    m_pPicker = new YSAColorPickerWindow();

    _BuildTitle();
    _StackArea(m_oTitle, 1, false);
    m_oSelectionArea = _BuildToolArea(L"TOOLBAR_SELECTION_TOOLS", true, YWS_ID_NONE);
    _StackArea(m_oSelectionArea, 1, false);
    // Looked up before the edit area is built, because the row that holds this item must be a
    // plain one while the area's other rows toggle.
    m_nImageItem = ToolsItemId(L"TOOLBAR_ITEM_IMAGE");
    m_oEditArea = _BuildToolArea(L"TOOLBAR_EDIT_TOOLS", true, m_nImageItem);
    _StackArea(m_oEditArea, 1, false);
    m_oColorArea = _BuildToolArea(L"TOOLBAR_APP_COLOR", true, YWS_ID_NONE);
    _StackArea(m_oColorArea, 1, false);
    _BuildPanel();
    _StackArea(m_oPanel, 0, false);
    m_oPropertiesExArea = _BuildToolArea(L"TOOLBAR_PROPERTIES_EX_TOOLS", false, YWS_ID_NONE);
    // The last area adds no gap to the window's height. In a toolbox that is not the main one the
    // stack ends here; in the main one it goes on to the markup area, which then passes true.
    _StackArea(m_oPropertiesExArea, 1, !m_bMain);
    _FillExtrasTables();
    if (m_bMain)
    {
        m_oApplicationsArea = _BuildToolArea(L"TOOLBAR_APPLICATIONS_TOOLS", false, YWS_ID_NONE);
        _BuildApplicationsMenu();
        _StackArea(m_oApplicationsArea, 1, false);
        m_oInteractiveArea = _BuildToolArea(L"TOOLBAR_INTERACTIVE_TOOLS", false, YWS_ID_NONE);
        _StackArea(m_oInteractiveArea, 1, false);
        m_oMarkupArea = _BuildToolArea(L"TOOLBAR_MARKUP_TOOLS", false, YWS_ID_NONE);
        _StackArea(m_oMarkupArea, 1, true);
    }

    // The title spans the toolbox; the window is its frame around the stack.
    if (!m_oTitle.IsNull())
        m_oTitle->SetSize(m_runningWidth, m_titleHeight);
    // The frame is what the outer size has beyond the client size. With an outer width of 200, a
    // client width of 194 and a stack 60 wide, the frame is 6 and the full width 66. The collapsed
    // height uses the same frame with the title alone, and the double-click handler switches
    // between these stored sizes.
    float outerWidth = 0, outerHeight = 0, clientWidth = 0, clientHeight = 0;
    m_pWindow->GetSize(&outerWidth, &outerHeight);
    m_pWindow->GetClientSize(&clientWidth, &clientHeight);
    const float frameWidth = std::max(0.0f, outerWidth - clientWidth);
    const float frameHeight = std::max(0.0f, outerHeight - clientHeight);
    m_fullWidth = frameWidth + m_runningWidth;
    m_fullHeight = frameHeight + m_runningHeight;
    m_collapsedHeight = frameHeight + m_titleHeight;
    m_pWindow->SetSize(m_fullWidth, m_fullHeight);

    _FillTables();
    _FillPanelTables();

    // Listening starts only now, when areas, sizes and tables exist, so no handler runs on a
    // half-built toolbox through this listener.
    m_pWindow->AddCallback(m_pListener);
    for (YWSWindow* part : _CallbackWindows())
        part->AddCallback(m_pListener);
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    // An unusable manager is dropped and the pointer set to null. _Subscribe then does nothing,
    // both here and in the destructor, and OnEvent skips the dispatch.
    if (!m_pEventManager->IsValid())
    {
        m_pEventManager->Release();
        m_pEventManager = nullptr;
    }
    _Subscribe(true);
    UpdateInteractiveItems();
    _FindMarkupApplication();

    if (!m_bMain)
        m_oTools->SetMode(YSA_OTHER_TOOLBOX_MODE);
    UpdateMarkupItems();
    SyncTool();
    SyncSelectionProperties();
    ApplyModeMask();
    if (m_pListener != nullptr)
        m_pPicker->AddListener(m_pListener);
    // The other programs' document windows move out from under the toolbox.
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMWindowManager, m_oWindowManager.Receive());
    if (!m_oWindowManager.IsNull())
        m_oWindowManager->RegisterSharedWindow(m_pWindow);
}

// Runs both when the window has closed and from the destructor. Releasing the manager pointer
// makes the second call do nothing. It needs m_pWindow, so it must come before that pointer is
// released.
void YSAToolsWindow::_Unshare()
{
    if (!m_oWindowManager.IsNull() && m_pWindow != nullptr)
        m_oWindowManager->UnregisterSharedWindow(m_pWindow);
    m_oWindowManager.Release();
}

// Teardown order matters: the location is saved and the window unshared while m_pWindow is still
// held, and _Subscribe(false) needs the event manager, so it comes before that is released.
YSAToolsWindow::~YSAToolsWindow()
{
    SaveLocation();
    _Unshare();
    if (m_pPicker != nullptr)
    {
        if (m_pListener != nullptr)
            m_pPicker->RemoveListener(m_pListener);
        m_pPicker->Release();
        m_pPicker = nullptr;
    }
    _ReleaseExtras();
    _Subscribe(false);
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (m_pWindow != nullptr)
    {
        // The callbacks come off before Close, so that closing the window here does not call back
        // into an object that is being destroyed.
        for (YWSWindow* part : _CallbackWindows())
            part->RemoveCallback(m_pListener);
        m_pWindow->RemoveCallback(m_pListener);
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

// The constructor adds the listener to these windows and the destructor removes it from them, so
// both must get the same list. Parts that were not created are left out; the main window is
// handled apart by both callers.
std::vector<YWSWindow*> YSAToolsWindow::_CallbackWindows() const
{
    std::vector<YWSWindow*> parts;
    for (YWSWindow* part : {m_oTitle.Get(), m_oPanel.Get(), static_cast<YWSWindow*>(m_pSlider)})
        if (part != nullptr)
            parts.push_back(part);
    return parts;
}

// ---- construction

void YSAToolsWindow::_BuildTitle()
{
    YDKPtr<YGSBitmapImage> title;
    if (!YDKGetImage(L"IMAGE_APP_TITLE", &title))
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"The image IMAGE_APP_TITLE is missing");
    // A missing image counts as 0 by 0: no picture is prepared, the title strip gets no height,
    // and the rest of the toolbox is still built.
    const uint32_t width = title.IsNull() ? 0 : title->GetWidth();
    const uint32_t height = title.IsNull() ? 0 : title->GetHeight();
    // The title image over the panel colour, made opaque, prepared once.
    YDKPtr<YGSGraphics> graphics;
    if (width > 0 && height > 0 && !g_oGraphicsFactory.IsNull() &&
        g_oGraphicsFactory->CreateBitmapImage(width, height, &graphics) && !graphics.IsNull())
    {
        graphics->FillRectangle(0, 0, static_cast<float>(width), static_cast<float>(height),
                                g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL) | 0xFF000000u);
        graphics->DrawImage(title, 0, 0);
        YGSBitmapImage* prepared = nullptr;
        if (graphics->GetImage(&prepared))
            m_oTitleImage.Assign(prepared);
    }
    m_titleHeight = static_cast<float>(height);
    g_oWindowFactory->CreateWindow(L"WINDOW_TOOL_AREA", 0, 0, static_cast<float>(width), static_cast<float>(height),
                                   kToolsChildStyle, 0, m_pWindow, &m_oTitle);
}

// Lays the resource's items out two to a row, each row a child window with a toolbar of its own.
// The row that pairs the exception with another item is plain even when toggleRows is set. Can
// return a null pointer, when the area window could not be created, or a hidden area, when the
// resource could not be read.
YDKPtr<YWSWindow> YSAToolsWindow::_BuildToolArea(const wchar_t* resource, bool toggleRows, uint16_t exception)
{
    YDKPtr<YWSWindow> area;
    g_oWindowFactory->CreateWindow(L"WINDOW_TOOL_AREA", 0, 0, 200, 200, kToolsChildStyle, 0, m_pWindow, &area);
    if (area.IsNull())
        return area;
    std::vector<YDK_TOOLBAR_ITEM> items;
    YDKPtr<YWSWindow> source;
    if (!YDKReadToolbarItems(resource, m_pWindow, &items, source))
    {
        // The toolbox opens all the same, without this area.
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"The toolbar %ls is missing", resource);
        // The hidden area keeps its creation size of 200 by 200, as _FitAreaRows is not reached.
        // Its id is remembered so that expanding a collapsed toolbox does not show it over the
        // others.
        area->Show(0);
        m_emptyAreas.push_back(area->GetId());
        return area;
    }
    std::vector<YDKPtr<YWSWindow>> rows;
    std::vector<YDKPtr<YWSWindow>> bars;
    const size_t count = items.size();
    for (size_t k = 0; k < count; ++k)
    {
        const uint16_t id = items[k].id;
        // An even index opens a new row and the odd one after it joins that row. Five items give
        // the rows 0-1, 2-3 and 4 alone.
        if (k % 2 == 0)
        {
            uint32_t style = toggleRows ? kToolsToggleRow : kToolsPlainRow;
            // The style belongs to the whole row, so it must be settled before the bar exists, by
            // looking at both items of the pair. The k + 1 < count test keeps the look ahead
            // inside the vector.
            if (exception != YWS_ID_NONE && k + 1 < count && (id == exception || items[k + 1].id == exception))
                style = kToolsPlainRow;
            YDKPtr<YWSWindow> row;
            YDKPtr<YWSWindow> bar;
            g_oWindowFactory->CreateWindow(L"WINDOW_TOOL_SUB_AREA", 0, 0, 200, 200, kToolsChildStyle, 0, area, &row);
            if (!row.IsNull())
                g_oWindowFactory->CreateToolbar(L"WINDOW_TOOL_LEFT", style, 0, 0, row, &bar);
            // Pushed even when null, so that bars.back() is the bar of the current row. After a
            // failed creation both items of that pair are skipped and do not land in the row
            // before.
            rows.push_back(row);
            bars.push_back(bar);
        }
        YWSWindow* bar = bars.back().Get();
        if (bar == nullptr)
            continue;
        bar->AddItem(id, items[k].text.c_str(), items[k].image);
        if (items[k].hasSubItems)
        {
            // The sub-items are copied out of the source window that the resource was read into,
            // under the same id. The arrow is set only on bars without the toggle style.
            bar->CopySubItems(id, source, id);
            if ((bar->GetStyle() & YWS_TOOLBAR_TOGGLE_ROW) == 0)
                bar->SetItemDropDown(id, 1);
        }
    }
    // Has to follow the loop, since a bar's ideal size depends on the items it holds.
    _FitAreaRows(area);
    for (const YDKPtr<YWSWindow>& row : rows)
        if (!row.IsNull())
            m_rows.push_back(row);
    for (const YDKPtr<YWSWindow>& bar : bars)
        if (!bar.IsNull())
            m_rows.push_back(bar);
    _ForgetBars();
    return area;
}

// Rows stack from the top, each as large as its toolbar: again whenever a
// toolbar's items change size, or a row clips what grew (a button that
// gained its drop-down arrow shows without it).
void YSAToolsWindow::_FitAreaRows(YWSWindow* area)
{
    // Two bars with ideal sizes 48 by 24 and 60 by 24 put their rows at 0 and 24 and make the area
    // 60 by 48. A child without a bar is passed over and takes no height.
    float top = 0;
    float widest = 0;
    for (uint32_t i = 0; area != nullptr && i < area->GetChildCount(); ++i)
    {
        YDKPtr<YWSWindow> row, bar;
        if (!area->GetChild(i, &row) || row.IsNull() || row->GetChildCount() == 0 || !row->GetChild(0, &bar) ||
            bar.IsNull())
            continue;
        YOSSIZE size{0, 0};
        bar->GetIdealSize(&size);
        row->SetSize(size.width, size.height);
        row->Move(0, top);
        bar->Show(1);
        top += size.height;
        widest = std::max(widest, size.width);
    }
    if (area != nullptr)
        area->SetSize(widest, top);
}

// Keeps three running values: where the next area goes, the total height and the greatest width.
// After a title 30 high with gap 1, the next area sits at 31; if that one is 40 high and last, the
// total is 71. Areas must therefore arrive from top to bottom, already fitted to their rows.
void YSAToolsWindow::_StackArea(YWSWindow* area, float gap, bool lastArea)
{
    if (area == nullptr)
        return;
    area->Move(0, m_stackY);
    // An area without its toolbar takes no room.
    float width = 0, height = 0;
    if (area->IsVisible())
        area->GetSize(&width, &height);
    m_stackY += height + gap;
    m_runningHeight += height + (lastArea ? 0 : gap);
    m_runningWidth = std::max(m_runningWidth, width);
}

namespace
{
// Queues a source's events for the toolbox's event manager on the posting
// thread, as the manager's listener does on the event host's thread: one
// thread less between a tool change and the toolbox.
class ToolsEventHook final : public YDKCounted<YOSEventHook>
{
public:
    explicit ToolsEventHook(YDKEventManager* manager) : m_oManager(manager) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEventHook>(this, id, out);
    }
    // Runs on whichever thread posted the event, so it only hands the event to the manager and
    // touches nothing of the toolbox itself.
    YOSBOOL HookEvent(YOSEvent* event) override
    {
        m_oManager->OnEvent(event);
        return 1;
    }

private:
    // A counted reference, so the manager outlives every call made through the hook.
    YDKPtr<YDKEventManager> m_oManager;
};

// The hook on the source, or null when the source takes none.
YDKPtr<YOSEventHook> HookSource(YOSEventSource* source, YDKEventManager* manager)
{
    YDKPtr<YOSEventProcessor> processor;
    YDKPtr<YOSEventHook> hook;
    if (source == nullptr || !source->QueryInterface(IID_YOSEventProcessor, processor.Receive()) ||
        processor.IsNull())
        return hook;
    // Attach takes over the reference that new created. If the source then refuses the hook,
    // releasing it frees the object, and the null result tells _Subscribe to fall back to an
    // ordinary listener.
    hook.Attach(new ToolsEventHook(manager));
    if (!processor->AddHook(hook))
        hook.Release();
    return hook;
}

void UnhookSource(YOSEventSource* source, YOSEventHook* hook)
{
    YDKPtr<YOSEventProcessor> processor;
    if (source != nullptr && hook != nullptr && source->QueryInterface(IID_YOSEventProcessor, processor.Receive()) &&
        !processor.IsNull())
        processor->RemoveHook(hook);
}
} // namespace

// The sources are kept as members so that switching off removes the listeners from the same
// objects they were added to. Without an event manager neither direction does anything.
void YSAToolsWindow::_Subscribe(bool on)
{
    if (m_pEventManager == nullptr)
        return;
    if (!on)
    {
        // Once taken off, the hook is called no more: the source calls its
        // hooks under the lock its removal takes.
        if (!m_oToolsHook.IsNull())
        {
            UnhookSource(m_oToolsSource, m_oToolsHook);
            m_oToolsHook.Release();
            // A hooked source was never given to the manager as a listener. Letting it go here
            // makes the loop below pass over it, while a source that took no hook is still there
            // and gets its RemoveListener.
            m_oToolsSource.Release();
        }
        // The & of a YDKPtr yields the slot for an out parameter, as in the GetEventSource calls
        // below, so std::addressof is needed to reach the pointer objects themselves.
        YDKPtr<YOSEventSource>* const sources[] = {std::addressof(m_oToolsSource), std::addressof(m_oScreenSource),
                                                   std::addressof(m_oInteractiveSource)};
        for (YDKPtr<YOSEventSource>* source : sources)
        {
            if (!source->IsNull())
                m_pEventManager->RemoveListener(*source);
            source->Release();
        }
        return;
    }
    if (m_oTools->GetEventSource(&m_oToolsSource) && !m_oToolsSource.IsNull())
    {
        m_oToolsHook = HookSource(m_oToolsSource, m_pEventManager);
        // The fallback for a source that takes no hook. Only one of the two ways is used,
        // otherwise each tool change would arrive twice.
        if (m_oToolsHook.IsNull())
            m_pEventManager->AddListener(m_oToolsSource);
    }
    if (g_oWindowSystem->GetEventSource(&m_oScreenSource) && !m_oScreenSource.IsNull())
        m_pEventManager->AddListener(m_oScreenSource);
    YISManager* interactive = YSAToolsState().interactiveManager.Get();
    if (interactive != nullptr && interactive->GetEventSource(&m_oInteractiveSource) &&
        !m_oInteractiveSource.IsNull())
        m_pEventManager->AddListener(m_oInteractiveSource);
}

// ---- events

bool YSAToolsWindow::_IsTitle(YWSWindow* window) const
{
    // Compared by id and not by pointer. A null window or a title that was not created counts as
    // no match.
    return window != nullptr && !m_oTitle.IsNull() && window->GetId() == m_oTitle->GetId();
}

// The event manager gets the event first, and what it handles goes no further. The base class
// follows, then the comparison with the type numbers in the shared state.
void YSAToolsWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // A handler may close the toolbox and drop the manager's reference.
    YDKPtr<YSAToolsWindow> self(this);
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    YDKWindow<YWSWindow>::OnEvent(event);
    // A handler run just above may have ended in OnWindowClosed, which sets this flag. A closed
    // toolbox must not sync or show itself again.
    if (m_bClosed)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    const uint32_t group = YOSEventGroup(id);
    const uint32_t code = YOSEventCode(id);
    const YSA_TOOLS_STATE& state = YSAToolsState();
    // Type 0 would otherwise match any type number in the state that is itself still 0.
    if (type == 0)
        return;
    if (type == state.editorToolsEvent && group == 0)
    {
        // Only this toolbox's tool set.
        if (YOSInterface* sender = static_cast<YOSInterface*>(YOSEventData(event->GetData())))
        {
            // The event is dropped only when its sender is known to be another tool set. One
            // without a sender, or whose sender does not offer the interface, is still handled.
            YDKPtr<YOMEditorTools> tools;
            if (sender->QueryInterface(IID_YOMEditorTools, tools.Receive()) && !tools.IsNull() &&
                tools->GetUID() != m_oTools->GetUID())
                return;
        }
        if (code == YOM_EDITOR_TOOLS_EVENT_TOOL || code == YOM_EDITOR_TOOLS_EVENT_PROPERTIES)
            SyncTool();
        else if (code == YOM_EDITOR_TOOLS_EVENT_STYLE)
            SyncSelectionProperties();
        else if (code == YOM_EDITOR_TOOLS_EVENT_MODE)
            ApplyModeMask();
    }
    else if (type == state.interactiveEvent && group == 0 && (code == 2 || code == 4))
        UpdateInteractiveItems();
    else if (type == state.applicationEvent && group == 0 && (code == 0 || code == 1))
        _OnApplicationEvent();
    else if (type == state.interactiveEvent && group == 1)
    {
        if (code == 0)
            HideWindow();
        else if (code == 1)
            ShowWindow(true);
        else if (code == 2)
            ShowWindow(false);
    }
    else if (type == state.windowEvent && group == YWS_GROUP_SCREEN && code == YWS_EVENT_SCREEN_CHANGED)
        ShowWindow(false);
    else if (type == state.colorPickerEvent && group == 0)
        _OnColorPickerEvent(code);
}

void YSAToolsWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                  int32_t right, int32_t bottom)
{
    if (graphics == nullptr)
        return;
    if (_IsPanel(window))
    {
        _DrawPanel(graphics, YOSRECT{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                     static_cast<float>(bottom)});
        return;
    }
    if (!_IsTitle(window))
        return;
    float width = 0, height = 0;
    window->GetClientSize(&width, &height);
    // The whole strip is painted, whatever part was asked for. The colour is needed beside the
    // picture too, since the constructor widens the title to the full stack while the image keeps
    // its own width.
    graphics->FillRectangle(0, 0, width, height, g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL) | 0xFF000000u);
    if (!m_oTitleImage.IsNull())
        graphics->DrawImage(m_oTitleImage, 0, 0);
}

// Panel, extras and tools are tried in that order, and the first of the panel and extras handlers
// to return true ends the search, so _OnToolCommand sees only what both have declined.
void YSAToolsWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // A click may have flipped a check the toolbox set: the window
    // system's menus and plain rows change their own.
    _ForgetShownStates();
    // Commands come from the toolbox's own bars, whatever the sender.
    if (!_OnPanelCommand(id) && !_OnExtrasCommand(id))
        _OnToolCommand(id);
}

void YSAToolsWindow::OnWindowMouseDown(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                       int32_t, uint32_t)
{
    if (_IsPanel(window))
    {
        _OnPanelMouseDown(x, y);
        return;
    }
    if (!_IsTitle(window))
        return;
    // The press point is kept in the title's coordinates and stays fixed for the whole drag; each
    // move is worked out from it.
    m_bDragging = true;
    m_pressX = x;
    m_pressY = y;
}

void YSAToolsWindow::OnWindowMouseMove(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                       int32_t, uint32_t)
{
    if (!m_bDragging || !_IsTitle(window))
        return;
    // The point stays under the pointer: the window goes the pointer's way.
    // The pointer is asked where it is now: a move's coordinates are of the
    // window where it stood when the server made it, and on a slow machine
    // several come after moves the server has not made yet, each of which
    // would add its distance again.
    float pointerX = 0, pointerY = 0;
    if (g_oWindowSystem->GetPointerPosition(&pointerX, &pointerY))
    {
        // The window goes to the pointer less the press point: pressed at 12, 8 and with the
        // pointer now at 500, 300, it moves to 488, 292. Being absolute, the result does not build
        // up errors over many moves.
        m_pWindow->Move(pointerX - m_pressX, pointerY - m_pressY);
        return;
    }
    // Used when the pointer's position is not to be had. The step is relative: a window at 100,
    // pressed at 12 and now reporting 15, goes to 103.
    float left = 0, top = 0;
    if (m_pWindow->GetPosition(&left, &top))
        m_pWindow->Move(left + x - m_pressX, top + y - m_pressY);
}

void YSAToolsWindow::OnWindowMouseUp(YWSWindow* window, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                                     uint32_t)
{
    if (_IsTitle(window))
        m_bDragging = false;
}

// Double-click: the panel handles its own, and on the title it folds the toolbox down to the title
// strip or opens it again.
void YSAToolsWindow::OnWindowGroup163Code4(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                           int32_t, uint32_t)
{
    if (_IsPanel(window))
    {
        _OnPanelDoubleClick(x, y);
        return;
    }
    if (!_IsTitle(window))
        return;
    // The press that belongs to the double-click started a drag, which would otherwise move the
    // window as it changes size.
    m_bDragging = false;
    float width = 0, height = 0;
    m_pWindow->GetSize(&width, &height);
    // There is no stored flag for the folded state; it is read from the window. Any size other
    // than the full one counts as folded, so the next double-click restores the full size.
    const bool expanded =
        std::fabs(width - m_fullWidth) < kToolsSizeTolerance && std::fabs(height - m_fullHeight) < kToolsSizeTolerance;
    // The areas go with the collapse, or the window could not be smaller
    // than what it holds.
    for (YWSWindow* area : {m_oSelectionArea.Get(), m_oEditArea.Get(), m_oColorArea.Get(), m_oPanel.Get(),
                            m_oPropertiesExArea.Get(), m_oApplicationsArea.Get(), m_oInteractiveArea.Get(),
                            m_oMarkupArea.Get()})
        if (area != nullptr && std::find(m_emptyAreas.begin(), m_emptyAreas.end(), area->GetId()) == m_emptyAreas.end())
            area->Show(expanded ? 0 : 1);
    if (expanded)
        m_pWindow->SetSize(m_fullWidth, m_collapsedHeight);
    else
    {
        m_pWindow->SetSize(m_fullWidth, m_fullHeight);
        ShowWindow(false);
    }
}

// Setting the answer to 1 holds the close back. Otherwise the answer is left as it came and the
// location is saved while the window still exists. The id test is there because the title, panel
// and slider report to the same listener.
void YSAToolsWindow::OnWindowClose(YWSWindow* window, uint8_t* answer)
{
    if (window == nullptr || m_pWindow == nullptr || window->GetId() != m_pWindow->GetId() || answer == nullptr)
        return;
    // A user's close waits until the system is idle.
    if (!g_oSystem.IsNull() && !g_oSystem->IsIdle())
    {
        *answer = 1;
        return;
    }
    SaveLocation();
}

void YSAToolsWindow::OnWindowClosed(YWSWindow* window)
{
    if (window == nullptr || m_pWindow == nullptr || window->GetId() != m_pWindow->GetId() || m_bClosed)
        return;
    // Set before anything else, so a repeated notice returns at the check above and OnEvent stops
    // after the handler that led here. The calls below may drop the last outside reference to this
    // object, so nothing is touched after them.
    m_bClosed = true;
    _Unshare();
    if (m_bMain)
        YSAShutdownTools();
    else if (g_pToolsWindowManager != nullptr)
        g_pToolsWindowManager->OnToolsWindowClosed(this);
}

void YSAToolsWindow::HideWindow()
{
    if (m_pWindow != nullptr)
        m_pWindow->Show(0);
}

// Can be called again after the window is gone: a null or destroyed window is left alone, and the
// location is not saved a second time from it.
void YSAToolsWindow::Close()
{
    if (m_pWindow == nullptr || m_pWindow->IsDestroyed())
        return;
    SaveLocation();
    m_pWindow->Close();
}
