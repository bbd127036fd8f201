// The kit's text, collection and device functions against the core's value
// objects in the test process: splitting, removing the product name, 8-bit
// and wide copies, sorting, deep copies, capture-device trees and media
// device lists.
#include <clocale>
#include <string>
#include <vector>

#include "KitServicesFixture.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKUtils.h"
#include "YorelCounted.h"
#include "YorelDeviceDouble.h"
#include "YorelFacilityDouble.h"
#include "ycs/YCSDevices.h"

namespace
{
using yoreldouble::Counted;

// An object factory whose "%PRODUCT%" is the test's, all else the core's.
class ProductFactory final : public Counted<YOSObjectFactory>
{
public:
    explicit ProductFactory(std::wstring product) : m_product(std::move(product)) {}
    YOSBOOL CreateEmptyString(YOSString** out) override { return g_oObjectFactory->CreateEmptyString(out); }
    YOSBOOL CreateStringFromChar(wchar_t ch, YOSString** out) override
    {
        return g_oObjectFactory->CreateStringFromChar(ch, out);
    }
    YOSBOOL CreateString(const wchar_t* text, YOSString** out) override
    {
        return g_oObjectFactory->CreateString(text, out);
    }
    YOSBOOL GetMacroValue(const wchar_t* text, YOSString** out) override
    {
        return g_oObjectFactory->CreateString(std::wstring(text) == L"%PRODUCT%" ? m_product.c_str() : text, out);
    }
    YOSBOOL CreateData(const void* bytes, uint32_t size, YOSBOOL attached, YOSData** out) override
    {
        return g_oObjectFactory->CreateData(bytes, size, attached, out);
    }
    YOSBOOL CreateArray(YOSArray** out) override { return g_oObjectFactory->CreateArray(out); }
    YOSBOOL CreateList(YOSList** out) override { return g_oObjectFactory->CreateList(out); }
    YOSBOOL CreateMap(YOSMap** out) override { return g_oObjectFactory->CreateMap(out); }
    YOSBOOL CreateMetadata(YOSMetadata** out) override { return g_oObjectFactory->CreateMetadata(out); }
    YOSBOOL CreateSet(YOSSet** out) override { return g_oObjectFactory->CreateSet(out); }
    YOSBOOL CreateGuidString(YOSString** out) override { return g_oObjectFactory->CreateGuidString(out); }

private:
    std::wstring m_product;
};

// A root that answers only the object factory.
class FactoryRoot final : public Counted<YOSRoot>
{
public:
    explicit FactoryRoot(const std::wstring& product) { m_factory.Attach(new ProductFactory(product)); }
    YOSBOOL GetInterface(const YOSIID& id, void** out) override
    {
        if (YOSIsEqualId(id, IID_YOSObjectFactory))
            return m_factory->QueryInterface(id, out);
        *out = nullptr;
        return 0;
    }
    YOSBOOL RegisterInterface(const YOSIID&, YOSInterface*) override { return 0; }
    YOSBOOL UnregisterInterface(const YOSIID&) override { return 0; }
    YOSBOOL AddModule(YOSModule*) override { return 0; }
    YOSBOOL RemoveModule(YOSModule*) override { return 0; }
    YOSBOOL AddModules(YOSList*, int32_t) override { return 0; }
    YOSBOOL RemoveModules(YOSList*, int32_t) override { return 0; }
    YOSBOOL GetModules(YOSList** out, int32_t) override
    {
        *out = nullptr;
        return 0;
    }
    int32_t GetFlags() override { return 0; }

private:
    YDKPtr<ProductFactory> m_factory;
};

class KitUtilsTest : public KitServicesFixture
{
protected:
    std::vector<std::wstring> Texts(YOSCollection* collection)
    {
        std::vector<std::wstring> texts;
        YDKPtr<YOSEnumeration> items;
        collection->CreateEnumeration(&items);
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOSString> text;
            if (item != nullptr)
                item->QueryInterface(IID_YOSString, text.Receive());
            texts.push_back(text.IsNull() ? L"<not a string>" : text->GetBuffer());
        }
        return texts;
    }
    YDKPtr<YOSString> String(const wchar_t* text)
    {
        YDKPtr<YOSString> s;
        g_oObjectFactory->CreateString(text, &s);
        return s;
    }
};

