// The interchange model's objects: the object base, the extension records,
// the element and container bases and the shapes, written into XML elements
// and compared as canonical text.
#include <algorithm>
#include <string>
#include <vector>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSIWBExtensions.h"
#include "YOSSVGElement.h"
#include "YOSSVGShape.h"
#include "YorelTestSupport.h"

namespace
{
// Builds the interchange objects directly, writes them into new or refusing XML elements and
// compares canonical text, return values and reference counts. The fixture's counters are passed
// to every shape, so the order of creation within a test decides the ids in the expected strings.
// Two small classes stand in for the element and container bases, so these can be tested without a
// real shape or page. Attach takes over the reference that new creates, while objects kept as raw
// pointers from new are released by hand.
class IwbElementsTest : public IwbModelTest
{
protected:
    // The framework makes a new fixture object for each test, so numbering starts again at 0 every
    // time.
    YOSIWBCounters counters;
};

// A drawing element of no particular kind.
class PlainElement final : public YOSSVGElement
{
public:
    using YOSSVGElement::YOSSVGElement;
    YOSBOOL Serialize(YOSXMLNode* node) override { return WritePosition(node); }
};

// A container with an id of its own, as groups and links have.
class PlainContainer final : public YOSSVGContainer
{
public:
    // The id is set directly and takes no number from the counters, so containers do not shift the
    // ids of the shapes made beside them.
    explicit PlainContainer(const wchar_t* id) { m_id = YDKString(id); }
    // Answers to the group's interface id, the same one that GetTypeId reports, so both ways of
    // asking for the type agree.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return QueryContainer(id, out, IID_YOSSVGGroup, this);
    }
    const YOSIID* GetTypeId() override { return &IID_YOSSVGGroup; }
    YOSBOOL Serialize(YOSXMLNode*) override { return 1; }
};

