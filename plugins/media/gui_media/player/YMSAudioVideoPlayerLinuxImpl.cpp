/*
 * Shows a clip and its play controls, and turns pointer input into commands for a controller that
 * runs the player process. Open creates the controller and lays out the controls; Draw paints the
 * frame or sound picture and then the start symbol or the controls. Mouse handlers record a press
 * and act on release through Pause or SetPosition. A timer feeds ticks to this player's queue,
 * where Run on a control thread asks for redraws and hides idle controls. Controller changes come
 * back through OnControllerChange, which tells the proxy.
 */
#include "player/YMSAudioVideoPlayerLinuxImpl.h"

#include <algorithm>
#include <cmath>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YOSGeometry.h"
#include "YOSSystem.h"
#include "clip/YMSMediaPictures.h"
#include "player/YMSAudioVideoLinuxImpl.h"
#include "player/YMSMultimediaPlayerImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Serves twice, as the timer's interval and as the idle time that Run lets pass before hiding the
// controls.
constexpr uint32_t kControlsHideMs = 3000;
// Marks the timer's events, so Run can tell a tick from another event in the queue.
constexpr uint32_t kTimerGroup = 5;
constexpr int32_t kControlThreadPriority = 3;
constexpr uint8_t kStartOpacity = 200;
constexpr uint8_t kBarOpacity = 150;
constexpr float kMargin = 10;
constexpr float kTrackInset = 10;

// Results of HitCode; OnMouseDown keeps one in m_nPressTarget until the button is released.
constexpr int kHitNothing = 0;
constexpr int kHitButton = 1;
constexpr int kHitBar = 3;

// The pieces are made on first use and shared by all players; initialising a local static is
// thread-safe in C++. The index is not checked and must lie below YMS_CONTROL_PIECE_COUNT.
const YMS_CONTROL_ART& ControlArt(int piece)
{
    static const YMS_CONTROL_ART* const pieces = [] {
        static YMS_CONTROL_ART made[YMS_CONTROL_PIECE_COUNT];
        for (int i = 0; i < YMS_CONTROL_PIECE_COUNT; ++i)
            made[i] = YMSControlArt(i);
        return made;
    }();
    return pieces[piece];
}

// Rectangles here hold left, top, right, bottom, so the width is a difference and not an element.
float RectWidth(const float rect[4])
{
    return rect[2] - rect[0];
}
} // namespace

// Places bar, button and track along the bottom edge. Take a 320 by 240 clip, a 40 by 40 button, a
// bar 24 high with ends 8 wide, and a track 4 high. The bar spans 10 to 310 across and 206 to 230
// down, the button 140 to 180 and 186 to 226, the track 28 to 292 and 224 to 228.
YMS_CONTROL_LAYOUT YMSLayOutControls(float width, float height)
{
    const YMS_CONTROL_ART& play = ControlArt(YMS_CONTROL_PLAY);
    const YMS_CONTROL_ART& barLeft = ControlArt(YMS_CONTROL_BAR_LEFT);
    const YMS_CONTROL_ART& barMiddle = ControlArt(YMS_CONTROL_BAR_MIDDLE);
    const YMS_CONTROL_ART& barRight = ControlArt(YMS_CONTROL_BAR_RIGHT);
    const YMS_CONTROL_ART& trackLeft = ControlArt(YMS_CONTROL_TRACK_LEFT);
    const float playWidth = static_cast<float>(play.width), playHeight = static_cast<float>(play.height);
    const float barHeight = static_cast<float>(barMiddle.height);

    YMS_CONTROL_LAYOUT layout;
    // A clip smaller than its controls gets a larger content area. With the sizes above the least
    // width is 40 + 16 + 20 = 76.
    layout.contentWidth =
        std::max(width, playWidth + static_cast<float>(barLeft.width + barRight.width) + 2 * kMargin);
    // Height of bar and button together: the button's middle sits on the bar's top edge, so half
    // of it stands above. The halving is in whole pixels, so a button 41 high adds 20.
    const float m = barHeight + static_cast<float>(play.height / 2);
    layout.contentHeight = std::max(height, m + 2 * kMargin);

    float* bar = layout.bar;
    bar[0] = kMargin;
    bar[2] = layout.contentWidth - kMargin;
    bar[1] = layout.contentHeight - kMargin - barHeight;
    bar[3] = bar[1] + barHeight;

    float* button = layout.button;
    button[0] = ((bar[2] - bar[0]) - playWidth) * 0.5f + kMargin;
    button[1] = layout.contentHeight - kMargin - m;
    button[2] = button[0] + playWidth;
    button[3] = button[1] + playHeight;

    float* track = layout.track;
    track[0] = bar[0] + static_cast<float>(barLeft.width) + kTrackInset;
    track[2] = bar[2] - static_cast<float>(barRight.width) - kTrackInset;
    // Centred between the button's lower edge and the bar's lower edge, then raised by 2.
    track[1] = button[3] + ((bar[3] - button[3]) - static_cast<float>(trackLeft.height)) * 0.5f - 2;
    track[3] = track[1] + static_cast<float>(trackLeft.height);
    return layout;
}

