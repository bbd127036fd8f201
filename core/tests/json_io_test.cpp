// Reading JSON text into trees and events, and writing trees as text: number
// kinds, strings and escapes, every error, the nesting bound, the layout of
// the output and doubles that read back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "xml_json_test_support.h"

using yoreltest::DocumentServices;
using yoreltest::FaultyStream;
using yoreltest::MemoryStream;
using yoreltest::StreamBytes;

namespace
{
// The fixture gives each test its own services and serializer. Most tests go from text to tree
// with Load and back to text with Saved, then compare text, so a fault in either direction shows
// as a mismatch.
class JsonIoTest : public ::testing::Test
{
protected:
    // Member initializers run before this body, in declaration order, so the services already
    // exist and the null default of m_pSerializer cannot overwrite the pointer fetched here.
    JsonIoTest() { m_services.json->CreateSerializer(&m_pSerializer); }

    YOSJSONFactory* F() { return m_services.json; }
    // Loads the text; null on failure.
    YDKPtr<YOSJSONNode> Load(const std::string& text)
    {
        YDKPtr<YOSJSONNode> node;
        // The result is dropped on purpose: a failed load leaves the out-parameter as it was, so
        // the node stays null and callers test for that.
        m_pSerializer->Load(MemoryStream(text), &node);
        return node;
    }
    std::string Saved(YOSJSONNode* node)
    {
        YDKPtr<YOSIO> stream = MemoryStream();
        // Saved text starts with a bracket or a brace, so this marker cannot be mistaken for
        // output. It also hides what was written before the failure; tests that need the partial
        // bytes call Save themselves.
        return m_pSerializer->Save(node, stream) ? StreamBytes(stream) : "<failed>";
    }
    // Hands back a borrowed pointer, valid while the object holds the member. The cast is
    // unchecked, so the node must be an object; an absent name gives null.
    YOSJSONNode* Member(YOSJSONNode* object, const wchar_t* name)
    {
        YOSJSONNode* member = nullptr;
        static_cast<YOSJSONObject*>(object)->GetMember(name, &member);
        return member;
    }
    // Collects the items in array order as borrowed pointers. They outlive the list and the
    // enumeration made here because the array itself still holds the nodes, so the array must stay
    // alive and keep them while the result is used.
    std::vector<YOSJSONNode*> Items(YOSJSONNode* array)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(static_cast<YOSJSONArray*>(array)->GetItems(&list));
        std::vector<YOSJSONNode*> items;
        YDKPtr<YOSEnumeration> e;
        list->CreateEnumeration(&e);
        while (e->HasMore())
        {
            YOSInterface* item = nullptr;
            e->GetNext(&item);
            items.push_back(static_cast<YOSJSONNode*>(item));
        }
        return items;
    }
    // Copies the characters into the result before the temporary string is released. A null node
    // or a value that is not a string gives the marker; an array or object must not be passed,
    // since the cast is unchecked.
    std::wstring StringOf(YOSJSONNode* node)
    {
        YDKPtr<YOSString> text;
        if (node == nullptr || !static_cast<YOSJSONValue*>(node)->GetString(&text))
            return L"<none>";
        return text->GetBuffer();
    }
    // Infinities and NaN are accepted here too. The tests on failing saves depend on that, because
    // such values are refused by the writer and not by the factory.
    YDKPtr<YOSJSONValue> Double(double v)
    {
        YDKPtr<YOSJSONValue> n;
        EXPECT_TRUE(F()->CreateDouble(v, &n));
        return n;
    }
    YDKPtr<YOSJSONArray> Array()
    {
        YDKPtr<YOSJSONArray> a;
        EXPECT_TRUE(F()->CreateArray(&a));
        return a;
    }

    DocumentServices m_services;
    // A plain pointer that is never released: the factory hands out one shared serializer that is
    // not reference counted.
    YOSJSONSerializer* m_pSerializer = nullptr;
};
} // namespace

