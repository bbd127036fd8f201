// The RTF reader of text objects: runs, paragraph ends and tables read from
// RTF, the characters of \u, \' and \bin, the limits and the result codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfEscape.h"
#include "IwbTestSupport.h"
#include "YOSRTFParser.h"

namespace
{
class IwbRtfReaderTest : public IwbModelTest
{
};

// The runs as one text: "[" flags "|" text "]" per run, "¶" per paragraph
// end; flags b, i, u, L (list item), a<alignment> when not 0, c<r,g,b> when
// not black, s<pixels> when not 0, f<family> when not empty.
std::wstring Describe(const std::vector<YOS_RTF_RUN>& runs)
{
    // Flags come in a fixed order and defaults are left out, so a plain run is "[|x]" and a list
    // item aligned 2 is "[La2|x]". Expected strings must keep that order.
    std::wstring out;
    for (const YOS_RTF_RUN& run : runs)
    {
        if (run.paragraphEnd)
        {
            out += L"\u00b6";
            continue;
        }
        out += L"[";
        if (run.bold)
            out += L"b";
        if (run.italic)
            out += L"i";
        if (run.underline)
            out += L"u";
        if (run.listItem)
            out += L"L";
        if (run.alignment)
            out += L"a" + std::to_wstring(run.alignment);
        // Black is not shown, and alpha never is; TablesAndDefaults looks at alpha by itself.
        if (run.red || run.green || run.blue)
            out += L"c" + std::to_wstring(run.red) + L"," + std::to_wstring(run.green) + L"," +
                   std::to_wstring(run.blue);
        // Rounded to whole pixels: \\fs24 is 24 half points or 12 points, which is 16 pixels and
        // reads "s16".
        if (run.fontSize != 0)
            out += L"s" + std::to_wstring(static_cast<int>(run.fontSize + 0.5f));
        if (!run.fontFamily.IsEmpty())
            out += L"f" + IwbWide(run.fontFamily);
        out += L"|" + IwbWide(run.text) + L"]";
    }
    return out;
}

struct ReaderCase
{
    const char* name;
    const wchar_t* rtf;
    // Compared together with the runs, because a reading that ends with an error still hands out
    // the runs found before it.
    int32_t result;
    const wchar_t* runs;
};

int32_t Read(const std::wstring& rtf, std::vector<YOS_RTF_RUN>* runs)
{
    // The text is passed by its pointer, so it would end at an embedded null character.
    return YOSReadRTFRuns(YDKString(rtf.c_str()), runs);
}

TEST_F(IwbRtfReaderTest, RunsOfTheReaderTable)
{
    // Result 0 means read to the end. In the rows, 1 stands for a closing brace without a group, 3
    // for a group or \\bin data that does not end, 7 for an end right after a backslash or minus,
    // 8 for a control word cut off or too long, and 9 for the same with a number. The limits come
    // in pairs: a word of 29 letters is read, one of 30 ends with 8.
    const ReaderCase cases[] = {
        {"empty", L"", 0, L""},
        {"group restores", L"{{\\b bold}plain}", 0, L"[b|bold][|plain]"},
        {"b0 i0", L"{\\b\\i x\\b0 y\\i0 z}", 0, L"[bi|x][i|y][|z]"},
        {"ul0", L"{\\ul a\\ul0 b}", 0, L"[u|a][|b]"},
        {"ulnone", L"{\\ul a\\ulnone b}", 0, L"[u|a][|b]"},
        {"par", L"{a\\par b}", 0, L"[|a]\u00b6[|b]"},
        {"star unknown", L"{x{\\*\\foo hidden}y}", 0, L"[|xy]"},
        {"star known", L"{x{\\*\\b shown}y}", 0, L"[|x][b|shown][|y]"},
        {"destination", L"{{\\info{\\title T}}x}", 0, L"[|x]"},
        {"colour table", L"{{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red\\cf0 black\\cf9 none}", 0,
         L"[c255,0,0|red][|black][|none]"},
        {"colour 300 clamps", L"{{\\colortbl;\\red300\\green10\\blue0;}\\cf1 x}", 0, L"[c255,10,0|x]"},
        {"font table", L"{{\\fonttbl{\\f0\\fswiss\\fcharset0 Times New Roman;}{\\f1 Courier;}}\\f0 a\\f1 b}", 0,
         L"[fTimes New Roman|a][fCourier|b]"},
        {"font without charset after a blank", L"{{\\fonttbl{\\f0\\fnil Arial Black;}{\\f1\\fswiss;}}\\f0 a\\f1 b}", 0,
         L"[fArial Black|a][|b]"},
        {"word font table",
         L"{{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman{\\*\\falt "
         L"Times};}}\\f0 a}",
         0, L"[fTimes New Roman|a]"},
        {"font name escapes", L"{{\\fonttbl{\\f0\\fnil\\fcharset0 A\\'3bB\\u233?;}}\\f0 a}", 0, L"[fA;B\u00e9|a]"},
        {"size", L"{a\\fs24 b}", 0, L"[|a][s16|b]"},
        {"pn and pard", L"{{\\pn x}y\\par\\pard z}", 0, L"[L|xy]\u00b6[|z]"},
        {"pntext dropped", L"{{\\pntext\\'b7\\tab}text}", 0, L"[|text]"},
        {"nested groups of skipped destinations",
         L"{{\\*\\listtable{\\list{\\leveltext \\'02\\'00.;}\\par{\\levelnumbers\\'01;}\\listid1}}"
         L"{\\stylesheet{\\s0 Normal;}{\\s1 heading;}}{\\pntext{\\f1 x}\\tab}{\\*\\x{\\u233?}y}z}",
         0, L"[|z]"},
        {"ls list and listtext dropped", L"{\\pard{\\listtext \\u8226?\\tab}\\ilvl0\\ls1 a\\par\\pard b}", 0,
         L"[L|a]\u00b6[|b]"},
        {"alignment", L"{\\qc a\\par\\qj b}", 0, L"[a2|a]\u00b6[a3|b]"},
        {"alignment of the last paragraph", L"{\\rtf1{\\qr x}}", 0, L"[a1|x]"},
        {"unbalanced close", L"a}", 1, L"[|a]"},
        {"open group", L"{a", 3, L"[|a]"},
        {"ends after backslash", L"{a\\", 7, L"[|a]"},
        {"ends in word", L"{a\\par", 8, L"[|a]"},
        {"ends in number", L"{a\\fs2", 9, L"[|a]"},
        {"ends after minus", L"{a\\fs-", 7, L"[|a]"},
        {"word of 30", L"{a\\abcdefghijabcdefghijabcdefghij b}", 8, L"[|a]"},
        {"word of 29", L"{a\\abcdefghijabcdefghijabcdefghi b}", 0, L"[|ab]"},
        {"number of 20", L"{a\\fs12345678901234567890 b}", 9, L"[|a]"},
        {"number clamps", L"{\\cf-99999999999 a}", 0, L"[|a]"},
        {"hex 1252", L"{caf\\'e9s}", 0, L"[|caf\u00e9s]"},
        {"hex ansicpg", L"{\\ansi\\ansicpg1251 \\'e9}", 0, L"[|\u0439]"},
        {"hex fcharset204", L"{{\\fonttbl{\\f0\\fnil\\fcharset204 Arial Cyr;}}\\f0\\'f9}", 0, L"[fArial Cyr|\u0449]"},
        {"hex non digit", L"{a\\'x}", 0, L"[|ax]"},
        {"u233", L"{\\u233?}", 0, L"[|\u00e9]"},
        {"surrogates negative", L"{\\u-10179?\\u-8704?}", 0, L"[|\U0001F600]"},
        {"surrogates positive", L"{\\u55357?\\u56832?}", 0, L"[|\U0001F600]"},
        {"lone high", L"{\\u55357?x}", 0, L"[|\ufffdx]"},
        {"lone low", L"{\\u56832?}", 0, L"[|\ufffd]"},
        {"uc0", L"{\\uc0\\u233 x}", 0, L"[|\u00e9x]"},
        {"uc2", L"{\\uc2\\u233??x}", 0, L"[|\u00e9x]"},
        {"uc per group", L"{{\\uc2 a}\\u233?x}", 0, L"[|a\u00e9x]"},
        {"hex replacement", L"{\\u233\\'e9x}", 0, L"[|\u00e9x]"},
        {"bin", L"{a\\bin3 abcd}", 0, L"[|ad]"},
        {"bin past end", L"{a\\bin99 abc", 3, L"[|a]"},
        {"escaped symbols", L"{\\{\\}\\\\}", 0, L"[|{}\\]"},
        {"quotes tab", L"{\\ldblquote a\\tab b\\rdblquote}", 0, L"[|\u201ca\tb\u201d]"},
        {"strike splits, not kept", L"{a\\strike b\\strike0 c}", 0, L"[|a][|b][|c]"},
        {"sub and super split", L"{a\\sub b\\nosupersub c}", 0, L"[|a][|b][|c]"},
        {"line ends ignored", L"{a\r\nb}", 0, L"[|ab]"},
    };
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New for each row, so runs of an earlier row cannot show up in this one.
        std::vector<YOS_RTF_RUN> runs;
        EXPECT_EQ(c.result, Read(c.rtf, &runs));
        // Compared for failing rows as well: "{a\\par" ends with 8 and must still give "[|a]".
        EXPECT_EQ(std::wstring(c.runs), Describe(runs));
    }
}

