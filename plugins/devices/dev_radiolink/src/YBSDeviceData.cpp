#include "YBSDeviceData.h"

#include "YBSClock.h"
#include "YBSFirmware.h"
#include "YBSMessage.h"
#include "YDKGlobals.h"

namespace
{
// Every this many polls one poll is logged.
constexpr uint32_t kPollLogInterval = 300;
// The last sequence number before the first frame: no frame repeats it.
constexpr uint16_t kNoSequence = 0xFFFF;
} // namespace

YBSDeviceData::YBSDeviceData(uint32_t productId, uint32_t deviceId, YBSClock* clock)
    : m_productId(productId),
      m_deviceId(deviceId),
      m_clock(clock != nullptr ? clock : YBSGetSystemClock()),
      m_address(0),
      m_state(DEVICE_STATE_UNBOUND),
      m_stateTime(m_clock->GetTickCount()),
      m_disconnect(false),
      m_lastPollTime(m_stateTime),
      m_pollCount(0),
      m_pollTimeout(YBS_DEFAULT_POLL_TIMEOUT),
      m_wakeTimeout(YBS_DEFAULT_WAKE_TIMEOUT),
      m_responseTimeout(YBS_DEFAULT_RESPONSE_TIMEOUT),
      m_lastSequence(kNoSequence),
      m_options(YBS_OPTION_DROP_REPEATS),
      m_upgradeInProgress(false),
      m_upgradeCount(0)
{
}

YBSDeviceData::~YBSDeviceData() = default;

YOSBOOL YBSDeviceData::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

void YBSDeviceData::SetAddress(uint16_t address)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_address = address;
}

uint16_t YBSDeviceData::GetAddress()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_address;
}

void YBSDeviceData::SetState(uint32_t state)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_state == DEVICE_STATE_DEFECTIVE)
        return;
    if (state == DEVICE_STATE_RUNNING)
        m_upgradeCount = 0;
    else if (state == DEVICE_STATE_UPGRADE_ENDED && ++m_upgradeCount > YBS_MAX_UPGRADES)
        state = DEVICE_STATE_DEFECTIVE;
    m_state = state;
    m_stateTime = m_clock->GetTickCount();
}

uint32_t YBSDeviceData::GetState()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_state;
}

void YBSDeviceData::BindDevice(uint16_t address)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SetAddress(address);
    SetState(DEVICE_STATE_BIND_ACCEPTED);
}

void YBSDeviceData::SetTimeouts(uint32_t poll, uint32_t wake, uint32_t response)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_pollTimeout = poll != 0 ? poll : YBS_DEFAULT_POLL_TIMEOUT;
    m_wakeTimeout = wake != 0 ? wake : YBS_DEFAULT_WAKE_TIMEOUT;
    m_responseTimeout = response != 0 ? response : YBS_DEFAULT_RESPONSE_TIMEOUT;
}

void YBSDeviceData::GetTimeouts(uint32_t* poll, uint32_t* wake, uint32_t* response)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (poll != nullptr)
        *poll = m_pollTimeout;
    if (wake != nullptr)
        *wake = m_wakeTimeout;
    if (response != nullptr)
        *response = m_responseTimeout;
}

void YBSDeviceData::ModifyReadWriteOptions(uint32_t set, uint32_t clear)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (set == 1 || clear == 1)
        YDK_LOG(YOS_LOG_ERROR, this, L"Checking for same read message is no longer supported");
    m_options = (m_options | set) & ~clear;
}

uint32_t YBSDeviceData::GetOptions()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_options;
}

void YBSDeviceData::SetUpgradeInProgress(bool inProgress)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_upgradeInProgress = inProgress;
    if (!inProgress)
        SetState(DEVICE_STATE_UPGRADE_ENDED);
}

bool YBSDeviceData::IsUpgradeInProgress()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_upgradeInProgress;
}

void YBSDeviceData::SetDisconnect()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_disconnect = true;
}

bool YBSDeviceData::IsDisconnected()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_disconnect;
}

void YBSDeviceData::SetPoll()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_pollCount++ % kPollLogInterval == 0)
        YDK_LOG(YOS_LOG_TRACE, this, L"Poll Received from ProductID:%08X, DeviceID:%08X, Addr:%X, Options:%X",
                m_productId, m_deviceId, static_cast<unsigned>(m_address), m_options);
    m_lastPollTime = m_clock->GetTickCount();
}

uint32_t YBSDeviceData::GetPollCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pollCount;
}

