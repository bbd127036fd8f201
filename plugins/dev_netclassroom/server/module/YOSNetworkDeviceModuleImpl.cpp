#include "YOSNetworkDeviceModuleImpl.h"

#include "YBSDevices.h"
#include "YNDAsideThreads.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YHDHub.h"
#include "YMPServiceFactory.h"
#include "YNDGlobals.h"
#include "YNDNetworkSettingsDlg.h"
#include "YTDNetworkDeviceManager.h"
#include "YTDTablet.h"
#include "YVDDevices.h"
#include "YVMManager.h"
#include "yvm/YVMVoteViewFactory.h"

namespace
{
// Graphics and the window system are required; help is optional, since the
// page's help topic is all it serves.
constexpr uint32_t kFacilities = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_HELP |
                                 (YDK_FACILITY_HELP << YDK_FACILITY_OPTIONAL_SHIFT);

constexpr std::chrono::milliseconds kAsideLimit{5000};

template <class T> bool Look(YDKPtr<T>& global, const YOSIID& id)
{
    global.Release();
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(id, reinterpret_cast<void**>(global.Receive()));
    return !global.IsNull();
}
} // namespace

YNDGlobals& YNDGlobal()
{
    static YNDGlobals globals;
    return globals;
}

void LogToDebugLog(const char* text)
{
    if (YOSDebug* logger = g_oDebug.Get())
        logger->LogFormat("Globals", __LINE__, "LogToDebugLog", YOS_LOG_STATUS, YOS_LOG_FLAG_SHARED, YND_COLOUR_STATE,
                          nullptr, L"%hs", text != nullptr ? text : "");
}

std::vector<YOSIID> YNDRequiredInterfaces()
{
    // The vote model last, so that the loader starts it before this module.
    return {IID_YBSConnectionManager, IID_YHDHubFactory,  IID_YTDDeviceFactory, IID_YVDDeviceFactory,
            IID_YNSNetworkServices,   IID_YVDDeviceManager, IID_YVMManager};
}

YOSNetworkDeviceModuleImpl::YOSNetworkDeviceModuleImpl(YOSRoot* root)
    : YOSModuleImpl(root, {L"Network Device Module", L"This module contains the Network Device.",
                           L"dev_netclassroom.yrf", YDK_MODULE_FLAG_SETUP, kFacilities, YNDRequiredInterfaces(),
                           {IID_YVMVoteViewFactory, IID_YOMObjectFactory}, {IID_YNDNetworkDeviceManager}})
{
}

YOSNetworkDeviceModuleImpl::~YOSNetworkDeviceModuleImpl() = default;

YOSBOOL YOSNetworkDeviceModuleImpl::CreateServices()
{
    YNDGlobals& g = YNDGlobal();
    g.deviceSourceEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    g.voteDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
    g.tabletDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
    g.voteModelEventType = g_oEventFactory->RegisterEventType(&YVM_EVENT_TYPE);
    bool found = Look(g.connectionManager, IID_YBSConnectionManager);
    found = Look(g.hubFactory, IID_YHDHubFactory) && found;
    found = Look(g.tabletFactory, IID_YTDDeviceFactory) && found;
    found = Look(g.voteFactory, IID_YVDDeviceFactory) && found;
    found = Look(g.voteManager, IID_YVDDeviceManager) && found;
    found = Look(g.voteModel, IID_YVMManager) && found;
    // Neither is needed to serve devices.
    if (!Look(g.voteView, IID_YVMVoteViewFactory))
        YDK_LOG(YOS_LOG_TRACE, this, L"No vote view: no settings page, and student names are the module's own");
    Look(g.objectFactory, IID_YOMObjectFactory);
    if (!found)
        YDK_LOG(YOS_LOG_ERROR, this, L"Module initialization failed (a device or vote service is missing)");
    return found ? 1 : 0;
}

YOSBOOL YOSNetworkDeviceModuleImpl::Shutdown()
{
    OnServiceStop();
    YNDGlobals& g = YNDGlobal();
    g.objectFactory.Release();
    g.voteView.Release();
    g.voteModel.Release();
    g.voteManager.Release();
    g.voteFactory.Release();
    g.tabletFactory.Release();
    g.hubFactory.Release();
    g.connectionManager.Release();
    return YOSModuleImpl::Shutdown();
}

YOSBOOL YOSNetworkDeviceModuleImpl::OnServiceStart()
{
    YMPServiceFactory().SetLogFunction(&LogToDebugLog);
    m_bMessages = YDKEventManager::InitializeMessages();
    YNDGlobals& g = YNDGlobal();
    if (g.manager != nullptr)
        g.manager->Release();
    g.manager = new YTDNetworkDeviceManager();
    const bool registered = !g_oRoot.IsNull() && g_oRoot->RegisterInterface(
                                                      IID_YNDNetworkDeviceManager,
                                                      static_cast<YNDNetworkDeviceManager*>(g.manager));
    // The settings pages live in the bus host's system window, made here
    // when the program has not made it yet (the same window it gets later).
    if (!g_oWindowSystem.IsNull() && m_bMessages && !g_oRoot.IsNull() && (g_oRoot->GetFlags() & 1) != 0 &&
        g_oWindowSystem->CreateSystemWindow(&m_systemWindow) && !m_systemWindow.IsNull())
        m_pSettingsPage = std::make_unique<YNDNetworkSettingsDlg>();
    g.settingsPage = m_pSettingsPage.get();
    return registered ? 1 : 0;
}

YOSBOOL YOSNetworkDeviceModuleImpl::OnServiceStop()
{
    YNDGlobals& g = YNDGlobal();
    g.settingsPage = nullptr;
    m_pSettingsPage.reset();
    m_systemWindow.Release();
    if (g.manager != nullptr)
    {
        if (!g_oRoot.IsNull())
            g_oRoot->UnregisterInterface(IID_YNDNetworkDeviceManager);
        YTDNetworkDeviceManager* manager = g.manager;
        g.manager = nullptr;
        manager->Release();
    }
    // Tablets let go of on threads of their own may still be releasing, and
    // a collaborate worker let go on a mode change may still be in a send;
    // the plug-in's code must outlive them. Bounded: such a release may wait
    // for the GTK thread, which may be this one.
    const YNDAsideCount left = YNDWaitForAsideThreads(kAsideLimit);
    if (left.workers != 0)
        YND_LOG(YOS_LOG_ERROR, YND_COLOUR_STOP, this,
                L"Service stop: %zu release thread(s) and %zu tablet worker(s) still running", left.releases,
                left.workers);
    else if (left.releases != 0)
        YND_LOG(YOS_LOG_ERROR, YND_COLOUR_STOP, this, L"Service stop: %zu release thread(s) still running",
                left.releases);
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
    // Lines of a later protocol go to the console again, not into a module
    // that may be gone.
    YMPServiceFactory().SetLogFunction(YMPLogFunction());
    return 1;
}
