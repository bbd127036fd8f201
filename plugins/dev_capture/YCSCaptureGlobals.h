// Values the whole capture device system reads, set by the module's
// initialisation and cleared at its shutdown, and the helpers that post its
// events and count its objects.
#pragma once

#include <atomic>
#include <string>

#include "YDKGlobals.h"
#include "YOSObject.h"
#include "YDKString.h"
#include "ycs/YCSDevices.h"

class YCSDeviceManagerImpl;
class YCSDeviceFactoryImpl;
class YCSPenManagerImpl;
class YCSPenFactoryImpl;

// Whether this process hosts the message bus: it drives the hardware and
// writes the device and pen records.
extern bool g_bYCSOwner;
extern uint32_t g_nYCSDeviceEventType;
extern uint32_t g_nYCSPenEventType;
extern uint32_t g_nYCSStorageEventType;
extern YCSDeviceManagerImpl* g_pYCSDeviceManager;
extern YCSDeviceFactoryImpl* g_pYCSDeviceFactory;
extern YCSPenManagerImpl* g_pYCSPenManager;
extern YCSPenFactoryImpl* g_pYCSPenFactory;

// Counts through the core's thread exchange, the way every count of this
// system changes.
int32_t YCSIncrement(int32_t* count);
int32_t YCSDecrement(int32_t* count);

// A threshold's work that must run once: true for the first caller only.
inline bool YCSClaimOnce(std::atomic<bool>& done)
{
    return !done.exchange(true);
}

// Hands out the object with one more reference; false (and null) for none.
template <class T> YOSBOOL YCSHandOut(T* object, T** out)
{
    if (out == nullptr)
        return 0;
    *out = object;
    if (object == nullptr)
        return 0;
    object->Retain();
    return 1;
}

// A counted object of one interface, deleted when its count reaches 0; the
// count changes through the thread exchange.
template <class Interface> class YCSCounted : public Interface
{
public:
    int32_t Retain() override { return YCSIncrement(&m_nRefCount); }
    int32_t Release() override
    {
        const int32_t count = YCSDecrement(&m_nRefCount);
        if (count == 0)
            delete this;
        return count;
    }

private:
    int32_t m_nRefCount = 1;
};

// The event host of the calling context (the default host), or null.
YDKPtr<YOSEventHost> YCSCurrentEventHost();

// A new list of the objects whose flags hold every bit of `required` and
// none of `excluded`, in order; `flagsOf` and `itemOf` read an object.
template <class Range, class FlagsOf, class ItemOf>
YOSBOOL YCSListMatching(const Range& objects, uint32_t required, uint32_t excluded, FlagsOf flagsOf, ItemOf itemOf,
                        YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (const auto& object : objects)
    {
        const uint32_t flags = flagsOf(object);
        if ((flags & required) == required && (flags & excluded) == 0)
            (*out)->AddTail(itemOf(object));
    }
    return 1;
}

// What a release about to leave a registered device or pen with only the
// system's three references did there.
enum class YCSLastRelease
{
    LetGo,    // nothing to remove (no manager, or the removal was claimed already)
    HandedOn, // its reference was handed on, to be let go of later
    Tried,    // it claimed the removal and asked the manager
};