// A number without fraction or exponent gets the narrowest kind that holds it: unsigned kinds
// without a minus sign, signed kinds with one. So 4294967295 is UINT, 4294967296 is UINT64, and
// 18446744073709551616, one past the 64-bit range, becomes a double.
TEST_F(JsonIoTest, NumberKinds)
{
    YDKPtr<YOSJSONNode> root = Load("[1,-1,4294967296,-2147483649,1.5,true,null,\"s\",-0,4294967295,"
                                    "18446744073709551615,18446744073709551616,-9223372036854775808,2e3]");
    ASSERT_NE(root.Get(), nullptr);
    // The kinds stand in the order of the items above. Two are easy to get wrong: -0 is INT
    // because of its sign, and 2e3 is DOUBLE because of its exponent, although its value is whole.
    const uint32_t kinds[] = {YOS_JSON_UINT,   YOS_JSON_INT,    YOS_JSON_UINT64, YOS_JSON_INT64, YOS_JSON_DOUBLE,
                              YOS_JSON_BOOL,   YOS_JSON_NULL,   YOS_JSON_STRING, YOS_JSON_INT,   YOS_JSON_UINT,
                              YOS_JSON_UINT64, YOS_JSON_DOUBLE, YOS_JSON_INT64,  YOS_JSON_DOUBLE};
    std::vector<YOSJSONNode*> items = Items(root);
    // The sizes must agree before the loop, which indexes both lists with one counter.
    ASSERT_EQ(items.size(), sizeof(kinds) / sizeof(kinds[0]));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(static_cast<YOSJSONValue*>(items[i])->GetValueType(), kinds[i]) << "item " << i;
    EXPECT_EQ(static_cast<YOSJSONValue*>(items[2])->GetUInt64(), 4294967296u);
    EXPECT_EQ(static_cast<YOSJSONValue*>(items[3])->GetInt64(), -2147483649LL);
    EXPECT_EQ(static_cast<YOSJSONValue*>(items[5])->GetBool(), 1);
    EXPECT_EQ(static_cast<YOSJSONValue*>(items[12])->GetInt64(), INT64_MIN);
    // 18446744073709551616 is 2 to the power 64, which a double holds exactly, so plain equality
    // is right here.
    EXPECT_EQ(static_cast<YOSJSONValue*>(items[11])->GetDouble(), 18446744073709551616.0);
}

TEST_F(JsonIoTest, MembersLastWinsAndAreWrittenInNameOrder)
{
    // The second value replaces the first under the same name, so one member remains and the saved
    // text is shorter than the loaded one.
    YDKPtr<YOSJSONNode> root = Load("{\"a\":1,\"a\":2}");
    ASSERT_NE(root.Get(), nullptr);
    ASSERT_NE(Member(root, L"a"), nullptr);
    EXPECT_EQ(static_cast<YOSJSONValue*>(Member(root, L"a"))->GetUInt(), 2u);
    EXPECT_EQ(Saved(root), "{\"a\":2}");

    // Space, tab, line feed and carriage return are skipped between tokens and around the root.
    // None of them comes back, and "a" is written first although "b" was read first.
    root = Load(" {\"b\" : [true, false] ,\n\t\"a\":{\"z\":null}}\r\n");
    ASSERT_NE(root.Get(), nullptr);
    EXPECT_EQ(Saved(root), "{\"a\":{\"z\":null},\"b\":[true,false]}");
}

