/*
 * Runs the vote devices of a process and mirrors them to other processes. The manager creates,
 * lists and numbers devices; an owner device drives its transport, while a client's proxy
 * publishes requests to the owner through a message object. The master listens to the devices'
 * event sources and presents them as one device. A link stands between a device and its callbacks,
 * so these can outlast the device. Where locks nest, the master's comes before a device's and a
 * device's before the manager's, so the manager lets go of its own before it calls into devices.
 */
#include "YVDDeviceModel.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"
#include "YVDConvert.h"
#include "YVDEventPosters.h"
#include "YVDValues.h"

// Assigned in CreateServices before the manager exists, because posting and filtering vote events
// both depend on it.
uint32_t g_nYVDEventType = 0;
YVDDeviceManagerImpl* g_pYVDDeviceManager = nullptr;

namespace
{
// Raised before the removal event is posted, so a removal whose event could not be made is counted
// too.
std::atomic<uint64_t> g_removalsPosted{0};
// Raised at the start of the device's constructor and lowered at the end of its destructor, so a
// device still being torn down counts as live.
std::atomic<int64_t> g_liveDevices{0};

// Message object values of a device.
constexpr int32_t kAttached = 0;
// Assessment, stop and feedback travel from a proxy to the owner, the attached flag and unit base
// from the owner to the proxies, and the student id both ways. GetData and ApplyData must keep to
// the same split.
constexpr int32_t kAssessment = 1;
constexpr int32_t kStop = 2;
constexpr int32_t kFeedback = 3;
constexpr int32_t kUnitBase = 4;
constexpr int32_t kStudentId = 5;
// The constructor passes this array with a literal count of 6, which has to follow its length.
constexpr int32_t kDeviceKinds[] = {kAttached, kAssessment, kStop, kFeedback, kUnitBase, kStudentId};
// The manager's device list.
constexpr int32_t kDeviceList = 0;

constexpr uint32_t kCapsStudent = YVD_CAPS_STUDENT_DEVICE;
constexpr uint32_t kCapsEntry = YVD_CAPS_ENTRY_QUESTIONS;

// Holds one folder per device id. NumberUnits walks these folders, so their order decides the
// order of the unit ranges.
const wchar_t* const kRecordFolder = L"YVD\\VoteDevice\\Simple";

// Eight upper-case hex digits, padded: 26 gives 0x0000001A. The name serves both as registry
// folder and as part of the message object's name, so a changed format would lose stored records
// and part a proxy from its owner.
std::wstring RecordNameOf(uint32_t deviceId)
{
    wchar_t name[16];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"0x%08X", deviceId);
    return name;
}

// Success with a null object counts as a failure, so callers can rely on `out` after a true
// result.
bool MakeData(const void* bytes, size_t size, YOSData** out)
{
    return !g_oObjectFactory.IsNull() &&
           g_oObjectFactory->CreateData(bytes, static_cast<uint32_t>(size), 0, out) && *out != nullptr;
}

// Takes exactly four bytes, least significant first, whatever the machine's own byte order: FE FF
// FF FF reads as -2.
bool ReadI32(const uint8_t* bytes, uint32_t length, int32_t* value)
{
    if (bytes == nullptr || length != 4)
        return false;
    uint32_t v = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    *value = int32_t(v);
    return true;
}

// The counterpart of ReadI32: 258 is written as 02 01 00 00.
bool MakeI32(int32_t value, YOSData** out)
{
    const uint32_t v = uint32_t(value);
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return MakeData(bytes, sizeof(bytes), out);
}

// Gives the removed device its end once the removal event has gone.
class RemovalTrigger final : public YOSEventTriggerCallback
{
public:
    explicit RemovalTrigger(YVDDeviceImpl* device) : m_device(device) {}
    void OnTrigger() override
    {
        // Copied to a local because `delete this` ends the member; the trigger is gone before the
        // device may delete itself.
        YVDDeviceImpl* device = m_device;
        delete this;
        device->OnRemovalDone();
    }

private:
    YVDDeviceImpl* m_device;
};

bool IsVoteEvent(YOSEvent* event)
{
    return event != nullptr && YOSEventTypeNumber(event->GetCode()) == g_nYVDEventType;
}
} // namespace

uint64_t YVDRemovalsPosted()
{
    return g_removalsPosted.load();
}
int64_t YVDLiveDevices()
{
    return g_liveDevices.load();
}

// ---- link

namespace
{
// The links whose calls this thread is inside, innermost last.
thread_local std::vector<const YVDDeviceLink*> t_calls;
} // namespace

// Pins the link's device for one call. The constructor counts the call in under the link's lock,
// and Detach waits for that count to fall, so the device cannot be destroyed by another thread
// while it is in use here. The per-thread stack lets Detach tell its own thread's calls from those
// of others.
class YVDDeviceLink::Call
{
public:
    explicit Call(YVDDeviceLink* link) : m_link(link)
    {
        std::lock_guard<std::mutex> guard(m_link->m_lock);
        device = m_link->m_device;
        // A call that finds no device is not counted; the destructor tests the same member, which
        // keeps count and stack balanced.
        if (device == nullptr)
            return;
        ++m_link->m_calls;
        t_calls.push_back(m_link);
    }
    ~Call()
    {
        if (device == nullptr)
            return;
        // The last entry is this call's, since Call objects are locals and end in the reverse
        // order of their making.
        t_calls.pop_back();
        std::lock_guard<std::mutex> guard(m_link->m_lock);
        --m_link->m_calls;
        m_link->m_left.notify_all();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    YVDDeviceImpl* device = nullptr;

private:
    YVDDeviceLink* m_link;
};

// Cuts the link and returns once other threads have left the device. With this thread inside one
// call and another thread inside a second, m_calls is 2 and own is 1, so the wait ends when the
// other thread leaves. Waiting for 0 would hang a device that is deleted from inside its own
// callback.
void YVDDeviceLink::Detach()
{
    // Calls of this very thread (a device that ends inside one) are not
    // waited for.
    const int own = int(std::count(t_calls.begin(), t_calls.end(), this));
    std::unique_lock<std::mutex> guard(m_lock);
    // Cleared before the wait, so no new call can enter and the count can only fall.
    m_device = nullptr;
    m_left.wait(guard, [&] { return m_calls <= own; });
}

YOSBOOL YVDDeviceLink::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventHook>(this, id, out);
}

// Filters the started and stopped events of the assessment group through the gate; other events
// get 1. It needs neither the device nor the link's main lock, so it keeps working on a source
// that outlives the device.
YOSBOOL YVDDeviceLink::HookEvent(YOSEvent* event)
{
    if (!IsVoteEvent(event) || YOSEventGroup(event->GetCode()) != YVD_GROUP_ASSESSMENT)
        return 1;
    std::lock_guard<std::mutex> guard(m_gateLock);
    switch (YOSEventCode(event->GetCode()))
    {
    case YVD_CODE_STARTED:
        return m_gate.OnStarted() ? 1 : 0;
    case YVD_CODE_STOPPED:
        return m_gate.OnStopped() ? 1 : 0;
    default:
        return 1;
    }
}

