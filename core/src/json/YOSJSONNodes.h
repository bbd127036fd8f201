// The JSON node classes: values, arrays and objects, each carrying a node
// core that counts its references. A loaded tree's nodes, texts and lists lie
// in the region of its load (YOSDocumentArena); nodes made through the
// factory, and lists that change after the load, on the heap.
#pragma once

#include <cstring>
#include <typeinfo>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSDocumentArena.h"
#include "YOSDocumentNode.h"
#include "YOSDocumentText.h"
#include "YOSJSON.h"

// Collects JSON text in a buffer of its own and hands it to a stream in
// large writes: writers ask for room and fill it in place. The first failed
// or empty write makes every later one fail too.
class YOSJSONOutput
{
public:
    // The most room one request may ask for.
    static constexpr size_t kMostRoom = 4096;

    explicit YOSJSONOutput(YOSIO* stream);
    YOSJSONOutput(const YOSJSONOutput&) = delete;
    YOSJSONOutput& operator=(const YOSJSONOutput&) = delete;

    // Room for `count` (at most kMostRoom) bytes at the address returned;
    // Commit takes what was written there.
    char* Room(size_t count)
    {
        if (count > static_cast<size_t>(m_pEnd - m_pNext))
            Flush();
        return m_pNext;
    }
    void Commit(char* end) { m_pNext = end; }
    void Put(char c)
    {
        *Room(1) = c;
        ++m_pNext;
    }
    void Append(const char* bytes, size_t count);
    // Writes everything collected; false once any write has failed.
    bool Flush();

private:
    static constexpr size_t kChunk = 64 * 1024;

    YOSIO* m_pStream;
    std::vector<char> m_buffer;
    char* m_pNext;
    char* m_pEnd;
    bool m_bOk = true;
};

// Releasing, comparing, cloning and writing whole trees, walked without
// recursion: trees built through the interfaces may nest to any depth.
class YOSJSONTreeWalk;
class YOSJSONTreeBuilder;

// The children of a container in one array: lent by the region while a
// loaded container keeps the children it was loaded with, then the
// container's own.
template <class Entry> class YOSNodeList
{
public:
    YOSNodeList() = default;
    ~YOSNodeList() { _FreeOwn(); }
    YOSNodeList(const YOSNodeList&) = delete;
    YOSNodeList& operator=(const YOSNodeList&) = delete;

    void Lend(Entry* entries, size_t count)
    {
        _FreeOwn();
        m_pData = entries;
        m_nCount = static_cast<uint32_t>(count);
        m_nCapacity = 0;
    }
    size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    Entry* begin() const { return m_pData; }
    Entry* end() const { return m_pData + m_nCount; }
    Entry& operator[](size_t index) const { return m_pData[index]; }
    void insert(size_t at, const Entry& entry)
    {
        _Room(m_nCount + 1);
        std::memmove(static_cast<void*>(m_pData + at + 1), m_pData + at, (m_nCount - at) * sizeof(Entry));
        m_pData[at] = entry;
        ++m_nCount;
    }
    void push_back(const Entry& entry) { insert(m_nCount, entry); }
    void erase(size_t at)
    {
        std::memmove(static_cast<void*>(m_pData + at), m_pData + at + 1, (m_nCount - at - 1) * sizeof(Entry));
        --m_nCount;
    }
    void clear()
    {
        _FreeOwn();
        m_pData = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

private:
    void _Room(size_t count)
    {
        if (count <= m_nCapacity)
            return;
        size_t capacity = m_nCapacity != 0 ? 2 * size_t(m_nCapacity) : 4;
        if (capacity < count)
            capacity = count;
        Entry* entries = new Entry[capacity];
        if (m_nCount != 0)
            std::memcpy(static_cast<void*>(entries), m_pData, m_nCount * sizeof(Entry));
        _FreeOwn();
        m_pData = entries;
        m_nCapacity = static_cast<uint32_t>(capacity);
    }
    void _FreeOwn()
    {
        if (m_nCapacity != 0)
            delete[] m_pData;
    }

    Entry* m_pData = nullptr;
    uint32_t m_nCount = 0;
    // 0 while the entries are lent (or there are none).
    uint32_t m_nCapacity = 0;
};

// A member of an object: its name (the object's own copy, or a text of the
// region its object was loaded into) and its value, null for none.
struct YOSJSONMember
{
    const YOSNodeText* name;
    YOSJSONNode* value;
};

class YOSJSONNodeCoreImpl
{
public:
    YOSJSONNodeCoreImpl(YOSJSONNode*, uint32_t kind) : m_nKind(static_cast<uint8_t>(kind)) {}
    YOSJSONNodeCoreImpl(const YOSJSONNodeCoreImpl&) = delete;
    YOSJSONNodeCoreImpl& operator=(const YOSJSONNodeCoreImpl&) = delete;

    // The core of a node made by the core's JSON factory; null otherwise.
    static YOSJSONNodeCoreImpl* From(YOSInterface* node);
    // The same for a node known to be a JSON node, mostly without a call.
    static YOSJSONNodeCoreImpl* Of(YOSJSONNode* node);

    YOSJSONNode* Owner();
    uint32_t Kind() const { return m_nKind; }

protected:
    ~YOSJSONNodeCoreImpl() = default;

    // Destroys the node as its kind and place want: the last release.
    void _Free();
    // False, and logged, when `node` is this container or holds it: such a
    // tree would live for ever, and walking it would never end.
    bool _MayHold(YOSJSONNode* node);

    int32_t m_nRefCount = 1;
    const uint8_t m_nKind;
    // Values: their kind.
    uint8_t m_nValueType = 0;
    // Made by a load, in its region.
    bool m_bInRegion = false;

private:
    friend class YOSJSONTreeWalk;
    friend class YOSJSONTreeBuilder;
};

template <class Interface>
using YOSJSONNodeBase = YOSDocumentNodeBase<Interface, YOSJSONNode, YOSJSONNodeCoreImpl, YOS_JSON_NODE_CORE>;

class YOSJSONValueImpl final : public YOSJSONNodeBase<YOSJSONValue>
{
public:
    // Every kind but strings; the payload bits as the kind stores them.
    YOSJSONValueImpl(uint32_t valueType, uint64_t payload);
    // A string; the node frees the text when it is its own.
    explicit YOSJSONValueImpl(const YOSNodeText* text);
    ~YOSJSONValueImpl() override;

    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    uint32_t GetValueType() override { return m_nValueType; }
    YOSBOOL GetBool() override { return _Payload<YOSBOOL>(); }
    int32_t GetInt() override { return _Payload<int32_t>(); }
    uint32_t GetUInt() override { return _Payload<uint32_t>(); }
    int64_t GetInt64() override { return _Payload<int64_t>(); }
    uint64_t GetUInt64() override { return _Payload<uint64_t>(); }
    double GetDouble() override { return _Payload<double>(); }
    YOSBOOL GetString(YOSString** out) override;

    // Writes the value as JSON text; false when it cannot be written.
    bool Write(YOSJSONOutput& out);

    // The payload bits of a number or boolean, as its kind keeps them.
    template <class T> static uint64_t PayloadOf(T value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(T));
        return bits;
    }

private:
    template <class T> T _Payload() const
    {
        T value;
        std::memcpy(&value, &m_nPayload, sizeof(T));
        return value;
    }

    union
    {
        uint64_t m_nPayload;
        const YOSNodeText* m_pText;
    };
};

