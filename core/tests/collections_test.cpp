// Array, list, map, set and metadata.
#include <gtest/gtest.h>

#include "TestProbe.h"
#include "YOSValueObjects.h"

using yoreltest::Probe;
using yoreltest::ProbeLog;

namespace
{
// Fixture for the tests below. gtest builds a fresh instance for each test, so each gets its own
// factory. Test bodies release what they create themselves; TearDown gives back only the factory.
// Many expectations rely on Release and Retain returning the resulting count, so a stray reference
// shows up as a wrong number.
class CollectionsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_factory = new YOSObjectFactoryImpl(); }
    void TearDown() override { m_factory->Release(); }

    // Takes a pointer to a factory method and deduces T from its out parameter, so one body serves
    // every create call that has no further arguments. The caller owns the returned reference.
    // EXPECT is used because gtest's ASSERT macros cannot appear in a function that returns a
    // value.
    template <class T> T* Make(YOSBOOL (YOSObjectFactory::*create)(T**))
    {
        T* out = nullptr;
        EXPECT_TRUE((m_factory->*create)(&out));
        return out;
    }
    YOSArray* Array() { return Make(&YOSObjectFactory::CreateArray); }
    YOSList* List() { return Make(&YOSObjectFactory::CreateList); }
    YOSMap* Map() { return Make(&YOSObjectFactory::CreateMap); }
    YOSSet* Set() { return Make(&YOSObjectFactory::CreateSet); }
    YOSMetadata* Metadata() { return Make(&YOSObjectFactory::CreateMetadata); }
    // Has its own body because CreateString takes the text as an extra argument. The caller owns
    // the result.
    YOSString* String(const wchar_t* text)
    {
        YOSString* s = nullptr;
        m_factory->CreateString(text, &s);
        return s;
    }

    // The elements of a list or array, in enumeration order.
    static std::vector<YOSInterface*> Elements(YOSCollection* c)
    {
        std::vector<YOSInterface*> out;
        YOSEnumeration* e = nullptr;
        c->CreateEnumeration(&e);
        while (e->HasMore())
        {
            YOSInterface* item = nullptr;
            // GetNext lends the pointer: nothing here releases it, and the tests' final counts
            // still reach 0. The pointers returned stay usable only because the collection itself
            // holds the elements.
            e->GetNext(&item);
            out.push_back(item);
        }
        e->Release();
        return out;
    }
    // The texts of a map's keys or a set's string elements, in order.
    static std::vector<std::wstring> Texts(YOSCollection* c)
    {
        std::vector<std::wstring> out;
        YOSEnumeration* e = nullptr;
        c->CreateEnumeration(&e);
        while (e->HasMore())
        {
            YOSInterface* item = nullptr;
            e->GetNext(&item);
            // The casts are unchecked, so each enumerated item must be a string. The text is
            // copied before the enumeration is released, because enumerated map keys are copies
            // that die with it.
            out.emplace_back(static_cast<YOSString*>(static_cast<YOSObject*>(item))->GetBuffer());
        }
        e->Release();
        return out;
    }

    // Holds the single reference made in SetUp and released in TearDown.
    YOSObjectFactory* m_factory = nullptr;
};
} // namespace