// Data that arrives after Detach is dropped silently.
void YVDDeviceLink::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    Call call(this);
    if (call.device != nullptr)
        call.device->ApplyData(kind, bytes, length);
}

// A detached link answers as if there were no data: the output is cleared and 0 returned. The
// event conversions below do the same.
YOSBOOL YVDDeviceLink::GetData(int32_t kind, YOSData** out)
{
    Call call(this);
    if (call.device != nullptr)
        return call.device->GetData(kind, out);
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

void YVDDeviceLink::OnResynced()
{
    Call call(this);
    if (call.device != nullptr)
        call.device->OnResynced();
}

YOSBOOL YVDDeviceLink::SerializeEvent(YOSEvent* event, YOSData** out)
{
    Call call(this);
    if (call.device != nullptr)
        return call.device->SerializeEvent(event, out);
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YVDDeviceLink::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    Call call(this);
    if (call.device != nullptr)
        return call.device->DeserializeEvent(bytes, length, out);
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

// ---- device

// The device's lock: its message object's, whose outermost release
// publishes the values marked meanwhile.
class YVDDeviceImpl::Lock
{
public:
    // The lock taken is the one let go: a publication may call in on the
    // message object's thread before the constructor has the object.
    explicit Lock(YVDDeviceImpl* device) : m_device(device), m_bus(device->m_busLock.load(std::memory_order_acquire))
    {
        if (m_bus != nullptr)
            m_bus->Lock();
        else
            m_device->m_fallback.lock();
    }
    // Letting go can publish marked values, which calls GetData, so the device's fields must fit
    // together by the time the scope closes.
    ~Lock()
    {
        if (m_bus != nullptr)
            m_bus->Unlock();
        else
            m_device->m_fallback.unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    YVDDeviceImpl* m_device;
    YOSMessageObject* const m_bus;
};

YVDDeviceImpl::YVDDeviceImpl(YVDDeviceManagerImpl* manager, bool owner, const wchar_t* name, uint32_t productId,
                             uint32_t deviceId, const YVD_DEVICE_CAPS* caps)
    : m_manager(manager), m_owner(owner), m_productId(productId), m_deviceId(deviceId),
      m_recordName(RecordNameOf(deviceId)), m_name(name != nullptr ? name : L"")
{
    g_liveDevices.fetch_add(1);
    // A proxy made from the device list comes without capabilities; _LoadRecord then takes them
    // from the owner's record.
    if (caps != nullptr)
        m_caps = *caps;
    // Keeps a master in existence for as long as there are devices; the destructor gives this use
    // back.
    m_manager->AddMasterUser();
    // Read before the message object exists, so without the device's lock:
    // the message object calls in under the device's lock, which then takes
    // the manager's.
    _LoadRecord();
    // Owner and proxy form the same name from the device id, for example YVDDevice0x0000001A,
    // which is how they find each other.
    const std::wstring objectName = L"YVDDevice" + m_recordName;
    m_link.Attach(new YVDDeviceLink(this));
    if (!g_oMessageFactory.IsNull())
        g_oMessageFactory->CreateMessageObject(objectName.c_str(), owner ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT,
                                               m_link, kDeviceKinds, 6, &m_bus);
    // A call that came in before this held the object's lock anyway (the
    // object calls in under it): the fallback it took instead is harmless.
    m_busLock.store(m_bus.Get(), std::memory_order_release);
    // With a message object the device uses that object's event source and makes none of its own.
    if (!m_bus.IsNull())
        m_bus->GetEventSource(&m_source);
    else if (!g_oEventFactory.IsNull())
    {
        // Without a bus the device is this process's alone.
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"YVDDeviceImpl: no message object for %ls", objectName.c_str());
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    }
    // The source keeps the link (its hook) for as long as it lives.
    YDKPtr<YOSEventProcessor> processor;
    if (!m_source.IsNull() && m_source->QueryInterface(IID_YOSEventProcessor, processor.Receive()))
        processor->AddHook(m_link);
}

// The link is cut before any member goes, so a callback on another thread cannot meet a
// half-destroyed device. The manager is still needed near the end and so must outlive its devices.
YVDDeviceImpl::~YVDDeviceImpl()
{
    // Listeners of the source may keep the message object delivering.
    m_link->Detach();
    m_link.Release();
    m_source.Release();
    // Waits for a callback in progress; none runs after it.
    m_busLock.store(nullptr, std::memory_order_release);
    m_bus.Release();
    m_assessment.Release();
    m_feedback.Release();
    m_transport.Release();
    // For the last device this also closes the master.
    m_manager->RemoveMasterUser();
    g_liveDevices.fetch_sub(1);
}

// Holders are counted with the manager's lock, the same one that guards the device list, so that
// lookup and final release can be kept apart.
int32_t YVDDeviceImpl::Retain()
{
    return m_holders.Retain(m_manager->Lock());
}

// When a release takes the device off the manager, the lambda runs Unregister, which posts the
// removal event. m_holders then decides whether the deletion falls to this call or to
// OnRemovalDone.
int32_t YVDDeviceImpl::Release()
{
    int32_t left = 0;
    if (m_holders.Release(m_manager->Lock(), [this] { return m_manager->Unregister(this); }, &left))
        delete this;
    // A local, so it can be returned after the object is gone.
    return left;
}

// Reached from the removal event's trigger, the second of the two places that may delete the
// device.
void YVDDeviceImpl::OnRemovalDone()
{
    if (m_holders.RemovalDone(m_manager->Lock()))
        delete this;
}

YOSBOOL YVDDeviceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVDDevice>(this, id, out);
}

// Reads what the registry holds for this device id; a missing record or value leaves the field as
// it is. After construction it is called with the device's lock held.
void YVDDeviceImpl::_LoadRecord()
{
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM,
                       (std::wstring(kRecordFolder) + L"\\" + m_recordName).c_str(), false);
    if (key.IsNull())
        return;
    YDKPtr<YOSString> name;
    if (key.GetString(L"Name", &name) && !name.IsNull())
        m_name = name->GetBuffer();
    int32_t uid = -1;
    if (key.GetInt(L"UID", &uid))
        m_recordUid = uid;
    // An owner got its capabilities at creation and is the one that writes them, so the record
    // must not override them.
    if (m_owner)
        return;
    // A value of another size counts as missing.
    uint32_t value = 0;
    if (key.GetUInt(L"Capabilities", &value))
        m_caps.capabilities = value;
    if (key.GetUInt(L"Buttons", &value))
        m_caps.buttons = value;
    if (key.GetUInt(L"UnitS", &value))
        m_caps.units = value;
}

// Callers hold the device's lock. A proxy stores just the name; the number and capabilities are
// left to the owner. The chain stops at the first value that fails, and the failure is logged
// without reaching the caller.
void YVDDeviceImpl::_SaveRecord()
{
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM,
                       (std::wstring(kRecordFolder) + L"\\" + m_recordName).c_str(), true);
    bool stored = !key.IsNull() && key.SetString(L"Name", m_name.c_str());
    if (m_owner)
    {
        stored = stored && key.SetInt(L"UID", m_uid) && key.SetUInt(L"Capabilities", m_caps.capabilities) &&
                 key.SetUInt(L"Buttons", m_caps.buttons) && key.SetUInt(L"UnitS", m_caps.units);
        m_recordUid = m_uid;
    }
    if (!stored)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"YVDDeviceImpl: the record of vote device %ls was not stored",
                m_recordName.c_str());
}

