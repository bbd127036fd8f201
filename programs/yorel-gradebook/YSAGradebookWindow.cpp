/*
 * Builds and runs a gradebook's main window: toolbar strip, information dock, menu bar, status bar
 * and grid. The constructor makes these parts in a fixed order, connects to the vote model through
 * g_oVoteManager and fills the class list; the destructor takes this down again. Menu and button
 * ids enter through OnWindowCommand and end in RunCommand, while model events enter through
 * OnEvent. The current view is a class, a date and a session, kept by SetCurrentView. Two maps,
 * from drop-down item to class and from class id to item, mirror the class list and must change
 * together.
 */
#include "YSAGradebookWindow.h"

#include "YCMComponentManager.h"
#include "YSAActivityWatch.h"
#include "YVMSerializer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "YDKFacilities.h"
#include "YDKHostedToolbar.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOSFileSystem.h"
#include "YOSRegistry.h"
#include "YSAGradebookRoutines.h"
#include "YSAGridWindow.h"
#include "YSAPanelSet.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSWindowSystem.h"

// Filled by the window's constructor and released by its destructor. It stays null when the root
// has no such service, so code that uses it tests it first.
YDKPtr<YVMManager> g_oVoteManager;

namespace
{
constexpr uint32_t kMainStyle = 0x4BA4;
constexpr uint32_t kChildStyle = 0x1002;
constexpr float kMinimumWidth = 758;
constexpr float kMinimumHeight = 400;
constexpr float kPanelWidth = 253;
// An item id fixed here rather than looked up by name; _CreateMenu ties it to the help command
// directly.
constexpr uint16_t kHelpItem = 4;
// These numbers must agree with the plain numbers in kCommands. For example,
// MENU_ITEM_EXPORT_STUDENTS carries 16 there, and RunCommand catches it here as
// kExportStudentsCommand; changing one side alone sends a menu item to the wrong action.
constexpr uint32_t kImportClassesCommand = 1;
constexpr uint32_t kExitCommand = 3;
constexpr uint32_t kAddStudentCommand = 4;
constexpr uint32_t kAddClassCommand = 5;
constexpr uint32_t kAddSessionCommand = 6;
constexpr uint32_t kImportStudentsCommand = 15;
constexpr uint32_t kExportClassesCommand = 2;
constexpr uint32_t kExportStudentsCommand = 16;
constexpr uint32_t kExportSessionsCommand = 17;
constexpr uint32_t kAboutCommand = 12;
constexpr uint32_t kReportClassCommand = 13;
constexpr uint32_t kReportStudentCommand = 14;
constexpr uint32_t kCutCommand = 7;
constexpr uint32_t kCopyCommand = 8;
constexpr uint32_t kPasteCommand = 9;
constexpr uint32_t kDeleteCommand = 10;
constexpr uint32_t kHelpCommand = 11;
constexpr const wchar_t* kRegistryFolder = L"Gradebook";
constexpr const wchar_t* kLastPathValue = L"Last Path";

// The menu items and their command numbers.
const struct
{
    const wchar_t* item;
    uint32_t command;
} kCommands[] = {
    {L"MENU_ITEM_IMPORT_CLASSES", 1}, {L"MENU_ITEM_EXPORT_CLASSES", 2},  {L"MENU_ITEM_EXIT", 3},
    {L"MENU_ITEM_ADD_STUDENT", 4},    {L"MENU_ITEM_ADD_CLASS", 5},       {L"MENU_ITEM_ADD_SESSION", 6},
    {L"MENU_ITEM_CUT", 7},            {L"MENU_ITEM_COPY", 8},            {L"MENU_ITEM_PASTE", 9},
    {L"MENU_ITEM_DELETE", 10},        {L"MENU_ITEM_HELP_TOPICS", 11},    {L"MENU_ITEM_ABOUT", 12},
    {L"MENU_ITEM_REPORT_CLASS", 13},  {L"MENU_ITEM_REPORT_STUDENT", 14}, {L"MENU_ITEM_IMPORT_STUDENTS", 15},
    {L"MENU_ITEM_EXPORT_STUDENTS", 16}, {L"MENU_ITEM_EXPORT_SESSIONS", 17},
};

// Gives YWS_ID_NONE when there is no window table, so callers must rule that value out before they
// use the result as a key or compare an incoming id with it.
uint16_t ItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

// A missing text falls back to its own key, which keeps a null pointer out of the wstring and
// shows the reader which key is absent. The result is a temporary: its c_str() may be passed
// straight into a call but not kept.
std::wstring Text(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

// A missing control is logged but does not stop the set-up. The caller gets a null pointer and has
// to test it before use.
YDKPtr<YWSWindow> Control(YWSWindow* layout, const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    if (layout == nullptr || !layout->GetControl(name, 1, &control) || control.IsNull())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The toolbar strip has no control %ls", name);
    return control;
}

// A vote archive is a zip file.
} // namespace

// Session ids are looked up within one class. On a miss the output keeps what it held before, so
// callers go by the return value.
bool FindSessionById(YVMClass* owner, int32_t id, YDKPtr<YVMSession>& session)
{
    for (const YDKPtr<YVMSession>& candidate : YSASessionsOf(owner))
        if (candidate->GetID() == id)
        {
            session = candidate;
            return true;
        }
    return false;
}

// Works like FindSessionById, one level down: on a miss the question passed in stays as it was.
bool FindQuestionById(YVMSession* session, int32_t id, YDKPtr<YVMQuestion>& question)
{
    for (const YDKPtr<YVMQuestion>& candidate : YSAQuestionsOf(session))
        if (candidate->GetID() == id)
        {
            question = candidate;
            return true;
        }
    return false;
}

// Places the children in one row, 4 units apart, and centres the lower ones against the tallest.
// With no border, children of 100 x 20 and 50 x 30 get x 4 and 108; the first gets y = 1 + (30 -
// 20) / 2 = 6, the second 1, and the strip becomes 162 wide and 32 high.
void YSALayStripChildren(std::vector<YSA_STRIP_CHILD>& children, float borderWidth, float borderHeight,
                         float* width, float* height)
{
    // The first 4 is the left margin. Each child then adds its width and 4 more, so the gap after
    // the last child serves as the right margin.
    float x = 4;
    float tallest = 0;
    for (YSA_STRIP_CHILD& child : children)
    {
        child.x = x;
        x += child.width + 4;
        tallest = std::max(tallest, child.height);
    }
    // A second pass is needed because the tallest height is known only after all the children have
    // been seen.
    for (YSA_STRIP_CHILD& child : children)
        child.y = child.height < tallest ? 1 + (tallest - child.height) / 2 : 1;
    *width = borderWidth + x;
    *height = borderHeight + 2 + tallest;
}

// An early return leaves the object alive but without a usable main window, so later code has to
// cope with a null m_pWindow. The order matters: the grid needs the main window, the model
// listener needs the event manager, and the class list needs its placeholder.
YSAGradebookWindow::YSAGradebookWindow()
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    // Preset values, so that the window still has a sensible size if no work area is written here.
    YOSRECT monitor = {0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_DESKTOP, &monitor);
    if (!g_oWindowFactory->CreateWindow(Text(L"STR_GRADEBOOK_NAME").c_str(), monitor.left, monitor.top,
                                        monitor.right - monitor.left, monitor.bottom - monitor.top, kMainStyle, 0,
                                        nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook's main window cannot be made");
        return;
    }
    m_pWindow->SetMinimumSize(kMinimumWidth, kMinimumHeight);
    {
        YDKPtr<YGSBitmapImage> icon;
        if (YDKGetImage(L"IMAGE_GRADEBOOK", &icon))
            m_pWindow->SetIcon(icon);
    }

    // These parts come before the client size is read below, so whatever they change in it is
    // already counted when the grid is made.
    _CreateToolbarStrip();
    _CreateInfoDock();
    _CreateMenu();
    _CreateStatusBar();

    float clientWidth = 0, clientHeight = 0;
    m_pWindow->GetClientSize(&clientWidth, &clientHeight);
    m_pGridWindow = new YSAGridWindow(m_pWindow, kChildStyle, clientWidth, clientHeight, this);
    if (!m_pGridWindow->IsValid())
    {
        // Every view is the grid: without it there is no window to show,
        // and the program says so and ends (YSAGradebookProgram).
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook's grid cannot be made");
        m_pGridWindow->Release();
        m_pGridWindow = nullptr;
        m_pWindow->Destroy();
        m_pWindow->Release();
        // Cleared so that Close and the destructor, which both test this pointer, leave the
        // destroyed window alone.
        m_pWindow = nullptr;
        return;
    }

    const struct
    {
        uint32_t code;
        const wchar_t* key;
    } attendance[] = {{YVM_ATTENDANCE_PRESENT, L"STR_ATTENDANCE_PRESENT"},
                      {YVM_ATTENDANCE_ABSENT, L"STR_ATTENDANCE_ABSENT"},
                      {YVM_ATTENDANCE_TARDY, L"STR_ATTENDANCE_TARDY"},
                      {YVM_ATTENDANCE_EXCUSED, L"STR_ATTENDANCE_EXCUSED"}};
    // The second map is built from the first, so code to text and text to code agree. Should two
    // codes have the same text, the text leads back to the code visited last.
    for (const auto& entry : attendance)
        m_attendanceTextByCode[entry.code] = Text(entry.key);
    for (const auto& [code, text] : m_attendanceTextByCode)
        m_attendanceCodeByText[text] = code;

    // Must exist before _ListenToDatabase runs, since that method registers the model's event
    // source with it.
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    // OnEvent compares incoming events with this number and treats zero as no type registered.
    if (!g_oEventFactory.IsNull())
        m_nVoteEventType = g_oEventFactory->RegisterEventType(&YVM_EVENT_TYPE);
    // Dropped before the root is asked again, so a failed lookup leaves null here and not a
    // manager from earlier.
    g_oVoteManager.Release();
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(g_oVoteManager.Receive()));
    if (!g_oVoteManager.IsNull())
        _ListenToDatabase();
    else
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The vote model's service is missing: the gradebook shows no classes");

