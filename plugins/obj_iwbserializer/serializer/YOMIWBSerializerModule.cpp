#include "YOMIWBSerializerModule.h"

#include "YOMIWBSerializerImpl.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSIWBObjectFactory.h"
#include "YOSIWBTables.h"

// Graphics, and multimedia when there is one: media are saved from what
// the object model keeps, so the format works without a multimedia system.
constexpr uint32_t kFacilities =
    YDK_FACILITY_GRAPHICS | YDK_FACILITY_MULTIMEDIA | (YDK_FACILITY_MULTIMEDIA << YDK_FACILITY_OPTIONAL_SHIFT);

YOMIWBSerializerModule::YOMIWBSerializerModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"iwbserializer",
                           L"This module opens BECTA common file format files.",
                           nullptr,
                           0,
                           kFacilities,
                           {IID_YOMSerializerManager, IID_YOMObjectFactory},
                           {},
                           {}})
{
}

YOMIWBSerializerModule::~YOMIWBSerializerModule()
{
    _Release();
}

YOSBOOL YOMIWBSerializerModule::HasInterface(const YOSIID& id)
{
    return YOSIsEqualId(id, IID_YOMSerializer) || YDKModule::HasInterface(id);
}

YOSBOOL YOMIWBSerializerModule::CreateServices()
{
    _Release();
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_objectFactory) || m_objectFactory.IsNull() ||
        !g_oRoot->GetInterface(&m_manager) || m_manager.IsNull())
    {
        _Release();
        return 0;
    }
    m_factory.Attach(new YOSIWBObjectFactory());
    m_fromNative.Attach(new YOSBECTABectaConversionFactory(m_factory));
    m_serializer.Attach(new YOMIWBSerializerImpl(m_factory, m_fromNative, m_objectFactory));
    if (!m_manager->RegisterSerializer(m_serializer))
    {
        _Release();
        return 0;
    }
    FillColorTable();
    return 1;
}

YOSBOOL YOMIWBSerializerModule::Shutdown()
{
    _Release();
    return YOSModuleImpl::Shutdown();
}

void YOMIWBSerializerModule::_Release()
{
    if (!m_serializer.IsNull() && !m_manager.IsNull())
    {
        // Only ours: a later registration of the extension stays.
        YDKPtr<YOMSerializer> registered;
        if (m_manager->FindSerializer(m_serializer->GetExtension(), &registered) &&
            registered.Get() == m_serializer.Get())
            m_manager->UnregisterSerializer(m_serializer->GetExtension());
    }
    m_manager.Release();
    m_objectFactory.Release();
    m_serializer.Release();
    m_factory.Release();
    m_fromNative.Release();
}