// Marks the value and sends nothing yet: GetData is asked for it when the outermost lock is
// released. It therefore has to be called with the lock held.
void YVDDeviceImpl::_Publish(int32_t kind)
{
    if (!m_bus.IsNull())
        m_bus->SetChanged(kind);
}

void YVDDeviceImpl::_PostEvent(uint32_t group, uint32_t code)
{
    YVDPostStateEvent(m_source, g_nYVDEventType, group, code, static_cast<YVDDevice*>(this));
}

// Returns nothing, so the void methods can log and leave in one statement. Where no message value
// applies, callers pass -1 or the device number in question.
void YVDDeviceImpl::_Dropped(const wchar_t* what, int32_t kind)
{
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"YVDDeviceImpl: message dropped (%ls, value %d) on vote device %ls", what, kind,
            m_recordName.c_str());
}

YOSBOOL YVDDeviceImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    Lock lock(this);
    return YVDMakeString(m_name, out);
}

YOSBOOL YVDDeviceImpl::SetName(YOSString* name)
{
    {
        Lock lock(this);
        m_name = YVDTextOf(name);
        // Stored before the event is posted, because the receiving process reads the record again
        // when a device event arrives.
        _SaveRecord();
    }
    _PostEvent(YVD_GROUP_DEVICE, YVD_CODE_NAME_CHANGED);
    return 1;
}

int32_t YVDDeviceImpl::GetStudentID()
{
    Lock lock(this);
    return m_studentId;
}

// Works on both sides, and the other one takes the value over in ApplyData without publishing it
// back.
YOSBOOL YVDDeviceImpl::SetStudentID(int32_t id)
{
    Lock lock(this);
    m_studentId = id;
    _Publish(kStudentId);
    return 1;
}

// The argument has a meaning for the master alone, which has several devices to combine.
uint32_t YVDDeviceImpl::GetCapabilities(YOSBOOL)
{
    Lock lock(this);
    return m_caps.capabilities;
}

uint32_t YVDDeviceImpl::GetButtons()
{
    Lock lock(this);
    return m_caps.buttons;
}

uint32_t YVDDeviceImpl::GetUnits()
{
    Lock lock(this);
    return m_caps.units;
}

bool YVDDeviceImpl::IsStudentDevice()
{
    Lock lock(this);
    return _HasCapability(kCapsStudent);
}

int32_t YVDDeviceImpl::GetUnitBase()
{
    Lock lock(this);
    return m_unitBase;
}

// The transport is held between a successful Attach and Detach; outside that span the answer is 0
// with a cleared output.
YOSBOOL YVDDeviceImpl::QueryTransport(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    Lock lock(this);
    return !m_transport.IsNull() && m_transport->QueryInterface(id, out);
}

YOSBOOL YVDDeviceImpl::IsAttached()
{
    Lock lock(this);
    return m_attached ? 1 : 0;
}

// Works in two locked sections with the transport's set-up between them. m_attaching makes a
// second Attach or a Detach return 0 meanwhile, while other calls go through. Attaching an
// attached device returns 1 and changes nothing.
YOSBOOL YVDDeviceImpl::Attach(YVDDeviceCallback* callback, YOSInterface* transport)
{
    YDKPtr<YVDAssessment> running;
    {
        Lock lock(this);
        if (m_attached)
            return 1;
        if (m_attaching)
            return 0;
        m_attaching = true;
        // Takes a reference of its own, so the assessment stays valid for the call below even if
        // it is stopped in between.
        running = m_assessment;
    }
    // The transport's set-up can take seconds: the device stays usable
    // meanwhile, marked attaching.
    bool ready = true;
    // An assessment already running is handed to the new transport, with 1 where StartAssessment
    // passes 0; otherwise the transport is reset. A proxy skips this step.
    if (m_owner && callback != nullptr)
        ready = (!running.IsNull() ? callback->StartAssessment(running, 1) : callback->Reset()) != 0;
    bool numbered = false;
    {
        Lock lock(this);
        m_attaching = false;
        m_attached = true;
        if (m_owner)
            _Publish(kAttached);
        // A refusing transport leaves the device attached without it until
        // Detach.
        if (!ready)
            return 0;
        // Set after the set-up call, so no other method calls the transport while it is still
        // preparing.
        m_callback = callback;
        m_transport.Assign(transport);
        // Has to precede both later steps: receivers of the attach event read this record, and
        // NumberUnits finds devices through their record folders.
        _SaveRecord();
        numbered = !_HasCapability(kCapsStudent);
    }
    // Posted without the lock, as is the renumbering, which takes the locks of other devices too.
    _PostEvent(YVD_GROUP_DEVICE, YVD_CODE_ATTACHED);
    if (numbered)
        m_manager->NumberUnits();
    return 1;
}

// The reverse of Attach. A running assessment is kept, so that the next transport can take it up.
// Detaching a device that is not attached returns 1 without an event.
YOSBOOL YVDDeviceImpl::Detach()
{
    YDKPtr<YOSInterface> transport;
    bool numbered = false;
    {
        Lock lock(this);
        if (m_attaching)
            return 0;
        if (!m_attached)
            return 1;
        m_attached = false;
        if (m_owner)
            _Publish(kAttached);
        m_callback = nullptr;
        // Moved to a local so that its last release, which may run the transport's own code,
        // happens outside the lock.
        transport = std::move(m_transport);
        _SaveRecord();
        numbered = !_HasCapability(kCapsStudent);
    }
    transport.Release();
    _PostEvent(YVD_GROUP_DEVICE, YVD_CODE_ATTACHED);
    // The ranges close up: a detached device takes none, and those after it move forward.
    if (numbered)
        m_manager->NumberUnits();
    return 1;
}

// Accepts one assessment at a time and returns 0 while one is running. A proxy publishes it and
// leaves the rest to the owner. An owner passes it to its transport; if there is none, if it
// refuses, or if it lacks entry questions that the assessment contains, the device posts the
// started event itself.
YOSBOOL YVDDeviceImpl::StartAssessment(YVDAssessment* assessment)
{
    if (assessment == nullptr)
        return 0;
    {
        Lock lock(this);
        if (!m_assessment.IsNull())
            return 0;
        m_assessment.Assign(assessment);
        // Comes before the posts below, whose started event passes through the link's hook.
        m_link->Starting();
        if (!m_owner)
            _Publish(kAssessment);
        else if (assessment->HasEntryQuestions() && !_HasCapability(kCapsEntry))
            _PostEvent(YVD_GROUP_ASSESSMENT, YVD_CODE_STARTED);
        else if (m_callback == nullptr || !m_callback->StartAssessment(assessment, 0))
            _PostEvent(YVD_GROUP_ASSESSMENT, YVD_CODE_STARTED);
    }
    // Held while the assessment runs.
    Retain();
    return 1;
}

