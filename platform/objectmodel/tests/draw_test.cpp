// Drawing model objects on off-screen graphics: pixel probes per kind, page
// backgrounds, the views' passes and flags, bad input.
#include <algorithm>
#include <functional>

#include "DrawTestSupport.h"
#include "YorelForwardingGraphics.h"

using namespace yomtest;

namespace
{
// Colours are 0xAARRGGBB. kClear, with alpha zero, is what an off-screen pixel reads where nothing
// was drawn, so a case drawn over nothing can tell "not inked" from "inked white".
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kClear = 0x00000000u;

// A point turned by degrees about a centre (y down, as the model turns).
YOSPOINT Turned(float x, float y, float cx, float cy, float degrees)
{
    // y runs down, so a positive angle turns clockwise on the screen. (150, 100) turned 30 degrees
    // about (100, 75) has dx 50 and dy 25, and comes to about (130.8, 121.7).
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const double dx = x - cx, dy = y - cy;
    return YOSPOINT{float(cx + dx * std::cos(r) - dy * std::sin(r)), float(cy + dx * std::sin(r) + dy * std::cos(r))};
}

struct Probe
{
    // In pixels of the graphics. ExpectProbes cuts fractions off, so (129.7, 117.6) reads pixel
    // (129, 117).
    YOSPOINT at;
    uint32_t expected;
    // Zero for flat colours. The cases allow 2 where opacity makes the blend round, and 3 where an
    // image is stretched.
    int tolerance;
};

struct ProbeCase
{
    const char* name;
    bool white; // drawn over white, else over nothing
    // Builds the object only when its case runs. The parameter is the base fixture because
    // DrawProbeTest is declared further down; the lambdas cast it back, which holds because the
    // loop passes *this from a test of DrawProbeTest.
    std::function<YDKPtr<YOMObject>(DrawTest&)> make;
    std::vector<Probe> probes;
};
} // namespace

class DrawProbeTest : public DrawTest
{
public:
    // Uses EXPECT, so one wrong probe does not hide the ones after it, and each failure reports
    // its place and both colours.
    static void ExpectProbes(YGSOffScreenGraphics* graphics, const std::vector<Probe>& probes)
    {
        for (const Probe& p : probes)
        {
            const Rgba got = At(graphics, int(p.at.x), int(p.at.y));
            EXPECT_TRUE(Near(got, p.expected, p.tolerance))
                << "at (" << p.at.x << ", " << p.at.y << ") got " << got << " expected " << std::hex << p.expected;
        }
    }
    // The lambdas reach the fixture through a DrawProbeTest reference, not through their own this,
    // so what they call has to be public here. The using declarations below serve the same end.
    YOMObjectFactory* F() { return Factory(); }
    using DrawTest::Bitmap;
    using DrawTest::Rtf;
};

