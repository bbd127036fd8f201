// Animation playback and shape recognition of the page view: the
// transition before the show steps, click animations cycling through their
// kinds, the 50 ms timer, playback that never touches the history; strokes
// of the recognition tool turned into shapes by a recognizer of the test,
// step by step undoable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "PageViewFixture.h"
#include "YDKPlatform.h"
#include "YOMPageOperations.h"
#include "YOSSystem.h"
#include "yom/YOMFacets.h"

namespace animationtest
{
using namespace pageviewtest;

// The callers use the result without a null check, so this is for objects that answer the
// animation interface, here the page and its objects.
YDKPtr<YOMAnimation> Animation(YOSInterface* object)
{
    YDKPtr<YOMAnimation> animation;
    object->QueryInterface(IID_YOMAnimation, animation.Receive());
    return animation;
}

// Integers go in with the machine's own byte order, which is how ClickIndex copies them out again.
YDKPtr<YOSData> Bytes(const void* bytes, uint32_t size)
{
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(bytes, size, 0, &data);
    return data;
}

// Gives -1 both when no index is stored and when the stored data is not 4 bytes long, so a real
// index of 0 stays distinct from "nothing played yet".
int32_t ClickIndex(YOMObject* object)
{
    YDKPtr<YOSObject> value;
    if (!object->GetMetadata(L"ANIMAITION_INDEX", &value))
        return -1;
    YDKPtr<YOSData> data;
    value->QueryInterface(IID_YOSData, data.Receive());
    int32_t index = -1;
    // The size is checked before the copy, so shorter data is not read past its end. memcpy also
    // works whatever the alignment of the buffer.
    if (!data.IsNull() && data->GetSize() == 4)
        std::memcpy(&index, data->GetData(), 4);
    return index;
}

// Puts one red rectangle on the current page. Its box runs from (40, 40) to (120, 100), so the
// point (80, 70) that the tests probe and click is its centre.
class PageViewAnimationTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        // The timer's events reach the view through the event hosts, whose
        // threads run with the core's services.
        ASSERT_TRUE(yoreltest::Process().core->Core()->StartServices());
        // The services are already running when the base fixture sets up its view, and TearDown
        // stops them only after that fixture is done.
        PageViewInputTest::SetUp();
        Open(YOM_TOOL_SELECTION);
        m_rect = Rect(40, 40, 120, 100, 0xFFFF0000u);
        Layer()->AppendChild(m_rect);
        m_document->GetCurrentPage(&m_page);
    }
    // Undoes SetUp in reverse: the test's own references go first, then the base fixture's view
    // and document, and the core's services last.
    void TearDown() override
    {
        m_rect.Release();
        m_page.Release();
        PageViewInputTest::TearDown();
        yoreltest::Process().core->Core()->StopServices();
    }
    // The table edits are history of their own; playback must add none.
    void Settle()
    {
        // Undo history and modified flag are two states, and tests ask about both, so both are
        // cleared. Call this after the last AddStep and before playback, or the later checks would
        // see the test's own edits.
        m_document->ResetUndo();
        m_document->ResetModified();
    }
    // Asks the page rather than the object that plays, so one wait serves the rectangle and the
    // group alike. It gives false after 20 seconds, which is why callers assert it.
    bool WaitIdle()
    {
        return yoreltest::PumpUntil([&] { return !Animation(m_page)->IsRunning(YOM_ANIMATION_ALL); },
                                    std::chrono::seconds(20));
    }
    // Builds the kinds as 4-byte data entries, one for each number. In the tests the entry 4 plays
    // YOM_ANIMATION_ON_CLICK and 8 plays YOM_ANIMATION_ON_CLICK_2.
    YDKPtr<YOSList> Kinds(std::initializer_list<int32_t> kinds)
    {
        YDKPtr<YOSList> list = List({});
        for (int32_t kind : kinds)
            list->AddTail(Bytes(&kind, 4));
        return list;
    }

    YDKPtr<YOMObject> m_rect;
    // The page that was current in SetUp. It stays this one even when a test moves the document on
    // to another page.
    YDKPtr<YOMPage> m_page;
};

// Covers the handover from transition to show steps: they wait while the 0.3 second transition
// plays, start when it ends, and leave no trace in the document.
TEST_F(PageViewAnimationTest, TransitionThenShowStepsWithNothingSelectable)
{
    ASSERT_TRUE(Animation(m_page)->AddStep(YOM_ANIMATION_TRANSITION, 0, 0.3f, 0, 0));
    // Show steps long enough to be seen running whatever the load.
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_SHOW, 0, 600.0f, 0, 0));
    Settle();
    m_view->PlayAnimation(m_page, YOM_ANIMATION_TRANSITION);
    // Checked right after the call, before any events are pumped, so the transition cannot have
    // finished yet.
    EXPECT_TRUE(m_view->AreShowStepsPending());
    EXPECT_TRUE(m_view->IsAnimationTimerRunning());
    // Every object counts as animating while the transition plays.
    EXPECT_TRUE(m_view->IsAnimationRunningOn(m_rect));
    // The rectangle counts as animating although its own step has not begun; the two answers must
    // not be confused.
    EXPECT_FALSE(Animation(m_rect)->IsRunning(YOM_ANIMATION_ON_SHOW));
    // Nothing here ticks the view by hand. The running timer has to carry the transition to its
    // end and start the show step.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Animation(m_rect)->IsRunning(YOM_ANIMATION_ON_SHOW) != 0; },
                                     std::chrono::seconds(20)));
    EXPECT_FALSE(m_view->AreShowStepsPending());
    EXPECT_FALSE(Animation(m_page)->IsRunning(YOM_ANIMATION_TRANSITION));
    // The 600 second step is still running here, so the timer and the running state end because of
    // this call and not because the step ran out.
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    EXPECT_FALSE(m_view->IsAnimationTimerRunning());
    EXPECT_FALSE(m_view->IsAnimationRunningOn(m_rect));
    EXPECT_FALSE(m_document->IsModified());
    EXPECT_FALSE(m_document->CanUndo());
}

