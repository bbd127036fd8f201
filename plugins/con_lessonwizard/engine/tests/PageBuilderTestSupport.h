// The page builder's tests: a core of the test process running the object
// model and the graphics plug-in (and, when asked, the multimedia plug-in),
// the content model's item factory, templates made from rectangles, items
// with values and pictures the test gives, and the bytes of metadata read
// back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "RecordingLogger.h"
#include "RunningCore.h"
#include "WizardPictureAssets.h"
#include "YDKFacilities.h"
#include "YICActivityPageBuilder.h"
#include "YICCollectionWalk.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace wizardtest
{
using wizardpictures::NoBuckets;
using wizardpictures::PictureAssets;

// One category of a template: its box, its area, its value's key and name.
struct CategorySpec
{
    YIC_OBJECT_RECT box;
    YIC_OBJECT_RECT area;
    std::wstring key;
    std::wstring name;
    uint32_t flags = 0;
};
struct TopicSpec
{
    std::wstring key;
    std::wstring name;
    std::vector<CategorySpec> categories;
};

inline std::vector<uint8_t> BytesOf(YOSObject* value)
{
    YDKPtr<YOSData> data;
    if (value == nullptr || !value->QueryInterface(YOSIdOf<YOSData>(), data.Receive()) || data.IsNull())
        return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(data->GetData());
    return std::vector<uint8_t>(bytes, bytes + data->GetSize());
}

inline std::vector<uint8_t> MetadataBytes(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value))
        return {};
    return BytesOf(value);
}

inline std::wstring MetadataText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull() ||
        !value->QueryInterface(YOSIdOf<YOSString>(), text.Receive()) || text.IsNull())
        return std::wstring();
    return text->GetBuffer();
}

// Little-endian floats of a HOME_LOCATION block.
inline YOSRECT HomeOf(YOMObject* object)
{
    const std::vector<uint8_t> bytes = MetadataBytes(object, L"HOME_LOCATION");
    float f[4] = {-1, -1, -1, -1};
    if (bytes.size() == 16)
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t word = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                                  uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
            std::memcpy(&f[i], &word, 4);
        }
    return YOSRECT{f[0], f[1], f[2], f[3]};
}

// An object's corners on the page (its bounding rectangle also holds its
// line).
inline YOSRECT CornersOf(YOMObject* object)
{
    YOSPOINT a{}, b{};
    float angle = 0;
    object->GetGeometry(&a, &b, &angle);
    return YOSRECT{a.x, a.y, b.x, b.y};
}

inline std::wstring RichTextOf(YOMObject* object)
{
    YDKPtr<YOSString> text;
    if (object == nullptr || !object->GetText(&text) || text.IsNull())
        return std::wstring();
    return text->GetBuffer();
}

inline std::vector<YDKPtr<YOMObject>> ChildrenOf(YOMObject* container)
{
    std::vector<YDKPtr<YOMObject>> children;
    for (uint32_t i = 0; container != nullptr && i < container->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (container->GetChild(i, &child))
            children.push_back(child);
    }
    return children;
}

class PageBuilderTest : public ::testing::Test
{
protected:
    virtual std::vector<YOSIID> Wanted() const { return {IID_YOMSerializerManager, IID_YGSGraphicsFactory}; }

