// JSON values, arrays and objects, and their text form.
#include "YOSJSONNodes.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "YOSValueObjects.h"

namespace
{
// Tabs before a nested container grow with each array item; beyond this
// many they would only make large arrays grow quadratically.
constexpr uint32_t kYOSJSONMaxTabs = 16;

// The node a clone answers, taking over the clone's reference; null (and the
// clone released) when the clone is no JSON node.
YOSJSONNode* YOSJSONCloneOf(YOSJSONNode* node, bool& ok)
{
    YOSObject* copy = nullptr;
    if (node == nullptr)
        return nullptr;
    if (!node->Clone(&copy) || copy == nullptr)
    {
        ok = false;
        return nullptr;
    }
    YOSJSONNode* result = nullptr;
    if (!copy->QueryInterface(IID_YOSJSONNode, reinterpret_cast<void**>(&result)))
        ok = false;
    copy->Release();
    return result;
}

// Steps 1 and 2 of Compare, then the other node's class: null, with `result`
// set, when those decide.
template <class T> T* YOSJSONComparable(YOSObject* self, YOSObject* other, int32_t& result)
{
    if (YOSComparePrologue(self, other, result))
        return nullptr;
    YOSJSONNodeCoreImpl* core = YOSJSONNodeCoreImpl::From(other);
    if (core == nullptr)
    {
        result = YOSCompareAddresses(self, other);
        return nullptr;
    }
    return static_cast<T*>(core);
}

template <class T> int32_t YOSJSONOrder(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

void YOSJSONPut(YOSJSONOutput& out, const char* text)
{
    out.Buffer().append(text);
}

void YOSJSONTabs(YOSJSONOutput& out, uint32_t level)
{
    out.Buffer().append(level < kYOSJSONMaxTabs ? level : kYOSJSONMaxTabs, '\t');
}

// A quoted string: quotation marks, reverse solidi and control characters
// escaped, everything else as UTF-8.
void YOSJSONQuoted(YOSJSONOutput& out, const std::wstring& text)
{
    std::string& buffer = out.Buffer();
    buffer.push_back('"');
    for (wchar_t ch : text)
    {
        switch (ch)
        {
        case L'"':
            buffer += "\\\"";
            break;
        case L'\\':
            buffer += "\\\\";
            break;
        case L'\b':
            buffer += "\\b";
            break;
        case L'\f':
            buffer += "\\f";
            break;
        case L'\n':
            buffer += "\\n";
            break;
        case L'\r':
            buffer += "\\r";
            break;
        case L'\t':
            buffer += "\\t";
            break;
        default:
            if (static_cast<uint32_t>(ch) < 0x20)
            {
                static const char kHex[] = "0123456789abcdef";
                buffer += "\\u00";
                buffer.push_back(kHex[(ch >> 4) & 0xF]);
                buffer.push_back(kHex[ch & 0xF]);
            }
            else
                YOSAppendUTF8(buffer, ch);
            break;
        }
    }
    buffer.push_back('"');
}

template <class T> void YOSJSONInteger(YOSJSONOutput& out, T value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    out.Buffer().append(text, result.ptr);
}

// The shortest text that reads back as the same double, in the C locale's
// form, always with a point or an exponent so that it reads back as a double.
bool YOSJSONDouble(YOSJSONOutput& out, double value)
{
    if (!std::isfinite(value))
        return false;
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    if (result.ec != std::errc())
        return false;
    std::string& buffer = out.Buffer();
    buffer.append(text, result.ptr);
    bool marked = false;
    for (const char* p = text; p != result.ptr; ++p)
        if (*p == '.' || *p == 'e' || *p == 'E')
            marked = true;
    if (!marked)
        buffer += ".0";
    return true;
}
} // namespace

class YOSJSONTreeWalk
{
public:
    // Releases every node of the list; a container that goes with its
    // release hands its children to the list first.
    static void ReleaseAll(std::vector<YOSJSONNode*>& nodes)
    {
        while (!nodes.empty())
        {
            YOSJSONNode* node = nodes.back();
            nodes.pop_back();
            if (node == nullptr)
                continue;
            YOSJSONNodeCoreImpl* core = _ContainerCore(node);
            if (core != nullptr && core->m_nRefCount == 1)
            {
                if (core->Kind() == YOS_JSON_ARRAY_NODE)
                {
                    std::vector<YOSJSONNode*>& items = static_cast<YOSJSONArrayImpl*>(core)->m_items;
                    nodes.insert(nodes.end(), items.begin(), items.end());
                    items.clear();
                }
                else
                {
                    YOSJSONMembers& members = static_cast<YOSJSONObjectImpl*>(core)->m_members;
                    for (const auto& member : members)
                        nodes.push_back(member.second);
                    members.clear();
                }
            }
            node->Release();
        }
    }

