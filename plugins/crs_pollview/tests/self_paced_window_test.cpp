// The self-paced test's clock, its start/stop clip and its window, on the
// screen and driven as the teacher would.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ResultsTestSupport.h"
#include "WindowTestSupport.h"
#include "XdotoolHand.h"
#include "YDKFacilities.h"
#include "YVMClipIds.h"
#include "YVMNativeClip.h"
#include "YVMSelfPacedClip.h"
#include "YVMVoteViewSelfPacedWindow.h"
#include "YVMVoteViewTimerWindow.h"
#include "yms/YMSMultimedia.h"

namespace
{
using yoreltest::PumpUntil;
using yoreltest::ScreenPixel;

// Tests the timer window, the start/stop clip and the self-paced window on a live screen, with
// direct event calls, xdotool clicks and pixel reads. Results arrive through the main loop, so the
// tests pump it until a condition holds, and pump for a fixed time where nothing should happen.
// ShownTimer sets up a timer on its own; the window tests put the whole window over a host window,
// with a FakeDriver in the manager's place. A press on the clip or the space key reaches the
// driver's Start, but the clock runs only after the test calls StartTimer, as the toolbar would.
struct StopCounter final : YVMVoteViewVoteTimerCallback
{
    void OnTimerStopped() override { ++stops; }
    int stops = 0;
};

// A top-level with a timer window filling it.
struct ShownTimer
{
    explicit ShownTimer(float width = 850, float height = 300)
    {
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"Timer", 0, 0, width, height, 0x14000, 0, nullptr, &top));
        // The timer is a plain pointer with the reference from new, which the destructor gives
        // back.
        timer = new YVMVoteViewTimerWindow(&owner, top);
        timer->GetWindow()->SetSize(width, height);
        timer->GetWindow()->SetVisible(1);
        top->Show(1);
        // Clicks are worked out from the cell rectangles, so the constructor waits until the
        // layout has given cell 15 a width.
        EXPECT_TRUE(PumpUntil([&] { return timer->GetCellRect(15).right > 0; }));
    }
    ~ShownTimer()
    {
        // The timer goes before the top-level that contains it, and before owner, to which it
        // reports its stops.
        timer->Release();
        top->Destroy();
    }
    // A copy would release the same timer and destroy the same top-level a second time.
    ShownTimer(const ShownTimer&) = delete;
    ShownTimer& operator=(const ShownTimer&) = delete;

    void Click(int cell, int times = 1)
    {
        const YOSRECT& r = timer->GetCellRect(cell);
        // The handler is called directly with the middle of the cell in the timer's own
        // coordinates, so no pointer moves and the effect is there on return. Zero times clicks
        // nothing, which the digit-by-digit setting below relies on.
        for (int n = 0; n < times; ++n)
            timer->OnWindowMouseUp(timer->GetWindow(), 1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0, 0, 0,
                                   0);
    }
    YOSPOINT Screen(int cell) const
    {
        const YOSRECT& r = timer->GetCellRect(cell);
        YOSPOINT point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The same middle as in Click, turned into screen coordinates for xdotool and for reading
        // pixels.
        EXPECT_TRUE(g_oWindowSystem->ClientToScreen(timer->GetWindow(), &point));
        return point;
    }

    StopCounter owner;
    YDKPtr<YWSWindow> top;
    YVMVoteViewTimerWindow* timer = nullptr;
};

std::string ScreenAt(const YOSPOINT& point)
{
    // Whole pixels with a space between, the form that xdotool's mousemove takes: 12.5 and 40
    // become "12 40".
    return std::to_string(int(point.x)) + " " + std::to_string(int(point.y));
}
} // namespace

class TimerWindow : public ::testing::Test
{
protected:
    // Bound once for the whole suite, before its first case, and unbound after its last.
    static void SetUpTestSuite() { yvmtest::BindResultsArchive(); }
    static void TearDownTestSuite() { yvmtest::UnbindResultsArchive(); }
};

TEST_F(TimerWindow, ArrowsStepAndClampTheTime)
{
    ShownTimer shown;
    struct Case
    {
        int32_t start;
        int cell;
        int times;
        const wchar_t* shows;
    };
    // Cells 0, 4, 7, 11 and 14 add an hour, ten minutes, a minute, ten seconds and a second; 2, 9,
    // 13 and 16 take off an hour, a minute, ten seconds and a second; cell 1 does nothing. The
    // step works on the whole time: 1:01:01 less ten seconds is 1:00:51. Results are held between
    // 0:00:00 and 9:59:59, so half an hour less one hour gives zero.
    const Case cases[] = {
        {0, 14, 3, L"0:00:03"},       {0, 11, 2, L"0:00:20"},       {0, 7, 1, L"0:01:00"},
        {0, 4, 1, L"0:10:00"},        {0, 0, 2, L"2:00:00"},        {1800, 2, 1, L"0:00:00"},
        {0, 16, 1, L"0:00:00"},       {35990, 14, 30, L"9:59:59"},  {35000, 0, 3, L"9:59:59"},
        {3661, 9, 1, L"1:00:01"},     {3661, 13, 1, L"1:00:51"},    {0, 1, 5, L"0:00:00"},
    };
    for (const Case& c : cases)
    {
        shown.Click(2, 20); // back to 0:00:00 from anything under 10 hours
        shown.Click(16, 60);
        // The start: hours, then tens of minutes, ... as clicks.
        int32_t rest = c.start;
        // For 35990 this makes 9 clicks for the hours, 5 for the tens of minutes, 9 for the
        // minutes, 5 for the tens of seconds and none for the seconds: 9:59:50.
        shown.Click(0, rest / 3600);
        rest %= 3600;
        shown.Click(4, rest / 600);
        rest %= 600;
        shown.Click(7, rest / 60);
        rest %= 60;
        shown.Click(11, rest / 10);
        shown.Click(14, rest % 10);
        // The start must be right before the step is judged, or a wrong arrow here would be blamed
        // on the cell under test.
        ASSERT_EQ(shown.timer->GetTotalSeconds(), c.start);
        shown.Click(c.cell, c.times);
        EXPECT_EQ(shown.timer->GetShownTime(), c.shows) << c.start << " cell " << c.cell;
    }
    // Reaching zero with the arrows is not the end of a test, so the owner hears nothing.
    EXPECT_EQ(shown.owner.stops, 0);
}

