// The drawing service on off-screen and image graphics, pixel by pixel with
// antialiasing off (the state after ResetState): empty and reversed figures,
// dots, narrow figures, hairlines under a transform, dashes, clipping,
// opacity, the image write-back, and the calls cairo would take as errors
// for good.
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <functional>

#include "GraphicsTestSupport.h"
#include "LogRingReader.h"
#include "YGSBitmapImageImpl.h"
#include "YGSGraphicsImpl.h"
#include "YGSLinePath.h"

namespace
{

// The premultiplied ARGB word of a pixel.
typedef std::vector<uint32_t> Words;

// Each test runs once per kind of graphics, and the parameter tells NewGraphics which kind to
// make. A test that compares two drawings, or needs clean pixels halfway, makes more of them. Read
// hides the difference between the kinds.
class DrawingTest : public yoreltest::GraphicsModuleTest, public ::testing::WithParamInterface<uint32_t>
{
protected:
    void SetUp() override
    {
        GraphicsModuleTest::SetUp();
        m_graphics = NewGraphics();
    }
    void TearDown() override
    {
        m_graphics.Release();
        GraphicsModuleTest::TearDown();
    }

    // Both kinds are kSide by kSide, the size Read relies on. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    YDKPtr<YGSGraphics> NewGraphics()
    {
        YDKPtr<YGSGraphics> graphics;
        if (GetParam() == YGS_GRAPHICS_KIND_OFFSCREEN)
        {
            YDKPtr<YGSOffScreenGraphics> offscreen;
            EXPECT_TRUE(m_factory->CreateOffScreenGraphics(kSide, kSide, &offscreen));
            graphics.Assign(offscreen);
        }
        else
        {
            EXPECT_TRUE(m_factory->CreateBitmapImage(kSide, kSide, &graphics));
        }
        return graphics;
    }

    // An off-screen graphics gives its pixels directly; the other kind is asked for its image,
    // whose cairo surface holds them. The copy has a fixed size and no stride, so it fits only
    // kSide by kSide targets with tightly packed rows. Where no pixels are found the words stay 0,
    // like a blank target.
    static Words Read(YGSGraphics* graphics)
    {
        const uint8_t* data = nullptr;
        cairo_surface_t* surface = nullptr;
        YDKPtr<YGSOffScreenGraphics> offscreen;
        YGSBitmapImage* image = nullptr;
        if (graphics->QueryInterface(IID_YGSOffScreenGraphics, offscreen.Receive()))
        {
            data = offscreen->GetPixelData();
        }
        else if (graphics->GetImage(&image))
        {
            // The flush makes cairo finish pending drawing before the bytes are read directly. The
            // reference taken here is dropped only after the copy, because data points into the
            // surface.
            surface = YGSBitmapImageImpl::FromImage(image)->GetSurface();
            cairo_surface_flush(surface);
            data = cairo_image_surface_get_data(surface);
        }
        Words words(kSide * kSide);
        if (data != nullptr)
            std::memcpy(words.data(), data, words.size() * 4);
        if (surface != nullptr)
            cairo_surface_destroy(surface);
        return words;
    }
    Words Read() { return Read(m_graphics); }

    static size_t Painted(const Words& words)
    {
        return static_cast<size_t>(std::count_if(words.begin(), words.end(), [](uint32_t w) { return w != 0; }));
    }
    static uint32_t At(const Words& words, int x, int y) { return words[static_cast<size_t>(y) * kSide + x]; }

