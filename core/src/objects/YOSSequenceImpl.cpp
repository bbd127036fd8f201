// Array and list, with their enumerations.
#include "YOSValueObjects.h"

namespace
{
inline void RetainElement(YOSInterface* element)
{
    if (element != nullptr)
        element->Retain();
}

inline void ReleaseElement(YOSInterface* element)
{
    if (element != nullptr)
        element->Release();
}

class YOSArrayEnumerationImpl final : public YOSEnumeration
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    explicit YOSArrayEnumerationImpl(YOSArrayImpl* array) : m_pArray(array), m_nPosition(0)
    {
        m_pArray->Retain();
    }
    ~YOSArrayEnumerationImpl() override { m_pArray->Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEnumeration>(this, id, out);
    }
    YOSBOOL HasMore() override { return m_nPosition < m_pArray->Elements().size(); }
    YOSBOOL GetNext(YOSInterface** out) override
    {
        *out = m_pArray->Elements()[m_nPosition++];
        return 1;
    }

private:
    YOSArrayImpl* m_pArray;
    size_t m_nPosition;
};

class YOSListEnumerationImpl final : public YOSEnumeration
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    explicit YOSListEnumerationImpl(YOSListImpl* list)
        : m_pList(list), m_pSentinel(list->Sentinel()), m_pCurrent(list->Sentinel()->next)
    {
        m_pList->Retain();
    }
    ~YOSListEnumerationImpl() override { m_pList->Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEnumeration>(this, id, out);
    }
    YOSBOOL HasMore() override { return m_pCurrent != m_pSentinel; }
    YOSBOOL GetNext(YOSInterface** out) override
    {
        *out = m_pCurrent->element;
        m_pCurrent = m_pCurrent->next;
        return 1;
    }

private:
    YOSListImpl* m_pList;
    YOSListImpl::Node* m_pSentinel;
    YOSListImpl::Node* m_pCurrent;
};
} // namespace

// ---- array

YOSArrayImpl::~YOSArrayImpl()
{
    RemoveAll();
}

YOSBOOL YOSArrayImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSArray, YOSCollection, YOSObject>(this, id, out);
}

YOSBOOL YOSArrayImpl::Clone(YOSObject** out)
{
    YOSArrayImpl* copy = new YOSArrayImpl();
    copy->m_elements.reserve(m_elements.size());
    for (YOSInterface* element : m_elements)
        copy->Add(element);
    *out = copy;
    return 1;
}

int32_t YOSArrayImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    YOSArray* array = static_cast<YOSArray*>(other);
    const uint32_t count = GetCount();
    if (count != array->GetCount())
        return YOSCountDifference(count, array->GetCount());
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* b = nullptr;
        array->GetAt(i, &b);
        result = YOSCompareElements(m_elements[i], b);
        if (result != 0)
            return result;
    }
    return 0;
}

// Last to first, so that later elements go before the ones they may refer to.
void YOSArrayImpl::RemoveAll()
{
    while (!m_elements.empty())
        RemoveAt(static_cast<uint32_t>(m_elements.size() - 1));
}

YOSBOOL YOSArrayImpl::CreateEnumeration(YOSEnumeration** out)
{
    *out = new YOSArrayEnumerationImpl(this);
    return 1;
}

void YOSArrayImpl::Compact()
{
    m_elements.shrink_to_fit();
}

void YOSArrayImpl::SetSize(uint32_t size)
{
    while (m_elements.size() > size)
        RemoveAt(static_cast<uint32_t>(m_elements.size() - 1));
    if (m_elements.size() < size)
        m_elements.resize(size, nullptr);
}

void YOSArrayImpl::Add(YOSInterface* element)
{
    RetainElement(element);
    m_elements.push_back(element);
}

void YOSArrayImpl::InsertAt(uint32_t index, YOSInterface* element)
{
    RetainElement(element);
    m_elements.insert(m_elements.begin() + index, element);
}

void YOSArrayImpl::SetAt(uint32_t index, YOSInterface* element)
{
    // Retain first: setting the element already stored there keeps it alive.
    RetainElement(element);
    YOSInterface* old = m_elements[index];
    m_elements[index] = element;
    ReleaseElement(old);
}

void YOSArrayImpl::RemoveAt(uint32_t index)
{
    YOSInterface* old = m_elements[index];
    m_elements.erase(m_elements.begin() + index);
    ReleaseElement(old);
}

