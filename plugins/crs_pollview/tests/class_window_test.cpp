// Student tiles and the class window: the tiles' order and grid, the class
// list of the bus host's class window, starting a class, today's attendance
// and a click that toggles it, driven through the X server as a teacher
// would; screenshots of the class list and of a started class.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include <unistd.h>

#include "ResultsTestSupport.h"
#include "VoteViewTestSupport.h"
#include "YVMVoteViewGlobals.h"
#include "YDKCounted.h"
#include "YDKImage.h"
#include "YVMSelectClassDlg.h"
#include "YVMVoteViewClassWindow.h"
#include "YVMVoteViewManagerImpl.h"
#include "YVMVoteViewStudentWindows.h"
#include "XdotoolHand.h"

namespace
{
using namespace pollviewtest;

// The process id keeps names from two runs apart and the counter keeps them apart within one run:
// in process 4711 the third call, made with "Latin", gives "Latin 4711-3". Tests search lists that
// may hold other tests' classes, so they depend on finding just their own.
std::wstring Unique(const wchar_t* base)
{
    // The counter is shared by all callers in the process and is raised before use, so the first
    // suffix is 1.
    static int s_count = 0;
    return std::wstring(base) + L" " + std::to_wstring(getpid()) + L"-" + std::to_wstring(++s_count);
}

// The screen's pixels of an area as 0xRRGGBB, read in screen coordinates.
struct ScreenArea
{
    // The zero size is also the state after a failed grab: no point then lies inside the area and
    // At answers its out-of-range value everywhere.
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int px, int py) const
    {
        // The answer outside the area has its top byte set, which no 0xRRGGBB pixel has, so it
        // equals neither white (0xFFFFFF) nor another colour, and IsInk rejects it too.
        if (px < x || py < y || px >= x + width || py >= y + height)
            return 0xFFFFFFFFu;
        // Pixels lie row by row from the area's own corner. In an area at (100, 50) that is 10
        // wide, the screen point (103, 52) is index 2 * 10 + 3 = 23.
        return pixels[size_t(py - y) * size_t(width) + size_t(px - x)];
    }
    // The pixels of a part, row by row.
    std::vector<uint32_t> Part(int left, int top, int right, int bottom) const
    {
        // Right and bottom are exclusive. Points outside the area are filled in with At's
        // out-of-range value, not skipped, so two parts of equal size have equally long vectors
        // and can be compared with ==. A left not below right gives an empty vector.
        std::vector<uint32_t> part;
        for (int py = top; py < bottom; ++py)
            for (int px = left; px < right; ++px)
                part.push_back(At(px, py));
        return part;
    }
};

