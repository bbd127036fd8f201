// The JSON value model: kinds and payloads, arrays, objects, Clone, Compare,
// and the refusal of containers that would hold themselves.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "xml_json_test_support.h"

using yoreltest::Counting;
using yoreltest::DocumentServices;
using yoreltest::ExpectInterfaceContract;
using yoreltest::MemoryStream;
using yoreltest::StreamBytes;

namespace
{
// Builds nodes straight through the factory, without parsing. Checks go by node address, by
// reference count or by saved text.
class JsonModelTest : public ::testing::Test
{
protected:
    YOSJSONFactory* F() { return m_services.json; }
    YDKPtr<YOSJSONValue> Int(int32_t v)
    {
        YDKPtr<YOSJSONValue> n;
        EXPECT_TRUE(F()->CreateInt(v, &n));
        return n;
    }
    YDKPtr<YOSJSONValue> Str(const wchar_t* v)
    {
        YDKPtr<YOSJSONValue> n;
        EXPECT_TRUE(F()->CreateString(v, &n));
        return n;
    }
    YDKPtr<YOSJSONArray> Array()
    {
        YDKPtr<YOSJSONArray> a;
        EXPECT_TRUE(F()->CreateArray(&a));
        return a;
    }
    YDKPtr<YOSJSONObject> Object()
    {
        YDKPtr<YOSJSONObject> o;
        EXPECT_TRUE(F()->CreateObject(&o));
        return o;
    }
    // The pointers are borrowed from the array and can be compared by address, so a test can tell
    // the same node from an equal one. They are good while the array keeps the items.
    std::vector<YOSInterface*> Items(YOSJSONArray* array)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(array->GetItems(&list));
        std::vector<YOSInterface*> items;
        YDKPtr<YOSEnumeration> e;
        list->CreateEnumeration(&e);
        while (e->HasMore())
        {
            YOSInterface* item = nullptr;
            e->GetNext(&item);
            items.push_back(item);
        }
        return items;
    }
    // Copies each name, so unlike the result of Items this one does not depend on the object
    // afterwards.
    std::vector<std::wstring> Names(YOSJSONObject* object)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(object->GetNames(&list));
        std::vector<std::wstring> names;
        YDKPtr<YOSEnumeration> e;
        list->CreateEnumeration(&e);
        while (e->HasMore())
        {
            YOSInterface* item = nullptr;
            e->GetNext(&item);
            names.push_back(static_cast<YOSString*>(item)->GetBuffer());
        }
        return names;
    }
    std::string Saved(YOSJSONNode* node)
    {
        YOSJSONSerializer* serializer = nullptr;
        // The serializer is fetched on each call and not released, since the factory keeps a
        // single uncounted one.
        F()->CreateSerializer(&serializer);
        YDKPtr<YOSIO> stream = MemoryStream();
        return serializer->Save(node, stream) ? StreamBytes(stream) : "<failed>";
    }
    // Retain raises the count from n to n + 1 and Release returns n. The number includes the
    // caller's own references, so the tests compare two readings and not absolute values.
    static int32_t CountOf(YOSInterface* object)
    {
        object->Retain();
        return object->Release();
    }

    DocumentServices m_services;
};
} // namespace

TEST_F(JsonModelTest, EveryKindKeepsTheInterfaceContract)
{
    ExpectInterfaceContract(F(), {IID_YOSJSONFactory});
    YOSJSONSerializer* serializer = nullptr;
    ASSERT_TRUE(F()->CreateSerializer(&serializer));
    // The shared serializer is checked as not counted, while the nodes below are checked with the
    // default setting.
    ExpectInterfaceContract(serializer, {IID_YOSJSONSerializer}, Counting::NotCounted);
    YOSJSONSerializer* again = nullptr;
    F()->CreateSerializer(&again);
    EXPECT_EQ(serializer, again) << "one serializer";
    // The temporary pointer lives until the end of the full statement, so the node stays alive
    // throughout the check.
    ExpectInterfaceContract(Int(1), {IID_YOSJSONValue, IID_YOSJSONNode, IID_YOSObject});
    ExpectInterfaceContract(Array(), {IID_YOSJSONArray, IID_YOSJSONNode, IID_YOSObject});
    ExpectInterfaceContract(Object(), {IID_YOSJSONObject, IID_YOSJSONNode, IID_YOSObject});
}

