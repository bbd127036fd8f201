#include <algorithm>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKUtils.h"
#include "YTDModel.h"
#include "yws/YWSEvents.h"

YTDDeviceManagerImpl* g_pYTDDeviceManager = nullptr;

namespace
{
std::atomic<uint64_t> g_unregistrations{0};
constexpr uint32_t kPadLimit = 100;

// Gives the removed device its end once the removal event has gone.
class RemovalTrigger final : public YOSEventTriggerCallback
{
public:
    explicit RemovalTrigger(YTDDeviceImpl* device) : m_device(device) {}
    void OnTrigger() override
    {
        YTDDeviceImpl* device = m_device;
        delete this;
        device->OnRemovalDone();
    }

private:
    YTDDeviceImpl* m_device;
};
} // namespace

uint64_t YTDUnregistrations()
{
    return g_unregistrations.load();
}

YTDDeviceManagerImpl::YTDDeviceManagerImpl(bool owner, std::unique_ptr<YTDPadOutput> output)
    : m_owner(owner), m_lock(std::make_shared<std::recursive_mutex>()),
      m_output(output != nullptr ? std::move(output) : YTDCreateSystemOutput())
{
    if (g_oEventFactory.IsNull())
        return;
    m_deviceType = g_oEventFactory->RegisterEventType(&YTD_EVENT_TYPE_DEVICE);
    m_tabletType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
    m_kitType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    // A host of its own: devices are made on device threads, which have none.
    g_oEventFactory->CreateEventHost(&m_host);
    g_oEventFactory->CreateEventListener(this, 0, &m_listener);
    if (!m_host.IsNull() && !m_listener.IsNull() && !g_oWindowSystem.IsNull() &&
        g_oWindowSystem->GetEventSource(&m_screenSource) && !m_screenSource.IsNull())
        m_host->AddSource(m_screenSource, m_listener);
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&m_commands);
    // Read at once: nothing is locked or dispatching yet.
    YOSRECT screen = {0, 0, 0, 0};
    if (m_output != nullptr && m_output->GetScreenRect(&screen))
        m_screen->Store(screen);
    _BuildButtonTable();
    if (!m_commands.IsNull())
        m_commandRegistered = m_commands->RegisterCommand(L"YTD_HANDOFF_CONTROL", this) != 0;
}

YTDDeviceManagerImpl::~YTDDeviceManagerImpl()
{
    RemoveAllDevices();
    if (m_commandRegistered && !m_commands.IsNull())
        m_commands->UnregisterCommand(L"YTD_HANDOFF_CONTROL");
    m_commands.Release();
    if (!m_screenSource.IsNull() && !m_host.IsNull())
        m_host->RemoveSource(m_screenSource, m_listener);
    m_screenSource.Release();
    m_buttons.clear();
    m_listener.Release();
    m_host.Release();
    m_source.Release();
}

int32_t YTDDeviceManagerImpl::Release()
{
    const int32_t count = m_count.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YTDDeviceManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YTDDeviceManager>(this, id, out);
}

YOSBOOL YTDDeviceManagerImpl::GetDevices(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    struct Entry
    {
        bool teacher;
        std::wstring name;
        YTDDeviceImpl* device;
    };
    std::vector<Entry> entries;
    // A client's devices are kept for lookups only.
    for (YTDDeviceImpl* device : m_devices)
        if (m_owner && !device->IsRemoving())
            entries.push_back({device->GetMode() == 1, device->Name(), device});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.teacher != b.teacher)
            return a.teacher;
        return !a.teacher && a.name < b.name;
    });
    for (const Entry& entry : entries)
        (*out)->AddTail(static_cast<YTDDevice*>(entry.device));
    return 1;
}

YOSBOOL YTDDeviceManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_source.IsNull())
        return 0;
    m_source->Retain();
    *out = m_source.Get();
    return 1;
}