    // Compare of this container with another object, in the steps and the
    // order of comparing container by container, child after child.
    static int32_t Compare(YOSJSONNodeCoreImpl* self, YOSObject* other)
    {
        std::vector<Pair> pending;
        int32_t result = _CompareOwn(self->Owner(), other, pending);
        while (result == 0 && !pending.empty())
        {
            const Pair pair = pending.back();
            pending.pop_back();
            if (pair.nameA != nullptr)
            {
                const int byName = pair.nameA->compare(*pair.nameB);
                if (byName != 0)
                    return byName < 0 ? -1 : 1;
            }
            if (pair.a == nullptr || pair.b == nullptr)
                result = YOSCompareAddresses(pair.a, pair.b);
            else
                result = _CompareOwn(pair.a, pair.b, pending);
        }
        return result;
    }

    // A deep copy of this container; null and 0 when a node in it cannot be
    // cloned.
    static YOSBOOL Clone(YOSJSONNodeCoreImpl* self, YOSObject** out)
    {
        if (out == nullptr)
            return 0;
        YOSJSONNodeCoreImpl* copy = _EmptyLike(self);
        std::vector<std::pair<YOSJSONNodeCoreImpl*, YOSJSONNodeCoreImpl*>> pending(1, {self, copy});
        bool ok = true;
        // The copy of one child; a container is made empty and filled later.
        auto copyOf = [&](YOSJSONNode* node) -> YOSJSONNode* {
            YOSJSONNodeCoreImpl* core = node != nullptr ? _ContainerCore(node) : nullptr;
            if (core == nullptr)
                return YOSJSONCloneOf(node, ok);
            YOSJSONNodeCoreImpl* made = _EmptyLike(core);
            pending.emplace_back(core, made);
            return made->Owner();
        };
        while (ok && !pending.empty())
        {
            const std::pair<YOSJSONNodeCoreImpl*, YOSJSONNodeCoreImpl*> next = pending.back();
            pending.pop_back();
            if (next.first->Kind() == YOS_JSON_ARRAY_NODE)
            {
                std::vector<YOSJSONNode*>& items = static_cast<YOSJSONArrayImpl*>(next.second)->m_items;
                for (YOSJSONNode* item : static_cast<YOSJSONArrayImpl*>(next.first)->m_items)
                {
                    YOSJSONNode* itemCopy = copyOf(item);
                    if (!ok)
                        break;
                    items.push_back(itemCopy);
                }
            }
            else
            {
                YOSJSONMembers& members = static_cast<YOSJSONObjectImpl*>(next.second)->m_members;
                for (const auto& member : static_cast<YOSJSONObjectImpl*>(next.first)->m_members)
                {
                    YOSJSONNode* valueCopy = copyOf(member.second);
                    if (!ok)
                        break;
                    members.emplace(member.first, valueCopy);
                }
            }
        }
        if (!ok)
        {
            copy->Owner()->Release();
            *out = nullptr;
            return 0;
        }
        *out = copy->Owner();
        return 1;
    }

