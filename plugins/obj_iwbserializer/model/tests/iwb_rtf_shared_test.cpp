// The RTF reader of text objects against the suite's other RTF pieces: the
// notebook writer's documents read back, and code-page text read by both
// this reader and the graphics plug-in's reader gives the same characters.
#include <string>
#include <vector>

#include "IwbTestSupport.h"
#include "RtfEscape.h"
#include "RtfReader.h"
#include "YOSRTFParser.h"
#include "YOSRTFWriter.h"
#include "YOSSystemImpl.h"

namespace
{
class IwbRtfSharedTest : public IwbModelTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first and tears down last, so g_oSystem exists only within the
        // base's own set-up.
        IwbModelTest::SetUp();
        g_oSystem.Attach(new YOSSystemImpl());
    }
    void TearDown() override
    {
        g_oSystem.Release();
        IwbModelTest::TearDown();
    }

    static std::string Utf8(const YDKString& text) { return std::string(YDKUTF8Buffer(text).GetBuffer()); }
    static std::wstring Wide(const YDKString& text)
    {
        const wchar_t* buffer = text.GetBuffer();
        // A string may have no buffer, and a std::wstring must not be built from a null pointer.
        return buffer ? std::wstring(buffer, text.GetLength()) : std::wstring();
    }
    static std::wstring Text(const std::vector<YOS_RTF_RUN>& runs)
    {
        // Paragraph ends carry no text, so the runs join without a separator.
        std::wstring out;
        for (const YOS_RTF_RUN& run : runs)
            out += Wide(run.text);
        return out;
    }
};

TEST_F(IwbRtfSharedTest, WriterDocumentsReadBack)
{
    const wchar_t kText[] = L"C:\\temp {x} \u00E9 \u20AC \U0001F600\t";
    // The name holds the characters that would end a font entry or its group if they were written
    // unescaped.
    const wchar_t kFont[] = L"A;B}\\C \u00e9";
    YOSRTFWriter writer;
    const int32_t font = writer.AddFont(kFont);
    // The red byte of 0x00C00000 is C0, which is the 192 expected below.
    const int32_t color = writer.AddColor(0x00C00000u);
    const YDKString escaped(RtfEscapeWide(YDKString(kText)).c_str());
    const YDKString paragraph = writer.GetParagraphStart(L"center", L"", L"bullet1");
    // The size is in half points: 48 is 24 points, or the 32 pixels expected below.
    const YDKString run = writer.GetBoldRun(writer.GetTextRun(color, font, 48, escaped));
    // The font and colour tables come before the text, since the run refers to both by index.
    const YDKString rtf(
        (Utf8(writer.GetDocumentStart()) + Utf8(writer.GetFontTable()) + Utf8(writer.GetColorTable()) +
         Utf8(paragraph) + Utf8(run) + Utf8(writer.GetParagraphEnd()) + Utf8(writer.GetDocumentEnd()))
            .c_str());

    std::vector<YOS_RTF_RUN> runs;
    ASSERT_EQ(0, YOSReadRTFRuns(rtf, &runs)) << Utf8(rtf);
    std::vector<YOS_RTF_RUN> texts;
    // Only runs with text are kept, so that the last entry is a text run and not the paragraph's
    // end.
    for (const YOS_RTF_RUN& r : runs)
    {
        if (!r.paragraphEnd)
            texts.push_back(r);
    }
    // Equal to the bare text, which also shows that the bullet sign does not get into the runs.
    EXPECT_EQ(std::wstring(kText), Text(texts)) << Utf8(rtf);
    ASSERT_FALSE(texts.empty());
    const YOS_RTF_RUN& last = texts.back();
    EXPECT_EQ(std::wstring(kFont), Wide(last.fontFamily));
    EXPECT_EQ(1, last.bold);
    EXPECT_EQ(1, last.listItem);
    // In the reader's numbers 2 is centred, from the "center" given to the paragraph.
    EXPECT_EQ(2, last.alignment);
    EXPECT_EQ(192, last.red);
    EXPECT_FLOAT_EQ(32.0f, last.fontSize);
}

TEST_F(IwbRtfSharedTest, CodePageTextAgreesWithTheGraphicsReader)
{
    struct Row
    {
        const char* rtf;
        const wchar_t* text;
    };
    const Row rows[] = {
        {"{\\rtf1\\ansi caf\\'e9 \\'80}", L"caf\u00e9 \u20ac"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'e9\\'f9}", L"\u0439\u0449"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset204 Arial Cyr;}}\\f0 \\'f9}", L"\u0449"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset161 Greek;}}\\f0 \\'e1\\'e2}", L"\u03b1\u03b2"},
        {"{\\rtf1\\ansi\\u233?\\u-10179?\\u-8704?}", L"\u00e9\U0001F600"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.rtf);
        std::vector<YOS_RTF_RUN> runs;
        ASSERT_EQ(0, YOSReadRTFRuns(YDKString(row.rtf), &runs));
        EXPECT_EQ(std::wstring(row.text), Text(runs));
        const std::string markup = RtfReader(row.rtf).markup;
        // The graphics reader gives markup with tags around the text, so the text is searched for
        // and not compared as a whole.
        EXPECT_NE(markup.find(Utf8(YDKString(row.text))), std::string::npos) << markup;
    }
}
} // namespace