    YDKPtr<YOSTransform> Scaling(double sx, double sy)
    {
        YDKPtr<YOSTransform> transform;
        g_oGeometryFactory->CreateScaling(sx, sy, &transform);
        return transform;
    }
    YDKPtr<YOSTransform> Translation(double dx, double dy)
    {
        YDKPtr<YOSTransform> transform;
        g_oGeometryFactory->CreateTranslation(dx, dy, &transform);
        return transform;
    }
    YDKPtr<YOSShape> Rect(float x0, float y0, float x1, float y1, YOSTransform* transform = nullptr)
    {
        YDKPtr<YOSRectShape> shape;
        g_oGeometryFactory->CreateRectShape(x0, y0, x1, y1, transform, &shape);
        return YDKPtr<YOSShape>(shape.Get());
    }
    YDKPtr<YOSShape> Ellipse(float x0, float y0, float x1, float y1)
    {
        YDKPtr<YOSEllipticShape> shape;
        g_oGeometryFactory->CreateEllipticShape(x0, y0, x1, y1, nullptr, &shape);
        return YDKPtr<YOSShape>(shape.Get());
    }
    void Line(float x0, float y0, float x1, float y1, float width, uint32_t style = YGS_LINE_STYLE_SOLID,
              uint32_t cap = YGS_LINE_CAP_STYLE_FLAT)
    {
        const YOSPOINT points[] = {{x0, y0}, {x1, y1}};
        m_graphics->DrawLines(points, 2, kRed, width, style, cap, cap, YGS_LINE_JOIN_STYLE_MITER);
    }
    // Inside [x0, x1) x [y0, y1) painted, everything else clear.
    static void ExpectOnlyBox(const Words& words, int x0, int y0, int x1, int y1)
    {
        // The far edges are left out, as a fill from 10 to 20 covers pixels 10 to 19. Only painted
        // or clear is compared, so colours need a check of their own.
        for (int y = 0; y < static_cast<int>(kSide); ++y)
            for (int x = 0; x < static_cast<int>(kSide); ++x)
                EXPECT_EQ(At(words, x, y) != 0, x >= x0 && x < x1 && y >= y0 && y < y1) << x << "," << y;
    }

