// The grid's painting, probed pixel by pixel on a bitmap of the graphics
// service: colours, the header's sort glyph and hover, result pictures,
// cut header texts, summary spans, and what stays put while scrolling.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

#include "GridPictures.h"
#include "GridTestHost.h"
#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YSAGridPainter.h"

namespace
{
::testing::Environment* const g_paintEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(false));

// The header ends at 21 and rows advance by 20, so probes at y = 31 fall in the middle of the
// first row under the header.
constexpr float ROW = 21;
constexpr uint32_t RED = 0xFFFF0000;
constexpr uint32_t GREEN = 0xFF00FF00;

// The picture's number is coded in the red channel so that a probed pixel tells which picture was
// drawn: 23 gives 92, or 0xFF5C00A0. Neighbouring numbers differ by 4, one more than the slack of
// Near, and the product fits its byte up to number 63.
uint32_t ResultColour(uint32_t number)
{
    return 0xFF000000u | (number * 4u) << 16 | 0x00A0u;
}

YDKPtr<YGSBitmapImage> Solid(uint32_t width, uint32_t height, uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(width) * height, argb);
    YDKPtr<YGSBitmapImage> image;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &image));
    return image;
}

// The pixels come back row by row with their alpha as stored, unlike those read through At. The
// image must not be null.
std::vector<uint32_t> PixelsOf(const YDKPtr<YGSBitmapImage>& image)
{
    std::vector<uint32_t> pixels(size_t(image->GetWidth()) * image->GetHeight());
    image->GetPixelData(pixels.data());
    return pixels;
}

// Columns: row header 0..20, A 19..69, B 68..128, C 127..187 (B starts at
// 69 once A is frozen). Rows: header 0..21, then 21..42, 41..62, 61..82.
class GridPaintTest : public ::testing::Test
{
protected:
    static constexpr uint16_t A = 10, B = 11, C = 12;
    // The painter takes size, scroll offsets, hover and editing from state, while the grid keeps
    // its own host. A test that changes state alone moves what is painted and not the grid's
    // positions.
    GridTestHost host;
    GridTestOwner owner;
    YSAGridModel grid{&host, &owner, nullptr, ROW};
    YSAGridImages images;
    YSAGridPaintState state;
    std::vector<uint32_t> pixels;
    int width = 0;

    void SetUp() override
    {
        // The two glyphs are solid and differently coloured, so one pixel shows which of them was
        // drawn and how opaque it is.
        images.ascending = Solid(8, 9, RED);
        images.descending = Solid(8, 9, GREEN);
        for (uint32_t number = 1; number <= YSA_GRID_RESULT_IMAGES; ++number)
            images.results[number - 1] = Solid(10, 10, ResultColour(number));
        // This has to equal the width of the glyph pictures above, since the positions worked out
        // below rest on both being 8.
        grid.SetSortGlyphWidth(8);
        // The host and the paint state each hold a size, and both start out the same.
        host.width = state.width = 240;
        host.height = state.height = 120;
    }
    // Kept out of SetUp because some tests need an empty grid or a column of their own. A is left
    // unselectable so that both header colours occur.
    void Columns()
    {
        grid.AddColumn(A, L"", 50, YSAGridColumn::ReadOnly, 0, nullptr);
        grid.AddColumn(B, L"", 60, YSAGridColumn::ReadOnly, YSAGridColumn::FLAG_SELECTABLE, nullptr);
        grid.AddColumn(C, L"", 60, YSAGridColumn::ReadOnly, YSAGridColumn::FLAG_SELECTABLE, nullptr);
        for (uint16_t id = 1; id <= 3; ++id)
            grid.AddRow(id);
    }
    // Paints onto a new bitmap and copies it into pixels, which At and Others read. After a change
    // to the grid, the state or the images, Paint has to run again before anything is probed.
    void Paint()
    {
        width = static_cast<int>(state.width);
        YDKPtr<YGSGraphics> graphics;
        ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(static_cast<uint32_t>(state.width),
                                                          static_cast<uint32_t>(state.height), &graphics));
        YSAGridPainter(grid, images, state, L"Sans").Paint(graphics);
        YGSBitmapImage* bitmap = nullptr;
        ASSERT_TRUE(graphics->GetImage(&bitmap));
        pixels.assign(size_t(bitmap->GetWidth()) * bitmap->GetHeight(), 0);
        bitmap->GetPixelData(pixels.data());
    }
    // Alpha is forced to opaque so that a pixel can be compared with the colour constants.
    // Coordinates are not checked: an x beyond the width reads from the next row.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x] | 0xFF000000u; }
    // Pixels of the rectangle (right and bottom excluded) that are not the colour.
    int Others(int left, int top, int right, int bottom, uint32_t colour) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += At(x, y) != colour;
        return count;
    }
    // Compares red, green and blue one by one and ignores alpha. The slack absorbs rounding in
    // blended colours.
    static bool Near(uint32_t actual, uint32_t expected, int slack = 3)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > slack)
                return false;
        return true;
    }
    // Mixes in whole numbers and truncates: 255 over 100 at alpha 128 is (255 x 128 + 100 x 127) /
    // 255 = 177.
    static uint32_t Blend(uint32_t over, uint32_t under, int alpha)
    {
        uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16})
            out |= uint32_t(((over >> shift & 0xFF) * alpha + (under >> shift & 0xFF) * (255 - alpha)) / 255) << shift;
        return out;
    }
};

