/*
 * Builds the component manager service and ties its life to the module's start and stop.
 * CreateServices registers the event types and the manager; OnServiceStart then adds the message
 * manager and, in the bus host with a window system, the system window, update page and window
 * listener. OnServiceStop and Shutdown take these down so that nothing is deleted while another
 * part still points to it.
 */
#include "YCMModule.h"

#include "YCMComponentManagerImpl.h"
#include "YCMMessageManager.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "ui/YCMSplashWindow.h"
#include "ui/YCMSystemWindowListener.h"
#include "ui/YCMUpdateWindow.h"

namespace
{
const wchar_t* const kModuleName = L"Component Manager";
// Pictures and windows where the process has them; the manager works without.
constexpr uint32_t kFacilities = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM |
                                 (YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM) << YDK_FACILITY_OPTIONAL_SHIFT;

bool IsBusHost(YOSRoot* root)
{
    return root != nullptr && (root->GetFlags() & 1) != 0;
}

// The bus host's manager schedules checks, opens descriptors and downloads.
std::vector<YOSIID> RequiredIds(YOSRoot* root)
{
    // Other processes require none of these services, so the module can load there without them.
    if (!IsBusHost(root))
        return {};
    return {IID_YCETaskFactory, IID_YCEFileTypeManager, IID_YNSNetworkIOFactory};
}
} // namespace

YCMModule::YCMModule(YOSRoot* root)
    : YOSModuleImpl(root, {kModuleName, L"This module contains the component manager system.", L"aps_addonmanager.yrf",
                           YDK_MODULE_FLAG_SETUP, kFacilities, RequiredIds(root), {IID_YCESetupManager},
                           {IID_YCMComponentManager}})
{
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
YCMModule::~YCMModule() = default;

bool YCMModule::HasUpdateSite()
{
    // Tries STR_YCM_UPDATE_SITE_1, then _2 and _3, and stops at the first the string table has; a
    // gap in the numbering does no harm.
    for (int n = 1; n <= 3; ++n)
        if (YDKGetModuleString((L"STR_YCM_UPDATE_SITE_" + std::to_wstring(n)).c_str()) != nullptr)
            return true;
    return false;
}

YOSBOOL YCMModule::Initialize()
{
    if (YDKIsModuleNamed(g_oRoot, kModuleName, this))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The module %ls has already been initialized - abort", kModuleName);
        return 0;
    }
    return YOSModuleImpl::Initialize();
}

YOSBOOL YCMModule::CreateServices()
{
    // Kept for OnServiceStart, which hands it to the message manager; posting and serializing both
    // build their event id from it.
    m_nEventType = g_oEventFactory->RegisterEventType(&YCM_EVENT_TYPE_COMPONENT_MANAGER);
    g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    g_oEventFactory->RegisterEventType(&YOS_EVENT_TYPE_SYSTEM);
    YCMComponentManagerImpl* manager = new YCMComponentManagerImpl();
    m_pManager = manager;
    if (!RegisterService(IID_YCMComponentManager, static_cast<YCMComponentManager*>(manager)))
    {
        // With the pointer null, the later start and stop steps leave the manager out.
        m_pManager = nullptr;
        return 0;
    }
    return 1;
}

YOSBOOL YCMModule::OnServiceStart()
{
    if (!g_oWindowSystem.IsNull())
    {
        m_bMessagesInitialized = YDKEventManager::InitializeMessages();
        YCMSplashWindow::InitializeList();
        m_bSplashList = true;
        // The host of the bus shows no splash.
        if (!IsBusHost(g_oRoot))
            YCMSplashWindow::PreparePicture();
    }
    g_oEventFactory->RegisterEventType(&YNS_EVENT_TYPE_NETWORK_CLIENT);
    if (m_pManager == nullptr)
        return 1;
    m_messages.Attach(new YCMMessageManager(IsBusHost(g_oRoot), m_pManager, m_nEventType));
    // The manager gets its message manager before its own start, so it can already use it there.
    m_pManager->SetMessageManager(m_messages);
    m_pManager->OnServiceStart();
    if (!IsBusHost(g_oRoot) || g_oWindowSystem.IsNull() || !m_bMessagesInitialized)
        return 1;
    // The system program shows the settings window it hosts; made here when
    // the program has not made it yet, the same window it gets later.
    if (!g_oWindowSystem->CreateSystemWindow(&m_systemWindow) || m_systemWindow.IsNull())
        return 1;
    if (HasUpdateSite())
    {
        m_pUpdatePage = std::make_unique<YCMUpdateWindow>(m_pManager);
        if (m_pUpdatePage->IsBuilt())
            m_messages->SetUpdateWindow(m_pUpdatePage.get());
        else
            m_pUpdatePage.reset();
    }
    m_pSystemListener = std::make_unique<YCMSystemWindowListener>(m_pManager, m_systemWindow);
    return 1;
}

void YCMModule::_StopSystemWindow()
{
    // The listener was built on the system window, so it goes before the reference to that window.
    m_pSystemListener.reset();
    m_systemWindow.Release();
}

YOSBOOL YCMModule::OnServiceStop()
{
    _StopSystemWindow();
    if (!m_messages.IsNull())
        m_messages->SetUpdateWindow(nullptr);
    // DeserializeEvent uses the page under its lock, so once SetUpdateWindow(nullptr) has
    // returned, no request can still be using the page deleted here.
    m_pUpdatePage.reset();
    if (m_pManager != nullptr)
    {
        m_pManager->OnServiceStop();
        // Cleared before m_messages is released, so the manager is not left with a pointer to a
        // message manager that may be gone.
        m_pManager->SetMessageManager(nullptr);
    }
    m_messages.Release();
    if (m_bSplashList)
        YCMSplashWindow::CloseAll();
    m_bSplashList = false;
    if (m_bMessagesInitialized)
        YDKEventManager::UninitializeMessages();
    m_bMessagesInitialized = false;
    return 1;
}

YOSBOOL YCMModule::Shutdown()
{
    // Repeats the teardown for a module that was not stopped first; after OnServiceStop these
    // steps find null members and do nothing more.
    _StopSystemWindow();
    if (!m_messages.IsNull())
        m_messages->SetUpdateWindow(nullptr);
    m_pUpdatePage.reset();
    if (m_pManager != nullptr)
        m_pManager->SetMessageManager(nullptr);
    m_messages.Release();
    // The root keeps the manager only until the base Shutdown, so the pointer is dropped before
    // that call.
    m_pManager = nullptr;
    return YOSModuleImpl::Shutdown();
}
