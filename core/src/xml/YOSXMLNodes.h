// The XML node classes. Every node carries a node core with its links; a
// parent holds one reference on each child, the links hold none. A loaded
// document's nodes and texts lie in the region of its load
// (YOSDocumentArena); nodes made through the factory, and texts set later,
// on the heap.
#pragma once

#include <string>

#include "YOSCoreGlobals.h"
#include "YOSDocumentArena.h"
#include "YOSDocumentNode.h"
#include "YOSDocumentText.h"
#include "YOSXML.h"

class YOSXMLTreeBuilder;

class YOSXMLNodeCoreImpl
{
public:
    YOSXMLNodeCoreImpl(YOSXMLNode*, uint32_t kind) : m_nKind(static_cast<uint8_t>(kind)) {}
    YOSXMLNodeCoreImpl(const YOSXMLNodeCoreImpl&) = delete;
    YOSXMLNodeCoreImpl& operator=(const YOSXMLNodeCoreImpl&) = delete;

    // The core of a node made by the core's factory; null for anything else.
    static YOSXMLNodeCoreImpl* From(YOSInterface* node);

    YOSXMLNode* Owner();
    uint32_t Kind() const { return m_nKind; }
    // Documents and elements hold children; the other kinds never do.
    bool IsContainer() const { return m_nKind <= YOS_XML_ELEMENT_NODE; }
    YOSXMLNodeCoreImpl* Parent() const { return m_pParent; }
    YOSXMLNodeCoreImpl* Next() const { return m_pNext; }
    YOSXMLNodeCoreImpl* Previous() const { return m_pPrevious; }
    inline YOSXMLNodeCoreImpl* FirstChild() const;
    inline YOSXMLNodeCoreImpl* LastChild() const;
    inline uint32_t ChildCount() const;

    // Links a node the caller has just made (detached, count 1) as the last
    // child, handing the caller's reference to this node. False, and the
    // caller keeps its reference, when this kind of node cannot hold it.
    bool AdoptLast(YOSXMLNodeCoreImpl* child);
    // Detaches every child, releasing each; a child that goes with it is
    // emptied first, so no tree depth recurses.
    void RemoveAllChildren();

    // The texts Compare looks at, in order; null when the kind has no text.
    const YOSNodeText* FirstText() const;
    const YOSNodeText* SecondText() const;

protected:
    ~YOSXMLNodeCoreImpl() = default;

    // Destroys the node as its kind and place want: the last release.
    void _Free();

    YOSBOOL _GetParent(YOSXMLNode** out);
    YOSBOOL _GetChildNodes(YOSList** out);
    YOSBOOL _GetLinked(YOSXMLNodeCoreImpl* node, YOSXMLNode** out, bool clearOnMiss);
    YOSBOOL _GetAttributes(YOSList** out);
    YOSBOOL _AppendChild(YOSXMLNode* node);
    YOSBOOL _Insert(YOSXMLNode* node, YOSXMLNode* reference, bool after);
    YOSBOOL _RemoveChild(YOSXMLNode* node);
    YOSBOOL _ReplaceChild(YOSXMLNode* node, YOSXMLNode* old);
    // Steps 3 and 4 of Compare: the texts, then the children in order (each
    // by type, texts and children again), walked without recursion.
    int32_t _CompareContents(YOSXMLNodeCoreImpl* other);
    // Appends a clone of every child to `copy`, walked without recursion.
    bool _CloneChildrenInto(YOSXMLNodeCoreImpl* copy);

    int32_t m_nRefCount = 1;
    const uint8_t m_nKind;
    // Made by a load, in its region.
    bool m_bInRegion = false;

private:
    friend class YOSXMLTreeBuilder;

    // A new detached node (count 1) of this kind with this node's texts and
    // no children; null for a kind that is never a child.
    YOSXMLNodeCoreImpl* _CopyOwn();
    // A node this one may take as a child: the kind fits, and the node is
    // neither this one nor one of its ancestors.
    bool _Accepts(YOSXMLNodeCoreImpl* child) const;
    // Links `child` (already referenced for this node) before `position`, or
    // last when position is null.
    void _Link(YOSXMLNodeCoreImpl* child, YOSXMLNodeCoreImpl* position);
    // Unlinks a child of this node; answers it still holding this node's reference.
    void _Unlink(YOSXMLNodeCoreImpl* child);
    // Takes the child out of its current parent, keeping a reference for the caller.
    static void _Detach(YOSXMLNodeCoreImpl* child);
    // The texts and the child count.
    int32_t _CompareOwn(YOSXMLNodeCoreImpl* other);
    // Drops one reference; the node goes with the last.
    void _Drop()
    {
        if (--m_nRefCount == 0)
            _Free();
    }

