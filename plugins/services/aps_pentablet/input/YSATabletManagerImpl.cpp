/*
 * Maps raw tablet reports to desktop input. OnTabletReport checks a report's length and sends it
 * one of three ways: hot keys become posted events, special keys go into KeyQueue for the GTK
 * thread, and pen positions are scaled and sent straight to the output. ScreenWatch keeps the
 * screen rectangle and its transform fresh through RefreshScreen, and _Pen reads both under
 * m_lock. The same lock guards the held hot key and the pen buttons, which are globals and not
 * members. Construction starts the devices last, since reports need everything else in place.
 */
#include "YSATabletManagerImpl.h"

#include <gdk/gdk.h>

#include <cmath>
#include <deque>
#include <utility>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSAFakeKeyLibrary.h"
#include "YSATickQueue.h"
#include "yws/YWSEvents.h"

namespace
{
constexpr uint8_t kReportHotKey = 5;
constexpr uint8_t kReportMediaKey = 12;
constexpr uint8_t kReportKeyboardKey = 13;
constexpr uint8_t kReportPen = 16;
constexpr uint8_t kHotKeyPressed = 0x04;
// Key codes as they stand in byte 3 of a keyboard report; they are USB HID keyboard usages.
constexpr uint8_t kPageUpUsage = 0x4B;
constexpr uint8_t kPageDownUsage = 0x4E;
// Bits of byte 1 of a pen report; the rest of that byte is masked off.
constexpr uint8_t kPenTip = 1;
constexpr uint8_t kPenBarrel = 2;
constexpr uint8_t kPenBoth = kPenTip | kPenBarrel;
constexpr uint32_t kScreenIntervalMs = 1000;
constexpr float kScreenEpsilon = 0.0001f;

// Plug-in-wide: they outlive a stop and start of the services. Touched
// only under the lock of the one manager.
uint16_t g_nHeldHotKey = YSA_TABLET_NO_HOT_KEY;
// Button bits of the last pen report handled, 0 to 3; the next report is compared with them to
// find what changed.
uint8_t g_nPenButtons = 0;
// The tablet whose reports last set the pen buttons.
uint32_t g_nPenTablet = 0;

// The bytes each report needs: a shorter one is dropped.
uint32_t NeededLength(uint8_t id)
{
    // The count covers the highest byte the handler reads: a pen report is read up to byte 5, so
    // it needs 6. An unknown id needs 0 and is dropped later by the switch in OnTabletReport.
    switch (id)
    {
    case kReportHotKey: return 4;
    case kReportMediaKey: return 2;
    case kReportKeyboardKey: return 4;
    case kReportPen: return 6;
    default: return 0;
    }
}

bool Differs(float a, float b)
{
    return std::fabs(a - b) >= kScreenEpsilon;
}

class SystemOutput final : public YSATabletOutput
{
public:
    explicit SystemOutput(YSAFakeKeyLibrary* keys) : m_pKeys(keys) {}
    bool ReadScreen(YOSRECT* out) override
    {
        return !g_oWindowSystem.IsNull() && g_oWindowSystem->GetMonitorRect(0, YWS_AREA_CURRENT_MONITOR, out);
    }
    void PointerDown(uint32_t button, float x, float y) override
    {
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->SendPointerDown(button, x, y, YSA_TABLET_POINTER_OWNER, YSA_TABLET_POINTER_UNIQUE, 1);
    }
    void PointerMove(uint32_t button, float x, float y) override
    {
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->SendPointerMove(button, x, y, YSA_TABLET_POINTER_OWNER, YSA_TABLET_POINTER_UNIQUE, 1);
    }
    void PointerUp(uint32_t button, float x, float y) override
    {
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->SendPointerUp(button, x, y, YSA_TABLET_POINTER_OWNER, YSA_TABLET_POINTER_UNIQUE, 1);
    }
    void InjectKey(bool pressed, uint8_t key) override
    {
        // Without a key library the special keys do nothing, while the pointer still works.
        if (m_pKeys != nullptr)
            m_pKeys->InjectTabletKey(pressed, key);
    }

private:
    YSAFakeKeyLibrary* const m_pKeys;
};
} // namespace

