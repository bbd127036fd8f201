// Animation steps: the table, its undo, and playback of motion, scale and
// transparency on objects and pages.
#include <cmath>

#include "ObjectModelTestSupport.h"

namespace
{
using yomtest::EventLog;

YOM_TRANSITION Step(uint32_t setId, uint32_t effect, float delay, float duration, uint32_t parameter, float value)
{
    return YOM_TRANSITION{setId, effect, 0, delay, duration, parameter, value};
}

YDKPtr<YOMAnimation> AnimationOf(YOSInterface* object)
{
    YDKPtr<YOMAnimation> animation;
    EXPECT_TRUE(object->QueryInterface(IID_YOMAnimation, animation.Receive()));
    return animation;
}

class AnimationTest : public yomtest::ModelTest
{
protected:
    // A rectangle (10, 10)-(60, 50) on a page of a document.
    void SetUp() override
    {
        rect = Rect(10, 10);
        layer = Layer({rect});
        page = Page({layer});
        document = Document({page});
        animation = AnimationOf(rect);
    }
    void ExpectCorners(float x1, float y1, float x2, float y2)
    {
        YOSPOINT a{}, b{};
        ASSERT_TRUE(rect->GetGeometry(&a, &b, nullptr));
        EXPECT_NEAR(a.x, x1, 1e-3);
        EXPECT_NEAR(a.y, y1, 1e-3);
        EXPECT_NEAR(b.x, x2, 1e-3);
        EXPECT_NEAR(b.y, y2, 1e-3);
    }

    // A clone of the rectangle, as a save copies it.
    YDKPtr<YOMObject> RestCopy()
    {
        YDKPtr<YOSObject> copy;
        YDKPtr<YOMObject> copied;
        if (rect->Clone(&copy) && !copy.IsNull())
            copy->QueryInterface(IID_YOMObject, copied.Receive());
        return copied;
    }

    YDKPtr<YOMObject> rect, layer;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMAnimation> animation;
};

TEST_F(AnimationTest, TableByKindWithOptionsAndUndo)
{
    EventLog log(document);
    log.Name(rect, "rect");
    const YOM_TRANSITION a = Step(1, YOM_EFFECT_MOTION, 0, 1, YOMTransitionWord(5), 6);
    const YOM_TRANSITION b = Step(2, YOM_EFFECT_SCALE, 0.5f, 2, YOMTransitionWord(2), 3);
    const YOM_TRANSITION c = Step(3, 77, 0, 1, 0xDEADBEEF, 9);    // unknown effect: kept as it is
    const YOM_TRANSITION d = Step(4, YOM_EFFECT_TRANSPARENCY, 0, 1, 0x80, 0);
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK, 0xFFFFFFFFu, &a));
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_SHOW, 0xFFFFFFFFu, &b));
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK_2, 0xFFFFFFFFu, &c));
    // Before the first step of its kind.
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK, 0, &d));
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ALL), 4u);
    EXPECT_EQ(animation->GetCount(0x7FFFFFFF), 4u);
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ON_CLICK), 2u);
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ON_CLICK | YOM_ANIMATION_ON_CLICK_2), 3u);
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_TRANSITION), 0u);
    YOM_TRANSITION got{};
    ASSERT_TRUE(animation->GetAt(YOM_ANIMATION_ON_CLICK, 0, &got));
    EXPECT_EQ(got.setId, 4u);
    ASSERT_TRUE(animation->Get(YOM_ANIMATION_ON_CLICK, 1, &got));
    EXPECT_EQ(got.setId, 1u);
    ASSERT_TRUE(animation->GetAt(YOM_ANIMATION_ON_CLICK_2, 0, &got));
    EXPECT_EQ(0, std::memcmp(&got, &c, sizeof(c)));
    EXPECT_FALSE(animation->GetAt(YOM_ANIMATION_ON_CLICK, 2, &got));

    ASSERT_TRUE(animation->SetOption(3, 0x1FF));
    EXPECT_EQ(animation->GetOption(3), 0xFFu);
    EXPECT_EQ(animation->GetOption(9), 0u);
    uint32_t ids[4] = {};
    EXPECT_EQ(animation->GetOptionIds(ids, 4), 1u);
    EXPECT_EQ(ids[0], 3u);

    // A clone keeps the table, unknown records unchanged.
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(rect->Clone(&copy));
    YDKPtr<YOMAnimation> copied = AnimationOf(copy);
    EXPECT_EQ(copied->GetCount(YOM_ANIMATION_ALL), 4u);
    ASSERT_TRUE(copied->GetAt(YOM_ANIMATION_ON_CLICK_2, 0, &got));
    EXPECT_EQ(got.parameter, 0xDEADBEEFu);
    EXPECT_EQ(copied->GetOption(3), 0xFFu);

    ASSERT_TRUE(animation->RemoveAll(YOM_ANIMATION_ON_CLICK | YOM_ANIMATION_ON_SHOW));
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ALL), 1u);
    for (const std::string& line : log.lines)
        EXPECT_EQ(line, "edit 0/5 rect");
    EXPECT_EQ(log.lines.size(), 6u);

    // Each edit is its own step.
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ALL), 4u);
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(animation->GetOption(3), 0u);
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ON_CLICK), 1u);
    ASSERT_TRUE(document->Redo());
    ASSERT_TRUE(animation->GetAt(YOM_ANIMATION_ON_CLICK, 0, &got));
    EXPECT_EQ(got.setId, 4u);
    EXPECT_EQ(log.lines.back(), "edit 0/5 rect");
}

