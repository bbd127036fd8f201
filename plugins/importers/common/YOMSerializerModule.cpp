/*
 * Ties a serializer's registration to the life of its module. CreateServices gathers the root's
 * services, has the subclass make the serializer and registers it; failure, Shutdown and the
 * destructor all undo this through _Release, which may run repeatedly because it leaves the
 * pointers null.
 */
#include "YOMSerializerModule.h"

YOMSerializerModule::YOMSerializerModule(YOSRoot* root, Definition definition)
    : YOSModuleImpl(root, std::move(definition))
{
}

YOMSerializerModule::~YOMSerializerModule()
{
    _Release();
}

YOSBOOL YOMSerializerModule::HasInterface(const YOSIID& id)
{
    return YOSIsEqualId(id, IID_YOMSerializer) || YDKModule::HasInterface(id);
}

YOSBOOL YOMSerializerModule::CreateServices()
{
    _Release();
    // The order matters: MakeSerializer runs only once both services are held, and registration
    // comes last.
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_objectFactory) || m_objectFactory.IsNull() ||
        !g_oRoot->GetInterface(&m_manager) || m_manager.IsNull() || (m_serializer = MakeSerializer()).IsNull() ||
        !m_manager->RegisterSerializer(m_serializer))
    {
        _Release();
        return 0;
    }
    return 1;
}

YOSBOOL YOMSerializerModule::Shutdown()
{
    _Release();
    return YOSModuleImpl::Shutdown();
}

void YOMSerializerModule::_Release()
{
    if (!m_serializer.IsNull() && !m_manager.IsNull())
    {
        // Only ours: a later registration of the extension stays.
        YDKPtr<YOMSerializer> registered;
        if (m_manager->FindSerializer(m_serializer->GetExtension(), &registered) &&
            registered.Get() == m_serializer.Get())
            m_manager->UnregisterSerializer(m_serializer->GetExtension());
    }
    // Released only now, as the unregistering above needs both manager and serializer.
    m_manager.Release();
    m_objectFactory.Release();
    m_serializer.Release();
    ReleaseOwn();
}
