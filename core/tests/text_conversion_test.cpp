// Conversions between wide text and UTF-8 / UTF-16, through the system service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YOSSystemImpl.h"
#include "YOSTextConversion.h"

namespace
{
// The helpers call each conversion twice, first with a null destination to measure and then with a
// buffer of the measured size, and expect the same count both times. Counts leave out the
// terminator.
class TextConversion : public ::testing::Test
{
protected:
    // The service is used without Initialize, since these conversions don't depend on it. The
    // fixture owns the one reference and gives it back in TearDown.
    void SetUp() override { m_system = new YOSSystemImpl(); }
    void TearDown() override { m_system->Release(); }

    // Measures, then converts into a buffer with a guard byte after it.
    std::string ToUTF8(const std::wstring& text, uint32_t* length = nullptr)
    {
        const uint32_t n = m_system->WideToUTF8(nullptr, text.c_str());
        // The buffer has room for n bytes of text, the terminator at index n and the guard at n +
        // 1.
        std::vector<char> buffer(n + 2, '\x7f');
        EXPECT_EQ(m_system->WideToUTF8(buffer.data(), text.c_str()), n);
        EXPECT_EQ(buffer[n], '\0');
        EXPECT_EQ(buffer[n + 1], '\x7f') << "writes no more than length + 1 bytes";
        if (length != nullptr)
            *length = n;
        // The string is built up to the first zero byte, so the comparison also notices a
        // terminator written too early.
        return std::string(buffer.data());
    }

    // Answers the characters and the count; the destination is always terminated.
    std::wstring FromUTF8(const std::string& bytes, uint32_t* length)
    {
        // For refused bytes both calls answer 0 and the buffer holds just a terminator, so refusal
        // shows up as empty text with length 0.
        const uint32_t n = m_system->UTF8ToWide(nullptr, bytes.c_str());
        std::vector<wchar_t> buffer(n + 2, L'#');
        *length = m_system->UTF8ToWide(buffer.data(), bytes.c_str());
        EXPECT_EQ(*length, n);
        EXPECT_EQ(buffer[n], 0);
        return std::wstring(buffer.data());
    }

    // Order 0 gives units with their two bytes swapped, while -1 and 1 give the host's own order.
    // The 0xEEEE fill shows whether the terminator was really written; it is then popped so that
    // only the text is compared.
    std::vector<uint16_t> ToUTF16(const std::wstring& text, int32_t order)
    {
        const uint32_t n = m_system->WideToUTF16(nullptr, text.c_str(), order);
        std::vector<uint16_t> units(n + 1, 0xEEEE);
        EXPECT_EQ(m_system->WideToUTF16(units.data(), text.c_str(), order), n);
        EXPECT_EQ(units[n], 0);
        units.pop_back();
        return units;
    }

    // The units are taken by value because a terminator has to be appended before the conversion
    // can find their end.
    std::wstring FromUTF16(std::vector<uint16_t> units, int32_t order)
    {
        units.push_back(0);
        const uint32_t n = m_system->UTF16ToWide(nullptr, units.data(), order);
        std::vector<wchar_t> buffer(n + 1, L'#');
        EXPECT_EQ(m_system->UTF16ToWide(buffer.data(), units.data(), order), n);
        EXPECT_EQ(buffer[n], 0);
        // The length is passed explicitly, so the result holds exactly the number of characters
        // that the conversion reported.
        return std::wstring(buffer.data(), n);
    }

    YOSSystemImpl* m_system = nullptr;
};
} // namespace

