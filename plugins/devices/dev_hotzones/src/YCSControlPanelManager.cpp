// The control-panel manager: the table of live panels by name (it is also
// the factory that fills it), the packages loaded at start, and the devices
// it follows so that every usable top-level device carries the panels
// located on it.
#include <memory>

#include "YCSHotzonesModel.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOSFileSystem.h"
#include "ycs/YCSDevices.h"

// Device events drive this code: listeners on the manager's own event host bring them to OnEvent,
// which either matches m_attached to the device list through RefreshDevices or hands pen data to
// the location wizard. Opening and closing the wizard goes through a queue that _RunWizardRequests
// empties from the host window's event manager, so nothing is queued until StartWizardHost has set
// that up. m_refreshLock guards the followed devices, m_wizardLock the wizard and its queue,
// m_packagesLock the packages, and the panel table brings its own recursive lock. Shutdown first
// cuts the event sources, then takes the panels off the devices, then lets the packages go.
uint32_t g_nYCSControlPanelDeviceEventType = 0;
uint32_t g_nYCSLocationDoneEventType = 0;
uint32_t g_nYCSLocationTickEventType = 0;
YCSControlPanelManagerImpl* g_pYCSControlPanelManager = nullptr;

namespace ycsmanager
{
// Empties the list it is given. Null elements and elements that are not devices are dropped, so a
// list of three with one null gives at most two devices; a null list gives none.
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
            // PopHead hands over a reference; the device pointer holds its own from
            // QueryInterface, so this one has to go or the element would leak.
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
    // Without an event factory the manager is just a table: listener, host and sources stay null,
    // which is why later code tests them before use.
    if (g_oEventFactory.IsNull())
        return;
    g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
    // A host of its own: refreshing devices must not wait behind the
    // listeners of the default host, which the panels' hit tests use.
    g_oEventFactory->CreateEventHost(&m_oHost);
    // The manager's own source lets it post events to itself, for a refresh (RequestRefresh) and
    // for the end of a wizard (OnLocationDone).
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_oOwnSource);
    if (!g_oDeviceManager.IsNull())
        g_oDeviceManager->GetEventSource(&m_oDeviceSource);
    for (YOSEventSource* source : {m_oOwnSource.Get(), m_oDeviceSource.Get()})
        if (!m_oHost.IsNull() && source != nullptr)
            m_oHost->AddSource(source, m_oListener);
}

// Asks for a refresh without waiting for it: the posted event comes back through OnEvent, which
// calls RefreshDevices. The record names no device, as the connection case there works from the
// whole device list.
void YCSControlPanelManagerImpl::RequestRefresh()
{
    YOS_EVENT_RECORD record = {};
    // OnEvent drops device events shorter than the long size, so the record must claim it even
    // though its data stays empty.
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
    // Does nothing if Shutdown was already called. It has to come before the two releases below,
    // because it needs both host and listener to remove the sources.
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
    // The count is kept in a local because the object, and m_nRefCount with it, is gone after the
    // delete.
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YCSControlPanelManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    // The hook face answers no id: the manager hooks itself in.
    return YOSQueryInterfaceAs<YCSControlPanelManager, YCSControlPanelFactory>(this, id, out);
}