    // Not done through _Listen: the main window is left out of m_listened, and the destructor
    // removes this callback by itself, after closing the window.
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    // The class panel shows first; the panels come with their own parts.

    _InsertPlaceholders();
    // These ids belong to the window and go back to the window system in the destructor.
    // CompareCells knows the numeric ones by their place in the array, indexes 2 and 5, so
    // reordering the columns means changing it too.
    for (uint16_t& column : m_columns)
        column = g_oWindowSystem->CreateId();

    if (!g_oWindowTable.IsNull())
    {
        // The main window first: a table's keys go to the window it was
        // first attached for, and only the main window hears commands.
        g_oWindowTable->AttachHotKeys(m_pWindow, L"HOT_KEY_GRADEBOOK");
        if (!m_oMenu.IsNull())
            g_oWindowTable->AttachHotKeys(m_oMenu, L"HOT_KEY_GRADEBOOK");
        if (m_pGridWindow != nullptr)
            g_oWindowTable->AttachHotKeys(m_pGridWindow->GetWindow(), L"HOT_KEY_GRADEBOOK");
    }
    // The edit box's text and selection keep cut, copy, paste and delete up to date.
    YDKPtr<YWSWindow> editBox;
    if (m_pGridWindow != nullptr && m_pGridWindow->GetEditBox(&editBox) && !editBox.IsNull())
        _Listen(editBox);

    _ReadLastPath();

    // Must follow _InsertPlaceholders. AddClassToList takes an item count above one to mean that a
    // class is listed besides the placeholder, and it selects that placeholder when the list is
    // first enabled.
    FillClassList();
    // The class list: sorted by name, without the summary row.
    UpdateView(false);

    m_pWindow->SetVisible(1);
    m_pWindow->Activate();
    m_pWindow->SetFocus();
    m_nClipboardFormat = g_oWindowFactory->RegisterClipboardFormat(YSA_GRADEBOOK_CLIPBOARD_FORMAT);
    _UpdateCommandStates();
}

