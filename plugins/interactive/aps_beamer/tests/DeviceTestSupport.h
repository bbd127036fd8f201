// The projector devices' tests: a process that hosts the bus, on the test's
// X server, with the installation's plug-ins but the projector plug-in and
// the interactive system (the capture device system and the hub model among
// them) and the projectors' device packages; the test's own projectors on a
// simulated bus, built from the plug-in's code. Also what the tests read
// back: the pen events of a capture device, an interactive manager of the
// test's own, and a window that notes the clicks it gets.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "ProjectorTestSupport.h"
#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "WindowTestSupport.h"
#include "YBSSimBus.h"
#include "YBSSimProjector.h"
#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YIPDevicePenImpl.h"
#include "YIPDeviceTouchImpl.h"
#include "YIPGlobals.h"
#include "YorelInteractiveDouble.h"
#include "yis/YISManager.h"

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace projectortest
{
inline yoreltest::WindowSystemServices DeviceProcess()
{
    yoreltest::WindowSystemServices services;
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.services = {IID_YCSDeviceManager, IID_YHDHubFactory};
    services.prepare = [](yoreltest::TestInstallation& installation) {
        // The tests' projectors are their own: the staged plug-in would watch
        // the machine's bus beside them. The interactive system would take
        // an uncalibrated pen lifted for its own and calibrate it, keeping
        // its pen events; the tests' manager stands in for it.
        if (!yoreltest::LeaveStagedPlugins(installation, [](const std::string& name) {
                return name == "aps_beamer.so" || name == "aps_touchmode.so";
            }))
            ADD_FAILURE() << "the staged plug-ins cannot be linked into " << installation.Dir();
        const std::string devices = installation.Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        if (!WriteProjectorPackages(devices))
            ADD_FAILURE() << "no projector packages";
    };
    return services;
}

inline std::wstring Node(uint8_t address)
{
    const std::string node = ybstest::SimNode(1, address);
    return std::wstring(node.begin(), node.end());
}

// One pen event of a capture device as a listener heard it.
struct PenEvent
{
    // YCS_DEVICE_DATA_DOWN, _MOVE or _UP.
    uint32_t code;
    float x;
    float y;
    void* pen;
};

class PenEvents final : public YOSEventListenerCallback
{
public:
    explicit PenEvents(YCSDevice* device)
    {
        m_type = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->GetCurrentEventHost(&m_host);
        if (device != nullptr)
            device->GetEventSource(&m_source);
        if (!m_source.IsNull())
            m_host->AddSource(m_source, m_listener);
    }
    ~PenEvents() override
    {
        if (!m_source.IsNull())
            m_host->RemoveSource(m_source, m_listener);
    }
    PenEvents(const PenEvents&) = delete;
    PenEvents& operator=(const PenEvents&) = delete;

    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != m_type || YOSEventGroup(id) != YCS_EVENT_GROUP_DATA)
            return;
        const auto* record = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(event->GetData());
        if (record->header.size < sizeof(*record))
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.push_back({(YOSEventGroup(id) << 8) | YOSEventCode(id), record->x, record->y, record->pen});
    }
    std::vector<PenEvent> Events()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_events;
    }
    bool WaitCount(size_t count)
    {
        return yoreltest::PumpUntil([&] { return Events().size() >= count; });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.clear();
    }

private:
    uint32_t m_type = 0;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventSource> m_source;
    std::mutex m_lock;
    std::vector<PenEvent> m_events;
};

// The interactive system as far as a projector asks it: a flag word, the
// button command, and the calibrations it is asked for.
class RecordingManager final : public yoreldouble::InteractiveManager
{
public:
    YOSBOOL Calibrate() override
    {
        ++calibrations;
        return 1;
    }
    YOSBOOL ModifyStyle(uint32_t clear, uint32_t set) override
    {
        style = (style & ~clear) | set;
        return 1;
    }
    uint32_t GetStyle() override { return style; }
    YOSBOOL SetMode(uint8_t value) override
    {
        mode = value;
        return 1;
    }
    uint8_t GetMode() override { return mode; }

    std::atomic<uint32_t> style{0};
    std::atomic<uint8_t> mode{YIS_MODE_PRIMARY_BUTTON};
    std::atomic<int> calibrations{0};
};

// While it lives, the projectors ask this manager.
class ManagerInPlace
{
public:
    explicit ManagerInPlace(YISManager* manager) : m_before(g_oYIPInteractiveManager)
    {
        g_oYIPInteractiveManager.Assign(manager);
    }
    ~ManagerInPlace() { g_oYIPInteractiveManager = m_before; }
    ManagerInPlace(const ManagerInPlace&) = delete;
    ManagerInPlace& operator=(const ManagerInPlace&) = delete;

private:
    YDKPtr<YISManager> m_before;
};

