// Plain text with DejaVu fonts on off-screen graphics. Sizes and places are
// compared by relation (wider, taller, left of), never as pixel counts that
// another font version would change.
#include <algorithm>
#include <cmath>

#include "GraphicsTestSupport.h"
#include "LogRingReader.h"

namespace
{
using yoreltest::Words;
// InkOf and RowCentre index words as y * kWidth + x, so they fit only pages of this size, which is
// what SetUp and Draw make.
constexpr uint32_t kWidth = 240;
constexpr uint32_t kHeight = 80;
// Opaque black: the colour bits are zero but the alpha byte is not, so a painted pixel still
// differs from the 0 of an untouched one.
constexpr uint32_t kInk = 0xFF000000;
const wchar_t* const kFace = L"DejaVu Sans";

// Compared exactly, without a tolerance: tests use == where two calls must take the same path to
// the same numbers.
struct Size
{
    float width, height;
    bool operator==(const Size& other) const { return width == other.width && height == other.height; }
};

// Lets a failed EXPECT_EQ print both sizes in readable form.
std::ostream& operator<<(std::ostream& out, const Size& s)
{
    return out << s.width << " x " << s.height;
}

// The painted pixels' bounds, [left, right) x [top, bottom).
struct Ink
{
    // Starts inside out, so the first painted pixel sets all four bounds through min and max.
    // Until then the bounds mean nothing, and Empty() has to be asked first.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    size_t count = 0;
    bool Empty() const { return count == 0; }
    int Height() const { return bottom - top; }
};

class TextTest : public yoreltest::GraphicsModuleTest
{
protected:
    // The base sets up first because the page is made with its help.
    void SetUp() override
    {
        GraphicsModuleTest::SetUp();
        m_page = OffScreen(kWidth, kHeight);
    }
    void TearDown() override
    {
        // The page is let go before the base tears down; left to the member's destructor, it would
        // outlive TearDown.
        m_page.Release();
        GraphicsModuleTest::TearDown();
    }

    Size Measure(const wchar_t* text, float size = 12, uint32_t style = 0, uint32_t flags = 0)
    {
        // Starts at 0 x 0, so the 1 x 1 expected for text without a size proves that MeasureText
        // wrote its results.
        Size s{0, 0};
        m_page->MeasureText(text, kFace, size, style, flags, &s.width, &s.height);
        return s;
    }
    // Draws on a fresh page and answers its words.
    Words Draw(const wchar_t* text, YOSRECT box, uint32_t alignment = 0, uint32_t flags = 0, uint32_t style = 0,
               float size = 12)
    {
        // Replaces m_page, so neither ink nor state such as an opacity carries over from an
        // earlier call. A test that needs its own state on the page draws on m_page directly.
        m_page = OffScreen(kWidth, kHeight);
        m_page->DrawText(text, box.left, box.top, box.right, box.bottom, kFace, size, style, flags, alignment, kInk);
        return yoreltest::ReadWords(m_page);
    }
    // Counts every pixel that is not zero, faint edges included. The right and bottom bounds lie
    // one past the ink: a single pixel at (3, 4) gives left 3, top 4, right 4, bottom 5 and a
    // height of 1.
    static Ink InkOf(const Words& words)
    {
        Ink ink;
        for (int y = 0; y < static_cast<int>(kHeight); ++y)
            for (int x = 0; x < static_cast<int>(kWidth); ++x)
                if (words[static_cast<size_t>(y) * kWidth + x] != 0)
                {
                    ink.left = std::min(ink.left, x);
                    ink.top = std::min(ink.top, y);
                    ink.right = std::max(ink.right, x + 1);
                    ink.bottom = std::max(ink.bottom, y + 1);
                    ++ink.count;
                }
        return ink;
    }
    // The mean x of the ink in a row; NAN for an empty row.
    static double RowCentre(const Words& words, int y)
    {
        double sum = 0;
        int count = 0;
        // Only pixels more than half opaque count, so faint edge pixels do not shift the mean.
        for (int x = 0; x < static_cast<int>(kWidth); ++x)
            if (words[static_cast<size_t>(y) * kWidth + x] >> 24 > 0x80)
            {
                sum += x;
                ++count;
            }
        return count > 0 ? sum / count : NAN;
    }
    // Compares the ink's second row with its second to last; a slanting stem lies more than one
    // pixel further right at the top. A row without strong pixels gives NAN, whose comparison is
    // false, so the answer is then no. Needs words with ink, because the rows come from the ink's
    // bounds.
    static bool Slants(const Words& words)
    {
        const Ink ink = InkOf(words);
        return RowCentre(words, ink.top + 1) > RowCentre(words, ink.bottom - 2) + 1.0;
    }

