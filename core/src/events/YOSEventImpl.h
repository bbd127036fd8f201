// Event objects: plain events, trigger events and wait events. Each owns a
// heap copy of the record it was made from.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"

// The event's own copy of its record: as many bytes as the record's size
// says, in a buffer never shorter than the long form (zero-filled), so that a
// short record's data fields read as null. Records of the standard forms
// live inside the event, saving an allocation per post.
class YOSEventRecordCopy
{
public:
    // A record longer than the inline one goes into `storage` (of its size,
    // kept by the caller) when given, else into a block of its own.
    explicit YOSEventRecordCopy(const YOS_EVENT_RECORD* record, void* storage = nullptr);
    ~YOSEventRecordCopy();
    YOSEventRecordCopy(const YOSEventRecordCopy&) = delete;
    YOSEventRecordCopy& operator=(const YOSEventRecordCopy&) = delete;

    YOS_EVENT_RECORD* Get() const { return m_pRecord; }

private:
    YOS_EVENT_RECORD m_inline;
    YOS_EVENT_RECORD* m_pRecord;
    bool m_bOwnBlock = false;
};

// GetCode and GetData over the record copy, for every kind of event.
template <class Face> class YOSEventRecordBase : public Face
{
public:
    explicit YOSEventRecordBase(const YOS_EVENT_RECORD* record, void* storage = nullptr) : m_record(record, storage)
    {
    }
    YOS_EVENT_ID GetCode() override { return m_record.Get()->id; }
    YOS_EVENT_RECORD* GetData() override { return m_record.Get(); }

private:
    YOSEventRecordCopy m_record;
};

class YOSEventImpl final : public YOSEventRecordBase<YOSEvent>
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    // The event and a record longer than the inline one in one block: one
    // allocation a post, and the record on the lines after the event's.
    static YOSEventImpl* Make(const YOS_EVENT_RECORD* record);
    static void operator delete(void* block) { ::operator delete(block); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

private:
    YOSEventImpl(const YOS_EVENT_RECORD* record, void* storage) : YOSEventRecordBase(record, storage) {}
};

// Calls its trigger callback when the last reference goes, on whichever
// thread drops it (usually a host's after dispatch).
class YOSTriggerEventImpl final : public YOSEventRecordBase<YOSEvent>
{
public:
    YOSTriggerEventImpl(const YOS_EVENT_RECORD* record, YOSEventTriggerCallback* trigger)
        : YOSEventRecordBase(record), m_pTrigger(trigger)
    {
    }
    int32_t Retain() override { return YOSAtomicIncrement(&m_nRefCount); }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

private:
    int32_t m_nRefCount = 1;
    YOSEventTriggerCallback* const m_pTrigger; // not retained
};

// The thread event is made with the event, so that two hosts taking it at
// once cannot make two and lose a wake-up.
class YOSWaitEventImpl final : public YOSEventRecordBase<YOSWaitEvent>
{
public:
    explicit YOSWaitEventImpl(const YOS_EVENT_RECORD* record);
    ~YOSWaitEventImpl() override;
    int32_t Retain() override { return YOSAtomicIncrement(&m_nRefCount); }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    void Wait() override;

private:
    int32_t m_nRefCount = 1;
    YOSThreadEvent* m_pReleased; // manual reset: set once only the poster holds the event
};