TEST_F(PageViewAnimationTest, ShowStepsAtOnceWithoutTransition)
{
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_SHOW, 0, 5.0f, 0, 0));
    Settle();
    // The transition kind is asked for although the page has none. The show steps must then start
    // within this very call, as no events are pumped before the checks.
    m_view->PlayAnimation(m_page, YOM_ANIMATION_TRANSITION);
    EXPECT_FALSE(m_view->AreShowStepsPending());
    EXPECT_TRUE(Animation(m_rect)->IsRunning(YOM_ANIMATION_ON_SHOW));
    // A page change ends the old page's playback and its timer.
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    EXPECT_FALSE(Animation(m_rect)->IsRunning(YOM_ANIMATION_ALL));
    EXPECT_FALSE(m_view->IsAnimationTimerRunning());
}

// Follows the stored index through a full cycle with short steps, then uses long steps to click
// while one is still running.
TEST_F(PageViewAnimationTest, ClickAnimationsCycleAndAClickDuringAStepStopsIt)
{
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK, 0, 0.1f, 0, 0));
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK_2, 0, 0.1f, 0, 0));
    Settle();
    YDKPtr<YOSList> kinds = Kinds({4, 8});
    // With two kinds the index runs 0, 1 and back to 0, so the third entry is the one that proves
    // the wrap.
    const struct
    {
        int32_t index;
        uint32_t kind;
    } cycle[] = {{0, YOM_ANIMATION_ON_CLICK}, {1, YOM_ANIMATION_ON_CLICK_2}, {0, YOM_ANIMATION_ON_CLICK}};
    for (const auto& step : cycle)
    {
        // No index is stored before the first pass, and that pass must give 0, not 1.
        m_view->PlayNextClickAnimation(m_rect, kinds);
        EXPECT_EQ(ClickIndex(m_rect), step.index);
        EXPECT_TRUE(Animation(m_rect)->IsRunning(step.kind)) << step.index;
        // The step must be over before the next pass, because a click during a step stops it
        // instead of moving on to the next kind.
        ASSERT_TRUE(WaitIdle());
    }
    // The timer goes by itself once nothing runs.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return !m_view->IsAnimationTimerRunning(); }, std::chrono::seconds(20)));
    // A long step: the second click ends it where it stands, index kept.
    Animation(m_rect)->RemoveAll(YOM_ANIMATION_ALL);
    // At 60 seconds a step cannot end by itself between the two clicks below.
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK, 0, 60.0f, 0, 0));
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK_2, 0, 60.0f, 0, 0));
    Settle();
    // The loop above left the index at 0, so this click moves on to 1 and plays the second kind.
    m_view->PlayNextClickAnimation(m_rect, kinds);
    ASSERT_EQ(ClickIndex(m_rect), 1);
    ASSERT_TRUE(Animation(m_rect)->IsRunning(YOM_ANIMATION_ON_CLICK_2));
    // The second kind is still running, so this click only stops it. Had it advanced, the index
    // would have wrapped to 0.
    m_view->PlayNextClickAnimation(m_rect, kinds);
    EXPECT_EQ(ClickIndex(m_rect), 1);
    EXPECT_FALSE(Animation(m_rect)->IsRunning(YOM_ANIMATION_ALL));
    // An index that is not 4 bytes counts as 0: the next one is 1.
    const uint16_t wrong = 0;
    // Two bytes are the wrong size for an index. ClickIndex would report -1 for them, but the view
    // goes on from 0 and plays index 1, whereas a missing index leads to 0.
    m_rect->SetMetadata(L"ANIMAITION_INDEX", Bytes(&wrong, 2), 3);
    m_view->PlayNextClickAnimation(m_rect, kinds);
    EXPECT_EQ(ClickIndex(m_rect), 1);
    EXPECT_TRUE(Animation(m_rect)->IsRunning(YOM_ANIMATION_ON_CLICK_2));
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    // The index is kept out of the history and the modified state.
    EXPECT_FALSE(m_document->IsModified());
    EXPECT_FALSE(m_document->CanUndo());
}