// The order is part of the work: ids and list entries go while the window system and the
// drop-downs are still there, the model listener goes before the event manager, and the grid,
// panels and callbacks go before the main window.
YSAGradebookWindow::~YSAGradebookWindow()
{
    if (!g_oWindowSystem.IsNull())
    {
        for (uint16_t& column : m_columns)
        {
            // YWS_ID_NONE marks an id that was never given or has already been returned, so
            // resetting the field keeps it from being released twice.
            if (column != YWS_ID_NONE)
                g_oWindowSystem->ReleaseId(column);
            column = YWS_ID_NONE;
        }
        if (m_nStatusPartId != YWS_ID_NONE)
            g_oWindowSystem->ReleaseId(m_nStatusPartId);
        m_nStatusPartId = YWS_ID_NONE;
        // Pairs each placeholder's id with the drop-down that shows it, so that both the id and
        // the item are taken away. The drop-down can be null if the layout lacked it.
        const struct
        {
            uint16_t* id;
            YWSWindow* dropDown;
        } placeholders[] = {{&m_nChooseClassItem, m_oClassDropDown.Get()},
                            {&m_nChooseDateItem, m_oDateDropDown.Get()},
                            {&m_nChooseSessionItem, m_oSessionDropDown.Get()}};
        for (const auto& placeholder : placeholders)
        {
            if (*placeholder.id == YWS_ID_NONE)
                continue;
            g_oWindowSystem->ReleaseId(*placeholder.id);
            if (placeholder.dropDown != nullptr)
                placeholder.dropDown->RemoveItem(*placeholder.id);
            *placeholder.id = YWS_ID_NONE;
        }
    }
    // The classes are copied out first because RemoveClassFromList erases from m_classByItem;
    // looping over the map itself would leave the loop on an erased entry. The copies also keep
    // the classes alive during the removal.
    std::vector<YDKPtr<YVMClass>> listed;
    for (const auto& entry : m_classByItem)
        listed.push_back(entry.second);
    for (const YDKPtr<YVMClass>& owner : listed)
        RemoveClassFromList(owner);
    if (!m_oClassDropDown.IsNull())
        m_oClassDropDown->SetSelection(YWS_ID_NONE);
    m_oClass.Release();
    if (!g_oVoteManager.IsNull())
    {
        // Needs the event manager, which is released only after this, and the event source, which
        // this call lets go.
        _StopListeningToDatabase();
        g_oVoteManager.Release();
    }
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (m_pGridWindow != nullptr)
        m_pGridWindow->Release();
    m_pGridWindow = nullptr;
    // The panel set is owned outright and not counted, hence delete. It was built on
    // m_oPanelContainer, a member that is still held at this point.
    delete m_pPanels;
    m_pPanels = nullptr;
    // The list holds references, so these windows can still be called even if nothing else keeps
    // them. It has just the windows whose callback was really added.
    for (const YDKPtr<YWSWindow>& window : m_listened)
        window->RemoveCallback(m_pListener, 1);
    m_listened.clear();
    if (m_pWindow != nullptr)
    {
        // The window may have been closed already; then only the callback and the reference are
        // left to give up.
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Close();
        if (m_pListener != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

int32_t YSAGradebookWindow::Retain()
{
    return ++m_nRefCount;
}

// Drops one reference and destroys the object with the last one, so a caller must not touch the
// window after giving up its own.
int32_t YSAGradebookWindow::Release()
{
    // Kept in a local because the member no longer exists once delete has run, while the count
    // still has to be returned.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

// Records a window only when the callback was accepted, so the destructor removes exactly what was
// added here. Null is allowed, which lets callers pass controls that the layout may lack.
void YSAGradebookWindow::_Listen(YWSWindow* window)
{
    if (window != nullptr && m_pListener != nullptr && window->AddCallback(m_pListener))
        m_listened.push_back(YDKPtr<YWSWindow>(window));
}

// Works from the inside out: host window, layout, controls, the two hosted toolbars, their sizes,
// the strip's size, and last the dock that takes the host as its client. Each later step uses
// sizes fixed by the one before.
void YSAGradebookWindow::_CreateToolbarStrip()
{
    // A dock holds an owner-drawn child: the strip goes into one that fills it.
    if (!g_oWindowFactory->CreateWindow(L"", 0, 0, 1, 1, kChildStyle, 0, m_pWindow, &m_oToolbarHost) ||
        m_oToolbarHost.IsNull() || g_oWindowTable.IsNull() ||
        !g_oWindowTable->CreateLayoutWindow(L"LAYOUT_GRADEBOOK_TOOLBAR", 0, 0, 0, 0, kChildStyle, 0, m_oToolbarHost,
                                            &m_oToolbarLayout) ||
        m_oToolbarLayout.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook's toolbar strip cannot be made");
        return;
    }
    YDKPtr<YWSLayoutWindow> layout;
    if (m_oToolbarLayout->QueryInterface(IID_YWSLayoutWindow, reinterpret_cast<void**>(layout.Receive())) &&
        !layout.IsNull())
        layout->SetLayoutFlag(1);
    m_oNavigationHost = Control(m_oToolbarLayout, L"WINDOW_TOOLBAR_NAVIGATION");
    m_oClassDropDown = Control(m_oToolbarLayout, L"DROP_DOWN_CLASS_NAME");
    m_oListSeparator1 = Control(m_oToolbarLayout, L"LIST_SEPARATOR_1");
    m_oDateDropDown = Control(m_oToolbarLayout, L"DROP_DOWN_DATE");
    m_oListSeparator2 = Control(m_oToolbarLayout, L"LIST_SEPARATOR_2");
    m_oSessionDropDown = Control(m_oToolbarLayout, L"DROP_DOWN_SESSION_NAME");
    m_oEditHost = Control(m_oToolbarLayout, L"WINDOW_TOOLBAR_EDIT");

    // A name the table does not know gives YWS_ID_NONE. OnWindowCommand turns that id away before
    // it compares buttons, so an absent button cannot be taken for a pressed one.
    m_nButtonBack = ItemId(L"BUTTON_BACK");
    m_nButtonNext = ItemId(L"BUTTON_NEXT");
    m_nButtonAddClass = ItemId(L"BUTTON_ADD_CLASS");
    m_nButtonAddStudent = ItemId(L"BUTTON_ADD_STUDENT");
    m_nButtonAddSession = ItemId(L"BUTTON_ADD_SESSION");
    m_nButtonCut = ItemId(L"BUTTON_CUT");
    m_nButtonCopy = ItemId(L"BUTTON_COPY");
    m_nButtonPaste = ItemId(L"BUTTON_PASTE");
    m_nButtonDelete = ItemId(L"BUTTON_DELETE");
    YDKGetImage(L"IMAGE_NAVIGATION_SEPARATOR", &m_oNavigationSeparatorImage);
    // Listened to because OnWindowDraw paints the separators itself.
    for (YWSWindow* separator : {m_oListSeparator1.Get(), m_oListSeparator2.Get()})
        _Listen(separator);

    m_oNavigationToolbar = _CreateHostedToolbar(L"TOOLBAR_NAVIGATION", m_oNavigationHost);
    m_oEditToolbar = _CreateHostedToolbar(L"TOOLBAR_EDIT", m_oEditHost);
    // A gap before the edit buttons, as a separator: it needs no id.
    if (!m_oEditToolbar.IsNull())
        m_oEditToolbar->InsertItem(0, YWS_ID_NONE, nullptr, nullptr);
    // Has to come after the gap was inserted, so that the ideal width counts it, and before
    // _LayOutStrip, which places the children by the sizes their windows have at that moment.
    for (const auto& [host, bar] : {std::make_pair(m_oNavigationHost.Get(), m_oNavigationToolbar.Get()),
                                    std::make_pair(m_oEditHost.Get(), m_oEditToolbar.Get())})
    {
        YOSSIZE ideal{};
        if (host != nullptr && bar != nullptr && bar->GetIdealSize(&ideal))
            host->SetSize(ideal.width, ideal.height);
    }
    _LayOutStrip();

    // Both values were just set by _LayOutStrip; the host and the dock are made to this size so
    // that the strip fits them.
    const float width = m_fStripWidth, height = m_fStripHeight;
    m_oToolbarHost->SetSize(width, height);
    // The docks' captions are texts a teacher reads, not their window names.
    if (!g_oWindowFactory->CreateDockWindow(Text(L"STR_TOOLBAR_DOCK").c_str(), kChildStyle, 0, 0, width, height,
                                            YWS_DOCK_TOP, YWS_DOCK_TOP, m_pWindow, &m_oToolbarDock) ||
        m_oToolbarDock.IsNull() || !m_oToolbarDock->SetClient(m_oToolbarHost))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook's toolbar dock cannot be made");
    _Listen(m_oToolbarDock);
    // Size changes of the dock and of the layout both lead OnWindowSize to _FitToolbarDock.
    _Listen(m_oToolbarLayout);
    // Nothing can be chosen yet. AddClassToList enables the class list once a class stands in it.
    for (YWSWindow* dropDown : {m_oClassDropDown.Get(), m_oDateDropDown.Get(), m_oSessionDropDown.Get()})
        if (dropDown != nullptr)
            dropDown->Enable(0);
    // There is no later view to go to at the start; UpdateHistoryButtons sets both buttons from
    // the history afterwards.
    if (!m_oNavigationToolbar.IsNull())
        m_oNavigationToolbar->EnableItem(m_nButtonNext, 0);
}

YDKPtr<YWSWindow> YSAGradebookWindow::_CreateHostedToolbar(const wchar_t* name, YWSWindow* host)
{
    return YDKCreateHostedToolbar(name, kChildStyle, m_pWindow, host);
}

// Measures the strip's children, lets YSALayStripChildren compute their places, then moves them
// and sizes the strip. If the strip cannot be measured, the stored width and height stay as they
// were.
void YSAGradebookWindow::_LayOutStrip()
{
    YWSWindow* strip = m_oToolbarLayout.Get();
    float outerWidth = 0, outerHeight = 0, clientWidth = 0, clientHeight = 0;
    if (strip == nullptr || !strip->GetSize(&outerWidth, &outerHeight) ||
        !strip->GetClientSize(&clientWidth, &clientHeight))
        return;
    std::vector<YDKPtr<YWSWindow>> windows;
    std::vector<YSA_STRIP_CHILD> children;
    const uint32_t count = strip->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YWSWindow> child;
        YSA_STRIP_CHILD place;
        // A child that cannot be measured is left out of both vectors, so it keeps its place and
        // takes no room in the row.
        if (!strip->GetChild(i, &child) || child.IsNull() || !child->GetPosition(&place.x, &place.y) ||
            !child->GetSize(&place.width, &place.height))
            continue;
        windows.push_back(child);
        // Both vectors grow together, so the same index means the same child when the computed
        // places are applied below.
        children.push_back(place);
    }
    float width = 0, height = 0;
    // Outer size less client size is the border. It is added to the total because SetSize below
    // takes the outer size.
    YSALayStripChildren(children, outerWidth - clientWidth, outerHeight - clientHeight, &width, &height);
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->Move(children[i].x, children[i].y);
    strip->SetSize(width, height);
    m_fStripWidth = width;
    m_fStripHeight = height;
}

// The dock's size holds its title strip: once it is laid out, it grows until
// its client holds the whole strip.
void YSAGradebookWindow::_FitToolbarDock()
{
    float width = 0, height = 0, clientWidth = 0, clientHeight = 0;
    // The half unit allows for rounding: with a strip of 40, a client height of 39.6 counts as
    // enough. This is also what ends the cycle, as resizing the dock can bring OnWindowSize back
    // here.
    if (m_oToolbarDock.IsNull() || !m_oToolbarDock->GetSize(&width, &height) ||
        !m_oToolbarDock->GetClientSize(&clientWidth, &clientHeight) || clientHeight >= m_fStripHeight - 0.5f)
        return;
    // Adds just the part that is lacking. With a strip of 40 and a dock of 50 whose client is 30,
    // the new height is 50 + 40 - 30 = 60. The dock is never made smaller here.
    m_oToolbarDock->SetSize(width, height + m_fStripHeight - clientHeight);
}

// The container is made first and then handed to the dock as its client. The panel set is created
// only when both exist, so a failure here leaves the window without panels but still running.
void YSAGradebookWindow::_CreateInfoDock()
{
    float clientWidth = 0, clientHeight = 0;
    m_pWindow->GetClientSize(&clientWidth, &clientHeight);
    if (!g_oWindowFactory->CreateWindow(L"Panel Container", 0, 0, kPanelWidth, clientHeight, kChildStyle, 0,
                                        m_pWindow, &m_oPanelContainer) ||
        m_oPanelContainer.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook's panel container cannot be made");
        return;
    }
    if (!g_oWindowFactory->CreateDockWindow(Text(L"STR_INFO_DOCK").c_str(), 0x1000, 0, 0, kPanelWidth, clientHeight,
                                            YWS_DOCK_RIGHT, YWS_DOCK_RIGHT, m_pWindow, &m_oInfoDock) ||
        m_oInfoDock.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook's information dock cannot be made");
        return;
    }
    m_oInfoDock->SetClient(m_oPanelContainer);
    _Listen(m_oPanelContainer);
    m_pPanels = new YSAPanelSet(m_oPanelContainer);
}

void YSAGradebookWindow::_CreateMenu()
{
    if (g_oWindowTable.IsNull() || !g_oWindowTable->CreateMenu(L"MENU_GRADEBOOK", YWS_MENU_BAR, m_pWindow, &m_oMenu))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook's menu bar cannot be made");
    // Runs even if the menu bar could not be made, as the ids come from the window table and not
    // from the menu. Names without an id are passed over, which keeps YWS_ID_NONE out of the map.
    for (const auto& entry : kCommands)
    {
        const uint16_t id = ItemId(entry.item);
        if (id != YWS_ID_NONE)
            m_commandMap[id] = entry.command;
    }
    m_nMenuExit = ItemId(L"MENU_ITEM_EXIT");
    // Written after the loop, so it wins if a named item happens to have the same id.
    m_commandMap[kHelpItem] = kHelpCommand;
}

void YSAGradebookWindow::_CreateStatusBar()
{
    if (!g_oWindowFactory->CreateStatusBar(L"WINDOW_GRADEBOOK_STATUS_BAR", kChildStyle, m_pWindow, &m_oStatusBar) ||
        m_oStatusBar.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook's status bar cannot be made");
        return;
    }
    // The pane's id is the window's own and is released by the destructor; without an id no pane
    // is inserted.
    m_nStatusPartId = g_oWindowSystem->CreateId();
    if (m_nStatusPartId != YWS_ID_NONE)
        m_oStatusBar->InsertPane(0, m_nStatusPartId, L"", nullptr);
}

// Puts a prompt at index 0 of each drop-down. These items are not in m_classByItem, and that is
// how the code that walks the class list tells the prompt from a class.
void YSAGradebookWindow::_InsertPlaceholders()
{
    const struct
    {
        YWSWindow* dropDown;
        uint16_t* id;
        const wchar_t* key;
    } placeholders[] = {{m_oClassDropDown.Get(), &m_nChooseClassItem, L"STR_DROPDOWN_CHOOSE_CLASS"},
                        {m_oDateDropDown.Get(), &m_nChooseDateItem, L"STR_DROPDOWN_CHOOSE_DATE"},
                        {m_oSessionDropDown.Get(), &m_nChooseSessionItem, L"STR_DROPDOWN_CHOOSE_SESSION"}};
    for (const auto& placeholder : placeholders)
    {
        *placeholder.id = g_oWindowSystem->CreateId();
        if (placeholder.dropDown != nullptr && *placeholder.id != YWS_ID_NONE)
            placeholder.dropDown->InsertItem(0, *placeholder.id, Text(placeholder.key).c_str(), nullptr);
    }
}

// Restores the folder used last and makes it the current directory. Without a stored text
// m_sLastPath is left alone, and a folder that can no longer be entered is wiped from both the
// member and the registry.
void YSAGradebookWindow::_ReadLastPath()
{
    YDKRegistryKey key(1, YOS_REGISTRY_ROOT_APPLICATIONS, kRegistryFolder, false);
    if (key.IsNull())
        return;
    YDKPtr<YOSString> text;
    if (key.GetString(kLastPathValue, &text) && !text.IsNull())
        m_sLastPath = YSAText(text);
    else
    {
        YDKPtr<YOSData> bytes;
        // The text read fails both for a missing value and for one of another kind. Reading it as
        // raw data tells them apart, and only a value that exists is removed.
        if (key.GetData(kLastPathValue, &bytes) && !bytes.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The stored last folder is not a text: it is removed");
            key.Get()->RemoveValue(kLastPathValue);
        }
        return;
    }
    YDKPtr<YOSFileSystem> files;
    if (m_sLastPath.empty() || g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull())
        return;
    // Entering the folder is also the test that it still exists. The member is cleared first, so
    // the SaveLastPath call below gets an empty path and removes the value.
    if (!files->SetCurrentDirectory(m_sLastPath.c_str()))
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The last folder '%ls' is gone: it is forgotten", m_sLastPath.c_str());
        m_sLastPath.clear();
        SaveLastPath(m_sLastPath);
    }
}

// An empty path means forget: the value is removed instead of being stored empty. The member
// m_sLastPath is not changed here, so a caller sets it as well.
void YSAGradebookWindow::SaveLastPath(const std::wstring& path)
{
    YDKRegistryKey key(1, YOS_REGISTRY_ROOT_APPLICATIONS, kRegistryFolder, !path.empty());
    if (key.IsNull())
        return;
    if (path.empty())
        key.Get()->RemoveValue(kLastPathValue);
    else
        key.SetString(kLastPathValue, path.c_str());
}

void YSAGradebookWindow::_ListenToDatabase()
{
    // The tests run from left to right and each relies on the ones before it. If any fails, the
    // event source is released, so a source still held means that the listener was registered.
    if (m_pEventManager == nullptr || !m_pEventManager->IsValid() || g_oVoteManager.IsNull() ||
        !g_oVoteManager->GetEventSource(&m_oModelEvents) || m_oModelEvents.IsNull() ||
        !m_pEventManager->AddListener(m_oModelEvents))
    {
        m_oModelEvents.Release();
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gradebook hears no changes of the vote model");
    }
}

// Does nothing when listening never succeeded or was already stopped, because the event source is
// null in both cases.
void YSAGradebookWindow::_StopListeningToDatabase()
{
    if (m_pEventManager != nullptr && !m_oModelEvents.IsNull())
        m_pEventManager->RemoveListener(m_oModelEvents);
    m_oModelEvents.Release();
}

void YSAGradebookWindow::UpdateHistoryButtons()
{
    if (m_oNavigationToolbar.IsNull())
        return;
    m_oNavigationToolbar->EnableItem(m_nButtonBack, HasBackHistory() ? 1 : 0);
    m_oNavigationToolbar->EnableItem(m_nButtonNext, HasForwardHistory() ? 1 : 0);
}

// Keeps the rule that a date needs a class and a session needs a date. Passing a session without a
// date stores no session, and passing no class clears all three. GetColumnSortKey relies on this
// when it works out the kind of view.
void YSAGradebookWindow::SetCurrentView(YVMClass* owner, const YOS_SYSTEM_TIME* date, YVMSession* session)
{
    m_oClass = YDKPtr<YVMClass>(owner);
    m_oDate = date != nullptr && owner != nullptr ? *date : YOS_SYSTEM_TIME{};
    m_oSession = YDKPtr<YVMSession>(owner != nullptr && !IsEmptyDate(m_oDate) ? session : nullptr);
}

// Ties a grid column to the date it shows; a second call for the same column replaces the first.
// GetColumnSortKey reads the link back, and CompareCells uses it to pick numeric sorting.
void YSAGradebookWindow::SetDateColumn(uint16_t column, const YOS_SYSTEM_TIME& date)
{
    m_dateByColumn[column] = date;
}

void YSAGradebookWindow::SetSessionColumn(uint16_t column, YVMSession* session)
{
    m_sessionByColumn[column] = YDKPtr<YVMSession>(session);
}

void YSAGradebookWindow::SetQuestionColumn(uint16_t column, YVMQuestion* question)
{
    m_questionByColumn[column] = YDKPtr<YVMQuestion>(question);
}

// Turns stored ids back into live objects, with -1 meaning that no class or no session was named.
// It fails when something named no longer exists. Owner may already be filled when false comes
// back, so the outputs count only after true.
bool YSAGradebookWindow::ResolveViewData(const YSA_GRADEBOOK_VIEW_DATA& view, YDKPtr<YVMClass>& owner,
                                         YDKPtr<YVMSession>& session)
{
    owner.Release();
    session.Release();
    // The class comes first because both the date and the session are looked up within it.
    if (view.classId != -1 && (g_oVoteManager.IsNull() || !g_oVoteManager->GetClass(view.classId, &owner) ||
                               owner.IsNull()))
        return false;
    if (!IsEmptyDate(view.date) && !ClassHasDate(owner, view.date))
        return false;
    if (view.sessionId != -1)
        return FindSessionById(owner, view.sessionId, session);
    return true;
}

// Fills one of the two outputs, depending on the view: a class view gives the column's date, a
// date view the session's id, and a session view the question's id. The other output is left
// untouched. False means that the column stands for no such object.
bool YSAGradebookWindow::GetColumnSortKey(uint16_t column, int32_t* objectId, YOS_SYSTEM_TIME* date)
{
    if (m_oClass.IsNull())
        return false;
    if (IsEmptyDate(m_oDate))
    {
        const auto found = m_dateByColumn.find(column);
        if (found == m_dateByColumn.end())
            return false;
        *date = found->second;
        return true;
    }
    // Tested before the plain date view, since a view with a session always has a date as well.
    if (!m_oSession.IsNull())
    {
        const auto found = m_questionByColumn.find(column);
        if (found == m_questionByColumn.end() || found->second.IsNull())
            return false;
        *objectId = found->second->GetID();
        return true;
    }
    const auto found = m_sessionByColumn.find(column);
    if (found == m_sessionByColumn.end() || found->second.IsNull())
        return false;
    *objectId = found->second->GetID();
    return true;
}

// Events pass through in stages: the event manager may consume them, progress and shortened-text
// notices end here, and other model events go to _OnVoteModelEvent and then on to the base class,
// like events of other types.
void YSAGradebookWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    // The end of an import comes as the processing-done command, which the
    // manager lets through.
    _ImportWaiting();
    if (m_nVoteEventType != 0 && YOSEventTypeNumber(event->GetCode()) == m_nVoteEventType &&
        YOSEventGroup(event->GetCode()) == YVM_GROUP_PROGRESS && YOSEventCode(event->GetCode()) == 0)
    {
        const YOS_EVENT_RECORD* data = event->GetData();
        // The record is checked for its full size before it is read as the larger type; a shorter
        // one would be read past its end.
        if (data != nullptr && data->size >= sizeof(YVM_PROGRESS_RECORD))
            ShowProgress(*reinterpret_cast<const YVM_PROGRESS_RECORD*>(data));
        return;
    }
    if (m_nVoteEventType != 0 && YOSEventTypeNumber(event->GetCode()) == m_nVoteEventType &&
        YOSEventGroup(event->GetCode()) == YVM_GROUP_PROGRESS &&
        YOSEventCode(event->GetCode()) == YVM_CODE_TEXTS_SHORTENED)
    {
        const YOS_EVENT_RECORD* data = event->GetData();
        if (data != nullptr && data->size >= sizeof(YVM_SHORTENED_RECORD))
        {
            // The limits and the count are only stored here; nothing is shown to the user at this
            // point.
            const auto* notice = reinterpret_cast<const YVM_SHORTENED_RECORD*>(data);
            m_nNameLimit = notice->nameLimit;
            m_nTextLimit = notice->textLimit;
            m_nShortenedTexts = notice->count;
        }
        return;
    }
    // No return here, unlike the two cases above: the base class sees these events too.
    if (m_nVoteEventType != 0 && YOSEventTypeNumber(event->GetCode()) == m_nVoteEventType)
        _OnVoteModelEvent(event);
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YSAGradebookWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                      int32_t right, int32_t bottom)
{
    if (window == nullptr || graphics == nullptr || g_oWindowSystem.IsNull())
        return;
    // Sets the top byte of the system colour to FF and leaves the rest, so 00112233 becomes
    // FF112233.
    const auto colour = [](uint32_t index) { return g_oWindowSystem->GetSystemColor(index) | 0xFF000000u; };
    float width = 0, height = 0;
    if (window == m_pWindow)
    {
        window->GetClientSize(&width, &height);
        graphics->FillRectangle(0, 0, width, height, colour(YWS_COLOR_WINDOW));
    }
    else if (window == m_oListSeparator1.Get() || window == m_oListSeparator2.Get())
    {
        // The whole client area is filled, not just the rectangle to be redrawn, because the image
        // is drawn from the corner each time.
        window->GetClientSize(&width, &height);
        graphics->FillRectangle(0, 0, width, height, colour(YWS_COLOR_PANEL));
        if (!m_oNavigationSeparatorImage.IsNull())
            graphics->DrawImage(m_oNavigationSeparatorImage.Get(), 0, 0);
    }
    else if (window == m_oToolbarLayout.Get() || window == m_oPanelContainer.Get())
        graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                static_cast<float>(bottom), colour(YWS_COLOR_PANEL));
}

