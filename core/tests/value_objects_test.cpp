// Data and string objects, the object factory and the interface contract.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "TestProbe.h"
#include "YOSValueObjects.h"

using yoreltest::Counting;
using yoreltest::ExpectInterfaceContract;

namespace
{
// Checks the reference-counted value objects made by one factory: strings, data buffers and
// collections. The helpers hand out objects with one reference that the test has to release, and
// many tests end by checking that the last Release answers 0. TearDown asks the same of the
// factory, so a reference to it left behind fails the test that left it. The tests move from the
// interface contract and counting through comparison, cloning and editing to searching and
// generated identifiers.
class ValueObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_factory = new YOSObjectFactoryImpl(); }
    void TearDown() override { EXPECT_EQ(m_factory->Release(), 0); }

    YOSString* String(const wchar_t* text)
    {
        YOSString* s = nullptr;
        EXPECT_TRUE(m_factory->CreateString(text, &s));
        return s;
    }
    // With `attached` set, Clone hands back the same object and SetData is refused, as the data
    // test below shows; the default makes an ordinary buffer.
    YOSData* Data(const void* bytes, uint32_t size, YOSBOOL attached = 0)
    {
        YOSData* d = nullptr;
        EXPECT_TRUE(m_factory->CreateData(bytes, size, attached, &d));
        return d;
    }

    YOSObjectFactory* m_factory = nullptr;
};

// Compare may answer more than -1, 0 and 1, for instance a size difference of -2, so tests that
// care about direction alone reduce it first.
int Sign(int32_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}
} // namespace

TEST_F(ValueObjectsTest, EveryKindKeepsTheInterfaceContract)
{
    ExpectInterfaceContract(m_factory, {IID_YOSObjectFactory});

    YOSString* s = String(L"abc");
    ExpectInterfaceContract(s, {IID_YOSString, IID_YOSObject});
    YOSData* d = Data("xy", 2);
    ExpectInterfaceContract(d, {IID_YOSData, IID_YOSObject});
    s->Release();
    d->Release();

    YOSArray* a = nullptr;
    YOSList* l = nullptr;
    YOSMap* m = nullptr;
    YOSSet* st = nullptr;
    YOSMetadata* md = nullptr;
    m_factory->CreateArray(&a);
    m_factory->CreateList(&l);
    m_factory->CreateMap(&m);
    m_factory->CreateSet(&st);
    m_factory->CreateMetadata(&md);
    ExpectInterfaceContract(a, {IID_YOSArray, IID_YOSCollection, IID_YOSObject});
    ExpectInterfaceContract(l, {IID_YOSList, IID_YOSCollection, IID_YOSObject});
    ExpectInterfaceContract(m, {IID_YOSMap, IID_YOSCollection, IID_YOSObject});
    ExpectInterfaceContract(st, {IID_YOSSet, IID_YOSCollection, IID_YOSObject});
    ExpectInterfaceContract(md, {IID_YOSMetadata, IID_YOSCollection, IID_YOSObject});

    YOSCollection* collections[] = {a, l, m, st, md};
    for (YOSCollection* c : collections)
    {
        YOSEnumeration* e = nullptr;
        ASSERT_TRUE(c->CreateEnumeration(&e));
        ExpectInterfaceContract(e, {IID_YOSEnumeration});
        // Starts as a non-null value, so the check below proves that a refused query writes null
        // and does not merely leave the pointer alone.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_FALSE(e->QueryInterface(IID_YOSObject, &out));
        EXPECT_EQ(out, nullptr);
        // The enumeration goes first, so the collection's final count is read with nothing else
        // outstanding.
        e->Release();
        EXPECT_EQ(c->Release(), 0);
    }
}

TEST_F(ValueObjectsTest, CountsStartAtOneAndTheLastReleaseDestroys)
{
    yoreltest::ProbeLog log;
    YOSArray* a = nullptr;
    m_factory->CreateArray(&a);
    auto* probe = new yoreltest::Probe(1, &log, "p");
    // The array takes its own reference. After the test drops the one from creation, the probe
    // lives on through the array, and its destruction is logged only when the array goes.
    a->Add(probe);
    EXPECT_EQ(a->Retain(), 2);
    EXPECT_EQ(a->Release(), 1);
    probe->Release();
    EXPECT_TRUE(log.destroyed.empty());
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(log.destroyed, std::vector<std::string>{"p"});
}

