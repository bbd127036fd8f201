// The interactive manager's host in a process that hosts the bus, on the
// test's X server, with boards of the test's own and calibrations stored in
// the installation's registry. The pointer's acceleration is read back from
// the X server.
#include "InteractiveTestSupport.h"
#include "TestInstallation.h"
#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YDKRegistryKey.h"
#include "YISBusWord.h"
#include "YISEventTypes.h"
#include "YISManagerHost.h"
#include "YOSSystem.h"

// Last: its macros would rename what the headers above declare.
#include <gdk/gdkx.h>
#include <X11/extensions/Xrandr.h>

namespace {

using interactivetest::Board;
using interactivetest::RecordingCalibrationClient;

yoreltest::WindowSystemServices BusHost()
{
    yoreltest::WindowSystemServices services;
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    // Programs that offer the pen buttons a command: recording app_peer
    // links (app_commands_test.cpp).
    services.prepare = [](yoreltest::TestInstallation& installation) {
        // The tests make the hosts they drive. The staged interactive module
        // would start one more in this bus host, a second owner of the
        // manager's bus object: both would answer a client's request for the
        // state, and a late answer would put that host's values back.
        if (!yoreltest::LeaveStagedPlugins(installation,
                                           [](const std::string& name) { return name == "aps_touchmode.so"; }))
            ADD_FAILURE() << "the staged plug-ins cannot be linked into " << installation.Dir();
        const struct
        {
            const char* program;
            const char* sysName;
            const char* entry;
        } apps[] = {{"show_peer", "bus:showpeer", "SHOW,0x00000003,FUNCTION=0x00000009"},
                    {"toggle_peer", "bus:togglepeer", "_:TOGGLE"},
                    {"even_peer", "bus:evenpeer", "SHOW,0x00000003"}};
        std::string launched;
        for (const auto& app : apps)
        {
            ::symlink(APP_PEER, (installation.Dir() + "/" + app.program).c_str());
            yoreltest::WriteZip(installation.AppsDir() + "/" + app.program + ".ymf",
                                {{L"manifest.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                               "<APPLICATION SYSNAME=\"") +
                                                       app.sysName + "\" NAME=\"" + app.program +
                                                       "\" TARGET=\"%SYSTEM_OS%::" + app.program +
                                                       "\" SYSINSTANCE=\"yes\"><PARAM NAME=\"INTERACTIVE\"><![CDATA[" +
                                                       app.entry + "]]></PARAM></APPLICATION>"}});
            launched += std::string(launched.empty() ? "" : ",") + app.program + "=" + app.sysName;
        }
        ::setenv("APP_PEER_LAUNCHED_AS", launched.c_str(), 1);
    };
    return services;
}

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", BusHost()));

struct PointerControl
{
    int numerator = 0;
    int denominator = 0;
    int threshold = 0;
};

PointerControl ServerPointer()
{
    PointerControl out;
    XGetPointerControl(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), &out.numerator, &out.denominator,
                       &out.threshold);
    return out;
}

void SetServerPointer(int numerator, int denominator, int threshold)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XChangePointerControl(display, True, True, numerator, denominator, threshold);
    XSync(display, False);
}

YDKRegistryKey UserKey()
{
    return YDKRegistryKey(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_SYSTEM, YIS_SETTINGS_PATH, true);
}

class InteractiveHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YISRegisterEventTypes());
        interactivetest::FreshSettings();
        UserKey().Get()->RemoveValue(YIS_SAVED_POINTER_VALUES);
        SetServerPointer(2, 1, 4);
        g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
        m_host = new YISManagerHost();
    }
    void TearDown() override
    {
        if (m_host != nullptr)
            m_host->Release();
    }

    // A board with a stored calibration, in the host's list.
    YDKPtr<Board> Calibrated(uint32_t instance, uint32_t deviceId, RecordingCalibrationClient* hardware = nullptr)
    {
        YDKPtr<Board> board;
        board.Attach(new Board(instance, deviceId, 0, hardware));
        interactivetest::StoreCalibration(board, interactivetest::RecordFor(ScreenWidth(), ScreenHeight()));
        return board;
    }
    static float ScreenWidth()
    {
        YOSRECT rect{};
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &rect);
        return rect.right - rect.left;
    }
    static float ScreenHeight()
    {
        YOSRECT rect{};
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &rect);
        return rect.bottom - rect.top;
    }
    static uint32_t StoredStyle()
    {
        YISSettings settings;
        uint32_t style = 0xFFFFFFFFu;
        settings.ReadStyle(&style);
        return style;
    }
    YCSDevice* Active()
    {
        YDKPtr<YCSDevice> device;
        m_host->GetDevice(&device);
        return device.Get();
    }

    YISManagerHost* m_host = nullptr;
};

