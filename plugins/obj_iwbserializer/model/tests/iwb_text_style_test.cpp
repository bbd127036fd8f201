// The interchange text style: defaults, the mapped setters, colours and
// copies, and the style each RTF run becomes.
#include <string>
#include <vector>

#include "IwbTestSupport.h"
#include "YOSIWBRichText.h"
#include "YOSSystemImpl.h"

namespace
{
// Checks the text style on its own, then as the link between RTF and the span tree. One path turns
// a YOS_RTF_RUN into a style through YOSIWBStyleFromRun. The other writes styles and spans through
// a YOSRTFWriter, wraps the result into a full document and reads it back with YOSReadRTFRuns. The
// fixture puts a system service into the global pointer for the length of each test, as the writer
// converts its texts through it. The body of a document is written before the writer's tables are
// asked for, and the last test repeats the whole trip to see that it settles.
class IwbTextStyleTest : public IwbModelTest
{
protected:
    // The RTF writer converts its texts through the system service.
    void SetUp() override
    {
        IwbModelTest::SetUp();
        // Released again in TearDown before the base class tears down, the reverse of the order
        // here, so no test inherits the service of the one before.
        g_oSystem.Attach(new YOSSystemImpl());
    }
    void TearDown() override
    {
        g_oSystem.Release();
        IwbModelTest::TearDown();
    }
};

// Accepts every extension offered, whatever its number and name, and holds it in a smart pointer
// until the registrar itself goes.
class RecordingRegistrarForStyle : public YOSIWBExtensionRegistrar
{
public:
    bool RegisterExtension(int32_t, const YDKString&, YOSIWBSvgExtension* extension) override
    {
        kept.emplace_back(extension);
        return true;
    }
    std::vector<YDKPtr<YOSIWBSvgExtension>> kept;
};

TEST_F(IwbTextStyleTest, DefaultsAndMappedSetters)
{
    YOSSVGTextStyle style;
    // A new style already counts one reference, the creator's own.
    EXPECT_EQ(1, style.GetCount());
    EXPECT_EQ(L"Arial", IwbWide(style.GetFontFamily()));
    EXPECT_EQ(L"normal", IwbWide(style.GetFontWeight()));
    EXPECT_EQ(L"start", IwbWide(style.GetAlignment()));
    EXPECT_EQ(0, style.GetDecoration());
    // Without a fill the pointer is null and the text is empty, which keeps "no fill" apart from
    // black, "rgb(0,0,0)".
    EXPECT_EQ(nullptr, style.GetFillColor());
    EXPECT_EQ(L"", IwbWide(style.GetFillColorText(false)));
    EXPECT_EQ(L"0", IwbWide(style.GetNumberText()));

    struct AlignCase
    {
        const wchar_t* given;
        const wchar_t* viaAlignment;
        const wchar_t* viaTextAlign;
    };
    // Both setters write the one value that GetAlignment returns, but map in opposite directions:
    // "left" becomes "start" through SetAlignment, while "start" becomes "left" through
    // SetTextAlign. "center" and "justify" pass through both unchanged.
    const AlignCase aligns[] = {{L"left", L"start", L"left"},     {L"right", L"end", L"right"},
                                {L"start", L"start", L"left"},    {L"end", L"end", L"right"},
                                {L"center", L"center", L"center"}, {L"justify", L"justify", L"justify"}};
    for (const AlignCase& c : aligns)
    {
        style.SetAlignment(c.given);
        EXPECT_EQ(c.viaAlignment, IwbWide(style.GetAlignment())) << c.given;
        style.SetTextAlign(c.given);
        EXPECT_EQ(c.viaTextAlign, IwbWide(style.GetAlignment())) << c.given;
    }

    style.SetFontWeight(L"bold");
    EXPECT_EQ(L"bold", IwbWide(style.GetFontWeight()));
    // A numeric weight is not understood, and it puts the weight back to "normal" rather than
    // keeping the "bold" set before.
    style.SetFontWeight(L"700");
    EXPECT_EQ(L"normal", IwbWide(style.GetFontWeight()));
    style.SetFontStyle(L"italic");
    EXPECT_EQ(3, style.GetFontStyle());
    // The style is already 3 here, so this shows just that the capitalised word does not reset it.
    style.SetFontStyle(L"Italic");
    EXPECT_EQ(3, style.GetFontStyle());
    style.SetFontStyle(L"oblique");
    EXPECT_EQ(2, style.GetFontStyle());
    style.SetFontStretch(L"ultra-condensed");
    EXPECT_EQ(3, style.GetFontStretch());
    style.SetNumber(-7);
    EXPECT_EQ(L"-7", IwbWide(style.GetNumberText()));
}

TEST_F(IwbTextStyleTest, ColoursAreCopiedAndShared)
{
    YOSSVGColor red(255, 0, 0);
    YOSSVGTextStyle style;
    // The style makes its own copy, so the caller's colour may go out of scope or change
    // afterwards. That is why the pointers differ while the texts agree.
    style.SetFillColor(&red);
    ASSERT_NE(nullptr, style.GetFillColor());
    EXPECT_NE(&red, style.GetFillColor());
    EXPECT_EQ(L"rgb(255,0,0)", IwbWide(style.GetFillColorText(false)));
    // The long form gives each channel four hex digits: 255 is written as ffff and 0 as 0000.
    EXPECT_EQ(L"#ffff00000000", IwbWide(style.GetFillColorText(true)));

    YOSObject* cloned = nullptr;
    // A clone is a new object with a count of 1, but it shares the colour object with its source.
    // The colour's count therefore goes from 1 to 2, and back to 1 once the copy is released.
    // Changing the shared colour in place would show in both styles.
    style.Clone(&cloned);
    ASSERT_NE(nullptr, cloned);
    auto* copy = static_cast<YOSSVGTextStyle*>(cloned);
    EXPECT_EQ(1, copy->GetCount());
    EXPECT_EQ(style.GetFillColor(), copy->GetFillColor());
    EXPECT_EQ(2, style.GetFillColor()->GetCount());
    copy->Release();
    EXPECT_EQ(1, style.GetFillColor()->GetCount());

    // Null is a valid argument and clears the fill.
    style.SetFillColor(nullptr);
    EXPECT_EQ(L"", IwbWide(style.GetFillColorText(false)));
    // Compare answers 1 for equal, not 0 as strcmp does.
    EXPECT_EQ(1, style.Compare(&style));
}

TEST_F(IwbTextStyleTest, StylesOfRuns)
{
    struct RunCase
    {
        const char* name;
        uint8_t bold, italic, underline;
        int32_t alignment;
        int32_t red;
        const wchar_t* family;
        float size;
        const wchar_t* weight;
        int32_t style;
        int32_t decoration;
        const wchar_t* align;
        const wchar_t* fill;
    };
    // Alignments 0 to 3 become start, end, center and justify, and 7 falls back to start. A red of
    // 256 + 16 = 272 keeps its low eight bits, so the text says 16. An empty family and a size of
    // 0 are taken over as they are, and do not leave the style's default "Arial" in place.
    const RunCase cases[] = {
        {"plain", 0, 0, 0, 0, 0, L"", 0.0f, L"normal", 1, 0, L"start", L"rgb(0,0,0)"},
        {"bold red", 1, 0, 0, 1, 255, L"Arial", 16.0f, L"bold", 1, 0, L"end", L"rgb(255,0,0)"},
        {"italic centre", 0, 1, 0, 2, 0, L"Times", 24.0f, L"normal", 3, 0, L"center", L"rgb(0,0,0)"},
        {"underline justify", 0, 0, 1, 3, 256 + 16, L"X", 8.0f, L"normal", 1, 1, L"justify", L"rgb(16,0,0)"},
        {"odd alignment", 0, 0, 0, 7, 0, L"", 0.0f, L"normal", 1, 0, L"start", L"rgb(0,0,0)"},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Green and blue are not set below, so the expected fills also rely on a new run starting
        // with both at 0.
        YOS_RTF_RUN run;
        run.bold = c.bold;
        run.italic = c.italic;
        run.underline = c.underline;
        run.alignment = c.alignment;
        run.red = c.red;
        run.fontFamily = YDKString(c.family);
        run.fontSize = c.size;
        YOSSVGTextStyle style;
        YOSIWBStyleFromRun(run, &style);
        EXPECT_EQ(c.family, IwbWide(style.GetFontFamily()));
        EXPECT_FLOAT_EQ(c.size, style.GetFontSize());
        EXPECT_EQ(c.weight, IwbWide(style.GetFontWeight()));
        EXPECT_EQ(c.style, style.GetFontStyle());
        EXPECT_EQ(c.decoration, style.GetDecoration());
        EXPECT_EQ(c.align, IwbWide(style.GetAlignment()));
        EXPECT_EQ(c.fill, IwbWide(style.GetFillColorText(false)));
        // Each run also gets a second colour, white. The mask drops the alpha byte, which is not
        // checked here.
        ASSERT_NE(nullptr, style.GetSecondColor());
        EXPECT_EQ(0xFFFFFFu, style.GetSecondColor()->GetRGB() & 0xFFFFFFu);
    }
}
TEST_F(IwbTextStyleTest, StyledRunsForTheRtfWriter)
{
    EXPECT_EQ(2, GetTextItemKind(IID_YOSSVGTSpan));
    EXPECT_EQ(1, GetTextItemKind(IID_YOSString));
    EXPECT_EQ(0, GetTextItemKind(IID_YOSSVGTextStyle));

    YOSSVGTextStyle flags;
    flags.SetFontWeight(L"bold");
    flags.SetFontStyleValue(2);
    flags.SetDecoration(1);
    // Called after the three setters, because the effects are worked out from what the style holds
    // at that moment.
    UpdateStyleFlags(&flags);
    EXPECT_EQ(0x10001, flags.GetEffects());

    // RTF gives \fs in half points, and a pixel is 3/4 of a point, so the number is the size times
    // 1.5, rounded: 20 gives 30, and 21.333 gives 31.9995, written as 32. Sizes of 0 and 0.4 both
    // give 15 instead of \fs0 or \fs1, which would make the text vanish.
    struct SizeCase
    {
        float size;
        const char* fs;
    };
    // 16 and 8 points written as pixels come back as they were.
    const SizeCase sizes[] = {{20.0f, "\\fs30"},    {0.0f, "\\fs15"},     {0.4f, "\\fs15"},
                              {16.0f, "\\fs24"},    {21.333f, "\\fs32"},  {10.667f, "\\fs16"}};
    for (const SizeCase& c : sizes)
    {
        YOSRTFWriter writer;
        YOSSVGTextStyle style;
        style.SetFontSize(c.size);
        const std::wstring run = IwbWide(WriteStyledRun(&style, writer, YDKString(L"x")));
        const std::string narrow(run.begin(), run.end());
        EXPECT_NE(std::string::npos, narrow.find(c.fs)) << c.size << " " << narrow;
    }

    // A bold red run with RTF's own characters reads back as it was.
    YOSRTFWriter writer;
    YOSSVGTextStyle style;
    style.SetFontWeight(L"bold");
    style.SetFontSize(24.0f);
    YOSSVGColor red(255, 0, 0);
    style.SetFillColor(&red);
    // Braces and the backslash are RTF syntax: unescaped, {world} would open a group and \temp
    // would read as a control word. The accented letter and the emoji lie outside ASCII and need
    // RTF's own notation to survive.
    const wchar_t kText[] = L"H\u00e9llo {world} C:\\temp \U0001F600";
    // A statement of its own, so that the run is written before the font and colour tables are
    // fetched. The run refers to table entries by index, and the order of the calls inside the
    // long expression below is not fixed by the language.
    const YDKString run = WriteStyledRun(&style, writer, YDKString(kText));
    const std::wstring rtf = IwbWide(writer.GetDocumentStart()) + IwbWide(writer.GetFontTable()) +
                             IwbWide(writer.GetColorTable()) + IwbWide(writer.GetParagraphStart(L"left", L"", L"none")) +
                             IwbWide(run) + IwbWide(writer.GetParagraphEnd()) + IwbWide(writer.GetDocumentEnd());
    std::vector<YOS_RTF_RUN> runs;
    ASSERT_EQ(0, YOSReadRTFRuns(YDKString(rtf.c_str()), &runs));
    const YOS_RTF_RUN* found = nullptr;
    for (const YOS_RTF_RUN& r : runs)
    {
        // Paragraph ends come as entries of their own, so they are passed over and the last text
        // run is kept.
        if (!r.paragraphEnd)
            found = &r;
    }
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(kText, IwbWide(found->text));
    EXPECT_EQ(1, found->bold);
    EXPECT_EQ(255, found->red);
    EXPECT_EQ(L"Arial", IwbWide(found->fontFamily));
    // 24 pixels are 36 half points, a whole number, so the size returns without rounding.
    EXPECT_FLOAT_EQ(24.0f, found->fontSize);
}
// The document around a span tree's RTF.
std::wstring SpanDocument(YOSSVGTSpan& root)
{
    YOSRTFWriter writer;
    bool paragraphOpen = false;
    // The body comes first, for the same reason as above: the tables in the next statement must
    // cover what the spans used.
    const YDKString body = SpanToRTF(root, true, false, writer, paragraphOpen);
    return IwbWide(writer.GetDocumentStart()) + IwbWide(writer.GetFontTable()) + IwbWide(writer.GetColorTable()) +
           IwbWide(body) + IwbWide(writer.GetDocumentEnd());
}

TEST_F(IwbTextStyleTest, SpanTreesAsRtfReadBack)
{
    YOSIWBCounters counters;
    YDKPtr<YOSSVGTSpan> root;
    root.Attach(new YOSSVGTSpan(counters));
    // One marker string stands for a line break, and the same object is added to the tree wherever
    // a break is needed.
    YDKPtr<YOSString> brk;
    g_oObjectFactory->CreateString(L"svg:tbreak", &brk);
    auto addSpan = [&](const wchar_t* text, const wchar_t* weight, int32_t style, const wchar_t* align,
                       bool list) {
        YDKPtr<YOSSVGTSpan> span;
        span.Attach(new YOSSVGTSpan(counters));
        span->SetText(YDKString(text));
        span->Style().SetFontWeight(weight);
        span->Style().SetFontStyleValue(style);
        span->Style().SetAlignment(align);
        span->Style().SetFontSize(24.0f);
        YOSSVGColor red(255, 0, 0);
        if (style == 0)
            span->Style().SetFillColor(&red);
        if (list)
        {
            YDKPtr<YOSIWBTSpanExt> extension;
            extension.Attach(new YOSIWBTSpanExt());
            extension->SetListType(YDKString(L"list"));
            span->SetExtension(extension.Get());
        }
        // The tree has to hold its own reference, since the local pointer lets go when the lambda
        // returns.
        root->AddChild(span.Get());
    };
    addSpan(L"H\u00e9llo {world}", L"bold", 0, L"center", false);
    root->AddChild(brk.Get());
    addSpan(L"second", L"normal", 3, L"right", false);
    root->AddChild(brk.Get());
    addSpan(L"item", L"normal", 3, L"left", true);

    const std::wstring rtf = SpanDocument(*root);
    std::vector<YOS_RTF_RUN> runs;
    ASSERT_EQ(0, YOSReadRTFRuns(YDKString(rtf.c_str()), &runs));
    std::wstring described;
    for (const YOS_RTF_RUN& r : runs)
    {
        if (r.paragraphEnd)
        {
            described += L"|";
            continue;
        }
        described += L"[" + IwbWide(r.text) + L" b" + std::to_wstring(r.bold) + L" i" + std::to_wstring(r.italic) +
                     L" a" + std::to_wstring(r.alignment) + L" L" + std::to_wstring(r.listItem) + L" r" +
                     std::to_wstring(r.red) + L" s" + std::to_wstring(static_cast<int>(r.fontSize)) + L"]";
    }
    // Style 0 reads as i0 and 3 as i1, while center, right and left come back as a2, a1 and a0.
    // Just the span with style 0 was given the red fill, so the others show r0. The list extension
    // turns into L1. Two breaks give two bars, with none after the last paragraph.
    EXPECT_EQ(L"[H\u00e9llo {world} b1 i0 a2 L0 r255 s24]|[second b0 i1 a1 L0 r0 s24]|[item b0 i1 a0 L1 r0 s24]",
              described)
        << std::string(rtf.begin(), rtf.end());

    // RTF into content, the content as a span tree and back: the second trip
    // changes nothing.
    RecordingRegistrarForStyle registrar;
    std::wstring previous = rtf;
    std::wstring trips[2];
    for (std::wstring& trip : trips)
    {
        YOSIWBTextContent content;
        YOSIWBCounters tripCounters;
        ASSERT_TRUE(AddTextSpansFromRTF(content, YDKString(previous.c_str()), tripCounters, registrar));
        YDKPtr<YOSSVGTSpan> tree;
        tree.Attach(new YOSSVGTSpan(tripCounters));
        for (const YDKPtr<YOSObject>& item : content)
        {
            YOSString* text = YOSIWBAsString(item.Get());
            // The content is reduced to spans and breaks: other strings are dropped. Only the
            // first 10 characters are compared, the length of "svg:tbreak", so a longer marker
            // also counts, and the plain marker takes its place.
            if (text == nullptr || std::wstring(text->GetBuffer()).compare(0, 10, L"svg:tbreak") == 0)
                tree->AddChild(text != nullptr ? brk.Get() : item.Get());
        }
        trip = SpanDocument(*tree);
        previous = trip;
    }
    // The trips are compared with each other and not with the first RTF, as the first trip may
    // still change the form of the text.
    EXPECT_EQ(trips[0], trips[1]);
}
} // namespace
