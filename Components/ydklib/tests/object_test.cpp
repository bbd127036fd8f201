// The kit's boxes and typed views over the core collections.
#include <cfloat>
#include <string>
#include <tuple>
#include <vector>

#include "KitServicesFixture.h"
#include "YDKObject.h"
#include "YorelTestSupport.h"

namespace
{
// A record with padding after its first member and a string inside.
struct PADDED_LINE
{
    uint8_t flags;
    YDKString text;
    uint32_t width;
    float height;
};

// Goes member by member in declaration order, so the padding bytes, whose content is unspecified,
// never reach the result. std::tie binds references instead of copying: a copied YDKString has a
// handle of its own, and the text member compares by handle, so copies here would make equal
// records differ.
int32_t YDKBoxCompare(const PADDED_LINE& a, const PADDED_LINE& b)
{
    return YDKCompareMembers(std::tie(a.flags, a.text, a.width, a.height),
                             std::tie(b.flags, b.text, b.width, b.height));
}
} // namespace

namespace
{
class KitObjectTest : public KitServicesFixture
{
};

// Gives a test a box it need not release. A new box starts with one reference, and Attach hands
// that one to the pointer without adding another.
template <class T> YDKPtr<YOSObject> Box(const T& value)
{
    YDKPtr<YOSObject> box;
    box.Attach(new YDKObject<T>(value));
    return box;
}

// Reduces a compare result to its direction, for results where only the sign is fixed: -7 gives
// -1, 0 stays 0 and 100 gives 1. Negating the reduced value is also free of overflow, which
// negating a raw INT32_MIN would not be.
int Sign(int32_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The returned pointer holds the only reference to the new string. Tests that count references
// rely on this starting value of one.
YDKPtr<YOSString> CoreString(const wchar_t* text)
{
    YDKPtr<YOSString> s;
    g_oObjectFactory->CreateString(text, &s);
    return s;
}

TEST_F(KitObjectTest, BoxesKeepTheInterfaceContract)
{
    // One box for each kind of payload: text, integers of three widths, a double, an interface
    // pointer, a padded record and a view.
    const std::vector<YDKPtr<YOSObject>> boxes = {
        Box(YDKString(L"abc")), Box(7u), Box(uint16_t(7)), Box(uint8_t(7)), Box(1.5), Box(CoreString(L"x")),
        Box(PADDED_LINE{1, YDKString(L"t"), 2, 3.0f}), Box(YDKStringArray())};
    for (const YDKPtr<YOSObject>& box : boxes)
    {
        yoreltest::ExpectInterfaceContract(box, {IID_YDKObjectBox, IID_YOSObject});
        // The type id names the box, not its payload, so a text box and a number box answer the
        // same id. Telling payload types apart needs FromElement.
        EXPECT_TRUE(YOSIsEqualId(*box->GetTypeId(), IID_YDKObjectBox));
    }
    EXPECT_FALSE(YOSIsEqualId(IID_YDKObjectBox, IID_YOSObject));
    EXPECT_FALSE(YOSIsEqualId(IID_YDKObjectBox, IID_YOSInterface));
}

TEST_F(KitObjectTest, QueryInterfaceRetainsTheSameBoxOrAnswersNull)
{
    // Held by a raw pointer, so that the counts below contain only references taken in plain
    // sight.
    YDKObject<YDKString>* box = new YDKObject<YDKString>(YDKString(L"q"));
    void* out = nullptr;
    ASSERT_EQ(1, box->QueryInterface(IID_YOSObject, &out));
    EXPECT_EQ(static_cast<YOSObject*>(box), out);
    // One from new, one from the query and one from this Retain make 3.
    EXPECT_EQ(3, box->Retain()) << "the query added one reference";
    EXPECT_EQ(2, box->Release());

    // Preloaded with a non-null value, so the null check below proves that a failed query clears
    // the result itself.
    out = box;
    EXPECT_EQ(0, box->QueryInterface(IID_YOSString, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0, box->QueryInterface(IID_YOSArray, &out));
    EXPECT_EQ(nullptr, out);

    // Two references are left here, from new and from the successful query. A failed query that
    // retained the box would make this answer 2.
    EXPECT_EQ(1, box->Release());
    EXPECT_EQ(0, box->Release()) << "the last release answers 0 and frees the box";
}

TEST_F(KitObjectTest, ReleaseFreesTheValueWithTheBox)
{
    YDKPtr<YOSString> held = CoreString(L"held");
    YDKObject<YDKPtr<YOSString>>* box = new YDKObject<YDKPtr<YOSString>>(held);
    // One reference in held, one in the box and the one from this Retain. The Release below takes
    // the last away again.
    EXPECT_EQ(3, held->Retain()) << "the box holds one reference";
    held->Release();

    YOSObject* copy = nullptr;
    ASSERT_EQ(1, box->Clone(&copy));
    // The cast holds because a clone has the payload type of its source.
    EXPECT_EQ(held.Get(), static_cast<YDKObject<YDKPtr<YOSString>>*>(copy)->GetValue().Get())
        << "a pointer box's clone retains the same interface";
    EXPECT_EQ(0, copy->Compare(box));
    copy->Release();
    EXPECT_EQ(0, box->Release());
    // Read only after clone and box are both gone: held's own reference plus this Retain give 2,
    // so a 3 would mean that one of them kept its reference.
    EXPECT_EQ(2, held->Retain()) << "only our own reference is left";
    held->Release();
}

TEST_F(KitObjectTest, CompareOfOneValueType)
{
    struct Case
    {
        const char* what;
        YDKPtr<YOSObject> a;
        YDKPtr<YOSObject> b;
        int32_t expected; // exact where it is pinned, else its sign
        bool exact;
    };
    // Integers wider than a byte follow their first differing byte, so 1 sorts after 256 because
    // 01 is above 00. That order serves to tell keys apart, not to sort by number, and only its
    // sign is checked. Single bytes answer their difference, 200 - 100 = 100, and text answers
    // exactly -1, 0 or 1.
    const std::vector<Case> cases = {
        // Bytes in memory order: 1 is 01 00 00 00, 256 is 00 01 00 00.
        {"unsigned 1 against 256", Box(1u), Box(256u), 1, false},
        {"unsigned 256 against 1", Box(256u), Box(1u), -1, false},
        {"unsigned 2 against 1", Box(2u), Box(1u), 1, false},
        {"unsigned equal", Box(0xDEADBEEFu), Box(0xDEADBEEFu), 0, true},
        {"unsigned short 1 against 256", Box(uint16_t(1)), Box(uint16_t(256)), 1, false},
        {"unsigned short 256 against 1", Box(uint16_t(256)), Box(uint16_t(1)), -1, false},
        {"unsigned char 200 against 100", Box(uint8_t(200)), Box(uint8_t(100)), 100, true},
        {"unsigned char 100 against 200", Box(uint8_t(100)), Box(uint8_t(200)), -100, true},
        {"text abc against abd", Box(YDKString(L"abc")), Box(YDKString(L"abd")), -1, true},
        {"text abd against abc", Box(YDKString(L"abd")), Box(YDKString(L"abc")), 1, true},
        {"equal text", Box(YDKString(L"abc")), Box(YDKString(L"abc")), 0, true},
        {"a prefix first", Box(YDKString(L"ab")), Box(YDKString(L"abc")), -1, true},
        {"null handle and empty text", Box(YDKString()), Box(YDKString(L"")), 0, true},
        {"equal rectangles", Box(YOSRECT{0, 1, 2, 3}), Box(YOSRECT{0, 1, 2, 3}), 0, true},
        {"rectangles by their first differing member", Box(YOSRECT{0, 1, 2, 3}), Box(YOSRECT{0, 1, 2, 3.5f}),
         -1, false},
        {"equal points", Box(YOSPOINT{4, 5}), Box(YOSPOINT{4, 5}), 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int32_t forward = c.a->Compare(c.b);
        if (c.exact)
            EXPECT_EQ(c.expected, forward);
        else
            EXPECT_EQ(c.expected, Sign(forward));
        // Swapping the sides must flip the sign, and the next check wants an object equal to
        // itself. An ordered container depends on both.
        EXPECT_EQ(-Sign(forward), Sign(c.b->Compare(c.a)));
        EXPECT_EQ(0, c.a->Compare(c.a));
    }
}

TEST_F(KitObjectTest, BoxesOfDifferentTypesNeverReadEachOther)
{
    // Equal bytes, different types: each must be its own key.
    const std::vector<YDKPtr<YOSObject>> boxes = {Box(1u), Box(1), Box(uint16_t(1)), Box(uint8_t(1)), Box(1.0f),
                                                  Box(YDKString(L"1")), Box(YDKString())};
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = 0; j < boxes.size(); ++j)
        {
            SCOPED_TRACE(testing::Message() << i << " against " << j);
            const int32_t forward = boxes[i]->Compare(boxes[j]);
            // Zero is allowed only where a box meets itself. Box(1u) and Box(1) hold the same four
            // bytes and must still differ.
            EXPECT_EQ(i == j, forward == 0);
            EXPECT_EQ(-Sign(forward), Sign(boxes[j]->Compare(boxes[i])));
        }

    // The same rule seen through a container: had two of the keys compared equal, the later SetAt
    // would have replaced the earlier value and the count would fall below the number of boxes.
    YDKPtr<YOSMap> map;
    ASSERT_TRUE(g_oObjectFactory->CreateMap(&map));
    // The value is the key's own index, so the lookups below show that no key reached another
    // key's entry.
    for (size_t i = 0; i < boxes.size(); ++i)
        map->SetAt(boxes[i], Box(uint32_t(i)));
    ASSERT_EQ(boxes.size(), map->GetCount());
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        YOSInterface* value = nullptr;
        ASSERT_TRUE(map->Lookup(boxes[i], &value));
        ASSERT_NE(nullptr, YDKObject<uint32_t>::FromElement(value));
        EXPECT_EQ(i, YDKObject<uint32_t>::FromElement(value)->GetValue());
    }
    // boxes[0] holds an unsigned 1, with the size and bytes of an int 1. FromElement goes by the
    // exact payload type and answers null.
    EXPECT_EQ(nullptr, YDKObject<int32_t>::FromElement(boxes[0])) << "an unsigned box is no int box";
}

TEST_F(KitObjectTest, BoxesAndCoreObjectsOrderAlikeFromEitherSide)
{
    const YDKPtr<YOSObject> box = Box(YDKString(L"same"));
    const YDKPtr<YOSString> string = CoreString(L"same");
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    // The casts give both pointers one common type, which the braced list needs.
    for (YOSObject* core : {static_cast<YOSObject*>(string.Get()), static_cast<YOSObject*>(array.Get())})
    {
        const int byIds = Sign(YOSCompareIds(IID_YDKObjectBox, *core->GetTypeId()));
        // With equal ids both sides would be 0 and the two checks below could not tell the
        // directions apart.
        ASSERT_NE(0, byIds);
        EXPECT_EQ(byIds, Sign(box->Compare(core))) << "boxes order against other kinds by type id";
        // The core object must give the mirrored answer, or a collection holding both kinds would
        // order them differently depending on which side is asked.
        EXPECT_EQ(-byIds, Sign(core->Compare(box)));
    }
    // Null sorts before a box.
    EXPECT_EQ(1, box->Compare(nullptr));
}

TEST_F(KitObjectTest, RecordsCompareFieldByFieldWithStringsByHandle)
{
    PADDED_LINE line{1, YDKString(L"text"), 10, 2.0f};
    YDKObject<PADDED_LINE>* box = new YDKObject<PADDED_LINE>(line);

    // The box's copy of the record holds a string object of its own.
    YOSObject* clone = nullptr;
    box->Clone(&clone);
    YDKObject<PADDED_LINE>* copy = static_cast<YDKObject<PADDED_LINE>*>(clone);
    EXPECT_TRUE(copy->GetValue().text == L"text");
    EXPECT_NE(copy->GetValue().text.GetObjectHandle(), box->GetValue().text.GetObjectHandle());
    // The sign depends on two handles and is not predictable, so only a non-zero result and its
    // mirror image are checked.
    EXPECT_NE(0, box->Compare(copy)) << "strings inside records compare by handle";
    EXPECT_EQ(-Sign(box->Compare(copy)), Sign(copy->Compare(box)));

    // With the same handle, the first member that differs decides.
    YDKObject<PADDED_LINE>* other = new YDKObject<PADDED_LINE>();
    // Equal flags let the comparison go on to the text and then the width.
    other->GetValue().flags = 1;
    other->GetValue().width = 11;
    other->GetValue().height = 2.0f;
    // Let both records hold one string object.
    YOSString* shared = const_cast<YOSString*>(box->GetValue().text.GetObjectHandle());
    // Both strings release their handle when their record goes, so the second owner needs a
    // reference of its own. Without this Retain the shared string would be released once too
    // often.
    shared->Retain();
    *other->GetValue().text.Reset() = shared;
    EXPECT_EQ(-1, Sign(box->Compare(other))) << "10 against 11";
    // Now flags, handle, width and height all match, and the result drops to 0. The next change
    // leaves height as the only difference, 2.0 against 3.0.
    other->GetValue().width = 10;
    EXPECT_EQ(0, box->Compare(other));
    other->GetValue().height = 3.0f;
    EXPECT_NE(0, box->Compare(other));

    other->Release();
    copy->Release();
    box->Release();
}

TEST_F(KitObjectTest, StringBoxCloneIsAnIndependentCopy)
{
    YDKObject<YDKString>* box = new YDKObject<YDKString>(YDKString(L"original"));
    YOSObject* clone = nullptr;
    ASSERT_EQ(1, box->Clone(&clone));
    YDKObject<YDKString>* copy = YDKObject<YDKString>::FromElement(clone);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(copy, box);
    // Unlike a box of an interface pointer, whose clone shares the object, a text box duplicates
    // its string.
    EXPECT_NE(copy->GetValue().GetObjectHandle(), box->GetValue().GetObjectHandle());
    EXPECT_EQ(0, copy->Compare(box));
    // The original goes first, so the text read next can come only from the clone's own string.
    box->Release();
    EXPECT_EQ(L"original", Text(copy->GetValue()));
    // The 0 also shows that FromElement added no reference to the clone.
    EXPECT_EQ(0, copy->Release());
}

TEST_F(KitObjectTest, ArrayViewBoxesValuesAndCopiesThemOut)
{
    YDKArray<uint32_t> numbers;
    // GetCollection only reports the array and does not make one. The IsEmpty call below is the
    // first use that does.
    EXPECT_EQ(nullptr, numbers.GetCollection());
    EXPECT_TRUE(numbers.IsEmpty());
    EXPECT_NE(nullptr, numbers.GetCollection()) << "the first use makes the array";

    // The steps run 0 10 20 30 40, then 0 11 20 30 40, then 99 0 11 20 30 40, and removing index 5
    // drops the 40.
    for (uint32_t i = 0; i < 5; ++i)
        numbers.Add(i * 10);
    numbers.SetAt(1, 11);
    numbers.InsertAt(0, 99);
    numbers.RemoveAt(5);
    EXPECT_EQ(5u, numbers.GetSize());
    const std::vector<uint32_t> expected = {99, 0, 11, 20, 30};
    for (uint32_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i], numbers.GetAt(i));
        EXPECT_EQ(expected[i], numbers[i]);
    }
    std::vector<uint32_t> seen;
    numbers.ForEach([&](uint32_t value) { seen.push_back(value); });
    EXPECT_EQ(expected, seen);