TEST_F(AnimationTest, RefusesBadStepsAndKinds)
{
    const float nan = std::nanf("");
    const struct
    {
        uint32_t kind;
        float delay;
        float duration;
    } cases[] = {{YOM_ANIMATION_ON_CLICK, -1, 1},       {YOM_ANIMATION_ON_CLICK, 0, -0.5f},
                 {YOM_ANIMATION_ON_CLICK, nan, 1},      {YOM_ANIMATION_ON_CLICK, 0, INFINITY},
                 {YOM_ANIMATION_ON_CLICK | 0x2, 0, 1}, {0, 0, 1}};
    for (const auto& c : cases)
    {
        const YOM_TRANSITION step = Step(1, YOM_EFFECT_MOTION, c.delay, c.duration, 0, 0);
        EXPECT_FALSE(animation->Add(c.kind, 0, &step)) << c.kind << " " << c.delay << " " << c.duration;
    }
    EXPECT_FALSE(animation->Add(YOM_ANIMATION_ON_CLICK, 0, nullptr));
    EXPECT_FALSE(animation->AddEffect(YOM_ANIMATION_ON_CLICK, 0, 0.5f, nan, 1, 1));
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ALL), 0u);
    EXPECT_FALSE(document->CanUndo());
    EXPECT_FALSE(animation->Start(YOM_ANIMATION_ON_CLICK, 0));
    // Documents and layers carry no steps.
    YDKPtr<YOMAnimation> none;
    EXPECT_FALSE(document->QueryInterface(IID_YOMAnimation, none.Receive()));
    EXPECT_FALSE(layer->QueryInterface(IID_YOMAnimation, none.Receive()));
}

TEST_F(AnimationTest, EffectAndStepAsImportersCallThem)
{
    ASSERT_TRUE(animation->AddEffect(4, 0, 0.5f, 110, 210, 1));
    ASSERT_TRUE(animation->AddStep(8, 0, 1.0f, 0x1FF, 1));
    YOM_TRANSITION got{};
    ASSERT_TRUE(animation->GetAt(4, 0, &got));
    EXPECT_EQ(got.effect, YOM_EFFECT_MOTION);
    EXPECT_EQ(got.flags, 1u);
    EXPECT_FLOAT_EQ(got.duration, 0.5f);
    EXPECT_FLOAT_EQ(YOMTransitionFloat(got.parameter), 110.0f);
    EXPECT_FLOAT_EQ(got.value, 210.0f);
    const uint32_t first = got.setId;
    ASSERT_TRUE(animation->GetAt(8, 0, &got));
    EXPECT_EQ(got.effect, YOM_EFFECT_TRANSPARENCY);
    EXPECT_EQ(got.parameter, 0xFFu);
    EXPECT_NE(got.setId, first);
}

