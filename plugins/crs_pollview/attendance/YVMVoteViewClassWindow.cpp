/*
 * Shows one of two pages in a dialog: the sorted class list while no class is active, or the
 * active class's students with their attendance. Starting or ending a class and marking a student
 * only change the model; the lists, the title and the buttons follow in the callbacks. _Refresh
 * chooses the page, _UpdateShowState derives the buttons from the list that is visible, and
 * _Layout places everything. The constructor builds the children before it registers with the
 * manager, and Close undoes all of it and may run more than once.
 */
#include "YVMVoteViewClassWindow.h"

#include "YVMAttendanceHelpers.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "YDKEventManager.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YVMManager.h"
#include "YVMVoteViewGlobals.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kClassDialogStyle = 17060;
constexpr uint32_t kClassDialogFlags = 34;
constexpr uint32_t kClassListStyle = 20480 | YWS_SCROLL_BAR_VERTICAL;
constexpr uint32_t kClassButtonStyle = 4096;
constexpr float kButtonHeight = 50;
constexpr float kButtonMaxWidth = 233;
constexpr uint32_t kSelectedFill = 0xFF94D271;
constexpr uint32_t kTileFill = 0xFFF5F5F7;
constexpr uint32_t kTileOutline = 0xFF7E7E7E;
constexpr uint32_t kListOutline = 0xFFB4B4B4;
constexpr uint32_t kTitleColor = 0xFF212121;
constexpr uint8_t kKeyUp = 101;
constexpr uint8_t kKeyDown = 103;
// Lets a press exactly on an edge count in spite of float rounding.
constexpr float kTolerance = 0.0001f;
constexpr wchar_t kContent[] = L"Content";
// The student layout of the class connection window at its natural width.
constexpr float kPanelWidth = 320;
constexpr float kPanelGap = 15;
// Names and texts are read with the same index as m_buttons, m_nIds and m_faces, so their order
// has to match the button constants such as kStartClass.
const wchar_t* const kButtonNames[] = {L"BUTTON_START_CLASS",     L"BUTTON_END_CLASS",       L"BUTTON_OK",
                                       L"BUTTON_TAKE_ATTENDANCE", L"BUTTON_STOP_ATTENDANCE", L"BUTTON_CLOSE"};
const wchar_t* const kButtonTexts[] = {L"STR_START_CLASS",     L"STR_END_CLASS",       L"STR_OK",
                                       L"STR_TAKE_ATTENDANCE", L"STR_STOP_ATTENDANCE", L"STR_CLOSE"};

std::wstring ClassName(YVMClass* classObject)
{
    YDKPtr<YOSString> name;
    if (classObject != nullptr)
        classObject->GetName(&name);
    return yvmwindows::Text(name);
}

// The -1 for a missing class is also the class list's value for "nothing selected".
int32_t ClassId(YVMClass* classObject)
{
    return classObject != nullptr ? classObject->GetID() : -1;
}

int32_t StudentId(YVMStudent* student)
{
    return student != nullptr ? student->GetID() : -1;
}

// A class whose students cannot be read counts as empty, and so gets no row in the class list.
size_t StudentCount(YVMClass* classObject)
{
    YDKPtr<YOSList> students;
    if (classObject == nullptr || !classObject->GetStudents(&students) || students.IsNull())
        return 0;
    return students->GetCount();
}

bool InRect(float x, float y, const YOSRECT& r)
{
    // Left and right are put in order because Layout can give a picture area that runs backwards:
    // without a picture it goes from 30 to 10.
    const float left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    return x >= left - kTolerance && x <= right + kTolerance && y >= r.top - kTolerance &&
           y <= r.bottom + kTolerance;
}

float MeasureHeight(const wchar_t* text, float size)
{
    float width = 0, height = 0;
    yvmwindows::MeasureDefaultText(text, size, &width, &height);
    return height;
}

float MeasureWidth(const wchar_t* text, float size)
{
    float width = 0, height = 0;
    yvmwindows::MeasureDefaultText(text, size, &width, &height);
    return width;
}
} // namespace

// ---- the class list

YVMVoteViewClassScrollWindow::YVMVoteViewClassScrollWindow(YWSWindow* parent, YVMVoteViewClassCallback* owner)
    : m_pOwner(owner)
{
    YDKGetImage(L"IMAGE_CLASS", &m_image);
    const float imageHeight = m_image.IsNull() ? 0.0f : static_cast<float>(m_image->GetHeight());
    // The row fits the taller of text and picture plus 20: a text height of 29.3 gives 30 + 20 =
    // 50, a picture 48 high gives 68, so rows are 68 high. The sample text has letters that reach
    // both above and below the line.
    m_fTileHeight = std::max(std::ceil(MeasureHeight(L"WXYjyp", 24)) + 20, imageHeight + 20);
    const YOSSIZE bar = yvmwindows::SystemSize(YWS_SIZE_SCROLL_BAR);
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateVirtualScrollWindow(L"CLASS_SCROLL_WINDOW", 0, 0, bar.width + 10 + 800,
                                                     bar.height + 10 + 600, kClassListStyle, 0, parent,
                                                     &m_pWindow) ||
        m_pWindow == nullptr)
    {
        // The object stays usable without a window: rows are still kept, and the methods that draw
        // or lay out test m_pWindow.
        YDK_LOG(YOS_LOG_ERROR, parent, L"The class list cannot be made");
        return;
    }
    m_pWindow->SetFocusable(1);
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
}