// Copies a rectangle of the root window, so it sees what is really on the screen, including
// another window lying on top. The tests therefore hide one window before they read the next one
// at the same place.
ScreenArea GrabScreen(int x, int y, int width, int height)
{
    ScreenArea area;
    // Drawing requests may still sit in the client's buffer. The flush sends them and waits for
    // the server, so the grab that follows doesn't read the picture from before them.
    gdk_flush();
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, width, height);
    // A failed grab gives an area without pixels. No ink is found in it, so a Pump condition that
    // looks for ink simply tries again.
    if (shot == nullptr)
        return area;
    area.x = x, area.y = y, area.width = width, area.height = height;
    // A row may be padded beyond width * channels bytes and a pixel may have three or four
    // channels, so the address of a pixel has to be built from both values.
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* bytes = gdk_pixbuf_get_pixels(shot);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            // Red, green and blue are the first three bytes; a fourth channel, if there is one, is
            // skipped over by the channel count.
            const guchar* p = bytes + row * stride + column * channels;
            area.pixels.push_back((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    // The pixbuf was made for this call because no destination was passed, so its one reference is
    // dropped here, after the last read through `bytes`.
    g_object_unref(shot);
    return area;
}

// Dark enough to be a black label's ink.
bool IsInk(uint32_t rgb)
{
    // All three channels must be below 0x50. A stroke's core such as 0x202020 counts; a pale
    // smoothed edge such as 0x606060 doesn't, nor does a saturated colour with a single bright
    // channel.
    return ((rgb >> 16) & 0xFF) < 0x50 && ((rgb >> 8) & 0xFF) < 0x50 && (rgb & 0xFF) < 0x50;
}

// A top-level painting white and then through `paint`: what a tile shows,
// drawn directly.
class ReferenceWindow : public YDKWindow<YWSWindow>
{
public:
    // The window is made hidden from the test's point of view: the caller must check Window() for
    // null and then show it. `paint` is kept for the object's life, so what it captures by
    // reference must outlive this object.
    ReferenceWindow(float width, float height, std::function<void(YGSGraphics*)> paint) : m_paint(std::move(paint))
    {
        g_oWindowFactory->CreateWindow(L"Reference", 0, 0, width, height, 0, 0, nullptr, &m_window);
        if (!m_window.IsNull())
            m_window->AddCallback(m_pListener);
    }
    // The listener is taken off before the window is destroyed, so that no draw call can reach
    // this object while it is going away. A window that was never created needs neither step.
    ~ReferenceWindow() override
    {
        if (m_window.IsNull())
            return;
        m_window->RemoveCallback(m_pListener, 1);
        m_window->Destroy();
    }
    // The pointer is borrowed and is null when the constructor could not create the window.
    YWSWindow* Window() const { return m_window; }
    void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override
    {
        if (graphics == nullptr)
            return;
        // White goes down first because the tiles are compared on a white ground; the paint
        // function then draws the whole scene, not just the rectangle asked for.
        graphics->FillRectangle(float(left), float(top), float(right), float(bottom), 0xFFFFFFFF);
        m_paint(graphics);
        // Counted after the painting, so a value above 0 means that one complete pass has been
        // issued.
        ++draws;
    }
    // Tests wait for this to leave 0 before they read the screen. It tells that drawing was
    // requested, not that it can be seen already, so the pixel comparison is still repeated.
    int draws = 0;

private:
    std::function<void(YGSGraphics*)> m_paint;
    YDKPtr<YWSWindow> m_window;
};

// The screen point of a window's client point.
YOSPOINT OnScreen(YWSWindow* window, float x, float y)
{
    // ClientToScreen rewrites the point in place: the client point goes in and the screen point
    // comes out of the same variable.
    YOSPOINT point{x, y};
    g_oWindowSystem->ClientToScreen(window, &point);
    return point;
}

// Keeps the ids in the order of the clicks, repeats included, so comparing with a one-element
// vector also proves that a click was not reported twice.
class TileCallback : public YVMVoteViewStudentCallback
{
public:
    void OnStudentClicked(YWSWindow*, uint32_t id) override { clicked.push_back(id); }
    std::vector<uint32_t> clicked;
};

// A top-level of its own holding a student scroll window of the size asked.
struct TileHost
{
    // The order matters: the scroll window is constructed with the top-level and the picture, so
    // both must exist first. The callback is passed as a plain pointer, which is why the tests
    // declare it before the host and it is destroyed after it.
    explicit TileHost(YVMVoteViewStudentCallback* callback, YGSBitmapImage* second = nullptr)
    {
        g_oWindowFactory->CreateWindow(L"Tiles", 0, 0, 1100, 900, 0, 0, nullptr, &top);
        YDKGetImage(L"IMAGE_STUDENT_ATTENDANCE", &image);
        tiles.Attach(new YVMVoteViewStudentScrollWindow(top, image, second, callback));
    }
    // The scroll window goes before the top-level that it was built on; the other way round it
    // would be left with a destroyed parent.
    ~TileHost()
    {
        tiles.Release();
        if (!top.IsNull())
            top->Destroy();
    }
    // Layout is called at once after the bounds change, so a test may read tile positions straight
    // after Size without running the event loop.
    void Size(float width, float height)
    {
        tiles->GetWindow()->SetBounds(0, 0, width, height);
        tiles->Layout();
    }
    YDKPtr<YWSWindow> top;
    YDKPtr<YGSBitmapImage> image;
    YDKPtr<YVMVoteViewStudentScrollWindow> tiles;
};

// The plug-in's archive bound as its module binds it, and the vote model
// as its start binds it, for the windows this executable's copy makes.
class PluginWindows : public ::testing::Test
{
protected:
    // Runs once for each fixture class derived from this one, not before each test. The archive
    // comes first, because windows and pictures made later look their resources up in it.
    static void SetUpTestSuite()
    {
        yvmtest::BindResultsArchive();
        g_oVoteManager = VoteModel();
    }
    static void TearDownTestSuite()
    {
        // Undone in the reverse order of the set-up: the global reference to the model is dropped
        // while the archive is still bound.
        g_oVoteManager.Release();
        yvmtest::UnbindResultsArchive();
    }
};

// Adds nothing of its own; it gives the tile and dialog tests a suite name and with it one archive
// and model binding for all of them.
class StudentTiles : public PluginWindows
{
};

// Places are decided when a tile is first added. Lower-cased, the visible names run alice, bob,
// carol, which is ids 2, 1, 3; "aaron" would lead by name but is added with the last argument
// true, so id 4 ends the list.
TEST_F(StudentTiles, SortedByLowerCasedNameHiddenLastAndAReplacedTileKeepsItsPlace)
{
    TileCallback callback;
    TileHost host(&callback);
    ASSERT_FALSE(host.image.IsNull());
    ASSERT_NE(host.tiles->GetWindow(), nullptr);
    YVMVoteViewStudentScrollWindow& tiles = *host.tiles;
    tiles.AddStudent(1, 0, L"bob", true, false);
    tiles.AddStudent(2, 1, L"Alice", true, false);
    tiles.AddStudent(3, -1, L"carol", false, false);
    tiles.AddStudent(4, 5, L"Aaron", false, true);
    EXPECT_EQ(tiles.GetOrder(), (std::list<uint32_t>{2, 1, 3, 4}));
    // A new name keeps the tile where it was.
    tiles.AddStudent(3, -1, L"Aardvark", true, false);
    EXPECT_EQ(tiles.GetOrder(), (std::list<uint32_t>{2, 1, 3, 4}));
    // The data did change although the order did not: adding a known id updates the tile in place
    // and makes no second one, as the count of 4 below confirms.
    EXPECT_EQ(tiles.GetStudent(3)->name, L"Aardvark");
    // Unknown ids change nothing.
    tiles.SetStudentFlag(99, true);
    tiles.RemoveStudent(99);
    EXPECT_EQ(tiles.GetStudentCount(), 4u);
    tiles.SetStudentFlag(1, false);
    EXPECT_EQ(tiles.GetStudent(1)->flag, 0);
    tiles.RemoveStudent(1);
    // The remaining tiles close up in their former order, with the renamed tile 3 still in the
    // middle.
    EXPECT_EQ(tiles.GetOrder(), (std::list<uint32_t>{2, 3, 4}));
    tiles.RemoveAllStudents();
    EXPECT_EQ(tiles.GetStudentCount(), 0u);
}

// Tiles stand 5 pixels apart and 5 from the edges. Expected positions are written with the
// measured tile size, so the test holds for a picture or font of another size.
TEST_F(StudentTiles, GridsWrapToTheWidthWithOneColumnAtLeast)
{
    TileCallback callback;
    TileHost host(&callback);
    YVMVoteViewStudentScrollWindow& tiles = *host.tiles;
    const float tw = tiles.GetTileWidth(), th = tiles.GetTileHeight();
    ASSERT_GT(tw, 0);
    ASSERT_GT(th, 0);
    // "S0" to "S6" sort in the order of their ids, so an id is also the tile's place in the grid,
    // and the checks below can work out row and column from it.
    for (uint32_t id = 0; id < 7; ++id)
        tiles.AddStudent(id, static_cast<int32_t>(id), (L"S" + std::to_wstring(id)).c_str(), true, false);
    // Room for three columns, not four; tall enough to wrap.
    host.Size(3 * (tw + 5) + 5 + 2, 4 * th);
    float width = 0, height = 0;
    ASSERT_TRUE(tiles.GetWindow()->GetContentSize(&width, &height));
    // Seven tiles in three columns take three rows: three tile heights, two gaps of 5 between them
    // and 5 above and below make 3 * th + 20.
    EXPECT_FLOAT_EQ(height, 3 * th + 20);
    // Tile 3 is the first of the second row, so it is back at the left margin, and its top is 5 +
    // (th + 5) = th + 10. Tile 6 opens the third row in the same way.
    EXPECT_FLOAT_EQ(tiles.GetStudent(3)->left, 5);
    EXPECT_FLOAT_EQ(tiles.GetStudent(3)->top, th + 10);
    EXPECT_FLOAT_EQ(tiles.GetStudent(6)->top, 2 * (th + 5) + 5);
    // Narrower than one tile: one column.
    host.Size(40, 4 * th);
    // A width of 40 leaves no room for even one whole tile. The column count must not fall to
    // zero, so all the tiles stand below one another at the left margin.
    for (uint32_t id = 0; id < 7; ++id)
        EXPECT_FLOAT_EQ(tiles.GetStudent(id)->left, 5) << id;
    // Not taller than one row: everything in one row.
    host.Size(300, th + 5);
    tiles.GetWindow()->GetContentSize(&width, &height);
    // With a height of th + 5 a second row could not be seen, so the width of 300 no longer causes
    // a wrap: seven tiles, six gaps and two margins of 5 give the content width.
    EXPECT_FLOAT_EQ(width, 7 * tw + 6 * 5 + 10);
    EXPECT_FLOAT_EQ(tiles.GetStudent(6)->top, 5);
    // Many tiles with a long name in many widths lay out without a fault.
    tiles.AddStudent(100, 3, std::wstring(4096, L'x').c_str(), true, false);
    // Ids 8 to 63 are 56 tiles; with ids 0 to 6 and the long-named 100 that makes the 64 counted
    // below. They share one name, so the sorting also has to cope with many ties.
    for (uint32_t id = 8; id < 64; ++id)
        tiles.AddStudent(id, -1, L"m", false, id % 5 == 0);
    for (float w : {40.0f, 200.0f, 1024.0f})
    {
        host.Size(w, 600);
        EXPECT_EQ(tiles.GetStudentCount(), 64u);
    }
}

// A name wider than its tile is cut with an ellipsis inside the tile: its
// name shows exactly as a tile named with the cut text does, that text
// fits, the ellipsis is there, and nothing reaches the gaps beside it.
TEST_F(StudentTiles, ANameWiderThanItsTileIsCutWithAnEllipsisInsideIt)
{
    TileCallback callback;
    TileHost host(&callback);
    YVMVoteViewStudentScrollWindow& tiles = *host.tiles;
    const std::wstring name = L"Maximilian Featherstonehaugh-Wolfeschlegelstein";
    tiles.AddStudent(1, -1, name.c_str(), true, false);
    // Each prefix with an ellipsis (100 + k) and without (200 + k).
    const size_t first = 6, last = 26;
    for (size_t k = first; k <= last; ++k)
    {
        // The tile to match is found by trial, not by measuring text: for each k from 6 to 26
        // there is one tile with the cut text and one with the bare prefix. Their ids, 106 to 126
        // and 206 to 226, can't meet id 1.
        tiles.AddStudent(uint32_t(100 + k), -1, (name.substr(0, k) + L"\u2026").c_str(), true, false);
        tiles.AddStudent(uint32_t(200 + k), -1, name.substr(0, k).c_str(), true, false);
    }
    host.Size(1000, 740);
    host.top->Show(1);
    YWSWindow* window = tiles.GetWindow();
    const YOSPOINT origin = OnScreen(window, 0, 0);
    // The name is drawn below the picture, so the picture's height plus 5 is where a tile's name
    // rows start.
    const float ih = float(host.image->GetHeight());
    // Prefix lengths 6 to 26 are 21 values with two tiles each, and the long name's own tile makes
    // 43.
    ASSERT_EQ(tiles.GetStudentCount(), 1 + 2 * (last - first + 1));
    // A tile beyond the grabbed area would be read as out-of-range values and could not be
    // compared, so the test stops here if the grid grew taller than the window.
    for (size_t k = first; k <= last; ++k)
        for (uint32_t id : {uint32_t(100 + k), uint32_t(200 + k), 1u})
            ASSERT_LT(tiles.GetStudent(id)->bottom, 740 - 5) << "every tile on the screen";
    // Takes the name rows over the full tile width. All tiles have one size, so the vectors of two
    // tiles match exactly when the same text is drawn at the same place within them.
    auto band = [&](const ScreenArea& area, uint32_t id) {
        const YVM_STUDENT_DATA* tile = tiles.GetStudent(id);
        return area.Part(int(origin.x + tile->left), int(origin.y + tile->top + ih + 5), int(origin.x + tile->right),
                         int(origin.y + tile->bottom));
    };
    const YVM_STUDENT_DATA* cut = tiles.GetStudent(1);
    ScreenArea area;
    // The window is painted by the event loop some time after Show, so the screen is grabbed again
    // and again until the long name's tile has ink.
    ASSERT_TRUE(Pump([&] {
        area = GrabScreen(int(origin.x), int(origin.y), 1000, 740);
        const std::vector<uint32_t> shown = band(area, 1);
        return std::any_of(shown.begin(), shown.end(), IsInk);
    }));
    // Ink in one tile doesn't mean that the others are finished. The extra time lets the rest be
    // painted before the picture that is compared is taken.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    area = GrabScreen(int(origin.x), int(origin.y), 1000, 740);
    yoreltest::SaveScreen("student_tile_ellipsis.png", int(origin.x), int(origin.y), 1000, 740);

    const std::vector<uint32_t> shown = band(area, 1);
    size_t match = 0;
    // The search stops at the shortest matching prefix, on which the reasoning below depends. 0
    // can stand for "none" because the prefixes start at 6.
    for (size_t k = first; k <= last && match == 0; ++k)
        if (band(area, uint32_t(100 + k)) == shown)
            match = k;
    ASSERT_NE(match, 0u) << "no prefix with an ellipsis draws what the long name draws";
    // The first prefix that matches was drawn uncut (a cut one would show a
    // shorter prefix's tile, which matched first), and shorter ones differ.
    EXPECT_GT(match, first);
    EXPECT_LT(match, name.size());
    // Without the ellipsis the same prefix draws something else.
    EXPECT_NE(band(area, uint32_t(200 + match)), shown);
    // The gaps left and right of the tile stay white over the name's rows.
    for (int y = int(origin.y + cut->top + ih + 5); y < int(origin.y + cut->bottom); ++y)
        for (int dx = 1; dx <= 4; ++dx)
        {
            // The tile's left is its first column and its right is one past its last, so dx from 1
            // to 4 covers left - 4 to left - 1 here and right to right + 3 below. That stays
            // within the 5 pixel gap and off the neighbouring tile.
            EXPECT_EQ(area.At(int(origin.x + cut->left) - dx, y), 0xFFFFFFu) << y;
            EXPECT_EQ(area.At(int(origin.x + cut->right) - 1 + dx, y), 0xFFFFFFu) << y;
        }
}

// Handset 0 is numbered "1": its number's place shows exactly a "1" drawn
// over the picture in the tile's font, unlike handset 1's "2" or no handset.
TEST_F(StudentTiles, HandsetZeroIsNumberedOne)
{
    TileCallback callback;
    TileHost host(&callback);
    YVMVoteViewStudentScrollWindow& tiles = *host.tiles;
    // All three tiles carry the same name and flag, so a difference between their pictures can
    // only come from the handset argument: 0, 1 or -1 for none.
    tiles.AddStudent(1, 0, L"Kim", true, false);
    tiles.AddStudent(2, 1, L"Kim", true, false);
    tiles.AddStudent(3, -1, L"Kim", true, false);
    host.Size(600, 400);
    host.top->Show(1);
    YWSWindow* window = tiles.GetWindow();
    const YOSPOINT origin = OnScreen(window, 0, 0);
    const float iw = float(host.image->GetWidth()), ih = float(host.image->GetHeight());
    // The number's place: the picture's lower half.
    auto number = [&](const ScreenArea& area, YOSPOINT at, const YVM_STUDENT_DATA& tile) {
        // The picture is centred across the tile, so its left edge is half the spare width in: a
        // tile of 100 with a picture of 60 puts it 20 to the right.
        const float x = tile.left + ((tile.right - tile.left) - iw) * 0.5f;
        return area.Part(int(at.x + x), int(at.y + tile.top + std::floor(ih / 2)), int(at.x + x + iw),
                         int(at.y + tile.top + ih));
    };
    ScreenArea area;
    // The picture alone need not have ink in this half, so dark pixels are awaited as the sign
    // that the number has been drawn.
    ASSERT_TRUE(Pump([&] {
        area = GrabScreen(int(origin.x), int(origin.y), 600, 400);
        const std::vector<uint32_t> shown = number(area, origin, *tiles.GetStudent(1));
        return std::any_of(shown.begin(), shown.end(), IsInk);
    }));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    area = GrabScreen(int(origin.x), int(origin.y), 600, 400);
    yoreltest::SaveScreen("student_tile_numbers.png", int(origin.x), int(origin.y), 600, 400);
    // The tile's data is copied, because the reference window's paint function uses the same
    // position later, and the copy does not depend on the list keeping that tile.
    const YVM_STUDENT_DATA zero = *tiles.GetStudent(1);
    const std::vector<uint32_t> shownZero = number(area, origin, zero);
    EXPECT_NE(shownZero, number(area, origin, *tiles.GetStudent(2)));
    EXPECT_NE(shownZero, number(area, origin, *tiles.GetStudent(3)));
    // Both top-levels are created at 0, 0, so the tiles are hidden before the reference is shown;
    // otherwise a grab could read one through the place of the other.
    host.top->Show(0);

    // The same picture with a "1" drawn directly, at the same place.
    const YDKString font = YDKGetDefaultFontName();
    YGSBitmapImage* image = host.image;
    // Everything the paint function captures by reference is declared above this object, so it is
    // still alive at the last draw. Drawing at the tile's own coordinates lets `number` read both
    // windows with just a different origin.
    ReferenceWindow reference(600, 400, [&](YGSGraphics* graphics) {
        const float x = zero.left + ((zero.right - zero.left) - iw) * 0.5f;
        graphics->DrawImageScaled(image, x, zero.top, x + iw, zero.top + ih);
        graphics->DrawText(L"1", x, zero.top + std::floor(ih / 2), x + iw, zero.top + ih, font.GetBuffer(), 16,
                           YGS_TEXT_STYLE_BOLD, 0, YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER, 0xFF000000);
    });
    ASSERT_NE(reference.Window(), nullptr);
    reference.Window()->Show(1);
    const YOSPOINT at = OnScreen(reference.Window(), 0, 0);
    ASSERT_TRUE(Pump([&] { return reference.draws > 0; }));
    std::vector<uint32_t> drawnOne;
    // The draw count may rise before the pixels are on the screen, so the grab is repeated until
    // it matches; a picture that stays different runs into Pump's time limit.
    EXPECT_TRUE(Pump([&] {
        drawnOne = number(GrabScreen(int(at.x), int(at.y), 600, 400), at, zero);
        return drawnOne == shownZero;
    })) << "handset 0 is not drawn as a 1";
    reference.Window()->Show(0);
}

// Every class size in every width: tiles never overlap, a row holds as many
// as fit (one at least) and the content is as tall as its rows.
TEST_F(StudentTiles, EveryClassSizeLaysOutInEveryWidth)
{
    TileCallback callback;
    TileHost host(&callback);
    YVMVoteViewStudentScrollWindow& tiles = *host.tiles;
    const float tw = tiles.GetTileWidth(), th = tiles.GetTileHeight();
    ASSERT_GT(tw, 0);
    for (uint32_t count : {0u, 1u, 7u, 30u, 64u})
    {
        // Sizes are tried one after another on the same list. Emptying it first keeps tiles of the
        // previous size out, since ids start at 0 again each time.
        tiles.RemoveAllStudents();
        for (uint32_t id = 0; id < count; ++id)
            tiles.AddStudent(id, static_cast<int32_t>(id), (L"Student " + std::to_wstring(id)).c_str(), true, false);
        for (float width : {40.0f, 100.0f, 333.0f, 700.0f, 1024.0f})
        {
            SCOPED_TRACE(std::to_string(count) + " tiles, " + std::to_string(int(width)) + " px");
            host.Size(width, 600);
            ASSERT_EQ(tiles.GetStudentCount(), count);
            float clientWidth = 0, clientHeight = 0;
            tiles.GetWindow()->GetClientSize(&clientWidth, &clientHeight);
            // One margin of 5 comes off, then each column takes a tile and a gap. With a tile 100
            // wide, a client width of 333 gives 328 / 105 = 3 columns, and 40 gives 0, raised to
            // 1. The inner max keeps a width below 5 from turning into a negative number before
            // the cast.
            const size_t fit = std::max<size_t>(1, size_t(std::max(0.0f, clientWidth - 5)) / size_t(tw + 5));
            std::set<std::pair<float, float>> corners;
            size_t rows = 0;
            for (uint32_t id = 0; id < count; ++id)
            {
                const YVM_STUDENT_DATA* tile = tiles.GetStudent(id);
                ASSERT_NE(tile, nullptr);
                EXPECT_GE(tile->left, 5);
                EXPECT_FLOAT_EQ(tile->right - tile->left, tw);
                // Insert reports false for a corner already taken. As all tiles have the same size
                // and stand on the grid's steps, different corners are enough to show that none
                // overlap.
                EXPECT_TRUE(corners.insert({tile->left, tile->top}).second) << "two tiles in one place";
                // Turns a position back into a column number. Adding 0.5 before the cast rounds to
                // the nearest whole number, so a float a little under 2 still counts as column 2
                // and not 1.
                const size_t column = size_t((tile->left - 5) / (tw + 5) + 0.5f);
                EXPECT_LT(column, fit);
                rows = std::max(rows, size_t((tile->top - 5) / (th + 5) + 0.5f) + 1);
            }
            // Division rounded up: 7 tiles with 3 to a row give (7 + 2) / 3 = 3 rows. An empty
            // class gives 0, the same as the untouched `rows`.
            EXPECT_EQ(rows, (count + fit - 1) / fit);
            // `rows` is unsigned, so rows - 1 would wrap round for an empty class; the height
            // formula is applied just when there is at least one row.
            if (count > 0)
            {
                float contentWidth = 0, contentHeight = 0;
                ASSERT_TRUE(tiles.GetWindow()->GetContentSize(&contentWidth, &contentHeight));
                EXPECT_FLOAT_EQ(contentHeight, rows * th + (rows - 1) * 5 + 10);
            }
        }
    }
}

// The result of RunModal tells how the dialog ended: 0 when its last tile was removed, 2 when the
// closing key was pressed. Both runs are driven from an idle callback, because RunModal doesn't
// return before the dialog ends.
TEST_F(StudentTiles, TheStudentDialogEndsWithItsLastTileOrEscapeAndPassesClicksOn)
{
    YDKPtr<YGSBitmapImage> image;
    ASSERT_TRUE(YDKGetImage(L"IMAGE_STUDENT_ATTENDANCE", &image));
    TileCallback owner;
    {
        YDKPtr<YVMVoteViewStudentWindow> window;
        window.Attach(new YVMVoteViewStudentWindow(L"Not answered", image, nullptr, &owner, 0));
        ASSERT_NE(window->GetDialog(), nullptr);
        window->AddStudent(7, 0, L"Zoe", false, false);
        window->AddStudent(8, 1, L"Al", false, false);
        // Before the dialog runs nothing is removed.
        window->RemoveStudent(7);
        // The source is queued before RunModal and runs inside its loop. Returning TRUE asks for
        // another call, so it waits until the scroll window exists with both students. The lambda
        // captures nothing, as a C callback can't, and gets the window through `data`.
        g_idle_add_full(G_PRIORITY_LOW,
                        [](gpointer data) -> gboolean {
                            auto* self = static_cast<YVMVoteViewStudentWindow*>(data);
                            YVMVoteViewStudentScrollWindow* tiles = self->GetScrollWindow();
                            if (tiles == nullptr || tiles->GetStudentCount() != 2)
                                return TRUE;
                            // Students added before the dialog ran are sorted as well: "Al" comes
                            // before "Zoe" although it was added second.
                            EXPECT_EQ(tiles->GetOrder(), (std::list<uint32_t>{8, 7}));
                            const YVM_STUDENT_DATA* tile = tiles->GetStudent(8);
                            // A release 2 pixels inside the tile's corner is handed to the handler
                            // directly, and the id must reach the owner's callback. It comes
                            // before the removals, as `tile` points at data belonging to the list.
                            tiles->OnWindowMouseUp(tiles->GetWindow(), 1, tile->left + 2, tile->top + 2, 0, 0, 0, 0,
                                                   0);
                            self->RemoveStudent(7);
                            // With 7 already gone this empties the dialog, which ends the modal
                            // loop with result 0.
                            self->RemoveStudent(8);
                            return FALSE;
                        },
                        window.Get(), nullptr);
        EXPECT_EQ(window->RunModal(nullptr), 0u);
        EXPECT_EQ(owner.clicked, std::vector<uint32_t>{8});
        // The scroll window lives just as long as the dialog runs, which is also why the idle
        // callbacks have to test for null first.
        EXPECT_EQ(window->GetScrollWindow(), nullptr);
    }
    {
        YDKPtr<YVMVoteViewStudentWindow> window;
        window.Attach(new YVMVoteViewStudentWindow(L"Questions", image, nullptr, &owner, 0));
        g_idle_add_full(G_PRIORITY_LOW,
                        [](gpointer data) -> gboolean {
                            auto* self = static_cast<YVMVoteViewStudentWindow*>(data);
                            if (self->GetScrollWindow() == nullptr)
                                return TRUE;
                            // The key goes straight to the dialog's handler, so the test needs no
                            // keyboard focus.
                            self->OnWindowKeyDown(self->GetDialog(), YVM_STUDENT_KEY_CLOSE);
                            return FALSE;
                        },
                        window.Get(), nullptr);
        EXPECT_EQ(window->RunModal(nullptr), 2u);
    }
}

// The rows of a running selection dialog's list.
std::vector<std::wstring> Rows(YWSWindow* list)
{
    // A null list gives no rows. A row whose text can't be read still adds an empty string, so
    // positions in the result stay equal to rows in the list.
    std::vector<std::wstring> rows;
    for (uint32_t i = 0; list != nullptr && i < list->GetItemCount(); ++i)
    {
        YDKPtr<YOSString> text;
        list->GetItemText(list->GetItemIdAt(i), &text);
        rows.push_back(text.IsNull() ? std::wstring() : std::wstring(text->GetBuffer()));
    }
    return rows;
}

// Runs the dialog; `during` runs once its list exists, inside the modal loop.
uint32_t RunSelect(YVMSelectClassDlg& dialog, std::function<void(YVMSelectClassDlg&)> during)
{
    // Lies on this function's stack and is handed to the idle source by address. That works
    // because DoModal below blocks while the callback runs. `during` has to end the dialog, at
    // once or through a later callback, or DoModal doesn't return.
    struct Pending
    {
        YVMSelectClassDlg* dialog;
        std::function<void(YVMSelectClassDlg&)> during;
    } pending{&dialog, std::move(during)};
    g_idle_add_full(G_PRIORITY_LOW,
                    [](gpointer data) -> gboolean {
                        auto* p = static_cast<Pending*>(data);
                        if (p->dialog->GetList() == nullptr)
                            return TRUE;
                        p->during(*p->dialog);
                        return FALSE;
                    },
                    &pending, nullptr);
    return dialog.DoModal(nullptr);
}

TEST_F(StudentTiles, TheSelectionDialogPutsTheAnonymousClassFirstAndOkWaitsForARow)
{
    const std::wstring anonymous = L"Anonymous Class";
    struct Case
    {
        std::vector<std::wstring> given, shown;
    };
    // The first anonymous class moves to the front and the others keep the order given, so the
    // dialog does not sort. The third case shows that a second entry with that name stays where it
    // was.
    const Case cases[] = {
        {{L"Bio", L"Art", anonymous, L"Chem"}, {anonymous, L"Bio", L"Art", L"Chem"}},
        {{L"Bio", L"Art"}, {L"Bio", L"Art"}},
        {{L"Bio", anonymous, anonymous}, {anonymous, L"Bio", anonymous}},
        {{}, {}},
    };
    for (const Case& each : cases)
    {
        YVMSelectClassDlg dialog(each.given);
        std::vector<std::wstring> shown;
        EXPECT_EQ(RunSelect(dialog,
                            [&](YVMSelectClassDlg& d) {
                                // The rows are read while the dialog runs, because its list is
                                // looked up inside the modal loop; they are compared after it has
                                // ended.
                                shown = Rows(d.GetList());
                                // The dialog holds one id for each name given while it runs and
                                // none once DoModal has returned, whether it was cancelled or
                                // answered.
                                EXPECT_EQ(d.GetHeldIdCount(), each.given.size());
                                // Command 2 is Cancel and becomes DoModal's result; command 1,
                                // used further down, is OK.
                                d.OnWindowCommand(d.GetDialog(), 2);
                            }),
                  2u);
        EXPECT_EQ(shown, each.shown);
        EXPECT_EQ(dialog.GetHeldIdCount(), 0u);
    }
    // OK is enabled by a selection only; the chosen name comes back.
    YVMSelectClassDlg dialog({L"Bio", L"Art"});
    EXPECT_EQ(RunSelect(dialog,
                        [&](YVMSelectClassDlg& d) {
                            YWSWindow* list = d.GetList();
                            EXPECT_FALSE(d.GetOkButton()->IsEnabled());
                            // The test sets the selection itself and then calls the change
                            // handler, which is where the OK button is brought up to date. The
                            // same pair of steps clears it with YWS_ID_NONE.
                            list->SetSelection(list->GetItemIdAt(1));
                            d.OnWindowListSelectionChanged(list);
                            EXPECT_TRUE(d.GetOkButton()->IsEnabled());
                            list->SetSelection(YWS_ID_NONE);
                            d.OnWindowListSelectionChanged(list);
                            EXPECT_FALSE(d.GetOkButton()->IsEnabled());
                            list->SetSelection(list->GetItemIdAt(1));
                            d.OnWindowListSelectionChanged(list);
                            d.OnWindowCommand(d.GetDialog(), 1);
                        }),
              1u);
    // The name is asked for after the dialog has closed, so the choice must have been kept apart
    // from the list. Row 1 of "Bio", "Art" is "Art".
    YDKPtr<YOSString> chosen;
    ASSERT_TRUE(dialog.GetSelectedClassName(&chosen));
    EXPECT_EQ(std::wstring(chosen->GetBuffer()), L"Art");
    EXPECT_EQ(dialog.GetHeldIdCount(), 0u);
    // OK with nothing chosen (Return, the default button's key) leaves the
    // dialog open: only the Cancel after it ends it.
    YVMSelectClassDlg unchosen({L"Bio"});
    EXPECT_EQ(RunSelect(unchosen,
                        [&](YVMSelectClassDlg& d) {
                            // Nothing is selected yet, so this must leave the loop running. The
                            // Cancel is queued instead of being sent here, so that the loop has
                            // its chance to end on OK first; a result of 2 then shows that it did
                            // not.
                            d.OnWindowCommand(d.GetDialog(), 1);
                            g_idle_add_full(G_PRIORITY_LOW,
                                            [](gpointer data) -> gboolean {
                                                auto* open = static_cast<YVMSelectClassDlg*>(data);
                                                // If OK had closed the dialog after all, it would no
                                                // longer be the running one, and the late Cancel
                                                // must not be sent to it.
                                                if (YVMSelectClassDlg::Running() == open)
                                                    open->OnWindowCommand(open->GetDialog(), 2);
                                                return FALSE;
                                            },
                                            &d, nullptr);
                        }),
              2u);
}

// Runs `during` once on the class question's dialog when it shows.
void WhenSelectShown(std::function<void(YVMSelectClassDlg&)>* during)
{
    // Must be called before the call that opens the dialog, because that call blocks. Just the
    // address of `during` is kept, so the function object has to live until it has run. The source
    // asks again until the dialog has its list and button and is visible, then runs once and
    // removes itself.
    g_idle_add_full(G_PRIORITY_LOW,
                    [](gpointer data) -> gboolean {
                        YVMSelectClassDlg* running = YVMSelectClassDlg::Running();
                        if (running == nullptr || running->GetList() == nullptr || running->GetOkButton() == nullptr ||
                            !running->GetDialog()->IsVisible())
                            return TRUE;
                        (*static_cast<std::function<void(YVMSelectClassDlg&)>*>(data))(*running);
                        return FALSE;
                    },
                    during, nullptr);
}

// Selects the row of that name as the teacher does.
void SelectRow(YVMSelectClassDlg& dialog, const std::wstring& name)
{
    // Without a row of that name the selection stays as it was, and the handler still runs. The
    // loop does not stop at a match, so of several equal names the last one ends up selected.
    YWSWindow* list = dialog.GetList();
    for (uint32_t i = 0; i < list->GetItemCount(); ++i)
    {
        YDKPtr<YOSString> text;
        list->GetItemText(list->GetItemIdAt(i), &text);
        if (!text.IsNull() && text->GetBuffer() == name)
            list->SetSelection(list->GetItemIdAt(i));
    }
    dialog.OnWindowListSelectionChanged(list);
}

// Selects the row of that name and answers OK.
void ChooseRow(YVMSelectClassDlg& dialog, const std::wstring& name)
{
    SelectRow(dialog, name);
    // OK is checked first because a command sent to a dialog without a chosen row leaves it open.
    ASSERT_TRUE(dialog.GetOkButton()->IsEnabled());
    dialog.OnWindowCommand(dialog.GetDialog(), 1);
}

// A poll started outside the bus host with no class in the room asks which
// class it is; the session is made in the chosen class, which becomes the
// active one; a cancelled question starts no poll.
TEST_F(StudentTiles, APollStartedWithoutAClassAsksWhichClassAndRunsInIt)
{
    const std::wstring bio = Unique(L"Biology"), art = Unique(L"Art");
    YDKPtr<YVMClass> bioClass = MakeClass(bio.c_str(), {{L"Ann", L"Lee"}});
    YDKPtr<YVMClass> artClass = MakeClass(art.c_str(), {{L"Bob", L"Ray"}});
    Activate(nullptr);
    // The flag is a global of the process, so its value is saved here and put back at the end;
    // other tests would otherwise run with this test's setting.
    const bool wasHost = g_bMessageBusHost;
    g_bMessageBusHost = false;
    YDKPtr<YVMVoteViewManagerImpl> manager;
    manager.Attach(new YVMVoteViewManagerImpl(nullptr));

    int asked = 0;
    std::function<void(YVMSelectClassDlg&)> cancel = [&](YVMSelectClassDlg& d) {
        ++asked;
        d.OnWindowCommand(d.GetDialog(), 2);
    };
    // Queued first, since StartSession itself runs the modal question and comes back only after
    // the answer.
    WhenSelectShown(&cancel);
    EXPECT_FALSE(manager->StartSession(YVM_SESSION_TEST));
    EXPECT_EQ(asked, 1);
    YDKPtr<YVMSession> session;
    // A cancelled question leaves no half-made session behind in the manager.
    EXPECT_FALSE(manager->GetSession(&session));

    std::function<void(YVMSelectClassDlg&)> choose = [&](YVMSelectClassDlg& d) {
        ++asked;
        ChooseRow(d, bio);
    };
    WhenSelectShown(&choose);
    ASSERT_TRUE(manager->StartSession(YVM_SESSION_TEST));
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(manager->GetSession(&session));
    YDKPtr<YVMClass> owner;
    ASSERT_TRUE(session->GetClass(&owner));
    // The session's owner and the active class are both compared by id, which does not require the
    // model to hand out the same object twice.
    EXPECT_EQ(owner->GetID(), bioClass->GetID());
    YDKPtr<YVMClass> active;
    ASSERT_TRUE(VoteModel()->GetActiveClass(&active));
    EXPECT_EQ(active->GetID(), bioClass->GetID());
    // The next poll of the lesson asks nothing.
    manager->EndSession();
    // The test's own reference to the ended session is dropped before another one is started.
    session.Release();
    ASSERT_TRUE(manager->StartSession(YVM_SESSION_TEST));
    // The count is still 2: the chosen class stayed active after the poll ended, so there was
    // nothing to ask.
    EXPECT_EQ(asked, 2);
    manager->EndSession();
    // The manager goes while the flag still has the value it worked under; the global state is
    // restored afterwards.
    manager.Release();
    Activate(nullptr);
    g_bMessageBusHost = wasHost;
}

// Outside the bus host a manager that needs a class asks the teacher: the
// dialog lists the classes with students, a click on OK starts the chosen one.
TEST_F(StudentTiles, WithoutAnActiveClassTheManagerAsksWhichClassIsInTheRoom)
{
    const std::wstring bio = Unique(L"Biology"), art = Unique(L"Art"), empty = Unique(L"Nobody");
    YDKPtr<YVMClass> bioClass = MakeClass(bio.c_str(), {{L"Ann", L"Lee"}});
    YDKPtr<YVMClass> artClass = MakeClass(art.c_str(), {{L"Bob", L"Ray"}});
    YDKPtr<YVMClass> emptyClass = MakeClass(empty.c_str(), {});
    Activate(nullptr);
    const bool wasHost = g_bMessageBusHost;
    YDKPtr<YVMVoteViewManagerImpl> manager;
    manager.Attach(new YVMVoteViewManagerImpl(nullptr));
    // Ends any dialog that shows: the callers below must not ask.
    int asked = 0;
    // Starts a repeating 50 ms timer and returns its source id, which the caller must remove. It
    // also fires inside a modal loop, so an unwanted dialog is counted and cancelled instead of
    // blocking the test.
    const auto refuseAny = [&] {
        return g_timeout_add(
            50,
            [](gpointer data) -> gboolean {
                YVMSelectClassDlg* running = YVMSelectClassDlg::Running();
                // A running dialog may not have its window yet; such a tick does nothing and the
                // next one looks again.
                if (running != nullptr && running->GetDialog() != nullptr)
                {
                    ++*static_cast<int*>(data);
                    running->OnWindowCommand(running->GetDialog(), 2);
                }
                return TRUE;
            },
            &asked);
    };
    YDKPtr<YVMClass> got;
    {
        g_bMessageBusHost = true;
        const guint watch = refuseAny();
        // On the bus host a missing class is simply reported as failure, with no question put to
        // the teacher.
        EXPECT_FALSE(manager->GetActiveClassOrAsk(&got));
        g_bMessageBusHost = false;
        // Asking for the pending students must not raise the question either, even with the host
        // flag off again; without a class the list stays null.
        YDKPtr<YOSList> pending;
        manager->GetPendingStudents(&pending);
        EXPECT_TRUE(pending.IsNull());
        // Leaves time for about three ticks of the timer, so a dialog that opened late would still
        // be counted.
        yoreltest::PumpFor(std::chrono::milliseconds(150));
        g_source_remove(watch);
        EXPECT_EQ(asked, 0);
    }

    // The teacher picks Art and clicks OK.
    std::vector<std::wstring> rows;
    std::function<void(YVMSelectClassDlg&)> answer = [&](YVMSelectClassDlg& d) {
        rows = Rows(d.GetList());
        SelectRow(d, art);
        YWSWindow* ok = d.GetOkButton();
        ASSERT_TRUE(ok->IsEnabled());
        // The modal top-level as it shows on the screen.
        GList* tops = gtk_window_list_toplevels();
        // The dialog's GTK window is not passed in, so it is found among the top-levels as the
        // modal one that is mapped and has a window on the server. The loop ends after the first,
        // as one screenshot is wanted.
        for (GList* each = tops; each != nullptr; each = each->next)
        {
            GtkWidget* top = GTK_WIDGET(each->data);
            if (!gtk_window_get_modal(GTK_WINDOW(top)) || !GTK_WIDGET_MAPPED(top) || top->window == nullptr)
                continue;
            yoreltest::PumpFor(std::chrono::milliseconds(200));
            int x = 0, y = 0;
            gdk_window_get_origin(top->window, &x, &y);
            yoreltest::SaveScreen("select_class_asked.png", x, y, top->allocation.width, top->allocation.height);
            break;
        }
        // Frees the list's cells alone; the windows in it belong to GTK.
        g_list_free(tops);
        float w = 0, h = 0;
        ok->GetSize(&w, &h);
        // The click is a real one: the middle of the button is turned into a screen point, and
        // whichever window the server has there receives it. A button covered by something else
        // would therefore fail the test.
        YOSPOINT point{w / 2, h / 2};
        ASSERT_TRUE(g_oWindowSystem->ClientToScreen(ok, &point));
        int lx = 0, ly = 0;
        GdkWindow* under = yoreltest::WindowUnderPointer(static_cast<int>(point.x), static_cast<int>(point.y), &lx, &ly);
        ASSERT_NE(under, nullptr);
        yoreltest::Click(under, lx, ly, 1);
    };
    const auto whenShown = WhenSelectShown;
    whenShown(&answer);
    ASSERT_TRUE(manager->GetActiveClassOrAsk(&got));
    ASSERT_FALSE(got.IsNull());
    EXPECT_EQ(got->GetID(), artClass->GetID());
    // Classes made by other tests may be listed too, so the rows are searched for the unique names
    // and not compared as a whole; the class without students has to be missing.
    EXPECT_NE(std::find(rows.begin(), rows.end(), bio), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), art), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), empty), rows.end());
    YDKPtr<YVMClass> active;
    ASSERT_TRUE(VoteModel()->GetActiveClass(&active));
    EXPECT_EQ(active.Get(), artClass.Get());
    // Asked again with a class active: no dialog.
    got.Release();
    {
        // The count is still 0 at this point, as the answer above did not raise it, so any dialog
        // during this call would show.
        const guint watch = refuseAny();
        EXPECT_TRUE(manager->GetActiveClassOrAsk(&got));
        g_source_remove(watch);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(got.Get(), artClass.Get());
    }

    // Cancel leaves the room without a class.
    Activate(nullptr);
    got.Release();
    std::function<void(YVMSelectClassDlg&)> cancel = [](YVMSelectClassDlg& d) {
        d.OnWindowCommand(d.GetDialog(), 2);
    };
    whenShown(&cancel);
    EXPECT_FALSE(manager->GetActiveClassOrAsk(&got));
    // Emptied before the query, because a call that finds no class need not write to it; the old
    // pointer would otherwise make the null check meaningless.
    active.Release();
    VoteModel()->GetActiveClass(&active);
    EXPECT_TRUE(active.IsNull());
    manager.Release();
    g_bMessageBusHost = wasHost;
}

