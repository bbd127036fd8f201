// Reading content.xml into the model: our own files back into the same
// model, another writer's dialect, what is no document, and deep nesting.
#include <string>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSIWBContentReader.h"
#include "YOSSVGGroup.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"

namespace
{
// Builds iwb trees, either by serializing a model or from hand-written XML, runs YOSIWBReadContent
// over them and checks the resulting model, the return value and the read report. The sink turns
// the reader's callbacks into one string, so page nesting and finish kinds can be compared in a
// single expectation. Parse supplies the root element that each read starts from. Dump gives the
// comparable view of a model, which holds page ids, background kinds and child ids but no
// geometry, colours or text.
class RecordingSink : public YOSIWBElementSink
{
public:
    void PageBegun(YOSSVGPage* page) override { calls += L"[" + IwbWide(page->GetId()); }
    // The element itself is ignored, so only the order and the kind of the finishes are recorded.
    // A finish other than Grouped is written as e.
    int32_t ElementFinished(YOSIWBObject*, YOSIWBFinish how) override
    {
        calls += how == YOSIWBFinish::Grouped ? L" g" : L" e";
        return 0;
    }
    void PageEnded(YOSSVGPage*) override { calls += L"]"; }
    std::wstring calls;
};

class IwbContentReaderTest : public IwbModelTest
{
protected:
    // The root stays null when the text does not parse.
    YDKPtr<YOSXMLElement> Parse(const wchar_t* xml)
    {
        YDKPtr<YOSXMLElement> root;
        if (YDKStringToXML(xml, &m_document) && !m_document.IsNull())
            m_document->GetDocumentElement(&root);
        return root;
    }

    // Pages and their children as ids and kinds.
    static std::wstring Dump(YOSIWBDocument& document)
    {
        std::wstring out;
        YOSSVGPageSet* pages = document.GetSVGDocument()->GetPageSet();
        for (size_t i = 0; i < pages->GetPageCount(); ++i)
        {
            YOSSVGPage* page = pages->GetPageAt(i);
            // A page with id page0, background kind 1 and the children rect0 and text0 gives "page
            // page0 bg1: rect0 text0;".
            out += L"page " + IwbWide(page->GetId()) + L" bg" + std::to_wstring(page->GetBackgroundKind()) + L":";
            for (uint32_t c = 0; c < page->GetChildCount(); ++c)
                out += L" " + IwbWide(page->GetChildIdAt(c));
            out += L";";
        }
        return out;
    }

