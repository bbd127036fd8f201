// Lessons keep animations, page transitions, regions and item lists; a save
// during playback keeps the objects at rest.
#include "InkTestFiles.h"
#include "InkTestFixtures.h"
#include "YOMInkSerializer.h"
#include "YOMNode.h"

namespace
{
class InkFacetsTest : public yomtest::ModelTest
{
protected:
    InkFacetsTest()
    {
        m_serializer.Attach(new YOMInkSerializer(&m_codec));
        m_dir = inktest::NewFolder("ink-facets");
    }
    uint32_t Save(YOMObject* object, const std::string& name)
    {
        return m_serializer->Save(inktest::ListOf({object}), YDKFromUTF8(Path(name).c_str()).c_str(), 0, 0, nullptr,
                                  nullptr, 1);
    }
    YDKPtr<YOMDocument> Load(const std::string& name, uint32_t expected = YOM_SERIALIZER_OK)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        EXPECT_EQ(expected, m_serializer->Load(list, YDKFromUTF8(Path(name).c_str()).c_str(), nullptr, nullptr, 1));
        YDKPtr<YOMDocument> document;
        YOSInterface* head = nullptr; // borrowed
        if (list->GetHead(&head) && head != nullptr)
            head->QueryInterface(IID_YOMDocument, document.Receive());
        return document;
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    static YDKPtr<YOMAnimation> AnimationOf(YOSInterface* object)
    {
        YDKPtr<YOMAnimation> animation;
        EXPECT_TRUE(object->QueryInterface(IID_YOMAnimation, animation.Receive()));
        return animation;
    }

    inktest::PngCodec m_codec;
    YDKPtr<YOMSerializer> m_serializer;
    std::string m_dir;
};

TEST_F(InkFacetsTest, AnimationsRegionsAndItemsRoundTrip)
{
    YDKPtr<YOMObject> rect = Rect(10, 10);
    YDKPtr<YOMObject> group = Group({Stroke(), Rect(30, 30)});
    YDKPtr<YOMPage> page = Page({Layer({rect, group})});
    YDKPtr<YOMDocument> lesson = Document({page});

    YDKPtr<YOMAnimation> animation = AnimationOf(rect);
    ASSERT_TRUE(animation->AddEffect(YOM_ANIMATION_ON_CLICK, 0, 0.5f, 110, 210, 1));
    ASSERT_TRUE(animation->AddStep(YOM_ANIMATION_ON_CLICK_2, 0.25f, 1, 0, 1));
    const YOM_TRANSITION odd{9, 77, 0xF0F0, 0, 1, 0xDEADBEEF, -0.0f};
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_SHOW, 0, &odd));
    ASSERT_TRUE(animation->SetOption(9, 3));
    ASSERT_TRUE(AnimationOf(group)->AddStep(YOM_ANIMATION_ON_SHOW, 0, 2, 20, 0));
    const YOM_TRANSITION wipe{1, 5, 0, 0, 1.5f, 7, 0};
    ASSERT_TRUE(AnimationOf(page)->Add(YOM_ANIMATION_TRANSITION, 0, &wipe));

    YDKPtr<YOMRegion> region;
    ASSERT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
    const YOSPOINT corners[] = {{0, 0}, {50, 0}, {25, 40}};
    YDKPtr<YOSPolygonShape> polygon;
    ASSERT_TRUE(g_oGeometryFactory->CreatePolygonShape(corners, 3, nullptr, &polygon));
    const struct
    {
        const wchar_t* name;
        const wchar_t* value;
        uint32_t flags;
    } areas[] = {{L"COLOR", L"red & \"blue\"", YOM_AREA_LAYOUT_TILE_VERTICAL},
                 {L"", L"", YOM_AREA_LAYOUT_TILE_HORIZONTAL}};
    for (const auto& a : areas)
    {
        YDKPtr<YOMRegionArea> area;
        ASSERT_TRUE(Factory()->CreateRegionArea(polygon, String(a.name), String(a.value), a.flags, &area));
        area->AddItem(rect->GetId(), 1, 0xFFFFFFFFu);
        area->SetFeedback(3, 4, 5);
        ASSERT_TRUE(region->AddArea(area));
    }
    YDKPtr<YOMItemList> items;
    ASSERT_TRUE(page->QueryInterface(IID_YOMItemList, items.Receive()));
    ASSERT_TRUE(items->Add(String(L"first")));
    ASSERT_TRUE(items->Add(rect));

    // Saved while playing: the file holds the rest state.
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_CLICK, 0));
    ASSERT_EQ(animation->Update(YOM_ANIMATION_ON_CLICK, 0, nullptr), YOM_ANIMATION_PLAYING);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, "facets.ink"));
    YDKPtr<YOMDocument> loaded = Load("facets.ink");
    ASSERT_FALSE(loaded.IsNull());
    ASSERT_TRUE(animation->Reset(YOM_ANIMATION_ALL, 1));
    EXPECT_EQ(0, lesson->Compare(loaded));

    YDKPtr<YOMPage> loadedPage;
    ASSERT_TRUE(loaded->GetPage(0, &loadedPage));
    YDKPtr<YOMObject> loadedRect = Child(Child(loadedPage, 0), 0);
    YOSPOINT a{}, b{};
    loadedRect->GetGeometry(&a, &b, nullptr);
    EXPECT_FLOAT_EQ(a.x, 10.0f);
    YDKPtr<YOMAnimation> loadedAnimation = AnimationOf(loadedRect);
    EXPECT_FALSE(loadedAnimation->IsRunning(YOM_ANIMATION_ALL));
    YOM_TRANSITION got{};
    ASSERT_TRUE(loadedAnimation->GetAt(YOM_ANIMATION_ON_SHOW, 0, &got));
    EXPECT_EQ(0, std::memcmp(&got, &odd, sizeof(odd)));
    EXPECT_EQ(loadedAnimation->GetOption(9), 3u);
    EXPECT_EQ(AnimationOf(loadedPage)->GetCount(YOM_ANIMATION_TRANSITION), 1u);
    YDKPtr<YOMRegion> loadedRegion;
    ASSERT_TRUE(loadedPage->QueryInterface(IID_YOMRegion, loadedRegion.Receive()));
    EXPECT_EQ(loadedRegion->GetAreaCount(), 2u);
    EXPECT_TRUE(loadedRegion->IsActive());
    YDKPtr<YOMItemList> loadedItems;
    ASSERT_TRUE(loadedPage->QueryInterface(IID_YOMItemList, loadedItems.Receive()));
    EXPECT_EQ(loadedItems->GetCount(), 2u);
    // Loading is no edit.
    EXPECT_FALSE(loaded->CanUndo());
    EXPECT_FALSE(loaded->IsModified());

    // A second save of the loaded lesson reads back the same.
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(loaded, "again.ink"));
    YDKPtr<YOMDocument> again = Load("again.ink");
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(0, loaded->Compare(again));
}

