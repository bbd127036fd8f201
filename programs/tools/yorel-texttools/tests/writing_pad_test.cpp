// The input tool window in this process on the real window system and
// object model, beside a text view of the test's own that has the keyboard
// focus, with stand-in keyboards on the search path and a handwriting
// recognizer of the test's own that reads the number of strokes: the pad's
// place, strokes drawn with xdotool typed as text or as keys, the keyboard
// tool following keyboards started and closed elsewhere, the tray menu as
// recognizers come and go, and the command words.
// The screenshots kept: writing_pad_ink.png, writing_pad_text.png.
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YSAKeyboardPrograms.h"
#include "YSATextToolsGlobals.h"
#include "YSATextToolsProgram.h"
#include "YSAWritingPadWindow.h"
#include "yom/YOMFacets.h"

#include "YorelCounted.h"

// Last: its X headers' macros clash with the names above.
#include "FocusedTextView.h"

namespace
{
using yoreltest::PumpFor;
using yoreltest::LoggedLines;
using yoreltest::PumpUntil;
using yoreltest::SaveScreen;

int s_nShutdowns = 0;

// What a shell command prints, without its last line break.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The kit bound to the text tools' archive as the start binds it, the
// object model's services, and a recorder in place of the program's end.
class TextToolsArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        YOSRoot* root = yoreltest::Process().core->Root();
        ASSERT_TRUE(YDKBindCoreServices(root, L"app_texttools.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_TRUE(root->GetInterface(IID_YOMObjectFactory, g_pObjectFactory.Receive()));
        g_nRecognizerEventType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
        g_textToolsShutdown = [] { ++s_nShutdowns; };
    }
    void TearDown() override
    {
        g_textToolsShutdown = nullptr;
        g_pObjectFactory.Release();
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

yoreltest::WindowSystemServices TextToolsServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YOMObjectFactory, IID_YOMRecognizerManager};
    // The tick runs with the services.
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", TextToolsServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new TextToolsArchiveEnvironment());

// Handwriting read as the number of its strokes, as the engine double does.
class StrokeCounter final : public yoreldouble::Counted<YOMInkRecognizer>
{
public:
    int32_t GetId() override { return 4711; }
    uint32_t GetKind() override { return YOM_RECOGNIZER_HANDWRITING; }
    YOSBOOL CanRecognize(YOMObject*) override { return 1; }
    YOSBOOL Recognize(YOSList* strokes, YOSList** out, uint32_t, uint32_t) override
    {
        ++recognitions;
        YDKPtr<YOMObject> text;
        const std::wstring count = std::to_wstring(strokes->GetCount());
        if (!g_pObjectFactory->CreateText(nullptr, 0, 0, 100, 30, 0, 0, 0, YOM_COLOR_NONE, 255, count.c_str(), &text) ||
            !g_oObjectFactory->CreateList(out))
            return 0;
        (*out)->AddTail(text);
        return 1;
    }
    std::atomic<int> recognitions{0};
};

class WritingPad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_nShutdowns = 0;
        char pattern[] = "/tmp/texttools-bin-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_bin = pattern;
        m_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
        ::setenv("PATH", (m_bin + ":" + m_path).c_str(), 1);
        Install("onboard");
        ASSERT_FALSE(IsKeyboardRunning()) << "a keyboard runs already";
        ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMRecognizerManager, m_recognizers.Receive()));
    }
    void TearDown() override
    {
        delete m_pad;
        m_pad = nullptr;
        if (m_counter != nullptr)
            m_recognizers->RemoveRecognizer(m_counter);
        if (m_counter != nullptr)
            m_counter->Release();
        m_counter = nullptr;
        StopKeyboard();
        yoreltest::WaitFor([] { return !IsKeyboardRunning(); });
        PumpFor(std::chrono::milliseconds(50));
        ::setenv("PATH", m_path.c_str(), 1);
        std::system(("rm -rf " + m_bin).c_str());
        YDKRegistryKey folder(1, 2, L"Input Tool", true);
        folder.SetInt(L"Current Tool", 0);
    }
    void Install(const std::string& name)
    {
        ASSERT_EQ(0, std::system(("cp " KEYBOARD_STANDIN " " + m_bin + "/" + name).c_str()));
    }
    void AddRecognizer()
    {
        m_counter = new StrokeCounter();
        ASSERT_TRUE(m_recognizers->AddRecognizer(m_counter));
    }
    void Open()
    {
        m_pad = new YSAWritingPadWindow();
        ASSERT_NE(m_pad->GetPadWindow(), nullptr);
    }
    static void Store(int32_t tool)
    {
        YDKRegistryKey folder(1, 2, L"Input Tool", true);
        ASSERT_TRUE(folder.SetInt(L"Current Tool", tool));
    }
    static int32_t Stored()
    {
        int32_t tool = -1;
        YDKRegistryKey(1, 2, L"Input Tool", false).GetInt(L"Current Tool", &tool);
        return tool;
    }
    // Runs the item as a click on it in the tray menu does.
    void Choose(uint16_t item) { g_oWindowSystem->SendCommand(m_pad->GetTrayWindow(), item, 0); }
    std::vector<uint16_t> MenuItems() const
    {
        std::vector<uint16_t> items;
        YWSWindow* menu = m_pad->GetTrayMenu();
        for (uint32_t i = 0; i < menu->GetItemCount(); ++i)
            items.push_back(menu->GetItemIdAt(i));
        return items;
    }
    std::string TrayTip() const
    {
        GtkStatusIcon* icon = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* item = all; item != nullptr; item = item->next)
            if (void* found = g_object_get_data(G_OBJECT(item->data), "yws-status-icon"))
                icon = static_cast<GtkStatusIcon*>(found);
        g_list_free(all);
        if (icon == nullptr)
            return std::string();
        gchar* tip = gtk_status_icon_get_tooltip_text(icon);
        const std::string copy = tip != nullptr ? tip : "";
        g_free(tip);
        return copy;
    }
    bool TrayShows(const std::string& tip) const
    {
        return PumpUntil([&] { return TrayTip() == tip; }, std::chrono::seconds(10));
    }
    // A point of the pad's client on the screen.
    YOSPOINT OnPad(float x, float y) const
    {
        YOSPOINT point{x, y};
        g_oWindowSystem->ClientToScreen(m_pad->GetPadWindow(), &point);
        return point;
    }
    // Draws with the mouse, as a person does: each stroke a list of client
    // points, the button held from the first to the last; then what `after`
    // adds to the xdotool command.
    void Draw(const std::vector<std::vector<YOSPOINT>>& strokes, const std::string& after = "")
    {
        std::string command = "xdotool";
        for (const std::vector<YOSPOINT>& stroke : strokes)
        {
            for (size_t i = 0; i < stroke.size(); ++i)
            {
                const YOSPOINT at = OnPad(stroke[i].x, stroke[i].y);
                command += " mousemove " + std::to_string(static_cast<int>(at.x)) + " " +
                           std::to_string(static_cast<int>(at.y)) + " sleep 0.02";
                if (i == 0)
                    command += " mousedown 1 sleep 0.02";
            }
            command += " mouseup 1 sleep 0.05";
        }
        command += after;
        // This thread serves no events meanwhile: the pad takes them in one
        // go afterwards, so a slow machine never stretches the pauses
        // between strokes past the recognition's.
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    // A straight line in steps of 5.
    static std::vector<YOSPOINT> Line(float x0, float y0, std::initializer_list<std::pair<float, float>> moves)
    {
        std::vector<YOSPOINT> points{{x0, y0}};
        for (const auto& move : moves)
        {
            const YOSPOINT from = points.back();
            for (int i = 1; i <= 5; ++i)
                points.push_back(YOSPOINT{from.x + move.first * i / 5, from.y + move.second * i / 5});
        }
        return points;
    }

    std::string m_bin;
    std::string m_path;
    YDKPtr<YOMRecognizerManager> m_recognizers;
    StrokeCounter* m_counter = nullptr;
    YSAWritingPadWindow* m_pad = nullptr;
};