    YOSXMLNodeCoreImpl* m_pParent = nullptr;
    YOSXMLNodeCoreImpl* m_pNext = nullptr;
    YOSXMLNodeCoreImpl* m_pPrevious = nullptr;
};

// The links to the children, which only documents and elements have.
class YOSXMLContainerCoreImpl : public YOSXMLNodeCoreImpl
{
public:
    using YOSXMLNodeCoreImpl::YOSXMLNodeCoreImpl;

protected:
    // Detaches and releases every child.
    ~YOSXMLContainerCoreImpl() { RemoveAllChildren(); }

private:
    friend class YOSXMLNodeCoreImpl;

    YOSXMLNodeCoreImpl* m_pFirstChild = nullptr;
    YOSXMLNodeCoreImpl* m_pLastChild = nullptr;
    uint32_t m_nChildCount = 0;
};

inline YOSXMLNodeCoreImpl* YOSXMLNodeCoreImpl::FirstChild() const
{
    return IsContainer() ? static_cast<const YOSXMLContainerCoreImpl*>(this)->m_pFirstChild : nullptr;
}

inline YOSXMLNodeCoreImpl* YOSXMLNodeCoreImpl::LastChild() const
{
    return IsContainer() ? static_cast<const YOSXMLContainerCoreImpl*>(this)->m_pLastChild : nullptr;
}

inline uint32_t YOSXMLNodeCoreImpl::ChildCount() const
{
    return IsContainer() ? static_cast<const YOSXMLContainerCoreImpl*>(this)->m_nChildCount : 0;
}

// The operations every node kind shares, on top of the node's interface.
// Storage is the core with the links the kind needs.
template <class Interface, class Storage = YOSXMLNodeCoreImpl>
class YOSXMLNodeBase
    : public YOSDocumentNodeBase<Interface, YOSXMLNode, YOSXMLNodeCoreImpl, YOS_XML_NODE_CORE, Storage>
{
public:
    explicit YOSXMLNodeBase(uint32_t kind)
        : YOSDocumentNodeBase<Interface, YOSXMLNode, YOSXMLNodeCoreImpl, YOS_XML_NODE_CORE, Storage>(kind)
    {
    }

    int32_t Compare(YOSObject* other) override
    {
        if (other == this)
            return 0;
        const int byId = YOSCompareIds(*this->GetTypeId(), *other->GetTypeId());
        if (byId != 0)
            return byId;
        YOSXMLNodeCoreImpl* core = YOSXMLNodeCoreImpl::From(other);
        return core != nullptr ? this->_CompareContents(core) : 1;
    }

    YOSBOOL GetParent(YOSXMLNode** out) override { return this->_GetParent(out); }
    YOSBOOL GetChildNodes(YOSList** out, YOSBOOL) override { return this->_GetChildNodes(out); }
    YOSBOOL GetFirstChild(YOSXMLNode** out) override { return this->_GetLinked(this->FirstChild(), out, false); }
    YOSBOOL GetLastChild(YOSXMLNode** out) override { return this->_GetLinked(this->LastChild(), out, false); }
    YOSBOOL GetPreviousSibling(YOSXMLNode** out) override { return this->_GetLinked(this->Previous(), out, true); }
    YOSBOOL GetNextSibling(YOSXMLNode** out) override { return this->_GetLinked(this->Next(), out, true); }
    YOSBOOL GetAttributes(YOSList** out) override { return this->_GetAttributes(out); }
    YOSBOOL AppendChild(YOSXMLNode* node) override { return this->_AppendChild(node); }
    YOSBOOL HasChildNodes() override { return this->ChildCount() != 0; }
    YOSBOOL InsertBefore(YOSXMLNode* node, YOSXMLNode* reference) override
    {
        return this->_Insert(node, reference, false);
    }
    YOSBOOL InsertAfter(YOSXMLNode* node, YOSXMLNode* reference) override { return this->_Insert(node, reference, true); }
    YOSBOOL RemoveChild(YOSXMLNode* node) override { return this->_RemoveChild(node); }
    YOSBOOL ReplaceChild(YOSXMLNode* node, YOSXMLNode* old) override { return this->_ReplaceChild(node, old); }
};

