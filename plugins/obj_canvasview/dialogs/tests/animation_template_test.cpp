// Applying an animation template to an object of a 1366 x 768 page: the
// names it makes unique, the start places off the page, opacity and size
// fitted to the object, where a trigger goes, the metadata the page view
// plays, and what removal takes away.
#include <cmath>

#include "AnimationTestSupport.h"
#include "YOMPastePlacement.h"

namespace
{
using namespace animationtest;

// These tests call the rules directly, without a dialog, so each can look at the single step or
// object that a rule has changed.
class AnimationRules : public AnimationTest
{
protected:
    // Applies the template page to the object of the page.
    static bool Apply(YOMObject* object, YOMObject* page, YOMObject* templatePage, YSAAnimateOn on,
                      YOMObject* trigger = nullptr, YOMObject* preview = nullptr)
    {
        // A null trigger means that none was chosen, and a null preview page that the object is on
        // a real page. The template page may be null as well, which the rules answer with false.
        YSA_ANIMATION_CHOICE choice;
        choice.templatePage = templatePage;
        choice.animateOn = on;
        choice.trigger = trigger;
        choice.previewPage = preview;
        choice.source = L"test.ink";
        return YSASetAnimationOnObject(object, page, choice);
    }
    static YDKPtr<YOMObject> TriggerOf(YOMObject* templatePage, uint32_t index = 0)
    {
        // Child 0 of the template's layer is the target, so trigger 0 is child 1. The index is not
        // checked and has to be below the number of triggers in the spec.
        return YOMChildrenOf(Layer(templatePage))[1 + index];
    }
};

// The readers report failure and leave the caller's value alone, so a caller can set a default
// first and keep it when the attribute is missing or malformed.
TEST_F(AnimationRules, AttributesThatDoNotParseCountAsAbsent)
{
    struct Case
    {
        const wchar_t* text;
        bool hex;
        bool hexOk;
        uint32_t hexValue;
        bool decimalOk;
        uint32_t decimalValue;
    };
    // The whole text has to be a number: "12a" is 0x12A in hexadecimal but no decimal, as nothing
    // is cut off at the letter. Blanks around the digits are allowed and a sign is not. 1FFFFFFFF
    // needs 33 bits and 4294967296 is 2 to the 32nd, one more than a uint32_t holds.
    const Case cases[] = {
        {L"1F", true, true, 0x1F, false, 0},   {L"0x100", true, true, 0x100, false, 0},
        {L"12", true, true, 0x12, true, 12},   {L" 7 ", true, true, 7, true, 7},
        {L"zz", true, false, 0, false, 0},     {L"", true, false, 0, false, 0},
        {L"-1", true, false, 0, false, 0},     {L"1FFFFFFFF", true, false, 0, false, 0},
        {L"12a", true, true, 0x12A, false, 0}, {L"4294967296", true, false, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOSXMLElement> element = Xml(std::wstring(L"<E V=\"") + c.text + L"\"/>", L"E");
        ASSERT_FALSE(element.IsNull());
        // A marker that none of the cases yields, so a failed read that still wrote something,
        // even 0, would be noticed.
        uint32_t value = 0xDEAD;
        EXPECT_EQ(YSAReadHexAttribute(element, L"V", L"t.ink", &value), c.hexOk) << YDKToUTF8(c.text);
        EXPECT_EQ(value, c.hexOk ? c.hexValue : 0xDEADu) << YDKToUTF8(c.text);
        // Set again because the hexadecimal read may have succeeded and replaced the marker.
        value = 0xDEAD;
        EXPECT_EQ(YSAReadDecimalAttribute(element, L"V", L"t.ink", &value), c.decimalOk) << YDKToUTF8(c.text);
        EXPECT_EQ(value, c.decimalOk ? c.decimalValue : 0xDEADu) << YDKToUTF8(c.text);
    }
    // The decimal sign is a point whatever the locale, so "0,5" is refused, and 1e999 is refused
    // because it lies beyond the range of a float.
    const std::pair<const wchar_t*, bool> fractions[] = {
        {L"0.500000", true}, {L"2", true}, {L"x", false}, {L"0,5", false}, {L"1e999", false}, {L"", false}};
    for (const auto& f : fractions)
    {
        float value = -1;
        EXPECT_EQ(YSAReadFractionAttribute(Xml(std::wstring(L"<E V=\"") + f.first + L"\"/>", L"E"), L"V", L"t.ink",
                                           &value),
                  f.second)
            << YDKToUTF8(f.first);
    }
    // A missing attribute ends like an unreadable one: false, with the 5 still in place.
    uint32_t missing = 5;
    EXPECT_FALSE(YSAReadHexAttribute(Xml(L"<E/>", L"E"), L"V", L"t.ink", &missing));
    EXPECT_EQ(missing, 5u);
}

// A mask matches an object if it contains the object's type. For a group it matches by the group
// bit 0x100 or by the type of a child, and an empty mask matches nothing.
TEST_F(AnimationRules, TypeMasksHideTemplatesFromObjectsAndGroups)
{
    YDKPtr<YOMObject> rect = Rect(0, 0, 10, 10);
    YDKPtr<YOMObject> inner = Rect(20, 0, 30, 10);
    YDKPtr<YOMObject> group = Group({inner.Get()});
    const uint32_t type = rect->GetType();
    EXPECT_FALSE(MatchesObjectTypes(0, rect));
    EXPECT_TRUE(MatchesObjectTypes(type, rect));
    // The low byte without the object's own type: a type of 0x01 would give 0xFE. Cutting at 0xFF
    // also keeps the group bit out, so the last check on the group tests its child and nothing
    // else.
    EXPECT_FALSE(MatchesObjectTypes(~type & 0xFF, rect));
    EXPECT_TRUE(MatchesObjectTypes(type, group)) << "a child of the group's type";
    EXPECT_TRUE(MatchesObjectTypes(0x100, group));
    EXPECT_FALSE(MatchesObjectTypes(0x100, rect));
    EXPECT_FALSE(MatchesObjectTypes(~type & 0xFF, group));
}

// Objects and triggers are linked by name, so a name that occurs twice on a page would make the
// link ambiguous. Generated names have the form base, object id, counter.
TEST_F(AnimationRules, NamesAreMadeUniqueFromObjectOrFromTheirOwn)
{
    YDKPtr<YOMObject> unnamed = Rect(0, 0, 10, 10);
    YDKPtr<YOMObject> twinA = Rect(20, 0, 30, 10);
    YDKPtr<YOMObject> twinB = Rect(40, 0, 50, 10);
    YDKPtr<YOMObject> solo = Rect(60, 0, 70, 10);
    YDKPtr<YOMObject> crowded = Rect(80, 0, 90, 10);
    YDKPtr<YOMObject> squatter = Rect(100, 0, 110, 10);
    SetText(twinA, L"OBJECT_NAME", L"Box");
    SetText(twinB, L"OBJECT_NAME", L"Box");
    SetText(solo, L"OBJECT_NAME", L"Solo");
    const std::wstring crowdedId = std::to_wstring(crowded->GetId());
    // Takes the first name that would be generated for the crowded object, so its counter has to
    // go on to 2.
    SetText(squatter, L"OBJECT_NAME", L"Object_" + crowdedId + L"_1");
    YDKPtr<YOMPage> page =
        Page({unnamed.Get(), twinA.Get(), twinB.Get(), solo.Get(), crowded.Get(), squatter.Get()});
    // An object without a name is not unique either, which makes the call below give it one.
    EXPECT_FALSE(IsObjectNameUnique(unnamed, page));
    EXPECT_FALSE(IsObjectNameUnique(twinA, page));
    EXPECT_TRUE(IsObjectNameUnique(solo, page));
    EnsureUniqueObjectName(unnamed, page, nullptr);
    // The order matters for the twins: renaming the first leaves the second as the sole "Box", so
    // the second can keep its name.
    EnsureUniqueObjectName(twinA, page, nullptr);
    EnsureUniqueObjectName(solo, page, nullptr);
    EnsureUniqueObjectName(crowded, page, nullptr);
    EXPECT_EQ(Text(unnamed, L"OBJECT_NAME"), L"Object_" + std::to_wstring(unnamed->GetId()) + L"_1");
    EXPECT_EQ(Text(twinA, L"OBJECT_NAME"), L"Object_" + std::to_wstring(twinA->GetId()) + L"_1");
    EXPECT_EQ(Text(twinB, L"OBJECT_NAME"), L"Box") << "now unique";
    EXPECT_EQ(Text(solo, L"OBJECT_NAME"), L"Solo");
    EXPECT_EQ(Text(crowded, L"OBJECT_NAME"), L"Object_" + crowdedId + L"_2");
    // An unchanged copy is another object although it compares equal.
    YDKPtr<YOMObject> copy = YSACloneObject(solo);
    Layer(page)->AppendChild(copy);
    EXPECT_FALSE(IsObjectNameUnique(solo, page));

    // Triggers: a taken name is numbered from its own, none from "Trigger".
    TemplateSpec spec;
    spec.settings = L"<TRIGGER PERMISSIONS=\"2\"/>";
    spec.click = {Motion()};
    // The second trigger has no name, so its generated one has to start from the plain word.
    spec.triggers = {{L"Trigger_Button", L"Button"}, {L"", L"Plain"}};
    YDKPtr<YOMPage> templatePage = TemplatePage(spec);
    YDKPtr<YOMObject> first = Rect(200, 200, 300, 300);
    YDKPtr<YOMObject> second = Rect(400, 200, 500, 300);
    YDKPtr<YOMObject> third = Rect(600, 200, 700, 300);
    YDKPtr<YOMPage> target = Page({first.Get(), second.Get(), third.Get()});
    // The same template is used for each object. The first trigger may keep its template name,
    // while the second finds it taken on the page.
    ASSERT_TRUE(Apply(first, target, templatePage, YSAAnimateOn::Click, TriggerOf(templatePage)));
    ASSERT_TRUE(Apply(second, target, templatePage, YSAAnimateOn::Click, TriggerOf(templatePage)));
    ASSERT_TRUE(Apply(third, target, templatePage, YSAAnimateOn::Click, TriggerOf(templatePage, 1)));
    const std::vector<YDKPtr<YOMObject>> objects = YOMChildrenOf(Layer(target));
    // Three objects and three triggers. Triggers are appended in the order of the calls, so the
    // one at index 3 belongs to the first object, and so on.
    ASSERT_EQ(objects.size(), 6u);
    EXPECT_EQ(Text(objects[3], L"OBJECT_NAME"), L"Trigger_Button");
    EXPECT_EQ(Text(objects[4], L"OBJECT_NAME"),
              L"Trigger_Button_" + std::to_wstring(objects[4]->GetId()) + L"_1");
    EXPECT_EQ(Text(objects[5], L"OBJECT_NAME"), L"Trigger_" + std::to_wstring(objects[5]->GetId()) + L"_1");
    // Both directions of the link have to carry the names after renaming; the template's own name
    // would lead to the first object's trigger.
    EXPECT_EQ(Text(second, L"ANIMATES"), Text(objects[4], L"OBJECT_NAME"));
    EXPECT_EQ(Text(objects[4], L"ANIMATES"), Text(second, L"OBJECT_NAME"));
}

// Every start place, for a turned object with a drawn outline and without.
TEST_F(AnimationRules, StartPlacesLieOffThePageByTheTurnedSize)
{
    // The turned size is what must disappear from the page. For 30 degrees the 200 x 100 object
    // needs 223.2 x 186.6, and with its unturned size a corner could remain nearer to the page
    // than intended.
    const float angle = 30.0f;
    const float radians = angle * float(M_PI) / 180.0f;
    // 200 x 100 turned by 30 degrees.
    const float w = 200 * std::cos(radians) + 100 * std::sin(radians);
    const float h = 200 * std::sin(radians) + 100 * std::cos(radians);
    struct Case
    {
        const wchar_t* location;
        bool pen; // a visible outline of width 6: the margin is 7, else 4
        YOSRECT expected;
        // The bits of the step's flags that the place takes away; the corners and ORIGIN take
        // none.
        uint32_t cleared;
    };
    // Half the outline width plus 4, so 3 + 4 for the outline of 6, and 4 alone if the outline is
    // fully transparent.
    const float m = 7, n = 4;
    // The gap to the page is 35: edges at -35, at 1366 + 35 = 1401 and at 768 + 35 = 803. On the
    // axis that is not left, the object keeps its unturned extent plus the margin. OFFSCREEN_LEFT
    // with outline thus spans x from -258.2 to -35 and y from 293 to 407.
    const Case cases[] = {
        {L"OFFSCREEN_BOTTOM", true, {400 - m, 803, 600 + m, 803 + h}, 0x80000},
        {L"OFFSCREEN_LEFT", true, {-35 - w, 300 - m, -35, 400 + m}, 0x10000},
        {L"OFFSCREEN_LEFT", false, {-35 - w, 300 - n, -35, 400 + n}, 0x10000},
        {L"OFFSCREEN_RIGHT", true, {1401, 300 - m, 1401 + w, 400 + m}, 0x80000},
        {L"OFFSCREEN_TOP", true, {400 - m, -35 - h, 600 + m, -35}, 0x40000},
        {L"OFFSCREEN_TOP", false, {400 - n, -35 - h, 600 + n, -35}, 0x40000},
        {L"OFFSCREEN_BOTTOM_LEFT", true, {-35 - w, 803, -35, 803 + h}, 0},
        {L"OFFSCREEN_BOTTOM_RIGHT", true, {1401, 803, 1401 + w, 803 + h}, 0},
        {L"OFFSCREEN_TOP_LEFT", true, {-35 - w, -35 - h, -35, -35}, 0},
        {L"OFFSCREEN_TOP_RIGHT", true, {1401, -35 - h, 1401 + w, -35}, 0},
        {L"ORIGIN", true, {10, 20, 110, 70}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.location) + (c.pen ? " with outline" : " without"));
        TemplateSpec spec;
        spec.settings = std::wstring(L"<POSITION SET=\"1\" INDEX=\"0\" LOCATION=\"") + c.location + L"\"/>";
        YDKPtr<YOMObject> target = Target(spec);
        // The step is worked out the same way in both rounds; the difference is whether the object
        // itself goes to the start place.
        for (bool move : {false, true})
        {
            YDKPtr<YOMObject> object = Rect(400, 300, 600, 400, 0xFF2060C0u, angle, 6.0f,
                                            c.pen ? 0xFF000000u : 0x00000000u);
            YDKPtr<YOMPage> page = Page({object.Get()});
            // What the object was: only ORIGIN reads it.
            YDKPtr<YOMObject> before = Rect(10, 20, 110, 70);
            YOM_TRANSITION step = Motion();
            // The four bits are all set beforehand, so a bit that a place clears is visible and so
            // is one it clears wrongly.
            step.flags = 0xF0000;
            ASSERT_TRUE(ApplyPositionStep(step, 0, target, object, page, before, move, L"t.ink"));
            // At this stage the step holds the centre of the start rectangle, x as a float in the
            // parameter word and y in the value. For OFFSCREEN_LEFT with outline that is (-146.6,
            // 350).
            EXPECT_TRUE(Near(YOMTransitionFloat(step.parameter), (c.expected.left + c.expected.right) / 2));
            EXPECT_TRUE(Near(step.value, (c.expected.top + c.expected.bottom) / 2));
            EXPECT_EQ(step.flags, 0xF0000u & ~c.cleared);
            float angleAfter = 0;
            YOSRECT after{};
            object->GetBounds(&after.left, &after.top, &after.right, &after.bottom, &angleAfter);
            // A moved object takes on the start rectangle with its size and still has its angle;
            // otherwise it stays where it was.
            const YOSRECT expected = move ? c.expected : YOSRECT{400, 300, 600, 400};
            EXPECT_TRUE(Near(after, expected)) << Show(after) << " move " << move;
            EXPECT_TRUE(Near(angleAfter, angle));
            // Another index or set: no element applies.
            YOM_TRANSITION other = Motion(1.0f, 7);
            EXPECT_FALSE(ApplyPositionStep(other, 0, target, object, page, before, move, L"t.ink"));
            // The step's set is right but no POSITION element has index 1, so the function returns
            // false.
            EXPECT_FALSE(ApplyPositionStep(step, 1, target, object, page, before, move, L"t.ink"));
        }
    }
}

TEST_F(AnimationRules, AClickTemplateMovesTheObjectAnAppearTemplateDoesNot)
{
    TemplateSpec spec;
    spec.settings = L"<POSITION SET=\"1\" INDEX=\"0\" LOCATION=\"OFFSCREEN_TOP\"/>";
    spec.show = {Motion()};
    spec.click = {Motion()};
    YDKPtr<YOMPage> templatePage = TemplatePage(spec);
    // No visible outline: the margin is 4.
    const YOSRECT rest{400, 300, 600, 400};
    // 200 wide plus 4 on either side, and 100 high ending 35 above the page: from -135 to -35.
    const YOSRECT off{396, -135, 604, -35};
    for (YSAAnimateOn on : {YSAAnimateOn::Appear, YSAAnimateOn::Click})
    {
        const bool click = on == YSAAnimateOn::Click;
        SCOPED_TRACE(click ? "click" : "appear");
        YDKPtr<YOMObject> object = Rect(rest.left, rest.top, rest.right, rest.bottom, 0xFF2060C0u, 0, 2, 0);
        YDKPtr<YOMPage> page = Page({object.Get()});
        ASSERT_TRUE(Apply(object, page, templatePage, on));
        const YOSRECT now = Bounds(object);
        EXPECT_TRUE(Near(now, click ? off : rest)) << Show(now);
        const std::vector<YOM_TRANSITION> steps = Steps(object, click ? YOM_ANIMATION_ON_CLICK : YOM_ANIMATION_ON_SHOW);
        ASSERT_EQ(steps.size(), 1u);
        // The template has steps of both kinds, but just the chosen kind may reach the object.
        EXPECT_EQ(Steps(object, click ? YOM_ANIMATION_ON_SHOW : YOM_ANIMATION_ON_CLICK).size(), 0u);
        // The model starts a motion at the object's first corner: the start
        // rectangle's, the object being as large as it rests.
        const float width = now.right - now.left;
        const float height = now.bottom - now.top;
        // Applying turns the centre (500, -85) into a corner, using the size the object has
        // afterwards. On appear it is still 200 wide and x is 400; on click it has become 208 wide
        // and x is 396. The height is 100 both times, so y is -135.
        EXPECT_TRUE(Near(YOMTransitionFloat(steps[0].parameter), (off.left + off.right) / 2 - width / 2));
        EXPECT_TRUE(Near(steps[0].value, (off.top + off.bottom) / 2 - height / 2));
        EXPECT_EQ(Has(object, L"ONCLICK"), click);
        EXPECT_EQ(Has(object, L"ANIMAITION_INDEX"), click);
    }
}

// ORIGIN puts the object's own opacity into the step with that index, while a step without the
// attribute keeps the template's value.
TEST_F(AnimationRules, OpacityComesFromTheObjectForOrigin)
{
    struct Case
    {
        const wchar_t* settings;
        uint32_t first, second; // the steps' opacity
        // After applying, the object has the opacity of its last step, so it rests as the
        // animation leaves it. With ORIGIN on the first step alone, the object at 200 therefore
        // ends at 255.
        uint32_t rests;         // the object's
    };
    const Case cases[] = {
        {L"<TRANSPARENCY SET=\"2\" INDEX=\"1\" TRANSPARENCY=\"ORIGIN\"/>", 0, 200, 200},
        {L"<TRANSPARENCY SET=\"2\" INDEX=\"1\"/>", 0, 255, 255},
        {L"<TRANSPARENCY SET=\"2\" INDEX=\"0\" TRANSPARENCY=\"ORIGIN\"/>", 200, 255, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.settings));
        TemplateSpec spec;
        spec.settings = c.settings;
        spec.show = {Fade(0), Fade(255, 0.0f)};
        YDKPtr<YOMObject> object = Rect(400, 300, 600, 400);
        // 200 differs from both template values, 0 and 255, so each result shows where it came
        // from.
        object->SetAlpha(200);
        YDKPtr<YOMPage> page = Page({object.Get()});
        ASSERT_TRUE(Apply(object, page, TemplatePage(spec), YSAAnimateOn::Appear));
        const std::vector<YOM_TRANSITION> steps = Steps(object, YOM_ANIMATION_ON_SHOW);
        ASSERT_EQ(steps.size(), 2u);
        // The opacity is the low byte of the parameter word, so the rest is masked out.
        EXPECT_EQ(steps[0].parameter & 0xFF, c.first);
        EXPECT_EQ(steps[1].parameter & 0xFF, c.second);
        EXPECT_EQ(object->GetAlpha(), c.rests);
    }
}

