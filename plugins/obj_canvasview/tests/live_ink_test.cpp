// Live ink on an owner-drawn window of the real window system, graphics and
// object model on the test's X server, probed on the screen: a press shows
// its dot before the main loop runs again, a drag's pixels are those of the
// finished stroke drawn by the model, a highlighter crossing blends once, a
// rubber band leaves no trace, and the page is drawn once for all of it.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMLiveInk.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"
#include "ModelTestEnvironment.h"

namespace
{
YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

using canvastest::ModelEnvironment;

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_modelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

constexpr float kLeft = 100;
constexpr float kTop = 100;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Hands the window's exposes to the live ink.
class Painter final : public YOSEventListenerCallback
{
public:
    explicit Painter(YOMLiveInk* ink) : m_pInk(ink) {}
    void OnEvent(YOSEvent* event) override
    {
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record == nullptr || YOSEventGroup(record->id) != YWS_GROUP_PAINT ||
            YOSEventCode(record->id) != YWS_EVENT_PAINT)
            return;
        auto* graphics = static_cast<YGSGraphics*>(YWSResolve(record->paint.graphics));
        const YOSRECT dirty = {float(record->paint.left), float(record->paint.top), float(record->paint.right),
                               float(record->paint.bottom)};
        m_pInk->Paint(graphics, dirty);
    }

private:
    YOMLiveInk* m_pInk;
};