TEST_F(DrawProbeTest, EachKindInksWhereItShouldAndNowhereElse)
{
    // The rotated rectangle: (50, 50)-(150, 100) turned 30 degrees.
    const YOSPOINT corner = Turned(150, 100, 100, 75, 30);
    // Three units inside both edges before the turn, and about (129.7, 117.6) after it. Its
    // partner starts three units outside both edges and comes to about (131.9, 125.8), so the pair
    // brackets the turned corner closely.
    const YOSPOINT inward = Turned(147, 97, 100, 75, 30);
    const YOSPOINT outward = Turned(153, 103, 100, 75, 30);
    (void)corner;
    const std::vector<ProbeCase> cases = {
        {"stroke 10 wide: centre, and 6 off",
         true,
         [](DrawTest& t) {
             // A width of 10 centred on y = 100 inks y 95 to 105. Row 103 must therefore be red,
             // while rows 94 and 106 lie just past the two edges and stay white.
             const YOSPOINT points[] = {{20, 100}, {100, 100}, {180, 100}};
             YDKPtr<YOMObject> o;
             static_cast<DrawProbeTest&>(t).F()->CreateStroke(nullptr, 20, 100, 180, 100, 0, points, 3, 10, kRed, 0,
                                                              YOM_COLOR_NONE, 255, &o);
             return o;
         },
         {{{100, 100}, kRed, 0}, {{100, 103}, kRed, 0}, {{100, 106}, kWhite, 0}, {{100, 94}, kWhite, 0}}},
        {"rotated rectangle: corner inside and just outside",
         true,
         [](DrawTest& t) {
             YDKPtr<YOMObject> o;
             // The last probe, (150, 100), is where the corner would be without the turn. It must
             // stay white, which catches a rectangle drawn with its angle ignored.
             static_cast<DrawProbeTest&>(t).F()->CreateRectangle(nullptr, 50, 50, 150, 100, 30, 0, 0, 0, kBlue, 255,
                                                                 &o);
             return o;
         },
         {{inward, kBlue, 0}, {outward, kWhite, 0}, {{100, 75}, kBlue, 0}, {{150, 100}, kWhite, 0}}},
        {"unfilled ellipse: centre clear, outline inked",
         false,
         [](DrawTest& t) {
             YDKPtr<YOMObject> o;
             // Drawn over nothing, so that a stray white fill would show in the centre's alpha.
             // The outline probes sit on the pixels just inside the box's left and bottom edges.
             static_cast<DrawProbeTest&>(t).F()->CreateEllipse(nullptr, 40, 40, 160, 160, 0, 4, kRed, 0, YOM_COLOR_NONE,
                                                               255, &o);
             return o;
         },
         {{{100, 100}, kClear, 0}, {{40, 100}, kRed, 0}, {{100, 159}, kRed, 0}}},
        {"image at opacity 128 over white",
         true,
         [](DrawTest& t) {
             // A 10 x 10 image stretched over a 100 x 100 box. At opacity 128 red stays 255, and
             // white's green and blue fall to 255 * (1 - 128 / 255) = 127, which is 0x7F.
             YDKPtr<YGSBitmapImage> image =
                 static_cast<DrawProbeTest&>(t).Bitmap(10, 10, std::vector<uint32_t>(100, kRed));
             YDKPtr<YOMObject> o;
             static_cast<DrawProbeTest&>(t).F()->CreateRotatedImageObject(nullptr, 50, 50, 150, 150, 0, image, 128, &o);
             return o;
         },
         {{{100, 100}, 0xFFFF7F7Fu, 2}, {{60, 140}, 0xFFFF7F7Fu, 2}, {{40, 100}, kWhite, 0}}},
        {"image object without an image: grey box with a cross",
         false,
         [](DrawTest& t) {
             (void)t;
             // In this box (70, 90) is off both diagonals, which pass x = 70 at y = 70 and y =
             // 130, so it shows the grey. (100, 100) is where they cross.
             return Bare(YOM_OBJECT_IMAGE, 50, 50, 150, 150);
         },
         {{{70, 90}, 0xFFC8C8C8u, 0}, {{100, 100}, 0xFF808080u, 0}, {{40, 100}, kClear, 0}}},
        {"filled translucent rectangle with an outline: one layer",
         true,
         [](DrawTest& t) {
             YDKPtr<YOMObject> o;
             // Blended once over white, red and green come to 127. Blending fill and outline one
             // after the other would bring them to about 63 at (52, 100), far outside the
             // tolerance of 2.
             static_cast<DrawProbeTest&>(t).F()->CreateRectangle(nullptr, 50, 50, 150, 150, 0, 10, kBlue, 0, kBlue, 128,
                                                                 &o);
             return o;
         },
         // Where fill and outline overlap the blue is not doubled.
         {{{100, 100}, 0xFF7F7FFFu, 2}, {{52, 100}, 0xFF7F7FFFu, 2}, {{40, 100}, kWhite, 0}}},
    };
    for (const ProbeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new graphics for each case, so no ink of an earlier one can satisfy or spoil a probe.
        YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 200);
        if (c.white)
            graphics->FillRectangle(0, 0, 200, 200, kWhite);
        YDKPtr<YOMObject> object = c.make(*this);
        // The lambdas return a value, so they cannot use ASSERT and do not look at the factory's
        // result. A failed creation shows up here as a null object, under the name of its case.
        ASSERT_FALSE(object.IsNull());
        ASSERT_TRUE(object->Draw(graphics, 0));
        ExpectProbes(graphics, c.probes);
    }
}