TEST_F(KitUtilsTest, SplitStringSkipsEmptyPiecesAndMakesNoListWithoutPieces)
{
    YDKPtr<FactoryRoot> root;
    root.Attach(new FactoryRoot(L"Yorel"));
    struct Case
    {
        const wchar_t* text;
        const wchar_t* delimiters;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L",a,,b,", nullptr, {L"a", L"b"}},
        {L"one", nullptr, {L"one"}},
        {L"a;b c", L"; ", {L"a", L"b", L"c"}},
        {L"a,b", L";", {L"a,b"}},
        {L",,,", nullptr, {}},
        {L"", nullptr, {}},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOSList> list;
        const bool made = YDKSplitString(root, c.text, c.delimiters, &list);
        EXPECT_EQ(made, !c.pieces.empty()) << c.text;
        if (c.pieces.empty())
            EXPECT_TRUE(list.IsNull()) << c.text;
        else
            EXPECT_EQ(Texts(list), c.pieces) << c.text;
    }
    YDKPtr<YOSList> list;
    EXPECT_FALSE(YDKSplitString(nullptr, L"a,b", nullptr, &list));
    EXPECT_FALSE(YDKSplitString(root, nullptr, nullptr, &list));
}

TEST_F(KitUtilsTest, StripProductNameTidiesTheSeparatorsAndEndsForEveryName)
{
    struct Case
    {
        const wchar_t* product;
        const wchar_t* text;
        const wchar_t* result;
    } cases[] = {
        {L"Yorel", L"Yorel", L""},
        {L"Yorel", L"Yorel - Notebook", L"Notebook"},
        {L"Yorel", L"  Yorel  --  Notebook  ", L"Notebook"},
        {L"Yorel", L"The Yorel  Notebook", L"The Notebook"},
        {L"Yorel", L"Yorel Yorel Tools", L"Tools"},
        {L"Yorel Suite", L"Yorel Suite - Gallery", L"Gallery"},
        {L"Yorel", L"Notebook", L"Notebook"},
        // An empty name is found everywhere and would never be removed.
        {L"", L"Yorel - Notebook", L"Yorel - Notebook"},
        // A name of separators survives its own removal.
        {L"-", L"Yorel - Notebook", L"Yorel Notebook"},
    };
    for (const Case& c : cases)
    {
        YDKPtr<FactoryRoot> root;
        root.Attach(new FactoryRoot(c.product));
        YDKPtr<YOSString> text = String(c.text);
        YDKStripProductName(root, text);
        EXPECT_EQ(std::wstring(text->GetBuffer()), c.result) << "'" << YDKToUTF8(c.text) << "'";
    }
}

TEST_F(KitUtilsTest, AnsiAndWideBuffersCopyTheWholeTextAndNullAsEmpty)
{
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_STREQ(YDKAnsiBuffer(L"Gr\u00FC\u00DFe").Get(), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_STREQ(YDKAnsiBuffer(nullptr).Get(), "");
    EXPECT_EQ(std::wstring(YDKWideBuffer("Gr\xC3\xBC\xC3\x9F" "e").Get()), L"Gr\u00FC\u00DFe");
    EXPECT_EQ(std::wstring(YDKWideBuffer(nullptr).Get()), L"");
    std::setlocale(LC_CTYPE, saved.c_str());
}

bool ShorterFirst(YOSObject* a, YOSObject* b)
{
    return static_cast<YOSString*>(a)->GetLength() < static_cast<YOSString*>(b)->GetLength();
}

TEST_F(KitUtilsTest, SortOrdersArraysAndListsAndANullFunctionChangesNothing)
{
    YDKPtr<YOSList> list;
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateList(&list);
    g_oObjectFactory->CreateArray(&array);
    for (const wchar_t* text : {L"ccc", L"a", L"dddd", L"bb"})
    {
        list->AddTail(String(text));
        array->Add(String(text));
    }
    YDKSortList(list, nullptr);
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"ccc", L"a", L"dddd", L"bb"}));
    YDKSortList(list, &ShorterFirst);
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"a", L"bb", L"ccc", L"dddd"}));
    YDKSortArray(array, &ShorterFirst);
    EXPECT_EQ(Texts(array), (std::vector<std::wstring>{L"a", L"bb", L"ccc", L"dddd"}));
    YDKSortArray(nullptr, &ShorterFirst);
}

