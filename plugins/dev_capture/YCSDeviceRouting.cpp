// The pre-filter of every capture device: points are mapped into the
// device's coordinates, clipped to its shape with strokes cut at the edge,
// and shared with its children and its parent as their relationships say.
#include <atomic>
#include <cmath>
#include <cstring>

#include "YCSDeviceCoreImpl.h"

namespace ycsrouting
{
constexpr uint32_t kStroke = 0x1;
constexpr uint32_t kPassedToChild = 0x2;
constexpr uint32_t kCodeDown = 0;
constexpr uint32_t kCodeUp = 1;
constexpr uint32_t kCodeMove = 2;
constexpr uint32_t kCodeButton = 3;

inline uint32_t GroupOf(YOS_EVENT_ID id)
{
    return (id >> 8) & 0xFF;
}
inline uint32_t CodeOf(YOS_EVENT_ID id)
{
    return id & 0xFF;
}
inline void SetCode(YOS_EVENT_RECORD* record, uint32_t code)
{
    record->id = (record->id & ~0xFFu) | code;
}
inline bool Has(uint32_t relationship, uint32_t bits)
{
    return (relationship & bits) == bits;
}
class RelativeEvent;

// Spare relatives' events for reuse: a routed point makes one for every
// relative, and each is let go of on the event host's thread, so that
// freeing and allocating them cost the allocator a trip across threads for
// every point. Events come back from any thread onto a lock-free stack;
// they are taken again only under the device lock, all at once when the
// spares run out.
class RelativeEventPool
{
public:
    ~RelativeEventPool();
    // A spare event, or null; the device lock must be held.
    RelativeEvent* Take();
    // False when the pool is full (or gone): the caller deletes the event.
    bool Give(RelativeEvent* event);

private:
    static constexpr int kMostSpares = 256;
    std::atomic<RelativeEvent*> m_returned{nullptr};
    RelativeEvent* m_pSpare = nullptr; // under the device lock
    std::atomic<int> m_nPooled{0};
    std::atomic<bool> m_bGone{false};
};

RelativeEventPool g_relativeEvents;

// A relative's copy of a point or button record, held inside its event: the
// core's event keeps a record longer than the long form in a second
// allocation, and every routed point makes one such event per relative.
class RelativeEvent final : public YOSEvent
{
public:
    void Fill(const YOS_EVENT_RECORD* record, uint32_t size)
    {
        // Zero-filled past the record's size, as the core's copy is.
        std::memset(static_cast<void*>(&m_record), 0, sizeof(m_record));
        std::memcpy(&m_record, record, size);
        m_nRefCount.store(1, std::memory_order_relaxed);
    }
    int32_t Retain() override { return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t Release() override
    {
        const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0 && !g_relativeEvents.Give(this))
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEvent>(this, id, out);
    }
    YOS_EVENT_ID GetCode() override { return m_record.point.header.id; }
    YOS_EVENT_RECORD* GetData() override { return &m_record.point.header; }

