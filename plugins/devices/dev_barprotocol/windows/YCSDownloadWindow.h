// The download dialog of a capture bar's stored ink: it starts the transfer,
// animates the ink travelling from the bar to the computer, follows the
// transfer and then the decoding with a gauge and a line of progress, and
// ends with the decoding. Its cancel (or any other early end) cancels the
// download. A bar that never answers ends it after its own time-out, since
// the bar's request alone posts nothing then.
//
// GTK thread only. The bar's storage events (posted on its device thread)
// reach it through its kit event manager; its timers are deadlines on the
// bar's clock.
#pragma once

#include <cstdint>

#include "YBSClockTimer.h"
#include "YBSTransferPicture.h"
#include "YDKPtr.h"
#include "YDKWindow.h"

class YCSLocalStorage;
class YDKEventManager;
class YGSBitmapImage;

constexpr wchar_t YCS_DOWNLOAD_LAYOUT[] = L"LAYOUT_DOWNLOAD_INK";
constexpr uint32_t YCS_DOWNLOAD_ANIMATION_MS = 100;
// Without news of the download for this long it has failed.
constexpr uint32_t YCS_DOWNLOAD_SILENCE_MS = 25000;

class YCSDownloadWindow final : public YDKWindow<YWSWindow>
{
public:
    // A null clock is the system clock.
    YCSDownloadWindow(YCSLocalStorage* storage, YBSClock* clock);
    ~YCSDownloadWindow() override;

    // 1 when the ink decoded to its end; 2 when the download failed, was
    // cancelled or could not start, or the dialog could not be made.
    uint32_t Run(YWSWindow* parent);
    // Whether the storage took the request.
    bool WasStarted() const { return m_bStarted; }

    // The dialog shown now, for tests; null when none.
    static YCSDownloadWindow* Running() { return s_running; }
    YWSWindow* GetDialog() const { return m_pWindow; }
    YWSWindow* GetGauge() const { return m_gauge; }
    YWSWindow* GetDescription() const { return m_description; }
    YWSWindow* GetDisplay() const { return m_display; }
    int32_t GetStep() const { return m_step; }
    // Its end was asked for (a cancel, the decoding's end, a failure).
    bool IsEnded() const { return m_bEnded; }

protected:
    void OnEvent(YOSEvent* event) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    bool _Build();
    void _OnStorageEvent(YOSEvent* event, uint32_t code);
    void _Progress(const YOS_EVENT_RECORD* record, const wchar_t* format);
    void _Tick();
    void _End(uint32_t result);

    static YCSDownloadWindow* s_running;
    YDKPtr<YCSLocalStorage> m_storage;
    YBSClock* m_clock;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YOSEventSource> m_source;
    uint32_t m_nStorageType = 0;
    YBSWindowTicks m_ticks;
    YBSClockTimer m_animation;
    YBSClockTimer m_silence;
    YBSTransferPicture m_picture;
    YDKPtr<YWSWindow> m_gauge;
    YDKPtr<YWSWindow> m_description;
    YDKPtr<YWSWindow> m_display;
    YDKPtr<YGSBitmapImage> m_computer;
    YDKPtr<YGSBitmapImage> m_device;
    YDKPtr<YGSBitmapImage> m_data;
    int32_t m_step = 0;
    uint32_t m_start = 0;
    // The gauge's last percentage: a progress event that does not change it
    // changes nothing shown.
    int32_t m_shown = -1;
    bool m_bStarted = false;
    bool m_bRunning = false;
    bool m_bReady = false;
    bool m_bEnded = false;
};