TEST_F(JsonIoTest, StringsAndEscapes)
{
    // The doubled backslashes reach the parser as JSON escapes, while the fifth item holds raw
    // UTF-8 bytes. Both routes must decode to the same characters.
    YDKPtr<YOSJSONNode> root = Load("[\"\\u00e9\",\"\\ud83d\\ude00\",\"a\\u0000b\",\"\\\"\\\\\\/\\b\\f\\n\\r\\t\","
                                    "\"\xC3\xA9\xF0\x9F\x98\x80\",\"\"]");
    ASSERT_NE(root.Get(), nullptr);
    std::vector<YOSJSONNode*> items = Items(root);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(StringOf(items[0]), L"\u00e9");
    // The pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(StringOf(items[1]), L"\U0001F600");
    EXPECT_EQ(StringOf(items[2]), L"a") << "a decoded \\u0000 ends the text";
    EXPECT_EQ(StringOf(items[3]), L"\"\\/\b\f\n\r\t");
    EXPECT_EQ(StringOf(items[4]), L"\u00e9\U0001F600");
    EXPECT_EQ(StringOf(items[5]), L"");

    // Written escaped, read back the same.
    YDKPtr<YOSJSONValue> s;
    F()->CreateString(L"say \"hi\" \\ \x01\x1f\t\n \u00e9\U0001F600", &s);
    YDKPtr<YOSJSONArray> a = Array();
    a->Add(s);
    const std::string saved = Saved(a);
    EXPECT_EQ(saved, "[\"say \\\"hi\\\" \\\\ \\u0001\\u001f\\t\\n \xC3\xA9\xF0\x9F\x98\x80\"]");
    YDKPtr<YOSJSONNode> back = Load(saved);
    ASSERT_NE(back.Get(), nullptr);
    // One side was made by the factory and the other by the parser; Compare must not tell them
    // apart.
    EXPECT_EQ(back->Compare(a), 0);

    // Characters UTF-8 cannot carry are written as U+FFFD.
    F()->CreateString(L"x\xD800y", &s);
    a->RemoveAll();
    a->Add(s);
    EXPECT_EQ(Saved(a), "[\"x\xEF\xBF\xBDy\"]");
}

// The writer checks plain text eight bytes at a time and writes long texts
// in pieces: a character to escape at any place in a word or next to a piece's
// end is escaped, kept and wide texts alike.
TEST_F(JsonIoTest, EscapesAnywhereInLongTexts)
{
    // A plain character-by-character model of the writer. It knows just the characters this test
    // puts in; the default branch narrows to one byte, which is right for 'a' and 0x7f.
    auto expected = [](const std::wstring& text) {
        std::string out = "[\"";
        for (wchar_t c : text)
        {
            switch (c)
            {
            case L'"':
                out += "\\\"";
                break;
            case L'\\':
                out += "\\\\";
                break;
            case L'\n':
                out += "\\n";
                break;
            case L'\x1f':
                out += "\\u001f";
                break;
            case L'\u00e9':
                out += "\xC3\xA9";
                break;
            default:
                out += static_cast<char>(c);
            }
        }
        return out + "\"]";
    };
    // 0x1f is the last control character that needs an escape, and 0x7f must pass unchanged. The
    // accented letter cannot be stored as one ASCII byte, so it brings in multi-byte output.
    const wchar_t specials[] = {L'"', L'\\', L'\n', L'\x1f', L'\u00e9', L'\x7f'};
    // Lengths 7, 8 and 9 lie on both sides of one eight-byte word, and the offsets put the special
    // character at the start, inside, at a word's last byte and at the end of the text.
    for (size_t length : {1u, 7u, 8u, 9u, 17u, 681u, 682u, 1400u, 5000u})
        for (size_t at : {size_t(0), size_t(3), size_t(7), length / 2, length - 1})
            for (wchar_t special : specials)
            {
                // Short texts lack some offsets: length 1 has no index 3 or 7, and length 7 has no
                // index 7.
                if (at >= length)
                    continue;
                std::wstring text(length, L'a');
                text[at] = special;
                // A second quote near the end checks that scanning resumes properly after the
                // first escape. At length 17 it lands on index 8, the same as length / 2, and
                // replaces the special character there; the expected text is built afterwards, so
                // it still agrees.
                if (length > 16)
                    text[length - 9] = L'"';
                YDKPtr<YOSJSONValue> s;
                F()->CreateString(text.c_str(), &s);
                YDKPtr<YOSJSONArray> a = Array();
                a->Add(s);
                const std::string saved = Saved(a);
                EXPECT_EQ(saved, expected(text)) << length << " at " << at << " char " << int(special);
                // Loaded, the same text is kept as its UTF-8 bytes.
                EXPECT_EQ(Saved(Load(saved)), saved) << length << " at " << at << " char " << int(special);
            }
}

