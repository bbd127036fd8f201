// One day of a class with the sessions held on it, in the order added and
// each once. Only year, month and day of the date count. Reference counted
// (the count starts at 1).
#pragma once

#include <atomic>
#include <vector>

#include "YDKPtr.h"
#include "YVMManager.h"

class YSADateData final : public YOSInterface
{
public:
    YSADateData(const YOS_SYSTEM_TIME& date, YVMSession* firstSession);
    YSADateData(const YSADateData&) = delete;
    YSADateData& operator=(const YSADateData&) = delete;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    const YOS_SYSTEM_TIME& GetDate() const { return m_tDate; }
    // A session whose id is already held is not added again.
    void AddSession(YVMSession* session);
    bool RemoveSession(YVMSession* session);
    const std::vector<YDKPtr<YVMSession>>& GetSessions() const { return m_oSessions; }
    size_t GetSessionCount() const { return m_oSessions.size(); }
    // 1 when this day is earlier than the date, -1 when later, 0 on the same day.
    int32_t CompareDate(const YOS_SYSTEM_TIME& date) const;

private:
    ~YSADateData() override = default;

    std::atomic<int32_t> m_nRefCount{1};
    YOS_SYSTEM_TIME m_tDate{};
    std::vector<YDKPtr<YVMSession>> m_oSessions;
};