int32_t YBSDeviceData::GetBindAction(bool targeted)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int32_t action = YBS_BIND_IGNORE;
    switch (m_state)
    {
    case DEVICE_STATE_UNBOUND:
    case DEVICE_STATE_BIND_PENDING:
        if (targeted)
            action = YBS_BIND_ACCEPT;
        else
        {
            SetState(DEVICE_STATE_BIND_PENDING);
            action = YBS_BIND_ASK_USER;
        }
        break;
    case DEVICE_STATE_BIND_APPROVED:
        action = YBS_BIND_ACCEPT;
        break;
    case DEVICE_STATE_RUNNING:
    case DEVICE_STATE_BOUND:
        action = YBS_BIND_REMOVE;
        break;
    case DEVICE_STATE_UNBINDING:
    case DEVICE_STATE_UPGRADE_ENDED:
        SetState(DEVICE_STATE_UNBOUND);
        action = YBS_BIND_ACCEPT;
        break;
    default:
        break;
    }
    SetPoll();
    return action;
}

bool YBSDeviceData::IsMessageValid(const uint8_t* frame)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SetPoll();
    const uint8_t group = frame[YBS_FRAME_GROUP];
    if (m_state == DEVICE_STATE_DEFECTIVE)
    {
        YDK_LOG(YOS_LOG_ERROR, this,
                L"Message dropped for Defective ProductID:%X, DeviceID:%X, Src Addr:%X CmdGrp:%X MsgID:%X",
                m_productId, m_deviceId, static_cast<unsigned>(YBSGetU16(frame + YBS_FRAME_SOURCE)),
                static_cast<unsigned>(group), static_cast<unsigned>(frame[YBS_FRAME_IDENTIFIER]));
        return false;
    }
    if (group == YBS_GROUP_HUB)
        return true;
    const uint16_t previous = m_lastSequence;
    m_lastSequence = frame[YBS_FRAME_SEQUENCE];
    return !((m_options & YBS_OPTION_DROP_REPEATS) != 0 && m_lastSequence == previous);
}

int32_t YBSDeviceData::GetAction()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const uint32_t now = m_clock->GetTickCount();
    if (now - m_lastPollTime > m_pollTimeout || (m_disconnect && (m_state & 0xF000) != 0))
    {
        YDK_LOG(YOS_LOG_ERROR, this,
                L"Disconnect Device ProductID:%X, DeviceID:%X, Addr:%X, CurrentTime:%d, LastPollTime:%d, "
                L"PollTimeOut:%d, Disconnect:%d, DeviceState:%X",
                m_productId, m_deviceId, static_cast<unsigned>(m_address), static_cast<int>(now),
                static_cast<int>(m_lastPollTime), static_cast<int>(m_pollTimeout), m_disconnect ? 1 : 0, m_state);
        return YBS_ACTION_DISCONNECT;
    }
    if (now - m_stateTime <= YBS_STATE_PERIOD)
        return YBS_ACTION_NONE;
    int32_t action = YBS_ACTION_NONE;
    switch (m_state)
    {
    case DEVICE_STATE_BIND_ACCEPTED:
        m_state = DEVICE_STATE_UNBOUND;
        break;
    case DEVICE_STATE_NEEDS_WIRED_UPGRADE:
        action = YBS_ACTION_WIRED_UPGRADE;
        break;
    case DEVICE_STATE_WAITING_FOR_UPGRADE:
        action = YBS_ACTION_RETRY_UPGRADE;
        break;
    case DEVICE_STATE_DEFECTIVE:
        action = YBS_ACTION_DEFECTIVE;
        break;
    default:
        break;
    }
    m_stateTime = now;
    return action;
}

void YBSDeviceData::LoadFirmware(const std::vector<uint32_t>& versions)
{
    for (uint32_t i = 0; i < versions.size(); ++i)
    {
        // Handed straight to the map: a counted pointer let go here makes
        // GCC's optimiser take its release for this record's own destructor
        // and warn about bounds that code never reaches.
        YBSFirmware* firmware = new YBSFirmware(i);
        firmware->LoadWithFallback(m_productId, versions[i]);
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_firmware[i].Attach(firmware);
    }
}

bool YBSDeviceData::GetFirmware(uint32_t index, YBSFirmware** out)
{
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = m_firmware.find(index);
    if (found == m_firmware.end() || found->second.IsNull())
        return false;
    *out = found->second.Get();
    (*out)->Retain();
    return true;
}
