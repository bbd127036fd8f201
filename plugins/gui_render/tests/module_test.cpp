// The graphics module in the test process: its initialisation and failure,
// the premultiplication tables, the image types gdk-pixbuf reports and the
// image manager's registry.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

#include "GraphicsTestSupport.h"
#include "LogRingReader.h"
#include "YGSGraphicsFactoryImpl.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::GraphicsModuleTest;

// A null list, or one that cannot be enumerated, gives an empty result, so callers that must tell
// failure from emptiness check the list first.
std::vector<std::wstring> Strings(YOSList* list)
{
    std::vector<std::wstring> texts;
    YDKPtr<YOSEnumeration> elements;
    if (list == nullptr || !list->CreateEnumeration(&elements))
        return texts;
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YDKString text;
        // Text comes in two forms, a YDKString held in an object or an object with the YOSString
        // interface. Both are taken, and an element of any other kind is skipped without a word,
        // so a wrong element shows up as a missing text.
        if (YDKObjectHandler<YDKString>::GetValue(element, text))
            texts.push_back(text.GetBuffer());
        else if (YDKPtr<YOSString> string; element->QueryInterface(IID_YOSString, string.Receive()))
            texts.push_back(string->GetBuffer());
    }
    return texts;
}

// What gdk-pixbuf itself reports: every MIME type of every enabled format,
// with the format's extensions and writability.
struct Format
{
    // Joined with commas in gdk-pixbuf's own order, such as "jpeg,jpe,jpg"; the comparisons are
    // exact, so the order counts.
    std::wstring extensions;
    bool writable;
};
// Two formats may report the same MIME type, hence a vector for each. It keeps the order of
// gdk-pixbuf's list, which matters because the first format of a type decides how that type is
// registered.
std::map<std::wstring, std::vector<Format>> PixbufTypes()
{
    std::map<std::wstring, std::vector<Format>> types;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* item = formats; item != nullptr; item = item->next)
    {
        GdkPixbufFormat* format = static_cast<GdkPixbufFormat*>(item->data);
        // Skipped before the string arrays are fetched, so there is nothing to free on this path.
        if (gdk_pixbuf_format_is_disabled(format))
            continue;
        // Both arrays are newly allocated for the caller and end in a null pointer, which is what
        // the loops stop at and g_strfreev relies on.
        gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(format);
        gchar** extensions = gdk_pixbuf_format_get_extensions(format);
        std::string joined;
        for (gchar** e = extensions; *e != nullptr; ++e)
            joined += (joined.empty() ? "" : ",") + std::string(*e);
        for (gchar** t = mimeTypes; *t != nullptr; ++t)
            types[std::wstring(*t, *t + std::strlen(*t))].push_back(
                {std::wstring(joined.begin(), joined.end()), gdk_pixbuf_format_is_writable(format) != FALSE});
        g_strfreev(mimeTypes);
        g_strfreev(extensions);
    }
    // Frees only the list; the formats in it belong to gdk-pixbuf.
    g_slist_free(formats);
    return types;
}

// Atomic because the core's callback may write it on another thread while the test polls it. It
// starts at -1, for no event so far.
std::atomic<int> g_lastCode{-1};
uint32_t NoteCode(void*, uint32_t kind, void* record)
{
    // The record has the type YOS_CALLBACK_EVENT only for this kind, so the kind must be checked
    // before the cast.
    if (kind == YOS_CALLBACK_CORE)
        g_lastCode = static_cast<int>(static_cast<YOS_CALLBACK_EVENT*>(record)->code);
    return 1;
}