// A click on an object whose "ONCLICK" is "ANIMATION" plays its next kind,
// the kinds given as the animation dialog writes them (a list) or as the
// activity wizard does (an array).
TEST_F(PageViewAnimationTest, ClickKindsComeFromAListOrAnArray)
{
    // Long steps keep the chosen kind running until it has been checked, so each pass has to stop
    // it itself.
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK, 0, 60.0f, 0, 0));
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK_2, 0, 60.0f, 0, 0));
    YDKPtr<YOSString> play;
    g_oObjectFactory->CreateString(L"ANIMATION", &play);
    m_rect->SetMetadata(L"ONCLICK", play, 0);
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    // The same 4-byte entries as in Kinds, so that the two passes differ only in the container.
    for (int32_t kind : {4, 8})
        array->Add(Bytes(&kind, 4));
    // Held as YOSObject because all elements of the braced list in the loop below must have one
    // type; the array is cast for the same reason.
    YDKPtr<YOSObject> list(Kinds({4, 8}).Get());
    for (YOSObject* kinds : {static_cast<YOSObject*>(array.Get()), list.Get()})
    {
        m_rect->SetMetadata(L"ANIMATION", kinds, 0);
        // Without this the second pass would find the index 0 left by the first and play the
        // second kind.
        m_rect->SetMetadata(L"ANIMAITION_INDEX", nullptr, 3);
        Settle();
        // The point is the rectangle's centre. The call must report true, meaning that the click
        // was taken.
        ASSERT_TRUE(m_view->FireFeature(0, L"ONCLICK", 2, YOSPOINT{80, 70}));
        EXPECT_EQ(ClickIndex(m_rect), 0);
        EXPECT_TRUE(Animation(m_rect)->IsRunning(YOM_ANIMATION_ON_CLICK));
        m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    }

    // A locked group with the click action is hit through its children
    // and goes to the page's centre, where it stays after the step.
    YDKPtr<YOMObject> tab = Rect(400, 500, 500, 560, 0xFF8C98A0u), note = Rect(300, 560, 600, 700, 0xFFFFFFFFu);
    // The group's box runs from (300, 500) to (600, 700), with its centre at (450, 600). The tab
    // covers only part of its top edge and the note all of the rest.
    YDKPtr<YOMObject> group;
    ASSERT_TRUE(
        YOMGlobals().objectFactory->CreateGroup(nullptr, 300, 500, 600, 700, 0, List({tab.Get(), note.Get()}), &group));
    const uint8_t one = 1;
    group->SetMetadata(L"LOCKED", Bytes(&one, 1), 0);
    group->SetMetadata(L"ONCLICK", play, 0);
    group->SetMetadata(L"ANIMATION", array, 0);
    // The target is a centre, not a corner: the checks below expect the middle of the group at
    // (200, 150). The second kind would take it back to (450, 600), where it starts.
    ASSERT_TRUE(Animation(group)->AddMoveTo(YOM_ANIMATION_ON_CLICK, 0, 0.2f, 200, 150, 1));
    ASSERT_TRUE(Animation(group)->AddMoveTo(YOM_ANIMATION_ON_CLICK_2, 0, 0.2f, 450, 600, 1));
    Layer()->AppendChild(group);
    Settle();
    // This point lies inside the tab, whose box is (400, 500) to (500, 560), so the hit on a child
    // has to lead to the action of the group.
    ASSERT_TRUE(m_view->FireFeature(0, L"ONCLICK", 2, YOSPOINT{450, 530}));
    EXPECT_TRUE(Animation(group)->IsRunning(YOM_ANIMATION_ON_CLICK));
    ASSERT_TRUE(WaitIdle());
    // The two corners are averaged to get the centre. A group of 300 by 200 centred on (200, 150)
    // spans (50, 50) to (350, 250).
    YOSPOINT a{}, b{};
    group->GetGeometry(&a, &b, nullptr);
    EXPECT_NEAR((a.x + b.x) / 2, 200, 0.5);
    EXPECT_NEAR((a.y + b.y) / 2, 150, 0.5);
}

// Ticks the view twice in quick succession and compares the repainted areas: the first tick must
// move the object, the second must do nothing.
TEST_F(PageViewAnimationTest, TicksCloserThanTheIntervalAdvanceOnce)
{
    // 20000 units in 60 seconds average over 300 a second, so a tick that really advances leaves a
    // dirty rectangle with a width to measure.
    ASSERT_TRUE(Animation(m_rect)->AddEffect(YOM_ANIMATION_ON_CLICK, 0, 60.0f, -20000, 0, 0));
    Settle();
    m_view->PlayAnimation(m_rect, YOM_ANIMATION_ON_CLICK);
    // A motion that moves on every tick; the timer stays out of the way.
    m_view->PauseAnimations();
    EXPECT_FALSE(m_view->IsAnimationTimerRunning());
    bool checked = false;
    for (int attempt = 0; attempt < 20 && !checked; ++attempt)
    {
        // Waits longer than the 50 ms interval, so that the first tick of the pair is due.
        yoreltest::PumpFor(std::chrono::milliseconds(60));
        m_view->UpdateDirtyRect(false);
        // Taken before the first tick and compared after the second, so the difference is at least
        // the gap between them. A pair that took 45 ms or more, which could reach the 50 ms
        // interval, is tried again.
        const uint32_t before = g_oSystem->GetTickCount();
        m_view->AnimationTick(true);
        const YOSRECT first = m_view->GetDirtyRect();
        // Called before each tick, so that the rectangle read afterwards holds the area of that
        // tick alone.
        m_view->UpdateDirtyRect(false);
        m_view->AnimationTick(true);
        const YOSRECT second = m_view->GetDirtyRect();
        // Only a pair that really came within the interval counts.
        if (g_oSystem->GetTickCount() - before >= 45)
            continue;
        EXPECT_GT(first.right - first.left, 0.0f);
        EXPECT_EQ(second.right - second.left, 0.0f);
        checked = true;
    }
    // Fails the test if none of the 20 attempts was quick enough to judge; otherwise it would pass
    // without having compared anything.
    EXPECT_TRUE(checked);
    // The effect is still running, so resuming has to bring the timer back.
    m_view->ResumeAnimations();
    EXPECT_TRUE(m_view->IsAnimationTimerRunning());
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
}

