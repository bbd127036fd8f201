// Vector images: what a recording keeps and replays (seen through a
// graphics that writes down every call), a scene of every record kind drawn
// through a recording against the same calls made directly, recorded
// transforms under the mapping of the destination, and recordings that
// would hold themselves or nest without end.
#include <cmath>
#include <functional>
#include <sstream>

#include "GraphicsTestSupport.h"
#include "LogRingReader.h"
#include "YGSGroupGraphicsImpl.h"

namespace
{
using yoreltest::Words;

// Writes down every call it gets, one line each.
class CallLog final : public YGSGraphics
{
public:
    // The log lives on the stack of Replayed, so counting references must never delete it; a
    // constant answer is enough.
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    // Offers no other interface, so a replay can reach it only through the YGSGraphics calls that
    // are written down.
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetWidth() override { return 0; }
    uint32_t GetHeight() override { return 0; }
    // The image itself is left out of the line, here and in the other image calls. A replay that
    // swaps one image for another is not caught by the log, only by the tests that compare pixels.
    void DrawImage(YGSImage*, float x, float y) override { Add("DrawImage", {x, y}); }
    void DrawImageScaled(YGSImage*, float x0, float y0, float x1, float y1) override
    {
        Add("DrawImageScaled", {x0, y0, x1, y1});
    }
    void DrawImagePart(YGSImage*, float sx0, float sy0, float sx1, float sy1, float x, float y) override
    {
        Add("DrawImagePart", {sx0, sy0, sx1, sy1, x, y});
    }
    void DrawImageRect(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0, float dx1,
                       float dy1) override
    {
        // A null image gets a name of its own, so a lost image cannot pass for a replayed one.
        Add(image != nullptr ? "DrawImageRect" : "DrawImageRect null", {sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1});
    }
    YOSBOOL GetImage(YGSBitmapImage**) override { return 0; }
    void DrawText(const wchar_t* text, float x0, float y0, float x1, float y1, const wchar_t* face, float size,
                  uint32_t style, uint32_t flags, uint32_t alignment, YGSCOLOR color) override
    {
        std::ostringstream line;
        line << "DrawText " << YDKToUTF8(text) << " " << YDKToUTF8(face);
        // Flags and colours go through float, which holds whole numbers exactly only up to 2^24.
        // The cases therefore use small colours such as 7.
        Add(line.str().c_str(), {x0, y0, x1, y1, size, float(style), float(flags), float(alignment), float(color)});
    }
    void MeasureText(const wchar_t*, const wchar_t*, float, uint32_t, uint32_t, float*, float*) override
    {
        // Measuring is logged although it paints nothing: a replay that passed it on would show as
        // an extra line.
        Add("MeasureText", {});
    }
    void DrawRichText(const wchar_t* rtf, float x0, float y0, float x1, float y1) override
    {
        Add(("DrawRichText " + YDKToUTF8(rtf)).c_str(), {x0, y0, x1, y1});
    }
    void MeasureRichText(const wchar_t*, float*, float*) override { Add("MeasureRichText", {}); }
    float GetRichTextHeight(const wchar_t*, float) override
    {
        Add("GetRichTextHeight", {});
        return 0;
    }
    void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle) override
    {
        Add("DrawLines", Points(points, count, {float(color), width, float(lineStyle), float(capStyle),
                                                float(endCapStyle), float(joinStyle)}));
    }
    void DrawPolygon(YOSShape* shape, YGSCOLOR color, float width, uint32_t lineStyle, uint32_t joinStyle) override
    {
        // A shape is known by its bounds alone, so two shapes with equal bounds give the same
        // line. The cases use rectangles, which their bounds describe fully.
        Add("DrawPolygon", Bounds(shape, {float(color), width, float(lineStyle), float(joinStyle)}));
    }
    void DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                       uint32_t joinStyle) override
    {
        Add("DrawRectangle", {x0, y0, x1, y1, float(color), width, float(lineStyle), float(joinStyle)});
    }
    void DrawEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                     uint32_t joinStyle) override
    {
        Add("DrawEllipse", {x0, y0, x1, y1, float(color), width, float(lineStyle), float(joinStyle)});
    }
    void DrawShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t joinStyle) override
    {
        Add("DrawShape", Points(points, count, {float(color), width, float(lineStyle), float(joinStyle)}));
    }
    void FillPolygon(YOSShape* shape, YGSCOLOR color) override { Add("FillPolygon", Bounds(shape, {float(color)})); }
    void FillRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color) override
    {
        Add("FillRectangle", {x0, y0, x1, y1, float(color)});
    }
    void FillEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color) override
    {
        Add("FillEllipse", {x0, y0, x1, y1, float(color)});
    }
    void FillShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color) override
    {
        Add("FillShape", Points(points, count, {float(color)}));
    }
    void SetAntialias(YOSBOOL antialias) override { Add("SetAntialias", {float(antialias)}); }
    // Getters answer a constant and leave no line, so a replay that asks for state does not
    // disturb the comparison.
    YOSBOOL GetAntialias() override { return 0; }
    void SetClipPath(YOSShape* shape, uint32_t mode) override { Add("SetClipPath", Bounds(shape, {float(mode)})); }
    void SetClip(YOSShape* shape, float width, uint32_t mode) override
    {
        Add("SetClip", Bounds(shape, {width, float(mode)}));
    }
    void SetTransform(YOSTransform* transform) override
    {
        // Starts as the identity, which is what a null transform prints. The name tells the two
        // apart: a real identity matrix gives "SetTransform", a null one "SetTransform null".
        YOSMATRIX m{1, 0, 0, 0, 1, 0};
        if (transform != nullptr)
            transform->GetMatrix(m);
        Add(transform != nullptr ? "SetTransform" : "SetTransform null",
            {float(m.M11), float(m.M21), float(m.DX), float(m.M12), float(m.M22), float(m.DY)});
    }
    YOSBOOL GetTransform(YOSTransform**) override { return 0; }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    void SetOpacity(uint8_t opacity) override { Add("SetOpacity", {float(opacity)}); }
    uint8_t GetOpacity() override { return 0; }
    void SaveState() override { Add("SaveState", {}); }
    void RestoreState() override { Add("RestoreState", {}); }

    std::vector<std::string> calls;