    void SetUp() override
    {
        m_running.reset(new yoreltest::RunningCore(Wanted()));
        ASSERT_TRUE(m_running->Running());
        ASSERT_TRUE(YDKBindCoreServices(m_running->Root(), nullptr));
        const bool found = yoreltest::WaitFor([&] { return m_running->Root()->GetInterface(&g_oGraphicsFactory) != 0; },
                                              std::chrono::seconds(20));
        ASSERT_TRUE(found);
        g_oDebug.Attach(&m_log);
        ASSERT_TRUE(m_running->Root()->GetInterface(&m_objects));
        ASSERT_TRUE(m_running->Root()->GetInterface(&m_serializers));
        m_factory.Attach(new YICItemFactoryImpl());
        ASSERT_TRUE(m_running->Root()->RegisterInterface(IID_YICItemFactory, m_factory.Get()));
        m_maker.reset(new ItemMaker(m_factory.Get()));
        m_assets.Attach(new PictureAssets(m_factory.Get()));
    }
    void TearDown() override
    {
        m_builder.reset();
        m_data.Release();
        m_assets.Release();
        m_maker.reset();
        m_running->Root()->UnregisterInterface(IID_YICItemFactory);
        m_factory.Release();
        m_objects.Release();
        m_serializers.Release();
        g_oDebug.Detach();
        g_oGraphicsFactory.Release();
        YDKReleaseCoreServices();
        m_running.reset();
    }

    static YIC_OBJECT_RECT Rect(float x, float y, float w, float h) { return YIC_OBJECT_RECT{x, y, w, h}; }

    YDKPtr<YOMPage> Page(float width = 1024, float height = 768)
    {
        YDKPtr<YOMPage> page;
        m_objects->CreatePage(nullptr, width, height, 0xFFFFFFFF, nullptr, &page);
        return page;
    }

    // A template of those topics over the choice pool.
    YDKPtr<YICTemplateInfo> Template(const YIC_OBJECT_RECT& pool, const std::vector<TopicSpec>& topics)
    {
        YDKPtr<YICTemplateInfo> info;
        info.Attach(new YICTemplateInfo());
        info->id = YDKString(L"TEST_TEMPLATE");
        info->choicePoolRect = pool;
        info->topics = YICNewArray();
        for (const TopicSpec& spec : topics)
        {
            YIC_TOPIC_DATA topic;
            topic.categories = YICNewArray();
            topic.chosenItem = m_maker->Attribute(spec.key);
            topic.chosenItem->SetProperty(L"en_us", spec.name.c_str());
            for (const CategorySpec& c : spec.categories)
            {
                YIC_CATEGORY_DATA category;
                category.categoryRect = c.box;
                category.areaRect = c.area;
                category.areaFlags = c.flags;
                category.chosenValue = m_maker->Value(c.key);
                category.chosenValue->SetExtendedProperty(L"en_us", c.name.c_str());
                wizardpictures::AddBoxed(topic.categories.Get(), category);
            }
            wizardpictures::AddBoxed(info->topics.Get(), topic);
        }
        return info;
    }

    // Land and water side by side below a pool of 500 x 200.
    YDKPtr<YICTemplateInfo> Habitats(uint32_t flags = 0)
    {
        return Template(Rect(262, 60, 500, 200),
                        {{L"habitat",
                          L"Habitat",
                          {{Rect(100, 300, 400, 60), Rect(100, 360, 400, 300), L"land", L"land", flags},
                           {Rect(524, 300, 400, 60), Rect(524, 360, 400, 300), L"water", L"water", flags}}}});
    }

    // An item of the habitat topic; a picture of that size when given.
    YDKPtr<YICActivityItemDAO> Item(const std::wstring& key, const std::wstring& habitat,
                                    const std::wstring& text = std::wstring())
    {
        YDKPtr<YICItem> entity = m_maker->Entity(key);
        entity->SetProperty(L"en_us", (text.empty() ? key : text).c_str());
        YDKPtr<YOSMap> values;
        g_oObjectFactory->CreateMap(&values);
        YDKPtr<YDKObject<unsigned int>> id;
        YDKPtr<YICItem> attribute = m_maker->Attribute(L"habitat");
        id.Attach(new YDKObject<unsigned int>(unsigned(attribute->GetID())));
        values->SetAt(id.Get(), m_maker->List({m_maker->Value(habitat)}).Get());
        YDKPtr<YICActivityItem> item;
        item.Attach(new YICActivityItem(L"en_us", entity, values, m_maker->List({attribute}), nullptr, m_assets));
        YDKPtr<YICActivityItemDAO> handle;
        handle.Attach(new YICActivityItemDAO(item, nullptr, &m_sequence, m_sequence.number));
        return handle;
    }
    void Picture(const std::wstring& key, float width, float height)
    {
        YDKPtr<YOMObject> rect;
        m_objects->CreateRectangle(nullptr, 0, 0, width, height, 0, 1, 0xFF000000, 0, 0xFF3366CC, 255, &rect);
        m_assets->pictures[key] = rect;
    }
    void PictureObject(const std::wstring& key, YOMObject* object) { m_assets->pictures[key].Assign(object); }