    // Writes this container: each array item one tab level deeper than the
    // one before it, object members at their object's level.
    static bool Write(YOSJSONNodeCoreImpl* self, YOSJSONOutput& out, uint32_t level)
    {
        struct Open
        {
            YOSJSONNodeCoreImpl* container;
            size_t index;
            YOSJSONMembers::const_iterator member;
            uint32_t level;
        };
        std::vector<Open> open;
        auto enter = [&](YOSJSONNodeCoreImpl* node, uint32_t at) {
            if (node->Kind() == YOS_JSON_VALUE_NODE)
                return node->Write(out, at);
            const bool array = node->Kind() == YOS_JSON_ARRAY_NODE;
            YOSJSONTabs(out, at);
            YOSJSONPut(out, array ? "[" : "{");
            YOSJSONMembers::const_iterator first;
            if (!array)
                first = static_cast<YOSJSONObjectImpl*>(node)->m_members.cbegin();
            open.push_back({node, 0, first, at});
            return true;
        };
        bool ok = enter(self, level);
        while (ok && !open.empty())
        {
            Open& top = open.back();
            const size_t index = top.index++;
            const uint32_t at = top.level;
            YOSJSONNode* child = nullptr;
            if (top.container->Kind() == YOS_JSON_ARRAY_NODE)
            {
                const std::vector<YOSJSONNode*>& items = static_cast<YOSJSONArrayImpl*>(top.container)->m_items;
                if (index == items.size())
                {
                    YOSJSONPut(out, "]");
                    open.pop_back();
                    continue;
                }
                if (index != 0)
                    YOSJSONPut(out, ",");
                child = items[index];
                YOSJSONNodeCoreImpl* item = YOSJSONNodeCoreImpl::From(child);
                ok = item != nullptr && enter(item, at + static_cast<uint32_t>(index));
            }
            else
            {
                if (top.member == static_cast<YOSJSONObjectImpl*>(top.container)->m_members.cend())
                {
                    YOSJSONPut(out, "}");
                    open.pop_back();
                    continue;
                }
                if (index != 0)
                    YOSJSONPut(out, ",");
                YOSJSONQuoted(out, top.member->first);
                YOSJSONPut(out, ":");
                child = top.member->second;
                ++top.member;
                YOSJSONNodeCoreImpl* value = YOSJSONNodeCoreImpl::From(child);
                ok = value != nullptr && enter(value, at);
            }
            out.MaybeFlush();
        }
        // A part that cannot be written ends the list it stands in, and
        // every list around it.
        for (auto it = open.crbegin(); it != open.crend(); ++it)
            YOSJSONPut(out, it->container->Kind() == YOS_JSON_ARRAY_NODE ? "]" : "}");
        return ok;
    }

private:
    // Two nodes waiting to be compared, after their member names when they
    // are the values of two object members.
    struct Pair
    {
        YOSJSONNode* a;
        YOSObject* b;
        const std::wstring* nameA;
        const std::wstring* nameB;
    };

    // The core of one of this file's arrays or objects; null for a value or
    // a node made elsewhere.
    static YOSJSONNodeCoreImpl* _ContainerCore(YOSJSONNode* node)
    {
        if (node->GetNodeType() == YOS_JSON_VALUE_NODE)
            return nullptr;
        YOSJSONNodeCoreImpl* core = YOSJSONNodeCoreImpl::From(node);
        return core != nullptr && core->Kind() != YOS_JSON_VALUE_NODE ? core : nullptr;
    }

    static YOSJSONNodeCoreImpl* _EmptyLike(YOSJSONNodeCoreImpl* container)
    {
        if (container->Kind() == YOS_JSON_ARRAY_NODE)
            return new YOSJSONArrayImpl();
        return new YOSJSONObjectImpl();
    }

