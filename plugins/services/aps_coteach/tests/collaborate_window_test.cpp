// The teacher's collaboration window in this process on the test's X
// server, over recording tablets of both kinds behind a device manager of
// the test's own: its toolbar modes, pause and shade, the devices coming,
// going, renamed and away with their counters, closing, the temporary
// documents it keeps or deletes, the group work it saves for the gallery,
// the editor tools' mode word it gives back, and the launch command that
// opens it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "CoteachFakeDevices.h"
#include "CoteachTestSupport.h"
#include "FakeApplications.h"
#include "YCECommandManagerImpl.h"
#include "YOSFileSystem.h"
#include "YSACollaborateWindow.h"
#include "YSACollaborationFiles.h"
#include "YSACoteachLaunch.h"
#include "YSACoteachGlobals.h"
#include "YorelTestSupport.h"

using namespace coteachtest;

namespace
{
// Drives the teacher's collaboration window with fake devices and real X input. TeacherWindowTest
// replaces the application manager, device manager, clock and close question before a window
// opens, and puts them back after it has closed. A test adds devices, opens the window, acts
// through toolbar commands, clicks or posted records, and pumps the loop until the effect shows.
// The closed handler sets s_closed, which ends the wait for closing. LaunchCommandTest keeps this
// setup but lets the launcher create the window, which it then reaches through
// g_pCollaborateWindow.
yoreltest::WindowSystemServices TeacherServices()
{
    yoreltest::WindowSystemServices services = Services();
    services.services.push_back(IID_YOMEditorToolsManager);
    return services;
}

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", TeacherServices()));
::testing::Environment* const g_archiveEnvironment = ::testing::AddGlobalTestEnvironment(new ArchiveEnvironment());

// Shared by the connected fakes and static, so it outlives every device that holds its address.
coteachtest::AcceptingHandler g_handler;
using DeviceManager = coteachtest::FakeDeviceManager;

// The answer the close question gets: 4 is yes, and the tests use 8 for an answer that keeps the
// window open.
uint32_t g_nAnswer = 4;
int g_nAsked = 0;
// Takes the place of the modal box, so ConfirmClose gets its answer without a nested loop, and
// counts how often it was asked.
uint32_t Answer(YWSWindow*)
{
    ++g_nAsked;
    return g_nAnswer;
}

// A frozen clock in the order year, month, weekday, day, hour, minute, second, millisecond:
// Wednesday 5 March 2014, 09:07:03.045. The file names expected below are derived from it, so
// changing a field changes them too.
YOS_SYSTEM_TIME g_now = {2014, 3, 3, 5, 9, 7, 3, 45};

bool Exists(const std::string& path)
{
    // Follows links: a symbolic link counts as existing only while its target does.
    return ::access(path.c_str(), F_OK) == 0;
}

std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// Writes a single byte, which is no lesson but enough where a test only asks whether the file is
// deleted. An existing file loses its content.
bool Touch(const std::string& path)
{
    std::ofstream out(path);
    out << "x";
    return out.good();
}

// Returns what the command wrote to standard output. Errors go to the test's own stderr, and a
// command that cannot start gives an empty string. The GTK loop is not pumped meanwhile.
std::string Shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, read);
        ::pclose(pipe);
    }
    return output;
}

// Reads the rectangle from the screen row by row, so two results can be compared as vectors. {4,
// y, 13, y + 16} gives 9 * 16 = 144 values.
std::vector<uint32_t> Pixels(YWSWindow* window, const YOSRECT& rect)
{
    std::vector<uint32_t> pixels;
    const YOSPOINT origin = OnScreen(window, rect.left, rect.top);
    // Drawing still under way at the X server has to finish first, or the old picture would be
    // read.
    gdk_flush();
    for (int y = 0; y < static_cast<int>(rect.bottom - rect.top); ++y)
        for (int x = 0; x < static_cast<int>(rect.right - rect.left); ++x)
            pixels.push_back(yoreltest::ScreenPixel(static_cast<int>(origin.x) + x, static_cast<int>(origin.y) + y));
    return pixels;
}
// Answers the modal box the window shows, from inside its loop, by clicking
// the button as a person does once the box has stopped moving.
struct BoxAnswer
{
    // The GTK response id of the button to click.
    gint response = 0;
    std::string text;
    bool answered = false;
    // -1 matches no real position, so the first look at the box never clicks and at least two
    // looks are needed.
    int lastX = -1, lastY = -1;
    // A screenshot of the box, kept under the build folder, when named.
    std::string shot;
};
// Shared with the timer callback, which is started without user data. A test resets it before each
// box.
BoxAnswer g_box;

// Runs as a GTK timeout, also inside the modal box's own loop. TRUE keeps the timer for another
// look; FALSE removes it after the click.
gboolean AnswerBox(gpointer)
{
    GtkWidget* box = yoreltest::ShownMessageDialog();
    if (box == nullptr)
        return TRUE;
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), g_box.response);
    // A button that is not realized yet has no window, so the timer tries again.
    GdkWindow* window = button != nullptr ? gtk_widget_get_window(button) : nullptr;
    if (window == nullptr)
        return TRUE;
    GtkAllocation area;
    // The allocation is relative to the window the button is drawn in, so the window's origin on
    // the screen is added. With an origin of 300, an offset of 20 and a width of 80 the click
    // lands at x = 360.
    gtk_widget_get_allocation(button, &area);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    x += area.x + area.width / 2;
    y += area.y + area.height / 2;
    // Clicks only when the button is where it was at the previous tick. The window manager may
    // still be placing the box, and a click at the old spot would miss it.
    if (x != g_box.lastX || y != g_box.lastY)
    {
        g_box.lastX = x;
        g_box.lastY = y;
        return TRUE;
    }
    gchar* text = nullptr;
    // g_object_get hands over a copy that has to be freed, and a null text becomes an empty string
    // because std::string cannot be assigned null.
    g_object_get(box, "text", &text, nullptr);
    g_box.text = text != nullptr ? text : "";
    g_free(text);
    // Set before the click is sent, so it does not mean that the box has closed; a test that has
    // to know this also checks ShownMessageDialog.
    g_box.answered = true;
    if (!g_box.shot.empty())
        yoreltest::SaveScreen(g_box.shot, 0, 0, gdk_screen_width(), gdk_screen_height());
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    return FALSE;
}
} // namespace

