// The window manager: keeps, for the whole desktop, the rectangles of the
// registered windows of every process in the message object
// "YOMWindowManager" (owner side in the bus host) and moves each process's
// arranged windows out from under the floating windows of the others, and
// back once no floating window is left.
//
// Threads: windows register from the GTK thread, the message object calls
// from its own thread, window events arrive on the GTK thread; the message
// object's lock (then the manager's own) serialises the list work.
#pragma once

#include <mutex>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMObjectView.h"
#include "YOSMessage.h"
#include "windowmanager/YOMWindowData.h"
#include "yws/YWSWindowSystem.h"

class YOMWindowManagerImpl final : public YDKCounted<YOMWindowManager>,
                                   public YOSMessageObjectCallback,
                                   public YOSEventListenerCallback
{
public:
    // A window of this process.
    struct Local
    {
        uint32_t kind;
        YDKPtr<YWSWindow> window;
        // Bit 0: moved away from `rect`, the rectangle to return to.
        uint32_t moved;
        YOSRECT rect;
        // The rectangle the manager last gave the window: its own move,
        // reported by the window system after the arranging flag is down.
        bool applied;
        YOSRECT appliedRect;
        // A client's last request for it: shared or not. The owner's list
        // it holds may not show that request yet.
        bool requested = false;
    };

    YOMWindowManagerImpl();
    ~YOMWindowManagerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // `client` on every process but the bus host.
    void Start(bool client);
    void Stop();
    bool IsOwner() const { return m_bOwner; }
    uint16_t GetArrangeMessage() const { return m_nArrangeMessage; }

    YOSBOOL RegisterWindow(YWSWindow* window) override { return _Register(window, YOM_WINDOW_ARRANGED); }
    YOSBOOL UnregisterWindow(YWSWindow* window) override { return _Unregister(window, YOM_WINDOW_ARRANGED); }
    YOSBOOL RegisterSharedWindow(YWSWindow* window) override { return _Register(window, YOM_WINDOW_FLOATING); }
    YOSBOOL UnregisterSharedWindow(YWSWindow* window) override
    {
        return _Unregister(window, YOM_WINDOW_FLOATING);
    }

    // The message object's callback.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override {}
    // Requests posted before the owner was reached went nowhere: each
    // registered window is shared (or withdrawn) again on its own thread.
    void OnResynced() override;
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;
    // The registered windows' events.
    void OnEvent(YOSEvent* event) override;

    // The names the object view's documents use.
    void OnMessageData(int32_t kind, const uint8_t* bytes, uint32_t length) { ApplyData(kind, bytes, length); }
    YOSBOOL GetVariableData(int32_t kind, YOSData** out) { return GetData(kind, out); }
    YOSBOOL EventToRequest(YOSEvent* event, YOSData** out) { return SerializeEvent(event, out); }
    YOSBOOL OnRequest(const uint8_t* bytes, uint32_t length) { return DeserializeEvent(bytes, length, nullptr); }

    // Copies, for tests and the log.
    std::vector<YOM_WINDOW_GLOBAL> GetGlobalList();
    std::vector<Local> GetLocalList();

    // The window's rectangle on the screen, its bars included (what
    // SetBounds sets); all zero when it is hidden, minimised, maximised or
    // full screen.
    static YOSRECT WindowRect(YWSWindow* window);

private:
    class Guard;

    YOSBOOL _Register(YWSWindow* window, uint32_t kind);
    YOSBOOL _Unregister(YWSWindow* window, uint32_t kind);
    Local* _Find(YWSWindow* window);
    bool _HasGlobal(uint32_t processId, uint32_t windowId);
    // `rect`: the window's present rectangle.
    void _Share(YWSWindow* window, bool add, const YOSRECT& rect);
    void _Send(uint32_t code, uint32_t kind, uint32_t windowId, const YOSRECT& rect);
    void _AddGlobal(const YOM_WINDOW_GLOBAL& record);
    void _RemoveGlobal(uint32_t processId, uint32_t windowId);
    void _Cleanup();
    void _Post();
    void _Track(YWSWindow* window);
    void _Arrange(YWSWindow* window);
    void _Reshare(YWSWindow* window);
    void _Apply(Local& entry, const YOSRECT& rect);

    bool m_bOwner = true;
    bool m_bArranging = false;
    uint32_t m_nProcessId = 0;
    uint16_t m_nArrangeMessage = 0;
    uint16_t m_nShareMessage = 0;
    uint32_t m_nKitType = 0;
    std::recursive_mutex m_lock;
    YDKPtr<YOSMessageObject> m_object;
    YDKPtr<YOSEventListener> m_listener;
    std::vector<Local> m_local;
    std::vector<YOM_WINDOW_GLOBAL> m_global;
};