    // Past the end: nothing happens and reads give the default value.
    numbers.SetAt(5, 1);
    numbers.InsertAt(7, 1);
    numbers.RemoveAt(5);
    EXPECT_EQ(5u, numbers.GetSize());
    EXPECT_EQ(0u, numbers.GetAt(5));

    // An element that is not a box of the view's type is never reinterpreted.
    numbers.GetCollection()->Add(Box(YDKString(L"stranger")));
    EXPECT_EQ(0u, numbers.GetAt(5));
    numbers.RemoveAll();
    EXPECT_TRUE(numbers.IsEmpty());
}

TEST_F(KitObjectTest, ViewCopiesShareElementsButNotTheirCollection)
{
    YDKArray<YDKString> never;
    YDKArray<YDKString> copyOfNever(never);
    EXPECT_NE(nullptr, never.GetCollection()) << "copying makes the source's collection first";
    EXPECT_NE(never.GetCollection(), copyOfNever.GetCollection());

    YDKArray<YDKString> source;
    source.Add(YDKString(L"a"));
    source.Add(YDKString(L"b"));
    YDKArray<YDKString> copy(source);
    YDKArray<YDKString> assigned;
    // Assignment must replace this element; if it appended, the size below would be 3 instead of
    // 2.
    assigned.Add(YDKString(L"gone"));
    assigned = source;
    for (YDKArray<YDKString>* view : {&copy, &assigned})
    {
        ASSERT_EQ(2u, view->GetSize());
        YOSInterface* mine = nullptr;
        YOSInterface* theirs = nullptr;
        source.GetCollection()->GetAt(0, &theirs);
        view->GetCollection()->GetAt(0, &mine);
        EXPECT_EQ(theirs, mine) << "the copy holds the same element objects";
    }
    // Each view now changes its own collection: copy becomes a b c, assigned becomes b, and source
    // must stay a b.
    copy.Add(YDKString(L"c"));
    assigned.RemoveAt(0);
    EXPECT_EQ(2u, source.GetSize());
    EXPECT_EQ(L"a", Text(source.GetAt(0)));
    EXPECT_EQ(3u, copy.GetSize());
    EXPECT_EQ(L"b", Text(assigned.GetAt(0)));

    YDKArray<YDKString> moved(std::move(copy));
    EXPECT_EQ(3u, moved.GetSize());
    // Moving hands over the collection itself and leaves the source as a view that was never used.
    EXPECT_EQ(nullptr, copy.GetCollection());
}

