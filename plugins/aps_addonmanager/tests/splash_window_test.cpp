// The splash window on the test's X server: centred on the monitor the
// manager's selector names, the legal notice drawn in its box at the largest
// size that fits, the panel colour where the picture is missing, its end
// 1700 ms after its own start, and the module's stop closing every splash
// through the GTK thread, also while that thread is blocked; the picture
// decoded ahead shows as the one decoded at the open. The about
// dialog without its picture shows the panel colour. A screenshot of the
// splash is kept under the build folder.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <thread>

#include "UpdatePageTestSupport.h"
#include "ui/YCMAboutWindow.h"
#include "ui/YCMSplashWindow.h"
#include "ui/YCMSystemWindowListener.h"

namespace
{
using namespace pagetest;
using yoreltest::PumpUntil;
using Clock = std::chrono::steady_clock;

// Puts real windows on the screen and judges them by pixels read back from the root window. The
// test thread is also the GTK thread, so nothing is drawn or closed by a timer until PumpUntil,
// PumpFor or a dialog runs the main loop. Show opens a splash, WaitForSplash pumps until it has
// content, and ScreenPixels copies its area for comparison. Open splashes stand in one list shared
// across the tests: CloseAll ends it, and InitializeList comes before the next Show.
constexpr char kSplashTitle[] = "yorel Splash Window";
constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 300;

// The screen's pixels of a rectangle as 0xRRGGBB, row by row.
std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height)
{
    // Pending redraws are carried out and the X server is waited for; without this the copy could
    // hold the state before the last drawing.
    gdk_window_process_all_updates();
    gdk_flush();
    std::vector<uint32_t> pixels;
    // Reads the root window, so the result is what is visible at that place, including a window
    // lying over the splash.
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, width, height);
    // A failed copy gives an empty vector, which WaitForSplash treats as not drawn yet.
    if (shot == nullptr)
        return pixels;
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* data = gdk_pixbuf_get_pixels(shot);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            // Rows are addressed through the stride because they may be padded, and pixels through
            // the channel count because there may be an alpha byte, which is skipped.
            const guchar* p = data + row * stride + column * channels;
            // The bytes 12, 34, 56 (hex) become 0x123456, the form in which the panel colour is
            // compared.
            pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    g_object_unref(shot);
    return pixels;
}

// Position and size are in screen coordinates. A null top means that no splash came up in time, so
// callers check it before using the rest.
struct Shown
{
    GtkWindow* top = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The mapped splash, once it has been drawn.
Shown WaitForSplash()
{
    Shown shown;
    // The search result is stored from inside the condition, so the window that ended the wait is
    // the one used afterwards.
    EXPECT_TRUE(PumpUntil([&] { return (shown.top = yoreltest::TopLevelTitled(kSplashTitle)) != nullptr; },
                          std::chrono::seconds(30)));
    if (shown.top == nullptr)
        return shown;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shown.top));
    EXPECT_TRUE(PumpUntil([&] { return gdk_window_is_viewable(window) != FALSE; }, std::chrono::seconds(30)));
    // The origin is relative to the root window, which is what ScreenPixels expects.
    gdk_window_get_origin(window, &shown.x, &shown.y);
    shown.width = gdk_window_get_width(window);
    shown.height = gdk_window_get_height(window);
    // Drawn once it is no longer one flat colour.
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::vector<uint32_t> pixels = ScreenPixels(shown.x, shown.y, shown.width, shown.height);
            // Looks for two neighbouring pixels that differ. An empty or single-coloured area
            // yields the end iterator, and the pumping goes on.
            return std::adjacent_find(pixels.begin(), pixels.end(), std::not_equal_to<uint32_t>()) != pixels.end();
        },
        std::chrono::seconds(30)));
    return shown;
}