TEST_F(IwbRtfReaderTest, TablesAndDefaults)
{
    // Text before any "cf" or "f" takes colour entry 0 and font 0.
    YOSBectaRTFParser parser;
    // The colour table has no ";" before its first colour, so blue is entry 0. In the tables that
    // begin with ";" entry 0 is the empty one and the first colour is \\cf1.
    parser.AppendText(YDKString(L"{{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}{\\colortbl\\red0\\green0\\blue255;}a}"));
    ASSERT_EQ(0, parser.Parse());
    // Parse may leave the last run open; the runs are complete only after this call.
    parser.CloseRun();
    ASSERT_EQ(1u, parser.GetRuns().size());
    const YOS_RTF_RUN& run = parser.GetRuns()[0];
    EXPECT_EQ(L"Arial", IwbWide(run.fontFamily));
    EXPECT_EQ(255, run.blue);
    EXPECT_EQ(255, run.alpha);
    // The size stays 0 where no \\fs was given, so 0 means "not stated" and not a real size.
    EXPECT_EQ(0.0f, run.fontSize);
    ASSERT_EQ(1u, parser.GetColors().size());
    ASSERT_EQ(1u, parser.GetFonts().size());
    EXPECT_EQ(0, parser.GetFonts()[0].number);

    // A 600-character name is kept, cut to the record's 511.
    std::wstring name(600, L'N');
    std::vector<YOS_RTF_RUN> runs;
    // The font is found by its number: \\f3 is the only entry of the table, and its place there is
    // 0.
    ASSERT_EQ(0, Read(L"{{\\fonttbl{\\f3\\fnil\\fcharset0 " + name + L";}}\\f3 x}", &runs));
    ASSERT_EQ(1u, runs.size());
    // Too long a name is shortened and the reading still succeeds with result 0.
    EXPECT_EQ(std::wstring(YOS_RTF_FONT_NAME_MAX, L'N'), IwbWide(runs[0].fontFamily));
}

