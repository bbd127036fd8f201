/*
 * Keeps hubs and devices in m_entries and mirrors the devices in a grid. Manager and hub events
 * arrive in OnEvent and go through _OnHubEvent to the methods that add, remove or change an entry;
 * the button and the status text are then refreshed from the selected row. Hubs are entries
 * without a row, there to say whose device news counts. A device that asks for attention is a
 * pending entry with a time stamp: it turns connected in AddDevice or is dropped by _Purge.
 * Firmware events leave the entries alone and open, update or close one dialog per address.
 */
#include "YHDHubSettingsWindow.h"

#include <cstring>
#include <vector>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKMiniDeviceInfo.h"
#include "YDKServices.h"
#include "YDKSettingsPage.h"
#include "YHDFirmwareUpgradeWindow.h"
#include "YHDHub.h"
#include "YHDModel.h"
#include "yws/YWSGridTree.h"

namespace hubpage
{
constexpr wchar_t kPicture[] = L"IMAGE_HUBS";
constexpr uint16_t kHelpCommand = YWS_ID_HELP;
constexpr uint32_t kNoticeFlags = 0x10000;
const wchar_t* const kPageTexts[] = {
    L"STR_HUB_SETTINGS",         L"STR_STATUS_NO_DEVICES",    L"STR_STATUS_NONE",         L"STR_STATUS_NOT_CONNECTED",
    L"STR_STATUS_WIRED_UPGRADE", L"STR_STATUS_DEFECTIVE",     L"STR_STATUS_CONNECTED",    L"STR_FIRMWARE_VERSION",
    L"STR_NOT_CONNECTED",        L"STR_WIRED_UPGRADE",        L"STR_CONNECTED",           L"STR_DEFECTIVE",
    L"STR_ACCEPT_MESSAGE_TITLE", L"STR_ACCEPT_BIND_MESSAGE",  L"STR_WIRED_UPGRADE_MESSAGE", L"STR_DEFECTIVE_MESSAGE"};

// What each status shows: its column, the text when its row is selected
// (none: the entry's own), and whether the connect button may bind it.
struct StatusLook
{
    const wchar_t* column;
    const wchar_t* selected;
    bool connect;
};
// Indexed by an entry's status, so the order must follow the YHD_STATUS_ numbers. The users of the
// table check for a status below 4, and a new row here means changing those checks too.
const StatusLook kStatuses[] = {{L"STR_NOT_CONNECTED", L"STR_STATUS_NOT_CONNECTED", true},
                                {L"STR_WIRED_UPGRADE", L"STR_STATUS_WIRED_UPGRADE", false},
                                {L"STR_CONNECTED", nullptr, false},
                                {L"STR_DEFECTIVE", L"STR_STATUS_DEFECTIVE", false}};

const wchar_t* Text(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

// A hub is filed with kind 0 behind the wired hub. The same hardware can also be listed there as a
// device with kind 1, and the kind keeps the two keys apart.
YHD_DEVICE_DATA HubKey(YHDHub* hub)
{
    return YHD_DEVICE_DATA{hub->GetProductID(), hub->GetHubID(), 0, YHD_WIRED_HUB, YHD_WIRED_HUB};
}

bool IsWired(const YHD_DEVICE_DATA& key)
{
    return key.hubProductId == YHD_WIRED_HUB && key.hubId == YHD_WIRED_HUB;
}

// The items of a core list, each with its reference; the list is emptied.
template <class T> std::vector<YDKPtr<T>> Drain(YOSList* list)
{
    std::vector<YDKPtr<T>> items;
    YOSInterface* element = nullptr;
    while (list != nullptr && list->PopHead(&element))
    {
        YDKPtr<YOSInterface> held;
        // Attach takes over the popped reference, so an element that is not a T is let go at the
        // end of the pass and simply left out.
        held.Attach(element);
        YDKPtr<T> typed;
        if (element != nullptr && element->QueryInterface(YOSIdOf<T>(), typed.Receive()))
            items.push_back(typed);
    }
    return items;
}

std::vector<YDKPtr<YHDHub>> HubsOf(YHDHubManager* manager)
{
    YDKPtr<YOSList> list;
    if (manager == nullptr || !manager->GetHubs(&list))
        return {};
    return Drain<YHDHub>(list);
}

YDKPtr<YOSEventSource> SourceOf(YHDHub* hub)
{
    YDKPtr<YOSEventSource> source;
    if (hub != nullptr)
        hub->GetEventSource(&source);
    return source;
}
} // namespace hubpage

using namespace hubpage;

YHDHubSettingsWindow::YHDHubSettingsWindow(YHDHubManager* manager, YBSClock* clock)
    : m_manager(manager), m_clock(clock != nullptr ? clock : YBSGetSystemClock()), m_purge(m_clock)
{
    if (m_manager.IsNull() || g_oWindowSystem.IsNull() || g_oWindowTable.IsNull() || g_oEventFactory.IsNull() ||
        m_pListener == nullptr || !g_oWindowSystem->GetSettingsWindow(&m_settingsWindow) || m_settingsWindow.IsNull())
        return;
    for (const wchar_t* key : kPageTexts)
        if (YDKGetModuleString(key) == nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The text %ls is missing: no Classroom Devices page", key);
            return;
        }
    m_nHubType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
    if (!g_oWindowTable->CreateLayoutPanel(YHD_HUB_SETTINGS_LAYOUT, m_settingsWindow, 0, 0, 0, 0, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no Classroom Devices page",
                YHD_HUB_SETTINGS_LAYOUT);
        return;
    }
    if (!m_pWindow->GetControl(L"GRID_DEVICES", 1, &m_gridWindow) || m_gridWindow.IsNull() ||
        !m_gridWindow.QueryInterface(m_grid) || !m_pWindow->GetControl(L"BUTTON_CONNECT", 1, &m_connect) ||
        !m_pWindow->GetControl(L"TEXT_DEVICE_STATUS", 1, &m_status))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls lacks a control: no Classroom Devices page",
                YHD_HUB_SETTINGS_LAYOUT);
        return;
    }
    // Column 0 takes the name, 1 the id and 2 the status.
    for (uint32_t column = 0; column < 3; ++column)
        m_columns[column] = m_grid->GetColumnId(column);
    m_nConnectId = g_oWindowTable->GetItemId(L"BUTTON_CONNECT");
    m_nNoticeCommand = g_oWindowSystem->CreateId();

    m_gridWindow->Enable(0);
    m_connect->Enable(0);
    m_status->SetText(Text(L"STR_STATUS_NO_DEVICES"));
    m_bAdded = YDKAddSettingsPage(m_settingsWindow, Text(L"STR_HUB_SETTINGS"), kPicture, m_pWindow);
    _Size();

    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    if (!m_ticks.Open(m_pEvents))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The Classroom Devices page has no timer: pending devices stay");
    // The manager is followed before its present hubs are read, so a hub that appears in between
    // is not missed; one that comes both ways is caught by the key check in _AddHub.
    if (m_manager->GetEventSource(&m_managerSource) && !m_managerSource.IsNull())
        m_pEvents->AddListener(m_managerSource);
    for (const YDKPtr<YHDHub>& hub : HubsOf(m_manager))
        _AddHub(hub);
    m_pWindow->AddCallback(m_pListener);
    m_settingsWindow->AddCallback(m_pListener);
}