    YDKPtr<YGSOffScreenGraphics> m_page;
};

TEST_F(TextTest, MeasuresLineByLine)
{
    // Empty and null text alike measure 1 x 1, the same answer that bad input gets further down.
    EXPECT_EQ(Measure(L""), (Size{1, 1}));
    EXPECT_EQ(Measure(nullptr), (Size{1, 1}));
    const Size a = Measure(L"a");
    EXPECT_GT(a.width, 2);
    EXPECT_GT(a.height, 5);
    // Runs of breaks are one break: two lines, "a" and "b".
    const Size two = Measure(L"a\r\n\r\nb");
    EXPECT_EQ(two, Measure(L"a\nb"));
    // Breaks before the first and after the last line add no height either.
    EXPECT_EQ(two, Measure(L"\n\ra\n\n\nb\r\n"));
    // A height is the lines plus one, as the 1 x 1 of empty text shows, so the one comes off
    // before doubling. If "a" were 15 high, two lines would be 2 * 14 + 1 = 29.
    EXPECT_NEAR(two.height - 1, 2 * (a.height - 1), 0.01);
    EXPECT_GT(Measure(L"aaaa").width, a.width);
    EXPECT_GT(Measure(L"a", 24).height, a.height);

    // The single-line flag keeps the first line only.
    EXPECT_EQ(Measure(L"first\nsecond line", 12, 0, YGS_TEXT_SINGLE_LINE), Measure(L"first"));
    EXPECT_GT(Measure(L"first\nsecond line").height, Measure(L"first").height);

    // Only the size's integer part counts.
    const wchar_t* sentence = L"The quick brown fox jumps";
    EXPECT_EQ(Measure(sentence, 11.9f), Measure(sentence, 11));
    EXPECT_LT(Measure(sentence, 11.9f).width, Measure(sentence, 12).width);
    EXPECT_GT(Measure(sentence, 12, YGS_TEXT_STYLE_BOLD).width, Measure(sentence, 12).width);

    // A recording measures as the drawing service does.
    YDKPtr<YGSGraphics> recording = Recording(10, 10);
    Size recorded{0, 0};
    recording->MeasureText(sentence, kFace, 12, 3, 0, &recorded.width, &recorded.height);
    EXPECT_EQ(recorded, Measure(sentence, 12, 3));
}

TEST_F(TextTest, InkStaysInsideTheBox)
{
    // A box within the page, the whole page, one with fractional edges and one that starts off the
    // page. For the last, only the right and bottom checks can fail, since ink never has negative
    // coordinates.
    const YOSRECT boxes[] = {{10, 10, 60, 30}, {0, 0, 240, 80}, {100.5f, 20.25f, 130, 28}, {-20, -5, 40, 8}};
    for (const YOSRECT& box : boxes)
        for (uint32_t alignment : {0u, YGS_TEXT_ALIGN_VCENTER | YGS_TEXT_ALIGN_CENTER,
                                   YGS_TEXT_ALIGN_BOTTOM | YGS_TEXT_ALIGN_RIGHT})
        {
            SCOPED_TRACE(testing::Message() << box.left << "," << box.top << " alignment " << alignment);
            const Ink ink = InkOf(Draw(L"Long words wrap within the box\nand a second line", box, alignment));
            // Has to stop the test: the bounds of an empty Ink, INT32_MAX and -1, would pass all
            // four checks below.
            ASSERT_FALSE(ink.Empty());
            // Fractional edges round outwards, as a partly covered pixel may take ink: the box
            // from 100.5, 20.25 may touch column 100 and row 20.
            EXPECT_GE(ink.left, std::floor(box.left));
            EXPECT_GE(ink.top, std::floor(box.top));
            EXPECT_LE(ink.right, std::ceil(box.right));
            EXPECT_LE(ink.bottom, std::ceil(box.bottom));
        }
}

TEST_F(TextTest, AlignmentPlacesTheText)
{
    const YOSRECT tall{20, 0, 220, 80};
    const Ink top = InkOf(Draw(L"Placed", tall, 0));
    const Ink middle = InkOf(Draw(L"Placed", tall, YGS_TEXT_ALIGN_VCENTER));
    const Ink bottom = InkOf(Draw(L"Placed", tall, YGS_TEXT_ALIGN_BOTTOM));
    EXPECT_LT(top.top, middle.top);
    EXPECT_LT(middle.top, bottom.top);
    EXPECT_GT(bottom.bottom, 70);
    // Centre wins over bottom.
    EXPECT_EQ(Draw(L"Placed", tall, YGS_TEXT_ALIGN_VCENTER | YGS_TEXT_ALIGN_BOTTOM),
              Draw(L"Placed", tall, YGS_TEXT_ALIGN_VCENTER));
    // A box lower than the text starts at its top whatever the alignment.
    const YOSRECT low{20, 10, 220, 16};
    // The box is only 6 high. Bottom or centre alignment would otherwise push the first line above
    // the box.
    EXPECT_EQ(Draw(L"Placed", low, YGS_TEXT_ALIGN_BOTTOM), Draw(L"Placed", low, 0));
    EXPECT_EQ(Draw(L"Placed", low, YGS_TEXT_ALIGN_VCENTER), Draw(L"Placed", low, 0));

    const Ink left = InkOf(Draw(L"Placed", tall, YGS_TEXT_ALIGN_LEFT));
    const Ink centre = InkOf(Draw(L"Placed", tall, YGS_TEXT_ALIGN_CENTER));
    const Ink right = InkOf(Draw(L"Placed", tall, YGS_TEXT_ALIGN_RIGHT));
    // The box spans 20 to 220, so its middle is 120. The slack covers the blank margins of the
    // glyphs.
    EXPECT_LT(left.left, 25);
    EXPECT_GT(right.right, 210);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 120, 3);
    EXPECT_EQ(Draw(L"Placed", tall, 0), Draw(L"Placed", tall, YGS_TEXT_ALIGN_LEFT));
    // With two bits set, left wins over right, and centre wins over right.
    EXPECT_EQ(Draw(L"Placed", tall, YGS_TEXT_ALIGN_LEFT | YGS_TEXT_ALIGN_RIGHT),
              Draw(L"Placed", tall, YGS_TEXT_ALIGN_LEFT));
    EXPECT_EQ(Draw(L"Placed", tall, YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_RIGHT),
              Draw(L"Placed", tall, YGS_TEXT_ALIGN_CENTER));
}