class LiveInk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        m_manager.Attach(new YOMEditorToolsManagerImpl(true));
        m_manager->Initialize();
        ASSERT_TRUE(m_manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &m_tools));
        m_ink = std::make_unique<YOMLiveInk>(m_manager.Get());
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Live ink", kLeft, kTop, kWidth, kHeight, 0x14000, 0, nullptr,
                                                   &m_top));
        ASSERT_TRUE(
            g_oWindowFactory->CreateWindow(L"WINDOW_PAGE", 0, 0, kWidth, kHeight, 0x14000, 0, m_top, &m_window));
        m_painter = std::make_unique<Painter>(m_ink.get());
        g_oEventFactory->CreateEventListener(m_painter.get(), 0, &m_listener);
        m_window->AddCallback(m_listener);
        m_top->Show(1);
        ASSERT_NE(yoreltest::WindowUnderPointer(int(kLeft) + 10, int(kTop) + 10), nullptr);
        m_page = MakePage(5000);
        ASSERT_TRUE(m_ink->SetPage(m_page, nullptr, m_window));
        yoreltest::PumpFor(std::chrono::milliseconds(200));
    }
    void TearDown() override
    {
        m_window->RemoveCallback(m_listener);
        m_top->Destroy();
        m_ink.reset();
        m_tools.Release();
        m_manager->Shutdown();
        m_manager.Release();
        YOMGlobals().objectFactory.Release();
    }

    // A white page with `count` short grey strokes in its lower band (the
    // page view's 5,000-stroke page: drawn once however much is inked).
    YDKPtr<YOMObject> MakePage(int count)
    {
        YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
        std::mt19937 random(5);
        std::uniform_real_distribution<float> x(10, kWidth - 40), y(kHeight - 40, kHeight - 10);
        YDKPtr<YOSList> strokes;
        g_oObjectFactory->CreateList(&strokes);
        for (int s = 0; s < count; ++s)
        {
            const float x0 = x(random), y0 = y(random);
            const YOSPOINT points[] = {{x0, y0}, {x0 + 20, y0 + 3}};
            YDKPtr<YOMObject> stroke;
            factory->CreateStroke(nullptr, x0, y0, x0 + 20, y0 + 3, 0, points, 2, 1.0f, 0xFF808080u, 0,
                                  YOM_COLOR_NONE, 255, &stroke);
            strokes->AddTail(stroke);
        }
        YDKPtr<YOMObject> layer;
        factory->CreateLayer(nullptr, strokes, &layer);
        YDKPtr<YOSList> layers;
        g_oObjectFactory->CreateList(&layers);
        layers->AddTail(layer);
        YDKPtr<YOMPage> page;
        factory->CreatePage(nullptr, kWidth, kHeight, 0xFFFFFFFFu, layers, &page);
        return YDKPtr<YOMObject>(page.Get());
    }

    // The window's pixels as 0xRRGGBB, read from the screen.
    std::vector<uint32_t> Screen()
    {
        gdk_flush();
        GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, int(kLeft),
                                                       int(kTop), 0, 0, kWidth, kHeight);
        std::vector<uint32_t> pixels(kWidth * kHeight, 0);
        if (shot == nullptr)
            return pixels;
        const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
        const guchar* data = gdk_pixbuf_get_pixels(shot);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const guchar* p = data + y * stride + x * channels;
                pixels[y * kWidth + x] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        g_object_unref(shot);
        return pixels;
    }

    // The page and the objects drawn by the model into a fresh image.
    std::vector<uint32_t> Reference(std::initializer_list<YOMObject*> objects)
    {
        YDKPtr<YGSOffScreenGraphics> image;
        g_oGraphicsFactory->CreateOffScreenGraphics(kWidth, kHeight, &image);
        image->BeginDraw();
        image->SetAntialias(1);
        image->FillRectangle(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
        m_page->Draw(image, 0);
        for (YOMObject* object : objects)
            object->Draw(image, 0);
        std::vector<uint32_t> pixels(kWidth * kHeight);
        const uint32_t* words = reinterpret_cast<const uint32_t*>(image->GetPixelData());
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = words[i] & 0xFFFFFF; // opaque: premultiplied is plain
        return pixels;
    }

    void DragMatchesTheFinishedStroke(uint32_t tool, std::vector<uint32_t>* shown);

    // Pixels that match none of their neighbours in `expected` (antialiasing
    // of segment ends may differ by a shade and a pixel); the first ten fail.
    static int Misses(const std::vector<uint32_t>& live, const std::vector<uint32_t>& expected)
    {
        int misses = 0;
        for (int y = 1; y < kHeight - 1; ++y)
            for (int x = 1; x < kWidth - 1; ++x)
            {
                int best = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        best = std::min(best, Distance(live[y * kWidth + x], expected[(y + dy) * kWidth + x + dx]));
                if (best > 48 && misses < 10)
                    ADD_FAILURE() << x << "," << y << std::hex << " live " << live[y * kWidth + x] << " expected "
                                  << expected[y * kWidth + x];
                misses += best > 48;
            }
        return misses;
    }
    // The page as the model draws it, on the window, with no ink over it.
    void CleanPage()
    {
        m_ink->InvalidatePage();
        m_window->Invalidate(1, nullptr);
        m_window->Update();
    }

    static int Distance(uint32_t a, uint32_t b)
    {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        return most;
    }

    YDKPtr<YOMEditorToolsManagerImpl> m_manager;
    YDKPtr<YOMEditorTools> m_tools;
    std::unique_ptr<YOMLiveInk> m_ink;
    std::unique_ptr<Painter> m_painter;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YWSWindow> m_top;
    YDKPtr<YWSWindow> m_window;
    YDKPtr<YOMObject> m_page;
};

TEST_F(LiveInk, APressShowsItsDotBeforeTheLoopRunsAgain)
{
    m_tools->SetTool(YOM_TOOL_PEN);
    m_tools->SetLineWidth(YOM_TOOL_PEN, 8.0f);
    EXPECT_EQ(yoreltest::ScreenPixel(int(kLeft) + 60, int(kTop) + 60), 0xFFFFFFu);
    ASSERT_TRUE(m_ink->PenDown(YWS_INPUT_INFO_MOUSE, 60, 60, 1, 1000));
    // No main-loop iteration in between: the dot was flushed in the call.
    EXPECT_EQ(yoreltest::ScreenPixel(int(kLeft) + 60, int(kTop) + 60), 0x000000u);
    YDKPtr<YOMObject> stroke;
    EXPECT_TRUE(m_ink->PenUp(YWS_INPUT_INFO_MOUSE, 60, 60, 1, 1010, &stroke));
    EXPECT_FALSE(stroke.IsNull());
    EXPECT_EQ(m_ink->GetPageDrawCount(), 1u);
}