YVMVoteViewClassScrollWindow::~YVMVoteViewClassScrollWindow()
{
    if (m_pWindow != nullptr)
    {
        // The listener is removed before the window closes, so no callback reaches an object that
        // is being destroyed.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

YOSBOOL YVMVoteViewClassScrollWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

void YVMVoteViewClassScrollWindow::_Sort()
{
    // Names compare by character value, not by language rules: "Class 10" stands before "Class 2",
    // and "Z" before "a". Classes with equal names keep their order.
    std::stable_sort(m_tiles.begin(), m_tiles.end(), [](const Tile& a, const Tile& b) { return a.name < b.name; });
}

void YVMVoteViewClassScrollWindow::AddClass(YVMClass* classObject)
{
    // A class that already has a row is ignored, so the owner may report the same class again, as
    // it does for every student added.
    const int32_t id = ClassId(classObject);
    if (classObject == nullptr ||
        std::any_of(m_tiles.begin(), m_tiles.end(), [id](const Tile& tile) { return tile.classId == id; }))
        return;
    Tile tile;
    tile.classId = id;
    tile.name = ClassName(classObject);
    m_tiles.push_back(tile);
    _Sort();
    Layout();
}

void YVMVoteViewClassScrollWindow::RemoveClass(YVMClass* classObject)
{
    const int32_t id = ClassId(classObject);
    m_tiles.erase(std::remove_if(m_tiles.begin(), m_tiles.end(), [id](const Tile& tile) { return tile.classId == id; }),
                  m_tiles.end());
    // A selection must not outlive its row, or activating it would ask for a class that is gone.
    if (m_nSelected == id)
        m_nSelected = -1;
    Layout();
}

void YVMVoteViewClassScrollWindow::RenameClass(YVMClass* classObject)
{
    const int32_t id = ClassId(classObject);
    // The selection is kept by class id, so it stays with the class when the new name moves its
    // row.
    for (Tile& tile : m_tiles)
        if (tile.classId == id)
            tile.name = ClassName(classObject);
    _Sort();
    Layout();
}

void YVMVoteViewClassScrollWindow::Select(int32_t classId)
{
    // Takes an id, not a row number, and does not check that a row has it; -1 clears the
    // selection.
    m_nSelected = classId;
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(0, nullptr);
}

void YVMVoteViewClassScrollWindow::Layout()
{
    if (m_pWindow == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    const float imageWidth = m_image.IsNull() ? 0.0f : static_cast<float>(m_image->GetWidth());
    float bottom = 0;
    for (size_t i = 0; i < m_tiles.size(); ++i)
    {
        Tile& tile = m_tiles[i];
        // Rows stand 10 apart, with 10 above the first: at a height of 52 the tops are 10, 72 and
        // 134.
        const float top = (m_fTileHeight + 10) * i + 10;
        tile.tile = YOSRECT{10, top, width - 10, top + m_fTileHeight};
        tile.image = YOSRECT{30, top, imageWidth + 10, top + m_fTileHeight};
        // The text starts 20 to the right of the picture, which OnWindowDraw places from 20 to 20
        // + its width.
        tile.text = YOSRECT{imageWidth + 40, top, width - 10, top + m_fTileHeight};
        bottom = tile.tile.bottom;
    }
    // With two rows 52 high the last one ends at 124 and the content is 134 high. An empty list
    // gets height 0, so that nothing is left to scroll.
    m_pWindow->SetContentSize(0, m_tiles.empty() ? 0 : bottom + 10);
    m_pWindow->Invalidate(0, nullptr);
}

void YVMVoteViewClassScrollWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender == m_pWindow)
        Layout();
}

bool YVMVoteViewClassScrollWindow::_Press(float x, float y)
{
    // Uses the areas from the last Layout. False means that no row was hit and the selection is
    // unchanged.
    for (const Tile& tile : m_tiles)
        if (InRect(x, y, tile.image) || InRect(x, y, tile.text))
        {
            Select(tile.classId);
            return true;
        }
    return false;
}

void YVMVoteViewClassScrollWindow::OnWindowMouseDown(YWSWindow* sender, uint8_t, float x, float y, int32_t,
                                                     int32_t, int32_t, int32_t, uint32_t)
{
    if (sender != m_pWindow)
        return;
    // Without the focus the arrow keys and Escape would not come to this list after a click.
    m_pWindow->SetFocus();
    _Press(x, y);
}

void YVMVoteViewClassScrollWindow::OnWindowGroup163Code4(YWSWindow* sender, uint8_t, float x, float y, int32_t,
                                                         int32_t, int32_t, int32_t, uint32_t)
{
    if (sender != m_pWindow)
        return;
    // The row is selected first, because the owner's OnClassActivated reads the selected id back
    // from this list.
    _Press(x, y);
    if (m_nSelected != -1 && m_pOwner != nullptr)
        m_pOwner->OnClassActivated();
}

void YVMVoteViewClassScrollWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    // The list has the focus while the dialog shows it: Escape is the dialog's.
    if (sender == m_pWindow && key == YWS_KEY_ESCAPE && m_pOwner != nullptr)
    {
        m_pOwner->OnClassListEscape();
        return;
    }
    // The arrow keys move an existing selection only; with nothing selected they do nothing.
    if (sender != m_pWindow || m_nSelected == -1 || (key != kKeyUp && key != kKeyDown))
        return;
    for (size_t i = 0; i < m_tiles.size(); ++i)
    {
        if (m_tiles[i].classId != m_nSelected)
            continue;
        // There is no wrapping: Up on the first row and Down on the last leave the selection where
        // it is.
        if (key == kKeyUp && i > 0)
            Select(m_tiles[i - 1].classId);
        else if (key == kKeyDown && i + 1 < m_tiles.size())
            Select(m_tiles[i + 1].classId);
        return;
    }
}

void YVMVoteViewClassScrollWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                                int32_t right, int32_t bottom)
{
    if (sender != m_pWindow || graphics == nullptr)
        return;
    graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom), 0xFFFFFFFF);
    const YDKString font = YDKGetDefaultFontName();
    for (const Tile& tile : m_tiles)
    {
        const YOSRECT& r = tile.tile;
        graphics->FillRectangle(r.left, r.top, r.right, r.bottom,
                                tile.classId == m_nSelected ? kSelectedFill : kTileFill);
        // One less on the right and at the bottom keeps the outline inside the filled tile.
        graphics->DrawRectangle(r.left, r.top, r.right - 1, r.bottom - 1, kTileOutline, 1, 0, 0);
        graphics->SetAntialias(1);
        graphics->DrawText(tile.name.c_str(), tile.text.left, tile.text.top, tile.text.right, tile.text.bottom,
                           font.GetBuffer(), 24, 0, YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS,
                           YGS_TEXT_ALIGN_LEFT | YGS_TEXT_ALIGN_VCENTER, kTitleColor);
        if (!m_image.IsNull())
        {
            const float iw = static_cast<float>(m_image->GetWidth()), ih = static_cast<float>(m_image->GetHeight());
            // The sum of the two edges is 30 + width + 10, so x is always 20, whatever the
            // picture's width. Taking the smaller and larger edge does not change the sum.
            const float x = (std::min(tile.image.left, tile.image.right) + std::max(tile.image.left, tile.image.right) -
                             iw) * 0.5f;
            // Centred in the row: for a row from 10 to 62 and a picture 32 high, y is (72 - 32) /
            // 2 = 20 and the picture ends at 52.
            const float y = (r.top + r.bottom - ih) * 0.5f;
            graphics->DrawImageScaled(m_image, x, y, x + iw, y + ih);
        }
    }
}

// ---- the class window

YVMVoteViewClassWindow::YVMVoteViewClassWindow(YVMVoteViewManager* manager) : m_manager(manager)
{
    // The ids are needed when _BuildChildren creates the buttons. Close gives them back, also when
    // the dialog could not be made.
    if (!g_oWindowSystem.IsNull())
        for (uint16_t& id : m_nIds)
            id = g_oWindowSystem->CreateId();
    if (g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowTable->CreateDialog(YVM_ATTENDANCE_LAYOUT, 0, 0, 1024, 768, kClassDialogStyle, kClassDialogFlags, nullptr,
                                      &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The class window cannot be made");
        return;
    }
    m_pWindow->SetText(yvmwindows::ModuleText(L"STR_ATTENDANCE"));
    m_pWindow->SetMinimumSize(1024.0f / 3, 256);
    // 1024 x 768 where the screen has room, else most of the screen.
    YOSRECT monitor{0, 0, 1280, 1024};
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor);
    // A monitor of 1920 x 1080 gives the full 1024 x 768; one of 1024 x 768 gives about 922 x 653.
    // The rectangle set above serves when the monitor cannot be asked.
    m_pWindow->SetSize(std::min(1024.0f, 0.9f * (monitor.right - monitor.left)),
                       std::min(768.0f, 0.85f * (monitor.bottom - monitor.top)));
    YDKPtr<YGSBitmapImage> icon;
    if (YDKGetImage(L"IMAGE_TAKE_ATTENDANCE", &icon))
        m_pWindow->SetIcon(icon);
    // Has to exist before the command is registered, as HandleCommand refuses the command without
    // it.
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    // The children come before both registrations below: AddCallback on the manager reports the
    // classes at once, and they would be lost without a class list to take them.
    _BuildChildren();
    m_pWindow->AddCallback(m_pListener);
    if (!m_manager.IsNull())
    {
        // Tells every class, the receiver and the active class at once.
        m_manager->AddCallback(this);
        m_bRegistered = true;
    }
    // Only the system program's process has a command manager.
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&m_commands) && !m_commands.IsNull() &&
        !m_commands->RegisterCommand(YVM_ATTENDANCE_COMMAND, this))
        m_commands.Release();
    // The manager's first reports may have changed the page, so the buttons are set once more from
    // the list now visible.
    _UpdateShowState();
    OnWindowSize(m_pWindow);
}

YVMVoteViewClassWindow::~YVMVoteViewClassWindow()
{
    Close();
}

void YVMVoteViewClassWindow::Close()
{
    // The sources of calls are cut off first, the manager and then the command, so that none
    // arrives while the children are being released.
    if (m_bRegistered && !m_manager.IsNull())
        m_manager->RemoveCallback(this);
    m_bRegistered = false;
    // The constructor keeps m_commands only when its registration succeeded, so a command that
    // belongs to someone else is not removed here.
    if (!m_commands.IsNull())
        m_commands->UnregisterCommand(YVM_ATTENDANCE_COMMAND);
    m_commands.Release();
    if (m_pEvents != nullptr)
    {
        // A call that HandleCommand has posted holds its own reference to this object and tests
        // m_pWindow, so it finds no window to show if it runs after this.
        m_pEvents->Release();
        m_pEvents = nullptr;
    }
    for (YDKPtr<YWSWindow>& button : m_buttons)
        button.Release();
    for (Faces& faces : m_faces)
        faces = Faces();
    m_students.Release();
    m_classes.Release();
    m_panel.Release();
    m_connection.Release();
    // As with the window below, the listener goes before the last reference does.
    if (!m_content.IsNull())
        m_content->RemoveCallback(m_pListener, 1);
    m_content.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    // Each released id is set to YWS_ID_NONE, so a second Close, such as the one from the
    // destructor, does not release it again.
    if (!g_oWindowSystem.IsNull())
        for (uint16_t& id : m_nIds)
            if (id != YWS_ID_NONE)
                g_oWindowSystem->ReleaseId(id), id = YWS_ID_NONE;
    m_manager.Release();
}

