// Where toolboxes show, on an X server of this test's own whose 2048 x 1024
// screen YOREL_MONITORS splits into two monitors of 1024 x 1024: the
// interactive display's monitor, keeping on screen, the stored location and
// the kit's monitor functions the placement uses.
#include <gtk/gtk.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "ToolsTestSupport.h"
#include "XvfbProcess.h"
#include "YDKRegistryKey.h"
#include "YDKUtils.h"

namespace
{
using namespace toolstest;
using yoreltest::PumpUntil;

// The server and the split, before GTK opens the display.
class TwoMonitorServer : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_server = yoreltest::StartXvfb({"-screen", "0", "2048x1024x24"});
        ASSERT_GE(m_server.display, 0);
        ::setenv("DISPLAY", (":" + std::to_string(m_server.display)).c_str(), 1);
        ::setenv("YOREL_MONITORS", "0,0,1024,1024;1024,0,1024,1024", 1);
        // The core made next keeps its registry files in this one.
        Home() = std::getenv("HOME");
    }
    static std::string& Home()
    {
        static std::string home;
        return home;
    }
    void TearDown() override { yoreltest::StopXvfb(m_server.pid); }

private:
    yoreltest::XvfbProcess m_server;
};

::testing::Environment* const g_serverEnvironment = ::testing::AddGlobalTestEnvironment(new TwoMonitorServer());
::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", ToolsServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolsArchiveEnvironment());

void WarpPointer(int x, int y)
{
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), x, y);
    PumpUntil([&] {
        gint px = 0, py = 0;
        gdk_display_get_pointer(display, nullptr, &px, &py, nullptr);
        return px == x && py == y;
    });
}

class Placement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Interactive()->display = -1;
        WarpPointer(100, 100);
    }
    void TearDown() override
    {
        for (YSAToolsWindow* toolbox : m_toolboxes)
        {
            toolbox->Close();
            toolbox->Release();
        }
    }
    YSAToolsWindow* Make(bool mainToolbox)
    {
        YDKPtr<RecordingTools> tools;
        tools.Attach(new RecordingTools(static_cast<uint32_t>(m_toolboxes.size() + 1)));
        m_toolboxes.push_back(new YSAToolsWindow(tools, mainToolbox));
        return m_toolboxes.back();
    }
    static YOSPOINT Place(YSAToolsWindow* toolbox)
    {
        YOSPOINT point{0, 0};
        toolbox->GetMainWindow()->GetPosition(&point.x, &point.y);
        return point;
    }
    std::vector<YSAToolsWindow*> m_toolboxes;
};

TEST_F(Placement, TheInteractiveDisplaysMonitorTakesANewToolboxAtItsLeftEdge)
{
    Interactive()->display = 1;
    YSAToolsWindow* toolbox = Make(true);
    toolbox->ShowWindow(true);
    const YOSPOINT at = Place(toolbox);
    EXPECT_EQ(at.x, 1024);
    EXPECT_GE(at.y, 220);
    EXPECT_NEAR(at.y, std::max(220.0f, 512 - toolbox->FullHeight() / 2), 0.5);
    EXPECT_EQ(GetWindowMonitor(toolbox->GetMainWindow()), 1u);
    EXPECT_TRUE(toolbox->GetMainWindow()->IsVisible());
    // Without an interactive display, the monitor under the pointer.
    Interactive()->display = -1;
    WarpPointer(300, 300);
    YSAToolsWindow* other = Make(false);
    other->ShowWindow(true);
    EXPECT_EQ(Place(other).x, 0);
    EXPECT_GE(Place(other).y, 220);
}

