// The tablet manager: the tablet's reports as desktop input. Pen reports
// move and click the desktop pointer, hot-key reports post tablet events,
// the four special keys become key presses injected on the GTK thread.
//
// Threads: reports come on the tablets' reader threads and never wait for
// another thread: the pointer is injected at once, keys are queued in order
// and injected on the GTK thread, and the screen rectangle the pen maps to
// is read on the GTK thread (at start, once a second and whenever the
// screen changes) and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSGeometry.h"
#include "YSATablet.h"
#include "YSATabletDeviceManagerLinux.h"

class YSAFakeKeyLibrary;

// The tablet surface in its own units.
constexpr float YSA_TABLET_WIDTH = 16000.0f;
constexpr float YSA_TABLET_HEIGHT = 12000.0f;
// The pointer's source in the window system: (owner, unique).
constexpr uint32_t YSA_TABLET_POINTER_OWNER = YSA_TABLET_HUB_PRODUCT_ID;
constexpr uint32_t YSA_TABLET_POINTER_UNIQUE = 0;
// Hot-key codes 1 to 32, two to a button.
constexpr uint16_t YSA_TABLET_HOT_KEY_CODES = 32;
constexpr uint16_t YSA_TABLET_NO_HOT_KEY = 0xFFFF;

// What the reports drive.
class YSATabletOutput
{
public:
    virtual ~YSATabletOutput() {}
    // GTK thread: the current monitor; false without a window system.
    virtual bool ReadScreen(YOSRECT* out) = 0;
    // Reader threads; never wait for the GTK thread. Buttons: YWS_BUTTON_*.
    virtual void PointerDown(uint32_t button, float x, float y) = 0;
    virtual void PointerMove(uint32_t button, float x, float y) = 0;
    virtual void PointerUp(uint32_t button, float x, float y) = 0;
    // GTK thread, one at a time, in report order.
    virtual void InjectKey(bool pressed, uint8_t key) = 0;
};

// The window system's pointer (when the process has one) and the key library.
std::unique_ptr<YSATabletOutput> YSACreateSystemOutput(YSAFakeKeyLibrary* keys);

class YSATabletManagerImpl final : public YDKCounted<YSATabletManager>, public YSATabletDeviceManagerCallback
{
public:
    // Scans for tablets at once (USB vendor `vendorId`); tablet events get
    // the type number `tabletEventType`.
    YSATabletManagerImpl(uint32_t tabletEventType, std::unique_ptr<YSATabletOutput> output, uint16_t vendorId);
    // Stops the tablets first: no report comes after.
    ~YSATabletManagerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetDevices(YOSList** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    void OnTabletReport(uint32_t tablet, const uint8_t* report, uint32_t length) override;
    void OnTabletEnded(uint32_t tablet) override;

    bool IsReady() const { return !m_source.IsNull() && !m_devices.IsNull(); }
    // Reads the screen rectangle again; GTK thread.
    void RefreshScreen();

private:
    class KeyQueue;
    class ScreenWatch;

    void _HotKey(bool pressed, uint8_t code);
    void _Key(bool pressed, uint8_t key);
    void _Pen(uint32_t tablet, const uint8_t* report);
    void _PostHotKey(uint16_t button);
    static YOSBOOL _RefreshOnMainThread(void* self);

    const uint32_t m_nTabletType;
    std::unique_ptr<YSATabletOutput> m_output;
    YDKPtr<YOSEventSource> m_source;
    // The screen, its transform and the plug-in's pen and hot-key state.
    std::mutex m_lock;
    uint16_t m_hotKeys[YSA_TABLET_HOT_KEY_CODES + 1] = {};
    YOSRECT m_screen = {0, 0, 0, 0};
    bool m_bHasScreen = false;
    // Where the pen was last: a tablet gone lets go of its button there.
    float m_lastX = 0;
    float m_lastY = 0;
    YDKPtr<YOSTransform> m_transform;
    std::shared_ptr<KeyQueue> m_keys;
    std::unique_ptr<ScreenWatch> m_watch;
    YDKPtr<YSATabletDeviceManagerLinux> m_devices;
};
