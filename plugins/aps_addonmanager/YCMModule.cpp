#include "YCMModule.h"

#include "YCMComponentManagerImpl.h"
#include "YCMMessageManager.h"

namespace
{
const wchar_t* const kModuleName = L"Component Manager";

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
} // namespace

YCMModule::YCMModule(YOSRoot* root)
    : YOSModuleImpl(root, {kModuleName, L"This module contains the component manager system.", nullptr, 0, 0,
                           RequiredIds(root), {IID_YCESetupManager}, {IID_YCMComponentManager}})
{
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
    g_oEventFactory->RegisterEventType(&YNS_EVENT_TYPE_NETWORK_CLIENT);
    if (m_pManager == nullptr)
        return 1;
    m_messages.Attach(new YCMMessageManager(IsBusHost(g_oRoot), m_pManager, m_nEventType));
    m_pManager->SetMessageManager(m_messages);
    m_pManager->OnServiceStart();
    return 1;
}

YOSBOOL YCMModule::OnServiceStop()
{
    if (m_pManager != nullptr)
    {
        m_pManager->OnServiceStop();
        m_pManager->SetMessageManager(nullptr);
    }
    m_messages.Release();
    return 1;
}

YOSBOOL YCMModule::Shutdown()
{
    if (m_pManager != nullptr)
        m_pManager->SetMessageManager(nullptr);
    m_messages.Release();
    m_pManager = nullptr;
    return YOSModuleImpl::Shutdown();
}