TEST_F(TimerWindow, CountsDownToZeroOnceOrUpWithoutALimit)
{
    ShownTimer shown;
    // A short tick lets the counted seconds pass faster than real ones.
    shown.timer->SetTickInterval(50);
    // Stop while stopped: nothing.
    shown.timer->Stop();
    EXPECT_EQ(shown.owner.stops, 0);
    // Up from 0:00:00.
    shown.timer->Start();
    // The direction is settled at the start: from zero the clock counts up without a limit, from
    // anything else down to zero.
    EXPECT_FALSE(shown.timer->IsCountingDown());
    ASSERT_TRUE(PumpUntil([&] { return shown.timer->GetTotalSeconds() >= 3; }));
    shown.timer->Stop();
    EXPECT_EQ(shown.owner.stops, 1);
    EXPECT_FALSE(shown.timer->IsRunning());
    // Down from 0:00:03, set with the arrows as the teacher does.
    shown.Click(2, 1);
    // The count-up left a few seconds on the clock. The hour arrow above already clamps them to
    // zero, and these clicks on the seconds hold it there.
    shown.Click(16, 60);
    ASSERT_EQ(shown.timer->GetTotalSeconds(), 0);
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(yoreltest::Xdotool("mousemove " + ScreenAt(shown.Screen(14)) + " sleep 0.05 click 1"));
    // Real clicks are handled by the main loop, so the time is waited for instead of being read at
    // once.
    ASSERT_TRUE(PumpUntil([&] { return shown.timer->GetTotalSeconds() == 3; }));
    EXPECT_EQ(shown.timer->GetShownTime(), L"0:00:03");
    shown.timer->Start();
    EXPECT_TRUE(shown.timer->IsCountingDown());
    ASSERT_TRUE(PumpUntil([&] { return shown.owner.stops == 2; }));
    // Leaves time for several more ticks after the end, which would show a second report or a
    // clock that runs on.
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(shown.owner.stops, 2);
    EXPECT_EQ(shown.timer->GetShownTime(), L"0:00:00");
    EXPECT_FALSE(shown.timer->IsRunning());
}

TEST_F(TimerWindow, ResizesKeepTheFontBoundedAndTheDigitsCurrent)
{
    ShownTimer shown;
    // Together with the seven clicks on the seconds this sets 1:00:07, a time whose digits every
    // resize has to keep. The line between clicks zero times and changes nothing.
    shown.Click(0, 1);
    shown.Click(8, 0);
    shown.Click(14, 7);
    for (int n = 0; n < 20; ++n)
    {
        // Small and large sizes take turns: 40, 990, 50, 970 and so on to 130 and 810, so the font
        // is pushed towards both of its bounds again and again.
        const float side = n % 2 == 0 ? 40.0f + 5 * n : 1000.0f - 10 * n;
        shown.timer->GetWindow()->SetSize(side, side * 0.4f);
        // The size handler is called directly, so the font is current for the checks without
        // pumping the main loop.
        shown.timer->OnWindowSize(shown.timer->GetWindow());
        EXPECT_GE(shown.timer->GetFontSize(), YVM_TIMER_FONT_MIN) << side;
        EXPECT_LE(shown.timer->GetFontSize(), YVM_TIMER_FONT_MAX) << side;
        EXPECT_EQ(shown.timer->GetShownTime(), L"1:00:07");
    }
    // Repeated resizes of a tiny window do not creep down.
    const float before = [&] {
        shown.timer->GetWindow()->SetSize(40, 16);
        shown.timer->OnWindowSize(shown.timer->GetWindow());
        return shown.timer->GetFontSize();
    }();
    for (int n = 0; n < 5; ++n)
        shown.timer->OnWindowSize(shown.timer->GetWindow());
    // Exact equality is meant: the font must follow from the window's size, not from the font of
    // the resize before.
    EXPECT_EQ(shown.timer->GetFontSize(), before);
}