YHDHubSettingsWindow::~YHDHubSettingsWindow()
{
    // The entries go first, while the grid and m_pEvents still exist: RemoveDevice takes rows out
    // of the one and _StopFollowing takes hubs off the other.
    while (!m_entries.empty())
    {
        const YHD_DEVICE_DATA key = m_entries.begin()->first;
        _StopFollowing(m_entries.begin()->second.hub);
        RemoveDevice(key);
    }
    if (m_pWindow != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    m_purge.Stop();
    m_ticks.Close();
    if (m_pEvents != nullptr)
    {
        if (!m_managerSource.IsNull())
            m_pEvents->RemoveListener(m_managerSource);
        m_pEvents->Release();
        m_pEvents = nullptr;
    }
    if (m_nNoticeCommand != YWS_ID_NONE && !g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(m_nNoticeCommand);
    YDKRemoveSettingsPage(m_settingsWindow, m_pWindow, m_bAdded, m_pListener);
    m_firmware.clear();
    m_grid.Release();
    m_gridWindow.Release();
    m_connect.Release();
    m_status.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_settingsWindow.Release();
}

// The map keeps ownership: the pointer is good until the upgrade's finished event or the end of
// the page. Null when no dialog has that address.
YHDFirmwareUpgradeWindow* YHDHubSettingsWindow::GetFirmwareDialog(uint32_t key) const
{
    const auto found = m_firmware.find(key);
    return found != m_firmware.end() ? found->second.get() : nullptr;
}

// ---- events

void YHDHubSettingsWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    if (m_ticks.IsTick(event))
    {
        if (m_purge.Due())
            _Purge();
        // Once _Purge has stopped its timer, this turns the ticks off too; _ShowNotice turns them
        // on again.
        m_ticks.Run(m_purge.IsRunning());
        return;
    }
    const YOS_EVENT_ID id = event->GetCode();
    if (m_nHubType != 0 && YOSEventTypeNumber(id) == m_nHubType)
    {
        if (m_bAdded)
            _OnHubEvent(event, YOSEventGroup(id), YOSEventCode(id));
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YHDHubSettingsWindow::_OnHubEvent(YOSEvent* event, uint32_t group, uint32_t code)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || record->size < sizeof(YOS_EVENT_RECORD))
        return;
    YHDHub* hub = static_cast<YHDHub*>(YOSEventData(record));
    if (hub == nullptr)
        return;
    if (group == YHD_GROUP_MANAGER && (code == YHD_EVENT_HUB_ADDED || code == YHD_EVENT_HUB_REMOVED))
    {
        _OnHubChanged(hub, code);
        return;
    }
    if (group == YHD_GROUP_HUB)
    {
        if (code == YHD_EVENT_HUB_CONNECTION_CHANGED)
            _OnHubChanged(hub, 0);
        return;
    }
    // Device news only of hubs the page follows: what a hub said before
    // the page stopped following it changes nothing.
    if (group != YHD_GROUP_DEVICE || m_entries.count(HubKey(hub)) == 0)
        return;
    switch (code)
    {
    case YHD_EVENT_DEVICE_ADDED:
    case YHD_EVENT_DEVICE_REMOVED:
    case YHD_EVENT_DEVICE_VERSIONS_CHANGED:
    {
        // The check at the top covers only the basic record. The copy below reads the longer one
        // in full, so its size is checked on its own.
        if (record->size < sizeof(YHD_DEVICE_EVENT_RECORD))
            return;
        YHD_DEVICE_EVENT_RECORD values;
        std::memcpy(&values, record, sizeof(values));
        YHDDevice* device = static_cast<YHDDevice*>(values.device);
        if (device == nullptr)
            return;
        if (code == YHD_EVENT_DEVICE_ADDED)
            AddDevice(device);
        else if (code == YHD_EVENT_DEVICE_VERSIONS_CHANGED)
            _RefreshVersions(device);
        else
            RemoveDevice(YHD_DEVICE_DATA{device->GetProductID(), device->GetDeviceID(), 1, hub->GetProductID(),
                                         hub->GetHubID()});
        return;
    }
    case YHD_EVENT_BIND_REQUEST:
    case YHD_EVENT_WIRED_UPGRADE_REQUIRED:
    case YHD_EVENT_DEVICE_DEFECTIVE:
    {
        if (record->size < sizeof(YHD_HUB_TWO_VALUES_RECORD))
            return;
        YHD_HUB_TWO_VALUES_RECORD values;
        std::memcpy(&values, record, sizeof(values));
        const uint32_t status = code == YHD_EVENT_BIND_REQUEST            ? YHD_STATUS_NOT_CONNECTED
                                : code == YHD_EVENT_WIRED_UPGRADE_REQUIRED ? YHD_STATUS_WIRED_UPGRADE
                                                                          : YHD_STATUS_DEFECTIVE;
        _AddPendingDevice(hub, values.productId, values.deviceId, status);
        return;
    }
    case YHD_EVENT_FIRMWARE_STARTED:
    case YHD_EVENT_FIRMWARE_WAITING:
    case YHD_EVENT_FIRMWARE_PROGRESS:
    case YHD_EVENT_FIRMWARE_FINISHED:
    {
        if (record->size < sizeof(YHD_HUB_FOUR_VALUES_RECORD))
            return;
        YHD_HUB_FOUR_VALUES_RECORD values;
        std::memcpy(&values, record, sizeof(values));
        // The address names the upgrade and is the key of its dialog in m_firmware. Only a
        // progress event's percentage is used; the started and waiting events pass 0.
        if (code == YHD_EVENT_FIRMWARE_FINISHED)
            _CloseFirmwareDialog(values.address);
        else
            _OnFirmwareEvent(code, values.address, values.productId,
                             code == YHD_EVENT_FIRMWARE_PROGRESS ? values.percent : 0);
        return;
    }
    default:
        return;
    }
}

void YHDHubSettingsWindow::_OnHubChanged(YHDHub* hub, uint32_t code)
{
    // Only an added event for a connected hub lists it. Everything else, also an added event for a
    // hub that is not connected, takes it off.
    if (code == YHD_EVENT_HUB_ADDED && hub->IsConnected())
        _AddHub(hub);
    else
        _RemoveHub(hub);
}

// ---- hubs

void YHDHubSettingsWindow::_AddHub(YHDHub* hub)
{
    if (hub == nullptr || !hub->IsConnected())
        return;
    const YHD_DEVICE_DATA key = HubKey(hub);
    if (m_entries.count(key) != 0)
        return;
    // Followed first, so that a device added meanwhile is heard (twice at
    // worst, which lists it once).
    if (m_pEvents != nullptr)
        m_pEvents->AddListener(SourceOf(hub));
    // The entry has no row. It holds the hub, which the removal needs later to stop following it,
    // and while it exists the hub's device events pass the check in _OnHubEvent.
    m_entries[key] = YHD_DEVICE_INFO{YWS_ID_NONE, std::wstring(), YHD_STATUS_CONNECTED, 0, YDKPtr<YHDHub>(hub)};
    YDKPtr<YOSList> devices;
    if (hub->GetDevices(&devices))
        for (const YDKPtr<YHDDevice>& device : Drain<YHDDevice>(devices))
            AddDevice(device);
    _EnableGrid();
    _SelectionChanged();
}

void YHDHubSettingsWindow::_StopFollowing(YHDHub* hub)
{
    if (hub != nullptr && m_pEvents != nullptr)
        m_pEvents->RemoveListener(SourceOf(hub));
}

void YHDHubSettingsWindow::_RemoveHub(YHDHub* hub)
{
    if (hub == nullptr)
        return;
    // Held: the entry's reference goes first.
    const YDKPtr<YHDHub> held(hub);
    const uint32_t productId = hub->GetProductID(), hubId = hub->GetHubID();
    const auto found = m_entries.find(HubKey(hub));
    if (found != m_entries.end())
    {
        _StopFollowing(found->second.hub);
        m_entries.erase(found);
        if (m_entries.empty() && m_gridWindow->IsEnabled())
            m_gridWindow->Enable(0);
        _SelectionChanged();
    }
    // For an ordinary hub only its own devices go. For the wired hub the other hubs go too, each
    // by a nested call.
    const bool wired = productId == YHD_WIRED_HUB && hubId == YHD_WIRED_HUB;
    // The keys are copied because the calls in the loop erase entries, and an iterator over the
    // map could be left pointing to an erased one.
    std::vector<YHD_DEVICE_DATA> keys;
    for (const auto& entry : m_entries)
        keys.push_back(entry.first);
    for (const YHD_DEVICE_DATA& key : keys)
    {
        if (key.kind == 1 && key.hubProductId == productId && key.hubId == hubId)
            RemoveDevice(key);
        else if (wired && key.kind == 0)
        {
            // The hubs behind the wired hub go the whole way: no longer
            // followed, no longer held, their devices with them.
            const auto other = m_entries.find(key);
            // The nested call goes no deeper: the wired hub's own entry is already erased, so no
            // hub met here is the wired one.
            if (other != m_entries.end() && !other->second.hub.IsNull())
                _RemoveHub(YDKPtr<YHDHub>(other->second.hub));
        }
    }
}

// ---- devices

std::wstring YHDHubSettingsWindow::_StatusText(YHDDevice* device) const
{
    YDKPtr<YOSList> versions;
    if (!device->GetFirmwareVersions(&versions) || versions.IsNull())
        return Text(L"STR_STATUS_CONNECTED");
    std::wstring list;
    YOSInterface* element = nullptr;
    while (versions->PopHead(&element))
    {
        YDKPtr<YOSInterface> held;
        held.Attach(element);
        YDKPtr<YOSData> data;
        YHD_FIRMWARE_VERSION version;
        if (element == nullptr || !element->QueryInterface(IID_YOSData, reinterpret_cast<void**>(data.Receive())) ||
            data.IsNull() || data->GetSize() < sizeof(version) || data->GetData() == nullptr)
            continue;
        std::memcpy(&version, data->GetData(), sizeof(version));
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"Product:%X, Device:%X, Firmware:%X, %X, %X, %X", device->GetProductID(),
                device->GetDeviceID(), version.major, version.minor, version.build, version.fourth);
        wchar_t one[40];
        // The parts are written in hexadecimal: 1, 10 and 3 give 1.A.3. The fourth part goes to
        // the log only.
        std::swprintf(one, 40, L"%X.%X.%X", version.major, version.minor, version.build);
        if (!list.empty())
            list += L",  ";
        list += one;
    }
    YDKString versionsText;
    versionsText.Format(Text(L"STR_FIRMWARE_VERSION"), list.c_str());
    return std::wstring(Text(L"STR_STATUS_CONNECTED")) + L"\n" + versionsText.GetBuffer();
}

