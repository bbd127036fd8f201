// The core's value objects: byte data, strings and the five collections.
// Plain counts (data objects excepted) and no locks: one thread at a time.
#pragma once

#include <map>
#include <set>
#include <typeinfo>
#include <cwchar>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSObject.h"

// Steps 1 and 2 of every value object's Compare: identity, then type ids.
// Answers true with the result in `result` when those steps decide.
bool YOSComparePrologue(YOSObject* self, YOSObject* other, int32_t& result);

// Pairwise element comparison of collections: Compare when both answer
// YOSObject, otherwise by address (unsigned, -1/0/1).
int32_t YOSCompareElements(YOSInterface* a, YOSInterface* b);

// Null-safe Compare: both null 0, only a null -1, only b null 1.
int32_t YOSCompareObjects(YOSObject* a, YOSObject* b);

// Address order as -1/0/1; never truncates on 64-bit.
inline int32_t YOSCompareAddresses(const void* a, const void* b)
{
    const uintptr_t x = reinterpret_cast<uintptr_t>(a);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The count difference of two collections, as the sign-carrying result.
inline int32_t YOSCountDifference(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b);
}

class YOSDataImpl final : public YOSData
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSDataImpl(const void* bytes, uint32_t size, YOSBOOL attached);
    ~YOSDataImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YOSData; }
    YOSBOOL IsAttached() override { return m_bAttached; }
    const uint8_t* GetData() override { return m_pBuffer; }
    uint32_t GetSize() override { return m_nSize; }
    YOSBOOL SetData(const void* bytes, uint32_t size) override;

    // A new object holding the bytes, or null when they could not be allocated.
    static YOSDataImpl* Create(const void* bytes, uint32_t size, YOSBOOL attached);

private:
    bool _Allocate(const void* bytes, uint32_t size);

    uint8_t* m_pBuffer = nullptr;
    uint32_t m_nSize = 0;
    const YOSBOOL m_bAttached;
};

class YOSStringImpl final : public YOSString
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSStringImpl() = default;
    explicit YOSStringImpl(const wchar_t* text);
    YOSStringImpl(const wchar_t* text, size_t length);
    ~YOSStringImpl() override;
    YOSStringImpl(const YOSStringImpl&) = delete;
    YOSStringImpl& operator=(const YOSStringImpl&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YOSString; }

    uint32_t GetLength() override { return static_cast<uint32_t>(m_nLength); }
    YOSBOOL IsEmpty() override { return m_nLength == 0; }
    void Clear() override;
    wchar_t GetAt(uint32_t index) override { return m_pText[index]; }
    void SetAt(uint32_t index, wchar_t ch) override
    {
        m_pText[index] = ch;
        m_bPlain = false;
    }
    const wchar_t* GetBuffer() override { return m_pText; }
    void Assign(wchar_t ch) override;
    void Assign(const wchar_t* text) override;
    void Append(wchar_t ch) override;
    void Append(const wchar_t* text) override;
    YOSBOOL IsEqual(const wchar_t* text) override { return _CompareText(text) == 0; }
    YOSBOOL IsNotEqual(const wchar_t* text) override { return _CompareText(text) != 0; }
    YOSBOOL IsLess(const wchar_t* text) override { return _CompareText(text) < 0; }
    YOSBOOL IsGreater(const wchar_t* text) override { return _CompareText(text) > 0; }
    YOSBOOL IsLessOrEqual(const wchar_t* text) override { return _CompareText(text) <= 0; }
    YOSBOOL IsGreaterOrEqual(const wchar_t* text) override { return _CompareText(text) >= 0; }
    YOSBOOL SubString(uint32_t start, uint32_t count, YOSString** out) override;
    uint32_t FindChar(wchar_t ch, uint32_t start) override;
    uint32_t Find(const wchar_t* text, uint32_t start) override;
    uint32_t ReverseFindChar(wchar_t ch, uint32_t start) override;
    uint32_t ReverseFind(const wchar_t* text, uint32_t start) override;

    // Compare of two core strings' buffers: character codes up to the first
    // 0 character.
    static int32_t CompareTexts(const wchar_t* a, const wchar_t* b)
    {
        for (;; ++a, ++b)
        {
            if (*a != *b)
                return *a < *b ? -1 : 1;
            if (*a == 0)
                return 0;
        }
    }
    // The same for two core strings, faster when neither holds a 0
    // character before its end.
    static int32_t Compare(const YOSStringImpl& a, const YOSStringImpl& b)
    {
        if (!a.m_bPlain || !b.m_bPlain)
            return CompareTexts(a.m_pText, b.m_pText);
        const size_t common = a.m_nLength < b.m_nLength ? a.m_nLength : b.m_nLength;
        const int byText = common != 0 ? std::wmemcmp(a.m_pText, b.m_pText, common) : 0;
        if (byText != 0)
            return byText < 0 ? -1 : 1;
        return a.m_nLength == b.m_nLength ? 0 : (a.m_nLength < b.m_nLength ? -1 : 1);
    }
    // Whether the object is a core string; then its text is at hand without
    // a call through the interface.
    static YOSStringImpl* Of(YOSObject* object)
    {
        // One type information object per class in this module: comparing
        // names would cost more than the call it saves.
        return &typeid(*object) == &typeid(YOSStringImpl) ? static_cast<YOSStringImpl*>(object) : nullptr;
    }
    const wchar_t* Text() const { return m_pText; }