    RelativeEvent* next = nullptr; // while pooled

private:
    union Record
    {
        YCS_DEVICE_DATA_RECORD point; // the longest form routed
        YCS_DEVICE_BUTTON_RECORD button;
    } m_record{};
    std::atomic<int32_t> m_nRefCount{1};
};

RelativeEventPool::~RelativeEventPool()
{
    m_bGone.store(true, std::memory_order_release);
    for (RelativeEvent* list : {m_pSpare, m_returned.exchange(nullptr, std::memory_order_acquire)})
        while (list != nullptr)
        {
            RelativeEvent* next = list->next;
            delete list;
            list = next;
        }
}

RelativeEvent* RelativeEventPool::Take()
{
    if (m_pSpare == nullptr)
        m_pSpare = m_returned.exchange(nullptr, std::memory_order_acquire);
    RelativeEvent* event = m_pSpare;
    if (event == nullptr)
        return nullptr;
    m_pSpare = event->next;
    m_nPooled.fetch_sub(1, std::memory_order_relaxed);
    return event;
}

bool RelativeEventPool::Give(RelativeEvent* event)
{
    if (m_bGone.load(std::memory_order_acquire))
        return false;
    if (m_nPooled.fetch_add(1, std::memory_order_relaxed) >= kMostSpares)
    {
        m_nPooled.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    // Pushing alone never meets a node taken and given back meanwhile: the
    // taker empties the whole stack at once.
    RelativeEvent* head = m_returned.load(std::memory_order_relaxed);
    do
        event->next = head;
    while (!m_returned.compare_exchange_weak(head, event, std::memory_order_release, std::memory_order_relaxed));
    return true;
}
} // namespace ycsrouting

std::vector<YCSDeviceCoreImpl*> YCSDeviceCoreImpl::_ChildrenLinkedDown(void* about, uint32_t kind) const
{
    // Children may go while their pre-filters run, so the caller walks a
    // copy; most points have no such child and make none.
    std::vector<YCSDeviceCoreImpl*> linked;
    for (YCSDeviceCoreImpl* child : m_children)
        if (child->m_pDevice != about && ycsrouting::Has(child->m_nRelationship, YCS_RELATION_DOWNWARD | kind))
            linked.push_back(child);
    return linked;
}

YOSBOOL YCSDeviceCoreImpl::FilterEvent(YOSEvent* event)
{
    if (!g_bYCSOwner || event == nullptr)
        return 1;
    YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || YOSEventTypeNumber(record->id) != g_nYCSDeviceEventType)
        return 1;
    using namespace ycsrouting;
    const uint32_t group = GroupOf(record->id);
    const uint32_t code = CodeOf(record->id);
    YCSDeviceLockScope lock(m_oLock);
    if (group == YCS_EVENT_GROUP_DATA && code <= kCodeMove)
        return _RoutePoint(record);
    if (group == YCS_EVENT_GROUP_DATA && code == kCodeButton)
        return _RouteButton(record);
    if (group == YCS_EVENT_GROUP_CHANGE)
        return _RouteProperty(record);
    return 1;
}

YOSBOOL YCSDeviceCoreImpl::_PostToRelative(YCSDeviceCoreImpl* relative, const YOS_EVENT_RECORD* record,
                                           uint32_t size)
{
    YOSEventSource* const source = relative->m_oEventSource.Get();
    if (source == nullptr || g_oEventFactory.IsNull() || size > sizeof(YCS_DEVICE_DATA_RECORD))
        return 0;
    // Spares are taken under the device lock only.
    ycsrouting::RelativeEvent* made = !m_oLock.IsNull() && YCSDeviceLockScope::IsHeld()
                                          ? ycsrouting::g_relativeEvents.Take()
                                          : nullptr;
    if (made == nullptr)
        made = new ycsrouting::RelativeEvent();
    made->Fill(record, size);
    YDKPtr<YOSEvent> event;
    event.Attach(made);
    YOS_EVENT_RECORD* header = event->GetData();
    header->size = size;
    header->sender = source;
    header->senderAccessor = YOSEventValueAccessor;
    header->data = m_pDevice;
    header->dataAccessor = YOSEventValueAccessor;
    return source->Post(event);
}