YOSBOOL YVMVoteViewClassWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YOSInterface*>(this), id, out);
}

void YVMVoteViewClassWindow::_BuildChildren()
{
    // Without the content window there are no lists and no buttons; the other methods test for
    // each of them.
    if (g_oWindowFactory.IsNull() || !m_pWindow->GetControl(kContent, 1, &m_content) || m_content.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The class window has no %ls", kContent);
        return;
    }
    m_content->AddCallback(m_pListener);
    YDKPtr<YGSBitmapImage> present, absent;
    YDKGetImage(L"IMAGE_STUDENT_ATTENDANCE", &present);
    YDKGetImage(L"IMAGE_STUDENT_ATTENDANCE_ABSENT", &absent);
    // Only the picture for present students is required; the list is also made when the one for
    // absent students is missing.
    if (!present.IsNull())
        m_students.Attach(new YVMVoteViewStudentScrollWindow(m_content, present, absent, this));
    else
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"IMAGE_STUDENT_ATTENDANCE is missing: no student list");
    if (!m_students.IsNull())
    {
        // Escape in the student list hides the whole window. The lambda holds no reference to this
        // object, which lets go of the list in Close before its own window.
        m_students->SetOnEscape([this] { m_pWindow->Show(0); });
        if (m_students->GetWindow() != nullptr)
            m_students->GetWindow()->Show(0);
    }
    m_classes.Attach(new YVMVoteViewClassScrollWindow(m_content, this));
    // Both lists start hidden because _Refresh changes the page only when the list it wants is not
    // visible. Its call at the end then shows the right one.
    if (m_classes->GetWindow() != nullptr)
        m_classes->GetWindow()->Show(0);
    std::vector<std::wstring> labels;
    // The override labels are used only when there is exactly one for each button; otherwise all
    // of them are ignored.
    for (uint32_t i = 0; i < kButtons; ++i)
        labels.emplace_back(LabelOverrides().size() == kButtons ? LabelOverrides()[i].c_str()
                                                                : yvmwindows::ModuleText(kButtonTexts[i]));
    // The common width depends on every label, so the labels are collected before the first button
    // is created.
    m_fButtonWidth = ButtonWidthFor(labels);
    for (uint32_t i = 0; i < kButtons; ++i)
    {
        g_oWindowFactory->CreateButtonWindow(kButtonNames[i], 0, 0, m_fButtonWidth, kButtonHeight, kClassButtonStyle, 0,
                                             m_content, m_nIds[i], labels[i].c_str(), &m_buttons[i]);
        _MakeFaces(i, labels[i].c_str());
    }
    // The mobile students' panel: the module's factory, or the root's in a
    // process that holds the vote view's code twice (the tests).
    YDKPtr<YVMVoteViewFactory> factory = g_oVoteViewFactory;
    if (factory.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YVMVoteViewFactory, reinterpret_cast<void**>(factory.Receive()));
    if (factory.IsNull() || !factory->CreateClassConnectionWindow(0, 0, m_content, &m_connection) ||
        m_connection.IsNull() || !m_connection->GetWindow(&m_panel) || m_panel.IsNull())
    {
        YDK_LOG(YOS_LOG_TRACE, m_pWindow, L"No class connection panel: the student list takes the whole width");
        m_connection.Release();
        m_panel.Release();
    }
    else
        m_panel->Show(0);
    // The window gets its layout and place while the panel and both lists are still hidden;
    // _Refresh then shows the page.
    _Layout();
    yvmwindows::CenterOnMonitor(m_pWindow);
    _Refresh();
}

bool YVMVoteViewClassWindow::_IsActive(YVMClass* classObject)
{
    YDKPtr<YVMClass> active;
    // Compares ids, so the answer does not depend on getting the same object pointer from the
    // manager.
    return classObject != nullptr && !g_oVoteManager.IsNull() && g_oVoteManager->GetActiveClass(&active) &&
           !active.IsNull() && ClassId(active) == ClassId(classObject);
}

int32_t YVMVoteViewClassWindow::_Attendance(YVMStudent* student, YVMClass* classObject)
{
    // A read that fails gives NONE, while a value that was read but is out of range gives ABSENT
    // below.
    int32_t value = YVM_ATTENDANCE_NONE;
    if (student == nullptr || classObject == nullptr || g_oSystem.IsNull() ||
        !student->GetAttendance(g_oSystem->GetLocalTime(), classObject, &value))
        return YVM_ATTENDANCE_NONE;
    // Anything else read from the database counts as absent.
    return value >= YVM_ATTENDANCE_NONE && value <= YVM_ATTENDANCE_EXCUSED ? value : YVM_ATTENDANCE_ABSENT;
}

void YVMVoteViewClassWindow::_Refresh()
{
    if (m_students.IsNull() || m_classes.IsNull())
        return;
    YWSWindow* students = m_students->GetWindow();
    YWSWindow* classes = m_classes->GetWindow();
    YDKPtr<YVMClass> active;
    const bool hasActive = !g_oVoteManager.IsNull() && g_oVoteManager->GetActiveClass(&active) && !active.IsNull();
    if (hasActive)
    {
        // Only a real change of page shows and hides anything. A further call with the same page
        // leaves the visible windows alone.
        if (students != nullptr && !students->IsVisible())
        {
            students->Show(1);
            if (classes != nullptr)
                classes->Show(0);
            // The whole poll at once: the panel shows current facts, not
            // those of its last tick while hidden.
            if (!m_connection.IsNull())
                m_connection->Refresh();
            if (!m_panel.IsNull())
                m_panel->Show(1);
        }
        // Set on every call, not only when the page changes, so that a renamed active class gets
        // its new title.
        m_title = ClassName(active);
    }
    else if (classes != nullptr && !classes->IsVisible())
    {
        classes->Show(1);
        if (students != nullptr)
            students->Show(0);
        if (!m_panel.IsNull())
            m_panel->Show(0);
    }
    // Has to follow the switch above, because the buttons are derived from which list is visible.
    _UpdateShowState();
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(0, nullptr);
    if (!m_content.IsNull())
        m_content->Invalidate(0, nullptr);
}