void YHDHubSettingsWindow::AddDevice(YHDDevice* device)
{
    if (device == nullptr || !m_bAdded)
        return;
    YDKPtr<YHDHub> hub;
    if (!device->GetHub(&hub) || hub.IsNull())
        return;
    const YHD_DEVICE_DATA key{device->GetProductID(), device->GetDeviceID(), 1, hub->GetProductID(), hub->GetHubID()};
    const std::wstring text = _StatusText(device);
    YHD_DEVICE_INFO entry{YWS_ID_NONE, text, YHD_STATUS_CONNECTED, 0, YDKPtr<YHDHub>()};
    YDKPtr<YOSString> name;
    device->GetName(&name);
    YGSBitmapImage* image = nullptr;
    device->GetImage(&image);
    // _AddRow gives true for a new key, and then all is done. For a known key it overwrites entry
    // with the stored one: a time of 0 means already connected, and nothing changes, while another
    // value means pending, and the code below turns it into a connected entry.
    if (_AddRow(key, entry, !name.IsNull() ? name->GetBuffer() : L"", image) || entry.time == 0)
        return;
    // A pending device came in time: connected now.
    YHD_DEVICE_INFO& stored = m_entries[key];
    stored.status = YHD_STATUS_CONNECTED;
    stored.time = 0;
    stored.text = text;
    if (stored.row != YWS_ID_NONE)
        m_grid->SetCellText(stored.row, m_columns[2], Text(L"STR_CONNECTED"));
    _EnableGrid();
    _SelectionChanged();
}

