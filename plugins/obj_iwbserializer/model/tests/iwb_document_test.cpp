// The interchange document: the SVG document's size and view box, groups,
// extension records by id, and the content.xml tree it writes.
#include <string>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSIWBDocument.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"
#include "YOSSystemImpl.h"

namespace
{
// Builds YOSSVGDocument and YOSIWBDocument objects in memory and checks their sizes, view boxes,
// record lookup, groups and written tree. Objects take their ids from the counters of their
// document, so a fixed creation order gives ids that the expected text can spell out. Pages,
// records and groups are handed to the document first; Serialize then writes them into a root
// element that the test supplies. Each test runs with its own system object in a global.
class IwbDocumentTest : public IwbModelTest
{
protected:
    void SetUp() override
    {
        IwbModelTest::SetUp();
        g_oSystem.Attach(new YOSSystemImpl());
    }
    // Releases in the reverse order of SetUp, so the system object lives entirely within the base
    // fixture's set-up and tear-down.
    void TearDown() override
    {
        g_oSystem.Release();
        IwbModelTest::TearDown();
    }

};

TEST_F(IwbDocumentTest, SizesAndViewBoxes)
{
    struct Case
    {
        float width, height;
        const char* viewbox;
    };
    // Fractions are cut and not rounded: 1024.6 by 768.2 gives 1024 768. A size of -5 by -5 falls
    // back to 800 600, but -0.5 is cut to 0 and written as 0, so not every negative value brings
    // the fallback.
    const Case cases[] = {{1024.6f, 768.2f, "0 0 1024 768"}, {-5.0f, -5.0f, "0 0 800 600"}, {-0.5f, 10.0f, "0 0 0 10"}};
    for (const Case& c : cases)
    {
        YDKPtr<YOSSVGDocument> svg;
        svg.Attach(new YOSSVGDocument(true));
        svg->GrowSize(c.width, c.height);
        YDKPtr<YOSXMLElement> node = NewElement(L"svg:svg");
        EXPECT_EQ(1, svg->Serialize(node.Get()));
        // The page set is written even when it holds no page.
        EXPECT_EQ(std::string("<svg:svg viewbox=\"") + c.viewbox + "\"><svg:pageset/></svg:svg>", Tree(node.Get()));
    }

    YDKPtr<YOSSVGDocument> svg;
    svg.Attach(new YOSSVGDocument(false));
    // On a document without a size, the view box sets both size and origin. The origin is the
    // negated corner: 10 20 becomes -10 -20.
    svg->SetViewBox(L"10 20 640 480");
    EXPECT_FLOAT_EQ(640.0f, svg->GetWidth());
    EXPECT_FLOAT_EQ(480.0f, svg->GetHeight());
    EXPECT_FLOAT_EQ(-10.0f, svg->GetOriginX());
    EXPECT_FLOAT_EQ(-20.0f, svg->GetOriginY());
    // Three numbers are no view box, and the origin set before stays.
    svg->SetViewBox(L"1 2 3");
    EXPECT_FLOAT_EQ(-10.0f, svg->GetOriginX());
    YDKPtr<YOSSVGDocument> sized;
    sized.Attach(new YOSSVGDocument(false));
    // A size set beforehand wins over the one in the view box, 800 over 640, but the origin is
    // still taken from the box.
    sized->GrowSize(800.0f, 600.0f);
    sized->SetViewBox(L"10 20 640 480");
    EXPECT_FLOAT_EQ(800.0f, sized->GetWidth());
    EXPECT_FLOAT_EQ(-20.0f, sized->GetOriginY());
    YDKPtr<YOSSVGDocument> grown;
    grown.Attach(new YOSSVGDocument(false));
    // Width and height grow separately: 400 by 100 followed by 300 by 200 gives 400 by 200, the
    // larger of each.
    grown->GrowSize(400.0f, 100.0f);
    grown->GrowSize(300.0f, 200.0f);
    EXPECT_FLOAT_EQ(400.0f, grown->GetWidth());
    EXPECT_FLOAT_EQ(200.0f, grown->GetHeight());
    // A lookup that finds no page answers -1; this document has none.
    EXPECT_EQ(-1, grown->GetPageNumber(L"#page0"));
    EXPECT_FALSE(grown->AddPage(nullptr));
}

TEST_F(IwbDocumentTest, ExtensionsByIdAndKind)
{
    YDKPtr<YOSIWBDocument> document;
    document.Attach(new YOSIWBDocument());
    YDKPtr<YOSIWBElementExt> first, second;
    first.Attach(new YOSIWBElementExt());
    first->SetRef(L"r1");
    first->SetLocked(L"true");
    first->SetBackground(L"false");
    second.Attach(new YOSIWBElementExt());
    second->SetRef(L"r1");
    second->SetBackground(L"true");
    EXPECT_TRUE(document->AddExtension(YOSIWBDocument::kElement, L"r1", first.Get()));
    // False means that no new record was stored, but the values are not lost: they are merged into
    // the first record. Its background turns from false to true below, and its locked value stays
    // 1.
    EXPECT_FALSE(document->AddExtension(YOSIWBDocument::kElement, L"r1", second.Get()));
    YDKPtr<YOSIWBSvgExtension> found = document->FindExtension(YOSIWBDocument::kElement, L"r1");
    // The pointers are equal, so the document hands out the very record it was given and not a
    // copy.
    ASSERT_EQ(first.Get(), found.Get());
    EXPECT_EQ(1, first->locked);
    EXPECT_EQ(1, first->background);

    YDKPtr<YOSIWBTSpanExt> span, again;
    span.Attach(new YOSIWBTSpanExt());
    again.Attach(new YOSIWBTSpanExt());
    EXPECT_TRUE(document->AddExtension(YOSIWBDocument::kTSpan, L"t", span.Get()));
    // A second span record under the same id is turned away too, and the first remains the one
    // found.
    EXPECT_FALSE(document->AddExtension(YOSIWBDocument::kTSpan, L"t", again.Get()));
    EXPECT_EQ(span.Get(), document->FindExtension(YOSIWBDocument::kTSpan, L"t").Get());
    EXPECT_FALSE(document->AddExtension(2, L"t", span.Get()));
    // The wrong record for a kind is refused.
    EXPECT_FALSE(document->AddExtension(YOSIWBDocument::kElement, L"x", span.Get()));
    // Ids are kept apart by kind: "t" is known as a span record but not as a link.
    EXPECT_TRUE(document->FindExtension(YOSIWBDocument::kLink, L"t").IsNull());

    YDKPtr<YOSIWBGroup> group;
    group.Attach(new YOSIWBGroup());
    group->AddMember(L"a");
    // Filling a group does not register it. The document knows of it only after AddGroup.
    EXPECT_FALSE(document->HasGroups());
    EXPECT_FALSE(document->AddGroup(nullptr));
    EXPECT_TRUE(document->AddGroup(group.Get()));
    EXPECT_TRUE(document->IsInGroup(L"a"));
    EXPECT_FALSE(document->IsInGroup(L"b"));
}

// Builds one page with a rectangle, a list text, an element record and two groups, and compares
// the whole written tree as one string.
TEST_F(IwbDocumentTest, WritesTheContentTree)
{
    YDKPtr<YOSIWBDocument> document;
    document.Attach(new YOSIWBDocument());
    YOSIWBCounters& counters = document->Counters();
    document->GrowSize(1024.0f, 768.0f);
    YDKPtr<YOSSVGPage> page;
    page.Attach(new YOSSVGPage(counters));
    // The page is added while still empty. The document holds this same object, so children added
    // to it later are written too.
    ASSERT_TRUE(document->AddPage(page.Get()));
    YDKPtr<YOSSVGRectangle> rect;
    rect.Attach(new YOSSVGRectangle(counters, 0, 0, 10, 10));
    page->AddChild(rect.Get());
    YDKPtr<YOSSVGText> text;
    text.Attach(new YOSSVGText(counters, 0, 0, 100, 50));
    // The text's list extension goes to the document.
    ASSERT_TRUE(text->LoadRTF(YDKString(L"{\\pn item\\par}"), counters, *document));
    page->AddChild(text.Get());
    YDKPtr<YOSIWBElementExt> locked;
    locked.Attach(new YOSIWBElementExt());
    // The record has to carry its ref itself. The id passed to AddExtension is only the lookup key
    // and does not stand in for a ref, as the bare record at the end of this test shows.
    locked->SetRef(rect->GetId());
    locked->SetLocked(L"true");
    document->AddExtension(YOSIWBDocument::kElement, rect->GetId(), locked.Get());
    YDKPtr<YOSIWBGroup> group, empty;
    group.Attach(new YOSIWBGroup());
    group->AddMember(rect->GetId());
    // Empty member ids are left out of the written group. The group made of nothing else is not
    // written at all, so only one iwb:group appears although two are added.
    group->AddMember(L"");
    group->AddMember(text->GetId());
    empty.Attach(new YOSIWBGroup());
    empty->AddMember(L"");
    document->AddGroup(empty.Get());
    document->AddGroup(group.Get());
    EXPECT_EQ(L"page0", IwbWide(document->GetLastPageId()));
    // The id names a child and not a page; the answer is the index of the page that holds it.
    EXPECT_EQ(0, document->GetPageNumber(L"#text0"));

    YDKPtr<YOSXMLElement> root = NewElement(L"iwb");
    EXPECT_EQ(1, document->Serialize(root.Get()));
    // The order is fixed: the svg element, then groups, element records and span records. The
    // iwb:tspan record was never added here by hand; it comes from loading the list text and
    // refers to the inner span, tspan1.
    EXPECT_EQ("<iwb xmlns:iwb=\"http://www.imsglobal.org/xsd/iwb_v1p0\" xmlns:svg=\"http://www.w3.org/2000/svg\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.0\" "
              "xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\">"
              "<svg:svg viewbox=\"0 0 1024 768\"><svg:pageset><svg:page id=\"page0\">"
              "<svg:rect id=\"rect0\" x=\"0.000\" y=\"0.000\" width=\"10.000\" height=\"10.000\" stroke=\"rgb(0,0,0)\" "
              "stroke-width=\"0.000\" fill=\"rgb(0,0,0)\"/>"
              "<svg:textarea id=\"text0\" x=\"0.000\" y=\"0.000\" width=\"100.000\" height=\"50.000\">"
              "<svg:tspan id=\"tspan0\" font-family=\"Arial\" font-weight=\"normal\" text-align=\"start\" "
              "text-decoration=\"none\"><svg:tspan id=\"tspan1\" font-family=\"\" fill=\"rgb(0,0,0)\" "
              "font-weight=\"normal\" text-align=\"start\" text-decoration=\"none\"><svg:tbreak/></svg:tspan>"
              "</svg:tspan></svg:textarea></svg:page></svg:pageset></svg:svg>"
              "<iwb:group><iwb:element ref=\"rect0\"/><iwb:element ref=\"text0\"/></iwb:group>"
              "<iwb:element ref=\"rect0\" locked=\"true\"/>"
              "<iwb:tspan ref=\"tspan1\" type=\"list\" list-style-type=\"circle\"/></iwb>",
              Tree(root.Get()));

    // An extension without a ref is refused, and so is the document.
    YDKPtr<YOSIWBElementExt> bare;
    bare.Attach(new YOSIWBElementExt());
    document->AddExtension(YOSIWBDocument::kElement, L"nothing", bare.Get());
    // A new root is needed because the first one already holds the written tree.
    root = NewElement(L"iwb");
    EXPECT_EQ(0, document->Serialize(root.Get()));
    EXPECT_EQ(0, document->Serialize(nullptr));

    // Each document numbers from 0.
    YDKPtr<YOSIWBDocument> next;
    next.Attach(new YOSIWBDocument());
    YDKPtr<YOSSVGPage> first;
    first.Attach(new YOSSVGPage(next->Counters()));
    EXPECT_EQ(L"page0", IwbWide(first->GetId()));
}
} // namespace
