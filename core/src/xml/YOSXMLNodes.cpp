// Tree operations of the XML nodes, and the element, attribute, character
// data and processing-instruction classes.
#include "YOSXMLNodes.h"

#include "YOSValueObjects.h"
#include "YOSXMLDocumentImpl.h"

namespace
{
// Decides which kinds a parent may hold. A document takes elements and comments only, so a
// processing instruction outside the document element is refused, and the loader drops it and goes
// on. Parents of other kinds than document and element hold nothing.
bool YOSXMLKindFits(uint32_t parentKind, uint32_t childKind)
{
    if (parentKind == YOS_XML_DOCUMENT_NODE)
        return childKind == YOS_XML_ELEMENT_NODE || childKind == YOS_XML_COMMENT_NODE;
    // A range test: it depends on the numeric order of the kind constants, and a kind added
    // between these two becomes a legal child of elements.
    if (parentKind == YOS_XML_ELEMENT_NODE)
        return childKind >= YOS_XML_ELEMENT_NODE && childKind <= YOS_XML_CDATA_SECTION_NODE;
    return false;
}

// Hands out the node retained through `out`.
template <class T> YOSBOOL YOSXMLHandOutNode(YOSXMLNodeCoreImpl* core, T** out)
{
    // The cast is unchecked, so T has to suit the node's kind; YOSXMLNode suits them all.
    T* node = static_cast<T*>(core->Owner());
    node->Retain();
    *out = node;
    return 1;
}

// Nodes the loader built lie in an arena's region and must not reach delete, which is only for
// nodes made with new.
template <class T> void YOSXMLDestroy(T* node, bool inRegion)
{
    if (inRegion)
        YOSDocumentArena::DestroyNode(node);
    else
        delete node;
}
} // namespace

YOSBOOL YOSXMLCopyText(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // A null string counts as failure even if the factory reports success.
    if (!g_pYOSObjectFactory->CreateString(text.c_str(), out) || *out == nullptr)
        return 0;
    return 1;
}

// ---- node core

YOSXMLNodeCoreImpl* YOSXMLNodeCoreImpl::From(YOSInterface* node)
{
    // Callers have to expect null here; _Accepts, _Insert and _RemoveChild test for it.
    return YOSDocumentCoreOf<YOSXMLNodeCoreImpl>(node, YOS_XML_NODE_CORE);
}

// The kind alone selects the class to cast to, so m_nKind has to match the class the node was
// built as. A new kind needs a look at this switch and at those in _Free, FirstText, SecondText
// and _CopyOwn.
YOSXMLNode* YOSXMLNodeCoreImpl::Owner()
{
    switch (m_nKind)
    {
    case YOS_XML_DOCUMENT_NODE:
        return static_cast<YOSXMLDocumentImpl*>(this);
    case YOS_XML_ELEMENT_NODE:
        return static_cast<YOSXMLElementImpl*>(this);
    case YOS_XML_ATTRIBUTE_NODE:
        return static_cast<YOSXMLAttributeImpl*>(this);
    case YOS_XML_PROCESSING_INSTRUCTION_NODE:
        return static_cast<YOSXMLProcessingInstructionImpl*>(this);
    default:
        return static_cast<YOSXMLCharacterDataImpl*>(this);
    }
}

// Destroys the node as its concrete class, so that the destructor that frees its texts runs.
void YOSXMLNodeCoreImpl::_Free()
{
    switch (m_nKind)
    {
    case YOS_XML_DOCUMENT_NODE:
        YOSXMLDestroy(static_cast<YOSXMLDocumentImpl*>(this), m_bInRegion);
        break;
    case YOS_XML_ELEMENT_NODE:
        YOSXMLDestroy(static_cast<YOSXMLElementImpl*>(this), m_bInRegion);
        break;
    case YOS_XML_ATTRIBUTE_NODE:
        YOSXMLDestroy(static_cast<YOSXMLAttributeImpl*>(this), m_bInRegion);
        break;
    case YOS_XML_PROCESSING_INSTRUCTION_NODE:
        YOSXMLDestroy(static_cast<YOSXMLProcessingInstructionImpl*>(this), m_bInRegion);
        break;
    default:
        YOSXMLDestroy(static_cast<YOSXMLCharacterDataImpl*>(this), m_bInRegion);
        break;
    }
}