TEST_F(IwbElementsTest, ObjectsCountAndAnswerTheirIds)
{
    YOSIWBObject* plain = new YOSIWBObject();
    EXPECT_EQ(plain->GetCount(), 1);
    // The pointer starts with a value that is not null, so finding null afterwards proves that the
    // refused Clone cleared it.
    YOSObject* copy = reinterpret_cast<YOSObject*>(1);
    EXPECT_EQ(plain->Clone(&copy), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(plain->Compare(plain), 1);
    yoreltest::ExpectInterfaceContract(plain, {IID_YOSIWBObject, IID_YOSObject});
    // Release returns the remaining count. Reaching 0 shows that the interface check gave back
    // every reference it took.
    EXPECT_EQ(plain->Release(), 0);

    YDKPtr<YOSSVGRectangle> rect;
    rect.Attach(new YOSSVGRectangle(counters, 0, 0, 1, 1));
    yoreltest::ExpectInterfaceContract(rect.Get(), {IID_YOSSVGRectangle, IID_YOSSVGElement, IID_YOSIWBObject});
    YDKPtr<YOSSVGPolygon> polygon;
    polygon.Attach(new YOSSVGPolygon(counters));
    yoreltest::ExpectInterfaceContract(static_cast<YOSSVGElement*>(polygon.Get()),
                                       {IID_YOSSVGPolygon, IID_YOSSVGElement});
    YDKPtr<YOSIWBElementExt> extension;
    extension.Attach(new YOSIWBElementExt());
    yoreltest::ExpectInterfaceContract(static_cast<YOSIWBObject*>(extension.Get()),
                                       {IID_YOSIWBElementExt, IID_YOSIWBSvgExtension});
    // The value classes keep the base's answers.
    std::vector<YOSIWBObject*> values = {new YOSSVGColor(), new YOSSVGFont(), new YOSSVGStroke(),
                                         new YOSSVGTransform(), new YOSSVGColorComponent(1, 2, 3)};
    for (YOSIWBObject* value : values)
    {
        yoreltest::ExpectInterfaceContract(value, {IID_YOSIWBObject, IID_YOSObject});
        // The vector holds plain pointers and owns nothing, so each object gives up its only
        // reference here.
        value->Release();
    }
    YDKPtr<YOSSVGPolyline> polyline;
    polyline.Attach(new YOSSVGPolyline(counters));
    yoreltest::ExpectInterfaceContract(static_cast<YOSSVGElement*>(polyline.Get()),
                                       {IID_YOSSVGPolyline, IID_YOSSVGElement});
    YDKPtr<YOSIWBLinkExt> link;
    link.Attach(new YOSIWBLinkExt(L"internal", L"a"));
    yoreltest::ExpectInterfaceContract(static_cast<YOSIWBObject*>(link.Get()),
                                       {IID_YOSIWBLinkExt, IID_YOSIWBSvgExtension});
    YDKPtr<YOSIWBTSpanExt> span;
    span.Attach(new YOSIWBTSpanExt());
    yoreltest::ExpectInterfaceContract(static_cast<YOSIWBObject*>(span.Get()),
                                       {IID_YOSIWBTSpanExt, IID_YOSIWBSvgExtension});

    void* none = nullptr;
    // A shape is neither a container nor another kind of shape, and the out pointer is still null
    // after both refusals.
    EXPECT_FALSE(rect->QueryInterface(IID_YOSSVGContainer, &none));
    EXPECT_FALSE(rect->QueryInterface(IID_YOSSVGPolygon, &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(YOSIsEqualId(*rect->GetTypeId(), IID_YOSSVGRectangle));
}

TEST_F(IwbElementsTest, ShapesWriteTheFormatsAttributes)
{
    YDKPtr<YOSSVGRectangle> rotated;
    rotated.Attach(new YOSSVGRectangle(counters, 5, 6, 100, 50));
    // The rotation is written with the centre of the rectangle: 5 + 100 / 2 = 55 and 6 + 50 / 2 =
    // 31.
    EXPECT_TRUE(rotated->SetRotation(30));
    // The alpha is split from the colour: 0x80 of 255 is written as stroke-opacity 0.5. The fill
    // below has the alpha 0xFF, and no fill-opacity is written for it.
    rotated->SetStroke(2, 0x80FF0000u);
    rotated->SetFillColor(0xFF102030u);

    YDKPtr<YOSSVGPolygon> polygon;
    polygon.Attach(new YOSSVGPolygon(counters, {{10, 20}, {30, 5}, {0, 40}}));
    polygon->SetFillColor(0x80FFFFFFu);
    // As the output shows, the last three texts are the cap, the join and the dash array. The cap
    // appears here because dashes are given.
    polygon->SetStrokeTexts(1, L"black", L"", L"square", L"round", L"4,2");

    YDKPtr<YOSSVGPolyline> empty;
    empty.Attach(new YOSSVGPolyline(counters, {}));
    YDKPtr<YOSSVGRectangle> square;
    square.Attach(new YOSSVGRectangle(counters, 0, 0, 10, 10));
    square->SetStrokeTexts(1, L"blue", L"", L"square", L"", L"");

    // The strings are compared whole, so they fix the order of the attributes as well as their
    // values. A polygon writes its fill ahead of the points and the stroke, and a polyline writes
    // no fill.
    const struct
    {
        YOSSVGElement* element;
        const char* xml;
    } goldens[] = {
        {rotated.Get(), "<svg:rect id=\"rect0\" x=\"5.000\" y=\"6.000\" width=\"100.000\" height=\"50.000\" "
                        "stroke=\"rgb(255,0,0)\" stroke-width=\"2.000\" stroke-opacity=\"0.5\" "
                        "fill=\"rgb(16,32,48)\" transform=\"rotate(30.000,55.000,31.000)\"/>"},
        {polygon.Get(), "<svg:rect id=\"polygon0\" fill=\"rgb(255,255,255)\" fill-opacity=\"0.5\" "
                        "points=\"10.000,20.000 30.000,5.000 0.000,40.000\" stroke=\"rgb(0,0,0)\" "
                        "stroke-width=\"1.000\" stroke-linejoin=\"round\" stroke-linecap=\"square\" "
                        "stroke-dasharray=\"4,2\"/>"},
        {empty.Get(), "<svg:rect id=\"polyline0\" points=\"\" stroke=\"rgb(0,0,0)\" stroke-width=\"0.000\"/>"},
        // A cap without dashes is not written.
        {square.Get(), "<svg:rect id=\"rect1\" x=\"0.000\" y=\"0.000\" width=\"10.000\" height=\"10.000\" "
                       "stroke=\"rgb(0,0,255)\" stroke-width=\"1.000\" fill=\"rgb(0,0,0)\"/>"},
    };
    for (const auto& golden : goldens)
    {
        // The caller makes the node and a shape writes only attributes into it. One tag therefore
        // serves all four, and a polygon shows up as svg:rect here.
        YDKPtr<YOSXMLElement> node = NewElement(L"svg:rect");
        EXPECT_TRUE(golden.element->Serialize(node.Get()));
        EXPECT_EQ(Canonical(node.Get()), golden.xml);
    }

    // The box takes the smallest and largest value of each coordinate over (10,20), (30,5) and
    // (0,40), which gives 0, 5, 30 and 40.
    const YOSIWBRect box = polygon->GetBounds();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 40);
    // Without points the box keeps its starting limits: left is 32767 and right -32768, so the
    // width is -32768 - 32767 = -65535. Code that uses the width of a line must expect this
    // negative value for an empty one.
    EXPECT_EQ(empty->GetX(), 32767);
    EXPECT_EQ(empty->GetWidth(), -65535);
    EXPECT_EQ(polygon->GetLineStyle(), 1);
    EXPECT_EQ(polygon->GetStrokeColor(5), 0xFF000000u);

    // Points beyond the old sentinels keep their box.
    YDKPtr<YOSSVGPolyline> far;
    far.Attach(new YOSSVGPolyline(counters, {{-40000, 50000}, {40000, 60000}}));
    EXPECT_EQ(far->GetX(), -40000);
    // Both y values are above 32767. A minimum that started from that number would stay there and
    // never reach 50000.
    EXPECT_EQ(far->GetY(), 50000);
    EXPECT_EQ(far->GetWidth(), 80000);
    EXPECT_EQ(far->GetHeight(), 10000);
}

// Each attribute is asked of the node in turn, and the first refusal must end the writing and make
// Serialize return 0.
TEST_F(IwbElementsTest, WritersStopAtTheFirstRefusal)
{
    YDKPtr<YOSSVGRectangle> rect;
    rect.Attach(new YOSSVGRectangle(counters, 1, 2, 3, 4));
    rect->SetRotation(10);
    // These are the names in the order the rectangle writes them. The transform is among them only
    // because a rotation was set.
    const std::vector<std::wstring> all = {L"id",     L"x",           L"y",    L"width",     L"height",
                                           L"stroke", L"stroke-width", L"fill", L"transform"};
    // With accepted at 3, the node takes id, x and y and refuses width, so four names are asked
    // and nothing after width. With accepted at 9 nothing is refused, and only then does Serialize
    // return 1.
    for (size_t accepted = 0; accepted <= all.size(); ++accepted)
    {
        SCOPED_TRACE(accepted);
        RefusingElement* node = new RefusingElement(accepted);
        EXPECT_EQ(rect->Serialize(node), accepted == all.size() ? 1 : 0);
        // The refused attribute counts as asked, hence the one more; the limit covers the last
        // round, where no refusal happens.
        const size_t asked = std::min(accepted + 1, all.size());
        EXPECT_EQ(node->asked, std::vector<std::wstring>(all.begin(), all.begin() + asked));
        // EXPECT failures do not leave the loop, so this release is reached in every round.
        node->Release();
    }

    YDKPtr<YOSSVGPolygon> polygon;
    polygon.Attach(new YOSSVGPolygon(counters, {{1, 1}}));
    // The node takes id and fill and refuses the third attribute, points, so the stroke attributes
    // are never asked.
    RefusingElement* refusesPoints = new RefusingElement(2);
    EXPECT_FALSE(polygon->Serialize(refusesPoints));
    EXPECT_EQ(refusesPoints->asked, (std::vector<std::wstring>{L"id", L"fill", L"points"}));
    refusesPoints->Release();

    // Nodes that are no elements get nothing.
    YDKPtr<YOSXMLCharacterData> text;
    g_oXMLFactory->CreateTextNode(L"x", &text);
    EXPECT_FALSE(rect->Serialize(text.Get()));
    EXPECT_FALSE(rect->Serialize(nullptr));
    EXPECT_FALSE(polygon->Serialize(nullptr));
    EXPECT_FALSE(rect->WriteStroke(nullptr));
}

TEST_F(IwbElementsTest, ElementExtensionsWriteWhatIsSet)
{
    YDKPtr<YOSIWBElementExt> full;
    full.Attach(new YOSIWBElementExt());
    full->SetRef(L"rect3");
    full->SetBackground(L"true");
    YOSSVGColor red(255, 0, 0);
    full->SetBackgroundFill(&red);
    full->SetBackgroundPosture(L"repeated");
    full->SetFlip(L"both");
    full->SetHighlight(L"true");
    full->SetFreehand(L"true");
    full->SetHighlightFill(&red);
    // The name is mapped when it is set, and circle is written as bullet1. The mapped name is not
    // accepted as input: given bullet1, the sparse record below keeps an empty style.
    full->SetListStyle(L"circle");
    full->SetListStyleTypeFill(&red);
    full->SetLocked(L"true");
    full->SetReplicate(L"true");
    full->SetRevealer(1);
    full->SetLineShapeStart(L"arrow");
    full->SetLineShapeEnd(L"line");
    YDKPtr<YOSXMLElement> node = NewElement(L"iwb:element");
    EXPECT_TRUE(full->Serialize(node.Get()));
    EXPECT_EQ(Canonical(node.Get()),
              "<iwb:element ref=\"rect3\" background=\"true\" background-fill=\"rgb(255,0,0)\" "
              "background-posture=\"repeated\" flip=\"both\" highlight=\"true\" freehand=\"true\" "
              "highlight-fill=\"rgb(255,0,0)\" list-style-type=\"bullet1\" list-style-type-fill=\"rgb(255,0,0)\" "
              "locked=\"true\" replicate=\"true\" revealer=\"true\" stroke-lineshape-start=\"arrow\" "
              "stroke-lineshape-end=\"line\"/>");

    // False and unset values write nothing; an unknown posture is 4 and
    // unwritten; an unknown flip is none.
    YDKPtr<YOSIWBElementExt> sparse;
    sparse.Attach(new YOSIWBElementExt());
    sparse->SetRef(L"r");
    // A flag is 1 for "true" and becomes 2 for "yes". Only 1 is written, so 2 looks the same in
    // the output as a flag that was never set.
    sparse->SetBackground(L"yes");
    sparse->SetLocked(L"false");
    sparse->SetBackgroundPosture(L"tiled");
    sparse->SetFlip(L"sideways");
    sparse->SetListStyle(L"bullet1");
    sparse->SetLineShapeStart(L"");
    EXPECT_EQ(sparse->background, 2);
    EXPECT_EQ(sparse->backgroundPosture, 4);
    EXPECT_EQ(sparse->flip, 0);
    EXPECT_TRUE(sparse->listStyleType.IsEmpty());
    node = NewElement(L"iwb:element");
    EXPECT_TRUE(sparse->Serialize(node.Get()));
    EXPECT_EQ(Canonical(node.Get()), "<iwb:element ref=\"r\"/>");

    // The list type sets the style without that mapping: "list" stores circle itself and not
    // bullet1, and "normal" stores none.
    sparse->SetListType(L"list");
    EXPECT_EQ(sparse->listStyleType, L"circle");
    sparse->SetListType(L"normal");
    EXPECT_EQ(sparse->listStyleType, L"none");

    // Without a ref, or on no element, nothing is written.
    YDKPtr<YOSIWBElementExt> noRef;
    noRef.Attach(new YOSIWBElementExt());
    // A value is set on purpose: the node must still stay empty, which shows that the ref is
    // checked before any attribute is written.
    noRef->SetRevealer(1);
    node = NewElement(L"iwb:element");
    EXPECT_FALSE(noRef->Serialize(node.Get()));
    EXPECT_EQ(Canonical(node.Get()), "<iwb:element/>");
    EXPECT_FALSE(full->Serialize(nullptr));
    // Three attributes are taken and the fourth is refused, which makes four asked.
    RefusingElement* refusing = new RefusingElement(3);
    EXPECT_FALSE(full->Serialize(refusing));
    EXPECT_EQ(refusing->asked.size(), 4u);
    refusing->Release();

    // Merging takes what is set.
    sparse->MergeFrom(full.Get());
    // The merged values replace those in place, so the background goes from 2 to 1, but the record
    // keeps its own ref "r".
    EXPECT_EQ(sparse->revealer, 1);
    EXPECT_EQ(sparse->background, 1);
    EXPECT_EQ(sparse->GetRef(), L"r");
    ASSERT_FALSE(sparse->backgroundFill.IsNull());
    // The colour is copied and not shared, so a later change to the fill of one record does not
    // reach the other.
    EXPECT_NE(sparse->backgroundFill.Get(), full->backgroundFill.Get());
    EXPECT_EQ(sparse->backgroundFill->GetRGB(), 0xFF0000u);
}

TEST_F(IwbElementsTest, LinkAndSpanExtensions)
{
    // Only "internal" and "external" give a file attribute. Another text or null leaves it out,
    // and the link is still written.
    const std::pair<const wchar_t*, const char*> links[] = {
        {L"internal", "<iwb:link ref=\"a1\" file=\"internal\"/>"},
        {L"external", "<iwb:link ref=\"a1\" file=\"external\"/>"},
        {L"other", "<iwb:link ref=\"a1\"/>"},
        {nullptr, "<iwb:link ref=\"a1\"/>"}};
    for (const auto& l : links)
    {
        YDKPtr<YOSIWBLinkExt> link;
        link.Attach(new YOSIWBLinkExt(l.first, L"a1"));
        YDKPtr<YOSXMLElement> node = NewElement(L"iwb:link");
        EXPECT_TRUE(link->Serialize(node.Get()));
        EXPECT_EQ(Canonical(node.Get()), l.second);
        YOSObject* copy = reinterpret_cast<YOSObject*>(1);
        EXPECT_EQ(link->Clone(&copy), 0);
        EXPECT_EQ(copy, nullptr);
        // A link answers 0 even when compared with itself, where the plain base object answers 1.
        EXPECT_EQ(link->Compare(link.Get()), 0);
    }

    YDKPtr<YOSIWBTSpanExt> span;
    span.Attach(new YOSIWBTSpanExt());
    span->SetRef(L"t1");
    // The style upper-alpha is stored as alpha1, and setting a style also turns the type into
    // "list".
    span->SetListStyle(L"upper-alpha");
    YOSSVGColor blue(0, 0, 255);
    span->SetHighlightFill(&blue);
    span->SetBackgroundFill(&blue);
    EXPECT_EQ(span->GetType(), L"list");
    YDKPtr<YOSXMLElement> node = NewElement(L"iwb:tspan");
    // The highlight fill was set first but is written last: the order is the writer's and does not
    // depend on the order of the setters.
    EXPECT_TRUE(span->Serialize(node.Get()));
    EXPECT_EQ(Canonical(node.Get()), "<iwb:tspan ref=\"t1\" type=\"list\" list-style-type=\"alpha1\" "
                                     "background-fill=\"rgb(0,0,255)\" highlight-fill=\"rgb(0,0,255)\"/>");
    YOSObject* copy = nullptr;
    EXPECT_TRUE(span->Clone(&copy));
    YOSIWBTSpanExt* spanCopy = static_cast<YOSIWBTSpanExt*>(copy);
    // The copy's list style passed through SetListStyle: "alpha1" maps to
    // nothing, so the copy keeps only the colours.
    EXPECT_TRUE(spanCopy->GetListStyleType().IsEmpty());
    // The ref is not copied, so the clone does not yet refer to any span.
    EXPECT_TRUE(spanCopy->GetRef().IsEmpty());
    EXPECT_EQ(spanCopy->GetHighlightFill()->GetRGB(), 0xFFu);
    EXPECT_TRUE(spanCopy->GetListStyleTypeFill().IsNull());
    // The clone is returned with a reference that belongs to the caller.
    copy->Release();
    span->SetListType(L"normal");
    EXPECT_EQ(span->GetType(), L"normal");
    EXPECT_EQ(span->GetListStyleType(), L"none");
}

TEST_F(IwbElementsTest, ElementBase)
{
    YDKPtr<PlainElement> element;
    element.Attach(new PlainElement(counters));
    EXPECT_EQ(element->GetId(), L"0");
    YDKPtr<PlainElement> named;
    named.Attach(new PlainElement(counters, L"given", 10, 20, 30, 40));
    EXPECT_EQ(named->GetId(), L"given");
    YDKPtr<PlainElement> unnamed;
    unnamed.Attach(new PlainElement(counters, nullptr, 0, 0, 0, 0));
    EXPECT_TRUE(unnamed->GetId().IsEmpty());
    YDKPtr<PlainElement> next;
    // Elements that are given an id, or null for one, use up a number too. After 0 come "given"
    // and the nameless one, so this element gets 3 and not 1.
    next.Attach(new PlainElement(counters, 1, 2, 3, 4));
    EXPECT_EQ(next->GetId(), L"3");
    // Setting an empty id stores "-1", whereas null passed to the constructor above leaves the id
    // empty.
    next->SetId(L"");
    EXPECT_EQ(next->GetId(), L"-1");

    // Fill texts.
    for (const wchar_t* none : {L"none", L"NONE", L"", static_cast<const wchar_t*>(nullptr)})
    {
        EXPECT_TRUE(element->SetFill(none, L"1"));
        EXPECT_EQ(element->GetFillColor(), 0x00FFFFFFu);
    }
    // The opacity is cut to a byte: 0.5 * 255 = 127.5 becomes 127, which is 0x7F.
    EXPECT_TRUE(element->SetFill(L"rgb(1,2,3)", L"0.5"));
    EXPECT_EQ(element->GetFillColor(), 0x7F010203u);
    EXPECT_FALSE(element->SetFill(L"nosuchcolour", nullptr));
    element->SetFillColor(0x00000000u);
    YDKPtr<YOSXMLElement> node = NewElement(L"svg:x");
    // With alpha 0 only the opacity is written and the colour is left out.
    EXPECT_TRUE(element->WriteFill(node.Get(), true));
    EXPECT_EQ(Canonical(node.Get()), "<svg:x fill-opacity=\"0.0\"/>");

    // Rotation.
    EXPECT_FALSE(named->SetRotation(0.005f));
    EXPECT_EQ(named->GetRotation(), 0.0f);
    // An empty transform text counts as success, while an unknown one such as "skew" below is
    // refused.
    EXPECT_TRUE(named->SetTransform(L""));
    EXPECT_TRUE(named->SetTransform(L"rotate(15)"));
    EXPECT_EQ(named->GetRotation(), 15.0f);
    // The size of the angle itself is tested, not the change: -0.009 is refused although the
    // rotation stands at 15, and 15 is kept. The sign does not matter, as -45 is accepted.
    EXPECT_FALSE(named->SetRotation(-0.009f));
    EXPECT_EQ(named->GetRotation(), 15.0f);
    EXPECT_TRUE(named->SetRotation(-45));
    EXPECT_EQ(named->GetRotation(), -45.0f);
    YOSSVGTransform* transform = nullptr;
    EXPECT_TRUE(named->GetTransform(&transform));
    EXPECT_EQ(transform->GetKind(), 1);
    EXPECT_FALSE(named->SetTransform(L"skew"));

    // Description and rectangle.
    YDKPtr<YOSString> description;
    EXPECT_TRUE(named->GetDescription(&description));
    EXPECT_STREQ(description->GetBuffer(), L"id=\"given\" x=\"10.000\" y=\"20.000\" ");
    // The arguments are edges and not sizes: the height becomes 22 - 2 = 20.
    named->SetRect(1, 2, 11, 22);
    const YOSIWBRect rect = named->GetRect();
    EXPECT_EQ(rect.right, 11);
    EXPECT_EQ(named->GetHeight(), 20);

    // Extension: flips and flags.
    YDKPtr<PlainElement> flipped;
    flipped.Attach(new PlainElement(counters, 10, 20, 30, 40));
    // Without an extension record the flags and line shapes answer 0, and asking for the
    // background fill fails.
    EXPECT_EQ(flipped->IsBackground(), 0);
    EXPECT_EQ(flipped->GetLineShapes(), 0);
    YOSSVGColor* none = nullptr;
    EXPECT_FALSE(flipped->GetBackgroundFill(&none));
    YDKPtr<YOSIWBElementExt> extension;
    extension.Attach(new YOSIWBElementExt());
    extension->SetFlip(L"both");
    extension->SetBackground(L"true");
    extension->SetLocked(L"no");
    extension->SetLineShapeEnd(L"circle");
    YOSSVGColor green(0, 128, 0);
    extension->SetBackgroundFill(&green);
    EXPECT_TRUE(flipped->SetExtension(nullptr));
    // Flipping both ways moves the origin to the opposite corner and negates the size: x is 10 +
    // 30 = 40 with width -30, y is 20 + 40 = 60 with height -40. The covered area stays the same,
    // but code that reads the size must allow for negative values.
    EXPECT_TRUE(flipped->SetExtension(extension.Get()));
    EXPECT_EQ(flipped->GetX(), 40);
    EXPECT_EQ(flipped->GetY(), 60);
    EXPECT_EQ(flipped->GetWidth(), -30);
    EXPECT_EQ(flipped->GetHeight(), -40);
    EXPECT_EQ(flipped->IsBackground(), 1);
    EXPECT_EQ(flipped->IsLocked(), 2);
    // The value is 2 with only the end shape set.
    EXPECT_EQ(flipped->GetLineShapes(), 2);
    YOSSVGColor* fill = nullptr;
    EXPECT_TRUE(flipped->GetBackgroundFill(&fill));
    EXPECT_EQ(fill->GetRGB(), 0x008000u);
    // The getter hands out the fill with a reference for the caller to give back.
    fill->Release();
}

TEST_F(IwbElementsTest, ContainersKeepChildrenByIdInOrder)
{
    YDKPtr<PlainContainer> page;
    page.Attach(new PlainContainer(L"page0"));
    YDKPtr<YOSSVGRectangle> first;
    first.Attach(new YOSSVGRectangle(counters, 0, 0, 1, 1));
    YDKPtr<YOSSVGRectangle> same;
    same.Attach(new YOSSVGRectangle(counters, 0, 0, 1, 1));
    // Until this call it has an id of its own. The container refuses it because of the equal id,
    // although it is a different object.
    same->SetId(first->GetId());
    YDKPtr<PlainContainer> group;
    group.Attach(new PlainContainer(L"g1"));
    // The plain base object is neither an element nor a container, so AddChild has to turn it
    // away.
    YDKPtr<YOSIWBObject> neither;
    neither.Attach(new YOSIWBObject());

    EXPECT_TRUE(page->AddChild(first.Get()));
    EXPECT_FALSE(page->AddChild(same.Get()));
    EXPECT_TRUE(page->AddChild(group.Get()));
    EXPECT_FALSE(page->AddChild(neither.Get()));
    EXPECT_FALSE(page->AddChild(nullptr));
    ASSERT_EQ(page->GetChildCount(), 2u);
    EXPECT_EQ(page->GetChildIdAt(0), L"rect0");
    EXPECT_EQ(page->GetChildIdAt(1), L"g1");
    // The test and the page each hold one reference to the first rectangle. The refused one stays
    // at 1, so a refusal keeps no reference.
    EXPECT_EQ(first->GetCount(), 2);
    EXPECT_EQ(same->GetCount(), 1);

    YDKPtr<YOSIWBObject> found;
    EXPECT_TRUE(page->FindChild(L"rect0", &found));
    EXPECT_EQ(found.Get(), static_cast<YOSIWBObject*>(first.Get()));
    // The pointer still holds the first rectangle from the lookup above; a failed lookup must
    // clear it.
    EXPECT_FALSE(page->FindChild(L"rect9", &found));
    EXPECT_TRUE(found.IsNull());

    // The tag table.
    YDKPtr<YOSXMLElement> parent = NewElement(L"svg:page");
    YDKPtr<YOSXMLElement> child;
    EXPECT_TRUE(page->CreateChildNode(IID_YOSSVGPolygon, parent.Get(), &child));
    EXPECT_EQ(Canonical(child.Get()), "<svg:polygon/>");
    EXPECT_TRUE(CreateElementNodeForType(page.Get(), IID_YOSSVGMedia, parent.Get(), &child));
    EXPECT_EQ(Canonical(child.Get()), "<svg:video/>");
    // The group type has no tag here. The child pointer, which held the video node, comes back
    // null and not stale.
    EXPECT_FALSE(page->CreateChildNode(IID_YOSSVGGroup, parent.Get(), &child));
    EXPECT_TRUE(child.IsNull());
    EXPECT_FALSE(page->CreateChildNode(IID_YOSSVGRectangle, nullptr, &child));
    EXPECT_STREQ(YOSSVGTagForType(IID_YOSSVGText), L"svg:textarea");
    EXPECT_STREQ(YOSSVGTagForType(IID_YOSSVGSwitch), L"svg:switch");
}

// Of several revealers in a container only the last one is handed out, and it comes with a
// reference for the caller.
TEST_F(IwbElementsTest, TheLastRevealerIsHandedOutAlone)
{
    YDKPtr<PlainContainer> page;
    page.Attach(new PlainContainer(L"page0"));
    YDKPtr<YOSIWBElementExt> revealer;
    revealer.Attach(new YOSIWBElementExt());
    revealer->SetRevealer(1);
    std::vector<YDKPtr<YOSSVGRectangle>> rects;
    for (int i = 0; i < 3; ++i)
    {
        rects.emplace_back();
        rects.back().Attach(new YOSSVGRectangle(counters, 0, 0, 1, 1));
        // The first two rectangles share one revealer record and the third has none. The last
        // child is therefore not the answer, and the search has to end at index 1.
        if (i != 2)
            rects.back()->SetExtension(revealer.Get());
        page->AddChild(rects.back().Get());
    }
    YOSSVGElement* out = nullptr;
    page->FindRevealer(&out);
    // The first rectangle is a revealer too, but its count of 2 below shows that no reference to
    // it was left behind by the search.
    EXPECT_EQ(out, static_cast<YOSSVGElement*>(rects[1].Get()));
    // Each rectangle: the holder and the page; the one handed out one more.
    EXPECT_EQ(rects[0]->GetCount(), 2);
    EXPECT_EQ(rects[1]->GetCount(), 3);
    out->Release();

    YDKPtr<PlainContainer> plain;
    plain.Attach(new PlainContainer(L"page1"));
    // Without a revealer the out pointer is not written at all, unlike FindChild, which clears it.
    // The return value is not looked at here, so a caller should set the pointer to null
    // beforehand to tell the two outcomes apart.
    YOSSVGElement* untouched = rects[2].Get();
    plain->FindRevealer(&untouched);
    EXPECT_EQ(untouched, rects[2].Get());
}
} // namespace