// Holds the fakes and at most one teacher window at a time. A test that opens a second one closes
// the first before that.
class TeacherWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can give the process its application manager back.
        m_savedApps = g_oApplicationManager;
        m_apps.Attach(new yoreltest::FakeApplications());
        g_oApplicationManager = YDKPtr<YOSApplicationManager>(m_apps.Get());
        m_gallery = m_apps->Add(L"bus:gallery", L"");
        m_tools = m_apps->Add(L"bus:tools", L"");
        m_devices.Attach(new DeviceManager());
        YSASetCoteachDeviceManager(m_devices);
        YSASetCoteachClock([] { return g_now; });
        YSASetCoteachConfirm(&Answer);
        // The answer and the count are globals that outlive a test, so each test starts them
        // afresh.
        g_nAnswer = 4;
        g_nAsked = 0;
        YDKPtr<YOSFileSystem> files;
        YDKPtr<YOSString> full;
        // The full path of "." after changing into a folder gives that folder's real path, here
        // the temporary one and below the user's.
        ASSERT_TRUE(g_oSystem->GetFileSystem(&files) && files->ChangeDirectory(YOS_FOLDER_TEMP) &&
                    files->GetFullPath(L".", &full));
        m_temp = Narrow(full->GetBuffer());
        ASSERT_TRUE(files->ChangeDirectory(YOS_FOLDER_USER) && files->GetFullPath(L".", &full));
        m_user = Narrow(full->GetBuffer());
        // Closing a window saves group work, and with the frozen clock each save has the same base
        // name. Files left by an earlier test would push the next one to a numbered name and break
        // the exact lists expected in GroupWorkForTheGallery.
        for (const std::string& file : GroupWork())
            ::unlink((m_user + "/collaborativesessions/" + file).c_str());
    }
    void TearDown() override
    {
        // A test may end with its window open, or stop at a failed ASSERT. The window is closed
        // while the confirm answer, the clock and the devices are still in place, because closing
        // uses them.
        if (m_pWindow != nullptr)
            Close();
        YSASetCoteachDeviceManager(nullptr);
        YSASetCoteachClock(nullptr);
        YSASetCoteachConfirm(nullptr);
        m_devices.Release();
        g_oApplicationManager = m_savedApps;
        yoreltest::PumpFor(std::chrono::milliseconds(50));
    }

    // Role 1 marks the teacher's pad. The returned pointer is borrowed: the manager's list holds
    // the device, so the pointer must not be used after that list is cleared.
    ybstest::FakeTabletDevice* Add(const wchar_t* name, uint32_t id, uint32_t product = YTD_PRODUCT_WIRELESS_PAD,
                                   uint32_t role = 0)
    {
        YDKPtr<ybstest::FakeTabletDevice> device;
        device.Attach(new ybstest::FakeTabletDevice(name, product, id, 10000, 7500));
        device->mode = role;
        // The number is the position in the list: the first device added gets 0, the next 1.
        device->padNumber = static_cast<uint8_t>(m_devices->devices.size());
        device->Connect(&g_handler, nullptr);
        m_devices->devices.push_back(device);
        return device.Get();
    }
    YSACollaborateWindow* Open(const std::string& file1 = "", const std::string& file2 = "")
    {
        m_pWindow = new YSACollaborateWindow(YDKFromUTF8(file1.c_str()).c_str(), YDKFromUTF8(file2.c_str()).c_str());
        // The handler gives up the reference from new, so once s_closed is set the pointer in
        // m_pWindow is dead and has to be cleared.
        m_pWindow->SetClosedHandler(
            [](YSACollaborateWindow* window)
            {
                s_closed = true;
                window->Release();
            });
        s_closed = false;
        EXPECT_NE(m_pWindow->GetWindow(), nullptr);
        // Ready means visible, a multi view larger than 100 x 100 and one cell for each student
        // listed. With no students the cells are not looked at, or the wait would never end.
        EXPECT_TRUE(yoreltest::PumpUntil(
            [&]
            {
                YSAMultiViewWindow* view = m_pWindow->GetMultiView();
                float w = 0, h = 0;
                if (view != nullptr && view->GetWindow() != nullptr)
                    view->GetWindow()->GetClientSize(&w, &h);
                return m_pWindow->GetWindow()->IsVisible() && w > 100 && h > 100 &&
                       (view->GetStudentList().empty() || view->GetCells().size() == view->GetStudentList().size());
            }));
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        return m_pWindow;
    }
    // Closing, answered yes.
    void Close()
    {
        // Set again here because a test may have left another answer behind.
        g_nAnswer = 4;
        m_pWindow->ConfirmClose();
        EXPECT_TRUE(yoreltest::PumpUntil([] { return s_closed; }));
        // The window has been released by its handler; a pointer left here would make TearDown
        // close it a second time.
        m_pWindow = nullptr;
        yoreltest::PumpFor(std::chrono::milliseconds(50));
    }
    void Command(const wchar_t* item)
    {
        // Goes straight to the window's command handler, so the effect can be checked without a
        // mouse click or a wait for one.
        m_pWindow->OnWindowCommand(m_pWindow->GetWindow(), m_pWindow->GetItemId(item));
    }
    // The hosts by index are 0 shade, 1 mixed, 2 home and 3 select, as the cases of
    // ToolbarModesFollowTheDevices check them.
    bool HostShown(uint32_t index) { return m_pWindow->GetToolbarHostAt(index)->IsVisible() != 0; }
    std::string Temp(const std::string& name) { return m_temp + "/" + name; }
    // A missing folder gives an empty list. Names starting with a dot are skipped, which leaves
    // out "." and ".." as well.
    std::vector<std::string> GroupWork() const
    {
        std::vector<std::string> files;
        if (DIR* folder = ::opendir((m_user + "/collaborativesessions").c_str()))
        {
            while (const dirent* entry = ::readdir(folder))
                if (entry->d_name[0] != '.')
                    files.emplace_back(entry->d_name);
            ::closedir(folder);
        }
        // readdir has no fixed order. Sorted, "..._03.ink" comes before "..._03_2.ink", because
        // '.' is less than '_'.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Static because the closed handler captures nothing and runs when the window is on its way
    // out.
    static bool s_closed;
    YDKPtr<YOSApplicationManager> m_savedApps;
    YDKPtr<yoreltest::FakeApplications> m_apps;
    yoreltest::FakeApplication* m_gallery = nullptr;
    yoreltest::FakeApplication* m_tools = nullptr;
    YDKPtr<DeviceManager> m_devices;
    YSACollaborateWindow* m_pWindow = nullptr;
    std::string m_temp;
    std::string m_user;
};
bool TeacherWindowTest::s_closed = false;