TEST_F(TextConversion, WideToUTF8ByLength)
{
    struct Case
    {
        std::wstring text;
        std::string utf8;
    };
    // The rows stand on both sides of each change in length: 0x7F takes one byte and 0x80 two,
    // 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four. For example, 0x20AC splits into
    // the bits 0010, 000010 and 101100, which gives E2 82 AC.
    const Case cases[] = {
        {L"", ""},
        {L"abc", "abc"},
        {L"\x7f", "\x7f"},
        {L"\x80", "\xC2\x80"},
        {L"\xE9", "\xC3\xA9"},
        {L"\x7FF", "\xDF\xBF"},
        {L"\x800", "\xE0\xA0\x80"},
        {L"\x20AC", "\xE2\x82\xAC"},
        {L"\xFFFF", "\xEF\xBF\xBF"},
        {L"\x10000", "\xF0\x90\x80\x80"},
        {L"\x1F600", "\xF0\x9F\x98\x80"},
        {L"\x10FFFF", "\xF4\x8F\xBF\xBF"},
        // Surrogate code points become U+FFFD so that the text reads back.
        {L"a\xD800z", "a\xEF\xBF\xBDz"},
        {L"\xDFFF", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        uint32_t length = 0;
        EXPECT_EQ(ToUTF8(c.text, &length), c.utf8);
        // The reported length counts bytes, not characters: the single character U+1F600 reports
        // 4.
        EXPECT_EQ(length, c.utf8.size());
    }
}

TEST_F(TextConversion, WideAboveUnicodeFailsWhole)
{
    // The first value is one past the last code point. The second is negative where wchar_t is
    // signed, so a signed comparison against the upper limit alone would let it through.
    for (const wchar_t bad : {static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)})
    {
        const wchar_t text[] = {L'a', L'b', bad, L'c', 0};
        EXPECT_EQ(m_system->WideToUTF8(nullptr, text), 0u);
        char buffer[16];
        // The fill shows that the terminator is written by the call. The valid 'a' and 'b' before
        // the bad value must not be left behind as a partial result.
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(m_system->WideToUTF8(buffer, text), 0u);
        EXPECT_EQ(buffer[0], '\0') << "the destination holds the empty text";
    }
}

// A null source converts like a text without characters: the count is 0 and the destination still
// gets its terminator, so a caller can read it without checking the count.
TEST_F(TextConversion, NullTextIsEmpty)
{
    char utf8[2] = {'x', 'x'};
    EXPECT_EQ(m_system->WideToUTF8(utf8, nullptr), 0u);
    EXPECT_EQ(utf8[0], '\0');
    wchar_t wide[2] = {L'x', L'x'};
    EXPECT_EQ(m_system->UTF8ToWide(wide, nullptr), 0u);
    EXPECT_EQ(wide[0], 0);
    uint16_t units[2] = {1, 1};
    EXPECT_EQ(m_system->WideToUTF16(units, nullptr, -1), 0u);
    EXPECT_EQ(units[0], 0);
}

TEST_F(TextConversion, UTF8ToWideIsStrict)
{
    struct Case
    {
        const char* bytes;
        std::wstring wide; // empty: refused
    };
    // The refused rows decode to values that a shorter form could hold or that are out of range.
    // E0 9F BF would be 0x7FF, which fits two bytes, and F0 8F BF BF would be 0xFFFF, which fits
    // three. ED A0 80 would be the surrogate 0xD800 and F4 90 80 80 would be 0x110000. A byte
    // order mark is not stripped but kept as U+FEFF.
    const Case cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"\xC3\xA9", L"\xE9"},
        {"\xE2\x82\xAC", L"\x20AC"},
        {"\xF0\x9F\x98\x80", L"\x1F600"},
        {"\xF4\x8F\xBF\xBF", L"\x10FFFF"},
        {"\xEF\xBB\xBFx", L"\xFEFFx"},
        // Refused: overlong forms.
        {"\xC0\x80", L""},
        {"\xC1\xBF", L""},
        {"\xE0\x9F\xBF", L""},
        {"\xF0\x8F\xBF\xBF", L""},
        // Encoded surrogates.
        {"\xED\xA0\x80", L""},
        {"\xED\xBF\xBF", L""},
        // Above U+10FFFF and impossible lead bytes.
        {"\xF4\x90\x80\x80", L""},
        {"\xF5\x80\x80\x80", L""},
        {"\xFF", L""},
        // Continuation bytes where a lead is due, and missing ones.
        {"a\x80", L""},
        {"\xC3(", L""},
        {"\xE2\x82", L""},
        {"ok\xC3", L""},
        {"\xF0\x9F\x98", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        // The start value is a length no row expects, so a count that was never stored would be
        // noticed.
        uint32_t length = 99;
        EXPECT_EQ(FromUTF8(c.bytes, &length), c.wide);
        EXPECT_EQ(length, c.wide.size());
    }
}

TEST_F(TextConversion, UTF8RoundTripsEveryScalarValue)
{
    std::wstring all;
    // Values below 0x800 are all taken, then every 97th one up to the limit. Zero is left out
    // because it would end the text.
    for (uint32_t c = 1; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97))
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(static_cast<wchar_t>(c));
    uint32_t length = 0;
    const std::string utf8 = ToUTF8(all);
    EXPECT_EQ(FromUTF8(utf8, &length), all);
}