    // Compares what a node holds itself (values whole) and queues the
    // children of two containers, first child last.
    static int32_t _CompareOwn(YOSJSONNode* node, YOSObject* other, std::vector<Pair>& pending)
    {
        YOSJSONNodeCoreImpl* core = _ContainerCore(node);
        if (core == nullptr)
            return node->Compare(other);
        int32_t result = 0;
        if (core->Kind() == YOS_JSON_ARRAY_NODE)
        {
            YOSJSONArrayImpl* array = YOSJSONComparable<YOSJSONArrayImpl>(node, other, result);
            if (array == nullptr)
                return result;
            const std::vector<YOSJSONNode*>& mine = static_cast<YOSJSONArrayImpl*>(core)->m_items;
            const std::vector<YOSJSONNode*>& theirs = array->m_items;
            if (mine.size() != theirs.size())
                return YOSCountDifference(static_cast<uint32_t>(mine.size()), static_cast<uint32_t>(theirs.size()));
            for (size_t i = mine.size(); i > 0; --i)
                pending.push_back({mine[i - 1], theirs[i - 1], nullptr, nullptr});
            return 0;
        }
        YOSJSONObjectImpl* object = YOSJSONComparable<YOSJSONObjectImpl>(node, other, result);
        if (object == nullptr)
            return result;
        const YOSJSONMembers& mine = static_cast<YOSJSONObjectImpl*>(core)->m_members;
        const YOSJSONMembers& theirs = object->m_members;
        if (mine.size() != theirs.size())
            return YOSCountDifference(static_cast<uint32_t>(mine.size()), static_cast<uint32_t>(theirs.size()));
        for (auto a = mine.crbegin(), b = theirs.crbegin(); a != mine.crend(); ++a, ++b)
            pending.push_back({a->second, b->second, &a->first, &b->first});
        return 0;
    }
};

// ---- node core

YOSJSONNodeCoreImpl* YOSJSONNodeCoreImpl::From(YOSInterface* node)
{
    return YOSDocumentCoreOf<YOSJSONNodeCoreImpl>(node, YOS_JSON_NODE_CORE);
}

bool YOSJSONNodeCoreImpl::_MayHold(YOSJSONNode* node)
{
    YOSJSONNodeCoreImpl* core = From(node);
    if (core == nullptr || core->m_nKind == YOS_JSON_VALUE_NODE)
        return true;
    bool holdsThis = core == this;
    if (!holdsThis && !core->_HasChildren())
        return true;
    std::vector<YOSJSONNodeCoreImpl*> pending(1, core);
    std::unordered_set<YOSJSONNodeCoreImpl*> seen(pending.begin(), pending.end());
    while (!holdsThis && !pending.empty())
    {
        YOSJSONNodeCoreImpl* container = pending.back();
        pending.pop_back();
        container->_VisitChildren([&](YOSJSONNode* child) {
            YOSJSONNodeCoreImpl* childCore = From(child);
            if (childCore == nullptr || childCore->m_nKind == YOS_JSON_VALUE_NODE)
                return;
            if (childCore == this)
                holdsThis = true;
            else if (seen.insert(childCore).second)
                pending.push_back(childCore);
        });
    }
    if (holdsThis)
        YOS_LOG(YOS_LOG_ERROR, m_pOwner, L"A JSON container cannot hold itself: the node is not added");
    return !holdsThis;
}

// ---- value

YOSJSONValueImpl::YOSJSONValueImpl(uint32_t valueType, uint64_t payload)
    : YOSJSONNodeBase<YOSJSONValue>(YOS_JSON_VALUE_NODE), m_nValueType(valueType), m_nPayload(payload)
{
}

YOSJSONValueImpl::YOSJSONValueImpl(const wchar_t* text)
    : YOSJSONNodeBase<YOSJSONValue>(YOS_JSON_VALUE_NODE), m_nValueType(YOS_JSON_STRING),
      m_text(text != nullptr ? text : L"")
{
}

YOSBOOL YOSJSONValueImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    if (m_nValueType < YOS_JSON_NULL || m_nValueType > YOS_JSON_STRING)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Invalid json object value type");
        *out = nullptr;
        return 0;
    }
    if (m_nValueType == YOS_JSON_STRING)
        *out = new YOSJSONValueImpl(m_text.c_str());
    else
        *out = new YOSJSONValueImpl(m_nValueType, m_nPayload);
    return 1;
}