TEST_F(JsonIoTest, AZeroByteEndsTheText)
{
    // The explicit length of 10 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after the braces.
    YDKPtr<YOSIO> stream = MemoryStream(std::string("{}\0garbage", 10));
    YDKPtr<YOSJSONNode> node;
    ASSERT_TRUE(m_pSerializer->Load(stream, &node));
    EXPECT_EQ(node->GetNodeType(), YOS_JSON_OBJECT_NODE);
    uint32_t position = 0;
    stream->GetPosition(&position);
    // Two braces and the zero byte make 3. The garbage is not consumed, so a caller could go on
    // reading from there.
    EXPECT_EQ(position, 3u) << "just past the byte under examination";

    // A stream whose end cannot be told is read byte by byte, never past it.
    YDKPtr<FaultyStream> sizeless;
    sizeless.Attach(new FaultyStream(std::string("[1,2]\0more", 10)));
    sizeless->sizeKnown = false;
    ASSERT_TRUE(m_pSerializer->Load(sizeless, &node));
    // Five characters of JSON and the zero byte make 6; reading ahead in blocks would leave a
    // larger position.
    EXPECT_EQ(sizeless->position, 6u);
    EXPECT_EQ(Saved(node), "[1,2]");
}

TEST_F(JsonIoTest, EveryErrorFailsLogsAndKeepsTheOutParameter)
{
    // 600 open brackets pass the nesting bound of 512 before the text runs out, so the depth error
    // is reported and not the missing end.
    const std::string deep(600, '[');
    // Each text pairs with the first error the parser meets, which is the one reported. "[1,]"
    // complains about a missing value, not about the bracket, and a byte order mark counts as a
    // wrong root.
    const struct
    {
        std::string text;
        const wchar_t* error;
    } cases[] = {
        {"", L"Text only contains white space(s)"},
        {" \t\r\n", L"Text only contains white space(s)"},
        {"1", L"Expect either an object or array at root"},
        {"\"s\"", L"Expect either an object or array at root"},
        {"\xEF\xBB\xBF{}", L"Expect either an object or array at root"},
        {"[1,]", L"Expect a value here."},
        {"[-]", L"Expect a value here."},
        {"[.5]", L"Expect a value here."},
        {"{\"a\":}", L"Expect a value here."},
        {"[nul]", L"Invalid value"},
        {"[tru]", L"Invalid value"},
        {"[fals]", L"Invalid value"},
        {"[1]x", L"Nothing should follow the root object or array."},
        {"{} {}", L"Nothing should follow the root object or array."},
        {"[1 2]", L"Must be a comma or ']' after an array element."},
        {"[1", L"Must be a comma or ']' after an array element."},
        {"{\"a\":1,}", L"Name of an object member must be a string"},
        {"{a:1}", L"Name of an object member must be a string"},
        {"{\"a\" 1}", L"There must be a colon after the name of object member"},
        {"{\"a\":1 \"b\":2}", L"Must be a comma or '}' after an object member"},
        {"[\"a\x01\"]", L"Incorrect unescaped character in string"},
        {"[\"\\\\\x01\"]", L"Incorrect unescaped character in string"},
        {"[\"abc", L"lacks ending quotation before the end of string"},
        {"[\"\\x\"]", L"Unknown escape character"},
        {"[\"\\\\\\q\"]", L"Unknown escape character"},
        {"[\"\\u12G4\"]", L"Incorrect hex digit after \\u escape"},
        {"[\"\\ud83dx\"]", L"Missing the second \\u in surrogate pair"},
        {"[\"\\u0041\\ud83dx\"]", L"Missing the second \\u in surrogate pair"},
        {"[\"\\ud83d\\u0041\"]", L"The second \\u in surrogate pair is invalid"},
        {"[1.]", L"At least one digit in fraction part"},
        {"[1e]", L"At least one digit in exponent"},
        {"[1e+]", L"At least one digit in exponent"},
        {"[1e400]", L"Number too big to store in double"},
        {"[" + std::string(400, '9') + "]", L"Number too big to store in double"},
        // Mended: values beyond the doubles, text that is not UTF-8, nesting
        // that would exhaust the stack.
        {"[10e308]", L"Number too big to store in double"},
        {"[-1.8e308]", L"Number too big to store in double"},
        {"[1.5e309]", L"Number too big to store in double"},
        {"[1e0000000000000000000000000000000400]", L"Number too big to store in double"},
        {"[\"\xC3\"]", L"Invalid encoding in string."},
        {"[\"\xED\xA0\x80\"]", L"Invalid encoding in string."},
        {"{\"\xFF\":1}", L"Invalid encoding in string."},
        {"[\"\\udc00\"]", L"Invalid encoding in string."},
        {deep, L"Arrays and objects nest too deep"},
    };
    // A live node as the starting value of the out-parameter: a null start could not show whether
    // a failed load had cleared it.
    YDKPtr<YOSJSONNode> keep = Load("[]");
    for (const auto& c : cases)
    {
        // Some cases are hundreds of characters long, so the trace shows just their start.
        SCOPED_TRACE(c.text.substr(0, 40));
        // Without clearing, records of earlier cases would add up and the count of exactly one
        // below would fail.
        m_services.logger.records.clear();
        // A plain pointer lets the test see any write by Load, while keep goes on owning the node.
        YOSJSONNode* out = keep;
        EXPECT_FALSE(m_pSerializer->Load(MemoryStream(c.text), &out));
        EXPECT_EQ(out, keep.Get()) << "the out-parameter keeps its value";
        // Stops the test when there is no record, because the next lines read the first one.
        ASSERT_EQ(m_services.logger.records.size(), 1u);
        EXPECT_EQ(m_services.logger.records[0].level, YOS_LOG_ERROR);
        EXPECT_EQ(m_services.logger.records[0].function, "Parse");
        const std::wstring& text = m_services.logger.records[0].text;
        // The message goes on with the position of the error. It is cut at ", Line = " so that the
        // table needs the error text alone.
        EXPECT_EQ(text.substr(0, text.find(L", Line = ")), L"JSON Parser failed: Error = " + std::wstring(c.error));
    }
    EXPECT_FALSE(m_pSerializer->Load(nullptr, nullptr));
}