// Playback repaints what it moves, past the view's kept image of the page.
TEST_F(PageViewAnimationTest, PlaybackShowsOnScreen)
{
    Flush(m_view);
    // The red must be on screen first, or the white found later would prove nothing.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(80, 70), 0xFF0000, 8); }, std::chrono::seconds(10)));
    // From far off the page towards its place, slowly.
    ASSERT_TRUE(Animation(m_rect)->AddEffect(YOM_ANIMATION_ON_CLICK, 0, 600.0f, 5000, 5000, 0));
    // 5000 units in 600 seconds average about 8 a second on each axis, so the rectangle stays far
    // off the page during the 10 seconds that the check below may take.
    m_view->PlayAnimation(m_rect, YOM_ANIMATION_ON_CLICK);
    Flush(m_view);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(80, 70), kWhite, 8); }, std::chrono::seconds(10)))
        << std::hex << ScreenAt(80, 70);
    // Reset puts it back at rest.
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    Flush(m_view);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(80, 70), 0xFF0000, 8); }, std::chrono::seconds(10)))
        << std::hex << ScreenAt(80, 70);
}

// While a transition runs the page is painted in its look (the kept image
// holds it at rest): the screen is what RenderPage draws, also with an
// object moving meanwhile.
TEST_F(PageViewAnimationTest, TransitionFramesPaintTheLookAsRenderPageDoes)
{
    // A fade from the start: nothing of the page yet, over white.
    ASSERT_TRUE(Animation(m_page)->AddStep(YOM_ANIMATION_TRANSITION, 0, 600.0f, 0, 0));
    // Starts 300 to the right and 200 below its place. It is added now but played only in the
    // second half of the test.
    ASSERT_TRUE(Animation(m_rect)->AddEffect(YOM_ANIMATION_ON_CLICK, 0, 60.0f, 300, 200, 0));
    Settle();
    Flush(m_view);
    m_view->PlayAnimation(m_page, YOM_ANIMATION_TRANSITION);
    // With the timer paused the picture changes only when frame() ticks, so the screen and
    // RenderPage can be compared at the same moment.
    m_view->PauseAnimations();
    // One step by hand: wait past the tick interval, advance the animations, then bring the result
    // to the screen.
    const auto frame = [&] {
        yoreltest::PumpFor(std::chrono::milliseconds(60));
        m_view->AnimationTick(false);
        Flush(m_view);
    };
    // Three frames take about 0.2 of 600 seconds, so the fade has hardly begun and the page is
    // still white within the tolerance of 8.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(Near(ScreenAt(80, 70), kWhite, 8)) << std::hex << ScreenAt(80, 70);
    EXPECT_EQ(CompareWithRender(m_view), 0u);
    m_view->PlayAnimation(m_rect, YOM_ANIMATION_ON_CLICK);
    for (int i = 0; i < 3; ++i)
        frame();
    // Makes sure the comparison that follows is made during the transition and not on a page at
    // rest.
    ASSERT_TRUE(Animation(m_page)->IsRunning(YOM_ANIMATION_TRANSITION));
    EXPECT_EQ(CompareWithRender(m_view), 0u) << "the moved object is where the model has it";
    m_view->ResumeAnimations();
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    Flush(m_view);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(80, 70), 0xFF0000, 8); }, std::chrono::seconds(10)))
        << "at rest again: " << std::hex << ScreenAt(80, 70);
}