// What every projector test holds: the simulated bus, the core's log read
// back, and the test's interactive manager in place; the projectors' stored
// values go at the end.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_coreLog = g_oDebug.Detach();
        g_oDebug.Attach(&m_log);
        m_interactive.Attach(new RecordingManager());
        m_manager = std::make_unique<ManagerInPlace>(m_interactive);
        // What the module registers while it runs: the automatic
        // calibration's events and its windows' timers.
        g_nYIPCalibrationEventType = g_oEventFactory->RegisterEventType(&YIP_EVENT_TYPE_CALIBRATION);
        g_nYIPCalibrationWindowEventType = g_oEventFactory->RegisterEventType(&YIP_EVENT_TYPE_CALIBRATION_WINDOW);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_interactive.Release();
        YDKRegistryKey stored(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YIP", false);
        if (!stored.IsNull())
            for (const wchar_t* folder : {L"Interactive Projector", L"Touch Projector"})
                stored.Get()->DeleteFolder(folder, 1);
        g_oDebug.Detach();
        g_oDebug.Attach(m_coreLog);
    }

    ybstest::SimBus m_bus;
    yoreltest::RecordingLogger m_log;
    YOSDebug* m_coreLog = nullptr;
    YDKPtr<RecordingManager> m_interactive;
    std::unique_ptr<ManagerInPlace> m_manager;
};

// A click as the window got it.
struct Click
{
    bool press;
    unsigned button;
    int x;
    int y;
};

// A window over the whole screen, on a connection of its own, that notes
// every button press and release the server gives it.
class ClickWindow
{
public:
    ClickWindow() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr)
            return;
        const int screen = DefaultScreen(m_display);
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
        m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, unsigned(DisplayWidth(m_display, screen)),
                                 unsigned(DisplayHeight(m_display, screen)), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
        yoreltest::PumpUntil([&] { return _Read(), m_mapped; });
    }
    ~ClickWindow()
    {
        if (m_display == nullptr)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    ClickWindow(const ClickWindow&) = delete;
    ClickWindow& operator=(const ClickWindow&) = delete;

    bool IsShown() const { return m_mapped; }
    std::vector<Click> Clicks()
    {
        _Read();
        return m_clicks;
    }
    bool WaitClicks(size_t count)
    {
        return yoreltest::PumpUntil([&] { return Clicks().size() >= count; });
    }
    // The pointer where the server has it, and the buttons held.
    std::pair<int, int> Pointer(unsigned* mask = nullptr)
    {
        Window root = 0, child = 0;
        int x = -1, y = -1, windowX = 0, windowY = 0;
        unsigned int buttons = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &windowX, &windowY, &buttons);
        if (mask != nullptr)
            *mask = buttons;
        return {x, y};
    }
    bool ButtonHeld()
    {
        unsigned mask = 0;
        Pointer(&mask);
        return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    }

private:
    void _Read()
    {
        while (XPending(m_display) > 0)
        {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify)
                m_mapped = true;
            else if (event.type == ButtonPress || event.type == ButtonRelease)
                m_clicks.push_back({event.type == ButtonPress, event.xbutton.button, event.xbutton.x, event.xbutton.y});
        }
    }

    Display* m_display;
    Window m_window = 0;
    bool m_mapped = false;
    std::vector<Click> m_clicks;
};

// A projector kind made by the test, its capture device connected.
template <class Kind> YDKPtr<Kind> Connected(Kind* made)
{
    YDKPtr<Kind> device;
    device.Attach(made);
    EXPECT_TRUE(device->Connect());
    // The reader connects the capture device as it starts.
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        return !device->GetCaptureDevice().IsNull() && device->GetCaptureDevice()->IsConnected();
    }));
    return device;
}

// The nine pairs of a calibration that takes a device unit to (scale x,
// scale y) pixels from (left, top), over the device units' grid.
struct NinePairs
{
    YOSPOINT device[9];
    YOSPOINT screen[9];
};
inline NinePairs Calibration(float scaleX, float scaleY, float left, float top)
{
    NinePairs pairs;
    const float xs[3] = {10, 48, 86}, ys[3] = {6, 24, 42};
    for (int i = 0; i < 9; ++i)
    {
        pairs.device[i] = {xs[i % 3], ys[i / 3]};
        pairs.screen[i] = {left + scaleX * xs[i % 3], top + scaleY * ys[i / 3]};
    }
    return pairs;
}
} // namespace projectortest