TEST_F(JsonIoTest, NestingUpToTheBoundLoads)
{
    // A depth of 3 gives "[[[]]]".
    const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // 512 is the deepest level accepted and 513 the first refused. The run of 100000 shows that
    // the parser gives up at the bound instead of using stack for each bracket.
    EXPECT_NE(Load(nested(512)).Get(), nullptr);
    EXPECT_EQ(Load(nested(513)).Get(), nullptr);
    EXPECT_EQ(Load(nested(100000)).Get(), nullptr);
    // Objects count toward the same bound as arrays. The innermost value 1 is a scalar and adds no
    // level, so 512 objects still load.
    std::string objects;
    for (int i = 0; i < 512; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(512, '}');
    EXPECT_NE(Load(objects).Get(), nullptr);
}

TEST_F(JsonIoTest, EventsReachTheCallback)
{
    struct Recorder final : YOSJSONParserCallback
    {
        void OnNull() override { events += "n "; }
        void OnBool(YOSBOOL v) override { events += v ? "t " : "f "; }
        void OnInt(int32_t v) override { events += "i" + std::to_string(v) + " "; }
        void OnUInt(uint32_t v) override { events += "u" + std::to_string(v) + " "; }
        void OnInt64(int64_t v) override { events += "I" + std::to_string(v) + " "; }
        void OnUInt64(uint64_t v) override { events += "U" + std::to_string(v) + " "; }
        void OnDouble(double v) override { events += "d" + std::to_string(v) + " "; }
        // Member names arrive here as well as string values, so a name is told from a value just
        // by its place in the sequence. The narrowing is exact for the ASCII texts used in this
        // test.
        void OnString(const wchar_t* text) override
        {
            events += "s";
            for (const wchar_t* p = text; *p != 0; ++p)
                events += static_cast<char>(*p);
            events += " ";
        }
        void OnStartObject() override { events += "{ "; }
        void OnEndObject() override { events += "} "; }
        void OnStartArray() override { events += "[ "; }
        void OnEndArray() override { events += "] "; }
        std::string events;
    };
    Recorder recorder;
    ASSERT_TRUE(m_pSerializer->Parse(MemoryStream("{\"k\":[null,true,-3,3,-3000000000,5000000000,0.5,\"v\"]}"),
                                     &recorder));
    EXPECT_EQ(recorder.events, "{ sk [ n t i-3 u3 I-3000000000 U5000000000 d0.500000 sv ] } ");

    Recorder partial;
    // The parser sends events as it reads and takes none back: both numbers arrive, then x fails
    // and no end of array follows. A callback must cope with a sequence that just stops.
    EXPECT_FALSE(m_pSerializer->Parse(MemoryStream("[1,2,x]"), &partial));
    EXPECT_EQ(partial.events, "[ u1 u2 ") << "events before the error stay delivered";
    // Even valid text fails without a callback.
    EXPECT_FALSE(m_pSerializer->Parse(MemoryStream("[]"), nullptr));
}

TEST_F(JsonIoTest, OutputLayout)
{
    YDKPtr<YOSJSONNode> root = Load("[1,[],{}]");
    ASSERT_NE(root.Get(), nullptr);
    // Tabs stand just before items that are containers, and their number follows the index in the
    // array, not the depth in the tree: index 1 gets one tab and index 2 gets two.
    EXPECT_EQ(Saved(root), "[1,\t[],\t\t{}]") << "item k stands k levels deeper";
    EXPECT_EQ(Saved(Load("[[],[]]")), "[[],\t[]]");
    EXPECT_EQ(Saved(Load("[]")), "[]");
    EXPECT_EQ(Saved(Load("{}")), "{}");
    EXPECT_EQ(Saved(Load("{\"a\":[1,[2]]}")), "{\"a\":[1,\t[2]]}");

    // Long arrays of containers: the tabs stop growing, so the text stays
    // proportional to the tree.
    std::string many = "[";
    for (int i = 0; i < 1000; ++i)
        many += i == 0 ? "[]" : ",[]";
    many += "]";
    const std::string saved = Saved(Load(many));
    // The input is 3001 characters long. With one tab per index the output would gain 0 + 1 + ...
    // + 999 = 499500 tabs, far above this limit.
    EXPECT_LT(saved.size(), 20000u);
    // Tabs are white space to the parser, so loading the output and saving it again must not add
    // to them.
    EXPECT_EQ(Saved(Load(saved)), saved);
}

TEST_F(JsonIoTest, IntegersAndDoublesAsWritten)
{
    YDKPtr<YOSJSONValue> v;
    YDKPtr<YOSJSONArray> a = Array();
    F()->CreateUInt(4294967295u, &v);
    a->Add(v);
    F()->CreateInt(-5, &v);
    a->Add(v);
    F()->CreateInt(INT32_MIN, &v);
    a->Add(v);
    F()->CreateInt64(INT64_MIN, &v);
    a->Add(v);
    F()->CreateUInt64(UINT64_MAX, &v);
    a->Add(v);
    // The extremes of each kind come out with every digit; a detour through double would round the
    // 64-bit ones.
    EXPECT_EQ(Saved(a), "[4294967295,-5,-2147483648,-9223372036854775808,18446744073709551615]");

    // The shortest text that reads back as the same double, always marked
    // as a double.
    const struct
    {
        // Each value with its exact text. A whole number such as 100 gets ".0", since "100" would
        // load as an integer; in 1e-07 the exponent already marks it as a double.
        double value;
        const char* text;
    } doubles[] = {
        {0.1, "0.1"},       {1e-7, "1e-07"},   {1.0, "1.0"},        {-0.0, "-0.0"},     {1.5, "1.5"},
        {1e300, "1e+300"},  {123456789012345680.0, "123456789012345680.0"},         {100.0, "100.0"},
        {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},      {-2.5e-10, "-2.5e-10"},
        {1e-309, "1e-309"},
    };
    for (const auto& d : doubles)
    {
        SCOPED_TRACE(d.text);
        a->RemoveAll();
        // The pointer returned by Double dies at the end of this statement; the reference held by
        // the array keeps the value alive.
        a->Add(Double(d.value));
        EXPECT_EQ(Saved(a), std::string("[") + d.text + "]");
        YDKPtr<YOSJSONNode> back = Load(Saved(a));
        ASSERT_NE(back.Get(), nullptr);
        YOSJSONValue* item = static_cast<YOSJSONValue*>(Items(back)[0]);
        EXPECT_EQ(item->GetValueType(), YOS_JSON_DOUBLE);
        const double got = item->GetDouble();
        // Comparing bytes tells -0.0 from 0.0, which the == operator treats as equal.
        EXPECT_EQ(std::memcmp(&got, &d.value, sizeof(double)), 0);
    }

    // Below the smallest double: 0, with its sign.
    YDKPtr<YOSJSONNode> tiny = Load("[1e-400,-0.0000001e-320]");
    ASSERT_NE(tiny.Get(), nullptr);
    EXPECT_EQ(Saved(tiny), "[0.0,-0.0]");

    // Not finite: the save fails.
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()})
    {
        a->RemoveAll();
        // JSON has no notation for infinity or NaN, so the writer has to refuse them.
        a->Add(Double(bad));
        EXPECT_EQ(Saved(a), "<failed>");
    }
}

