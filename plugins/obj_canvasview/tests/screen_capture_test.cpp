// The screen capture window on the real window system, graphics and object
// model on the test's X server (1024 x 768), over a window of the test that
// shows a known pattern: the veil, the tab bar's shape buttons, clicks,
// drags of each shape (with their pixels checked against the pattern),
// Escape, the screen button, and the freehand outline's bounds.
#include <gtk/gtk.h>
#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <vector>

#include "OwnXServer.h"
#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMEvents.h"
#include "YSAScreenCaptureWindow.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Both the environment and the tests reach the object model through this root.
YOSRoot* CaptureCoreRoot()
{
    return yoreltest::Process().core->Root();
}

// The object model's plug-in and the object view's archive (its pictures and
// texts) in the test's kit.
class CaptureModelEnvironment : public ::testing::Environment
{
public:
    // Each step needs the one before it: the loader gives the module, the root takes it, and the
    // opened archive supplies the string table and then the pictures and window descriptions. The
    // image table is checked because the tab bar's buttons are drawn from pictures.
    void SetUp() override
    {
        ASSERT_TRUE(CaptureCoreRoot()->GetInterface(IID_YOSLoader, m_loader.Receive()));
        ASSERT_TRUE(m_loader->LoadModule(yoreltest::Wide(OBJECTMODEL_PLUGIN).c_str(), &m_module));
        ASSERT_TRUE(CaptureCoreRoot()->AddModule(m_module));
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &g_oResource));
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResource->GetProperty(L"STRINGTABLE", &table));
        table.QueryInterface(g_oStringTable);
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_FALSE(g_oImageTable.IsNull());
    }
    // Releases the resources before the module is taken from the root and unloaded, and keeps the
    // loader until the end because it does the unloading.
    void TearDown() override
    {
        g_oStringTable.Release();
        g_oResource.Release();
        CaptureCoreRoot()->RemoveModule(m_module);
        m_loader->UnloadModule(m_module);
        m_loader.Release();
    }

private:
    YDKPtr<YOSLoader> m_loader;
    YOSModule* m_module = nullptr;
};

::testing::Environment* const g_captureWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_captureModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new CaptureModelEnvironment());

// Must be the size of the test's X server: the pattern window has to cover the whole screen, and
// the clipping and full-screen tests expect these edges.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Opaque, different at every pixel of the screen.
uint32_t Pattern(int x, int y)
{
    // Red follows x and green follows y, so a capture shifted by a single pixel already differs.
    // Pattern(200, 300) has red 1400 & 0xFF = 0x78, green 1500 & 0xFF = 0xDC and blue 25 + 37 =
    // 0x3E, which gives 0xFF78DC3E.
    return 0xFF000000u | (uint32_t((x * 7) & 0xFF) << 16) | (uint32_t((y * 5) & 0xFF) << 8) |
           uint32_t((x / 8 + y / 8) & 0xFF);
}

// Paints the pattern into its window.
class PatternPainter final : public YOSEventListenerCallback
{
public:
    // Builds the picture once, row by row without padding, so a repaint is a single draw. It needs
    // the graphics factory, so a painter can be made only after the environments are set up.
    PatternPainter()
    {
        std::vector<uint32_t> pixels(size_t(kScreenWidth) * kScreenHeight);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                pixels[size_t(y) * kScreenWidth + x] = Pattern(x, y);
        g_oGraphicsFactory->CreateBitmapImageFromData(kScreenWidth, kScreenHeight, pixels.data(), &m_image);
    }
    void OnEvent(YOSEvent* event) override
    {
        // The listener hears other events of the window as well; anything that is not a paint
        // event is passed over before the paint fields of the record are read.
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record == nullptr || YOSEventGroup(record->id) != YWS_GROUP_PAINT ||
            YOSEventCode(record->id) != YWS_EVENT_PAINT)
            return;
        static_cast<YGSGraphics*>(YWSResolve(record->paint.graphics))->DrawImage(m_image, 0, 0);
    }

private:
    YDKPtr<YGSBitmapImage> m_image;
};

// What the capture window casts.
struct HeardCapture
{
    // 1 for a status of the capture, 0 for a result.
    uint32_t group;
    // For a status, 0 means started and another value ended. For a result, 0 is an image object
    // and 2 is a page.
    uint32_t code;
    // Null when the event carries no object.
    YDKPtr<YOSInterface> object;
};

