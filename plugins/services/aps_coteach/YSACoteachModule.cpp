/*
 * Connects the collaboration to the module's life cycle. CreateServices fetches the services and
 * registers the launch command, OnServiceStart makes the launcher, HandleCommand passes commands
 * to it, and OnServiceStop and Shutdown take this down again. A missing service does not fail the
 * load: the command is then not registered, and without m_bRegistered no launcher is made.
 */
#include "YSACoteachModule.h"

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMObjectView.h"
#include "YOSIds.h"
#include "YSACoteachLaunch.h"
#include "YTDTablet.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Graphics and the window system, both required.
constexpr uint32_t kFacilityMask = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM;

YDKPtr<YCECommandManager> Commands()
{
    YDKPtr<YCECommandManager> commands;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YCECommandManager, commands.Receive());
    return commands;
}
} // namespace

YSACoteachModule::YSACoteachModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Collaborate Model", L"This module contains the Collaborate UI.", L"aps_coteach.yrf",
                           YDK_MODULE_FLAG_SETUP, kFacilityMask,
                           {IID_YOMCanvasViewFactory, IID_YOMObjectFactory, IID_YOMEditorToolsManager,
                            IID_YCECommandManager},
                           {}, {}})
{
}

YSACoteachModule::~YSACoteachModule() = default;

YOSBOOL YSACoteachModule::CreateServices()
{
    // The windows compare event type numbers with these.
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
        g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
        g_oEventFactory->RegisterEventType(&YTD_EVENT_TYPE_DEVICE);
    }
    if (g_oRoot.IsNull())
        return 1;
    g_oRoot->GetInterface(IID_YOMCanvasViewFactory, m_viewFactory.Receive());
    g_oRoot->GetInterface(IID_YOMObjectFactory, m_objectFactory.Receive());
    g_oRoot->GetInterface(IID_YOMEditorToolsManager, m_editorTools.Receive());
    YDKPtr<YCECommandManager> commands = Commands();
    // Without one of them no collaboration can start: the module stays
    // loaded but idle.
    if (m_viewFactory.IsNull() || m_objectFactory.IsNull() || m_editorTools.IsNull() || commands.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"A service the collaboration needs is missing: it cannot be started");
        _Release();
        return 1;
    }
    // The outcome is kept, since both the launcher in OnServiceStart and the unregistering in
    // Shutdown depend on it.
    m_bRegistered = commands->RegisterCommand(YSA_COTEACH_LAUNCH, this) != 0;
    return 1;
}

YOSBOOL YSACoteachModule::OnServiceStart()
{
    // A second start keeps the existing launcher. Messages are initialised before it, because its
    // constructor creates a YDKEventManager.
    if (m_bRegistered && m_launcher == nullptr)
    {
        m_bMessages = YDKEventManager::InitializeMessages();
        m_launcher.reset(new YSACoteachLauncher());
    }
    return 1;
}

YOSBOOL YSACoteachModule::OnServiceStop()
{
    // The window goes first, then the launcher with its queue, and the message support last, so
    // that the launcher's event manager is gone by then. Each step does nothing when repeated,
    // which lets Shutdown call this after a normal stop.
    YSACloseCollaboration();
    m_launcher.reset();
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
    return 1;
}

YOSBOOL YSACoteachModule::HandleCommand(const wchar_t* name, YOSXMLElement* command)
{
    // Registration comes before OnServiceStart, so a command can arrive while there is no launcher
    // yet; the same holds between a stop and the unregistering in Shutdown.
    if (m_launcher == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The collaboration is not ready: the launch is refused");
        return 0;
    }
    return m_launcher->HandleCommand(name, command);
}

void YSACoteachModule::_Release()
{
    m_viewFactory.Release();
    m_objectFactory.Release();
    m_editorTools.Release();
}

YOSBOOL YSACoteachModule::Shutdown()
{
    OnServiceStop();
    // The command manager does not count its handlers: the name goes
    // before the module does.
    if (m_bRegistered)
    {
        YDKPtr<YCECommandManager> commands = Commands();
        if (!commands.IsNull())
            commands->UnregisterCommand(YSA_COTEACH_LAUNCH);
    }
    m_bRegistered = false;
    _Release();
    return YOSModuleImpl::Shutdown();
}