private:
    // Puts x and y of each point first, then the other values. Two points (1, 2) and (3, 4) with
    // {7, 1.5, 2, 1} give 1 2 3 4 7 1.5 2 1.
    static std::vector<float> Points(const YOSPOINT* points, uint32_t count, std::vector<float> values)
    {
        std::vector<float> all;
        for (uint32_t i = 0; i < count; ++i)
        {
            all.push_back(points[i].x);
            all.push_back(points[i].y);
        }
        all.insert(all.end(), values.begin(), values.end());
        return all;
    }
    // A null shape adds no bounds, so its line is four numbers shorter: a clip reset with mode 0
    // reads "SetClipPath 0".
    static std::vector<float> Bounds(YOSShape* shape, std::vector<float> values)
    {
        std::vector<float> all;
        if (shape != nullptr)
        {
            const YOSRECT r = shape->GetBounds();
            all = {r.left, r.top, r.right, r.bottom};
        }
        all.insert(all.end(), values.begin(), values.end());
        return all;
    }
    void Add(const char* name, const std::vector<float>& values)
    {
        std::ostringstream line;
        line << name;
        // The stream keeps six significant digits by default. Values like 2.5 come out as written,
        // but an opaque black of 4278190080 would read 4.27819e+09 and hide small differences.
        for (float v : values)
            line << " " << v;
        calls.push_back(line.str());
    }
};

class VectorImageTest : public yoreltest::GraphicsModuleTest
{
protected:
    // Replays into a fresh CallLog and returns its lines in call order. Base is the transform that
    // the recording's own ones are combined with; without one they are passed on as recorded.
    static std::vector<std::string> Replayed(YGSGraphics* recording, YOSTransform* base = nullptr)
    {
        CallLog log;
        YGSGroupGraphicsImpl::FromImage(recording)->Replay(&log, base);
        return log.calls;
    }
    // Takes the values in the order in which CallLog prints them, so the arguments of a case can
    // be read straight off its expected line.
    YDKPtr<YOSTransform> Matrix(double m11, double m21, double dx, double m12, double m22, double dy)
    {
        YDKPtr<YOSTransform> transform;
        g_oGeometryFactory->CreateFromMatrix(YOSMATRIX{m11, m21, dx, m12, m22, dy}, &transform);
        return transform;
    }
    // The factory makes the more special YOSRectShape, while the drawing calls take a YOSShape,
    // hence the second pointer.
    YDKPtr<YOSShape> Rect(float x0, float y0, float x1, float y1)
    {
        YDKPtr<YOSRectShape> shape;
        g_oGeometryFactory->CreateRectShape(x0, y0, x1, y1, nullptr, &shape);
        return YDKPtr<YOSShape>(shape.Get());
    }
};

