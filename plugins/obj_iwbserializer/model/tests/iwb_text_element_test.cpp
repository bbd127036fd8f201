// The text element: its "svg:textarea" tree, its RTF, RTF loaded into it,
// and text elements read from a file's XML.
#include <string>
#include <vector>

#include "IwbTestSupport.h"
#include "RtfEscape.h"
#include "YDKXMLUtils.h"
#include "YOSSVGText.h"
#include "YOSSystemImpl.h"

namespace
{
std::wstring IwbWide(YOSString* text)
{
    // This overload takes the plain string pointers that the XML calls give out; null, or a string
    // without a buffer, becomes empty text.
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                          : std::wstring();
}

std::string Narrow(const std::wstring& text)
{
    return std::string(YDKUTF8Buffer(YDKString(text.c_str())).GetBuffer());
}

// Keeps extensions by kind and id and answers for them; refuses from the
// given registration on.
class RecordingRegistrar : public YOSIWBExtensionRegistrar
{
public:
    // The default of 1000 is far more than a test here registers, so refusals come only with a
    // smaller number.
    explicit RecordingRegistrar(size_t accepted = 1000) : m_accepted(accepted) {}
    bool RegisterExtension(int32_t kind, const YDKString& id, YOSIWBSvgExtension* extension) override
    {
        // Once the limit is reached nothing is kept any more, so kept.size() is also the number of
        // accepted calls.
        if (kept.size() >= m_accepted)
            return false;
        kept.push_back({kind, IwbWide(id), YDKPtr<YOSIWBSvgExtension>(extension)});
        return true;
    }
    YDKPtr<YOSIWBSvgExtension> FindExtension(int32_t kind, const YDKString& id) override
    {
        // Kind and id must both match, and the first entry wins if two are equal. An empty pointer
        // means that nothing is registered.
        for (const Entry& entry : kept)
        {
            if (entry.kind == kind && entry.id == IwbWide(id))
                return entry.extension;
        }
        return YDKPtr<YOSIWBSvgExtension>();
    }

    struct Entry
    {
        int32_t kind;
        std::wstring id;
        YDKPtr<YOSIWBSvgExtension> extension;
    };
    std::vector<Entry> kept;

private:
    size_t m_accepted;
};

class IwbTextElementTest : public IwbModelTest
{
protected:
    void SetUp() override
    {
        IwbModelTest::SetUp();
        g_oSystem.Attach(new YOSSystemImpl());
    }
    void TearDown() override
    {
        g_oSystem.Release();
        IwbModelTest::TearDown();
    }

    // The element tree as text: tags with their attributes in order, CDATA
    // as [text], children inside.
    static std::string Dump(YOSXMLNode* node)
    {
        // Attributes are part of the tag's text already, so as nodes they add nothing.
        if (node->GetNodeType() == YOS_XML_ATTRIBUTE_NODE)
            return std::string();
        if (node->GetNodeType() == YOS_XML_CDATA_SECTION_NODE || node->GetNodeType() == YOS_XML_TEXT_NODE)
        {
            YDKPtr<YOSString> data;
            static_cast<YOSXMLCharacterData*>(node)->GetData(&data);
            return "[" + Narrow(IwbWide(data.Get())) + "]";
        }
        auto* element = static_cast<YOSXMLElement*>(node);
        std::string text = Canonical(element);
        // The element's text ends in "/>". These two characters are cut off, as it is known only
        // after the children whether the tag closes itself.
        text.erase(text.size() - 2);
        YDKPtr<YOSXMLNode> child;
        node->GetFirstChild(&child);
        std::string inner;
        while (!child.IsNull())
        {
            inner += Dump(child.Get());
            YDKPtr<YOSXMLNode> next;
            child->GetNextSibling(&next);
            // The sibling is fetched into a pointer of its own while child still holds the current
            // node; only then does child move on.
            child = next;
        }
        // An element without children, or with children that add nothing, stays a self-closing
        // tag.
        if (inner.empty())
            return text + "/>";
        text += ">" + inner;
        YDKPtr<YOSString> tag;
        element->GetTagName(&tag);
        return text + "</" + Narrow(IwbWide(tag.Get())) + ">";
    }

    static YDKPtr<YOSObject> Piece(const wchar_t* text)
    {
        // Gives a plain string as a content item. AddContent takes such pieces as well as spans,
        // and "svg:tbreak" passed this way stands for a break, not for text.
        YDKPtr<YOSString> string;
        g_oObjectFactory->CreateString(text, &string);
        return YDKPtr<YOSObject>(string.Get());
    }

