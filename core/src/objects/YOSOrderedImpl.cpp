// Map, set and metadata: ordered by their keys' Compare.
#include "YOSValueObjects.h"

namespace
{
// Yields copies of the keys (or elements) in order; the copies live as long
// as the enumeration, in its keeper list.
template <class Tree, class Owner> class YOSOrderedEnumerationImpl final : public YOSEnumeration
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSOrderedEnumerationImpl(Owner* owner, const Tree& tree)
        : m_position(tree.begin()), m_end(tree.end()), m_pKeeper(new YOSListImpl()), m_pOwner(owner)
    {
        m_pOwner->Retain();
    }
    ~YOSOrderedEnumerationImpl() override
    {
        m_pKeeper->Release();
        m_pOwner->Release();
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEnumeration>(this, id, out);
    }
    YOSBOOL HasMore() override { return m_position != m_end; }
    YOSBOOL GetNext(YOSInterface** out) override
    {
        YOSObject* copy = nullptr;
        KeyOf(*m_position)->Clone(&copy);
        m_pKeeper->AddTail(copy);
        if (copy != nullptr)
            copy->Release();
        ++m_position;
        *out = copy;
        return 1;
    }

private:
    static YOSObject* KeyOf(const std::pair<const YOSMapKey, YOSInterface*>& entry) { return entry.first.object; }
    static YOSObject* KeyOf(YOSObject* element) { return element; }

    typename Tree::const_iterator m_position;
    typename Tree::const_iterator m_end;
    YOSListImpl* m_pKeeper;
    Owner* m_pOwner;
};

inline void ReleaseValue(YOSInterface* value)
{
    if (value != nullptr)
        value->Release();
}
} // namespace

// ---- map

YOSMapImpl::~YOSMapImpl()
{
    RemoveAll();
}

YOSBOOL YOSMapImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMap, YOSCollection, YOSObject>(this, id, out);
}

void YOSMapImpl::_Erase(Tree::iterator it)
{
    YOSObject* key = it->first.object;
    YOSInterface* value = it->second;
    m_tree.erase(it);
    key->Release();
    ReleaseValue(value);
}

void YOSMapImpl::RemoveAll()
{
    while (!m_tree.empty())
        _Erase(m_tree.begin());
}

YOSBOOL YOSMapImpl::CreateEnumeration(YOSEnumeration** out)
{
    *out = new YOSOrderedEnumerationImpl<Tree, YOSMapImpl>(this, m_tree);
    return 1;
}

void YOSMapImpl::SetAt(YOSObject* key, YOSInterface* value)
{
    // Retain first: replacing an entry with the value it already maps to
    // must not free that value.
    if (value != nullptr)
        value->Retain();
    // One descent; an entry of an equal key keeps its stored copy.
    const YOSMapKey wanted(key);
    Tree::iterator position = m_tree.lower_bound(wanted);
    if (position != m_tree.end() && !m_tree.key_comp()(wanted, position->first))
    {
        YOSInterface* old = position->second;
        position->second = value;
        ReleaseValue(old);
        return;
    }
    YOSObject* storedKey = nullptr;
    key->Clone(&storedKey);
    if (storedKey == nullptr)
    {
        ReleaseValue(value);
        return;
    }
    m_tree.emplace_hint(position, YOSMapKey(storedKey), value);
}

void YOSMapImpl::RemoveKey(YOSObject* key)
{
    Tree::iterator found = m_tree.find(YOSMapKey(key));
    if (found != m_tree.end())
        _Erase(found);
}

YOSBOOL YOSMapImpl::Lookup(YOSObject* key, YOSInterface** out)
{
    Tree::iterator found = m_tree.find(YOSMapKey(key));
    if (found == m_tree.end())
    {
        *out = nullptr;
        return 0;
    }
    *out = found->second;
    return 1;
}

YOSBOOL YOSMapImpl::Clone(YOSObject** out)
{
    YOSMapImpl* copy = new YOSMapImpl();
    for (const auto& entry : m_tree)
        copy->SetAt(entry.first.object, entry.second);
    *out = copy;
    return 1;
}

int32_t YOSMapImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    YOSMap* map = static_cast<YOSMap*>(other);
    if (GetCount() != map->GetCount())
        return YOSCountDifference(GetCount(), map->GetCount());
    YOSEnumeration* keys = nullptr;
    map->CreateEnumeration(&keys);
    result = 0;
    for (auto it = m_tree.begin(); it != m_tree.end() && result == 0 && keys->HasMore(); ++it)
    {
        YOSInterface* otherKey = nullptr;
        keys->GetNext(&otherKey);
        YOSObject* otherObject = static_cast<YOSObject*>(otherKey);
        result = it->first.object->Compare(otherObject);
        if (result != 0)
            break;
        YOSInterface* otherValue = nullptr;
        map->Lookup(otherObject, &otherValue);
        result = YOSCompareElements(it->second, otherValue);
    }
    keys->Release();
    return result;
}

// ---- set

YOSSetImpl::~YOSSetImpl()
{
    RemoveAll();
}

YOSBOOL YOSSetImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSSet, YOSCollection, YOSObject>(this, id, out);
}

