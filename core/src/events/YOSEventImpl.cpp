/*
 * Copies event records and counts references so that plain, trigger and wait events each end in
 * their own way. The record is copied when its event is made, so the poster's original may live on
 * the stack. A trigger event calls back when its count reaches 0. A wait event signals at 1
 * instead, because the poster still holds its own reference while it sits in Wait.
 */
#include "YOSEventImpl.h"

#include <new>

#include "YOSThreadSyncImpl.h"

YOSEventRecordCopy::YOSEventRecordCopy(const YOS_EVENT_RECORD* record, void* storage)
    : m_inline{}, m_pRecord(&m_inline)
{
    const size_t size = record != nullptr ? record->size : 0;
    if (size > sizeof(YOS_EVENT_RECORD))
    {
        m_bOwnBlock = storage == nullptr;
        m_pRecord = static_cast<YOS_EVENT_RECORD*>(m_bOwnBlock ? ::operator new(size) : storage);
    }
    if (size != 0)
        std::memcpy(m_pRecord, record, size);
}

YOSEventRecordCopy::~YOSEventRecordCopy()
{
    if (m_bOwnBlock)
        ::operator delete(m_pRecord);
}

YOSEventImpl* YOSEventImpl::Make(const YOS_EVENT_RECORD* record)
{
    static_assert(sizeof(YOSEventImpl) % alignof(YOS_EVENT_RECORD) == 0, "the record follows the event aligned");
    const size_t size = record != nullptr ? record->size : 0;
    // The same bound as in the record copy's constructor: only a longer record gets room behind
    // the event, and a null storage goes with a record that fits inline.
    const size_t extra = size > sizeof(YOS_EVENT_RECORD) ? size : 0;
    void* block = ::operator new(sizeof(YOSEventImpl) + extra);
    return new (block) YOSEventImpl(record, extra != 0 ? static_cast<char*>(block) + sizeof(YOSEventImpl) : nullptr);
}

YOSBOOL YOSEventImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEvent>(this, id, out);
}

int32_t YOSTriggerEventImpl::Release()
{
    const int32_t count = YOSAtomicDecrement(&m_nRefCount);
    if (count == 0)
    {
        if (m_pTrigger != nullptr)
            m_pTrigger->OnTrigger();
        delete this;
    }
    return count;
}

YOSBOOL YOSTriggerEventImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEvent>(this, id, out);
}

YOSWaitEventImpl::YOSWaitEventImpl(const YOS_EVENT_RECORD* record)
    : YOSEventRecordBase(record), m_pReleased(new YOSThreadEventImpl(0, 0))
{
}

YOSWaitEventImpl::~YOSWaitEventImpl()
{
    m_pReleased->Release();
}

int32_t YOSWaitEventImpl::Release()
{
    // Held across the wake: once the count reads 1 the waiter may return
    // and let go of the event, and with it of this thread event.
    YOSThreadEvent* released = m_pReleased;
    released->Retain();
    // With the poster's reference and two hosts' the count is 3; the hosts' releases read 2, then
    // 1, and the second one wakes the poster.
    const int32_t count = YOSAtomicDecrement(&m_nRefCount);
    if (count == 1)
        released->Set();
    else if (count == 0)
        delete this;
    released->Release();
    return count;
}

YOSBOOL YOSWaitEventImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSWaitEvent, YOSEvent>(this, id, out);
}

void YOSWaitEventImpl::Wait()
{
    // Nobody took the event, or everybody has let go of it already.
    if (__atomic_load_n(&m_nRefCount, __ATOMIC_ACQUIRE) <= 1)
        return;
    m_pReleased->Wait(0);
}