// A drag along a wave, 4 px and 10 ms a move: what the window shows before
// the release must be the finished stroke as the model draws it.
void LiveInk::DragMatchesTheFinishedStroke(uint32_t tool, std::vector<uint32_t>* shown)
{
    const uint32_t draws = m_ink->GetPageDrawCount();
    m_tools->SetTool(tool);
    m_tools->SetLineColor(tool, 0xFF2040C0u);
    m_tools->SetLineWidth(tool, 5.0f);
    ASSERT_TRUE(m_ink->PenDown(YWS_INPUT_INFO_MOUSE, 30, 40, 1, 1000));
    for (int i = 1; i <= 60; ++i)
        ASSERT_TRUE(m_ink->PenMove(YWS_INPUT_INFO_MOUSE, 30 + 4.0f * i, 40 + 60 * std::sin(i / 8.0f) + i, 1,
                                   1000 + 10 * i));
    const std::vector<uint32_t> live = Screen();
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(m_ink->PenUp(YWS_INPUT_INFO_MOUSE, 270, 40 + 60 * std::sin(7.5f) + 60, 1, 1700, &stroke));
    EXPECT_EQ(Misses(live, Reference({stroke.Get()})), 0);
    EXPECT_EQ(m_ink->GetPageDrawCount(), draws) << "the page is not drawn again for ink";
    *shown = live;
}

// Pixels above the page's band of strokes that the ink darkened.
int InkedPixels(const std::vector<uint32_t>& pixels)
{
    int inked = 0;
    for (int y = 0; y < kHeight - 50; ++y)
        for (int x = 0; x < kWidth; ++x)
            inked += (pixels[y * kWidth + x] & 0xFF0000) < 0xC00000;
    return inked;
}

TEST_F(LiveInk, ADragShowsTheFinishedStroke)
{
    std::vector<uint32_t> shown;
    DragMatchesTheFinishedStroke(YOM_TOOL_PEN, &shown);
    EXPECT_EQ(m_ink->GetPageDrawCount(), 1u);
}

TEST_F(LiveInk, ABrushDragShowsTheFinishedBrushStroke)
{
    // A brush thins with speed as a pen pressed less; what is shown live is
    // that stroke, not one of the full width.
    std::vector<uint32_t> brush;
    DragMatchesTheFinishedStroke(YOM_TOOL_BRUSH, &brush);
    ASSERT_FALSE(HasFailure());
    // The page without the brush stroke, for the same drag with the pen.
    CleanPage();
    std::vector<uint32_t> pen;
    DragMatchesTheFinishedStroke(YOM_TOOL_PEN, &pen);
    EXPECT_LT(InkedPixels(brush), InkedPixels(pen) * 9 / 10);
    EXPECT_GT(InkedPixels(brush), InkedPixels(pen) * 4 / 10);
}

TEST_F(LiveInk, AHighlighterCrossingBlendsOnce)
{
    m_tools->SetTool(YOM_TOOL_HIGHLIGHTER);
    // A loop that crosses itself at (100, 100).
    ASSERT_TRUE(m_ink->PenDown(YWS_INPUT_INFO_MOUSE, 40, 100, 1, 1000));
    const YOSPOINT path[] = {{70, 100}, {100, 100}, {130, 100}, {160, 100}, {160, 60}, {100, 40}, {100, 70},
                             {100, 100}, {100, 130}, {100, 160}};
    uint32_t tick = 1000;
    for (const YOSPOINT& p : path)
        ASSERT_TRUE(m_ink->PenMove(YWS_INPUT_INFO_MOUSE, p.x, p.y, 1, tick += 10));
    const uint32_t crossing = yoreltest::ScreenPixel(int(kLeft) + 100, int(kTop) + 100);
    const uint32_t single = yoreltest::ScreenPixel(int(kLeft) + 60, int(kTop) + 100);
    EXPECT_LE(Distance(crossing, single), 3) << std::hex << crossing << " " << single;
    EXPECT_NEAR(int(single & 0xFF), 128, 4) << "yellow at 127 over white";
    YDKPtr<YOMObject> stroke;
    EXPECT_TRUE(m_ink->PenUp(YWS_INPUT_INFO_MOUSE, 100, 160, 1, tick + 10, &stroke));
    EXPECT_LE(Distance(yoreltest::ScreenPixel(int(kLeft) + 100, int(kTop) + 100), single), 3);
}