void YVMVoteViewClassWindow::_FillStudents()
{
    // Adds the active class's students without clearing the list; OnClassChanged empties it before
    // it calls this.
    if (m_students.IsNull() || g_oVoteManager.IsNull())
        return;
    YDKPtr<YVMClass> active;
    if (!g_oVoteManager->GetActiveClass(&active) || active.IsNull())
        return;
    YDKPtr<YOSList> list;
    YDKPtr<YOSEnumeration> each;
    if (!active->GetStudents(&list) || list.IsNull() || !list->CreateEnumeration(&each) || each.IsNull())
        return;
    while (each->HasMore())
    {
        YOSInterface* item = nullptr;
        each->GetNext(&item);
        // The cast is unchecked and relies on the class's student list holding nothing but
        // students.
        auto* student = static_cast<YVMStudent*>(item);
        if (student == nullptr)
            continue;
        YDKPtr<YOSString> name;
        GetStudentDisplayName(student, &name);
        int32_t handset = -1;
        // A student without a handset is passed on as -1, whatever a failed call may have written.
        if (!active->GetHandsetID(student, &handset))
            handset = -1;
        const int32_t attendance = _Attendance(student, active);
        // The list knows only here or not here: present and tardy count as here, while none,
        // absent and excused do not.
        m_students->AddStudent(static_cast<uint32_t>(StudentId(student)), handset, yvmwindows::Text(name).c_str(),
                               attendance == YVM_ATTENDANCE_PRESENT || attendance == YVM_ATTENDANCE_TARDY,
                               student->IsHidden() != 0);
    }
}

void YVMVoteViewClassWindow::_UpdateAttendanceButtons()
{
    const bool studentsShown =
        !m_students.IsNull() && m_students->GetWindow() != nullptr && m_students->GetWindow()->IsVisible();
    // Another kind of assessment in progress does not bring up the stop button: both the state and
    // the type have to fit.
    const bool running = !m_manager.IsNull() && m_manager->GetAssessmentState() != YVM_ASSESSMENT_IDLE &&
                         m_manager->GetAssessmentType() == YVM_ASSESSMENT_ATTENDANCE;
    const bool stopShown = running && studentsShown;
    if (!m_buttons[kStopAttendance].IsNull())
        m_buttons[kStopAttendance]->Show(stopShown ? 1 : 0);
    if (!m_buttons[kTakeAttendance].IsNull())
    {
        // At most one of the two buttons shows, and neither does on the class page. While an
        // attendance runs on the student page, Stop takes the place of Take.
        m_buttons[kTakeAttendance]->Show(studentsShown && !stopShown ? 1 : 0);
        // Visible and enabled are separate: on the student page the button stays in sight but grey
        // while the manager cannot take attendance.
        _EnableButton(kTakeAttendance, !m_manager.IsNull() && m_manager->CanTakeAttendance());
    }
}

void YVMVoteViewClassWindow::_UpdateShowState()
{
    const bool classesShown =
        !m_classes.IsNull() && m_classes->GetWindow() != nullptr && m_classes->GetWindow()->IsVisible();
    const bool studentsShown =
        !m_students.IsNull() && m_students->GetWindow() != nullptr && m_students->GetWindow()->IsVisible();
    // Start and Close belong to the class page, End and OK to the student page. As one page shows
    // at a time, OK and Close can share one place.
    for (uint32_t i : {kStartClass, kClose})
        if (!m_buttons[i].IsNull())
            m_buttons[i]->Show(classesShown ? 1 : 0);
    for (uint32_t i : {kEndClass, kOk})
        if (!m_buttons[i].IsNull())
            m_buttons[i]->Show(studentsShown ? 1 : 0);
    _UpdateAttendanceButtons();
    _Layout();
}

void YVMVoteViewClassWindow::_FocusShownList()
{
    // The array holds null for a list that was not made, and the loop passes over it. The first
    // visible list gets the focus.
    for (YWSWindow* list : {m_classes.IsNull() ? nullptr : m_classes->GetWindow(),
                            m_students.IsNull() ? nullptr : m_students->GetWindow()})
        if (list != nullptr && list->IsVisible())
        {
            list->SetFocus();
            return;
        }
}

