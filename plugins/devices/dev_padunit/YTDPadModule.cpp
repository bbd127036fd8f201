/*
 * Registers the tablet factory and manager as services of the root and, in the process that hosts
 * the message bus, opens the hand-off window and the settings page. The global manager pointer
 * links the steps: CreateServices sets it, the window functions read it on the main thread, and
 * Shutdown clears it. Windows come with the service start and go with the stop or, failing that,
 * with Shutdown, before the manager lets go of its devices.
 */
#include "YTDPadModule.h"

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YTDDeviceSettingsDlg.h"
#include "YTDDevicesWindow.h"
#include "YTDModel.h"
#include "yis/YISManager.h"

namespace
{
// Graphics, window system and help, each optional: the owner process may
// run without a display.
constexpr uint32_t kFacilityMask = 0xB000B;

// Bit 0 of the root's flags marks the hosting process; a null root counts as not hosting.
bool HostsMessageBus(YOSRoot* root)
{
    return root != nullptr && (root->GetFlags() & 1) != 0;
}
} // namespace

YTDPadModule::YTDPadModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Tablet Device System", L"This module contains the tablet device system.",
                           L"dev_padunit.yrf", 0, kFacilityMask, {IID_YISManager}, {},
                           {IID_YTDDeviceFactory, IID_YTDDeviceManager}}),
      m_bOwner(HostsMessageBus(root))
{
}

YTDPadModule::~YTDPadModule() = default;

YOSBOOL YTDPadModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    auto* manager = new YTDDeviceManagerImpl(m_bOwner);
    if (!manager->IsReady())
    {
        manager->Release();
        return 0;
    }
    // The pointer keeps the reference the manager was created with, until Shutdown releases it.
    g_pYTDDeviceManager = manager;
    // The factory first, as devices are made through it; a refused
    // registration fails the initialisation, whose shutdown takes back what
    // was registered.
    if (!RegisterService(IID_YTDDeviceFactory, new YTDDeviceFactoryImpl()))
        return 0;
    // A second reference for the registration, so that giving up the service does not take the one
    // behind the global pointer.
    manager->Retain();
    return RegisterService(IID_YTDDeviceManager, manager);
}

YOSBOOL YTDPadModule::OnServiceStart()
{
    // The windows belong to the owner process, the system program.
    if (!m_bOwner || g_pYTDDeviceManager == nullptr || g_oWindowSystem.IsNull() || g_oSystem.IsNull() ||
        m_pDevices != nullptr)
        return 1;
    // The result is remembered so that _Close undoes the message set-up only if it succeeded.
    m_bMessages = YDKEventManager::InitializeMessages();
    if (m_bMessages)
        g_oSystem->RunOnMainThread(&YTDPadModule::_OpenWindows, this);
    return 1;
}

YOSBOOL YTDPadModule::_OpenWindows(void* module)
{
    auto* self = static_cast<YTDPadModule*>(module);
    YTDDeviceManagerImpl* manager = g_pYTDDeviceManager;
    // Read afresh, as Shutdown may have cleared the pointer.
    if (manager == nullptr)
        return 0;
    self->m_pDevices = std::make_unique<YTDDevicesWindow>(manager);
    if (!self->m_pDevices->IsBuilt())
    {
        YDK_LOG(0, static_cast<YOSModule*>(self), L"No tablet devices window: the process shows no windows");
        self->m_pDevices.reset();
    }
    else
        manager->SetHandoffTarget(self->m_pDevices.get());
    // Built independently of the devices window: either may be missing without stopping the other,
    // and the result is 1 in both cases.
    self->m_pSettings = std::make_unique<YTDDeviceSettingsDlg>(manager);
    if (!self->m_pSettings->IsBuilt())
        self->m_pSettings.reset();
    return 1;
}

YOSBOOL YTDPadModule::_CloseWindows(void* module)
{
    auto* self = static_cast<YTDPadModule*>(module);
    // No toggle reaches the window once it is off the manager.
    if (YTDDeviceManagerImpl* manager = g_pYTDDeviceManager)
        manager->SetHandoffTarget(nullptr);
    self->m_pDevices.reset();
    self->m_pSettings.reset();
    return 1;
}

// Runs from OnServiceStop and again from Shutdown; the window pointers and the flag make a
// repeated call do nothing.
void YTDPadModule::_Close()
{
    if ((m_pDevices != nullptr || m_pSettings != nullptr) && !g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&YTDPadModule::_CloseWindows, this);
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
}

YOSBOOL YTDPadModule::OnServiceStop()
{
    _Close();
    return 1;
}

YOSBOOL YTDPadModule::Shutdown()
{
    _Close();
    YTDDeviceManagerImpl* manager = g_pYTDDeviceManager;
    if (manager != nullptr)
    {
        // The devices are unregistered while the manager can still be reached through the global
        // pointer, which is cleared before the reference behind it is released.
        manager->RemoveAllDevices();
        g_pYTDDeviceManager = nullptr;
        manager->Release();
    }
    return YOSModuleImpl::Shutdown();
}