TEST_F(WritingPad, AFirstStartMakesTheKeyboardCurrentAndStartsOnboardAndTheExitStoresIt)
{
    Open();
    EXPECT_EQ(m_pad->GetKeyboardItem(), m_pad->GetCurrentTool());
    pid_t pid = 0;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return YSAProcessTable().FindKeyboard(&pid) == 0; }));
    EXPECT_TRUE(TrayShows("On-Screen Keyboard (on)"));
    // No recognizer: no writing pad entry.
    const std::vector<uint16_t> items = MenuItems();
    ASSERT_EQ(5u, items.size());
    EXPECT_EQ(m_pad->GetKeyboardItem(), items[0]);
    EXPECT_TRUE(m_pad->GetTrayMenu()->IsItemChecked(m_pad->GetKeyboardItem()));
    Store(2);
    delete m_pad;
    m_pad = nullptr;
    EXPECT_EQ(0, Stored());
}

TEST_F(WritingPad, AStoredToolIsTakenOnlyWhenItIsKnownAndOffered)
{
    // The pad stored, no recognizer: the keyboard.
    Store(2);
    Open();
    EXPECT_EQ(m_pad->GetKeyboardItem(), m_pad->GetCurrentTool());
    delete m_pad;
    m_pad = nullptr;
    StopKeyboard();
    ASSERT_TRUE(yoreltest::WaitFor([] { return !IsKeyboardRunning(); }));
    // A value of neither tool: none, nothing started, a toggle does nothing.
    AddRecognizer();
    Store(5);
    Open();
    EXPECT_EQ(YWS_ID_NONE, m_pad->GetCurrentTool());
    // No tool: the tip names none, the picture stays.
    EXPECT_TRUE(TrayShows(" (off)"));
    m_pad->Toggle();
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_FALSE(IsKeyboardRunning());
    EXPECT_FALSE(m_pad->GetPadWindow()->IsVisible());
    EXPECT_FALSE(m_pad->GetTrayMenu()->IsItemChecked(m_pad->GetKeyboardItem()));
}