// Keeps what the capture window casts in the order it arrives, so tests can check both that a
// result came and that start and end framed the capture.
class CaptureRecorder final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        // Type numbers are looked up at run time, so YOMRegisterEventTypes has to run before the
        // first event is heard.
        if (YOSEventTypeNumber(record->id) != YOMEventType(YOM_TYPE_OBJECT_VIEW))
            return;
        HeardCapture heard{YOSEventGroup(record->id), YOSEventCode(record->id), YDKPtr<YOSInterface>()};
        if (auto* object = static_cast<YOSInterface*>(YOSEventData(record)))
            heard.object = YDKPtr<YOSInterface>(object);
        events.push_back(heard);
    }
    std::vector<uint32_t> Statuses() const
    {
        std::vector<uint32_t> codes;
        for (const HeardCapture& e : events)
            if (e.group == 1)
                codes.push_back(e.code);
        return codes;
    }
    std::vector<HeardCapture> Results() const
    {
        std::vector<HeardCapture> results;
        for (const HeardCapture& e : events)
            if (e.group == 0)
                results.push_back(e);
        return results;
    }
    // Looks at the last status alone. After a finished capture it stays true until the next start
    // is heard, so a test that captures twice must clear the events in between.
    bool Ended() const
    {
        const std::vector<uint32_t> s = Statuses();
        return !s.empty() && s.back() != 0;
    }
    std::vector<HeardCapture> events;
};

// Every pixel of a bitmap as 0xAARRGGBB.
std::vector<uint32_t> PixelsOf(YGSBitmapImage* image)
{
    // Row by row with no padding: the pixel at (x, y) is at y * width + x.
    std::vector<uint32_t> pixels(size_t(image->GetWidth()) * image->GetHeight());
    image->GetPixelData(pixels.data());
    return pixels;
}

