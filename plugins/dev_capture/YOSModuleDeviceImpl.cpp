#include "YOSModuleDeviceImpl.h"

#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSDeviceSettingsWindow.h"
#include "YCSMessageDevice.h"
#include "YCSPenImpl.h"
#include "YCSPenManagerImpl.h"
#include "YDKEventManager.h"
#include "YDKLog.h"

namespace ycsmodule
{
// Graphics, window system and help, all optional.
constexpr uint32_t kFacilityMask = 0xB000B;

bool HostsMessageBus(YOSRoot* root)
{
    return root != nullptr && (root->GetFlags() & 1) != 0;
}

std::vector<YOSIID> ProvidedIds(bool owner)
{
    std::vector<YOSIID> ids = {IID_YCSDeviceManager, IID_YCSPenManager};
    if (owner)
    {
        ids.push_back(IID_YCSDeviceFactory);
        ids.push_back(IID_YCSPenFactory);
    }
    return ids;
}

bool Register(const YOSIID& id, YOSInterface* service)
{
    return service != nullptr && !g_oRoot.IsNull() && g_oRoot->RegisterInterface(id, service);
}

void Unregister(const YOSIID& id, YOSInterface* service)
{
    // Only our own registration goes: the id may be another module's.
    YDKPtr<YOSInterface> registered;
    if (service != nullptr && !g_oRoot.IsNull() && g_oRoot->GetInterface(id, registered.Receive()) &&
        registered.Get() == service)
    {
        registered.Release();
        g_oRoot->UnregisterInterface(id);
    }
}

// Cleared first: what the object's release lets go of no longer finds it.
template <class T> void ReleaseGlobal(T*& global)
{
    T* object = global;
    global = nullptr;
    if (object != nullptr)
        object->Release();
}
} // namespace ycsmodule

YOSModuleDeviceImpl::YOSModuleDeviceImpl(YOSRoot* root)
    : YOSModuleImpl(root, {L"Capture Device System", L"This module contains the capture device system.",
                           L"dev_capture.yrf", 0, ycsmodule::kFacilityMask, {}, {},
                           ycsmodule::ProvidedIds(ycsmodule::HostsMessageBus(root))}),
      m_bOwner(ycsmodule::HostsMessageBus(root))
{
}

bool YCSCreateCaptureSystem(bool owner)
{
    if (g_oEventFactory.IsNull())
        return false;
    g_bYCSOwner = owner;
    g_nYCSDeviceEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    g_nYCSPenEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_PEN);
    g_nYCSStorageEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE);
    g_pYCSDeviceManager = new YCSDeviceManagerImpl();
    g_pYCSDeviceFactory = new YCSDeviceFactoryImpl();
    g_pYCSPenManager = new YCSPenManagerImpl();
    g_pYCSPenFactory = new YCSPenFactoryImpl();
    return g_pYCSDeviceManager->IsReady() && g_pYCSPenManager->IsReady();
}

void YCSReleaseCaptureSystem()
{
    // Devices go first: their classes hold pens, which leave the pen manager
    // as they go.
    if (g_pYCSDeviceManager != nullptr)
        g_pYCSDeviceManager->Shutdown();
    ycsmodule::ReleaseGlobal(g_pYCSDeviceFactory);
    ycsmodule::ReleaseGlobal(g_pYCSDeviceManager);
    if (g_pYCSPenManager != nullptr)
        g_pYCSPenManager->Shutdown();
    ycsmodule::ReleaseGlobal(g_pYCSPenFactory);
    ycsmodule::ReleaseGlobal(g_pYCSPenManager);
    g_nYCSDeviceEventType = 0;
    g_nYCSPenEventType = 0;
    g_nYCSStorageEventType = 0;
    g_bYCSOwner = false;
}

