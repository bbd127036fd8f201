/*
 * Plugs the local repository into the root's services. CreateServices registers the factory, looks
 * up the repository manager, gives it the factory and finally adds the default repository opened
 * through that factory. Shutdown takes the factory back from the manager before both pointers are
 * released and the base class shuts down.
 */
#include "YICLocalStoreModule.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YICLocalRepositoryImpl.h"

YICLocalStoreModule::YICLocalStoreModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Local Repository", L"This module contains the Local Repository.", nullptr, 0,
                           YDK_FACILITY_GRAPHICS, {IID_YICRepositoryManager, IID_YOMSerializerManager}, {},
                           {IID_YICRepository, IID_YICAssetBase, IID_YICKnowledgeBase, IID_YICRepositoryFactory}})
{
}

YOSBOOL YICLocalStoreModule::CreateServices()
{
    m_oFactory.Attach(new YICLocalRepositoryFactoryImpl());
    m_oFactory->Retain();
    if (!RegisterService(IID_YICRepositoryFactory, m_oFactory.Get()))
        return 0;
    // A manager kept from an earlier call is let go before GetInterface writes a new pointer into
    // the same member.
    m_oManager.Release();
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_oManager) || m_oManager.IsNull() ||
        !m_oManager->AddRepositoryFactory(m_oFactory.Get()))
        return 0;
    return OpenDefaultRepository() ? 1 : 0;
}

bool YICLocalStoreModule::OpenDefaultRepository()
{
    YDKString path;
    if (!YICDefaultRepositoryPath(path))
        return false;
    YDKPtr<YICRepository> repository;
    if (!m_oFactory->OpenRepository(path.GetBuffer(), &repository) || repository.IsNull())
        return false;
    return m_oManager->AddRepository(repository.Get()) != 0;
}

YOSBOOL YICLocalStoreModule::Shutdown()
{
    if (!m_oManager.IsNull())
    {
        // This needs the manager still held, so it comes before the release.
        if (!m_oFactory.IsNull())
            m_oManager->RemoveRepositoryFactory(m_oFactory.Get());
        m_oManager.Release();
    }
    m_oFactory.Release();
    return YOSModuleImpl::Shutdown();
}