TEST(GraphicsPlugin, TheCoreLoadsItFromTheSystemFolderForTheFactory)
{
    yoreltest::TestInstallation installation;
    yoreltest::TestCore core;
    YDKPtr<YOSCore> owner;
    owner.Attach(CreateCore(2));
    const YOSIID wanted = IID_YGSGraphicsFactory;
    ASSERT_TRUE(owner->RunWithArguments(YOS_CORE_RUN_THREAD, &NoteCode, nullptr, &wanted, 1));
    // The start is not finished when the run call returns, so services are looked up only after
    // the started event.
    ASSERT_TRUE(yoreltest::WaitFor([] { return g_lastCode == YOS_CORE_STARTED; }, yoreltest::kCoreRunDeadline));

    // Only the graphics factory was named as wanted, but loading its module must register all four
    // services.
    for (const YOSIID& id : {IID_YGSGraphicsFactory, IID_YGSGraphicsManager, IID_YGSImageManager, IID_YGSQREncoder})
    {
        YDKPtr<YOSInterface> service;
        EXPECT_TRUE(core.Root()->GetInterface(id, service.Receive()));
    }
    EXPECT_EQ(yoreltest::LoadedModuleNames(core.Root()), std::vector<std::wstring>{L"Graphics"});

    // The loaded plug-in makes working objects: a drawing reaches its image.
    YDKPtr<YGSGraphicsFactory> factory = core.Get<YGSGraphicsFactory>();
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(factory->CreateBitmapImage(4, 4, &graphics));
    graphics->FillRectangle(0, 0, 4, 4, 0xFF102030);
    YGSBitmapImage* image = nullptr;
    ASSERT_TRUE(graphics->GetImage(&image));
    // Room for all 4 x 4 pixels. Index 5 is row 1, column 1, an inner pixel, so the check does not
    // depend on how the edges of the rectangle are drawn.
    yoreltest::Pixel pixel[16];
    ASSERT_TRUE(image->GetPixelData(pixel));
    EXPECT_EQ(pixel[5], yoreltest::FromColor(0xFF102030));
    // Let go before Quit, so that the test no longer holds these objects of the plug-in while the
    // core stops.
    graphics.Release();
    factory.Release();

    ASSERT_TRUE(owner->Quit());
    ASSERT_TRUE(yoreltest::WaitFor([] { return g_lastCode == YOS_CORE_STOPPED; }, yoreltest::kCoreRunDeadline));
}

TEST_F(GraphicsModuleTest, RegistersItsServicesAndAnswersTheirContracts)
{
    YOSRoot* root = m_core->Root();
    YDKPtr<YGSGraphicsManager> manager;
    YDKPtr<YGSQREncoder> encoder;
    ASSERT_TRUE(root->GetInterface(&manager));
    ASSERT_TRUE(root->GetInterface(&encoder));
    // The graphics manager is not an object of its own: the factory must answer for that interface
    // too.
    yoreltest::ExpectInterfaceContract(m_factory, {IID_YGSGraphicsFactory, IID_YOSResourcePropertyFactory,
                                                   IID_YGSGraphicsManager});
    yoreltest::ExpectInterfaceContract(m_images, {IID_YGSImageManager, IID_YOSEventCaster});
    yoreltest::ExpectInterfaceContract(encoder, {IID_YGSQREncoder});

    // Provided in this order; the property manager is required.
    YDKPtr<YOSList> provided;
    ASSERT_TRUE(m_module->GetProvidedInterfaces(&provided, 1));
    std::vector<YOSIID> ids;
    YDKPtr<YOSEnumeration> elements;
    provided->CreateEnumeration(&elements);
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YDKPtr<YOSData> data;
        element->QueryInterface(IID_YOSData, data.Receive());
        // Each id travels as the raw bytes of a data object. It is copied here because the data is
        // released at the end of each pass.
        ids.push_back(*reinterpret_cast<const YOSIID*>(data->GetData()));
    }
    const YOSIID expected[] = {IID_YGSGraphicsFactory, IID_YGSImageManager, IID_YGSGraphicsManager, IID_YGSQREncoder};
    // Stops the test on a wrong count, so the loop below cannot read past the end of ids.
    ASSERT_EQ(ids.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(YOSIsEqualId(ids[i], expected[i])) << i;

    // The loader's wanted list gains the graphics system id once.
    YDKPtr<YOSList> wanted;
    // Merging twice into the same list must leave its length alone: ids already there are not
    // added again.
    YDKCreateList(&wanted);
    EXPECT_TRUE(m_module->MergeInterfaces(wanted, 1));
    const uint32_t count = wanted->GetCount();
    EXPECT_GE(count, 2u);
    m_module->MergeInterfaces(wanted, 1);
    EXPECT_EQ(wanted->GetCount(), count);
}