TEST_F(IwbRtfReaderTest, DeepNestingEndsWithRunsKept)
{
    // The 5001 closing braces match the 5001 opening ones, so result 3 cannot come from a missing
    // brace: it is the nesting limit that ends the reading. "b" lies behind the limit and is not
    // read, while "a" was read before it and is kept.
    std::wstring rtf = L"{a";
    rtf += std::wstring(5000, L'{');
    rtf += L"b";
    rtf += std::wstring(5001, L'}');
    std::vector<YOS_RTF_RUN> runs;
    EXPECT_EQ(3, Read(rtf, &runs));
    EXPECT_EQ(L"[|a]", Describe(runs));

    // 255 nested groups are still read in full, so the limit lies above that.
    std::wstring ok = std::wstring(255, L'{') + L"x" + std::wstring(255, L'}');
    // The same vector is used again; the comparison below holds only if the earlier "a" run is
    // gone from it.
    EXPECT_EQ(0, Read(ok, &runs));
    EXPECT_EQ(L"[|x]", Describe(runs));
}

TEST_F(IwbRtfReaderTest, SharedEscapeReadsBack)
{
    const wchar_t* texts[] = {L"{", L"}", L"\\", L"\u00e9", L"\U00010000", L"\U0001F600",
                              L"Héllo {world} C:\\temp\\x a\tb \u20ac"};
    for (const wchar_t* text : texts)
    {
        std::wstring wide(text);
        std::string escaped = RtfEscapeWide(wide.c_str(), wide.size());
        std::wstring rtf = L"{\\rtf1\\ansi\\uc1 ";
        // Widens byte by byte, which is right as long as the escaped text is plain ASCII.
        rtf += std::wstring(escaped.begin(), escaped.end());
        rtf += L"}";
        std::vector<YOS_RTF_RUN> runs;
        ASSERT_EQ(0, Read(rtf, &runs)) << escaped;
        // The escapes must not split the text: all its characters share one style and belong in
        // one run.
        ASSERT_EQ(1u, runs.size()) << escaped;
        EXPECT_EQ(wide, IwbWide(runs[0].text)) << escaped;
    }
}
} // namespace
