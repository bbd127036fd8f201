// The in-page player over the outside program in slave mode: it draws the
// clip's picture (the video frame the program left in the controller's
// off-screen window, or the loudspeaker for a sound) under its own
// controls: the round start symbol until the first press, then a bar with
// the play/pause button and the position track, shown on a press and hidden
// 3 to 6 seconds after the last pointer activity by the control thread
// "YM Control Display".
//
// GTK thread for every player call (the proxy brings them there); the
// control thread only asks for redraws and hides the controls. Close stops
// that thread before it answers, so no thread outlives its player.
#pragma once

#include <atomic>
#include <memory>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YOSThread.h"
#include "player/YMSPlayerControls.h"
#include "yms/YMSMultimedia.h"

class YGSBitmapImage;
class YMSAudioVideoLinuxImpl;
class YMSMultimediaPlayerImpl;

// The laid-out rectangles, in the player's own coordinates.
struct YMS_CONTROL_LAYOUT
{
    float contentWidth = 0;
    float contentHeight = 0;
    float bar[4] = {0, 0, 0, 0};
    float button[4] = {0, 0, 0, 0};
    float track[4] = {0, 0, 0, 0};
};

// The layout of the controls over a picture of the natural size.
YMS_CONTROL_LAYOUT YMSLayOutControls(float width, float height);

class YMSAudioVideoPlayerLinuxImpl final : public YDKCounted<YMSMultimediaPlayer>, public YOSThreadCallback
{
public:
    // The proxy is not retained: it owns this player.
    explicit YMSAudioVideoPlayerLinuxImpl(YMSMultimediaPlayerImpl* proxy);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetSize(float* width, float* height) override;
    YOSBOOL SetSize(float width, float height) override;
    YOSBOOL SetFlags(uint32_t, uint32_t) override { return 0; }
    uint32_t GetFlags() override { return 0; }
    uint32_t Open(YMSMultimediaClip* clip, const wchar_t* folder) override;
    YOSBOOL Close() override;
    YOSBOOL Play() override;
    YOSBOOL Pause() override;
    YOSBOOL Stop() override;
    uint32_t GetState() override;
    YOSBOOL IsSeekable() override;
    uint32_t GetDuration() override;
    YOSBOOL SetPosition(uint32_t seconds) override;
    uint32_t GetPosition() override;
    YOSBOOL SkipForward() override;
    YOSBOOL SkipBackward() override;
    YOSBOOL Draw(YGSGraphics* graphics) override;
    void OnMouseMove(uint32_t button, float x, float y) override;
    void OnMouseDown(uint32_t button, float x, float y) override;
    void OnMouseUp(uint32_t button, float x, float y) override;
    void OnDoubleClick(uint32_t, float, float) override {}
    void OnCharacter(uint32_t) override {}
    void SetFocus(YOSBOOL) override {}
    YOSBOOL SetProperty(const wchar_t*, const wchar_t*) override { return 0; }
    YOSBOOL GetProperty(const wchar_t*, YOSString** out) override { return ymsdefault::Refuse(out); }
    YOSBOOL SendCommand(const wchar_t*) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // The control thread.
    void Run() override;

    // For tests.
    bool ControlsVisible() const { return m_bControlsVisible; }
    bool StartSymbolShown() const { return m_bFirstStart; }
    bool HasControlThread() const { return !m_thread.IsNull(); }
    const YMS_CONTROL_LAYOUT& Layout() const { return m_layout; }
    YMSAudioVideoLinuxImpl* Controller() const { return m_controller.get(); }

private:
    ~YMSAudioVideoPlayerLinuxImpl() override;

    // The controller's redraw (any thread): a new frame or a new state.
    void OnControllerChange();
    void Redraw();
    void StartHideTimer();
    void StopHideTimer();
    void StopControlThread();
    uint32_t Now() const;
    int HitCode(float x, float y) const;
    // The whole seconds under the pointer's x along the track.
    uint32_t TimeUnder(float x);
    void DrawControls(YGSGraphics* graphics);

    YMSMultimediaPlayerImpl* m_pProxy;
    std::unique_ptr<YMSAudioVideoLinuxImpl> m_controller;
    // The controller its callbacks may read from any thread.
    std::atomic<YMSAudioVideoLinuxImpl*> m_live{nullptr};
    std::atomic<uint32_t> m_nLastActivity{0};
    YDKPtr<YOSEventQueue> m_queue;
    YDKPtr<YOSEvent> m_timerEvent;
    YDKPtr<YOSTimerEventSource> m_timer;
    std::atomic<bool> m_bPressed{false};
    bool m_bFirstStart = true;
    std::atomic<bool> m_bControlsVisible{false};
    int m_nPressTarget = 0;
    YDKPtr<YGSBitmapImage> m_barImage;
    YDKPtr<YGSBitmapImage> m_playedImage;
    YDKPtr<YGSBitmapImage> m_remainingImage;
    YDKPtr<YGSBitmapImage> m_startSymbol;
    YDKPtr<YGSBitmapImage> m_audioPicture;
    YDKPtr<YGSBitmapImage> m_pieces[YMS_CONTROL_PIECE_COUNT];
    float m_fPointerX = 0;
    float m_fPointerY = 0;
    YMS_CONTROL_LAYOUT m_layout;
    YDKPtr<YOSThread> m_thread;
    // The state last told to the proxy.
    std::atomic<uint32_t> m_nToldState{YMS_PLAYER_STOPPED};
};
