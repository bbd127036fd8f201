// The kit's registry key: folders opened or made, every value type stored
// and read back, sizes checked, answers taken from what the store holds. And
// a program's kit binding with the string table of its archive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "LocaleTestSupport.h"
#include "YDKRegistryKey.h"
#include "YOSRegistry.h"

namespace
{
class RegistryKey : public KitCoreFixture
{
protected:
    static YDKPtr<YOSData> Bytes(const void* bytes, uint32_t size)
    {
        YDKPtr<YOSData> data;
        g_oObjectFactory->CreateData(bytes, size, 1, &data);
        return data;
    }
};

TEST_F(RegistryKey, OpeningWithoutCreateLeavesAMissingFolderMissing)
{
    YDKRegistryKey missing(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"firmware", false);
    EXPECT_TRUE(missing.IsNull());
    YDKPtr<YOSRegistry> raw;
    ASSERT_TRUE(g_oSystem->GetRegistry(YOS_REGISTRY_GLOBAL, &raw));
    EXPECT_FALSE(raw->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"firmware"));
    ASSERT_TRUE(raw->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"firmware"));
    YDKRegistryKey existing(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"firmware", false);
    EXPECT_FALSE(existing.IsNull());
}

TEST_F(RegistryKey, AMissingFolderIsMadeAndThenOpened)
{
    YDKPtr<YOSRegistry> raw;
    ASSERT_TRUE(g_oSystem->GetRegistry(YOS_REGISTRY_USER, &raw));
    EXPECT_FALSE(raw->OpenFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\Pen"));
    {
        YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\Pen");
        ASSERT_FALSE(key.IsNull());
        EXPECT_TRUE(key.SetInt(L"width", 3));
    }
    EXPECT_TRUE(raw->OpenFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\Pen"));
    YDKRegistryKey again(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\Pen");
    int32_t width = 0;
    EXPECT_TRUE(again.GetInt(L"width", &width));
    EXPECT_EQ(width, 3);

    // Sub-keys: a missing one without the create flag leaves the key where it was.
    EXPECT_FALSE(again.OpenSubKey(L"Tip", false));
    EXPECT_TRUE(again.GetInt(L"width", &width));
    EXPECT_TRUE(again.OpenSubKey(L"Tip", true));
    EXPECT_FALSE(again.GetInt(L"width", &width));
    EXPECT_TRUE(again.SetBool(L"round", true));
}

TEST_F(RegistryKey, OpeningWithoutCreateMakesNothingAndSubKeysAreSecondHandles)
{
    YDKRegistryKey missing(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"Readers\\Record", false);
    EXPECT_TRUE(missing.IsNull());
    EXPECT_TRUE(missing.GetSubKey(L"Any", true).IsNull());
    YDKPtr<YOSRegistry> raw;
    ASSERT_TRUE(g_oSystem->GetRegistry(YOS_REGISTRY_GLOBAL, &raw));
    EXPECT_FALSE(raw->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"Readers"));

    YDKRegistryKey made(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"Readers\\Record", true);
    ASSERT_FALSE(made.IsNull());
    ASSERT_TRUE(made.SetUInt(L"Type", 3));
    EXPECT_TRUE(made.GetSubKey(L"Shape-0", false).IsNull());
    YDKRegistryKey part = made.GetSubKey(L"Shape-0", true);
    ASSERT_FALSE(part.IsNull());
    ASSERT_TRUE(part.SetUInt(L"Type", 1));
    // The parent key stays on its own folder.
    uint32_t type = 0;
    EXPECT_TRUE(made.GetUInt(L"Type", &type));
    EXPECT_EQ(type, 3u);
    YDKRegistryKey opened(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"Readers\\Record", false);
    ASSERT_FALSE(opened.IsNull());
    EXPECT_TRUE(opened.GetSubKey(L"Shape-0", false).GetUInt(L"Type", &type));
    EXPECT_EQ(type, 1u);
}

TEST_F(RegistryKey, EveryTypeRoundTripsInEveryScope)
{
    for (uint32_t scope : {YOS_REGISTRY_USER, YOS_REGISTRY_GLOBAL, YOS_REGISTRY_SHARED})
    {
        YDKRegistryKey key(scope, YOS_REGISTRY_ROOT_SYSTEM, L"Types");
        ASSERT_FALSE(key.IsNull()) << scope;
        ASSERT_TRUE(key.SetBool(L"bool", true));
        ASSERT_TRUE(key.SetInt(L"int", -123456));
        ASSERT_TRUE(key.SetUInt(L"uint", 0xFEDCBA98u));
        ASSERT_TRUE(key.SetInt64(L"int64", std::numeric_limits<int64_t>::min() + 5));
        ASSERT_TRUE(key.SetUInt64(L"uint64", 0xFEDCBA9876543210ull));
        ASSERT_TRUE(key.SetFloat(L"float", 2.5f));
        ASSERT_TRUE(key.SetString(L"string", L"Grüße \U0001F600"));
        const uint8_t raw[] = {0, 1, 2, 0xFF};
        ASSERT_TRUE(key.SetData(L"data", Bytes(raw, sizeof(raw))));

        bool b = false;
        int32_t i = 0;
        uint32_t u = 0;
        int64_t i64 = 0;
        uint64_t u64 = 0;
        float f = 0;
        YDKPtr<YOSString> s;
        YDKPtr<YOSData> d;
        EXPECT_TRUE(key.GetBool(L"bool", &b) && b);
        EXPECT_TRUE(key.GetInt(L"int", &i) && i == -123456);
        EXPECT_TRUE(key.GetUInt(L"uint", &u) && u == 0xFEDCBA98u);
        EXPECT_TRUE(key.GetInt64(L"int64", &i64) && i64 == std::numeric_limits<int64_t>::min() + 5);
        EXPECT_TRUE(key.GetUInt64(L"uint64", &u64) && u64 == 0xFEDCBA9876543210ull);
        EXPECT_TRUE(key.GetFloat(L"float", &f));
        EXPECT_EQ(f, 2.5f);
        ASSERT_TRUE(key.GetString(L"string", &s));
        EXPECT_STREQ(s->GetBuffer(), L"Grüße \U0001F600");
        ASSERT_TRUE(key.GetData(L"data", &d));
        ASSERT_EQ(d->GetSize(), sizeof(raw));
        EXPECT_EQ(std::memcmp(d->GetData(), raw, sizeof(raw)), 0);
    }
}

TEST_F(RegistryKey, GettersRefuseValuesOfAnotherSizeAndLeaveTheirDefault)
{
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_SYSTEM, L"Sizes");
    ASSERT_TRUE(key.SetInt(L"int", 7));
    ASSERT_TRUE(key.SetString(L"empty", L""));
    const char five[] = "abcde";
    ASSERT_TRUE(key.SetData(L"five", Bytes(five, 5)));
    const wchar_t unterminated[] = {L'a', L'b'};
    ASSERT_TRUE(key.SetData(L"unterminated", Bytes(unterminated, sizeof(unterminated))));

    int64_t wide = 99;
    EXPECT_FALSE(key.GetInt64(L"int", &wide));
    EXPECT_EQ(wide, 99);
    bool flag = true;
    EXPECT_FALSE(key.GetBool(L"int", &flag));
    EXPECT_TRUE(flag);
    float f = 1.5f;
    EXPECT_FALSE(key.GetFloat(L"missing", &f));
    EXPECT_EQ(f, 1.5f);

    YOSString* text = reinterpret_cast<YOSString*>(1);
    for (const wchar_t* name : {L"empty", L"five", L"unterminated", L"missing"})
    {
        EXPECT_FALSE(key.GetString(name, &text)) << name;
        EXPECT_EQ(text, nullptr);
    }
    YOSData* data = reinterpret_cast<YOSData*>(1);
    EXPECT_FALSE(key.GetData(L"missing", &data));
    EXPECT_EQ(data, nullptr);
}

TEST_F(RegistryKey, AnswersComeFromWhatTheStoreHolds)
{
    // A key whose folder another handle deleted stores nothing.
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_SYSTEM, L"Gone");
    ASSERT_TRUE(key.SetInt(L"before", 1));
    YDKPtr<YOSRegistry> other;
    ASSERT_TRUE(g_oSystem->GetRegistry(YOS_REGISTRY_USER, &other));
    ASSERT_TRUE(other->OpenFolder(0, L"/System"));
    ASSERT_TRUE(other->DeleteFolder(L"Gone", 1));
    EXPECT_FALSE(key.SetInt(L"after", 2));
    EXPECT_FALSE(key.SetString(L"after", L"text"));

    // A handle without a file or folder answers false everywhere.
    YDKRegistryKey none(static_cast<uint32_t>(-1), YOS_REGISTRY_ROOT_SYSTEM, L"X");
    EXPECT_TRUE(none.IsNull());
    int32_t value = 5;
    EXPECT_FALSE(none.SetInt(L"v", 1));
    EXPECT_FALSE(none.GetInt(L"v", &value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(none.OpenSubKey(L"Sub", true));
    YDKPtr<YOSData> bytes = Bytes("x", 1);
    EXPECT_FALSE(none.SetData(L"v", bytes));
}

TEST_F(RegistryKey, AProgramsBindingFindsTheStringTableOfItsArchive)
{
    YDKReleaseCoreServices();
    ASSERT_TRUE(YDKBindCoreServices(Root(), L"yos_common.yrf"));
    EXPECT_STREQ(YDKGetModuleString(L"CANCEL"), L"Cancel");
    EXPECT_EQ(YDKGetModuleString(L"cancel"), nullptr);
    EXPECT_EQ(std::wstring(YDKGetDefaultFontName().GetBuffer()), L"Sans");
}
} // namespace