void YHDHubSettingsWindow::_RefreshVersions(YHDDevice* device)
{
    YDKPtr<YHDHub> hub;
    if (!device->GetHub(&hub) || hub.IsNull())
        return;
    const auto found = m_entries.find(
        YHD_DEVICE_DATA{device->GetProductID(), device->GetDeviceID(), 1, hub->GetProductID(), hub->GetHubID()});
    if (found == m_entries.end() || found->second.status != YHD_STATUS_CONNECTED)
        return;
    found->second.text = _StatusText(device);
    _SelectionChanged();
}

// Lists a new key and gives true, with the id of its row in entry.row. For a key already there it
// gives false, adds nothing and copies the stored entry into entry, which the callers read to see
// whether it is pending.
bool YHDHubSettingsWindow::_AddRow(const YHD_DEVICE_DATA& key, YHD_DEVICE_INFO& entry, const wchar_t* name,
                                   YGSBitmapImage* image)
{
    const auto found = m_entries.find(key);
    if (found != m_entries.end())
    {
        entry = found->second;
        return false;
    }
    // A hub listed as a device behind itself is the hardware also listed
    // behind the wired hub: that listing goes, and a placeholder keeps a
    // later one from making a row.
    if (!IsWired(key) && key.deviceId == key.hubId && key.productId == key.hubProductId)
    {
        // For a hub with product 5 and id 7, the device (5, 7) behind hub (5, 7) replaces the
        // device (5, 7) behind the wired hub. The placeholder copies status and time, so a pending
        // one is subject to _Purge as well.
        const YHD_DEVICE_DATA wired{key.productId, key.deviceId, 1, YHD_WIRED_HUB, YHD_WIRED_HUB};
        RemoveDevice(wired);
        m_entries[wired] = YHD_DEVICE_INFO{YWS_ID_NONE, entry.text, entry.status, entry.time, entry.hub};
    }
    entry.row = g_oWindowSystem->CreateId();
    // When the grid refuses the row, its id is given back and the entry is kept without one. It
    // still counts as listed, so the same device is not tried again at each event.
    if (entry.row != YWS_ID_NONE && !m_grid->AddRow(entry.row, name, image))
    {
        g_oWindowSystem->ReleaseId(entry.row);
        entry.row = YWS_ID_NONE;
    }
    if (entry.row != YWS_ID_NONE)
    {
        wchar_t id[16] = L"";
        // Eight hexadecimal digits, filled with zeros: 0x1a2b becomes 0x00001a2b, which fits in
        // the 16 characters with its end mark. A device without an id gets an empty cell.
        if (key.deviceId != YHD_NO_DEVICE_ID)
            std::swprintf(id, 16, L"0x%.8x", key.deviceId);
        m_grid->SetCellText(entry.row, m_columns[1], id);
        if (entry.status < 4)
            m_grid->SetCellText(entry.row, m_columns[2], Text(kStatuses[entry.status].column));
    }
    m_entries[key] = entry;
    _EnableGrid();
    _SelectionChanged();
    return true;
}