    static YDKPtr<YOSSVGTSpan> Span(YOSIWBCounters& counters, const wchar_t* text, bool listFlag = false)
    {
        YDKPtr<YOSSVGTSpan> span;
        span.Attach(new YOSSVGTSpan(counters));
        span->SetText(YDKString(text));
        span->SetListFlag(listFlag ? 1 : 0);
        return span;
    }

    // Serialize fills an element it is given, so a new area is made for each call and the result
    // can be compared as a whole.
    static std::string Written(YOSSVGText& text, YOSBOOL* result = nullptr)
    {
        YDKPtr<YOSXMLElement> area = NewElement(L"svg:textarea");
        const YOSBOOL ok = text.Serialize(area.Get());
        if (result != nullptr)
            *result = ok;
        return Dump(area.Get());
    }

    // Runs as "[text b i u a L]" and "|" per paragraph end.
    static std::wstring Runs(const YDKString& rtf)
    {
        // RTF that cannot be read gives the word "unreadable", so that it is not mistaken for a
        // document without runs.
        std::vector<YOS_RTF_RUN> runs;
        if (YOSReadRTFRuns(rtf, &runs) != 0)
            return L"unreadable";
        std::wstring out;
        for (const YOS_RTF_RUN& r : runs)
        {
            // Three digits stand for bold, italic and underline: a bulleted plain run reads "[item
            // 000 a0 L1]" and its paragraph's end adds "|". Runs without text are left out.
            if (r.paragraphEnd)
                out += L"|";
            else if (!r.text.IsEmpty())
                out += L"[" + IwbWide(r.text) + L" " + std::to_wstring(r.bold) + std::to_wstring(r.italic) +
                       std::to_wstring(r.underline) + L" a" + std::to_wstring(r.alignment) + L" L" +
                       std::to_wstring(r.listItem) + L"]";
        }
        return out;
    }