TEST_F(DrawProbeTest, DashedLineLeavesGapsAndArrowsInkTheirEnds)
{
    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 200);
    YDKPtr<YOMObject> dashed, arrow;
    ASSERT_TRUE(Factory()->CreateLine(nullptr, 20, 50, 180, 50, 4, kBlack, 1, 0, 255, &dashed));
    // Two wide at y = 150, so the shaft inks y 149 to 151 only. Ink in row 152 or below can come
    // from nothing but an arrow head.
    ASSERT_TRUE(Factory()->CreateLine(nullptr, 20, 150, 180, 150, 2, kBlack, 0, YOM_LINE_END_END, 255, &arrow));
    dashed->Draw(graphics, 0);
    arrow->Draw(graphics, 0);
    int inked = 0, gaps = 0;
    // Samples 140 pixels along the middle of the line, 10 in from either end. Both limits are
    // loose, so the test asks for dashes and gaps without fixing their lengths.
    for (int x = 30; x < 170; ++x)
        (At(graphics, x, 50).a > 200 ? inked : gaps) += 1;
    EXPECT_GT(inked, 20);
    EXPECT_GT(gaps, 20);
    // The arrow head is wider than the line near its tip.
    EXPECT_GT(At(graphics, 171, 152).a, 200);
    // Neither the middle nor the start may have ink beside the shaft: YOM_LINE_END_END asks for a
    // head at the second point alone.
    EXPECT_EQ(At(graphics, 100, 153).a, 0);
    EXPECT_EQ(At(graphics, 20, 153).a, 0);
}

TEST_F(DrawProbeTest, TextInksInsideItsBoxOnly)
{
    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 200);
    YDKPtr<YOMObject> text;
    // The temporary that Rtf returns lives until the end of the full expression, so its buffer
    // stays valid for the length of this call. Taking GetBuffer in a statement of its own would
    // leave a dangling pointer.
    ASSERT_TRUE(Factory()->CreateRotatedText(nullptr, 40, 40, 160, 100, 0, 0, kBlack, 0, YOM_COLOR_NONE, 255,
                                             Rtf(L"WWWW WWWW WWWW WWWW WWWW WWWW WWWW", 28)->GetBuffer(), &text));
    ASSERT_TRUE(text->Draw(graphics, 0));
    int inside = 0, outside = 0, firstGlyph = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const bool inked = At(graphics, x, y).a > 0;
            const bool within = x >= 40 && x < 160 && y >= 40 && y < 100;
            (within ? inside : outside) += inked ? 1 : 0;
            // Counts ink in the box's top left corner only, x 40 to 69 and y 40 to 79. This fails
            // if the text starts elsewhere in the box, which the total alone would not show.
            firstGlyph += inked && x < 70 && y < 80 && within ? 1 : 0;
        }
    EXPECT_GT(firstGlyph, 20);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