private:
    // Short texts, such as most keys and names, live in the object itself.
    static constexpr size_t kInline = 11;

    int _CompareText(const wchar_t* text) const;
    bool _IsOwnText(const wchar_t* text) const;
    // Room for `length` characters and the final 0, keeping the text; grows
    // at least twofold, as a vector would.
    void _Reserve(size_t length);
    // Replaces the text with `length` characters, none of them 0, that do
    // not lie in this string's own buffer.
    void _Set(const wchar_t* text, size_t length);

    // The characters (0 characters among them only through SetAt and
    // Append) followed by one 0 character.
    wchar_t* m_pText = m_inline;
    size_t m_nLength = 0;
    // Characters that fit before the final 0.
    size_t m_nCapacity = kInline;
    // No 0 character before m_nLength, and one there (SetAt may break both).
    bool m_bPlain = true;
    wchar_t m_inline[kInline + 1] = {};
};

class YOSArrayImpl final : public YOSArray
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSArrayImpl() = default;
    ~YOSArrayImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YOSArray; }
    YOSBOOL IsEmpty() override { return m_elements.empty(); }
    uint32_t GetCount() override { return static_cast<uint32_t>(m_elements.size()); }
    void RemoveAll() override;
    YOSBOOL CreateEnumeration(YOSEnumeration** out) override;
    void Compact() override;
    void SetSize(uint32_t size) override;
    void Add(YOSInterface* element) override;
    void InsertAt(uint32_t index, YOSInterface* element) override;
    void SetAt(uint32_t index, YOSInterface* element) override;
    void RemoveAt(uint32_t index) override;
    YOSBOOL GetAt(uint32_t index, YOSInterface** out) override;

    const std::vector<YOSInterface*>& Elements() const { return m_elements; }

private:
    std::vector<YOSInterface*> m_elements;
};

class YOSListImpl final : public YOSList
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    struct Node
    {
        Node* next;
        Node* prev;
        YOSInterface* element;
    };

    YOSListImpl();
    ~YOSListImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YOSList; }
    YOSBOOL IsEmpty() override { return m_nCount == 0; }
    uint32_t GetCount() override { return m_nCount; }
    void RemoveAll() override;
    YOSBOOL CreateEnumeration(YOSEnumeration** out) override;
    void AddTail(YOSInterface* element) override;
    void AddHead(YOSInterface* element) override;
    YOSBOOL InsertBefore(YOSInterface* existing, YOSInterface* element) override;
    YOSBOOL InsertAfter(YOSInterface* existing, YOSInterface* element) override;
    void Remove(YOSInterface* element) override;
    void RemoveHead() override;
    void RemoveTail() override;
    YOSBOOL GetHead(YOSInterface** out) override;
    YOSBOOL GetTail(YOSInterface** out) override;
    YOSBOOL PopHead(YOSInterface** out) override;
    YOSBOOL PopTail(YOSInterface** out) override;

    Node* Sentinel() { return &m_sentinel; }

private:
    Node* _Find(YOSInterface* element);
    void _LinkBefore(Node* position, YOSInterface* element);
    // Unlinks and frees the node; answers its element with the list's reference.
    YOSInterface* _Unlink(Node* node);

    Node m_sentinel;
    uint32_t m_nCount = 0;
};

// Orders YOSObject pointers by their Compare; two core strings compare
// their texts directly, as their Compare would.
struct YOSObjectLess
{
    bool operator()(YOSObject* a, YOSObject* b) const
    {
        const YOSStringImpl* textA = YOSStringImpl::Of(a);
        const YOSStringImpl* textB = textA != nullptr ? YOSStringImpl::Of(b) : nullptr;
        if (textB != nullptr)
            return YOSStringImpl::Compare(*textA, *textB) < 0;
        return a->Compare(b) < 0;
    }
};