// Returns 0 when nothing runs, which keeps the Release below paired with the Retain of
// StartAssessment. If no transport takes the stop, the owner posts the stopped event itself.
YOSBOOL YVDDeviceImpl::StopAssessment()
{
    {
        Lock lock(this);
        if (m_assessment.IsNull())
            return 0;
        m_assessment.Release();
        if (!m_owner)
            _Publish(kStop);
        else if (m_callback == nullptr || !m_callback->StopAssessment())
            _PostEvent(YVD_GROUP_ASSESSMENT, YVD_CODE_STOPPED);
    }
    // Outside the lock and last, because it may drop the final holder and delete this object; no
    // member may be used after it.
    Release();
    return 1;
}

// An owner hands the list straight to its transport, and returns 1 with nothing sent when there is
// none. A proxy keeps the list in m_feedback, since GetData reads it later, when the value is
// published.
YOSBOOL YVDDeviceImpl::SendFeedback(YOSList* feedback, uint32_t)
{
    if (feedback == nullptr)
        return 0;
    Lock lock(this);
    if (m_owner)
    {
        if (m_callback != nullptr)
            return m_callback->SendFeedback(feedback, 1);
        return 1;
    }
    m_feedback.Assign(feedback);
    _Publish(kFeedback);
    return 1;
}

YOSBOOL YVDDeviceImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_source.IsNull())
        return 0;
    // The caller receives its own reference and has to release it.
    m_source->Retain();
    *out = m_source.Get();
    return 1;
}

// Assigns the first unit and returns the first one free after it, which the next device is given:
// base 30 with 20 units returns 50. A detached device, one without a transport callback or a
// student device gets base 0 and returns firstUnit unchanged, so it leaves no gap.
int32_t YVDDeviceImpl::SetUnitBase(int32_t firstUnit)
{
    Lock lock(this);
    m_unitBase = 0;
    int32_t next = firstUnit;
    if (m_callback != nullptr && m_attached && !_HasCapability(kCapsStudent))
    {
        m_unitBase = firstUnit;
        m_callback->SetUnitBase(firstUnit);
        // Added in 64 bits, because mixing the signed base with the unsigned unit count would
        // otherwise turn the sum unsigned.
        next = int32_t(int64_t(firstUnit) + m_caps.units);
    }
    _Publish(kUnitBase);
    return next;
}

// Supplies the bytes of a marked value. Each side answers for the values it sends and returns 0
// for those it receives.
YOSBOOL YVDDeviceImpl::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    Lock lock(this);
    if (kind == kStudentId)
        return MakeI32(m_studentId, out);
    if (m_owner)
    {
        if (kind == kAttached)
        {
            const uint8_t flag = m_attached ? 1 : 0;
            return MakeData(&flag, 1, out);
        }
        if (kind == kUnitBase)
            return MakeI32(m_unitBase, out);
        return 0;
    }
    std::string bytes;
    switch (kind)
    {
    case kAssessment:
        // The assessment may have been stopped between marking and publication; then there is
        // nothing to send.
        if (m_assessment.IsNull() || !YVDWriteAssessmentObject(m_assessment, &bytes))
            return 0;
        return MakeData(bytes.data(), bytes.size(), out);
    case kStop:
        // A stop has no content; its arrival is the message.
        return MakeData(nullptr, 0, out);
    case kFeedback:
    {
        std::vector<YVDFeedbackForm> forms;
        if (m_feedback.IsNull() || !YVDFeedbackToForms(m_feedback, &forms) || !YVDWriteFeedbackList(forms, &bytes))
            return 0;
        return MakeData(bytes.data(), bytes.size(), out);
    }
    default:
        return 0;
    }
}

// Takes in values from the other side. A proxy copies the state it is told, whereas an owner turns
// requests into calls of its own public methods, so a remote start follows the same path as a
// local one. Malformed data is logged and leaves the fields as they were.
void YVDDeviceImpl::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    if (kind == kStudentId)
    {
        int32_t id = -1;
        if (!ReadI32(bytes, length, &id))
            return _Dropped(L"student id of another size", kind);
        Lock lock(this);
        m_studentId = id;
        return;
    }
    if (!m_owner)
    {
        Lock lock(this);
        if (kind == kAttached)
        {
            // The length is tested first, so bytes[0] is read just when there is exactly one byte.
            if (length != 1 || bytes[0] > 1)
                return _Dropped(L"attached flag of another size", kind);
            m_attached = bytes[0] != 0;
        }
        else if (kind == kUnitBase)
        {
            int32_t base = 0;
            if (!ReadI32(bytes, length, &base))
                return _Dropped(L"unit base of another size", kind);
            m_unitBase = base;
        }
        return;
    }
    // No lock is taken here, because the methods called below take it themselves.
    switch (kind)
    {
    case kAssessment:
    {
        YDKPtr<YVDAssessment> assessment;
        if (!YVDReadAssessmentObject(bytes, length, &assessment) || assessment.IsNull())
            return _Dropped(L"assessment", kind);
        StartAssessment(assessment);
        return;
    }
    case kStop:
        // May drop the last holder and delete this device inside the link's call; this is the case
        // in which Detach leaves out its own thread's calls. Nothing of the object is used
        // afterwards.
        StopAssessment();
        return;
    case kFeedback:
    {
        std::vector<YVDFeedbackForm> forms;
        YDKPtr<YOSList> list;
        if (!YVDReadFeedbackList(bytes, length, &forms) || !YVDFeedbackFromForms(forms, &list) || list.IsNull())
            return _Dropped(L"feedback", kind);
        SendFeedback(list, 1);
        return;
    }
    default:
        return;
    }
}

void YVDDeviceImpl::OnResynced()
{
    // The record may have changed while the two sides were apart.
    Lock lock(this);
    _LoadRecord();
}

// Reduces an event to group, code and device number, plus the contents for a response. Events of
// another type and responses without data give 0 and a null output.
YOSBOOL YVDDeviceImpl::SerializeEvent(YOSEvent* event, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!IsVoteEvent(event))
        return 0;
    const YOS_EVENT_ID id = event->GetCode();
    YVDEventForm form;
    form.group = YOSEventGroup(id);
    form.code = YOSEventCode(id);
    // The owner's number on both sides: a proxy's own differs.
    {
        Lock lock(this);
        // CreateDevice assigns m_uid after construction without the device's lock, hence the
        // explicit load.
        form.uid = m_owner ? m_uid.load() : m_recordUid;
    }
    if (form.IsResponse())
    {
        YVDResponse* response = YVDEventResponse(event->GetData());
        if (response == nullptr || !YVDResponseToEvent(m_uid, response, &form))
            return 0;
    }
    std::string bytes;
    if (!YVDWriteEvent(form, &bytes))
        return 0;
    return MakeData(bytes.data(), bytes.size(), out);
}