TEST_F(GraphicsModuleTest, WithoutThePropertyManagerInitializeFailsAndLeavesNothingRegistered)
{
    // Undo the fixture's module; a second one meets a root without the
    // property manager.
    YDKPtr<YGSImageManager> images = m_images;
    m_factory.Release();
    m_images.Release();
    m_module->Shutdown();
    // Its serializers took their registrations back.
    YDKPtr<YOSList> left;
    // With nothing registered the call still succeeds and gives an empty list.
    ASSERT_TRUE(images->GetMimeTypes(0, &left));
    EXPECT_TRUE(Strings(left).empty());
    left.Release();
    images.Release();
    m_module->Release();
    // The fixture's pointer is cleared as soon as its reference is given up, so it does not
    // dangle.
    m_module = nullptr;
    YOSRoot* root = m_core->Root();
    // Holding the property manager here keeps it alive while the root no longer knows it, and lets
    // it be registered again at the end.
    YDKPtr<YOSResourcePropertyManager> properties;
    ASSERT_TRUE(root->GetInterface(&properties));
    root->UnregisterInterface(IID_YOSResourcePropertyManager);

    YGSModuleImpl* module = new YGSModuleImpl(root);
    // All four lookups below must fail, whether a service was never registered or was taken back
    // when initialisation failed.
    EXPECT_FALSE(module->Initialize());
    for (const YOSIID& id : {IID_YGSGraphicsFactory, IID_YGSGraphicsManager, IID_YGSImageManager, IID_YGSQREncoder})
    {
        YDKPtr<YOSInterface> service;
        EXPECT_FALSE(root->GetInterface(id, service.Receive()));
    }
    module->Release();
    ASSERT_TRUE(root->RegisterInterface(IID_YOSResourcePropertyManager, properties));
}

