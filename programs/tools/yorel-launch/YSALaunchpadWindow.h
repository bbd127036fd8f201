// The launchpad: a dark panel in the middle of the current monitor with the
// suite's logo and a shortcut for every application whose manifest has a
// "LAUNCH" text, in the application manager's order, nine to a row. It
// grows open and shrinks shut in 16 steps of a 10 ms timer; a click on a
// shortcut starts its application or sends a running one its command, and
// a click anywhere, the cancel key or a loss of focus close it. Closed, it
// ends the program. GTK thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAShortcut.h"

class YDKEventManager;
class YGSBitmapImage;
class YOSTimerEventSource;

// State words: the low half open or closing, the high half an animation.
constexpr uint32_t YSA_LAUNCHPAD_OPEN = 1;
constexpr uint32_t YSA_LAUNCHPAD_CLOSING = 2;
constexpr uint32_t YSA_LAUNCHPAD_ANIMATING = 0x10000;
constexpr uint32_t YSA_LAUNCHPAD_STEPS = 16;
constexpr uint32_t YSA_LAUNCHPAD_OPACITY = 240;

class YSALaunchpadWindow final : public YDKWindow<YWSWindow>
{
public:
    YSALaunchpadWindow();
    ~YSALaunchpadWindow() override;

    int32_t Retain();
    int32_t Release();

    // Nothing while an animation runs.
    void Animate(uint32_t mode);
    void Close() { Animate(YSA_LAUNCHPAD_ANIMATING | YSA_LAUNCHPAD_CLOSING); }
    void AddShortcut(const wchar_t* name, const wchar_t* target, const wchar_t* sysName, const wchar_t* launchText);
    void LayoutShortcuts();
    void LaunchShortcut(const YSAShortcut& shortcut);

    YWSWindow* GetWindow() const { return m_pWindow; }
    uint32_t GetState() const { return m_nState; }
    uint32_t GetStep() const { return m_nStep; }
    float GetFullWidth() const { return m_fFullWidth; }
    float GetFullHeight() const { return m_fFullHeight; }
    YGSBitmapImage* GetLogo() const { return m_logo.Get(); }
    const std::vector<YDKPtr<YSAShortcut>>& GetShortcuts() const { return m_shortcuts; }

    void OnEvent(YOSEvent* event) override;
    void OnWindowGroup160Code2(YWSWindow* window) override; // focus
    void OnWindowActiveChanged(YWSWindow* window) override;
    void OnWindowClosed(YWSWindow* window) override;        // destroyed
    void OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowKeyUp(YWSWindow* window, uint8_t key) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    bool _Ours(YWSWindow* window) const;
    void _BuildShortcuts();
    void _PlaceCentred(float width);
    void _Step();
    void _EndAnimation();
    void _EndFocusCheck();

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YGSBitmapImage> m_logo;
    std::vector<YDKPtr<YSAShortcut>> m_shortcuts;
    uint32_t m_nState = 0;
    float m_fFullWidth = 0;
    float m_fFullHeight = 0;
    uint32_t m_nStep = 0;
    YDKPtr<YOSTimerEventSource> m_timer;
    YDKPtr<YOSEvent> m_animationEvent;
    // A loss of focus being checked.
    YDKPtr<YOSTimerEventSource> m_focusTimer;
    YDKEventManager* m_pEventManager = nullptr;
};