    static YDKPtr<YOSXMLElement> ParseRoot(const wchar_t* xml)
    {
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSXMLElement> root;
        // When parsing fails the root stays null, so callers check it before they use it.
        if (YDKStringToXML(xml, &document) && !document.IsNull())
            document->GetDocumentElement(&root);
        return root;
    }
};

// Two paragraphs: a bold red run and an italic run, then a bulleted item.
const wchar_t kTwoParagraphs[] =
    L"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
    L"\\pard\\f0\\fs24\\cf1\\b Bold red\\b0\\cf0\\i  italic\\i0\\par"
    L"{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 item\\par}";

TEST_F(IwbTextElementTest, TwoParagraphsAndAListAsXmlAndRtf)
{
    YOSIWBCounters counters;
    YDKPtr<YOSSVGText> text;
    text.Attach(new YOSSVGText(counters, 10.0f, 20.0f, 300.0f, 100.0f));
    RecordingRegistrar registrar;
    // The registrar has to be there during the load, since the extension of the list item is
    // registered while the RTF is read.
    ASSERT_TRUE(text->LoadRTF(YDKString(kTwoParagraphs), counters, registrar));
    // One list extension, under kind 3 and the id of the item's span.
    ASSERT_EQ(1u, registrar.kept.size());
    EXPECT_EQ(3, registrar.kept[0].kind);
    // Spans are numbered as they are made: tspan0 is the outer style span, tspan1 the bold run,
    // tspan2 the italic one and tspan3 the item.
    EXPECT_EQ(L"tspan3", registrar.kept[0].id);
    EXPECT_EQ(L"Bold red italicitem", IwbWide(text->GetPlainText()));

    YOSBOOL result = 0;
    // \\fs24 is 12 points and appears as size 16. The break after the first paragraph stands
    // between the spans, while the break of the list item lies inside the item's own span.
    EXPECT_EQ("<svg:textarea id=\"text0\" x=\"10.000\" y=\"20.000\" width=\"300.000\" height=\"100.000\">"
              "<svg:tspan id=\"tspan0\" font-family=\"Arial\" font-weight=\"normal\" text-align=\"start\" "
              "text-decoration=\"none\">"
              "<svg:tspan id=\"tspan1\" font-family=\"Arial\" font-size=\"16\" fill=\"rgb(255,0,0)\" "
              "font-weight=\"bold\" text-align=\"start\" text-decoration=\"none\">[Bold red]</svg:tspan>"
              "<svg:tspan id=\"tspan2\" font-family=\"Arial\" font-size=\"16\" font-style=\"italic\" "
              "fill=\"rgb(0,0,0)\" font-weight=\"normal\" text-align=\"start\" text-decoration=\"none\">[ italic]"
              "</svg:tspan>"
              "<svg:tbreak/>"
              "<svg:tspan id=\"tspan3\" font-family=\"Arial\" font-size=\"16\" fill=\"rgb(0,0,0)\" "
              "font-weight=\"normal\" text-align=\"start\" text-decoration=\"none\">[item]<svg:tbreak/></svg:tspan>"
              "</svg:tspan></svg:textarea>",
              Written(*text, &result));
    EXPECT_EQ(1, result);

    // The same document built with the RTF writer.
    YOSRTFWriter writer;
    writer.AddFont(L"Arial");
    // Red is added before black, the order in which the runs use them. The colour table lists them
    // in this order, so swapping the two lines would change the expected text.
    const int32_t red = writer.AddColor(0xFFFF0000u);
    const int32_t black = writer.AddColor(0xFF000000u);
    // The paragraph start is taken from a temporary writer and so owes nothing to the fonts and
    // colours added to writer.
    std::wstring body = IwbWide(YOSRTFWriter().GetParagraphStart(L"left", L"false", L"none"));
    body += IwbWide(writer.GetTextRun(red, 0, 24, writer.GetBoldRun(L"Bold red")));
    body += IwbWide(writer.GetTextRun(black, 0, 24, writer.GetItalicRun(L" italic")));
    body += IwbWide(writer.GetParagraphEnd());
    body += IwbWide(YOSRTFWriter().GetParagraphStart(L"left", L"false", L"bullet1"));
    body += IwbWide(writer.GetTextRun(black, 0, 24, L"item"));
    body += IwbWide(writer.GetParagraphEnd());
    // The tables are asked for after both colours have been added, though they stand before the
    // body in the document.
    const std::wstring golden = IwbWide(writer.GetDocumentStart()) + IwbWide(writer.GetFontTable()) +
                                IwbWide(writer.GetColorTable()) + body + IwbWide(writer.GetDocumentEnd());
    const YDKString rtf = text->GetRTF();
    EXPECT_EQ(golden, IwbWide(rtf)) << Narrow(IwbWide(rtf));
    // Read back by the reader as well, so the test does not rest on the writer's spelling alone:
    // two runs, a paragraph end, the list item and its end.
    EXPECT_EQ(L"[Bold red 100 a0 L0][ italic 010 a0 L0]|[item 000 a0 L1]|", Runs(rtf));

    // Loaded again, the RTF gives the same RTF.
    YOSIWBCounters again;
    // Loaded with new counters, so the ids start from 0 again as they did for the first element.
    YDKPtr<YOSSVGText> second;
    second.Attach(new YOSSVGText(again));
    RecordingRegistrar other;
    ASSERT_TRUE(second->LoadRTF(rtf, again, other));
    EXPECT_EQ(IwbWide(rtf), IwbWide(second->GetRTF()));
    EXPECT_EQ(1u, other.kept.size());
}

TEST_F(IwbTextElementTest, ContentNestsAsTheItemsSay)
{
    struct Case
    {
        const char* name;
        std::vector<const wchar_t*> items; // "#A": a span, "*A": a list span; others pieces
        const char* xml;
    };
    // A list span stays open and takes in the items after it until "svg:tbreak-list" closes it;
    // that break is still written inside the span. A plain span takes only the text piece that
    // follows it.
    const Case cases[] = {
        {"span, text, break, span, text",
         {L"#A", L"A", L"svg:tbreak", L"#B", L"B"},
         "<svg:tspan id=\"tspan0\"><svg:tspan id=\"A\">[A]</svg:tspan><svg:tbreak/><svg:tspan id=\"B\">[B]</svg:tspan>"
         "</svg:tspan>"},
        {"a list span holds what follows up to its break",
         {L"*A", L"#B", L"svg:tbreak-list", L"#C"},
         "<svg:tspan id=\"tspan0\"><svg:tspan id=\"A\">[A]<svg:tspan id=\"B\">[B]</svg:tspan><svg:tbreak/>"
         "</svg:tspan><svg:tspan id=\"C\">[C]</svg:tspan></svg:tspan>"},
        {"more list breaks than lists stay in the outer span",
         {L"svg:tbreak-list", L"svg:tbreak-list", L"#A"},
         "<svg:tspan id=\"tspan0\"><svg:tbreak/><svg:tbreak/><svg:tspan id=\"A\">[A]</svg:tspan></svg:tspan>"},
        {"no content", {}, "<svg:tspan id=\"tspan0\"/>"},
    };
    // Each case gets its own element and counters, so the outer span is tspan0 every time.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YOSIWBCounters counters;
        YDKPtr<YOSSVGText> text;
        text.Attach(new YOSSVGText(counters));
        for (const wchar_t* item : c.items)
        {
            if (item[0] == L'#' || item[0] == L'*')
            {
                YDKPtr<YOSSVGTSpan> span = Span(counters, item + 1, item[0] == L'*');
                // The id is the label without its mark, which makes the nesting readable in the
                // expected text: "*A" becomes id "A".
                span->SetId(YDKString(item + 1));
                text->AddContent(span.Get());
            }
            else
            {
                text->AddContent(Piece(item).Get());
            }
        }
        // A null item must be ignored: the expected trees have no place for it.
        text->AddContent(nullptr);
        // Attributes other than ids are left out of the comparison.
        std::string xml = Written(*text);
        std::string compact;
        // Copies up to the next blank, then drops the attributes up to the tag's end and keeps
        // only the id. <svg:tspan id="A" font-weight="normal"> becomes <svg:tspan id="A">. This
        // works because the texts here have no blanks and the attribute values no '>' or '/'.
        for (size_t i = 0; i < xml.size();)
        {
            const size_t space = xml.find(' ', i);
            if (space == std::string::npos)
            {
                compact += xml.substr(i);
                break;
            }
            compact += xml.substr(i, space - i);
            const size_t close = xml.find_first_of(">/", space);
            const std::string attributes = xml.substr(space, close - space);
            // The leading blank makes sure that the whole attribute name is id. The value starts 5
            // characters further on, and the copy runs through its closing quote.
            const size_t id = attributes.find(" id=\"");
            if (id != std::string::npos)
                compact += attributes.substr(id, attributes.find('"', id + 5) + 1 - id);
            i = close;
        }
        // The textarea's own tag is cut off, so the comparison starts at the outer span.
        const size_t inner = compact.find("<svg:tspan");
        ASSERT_NE(std::string::npos, inner) << xml;
        EXPECT_EQ(std::string(c.xml) + "</svg:textarea>", compact.substr(inner)) << xml;
    }
}