    // Keeps the document of the latest Parse beyond the call that made it.
    YDKPtr<YOSXMLDocument> m_document;
};

// A model is written, parsed and read into an empty one, and both must then give the same Dump.
// What a Dump leaves out, such as the width and the text, is checked separately.
TEST_F(IwbContentReaderTest, OwnDocumentsReadBackIntoTheSameModel)
{
    YDKPtr<YOSIWBDocument> written;
    written.Attach(new YOSIWBDocument());
    // The objects take their ids from these counters, which run on across both pages. So rect0 and
    // polyline0 are on page0, and page1 gets higher numbers.
    YOSIWBCounters& counters = written->Counters();
    written->GrowSize(1024.0f, 768.0f);
    for (int p = 0; p < 2; ++p)
    {
        YDKPtr<YOSSVGPage> page;
        page.Attach(new YOSSVGPage(counters));
        written->AddPage(page.Get());
        YDKPtr<YOSSVGRectangle> rect;
        rect.Attach(new YOSSVGRectangle(counters, 1, 2, 3, 4));
        rect->SetStroke(2.0f, 0xFF102030u);
        page->AddChild(rect.Get());
        YDKPtr<YOSSVGPolyline> line;
        line.Attach(new YOSSVGPolyline(counters, {{0, 0}, {5, 5}}));
        line->SetStroke(3.0f, 0x80FF0000u);
        page->AddChild(line.Get());
        YDKPtr<YOSSVGText> text;
        text.Attach(new YOSSVGText(counters, 0, 0, 50, 20));
        ASSERT_TRUE(text->LoadRTF(YDKString(L"{\\b bold\\b0  plain\\par}"), counters, *written));
        page->AddChild(text.Get());
    }
    YDKPtr<YOSIWBGroup> group;
    group.Attach(new YOSIWBGroup());
    // Both members are on page0, so the read must report grouped finishes there and none on page1.
    group->AddMember(L"rect0");
    group->AddMember(L"polyline0");
    written->AddGroup(group.Get());
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&document));
    YDKPtr<YOSXMLElement> root = NewElement(L"iwb");
    ASSERT_TRUE(document->AppendChild(root.Get()));
    ASSERT_EQ(1, written->Serialize(root.Get()));
    YDKPtr<YOSString> xml;
    ASSERT_TRUE(document->SaveToString(&xml));

    // The tree goes through its saved text, so the reader works on what the parser makes of it and
    // not on the nodes the writer built.
    YDKPtr<YOSXMLElement> parsed = Parse(xml->GetBuffer());
    ASSERT_FALSE(parsed.IsNull());
    YDKPtr<YOSIWBDocument> read;
    read.Attach(new YOSIWBDocument());
    RecordingSink sink;
    ASSERT_TRUE(YOSIWBReadContent(parsed.Get(), *read, &sink, nullptr));
    EXPECT_EQ(Dump(*written), Dump(*read));
    // On page0 the rectangle and the line are group members (g g) and the text is not (e). On
    // page1 all three children finish as e.
    EXPECT_EQ(L"[page0 g g e][page1 e e e]", sink.calls);
    EXPECT_FLOAT_EQ(1024.0f, read->GetSVGDocument()->GetWidth());
    // Index 2 is the text, added after the rectangle and the line. A static_cast checks nothing,
    // so the type id is asserted before the text is read.
    YOSSVGText* text = static_cast<YOSSVGText*>(read->GetSVGDocument()->GetPageSet()->GetPageAt(1)->GetChildAt(2));
    ASSERT_TRUE(YOSIsEqualId(*text->GetTypeId(), IID_YOSSVGText));
    // The comparison begins at the first "bold" and ignores what stands before it. The rest must
    // match to the end, so a trailing break would fail.
    EXPECT_EQ(L"bold plain", IwbWide(text->GetPlainText()).substr(IwbWide(text->GetPlainText()).find(L"bold")));

    // Written again and read again, the text no longer changes (the first
    // trip writes "start" as "left" and the group members' own records).
    auto rewrite = [&](YOSIWBDocument& model) {
        YDKPtr<YOSXMLDocument> out;
        g_oXMLFactory->CreateDocument(&out);
        YDKPtr<YOSXMLElement> top = NewElement(L"iwb");
        out->AppendChild(top.Get());
        // EXPECT is used here because a failing ASSERT returns without a value, which does not
        // compile in a lambda that returns a string.
        EXPECT_EQ(1, model.Serialize(top.Get()));
        YDKPtr<YOSString> text;
        EXPECT_TRUE(out->SaveToString(&text));
        return std::wstring(text->GetBuffer());
    };
    const std::wstring second = rewrite(*read);
    YDKPtr<YOSXMLElement> parsedAgain = Parse(second.c_str());
    YDKPtr<YOSIWBDocument> readAgain;
    readAgain.Attach(new YOSIWBDocument());
    // Sink and report are both optional, and the read succeeds without them.
    ASSERT_TRUE(YOSIWBReadContent(parsedAgain.Get(), *readAgain, nullptr, nullptr));
    EXPECT_EQ(second, rewrite(*readAgain));
}

