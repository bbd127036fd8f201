// The shared RTF escape through its UTF-8 and wide entries, and the code-page
// tables and conversion.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "RtfCodePages.h"
#include "RtfEscape.h"
#include "YDKGlobals.h"
#include "YDKString.h"
#include "YOSValueObjects.h"

namespace
{
struct EscapeCase
{
    const char* utf8;
    const wchar_t* wide;
    const char* escaped;
};

// The same rules through both entries.
const EscapeCase kEscapes[] = {
    {"{", L"{", "\\'7b"},
    {"}", L"}", "\\'7d"},
    {"\\", L"\\", "\\'5c"},
    {"\t", L"\t", "\\'09"},
    {"\x1f", L"\x1f", "\\'1f"},
    {"\xC3\xA9", L"\u00E9", "\\u233?"},
    {"\xE2\x82\xAC", L"\u20AC", "\\u8364?"},
    {"\xF0\x90\x80\x80", L"\U00010000", "\\u55296?\\u56320?"},
    {"\xF0\x9F\x98\x80", L"\U0001F600", "\\u55357?\\u56832?"},
    {"\xEF\xBF\xBF", L"\uFFFF", "\\u65535?"},
    {"a;b", L"a;b", "a;b"},
    {"plain ASCII ~", L"plain ASCII ~", "plain ASCII ~"},
};

bool IsAscii(const std::string& text)
{
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    }
    return true;
}

TEST(RtfCommonEscape, BothEntriesFollowOneRule)
{
    for (const EscapeCase& c : kEscapes)
    {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(RtfEscape(c.utf8), c.escaped);
        EXPECT_EQ(RtfEscapeWide(c.wide, std::wcslen(c.wide)), c.escaped);
    }
    EXPECT_EQ(RtfEscape("a;b", true), "a\\'3bb");
    EXPECT_EQ(RtfEscapeWide(L"a;b", 3, true), "a\\'3bb");
    // NUL, which no text carries, is no character either.
    EXPECT_EQ(RtfEscape(std::string("a\0b", 3)), "a\\u65533?b");
    EXPECT_EQ(RtfEscapeWide(L"a\0b", 3), "a\\u65533?b");
}

TEST(RtfCommonEscape, WhatIsNoCharacterStandsForTheReplacementCharacter)
{
    EXPECT_EQ(RtfEscape("a\xFF" "b"), "a\\u65533?b");
    const wchar_t notScalar[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'b'};
    const std::string escaped = RtfEscapeWide(notScalar, 4);
    EXPECT_EQ(escaped, "a\\u65533?\\u65533?b");
    EXPECT_EQ(RtfEscapeWide(nullptr, 5), "");
}

TEST(RtfCommonEscape, TheWideEntryTakesKitStrings)
{
    g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
    {
        const YDKString font(L"A;B}\\C \u00E9");
        const std::string escaped = RtfEscapeWide(font, true);
        EXPECT_EQ(escaped, "A\\'3bB\\'7d\\'5cC \\u233?");
        EXPECT_TRUE(IsAscii(escaped));
    }
    g_oObjectFactory.Release();
}

TEST(RtfCommonCodePages, TablesAndConversion)
{
    EXPECT_EQ(CharsetToCodePage(0, 99), 1252);
    EXPECT_EQ(CharsetToCodePage(204, 99), 1251);
    EXPECT_EQ(CharsetToCodePage(128, 99), 932);
    EXPECT_EQ(CharsetToCodePage(3, 99), 99);
    EXPECT_EQ(CodePageToCharset(437), "IBM437");
    EXPECT_EQ(CodePageToCharset(1251), "windows-1251");
    EXPECT_EQ(CodePageToCharset(12345), "windows-1252");
    EXPECT_STREQ(CodePageConverterName("x-mac-ce"), "MAC-CENTRALEUROPE");
    const std::string plain = "windows-1252";
    EXPECT_EQ(CodePageConverterName(plain), plain.c_str());

    bool failed = true;
    EXPECT_EQ(ConvertCodePageText("caf\xE9", "windows-1252", &failed), "caf\xC3\xA9");
    EXPECT_FALSE(failed);
    EXPECT_EQ(ConvertCodePageText("\xCF\xF0", CodePageToCharset(1251), &failed), "\xD0\x9F\xD1\x80");
    EXPECT_FALSE(failed);
    EXPECT_EQ(ConvertCodePageText(std::string("a\xE9\0", 3), "no-such-set", &failed),
              "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(failed);
}
} // namespace
