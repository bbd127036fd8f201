// Wrapping and shortening over a measurer from a table (every letter 5
// wide, a line 10 high; combining marks, joiners, skin tones and the second
// half of a flag start no character), and the fitting of rectangles.
#include <cmath>

#include "EngineTestSupport.h"
#include "YICLayoutFunctions.h"

namespace wizardtest
{
namespace
{
// Runs the wrapping, shortening and fitting functions against tables of input and exact expected
// output, so no font or real text engine takes part. TableMeasurer supplies the two answers the
// text functions ask for, the size of a string and the places where a cursor may stand, and counts
// its size measurements in a member that the shortening test holds to a bound. The expected
// strings follow from its arithmetic, so a change to its widths changes the rows too. The
// rectangle test needs no measurer and compares the parts of the created transforms.
bool JoinsThePrevious(wchar_t c)
{
    // The skin tones lie above 0xFFFF, so these comparisons need a wchar_t of 32 bits, in which
    // such a character is one element of a string.
    return (c >= 0x0300 && c <= 0x036F) || c == 0x200D || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF);
}

bool IsRegionalIndicator(wchar_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

class TableMeasurer final : public YICTextMeasurer
{
public:
    void MeasureText(const wchar_t* text, const wchar_t*, float, uint32_t, uint32_t, float* width,
                     float* height) override
    {
        ++measured;
        // Lines start at 1, so an empty text is 0 wide and still 10 high.
        float widest = 0, line = 0, lines = 1;
        for (const wchar_t* p = text; *p != 0; ++p)
        {
            if (*p == L'\n')
            {
                widest = std::max(widest, line);
                line = 0;
                ++lines;
                continue;
            }
            // A joined emoji sequence is wider than a letter here, because only its joiners are
            // free: three faces with two joiners measure 15.
            line += JoinsThePrevious(*p) ? 0 : 5;
        }
        *width = std::max(widest, line);
        *height = lines * 10;
    }
    void GetCursorPositions(const wchar_t* text, std::vector<bool>& positions) override
    {
        const std::wstring t(text);
        // Entry i is the place before element i; the extra last entry, the end of the text, stays
        // open whatever the text holds.
        positions.assign(t.size() + 1, true);
        size_t indicators = 0;
        for (size_t i = 0; i < t.size(); ++i)
        {
            // The count starts again at any character that is no indicator. For an x and two flags
            // it runs 0, 1, 2, 3, 4: the even values close places 2 and 4, inside the flags, and
            // place 3 between them stays open.
            indicators = IsRegionalIndicator(t[i]) ? indicators + 1 : 0;
            if (JoinsThePrevious(t[i]) || (i > 0 && t[i - 1] == 0x200D) || (indicators > 0 && indicators % 2 == 0))
                positions[i] = false;
        }
    }
    int measured = 0;
};

const wchar_t* const kFace = L"Sans";
// The item displays' cell: 44 wide and high inside the margin, so 8
// letters to a line and 4 lines.
const YOSRECT kCell{0, 0, 50, 50};

class LayoutTest : public EngineTest
{
};

TEST_F(LayoutTest, WrappingFillsTheCellWithWholeWords)
{
    struct Row
    {
        const char* what;
        std::wstring text;
        std::wstring wrapped;
    };
    // Eight characters are 40 wide and nine are 45, over the 44 there are, and the ellipsis takes
    // one of the eight places. "jj kk ll" fills its line, so when mm is left over it gives up a
    // letter and becomes "jj kk l" with the ellipsis.
    const std::vector<Row> rows = {
        {"fits", L"dog cat", L"dog cat"},
        {"fits even with a line feed", L"dog\ncat", L"dog\ncat"},
        {"two lines", L"elephant tiger", L"elephant\ntiger"},
        {"an over-wide word", L"hippopotamus", L"hippopo\u2026"},
        {"an over-wide word between others", L"a hippopotamus b", L"a\nhippopo\u2026\nb"},
        {"exactly four lines", L"aa bb cc dd ee ff gg hh ii jj kk ll", L"aa bb cc\ndd ee ff\ngg hh ii\njj kk ll"},
        {"one word too many", L"aa bb cc dd ee ff gg hh ii jj kk ll mm",
         L"aa bb cc\ndd ee ff\ngg hh ii\njj kk l\u2026"},
        {"many words too many", L"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo",
         L"aa bb cc\ndd ee ff\ngg hh ii\njj kk l\u2026"},
        {"a last line cut by its own word", L"aa bb cc dd ee ff gg hh hippopotamus zz",
         L"aa bb cc\ndd ee ff\ngg hh\nhippopo\u2026"},
        {"runs of blanks", L"elephant    tiger  ", L"elephant\ntiger"},
    };
    TableMeasurer measurer;
    for (const Row& row : rows)
    {
        const std::wstring wrapped = YICWrapText(&measurer, row.text, kCell, kFace, 8.0f, 0, 18, 6);
        EXPECT_EQ(wrapped, row.wrapped) << row.what;
        EXPECT_TRUE(wrapped.empty() || wrapped.back() != L'\n') << row.what;
    }
    // The YDKString form gives the same.
    const YDKString wrapped = YICWrapText(&measurer, YDKString(L"elephant tiger"), kCell, kFace, 8.0f, 0, 18, 6);
    EXPECT_EQ(wrapped, L"elephant\ntiger");
    // A cell too low for one line holds nothing.
    EXPECT_EQ(YICWrapText(&measurer, std::wstring(L"elephant tiger"), YOSRECT{0, 0, 50, 12}, kFace, 8.0f, 0, 18, 6),
              L"");
}

TEST_F(LayoutTest, ShorteningEndsOnAWholeCharacterAndAlwaysEnds)
{
    struct Row
    {
        const char* what;
        std::wstring text;
        float width;
        std::wstring shortened;
    };
    const std::wstring e = L"e\u0301";
    const std::wstring family = L"\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::wstring flags = L"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA";
    // A text fits only when it is narrower than the width: "abcdef" measures 30 and is cut at 30.
    // The first cut takes two characters and adds the ellipsis, which makes 25; at a width of 25
    // that is still not narrower, so one more goes and 20 remains. The pairs of rows at 25 and 26
    // and at 30 and 31 stand on both sides of that edge.
    const std::vector<Row> rows = {
        {"fits", L"abc", 16, L"abc"},
        {"two characters go first", L"abcdef", 30, L"abcd\u2026"},
        {"then one at a time", L"abcdef", 25, L"abc\u2026"},
        {"combining marks stay with their letter", L"caf" + e + e + e, 25, L"caf\u2026"},
        {"a letter keeps its mark", L"caf" + e + e + e, 26, L"caf" + e + L"\u2026"},
        {"an emoji sequence is not split", L"ab" + family + L"cd", 30, L"ab\u2026"},
        {"an emoji sequence kept whole", L"ab" + family + L"cd", 31, L"ab" + family + L"\u2026"},
        {"flags go in pairs", L"x" + flags + L"yz", 21, L"x" + flags.substr(0, 2) + L"\u2026"},
        {"the ellipsis alone", L"abcdef", 6, L"\u2026"},
        {"even the ellipsis too wide", L"abcdef", 3, L"\u2026"},
        {"one character too wide", L"a", 4, L"\u2026"},
        {"no width", L"abcdef", 0, L""},
        {"a negative width", L"abcdef", -5, L""},
        {"no text", L"", 3, L""},
    };
    for (const Row& row : rows)
    {
        // A new measurer for each row, so that the count checked below starts at zero.
        TableMeasurer measurer;
        std::wstring text = row.text;
        YICShortenTextToWidth(&measurer, text, row.width, kFace, 8.0f, 0, 18);
        EXPECT_EQ(text, row.shortened) << row.what;
        // One measurement for the whole text and at most one more for each element it could lose.
        EXPECT_LE(size_t(measurer.measured), row.text.size() + 1) << row.what;
    }
    // A long text with a width nothing fits in still ends, each character
    // measured away once.
    TableMeasurer measurer;
    std::wstring text(5000, L'w');
    YICShortenTextToWidth(&measurer, text, 2, kFace, 8.0f, 0, 18);
    EXPECT_EQ(text, L"\u2026");
    EXPECT_LE(measurer.measured, 5001);
    YDKString handle(L"abcdef");
    YICShortenTextToWidth(&measurer, handle, 25, kFace, 8.0f, 0, 18);
    EXPECT_EQ(handle, L"abc\u2026");
    YICShortenTextToWidth(nullptr, text, 1, kFace, 8.0f, 0, 18);
}

TEST_F(LayoutTest, ASourceFillsTheTighterAxisAndIsCentredAlongTheOther)
{
    struct Row
    {
        const char* what;
        YOSRECT source;
        YOSRECT destination;
        bool scaled;
        double scale;
        double dx;
        double dy;
    };
    // The destination's right and bottom edges count as inside, the source's do not: {0, 0, 99,
    // 99} is 100 by 100, {0, 0, 200, 100} is 200 by 100. The scale is the smaller of 100/200 and
    // 100/100, the result 100 by 50, and dy is (100 - 50) / 2 = 25. With a destination 101 high
    // the half is 25.5 and becomes 25.
    const std::vector<Row> rows = {
        {"wide into a square", {0, 0, 200, 100}, {0, 0, 99, 99}, true, 0.5, 0, 25},
        {"tall into a square", {0, 0, 100, 200}, {0, 0, 99, 99}, true, 0.5, 25, 0},
        {"the source's place does not move it", {40, 60, 240, 160}, {10, 20, 109, 119}, true, 0.5, 10, 45},
        {"an odd offset is taken down", {0, 0, 200, 100}, {0, 0, 99, 100}, true, 0.5, 0, 25},
        {"no width", {5, 5, 5, 50}, {10, 20, 99, 99}, false, 1, 10, 20},
        {"no height", {5, 5, 50, 5}, {10, 20, 99, 99}, false, 1, 10, 20},
        {"no size at all", {0, 0, 0, 0}, {-3, 4, 99, 99}, false, 1, -3, 4},
        {"not finite", {0, 0, INFINITY, 10}, {1, 2, 99, 99}, false, 1, 1, 2},
    };
    for (const Row& row : rows)
    {
        YDKPtr<YOSTransform> transform;
        EXPECT_EQ(YICCreateFitTransform(row.source, row.destination, &transform) != 0, row.scaled) << row.what;
        // A source that cannot be scaled still gives a transform, of scale 1 and moved to the
        // destination's corner, and the reads below go through it.
        ASSERT_FALSE(transform.IsNull()) << row.what;
        EXPECT_DOUBLE_EQ(transform->GetM11(), row.scale) << row.what;
        EXPECT_DOUBLE_EQ(transform->GetM22(), row.scale) << row.what;
        EXPECT_DOUBLE_EQ(transform->GetDX(), row.dx) << row.what;
        EXPECT_DOUBLE_EQ(transform->GetDY(), row.dy) << row.what;
    }
    YDKPtr<YOSTransform> transform;
    EXPECT_FALSE(YICFitObjectTransform(&transform, nullptr, kCell));
    EXPECT_TRUE(transform.IsNull());
    EXPECT_FALSE(YICCreateFitTransform(kCell, kCell, nullptr));
    // Three off each side leaves 44 by 44, the room the wrapping rows are worked out for.
    const YOSRECT inset = YICDeflateRect(kCell);
    EXPECT_EQ(inset.left, 3);
    EXPECT_EQ(inset.top, 3);
    EXPECT_EQ(inset.right, 47);
    EXPECT_EQ(inset.bottom, 47);
}
} // namespace
} // namespace wizardtest
