// The full-screen window of a calibration run: white, the red instructions,
// and the current one of nine targets (a red circle with a black cross) on
// one monitor. Escape or a mouse button asks the owner to cancel the run;
// Return moves the run to the next monitor.
//
// Threads: the window is made, moved and destroyed on the GTK thread (Create
// and the last Release carry themselves there) and its handlers run there.
// The host calls the other operations from its worker without holding its
// own locks; the window's lock is never held across a window-system call or
// a call into the owner.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "YDKWindow.h"
#include "YISCalibration.h"

// What the window asks of the run that owns it. Called on the GTK thread;
// must not wait for a thread that may wait for the GTK thread.
class YISCalibrationOwner
{
public:
    virtual ~YISCalibrationOwner() {}
    virtual void RequestFinish() = 0;
};

class YISCalibrationWindow final : public YOSInterface, public YDKWindow<YWSWindow>
{
public:
    static constexpr uint32_t kStyle = 0x14800;
    static constexpr float kInset = 32.0f;
    static constexpr float kTargetRadius = 32.0f;

    // The window shown full screen on the active monitor, or null when none
    // can be made. Any thread.
    static YISCalibrationWindow* Create(YISCalibrationOwner* owner);

    // The nine target positions on a monitor of the size, in window pixels.
    static YISPointSet TargetLayout(float width, float height);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // 0 to 8, -1 once all nine are done.
    int32_t GetTargetIndex();
    // True (and the window closed) when the target done was the ninth.
    bool NextTarget();
    // Back to the first target on this monitor.
    void Restart();
    // Restarts at the first target on the next monitor; nothing with one monitor.
    void NextMonitor();
    int32_t GetMonitor();
    YISPointSet GetDisplayPoints();

    // For tests: the window-system window, whether it is closed, and every
    // thread a window-system call of this object ran on.
    YWSWindow* GetWindow() const { return m_pWindow; }
    bool IsClosed();
    std::vector<std::thread::id> WindowCallThreads();

private:
    explicit YISCalibrationWindow(YISCalibrationOwner* owner);
    ~YISCalibrationWindow() override;
    bool _Open();
    void _Destroy();
    void _ShowOn(int32_t monitor);
    void _NoteCall();
    bool _Mine(YWSWindow* sender) const;

    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowGroup163Code3(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                               uint32_t) override;
    void OnWindowClosed(YWSWindow* sender) override;

    std::atomic<int32_t> m_nRefCount{1};
    YISCalibrationOwner* m_pOwner;
    YWSWindow* m_pWindow = nullptr;

    std::recursive_mutex m_lock;
    int32_t m_nTarget = 0;
    int32_t m_nMonitor = 0;
    YISPointSet m_targets{};
    bool m_bClosed = false;
    std::vector<std::thread::id> m_callThreads;
};
