/*
 * Keeps the sessions of one day, told apart by id, and compares that day with another date. It
 * also holds the one dialogs object that the panels look up when an item is clicked. The two share
 * no state.
 */
#include "YSADateData.h"

#include <algorithm>

#include "YSAPanelDialogs.h"

namespace
{
// Kept as a plain pointer without a reference, so whoever sets it must clear it before the object
// goes. Null means no dialogs were set.
YSAPanelDialogs* g_pPanelDialogs = nullptr;
}

void YSASetPanelDialogs(YSAPanelDialogs* dialogs)
{
    g_pPanelDialogs = dialogs;
}

YSAPanelDialogs* YSAGetPanelDialogs()
{
    return g_pPanelDialogs;
}

YSADateData::YSADateData(const YOS_SYSTEM_TIME& date, YVMSession* firstSession) : m_tDate(date)
{
    AddSession(firstSession);
}

int32_t YSADateData::Retain()
{
    return ++m_nRefCount;
}

int32_t YSADateData::Release()
{
    // The new count is kept in a local because the member is gone after the delete.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YSADateData::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

void YSADateData::AddSession(YVMSession* session)
{
    if (session == nullptr)
        return;
    const int32_t id = session->GetID();
    if (std::none_of(m_oSessions.begin(), m_oSessions.end(),
                     [&](const YDKPtr<YVMSession>& held) { return held->GetID() == id; }))
        m_oSessions.emplace_back(session);
}

bool YSADateData::RemoveSession(YVMSession* session)
{
    if (session == nullptr)
        return false;
    const int32_t id = session->GetID();
    const auto found = std::find_if(m_oSessions.begin(), m_oSessions.end(),
                                    [&](const YDKPtr<YVMSession>& held) { return held->GetID() == id; });
    if (found == m_oSessions.end())
        return false;
    m_oSessions.erase(found);
    return true;
}

int32_t YSADateData::CompareDate(const YOS_SYSTEM_TIME& date) const
{
    // Arguments run held day first: the 3rd against the 5th of one month gives 1, earlier.
    const auto order = [](int a, int b) { return a < b ? 1 : (a > b ? -1 : 0); };
    if (int32_t c = order(m_tDate.year, date.year); c != 0)
        return c;
    if (int32_t c = order(m_tDate.month, date.month); c != 0)
        return c;
    return order(m_tDate.day, date.day);
}