TEST_F(AnimationTest, MotionScaleAndTransparencyOverTime)
{
    struct Case
    {
        const char* name;
        YOM_TRANSITION step;
        // corners at t = 0 and mid-step, then alpha at 0 and mid
        float at0[4];
        float mid[4];
        uint32_t alpha0;
        uint32_t alphaMid;
    };
    const Case cases[] = {
        {"motion", Step(1, YOM_EFFECT_MOTION, 0, 1, YOMTransitionWord(110), 210), {110, 210, 160, 250},
         {60, 110, 110, 150}, 255, 255},
        {"scale", Step(1, YOM_EFFECT_SCALE, 0, 1, YOMTransitionWord(2), 0.5f), {-15, 20, 85, 40},
         {-2.5f, 15, 72.5f, 45}, 255, 255},
        {"transparency", Step(1, YOM_EFFECT_TRANSPARENCY, 0, 1, 0, 0), {10, 10, 60, 50}, {10, 10, 60, 50}, 0, 128},
        {"other effect holds still", Step(1, 99, 0, 1, 0, 0), {10, 10, 60, 50}, {10, 10, 60, 50}, 255, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(animation->RemoveAll(YOM_ANIMATION_ALL));
        ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK, 0, &c.step));
        const uint64_t changes = document->GetChangeCount();
        const bool modified = document->IsModified();
        ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_CLICK, 100.0f));
        EXPECT_TRUE(animation->IsRunning(YOM_ANIMATION_ON_CLICK));
        EXPECT_TRUE(animation->IsRunning(YOM_ANIMATION_ALL));
        EXPECT_FALSE(animation->IsRunning(YOM_ANIMATION_ON_SHOW));
        YOSRECT changed{};
        EXPECT_EQ(animation->Update(YOM_ANIMATION_ON_CLICK, 100.0f, &changed), YOM_ANIMATION_PLAYING);
        ExpectCorners(c.at0[0], c.at0[1], c.at0[2], c.at0[3]);
        EXPECT_EQ(rect->GetTransparency(), c.alpha0);
        EXPECT_EQ(animation->Update(YOM_ANIMATION_ALL, 100.5f, &changed), YOM_ANIMATION_PLAYING);
        ExpectCorners(c.mid[0], c.mid[1], c.mid[2], c.mid[3]);
        EXPECT_EQ(rect->GetTransparency(), c.alphaMid);
        EXPECT_EQ(animation->Update(YOM_ANIMATION_ON_CLICK, 101.0f, &changed), YOM_ANIMATION_ENDED);
        ExpectCorners(10, 10, 60, 50);
        EXPECT_EQ(rect->GetTransparency(), 255u);
        EXPECT_FALSE(animation->IsRunning(YOM_ANIMATION_ALL));
        EXPECT_EQ(animation->Update(YOM_ANIMATION_ALL, 102.0f, &changed), YOM_ANIMATION_IDLE);
        // Playback is no edit.
        EXPECT_EQ(document->GetChangeCount(), changes);
        EXPECT_EQ(document->IsModified() != 0, modified);
    }
}

