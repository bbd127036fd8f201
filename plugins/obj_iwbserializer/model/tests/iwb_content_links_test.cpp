// Reading content.xml through a recording sink: inheritance from "svg:g",
// points, the switch's choice, links on elements and texts, page links
// resolved after the last page, and progress.
#include <string>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSIWBContentReader.h"
#include "YOSSVGGroup.h"
#include "YOSSVGMedia.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"

namespace
{
// Converted elements get the numbers 1, 2, ...; the calls become one text.
class NumberingSink : public YOSIWBElementSink
{
public:
    // Returning false asks the reader to stop. Pages are counted from 1, so the default stopAt of
    // 0 never matches and the read runs to its end.
    bool Progress(int32_t current, int32_t total) override
    {
        calls += L"p" + std::to_wstring(current) + L"/" + std::to_wstring(total);
        return current != stopAt;
    }
    void PageBegun(YOSSVGPage* page) override { calls += L"[" + IwbWide(page->GetId()); }
    // Writes " id=number" for a converted element, " id:g" for a grouped one and " id:k" for one
    // that is kept. The numbers run on over all pages, which lets the later link entries be
    // matched to their elements.
    int32_t ElementFinished(YOSIWBObject* object, YOSIWBFinish how) override
    {
        const std::wstring id = IwbWide(static_cast<YOSSVGElement*>(object)->GetId());
        if (how == YOSIWBFinish::Convert)
        {
            calls += L" " + id + L"=" + std::to_wstring(++last);
            return last;
        }
        calls += L" " + id + (how == YOSIWBFinish::Grouped ? L":g" : L":k");
        return 0;
    }
    // The conditional picks the counter itself, not its value, so the increment lands in one of
    // the two fields.
    void GroupStep(YOSSVGPage*, bool allMembers) override { ++(allMembers ? steps : finalSteps); }
    void LinkAction(int32_t native, YOSIWBLinkAction action, const std::wstring& target) override
    {
        // Sound gives S and Hyperlink H; whatever else arrives is recorded as F.
        const wchar_t* kind = action == YOSIWBLinkAction::Sound ? L"S" : action == YOSIWBLinkAction::Hyperlink ? L"H" : L"F";
        calls += L" " + std::to_wstring(native) + kind + L" " + target;
    }
    void PageEnded(YOSSVGPage*) override { calls += L"]"; }

    std::wstring calls;
    int32_t last = 0;
    int steps = 0;
    int finalSteps = 0;
    int32_t stopAt = 0;
};

class IwbContentLinksTest : public IwbModelTest
{
protected:
    // Reads <iwb><svg:svg>body</svg:svg>records</iwb>.
    bool Read(const std::wstring& body, const std::wstring& records = L"", int32_t stopAt = 0)
    {
        // The prefixes are used without being declared, so these tests also need a parser that
        // lets that pass. Records follow the drawing, outside svg:svg.
        const std::wstring xml = L"<iwb><svg:svg viewbox=\"0 0 800 600\">" + body + L"</svg:svg>" + records + L"</iwb>";
        YDKPtr<YOSXMLDocument> parsed;
        YDKPtr<YOSXMLElement> root;
        if (!YDKStringToXML(xml.c_str(), &parsed) || parsed.IsNull() || !parsed->GetDocumentElement(&root))
            return false;
        // Each call replaces the document, sink and report, so a test can read several times
        // without old results leaking in. Pointers taken from Page before the call must not be
        // used after it.
        document.Attach(new YOSIWBDocument());
        sink = NumberingSink();
        sink.stopAt = stopAt;
        report = YOSIWBReadReport();
        return YOSIWBReadContent(root.Get(), *document, &sink, &report);
    }
    // Valid only after a Read that returned true, since before the first one there is no document.
    YOSSVGPage* Page(size_t index) { return document->GetSVGDocument()->GetPageSet()->GetPageAt(index); }