TEST_F(JsonModelTest, ValueKindsAndPayloads)
{
    YDKPtr<YOSJSONValue> v;
    ASSERT_TRUE(F()->CreateNull(&v));
    EXPECT_EQ(v->GetValueType(), YOS_JSON_NULL);
    EXPECT_EQ(v->GetNodeType(), YOS_JSON_VALUE_NODE);
    ASSERT_TRUE(F()->CreateBool(2, &v));
    EXPECT_EQ(v->GetValueType(), YOS_JSON_BOOL);
    // The value is not reduced to 0 or 1, so testing it for equality with 1 would miss other true
    // values.
    EXPECT_EQ(v->GetBool(), 2) << "the byte as given";
    ASSERT_TRUE(F()->CreateInt(-7, &v));
    EXPECT_EQ(v->GetValueType(), YOS_JSON_INT);
    EXPECT_EQ(v->GetInt(), -7);
    ASSERT_TRUE(F()->CreateUInt(5, &v));
    EXPECT_EQ(v->GetValueType(), YOS_JSON_UINT);
    EXPECT_EQ(v->GetUInt(), 5u);
    // -(1 << 40) does not fit in 32 bits, so a payload cut to the narrow kind would show.
    ASSERT_TRUE(F()->CreateInt64(-(int64_t(1) << 40), &v));
    EXPECT_EQ(v->GetValueType(), YOS_JSON_INT64);
    EXPECT_EQ(v->GetInt64(), -(int64_t(1) << 40));
    ASSERT_TRUE(F()->CreateUInt64(UINT64_MAX, &v));
    EXPECT_EQ(v->GetValueType(), YOS_JSON_UINT64);
    EXPECT_EQ(v->GetUInt64(), UINT64_MAX);
    ASSERT_TRUE(F()->CreateDouble(2.5, &v));
    EXPECT_EQ(v->GetValueType(), YOS_JSON_DOUBLE);
    EXPECT_EQ(v->GetDouble(), 2.5);
    YDKPtr<YOSString> text;
    // Asking a number for text fails and leaves the out-parameter null; nothing is converted.
    EXPECT_FALSE(v->GetString(&text));
    EXPECT_EQ(text.Get(), nullptr);

    YDKPtr<YOSJSONValue> s = Str(L"h\u00e9llo");
    EXPECT_EQ(s->GetValueType(), YOS_JSON_STRING);
    ASSERT_TRUE(s->GetString(&text));
    EXPECT_STREQ(text->GetBuffer(), L"h\u00e9llo");
    // Changes the returned string to prove that the node does not share its buffer with callers.
    text->Assign(L"changed");
    YDKPtr<YOSString> again;
    s->GetString(&again);
    EXPECT_STREQ(again->GetBuffer(), L"h\u00e9llo") << "the copy is the caller's own";
}

TEST_F(JsonModelTest, Arrays)
{
    YDKPtr<YOSJSONArray> a = Array();
    EXPECT_FALSE(a->HasItems());
    YDKPtr<YOSJSONValue> x = Int(1), y = Int(2), n = Int(3), stranger = Int(4);
    a->Add(x);
    EXPECT_TRUE(a->HasItems());
    a->Add(y);
    a->Add(x);
    // The vectors compare addresses. The array keeps order and duplicates, so x counts as two
    // separate items.
    EXPECT_EQ(Items(a), (std::vector<YOSInterface*>{x, y, x})) << "one node, two items";

    // The node to insert before is not in the array, so the call fails and the array stays as it
    // was.
    EXPECT_FALSE(a->InsertBefore(n, stranger));
    EXPECT_EQ(Items(a).size(), 3u);
    ASSERT_TRUE(a->InsertBefore(n, y));
    EXPECT_EQ(Items(a), (std::vector<YOSInterface*>{x, n, y, x}));
    // x occurs twice; the first occurrence is the one that counts, so the new item goes to index 1
    // and not to the end.
    ASSERT_TRUE(a->InsertAfter(stranger, x));
    EXPECT_EQ(Items(a), (std::vector<YOSInterface*>{x, stranger, n, y, x}));

    a->Remove(x);
    EXPECT_EQ(Items(a), (std::vector<YOSInterface*>{stranger, n, y, x})) << "the first only";
    // Removing a node that is not in the array is silently ignored.
    a->Remove(Int(9));
    EXPECT_EQ(Items(a).size(), 4u);
    ASSERT_TRUE(a->InsertAfter(n, x)) << "after the last item appends";
    EXPECT_EQ(Items(a).back(), static_cast<YOSInterface*>(n));

    // y stands in the array once, so RemoveAll must drop exactly one reference.
    const int32_t before = CountOf(y);
    a->RemoveAll();
    EXPECT_FALSE(a->HasItems());
    EXPECT_EQ(CountOf(y), before - 1);
}