// A move-to goes from where the object stands to a place for its centre
// and holds it there until the next step; the rest state stays what copies
// and saves see, and a reset brings the object back.
TEST_F(AnimationTest, MoveToHoldsItsPlaceUntilTheNextStep)
{
    ASSERT_TRUE(animation->AddMoveTo(YOM_ANIMATION_ON_CLICK, 0, 1, 535, 330, 1));
    ASSERT_TRUE(animation->AddMoveTo(YOM_ANIMATION_ON_CLICK_2, 0, 1, 35, 30, 1));
    YOM_TRANSITION step{};
    ASSERT_TRUE(animation->GetAt(YOM_ANIMATION_ON_CLICK, 0, &step));
    EXPECT_EQ(step.effect, YOM_EFFECT_MOVE_TO);
    const uint64_t changes = document->GetChangeCount();
    struct Frame
    {
        uint32_t kind;
        float time;
        float first[2];
        uint32_t state;
    };
    // The rectangle is 50 x 40 with its centre at (35, 30).
    const Frame frames[] = {
        {YOM_ANIMATION_ON_CLICK, 0.0f, {10, 10}, YOM_ANIMATION_PLAYING},
        {YOM_ANIMATION_ON_CLICK, 0.5f, {260, 160}, YOM_ANIMATION_PLAYING},
        {YOM_ANIMATION_ON_CLICK, 1.5f, {510, 310}, YOM_ANIMATION_ENDED},
        {YOM_ANIMATION_ON_CLICK_2, 10.0f, {510, 310}, YOM_ANIMATION_PLAYING},
        {YOM_ANIMATION_ON_CLICK_2, 10.25f, {385, 235}, YOM_ANIMATION_PLAYING},
        {YOM_ANIMATION_ON_CLICK_2, 11.5f, {10, 10}, YOM_ANIMATION_ENDED},
    };
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.time);
        if (f.time == 0.0f || f.time == 10.0f)
        {
            ASSERT_TRUE(animation->Start(f.kind, f.time));
        }
        EXPECT_EQ(animation->Update(YOM_ANIMATION_ALL, f.time, nullptr), f.state);
        ExpectCorners(f.first[0], f.first[1], f.first[0] + 50, f.first[1] + 40);
        if (f.time == 1.5f)
        {
            // Held, with nothing running; a copy is the object at rest.
            EXPECT_FALSE(animation->IsRunning(YOM_ANIMATION_ALL));
            EXPECT_EQ(animation->Update(YOM_ANIMATION_ALL, 5.0f, nullptr), YOM_ANIMATION_IDLE);
            ExpectCorners(510, 310, 560, 350);
            const YDKPtr<YOMObject> copied = RestCopy();
            ASSERT_FALSE(copied.IsNull());
            YOSPOINT a{}, b{};
            copied->GetGeometry(&a, &b, nullptr);
            EXPECT_FLOAT_EQ(a.x, 10);
            EXPECT_FLOAT_EQ(a.y, 10);
        }
    }
    EXPECT_EQ(document->GetChangeCount(), changes);

    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_CLICK, 20.0f));
    animation->Update(YOM_ANIMATION_ALL, 22.0f, nullptr);
    ExpectCorners(510, 310, 560, 350);
    ASSERT_TRUE(animation->Reset(YOM_ANIMATION_ALL, 1));
    ExpectCorners(10, 10, 60, 50);
    EXPECT_FALSE(animation->AddMoveTo(YOM_ANIMATION_ON_CLICK, 0, 1, std::nanf(""), 1, 1));
}

TEST_F(AnimationTest, StepsRunInOrderWithDelays)
{
    const YOM_TRANSITION first = Step(1, YOM_EFFECT_MOTION, 0.5f, 1, YOMTransitionWord(110), 10);
    const YOM_TRANSITION second = Step(2, YOM_EFFECT_TRANSPARENCY, 0, 2, 0, 0);
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK, 9, &first));
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK, 9, &second));
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_CLICK, 0));
    animation->Update(YOM_ANIMATION_ON_CLICK, 0.25f, nullptr); // in the delay: at the start point
    ExpectCorners(110, 10, 160, 50);
    animation->Update(YOM_ANIMATION_ON_CLICK, 1.0f, nullptr);
    ExpectCorners(60, 10, 110, 50);
    animation->Update(YOM_ANIMATION_ON_CLICK, 2.5f, nullptr); // second step, half way
    ExpectCorners(10, 10, 60, 50);
    EXPECT_EQ(rect->GetTransparency(), 128u);
    EXPECT_EQ(animation->Update(YOM_ANIMATION_ON_CLICK, 3.5f, nullptr), YOM_ANIMATION_ENDED);
    EXPECT_EQ(rect->GetTransparency(), 255u);
}