    // The activity data of a run on a new page, and its builder.
    YICActivityPageBuilder& Build(YICTemplateInfo* info, const std::vector<YDKPtr<YICActivityItemDAO>>& items,
                                  int32_t mode = YIC_ITEM_MODE_IMAGE, uint16_t feedback = YIC_FEEDBACK_IMMEDIATE,
                                  YOMPage* page = nullptr)
    {
        m_builder.reset();
        m_data.Attach(new YICActivityData());
        m_data->SetSubjectKey(YDKString(L"SCIENCE"));
        YDKPtr<YOSArray> ages = YICNewArray();
        for (unsigned age : {8u, 10u})
        {
            YDKPtr<YDKObject<unsigned int>> box;
            box.Attach(new YDKObject<unsigned int>(age));
            ages->Add(box.Get());
        }
        m_data->SetAges(ages);
        m_data->SetTemplateInfo(info);
        m_data->SetMode(mode);
        m_data->SetFeedback(feedback);
        m_data->SetActivityPage(page != nullptr ? page : Page().Get());
        YDKPtr<YOSList> pool = YICNewList();
        for (const YDKPtr<YICActivityItemDAO>& item : items)
            pool->AddTail(item.Get());
        m_data->SetChoicePool(pool);
        m_builder.reset(new YICActivityPageBuilder(m_data, &m_buckets, YDKString(L"en_us"), YDKString(L"DejaVu Sans")));
        EXPECT_TRUE(m_builder->BuildContent());
        return *m_builder;
    }

    YDKPtr<YOMObject> Container()
    {
        YDKPtr<YOMObject> container;
        m_data->activityPage->GetObjectContainer(&container);
        return container;
    }
    std::vector<YDKPtr<YOMObject>> Objects() { return ChildrenOf(Container()); }
    size_t Logged(const std::wstring& text) { return m_log.Count(text); }
    // The page's objects carrying the metadata.
    std::vector<YDKPtr<YOMObject>> ObjectsWith(const wchar_t* key)
    {
        std::vector<YDKPtr<YOMObject>> found;
        for (const YDKPtr<YOMObject>& object : Objects())
        {
            YDKPtr<YOSObject> value;
            if (object->GetMetadata(key, &value) && !value.IsNull())
                found.push_back(object);
        }
        return found;
    }
    std::vector<YDKPtr<YOMRegionArea>> Areas()
    {
        YDKPtr<YOMRegion> region;
        YDKPtr<YOSList> list;
        m_data->activityPage.QueryInterface(region);
        if (region.IsNull() || !region->GetAreas(&list))
            return {};
        return YICElementsAs<YOMRegionArea>(list);
    }

    std::unique_ptr<yoreltest::RunningCore> m_running;
    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YOMSerializerManager> m_serializers;
    YDKPtr<YICItemFactory> m_factory;
    std::unique_ptr<ItemMaker> m_maker;
    YDKPtr<PictureAssets> m_assets;
    FakeSequence m_sequence;
    NoBuckets m_buckets;
    YDKPtr<YICActivityData> m_data;
    std::unique_ptr<YICActivityPageBuilder> m_builder;
    yoreltest::RecordingLogger m_log;
};
} // namespace wizardtest
