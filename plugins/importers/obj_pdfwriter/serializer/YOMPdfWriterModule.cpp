#include "YOMPdfWriterModule.h"

#include "YOMPDFPdfwriterImpl.h"

YOMPdfWriterModule::YOMPdfWriterModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"pdfwriter",
                           L"This module converts files documents into objects.",
                           nullptr,
                           0,
                           YDK_FACILITY_GRAPHICS,
                           {IID_YOMSerializerManager, IID_YOMObjectFactory},
                           {},
                           {}})
{
}

YOMPdfWriterModule::~YOMPdfWriterModule()
{
    _Release();
}

YOSBOOL YOMPdfWriterModule::HasInterface(const YOSIID& id)
{
    return YOSIsEqualId(id, IID_YOMSerializer) || YDKModule::HasInterface(id);
}

YOSBOOL YOMPdfWriterModule::CreateServices()
{
    _Release();
    if (g_oRoot.IsNull() || g_oEventFactory.IsNull() || g_oGraphicsFactory.IsNull() ||
        !g_oRoot->GetInterface(&m_objectFactory) || m_objectFactory.IsNull() || !g_oRoot->GetInterface(&m_manager) ||
        m_manager.IsNull())
    {
        _Release();
        return 0;
    }
    m_nEventType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_OBJECT_MODEL);
    m_serializer.Attach(new YOMPDFPdfwriterImpl(g_oGraphicsFactory, m_nEventType));
    if (!m_manager->AddSerializer(m_serializer))
    {
        _Release();
        return 0;
    }
    return 1;
}

YOSBOOL YOMPdfWriterModule::Shutdown()
{
    _Release();
    return YOSModuleImpl::Shutdown();
}

void YOMPdfWriterModule::_Release()
{
    if (!m_serializer.IsNull() && !m_manager.IsNull())
    {
        // Only ours: a later registration of the extension stays.
        YDKPtr<YOMSerializer> registered;
        if (m_manager->FindSerializer(m_serializer->GetExtension(), &registered) &&
            registered.Get() == m_serializer.Get())
            m_manager->RemoveSerializer(m_serializer->GetExtension());
    }
    m_manager.Release();
    m_objectFactory.Release();
    m_serializer.Release();
}