TEST_F(DrawProbeTest, PageBackgroundModesOnACheckerImage)
{
    // 2 x 2: black at the top left and bottom right.
    YDKPtr<YGSBitmapImage> checker = Bitmap(2, 2, {kBlack, kWhite, kWhite, kBlack});
    struct Case
    {
        int32_t mode;
        std::vector<Probe> probes;
    };
    // Stretched, each image pixel covers a 100 x 100 quarter, probed at its middle. Tiled, a pixel
    // is black where x + y is even: (199, 199) gives 398, black, and (198, 199) gives 397, white.
    // Centred, the image covers pixels 99 and 100 both ways; placed, it covers 0 and 1.
    const std::vector<Case> cases = {
        {YOM_BACKGROUND_STRETCH,
         {{{50, 50}, kBlack, 3}, {{150, 50}, kWhite, 3}, {{50, 150}, kWhite, 3}, {{150, 150}, kBlack, 3}}},
        {YOM_BACKGROUND_TILE,
         {{{0, 0}, kBlack, 0},
          {{1, 0}, kWhite, 0},
          {{10, 10}, kBlack, 0},
          {{11, 10}, kWhite, 0},
          {{199, 199}, kBlack, 0},
          {{198, 199}, kWhite, 0}}},
        {YOM_BACKGROUND_CENTRE,
         {{{99, 99}, kBlack, 0}, {{100, 99}, kWhite, 0}, {{100, 100}, kBlack, 0}, {{50, 50}, 0xFF00FF00u, 0}}},
        {YOM_BACKGROUND_PLACE,
         {{{0, 0}, kBlack, 0}, {{1, 1}, kBlack, 0}, {{1, 0}, kWhite, 0}, {{3, 3}, 0xFF00FF00u, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        YDKPtr<YOMPage> page;
        // The page is green, a colour the checker lacks, so the centre and place cases can tell
        // bare page from image.
        ASSERT_TRUE(Factory()->CreatePage(nullptr, 200, 200, 0xFF00FF00u, nullptr, &page));
        YDKPtr<YOMObject> holder;
        // SetBackground takes an object, so the image goes in by way of an image object. Where
        // that object stands does not matter to the expected pixels, which follow the mode.
        ASSERT_TRUE(Factory()->CreateImageObject(nullptr, 0, 0, checker, &holder));
        ASSERT_TRUE(page->SetBackground(holder, c.mode));
        YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 200);
        ASSERT_TRUE(page->Draw(graphics, 0));
        ExpectProbes(graphics, c.probes);
    }
}

TEST_F(DrawProbeTest, GroupsDrawTheirChildrenInTheGroupsTurnedFrame)
{
    YDKPtr<YOMObject> square;
    // Centred on (100, 50), 50 above the group's centre. A quarter turn takes the offset (0, -50)
    // to (50, 0), so the square ends up centred on (150, 100).
    ASSERT_TRUE(Factory()->CreateRectangle(nullptr, 90, 40, 110, 60, 0, 0, 0, 0, kRed, 255, &square));
    YDKPtr<YOMObject> group;
    // The group turns a quarter about its centre (100, 100): the square at
    // the top comes to the right.
    ASSERT_TRUE(Factory()->CreateGroup(nullptr, 50, 50, 150, 150, 0, List({square.Get()}), &group));
    YDKPtr<YGSOffScreenGraphics> before = OffScreen(200, 200);
    group->Draw(before, 0);
    EXPECT_TRUE(Near(At(before, 100, 50), kRed, 0));
    // The same box with a new angle, so any change in the picture comes from the turn alone.
    ASSERT_TRUE(group->SetBounds(50, 50, 150, 150, 90));
    YDKPtr<YGSOffScreenGraphics> after = OffScreen(200, 200);
    group->Draw(after, 0);
    EXPECT_EQ(At(after, 100, 50).a, 0);
    EXPECT_TRUE(Near(At(after, 150, 100), kRed, 0));
    // The child's own draw lands in the same place.
    YDKPtr<YGSOffScreenGraphics> alone = OffScreen(200, 200);
    // The child is drawn without its group, so it has to bring the group's turn with it.
    Child(group, 0)->Draw(alone, 0);
    EXPECT_TRUE(Near(At(alone, 150, 100), kRed, 0));
}

namespace
{
// Writes down the draw events: "name pass flags".
class DrawLog final : public YOSEventListenerCallback
{
public:
    // The document is held by a plain pointer and used again in the destructor, so a log must be
    // destroyed before its document. Declaring it after the document in the test sees to that.
    explicit DrawLog(YOMDocument* document) : m_pDocument(document)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        document->AddListener(m_listener);
    }
    // The listener calls back into this object, so it has to be off the document before the log
    // goes away.
    ~DrawLog() override { m_pDocument->RemoveListener(m_listener); }
    // The key is the address as a YOMObject. The same object reached through another interface may
    // have another address, and would then be logged as "?".
    void Name(YOMObject* object, const std::string& name) { m_names[object] = name; }
    void OnEvent(YOSEvent* event) override
    {
        // A null record means some other kind of event, which is left out of the log.
        const YOM_DRAW_EVENT_RECORD* record = YOMDrawEventRecord(event);
        if (record == nullptr)
            return;
        // Value 1 is the object, 2 the graphics and 3 the flags, carried in a pointer's place. An
        // object without a name, drawn in pass 3 with no flags, gives "? 3 0".
        auto named = m_names.find(YOMEventValue(event, 1));
        lines.push_back((named != m_names.end() ? named->second : std::string("?")) + " " +
                        std::to_string(record->pass) + " " +
                        std::to_string(reinterpret_cast<uintptr_t>(YOMEventValue(event, 3))));
        // One mismatch keeps this false for good, so a test has to read it before it draws on a
        // second graphics.
        graphicsSeen = graphicsSeen && YOMEventValue(event, 2) == expectedGraphics;
    }
    std::vector<std::string> lines;
    void* expectedGraphics = nullptr;
    bool graphicsSeen = true;

private:
    YOMDocument* m_pDocument;
    YDKPtr<YOSEventListener> m_listener;
    std::map<void*, std::string> m_names;
};
} // namespace

TEST_F(DrawProbeTest, PagesCastPassOneOncePassThreeAfterEachVisibleObjectAndPassTwoAfterTheLayers)
{
    YDKPtr<YOMObject> a = Rect(10, 10), b = Rect(20, 20), c = Rect(30, 30);
    YDKPtr<YOMObject> d = Rect(40, 40), e = Bare(YOM_OBJECT_MULTIMEDIA, 50, 50, 150, 150), f = Rect(60, 60);
    // Hidden, so no line for c may appear in the log, though it is in the first layer and has a
    // name.
    c->SetVisible(0);
    YDKPtr<YOMObject> first = Layer({a, b, c}), second = Layer({d, e, f});
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(Factory()->CreatePage(nullptr, 200, 200, kWhite, List({first.Get(), second.Get()}), &page));
    YDKPtr<YOMDocument> document = Document({page.Get()});
    DrawLog log(document);
    const std::pair<YOMObject*, const char*> names[] = {{page, "page"}, {a, "a"}, {b, "b"}, {c, "c"},
                                                        {d, "d"},       {e, "e"}, {f, "f"}};
    for (const auto& n : names)
        log.Name(n.first, n.second);

    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 200);
    // The log compares bare addresses, so the pointer must first be converted to the YGSGraphics
    // base, whose address may differ from that of the derived interface.
    log.expectedGraphics = static_cast<YGSGraphics*>(graphics.Get());
    // 0x18000 contains the bit 0x8000 that the multimedia check below relies on. The log writes
    // the whole value in decimal, 1146880, so each event must carry the flags unchanged.
    const uint32_t flags = 0x00100000u | 0x18000u;
    ASSERT_TRUE(document->Draw(graphics, flags));
    const std::string f_ = std::to_string(flags);
    // The order is exact: layer by layer, and within a layer in list order. The multimedia object
    // keeps its pass 3 even though the flags stop it drawing itself, so the view still hears when
    // its turn comes.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"page 1 " + f_, "a 3 " + f_, "b 3 " + f_, "d 3 " + f_, "e 3 " + f_,
                                                   "f 3 " + f_, "page 2 " + f_}));
    EXPECT_TRUE(log.graphicsSeen);
    // Flag 0x8000 leaves the multimedia object to the view; without it the
    // object shows its placeholder.
    EXPECT_TRUE(Near(At(graphics, 140, 120), kWhite, 0)) << At(graphics, 140, 120);
    YDKPtr<YGSOffScreenGraphics> plain = OffScreen(200, 200);
    ASSERT_TRUE(document->Draw(plain, 0));
    EXPECT_TRUE(Near(At(plain, 140, 120), 0xFFC8C8C8u, 0));
    // With a preview image, the object shows it.
    YDKPtr<YOMMultimediaObject> media;
    ASSERT_TRUE(e->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
    ASSERT_TRUE(media->SetPreviewImage(Bitmap(10, 10, std::vector<uint32_t>(100, kRed))));
    YDKPtr<YGSOffScreenGraphics> previewed = OffScreen(200, 200);
    ASSERT_TRUE(document->Draw(previewed, 0));
    EXPECT_TRUE(Near(At(previewed, 140, 120), kRed, 0)) << At(previewed, 140, 120);
}

