// A board's pen drives the test X server's pointer: the host (this process
// hosts the bus) activates a board of the test's own with a stored
// calibration, the test posts pen events on the board's source, and reads
// the pointer back with XQueryPointer; clicks land in a window of its own.
#include "DesktopTestSupport.h"
#include "InteractiveTestSupport.h"
#include "YISEventTypes.h"
#include "YISManagerHost.h"
#include "YDKXMLUtils.h"
#include "YorelCounted.h"

#include <X11/keysym.h>

namespace
{
using interactivetest::Board;
using interactivetest::Pen;
using interactivetest::Product;

struct PointerState
{
    int x = -1;
    int y = -1;
    unsigned mask = 0;
};

PointerState Pointer()
{
    PointerState out;
    Window root = 0;
    Window child = 0;
    int wx = 0, wy = 0;
    XQueryPointer(yoreltest::XDisplay(), DefaultRootWindow(yoreltest::XDisplay()), &root, &child, &out.x, &out.y, &wx,
                  &wy, &out.mask);
    return out;
}

// The injection's connection is not the test's: the server may answer the
// test before it has run what the injection sent, so looks wait.
bool PointerIs(const std::function<bool(const PointerState&)>& wanted)
{
    return yoreltest::PumpUntil([&] { return wanted(Pointer()); }, std::chrono::seconds(10));
}
#define EXPECT_POINTER(condition) EXPECT_TRUE(PointerIs([&](const PointerState& p) { return condition; })) << #condition

// Device units per pixel of the stored record (RecordFor).
float g_units = 3.0f;
float UnitsX(float pixel)
{
    return g_units * pixel + 100.0f;
}
float UnitsY(float pixel)
{
    return g_units * pixel + 80.0f;
}

class DeviceToMouseBase : public ::testing::Test
{
protected:
    // Activates a board calibrated with the record (full monitor 0 when none).
    void Start(const YISCalibrationRecord* stored = nullptr)
    {
        ASSERT_TRUE(YISRegisterEventTypes());
        YISSettings settings;
        settings.WriteStyle(YIS_STYLE_USE_PREVIOUS);
        settings.WriteLastDevice({0xFFFFFFFFu, 0, 0});
        g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
        m_host = new YISManagerHost();
        m_pen.Attach(new Pen(7));
        const uint32_t instance = ++s_nInstance;
        m_board.Attach(new Board(instance, 0x300 + instance, 0));
        m_board->owner.Attach(new Product(0x00000055));
        YOSRECT screen{};
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &screen);
        m_width = screen.right;
        m_height = screen.bottom;
        interactivetest::StoreCalibration(m_board, stored != nullptr ? *stored
                                                                     : interactivetest::RecordFor(m_width, m_height));
        m_host->OnDeviceChanged(m_board, false);
        ASSERT_TRUE(m_host->Enable(1));
        ASSERT_NE(m_host->GetMouse(), nullptr);
    }
    void TearDown() override
    {
        if (m_host != nullptr)
        {
            m_host->Enable(0);
            m_host->Release();
        }
    }

    // Posts a pen event at a pixel's device point and waits until the
    // device-to-mouse thread has taken it.
    void Post(uint32_t code, float px, float py, uint32_t buttons, YCSPen* pen = nullptr)
    {
        YISDeviceToMouse* mouse = m_host->GetMouse();
        ASSERT_NE(mouse, nullptr);
        const uint64_t before = mouse->HandledCount();
        interactivetest::PostPen(m_board, pen != nullptr ? pen : m_pen.Get(), g_oYISEventTypes.device, code,
                                 UnitsX(px), UnitsY(py), buttons);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return mouse->HandledCount() > before; }));
        XSync(yoreltest::XDisplay(), False);
    }

    static inline uint32_t s_nInstance = 100;
    YISManagerHost* m_host = nullptr;
    YDKPtr<Board> m_board;
    YDKPtr<Pen> m_pen;
    float m_width = 0;
    float m_height = 0;
};

class DeviceToMouse : public DeviceToMouseBase
{
protected:
    void SetUp() override { Start(); }
};