void YVMVoteViewClassWindow::_Layout()
{
    if (m_content.IsNull())
        return;
    float width = 0, height = 0;
    m_content->GetClientSize(&width, &height);
    // The lists lie between a title strip of 66 and a button strip of 102: a content height of 768
    // gives a list from 66 to 666.
    const float listHeight = std::max(0.0f, height - 168);
    const float listWidth = std::max(0.0f, width - 30);
    // Centres the button in its strip: at a height of 768 it goes from 692 to 742. The lower limit
    // of 0 above keeps a very small window from giving a list a negative size.
    const float buttonTop = height - 102 + (102 - kButtonHeight) / 2;
    if (!m_classes.IsNull() && m_classes->GetWindow() != nullptr)
        m_classes->GetWindow()->SetBounds(15, 66, listWidth, listHeight);
    // Without the panel the student list takes the whole width.
    float studentWidth = listWidth;
    if (!m_panel.IsNull())
    {
        // With a content width of 1024 the class list is 994 wide. The student list gets 994 - 320
        // - 15 = 659 and ends at 674, and the panel starts 15 further on, at 689.
        studentWidth = std::max(0.0f, listWidth - kPanelWidth - kPanelGap);
        m_panel->SetBounds(width - 15 - kPanelWidth, 66, kPanelWidth, listHeight);
    }
    if (!m_students.IsNull() && m_students->GetWindow() != nullptr)
        m_students->GetWindow()->SetBounds(15, 66, studentWidth, listHeight);
    // The title ends where the full list area ends, also when the panel takes part of that width.
    m_titleRect.right = 15 + listWidth;
    if (!m_buttons[kStartClass].IsNull())
        m_buttons[kStartClass]->Move(15 + (listWidth - m_fButtonWidth) / 2, buttonTop);
    const float right = 15 + listWidth;
    // Right-aligned with the list. At a width of 1024 and buttons 120 wide, OK and Close stand at
    // 889 and the end button at 754, which leaves a gap of 15.
    for (uint32_t i : {kOk, kClose})
        if (!m_buttons[i].IsNull())
            m_buttons[i]->Move(right - m_fButtonWidth, buttonTop);
    if (!m_buttons[kEndClass].IsNull())
        m_buttons[kEndClass]->Move(right - 2 * m_fButtonWidth - 15, buttonTop);
    // Both get the same place, since _UpdateAttendanceButtons shows at most one of them.
    for (uint32_t i : {kTakeAttendance, kStopAttendance})
        if (!m_buttons[i].IsNull())
            m_buttons[i]->Move(15, buttonTop);
}

std::vector<std::wstring>& YVMVoteViewClassWindow::LabelOverrides()
{
    // Shared by all windows of the process and read once in _BuildChildren, so new labels take
    // effect only for a window built afterwards.
    static std::vector<std::wstring> labels;
    return labels;
}

void YVMVoteViewClassWindow::SetButtonLabels(std::vector<std::wstring> labels)
{
    LabelOverrides() = std::move(labels);
}

float YVMVoteViewClassWindow::ButtonWidthFor(const std::vector<std::wstring>& labels)
{
    // One width for all: the widest label at size 16 with its margins, capped.
    float widest = 0;
    for (const std::wstring& label : labels)
        widest = std::max(widest, MeasureWidth(label.c_str(), 16));
    // A widest label of 90 gives buttons 110 wide; one of 300 is held at 233, and its text is then
    // cut to fit the face.
    return std::min(widest + 20, kButtonMaxWidth);
}

bool YVMVoteViewClassWindow::MakeButtonFace(const wchar_t* label, float width, float height, uint32_t top,
                                            uint32_t bottom, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // Rounded up to whole pixels, so that a width of 110.2 gives a face of 111 and not one too
    // narrow for the button.
    const int32_t w = static_cast<int32_t>(std::ceil(width)), h = static_cast<int32_t>(std::ceil(height));
    if (g_oGraphicsFactory.IsNull() || w <= 0 || h <= 0)
        return false;
    // Sized to the face, the kit cuts a label too wide with an ellipsis.
    YDKPtr<YGSBitmapImage> text;
    const YDKString font = YDKGetDefaultFontName();
    if (!YDKRenderText(nullptr, label != nullptr ? label : L"", font.GetBuffer(), 16, 0xFF000000, 0, w, h, &text) ||
        text.IsNull())
        return false;
    YDKPtr<YGSBitmapImage> face;
    YDKPtr<YGSGraphics> graphics;
    if (!g_oGraphicsFactory->CreateBitmapImageFromData(uint32_t(w), uint32_t(h), nullptr, &face) || face.IsNull() ||
        !g_oGraphicsFactory->CreateImageGraphics(face, &graphics) || graphics.IsNull())
        return false;
    // Draws the shading as one-pixel rows. At a height of 50, row 0 has the top colour and row 49
    // the bottom one; a channel going from 200 to 100 is 200 - 100 * 24 / 49 = 152 in row 24.
    // Signed numbers let a channel fall as well as rise, and the lower limit of 1 avoids a
    // division by zero for a face one pixel high.
    for (int32_t y = 0; y < h; ++y)
    {
        auto channel = [&](int shift) {
            const int32_t a = int32_t((top >> shift) & 0xFF), b = int32_t((bottom >> shift) & 0xFF);
            return uint32_t(a + (b - a) * y / std::max(1, h - 1)) & 0xFF;
        };
        // The alpha is forced to full, so only the lower three bytes of the two colours count.
        graphics->FillRectangle(0, float(y), float(w), float(y + 1),
                                0xFF000000u | (channel(16) << 16) | (channel(8) << 8) | channel(0));
    }
    // The text comes last, or the rows would paint over it.
    graphics->DrawImageScaled(text, 0, 0, float(w), float(h));
    // The drawing reaches the image when the graphics goes.
    graphics.Release();
    *out = face.Detach();
    return true;
}

void YVMVoteViewClassWindow::_MakeFaces(uint32_t index, const wchar_t* label)
{
    Faces& faces = m_faces[index];
    YWSWindow* button = m_buttons[index];
    if (button == nullptr ||
        !MakeButtonFace(label, m_fButtonWidth, kButtonHeight, kFaceLight, kFaceDark, &faces.normal))
    {
        // No face: the window system draws the label alone.
        YDK_LOG(YOS_LOG_TRACE, m_pWindow, L"No face for the button %ls", kButtonNames[index]);
        return;
    }
    // The pressed face turns the shading upside down, and the hovered one is evenly light. Only
    // the normal face is required; _EnableButton also takes it as the sign that the button has
    // faces at all.
    MakeButtonFace(label, m_fButtonWidth, kButtonHeight, kFaceDark, kFaceLight, &faces.pressed);
    MakeButtonFace(label, m_fButtonWidth, kButtonHeight, kFaceLight, kFaceLight, &faces.hover);
    YDKCreateGrayscaleImage(faces.normal, &faces.disabled);
    button->SetImages(faces.normal, faces.pressed, nullptr, faces.hover);
}