// A template states a scale as a factor, and the object needs a size. The first part tests that
// conversion, the second how a finished step is carried out on the object.
TEST_F(AnimationRules, ScaleFitsTheSizeAndScalingKeepsTheCentre)
{
    TemplateSpec spec;
    spec.settings = L"<SCALE SET=\"3\" INDEX=\"0\" SCALE=\"0.500000\"/><SCALE SET=\"3\" INDEX=\"1\" SCALE=\"x\"/>";
    YDKPtr<YOMObject> target = Target(spec);
    // 200 x 100, so the factor 0.5 has to become the size 100 x 50 in the step. The factor itself
    // is returned separately.
    YDKPtr<YOMObject> before = Rect(100, 100, 300, 200);
    YOM_TRANSITION step = Scale(1.0f);
    float factor = 0;
    ASSERT_TRUE(ApplyScaleStep(step, 0, target, before, L"t.ink", &factor));
    EXPECT_FLOAT_EQ(YOMTransitionFloat(step.parameter), 100.0f);
    EXPECT_FLOAT_EQ(step.value, 50.0f);
    EXPECT_FLOAT_EQ(factor, 0.5f);
    // "x" is no factor: the step keeps its words.
    YOM_TRANSITION unparsed = Scale(1.0f);
    EXPECT_FALSE(ApplyScaleStep(unparsed, 1, target, before, L"t.ink", &factor));
    EXPECT_FLOAT_EQ(YOMTransitionFloat(unparsed.parameter), 1.0f);

    struct Case
    {
        uint32_t flags;
        float a, b;
        YOSRECT expected;
    };
    // The object now (0, 0)-(400, 200); before (100, 100)-(300, 200).
    const Case cases[] = {
        {0x2, 0.5f, 0.5f, {150, 125, 250, 175}},
        {0x4, 0.5f, 0.5f, {100, 50, 300, 150}},
        {0x6, 0.5f, 0.5f, {150, 125, 250, 175}},
        {0x0, 120.0f, 60.0f, {0, 0, 120, 60}},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOMObject> object = Rect(0, 0, 400, 200);
        YOM_TRANSITION r = Scale(1.0f, c.flags);
        // The parameter is an integer word that carries the float's bits, so the first number goes
        // through a conversion while the second is a float field.
        r.parameter = YOMTransitionWord(c.a);
        r.value = c.b;
        ApplyScaleAboutCentre(r, object, before);
        EXPECT_TRUE(Near(Bounds(object), c.expected)) << "flags " << c.flags << " " << Show(Bounds(object));
    }
}