    YDKPtr<YGSGraphics> m_graphics;
};

TEST_P(DrawingTest, EmptyReversedAndCornerOrder)
{
    // No width, left and right swapped, a height of 0.00005, and a swapped outline. None of them
    // may paint, so a single count after the four is enough.
    m_graphics->FillRectangle(10, 10, 10, 20, kRed);
    m_graphics->FillRectangle(20, 10, 10, 20, kRed);
    m_graphics->FillRectangle(10, 10, 20, 10.00005f, kRed);
    m_graphics->DrawRectangle(20, 10, 10, 20, kRed, 1, 0, 0);
    EXPECT_EQ(Painted(Read()), 0u);

    m_graphics->FillRectangle(10, 10, 20, 20, kRed);
    ExpectOnlyBox(Read(), 10, 10, 20, 20);
    EXPECT_EQ(At(Read(), 10, 10), kRed);

    // The ellipse between two corners, given in any order.
    YDKPtr<YGSGraphics> forward = NewGraphics();
    forward->FillEllipse(10, 10, 20, 20, kRed);
    const Words expected = Read(forward);
    EXPECT_GT(Painted(expected), 50u);
    // Unlike a rectangle, an ellipse accepts swapped corners: both axes, x alone or y alone give
    // the same pixels.
    for (const YOSRECT& corners : {YOSRECT{20, 20, 10, 10}, YOSRECT{20, 10, 10, 20}, YOSRECT{10, 20, 20, 10}})
    {
        YDKPtr<YGSGraphics> other = NewGraphics();
        other->FillEllipse(corners.left, corners.top, corners.right, corners.bottom, kRed);
        EXPECT_EQ(Read(other), expected);
    }
    forward->FillEllipse(0, 0, 0.00005f, 30, kBlue);
    EXPECT_EQ(Read(forward), expected);
}

TEST_P(DrawingTest, DotsTakeTheirCapsForm)
{
    // Three equal points leave no length to stroke, so only the caps can show. Flat caps at width
    // 4 make the square from 10 - 2 = 8 to 10 + 2 = 12 on both axes.
    const YOSPOINT same[] = {{10, 10}, {10, 10}, {10, 10}};
    m_graphics->DrawLines(same, 3, kRed, 4, 0, YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_CAP_STYLE_FLAT, 0);
    ExpectOnlyBox(Read(), 8, 8, 12, 12);

    YDKPtr<YGSGraphics> round = NewGraphics();
    round->DrawLines(same, 3, kRed, 4, 0, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND, 0);
    YDKPtr<YGSGraphics> circle = NewGraphics();
    circle->FillEllipse(8, 8, 12, 12, kRed);
    EXPECT_EQ(Read(round), Read(circle));
    // The two counts show that the dot is neither blank nor the full square of 4 x 4 = 16 pixels.
    EXPECT_GT(Painted(Read(round)), 0u);
    EXPECT_LT(Painted(Read(round)), 16u);

    YDKPtr<YGSGraphics> none = NewGraphics();
    none->DrawLines(same, 3, kRed, 4, 0, 7, 7, 0);
    none->DrawLines(same, 0, kRed, 4, 0, YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_CAP_STYLE_FLAT, 0);
    EXPECT_EQ(Painted(Read(none)), 0u);
}

// A stroke of hundreds of thousands of points is drawn at the resolution
// shown: points closer than half a device pixel to the last one kept add
// nothing, so a dense stroke along a line paints exactly the line, on the
// page as it is and zoomed out to a tenth.
TEST_P(DrawingTest, DenseStrokesDrawAtTheResolutionShown)
{
    // The points run from x 5 to 35 in steps of 30 / 200000 = 0.00015, so over three thousand of
    // them fall within half a pixel.
    std::vector<YOSPOINT> dense;
    for (int i = 0; i <= 200000; ++i)
        dense.push_back(YOSPOINT{5 + 30 * float(i) / 200000, 20});
    const YOSPOINT ends[] = {dense.front(), dense.back()};
    for (float scale : {1.0f, 0.1f})
    {
        SCOPED_TRACE(scale);
        YDKPtr<YGSGraphics> many = NewGraphics(), two = NewGraphics();
        std::vector<YOSPOINT> points = dense;
        // Dividing by the scale cancels the transform: at 0.1 the line runs from 50 to 350 with
        // width 30, and still shows from 5 to 35, 3 pixels wide. The thinning therefore has to
        // measure distances in device pixels, not in user units.
        for (YOSPOINT& p : points)
            p = YOSPOINT{p.x / scale, p.y / scale};
        const YOSPOINT line[] = {{ends[0].x / scale, ends[0].y / scale}, {ends[1].x / scale, ends[1].y / scale}};
        many->SetTransform(Scaling(scale, scale));
        two->SetTransform(Scaling(scale, scale));
        many->DrawLines(points.data(), uint32_t(points.size()), kRed, 3 / scale, 0, YGS_LINE_CAP_STYLE_ROUND,
                        YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_JOIN_STYLE_ROUND);
        two->DrawLines(line, 2, kRed, 3 / scale, 0, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND,
                       YGS_LINE_JOIN_STYLE_ROUND);
        EXPECT_GT(Painted(Read(two)), 60u);
        EXPECT_EQ(Read(many), Read(two));
    }
}

// A zig-zag of two million points going over the same thirty pixels again
// and again strokes each of its segments once, in opaque and translucent
// ink alike: it paints what one turn of it paints, where stroking every
// point would take cairo minutes.
TEST_P(DrawingTest, AStrokeOverItselfMillionsOfTimesCostsWhatItShows)
{
    std::vector<YOSPOINT> zigzag(2000000);
    // x repeats every 30 points and y every 2, so point i + 30 equals point i. The turn takes 31
    // points, not 30, to include the long way back from (34, 17) to (5, 10).
    for (size_t i = 0; i < zigzag.size(); ++i)
        zigzag[i] = YOSPOINT{5 + float(i % 30), 10 + float(i % 2 == 0 ? 0 : 7)};
    const std::vector<YOSPOINT> turn(zigzag.begin(), zigzag.begin() + 31);
    for (const YGSCOLOR color : {kRed, YGSCOLOR(0x80FF0000u)})
    {
        SCOPED_TRACE(color);
        YDKPtr<YGSGraphics> all = NewGraphics(), one = NewGraphics();
        // The counter runs on from earlier strokes, so only the difference tells what this call
        // cost, and it is read before the single turn adds its own. A turn has 30 different
        // segments, just under the limit of 31.
        const uint64_t before = YGSStrokedSegments();
        all->DrawLines(zigzag.data(), uint32_t(zigzag.size()), color, 3, 0, YGS_LINE_CAP_STYLE_ROUND,
                       YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_JOIN_STYLE_ROUND);
        EXPECT_LE(YGSStrokedSegments() - before, 31u);
        one->DrawLines(turn.data(), uint32_t(turn.size()), color, 3, 0, YGS_LINE_CAP_STYLE_ROUND,
                       YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_JOIN_STYLE_ROUND);
        EXPECT_GT(Painted(Read(one)), 200u);
        EXPECT_EQ(Read(all), Read(one));
    }
}

// A dashed line too long for one path is stroked in pieces and only where
// the target shows it: its dashes fall where one path would put them.
TEST_P(DrawingTest, DashesOfALineDrawnInPiecesFallWhereTheyWould)
{
    // Of these 4001 points only x 0 to 40 shows, but the part to the left still sets the dash
    // phase. At width 2 the 5-3 dash repeats every 16 units, and 3000 = 187 x 16 + 8, so x 0 lies
    // 8 units into a dash of 10 and the gap starts at x 2.
    std::vector<YOSPOINT> points;
    for (int x = -3000; x <= 1000; ++x)
        points.push_back(YOSPOINT{float(x), 20});
    const YOSPOINT ends[] = {{-3000, 20}, {1000, 20}};
    for (const uint32_t style : {YGS_LINE_STYLE_DASH, YGS_LINE_STYLE_DASH_DOT})
    {
        SCOPED_TRACE(style);
        YDKPtr<YGSGraphics> many = NewGraphics(), two = NewGraphics();
        many->DrawLines(points.data(), uint32_t(points.size()), kRed, 2, style, YGS_LINE_CAP_STYLE_FLAT,
                        YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_JOIN_STYLE_MITER);
        two->DrawLines(ends, 2, kRed, 2, style, YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_CAP_STYLE_FLAT,
                       YGS_LINE_JOIN_STYLE_MITER);
        EXPECT_GT(Painted(Read(two)), 20u);
        EXPECT_EQ(Read(many), Read(two));
    }
}

TEST_P(DrawingTest, NarrowRectangleBecomesItsGrownFill)
{
    // 0, 0, 3, 100 at width 5: the box -2.5, -2.5, 5.5, 102.5.
    m_graphics->DrawRectangle(0, 0, 3, 100, kRed, 5, 0, YGS_LINE_JOIN_STYLE_MITER);
    Words rect = Read();
    // The line is wider than the rectangle, so its two sides meet and leave no hole. Pixel 4 lies
    // inside the right edge at 5.5, pixel 6 outside it.
    EXPECT_EQ(At(rect, 4, 0), kRed);
    EXPECT_EQ(At(rect, 0, 39), kRed);
    EXPECT_EQ(At(rect, 6, 20), 0u);

    YDKPtr<YGSGraphics> round = NewGraphics();
    round->DrawRectangle(0, 0, 3, 100, kRed, 5, 0, YGS_LINE_JOIN_STYLE_ROUND);
    const Words ellipse = Read(round);
    // The box has its centre at (1.5, 50) and radii 4 and 52.5. For pixel (4, 39) the squared
    // offsets are 0.56 + 0.04, under 1 and so inside; pixel (4, 0) gives 0.56 + 0.89 and falls
    // outside, though the mitred box above paints it.
    EXPECT_EQ(At(ellipse, 4, 39), kRed);
    EXPECT_EQ(At(ellipse, 4, 0), 0u) << "outside the ellipse of the box";
    EXPECT_EQ(At(ellipse, 6, 39), 0u);
}

TEST_P(DrawingTest, HairlinesStayOneDevicePixelUnderScaling)
{
    YDKPtr<YGSGraphicsImpl> impl;
    ASSERT_TRUE(m_graphics->QueryInterface(IID_YGSGraphicsImpl, impl.Receive()));
    m_graphics->SetTransform(Scaling(2, 2));
    // Width 0 asks for a hairline of one device pixel, which under a scale of 2 is 0.5 units.
    EXPECT_FLOAT_EQ(impl->GetHairlineWidth(), 0.5f);
    Line(2, 5, 12, 5, 0);
    Words scaled = Read();
    int rows = 0;
    for (int y = 0; y < static_cast<int>(kSide); ++y)
        rows += At(scaled, 10, y) != 0;
    EXPECT_EQ(rows, 1);
    // The line is centred on device y 10, the border between rows 9 and 10. Either row may take
    // it, so the two are joined.
    EXPECT_NE(At(scaled, 4, 10) | At(scaled, 4, 9), 0u);

    m_graphics->SetTransform(nullptr);
    EXPECT_FLOAT_EQ(impl->GetHairlineWidth(), 1.0f);
    Line(2, 30, 30, 30, 0);
    const Words plain = Read();
    rows = 0;
    // Starts at row 20 because the first line is still on the surface, at row 9 or 10.
    for (int y = 20; y < static_cast<int>(kSide); ++y)
        rows += At(plain, 15, y) != 0;
    EXPECT_EQ(rows, 1);
    // A rotation keeps the scale: the hairline follows it.
    YDKPtr<YOSTransform> turn;
    g_oGeometryFactory->CreateRotation(30, &turn);
    turn->Scale(4, 4);
    m_graphics->SetTransform(turn);
    EXPECT_NEAR(impl->GetHairlineWidth(), 0.25f, 1e-5);
}

TEST_P(DrawingTest, DashesFollowTheirPatterns)
{
    struct Case
    {
        uint32_t style;
        std::vector<int> pattern; // on, off, ... in multiples of the width
    };
    // Style 99 is none of the four named here and is expected to give an unbroken line: with a
    // single entry the index below stays at 0, a painted run.
    const Case cases[] = {{YGS_LINE_STYLE_DASH, {5, 3}},
                          {YGS_LINE_STYLE_DOT, {1, 1}},
                          {YGS_LINE_STYLE_DASH_DOT, {3, 1, 1, 1}},
                          {YGS_LINE_STYLE_DASH_DOT_DOT, {3, 1, 1, 1, 1, 1}},
                          {99, {1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        m_graphics = NewGraphics();
        Line(0, 5, 40, 5, 2, c.style);
        const Words words = Read();
        std::vector<bool> expected;
        // Even entries are painted and odd ones left clear, each twice its number in pixels
        // because the width is 2. The pattern {5, 3} thus gives 10 painted, 6 clear, 10 painted
        // and so on, cut off at the edge of the target.
        for (size_t i = 0; expected.size() < kSide; i = (i + 1) % c.pattern.size())
            for (int k = 0; k < 2 * c.pattern[i] && expected.size() < kSide; ++k)
                expected.push_back(i % 2 == 0);
        for (int x = 0; x < static_cast<int>(kSide); ++x)
        {
            EXPECT_EQ(At(words, x, 4) != 0, expected[x]) << x;
            EXPECT_EQ(At(words, x, 3), 0u);
        }
    }
}

TEST_P(DrawingTest, ClipsIntersectExcludeAndBand)
{
    // The ranges 10 to 30 and 0 to 20 have 10 to 20 in common. Had the union or the xor below
    // taken effect, the corner at 0 to 5 would be painted as well.
    m_graphics->SetClip(Rect(10, 10, 30, 30), 0, YGS_CLIP_INTERSECT);
    m_graphics->SetClip(Rect(0, 0, 20, 20), 0, YGS_CLIP_INTERSECT);
    // Unsupported modes are logged and leave the clip alone.
    m_graphics->SetClip(Rect(0, 0, 5, 5), 0, YGS_CLIP_UNION);
    m_graphics->SetClip(Rect(0, 0, 5, 5), 0, YGS_CLIP_XOR);
    m_graphics->FillRectangle(0, 0, 40, 40, kRed);
    ExpectOnlyBox(Read(), 10, 10, 20, 20);
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "SetClip");
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Combine mode YGS_CLIP_UNION not supported"), logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Combine mode YGS_CLIP_XOR not supported"), logged.end());