void YHDHubSettingsWindow::RemoveDevice(const YHD_DEVICE_DATA& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    const uint16_t row = found->second.row;
    if (row != YWS_ID_NONE && !m_grid.IsNull())
    {
        // The selection is cleared before the row goes, so that the grid does not go on naming an
        // id that is about to be released.
        if (m_grid->GetSelectedRow() == int32_t(row))
            m_grid->SelectRow(YWS_ID_NONE);
        m_grid->RemoveRow(row);
        g_oWindowSystem->ReleaseId(row);
    }
    m_entries.erase(found);
    // Hubs and placeholders have no row, so dropping one of them here leaves the controls as they
    // are. _RemoveHub does its own refresh for a hub.
    if (row != YWS_ID_NONE && !m_gridWindow.IsNull())
    {
        if (m_entries.empty() && m_gridWindow->IsEnabled())
            m_gridWindow->Enable(0);
        _SelectionChanged();
    }
}

void YHDHubSettingsWindow::_AddPendingDevice(YHDHub* hub, uint32_t productId, uint32_t deviceId, uint32_t status)
{
    const uint32_t tick = m_clock->GetTickCount();
    // 0 is the mark of a connected entry.
    const uint32_t now = tick != 0 ? tick : 1;
    YHD_DEVICE_INFO entry{YWS_ID_NONE, std::wstring(), status, now, YDKPtr<YHDHub>()};
    YDKPtr<YDKMiniDeviceInfo> info;
    if (g_oRoot.IsNull() || !YDKMiniDeviceInfo::Create(g_oRoot, productId, &info) || info.IsNull())
        return;
    const uint32_t hubProductId = hub->GetProductID(), hubId = hub->GetHubID();
    // If the same device is already listed behind a hub with another id, in whatever state, that
    // listing stays and this request adds nothing.
    for (const auto& listed : m_entries)
        if (listed.first.productId == productId && listed.first.deviceId == deviceId && listed.first.hubId != hubId)
            return;
    YDKPtr<YGSBitmapImage> icon;
    info->GetIcon(&icon);
    const YHD_DEVICE_DATA key{productId, deviceId, 1, hubProductId, hubId};
    // A repeated request for a pending device only restarts its waiting time: no second row, no
    // second notice, and the first status stays. A connected device is left alone.
    if (_AddRow(key, entry, info->GetName(), icon))
    {
        if (entry.row != YWS_ID_NONE)
        {
            m_grid->SelectRow(entry.row);
            _SelectionChanged();
        }
        _ShowNotice(status);
    }
    else if (entry.time != 0)
        m_entries[key].time = now;
}