TEST_F(JsonModelTest, ObjectsKeepOneMemberPerNameInCodeOrder)
{
    YDKPtr<YOSJSONObject> o = Object();
    EXPECT_FALSE(o->HasMembers());
    o->SetMember(L"b", Int(1));
    o->SetMember(L"a", Int(2));
    o->SetMember(L"B", Int(3));
    EXPECT_TRUE(o->HasMembers());
    // Names sort by character code and not by alphabet: 'B' is 0x42, 'a' 0x61 and 'b' 0x62. Upper
    // and lower case are different names.
    EXPECT_EQ(Names(o), (std::vector<std::wstring>{L"B", L"a", L"b"}));
    EXPECT_EQ(Saved(o), "{\"B\":3,\"a\":2,\"b\":1}");

    YDKPtr<YOSJSONValue> x = Int(10), y = Int(20);
    o->SetMember(L"a", x);
    // Read while both x and the object hold the node, so replacing the member has to lower it by
    // one.
    const int32_t held = CountOf(x);
    o->SetMember(L"a", y);
    EXPECT_EQ(CountOf(x), held - 1) << "the replaced value lost the object's reference";
    EXPECT_EQ(Names(o).size(), 3u);
    YOSJSONNode* member = nullptr;
    ASSERT_TRUE(o->GetMember(L"a", &member));
    EXPECT_EQ(member, static_cast<YOSJSONNode*>(y));
    const int32_t count = CountOf(y);
    o->GetMember(L"a", &member);
    EXPECT_EQ(CountOf(y), count) << "GetMember adds no reference";

    // A junk address that is never followed. It shows that GetMember sets the out-parameter to
    // null when the name is absent.
    member = reinterpret_cast<YOSJSONNode*>(0x1);
    EXPECT_FALSE(o->GetMember(L"absent", &member));
    EXPECT_EQ(member, nullptr);

    o->RemoveMember(L"a");
    o->RemoveMember(L"absent");
    EXPECT_EQ(Names(o), (std::vector<std::wstring>{L"B", L"b"}));

    // A name without a value: not found, and writing stops at it.
    o->SetMember(L"c", nullptr);
    // GetMember gives the same answer for a name without a value as for an absent one, yet the
    // name is still stored and makes the save fail.
    EXPECT_FALSE(o->GetMember(L"c", &member));
    EXPECT_EQ(Saved(o), "<failed>");
    o->RemoveAll();
    EXPECT_FALSE(o->HasMembers());
}

