// The progress dialog of one over-the-air firmware upgrade behind a hub: the
// device's name, the percentage in text and bar, a data icon travelling from
// the computer to the device while data is written, and, when an announced
// upgrade makes no progress for 10 s, a blinking line that asks the teacher
// to power-cycle the device. The classroom devices page owns it and deletes
// it when the upgrade ends or the page goes; it has no close of its own.
//
// GTK thread only: made, updated and deleted there; its timers are
// deadlines on the device clock, looked at from the GTK loop, so deleting
// it never waits for anything.
#pragma once

#include <cstdint>
#include <string>

#include "YBSClockTimer.h"
#include "YBSTransferPicture.h"
#include "YDKPtr.h"
#include "YDKWindow.h"

class YDKEventManager;
class YGSBitmapImage;

constexpr wchar_t YHD_FIRMWARE_LAYOUT[] = L"LAYOUT_FIRMWARE_UPGRADE";
constexpr uint32_t YHD_FIRMWARE_ANIMATION_MS = 100;
constexpr uint32_t YHD_FIRMWARE_STALL_MS = 10000;
constexpr uint32_t YHD_FIRMWARE_BLINK_OFF_MS = 200;
constexpr uint32_t YHD_FIRMWARE_BLINK_ON_MS = 5000;

class YHDFirmwareUpgradeWindow final : public YDKWindow<YWSWindow>
{
public:
    // Shows itself at once. A null clock is the system clock.
    YHDFirmwareUpgradeWindow(const wchar_t* deviceName, YBSClock* clock = nullptr);
    ~YHDFirmwareUpgradeWindow() override;

    // False when its layout, texts or pictures are missing: nothing shows.
    bool IsMade() const { return m_pWindow != nullptr; }
    // A hub event's code (started, waiting, progress) and its percentage.
    void Update(uint32_t code, uint32_t percent);

    // What it shows, for tests and the page.
    int32_t GetPosition() const { return m_position; }
    int32_t GetLastPercent() const { return m_lastPercent; }
    bool IsBlinking() const { return m_blinking; }
    bool IsAnimating() const { return m_animation.IsRunning(); }
    YWSWindow* GetDialog() const { return m_pWindow; }
    YWSWindow* GetLine1() const { return m_line1; }
    YWSWindow* GetLine2() const { return m_line2; }
    YWSWindow* GetProgress() const { return m_progress; }
    YWSWindow* GetDisplay() const { return m_display; }

protected:
    void OnEvent(YOSEvent* event) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    void _Start();
    void _Progress(uint32_t percent);
    void _Stall();
    void _StopBlinking();
    void _Tick();
    void _Step();
    void _RunTicks();
    void _SetLine1(const std::wstring& text);
    std::wstring _Text(const wchar_t* key) const;
    std::wstring _Format(const wchar_t* key, const wchar_t* first, const wchar_t* second = nullptr) const;

    std::wstring m_name;
    YBSClock* m_clock;
    int32_t m_lastPercent = -1;
    int32_t m_position = -2;
    bool m_blinking = false;
    // While blinking: the line is off (its 200 ms) or on (its 5 s).
    bool m_lineOff = false;
    std::wstring m_lineText;
    YDKEventManager* m_pEvents = nullptr;
    YBSWindowTicks m_ticks;
    YBSClockTimer m_animation;
    YBSClockTimer m_stall;
    YBSClockTimer m_blink;
    YDKPtr<YWSWindow> m_line1;
    YDKPtr<YWSWindow> m_line2;
    YDKPtr<YWSWindow> m_display;
    YDKPtr<YWSWindow> m_progress;
    YDKPtr<YGSBitmapImage> m_computer;
    YDKPtr<YGSBitmapImage> m_device;
    YDKPtr<YGSBitmapImage> m_data;
    YBSTransferPicture m_picture;
};