// A record number of -1 means none has been read yet, so any sender is accepted; a proxy whose
// record says 7 accepts 7 and refuses 8. The owner also accepts its current number, which the
// record may not hold until it attaches.
bool YVDDeviceImpl::_KnowsUid(int32_t uid)
{
    Lock lock(this);
    if (m_owner)
        return uid == m_uid || uid == m_recordUid || m_recordUid == -1;
    return uid == m_recordUid || m_recordUid == -1;
}

// Turns bytes from the other side into a local event that names this device object, so listeners
// here see their own device. The order is parse, check the sender's number, refresh the record,
// build the event; bytes or numbers that fail are logged and dropped.
YOSBOOL YVDDeviceImpl::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YVDEventForm form;
    if (!YVDReadEvent(bytes, length, &form))
    {
        _Dropped(L"event form", -1);
        return 0;
    }
    // The sender's number: the owner's, as its record holds it once the
    // owner stored it (at attach); a record that disagrees is read again.
    if (!_KnowsUid(form.uid))
    {
        {
            Lock lock(this);
            _LoadRecord();
        }
        // The second check decides. If the owner changed from 3 to 5, an event with 5 fails
        // against the old record, passes after the reload, and is delivered.
        if (!_KnowsUid(form.uid))
        {
            _Dropped(L"event of an unknown device number", form.uid);
            return 0;
        }
    }
    // Name and attach events mean that the owner has just stored its record, so the new values are
    // fetched before listeners hear of the change.
    if (form.group == YVD_GROUP_DEVICE)
    {
        Lock lock(this);
        _LoadRecord();
    }
    if (!form.IsResponse())
        return YVDMakeStateEvent(nullptr, g_nYVDEventType, form.group, form.code, static_cast<YVDDevice*>(this), out);
    // A plain pointer, because its reference goes on to the event made below and is not released
    // here.
    YVDResponse* response = nullptr;
    if (!YVDResponseFromEvent(form, &response) || response == nullptr)
    {
        _Dropped(L"response", -1);
        return 0;
    }
    return YVDMakeResponseEvent(nullptr, g_nYVDEventType, this, response, out);
}

// ---- master

YVDMasterDeviceImpl::YVDMasterDeviceImpl(bool host) : m_host(host)
{
    if (g_oEventFactory.IsNull())
        return;
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    // Calls OnEvent for the sources that Join adds to the event host and that Leave or Close takes
    // out again.
    g_oEventFactory->CreateEventListener(this, 0, &m_listener);
    g_oEventFactory->CreateEventHost(&m_eventHost);
}

YVDMasterDeviceImpl::~YVDMasterDeviceImpl()
{
    Close();
    m_source.Release();
}

// Stops listening to the remaining devices. The list is emptied under the lock and the sources are
// removed outside it, as a removal can wait for an OnEvent that wants the lock. The destructor
// calls this again, and then finds an empty list and null pointers.
void YVDMasterDeviceImpl::Close()
{
    std::vector<YVDDeviceImpl*> devices;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        devices.swap(m_devices);
    }
    for (YVDDeviceImpl* device : devices)
        if (!m_eventHost.IsNull() && device->Source() != nullptr)
            m_eventHost->RemoveSource(device->Source(), m_listener);
    m_eventHost.Release();
    m_listener.Release();
}

YOSBOOL YVDMasterDeviceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVDDevice>(this, id, out);
}

YOSBOOL YVDMasterDeviceImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YVDMakeString(L"YVDMasterDevice", out);
}

// Combines the devices' flags: 0x3 and 0x1 give 0x1 when intersected and 0x3 when joined.
uint32_t YVDMasterDeviceImpl::GetCapabilities(YOSBOOL intersect)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Without this test an intersection over no devices would return all bits set.
    if (m_devices.empty())
        return 0;
    uint32_t caps = intersect ? 0xFFFFFFFFu : 0;
    for (YVDDeviceImpl* device : m_devices)
        caps = intersect ? caps & device->GetCapabilities(0) : caps | device->GetCapabilities(0);
    return caps;
}

// The smallest count wins, so a question that fits it can be answered on each device: 5 and 10
// give 5. No devices give 0, not the starting value.
uint32_t YVDMasterDeviceImpl::GetButtons()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_devices.empty())
        return 0;
    uint32_t buttons = 0xFFFFFFFFu;
    for (YVDDeviceImpl* device : m_devices)
        buttons = std::min(buttons, device->GetButtons());
    return buttons;
}

// The sum over all listed devices, attached or not.
uint32_t YVDMasterDeviceImpl::GetUnits()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    uint32_t units = 0;
    for (YVDDeviceImpl* device : m_devices)
        units += device->GetUnits();
    return units;
}

// The master has no transport of its own; callers have to ask the single devices.
YOSBOOL YVDMasterDeviceImpl::QueryTransport(const YOSIID&, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YVDMasterDeviceImpl::IsAttached()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (YVDDeviceImpl* device : m_devices)
        if (device->IsAttached())
            return 1;
    return 0;
}

// Offers the assessment to the listed devices and returns 1 if at least one took it. A device that
// refuses does not hold up the others.
YOSBOOL YVDMasterDeviceImpl::StartAssessment(YVDAssessment* assessment)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    YOSBOOL started = 0;
    for (YVDDeviceImpl* device : m_devices)
    {
        // A client skips devices it already counts as started; a host relies on the device
        // refusing a second assessment.
        if (!m_host && m_started.Contains(device))
            continue;
        // In the map first: an owner that reports started at once is seen
        // by the master's thread only after this lock goes.
        if (device->StartAssessment(assessment))
        {
            m_started.Add(device);
            started = 1;
        }
    }
    return started;
}

// Stops the devices and returns 1 if at least one had an assessment running. m_started is left
// alone here, since the stopped events reach it through OnEvent.
YOSBOOL YVDMasterDeviceImpl::StopAssessment()
{
    // Held past the lock: a device whose running assessment was its last
    // holder is removed only after the master let go of its lock.
    std::vector<YDKPtr<YVDDeviceImpl>> held;
    // Declared after `held` and so destroyed before it: the lock is released first, then the
    // references.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (YVDDeviceImpl* device : m_devices)
        held.emplace_back(device);
    if (m_devices.empty() || (!m_host && m_started.Empty()))
        return 0;
    YOSBOOL stopped = 0;
    for (YVDDeviceImpl* device : m_devices)
    {
        if (!m_host && !m_started.Contains(device))
            continue;
        if (device->StopAssessment())
            stopped = 1;
    }
    return stopped;
}