// Shows the pattern over the whole screen, creates a capture window above it and records its
// events. A test calls Start, acts with Press, Drag or Click, waits for the end and reads the
// outcome through ResultImage.
class ScreenCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CaptureCoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        m_painter = std::make_unique<PatternPainter>();
        // The listener is given a plain pointer to the painter, so the painter has to outlive it.
        // TearDown releases the listener, and the painter goes later with the fixture.
        g_oEventFactory->CreateEventListener(m_painter.get(), 0, &m_painterListener);
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Pattern", 0, 0, kScreenWidth, kScreenHeight, 0x14000, 0,
                                                   nullptr, &m_pattern));
        m_pattern->AddCallback(m_painterListener);
        m_pattern->Show(1);
        // Waits until the pattern has really reached the screen, since a capture copies what is
        // there. ScreenPixel gives no alpha, so the pattern's is masked off.
        ASSERT_TRUE(yoreltest::PumpUntil([] { return yoreltest::ScreenPixel(300, 200) == (Pattern(300, 200) & 0xFFFFFF); }));
        m_capture = new YSAScreenCaptureWindow();
        ASSERT_NE(m_capture->GetWindow(), nullptr);
        g_oEventFactory->CreateEventListener(&m_recorder, 0, &m_recorderListener);
        ASSERT_TRUE(m_capture->AddListener(m_recorderListener));
    }
    void TearDown() override
    {
        // The recorder stops listening before the capture window is released, and the pattern
        // window is taken down after that, with its callback removed first.
        m_capture->RemoveListener(m_recorderListener);
        m_capture->Release();
        m_pattern->RemoveCallback(m_painterListener);
        m_pattern->Destroy();
        m_pattern.Release();
        m_painterListener.Release();
        m_recorderListener.Release();
        YOMGlobals().objectFactory.Release();
        // Lets the main loop handle the closing of both windows before the next test shows its
        // own.
        yoreltest::PumpFor(std::chrono::milliseconds(50));
    }

    // Command 0, and the veil on the screen.
    void Start()
    {
        // What a capture freezes is the pattern, repainted where an earlier
        // capture's window covered it.
        ASSERT_TRUE(yoreltest::PumpUntil([] { return yoreltest::ScreenPixel(500, 500) == (Pattern(500, 500) & 0xFFFFFF); }));
        // The command is posted, not sent, so it takes effect while PumpUntil runs the main loop.
        g_oWindowSystem->PostCommand(m_capture->GetWindow(), YSA_CAPTURE_START, 3);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->IsActive(); }));
        // Being active does not yet mean being painted. A pixel that no longer shows the pattern
        // proves that the veil is on the screen.
        ASSERT_TRUE(yoreltest::PumpUntil([] { return yoreltest::ScreenPixel(500, 500) != (Pattern(500, 500) & 0xFFFFFF); }));
        // Looked up after the veil is shown, at a point well below the tab bar. That window covers
        // the screen from its origin, so screen points can be used as they are for simulated
        // input.
        m_gdk = yoreltest::WindowUnderPointer(512, 600);
        ASSERT_NE(m_gdk, nullptr);
    }
    void Press(int x, int y)
    {
        gdk_test_simulate_button(m_gdk, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
    }
    void Release(int x, int y)
    {
        gdk_test_simulate_button(m_gdk, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    }
    // A press, moves through the points, and a release at the last.
    void Drag(const std::vector<YOSPOINT>& points)
    {
        // Each event is waited for before the next is sent, since quick pointer moves could
        // otherwise be merged and the outline would miss points.
        Press(int(points.front().x), int(points.front().y));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->GetPointCount() == 1; }));
        for (size_t i = 1; i < points.size(); ++i)
        {
            // Every move must add a point, so neighbouring points of a drag have to differ; a
            // repeated one would let the wait run out.
            const size_t before = m_capture->GetPointCount();
            GdkDisplay* display = gdk_display_get_default();
            gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), int(points[i].x),
                                     int(points[i].y));
            ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->GetPointCount() > before; }))
                << "move " << i;
        }
        Release(int(points.back().x), int(points.back().y));
        // A drag that starts beside the buttons ends the capture whether or not it gives a result,
        // so waiting for the end fits both cases.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_recorder.Ended(); }));
    }
    // Presses and releases in the middle of the rectangle without waiting. The caller waits for
    // the effect it expects, a new shape or the end.
    void Click(const YOSRECT& r)
    {
        const int x = int((r.left + r.right) / 2);
        const int y = int((r.top + r.bottom) / 2);
        Press(x, y);
        Release(x, y);
    }
    // Returns the captured bitmap, or null unless there is exactly one result and it has the
    // wanted kind. For an image the result object holds the picture itself; for a page it is the
    // background image, which must be set with mode 17.
    YDKPtr<YGSBitmapImage> ResultImage(uint32_t kind)
    {
        YDKPtr<YGSBitmapImage> bitmap;
        const std::vector<HeardCapture> results = m_recorder.Results();
        if (results.size() != 1 || results[0].code != kind || results[0].object.IsNull())
            return bitmap;
        YDKPtr<YOMObject> object;
        results[0].object.QueryInterface(object);
        if (kind == 2)
        {
            YDKPtr<YOMPage> page;
            object.QueryInterface(page);
            // The pointer is used again for the background image, so the page is let go before it
            // is filled.
            object.Release();
            if (page.IsNull() || !page->GetBackgroundImage(&object) || page->GetBackgroundMode() != 17)
                return bitmap;
        }
        YDKPtr<YGSImage> image;
        if (!object.IsNull() && object->GetImage(&image) && !image.IsNull())
            image.QueryInterface(bitmap);
        return bitmap;
    }

    std::unique_ptr<PatternPainter> m_painter;
    YDKPtr<YOSEventListener> m_painterListener;
    YDKPtr<YWSWindow> m_pattern;
    // Made with new and given up through Release in TearDown, not deleted.
    YSAScreenCaptureWindow* m_capture = nullptr;
    CaptureRecorder m_recorder;
    YDKPtr<YOSEventListener> m_recorderListener;
    // The GDK window that receives the simulated input. Start sets it, so Press and Release must
    // not be called earlier.
    GdkWindow* m_gdk = nullptr;
};

