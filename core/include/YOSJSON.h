// The JSON value model, its parser and writer.
//
// Nodes are value objects: plain counts, no locks, one tree used by one
// thread at a time. The factory counts atomically and, like its one
// serializer, serves every thread. Nodes have no parent link: a node may sit
// in several containers, but never inside itself.
#pragma once

#include "YOSObject.h"

class YOSIO;
class YOSJSONValue;
class YOSJSONObject;
class YOSJSONArray;
class YOSJSONSerializer;

// Node kinds (YOSJSONNode::GetNodeType).
constexpr uint32_t YOS_JSON_VALUE_NODE = 1;
constexpr uint32_t YOS_JSON_OBJECT_NODE = 2;
constexpr uint32_t YOS_JSON_ARRAY_NODE = 3;

// Value kinds (YOSJSONValue::GetValueType).
constexpr uint32_t YOS_JSON_NULL = 1;
constexpr uint32_t YOS_JSON_BOOL = 2;
constexpr uint32_t YOS_JSON_INT = 3;
constexpr uint32_t YOS_JSON_UINT = 4;
constexpr uint32_t YOS_JSON_INT64 = 5;
constexpr uint32_t YOS_JSON_UINT64 = 6;
constexpr uint32_t YOS_JSON_DOUBLE = 7;
constexpr uint32_t YOS_JSON_STRING = 8;

class YOSJSONNode : public YOSObject
{
public:
    virtual uint32_t GetNodeType() = 0;
};

// A scalar. The number and boolean getters read the payload as asked without
// looking at the kind: ask GetValueType first.
class YOSJSONValue : public YOSJSONNode
{
public:
    virtual uint32_t GetValueType() = 0;
    virtual YOSBOOL GetBool() = 0;
    virtual int32_t GetInt() = 0;
    virtual uint32_t GetUInt() = 0;
    virtual int64_t GetInt64() = 0;
    virtual uint64_t GetUInt64() = 0;
    virtual double GetDouble() = 0;
    // A new copy of the text; 0 and null for any other kind.
    virtual YOSBOOL GetString(YOSString** out) = 0;
};

// Items are found by identity. Adding a node that is this array or holds it
// is refused (logged; nothing changes).
class YOSJSONArray : public YOSJSONNode
{
public:
    virtual YOSBOOL HasItems() = 0;
    virtual YOSBOOL GetItems(YOSList** out) = 0;
    virtual void Add(YOSJSONNode* node) = 0;
    // 0 and no change when the reference node is not an item.
    virtual YOSBOOL InsertBefore(YOSJSONNode* node, YOSJSONNode* reference) = 0;
    virtual YOSBOOL InsertAfter(YOSJSONNode* node, YOSJSONNode* reference) = 0;
    // Removes the first item that is the node.
    virtual void Remove(YOSJSONNode* node) = 0;
    virtual void RemoveAll() = 0;
};

// Members ordered by name in wide-character code order, one per name.
class YOSJSONObject : public YOSJSONNode
{
public:
    virtual YOSBOOL HasMembers() = 0;
    virtual YOSBOOL GetNames(YOSList** out) = 0;
    // The member's node WITHOUT a reference: the object keeps it alive.
    virtual YOSBOOL GetMember(const wchar_t* name, YOSJSONNode** out) = 0;
    // Replaces a member of that name. A null node stores the name without a
    // value (writing the object then fails). A node that is this object or
    // holds it is refused (logged; nothing changes).
    virtual void SetMember(const wchar_t* name, YOSJSONNode* node) = 0;
    virtual void RemoveMember(const wchar_t* name) = 0;
    virtual void RemoveAll() = 0;
};

// Receives the events of one read. Member names arrive as OnString right
// after OnStartObject or after the previous member's value.
class YOSJSONParserCallback
{
public:
    virtual ~YOSJSONParserCallback() {}
    virtual void OnNull() = 0;
    virtual void OnBool(YOSBOOL value) = 0;
    virtual void OnInt(int32_t value) = 0;
    virtual void OnUInt(uint32_t value) = 0;
    virtual void OnInt64(int64_t value) = 0;
    virtual void OnUInt64(uint64_t value) = 0;
    virtual void OnDouble(double value) = 0;
    virtual void OnString(const wchar_t* text) = 0;
    virtual void OnStartObject() = 0;
    virtual void OnEndObject() = 0;
    virtual void OnStartArray() = 0;
    virtual void OnEndArray() = 0;
};

// Not counted (Retain and Release answer 1); keeps nothing between calls, so
// any thread may use it.
class YOSJSONSerializer : public YOSInterface
{
public:
    // Reads one object or array from the stream's position; 1 when the whole
    // text was read without error. Errors are logged; events delivered before
    // an error stay delivered. Strings must be valid UTF-8, and arrays and
    // objects nest at most 512 deep.
    virtual YOSBOOL Parse(YOSIO* stream, YOSJSONParserCallback* callback) = 0;
    // The tree of Parse; on failure *out is left as it was.
    virtual YOSBOOL Load(YOSIO* stream, YOSJSONNode** out) = 0;
    // Compact text with tabs before nested containers; members in name order,
    // doubles in their shortest exact form. 0 when a write fails, a member has
    // no value or a double is not finite (the stream then holds a partial
    // text).
    virtual YOSBOOL Save(YOSJSONNode* node, YOSIO* stream) = 0;
};

class YOSJSONFactory : public YOSInterface
{
public:
    // The factory's one serializer.
    virtual YOSBOOL CreateSerializer(YOSJSONSerializer** out) = 0;
    virtual YOSBOOL CreateNull(YOSJSONValue** out) = 0;
    // The byte is kept as given (any non-zero value is true).
    virtual YOSBOOL CreateBool(YOSBOOL value, YOSJSONValue** out) = 0;
    virtual YOSBOOL CreateInt(int32_t value, YOSJSONValue** out) = 0;
    virtual YOSBOOL CreateUInt(uint32_t value, YOSJSONValue** out) = 0;
    virtual YOSBOOL CreateInt64(int64_t value, YOSJSONValue** out) = 0;
    virtual YOSBOOL CreateUInt64(uint64_t value, YOSJSONValue** out) = 0;
    virtual YOSBOOL CreateDouble(double value, YOSJSONValue** out) = 0;
    virtual YOSBOOL CreateString(const wchar_t* text, YOSJSONValue** out) = 0;
    virtual YOSBOOL CreateObject(YOSJSONObject** out) = 0;
    virtual YOSBOOL CreateArray(YOSJSONArray** out) = 0;
};