TEST_F(GridPaintTest, FreshGrid)
{
    Paint();
    EXPECT_EQ(At(120, 60), YSA_GRID_WINDOW_BACKGROUND);
    EXPECT_EQ(At(25, 10), YSA_GRID_WINDOW_BACKGROUND) << "the content is 20 wide";
    EXPECT_EQ(At(10, 10), YSA_GRID_ROW_HEADER);
    EXPECT_EQ(At(0, 10), YSA_GRID_LINE) << "corner border, left";
    // Painting excludes the right and bottom of an extent, so the corner 0..20 by 0..21 has its
    // last pixels at x = 19 and y = 20.
    EXPECT_EQ(At(19, 10), YSA_GRID_LINE) << "corner border, right";
    EXPECT_EQ(At(10, 0), YSA_GRID_LINE) << "corner border, top";
    EXPECT_EQ(At(10, 20), YSA_GRID_LINE) << "corner border, bottom";
    EXPECT_EQ(At(10, 21), YSA_GRID_LINE) << "the second line under the header";
    EXPECT_EQ(At(10, 23), YSA_GRID_WINDOW_BACKGROUND);
}

TEST_F(GridPaintTest, HeaderColoursAndGlyphs)
{
    Columns();
    // With C selected, the three columns show the plain, the selectable and the selected header
    // colour side by side.
    grid.SelectColumn(C, true);
    Paint();
    // Lower halves (below the translucent top half).
    EXPECT_EQ(At(40, 16), YSA_GRID_HEADER_PLAIN);
    EXPECT_EQ(At(90, 16), YSA_GRID_HEADER_SELECTABLE);
    EXPECT_EQ(At(140, 16), YSA_GRID_HEADER_SELECTED);
    const uint32_t upper = At(90, 4);
    // The upper half carries two layers of white at alpha 0x2E, hence the nested Blend: a channel
    // of 100 becomes 127 and then 150.
    EXPECT_TRUE(Near(upper, Blend(0xFFFFFFFF, Blend(0xFFFFFFFF, YSA_GRID_HEADER_SELECTABLE, 0x2E), 0x2E)))
        << std::hex << upper;
    // The selected column is washed and framed below its header.
    EXPECT_EQ(At(127, 50), YSA_GRID_SELECTION_FRAME);
    // Rows 6 to 14 reach into the lighter upper half, so something must differ; rows 12 to 14 lie
    // in the plain lower half, so a difference there would be a glyph.
    EXPECT_EQ(Others(118, 6, 126, 15, YSA_GRID_HEADER_SELECTABLE) > 0, true) << "B's upper half is lighter";
    EXPECT_EQ(Others(118, 12, 126, 15, YSA_GRID_HEADER_SELECTABLE), 0) << "no glyph on an unsorted column";

    // Glyphs sit at right - 12 (1.5 glyph widths), rows 6..14.
    struct Case
    {
        const char* what;
        bool sorted, descending, hovered, buttonDown;
        uint32_t glyph;
        int alpha;
    };
    // Full strength needs a sorted column that is either not hovered or hovered with the button
    // down. A hovered unsorted column stays at half strength even while pressed.
    const Case cases[] = {
        {"sorted ascending", true, false, false, false, RED, 255},
        {"sorted descending", true, true, false, false, GREEN, 255},
        {"sorted, hovered", true, false, true, false, RED, 128},
        {"sorted, hovered, pressed", true, false, true, true, RED, 255},
        {"unsorted, hovered", false, false, true, false, RED, 128},
        {"unsorted, hovered, pressed", false, false, true, true, RED, 128},
    };
    for (const Case& c : cases)
    {
        // Sorting by the header takes the sort away from B without reordering the rows.
        grid.SortByColumn(c.sorted ? B : YSA_GRID_HEADER, false);
        // The glyph follows the recorded direction, which SortByColumn leaves alone, so it is set
        // separately.
        grid.SetSortDescending(c.descending);
        // B's button covers 112 to 126, so this hit makes B the grid's sort button column in every
        // case, and the state fields alone decide whether it is hovered.
        grid.HitTest(120, 10);
        ASSERT_EQ(grid.GetSortButtonColumn(), B);
        state.overSortButton = c.hovered;
        state.hoveredHeaderColumn = c.hovered ? B : YSA_GRID_NONE;
        state.buttonDown = c.buttonDown;
        Paint();
        // The point is inside the glyph (116..124 by 6..15) and in the lower half of the header,
        // so the colour beneath is the unlightened one.
        EXPECT_TRUE(Near(At(120, 12), Blend(c.glyph, YSA_GRID_HEADER_SELECTABLE, c.alpha)))
            << c.what << " " << std::hex << At(120, 12);
    }
}