TEST_F(JsonIoTest, RandomDoublesReadBackExactly)
{
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(77);
    YDKPtr<YOSJSONArray> a = Array();
    std::vector<double> values;
    while (values.size() < 5000)
    {
        const uint64_t bits = random();
        double d;
        // Copying random bits into a double spreads the values over the whole range of exponents,
        // very small and very large ones included.
        std::memcpy(&d, &bits, sizeof(d));
        // A single infinity or NaN would make the whole save fail, so those patterns are drawn
        // again.
        if (!std::isfinite(d))
            continue;
        values.push_back(d);
        a->Add(Double(d));
    }
    YDKPtr<YOSJSONNode> back = Load(Saved(a));
    ASSERT_NE(back.Get(), nullptr);
    std::vector<YOSJSONNode*> items = Items(back);
    ASSERT_EQ(items.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const double got = static_cast<YOSJSONValue*>(items[i])->GetDouble();
        ASSERT_EQ(std::memcmp(&got, &values[i], sizeof(double)), 0) << values[i];
    }
}

TEST_F(JsonIoTest, SaveFailures)
{
    YDKPtr<YOSJSONObject> o;
    F()->CreateObject(&o);
    o->SetMember(L"a", nullptr);
    YDKPtr<YOSIO> stream = MemoryStream();
    EXPECT_FALSE(m_pSerializer->Save(o, stream));
    // A failed save does not undo its output: the name, the colon and the closing brace are in the
    // stream, and just the return value tells that the text is unusable.
    EXPECT_EQ(StreamBytes(stream), "{\"a\":}") << "the member list ends at the member without value";
    YDKPtr<YOSJSONArray> withBad = Array();
    withBad->Add(Double(1));
    withBad->Add(Double(std::nan("")));
    withBad->Add(Double(2));
    // A fresh stream keeps the output of the failed object save out of the next comparison.
    stream = MemoryStream();
    EXPECT_FALSE(m_pSerializer->Save(withBad, stream));
    // Writing stops at the NaN: the comma before it is out, the 2 after it never comes, and the
    // bracket is still closed.
    EXPECT_EQ(StreamBytes(stream), "[1.0,]");
    EXPECT_FALSE(m_pSerializer->Save(nullptr, MemoryStream()));
    EXPECT_FALSE(m_pSerializer->Save(o, nullptr));

    // 20000 strings of 11 characters with their quotes, 19999 commas and two brackets make 240001
    // bytes, so the output is large.
    YDKPtr<YOSJSONArray> big = Array();
    for (int i = 0; i < 20000; ++i)
    {
        YDKPtr<YOSJSONValue> s;
        F()->CreateString(L"some text", &s);
        big->Add(s);
    }
    const std::string whole = Saved(big);
    // Saving leaves the array unchanged, so the callback can write it to any number of streams and
    // whole stays the right text for each.
    yoreltest::ExpectSavesReportFailedWrites([&](YOSIO* stream) { return m_pSerializer->Save(big, stream); }, whole);
}