// The tag name, attribute name, target or character data, depending on the kind; null for a
// document. The text still belongs to the node, so _CopyOwn copies it before giving it to another
// one.
const YOSNodeText* YOSXMLNodeCoreImpl::FirstText() const
{
    switch (m_nKind)
    {
    case YOS_XML_ELEMENT_NODE:
        return &static_cast<const YOSXMLElementImpl*>(this)->TagName();
    case YOS_XML_ATTRIBUTE_NODE:
        return &static_cast<const YOSXMLAttributeImpl*>(this)->Name();
    case YOS_XML_PROCESSING_INSTRUCTION_NODE:
        return &static_cast<const YOSXMLProcessingInstructionImpl*>(this)->Target();
    case YOS_XML_COMMENT_NODE:
    case YOS_XML_TEXT_NODE:
    case YOS_XML_CDATA_SECTION_NODE:
        return &static_cast<const YOSXMLCharacterDataImpl*>(this)->Data();
    default:
        return nullptr;
    }
}

// Only attributes and processing instructions have a second text; _CompareOwn skips the null of
// the others.
const YOSNodeText* YOSXMLNodeCoreImpl::SecondText() const
{
    switch (m_nKind)
    {
    case YOS_XML_ATTRIBUTE_NODE:
        return &static_cast<const YOSXMLAttributeImpl*>(this)->Value();
    case YOS_XML_PROCESSING_INSTRUCTION_NODE:
        return &static_cast<const YOSXMLProcessingInstructionImpl*>(this)->Data();
    default:
        return nullptr;
    }
}

// Copies the node without its children. The texts are copied too, since each node frees its own,
// and the copy comes from new even when the source lies in a region.
YOSXMLNodeCoreImpl* YOSXMLNodeCoreImpl::_CopyOwn()
{
    switch (m_nKind)
    {
    case YOS_XML_ELEMENT_NODE:
        return new YOSXMLElementImpl(YOSNodeText::CopyOf(FirstText()));
    case YOS_XML_ATTRIBUTE_NODE:
        return new YOSXMLAttributeImpl(YOSNodeText::CopyOf(FirstText()), YOSNodeText::CopyOf(SecondText()));
    case YOS_XML_PROCESSING_INSTRUCTION_NODE:
        return new YOSXMLProcessingInstructionImpl(YOSNodeText::CopyOf(FirstText()),
                                                   YOSNodeText::CopyOf(SecondText()));
    case YOS_XML_COMMENT_NODE:
    case YOS_XML_TEXT_NODE:
    case YOS_XML_CDATA_SECTION_NODE:
        return new YOSXMLCharacterDataImpl(m_nKind, YOSNodeText::CopyOf(FirstText()));
    // A document has no case here; the null makes _CloneChildrenInto fail.
    default:
        return nullptr;
    }
}

// Takes over the caller's reference instead of adding one, and checks nothing but the kind. That
// suits the new, unlinked nodes of the loader and of cloning; a node that may have a parent, or be
// an ancestor of this one, has to go through _AppendChild. On false the caller still owns the
// child and must drop it.
bool YOSXMLNodeCoreImpl::AdoptLast(YOSXMLNodeCoreImpl* child)
{
    if (!YOSXMLKindFits(m_nKind, child->m_nKind))
        return false;
    _Link(child, nullptr);
    return true;
}

