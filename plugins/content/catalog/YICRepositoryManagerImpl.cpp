// The repository manager's lists. It uses no more of the kit than the
// object factory, so that its thread test builds with another sanitizer.
#include "YDKGlobals.h"
#include "YICCatalogServices.h"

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