TEST_F(GridPaintTest, CellPicturesAndTexts)
{
    Columns();
    // A code is read by its hexadecimal digits as a decimal number, so 0x23 is picture 23. 0x0A
    // and 0x1F contain a digit above 9, and 0x56 is one past the 5 x 11 = 55 pictures.
    const uint32_t codes[] = {0x23, 0x0A, 0x1F, 0x56, 0};
    grid.AddColumn(13, L"", 30, YSAGridColumn::ReadOnly, 0, nullptr);
    grid.AddColumn(14, L"", 30, YSAGridColumn::ReadOnly, 0, nullptr);
    const uint16_t columns[] = {A, B, C, 13, 14};
    for (size_t i = 0; i < 5; ++i)
    {
        // The text goes in first because setting it afterwards would clear the image code.
        grid.SetCellText(1, columns[i], L"WWWW");
        grid.SetCellImage(1, columns[i], codes[i]);
    }
    // The fifth column ends at 245, beyond the usual width of 240.
    state.width = 300;
    Paint();
    EXPECT_EQ(At(44, 31), ResultColour(23)) << "0x23 is picture 23";
    for (size_t i = 1; i < 5; ++i)
    {
        float left = 0, right = 0;
        grid.GetColumnExtent(columns[i], &left, &right);
        // The rectangle is drawn in from the borders, so what differs from the background is
        // picture or text. A code that is set but has no picture still suppresses the text.
        const int others = Others(int(left) + 1, 22, int(right) - 2, 39, YSA_GRID_CONTENT_BACKGROUND);
        if (codes[i] == 0)
            EXPECT_GT(others, 0) << "code 0 shows the text";
        else
            EXPECT_EQ(others, 0) << std::hex << codes[i] << " shows nothing";
    }
}

