// Hit codes at page points under a view transform, handles, the views'
// replacing of codes, the registries of draw flags and hit kinds, and text
// boxes laid out by the graphics plug-in.
#include <set>

#include "DrawTestSupport.h"

using namespace yomtest;

namespace
{
constexpr uint32_t kFill = 0xFF00FF00u;
constexpr uint32_t kLine = 0xFF000000u;

YOSGUID Guid(uint32_t n) { return YOSGUID{0x5A17E000u + n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, uint8_t(n)}}; }

// Replaces the code of one object with another in the hit-test event.
class Replacer final : public YOSEventListenerCallback
{
public:
    Replacer(YOMDocument* document, YOMObject* target, uint32_t code)
        : m_pDocument(document), m_pTarget(target), m_nCode(code)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        document->AddListener(m_listener);
    }
    ~Replacer() override { m_pDocument->RemoveListener(m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        const YOM_HIT_TEST_EVENT_RECORD* record = YOMHitTestEventRecord(event);
        if (record == nullptr)
            return;
        ++asked;
        lastMode = uint32_t(reinterpret_cast<uintptr_t>(YOMEventValue(event, 3)));
        if (YOMEventValue(event, 1) == m_pTarget && record->pass == YOM_DRAW_PASS_OBJECT)
            *record->code = m_nCode;
    }
    int asked = 0;
    uint32_t lastMode = 0;

private:
    YOMDocument* m_pDocument;
    YOMObject* m_pTarget;
    uint32_t m_nCode;
    YDKPtr<YOSEventListener> m_listener;
};
} // namespace

class HitTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        F()->CreateRectangle(nullptr, 20, 20, 120, 80, 0, 2, kLine, 0, kFill, 255, &a);
        F()->CreateRectangle(nullptr, 80, 50, 180, 110, 0, 2, kLine, 0, kFill, 255, &b);
        const YOSPOINT line[] = {{20, 200}, {180, 200}};
        F()->CreateStroke(nullptr, 20, 200, 180, 200, 0, line, 2, 2, kLine, 0, YOM_COLOR_NONE, 255, &stroke);
        F()->CreateRectangle(nullptr, 20, 250, 120, 300, 0, 2, kLine, 0, kFill, 255, &hidden);
        hidden->SetVisible(0);
        F()->CreateEllipse(nullptr, 220, 20, 320, 120, 0, 2, kLine, 0, YOM_COLOR_NONE, 255, &ring);
        F()->CreateRectangle(nullptr, 220, 150, 260, 190, 0, 2, kLine, 0, kFill, 255, &box);
        F()->CreateContainer(nullptr, List({ring.Get(), box.Get()}), &group);
        F()->CreateRectangle(nullptr, 220, 220, 320, 280, 30, 2, kLine, 0, kFill, 255, &turned);
        turned->SetSelected(1);
        layer = Layer({a, b, stroke, hidden, group, turned});
        F()->CreatePage(nullptr, 400, 400, 0xFFFFFFFFu, List({layer.Get()}), &page);
        document = Document({page.Get()});
        view = Scaling(2);
    }
    YOMObjectFactory* F() { return Factory(); }
    uint32_t Hit(float x, float y) { return layer->HitTest(x, y, 0, view); }

    YDKPtr<YOMObject> a, b, stroke, hidden, ring, box, group, turned, layer;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOSTransform> view;
};

