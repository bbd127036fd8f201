/*
 * Holds each connection id at most once and announces every successful change through an event
 * caster made in the constructor. AddConnection and RemoveConnection change the list first and
 * then call _Cast with the lock still held, so events follow the order of the changes. The lock is
 * recursive, so a listener may call back into the manager on the same thread. Without a caster the
 * listener methods return false, while the list still works.
 */
#include "YBSConnectionManagerImpl.h"

#include <algorithm>

#include "YDKGlobals.h"
#include "YDKObject.h"

YBSConnectionManagerImpl::YBSConnectionManagerImpl(uint32_t eventType) : m_nEventType(eventType)
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventCasterControl(&m_caster);
}

YOSBOOL YBSConnectionManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSConnectionManager, YOSEventCaster>(this, id, out);
}

YOSBOOL YBSConnectionManagerImpl::AddListener(YOSEventListener* listener)
{
    return !m_caster.IsNull() && m_caster->AddListener(listener);
}

YOSBOOL YBSConnectionManagerImpl::RemoveListener(YOSEventListener* listener)
{
    return !m_caster.IsNull() && m_caster->RemoveListener(listener);
}

YOSBOOL YBSConnectionManagerImpl::HasListener(YOSEventListener* listener)
{
    return !m_caster.IsNull() && m_caster->HasListener(listener);
}

YOSBOOL YBSConnectionManagerImpl::GetConnections(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    // Locked only for the copying: the caller gets a snapshot that later changes do not touch.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (uint32_t id : m_ids)
    {
        YDKPtr<YDKObject<uint32_t>> box;
        box.Attach(new YDKObject<uint32_t>(id));
        (*out)->AddTail(box);
    }
    return 1;
}

YOSBOOL YBSConnectionManagerImpl::AddConnection(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Ids are not counted: with 7 listed, a second AddConnection(7) returns false and casts
    // nothing, and one RemoveConnection(7) takes it off.
    if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end())
        return 0;
    m_ids.push_back(id);
    _Cast(YBS_CONNECTION_ADDED, id);
    return 1;
}

YOSBOOL YBSConnectionManagerImpl::RemoveConnection(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end())
        return 0;
    m_ids.erase(it);
    _Cast(YBS_CONNECTION_REMOVED, id);
    return 1;
}

void YBSConnectionManagerImpl::_Cast(uint32_t code, uint32_t id)
{
    // The list change stands even when no event can be cast.
    if (m_caster.IsNull() || g_oEventFactory.IsNull())
        return;
    YBS_CONNECTION_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YOSMakeEventId(m_nEventType, 0, code);
    // The id itself travels in the pointer field, so id 7 becomes the pointer value 7, which must
    // never be dereferenced.
    record.data = reinterpret_cast<void*>(uintptr_t(id));
    record.dataAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&record, &event) && !event.IsNull())
        m_caster->Cast(event);
}
