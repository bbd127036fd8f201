/*
 * Keeps this process's recent files, settings, device holders and document manager list in step
 * with other processes through a shared message object. A local change is made under a Guard,
 * marked with _Publish and sent when the object's outermost lock is released; data from outside
 * comes in through ApplyData. The instance that is not a client is the owner: it alone stores the
 * settings in the registry and listens for ended applications. Recent files travel through the
 * registry instead, the message only telling receivers to read them again. A client also remembers
 * the settings it has sent, so that late answers do not undo newer local choices.
 */
#include "YOMMessageManager.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YOSApplication.h"
#include "YOSSystem.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentManager.h"
#include "YOMDeviceManagerImpl.h"
#include "YOMEvents.h"
#include "YOMSettingsManagerImpl.h"
#include "ycs/YCSDevices.h"

namespace
{
const wchar_t* const kFolder = L"Diviveve";
const wchar_t* const kRecentFiles = L"Recent File List";
const wchar_t* const kSettings = L"Settings";
const wchar_t* const kSnapToGrid = L"Snap To Grid";
const wchar_t* const kSnapToAngle = L"Snap To Angle";
const wchar_t* const kDisplayGrid = L"Display Grid";
const wchar_t* const kGridSpacing = L"Grid Spacing";
constexpr size_t kMaxRecentFiles = 4;
// What a 4-byte "Settings" value (flags alone) covers.
constexpr uint32_t kShortSettingsMask = 0x1FF;

// Readers pass false so that merely looking does not create the folder; writers pass true. The key
// can be null either way, and each caller checks for it.
YDKRegistryKey OpenFolder(bool create)
{
    return YDKRegistryKey(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, kFolder, create);
}

// Null when there is no object factory or it could not create the data; HandOut turns that into a
// 0 result.
YDKPtr<YOSData> MakeData(const void* bytes, size_t size)
{
    YDKPtr<YOSData> data;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateData(bytes, static_cast<uint32_t>(size), 0, &data);
    return data;
}

YOSBOOL HandOut(const std::vector<uint8_t>& bytes, YOSData** out)
{
    // The data pointer of an empty vector may be null, so an empty payload points at this byte
    // with a size of 0.
    static const uint8_t kNothing = 0;
    YDKPtr<YOSData> data = MakeData(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
    if (data.IsNull())
        return 0;
    *out = data.Detach();
    return 1;
}

uint32_t U32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A set, so the codes come out ascending and without duplicates, as the binary search in
// AcceptsCommand needs them.
std::set<uint32_t> PassOnCodes(YOMDocumentManager* manager)
{
    std::set<uint32_t> codes;
    const uint32_t count = manager->GetUserValueCount();
    for (uint32_t i = 0; i < count; ++i)
        codes.insert(manager->GetUserValue(i));
    return codes;
}

bool ProcessGone(uint32_t pid)
{
    // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH means it is
    // gone: a refusal for lack of permission comes from a process that is still running.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
} // namespace

YOM_DEVICE_INFO YOMDeviceInfoOf(YCSDevice* device)
{
    // The product id stays 0 for a device that has no owning class.
    YOM_DEVICE_INFO info = {0, device->GetDeviceID(), device->GetNetID()};
    YDKPtr<YCSDeviceClass> owner;
    if (device->GetOwner(&owner) && !owner.IsNull())
        info.productId = owner->GetProductID();
    return info;
}

// The message object's lock, then the state's: the order every path takes.
class YOMMessageManager::Guard
{
public:
    explicit Guard(YOMMessageManager* manager) : m_pManager(manager)
    {
        if (!m_pManager->m_object.IsNull())
            m_pManager->m_object->Lock();
        m_pManager->m_stateLock.lock();
    }
    ~Guard()
    {
        // Released in reverse order, so the state lock is already free when the object's unlock
        // starts sending.
        m_pManager->m_stateLock.unlock();
        // The outermost unlock sends what was marked changed.
        if (!m_pManager->m_object.IsNull())
            m_pManager->m_object->Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    YOMMessageManager* m_pManager;
};

// The order matters: the stored values are loaded before they are written back, and the event
// source exists before the message object, whose incoming data posts events through it.
YOMMessageManager::YOMMessageManager(bool client)
    : m_bOwner(!client), m_devices(client, YOMEncodeDevices), m_managers(client, YOMEncodeManagers)
{
    m_nProcessId = !g_oSystem.IsNull() ? g_oSystem->GetProcessId() : static_cast<uint32_t>(::getpid());
    m_recentFiles = _ReadRecentFiles();
    _LoadSettings();
    _LoadGridSettings();
    if (m_bOwner)
    {
        // Stored values are rewritten in the current format (and bad ones
        // replaced by what is in use).
        _SaveSettings();
        _SaveGridSettings();
    }
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(this, nullptr, &m_source);
    static const int32_t kKinds[] = {YOM_DATA_RECENT_FILES, YOM_DATA_DEVICES, YOM_DATA_OPTIONS, YOM_DATA_GRID,
                                     YOM_DATA_MANAGERS};
    // The count of 5 must match the number of entries in kKinds.
    if (!g_oMessageFactory.IsNull())
        g_oMessageFactory->CreateMessageObject(L"YOMDocumentManager", client ? YOS_MSGOBJ_CLIENT : YOS_MSGOBJ_OWNER,
                                               this, kKinds, 5, &m_object);
    if (m_bOwner && !g_oApplicationManager.IsNull() && !g_oEventFactory.IsNull() &&
        g_oEventFactory->CreateEventListener(this, 0, &m_appListener))
        g_oApplicationManager->AddListener(m_appListener);
}

YOMMessageManager::~YOMMessageManager()
{
    // The listener goes first so that no further application events are asked for. The event
    // source goes last, because a message callback that is still running may post to it.
    if (!m_appListener.IsNull() && !g_oApplicationManager.IsNull())
        g_oApplicationManager->RemoveListener(m_appListener);
    m_appListener.Release();
    // The object's last release waits for a callback in progress.
    m_object.Release();
    m_source.Release();
}

YOSBOOL YOMMessageManager::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YDKCounted<YOSInterface>*>(this), id, out);
}

YOSBOOL YOMMessageManager::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_source.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

void YOMMessageManager::_Publish(int32_t kind)
{
    if (!m_object.IsNull())
        m_object->SetChanged(kind);
}

// ---- recent files

std::vector<std::wstring> YOMMessageManager::_ReadRecentFiles()
{
    // Missing or badly sized data gives an empty list. The number of entries is not limited here;
    // _UpdateRecentFiles cuts the list to kMaxRecentFiles at the next change.
    std::vector<std::wstring> files;
    YDKRegistryKey key = OpenFolder(false);
    YDKPtr<YOSData> data;
    if (key.IsNull() || !key.GetData(kRecentFiles, &data) || data.IsNull())
        return files;
    const uint32_t size = data->GetSize();
    if (size % sizeof(wchar_t) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"\"%ls\" holds %u bytes, not whole characters - ignored", kRecentFiles, size);
        return files;
    }
    std::wstring text(reinterpret_cast<const wchar_t*>(data->GetData()), size / sizeof(wchar_t));
    // Cuts at the terminator that _SaveRecentFiles stores; without one, the whole text is kept.
    text = text.substr(0, text.find(L'\0'));
    size_t start = 0;
    while (start <= text.size())
    {
        // At the last entry find returns npos, which min turns into the text's end, so the next
        // start lies past it and the loop stops. For "a\t\tb" the pieces are "a", an empty one
        // that is skipped, and "b".
        const size_t tab = std::min(text.find(L'\t', start), text.size());
        if (tab > start)
            files.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return files;
}

void YOMMessageManager::_SaveRecentFiles()
{
    YDKRegistryKey key = OpenFolder(true);
    if (key.IsNull())
        return;
    // An empty list is stored as no value at all, which _ReadRecentFiles reads back as empty.
    key.Get()->RemoveValue(kRecentFiles);
    if (m_recentFiles.empty())
        return;
    std::wstring joined;
    for (const std::wstring& file : m_recentFiles)
        joined += (joined.empty() ? L"" : L"\t") + file;
    // The extra character stores the terminating zero along with the text.
    key.SetData(kRecentFiles, MakeData(joined.c_str(), (joined.size() + 1) * sizeof(wchar_t)));
}

std::vector<std::wstring> YOMMessageManager::GetRecentFiles()
{
    Guard guard(this);
    return m_recentFiles;
}

void YOMMessageManager::GetRecentFiles(YOSArray** inOut)
{
    if (inOut == nullptr || g_oObjectFactory.IsNull())
        return;
    // An array passed in is kept and added to; one is created only when the caller has none.
    if (*inOut == nullptr && !g_oObjectFactory->CreateArray(inOut))
        return;
    // The loop runs over a copy, and the lock is already released while the strings are created
    // and added.
    for (const std::wstring& file : GetRecentFiles())
    {
        YDKPtr<YOSString> text;
        if (g_oObjectFactory->CreateString(file.c_str(), &text))
            (*inOut)->Add(text);
    }
}

void YOMMessageManager::AddRecentFile(const wchar_t* path)
{
    _UpdateRecentFiles(path, true);
}

void YOMMessageManager::RemoveRecentFile(const wchar_t* path)
{
    _UpdateRecentFiles(path, false);
}

void YOMMessageManager::_UpdateRecentFiles(const wchar_t* path, bool add)
{
    if (path == nullptr || *path == 0)
        return;
    const std::wstring wanted(path);
    if (add && wanted.find(L'\t') != std::wstring::npos)
    {
        // The stored list is tab-joined: such a path would come back as two.
        YDK_LOG(YOS_LOG_ERROR, this, L"a recent file with a tab in its path is not kept: %ls", path);
        return;
    }
    Guard guard(this);
    // Nothing to do when the path to add is already first, or the path to remove is not listed.
    // This avoids a registry write, a message and an event without a change.
    if (add ? (!m_recentFiles.empty() && m_recentFiles.front() == wanted)
            : std::find(m_recentFiles.begin(), m_recentFiles.end(), wanted) == m_recentFiles.end())
        return;
    std::vector<std::wstring> files;
    if (add)
        files.push_back(wanted);
    // The old entry of the same path is left out, so each path is listed once. With A, B, C, D
    // held, adding C gives C, A, B, D, and adding E gives E, A, B, C.
    for (const std::wstring& file : m_recentFiles)
        if (file != wanted && files.size() < kMaxRecentFiles)
            files.push_back(file);
    m_recentFiles.swap(files);
    // The registry must hold the new list before the message goes out, since receivers read the
    // list from there and not from the message.
    _SaveRecentFiles();
    _Publish(YOM_DATA_RECENT_FILES);
    PostMessageManagerEvent(m_source, YOM_MESSAGE_EVENT_RECENT_FILES);
}

// ---- settings

void YOMMessageManager::_LoadSettings()
{
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    YDKRegistryKey key = OpenFolder(false);
    YDKPtr<YOSData> data;
    // Without a stored value the settings stay as they are; only a value of the wrong size resets
    // them to the defaults.
    if (settings == nullptr || key.IsNull() || !key.GetData(kSettings, &data) || data.IsNull())
        return;
    const uint32_t size = data->GetSize();
    YOM_OPTIONS options;
    if (size == 4 || size == 8)
    {
        const uint32_t stored = U32(data->GetData());
        // An 8-byte value carries its own mask of the flags it covers, a 4-byte one covers the low
        // nine bits. Flags outside the mask keep their present state: with 0x203 in use, a 4-byte
        // value of 0x005 gives 0x200 | 0x005 = 0x205.
        const uint32_t mask = size == 8 ? U32(data->GetData() + 4) : kShortSettingsMask;
        options = YOMDecodeOptions((YOMEncodeOptions(settings->Options()) & ~mask) | stored);
    }
    else
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"\"%ls\" holds %u bytes, not 4 or 8 - the defaults are used", kSettings, size);
    }
    settings->SetOptions(options, this);
}

