// Tree operations of the XML nodes, and the element, attribute, character
// data and processing-instruction classes.
#include "YOSXMLNodes.h"

#include "YOSValueObjects.h"

namespace
{
const wchar_t* YOSXMLTextOrEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

bool YOSXMLKindFits(uint32_t parentKind, uint32_t childKind)
{
    if (parentKind == YOS_XML_DOCUMENT_NODE)
        return childKind == YOS_XML_ELEMENT_NODE || childKind == YOS_XML_COMMENT_NODE;
    if (parentKind == YOS_XML_ELEMENT_NODE)
        return childKind >= YOS_XML_ELEMENT_NODE && childKind <= YOS_XML_CDATA_SECTION_NODE;
    return false;
}

// Hands out the node retained through `out`.
template <class T> YOSBOOL YOSXMLHandOutNode(YOSXMLNodeCoreImpl* core, T** out)
{
    T* node = static_cast<T*>(core->Owner());
    node->Retain();
    *out = node;
    return 1;
}

// A text piece [start, start + count) with the start clamped to the end.
std::wstring YOSXMLPiece(const std::wstring& text, size_t start, size_t count = std::wstring::npos)
{
    if (start >= text.size())
        return std::wstring();
    return text.substr(start, count);
}
} // namespace

YOSBOOL YOSXMLCopyText(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!g_pYOSObjectFactory->CreateString(text.c_str(), out) || *out == nullptr)
        return 0;
    return 1;
}

// ---- node core

YOSXMLNodeCoreImpl::~YOSXMLNodeCoreImpl()
{
    RemoveAllChildren();
}

YOSXMLNodeCoreImpl* YOSXMLNodeCoreImpl::From(YOSInterface* node)
{
    return YOSDocumentCoreOf<YOSXMLNodeCoreImpl>(node, YOS_XML_NODE_CORE);
}

bool YOSXMLNodeCoreImpl::AdoptLast(YOSXMLNodeCoreImpl* child)
{
    if (!YOSXMLKindFits(m_nKind, child->m_nKind))
        return false;
    _Link(child, nullptr);
    return true;
}

void YOSXMLNodeCoreImpl::RemoveAllChildren()
{
    // A child that goes with this node hands its own children to this loop
    // before it goes, so a tree of any depth is freed without recursion. The
    // unlinked nodes wait in a list through their free sibling links.
    YOSXMLNodeCoreImpl* waiting = nullptr;
    auto takeChildren = [&waiting](YOSXMLNodeCoreImpl* parent) {
        while (YOSXMLNodeCoreImpl* child = parent->m_pFirstChild)
        {
            parent->_Unlink(child);
            child->m_pNext = waiting;
            waiting = child;
        }
    };
    takeChildren(this);
    while (waiting != nullptr)
    {
        YOSXMLNodeCoreImpl* node = waiting;
        waiting = node->m_pNext;
        node->m_pNext = nullptr;
        if (node->m_nRefCount == 1)
            takeChildren(node);
        node->m_pOwner->Release();
    }
}

bool YOSXMLNodeCoreImpl::_Accepts(YOSXMLNodeCoreImpl* child) const
{
    if (child == nullptr || !YOSXMLKindFits(m_nKind, child->m_nKind))
        return false;
    // A node under itself would keep its tree alive for ever and make every
    // walk endless.
    for (const YOSXMLNodeCoreImpl* node = this; node != nullptr; node = node->m_pParent)
        if (node == child)
            return false;
    return true;
}

void YOSXMLNodeCoreImpl::_Link(YOSXMLNodeCoreImpl* child, YOSXMLNodeCoreImpl* position)
{
    child->m_pParent = this;
    child->m_pNext = position;
    child->m_pPrevious = position != nullptr ? position->m_pPrevious : m_pLastChild;
    if (child->m_pPrevious != nullptr)
        child->m_pPrevious->m_pNext = child;
    else
        m_pFirstChild = child;
    if (position != nullptr)
        position->m_pPrevious = child;
    else
        m_pLastChild = child;
    ++m_nChildCount;
}

void YOSXMLNodeCoreImpl::_Unlink(YOSXMLNodeCoreImpl* child)
{
    if (child->m_pPrevious != nullptr)
        child->m_pPrevious->m_pNext = child->m_pNext;
    else
        m_pFirstChild = child->m_pNext;
    if (child->m_pNext != nullptr)
        child->m_pNext->m_pPrevious = child->m_pPrevious;
    else
        m_pLastChild = child->m_pPrevious;
    child->m_pParent = nullptr;
    child->m_pNext = nullptr;
    child->m_pPrevious = nullptr;
    --m_nChildCount;
}