std::unique_ptr<YSATabletOutput> YSACreateSystemOutput(YSAFakeKeyLibrary* keys)
{
    return std::make_unique<SystemOutput>(keys);
}

// Presses and releases of every tablet in report order, injected on the
// GTK thread; readers only queue them, so that they never wait for the
// thread that may be waiting for them.
class YSATabletManagerImpl::KeyQueue final
{
public:
    explicit KeyQueue(YSATabletOutput* output) : m_pOutput(output) {}

    // `self` is the shared pointer to this very queue. The idle callback gets a copy of its own on
    // the heap, so the queue outlives the manager if a drain is still pending.
    void Push(bool pressed, uint8_t key, const std::shared_ptr<KeyQueue>& self)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bClosed)
            return;
        m_keys.emplace_back(pressed, key);
        // One pending drain empties the whole queue, so a press and release that come before it
        // runs share a single callback.
        if (m_bScheduled)
            return;
        m_bScheduled = true;
        // GLib calls _Drop once the source is removed, which frees the heap copy of the shared
        // pointer.
        gdk_threads_add_idle_full(G_PRIORITY_DEFAULT, &KeyQueue::_Drain, new std::shared_ptr<KeyQueue>(self),
                                  &KeyQueue::_Drop);
    }
    // What is queued goes, and nothing more is taken.
    void Close()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bClosed = true;
        // A drain that runs later finds the queue closed and leaves without touching the output,
        // which may be gone by then.
        m_keys.clear();
    }

private:
    static gboolean _Drain(gpointer data)
    {
        KeyQueue& queue = **static_cast<std::shared_ptr<KeyQueue>*>(data);
        for (;;)
        {
            std::pair<bool, uint8_t> key;
            {
                std::lock_guard<std::mutex> guard(queue.m_lock);
                if (queue.m_bClosed || queue.m_keys.empty())
                {
                    // Cleared under the same lock as the test for empty: a key pushed right after
                    // this schedules a new drain and is not left lying in the queue.
                    queue.m_bScheduled = false;
                    return G_SOURCE_REMOVE;
                }
                // Taken out under the lock but injected after it is released, so a reader in Push
                // waits for no more than a short queue operation.
                key = queue.m_keys.front();
                queue.m_keys.pop_front();
            }
            // Closing happens on this thread too: the output is there.
            queue.m_pOutput->InjectKey(key.first, key.second);
        }
    }
    static void _Drop(gpointer data) { delete static_cast<std::shared_ptr<KeyQueue>*>(data); }

    YSATabletOutput* const m_pOutput;
    std::mutex m_lock;
    std::deque<std::pair<bool, uint8_t>> m_keys;
    bool m_bScheduled = false;
    bool m_bClosed = false;
};

// Ticks of its own timer and the window system's screen events, both on
// the GTK thread: the screen is read there and kept.
class YSATabletManagerImpl::ScreenWatch final
{
public:
    explicit ScreenWatch(YSATabletManagerImpl* owner)
    {
        // The tick queue holds the manager as a bare pointer, so the manager must destroy this
        // watch before it goes itself.
        m_queue.Attach(new YSATickQueue(&_Refresh, owner));
        YDKPtr<YOSEvent> tick;
        // An empty record is enough: _Refresh ignores the event and takes it as a signal to read
        // the screen.
        const YOS_EVENT_RECORD record = {YOS_EVENT_RECORD_SHORT_SIZE, 0, nullptr, nullptr, nullptr, nullptr};
        // The factory is not tested here because the manager's constructor has returned already
        // when there is none. If the timer cannot be made, the screen events are not subscribed
        // either and the first reading stays.
        if (!g_oEventFactory->CreateEvent(&record, &tick) ||
            !g_oEventFactory->CreateTimerEventSource(nullptr, kScreenIntervalMs, 1, tick, &m_timer) ||
            m_timer.IsNull())
            return;
        m_timer->AddListener(m_queue);
        m_timer->Start();
        if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetEventSource(&m_screenEvents) && !m_screenEvents.IsNull())
            m_screenEvents->AddListener(m_queue);
    }
    // Waits for a read in progress; none comes after.
    ~ScreenWatch()
    {
        if (!m_timer.IsNull())
        {
            m_timer->Stop();
            m_timer->RemoveListener(m_queue);
        }
        if (!m_screenEvents.IsNull())
            m_screenEvents->RemoveListener(m_queue);
    }