void YOMMessageManager::_SaveSettings()
{
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    YDKRegistryKey key = OpenFolder(true);
    if (settings == nullptr || key.IsNull())
        return;
    // The second word records which flags this value covers, so that _LoadSettings leaves others
    // at their present state.
    const uint32_t words[2] = {YOMEncodeOptions(settings->Options()) & YOM_OPTION_FLAGS_MASK, YOM_OPTION_FLAGS_MASK};
    key.SetData(kSettings, MakeData(words, sizeof(words)));
}

void YOMMessageManager::_LoadGridSettings()
{
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    if (settings == nullptr)
        return;
    YOM_GRID_SETTINGS grid;
    YDKRegistryKey key = OpenFolder(false);
    if (!key.IsNull())
    {
        // The two arrays run in parallel, so a flag and its name must stand at the same index.
        // Each value is read on its own: a missing or badly sized one leaves just that field at
        // its default.
        bool* const flags[] = {&grid.snapToGrid, &grid.snapToAngle, &grid.displayGrid};
        const wchar_t* const names[] = {kSnapToGrid, kSnapToAngle, kDisplayGrid};
        for (int i = 0; i < 3; ++i)
        {
            YDKPtr<YOSData> data;
            if (!key.GetData(names[i], &data) || data.IsNull())
                continue;
            if (data->GetSize() == 1)
                *flags[i] = data->GetData()[0] != 0;
            else
                YDK_LOG(YOS_LOG_ERROR, this, L"\"%ls\" holds %u bytes, not 1 - the default is used", names[i],
                        data->GetSize());
        }
        YDKPtr<YOSData> data;
        if (key.GetData(kGridSpacing, &data) && !data.IsNull())
        {
            if (data->GetSize() == 4)
                grid.spacing = static_cast<int32_t>(U32(data->GetData()));
            else
                YDK_LOG(YOS_LOG_ERROR, this, L"\"%ls\" holds %u bytes, not 4 - the default is used", kGridSpacing,
                        data->GetSize());
        }
    }
    // Reached without a registry folder too, in which case the defaults are set.
    settings->SetGrid(grid, this);
}

