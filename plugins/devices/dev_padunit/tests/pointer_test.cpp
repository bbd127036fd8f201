// The interactive pad drives the test X server's pointer: this process
// hosts the bus and runs the window system; pen events go out on the pad's
// own source, as its tablet bridge posts them, and the pointer is read back
// with XQueryPointer. Clicks land in a window of the test's own.
#include "DesktopTestSupport.h"
#include "PadPen.h"
#include "YDKFacilities.h"
#include "YDKUtils.h"
#include "YTDModel.h"

namespace
{
yoreltest::WindowSystemServices BusHost()
{
    yoreltest::WindowSystemServices services;
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", BusHost()));

struct PointerState
{
    int x = -1;
    int y = -1;
    unsigned mask = 0;
    Window child = 0;
};

PointerState Pointer()
{
    PointerState out;
    Window root = 0;
    int wx = 0, wy = 0;
    XQueryPointer(yoreltest::XDisplay(), DefaultRootWindow(yoreltest::XDisplay()), &root, &out.child, &out.x, &out.y,
                  &wx, &wy, &out.mask);
    return out;
}

// The injection's connection is not the test's: looks wait.
bool PointerIs(const std::function<bool(const PointerState&)>& wanted)
{
    return yoreltest::PumpUntil([&] { return wanted(Pointer()); }, std::chrono::seconds(10));
}
#define EXPECT_POINTER(condition) EXPECT_TRUE(PointerIs([&](const PointerState& p) { return condition; })) << #condition

class PadPointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_oWindowSystem->GetScreenRect(0, 0xFFFF0004, &m_screen));
        // The system's own output: the window system's injection.
        m_manager = new YTDDeviceManagerImpl(true);
        ASSERT_TRUE(m_manager->IsReady());
        g_pYTDDeviceManager = m_manager;
        // Half the screen's pixels in pad units: a pad point maps to twice it.
        const uint32_t width = uint32_t(m_screen.right - m_screen.left) / 2;
        const uint32_t height = uint32_t(m_screen.bottom - m_screen.top) / 2;
        ASSERT_TRUE(m_manager->CreateDevice(L"t", YTD_PRODUCT_WIRELESS_PAD, 0x51, width, height, 0, 1, &m_teacher));
        ASSERT_TRUE(m_manager->CreateDevice(L"s", YTD_PRODUCT_WIRELESS_PAD, 0x52, width, height, 0, 1, &m_student));
        ASSERT_TRUE(m_teacher->IsInteractive());
        ASSERT_FALSE(m_student->IsInteractive());
    }
    void TearDown() override
    {
        m_teacher->Release();
        m_student->Release();
        m_manager->RemoveAllDevices();
        g_pYTDDeviceManager = nullptr;
        m_manager->Release();
    }
    // Posted on the pad's source and taken by the manager's event host.
    void Post(YTDDevice* pad, uint32_t code, float x, float y)
    {
        ASSERT_TRUE(padtest::PostPadPen(pad, code, x, y));
    }

    YOSRECT m_screen = {};
    YTDDeviceManagerImpl* m_manager = nullptr;
    YTDDevice* m_teacher = nullptr;
    YTDDevice* m_student = nullptr;
};

TEST_F(PadPointerTest, AStrokeOnTheInteractivePadMovesThePointerAndClicks)
{
    yoreltest::PaintedWindow window(yoreltest::MakeTopLevel(L"Target", 100, 100, 400, 300));
    ASSERT_TRUE(window.Window()->Show(1));
    yoreltest::EventRecorder heard;
    ASSERT_TRUE(heard.Watch(window.Window()));

    // Pad (100, 80) is screen (200, 160) plus the monitor's corner.
    const int x = int(m_screen.left) + 200, y = int(m_screen.top) + 160;
    Post(m_teacher, YTD_PEN_MOVE, 100, 80);
    EXPECT_POINTER(p.x == x && p.y == y && (p.mask & Button1Mask) == 0);
    // The click waits for the window to be there under the pointer.
    ASSERT_TRUE(PointerIs([](const PointerState& p) { return p.child != 0; }));
    Post(m_teacher, YTD_PEN_DOWN, 100, 80);
    EXPECT_POINTER((p.mask & Button1Mask) != 0);
    Post(m_teacher, YTD_PEN_MOVE, 110, 90);
    EXPECT_POINTER(p.x == x + 20 && p.y == y + 20);
    Post(m_teacher, YTD_PEN_UP, 110, 90);
    EXPECT_POINTER((p.mask & Button1Mask) == 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return heard.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_UP) >= 1; }));
    const std::vector<yoreltest::HeardEvent> presses = heard.Of(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_DOWN);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].record.mouse.button, YWS_BUTTON_LEFT);
    yoreltest::SaveScreen("pad_pointer_stroke.png", 0, 0, 600, 500);

    // A student's stroke moves nothing.
    const PointerState before = Pointer();
    Post(m_student, YTD_PEN_DOWN, 10, 10);
    Post(m_student, YTD_PEN_MOVE, 20, 20);
    Post(m_student, YTD_PEN_UP, 20, 20);
    // A teacher hover after them shows the queue has been taken.
    Post(m_teacher, YTD_PEN_MOVE, 111, 91);
    EXPECT_POINTER(p.x == x + 22 && p.y == y + 22);
    EXPECT_EQ(heard.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_DOWN), 1u);
    EXPECT_EQ(before.x, x + 20);
}
} // namespace