TEST_F(TextConversion, WideToUTF16ByteOrders)
{
    struct Case
    {
        std::wstring text;
        int32_t order;
        std::vector<uint16_t> units;
    };
    // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00. Order 0 then swaps the bytes within each unit but leaves the units in
    // order: 0x3DD8, 0x00DE. A value above U+10FFFF is replaced here, whereas WideToUTF8 refuses
    // the whole text.
    const Case cases[] = {
        {L"A\xE9", -1, {0x0041, 0x00E9}},
        {L"A\xE9", 1, {0x0041, 0x00E9}},
        {L"A\xE9", 0, {0x4100, 0xE900}},
        {L"\x1F600", -1, {0xD83D, 0xDE00}},
        {L"\x1F600", 0, {0x3DD8, 0x00DE}},
        {L"\x10000\x10FFFF", 1, {0xD800, 0xDC00, 0xDBFF, 0xDFFF}},
        // Surrogate code points and values above U+10FFFF become U+FFFD.
        {std::wstring(1, static_cast<wchar_t>(0xD83D)), 1, {0xFFFD}},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), 1, {0xFFFD}},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), 0, {0xFDFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(ToUTF16(c.text, c.order), c.units);
    }
}

TEST_F(TextConversion, UTF16ToWideJoinsPairsAndKeepsLoneSurrogates)
{
    struct Case
    {
        std::vector<uint16_t> units;
        int32_t order;
        std::wstring text;
    };
    // For order 0 the bytes must be swapped back before a unit is tested for being a surrogate:
    // 0x3DD8 is an ordinary character until it is turned into 0xD83D. Lone surrogates survive in
    // this direction, although WideToUTF16 replaces them.
    const Case cases[] = {
        {{0x0041, 0x00E9}, 1, L"A\xE9"},
        {{0x4100, 0xE900}, 0, L"A\xE9"},
        {{0xD83D, 0xDE00}, -1, L"\x1F600"},
        {{0x3DD8, 0x00DE}, 0, L"\x1F600"},
        // A lone low surrogate stays; a lone high surrogate stays and the
        // character after it is kept.
        {{0xDE00, 0x0041}, 1, std::wstring({static_cast<wchar_t>(0xDE00), L'A'})},
        {{0xD83D, 0x0041}, 1, std::wstring({static_cast<wchar_t>(0xD83D), L'A'})},
        {{0xD83D}, 1, std::wstring({static_cast<wchar_t>(0xD83D)})},
        {{}, 1, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.units));
        EXPECT_EQ(FromUTF16(c.units, c.order), c.text);
    }
}

TEST_F(TextConversion, CopyWideAndWideToLocalTurnBigEndianCharacters)
{
    const wchar_t text[] = {0x00000041, 0x0001F600, 0};
    wchar_t out[3] = {};
    // Order 0 is the only one here that turns the bytes; 7 behaves like -1 and 1.
    for (const int32_t order : {-1, 1, 7})
    {
        EXPECT_EQ(m_system->CopyWide(out, text, order), 2u);
        EXPECT_EQ(out[0], 0x41);
        EXPECT_EQ(out[1], 0x1F600);
        EXPECT_EQ(out[2], 0);
    }
    EXPECT_EQ(m_system->CopyWide(out, text, 0), 2u);
    // The whole 32-bit character is reversed, not its 16-bit halves: 00 01 F6 00 becomes 00 F6 01
    // 00. The casts make the comparison unsigned.
    EXPECT_EQ(static_cast<uint32_t>(out[0]), 0x41000000u);
    EXPECT_EQ(static_cast<uint32_t>(out[1]), 0x00F60100u);
    // A null destination only counts, and the count does not depend on the order.
    EXPECT_EQ(m_system->CopyWide(nullptr, text, 0), 2u);

    // WideToLocal is expected to write whole wide characters and to follow the same order rule as
    // CopyWide.
    EXPECT_EQ(m_system->WideToLocal(out, text, -1), 2u);
    EXPECT_EQ(out[1], 0x1F600);
    EXPECT_EQ(m_system->WideToLocal(out, text, 0), 2u);
    EXPECT_EQ(static_cast<uint32_t>(out[1]), 0x00F60100u);
}

// The free functions need no service object. The bytes written by the first call, with their
// terminator, are the input of the second, so U+00E9 goes out as two bytes and comes back as one
// character.
TEST(TextConversionFunctions, WorkWithoutASystemService)
{
    char utf8[8];
    EXPECT_EQ(YOSTextWideToUTF8(utf8, L"\xE9"), 2u);
    wchar_t wide[4];
    EXPECT_EQ(YOSTextUTF8ToWide(wide, utf8), 1u);
    EXPECT_EQ(wide[0], 0xE9);
}
