#include "YICCatalogServices.h"

#include "YDKGlobals.h"
#include "YICItemImpl.h"

namespace
{
template <class Made, class Face> YOSBOOL HandOut(Made* made, Face** out)
{
    if (out == nullptr)
    {
        made->Release();
        return 0;
    }
    *out = made;
    return 1;
}
} // namespace

YOSBOOL YICItemFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICItemFactory>(this, id, out);
}

YOSBOOL YICItemFactoryImpl::CreateAssetData(int32_t id, uint32_t assetType, const wchar_t* dataFile,
                                            YOSInterface* owner, YICAssetData** out)
{
    return HandOut(new YICAssetDataImpl(id, assetType, dataFile, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateAssetGroup(int32_t id, YOSInterface* owner, YICAssetGroup** out)
{
    return HandOut(new YICAssetGroupImpl(id, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateFact(int32_t id, YICItem* entity, YICItem* attribute, YICItem* value,
                                       const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t negate,
                                       YOSInterface* owner, YICFact** out)
{
    return HandOut(new YICFactImpl(id, entity, attribute, value, subject, minAge, maxAge, negate, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateEntity(int32_t id, YOSInterface* owner, YICItem** out)
{
    return HandOut(new YICItemImpl(id, YIC_ITEM_ENTITY, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateAttribute(int32_t id, YOSInterface* owner, YICItem** out)
{
    return HandOut(new YICItemImpl(id, YIC_ITEM_ATTRIBUTE, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateValue(int32_t id, YOSInterface* owner, YICItem** out)
{
    return HandOut(new YICItemImpl(id, YIC_ITEM_VALUE, owner), out);
}

YICRepositoryManagerImpl::YICRepositoryManagerImpl()
{
    if (!g_oObjectFactory.IsNull())
    {
        g_oObjectFactory->CreateList(&m_oFactories);
        g_oObjectFactory->CreateList(&m_oRepositories);
    }
}

YICRepositoryManagerImpl::~YICRepositoryManagerImpl()
{
    m_oFactories.Release();
    m_oRepositories.Release();
}

YOSBOOL YICRepositoryManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICRepositoryManager>(this, id, out);
}

YOSBOOL YICRepositoryManagerImpl::Add(YDKPtr<YOSList>& list, YOSInterface* entry)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (list.IsNull())
        return 0;
    list->AddTail(entry);
    return 1;
}

YOSBOOL YICRepositoryManagerImpl::Remove(YDKPtr<YOSList>& list, YOSInterface* entry)
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (list.IsNull())
        return 0;
    // The entry's last reference may go: release it outside the lock, since a
    // repository's destructor may reach this manager again.
    YDKPtr<YOSInterface> keep(entry);
    list->Remove(entry);
    hold.unlock();
    return 1;
}

YOSBOOL YICRepositoryManagerImpl::Copy(YDKPtr<YOSList>& list, YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSObject> copy;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (list.IsNull() || !list->Clone(&copy) || copy.IsNull())
            return 0;
    }
    return copy->QueryInterface(IID_YOSList, reinterpret_cast<void**>(out)) && *out != nullptr;
}