// Which toolbars show for hardware pads, network tablets or both, with the
// teacher's pad never a student, and SELECT off for a list of one.
TEST_F(TeacherWindowTest, ToolbarModesFollowTheDevices)
{
    struct Case
    {
        int pads, tablets;
        uint32_t mode;
        bool shade, mixed, home, select;
    };
    // Mode 1 is pads only, 2 network tablets only and 4 both. The window itself moves on to 8
    // while choosing and 16 when zoomed, as the mixed case shows.
    const Case cases[] = {{2, 0, 1, false, false, false, true},
                          {0, 2, 2, true, false, false, true},
                          {2, 1, 4, false, true, false, true},
                          {1, 0, 1, false, false, false, true}};
    // Runs on through all cases, so no device id comes twice.
    uint32_t id = 0x300;
    for (const Case& c : cases)
    {
        // Differs for each case: 21, 2, 24 and 11.
        SCOPED_TRACE(c.mode + 10 * c.pads);
        m_devices->devices.clear();
        Add(L"Teacher", ++id, YTD_PRODUCT_WIRELESS_PAD, 1);
        for (int i = 0; i < c.pads; ++i)
            Add((L"Pad " + std::to_wstring(i)).c_str(), ++id);
        for (int i = 0; i < c.tablets; ++i)
            Add((L"Tablet " + std::to_wstring(i)).c_str(), ++id, YTD_PRODUCT_MOBILE);
        Open();
        // The teacher's pad is in neither list: the mixed case has three devices in all and two in
        // the tablet list, although four were added.
        EXPECT_EQ(m_pWindow->GetAllList().size(), static_cast<size_t>(c.pads + c.tablets));
        EXPECT_EQ(m_pWindow->GetTabletList().size(), static_cast<size_t>(c.pads));
        EXPECT_EQ(m_pWindow->GetToolbarMode(), c.mode);
        EXPECT_EQ(HostShown(0), c.shade);
        EXPECT_EQ(HostShown(1), c.mixed);
        EXPECT_EQ(HostShown(2), c.home);
        EXPECT_EQ(HostShown(3), c.select);
        EXPECT_FALSE(m_pWindow->GetConfirmWindow()->IsVisible());
        // Pads first in the mixed case.
        const auto& shown = m_pWindow->GetMultiView()->GetStudentList();
        // The mixed mode starts with the pads alone, so 2 of its 3 students are shown.
        EXPECT_EQ(shown.size(), c.mode == 4 ? static_cast<size_t>(c.pads) : m_pWindow->GetAllList().size());
        const bool one = shown.size() == 1;
        // With a single student there is nothing to choose between.
        EXPECT_EQ(m_pWindow->GetToolbarAt(3)->IsItemEnabled(m_pWindow->GetItemId(L"TOOLBAR_ITEM_SELECT")) != 0, !one);
        if (c.mode == 4)
        {
            Command(L"TOOLBAR_ITEM_ALL_DEVICES");
            EXPECT_EQ(m_pWindow->GetMultiView()->GetStudentList().size(), 3u);
            EXPECT_TRUE(m_pWindow->GetToolbarAt(1)->IsItemChecked(m_pWindow->GetItemId(L"TOOLBAR_ITEM_ALL_DEVICES")));
            EXPECT_FALSE(m_pWindow->GetToolbarAt(1)->IsItemChecked(m_pWindow->GetItemId(L"TOOLBAR_ITEM_ALL_TABLETS")));
            // Choosing: the confirm window only; OK zooms with the home toolbar.
            Command(L"TOOLBAR_ITEM_SELECT");
            EXPECT_EQ(m_pWindow->GetToolbarMode(), 8u);
            EXPECT_TRUE(m_pWindow->GetConfirmWindow()->IsVisible());
            EXPECT_FALSE(HostShown(3));
            // OK stays off until a cell is picked.
            EXPECT_FALSE(m_pWindow->GetOkButton()->IsEnabled());
            // Hands the selection window a press 5 pixels inside the top left corner of the third
            // cell, without moving the real pointer.
            m_pWindow->GetMultiView()->OnWindowMouseDown(
                m_pWindow->GetMultiView()->GetSelectionWindow(), YWS_BUTTON_LEFT,
                m_pWindow->GetMultiView()->GetCells()[2].view.left + 5,
                m_pWindow->GetMultiView()->GetCells()[2].view.top + 5, 0, 0, 0, 0, 0);
            EXPECT_TRUE(m_pWindow->GetOkButton()->IsEnabled());
            m_pWindow->OnShowSelection();
            EXPECT_EQ(m_pWindow->GetToolbarMode(), 16u);
            EXPECT_TRUE(HostShown(2));
            EXPECT_TRUE(HostShown(3));
            EXPECT_EQ(m_pWindow->GetMultiView()->GetStudentList().size(), 1u);
            // Home leaves the zoom for the mixed mode and brings back the list it was chosen from,
            // all three devices, not the pads it started with.
            Command(L"TOOLBAR_ITEM_HOME");
            EXPECT_EQ(m_pWindow->GetToolbarMode(), 4u);
            EXPECT_EQ(m_pWindow->GetMultiView()->GetStudentList().size(), 3u);
        }
        Close();
    }
}

// Pause from the toolbar's pause button: every device collaborating with
// state 3 and a new picture; again: 1 or 2 by whether the view shows.
TEST_F(TeacherWindowTest, PauseAndShade)
{
    Add(L"Teacher", 0x401, YTD_PRODUCT_WIRELESS_PAD, 1);
    std::vector<ybstest::FakeTabletDevice*> students = {Add(L"Pad A", 0x402), Add(L"Pad B", 0x403),
                                                        Add(L"Tablet C", 0x404, YTD_PRODUCT_MOBILE),
                                                        Add(L"Tablet D", 0x405, YTD_PRODUCT_MOBILE)};
    Open();
    // Device 0 is the teacher's pad, which is never told to collaborate.
    EXPECT_TRUE(m_devices->devices[0]->EnableCalls().empty());
    for (auto* student : students)
    {
        ASSERT_FALSE(student->EnableCalls().empty());
        // The first call a student's device gets already turns collaborating on.
        EXPECT_EQ(student->EnableCalls().front().mask, YTD_FLAG_COLLABORATING);
        EXPECT_EQ(student->EnableCalls().front().set, 1u);
    }
    // The mixed mode shows the pads: the tablets' views are hidden.
    EXPECT_EQ(students[0]->EnableCalls().back().collaborateState, 1u);
    // State 1 is a student whose view shows, 2 one whose view is hidden.
    EXPECT_EQ(students[2]->EnableCalls().back().collaborateState, 2u);

    YWSWindow* host = m_pWindow->GetToolbarHost();
    const YOSRECT square = m_pWindow->GetPauseSquare();
    ASSERT_GT(square.right - square.left, 0);
    // The whole button inside the toolbar, none of it cut off.
    float hostWidth = 0, hostHeight = 0;
    host->GetClientSize(&hostWidth, &hostHeight);
    EXPECT_GE(square.top, 0);
    EXPECT_LE(square.bottom, hostHeight) << "the pause button is cut off";
    // The button's picture is compared with its own earlier one, so the test needs no stored image
    // of either state.
    const std::vector<uint32_t> before = Pixels(host, square);
    const YOSPOINT middle = OnScreen(host, (square.left + square.right) / 2, (square.top + square.bottom) / 2);
    ASSERT_TRUE(Xdotool("mousemove " + At(middle) + " click 1"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_pWindow->IsPaused(); }));
    // Away from the button, so that its tool tip does not cover it.
    ASSERT_TRUE(Xdotool("mousemove 5 300"));
    // A click handled twice would turn pause on and off again; the wait gives the second change
    // time to show before the state is checked once more.
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(m_pWindow->IsPaused()) << "one click paused twice";
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Pixels(host, square) != before; }));
    const std::vector<uint32_t> paused = Pixels(host, square);
    for (auto* student : students)
    {
        const auto call = student->EnableCalls().back();
        EXPECT_EQ(call.collaborateState, 3u);
        EXPECT_EQ(call.set, 1u);
        EXPECT_EQ(call.mask, YTD_FLAG_COLLABORATING);
    }
    // Paused: another list leaves the flags alone.
    const size_t calls = students[2]->EnableCalls().size();
    // The tablets' views come into sight here, which would otherwise change their state from 2 to
    // 1.
    Command(L"TOOLBAR_ITEM_ALL_DEVICES");
    EXPECT_EQ(students[2]->EnableCalls().size(), calls);
    // Back to the pads before resuming, so that the states expected afterwards are again 1 for a
    // pad and 2 for a tablet.
    Command(L"TOOLBAR_ITEM_ALL_TABLETS");
    // One xdotool call clicks and then leaves the button, so the tool tip does not cover the
    // picture compared below.
    ASSERT_TRUE(Xdotool("mousemove " + At(middle) + " click 1 mousemove 5 300"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_pWindow->IsPaused(); }));

    EXPECT_EQ(students[0]->EnableCalls().back().collaborateState, 1u);
    EXPECT_EQ(students[2]->EnableCalls().back().collaborateState, 2u);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Pixels(host, square) != paused; }));

    // Shade from the mixed toolbar: checked, and every student shaded.
    Command(L"TOOLBAR_ITEM_SHADE");
    EXPECT_TRUE(m_pWindow->IsShaded());
    EXPECT_TRUE(m_pWindow->GetToolbarAt(1)->IsItemChecked(m_pWindow->GetItemId(L"TOOLBAR_ITEM_SHADE")));
    // The flag changes with the command, but the student's shade may appear later, so it is waited
    // for.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_pWindow->GetAllList()[0]->IsShadeShown(); }));
    Command(L"TOOLBAR_ITEM_SHADE");
    EXPECT_FALSE(m_pWindow->IsShaded());

    // The toolbox: "<TOGGLE>" to the tools program.
    Command(L"TOOLBAR_ITEM_TOOLS");
    EXPECT_EQ(m_tools->launches, std::vector<std::wstring>{L"<TOGGLE>"});

    // Closing answered with anything but yes keeps the collaboration.
    g_nAnswer = 8;
    m_pWindow->ConfirmClose();
    EXPECT_EQ(g_nAsked, 1);
    // The window would close from the loop, so staying open is only shown after the loop has had
    // time to run.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(s_closed);
    EXPECT_TRUE(m_pWindow->GetWindow()->IsVisible());
    // Every device shown: the four students' window, kept to look at.
    Command(L"TOOLBAR_ITEM_ALL_DEVICES");
    ASSERT_EQ(m_pWindow->GetMultiView()->GetStudentList().size(), 4u);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_pWindow->GetAllList()[3]->IsPageShown(); }));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    yoreltest::SaveScreen("coteach_teacher_window.png", 0, 0, 1024, 768);
    // The close button, pressed, then yes.
    g_nAnswer = 4;
    float bw = 0, bh = 0;
    m_pWindow->GetCloseButton()->GetSize(&bw, &bh);
    const YOSPOINT close = OnScreen(m_pWindow->GetCloseButton(), bw / 2, bh / 2);
    ASSERT_TRUE(Xdotool("mousemove " + At(close) + " click 1"));
    ASSERT_TRUE(yoreltest::PumpUntil([] { return s_closed; }));
    // One question for the refused close and one for the button.
    EXPECT_EQ(g_nAsked, 2);
    // The button closed the window without Close, so the released pointer is cleared here.
    m_pWindow = nullptr;
}