TEST_F(TimerWindow, DisabledArrowsAreGrey)
{
    ShownTimer shown;
    // The rectangle is in the timer's coordinates and this point on the screen. The scan below
    // takes its place from the point and only its height from the rectangle.
    const YOSPOINT up = shown.Screen(0);
    const YOSRECT& r = shown.timer->GetCellRect(0);
    // The darkest pixel of the arrow cell, enabled and then disabled.
    auto darkest = [&] {
        // Starts at white, so white as the result means that nothing darker has been drawn yet.
        // Both waits below use it that way.
        uint32_t best = 0xFFFFFF;
        int bestSum = 3 * 255;
        for (int y = int(up.y - (r.bottom - r.top) / 2) + 1; y < int(up.y + (r.bottom - r.top) / 2); ++y)
            for (int x = int(up.x - 8); x < int(up.x + 8); ++x)
            {
                const uint32_t p = ScreenPixel(x, y);
                // Brightness is the sum of the three channels, so the darkest pixel is found
                // whatever its hue.
                const int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
                if (sum < bestSum)
                {
                    bestSum = sum;
                    best = p;
                }
            }
        return best;
    };
    // The arrow has to be on the screen before it is disabled; otherwise the test could not tell a
    // late first paint from a change.
    ASSERT_TRUE(PumpUntil([&] { return darkest() != 0xFFFFFF; }));
    shown.timer->GetWindow()->Enable(0);
    shown.timer->GetWindow()->Invalidate(1, nullptr);
    uint32_t grey = 0;
    ASSERT_TRUE(PumpUntil([&] {
        grey = darkest();
        const int red = (grey >> 16) & 0xFF, green = (grey >> 8) & 0xFF, blue = grey & 0xFF;
        // Equal channels mean a colour without hue. White has them too and is ruled out first,
        // since it stands for an empty cell.
        return grey != 0xFFFFFF && red == green && green == blue;
    })) << std::hex << grey;
    yoreltest::SaveScreen("timer_window_disabled.png", 0, 0, 850, 300);
}

TEST(SelfPacedClip, ShowsTheModeAndReportsAPressOnlyWhenConnected)
{
    YDKPtr<YMSMultimediaClip> clip;
    ASSERT_TRUE(YVMCreateClip(YVM_CLIP_SELF_PACED, &clip));
    YDKPtr<YWSWindow> top, media;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Clip", 0, 0, 400, 160, 0x14000, 0, nullptr, &top));
    ASSERT_TRUE(g_oWindowFactory->CreateMultimediaWindow(L"RESULTS_FLASH_WINDOW", 0, 0, 400, 160, 20482, 0, top, clip,
                                                         &media));
    YDKPtr<YMSMultimediaPlayer> player;
    ASSERT_TRUE(media->GetPlayer(&player));
    // The cast holds because the clip was created with YVM_CLIP_SELF_PACED, whose player is of
    // this type.
    auto* own = static_cast<YVMSelfPacedClipPlayer*>(player.Get());
    ASSERT_TRUE(top->Show(1));
    const YOSRECT r = own->ControlRect();
    // The colour is read in the middle, 6 pixels below the control's top edge. The presses go 20
    // pixels further down, so the pointer does not cover the pixel that is read.
    const int cx = int((r.left + r.right) / 2), cy = int(r.top + 6);
    // The mask drops the alpha byte of the colour constant, because the screen pixel is compared
    // as plain RGB.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(cx, cy) == (YVM_SELF_PACED_IDLE_COLOR & 0xFFFFFF); }));
    auto mode = [&] {
        YDKPtr<YOSString> value;
        // A property that was not set yet reads as an empty word, the same as one that was
        // cleared.
        return player->GetProperty(L"YM_QUESTION_CHANGE_MODE", &value) ? std::wstring(value->GetBuffer()) : L"";
    };
    // Not connected: a press asks nothing.
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy + 20) +
                                   " sleep 0.05 click 1"));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(mode(), L"");
    struct Case
    {
        const wchar_t* mode;
        uint32_t color;
        const wchar_t* asks;
    };
    // The control asks for the opposite of what it shows: in START a press asks for POLLING, and
    // in POLLING for START.
    const Case cases[] = {{L"START", YVM_SELF_PACED_START_COLOR, L"POLLING"},
                          {L"POLLING", YVM_SELF_PACED_STOP_COLOR, L"START"}};
    ASSERT_TRUE(player->SetProperty(L"YM_VOTE_DEVICE_CONNECTED", L"TRUE"));
    for (const Case& c : cases)
    {
        ASSERT_TRUE(player->SetProperty(L"YM_VOTE_QUESTION_MODE", c.mode));
        // The clip is asked to repaint after its property changed, since the check that follows
        // reads the screen.
        media->Invalidate(1, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(cx, cy) == (c.color & 0xFFFFFF); })) << c.mode;
        ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy + 20) +
                                       " sleep 0.05 click 1"));
        ASSERT_TRUE(PumpUntil([&] { return mode() == c.asks; })) << c.mode;
    }
    // Over: grey, and a press asks nothing more.
    ASSERT_TRUE(player->SetProperty(L"YM_ENABLED", L"FALSE"));
    media->Invalidate(1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(cx, cy) == (YVM_SELF_PACED_IDLE_COLOR & 0xFFFFFF); }));
    // The last press left START in the property. It is cleared first, so that a word found after
    // the next press could only come from that press.
    ASSERT_TRUE(player->SetProperty(L"YM_QUESTION_CHANGE_MODE", L""));
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy + 20) +
                                   " sleep 0.05 click 1"));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(mode(), L"");
    yoreltest::SaveScreen("self_paced_clip.png", 0, 0, 400, 160);
    // The inner window goes before the top-level it sits in.
    media->Destroy();
    top->Destroy();
}

