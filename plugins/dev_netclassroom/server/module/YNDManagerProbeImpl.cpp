/*
 * Lets tests read and steer the private tables of a device manager. YNDEnableManagerProbe gives
 * the manager class a maker function, which binds a new probe to one manager; the probe copies
 * nothing and goes to the manager at each call. Counts over the pending and device tables are
 * taken under the devices lock and the active class's values under the voter lock; the consistency
 * check needs both and takes the devices lock first. Queries about a named device go through the
 * manager's own lookup and answer -1 or false when it finds none.
 */
#include "YNDManagerProbeImpl.h"

#include <set>

#include "YNDGlobals.h"
#include "YNDNetworkSettingsDlg.h"
#include "YNDScreenShare.h"
#include "YNDTabletDeviceImpl.h"
#include "YNDTeacherCode.h"
#include "YTDNetworkDeviceManager.h"
#include "YVMManager.h"

// The manager's tables as tests read them; it is a friend of the manager.
class YNDManagerProbeImpl final : public YNDNetworkDeviceManagerProbe
{
public:
    // Keeps a reference only, so each answer is the manager's state at the time of the call, not
    // at the time the probe was made.
    explicit YNDManagerProbeImpl(YTDNetworkDeviceManager& manager) : m_manager(manager) {}

    uint32_t GetPendingCount(uint32_t kind) override;
    uint32_t GetValidatedPendingCount(uint32_t kind) override;
    void HoldRemovalJobs(bool hold) override;
    uint32_t GetClassChanges() override;
    unsigned long GetClassChangeThread() override;
    int32_t GetActiveClassId() override;
    void SetLoginClock(std::function<std::chrono::steady_clock::time_point()> clock) override;
    uint64_t GetCodeComparisons() override;
    uint32_t GetDeviceCount(uint32_t kind, bool teacher) override;
    uint32_t GetClaimCount() override;
    int32_t GetClaimedStudent(const char* deviceName) override;
    int32_t GetAppState(const char* deviceName) override;
    void CheckLoginDeadlines() override { m_manager.CheckLoginDeadlines(); }
    bool SetTabletEnabled(const char* deviceName, uint32_t set, uint32_t interactive, uint32_t collaborateState,
                          uint32_t mask) override;
    bool SetTabletModeDirectly(const char* deviceName, uint32_t enabled, uint32_t interactive) override;
    int64_t GetRefusedKeys(const char* deviceName) override;
    YOSEventListener* GetSettingsPageListener() override;
    void AcceptConnection(uint32_t kind, boost::shared_ptr<YMPConnection> connection) override;
    void SetActiveClassForTest(YVMClass* classObject) override;
    bool AreTablesConsistent() override;
    void ForgetTeacherCode() override;
    std::function<bool(float*, float*, float*, float*)> ScreenShareMonitor() override;

private:
    YTDNetworkDeviceManager& m_manager;
};

namespace
{
// The caller takes over the new probe: nothing on this side keeps a pointer to it or deletes it.
YNDNetworkDeviceManagerProbe* MakeProbe(YTDNetworkDeviceManager* manager)
{
    return new YNDManagerProbeImpl(*manager);
}
} // namespace

void YNDEnableManagerProbe()
{
    // Set on the class, not on an instance, so this can be called before any manager exists.
    YTDNetworkDeviceManager::SetProbeMaker(&MakeProbe);
}

uint32_t YNDManagerProbeImpl::GetClassChanges()
{
    std::lock_guard<std::recursive_mutex> voters(m_manager.m_voterLock);
    return m_manager.m_nClassChanges;
}

unsigned long YNDManagerProbeImpl::GetClassChangeThread()
{
    std::lock_guard<std::recursive_mutex> voters(m_manager.m_voterLock);
    return m_manager.m_nClassChangeThread;
}

int32_t YNDManagerProbeImpl::GetActiveClassId()
{
    std::lock_guard<std::recursive_mutex> voters(m_manager.m_voterLock);
    // Null test and GetID share one hold of the voter lock, so the class cannot be swapped between
    // them by a thread that takes the same lock.
    return m_manager.m_activeClass.IsNull() ? -1 : m_manager.m_activeClass->GetID();
}

uint32_t YNDManagerProbeImpl::GetPendingCount(uint32_t kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_manager.m_devicesLock);
    uint32_t count = 0;
    for (const auto& each : m_manager.m_pending)
        if (each.second.kind == kind)
            ++count;
    return count;
}

uint32_t YNDManagerProbeImpl::GetValidatedPendingCount(uint32_t kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_manager.m_devicesLock);
    uint32_t count = 0;
    // A connection counts only once its handshake is noted, so the result is at most what
    // GetPendingCount gives for the same table.
    for (const auto& each : m_manager.m_pending)
        if (each.second.kind == kind && each.second.validatedSet)
            ++count;
    return count;
}

uint32_t YNDManagerProbeImpl::GetClaimCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_manager.m_devicesLock);
    return static_cast<uint32_t>(m_manager.m_claims.size());
}

int32_t YNDManagerProbeImpl::GetClaimedStudent(const char* deviceName)
{
    YTDNetworkDevicePtr device = m_manager._FindDevice(deviceName);
    // A -1 has two causes that look alike here: no device of that name, or a device that holds no
    // student row.
    return device ? device->GetStudentID() : -1;
}

int32_t YNDManagerProbeImpl::GetAppState(const char* deviceName)
{
    YTDNetworkDevicePtr device = m_manager._FindDevice(deviceName);
    return device ? device->GetAppState() : -1;
}