TEST(ScreenCaptureDesktop, ZeroOrGiantDesktopsAreNotCaptured)
{
    const float nan = std::nanf("");
    const struct
    {
        // The longest side allowed is 32767. The desktop from -20000 to 20000 fails by its width
        // of 40000, although neither edge is beyond the limit, and a width of half a unit fails
        // like an empty one.
        YOSRECT desktop;
        bool captured;
    } cases[] = {
        {{0, 0, 1024, 768}, true},     {{0, 0, 0, 0}, false},         {{0, 0, 1366, 0}, false},
        {{0, 0, 32767, 600}, true},    {{0, 0, 32768, 600}, false},   {{-20000, 0, 20000, 768}, false},
        {{0, 0, 1024, 40000}, false},  {{0, 0, nan, 768}, false},     {{100, 100, 100.5f, 200}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YSACanCaptureDesktop(c.desktop), c.captured)
            << c.desktop.left << " " << c.desktop.top << " " << c.desktop.right << " " << c.desktop.bottom;
}

TEST_F(ScreenCapture, VeilsThePatternAndShowsOneTabBar)
{
    Start();
    EXPECT_EQ(m_recorder.Statuses(), std::vector<uint32_t>({0}));
    // One tab bar for the one monitor, with four buttons: rectangle, ellipse, polygon and screen.
    ASSERT_EQ(m_capture->GetTabRects().size(), 1u);
    ASSERT_EQ(m_capture->GetButtonRects().size(), 4u);
    // The first veiled pixel does not prove that the whole window is painted; the points compared
    // below lie far apart.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    // 0xC0C0C0C0 over the pattern: three quarters grey.
    for (const auto& p : {std::make_pair(500, 500), std::make_pair(100, 700), std::make_pair(900, 300)})
    {
        const uint32_t under = Pattern(p.first, p.second);
        const uint32_t shown = yoreltest::ScreenPixel(p.first, p.second);
        for (int shift : {16, 8, 0})
        {
            // Ordinary blending with alpha 192 of 255, where 127 rounds to the nearest value. At
            // (500, 500) red is 3500 & 0xFF = 172, so (172 * 63 + 192 * 192 + 127) / 255 gives
            // 187. The tolerance of 3 leaves room for other ways of rounding.
            const int expected = (int((under >> shift) & 0xFF) * 63 + 0xC0 * 192 + 127) / 255;
            EXPECT_NEAR(int((shown >> shift) & 0xFF), expected, 3) << p.first << "," << p.second;
        }
    }
    // The rectangle button shows its active picture, the page button its own.
    const YOSRECT rectangle = m_capture->GetButtonRects()[0];
    // Three pixels in from the corner lies the button's background, orange when active. The
    // rectangle is therefore the shape a capture starts with.
    EXPECT_EQ(yoreltest::ScreenPixel(int(rectangle.left) + 3, int(rectangle.top) + 3), 0xF4A52Au);
    const YOSRECT tab = m_capture->GetTabRects()[0];
    yoreltest::SaveScreen("screen_capture_veil.png", 0, 0, kScreenWidth, kScreenHeight);
    EXPECT_NEAR((tab.left + tab.right) / 2, kScreenWidth / 2.0f, 1.0f);
    EXPECT_EQ(tab.top, 0.0f);
    g_oWindowSystem->PostCommand(m_capture->GetWindow(), YSA_CAPTURE_CANCEL, 3);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_recorder.Ended(); }));
    // Cancel ends the capture with the same status as a finished one. A missing result is what
    // tells them apart.
    EXPECT_EQ(m_recorder.Statuses(), std::vector<uint32_t>({0, 1}));
    EXPECT_TRUE(m_recorder.Results().empty());
    EXPECT_FALSE(m_capture->GetWindow()->IsVisible());
    EXPECT_FALSE(m_capture->GetWindow()->IsFullScreen());
}

TEST_F(ScreenCapture, EllipseButtonSwitchesTheShapeAndRedrawsItsPicture)
{
    Start();
    const YOSRECT ellipse = m_capture->GetButtonRects()[1];
    Click(ellipse);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->GetShape() == YSA_CAPTURE_ELLIPSE; }));
    // A press on a button is not the start of an outline, so changing the shape leaves the capture
    // running.
    EXPECT_TRUE(m_capture->IsActive());
    EXPECT_TRUE(yoreltest::PumpUntil(
        [&] { return yoreltest::ScreenPixel(int(ellipse.left) + 3, int(ellipse.top) + 3) == 0xF4A52Au; }));
    const YOSRECT rectangle = m_capture->GetButtonRects()[0];
    // The button that was active before must be redrawn as well, back to its dark background.
    EXPECT_EQ(yoreltest::ScreenPixel(int(rectangle.left) + 3, int(rectangle.top) + 3), 0x2B3A55u);
    EXPECT_EQ(m_recorder.Statuses(), std::vector<uint32_t>({0}));
}