void YHDHubSettingsWindow::_ShowNotice(uint32_t status)
{
    const wchar_t* text = status == YHD_STATUS_NOT_CONNECTED   ? Text(L"STR_ACCEPT_BIND_MESSAGE")
                          : status == YHD_STATUS_WIRED_UPGRADE ? Text(L"STR_WIRED_UPGRADE_MESSAGE")
                          : status == YHD_STATUS_DEFECTIVE     ? Text(L"STR_DEFECTIVE_MESSAGE")
                                                               : L"";
    // m_nNoticeCommand comes back through OnWindowCommand, which then opens this page.
    m_settingsWindow->ShowNotification(Text(L"STR_ACCEPT_MESSAGE_TITLE"), text, kNoticeFlags, m_nNoticeCommand);
    // A running timer is left alone, so that a steady flow of requests cannot put off the purge
    // for ever.
    if (!m_purge.IsRunning())
        m_purge.Start(YHD_PURGE_MS);
    m_ticks.Run(true);
}

void YHDHubSettingsWindow::_Purge()
{
    const uint32_t now = m_clock->GetTickCount();
    bool settled = true;
    std::vector<YHD_DEVICE_DATA> keys;
    for (const auto& entry : m_entries)
        keys.push_back(entry.first);
    for (const YHD_DEVICE_DATA& key : keys)
    {
        const auto found = m_entries.find(key);
        // Connected entries, hubs among them, have no time limit and do not keep the timer going.
        if (found == m_entries.end() || found->second.status == YHD_STATUS_CONNECTED)
            continue;
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // it gives 0x200, so 512 ms. An entry aged exactly YHD_PENDING_MS still stays.
        if (now - found->second.time > YHD_PENDING_MS)
            RemoveDevice(key);
        else
            settled = false;
    }
    if (settled)
        m_purge.Stop();
}