// Devices going, coming back, renamed and away, with the two counters.
TEST_F(TeacherWindowTest, DevicesAndCounters)
{
    Add(L"Teacher", 0x501, YTD_PRODUCT_WIRELESS_PAD, 1);
    ybstest::FakeTabletDevice* pad = Add(L"Pad A", 0x502);
    // Twelve tablets, so that the counter needs two digits.
    std::vector<ybstest::FakeTabletDevice*> tablets;
    for (int i = 0; i < 12; ++i)
        tablets.push_back(Add((L"Tablet " + std::to_wstring(i + 10)).c_str(), 0x510 + i, YTD_PRODUCT_MOBILE));
    Open();
    EXPECT_FALSE(m_pWindow->GetAwayWindow()->IsVisible());
    EXPECT_FALSE(m_pWindow->GetDisconnectedWindow()->IsVisible());

    // Twelve away students: "12" from the digit strip.
    const auto away = [](YTDDevice* device, uint32_t value)
    {
        YTD_TABLET_BUTTON_RECORD record = {};
        record.header.size = sizeof(record);
        record.device = device;
        record.deviceAccessor = YOSEventValueAccessor;
        record.value = value;
        return PostRecord(device, &record.header, YBS_EVENT_TYPE_TABLET, YND_GROUP_STATE, YND_TABLET_APP_STATE);
    };
    // The first tablet reports away twice, with 2 and then 1. The count must still stop at 12, so
    // it counts students, not reports.
    ASSERT_TRUE(away(tablets[0], 2));
    for (auto* tablet : tablets)
        ASSERT_TRUE(away(tablet, 1));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_pWindow->GetAwayCount() == 12; }));
    EXPECT_TRUE(m_pWindow->GetAwayWindow()->IsVisible());
    YWSWindow* counter = m_pWindow->GetAwayCounter();
    YDKPtr<YGSBitmapImage> numbers;
    ASSERT_TRUE(YSACoteachImage(L"IMAGE_NUMBERS", &numbers));
    std::vector<uint32_t> strip(numbers->GetWidth() * numbers->GetHeight());
    ASSERT_TRUE(numbers->GetPixelData(strip.data()));
    float cw = 0, ch = 0;
    counter->GetClientSize(&cw, &ch);
    // The digits are 16 high and centred on a whole pixel: a counter 21 high gives (21 - 16) / 2 =
    // 2.5, so y = 2.
    const float y = std::floor((ch - 16) / 2);
    // Cuts one 9 x 16 digit out of the strip, starting at the given row. The digits stand one
    // above the other: 1 starts at row 0 and 2 at row 16.
    const auto expected = [&](uint32_t top)
    {
        std::vector<uint32_t> cell;
        for (uint32_t row = 0; row < 16; ++row)
            for (uint32_t x = 0; x < 9; ++x)
                cell.push_back(strip[(top + row) * numbers->GetWidth() + x] & 0xFFFFFF);
        return cell;
    };
    EXPECT_TRUE(yoreltest::PumpUntil(
        [&] {
            // The first digit covers x 4 to 12 and the second 15 to 23, which leaves a gap of 2
            // pixels.
            return Pixels(counter, {4, y, 13, y + 16}) == expected(0) &&
                   Pixels(counter, {15, y, 24, y + 16}) == expected(16);
        }))
        << "the counter does not show 12 from the strip";

    // Back: the away window goes once the count is 0 again.
    for (auto* tablet : tablets)
        ASSERT_TRUE(away(tablet, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_pWindow->GetAwayCount() == 0; }));
    EXPECT_FALSE(m_pWindow->GetAwayWindow()->IsVisible());

    // The pad goes: counted disconnected, released; back: connected.
    pad->Disconnect();
    // The window learns of the change from this record on the device's own source.
    ASSERT_TRUE(PostDeviceChanged(pad, YTD_DEVICE_CHANGED_CONNECTION));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_pWindow->GetDisconnectedCount() == 1; }));
    EXPECT_TRUE(m_pWindow->GetDisconnectedWindow()->IsVisible());
    // The last call takes collaborating off again, with state 0.
    EXPECT_EQ(pad->EnableCalls().back().set, 0u);
    EXPECT_EQ(pad->EnableCalls().back().collaborateState, 0u);
    // The pad comes before the tablets, so its view is the first one.
    YSAStudentWindow* padView = m_pWindow->GetAllList()[0];
    EXPECT_TRUE(padView->IsDisconnected());
    // A device added with the same name, connected again.
    pad->Connect(&g_handler, nullptr);
    // Filled in by hand, because PostRecord sends on a device's source and an added device is
    // announced on the manager's.
    YOS_EVENT_RECORD added = {};
    added.size = sizeof(added);
    // The cast picks the YTDDevice base, the same pointer type PostDeviceChanged puts in this
    // field.
    added.data = static_cast<YTDDevice*>(pad);
    added.dataAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(m_devices->GetEventSource(&source));
    added.id =
        YOSMakeEventId(g_oEventFactory->RegisterEventType(&YTD_EVENT_TYPE_DEVICE), YTD_GROUP_MANAGER, YTD_DEVICE_ADDED);
    added.sender = source.Get();
    added.senderAccessor = YOSEventValueAccessor;
    ASSERT_TRUE(YDKPostEventRecord(source, &added) != 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_pWindow->GetDisconnectedCount() == 0; }));
    // The view made at the start takes the device back; the padView pointer stays valid all along.
    EXPECT_FALSE(padView->IsDisconnected());
    EXPECT_FALSE(m_pWindow->GetDisconnectedWindow()->IsVisible());

    // A device no student window was made for gets none.
    YDKPtr<ybstest::FakeTabletDevice> stranger;
    stranger.Attach(new ybstest::FakeTabletDevice(L"Stranger", YTD_PRODUCT_MOBILE, 0x5FF, 10000, 7500));
    stranger->Connect(&g_handler, nullptr);
    // The same record goes out again with only its device changed.
    added.data = static_cast<YTDDevice*>(stranger.Get());
    ASSERT_TRUE(YDKPostEventRecord(source, &added) != 0);
    ASSERT_TRUE(PostDeviceChanged(stranger, YTD_DEVICE_CHANGED_CONNECTION));
    // Nothing is expected to happen, so there is no condition to wait for and a fixed time has to
    // do.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    // One pad and twelve tablets, as at the start.
    EXPECT_EQ(m_pWindow->GetAllList().size(), 13u);
    EXPECT_TRUE(stranger->EnableCalls().empty());

    // Renamed to a name no student has: its view is disconnected.
    pad->SetName(L"Somebody Else");
    ASSERT_TRUE(PostDeviceChanged(pad, YTD_DEVICE_CHANGED_PAD_NUMBER));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return padView->IsDisconnected(); }));
    YDKPtr<YTDDevice> held;
    // The view has let go of the device, not just marked it as gone.
    EXPECT_FALSE(padView->GetDevice(&held));
    // The teacher's pad's events are not the students'.
    m_devices->devices[0]->Disconnect();
    ASSERT_TRUE(PostDeviceChanged(m_devices->devices[0], YTD_DEVICE_CHANGED_CONNECTION));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    // The window is still open here; TearDown closes it.
    EXPECT_TRUE(m_devices->devices[0]->EnableCalls().empty());
}

