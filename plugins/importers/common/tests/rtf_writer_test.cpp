// The RTF text writer: its pieces byte for byte, its tables, and RTF it
// writes read back by the graphics plug-in's reader.
#include <gtest/gtest.h>

#include <string>

#include "RtfEscape.h"
#include "RtfReader.h"
#include "YDKGlobals.h"
#include "YOSRTFWriter.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

namespace
{
// Gives each test a fresh global object factory and system, and releases them in reverse order of
// their making.
class RtfWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
        g_oSystem.Attach(new YOSSystemImpl());
    }
    void TearDown() override
    {
        g_oSystem.Release();
        g_oObjectFactory.Release();
    }

    // Returns a copy, since the conversion buffer is a temporary that ends with this statement.
    static std::string Utf8(const YDKString& text) { return std::string(YDKUTF8Buffer(text).GetBuffer()); }
};

bool IsAscii(const std::string& text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass the
    // comparison.
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    }
    return true;
}

TEST_F(RtfWriterTest, FixedPiecesAndRuns)
{
    YOSRTFWriter writer;
    // Each row is evaluated while the array is built, on a writer without fonts or colours, so the
    // two table rows show the empty form.
    const struct
    {
        YDKString got;
        const char* want;
    } cases[] = {
        {writer.GetDocumentStart(), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n"},
        {writer.GetDocumentEnd(), "}"},
        {writer.GetParagraphEnd(), "\\par "},
        {writer.GetBoldRun(L"x"), "\\b x\\b0 "},
        {writer.GetItalicRun(L"x"), "\\i x\\i0 "},
        {writer.GetUnderlineRun(L"x"), "\\ul x\\ul0 "},
        {writer.GetStrikeRun(L"x"), "\\strike x\\strike0 "},
        {writer.GetSubscriptRun(L"x"), "\\sub x\\nosupersub "},
        {writer.GetSuperscriptRun(L"x"), "\\super x\\nosupersub "},
        {writer.GetTextRun(1, 0, 24, L"Hello"), "\\cf1\\f0\\fs24 Hello\r\n"},
        {writer.GetColorEntry(0xFF102030u), "\\red16\\green32\\blue48;"},
        // No table yet: both are empty groups.
        {writer.GetFontTable(), "{\\fonttbl}\r\n"},
        {writer.GetColorTable(), "{\\colortbl ;}\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(c.got), c.want);

    // A run longer than a formatted text may be stays whole.
    const std::wstring longText(10000, L'a');
    // The 7 extra characters are the 3 of "\b " and the 4 of "\b0 ".
    EXPECT_EQ(writer.GetBoldRun(longText.c_str()).GetLength(), 10000u + 7u);
}

TEST_F(RtfWriterTest, ParagraphStartsFollowBulletRunsAndAlignment)
{
    const char kFirst[] = "\\viewkind4\\uc1\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}} ";
    const char kNext[] = "{\\pntext\\f1\\'B7\\tab} ";
    const char kPlain[] = "\\viewkind4\\uc1\\pard ";
    // One writer serves all the calls, because the bullet counter it keeps between them is what is
    // tested.
    YOSRTFWriter writer;
    EXPECT_EQ(Utf8(writer.GetParagraphStart(L"", L"", L"bullet1")), kFirst);
    EXPECT_EQ(Utf8(writer.GetParagraphStart(L"", L"", L"bullet1")), kNext);
    EXPECT_EQ(Utf8(writer.GetParagraphStart(L"", L"", L"bullet1")), kNext);
    EXPECT_EQ(Utf8(writer.GetParagraphStart(L"", L"", L"none")), kPlain);
    // The "none" paragraph ended the run, so the full bullet definition is due again.
    EXPECT_EQ(Utf8(writer.GetParagraphStart(L"", L"", L"bullet1")), kFirst);

    // The rows show justify beating alignment, "false" leaving alignment in force, and capitalised
    // words matching nothing.
    const struct
    {
        const wchar_t* alignment;
        const wchar_t* justify;
        const char* want;
    } alignments[] = {
        {L"right", L"true", "\\viewkind4\\uc1\\pard\\qj "},  {L"right", L"", "\\viewkind4\\uc1\\pard\\qr "},
        {L"center", L"", "\\viewkind4\\uc1\\pard\\qc "},     {L"left", L"false", "\\viewkind4\\uc1\\pard\\ql "},
        {L"Right", L"", "\\viewkind4\\uc1\\pard "},          {L"Center", L"True", "\\viewkind4\\uc1\\pard "},
    };
    for (const auto& c : alignments)
        EXPECT_EQ(Utf8(writer.GetParagraphStart(c.alignment, c.justify, L"none")), c.want) << c.want;
}

TEST_F(RtfWriterTest, TablesListFontsAndColoursOnce)
{
    YOSRTFWriter writer;
    EXPECT_EQ(writer.AddFont(L"Arial"), 0);
    EXPECT_EQ(writer.AddFont(L"Arial"), 0);
    // The first colour gets 1, not 0, even when its value is 0: the index is a position, and 0
    // stays the automatic colour.
    EXPECT_EQ(writer.AddColor(0), 1);
    EXPECT_EQ(writer.AddColor(0), 1);
    EXPECT_EQ(Utf8(writer.GetFontTable()), "{\\fonttbl{\\f0\\fdecor\\fprq11\\fcharset0 Arial;}}\r\n");
    EXPECT_EQ(Utf8(writer.GetColorTable()), "{\\colortbl ;\\red0\\green0\\blue0;}\r\n");
    EXPECT_EQ(Utf8(writer.GetTextRun(1, 0, 24, L"x")), "\\cf1\\f0\\fs24 x\r\n");

    // Names compare exactly; colours on all 32 bits, alpha unwritten.
    EXPECT_EQ(writer.AddFont(L"arial"), 1);
    // Differs from the first colour in the top byte alone, so it takes a second entry although
    // both are written as the same black.
    EXPECT_EQ(writer.AddColor(0xFF000000u), 2);
    EXPECT_EQ(writer.AddColor(0x00FF0000u), 3);
    EXPECT_EQ(Utf8(writer.GetColorTable()),
              "{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n");
}

TEST_F(RtfWriterTest, EscapedTextAndFontNamesReadBack)
{
    // Mixes a backslash that could start a control word, braces, a Latin-1 letter, the euro sign
    // and a character beyond 16 bits, so that each kind of escape is exercised.
    const wchar_t kText[] = L"C:\\temp {x} \u00E9 \u20AC \U0001F600";
    // Holds the three characters that would end a font entry, close the table or start a control
    // word.
    const wchar_t kFont[] = L"A;B}\\C";
    YOSRTFWriter writer;
    // Font and colour are added before the tables are asked for; otherwise the run's indexes would
    // point at entries the tables lack.
    const int32_t font = writer.AddFont(kFont);
    const int32_t color = writer.AddColor(0x00C00000u);
    // The caller escapes the run's text, whereas the font name went in raw and is escaped by
    // GetFontTable.
    const YDKString run =
        writer.GetTextRun(color, font, 24, YDKString(RtfEscapeWide(YDKString(kText)).c_str()));
    const YDKString paragraph = writer.GetParagraphStart(L"left", L"", L"none");
    const std::string rtf = Utf8(writer.GetDocumentStart()) + Utf8(writer.GetFontTable()) +
                            Utf8(writer.GetColorTable()) + Utf8(paragraph) + Utf8(run) +
                            Utf8(writer.GetParagraphEnd()) + Utf8(writer.GetDocumentEnd());
    EXPECT_TRUE(IsAscii(rtf)) << rtf;
    // In hex, ";" is 3b, "}" is 7d and "\" is 5c. The one plain ";" after C is the writer's own
    // end of the entry.
    EXPECT_NE(rtf.find("\\fcharset0 A\\'3bB\\'7d\\'5cC;}}"), std::string::npos) << rtf;

    const std::string markup = RtfReader(rtf).markup;
    // The angle brackets on both sides require the text to come back whole in one element, with
    // the last three characters as UTF-8 of 2, 3 and 4 bytes.
    EXPECT_NE(markup.find(">C:\\temp {x} \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80<"), std::string::npos) << markup;
    EXPECT_NE(markup.find("A;B}\\C"), std::string::npos) << markup;
}
} // namespace