// The main window passes the focus on to the grid, so that keys reach the cells. Other windows are
// ignored.
void YSAGradebookWindow::OnWindowGroup160Code2(YWSWindow* window)
{
    if (window == m_pWindow && m_pGridWindow != nullptr)
        m_pGridWindow->GetWindow()->SetFocus();
}

void YSAGradebookWindow::OnWindowSize(YWSWindow* window)
{
    if (window != nullptr && (window == m_oToolbarDock.Get() || window == m_oToolbarLayout.Get()))
        _FitToolbarDock();
    if (window != m_pWindow || m_pGridWindow == nullptr)
        return;
    // Done before the client size is read, so the grid gets a size that already reflects any
    // growth of the dock.
    _FitToolbarDock();
    float width = 0, height = 0;
    if (m_pWindow->GetClientSize(&width, &height))
        m_pGridWindow->GetWindow()->SetSize(width, height);
}

void YSAGradebookWindow::OnWindowClosed(YWSWindow* window)
{
    if (window != m_pWindow || m_bShutdownAsked || g_oSystem.IsNull())
        return;
    // Set before the request, so a second closed event finds it and asks for no other shutdown.
    m_bShutdownAsked = true;
    // The shutdown runs the program's exit, which releases this window: it
    // waits until the window's handler has returned to the main loop.
    YDKShutdownWhenIdle();
}

void YSAGradebookWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // Buttons missing from the window table hold this very id, so without this test an event
    // without an id would match them.
    if (id == YWS_ID_NONE)
        return;
    // The menu's command first, then, on its own, the toolbar button's.
    const auto item = m_commandMap.find(id);
    // There is no return after this, so an id found both here and among the buttons below would
    // run twice. Menu items and toolbar buttons therefore need ids of their own.
    if (item != m_commandMap.end())
        RunCommand(item->second);
    if (id == m_nButtonBack || id == m_nButtonNext)
    {
        // True moves forward and false moves back.
        NavigateHistory(id == m_nButtonNext);
        return;
    }
    const struct
    {
        uint16_t button;
        uint32_t command;
    } buttons[] = {{m_nButtonAddStudent, kAddStudentCommand}, {m_nButtonAddClass, kAddClassCommand},
                   {m_nButtonAddSession, kAddSessionCommand}, {m_nButtonCut, kCutCommand},
                   {m_nButtonCopy, kCopyCommand},             {m_nButtonPaste, kPasteCommand},
                   {m_nButtonDelete, kDeleteCommand}};
    for (const auto& button : buttons)
        if (button.button == id)
            RunCommand(button.command);
}

// The one place where menu items and toolbar buttons meet, so both behave alike. A number without
// a case is ignored, which means a new entry in kCommands does nothing until it gets a case here.
void YSAGradebookWindow::RunCommand(uint32_t command)
{
    // Import, export, reports, help and about belong to their own parts.
    switch (command)
    {
    case kImportClassesCommand:
        ImportClasses(L"");
        break;
    case kImportStudentsCommand:
        ImportStudents();
        break;
    case kExportClassesCommand:
        Export(kExportClass);
        break;
    case kExportStudentsCommand:
        Export(kExportStudents);
        break;
    case kExportSessionsCommand:
        Export(kExportSession);
        break;
    case kHelpCommand:
        ShowHelpTopics();
        break;
    case kAboutCommand:
        ShowAbout();
        break;
    case kReportClassCommand:
        // Reports take the same scope values as Export.
        GenerateReport(kExportClass);
        break;
    case kReportStudentCommand:
        GenerateReport(kExportStudents);
        break;
    case kExitCommand:
        Close();
        break;
    case kAddStudentCommand:
        AddStudent();
        break;
    case kAddClassCommand:
        AddClass();
        break;
    case kAddSessionCommand:
        AddSession();
        break;
    case kCutCommand:
        Cut();
        break;
    case kCopyCommand:
        Copy();
        break;
    case kPasteCommand:
        Paste();
        break;
    case kDeleteCommand:
        DeleteSelection();
        break;
    default:
        break;
    }
}