namespace
{
// The manager's side of a test, scripted.
struct FakeDriver final : YVMSelfPacedDriver
{
    uint32_t GetState() override { return *state; }
    // Both conditions count: a running test cannot be started again, and ready can hold back an
    // idle one.
    bool CanStart() override { return *state == 0 && *ready; }
    void Start() override
    {
        // State 2 stands for a running test and 0 for none. Start does not touch the window's
        // clock, so a test has to call StartTimer itself.
        ++*starts;
        *state = 2;
    }
    void Stop() override
    {
        ++*stops;
        *state = 0;
    }
    void SendFeedback(uint32_t kind) override { feedback->push_back(kind); }
    void EndSession() override { ++*ended; }
    std::list<YVM_STUDENT_DATA> GetUnansweredStudents() override { return *unanswered; }

    // Everything is held through shared pointers because the driver is handed to the window. A
    // copy made beforehand shares the same values, so a test can read them after the window and
    // its driver have gone, and change them while the window lives.
    std::shared_ptr<std::list<YVM_STUDENT_DATA>> unanswered = std::make_shared<std::list<YVM_STUDENT_DATA>>();
    std::shared_ptr<uint32_t> state = std::make_shared<uint32_t>(0);
    std::shared_ptr<bool> ready = std::make_shared<bool>(true);
    std::shared_ptr<int> starts = std::make_shared<int>(0), stops = std::make_shared<int>(0),
                         ended = std::make_shared<int>(0);
    std::shared_ptr<std::vector<uint32_t>> feedback = std::make_shared<std::vector<uint32_t>>();
};

// A player that records what it was asked to play, and a table of one clip.
struct RecordingAudio final : YMSAudioPlayer
{
    // The count is kept but nothing is deleted at zero, because the tests make these objects on
    // the stack.
    int32_t Retain() override { return ++count; }
    int32_t Release() override { return --count; }
    YOSBOOL QueryInterface(const YOSIID&, void**) override { return 0; }
    YOSBOOL Play(YMSAudioClip* clip, uint32_t) override
    {
        played.push_back(clip);
        return 1;
    }
    int32_t count = 1;
    std::vector<YMSAudioClip*> played;
};

struct Tone final : YMSAudioClip
{
    int32_t Retain() override { return ++count; }
    int32_t Release() override { return --count; }
    YOSBOOL QueryInterface(const YOSIID&, void**) override { return 0; }
    YOSBOOL Clone(YOSObject**) override { return 0; }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSAudioClip; }
    int32_t count = 1;
};

struct OneClipTable final : YMSAudioClipTable
{
    int32_t Retain() override { return ++count; }
    int32_t Release() override { return --count; }
    YOSBOOL QueryInterface(const YOSIID&, void**) override { return 0; }
    YOSBOOL GetPropertyName(YOSString** out) override { return g_oObjectFactory->CreateString(L"AUDIOTABLE", out); }
    YOSBOOL GetClip(const wchar_t* name, YMSAudioClip** out) override
    {
        // The name is noted before the lookup, so a request for a sound the table lacks is
        // recorded too.
        asked.push_back(name);
        *out = nullptr;
        if (std::wstring(name) != L"AUDIO_SPT_ENDED")
            return 0;
        // The clip goes out with a reference of its own for the caller to release, although the
        // table holds it as a plain member.
        tone.Retain();
        *out = &tone;
        return 1;
    }
    int32_t count = 1;
    Tone tone;
    std::vector<std::wstring> asked;
};
} // namespace

class SelfPacedWindow : public ::testing::Test
{
protected:
    // Bound again here because the timer's suite unbinds the archive at its end.
    static void SetUpTestSuite() { yvmtest::BindResultsArchive(); }
    static void TearDownTestSuite() { yvmtest::UnbindResultsArchive(); }
};