TEST_F(DeviceToMouse, TheTipClicksWhereItFirstTouchedAndThePointerFollowsClamped)
{
    yoreltest::PaintedWindow window(yoreltest::MakeTopLevel(L"Target", 100, 100, 400, 300));
    ASSERT_TRUE(window.Window()->Show(1));
    yoreltest::EventRecorder heard;
    ASSERT_TRUE(heard.Watch(window.Window()));
    yoreltest::PumpFor(std::chrono::milliseconds(200));

    // Down, a wobble of 0.2 units, up: one click at the first point.
    Post(YCS_DEVICE_DATA_DOWN, 300, 200, 2);
    EXPECT_POINTER(p.x == 300 && p.y == 200 && (p.mask & Button1Mask) != 0);
    Post(YCS_DEVICE_DATA_MOVE, 300.066f, 200.066f, 2);
    EXPECT_POINTER(p.x == 300);
    Post(YCS_DEVICE_DATA_UP, 300.066f, 200.066f, 0);
    EXPECT_POINTER((p.mask & Button1Mask) == 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return heard.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_UP) >= 1; }));
    const std::vector<yoreltest::HeardEvent> presses = heard.Of(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_DOWN);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].record.mouse.button, YWS_BUTTON_LEFT);
    EXPECT_FLOAT_EQ(presses[0].record.mouse.x, 200.0f);
    EXPECT_FLOAT_EQ(presses[0].record.mouse.y, 100.0f);

    // A stroke that leaves the hold follows the pen, clamped to the monitor.
    Post(YCS_DEVICE_DATA_DOWN, 50, 60, 2);
    Post(YCS_DEVICE_DATA_MOVE, 80, 90, 2);
    EXPECT_POINTER(p.x == 80);
    EXPECT_POINTER(p.y == 90);
    Post(YCS_DEVICE_DATA_MOVE, m_width + 500, -300, 2);
    EXPECT_POINTER(p.x == static_cast<int>(m_width) - 1);
    EXPECT_POINTER(p.y == 0);
    // A second pen while the first is down moves nothing.
    YDKPtr<Pen> other;
    other.Attach(new Pen(8));
    Post(YCS_DEVICE_DATA_DOWN, 10, 10, 2, other);
    Post(YCS_DEVICE_DATA_MOVE, 20, 20, 2, other);
    EXPECT_POINTER(p.x == static_cast<int>(m_width) - 1);
    Post(YCS_DEVICE_DATA_UP, 0, 0, 0);
    EXPECT_POINTER((p.mask & Button1Mask) == 0);
    yoreltest::SaveScreen("device_to_mouse_click.png", 0, 0, 640, 480);
}

TEST_F(DeviceToMouse, PenButtonEightAndTheRightButtonModeGiveOneRightClick)
{
    Post(YCS_DEVICE_DATA_DOWN, 200, 150, 8);
    EXPECT_POINTER((p.mask & Button3Mask) != 0);
    EXPECT_POINTER((p.mask & Button1Mask) == 0);
    Post(YCS_DEVICE_DATA_UP, 200, 150, 0);
    EXPECT_POINTER((p.mask & Button3Mask) == 0);

    ASSERT_TRUE(m_host->SetMode(YIS_MODE_SECONDARY_BUTTON));
    Post(YCS_DEVICE_DATA_DOWN, 210, 150, 2);
    EXPECT_POINTER((p.mask & Button3Mask) != 0);
    Post(YCS_DEVICE_DATA_UP, 210, 150, 0);
    EXPECT_EQ(m_host->GetMode(), YIS_MODE_PRIMARY_BUTTON);
    Post(YCS_DEVICE_DATA_DOWN, 220, 150, 2);
    EXPECT_POINTER((p.mask & Button1Mask) != 0);
    EXPECT_POINTER((p.mask & Button3Mask) == 0);
    Post(YCS_DEVICE_DATA_UP, 220, 150, 0);
}

TEST_F(DeviceToMouse, AMoveWhoseCodeChangesSwapsTheButtonAndPullingTheBoardReleasesIt)
{
    Post(YCS_DEVICE_DATA_DOWN, 200, 150, 2);
    EXPECT_POINTER((p.mask & Button1Mask) != 0);
    // The pen's barrel button joins: pen 8 is the right button.
    Post(YCS_DEVICE_DATA_MOVE, 260, 150, 8);
    EXPECT_POINTER((p.mask & Button1Mask) == 0);
    EXPECT_POINTER((p.mask & Button3Mask) != 0);
    EXPECT_EQ(m_host->GetMouse()->GetPressedCode(), YWS_BUTTON_RIGHT);
    // Pulled mid-stroke: the desktop's button goes up.
    m_board->connected = false;
    m_host->OnDeviceChanged(m_board, false);
    EXPECT_FALSE(m_host->IsEnabled());
    XSync(yoreltest::XDisplay(), False);
    EXPECT_POINTER((p.mask & (Button1Mask | Button3Mask)) == 0);
}