// A key as a map holds or looks for it: the object, and the object again
// when it is a core string, so that two such keys compare without a call.
// The text is read at each compare, as a caller may still change a key.
struct YOSMapKey
{
    YOSObject* object;
    const YOSStringImpl* string;

    explicit YOSMapKey(YOSObject* key) : object(key), string(YOSStringImpl::Of(key)) {}
};

// Orders keys as their Compare does.
struct YOSMapKeyLess
{
    bool operator()(const YOSMapKey& a, const YOSMapKey& b) const
    {
        if (a.string == nullptr || b.string == nullptr)
            return a.object->Compare(b.object) < 0;
        return YOSStringImpl::Compare(*a.string, *b.string) < 0;
    }
};

class YOSMapImpl final : public YOSMap
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    typedef std::map<YOSMapKey, YOSInterface*, YOSMapKeyLess> Tree;

    YOSMapImpl() = default;
    ~YOSMapImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YOSMap; }
    YOSBOOL IsEmpty() override { return m_tree.empty(); }
    uint32_t GetCount() override { return static_cast<uint32_t>(m_tree.size()); }
    void RemoveAll() override;
    YOSBOOL CreateEnumeration(YOSEnumeration** out) override;
    void SetAt(YOSObject* key, YOSInterface* value) override;
    void RemoveKey(YOSObject* key) override;
    YOSBOOL Lookup(YOSObject* key, YOSInterface** out) override;

private:
    void _Erase(Tree::iterator it);

    Tree m_tree;
};

class YOSSetImpl final : public YOSSet
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    typedef std::set<YOSObject*, YOSObjectLess> Tree;

    YOSSetImpl() = default;
    ~YOSSetImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSet; }
    YOSBOOL IsEmpty() override { return m_tree.empty(); }
    uint32_t GetCount() override { return static_cast<uint32_t>(m_tree.size()); }
    void RemoveAll() override;
    YOSBOOL CreateEnumeration(YOSEnumeration** out) override;
    void Add(YOSObject* element) override;
    void AddCollection(YOSCollection* collection) override;
    void Remove(YOSObject* element) override;
    void RemoveCollection(YOSCollection* collection) override;
    YOSBOOL Contains(YOSObject* element) override;
    YOSBOOL ContainsCollection(YOSCollection* collection) override;

private:
    enum class WalkAction
    {
        Add,
        Remove,
        Contains
    };
    YOSBOOL _Walk(YOSCollection* collection, WalkAction action);

    Tree m_tree;
};

class YOSMetadataImpl final : public YOSMetadata
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSMetadataImpl();
    ~YOSMetadataImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YOSMetadata; }
    YOSBOOL IsEmpty() override { return m_pMap->IsEmpty(); }
    uint32_t GetCount() override { return m_pMap->GetCount(); }
    void RemoveAll() override { m_pMap->RemoveAll(); }
    YOSBOOL CreateEnumeration(YOSEnumeration** out) override { return m_pMap->CreateEnumeration(out); }
    void SetValue(const wchar_t* name, YOSObject* value) override;
    void RemoveValue(const wchar_t* name) override;
    YOSBOOL GetValue(const wchar_t* name, YOSObject** out) override;

private:
    explicit YOSMetadataImpl(YOSMap* map) : m_pMap(map) {}

    YOSMap* m_pMap;
};

class YOSObjectFactoryImpl final : public YOSObjectFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateEmptyString(YOSString** out) override;
    YOSBOOL CreateStringFromChar(wchar_t ch, YOSString** out) override;
    YOSBOOL CreateString(const wchar_t* text, YOSString** out) override;
    YOSBOOL GetMacroValue(const wchar_t* text, YOSString** out) override;
    YOSBOOL CreateData(const void* bytes, uint32_t size, YOSBOOL attached, YOSData** out) override;
    YOSBOOL CreateArray(YOSArray** out) override;
    YOSBOOL CreateList(YOSList** out) override;
    YOSBOOL CreateMap(YOSMap** out) override;
    YOSBOOL CreateMetadata(YOSMetadata** out) override;
    YOSBOOL CreateSet(YOSSet** out) override;
    YOSBOOL CreateGuidString(YOSString** out) override;
};

// Hands `object` out through `out` as a YOSObject** / T** and answers 1.
template <class T, class U> inline YOSBOOL YOSHandOut(U* object, T** out)
{
    *out = object;
    return object != nullptr ? 1 : 0;
}