TEST_F(AnimationTest, TwoKindsAtOnceResetAndRestReads)
{
    const YOM_TRANSITION motion = Step(1, YOM_EFFECT_MOTION, 0, 2, YOMTransitionWord(210), 10);
    const YOM_TRANSITION fade = Step(2, YOM_EFFECT_TRANSPARENCY, 0, 1, 55, 0);
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_SHOW, 0, &motion));
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK, 0, &fade));
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_SHOW, 0));
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_CLICK, 0.5f));
    EXPECT_EQ(animation->Update(YOM_ANIMATION_ALL, 1.0f, nullptr), YOM_ANIMATION_PLAYING);
    ExpectCorners(110, 10, 160, 50);
    EXPECT_EQ(rect->GetTransparency(), 155u);

    // Readers see the rest state while it is pushed; playback goes on after.
    ASSERT_TRUE(animation->PushState(YOM_ANIMATION_STATE_REST));
    ExpectCorners(10, 10, 60, 50);
    EXPECT_EQ(rect->GetTransparency(), 255u);
    EXPECT_EQ(animation->Update(YOM_ANIMATION_ON_SHOW, 1.5f, nullptr), YOM_ANIMATION_PLAYING);
    ExpectCorners(10, 10, 60, 50);
    ASSERT_TRUE(animation->PopState());
    ExpectCorners(60, 10, 110, 50);
    EXPECT_FALSE(animation->PopState());

    // A copy (what a save writes) is the object at rest, not playing.
    const YDKPtr<YOMObject> copied = RestCopy();
    ASSERT_FALSE(copied.IsNull());
    YOSPOINT a{}, b{};
    copied->GetGeometry(&a, &b, nullptr);
    EXPECT_FLOAT_EQ(a.x, 10);
    EXPECT_EQ(copied->GetTransparency(), 255u);
    EXPECT_FALSE(AnimationOf(copied)->IsRunning(YOM_ANIMATION_ALL));

    // The fade ends; the motion goes on alone.
    EXPECT_EQ(animation->Update(YOM_ANIMATION_ON_CLICK, 1.6f, nullptr), YOM_ANIMATION_ENDED);
    EXPECT_TRUE(animation->IsRunning(YOM_ANIMATION_ON_SHOW));
    EXPECT_EQ(rect->GetTransparency(), 255u);
    ASSERT_TRUE(animation->Reset(YOM_ANIMATION_ALL, 1));
    ExpectCorners(10, 10, 60, 50);
    EXPECT_FALSE(animation->IsRunning(YOM_ANIMATION_ALL));
}

TEST_F(AnimationTest, PagePlaysItsObjectsAndItsTransition)
{
    YDKPtr<YOMObject> other = Rect(200, 200);
    ASSERT_TRUE(layer->AppendChild(other));
    ASSERT_TRUE(AnimationOf(other)->AddStep(YOM_ANIMATION_ON_SHOW, 0, 1, 0, 0));
    ASSERT_TRUE(animation->AddEffect(YOM_ANIMATION_ON_SHOW, 0, 2, 10, 110, 0));
    YDKPtr<YOMAnimation> pageAnimation = AnimationOf(page);
    const YOM_TRANSITION wipe = Step(1, 5, 0, 4, 0, 0);
    ASSERT_TRUE(pageAnimation->Add(YOM_ANIMATION_TRANSITION, 0, &wipe));
    document->ResetUndo();
    document->ResetModified();

    EventLog log(document);
    log.Name(rect, "rect");
    log.Name(other, "other");
    ASSERT_TRUE(pageAnimation->Start(YOM_ANIMATION_TRANSITION, 10));
    EXPECT_FLOAT_EQ(pageAnimation->GetProgress(YOM_ANIMATION_TRANSITION), 0.0f);
    YOSRECT changed{};
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_TRANSITION, 11, &changed), YOM_ANIMATION_PLAYING);
    EXPECT_FLOAT_EQ(pageAnimation->GetProgress(YOM_ANIMATION_TRANSITION), 0.25f);
    EXPECT_FLOAT_EQ(changed.right, 1024);

    ASSERT_TRUE(pageAnimation->Start(YOM_ANIMATION_ON_SHOW, 10));
    EXPECT_TRUE(pageAnimation->IsRunning(YOM_ANIMATION_ON_SHOW));
    EXPECT_TRUE(AnimationOf(other)->IsRunning(YOM_ANIMATION_ON_SHOW));
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 11, &changed), YOM_ANIMATION_PLAYING);
    ExpectCorners(10, 60, 60, 100);
    EXPECT_EQ(other->GetTransparency(), 255u); // its one-second fade has ended
    // The changed rectangle covers where the rectangle was and is.
    EXPECT_LE(changed.top, 10.0f);
    EXPECT_GE(changed.bottom, 100.0f);
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 14, &changed), YOM_ANIMATION_ENDED);
    ExpectCorners(10, 10, 60, 50);
    EXPECT_FLOAT_EQ(pageAnimation->GetProgress(YOM_ANIMATION_TRANSITION), 1.0f);
    EXPECT_FALSE(pageAnimation->Start(YOM_ANIMATION_ON_CLICK, 0));

    // Playback casts only quiet events and leaves no history.
    ASSERT_FALSE(log.lines.empty());
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.rfind("quiet 0/", 0), 0u) << line;
    EXPECT_FALSE(document->CanUndo());
    EXPECT_FALSE(document->IsModified());
}