void YOMMessageManager::_SaveGridSettings()
{
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    YDKRegistryKey key = OpenFolder(true);
    if (settings == nullptr || key.IsNull())
        return;
    const YOM_GRID_SETTINGS grid = settings->Grid();
    key.SetBool(kSnapToGrid, grid.snapToGrid);
    key.SetBool(kSnapToAngle, grid.snapToAngle);
    key.SetBool(kDisplayGrid, grid.displayGrid);
    key.SetInt(kGridSpacing, grid.spacing);
}

void YOMMessageManager::OnSettingsChanged()
{
    // A client does not store the change itself: the owner does so when it takes the value in
    // ApplyData.
    Guard guard(this);
    if (m_bOwner)
        _SaveSettings();
    PostMessageManagerEvent(m_source, YOM_MESSAGE_EVENT_OPTIONS);
    // Noted under the same Guard that marks the change, so the value is in the list before the
    // unlock sends it and an answer can come back.
    _NoteSentSettings(YOM_DATA_OPTIONS);
    _Publish(YOM_DATA_OPTIONS);
}

void YOMMessageManager::OnGridSettingsChanged()
{
    Guard guard(this);
    if (m_bOwner)
        _SaveGridSettings();
    PostMessageManagerEvent(m_source, YOM_MESSAGE_EVENT_GRID);
    _NoteSentSettings(YOM_DATA_GRID);
    _Publish(YOM_DATA_GRID);
}

