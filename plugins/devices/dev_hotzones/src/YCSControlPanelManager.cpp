// The control-panel manager: the table of live panels by name (it is also
// the factory that fills it), the packages loaded at start, and the devices
// it follows so that every usable top-level device carries the panels
// located on it.
#include <memory>

#include "YCSHotzonesModel.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOSFileSystem.h"
#include "ycs/YCSDevices.h"

uint32_t g_nYCSControlPanelDeviceEventType = 0;
YCSControlPanelManagerImpl* g_pYCSControlPanelManager = nullptr;

namespace ycsmanager
{
std::vector<YDKPtr<YCSDevice>> DevicesOf(YOSList* list)
{
    std::vector<YDKPtr<YCSDevice>> devices;
    YOSInterface* element = nullptr;
    while (list != nullptr && list->PopHead(&element))
    {
        YDKPtr<YCSDevice> device;
        if (element != nullptr)
        {
            element->QueryInterface(IID_YCSDevice, device.Receive());
            element->Release();
        }
        if (!device.IsNull())
            devices.push_back(device);
    }
    return devices;
}

// Usable, connected and not a part of another device.
bool IsEligible(YCSDevice* device)
{
    return YDKIsDeviceAvailable(device, true) && !device->HasParent();
}
} // namespace ycsmanager

YCSControlPanelManagerImpl::YCSControlPanelManagerImpl() : m_table(std::make_shared<YCSControlPanelTable>())
{
    if (g_oEventFactory.IsNull())
        return;
    g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
    // A host of its own: refreshing devices must not wait behind the
    // listeners of the default host, which the panels' hit tests use.
    g_oEventFactory->CreateEventHost(&m_oHost);
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_oOwnSource);
    if (!g_oDeviceManager.IsNull())
        g_oDeviceManager->GetEventSource(&m_oDeviceSource);
    for (YOSEventSource* source : {m_oOwnSource.Get(), m_oDeviceSource.Get()})
        if (!m_oHost.IsNull() && source != nullptr)
            m_oHost->AddSource(source, m_oListener);
}

void YCSControlPanelManagerImpl::RequestRefresh()
{
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YCSMakeEventId(g_nYCSControlPanelDeviceEventType, YCS_DEVICE_CHANGED_CONNECTION);
    record.sender = m_oOwnSource.Get();
    record.senderAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    if (!m_oOwnSource.IsNull() && g_oEventFactory->CreateEvent(&record, &event) && !event.IsNull())
        m_oOwnSource->Post(event);
}

YCSControlPanelManagerImpl::~YCSControlPanelManagerImpl()
{
    Shutdown();
    m_oListener.Release();
    m_oHost.Release();
}

int32_t YCSControlPanelManagerImpl::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

int32_t YCSControlPanelManagerImpl::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YCSControlPanelManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCSControlPanelManager, YCSControlPanelFactory>(this, id, out);
}

YOSBOOL YCSControlPanelManagerImpl::GetControlPanels(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_table->lock);
    if (m_table->panels.empty() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) ||
        *out == nullptr)
        return 0;
    for (const auto& entry : m_table->panels)
        (*out)->AddTail(static_cast<YCSControlPanel*>(entry.second));
    return 1;
}

YOSBOOL YCSControlPanelManagerImpl::GetControlPanel(const wchar_t* sysName, YCSControlPanel** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_table->lock);
    auto entry = sysName != nullptr ? m_table->panels.find(sysName) : m_table->panels.end();
    if (entry == m_table->panels.end())
        return 0;
    entry->second->Retain();
    *out = entry->second;
    return 1;
}

YCSControlPanelCoreImpl* YCSControlPanelManagerImpl::MakePanel(const wchar_t* sysName, const wchar_t* name,
                                                               uint32_t style, YOSObject* displayImage,
                                                               YOSObject* iconImage, YOSShape* form,
                                                               YCSControlPanelCallback* callback)
{
    if (sysName == nullptr)
        return nullptr;
    auto* panel = new YCSControlPanelCoreImpl(m_table, sysName, name, style, displayImage, iconImage, form, callback);
    std::lock_guard<std::recursive_mutex> guard(m_table->lock);
    m_table->panels[panel->SysName()] = panel;
    return panel;
}