private:
    static void _Refresh(void* owner, YOSEvent*) { static_cast<YSATabletManagerImpl*>(owner)->RefreshScreen(); }

    YDKPtr<YOSEventQueue> m_queue;
    YDKPtr<YOSTimerEventSource> m_timer;
    YDKPtr<YOSEventSource> m_screenEvents;
};

YSATabletManagerImpl::YSATabletManagerImpl(uint32_t tabletEventType, std::unique_ptr<YSATabletOutput> output,
                                           uint16_t vendorId)
    : m_nTabletType(tabletEventType), m_output(std::move(output))
{
    // Leaving here keeps the source and the devices null, so IsReady answers false and no tablet
    // is scanned for.
    if (g_oEventFactory.IsNull() || m_output == nullptr)
        return;
    g_oEventFactory->CreateEventSource(static_cast<YSATabletManager*>(this), nullptr, &m_source);
    // Two codes share a button: codes 1 and 2 give (1 - 1) / 2 = 0 and (2 - 1) / 2 = 0, codes 31
    // and 32 give 15. Entry 0 is not used, as codes start at 1.
    for (uint16_t code = 1; code <= YSA_TABLET_HOT_KEY_CODES; ++code)
        m_hotKeys[code] = uint16_t((code - 1) / 2);
    m_keys = std::make_shared<KeyQueue>(m_output.get());
    // The first read before the first report.
    if (g_oSystem.IsNull())
        RefreshScreen();
    else
        g_oSystem->RunOnMainThread(&_RefreshOnMainThread, this);
    m_watch = std::make_unique<ScreenWatch>(this);
    // Started last: a report may arrive from now on and uses the key queue, the hot-key table and
    // the screen.
    m_devices.Attach(new YSATabletDeviceManagerLinux(this, vendorId));
    m_devices->Start();
}

YSATabletManagerImpl::~YSATabletManagerImpl()
{
    // Closed before the devices stop: a report that still arrives in between has its key dropped
    // by Push.
    if (m_keys != nullptr)
        m_keys->Close();
    if (!m_devices.IsNull())
        m_devices->Stop();
    m_devices.Release();
    // Destroyed while the lock, the output and the transform still exist, because a tick in
    // progress uses all three.
    m_watch.reset();
    m_transform.Release();
    m_source.Release();
}

YOSBOOL YSATabletManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YSATabletManager>(this, id, out);
}

YOSBOOL YSATabletManagerImpl::GetDevices(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // This plug-in makes no device objects: the list is empty.
    std::lock_guard<std::mutex> guard(m_lock);
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateList(out) && *out != nullptr;
}

// The caller gets a reference of its own and must release it. No lock is needed for the pointer,
// which is set in the constructor and released in the destructor.
YOSBOOL YSATabletManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_source.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

YOSBOOL YSATabletManagerImpl::_RefreshOnMainThread(void* self)
{
    static_cast<YSATabletManagerImpl*>(self)->RefreshScreen();
    return 1;
}