// A page of thousands of still objects answers from those that carry
// facets; one that starts on its own, or comes running from elsewhere, is
// seen at once, and so is its leaving.
TEST_F(AnimationTest, APageSeesTheOneObjectThatRunsAmongThousandsThatDoNot)
{
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(layer->AppendChild(Rect(float(i % 50) * 4, float(i / 50) * 4)));
    YDKPtr<YOMAnimation> pageAnimation = AnimationOf(page);
    EXPECT_FALSE(pageAnimation->IsRunning(YOM_ANIMATION_ALL));
    ASSERT_TRUE(animation->AddEffect(YOM_ANIMATION_ON_CLICK, 0, 2, 110, 10, 0));
    EXPECT_FALSE(pageAnimation->IsRunning(YOM_ANIMATION_ALL));
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_CLICK, 0));
    EXPECT_TRUE(pageAnimation->IsRunning(YOM_ANIMATION_ON_CLICK));
    EXPECT_FALSE(pageAnimation->IsRunning(YOM_ANIMATION_TRANSITION | YOM_ANIMATION_ON_SHOW));

    ASSERT_TRUE(layer->RemoveChild(rect));
    EXPECT_FALSE(pageAnimation->IsRunning(YOM_ANIMATION_ALL));
    EXPECT_TRUE(animation->IsRunning(YOM_ANIMATION_ON_CLICK));
    ASSERT_TRUE(layer->AppendChild(rect));
    EXPECT_TRUE(pageAnimation->IsRunning(YOM_ANIMATION_ON_CLICK));
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 5, nullptr), YOM_ANIMATION_ENDED);
    EXPECT_FALSE(pageAnimation->IsRunning(YOM_ANIMATION_ALL));
}

TEST_F(AnimationTest, RemovingStepsWhilePlayingReturnsToRest)
{
    ASSERT_TRUE(animation->AddEffect(YOM_ANIMATION_ON_CLICK, 0, 2, 110, 10, 0));
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_CLICK, 0));
    animation->Update(YOM_ANIMATION_ON_CLICK, 1, nullptr);
    ExpectCorners(60, 10, 110, 50);
    ASSERT_TRUE(animation->RemoveAll(YOM_ANIMATION_ALL));
    ExpectCorners(10, 10, 60, 50);
    EXPECT_FALSE(animation->IsRunning(YOM_ANIMATION_ALL));
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ALL), 1u);
    ExpectCorners(10, 10, 60, 50);
}
} // namespace