YOSBOOL YCSControlPanelManagerImpl::CreateControlPanel(const wchar_t* sysName, const wchar_t* name, uint32_t style,
                                                       YOSObject* displayImage, YOSObject* iconImage, YOSShape* form,
                                                       YCSControlPanelCallback* callback, YCSControlPanel** out)
{
    if (out == nullptr)
        return 0;
    *out = MakePanel(sysName, name, style, displayImage, iconImage, form, callback);
    return *out != nullptr;
}

size_t YCSControlPanelManagerImpl::LoadPackages()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSList> names;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->SetCurrentDirectory(kYCSControlPanelFolder) ||
        !files->FindFiles(L"*.zip", &names, 0) || names.IsNull())
        return 0;
    size_t loaded = 0;
    YOSInterface* element = nullptr;
    while (names->PopHead(&element))
    {
        YDKPtr<YOSString> name;
        name.Attach(static_cast<YOSString*>(element));
        YDKPtr<YOSString> path;
        if (name.IsNull() || !files->GetFullPath(name->GetBuffer(), &path) || path.IsNull())
            continue;
        YDKPtr<YCSControlPanelImpl> package;
        package.Attach(new YCSControlPanelImpl());
        if (!package->Load(path->GetBuffer()))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YCSControlPanelManager*>(this), L"Error loading control panel: %ls\n",
                    path->GetBuffer());
            continue;
        }
        ++loaded;
        // A later package of the same name replaces the earlier.
        const std::wstring sysName = package->GetControlPanel()->SysName();
        std::vector<YDKPtr<YCSControlPanelImpl>> replaced;
        {
            std::lock_guard<std::mutex> guard(m_packagesLock);
            for (auto it = m_packages.begin(); it != m_packages.end();)
            {
                if ((*it)->GetControlPanel()->SysName() == sysName)
                {
                    replaced.push_back(*it);
                    it = m_packages.erase(it);
                }
                else
                {
                    ++it;
                }
            }
            m_packages.push_back(package);
        }
    }
    return loaded;
}

size_t YCSControlPanelManagerImpl::PackageCount()
{
    std::lock_guard<std::mutex> guard(m_packagesLock);
    return m_packages.size();
}

std::vector<YDKPtr<YCSControlPanel>> YCSControlPanelManagerImpl::_Panels()
{
    std::vector<YDKPtr<YCSControlPanel>> panels;
    std::lock_guard<std::recursive_mutex> guard(m_table->lock);
    for (const auto& entry : m_table->panels)
        panels.emplace_back(static_cast<YCSControlPanel*>(entry.second));
    return panels;
}

void YCSControlPanelManagerImpl::RefreshDevices()
{
    std::lock_guard<std::mutex> guard(m_refreshLock);
    YDKPtr<YOSList> list;
    if (!g_oDeviceManager.IsNull())
        g_oDeviceManager->GetDevices(0, 0, &list);
    for (const YDKPtr<YCSDevice>& device : ycsmanager::DevicesOf(list))
    {
        const uint32_t number = device->GetInstanceNumber();
        const bool eligible = ycsmanager::IsEligible(device);
        const bool attached = m_attached.count(number) != 0;
        if (eligible && !attached)
        {
            YDKPtr<YOSEventSource> source;
            device->GetEventSource(&source);
            if (!source.IsNull() && !m_oHost.IsNull())
                m_oHost->AddSource(source, m_oListener);
            m_attached[number] = source;
            for (const YDKPtr<YCSControlPanel>& panel : _Panels())
                panel->AttachDevice(device);
        }
        else if (!eligible && attached)
        {
            if (!m_attached[number].IsNull() && !m_oHost.IsNull())
                m_oHost->RemoveSource(m_attached[number], m_oListener);
            m_attached.erase(number);
            for (const YDKPtr<YCSControlPanel>& panel : _Panels())
                panel->DetachDevice(device);
        }
    }
}