TEST_F(JsonIoTest, LoadedTreesSaveAndLoadAgainUnchanged)
{
    // The members are not in name order here, so the saved text differs from this one. That is why
    // the test compares trees, and the saves with each other, but not with the input.
    const std::string text = "{\"name\":\"Class 4\u00e9\",\"count\":3,\"ratio\":0.3333333333333333,\"big\":"
                             "12345678901234567890,\"neg\":-42,\"ok\":true,\"none\":null,\"list\":[\"a\",[1,{\"x\":"
                             "[]}],{}],\"nested\":{\"deeper\":{\"deepest\":[1e-300,2.5e+300]}}}";
    YDKPtr<YOSJSONNode> first = Load(text);
    ASSERT_NE(first.Get(), nullptr);
    YDKPtr<YOSJSONNode> second = Load(Saved(first));
    ASSERT_NE(second.Get(), nullptr);
    // Value kinds count too: 12345678901234567890 is above the signed 64-bit range and has to stay
    // unsigned through the save.
    EXPECT_EQ(first->Compare(second), 0);
    EXPECT_EQ(Saved(first), Saved(second));
}

// A loaded tree shares one allocation region: nodes kept after the root is
// gone stay whole, loaded containers change like any other, and the last of
// its nodes frees the region, whichever thread releases it.
TEST_F(JsonIoTest, LoadedNodesOutliveTheirTreeAndChangeLikeAnyOther)
{
    const std::string text = "{\"\\u00e9t\\u00e9\":[\"summer\",{\"b\":1,\"a\":2,\"b\":3}],\"list\":[1,2,3],"
                             "\"name\":\"x\\u0000y\",\"z\":{\"k\":\"v\"}}";
    YDKPtr<YOSJSONNode> root = Load(text);
    ASSERT_NE(root.Get(), nullptr);
    YDKPtr<YOSJSONObject> object;
    // A second counted pointer to the root. It has to be dropped along with root before the tree
    // is really gone.
    ASSERT_TRUE(root.QueryInterface(object));
    // Member lends its pointer; wrapping it takes a reference of our own, which is what keeps
    // these three nodes alive later.
    YDKPtr<YOSJSONNode> season(Member(root, L"\u00e9t\u00e9"));
    YDKPtr<YOSJSONNode> list(Member(root, L"list"));
    YDKPtr<YOSJSONNode> z(Member(root, L"z"));
    ASSERT_NE(season.Get(), nullptr);
    ASSERT_NE(list.Get(), nullptr);

    // Names given later sort among the loaded ones by their characters.
    object->SetMember(L"m", Load("[]"));
    // Replaces the member in the object, while season still holds the array that was there before;
    // the check after the root is gone uses that old array.
    object->SetMember(L"\u00e9t\u00e9", Load("[0]"));
    object->RemoveMember(L"name");
    // The accented name sorts last because 0xE9 is greater than the code of 'z', 0x7A. The new
    // name "m" falls between "list" and "z".
    EXPECT_EQ(Saved(root), "{\"list\":[1,2,3],\"m\":[],\"z\":{\"k\":\"v\"},\"\xC3\xA9t\xC3\xA9\":[0]}");
    YDKPtr<YOSJSONArray> items;
    ASSERT_TRUE(list.QueryInterface(items));
    // Takes out the node with value 2. The new object then stands at index 2, so two tabs precede
    // it in the saved text.
    items->Remove(Items(list)[1]);
    items->Add(Load("{\"new\":true}"));
    EXPECT_EQ(Saved(list), "[1,3,\t\t{\"new\":true}]");

    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(root->Clone(&copy));
    EXPECT_EQ(root->Compare(copy), 0);
    root = nullptr;
    object = nullptr;
    copy = nullptr;
    // The replaced array is still whole, its strings and nested object included. The repeated "b"
    // kept its last value, 3.
    EXPECT_EQ(Saved(season), "[\"summer\",\t{\"a\":2,\"b\":3}]");
    EXPECT_EQ(StringOf(Items(season)[0]), L"summer");

    // The rest of the tree goes on two threads at once.
    std::thread first([&] { season = nullptr; });
    std::thread second([&] { list = nullptr; });
    // Both threads must end before z is checked, and a std::thread that is destroyed while still
    // joinable terminates the program.
    first.join();
    second.join();
    // z still holds a node of the region, so the releases on the other threads must not have freed
    // it.
    EXPECT_EQ(Saved(z), "{\"k\":\"v\"}");
}