TEST_F(ScreenCapture, ShortDragBesideTheButtonsEndsWithoutResult)
{
    Start();
    // The last point is 15 across and 10 down from the press, below 16 on either axis, so the drag
    // never counts as started.
    Drag({{400, 400}, {410, 405}, {415, 410}});
    EXPECT_EQ(m_recorder.Statuses(), std::vector<uint32_t>({0, 1}));
    EXPECT_TRUE(m_recorder.Results().empty());
    EXPECT_FALSE(m_capture->IsActive());
}

TEST_F(ScreenCapture, RectangleDragInsertsExactlyThosePixels)
{
    Start();
    // The box runs from (200, 300) to (300, 380) without its right and bottom edges, which gives
    // 100 by 80 pixels.
    Drag({{200, 300}, {250, 340}, {300, 380}});
    EXPECT_EQ(m_recorder.Statuses(), std::vector<uint32_t>({0, 1}));
    YDKPtr<YGSBitmapImage> image = ResultImage(0);
    ASSERT_FALSE(image.IsNull());
    ASSERT_EQ(image->GetWidth(), 100u);
    ASSERT_EQ(image->GetHeight(), 80u);
    const std::vector<uint32_t> pixels = PixelsOf(image);
    // Counts the wrong pixels, so a shifted image fails once with a number and not with up to 8000
    // messages. Alpha is compared too, and the pattern's colours show that the veil is not in the
    // picture.
    int wrong = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            wrong += pixels[size_t(y) * 100 + x] != Pattern(200 + x, 300 + y);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(m_capture->GetWindow()->IsFullScreen());
}

// Ellipse and polygon keep their inside; the rest of the box is transparent.
TEST_F(ScreenCapture, EllipseAndPolygonKeepOnlyTheirInside)
{
    struct Case
    {
        // The index of the shape's button, which is also the number GetShape returns for it.
        uint32_t button;
        std::vector<YOSPOINT> drag;
        YOSPOINT inside; // screen points
        YOSPOINT outside;
    };
    // The ellipse fills the box from (100, 100) to (300, 300), so (200, 200) is its centre and
    // (102, 102) lies in a cut-off corner. The polygon is the triangle above the diagonal from
    // (500, 200) to (700, 400): (680, 250) is 180 across and 50 down, inside; (520, 380) is 20
    // across and 180 down, outside.
    const Case cases[] = {
        {1, {{100, 100}, {200, 150}, {300, 300}}, {200, 200}, {102, 102}},
        {2, {{500, 200}, {700, 200}, {700, 400}, {500, 200}}, {680, 250}, {520, 380}},
    };
    for (const Case& c : cases)
    {
        // The recorder is shared by both rounds. The first round's end would otherwise satisfy the
        // wait at once, and its result would make two where ResultImage accepts one.
        m_recorder.events.clear();
        Start();
        Click(m_capture->GetButtonRects()[c.button]);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->GetShape() == c.button; }));
        Drag(c.drag);
        YDKPtr<YGSBitmapImage> image = ResultImage(0);
        ASSERT_FALSE(image.IsNull()) << c.button;
        const std::vector<uint32_t> pixels = PixelsOf(image);
        const float left = std::min(c.drag.front().x, c.drag.back().x);
        float minX = c.drag.front().x, minY = c.drag.front().y;
        for (const YOSPOINT& p : c.drag)
            minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        (void)left;
        // Turns a screen point into an index in the image, whose origin is the top left corner of
        // the drag's box. For the ellipse (102, 102) becomes column 2 of row 2.
        const auto at = [&](const YOSPOINT& p) {
            return pixels[size_t(p.y - minY) * image->GetWidth() + size_t(p.x - minX)];
        };
        EXPECT_EQ(at(c.inside), Pattern(int(c.inside.x), int(c.inside.y))) << c.button;
        EXPECT_EQ(at(c.outside) >> 24, 0u) << c.button;
        // The lower left corner of the box lies outside both.
        EXPECT_EQ(pixels[size_t(image->GetHeight() - 1) * image->GetWidth()] >> 24, 0u) << c.button;
    }
}