TEST_F(GridPaintTest, HeaderTextIsCutBeforeTheGlyphOnlyWhenSortedOrHovered)
{
    // Transparent glyphs leave the text as the one thing that can colour the band.
    images.ascending = Solid(8, 9, 0x00000000);
    images.descending = Solid(8, 9, 0x00000000);
    grid.AddColumn(A, L"WWWWWWWWWWWWWWWWWWWW", 60, YSAGridColumn::ReadOnly, 0, nullptr);
    grid.SetColumnAlignment(A, YSAGridColumn::ALIGN_LEFT);
    grid.AddRow(1);
    // A spans 19..79: the band right of the cut is 67..77; its lower half
    // is plain header colour but for the text.
    const auto inBand = [&] { return Others(67, 11, 77, 19, YSA_GRID_HEADER_PLAIN); };
    Paint();
    // The uncut text is measured first and serves as the yardstick, so the test does not depend on
    // the exact shapes of the font.
    const int plain = inBand();
    EXPECT_GT(plain, 0) << "an unsorted header's text reaches the edge";
    grid.SortByColumn(A, false);
    Paint();
    EXPECT_LT(inBand(), plain / 4) << "sorted: cut 1.5 glyph widths before the edge";
    // A loses its sort here, so the cut in the next painting can come from hovering alone.
    grid.SortByColumn(YSA_GRID_HEADER, false);
    // The button of this wider A starts at 79 - 16 = 63, so 70 hits it and records A as the sort
    // button column.
    grid.HitTest(70, 10);
    state.overSortButton = true;
    state.hoveredHeaderColumn = A;
    Paint();
    EXPECT_LT(inBand(), plain / 4) << "hovered: cut too";
}

TEST_F(GridPaintTest, SummarySpanTakesTheColumnsThatAreLeft)
{
    Columns();
    // Three columns are asked for but just B and C are left, so the span has to stop at C.
    grid.SetSummarySpan(B, 3);
    grid.ShowSummaryRow(true);
    Paint();
    float top = 0, bottom = 0;
    grid.GetSummaryRowExtentFor(state.height, &top, &bottom);
    // The summary row starts at 82 here, so the probe at 92 is well below its separator.
    const int y = int(top) + 10;
    EXPECT_EQ(At(30, int(top)), YSA_GRID_LINE) << "the separator";
    EXPECT_EQ(At(68, y), YSA_GRID_LINE) << "A's own right edge";
    // 127 is B's last pixel, where its right edge would be drawn if the span did not cover it.
    EXPECT_EQ(At(127, y), YSA_GRID_CONTENT_BACKGROUND) << "no edge between B and C";
    EXPECT_EQ(At(186, y), YSA_GRID_LINE) << "the span ends with C";
}