TEST_F(VectorImageTest, FreshRecordingHasItsSizeAndReplaysNothing)
{
    YDKPtr<YGSGraphics> recording = Recording(200, 100);
    EXPECT_EQ(recording->GetWidth(), 200u);
    EXPECT_EQ(recording->GetHeight(), 100u);
    YDKPtr<YGSImage> image = AsImage(recording);
    EXPECT_EQ(image->GetWidth(), 200u);
    EXPECT_EQ(image->GetHeight(), 100u);
    EXPECT_TRUE(YOSIsEqualId(*image->GetTypeId(), IID_YGSVectorImage));
    EXPECT_TRUE(Replayed(recording).empty());
    // A recording answers only from what was set on it. Before any call its opacity reads 0, while
    // a page is expected to answer 255 further down, and it has no transform to give.
    EXPECT_EQ(recording->GetOpacity(), 0);
    EXPECT_EQ(recording->GetAntialias(), 0);
    YDKPtr<YOSTransform> transform;
    EXPECT_FALSE(recording->GetTransform(&transform));
    // Starts as a bad pointer that is never followed. Only a GetImage that clears its result on
    // failure makes the check for null pass.
    YGSBitmapImage* bitmap = reinterpret_cast<YGSBitmapImage*>(1);
    EXPECT_FALSE(recording->GetImage(&bitmap));
    EXPECT_EQ(bitmap, nullptr);
    YDKPtr<YOSObject> clone;
    EXPECT_FALSE(image->Clone(&clone));
    EXPECT_FALSE(image->Save(Stream(""), L"image/png"));
    EXPECT_FALSE(image->Save(nullptr, nullptr));
    // Setting every flag has no effect; the answer stays 0.
    image->SetFlags(~0u, ~0u);
    EXPECT_EQ(image->GetFlags(), 0u);
    EXPECT_EQ(image->Compare(image), 0);
    // Two empty recordings of the same size still differ: the comparison goes by which recording
    // it is, not by its size or calls.
    EXPECT_NE(image->Compare(AsImage(Recording(200, 100))), 0);
    EXPECT_TRUE(recording->Lock());
    EXPECT_TRUE(recording->Unlock());
    yoreltest::ExpectInterfaceContract(recording, {IID_YGSGraphics, IID_YGSImage, IID_YGSVectorImage, IID_YOSObject,
                                                   IID_YGSGroupGraphicsImpl});

    // Nothing drawn; the kept state answers.
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(20, 20);
    recording->FillRectangle(0, 0, 10, 10, kRed);
    recording->SetOpacity(77);
    recording->SetAntialias(1);
    recording->SetTransform(Matrix(2, 0, 1, 0, 2, 1));
    EXPECT_EQ(recording->GetOpacity(), 77);
    EXPECT_EQ(recording->GetAntialias(), 1);
    ASSERT_TRUE(recording->GetTransform(&transform));
    EXPECT_EQ(transform->GetM11(), 2.0);
    recording->SetTransform(nullptr);
    // A null transform takes the kept one away, rather than keeping an identity that would be
    // answered here.
    EXPECT_FALSE(recording->GetTransform(&transform));
    float w = 0, h = 0, pw = 0, ph = 0;
    recording->MeasureText(L"Measure", L"DejaVu Sans", 12, 0, 0, &w, &h);
    page->MeasureText(L"Measure", L"DejaVu Sans", 12, 0, 0, &pw, &ph);
    EXPECT_GT(w, 10);
    // Exact equality: the text must be measured in the same way with and without a page behind it.
    EXPECT_EQ(w, pw);
    EXPECT_EQ(h, ph);
    // Five: the fill, the opacity, the antialias setting and the two transforms. Measuring, asking
    // for state, locking and the failed GetImage add no record.
    EXPECT_EQ(YGSGroupGraphicsImpl::FromImage(recording)->GetRecordCount(), 5u);
}