YOSBOOL YOSArrayImpl::GetAt(uint32_t index, YOSInterface** out)
{
    *out = nullptr;
    if (index >= m_elements.size())
        return 0;
    *out = m_elements[index];
    return 1;
}

// ---- list

YOSListImpl::YOSListImpl()
{
    m_sentinel.next = &m_sentinel;
    m_sentinel.prev = &m_sentinel;
    m_sentinel.element = nullptr;
}

YOSListImpl::~YOSListImpl()
{
    RemoveAll();
}

YOSBOOL YOSListImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSList, YOSCollection, YOSObject>(this, id, out);
}

YOSBOOL YOSListImpl::Clone(YOSObject** out)
{
    YOSListImpl* copy = new YOSListImpl();
    for (Node* node = m_sentinel.next; node != &m_sentinel; node = node->next)
        copy->AddTail(node->element);
    *out = copy;
    return 1;
}

int32_t YOSListImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    YOSList* list = static_cast<YOSList*>(other);
    if (m_nCount != list->GetCount())
        return YOSCountDifference(m_nCount, list->GetCount());
    YOSEnumeration* enumeration = nullptr;
    list->CreateEnumeration(&enumeration);
    result = 0;
    for (Node* node = m_sentinel.next; node != &m_sentinel && result == 0; node = node->next)
    {
        YOSInterface* b = nullptr;
        if (!enumeration->HasMore())
            break;
        enumeration->GetNext(&b);
        result = YOSCompareElements(node->element, b);
    }
    enumeration->Release();
    return result;
}

void YOSListImpl::RemoveAll()
{
    while (m_nCount != 0)
        RemoveHead();
}

YOSBOOL YOSListImpl::CreateEnumeration(YOSEnumeration** out)
{
    *out = new YOSListEnumerationImpl(this);
    return 1;
}

void YOSListImpl::_LinkBefore(Node* position, YOSInterface* element)
{
    RetainElement(element);
    Node* node = new Node{position, position->prev, element};
    position->prev->next = node;
    position->prev = node;
    ++m_nCount;
}

YOSInterface* YOSListImpl::_Unlink(Node* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    YOSInterface* element = node->element;
    delete node;
    --m_nCount;
    return element;
}

YOSListImpl::Node* YOSListImpl::_Find(YOSInterface* element)
{
    for (Node* node = m_sentinel.next; node != &m_sentinel; node = node->next)
        if (node->element == element)
            return node;
    return nullptr;
}

void YOSListImpl::AddTail(YOSInterface* element)
{
    _LinkBefore(&m_sentinel, element);
}

void YOSListImpl::AddHead(YOSInterface* element)
{
    _LinkBefore(m_sentinel.next, element);
}

YOSBOOL YOSListImpl::InsertBefore(YOSInterface* existing, YOSInterface* element)
{
    Node* node = _Find(existing);
    if (node == nullptr)
        return 0;
    _LinkBefore(node, element);
    return 1;
}

YOSBOOL YOSListImpl::InsertAfter(YOSInterface* existing, YOSInterface* element)
{
    Node* node = _Find(existing);
    if (node == nullptr)
        return 0;
    _LinkBefore(node->next, element);
    return 1;
}

void YOSListImpl::Remove(YOSInterface* element)
{
    if (Node* node = _Find(element))
        ReleaseElement(_Unlink(node));
}

void YOSListImpl::RemoveHead()
{
    if (m_nCount != 0)
        ReleaseElement(_Unlink(m_sentinel.next));
}

void YOSListImpl::RemoveTail()
{
    if (m_nCount != 0)
        ReleaseElement(_Unlink(m_sentinel.prev));
}

YOSBOOL YOSListImpl::GetHead(YOSInterface** out)
{
    if (m_nCount == 0)
        return 0;
    *out = m_sentinel.next->element;
    return 1;
}

YOSBOOL YOSListImpl::GetTail(YOSInterface** out)
{
    if (m_nCount == 0)
        return 0;
    *out = m_sentinel.prev->element;
    return 1;
}

YOSBOOL YOSListImpl::PopHead(YOSInterface** out)
{
    if (m_nCount == 0)
        return 0;
    *out = _Unlink(m_sentinel.next);
    return 1;
}

YOSBOOL YOSListImpl::PopTail(YOSInterface** out)
{
    if (m_nCount == 0)
        return 0;
    *out = _Unlink(m_sentinel.prev);
    return 1;
}