TEST_F(Placement, AShownToolboxOnItsMonitorStaysWhereItIsAndOneOffItIsKeptOnIt)
{
    YSAToolsWindow* toolbox = Make(true);
    toolbox->ShowWindow(true);
    YWSWindow* window = toolbox->GetMainWindow();
    window->Move(300, 100);
    toolbox->ShowWindow(true);
    EXPECT_EQ(Place(toolbox).x, 300);
    EXPECT_EQ(Place(toolbox).y, 100);
    // With a stored location an unforced show only keeps the toolbox on its
    // monitor. Sticking out at the right of the second: moved left until it fits.
    YDKRegistryKey(1, 2, L"Tools").SetFloatPair(L"Window 1 Location", 300, 100);
    window->Move(2000, 100);
    toolbox->ShowWindow(false);
    EXPECT_NEAR(Place(toolbox).x, 2048 - toolbox->FullWidth(), 0.5);
    // Taller than the work area: its top at the work area's top.
    window->Move(1100, 100);
    window->SetSize(toolbox->FullWidth(), 1200);
    toolbox->ShowWindow(false);
    EXPECT_EQ(Place(toolbox).y, 0);
    EXPECT_EQ(Place(toolbox).x, 1100);
}

TEST_F(Placement, ClosingStoresTheLocationOfTheMainAndOfTheOtherToolboxes)
{
    YSAToolsWindow* main = Make(true);
    YSAToolsWindow* other = Make(false);
    main->ShowWindow(true);
    other->ShowWindow(true);
    main->GetMainWindow()->Move(10, 300);
    other->GetMainWindow()->Move(1500, 250);
    ASSERT_TRUE(other->GetMainWindow()->RequestClose());
    ASSERT_TRUE(main->GetMainWindow()->RequestClose());
    // As another program reads them: 8 bytes, two floats (the registry
    // keeps a value's bytes as base64 text).
    const std::string file = TwoMonitorServer::Home() + "/.yorel/user.reg";
    for (const auto& value : {std::make_pair("Window 1 Location", std::make_pair(10.0f, 300.0f)),
                              std::make_pair("Window 0 Location", std::make_pair(1500.0f, 250.0f))})
    {
        const std::string command = "sqlite3 -readonly '" + file +
                                    "' \"SELECT DATA FROM '/Applications/Tools' WHERE KEY='" + value.first +
                                    "'\" | base64 -d | od -An -v -tx1 | tr -d ' \\n'";
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r"))
        {
            char buffer[256];
            while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
                text += buffer;
            ::pclose(pipe);
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        float pair[2] = {value.second.first, value.second.second};
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pair);
        char expected[17] = {};
        for (int i = 0; i < 8; ++i)
            std::snprintf(expected + 2 * i, 3, "%02x", bytes[i]);
        EXPECT_EQ(text, expected) << value.first;
    }
}

TEST_F(Placement, AStoredLocationLeavesAShowThatIsNotForcedWhereTheToolboxIs)
{
    {
        YDKRegistryKey key(1, 2, L"Tools");
        ASSERT_TRUE(key.SetFloatPair(L"Window 1 Location", 500, 400));
        // A value of another size is none.
        ASSERT_TRUE(key.SetUInt(L"Window 0 Location", 7));
    }
    Interactive()->display = 1;
    YSAToolsWindow* main = Make(true);
    main->GetMainWindow()->Move(200, 230);
    main->ShowWindow(false);
    EXPECT_EQ(Place(main).x, 200);
    EXPECT_EQ(Place(main).y, 230);
    main->ShowWindow(true);
    EXPECT_EQ(Place(main).x, 1024);
    YSAToolsWindow* other = Make(false);
    other->GetMainWindow()->Move(200, 230);
    other->ShowWindow(false);
    EXPECT_EQ(Place(other).x, 1024);
}