void YOSSetImpl::RemoveAll()
{
    while (!m_tree.empty())
    {
        YOSObject* element = *m_tree.begin();
        m_tree.erase(m_tree.begin());
        element->Release();
    }
}

YOSBOOL YOSSetImpl::CreateEnumeration(YOSEnumeration** out)
{
    *out = new YOSOrderedEnumerationImpl<Tree, YOSSetImpl>(this, m_tree);
    return 1;
}

void YOSSetImpl::Add(YOSObject* element)
{
    if (m_tree.insert(element).second)
        element->Retain();
}

void YOSSetImpl::Remove(YOSObject* element)
{
    Tree::iterator found = m_tree.find(element);
    if (found == m_tree.end())
        return;
    YOSObject* present = *found;
    m_tree.erase(found);
    present->Release();
}

YOSBOOL YOSSetImpl::Contains(YOSObject* element)
{
    return m_tree.find(element) != m_tree.end() ? 1 : 0;
}

YOSBOOL YOSSetImpl::_Walk(YOSCollection* collection, WalkAction action)
{
    YOSEnumeration* items = nullptr;
    collection->CreateEnumeration(&items);
    YOSBOOL result = 1;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YOSObject* object = nullptr;
        if (item == nullptr || !item->QueryInterface(IID_YOSObject, reinterpret_cast<void**>(&object)))
        {
            static const wchar_t* const kOperations[] = {L"Add", L"Remove", L"Contains"};
            YOS_LOG(YOS_LOG_ERROR, this, L"Passed non YOSObject list to YOSSet::%ls\n",
                    kOperations[static_cast<int>(action)]);
            continue;
        }
        bool stop = false;
        switch (action)
        {
        case WalkAction::Add:
            Add(object);
            break;
        case WalkAction::Remove:
            Remove(object);
            break;
        case WalkAction::Contains:
            stop = !Contains(object);
            break;
        }
        object->Release();
        if (stop)
        {
            result = 0;
            break;
        }
    }
    items->Release();
    return result;
}

void YOSSetImpl::AddCollection(YOSCollection* collection)
{
    _Walk(collection, WalkAction::Add);
}

void YOSSetImpl::RemoveCollection(YOSCollection* collection)
{
    _Walk(collection, WalkAction::Remove);
}

YOSBOOL YOSSetImpl::ContainsCollection(YOSCollection* collection)
{
    return _Walk(collection, WalkAction::Contains);
}

YOSBOOL YOSSetImpl::Clone(YOSObject** out)
{
    YOSSetImpl* copy = new YOSSetImpl();
    for (YOSObject* element : m_tree)
        copy->Add(element);
    *out = copy;
    return 1;
}

int32_t YOSSetImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    YOSSet* set = static_cast<YOSSet*>(other);
    if (GetCount() != set->GetCount())
        return YOSCountDifference(GetCount(), set->GetCount());
    YOSEnumeration* elements = nullptr;
    set->CreateEnumeration(&elements);
    result = 0;
    for (auto it = m_tree.begin(); it != m_tree.end() && result == 0 && elements->HasMore(); ++it)
    {
        YOSInterface* otherElement = nullptr;
        elements->GetNext(&otherElement);
        result = (*it)->Compare(static_cast<YOSObject*>(otherElement));
    }
    elements->Release();
    return result;
}

// ---- metadata

YOSMetadataImpl::YOSMetadataImpl() : m_pMap(new YOSMapImpl())
{
}

YOSMetadataImpl::~YOSMetadataImpl()
{
    m_pMap->Release();
}

YOSBOOL YOSMetadataImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMetadata, YOSCollection, YOSObject>(this, id, out);
}

void YOSMetadataImpl::SetValue(const wchar_t* name, YOSObject* value)
{
    YOSStringImpl* key = new YOSStringImpl(name);
    YOSObject* copy = nullptr;
    if (value != nullptr)
        value->Clone(&copy);
    m_pMap->SetAt(key, copy);
    if (copy != nullptr)
        copy->Release();
    key->Release();
}

void YOSMetadataImpl::RemoveValue(const wchar_t* name)
{
    YOSStringImpl* key = new YOSStringImpl(name);
    m_pMap->RemoveKey(key);
    key->Release();
}

YOSBOOL YOSMetadataImpl::GetValue(const wchar_t* name, YOSObject** out)
{
    *out = nullptr;
    YOSStringImpl* key = new YOSStringImpl(name);
    YOSInterface* value = nullptr;
    const YOSBOOL found = m_pMap->Lookup(key, &value);
    key->Release();
    if (found && value != nullptr)
        static_cast<YOSObject*>(value)->Clone(out);
    return found;
}

YOSBOOL YOSMetadataImpl::Clone(YOSObject** out)
{
    YOSObject* map = nullptr;
    m_pMap->Clone(&map);
    *out = new YOSMetadataImpl(static_cast<YOSMap*>(map));
    return 1;
}

int32_t YOSMetadataImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    return m_pMap->Compare(static_cast<YOSMetadataImpl*>(static_cast<YOSMetadata*>(other))->m_pMap);
}