// Example: this node holds a first child with children x and y, and a second child. The list
// starts as first, second; first is taken off, its children go in front to give x, y, second, and
// only then is first dropped.
void YOSXMLNodeCoreImpl::RemoveAllChildren()
{
    if (!IsContainer())
        return;
    // A child that goes with this node hands its own children to this loop
    // before it goes, so a tree of any depth is freed without recursion. The
    // unlinked nodes wait in a list through their free sibling links.
    YOSXMLNodeCoreImpl* waiting = nullptr;
    auto takeChildren = [&waiting](YOSXMLNodeCoreImpl* parent) {
        YOSXMLContainerCoreImpl* container = static_cast<YOSXMLContainerCoreImpl*>(parent);
        YOSXMLNodeCoreImpl* child = container->m_pFirstChild;
        if (child == nullptr)
            return;
        // The whole chain at once: each child keeps only its next link.
        YOSXMLNodeCoreImpl* last = container->m_pLastChild;
        // A child that someone else still holds must not point back into the tree it left. Its
        // next link is cleared later, when it comes off the list.
        for (YOSXMLNodeCoreImpl* node = child; node != nullptr; node = node->m_pNext)
        {
            node->m_pParent = nullptr;
            node->m_pPrevious = nullptr;
        }
        // Joins the chain to the front of the list; the last child's next link is null until then.
        last->m_pNext = waiting;
        waiting = child;
        // The parent has to be empty before it is dropped, as its former children now belong to
        // the list.
        container->m_pFirstChild = nullptr;
        container->m_pLastChild = nullptr;
        container->m_nChildCount = 0;
    };
    takeChildren(this);
    while (waiting != nullptr)
    {
        YOSXMLNodeCoreImpl* node = waiting;
        // The next link has to be read first: it is cleared below, and the drop may free the node.
        waiting = node->m_pNext;
        node->m_pNext = nullptr;
        // A count of 1 means the drop below frees the node. A node with further references lives
        // on and keeps its subtree whole.
        if (node->m_nRefCount == 1 && node->IsContainer())
            takeChildren(node);
        // Gives up the reference the parent held.
        node->_Drop();
    }
}

// The check for nodes that come from callers: unlike AdoptLast it also turns down null, this node
// itself and its ancestors. The walk to the root makes its cost grow with depth.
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

// Puts child before position, or at the end when position is null. The child must be unlinked and
// position must be a child of this node; neither is checked. The reference count is not touched,
// so the caller has to supply the reference the parent will hold.
void YOSXMLNodeCoreImpl::_Link(YOSXMLNodeCoreImpl* child, YOSXMLNodeCoreImpl* position)
{
    // Valid only for documents and elements, the parents YOSXMLKindFits lets through.
    YOSXMLContainerCoreImpl* self = static_cast<YOSXMLContainerCoreImpl*>(this);
    child->m_pParent = this;
    child->m_pNext = position;
    // Has to come before position's previous link is overwritten below.
    child->m_pPrevious = position != nullptr ? position->m_pPrevious : self->m_pLastChild;
    if (child->m_pPrevious != nullptr)
        child->m_pPrevious->m_pNext = child;
    else
        self->m_pFirstChild = child;
    if (position != nullptr)
        position->m_pPrevious = child;
    else
        self->m_pLastChild = child;
    ++self->m_nChildCount;
}

// Takes the child out of the chain but leaves its count alone: the reference the parent held
// passes to the caller, who has to drop it.
void YOSXMLNodeCoreImpl::_Unlink(YOSXMLNodeCoreImpl* child)
{
    YOSXMLContainerCoreImpl* self = static_cast<YOSXMLContainerCoreImpl*>(this);
    if (child->m_pPrevious != nullptr)
        child->m_pPrevious->m_pNext = child->m_pNext;
    else
        self->m_pFirstChild = child->m_pNext;
    if (child->m_pNext != nullptr)
        child->m_pNext->m_pPrevious = child->m_pPrevious;
    else
        self->m_pLastChild = child->m_pPrevious;
    child->m_pParent = nullptr;
    child->m_pNext = nullptr;
    child->m_pPrevious = nullptr;
    --self->m_nChildCount;
}

// Leaves the child unlinked and with one extra reference, which the next _Link turns into the new
// parent's. A loose node goes from 1 to 2, the caller's and the parent's; a child held only by its
// old parent goes from 1 to 2 and back to 1.
void YOSXMLNodeCoreImpl::_Detach(YOSXMLNodeCoreImpl* child)
{
    // Counted up first, or the drop below could free a child that only its old parent held.
    ++child->m_nRefCount;
    if (child->m_pParent != nullptr)
    {
        child->m_pParent->_Unlink(child);
        child->_Drop();
    }
}

YOSBOOL YOSXMLNodeCoreImpl::_GetParent(YOSXMLNode** out)
{
    // The parent link itself holds no reference; the caller gets one of its own.
    return _GetLinked(m_pParent, out, true);
}

// With clearOnMiss false, a missing node leaves the caller's pointer as it was.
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