// Splits one list among the devices by student id or unit range. The feedback is turned into
// forms, divided by YVDSplitFeedback, and rebuilt as one list for each device that gets a share.
YOSBOOL YVDMasterDeviceImpl::SendFeedback(YOSList* feedback, uint32_t)
{
    std::vector<YVDFeedbackForm> forms;
    // An element of another kind is refused here, before any device has received a part.
    if (feedback == nullptr || !YVDFeedbackToForms(feedback, &forms))
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Entry i describes m_devices[i], and split[i] and the unaddressed indexes refer to the same
    // position; the lock keeps the list from shifting meanwhile.
    std::vector<YVDFeedbackTarget> targets;
    for (YVDDeviceImpl* device : m_devices)
        targets.push_back({device->IsStudentDevice(), device->GetStudentID(), device->GetUnitBase(),
                           device->GetUnits()});
    std::vector<size_t> unaddressed;
    const std::vector<std::vector<YVDFeedbackForm>> split = YVDSplitFeedback(forms, targets, &unaddressed);
    for (size_t index : unaddressed)
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"YVDMasterDeviceImpl::SendFeedback: Device supports student id but none is set: %d",
                int32_t(m_devices[index]->GetDeviceID()));
    // Stays 1 when there is nothing to send. One failing device turns it to 0, but the rest still
    // get their share.
    YOSBOOL sent = 1;
    for (size_t i = 0; i < m_devices.size() && i < split.size(); ++i)
    {
        if (split[i].empty())
            continue;
        YDKPtr<YOSList> list;
        if (!YVDFeedbackFromForms(split[i], &list) || list.IsNull() || !m_devices[i]->SendFeedback(list, 1))
            sent = 0;
    }
    return sent;
}

YOSBOOL YVDMasterDeviceImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_source.IsNull())
        return 0;
    m_source->Retain();
    *out = m_source.Get();
    return 1;
}

void YVDMasterDeviceImpl::Join(YVDDeviceImpl* device)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Listed without a reference; Unregister calls Leave before the device can end.
        m_devices.push_back(device);
        if (!m_eventHost.IsNull() && device->Source() != nullptr)
            m_eventHost->AddSource(device->Source(), m_listener);
    }
    YVDPostStateEvent(m_source, g_nYVDEventType, YVD_GROUP_DEVICE, YVD_CODE_ATTACHED, static_cast<YVDDevice*>(this));
}

void YVDMasterDeviceImpl::Leave(YVDDeviceImpl* device)
{
    bool listed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto found = std::find(m_devices.begin(), m_devices.end(), device);
        listed = found != m_devices.end();
        if (listed)
            m_devices.erase(found);
    }
    // After Close the device is no longer listed and its source is already removed, so nothing is
    // left to do.
    if (!listed)
        return;
    // Outside the lock: the removal waits for a listener call in progress,
    // which may wait for the lock.
    if (!m_eventHost.IsNull() && device->Source() != nullptr)
        m_eventHost->RemoveSource(device->Source(), m_listener);
    YVDPostStateEvent(m_source, g_nYVDEventType, YVD_GROUP_DEVICE, YVD_CODE_ATTACHED, static_cast<YVDDevice*>(this));
}

// Needs m_lock held. Returns null for an event that was still queued when its device left.
YVDDeviceImpl* YVDMasterDeviceImpl::_Find(YOSEventSource* source)
{
    for (YVDDeviceImpl* device : m_devices)
        if (device->Source() == source)
            return device;
    return nullptr;
}

// Passes device events on under the master's own name. The sending device is looked up by its
// source under the lock, what is needed from it is read, and the lock is released before anything
// is posted.
void YVDMasterDeviceImpl::OnEvent(YOSEvent* event)
{
    if (!IsVoteEvent(event))
        return;
    const YOS_EVENT_RECORD* record = event->GetData();
    auto* sender = static_cast<YOSEventSource*>(YOSEventSender(record));
    // The master's own posts are skipped, or they would be passed on again.
    if (sender == nullptr || sender == m_source.Get())
        return;
    const uint32_t group = YOSEventGroup(event->GetCode());
    const uint32_t code = YOSEventCode(event->GetCode());
    YVDDevice* self = this;
    std::unique_lock<std::recursive_mutex> guard(m_lock);
    YVDDeviceImpl* device = _Find(sender);
    if (device == nullptr)
        return;
    if (group == YVD_GROUP_DEVICE)
    {
        guard.unlock();
        // A device's rename does not concern the master, whose name is fixed; other device events,
        // such as attach changes, are passed on.
        if (code != YVD_CODE_NAME_CHANGED)
            YVDPostStateEvent(m_source, g_nYVDEventType, group, code, self);
        return;
    }
    if (group != YVD_GROUP_ASSESSMENT)
        return;
    bool post = true;
    switch (code)
    {
    case YVD_CODE_RESPONSE:
    {
        YVDResponse* from = YVDEventResponse(record);
        YDKPtr<YVDResponse> copy;
        if (from == nullptr || !YVDNewResponse(&copy))
            return;
        // Read while the lock still keeps the device listed; after the unlock the device is not
        // touched again.
        const int32_t base = device->GetUnitBase();
        guard.unlock();
        copy->SetQuestionID(from->GetQuestionID());
        copy->SetStudentID(from->GetStudentID());
        copy->SetValue(from->GetValue());
        // Devices may count their units alike, so the base is needed to tell the same unit number
        // on two devices apart.
        copy->SetUnit(YVDMasterUnit(from->GetUnit(), base));
        YDKPtr<YOSArray> texts;
        if (from->GetTexts(&texts) && !texts.IsNull())
            copy->SetTexts(texts);
        const int32_t count = from->GetResponses(nullptr, 0);
        if (count > 0)
        {
            std::vector<uint32_t> values(static_cast<size_t>(count));
            // Values are copied when the second call confirms the count; otherwise the copy goes
            // out without them.
            if (from->GetResponses(values.data(), uint32_t(count)) == count)
                copy->SetResponses(values.data(), uint32_t(count));
        }
        // Detach passes the copy's reference to the posted event.
        YVDPostResponseEvent(m_source, g_nYVDEventType, self, copy.Detach());
        return;
    }
    case YVD_CODE_STARTED:
        // m_started tracks which devices are running and tells whether this event is to be posted
        // for the master as well.
        post = m_started.OnStarted(device);
        break;
    case YVD_CODE_STOPPED:
        post = m_started.OnStopped(device);
        break;
    default:
        return;
    }
    guard.unlock();
    if (post)
        YVDPostStateEvent(m_source, g_nYVDEventType, group, code, self);
}

// ---- manager

YVDDeviceManagerImpl::YVDDeviceManagerImpl(bool host)
    : m_host(host), m_lock(std::make_shared<std::recursive_mutex>())
{
    if (g_oEventFactory.IsNull())
        return;
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    // A host of its own: devices are made on transports' threads.
    g_oEventFactory->CreateEventHost(&m_eventHost);
    g_oEventFactory->CreateEventListener(this, 0, &m_listener);
}

YVDDeviceManagerImpl::~YVDDeviceManagerImpl()
{
    // Comes first because it lets go of the message object, which calls into this manager.
    Stop();
    m_listener.Release();
    m_eventHost.Release();
    m_source.Release();
}

YOSBOOL YVDDeviceManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVDDeviceManager>(this, id, out);
}

// The master, if there is one, stands first, followed by the devices in order of creation. Devices
// being removed are left out, so no caller gains a new hold on one that is ending.
YOSBOOL YVDDeviceManagerImpl::GetDevices(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    if (m_master != nullptr)
        (*out)->AddTail(static_cast<YVDDevice*>(m_master));
    for (YVDDeviceImpl* device : m_devices)
        if (!device->IsRemoving())
            (*out)->AddTail(static_cast<YVDDevice*>(device));
    return 1;
}