TEST_F(DeviceToMouse, EventsWithoutACommandReachTheBoardsListenersAndCommandedOnesDoNot)
{
    YDKPtr<YOSEventQueue> listener;
    ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&listener));
    m_board->Source()->AddListener(listener);
    // Pen 32 has no command; pen 2 has the left button.
    Post(YCS_DEVICE_DATA_MOVE, 10, 10, 32);
    Post(YCS_DEVICE_DATA_MOVE, 10, 10, 2);
    m_board->Source()->RemoveListener(listener);
    YOSEvent* popped = nullptr;
    ASSERT_TRUE(listener->Peek(&popped) && popped != nullptr);
    YDKPtr<YOSEvent> first;
    first.Attach(popped);
    EXPECT_EQ(reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(first->GetData())->extra, 32u);
    ASSERT_TRUE(listener->Pop(&popped));
    YDKPtr<YOSEvent> taken;
    taken.Attach(popped);
    YOSEvent* more = nullptr;
    EXPECT_FALSE(listener->Peek(&more) && more != nullptr);
    if (more != nullptr)
        more->Release();
}
// Records the commands a callback command was run with.
class Recorded final : public YISCommandCallback
{
public:
    uint32_t OnCommand(const wchar_t*, uint32_t state, YCSPen*, uint8_t*) override
    {
        states.push_back(state);
        return 0;
    }
    std::vector<uint32_t> states;
};

TEST_F(DeviceToMouse, AKeyCommandTypesOnceOnPenUpAndLeavesAHeldShiftHeld)
{
    yoreltest::PaintedWindow top(yoreltest::MakeTopLevel(L"Keys", 60, 60, 300, 200));
    YWSWindow* made = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"VIEW", 10, 10, 100, 80, 0x5002, 0, top.Window(), &made));
    yoreltest::PaintedWindow view(made);
    ASSERT_TRUE(top.Window()->Show(1));
    ASSERT_TRUE(top.Window()->Activate());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return top.Window()->IsActive() != 0; }));
    ASSERT_TRUE(view.Window()->SetTakesKeyboard(1));
    ASSERT_TRUE(view.Window()->SetFocus());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return view.Window()->HasFocus() != 0; }));
    yoreltest::EventRecorder heard;
    ASSERT_TRUE(heard.Watch(view.Window()));

    ASSERT_TRUE(m_host->AddCommand(L"Undo", L"YIS_CMD_CTRL_0xDA", nullptr));
    ASSERT_TRUE(m_host->SetPenCommand(2, L"YIS_CMD_CTRL_0xDA", 0));
    yoreltest::FakeKey(XK_Shift_L, true);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return heard.Count(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN) == 1; }));
    heard.Clear();
    auto downs = [&](uint8_t key) {
        size_t n = 0;
        for (const yoreltest::HeardEvent& e : heard.Of(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN))
            n += e.record.key.key == key ? 1 : 0;
        return n;
    };
    Post(YCS_DEVICE_DATA_DOWN, 100, 100, 2);
    Post(YCS_DEVICE_DATA_MOVE, 130, 100, 2);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(downs(YWS_KEY_A + 25), 0u) << "nothing on pen down or move";
    // The tip's command is a key: no button goes down.
    EXPECT_POINTER((p.mask & Button1Mask) == 0);
    Post(YCS_DEVICE_DATA_UP, 130, 100, 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return heard.Count(YWS_GROUP_INPUT, YWS_EVENT_KEY_UP) >= 2; }));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(downs(YWS_KEY_A + 25), 1u);
    EXPECT_EQ(downs(YWS_KEY_CONTROL), 1u);
    EXPECT_EQ(downs(YWS_KEY_SHIFT), 0u);
    for (const yoreltest::HeardEvent& e : heard.Of(YWS_GROUP_INPUT, YWS_EVENT_KEY_UP))
        EXPECT_NE(e.record.key.key, YWS_KEY_SHIFT);
    EXPECT_NE(g_oWindowSystem->IsKeyDown(YWS_KEY_SHIFT) & YWS_KEY_HELD, 0u);
    EXPECT_EQ(g_oWindowSystem->IsKeyDown(YWS_KEY_CONTROL) & YWS_KEY_HELD, 0u);
    yoreltest::FakeKey(XK_Shift_L, false);

    // The command word runs callback commands only: a key command types nothing.
    heard.Clear();
    Recorded recorded;
    ASSERT_TRUE(m_host->AddCommand(L"Recorded", L"TEST::RUN", &recorded));
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> word;
    ASSERT_TRUE(YDKStringToXML(L"<COMMAND NAME=\"YIS_COMMAND\" INTERACTIVE_COMMAND=\"YIS_CMD_CTRL_0xDA\"/>", &document));
    document->GetDocumentElement(&word);
    EXPECT_TRUE(m_host->HandleCommand(L"YIS_COMMAND", word));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(heard.Count(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN), 0u);
    ASSERT_TRUE(YDKStringToXML(L"<COMMAND NAME=\"YIS_COMMAND\" INTERACTIVE_COMMAND=\"TEST::RUN\"/>", &document));
    document->GetDocumentElement(&word);
    EXPECT_TRUE(m_host->HandleCommand(L"YIS_COMMAND", word));
    EXPECT_EQ(recorded.states, std::vector<uint32_t>{3});
    m_host->RemoveCommand(L"TEST::RUN");
    m_host->SetPenCommand(2, nullptr, 0);
}