void YOMMessageManager::_NoteSentSettings(int32_t kind)
{
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    if (m_bOwner || settings == nullptr)
        return;
    std::deque<std::vector<uint8_t>>& sent = m_sentSettings[kind];
    // Must use the same encoders as GetData, because _TakesSettings recognises a returning value
    // by comparing bytes.
    sent.push_back(kind == YOM_DATA_OPTIONS ? YOMEncodeOptionFlags(YOMEncodeOptions(settings->Options()))
                                            : YOMEncodeGrid(settings->Grid()));
    // Values lost on the way go when a later one comes back; only an owner
    // that never comes leaves them here.
    constexpr size_t kMaxSent = 64;
    if (sent.size() > kMaxSent)
        sent.pop_front();
}

// Decides whether received settings may replace those in use. While a client still waits for
// values of its own, anything else is older than its latest choice and is refused. After sending A
// and then B, receiving A leaves B waiting and returns false; receiving B empties the list and
// returns true. The owner always accepts.
bool YOMMessageManager::_TakesSettings(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    auto found = m_sentSettings.find(kind);
    if (m_bOwner || found == m_sentSettings.end() || found->second.empty())
        return true;
    std::deque<std::vector<uint8_t>>& sent = found->second;
    const std::vector<uint8_t> received(bytes, bytes + length);
    const auto back = std::find(sent.begin(), sent.end(), received);
    if (back == sent.end())
        return false;
    // Those sent before it and not back were lost with an owner that went.
    sent.erase(sent.begin(), back + 1);
    return sent.empty();
}

