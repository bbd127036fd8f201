// The tablet device system: tablet devices, their manager (pad numbers, the
// teacher pad, one interactive pad, report rates) and the factory. In the
// process that hosts the bus the manager also turns the interactive pad's
// pen into desktop pointer input and pad buttons into commands.
//
// Devices count their outside holders under the manager's lock: the release
// that takes the last one away marks the device removing, lookups pass it
// by, and it is unregistered once. The removal event then holds it until
// every listener has let go.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YHDHolders.h"
#include "YTDTablet.h"
#include "yce/YCEManagers.h"

class YTDDeviceManagerImpl;
class YOSXMLElement;

// The process's manager, set by the module while it is initialised.
extern YTDDeviceManagerImpl* g_pYTDDeviceManager;

// Unregistrations and devices made so far, and devices alive (what the release tests read).
uint64_t YTDUnregistrations();
uint64_t YTDDevicesMade();
int64_t YTDLiveDevices();

// Where pad input goes: the window system's injection and screen, and the
// interactive system's pointer mode. Tests record it instead.
class YTDPadOutput
{
public:
    virtual ~YTDPadOutput() {}
    // Reads the screen at once; the system's waits for the GTK thread.
    virtual bool GetScreenRect(YOSRECT* out) = 0;
    // Reads the screen without making the caller wait for the GTK thread and
    // hands the rectangle to `done`: here at once, in the system's output
    // later on the GTK thread (from the manager's lock or its event thread a
    // wait for the GTK thread can deadlock with a GTK thread waiting for them).
    virtual void ReadScreenLater(std::function<void(const YOSRECT&)> done)
    {
        YOSRECT screen = {0, 0, 0, 0};
        if (GetScreenRect(&screen))
            done(screen);
    }
    virtual void PointerDown(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) = 0;
    virtual void PointerMove(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) = 0;
    virtual void PointerUp(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) = 0;
    virtual void KeyDown(uint32_t code) = 0;
    virtual void KeyUp(uint32_t code) = 0;
    virtual uint8_t GetMode() = 0;
    virtual void SetMode(uint8_t mode) = 0;
};

// The last screen rectangle read, shared with reads still on their way.
class YTDScreenCache
{
public:
    void Store(const YOSRECT& screen)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_screen = screen;
        ++m_generation;
    }
    YOSRECT Read(uint64_t* generation)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        *generation = m_generation;
        return m_screen;
    }
    uint64_t Generation()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_generation;
    }

private:
    std::mutex m_lock;
    YOSRECT m_screen = {0, 0, 0, 0};
    uint64_t m_generation = 0;
};

// The window system and interactive manager of the root.
std::unique_ptr<YTDPadOutput> YTDCreateSystemOutput();

// The hand-off window as the manager reaches it, from any thread: the toggle
// is carried to the window's own thread and never waits for it.
class YTDHandoffTarget
{
public:
    virtual ~YTDHandoffTarget() {}
    // Shows the window when hidden, hides it when shown; false when it
    // cannot be asked (the window is going).
    virtual bool PostToggle() = 0;
};

class YTDDeviceImpl final : public YTDDevice
{
public:
    YTDDeviceImpl(YTDDeviceManagerImpl* manager, bool owner, const wchar_t* name, uint32_t productId,
                  uint32_t deviceId, uint32_t width, uint32_t height, uint32_t mode, bool numbered);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL SetName(const wchar_t* name) override;
    uint32_t GetProductID() override { return m_productId; }
    uint32_t GetDeviceID() override { return m_deviceId; }
    YOSBOOL IsConnected() override;
    YOSBOOL Disconnect() override;
    YOSBOOL Connect(YTDDeviceHandler* handler, YOSInterface* connection) override;
    YOSBOOL QueryConnectionInterface(const YOSIID& id, void** out) override;
    YOSBOOL IsInteractive() override;
    YOSBOOL GetEnabled(uint32_t* flags) override;
    YOSBOOL SetEnabled(uint32_t set, uint32_t interactive, uint32_t collaborateState, uint32_t mask) override;
    YOSBOOL IsNumbered() override { return m_numbered ? 1 : 0; }
    uint32_t GetMode() override;
    YOSBOOL SetMode(uint32_t mode) override;
    uint8_t GetPadNumber() override;
    YOSBOOL SetPadNumber(uint8_t number) override;
    void GetSize(uint32_t* width, uint32_t* height) override;
    uint32_t SupportsDocumentSync() override;
    uint32_t SetDocumentSync(YTDDevicePropertyCallback* view, YOMDocument* document, uint8_t sync) override;
    uint32_t GetDocumentSyncState() override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    void SendPenDown(uint8_t pen, float x, float y, uint32_t tool, float width, uint32_t colour, uint32_t style,
                     uint32_t caps, uint32_t fill, uint8_t transparency) override;
    void SendPenUp(uint8_t pen, float x, float y) override;
    void SendPenMove(uint8_t pen, float x, float y) override;

    // Under the manager's lock.
    bool IsRemoving() const { return m_holders.IsRemoving(); }
    void MarkRemoving() { m_holders.MarkRemoving(); }
    void OnRemovalDone();
    YOSEventSource* Source() const { return m_source.Get(); }
    bool IsEnabled();
    std::wstring Name();
    YOSBOOL PostDeviceEvent(uint32_t code);

private:
    ~YTDDeviceImpl() override;
    // The handler to call in this process, or null.
    YTDDeviceHandler* _Handler();