// Which temporary document the collaboration keeps, the blank page it
// writes without one, and paths it must never touch.
TEST_F(TeacherWindowTest, CollaborationDocuments)
{
    Add(L"Teacher", 0x601, YTD_PRODUCT_WIRELESS_PAD, 1);
    Add(L"Pad A", 0x602);
    Add(L"Pad B", 0x603);
    // Only pads: FILE1 kept, FILE2 deleted; the kept one goes with the window.
    const std::string file1 = Temp("1234567.ink"), file2 = Temp("1234567m.ink");
    ASSERT_TRUE(WriteLesson(YDKFromUTF8(file1.c_str())));
    ASSERT_TRUE(WriteLesson(YDKFromUTF8(file2.c_str())));
    Open(file1, file2);
    EXPECT_EQ(Narrow(m_pWindow->GetCollaborationDocument()), file1);
    EXPECT_TRUE(Exists(file1));
    EXPECT_FALSE(Exists(file2));
    Close();
    EXPECT_FALSE(Exists(file1));

    // A network tablet: FILE2 kept, FILE1 deleted.
    Add(L"Tablet C", 0x604, YTD_PRODUCT_MOBILE);
    ASSERT_TRUE(WriteLesson(YDKFromUTF8(file1.c_str())));
    ASSERT_TRUE(WriteLesson(YDKFromUTF8(file2.c_str())));
    Open(file1, file2);
    EXPECT_EQ(Narrow(m_pWindow->GetCollaborationDocument()), file2);
    EXPECT_FALSE(Exists(file1));
    Close();
    EXPECT_FALSE(Exists(file2));

    // No files: one blank 1024 x 768 page named from the time, for every view.
    m_devices->devices.pop_back();
    Open();
    // The clock's fields from the smallest to the largest, without leading zeros: 45 ms, 3 s, 7
    // min, 9 h, day 5, month 3, year 2014.
    const std::string blank = Temp("45379532014.ink");
    EXPECT_EQ(Narrow(m_pWindow->GetCollaborationDocument()), blank);
    EXPECT_TRUE(Exists(blank));
    for (YSAStudentWindow* student : m_pWindow->GetAllList())
    {
        std::wstring path;
        // Every student's view is on the same file, not on a copy of its own.
        EXPECT_TRUE(student->GetDocumentPath(path));
        EXPECT_EQ(Narrow(path), blank);
        YDKPtr<YOMDocument> document;
        YDKPtr<YOMPage> page;
        ASSERT_TRUE(student->GetDocument(&document) && document->GetPage(0, &page));
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0, angle = 0;
        page->GetBounds(&x0, &y0, &x1, &y1, &angle);
        EXPECT_EQ(x1 - x0, 1024);
        EXPECT_EQ(y1 - y0, 768);
    }
    Close();
    EXPECT_FALSE(Exists(blank));

    // A launch naming the teacher's own lessons (or a link into the
    // temporary folder): neither loaded nor deleted.
    const std::string lesson = m_user + "/../Lesson.ink";
    ASSERT_TRUE(WriteLesson(YDKFromUTF8(lesson.c_str()), 800, 600));
    const std::string link = Temp("777.ink");
    // The link's own name and folder would pass; only its target lies elsewhere. This shows that
    // the path is judged after links are followed.
    ASSERT_EQ(::symlink(lesson.c_str(), link.c_str()), 0);
    // Begins like a temporary document but goes on after .ink.
    const std::string named = Temp("98m.ink.bak");
    ASSERT_TRUE(Touch(named));
    Open(lesson, named);
    EXPECT_TRUE(Exists(lesson));
    EXPECT_TRUE(Exists(named));
    // With neither file accepted the window falls back to its own blank page.
    EXPECT_EQ(Narrow(m_pWindow->GetCollaborationDocument()), blank);
    Close();
    Open(link, "");
    EXPECT_EQ(Narrow(m_pWindow->GetCollaborationDocument()), blank);
    Close();
    EXPECT_TRUE(Exists(lesson));
    // Exists follows the link, so this needs both the link and the lesson behind it.
    EXPECT_TRUE(Exists(link));
    // The name alone is not enough: the same path is refused while no file is there and accepted
    // once it exists.
    EXPECT_FALSE(YSAIsCollaborationTempFile(YDKFromUTF8(Temp("12-34.ink").c_str())));
    ASSERT_TRUE(Touch(Temp("12-34.ink")));
    EXPECT_TRUE(YSAIsCollaborationTempFile(YDKFromUTF8(Temp("12-34.ink").c_str())));
    // Each name breaks one part of the pattern: no digits after the dash, a letter before the
    // digits, text after .ink, no digits before the dash, and two m instead of one.
    for (const char* name : {"12-.ink", "a12.ink", "12.inkm", "-12.ink", "12mm.ink"})
    {
        ASSERT_TRUE(Touch(Temp(name)));
        EXPECT_FALSE(YSAIsCollaborationTempFile(YDKFromUTF8(Temp(name).c_str()))) << name;
    }
}

