/*
 * Runs the life of the interactive manager inside one process. CreateServices picks a client or a
 * host from the root flags and registers it as IID_YISManager; OnServiceStart and OnServiceStop
 * connect and disconnect it, and Shutdown drops it. At most one of m_pHost and m_pClient is set,
 * and the later methods choose their path by that. With a host, the settings page opens after the
 * host has started and closes before it stops, because the page hands its work to the host.
 */
#include "YISModule.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YISEventTypes.h"
#include "YISManagerClient.h"
#include "YISManagerHost.h"
#include "YISSettingsDlg.h"
#include "YDKEventManager.h"
#include "yce/YCEManagers.h"
#include "yis/YISManager.h"

namespace
{
// Root flag bits: this process hosts the bus; this process is a bus client.
constexpr int32_t kRootHostsBus = 0x1;
constexpr int32_t kRootBusClient = 0x2;

// Multimedia and help stand twice: as plain bits, and again shifted into the part for optional
// facilities. Making another facility optional takes both places.
constexpr uint32_t kFacilities = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_MULTIMEDIA |
                                 YDK_FACILITY_HELP | YDK_FACILITY_DEVICE_SYSTEM |
                                 ((YDK_FACILITY_MULTIMEDIA | YDK_FACILITY_HELP) << YDK_FACILITY_OPTIONAL_SHIFT);

int32_t RootFlags()
{
    return g_oRoot.IsNull() ? 0 : g_oRoot->GetFlags();
}
} // namespace

YOSModuleInteractiveImpl::YOSModuleInteractiveImpl(YOSRoot* root)
    : YOSModuleImpl(root, {L"Interactive System", L"This module contains the Interactive System.",
                           L"aps_touchmode.yrf", 0, kFacilities, {IID_YCSDeviceManager},
                           {IID_YCECommandManager}, {IID_YISManager}})
{
}

YOSBOOL YOSModuleInteractiveImpl::MergeInterfaces(YOSList* ids, int32_t flag)
{
    // The system program keeps the multimedia module for the calibration sounds.
    if (ids != nullptr && (RootFlags() & kRootHostsBus) != 0)
        YDKAddIdToList(ids, IID_YMSMultimediaSystem);
    return YOSModuleImpl::MergeInterfaces(ids, flag);
}

YOSBOOL YOSModuleInteractiveImpl::CreateServices()
{
    if (!YISRegisterEventTypes())
        return 0;
    YISManager* manager = nullptr;
    // The client bit decides alone: flags 0x2 or 0x3 give a client, 0x0 or 0x1 a host. A process
    // without a root reads as 0 and so gets a host.
    if ((RootFlags() & kRootBusClient) != 0)
    {
        m_pClient = new YISManagerClient();
        manager = m_pClient;
    }
    else
    {
        m_pHost = new YISManagerHost();
        manager = m_pHost;
    }
    // The registration takes one reference; the module keeps its own.
    manager->Retain();
    if (!RegisterService(IID_YISManager, manager))
    {
        _ReleaseManager();
        return 0;
    }
    return 1;
}

void YOSModuleInteractiveImpl::_ReleaseManager()
{
    if (m_pHost != nullptr)
    {
        m_pHost->Stop();
        m_pHost->Release();
        m_pHost = nullptr;
    }
    if (m_pClient != nullptr)
    {
        m_pClient->Stop();
        m_pClient->Release();
        m_pClient = nullptr;
    }
}

YOSBOOL YOSModuleInteractiveImpl::Shutdown()
{
    // The page goes first: its runner holds a bare pointer to the host, which the next call lets
    // go.
    _CloseSettingsPage();
    _ReleaseManager();
    return YOSModuleImpl::Shutdown();
}

YOSBOOL YOSModuleInteractiveImpl::OnServiceStart()
{
    if (m_pClient != nullptr)
        m_pClient->Start();
    else if (m_pHost != nullptr)
    {
        m_pHost->Start();
        _OpenSettingsPage();
    }
    return 1;
}

YOSBOOL YOSModuleInteractiveImpl::OnServiceStop()
{
    _CloseSettingsPage();
    if (m_pClient != nullptr)
        m_pClient->Stop();
    else if (m_pHost != nullptr)
        m_pHost->Stop();
    return 1;
}

void YOSModuleInteractiveImpl::_OpenSettingsPage()
{
    // The page belongs to the settings window of the system program, where
    // the host runs; without a display there is none.
    YDKPtr<YWSWindow> container;
    if (m_pPage != nullptr || g_oWindowSystem.IsNull() || !g_oWindowSystem->CreateSystemWindow(&container) ||
        container.IsNull())
        return;
    m_bMessages = YDKEventManager::InitializeMessages();
    YISManagerHost* host = m_pHost;
    host->Retain();
    m_pPage = new YISSettingsDlg(host, [host](std::function<void()> work) { host->RunLater(std::move(work)); });
    host->Release();
    // A page that could not be built is dropped before it is published. m_bMessages keeps its
    // value, so _CloseSettingsPage still undoes the initialisation.
    if (!m_pPage->IsBuilt())
    {
        delete m_pPage;
        m_pPage = nullptr;
        return;
    }
    YISSetSettingsPage(m_pPage);
}

void YOSModuleInteractiveImpl::_CloseSettingsPage()
{
    // Withdrawn before the delete: the setter waits for a running YISPostSettingsUpdate, so no
    // update reaches a deleted page.
    YISSetSettingsPage(nullptr);
    delete m_pPage;
    m_pPage = nullptr;
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
}
