/*
 * Numbers the units of devices, divides feedback among them and decides which started and stopped
 * events go on. The two functions keep no state; the two gate classes remember earlier events and
 * take no lock themselves.
 */
#include "YVDMasterRules.h"

void YVDNumberUnits(const std::vector<std::wstring>& registryOrder, std::vector<YVDUnitEntry>* devices)
{
    int32_t next = 0;
    for (const std::wstring& name : registryOrder)
        for (YVDUnitEntry& device : *devices)
            if (device.recordName == name)
            {
                // The base is set before the units are added, so a detached device gets one too.
                // Attached 30, detached 20 and attached 10 units give the bases 0, 30 and 30.
                device.unitBase = next;
                if (device.attached)
                    next += static_cast<int32_t>(device.units);
            }
}

std::vector<std::vector<YVDFeedbackForm>> YVDSplitFeedback(const std::vector<YVDFeedbackForm>& feedback,
                                                           const std::vector<YVDFeedbackTarget>& targets,
                                                           std::vector<size_t>* unaddressed)
{
    std::vector<std::vector<YVDFeedbackForm>> split(targets.size());
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const YVDFeedbackTarget& target = targets[i];
        if (target.studentDevice)
        {
            if (target.studentId == -1)
            {
                if (unaddressed != nullptr)
                    unaddressed->push_back(i);
                continue;
            }
            for (const YVDFeedbackForm& f : feedback)
                if (f.studentId == target.studentId)
                    split[i].push_back(f);
            continue;
        }
        // 64-bit bounds: a base near the top of the range must not wrap.
        const int64_t first = target.unitBase;
        const int64_t end = first + target.units;
        // The range is half open: base 30 with 10 units takes units 30 to 39, and unit 34 goes out
        // as 4.
        for (const YVDFeedbackForm& f : feedback)
            if (f.unit >= first && f.unit < end)
            {
                split[i].push_back(f);
                split[i].back().unit = static_cast<int32_t>(f.unit - first);
            }
    }
    return split;
}

bool YVDStartedGate::OnStarted()
{
    m_bStarting = false;
    // A repeated started is dropped until OnStopped resets the gate.
    if (m_bStarted)
        return false;
    m_bStarted = true;
    return true;
}

bool YVDStartedGate::OnStopped()
{
    const bool ends = m_bStarted || m_bStarting;
    m_bStarted = false;
    m_bStarting = false;
    return ends;
}

bool YVDStartMap::OnStarted(const void* device)
{
    auto found = m_started.find(device);
    if (found == m_started.end() || found->second)
        return true;
    found->second = true;
    // With two devices in the map, the first report returns false and the second true.
    for (const auto& entry : m_started)
        if (!entry.second)
            return false;
    return true;
}

bool YVDStartMap::OnStopped(const void* device)
{
    auto found = m_started.find(device);
    if (found == m_started.end() || !found->second)
        return true;
    m_started.erase(found);
    return m_started.empty();
}