// The list is a snapshot: later changes to the tree don't alter its membership. Attributes are
// children as well, so an element's list includes them. No children gives an empty list and the
// answer 1.
YOSBOOL YOSXMLNodeCoreImpl::_GetChildNodes(YOSList** out)
{
    if (out == nullptr)
        return 0;
    if (!g_pYOSObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (YOSXMLNodeCoreImpl* child = FirstChild(); child != nullptr; child = child->m_pNext)
        (*out)->AddTail(child->Owner());
    return 1;
}

// Attributes sit in the same chain as the other children, hence the filter by kind.
YOSBOOL YOSXMLNodeCoreImpl::_GetAttributes(YOSList** out)
{
    if (out == nullptr)
        return 0;
    if (!g_pYOSObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (YOSXMLNodeCoreImpl* child = FirstChild(); child != nullptr; child = child->m_pNext)
        if (child->m_nKind == YOS_XML_ATTRIBUTE_NODE)
            (*out)->AddTail(child->Owner());
    return 1;
}

// A node that already has a parent is moved, whether it comes from another tree or from elsewhere
// under this node.
YOSBOOL YOSXMLNodeCoreImpl::_AppendChild(YOSXMLNode* node)
{
    YOSXMLNodeCoreImpl* child = From(node);
    if (!_Accepts(child))
        return 0;
    // Already in place, so the links and counts can stay.
    if (child == LastChild())
        return 1;
    _Detach(child);
    _Link(child, nullptr);
    return 1;
}

// Fails unless reference is a child of this node. All checks come before the first change, so a
// refused call leaves both trees as they were.
YOSBOOL YOSXMLNodeCoreImpl::_Insert(YOSXMLNode* node, YOSXMLNode* reference, bool after)
{
    YOSXMLNodeCoreImpl* child = From(node);
    if (!_Accepts(child))
        return 0;
    YOSXMLNodeCoreImpl* anchor = From(reference);
    if (anchor == nullptr || anchor->m_pParent != this)
        return 0;
    // Must stop here: once detached, the node would be linked with itself as its neighbour.
    if (anchor == child)
        return 1;
    _Detach(child);
    // The anchor's next link is read after the detach on purpose. With children one, two, three
    // and two inserted after one, it pointed to two before and points to three now.
    _Link(child, after ? anchor->m_pNext : anchor);
    return 1;
}

// Answers 0 only for null; a node that is not a child here is left alone and still gives 1. The
// drop frees the child if the parent held the last reference.
YOSBOOL YOSXMLNodeCoreImpl::_RemoveChild(YOSXMLNode* node)
{
    if (node == nullptr)
        return 0;
    YOSXMLNodeCoreImpl* child = From(node);
    if (child != nullptr && child->m_pParent == this)
    {
        _Unlink(child);
        child->_Drop();
    }
    return 1;
}

// Inserts the new node right after the old one and then removes the old, so the new one ends up in
// its place. _Insert makes the checks, so the old node stays when the new one is refused.
YOSBOOL YOSXMLNodeCoreImpl::_ReplaceChild(YOSXMLNode* node, YOSXMLNode* old)
{
    if (node == nullptr || old == nullptr)
        return 0;
    if (!_Insert(node, old, true))
        return 0;
    // Replacing a node by itself changed nothing above; going on would remove it.
    if (node == old)
        return 1;
    return _RemoveChild(old);
}

// Compares first texts, then second texts, then child counts, and the first difference decides.
// For id="1" and id="2" the names are equal and the values settle it.
int32_t YOSXMLNodeCoreImpl::_CompareOwn(YOSXMLNodeCoreImpl* other)
{
    const YOSNodeText* texts[2][2] = {{FirstText(), other->FirstText()}, {SecondText(), other->SecondText()}};
    for (auto& pair : texts)
    {
        // A text that either node lacks takes no part in the order.
        if (pair[0] == nullptr || pair[1] == nullptr)
            continue;
        const int byText = pair[0]->Compare(*pair[1]);
        if (byText != 0)
            return byText;
    }
    const uint32_t count = ChildCount();
    const uint32_t otherCount = other->ChildCount();
    if (count != otherCount)
        return YOSCountDifference(count, otherCount);
    return 0;
}

// Both trees in document order at once, through the links: the two walks
// keep the same shape, since children are visited only where the counts
// agree.
int32_t YOSXMLNodeCoreImpl::_CompareContents(YOSXMLNodeCoreImpl* other)
{
    // The kinds of the two roots are not compared here, only those of the nodes below them.
    int32_t result = _CompareOwn(other);
    YOSXMLNodeCoreImpl* a = this;
    YOSXMLNodeCoreImpl* b = other;
    while (result == 0)
    {
        if (a->FirstChild() != nullptr)
        {
            a = a->FirstChild();
            b = b->FirstChild();
        }
        else
        {
            // Climbs to the nearest node with a next sibling. The other walk takes the same steps,
            // and equal child counts mean it finds a sibling there too. Stopping at this keeps the
            // root's own siblings out.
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
        // Types come first, so that a tag name is not measured against, say, an attribute name.
        result = YOSCompareIds(*a->Owner()->GetTypeId(), *b->Owner()->GetTypeId());
        if (result == 0)
            result = a->_CompareOwn(b);
    }
    return result;
}

// Expects a copy without children. On false the copy holds the part made so far, and the caller
// frees it by releasing the copy.
bool YOSXMLNodeCoreImpl::_CloneChildrenInto(YOSXMLNodeCoreImpl* copy)
{
    // Document order through the links; `target` is the copy of the
    // source's parent.
    YOSXMLNodeCoreImpl* target = copy;
    for (YOSXMLNodeCoreImpl* source = FirstChild(); source != nullptr;)
    {
        YOSXMLNodeCoreImpl* made = source->_CopyOwn();
        if (made == nullptr)
            return false;
        if (!target->AdoptLast(made))
        {
            // Not linked yet, so releasing the copy would not reach this node.
            made->_Drop();
            return false;
        }
        // The children go under the copy just made, before any sibling is handled.
        if (source->FirstChild() != nullptr)
        {
            target = made;
            source = source->FirstChild();
            continue;
        }
        // Both pointers climb together: after the last grandchild, source is the child and target
        // is the copy's root again, ready for the next sibling. When source gets back to this, the
        // walk is over and target is not used again.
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
    // The copy already exists when this runs, so without an out pointer it has to be released
    // here.
    if (out == nullptr)
    {
        copy->Release();
        return 0;
    }
    *out = copy;
    return 1;
}

// ---- element

YOSXMLElementImpl::YOSXMLElementImpl(const wchar_t* tagName) : YOSXMLElementImpl(YOSNodeText::FromWide(tagName))
{
}

// Takes over the text without copying it; the destructor frees it, so callers pass one the node
// may own.
YOSXMLElementImpl::YOSXMLElementImpl(const YOSNodeText* tagName)
    : YOSXMLNodeBase<YOSXMLElement, YOSXMLContainerCoreImpl>(YOS_XML_ELEMENT_NODE), m_pTagName(tagName)
{
}

YOSXMLElementImpl::~YOSXMLElementImpl()
{
    YOSNodeText::Free(m_pTagName);
}

// Attributes are children and get copied with the rest. The copy has no parent, whatever the
// position of the original.
YOSBOOL YOSXMLElementImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    YOSXMLElementImpl* copy = new YOSXMLElementImpl(YOSNodeText::CopyOf(m_pTagName));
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
    return m_pTagName->CopyTo(out) ? 1 : 0;
}

// Searches from the last child back, so of two attributes with one name the later is found.
// SetAttribute appends without looking for an earlier one and relies on this: after setting id to
// 1 and then to 2, GetAttribute finds 2.
YOSXMLAttributeImpl* YOSXMLElementImpl::_FindAttribute(const wchar_t* name)
{
    if (name == nullptr)
        return nullptr;
    for (YOSXMLNodeCoreImpl* child = LastChild(); child != nullptr; child = child->Previous())
        if (child->Kind() == YOS_XML_ATTRIBUTE_NODE)
        {
            YOSXMLAttributeImpl* attribute = static_cast<YOSXMLAttributeImpl*>(child);
            if (attribute->Name().Equals(name))
                return attribute;
        }
    return nullptr;
}

YOSBOOL YOSXMLElementImpl::GetAttribute(const wchar_t* name, YOSString** out)
{
    if (out == nullptr)
        return 0;
    YOSXMLAttributeImpl* attribute = _FindAttribute(name);
    // A missing attribute shows as null and 0.
    if (attribute == nullptr)
    {
        *out = nullptr;
        return 0;
    }
    return attribute->Value().CopyTo(out) ? 1 : 0;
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
    // The caller gets the node itself, not a copy, so a value set through it changes this element.
    attribute->Retain();
    *out = attribute;
    return 1;
}

YOSBOOL YOSXMLElementImpl::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    YOSXMLAttributeImpl* attribute = new YOSXMLAttributeImpl(name, value);
    const YOSBOOL result = AppendChild(attribute);
    // Gives up the creation reference. If the append succeeded, the element's reference keeps the
    // attribute; if not, this frees it.
    attribute->Release();
    return result;
}

YOSBOOL YOSXMLElementImpl::SetAttributeNode(YOSXMLAttribute* attribute)
{
    // An attribute that sits in another element is moved here, as with any child.
    return AppendChild(attribute);
}

// Takes out at most one attribute, the one _FindAttribute gives, and answers 1 even if there is
// none.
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
    : YOSXMLAttributeImpl(YOSNodeText::FromWide(name), YOSNodeText::FromWide(value))
{
}

// Both texts become the node's own and are freed with it.
YOSXMLAttributeImpl::YOSXMLAttributeImpl(const YOSNodeText* name, const YOSNodeText* value)
    : YOSXMLNodeBase<YOSXMLAttribute>(YOS_XML_ATTRIBUTE_NODE), m_pName(name), m_pValue(value)
{
}

YOSXMLAttributeImpl::~YOSXMLAttributeImpl()
{
    YOSNodeText::Free(m_pName);
    YOSNodeText::Free(m_pValue);
}

YOSBOOL YOSXMLAttributeImpl::Clone(YOSObject** out)
{
    return YOSXMLHandOutCopy(new YOSXMLAttributeImpl(YOSNodeText::CopyOf(m_pName), YOSNodeText::CopyOf(m_pValue)),
                             out);
}

YOSBOOL YOSXMLAttributeImpl::GetName(YOSString** out)
{
    return m_pName->CopyTo(out) ? 1 : 0;
}

YOSBOOL YOSXMLAttributeImpl::GetValue(YOSString** out)
{
    return m_pValue->CopyTo(out) ? 1 : 0;
}

YOSBOOL YOSXMLAttributeImpl::SetValue(const wchar_t* value)
{
    // The old text is freed last, so value may still point into it while the new one is built.
    const YOSNodeText* old = m_pValue;
    m_pValue = YOSNodeText::FromWide(value);
    YOSNodeText::Free(old);
    return 1;
}

// ---- character data

YOSXMLCharacterDataImpl::YOSXMLCharacterDataImpl(uint32_t kind, const wchar_t* data)
    : YOSXMLCharacterDataImpl(kind, YOSNodeText::FromWide(data))
{
}

// The loader starts texts and CDATA sections with an empty text and fills them through _Set once
// their end is known.
YOSXMLCharacterDataImpl::YOSXMLCharacterDataImpl(uint32_t kind, const YOSNodeText* data)
    : YOSXMLNodeBase<YOSXMLCharacterData>(kind), m_pData(data)
{
}

YOSXMLCharacterDataImpl::~YOSXMLCharacterDataImpl()
{
    YOSNodeText::Free(m_pData);
}

// Takes over data and frees the text held before, so data must not be that same text.
void YOSXMLCharacterDataImpl::_Set(const YOSNodeText* data)
{
    const YOSNodeText* old = m_pData;
    m_pData = data;
    YOSNodeText::Free(old);
}

YOSBOOL YOSXMLCharacterDataImpl::Clone(YOSObject** out)
{
    // Kind() has to be passed on, or a comment could come back as a text.
    return YOSXMLHandOutCopy(new YOSXMLCharacterDataImpl(Kind(), YOSNodeText::CopyOf(m_pData)), out);
}

YOSBOOL YOSXMLCharacterDataImpl::GetData(YOSString** out)
{
    return m_pData->CopyTo(out) ? 1 : 0;
}

YOSBOOL YOSXMLCharacterDataImpl::SetData(const wchar_t* data)
{
    _Set(YOSNodeText::FromWide(data));
    return 1;
}

// Offset and count are in wchar_t units. For "abcd", offset 2 with count 10 gives "cd", since the
// count is cut at the end; offset 4 gives an empty text, and offset 5 fails.
YOSBOOL YOSXMLCharacterDataImpl::SubstringData(uint32_t offset, uint32_t count, YOSString** out)
{
    if (out == nullptr)
        return 0;
    // The stored text may be UTF-8, where byte positions differ from the caller's offsets.
    const std::wstring data = m_pData->ToWide();
    if (offset > data.size())
    {
        *out = nullptr;
        return 0;
    }
    return YOSXMLCopyText(data.substr(offset, count), out);
}

// Edits work on the wide characters; the result is the node's own text.
YOSBOOL YOSXMLCharacterDataImpl::InsertData(uint32_t offset, const wchar_t* data)
{
    std::wstring text = m_pData->ToWide();
    // An offset past the end is pulled back to it, as insert would throw: "c" at offset 9 of "ab"
    // gives "abc". Null inserts nothing.
    text.insert(offset < text.size() ? offset : text.size(), data != nullptr ? data : L"");
    _Set(YOSNodeText::FromWide(text.c_str(), text.size()));
    return 1;
}

YOSBOOL YOSXMLCharacterDataImpl::DeleteData(uint32_t offset, uint32_t count)
{
    std::wstring text = m_pData->ToWide();
    // Past the end there is nothing to delete, and erase could throw. The count may run over:
    // offset 1 with count 9 leaves "a" of "abcd".
    if (offset < text.size())
        text.erase(offset, count);
    _Set(YOSNodeText::FromWide(text.c_str(), text.size()));
    return 1;
}

// Rebuilds the whole text on each call, so the cost grows with its length; null adds nothing.
YOSBOOL YOSXMLCharacterDataImpl::AppendData(const wchar_t* data)
{
    std::wstring text = m_pData->ToWide();
    text += data != nullptr ? data : L"";
    _Set(YOSNodeText::FromWide(text.c_str(), text.size()));
    return 1;
}

// Replacing 2 characters at offset 1 of "abcdef" with "XYZ" first leaves "adef", then gives
// "aXYZdef". With an offset past the end nothing is deleted and the data is appended.
YOSBOOL YOSXMLCharacterDataImpl::ReplaceData(uint32_t offset, uint32_t count, const wchar_t* data)
{
    if (!DeleteData(offset, count))
        return 0;
    return InsertData(offset, data);
}

// ---- processing instruction

YOSXMLProcessingInstructionImpl::YOSXMLProcessingInstructionImpl(const wchar_t* target, const wchar_t* data)
    : YOSXMLProcessingInstructionImpl(YOSNodeText::FromWide(target), YOSNodeText::FromWide(data))
{
}

// Owns both texts from here on, as the other nodes own theirs.
YOSXMLProcessingInstructionImpl::YOSXMLProcessingInstructionImpl(const YOSNodeText* target, const YOSNodeText* data)
    : YOSXMLNodeBase<YOSXMLProcessingInstruction>(YOS_XML_PROCESSING_INSTRUCTION_NODE), m_pTarget(target),
      m_pData(data)
{
}

YOSXMLProcessingInstructionImpl::~YOSXMLProcessingInstructionImpl()
{
    YOSNodeText::Free(m_pTarget);
    YOSNodeText::Free(m_pData);
}

YOSBOOL YOSXMLProcessingInstructionImpl::Clone(YOSObject** out)
{
    return YOSXMLHandOutCopy(
        new YOSXMLProcessingInstructionImpl(YOSNodeText::CopyOf(m_pTarget), YOSNodeText::CopyOf(m_pData)), out);
}

YOSBOOL YOSXMLProcessingInstructionImpl::GetTarget(YOSString** out)
{
    return m_pTarget->CopyTo(out) ? 1 : 0;
}

YOSBOOL YOSXMLProcessingInstructionImpl::GetData(YOSString** out)
{
    return m_pData->CopyTo(out) ? 1 : 0;
}

// Changes the data alone; the target stays as constructed.
YOSBOOL YOSXMLProcessingInstructionImpl::SetData(const wchar_t* data)
{
    const YOSNodeText* old = m_pData;
    m_pData = YOSNodeText::FromWide(data);
    YOSNodeText::Free(old);
    return 1;
}
