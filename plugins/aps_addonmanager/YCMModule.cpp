#include "YCMModule.h"

#include "YCMComponentManagerImpl.h"
#include "YCMMessageManager.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "ui/YCMSplashWindow.h"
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
    if (!IsBusHost(root))
        return {};
    return {IID_YCETaskFactory, IID_YCEFileTypeManager, IID_YNSNetworkIOFactory};
}

bool ModuleNamed(YOSRoot* root, const wchar_t* name, YOSModule* except)
{
    YDKPtr<YOSList> modules;
    if (root == nullptr || !root->GetModules(&modules, 1) || modules.IsNull())
        return false;
    bool found = false;
    YOSInterface* element = nullptr;
    while (modules->PopHead(&element))
    {
        YOSModule* module = static_cast<YOSModule*>(element);
        YDKPtr<YOSString> moduleName;
        if (module != except && module->GetName(&moduleName) && !moduleName.IsNull() && moduleName->IsEqual(name))
            found = true;
        element->Release();
    }
    return found;
}
// The system window's command that asks for the about dialog.
constexpr uint16_t kAboutCommand = 5;
} // namespace

// Hears the system window's commands on the GTK thread.
class YCMModule::SystemWindowListener final : public YOSEventListenerCallback
{
public:
    SystemWindowListener(YCMModule* module) : m_pModule(module)
    {
        if (!g_oEventFactory.IsNull())
            m_nWindowEventType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    }

    void OnEvent(YOSEvent* event) override
    {
        if (event == nullptr || m_nWindowEventType == 0 || m_pModule->m_pManager == nullptr ||
            m_pModule->m_systemWindow.IsNull())
            return;
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != m_nWindowEventType || YOSEventGroup(id) != YWS_GROUP_PAINT ||
            YOSEventCode(id) != YWS_EVENT_COMMAND)
            return;
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record == nullptr)
            return;
        YWSWindow* sender = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
        if (sender == nullptr || sender->GetId() != m_pModule->m_systemWindow->GetId() ||
            (record->command.command & 0xFFFFu) != kAboutCommand)
            return;
        m_pModule->m_pManager->ShowAboutWindow(m_pModule->m_systemWindow.Get(), nullptr);
    }

private:
    YCMModule* m_pModule;
    uint32_t m_nWindowEventType = 0;
};

YCMModule::YCMModule(YOSRoot* root)
    : YOSModuleImpl(root, {kModuleName, L"This module contains the component manager system.", L"aps_addonmanager.yrf",
                           YDK_MODULE_FLAG_SETUP, kFacilities, RequiredIds(root), {IID_YCESetupManager},
                           {IID_YCMComponentManager}})
{
}

YCMModule::~YCMModule() = default;

bool YCMModule::HasUpdateSite()
{
    for (int n = 1; n <= 3; ++n)
        if (YDKGetModuleString((L"STR_YCM_UPDATE_SITE_" + std::to_wstring(n)).c_str()) != nullptr)
            return true;
    return false;
}

YOSBOOL YCMModule::Initialize()
{
    if (ModuleNamed(g_oRoot, kModuleName, this))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The module %ls has already been initialized - abort", kModuleName);
        return 0;
    }
    return YOSModuleImpl::Initialize();
}

YOSBOOL YCMModule::CreateServices()
{
    m_nEventType = g_oEventFactory->RegisterEventType(&YCM_EVENT_TYPE_COMPONENT_MANAGER);
    g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    g_oEventFactory->RegisterEventType(&YOS_EVENT_TYPE_SYSTEM);
    YCMComponentManagerImpl* manager = new YCMComponentManagerImpl();
    m_pManager = manager;
    if (!RegisterService(IID_YCMComponentManager, static_cast<YCMComponentManager*>(manager)))
    {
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
    }
    g_oEventFactory->RegisterEventType(&YNS_EVENT_TYPE_NETWORK_CLIENT);
    if (m_pManager == nullptr)
        return 1;
    m_messages.Attach(new YCMMessageManager(IsBusHost(g_oRoot), m_pManager, m_nEventType));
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
    m_pSystemCallback = std::make_unique<SystemWindowListener>(this);
    if (g_oEventFactory->CreateEventListener(m_pSystemCallback.get(), 1, &m_systemListener) &&
        !m_systemListener.IsNull())
        m_systemWindow->AddCallback(m_systemListener);
    return 1;
}

void YCMModule::_StopSystemWindow()
{
    if (!m_systemWindow.IsNull() && !m_systemListener.IsNull())
        m_systemWindow->RemoveCallback(m_systemListener, 1);
    m_systemListener.Release();
    m_pSystemCallback.reset();
    m_systemWindow.Release();
}

YOSBOOL YCMModule::OnServiceStop()
{
    _StopSystemWindow();
    if (!m_messages.IsNull())
        m_messages->SetUpdateWindow(nullptr);
    m_pUpdatePage.reset();
    if (m_pManager != nullptr)
    {
        m_pManager->OnServiceStop();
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
    _StopSystemWindow();
    if (!m_messages.IsNull())
        m_messages->SetUpdateWindow(nullptr);
    m_pUpdatePage.reset();
    if (m_pManager != nullptr)
        m_pManager->SetMessageManager(nullptr);
    m_messages.Release();
    m_pManager = nullptr;
    return YOSModuleImpl::Shutdown();
}