// ---- devices

bool YOMMessageManager::IsDeviceAssigned(uint32_t managerId, bool anyManager, const YOM_DEVICE_INFO& device)
{
    Guard guard(this);
    // The first entry for the device decides. With anyManager set, a holder in any process counts;
    // otherwise it must be the given manager of this process, since manager ids are matched
    // together with the process id.
    for (const YOM_DEVICE_HOLDER& entry : m_devices.Get())
        if (entry.device == device)
            return anyManager || entry.holder == YOM_DOC_MANAGER_INFO{_ProcessId(), managerId};
    return false;
}

void YOMMessageManager::SetDeviceOwner(uint32_t managerId, const YOM_DEVICE_INFO& device, bool claim)
{
    Guard guard(this);
    const YOM_DOC_MANAGER_INFO me = {_ProcessId(), managerId};
    const std::vector<YOM_DEVICE_HOLDER>& table = m_devices.Get();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const YOM_DEVICE_HOLDER& entry) { return entry.device == device; });
    // A claim by the present holder and a release by anyone else change nothing, so neither sends
    // a message nor posts an event.
    if (claim ? found != table.end() && found->holder == me : found == table.end() || !(found->holder == me))
        return;
    // The change looks the device up again and captures its values by copy, because it can be
    // replayed later on a table received from the owner. A claim takes the device over from
    // whoever holds it there; a release removes the entry only if it is still this manager's.
    _ChangeDevices([device, me, claim](std::vector<YOM_DEVICE_HOLDER>* devices) {
        auto held = std::find_if(devices->begin(), devices->end(),
                                 [&](const YOM_DEVICE_HOLDER& entry) { return entry.device == device; });
        if (claim && held != devices->end())
            held->holder = me;
        else if (claim)
            devices->push_back({device, me});
        else if (held != devices->end() && held->holder == me)
            devices->erase(held);
    });
    _PostDevicesChanged();
}

// Needs the Guard held by the caller. Applying an empty change sends the list again without
// altering it, as ApplyData and OnResynced do.
void YOMMessageManager::_ChangeDevices(const YOMSharedList<YOM_DEVICE_HOLDER>::Change& change)
{
    m_devices.Apply(change);
    _Publish(YOM_DATA_DEVICES);
}

void YOMMessageManager::_PostDevicesChanged()
{
    PostMessageManagerEvent(m_source, YOM_MESSAGE_EVENT_DEVICES);
    if (YOMDeviceManagerImpl* devices = YOMGlobals().deviceManager.Get())
        devices->PostTableChanged();
}

std::vector<YOM_DEVICE_HOLDER> YOMMessageManager::GetDevices()
{
    Guard guard(this);
    return m_devices.Get();
}

bool YOMMessageManager::IsDeviceAssigned(YOMDocumentManager* manager, YCSDevice* device)
{
    if (device == nullptr)
        return false;
    // A null manager asks whether anyone holds the device; the id of 0 is then ignored.
    return IsDeviceAssigned(manager != nullptr ? manager->GetManagerId() : 0, manager == nullptr, YOMDeviceInfoOf(device));
}

void YOMMessageManager::AssignDevice(YOMDocumentManager* manager, YCSDevice* device)
{
    if (manager != nullptr && device != nullptr)
        SetDeviceOwner(manager->GetManagerId(), YOMDeviceInfoOf(device), true);
}

void YOMMessageManager::ReleaseDevice(YOMDocumentManager* manager, YCSDevice* device)
{
    if (manager != nullptr && device != nullptr)
        SetDeviceOwner(manager->GetManagerId(), YOMDeviceInfoOf(device), false);
}