// Here the iwb elements have no prefix, the SVG ones use "s" and the attribute is spelled viewBox,
// while our own writer uses "svg:" and viewbox. The read therefore cannot depend on the literal
// prefix.
TEST_F(IwbContentReaderTest, OtherWritersDialectIsReadWhole)
{
    std::wstring xml = L"<iwb xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\" xmlns:s=\"http://www.w3.org/2000/svg\" "
                       L"version=\"1.0\"><s:svg viewBox=\"0 0 800 600\"><s:pageset>";
    // All twelve pages share the id 0, and their rectangles share one id as well; only the t and p
    // ids differ. A reader that dropped or joined pages by id would fail the page count below.
    for (int p = 0; p < 12; ++p)
        xml += L"<s:page id=\"0\"><s:rect id=\"backgroundColor0_0\" x=\"0\" y=\"0\" width=\"800\" height=\"600\" "
               L"fill=\"#ff0000\"/><s:textarea id=\"t" + std::to_wstring(p) +
               L"\"><s:tspan><![CDATA[line]]></s:tspan><s:tbreak/><s:tspan><![CDATA[two]]></s:tspan></s:textarea>"
               L"<s:polyline id=\"p" + std::to_wstring(p) + L"\" points=\"0,0 1,1\" stroke=\"#00ff00\"/></s:page>";
    // The background record comes twice, and the repeat is counted once in extensions.merged. The
    // records stand after the pages they describe, and one record has to reach the rectangles of
    // all twelve pages.
    xml += L"</s:pageset></s:svg>"
           L"<element ref=\"backgroundColor0_0\" background=\"true\" locked=\"true\"/>"
           L"<element ref=\"backgroundColor0_0\" background=\"true\" locked=\"true\"/>"
           L"<group><element ref=\"t3\"/><element ref=\"p3\"/></group>"
           L"<element ref=\"p11\" locked=\"true\"/></iwb>";
    YDKPtr<YOSXMLElement> root = Parse(xml.c_str());
    ASSERT_FALSE(root.IsNull());
    YDKPtr<YOSIWBDocument> document;
    document.Attach(new YOSIWBDocument());
    RecordingSink sink;
    YOSIWBReadReport report;
    ASSERT_TRUE(YOSIWBReadContent(root.Get(), *document, &sink, &report));
    EXPECT_EQ(1, report.extensions.merged);
    YOSSVGPageSet* pages = document->GetSVGDocument()->GetPageSet();
    ASSERT_EQ(12u, pages->GetPageCount());
    for (size_t i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        YOSSVGPage* page = pages->GetPageAt(i);
        // The fill #ff0000 of the rectangle marked as background becomes the page colour with full
        // alpha, 0xFFFF0000. The rectangle also stays a child, so the count below is 3 and not 2.
        EXPECT_EQ(1, page->GetBackgroundKind());
        EXPECT_EQ(0xFFFF0000u, page->GetBackgroundColor());
        ASSERT_EQ(3u, page->GetChildCount());
        auto* rect = static_cast<YOSSVGElement*>(page->GetChildAt(0));
        EXPECT_EQ(1, rect->IsLocked());
        auto* text = static_cast<YOSSVGText*>(page->GetChildAt(1));
        // The break between the two spans adds nothing to the plain text, so "line" and "two" join
        // directly.
        EXPECT_EQ(L"linetwo", IwbWide(text->GetPlainText()));
    }
    EXPECT_FLOAT_EQ(800.0f, document->GetSVGDocument()->GetWidth());
    EXPECT_EQ(1, static_cast<YOSSVGElement*>(pages->GetPageAt(11)->GetChildAt(2))->IsLocked());
    // Only the page with t3 and p3 has group members: its rectangle finishes as e, its text and
    // line as g. As every page has the id 0, the pattern is searched for in the whole record.
    EXPECT_NE(std::wstring::npos, sink.calls.find(L"[0 e g g]"));
}

TEST_F(IwbContentReaderTest, NoDocumentAndDeepNesting)
{
    YDKPtr<YOSIWBDocument> document;
    document.Attach(new YOSIWBDocument());
    // The first text has an svg element under the wrong root, the second has the right root but no
    // "svg:svg". Both parse, although the prefix is not declared, so it is the read that fails.
    for (const wchar_t* xml : {L"<other><svg:svg/></other>", L"<iwb><svg:g/></iwb>"})
    {
        YDKPtr<YOSXMLElement> root = Parse(xml);
        ASSERT_FALSE(root.IsNull());
        EXPECT_FALSE(YOSIWBReadContent(root.Get(), *document, nullptr, nullptr));
    }
    EXPECT_FALSE(YOSIWBReadContent(nullptr, *document, nullptr, nullptr));

    // No page set and no page: the elements under "svg:svg" are one page.
    std::wstring xml = L"<iwb><svg:svg>";
    // A hundred nested groups go past the reader's depth limit. That is counted once in tooDeep,
    // and the read as a whole still succeeds.
    for (int i = 0; i < 100; ++i)
        xml += L"<svg:g>";
    xml += L"<svg:rect id=\"deep\"/>";
    for (int i = 0; i < 100; ++i)
        xml += L"</svg:g>";
    xml += L"<svg:rect id=\"top\" width=\"5\"/></svg:svg></iwb>";
    YDKPtr<YOSXMLElement> root = Parse(xml.c_str());
    ASSERT_FALSE(root.IsNull());
    YDKPtr<YOSIWBDocument> read;
    read.Attach(new YOSIWBDocument());
    YOSIWBReadReport report;
    ASSERT_TRUE(YOSIWBReadContent(root.Get(), *read, nullptr, &report));
    EXPECT_EQ(1, report.tooDeep);
    YOSSVGPageSet* pages = read->GetSVGDocument()->GetPageSet();
    ASSERT_EQ(1u, pages->GetPageCount());
    // The two children are the outermost group and the rectangle "top", so reading goes on with
    // the next sibling after the branch that was too deep.
    EXPECT_EQ(2u, pages->GetPageAt(0)->GetChildCount());
    EXPECT_EQ(L"top", IwbWide(pages->GetPageAt(0)->GetChildIdAt(1)));
}
} // namespace