// The picture of the first image control below the widget, or null.
GdkPixbuf* ShownPicture(GtkWidget* widget)
{
    // The pixbuf still belongs to the image control, so callers must not release it.
    if (GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_PIXBUF)
        return gtk_image_get_pixbuf(GTK_IMAGE(widget));
    GdkPixbuf* found = nullptr;
    if (GTK_IS_CONTAINER(widget))
    {
        // GTK returns a new list whose entries it still owns, so the list is freed and the
        // children are left alone.
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
            found = ShownPicture(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}

// Asks GTK for the window, not the class for its count. The count can reach 0 before the window
// itself is gone, which is why some tests wait for both.
bool SplashGone()
{
    return yoreltest::TopLevelTitled(kSplashTitle) == nullptr;
}

// Waits at the end until no splash is left, because the next test finds its window by title and
// could otherwise pick up this one.
class SplashWindow : public ::testing::Test
{
protected:
    void SetUp() override { YCMSplashWindow::InitializeList(); }
    void TearDown() override
    {
        EXPECT_TRUE(YCMSplashWindow::CloseAll());
        EXPECT_TRUE(PumpUntil(SplashGone, std::chrono::seconds(30)));
    }
};

TEST_F(SplashWindow, OpensCentredWithTheNoticeInItsBoxAndClosesAfterItsTime)
{
    YDKPtr<cmtest::SiteManager> manager;
    manager.Attach(new cmtest::SiteManager(YCMManagerRole{true, true}));
    // Taken before the window is asked for, so the time measured can come out longer than the
    // splash's own, but not shorter.
    const Clock::time_point start = Clock::now();
    manager->ShowSplashWindow(-1);
    const Shown splash = WaitForSplash();
    ASSERT_NE(nullptr, splash.top);
    EXPECT_EQ(1u, YCMSplashWindow::OpenCount());
    EXPECT_EQ(kSplashWidth, splash.width);
    EXPECT_EQ(kSplashHeight, splash.height);
    // Centred on the work area of the monitor -1 stands for.
    YOSRECT area{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &area));
    // Half the work area minus half the splash, rounded up, then moved by the area's own corner.
    // An area from 0 to 1023 gives 511.5 - 200 = 311.5 and so x = 312.
    EXPECT_EQ(int(std::ceil((area.right - area.left) * 0.5f - kSplashWidth * 0.5f) + area.left), splash.x);
    EXPECT_EQ(int(std::ceil((area.bottom - area.top) * 0.5f - kSplashHeight * 0.5f) + area.top), splash.y);
    yoreltest::SaveScreenOf("splash_window.png", GTK_WIDGET(splash.top));
    const std::vector<uint32_t> withNotice = ScreenPixels(splash.x, splash.y, splash.width, splash.height);
    ASSERT_TRUE(PumpUntil(SplashGone, std::chrono::seconds(60)));
    // Just a lower limit is checked, as a busy machine may close the window late.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(YCMSplashWindow::kLifetimeMilliseconds));
    EXPECT_EQ(0u, YCMSplashWindow::OpenCount());

    // The same picture without a notice: the two differ inside the box only.
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR, L"");
    const Shown bare = WaitForSplash();
    ASSERT_NE(nullptr, bare.top);
    const std::vector<uint32_t> withoutNotice = ScreenPixels(bare.x, bare.y, bare.width, bare.height);
    // Both pictures are indexed alike below, so a differing size must end the test here.
    ASSERT_EQ(withNotice.size(), withoutNotice.size());
    // The box keeps 5 pixels from the left, right and bottom edges and is 45 high: for 400 by 300
    // it runs from 5 to 395 and from 250 to 295.
    const YOSRECT box = YCMSplashWindow::NoticeBox(kSplashWidth, kSplashHeight);
    EXPECT_EQ(5.f, box.left);
    EXPECT_EQ(250.f, box.top);
    EXPECT_EQ(395.f, box.right);
    EXPECT_EQ(295.f, box.bottom);
    // The conditional picks which of the two counters is raised. Left and top edges count as
    // inside, right and bottom as outside, so x = 5 is in the box and x = 395 is not.
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kSplashHeight; ++y)
        for (int x = 0; x < kSplashWidth; ++x)
            if (withNotice[size_t(y * kSplashWidth + x)] != withoutNotice[size_t(y * kSplashWidth + x)])
                ++(x >= box.left && x < box.right && y >= box.top && y < box.bottom ? inside : outside);
    // A loose threshold, because the number of pixels a text covers depends on the font.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(0, outside);
}

