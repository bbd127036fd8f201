/*
 * Publishes the hub manager and hub factory as services and ties a settings page to the time the
 * services run. CreateServices sets g_pYHDHubManager, which the page is built on, so the page can
 * only be made afterwards and has to go before Shutdown gives the manager up. Page work goes
 * through RunOnMainThread to two static functions that get the module as a void pointer.
 */
#include "YHDRelayModule.h"

#include "YDKEventManager.h"
#include "YHDHubSettingsWindow.h"
#include "YHDModel.h"

namespace
{
// Graphics, window system and help, each optional.
constexpr uint32_t kFacilityMask = 0xB000B;
} // namespace

YHDRelayModule::YHDRelayModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Hub Device System", L"This module contains the hub device system.",
                           L"dev_relayunitdevice.yrf", 0, kFacilityMask, {}, {IID_YOMEditorToolsManager},
                           {IID_YHDHubManager, IID_YHDHubFactory}})
{
}

YOSBOOL YHDRelayModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    g_nYHDEventType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
    auto* manager = new YHDHubManagerImpl();
    if (!manager->IsReady())
    {
        // The manager starts with a count of one, so this single Release ends it; the global is
        // not set yet and needs no undoing.
        manager->Release();
        return 0;
    }
    g_pYHDHubManager = manager;
    // A refused registration fails the initialisation, whose shutdown takes
    // back what was registered.
    manager->Retain();
    // The count is now two: one reference stays with g_pYHDHubManager until Shutdown, the other
    // goes with the registration. If the first registration fails, the factory is never created.
    return RegisterService(IID_YHDHubManager, manager) &&
           RegisterService(IID_YHDHubFactory, new YHDHubFactoryImpl());
}

YOSBOOL YHDRelayModule::OnServiceStart()
{
    // A page that already exists is kept on a repeated start. Without a window system the services
    // still start, just without a page, and a failure in _MakePage is not reported either.
    if (m_page == nullptr && !g_oWindowFactory.IsNull() && !g_oWindowSystem.IsNull() && !g_oSystem.IsNull() &&
        g_pYHDHubManager != nullptr)
        g_oSystem->RunOnMainThread(&YHDRelayModule::_MakePage, this);
    return 1;
}

YOSBOOL YHDRelayModule::OnServiceStop()
{
    if (m_page != nullptr && !g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&YHDRelayModule::_DeletePage, this);
    return 1;
}

YOSBOOL YHDRelayModule::_MakePage(void* module)
{
    auto* self = static_cast<YHDRelayModule*>(module);
    // The bus host hosts the settings window: made here when the program
    // has not made it yet, the same window it gets later. Elsewhere the page
    // goes where a settings window already is.
    if (!g_oRoot.IsNull() && (g_oRoot->GetFlags() & 1) != 0)
        g_oWindowSystem->CreateSystemWindow(&self->m_systemWindow);
    YDKPtr<YWSWindow> settings;
    if (!g_oWindowSystem->GetSettingsWindow(&settings) || settings.IsNull())
    {
        self->m_systemWindow.Release();
        return 0;
    }
    // Remembered so that UninitializeMessages runs only to match an initialisation that succeeded.
    self->m_bMessages = YDKEventManager::InitializeMessages();
    auto page = std::make_unique<YHDHubSettingsWindow>(g_pYHDHubManager);
    if (page->IsAdded())
        self->m_page = std::move(page);
    else
    {
        page.reset();
        self->m_systemWindow.Release();
        if (self->m_bMessages)
            YDKEventManager::UninitializeMessages();
        self->m_bMessages = false;
    }
    return self->m_page != nullptr ? 1 : 0;
}

YOSBOOL YHDRelayModule::_DeletePage(void* module)
{
    auto* self = static_cast<YHDRelayModule*>(module);
    // The page goes first, while the window and the messages it was made under still exist.
    self->m_page.reset();
    self->m_systemWindow.Release();
    if (self->m_bMessages)
        YDKEventManager::UninitializeMessages();
    self->m_bMessages = false;
    return 1;
}

YOSBOOL YHDRelayModule::Shutdown()
{
    // Covers a shutdown without a preceding service stop; after a stop that deleted the page,
    // m_page is null and this is skipped.
    if (m_page != nullptr && !g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&YHDRelayModule::_DeletePage, this);
    YHDHubManagerImpl* manager = g_pYHDHubManager;
    if (manager != nullptr)
    {
        // The hubs are removed while the global still points to the manager. It is null here when
        // initialisation failed before setting it.
        manager->RemoveAllHubs();
        g_pYHDHubManager = nullptr;
        manager->Release();
    }
    return YOSModuleImpl::Shutdown();
}