TEST_F(ValueObjectsTest, DataCompareAttachAndCopy)
{
    YOSData* three = Data("abc", 3);
    YOSData* five = Data("abcde", 5);
    // When the shorter buffer is a prefix of the longer one, the answer is the size difference: 3
    // - 5 = -2. For differing bytes, as in the pair below, the test holds to the sign alone.
    EXPECT_EQ(three->Compare(five), -2);
    EXPECT_EQ(five->Compare(three), 2);
    EXPECT_EQ(three->Compare(three), 0);

    YOSData* abd = Data("abd", 3);
    EXPECT_LT(three->Compare(abd), 0);
    EXPECT_GT(abd->Compare(three), 0);

    YOSData* empty1 = Data(nullptr, 0);
    YOSData* empty2 = Data(nullptr, 0);
    EXPECT_EQ(empty1->GetData(), nullptr);
    EXPECT_EQ(empty1->GetSize(), 0u);
    EXPECT_EQ(empty1->Compare(empty2), 0);

    // A data object and a string differ by type id, in opposite signs.
    YOSString* s = String(L"abc");
    const int32_t ds = three->Compare(s);
    const int32_t sd = s->Compare(three);
    EXPECT_NE(ds, 0);
    EXPECT_EQ(Sign(ds), -Sign(sd));
    EXPECT_EQ(Sign(ds), Sign(YOSCompareIds(IID_YOSData, IID_YOSString)));

    // SetData with size 0 empties and answers false.
    EXPECT_FALSE(three->SetData("zz", 0));
    EXPECT_EQ(three->GetData(), nullptr);
    EXPECT_EQ(three->GetSize(), 0u);
    EXPECT_TRUE(three->SetData("zz", 2));
    EXPECT_EQ(std::memcmp(three->GetData(), "zz", 2), 0);

    // Attached: Clone shares the object, SetData is refused.
    YOSData* attached = Data("key", 3, 1);
    YOSObject* clone = nullptr;
    ASSERT_TRUE(attached->Clone(&clone));
    EXPECT_EQ(clone, static_cast<YOSObject*>(attached));
    // Creation gave 1, Clone added one to the same object and this Retain makes 3. The releases of
    // this reference, of `clone` and in the last loop bring it down to 0.
    EXPECT_EQ(attached->Retain(), 3);
    attached->Release();
    EXPECT_FALSE(attached->SetData("new", 3));
    EXPECT_EQ(std::memcmp(attached->GetData(), "key", 3), 0);
    clone->Release();

    // Not attached: an independent copy that compares equal until changed.
    YOSObject* copy = nullptr;
    ASSERT_TRUE(five->Clone(&copy));
    EXPECT_NE(copy, static_cast<YOSObject*>(five));
    EXPECT_EQ(copy->Compare(five), 0);
    // Changing the copy must leave `five` alone; sharing the bytes would keep the two equal.
    static_cast<YOSData*>(copy)->SetData("x", 1);
    EXPECT_NE(copy->Compare(five), 0);
    copy->Release();

    // Cloning an empty buffer gives a new empty, non-attached object.
    YOSObject* emptyCopy = nullptr;
    ASSERT_TRUE(empty1->Clone(&emptyCopy));
    EXPECT_NE(emptyCopy, static_cast<YOSObject*>(empty1));
    EXPECT_FALSE(static_cast<YOSData*>(emptyCopy)->IsAttached());
    EXPECT_EQ(static_cast<YOSData*>(emptyCopy)->GetSize(), 0u);
    emptyCopy->Release();

    for (YOSInterface* o : std::initializer_list<YOSInterface*>{three, five, abd, empty1, empty2, s, attached})
        EXPECT_EQ(o->Release(), 0);
}