TEST_F(VectorImageTest, EachCallReplaysAsItsOperation)
{
    YDKPtr<YGSBitmapImage> bitmap = Filled(40, 30, kRed);
    // An image drawn at a point gets its size from the image. This one, drawn at (1, 1), must fill
    // 1 1 9 7.
    YDKPtr<YGSGraphics> inner = Recording(8, 6);
    const YOSPOINT points[] = {{1, 2}, {3, 4}, {5, 6}};
    struct Case
    {
        std::function<void(YGSGraphics*)> record;
        std::vector<std::string> replayed;
    };
    // Every image call comes back as DrawImageRect with source and destination spelled out: the 40
    // x 30 bitmap at (5, 6) fills 5 6 45 36, and the part 10 5 20 25 at (7, 8) ends at 7 + 10 and
    // 8 + 20. A clip whose width is next to nothing, 0.00005, comes back as SetClipPath without a
    // width, and so does the null shape. The last number of a clip line is its mode.
    const Case cases[] = {
        {[&](YGSGraphics* g) { g->DrawImage(bitmap, 5, 6); }, {"DrawImageRect 0 0 40 30 5 6 45 36"}},
        {[&](YGSGraphics* g) { g->DrawImageScaled(bitmap, 1, 2, 3, 4); }, {"DrawImageRect 0 0 40 30 1 2 3 4"}},
        {[&](YGSGraphics* g) { g->DrawImagePart(bitmap, 10, 5, 20, 25, 7, 8); },
         {"DrawImageRect 10 5 20 25 7 8 17 28"}},
        {[&](YGSGraphics* g) { g->DrawImageRect(AsImage(inner), 1, 2, 3, 4, 5, 6, 7, 8); },
         {"DrawImageRect 1 2 3 4 5 6 7 8"}},
        {[&](YGSGraphics* g) { g->DrawImage(AsImage(inner), 1, 1); }, {"DrawImageRect 0 0 8 6 1 1 9 7"}},
        {[&](YGSGraphics* g) { g->SetClipPath(Rect(1, 2, 3, 4), YGS_CLIP_INTERSECT); },
         {"SetClipPath 1 2 3 4 3"}},
        {[&](YGSGraphics* g) { g->SetClip(Rect(1, 2, 3, 4), 0.00005f, YGS_CLIP_EXCLUDE); },
         {"SetClipPath 1 2 3 4 1"}},
        {[&](YGSGraphics* g) { g->SetClip(Rect(1, 2, 3, 4), 2, YGS_CLIP_REPLACE); }, {"SetClip 1 2 3 4 2 0"}},
        {[&](YGSGraphics* g) { g->SetClip(nullptr, 0, YGS_CLIP_REPLACE); }, {"SetClipPath 0"}},
        {[&](YGSGraphics* g) {
             // After the three points come colour 7 and width 2.5, then line style 3, start cap 2,
             // end cap 1 and join 1. The two caps differ, so swapping them would show.
             g->DrawLines(points, 3, 7, 2.5f, YGS_LINE_STYLE_DASH_DOT, YGS_LINE_CAP_STYLE_ROUND,
                          YGS_LINE_CAP_STYLE_SQUARE, YGS_LINE_JOIN_STYLE_BEVEL);
         },
         {"DrawLines 1 2 3 4 5 6 7 2.5 3 2 1 1"}},
        {[&](YGSGraphics* g) { g->DrawShape(points, 2, 7, 1.5f, 2, 1); }, {"DrawShape 1 2 3 4 7 1.5 2 1"}},
        {[&](YGSGraphics* g) { g->FillShape(points, 3, 9); }, {"FillShape 1 2 3 4 5 6 9"}},
        {[&](YGSGraphics* g) { g->DrawRectangle(1, 2, 3, 4, 5, 6, 1, 2); }, {"DrawRectangle 1 2 3 4 5 6 1 2"}},
        {[&](YGSGraphics* g) { g->DrawEllipse(1, 2, 3, 4, 5, 6, 1, 2); }, {"DrawEllipse 1 2 3 4 5 6 1 2"}},
        {[&](YGSGraphics* g) { g->DrawPolygon(Rect(1, 2, 3, 4), 5, 6, 1, 2); }, {"DrawPolygon 1 2 3 4 5 6 1 2"}},
        {[&](YGSGraphics* g) { g->FillRectangle(1, 2, 3, 4, 5); }, {"FillRectangle 1 2 3 4 5"}},
        {[&](YGSGraphics* g) { g->FillEllipse(1, 2, 3, 4, 5); }, {"FillEllipse 1 2 3 4 5"}},
        {[&](YGSGraphics* g) { g->FillPolygon(Rect(1, 2, 3, 4), 5); }, {"FillPolygon 1 2 3 4 5"}},
        {[&](YGSGraphics* g) {
             // Several calls in one case also pin their order, and that state calls are neither
             // merged nor dropped, even a save followed at once by its restore.
             g->SetAntialias(1);
             g->SetOpacity(128);
             g->SaveState();
             g->RestoreState();
         },
         {"SetAntialias 1", "SetOpacity 128", "SaveState", "RestoreState"}},
        {[&](YGSGraphics* g) { g->DrawText(L"Hi", 1, 2, 3, 4, L"DejaVu Sans", 12.5f, 3, 2, 16, 7); },
         {"DrawText Hi DejaVu Sans 1 2 3 4 12.5 3 2 16 7"}},
        {[&](YGSGraphics* g) { g->DrawRichText(L"{\\rtf1 x}", 1, 2, 3, 4); }, {"DrawRichText {\\rtf1 x} 1 2 3 4"}},
        {[&](YGSGraphics* g) {
             // Without a base the null is passed on as null; the six numbers after it are only the
             // identity that CallLog starts from.
             g->SetTransform(Matrix(2, 0, 1, 0, 3, 4));
             g->SetTransform(nullptr);
         },
         {"SetTransform 2 0 1 0 3 4", "SetTransform null 1 0 0 0 1 0"}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        // A new recording for each case, so a clip or transform of one cannot show up in the next.
        YDKPtr<YGSGraphics> recording = Recording(10, 10);
        cases[i].record(recording);
        EXPECT_EQ(Replayed(recording), cases[i].replayed);
    }

    // Under a base transform a recorded transform comes after the base; none is the base.
    YDKPtr<YGSGraphics> recording = Recording(10, 10);
    recording->SetTransform(Matrix(2, 0, 1, 0, 3, 4));
    recording->SetTransform(nullptr);
    // The recorded transform acts on a point first, then the base: x becomes 2x + 1, then 2x + 11,
    // and y becomes 3y + 24. The other way round x would end as 2(x + 10) + 1 = 2x + 21. The null
    // transform turns into the plain base, because the identity would throw away the destination's
    // place.
    EXPECT_EQ(Replayed(recording, Matrix(1, 0, 10, 0, 1, 20)),
              (std::vector<std::string>{"SetTransform 2 0 11 0 3 24", "SetTransform 1 0 10 0 1 20"}));
}

TEST_F(VectorImageTest, RecordingKeepsTheImageNotItsPixels)
{
    YDKPtr<YGSBitmapImage> bitmap = Filled(4, 4, kRed);
    YDKPtr<YGSGraphics> recording = Recording(10, 10);
    recording->DrawImage(bitmap, 2, 2);
    // Changes the pixels after the call was recorded. The replay must show blue, as the recording
    // refers to the bitmap and reads it only when drawn.
    bitmap->SetPixelData(std::vector<yoreltest::Pixel>(16, yoreltest::FromColor(kBlue)).data());
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(10, 10);
    page->DrawImage(AsImage(recording), 0, 0);
    // Row 3, column 3 lies inside the 4 x 4 bitmap, which covers 2 to 6 both ways.
    EXPECT_EQ(yoreltest::ReadWords(page)[3 * 10 + 3], kBlue);
}

// Every record kind but rich text, with a bitmap, a nested recording, text,
// clips and transforms.
void Scene(YGSGraphics* g, YGSImage* bitmap, YGSImage* nested, YOSTransform* turn, YOSShape* clip, YOSShape* band,
           YOSShape* polygon)
{
    const YOSPOINT points[] = {{5, 70}, {40, 90}, {70, 60}, {90, 95}};
    g->FillRectangle(0, 0, 120, 100, 0xFFF0F0E0);
    g->SetAntialias(1);
    g->DrawLines(points, 4, 0xFF203080, 3, YGS_LINE_STYLE_DASH, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND,
                 YGS_LINE_JOIN_STYLE_ROUND);
    // The turn applies only up to the RestoreState below. The antialias setting was made before
    // the save and so outlasts it.
    g->SaveState();
    g->SetTransform(turn);
    g->DrawRectangle(30, 10, 70, 40, 0xFF00A000, 2, YGS_LINE_STYLE_SOLID, YGS_LINE_JOIN_STYLE_MITER);
    g->FillEllipse(40, 15, 60, 35, 0x80FF0000);
    g->RestoreState();
    g->DrawEllipse(5, 5, 35, 25, 0xFF000000, 0, YGS_LINE_STYLE_DOT, YGS_LINE_JOIN_STYLE_ROUND);
    g->DrawPolygon(polygon, 0xFF804000, 1.5f, YGS_LINE_STYLE_SOLID, YGS_LINE_JOIN_STYLE_BEVEL);
    g->FillPolygon(polygon, 0x40008080);
    g->DrawShape(points, 3, 0xFF400040, 1, YGS_LINE_STYLE_DASH_DOT, YGS_LINE_JOIN_STYLE_MITER);
    // Starts at the second point and takes three, the end of the array of four.
    g->FillShape(points + 1, 3, 0x60606000);
    // This clip stays in force for both images and is narrowed further by the band, until the null
    // clip replaces them.
    g->SetClipPath(clip, YGS_CLIP_INTERSECT);
    g->DrawImage(bitmap, 75, 5);
    // Holds for the nested recording only. It tests that an opacity set inside a recording reaches
    // another recording drawn within it.
    g->SetOpacity(160);
    g->DrawImageScaled(nested, 80, 40, 115, 70);
    g->SetOpacity(255);
    g->SetClip(band, 6, YGS_CLIP_INTERSECT);
    // Covers the whole page, so what turns blue is just what the two clips leave open.
    g->FillRectangle(0, 0, 120, 100, 0xFF0000FF);
    // Drops both clips at once. Otherwise the text and the last image part would be cut by the
    // band.
    g->SetClip(nullptr, 0, YGS_CLIP_REPLACE);
    g->SetTransform(nullptr);
    g->DrawText(L"Scene \u00e4\u00df", 5, 40, 75, 60, L"DejaVu Sans", 12, YGS_TEXT_STYLE_BOLD, 0,
                YGS_TEXT_ALIGN_CENTER, 0xFF102030);
    g->DrawImagePart(nested, 0, 0, 10, 10, 0, 90);
}

TEST_F(VectorImageTest, ReplayedSceneEqualsTheCallsMadeDirectly)
{
    std::vector<yoreltest::Pixel> pixels;
    // Gives 600 differing pixels, so a shifted or mirrored bitmap shows. The casts wrap at 256:
    // for i = 37 the first byte is 259 - 256 = 3. Every fifth pixel has 128 in its fourth byte
    // instead of 255.
    for (uint32_t i = 0; i < 30 * 20; ++i)
        pixels.push_back({uint8_t(i * 7), uint8_t(i * 3), uint8_t(i), uint8_t(i % 5 == 0 ? 128 : 255)});
    YDKPtr<YGSBitmapImage> bitmap = Image(30, 20, pixels);
    YDKPtr<YGSGraphics> nested = Recording(20, 15);
    nested->FillRectangle(0, 0, 15, 10, 0xFFCC0000);
    nested->FillEllipse(5, 5, 20, 15, 0xFF0000CC);
    YDKPtr<YOSTransform> turn;
    // (50, 25) is the middle of the rectangle from (30, 10) to (70, 40) in Scene, which therefore
    // turns on the spot.
    g_oGeometryFactory->CreateRotationAt(20, 50, 25, &turn);
    YDKPtr<YOSShape> clip = Rect(2, 2, 118, 98);
    YDKPtr<YOSEllipticShape> band;
    g_oGeometryFactory->CreateEllipticShape(20, 20, 100, 80, nullptr, &band);
    const YOSPOINT corners[] = {{60, 50}, {100, 55}, {90, 85}, {65, 80}};
    YDKPtr<YOSPolygonShape> polygon;
    g_oGeometryFactory->CreatePolygonShape(corners, 4, nullptr, &polygon);

    YDKPtr<YGSOffScreenGraphics> direct = OffScreen(120, 100);
    Scene(direct, bitmap, AsImage(nested), turn, clip, band, polygon);
    YDKPtr<YGSGraphics> recording = Recording(120, 100);
    // The same function makes both sets of calls, so a call added to Scene is compared without
    // further work.
    Scene(recording, bitmap, AsImage(nested), turn, clip, band, polygon);
    YDKPtr<YGSOffScreenGraphics> replayed = OffScreen(120, 100);
    replayed->DrawImage(AsImage(recording), 0, 0);
    const Words expected = yoreltest::ReadWords(direct);
    // The first fill covers all 120 * 100 = 12000 pixels. This check keeps two nearly empty pages
    // from passing as equal.
    EXPECT_GT(yoreltest::CountPainted(expected), 10000u);
    // Every pixel must match exactly. At (0, 0) and in its own size the recording is neither moved
    // nor scaled, so a replay has no reason to round differently.
    EXPECT_EQ(yoreltest::ReadWords(replayed), expected);
}

TEST_F(VectorImageTest, RecordedTransformsComposeWithTheDestinationsMapping)
{
    YDKPtr<YOSTransform> turn;
    g_oGeometryFactory->CreateRotationAt(30, 20, 20, &turn);
    YDKPtr<YGSGraphics> recording = Recording(40, 40);
    recording->SetTransform(turn);
    recording->FillRectangle(10, 10, 30, 20, kRed);
    recording->SetTransform(nullptr);
    // Drawn after the transform was reset, so it must follow the destination's mapping but not the
    // turn.
    recording->FillRectangle(0, 0, 6, 6, kBlue);

    struct Case
    {
        const char* name;
        std::function<void(YGSGraphics*)> draw;
        // The mapping of the recording's units onto the page.
        double scale, dx, dy;
    };
    // The scale is destination size over source size, and the offset is the destination's start
    // less the scaled source start. In the last case 36 units fill 72, so the scale is 2, dx is 50
    // - 2 * 4 = 42 and dy is 30 - 2 * 2 = 26. The source part only sets this mapping and does not
    // cut: from (10, 10) at (5, 5) the blue square lands on -5 to 1, before the destination's
    // start, and is still expected there.
    const Case cases[] = {
        {"at (10, 20)", [&](YGSGraphics* g) { g->DrawImage(AsImage(recording), 10, 20); }, 1, 10, 20},
        {"at (100, 5)", [&](YGSGraphics* g) { g->DrawImage(AsImage(recording), 100, 5); }, 1, 100, 5},
        {"scaled by 2", [&](YGSGraphics* g) { g->DrawImageScaled(AsImage(recording), 0, 0, 80, 80); }, 2, 0, 0},
        {"scaled by 1.5 at (60, 10)",
         [&](YGSGraphics* g) { g->DrawImageRect(AsImage(recording), 0, 0, 40, 40, 60, 10, 120, 70); }, 1.5, 60, 10},
        {"a part from (10, 10) at (5, 5)",
         [&](YGSGraphics* g) { g->DrawImagePart(AsImage(recording), 10, 10, 40, 40, 5, 5); }, 1, -5, -5},
        {"a part from (4, 2) scaled by 2",
         [&](YGSGraphics* g) { g->DrawImageRect(AsImage(recording), 4, 2, 40, 40, 50, 30, 122, 106); }, 2, 42, 26},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YDKPtr<YGSOffScreenGraphics> drawn = OffScreen(160, 120);
        c.draw(drawn);
        YDKPtr<YGSOffScreenGraphics> direct = OffScreen(160, 120);
        YDKPtr<YOSTransform> mapping;
        g_oGeometryFactory->CreateScaling(c.scale, c.scale, &mapping);
        // The move comes after the scaling, so dx and dy are in page units: under the last case x
        // = 10 ends at 2 * 10 + 42 = 62.
        mapping->Translate(c.dx, c.dy);
        YDKPtr<YOSTransform> composed;
        // First the recorded turn, then the mapping, the same order as in a replay with a base.
        g_oGeometryFactory->CreateComposition(turn, mapping, &composed);
        direct->SetTransform(composed);
        direct->FillRectangle(10, 10, 30, 20, kRed);
        direct->SetTransform(mapping);
        direct->FillRectangle(0, 0, 6, 6, kBlue);
        const Words expected = yoreltest::ReadWords(direct);
        EXPECT_GT(yoreltest::CountPainted(expected), 200u);
        EXPECT_EQ(yoreltest::ReadWords(drawn), expected);
    }
}

TEST_F(VectorImageTest, EmptySourcesDrawNothingAndLeaveTheGraphicsWorking)
{
    YDKPtr<YGSGraphics> empty = Recording(0, 0);
    // The fill is recorded, yet a recording of 0 x 0 has no area to map from, so nothing of it may
    // appear.
    empty->FillRectangle(0, 0, 10, 10, kRed);
    YDKPtr<YGSGraphics> recording = Recording(20, 20);
    recording->FillRectangle(0, 0, 20, 20, kRed);
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(20, 20);
    page->DrawImage(AsImage(empty), 5, 5);
    page->DrawImagePart(AsImage(recording), 3, 3, 3, 8, 0, 0);
    // The source is not quite empty but only about 0.00005 wide. Stretching it over 20 pixels
    // would mean a scale of about 400000, so it counts as empty.
    page->DrawImageRect(AsImage(recording), 3, 3, 3.00005f, 8, 0, 0, 20, 20);
    EXPECT_EQ(yoreltest::CountPainted(yoreltest::ReadWords(page)), 0u);
    page->FillRectangle(0, 0, 2, 2, kBlue);
    // Word 21 is row 1, column 1. The blue lands where it should, so the skipped images left no
    // scale or clip behind.
    EXPECT_EQ(yoreltest::ReadWords(page)[21], kBlue);
}

TEST_F(VectorImageTest, ARecordingThatEndsUnbalancedLeavesTheCallersState)
{
    YDKPtr<YGSGraphics> recording = Recording(10, 10);
    // Two restores without a save. Passed on as they are, they would undo the SaveState that the
    // caller makes on the page below.
    recording->RestoreState();
    recording->RestoreState();
    recording->SetOpacity(40);
    recording->SaveState();
    recording->SetTransform(Matrix(3, 0, 0, 0, 3, 0));
    // The second of two saves that are never restored, with a changed opacity, transform and clip
    // left in force at the end.
    recording->SaveState();
    recording->SetClip(Rect(0, 0, 1, 1), 0, YGS_CLIP_INTERSECT);
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(20, 20);
    page->SaveState();
    // Moves the caller's origin to (5, 5). Where the red square lands later tells whether this
    // transform outlived the replay.
    page->SetTransform(Matrix(1, 0, 5, 0, 1, 5));
    page->DrawImage(AsImage(recording), 0, 0);
    // 255 and not the recording's 40: its opacity ends with the replay.
    EXPECT_EQ(page->GetOpacity(), 255);
    page->FillRectangle(0, 0, 2, 2, kRed);
    // Must match the caller's own save. A save left over from the recording would be undone here
    // instead, and the blue square would still be drawn at (5, 5).
    page->RestoreState();
    page->FillRectangle(0, 0, 2, 2, kBlue);
    const Words words = yoreltest::ReadWords(page);
    EXPECT_EQ(words[5 * 20 + 5], kRed);
    EXPECT_EQ(words[6 * 20 + 6], kRed);
    EXPECT_EQ(words[1 * 20 + 1], kBlue);
    // Two squares of 2 x 2, 4 + 4 pixels: neither was scaled by 3 nor cut by the recording's clip.
    EXPECT_EQ(yoreltest::CountPainted(words), 8u);
}

TEST_F(VectorImageTest, RecordingsNeverHoldThemselves)
{
    YDKPtr<YGSGraphics> a = Recording(10, 10);
    YDKPtr<YGSGraphics> b = Recording(10, 10);
    a->FillRectangle(0, 0, 4, 4, kRed);
    b->FillRectangle(4, 4, 8, 8, kBlue);
    // Refused: the shortest circle, a recording drawn into itself.
    a->DrawImage(AsImage(a), 0, 0);
    a->DrawImage(AsImage(b), 0, 0);
    // b holding a would close the circle through a.
    b->DrawImageScaled(AsImage(a), 0, 0, 5, 5);
    YDKPtr<YGSGraphics> c = Recording(10, 10);
    c->DrawImage(AsImage(a), 0, 0);
    // Refused as well, although c is not b: c holds a, and a holds b. The search has to go through
    // all levels, not only the images held directly.
    b->DrawImage(AsImage(c), 0, 0);
    // Its fill and b; drawing a into itself left no record. For b only the fill remains, as both
    // of its image calls were refused.
    EXPECT_EQ(YGSGroupGraphicsImpl::FromImage(a)->GetRecordCount(), 2u);
    EXPECT_EQ(YGSGroupGraphicsImpl::FromImage(b)->GetRecordCount(), 1u);
    // All three refusals are logged under DrawImageRect, whichever image call was made, since each
    // of them ends up there.
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "DrawImageRect");
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         "A vector image cannot be recorded into itself or into a recording it holds"),
              3);

    for (YGSGraphics* recording : {a.Get(), b.Get(), c.Get()})
    {
        YDKPtr<YGSOffScreenGraphics> page = OffScreen(10, 10);
        page->DrawImage(AsImage(recording), 0, 0);
        // Pixel (5, 5) is painted only by b, whose square covers 4 to 8. It is blue for a, which
        // draws b, and for c, which draws a, so the refusals broke none of the permitted links.
        EXPECT_EQ(yoreltest::ReadWords(page)[5 * 10 + 5], kBlue);
    }
}