TEST_F(HitTest, CodesOfTheLayerAtPoints)
{
    struct Case
    {
        const char* name;
        YOSPOINT at;
        uint32_t code;
    };
    const Case cases[] = {
        {"inside the first", {30, 30}, YOMMakeHitCode(1, 0, 0)},
        {"the topmost of two overlapping", {100, 60}, YOMMakeHitCode(1, 0, 1)},
        {"outside everything", {200, 5}, 0},
        // Half the width (1) plus 4 device pixels at scale 2 (2 units).
        {"thin stroke within its width and the tolerance", {100, 202.9f}, YOMMakeHitCode(1, 0, 2)},
        {"thin stroke beyond them", {100, 203.5f}, 0},
        {"invisible object", {50, 270}, 0},
        {"group: on its unfilled ellipse", {220.5f, 70}, YOMMakeHitCode(1, 0, 4)},
        {"group: inside the unfilled ellipse", {270, 70}, 0},
        {"group: its filled rectangle", {240, 170}, YOMMakeHitCode(1, 0, 4)},
        {"turned rectangle: centre", {270, 250}, YOMMakeHitCode(1, 0, 5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hit(c.at.x, c.at.y), c.code) << std::hex << Hit(c.at.x, c.at.y);
    }
    // The page answers through its layer: the layer's index, then the layer.
    EXPECT_EQ(page->HitTest(30, 30, 0, view), YOMMakeHitCode(1, 0, 0));
}

// What a fill colours: the inside of a closed shape without a fill of its
// own counts; an open stroke is still only its ink.
TEST_F(HitTest, TheAreaModeCountsTheInsideOfHollowShapes)
{
    const uint32_t area = YOM_HIT_MODE_AREA;
    EXPECT_EQ(layer->HitTest(270, 70, area, view), YOMMakeHitCode(1, 0, 4)) << "inside the unfilled ellipse";
    EXPECT_EQ(layer->HitTest(220.5f, 70, area, view), YOMMakeHitCode(1, 0, 4)) << "on its outline";
    EXPECT_EQ(layer->HitTest(100, 203.5f, area, view), 0u) << "beside the stroke";
    EXPECT_EQ(layer->HitTest(200, 5, area, view), 0u) << "outside everything";
    YDKPtr<YOMObject> hollow;
    F()->CreateRectangle(nullptr, 20, 320, 120, 380, 0, 2, kLine, 0, YOM_COLOR_NONE, 255, &hollow);
    ASSERT_TRUE(layer->AppendChild(hollow));
    EXPECT_EQ(layer->HitTest(70, 350, YOM_HIT_MODE_TOUCH, view), 0u) << "a click inside touches nothing";
    EXPECT_EQ(layer->HitTest(70, 350, area, view), YOMMakeHitCode(1, 0, 6)) << "a fill inside fills it";
}

TEST_F(HitTest, HandlesOfATurnedSelectedObject)
{
    YOSPOINT handles[YOM_HANDLE_COUNT];
    ASSERT_TRUE(turned->GetHandlePoints(view, handles));
    for (uint32_t i = 0; i < YOM_HANDLE_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        const uint32_t handle = i == 8 ? YOM_HANDLE_ROTATION : i;
        EXPECT_EQ(Hit(handles[i].x, handles[i].y), YOMMakeHitCode(YOM_HIT_HANDLE, handle, 5));
        // The object alone answers the handle as its own.
        EXPECT_EQ(turned->HitTest(handles[i].x, handles[i].y, 0, view),
                  YOMMakeHitCode(YOM_HIT_HANDLE, handle, YOM_HIT_CONTAINER));
    }
    // Corners turn about the centre; the rotation handle stands 20 device
    // pixels (10 units at scale 2) beyond the first edge's middle.
    const double r = 30 * 3.14159265358979323846 / 180;
    EXPECT_NEAR(handles[0].x, 270 + (-50) * std::cos(r) - (-30) * std::sin(r), 0.01);
    EXPECT_NEAR(handles[0].y, 250 + (-50) * std::sin(r) + (-30) * std::cos(r), 0.01);
    EXPECT_NEAR(std::hypot(handles[8].x - handles[1].x, handles[8].y - handles[1].y), 10.0, 0.01);
    EXPECT_NEAR(std::hypot(handles[8].x - 270, handles[8].y - 250), 40.0, 0.01);
    // Not selected: the same points are inside or nothing.
    turned->SetSelected(0);
    EXPECT_EQ(YOMHitKind(Hit(handles[8].x, handles[8].y)), YOM_HIT_NONE);
    EXPECT_EQ(YOMHitKind(Hit(handles[4].x, handles[4].y)), YOM_HIT_INSIDE);
}

TEST_F(HitTest, AGroupNamesItselfThenItsChildAtThePoint)
{
    const uint32_t code = Hit(240, 170);
    ASSERT_EQ(YOMHitChild(code), 4u);
    YDKPtr<YOMObject> found;
    ASSERT_TRUE(layer->GetObjectAt(240, 170, 0, view, &found));
    EXPECT_EQ(found->GetId(), group->GetId());
    YDKPtr<YOMObject> child;
    ASSERT_TRUE(found->GetObjectAt(240, 170, 0, view, &child));
    EXPECT_EQ(child->GetId(), box->GetId());
    EXPECT_EQ(found->HitTest(240, 170, 0, view), YOMMakeHitCode(1, 0, 1));
    EXPECT_FALSE(layer->GetObjectAt(200, 5, 0, view, &found));
    EXPECT_TRUE(found.IsNull());
    // Only selected objects count for GetSelectedObjectAt.
    EXPECT_FALSE(layer->GetSelectedObjectAt(30, 30, 0, view, &found));
    EXPECT_TRUE(layer->GetSelectedObjectAt(270, 250, 0, view, &found));
    EXPECT_EQ(found->GetId(), turned->GetId());
}

TEST_F(HitTest, AViewReplacesTheCodeWithARegisteredKind)
{
    const YOSGUID id = Guid(100);
    const uint32_t kind = F()->RegisterHitKind(&id);
    ASSERT_GE(kind, 3u);
    Replacer replacer(document, a, YOMMakeHitCode(kind, 0, YOM_HIT_CONTAINER));
    // Over the first object only: the view's kind with the child's index.
    EXPECT_EQ(layer->HitTest(30, 30, 1, view), YOMMakeHitCode(kind, 0, 0));
    EXPECT_EQ(replacer.lastMode, 1u);
    // Elsewhere the model's own code stands, though the view was asked.
    const int before = replacer.asked;
    EXPECT_EQ(Hit(150, 100), YOMMakeHitCode(1, 0, 1));
    EXPECT_GT(replacer.asked, before);
    // The view can turn a miss into a hit: the first object answers anywhere.
    EXPECT_EQ(YOMHitKind(Hit(390, 390)), kind);
}

TEST_F(HitTest, BadInputAnswersNothing)
{
    EXPECT_EQ(Hit(std::nanf(""), 30), 0u);
    EXPECT_EQ(Hit(30, INFINITY), 0u);
    EXPECT_EQ(layer->HitTest(30, 30, 0, Scaling(0)), 0u);
    YOSPOINT handles[YOM_HANDLE_COUNT];
    EXPECT_FALSE(turned->GetHandlePoints(Scaling(0), handles));
    YDKPtr<YOMObject> found;
    EXPECT_FALSE(layer->GetObjectAt(std::nanf(""), 0, 0, view, &found));
    // A null transform is one to one.
    EXPECT_EQ(layer->HitTest(30, 30, 0, nullptr), YOMMakeHitCode(1, 0, 0));
}

TEST_F(HitTest, RegistriesAnswerStableDistinctValuesUntilTheyRunOut)
{
    std::set<uint32_t> flags;
    for (uint32_t n = 0; n < 8; ++n)
    {
        const YOSGUID id = Guid(n);
        const uint32_t flag = F()->RegisterDrawFlag(&id);
        EXPECT_GE(flag, 0x00100000u);
        EXPECT_EQ(flag & (flag - 1), 0u) << std::hex << flag;
        EXPECT_EQ(F()->RegisterFlag(&id), flag);
        flags.insert(flag);
    }
    EXPECT_EQ(flags.size(), 8u);
    const YOSGUID ninth = Guid(8);
    EXPECT_EQ(F()->RegisterDrawFlag(&ninth), 0u);
    const YOSGUID first = Guid(0);
    EXPECT_EQ(F()->RegisterDrawFlag(&first), *flags.begin());
    EXPECT_EQ(F()->RegisterDrawFlag(nullptr), 0u);

    const YOSGUID k1 = Guid(201), k2 = Guid(202);
    const uint32_t kind1 = F()->RegisterHitKind(&k1), kind2 = F()->RegisterKind(&k2);
    EXPECT_GE(kind1, 3u);
    EXPECT_LE(kind2, 0xFFu);
    EXPECT_NE(kind1, kind2);
    EXPECT_EQ(F()->RegisterHitKind(&k1), kind1);
}

TEST_F(HitTest, TextBoxesKeepTheirWidthAndGrowToTheText)
{
    YDKPtr<YOMObject> object;
    ASSERT_TRUE(F()->CreateRotatedText(nullptr, 20, 320, 120, 340, 0, 0, kLine, 0, YOM_COLOR_NONE, 255, L"", &object));
    ASSERT_TRUE(layer->AppendChild(object));
    YDKPtr<YOMTextObject> text;
    ASSERT_TRUE(object->QueryInterface(IID_YOMTextObject, text.Receive()));
    float width = 0, height = 0;
    ASSERT_TRUE(text->GetTextBoxSize(&width, &height));
    EXPECT_EQ(width, 100.0f);
    EXPECT_EQ(height, 20.0f);

    YDKPtr<YOSString> rtf;
    ASSERT_TRUE(m_drawing->ConvertRichText(L"one two three four five six seven eight nine ten", L"DejaVu Sans", 20, 0,
                                           0, 0, &rtf));
    EventLog log(document);
    log.Name(object, "text");
    ASSERT_TRUE(text->SetText(rtf->GetBuffer(), 150, 20));
    ASSERT_TRUE(text->GetTextBoxSize(&width, &height));
    EXPECT_EQ(width, 150.0f);
    EXPECT_GT(height, 60.0f);
    float laidWidth = 0, laidHeight = 0;
    ASSERT_TRUE(text->GetTextSize(&laidWidth, &laidHeight));
    EXPECT_LE(laidWidth, 150.0f);
    EXPECT_FLOAT_EQ(laidHeight, height);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "edit 0/0 text"), log.lines.end());

    // One undo takes back the text and the box together.
    ASSERT_TRUE(document->Undo());
    ASSERT_TRUE(text->GetTextBoxSize(&width, &height));
    EXPECT_EQ(width, 100.0f);
    EXPECT_EQ(height, 20.0f);
    YDKPtr<YOSString> back;
    ASSERT_TRUE(text->GetText(&back));
    EXPECT_STREQ(back->GetBuffer(), L"");

    // The same text again at the same box still tells the views (0/0).
    ASSERT_TRUE(document->Redo());
    log.lines.clear();
    ASSERT_TRUE(text->SetText(rtf->GetBuffer(), 0, 0));
    EXPECT_EQ(log.lines, std::vector<std::string>{"edit 0/0 text"});

    EXPECT_FALSE(text->SetText(nullptr, 10, 10));
    EXPECT_FALSE(text->SetText(rtf->GetBuffer(), std::nanf(""), 10));
}