// A page change plays the new page's transition over the page before it:
// halfway through a wipe from the left the new page covers the left half
// and the previous page still shows on the right, on the screen and in
// RenderPage.
TEST_F(PageViewAnimationTest, HalfwayThroughAWipeBothPagesShow)
{
    // Colours carry alpha in the top byte. The probes mask it off, as ScreenAt is compared with
    // plain RGB.
    constexpr uint32_t kBlue = 0xFF2040C0u;
    // Lies wholly in the right half of the 300 wide page, which the new page has not reached
    // halfway through.
    Layer()->AppendChild(Rect(200, 120, 280, 180, 0xFF00C000u));
    // An empty layer leaves the new page plain blue, so any other colour on the screen comes from
    // the page before it.
    YDKPtr<YOMObject> layer;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreateLayer(nullptr, List({}), &layer));
    YDKPtr<YOMPage> next;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, kBlue, List({layer.Get()}), &next));
    // The wipe lasts 600 seconds, so the time lost while the test runs is tiny against its length.
    const YOM_TRANSITION wipe{1, YOM_TRANSITION_WIPE, 0, 0.0f, 600.0f, 0, 0.0f};
    ASSERT_TRUE(Animation(next)->Add(YOM_ANIMATION_TRANSITION, 0, &wipe));
    ASSERT_TRUE(m_document->AppendChild(next));
    Settle();
    Flush(m_view);
    // The test moves the time itself.
    m_view->PauseAnimations();
    // Read before the page change, so the wipe really begins a little later and 300 seconds on it
    // stands just under one half. The tolerance of 0.01 allows 6 seconds of that.
    const float start = static_cast<float>(g_oSystem->GetTickCount()) / 1000.0f;
    m_document->SetCurrentPageIndex(1);
    // The page change is waited for with events pumped, and only then is the new page's transition
    // looked at.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_view->GetPreviousPageIndex() == 0; }, std::chrono::seconds(10)));
    ASSERT_TRUE(Animation(next)->IsRunning(YOM_ANIMATION_TRANSITION)) << "the page change plays the transition";
    // Sets the time on the animation itself, past the view, so the view has to be invalidated
    // below to show the new state.
    Animation(next)->Update(YOM_ANIMATION_TRANSITION, start + 300.0f, nullptr);
    EXPECT_NEAR(Animation(next)->GetProgress(YOM_ANIMATION_TRANSITION), 0.5f, 0.01f);
    m_view->Invalidate();
    Flush(m_view);

    // The edge of the wipe is at x = 150. The first two points lie left of it and must be blue,
    // the last two right of it and must still show the old page.
    const struct
    {
        float x, y;
        uint32_t rgb;
        const char* what;
    } probes[] = {{20, 20, kBlue & 0xFFFFFF, "the new page's left half"},
                  {80, 70, kBlue & 0xFFFFFF, "over the old page's red rectangle"},
                  {240, 150, 0x00C000, "the old page's green rectangle"},
                  {170, 30, kWhite, "the old page's white"}};
    for (const auto& probe : probes)
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(probe.x, probe.y), probe.rgb, 8); },
                                         std::chrono::seconds(10)))
            << probe.what << ": " << std::hex << ScreenAt(probe.x, probe.y);
    EXPECT_EQ(CompareWithRender(m_view), 0u);
    YOSPOINT corner = {0, 0};
    g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &corner);
    yoreltest::SaveScreen("page_view_wipe_halfway.png", static_cast<int>(corner.x), static_cast<int>(corner.y), 500,
                          375);

    // At its end the new page stands alone.
    Animation(next)->Update(YOM_ANIMATION_TRANSITION, start + 601.0f, nullptr);
    // The update above is one second past the wipe's 600, so the transition is over when playback
    // is stopped.
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    m_view->ResumeAnimations();
    m_view->Invalidate();
    Flush(m_view);
    // This point was the old page's green rectangle halfway through, so blue here shows that the
    // old page is gone.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(240, 150), kBlue & 0xFFFFFF, 8); },
                                     std::chrono::seconds(10)))
        << std::hex << ScreenAt(240, 150);
}

TEST_F(PageViewAnimationTest, TheTimerRunsOnlyWhileTheViewIsShown)
{
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK, 0, 600.0f, 0, 0));
    m_view->PlayAnimation(m_rect, YOM_ANIMATION_ON_CLICK);
    // Makes sure the timer runs to begin with, so that its stop after hiding means something.
    ASSERT_TRUE(m_view->IsAnimationTimerRunning());
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(m_view->GetWindow(&window));
    // Only the window is hidden. The 600 second step is not stopped, and the timer has to end on
    // its own.
    window->Show(0);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return !m_view->IsAnimationTimerRunning(); }, std::chrono::seconds(20)));
    window->Show(1);
    m_view->Invalidate();
    Flush(m_view);
    // No new PlayAnimation is made: the step still under way must be enough to bring the timer
    // back.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_view->IsAnimationTimerRunning(); }, std::chrono::seconds(20)));
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    EXPECT_FALSE(m_view->IsAnimationTimerRunning());
}

TEST_F(PageViewAnimationTest, AnObjectStartingToAnimateLeavesItsSelection)
{
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK, 0, 60.0f, 0, 0));
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(m_view->GetFreeSelection(&selection));
    ASSERT_TRUE(selection->AddChild(m_rect));
    m_view->PlayAnimation(m_rect, YOM_ANIMATION_ON_CLICK);
    // No events are pumped after PlayAnimation, so the object has to leave the selection within
    // that call.
    EXPECT_EQ(selection->GetChildCount(), 0u);
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
}

TEST_F(PageViewAnimationTest, RemoteAnimationsNameObjectsByIdTextAndKnownKinds)
{
    ASSERT_TRUE(Animation(m_rect)->AddStep(YOM_ANIMATION_ON_CLICK, 0, 60.0f, 0, 0));
    YDKPtr<YOSString> id;
    ASSERT_TRUE(m_rect->GetIdText(&id));
    // A separate object with another box and no steps of its own. It shares only the id text with
    // the rectangle, so that alone can make the rectangle play.
    YDKPtr<YOMObject> remote = Rect(0, 0, 10, 10, 0);
    ASSERT_TRUE(remote->SetIdText(id->GetBuffer()));
    YDKPtr<YOMObject> stranger = Rect(0, 0, 10, 10, 0);
    const struct
    {
        YOMObject* remote;
        uint32_t kind;
        bool plays;
    } cases[] = {
        {stranger, YOM_ANIMATION_ON_CLICK, false},  // no such object here
        {remote, YOM_ANIMATION_ON_CLICK_2, false},  // no steps of that kind
        {remote, 77, false},                        // not a kind
        {remote, 0xFFFFFFFFu, false},               // not one kind
        {remote, YOM_ANIMATION_ON_CLICK, true},
    };
    // Nothing is stopped between the cases, so the refused ones must come before the one that
    // plays; after it the rectangle would count as running in every case.
    for (const auto& c : cases)
    {
        m_view->ApplyRemoteAnimation(c.remote, c.kind);
        EXPECT_EQ(Animation(m_rect)->IsRunning(YOM_ANIMATION_ALL) != 0, c.plays) << c.kind;
    }
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
}