TEST_F(InteractiveHost, WithoutDeviceOrCalibrationTheCalibrationRequestIsRefused)
{
    EXPECT_FALSE(m_host->Enable(1));
    EXPECT_FALSE(m_host->IsEnabled());
    EXPECT_EQ(m_host->GetDisplay(), -1);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_IDLE);
    // A board without a stored calibration asks for a calibration run.
    YDKPtr<Board> bare;
    bare.Attach(new Board(90, 0x900, 0));
    m_host->OnDeviceChanged(bare, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    EXPECT_TRUE(m_host->Enable(1));
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_REQUESTED);
    // Asked again while the request waits: true, nothing more.
    EXPECT_TRUE(m_host->Calibrate());
    // The board goes before the worker begins: the begin finds no device.
    m_host->OnDeviceChanged(bare, true);
    m_host->RunQueued();
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_IDLE);
    EXPECT_TRUE(m_host->GetCalibrationWindow().IsNull());
}

TEST_F(InteractiveHost, ActivationDrivesThePointerAndGivesItsValuesBack)
{
    YDKPtr<RecordingCalibrationClient> hardware;
    hardware.Attach(new RecordingCalibrationClient());
    YDKPtr<Board> board = Calibrated(1, 0x101, hardware);
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    const uint32_t made = YISDeviceToMouse::MadeCount();

    ASSERT_TRUE(m_host->Enable(1));
    EXPECT_TRUE(m_host->IsEnabled());
    EXPECT_EQ(Active(), board.Get());
    EXPECT_EQ(m_host->GetDisplay(), 0);
    EXPECT_EQ(m_host->GetMouseDevice(), board.Get());
    EXPECT_EQ(YISDeviceToMouse::MadeCount(), made + 1);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_DRIVING);
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), 0);
    // Pixels per device unit of the stored record.
    EXPECT_NEAR(m_host->GetScale(), 1.0f / 3.0f, 1e-4f);
    const PointerControl driving = ServerPointer();
    EXPECT_EQ(driving.numerator / std::max(driving.denominator, 1), 10);
    EXPECT_EQ(driving.threshold, 10);
    // The user's values wait in the user registry meanwhile.
    float acceleration = 0.0f;
    float threshold = 0.0f;
    ASSERT_TRUE(UserKey().GetFloatPair(YIS_SAVED_POINTER_VALUES, &acceleration, &threshold));
    EXPECT_FLOAT_EQ(acceleration, 2.0f);
    EXPECT_FLOAT_EQ(threshold, 4.0f);
    // The hardware hears the calibration and the monitor's size.
    ASSERT_EQ(hardware->calls.size(), 1u);
    EXPECT_EQ(hardware->calls[0].count, 9u);
    EXPECT_EQ(hardware->calls[0].display, 0);
    EXPECT_EQ(hardware->calls[0].width, static_cast<int32_t>(ScreenWidth()));
    EXPECT_EQ(hardware->calls[0].height, static_cast<int32_t>(ScreenHeight()));

    // On again: nothing changes, and the board is not its own previous device.
    EXPECT_TRUE(m_host->Enable(1));
    EXPECT_EQ(YISDeviceToMouse::MadeCount(), made + 1);
    const YISDeviceTriple none{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_TRUE(m_host->GetPreviousDevice() == none);

    ASSERT_TRUE(m_host->Enable(0));
    EXPECT_FALSE(m_host->IsEnabled());
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(m_host->GetMouseDevice(), nullptr);
    EXPECT_EQ(m_host->GetDisplay(), -1);
    const PointerControl restored = ServerPointer();
    EXPECT_EQ(restored.numerator, 2);
    EXPECT_EQ(restored.denominator, 1);
    EXPECT_EQ(restored.threshold, 4);
    EXPECT_FALSE(UserKey().GetFloatPair(YIS_SAVED_POINTER_VALUES, &acceleration, &threshold));
    EXPECT_TRUE(m_host->GetPreviousDevice() == (YISDeviceTriple{0, 0x101, 0}));
}