TEST_F(SelfPacedWindow, ATestSetWithTheArrowsStartsFromTheClipAndStopsWhenTheTimeRunsOut)
{
    YDKPtr<YWSWindow> host, notebook;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 0, 0, 600, 400, 0x14000, 0, nullptr, &host));
    // The window is given this child, not the top-level around it. The check below shows that the
    // whole top-level is hidden all the same.
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Page", 0, 0, 600, 400, 20480, 0, host, &notebook));
    host->Show(1);
    ASSERT_TRUE(PumpUntil([&] { return host->IsVisible() != 0; }));

    auto* driver = new FakeDriver();
    // Copied before the window takes the driver over; from here on the test looks at the copy.
    const FakeDriver script = *driver;
    auto* window = new YVMVoteViewSelfPacedWindow(notebook, driver);
    ASSERT_NE(window->GetWindow(), nullptr);
    ASSERT_NE(window->GetPlayer(), nullptr);
    EXPECT_FALSE(host->IsVisible());
    EXPECT_TRUE(window->GetWindow()->IsTopMost());
    window->GetWindow()->Show(1);
    YOSRECT monitor{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &monitor));
    // The size is set by the window system some time after Show, so the test waits until the
    // window fills the work area exactly.
    ASSERT_TRUE(PumpUntil([&] {
        float w = 0, h = 0;
        return window->GetWindow()->IsVisible() && window->GetWindow()->GetSize(&w, &h) &&
               w == monitor.right - monitor.left && h == monitor.bottom - monitor.top;
    }));
    window->GetTimer()->SetTickInterval(150);

    // The counters: three finished, a raised question replaced, two digits.
    for (uint32_t n = 1; n <= 3; ++n)
        window->SetResponseCount(n);
    // The count given is the new total and is not added up: after 1, 2 and 3 the counter reads 03,
    // not 06.
    EXPECT_EQ(window->GetCompletedCount(), L"03");
    // The same student twice counts once: 7, 7 and 8 make two raised questions. Taking out 99, who
    // raised none, changes nothing.
    window->AddStudentQuestion({7, 10, L"Ann", 1, false});
    window->AddStudentQuestion({7, 10, L"Ann", 1, false});
    window->AddStudentQuestion({8, 11, L"Bob", 1, false});
    EXPECT_EQ(window->GetQuestionCount(), L"02");
    window->RemoveStudentQuestion(99);
    EXPECT_EQ(window->GetQuestionCount(), L"02");
    std::vector<bool> opened;
    // Replaces the opening of the list, which would otherwise run a dialog and hold up the test.
    // The flag tells the questions' counter from the one of finished tests.
    window->SetListOpener([&](YVMVoteViewSelfPacedWindow*, bool questions) { opened.push_back(questions); });
    const YOSRECT q = window->GetQuestionHit();
    window->OnWindowMouseUp(window->GetWindow(), 1, q.left + 5, q.top + 5, 0, 0, 0, 0, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0]);

    // 0:00:03 with the seconds' up arrow, as the teacher sets it.
    YVMVoteViewTimerWindow* timer = window->GetTimer();
    const YOSRECT& arrow = timer->GetCellRect(14);
    YOSPOINT at{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2};
    // Turns the middle of the arrow into screen coordinates in place, as the clicks below are real
    // ones.
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(timer->GetWindow(), &at));
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(yoreltest::Xdotool("mousemove " + ScreenAt(at) + " sleep 0.05 click 1"));
    ASSERT_TRUE(PumpUntil([&] { return timer->GetTotalSeconds() == 3; }));

    // Start on the clip's control.
    auto* clip = static_cast<YVMSelfPacedClipPlayer*>(window->GetPlayer());
    const YOSRECT control = clip->ControlRect();
    YOSPOINT press{(control.left + control.right) / 2, (control.top + control.bottom) / 2};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(window->GetMediaWindow(), &press));
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + ScreenAt(press) + " sleep 0.05 click 1"));
    // The press travels from the clip to the window and on to the driver through the main loop, so
    // its effect is waited for.
    ASSERT_TRUE(PumpUntil([&] { return *script.starts == 1; }));
    EXPECT_TRUE(clip->IsPolling());
    // The manager reports the test: the toolbar starts the timer.
    window->StartTimer();
    // The status follows StartTimer, not the press: the fake driver's Start tells the window
    // nothing.
    EXPECT_STREQ(window->GetStatusKey(), L"STR_TEST_IN_PROGRESS");
    window->GetWindow()->Invalidate(1, nullptr);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    yoreltest::SaveScreen("self_paced_window.png", int(monitor.left), int(monitor.top),
                          int(monitor.right - monitor.left), int(monitor.bottom - monitor.top));

    RecordingAudio audio;
    OneClipTable table;
    // Each object starts with one reference for its place on the stack. This one more is what the
    // global pointer takes over by Attach and gives back by Release at the end.
    audio.Retain();
    table.Retain();
    g_pAudioPlayer.Attach(&audio);
    g_pAudioClipTable.Attach(&table);
    // Nobody stops the test here: the clock reaches zero and the window calls the driver's Stop
    // itself. The player and its table have to be in place before that moment for the sound to be
    // recorded.
    ASSERT_TRUE(PumpUntil([&] { return *script.stops == 1; }));
    EXPECT_FALSE(timer->GetWindow()->IsEnabled());
    EXPECT_STREQ(window->GetStatusKey(), L"STR_TEST_COMPLETE");
    ASSERT_EQ(script.feedback->size(), 1u);
    // The score goes out when the test ends; the closing feedback has to wait until the window is
    // gone.
    EXPECT_EQ((*script.feedback)[0], YVM_FEEDBACK_SCORE);
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0], &table.tone);
    EXPECT_EQ(table.asked, std::vector<std::wstring>{L"AUDIO_SPT_ENDED"});
    window->GetWindow()->Invalidate(1, nullptr);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    yoreltest::SaveScreen("self_paced_window_complete.png", int(monitor.left), int(monitor.top),
                          int(monitor.right - monitor.left), int(monitor.bottom - monitor.top));

    // Over: Space and the control do nothing.
    window->OnWindowKeyDown(window->GetWindow(), YWS_KEY_SPACE);
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + ScreenAt(press) + " sleep 0.05 click 1"));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    // Still one each: neither the key nor the click started the finished test again or stopped it
    // twice.
    EXPECT_EQ(*script.starts, 1);
    EXPECT_EQ(*script.stops, 1);

    // Closing while idle asks nothing; the notebook comes back even with a
    // reference left over, and the closing feedback goes once.
    EXPECT_EQ(window->ConfirmStop(), YVM_CONFIRM_GO_ON);
    // The extra reference keeps the window alive through the first Release, so bringing the
    // notebook back must be the work of closing, not of the destructor.
    window->Retain();
    window->OnWindowKeyDown(window->GetWindow(), YWS_KEY_ESCAPE);
    EXPECT_TRUE(host->IsVisible());
    window->Release();
    // The last reference: with it the closing feedback and the end of the session reach the
    // driver.
    window->Release();
    ASSERT_EQ(script.feedback->size(), 2u);
    EXPECT_EQ((*script.feedback)[1], YVM_FEEDBACK_DONE);
    EXPECT_EQ(*script.ended, 1);
    // The global pointers let go while the player and the table still exist; both are locals and
    // end with this test.
    g_pAudioPlayer.Release();
    g_pAudioClipTable.Release();
    notebook->Destroy();
    host->Destroy();
}