// The release of a device or pen that its manager may hold (three references
// of the system's own). The release that would leave only those does the
// removal (`atLast`) while it still holds its own reference, then lets go of
// that: another holder coming and going meanwhile finds the count above the
// system's and only lets go, and nobody touches the object after giving up
// its reference. When the manager gave the removal back because the object
// was found again, and that holder has let go again by then, it is tried
// once more. Returns the count left; the caller destroys the object at 0.
template <class AtLast> int32_t YCSReleaseRegistered(int32_t* count, AtLast atLast)
{
    for (;;)
    {
        int32_t current = __atomic_load_n(count, __ATOMIC_ACQUIRE);
        if (current == 4)
        {
            const YCSLastRelease done = atLast();
            if (done == YCSLastRelease::HandedOn)
                return 3;
            if (done == YCSLastRelease::Tried)
                continue;
        }
        if (__atomic_compare_exchange_n(count, &current, current - 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return current - 1;
    }
}

// Tests only: called by a release about to claim the removal of a device or
// pen (its core), so that another holder can come and go just there.
extern std::atomic<void (*)(void* object)> g_pYCSBeforeRemovalClaim;

// The removal of a registered device or pen, claimed once by the releasing
// holder: saved in the owner process and taken out of its manager
// (`remove`, which sees the holder's own reference above the system's).
template <class Object, class Remove> YCSLastRelease YCSLeaveManager(Object* object, Remove remove)
{
    if (void (*hook)(void*) = g_pYCSBeforeRemovalClaim.load())
        hook(object);
    if (!object->ClaimRemoval())
        return YCSLastRelease::LetGo;
    if (g_bYCSOwner)
        object->Save();
    remove();
    return YCSLastRelease::Tried;
}

// A new core string of the text (empty for null); false without the factory.
YOSBOOL YCSNewString(const wchar_t* text, YOSString** out);
// The text of a key of the module's string table; empty when missing.
std::wstring YCSModuleText(const wchar_t* key);
// Whether the process's locale is "en_us": lengths are then shown in inches.
bool YCSIsUSEnglishLocale();

// A copy of an object through its Clone, as the type asked for; null when it
// cannot be made.
template <class T> YDKPtr<T> YCSCopyOf(YOSObject* object)
{
    YDKPtr<T> copy;
    YDKPtr<YOSObject> clone;
    if (object != nullptr && object->Clone(&clone) && !clone.IsNull())
        clone.QueryInterface(copy);
    return copy;
}

// The long record of an event about `object` from `source`, its id made
// from the type number and group/code.
inline YOS_EVENT_RECORD YCSObjectRecord(YOSEventSource* source, uint32_t typeNumber, uint32_t groupAndCode,
                                        void* object)
{
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YCSMakeEventId(typeNumber, groupAndCode);
    record.sender = source;
    record.senderAccessor = YOSEventValueAccessor;
    record.data = object;
    record.dataAccessor = YOSEventValueAccessor;
    return record;
}

// Posts an event of the long record (sender `source`, data `object`) with the
// id made from the type number and group/code, as a trigger event when a
// trigger is given (the trigger is then owned by the event, also when the
// post fails). Answers the post's result.
YOSBOOL YCSPostObjectEvent(YOSEventSource* source, uint32_t typeNumber, uint32_t groupAndCode, void* object,
                           YOSEventTriggerCallback* trigger = nullptr);

// Makes an event of a record the caller filled (size, id and values) and
// posts it on `source`.
YOSBOOL YCSPostRecord(YOSEventSource* source, YOS_EVENT_RECORD* record);

// The trigger of a removed event: holds one reference of the object it was
// handed and releases it when the event is done.
class YCSReleaseTrigger final : public YOSEventTriggerCallback
{
public:
    explicit YCSReleaseTrigger(YOSInterface* object) : m_pObject(object) {}
    ~YCSReleaseTrigger() override;
    void OnTrigger() override { delete this; }

private:
    YOSInterface* m_pObject;
};

// Device and pen events.
inline YOSBOOL YCSFireDeviceChangedEvent(YOSEventSource* source, YCSDevice* device, uint32_t groupAndCode)
{
    return YCSPostObjectEvent(source, g_nYCSDeviceEventType, groupAndCode, device);
}
inline YOSBOOL YCSFireDeviceAddedEvent(YOSEventSource* source, YCSDevice* device)
{
    return YCSPostObjectEvent(source, g_nYCSDeviceEventType, YCS_DEVICE_ADDED, device);
}
// Takes over one reference of the device, which the event releases.
inline YOSBOOL YCSFireDeviceRemovedEvent(YOSEventSource* source, YCSDevice* device)
{
    return YCSPostObjectEvent(source, g_nYCSDeviceEventType, YCS_DEVICE_REMOVED, device,
                              new YCSReleaseTrigger(device));
}
inline YOSBOOL YCSFirePenEvent(YOSEventSource* source, YCSPen* pen, uint32_t groupAndCode)
{
    return YCSPostObjectEvent(source, g_nYCSPenEventType, groupAndCode, pen);
}