TEST_F(InteractiveHost, TheBoardsButtonCalibratesWhileOnAndReactivatesWhileOff)
{
    YDKPtr<Board> board = Calibrated(2, 0x102);
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    ASSERT_TRUE(m_host->Enable(1));
    // Its button while on asks for a calibration, which switches off first;
    // on the one monitor the button during the run cancels it; the button
    // again while off reactivates it.
    m_host->OnButton(board, 0x40000);
    EXPECT_FALSE(m_host->IsEnabled());
    m_host->RunQueued();
    ASSERT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_COLLECTING);
    m_host->OnButton(board, 0x40000);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_ENDING);
    m_host->RunQueued();
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_IDLE);
    EXPECT_TRUE(m_host->GetCalibrationWindow().IsNull());
    m_host->OnButton(board, 0x40000);
    ASSERT_TRUE(m_host->IsEnabled());
    EXPECT_EQ(Active(), board.Get());
    ASSERT_TRUE(m_host->Enable(0));
    const PointerControl restored = ServerPointer();
    EXPECT_EQ(restored.numerator / std::max(restored.denominator, 1), 2);
    EXPECT_EQ(restored.threshold, 4);
}

TEST_F(InteractiveHost, PullingTheActiveBoardSwitchesOffAndPluggingItBackReactivatesIt)
{
    YDKPtr<Board> board = Calibrated(3, 0x103);
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    ASSERT_TRUE(m_host->Enable(1));

    board->connected = false;
    m_host->OnDeviceChanged(board, false);
    EXPECT_FALSE(m_host->IsEnabled());
    EXPECT_TRUE(m_host->GetReactivate());
    EXPECT_EQ(m_host->GetDeviceCount(), 0u);
    EXPECT_EQ(ServerPointer().threshold, 4);

    // The same board as a new object: same ids, another instance.
    YDKPtr<Board> again;
    again.Attach(new Board(33, 0x103, 0));
    m_host->OnDeviceChanged(again, false);
    EXPECT_TRUE(m_host->IsEnabled());
    EXPECT_EQ(Active(), again.Get());
    EXPECT_FALSE(m_host->GetReactivate());
    EXPECT_EQ(m_host->GetDisplay(), 0);

    // Another board does not take its place while it is off.
    again->connected = false;
    m_host->OnDeviceChanged(again, false);
    YDKPtr<Board> other = Calibrated(4, 0x104);
    m_host->OnDeviceChanged(other, false);
    EXPECT_FALSE(m_host->IsEnabled());
}

TEST_F(InteractiveHost, EnableOnConnectSwitchesOnWhenABoardArrives)
{
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS | YIS_STYLE_ENABLE_ON_CONNECT);
    YDKPtr<Board> board = Calibrated(5, 0x105);
    m_host->OnDeviceChanged(board, false);
    EXPECT_TRUE(m_host->IsEnabled());
    EXPECT_EQ(Active(), board.Get());
    // Removed, not merely unavailable: off, ready to come back.
    m_host->OnDeviceChanged(board, true);
    EXPECT_FALSE(m_host->IsEnabled());
    EXPECT_TRUE(m_host->GetReactivate());
}