// ---- the controls

void YHDHubSettingsWindow::_EnableGrid()
{
    if (!m_entries.empty() && !m_gridWindow->IsEnabled())
        m_gridWindow->Enable(1);
}

std::map<YHD_DEVICE_DATA, YHD_DEVICE_INFO>::iterator YHDHubSettingsWindow::_EntryOfRow(int32_t row)
{
    // Entries without a row hold YWS_ID_NONE as their row, so a search for it would find a hub or
    // a placeholder. Negative values are ruled out before the cast to 16 bits, which would turn
    // them into other ids.
    if (row < 0 || row == YWS_ID_NONE)
        return m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->second.row == uint16_t(row))
            return it;
    return m_entries.end();
}

// Runs when the user selects a row and also after changes to the list, so that the button and the
// text keep up with both. It works everything out anew from the grid and m_entries, so an extra
// call changes nothing.
void YHDHubSettingsWindow::_SelectionChanged()
{
    if (m_grid.IsNull())
        return;
    const auto selected = _EntryOfRow(m_grid->GetSelectedRow());
    if (selected == m_entries.end() || selected->second.status >= 4)
    {
        m_connect->Enable(0);
        m_status->SetText(Text(m_entries.empty() ? L"STR_STATUS_NO_DEVICES" : L"STR_STATUS_NONE"));
        return;
    }
    const StatusLook& look = kStatuses[selected->second.status];
    m_connect->Enable(look.connect ? 1 : 0);
    // Only the connected status has no fixed text: there the entry's own text is shown, with the
    // firmware versions if there are any.
    m_status->SetText(look.selected != nullptr ? Text(look.selected) : selected->second.text.c_str());
}