// Closing saves every student's pages with name labels in view order under
// the dated name, never over an earlier one, and tells a running gallery.
TEST_F(TeacherWindowTest, GroupWorkForTheGallery)
{
    // The spaces and the tab around the student names have to be gone from the labels.
    Add(L"Teacher", 0x701, YTD_PRODUCT_WIRELESS_PAD, 1);
    Add(L"  Pad A ", 0x702);
    Add(L"Pad B", 0x703);
    Add(L"Tablet C\t", 0x704, YTD_PRODUCT_MOBILE);
    // The gallery is not running: nothing is started.
    Open();
    Close();
    EXPECT_TRUE(m_gallery->launches.empty());
    // Month, day, year, hour, minute and second of the frozen clock, each padded to two digits
    // except the year.
    ASSERT_EQ(GroupWork(), std::vector<std::string>{"03_05_2014_09_07_03.ink"});

    // From here the gallery counts as running, so the message goes to this instance and not
    // through a launch.
    yoreltest::FakeInstance* gallery = m_gallery->AddInstance(4242);
    Open();
    // Read before closing, because the views go with the window.
    const std::vector<std::wstring> order = {m_pWindow->GetAllList()[0]->GetDeviceName(),
                                             m_pWindow->GetAllList()[1]->GetDeviceName(),
                                             m_pWindow->GetAllList()[2]->GetDeviceName()};
    Close();
    EXPECT_EQ(gallery->commandLines, std::vector<std::wstring>{L"IMPORT_GROUP_WORK"});
    EXPECT_TRUE(m_gallery->launches.empty());
    // The clock still shows the same second, so the second save takes the suffix _2 and leaves the
    // first file alone.
    ASSERT_EQ(GroupWork(), (std::vector<std::string>{"03_05_2014_09_07_03.ink", "03_05_2014_09_07_03_2.ink"}));

    // Python reads the lesson back: three pages, each one locked label.
    const std::string script = m_temp + "/labels.py";
    {
        std::ofstream out(script);
        // A lesson is a zip archive. The script joins its XML and SVG entries in name order,
        // prints how often LOCKED occurs and then the position of each name given, or -1 for one
        // that is missing.
        out << "import sys, zipfile, re\n"
               "z = zipfile.ZipFile(sys.argv[1])\n"
               "text = ''.join(z.read(n).decode('utf-8', 'replace') for n in "
               "sorted(z.namelist()) if n.endswith('.xml') or n.endswith('.svg'))\n"
               "print(len(re.findall(r'LOCKED', text)))\n"
               "for name in sys.argv[2:]:\n"
               "    print(text.find(name))\n";
    }
    std::string command = "python3 " + script + " " + m_user + "/collaborativesessions/03_05_2014_09_07_03_2.ink";
    for (const std::wstring& name : order)
    {
        std::wstring trimmed = name;
        // Cuts the blanks at both ends: "  Pad A " becomes "Pad A".
        trimmed.erase(0, trimmed.find_first_not_of(L" \t"));
        trimmed.erase(trimmed.find_last_not_of(L" \t") + 1);
        // Quoted because the names contain a space and the shell would split them.
        command += " '" + Narrow(trimmed) + "'";
    }
    const std::string output = Shell(command);
    std::vector<long> values;
    // One number for each line; print ends the last line with a newline too, so none is lost.
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        values.push_back(std::stol(output.substr(start, end - start)));
    // The count of labels and three positions.
    ASSERT_EQ(values.size(), 4u) << output;
    EXPECT_EQ(values[0], 3) << output;
    // The first position only has to be found. Each later one must be greater, which proves both
    // that the name is there and that the labels follow the order of the views.
    EXPECT_GE(values[1], 0);
    EXPECT_GT(values[2], values[1]);
    EXPECT_GT(values[3], values[2]);
    // A second program has to be able to list the archive's entries.
    EXPECT_NE(Shell("unzip -Z1 " + m_user + "/collaborativesessions/03_05_2014_09_07_03_2.ink"), "");
}

// Active, the window turns the default input's tools to the collaboration's
// mode word; once it has gone they have the one they had before.
TEST_F(TeacherWindowTest, ModeWordIsGivenBack)
{
    Add(L"Pad A", 0x802);
    YDKPtr<YOMEditorToolsManager> manager;
    YDKPtr<YOMEditorTools> tools;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMEditorToolsManager, manager.Receive()) &&
                manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools) && !tools.IsNull());
    tools->SetMode(0xFFFFFFFFu);
    // Read back instead of assumed, since this is the value that has to return at the end.
    const uint32_t before = tools->GetMode();
    Open();
    // The mode changes when the window becomes active, which the window manager brings about
    // later, so the next line waits.
    m_pWindow->GetWindow()->Activate();
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return tools->GetMode() == YSA_COLLABORATION_TOOL_MODE; }));
    Close();
    EXPECT_EQ(tools->GetMode(), before);
}

// The close button asks with a yes/no box: no keeps the collaboration, yes
// ends it.
TEST_F(TeacherWindowTest, TheCloseButtonAsksFirst)
{
    // Without a replacement the window shows its real box.
    YSASetCoteachConfirm(nullptr);
    Add(L"Teacher", 0x901, YTD_PRODUCT_WIRELESS_PAD, 1);
    Add(L"Pad A", 0x902);
    Open();
    // No comes first, because yes ends the window the second click would need.
    for (gint response : {static_cast<gint>(YWS_MB_NO), static_cast<gint>(YWS_MB_YES)})
    {
        SCOPED_TRACE(response);
        g_box = BoxAnswer();
        g_box.response = response;
        // Started before the click: the box runs its own loop inside PumpUntil, and from there
        // only a timer can answer it.
        g_timeout_add(50, &AnswerBox, nullptr);
        float bw = 0, bh = 0;
        m_pWindow->GetCloseButton()->GetSize(&bw, &bh);
        ASSERT_TRUE(Xdotool("mousemove " + At(OnScreen(m_pWindow->GetCloseButton(), bw / 2, bh / 2)) + " click 1"));
        // The answered flag is set before the click goes out, so the box must be gone as well.
        ASSERT_TRUE(yoreltest::PumpUntil([] { return g_box.answered && yoreltest::ShownMessageDialog() == nullptr; },
                                         std::chrono::seconds(60)));
        EXPECT_EQ(g_box.text, Narrow(YSACoteachString(L"STR_MESSAGE_CONFIRM_CLOSE")));
        if (response == static_cast<gint>(YWS_MB_NO))
        {
            // Gives a close that was wrongly started time to show.
            yoreltest::PumpFor(std::chrono::milliseconds(200));
            EXPECT_FALSE(s_closed);
            EXPECT_TRUE(m_pWindow->GetWindow()->IsVisible());
        }
    }
    EXPECT_TRUE(yoreltest::PumpUntil([] { return s_closed; }));
    m_pWindow = nullptr;
}