// The colour dialog of a pen's line colour opens right of the toolbox, or
// left of it when the toolbox touches its monitor's right edge; OK sets the
// colour chosen in it, Cancel keeps the old one.
TEST_F(Placement, TheColourDialogOpensBesideTheToolboxOnItsMonitor)
{
    YDKPtr<RecordingTools> tools;
    tools.Attach(new RecordingTools(9, 0x10001));
    tools->properties[0x10001] = RecordingTools::Properties{0x2, 0, 0xFF000000, 0, 0, 255};
    m_toolboxes.push_back(new YSAToolsWindow(tools, true));
    YSAToolsWindow* toolbox = m_toolboxes.back();
    toolbox->ShowWindow(true);
    YWSWindow* window = toolbox->GetMainWindow();
    ASSERT_TRUE(PumpUntil([&] { return window->IsVisible() != 0; }));
    float ow = 0, oh = 0;
    window->GetSize(&ow, &oh);
    const struct
    {
        float left;
        bool accept;
    } cases[] = {{200, true}, {1024 - ow, false}};
    for (const auto& row : cases)
    {
        window->Move(row.left, 300);
        ASSERT_TRUE(PumpUntil([&] {
            float x = 0, y = 0;
            window->GetPosition(&x, &y);
            return x == row.left && y == 300;
        }));
        gint x = -1, y = -1, w = 0, h = 0;
        WhenModalShows([&](GtkWindow* dialog) {
            PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(dialog)) != FALSE; });
            gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(dialog)), &x, &y);
            gtk_window_get_size(dialog, &w, &h);
            EXPECT_TRUE(PumpUntil([&] { return ShowsContent(GTK_WIDGET(dialog)); }));
            ::mkdir(YWS_SCREENSHOT_DIR, 0755);
            yoreltest::SaveScreen(row.accept ? "tools_color_dialog_right.png" : "tools_color_dialog_left.png", 0,
                                  0, 1024, 1024);
            if (GTK_IS_COLOR_SELECTION_DIALOG(dialog))
            {
                GtkWidget* selection =
                    gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog));
                GdkColor red{0, 0xFFFF, 0, 0};
                gtk_color_selection_set_current_color(GTK_COLOR_SELECTION(selection), &red);
            }
            gtk_dialog_response(GTK_DIALOG(dialog), row.accept ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
        });
        toolbox->ChooseColor(YSA_COLOR_LINE);
        ASSERT_GT(w, 0) << row.left;
        if (row.left + ow + float(w) <= 1024)
            EXPECT_EQ(x, int(row.left + ow)) << row.left;
        else
            EXPECT_NEAR(x, int(row.left) - w, 2) << row.left;
        EXPECT_NEAR(y, 300 + (int(oh) - h) / 2, 2) << row.left;
        EXPECT_EQ(tools->properties[0x10001].line, 0xFFFF0000u) << row.left;
    }
}

TEST(MonitorFunctions, AWindowBelongsToTheMonitorHoldingMostOfIt)
{
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"probe", 0, 0, 200, 100, 0, 0, nullptr, &window));
    WarpPointer(1500, 300);
    const struct
    {
        float x;
        uint32_t monitor;
    } rows[] = {
        {900, 0},  // 124 on the first, 76 on the second
        {960, 1},  // 64 and 136
        {924, 0},  // equal parts: the lower index
        {-500, 1}, // on none: the one under the pointer
        {1500, 1},
    };
    for (const auto& row : rows)
    {
        window->Move(row.x, 100);
        EXPECT_EQ(GetWindowMonitor(window), row.monitor) << row.x;
    }
    YOSPOINT position{};
    YOSSIZE size{};
    ASSERT_TRUE(GetMonitorWorkArea(&position, &size));
    EXPECT_EQ(position.x, 1024);
    EXPECT_EQ(size.width, 1024);
    ASSERT_TRUE(g_oWindowSystem->SetActiveMonitor(0));
    ASSERT_TRUE(GetMonitorArea(&position, &size, 0));
    EXPECT_EQ(position.x, 0);
    g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
    // The monitor form of keeping a window on screen.
    window->Move(1900, -20);
    YDKKeepWindowOnScreen(window, 1, 1u);
    float x = 0, y = 0;
    window->GetPosition(&x, &y);
    EXPECT_EQ(x, 1848);
    EXPECT_EQ(y, 0);
    window->Move(1900, 950);
    YDKKeepWindowOnScreen(window, 1, 0u);
    window->GetPosition(&x, &y);
    EXPECT_EQ(x, 824);
    EXPECT_EQ(y, 924);
    // Two signed numbers are still a point: the monitor holding it.
    window->Move(1900, 700);
    YDKKeepWindowOnScreen(window, 1500, 10);
    window->GetPosition(&x, &y);
    EXPECT_EQ(x, 1848);
    window->Destroy();
}
} // namespace