TEST_F(AnimationRules, TriggersGoWhereThePositionBitsSay)
{
    // The object (600, 300)-(700, 400), centre (650, 350); the trigger 40 x 20.
    struct Case
    {
        const wchar_t* trigger;
        float left, top; // < -999: stays
    };
    // Marks the cases in which the trigger must not move; the comparison is with -999, so no exact
    // float equality is needed.
    const float stays = -1000;
    // POSITION is hexadecimal. 1, 2, 4 and 8 are the page's bottom, left, right and top, 3 units
    // from the edge: 768 - 3 - 20 = 745 and 1366 - 3 - 40 = 1323. With one of them set, the other
    // axis is centred on the object, 650 - 20 = 630 or 350 - 10 = 340. 20 puts the trigger against
    // the object's left side, 600 - 40 = 560.
    const Case cases[] = {
        {L"PERMISSIONS=\"2\" POSITION=\"3\"", 3, 745},     {L"PERMISSIONS=\"2\" POSITION=\"5\"", 1323, 745},
        {L"PERMISSIONS=\"2\" POSITION=\"A\"", 3, 3},       {L"PERMISSIONS=\"2\" POSITION=\"C\"", 1323, 3},
        {L"PERMISSIONS=\"2\" POSITION=\"1\"", 630, 745},   {L"PERMISSIONS=\"2\" POSITION=\"2\"", 3, 340},
        {L"PERMISSIONS=\"2\" POSITION=\"4\"", 1323, 340},  {L"PERMISSIONS=\"2\" POSITION=\"8\"", 630, 3},
        {L"PERMISSIONS=\"3\" POSITION=\"10\"", 630, 400},  {L"PERMISSIONS=\"3\" POSITION=\"20\"", 560, 340},
        {L"PERMISSIONS=\"3\" POSITION=\"40\"", 700, 340},  {L"PERMISSIONS=\"3\" POSITION=\"80\"", 630, 300},
        {L"PERMISSIONS=\"3\" POSITION=\"300\"", stays, 0}, {L"PERMISSIONS=\"1\" POSITION=\"3\"", stays, 0},
        {L"PERMISSIONS=\"2\"", stays, 0},                  {L"PERMISSIONS=\"zz\" POSITION=\"3\"", stays, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.trigger));
        TemplateSpec spec;
        spec.settings = std::wstring(L"<TRIGGER ") + c.trigger + L"/>";
        YDKPtr<YOMObject> target = Target(spec);
        YDKPtr<YOMObject> object = Rect(600, 300, 700, 400);
        YDKPtr<YOMPage> page = Page({object.Get()});
        // 40 x 20 at a spot that none of the placed cases leads to, so a trigger that stayed is
        // told from one that was placed.
        YDKPtr<YOMObject> trigger = Rect(10, 10, 50, 30);
        PlaceTrigger(trigger, target, object, page, L"t.ink");
        const YOSRECT expected =
            c.left < -999 ? YOSRECT{10, 10, 50, 30} : YOSRECT{c.left, c.top, c.left + 40, c.top + 20};
        EXPECT_TRUE(Near(Bounds(trigger), expected)) << Show(Bounds(trigger));
    }
}

