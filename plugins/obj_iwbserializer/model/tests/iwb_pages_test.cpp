// Pages, the page set and the switch: background detection, references,
// revealers and the trees they write.
#include <string>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSSVGPage.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"

namespace
{
// Stands in for the image element: a drawing element of the image type.
class ImageDouble : public YOSSVGElement
{
public:
    explicit ImageDouble(YOSIWBCounters& counters) : YOSSVGElement(counters) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        // Offers the image interface id together with a pointer of the double's own type; the id
        // must agree with the one GetTypeId returns.
        return QueryElement(id, out, IID_YOSSVGImage, static_cast<ImageDouble*>(this));
    }
    // There is no real image behind this class. What it answers here and in QueryInterface is all
    // that lets the page report it as a background image and the switch accept it.
    const YOSIID* GetTypeId() override { return &IID_YOSSVGImage; }
    // Writes the id and the position and nothing else, which is why the expected trees show just
    // id, x and y for it.
    YOSBOOL Serialize(YOSXMLNode* node) override { return WritePosition(node); }
};

// A container of the group type, which a switch does not take.
class GroupDouble : public YOSSVGContainer
{
public:
    // Takes its id as given and needs no counters, so it does not shift the numbers of the other
    // objects in a test.
    explicit GroupDouble(const wchar_t* id) { m_id = YDKString(id); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return QueryContainer(id, out, IID_YOSSVGGroup, static_cast<GroupDouble*>(this));
    }
    const YOSIID* GetTypeId() override { return &IID_YOSSVGGroup; }
    YOSBOOL Serialize(YOSXMLNode* node) override
    {
        // The writer gathers the outcome of its attributes, and Ok turns it into the result.
        // Children are not written.
        YOSIWBAttributeWriter writer(node);
        writer.Set(L"id", m_id.GetBuffer());
        return writer.Ok() ? 1 : 0;
    }
};

class IwbPagesTest : public IwbModelTest
{
protected:
    // Sets just the two marks these tests need. An empty background text stands for an element
    // without the mark.
    static YDKPtr<YOSIWBElementExt> Marks(const wchar_t* background, int32_t revealer)
    {
        YDKPtr<YOSIWBElementExt> extension;
        extension.Attach(new YOSIWBElementExt());
        extension->SetBackground(YDKString(background));
        extension->SetRevealer(revealer);
        return extension;
    }

};