TEST_F(KitUtilsTest, DeepCopyCopiesInnerCollectionsAndClonesData)
{
    YDKPtr<YOSList> outer;
    YDKPtr<YOSList> inner;
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateList(&outer);
    g_oObjectFactory->CreateList(&inner);
    const uint8_t bytes[] = {1, 2, 3};
    g_oObjectFactory->CreateData(bytes, 3, 0, &data);
    inner->AddTail(data);
    inner->AddTail(String(L"x"));
    outer->AddTail(inner);

    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(YDKDeepCopy(outer, &copy));
    YDKPtr<YOSList> copied;
    ASSERT_TRUE(copy.QueryInterface(copied));
    ASSERT_EQ(copied->GetCount(), 1u);
    YOSInterface* first = nullptr;
    copied->GetHead(&first);
    EXPECT_NE(first, static_cast<YOSInterface*>(inner.Get())) << "the inner list is copied";
    YDKPtr<YOSList> innerCopy;
    ASSERT_TRUE(first->QueryInterface(IID_YOSList, innerCopy.Receive()));
    YOSInterface* dataCopy = nullptr;
    innerCopy->GetHead(&dataCopy);
    EXPECT_NE(dataCopy, static_cast<YOSInterface*>(data.Get())) << "the data is cloned";
    EXPECT_EQ(static_cast<YOSObject*>(static_cast<YOSData*>(dataCopy))->Compare(data), 0);
    EXPECT_EQ(outer->Compare(copied), 0);

    // Maps copy their object values; a plain object is cloned.
    YDKPtr<YOSMap> map;
    g_oObjectFactory->CreateMap(&map);
    map->SetAt(String(L"k"), inner);
    ASSERT_TRUE(YDKDeepCopy(map, &copy));
    YDKPtr<YOSMap> mapCopy;
    ASSERT_TRUE(copy.QueryInterface(mapCopy));
    YOSInterface* value = nullptr;
    ASSERT_TRUE(mapCopy->Lookup(String(L"k"), &value));
    EXPECT_NE(value, static_cast<YOSInterface*>(inner.Get()));
    ASSERT_TRUE(YDKDeepCopy(String(L"plain"), &copy));
    EXPECT_EQ(copy->Compare(String(L"plain")), 0);
    EXPECT_FALSE(YDKDeepCopy(nullptr, &copy));
    EXPECT_TRUE(copy.IsNull());
}

// A fake capture device tree: hardware (type, features) or children.
class FakeHardware final : public Counted<YCSHardware>
{
public:
    FakeHardware(uint32_t type, uint32_t features) : m_type(type), m_features(features) {}
    uint32_t GetType() override { return m_type; }
    uint32_t GetFeatures() override { return m_features; }

private:
    uint32_t m_type;
    uint32_t m_features;
};

// What the kit's checks read of a device: flags, connection, parent,
// children and the hardware behind it; the rest answers nothing.
class FakeDevice final : public yoreldouble::Device
{
public:
    uint32_t flags = 1;
    bool connected = true;
    FakeDevice* parent = nullptr; // not held: the parent holds its children
    YDKPtr<FakeHardware> hardware;
    std::vector<YDKPtr<FakeDevice>> children;

    uint32_t GetFlags() override { return flags; }
    YOSBOOL IsConnected() override { return connected; }
    YOSBOOL QueryHardwareInterface(const YOSIID& id, void** out) override
    {
        *out = nullptr;
        if (hardware.IsNull() || !YOSIsEqualId(id, IID_YCSHardware))
            return 0;
        hardware->Retain();
        *out = static_cast<YCSHardware*>(hardware.Get());
        return 1;
    }
    YOSBOOL HasParent() override { return parent != nullptr; }
    YOSBOOL GetParent(YCSDevice** out) override
    {
        *out = parent;
        if (parent != nullptr)
            parent->Retain();
        return parent != nullptr;
    }
    YOSBOOL HasChildren() override { return !children.empty(); }
    YOSBOOL GetChildren(YOSArray** out) override
    {
        g_oObjectFactory->CreateArray(out);
        for (YDKPtr<FakeDevice>& child : children)
            (*out)->Add(static_cast<YCSDevice*>(child.Get()));
        return 1;
    }

};