class YOSXMLElementImpl final : public YOSXMLNodeBase<YOSXMLElement, YOSXMLContainerCoreImpl>
{
public:
    explicit YOSXMLElementImpl(const wchar_t* tagName);
    // Takes the text (the node frees it when it is its own).
    explicit YOSXMLElementImpl(const YOSNodeText* tagName);
    ~YOSXMLElementImpl() override;

    YOSBOOL Clone(YOSObject** out) override;
    YOSBOOL GetTagName(YOSString** out) override;
    YOSBOOL GetAttribute(const wchar_t* name, YOSString** out) override;
    YOSBOOL GetAttributeNode(const wchar_t* name, YOSXMLAttribute** out) override;
    YOSBOOL SetAttribute(const wchar_t* name, const wchar_t* value) override;
    YOSBOOL SetAttributeNode(YOSXMLAttribute* attribute) override;
    YOSBOOL RemoveAttribute(const wchar_t* name) override;
    YOSBOOL RemoveAttributeNode(YOSXMLAttribute* attribute) override;

    const YOSNodeText& TagName() const { return *m_pTagName; }

private:
    class YOSXMLAttributeImpl* _FindAttribute(const wchar_t* name);

    const YOSNodeText* const m_pTagName;
};

class YOSXMLAttributeImpl final : public YOSXMLNodeBase<YOSXMLAttribute>
{
public:
    YOSXMLAttributeImpl(const wchar_t* name, const wchar_t* value);
    // Takes the texts (the node frees those that are its own).
    YOSXMLAttributeImpl(const YOSNodeText* name, const YOSNodeText* value);
    ~YOSXMLAttributeImpl() override;

    YOSBOOL Clone(YOSObject** out) override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL GetValue(YOSString** out) override;
    YOSBOOL SetValue(const wchar_t* value) override;

    const YOSNodeText& Name() const { return *m_pName; }
    const YOSNodeText& Value() const { return *m_pValue; }

private:
    const YOSNodeText* const m_pName;
    const YOSNodeText* m_pValue;
};

// Comments, text nodes and CDATA sections.
class YOSXMLCharacterDataImpl final : public YOSXMLNodeBase<YOSXMLCharacterData>
{
public:
    YOSXMLCharacterDataImpl(uint32_t kind, const wchar_t* data);
    // Takes the text (the node frees it when it is its own).
    YOSXMLCharacterDataImpl(uint32_t kind, const YOSNodeText* data);
    ~YOSXMLCharacterDataImpl() override;

    YOSBOOL Clone(YOSObject** out) override;
    YOSBOOL GetData(YOSString** out) override;
    YOSBOOL SetData(const wchar_t* data) override;
    uint32_t GetLength() override { return static_cast<uint32_t>(m_pData->Length()); }
    YOSBOOL SubstringData(uint32_t offset, uint32_t count, YOSString** out) override;
    YOSBOOL InsertData(uint32_t offset, const wchar_t* data) override;
    YOSBOOL DeleteData(uint32_t offset, uint32_t count) override;
    YOSBOOL AppendData(const wchar_t* data) override;
    YOSBOOL ReplaceData(uint32_t offset, uint32_t count, const wchar_t* data) override;

    const YOSNodeText& Data() const { return *m_pData; }

private:
    friend class YOSXMLTreeBuilder;

    void _Set(const YOSNodeText* data);

    const YOSNodeText* m_pData;
};

class YOSXMLProcessingInstructionImpl final : public YOSXMLNodeBase<YOSXMLProcessingInstruction>
{
public:
    YOSXMLProcessingInstructionImpl(const wchar_t* target, const wchar_t* data);
    // Takes the texts (the node frees those that are its own).
    YOSXMLProcessingInstructionImpl(const YOSNodeText* target, const YOSNodeText* data);
    ~YOSXMLProcessingInstructionImpl() override;

    YOSBOOL Clone(YOSObject** out) override;
    YOSBOOL GetTarget(YOSString** out) override;
    YOSBOOL GetData(YOSString** out) override;
    YOSBOOL SetData(const wchar_t* data) override;

    const YOSNodeText& Target() const { return *m_pTarget; }
    const YOSNodeText& Data() const { return *m_pData; }

private:
    const YOSNodeText* const m_pTarget;
    const YOSNodeText* m_pData;
};

// Hands out a new core string holding the text.
YOSBOOL YOSXMLCopyText(const std::wstring& text, YOSString** out);