TEST_F(InteractiveHost, StyleBitsToggleAndOnlyStoredBitsAreWritten)
{
    EXPECT_EQ(StoredStyle(), 0u);
    EXPECT_TRUE(m_host->ModifyStyle(YIS_STYLE_USE_PREVIOUS, YIS_STYLE_USE_PREVIOUS));
    EXPECT_EQ(m_host->GetStyle(), YIS_STYLE_USE_PREVIOUS);
    EXPECT_EQ(StoredStyle(), YIS_STYLE_USE_PREVIOUS);
    EXPECT_TRUE(m_host->ModifyStyle(YIS_STYLE_USE_PREVIOUS, YIS_STYLE_USE_PREVIOUS));
    EXPECT_EQ(m_host->GetStyle(), 0u);
    EXPECT_EQ(StoredStyle(), 0u);
    EXPECT_TRUE(m_host->ModifyStyle(YIS_STYLE_ENABLE_ON_CONNECT, 0));
    EXPECT_EQ(m_host->GetStyle(), 0u);

    // Bit 0 only switches the mode on; the stored style stays.
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    YDKPtr<Board> board = Calibrated(6, 0x106);
    m_host->OnDeviceChanged(board, false);
    EXPECT_TRUE(m_host->ModifyStyle(0, YIS_STYLE_ENABLED));
    EXPECT_TRUE(m_host->IsEnabled());
    EXPECT_EQ(StoredStyle(), YIS_STYLE_USE_PREVIOUS);
    // A new host reads the stored bits, never the mode.
    m_host->Enable(0);
    m_host->ModifyStyle(0, YIS_STYLE_ENABLE_ON_CONNECT);
    YISManagerHost* second = new YISManagerHost();
    EXPECT_EQ(second->GetStyle(), YIS_STYLE_USE_PREVIOUS | YIS_STYLE_ENABLE_ON_CONNECT);
    second->Release();
}

TEST_F(InteractiveHost, OnlyTheTwoButtonModesAreTaken)
{
    EXPECT_EQ(m_host->GetMode(), YIS_MODE_PRIMARY_BUTTON);
    EXPECT_FALSE(m_host->SetMode(0x95));
    EXPECT_FALSE(m_host->SetMode(0));
    EXPECT_EQ(m_host->GetMode(), YIS_MODE_PRIMARY_BUTTON);
    EXPECT_TRUE(m_host->SetMode(YIS_MODE_SECONDARY_BUTTON));
    EXPECT_TRUE(m_host->SetMode(YIS_MODE_SECONDARY_BUTTON));
    EXPECT_EQ(m_host->GetMode(), YIS_MODE_SECONDARY_BUTTON);
    // A client's value: only the mode, only the two.
    const uint8_t bad = 0x95;
    m_host->ApplyData(YIS_VALUE_MODE, &bad, 1);
    EXPECT_EQ(m_host->GetMode(), YIS_MODE_SECONDARY_BUTTON);
    const uint8_t primary = YIS_MODE_PRIMARY_BUTTON;
    m_host->ApplyData(YIS_VALUE_MODE, &primary, 1);
    EXPECT_EQ(m_host->GetMode(), YIS_MODE_PRIMARY_BUTTON);
    const uint32_t style = YIS_STYLE_USE_PREVIOUS;
    m_host->ApplyData(YIS_VALUE_STYLE, reinterpret_cast<const uint8_t*>(&style), 4);
    EXPECT_EQ(m_host->GetStyle(), 0u);
}

TEST_F(InteractiveHost, OnlyClientRequestWordsAreActedOn)
{
    YDKPtr<Board> board = Calibrated(7, 0x107);
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    const struct
    {
        uint32_t word;
        bool acted;
    } cases[] = {
        {0x00000100, false}, // a notification's word
        {0x00010000, false}, // group 0: the host's own steps
        {0x00030100, false}, // other bits among 16-27
        {0x00010103, false}, // no such request
        {0x00010100, true},  // switch on
    };
    for (const auto& one : cases)
    {
        const uint8_t bytes[4] = {static_cast<uint8_t>(one.word), static_cast<uint8_t>(one.word >> 8),
                                  static_cast<uint8_t>(one.word >> 16), static_cast<uint8_t>(one.word >> 24)};
        YOSEvent* made = nullptr;
        EXPECT_FALSE(m_host->DeserializeEvent(bytes, 4, &made));
        EXPECT_EQ(made, nullptr);
        m_host->RunQueued();
        EXPECT_EQ(m_host->IsEnabled() != 0, one.acted) << std::hex << one.word;
    }
    // Off again by request.
    const uint8_t off[4] = {0x01, 0x01, 0x01, 0x00};
    m_host->DeserializeEvent(off, 4, nullptr);
    m_host->RunQueued();
    EXPECT_FALSE(m_host->IsEnabled());
}