namespace
{
// Answers the next message box with the given button from the main loop.
struct BoxAnswer
{
    explicit BoxAnswer(uint32_t button) : button(button)
    {
        // The box runs its own main loop inside the call that opens it, so the test cannot answer
        // after that call. The timer is set beforehand and looks for the box every 20 ms.
        source = g_timeout_add(20, &BoxAnswer::Tick, this);
    }
    ~BoxAnswer()
    {
        // Once answered, the source has already been removed by the FALSE that Tick returned, and
        // its number must not be removed again. An unanswered one has to go, as it holds a pointer
        // to this object.
        if (!answered)
            g_source_remove(source);
    }
    // The timer keeps the address of this very object, so a copy could not take its place.
    BoxAnswer(const BoxAnswer&) = delete;
    BoxAnswer& operator=(const BoxAnswer&) = delete;
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<BoxAnswer*>(data);
        GtkWidget* box = yoreltest::ShownMessageDialog();
        // No box yet: TRUE keeps the timer running for another look.
        if (box == nullptr)
            return TRUE;
        gtk_dialog_response(GTK_DIALOG(box), static_cast<gint>(self->button));
        self->answered = true;
        return FALSE;
    }
    uint32_t button;
    bool answered = false;
    guint source = 0;
};
} // namespace

TEST_F(SelfPacedWindow, ClosingARunningTestAsksFirstAndTheClosingFeedbackGoesOnce)
{
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 0, 0, 600, 400, 0x14000, 0, nullptr, &host));
    host->Show(1);
    ASSERT_TRUE(PumpUntil([&] { return host->IsVisible() != 0; }));
    // What holds the host before the window: the same once it has gone.
    const int32_t hostHolders = host->Retain();
    host->Release();
    auto* driver = new FakeDriver();
    const FakeDriver script = *driver;
    auto* window = new YVMVoteViewSelfPacedWindow(host, driver);
    EXPECT_FALSE(host->IsVisible());
    window->GetWindow()->Show(1);
    ASSERT_TRUE(PumpUntil([&] { return window->GetWindow()->IsVisible() != 0; }));

    // Space starts a test without a limit.
    window->OnWindowKeyDown(window->GetWindow(), YWS_KEY_SPACE);
    ASSERT_EQ(*script.starts, 1);
    window->StartTimer();
    // The clock stands at zero when the test starts, so it counts up and the test has no limit.
    EXPECT_FALSE(window->GetTimer()->IsCountingDown());
    {
        BoxAnswer no(YWS_MB_NO);
        // Returns only after the box was answered. No must leave everything as it was: no stop,
        // the window shown and the notebook hidden.
        window->OnWindowKeyDown(window->GetWindow(), YWS_KEY_ESCAPE);
        EXPECT_TRUE(no.answered);
    }
    EXPECT_EQ(*script.stops, 0);
    EXPECT_TRUE(window->GetWindow()->IsVisible());
    EXPECT_FALSE(host->IsVisible());
    {
        BoxAnswer yes(YWS_MB_YES);
        window->OnWindowKeyDown(window->GetWindow(), YWS_KEY_ESCAPE);
        EXPECT_TRUE(yes.answered);
    }
    // Yes stops the test through the driver once, then closes the window and shows the notebook.
    EXPECT_EQ(*script.stops, 1);
    EXPECT_TRUE(host->IsVisible());
    // At this point just the score has been sent. The closing feedback follows with the Release
    // below, so neither goes out twice.
    ASSERT_EQ(script.feedback->size(), 1u);
    EXPECT_EQ((*script.feedback)[0], YVM_FEEDBACK_SCORE);
    window->Release();
    ASSERT_EQ(script.feedback->size(), 2u);
    EXPECT_EQ((*script.feedback)[1], YVM_FEEDBACK_DONE);
    EXPECT_EQ(*script.ended, 1);
    // The same count as before the window was made means that the window gave back every reference
    // it took on the host.
    EXPECT_EQ(host->Retain(), hostHolders);
    host->Release();
    host->Destroy();
}