// The bus host's class window on the vote model, a manager of its own and
// the fake master device.
class ClassWindowTest : public PluginWindows
{
protected:
    // The active class is cleared first, so the window starts out with the class list whatever an
    // earlier test left behind. A failed assertion here keeps the test body from running, so the
    // tests may use these parts without checking them again.
    void SetUp() override
    {
        Activate(nullptr);
        m_manager = NewManager();
        m_window.Attach(new YVMVoteViewClassWindow(m_manager));
        ASSERT_NE(m_window->GetDialog(), nullptr);
        ASSERT_NE(m_window->GetClassList(), nullptr);
        ASSERT_NE(m_window->GetStudentList(), nullptr);
    }
    // The class is ended while the window still exists to hear of it. Then the window goes before
    // the manager it was built with, and the last wait lets work that is still queued run before
    // the next test.
    void TearDown() override
    {
        Activate(nullptr);
        m_window->Close();
        m_window.Release();
        m_manager.Release();
        yoreltest::PumpFor(std::chrono::milliseconds(50));
    }
    bool Shown(YWSWindow* window) { return window != nullptr && window->IsVisible() != 0; }
    YWSWindow* Classes() { return m_window->GetClassList()->GetWindow(); }
    YWSWindow* Students() { return m_window->GetStudentList()->GetWindow(); }
    std::vector<std::wstring> TileNames()
    {
        std::vector<std::wstring> names;
        for (const auto& tile : m_window->GetClassList()->GetTiles())
            names.push_back(tile.name);
        return names;
    }
    // The result points into the list's own tiles, so it should be fetched again after anything
    // that adds, removes or sorts them. Null means that the class is not listed, which tests use
    // as a condition to wait for.
    const YVMVoteViewClassScrollWindow::Tile* TileOf(YVMClass* classObject)
    {
        for (const auto& tile : m_window->GetClassList()->GetTiles())
            if (tile.classId == classObject->GetID())
                return &tile;
        return nullptr;
    }
    // Clicks the point of the window's client as a person would.
    void ClickAt(YWSWindow* window, float x, float y)
    {
        // The point is looked up on the screen and the click is sent to whichever window is found
        // there, so hidden or covered controls can't be clicked by mistake.
        YOSPOINT point{x, y};
        ASSERT_TRUE(g_oWindowSystem->ClientToScreen(window, &point));
        int lx = 0, ly = 0;
        GdkWindow* under = yoreltest::WindowUnderPointer(static_cast<int>(point.x), static_cast<int>(point.y), &lx, &ly);
        ASSERT_NE(under, nullptr);
        yoreltest::Click(under, lx, ly, 1);
    }
    void ClickButton(uint32_t index)
    {
        YWSWindow* button = m_window->GetButton(index);
        ASSERT_NE(button, nullptr);
        float w = 0, h = 0;
        button->GetSize(&w, &h);
        ClickAt(button, w / 2, h / 2);
    }
    YOSPOINT ScreenOf(YWSWindow* window, float x, float y)
    {
        YOSPOINT point{x, y};
        g_oWindowSystem->ClientToScreen(window, &point);
        return point;
    }
    // Saves the content part without the window frame, after a short wait for drawing that is
    // still to come.
    void Screenshot(const std::string& name)
    {
        YDKPtr<YWSWindow> content;
        ASSERT_TRUE(m_window->GetDialog()->GetControl(L"Content", 1, &content));
        float w = 0, h = 0;
        content->GetClientSize(&w, &h);
        const YOSPOINT origin = ScreenOf(content, 0, 0);
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        yoreltest::SaveScreen(name, static_cast<int>(origin.x), static_cast<int>(origin.y), static_cast<int>(w),
                              static_cast<int>(h));
    }
    int32_t Attendance(YVMStudent* student, YVMClass* classObject)
    {
        // Starts at -1 so that a query that finds nothing is not mistaken for a state read from
        // the model.
        int32_t value = -1;
        student->GetAttendance(g_oSystem->GetLocalTime(), classObject, &value);
        return value;
    }
    // Reads the database itself, past the model, so it proves that a change was written and not
    // just kept in memory. No row gives an empty string; of several, the last one returned counts.
    std::string StoredAttendance(YVMStudent* student, YVMClass* classObject)
    {
        const std::vector<std::string> rows =
            Query("SELECT Attendance FROM STUDENT_ATTENDANCE WHERE StudentID = " + std::to_string(student->GetID()) +
                  " AND ClassID = " + std::to_string(classObject->GetID()));
        return rows.empty() ? std::string() : rows.back();
    }

