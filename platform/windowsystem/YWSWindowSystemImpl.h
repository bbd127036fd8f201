// The window-system service: the window factory, the window system and the
// (empty) window manager in one object. It owns the id allocator, the
// command queue that carries posted commands to the GTK thread, and the list
// of live windows, each of which it keeps until it is destroyed.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YWSIdAllocator.h"
#include "yws/YWSWindowSystem.h"

class YWSWindowImpl;

// Starts following the key and button presses of every window of the
// process (once; GTK thread).
void YWSTrackInput();
// Hands the process's events straight to GTK again (module shutdown).
void YWSStopTrackingInput();

class YWSWindowSystemImpl final : public YWSWindowSystem, public YWSWindowFactory, public YWSWindowManager
{
public:
    // Registers the window event type with the core's event factory.
    YWSWindowSystemImpl();

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // YWSWindowSystem
    uint16_t CreateId() override;
    YOSBOOL ReleaseId(uint16_t id) override;
    YOSBOOL PostCommand(YWSWindow* window, uint16_t id, uint32_t flags) override;
    YOSBOOL SendCommand(YWSWindow* window, uint16_t id, uint32_t flags) override;
    YOSBOOL GetMonitorRect(uint32_t mode, uint32_t selector, YOSRECT* out) override;
    YOSBOOL GetMonitorRectAt(float x, float y, YOSRECT* out) override;
    uint32_t GetMonitorCount() override;
    uint32_t GetPrimaryMonitor() override;
    uint32_t GetCurrentMonitor() override;
    uint32_t GetSystemColor(uint32_t index) override;
    YOSBOOL GetSystemSize(uint32_t kind, YOSSIZE* out) override;
    YOSBOOL CreateSystemWindow(YWSWindow** out) override;
    YOSBOOL GetSettingsWindow(YWSWindow** out) override;
    // The system window forgets itself when its widgets go (GTK thread).
    void ForgetSystemWindow(YWSWindowImpl* window);
    YOSBOOL GetClipboard(YWSDataObject** out) override;
    YOSBOOL CaptureScreen(float x, float y, float width, float height, YGSBitmapImage** out) override;
    YOSBOOL CaptureScreenPixels(float left, float top, float right, float bottom, uint32_t* pixels) override;
    YOSBOOL TypeText(const wchar_t* text, uint32_t flags) override;
    YOSBOOL ClientToScreen(YWSWindow* window, YOSPOINT* point) override;
    uint32_t IsKeyDown(uint32_t code) override;
    uint32_t GetButtonState() override;
    YOSBOOL GetPointerPosition(float* x, float* y) override;

    // YWSWindowFactory
    using YWSWindowFactory::CreateMessageBox;
    YOSBOOL CreateWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                         uint32_t flags, YWSWindow* parent, YWSWindow** out) override;
    YOSBOOL CreateMessageBox(const wchar_t* caption, const wchar_t* text, uint32_t flags,
                             YWSMessageBox** out) override;
    uint32_t RegisterDataFormat(const YOSGUID& id) override;
    YOSBOOL CreateDataObject(uint32_t kind, YWSDataObject** out) override;
    using YWSWindowFactory::CreateDataObject;
    YOSBOOL CreateFileDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out) override;
    YOSBOOL CreateSaveFileDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out) override;
    YOSBOOL CreateColorDialog(uint32_t argb, YWSColorDialog** out) override;
    YOSBOOL CreatePrintDialog(uint32_t flags, uint32_t pageCount, uint32_t kinds, YWSPrintDialog** out) override;
    YOSBOOL CreateScrollWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                               uint32_t flags, YWSWindow* parent, YWSScrollWindow** out) override;
    YOSBOOL CreateVirtualScrollWindow(const wchar_t* name, float x, float y, float width, float height,
                                      uint32_t style, uint32_t flags, YWSWindow* parent,
                                      YWSVirtualScrollWindow** out) override;
    // Bars and buttons with state pictures (YWSBars.cpp).
    YOSBOOL CreateDockWindow(const wchar_t* title, uint32_t style, float x, float y, float width, float height,
                             uint32_t location, uint32_t allowed, YWSWindow* parent, YWSWindow** out) override;
    YOSBOOL CreateStatusBar(const wchar_t* name, uint32_t flags, YWSWindow* parent, YWSWindow** out) override;
    YOSBOOL CreateButtonWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                               uint32_t flags, YWSWindow* parent, uint16_t item, const wchar_t* text,
                               YWSWindow** out) override;

    // Destroys every window left and drops the queued commands; the module's
    // shutdown.
    void Shutdown();

    // For the windows (GTK thread unless noted).
    uint32_t GetEventType() const { return m_nEventType; }
    // Any thread.
    void ReleaseWindowId(uint16_t id);
    uint16_t AllocateWindowId() { return m_ids.Allocate(YWSIdAllocator::kWindow); }
    // The item id of a layout name, the same for the process's whole life;
    // YWS_ID_NONE for an empty name or when the ids are used up. Any thread.
    uint16_t GetNamedId(const std::wstring& name);
    void AddWindow(YWSWindowImpl* window);
    // Takes over the caller's reference: the table's is then the one that
    // keeps the window, and the pointer returned stays good while it is listed.
    YWSWindowImpl* AdoptWindow(YWSWindowImpl* window);
    void RemoveWindow(YWSWindowImpl* window);
    // A control of the kind made on the GTK thread in the parent's client (a
    // GtkFixed or GtkLayout), `build` making its widgets; null (a level-0
    // line naming the operation) without a display or such a parent, or when
    // the ids are used up.
    YWSWindowImpl* MakeInClient(const wchar_t* operation, uint32_t kind, const wchar_t* name, uint32_t style,
                                uint32_t flags, YWSWindow* parent, const std::function<void(YWSWindowImpl*)>& build);
    // Destructions that waited for a delivery to return.
    void DeferDestroy(YWSWindowImpl* window);
    void RunDeferredDestroys();
    // Whether GTK has a display to make windows on.
    static bool HasDisplay();
    // Gives up the clipboard and drops its data (GTK thread).
    void ShutdownDataTransfer();

