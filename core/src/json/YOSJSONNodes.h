// The JSON node classes: values, arrays and objects, each carrying a node
// core that counts its references and writes it as text.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSDocumentNode.h"
#include "YOSDocumentText.h"
#include "YOSJSON.h"

typedef YOSStreamWriter<char> YOSJSONOutput;

// Releasing, comparing, cloning and writing whole trees, walked without
// recursion: trees built through the interfaces may nest to any depth.
class YOSJSONTreeWalk;

// Object members, ordered by wide-character code as core strings compare.
typedef std::map<std::wstring, YOSJSONNode*, std::less<>> YOSJSONMembers;

class YOSJSONNodeCoreImpl
{
public:
    YOSJSONNodeCoreImpl(YOSJSONNode* owner, uint32_t kind) : m_pOwner(owner), m_nKind(kind) {}
    virtual ~YOSJSONNodeCoreImpl() = default;
    YOSJSONNodeCoreImpl(const YOSJSONNodeCoreImpl&) = delete;
    YOSJSONNodeCoreImpl& operator=(const YOSJSONNodeCoreImpl&) = delete;

    // Writes the node as JSON text; false when a part cannot be written.
    virtual bool Write(YOSJSONOutput& out, uint32_t level) = 0;

    // The core of a node made by the core's JSON factory; null otherwise.
    static YOSJSONNodeCoreImpl* From(YOSInterface* node);

    YOSJSONNode* Owner() const { return m_pOwner; }
    uint32_t Kind() const { return m_nKind; }

protected:
    // Calls `visit` with every node this container holds directly.
    virtual void _VisitChildren(const std::function<void(YOSJSONNode*)>&) {}
    virtual bool _HasChildren() { return false; }
    // False, and logged, when `node` is this container or holds it: such a
    // tree would live for ever, and walking it would never end.
    bool _MayHold(YOSJSONNode* node);

    int32_t m_nRefCount = 1;

private:
    friend class YOSJSONTreeWalk;

// Object members, ordered by wide-character code as core strings compare.
typedef std::map<std::wstring, YOSJSONNode*, std::less<>> YOSJSONMembers;

    YOSJSONNode* const m_pOwner;
    const uint32_t m_nKind;
};

template <class Interface>
using YOSJSONNodeBase = YOSDocumentNodeBase<Interface, YOSJSONNode, YOSJSONNodeCoreImpl, YOS_JSON_NODE_CORE>;

class YOSJSONValueImpl final : public YOSJSONNodeBase<YOSJSONValue>
{
public:
    // Every kind but strings; the payload bits as the kind stores them.
    YOSJSONValueImpl(uint32_t valueType, uint64_t payload);
    explicit YOSJSONValueImpl(const wchar_t* text);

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

    bool Write(YOSJSONOutput& out, uint32_t level) override;

    const std::wstring& Text() const { return m_text; }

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

    const uint32_t m_nValueType;
    uint64_t m_nPayload = 0;
    std::wstring m_text;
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

    bool Write(YOSJSONOutput& out, uint32_t level) override;

protected:
    void _VisitChildren(const std::function<void(YOSJSONNode*)>& visit) override;
    bool _HasChildren() override { return !m_items.empty(); }

private:
    friend class YOSJSONTreeWalk;

// Object members, ordered by wide-character code as core strings compare.
typedef std::map<std::wstring, YOSJSONNode*, std::less<>> YOSJSONMembers;

    YOSBOOL _Insert(YOSJSONNode* node, YOSJSONNode* reference, size_t offset);

    std::vector<YOSJSONNode*> m_items;
};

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

    bool Write(YOSJSONOutput& out, uint32_t level) override;

protected:
    void _VisitChildren(const std::function<void(YOSJSONNode*)>& visit) override;
    bool _HasChildren() override { return !m_members.empty(); }

private:
    friend class YOSJSONTreeWalk;

// Object members, ordered by wide-character code as core strings compare.
typedef std::map<std::wstring, YOSJSONNode*, std::less<>> YOSJSONMembers;

    YOSJSONMembers m_members;
};
