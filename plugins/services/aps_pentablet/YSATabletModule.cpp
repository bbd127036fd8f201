/*
 * Registers the tablet event type, then builds the tablet manager and a listener on the manager's
 * event source. CreateServices has to succeed before OnServiceStart, because the type number it
 * stores goes to both objects. Stopping releases the listener before the manager whose source it
 * was given, and nulls both pointers so that the services can start again.
 */
#include "YSATabletModule.h"

#include "YBSHardware.h"
#include "YSAFakeKeyLibrary.h"
#include "YSATabletEventListener.h"
#include "YSATabletManagerImpl.h"

namespace
{
// The device system is required; graphics and the window system are used
// when there.
constexpr uint32_t kFacilityMask = 0x30013;
} // namespace

YSATabletModule::YSATabletModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Tablet Module", L"This module contains the Tablet Module.", nullptr, YDK_MODULE_FLAG_SETUP,
                           kFacilityMask, {}, {IID_YHDHubFactory}, {}})
{
}

YOSBOOL YSATabletModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    m_nTabletType = g_oEventFactory->RegisterEventType(&YSA_EVENT_TYPE_TABLET);
    return 1;
}

YOSBOOL YSATabletModule::OnServiceStart()
{
    // A repeated start keeps the running pair.
    if (m_pManager != nullptr)
        return 1;
    m_pManager = new YSATabletManagerImpl(m_nTabletType, YSACreateSystemOutput(&YSAGetFakeKeyLibrary()),
                                          YBS_HARDWARE_VENDOR_ID);
    YDKPtr<YOSEventSource> source;
    m_pManager->GetEventSource(&source);
    m_pListener = new YSATabletEventListener(source, m_nTabletType);
    return 1;
}

YOSBOOL YSATabletModule::OnServiceStop()
{
    if (m_pListener != nullptr)
        m_pListener->Release();
    m_pListener = nullptr;
    if (m_pManager != nullptr)
        m_pManager->Release();
    m_pManager = nullptr;
    return 1;
}

YOSBOOL YSATabletModule::Shutdown()
{
    // Covers a shutdown with no stop before it; otherwise both pointers are null and nothing
    // happens.
    OnServiceStop();
    return YOSModuleImpl::Shutdown();
}