    // Declared before the window, so it is destroyed after it should a test end without the usual
    // tear-down.
    YDKPtr<YVMVoteViewManager> m_manager;
    YDKPtr<YVMVoteViewClassWindow> m_window;
};

TEST_F(ClassWindowTest, AClassIsStartedFromItsTileAndAClickTogglesAStudentsAttendance)
{
    const std::wstring physics = Unique(L"Physics"), algebra = Unique(L"Algebra"), empty = Unique(L"Empty");
    YDKPtr<YVMClass> physicsClass = MakeClass(physics.c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}});
    YDKPtr<YVMClass> algebraClass = MakeClass(algebra.c_str(), {{L"Cy", L"Ode"}});
    YDKPtr<YVMClass> emptyClass = MakeClass(empty.c_str(), {});
    // The window learns of new classes through events, so the tiles appear some time after
    // MakeClass returns. The empty class can be checked afterwards, when the two made before it
    // have arrived.
    ASSERT_TRUE(Pump([&] { return TileOf(physicsClass) != nullptr && TileOf(algebraClass) != nullptr; }));
    // A class without students is never listed.
    EXPECT_EQ(TileOf(emptyClass), nullptr);
    const std::vector<std::wstring> names = TileNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    YDKPtr<YOSList> members;
    ASSERT_TRUE(physicsClass->GetStudents(&members));
    std::vector<YDKPtr<YVMStudent>> students;
    for (YVMStudent* each : Items<YVMStudent>(members))
        students.emplace_back(each);
    ASSERT_EQ(students.size(), 2u);
    // Set before the class is started, so the tile can only show it if the list reads the stored
    // attendance when it is filled.
    ASSERT_TRUE(students[1]->SetAttendance(g_oSystem->GetLocalTime(), physicsClass, YVM_ATTENDANCE_TARDY));

    // The teacher opens the window: the class list shows.
    // As the command manager calls it: on a thread of its own.
    YCECommandCallback* command = m_window.Get();
    std::thread::id worker;
    // The worker can't touch GTK, so the window has to pass the showing on to this thread. The two
    // thread ids are compared below to prove that it did.
    ASSERT_TRUE(yoreltest::RunOnWorker([&] {
        worker = std::this_thread::get_id();
        EXPECT_TRUE(command->HandleCommand(YVM_ATTENDANCE_COMMAND, nullptr));
    }));
    ASSERT_TRUE(Pump([&] { return Shown(m_window->GetDialog()) && Shown(Classes()); }));
    // Shown on the GTK thread (this test's), not on the caller's.
    EXPECT_EQ(m_window->GetShownOnThread(), std::this_thread::get_id());
    EXPECT_NE(m_window->GetShownOnThread(), worker);
    EXPECT_FALSE(Shown(Students()));
    EXPECT_TRUE(Shown(m_window->GetButton(YVMVoteViewClassWindow::kStartClass)));
    EXPECT_TRUE(Shown(m_window->GetButton(YVMVoteViewClassWindow::kClose)));
    EXPECT_FALSE(Shown(m_window->GetButton(YVMVoteViewClassWindow::kOk)));
    // An unknown command is refused, which leaves it to other handlers.
    EXPECT_FALSE(m_window->HandleCommand(L"SOMETHING_ELSE"));

    // A click on the tile selects it; its colour says so.
    const YVMVoteViewClassScrollWindow::Tile* tile = TileOf(physicsClass);
    ASSERT_NE(tile, nullptr);
    const float px = (tile->text.left + tile->text.right) / 2, py = (tile->text.top + tile->text.bottom) / 2;
    ClickAt(Classes(), px, py);
    ASSERT_TRUE(Pump([&] { return m_window->GetClassList()->GetSelectedClassId() == physicsClass->GetID(); }));
    // The pixel lies 4 inside the tile's top right corner, so it shows the tile's ground and not
    // the lettering in its middle.
    const YOSPOINT probe = ScreenOf(Classes(), tile->tile.right - 4, tile->tile.top + 4);
    EXPECT_TRUE(Pump([&] { return yoreltest::ScreenPixel(int(probe.x), int(probe.y)) == 0x94D271u; }));
    Screenshot("class_window_classes.png");

    // Start class: the students show with today's attendance.
    ClickButton(YVMVoteViewClassWindow::kStartClass);
    // The class becomes active in the model first and the window follows by its events, so the two
    // are awaited one after the other.
    ASSERT_TRUE(Pump([&] {
        YDKPtr<YVMClass> active;
        return VoteModel()->GetActiveClass(&active) && !active.IsNull() && active->GetID() == physicsClass->GetID();
    }));
    YVMVoteViewStudentScrollWindow* list = m_window->GetStudentList();
    ASSERT_TRUE(Pump([&] { return Shown(Students()) && !Shown(Classes()) && list->GetStudentCount() == 2; }));
    EXPECT_EQ(m_window->GetTitle(), physics);
    EXPECT_TRUE(Shown(m_window->GetButton(YVMVoteViewClassWindow::kOk)));
    EXPECT_TRUE(Shown(m_window->GetButton(YVMVoteViewClassWindow::kEndClass)));
    EXPECT_TRUE(Shown(m_window->GetButton(YVMVoteViewClassWindow::kTakeAttendance)));
    EXPECT_FALSE(Shown(m_window->GetButton(YVMVoteViewClassWindow::kStartClass)));
    EXPECT_FALSE(Shown(m_window->GetButton(YVMVoteViewClassWindow::kClose)));
    const uint32_t ann = static_cast<uint32_t>(students[0]->GetID()), bob = static_cast<uint32_t>(students[1]->GetID());
    EXPECT_EQ(list->GetStudent(ann)->flag, 0);
    EXPECT_EQ(list->GetStudent(bob)->flag, 1); // tardy counts as present
    EXPECT_EQ(list->GetStudent(ann)->name, L"Ann Lee");
    EXPECT_EQ(list->GetStudent(ann)->handsetId, 10);
    // The mobile students' panel stands right of the list with the class's code.
    YWSWindow* panel = m_window->GetConnectionPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Pump([&] { return Shown(panel); }));
    float listX = 0, listY = 0, listW = 0, listH = 0, panelX = 0, panelY = 0;
    Students()->GetPosition(&listX, &listY);
    Students()->GetSize(&listW, &listH);
    panel->GetPosition(&panelX, &panelY);
    // The panel must start to the right of the list's right edge and at the same height; both
    // positions are taken from the windows themselves, not from constants.
    EXPECT_GT(panelX, listX + listW) << "beside the list, not over it";
    EXPECT_EQ(panelY, listY);
    YDKPtr<YOSString> code;
    ASSERT_TRUE(physicsClass->GetPassword(&code));
    YDKPtr<YWSWindow> edit;
    ASSERT_TRUE(panel->GetControl(L"EDIT_PASSWORD", 1, &edit));
    // The code is filled in after the panel has been shown, so the field is read again until it
    // equals the class's own.
    EXPECT_TRUE(Pump([&] {
        YDKPtr<YOSString> shown;
        return edit->GetText(&shown) && !shown.IsNull() && Text(shown) == Text(code);
    }));

    // Clicks on Bob's tile: tardy turns absent, absent turns present.
    const YVM_STUDENT_DATA* bobTile = list->GetStudent(bob);
    // The point is worked out once and kept, so the second click lands at the same place whatever
    // has happened to the tile's data in between.
    const float bx = (bobTile->left + bobTile->right) / 2, by = bobTile->top + 10;
    ClickAt(Students(), bx, by);
    // Three places must agree after a click: the model, then the tile's flag, which follows by an
    // event, and the stored row. The row holds 3 for absent here and 1 for present after the
    // second click.
    ASSERT_TRUE(Pump([&] { return Attendance(students[1], physicsClass) == YVM_ATTENDANCE_ABSENT; }));
    ASSERT_TRUE(Pump([&] { return list->GetStudent(bob)->flag == 0; }));
    EXPECT_EQ(StoredAttendance(students[1], physicsClass), "3");
    ClickAt(Students(), bx, by);
    ASSERT_TRUE(Pump([&] { return Attendance(students[1], physicsClass) == YVM_ATTENDANCE_PRESENT; }));
    ASSERT_TRUE(Pump([&] { return list->GetStudent(bob)->flag == 1; }));
    EXPECT_EQ(StoredAttendance(students[1], physicsClass), "1");
    // Ann, never marked, turns present.
    const YVM_STUDENT_DATA* annTile = list->GetStudent(ann);
    ClickAt(Students(), (annTile->left + annTile->right) / 2, annTile->top + 10);
    ASSERT_TRUE(Pump([&] { return list->GetStudent(ann)->flag == 1; }));
    Screenshot("class_window_started.png");

    // OK hides the window; End class brings the class list back.
    ClickButton(YVMVoteViewClassWindow::kOk);
    ASSERT_TRUE(Pump([&] { return !Shown(m_window->GetDialog()); }));
    // OK had just hidden the window and the class is still active, so the same command brings it
    // back, again from a worker thread.
    ASSERT_TRUE(yoreltest::RunOnWorker([&] { m_window->HandleCommand(YVM_ATTENDANCE_COMMAND); }));
    ASSERT_TRUE(Pump([&] { return Shown(m_window->GetDialog()); }));
    ClickButton(YVMVoteViewClassWindow::kEndClass);
    ASSERT_TRUE(Pump([&] { return Shown(Classes()) && !Shown(Students()); }));
    EXPECT_FALSE(Shown(panel));
    YDKPtr<YVMClass> none;
    VoteModel()->GetActiveClass(&none);
    EXPECT_TRUE(none.IsNull());
}