void YOMMessageManager::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    // Only the end of an application matters here; other events are dropped before the lock is
    // taken.
    if (record == nullptr || YOSEventTypeNumber(record->id) != YOMEventType(YOM_TYPE_APPLICATION) ||
        YOSEventGroup(record->id) != 0 || YOSEventCode(record->id) != YOS_APPLICATION_EVENT_ENDED)
        return;
    YOSInterface* data = static_cast<YOSInterface*>(YOSEventData(record));
    YDKPtr<YOSApplicationInstance> instance;
    if (data == nullptr || !data->QueryInterface(IID_YOSApplicationInstance, instance.Receive()) || instance.IsNull())
        return;
    const uint32_t pid = static_cast<uint32_t>(instance->GetProcessId());
    Guard guard(this);
    // Recorded even when the process held no device, because _PurgeDocumentManagers uses it to
    // drop that process's document managers.
    m_endedProcesses.insert(pid);
    const std::vector<YOM_DEVICE_HOLDER>& table = m_devices.Get();
    if (std::none_of(table.begin(), table.end(),
                     [&](const YOM_DEVICE_HOLDER& entry) { return entry.holder.processId == pid; }))
        return;
    // Frees the devices of the ended process. Only the owner listens for these events, so clients
    // learn of it through the published table.
    _ChangeDevices([pid](std::vector<YOM_DEVICE_HOLDER>* devices) {
        devices->erase(std::remove_if(devices->begin(), devices->end(),
                                      [&](const YOM_DEVICE_HOLDER& entry) { return entry.holder.processId == pid; }),
                       devices->end());
    });
    _PostDevicesChanged();
}

// ---- document managers

void YOMMessageManager::_ChangeManagers(const YOMSharedList<YOM_MANAGER_ENTRY>::Change& change)
{
    m_managers.Apply(change);
    _Publish(YOM_DATA_MANAGERS);
}

void YOMMessageManager::_PurgeDocumentManagers()
{
    // Only a process known to have ended loses its place: one that runs
    // without being listed (started by hand, or before the application
    // manager's first tick) keeps it.
    std::set<uint32_t> gone;
    for (const YOM_MANAGER_ENTRY& entry : m_managers.Get())
    {
        const uint32_t pid = entry.manager.processId;
        // The set of ended processes is filled from application events, which only the owner
        // receives; the direct test also finds ended processes in a client.
        if (pid != _ProcessId() && (m_endedProcesses.count(pid) != 0 || ProcessGone(pid)))
            gone.insert(pid);
    }
    // The queries below purge on each call, so a list without ended processes must not be
    // published again.
    if (gone.empty())
        return;
    _ChangeManagers([gone](std::vector<YOM_MANAGER_ENTRY>* managers) {
        managers->erase(std::remove_if(managers->begin(), managers->end(),
                                       [&](const YOM_MANAGER_ENTRY& entry) {
                                           return gone.count(entry.manager.processId) != 0;
                                       }),
                        managers->end());
    });
}

void YOMMessageManager::SetCurrentManager(uint32_t managerId, const std::set<uint32_t>& passOn)
{
    Guard guard(this);
    const YOM_MANAGER_ENTRY me = {{_ProcessId(), managerId}, std::vector<uint32_t>(passOn.begin(), passOn.end())};
    // The list runs from the most recently current manager to the oldest. The old entry is removed
    // first, so a manager is listed once and with its latest codes: with A, B, C listed, making C
    // current gives C, A, B.
    _ChangeManagers([me](std::vector<YOM_MANAGER_ENTRY>* managers) {
        managers->erase(std::remove_if(managers->begin(), managers->end(),
                                       [&](const YOM_MANAGER_ENTRY& entry) { return entry.manager == me.manager; }),
                        managers->end());
        managers->insert(managers->begin(), me);
        // Drops the manager that was current longest ago. YOMDecodeManagers refuses a longer list
        // whole, so receivers would otherwise get no update.
        if (managers->size() > YOM_MAX_MANAGERS)
            managers->resize(YOM_MAX_MANAGERS);
    });
}