// The launch command as the system program's command manager hands it over:
// who opens a collaboration, which of the files it names go, and the
// command coming on another thread while the GTK thread holds the manager.
class LaunchCommandTest : public TeacherWindowTest
{
protected:
    // The base fixture comes first, so the launcher starts with the fake devices, the clock and
    // the confirm answer in place.
    void SetUp() override
    {
        TeacherWindowTest::SetUp();
        m_launcher.reset(new YSACoteachLauncher());
        ASSERT_TRUE(m_launcher->CanPost());
    }
    void TearDown() override
    {
        // The launcher's window is not in m_pWindow, so the base TearDown would not close it. It
        // goes here, before the device manager and the clock are taken away.
        if (g_pCollaborateWindow != nullptr)
        {
            YSACloseCollaboration();
            yoreltest::PumpFor(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(g_pCollaborateWindow, nullptr);
        m_launcher.reset();
        // Undoes what WithoutAStudentTheFilesGo sets, also when that test stopped early.
        YSAHideCoteachDeviceSystem(false);
        TeacherWindowTest::TearDown();
    }

    static YDKPtr<YOSXMLElement> Element(const std::vector<std::pair<std::wstring, std::wstring>>& attributes)
    {
        YDKPtr<YOSXMLElement> element;
        EXPECT_TRUE(g_oXMLFactory->CreateElement(L"COMMAND", &element));
        for (const auto& attribute : attributes)
            element->SetAttribute(attribute.first.c_str(), attribute.second.c_str());
        return element;
    }
    // Calls the launcher directly on this thread. The result is true when the launch opens a
    // collaboration and false when one is already open or there is no student.
    YOSBOOL Launch(const std::string& file1, const std::string& file2, const wchar_t* name = YSA_COTEACH_LAUNCH)
    {
        YDKPtr<YOSXMLElement> element = Element({{L"NAME", name},
                                                 {L"FILE1", YDKFromUTF8(file1.c_str())},
                                                 {L"FILE2", YDKFromUTF8(file2.c_str())}});
        return m_launcher->HandleCommand(name, element);
    }
    // A lesson under the name in the temporary folder.
    std::string TempLesson(const std::string& name)
    {
        const std::string path = Temp(name);
        EXPECT_TRUE(WriteLesson(YDKFromUTF8(path.c_str()))) << path;
        return path;
    }
    // Replaces the whole list: the teacher's pad and then that many students. Students(0) leaves
    // the teacher alone.
    void Students(int pads)
    {
        m_devices->devices.clear();
        Add(L"Teacher", 0xA00, YTD_PRODUCT_WIRELESS_PAD, 1);
        for (int i = 0; i < pads; ++i)
            Add((L"Pad " + std::to_wstring(i + 1)).c_str(), 0xA01 + i);
    }
    // Waits for exactly two cells, so it fits only after Students(2).
    bool Opened()
    {
        return yoreltest::PumpUntil(
            [] {
                return g_pCollaborateWindow != nullptr && g_pCollaborateWindow->GetWindow()->IsVisible() &&
                       g_pCollaborateWindow->GetMultiView()->GetCells().size() == 2;
            },
            std::chrono::seconds(60));
    }

    std::unique_ptr<YSACoteachLauncher> m_launcher;
};

// With student tablets the first launch opens the teacher window on its
// page; a second one while it is open deletes only its own files, and
// closing lets the window go.
TEST_F(LaunchCommandTest, TheFirstLaunchOpensAndASecondChangesNothing)
{
    Students(2);
    const std::string full = TempLesson("1234567.ink"), flat = TempLesson("1234567m.ink");
    EXPECT_TRUE(Launch(full, flat));
    ASSERT_TRUE(Opened());
    // The address is kept to show that later launches leave this very window in place.
    YSACollaborateWindow* first = g_pCollaborateWindow;
    EXPECT_EQ(Narrow(first->GetCollaborationDocument()), full);
    EXPECT_FALSE(Exists(flat)) << "pads only: the flattened page is not wanted";

    const std::string again = TempLesson("7654321.ink"), againFlat = TempLesson("7654321m.ink");
    // False and both files gone: the second launch is turned away but still cleans up what it was
    // given.
    EXPECT_FALSE(Launch(again, againFlat));
    EXPECT_EQ(g_pCollaborateWindow, first);
    EXPECT_FALSE(Exists(again));
    EXPECT_FALSE(Exists(againFlat));
    EXPECT_TRUE(Exists(full)) << "the open collaboration keeps its page";
    EXPECT_EQ(first->GetAllList().size(), 2u);

    // The launcher's own command: no files, a blank page.
    EXPECT_FALSE(m_launcher->HandleCommand(YSA_COTEACH_LAUNCH, Element({{L"NAME", YSA_COTEACH_LAUNCH}})));
    EXPECT_EQ(g_pCollaborateWindow, first);

    YSACloseCollaboration();
    // The global is cleared at once, while the page's file may go a little later, hence the wait
    // below.
    EXPECT_EQ(g_pCollaborateWindow, nullptr);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return !Exists(full); })) << "the window's page goes with it";
}

// A null element is accepted like one without file names. The page then lies in the temporary
// folder, under a name taken from the clock.
TEST_F(LaunchCommandTest, WithoutAttributesTheCollaborationStartsOnABlankPage)
{
    Students(2);
    EXPECT_TRUE(m_launcher->HandleCommand(YSA_COTEACH_LAUNCH, nullptr));
    ASSERT_TRUE(Opened());
    const std::string blank = Narrow(g_pCollaborateWindow->GetCollaborationDocument());
    // Compares one character more than the folder's length, so the slash counts too and a folder
    // whose name merely starts the same does not pass.
    EXPECT_EQ(blank.compare(0, m_temp.size() + 1, m_temp + "/"), 0) << blank;
    EXPECT_TRUE(Exists(blank));
}