TEST(GraphicsTables, PremultiplicationEdgeCases)
{
    // Both tables are indexed by alpha first, then colour, and must be built before they are read.
    YGSBuildPremultiplyTables();
    for (int c = 0; c < 256; ++c)
    {
        // Full alpha changes nothing in either direction, and zero alpha gives 0 in both, which
        // keeps the inverse from dividing by zero.
        EXPECT_EQ(YGSPremultiplyTable[255][c], c);
        EXPECT_EQ(YGSUnpremultiplyTable[255][c], c);
        EXPECT_EQ(YGSUnpremultiplyTable[0][c], 0);
        EXPECT_EQ(YGSPremultiplyTable[0][c], 0);
    }
    EXPECT_EQ(YGSPremultiplyTable[128][255], 128);
    // 64 * 255 / 128 is 127.5, so the inverse drops the fraction.
    EXPECT_EQ(YGSUnpremultiplyTable[128][64], 127);
    // A colour above its alpha saturates instead of wrapping (200 * 255 / 100 = 510).
    EXPECT_EQ(YGSUnpremultiplyTable[100][200], 255);
    // 100 * 255 / 100 is exactly 255, the highest colour that fits without being cut; 99 * 255 /
    // 100 is 252.45 and gives 252.
    EXPECT_EQ(YGSUnpremultiplyTable[100][100], 255);
    EXPECT_EQ(YGSUnpremultiplyTable[100][99], 252);
    // Every premultiplied value comes back within one step of where it started.
    for (int a = 1; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            EXPECT_LE(c - YGSUnpremultiplyTable[a][YGSPremultiplyTable[a][c]], 255 / a + 1);
}

TEST(GraphicsScreenScale, UnknownResolutionCountsAsNinetySix)
{
    // The scale is 96 divided by the resolution: 96 / 120 = 0.8. Zero and negative values are
    // taken as 96, which gives 1.
    EXPECT_FLOAT_EQ(YGSScreenScaleFor(120.0), 0.8f);
    EXPECT_FLOAT_EQ(YGSScreenScaleFor(96.0), 1.0f);
    EXPECT_FLOAT_EQ(YGSScreenScaleFor(-1.0), 1.0f);
    EXPECT_FLOAT_EQ(YGSScreenScaleFor(0.0), 1.0f);
}

TEST_F(GraphicsModuleTest, ImageTypesFollowWhatGdkPixbufReports)
{
    const auto pixbuf = PixbufTypes();
    YDKPtr<YOSList> list;
    // The call reports success exactly when there is at least one type to list.
    ASSERT_EQ(m_module->GetImageTypes(&list) != 0, !pixbuf.empty());
    std::map<std::wstring, std::vector<std::wstring>> rows;
    YDKList<YOS_IMAGE_TYPE_INFO> types;
    YDKPtr<YOSEnumeration> elements;
    list->CreateEnumeration(&elements);
    size_t count = 0;
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YOS_IMAGE_TYPE_INFO type{};
        ASSERT_TRUE(YDKObjectHandler<YOS_IMAGE_TYPE_INFO>::GetValue(element, type));
        EXPECT_EQ(type.flags, 0u);
        rows[type.mimeType.GetBuffer()].push_back(type.extensions.GetBuffer());
        ++count;
    }
    // One row per MIME type of each format, carrying that format's extensions.
    size_t expectedRows = 0;
    for (const auto& entry : pixbuf)
    {
        expectedRows += entry.second.size();
        // A type the module left out gives an empty vector here and fails on its size. Stopping at
        // that point also keeps the index loop below within both vectors.
        ASSERT_EQ(rows[entry.first].size(), entry.second.size()) << std::string(entry.first.begin(), entry.first.end());
        for (size_t i = 0; i < entry.second.size(); ++i)
            EXPECT_EQ(rows[entry.first][i], entry.second[i].extensions);
    }
    // The loop above looks only at types gdk-pixbuf knows; the equal total rules out rows for any
    // other type.
    EXPECT_EQ(count, expectedRows);

    // The first format of a MIME type decides; icon formats load only.
    YDKPtr<YOSList> all, savable;
    // Flags of 0 ask for no ability in particular, so every registered type is listed.
    ASSERT_TRUE(m_images->GetMimeTypes(0, &all));
    ASSERT_TRUE(m_images->GetMimeTypes(YGS_SERIALIZER_SAVE, &savable));
    // Compared with the number of distinct types, not of rows: a type shared by several formats is
    // registered once.
    EXPECT_EQ(Strings(all).size(), pixbuf.size());
    const std::vector<std::wstring> saveTypes = Strings(savable);
    for (const auto& entry : pixbuf)
    {
        const Format& first = entry.second.front();
        // A format gdk-pixbuf could write is still expected to be load only when "ico" occurs in
        // its extensions.
        const bool saves = first.writable && first.extensions.find(L"ico") == std::wstring::npos;
        const wchar_t* type = entry.first.c_str();
        EXPECT_TRUE(m_images->HasSerializer(type, YGS_SERIALIZER_LOAD));
        EXPECT_EQ(m_images->HasSerializer(type, YGS_SERIALIZER_LOAD | YGS_SERIALIZER_SAVE) != 0, saves);
        // Counting, and not just finding, also catches a type that is listed twice.
        EXPECT_EQ(std::count(saveTypes.begin(), saveTypes.end(), entry.first) == 1, saves);
        YDKPtr<YOSList> extensions;
        ASSERT_TRUE(m_images->GetExtensions(type, &extensions));
        std::wstring joined;
        for (const std::wstring& e : Strings(extensions))
            joined += (joined.empty() ? L"" : L",") + e;
        EXPECT_EQ(joined, first.extensions);
    }
    // PNG is always there, and saves.
    EXPECT_TRUE(m_images->HasSerializer(L"image/png", 3));
    YDKPtr<YOSString> png;
    ASSERT_TRUE(m_images->FindMimeTypeByExtension(L"png", &png));
    EXPECT_STREQ(png->GetBuffer(), L"image/png");
    // The failed lookup must also clear the pointer, which still held the "image/png" answer from
    // the call before.
    EXPECT_FALSE(m_images->FindMimeTypeByExtension(L"nope", &png));
    EXPECT_TRUE(png.IsNull());
    EXPECT_FALSE(m_images->HasSerializer(L"image/unknown", 0));
}

// Counts events and, from inside its callback, calls the manager again.
class ReentrantListener final : public YOSEventListenerCallback
{
public:
    // The manager is borrowed without a reference, so it must outlive this object.
    explicit ReentrantListener(YGSImageManager* manager) : m_pManager(manager) {}
    void OnEvent(YOSEvent* event) override
    {
        codes.push_back(YOSEventCode(event->GetCode()));
        // The event's data is the MIME type as wide text.
        const wchar_t* type = static_cast<const wchar_t*>(YOSEventData(event->GetData()));
        types.push_back(type != nullptr ? type : L"");
        // Asked while the event is being delivered: it shows whether the listener sees the
        // registry before or after the change.
        registeredDuringEvent.push_back(m_pManager->HasSerializer(type, 0) != 0);
    }
    // The three vectors grow together, one entry for each event.
    std::vector<uint32_t> codes;
    std::vector<std::wstring> types;
    std::vector<bool> registeredDuringEvent;

private:
    YGSImageManager* m_pManager;
};