    YDKPtr<YOSIWBDocument> document;
    NumberingSink sink;
    YOSIWBReadReport report;
};

TEST_F(IwbContentLinksTest, ElementsInheritFromTheirGroup)
{
    // The rectangle "zero" writes a width of 0 and "none" writes no width at all. The checks below
    // show the difference: the written 0 takes the group's 3, the absent width does not.
    ASSERT_TRUE(Read(L"<svg:g fill=\"red\" stroke-width=\"3\" stroke=\"blue\" transform=\"rotate(30)\">"
                     L"<svg:rect id=\"zero\" stroke-width=\"0\"/><svg:rect id=\"none\"/>"
                     L"<svg:g stroke-dasharray=\"4,4\" fill=\"#00ff00\"><svg:circle id=\"c\" r=\"2\" stroke-width=\"0\"/>"
                     L"<svg:polyline id=\"p\" points=\"0,0 1,1  2,2\"/></svg:g>"
                     L"<svg:image id=\"i\" xlink:href=\"images/image1.png\" fill-opacity=\"0.5\"/>"
                     L"<svg:line id=\"l\" fill=\"blue\" x2=\"5\"/></svg:g>"));
    YOSSVGPage* page = Page(0);
    ASSERT_NE(nullptr, page);
    YDKPtr<YOSIWBObject> found;
    // The result is borrowed from "found", which the next call releases and fills anew. A group
    // whose children are looked up afterwards therefore gets a holder of its own.
    auto child = [&](YOSSVGContainer* container, const wchar_t* id) {
        found.Release();
        EXPECT_TRUE(container->FindChild(YDKString(id), &found)) << std::wstring(id);
        return found.Get();
    };
    auto* outer = static_cast<YOSSVGGroup*>(child(page, L"g0"));
    ASSERT_NE(nullptr, outer);
    YDKPtr<YOSIWBObject> keep(outer);
    auto* zero = static_cast<YOSSVGRectangle*>(child(outer, L"zero"));
    EXPECT_EQ(0xFFFF0000u, zero->GetFillColor());
    EXPECT_FLOAT_EQ(3.0f, zero->GetStrokeWidth());
    EXPECT_NEAR(30.0f, zero->GetRotation(), 0.01f);
    auto* none = static_cast<YOSSVGRectangle*>(child(outer, L"none"));
    EXPECT_NE(3.0f, none->GetStrokeWidth());
    auto* inner = static_cast<YOSSVGGroup*>(child(outer, L"g1"));
    ASSERT_NE(nullptr, inner);
    YDKPtr<YOSIWBObject> keepInner(inner);
    // The inner group passes on its own fill and the outer width.
    auto* circle = static_cast<YOSSVGCircle*>(child(inner, L"c"));
    // Two levels meet here: the inner group's own fill replaces the outer red, while the circle's
    // width of 0 is filled with the 3 from the outer group.
    EXPECT_EQ(0xFF00FF00u, circle->GetFillColor());
    EXPECT_FLOAT_EQ(3.0f, circle->GetStrokeWidth());
    // A polyline's points split at runs of blanks; groups pass on their
    // dash arrays.
    auto* polyline = static_cast<YOSSVGPolyline*>(child(inner, L"p"));
    // The points are "0,0 1,1  2,2" with two blanks before the last pair; splitting at each single
    // blank would yield an empty fourth piece.
    EXPECT_EQ(3u, polyline->GetPointCount());
    EXPECT_NE(0, polyline->GetLineStyle());
    // Images take only the transform.
    auto* image = static_cast<YOSSVGImage*>(child(outer, L"i"));
    EXPECT_NEAR(30.0f, image->GetRotation(), 0.01f);
    // An opacity of 0.5 times 255 is 127.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(127, image->GetFillAlpha());
    auto* line = static_cast<YOSSVGLine*>(child(outer, L"l"));
    EXPECT_FLOAT_EQ(5.0f, line->GetEnd().x);
    // The text before the bracket is the progress entry. Neither group appears in the rest, only
    // the six elements, numbered in document order across both levels.
    EXPECT_EQ(L"[page0 zero=1 none=2 c=3 p=4 i=5 l=6]", sink.calls.substr(sink.calls.find(L'[')));
    // One page brings exactly one step for all members and one final step.
    EXPECT_EQ(1, sink.steps);
    EXPECT_EQ(1, sink.finalSteps);
}

TEST_F(IwbContentLinksTest, SwitchesLinksAndPageLinks)
{
    struct
    {
        const wchar_t* name;
        std::wstring body;
        // The records stand after the drawing in the text, yet the case with the group expects
        // "r:g" when the rectangle is finished. The reader therefore has to know the groups before
        // it hands over elements.
        std::wstring records;
        const wchar_t* calls;
        // A link whose target is neither a page nor an element on one adds one here and leaves no
        // page action in the calls.
        int unresolved;
    } cases[] = {
        {L"the switch picks the image; the video stays in the model",
         L"<svg:switch><svg:image id=\"i\" xlink:href=\"images/image1.png\"/>"
         L"<svg:video id=\"v\" xlink:href=\"videos/video1.mpg\"/></svg:switch>",
         L"", L"p1/1[page0 i=1 v:k]", 0},
        {L"a grouped switch child gives nothing: the next one is chosen",
         L"<svg:switch><svg:rect id=\"r\"/><svg:rect id=\"s\"/></svg:switch>",
         L"<iwb:group><iwb:element ref=\"r\"/></iwb:group>", L"p1/1[page0 r:g s=1]", 0},
        {L"page links resolve after the last page, an unresolvable one is skipped",
         L"<svg:pageset><svg:page id=\"one\"><svg:a xlink:href=\"#nowhere\"><svg:rect id=\"a\"/></svg:a>"
         L"<svg:a xlink:href=\"#two\"><svg:rect id=\"b\"/><svg:circle id=\"c\"/></svg:a></svg:page>"
         L"<svg:page id=\"two\"><svg:a xlink:href=\"#one\"><svg:rect id=\"d\"/></svg:a></svg:page>"
         L"</svg:pageset>",
         L"", L"p1/2[one a=1 b=2 c=3]p2/2[two d=4] 2H page://1 3H page://1 4H page://0", 1},
        {L"a page link to an element's id finds the page that holds it",
         L"<svg:pageset><svg:page id=\"one\"><svg:a xlink:href=\"#target\"><svg:rect id=\"a\"/></svg:a></svg:page>"
         L"<svg:page id=\"two\"/><svg:page id=\"three\"><svg:circle id=\"target\"/></svg:page></svg:pageset>",
         L"", L"p1/3[one a=1]p2/3[two]p3/3[three target=2] 1H page://2", 0},
        {L"sounds, addresses and files",
         L"<svg:a xlink:href=\"audio/ding.wav\"><svg:rect id=\"s\"/></svg:a>"
         L"<svg:a xlink:href=\"http://www.example.org/a/b\"><svg:rect id=\"w\"/></svg:a>"
         L"<svg:a id=\"x\" xlink:href=\"C:/docs/a.doc\"><svg:rect id=\"e\"/></svg:a>"
         L"<svg:a id=\"y\" xlink:href=\"a.doc\"><svg:rect id=\"f\"/></svg:a>"
         L"<svg:a xlink:href=\"files/sheet.pdf\"><svg:rect id=\"i\"/></svg:a>",
         L"<iwb:link ref=\"x\" file=\"external\"/><iwb:link ref=\"y\" file=\"external\"/>",
         L"p1/1[page0 s=1 1S audio/ding.wav w=2 2H http://www.example.org/a/b e=3 3H file://C:\\docs\\a.doc "
         L"f=4 4H file://./a.doc i=5 5F files\\sheet.pdf]",
         0},
        {L"a text's link: its text is a piece, the action the text's",
         L"<svg:textarea id=\"t\"><svg:tspan>Go </svg:tspan><svg:a xlink:href=\"#page0\">here</svg:a></svg:textarea>"
         L"<svg:text id=\"u\"><svg:a xlink:href=\"www.example.org\">site</svg:a></svg:text>",
         L"", L"p1/1[page0 t=1 1H #page0 u=2 2H www.example.org] 1H page://0", 0},
        {L"a page set without pages", L"<svg:pageset/>", L"", L"", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A case that cannot be read ends the test here, since there would be no fresh result to
        // compare; differing results below are only recorded, and the next case still runs.
        ASSERT_TRUE(Read(c.body, c.records));
        EXPECT_EQ(c.calls, sink.calls);
        EXPECT_EQ(c.unresolved, report.unresolvedLinks);
    }
    // The text's link text is part of the text.
    ASSERT_TRUE(Read(L"<svg:textarea id=\"t\"><svg:tspan>Go </svg:tspan><svg:a xlink:href=\"#page0\">here</svg:a>"
                     L"</svg:textarea>"));
    auto* text = static_cast<YOSSVGText*>(Page(0)->GetChildAt(0));
    EXPECT_EQ(L"Go here", IwbWide(text->GetPlainText()));
    // Switch contents stay in the model for writing back.
    ASSERT_TRUE(Read(L"<svg:switch><svg:image id=\"i\"/><svg:video id=\"v\"/></svg:switch>"));
    // The sink is offered a choice between the children, but the model must keep both, or writing
    // the document again would lose one.
    EXPECT_EQ(2u, static_cast<YOSSVGContainer*>(Page(0)->GetChildAt(0))->GetChildCount());
}

TEST_F(IwbContentLinksTest, ASinkThatStopsAtAPageEndsTheReadThere)
{
    const std::wstring pages = L"<svg:pageset><svg:page id=\"one\"><svg:a xlink:href=\"#two\"><svg:rect id=\"a\"/></svg:a>"
                               L"</svg:page><svg:page id=\"two\"><svg:rect id=\"b\"/></svg:page>"
                               L"<svg:page id=\"three\"/></svg:pageset><svg:unknown/>";
    // Progress for page 2 answers false before that page begins, so the calls end with "p2/3" and
    // no bracket. Stopping is not a failure: the read still returns true and only the report
    // tells.
    ASSERT_TRUE(Read(pages, L"", 2));
    EXPECT_TRUE(report.stopped);
    // No page after the stop, and no page link resolved.
    EXPECT_EQ(L"p1/3[one a=1]p2/3", sink.calls);
    ASSERT_TRUE(Read(pages));
    EXPECT_FALSE(report.stopped);
    // The unknown element stands beside the page set, not on a page, and so does not count.
    EXPECT_EQ(0, report.unknownElements) << "only content is counted";
    ASSERT_TRUE(Read(L"<svg:page><svg:desc>about</svg:desc><svg:rect/><svg:title/></svg:page>", L"", 0));
    // On the page itself svg:desc and svg:title are counted, and svg:rect is known, which makes
    // two.
    EXPECT_EQ(2, report.unknownElements);
}
} // namespace
