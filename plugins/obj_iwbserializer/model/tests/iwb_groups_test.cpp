// Groups and links of the SVG tree: link kinds and stored targets, and what
// groups and links write.
#include <string>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSIWBDocument.h"
#include "YOSSVGGroup.h"
#include "YOSSVGShape.h"

namespace
{
// Checks how link targets are sorted into kinds and stored, and what groups and links write. The
// first test runs a table of targets through YOSSVGLink, then lets a link extension change the
// kind. The second builds a tree of group, link and rectangle, serializes it into fresh elements
// and looks for the nodes, then tries a child that must fail and reads back the style values. The
// links of a test share one counters object, so their default ids run on.
class IwbGroupsTest : public IwbModelTest
{
};

TEST_F(IwbGroupsTest, LinkKindsAndTargets)
{
    struct Case
    {
        const wchar_t* target;
        int32_t kind;
        const wchar_t* stored;
    };
    const Case cases[] = {
        {L"clip.AVI", 2, L"clip.AVI"},
        {L"media/song.Wav", 3, L"media\\song.Wav"},
        {L"page://12", 5, L"#page12"},
        {L"#page3", 5, L"#page3"},
        {L"page://abc", 7, L"page://abc"},
        {L"page://-1", 7, L"page://-1"},
        {L"http://www.x/a", 6, L"http://www.x/a"},
        {L"www.x.org/a/b", 6, L"www.x.org/a/b"},
        {L"mailto:a@b.org", 7, L"mailto:a@b.org"},
        {L"ftp://host/file.txt", 7, L"ftp://host/file.txt"},
        {L"docs/a.pdf", 7, L"docs\\a.pdf"},
        {L"C:/temp/a.pdf", 7, L"C:\\temp\\a.pdf"},
        {L"", 7, L""},
    };
    YOSIWBCounters counters;
    for (const Case& c : cases)
    {
        YDKPtr<YOSSVGLink> link;
        link.Attach(new YOSSVGLink(counters, c.target, L"l"));
        EXPECT_EQ(c.kind, link->GetKind()) << std::wstring(c.target).size();
        EXPECT_EQ(std::wstring(c.stored), IwbWide(link->GetTarget()));
    }
    // A null target gives kind 0, where the empty text above gave 7. The links of the loop brought
    // their own id and used up no number, so the first default id is still Link0.
    YDKPtr<YOSSVGLink> none, second;
    none.Attach(new YOSSVGLink(counters, nullptr, nullptr));
    second.Attach(new YOSSVGLink(counters, nullptr, nullptr));
    EXPECT_EQ(0, none->GetKind());
    EXPECT_EQ(L"Link0", IwbWide(none->GetId()));
    EXPECT_EQ(L"Link1", IwbWide(second->GetId()));

    // The extension's file kind: external makes a web target kind 6, none 0.
    YDKPtr<YOSSVGLink> web;
    // The file ending goes before the web address: .mp3 makes this kind 3 although the target
    // starts with http.
    web.Attach(new YOSSVGLink(counters, L"http://www.a.org/x.mp3", L"w"));
    EXPECT_EQ(3, web->GetKind());
    YDKPtr<YOSIWBLinkExt> external;
    external.Attach(new YOSIWBLinkExt(L"external", YDKString(L"w")));
    // A null extension is refused.
    EXPECT_FALSE(web->SetLinkExtension(nullptr));
    EXPECT_TRUE(web->SetLinkExtension(external.Get()));
    EXPECT_EQ(6, web->GetKind());
    YDKPtr<YOSIWBLinkExt> neither;
    neither.Attach(new YOSIWBLinkExt(nullptr, YDKString(L"w")));
    EXPECT_TRUE(web->SetLinkExtension(neither.Get()));
    EXPECT_EQ(0, web->GetKind());
}

TEST_F(IwbGroupsTest, GroupsAndLinksWriteTheirChildren)
{
    YOSIWBCounters counters;
    YDKPtr<YOSSVGGroup> group;
    group.Attach(new YOSSVGGroup());
    group->SetId(L"g");
    YDKPtr<YOSXMLElement> node = NewElement(L"svg:g");
    // The group has the id g, yet its element stays bare: a group does not write its id.
    EXPECT_EQ(1, group->Serialize(node.Get()));
    EXPECT_EQ("<svg:g/>", Canonical(node.Get()));

    YDKPtr<YOSSVGRectangle> rect;
    rect.Attach(new YOSSVGRectangle(counters, 0, 0, 1, 1));
    YDKPtr<YOSSVGLink> link;
    link.Attach(new YOSSVGLink(counters, L"#page1", L"a1"));
    link->AddChild(rect.Get());
    YDKPtr<YOSSVGGroup> inner;
    inner.Attach(new YOSSVGGroup());
    inner->SetId(L"inner");
    group->AddChild(link.Get());
    group->AddChild(inner.Get());
    // A new element for each run, so nodes written earlier cannot satisfy the searches below.
    node = NewElement(L"svg:g");
    EXPECT_EQ(1, group->Serialize(node.Get()));
    YDKPtr<YOSXMLElement> a;
    ASSERT_TRUE(YDKFindChildElement(node.Get(), L"svg:a", &a));
    // Canonical shows the element alone, so the link looks empty here although the next search
    // finds the rectangle in it.
    EXPECT_EQ("<svg:a id=\"a1\" xlink:href=\"#page1\"/>", Canonical(a.Get()));
    YDKPtr<YOSXMLElement> written;
    EXPECT_TRUE(YDKFindChildElement(a.Get(), L"svg:rect", &written));
    EXPECT_TRUE(YDKFindChildElement(node.Get(), L"svg:g", &written));

    // A link takes only elements; a group stops at its first failing child.
    YDKPtr<YOSSVGLink> bad;
    bad.Attach(new YOSSVGLink(counters, L"x", L"bad"));
    bad->AddChild(inner.Get());
    YDKPtr<YOSSVGGroup> outer;
    outer.Attach(new YOSSVGGroup());
    outer->AddChild(bad.Get());
    outer->AddChild(rect.Get());
    node = NewElement(L"svg:g");
    // The failure travels up: the link fails on the group inside it, the outer group returns 0 and
    // does not get to the rectangle added after the link.
    EXPECT_EQ(0, outer->Serialize(node.Get()));
    EXPECT_FALSE(YDKFindChildElement(node.Get(), L"svg:rect", &written));

    float width = 3.0f;
    // The width goes in by pointer, and the nulls stand for stroke parts this test leaves out.
    group->SetStrokeValues(&width, L"red", nullptr, nullptr, nullptr, nullptr);
    group->SetFillValues(L"blue", nullptr);
    YDKString transform(L"none");
    // Until a transform text is set the call reports false; only after SetTransformText is the
    // text itself compared.
    EXPECT_FALSE(group->GetTransformText(&transform));
    group->SetTransformText(L"rotate(5)");
    EXPECT_TRUE(group->GetTransformText(&transform));
    EXPECT_EQ(L"rotate(5)", IwbWide(transform));
    EXPECT_EQ(L"red", IwbWide(group->GetStroke()));
    EXPECT_FLOAT_EQ(3.0f, group->GetStrokeWidth());
    EXPECT_EQ(L"blue", IwbWide(group->GetFill()));
}
} // namespace