YOSBOOL YOSModuleDeviceImpl::CreateServices()
{
    // Registered in this order; a refusal takes everything back (Shutdown).
    if (!YCSCreateCaptureSystem(m_bOwner) || !ycsmodule::Register(IID_YCSDeviceManager, g_pYCSDeviceManager) ||
        (m_bOwner && !ycsmodule::Register(IID_YCSDeviceFactory, g_pYCSDeviceFactory)) ||
        !ycsmodule::Register(IID_YCSPenManager, g_pYCSPenManager) ||
        (m_bOwner && !ycsmodule::Register(IID_YCSPenFactory, g_pYCSPenFactory)))
        return 0;
    return 1;
}

void YOSModuleDeviceImpl::_TakeBack()
{
    ycsmodule::Unregister(IID_YCSDeviceManager, g_pYCSDeviceManager);
    ycsmodule::Unregister(IID_YCSDeviceFactory, g_pYCSDeviceFactory);
    ycsmodule::Unregister(IID_YCSPenManager, g_pYCSPenManager);
    ycsmodule::Unregister(IID_YCSPenFactory, g_pYCSPenFactory);
    YCSReleaseCaptureSystem();
}

YOSBOOL YOSModuleDeviceImpl::Shutdown()
{
    _CloseSettingsPage();
    _TakeBack();
    return YOSModuleImpl::Shutdown();
}

YOSBOOL YOSModuleDeviceImpl::OnServiceStart()
{
    // A client waits here for the table of an owner on the bus (the system
    // program's process); without one it goes on at once, and the owner's
    // table builds the proxies when the owner comes.
    YCSMessageDevice* messages = YCSMessageDevice::Create(m_bOwner);
    if (messages == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Capture devices are not shared: no bus object \"YCSMessageDevice\"\n");
        return 1;
    }
    YCSSetMessageDevice(messages);
    // Devices registered before the services started join the table too.
    YDKPtr<YOSList> list;
    if (m_bOwner && g_pYCSDeviceManager != nullptr && g_pYCSDeviceManager->GetDevices(0, 0, &list) && !list.IsNull())
    {
        YDKPtr<YOSEnumeration> walk;
        list->CreateEnumeration(&walk);
        while (!walk.IsNull() && walk->HasMore())
        {
            YOSInterface* item = nullptr;
            if (walk->GetNext(&item) && item != nullptr)
                messages->AddDevice(static_cast<YCSDevice*>(item));
        }
    }
    _OpenSettingsPage();
    return 1;
}

void YOSModuleDeviceImpl::_OpenSettingsPage()
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull() || m_pSettingsPage != nullptr)
        return;
    m_bMessages = YDKEventManager::InitializeMessages();
    // The page lives in the settings window of the system program, the bus
    // host, which makes its system window only once every service has
    // started: made here when it is not there yet (the same window the
    // program gets later). Other programs have none and make none.
    YDKPtr<YWSWindow> host;
    if ((!g_oWindowSystem->GetSettingsWindow(&host) || host.IsNull()) &&
        (!m_bOwner || !g_oWindowSystem->CreateSystemWindow(&host) || host.IsNull()))
        return;
    host.Release();
    m_pSettingsPage = new YCSDeviceSettingsWindow();
    if (!m_pSettingsPage->IsAdded())
    {
        delete m_pSettingsPage;
        m_pSettingsPage = nullptr;
    }
}

YOSBOOL YOSModuleDeviceImpl::_DeleteSettingsPage(void* module)
{
    auto* self = static_cast<YOSModuleDeviceImpl*>(module);
    delete self->m_pSettingsPage;
    self->m_pSettingsPage = nullptr;
    return 1;
}

void YOSModuleDeviceImpl::_CloseSettingsPage()
{
    // The page gets its device events on the GTK thread: it goes there, so
    // that it does not go (and let go of the last hold of a device) while
    // one of them is being handled.
    if (m_pSettingsPage != nullptr && !g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&YOSModuleDeviceImpl::_DeleteSettingsPage, this);
    _DeleteSettingsPage(this);
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
}

YOSBOOL YOSModuleDeviceImpl::OnServiceStop()
{
    _CloseSettingsPage();
    YCSDropMessageDevice();
    return 1;
}
