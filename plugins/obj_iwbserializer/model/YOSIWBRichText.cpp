/*
 * Converts between RTF and the text spans of the model. On the way in, parsed runs become styled
 * spans, each followed by a string holding the same text, with marker strings for paragraph ends.
 * On the way out, a span tree is walked depth first, and its text is written as RTF runs through
 * one shared writer that collects fonts and colours. A paragraphOpen flag travels by reference
 * through the recursion, so that each level knows whether a paragraph end is due before a new
 * start.
 */
#include "YOSIWBRichText.h"

#include <cmath>

#include "YDKGlobals.h"
#include "RtfEscape.h"
#include "YOSIds.h"
#include "YOSObject.h"

namespace
{
// Gives a null holder when the global object factory is not there; callers test for that and leave
// the piece out.
YDKPtr<YOSObject> NewString(const wchar_t* text)
{
    YDKPtr<YOSString> string;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text, &string);
    return YDKPtr<YOSObject>(string.Get());
}
} // namespace

// Sets every default first and then overrides it from the run, so a style that is reused keeps
// nothing of its earlier weight, slant, alignment or decoration.
void YOSIWBStyleFromRun(const YOS_RTF_RUN& run, YOSSVGTextStyle* style)
{
    style->SetFontSize(run.fontSize);
    // Only the low byte of each component is kept: 255 stays 255, but 300 would become 44.
    YOSSVGColor fill(static_cast<uint8_t>(run.red & 0xFF), static_cast<uint8_t>(run.green & 0xFF),
                     static_cast<uint8_t>(run.blue & 0xFF));
    style->SetFillColor(&fill);
    YOSSVGColor white(255, 255, 255);
    style->SetSecondColor(&white);
    style->SetFontStyle(YDKString(L"normal"));
    style->SetFontWeight(YDKString(L"normal"));
    style->SetAlignment(YDKString(L"left"));
    style->SetDecoration(0);
    // 3 is the value UpdateStyleFlags later reads back as italic.
    if (run.italic)
        style->SetFontStyleValue(3);
    if (run.underline)
        style->SetDecoration(1);
    if (run.bold)
        style->SetFontWeight(YDKString(L"bold"));
    static const wchar_t* const kAlignments[] = {L"left", L"right", L"center", L"justify"};
    // The range check guards the table index: 2 picks "center", while 4 or -1 keeps the "left" set
    // above.
    if (run.alignment >= 0 && run.alignment <= 3)
        style->SetAlignment(YDKString(kAlignments[run.alignment]));
    style->SetFontFamily(run.fontFamily.IsEmpty() ? YDKString(L"") : run.fontFamily);
}

// Appends to content without clearing it. A parse failure returns false before anything is added,
// but a failed registration returns false with the earlier spans already in content, so the caller
// must not assume it is unchanged.
bool AddTextSpansFromRTF(YOSIWBTextContent& content, const YDKString& rtf, YOSIWBCounters& counters,
                         YOSIWBExtensionRegistrar& registrar)
{
    YOSBectaRTFParser parser;
    parser.AppendText(rtf);
    if (parser.Parse() != YOS_RTF_OK)
        return false;
    parser.CloseRun();
    // Counts list runs since the last paragraph end. With three list runs in one paragraph it goes
    // 1, 2, 3: the first span gets the list extension and the flag, the other two only the flag.
    int32_t listCount = 0;
    for (const YOS_RTF_RUN& run : parser.GetRuns())
    {
        if (run.paragraphEnd)
        {
            // The marker depends on the paragraph just finished, so it must be chosen before the
            // count is reset. SpanToRTFAt writes a paragraph end for the plain marker and skips
            // the list one.
            YDKPtr<YOSObject> mark = NewString(listCount != 0 ? L"svg:tbreak-list" : L"svg:tbreak");
            if (!mark.IsNull())
                content.push_back(mark);
            listCount = 0;
            continue;
        }
        YOSSVGTextStyle style;
        YOSIWBStyleFromRun(run, &style);
        if (run.listItem)
            ++listCount;
        if (run.text.IsEmpty())
            continue;
        YDKPtr<YOSSVGTSpan> span;
        span.Attach(new YOSSVGTSpan(counters));
        span->SetStyle(style);
        span->SetText(run.text);
        if (listCount == 1)
        {
            YDKPtr<YOSIWBTSpanExt> extension;
            extension.Attach(new YOSIWBTSpanExt());
            extension->SetListType(YDKString(L"list"));
            // The extension's ref and its registration key are the same span id, which is how the
            // two are matched.
            extension->SetRef(span->GetId());
            if (!registrar.RegisterExtension(YOS_IWB_EXTENSION_TSPAN, span->GetId(), extension.Get()))
                return false;
            // The span keeps it too: its RTF opens the list paragraph by it.
            span->SetExtension(extension.Get());
            span->SetListFlag(1);
        }
        else if (listCount > 1)
        {
            span->SetListFlag(1);
        }
        // The span goes in before its text copy; the order pairs each string with the span in
        // front of it.
        content.push_back(YDKPtr<YOSObject>(span.Get()));
        YDKPtr<YOSObject> piece = NewString(run.text.GetBuffer());
        if (!piece.IsNull())
            content.push_back(piece);
    }
    return true;
}