void YVMVoteViewClassWindow::_EnableButton(uint32_t index, bool enable)
{
    YWSWindow* button = m_buttons[index];
    if (button == nullptr)
        return;
    // The window is switched on every call, but the faces are exchanged only when the state
    // differs from the one remembered, as this runs on each update of the buttons.
    button->Enable(enable ? 1 : 0);
    Faces& faces = m_faces[index];
    if (faces.enabled == enable || faces.normal.IsNull())
        return;
    faces.enabled = enable;
    // Pressed and hovered faces would tell of a click that does nothing.
    if (enable)
        button->SetImages(faces.normal, faces.pressed, nullptr, faces.hover);
    else
        button->SetImages(faces.disabled, faces.disabled, faces.disabled, faces.disabled);
}

bool YVMVoteViewClassWindow::HandleCommand(const wchar_t* name)
{
    // Without the event manager, as after Close, the command is refused, because nothing could
    // carry it to the GTK thread.
    if (name == nullptr || std::wstring(name) != YVM_ATTENDANCE_COMMAND || m_pEvents == nullptr)
        return false;
    // The command manager may call on its bus thread; GTK wants its own.
    Retain();
    // The reference taken above belongs to the posted call and keeps the object alive until the
    // lambda has run. The lambda gives it back at its end, so it must not return early without
    // doing so.
    const int32_t call = m_pEvents->PostCall(
        [](void* argument) -> uint32_t {
            auto* self = static_cast<YVMVoteViewClassWindow*>(argument);
            self->m_shownOn = std::this_thread::get_id();
            if (self->m_pWindow != nullptr)
            {
                self->m_pWindow->Show(1);
                self->m_pWindow->Raise();
                // The keys go to the list shown, so that Escape closes the
                // window without a click into it first.
                self->_FocusShownList();
            }
            self->Release();
            return 0;
        },
        this);
    // A call that was not posted never runs its lambda, so its reference is returned here.
    if (call == -1)
        Release();
    return call != -1;
}

void YVMVoteViewClassWindow::OnEvent(YOSEvent* event)
{
    // The event manager looks at each event first; what it does not take goes on to the base
    // class.
    if (event != nullptr && m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YVMVoteViewClassWindow::OnStudentClicked(YWSWindow*, uint32_t studentId)
{
    if (m_students.IsNull() || g_oVoteManager.IsNull() || g_oSystem.IsNull())
        return;
    YDKPtr<YVMStudent> student;
    YDKPtr<YVMClass> active;
    if (!g_oVoteManager->GetStudent(static_cast<int32_t>(studentId), &student) || student.IsNull() ||
        !g_oVoteManager->GetActiveClass(&active) || active.IsNull())
        return;
    // The attendance is read again from the model, not from the picture clicked. Present or tardy
    // turns into absent; none, absent and excused turn into present.
    const int32_t now = _Attendance(student, active);
    const int32_t next =
        now == YVM_ATTENDANCE_PRESENT || now == YVM_ATTENDANCE_TARDY ? YVM_ATTENDANCE_ABSENT : YVM_ATTENDANCE_PRESENT;
    // The list is not touched here: its mark changes in OnAttendanceChanged, which reads the value
    // back from the model.
    student->SetAttendance(g_oSystem->GetLocalTime(), active, next);
}

void YVMVoteViewClassWindow::OnClassActivated()
{
    if (m_classes.IsNull() || g_oVoteManager.IsNull() || m_classes->GetSelectedClassId() == -1)
        return;
    YDKPtr<YVMClass> chosen;
    // The class is looked up by id at this moment, so one that has been deleted meanwhile changes
    // nothing. The page itself switches in OnClassChanged.
    if (g_oVoteManager->GetClass(m_classes->GetSelectedClassId(), &chosen) && !chosen.IsNull())
        g_oVoteManager->SetActiveClass(chosen);
}

void YVMVoteViewClassWindow::OnClassCreated(YVMClass* classObject)
{
    // A class without students gets no row. It gets one with its first student, when
    // OnStudentAdded calls this method.
    if (!m_classes.IsNull() && StudentCount(classObject) > 0)
        m_classes->AddClass(classObject);
}

void YVMVoteViewClassWindow::OnClassDeleted(YVMClass* classObject)
{
    if (!m_classes.IsNull())
        m_classes->RemoveClass(classObject);
}

void YVMVoteViewClassWindow::OnClassRenamed(YVMClass* classObject)
{
    if (!m_classes.IsNull())
        m_classes->RenameClass(classObject);
    // The renamed class may be the active one, whose name is the title, so the title is read
    // again.
    _Refresh();
}

void YVMVoteViewClassWindow::OnClassChanged(YVMClass*)
{
    // The former class's students go first. _Refresh then sets the page and title, and
    // _FillStudents adds the new students, or none when no class is active.
    if (!m_students.IsNull())
        m_students->RemoveAllStudents();
    _Refresh();
    _FillStudents();
}

void YVMVoteViewClassWindow::OnAttendanceChanged(YVMStudent* student)
{
    if (m_students.IsNull() || g_oVoteManager.IsNull())
        return;
    YDKPtr<YVMClass> active;
    if (!g_oVoteManager->GetActiveClass(&active) || active.IsNull())
        return;
    // The value is taken for the active class, since the callback names only the student.
    const int32_t value = _Attendance(student, active);
    m_students->SetStudentFlag(static_cast<uint32_t>(StudentId(student)),
                               value == YVM_ATTENDANCE_PRESENT || value == YVM_ATTENDANCE_TARDY);
}

void YVMVoteViewClassWindow::OnStudentAdded(YVMStudent*, YVMClass* classObject)
{
    // The whole list of the active class is gone through again, so AddStudent also gets the ids of
    // students added earlier.
    if (_IsActive(classObject))
        _FillStudents();
    // Adds the row of a class that was empty until now; AddClass ignores it for a class that
    // already has one.
    OnClassCreated(classObject);
}

void YVMVoteViewClassWindow::OnStudentRemoved(YVMStudent* student, YVMClass* classObject)
{
    if (!m_students.IsNull() && _IsActive(classObject))
    {
        m_students->RemoveStudent(static_cast<uint32_t>(StudentId(student)));
        // An active class that loses its last student is ended, which brings back the class list.
        if (m_students->GetStudentCount() == 0 && !g_oVoteManager.IsNull())
            g_oVoteManager->SetActiveClass(nullptr);
    }
    // Runs for any class, active or not: an empty one loses its row, the counterpart of the rule
    // in OnClassCreated.
    if (!m_classes.IsNull() && StudentCount(classObject) == 0)
        m_classes->RemoveClass(classObject);
}

void YVMVoteViewClassWindow::OnStudentChanged(YVMStudent* student)
{
    if (m_students.IsNull() || student == nullptr)
        return;
    const uint32_t id = static_cast<uint32_t>(StudentId(student));
    YDKPtr<YOSString> name;
    GetStudentDisplayName(student, &name);
    m_students->SetStudentName(id, yvmwindows::Text(name).c_str());
    YDKPtr<YVMClass> active;
    int32_t handset = -1;
    // A handset number belongs to a student within a class, so it is read from the active class.
    // Without one, only the name is updated.
    if (!g_oVoteManager.IsNull() && g_oVoteManager->GetActiveClass(&active) && !active.IsNull())
    {
        if (!active->GetHandsetID(student, &handset))
            handset = -1;
        m_students->SetHandsetId(id, handset);
    }
}

void YVMVoteViewClassWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender != m_pWindow)
        return;
    _Layout();
    m_pWindow->Invalidate(0, nullptr);
}