// A fine board (20 pixels a unit): a wobble of 4 pixels is 0.2 units,
// within the tip's hold.
TEST_F(DeviceToMouseBase, TheHoldKeepsATapStillFor400MillisecondsOnly)
{
    YOSRECT screen{};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &screen);
    g_units = 0.05f;
    const YISCalibrationRecord fine = interactivetest::RecordFor(screen.right, screen.bottom, g_units);
    Start(&fine);
    Post(YCS_DEVICE_DATA_DOWN, 300, 200, 2);
    EXPECT_POINTER(p.x == 300 && p.y == 200 && (p.mask & Button1Mask) != 0);
    Post(YCS_DEVICE_DATA_MOVE, 304, 200, 2);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Pointer().x, 300) << "held within 0.25 units";
    // Beyond the hold's distance the pointer follows at once.
    Post(YCS_DEVICE_DATA_MOVE, 310, 200, 2);
    EXPECT_POINTER(p.x == 310);
    Post(YCS_DEVICE_DATA_UP, 310, 200, 0);

    // After 400 ms (a lower bound, no timing luck) a small move follows.
    Post(YCS_DEVICE_DATA_DOWN, 400, 200, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    Post(YCS_DEVICE_DATA_MOVE, 404, 200, 2);
    EXPECT_POINTER(p.x == 404);
    Post(YCS_DEVICE_DATA_UP, 404, 200, 0);
    g_units = 3.0f;
}

// A board calibrated on a monitor half as wide as the one it drives now:
// x doubles. Then a screen split in two, calibrated on the second monitor:
// the pointer lands there, and the window system's active monitor is 1.
TEST_F(DeviceToMouseBase, TheCalibratedMonitorsSizeAndPlaceCount)
{
    {
        YOSRECT screen{};
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &screen);
        const YISCalibrationRecord half = interactivetest::RecordFor(screen.right / 2, screen.bottom);
        Start(&half);
        ASSERT_TRUE(m_host->GetMouse()->HasTransform());
        Post(YCS_DEVICE_DATA_DOWN, 100, 120, 1);
        Post(YCS_DEVICE_DATA_MOVE, 150, 120, 1);
        EXPECT_POINTER(p.x == 300 && p.y == 120);
        Post(YCS_DEVICE_DATA_UP, 150, 120, 0);
        m_host->Enable(0);
        m_host->Release();
        m_host = nullptr;
    }

    YOSRECT screen{};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &screen);
    const int w = static_cast<int>(screen.right) / 2;
    const int h = static_cast<int>(screen.bottom);
    const std::string split = "0,0," + std::to_string(w) + "," + std::to_string(h) + ";" + std::to_string(w) + ",0," +
                              std::to_string(w) + "," + std::to_string(h);
    ::setenv("YOREL_MONITORS", split.c_str(), 1);
    ASSERT_EQ(g_oWindowSystem->GetMonitorCount(), 2u);
    YISCalibrationRecord second = interactivetest::RecordFor(static_cast<float>(w), static_cast<float>(h));
    second.monitor = 1;
    second.dimensions = {static_cast<float>(w), 0, static_cast<float>(2 * w), static_cast<float>(h)};
    Start(&second);
    EXPECT_EQ(m_host->GetDisplay(), 1);
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), 1);
    Post(YCS_DEVICE_DATA_DOWN, 40, 50, 1);
    Post(YCS_DEVICE_DATA_MOVE, 60, 70, 1);
    EXPECT_POINTER(p.x == w + 60 && p.y == 70);
    Post(YCS_DEVICE_DATA_UP, 60, 70, 0);
    m_host->Enable(0);
    ::unsetenv("YOREL_MONITORS");
}
} // namespace