// Follows one object through an appear animation, a click animation in its stead and the removal,
// and reads the metadata raw, as it is stored.
TEST_F(AnimationRules, AClickTemplateWritesWhatThePageViewPlays)
{
    TemplateSpec spec;
    // Two POSITION elements for the two click steps: the first starts beyond the left edge and the
    // second returns to the object's former place.
    spec.settings = L"<TRIGGER PERMISSIONS=\"2\" POSITION=\"40\"/><POSITION SET=\"1\" INDEX=\"0\" "
                    L"LOCATION=\"OFFSCREEN_LEFT\"/><POSITION SET=\"1\" INDEX=\"1\" LOCATION=\"ORIGIN\"/>";
    spec.show = {Fade(0)};
    spec.click = {Motion(), Motion(0.0f)};
    spec.guid = L"{0BD31B8C-1187-42C9-A502-EC66F7311AFC}";
    spec.triggers = {{L"Trigger_Button", L"Button"}};
    YDKPtr<YOMPage> templatePage = TemplatePage(spec);
    YDKPtr<YOMObject> target = YSATemplateTarget(templatePage);
    // Set on the target after the template page was built, to see that applying copies these keys
    // to the object along with the guid.
    SetText(target, L"LOCKED", L"1");
    SetText(target, L"ANIMATION_INK_VERSION", L"1");
    YDKPtr<YOMObject> object = Rect(400, 300, 600, 400);
    YDKPtr<YOMPage> page = Page({object.Get()});
    YDKPtr<YOMDocument> document = DocumentOf(page);

    // First an appear animation; the click template replaces it whole.
    ASSERT_TRUE(Apply(object, page, templatePage, YSAAnimateOn::Appear, TriggerOf(templatePage)));
    EXPECT_EQ(Steps(object, YOM_ANIMATION_ON_SHOW).size(), 1u);
    EXPECT_EQ(Layer(page)->GetChildCount(), 1u) << "no trigger for an appear animation";
    // Applying clears what was there before, so the step from the appear animation must be gone,
    // not joined by the new ones.
    ASSERT_TRUE(Apply(object, page, templatePage, YSAAnimateOn::Click, TriggerOf(templatePage)));
    EXPECT_EQ(Steps(object, YOM_ANIMATION_ON_SHOW).size(), 0u);
    EXPECT_EQ(Steps(object, YOM_ANIMATION_ON_CLICK).size(), 2u);
    EXPECT_TRUE(Near(Bounds(object), YOSRECT{400, 300, 600, 400})) << "back at its place by ORIGIN";

    ASSERT_EQ(Layer(page)->GetChildCount(), 2u);
    YDKPtr<YOMObject> trigger = YOMChildrenOf(Layer(page))[1];
    const std::wstring name = Text(object, L"OBJECT_NAME");
    EXPECT_EQ(name, L"Object_" + std::to_wstring(object->GetId()) + L"_1");
    EXPECT_EQ(Text(object, L"ONCLICK"), L"ANIMATION");
    EXPECT_EQ(Text(trigger, L"ONCLICK"), L"ANIMATION");
    // The link runs both ways: the object names its trigger and the trigger names the object. Both
    // carry the click feature.
    EXPECT_EQ(Text(object, L"ANIMATES"), L"Trigger_Button");
    EXPECT_EQ(Text(trigger, L"ANIMATES"), name);
    // The trigger of 120 x 48 starts at the object's right edge, x = 600, and is centred on its
    // height: 350 - 24 = 326.
    EXPECT_TRUE(Near(Bounds(trigger), YOSRECT{600, 326, 720, 374})) << "just right of the object";
    // The kinds a click plays, as the page view reads them.
    YDKPtr<YOSObject> kinds;
    ASSERT_TRUE(object->GetMetadata(L"ANIMATION", &kinds));
    std::vector<int32_t> values;
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(YOMAs<YOSList>(kinds)))
    {
        YDKPtr<YOSData> data = YOMAs<YOSData>(item);
        int32_t value = 0;
        // The size is asserted before the copy, which would otherwise read past the end of a
        // shorter item. The bytes are copied because the data has no type or alignment of its own.
        ASSERT_EQ(data->GetSize(), 4u);
        std::memcpy(&value, data->GetData(), 4);
        values.push_back(value);
    }
    EXPECT_EQ(values, (std::vector<int32_t>{4, 8}));
    YDKPtr<YOSObject> index;
    ASSERT_TRUE(object->GetMetadata(L"ANIMAITION_INDEX", &index));
    YDKPtr<YOSData> indexData = YOMAs<YOSData>(index);
    int32_t indexValue = 0;
    ASSERT_EQ(indexData->GetSize(), 4u);
    std::memcpy(&indexValue, indexData->GetData(), 4);
    EXPECT_EQ(indexValue, 1);
    EXPECT_EQ(Text(object, L"ANIMATION_GUID"), spec.guid);
    EXPECT_EQ(Text(object, L"LOCKED"), L"1");
    EXPECT_EQ(Text(object, L"ANIMATION_INK_VERSION"), L"1");

    // Removal with the trigger: every animation key and the trigger go; a
    // click of another feature stays.
    ClearObjectAnimation(object, page, true);
    EXPECT_EQ(Layer(page)->GetChildCount(), 1u);
    for (const wchar_t* key :
         {L"ANIMATION", L"ANIMATES", L"ANIMATION_GUID", L"ANIMATION_INK_VERSION", L"ANIMAITION_INDEX", L"ONCLICK"})
        EXPECT_FALSE(Has(object, key)) << YDKToUTF8(key);
    EXPECT_EQ(Animation(object)->GetCount(YOM_ANIMATION_ALL), 0u);
    // The object is bare again at this point, and the appear animation writes no click feature, so
    // the text set next is the one that removal meets.
    ASSERT_TRUE(Apply(object, page, templatePage, YSAAnimateOn::Appear));
    SetText(object, L"ONCLICK", L"HYPERLINK");
    ClearObjectAnimation(object, page, true);
    EXPECT_EQ(Text(object, L"ONCLICK"), L"HYPERLINK");
    EXPECT_EQ(Animation(object)->GetCount(YOM_ANIMATION_ALL), 0u);
}