TEST_F(ValueObjectsTest, StringComparisons)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* against;
        int expected; // sign of the text comparison
    };
    // A prefix sorts before the longer text, and otherwise the first differing character decides,
    // whatever the lengths: "b" is above "abc". Case counts, with 'A' (65) below 'a' (97).
    const Case cases[] = {
        {L"ab", L"abc", -1}, {L"abc", L"abc", 0}, {L"b", L"abc", 1},
        {L"", L"", 0},       {L"", L"a", -1},     {L"Abc", L"abc", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" vs \"" << c.against << "\"");
        YOSString* s = String(c.text);
        EXPECT_EQ(s->IsEqual(c.against), c.expected == 0);
        EXPECT_EQ(s->IsNotEqual(c.against), c.expected != 0);
        EXPECT_EQ(s->IsLess(c.against), c.expected < 0);
        EXPECT_EQ(s->IsGreater(c.against), c.expected > 0);
        EXPECT_EQ(s->IsLessOrEqual(c.against), c.expected <= 0);
        EXPECT_EQ(s->IsGreaterOrEqual(c.against), c.expected >= 0);
        YOSString* other = String(c.against);
        EXPECT_EQ(Sign(s->Compare(other)), c.expected);
        other->Release();
        s->Release();
    }

    // The text comparison sees characters past a 0; Compare stops at it.
    YOSString* a = String(L"ab");
    // The 0 is appended as a character, since a text ending in 0 cannot carry one inside. The
    // result is "ab", 0, "x", four characters long, yet Compare finds it equal to "ab".
    a->Append(L'\0');
    a->Append(L'x');
    YOSString* b = String(L"ab");
    EXPECT_EQ(a->GetLength(), 4u);
    EXPECT_EQ(a->Compare(b), 0);
    EXPECT_TRUE(b->IsLess(L"abx"));
    a->Release();
    b->Release();
}

TEST_F(ValueObjectsTest, StringEditingAndCopies)
{
    YOSString* x = nullptr;
    ASSERT_TRUE(m_factory->CreateStringFromChar(L'x', &x));
    EXPECT_EQ(x->GetLength(), 1u);
    EXPECT_TRUE(x->IsEqual(L"x"));
    x->Release();

    YOSString* empty = String(L"");
    EXPECT_TRUE(empty->IsEmpty());
    // An empty string still has a readable buffer holding just the terminator, and GetAt at the
    // length answers that terminator.
    EXPECT_EQ(empty->GetBuffer()[0], 0);
    EXPECT_EQ(empty->GetAt(0), 0);
    empty->Assign(L"hello");
    empty->Append(L" world");
    empty->Append(L'!');
    EXPECT_TRUE(empty->IsEqual(L"hello world!"));
    // The source overlaps the destination: offset 6 in "hello world!" is "world!". An Assign that
    // cleared or freed its buffer first would lose the text it is about to copy.
    empty->Assign(empty->GetBuffer() + 6); // assigning from its own buffer
    EXPECT_TRUE(empty->IsEqual(L"world!"));
    empty->Assign(L'q');
    EXPECT_TRUE(empty->IsEqual(L"q"));
    empty->Clear();
    EXPECT_TRUE(empty->IsEmpty());
    empty->Release();

    // Clone reads the buffer as a wide text: a 0 inside ends the copy.
    YOSString* s = String(L"abc");
    s->SetAt(1, 0);
    YOSObject* clone = nullptr;
    ASSERT_TRUE(s->Clone(&clone));
    EXPECT_EQ(static_cast<YOSString*>(clone)->GetLength(), 1u);
    clone->Release();
    s->Release();
}

// Short texts live in the object and longer ones outside it: appending and
// assigning a string's own text must survive the move between the two.
TEST_F(ValueObjectsTest, StringsGrowFromTheirOwnText)
{
    YOSString* s = String(L"ab");
    std::wstring expected = L"ab";
    // One round turns length n into 4n - 1: "ab" becomes "abab" and then "ababbab", 7 characters.
    // The lengths go 7, 27, 107 and on to 109227, so the string passes from a short text to a long
    // one while its source is its own buffer.
    for (int i = 0; i < 8; ++i)
    {
        s->Append(s->GetBuffer());
        expected += expected;
        s->Append(s->GetBuffer() + 1);
        expected += expected.substr(1);
        ASSERT_EQ(s->GetLength(), expected.size()) << i;
        ASSERT_STREQ(s->GetBuffer(), expected.c_str()) << i;
    }
    s->Assign(s->GetBuffer() + 5);
    EXPECT_STREQ(s->GetBuffer(), expected.substr(5).c_str());
    for (int i = 0; i < 40; ++i)
        s->Append(L'z');
    EXPECT_EQ(s->GetLength(), expected.size() - 5 + 40);
    // The text before the added run holds just a and b, so the first "zzz" starts exactly where
    // that text ended.
    EXPECT_EQ(s->Find(L"zzz", 0), static_cast<uint32_t>(expected.size() - 5));
    s->Assign(L"short");
    EXPECT_TRUE(s->IsEqual(L"short"));
    EXPECT_EQ(s->GetLength(), 5u);
    s->Release();
}