TEST_F(InteractiveHost, AScreenChangeRebuildsTheDeviceToMouseObjectWhileOn)
{
    const uint32_t before = YISDeviceToMouse::MadeCount();
    m_host->OnScreenChanged();
    EXPECT_EQ(YISDeviceToMouse::MadeCount(), before);
    YDKPtr<Board> board = Calibrated(8, 0x108);
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    ASSERT_TRUE(m_host->Enable(1));
    m_host->OnScreenChanged();
    EXPECT_EQ(YISDeviceToMouse::MadeCount(), before + 2);
    EXPECT_EQ(m_host->GetMouseDevice(), board.Get());
}

// Sets the test server's screen (and its one output) to the size through
// RandR, as a display settings tool does; answers whether it took.
bool ResizeScreen(int width, int height)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (resources == nullptr || resources->ncrtc < 1 || resources->noutput < 1)
        return false;
    RRMode mode = 0;
    for (int i = 0; i < resources->nmode; ++i)
        if (int(resources->modes[i].width) == width && int(resources->modes[i].height) == height)
            mode = resources->modes[i].id;
    if (mode == 0)
    {
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        XRRModeInfo info{};
        info.width = unsigned(width);
        info.height = unsigned(height);
        info.hTotal = unsigned(width);
        info.vTotal = unsigned(height);
        info.dotClock = 60ul * unsigned(width) * unsigned(height);
        info.name = const_cast<char*>(name.c_str());
        info.nameLength = unsigned(name.size());
        mode = XRRCreateMode(display, root, &info);
        XRRAddOutputMode(display, resources->outputs[0], mode);
    }
    // The screen holds the output's mode at every step: it grows before the
    // mode does, and shrinks after. Millimetres at the server's 96 dpi.
    const bool grows = width > DisplayWidth(display, DefaultScreen(display));
    if (grows)
        XRRSetScreenSize(display, root, width, height, width * 254 / 960, height * 254 / 960);
    const bool set = XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                                      resources->outputs, 1) == 0;
    if (set && !grows)
        XRRSetScreenSize(display, root, width, height, width * 254 / 960, height * 254 / 960);
    XRRFreeScreenResources(resources);
    XSync(display, False);
    return set;
}

TEST_F(InteractiveHost, AResizedScreenRebuildsTheDeviceToMouseObject)
{
    ASSERT_TRUE(m_host->Start());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsWorkerListening(); }));
    YDKPtr<Board> board = Calibrated(10, 0x10A);
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    ASSERT_TRUE(m_host->Enable(1));
    const uint32_t made = YISDeviceToMouse::MadeCount();
    const float width = ScreenWidth(), height = ScreenHeight();
    YDKPtr<YOSEventSource> screen;
    ASSERT_TRUE(g_oWindowSystem->GetEventSource(&screen));
    interactivetest::EventTap tap(screen);
    bool changed = false;
    const auto screenChanged = [&] {
        for (YOS_EVENT_ID id : tap.Drain())
            changed = changed || (YOSEventGroup(id) == YWS_GROUP_SCREEN && YOSEventCode(id) == 0);
        return changed;
    };

    // The worker hears the window system's 16/0 and makes the object anew.
    ASSERT_TRUE(ResizeScreen(800, 600));
    EXPECT_TRUE(yoreltest::PumpUntil(screenChanged));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return YISDeviceToMouse::MadeCount() > made; }));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return ScreenWidth() == 800.0f && ScreenHeight() == 600.0f; }));
    // Asked off the GTK thread: the worker holds the state across calls
    // that wait for this thread.
    YCSDevice* driving = nullptr;
    ASSERT_TRUE(yoreltest::RunOnWorker([&] { driving = m_host->GetMouseDevice(); }));
    EXPECT_EQ(driving, board.Get());

    // And back, for the cases after this one.
    const uint32_t resized = YISDeviceToMouse::MadeCount();
    ASSERT_TRUE(ResizeScreen(int(width), int(height)));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return YISDeviceToMouse::MadeCount() > resized; }));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return ScreenWidth() == width && ScreenHeight() == height; }));
    m_host->Stop();
}

