/*
 * Gives the base class the module's fixed description and, on request, a serializer built from the
 * process-wide event and graphics factories.
 */
#include "YOMPdfWriterModule.h"

#include "YOMPDFPdfwriterImpl.h"

YOMPdfWriterModule::YOMPdfWriterModule(YOSRoot* root)
    : YOMSerializerModule(root, {L"pdfwriter",
                                 L"This module converts files documents into objects.",
                                 nullptr,
                                 0,
                                 YDK_FACILITY_GRAPHICS,
                                 {IID_YOMSerializerManager, IID_YOMObjectFactory},
                                 {},
                                 {}})
{
}

YDKPtr<YOMSerializer> YOMPdfWriterModule::MakeSerializer()
{
    YDKPtr<YOMSerializer> serializer;
    // Tested before anything is registered, so a null return leaves m_nEventType unchanged, 0 on a
    // first call.
    if (g_oEventFactory.IsNull() || g_oGraphicsFactory.IsNull())
        return serializer;
    // Must precede the construction: the serializer takes the number by value and would not see a
    // later change.
    m_nEventType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_OBJECT_MODEL);
    serializer.Attach(new YOMPDFPdfwriterImpl(g_oGraphicsFactory, m_nEventType));
    return serializer;
}