void YHDHubSettingsWindow::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (sender != nullptr && sender == m_gridWindow.Get())
        _SelectionChanged();
}

// Device entries hold no hub, so the hub is looked up by its ids in the manager's present list; if
// it has gone, nothing is bound. The entry stays as it is here: AddDevice changes it when the hub
// reports the device as added.
void YHDHubSettingsWindow::_Connect()
{
    const auto selected = _EntryOfRow(m_grid->GetSelectedRow());
    if (selected == m_entries.end())
        return;
    const YHD_DEVICE_DATA key = selected->first;
    for (const YDKPtr<YHDHub>& hub : HubsOf(m_manager))
        if (hub->GetProductID() == key.hubProductId && hub->GetHubID() == key.hubId)
            hub->BindDevice(key.productId, key.deviceId);
}

// Commands can come from the page and from the settings window, as both have this listener. Help
// is therefore answered only while both are visible, whereas the notice's command brings the page
// up first.
void YHDHubSettingsWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (!m_bAdded)
        return;
    if (id == m_nNoticeCommand)
    {
        m_settingsWindow->SelectPage(m_pWindow);
        m_settingsWindow->Show(1);
        m_settingsWindow->Activate();
    }
    else if (id == m_nConnectId && m_nConnectId != YWS_ID_NONE)
        _Connect();
    else if (id == kHelpCommand && m_pWindow->IsVisible() && m_settingsWindow->IsVisible())
        YDKShowHelp(YHD_HUB_SETTINGS_HELP);
}

void YHDHubSettingsWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender != nullptr && sender == m_gridWindow.Get())
        _Size();
}

void YHDHubSettingsWindow::_Size()
{
    if (m_grid.IsNull())
        return;
    float width = 0, height = 0;
    m_gridWindow->GetClientSize(&width, &height);
    // The name column gets what the other two leave: a grid 600 wide with columns of 120 and 130
    // gives it 350. With nothing left it keeps its width.
    const float rest = width - m_grid->GetColumnWidth(m_columns[1]) - m_grid->GetColumnWidth(m_columns[2]);
    if (rest > 0)
        m_grid->SetColumnWidth(m_columns[0], rest);
}

// ---- firmware upgrades

void YHDHubSettingsWindow::_OnFirmwareEvent(uint32_t code, uint32_t key, uint32_t productId, uint32_t percent)
{
    // A started, waiting or progress event can each open the dialog, so an upgrade already under
    // way when first heard of gets one too.
    const auto found = m_firmware.find(key);
    if (found != m_firmware.end())
    {
        found->second->Update(code, percent);
        return;
    }
    std::wstring name = L" ";
    YDKPtr<YDKMiniDeviceInfo> info;
    if (!g_oRoot.IsNull() && YDKMiniDeviceInfo::Create(g_oRoot, productId, &info) && !info.IsNull())
        name = info->GetName();
    // The dialog is kept even if it could not be made. Its Update then does nothing, and later
    // events find it in the map instead of trying and logging again each time.
    auto dialog = std::make_unique<YHDFirmwareUpgradeWindow>(name.c_str(), m_clock);
    dialog->Update(code, percent);
    m_firmware[key] = std::move(dialog);
}

void YHDHubSettingsWindow::_CloseFirmwareDialog(uint32_t key)
{
    m_firmware.erase(key);
}
