// The kit's string handle over the core's string objects and text conversions.
#include <glibmm/ustring.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KitServicesFixture.h"

namespace
{
class KitStringTest : public KitServicesFixture
{
};

TEST_F(KitStringTest, DefaultAndNullInputsAreTheEmptyString)
{
    const YDKString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(0u, empty.GetLength());
    EXPECT_STREQ(L"", empty.GetBuffer());

    std::vector<YDKString> nulls;
    nulls.emplace_back(static_cast<const wchar_t*>(nullptr));
    nulls.emplace_back(static_cast<const char*>(nullptr));
    nulls.emplace_back(static_cast<const uint16_t*>(nullptr));
    nulls.emplace_back(static_cast<const uint32_t*>(nullptr));
    nulls.emplace_back(static_cast<YOSString*>(nullptr));
    nulls.emplace_back("\xC3\x28");     // bad continuation byte
    nulls.emplace_back("a\xED\xA0\x80"); // an encoded surrogate
    nulls.emplace_back("\xC0\xAF");     // overlong form
    nulls.emplace_back(L"");
    nulls.emplace_back("");
    for (size_t i = 0; i < nulls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(nulls[i].IsEmpty());
        EXPECT_TRUE(nulls[i] == empty);
        EXPECT_TRUE(nulls[i] == static_cast<const char*>(nullptr));
        EXPECT_TRUE(nulls[i] == static_cast<const wchar_t*>(nullptr));
    }
}

TEST_F(KitStringTest, AccessByIndex)
{
    YDKString s("12345");
    EXPECT_EQ(5u, s.GetLength());
    EXPECT_FALSE(s.IsEmpty());
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(static_cast<wchar_t>(L'1' + i), s.GetAt(i));
        EXPECT_EQ(static_cast<wchar_t>(L'1' + i), s[i]);
    }
    s.SetAt(0, L'9');
    EXPECT_TRUE(s == L"92345");
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
}

TEST_F(KitStringTest, CopiesNeverShareAnObject)
{
    const YDKString original(L"12345");
    YDKString copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_NE(copy.EnsureObject(), original.EnsureObject());

    copy.SetAt(0, L'x');
    EXPECT_TRUE(original == L"12345");
    YDKString upper = original.Clone();
    upper.MakeUpperCase();
    upper = YDKString(L"abcdefg");
    EXPECT_TRUE(original == L"12345");

    // Assignment copies the characters into the target's own object.
    YDKString target(L"12345");
    const YDKString source(L"abcdefg");
    YOSString* before = target.EnsureObject();
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(before, target.EnsureObject());
    EXPECT_NE(source.EnsureObject(), target.EnsureObject());

    // From a core object: a clone, never the object itself.
    YOSString* object = nullptr;
    g_oObjectFactory->CreateString(L"core", &object);
    const YDKString fromObject(object);
    EXPECT_NE(object, fromObject.EnsureObject());
    object->Assign(L"changed");
    EXPECT_TRUE(fromObject == L"core");
    object->Release();

    // Moving hands the object over and leaves the source empty.
    YDKString moved(std::move(copy));
    EXPECT_TRUE(moved == L"x2345");
    EXPECT_TRUE(copy.IsEmpty());
}

TEST_F(KitStringTest, ResetReceivesAnOutParameter)
{
    YDKString s(L"old");
    g_oObjectFactory->CreateString(L"handed out", s.Reset());
    EXPECT_TRUE(s == L"handed out");
}

TEST_F(KitStringTest, ComparisonOrdersByCodeUnits)
{
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        int order;
    } cases[] = {
        {L"abc", L"abd", -1}, {L"abd", L"abc", 1}, {L"abc", L"abc", 0}, {L"ab", L"abc", -1},
        {L"", L"a", -1},      {L"B", L"a", -1},    {L"\u00e9", L"z", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        const YDKString a(c.a), b(c.b);
        EXPECT_EQ(c.order == 0, a == b);
        EXPECT_EQ(c.order != 0, a != b);
        EXPECT_EQ(c.order < 0, a < b);
        EXPECT_EQ(c.order > 0, a > b);
        EXPECT_EQ(c.order <= 0, a <= b);
        EXPECT_EQ(c.order >= 0, a >= b);
        EXPECT_EQ(c.order == 0, a == c.b);
    }
    EXPECT_TRUE(YDKString(L"caf\u00e9") == "caf\xC3\xA9");
    EXPECT_TRUE(L"x" == YDKString(L"x"));
}