TEST_F(LiveInk, ARubberBandLeavesNoTrace)
{
    m_tools->SetTool(YOM_TOOL_RECTANGLE);
    ASSERT_TRUE(m_ink->PenDown(YWS_INPUT_INFO_MOUSE, 20, 20, 1, 1000));
    ASSERT_TRUE(m_ink->PenMove(YWS_INPUT_INFO_MOUSE, 200, 150, 1, 1010));
    EXPECT_EQ(yoreltest::ScreenPixel(int(kLeft) + 200, int(kTop) + 100), 0x000000u);
    ASSERT_TRUE(m_ink->PenMove(YWS_INPUT_INFO_MOUSE, 60, 60, 1, 1020));
    EXPECT_EQ(yoreltest::ScreenPixel(int(kLeft) + 200, int(kTop) + 100), 0xFFFFFFu);
    EXPECT_EQ(yoreltest::ScreenPixel(int(kLeft) + 100, int(kTop) + 150), 0xFFFFFFu);
    EXPECT_EQ(yoreltest::ScreenPixel(int(kLeft) + 60, int(kTop) + 40), 0x000000u);
    YDKPtr<YOMObject> rectangle;
    EXPECT_TRUE(m_ink->PenUp(YWS_INPUT_INFO_MOUSE, 60, 60, 1, 1030, &rectangle));
    EXPECT_FALSE(rectangle.IsNull());
    // The image took the finished rectangle: an expose shows it.
    m_window->Invalidate(1, nullptr);
    m_window->Update();
    EXPECT_EQ(yoreltest::ScreenPixel(int(kLeft) + 60, int(kTop) + 40), 0x000000u);
    EXPECT_EQ(m_ink->GetPageDrawCount(), 1u);
}

TEST_F(LiveInk, TwoInputsInkingAtOnceKeepEachOthersPixels)
{
    const YWS_INPUT_INFO other = {3, 5, 1, 1};
    for (uint32_t tool : {YOM_TOOL_PEN, YOM_TOOL_HIGHLIGHTER})
    {
        SCOPED_TRACE(tool);
        CleanPage();
        m_tools->SetTool(tool);
        // One across, one down, moves in turn: the second crosses the first's
        // running ink at (160, 100).
        ASSERT_TRUE(m_ink->PenDown(YWS_INPUT_INFO_MOUSE, 20, 100, 1, 1000));
        ASSERT_TRUE(m_ink->PenDown(other, 160, 20, 1, 1000));
        for (int i = 1; i <= 28; ++i)
        {
            ASSERT_TRUE(m_ink->PenMove(YWS_INPUT_INFO_MOUSE, 20 + 10.0f * i, 100, 1, 1000 + 10 * i));
            ASSERT_TRUE(m_ink->PenMove(other, 160, 20 + 6.0f * i, 1, 1000 + 10 * i));
        }
        EXPECT_NE(yoreltest::ScreenPixel(int(kLeft) + 158, int(kTop) + 100), 0xFFFFFFu);
        // The second finishes; the first turns back across it.
        YDKPtr<YOMObject> down, across;
        ASSERT_TRUE(m_ink->PenUp(other, 160, 188, 1, 1300, &down));
        for (int i = 1; i <= 10; ++i)
            ASSERT_TRUE(m_ink->PenMove(YWS_INPUT_INFO_MOUSE, 300 - 20.0f * i, 100 + 5.0f * i, 1, 1300 + 10 * i));
        const std::vector<uint32_t> live = Screen();
        ASSERT_TRUE(m_ink->PenUp(YWS_INPUT_INFO_MOUSE, 100, 150, 1, 1410, &across));
        EXPECT_EQ(Misses(live, Reference({down.Get(), across.Get()})), 0) << "both strokes whole while inking";
        EXPECT_EQ(Misses(Screen(), Reference({down.Get(), across.Get()})), 0) << "and once finished";
    }
}
} // namespace