TEST_F(InteractiveHost, PointerValuesLeftByARunThatDidNotEndAreGivenBackAtStart)
{
    // What a system program killed while a board drove the pointer leaves.
    ASSERT_TRUE(UserKey().SetFloatPair(YIS_SAVED_POINTER_VALUES, 3.0f, 6.0f));
    SetServerPointer(10, 1, 10);
    ASSERT_TRUE(m_host->Start());
    // The worker asks the window system (this thread) for its source.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsWorkerListening(); }));
    const PointerControl restored = ServerPointer();
    EXPECT_EQ(restored.numerator / std::max(restored.denominator, 1), 3);
    EXPECT_EQ(restored.threshold, 6);
    float acceleration = 0.0f;
    float threshold = 0.0f;
    EXPECT_FALSE(UserKey().GetFloatPair(YIS_SAVED_POINTER_VALUES, &acceleration, &threshold));

    // Stopping while a board drives the pointer gives the values back too.
    YDKPtr<Board> board = Calibrated(9, 0x109);
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    ASSERT_TRUE(m_host->Enable(1));
    EXPECT_EQ(ServerPointer().threshold, 10);
    m_host->Stop();
    EXPECT_EQ(ServerPointer().threshold, 6);
    EXPECT_FALSE(m_host->IsEnabled());
}

TEST_F(InteractiveHost, APointerSettingHoldingAZeroComesBackWhenDrivingEnds)
{
    const struct
    {
        int numerator, denominator, threshold;
    } settings[] = {{2, 1, 0}, {0, 1, 5}, {0, 1, 0}};
    YDKPtr<Board> board = Calibrated(8, 0x108);
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    for (const auto& setting : settings)
    {
        SCOPED_TRACE(std::to_string(setting.numerator) + "/" + std::to_string(setting.threshold));
        SetServerPointer(setting.numerator, setting.denominator, setting.threshold);
        ASSERT_TRUE(m_host->Enable(1));
        EXPECT_EQ(ServerPointer().threshold, 10);
        ASSERT_TRUE(m_host->Enable(0));
        const PointerControl restored = ServerPointer();
        EXPECT_EQ(restored.numerator, setting.numerator);
        EXPECT_EQ(restored.threshold, setting.threshold);
        float acceleration = 0.0f;
        float threshold = 0.0f;
        EXPECT_FALSE(UserKey().GetFloatPair(YIS_SAVED_POINTER_VALUES, &acceleration, &threshold));
    }
}

TEST(InteractiveWindowSystem, TheActiveMonitorAndThePointerValues)
{
    ASSERT_TRUE(g_oWindowSystem->SetActiveMonitor(0));
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), 0);
    ASSERT_TRUE(g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE));
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), static_cast<int32_t>(g_oWindowSystem->GetCurrentMonitor()));

    float acceleration = 0.0f;
    float threshold = 0.0f;
    ASSERT_TRUE(g_oWindowSystem->SetPointerValues(1.5f, 7.0f));
    ASSERT_TRUE(g_oWindowSystem->GetPointerValues(&acceleration, &threshold));
    EXPECT_FLOAT_EQ(acceleration, 1.5f);
    EXPECT_FLOAT_EQ(threshold, 7.0f);
    // Values the server would read as "its defaults" are refused.
    EXPECT_FALSE(g_oWindowSystem->SetPointerValues(-1.0f, 4.0f));
    EXPECT_FALSE(g_oWindowSystem->SetPointerValues(2.0f, -1.0f));
    ASSERT_TRUE(g_oWindowSystem->GetPointerValues(&acceleration, &threshold));
    EXPECT_FLOAT_EQ(threshold, 7.0f);
    SetServerPointer(2, 1, 4);
}

} // namespace