// No student tablet: the teacher is told so when the tablet device system
// knows only the teacher's pad, not when there is none; the files named go
// either way, and nothing opens.
TEST_F(LaunchCommandTest, WithoutAStudentTheFilesGo)
{
    struct Case
    {
        bool system;
        int pads;
        bool box;
    };
    // The teacher's pad alone, a device system with no device at all, and no device system. -1
    // skips Students and leaves the list empty; in the last case two pads exist, but the launcher
    // cannot reach them.
    const Case cases[] = {{true, 0, true}, {true, -1, true}, {false, 2, false}};
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(round);
        m_devices->devices.clear();
        if (c.pads >= 0)
            Students(c.pads);
        YSASetCoteachDeviceManager(c.system ? static_cast<YTDDeviceManager*>(m_devices.Get()) : nullptr);
        YSAHideCoteachDeviceSystem(!c.system);
        // Gives 9001, 9002 and 9003, so no round finds files of the one before.
        const std::string stem = std::to_string(9000 + ++round);
        const std::string full = TempLesson(stem + ".ink"), flat = TempLesson(stem + "m.ink");
        g_box = BoxAnswer();
        g_box.response = static_cast<gint>(YWS_MB_OK);
        // Started before Launch, which does not return until the box has been answered.
        const guint answering = g_timeout_add(50, &AnswerBox, nullptr);
        // Still in time, because the timer cannot run before Launch enters the box's loop.
        if (round == 1)
            g_box.shot = "coteach_no_devices.png";
        EXPECT_FALSE(Launch(full, flat));
        // Without a box the timer never removes itself and would click in a later test. With a box
        // it is gone already, and removing it again would be an error in GLib.
        if (!c.box)
            g_source_remove(answering);
        EXPECT_EQ(g_box.answered, c.box);
        if (c.box)
        {
            EXPECT_EQ(g_box.text, Narrow(YSACoteachString(L"STR_NO_DEVICES")));
        }
        EXPECT_EQ(g_pCollaborateWindow, nullptr);
        EXPECT_FALSE(Exists(full));
        EXPECT_FALSE(Exists(flat));
    }
}

// Only the suite's own temporary documents are ever deleted: a lesson of
// the teacher's, a file of the temporary folder named otherwise, and the
// files of a command of another name stay.
TEST_F(LaunchCommandTest, OnlyTheSuitesTemporaryDocumentsAreDeleted)
{
    Students(0);
    // A replacement that does nothing, so that Launch does not stop at a box nobody answers.
    YSASetCoteachNoDevicesBox([](const wchar_t*, const wchar_t*, uint32_t) {});
    const std::string home = m_user + "/lesson.ink", other = TempLesson("notes.ink");
    ASSERT_TRUE(WriteLesson(YDKFromUTF8(home.c_str())));
    // A fitting name in the parent of the temporary folder: only the folder rules it out.
    const std::string outside = m_temp + "/../" + "31337.ink";
    ASSERT_TRUE(Touch(outside));
    // Fits in both name and folder, so only the command's name can keep it.
    const std::string kept = TempLesson("4242.ink");
    struct Case
    {
        std::string file1, file2;
        const wchar_t* name;
    };
    // The last two names differ from the launch word by one character and by case, so the word has
    // to match exactly.
    const Case cases[] = {{home, other, YSA_COTEACH_LAUNCH},
                          {outside, "", YSA_COTEACH_LAUNCH},
                          {kept, kept, L"APS_COTEACH_LAUNCH2"},
                          {kept, "", L"aps_coteach_launch"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file1);
        // The result does not matter here, only which files are left.
        Launch(c.file1, c.file2, c.name);
    }
    YSASetCoteachNoDevicesBox(nullptr);
    EXPECT_TRUE(Exists(home));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists(outside));
    EXPECT_TRUE(Exists(kept));
    ::unlink(outside.c_str());
    ::unlink(other.c_str());
    ::unlink(kept.c_str());
}

// The launch word from a worker thread while the GTK thread runs another
// command through the same manager: the worker never waits for the GTK
// thread, the window opens once, and every later round only deletes its
// own files.
TEST_F(LaunchCommandTest, LaunchesFromAnotherThreadNeverWaitForTheGtkThread)
{
    Students(2);
    YDKPtr<YCECommandManagerImpl> commands;
    commands.Attach(new YCECommandManagerImpl(g_oRoot));
    struct Other final : YCECommandCallback
    {
        // Atomic because the worker sets it while the GTK thread reads it.
        std::atomic<bool> workerReady{false};
        YOSBOOL HandleCommand(const wchar_t*, YOSXMLElement*) override
        {
            // Holding the manager's lock, give the worker time to want it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            // Ends after 200 ms even if the worker has not started, so a slow thread cannot hang
            // the round.
            while (!workerReady.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            // The worker sets its flag just before it calls the manager; these 2 ms let it get as
            // far as the lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return 1;
        }
    } other;
    ASSERT_TRUE(commands->RegisterCommand(YSA_COTEACH_LAUNCH, m_launcher.get()));
    ASSERT_TRUE(commands->RegisterCommand(L"OTHER", &other));
    YSACollaborateWindow* opened = nullptr;
    // Which thread gets to the lock first varies from round to round, so many rounds are run.
    for (int round = 0; round < 100; ++round)
    {
        SCOPED_TRACE(round);
        const std::string stem = std::to_string(5000 + round);
        // The first round opens the window and needs a lesson that loads; later files are only
        // deleted, so a single byte will do.
        const std::string full = round == 0 ? TempLesson(stem + ".ink") : Temp(stem + ".ink");
        const std::string flat = Temp(stem + "m.ink");
        if (round > 0)
        {
            ASSERT_TRUE(Touch(full));
        }
        ASSERT_TRUE(Touch(flat));
        YDKPtr<YOSXMLElement> element = Element({{L"NAME", YSA_COTEACH_LAUNCH},
                                                 {L"FILE1", YDKFromUTF8(full.c_str())},
                                                 {L"FILE2", YDKFromUTF8(flat.c_str())}});
        // Cleared before the thread starts, or the flag of the last round would end the handler's
        // wait too early.
        other.workerReady = false;
        // The task refers to locals of this round, which is sound because the worker is joined
        // before the round ends.
        std::packaged_task<YOSBOOL()> task([&] {
            other.workerReady = true;
            return commands->ExecuteCommand(YSA_COTEACH_LAUNCH, element);
        });
        std::future<YOSBOOL> done = task.get_future();
        std::thread worker(std::move(task));
        // Runs the other handler on this thread, at the same time as the worker's launch.
        commands->ExecuteCommand(L"OTHER", nullptr);
        // Not pumping: a handler that waited for this thread would not end.
        const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the worker waits for the GTK thread";
        // Only after a failure: pumping lets a worker that waits for this thread finish, since
        // join would otherwise never return.
        if (!ended)
            yoreltest::PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        worker.join();
        // True says that the launch was handed on, so it is true in later rounds as well, although
        // no window opens then.
        EXPECT_TRUE(done.get()) << "posted";
        if (round == 0)
        {
            ASSERT_TRUE(Opened());
            opened = g_pCollaborateWindow;
            continue;
        }
        // The files disappearing is the sign that the posted launch was handled; only then does
        // the window comparison mean something.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return !Exists(full) && !Exists(flat); }, std::chrono::seconds(60)));
        ASSERT_EQ(g_pCollaborateWindow, opened) << "opened once";
    }
    // The manager holds plain pointers to the two handlers, and the local one is destroyed before
    // the manager when the test ends.
    commands->UnregisterCommand(YSA_COTEACH_LAUNCH);
    commands->UnregisterCommand(L"OTHER");
}