TEST_F(IwbTextElementTest, WritingNeedsAnElementAndStopsAtTheBoxAttributes)
{
    YOSIWBCounters counters;
    YDKPtr<YOSSVGText> text;
    text.Attach(new YOSSVGText(counters, 1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(0, text->Serialize(nullptr));
    YDKPtr<RefusingElement> refusing;
    refusing.Attach(new RefusingElement(3));
    EXPECT_EQ(0, text->Serialize(refusing.Get()));
    // After the refusal no further attribute may be tried. Four requests are id, x, y and width,
    // so height was not asked for any more.
    EXPECT_EQ(4u, refusing->asked.size());

    // Both constructors number from the document's text counter.
    YDKPtr<YOSSVGText> next;
    // Made from the same counters as text, by the constructor without a box, so the numbering must
    // go on with text1.
    next.Attach(new YOSSVGText(counters));
    EXPECT_EQ(L"text0", IwbWide(text->GetId()));
    EXPECT_EQ(L"text1", IwbWide(next->GetId()));
    void* asElement = nullptr;
    ASSERT_TRUE(next->QueryInterface(IID_YOSSVGElement, &asElement));
    // A successful QueryInterface hands out a reference that has to be given back. The void
    // pointer is cast to the very interface that was asked for, as any other type could give a
    // wrong address.
    static_cast<YOSSVGElement*>(asElement)->Release();
    void* asText = nullptr;
    ASSERT_TRUE(next->QueryInterface(IID_YOSSVGText, &asText));
    static_cast<YOSSVGText*>(asText)->Release();
}

TEST_F(IwbTextElementTest, RtfOfTextPieces)
{
    // The body each case should give, built with a writer of its own.
    using Body = std::wstring (*)(YOSRTFWriter&);
    struct Case
    {
        const char* name;
        bool list;
        std::vector<const wchar_t*> items;
        Body body;
        const wchar_t* runs;
    };
    // Static, so that the lambdas below can use it without a capture and still convert to Body.
    static const auto run = [](YOSRTFWriter& w, const wchar_t* text) {
        // The pieces carry no size of their own, and the run is expected with 15 half points,
        // which is 7.5 points or 10 pixels.
        return IwbWide(w.GetTextRun(w.AddColor(0u), 0, 15, YDKString(RtfEscapeWide(YDKString(text)).c_str())));
    };
    // In the second case nothing precedes the first break, so a paragraph end comes without a
    // start. Without content even the paragraph is missing, and only the document's frame and
    // tables remain.
    const Case cases[] = {
        {"two paragraphs of a list, each in the bullet form",
         true,
         {L"Hello", L"svg:tbreak", L"World"},
         [](YOSRTFWriter& w) {
             std::wstring b = IwbWide(w.GetParagraphStart(L"left", L"false", L"bullet1")) + run(w, L"Hello") +
                              IwbWide(w.GetParagraphEnd());
             return b + IwbWide(w.GetParagraphStart(L"left", L"false", L"bullet1")) + run(w, L"World") +
                    IwbWide(w.GetParagraphEnd());
         },
         L"[Hello 000 a0 L1]|[World 000 a0 L1]|"},
        {"a break first ends a paragraph at once",
         false,
         {L"svg:tbreak", L"x"},
         [](YOSRTFWriter& w) {
             return IwbWide(w.GetParagraphEnd()) + IwbWide(w.GetParagraphStart(L"left", L"false", L"none")) + run(w, L"x") +
                    IwbWide(w.GetParagraphEnd());
         },
         L"|[x 000 a0 L0]|"},
        {"no content", false, {}, [](YOSRTFWriter&) { return std::wstring(); }, L""},
        {"RTF's own characters stay text",
         false,
         {L"{a}\\b \u00e9\U0001F600"},
         [](YOSRTFWriter& w) {
             return IwbWide(w.GetParagraphStart(L"left", L"false", L"none")) + run(w, L"{a}\\b \u00e9\U0001F600") +
                    IwbWide(w.GetParagraphEnd());
         },
         L"[{a}\\b \u00e9\U0001F600 000 a0 L0]|"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YOSIWBCounters counters;
        YDKPtr<YOSSVGText> text;
        text.Attach(new YOSSVGText(counters));
        // The list property comes from the element's extension here, not from a span, so it holds
        // for each paragraph of the text.
        if (c.list)
        {
            YDKPtr<YOSIWBElementExt> extension;
            extension.Attach(new YOSIWBElementExt());
            extension->SetListType(YDKString(L"list"));
            text->SetExtension(extension.Get());
        }
        EXPECT_EQ(c.list, text->IsList());
        for (const wchar_t* item : c.items)
            text->AddContent(Piece(item).Get());
        const YDKString rtf = text->GetRTF();
        YOSRTFWriter writer;
        writer.AddFont(L"Arial");
        // Built before the tables are asked for, because the body adds its colour to this writer;
        // the other order would miss it in the colour table.
        const std::wstring body = c.body(writer);
        const std::wstring golden = IwbWide(writer.GetDocumentStart()) + IwbWide(writer.GetFontTable()) +
                                    IwbWide(writer.GetColorTable()) + body + IwbWide(writer.GetDocumentEnd());
        EXPECT_EQ(golden, IwbWide(rtf)) << Narrow(IwbWide(rtf));
        EXPECT_EQ(std::wstring(c.runs), Runs(rtf)) << Narrow(IwbWide(rtf));
    }
}

TEST_F(IwbTextElementTest, TextsReadFromXml)
{
    // The first span has no size or fill, so it must take those of the textarea. The second has no
    // id, a size too small to use, and text on both sides of a break.
    const wchar_t kXml[] =
        L"<svg:textarea id=\"t7\" x=\"5\" y=\"6\" width=\"70\" height=\"80\" fill=\"#ff0000\" font-size=\"20\">"
        L"<svg:tspan id=\"s1\" font-weight=\"bold\"><![CDATA[C:\\temp \u00e9]]></svg:tspan>"
        L"<svg:tbreak/>"
        L"<svg:tspan font-size=\"0.00001\" text-decoration=\"underline\" text-align=\"end\">two<svg:tbreak/>three"
        L"</svg:tspan>"
        L"</svg:textarea>";
    YDKPtr<YOSXMLElement> root = ParseRoot(kXml);
    ASSERT_FALSE(root.IsNull());
    YOSIWBCounters counters;
    RecordingRegistrar registrar;
    YDKPtr<YOSIWBTSpanExt> listExt;
    listExt.Attach(new YOSIWBTSpanExt());
    listExt->SetListType(YDKString(L"list"));
    // Registered before the reading, which looks up extensions by kind and id: s1 for the span, t7
    // for the whole element.
    registrar.RegisterExtension(YOS_IWB_EXTENSION_TSPAN, YDKString(L"s1"), listExt.Get());
    YDKPtr<YOSIWBElementExt> elementExt;
    elementExt.Attach(new YOSIWBElementExt());
    elementExt->SetLocked(YDKString(L"true"));
    registrar.RegisterExtension(YOS_IWB_EXTENSION_ELEMENT, YDKString(L"t7"), elementExt.Get());

    YDKPtr<YOSSVGText> text = YOSIWBReadText(root.Get(), counters, &registrar);
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(L"t7", IwbWide(text->GetId()));
    EXPECT_FLOAT_EQ(70.0f, text->GetWidth());
    EXPECT_EQ(elementExt.Get(), text->GetExtension());
    // Two spans with the break between them; the break inside the second span is not counted at
    // this level.
    ASSERT_EQ(3u, text->GetContent().size());
    // The result is tested before use, since it is null for an item that is not a span.
    YOSSVGTSpan* first = YOSIWBAsSpan(text->GetContent()[0].Get());
    YOSSVGTSpan* second = YOSIWBAsSpan(text->GetContent()[2].Get());
    ASSERT_TRUE(first && second);
    // Inherited fill and size, own weight; the backslash is a backslash.
    EXPECT_EQ(L"s1", IwbWide(first->GetFileId()));
    EXPECT_EQ(L"s1", IwbWide(first->GetId()));
    EXPECT_EQ(listExt.Get(), first->GetExtension());
    EXPECT_EQ(L"C:\\temp \u00e9", IwbWide(first->GetText()));
    // The colour is normalised on reading: "#ff0000" comes back as "rgb(255,0,0)".
    EXPECT_EQ(L"rgb(255,0,0)", IwbWide(first->Style().GetFillColorText(false)));
    EXPECT_FLOAT_EQ(20.0f, first->Style().GetFontSize());
    EXPECT_EQ(L"bold", IwbWide(first->Style().GetFontWeight()));
    // The value 0.00001 is not taken as a size; the 20 of the textarea stays in force.
    EXPECT_FLOAT_EQ(20.0f, second->Style().GetFontSize());
    EXPECT_EQ(1, second->Style().GetDecoration());
    // The "end" of the file is "right" in the style, and alignment 1 in the runs below.
    EXPECT_EQ(L"right", IwbWide(second->Style().GetAlignment()));
    EXPECT_TRUE(IwbWide(second->GetFileId()).empty());
    EXPECT_EQ(L"C:\\temp \u00e9twothree", IwbWide(text->GetPlainText()));

    // Every text reaches the RTF, the text after a span's break too.
    const YDKString rtf = text->GetRTF();
    // The break inside the second span makes two paragraphs, both underlined and aligned to the
    // right. Only the first is a list item, through the extension of s1.
    EXPECT_EQ(L"[C:\\temp \u00e9 100 a0 L1]|[two 001 a1 L0]|[three 001 a1 L0]|", Runs(rtf)) << Narrow(IwbWide(rtf));

    // Written and read again: the same text and RTF.
    YDKPtr<YOSXMLElement> area = NewElement(L"svg:textarea");
    ASSERT_TRUE(text->Serialize(area.Get()));
    YOSIWBCounters again;
    // Read with new counters but the same registrar, so the extensions are found again by their
    // ids.
    YDKPtr<YOSSVGText> reread = YOSIWBReadText(area.Get(), again, &registrar);
    ASSERT_FALSE(reread.IsNull());
    EXPECT_EQ(IwbWide(text->GetPlainText()), IwbWide(reread->GetPlainText()));

    // Without an element there is no text, and a null registrar must not matter.
    EXPECT_TRUE(YOSIWBReadText(nullptr, counters, nullptr).IsNull());
}

TEST_F(IwbTextElementTest, DeepSpansAreFlattenedWithTheirText)
{
    const int kDepth = 200;
    std::wstring xml = L"<svg:textarea>";
    // Each level adds one letter, and after z it starts again at a: level 26 carries "a". The
    // letters show later whether a level was lost or put in the wrong order.
    for (int i = 0; i < kDepth; ++i)
        xml += L"<svg:tspan>" + std::wstring(1, static_cast<wchar_t>(L'a' + i % 26));
    // The break and "end" lie in the innermost span, far below the model's limit, so they test the
    // text after a flattened span's break as well.
    xml += L"<svg:tbreak/>end";
    for (int i = 0; i < kDepth; ++i)
        xml += L"</svg:tspan>";
    xml += L"</svg:textarea>";
    YDKPtr<YOSXMLElement> root = ParseRoot(xml.c_str());
    ASSERT_FALSE(root.IsNull());
    YOSIWBCounters counters;
    YDKPtr<YOSSVGText> text = YOSIWBReadText(root.Get(), counters, nullptr);
    ASSERT_FALSE(text.IsNull());
    std::wstring letters;
    for (int i = 0; i < kDepth; ++i)
        letters += static_cast<wchar_t>(L'a' + i % 26);
    EXPECT_EQ(letters + L"end", IwbWide(text->GetPlainText()));
    // The model is no deeper than the cap.
    int depth = 0;
    // Starts at the outermost span of the content and follows the first inner span on each level;
    // depth counts the spans on that way.
    YOSSVGTSpan* span = YOSIWBAsSpan(text->GetContent().at(0).Get());
    while (span != nullptr)
    {
        ++depth;
        YOSSVGTSpan* inner = nullptr;
        for (size_t i = 0; i < span->GetChildCount() && inner == nullptr; ++i)
            inner = YOSIWBAsSpan(span->GetChildAt(i));
        span = inner;
    }
    // Must be equal and not just below: the spans are nested as far as allowed, and only the rest
    // is flattened.
    EXPECT_EQ(YOSSVGTSpan::kMaxDepth, depth);
    // Nothing is lost on the way to RTF.
    std::vector<YOS_RTF_RUN> runs;
    // The break becomes a paragraph end, which carries no text, so the joined runs give the
    // letters and "end" without a gap.
    ASSERT_EQ(0, YOSReadRTFRuns(text->GetRTF(), &runs));
    std::wstring plain;
    for (const YOS_RTF_RUN& r : runs)
        plain += IwbWide(r.text);
    EXPECT_EQ(letters + L"end", plain);
}
} // namespace

namespace
{
TEST_F(IwbTextElementTest, TextsXmlCannotCarryStillSave)
{
    // A control character in a run and a font name, and a carriage return:
    // the document still writes, with what XML can hold.
    YOSIWBCounters counters;
    YDKPtr<YOSSVGText> text;
    text.Attach(new YOSSVGText(counters));
    RecordingRegistrar registrar;
    // \\'01 is a character that XML 1.0 does not allow, \\'0d is a carriage return, and \\'ff and
    // \\'fe are ordinary letters that must survive.
    ASSERT_TRUE(text->LoadRTF(YDKString(L"{{\\fonttbl{\\f0\\fnil\\fcharset0 A\\'01B;}}\\f0 x\\'01y\\'0dz\\'ff\\'fe}"),
                              counters, registrar));
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&document));
    YDKPtr<YOSXMLElement> area = NewElement(L"svg:textarea");
    // The area is put into a document so that it can be saved as text and parsed again; comparing
    // the tree in memory would not show a character the parser rejects.
    ASSERT_TRUE(document->AppendChild(area.Get()));
    ASSERT_TRUE(text->Serialize(area.Get()));
    YDKPtr<YOSString> xml;
    ASSERT_TRUE(document->SaveToString(&xml));
    YDKPtr<YOSXMLElement> root = ParseRoot(xml->GetBuffer());
    ASSERT_FALSE(root.IsNull());
    YDKPtr<YOSSVGText> reread = YOSIWBReadText(root.Get(), counters, nullptr);
    // The control character is gone, and the carriage return comes back as a line feed.
    EXPECT_EQ(L"xy\nz\u00ff\u00fe", IwbWide(reread->GetPlainText()));
    // The outer style span is the element's again.
    YOSSVGTSpan* run = YOSIWBAsSpan(reread->GetContent().at(0).Get());
    ASSERT_NE(nullptr, run);
    // The font name loses its control character as well, and the letters around it close up.
    EXPECT_EQ(L"AB", IwbWide(run->Style().GetFontFamily()));
}
} // namespace