void YOSXMLNodeCoreImpl::_Detach(YOSXMLNodeCoreImpl* child)
{
    child->m_pOwner->Retain();
    if (child->m_pParent != nullptr)
    {
        child->m_pParent->_Unlink(child);
        child->m_pOwner->Release();
    }
}

YOSBOOL YOSXMLNodeCoreImpl::_GetParent(YOSXMLNode** out)
{
    return _GetLinked(m_pParent, out, true);
}

YOSBOOL YOSXMLNodeCoreImpl::_GetLinked(YOSXMLNodeCoreImpl* node, YOSXMLNode** out, bool clearOnMiss)
{
    if (out == nullptr)
        return 0;
    if (node == nullptr)
    {
        if (clearOnMiss)
            *out = nullptr;
        return 0;
    }
    return YOSXMLHandOutNode(node, out);
}

YOSBOOL YOSXMLNodeCoreImpl::_GetChildNodes(YOSList** out)
{
    if (out == nullptr)
        return 0;
    if (!g_pYOSObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (YOSXMLNodeCoreImpl* child = m_pFirstChild; child != nullptr; child = child->m_pNext)
        (*out)->AddTail(child->m_pOwner);
    return 1;
}

YOSBOOL YOSXMLNodeCoreImpl::_GetAttributes(YOSList** out)
{
    if (out == nullptr)
        return 0;
    if (!g_pYOSObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (YOSXMLNodeCoreImpl* child = m_pFirstChild; child != nullptr; child = child->m_pNext)
        if (child->m_nKind == YOS_XML_ATTRIBUTE_NODE)
            (*out)->AddTail(child->m_pOwner);
    return 1;
}

YOSBOOL YOSXMLNodeCoreImpl::_AppendChild(YOSXMLNode* node)
{
    YOSXMLNodeCoreImpl* child = From(node);
    if (!_Accepts(child))
        return 0;
    if (child == m_pLastChild)
        return 1;
    _Detach(child);
    _Link(child, nullptr);
    return 1;
}

YOSBOOL YOSXMLNodeCoreImpl::_Insert(YOSXMLNode* node, YOSXMLNode* reference, bool after)
{
    YOSXMLNodeCoreImpl* child = From(node);
    if (!_Accepts(child))
        return 0;
    YOSXMLNodeCoreImpl* anchor = From(reference);
    if (anchor == nullptr || anchor->m_pParent != this)
        return 0;
    if (anchor == child)
        return 1;
    _Detach(child);
    _Link(child, after ? anchor->m_pNext : anchor);
    return 1;
}

YOSBOOL YOSXMLNodeCoreImpl::_RemoveChild(YOSXMLNode* node)
{
    if (node == nullptr)
        return 0;
    YOSXMLNodeCoreImpl* child = From(node);
    if (child != nullptr && child->m_pParent == this)
    {
        _Unlink(child);
        child->m_pOwner->Release();
    }
    return 1;
}

YOSBOOL YOSXMLNodeCoreImpl::_ReplaceChild(YOSXMLNode* node, YOSXMLNode* old)
{
    if (node == nullptr || old == nullptr)
        return 0;
    if (!_Insert(node, old, true))
        return 0;
    if (node == old)
        return 1;
    return _RemoveChild(old);
}

int32_t YOSXMLNodeCoreImpl::_CompareOwn(YOSXMLNodeCoreImpl* other)
{
    const std::wstring* texts[2][2] = {{FirstText(), other->FirstText()}, {SecondText(), other->SecondText()}};
    for (auto& pair : texts)
    {
        if (pair[0] == nullptr || pair[1] == nullptr)
            continue;
        const int byText = pair[0]->compare(*pair[1]);
        if (byText != 0)
            return byText < 0 ? -1 : 1;
    }
    if (m_nChildCount != other->m_nChildCount)
        return YOSCountDifference(m_nChildCount, other->m_nChildCount);
    return 0;
}

// Both trees in document order at once, through the links: the two walks
// keep the same shape, since children are visited only where the counts
// agree.
int32_t YOSXMLNodeCoreImpl::_CompareContents(YOSXMLNodeCoreImpl* other)
{
    int32_t result = _CompareOwn(other);
    YOSXMLNodeCoreImpl* a = this;
    YOSXMLNodeCoreImpl* b = other;
    while (result == 0)
    {
        if (a->m_pFirstChild != nullptr)
        {
            a = a->m_pFirstChild;
            b = b->m_pFirstChild;
        }
        else
        {
            while (a != this && a->m_pNext == nullptr)
            {
                a = a->m_pParent;
                b = b->m_pParent;
            }
            if (a == this)
                break;
            a = a->m_pNext;
            b = b->m_pNext;
        }
        result = YOSCompareIds(*a->m_pOwner->GetTypeId(), *b->m_pOwner->GetTypeId());
        if (result == 0)
            result = a->_CompareOwn(b);
    }
    return result;
}

bool YOSXMLNodeCoreImpl::_CloneChildrenInto(YOSXMLNodeCoreImpl* copy)
{
    // Document order through the links; `target` is the copy of the
    // source's parent.
    YOSXMLNodeCoreImpl* target = copy;
    for (YOSXMLNodeCoreImpl* source = m_pFirstChild; source != nullptr;)
    {
        YOSXMLNodeCoreImpl* made = source->_CopyOwn();
        if (made == nullptr)
            return false;
        if (!target->AdoptLast(made))
        {
            made->m_pOwner->Release();
            return false;
        }
        if (source->m_pFirstChild != nullptr)
        {
            target = made;
            source = source->m_pFirstChild;
            continue;
        }
        while (source != this && source->m_pNext == nullptr)
        {
            source = source->m_pParent;
            target = target->m_pParent;
        }
        source = source != this ? source->m_pNext : nullptr;
    }
    return true;
}

// Hands out a new node as the object Clone answers.
template <class T> YOSBOOL YOSXMLHandOutCopy(T* copy, YOSObject** out)
{
    if (out == nullptr)
    {
        copy->Release();
        return 0;
    }
    *out = copy;
    return 1;
}

// ---- element

YOSXMLElementImpl::YOSXMLElementImpl(const wchar_t* tagName)
    : YOSXMLNodeBase<YOSXMLElement>(YOS_XML_ELEMENT_NODE), m_tagName(YOSXMLTextOrEmpty(tagName))
{
}

YOSXMLNodeCoreImpl* YOSXMLElementImpl::_CopyOwn()
{
    return new YOSXMLElementImpl(m_tagName.c_str());
}

YOSBOOL YOSXMLElementImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    YOSXMLElementImpl* copy = new YOSXMLElementImpl(m_tagName.c_str());
    if (!_CloneChildrenInto(copy))
    {
        copy->Release();
        *out = nullptr;
        return 0;
    }
    *out = copy;
    return 1;
}

YOSBOOL YOSXMLElementImpl::GetTagName(YOSString** out)
{
    return YOSXMLCopyText(m_tagName, out);
}

YOSXMLAttributeImpl* YOSXMLElementImpl::_FindAttribute(const wchar_t* name)
{
    if (name == nullptr)
        return nullptr;
    for (YOSXMLNodeCoreImpl* child = LastChild(); child != nullptr; child = child->Previous())
        if (child->Kind() == YOS_XML_ATTRIBUTE_NODE)
        {
            YOSXMLAttributeImpl* attribute = static_cast<YOSXMLAttributeImpl*>(child);
            if (attribute->Name() == name)
                return attribute;
        }
    return nullptr;
}

YOSBOOL YOSXMLElementImpl::GetAttribute(const wchar_t* name, YOSString** out)
{
    if (out == nullptr)
        return 0;
    YOSXMLAttributeImpl* attribute = _FindAttribute(name);
    if (attribute == nullptr)
    {
        *out = nullptr;
        return 0;
    }
    return YOSXMLCopyText(attribute->Value(), out);
}

YOSBOOL YOSXMLElementImpl::GetAttributeNode(const wchar_t* name, YOSXMLAttribute** out)
{
    if (out == nullptr)
        return 0;
    YOSXMLAttributeImpl* attribute = _FindAttribute(name);
    if (attribute == nullptr)
    {
        *out = nullptr;
        return 0;
    }
    attribute->Retain();
    *out = attribute;
    return 1;
}

YOSBOOL YOSXMLElementImpl::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    YOSXMLAttributeImpl* attribute = new YOSXMLAttributeImpl(name, value);
    const YOSBOOL result = AppendChild(attribute);
    attribute->Release();
    return result;
}