void YSATabletManagerImpl::RefreshScreen()
{
    YOSRECT screen = {0, 0, 0, 0};
    // Read before taking the lock, so that pen reports do not wait for the window system.
    const bool read = m_output->ReadScreen(&screen);
    std::lock_guard<std::mutex> guard(m_lock);
    // Set even when the rectangle is unchanged. After a failed read the old rectangle and
    // transform stay, so the pen resumes with them if the same screen comes back.
    m_bHasScreen = read;
    if (!read || (!Differs(screen.left, m_screen.left) && !Differs(screen.top, m_screen.top) &&
                  !Differs(screen.right, m_screen.right) && !Differs(screen.bottom, m_screen.bottom)))
        return;
    m_screen = screen;
    // Replaced under the lock because _Pen may be using it on a reader thread. If no new one can
    // be made, the pen goes on with unscaled tablet units.
    m_transform.Release();
    if (g_oGeometryFactory.IsNull() || !g_oGeometryFactory->CreateTranslation(0, 0, &m_transform) ||
        m_transform.IsNull())
        return;
    const float width = screen.right - screen.left;
    const float height = screen.bottom - screen.top;
    // A screen of no size keeps tablet units unscaled from its corner.
    if (Differs(width, 0) && Differs(height, 0))
        m_transform->SetScale(width / YSA_TABLET_WIDTH, height / YSA_TABLET_HEIGHT);
}

void YSATabletManagerImpl::OnTabletReport(uint32_t tablet, const uint8_t* report, uint32_t length)
{
    // The length test must come before the switch, as the handlers index the report without
    // checking again.
    if (report == nullptr || length == 0 || length < NeededLength(report[0]))
        return;
    switch (report[0])
    {
    case kReportHotKey:
        _HotKey((report[1] & kHotKeyPressed) != 0, report[3]);
        return;
    case kReportMediaKey:
        // Zero means that the key was let go; other values are ignored and neither press nor
        // release. The release passes key 0 because the injection does not look at the key then.
        if (report[1] == YSA_TABLET_KEY_VOLUME_DOWN || report[1] == YSA_TABLET_KEY_VOLUME_UP)
            _Key(true, report[1]);
        else if (report[1] == 0)
            _Key(false, 0);
        return;
    case kReportKeyboardKey:
        if (report[3] == kPageUpUsage)
            _Key(true, YSA_TABLET_KEY_PAGE_UP);
        else if (report[3] == kPageDownUsage)
            _Key(true, YSA_TABLET_KEY_PAGE_DOWN);
        else if (report[3] == 0)
            _Key(false, 0);
        return;
    case kReportPen:
        _Pen(tablet, report);
        return;
    default:
        return;
    }
}

// The command belongs to the release, not the press. Pressing code 5 holds it, further presses are
// ignored while it is held, and releasing code 5 posts button (5 - 1) / 2 = 2.
void YSATabletManagerImpl::_HotKey(bool pressed, uint8_t code)
{
    uint16_t button = YSA_TABLET_NO_HOT_KEY;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (pressed)
        {
            if (g_nHeldHotKey == YSA_TABLET_NO_HOT_KEY && code >= 1 && code <= YSA_TABLET_HOT_KEY_CODES)
                g_nHeldHotKey = code;
            return;
        }
        // A release with nothing held, such as a repeated one, does nothing.
        if (g_nHeldHotKey == YSA_TABLET_NO_HOT_KEY)
            return;
        // Another code's release ends the press without a command.
        if (g_nHeldHotKey == code)
            button = m_hotKeys[code];
        g_nHeldHotKey = YSA_TABLET_NO_HOT_KEY;
    }
    // Posted after the lock is released, so a listener that calls back into the manager cannot
    // block on it.
    if (button != YSA_TABLET_NO_HOT_KEY)
        _PostHotKey(button);
}

void YSATabletManagerImpl::_PostHotKey(uint16_t button)
{
    if (m_source.IsNull() || g_oEventFactory.IsNull())
        return;
    // The button index travels in the data pointer itself, so there is no memory behind it to
    // free.
    const YOS_EVENT_RECORD record = {YOS_EVENT_RECORD_LONG_SIZE,
                                     YOSMakeEventId(m_nTabletType, YSA_TABLET_GROUP_HOT_KEY, YSA_TABLET_EVENT_HOT_KEY),
                                     m_source.Get(),
                                     &YOSEventValueAccessor,
                                     reinterpret_cast<void*>(uintptr_t(button)),
                                     &YOSEventValueAccessor};
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&record, &event) && !event.IsNull())
        m_source->Post(event);
}