// ---- shape recognition

// Two or more strokes become one rectangle over their bounds.
class BoxRecognizer final : public YOMInkRecognizer
{
public:
    int32_t Retain() override { return ++m_count; }
    // The count is kept in a local because the member is gone after delete.
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMInkRecognizer>(this, id, out);
    }
    int32_t GetId() override { return 4711; }
    uint32_t GetKind() override { return YOM_RECOGNIZER_SHAPE; }
    YOSBOOL CanRecognize(YOMObject*) override { return 1; }
    // Joins the bounds of all strokes given, be it one or several, and returns a list with a
    // single rectangle. A lone level stroke therefore gives a flat box.
    YOSBOOL Recognize(YOSList* strokes, YOSList** out, uint32_t, uint32_t) override
    {
        ++calls;
        lastCount = strokes->GetCount();
        // Starts turned inside out, so that the first stroke's bounds replace every side: min(1e9,
        // 20) is 20.
        YOSRECT box = {1e9f, 1e9f, -1e9f, -1e9f};
        YDKPtr<YOSEnumeration> each;
        strokes->CreateEnumeration(&each);
        while (each->HasMore())
        {
            YOSInterface* item = nullptr;
            each->GetNext(&item);
            const YOSRECT r = static_cast<YOMObject*>(item)->GetBoundingRect();
            box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                   std::max(box.bottom, r.bottom)};
        }
        YDKPtr<YOMObject> shape;
        // The line colour is opaque blue, which the style test later expects to find unchanged as
        // the recognizer's own.
        YOMGlobals().objectFactory->CreateRectangle(nullptr, box.left, box.top, box.right, box.bottom, 0, 3,
                                                   0xFF0000FFu, 0, 0, 255, &shape);
        // The list's reference passes to the caller through Detach, so the pointer does not
        // release it when it goes out of scope.
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        list->AddTail(shape);
        *out = list.Detach();
        return 1;
    }
    int calls = 0;
    // Shows how many strokes were handed over together, which is how the tests tell a continued
    // group from a new one.
    uint32_t lastCount = 0;

private:
    // Starts at 1 for whoever creates the object. The fixture takes over that reference with
    // Attach, without a Retain.
    std::atomic<int32_t> m_count{1};
};

class PageViewShapesTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMRecognizerManager, m_manager.Receive()));
        // The manager is put into the globals by hand and taken out again in TearDown, so that it
        // does not outlast the test.
        YOMGlobals().recognizerManager = m_manager;
        m_recognizer.Attach(new BoxRecognizer());
        ASSERT_TRUE(m_manager->AddRecognizer(m_recognizer));
        // Needed after each change to the registered recognizers: here, in TearDown and in the
        // test that removes this one.
        ResetRecognizerIds();
        Open(YOM_TOOL_SHAPE_RECOGNITION);
    }
    void TearDown() override
    {
        // In the test without a recognizer this is the second removal of the same one.
        m_manager->RemoveRecognizer(m_recognizer);
        ResetRecognizerIds();
        YOMGlobals().recognizerManager.Release();
        m_manager.Release();
        PageViewInputTest::TearDown();
    }
    // Goes through the midpoint, so the stroke has a move between its two ends.
    void Stroke(float x1, float y1, float x2, float y2)
    {
        Drag({{x1, y1}, {(x1 + x2) / 2, (y1 + y2) / 2}, {x2, y2}});
    }
    // The layer's children's boxes, in order.
    std::vector<YOSRECT> Shapes()
    {
        std::vector<YOSRECT> out;
        for (uint32_t i = 0; i < Layer()->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            Layer()->GetChild(i, &child);
            float l = 0, t = 0, r = 0, b = 0;
            child->GetBounds(&l, &t, &r, &b, nullptr);
            out.push_back({l, t, r, b});
        }
        return out;
    }

    YDKPtr<YOMRecognizerManager> m_manager;
    YDKPtr<BoxRecognizer> m_recognizer;
};