TEST_F(ScreenCapture, ShapePartlyOffTheScreenIsClipped)
{
    Start();
    Press(980, 700);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->GetPointCount() == 1; }));
    GdkDisplay* display = gdk_display_get_default();
    // The start shows with the move after the one that reached 16 units.
    gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), 1010, 740);
    // The pointer has moved 30 across and 40 down, far enough for a start, but the window reports
    // it with the next move.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->GetPointCount() == 2; }));
    gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), 1020, 760);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->IsStarted(); }, std::chrono::seconds(3)))
        << m_capture->GetPointCount();
    // X delivers no release beyond the screen; a pen's window could.
    const YWS_INPUT_INFO mouse = YWS_INPUT_INFO_MOUSE;
    // Calls the window's handler directly with a point beyond both edges, so the box would reach
    // from (980, 700) to (1100, 850).
    m_capture->OnWindowMouseUp(m_capture->GetWindow(), YWS_BUTTON_LEFT, 1100, 850, mouse.kind, mouse.id,
                               mouse.device, mouse.flags, 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_recorder.Ended(); }));
    YDKPtr<YGSBitmapImage> image = ResultImage(0);
    ASSERT_FALSE(image.IsNull());
    // Cut at the screen's edges: 1024 - 980 = 44 wide and 768 - 700 = 68 high. The last pixel is
    // then the screen's own last one.
    EXPECT_EQ(image->GetWidth(), 44u);
    EXPECT_EQ(image->GetHeight(), 68u);
    EXPECT_EQ(PixelsOf(image).back(), Pattern(1023, 767));
}

TEST_F(ScreenCapture, EscapeEndsWithoutResult)
{
    Start();
    // Escape is pressed while the button is still down, so an outline already begun has to be
    // dropped as well.
    Press(300, 300);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->GetPointCount() == 1; }));
    gdk_test_simulate_key(m_gdk, 10, 10, GDK_Escape, GdkModifierType(0), GDK_KEY_PRESS);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_recorder.Ended(); }));
    EXPECT_EQ(m_recorder.Statuses(), std::vector<uint32_t>({0, 1}));
    EXPECT_TRUE(m_recorder.Results().empty());
    EXPECT_FALSE(m_capture->GetWindow()->IsVisible());
}

TEST_F(ScreenCapture, ScreenButtonMakesAPageOfTheScreen)
{
    Start();
    // The fourth button needs no drag: the click itself ends the capture and gives the result.
    Click(m_capture->GetButtonRects()[3]);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_recorder.Ended(); }));
    EXPECT_EQ(m_recorder.Statuses(), std::vector<uint32_t>({0, 1}));
    ASSERT_EQ(m_recorder.Results().size(), 1u);
    YDKPtr<YOMObject> page;
    m_recorder.Results()[0].object.QueryInterface(page);
    ASSERT_FALSE(page.IsNull());
    EXPECT_EQ(page->GetType(), YOM_OBJECT_PAGE);
    YDKPtr<YGSBitmapImage> image = ResultImage(2);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image->GetWidth(), uint32_t(kScreenWidth));
    EXPECT_EQ(image->GetHeight(), uint32_t(kScreenHeight));
    // The screenshot is of the desktop before the veil.
    EXPECT_EQ(PixelsOf(image)[size_t(400) * kScreenWidth + 600], Pattern(600, 400));
}

TEST_F(ScreenCapture, UnknownCommandsAreIgnored)
{
    // The caster answers only the root interface.
    yoreltest::ExpectInterfaceContract(static_cast<YOSEventCaster*>(m_capture), {});
    // Sent and not posted, so each command has been handled when the call returns. The window was
    // never started, so even a status event would show that one of them had been taken for a known
    // command.
    for (uint16_t command : {uint16_t(3), uint16_t(7), uint16_t(0x8000)})
        g_oWindowSystem->SendCommand(m_capture->GetWindow(), command, 3);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_recorder.events.empty());
    EXPECT_FALSE(m_capture->GetWindow()->IsVisible());
}