// Every button is as wide as the widest label needs, at most 233: a label
// wider than 213 makes all 233 wide, and it is cut inside its own button.
TEST_F(ClassWindowTest, ALabelWiderThan213MakesEveryButton233AndStaysInsideIt)
{
    // Long enough to exceed 213 in the button font. A label's width plus 20 gives the button
    // width, so 213 is where the limit of 233 is reached.
    const std::wstring longLabel = L"Take the attendance of every student in this room now";
    EXPECT_EQ(YVMVoteViewClassWindow::ButtonWidthFor({L"OK", longLabel}), 233.0f);
    // The archive's labels are short: their width is below the cap.
    float archive = 0, height = 0;
    ASSERT_NE(m_window->GetButton(YVMVoteViewClassWindow::kOk), nullptr);
    m_window->GetButton(YVMVoteViewClassWindow::kOk)->GetSize(&archive, &height);
    EXPECT_GT(archive, 20.0f);
    EXPECT_LT(archive, 233.0f);
    // "OK" alone can't need more than the whole set of labels does, as the widest one decides. The
    // half pixel allows for rounding.
    EXPECT_LT(YVMVoteViewClassWindow::ButtonWidthFor({L"OK"}), archive + 0.5f);

    YVMVoteViewClassWindow::SetButtonLabels(
        {L"Start Class", L"End Class", L"OK", longLabel, L"Stop Attendance", L"Close"});
    YDKPtr<YVMVoteViewClassWindow> wide;
    wide.Attach(new YVMVoteViewClassWindow(m_manager));
    // The labels are shared by all class windows and are read while one is constructed. They are
    // reset right after that, so the windows of later tests get the archive's labels again.
    YVMVoteViewClassWindow::SetButtonLabels({});
    ASSERT_NE(wide->GetDialog(), nullptr);
    // The width applies to all the buttons, including those hidden at the moment, and not just to
    // the one with the long label.
    for (uint32_t i = 0; i < YVMVoteViewClassWindow::kButtons; ++i)
    {
        float w = 0, h = 0;
        ASSERT_NE(wide->GetButton(i), nullptr);
        wide->GetButton(i)->GetSize(&w, &h);
        EXPECT_EQ(w, 233.0f) << i;
    }
    // A started class shows Take attendance, End class and OK side by side.
    YDKPtr<YVMClass> latin = MakeClass(Unique(L"Latin").c_str(), {{L"Dee", L"Fox"}});
    Activate(latin);
    wide->GetDialog()->Show(1);
    YWSWindow* take = wide->GetButton(YVMVoteViewClassWindow::kTakeAttendance);
    YWSWindow* end = wide->GetButton(YVMVoteViewClassWindow::kEndClass);
    YWSWindow* ok = wide->GetButton(YVMVoteViewClassWindow::kOk);
    ASSERT_TRUE(Pump([&] { return Shown(take) && Shown(end) && Shown(ok) && Shown(wide->GetDialog()); }));
    const YOSPOINT takeAt = ScreenOf(take, 0, 0), endAt = ScreenOf(end, 0, 0), okAt = ScreenOf(ok, 0, 0);
    // Both checks use the full width of 233: Take attendance must end before End class begins, and
    // exactly 15 pixels separate End class from OK.
    EXPECT_LE(takeAt.x + 233, endAt.x);
    EXPECT_EQ(endAt.x + 233 + 15, okAt.x);
    // The gaps next to the long label's button and between the other two
    // show the window's own colour, whatever the label draws.
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    // The window's own colour is sampled to the right of OK and above the button row, where
    // nothing is drawn, and then serves as the measure for the gaps.
    const uint32_t background = yoreltest::ScreenPixel(int(okAt.x + 233 + 2), int(okAt.y - 6));
    const int middle = int(takeAt.y + 25);
    // Read 2 pixels past the long label's button at half its height of 50, where lettering running
    // over the edge would show first. The next probe is in the middle of the 15 pixel gap.
    EXPECT_EQ(yoreltest::ScreenPixel(int(takeAt.x + 233 + 2), middle), background);
    EXPECT_EQ(yoreltest::ScreenPixel(int(endAt.x + 233 + 7), middle), background);
    EXPECT_EQ(yoreltest::ScreenPixel(int(takeAt.x - 3), middle), background);
    {
        YDKPtr<YWSWindow> content;
        ASSERT_TRUE(wide->GetDialog()->GetControl(L"Content", 1, &content));
        float w = 0, h = 0;
        content->GetClientSize(&w, &h);
        const YOSPOINT origin = ScreenOf(content, 0, 0);
        yoreltest::SaveScreen("class_window_wide_labels.png", int(origin.x), int(origin.y), int(w), int(h));
    }
    // This window shares the fixture's manager, so it is closed and released here, before the
    // tear-down lets the manager go.
    Activate(nullptr);
    wide->Close();
    wide.Release();
}