YOSBOOL YTDDeviceManagerImpl::EnableDevice(uint32_t deviceId, uint8_t value)
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    if (!m_owner)
    {
        m_lastEnabledId = deviceId;
        return 1;
    }
    for (YTDDeviceImpl* device : m_devices)
        if (!device->IsRemoving() && device->GetDeviceID() == deviceId)
        {
            YDKPtr<YTDTessel> tessel;
            if (!device->QueryConnectionInterface(IID_YTDTessel, reinterpret_cast<void**>(tessel.Receive())) ||
                tessel.IsNull())
                return 0;
            return tessel->Enable(value);
        }
    return 0;
}

bool YTDDeviceManagerImpl::CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId,
                                        uint32_t width, uint32_t height, uint32_t mode, bool numbered,
                                        YTDDevice** out)
{
    *out = nullptr;
    YTDDeviceImpl* made = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        if (numbered && m_padMap.size() >= kPadLimit)
            return false;
        for (YTDDeviceImpl* device : m_devices)
            if (!device->IsRemoving() && device->GetDeviceID() == deviceId)
            {
                device->Retain();
                *out = device;
                return true;
            }
        // Made and registered under the lock: one device id never gets two
        // devices.
        made = new YTDDeviceImpl(this, m_owner, name, productId, deviceId, width, height, mode, numbered);
        _Register(made);
    }
    // Posted after the lock: a listener may call back from another thread.
    _PostManagerEvent(YTD_DEVICE_ADDED, made, nullptr);
    *out = made;
    return true;
}

void YTDDeviceManagerImpl::_Register(YTDDeviceImpl* device)
{
    if (!m_host.IsNull() && device->Source() != nullptr)
        m_host->AddSource(device->Source(), m_listener);
    if (m_owner)
    {
        if (device->IsNumbered())
        {
            uint8_t number = device->GetPadNumber();
            if (number >= YTD_PAD_NONE)
            {
                bool teacher = false;
                for (YTDDeviceImpl* other : m_devices)
                    teacher = teacher || (!other->IsRemoving() && other->GetMode() == 1);
                number = NextPadNumber(teacher);
            }
            if (number == 0)
                device->SetMode(1);
            else
            {
                device->SetPadNumber(number);
                device->SetMode(0);
            }
            const uint8_t taken = device->GetPadNumber();
            if (taken < YTD_PAD_NONE)
                m_padMap[taken] = device;
        }
        else
        {
            if (device->GetMode() == 1)
                for (YTDDeviceImpl* other : m_devices)
                    if (!other->IsRemoving() && other->GetMode() == 1)
                    {
                        if (other->IsNumbered())
                        {
                            m_padMap.erase(other->GetPadNumber());
                            other->SetMode(0);
                            const uint8_t moved = other->GetPadNumber();
                            if (moved < YTD_PAD_NONE)
                                m_padMap[moved] = other;
                        }
                        break;
                    }
            device->SetMode(device->GetMode());
        }
    }
    // Client processes keep their devices for lookups and removal only.
    m_devices.push_back(device);
    m_hasDevices.store(true);
}

uint8_t YTDDeviceManagerImpl::NextPadNumber(bool teacherExists)
{
    uint32_t start = 0;
    bool stored = true;
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, L"YTD", false);
    // A value of the wrong size reads as missing.
    if (teacherExists || (!key.IsNull() && key.GetBool(L"HasTeacher", &stored) && !stored))
        start = 1;
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    for (uint32_t number = start; number < YTD_PAD_NONE; ++number)
        if (m_padMap.find(uint8_t(number)) == m_padMap.end())
            return uint8_t(number);
    return YTD_PAD_NONE;
}

void YTDDeviceManagerImpl::RebuildPadMap()
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    m_padMap.clear();
    for (YTDDeviceImpl* device : m_devices)
        if (!device->IsRemoving() && device->IsNumbered())
        {
            const uint8_t number = device->GetPadNumber();
            if (number < YTD_PAD_NONE)
                m_padMap[number] = device;
        }
}

void YTDDeviceManagerImpl::TurnOffOthers(YTDDeviceImpl* device)
{
    if (!m_owner)
        return;
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    for (YTDDeviceImpl* other : m_devices)
        if (other != device && other->IsInteractive())
            other->SetEnabled(0, 0, 0, YTD_ENABLE_INTERACTIVE);
}