int32_t YOSJSONValueImpl::Compare(YOSObject* other)
{
    int32_t result = 0;
    YOSJSONValueImpl* value = YOSJSONComparable<YOSJSONValueImpl>(this, other, result);
    if (value == nullptr)
        return result;
    if (value->m_nValueType != m_nValueType)
        return YOSCompareAddresses(static_cast<YOSObject*>(this), other);
    switch (m_nValueType)
    {
    case YOS_JSON_NULL:
        return 0;
    case YOS_JSON_BOOL:
        return static_cast<int32_t>(GetBool()) - static_cast<int32_t>(value->GetBool());
    case YOS_JSON_INT:
        return YOSJSONOrder(GetInt(), value->GetInt());
    case YOS_JSON_UINT:
        return YOSJSONOrder(GetUInt(), value->GetUInt());
    case YOS_JSON_INT64:
        return YOSJSONOrder(GetInt64(), value->GetInt64());
    case YOS_JSON_UINT64:
        return YOSJSONOrder(GetUInt64(), value->GetUInt64());
    case YOS_JSON_DOUBLE:
    {
        // NaN orders after every number and equals another NaN.
        const double a = GetDouble();
        const double b = value->GetDouble();
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? 1 : -1);
        return YOSJSONOrder(a, b);
    }
    case YOS_JSON_STRING:
    {
        const int byText = m_text.compare(value->m_text);
        return byText < 0 ? -1 : (byText > 0 ? 1 : 0);
    }
    default:
        YOS_LOG(YOS_LOG_ERROR, this, L"Invalid json object value type");
        return 0;
    }
}

YOSBOOL YOSJSONValueImpl::GetString(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_nValueType != YOS_JSON_STRING)
        return 0;
    return g_pYOSObjectFactory->CreateString(m_text.c_str(), out) && *out != nullptr ? 1 : 0;
}

bool YOSJSONValueImpl::Write(YOSJSONOutput& out, uint32_t)
{
    switch (m_nValueType)
    {
    case YOS_JSON_NULL:
        YOSJSONPut(out, "null");
        return true;
    case YOS_JSON_BOOL:
        YOSJSONPut(out, GetBool() != 0 ? "true" : "false");
        return true;
    case YOS_JSON_INT:
        YOSJSONInteger(out, GetInt());
        return true;
    case YOS_JSON_UINT:
        YOSJSONInteger(out, GetUInt());
        return true;
    case YOS_JSON_INT64:
        YOSJSONInteger(out, GetInt64());
        return true;
    case YOS_JSON_UINT64:
        YOSJSONInteger(out, GetUInt64());
        return true;
    case YOS_JSON_DOUBLE:
        return YOSJSONDouble(out, GetDouble());
    case YOS_JSON_STRING:
        YOSJSONQuoted(out, m_text);
        return true;
    default:
        return false;
    }
}

// ---- array

YOSJSONArrayImpl::~YOSJSONArrayImpl()
{
    RemoveAll();
}

YOSBOOL YOSJSONArrayImpl::Clone(YOSObject** out)
{
    return YOSJSONTreeWalk::Clone(this, out);
}

int32_t YOSJSONArrayImpl::Compare(YOSObject* other)
{
    return YOSJSONTreeWalk::Compare(this, other);
}

YOSBOOL YOSJSONArrayImpl::GetItems(YOSList** out)
{
    if (out == nullptr)
        return 0;
    if (!g_pYOSObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (YOSJSONNode* item : m_items)
        (*out)->AddTail(item);
    return 1;
}

void YOSJSONArrayImpl::Add(YOSJSONNode* node)
{
    if (node == nullptr || !_MayHold(node))
        return;
    node->Retain();
    m_items.push_back(node);
}

YOSBOOL YOSJSONArrayImpl::_Insert(YOSJSONNode* node, YOSJSONNode* reference, size_t offset)
{
    if (node == nullptr)
        return 0;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        if (m_items[i] != reference)
            continue;
        if (!_MayHold(node))
            return 0;
        node->Retain();
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(i + offset), node);
        return 1;
    }
    return 0;
}