// The buttons' faces: the rendered label over the two greens, light above
// dark at rest, dark above light while held, light alone under the pointer;
// a disabled button shows its face in grey and nothing else.
TEST_F(ClassWindowTest, TheButtonsShowTheirFacesAtRestHeldUnderThePointerAndDisabled)
{
    // The face colours carry an alpha byte that a screen pixel lacks; the mask makes the two
    // comparable.
    constexpr uint32_t light = YVMVoteViewClassWindow::kFaceLight & 0xFFFFFF;
    constexpr uint32_t dark = YVMVoteViewClassWindow::kFaceDark & 0xFFFFFF;
    // The weighted brightness of a colour, used for all three channels. For example 0x94D271 is
    // 148, 210, 113, which gives 44.25 + 123.27 + 12.88 = 180.4, so 0xB4B4B4.
    auto grey = [](uint32_t rgb) {
        const uint32_t v = uint32_t(0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF));
        return (v << 16) | (v << 8) | v;
    };
    // Allows a difference of 1 in each channel, because the grey may have been rounded the other
    // way: 0xB4 and 0xB5 are near, 0xB4 and 0xB6 are not.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
                return false;
        return true;
    };
    YDKPtr<YVMClass> room = MakeClass(Unique(L"Drama").c_str(), {{L"Eve", L"Orr"}});
    Activate(room);
    m_window->GetDialog()->Show(1);
    YWSWindow* ok = m_window->GetButton(YVMVoteViewClassWindow::kOk);
    YWSWindow* take = m_window->GetButton(YVMVoteViewClassWindow::kTakeAttendance);
    ASSERT_TRUE(Pump([&] { return Shown(ok) && Shown(take) && Shown(Students()); }));
    ASSERT_FALSE(take->IsEnabled()) << "no receiver: nothing to take attendance with";
    float bw = 0, bh = 0;
    ok->GetSize(&bw, &bh);
    // The helpers below read row 49 as the button's last row, so the height has to be exactly 50.
    ASSERT_EQ(bh, 50.0f);
    // The first and last rows of a button's face, beside its label.
    auto rows = [&](YWSWindow* button) {
        // The pair is the first row's colour and then the last row's, so (light, dark) is the
        // resting face. Column 3 is close enough to the edge to miss the centred label.
        const YOSPOINT at = ScreenOf(button, 0, 0);
        return std::make_pair(yoreltest::ScreenPixel(int(at.x) + 3, int(at.y)),
                              yoreltest::ScreenPixel(int(at.x) + 3, int(at.y) + 49));
    };
    // Puts both colours into the failure message, for instance "94D271 above 000000", so that a
    // failed wait tells which face was on the screen.
    auto show = [&](YWSWindow* button) {
        const auto shown = rows(button);
        char text[40];
        snprintf(text, sizeof text, "%06X above %06X", unsigned(shown.first), unsigned(shown.second));
        return std::string(text);
    };
    // The teacher's hand, through xdotool.
    auto moveTo = [&](YWSWindow* window, float x, float y) {
        // Only builds the arguments. Callers may add a press or a release to them, so that the
        // move and the button action run as one command.
        const YOSPOINT at = ScreenOf(window, x, y);
        return yoreltest::MoveArguments(GdkPoint{int(at.x), int(at.y)});
    };
    // Moves the pointer into the student list, away from all buttons. Without it the face under
    // the pointer could show where the resting one is expected.
    auto park = [&] { EXPECT_TRUE(yoreltest::Xdotool(moveTo(Students(), 200, 300))); };
    park();
    EXPECT_TRUE(Pump([&] { return rows(ok) == std::make_pair(light, dark); })) << show(ok);
    // The label: black ink inside the face, centred, clear of its edges.
    {
        const YOSPOINT at = ScreenOf(ok, 0, 0);
        const ScreenArea face = GrabScreen(int(at.x), int(at.y), int(bw), 50);
        // The bounds start turned inside out, so the first ink pixel sets all four. If there is no
        // ink, `right` stays -1 and the assertion below stops the test.
        int left = int(bw), right = -1, top = 50, bottom = -1;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < int(bw); ++x)
                if (IsInk(face.At(int(at.x) + x, int(at.y) + y)))
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        ASSERT_GE(right, 0) << "no label drawn";
        // The middle of the ink is compared with the middle of the face. A few pixels are allowed
        // because letters don't fill their line box evenly.
        EXPECT_NEAR((left + right) / 2.0, bw / 2, 3.0);
        EXPECT_NEAR((top + bottom) / 2.0, 25.0, 4.0);
        EXPECT_GT(top, 5);
        EXPECT_LT(bottom, 45);
    }

    // Under the pointer: light throughout; away again: at rest.
    ASSERT_TRUE(yoreltest::Xdotool(moveTo(ok, 10, 10)));
    EXPECT_TRUE(Pump([&] { return rows(ok) == std::make_pair(light, light); })) << show(ok);
    park();
    EXPECT_TRUE(Pump([&] { return rows(ok) == std::make_pair(light, dark); })) << show(ok);
    // Held: the pressed face; let go outside: no click, the resting face.
    ASSERT_TRUE(yoreltest::Xdotool(moveTo(ok, bw / 2, 25) + " mousedown 1"));
    EXPECT_TRUE(Pump([&] { return rows(ok) == std::make_pair(dark, light); })) << show(ok);
    Screenshot("class_window_button_faces.png");
    // The pointer leaves the button before it is released, in one command, so the press must be
    // dropped and not count as a click.
    ASSERT_TRUE(yoreltest::Xdotool(moveTo(Students(), 200, 300) + " mouseup 1"));
    EXPECT_TRUE(Pump([&] { return rows(ok) == std::make_pair(light, dark); })) << show(ok);
    // Nothing visible happens when all is well, so there is no condition to wait for; the pause
    // gives a wrongly sent click time to hide the window.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(Shown(m_window->GetDialog())) << "let go outside, OK did not close the window";

    // Disabled: grey, also under the pointer.
    EXPECT_TRUE(Pump([&] {
        const auto shown = rows(take);
        return near(shown.first, grey(light)) && near(shown.second, grey(dark));
    }));
    ASSERT_TRUE(yoreltest::Xdotool(moveTo(take, 10, 10)));
    // The face is expected to stay the same, so a fixed pause stands in for a condition before the
    // pixels are read.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(near(rows(take).first, grey(light)));
    EXPECT_TRUE(near(rows(take).second, grey(dark)));
    // The pointer must leave before the button is enabled, or the face to wait for would be light
    // in both rows and not the resting one.
    park();
    // A receiver enables it: green again; gone, grey again.
    Devices()->SetConnected(true);
    EXPECT_TRUE(Pump([&] { return take->IsEnabled() && rows(take) == std::make_pair(light, dark); }));
    // Also returns the fake device, which the tests share, to the unconnected state that the start
    // of this test relies on.
    Devices()->SetConnected(false);
    EXPECT_TRUE(Pump([&] { return !take->IsEnabled() && near(rows(take).first, grey(light)); }));
}