// Returns 0 both for an empty table and when no list could be made, so a caller cannot tell the
// two apart.
YOSBOOL YCSControlPanelManagerImpl::GetControlPanels(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The table is shared with the panels: MakePanel passes it to each one it creates, so the lock
    // belongs to the table and not to the manager.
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
    // A null name is treated like an unknown one: null result and return value 0.
    auto entry = sysName != nullptr ? m_table->panels.find(sysName) : m_table->panels.end();
    if (entry == m_table->panels.end())
        return 0;
    // Retained while the table is still locked, so the caller has its own reference before another
    // thread can change the entry. The caller must release it.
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
    // Entering a name that is already in the table makes that name lead to the new panel; lookups
    // by name no longer find the earlier one.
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

// Returns how many packages this call loaded, not how many are held: two archives with the same
// panel name count as 2 here but leave one entry in m_packages.
size_t YCSControlPanelManagerImpl::LoadPackages()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSList> names;
    // Each step needs the one before it, and the first to fail ends the chain with 0 packages
    // loaded.
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->SetCurrentDirectory(kYCSControlPanelFolder) ||
        !files->FindFiles(L"*.zip", &names, 0) || names.IsNull())
        return 0;
    size_t loaded = 0;
    YOSInterface* element = nullptr;
    while (names->PopHead(&element))
    {
        YDKPtr<YOSString> name;
        // Attach takes over the reference that PopHead handed out, so the name is released at the
        // end of each round, also on continue.
        name.Attach(static_cast<YOSString*>(element));
        YDKPtr<YOSString> path;
        if (name.IsNull() || !files->GetFullPath(name->GetBuffer(), &path) || path.IsNull())
            continue;
        YDKPtr<YCSControlPanelImpl> package;
        package.Attach(new YCSControlPanelImpl());
        // One bad archive does not stop the rest: it is logged, its package is released and the
        // next name is tried.
        if (!package->Load(path->GetBuffer()))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YCSControlPanelManager*>(this), L"Error loading control panel: %ls\n",
                    path->GetBuffer());
            continue;
        }
        ++loaded;
        // A later package of the same name replaces the earlier.
        const std::wstring sysName = package->GetControlPanel()->SysName();
        // Declared outside the locked block so that the replaced packages are let go only after
        // m_packagesLock is free; their teardown does not run under it.
        std::vector<YDKPtr<YCSControlPanelImpl>> replaced;
        {
            std::lock_guard<std::mutex> guard(m_packagesLock);
            for (auto it = m_packages.begin(); it != m_packages.end();)
            {
                if ((*it)->GetControlPanel()->SysName() == sysName)
                {
                    replaced.push_back(*it);
                    // erase returns the element after the removed one, so the iterator moves on by
                    // itself only in the other branch.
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

// A copy with references, so callers can call into the panels without holding the table lock and
// without a panel vanishing meanwhile.
std::vector<YDKPtr<YCSControlPanel>> YCSControlPanelManagerImpl::_Panels()
{
    std::vector<YDKPtr<YCSControlPanel>> panels;
    for (TablePanel& entry : _TablePanels())
        panels.push_back(std::move(entry.panel));
    return panels;
}

// The serial travels with each panel so that RefreshDevices can note which panels a device was
// given without keeping references to them.
std::vector<YCSControlPanelManagerImpl::TablePanel> YCSControlPanelManagerImpl::_TablePanels()
{
    std::vector<TablePanel> panels;
    std::lock_guard<std::recursive_mutex> guard(m_table->lock);
    for (const auto& entry : m_table->panels)
        panels.push_back(
            {entry.second->Serial(), YDKPtr<YCSControlPanel>(static_cast<YCSControlPanel*>(entry.second))});
    return panels;
}

// Brings m_attached into line with the current device list. Calling it again with nothing changed
// attaches nothing, so any event may trigger it. Followed devices that are no longer listed are
// left alone here; the removal case in OnEvent deals with them.
void YCSControlPanelManagerImpl::RefreshDevices()
{
    // Held for the whole pass, so two refreshes cannot both find a device new and attach it twice.
    // The table lock is taken inside it, only for the snapshot.
    std::lock_guard<std::mutex> guard(m_refreshLock);
    YDKPtr<YOSList> list;
    if (!g_oDeviceManager.IsNull())
        g_oDeviceManager->GetDevices(0, 0, &list);
    const std::vector<TablePanel> panels = _TablePanels();
    for (const YDKPtr<YCSDevice>& device : ycsmanager::DevicesOf(list))
    {
        // The instance number, not the pointer, identifies a device between refreshes.
        const uint32_t number = device->GetInstanceNumber();
        const bool eligible = ycsmanager::IsEligible(device);
        auto followed = m_attached.find(number);
        if (eligible && followed == m_attached.end())
        {
            YDKPtr<YOSEventSource> source;
            device->GetEventSource(&source);
            if (!source.IsNull() && !m_oHost.IsNull())
                m_oHost->AddSource(source, m_oListener);
            // Entered even if the device gave no source, so that its panels are still tracked; the
            // removal paths therefore test the source for null.
            followed = m_attached.emplace(number, Followed{source, {}}).first;
        }
        else if (!eligible && followed != m_attached.end())
        {
            if (!followed->second.source.IsNull() && !m_oHost.IsNull())
                m_oHost->RemoveSource(followed->second.source, m_oListener);
            // This also forgets which panels the device had, so if it becomes eligible again it is
            // given all of them anew.
            m_attached.erase(followed);
            for (const TablePanel& entry : panels)
                entry.panel->DetachDevice(device);
            continue;
        }
        if (!eligible)
            continue;
        // Only the panels it has not had: placing one again would take the
        // placement away under a stroke.
        std::set<uint64_t> given;
        // If the device was given serials 1 and 2 and the table now holds 2 and 3, only 3 is
        // attached and the new set is 2 and 3.
        for (const TablePanel& entry : panels)
        {
            if (followed->second.given.count(entry.serial) == 0)
                entry.panel->AttachDevice(device);
            given.insert(entry.serial);
        }
        // Replacing the set instead of adding to it drops the serials of panels that have left the
        // table, so it cannot grow without end.
        followed->second.given.swap(given);
    }
}

// Waits for a refresh in progress, so the answer is never taken from a half-done pass.
bool YCSControlPanelManagerImpl::IsFollowing(YCSDevice* device)
{
    std::lock_guard<std::mutex> guard(m_refreshLock);
    return device != nullptr && m_attached.count(device->GetInstanceNumber()) != 0;
}

void YCSControlPanelManagerImpl::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* header = event != nullptr ? event->GetData() : nullptr;
    if (header == nullptr)
        return;
    const uint32_t type = YOSEventTypeNumber(header->id);
    // The host window's events come on the GTK thread, where its event
    // manager lives.
    if (type == g_nWindowEventType && type != 0)
    {
        if (m_pHostEvents != nullptr)
            m_pHostEvents->DispatchEvent(event);
        return;
    }
    if (type == g_nYCSLocationDoneEventType && type != 0)
    {
        // The data pointer here is no address but the generation number that OnLocationDone packed
        // into it, and must not be dereferenced.
        if ((header->id & 0xFFFFu) == 0 && header->size >= YOS_EVENT_RECORD_LONG_SIZE)
            _PostWizardRequest({false, YDKPtr<YCSDevice>(),
                                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(YOSEventData(header)))});
        return;
    }
    if (type != g_nYCSControlPanelDeviceEventType || header->size < YOS_EVENT_RECORD_LONG_SIZE)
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
            // The lock must end with this block: RefreshDevices below takes the same mutex, which
            // is not recursive, and would block on itself.
            std::lock_guard<std::mutex> guard(m_refreshLock);
            auto attached = m_attached.find(device->GetInstanceNumber());
            if (attached != m_attached.end())
            {
                if (!attached->second.source.IsNull() && !m_oHost.IsNull())
                    m_oHost->RemoveSource(attached->second.source, m_oListener);
                m_attached.erase(attached);
                for (const YDKPtr<YCSControlPanel>& panel : _Panels())
                    panel->DetachDevice(device);
            }
        }
        RefreshDevices();
        _CheckLocatedDevice();
        break;
    case YCS_DEVICE_ADDED:
    // Whether a device is usable is part of its state word.
    case YCS_DEVICE_CHANGED_STATE:
    case YCS_DEVICE_CHANGED_CONNECTION:
    case YCS_DEVICE_CHANGED_PLACEMENT:
        // One path serves all of these codes because the refresh reads the device list and not the
        // event. The wizard check follows, as the same change may have made its device ineligible.
        RefreshDevices();
        _CheckLocatedDevice();
        break;
    case YCS_DEVICE_DATA_BUTTON:
    case YCS_DEVICE_DATA_UP:
        _OnPenEvent(header, device);
        break;
    default:
        break;
    }
}