TEST_F(DrawProbeTest, BadInputDrawsNothing)
{
    YDKPtr<YOMObject> rect = Rect(10, 10);
    EXPECT_FALSE(rect->Draw(nullptr, 0));
    // A singular transform: nothing drawn.
    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 200);
    // A scale of zero folds the page into one point and has no inverse, so code that maps pixels
    // back to page units must cope with that.
    graphics->SetTransform(Scaling(0));
    rect->Draw(graphics, 0);
    // The same graphics is used again below, and those draws have to land at their plain
    // positions.
    graphics->SetTransform(nullptr);
    int inked = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            inked += At(graphics, x, y).a != 0;
    EXPECT_EQ(inked, 0);
    // A stroke through a point that is not finite is left out, and the
    // graphics goes on drawing.
    const YOSPOINT points[] = {{10, 10}, {std::nanf(""), 20}, {50, 50}};
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(
        Factory()->CreateStroke(nullptr, 10, 10, 50, 50, 0, points, 3, 4, kRed, 0, YOM_COLOR_NONE, 255, &stroke));
    stroke->Draw(graphics, 0);
    EXPECT_EQ(At(graphics, 10, 10).a, 0);
    rect->Draw(graphics, 0);
    EXPECT_EQ(At(graphics, 30, 30).a, 255);
}

