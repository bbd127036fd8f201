// The master device's bookkeeping, apart from its objects so that each rule
// can be checked alone: the unit order of the receivers, the split of one
// feedback list between the devices, responses numbered into the one unit
// range, and the gates that let one started and one stopped event through
// for a device and for the whole set.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "YVDForms.h"

// One device as the unit order sees it.
struct YVDUnitEntry
{
    std::wstring recordName; // "0x%08X" of the device id
    uint32_t units = 0;
    bool attached = false;
    int32_t unitBase = 0; // in: the current base; out: the new one
};

// Numbers the devices in the order of the registry's record names from 0:
// an attached device takes its units, a detached one takes none. A device
// whose record is not listed keeps its base. Devices that serve one student
// are not handed in.
void YVDNumberUnits(const std::vector<std::wstring>& registryOrder, std::vector<YVDUnitEntry>* devices);

// A device as the feedback split sees it.
struct YVDFeedbackTarget
{
    bool studentDevice = false; // capability bit 30: addressed by student id
    int32_t studentId = -1;
    int32_t unitBase = 0;
    uint32_t units = 0;
};

// Each target's entries: a student device those of its student id, any other
// those whose unit lies in its range, re-based to its own numbering. A
// student device without a student id gets nothing and is listed in
// `unaddressed`.
std::vector<std::vector<YVDFeedbackForm>> YVDSplitFeedback(const std::vector<YVDFeedbackForm>& feedback,
                                                           const std::vector<YVDFeedbackTarget>& targets,
                                                           std::vector<size_t>* unaddressed);

// A response's unit in the master's range; -1 (no unit) stays.
constexpr int32_t YVDMasterUnit(int32_t deviceUnit, int32_t unitBase)
{
    return deviceUnit < 0 ? -1 : deviceUnit + unitBase;
}

// One device's hook: started and stopped alternate, starting with started.
// A stopped also passes while a start is outstanding: it ends a start the
// device refused before reporting started.
class YVDStartedGate
{
public:
    // The device took an assessment to start.
    void OnStarting() { m_bStarting = true; }
    // Whether the event passes.
    bool OnStarted();
    bool OnStopped();

private:
    bool m_bStarted = false;
    bool m_bStarting = false;
};

// The master's start map: devices it started, each with whether it has
// reported started. Keys are the devices' identities.
class YVDStartMap
{
public:
    void Add(const void* device) { m_started[device] = false; }
    bool Contains(const void* device) const { return m_started.count(device) != 0; }
    bool Empty() const { return m_started.empty(); }
    void Clear() { m_started.clear(); }
    // Whether the master posts the event: started once every device in the
    // map has reported it; stopped when the last started device stopped.
    // Events of devices outside the map pass.
    bool OnStarted(const void* device);
    bool OnStopped(const void* device);

private:
    std::map<const void*, bool> m_started;
};