int32_t GetTextItemKind(const YOSIID& id)
{
    if (YOSIsEqualId(id, IID_YOSSVGTSpan))
        return 2;
    if (YOSIsEqualId(id, IID_YOSString))
        return 1;
    return 0;
}

// Rebuilds the mask from weight, slant and decoration; bold italic text, for example, gives 0x101.
// Call it after changing any of these and before reading the effects.
void UpdateStyleFlags(YOSSVGTextStyle* style)
{
    int32_t effects = 0;
    if (style->GetFontWeight() == L"bold")
        effects |= 0x1;
    if (style->GetFontStyle() == 3)
        effects |= 0x100;
    if (style->GetDecoration() == 1)
        effects |= 0x10000;
    style->SetEffects(effects);
}

// Escaping comes first, because the bold, italic and underline wrappers add RTF control words that
// must not be escaped themselves. The style passed in is modified. Font and colour numbers come
// from this writer's tables, so the run is valid only in a document made by the same writer.
YDKString WriteStyledRun(YOSSVGTextStyle* style, YOSRTFWriter& writer, const YDKString& text)
{
    UpdateStyleFlags(style);
    const int32_t effects = style->GetEffects();
    // Braces and backslashes of the text stay text.
    YDKString run(RtfEscapeWide(text).c_str());
    if (effects & 0x1)
        run = writer.GetBoldRun(run);
    if (effects & 0x100)
        run = writer.GetItalicRun(run);
    if (effects & 0x10000)
        run = writer.GetUnderlineRun(run);
    if (effects & 0x1000000)
        run = writer.GetStrikeRun(run);
    const int32_t font = writer.AddFont(style->GetFontFamily());
    const YOSSVGColor* fill = style->GetFillColor();
    const int32_t color = writer.AddColor(fill != nullptr ? fill->GetARGB() : 0u);
    // Pixels to half points, rounded once: truncating twice made 16 point
    // text 15.5 points, and smaller with every save.
    const double doubled = static_cast<double>(style->GetFontSize()) * 2.0;
    // 15 half points is the fallback for sizes the test rejects: near zero, outside the int range,
    // or not a number. A size of 16 pixels doubles to 32 and gives 24 half points, which is 12
    // points.
    int32_t size = 15;
    if ((doubled >= 1.0 && doubled < 2147483647.0) || (doubled <= -1.0 && doubled > -2147483647.0))
        size = static_cast<int32_t>(std::lround(doubled * 0.75));
    return writer.GetTextRun(color, font, size, run);
}

namespace
{
// The writer knows "left" and "right"; styles made from RTF hold "start" and
// "end".
YDKString WriterAlignment(const YDKString& alignment)
{
    if (alignment == L"start")
        return YDKString(L"left");
    if (alignment == L"end")
        return YDKString(L"right");
    return alignment;
}

} // namespace

YDKString YOSIWBParagraphStart(YOSRTFWriter& writer, const YDKString& alignment, const YDKString& listStyle)
{
    // The writer justifies by its flag alone.
    const bool justify = alignment == L"justify";
    return writer.GetParagraphStart(WriterAlignment(alignment), YDKString(justify ? L"true" : L"false"), listStyle);
}