TEST_F(CollectionsTest, ArrayIndexingSizingAndReleaseOrder)
{
    ProbeLog log;
    YOSArray* a = Array();
    // A non-null marker, so the check for null proves that a failed GetAt overwrites the out
    // parameter.
    YOSInterface* out = reinterpret_cast<YOSInterface*>(1);
    EXPECT_FALSE(a->GetAt(0, &out));
    EXPECT_EQ(out, nullptr);

    Probe* p[3] = {new Probe(1, &log, "first"), new Probe(2, &log, "second"), new Probe(3, &log, "third")};
    for (Probe* probe : p)
    {
        a->Add(probe);
        // The array now holds the only reference, which lets the later SetSize(0) destroy the
        // probes and record the order in the log.
        probe->Release();
    }
    // Index 3 is one past the end of three elements, the first index that must fail.
    EXPECT_FALSE(a->GetAt(3, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(a->GetAt(2, &out));
    EXPECT_EQ(out, p[2]);
    EXPECT_EQ(p[2]->Count(), 1) << "GetAt does not retain";

    // Setting the element already there keeps it although the array held
    // its only reference.
    a->SetAt(1, p[1]);
    EXPECT_EQ(p[1]->Count(), 1);

    // Shrinking releases from the end backwards, so the log reads third, second, first.
    a->SetSize(0);
    EXPECT_EQ(log.destroyed, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_TRUE(a->IsEmpty());
    a->Compact();

    // Growing fills the new slots with null. Two arrays of three nulls therefore compare as equal.
    a->SetSize(3);
    EXPECT_EQ(a->GetCount(), 3u);
    YOSArray* b = Array();
    b->SetSize(3);
    EXPECT_EQ(a->Compare(b), 0) << "null elements compare by address";
    a->Release();
    b->Release();
}

TEST_F(CollectionsTest, ArrayInsertRemoveCloneAndCompare)
{
    YOSArray* a = Array();
    Probe* one = new Probe(1);
    Probe* two = new Probe(2);
    a->Add(one);
    a->InsertAt(0, two);
    // An index equal to the count is accepted and appends: the array holds two elements here, and
    // null becomes the third.
    a->InsertAt(2, nullptr);
    EXPECT_EQ(Elements(a), (std::vector<YOSInterface*>{two, one, nullptr}));
    a->RemoveAt(0);
    EXPECT_EQ(two->Count(), 1);
    EXPECT_EQ(Elements(a), (std::vector<YOSInterface*>{one, nullptr}));

    YOSObject* clone = nullptr;
    ASSERT_TRUE(a->Clone(&clone));
    // One reference each for the test, the array and the clone: the clone shares the elements
    // instead of copying them.
    EXPECT_EQ(one->Count(), 3);
    EXPECT_EQ(a->Compare(clone), 0);
    clone->Release();
    EXPECT_EQ(one->Count(), 2);

    YOSArray* five = Array();
    five->SetSize(5);
    // Arrays of different length compare by the difference in count: 2 - 5 = -3, and 3 the other
    // way round.
    EXPECT_EQ(a->Compare(five), -3);
    EXPECT_EQ(five->Compare(a), 3);

    // One element each, of different kinds: ordered by the kinds' type ids.
    YOSArray* x = Array();
    YOSArray* y = Array();
    YOSString* s = String(L"s");
    x->Add(one);
    y->Add(s);
    // Both arrays hold one element, so the counts tie and the elements decide. Only the sign is
    // compared with that of the type ids, since the magnitude is not part of the expectation.
    const int32_t xy = x->Compare(y);
    EXPECT_NE(xy, 0);
    EXPECT_EQ(xy < 0, YOSCompareIds(Probe::kProbeTypeId, IID_YOSString) < 0);

    YOSEnumeration* e = nullptr;
    YOSArray* empty = Array();
    empty->CreateEnumeration(&e);
    EXPECT_FALSE(e->HasMore());
    e->Release();

    for (YOSInterface* o : std::initializer_list<YOSInterface*>{a, five, x, y, s, empty, two})
        o->Release();
    // Reaches 0 only if a, its clone and x have each given back their reference.
    EXPECT_EQ(one->Release(), 0);
}

TEST_F(CollectionsTest, ListIdentityLookupsAndEnds)
{
    YOSList* l = List();
    Probe* a = new Probe(1);
    Probe* b = new Probe(1); // equal to a, but another object
    Probe* c = new Probe(3);
    l->AddTail(a);
    l->AddTail(c);
    l->AddTail(a);
    // The first argument is the element to look for, the second the one to insert. b equals a but
    // is not in the list, so the call fails and must not keep a reference to c.
    EXPECT_FALSE(l->InsertBefore(b, c)) << "lookups are by identity";
    EXPECT_EQ(c->Count(), 2);
    // a occurs twice; the insertion goes before its first occurrence.
    ASSERT_TRUE(l->InsertBefore(a, b));
    EXPECT_EQ(Elements(l), (std::vector<YOSInterface*>{b, a, c, a}));
    ASSERT_TRUE(l->InsertAfter(c, nullptr));
    EXPECT_EQ(Elements(l), (std::vector<YOSInterface*>{b, a, c, nullptr, a}));

    // Two occurrences in the list plus the test's own reference make 3, so each occurrence holds
    // its own.
    EXPECT_EQ(a->Count(), 3);
    l->Remove(a);
    EXPECT_EQ(a->Count(), 2) << "only the first occurrence";
    EXPECT_EQ(Elements(l), (std::vector<YOSInterface*>{b, c, nullptr, a}));

    YOSInterface* out = nullptr;
    ASSERT_TRUE(l->GetHead(&out));
    EXPECT_EQ(out, b);
    ASSERT_TRUE(l->GetTail(&out));
    EXPECT_EQ(out, a);
    // From b, c, null, a this drops both ends and leaves c, null.
    l->RemoveTail();
    l->RemoveHead();
    EXPECT_EQ(Elements(l), (std::vector<YOSInterface*>{c, nullptr}));
    l->AddHead(a);

    YOSObject* clone = nullptr;
    l->Clone(&clone);
    EXPECT_EQ(l->Compare(clone), 0);
    clone->Release();
    l->RemoveAll();
    EXPECT_TRUE(l->IsEmpty());

    YOSList* one = List();
    one->AddTail(c);
    ASSERT_TRUE(one->PopTail(&out));
    EXPECT_EQ(out, c);
    // One reference is the test's, the other came from the list through out. The Release that
    // follows must therefore be made by the caller, unlike after GetHead or GetTail.
    EXPECT_EQ(c->Count(), 2) << "PopTail hands over the list's reference";
    out->Release();
    out = reinterpret_cast<YOSInterface*>(1);
    EXPECT_FALSE(one->PopTail(&out));
    EXPECT_FALSE(one->PopHead(&out));
    EXPECT_FALSE(one->GetHead(&out));
    EXPECT_EQ(out, reinterpret_cast<YOSInterface*>(1)) << "untouched on an empty list";
    // Removing from an empty list must be harmless.
    one->RemoveHead();
    one->RemoveTail();

    for (YOSInterface* o : std::initializer_list<YOSInterface*>{l, one})
        o->Release();
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(b->Release(), 0);
    EXPECT_EQ(c->Release(), 0);
}

TEST_F(CollectionsTest, MapReplaceLookupAndOrderedKeys)
{
    YOSMap* m = Map();
    YOSString* b = String(L"b");
    YOSString* a = String(L"a");
    YOSString* c = String(L"c");
    Probe* v1 = new Probe(1);
    Probe* v2 = new Probe(2);
    m->SetAt(b, v1);
    // Null is a valid value. Lookup then returns true with a null result, so callers must test the
    // return value to tell it from an absent key.
    m->SetAt(a, nullptr);
    m->SetAt(c, v2);
    // Keys were set as b, a, c, yet enumeration follows key order and not insertion order.
    EXPECT_EQ(Texts(m), (std::vector<std::wstring>{L"a", L"b", L"c"}));

    YOSInterface* out = nullptr;
    ASSERT_TRUE(m->Lookup(b, &out));
    EXPECT_EQ(out, v1);
    EXPECT_EQ(v1->Count(), 2) << "Lookup does not retain";
    ASSERT_TRUE(m->Lookup(a, &out));
    EXPECT_EQ(out, nullptr);

    // An equal key (another object) replaces the entry.
    YOSString* b2 = String(L"b");
    m->SetAt(b2, v2);
    EXPECT_EQ(m->GetCount(), 3u);
    // Replacing the value dropped the map's reference to v1, leaving only the test's.
    EXPECT_EQ(v1->Count(), 1);
    ASSERT_TRUE(m->Lookup(b, &out));
    EXPECT_EQ(out, v2);
    ASSERT_TRUE(m->Lookup(b2, &out));
    EXPECT_EQ(out, v2);

    // Setting a value it already maps to, when the map holds its only reference.
    Probe* only = new Probe(9);
    m->SetAt(c, only);
    only->Release();
    ASSERT_TRUE(m->Lookup(c, &out));
    // Releasing the old value before securing the new one would destroy the object here, as both
    // are the same and its count is 1.
    m->SetAt(c, out);
    ASSERT_TRUE(m->Lookup(c, &out));
    EXPECT_EQ(out, only);
    EXPECT_EQ(only->Count(), 1);

    YOSString* missing = String(L"zz");
    out = reinterpret_cast<YOSInterface*>(1);
    EXPECT_FALSE(m->Lookup(missing, &out));
    // The marker set above must be replaced by null when the key is absent, in contrast to GetHead
    // on an empty list, which leaves it alone.
    EXPECT_EQ(out, nullptr);
    // Removing an absent key changes nothing: the count goes from 3 to 2 through the removal of a
    // alone.
    m->RemoveKey(missing);
    m->RemoveKey(a);
    EXPECT_EQ(m->GetCount(), 2u);

    YOSObject* clone = nullptr;
    m->Clone(&clone);
    EXPECT_EQ(m->Compare(clone), 0);
    static_cast<YOSMap*>(clone)->SetAt(missing, nullptr);
    // The clone now has three entries against two, and the map with fewer entries orders first. It
    // also shows that adding to the clone leaves m unchanged.
    EXPECT_LT(m->Compare(clone), 0);
    clone->Release();

    for (YOSInterface* o : std::initializer_list<YOSInterface*>{m, a, b, b2, c, missing})
        o->Release();
    EXPECT_EQ(v1->Release(), 0);
    EXPECT_EQ(v2->Release(), 0);
}

TEST_F(CollectionsTest, MapKeepsItsOwnCopyOfTheKey)
{
    YOSMap* m = Map();
    YOSString* key = String(L"k");
    Probe* value = new Probe(1);
    m->SetAt(key, value);
    key->Assign(L"changed");
    EXPECT_EQ(Texts(m), std::vector<std::wstring>{L"k"});
    // The count falls straight to 0, so the map took no reference to the caller's string; it
    // stored a separate object.
    EXPECT_EQ(key->Release(), 0);
    YOSString* lookup = String(L"k");
    YOSInterface* out = nullptr;
    EXPECT_TRUE(m->Lookup(lookup, &out));
    EXPECT_EQ(out, value);

    // An attached data key is stored as the same object, one reference more.
    YOSData* attached = nullptr;
    const uint64_t raw = 0x1234;
    m_factory->CreateData(&raw, sizeof(raw), 1, &attached);
    m->SetAt(attached, value);
    // The test's reference, the map's and this Retain make 3. The two releases below undo the
    // Retain and give up the test's own, so attached then lives only through the map.
    EXPECT_EQ(attached->Retain(), 3);
    attached->Release();
    EXPECT_EQ(attached->Release(), 1);
    EXPECT_TRUE(m->Lookup(attached, &out));
    EXPECT_EQ(m->GetCount(), 2u);

    // Enumerated keys are copies: changing one leaves the map intact.
    YOSEnumeration* e = nullptr;
    m->CreateEnumeration(&e);
    while (e->HasMore())
    {
        YOSInterface* item = nullptr;
        e->GetNext(&item);
        YOSString* s = nullptr;
        // The map holds a string key and a data key, so the kind is queried before the cast. A
        // successful query adds a reference, hence the Release.
        if (item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&s)))
        {
            s->Assign(L"zzz");
            s->Release();
        }
    }
    e->Release();
    EXPECT_TRUE(m->Lookup(lookup, &out));

    m->Release();
    lookup->Release();
    EXPECT_EQ(value->Release(), 0);
}

// Each key is copied once, when its entry is made: setting an equal key again
// replaces the value and keeps the stored copy.
TEST_F(CollectionsTest, MapCopiesEachKeyOnce)
{
    ProbeLog log;
    YOSMap* m = Map();
    Probe* first = new Probe(1, &log, "first");
    Probe* again = new Probe(1, &log, "again");
    Probe* v1 = new Probe(10);
    Probe* v2 = new Probe(20);
    m->SetAt(first, v1);
    m->SetAt(again, v2);
    // The third SetAt puts v1 back under the same entry, so v2 is released while the stored key
    // copy stays.
    m->SetAt(first, v1);
    YOSInterface* out = nullptr;
    ASSERT_TRUE(m->Lookup(again, &out));
    EXPECT_EQ(out, v1);
    EXPECT_EQ(v2->Count(), 1) << "the replaced value lost the map's reference";
    EXPECT_EQ(m->GetCount(), 1u);
    EXPECT_TRUE(log.destroyed.empty()) << "no copy made and dropped on the way";
    m->Release();
    // The log gives a copied probe the source's name with an apostrophe. A single "first'" shows
    // that one copy was made, from the first key, and that none was made of "again".
    EXPECT_EQ(log.destroyed, std::vector<std::string>{"first'"});
    for (Probe* p : {first, again, v1, v2})
        EXPECT_EQ(p->Release(), 0);
}

// Strings compare among themselves without their interface; among other
// kinds of keys the order stays the one Compare gives.
TEST_F(CollectionsTest, MapOrdersMixedKeysByCompare)
{
    YOSMap* m = Map();
    std::vector<YOSObject*> keys;
    // Covers the empty string, a prefix pair (m, mm), upper case, non-ASCII letters and digits,
    // where key-10 sorts by characters and not by number.
    for (const wchar_t* text : {L"m", L"", L"\u00e9t\u00e9", L"mm", L"A", L"key-10", L"key-9"})
        keys.push_back(String(text));
    for (int value : {3, -1, 7})
        keys.push_back(new Probe(value));
    YOSData* data = nullptr;
    const char bytes[] = "k";
    m_factory->CreateData(bytes, 1, 0, &data);
    keys.push_back(data);
    for (YOSObject* key : keys)
        m->SetAt(key, nullptr);
    for (YOSObject* key : keys)
    {
        // Starts non-null so that the null expected below must have been written by Lookup.
        YOSInterface* out = reinterpret_cast<YOSInterface*>(1);
        EXPECT_TRUE(m->Lookup(key, &out));
        EXPECT_EQ(out, nullptr);
    }
    // The enumerated copies live as long as the enumeration.
    YOSEnumeration* e = nullptr;
    m->CreateEnumeration(&e);
    std::vector<YOSObject*> ordered;
    while (e->HasMore())
    {
        YOSInterface* item = nullptr;
        e->GetNext(&item);
        ordered.push_back(static_cast<YOSObject*>(item));
    }
    // No two keys may have been merged as equal: all 7 strings, 3 probes and 1 data object must
    // come back.
    ASSERT_EQ(ordered.size(), keys.size());
    // Strictly ascending neighbours mean the map's internal order agrees with Compare across
    // kinds. This must run before the enumeration is released, since ordered only borrows its
    // items.
    for (size_t i = 1; i < ordered.size(); ++i)
        EXPECT_LT(ordered[i - 1]->Compare(ordered[i]), 0) << i;
    e->Release();
    m->Release();
    for (YOSObject* key : keys)
        key->Release();
}

TEST_F(CollectionsTest, SetKeepsTheFirstOfEqualElements)
{
    YOSSet* s = Set();
    YOSString* x1 = String(L"x");
    YOSString* x2 = String(L"x");
    s->Add(x1);
    s->Add(x2);
    EXPECT_EQ(s->GetCount(), 1u);
    EXPECT_EQ(x2->Retain(), 2) << "the second object is not retained";
    x2->Release();
    // The test's reference, the set's and this Retain make 3: a set keeps the string object
    // itself, where a map copies its string key.
    EXPECT_EQ(x1->Retain(), 3);
    x1->Release();
    EXPECT_TRUE(s->Contains(x2));
    s->Remove(x2); // removes the equal element present
    EXPECT_TRUE(s->IsEmpty());
    // Only the test's reference and this Retain remain, so removing through the equal x2 released
    // x1.
    EXPECT_EQ(x1->Retain(), 2);
    x1->Release();

    YOSList* items = List();
    EXPECT_TRUE(s->ContainsCollection(items)) << "an empty collection";
    YOSString* b = String(L"b");
    YOSString* a = String(L"a");
    items->AddTail(b);
    items->AddTail(a);
    items->AddTail(nullptr); // not an object: logged and skipped
    EXPECT_FALSE(s->ContainsCollection(items));
    s->AddCollection(items);
    EXPECT_EQ(Texts(s), (std::vector<std::wstring>{L"a", L"b"}));
    // The null in items was skipped when adding and must be skipped here too, or the set could not
    // contain the whole collection.
    EXPECT_TRUE(s->ContainsCollection(items));

    YOSSet* one = Set();
    one->Add(a);
    // As with arrays, the difference in count comes first: 1 - 2 = -1 here, and 1 - 3 = -2 against
    // three.
    EXPECT_EQ(one->Compare(s), -1);
    YOSSet* three = Set();
    three->Add(a);
    three->Add(b);
    three->Add(x1);
    EXPECT_EQ(one->Compare(three), -2);
    YOSObject* clone = nullptr;
    s->Clone(&clone);
    EXPECT_EQ(s->Compare(clone), 0);
    clone->Release();

    YOSSet* ab = Set();
    ab->Add(a);
    ab->Add(x1);
    YOSSet* bb = Set();
    bb->Add(b);
    bb->Add(x1);
    // Both sets hold two elements, so they are compared pairwise in sorted order, and a against b
    // settles it before x is reached.
    EXPECT_LT(ab->Compare(bb), 0) << "first differing elements a and b";

    s->RemoveCollection(items);
    EXPECT_TRUE(s->IsEmpty());

    for (YOSInterface* o : std::initializer_list<YOSInterface*>{s, items, one, three, ab, bb})
        o->Release();
    for (YOSInterface* o : std::initializer_list<YOSInterface*>{x1, x2, a, b})
        EXPECT_EQ(o->Release(), 0);
}

TEST_F(CollectionsTest, MetadataStoresAndHandsOutCopies)
{
    YOSMetadata* md = Metadata();
    YOSString* value = String(L"v1");
    md->SetValue(L"name", value);
    // Changes the caller's string after it was stored; the metadata must still give v1.
    value->Assign(L"changed");
    YOSObject* out = nullptr;
    ASSERT_TRUE(md->GetValue(L"name", &out));
    EXPECT_TRUE(static_cast<YOSString*>(out)->IsEqual(L"v1"));
    EXPECT_NE(out, static_cast<YOSObject*>(value));
    // Edits the object handed out. Reading the name again must still give v1, so each GetValue
    // result is independent of the stored value. It belongs to the caller, who releases it.
    static_cast<YOSString*>(out)->Assign(L"edited");
    out->Release();
    ASSERT_TRUE(md->GetValue(L"name", &out));
    EXPECT_TRUE(static_cast<YOSString*>(out)->IsEqual(L"v1"));
    out->Release();

    md->SetValue(L"null", nullptr);
    out = reinterpret_cast<YOSObject*>(1);
    // A stored null gives true with a null result, an absent name false with a null result; only
    // the return value separates them.
    EXPECT_TRUE(md->GetValue(L"null", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(md->GetValue(L"absent", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Texts(md), (std::vector<std::wstring>{L"name", L"null"}));

    YOSObject* clone = nullptr;
    md->Clone(&clone);
    EXPECT_EQ(md->Compare(clone), 0);
    static_cast<YOSMetadata*>(clone)->RemoveValue(L"null");
    // The clone lost one of its two entries, so the original is the larger. The original keeps its
    // own entry.
    EXPECT_GT(md->Compare(clone), 0);
    clone->Release();

    md->RemoveValue(L"name");
    EXPECT_EQ(md->GetCount(), 1u);
    md->RemoveAll();
    EXPECT_TRUE(md->IsEmpty());
    md->Release();
    EXPECT_EQ(value->Release(), 0);
}

// The pointers are made from integers and only compared, never dereferenced. The shift by 33 needs
// a 64-bit uintptr_t.
TEST(AddressOrder, UsesTheWholeAddress)
{
    // Two addresses 2^33 apart would collide after a 32-bit truncation.
    const void* low = reinterpret_cast<const void*>(uintptr_t{0x10});
    const void* high = reinterpret_cast<const void*>((uintptr_t{1} << 33) + 0x10);
    EXPECT_EQ(YOSCompareAddresses(low, high), -1);
    EXPECT_EQ(YOSCompareAddresses(high, low), 1);
    EXPECT_EQ(YOSCompareAddresses(low, low), 0);
    EXPECT_EQ(YOSCompareElements(nullptr, nullptr), 0);
}