void YVMVoteViewClassWindow::OnWindowGroup160Code6(YWSWindow* sender)
{
    if (sender != m_pWindow)
        return;
    // Depends on whether the window is now visible: if so it is centred again, and if not, a
    // running attendance is stopped, whether OK, Close or Escape hid the window.
    _UpdateShowState();
    if (m_pWindow->IsVisible())
        yvmwindows::CenterOnMonitor(m_pWindow);
    else if (!m_manager.IsNull())
        m_manager->StopAttendance();
}

void YVMVoteViewClassWindow::OnWindowClose(YWSWindow* sender, uint8_t* answer)
{
    if (sender != m_pWindow)
        return;
    // The window is only hidden, so that the attendance command can show it again with its lists
    // still filled; Close is what destroys it.
    m_pWindow->Show(0);
    if (answer != nullptr)
        *answer = 1;
}

void YVMVoteViewClassWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    // Covers the key when the dialog itself has it. While a list has the focus, Escape comes
    // through OnClassListEscape or the student list's own handler instead.
    if (sender == m_pWindow && key == YWS_KEY_ESCAPE)
        m_pWindow->Show(0);
}

void YVMVoteViewClassWindow::OnClassListEscape()
{
    if (m_pWindow != nullptr)
        m_pWindow->Show(0);
}

void YVMVoteViewClassWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                          int32_t)
{
    // Draws only the content window's background; the lists paint themselves.
    if (m_content.IsNull() || sender != m_content || graphics == nullptr)
        return;
    float width = 0, height = 0;
    m_content->GetClientSize(&width, &height);
    const uint32_t panel = g_oWindowSystem.IsNull() ? 0xFFF0F0F0 : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
    graphics->FillRectangle(0, 0, width, height, panel);
    const bool studentsShown =
        !m_students.IsNull() && m_students->GetWindow() != nullptr && m_students->GetWindow()->IsVisible();
    // Round the list shown; the panel beside the students draws its own.
    float listWidth = std::max(0.0f, width - 30);
    if (studentsShown && !m_panel.IsNull())
        listWidth = std::max(0.0f, listWidth - kPanelWidth - kPanelGap);
    // The frame lies one pixel outside the list that _Layout puts at 15, 66. The widths and
    // heights repeat its numbers, so a change there has to be made here too.
    graphics->DrawRectangle(14, 65, 15 + listWidth + 1, 66 + std::max(0.0f, height - 168) + 1, kListOutline, 1, 0, 0);
    // The class name is the title only on the student page, so an old name left in m_title does
    // not show above the class list.
    const std::wstring title = studentsShown ? m_title : std::wstring(yvmwindows::ModuleText(L"STR_CHOOSE_CLASS_TITLE"));
    graphics->SetAntialias(1);
    YDKDrawTextAutoSize(graphics, 0, 0, title.c_str(), &m_titleRect);
}

void YVMVoteViewClassWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // Start does the same as activating a row and does nothing when no row is selected. End clears
    // the active class, and the page changes when the manager reports that.
    if (id == m_nIds[kStartClass])
        OnClassActivated();
    else if (id == m_nIds[kEndClass] && !g_oVoteManager.IsNull())
        g_oVoteManager->SetActiveClass(nullptr);
    else if ((id == m_nIds[kOk] || id == m_nIds[kClose]) && m_pWindow != nullptr)
        m_pWindow->Show(0);
    else if (id == m_nIds[kTakeAttendance] && !m_manager.IsNull())
        m_manager->StartAttendance();
    else if (id == m_nIds[kStopAttendance] && !m_manager.IsNull())
        m_manager->StopAttendance();
}