private:
    struct QueuedCommand
    {
        YWSWindowImpl* window; // retained while queued
        uint16_t id;
    };

    ~YWSWindowSystemImpl();
    friend struct YWSCommandSource;
    // Delivers a batch of queued commands; answers whether more are queued.
    bool _DeliverSomeCommands();
    void _RemoveSource();
    YOSBOOL _MonitorRect(uint32_t mode, int monitor, YOSRECT* out);
    // A scroll or virtual-scroll window of the kind, a child of the parent.
    YWSWindowImpl* _CreateScrolling(uint32_t kind, const wchar_t* name, float x, float y, float width, float height,
                                    uint32_t style, uint32_t flags, YWSWindow* parent);

    std::atomic<int32_t> m_nRefCount{1};
    uint32_t m_nEventType = 0;
    YWSIdAllocator m_ids;

    std::mutex m_commandLock;
    std::deque<QueuedCommand> m_commands;
    bool m_bShutDown = false;
    // The main-loop source that delivers them: ready while commands wait.
    struct YWSCommandSource* m_pSource = nullptr;
    std::atomic<bool> m_bCommandsWaiting{false};

    std::mutex m_nameLock;
    std::map<std::wstring, uint16_t> m_namedIds;

    std::vector<YWSWindowImpl*> m_windows; // retained
    std::vector<YWSWindowImpl*> m_deferred; // retained
    bool m_bRunningDeferred = false;
    YWSWindowImpl* m_pSystemWindow = nullptr; // kept by m_windows while it lives
    class YWSDataObjectImpl* m_pClipboard = nullptr; // made on first use

public:
    // Rich edits, sliders, the font dialog and the desktop
    // (YWSRichEdit.cpp, YWSListSlider.cpp, YWSFontDialog.cpp, YWSOpenURL.cpp).
    YOSBOOL CreateRichEdit(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                           uint32_t flags, YWSWindow* parent, const wchar_t* text, YOSTransform* scale,
                           YWSRichEditWindow** out) override;
    YOSBOOL CreateSlider(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                         YWSWindow* parent, int32_t min, int32_t max, int32_t step, YWSSliderWindow** out) override;
    YOSBOOL CreateFontDialog(const wchar_t* face, uint32_t size, uint32_t argb, uint32_t values, uint32_t mask,
                             YWSFontDialog** out) override;
    YOSBOOL GetFontNames(YOSList** out) override;
    YOSBOOL OpenURL(const wchar_t* target) override;
    YOSBOOL GetFileIcon(const wchar_t* path, YGSBitmapImage** out) override;
    uint32_t GetDoubleClickTime() override;
    // Drop-downs of their own and the fonts of windows (YWSDropDown.cpp).
    YOSBOOL CreateDropDown(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                           uint32_t flags, YWSWindow* parent, YWSWindow** out) override;
    YOSBOOL GetWindowFont(YWSWindow* window, YOSString** name, float* size) override;
    // Trees (YWSTree.cpp).
    YOSBOOL CreateTreeWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                             uint32_t flags, YWSWindow* parent, YWSTreeWindow** out) override;
    YOSBOOL CreateMultimediaWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                                   uint32_t flags, YWSWindow* parent, YMSMultimediaClip* clip,
                                   YWSWindow** out) override;

    // The active monitor, the screen's event source and the pointer's
    // acceleration (YWSMonitors.cpp),
    // and toolbars of their own (YWSToolWindows.cpp).
    YOSBOOL SetActiveMonitor(int32_t index) override;
    int32_t GetActiveMonitor() override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    YOSBOOL GetPointerValues(float* acceleration, float* threshold) override;
    YOSBOOL SetPointerValues(float acceleration, float threshold) override;
    YOSBOOL CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, YWSWindow* parent,
                          YWSWindow** out) override;
    // Posts 16/0 on the event source (GTK thread).
    void PostScreenChanged();
    // Pointer and key injection (YWSInjection.cpp).
    YOSBOOL PointerDown(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags) override;
    YOSBOOL PointerMove(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags) override;
    YOSBOOL PointerUp(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags) override;
    YOSBOOL KeyDown(uint32_t code) override;
    YOSBOOL KeyUp(uint32_t code) override;

private:
    // The monitor YWS_AREA_CURRENT_MONITOR means (GTK thread).
    int _ActiveMonitor(struct _GdkScreen* screen);
    void _ReleaseScreenSource();

    std::atomic<int32_t> m_nActiveMonitor{YWS_MONITOR_NONE};
    std::mutex m_screenLock;
    YDKPtr<YOSEventSource> m_oScreenSource;
    unsigned long m_screenSignals[2] = {0, 0};
};