// 20,000 moves of a freehand outline: 10,000 points kept, and each move
// repaints only its segment and the closing edge.
TEST_F(ScreenCapture, FreehandOutlineIsBounded)
{
    Start();
    Click(m_capture->GetButtonRects()[2]);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_capture->GetShape() == YSA_CAPTURE_POLYGON; }));
    YWSWindow* window = m_capture->GetWindow();
    const YWS_INPUT_INFO mouse = YWS_INPUT_INFO_MOUSE;
    // Swings around (300, 400) by 200 each way, so it stays on the screen. The two different rates
    // keep the curve from simply retracing one ellipse, and a step is at most 2 across and 2.6
    // down.
    const auto point = [](int i) {
        return YOSPOINT{300.0f + 200.0f * std::cos(i * 0.01f), 400.0f + 200.0f * std::sin(i * 0.013f)};
    };
    YOSPOINT first = point(0);
    // The handlers are called directly, because 20,000 real pointer moves would be slow and might
    // be merged.
    m_capture->OnWindowMouseDown(window, YWS_BUTTON_LEFT, first.x, first.y, mouse.kind, mouse.id, mouse.device,
                                 mouse.flags, 0);
    // The outline as the window should keep it.
    std::vector<YOSPOINT> kept{first};
    int outside = 0;
    int checked = 0;
    for (int i = 1; i <= 20000; ++i)
    {
        const YOSPOINT p = point(i);
        // Read before the move, as the move itself may start the outline.
        const bool wasStarted = m_capture->IsStarted();
        const YOSPOINT last = kept.back();
        const YOSPOINT beforeLast = kept.size() >= 2 ? kept[kept.size() - 2] : last;
        // The press gives the first point, so move 9,999 fills the list of 10,000. From then on a
        // move replaces the last point and the count stays the same.
        if (kept.size() >= YSA_CAPTURE_MAX_POINTS)
            kept.back() = p;
        else
            kept.push_back(p);
        m_capture->OnWindowMouseMove(window, YWS_BUTTON_LEFT, p.x, p.y, mouse.kind, mouse.id, mouse.device,
                                     mouse.flags, 0);
        // Before the start there is no outline to repaint, so the last flush says nothing about
        // this move.
        if (!wasStarted)
            continue;
        // The new segment (from the last point, or from the one before a
        // replaced last point) and the closing edge to the first point.
        const YOSRECT flush = m_capture->GetLastFlush();
        // The box around the points this move can touch. The flushed area may be smaller but must
        // not reach outside it.
        const float l = std::min({p.x, last.x, beforeLast.x, first.x});
        const float t = std::min({p.y, last.y, beforeLast.y, first.y});
        const float r = std::max({p.x, last.x, beforeLast.x, first.x});
        const float b = std::max({p.y, last.y, beforeLast.y, first.y});
        ++checked;
        if (flush.left < l - 0.01f || flush.top < t - 0.01f || flush.right > r + 0.01f || flush.bottom > b + 0.01f)
            ++outside;
    }
    // Makes sure that the loop really compared most of the moves; with none checked, no flush
    // could be found outside.
    EXPECT_GT(checked, 19000);
    EXPECT_EQ(m_capture->GetPointCount(), YSA_CAPTURE_MAX_POINTS);
    EXPECT_EQ(outside, 0);
    m_capture->FinishCapture(true);
    EXPECT_EQ(m_recorder.Statuses(), std::vector<uint32_t>({0, 1}));
}

// Two monitors of different sizes on an X server of the test's own (Xinerama),
// the checks in a child process of this program on it; skipped when no
// layout gives GDK two monitors here.
constexpr const char* kCaptureChildVariable = "YSA_CAPTURE_TWO_MONITOR_CHILD";
// The child's exit code for a server that shows GDK one monitor. It has to differ from 0 and 1 of
// a test run, from 127 for a failed exec and from 128 and above for a signal.
constexpr int kCaptureOneMonitor = 77;

TEST(ScreenCaptureTwoMonitors, SecondScreensButtonGivesAPageOfThatScreen)
{
    // Keeps a child from starting servers and children of its own.
    if (std::getenv(kCaptureChildVariable) != nullptr)
        GTEST_SKIP() << "the parent's case";
    // Joined side by side the two screens make a desktop 1440 wide and 600 high, and the second
    // begins at x = 800.
    yoreltest::OwnServer server({"-screen", "0", "800x600x24", "-screen", "1", "640x480x24"});
    if (server.display < 0)
        GTEST_SKIP() << "no X server of our own";
    // The child does no more than set its environment and start the program anew. GTK is already
    // connected to the parent's display, and that connection cannot be shared across a fork.
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("DISPLAY", (":" + std::to_string(server.display)).c_str(), 1);
        setenv(kCaptureChildVariable, "1", 1);
        unsetenv("YOREL_LOG_NAME");
        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=ScreenCaptureTwoMonitors.ChecksOnTheChildsServer";
        // execv wants writable strings, so the arguments are kept in std::string objects. The
        // filter runs just the child's test.
        char* argv[] = {self.data(), filter.data(), nullptr};
        execv(self.c_str(), argv);
        // Reached only when execv failed. _exit leaves without running the exit handlers copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Folds both ways of ending into one number: an exit code as it is, a signal as 128 plus its
    // number, so signal 11 gives 139.
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (result == kCaptureOneMonitor)
        GTEST_SKIP() << "Xvfb gives GDK one monitor here";
    EXPECT_EQ(result, 0) << "the checks on two monitors failed (their output is above)";
}