TEST_F(WritingPad, TheKeyboardToolFollowsKeyboardsClosedAndStartedElsewhereAndToggles)
{
    Open();
    pid_t pid = 0;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return YSAProcessTable().FindKeyboard(&pid) == 0; }));
    // Seen running by a tick first, then closed by hand.
    PumpFor(std::chrono::milliseconds(500));
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(TrayShows("On-Screen Keyboard (off)"));
    EXPECT_FALSE(LoggedLines(0, "Tray icon IMAGE_KEYBOARD_INACTIVE").empty());
    Install("xvkbd");
    ASSERT_EQ(0, std::system((m_bin + "/xvkbd &").c_str()));
    EXPECT_TRUE(TrayShows("On-Screen Keyboard (on)"));
    // "<TOGGLE>" twice: off, then on.
    m_pad->Toggle();
    EXPECT_TRUE(TrayShows("On-Screen Keyboard (off)"));
    EXPECT_TRUE(yoreltest::WaitFor([] { return !IsKeyboardRunning(); }));
    m_pad->Toggle();
    EXPECT_TRUE(TrayShows("On-Screen Keyboard (on)"));
    EXPECT_TRUE(yoreltest::WaitFor([] { return IsKeyboardRunning(); }));
}

TEST_F(WritingPad, ARecognizerAddsThePadEntryBelowTheKeyboardsAndItsRemovalKeepsThePadCurrent)
{
    Open();
    ASSERT_EQ(5u, MenuItems().size());
    AddRecognizer();
    ASSERT_TRUE(PumpUntil([&] { return m_pad->IsPadItemShown(); }));
    std::vector<uint16_t> items = MenuItems();
    ASSERT_EQ(6u, items.size());
    EXPECT_EQ(m_pad->GetPadItem(), items[1]);
    // The keyboard started with the program shows first.
    ASSERT_TRUE(yoreltest::WaitFor([] { return IsKeyboardRunning(); }));
    Choose(m_pad->GetPadItem());
    EXPECT_EQ(m_pad->GetPadItem(), m_pad->GetCurrentTool());
    EXPECT_TRUE(m_pad->GetPadWindow()->IsVisible());
    EXPECT_TRUE(yoreltest::WaitFor([] { return !IsKeyboardRunning(); }));
    EXPECT_TRUE(TrayShows("Writing Pad (on)"));
    EXPECT_EQ(2, Stored());
    m_recognizers->RemoveRecognizer(m_counter);
    ASSERT_TRUE(PumpUntil([&] { return !m_pad->IsPadItemShown(); }));
    EXPECT_EQ(5u, MenuItems().size());
    EXPECT_EQ(m_pad->GetPadItem(), m_pad->GetCurrentTool());
    // The close button hides the pad and leaves it current, off.
    ASSERT_TRUE(m_pad->GetPadWindow()->RequestClose() == 0 || !m_pad->GetPadWindow()->IsDestroyed());
    EXPECT_FALSE(m_pad->GetPadWindow()->IsDestroyed());
    EXPECT_FALSE(m_pad->GetPadWindow()->IsVisible());
    EXPECT_EQ(m_pad->GetPadItem(), m_pad->GetCurrentTool());
    EXPECT_TRUE(TrayShows("Writing Pad (off)"));
}