void YSATabletManagerImpl::_Key(bool pressed, uint8_t key)
{
    if (m_keys != nullptr)
        m_keys->Push(pressed, key, m_keys);
}

void YSATabletManagerImpl::_Pen(uint32_t tablet, const uint8_t* report)
{
    const uint8_t buttons = report[1] & kPenBoth;
    // Coordinates are 16 bits, low byte first: bytes 0x40 and 0x1F give 0x1F40 = 8000.
    YOSPOINT point = {float(report[2] | (report[3] << 8)), float(report[4] | (report[5] << 8))};
    // Held through the pointer calls, so the events of several reader threads cannot mix. The
    // output must therefore not call back into a method that takes this lock.
    std::lock_guard<std::mutex> guard(m_lock);
    // No window system in this process: the pen does nothing.
    if (!m_bHasScreen)
        return;
    if (!m_transform.IsNull())
        m_transform->TransformPoint(point);
    // The transform only scales, so the screen's corner is added here. On a 1920 by 1080 screen at
    // (100, 0), the tablet point (8000, 6000) scales to (960, 540) and lands at (1060, 540).
    const float x = point.x + m_screen.left;
    const float y = point.y + m_screen.top;
    const uint8_t previous = g_nPenButtons;
    YSATabletOutput& output = *m_output;
    if (buttons == previous)
    {
        // With both buttons held there is no move: the double click has already let go of the left
        // button.
        if (buttons != kPenBoth)
            output.PointerMove(buttons == kPenTip ? YWS_BUTTON_LEFT : buttons == kPenBarrel ? YWS_BUTTON_RIGHT : 0, x, y);
    }
    else
    {
        // The old button goes up before the new one goes down, so tip to barrel is left up, then
        // right down. Leaving the state with both buttons sends no release, since none is held on
        // the desktop.
        if (previous == kPenTip)
            output.PointerUp(YWS_BUTTON_LEFT, x, y);
        else if (previous == kPenBarrel)
            output.PointerUp(YWS_BUTTON_RIGHT, x, y);
        if (buttons == kPenBoth)
        {
            // Tip and barrel together: a double click of the left button.
            output.PointerDown(YWS_BUTTON_LEFT, x, y);
            output.PointerUp(YWS_BUTTON_LEFT, x, y);
            output.PointerDown(YWS_BUTTON_LEFT, x, y);
            output.PointerUp(YWS_BUTTON_LEFT, x, y);
        }
        else if (buttons == kPenTip)
            output.PointerDown(YWS_BUTTON_LEFT, x, y);
        else if (buttons == kPenBarrel)
            output.PointerDown(YWS_BUTTON_RIGHT, x, y);
    }
    g_nPenButtons = buttons;
    g_nPenTablet = tablet;
    // Kept in screen coordinates, because OnTabletEnded has no report to take a position from.
    m_lastX = x;
    m_lastY = y;
}

void YSATabletManagerImpl::OnTabletEnded(uint32_t tablet)
{
    // A tablet gone mid-stroke leaves no button held on the desktop.
    std::lock_guard<std::mutex> guard(m_lock);
    // The end of a tablet other than the one that reported last must not release a button that one
    // is holding.
    if (g_nPenTablet != tablet || g_nPenButtons == 0)
        return;
    if (g_nPenButtons == kPenTip)
        m_output->PointerUp(YWS_BUTTON_LEFT, m_lastX, m_lastY);
    else if (g_nPenButtons == kPenBarrel)
        m_output->PointerUp(YWS_BUTTON_RIGHT, m_lastX, m_lastY);
    // Reset also after both buttons, where nothing needs releasing; otherwise the next pen report
    // would be compared with a stroke that has ended.
    g_nPenButtons = 0;
}
