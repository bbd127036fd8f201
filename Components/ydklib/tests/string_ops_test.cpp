// Taking the kit's strings apart: extraction, search, editing and splitting,
// with the messages of the failures they throw.
#include <cwctype>
#include <string>
#include <vector>

#include "KitServicesFixture.h"
#include "YDKObject.h"

namespace
{
class KitStringOpsTest : public KitServicesFixture
{
protected:
    static std::vector<std::wstring> Pieces(const YDKStringArray& tokens)
    {
        std::vector<std::wstring> pieces;
        tokens.ForEach([&](const YDKString& piece) { pieces.push_back(Text(piece)); });
        return pieces;
    }

    // The thrown text, or "" when nothing was thrown.
    template <class F> static std::wstring Thrown(F f)
    {
        try
        {
            f();
        }
        catch (const YDKString& message)
        {
            return Text(message);
        }
        return L"";
    }

    // The message part: everything before the line feed, which must be
    // followed by a position ("file line").
    static std::wstring MessageOf(const std::wstring& thrown)
    {
        const size_t feed = thrown.find(L'\n');
        EXPECT_NE(std::wstring::npos, feed) << "no line feed in the thrown text";
        if (feed == std::wstring::npos)
            return thrown;
        const std::wstring position = thrown.substr(feed + 1);
        EXPECT_NE(std::wstring::npos, position.find(L"YDKString")) << "position names the string source";
        EXPECT_TRUE(!position.empty() && std::iswdigit(position.back())) << "position ends with a line number";
        return thrown.substr(0, feed);
    }
};

TEST_F(KitStringOpsTest, LeftAndRightByCount)
{
    const YDKString s(L"abcde");
    const struct
    {
        int32_t count;
        const wchar_t* left;
        const wchar_t* right;
    } cases[] = {{0, L"", L""}, {1, L"a", L"e"}, {2, L"ab", L"de"}, {5, L"abcde", L"abcde"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(c.left, Text(s.GetLeft(c.count)));
        EXPECT_EQ(c.right, Text(s.GetRight(c.count)));
    }
    EXPECT_EQ(L"abcde", Text(s)) << "extraction leaves the string alone";
}

TEST_F(KitStringOpsTest, ShortStringsThrowTheirMessages)
{
    const YDKString s(L"abcde");
    struct Case
    {
        const char* what;
        std::wstring thrown;
        const wchar_t* message;
    };
    const std::vector<Case> cases = {
        {"GetLeft 6", Thrown([&] { s.GetLeft(6); }),
         L"Insufficient string length for GetLeft operation. String: abcde requested count: 6"},
        {"GetRight 6", Thrown([&] { s.GetRight(6); }),
         L"Insufficient string length for GetRight operation. String: abcde requested count: 6"},
        {"GetLeft -1", Thrown([&] { s.GetLeft(-1); }),
         L"Insufficient string length for GetLeft operation. String: abcde requested count: -1"},
        {"GetRight -2", Thrown([&] { s.GetRight(-2); }),
         L"Insufficient string length for GetRight operation. String: abcde requested count: -2"},
        {"GetLeftFrom x", Thrown([&] { YDKString(L"12345").GetLeftFrom(L'x'); }),
         L"String: 12345 does not contain: x"},
        {"GetRightFrom xy", Thrown([&] { YDKString(L"12345").GetRightFrom(L"xy"); }),
         L"String: 12345 does not contain: xy"},
        {"GetLeftFrom in empty", Thrown([&] { YDKString().GetLeftFrom("a"); }), L"String:  does not contain: a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.message, MessageOf(c.thrown));
    }
    EXPECT_EQ(L"abcde", Text(s));
}

TEST_F(KitStringOpsTest, LeftAndRightOfAPattern)
{
    struct Case
    {
        const wchar_t* text;
        YDKString pattern;
        const wchar_t* left;
        const wchar_t* right;
    };
    const std::vector<Case> cases = {
        {L"12345", YDKString(L'1'), L"", L"2345"},
        {L"12345", YDKString(L'3'), L"12", L"45"},
        {L"12345", YDKString(L"45"), L"123", L""},
        {L"12345", YDKString(L"2345"), L"1", L""},
        {L"12345", YDKString(L"12"), L"", L"345"},
        {L"12345", YDKString(L"234"), L"1", L"5"},
        {L"12345", YDKString(L"12345"), L"", L""},
        // The first occurrence counts.
        {L"1234512345", YDKString(L"45"), L"123", L"12345"},
        {L"1234512345", YDKString(L"34"), L"12", L"512345"},
        // An empty pattern is found at 0.
        {L"12345", YDKString(), L"", L"12345"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pattern " << YDKUTF8Buffer(c.pattern) << " in "
                                        << YDKUTF8Buffer(c.text));
        const YDKString s(c.text);
        EXPECT_EQ(c.left, Text(s.GetLeftFrom(c.pattern)));
        EXPECT_EQ(c.right, Text(s.GetRightFrom(c.pattern)));
    }
    // Characters, wide and UTF-8 text all serve as patterns.
    const YDKString s(L"12345");
    EXPECT_EQ(L"12", Text(s.GetLeftFrom(L'3')));
    EXPECT_EQ(L"12", Text(s.GetLeftFrom("3")));
    EXPECT_EQ(L"45", Text(s.GetRightFrom(L"3")));
}

TEST_F(KitStringOpsTest, MidTakesTheRestForLongOrNegativeCounts)
{
    const YDKString s(L"abcde");
    EXPECT_EQ(L"bcd", Text(s.GetMid(1, 3)));
    EXPECT_EQ(L"bcde", Text(s.GetMid(1, 99)));
    EXPECT_EQ(L"bcde", Text(s.GetMid(1, -1)));
    EXPECT_EQ(L"bcde", Text(s.GetMid(1)));
    EXPECT_EQ(L"", Text(s.GetMid(5, 2)));
    YDKString mid = s.GetMid(0);
    EXPECT_NE(mid.GetObjectHandle(), s.GetObjectHandle());
}

TEST_F(KitStringOpsTest, Search)
{
    const YDKString s(L"12345");
    for (const wchar_t* yes : {L"1", L"5", L"12", L"234", L"45"})
        EXPECT_TRUE(s.Contains(YDKString(yes))) << YDKUTF8Buffer(yes);
    EXPECT_TRUE(s.Contains(L'1'));
    EXPECT_TRUE(s.Contains(L'5'));
    EXPECT_FALSE(s.Contains(L'x'));
    EXPECT_FALSE(s.Contains(L"xyz"));
    EXPECT_FALSE(s.Contains("xyz"));

    const YDKString repeated(L"abcabc");
    EXPECT_EQ(1, repeated.Find(L'b'));
    EXPECT_EQ(4, repeated.Find(L'b', 2));
    EXPECT_EQ(-1, repeated.Find(L'b', 5));
    EXPECT_EQ(3, repeated.Find(L"abc", 1));
    EXPECT_EQ(2, repeated.Find(L"", 2)) << "the empty text is found at start";
    EXPECT_EQ(6, repeated.Find(L"", 6));
    EXPECT_EQ(-1, repeated.Find(L"", 7));
    EXPECT_EQ(4, repeated.ReverseFind(L'b'));
    EXPECT_EQ(1, repeated.ReverseFind(L'b', 3));
    EXPECT_EQ(-1, repeated.ReverseFind(L'x'));
    EXPECT_EQ(3, repeated.ReverseFind(L"abc"));
    EXPECT_EQ(0, repeated.ReverseFind(L"abc", 2));
    EXPECT_EQ(6, repeated.ReverseFind(L"")) << "the empty text is found at the length";
    EXPECT_EQ(-1, YDKString().ReverseFind(L'a'));

    const YDKString starts(L"abcdefg");
    for (const wchar_t* yes : {L"a", L"abc", L"abcdefg"})
        EXPECT_TRUE(starts.StartsWith(yes)) << YDKUTF8Buffer(yes);
    for (const wchar_t* no : {L"x", L"yz", L"abcdefgh"})
        EXPECT_FALSE(starts.StartsWith(no)) << YDKUTF8Buffer(no);
    const YDKString ends(L"abcdgefg");
    for (const wchar_t* yes : {L"g", L"efg", L"abcdgefg"})
        EXPECT_TRUE(ends.EndsWith(yes)) << YDKUTF8Buffer(yes);
    for (const wchar_t* no : {L"x", L"yz", L"gef", L"xabcdgefg"})
        EXPECT_FALSE(ends.EndsWith(no)) << YDKUTF8Buffer(no);
}

TEST_F(KitStringOpsTest, TrimAndReverse)
{
    const std::wstring w = L"\n \n\n \t \t\t \r\n  ";
    const std::wstring text = L"12345";
    EXPECT_EQ(text, Text(YDKString((w + text).c_str()).TrimFront()));
    EXPECT_EQ(text, Text(YDKString((text + w).c_str()).TrimBack()));
    for (const std::wstring& padded : {w + text, text + w, w + text + w})
        EXPECT_EQ(text, Text(YDKString(padded.c_str()).Trim()));
    EXPECT_EQ(L"", Text(YDKString(w.c_str()).Trim()));
    EXPECT_EQ(L"1 2", Text(YDKString(L"\v\f1 2\f\v").Trim())) << "whatever iswspace calls space";
    EXPECT_EQ(w + text, Text(YDKString((w + text).c_str()).TrimBack()));

    YDKString s(L"12345");
    EXPECT_EQ(L"54321", Text(s.Clone().Reverse()));
    EXPECT_EQ(L"12345", Text(s)) << "reversing a clone leaves the string alone";
    EXPECT_EQ(L"12345", Text(s.Reverse().Reverse()));
    EXPECT_EQ(L"", Text(YDKString().Reverse()));
    EXPECT_EQ(L"4321", Text(YDKString(L"1234").Reverse()));
}

TEST_F(KitStringOpsTest, ReplaceAndRemove)
{
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* expected;
    };
    const std::vector<Case> cases = {
        {L"1", L"", L"2323"},         {L"1", L"xyz", L"xyz23xyz23"}, {L"23", L"", L"11"},
        {L"23", L"x", L"1x1x"},       {L"123123", L"xy", L"xy"},     {L"123123x", L"xy", L"123123"},
        {L"x", L"yyy", L"123123"},    {L"123", L"123", L"123123"},   {L"", L"anything", L"123123"},
        {L"1", L"1x", L"1x231x23"},   {L"3", L"33", L"12331233"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << YDKUTF8Buffer(c.from) << " by " << YDKUTF8Buffer(c.to));
        YDKString wide(L"123123");
        EXPECT_EQ(c.expected, Text(wide.Replace(YDKString(c.from), c.to)));
        YDKString handle(L"123123");
        EXPECT_EQ(c.expected, Text(handle.Replace(YDKString(c.from), YDKString(c.to))));
    }
    EXPECT_EQ(L"aa", Text(YDKString(L"aaaa").Replace(L"aa", L"a"))) << "no overlap, no second pass";
    YDKString self(L"ab");
    EXPECT_EQ(L"aab", Text(self.Replace(L"b", self))) << "replacing with the string itself";

    YDKString s(L"123123");
    EXPECT_EQ(L"2323", Text(s.Remove(L'1')));
    EXPECT_EQ(L"22", Text(YDKString(L"123123").Remove(L'1').Remove(L'3')));
    EXPECT_EQ(L"123", Text(YDKString(L" \t\t\r 1\n2  \r3\t  ").RemoveWhiteSpace()));
    EXPECT_EQ(L"1\v2", Text(YDKString(L"1\v 2").RemoveWhiteSpace())) << "only the four characters";
}

TEST_F(KitStringOpsTest, ReplaceManyOccurrencesWithoutDeepRecursion)
{
    std::wstring many;
    for (int i = 0; i < 200000; ++i)
        many += L"a,";
    YDKString s(many.c_str());
    s.Replace(L",", L"");
    EXPECT_EQ(200000u, s.GetLength());
    EXPECT_EQ(-1, s.Find(L','));
}

TEST_F(KitStringOpsTest, Tokenize)
{
    struct Case
    {
        const wchar_t* text;
        wchar_t separator;
        bool skipEmpty;
        std::vector<std::wstring> pieces;
    };
    const std::vector<Case> cases = {
        {L"123XabcX456", L'X', true, {L"123", L"abc", L"456"}},
        {L"123XabcX456", L'Z', true, {L"123XabcX456"}},
        {L"123XabcX456", L'6', true, {L"123XabcX45"}},
        {L"123XabcX456", L'1', true, {L"23XabcX456"}},
        {L"123XabcX456", L'1', false, {L"", L"23XabcX456"}},
        {L"a,,b", L',', true, {L"a", L"b"}},
        {L"a,,b", L',', false, {L"a", L"", L"b"}},
        {L"a,,b,", L',', false, {L"a", L"", L"b"}},
        {L",", L',', true, {}},
        {L",", L',', false, {L""}},
        {L"", L',', false, {}},
        {L"", L',', true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << YDKUTF8Buffer(c.text) << " at " << char(c.separator)
                                        << (c.skipEmpty ? " skipping" : " keeping"));
        YDKStringArray tokens;
        tokens.Add(YDKString(L"left over"));
        const YDKString s(c.text);
        EXPECT_EQ(!c.pieces.empty(), s.Tokenize(c.separator, tokens, c.skipEmpty));
        EXPECT_EQ(c.pieces, Pieces(tokens));
        EXPECT_EQ(c.text, Text(s));
    }

    // Each piece is its own box, held only by the array.
    YDKStringArray tokens;
    ASSERT_TRUE(YDKString(L"a b").Tokenize(L' ', tokens, true));
    YOSInterface* element = nullptr;
    tokens.GetCollection()->GetAt(0, &element);
    ASSERT_NE(nullptr, YDKObject<YDKString>::FromElement(element));
    EXPECT_EQ(2, element->Retain());
    element->Release();
}
} // namespace