    m_graphics = NewGraphics();
    m_graphics->SetClip(Rect(10, 10, 20, 20), 0, YGS_CLIP_EXCLUDE);
    m_graphics->FillRectangle(0, 0, 40, 40, kRed);
    m_graphics->SetClip(nullptr, 0, YGS_CLIP_REPLACE);
    Words excluded = Read();
    EXPECT_EQ(Painted(excluded), kSide * kSide - 100);
    EXPECT_EQ(At(excluded, 15, 15), 0u);
    EXPECT_EQ(At(excluded, 9, 15), kRed);

    // A band clip between SaveState and RestoreState: afterwards nothing clips.
    m_graphics = NewGraphics();
    m_graphics->SaveState();
    // A width of 4 clips to a band along the outline, 2 to each side. Around the left edge at 10
    // that is x 8 to 12, and the right edge's band starts at 28. So 8 to 11 are painted, while 6,
    // 13, 20 and 26 are not.
    m_graphics->SetClip(Rect(10, 10, 30, 30), 4, YGS_CLIP_INTERSECT);
    m_graphics->FillRectangle(0, 0, 40, 40, kRed);
    m_graphics->RestoreState();
    m_graphics->FillRectangle(0, 0, 4, 4, kBlue);
    const Words band = Read();
    for (int x : {8, 9, 10, 11})
        EXPECT_EQ(At(band, x, 20), kRed) << x;
    for (int x : {6, 13, 20, 26})
        EXPECT_EQ(At(band, x, 20), 0u) << x;
    EXPECT_EQ(At(band, 2, 2), kBlue);