TEST_F(GridPaintTest, FrozenColumnHeaderAndSummaryStayWhileScrolling)
{
    Columns();
    for (uint16_t row = 1; row <= 3; ++row)
    {
        grid.SetCellImage(row, A, row);
        // B gets pictures 4, 5 and 6 and C gets 12 throughout, so a probe tells both the column
        // and the row it came from.
        grid.SetCellImage(row, B, 0x03 + row);
        grid.SetCellImage(row, C, 0x12);
    }
    grid.SetFrozenColumn(A);
    grid.ShowSummaryRow(true);
    state.height = 70;
    Paint();
    // The copy is needed because the next Paint overwrites pixels.
    const std::vector<uint32_t> still = pixels;
    EXPECT_EQ(At(44, 31), ResultColour(1));
    EXPECT_EQ(At(99, 31), ResultColour(4));

    // With A frozen, B starts at 69 and C at 128. Scrolling by 59 puts C exactly at 69, and 20
    // down puts row 2 where row 1 was, so the same probe points can be used again.
    state.horizontal = 59;
    state.vertical = 20;
    Paint();
    EXPECT_EQ(At(44, 31), ResultColour(2)) << "A frozen; its rows still scroll up";
    EXPECT_EQ(At(99, 31), ResultColour(12)) << "C has moved under B's place";
    EXPECT_EQ(At(90, 16), YSA_GRID_HEADER_SELECTABLE) << "the header row stays";
    EXPECT_EQ(At(60, 16), YSA_GRID_HEADER_PLAIN) << "A's header stays";
    float top = 0, bottom = 0;
    grid.GetSummaryRowExtentFor(state.height, &top, &bottom);
    // The summary row runs from 51 to 72 but the bitmap ends at 70, hence the min. Comparison
    // stops at x = 70, the frozen width, because the columns beyond it do scroll.
    for (int y = int(top); y < std::min(int(bottom), int(state.height)); ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(At(x, y), still[size_t(y) * width + x] | 0xFF000000u) << x << "," << y << " summary moved";
}

TEST_F(GridPaintTest, EditedFrozenCellIsFramedInPlace)
{
    Columns();
    grid.SetFrozenColumn(A);
    state.editRow = 1;
    state.editColumn = A;
    // If the frame scrolled with the content, A's left edge would be at 19 - 30 = -11 and the
    // probes would miss it.
    state.horizontal = 30;
    Paint();
    EXPECT_EQ(At(19, 30), YSA_GRID_SELECTION_FRAME);
    EXPECT_EQ(At(68, 30), YSA_GRID_SELECTION_FRAME);
    EXPECT_EQ(At(40, 21), YSA_GRID_SELECTION_FRAME);
}

TEST_F(GridPaintTest, LongTextStopsAtTheCellEdge)
{
    Columns();
    // Left alignment sends the surplus text to the right, towards B.
    grid.SetColumnAlignment(A, YSAGridColumn::ALIGN_LEFT);
    grid.SetCellText(1, A, std::wstring(4096, L'W').c_str());
    Paint();
    // This shows that text was drawn at all; without it the zero found in B would also pass for an
    // empty cell.
    EXPECT_GT(Others(20, 22, 67, 39, YSA_GRID_CONTENT_BACKGROUND), 0);
    EXPECT_EQ(Others(69, 22, 126, 39, YSA_GRID_CONTENT_BACKGROUND), 0) << "nothing spills into B";
}

TEST_F(GridPaintTest, SortButtonRectangles)
{
    Columns();
    grid.SetFrozenColumn(A);
    state.horizontal = 30;
    const YSAGridPainter painter(grid, images, state, L"Sans");
    // Right edge less 1.5 glyph widths; half the header's height less half the glyph's.
    const YOSRECT frozen = painter.GetSortButtonRect(A);
    // Only the column's place is worked out, so no painting is needed first. The top is 21 / 2 - 9
    // / 2 = 6.
    EXPECT_EQ(frozen.left, 69 - 12) << "a frozen column's glyph does not scroll";
    EXPECT_EQ(frozen.top, 6);
    EXPECT_EQ(frozen.right - frozen.left, 8);
    EXPECT_EQ(frozen.bottom - frozen.top, 9);
    // B is 69..129 behind the frozen column, and unlike A it scrolls: 129 - 12 - 30 = 87.
    EXPECT_EQ(painter.GetSortButtonRect(B).left, 129 - 12 - 30);
    EXPECT_EQ(painter.GetSortButtonRect(99).right, 0) << "no such column";
}

TEST(GridImagesTest, BadCodesHaveNoPicture)
{
    YSAGridImages images;
    // Slot 22 holds picture 23, since numbers start at 1 and slots at 0. The other slots stay
    // empty.
    images.results[22] = Solid(2, 2, RED);
    EXPECT_EQ(images.GetCellImageForCode(0x23), images.results[22].Get());
    // 0x24 is a valid code for an empty slot and gives null, just like the malformed codes below.
    EXPECT_EQ(images.GetCellImageForCode(0x24), nullptr) << "missing picture";
    for (const uint32_t code : {0u, 0x0Au, 0x1Fu, 0x56u, 0x56u, 0xFFFFFFFFu})
        EXPECT_EQ(images.GetCellImageForCode(code), nullptr) << std::hex << code;
}
// The pictures the gradebook ships: all 58 under their names, each family in
// its colour, eleven different marks within a family, drawn centred in cells.
TEST_F(GridPaintTest, TheProgramsOwnPicturesFromItsArchive)
{
    YSAGridImages shipped;
    // Failing here ends the test, because the checks that follow dereference the loaded pictures.
    ASSERT_TRUE(LoadGridPictures(shipped));
    ASSERT_FALSE(shipped.cursor.IsNull());
    EXPECT_EQ(shipped.cursor->GetWidth(), 32u);
    for (YGSBitmapImage* glyph : {shipped.ascending.Get(), shipped.descending.Get()})
    {
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->GetWidth(), 8u);
        EXPECT_EQ(glyph->GetHeight(), 9u);
    }
    EXPECT_NE(PixelsOf(shipped.ascending), PixelsOf(shipped.descending));
    const uint32_t colours[YSA_GRID_IMAGE_FAMILIES] = {GRID_PICTURE_CORRECT, GRID_PICTURE_PARTIAL,
                                                       GRID_PICTURE_INCORRECT, 0xFF3A7BD5, 0xFF7B8594};
    for (uint32_t family = 0; family < YSA_GRID_IMAGE_FAMILIES; ++family)
        for (uint32_t variant = 0; variant < YSA_GRID_IMAGE_VARIANTS; ++variant)
        {
            // Numbers run through the variants of one family before the next begins: family 2,
            // variant 0 is 2 x 11 + 0 + 1 = 23.
            const uint32_t number = family * YSA_GRID_IMAGE_VARIANTS + variant + 1;
            YGSBitmapImage* picture = shipped.results[number - 1].Get();
            ASSERT_NE(picture, nullptr) << YSAGridImageKey(number);
            ASSERT_EQ(picture->GetWidth(), 16u);
            ASSERT_EQ(picture->GetHeight(), 16u);
            const std::vector<uint32_t> own = PixelsOf(shipped.results[number - 1]);
            // One pixel agreed with the picture header shows the family's colour, found at y x 16
            // + x in the 16 by 16 picture.
            EXPECT_TRUE(Near(own[GRID_PICTURE_PLAIN_Y * 16 + GRID_PICTURE_PLAIN_X], colours[family]))
                << YSAGridImageKey(number) << std::hex << " " << own[GRID_PICTURE_PLAIN_Y * 16 + GRID_PICTURE_PLAIN_X];
            // Comparing with the earlier variants covers each pair in the family once. For number
            // 26 (family 2, variant 3) and other 1, the slot is 26 - 1 - 3 + 1 = 23, which is
            // picture 24.
            for (uint32_t other = 0; other < variant; ++other)
                EXPECT_NE(own, PixelsOf(shipped.results[number - 1 - variant + other]))
                    << YSAGridImageKey(number) << " looks like variant " << other;
        }

    // The real pictures replace the solid ones from SetUp for the painting below.
    images = shipped;
    Columns();
    // Pictures 1, 12 and 23 are the first of the first three families, so colours[i] is the one to
    // expect in column i.
    const uint32_t codes[] = {0x01, 0x12, 0x23};
    const uint16_t columns[] = {A, B, C};
    for (size_t i = 0; i < 3; ++i)
        grid.SetCellImage(2, columns[i], codes[i]);
    Paint();
    float top = 0, bottom = 0;
    grid.GetRowExtent(2, &top, &bottom);
    for (size_t i = 0; i < 3; ++i)
    {
        float left = 0, right = 0;
        grid.GetColumnExtent(columns[i], &left, &right);
        // A 16 pixel picture centred in the cell starts 8 left of its middle: for A that is 19 +
        // 25 - 8 = 36, to which the offset of the plain pixel is added.
        const int x = int(left + (right - left) / 2) - 8 + GRID_PICTURE_PLAIN_X;
        EXPECT_TRUE(Near(At(x, int(top + (bottom - top) / 2)), colours[i])) << std::hex << codes[i];
    }
}
} // namespace