// Answers only for the grid; any other window gets 0, which means equal. A null cell counts as an
// empty text.
int32_t YSAGradebookWindow::CompareCells(YWSWindow* window, uint16_t column, const wchar_t* first,
                                         const wchar_t* second, bool descending)
{
    if (m_pGridWindow == nullptr || window != m_pGridWindow->GetWindow())
        return 0;
    const std::wstring a = first != nullptr ? first : L"", b = second != nullptr ? second : L"";
    // Numeric columns are compared by value, since as text 10 would come before 9. The date and
    // session maps are asked only at their own view level, so a link left over from another view
    // does not make a column numeric.
    const bool numeric = column == m_columns[2] || column == m_columns[5] ||
                         (GetViewLevel() == 2 && m_dateByColumn.count(column) != 0) ||
                         (GetViewLevel() == 3 && m_sessionByColumn.count(column) != 0);
    return numeric ? CompareNumbers(ParseSortNumber(a), ParseSortNumber(b), descending)
                   : CompareNames(a, b, descending);
}

void YSAGradebookWindow::ShowHelpTopics()
{
    // Does nothing without the help system.
    YDKShowHelp(L"yorelVote/Using the Gradebook/Using the Gradebook.htm");
}

void YSAGradebookWindow::ShowAbout()
{
    YDKPtr<YCMComponentManager> components;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YCMComponentManager, components.Receive()) &&
        !components.IsNull())
        components->ShowAboutWindow(m_pWindow, nullptr);
}