TEST_F(ValueObjectsTest, StringSubStringAndSearch)
{
    YOSString* s = String(L"abcab");
    struct SubCase
    {
        uint32_t start, count;
        const wchar_t* expected;
    };
    // A count past the end is cut to what is left, so (2, 100) gives "cab". A start equal to the
    // length gives an empty string, not a failure.
    const SubCase subs[] = {{2, 100, L"cab"}, {5, 3, L""}, {0, YOS_NPOS, L"abcab"}, {1, 2, L"bc"}, {0, 0, L""}};
    for (const SubCase& c : subs)
    {
        YOSString* part = nullptr;
        ASSERT_TRUE(s->SubString(c.start, c.count, &part));
        EXPECT_TRUE(part->IsEqual(c.expected)) << c.start << "," << c.count;
        part->Release();
    }

    EXPECT_EQ(s->FindChar(L'z', 0), YOS_NPOS);
    EXPECT_EQ(s->FindChar(L'b', 0), 1u);
    EXPECT_EQ(s->FindChar(L'b', 2), 4u);
    EXPECT_EQ(s->FindChar(L'a', 5), YOS_NPOS);
    // YOS_NPOS as the start means from the end. A smaller start is the last index looked at, so
    // from 2 the 'a' at 3 is passed over and the one at 0 found.
    EXPECT_EQ(s->ReverseFindChar(L'a', YOS_NPOS), 3u);
    EXPECT_EQ(s->ReverseFindChar(L'a', 2), 0u);
    EXPECT_EQ(s->ReverseFindChar(L'z', YOS_NPOS), YOS_NPOS);
    // An empty text is found at its start position up to and including the length, 5; position 6
    // is past the end.
    EXPECT_EQ(s->Find(L"", 0), 0u);
    EXPECT_EQ(s->Find(L"", 5), 5u);
    EXPECT_EQ(s->Find(L"", 6), YOS_NPOS);
    EXPECT_EQ(s->Find(L"ab", 1), 3u);
    EXPECT_EQ(s->Find(L"abcabx", 0), YOS_NPOS);
    // The start limits where a match may begin, not where it ends: with 2, the match at 3 is out
    // and the one at 0 is found.
    EXPECT_EQ(s->ReverseFind(L"ab", YOS_NPOS), 3u);
    EXPECT_EQ(s->ReverseFind(L"ab", 2), 0u);
    // The text sought has 6 characters and the string 5. Sizes are unsigned, so subtracting them
    // without a check would wrap to a huge start.
    EXPECT_EQ(s->ReverseFind(L"abcabx", YOS_NPOS), YOS_NPOS);
    s->Release();

    YOSString* none = String(L"");
    // Here length - 1 is what would wrap, so the empty string has to be handled before a backward
    // search begins.
    EXPECT_EQ(none->ReverseFindChar(L'a', YOS_NPOS), YOS_NPOS);
    EXPECT_EQ(none->Find(L"", 0), 0u);
    none->Release();
}

TEST_F(ValueObjectsTest, GuidStringsAreVersionFourAndDistinctAcrossThreads)
{
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant bits; letters are lower case.
    const std::wregex pattern(L"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::wstring> seen;
    std::mutex seenLock;
    auto make = [&](int n) {
        for (int i = 0; i < n; ++i)
        {
            YOSString* guid = nullptr;
            ASSERT_TRUE(m_factory->CreateGuidString(&guid));
            std::wstring text(guid->GetBuffer());
            guid->Release();
            EXPECT_EQ(text.size(), 36u);
            EXPECT_TRUE(std::regex_match(text, pattern)) << std::string(text.begin(), text.end());
            // The lock covers the set and not the making, so the four threads really do generate
            // identifiers at the same time.
            std::lock_guard<std::mutex> lock(seenLock);
            EXPECT_TRUE(seen.insert(text).second) << "duplicate identifier";
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(make, 200);
    for (std::thread& t : threads)
        t.join();
    // The threads have been joined, so the set can be read without the lock. Four times 200
    // identifiers without a duplicate leave 800.
    EXPECT_EQ(seen.size(), 800u);
}

TEST_F(ValueObjectsTest, MacroValueWithoutCoreTablesKeepsTheText)
{
    YOSString* s = nullptr;
    ASSERT_TRUE(m_factory->GetMacroValue(L"Welcome to %PRODUCT%", &s));
    EXPECT_TRUE(s->IsEqual(L"Welcome to %PRODUCT%"));
    s->Release();
}