// Reached from OnEvent and, while the wizard has a hook set, from HookEvent. Each record's size is
// tested before the cast, since both callers have only made sure of the general long size.
void YCSControlPanelManagerImpl::_OnPenEvent(const YOS_EVENT_RECORD* header, YCSDevice* device)
{
    if (device == nullptr)
        return;
    if ((header->id & 0xFFFFu) == YCS_DEVICE_DATA_BUTTON)
    {
        if (header->size < sizeof(YCS_DEVICE_BUTTON_RECORD))
            return;
        const uint32_t value = reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(header)->value;
        // Opening or closing is only queued here, with a reference that keeps the device until the
        // request runs. The next button acts at once, under m_wizardLock.
        if (value == YCS_CONTROL_PANEL_LOCATION_BUTTON)
            _PostWizardRequest({true, YDKPtr<YCSDevice>(device), 0});
        else if (value == YCS_CONTROL_PANEL_NEXT_BUTTON)
        {
            std::lock_guard<std::mutex> guard(m_wizardLock);
            if (m_pWizard != nullptr && m_pWizard->IsShown())
                m_pWizard->NextPanel();
        }
        return;
    }
    // A pen up is a tapped corner; the pen's way down and along is not.
    if ((header->id & 0xFFFFu) != YCS_DEVICE_DATA_UP || header->size < sizeof(YCS_DEVICE_DATA_RECORD))
        return;
    const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
    // Only the located device's pen taps corners: a tap of another pen would
    // mix two boards' corners.
    std::lock_guard<std::mutex> guard(m_wizardLock);
    // The lock is held through the call so that _CloseWizard cannot delete the wizard while a tap
    // is being handled.
    if (m_pWizard != nullptr && m_pWizard->IsShown() && !m_oLocated.IsNull() &&
        m_oLocated->GetInstanceNumber() == device->GetInstanceNumber())
        m_pWizard->OnLocationPoint(device, point->x, point->y);
}