YDKPtr<FakeDevice> Device(uint32_t type, uint32_t features)
{
    YDKPtr<FakeDevice> device;
    device.Attach(new FakeDevice());
    device->hardware.Attach(new FakeHardware(type, features));
    return device;
}

YDKPtr<FakeDevice> Virtual(std::vector<YDKPtr<FakeDevice>> children)
{
    YDKPtr<FakeDevice> device;
    device.Attach(new FakeDevice());
    device->children = std::move(children);
    for (YDKPtr<FakeDevice>& child : device->children)
        child->parent = device.Get();
    return device;
}

TEST_F(KitUtilsTest, DeviceChecksReadFlagsHardwareAndChildren)
{
    YDKPtr<FakeDevice> board = Device(0x12345678, 0x8);
    EXPECT_TRUE(YDKIsDeviceAvailable(board, true));
    board->connected = false;
    EXPECT_FALSE(YDKIsDeviceAvailable(board, true));
    EXPECT_TRUE(YDKIsDeviceAvailable(board, false));
    // Only the first of its parent's children counts.
    YDKPtr<FakeDevice> second = Device(0x12345678, 0x8);
    YDKPtr<FakeDevice> group = Virtual({board, second});
    EXPECT_TRUE(YDKIsDeviceAvailable(board, false));
    EXPECT_FALSE(YDKIsDeviceAvailable(second, false));
    board->flags = 2;
    EXPECT_FALSE(YDKIsDeviceAvailable(board, false));
    EXPECT_FALSE(YDKIsDeviceAvailable(nullptr, false));

    EXPECT_EQ(YDKDeviceTreeGetType(Device(0x12345678, 0)), 0x12000000);
    EXPECT_EQ(YDKDeviceTreeGetType(Virtual({Device(0x12000001, 0), Device(0x12FFFFFF, 0)})), 0x12000000);
    EXPECT_EQ(YDKDeviceTreeGetType(Virtual({Device(0x12000001, 0), Device(0x13000000, 0)})), -1);
    EXPECT_EQ(YDKDeviceTreeGetType(Virtual({})), -1);
    EXPECT_EQ(YDKDeviceTreeGetType(Virtual({Virtual({Device(0x21000000, 0)}), Device(0x21000005, 0)})), 0x21000000);

    EXPECT_TRUE(YDKDeviceTreeHasFlag(Device(0, 0x8)));
    EXPECT_FALSE(YDKDeviceTreeHasFlag(Device(0, 0x7)));
    EXPECT_TRUE(YDKDeviceTreeHasFlag(Virtual({Device(0, 0), Virtual({Device(0, 0xF)})})));
    EXPECT_FALSE(YDKDeviceTreeHasFlag(Virtual({Device(0, 0), Virtual({})})));
}

TEST_F(KitUtilsTest, MultimediaDeviceChecksCompareNamesExactlyPerKind)
{
    EXPECT_FALSE(YDKHasMultimediaDevice1(L"Microphone")) << "no multimedia facility";
    g_oMultimediaDevices.Attach(
        static_cast<YMSMultimediaManager*>(yoreldouble::CreateFacilityService(IID_YMSMultimediaManager)));
    yoreldouble::SetMediaDevices(g_oObjectFactory, 1, {L"Microphone", L"Line In"});
    yoreldouble::SetMediaDevices(g_oObjectFactory, 2, {L"Camera"});
    EXPECT_TRUE(YDKHasMultimediaDevice1(L"Microphone"));
    EXPECT_TRUE(YDKHasMultimediaDevice1(L"Line In"));
    EXPECT_FALSE(YDKHasMultimediaDevice1(L"Line in"));
    EXPECT_FALSE(YDKHasMultimediaDevice1(L"Camera"));
    EXPECT_TRUE(YDKHasMultimediaDevice2(L"Camera"));
    yoreldouble::SetMediaDevices(g_oObjectFactory, 2, {});
    EXPECT_FALSE(YDKHasMultimediaDevice2(L"Camera"));
    EXPECT_FALSE(YDKHasMultimediaDevice(nullptr, 1));
    g_oMultimediaDevices.Release();
}
} // namespace