TEST_F(KitObjectTest, ListView)
{
    YDKList<YDKString> list;
    EXPECT_EQ(L"", Text(list.GetHead())) << "an empty list reads the default";
    list.AddTail(YDKString(L"b"));
    list.AddHead(YDKString(L"a"));
    list.AddTail(YDKString(L"c"));
    EXPECT_EQ(3u, list.GetCount());
    EXPECT_EQ(L"a", Text(list.GetHead()));
    EXPECT_EQ(L"c", Text(list.GetTail()));
    std::wstring joined;
    list.ForEach([&](const YDKString& s) { joined += Text(s); });
    EXPECT_EQ(L"abc", joined);

    YDKString popped;
    ASSERT_TRUE(list.PopHead(popped));
    EXPECT_EQ(L"a", Text(popped));
    ASSERT_TRUE(list.PopTail(popped));
    EXPECT_EQ(L"c", Text(popped));
    // After the two pops only b is left, and this drops it without handing it out.
    list.RemoveTail();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.PopHead(popped));
    // A failed pop leaves the receiver alone, so it still holds the c from the last successful
    // one.
    EXPECT_EQ(L"c", Text(popped));
}

TEST_F(KitObjectTest, MapViewWithBoxedKeysAndValues)
{
    YDKMap<YDKString, uint32_t> map;
    map.SetAt(YDKString(L"b"), 2);
    map.SetAt(YDKString(L"a"), 1);
    map.SetAt(YDKString(L"c"), 3);
    // Setting an existing key replaces its value, 2 by 20, and the count stays at 3.
    map.SetAt(YDKString(L"b"), 20);
    EXPECT_EQ(3u, map.GetCount());

    uint32_t value = 0;
    ASSERT_TRUE(map.Lookup(YDKString(L"b"), value));
    EXPECT_EQ(20u, value);
    EXPECT_FALSE(map.Lookup(YDKString(L"z"), value));
    EXPECT_EQ(20u, value) << "a missed lookup leaves the value alone";
    EXPECT_TRUE(map.Contains(YDKString(L"a")));

    std::wstring keys;
    uint32_t sum = 0;
    map.ForEach([&](const YDKString& key, uint32_t v) {
        keys += Text(key);
        sum += v;
    });
    // Keys were added as b, a, c but are visited in key order. The sum is 1 + 20 + 3, with the
    // replaced 2 gone.
    EXPECT_EQ(L"abc", keys);
    EXPECT_EQ(24u, sum);

    map.RemoveKey(YDKString(L"a"));
    EXPECT_FALSE(map.Contains(YDKString(L"a")));
    EXPECT_EQ(2u, map.GetCount());
}