YOSBOOL YVDDeviceManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_source.IsNull())
        return 0;
    m_source->Retain();
    *out = m_source.Get();
    return 1;
}

void YVDDeviceManagerImpl::OnEvent(YOSEvent* event)
{
    // Renames and attach changes of every device, once more here. No lock:
    // Unregister waits for this call.
    if (!IsVoteEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    // Device codes above the attach change are not repeated here.
    if (YOSEventGroup(id) != YVD_GROUP_DEVICE || YOSEventCode(id) > YVD_CODE_ATTACHED)
        return;
    YVDPostStateEvent(m_source, g_nYVDEventType, YVD_GROUP_DEVICE, YOSEventCode(id),
                      static_cast<YOSInterface*>(YOSEventData(event->GetData())));
}

// Goes on the message bus once; a second call returns at once while the object is held.
void YVDDeviceManagerImpl::Start()
{
    if (!m_bus.IsNull() || g_oMessageFactory.IsNull())
        return;
    const int32_t kinds[] = {kDeviceList};
    YDKPtr<YOSMessageObject> bus;
    // Made without the lock, because a client can be handed the device list during creation and
    // then create devices.
    g_oMessageFactory->CreateMessageObject(L"YVDManager", m_host ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT, this, kinds,
                                           1, &bus);
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        m_bus = bus;
    }
    // Announces devices that were created before the bus existed.
    _PublishList();
}

// The order matters: assessments stop while the bus is still there to carry the stop to an owner,
// then a client gives up its proxies, and the message object goes last.
void YVDDeviceManagerImpl::Stop()
{
    std::vector<YDKPtr<YVDDeviceImpl>> devices;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        for (YVDDeviceImpl* device : m_devices)
            if (!device->IsRemoving())
                devices.emplace_back(device);
    }
    for (YDKPtr<YVDDeviceImpl>& device : devices)
        device->StopAssessment();
    // Drops the temporary references, so that they do not keep proxies alive past the release
    // below.
    devices.clear();
    if (!m_host)
        _ReleaseProxies();
    // Taken out under the lock but released outside it, since the release can wait for a callback
    // that needs the lock.
    YDKPtr<YOSMessageObject> bus;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        bus = std::move(m_bus);
    }
    bus.Release();
}

// Hands out ids from a counter in the registry, so they go on across restarts: a stored 4 is
// returned and 5 is written back. Without a stored value it begins at 0. The lock keeps two
// threads from reading the same number.
uint32_t YVDDeviceManagerImpl::_NextDeviceId()
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YVD\\VoteDevice", true);
    if (key.IsNull())
        return 0;
    uint32_t next = 0;
    key.GetUInt(L"NextID", &next);
    if (!key.SetUInt(L"NextID", next + 1))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"YVDDeviceManagerImpl: \"NextID\" was not stored");
    return next;
}

// Returns the device with this id, making it if needed; either way the caller owns one reference.
// For an existing device the name, product and capabilities passed in are ignored.
YOSBOOL YVDDeviceManagerImpl::CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId,
                                           const YVD_DEVICE_CAPS* caps, YVDDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YVDDeviceImpl* made = nullptr;
    {
        std::unique_lock<std::recursive_mutex> guard(*m_lock);
        // The list is searched again after each wait, because the device another thread was making
        // is found there once it is finished.
        for (;;)
        {
            for (YVDDeviceImpl* device : m_devices)
                if (!device->IsRemoving() && device->GetDeviceID() == deviceId)
                {
                    device->Retain();
                    *out = device;
                    return 1;
                }
            if (std::find(m_making.begin(), m_making.end(), deviceId) == m_making.end())
                break;
            m_made.wait(guard);
        }
        // This value asks for a new id, which must be settled before the id is claimed below.
        if (deviceId == 0xFFFFFFFFu)
            deviceId = _NextDeviceId();
        // One device id never gets two devices: the id is claimed here and
        // listed once made. The making runs without the lock, since a
        // client's proxy first waits for the owner's values.
        m_making.push_back(deviceId);
        guard.unlock();
        made = new YVDDeviceImpl(this, m_host, name, productId, deviceId, caps);
        guard.lock();
        // Claim and listing change under one lock, so a waiting thread cannot see the id as
        // neither claimed nor listed.
        m_making.erase(std::find(m_making.begin(), m_making.end(), deviceId));
        made->SetUID(m_nextUid++);
        m_devices.push_back(made);
        if (!m_eventHost.IsNull() && made->Source() != nullptr)
            m_eventHost->AddSource(made->Source(), m_listener);
    }
    // Wakes the threads waiting for any id; each checks for its own.
    m_made.notify_all();
    YVDMasterDeviceImpl* master = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        master = m_master;
        // Keeps the master alive for Join, which runs without the manager's lock because it takes
        // the master's.
        if (master != nullptr)
            master->Retain();
    }
    if (master != nullptr)
    {
        master->Join(made);
        master->Release();
    }
    YVDPostStateEvent(m_source, g_nYVDEventType, YVD_GROUP_MANAGER, YVD_CODE_DEVICE_ADDED,
                      static_cast<YVDDevice*>(made));
    _PublishList();
    // Student devices have no unit range, so adding one moves no other.
    if ((made->GetCapabilities(0) & kCapsStudent) == 0)
        NumberUnits();
    *out = made;
    return 1;
}

// Takes the device out of everything CreateDevice put it into, then announces the loss. A device
// no longer listed gives false, so this work is done once. The device itself stays alive until the
// trigger of the removal event has run.
bool YVDDeviceManagerImpl::Unregister(YVDDeviceImpl* device)
{
    YVDMasterDeviceImpl* master = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        auto found = std::find(m_devices.begin(), m_devices.end(), device);
        if (found == m_devices.end())
            return false;
        m_devices.erase(found);
        // A proxy removed in this way must not be released again by _ReleaseProxies.
        m_proxies.erase(std::remove(m_proxies.begin(), m_proxies.end(), device), m_proxies.end());
        master = m_master;
        if (master != nullptr)
            master->Retain();
    }
    if (master != nullptr)
    {
        master->Leave(device);
        master->Release();
    }
    // Without the lock, since this waits for an OnEvent in progress.
    if (!m_eventHost.IsNull() && device->Source() != nullptr)
        m_eventHost->RemoveSource(device->Source(), m_listener);
    _PublishList();
    // The device can still be asked here; its range is now free, so those behind it move up.
    if ((device->GetCapabilities(0) & kCapsStudent) == 0)
        NumberUnits();
    g_removalsPosted.fetch_add(1);
    // Without an event the trigger has run already: the device is done.
    YVDPostStateEvent(m_source, g_nYVDEventType, YVD_GROUP_MANAGER, YVD_CODE_DEVICE_REMOVED,
                      static_cast<YVDDevice*>(device), new RemovalTrigger(device));
    return true;
}

void YVDDeviceManagerImpl::AddMasterUser()
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    // The first device brings the master into being; later ones raise the count.
    if (m_masterUsers++ == 0)
        m_master = new YVDMasterDeviceImpl(m_host);
}