namespace
{
// Counts the polylines drawn in one colour.
class LineCount final : public yoreldouble::ForwardingGraphics
{
public:
    // Passes the drawing on to the real graphics and counts on the way, so one draw gives both the
    // pixels and the number of lines.
    LineCount(YGSGraphics* real, uint32_t color) : ForwardingGraphics(real), m_nColor(color) {}
    void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle) override
    {
        // Only an exact match counts. The grid strokes have a colour of their own, which keeps the
        // arrow, the rectangles and the group out of the number.
        drawn += color == m_nColor;
        ForwardingGraphics::DrawLines(points, count, color, width, lineStyle, capStyle, endCapStyle, joinStyle);
    }
    int drawn = 0;

private:
    uint32_t m_nColor;
};
} // namespace

TEST_F(DrawProbeTest, ARepaintOfARectangleDrawsTheObjectsThatMeetItWithTheSamePixels)
{
    constexpr uint32_t kGrid = 0xFF203080u;
    // A page of 15 x 11 small strokes, and around the repainted rectangle
    // objects whose box lies outside it while their ink reaches in: an
    // arrow head, a rectangle turned into it, a square of a turned group.
    std::vector<YDKPtr<YOMObject>> objects;
    for (int row = 0; row < 11; ++row)
        for (int column = 0; column < 15; ++column)
        {
            const float x = column * 20.0f, y = row * 20.0f;
            const YOSPOINT points[] = {{x + 3, y + 4}, {x + 10, y + 15}, {x + 17, y + 6}};
            YDKPtr<YOMObject> stroke;
            ASSERT_TRUE(Factory()->CreateStroke(nullptr, x + 3, y + 4, x + 17, y + 15, 0, points, 3, 2, kGrid, 0,
                                                YOM_COLOR_NONE, 255, &stroke));
            objects.push_back(stroke);
        }
    YDKPtr<YOMObject> arrow, turned, square, group;
    // The shaft's lower edge is at y = 46, or 69 pixels before the shift, which stays above the
    // repainted rectangle's top at 80. Only the head reaches down into it.
    ASSERT_TRUE(Factory()->CreateLine(nullptr, 30, 44, 90, 44, 4, kRed, 0, YOM_LINE_END_END, 255, &arrow));
    // Turned about its centre (80, 35), the flat box becomes upright, x 78 to 82 and y 15 to 55.
    // Its lower end is then at 82.5 pixels before the shift, against 55.5 unturned.
    ASSERT_TRUE(Factory()->CreateRectangle(nullptr, 60, 33, 100, 37, 90, 0, 0, 0, kBlue, 255, &turned));
    ASSERT_TRUE(Factory()->CreateRectangle(nullptr, 18, 48, 22, 52, 0, 0, 0, 0, kRed, 255, &square));
    ASSERT_TRUE(Factory()->CreateGroup(nullptr, 100, 40, 140, 90, 90, List({square.Get()}), &group));
    // The three go in after the strokes: the loop that counts the strokes near the rectangle takes
    // the first 15 * 11 entries to be strokes.
    objects.insert(objects.end(), {arrow, turned, group});
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (YOMObject* object : objects)
        list->AddTail(object);
    YDKPtr<YOMObject> layer;
    ASSERT_TRUE(Factory()->CreateLayer(nullptr, list, &layer));
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(Factory()->CreatePage(nullptr, 300, 220, kWhite, List({layer.Get()}), &page));
    YDKPtr<YOMDocument> document = Document({page.Get()});
    DrawLog log(document);
    // Counts the events of pass 3 with flags 0 and then empties the log, so each call covers only
    // the draw since the last one. The shortest possible line, "? 1 0", has five characters, so
    // size() - 4 cannot wrap.
    auto passes = [&log] {
        const size_t count = size_t(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
            return line.compare(line.size() - 4, 4, " 3 0") == 0;
        }));
        log.lines.clear();
        return count;
    };

    // The view's transform: page units at 1.5 pixels, shifted.
    YDKPtr<YOSTransform> view = Scaling(1.5);
    view->Translate(7, 5);
    // The page is 450 x 330 pixels at this scale, which leaves room for the shift.
    YDKPtr<YGSOffScreenGraphics> whole = OffScreen(460, 340);
    whole->SetTransform(view);
    YDKPtr<LineCount> everything;
    everything.Attach(new LineCount(whole, kGrid));
    ASSERT_TRUE(page->Draw(everything, 0));
    EXPECT_EQ(everything->drawn, 15 * 11);
    // 168 events, for 165 strokes and the three others: the square inside the group casts none of
    // its own.
    EXPECT_EQ(passes(), objects.size());

    const YOSRECT repaint{100, 80, 160, 130};
    YDKPtr<YGSOffScreenGraphics> clipped = OffScreen(460, 340);
    YDKPtr<YOSRectShape> clip;
    ASSERT_TRUE(m_geometry->CreateRectShape(repaint.left, repaint.top, repaint.right, repaint.bottom, nullptr, &clip));
    // Without antialiasing the clip has hard edges on whole pixels. Soft edges would blend the
    // border pixels and break the exact comparison below, so smoothing goes back on only once the
    // clip is set.
    clipped->SetAntialias(0);
    clipped->SetClipPath(clip, YGS_CLIP_REPLACE);
    clipped->SetAntialias(1);
    // Set after the clip, so that the rectangle is given in pixels and not in page units. The
    // visible bounds are expected back in pixels too, whatever the transform.
    clipped->SetTransform(view);
    YOSRECT bounds{};
    ASSERT_TRUE(clipped->GetVisibleBounds(&bounds));
    EXPECT_TRUE(bounds.left == 100 && bounds.top == 80 && bounds.right == 160 && bounds.bottom == 130)
        << bounds.left << "," << bounds.top << " " << bounds.right << "," << bounds.bottom;
    YDKPtr<LineCount> some;
    some.Attach(new LineCount(clipped, kGrid));
    ASSERT_TRUE(page->Draw(some, 0));
    // The strokes whose ink can meet the rectangle, and no others.
    int meeting = 0;
    for (int i = 0; i < 15 * 11; ++i)
    {
        // The stroke's box in pixels. The line is 2 wide, so its ink goes about 1.5 pixels past
        // the path at this scale; the margin of 3 covers that and the soft edge. This makes the
        // count an upper limit, reckoned apart from the drawing code.
        const YOSRECT r = objects[size_t(i)]->GetBoundsAt(view);
        meeting += r.right + 3 > repaint.left && r.left - 3 < repaint.right && r.bottom + 3 > repaint.top &&
                   r.top - 3 < repaint.bottom;
    }
    EXPECT_GT(some->drawn, 0);
    EXPECT_LE(some->drawn, meeting);
    // Fewer than a fifth of the 165 strokes, so 32 at most. A page that drew everything and left
    // the rest to the clip would give the right pixels but fail here.
    EXPECT_LT(some->drawn * 5, everything->drawn);
    // The view hears of the objects drawn, the three that reach in, and the
    // strokes near enough for its marks (24 page units past their box) to
    // reach in: those too, and no others.
    int near = 0;
    for (const YDKPtr<YOMObject>& object : objects)
    {
        const YOSRECT r = object->GetBoundsAt(view);
        // 24 * 1.5 + 3 = 39 pixels.
        const float reach = 24 * 1.5f + 3;
        near += r.right + reach > repaint.left && r.left - reach < repaint.right && r.bottom + reach > repaint.top &&
                r.top - reach < repaint.bottom;
    }
    const size_t heard = passes();
    // The strokes drawn and the three others are not enough: at least one object that was not
    // drawn itself must be heard of too, for the sake of its marks.
    EXPECT_GT(heard, size_t(some->drawn) + 3);
    EXPECT_LE(heard, size_t(near));
    EXPECT_LT(heard, objects.size() / 2);
    int differ = 0, reached = 0;
    for (int y = int(repaint.top); y < int(repaint.bottom); ++y)
        for (int x = int(repaint.left); x < int(repaint.right); ++x)
        {
            const Rgba a = At(whole, x, y), b = At(clipped, x, y);
            // Only pixels inside the rectangle are compared, and all four channels must agree
            // exactly, so leaving out an object must not change even a soft edge.
            differ += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
            reached += Near(a, kRed, 40) || Near(a, kBlue, 40);
        }
    // This alone would also hold if both pictures lacked the red and blue objects, hence the count
    // of their colours next to it.
    EXPECT_EQ(differ, 0);
    // The arrow head, the turned rectangle and the group's square show.
    EXPECT_GT(reached, 20);
    for (YOSPOINT inked : {YOSPOINT{75, 50.8f}, YOSPOINT{80, 52}, YOSPOINT{95, 65}})
    {
        // Moves the point in place from page units to pixels; the loop variable is a copy, so the
        // list is untouched.
        view->TransformPoint(inked);
        EXPECT_GT(At(clipped, int(inked.x), int(inked.y)).a, 0) << inked.x << "," << inked.y;
    }

    // A recording cannot tell the clip it will be replayed under.
    YDKPtr<YGSGraphics> recording;
    ASSERT_TRUE(m_drawing->CreateGroupGraphics(100, 100, &recording));
    // A false result means the bounds are unknown, not empty. A caller that skips objects by these
    // bounds must then draw them all.
    EXPECT_FALSE(recording->GetVisibleBounds(&bounds));
}