void YOMMessageManager::RemoveManager(uint32_t managerId)
{
    Guard guard(this);
    const YOM_DOC_MANAGER_INFO me = {_ProcessId(), managerId};
    // When the first manager leaves, the next one in the list becomes current.
    _ChangeManagers([me](std::vector<YOM_MANAGER_ENTRY>* managers) {
        managers->erase(std::remove_if(managers->begin(), managers->end(),
                                       [&](const YOM_MANAGER_ENTRY& entry) { return entry.manager == me; }),
                        managers->end());
    });
}

bool YOMMessageManager::IsCurrentManager(uint32_t managerId)
{
    Guard guard(this);
    _PurgeDocumentManagers();
    const std::vector<YOM_MANAGER_ENTRY>& managers = m_managers.Get();
    // While no manager is listed, each one that asks counts as current.
    return managers.empty() || managers.front().manager == YOM_DOC_MANAGER_INFO{_ProcessId(), managerId};
}

bool YOMMessageManager::AcceptsCommand(uint32_t managerId, uint32_t command)
{
    Guard guard(this);
    _PurgeDocumentManagers();
    const std::vector<YOM_MANAGER_ENTRY>& managers = m_managers.Get();
    if (managers.empty())
        return true;
    // The first manager that does not pass the command on is the one to take it. If the first
    // passes on 5 and the second nothing, command 5 goes to the second and command 6 to the first.
    // When all pass it on, nobody accepts it.
    for (const YOM_MANAGER_ENTRY& entry : managers)
        if (!std::binary_search(entry.passOn.begin(), entry.passOn.end(), command))
            return entry.manager == YOM_DOC_MANAGER_INFO{_ProcessId(), managerId};
    return false;
}

std::vector<YOM_MANAGER_ENTRY> YOMMessageManager::GetManagers()
{
    // Does not purge, so the copy can still list managers of processes that have ended.
    Guard guard(this);
    return m_managers.Get();
}

void YOMMessageManager::SetCurrentManager(YOMDocumentManager* manager)
{
    if (manager != nullptr)
        SetCurrentManager(manager->GetManagerId(), PassOnCodes(manager));
}

void YOMMessageManager::RemoveManager(YOMDocumentManager* manager)
{
    if (manager != nullptr)
        RemoveManager(manager->GetManagerId());
}

bool YOMMessageManager::IsCurrentManager(YOMDocumentManager* manager)
{
    return manager != nullptr && IsCurrentManager(manager->GetManagerId());
}

bool YOMMessageManager::AcceptsCommand(YOMDocumentManager* manager, uint32_t command)
{
    return manager != nullptr && AcceptsCommand(manager->GetManagerId(), command);
}

// ---- the message object

YOSBOOL YOMMessageManager::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    Guard guard(this);
    // Supplies the bytes for a kind marked as changed, read from the present state, so several
    // changes under one lock go out as their final result.
    switch (kind)
    {
    case YOM_DATA_RECENT_FILES:
        // The empty payload only signals a change; ApplyData reads the list itself from the
        // registry.
        return HandOut({}, out);
    case YOM_DATA_DEVICES:
        return HandOut(YOMEncodeDevices(m_devices.Get()), out);
    case YOM_DATA_OPTIONS:
        return settings != nullptr && HandOut(YOMEncodeOptionFlags(YOMEncodeOptions(settings->Options())), out);
    case YOM_DATA_GRID:
        return settings != nullptr && HandOut(YOMEncodeGrid(settings->Grid()), out);
    case YOM_DATA_MANAGERS:
        return HandOut(YOMEncodeManagers(m_managers.Get()), out);
    default:
        return 0;
    }
}

