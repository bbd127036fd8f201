// The self-paced test's clock: hours, minutes and seconds digits with an up
// arrow above and a down arrow below each. The teacher sets a limit with the
// arrows; started, the window counts it down once a second and tells its
// owner when it ran out, or counts up without a limit. GTK thread only;
// counted like an interface.
#pragma once

#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSGeometry.h"
#include "YOSInterface.h"

class YDKEventManager;
class YGSBitmapImage;
class YOSTimerEventSource;

// What the timer's owner hears.
class YVMVoteViewVoteTimerCallback
{
public:
    // A running timer stopped: its time ran out or Stop was called.
    virtual void OnTimerStopped() = 0;

protected:
    ~YVMVoteViewVoteTimerCallback() = default;
};

// 9:59:59, the most the window shows.
constexpr int32_t YVM_TIMER_MAX_SECONDS = 35999;
constexpr int YVM_TIMER_CELLS = 17;
// The digit font's bounds, whatever the window's size.
constexpr float YVM_TIMER_FONT_MIN = 4;
constexpr float YVM_TIMER_FONT_MAX = 400;

class YVMVoteViewTimerWindow final : public YDKWindow<YWSWindow>, public YOSInterface
{
public:
    YVMVoteViewTimerWindow(YVMVoteViewVoteTimerCallback* owner, YWSWindow* parent);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YWSWindow* GetWindow() const { return m_pWindow; }
    void Start();
    void Stop();
    bool IsRunning() const;
    bool IsCountingDown() const { return m_bCountingDown; }
    int32_t GetTotalSeconds() const { return m_nTotal; }
    // The digits as shown, "h:mm:ss".
    std::wstring GetShownTime() const;
    float GetFontSize() const { return m_fFontSize; }
    const YOSRECT& GetCellRect(int cell) const { return m_cells[cell].rect; }
    // Tests tick faster than once a second; the steps stay one second each.
    void SetTickInterval(uint32_t milliseconds);

    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    ~YVMVoteViewTimerWindow() override;
    void _AddSeconds(int32_t delta);
    void _ShowDigits();
    void _Step(int cell);
    void _FitFont(float digitWidth, float digitHeight, float* width, float* height);
    void _LayoutCells(float width, float height);

    struct Cell
    {
        std::wstring text = L" ";
        YDKPtr<YGSBitmapImage> image;
        YDKPtr<YGSBitmapImage> grey;
        YOSRECT rect{0, 0, 0, 0};
    };

    int32_t m_nCount = 1; // through the kit's thread exchange
    YVMVoteViewVoteTimerCallback* m_pOwner; // not retained
    int32_t m_nTotal = 0;
    bool m_bCountingDown = false;
    float m_fFontSize = 1.0f;
    float m_fArrowWidth = 0, m_fArrowHeight = 0, m_fDigitWidth = 0, m_fDigitHeight = 0;
    Cell m_cells[YVM_TIMER_CELLS];
    uint32_t m_nTickType = 0;
    YDKPtr<YOSTimerEventSource> m_timer;
    YDKEventManager* m_pEvents = nullptr;
};