namespace
{
// A page of the fixture's rectangle and two more, each moving in from 100 to
// the right over ten seconds.
class PagePlaybackTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        a = Rect(200, 10);
        b = Rect(400, 10);
        ASSERT_TRUE(layer->AppendChild(a));
        ASSERT_TRUE(layer->AppendChild(b));
        for (YOMObject* object : {rect.Get(), a.Get(), b.Get()})
        {
            YOSPOINT first{};
            object->GetGeometry(&first, nullptr, nullptr);
            ASSERT_TRUE(AnimationOf(object)->AddEffect(YOM_ANIMATION_ON_SHOW, 0, 10, first.x + 100, first.y, 0));
        }
        document->ResetUndo();
        pageAnimation = AnimationOf(page);
        ASSERT_TRUE(pageAnimation->Start(YOM_ANIMATION_ON_SHOW, 0));
        // The first frame finds each step; later ones go on from it.
        ASSERT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 0.5f, nullptr), YOM_ANIMATION_PLAYING);
    }
    static float Left(YOMObject* object)
    {
        YOSPOINT first{};
        object->GetGeometry(&first, nullptr, nullptr);
        return first.x;
    }

    YDKPtr<YOMObject> a, b;
    YDKPtr<YOMAnimation> pageAnimation;
};

TEST_F(PagePlaybackTest, FramesFollowWhatEachObjectPlays)
{
    ASSERT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 1, nullptr), YOM_ANIMATION_PLAYING);
    EXPECT_NEAR(Left(rect), 100, 1e-3);
    EXPECT_NEAR(Left(b), 490, 1e-3);

    // The object started again on its own: the page's next frame counts
    // from that start.
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_SHOW, 1.5f));
    YOSRECT changed{};
    ASSERT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 2.5f, &changed), YOM_ANIMATION_PLAYING);
    EXPECT_NEAR(Left(rect), 100, 1e-3);
    EXPECT_NEAR(Left(a), 275, 1e-3);
    // The area runs from where a went to (less half its line) to where b
    // came from; the rectangle stood still.
    EXPECT_NEAR(changed.left, 274, 1e-3);
    EXPECT_NEAR(changed.right, 541, 1e-3);

    // A rest state pushed holds through the page's frames.
    ASSERT_TRUE(animation->PushState(YOM_ANIMATION_STATE_REST));
    pageAnimation->Update(YOM_ANIMATION_ALL, 3.5f, nullptr);
    EXPECT_NEAR(Left(rect), 10, 1e-3);
    ASSERT_TRUE(animation->PopState());
    EXPECT_NEAR(Left(rect), 90, 1e-3);

    // Kinds outside the mask keep their pose; stopping one object leaves
    // the others playing.
    pageAnimation->Update(YOM_ANIMATION_ON_CLICK, 4.5f, nullptr);
    EXPECT_NEAR(Left(a), 265, 1e-3);
    ASSERT_TRUE(AnimationOf(a)->Stop(YOM_ANIMATION_ALL));
    pageAnimation->Update(YOM_ANIMATION_ALL, 5, nullptr);
    EXPECT_NEAR(Left(a), 200, 1e-3);
    EXPECT_NEAR(Left(b), 450, 1e-3);
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 12, nullptr), YOM_ANIMATION_ENDED);
    EXPECT_NEAR(Left(b), 400, 1e-3);
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 13, nullptr), YOM_ANIMATION_IDLE);
}

