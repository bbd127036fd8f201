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
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(rect->Clone(&copy));
    YDKPtr<YOMObject> copied;
    copy->QueryInterface(IID_YOMObject, copied.Receive());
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