TEST_F(TextTest, LinesWrapUnlessSingleOrEllipsized)
{
    const wchar_t* text = L"so many words that cannot fit";
    const YOSRECT narrow{10, 0, 70, 80};
    const Ink wrapped = InkOf(Draw(text, narrow));
    const Ink single = InkOf(Draw(text, narrow, 0, YGS_TEXT_SINGLE_LINE));
    const Ink ellipsized = InkOf(Draw(text, narrow, 0, YGS_TEXT_ELLIPSIS));
    const Ink line = InkOf(Draw(L"so", narrow));
    // More than twice the height of one line means that the text broke more than once.
    EXPECT_GT(wrapped.Height(), 2 * line.Height());
    // "so" has low letters only; the three extra pixels leave room for taller ones.
    EXPECT_LE(single.Height(), line.Height() + 3);
    EXPECT_LE(ellipsized.Height(), line.Height() + 3);
    // Unwrapped, the single line runs on past the first word, to the box's edge.
    EXPECT_GT(single.right, line.right + 10);

    // Only the first line is drawn.
    EXPECT_EQ(Draw(L"first\nsecond", narrow, 0, YGS_TEXT_SINGLE_LINE), Draw(L"first", narrow, 0, YGS_TEXT_SINGLE_LINE));
    EXPECT_GT(InkOf(Draw(L"first\nsecond", narrow)).Height(), InkOf(Draw(L"first", narrow)).Height());
}

