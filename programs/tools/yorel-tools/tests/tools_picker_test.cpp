// The colour picker as a person uses it, on this process's window system:
// the toolbox's button hides the toolbox and covers the screen with the
// picker; the pointer (XTest) over a window of the test's own shows its
// colour in the swatch beside the pointer, a release takes it for the pen
// and brings the toolbox back; the secondary button and the cancel key give
// up. The picker samples its snapshot, never the live screen.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include "MenuTestSupport.h"
#include "ToolsTestSupport.h"
#include "YSAColorPickerWindow.h"
#include "XTestHand.h"

namespace
{
using namespace toolstest;
using yoreltest::PumpUntil;
using Properties = RecordingTools::Properties;

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", ToolsServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolsArchiveEnvironment());

constexpr uint32_t kPen = 0x10001;
constexpr uint32_t kStartColor = 0xFF000000;

// The picker's event codes as its listeners hear them.
class PickerEvents final : public YOSEventListenerCallback
{
public:
    std::vector<uint32_t> codes;
    void OnEvent(YOSEvent* event) override
    {
        if (YOSEventTypeNumber(event->GetCode()) == YSAToolsState().colorPickerEvent)
            codes.push_back(YOSEventCode(event->GetCode()));
    }
};

class ColorPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_hand.Ok());
        GdkScreen* screen = gdk_screen_get_default();
        // A window painted in the colour to take, off the toolbox's way.
        m_target = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(m_target), FALSE);
        m_targetX = gdk_screen_get_width(screen) / 2 + 100;
        m_targetY = gdk_screen_get_height(screen) / 2;
        gtk_window_move(GTK_WINDOW(m_target), m_targetX, m_targetY);
        gtk_window_resize(GTK_WINDOW(m_target), 120, 120);
        Paint(0x33, 0x66, 0x99);
        gtk_widget_show(m_target);
        ASSERT_TRUE(PumpUntil([&] { return yoreltest::ScreenPixel(m_targetX + 60, m_targetY + 60) == 0x336699u; }));

        m_tools.Attach(new RecordingTools(7, kPen));
        m_tools->properties[kPen] = Properties{0x27, 5, kStartColor, 0, 0, 255};
        m_pToolbox = new YSAToolsWindow(m_tools, true);
        ASSERT_NE(m_pToolbox->GetColorPicker(), nullptr);
        ASSERT_NE(m_pToolbox->GetColorPicker()->GetWindow(), nullptr);
        m_pToolbox->ShowWindow(true);
        ASSERT_TRUE(PumpUntil([&] { return ToolboxShown(); }));
        ASSERT_TRUE(g_oEventFactory->CreateEventListener(&m_events, 0, &m_listener));
        ASSERT_TRUE(ThePicker()->AddListener(m_listener));
    }
    void TearDown() override
    {
        if (m_listener != nullptr && m_pToolbox != nullptr)
            ThePicker()->RemoveListener(m_listener);
        if (m_listener != nullptr)
            m_listener->Release();
        if (m_pToolbox != nullptr)
        {
            m_pToolbox->Close();
            m_pToolbox->Release();
        }
        if (m_target != nullptr)
            gtk_widget_destroy(m_target);
    }
    YSAColorPickerWindow* ThePicker() { return m_pToolbox->GetColorPicker(); }
    void Paint(guint8 red, guint8 green, guint8 blue)
    {
        GdkColor color{0, guint16(red * 257), guint16(green * 257), guint16(blue * 257)};
        gtk_widget_modify_bg(m_target, GTK_STATE_NORMAL, &color);
    }
    // The picker is a utility window too: the toolbox is known by its own.
    bool ToolboxShown() { return m_pToolbox->GetMainWindow()->IsVisible() != 0; }
    // The button pressed as a person presses it, the picker over the whole
    // screen once it shows.
    void StartPicking()
    {
        m_hand.MoveTo(20, 20);
        g_oWindowSystem->SendCommand(m_pToolbox->GetMainWindow(), Item(L"TOOLBAR_ITEM_COLOR_PICKER"), 1);
        ASSERT_TRUE(PumpUntil([&] { return ThePicker()->IsActive() && ThePicker()->GetWindow()->IsVisible(); }));
        EXPECT_FALSE(ToolboxShown());
        GdkScreen* screen = gdk_screen_get_default();
        float width = 0, height = 0;
        ASSERT_TRUE(PumpUntil([&] {
            ThePicker()->GetWindow()->GetSize(&width, &height);
            return int(width) == gdk_screen_get_width(screen) && int(height) == gdk_screen_get_height(screen);
        })) << width << " x " << height;
    }
    // Moves the pointer and waits until the picker has seen it there.
    void PointAt(int x, int y)
    {
        ASSERT_TRUE(m_hand.NudgeUntil(YOSPOINT{float(x), float(y)}, [&] {
            return ThePicker()->GetSwatch().left == float(x + 14) && ThePicker()->GetSwatch().bottom == float(y - 14);
        }));
    }
    void Release(unsigned int button)
    {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XCloseDisplay(display);
    }
    void Key(KeySym key)
    {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
        XCloseDisplay(display);
    }

    yoreltest::XTestHand m_hand;
    GtkWidget* m_target = nullptr;
    int m_targetX = 0, m_targetY = 0;
    YDKPtr<RecordingTools> m_tools;
    YSAToolsWindow* m_pToolbox = nullptr;
    PickerEvents m_events;
    YOSEventListener* m_listener = nullptr;
};