// Returns 1 for events it leaves alone and 0 for the ones it takes, which are codes 0 to 3 of the
// data group. Those give 0 even if the record is too short to be passed on.
YOSBOOL YCSControlPanelManagerImpl::HookEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* header = event != nullptr ? event->GetData() : nullptr;
    if (header == nullptr || YOSEventTypeNumber(header->id) != g_nYCSControlPanelDeviceEventType ||
        YOSEventGroup(header->id) != YCS_EVENT_GROUP_DATA || YOSEventCode(header->id) > 3)
        return 1;
    if (header->size >= YOS_EVENT_RECORD_LONG_SIZE)
        _OnPenEvent(header, static_cast<YCSDevice*>(YOSEventData(header)));
    return 0;
}

// Posts an event instead of closing the wizard directly. It takes no m_wizardLock, so the wizard
// may call it from inside OnLocationPoint or NextPanel, which run under that lock.
void YCSControlPanelManagerImpl::OnLocationDone()
{
    if (m_oOwnSource.IsNull() || g_oEventFactory.IsNull())
        return;
    // The generation names the wizard that ended: a later one stays.
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YOSMakeEventId(g_nYCSLocationDoneEventType, 0, 0);
    record.sender = m_oOwnSource.Get();
    record.senderAccessor = YOSEventValueAccessor;
    record.data = reinterpret_cast<void*>(static_cast<uintptr_t>(m_nGeneration.load()));
    record.dataAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&record, &event) && !event.IsNull())
        m_oOwnSource->Post(event);
}

bool YCSControlPanelManagerImpl::IsHooked()
{
    std::lock_guard<std::mutex> guard(m_wizardLock);
    return !m_oHooked.IsNull();
}

void YCSControlPanelManagerImpl::_PostWizardRequest(WizardRequest request)
{
    std::lock_guard<std::mutex> guard(m_wizardLock);
    // Without a host (no services, no window system) there is no wizard.
    if (m_pHostEvents == nullptr)
        return;
    // Queued before the call is posted, so the call has something to find. The lock is held until
    // the result is known: _RunWizardRequests cannot take the request early, and pop_back removes
    // exactly this one on failure.
    m_requests.push_back(std::move(request));
    if (m_pHostEvents->PostCall(&YCSControlPanelManagerImpl::_RunWizardRequests, this) < 0)
        m_requests.pop_back();
}