YOSBOOL YOSJSONArrayImpl::InsertBefore(YOSJSONNode* node, YOSJSONNode* reference)
{
    return _Insert(node, reference, 0);
}

YOSBOOL YOSJSONArrayImpl::InsertAfter(YOSJSONNode* node, YOSJSONNode* reference)
{
    return _Insert(node, reference, 1);
}

void YOSJSONArrayImpl::Remove(YOSJSONNode* node)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (*it == node)
        {
            m_items.erase(it);
            node->Release();
            return;
        }
}

void YOSJSONArrayImpl::RemoveAll()
{
    std::vector<YOSJSONNode*> items;
    items.swap(m_items);
    YOSJSONTreeWalk::ReleaseAll(items);
}

void YOSJSONArrayImpl::_VisitChildren(const std::function<void(YOSJSONNode*)>& visit)
{
    for (YOSJSONNode* item : m_items)
        visit(item);
}

bool YOSJSONArrayImpl::Write(YOSJSONOutput& out, uint32_t level)
{
    return YOSJSONTreeWalk::Write(this, out, level);
}

// ---- object

YOSJSONObjectImpl::~YOSJSONObjectImpl()
{
    RemoveAll();
}

YOSBOOL YOSJSONObjectImpl::Clone(YOSObject** out)
{
    return YOSJSONTreeWalk::Clone(this, out);
}

int32_t YOSJSONObjectImpl::Compare(YOSObject* other)
{
    return YOSJSONTreeWalk::Compare(this, other);
}

YOSBOOL YOSJSONObjectImpl::GetNames(YOSList** out)
{
    if (out == nullptr)
        return 0;
    if (!g_pYOSObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (const auto& member : m_members)
    {
        YOSString* name = nullptr;
        if (g_pYOSObjectFactory->CreateString(member.first.c_str(), &name) && name != nullptr)
        {
            (*out)->AddTail(name);
            name->Release();
        }
    }
    return 1;
}

YOSBOOL YOSJSONObjectImpl::GetMember(const wchar_t* name, YOSJSONNode** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr)
        return 0;
    const auto found = m_members.find(name);
    if (found == m_members.end() || found->second == nullptr)
        return 0;
    *out = found->second;
    return 1;
}

void YOSJSONObjectImpl::SetMember(const wchar_t* name, YOSJSONNode* node)
{
    if (name == nullptr || (node != nullptr && !_MayHold(node)))
        return;
    if (node != nullptr)
        node->Retain();
    auto found = m_members.find(name);
    if (found == m_members.end())
    {
        m_members.emplace(name, node);
        return;
    }
    YOSJSONNode* old = found->second;
    found->second = node;
    if (old != nullptr)
        old->Release();
}

void YOSJSONObjectImpl::RemoveMember(const wchar_t* name)
{
    if (name == nullptr)
        return;
    const auto found = m_members.find(name);
    if (found == m_members.end())
        return;
    YOSJSONNode* value = found->second;
    m_members.erase(found);
    if (value != nullptr)
        value->Release();
}

void YOSJSONObjectImpl::RemoveAll()
{
    std::vector<YOSJSONNode*> values;
    values.reserve(m_members.size());
    for (const auto& member : m_members)
        values.push_back(member.second);
    m_members.clear();
    YOSJSONTreeWalk::ReleaseAll(values);
}

void YOSJSONObjectImpl::_VisitChildren(const std::function<void(YOSJSONNode*)>& visit)
{
    for (const auto& member : m_members)
        if (member.second != nullptr)
            visit(member.second);
}

bool YOSJSONObjectImpl::Write(YOSJSONOutput& out, uint32_t level)
{
    return YOSJSONTreeWalk::Write(this, out, level);
}