void YOMMessageManager::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    // A process gets its own publications back from the owner: a value equal
    // to what is held changes nothing and posts nothing.
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    Guard guard(this);
    // In the cases below a break means the payload was refused and leads to the log line at the
    // end, while a return means it was dealt with, even if nothing changed.
    switch (kind)
    {
    case YOM_DATA_RECENT_FILES:
    {
        std::vector<std::wstring> files = _ReadRecentFiles();
        if (files == m_recentFiles)
            return;
        m_recentFiles.swap(files);
        PostMessageManagerEvent(m_source, YOM_MESSAGE_EVENT_RECENT_FILES);
        return;
    }
    case YOM_DATA_DEVICES:
    {
        std::vector<YOM_DEVICE_HOLDER> table;
        if (!YOMDecodeDevices(bytes, length, &table))
            break;
        // Copied before Receive replaces the table. The comparison afterwards uses the resulting
        // table, not the received one, since only a difference in what this process now holds is
        // worth an event.
        const std::vector<YOM_DEVICE_HOLDER> before = m_devices.Get();
        if (m_devices.Receive(std::move(table), std::vector<uint8_t>(bytes, bytes + length)))
            _ChangeDevices([](std::vector<YOM_DEVICE_HOLDER>*) {});
        if (m_devices.Get() == before)
            return;
        PostMessageManagerEvent(m_source, YOM_MESSAGE_EVENT_DEVICES);
        if (YOMDeviceManagerImpl* devices = YOMGlobals().deviceManager.Get())
            devices->PostTableChanged();
        return;
    }
    case YOM_DATA_OPTIONS:
    {
        uint32_t flags = 0;
        if (!YOMDecodeOptionFlags(bytes, length, &flags))
            break;
        // Comes before SetOptions, so that a returning value is struck off the waiting list even
        // if it then changes nothing.
        if (!_TakesSettings(kind, bytes, length))
            return;
        if (settings == nullptr || !settings->SetOptions(YOMDecodeOptions(flags), this))
            return;
        // This is where a client's change reaches the registry, as clients do not store settings
        // themselves.
        if (m_bOwner)
            _SaveSettings();
        PostMessageManagerEvent(m_source, YOM_MESSAGE_EVENT_OPTIONS);
        return;
    }
    case YOM_DATA_GRID:
    {
        YOM_GRID_SETTINGS grid;
        if (!YOMDecodeGrid(bytes, length, &grid))
            break;
        if (!_TakesSettings(kind, bytes, length))
            return;
        if (settings == nullptr || !settings->SetGrid(grid, this))
            return;
        if (m_bOwner)
            _SaveGridSettings();
        PostMessageManagerEvent(m_source, YOM_MESSAGE_EVENT_GRID);
        return;
    }
    case YOM_DATA_MANAGERS:
    {
        std::vector<YOM_MANAGER_ENTRY> managers;
        if (!YOMDecodeManagers(bytes, length, &managers))
            break;
        // A true result asks for the list to be sent again. No event is posted for managers: the
        // queries read the list afresh each time.
        if (m_managers.Receive(std::move(managers), std::vector<uint8_t>(bytes, bytes + length)))
            _ChangeManagers([](std::vector<YOM_MANAGER_ENTRY>*) {});
        return;
    }
    default:
        break;
    }
    YDK_LOG(YOS_LOG_ERROR, this, L"message data of kind %d and %u bytes refused", kind, length);
}

void YOMMessageManager::OnResynced()
{
    // The owner's state has come, with this side's changes replayed on it;
    // those sent while the owner was away are not coming back.
    Guard guard(this);
    if (m_devices.Resynced())
        _ChangeDevices([](std::vector<YOM_DEVICE_HOLDER>*) {});
    if (m_managers.Resynced())
        _ChangeManagers([](std::vector<YOM_MANAGER_ENTRY>*) {});
    // The settings changed here meanwhile, which the owner's state did not
    // undo, go again: the last one sent is the one held.
    for (const int32_t kind : {YOM_DATA_OPTIONS, YOM_DATA_GRID})
    {
        auto sent = m_sentSettings.find(kind);
        // Publishes the settings now in use. The waiting list is kept, so the answer can still be
        // matched. The owner keeps no such list and sends nothing here.
        if (sent != m_sentSettings.end() && !sent->second.empty())
            _Publish(kind);
    }
}

// The message object carries only the data kinds, no events, so both conversions give null and
// report failure.
YOSBOOL YOMMessageManager::SerializeEvent(YOSEvent*, YOSData** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YOMMessageManager::DeserializeEvent(const uint8_t*, uint32_t, YOSEvent** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}