// Runs everything queued, so one call may also serve requests posted for later calls; those then
// find the queue empty and return.
uint32_t YCSControlPanelManagerImpl::_RunWizardRequests(void* manager)
{
    auto* self = static_cast<YCSControlPanelManagerImpl*>(manager);
    for (;;)
    {
        WizardRequest request;
        {
            // Locked only to take a request out, because _OpenWizard and _CloseWizard lock the
            // same mutex themselves.
            std::lock_guard<std::mutex> guard(self->m_wizardLock);
            if (self->m_requests.empty())
                return 0;
            request = std::move(self->m_requests.front());
            self->m_requests.pop_front();
        }
        if (request.toggle)
        {
            if (self->m_pWizard != nullptr)
                self->_CloseWizard();
            else
                self->_OpenWizard(request.device);
        }
        else if (self->m_pWizard != nullptr && request.generation == self->m_nGeneration.load())
            self->_CloseWizard();
    }
}

void YCSControlPanelManagerImpl::_OpenWizard(YCSDevice* device)
{
    YDKPtr<YOSEventSource> source;
    YDKPtr<YOSEventProcessor> processor;
    if (device != nullptr && device->GetEventSource(&source) && !source.IsNull())
        source->QueryInterface(IID_YOSEventProcessor, reinterpret_cast<void**>(processor.Receive()));
    // Without a package there is nothing to locate: the pen keeps its ink.
    const bool hook = !processor.IsNull() && PackageCount() > 0 && processor->AddHook(this) != 0;
    auto* wizard = new YCSControlPanelLocationWindow(this, this, g_nYCSLocationTickEventType);
    {
        // Wizard, generation and located device change under one lock, so a pen event never sees
        // the new wizard paired with the previous device.
        std::lock_guard<std::mutex> guard(m_wizardLock);
        m_nGeneration.fetch_add(1);
        m_pWizard = wizard;
        m_oLocated.Assign(device);
        // Remembered only if AddHook succeeded, so _CloseWizard removes no hook that was never
        // set.
        if (hook)
            m_oHooked = processor;
    }
    wizard->Show();
}

// Harmless with no wizard open: there is then no hook to remove and deleting null does nothing.
// _StopHost relies on this.
void YCSControlPanelManagerImpl::_CloseWizard()
{
    YCSControlPanelLocationWindow* wizard = nullptr;
    YDKPtr<YOSEventProcessor> hooked;
    {
        // Once this is left no thread is inside the wizard.
        std::lock_guard<std::mutex> guard(m_wizardLock);
        wizard = m_pWizard;
        m_pWizard = nullptr;
        m_oLocated.Release();
        hooked = m_oHooked;
        m_oHooked.Release();
    }
    // Done outside the lock because HookEvent reaches _OnPenEvent, which takes m_wizardLock; a
    // removal that waited for a running hook would otherwise deadlock.
    if (!hooked.IsNull())
        hooked->RemoveHook(this);
    delete wizard;
}

void YCSControlPanelManagerImpl::_CheckLocatedDevice()
{
    bool gone = false;
    {
        std::lock_guard<std::mutex> guard(m_wizardLock);
        // Only the verdict is formed under the lock. _PostWizardRequest locks the same mutex, so
        // the request is made after it is released.
        gone = m_pWizard != nullptr && !m_oLocated.IsNull() && !ycsmanager::IsEligible(m_oLocated);
    }
    if (gone)
        _PostWizardRequest({false, YDKPtr<YCSDevice>(), m_nGeneration.load()});
}

void YCSControlPanelManagerImpl::StartWizardHost()
{
    if (!g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&YCSControlPanelManagerImpl::_StartHost, this);
}

void YCSControlPanelManagerImpl::StopWizardHost()
{
    if (!g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&YCSControlPanelManagerImpl::_StopHost, this);
}