TEST_F(GraphicsModuleTest, ManagerRegistersOncePerTypeAndTellsListeners)
{
    ReentrantListener callback(m_images);
    YDKPtr<YOSEventListener> listener;
    // The callback lives on the stack and the listener refers to it, so the listener has to be
    // removed from the manager before this test returns.
    ASSERT_TRUE(g_oEventFactory->CreateEventListener(&callback, 0, &listener));
    ASSERT_TRUE(m_images->AddListener(listener));

    YDKList<YDKString> extensions;
    extensions.AddTail(YDKString(L"tst"));
    extensions.AddTail(YDKString(L"tes"));
    // Registered for saving only, so that the lists for saving and loading must differ on this
    // type.
    ASSERT_TRUE(m_images->RegisterSerializer(L"image/x-test", L"Test", extensions.EnsureCollection(),
                                             YGS_SERIALIZER_SAVE, nullptr, 0));
    // A second registration of a MIME type is refused and tells nobody.
    EXPECT_FALSE(m_images->RegisterSerializer(L"image/x-test", L"Other", nullptr, 3, nullptr, 0));
    // The module registered PNG itself when it was initialised, and that entry cannot be replaced
    // either.
    EXPECT_FALSE(m_images->RegisterSerializer(L"image/png", L"Other", nullptr, 3, nullptr, 0));
    YDKPtr<YOSString> description;
    ASSERT_TRUE(m_images->GetDescription(L"image/x-test", &description));
    EXPECT_STREQ(description->GetBuffer(), L"Test");
    YDKPtr<YOSString> type;
    // "tes" is the second extension given, so the search must look beyond the first.
    ASSERT_TRUE(m_images->FindMimeTypeByExtension(L"tes", &type));
    EXPECT_STREQ(type->GetBuffer(), L"image/x-test");
    EXPECT_TRUE(m_images->HasSerializer(L"image/x-test", YGS_SERIALIZER_SAVE));
    // All the flags asked for must be present; having one of the two is not enough.
    EXPECT_FALSE(m_images->HasSerializer(L"image/x-test", YGS_SERIALIZER_LOAD | YGS_SERIALIZER_SAVE));
    YDKPtr<YOSList> savable;
    ASSERT_TRUE(m_images->GetMimeTypes(YGS_SERIALIZER_SAVE, &savable));
    const auto saveTypes = Strings(savable);
    EXPECT_NE(std::find(saveTypes.begin(), saveTypes.end(), L"image/x-test"), saveTypes.end());
    YDKPtr<YOSList> loadable;
    ASSERT_TRUE(m_images->GetMimeTypes(YGS_SERIALIZER_LOAD, &loadable));
    const auto loadTypes = Strings(loadable);
    EXPECT_EQ(std::find(loadTypes.begin(), loadTypes.end(), L"image/x-test"), loadTypes.end());

    EXPECT_TRUE(m_images->UnregisterSerializer(L"image/x-test"));
    EXPECT_FALSE(m_images->UnregisterSerializer(L"image/x-test"));
    // As with a failed search by extension, the pointer that held "Test" must come back null.
    EXPECT_FALSE(m_images->GetDescription(L"image/x-test", &description));
    EXPECT_TRUE(description.IsNull());

    // The listener ran outside the manager's lock: its own calls answered.
    EXPECT_EQ(callback.codes, (std::vector<uint32_t>{YGS_EVENT_SERIALIZER_REGISTERED,
                                                     YGS_EVENT_SERIALIZER_UNREGISTERED}));
    // The event for the removal still names the type, although its entry is gone by then.
    EXPECT_EQ(callback.types, (std::vector<std::wstring>{L"image/x-test", L"image/x-test"}));
    // Events follow the change: the type is already known at the first and no longer known at the
    // second. The refused calls, two registrations and one removal, left no entry.
    EXPECT_EQ(callback.registeredDuringEvent, (std::vector<bool>{true, false}));
    m_images->RemoveListener(listener);

    // A type without a serializer neither loads nor saves.
    YDKPtr<YGSBitmapImage> image;
    // The MIME type passed in chooses the serializer; an unknown one fails whatever the stream
    // holds.
    EXPECT_FALSE(m_factory->LoadImage(Stream(yoreltest::ReadFixture("small.png")), L"image/x-unknown", &image));
    EXPECT_TRUE(image.IsNull());
    const auto logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "LoadImage");
    EXPECT_NE(std::find(logged.begin(), logged.end(), "No image format for image/x-unknown"), logged.end());
}
} // namespace
