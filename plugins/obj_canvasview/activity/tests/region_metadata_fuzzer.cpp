// Any bytes as the activity metadata: read as a data value and as a text by
// the home, mark and answer-key readers, then put on a small activity page
// as an item's home and mark and under an answer key (the first byte picks
// which), for the region manager to build, check, reset and solve with.
#include <cstddef>
#include <cstdint>
#include <string>

#include "YOMObjectFactoryImpl.h"
#include "activity/YSARegionManager.h"
#include "tests/CanvasFuzzEnvironment.h"

namespace
{
// Puts the object factory into the shared globals while it lives. The fuzz target reads the
// factory from there, so an instance must exist before that lookup.
struct RegionFuzzServices
{
    RegionFuzzServices() { YOMGlobals().objectFactory.Attach(new YOMObjectFactoryImpl()); }
    ~RegionFuzzServices() { YOMGlobals().objectFactory.Release(); }
};

// The list keeps the order of the arguments, so red comes before blue on the layer.
YDKPtr<YOSList> FuzzList(std::initializer_list<YOSInterface*> items)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (YOSInterface* item : items)
        list->AddTail(item);
    return list;
}

// Makes a 50 by 50 square whose home is its own starting box: x = 100 gives both the rectangle and
// the home {100, 500, 150, 550}. The colour goes in as a list with one text.
YDKPtr<YOMObject> FuzzItem(YOMObjectFactory* factory, float x, const wchar_t* colour)
{
    YDKPtr<YOMObject> item;
    factory->CreateRectangle(nullptr, x, 500, x + 50, 550, 0.0f, 0.0f, 0xFF000000u, 0, 0xFF00FF00u, 255, &item);
    const float home[4] = {x, 500, x + 50, 550};
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(home, sizeof(home), 0, &data);
    item->SetMetadata(L"HOME_LOCATION", data, 0);
    YDKPtr<YOSString> text;
    g_oObjectFactory->CreateString(colour, &text);
    item->SetMetadata(L"COLOR", FuzzList({text.Get()}), 0);
    return item;
}

// Makes a 300 by 300 area at the top of the page, named COLOR and valued with the given colour.
// With x at 0 and 400 the two areas span 0 to 300 and 400 to 700, so they never overlap.
YDKPtr<YOMRegionArea> FuzzArea(YOMObjectFactory* factory, float x, const wchar_t* colour)
{
    YDKPtr<YOSRectShape> shape;
    g_oGeometryFactory->CreateRectShape(x, 0, x + 300, 300, nullptr, &shape);
    YDKPtr<YOSString> name, value;
    g_oObjectFactory->CreateString(L"COLOR", &name);
    g_oObjectFactory->CreateString(colour, &value);
    YDKPtr<YOMRegionArea> area;
    factory->CreateRegionArea(shape, name, value, kYSALayoutBottomAnchor | kYSALayoutRowTiling | kYSALayoutFitToGrid,
                              &area);
    if (!area.IsNull())
    {
        area->SetFeedback(kYSATriggerPlaced, kYSAActionMarkRight, kYSAActionMoveToCorrect);
        area->SetFeedback(kYSATriggerChecked, kYSAActionMarkRight, kYSAActionMarkWrong);
    }
    return area;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both statics are built once, on the first input, in this order, and destroyed in reverse, so
    // the factory is released before the environment goes.
    static canvasfuzz::Environment environment;
    static RegionFuzzServices services;
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();

    YDKPtr<YOSData> bytes;
    g_oObjectFactory->CreateData(data, uint32_t(size), 0, &bytes);
    std::wstring chars;
    // The text ends at the first zero byte while the data value keeps the full input: bytes 41 00
    // 42 (hex) read as "A" here but as three bytes there.
    for (size_t i = 0; i < size && data[i] != 0; ++i)
        chars += wchar_t(data[i]);
    YDKPtr<YOSString> text;
    g_oObjectFactory->CreateString(chars.c_str(), &text);
    YOSRECT home{};
    float number = 0;
    YSAReadHomeLocation(bytes, &home);
    YSAReadValidation(bytes);
    YSAReadAnswerNumber(bytes, &number);
    YSAReadAnswerNumber(text, &number);

    YDKPtr<YOMObject> red = FuzzItem(factory, 100, L"red");
    YDKPtr<YOMObject> blue = FuzzItem(factory, 200, L"blue");
    // Replaces the good home that FuzzItem stored; blue keeps its good home and takes the bytes as
    // its mark instead.
    red->SetMetadata(L"HOME_LOCATION", bytes, 0);
    blue->SetMetadata(L"VALIDATION", bytes, 4);
    // Moves the box from {200, 500, 250, 550} to {50, 50, 100, 100}.
    blue->Offset(-150, -450); // into the red box
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, FuzzList({red.Get(), blue.Get()}), &layer);
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, FuzzList({layer.Get()}), &page);
    YDKPtr<YOMRegion> region;
    if (page.IsNull() || !page->QueryInterface(IID_YOMRegion, region.Receive()))
        return 0;
    region->AddArea(FuzzArea(factory, 0, L"red"));
    region->AddArea(FuzzArea(factory, 400, L"blue"));
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, FuzzList({page.Get()}), &document);
    if (document.IsNull())
        return 0;
    document->FinishBuild();
    document->PrepareForUse();

    YSARegionManager manager(nullptr, nullptr);
    manager.SetDocument(document);
    const wchar_t* const keys[] = {L"YM_RESET_ANSWERS", L"YM_SHOW_ANSWERS", L"YM_DISPLAY_ANSWERS",
                                   L"YM_ACTIVITY_SETTINGS"};
    // An empty input has no first byte to read and takes key 0; a first byte of 6 gives 6 % 4 = 2,
    // the third key.
    const wchar_t* key = keys[size > 0 ? data[0] % 4 : 0];
    // The manager already holds the document, so it meets the key first with a text and then with
    // raw data in its place.
    layer->SetMetadata(key, text, 0);
    layer->SetMetadata(key, bytes, YOM_METADATA_QUIET);
    // The drop point lies inside the red area.
    manager.DropObjects(YSARegionManager::ItemList{red}, YOSPOINT{150, 150});
    manager.Rebuild();
    manager.SetDocument(nullptr);
    return 0;
}