TEST_F(WritingPad, WithThePadCurrentAKeyboardStartedByHandTakesOver)
{
    AddRecognizer();
    Store(2);
    Open();
    ASSERT_EQ(m_pad->GetPadItem(), m_pad->GetCurrentTool());
    ASSERT_TRUE(PumpUntil([&] { return m_pad->GetPadWindow()->IsVisible(); }));
    EXPECT_FALSE(IsKeyboardRunning());
    ASSERT_EQ(0, std::system((m_bin + "/onboard &").c_str()));
    EXPECT_TRUE(PumpUntil([&] { return m_pad->GetCurrentTool() == m_pad->GetKeyboardItem(); }));
    EXPECT_FALSE(m_pad->GetPadWindow()->IsVisible());
    EXPECT_TRUE(TrayShows("On-Screen Keyboard (on)"));
    EXPECT_EQ(0, Stored());
}

TEST_F(WritingPad, StrokesAreTypedIntoTheFocusedProgramAndGesturesAsKeys)
{
    AddRecognizer();
    Store(2);
    texttoolstest::FocusedTextView program;
    Open();
    YWSWindow* pad = m_pad->GetPadWindow();
    ASSERT_TRUE(PumpUntil([&] { return pad->IsVisible(); }));
    // At the bottom right of the work area, 450 wide with the toolbar.
    YOSRECT area{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_DESKTOP, &area));
    // As the X server has it, toolbar included.
    GtkWindow* outer = yoreltest::TopLevelTitled("Writing Pad");
    ASSERT_NE(outer, nullptr);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(PumpUntil([&] {
        gdk_window_get_origin(GTK_WIDGET(outer)->window, &x, &y);
        gdk_drawable_get_size(GTK_WIDGET(outer)->window, &width, &height);
        return x + width == static_cast<int>(area.right);
    })) << x << "," << y << " " << width << "x" << height << " in " << area.right << "x" << area.bottom;
    EXPECT_EQ(static_cast<int>(YSA_PAD_WIDTH), width);
    EXPECT_GT(height, 60);
    EXPECT_LE(y + height, area.bottom);
    EXPECT_GE(y + height, area.bottom - 60);
    program.Focus();

    // Three strokes, a pause: one recognition of all three.
    Draw({Line(40, 20, {{0, 40}}), Line(60, 20, {{0, 40}}), Line(80, 20, {{0, 40}})});
    SaveScreen("writing_pad_ink.png", x, y, width, height);
    EXPECT_TRUE(program.Shows("3")) << program.Text();
    EXPECT_EQ(1, m_counter->recognitions.load());
    EXPECT_TRUE(program.HasFocus());
    EXPECT_EQ(0u, m_pad->GetInkCount());

    // To the left on the empty pad: a backspace at once, no ink.
    Draw({Line(150, 40, {{-20, 0}})});
    EXPECT_TRUE(program.Shows("")) << program.Text();
    EXPECT_EQ(0u, m_pad->GetInkCount());

    // Down 20, then left 50: a line feed; left only 35: ink.
    Draw({Line(150, 20, {{0, 20}, {-50, 0}})});
    EXPECT_TRUE(program.Shows("\n")) << program.Text();
    Draw({Line(150, 20, {{0, 20}, {-35, 0}})});
    EXPECT_TRUE(program.Shows("\n1")) << program.Text();

    // The space button types one space and leaves the pending ink.
    const uint16_t space = m_pad->GetButton(L' ');
    ASSERT_NE(YWS_ID_NONE, space);
    YWSWindow* toolbar = m_pad->GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    YOSPOINT corner{0, 0};
    float barWidth = 0, barHeight = 0;
    g_oWindowSystem->ClientToScreen(toolbar, &corner);
    toolbar->GetSize(&barWidth, &barHeight);
    const int spaceX = static_cast<int>(corner.x + barWidth / 2);
    const int spaceY = static_cast<int>(corner.y + barHeight * 7 / 8);
    Draw({Line(40, 20, {{0, 40}})},
         " mousemove " + std::to_string(spaceX) + " " + std::to_string(spaceY) + " sleep 0.05 click 1");
    EXPECT_TRUE(program.Shows("\n1 1")) << program.Text();
    EXPECT_EQ(3, m_counter->recognitions.load());
    EXPECT_TRUE(program.HasFocus());
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    SaveScreen("writing_pad_text.png", 0, 0, static_cast<int>(area.right), static_cast<int>(area.bottom));
}

