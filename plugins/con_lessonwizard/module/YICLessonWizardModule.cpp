#include "YICLessonWizardModule.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YICLessonWizardFactoryImpl.h"
#include "YICLessonWizardGlobals.h"

namespace
{
// Graphics and window system required; multimedia (the activity's clip)
// and help optional: a program without them keeps its activity commands.
constexpr uint32_t kFacilityMask = 0x000C000F;
} // namespace

YICLessonWizardModule::YICLessonWizardModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Activity Wizard", L"This module contains the Activity Wizard.", L"con_lessonwizard.yrf",
                           0, kFacilityMask,
                           {IID_YICRepositoryFactory, IID_YOMSerializerManager, IID_YOMObjectFactory,
                            IID_YOSResourceFactory},
                           {},
                           {IID_YICLessonWizardFactory}})
{
}

YOSBOOL YICLessonWizardModule::CreateServices()
{
    // The globals are this module's only once its factory is registered: a
    // second copy whose start fails leaves the running one's alone.
    YDKPtr<YICLessonWizardFactoryImpl> factory;
    factory.Attach(new YICLessonWizardFactoryImpl());
    factory->Retain();
    if (!RegisterService(IID_YICLessonWizardFactory, factory.Get()))
        return 0;
    m_bOwnsGlobals = true;
    g_oWizardFactory = factory;
    g_oRepositoryManager.Release();
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YICRepositoryManager, g_oRepositoryManager.Receive()) ||
        g_oRepositoryManager.IsNull())
        return 0;
    if (!g_oWindowFactory.IsNull())
        g_nWizardDragFormat = g_oWindowFactory->RegisterDataFormat(YIC_WIZARD_DRAG_FORMAT_ID);
    return 1;
}

YOSBOOL YICLessonWizardModule::Shutdown()
{
    if (m_bOwnsGlobals)
    {
        g_oRepositoryManager.Release();
        g_oWizardFactory.Release();
        m_bOwnsGlobals = false;
    }
    return YOSModuleImpl::Shutdown();
}