    YTDDeviceManagerImpl* const m_manager;
    const bool m_owner;
    const uint32_t m_productId;
    const uint32_t m_deviceId;
    const uint32_t m_width;
    const uint32_t m_height;
    const bool m_numbered;
    std::recursive_mutex m_lock;
    std::wstring m_name;
    bool m_connected = false;
    uint32_t m_mode = 0;
    bool m_interactive = false;
    bool m_enabled = false;
    uint8_t m_padNumber = YTD_PAD_NONE;
    uint32_t m_flags = 0;
    uint32_t m_collaborateState = 0;
    YTDDeviceHandler* m_handler = nullptr;
    YDKPtr<YOSInterface> m_connection;
    YDKPtr<YOSEventSource> m_source;
    // Guarded by the manager's lock.
    YHDHolders m_holders;
};

class YTDDeviceManagerImpl final : public YTDDeviceManager,
                                   public YCECommandCallback,
                                   public YOSEventListenerCallback
{
public:
    // The output is the system's unless one is given (tests).
    explicit YTDDeviceManagerImpl(bool owner, std::unique_ptr<YTDPadOutput> output = nullptr);

    int32_t Retain() override { return m_count.fetch_add(1) + 1; }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetDevices(YOSList** out) override;
    YOSBOOL HasDevices() override { return m_hasDevices.load() ? 1 : 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    YOSBOOL EnableDevice(uint32_t deviceId, uint8_t value) override;
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) override;
    void OnEvent(YOSEvent* event) override;

    bool IsReady() const { return !m_source.IsNull() && !m_host.IsNull() && !m_listener.IsNull(); }
    bool IsOwner() const { return m_owner; }
    std::recursive_mutex& Lock() { return *m_lock; }
    // Unregisters every device still listed; the module calls it at shutdown.
    void RemoveAllDevices();

    // The factory's find-or-make; false when a numbered pad is refused.
    bool CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId, uint32_t width, uint32_t height,
                      uint32_t mode, bool numbered, YTDDevice** out);
    // The first free pad number (from 1 when a teacher exists or "HasTeacher"
    // is stored false, else from 0); 100 when none is left.
    uint8_t NextPadNumber(bool teacherExists);
    // Device calls.
    void Unregister(YTDDeviceImpl* device);
    void RebuildPadMap();
    void TurnOffOthers(YTDDeviceImpl* device);
    void UpdateReportRates();
    void ReleasePressedPointer(YTDDeviceImpl* device);
    bool IsPenPressed();

    // Pad input (owner process), as the event host thread runs it.
    void HandlePen(uint32_t code, YTDDevice* device, float x, float y, uint32_t state);
    void HandleButton(YTDDevice* device, uint32_t button);
    bool ExecuteButtonCommand(uint32_t button);
    // Rebuilds the pad-to-screen transform from the first interactive pad and
    // the last screen read, and asks for a new read, which the next pen
    // input takes up. Never waits for the GTK thread: callers may hold the
    // lock or be the event host's thread.
    void Remap();
    // Times the hand-off command ran.
    uint32_t HandoffToggles() const { return m_handoffToggles.load(); }
    // The window the hand-off command toggles (null: none in this process);
    // once this returns with null, the manager calls the old one no more.
    void SetHandoffTarget(YTDHandoffTarget* target);
    bool HasTransform();
    uint32_t TabletEventType() const { return m_tabletType; }
    uint32_t DeviceEventType() const { return m_deviceType; }

private:
    ~YTDDeviceManagerImpl() override;
    void _Register(YTDDeviceImpl* device);
    YOSBOOL _PostManagerEvent(uint32_t code, YTDDeviceImpl* device, YOSEventTriggerCallback* trigger);
    void _BuildButtonTable();
    bool _Map(float x, float y, float* outX, float* outY);
    // Under the lock.
    void _RebuildTransform();

    std::atomic<int32_t> m_count{1};
    const bool m_owner;
    const std::shared_ptr<std::recursive_mutex> m_lock;
    std::unique_ptr<YTDPadOutput> m_output;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventSource> m_screenSource;
    YDKPtr<YCECommandManager> m_commands;
    bool m_commandRegistered = false;
    uint32_t m_tabletType = 0;
    uint32_t m_deviceType = 0;
    uint32_t m_kitType = 0;
    // Guarded by the lock.
    std::vector<YTDDeviceImpl*> m_devices;
    std::map<uint8_t, YTDDeviceImpl*> m_padMap;
    std::map<uint32_t, YDKPtr<YOSXMLElement>> m_buttons;
    const std::shared_ptr<YTDScreenCache> m_screen = std::make_shared<YTDScreenCache>();
    uint64_t m_mappedScreen = 0;
    bool m_hasTransform = false;
    float m_scaleX = 1, m_scaleY = 1, m_offsetX = 0, m_offsetY = 0;
    bool m_penPressed = false;
    float m_lastX = 0, m_lastY = 0;
    uint32_t m_pressedCode = 0x93;
    uint32_t m_rate = 3;
    uint32_t m_lastEnabledId = 0;
    std::atomic<bool> m_hasDevices{false};
    std::atomic<uint32_t> m_handoffToggles{0};
    // Held while the target is called: it never waits for anyone.
    std::mutex m_handoffLock;
    YTDHandoffTarget* m_pHandoff = nullptr;
};

class YTDDeviceFactoryImpl final : public YTDDeviceFactory
{
public:
    int32_t Retain() override { return m_count.fetch_add(1) + 1; }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId, uint32_t width,
                         uint32_t height, uint32_t mode, uint32_t numbered, YTDDevice** out) override;

private:
    ~YTDDeviceFactoryImpl() = default;
    std::atomic<int32_t> m_count{1};
};