TEST_F(InkFacetsTest, BadFacetElementsAreRefused)
{
    YDKPtr<YOMDocument> lesson = Document({Page({Layer({Rect()})})});
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, "plain.ink"));
    inktest::Entries entries = inktest::ReadEntries(Path("plain.ink"));
    std::string* page = inktest::Find(entries, "pages/p0001.xml");
    ASSERT_NE(nullptr, page);
    const std::string good = *page;
    const struct
    {
        const char* name;
        const char* insert;
    } cases[] = {
        {"negative duration", "<ANIM><STEP K=\"4\" W=\"1 0 0 0 3212836864 0 0\"/></ANIM>"},
        {"not finite delay", "<ANIM><STEP K=\"4\" W=\"1 0 0 2143289344 0 0 0\"/></ANIM>"},
        {"two kinds", "<ANIM><STEP K=\"6\" W=\"1 0 0 0 0 0 0\"/></ANIM>"},
        {"six words", "<ANIM><STEP K=\"4\" W=\"1 0 0 0 0 0\"/></ANIM>"},
        {"option beyond a byte", "<ANIM><OPT ID=\"1\" V=\"256\"/></ANIM>"},
        {"two animations", "<ANIM/><ANIM/>"},
        {"area without texts", "<REGION><AREA F=\"0\"/></REGION>"},
        {"area shape not a shape", "<REGION><AREA F=\"0\" NAME=\"\" VALUE=\"\"><S>x</S></AREA></REGION>"},
        {"item without values", "<REGION><AREA F=\"0\" NAME=\"\" VALUE=\"\"><ITEM ID=\"1\"/></AREA></REGION>"},
        {"region active 2", "<REGION ACTIVE=\"2\"/>"},
        {"empty item slot", "<ITEMS><N/></ITEMS>"},
        {"item list twice", "<ITEMS/><ITEMS/>"},
    };
    for (const auto& c : cases)
    {
        *page = good;
        inktest::ReplaceText(*page, "<LAYER", std::string(c.insert) + "<LAYER");
        ASSERT_TRUE(inktest::WriteEntries(Path("bad.ink"), entries));
        EXPECT_TRUE(Load("bad.ink", YOM_SERIALIZER_INVALID_FORMAT).IsNull()) << c.name;
    }
}
} // namespace
