/*
 * Keeps a map of the capture devices whose writing should wake the notebook, and turns a writing
 * event from one of them into a connect command. Events enter at OnCaptureEvent, which passes
 * lifetime and change events to WatchDevice and tests pen and button data for writing. WatchDevice
 * alone adds and removes entries, pairing them with Listen and Unlisten, which a subclass supplies
 * together with SendConnect. ExamineAll feeds it the manager's device list, and Clear empties the
 * map.
 */
#include "YSAWakeOnWrite.h"

#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMObjectView.h"
#include "ycs/YCSDevices.h"
#include "yis/YISManager.h"

namespace
{
// The pen flag that marks writing (a pen-down counts only with it).
constexpr uint32_t kWritingPenFlag = 0x2;
// Button values that count as writing.
constexpr uint32_t kWritingValues[] = {0, 1, 0x20000};
} // namespace

std::wstring YSAConnectCommand(uint32_t productId, uint32_t deviceId, uint32_t netId)
{
    // Each number takes ten characters, so three of them, two dashes and the terminator need 33 of
    // the 64. Product 0x12, device 0x34 and net 0 give 0X00000012-0X00000034-0X00000000.
    wchar_t numbers[64];
    std::swprintf(numbers, 64, L"0X%08X-0X%08X-0X%08X", productId, deviceId, netId);
    return std::wstring(L"\"<") + L"CONNECT=" + numbers + L">\"";
}

void YSADeviceNumbers(YCSDevice* device, uint32_t* productId, uint32_t* deviceId, uint32_t* netId)
{
    *productId = 0;
    *deviceId = 0;
    *netId = 0;
    // The zeros are already written, so a null device yields 0, 0, 0.
    if (device == nullptr)
        return;
    YDKPtr<YCSDeviceClass> owner;
    if (device->GetOwner(&owner) && !owner.IsNull())
        *productId = owner->GetProductID();
    *deviceId = device->GetDeviceID();
    *netId = device->GetNetID();
}

bool YSAIsInteractiveDevice(YCSDevice* device)
{
    YDKPtr<YISManager> interactive;
    if (device == nullptr || g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YISManager, interactive.Receive()) ||
        interactive.IsNull())
        return false;
    YDKPtr<YCSDevice> active;
    if (!interactive->GetActiveTarget(&active) || active.IsNull())
        return false;
    // The same board by its numbers, not by one id slot that boards of
    // different classes may share.
    uint32_t left[3] = {};
    uint32_t right[3] = {};
    YSADeviceNumbers(active, &left[0], &left[1], &left[2]);
    YSADeviceNumbers(device, &right[0], &right[1], &right[2]);
    return left[0] == right[0] && left[1] == right[1] && left[2] == right[2] && !YDKDeviceTreeHasFlag(device);
}

YSAWakeOnWrite::YSAWakeOnWrite(YOMSettingsManager* settings, YOMDeviceManager* devices, uint32_t captureEventType)
    : m_pSettings(settings), m_pDevices(devices), m_nCaptureType(captureEventType)
{
}

bool YSAWakeOnWrite::IsWatched(YCSDevice* device) const
{
    return m_watched.count(device) != 0;
}

void YSAWakeOnWrite::WatchDevice(YCSDevice* device, bool remove)
{
    if (device == nullptr)
        return;
    // A forced drop is decided by remove alone and asks nothing of the device or the manager.
    const bool drop = remove || !YDKIsDeviceAvailable(device, true) || m_pDevices->GetDeviceInfo(device) ||
                      IsInteractiveDevice(device);
    auto found = m_watched.find(device);
    if (drop)
    {
        if (found == m_watched.end())
            return;
        // Copied out first, since erasing the entry destroys the pointer it holds and Unlisten
        // still needs the source.
        YDKPtr<YOSEventSource> source = found->second.second;
        m_watched.erase(found);
        if (!source.IsNull())
            Unlisten(source);
        return;
    }
    // A re-examined device that is already watched ends here, so its source is not listened to
    // twice.
    if (found != m_watched.end())
        return;
    YDKPtr<YOSEventSource> source;
    device->GetEventSource(&source);
    // The entry's reference keeps the key's address from passing to another device. A device
    // without a source is entered too, and its drop then skips Unlisten.
    m_watched[device] = std::make_pair(YDKPtr<YCSDevice>(device), source);
    if (!source.IsNull())
        Listen(source);
}

void YSAWakeOnWrite::Clear()
{
    // The first entry is looked up anew each round because the drop erases it; passing true
    // guarantees that erase, without which the loop would not end.
    while (!m_watched.empty())
        WatchDevice(m_watched.begin()->first, true);
}

void YSAWakeOnWrite::ExamineAll(YCSDeviceManager* manager)
{
    YDKPtr<YOSList> devices;
    if (manager == nullptr || !manager->GetDevices(0, 0, &devices) || devices.IsNull())
        return;
    YOSInterface* element = nullptr;
    while (devices->PopHead(&element))
    {
        YDKPtr<YCSDevice> device;
        element->QueryInterface(IID_YCSDevice, device.Receive());
        element->Release();
        if (!device.IsNull())
            WatchDevice(device, false);
    }
}

void YSAWakeOnWrite::OnCaptureEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || YOSEventTypeNumber(record->id) != m_nCaptureType)
        return;
    YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(record));
    if (device == nullptr)
        return;
    const uint32_t group = YOSEventGroup(record->id);
    const uint32_t code = YOSEventCode(record->id);
    if (group == YCS_EVENT_GROUP_LIFETIME)
    {
        if (code == 0 || code == 1)
            WatchDevice(device, code == 1);
        return;
    }
    if (group == YCS_EVENT_GROUP_CHANGE)
    {
        // These codes only call for a fresh look: the call adds or drops the device according to
        // its present state.
        if (code == 0 || code == 3 || code == 5 || code == 6)
            WatchDevice(device, false);
        return;
    }
    if (group != YCS_EVENT_GROUP_DATA)
        return;
    bool writing = false;
    if (code == 0 && record->size >= sizeof(YCS_DEVICE_DATA_RECORD))
    {
        const YCS_DEVICE_DATA_RECORD* data = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(record);
        YCSPen* pen = data->penAccessor != nullptr ? static_cast<YCSPen*>(data->penAccessor(data->pen, 1)) : nullptr;
        writing = pen != nullptr && (pen->GetFlags() & kWritingPenFlag) != 0;
    }
    else if (code == 3 && record->size >= sizeof(YCS_DEVICE_BUTTON_RECORD))
    {
        const uint32_t value = reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(record)->value;
        for (uint32_t counted : kWritingValues)
            writing = writing || value == counted;
    }
    // The option is read at each writing event, so a change counts at once without watching anew.
    // The notebook's use is asked again because the entry may be older than that use.
    if (!writing || !IsWatched(device) || !m_pSettings->GetWakeOnWrite() || m_pDevices->GetDeviceInfo(device))
        return;
    uint32_t productId = 0;
    uint32_t deviceId = 0;
    uint32_t netId = 0;
    YSADeviceNumbers(device, &productId, &deviceId, &netId);
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Writing on the board 0x%08X-0x%08X-0x%08X wakes the notebook", productId,
            deviceId, netId);
    // Kept alive across the drop: the event holds no reference of its own.
    YDKPtr<YCSDevice> keep(device);
    // Dropped before the command goes out, so further writing events find the device unwatched and
    // send no second command.
    WatchDevice(device, true);
    SendConnect(YSAConnectCommand(productId, deviceId, netId));
}