TEST_F(KitObjectTest, InterfaceElementsAreStoredWithoutBoxes)
{
    YDKPtr<YOSString> first = CoreString(L"first");
    // The second argument chooses how elements are stored: YOSInterfaceHandler puts the pointer
    // itself into the collection, where the default wraps the value in a box.
    YDKArray<YDKPtr<YOSString>, YOSInterfaceHandler> array;
    array.Add(first);
    // A null pointer is a valid element and takes index 1, whereas a null key in a map, further
    // down, is dropped.
    array.Add(YDKPtr<YOSString>());
    YOSInterface* stored = nullptr;
    array.GetCollection()->GetAt(0, &stored);
    EXPECT_EQ(static_cast<YOSInterface*>(first.Get()), stored) << "no box around an interface";
    EXPECT_EQ(first.Get(), array.GetAt(0).Get());
    EXPECT_TRUE(array.GetAt(1).IsNull());
    // Ours, the array's, and none left behind by the reads.
    EXPECT_EQ(3, first->Retain());
    first->Release();

    YDKMap<YDKString, YDKPtr<YOSString>, YDKObjectHandler<YDKString>, YOSInterfaceHandler> byName;
    byName.SetAt(YDKString(L"k"), first);
    YDKPtr<YOSString> found;
    ASSERT_TRUE(byName.Lookup(YDKString(L"k"), found));
    EXPECT_EQ(first.Get(), found.Get());
    // The references are first, the array, the map's value, found and this Retain.
    EXPECT_EQ(5, first->Retain()) << "the lookup retained for the receiver";
    first->Release();

    // Core objects as keys.
    YDKMap<YDKPtr<YOSString>, uint32_t, YOSInterfaceHandler> byObject;
    // This key and the one looked up below are two separate string objects with equal text, so a
    // match by address would miss.
    byObject.SetAt(CoreString(L"x"), 1);
    byObject.SetAt(YDKPtr<YOSString>(), 2);
    uint32_t value = 0;
    EXPECT_TRUE(byObject.Lookup(CoreString(L"x"), value)) << "keys compare by their own Compare";
    EXPECT_EQ(1u, value);
    EXPECT_EQ(1u, byObject.GetCount()) << "a null key is ignored";
}

TEST_F(KitObjectTest, BoxedViewsCompareByContents)
{
    YDKStringArray a;
    YDKStringArray b;
    EXPECT_EQ(0, Box(a)->Compare(Box(b))) << "never used views are empty";
    b.RemoveAll();
    YDKStringArray fresh;
    EXPECT_EQ(0, Box(fresh)->Compare(Box(b))) << "a view without an array equals an empty one";
    a.Add(YDKString(L"x"));
    b.Add(YDKString(L"x"));
    // The two x elements were boxed separately, so equality here comes from comparing the elements
    // and not their addresses.
    EXPECT_EQ(0, Box(a)->Compare(Box(b)));
    b.Add(YDKString(L"y"));
    // A view that is a prefix of the other sorts first: x before x y, and in the next check the
    // empty view before x y.
    EXPECT_EQ(-1, Sign(Box(a)->Compare(Box(b))));
    EXPECT_EQ(1, Sign(Box(b)->Compare(Box(fresh))));
}
} // namespace