TEST_F(TextTest, StyleBitsChooseTheFont)
{
    const YOSRECT box{10, 10, 230, 70};
    const Words plain = Draw(L"I", box, 0, 0, 0, 36);
    const Words bold = Draw(L"I", box, 0, 0, YGS_TEXT_STYLE_BOLD, 36);
    const Words italic = Draw(L"I", box, 0, 0, YGS_TEXT_STYLE_ITALIC, 36);
    const Words both = Draw(L"I", box, 0, 0, YGS_TEXT_STYLE_BOLD | YGS_TEXT_STYLE_ITALIC, 36);
    EXPECT_FALSE(Slants(plain));
    EXPECT_FALSE(Slants(bold));
    EXPECT_TRUE(Slants(italic));
    EXPECT_TRUE(Slants(both));
    // Multiplies before dividing, since 5 / 4 alone would be 1 in integers: 101 pixels ask for
    // more than 505 / 4 = 126.
    EXPECT_GT(InkOf(bold).count, InkOf(plain).count * 5 / 4);
    EXPECT_GT(InkOf(both).count, InkOf(italic).count * 5 / 4);

    // Underline adds ink under the baseline, strikeout across the letters.
    EXPECT_GT(InkOf(Draw(L"ace", box, 0, 0, YGS_TEXT_STYLE_UNDERLINE, 24)).bottom,
              InkOf(Draw(L"ace", box, 0, 0, 0, 24)).bottom);
    // The gap between the letters is where a strikeout surely adds new ink.
    EXPECT_GT(InkOf(Draw(L"i  i", box, 0, 0, YGS_TEXT_STYLE_STRIKEOUT, 24)).count,
              InkOf(Draw(L"i  i", box, 0, 0, 0, 24)).count + 10);
}

TEST_F(TextTest, ColourTakesTheOpacity)
{
    // Set on the page itself, since Draw would replace the page and lose the opacity.
    m_page->SetOpacity(128);
    m_page->DrawText(L"Translucent", 0, 0, 240, 80, kFace, 30, 0, 0, 0, 0xFFFF0000);
    const Words words = yoreltest::ReadWords(m_page);
    uint32_t highest = 0;
    for (uint32_t word : words)
    {
        // The alpha is the top byte. Letters of size 30 have fully covered pixels, so the highest
        // alpha is the opacity itself, neither less nor more.
        highest = std::max(highest, word >> 24);
        // Red only, premultiplied.
        EXPECT_EQ(word & 0xFFFF, 0u);
    }
    EXPECT_EQ(highest, 128u);
}

TEST_F(TextTest, BadInputDrawsNothingAndIsLogged)
{
    // 0xD800 is half of a surrogate pair standing alone, and 0x110000 is one past the last code
    // point. The second needs a wchar_t of 32 bits.
    const wchar_t invalid[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    const wchar_t beyond[] = {L'a', static_cast<wchar_t>(0x110000), 0};
    const float nan = std::nanf("");
    m_page->DrawText(invalid, 0, 0, 100, 40, kFace, 12, 0, 0, 0, kInk);
    m_page->DrawText(beyond, 0, 0, 100, 40, kFace, 12, 0, 0, 0, kInk);
    m_page->DrawText(L"box", nan, 0, 100, 40, kFace, 12, 0, 0, 0, kInk);
    m_page->DrawText(L"size", 0, 0, 100, 40, kFace, 0.5f, 0, 0, 0, kInk);
    m_page->DrawText(L"size", 0, 0, 100, 40, kFace, nan, 0, 0, 0, kInk);
    m_page->DrawText(L"reversed", 100, 0, 0, 40, kFace, 12, 0, 0, 0, kInk);
    m_page->DrawText(L"empty", 0, 0, 100, 0, kFace, 12, 0, 0, 0, kInk);
    m_page->DrawText(L"\r\n\r\n", 0, 0, 100, 40, kFace, 12, 0, 0, 0, kInk);
    m_page->DrawText(nullptr, 0, 0, 100, 40, kFace, 12, 0, 0, 0, kInk);
    // One look covers all nine calls, as they share the page.
    EXPECT_EQ(yoreltest::CountPainted(yoreltest::ReadWords(m_page)), 0u);
    EXPECT_EQ(Measure(invalid), (Size{1, 1}));
    EXPECT_EQ(Measure(L"size", -3), (Size{1, 1}));
    // Good text still draws, so none of the bad calls left the page unusable.
    m_page->DrawText(L"works", 0, 0, 100, 40, kFace, 12, 0, 0, 0, kInk);
    EXPECT_GT(yoreltest::CountPainted(yoreltest::ReadWords(m_page)), 20u);

    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
    const std::vector<std::string> drawn = yoreltest::TextsFrom(ring, "DrawText");
    // Two, for the lone surrogate and the value past the range. The failed Measure logs the same
    // text, but under MeasureText.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "The text is not Unicode"), 2);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Text boxes that are not finite are not drawn"), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "No text at a size of 0.5 points"), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "No text at a size of nan points"), 1);
    const std::vector<std::string> measured = yoreltest::TextsFrom(ring, "MeasureText");
    EXPECT_EQ(std::count(measured.begin(), measured.end(), "The text is not Unicode"), 1);
}
} // namespace