// Two strokes build up one shape, then undo, redo and drawing after an undo are checked against
// both the layer and the view's counts.
TEST_F(PageViewShapesTest, StrokesAreRecognizedTogetherAndStepThroughUndoAndRedo)
{
    Stroke(20, 20, 60, 20);
    ASSERT_EQ(m_recognizer->calls, 1);
    ASSERT_EQ(Count(), 1u); // the first result; the stroke never lands
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 1u);
    // Begins where the first stroke ended. Together they span (20, 20) to (60, 90), which no
    // single stroke does.
    Stroke(60, 20, 60, 90);
    EXPECT_EQ(m_recognizer->lastCount, 2u);
    ASSERT_EQ(Count(), 1u); // the first result's shape replaced
    const YOSRECT both = Shapes()[0];
    // The bounds are held against 25 and 85 instead of 20 and 90, leaving 5 units for what the box
    // adds or loses at the edges.
    EXPECT_LT(both.left, 25.0f);
    EXPECT_GT(both.bottom, 85.0f);
    EXPECT_EQ(m_view->GetCurrentRecognitionCount(), 2u);

    // Undo: the first result back, one stroke pending, count 1.
    m_view->UndoRecognitionStroke();
    ASSERT_TRUE(m_document->Undo());
    ASSERT_EQ(Count(), 1u);
    // The first stroke runs level at y = 20, so a bottom below 30 means the taller second result
    // is gone.
    EXPECT_LT(Shapes()[0].bottom, 30.0f);
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 1u);
    EXPECT_EQ(m_view->GetCurrentRecognitionCount(), 1u);
    // Redo: the second result and count 2.
    ASSERT_TRUE(m_document->Redo());
    m_view->RedoRecognitionStroke();
    ASSERT_EQ(Count(), 1u);
    EXPECT_GT(Shapes()[0].bottom, 85.0f);
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 2u);
    EXPECT_EQ(m_view->GetCurrentRecognitionCount(), 2u);

    // Drawing after an undo drops the undone result; its stroke stays undone.
    m_view->UndoRecognitionStroke();
    ASSERT_TRUE(m_document->Undo());
    Stroke(100, 100, 140, 140);
    // The results are the first one and the new one; the undone result has been replaced. The
    // stroke behind it is still counted, but as undone.
    EXPECT_EQ(m_view->GetRecognitionResultCount(), 2u);
    EXPECT_EQ(m_view->GetCurrentRecognitionCount(), 2u);
    EXPECT_EQ(m_view->GetUndoneRecognitionCount(), 1u);
    ASSERT_EQ(Count(), 1u);
    // The new stroke reaches x = 140, while the strokes before it ended at 60.
    EXPECT_GT(Shapes()[0].right, 135.0f);
}

TEST_F(PageViewShapesTest, AnotherToolStartsANewGroupAndTheDefaultToolsStyleIsUsed)
{
    // Set before drawing, as the style is read off the finished shape below.
    m_tools->SetCurrentLineStyle(2);
    m_tools->SetCurrentFillColor(0xFF00FF00u);
    Stroke(20, 20, 60, 60);
    ASSERT_EQ(Count(), 1u);
    YDKPtr<YOMObject> first;
    Layer()->GetChild(0, &first);
    EXPECT_EQ(first->GetLineStyle(), 2u);
    EXPECT_EQ(first->GetFillColor(), 0xFF00FF00u);
    EXPECT_EQ(first->GetLineColor(), 0xFF0000FFu); // the recognizer's own

    m_tools->SetTool(YOM_TOOL_SELECTION);
    // The view is told of the change of tool by hand, and this must empty its pending strokes.
    m_view->OnEditorToolChanged(m_tools);
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 0u);
    m_tools->SetTool(YOM_TOOL_SHAPE_RECOGNITION);
    Stroke(150, 100, 200, 150);
    // The shape drawn before stays untouched beside the new one.
    ASSERT_EQ(Count(), 2u);
    YDKPtr<YOMObject> still;
    Layer()->GetChild(0, &still);
    // Compares the pointers, so the first shape has to be the same object and not an equal one put
    // in its place.
    EXPECT_EQ(still.Get(), first.Get());
    // Only the new stroke went to the recognizer; with the old group still open it would have been
    // two.
    EXPECT_EQ(m_recognizer->lastCount, 1u);
}