// Prepares the pictures, the event queue and the timer, but starts neither timer nor thread; Play
// does that. Without an event factory the player still works, but no tick arrives to hide the
// controls.
YMSAudioVideoPlayerLinuxImpl::YMSAudioVideoPlayerLinuxImpl(YMSMultimediaPlayerImpl* proxy) : m_pProxy(proxy)
{
    m_startSymbol.Attach(YMSMakePlaySymbolImage());
    m_audioPicture.Attach(YMSMakeLoudspeakerImage());
    for (int i = 0; i < YMS_CONTROL_PIECE_COUNT; ++i)
        m_pieces[i].Attach(YMSMakeArtImage(ControlArt(i)));
    if (g_oEventFactory.IsNull())
        return;
    g_oEventFactory->CreateEventQueue(&m_queue);
    // The tick circulates only in this player's queue.
    YOS_EVENT_RECORD record = {YOS_EVENT_RECORD_SHORT_SIZE, YOSMakeEventId(0, kTimerGroup, 0), nullptr,
                               &YOSEventValueAccessor, nullptr, nullptr};
    if (g_oEventFactory->CreateEvent(&record, &m_timerEvent) && !m_timerEvent.IsNull())
        g_oEventFactory->CreateTimerEventSource(nullptr, kControlsHideMs, 1, m_timerEvent, &m_timer);
    if (!m_timer.IsNull() && !m_queue.IsNull())
        m_timer->AddListener(m_queue);
}

// Close stops the timer and the control thread first, so nobody else takes events from the queue
// when it is emptied below. Leaving the timer's listener list before that keeps new ticks out.
YMSAudioVideoPlayerLinuxImpl::~YMSAudioVideoPlayerLinuxImpl()
{
    Close();
    if (!m_timer.IsNull() && !m_queue.IsNull())
        m_timer->RemoveListener(m_queue);
    // Ticks that came after the thread stopped.
    if (!m_queue.IsNull() && m_queue->Push(nullptr))
    {
        // The null pushed above marks the end: the loop releases what was queued before it and
        // stops there instead of waiting for more.
        YOSEvent* event = nullptr;
        while (m_queue->Pop(&event) && event != nullptr)
            event->Release();
    }
}

YOSBOOL YMSAudioVideoPlayerLinuxImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSMultimediaPlayer>(static_cast<YMSMultimediaPlayer*>(this), id, out);
}

// Without the system service the clock stands at 0, so the measured idle time stays 0 as well and
// the controls are not hidden for idleness.
uint32_t YMSAudioVideoPlayerLinuxImpl::Now() const
{
    return g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
}

void YMSAudioVideoPlayerLinuxImpl::Redraw()
{
    if (m_pProxy != nullptr)
        m_pProxy->NotifyRedraw();
}