TEST_F(SplashWindow, TheNoticeTakesTheLargestSizeThatFitsOrNone)
{
    YDKPtr<YGSGraphics> graphics;
    // Has the splash's size, so that the notice is measured against the same box, 45 pixels high.
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(kSplashWidth, kSplashHeight, &graphics));
    const YDKString font = YDKGetDefaultFontName();
    // Measures with the font and layout values expected of the notice, giving the test its own
    // figure to hold against the chosen size.
    const auto height = [&](const std::wstring& text, uint32_t size) {
        float w = 0;
        float h = 0;
        graphics->MeasureText(text.c_str(), font.GetBuffer(), float(size), 0, 0, 20, &w, &h);
        return h;
    };
    std::wstring lines;
    for (int i = 0; i < 4; ++i)
        lines += L"Line of the notice\n";
    std::wstring tall;
    for (int i = 0; i < 60; ++i)
        tall += L"Line\n";
    // 8 is the upper limit: a short line that would fit at a larger size still gets 8.
    EXPECT_EQ(8u, YCMSplashWindow::NoticeSize(graphics, L"Copyright notice."));
    const uint32_t size = YCMSplashWindow::NoticeSize(graphics, lines.c_str());
    ASSERT_GE(size, 1u);
    ASSERT_LT(size, 8u);
    EXPECT_LE(height(lines, size), 45.f);
    // The chosen size fits and the next one does not, which together prove that it is the largest.
    EXPECT_GT(height(lines, size + 1), 45.f);
    // Sixty lines exceed 45 pixels even at size 1, and the result 0 means that no notice is drawn.
    EXPECT_EQ(0u, YCMSplashWindow::NoticeSize(graphics, tall.c_str()));
    EXPECT_EQ(0u, YCMSplashWindow::NoticeSize(graphics, L""));

    // Too tall even at size 1: the picture alone, as with no notice.
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR, tall.c_str());
    const Shown first = WaitForSplash();
    ASSERT_NE(nullptr, first.top);
    const std::vector<uint32_t> tallShown = ScreenPixels(first.x, first.y, first.width, first.height);
    // Closing on the GTK thread takes effect before the call returns, so the search for the second
    // splash cannot find the first.
    ASSERT_TRUE(YCMSplashWindow::CloseAll());
    YCMSplashWindow::InitializeList();
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR, L"");
    const Shown second = WaitForSplash();
    ASSERT_NE(nullptr, second.top);
    EXPECT_EQ(tallShown, ScreenPixels(second.x, second.y, second.width, second.height));
}

// The second splash opens about 500 ms after the first. With one common timer both would end 1700
// ms after the first start, just 1200 ms into the second's own time, and the last time check would
// fail.
TEST_F(SplashWindow, TwoInARowCloseEachAfterItsOwnStart)
{
    const Clock::time_point firstStart = Clock::now();
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR);
    ASSERT_NE(nullptr, WaitForSplash().top);
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    const Clock::time_point secondStart = Clock::now();
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR);
    // Waits for fewer than 2 and not for exactly 1, so the loop still ends if both have closed by
    // the time it looks.
    ASSERT_TRUE(PumpUntil([] { return YCMSplashWindow::OpenCount() < 2; }, std::chrono::seconds(60)));
    const Clock::time_point firstEnd = Clock::now();
    ASSERT_TRUE(PumpUntil([] { return YCMSplashWindow::OpenCount() == 0; }, std::chrono::seconds(60)));
    const Clock::time_point secondEnd = Clock::now();
    EXPECT_GE(firstEnd - firstStart, std::chrono::milliseconds(YCMSplashWindow::kLifetimeMilliseconds));
    EXPECT_GE(secondEnd - secondStart, std::chrono::milliseconds(YCMSplashWindow::kLifetimeMilliseconds));
    EXPECT_TRUE(PumpUntil(SplashGone, std::chrono::seconds(30)));
}

TEST_F(SplashWindow, CloseAllOnTheGtkThreadClosesAtOnce)
{
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR);
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR);
    ASSERT_NE(nullptr, WaitForSplash().top);
    EXPECT_EQ(2u, YCMSplashWindow::OpenCount());
    EXPECT_TRUE(YCMSplashWindow::CloseAll());
    // There is no pumping between the call and these checks, so both the count and the window must
    // be gone on return.
    EXPECT_EQ(0u, YCMSplashWindow::OpenCount());
    EXPECT_TRUE(SplashGone());
    // Makes the list usable again before TearDown calls CloseAll once more.
    YCMSplashWindow::InitializeList();
}