TEST_F(JsonModelTest, CloneAndCompare)
{
    YDKPtr<YOSJSONObject> o = Object();
    YDKPtr<YOSJSONArray> a = Array();
    a->Add(Int(1));
    a->Add(Str(L"two"));
    o->SetMember(L"list", a);
    // A member without a value has to survive cloning as well and compare equal to its copy.
    o->SetMember(L"flag", nullptr);
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(o->Clone(&copy));
    EXPECT_EQ(o->Compare(copy), 0);
    YDKPtr<YOSJSONObject> copied;
    ASSERT_TRUE(copy.QueryInterface(copied));
    YOSJSONNode* list = nullptr;
    ASSERT_TRUE(copied->GetMember(L"list", &list));
    // Cloning goes all the way down: the inner array and its items are new nodes, so changing the
    // copy cannot touch the original.
    EXPECT_NE(list, static_cast<YOSJSONNode*>(a)) << "the copy shares no node";
    std::vector<YOSInterface*> original = Items(a);
    std::vector<YOSInterface*> cloned = Items(static_cast<YOSJSONArray*>(list));
    ASSERT_EQ(cloned.size(), 2u);
    EXPECT_NE(original[0], cloned[0]);
    EXPECT_NE(original[1], cloned[1]);
    static_cast<YOSJSONArray*>(list)->Add(Int(3));
    EXPECT_NE(o->Compare(copy), 0);

    // Compare promises a sign and not a certain number, so results are reduced to -1, 0 or 1.
    const auto sign = [](int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    YDKPtr<YOSJSONValue> p, q;
    F()->CreateInt64(1, &p);
    // The low 32 bits of this value equal 1, the same as p; a difference cut to 32 bits would call
    // the two equal.
    F()->CreateInt64((int64_t(1) << 32) + 1, &q);
    EXPECT_NE(p->Compare(q), 0);
    // 1.2 - 1.7 is -0.5, which turns into 0 when converted to an integer, so Compare cannot just
    // return the difference.
    F()->CreateDouble(1.2, &p);
    F()->CreateDouble(1.7, &q);
    EXPECT_EQ(sign(p->Compare(q)), -1);
    // Read as a signed number, 2147483649 would be negative and sort below 1.
    F()->CreateUInt((1u << 31) + 1, &p);
    F()->CreateUInt(1, &q);
    EXPECT_EQ(sign(p->Compare(q)), 1) << "unsigned kinds compare as unsigned numbers";
    F()->CreateBool(1, &p);
    F()->CreateBool(0, &q);
    EXPECT_EQ(sign(p->Compare(q)), 1);
    EXPECT_EQ(Str(L"a")->Compare(Str(L"a")), 0);
    YDKPtr<YOSJSONValue> n1, n2;
    F()->CreateNull(&n1);
    F()->CreateNull(&n2);
    EXPECT_EQ(n1->Compare(n2), 0);
    EXPECT_NE(Int(1)->Compare(Array()), 0) << "a value and an array differ by type";
    // Values of different kinds order consistently both ways.
    YDKPtr<YOSJSONValue> i = Int(1), s = Str(L"1");
    EXPECT_EQ(sign(i->Compare(s)), -sign(s->Compare(i)));
    EXPECT_NE(i->Compare(s), 0);
    // In C++ a NaN is not equal to itself, but Compare treats two of them as equal, which gives
    // the ordering a definite answer for them.
    F()->CreateDouble(std::numeric_limits<double>::quiet_NaN(), &p);
    F()->CreateDouble(std::numeric_limits<double>::quiet_NaN(), &q);
    EXPECT_EQ(p->Compare(q), 0);
}

// A container inside itself would never be freed, and Clone, Compare and the
// writer would never end on it.
TEST_F(JsonModelTest, ContainersNeverHoldThemselves)
{
    // Builds the chain outer, middle, inner, so that the attempts below can close a cycle over
    // one, two or three containers.
    YDKPtr<YOSJSONArray> outer = Array();
    YDKPtr<YOSJSONObject> middle = Object();
    YDKPtr<YOSJSONArray> inner = Array();
    outer->Add(middle);
    middle->SetMember(L"inner", inner);
    inner->Add(Int(1));

    const size_t logged = m_services.logger.records.size();
    outer->Add(outer);
    inner->Add(outer);
    inner->Add(middle);
    middle->SetMember(L"self", middle);
    // This would replace a member that already exists. The refusal has to come before the old
    // value is dropped, or inner would be lost.
    middle->SetMember(L"inner", outer);
    EXPECT_FALSE(inner->InsertBefore(outer, static_cast<YOSJSONNode*>(Items(inner)[0])));
    EXPECT_FALSE(inner->InsertAfter(middle, static_cast<YOSJSONNode*>(Items(inner)[0])));
    // Seven refused calls log one error each. The setters return nothing here, so the log is how a
    // caller learns of the refusal.
    EXPECT_EQ(m_services.logger.records.size(), logged + 7);
    EXPECT_EQ(m_services.logger.records.back().level, YOS_LOG_ERROR);

    EXPECT_EQ(Items(outer).size(), 1u);
    EXPECT_EQ(Items(inner).size(), 1u);
    EXPECT_EQ(Names(middle), (std::vector<std::wstring>{L"inner"}));
    YOSJSONNode* member = nullptr;
    middle->GetMember(L"inner", &member);
    EXPECT_EQ(member, static_cast<YOSJSONNode*>(inner));

    // Sharing without a cycle is fine: one node in two places.
    YDKPtr<YOSJSONArray> shared = Array();
    inner->Add(shared);
    middle->SetMember(L"also", shared);
    outer->Add(shared);
    EXPECT_EQ(Saved(outer), "[{\"also\":[],\"inner\":[1,\t[]]},\t[]]");
}

// A chain far deeper than any load, built through the interfaces: cloning,
// comparing, saving and releasing it must not recurse once per level.
TEST_F(JsonModelTest, DeepTreesNeedNoDeepStack)
{
    // Members are compared in order, each name before its value.
    auto pair = [&](int first, const wchar_t* second) {
        YDKPtr<YOSJSONObject> o = Object();
        o->SetMember(L"a", Int(first));
        o->SetMember(second, Int(0));
        return o;
    };
    EXPECT_LT(pair(1, L"b")->Compare(pair(2, L"c")), 0);
    // This line tells the two orders apart: the value 2 against 1 decides before the names "b" and
    // "c" are reached. Comparing all names first would give the opposite sign.
    EXPECT_GT(pair(2, L"b")->Compare(pair(1, L"c")), 0);

    constexpr int kDepth = 100000;
    // Built from the top down: each container is still empty when added.
    YDKPtr<YOSJSONArray> root = Array();
    // Tracks the deepest container so far, starting with a second reference to the root.
    YDKPtr<YOSJSONNode> inner(root.Get());
    for (int i = 1; i < kDepth; ++i)
    {
        YDKPtr<YOSJSONArray> asArray;
        YDKPtr<YOSJSONObject> asObject;
        // Odd levels are objects and even ones arrays. The last level, 99999, is odd, which is why
        // the innermost node can be taken as an object after the loop.
        YDKPtr<YOSJSONNode> next = i % 2 == 0 ? YDKPtr<YOSJSONNode>(Array().Get()) : YDKPtr<YOSJSONNode>(Object().Get());
        if (inner.QueryInterface(asArray))
            asArray->Add(next);
        else if (inner.QueryInterface(asObject))
            asObject->SetMember(L"k", next);
        inner = next;
    }
    YDKPtr<YOSJSONObject> bottom;
    ASSERT_TRUE(inner.QueryInterface(bottom));
    bottom->SetMember(L"leaf", Int(1));

    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(root->Clone(&copy));
    EXPECT_EQ(root->Compare(copy), 0);
    // The trees now differ just at the very bottom, so Compare has to walk all 100000 levels to
    // find 2 against 1.
    bottom->SetMember(L"leaf", Int(2));
    EXPECT_GT(root->Compare(copy), 0);
    EXPECT_LT(copy->Compare(root), 0);

    // 49999 pairs of 8 characters and a last one of 12 make 400004. No tabs are added, since each
    // nested container is the first item of its array.
    const std::string saved = Saved(root);
    // Every pair of levels as [{"k": and ]}, the last one as [{"leaf":2}].
    EXPECT_EQ(saved.size(), (kDepth / 2 - 1) * std::string("[{\"k\":]}").size() + std::string("[{\"leaf\":2}]").size());
    EXPECT_EQ(saved.substr(0, 12), "[{\"k\":[{\"k\":");
    // 49999 openings of 6 characters put the innermost pair at offset 299994.
    EXPECT_EQ(saved.find("[{\"leaf\":2}]}]}"), (kDepth / 2 - 1) * std::string("[{\"k\":").size());

    // The root goes last, after the extra references to the bottom are dropped, so that a single
    // release has to free the whole chain.
    copy = nullptr;
    inner = nullptr;
    bottom = nullptr;
    root = nullptr;
}