TEST_F(ColorPicker, AReleaseOverAWindowTakesItsColourFromTheSnapshotForThePen)
{
    EXPECT_TRUE(YSAToolsWindow::IsItemEnabled(m_pToolbox->GetColorArea(), Item(L"TOOLBAR_ITEM_COLOR_PICKER")));
    StartPicking();
    const int x = m_targetX + 60, y = m_targetY + 60;
    PointAt(x, y);
    EXPECT_EQ(ThePicker()->GetColor(), 0xFF336699u);
    // The swatch, right of and above the pointer, shows the colour; the
    // pixel under the pointer stays the window's.
    ASSERT_TRUE(PumpUntil([&] { return yoreltest::ScreenPixel(x + 26, y - 26) == 0x336699u; }));
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("tools_color_picker.png", x - 60, y - 80, 160, 140);
    // Over the toolbox's pale ground the swatch tells them apart.
    PointAt(40, 200);
    EXPECT_NE(ThePicker()->GetColor(), 0xFF336699u);
    ASSERT_TRUE(PumpUntil([&] { return yoreltest::ScreenPixel(40 + 26, 200 - 26) != 0x336699u; }));
    // The window turns green while picking: the picker does not see it.
    Paint(0x00, 0xFF, 0x00);
    gtk_widget_queue_draw(m_target);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    PointAt(x, y);
    Release(1);
    ASSERT_TRUE(PumpUntil([&] { return !ThePicker()->IsActive(); }));
    EXPECT_EQ(m_tools->properties[kPen].line, 0xFF336699u);
    EXPECT_TRUE(PumpUntil([&] { return ToolboxShown(); }));
    EXPECT_FALSE(ThePicker()->GetWindow()->IsVisible());
    EXPECT_EQ(m_events.codes, (std::vector<uint32_t>{YSA_COLOR_PICKER_STARTED, YSA_COLOR_PICKER_PICKED}));
    // A second end, or a stop while idle, posts nothing.
    ThePicker()->EndPicking(false);
    g_oWindowSystem->SendCommand(ThePicker()->GetWindow(), YSA_MSG_STOP_PICKING, 3);
    EXPECT_EQ(m_events.codes.size(), 2u);
}

TEST_F(ColorPicker, TheSecondaryButtonAndTheCancelKeyGiveUp)
{
    for (const bool key : {false, true})
    {
        StartPicking();
        PointAt(m_targetX + 60, m_targetY + 60);
        if (key)
        {
            // The cancel key reaches the window that has the keyboard.
            ASSERT_TRUE(PumpUntil([&] { return ThePicker()->GetWindow()->IsActive() != 0; }));
            Key(XK_Escape);
        }
        else
            Release(3);
        ASSERT_TRUE(PumpUntil([&] { return !ThePicker()->IsActive(); })) << key;
        EXPECT_TRUE(PumpUntil([&] { return ToolboxShown(); })) << key;
        EXPECT_EQ(m_tools->properties[kPen].line, kStartColor) << key;
        EXPECT_TRUE(m_tools->propertiesSet.empty()) << key;
    }
    EXPECT_EQ(m_events.codes, (std::vector<uint32_t>{YSA_COLOR_PICKER_STARTED, YSA_COLOR_PICKER_CANCELLED,
                                                     YSA_COLOR_PICKER_STARTED, YSA_COLOR_PICKER_CANCELLED}));
}
} // namespace