// The picture decoded ahead on its own thread shows as the one decoded at
// the open; one that no splash took ends with the module's stop.
TEST_F(SplashWindow, APictureDecodedAheadShowsAsTheOneDecodedAtTheOpen)
{
    // The reference picture comes from a splash for which nothing was prepared. Both splashes go
    // without a notice, so the picture is what the comparison rests on.
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR, L"");
    const Shown atOpen = WaitForSplash();
    ASSERT_NE(nullptr, atOpen.top);
    const std::vector<uint32_t> decodedAtOpen = ScreenPixels(atOpen.x, atOpen.y, atOpen.width, atOpen.height);
    ASSERT_TRUE(YCMSplashWindow::CloseAll());
    ASSERT_TRUE(PumpUntil(SplashGone, std::chrono::seconds(30)));

    // The list is set up before the decode starts, as CloseAll has ended it.
    YCMSplashWindow::InitializeList();
    YCMSplashWindow::PreparePicture();
    YCMSplashWindow::PreparePicture(); // one decode
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR, L"");
    const Shown ahead = WaitForSplash();
    ASSERT_NE(nullptr, ahead.top);
    EXPECT_EQ(atOpen.width, ahead.width);
    EXPECT_EQ(atOpen.height, ahead.height);
    EXPECT_EQ(decodedAtOpen, ScreenPixels(ahead.x, ahead.y, ahead.width, ahead.height));
    ASSERT_TRUE(YCMSplashWindow::CloseAll());
    ASSERT_TRUE(PumpUntil(SplashGone, std::chrono::seconds(30)));

    YCMSplashWindow::InitializeList();
    YCMSplashWindow::PreparePicture();
    // No splash has taken the prepared picture, so CloseAll must deal with the pending decode
    // itself and still report success.
    EXPECT_TRUE(YCMSplashWindow::CloseAll());
    YCMSplashWindow::InitializeList();
}

// The system window's command 5 opens the about dialog over it; another
// command does not.
class SystemWindowCommands : public UpdatePageTest
{
};

TEST_F(SystemWindowCommands, CommandFiveOpensTheAboutDialog)
{
    Install({{"maths", "6,2,3,15", "Maths", Group("maths_pkg", "6,2,3,15"), ""},
             {"maths_pkg", "6,2,3,15", "", "", ""}});
    // An ASSERT inside a helper leaves just the helper; this wrapper makes the test stop as well.
    ASSERT_NO_FATAL_FAILURE(StartPage());
    YDKPtr<YWSWindow> system;
    ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&system));
    // Declared after the window pointer, so it is destroyed first and the window is still held at
    // that moment.
    YCMSystemWindowListener listener(m_manager.Get(), system);
    const std::string title = ModuleText(L"STR_ABOUT_TITLE");
    int shown = 0;
    Steps steps;
    // A step waits until its condition holds and then runs its action, here counting the dialog
    // and closing it with a click on OK.
    steps.Then("the about dialog", [&] { return ShownTop(title) != nullptr; },
               [&] {
                   ++shown;
                   ClickScreen(WidgetCenter(Button(ShownTop(title), "OK")));
               });
    // Delivered in posting order: command 6 has been heard before 5.
    ASSERT_TRUE(g_oWindowSystem->PostCommand(system, 6, 0));
    ASSERT_TRUE(g_oWindowSystem->PostCommand(system, YCMSystemWindowListener::kAboutCommand, 0));
    ASSERT_TRUE(steps.RunAll());
    EXPECT_TRUE(PumpUntil([&] { return ShownTop(title) == nullptr; }, std::chrono::seconds(30)));
    // Exactly one dialog for two commands: had command 6 opened one too, the count or the wait
    // before it would fail.
    EXPECT_EQ(1, shown);
}

// The stop on another thread while the GTK thread waits for it: CloseAll
// gives up at its bound, and the window goes once the GTK thread runs.
TEST_F(SplashWindow, CloseAllFromAnotherThreadReturnsAtItsBoundWhileTheGtkThreadIsBlocked)
{
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR);
    ASSERT_NE(nullptr, WaitForSplash().top);
    // Starts as true, so the false expected below must come from the call.
    bool closed = true;
    Clock::duration took{};
    std::thread stop([&] {
        const Clock::time_point start = Clock::now();
        closed = YCMSplashWindow::CloseAll();
        took = Clock::now() - start;
    });
    // This join is the blockade: the test thread is the GTK thread and runs no main loop while it
    // waits, so the close request cannot be served. The results written by the other thread may be
    // read after it without a lock.
    stop.join();
    EXPECT_FALSE(closed);
    EXPECT_GE(took, std::chrono::milliseconds(YCMSplashWindow::kCloseAllMilliseconds));
    // Generous on purpose of the check: it tells a bounded wait from an endless one and does not
    // measure speed.
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_FALSE(SplashGone());
    // Pumping lets the GTK thread serve the request that was left waiting, so the window goes
    // without a second CloseAll.
    EXPECT_TRUE(PumpUntil(SplashGone, std::chrono::seconds(30)));
    YCMSplashWindow::InitializeList();
}