// The controller's redraw callback, which can arrive on its play thread; it therefore reads the
// pointer from m_live and not from m_controller. The states other than playing and paused, such as
// stopping or failed, are reported as stopped.
void YMSAudioVideoPlayerLinuxImpl::OnControllerChange()
{
    const YMSAudioVideoLinuxImpl* controller = m_live.load();
    uint32_t state = YMS_PLAYER_STOPPED;
    if (controller != nullptr)
    {
        const int32_t process = controller->GetProcessState();
        state = process == YMS_PROCESS_PLAYING ? YMS_PLAYER_PLAYING
                : process == YMS_PROCESS_PAUSED ? YMS_PLAYER_PAUSED
                                                : YMS_PLAYER_STOPPED;
    }
    // Swapping in the new state gives the last one told, so the proxy hears of a state once
    // however many redraws follow. The redraw is asked for in either case.
    if (m_nToldState.exchange(state) != state && m_pProxy != nullptr)
        m_pProxy->NotifyStateChanged();
    Redraw();
}

// Reports the clip's own size: the video's, or the fixed square of the loudspeaker picture for
// sound. Without a controller both are 0. Either pointer may be null.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::GetSize(float* width, float* height)
{
    float w = 0, h = 0;
    if (m_controller != nullptr)
    {
        if (m_controller->GetKind() == YMS_PLAYER_KIND_VIDEO)
        {
            w = m_controller->GetVideoWidth();
            h = m_controller->GetVideoHeight();
        }
        else
            w = h = static_cast<float>(kYMSLoudspeakerSize);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return 1;
}

// The requested size is ignored: the layout follows GetSize. The call serves to lay out the
// controls and rebuild the strip images, and must come after the controller knows the video size.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::SetSize(float, float)
{
    float width = 0, height = 0;
    GetSize(&width, &height);
    m_layout = YMSLayOutControls(width, height);
    // The cast drops fractions, so a bar 300.5 wide gets an image of 300; DrawControls scales it
    // to the exact rectangle.
    const uint32_t barWidth = static_cast<uint32_t>(RectWidth(m_layout.bar));
    const uint32_t trackWidth = static_cast<uint32_t>(RectWidth(m_layout.track));
    m_barImage.Attach(YMSMakeArtImage(YMSComposeStrip(ControlArt(YMS_CONTROL_BAR_LEFT), ControlArt(YMS_CONTROL_BAR_MIDDLE),
                                                      ControlArt(YMS_CONTROL_BAR_RIGHT), barWidth)));
    m_playedImage.Attach(YMSMakeArtImage(YMSComposeStrip(ControlArt(YMS_CONTROL_TRACK_LEFT), ControlArt(YMS_CONTROL_TRACK_PLAYED),
                                                         ControlArt(YMS_CONTROL_TRACK_RIGHT), trackWidth)));
    m_remainingImage.Attach(YMSMakeArtImage(YMSComposeStrip(
        ControlArt(YMS_CONTROL_TRACK_LEFT), ControlArt(YMS_CONTROL_TRACK_REMAINING), ControlArt(YMS_CONTROL_TRACK_RIGHT), trackWidth)));
    return 1;
}

// Checks the clip's kind before closing anything, so a null or unsupported clip leaves the present
// one open. If identifying fails, the new controller stays in place and its state reads as
// stopped.
uint32_t YMSAudioVideoPlayerLinuxImpl::Open(YMSMultimediaClip* clip, const wchar_t*)
{
    if (clip == nullptr)
        return YMS_OPEN_UNSUPPORTED;
    const int32_t kind = clip->GetKind();
    if (kind != YMS_PLAYER_KIND_AUDIO && kind != YMS_PLAYER_KIND_VIDEO)
        return YMS_OPEN_UNSUPPORTED;
    if (m_controller != nullptr)
        Close();
    m_controller = std::make_unique<YMSAudioVideoLinuxImpl>([this] { OnControllerChange(); });
    // Set before the controller opens the clip, because its identify runs already call
    // OnControllerChange.
    m_live = m_controller.get();
    const uint32_t opened = m_controller->Open(clip);
    if (opened == 0)
        SetSize(0, 0);
    return opened == 0 ? YMS_OPEN_OK : YMS_OPEN_UNSUPPORTED;
}

// Also works with nothing open. The controller goes first, so the last state changes of the run
// can still be told while it exists.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::Close()
{
    if (m_controller != nullptr)
    {
        m_controller->Close();
        // Cleared before the controller is destroyed, so a callback from its destructor finds null
        // and reports stopped instead of reading a dying object.
        m_live = nullptr;
        m_controller.reset();
    }
    StopHideTimer();
    StopControlThread();
    return 1;
}

// The null event ends Run's loop, so it is pushed before the thread is stopped. Releasing m_thread
// lets the next Play create a new one.
void YMSAudioVideoPlayerLinuxImpl::StopControlThread()
{
    if (m_thread.IsNull())
        return;
    if (!m_queue.IsNull())
        m_queue->Push(nullptr);
    m_thread->Stop();
    m_thread.Release();
}

// Idle time counts from this moment, not from an old pointer movement. A timer that already runs
// is left alone together with its activity time.
void YMSAudioVideoPlayerLinuxImpl::StartHideTimer()
{
    if (m_timer.IsNull() || m_timer->IsRunning())
        return;
    m_nLastActivity = Now();
    m_timer->Start();
}

void YMSAudioVideoPlayerLinuxImpl::StopHideTimer()
{
    if (!m_timer.IsNull() && m_timer->IsRunning())
        m_timer->Stop();
}

// Resumes a paused clip that has progressed, and otherwise has the controller start it. The
// position test matters because a freshly opened clip also reads as paused, at position 0.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::Play()
{
    if (m_controller == nullptr)
        return 0;
    if (GetState() == YMS_PLAYER_PAUSED && m_controller->GetPositionPercent() != 0)
        return m_controller->Pause();
    // A clip at its end starts over. The two are also equal while the length is unknown and both
    // are 0; going to 0 then changes nothing.
    if (GetPosition() == GetDuration())
        SetPosition(0);
    const YOSBOOL played = m_controller->Play();
    if (played != 1)
        return played;
    // The control thread is made once and kept through pause and stop until Close. If it cannot
    // start, playback goes on without it and a later Play tries again.
    if (m_thread.IsNull() && !g_oThreadFactory.IsNull() &&
        g_oThreadFactory->CreateThread(this, L"YM Control Display", kControlThreadPriority, 0, &m_thread) &&
        !m_thread.IsNull() && !m_thread->Start())
        m_thread.Release();
    StartHideTimer();
    Redraw();
    return 1;
}

// Acts as the play button: it pauses, resumes, or starts a stopped clip.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::Pause()
{
    if (m_controller == nullptr)
        return 0;
    // Read before the controller's Pause, which toggles the state; afterwards it would be the
    // opposite one.
    const uint32_t was = GetState();
    if (was == YMS_PLAYER_STOPPED)
        return Play();
    if (!m_controller->Pause())
        return 0;
    // The timer runs only after a resume. While paused it is off, so the controls stay in view.
    if (was == YMS_PLAYER_PAUSED)
        StartHideTimer();
    else
        StopHideTimer();
    Redraw();
    return 1;
}

// The control thread is left waiting on its queue for the next Play; just its ticks cease.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::Stop()
{
    if (m_controller == nullptr)
        return 0;
    const YOSBOOL stopped = m_controller->Stop();
    if (stopped == 1)
    {
        StopHideTimer();
        Redraw();
    }
    return stopped;
}

uint32_t YMSAudioVideoPlayerLinuxImpl::GetState()
{
    if (m_controller == nullptr)
        return YMS_PLAYER_STOPPED;
    switch (m_controller->GetProcessState())
    {
    case YMS_PROCESS_PLAYING:
        return YMS_PLAYER_PLAYING;
    case YMS_PROCESS_PAUSED:
        return YMS_PLAYER_PAUSED;
    default:
        return YMS_PLAYER_STOPPED;
    }
}

YOSBOOL YMSAudioVideoPlayerLinuxImpl::IsSeekable()
{
    return m_controller != nullptr && m_controller->IsSeekable() ? 1 : 0;
}

uint32_t YMSAudioVideoPlayerLinuxImpl::GetDuration()
{
    return m_controller == nullptr ? 0 : static_cast<uint32_t>(YMSDurationSeconds(m_controller->GetLength()));
}

// Values above INT32_MAX are limited to it, since the controller takes a signed number and the
// cast could otherwise turn them negative.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::SetPosition(uint32_t seconds)
{
    if (m_controller == nullptr)
        return 0;
    return m_controller->SetPosition(static_cast<int32_t>(std::min<uint32_t>(seconds, INT32_MAX)));
}

// Worked out from the controller's percentage and the length, so it moves in steps of the
// percentage and not second by second. A negative result is raised to 0 before the cast to
// unsigned.
uint32_t YMSAudioVideoPlayerLinuxImpl::GetPosition()
{
    if (m_controller == nullptr)
        return 0;
    return static_cast<uint32_t>(
        std::max(0, YMSPositionSeconds(m_controller->GetPositionPercent(), m_controller->GetLength())));
}

// In the player's seek command the type 0 means relative seconds. The stored position is not
// touched, so the knob moves when the program next reports where it is. The result is 1 whether or
// not the command could be written.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::SkipForward()
{
    if (m_controller == nullptr)
        return 0;
    m_controller->WriteCommand("seek +10 0\n");
    return 1;
}

YOSBOOL YMSAudioVideoPlayerLinuxImpl::SkipBackward()
{
    if (m_controller == nullptr)
        return 0;
    m_controller->WriteCommand("seek -10 0\n");
    return 1;
}

// Events belong to the proxy, so listeners attach to it and not to this object.
YOSBOOL YMSAudioVideoPlayerLinuxImpl::GetEventSource(YOSEventSource** out)
{
    if (m_pProxy == nullptr)
        return ymsdefault::Refuse(out);
    return m_pProxy->GetEventSource(out);
}

// ---- drawing

YOSBOOL YMSAudioVideoPlayerLinuxImpl::Draw(YGSGraphics* graphics)
{
    if (graphics == nullptr)
        return 0;
    // The clip's size can be smaller than the content area, so a sound picture is centred: 48 wide
    // in a content width of 76 it starts at 14. Video is drawn from the origin.
    float width = 0, height = 0;
    GetSize(&width, &height);
    if (m_controller != nullptr && m_layout.contentWidth != 0 && m_layout.contentHeight != 0)
    {
        if (m_controller->GetKind() == YMS_PLAYER_KIND_AUDIO)
        {
            if (!m_audioPicture.IsNull())
            {
                const float left = (m_layout.contentWidth - width) / 2, top = (m_layout.contentHeight - height) / 2;
                graphics->DrawImageRect(m_audioPicture, 0, 0, width, height, left, top, left + width, top + height);
            }
        }
        else
            m_controller->DrawFrame(graphics);
    }
    // Until the first press the start symbol takes the place of the controls, whatever
    // m_bControlsVisible says.
    if (m_bFirstStart)
    {
        if (!m_startSymbol.IsNull())
        {
            const uint8_t opacity = graphics->GetOpacity();
            graphics->SetOpacity(kStartOpacity);
            graphics->DrawImage(m_startSymbol, (width - kYMSPlaySymbolSize) * 0.5f,
                                (height - kYMSPlaySymbolSize) * 0.5f);
            graphics->SetOpacity(opacity);
        }
    }
    else if (m_bControlsVisible)
        DrawControls(graphics);
    return 1;
}

// Paints from back to front: bar, button, the two parts of the track, knob. Each picture that
// could not be made is left out without stopping the others.
void YMSAudioVideoPlayerLinuxImpl::DrawControls(YGSGraphics* graphics)
{
    const float* bar = m_layout.bar;
    const float* button = m_layout.button;
    const float* track = m_layout.track;
    if (!m_barImage.IsNull())
    {
        // The saved state does not hold the opacity: it is put back by hand.
        const uint8_t opacity = graphics->GetOpacity();
        graphics->SaveState();
        graphics->SetOpacity(kBarOpacity);
        graphics->DrawImageScaled(m_barImage, bar[0], bar[1], bar[2], bar[3]);
        graphics->SetOpacity(opacity);
        graphics->RestoreState();
    }
    const bool playing = GetState() == YMS_PLAYER_PLAYING;
    // The pressed look follows the pointer: sliding off the button during a press releases it
    // visibly, and OnMouseUp then does nothing either.
    const bool held = m_bPressed && m_nPressTarget == kHitButton && HitCode(m_fPointerX, m_fPointerY) == kHitButton;
    const int look = playing ? (held ? YMS_CONTROL_PAUSE_PRESSED : YMS_CONTROL_PAUSE)
                             : (held ? YMS_CONTROL_PLAY_PRESSED : YMS_CONTROL_PLAY);
    if (!m_pieces[look].IsNull())
        graphics->DrawImageScaled(m_pieces[look], button[0], button[1], button[2], button[3]);

    // While the bar is dragged the knob follows the pointer; the seek itself is sent on release.
    const uint32_t time =
        m_bPressed && m_nPressTarget == kHitBar ? TimeUnder(m_fPointerX) : GetPosition();
    const uint32_t duration = GetDuration();
    float knobX = track[0];
    // With a track from 28 to 292, 30 of 120 seconds puts the knob at 28 + 264 * 30 / 120 = 94.
    // The limits below keep it on the track if the time exceeds the duration.
    if (time != 0 && duration != 0)
        knobX = track[0] + RectWidth(track) * static_cast<float>(time) / static_cast<float>(duration);
    knobX = std::min(std::max(knobX, track[0]), track[2]);
    const float knobY = (track[1] + track[3]) * 0.5f;

    // Both images are drawn at full track length and clipped at the knob, the played one to its
    // left and the remaining one to its right. Their ends thus keep their shape wherever the knob
    // stands.
    const struct
    {
        YGSBitmapImage* image;
        float left, right;
    } parts[] = {{m_playedImage.Get(), track[0], knobX}, {m_remainingImage.Get(), knobX, track[2]}};
    for (const auto& part : parts)
    {
        if (part.image == nullptr || g_oGeometryFactory.IsNull())
            continue;
        YDKPtr<YOSRectShape> clip;
        if (!g_oGeometryFactory->CreateRectShape(part.left, track[1], part.right, track[3], nullptr, &clip) ||
            clip.IsNull())
            continue;
        // Saved around the clip, or the second part would be cut down to the area of the first and
        // come out empty.
        graphics->SaveState();
        graphics->SetClip(clip, 0, YGS_CLIP_INTERSECT);
        graphics->DrawImageScaled(part.image, track[0], track[1], track[2], track[3]);
        graphics->RestoreState();
    }
    YGSBitmapImage* knob = m_pieces[YMS_CONTROL_KNOB].Get();
    if (knob != nullptr)
        graphics->DrawImage(knob, knobX - static_cast<float>(knob->GetWidth()) * 0.5f,
                            knobY - static_cast<float>(knob->GetHeight()) * 0.5f);
}

// ---- pointer input

int YMSAudioVideoPlayerLinuxImpl::HitCode(float x, float y) const
{
    const float* button = m_layout.button;
    const float* bar = m_layout.bar;
    if (YDKPointInRect(x, y, button[0], button[1], button[2], button[3]))
        return kHitButton;
    if (YDKPointInRect(x, y, bar[0], bar[1], bar[2], bar[3]))
        return kHitBar;
    return kHitNothing;
}

// Turns a pointer position into seconds, the reverse of the knob calculation in DrawControls. On a
// track from 28 to 292, x = 160 in a clip of 120 seconds gives 60. Positions beyond the ends count
// as the ends, and fractions of a second are dropped.
uint32_t YMSAudioVideoPlayerLinuxImpl::TimeUnder(float x)
{
    if (m_controller == nullptr)
        return 0;
    const float* track = m_layout.track;
    const float span = RectWidth(track);
    // Written as a negation so that a NaN width is turned away along with zero and negative ones,
    // before the division.
    if (!(span > 0))
        return 0;
    const float f = (std::min(std::max(x, track[0]), track[2]) - track[0]) / span;
    return static_cast<uint32_t>(f * static_cast<float>(GetDuration()));
}

// A press has one of three effects: the first one starts the clip, one with the controls in view
// picks a target or hides them, and one with them hidden brings them back. Only the second sets a
// target, so the press that reveals the controls does not also work the button under it.
void YMSAudioVideoPlayerLinuxImpl::OnMouseDown(uint32_t, float x, float y)
{
    if (m_bFirstStart)
    {
        m_bFirstStart = false;
        if (GetState() != YMS_PLAYER_PLAYING)
            Play();
        if (m_bControlsVisible)
            m_nLastActivity = Now();
    }
    else if (m_bControlsVisible)
    {
        m_nPressTarget = HitCode(x, y);
        if (m_nPressTarget == kHitNothing)
            m_bControlsVisible = false;
        else
            m_nLastActivity = Now();
    }
    else
    {
        m_bControlsVisible = true;
        m_nLastActivity = Now();
    }
    m_bPressed = true;
    m_fPointerX = x;
    m_fPointerY = y;
    // While the clip plays, redraws are requested by the run itself; in the other states the
    // change has to be shown from here.
    if (GetState() != YMS_PLAYER_PLAYING)
        Redraw();
}

// The pointer position is kept only during a press, where the button's look and the dragged knob
// depend on it. A move without a press just keeps visible controls from hiding.
void YMSAudioVideoPlayerLinuxImpl::OnMouseMove(uint32_t, float x, float y)
{
    if (m_bPressed)
    {
        m_fPointerX = x;
        m_fPointerY = y;
    }
    if (m_bControlsVisible)
        m_nLastActivity = Now();
    if (GetState() != YMS_PLAYER_PLAYING)
        Redraw();
}

// Carries out the press. The button needs both press and release on it, while a drag begun on the
// bar seeks even when it ends elsewhere, with TimeUnder limiting the position.
void YMSAudioVideoPlayerLinuxImpl::OnMouseUp(uint32_t, float x, float y)
{
    if (m_bPressed)
    {
        m_fPointerX = x;
        m_fPointerY = y;
        if (m_nPressTarget == kHitButton && HitCode(x, y) == kHitButton)
            Pause();
        else if (m_nPressTarget == kHitBar)
            SetPosition(TimeUnder(x));
        // Cleared after the action, so the controls are not hidden by Run while the release is
        // still being handled.
        m_bPressed = false;
        // A press is told once.
        m_nPressTarget = kHitNothing;
    }
    if (GetState() != YMS_PLAYER_PLAYING)
        Redraw();
}

// ---- the control thread

void YMSAudioVideoPlayerLinuxImpl::Run()
{
    YOSEvent* event = nullptr;
    while (!m_queue.IsNull() && m_queue->Pop(&event) && event != nullptr)
    {
        if (YOSEventGroup(event->GetCode()) == kTimerGroup)
        {
            Redraw();
            const uint32_t now = Now(), last = m_nLastActivity;
            // The clock is read before the activity time, so a pointer event in between can make
            // the latter larger. The plain unsigned difference would then be huge and hide the
            // controls at once: with 5000 and 5001 this gives 1.
            const uint32_t idle = now >= last ? now - last : last - now;
            // The limit must be exceeded, not just reached, and a held press prevents hiding. With
            // activity at 1000 and ticks at 3000 and 6000, the first sees 2000 and keeps the
            // controls; the second sees 5000 and hides them.
            if (!m_bPressed && idle > kControlsHideMs)
            {
                m_bControlsVisible = false;
                m_nLastActivity = 0;
            }
        }
        event->Release();
    }
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"YMSAudioVideoPlayerLinuxImpl run thread terminating.");
}