// Only closes the window. The program's end follows from OnWindowClosed, so this command and the
// window's own closing take the same path.
void YSAGradebookWindow::Close()
{
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->Close();
}

void YSAGradebookWindow::FillClassList()
{
    for (const YDKPtr<YVMClass>& owner : YSAClassesOf(g_oVoteManager))
        AddClassToList(owner);
    // A count of one is the placeholder alone: with no class to choose, the list is switched off.
    if (!m_oClassDropDown.IsNull() && m_oClassDropDown->GetItemCount() <= 1)
    {
        m_oClassDropDown->SetSelection(YWS_ID_NONE);
        m_oClassDropDown->Enable(0);
    }
}

// Adds a visible class at its sorted place. A class already listed is not added twice, but the
// list's state and the commands are still refreshed.
void YSAGradebookWindow::AddClassToList(YVMClass* owner)
{
    if (owner == nullptr || owner->IsHidden() || m_oClassDropDown.IsNull() || g_oWindowSystem.IsNull())
        return;
    YWSWindow* dropDown = m_oClassDropDown.Get();
    if (m_itemByClass.count(owner->GetID()) == 0)
    {
        const uint16_t id = g_oWindowSystem->CreateId();
        std::wstring name;
        YSAClassName(owner, &name);
        if (id == YWS_ID_NONE)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"No id is left for the class '%ls'", name.c_str());
            return;
        }
        // Names are compared without regard to case. With the placeholder, Art and Music listed,
        // biology goes in at index 2, before Music; a name equal to a listed one goes in front of
        // it.
        const std::wstring lower = ToLowerCase(name);
        bool inserted = false;
        const uint32_t count = dropDown->GetItemCount();
        for (uint32_t index = 0; index < count && !inserted; ++index)
        {
            // Items without a class, such as the placeholder, are skipped, so no class is ever
            // inserted before the prompt at the top.
            const auto listed = m_classByItem.find(dropDown->GetItemIdAt(index));
            if (listed == m_classByItem.end())
                continue;
            std::wstring other;
            YSAClassName(listed->second, &other);
            if (ToLowerCase(other) >= lower)
                inserted = dropDown->InsertItem(index, id, name.c_str(), nullptr) != 0;
        }
        // Reached when no listed name sorts after the new one, or when inserting did not work: the
        // class then goes to the end.
        if (!inserted)
            dropDown->AddItem(id, name.c_str(), nullptr);
        // Both maps are written together. The first also holds a reference, which keeps the class
        // alive while it is listed.
        m_classByItem[id] = YDKPtr<YVMClass>(owner);
        m_itemByClass[owner->GetID()] = id;
    }
    // Happens when the first class joins the placeholder and the count goes from 1 to 2. The flag
    // keeps later additions from resetting the view the user has chosen.
    if (!m_bClassListEnabled && dropDown->GetItemCount() > 1)
    {
        m_bClassListEnabled = true;
        dropDown->Enable(1);
        dropDown->SelectItem(m_nChooseClassItem);
        SetCurrentView(nullptr, nullptr, nullptr);
    }
    _UpdateCommandStates();
}