TEST_F(ClassWindowTest, RemovingTheLastStudentEndsTheClassAndItsTileGoes)
{
    const std::wstring name = Unique(L"Latin");
    YDKPtr<YVMClass> latin = MakeClass(name.c_str(), {{L"Dee", L"Fox"}});
    ASSERT_TRUE(Pump([&] { return TileOf(latin) != nullptr; }));
    Activate(latin);
    ASSERT_TRUE(Pump([&] { return m_window->GetStudentList()->GetStudentCount() == 1; }));
    // Events of another class leave the student list alone.
    YDKPtr<YVMClass> other = MakeClass(Unique(L"Greek").c_str(), {{L"Eve", L"Gil"}});
    // Once the other class's tile is there, its events have been handled, so the count below is
    // checked after the moment when it could have gone wrong.
    ASSERT_TRUE(Pump([&] { return TileOf(other) != nullptr; }));
    EXPECT_EQ(m_window->GetStudentList()->GetStudentCount(), 1u);

    YDKPtr<YOSList> members;
    ASSERT_TRUE(latin->GetStudents(&members));
    std::vector<YVMStudent*> students = Items<YVMStudent>(members);
    ASSERT_EQ(students.size(), 1u);
    ASSERT_TRUE(latin->RemoveStudent(students[0]));
    // Two things follow from one removal: a class without students can't stay active, and it is no
    // longer listed. They arrive by events, so they are awaited together.
    ASSERT_TRUE(Pump([&] {
        YDKPtr<YVMClass> active;
        VoteModel()->GetActiveClass(&active);
        return active.IsNull() && TileOf(latin) == nullptr;
    }));
    // The list hears the class's end by an event of its own.
    EXPECT_TRUE(Pump([&] { return m_window->GetStudentList()->GetStudentCount() == 0; }));
    EXPECT_NE(TileOf(other), nullptr);
}
} // namespace