TEST_F(KitStringTest, CaseChanges)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* upper;
        const wchar_t* lower;
    } cases[] = {
        {L"abCD", L"ABCD", L"abcd"},
        {L"1", L"1", L"1"},
        {L"", L"", L""},
        {L"abc123DEF", L"ABC123DEF", L"abc123def"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        YDKString s(c.text);
        EXPECT_TRUE(s.GetUpperCase() == c.upper);
        EXPECT_TRUE(s.GetLowerCase() == c.lower);
        EXPECT_TRUE(s == c.text);
        s.MakeUpperCase();
        EXPECT_TRUE(s == c.upper);
        s.MakeLowerCase();
        EXPECT_TRUE(s == c.lower);
    }
}

TEST_F(KitStringTest, ConcatenationLeavesTheLeftOperand)
{
    const YDKString empty;
    const YDKString result = empty + "MPG=" + 45 + L',' + " Speed=" + 4.5;
    EXPECT_EQ(L"MPG=45, Speed=4.5", Text(result));
    EXPECT_TRUE(empty.IsEmpty());

    const YDKString base(L"x");
    EXPECT_EQ(L"x0.10000000000000000555", Text(base + 0.1));
    EXPECT_EQ(L"x-2147483648", Text(base + static_cast<int>(-2147483647 - 1)));
    EXPECT_EQ(L"xyz", Text(base + YDKString(L"yz")));
    EXPECT_EQ(L"x\u00e9", Text(base + "\xC3\xA9"));
    EXPECT_EQ(L"x", Text(base + static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(L"x", Text(base));
}

TEST_F(KitStringTest, FormatBufferBoundaries)
{
    struct Case
    {
        size_t length;
        bool replaced;
    } cases[] = {{0, true}, {1023, true}, {1024, true}, {4095, true}, {4096, false}, {9000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::wstring text(c.length, L'x');
        YDKString s(L"old");
        s.Format(L"%ls", text.c_str());
        EXPECT_EQ(c.replaced ? text : std::wstring(L"old"), Text(s));
    }
    YDKString s;
    s.Format(L"%d-%ls-%hs-%.2f", 7, L"wide", "narrow", 1.5);
    EXPECT_EQ(L"7-wide-narrow-1.50", Text(s));
}

TEST_F(KitStringTest, ConversionsInAndOut)
{
    // Surrogate pairs become one character; UTF-32 is copied.
    const uint16_t utf16[] = {0x61, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(std::wstring(L"a\U0001F600"), Text(YDKString(utf16)));
    const char16_t utf16Literal[] = u"h\u00e9";
    EXPECT_EQ(L"h\u00e9", Text(YDKString(utf16Literal)));
    const uint32_t utf32[] = {0x48, 0x1F600, 0};
    EXPECT_EQ(std::wstring(L"H\U0001F600"), Text(YDKString(utf32)));
    EXPECT_EQ(L"\u00e9t\u00e9", Text(YDKString("\xC3\xA9t\xC3\xA9")));
    EXPECT_EQ(L"z", Text(YDKString(L'z')));

    const YDKUTF8Buffer nullBuffer(static_cast<const wchar_t*>(nullptr));
    ASSERT_NE(nullptr, nullBuffer.GetBuffer());
    EXPECT_STREQ("", nullBuffer);
    const YDKUTF8Buffer emptyBuffer(L"");
    EXPECT_STREQ("", emptyBuffer.GetBuffer());
    const wchar_t tooLarge[] = {L'a', static_cast<wchar_t>(0x110000), 0};
    EXPECT_STREQ("", YDKUTF8Buffer(tooLarge).GetBuffer());
    const YDKUTF8Buffer accented(L"a\u00e9");
    EXPECT_EQ(std::string("\x61\xC3\xA9"), std::string(accented));
    EXPECT_STREQ("\xF0\x9F\x98\x80", YDKUTF8Buffer(YDKString(L"\U0001F600")).GetBuffer());

    const YDKUTF16Buffer units(L"a\U0001F600");
    const uint16_t* u = units;
    EXPECT_EQ(0x61, u[0]);
    EXPECT_EQ(0xD83D, u[1]);
    EXPECT_EQ(0xDE00, u[2]);
    EXPECT_EQ(0, u[3]);
    const YDKUTF16Buffer emptyUnits(static_cast<const wchar_t*>(nullptr));
    ASSERT_NE(nullptr, emptyUnits.GetBuffer());
    EXPECT_EQ(0, emptyUnits.GetBuffer()[0]);
}

TEST_F(KitStringTest, GlibTextBridges)
{
    Glib::ustring target("kept");
    YDKToUString(nullptr, target);
    EXPECT_EQ("kept", target.raw());
    YDKToUString(L"gr\u00fc\u00df \U0001F600", target);
    EXPECT_EQ("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80", target.raw());

    YDKString s(L"old");
    YDKFromUString(Glib::ustring("\xC3\xA9l\xC3\xA8ve"), s.EnsureObject());
    EXPECT_EQ(L"\u00e9l\u00e8ve", Text(s));
}
} // namespace