    // Replace starts from the target's own clip.
    m_graphics = NewGraphics();
    // The two boxes do not touch. If the second were intersected with the first, nothing would be
    // painted.
    m_graphics->SetClip(Rect(0, 0, 5, 5), 0, YGS_CLIP_INTERSECT);
    m_graphics->SetClip(Rect(30, 30, 40, 40), 0, YGS_CLIP_REPLACE);
    m_graphics->FillRectangle(0, 0, 40, 40, kRed);
    ExpectOnlyBox(Read(), 30, 30, 40, 40);
}

TEST_P(DrawingTest, OpacityScalesTheColoursAlpha)
{
    m_graphics->SetOpacity(128);
    EXPECT_EQ(m_graphics->GetOpacity(), 128);
    // Opacity multiplies the colour's own alpha and does not replace it, which the second,
    // translucent fill shows. The squares lie apart, so neither blends with the other.
    m_graphics->FillRectangle(0, 0, 10, 10, kBlue);
    m_graphics->FillRectangle(20, 20, 30, 30, 0x80FF0000);
    const Words words = Read();
    // Premultiplied: blue at alpha 128; red at (128/255)(128/255) = 64.
    EXPECT_EQ(At(words, 5, 5), 0x80000080u);
    EXPECT_EQ(At(words, 25, 25), 0x40400000u);
}