TEST(ScreenCaptureTwoMonitors, ChecksOnTheChildsServer)
{
    // In a normal run this test is skipped; the variable is set by the parent before it starts the
    // child.
    if (std::getenv(kCaptureChildVariable) == nullptr)
        GTEST_SKIP() << "runs in the child on a server of two monitors";
    if (g_oWindowSystem->GetScreenCount() != 2)
    {
        fprintf(stderr, "%u monitor(s) here\n", g_oWindowSystem->GetScreenCount());
        // Leaves at once with the special code, because a skipped or failed test would reach the
        // parent as an ordinary 0 or 1.
        _exit(kCaptureOneMonitor);
    }
    // Repeats what the fixture sets up, but without the pattern window, which is made for a single
    // screen of 1024 by 768.
    ASSERT_TRUE(YOMRegisterEventTypes());
    YOMGlobals().objectFactory.Release();
    ASSERT_TRUE(CaptureCoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
    YSAScreenCaptureWindow* capture = new YSAScreenCaptureWindow();
    CaptureRecorder recorder;
    YDKPtr<YOSEventListener> listener;
    g_oEventFactory->CreateEventListener(&recorder, 0, &listener);
    capture->AddListener(listener);
    g_oWindowSystem->PostCommand(capture->GetWindow(), YSA_CAPTURE_START, 3);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return capture->IsActive() && capture->GetWindow()->IsFullScreen(); }));
    ASSERT_EQ(capture->GetButtonRects().size(), 8u);
    // Four buttons for each monitor, so index 7 is the second monitor's screen button. Its left
    // edge must be at 800 or beyond, where that monitor begins.
    const YOSRECT button = capture->GetButtonRects()[7];
    EXPECT_GE(button.left, 800.0f);
    const int x = int((button.left + button.right) / 2);
    const int y = int((button.top + button.bottom) / 2);
    int localX = 0;
    int localY = 0;
    GdkWindow* gdk = yoreltest::WindowUnderPointer(x, y, &localX, &localY);
    ASSERT_NE(gdk, nullptr);
    // Being full screen is not enough: the window must also have grown over both monitors before a
    // point on the second one hits it.
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        float w = 0, h = 0;
        capture->GetWindow()->GetClientSize(&w, &h);
        return w >= 1440 && h >= 600;
    }));
    // Looked up again because the size has changed since the first time. The simulated click needs
    // coordinates within the window, not on the screen.
    gdk = yoreltest::WindowUnderPointer(x, y, &localX, &localY);
    gdk_test_simulate_button(gdk, localX, localY, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
    gdk_test_simulate_button(gdk, localX, localY, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return recorder.Ended(); }));
    ASSERT_EQ(recorder.Results().size(), 1u);
    EXPECT_EQ(recorder.Results()[0].code, 2u);
    YDKPtr<YOMPage> page;
    recorder.Results()[0].object.QueryInterface(page);
    ASSERT_FALSE(page.IsNull());
    YDKPtr<YOMObject> background;
    ASSERT_TRUE(page->GetBackgroundImage(&background));
    EXPECT_EQ(page->GetBackgroundMode(), 17);
    YDKPtr<YGSImage> image;
    ASSERT_TRUE(background->GetImage(&image));
    // The size of the second monitor alone; a picture of the whole desktop would be 1440 wide.
    EXPECT_EQ(image->GetWidth(), 640u);
    EXPECT_EQ(image->GetHeight(), 480u);
    capture->RemoveListener(listener);
    capture->Release();
    YOMGlobals().objectFactory.Release();
}
} // namespace
