// The full-screen window the touch projector's automatic calibration puts on
// a display: a plain background, filled dots at fractions of the window and
// grey instruction texts. About 200 ms after its first paint it reports once
// that the picture is on screen (the ready callback), so that the camera
// frame is taken only then; the cancel key (Escape) calls the cancel
// callback.
//
// Threads: made, shown, repainted and destroyed on the GTK thread (Create,
// SetReadyCallback, Repaint and the last Release carry themselves there);
// paint and keys arrive there too. The settle timer's event arrives on the
// event host the owner hands in, and the ready callback runs there; the
// cancel callback runs on the GTK thread. Callbacks must not wait for the
// GTK thread. The description getters may be called on any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSEvents.h"
#include "YOSGeometry.h"

class YIPCalibrationWindow;
typedef std::function<void(YIPCalibrationWindow*)> YIPCalibrationCallback;

struct YIP_CALIBRATION_DOT
{
    float x, y;
    float width, height;
    uint32_t colour;
};

struct YIP_CALIBRATION_TEXT
{
    std::wstring text;
    std::wstring font;
    float left, top, right, bottom;
    float size;
    uint32_t style[3];
    uint32_t colour;
};

class YIPCalibrationWindow final : public YOSInterface, public YDKWindow<YWSWindow>
{
public:
    static constexpr uint32_t kStyle = 0x14800;
    static constexpr uint32_t kSettleMilliseconds = 200;

    // Full screen on the display, or null when no window can be made. Any
    // thread; `host` gets the settle timer.
    static YIPCalibrationWindow* Create(int32_t display, uint32_t background, YIPCalibrationCallback cancel,
                                        YOSEventHost* host);

    void AddDot(float x, float y, float width, float height, uint32_t colour);
    void AddText(const wchar_t* text, float left, float top, float right, float bottom, const wchar_t* font,
                 float size, uint32_t style0, uint32_t style1, uint32_t style2, uint32_t colour);
    void AddStandardTexts();
    // A dot's radius on a window of the size: the smaller half-extent.
    static float DotRadius(float width, float height, const YIP_CALIBRATION_DOT& dot)
    {
        return std::min(width * dot.width / 2, height * dot.height / 2);
    }
    // The two instruction texts from the strings `lookup` gives by key.
    static std::vector<YIP_CALIBRATION_TEXT> StandardTexts(const std::function<std::wstring(const wchar_t*)>& lookup);
    // Replaces the ready callback (empty: none), then shows, activates and
    // repaints the window.
    void SetReadyCallback(YIPCalibrationCallback ready);
    // The dots' centres in window pixels, in the order added.
    std::vector<YOSPOINT> GetDotPositions();
    void GetClientSize(float* width, float* height);
    int32_t GetDisplay() const { return m_display; }

    // What the window shows, for a simulated camera.
    uint32_t GetBackground();
    std::vector<YIP_CALIBRATION_DOT> GetDots();
    std::vector<YIP_CALIBRATION_TEXT> GetTexts();
    // Painted at least once and not closed.
    bool IsPainted() const { return m_painted.load() && !m_closed.load(); }
    YWSWindow* GetWindow() const { return m_pWindow; }
    // Windows of this kind not yet destroyed, in the process.
    static int32_t LiveCount() { return s_live.load(); }

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // The kit window's events, and the settle timer's.
    void OnEvent(YOSEvent* event) override;

private:
    YIPCalibrationWindow(int32_t display, uint32_t background, YIPCalibrationCallback cancel, YOSEventHost* host);
    ~YIPCalibrationWindow() override;
    bool _Open();
    bool _Mine(YWSWindow* sender) const;

    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowClosed(YWSWindow* sender) override;

    static std::atomic<int32_t> s_live;
    std::atomic<int32_t> m_nRefCount{1};
    const int32_t m_display;
    YWSWindow* m_pWindow = nullptr;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSTimerEventSource> m_timer;
    std::atomic<bool> m_fired{false};
    std::atomic<bool> m_painted{false};
    std::atomic<bool> m_closed{false};

    std::mutex m_lock;
    uint32_t m_background;
    std::vector<YIP_CALIBRATION_DOT> m_dots;
    std::vector<YIP_CALIBRATION_TEXT> m_texts;
    YIPCalibrationCallback m_cancel;
    YIPCalibrationCallback m_ready;
};