// The last user takes the master out of the manager under the lock and closes it outside, because
// Close can wait for a listener call.
void YVDDeviceManagerImpl::RemoveMasterUser()
{
    YVDMasterDeviceImpl* master = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        if (--m_masterUsers > 0)
            return;
        master = m_master;
        m_master = nullptr;
    }
    if (master != nullptr)
    {
        master->Close();
        master->Release();
    }
}

// Gives attached devices consecutive unit ranges in the order of their record folders; the host
// alone does this. With 30 units in the first folder's device and 20 in the second's, the bases
// are 0 and 30. Each pass starts again from 0, so attaching or removing one device can shift the
// others.
void YVDDeviceManagerImpl::NumberUnits()
{
    if (!m_host)
        return;
    // Lets one pass finish before the next begins, so two cannot mix their bases. It is a lock of
    // its own because the devices' locks are taken inside, which the manager's must not be held
    // across.
    std::lock_guard<std::mutex> numbering(m_numbering);
    std::vector<YDKPtr<YVDDeviceImpl>> devices;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        for (YVDDeviceImpl* device : m_devices)
            if (!device->IsRemoving() && device->GetProductID() != 0xFFFFFFFFu)
                devices.emplace_back(device);
    }
    // Done after the manager's lock is released, since IsStudentDevice takes the device's lock.
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [](const YDKPtr<YVDDeviceImpl>& device) { return device->IsStudentDevice(); }),
                  devices.end());
    if (devices.empty())
        return;
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, kRecordFolder, false);
    YDKPtr<YOSList> names;
    if (key.IsNull() || !key.Get()->GetFolderNames(&names) || names.IsNull())
        return;
    YDKPtr<YOSEnumeration> walk;
    if (!names->CreateEnumeration(&walk) || walk.IsNull())
        return;
    int32_t next = 0;
    while (walk->HasMore())
    {
        YOSInterface* item = nullptr;
        if (!walk->GetNext(&item) || item == nullptr)
            continue;
        const wchar_t* name = static_cast<YOSString*>(item)->GetBuffer();
        // A folder whose device is not present matches nothing and uses up no units.
        for (YDKPtr<YVDDeviceImpl>& device : devices)
            if (name != nullptr && device->RecordName() == name)
                next = device->SetUnitBase(next);
    }
}

void YVDDeviceManagerImpl::_PublishList()
{
    if (!m_host)
        return;
    YDKPtr<YOSMessageObject> bus;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        bus = m_bus;
    }
    // Outside the manager's lock: the object's lock asks for the list.
    if (bus.IsNull())
        return;
    bus->Lock();
    // Marked between Lock and Unlock, so that the release publishes the list.
    bus->SetChanged(kDeviceList);
    bus->Unlock();
}

YOSBOOL YVDDeviceManagerImpl::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!m_host || kind != kDeviceList)
        return 0;
    std::vector<YVD_MSGBUS_DEVICE> list;
    {
        // The entries are copied under the lock and written as bytes after it.
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        for (YVDDeviceImpl* device : m_devices)
            if (!device->IsRemoving())
                list.push_back({device->GetProductID(), device->GetDeviceID()});
    }
    std::string bytes;
    return YVDWriteDeviceList(list, &bytes) && MakeData(bytes.data(), bytes.size(), out);
}

// Brings a client's proxies in line with the owner's list. With proxies 1 and 2 and a list of 2
// and 3, proxy 1 is released, 2 stays and 3 is created. An unreadable list is logged and changes
// nothing.
void YVDDeviceManagerImpl::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    if (m_host || kind != kDeviceList)
        return;
    std::vector<YVD_MSGBUS_DEVICE> list;
    if (!YVDReadDeviceList(bytes, length, &list))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"YVDDeviceManagerImpl: message dropped (device list)");
        return;
    }
    std::vector<YVDDeviceImpl*> gone;
    std::vector<YVD_MSGBUS_DEVICE> fresh;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        // Begins with all proxies and loses those the list still names; what remains is gone from
        // the owner.
        std::vector<YVDDeviceImpl*> held = m_proxies;
        for (const YVD_MSGBUS_DEVICE& entry : list)
        {
            auto found = std::find_if(held.begin(), held.end(), [&](YVDDeviceImpl* device) {
                // Both ids must agree, so a device id that comes back with another product
                // replaces the old proxy.
                return device->GetProductID() == entry.productId && device->GetDeviceID() == entry.deviceId;
            });
            if (found != held.end())
                held.erase(found);
            else
                fresh.push_back(entry);
        }
        for (YVDDeviceImpl* device : held)
            m_proxies.erase(std::remove(m_proxies.begin(), m_proxies.end(), device), m_proxies.end());
        gone = held;
    }
    // Released before the new ones are made, so that CreateDevice does not find the old proxy
    // under a reused device id. No lock is held, as a release can unregister the device.
    for (YVDDeviceImpl* device : gone)
        device->Release();
    for (const YVD_MSGBUS_DEVICE& entry : fresh)
    {
        YVDDevice* device = nullptr;
        // The reference from CreateDevice is kept by m_proxies until the device leaves the list or
        // the connection ends. The name is null because the proxy reads it from the record.
        if (!CreateDevice(nullptr, entry.productId, entry.deviceId, nullptr, &device) || device == nullptr)
            continue;
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        m_proxies.push_back(static_cast<YVDDeviceImpl*>(device));
    }
}

void YVDDeviceManagerImpl::OnDisconnected()
{
    // Proxies are of no use without their owner; the next device list creates them anew.
    if (!m_host)
        _ReleaseProxies();
}

// The list is emptied under the lock first, so each reference is given up once even if another
// call comes in. The releases then run without the lock, newest proxy first.
void YVDDeviceManagerImpl::_ReleaseProxies()
{
    std::vector<YVDDeviceImpl*> proxies;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        proxies.swap(m_proxies);
    }
    for (auto it = proxies.rbegin(); it != proxies.rend(); ++it)
        (*it)->Release();
}

// ---- factory

YOSBOOL YVDDeviceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVDDeviceFactory>(this, id, out);
}

YOSBOOL YVDDeviceFactoryImpl::CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId,
                                           const YVD_DEVICE_CAPS* caps, YVDDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Before the manager is set and after Shutdown this returns 0.
    return g_pYVDDeviceManager != nullptr && g_pYVDDeviceManager->CreateDevice(name, productId, deviceId, caps, out);
}

// Assessments, like questions, responses and feedback below, are plain value objects and can be
// made without a manager.
YOSBOOL YVDDeviceFactoryImpl::CreateAssessment(YVDAssessment** out)
{
    return YVDNewAssessment(out);
}

YOSBOOL YVDDeviceFactoryImpl::CreateQuestion(YVDQuestion** out)
{
    return YVDNewQuestion(out);
}

YOSBOOL YVDDeviceFactoryImpl::CreateResponse(YVDResponse** out)
{
    return YVDNewResponse(out);
}

YOSBOOL YVDDeviceFactoryImpl::CreateFeedback(YVDFeedback** out)
{
    return YVDNewFeedback(out);
}