// Whether the trigger goes on the page and whether the object is linked to it are two questions:
// the preview page answers no to the first, permission 1 answers no to both.
TEST_F(AnimationRules, NoTriggerOnThePreviewPageOrWithPermissionsOne)
{
    for (const wchar_t* permissions : {L"1", L"2"})
    {
        TemplateSpec spec;
        spec.settings = std::wstring(L"<TRIGGER PERMISSIONS=\"") + permissions + L"\" POSITION=\"3\"/>";
        spec.click = {Motion()};
        spec.triggers = {{L"Trigger_Star", L"Star"}};
        YDKPtr<YOMPage> templatePage = TemplatePage(spec);
        YDKPtr<YOMObject> object = Rect(400, 300, 600, 400);
        YDKPtr<YOMPage> page = Page({object.Get()});
        const bool allowed = permissions[0] == L'2';
        // The preview page itself: named, but no trigger added.
        ASSERT_TRUE(Apply(object, page, templatePage, YSAAnimateOn::Click, TriggerOf(templatePage), page));
        EXPECT_EQ(Layer(page)->GetChildCount(), 1u);
        // With permission 2 the link is written even though the trigger itself was left out.
        EXPECT_EQ(Has(object, L"ANIMATES"), allowed);
        ASSERT_TRUE(Apply(object, page, templatePage, YSAAnimateOn::Click, TriggerOf(templatePage)));
        // The second call clears the first animation, so the page ends with the object and a
        // single trigger, or with the object alone.
        EXPECT_EQ(Layer(page)->GetChildCount(), allowed ? 2u : 1u) << YDKToUTF8(permissions);
        EXPECT_EQ(Has(object, L"ANIMATES"), allowed);
    }
}