void YTDDeviceManagerImpl::UpdateReportRates()
{
    if (!m_owner)
        return;
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    std::vector<YTDDeviceImpl*> enabled;
    for (YTDDeviceImpl* device : m_devices)
        if (device->IsEnabled())
            enabled.push_back(device);
    if (enabled.empty())
        return;
    m_rate = enabled.size() == 1 ? 3 : enabled.size() <= 5 ? 2 : 1;
    for (YTDDeviceImpl* device : enabled)
    {
        YDKPtr<YTDTessel> tessel;
        if (device->QueryConnectionInterface(IID_YTDTessel, reinterpret_cast<void**>(tessel.Receive())) &&
            !tessel.IsNull() && tessel->GetDataRate() != m_rate)
            tessel->SetDataRate(m_rate);
    }
}

void YTDDeviceManagerImpl::Unregister(YTDDeviceImpl* device)
{
    if (!m_host.IsNull() && device->Source() != nullptr)
        m_host->RemoveSource(device->Source(), m_listener);
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        auto at = m_padMap.find(device->GetPadNumber());
        if (at != m_padMap.end() && at->second == device)
            m_padMap.erase(at);
        m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
        if (m_devices.empty())
            m_hasDevices.store(false);
        if (device->IsEnabled())
            device->SetEnabled(0, 0, 0, YTD_ENABLE_TEACHER);
        if (m_owner)
            ReleasePressedPointer(device);
    }
    g_unregistrations.fetch_add(1);
    _PostManagerEvent(YTD_DEVICE_REMOVED, device, new RemovalTrigger(device));
}

void YTDDeviceManagerImpl::RemoveAllDevices()
{
    // Unregistered outside the lock: removing a source waits for the event
    // host's call, which may be waiting for the lock.
    std::vector<YTDDeviceImpl*> devices;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        // One whose last holder is going (on another thread) is unregistered
        // there; the others are marked so that their last release does not
        // unregister them again.
        for (YTDDeviceImpl* device : m_devices)
            if (!device->IsRemoving())
            {
                device->MarkRemoving();
                devices.push_back(device);
            }
    }
    for (YTDDeviceImpl* device : devices)
        Unregister(device);
}

YOSBOOL YTDDeviceManagerImpl::_PostManagerEvent(uint32_t code, YTDDeviceImpl* device,
                                               YOSEventTriggerCallback* trigger)
{
    YOS_EVENT_RECORD record = {};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(m_deviceType, YTD_GROUP_MANAGER, code);
    record.sender = m_source.Get();
    record.senderAccessor = YOSEventValueAccessor;
    record.data = static_cast<YTDDevice*>(device);
    record.dataAccessor = YOSEventValueAccessor;
    return YDKPostEventRecord(m_source, &record, trigger);
}

YOSBOOL YTDDeviceManagerImpl::HandleCommand(const wchar_t* name, YOSXMLElement*)
{
    if (name == nullptr || std::wcscmp(name, L"YTD_HANDOFF_CONTROL") != 0)
        return 0;
    m_handoffToggles.fetch_add(1);
    std::lock_guard<std::mutex> guard(m_handoffLock);
    if (m_pHandoff == nullptr || !m_pHandoff->PostToggle())
    {
        // Processes that show no windows have none.
        YDK_LOG(0, static_cast<YTDDeviceManager*>(this), L"Tablet hand-off: no devices window in this process");
        return 1;
    }
    YDK_LOG(0, static_cast<YTDDeviceManager*>(this), L"Tablet hand-off window toggled");
    return 1;
}

void YTDDeviceManagerImpl::SetHandoffTarget(YTDHandoffTarget* target)
{
    std::lock_guard<std::mutex> guard(m_handoffLock);
    m_pHandoff = target;
}

// ---- factory

int32_t YTDDeviceFactoryImpl::Release()
{
    const int32_t count = m_count.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YTDDeviceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YTDDeviceFactory>(this, id, out);
}

YOSBOOL YTDDeviceFactoryImpl::CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId,
                                           uint32_t width, uint32_t height, uint32_t mode, uint32_t numbered,
                                           YTDDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return g_pYTDDeviceManager != nullptr &&
           g_pYTDDeviceManager->CreateDevice(name, productId, deviceId, width, height, mode, numbered != 0, out);
}