TEST_P(DrawingTest, AntialiasIsOffAfterBeginDraw)
{
    EXPECT_FALSE(m_graphics->GetAntialias());
    m_graphics->SetAntialias(1);
    EXPECT_TRUE(m_graphics->GetAntialias());
    YDKPtr<YGSOffScreenGraphics> offscreen;
    if (m_graphics->QueryInterface(IID_YGSOffScreenGraphics, offscreen.Receive()))
    {
        yoreltest::ExpectInterfaceContract(offscreen, {IID_YGSGraphics, IID_YGSOffScreenGraphics, IID_YGSGraphicsImpl});
        offscreen->BeginDraw();
        EXPECT_FALSE(offscreen->GetAntialias());
    }
    YGSBitmapImage* image = nullptr;
    EXPECT_EQ(m_graphics->GetImage(&image) != 0, GetParam() == YGS_GRAPHICS_KIND_IMAGE);
    EXPECT_EQ(image == nullptr, GetParam() != YGS_GRAPHICS_KIND_IMAGE);
}

// Each case would leave cairo in an error state for good; afterwards a fill
// under the translation set before still lands where it should.
TEST_P(DrawingTest, CallsCairoCannotTakeDrawNothingAndLaterDrawingWorks)
{
    struct Case
    {
        const char* name;
        std::function<void(YGSGraphics*)> call;
    };
    // In cairo a matrix without an inverse puts the context into an error state that later calls
    // cannot clear. Scaling a unit circle to a flat box needs such a matrix, which is why flat
    // ellipses stand beside the singular transforms.
    const Case cases[] = {
        {"flat ellipse stroked at width 0", [](YGSGraphics* g) { g->DrawEllipse(10, 10, 30, 10, kBlue, 0, 0, 0); }},
        {"flat ellipse filled", [](YGSGraphics* g) { g->FillEllipse(10, 10, 30, 10.00001f, kBlue); }},
        {"zero-width ellipse shape outlined",
         [this](YGSGraphics* g) { g->DrawPolygon(Ellipse(10, 10, 10, 30), kBlue, 0, 0, 0); }},
        {"zero-width ellipse shape filled",
         [this](YGSGraphics* g) { g->FillPolygon(Ellipse(10, 10, 10, 30), kBlue); }},
        {"zero-width ellipse shape as clip",
         [this](YGSGraphics* g) {
             // A clip without area lets nothing through, so the fill paints nothing. The second
             // clip asks for a band of width 2 around the same shape. The saved state brings back
             // the open clip for the fill that follows the case.
             g->SaveState();
             g->SetClip(Ellipse(10, 10, 10, 30), 0, YGS_CLIP_INTERSECT);
             g->SetClip(Ellipse(10, 10, 10, 30), 2, YGS_CLIP_EXCLUDE);
             g->FillRectangle(0, 0, 40, 40, kBlue);
             g->RestoreState();
         }},
        {"shape whose transform cannot be inverted",
         [this](YGSGraphics* g) {
             YDKPtr<YOSShape> shape = Rect(0, 0, 10, 10, Scaling(0, 1));
             g->FillPolygon(shape, kBlue);
             g->SetClip(shape, 0, YGS_CLIP_INTERSECT);
             g->SetClip(nullptr, 0, YGS_CLIP_REPLACE);
         }},
        {"singular transform, then restored",
         [this](YGSGraphics* g) {
             g->SaveState();
             g->SetTransform(Scaling(0, 2));
             g->FillRectangle(0, 0, 40, 40, kBlue);
             g->DrawEllipse(0, 0, 30, 30, kBlue, 2, 0, 0);
             // The graphics has to remember the transform as it was set, even though cairo cannot
             // take it. ASSERT returns from this lambda only, so the pixel checks in the loop
             // still run after a failure.
             YDKPtr<YOSTransform> kept;
             ASSERT_TRUE(g->GetTransform(&kept));
             EXPECT_DOUBLE_EQ(kept->GetM11(), 0.0);
             EXPECT_DOUBLE_EQ(kept->GetM22(), 2.0);
             g->RestoreState();
         }},
        {"restore without save", [](YGSGraphics* g) { g->RestoreState(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_graphics = NewGraphics();
        m_graphics->SetTransform(Translation(5, 5));
        c.call(m_graphics);
        EXPECT_EQ(Painted(Read()), 0u);
        // Lands on 5 to 9 only if the translation, the open clip and cairo's context all came
        // through the call.
        m_graphics->FillRectangle(0, 0, 4, 4, kRed);
        ExpectOnlyBox(Read(), 5, 5, 9, 9);
    }

    // A singular transform set for good draws nothing until it is replaced.
    m_graphics = NewGraphics();
    // No state is saved this time, so SetTransform itself has to bring drawing back; null stands
    // for the identity, and the fill lands on 0 to 4.
    m_graphics->SetTransform(Scaling(2, 0));
    m_graphics->FillRectangle(0, 0, 4, 4, kRed);
    EXPECT_EQ(Painted(Read()), 0u);
    m_graphics->SetTransform(nullptr);
    m_graphics->FillRectangle(0, 0, 4, 4, kRed);
    ExpectOnlyBox(Read(), 0, 0, 4, 4);
    EXPECT_TRUE(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "Recover").empty())
        << "the state was never lost to an error";
}

TEST_P(DrawingTest, OddInputNeverFails)
{
    const float nan = std::nanf("");
    // Two points have a coordinate that is not a number; the third is finite but far beyond the
    // target. They go through strokes with a negative and a NaN width, then through an outline and
    // a fill.
    const YOSPOINT points[] = {{nan, 1}, {5, nan}, {1e30f, -1e30f}};
    m_graphics->DrawLines(points, 3, kRed, -3, YGS_LINE_STYLE_DASH, YGS_LINE_CAP_STYLE_TRIANGLE, 0, 0);
    m_graphics->DrawLines(points, 3, kRed, nan, YGS_LINE_STYLE_DOT, 0, 0, 0);
    m_graphics->DrawEllipse(nan, 0, 10, 10, kRed, 1, 0, 0);
    m_graphics->FillEllipse(0, 0, nan, 10, kRed);
    m_graphics->DrawShape(points, 3, kRed, 2, 0, 0);
    m_graphics->FillShape(points, 3, kRed);
    m_graphics->DrawPolygon(nullptr, kRed, 1, 0, 0);
    m_graphics->SetClip(Rect(0, 0, 10, 10), nan, YGS_CLIP_INTERSECT);
    m_graphics->SetClip(nullptr, 0, YGS_CLIP_REPLACE);
    m_graphics->FillRectangle(0, 0, 4, 4, kRed);
    EXPECT_EQ(At(Read(), 1, 1), kRed);
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "CreateCairoLineCap");
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Line cap YGS_LINE_CAP_STYLE_TRIANGLE not supported"),
              logged.end());
}

