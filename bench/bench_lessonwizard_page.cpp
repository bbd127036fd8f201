// The activity page builder laying out 20 picture items of two topics (the
// titles, the cells, the pictures fitted and aligned, their metadata), beside
// cloning the same 20 asset objects and placing them at the same bounds on
// a page in a plain loop, in the same run. Goal: at most 3 times the loop.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "BenchContent.h"
#include "BenchRatio.h"
#include "WizardPictureAssets.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YGSModuleImpl.h"
#include "YICActivityPageBuilder.h"
#include "YICCollectionWalk.h"
#include "YOMObjectFactoryImpl.h"

namespace
{
// Builds a small activity in memory, with a template of topics and categories, generated pictures
// and a pool of items, and times two ways of putting those pictures on a page. The builder runs
// once before the timing, and the bounds it gives its objects become the input of the plain loop,
// so both sides place the same pictures at the same positions. Numeric ids tie the parts together:
// an item's values refer to the ids the template gives its topics and categories. The object
// factory has to be registered with the installation before the builder is used and unregistered
// at the end.
constexpr int kItems = 20;

using wizardpictures::NoBuckets;
using wizardpictures::PictureAssets;

// Gives the same number to every item. The instance lives on the stack and is declared before the
// pool, so it is destroyed after the pool.
class Sequence final : public YICActivitySequenceSource
{
public:
    int32_t GetSequenceNumber() override { return 1; }
};

// Any type other than entity or attribute makes a value. The name is stored under the locale both
// as a property and as an extended property, and the locale string matches the one passed to the
// activity items and the builder.
YDKPtr<YICItem> Item(YICItemFactory* factory, int32_t type, int32_t id, const std::wstring& key,
                     const std::wstring& name)
{
    YDKPtr<YICItem> item;
    if (type == YIC_ITEM_ENTITY)
        factory->CreateEntity(id, nullptr, &item);
    else if (type == YIC_ITEM_ATTRIBUTE)
        factory->CreateAttribute(id, nullptr, &item);
    else
        factory->CreateValue(id, nullptr, &item);
    item->SetProperty(YIC_PROPERTY_KEY, key.c_str());
    item->SetProperty(L"en_us", name.c_str());
    item->SetExtendedProperty(L"en_us", name.c_str());
    return item;
}

// Two topics of two categories over a pool of 600 x 220.
YDKPtr<YICTemplateInfo> Template(YICItemFactory* factory)
{
    YDKPtr<YICTemplateInfo> info;
    info.Attach(new YICTemplateInfo());
    info->id = YDKString(L"BENCH");
    // Position and size, not corners: 212 + 600 + 212 = 1024 centres the pool on the page, and it
    // ends at y = 260, above the first category at 300.
    info->choicePoolRect = YIC_OBJECT_RECT{212, 40, 600, 220};
    info->topics = YICNewArray();
    const wchar_t* topics[2][3] = {{L"habitat", L"land", L"water"}, {L"diet", L"meat", L"plants"}};
    for (int t = 0; t < 2; ++t)
    {
        YIC_TOPIC_DATA topic;
        topic.categories = YICNewArray();
        topic.chosenItem = Item(factory, YIC_ITEM_ATTRIBUTE, 100 + t, topics[t][0], topics[t][0]);
        for (int c = 0; c < 2; ++c)
        {
            YIC_CATEGORY_DATA category;
            // Columns start at x = 100 and 524, rows at y = 300 and 530. A cell is 400 wide and 50
            // + 170 = 220 high, so the last one ends at 924 x 750, inside the 1024 x 768 page.
            const float x = 100 + 424 * float(c), y = 300 + 230 * float(t);
            category.categoryRect = YIC_OBJECT_RECT{x, y, 400, 50};
            category.areaRect = YIC_OBJECT_RECT{x, y + 50, 400, 170};
            // Ids run 200 land, 201 water, 202 meat, 203 plants. The first two must equal the
            // value ids given to the pictures.
            category.chosenValue = Item(factory, YIC_ITEM_VALUE, 200 + 2 * t + c, topics[t][1 + c], topics[t][1 + c]);
            wizardpictures::AddBoxed(topic.categories.Get(), category);
        }
        wizardpictures::AddBoxed(info->topics.Get(), topic);
    }
    return info;
}

void BM_BuildingAPageOfTwentyPictures(benchmark::State& state)
{
    benchcontent::BenchInstallation installation("lessonwizard-page");
    if (!installation.IsReady())
    {
        state.SkipWithError("no installation");
        return;
    }
    // Held by a raw pointer, so each way out from here on has to call Release itself.
    YGSModuleImpl* graphics = new YGSModuleImpl(installation.Root());
    YDKPtr<YOMObjectFactory> objects;
    objects.Attach(new YOMObjectFactoryImpl());
    YDKPtr<YICItemFactory> factory;
    installation.Root()->GetInterface(&factory);
    // The chain stops at the first failure, and registration comes last, so the failure path has
    // nothing to unregister.
    const bool ready = graphics->Initialize() && YDKBindService(g_oGraphicsFactory) && !factory.IsNull() &&
                       installation.Root()->RegisterInterface(IID_YOMObjectFactory, objects.Get());
    if (!ready)
    {
        state.SkipWithError("no graphics or object model");
        graphics->Release();
        return;
    }
    {
        // This inner block ends the life of the pages, pictures and builder before the factories
        // and the graphics module are torn down.
        YDKPtr<PictureAssets> assets;
        assets.Attach(new PictureAssets(factory));
        Sequence sequence;
        NoBuckets buckets;
        YDKPtr<YOSList> pool = YICNewList();
        YDKPtr<YICItem> habitat = Item(factory, YIC_ITEM_ATTRIBUTE, 100, L"habitat", L"habitat");
        std::vector<YDKPtr<YOMObject>> originals;
        for (int i = 0; i < kItems; ++i)
        {
            const std::wstring key = L"animal" + std::to_wstring(i);
            YDKPtr<YGSGraphics> drawing;
            YDKPtr<YOMObject> picture;
            YGSBitmapImage* bitmap = nullptr;
            g_oGraphicsFactory->CreateBitmapImage(96, 72, &drawing);
            // Adding i changes only the lowest byte, from 0xCC to 0xDF at i = 19, so each picture
            // has its own colour without a carry into the next channel.
            drawing->FillRectangle(0, 0, 96, 72, 0xFF3366CC + uint32_t(i));
            drawing->GetImage(&bitmap);
            // The bitmap stays 96 x 72 while the object's width grows from 96 to 115, so the
            // pictures differ in proportion.
            objects->CreateRotatedImageObject(nullptr, 0, 0, 96 + float(i), 72, 0, bitmap, 255, &picture);
            assets->pictures[key] = picture;
            originals.push_back(picture);
            YDKPtr<YOSMap> values;
            g_oObjectFactory->CreateMap(&values);
            YDKPtr<YDKObject<unsigned int>> id;
            id.Attach(new YDKObject<unsigned int>(100u));
            YDKPtr<YOSList> keys = YICNewList();
            // Even items get 200 (land) and odd ones 201 (water), ten of each. They are filed
            // under attribute id 100 only, so no item has a value for the diet topic.
            keys->AddTail(Item(factory, YIC_ITEM_VALUE, 200 + i % 2, i % 2 ? L"water" : L"land", L"").Get());
            values->SetAt(id.Get(), keys.Get());
            YDKPtr<YOSList> attributes = YICNewList();
            attributes->AddTail(habitat.Get());
            YDKPtr<YICActivityItem> item;
            item.Attach(new YICActivityItem(L"en_us", Item(factory, YIC_ITEM_ENTITY, 1000 + i, key, key), values,
                                            attributes, nullptr, assets));
            YDKPtr<YICActivityItemDAO> handle;
            handle.Attach(new YICActivityItemDAO(item, nullptr, &sequence, 1));
            pool->AddTail(handle.Get());
        }
        YDKPtr<YICActivityData> data;
        data.Attach(new YICActivityData());
        YDKPtr<YOMPage> page, plain;
        objects->CreatePage(nullptr, 1024, 768, 0xFFFFFFFF, nullptr, &page);
        objects->CreatePage(nullptr, 1024, 768, 0xFFFFFFFF, nullptr, &plain);
        data->SetTemplateInfo(Template(factory));
        data->SetActivityPage(page);
        data->SetChoicePool(pool);
        YICActivityPageBuilder builder(data, &buckets, YDKString(L"en_us"), YDKString(L"DejaVu Sans"));
        // The bounds the builder gives, for the plain loop.
        builder.BuildContent();
        // A null object still gets an empty rectangle, which keeps the indexes in step with the
        // builder's list.
        std::vector<YOSRECT> bounds;
        for (YOMObject* object : builder.ItemObjects())
            bounds.push_back(object != nullptr ? object->GetBoundingRect() : YOSRECT{0, 0, 0, 0});
        YDKPtr<YOMObject> layer;
        plain->GetObjectContainer(&layer);
        // Emptying the layer first keeps copies from piling up over repeated runs, so each run
        // places the same 20 objects.
        auto place = [&] {
            layer->RemoveAllChildren();
            for (size_t i = 0; i < originals.size(); ++i)
            {
                YDKPtr<YOSObject> copy;
                YDKPtr<YOMObject> object;
                if (!originals[i]->Clone(&copy) || !copy->QueryInterface(YOSIdOf<YOMObject>(), object.Receive()))
                    return false;
                object->SetGeometry(YOSPOINT{bounds[i].left, bounds[i].top},
                                    YOSPOINT{bounds[i].right, bounds[i].bottom}, 0);
                layer->AppendChild(object);
            }
            return true;
        };
        // The loop indexes the bounds by the position of the original, so a shorter list would be
        // read past its end.
        if (bounds.size() != size_t(kItems))
            state.SkipWithError("the builder placed no items");
        else
            RunRatio(
                state, [&] { return builder.BuildContent() && builder.ItemObjects().size() == size_t(kItems); }, place);
    }
    // Teardown runs in reverse: the registration goes before the factory it names, and the global
    // graphics factory is released before its module shuts down.
    installation.Root()->UnregisterInterface(IID_YOMObjectFactory);
    objects.Release();
    g_oGraphicsFactory.Release();
    graphics->Shutdown();
    graphics->Release();
}
} // namespace

BENCHMARK(BM_BuildingAPageOfTwentyPictures)->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