namespace
{
// The null check is needed because building a std::wstring from a null pointer is undefined.
std::wstring Wide(const YDKString& text)
{
    const wchar_t* buffer = text.GetBuffer();
    return buffer ? std::wstring(buffer, text.GetLength()) : std::wstring();
}

// Writes the span's own text, then its children in order. forceOwn starts a new paragraph before
// the own text; forceFirstChild does so for the first nested span. A span without text of its own
// opens no paragraph, even when forced, and leaves that to its children.
YDKString SpanToRTFAt(YOSSVGTSpan& span, bool forceFirstChild, bool forceOwn, YOSRTFWriter& writer,
                      bool& paragraphOpen, int depth)
{
    UpdateStyleFlags(&span.Style());
    if (span.IsListItem())
    {
        // Clearing the flag means the forced start below writes no paragraph end before the list
        // item's own start.
        paragraphOpen = false;
        forceOwn = true;
    }
    std::wstring out;
    if (!span.GetText().IsEmpty())
    {
        if (forceOwn)
        {
            if (paragraphOpen)
                out += Wide(writer.GetParagraphEnd());
            const bool list = span.GetExtension() != nullptr && span.GetExtension()->GetType() == L"list";
            // Asked of a fresh writer: every list paragraph opens as a first one.
            YOSRTFWriter copy;
            out += Wide(YOSIWBParagraphStart(copy, span.Style().GetAlignment(), YDKString(list ? L"bullet1" : L"none")));
            paragraphOpen = true;
        }
        YOSSVGTextStyle style = span.GetStyle();
        out += Wide(WriteStyledRun(&style, writer, span.GetText()));
    }
    // The first text piece repeats the span's own text (file spans keep it
    // so); later pieces, after a break or a nested span, are written too.
    bool skipCopy = !span.GetText().IsEmpty();
    YDKString previousAlignment(L"");
    bool firstSpan = true;
    bool previousList = false;
    bool haveList = false;
    const YDKString ownAlignment = span.Style().GetAlignment();
    for (size_t i = 0; i < span.GetChildCount(); ++i)
    {
        YOSObject* child = span.GetChildAt(i);
        if (YOSString* text = YOSIWBAsString(child))
        {
            const std::wstring piece = text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer()) : L"";
            if (piece == L"svg:tbreak")
            {
                out += Wide(writer.GetParagraphEnd());
                paragraphOpen = false;
                continue;
            }
            const bool copy = skipCopy && piece == Wide(span.GetText());
            // Cleared after the first piece that is not a plain break, matched or not. With own
            // text "a" and pieces "a", "a", the first is skipped and the second is written.
            skipCopy = false;
            // The prefix is 10 characters long; plain breaks were handled above, so this catches
            // longer markers such as the list break.
            if (copy || piece.empty() || piece.compare(0, 10, L"svg:tbreak") == 0)
                continue;
            if (!paragraphOpen)
            {
                YOSRTFWriter fresh;
                out += Wide(YOSIWBParagraphStart(fresh, span.Style().GetAlignment(), YDKString(L"none")));
                paragraphOpen = true;
            }
            YOSSVGTextStyle style = span.GetStyle();
            out += Wide(WriteStyledRun(&style, writer, YDKString(piece.c_str())));
            continue;
        }
        YOSSVGTSpan* inner = YOSIWBAsSpan(child);
        // A nested span at the depth limit is dropped with its whole subtree, which bounds the
        // recursion.
        if (inner == nullptr || depth + 1 >= YOSSVGTSpan::kMaxDepth)
            continue;
        const YDKString alignment = inner->Style().GetAlignment();
        const bool list = inner->IsListItem();
        // haveList keeps the first child from being compared with a previous one that does not
        // exist. Under a left-aligned parent, children aligned left, center, center, left give no
        // start for the first and a start for the other three: two differ from the parent, and the
        // last differs from its predecessor.
        const bool start = (forceFirstChild && firstSpan) || (haveList && list != previousList) ||
                           alignment != ownAlignment ||
                           (!previousAlignment.IsEmpty() && previousAlignment != alignment);
        out += Wide(SpanToRTFAt(*inner, false, start, writer, paragraphOpen, depth + 1));
        previousAlignment = alignment;
        previousList = list;
        haveList = true;
        firstSpan = false;
    }
    return YDKString(out.c_str());
}
} // namespace

// The last paragraph is not closed here: when paragraphOpen comes back true, the paragraph end is
// still owed by the caller. Pass the same writer and flag for consecutive spans.
YDKString SpanToRTF(YOSSVGTSpan& span, bool forceFirstChild, bool forceOwn, YOSRTFWriter& writer,
                    bool& paragraphOpen)
{
    return SpanToRTFAt(span, forceFirstChild, forceOwn, writer, paragraphOpen, 0);
}