TEST_F(WritingPad, TheKeyboardToolStartsDebiansXvkbdWhichTypesIntoTheFocusedProgram)
{
    if (::access("/usr/bin/xvkbd", X_OK) != 0)
        GTEST_SKIP() << "xvkbd is not installed (apt-get install xvkbd)";
    // Onboard is not installed: the next keyboard in order starts.
    ::unlink((m_bin + "/onboard").c_str());
    ::setenv("PATH", (m_bin + ":/usr/bin:/bin").c_str(), 1);
    texttoolstest::FocusedTextView program;
    Open();
    pid_t pid = 0;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return YSAProcessTable().FindKeyboard(&pid) == 1; }));
    EXPECT_TRUE(TrayShows("On-Screen Keyboard (on)"));
    std::string found;
    ASSERT_TRUE(PumpUntil([&] {
        found = Output("xdotool search --onlyvisible --classname xvkbd 2>/dev/null | head -1");
        return !found.empty();
    }, std::chrono::seconds(30)));
    const std::string geometry = Output("xdotool getwindowgeometry --shell " + found);
    auto value = [&](const std::string& key) {
        const size_t at = geometry.find(key + "=");
        return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + key.size() + 1);
    };
    const int left = value("X"), top = value("Y"), width = value("WIDTH"), height = value("HEIGHT");
    ASSERT_GT(width, 100);
    program.Focus();
    // The middle of the letter rows: the keyboard's middle, a little left.
    const std::string click = "xdotool mousemove " + std::to_string(left + width * 2 / 5) + " " +
                              std::to_string(top + height / 2) + " sleep 0.2 click 1";
    ASSERT_TRUE(yoreltest::RunOnWorker([&] { EXPECT_EQ(0, std::system(click.c_str())); }));
    EXPECT_TRUE(PumpUntil([&] {
        const std::string text = program.Text();
        return text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]));
    })) << "'" << program.Text() << "'";
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    SaveScreen("writing_pad_xvkbd.png", 0, 0, 1024, 768);
}

TEST(TextToolsCommands, ToggleWordsAreExactOrAnElementNamedToggle)
{
    const struct
    {
        const wchar_t* word;
        bool toggles;
    } cases[] = {
        {L"<TOGGLE>", true},
        {L"<toggle>", false},
        {L"<TOGGLE> ", false},
        {L"<COMMAND NAME=\"TOGGLE\"/>", true},
        {L"<ANY NAME=\"TOGGLE\">text</ANY>", true},
        {L"<COMMAND NAME=\"toggle\"/>", false},
        {L"<COMMAND VALUE=\"TOGGLE\"/>", false},
        {L"<COMMAND NAME=\"TOGGLE\"", false},
        {L"lesson.ink", false},
        {L"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.toggles, YSAIsToggleWord(c.word)) << (c.word != nullptr ? YDKToUTF8(c.word) : "null");
}
} // namespace