void YCSControlPanelManagerImpl::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* header = event != nullptr ? event->GetData() : nullptr;
    if (header == nullptr || YOSEventTypeNumber(header->id) != g_nYCSControlPanelDeviceEventType ||
        header->size < YOS_EVENT_RECORD_LONG_SIZE)
        return;
    const uint32_t groupAndCode = header->id & 0xFFFFu;
    YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(header));
    switch (groupAndCode)
    {
    case YCS_DEVICE_REMOVED:
        // No longer listed, so no refresh finds it: it loses its panels here
        // (the event holds it until its listeners are done).
        if (device != nullptr)
        {
            std::lock_guard<std::mutex> guard(m_refreshLock);
            auto attached = m_attached.find(device->GetInstanceNumber());
            if (attached != m_attached.end())
            {
                if (!attached->second.IsNull() && !m_oHost.IsNull())
                    m_oHost->RemoveSource(attached->second, m_oListener);
                m_attached.erase(attached);
                for (const YDKPtr<YCSControlPanel>& panel : _Panels())
                    panel->DetachDevice(device);
            }
        }
        RefreshDevices();
        break;
    case YCS_DEVICE_ADDED:
    // Whether a device is usable is part of its state word.
    case YCS_DEVICE_CHANGED_STATE:
    case YCS_DEVICE_CHANGED_CONNECTION:
    case YCS_DEVICE_CHANGED_PLACEMENT:
        RefreshDevices();
        break;
    case YCS_DEVICE_DATA_BUTTON:
        if (header->size >= sizeof(YCS_DEVICE_BUTTON_RECORD) &&
            reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(header)->value == YCS_CONTROL_PANEL_LOCATION_BUTTON &&
            device != nullptr)
            YDK_LOG(YOS_LOG_TRACE, static_cast<YCSControlPanelManager*>(this),
                    L"Location button on device 0x%08X-0x%08X: locating control panels is not available\n",
                    device->GetDeviceID(), device->GetNetID());
        break;
    default:
        break;
    }
}

void YCSControlPanelManagerImpl::Shutdown()
{
    if (m_bShutDown)
        return;
    m_bShutDown = true;
    // No refresh runs once these are gone (a removal waits for the call in
    // progress): none may be waited for while the refresh lock is held.
    for (YDKPtr<YOSEventSource>* source : {std::addressof(m_oOwnSource), std::addressof(m_oDeviceSource)})
    {
        if (!source->IsNull() && !m_oHost.IsNull())
            m_oHost->RemoveSource(*source, m_oListener);
        source->Release();
    }
    std::map<uint32_t, YDKPtr<YOSEventSource>> attached;
    {
        std::lock_guard<std::mutex> guard(m_refreshLock);
        attached.swap(m_attached);
    }
    for (auto& followed : attached)
        if (!followed.second.IsNull() && !m_oHost.IsNull())
            m_oHost->RemoveSource(followed.second, m_oListener);
    // Every followed device loses the panels.
    YDKPtr<YOSList> list;
    if (!g_oDeviceManager.IsNull())
        g_oDeviceManager->GetDevices(0, 0, &list);
    for (const YDKPtr<YCSDevice>& device : ycsmanager::DevicesOf(list))
        if (attached.count(device->GetInstanceNumber()) != 0)
            for (const YDKPtr<YCSControlPanel>& panel : _Panels())
                panel->DetachDevice(device);
    std::vector<YDKPtr<YCSControlPanelImpl>> packages;
    {
        std::lock_guard<std::mutex> guard(m_packagesLock);
        packages.swap(m_packages);
    }
    packages.clear();
}