// Undoes AddClassToList: both maps, the item and its id. A class that is not listed is ignored, so
// a second call is harmless.
void YSAGradebookWindow::RemoveClassFromList(YVMClass* owner)
{
    if (owner == nullptr)
        return;
    const auto listed = m_itemByClass.find(owner->GetID());
    if (listed == m_itemByClass.end())
        return;
    // Copied out because the erase on the next line ends the iterator's life.
    const uint16_t id = listed->second;
    m_itemByClass.erase(listed);
    m_classByItem.erase(id);
    if (!m_oClassDropDown.IsNull())
        m_oClassDropDown->RemoveItem(id);
    // Returned after the item is gone, so the id cannot be given out anew while a row still
    // carries it.
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(id);
    // When only the placeholder is left, the view falls back to no class. Clearing the flag lets
    // the next added class enable the list again.
    if (m_bClassListEnabled && !m_oClassDropDown.IsNull() && m_oClassDropDown->GetItemCount() <= 1)
    {
        m_oClassDropDown->SetSelection(YWS_ID_NONE);
        SetCurrentView(nullptr, nullptr, nullptr);
        m_oClassDropDown->Enable(0);
        m_bClassListEnabled = false;
    }
    _UpdateCommandStates();
}

void YSAGradebookWindow::RemoveStudentFromClass(YVMStudent* student, YVMClass* owner)
{
    if (student == nullptr || owner == nullptr || !owner->RemoveStudent(student))
        return;
    // The student leaves the model only with the last class. One enrolled in two classes survives
    // the first removal and is deleted at the second.
    if (YSAClassesOf(student).empty() && !g_oVoteManager.IsNull())
        g_oVoteManager->DeleteStudent(student);
}

void YSAGradebookWindow::DeleteClass(YVMClass* owner)
{
    if (owner == nullptr)
        return;
    // Held here: the list and the model may let go of the class on the way.
    YDKPtr<YVMClass> held(owner);
    // The students go first, while the class can still name them. Deleting the class before this
    // would leave those without another class in the model.
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(owner))
        RemoveStudentFromClass(student, owner);
    RemoveClassFromList(owner);
    if (!g_oVoteManager.IsNull())
        g_oVoteManager->DeleteClass(owner);
}

// Gives the names in the order of the drop-down, which AddClassToList keeps sorted, and leaves out
// the placeholder because it has no entry in m_classByItem.
std::vector<std::wstring> YSAGradebookWindow::ListedClassNames()
{
    std::vector<std::wstring> names;
    if (m_oClassDropDown.IsNull())
        return names;
    const uint32_t count = m_oClassDropDown->GetItemCount();
    for (uint32_t index = 0; index < count; ++index)
    {
        const auto listed = m_classByItem.find(m_oClassDropDown->GetItemIdAt(index));
        if (listed == m_classByItem.end())
            continue;
        std::wstring name;
        YSAClassName(listed->second, &name);
        names.push_back(name);
    }
    return names;
}