// The image table without the pictures: the panel colour and the texts.
class MissingPictures : public UpdatePageTest
{
protected:
    void SetUp() override
    {
        UpdatePageTest::SetUp();
        // A second reference is taken before the global one is dropped, so the table survives the
        // test and can be put back.
        m_images = g_oImageTable;
        g_oImageTable.Release();
        YCMSplashWindow::InitializeList();
    }
    void TearDown() override
    {
        // Splashes are closed first, then the table returns, and the base class cleans up last
        // with the global as its own SetUp left it.
        YCMSplashWindow::CloseAll();
        g_oImageTable = m_images;
        UpdatePageTest::TearDown();
    }
    YDKPtr<YGSImageTable> m_images;
};

TEST_F(MissingPictures, TheSplashShowsThePanelColourAndTheNotice)
{
    YCMSplashWindow::Show(YWS_AREA_CURRENT_MONITOR);
    const Shown splash = WaitForSplash();
    ASSERT_NE(nullptr, splash.top);
    EXPECT_EQ(kSplashWidth, splash.width);
    EXPECT_EQ(kSplashHeight, splash.height);
    const std::vector<uint32_t> pixels = ScreenPixels(splash.x, splash.y, splash.width, splash.height);
    // The mask drops the top byte, leaving 0xRRGGBB as ScreenPixels delivers it.
    const uint32_t panel = g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL) & 0xFFFFFFu;
    // Row 10, column 10, that is index 4010: well above the notice box, which begins at row 250,
    // so no letter can cover it.
    EXPECT_EQ(panel, pixels[size_t(10 * kSplashWidth + 10)]);
    int notice = 0;
    for (uint32_t pixel : pixels)
        notice += pixel != panel ? 1 : 0;
    EXPECT_GT(notice, 50);
    yoreltest::SaveScreenOf("splash_window_no_picture.png", GTK_WIDGET(splash.top));
}

TEST_F(MissingPictures, TheAboutDialogShowsThePanelColour)
{
    Install({{"maths", "6,2,3,15", "Maths", Group("maths_pkg", "6,2,3,15"), ""},
             {"maths_pkg", "6,2,3,15", "", "", ""}});
    ASSERT_NO_FATAL_FAILURE(StartPage());
    YCMAboutWindow about(m_manager.Get(), nullptr);
    const std::string title = ModuleText(L"STR_ABOUT_TITLE");
    std::vector<uint32_t> picture;
    std::string row;
    // The steps are queued before Run, which does not return until the dialog is closed; they act
    // from within its main loop.
    Steps steps;
    steps.Then("the about dialog",
               [&] { return about.GetDialog() != nullptr && about.GetGrid() != nullptr && ShownTop(title) != nullptr; },
               [] {});
    // The comma expression pumps for 300 ms and then yields true, which gives the dialog time to
    // be laid out and drawn.
    steps.Then("the dialog laid out", [&] { return yoreltest::PumpFor(std::chrono::milliseconds(300)), true; },
               [&] {
                   // Text and pixels are copied while the dialog is open and compared after Run
                   // has returned.
                   YDKPtr<YOSString> text;
                   about.GetGrid()->GetCellText(about.GetGrid()->GetRowIdAt(0), 0, &text);
                   row = Utf8(YCMStringText(text));
                   GtkWidget* top = ShownTop(title);
                   // Without a picture control nothing is collected, and the check for an empty
                   // vector below reports it.
                   if (GdkPixbuf* shown = ShownPicture(top))
                       for (int y = 0; y < gdk_pixbuf_get_height(shown); ++y)
                           for (int x = 0; x < gdk_pixbuf_get_width(shown); ++x)
                           {
                               const guchar* p = gdk_pixbuf_get_pixels(shown) + y * gdk_pixbuf_get_rowstride(shown) +
                                                 x * gdk_pixbuf_get_n_channels(shown);
                               picture.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
                           }
                   yoreltest::SaveScreenOf("about_dialog_no_picture.png", top);
                   // Comes last in the step, because the click ends the dialog and with it the
                   // widgets read above.
                   ClickScreen(WidgetCenter(Button(top, "OK")));
               });
    EXPECT_EQ(YWS_RESULT_OK, about.Run(nullptr));
    ASSERT_TRUE(steps.RunAll());
    EXPECT_EQ("Maths ", row);
    ASSERT_FALSE(picture.empty());
    const uint32_t panel = g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL) & 0xFFFFFFu;
    // Compares with a vector of the same length filled with the panel colour, so a single
    // differing pixel fails the test.
    EXPECT_EQ(std::vector<uint32_t>(picture.size(), panel), picture);
}
} // namespace