namespace
{
using namespace pollviewtest;

TEST_F(ClassWindowTest, TheArrowKeysStepThroughTheTilesAndADoubleClickStartsAClass)
{
    // Names sort next to each other (the gradebook keeps class names unique).
    const std::wstring name = Unique(L"Twin");
    // The same unique start with " a" and " b" after it makes the two neighbours in the sorted
    // list, whatever other classes it holds.
    YDKPtr<YVMClass> first = MakeClass((name + L" a").c_str(), {{L"Al", L"One"}});
    YDKPtr<YVMClass> second = MakeClass((name + L" b").c_str(), {{L"Bo", L"Two"}});
    ASSERT_TRUE(Pump([&] { return TileOf(first) != nullptr && TileOf(second) != nullptr; }));
    const std::vector<int32_t> twins = {first->GetID(), second->GetID()};
    YVMVoteViewClassScrollWindow* list = m_window->GetClassList();
    // Next to each other: the second follows the first in the tiles.
    const auto& tiles = list->GetTiles();
    size_t at = 0;
    while (at < tiles.size() && tiles[at].classId != twins[0])
        ++at;
    // Covers two cases at once: the first class was not found, or nothing stands behind it. Either
    // would make the next index invalid.
    ASSERT_LT(at + 1, tiles.size());
    EXPECT_EQ(tiles[at + 1].classId, twins[1]);
    list->Select(twins[0]);
    // Key 103 moves the selection one tile on and 101 moves it one back. The handler is called
    // directly, so no focus is needed.
    list->OnWindowKeyDown(list->GetWindow(), 103);
    EXPECT_EQ(list->GetSelectedClassId(), twins[1]);
    list->OnWindowKeyDown(list->GetWindow(), 101);
    EXPECT_EQ(list->GetSelectedClassId(), twins[0]);
    // A rename re-sorts and keeps the selection.
    second->SetName((name + L" 0").c_str());
    // "0" sorts before "a", so the renamed class takes index `at` and the other moves to at + 1.
    // The selection is kept by class id and not by place, which is why it still names the first
    // class.
    m_window->OnClassRenamed(second);
    EXPECT_EQ(list->GetTiles()[at].classId, twins[1]);
    EXPECT_EQ(list->GetSelectedClassId(), twins[0]);
    // A double click on the selected tile starts that class.
    const auto& tile = tiles[at + 1];
    // The tile at at + 1 is the selected first class by now. The handler starts it before
    // returning, so the active class can be read without waiting.
    list->OnWindowGroup163Code4(list->GetWindow(), 1, tile.text.left + 5, tile.text.top + 5, 0, 0, 0, 0, 0);
    YDKPtr<YVMClass> active;
    ASSERT_TRUE(VoteModel()->GetActiveClass(&active));
    ASSERT_FALSE(active.IsNull());
    EXPECT_EQ(active->GetID(), twins[0]);
}

// A class of another program's model, known by id and name only: the vote
// model itself keeps class names unique.
class NamedClass final : public YDKCounted<YVMClass>
{
public:
    // Id and name are fixed when the object is made, as SetName refuses; they are all that the
    // tile list needs from a class in the test below.
    NamedClass(int32_t id, std::wstring name) : m_nId(id), m_name(std::move(name)) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    int32_t GetID() override { return m_nId; }
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(m_name.c_str(), out); }
    // From here on each call answers 0, for failure, and leaves its out parameters untouched, so a
    // caller has to check the result before using them.
    YOSBOOL SetName(const wchar_t*) override { return 0; }
    YOSBOOL GetPassword(YOSString**) override { return 0; }
    YOSBOOL SetPassword(const wchar_t*) override { return 0; }
    YOSBOOL IsHidden() override { return 0; }
    YOSBOOL AddStudent(YVMStudent*) override { return 0; }
    YOSBOOL RemoveStudent(YVMStudent*) override { return 0; }
    YOSBOOL GetStudents(YOSList**) override { return 0; }
    YOSBOOL GetAttendanceDates(YOSList**) override { return 0; }
    YOSBOOL CreateSessionNow(const wchar_t*, int32_t, YVMSession**) override { return 0; }
    YOSBOOL CreateSession(const wchar_t*, int32_t, YOS_SYSTEM_TIME, YVMSession**) override { return 0; }
    YOSBOOL GetSession(int32_t, YVMSession**) override { return 0; }
    YOSBOOL GetSessions(YOSList**, int32_t) override { return 0; }
    YOSBOOL DeleteSession(YVMSession*) override { return 0; }
    YOSBOOL SetHandsetID(YVMStudent*, int32_t) override { return 0; }
    YOSBOOL GetHandsetID(YVMStudent*, int32_t*) override { return 0; }
    YOSBOOL GetScore(float*, float*) override { return 0; }
    YOSBOOL GetStudentScore(YVMStudent*, float*, float*) override { return 0; }
    YOSBOOL CompleteHandsetIDs(int32_t*) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource**) override { return 0; }

private:
    int32_t m_nId;
    std::wstring m_name;
};

TEST_F(ClassWindowTest, TwoClassesOfOneNameStandSideBySideAndTheKeysStepThroughThem)
{
    YVMVoteViewClassScrollWindow* list = m_window->GetClassList();
    YDKPtr<NamedClass> a, b, c;
    // The ids are far above those of the few classes the tests make, so the filter below can pick
    // these three out of the list.
    a.Attach(new NamedClass(900001, L"zz Same"));
    b.Attach(new NamedClass(900002, L"zz Same"));
    c.Attach(new NamedClass(900003, L"zz Other"));
    // The differently named class is added between the two equal ones. "zz Other" must still move
    // to the front, while 900001 stays ahead of 900002 because it was added first.
    list->AddClass(a);
    list->AddClass(c);
    list->AddClass(b);
    std::vector<int32_t> order;
    for (const auto& tile : list->GetTiles())
        if (tile.classId >= 900001 && tile.classId <= 900003)
            order.push_back(tile.classId);
    EXPECT_EQ(order, (std::vector<int32_t>{900003, 900001, 900002})) << "by name; one name keeps its order";
    list->Select(900001);
    list->OnWindowKeyDown(list->GetWindow(), 103);
    EXPECT_EQ(list->GetSelectedClassId(), 900002);
    list->OnWindowKeyDown(list->GetWindow(), 101);
    EXPECT_EQ(list->GetSelectedClassId(), 900001);
    // The model doesn't know these objects and will never report them as removed, so the test
    // takes them out itself, while they are still alive.
    for (NamedClass* each : {a.Get(), b.Get(), c.Get()})
        list->RemoveClass(each);
}

TEST_F(ClassWindowTest, AnsweringHandsetsMarkTheirStudentsPresentAndHidingTheWindowStopsAttendance)
{
    YDKPtr<YVMClass> room = MakeClass(Unique(L"Music").c_str(), {{L"Cy", L"Ode"}, {L"Di", L"Ash"}});
    // The receiver comes first, because Take attendance stays disabled without one. The wait makes
    // sure the manager has heard of it before the class is started.
    Devices()->SetConnected(true);
    ASSERT_TRUE(Pump([&] { return m_manager->HasVoteDevice() != 0; }));
    Activate(room);
    m_window->GetDialog()->Show(1);
    ASSERT_TRUE(Pump([&] { return Shown(Students()); }));
    YWSWindow* take = m_window->GetButton(YVMVoteViewClassWindow::kTakeAttendance);
    ASSERT_TRUE(Pump([&] { return Shown(take) && take->IsEnabled(); }));
    ClickButton(YVMVoteViewClassWindow::kTakeAttendance);
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentType() == YVM_ASSESSMENT_ATTENDANCE; }));
    // The fake device reports that it has started only when told to, and the window waits for this
    // report before it changes Take attendance into Stop.
    Devices()->PostStarted();
    ASSERT_TRUE(Pump([&] { return Shown(m_window->GetButton(YVMVoteViewClassWindow::kStopAttendance)); }));
    EXPECT_FALSE(Shown(take));
    // Cy's handset (10) answers: his tile turns present, Di's stays absent.
    YDKPtr<YOSList> roster;
    ASSERT_TRUE(room->GetStudents(&roster));
    std::vector<YVMStudent*> members = Items<YVMStudent>(roster);
    ASSERT_EQ(members.size(), 2u);
    YVMVoteViewStudentScrollWindow* list = m_window->GetStudentList();
    YVMStudent* cy = members[0];
    YVMStudent* di = members[1];
    // The roster's order is not relied on. The tile's name tells which student is Cy, and the two
    // are swapped if needed, so that the response below is matched to the right one.
    if (list->GetStudent(static_cast<uint32_t>(cy->GetID()))->name != L"Cy Ode")
        std::swap(cy, di);
    ASSERT_EQ(list->GetStudent(static_cast<uint32_t>(cy->GetID()))->flag, 0);
    // The first argument is the handset number; Cy was entered first and has 10, so his tile alone
    // may change.
    Devices()->PostResponse(10, -1, 0, 0x1, 0);
    ASSERT_TRUE(Pump([&] { return list->GetStudent(static_cast<uint32_t>(cy->GetID()))->flag == 1; }));
    // As with a click, the model and the stored row must both hold the new state, not just the
    // tile.
    EXPECT_EQ(Attendance(cy, room), YVM_ATTENDANCE_PRESENT);
    EXPECT_EQ(StoredAttendance(cy, room), "1");
    EXPECT_EQ(list->GetStudent(static_cast<uint32_t>(di->GetID()))->flag, 0);
    // Hiding the window is enough to end the attendance: the manager's assessment type goes back
    // to none without a click on Stop.
    m_window->GetDialog()->Show(0);
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentType() == YVM_ASSESSMENT_NONE; }));
    Devices()->PostStopped();
    // Lets the manager handle the device's stop report before the receiver is taken away, so that
    // nothing of this assessment runs on into the tear-down.
    Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; });
    Devices()->SetConnected(false);
}
} // namespace