YOSBOOL YOSXMLElementImpl::SetAttributeNode(YOSXMLAttribute* attribute)
{
    return AppendChild(attribute);
}

YOSBOOL YOSXMLElementImpl::RemoveAttribute(const wchar_t* name)
{
    YOSXMLAttributeImpl* attribute = _FindAttribute(name);
    if (attribute != nullptr)
        RemoveChild(attribute);
    return 1;
}

YOSBOOL YOSXMLElementImpl::RemoveAttributeNode(YOSXMLAttribute* attribute)
{
    RemoveChild(attribute);
    return 1;
}

// ---- attribute

YOSXMLAttributeImpl::YOSXMLAttributeImpl(const wchar_t* name, const wchar_t* value)
    : YOSXMLNodeBase<YOSXMLAttribute>(YOS_XML_ATTRIBUTE_NODE), m_name(YOSXMLTextOrEmpty(name)),
      m_value(YOSXMLTextOrEmpty(value))
{
}

YOSXMLNodeCoreImpl* YOSXMLAttributeImpl::_CopyOwn()
{
    return new YOSXMLAttributeImpl(m_name.c_str(), m_value.c_str());
}

YOSBOOL YOSXMLAttributeImpl::Clone(YOSObject** out)
{
    return YOSXMLHandOutCopy(new YOSXMLAttributeImpl(m_name.c_str(), m_value.c_str()), out);
}