TEST_F(PageViewShapesTest, WithoutARecognizerStrokesWaitAndNothingIsShown)
{
    m_manager->RemoveRecognizer(m_recognizer);
    ResetRecognizerIds();
    Stroke(20, 20, 60, 60);
    EXPECT_EQ(Count(), 0u);
    // The stroke is kept even though no result came of it, until it is cleared by hand below.
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 1u);
    EXPECT_FALSE(m_document->CanUndo());
    m_view->ClearRecognitionStrokes();
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 0u);
}
// The staged recognition plug-in, loaded as a program's loader would, with
// the test engine in the installation's system folder.
class PageViewEngineShapesTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMRecognizerManager, m_manager.Receive()));
        YOMGlobals().recognizerManager = m_manager;
        // YOREL_APPLICATION_DIR must be set in the environment, since a std::string cannot be
        // built from a null pointer.
        const std::string plugin = std::string(std::getenv("YOREL_APPLICATION_DIR")) + "/system/obj_inkreader.so";
        m_library = YDKLoadLibrary(YDKFromUTF8(plugin.c_str()).c_str());
        ASSERT_NE(m_library, nullptr);
        auto load = reinterpret_cast<YOSBOOL (*)(YOSRoot*, YOSModule**)>(YDKGetAddress(m_library, "YOSLoadModule"));
        ASSERT_NE(load, nullptr);
        // Fills in the module pointer that TearDown takes out of the root and releases.
        ASSERT_TRUE(load(CoreRoot(), &m_module));
        ASSERT_TRUE(CoreRoot()->AddModule(m_module));
        ResetRecognizerIds();
        Open(YOM_TOOL_SHAPE_RECOGNITION);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion stopped SetUp halfway, so the module and the
        // library may each still be null.
        if (m_module != nullptr)
        {
            CoreRoot()->RemoveModule(m_module);
            m_module->Release();
        }
        // Comes after the module's release, because the code that the release runs lives in this
        // library.
        if (m_library != nullptr)
            YDKFreeLibrary(m_library);
        ResetRecognizerIds();
        YOMGlobals().recognizerManager.Release();
        m_manager.Release();
        PageViewInputTest::TearDown();
    }
    // A pixel of the outline within two pixels of the page point.
    bool DarkNear(float x, float y)
    {
        YOSPOINT p = Canvas(x, y);
        g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &p);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                // Dark means that red, green and blue add up to less than 384, an average under
                // 128. White adds up to 765, and a pure blue line to 255.
                const uint32_t rgb = yoreltest::ScreenPixel(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy);
                if (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128)
                    return true;
            }
        return false;
    }
    // Gives the object types in the layer's order, so a test can compare what was recognized and
    // in which sequence.
    std::vector<uint32_t> Types()
    {
        std::vector<uint32_t> types;
        for (uint32_t i = 0; i < Layer()->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            Layer()->GetChild(i, &child);
            types.push_back(child->GetType());
        }
        return types;
    }

    YDKPtr<YOMRecognizerManager> m_manager;
    void* m_library = nullptr;
    YOSModule* m_module = nullptr;
};

TEST_F(PageViewEngineShapesTest, DrawnStrokesBecomeAnEllipseAndATriangle)
{
    // Stops at once if the plug-in brought no shape recognizer, instead of failing later on
    // missing shapes.
    ASSERT_NE(-1, GetRecognizerId(YOM_RECOGNIZER_SHAPE));
    std::vector<YOSPOINT> circle;
    // 49 points on a circle of radius 40 around (100, 80). The first and last fall together, so
    // the outline is closed.
    for (int i = 0; i <= 48; ++i)
    {
        const float a = 6.2831853f * static_cast<float>(i) / 48;
        circle.push_back({100 + 40 * std::cos(a), 80 + 40 * std::sin(a)});
    }
    Drag(circle);
    ASSERT_EQ((std::vector<uint32_t>{YOM_OBJECT_ELLIPSE}), Types());
    std::vector<YOSPOINT> triangle;
    // The first corner is repeated at the end, which gives the loop its third side.
    const YOSPOINT corners[] = {{190, 170}, {270, 170}, {230, 100}, {190, 170}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i)
        {
            // Runs from 0 to 15/16, leaving out the end of each side, because the next side starts
            // there. Only the last corner has to be added after the loop.
            const float t = static_cast<float>(i) / 16;
            triangle.push_back({corners[c].x + (corners[c + 1].x - corners[c].x) * t,
                                corners[c].y + (corners[c + 1].y - corners[c].y) * t});
        }
    triangle.push_back(corners[3]);
    Drag(triangle);
    // The ellipse must survive the second stroke although the tool was not changed in between.
    ASSERT_EQ((std::vector<uint32_t>{YOM_OBJECT_ELLIPSE, YOM_OBJECT_POLYGON}), Types());
    YDKPtr<YOMObject> polygon;
    Layer()->GetChild(1, &polygon);
    // The closing point of the drawn line must not become a fourth corner.
    EXPECT_EQ(3u, polygon->GetPointCount());

    Flush(m_view);
    // The points follow from the shapes drawn: 100 + 40 for the right edge, 80 - 40 for the top,
    // and (210, 135) halfway between the corners (190, 170) and (230, 100).
    EXPECT_TRUE(DarkNear(140, 80));  // the ellipse's right edge
    EXPECT_TRUE(DarkNear(100, 40));  // its top
    EXPECT_FALSE(DarkNear(100, 80)); // inside it
    EXPECT_TRUE(DarkNear(230, 170)); // the triangle's base
    EXPECT_TRUE(DarkNear(210, 135)); // its left side
    YOSPOINT corner = Canvas(0, 0), far = Canvas(300, 200);
    g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &corner);
    g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &far);
    ::mkdir(SHAPES_SCREENSHOTS, 0755);
    // Waits until the X server has handled the drawing requests sent so far, since the picture is
    // read back from the root window.
    gdk_flush();
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr,
                                                   static_cast<int>(corner.x), static_cast<int>(corner.y), 0, 0,
                                                   static_cast<int>(far.x - corner.x), static_cast<int>(far.y - corner.y));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(gdk_pixbuf_save(shot, SHAPES_SCREENSHOTS "/shape-recognition.png", "png", nullptr, nullptr));
    g_object_unref(shot);

    // Undo steps back through the recognitions: the ellipse alone, then
    // the page as it was before the first stroke.
    m_view->UndoRecognitionStroke();
    ASSERT_TRUE(m_document->Undo());
    EXPECT_EQ((std::vector<uint32_t>{YOM_OBJECT_ELLIPSE}), Types());
    m_view->UndoRecognitionStroke();
    ASSERT_TRUE(m_document->Undo());
    EXPECT_EQ(0u, Count());
}
} // namespace animationtest