class YOSJSONArrayImpl final : public YOSJSONNodeBase<YOSJSONArray>
{
public:
    YOSJSONArrayImpl() : YOSJSONNodeBase<YOSJSONArray>(YOS_JSON_ARRAY_NODE) {}
    ~YOSJSONArrayImpl() override;

    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    YOSBOOL HasItems() override { return !m_items.empty(); }
    YOSBOOL GetItems(YOSList** out) override;
    void Add(YOSJSONNode* node) override;
    YOSBOOL InsertBefore(YOSJSONNode* node, YOSJSONNode* reference) override;
    YOSBOOL InsertAfter(YOSJSONNode* node, YOSJSONNode* reference) override;
    void Remove(YOSJSONNode* node) override;
    void RemoveAll() override;

private:
    friend class YOSJSONTreeWalk;
    friend class YOSJSONTreeBuilder;

    YOSBOOL _Insert(YOSJSONNode* node, YOSJSONNode* reference, size_t offset);

    YOSNodeList<YOSJSONNode*> m_items;
};

// Members sorted by name in wide-character code order, one per name.
class YOSJSONObjectImpl final : public YOSJSONNodeBase<YOSJSONObject>
{
public:
    YOSJSONObjectImpl() : YOSJSONNodeBase<YOSJSONObject>(YOS_JSON_OBJECT_NODE) {}
    ~YOSJSONObjectImpl() override;

    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    YOSBOOL HasMembers() override { return !m_members.empty(); }
    YOSBOOL GetNames(YOSList** out) override;
    YOSBOOL GetMember(const wchar_t* name, YOSJSONNode** out) override;
    void SetMember(const wchar_t* name, YOSJSONNode* node) override;
    void RemoveMember(const wchar_t* name) override;
    void RemoveAll() override;

private:
    friend class YOSJSONTreeWalk;
    friend class YOSJSONTreeBuilder;

    // The first member whose name is not before `name`; found tells whether
    // its name is `name`.
    size_t _Find(const wchar_t* name, bool& found) const;

    YOSNodeList<YOSJSONMember> m_members;
};

// Writes a tree as JSON text; false when a part cannot be written.
bool YOSJSONWrite(YOSJSONNodeCoreImpl* root, YOSJSONOutput& out);
// Releases each node of the list (null ones skipped) without recursing into
// the trees that go with them.
void YOSJSONReleaseAll(std::vector<YOSJSONNode*>& nodes);