YOSBOOL YCSControlPanelManagerImpl::_StartHost(void* manager)
{
    auto* self = static_cast<YCSControlPanelManagerImpl*>(manager);
    // A second start finds m_pHostEvents set and returns 0, leaving the running host as it is.
    if (self->m_pHostEvents != nullptr || g_oWindowFactory.IsNull() || self->m_oListener.IsNull() ||
        g_nWindowEventType == 0)
        return 0;
    // The hidden message window: it needs no display.
    if (!g_oWindowFactory->CreateWindow(L"", 0, 0, 0, 0, 0, 0, nullptr, &self->m_oHostWindow) ||
        self->m_oHostWindow.IsNull())
        return 0;
    self->m_oHostWindow->AddCallback(self->m_oListener);
    auto* events = new YDKEventManager(self->m_oHostWindow, self->m_oListener);
    std::lock_guard<std::mutex> guard(self->m_wizardLock);
    // From here on _PostWizardRequest accepts requests, so this comes last, when window, callback
    // and event manager are all in place.
    self->m_pHostEvents = events;
    return 1;
}

YOSBOOL YCSControlPanelManagerImpl::_StopHost(void* manager)
{
    auto* self = static_cast<YCSControlPanelManagerImpl*>(manager);
    // The wizard goes first, while its host window and event manager still exist.
    self->_CloseWizard();
    YDKEventManager* events = nullptr;
    {
        std::lock_guard<std::mutex> guard(self->m_wizardLock);
        events = self->m_pHostEvents;
        // Cleared together with the queue under the lock, so no request can slip in between and be
        // left waiting for a host that is gone.
        self->m_pHostEvents = nullptr;
        self->m_requests.clear();
    }
    if (!self->m_oHostWindow.IsNull())
    {
        self->m_oHostWindow->RemoveCallback(self->m_oListener, 1);
        self->m_oHostWindow->Destroy();
        self->m_oHostWindow.Release();
    }
    // Requests not yet run go with it.
    if (events != nullptr)
        events->Release();
    return 1;
}

void YCSControlPanelManagerImpl::Shutdown()
{
    if (m_bShutDown)
        return;
    // Set before the work starts, so the destructor's call after an explicit Shutdown returns at
    // once.
    m_bShutDown = true;
    // No refresh runs once these are gone (a removal waits for the call in
    // progress): none may be waited for while the refresh lock is held.
    for (YDKPtr<YOSEventSource>* source : {std::addressof(m_oOwnSource), std::addressof(m_oDeviceSource)})
    {
        if (!source->IsNull() && !m_oHost.IsNull())
            m_oHost->RemoveSource(*source, m_oListener);
        source->Release();
    }
    std::map<uint32_t, Followed> attached;
    {
        std::lock_guard<std::mutex> guard(m_refreshLock);
        // The map is moved out so the sources can be removed without the lock. A listener call
        // still waiting for m_refreshLock can then finish instead of blocking the removal.
        attached.swap(m_attached);
    }
    for (auto& followed : attached)
        if (!followed.second.source.IsNull() && !m_oHost.IsNull())
            m_oHost->RemoveSource(followed.second.source, m_oListener);
    // Every followed device loses the panels.
    YDKPtr<YOSList> list;
    if (!g_oDeviceManager.IsNull())
        g_oDeviceManager->GetDevices(0, 0, &list);
    // Only devices that are still listed and were followed are detached. The swapped-out map
    // serves as the record, since m_attached is empty by now.
    for (const YDKPtr<YCSDevice>& device : ycsmanager::DevicesOf(list))
        if (attached.count(device->GetInstanceNumber()) != 0)
            for (const YDKPtr<YCSControlPanel>& panel : _Panels())
                panel->DetachDevice(device);
    std::vector<YDKPtr<YCSControlPanelImpl>> packages;
    {
        std::lock_guard<std::mutex> guard(m_packagesLock);
        packages.swap(m_packages);
    }
    // Let go last, after the devices have lost their panels, and outside m_packagesLock.
    packages.clear();
}