TEST_F(SelfPacedWindow, MinimisingDropsTheKeepAboveAndRestoringBringsItBack)
{
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 0, 0, 600, 400, 0x14000, 0, nullptr, &host));
    host->Show(1);
    auto* window = new YVMVoteViewSelfPacedWindow(host, new FakeDriver());
    YWSWindow* self = window->GetWindow();
    self->Show(1);
    ASSERT_TRUE(PumpUntil([&] { return self->IsVisible() != 0; }));
    EXPECT_TRUE(self->IsTopMost());
    // The minimise button, clicked.
    float bw = 0, bh = 0;
    ASSERT_TRUE(window->GetMinimizeButton()->GetSize(&bw, &bh));
    YOSPOINT at{bw / 2, bh / 2};
    ASSERT_TRUE(PumpUntil([&] {
        // The point is set anew on each turn, because the conversion overwrites it with screen
        // coordinates. The button counts as placed once it lies beyond x = 500, near the right end
        // of the spread-out window.
        at = YOSPOINT{bw / 2, bh / 2};
        return g_oWindowSystem->ClientToScreen(window->GetMinimizeButton(), &at) && at.x > 500;
    }));
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + ScreenAt(at) + " sleep 0.05 click 1"));
    ASSERT_TRUE(PumpUntil([&] { return self->GetShowState() == YWS_SHOW_MINIMIZED; }));
    // A window kept above the others must give that up when it is minimised, and gets it back on
    // restoring below.
    EXPECT_FALSE(self->IsTopMost());
    // A state change that is not from minimised leaves it as it is.
    window->OnWindowGroup160Code11(self);
    EXPECT_FALSE(self->IsTopMost());
    ASSERT_TRUE(self->SetShowState(YWS_SHOW_RESTORE));
    // Both conditions are waited for together, as the state and the keep-above may arrive at
    // different times.
    ASSERT_TRUE(PumpUntil([&] { return self->GetShowState() != YWS_SHOW_MINIMIZED && self->IsTopMost(); }));
    window->Release();
    EXPECT_TRUE(host->IsVisible());
    host->Destroy();
}

namespace
{
// What runs inside a counter's list while its dialog is up.
struct ListScript
{
    YVMVoteViewSelfPacedWindow* window = nullptr;
    bool questions = false;
    std::list<uint32_t> order;
    int step = 0;
    // Called by a timer while the click that opened the list is still waiting for it to close.
    // Step 0 notes the order and sends one piece of news; the next step takes out what is left,
    // which ends the list and lets the click return.
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<ListScript*>(data);
        YVMVoteViewStudentWindow* list = self->window->GetOpenList(self->questions);
        // The dialog or its scrolling part may not be there yet, so the timer tries again.
        if (list == nullptr || list->GetScrollWindow() == nullptr)
            return G_SOURCE_CONTINUE;
        if (self->step == 0)
        {
            self->order = list->GetScrollWindow()->GetOrder();
            if (self->questions)
                self->window->AddStudentQuestion({9, 12, L"Cy", 1, false});
            else
                self->window->RemoveUnansweredStudent(3);
            self->step = 1;
            return G_SOURCE_CONTINUE;
        }
        if (self->questions)
        {
            // The student added in step 0 has to show up in the open list first: two were there,
            // so three are waited for.
            if (list->GetStudentCount() != 3)
                return G_SOURCE_CONTINUE;
            // Taking out the last raised question closes the list.
            for (uint32_t id : {7u, 8u, 9u})
                self->window->RemoveStudentQuestion(id);
        }
        else
            self->window->RemoveUnansweredStudent(4);
        // The script has done its work and the source ends itself. Its owner is a local of the
        // test, which the timer must not touch later.
        return G_SOURCE_REMOVE;
    }
};
} // namespace

TEST_F(SelfPacedWindow, TheCountersOpenTheirListsAndTheListsFollowTheToolbarsNews)
{
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 0, 0, 600, 400, 0x14000, 0, nullptr, &host));
    host->Show(1);
    auto* driver = new FakeDriver();
    // The window owns the driver, so the test keeps the shared list and fills it later, when it
    // wants somebody to be listed.
    const auto unanswered = driver->unanswered;
    auto* window = new YVMVoteViewSelfPacedWindow(host, driver);
    window->GetWindow()->Show(1);
    ASSERT_TRUE(PumpUntil([&] { return window->GetWindow()->IsVisible() != 0; }));
    const YOSRECT done = window->GetCompletedHit(), asked = window->GetQuestionHit();
    const auto click = [&](const YOSRECT& hit) {
        window->OnWindowMouseUp(window->GetWindow(), 1, hit.left + 5, hit.top + 5, 0, 0, 0, 0, 0);
    };
    // Nobody left to answer, nothing raised: the counters open nothing.
    click(done);
    click(asked);
    EXPECT_EQ(window->GetOpenList(false), nullptr);

    // Those who have not answered, by name; each answer takes one out and the last ends the list.
    unanswered->push_back(YVMMakeStudentData(4, 1, L"bob", true, false));
    unanswered->push_back(YVMMakeStudentData(3, 0, L"Alice", true, false));
    ListScript answers;
    answers.window = window;
    // Set before the click, which returns only when the list has closed.
    g_timeout_add(50, &ListScript::Tick, &answers);
    click(done);
    EXPECT_EQ(answers.order, (std::list<uint32_t>{3, 4}));
    EXPECT_EQ(window->GetOpenList(false), nullptr);

    // The raised questions: one raised while the list is open shows in it.
    window->AddStudentQuestion({7, 10, L"Ann", 1, false});
    window->AddStudentQuestion({8, 11, L"Bob", 1, false});
    ListScript raised;
    raised.window = window;
    raised.questions = true;
    g_timeout_add(50, &ListScript::Tick, &raised);
    click(asked);
    EXPECT_EQ(raised.order, (std::list<uint32_t>{7, 8}));
    EXPECT_EQ(window->GetOpenList(true), nullptr);
    // The three removals made in the open list reached the window's counter as well.
    EXPECT_EQ(window->GetQuestionCount(), L"00");
    window->Release();
    EXPECT_TRUE(host->IsVisible());
    host->Destroy();
}