// A failed precondition has to be found before anything is cleared, otherwise a refused call would
// cost the object the animation it had.
TEST_F(AnimationRules, FailedPreconditionsStopAndATemplateWithoutTargetOnlyRemoves)
{
    YDKPtr<YOMObject> object = Rect(400, 300, 600, 400);
    YDKPtr<YOMPage> page = Page({object.Get()});
    TemplateSpec spec;
    spec.show = {Fade(0)};
    // Gives the object an animation that the calls below can lose or keep; without it the counts
    // would prove nothing.
    ASSERT_TRUE(Apply(object, page, TemplatePage(spec), YSAAnimateOn::Appear));
    ASSERT_EQ(Steps(object, YOM_ANIMATION_ON_SHOW).size(), 1u);
    EXPECT_FALSE(Apply(object, page, nullptr, YSAAnimateOn::Appear));
    EXPECT_EQ(Steps(object, YOM_ANIMATION_ON_SHOW).size(), 1u) << "nothing chosen: nothing removed";
    // The template is valid here, so the refusal can come from the missing way to play alone.
    EXPECT_FALSE(Apply(object, page, TemplatePage(spec), YSAAnimateOn::None));
    spec.target = false;
    // A missing target is no failure: the former animation is cleared, there is nothing to put in
    // its place, and the call returns true.
    EXPECT_TRUE(Apply(object, page, TemplatePage(spec), YSAAnimateOn::Appear));
    EXPECT_EQ(Animation(object)->GetCount(YOM_ANIMATION_ALL), 0u);
}
} // namespace