TEST_F(PagePlaybackTest, ObjectsThatLeaveThePageAreLeftAlone)
{
    // Taken out while playing: it keeps the pose it had, and plays on once
    // it is back.
    ASSERT_TRUE(layer->RemoveChild(a));
    pageAnimation->Update(YOM_ANIMATION_ALL, 1, nullptr);
    EXPECT_NEAR(Left(a), 295, 1e-3);
    EXPECT_NEAR(Left(b), 490, 1e-3);
    ASSERT_TRUE(layer->AppendChild(a));
    pageAnimation->Update(YOM_ANIMATION_ALL, 2, nullptr);
    EXPECT_NEAR(Left(a), 280, 1e-3);

    // Into a group: no longer an object of the layer, so the page leaves it.
    YDKPtr<YOMObject> group;
    ASSERT_TRUE(layer->GroupObjects(List({a}), 0, &group));
    const float grouped = Left(a);
    pageAnimation->Update(YOM_ANIMATION_ALL, 3, nullptr);
    EXPECT_EQ(Left(a), grouped);

    // Removed and gone (the history let go of it too): the next frames
    // never reach it (the address sanitizer would tell).
    ASSERT_TRUE(layer->RemoveChild(b));
    document->ResetUndo();
    b.Release();
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 4, nullptr), YOM_ANIMATION_PLAYING);
    EXPECT_NEAR(Left(rect), 70, 1e-3);

    // The layer cleared, then the page: nothing left to play.
    ASSERT_TRUE(layer->RemoveAllChildren());
    document->ResetUndo();
    YOSRECT changed{1, 1, 1, 1};
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 5, &changed), YOM_ANIMATION_IDLE);
    EXPECT_EQ(changed.right, 0.0f);
    ASSERT_TRUE(layer->AppendChild(rect));
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 6, nullptr), YOM_ANIMATION_PLAYING);
    EXPECT_NEAR(Left(rect), 50, 1e-3);
    ASSERT_TRUE(page->RemoveAllChildren());
    document->ResetUndo();
    layer.Release();
    rect.Release();
    animation.Release();
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 7, nullptr), YOM_ANIMATION_IDLE);
}

TEST_F(PagePlaybackTest, ClosingTheDocumentLeavesThePagePlayingAlone)
{
    document.Release();
    EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 1, nullptr), YOM_ANIMATION_PLAYING);
    EXPECT_NEAR(Left(b), 490, 1e-3);
    // The page goes too; an object still held plays on its own.
    pageAnimation.Release();
    page.Release();
    layer.Release();
    EXPECT_EQ(animation->Update(YOM_ANIMATION_ALL, 2, nullptr), YOM_ANIMATION_PLAYING);
    EXPECT_NEAR(Left(rect), 90, 1e-3);
}

// A view that, at one object's redraw, takes another object out of the
// layer and lets every hold on it go.
class RemoveAtRedraw final : public YOSEventListenerCallback
{
public:
    RemoveAtRedraw(YOMDocument* document, YOMObject* trigger, YOMObject* layer, YDKPtr<YOMObject>& victim)
        : m_pDocument(document), m_pTrigger(trigger), m_pLayer(layer), m_victim(victim)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        EXPECT_TRUE(document->AddListener(m_listener));
    }
    ~RemoveAtRedraw() override { m_pDocument->RemoveListener(m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (m_victim.IsNull() || YOSEventGroup(id) != 0 || YOSEventCode(id) != 3 ||
            YOMEventValue(event, 1) != static_cast<void*>(m_pTrigger))
            return;
        EXPECT_TRUE(m_pLayer->RemoveChild(m_victim));
        m_pDocument->ResetUndo();
        m_victim.Release();
        ++removed;
    }
    int removed = 0;

private:
    YOMDocument* m_pDocument;
    YOMObject* m_pTrigger;
    YOMObject* m_pLayer;
    YDKPtr<YOMObject>& m_victim;
    YDKPtr<YOSEventListener> m_listener;
};

TEST_F(PagePlaybackTest, AViewRemovingObjectsWithinAFrame)
{
    // A later object goes while the first is drawn: the frame goes on
    // without it.
    {
        RemoveAtRedraw view(document, rect, layer, b);
        EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 1, nullptr), YOM_ANIMATION_PLAYING);
        EXPECT_EQ(view.removed, 1);
    }
    EXPECT_NEAR(Left(rect), 100, 1e-3);
    EXPECT_NEAR(Left(a), 290, 1e-3);
    // The object drawn goes itself: the frame starts over, the others
    // stand where this time puts them.
    {
        YDKPtr<YOMObject> drawn = a;
        RemoveAtRedraw view(document, a, layer, drawn);
        EXPECT_EQ(pageAnimation->Update(YOM_ANIMATION_ALL, 2, nullptr), YOM_ANIMATION_PLAYING);
        EXPECT_EQ(view.removed, 1);
    }
    EXPECT_NEAR(Left(rect), 90, 1e-3);
    EXPECT_NEAR(Left(a), 280, 1e-3);
    EXPECT_EQ(layer->GetChildCount(), 1u);
}
} // namespace
