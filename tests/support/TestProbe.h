// A counted test object that records when it is released and destroyed.
#pragma once

#include <string>
#include <vector>

#include "YOSObject.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
// Records destruction order across probes.
struct ProbeLog
{
    // Names are in the order the probes were destroyed, the first one gone at the front.
    std::vector<std::string> destroyed;
};

// A YOSObject comparing by its number; the type id of a probe is its own.
class Probe final : public YOSObject
{
public:
    Probe(int value, ProbeLog* log = nullptr, std::string name = std::string())
        : m_value(value), m_log(log), m_name(std::move(name))
    {
    }
    ~Probe() override
    {
        // The log is written during destruction, so it must outlive every probe that points to it;
        // a null log records nothing.
        if (m_log != nullptr)
            m_log->destroyed.push_back(m_name);
    }
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The new count is kept in a local because m_count no longer exists after the delete.
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (YOSIsEqualId(id, IID_YOSObject) || YOSIsEqualId(id, IID_YOSInterface))
        {
            // The caller receives a reference of its own and has to release it.
            Retain();
            *out = this;
            return 1;
        }
        *out = nullptr;
        return 0;
    }
    // The copy starts with its own count of 1 and shares the log; its name gains an apostrophe, so
    // a clone of "a" is logged as "a'".
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new Probe(m_value, m_log, m_name + "'");
        return 1;
    }
    int32_t Compare(YOSObject* other) override
    {
        if (other == this)
            return 0;
        // Type ids decide first, so the cast below is reached only when the other object's id
        // equals this one's.
        const int byId = YOSCompareIds(*GetTypeId(), *other->GetTypeId());
        if (byId != 0)
            return byId;
        const int otherValue = static_cast<Probe*>(other)->m_value;
        return m_value < otherValue ? -1 : (m_value > otherValue ? 1 : 0);
    }
    const YOSIID* GetTypeId() override { return &kProbeTypeId; }

    int32_t Count() const { return m_count; }
    void SetValue(int value) { m_value = value; }

    static constexpr YOSIID kProbeTypeId = {0x7E57AB1E, 0x0001, 0x0002, {9, 9, 9, 9, 9, 9, 9, 9}};

private:
    // The creator holds the first reference: one Release without a Retain destroys the probe.
    int32_t m_count = 1;
    int m_value;
    ProbeLog* m_log;
    std::string m_name;
};
} // namespace yoreltest