namespace
{
// The clip's own way of telling a changed word, for words no press makes.
struct ClipWords : YVMClipPlayer
{
    // Naming the method through a derived class is what gives access to it. The pointer belongs to
    // the class that declares the method, so it can be used on the window's clip, which is no
    // ClipWords.
    static auto Change() { return &ClipWords::ChangeProperty; }
};
} // namespace

TEST_F(SelfPacedWindow, AModeTheClipDoesNotKnowIsLoggedAndIgnored)
{
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 0, 0, 600, 400, 0x14000, 0, nullptr, &host));
    host->Show(1);
    auto* driver = new FakeDriver();
    const FakeDriver script = *driver;
    auto* window = new YVMVoteViewSelfPacedWindow(host, driver);
    auto* clip = static_cast<YVMSelfPacedClipPlayer*>(window->GetPlayer());
    ASSERT_NE(clip, nullptr);
    // The log may already hold such lines from earlier, so the test compares with the count
    // before.
    const size_t before = yoreltest::LoggedLines(YOS_LOG_ERROR, "unknown mode \"SIDEWAYS\"").size();
    const auto change = ClipWords::Change();
    (clip->*change)(L"YM_SOMETHING_ELSE", L"POLLING");
    (clip->*change)(L"YM_QUESTION_CHANGE_MODE", L"SIDEWAYS");
    // Exactly one more line: the other property's change is passed over in silence, and only the
    // unknown mode is logged.
    ASSERT_TRUE(PumpUntil(
        [&] { return yoreltest::LoggedLines(YOS_LOG_ERROR, "unknown mode \"SIDEWAYS\"").size() == before + 1; }));
    EXPECT_EQ(*script.starts, 0);
    // A word it knows still starts the test.
    (clip->*change)(L"YM_QUESTION_CHANGE_MODE", L"POLLING");
    ASSERT_TRUE(PumpUntil([&] { return *script.starts == 1; }));
    window->Release();
    host->Destroy();
}

// A test that runs out where no sound can play ends as usual and says why
// in one level-0 line: no audio player, or a player without the sound table.
TEST_F(SelfPacedWindow, WithoutAPlayerOrItsTableTheTestEndsWithOneLine)
{
    struct Case
    {
        bool player;
        const char* line;
    };
    // The sound table is absent in both cases. Without a player the line names the player, and
    // with one it names the missing table.
    for (const Case& c : {Case{false, "No audio player: the test ends without its sound AUDIO_SPT_ENDED"},
                          Case{true, "No AUDIO_SPT_ENDED in the sound table (there is none)"}})
    {
        SCOPED_TRACE(c.line);
        RecordingAudio audio;
        if (c.player)
        {
            // As in the longer test above, the extra reference is the one the global pointer takes
            // over.
            audio.Retain();
            g_pAudioPlayer.Attach(&audio);
        }
        YDKPtr<YWSWindow> host;
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 0, 0, 600, 400, 0x14000, 0, nullptr, &host));
        host->Show(1);
        auto* driver = new FakeDriver();
        const FakeDriver script = *driver;
        auto* window = new YVMVoteViewSelfPacedWindow(host, driver);
        window->GetWindow()->Show(1);
        ASSERT_TRUE(PumpUntil([&] { return window->GetWindow()->IsVisible() != 0; }));
        YVMVoteViewTimerWindow* timer = window->GetTimer();
        // With one second on the clock and a short tick the test runs out almost at once.
        timer->SetTickInterval(100);
        const YOSRECT& arrow = timer->GetCellRect(14);
        timer->OnWindowMouseUp(timer->GetWindow(), 1, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2,
                               0, 0, 0, 0, 0);
        ASSERT_EQ(timer->GetTotalSeconds(), 1);
        // Counted before the start, since the second case finds the first one's line already in
        // the log.
        const size_t before = yoreltest::LoggedLines(YOS_LOG_STATUS, "AUDIO_SPT_ENDED").size();
        window->OnWindowKeyDown(window->GetWindow(), YWS_KEY_SPACE);
        ASSERT_EQ(*script.starts, 1);
        window->StartTimer();
        ASSERT_TRUE(PumpUntil([&] { return *script.stops == 1; }));
        // The missing sound holds nothing back: the status, the stop and the score feedback are
        // those of any test that ran out.
        EXPECT_STREQ(window->GetStatusKey(), L"STR_TEST_COMPLETE");
        ASSERT_EQ(script.feedback->size(), 1u);
        const std::vector<std::string> lines = yoreltest::LoggedLines(YOS_LOG_STATUS, "AUDIO_SPT_ENDED");
        // One line more and no others, so the missing sound is not reported twice.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find(c.line), std::string::npos) << lines.back();
        EXPECT_TRUE(audio.played.empty());
        window->Release();
        // Called in both cases. With a player it has to happen before the local player object ends
        // with this turn of the loop.
        g_pAudioPlayer.Release();
        host->Destroy();
    }
}