TEST_F(IwbPagesTest, TheFirstChildTellsTheBackground)
{
    struct Case
    {
        const char* name;
        int first; // 0 background rectangle, 1 line-like text, 2 plain image, 3 background image
        int32_t kind;
    };
    // Kind 1 is a background colour, 2 a background image and 0 neither. Rectangle and image need
    // the mark for it.
    const Case cases[] = {{"background rectangle", 0, 1}, {"another element", 1, 0}, {"plain image", 2, 0},
                          {"background image", 3, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YOSIWBCounters counters;
        YDKPtr<YOSSVGPage> page;
        page.Attach(new YOSSVGPage(counters));
        YDKPtr<YOSSVGElement> first;
        if (c.first == 0)
        {
            first.Attach(new YOSSVGRectangle(counters, 0, 0, 10, 10));
            // This gives the colour 0xFF0A141E: opacity 1 is the top byte FF, then 10, 20 and 30
            // are 0A, 14 and 1E.
            first->SetFill(L"rgb(10,20,30)", L"1");
        }
        else if (c.first == 1)
        {
            first.Attach(new YOSSVGText(counters));
        }
        else
        {
            first.Attach(new ImageDouble(counters));
        }
        // Only the plain image goes without the mark. The text element has it and still gives kind
        // 0, so the mark alone makes no background. It is set before AddChild, so the page meets
        // the child with its marks in place.
        first->SetExtension(Marks(c.first == 2 ? L"" : L"true", 0).Get());
        EXPECT_TRUE(page->AddChild(first.Get()));
        EXPECT_EQ(c.kind, page->GetBackgroundKind());
        // Without a background colour the page answers opaque white, also when it has a background
        // image.
        if (c.kind == 1)
            EXPECT_EQ(0xFF0A141Eu, page->GetBackgroundColor());
        else
            EXPECT_EQ(0xFFFFFFFFu, page->GetBackgroundColor());
        // The very object that was added must come back, not another one like it.
        EXPECT_EQ(c.kind == 2 ? first.Get() : nullptr, page->GetBackgroundImage());

        // Only the first child counts.
        YDKPtr<YOSSVGRectangle> second;
        // A marked rectangle with a fill of its own would give kind 1 as a first child, so an
        // unchanged kind shows that it was passed over.
        second.Attach(new YOSSVGRectangle(counters, 0, 0, 5, 5));
        second->SetFill(L"rgb(1,2,3)", nullptr);
        second->SetExtension(Marks(L"true", 0).Get());
        EXPECT_TRUE(page->AddChild(second.Get()));
        EXPECT_EQ(c.kind, page->GetBackgroundKind());
        // The same object cannot be added to a page twice.
        EXPECT_FALSE(page->AddChild(second.Get()));
    }
}

TEST_F(IwbPagesTest, ReferencesRevealersAndNumbers)
{
    YOSIWBCounters counters;
    YDKPtr<YOSSVGPage> first;
    first.Attach(new YOSSVGPage(counters));
    EXPECT_EQ(L"page0", IwbWide(first->GetId()));
    EXPECT_EQ(0, first->GetPageNumber());
    YDKPtr<YOSSVGPage> page;
    page.Attach(new YOSSVGPage(counters, L"page3"));
    // The number comes from the order of creation and not from the id: page3 is the second page
    // made here, so it has number 1.
    EXPECT_EQ(1, page->GetPageNumber());
    YDKPtr<YOSSVGRectangle> rect;
    rect.Attach(new YOSSVGRectangle(counters));
    rect->SetId(L"rect7");
    rect->SetExtension(Marks(L"", 1).Get());
    YDKPtr<YOSSVGRectangle> poly;
    poly.Attach(new YOSSVGRectangle(counters));
    poly->SetId(L"poly2");
    // Both rectangles are marked as revealers; the search below has to settle on this later one.
    poly->SetExtension(Marks(L"", 1).Get());
    page->AddChild(rect.Get());
    page->AddChild(poly.Get());
    // Three forms match: the page's own id after #, a child's id after a file name and #, and a
    // child's bare id.
    for (const wchar_t* good : {L"#page3", L"doc.iwb#rect7", L"poly2"})
        EXPECT_TRUE(page->MatchesReference(good)) << std::wstring(good).size();
    // Case counts, the start of an id is not enough, and an empty text matches nothing.
    for (const wchar_t* bad : {L"#Page3", L"page", L""})
        EXPECT_FALSE(page->MatchesReference(bad));

    YOSSVGElement* revealer = nullptr;
    page->FindRevealer(&revealer);
    EXPECT_EQ(poly.Get(), revealer);
    // FindRevealer hands over a reference in a raw pointer, so it is given back by hand, after the
    // comparison above. The check covers a search that found nothing.
    if (revealer != nullptr)
        revealer->Release();

    YDKPtr<YOSSVGPageSet> set;
    set.Attach(new YOSSVGPageSet());
    // A set without pages answers with an empty id.
    EXPECT_EQ(L"", IwbWide(set->GetLastPageId()));
    set->AddPage(first.Get());
    set->AddPage(page.Get());
    EXPECT_FALSE(set->AddPage(nullptr));
    EXPECT_EQ(L"page3", IwbWide(set->GetLastPageId()));
    // Page numbers start at 0, and a child's id leads to its page: rect7 lies on the second page,
    // hence 1. Text before # does not matter, and an unknown id gives -1.
    EXPECT_EQ(1, set->FindPageNumber(L"#rect7"));
    EXPECT_EQ(0, set->FindPageNumber(L"x#page0"));
    EXPECT_EQ(-1, set->FindPageNumber(L"#nothing"));

    YDKPtr<YOSSVGSwitch> first_switch;
    first_switch.Attach(new YOSSVGSwitch(counters));
    EXPECT_EQ(L"switch0", IwbWide(first_switch->GetId()));
    void* asContainer = nullptr;
    // The call returns a reference with the pointer, which the Release below gives back. A void
    // pointer must be cast to the very type that was asked for.
    ASSERT_TRUE(first_switch->QueryInterface(IID_YOSSVGContainer, &asContainer));
    static_cast<YOSSVGContainer*>(asContainer)->Release();
}

TEST_F(IwbPagesTest, PagesAndSwitchesWriteTheirChildren)
{
    YOSIWBCounters counters;
    YDKPtr<YOSSVGPageSet> set;
    set.Attach(new YOSSVGPageSet());
    YDKPtr<YOSSVGPage> pages[3];
    for (YDKPtr<YOSSVGPage>& page : pages)
    {
        page.Attach(new YOSSVGPage(counters));
        set->AddPage(page.Get());
    }
    YDKPtr<YOSSVGRectangle> rect;
    rect.Attach(new YOSSVGRectangle(counters, 1, 2, 3, 4));
    pages[0]->AddChild(rect.Get());
    YDKPtr<YOSSVGSwitch> choice;
    choice.Attach(new YOSSVGSwitch(counters));
    YDKPtr<ImageDouble> image;
    image.Attach(new ImageDouble(counters));
    choice->AddChild(image.Get());
    pages[0]->AddChild(choice.Get());
    YDKPtr<GroupDouble> group;
    group.Attach(new GroupDouble(L"g1"));
    pages[0]->AddChild(group.Get());

    YDKPtr<YOSXMLElement> node = NewElement(L"svg:pageset");
    EXPECT_EQ(1, set->Serialize(node.Get()));
    // The switch has an id, but its element shows none. A group straight under a page is written,
    // unlike one inside a switch, and pages without children still appear with their ids.
    EXPECT_EQ("<svg:pageset><svg:page id=\"page0\"><svg:rect id=\"rect0\" x=\"1.000\" y=\"2.000\" width=\"3.000\" "
              "height=\"4.000\" stroke=\"rgb(0,0,0)\" stroke-width=\"0.000\" fill=\"rgb(0,0,0)\"/>"
              "<svg:switch><svg:image id=\"1\" x=\"0.000\" y=\"0.000\"/></svg:switch><svg:g id=\"g1\"/></svg:page>"
              "<svg:page id=\"page1\"/><svg:page id=\"page2\"/></svg:pageset>",
              Tree(node.Get()));

    // A switch takes no group: the first page fails at its switch, writes
    // nothing after it, and the pages after it are left empty.
    choice->AddChild(group.Get());
    // Gives the second page something to write, so an empty element for it means that it was not
    // reached.
    YDKPtr<YOSSVGRectangle> later;
    later.Attach(new YOSSVGRectangle(counters, 0, 0, 1, 1));
    pages[1]->AddChild(later.Get());
    // A fresh element keeps the first run's output out of this tree.
    node = NewElement(L"svg:pageset");
    EXPECT_EQ(0, set->Serialize(node.Get()));
    const std::string tree = Tree(node.Get());
    // The later pages have elements but no ids, where the empty pages above had theirs: the failed
    // first page ended the writing before them. The group g1 after the switch is missing too.
    EXPECT_NE(std::string::npos, tree.find("<svg:switch><svg:image id=\"1\" x=\"0.000\" y=\"0.000\"/></svg:switch>"
                                           "</svg:page><svg:page/><svg:page/></svg:pageset>"))
        << tree;
    // Without a node to write to, set, page and switch all return 0.
    EXPECT_EQ(0, set->Serialize(nullptr));
    EXPECT_EQ(0, pages[0]->Serialize(nullptr));
    EXPECT_EQ(0, choice->Serialize(nullptr));
}
} // namespace