bool YNDManagerProbeImpl::SetTabletEnabled(const char* deviceName, uint32_t set, uint32_t interactive,
                                           uint32_t collaborateState, uint32_t mask)
{
    YTDNetworkDevicePtr device = m_manager._FindDevice(deviceName);
    boost::shared_ptr<YNDTabletDeviceImpl> tablet = device ? device->GetTabletDevice() : nullptr;
    // A missing device, a device without a tablet and a tablet whose system object is gone all end
    // in a null pad, and so in false.
    YDKPtr<YTDDevice> pad(tablet ? tablet->GetTabletDevice() : nullptr);
    return !pad.IsNull() && pad->SetEnabled(set, interactive, collaborateState, mask) != 0;
}

bool YNDManagerProbeImpl::SetTabletModeDirectly(const char* deviceName, uint32_t enabled, uint32_t interactive)
{
    YTDNetworkDevicePtr device = m_manager._FindDevice(deviceName);
    boost::shared_ptr<YNDTabletDeviceImpl> tablet = device ? device->GetTabletDevice() : nullptr;
    if (!tablet)
        return false;
    // The collaborate state is passed as 0, so an enabled student tablet that is not interactive
    // collaborates unpaused. The result of SetEnabled is ignored: the true below says that a
    // tablet was found, not that its mode changed.
    tablet->SetEnabled(enabled, interactive, 0);
    return true;
}

int64_t YNDManagerProbeImpl::GetRefusedKeys(const char* deviceName)
{
    YTDNetworkDevicePtr device = m_manager._FindDevice(deviceName);
    boost::shared_ptr<YNDTabletDeviceImpl> tablet = device ? device->GetTabletDevice() : nullptr;
    // Widened to a signed type so that -1 stays apart from a count of zero refusals.
    return tablet ? static_cast<int64_t>(tablet->GetRefusedCount(YNDTabletDeviceImpl::kInputKey)) : -1;
}

YOSEventListener* YNDManagerProbeImpl::GetSettingsPageListener()
{
    YNDNetworkSettingsDlg* page = YNDGlobal().settingsPage;
    return page != nullptr ? page->GetListener() : nullptr;
}

void YNDManagerProbeImpl::AcceptConnection(uint32_t kind, boost::shared_ptr<YMPConnection> connection)
{
    // A default error code means success, so the manager takes the connection as a completed
    // accept.
    m_manager.OnNewConnection(kind, std::move(connection), boost::system::error_code());
}

void YNDManagerProbeImpl::SetActiveClassForTest(YVMClass* classObject)
{
    m_manager.SetActiveClass(classObject);
}

void YNDManagerProbeImpl::ForgetTeacherCode()
{
    std::lock_guard<std::recursive_mutex> lock(m_manager.m_devicesLock);
    YNDWipe(m_manager.m_teacherCode);
}

std::function<bool(float*, float*, float*, float*)> YNDManagerProbeImpl::ScreenShareMonitor()
{
    // Each call builds a new source with its own cache, and only the rectangle function is kept.
    // The returned function owns that cache, so the cache lives as long as the function does.
    return YNDScreenShare::WindowSystemSource().monitorRect;
}

bool YNDManagerProbeImpl::AreTablesConsistent()
{
    // Both locks are held to the end, so the tables compared belong to one moment. Code that takes
    // both must keep this order, devices before voters, or two threads could block each other.
    std::lock_guard<std::recursive_mutex> lock(m_manager.m_devicesLock);
    std::lock_guard<std::recursive_mutex> voters(m_manager.m_voterLock);
    std::set<int32_t> held;
    for (const auto& each : m_manager.m_devices)
    {
        const int32_t row = each.second.device ? each.second.device->GetStudentID() : -1;
        // A failed insert means that two devices hold the same student. Devices without one are
        // left out: rows 5, -1 and 7 give {5, 7}, which must then equal the claims exactly.
        if (row != -1 && !held.insert(row).second)
            return false;
    }
    if (held != m_manager.m_claims)
        return false;
    // Equal sizes plus a match for every owner prove that the maps mirror each other, so the
    // reverse walk is not needed. An owner entry 3 to 9, for example, needs the assignment 9 to 3.
    if (m_manager.m_studentOwners.size() != m_manager.m_studentAssignments.size())
        return false;
    for (const auto& owner : m_manager.m_studentOwners)
    {
        auto assigned = m_manager.m_studentAssignments.find(owner.second);
        if (assigned == m_manager.m_studentAssignments.end() || assigned->second != owner.first)
            return false;
    }
    return true;
}

void YNDManagerProbeImpl::SetLoginClock(std::function<std::chrono::steady_clock::time_point()> clock)
{
    m_manager.m_limits.SetClock(std::move(clock));
}

uint64_t YNDManagerProbeImpl::GetCodeComparisons()
{
    return m_manager.m_limits.Comparisons();
}

uint32_t YNDManagerProbeImpl::GetDeviceCount(uint32_t kind, bool teacher)
{
    std::lock_guard<std::recursive_mutex> lock(m_manager.m_devicesLock);
    uint32_t count = 0;
    for (const auto& each : m_manager.m_devices)
        if (each.second.kind == kind && each.second.teacher == teacher)
            ++count;
    return count;
}

void YNDManagerProbeImpl::HoldRemovalJobs(bool hold)
{
    // The flag is written under m_waitLock, so a thread that tests it under that lock before
    // waiting on m_holdChanged cannot miss the change.
    std::lock_guard<std::mutex> wait(m_manager.m_waitLock);
    m_manager.m_bHold = hold;
    m_manager.m_holdChanged.notify_all();
}