// The kinds become the last part of the test names, and those must differ. A third kind would need
// a name of its own here, as everything but the off-screen one is called Image.
INSTANTIATE_TEST_SUITE_P(Kinds, DrawingTest, ::testing::Values(YGS_GRAPHICS_KIND_OFFSCREEN, YGS_GRAPHICS_KIND_IMAGE),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == YGS_GRAPHICS_KIND_OFFSCREEN ? "OffScreen" : "Image";
                         });

class ImageGraphicsTest : public yoreltest::GraphicsModuleTest
{
};

TEST_F(ImageGraphicsTest, ReleasedWithoutGetImageStillLeavesItsDrawing)
{
    // Pixels are listed as blue, green, red, alpha, as the last check shows: kBlue comes back as
    // {255, 0, 0, 255}.
    YDKPtr<YGSBitmapImage> image = Image(2, 2, {{1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}});
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(m_factory->CreateImageGraphics(image, &graphics));
    EXPECT_EQ(graphics->GetWidth(), 2u);
    yoreltest::ExpectInterfaceContract(graphics, {IID_YGSGraphics, IID_YGSGraphicsImpl});
    YDKPtr<YGSOffScreenGraphics> offscreen;
    EXPECT_FALSE(graphics->QueryInterface(IID_YGSOffScreenGraphics, offscreen.Receive()));
    graphics->FillRectangle(1, 0, 2, 2, kBlue);
    // Until the graphics hands its drawing over, the image is as it was.
    EXPECT_EQ(Pixels(image)[1], (yoreltest::Pixel{1, 2, 3, 255}));
    // Letting go of the graphics is what writes the drawing back, since GetImage is not called in
    // this test.
    graphics.Release();
    EXPECT_EQ(Pixels(image),
              (std::vector<yoreltest::Pixel>{{1, 2, 3, 255}, {255, 0, 0, 255}, {1, 2, 3, 255}, {255, 0, 0, 255}}));
}
} // namespace