TEST_F(HitTest, ChildrenOfATurnedGroupAreHitWhereTheyAreDrawn)
{
    YDKPtr<YOMObject> square, turnedGroup;
    ASSERT_TRUE(F()->CreateRectangle(nullptr, 90, 310, 110, 330, 0, 0, 0, 0, kFill, 255, &square));
    // The group turns a quarter about (100, 350): the square at its top
    // (centre (100, 320)) comes to its right (centre (130, 350)).
    ASSERT_TRUE(F()->CreateGroup(nullptr, 50, 300, 150, 400, 0, List({square.Get()}), &turnedGroup));
    ASSERT_TRUE(turnedGroup->SetBounds(50, 300, 150, 400, 90));
    ASSERT_TRUE(layer->AppendChild(turnedGroup));
    EXPECT_EQ(Hit(130, 350), YOMMakeHitCode(1, 0, 6));
    EXPECT_EQ(Hit(100, 320), 0u);
    YDKPtr<YOMObject> child = Child(turnedGroup, 0);
    // Through the group the child is found at its drawn place only.
    EXPECT_EQ(turnedGroup->HitTest(130, 350, 0, view), YOMMakeHitCode(1, 0, 0));
    EXPECT_EQ(child->HitTest(130, 350, 0, view), YOMMakeHitCode(1, 0, YOM_HIT_CONTAINER));
    EXPECT_EQ(child->HitTest(100, 320, 0, view), 0u);
    // Its handles come back in page coordinates, turned with the group.
    YOSPOINT handles[YOM_HANDLE_COUNT];
    ASSERT_TRUE(child->GetHandlePoints(view, handles));
    EXPECT_NEAR(handles[0].x, 140, 0.01);
    EXPECT_NEAR(handles[0].y, 340, 0.01);
    child->SetSelected(1);
    EXPECT_EQ(child->HitTest(handles[4].x, handles[4].y, 0, view),
              YOMMakeHitCode(YOM_HIT_HANDLE, 4, YOM_HIT_CONTAINER));
}