YOSBOOL YCSDeviceCoreImpl::_RoutePoint(YOS_EVENT_RECORD* header)
{
    using namespace ycsrouting;
    // A record too short for a point is not read.
    if (header->size < sizeof(YCS_DEVICE_DATA_RECORD))
        return 0;
    YCS_DEVICE_DATA_RECORD* record = reinterpret_cast<YCS_DEVICE_DATA_RECORD*>(header);
    void* const about = YOSEventData(header);
    const bool fromParent = m_pParent != nullptr && about == m_pParent->m_pDevice;
    if (fromParent && !Has(m_nRelationship, YCS_RELATION_DOWNWARD | YCS_RELATION_POINTS))
        return 0;
    header->data = m_pDevice;
    header->dataAccessor = YOSEventValueAccessor;
    const StrokeState stored = m_stroke;

    YOSPOINT point = {record->x, record->y};
    if (!m_oMapping.IsNull())
        m_oMapping->TransformPoint(point);
    if (fromParent && !m_oPlacement.IsNull() && (m_nRelationship & YCS_RELATION_DOWNWARD) != 0)
        m_oPlacement->InverseTransformPoint(point);
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return 0;
    record->x = point.x;
    record->y = point.y;

    const bool inside = (GetFlags() & YCS_DEVICE_UNCLIPPED) != 0 ||
                        (!m_oShape.IsNull() && m_oShape->ContainsPoint(point.x, point.y));
    if (!inside && stored.state == 0)
        return 0;

    uint32_t code = CodeOf(header->id);
    uint32_t flags = inside ? kStroke : 0;
    // A child not linked downward for points would refuse the copy in its
    // own pre-filter: no event is made for it.
    for (YCSDeviceCoreImpl* child : _ChildrenLinkedDown(about, YCS_RELATION_POINTS))
    {
        if ((_PostToRelative(child, header, sizeof(YCS_DEVICE_DATA_RECORD)) & 0xFF) == 0)
            continue;
        if (code != kCodeUp)
            flags |= kPassedToChild;
        if ((child->m_nRelationship & YCS_RELATION_EXCLUSIVE) != 0)
            flags &= ~kStroke;
    }

    if ((flags & kStroke) != 0)
    {
        if (code == kCodeUp)
            flags &= ~kStroke;
        else if (code == kCodeMove && (stored.state & kStroke) == 0)
            code = kCodeDown;
        SetCode(header, code);
        m_stroke = {flags, point.x, point.y};
    }
    else if ((stored.state & kStroke) != 0)
    {
        code = kCodeUp;
        SetCode(header, code);
        record->x = stored.x;
        record->y = stored.y;
        m_stroke = {flags, stored.x, stored.y};
    }
    else
    {
        m_stroke = {flags, point.x, point.y};
        return 0;
    }

    if ((m_nRelationship & YCS_RELATION_POINTS) != 0 && (m_nRelationship & YCS_RELATION_DOWNWARD) == 0 &&
        m_pParent != nullptr && !fromParent)
    {
        YCS_DEVICE_DATA_RECORD up = *record;
        YOSPOINT placed = {record->x, record->y};
        if (!m_oPlacement.IsNull())
            m_oPlacement->TransformPoint(placed);
        up.x = placed.x;
        up.y = placed.y;
        _PostToRelative(m_pParent, &up.header, sizeof(up));
    }
    return 1;
}

YOSBOOL YCSDeviceCoreImpl::_RouteButton(YOS_EVENT_RECORD* header)
{
    using namespace ycsrouting;
    if (header->size < sizeof(YCS_DEVICE_BUTTON_RECORD))
        return 0;
    void* const about = YOSEventData(header);
    const bool fromParent = m_pParent != nullptr && about == m_pParent->m_pDevice;
    if (fromParent && !Has(m_nRelationship, YCS_RELATION_DOWNWARD | YCS_RELATION_BUTTONS))
        return 0;
    header->data = m_pDevice;
    header->dataAccessor = YOSEventValueAccessor;
    for (YCSDeviceCoreImpl* child : _ChildrenLinkedDown(about, YCS_RELATION_BUTTONS))
        _PostToRelative(child, header, sizeof(YCS_DEVICE_BUTTON_RECORD));
    if ((m_nRelationship & YCS_RELATION_BUTTONS) != 0 && (m_nRelationship & YCS_RELATION_DOWNWARD) == 0 &&
        m_pParent != nullptr && !fromParent)
        _PostToRelative(m_pParent, header, sizeof(YCS_DEVICE_BUTTON_RECORD));
    return 1;
}

YOSBOOL YCSDeviceCoreImpl::_RouteProperty(YOS_EVENT_RECORD* header)
{
    if (header->size < YOS_EVENT_RECORD_LONG_SIZE)
        return 1;
    const bool fromParent = m_pParent != nullptr && YOSEventData(header) == m_pParent->m_pDevice;
    if (fromParent && (m_nRelationship & YCS_RELATION_DOWNWARD) == 0)
        return 0;
    header->data = m_pDevice;
    header->dataAccessor = YOSEventValueAccessor;
    return 1;
}