TEST_F(VectorImageTest, ReplaysNestDeeperThanSixteenAreCut)
{
    // chain[0] draws a square; each later one draws the one before.
    std::vector<YDKPtr<YGSGraphics>> chain{Recording(10, 10)};
    chain[0]->FillRectangle(0, 0, 10, 10, kRed);
    for (int i = 1; i <= 16; ++i)
    {
        // Drawing chain[i] onto a page takes i + 1 replays, one inside the other: 16 for chain[15]
        // and 17 for chain[16].
        chain.push_back(Recording(10, 10));
        chain[i]->DrawImage(AsImage(chain[i - 1]), 0, 0);
    }
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(10, 10);
    page->DrawImage(AsImage(chain[15]), 0, 0);
    EXPECT_EQ(yoreltest::CountPainted(yoreltest::ReadWords(page)), 100u);
    // The whole chain is built by now, chain[16] included, and nothing was logged. The limit is
    // applied when drawing, not when recording.
    EXPECT_TRUE(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "DrawImageRect").empty());

    page = OffScreen(10, 10);
    page->DrawImage(AsImage(chain[16]), 0, 0);
    // Draws once more with an opacity below 255, so the limit is tested for translucent drawing
    // too.
    page->SetOpacity(128);
    page->DrawImage(AsImage(chain[16]), 0, 0);
    // The only ink sits in chain[0], the innermost replay, so cutting that one leaves the page
    // empty.
    EXPECT_EQ(yoreltest::CountPainted(yoreltest::ReadWords(page)), 0u);
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "DrawImageRect");
    // One message for each of the two draws.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Vector images nested deeper than 16 are not drawn"), 2);
}
} // namespace