YOSBOOL YOSXMLAttributeImpl::GetName(YOSString** out)
{
    return YOSXMLCopyText(m_name, out);
}

YOSBOOL YOSXMLAttributeImpl::GetValue(YOSString** out)
{
    return YOSXMLCopyText(m_value, out);
}

YOSBOOL YOSXMLAttributeImpl::SetValue(const wchar_t* value)
{
    m_value = YOSXMLTextOrEmpty(value);
    return 1;
}

// ---- character data

YOSXMLCharacterDataImpl::YOSXMLCharacterDataImpl(uint32_t kind, const wchar_t* data)
    : YOSXMLNodeBase<YOSXMLCharacterData>(kind), m_data(YOSXMLTextOrEmpty(data))
{
}

YOSXMLNodeCoreImpl* YOSXMLCharacterDataImpl::_CopyOwn()
{
    return new YOSXMLCharacterDataImpl(Kind(), m_data.c_str());
}

YOSBOOL YOSXMLCharacterDataImpl::Clone(YOSObject** out)
{
    return YOSXMLHandOutCopy(new YOSXMLCharacterDataImpl(Kind(), m_data.c_str()), out);
}

YOSBOOL YOSXMLCharacterDataImpl::GetData(YOSString** out)
{
    return YOSXMLCopyText(m_data, out);
}

YOSBOOL YOSXMLCharacterDataImpl::SetData(const wchar_t* data)
{
    m_data = YOSXMLTextOrEmpty(data);
    return 1;
}

YOSBOOL YOSXMLCharacterDataImpl::SubstringData(uint32_t offset, uint32_t count, YOSString** out)
{
    if (out == nullptr)
        return 0;
    if (offset > m_data.size())
    {
        *out = nullptr;
        return 0;
    }
    return YOSXMLCopyText(m_data.substr(offset, count), out);
}

YOSBOOL YOSXMLCharacterDataImpl::InsertData(uint32_t offset, const wchar_t* data)
{
    m_data = YOSXMLPiece(m_data, 0, offset) + YOSXMLTextOrEmpty(data) + YOSXMLPiece(m_data, offset);
    return 1;
}

YOSBOOL YOSXMLCharacterDataImpl::DeleteData(uint32_t offset, uint32_t count)
{
    const size_t end = static_cast<size_t>(offset) + count;
    m_data = YOSXMLPiece(m_data, 0, offset) + YOSXMLPiece(m_data, end);
    return 1;
}

YOSBOOL YOSXMLCharacterDataImpl::AppendData(const wchar_t* data)
{
    m_data += YOSXMLTextOrEmpty(data);
    return 1;
}

YOSBOOL YOSXMLCharacterDataImpl::ReplaceData(uint32_t offset, uint32_t count, const wchar_t* data)
{
    if (!DeleteData(offset, count))
        return 0;
    return InsertData(offset, data);
}

// ---- processing instruction

YOSXMLProcessingInstructionImpl::YOSXMLProcessingInstructionImpl(const wchar_t* target, const wchar_t* data)
    : YOSXMLNodeBase<YOSXMLProcessingInstruction>(YOS_XML_PROCESSING_INSTRUCTION_NODE),
      m_data(YOSXMLTextOrEmpty(data)), m_target(YOSXMLTextOrEmpty(target))
{
}

YOSXMLNodeCoreImpl* YOSXMLProcessingInstructionImpl::_CopyOwn()
{
    return new YOSXMLProcessingInstructionImpl(m_target.c_str(), m_data.c_str());
}

YOSBOOL YOSXMLProcessingInstructionImpl::Clone(YOSObject** out)
{
    return YOSXMLHandOutCopy(new YOSXMLProcessingInstructionImpl(m_target.c_str(), m_data.c_str()), out);
}

YOSBOOL YOSXMLProcessingInstructionImpl::GetTarget(YOSString** out)
{
    return YOSXMLCopyText(m_target, out);
}

YOSBOOL YOSXMLProcessingInstructionImpl::GetData(YOSString** out)
{
    return YOSXMLCopyText(m_data, out);
}

YOSBOOL YOSXMLProcessingInstructionImpl::SetData(const wchar_t* data)
{
    m_data = YOSXMLTextOrEmpty(data);
    return 1;
}
