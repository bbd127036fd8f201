/*
 * Keeps named data in step between an owner and its clients over the message bus. Bus frames reach
 * OnEvent through the object's event host and go on to the owner's or client's _OnFrame; a
 * finished update is applied through the user's callback under Lock. In the other direction
 * SetChanged marks a kind and the outermost Unlock sends the marked values between a begin and an
 * end frame, a client's to the owner, which publishes them to its clients. Shared events take the
 * same route through OnPost and _PostShared. UserScope counts calls in progress, so that closing
 * can wait for them.
 */
#include "YOSMessageObjectImpl.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "YDKPtr.h"
#include "YOSEventHostImpl.h"
#include "YOSEventSourceImpl.h"
#include "YOSMessageBusImpl.h"
#include "YOSObject.h"
#include "YOSValueObjects.h"

namespace yosmessageobject
{
// The object whose bus event the current thread is handling.
thread_local const YOSMessageObjectCoreImpl* t_pDelivering = nullptr;

const uint8_t kPadding[YOS_MSGOBJ_PADDING] = {0, 0, 0};

// Joins the bytes lowest first, whatever the machine's byte order and the pointer's alignment: 01
// 02 00 00 gives 513. Casting before the shift keeps a top byte of 0x80 or more out of an int's
// sign bit.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void AppendU32(std::vector<uint8_t>* buffer, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        buffer->push_back(static_cast<uint8_t>(value >> shift));
}

// Steady rather than wall time, so that setting the clock does not move Connect's deadline.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Signals a thread event when the event that owns it has been handled by
// every listener (its last reference went).
class HandledTrigger final : public YOSEventTriggerCallback
{
public:
    // Holds a reference of its own, as _PostConnect may have timed out and let go of the thread
    // event before OnTrigger sets it.
    explicit HandledTrigger(YOSThreadEvent* done) : m_pDone(done) { m_pDone->Retain(); }
    ~HandledTrigger() override { m_pDone->Release(); }
    void OnTrigger() override
    {
        m_pDone->Set();
        delete this;
    }

private:
    YOSThreadEvent* m_pDone;
};
} // namespace yosmessageobject

// ---- YOSMessageObjectCoreImpl

YOSMessageObjectCoreImpl::YOSMessageObjectCoreImpl(const wchar_t* name, int32_t kind,
                                                   YOSMessageObjectCallback* callback)
    : m_pCallback(callback), m_name(name != nullptr ? name : L""), m_nKind(kind)
{
}

YOSMessageObjectCoreImpl::~YOSMessageObjectCoreImpl()
{
    YOSSafeRelease(m_pHost);
    YOSSafeRelease(m_pListener);
    YOSSafeRelease(m_pBusCaster);
    YOSSafeRelease(m_pConnectSource);
    YOSSafeRelease(m_pEventSource);
}

thread_local YOSMessageObjectCoreImpl::UserScope* YOSMessageObjectCoreImpl::UserScope::s_pInnermost = nullptr;

// Marks the calling thread as working inside the object, which keeps the object alive until the
// scope ends. Scopes must end in the reverse order of their start, as locals do, since each one
// puts s_pInnermost back.
YOSMessageObjectCoreImpl::UserScope::UserScope(YOSMessageObjectCoreImpl* object)
    : m_pObject(object), m_pOuter(s_pInnermost)
{
    // A thread already inside may enter again after closing began: its outer scope still holds the
    // object, and the calls its callback makes must be able to finish. Other threads are turned
    // away.
    const bool nested = object->_OwnScopes() > 0;
    std::lock_guard<std::mutex> guard(object->m_scopeLock);
    if (object->m_bClosed && !nested)
        return;
    ++object->m_nScopes;
    m_bEntered = true;
    s_pInnermost = this;
}

YOSMessageObjectCoreImpl::UserScope::~UserScope()
{
    // A refused scope was not counted and must not touch m_pObject, which may be gone.
    if (!m_bEntered)
        return;
    s_pInnermost = m_pOuter;
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(m_pObject->m_scopeLock);
        last = --m_pObject->m_nScopes == 0 && m_pObject->m_bDeleteOnLeave;
        // Notified under the lock: once that is free, a thread waiting in _Close may delete the
        // object, and m_scopeLeft with it.
        m_pObject->m_scopeLeft.notify_all();
    }
    // Closed by a callback on this thread: the object goes with the
    // thread's outermost scope.
    if (last)
        delete m_pObject;
}

// A callback may nest calls into other objects, so the chain is mixed: A, B, A answers 2 for A.
// The chain is thread-local and needs no lock.
int YOSMessageObjectCoreImpl::_OwnScopes() const
{
    int count = 0;
    for (const UserScope* scope = UserScope::s_pInnermost; scope != nullptr; scope = scope->m_pOuter)
        count += scope->m_pObject == this ? 1 : 0;
    return count;
}

// The count can reach 0 again if the object is retained and released while _Close runs; the
// exchange on m_bClosing lets only the first one start the close. Inside one of the object's own
// callbacks _Close answers false, and the thread's outermost scope deletes the object.
int32_t YOSMessageObjectCoreImpl::Release()
{
    const int32_t count = YOSAtomicDecrement(&m_nRefCount);
    if (count == 0 && !__atomic_exchange_n(&m_bClosing, true, __ATOMIC_ACQ_REL) && _Close())
        delete this;
    return count;
}

// Refuses new scopes, waits for those of other threads, then cuts the object off from its event
// source and listeners. True tells the caller to delete the object now.
bool YOSMessageObjectCoreImpl::_Close()
{
    const int own = _OwnScopes();
    {
        std::unique_lock<std::mutex> lock(m_scopeLock);
        __atomic_store_n(&m_bClosed, true, __ATOMIC_RELEASE);
        // Waiting for 0 would block forever on this thread's own scopes. With one callback here
        // and one call on another thread, m_nScopes is 2 and own is 1, and the wait ends when the
        // other thread leaves.
        m_scopeLeft.wait(lock, [&] { return m_nScopes <= own; });
    }
    // A poster may hold the source longer than the object lives.
    if (m_pEventSource != nullptr)
        m_pEventSource->DetachCallback();
    // No more deliveries; waits for one in progress unless it is this
    // thread's own.
    if (m_pHost != nullptr && m_pListener != nullptr)
    {
        if (m_pBusCaster != nullptr)
            m_pHost->RemoveSource(m_pBusCaster, m_pListener);
        if (m_pConnectSource != nullptr)
            m_pHost->RemoveSource(m_pConnectSource, m_pListener);
    }
    if (own == 0)
        return true;
    std::lock_guard<std::mutex> guard(m_scopeLock);
    m_bDeleteOnLeave = true;
    return false;
}

YOSBOOL YOSMessageObjectCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMessageObject, YOSThreadSync>(this, id, out);
}

// Makes a source for shared events, a private source for the connect message, and a host that
// listens to the latter and to the bus. Must succeed before Connect. After a failure, what was
// made stays in the members until the destructor releases it.
bool YOSMessageObjectCoreImpl::Attach()
{
    YOSEventFactory* events = g_pYOSEventFactory.Get();
    YOSMessageBus* bus = _Bus();
    if (events == nullptr || bus == nullptr)
        return false;
    m_pEventSource = new YOSEventSourceCoreImpl(static_cast<YOSMessageObject*>(this), this);
    events->CreateEventSource(nullptr, nullptr, &m_pConnectSource);
    events->CreateEventListener(this, 0, &m_pListener);
    events->CreateEventHost(&m_pHost);
    bus->GetEventCaster(&m_pBusCaster);
    if (m_pEventSource == nullptr || m_pConnectSource == nullptr || m_pListener == nullptr || m_pHost == nullptr ||
        m_pBusCaster == nullptr)
        return false;
    // The host is this object's alone: its queue takes only the frames the
    // object acts on.
    YOSEventHostImpl* host = dynamic_cast<YOSEventHostImpl*>(m_pHost);
    const YOSBOOL attached = host != nullptr ? host->AddFilteredSource(m_pBusCaster, m_pListener, this)
                                             : m_pHost->AddSource(m_pBusCaster, m_pListener);
    return attached && m_pHost->AddSource(m_pConnectSource, m_pListener);
}

// With owner id 5, the owner keeps a frame from 9 to 5 and drops its own from 5 to 5; a client
// keeps 5 to 5 and 5 to 12 and drops 9 to 5. Whatever is not a complete bus message is kept and
// left to OnEvent.
bool YOSMessageObjectCoreImpl::WantsEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || YOSEventTypeNumber(event->GetCode()) != g_nYOSEventTypeMessage ||
        record->size < sizeof(YOS_MSGBUS_MESSAGE_RECORD))
        return true;
    const YOS_MSGBUS_MESSAGE_RECORD* message = reinterpret_cast<const YOS_MSGBUS_MESSAGE_RECORD*>(record);
    // The host's notices and status always; other frames only those the
    // object's side acts on: an owner those sent to its id by others, a
    // client those from its owner. The id changes only on the object's own
    // thread, with every frame posted before it still to come there: with
    // no id yet everything is kept, as that thread may learn the id first.
    const int32_t id = GetOwnerId();
    if (message->source == YOS_MSGBUS_HOST_ID || id == YOS_MSGBUS_NO_ID)
        return true;
    return m_nKind == YOS_MSGOBJ_OWNER ? message->destination == id && message->source != id
                                       : message->source == id;
}

YOSMessageBus* YOSMessageObjectCoreImpl::_Bus() const
{
    return g_pYOSMessageBus.Get();
}

// The mutex is recursive; m_nLockDepth counts the Lock calls and changes only with the mutex held,
// which lets Unlock recognise the outermost level.
int32_t YOSMessageObjectCoreImpl::Lock()
{
    m_mutex.lock();
    ++m_nLockDepth;
    return 0;
}

// Gives back one Lock. The outermost call first sends the marked values and any synchronisation
// replies with the mutex still held, so that GetData reads the state the lock protects. Answers
// EPERM when the calling thread has no Lock to give back.
int32_t YOSMessageObjectCoreImpl::Unlock()
{
    // Outlives the mutex: a callback that let go of the object ends it here.
    UserScope scope(this);
    // Fails when another thread holds the mutex. When nobody holds it, it succeeds with a depth of
    // 0, which the next test turns away.
    if (!m_mutex.try_lock())
        return EPERM;
    // try_lock added a level of our own: this thread holds the mutex.
    if (m_nLockDepth == 0)
    {
        m_mutex.unlock();
        return EPERM;
    }
    if (--m_nLockDepth == 0 && (!m_changed.empty() || !m_syncReplies.empty()))
    {
        std::vector<int32_t> kinds;
        // Emptied before the callbacks run: GetData may lock, mark and unlock again, and that
        // inner Unlock must not send these kinds too. A kind marked twice is listed and sent
        // twice.
        kinds.swap(m_changed);
        int32_t begin = 0;
        int32_t item = 0;
        int32_t end = 0;
        int32_t source = YOS_MSGBUS_NO_ID;
        int32_t destination = YOS_MSGBUS_NO_ID;
        _GetPublication(&begin, &item, &end, &source, &destination);
        // The values first, so that the frames go out together.
        std::vector<std::pair<int32_t, YDKPtr<YOSData>>> values;
        for (int32_t kind : kinds)
        {
            YDKPtr<YOSData> data;
            YOSMessageObjectCallback* user = _User();
            if (user != nullptr && user->GetData(kind, &data) && !data.IsNull())
                values.emplace_back(kind, data);
        }
        // Refused sends are lost; the changed list is empty either way.
        std::lock_guard<std::recursive_mutex> order(m_sendOrder);
        if (!kinds.empty())
        {
            YOSMessageBusBatch batch(_Bus());
            _Send(source, destination, begin);
            for (const auto& value : values)
                _SendItem(source, destination, item, value.first, value.second->GetData(), value.second->GetSize());
            _Send(source, destination, end);
        }
        // The replies follow the end frame, so a client has applied the state by the time it
        // counts as synchronised.
        std::vector<int32_t> replies;
        replies.swap(m_syncReplies);
        for (int32_t reply : replies)
            _Send(GetOwnerId(), reply, YOS_MSGOBJ_SYNC_DONE);
    }
    // One level for the try_lock above, one for the caller's Lock.
    m_mutex.unlock();
    m_mutex.unlock();
    return 0;
}

YOSBOOL YOSMessageObjectCoreImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSStringImpl(m_name.c_str(), m_name.size());
    return 1;
}

// Only notes the kind; the callback is asked for the value at the next outermost Unlock. Called
// outside Lock, it sends nothing until a later Lock and Unlock.
YOSBOOL YOSMessageObjectCoreImpl::SetChanged(int32_t kind)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_changed.push_back(kind);
    return 1;
}

YOSBOOL YOSMessageObjectCoreImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    YDKPtr<YOSEventSource> source(static_cast<YOSEventSource*>(m_pEventSource));
    *out = source.Detach();
    return *out != nullptr ? 1 : 0;
}

// True while OnEvent dispatches a bus message for this object on this thread. A nested delivery to
// another object hides it until that one returns.
bool YOSMessageObjectCoreImpl::_OnDeliveryThread() const
{
    return yosmessageobject::t_pDelivering == this;
}

void YOSMessageObjectCoreImpl::OnEvent(YOSEvent* event)
{
    // Declared first, so that it ends last: a callback may have let go of
    // the object, which then goes with this scope.
    UserScope scope(this);
    if (event == nullptr || !scope.IsOpen())
        return;
    const YOS_EVENT_RECORD* record = event->GetData();
    const YOS_EVENT_ID id = event->GetCode();
    if (record != nullptr && YOSEventTypeNumber(id) == g_nYOSEventTypeMessage && YOSEventGroup(id) == 0 &&
        YOSEventCode(id) == 0 && record->size >= sizeof(YOS_MSGBUS_MESSAGE_RECORD))
    {
        const YOS_MSGBUS_MESSAGE_RECORD* message = reinterpret_cast<const YOS_MSGBUS_MESSAGE_RECORD*>(record);
        const uint8_t* payload = YOSMessagePayload(message);
        // The size test above keeps this subtraction from wrapping. A message that claims more
        // payload than its record holds is dropped.
        if (message->payloadLength <= record->size - sizeof(YOS_MSGBUS_MESSAGE_RECORD))
        {
            // Saved and put back, as a callback may run another object's delivery on this thread.
            const YOSMessageObjectCoreImpl* outer = yosmessageobject::t_pDelivering;
            yosmessageobject::t_pDelivering = this;
            __atomic_store_n(&m_bHandledEvents, true, __ATOMIC_RELEASE);
            // Frames of other participants go to the side's _OnFrame. The bus host's own messages
            // are told apart by their flags, and others than these three are ignored.
            if (message->source != YOS_MSGBUS_HOST_ID)
            {
                _OnFrame(message->source, message->destination, message->flags, payload, message->payloadLength);
            }
            else if (message->flags == YOS_MSGBUS_RELEASE_NOTICE && message->payloadLength >= 4)
            {
                _OnReleased(static_cast<int32_t>(yosmessageobject::ReadU32(payload)));
            }
            else if (message->payloadLength == 0 && message->flags == YOS_MSGBUS_STATUS_CONNECTED)
            {
                _OnConnected();
            }
            else if (message->payloadLength == 0 && message->flags == YOS_MSGBUS_STATUS_DISCONNECTED)
            {
                _OnLost();
            }
            yosmessageobject::t_pDelivering = outer;
        }
    }
}

// Gets _OnConnected to run on the object's event host and waits for it, by posting a connected
// status shaped like the bus host's own on the private source. True means handled within the
// limit; after false a posted message may still be handled later.
bool YOSMessageObjectCoreImpl::_PostConnect(uint32_t limitMs)
{
    YOSThreadFactory* threads = g_pYOSThreadFactory.Get();
    YOSEventFactory* events = g_pYOSEventFactory.Get();
    YDKPtr<YOSThreadEvent> done;
    if (threads == nullptr || events == nullptr || !threads->CreateThreadEvent(0, 0, &done) || done.IsNull())
        return false;
    YOS_MSGBUS_MESSAGE_RECORD record{};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(g_nYOSEventTypeMessage, 0, 0);
    record.sender = m_pConnectSource;
    record.senderAccessor = &YOSEventValueAccessor;
    record.source = YOS_MSGBUS_HOST_ID;
    record.destination = YOS_MSGBUS_SELF_ID;
    record.flags = YOS_MSGBUS_STATUS_CONNECTED;
    record.payloadLength = 0;
    yosmessageobject::HandledTrigger* trigger = new yosmessageobject::HandledTrigger(done);
    YDKPtr<YOSEvent> event;
    if (!events->CreateTriggerEvent(reinterpret_cast<YOS_EVENT_RECORD*>(&record), trigger, &event) ||
        event.IsNull())
    {
        delete trigger;
        return false;
    }
    m_pConnectSource->Post(event);
    // The trigger fires when the last reference goes; kept here, this one would hold it back until
    // the wait ran out.
    event.Release();
    // A host that is not dispatching yet would only let the wait run out.
    if (!_HostRuns())
        return false;
    return done->Wait(limitMs > 0 ? limitMs : 1) != 0;
}

bool YOSMessageObjectCoreImpl::_HostRuns() const
{
    YOSEventHostImpl* host = dynamic_cast<YOSEventHostImpl*>(m_pHost);
    return host == nullptr || host->IsDispatching();
}

// False without a bus or when the bus refuses the frame. Only the client's OnPost acts on that, by
// delivering its event locally.
bool YOSMessageObjectCoreImpl::_Send(int32_t source, int32_t destination, int32_t flags, const void* payload,
                                     uint32_t length)
{
    YOSMessageBus* bus = _Bus();
    return bus != nullptr && bus->Send(payload, length, source, destination, flags) != 0;
}

// The payload is kind, length, bytes and a fixed padding that the length does not count. Kind 7
// with 5 bytes begins 07 00 00 00 05 00 00 00. _ParseItem relies on exactly this sum.
bool YOSMessageObjectCoreImpl::_SendItem(int32_t source, int32_t destination, int32_t flags, int32_t kind,
                                         const uint8_t* bytes, uint32_t length)
{
    std::vector<uint8_t> payload;
    payload.reserve(sizeof(YOS_MSGOBJ_ITEM_HEADER) + length + YOS_MSGOBJ_PADDING);
    yosmessageobject::AppendU32(&payload, static_cast<uint32_t>(kind));
    yosmessageobject::AppendU32(&payload, length);
    payload.insert(payload.end(), bytes, bytes + length);
    payload.insert(payload.end(), yosmessageobject::kPadding, yosmessageobject::kPadding + YOS_MSGOBJ_PADDING);
    return _Send(source, destination, flags, payload.data(), static_cast<uint32_t>(payload.size()));
}

bool YOSMessageObjectCoreImpl::_SendEvent(int32_t source, int32_t destination, int32_t flags, YOSData* data)
{
    const uint32_t length = data->GetSize();
    std::vector<uint8_t> payload;
    payload.reserve(4 + length + YOS_MSGOBJ_PADDING);
    yosmessageobject::AppendU32(&payload, length);
    payload.insert(payload.end(), data->GetData(), data->GetData() + length);
    payload.insert(payload.end(), yosmessageobject::kPadding, yosmessageobject::kPadding + YOS_MSGOBJ_PADDING);
    return _Send(source, destination, flags, payload.data(), static_cast<uint32_t>(payload.size()));
}

// A begin that finds an earlier update of the source unfinished throws its items away, so that the
// two are not mixed.
void YOSMessageObjectCoreImpl::_BeginUpdate(int32_t source)
{
    std::lock_guard<std::mutex> guard(m_updateLock);
    m_updates[source].clear();
}

// An item that is malformed, or whose source has sent no begin, is dropped; the other items of its
// update still count.
void YOSMessageObjectCoreImpl::_AddItem(int32_t source, const uint8_t* payload, uint32_t length)
{
    YOSMessageItem item;
    if (!_ParseItem(payload, length, &item))
        return;
    std::lock_guard<std::mutex> guard(m_updateLock);
    auto found = m_updates.find(source);
    if (found != m_updates.end())
        found->second.push_back(std::move(item));
}

// Moves the items out and closes the update, so that the callbacks applying them run without
// m_updateLock. False when no begin came; true with an empty list when no item followed it.
bool YOSMessageObjectCoreImpl::_TakeUpdate(int32_t source, std::vector<YOSMessageItem>* items)
{
    std::lock_guard<std::mutex> guard(m_updateLock);
    auto found = m_updates.find(source);
    if (found == m_updates.end())
        return false;
    items->swap(found->second);
    m_updates.erase(found);
    return true;
}

// YOS_MSGBUS_NO_ID stands for all sources, so a caller that means a single one must rule it out
// first.
void YOSMessageObjectCoreImpl::_DropUpdates(int32_t source)
{
    std::lock_guard<std::mutex> guard(m_updateLock);
    if (source == YOS_MSGBUS_NO_ID)
        m_updates.clear();
    else
        m_updates.erase(source);
}

bool YOSMessageObjectCoreImpl::_ParseItem(const uint8_t* payload, uint32_t length, YOSMessageItem* item)
{
    const uint32_t header = sizeof(YOS_MSGOBJ_ITEM_HEADER);
    // Comes first, as a shorter payload would wrap the unsigned subtraction below.
    if (length < header + YOS_MSGOBJ_PADDING)
        return false;
    const uint32_t size = yosmessageobject::ReadU32(payload + 4);
    if (size != length - header - YOS_MSGOBJ_PADDING)
        return false;
    item->kind = static_cast<int32_t>(yosmessageobject::ReadU32(payload));
    item->bytes.assign(payload + header, payload + header + size);
    return true;
}

// The bytes answered point into the payload and last only as long as the bus event being handled.
bool YOSMessageObjectCoreImpl::_ParseEvent(const uint8_t* payload, uint32_t length, const uint8_t** bytes,
                                           uint32_t* size)
{
    if (length < 4 + YOS_MSGOBJ_PADDING)
        return false;
    *size = yosmessageobject::ReadU32(payload);
    if (*size != length - 4 - YOS_MSGOBJ_PADDING)
        return false;
    *bytes = payload + 4;
    return true;
}

// Turns received bytes into an event and posts it on this object's source, which asks OnPost. On
// the owner that sends the event on to the clients; on a client the delivery-thread test there
// keeps it from going back to the owner.
bool YOSMessageObjectCoreImpl::_PostShared(const uint8_t* bytes, uint32_t length)
{
    YDKPtr<YOSEvent> event;
    YOSMessageObjectCallback* user = _User();
    if (user == nullptr || !user->DeserializeEvent(bytes, length, &event) || event.IsNull())
        return false;
    YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || record->size < YOS_EVENT_RECORD_SHORT_SIZE)
        return false;
    // The event was built from another participant's bytes, so this object's own source is entered
    // as its sender before listeners see it.
    record->sender = static_cast<YOSEventSource*>(m_pEventSource);
    record->senderAccessor = &YOSEventValueAccessor;
    m_pEventSource->Post(event);
    return true;
}

// ---- YOSMessageObjectHost

YOSMessageObjectHost::YOSMessageObjectHost(const wchar_t* name, YOSMessageObjectCallback* callback,
                                           const int32_t* kinds, uint32_t count)
    : YOSMessageObjectCoreImpl(name, YOS_MSGOBJ_OWNER, callback),
      m_kinds(kinds != nullptr ? std::vector<int32_t>(kinds, kinds + count) : std::vector<int32_t>())
{
}

void YOSMessageObjectHost::Connect()
{
    if (_PostConnect(YOS_MSGOBJ_CONNECT_LIMIT_MS))
        return;
    if (!_HostRuns())
        YOS_LOG(YOS_LOG_STATUS, static_cast<YOSMessageObject*>(this),
                L"Message object '%ls' connects when the services start", m_name.c_str());
    else
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageObject*>(this),
                L"Message object '%ls' not connected within %u ms", m_name.c_str(), YOS_MSGOBJ_CONNECT_LIMIT_MS);
}

// The owner's id at both ends marks a publication: clients take such frames as state, and the
// owner's own filter drops them.
void YOSMessageObjectHost::_GetPublication(int32_t* begin, int32_t* item, int32_t* end, int32_t* source,
                                           int32_t* destination)
{
    *begin = YOS_MSGOBJ_OWNER_BEGIN;
    *item = YOS_MSGOBJ_OWNER_ITEM;
    *end = YOS_MSGOBJ_OWNER_END;
    *source = GetOwnerId();
    *destination = GetOwnerId();
}

// The id is stored before the ready frame goes, because clients answer that frame with
// synchronisation requests, which _OnFrame ignores while the object has no id.
void YOSMessageObjectHost::_OnConnected()
{
    YOSMessageBus* bus = _Bus();
    const int32_t id = bus != nullptr ? bus->AcquireId(m_name.c_str(), 1) : YOS_MSGBUS_NO_ID;
    _SetObjectId(id);
    if (id != YOS_MSGBUS_NO_ID)
        _Send(id, id, YOS_MSGOBJ_OWNER_READY);
}

void YOSMessageObjectHost::_OnLost()
{
    _SetObjectId(YOS_MSGBUS_NO_ID);
    _DropUpdates(YOS_MSGBUS_NO_ID);
}

void YOSMessageObjectHost::_OnReleased(int32_t id)
{
    // A client that went in the middle of an update.
    if (id != YOS_MSGBUS_NO_ID)
        _DropUpdates(id);
}

// The filter lets everything through while the object has no id, so source and destination are
// tested again here.
void YOSMessageObjectHost::_OnFrame(int32_t source, int32_t destination, int32_t flags, const uint8_t* payload,
                                    uint32_t length)
{
    const int32_t id = GetOwnerId();
    if (id == YOS_MSGBUS_NO_ID || destination != id || source == id || source < 0)
        return;
    switch (flags)
    {
    case YOS_MSGOBJ_BEGIN:
        _BeginUpdate(source);
        break;
    case YOS_MSGOBJ_ITEM:
        _AddItem(source, payload, length);
        break;
    case YOS_MSGOBJ_COMMIT:
        _Commit(source);
        break;
    case YOS_MSGOBJ_SYNC:
        _Sync(source);
        break;
    case YOS_MSGOBJ_EVENT:
    {
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        if (_ParseEvent(payload, length, &bytes, &size))
            _PostShared(bytes, size);
        break;
    }
    default:
        break;
    }
}

// A client's values take effect only here; without a commit they wait and are dropped if the
// client goes. The publication also returns them to the client that sent them.
void YOSMessageObjectHost::_Commit(int32_t source)
{
    std::vector<YOSMessageItem> items;
    if (!_TakeUpdate(source, &items) || items.empty())
        return;
    const int32_t id = GetOwnerId();
    // Applied here and published again, in one batch of frames: a client
    // applies the values at the end frame, so what the callbacks share
    // meanwhile still comes before that. What they mark changed goes out
    // when the lock is let go.
    Lock();
    for (const YOSMessageItem& item : items)
        if (YOSMessageObjectCallback* user = _User())
            user->ApplyData(item.kind, item.bytes.data(), static_cast<uint32_t>(item.bytes.size()));
    {
        YOSMessageBusBatch batch(_Bus());
        _Send(id, id, YOS_MSGOBJ_OWNER_BEGIN);
        for (const YOSMessageItem& item : items)
            _SendItem(id, id, YOS_MSGOBJ_OWNER_ITEM, item.kind, item.bytes.data(),
                      static_cast<uint32_t>(item.bytes.size()));
        _Send(id, id, YOS_MSGOBJ_OWNER_END);
    }
    Unlock();
}

// The state is published to the owner's id, so the other clients apply it as well; only the reply
// is addressed to source.
void YOSMessageObjectHost::_Sync(int32_t source)
{
    // The notice follows the state in the outermost Unlock.
    Lock();
    for (int32_t kind : m_kinds)
        SetChanged(kind);
    m_syncReplies.push_back(source);
    Unlock();
}

// Answers 1 in each case, as the owner's listeners get the event here and the copy sent is for the
// clients.
YOSBOOL YOSMessageObjectHost::OnPost(YOSEvent* event)
{
    UserScope scope(this);
    YOSMessageObjectCallback* user = scope.IsOpen() ? _User() : nullptr;
    YDKPtr<YOSData> data;
    const int32_t id = GetOwnerId();
    if (user != nullptr && user->SerializeEvent(event, &data) && !data.IsNull())
    {
        // Unlock holds m_sendOrder while it publishes, so the event does not land between its
        // begin and end frames.
        std::lock_guard<std::recursive_mutex> order(m_sendOrder);
        _SendEvent(id, id, YOS_MSGOBJ_OWNER_EVENT, data);
    }
    return 1;
}

// ---- YOSMessageObjectClient

YOSMessageObjectClient::YOSMessageObjectClient(const wchar_t* name, YOSMessageObjectCallback* callback)
    : YOSMessageObjectCoreImpl(name, YOS_MSGOBJ_CLIENT, callback)
{
    if (YOSThreadFactory* threads = g_pYOSThreadFactory.Get())
        threads->CreateThreadEvent(0, 0, &m_pSyncEvent);
}

YOSMessageObjectClient::~YOSMessageObjectClient()
{
    YOSSafeRelease(m_pSyncEvent);
}

// Holds the creator until the first synchronisation, the news that there is no owner or no bus, or
// the deadline. Each round has _OnConnected fetch ids and send a request, then waits at most 500
// ms before asking again.
void YOSMessageObjectClient::Connect()
{
    if (m_pSyncEvent == nullptr)
        return;
    const int64_t deadline = yosmessageobject::NowMs() + YOS_MSGOBJ_CONNECT_LIMIT_MS;
    for (;;)
    {
        const int64_t left = deadline - yosmessageobject::NowMs();
        if (left > 0)
        {
            _PostConnect(static_cast<uint32_t>(left));
            if (!_HostRuns())
            {
                // Nothing answers before the services start.
                YOS_LOG(YOS_LOG_STATUS, static_cast<YOSMessageObject*>(this),
                        L"Message object '%ls' synchronises when the services start", m_name.c_str());
                _ReleaseCreator();
                return;
            }
            const int64_t wait = deadline - yosmessageobject::NowMs();
            // With 1200 ms left this waits 500, with 200 left it waits 200, and past the deadline
            // 1.
            if (m_pSyncEvent->Wait(static_cast<uint32_t>(wait > 500 ? 500 : (wait > 0 ? wait : 1))))
            {
                // Going on without an owner has been said already.
                if (!__atomic_load_n(&m_bSynced, __ATOMIC_ACQUIRE) && !__atomic_load_n(&m_bNoOwner, __ATOMIC_ACQUIRE))
                    YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageObject*>(this),
                            L"Message object '%ls' has no bus to its owner; going on without it", m_name.c_str());
                return;
            }
        }
        if (deadline - yosmessageobject::NowMs() <= 0)
            break;
    }
    // Going on without an owner: the synchronisation that comes later counts
    // as a resynchronisation.
    YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageObject*>(this),
            L"Message object '%ls' found no owner within %u ms; going on without it", m_name.c_str(),
            YOS_MSGOBJ_CONNECT_LIMIT_MS);
    _ReleaseCreator();
}

// Answers whether the creator had been let go before, so only the first call gets false. What a
// woken creator reads must be stored before this call.
bool YOSMessageObjectClient::_ReleaseCreator()
{
    const bool before = __atomic_exchange_n(&m_bCreatorReleased, true, __ATOMIC_ACQ_REL);
    m_pSyncEvent->Set();
    return before;
}

// Runs from the client's own id to the owner's, and its end frame is a commit: the owner applies
// the values and publishes them to all clients.
void YOSMessageObjectClient::_GetPublication(int32_t* begin, int32_t* item, int32_t* end, int32_t* source,
                                             int32_t* destination)
{
    *begin = YOS_MSGOBJ_BEGIN;
    *item = YOS_MSGOBJ_ITEM;
    *end = YOS_MSGOBJ_COMMIT;
    *source = _AnonymousId();
    *destination = GetOwnerId();
}

void YOSMessageObjectClient::_OnConnected()
{
    YOSMessageBus* bus = _Bus();
    // Both asked at once: one round trip to the host, not two.
    const wchar_t* const names[2] = {nullptr, m_name.c_str()};
    const uint8_t owners[2] = {1, 0};
    // Without a bus both stay at no id and the branch below returns, so bus is not null at
    // HasOwner.
    int32_t ids[2] = {YOS_MSGBUS_NO_ID, YOS_MSGBUS_NO_ID};
    if (bus != nullptr)
        bus->AcquireIds(names, owners, 2, ids);
    const int32_t anonymous = ids[0];
    const int32_t id = ids[1];
    if (anonymous == YOS_MSGBUS_NO_ID || id == YOS_MSGBUS_NO_ID)
    {
        // No bus to reach an owner through: a creator does not wait for
        // one; the bus's connected status brings the synchronisation later.
        __atomic_store_n(&m_nAnonymousId, YOS_MSGBUS_NO_ID, __ATOMIC_RELEASE);
        _SetObjectId(YOS_MSGBUS_NO_ID);
        _ReleaseCreator();
        return;
    }
    // _OnFrame checks the owner's answer against both ids, so they are in place before the request
    // goes.
    __atomic_store_n(&m_nAnonymousId, anonymous, __ATOMIC_RELEASE);
    _SetObjectId(id);
    _Send(anonymous, id, YOS_MSGOBJ_SYNC);
    // Asked after the request went: an owner that comes from now on announces
    // itself, and the state it publishes then catches this side up. A creator
    // waits only for an owner that is there.
    const bool owned = bus->HasOwner(id);
    if (!owned && !__atomic_load_n(&m_bCreatorReleased, __ATOMIC_ACQUIRE))
    {
        YOS_LOG(YOS_LOG_STATUS, static_cast<YOSMessageObject*>(this),
                L"Message object '%ls' has no owner yet; it takes the owner's state when one comes", m_name.c_str());
        __atomic_store_n(&m_bNoOwner, true, __ATOMIC_RELEASE);
        _ReleaseCreator();
    }
}

// m_bSynced falls before the creator is woken, so that Connect does not take the object for
// synchronised, and OnPost delivers events locally from then on. The callback is told even if no
// synchronisation had been reached.
void YOSMessageObjectClient::_Disconnect()
{
    _DropUpdates(YOS_MSGBUS_NO_ID);
    __atomic_store_n(&m_bSynced, false, __ATOMIC_RELEASE);
    // Lets a creator waiting for its first synchronisation go on.
    _ReleaseCreator();
    if (YOSMessageObjectCallback* user = _User())
        user->OnDisconnected();
}

// Unlike _OnReleased this clears the ids too, so _OnConnected has to fetch them again.
void YOSMessageObjectClient::_OnLost()
{
    _Disconnect();
    __atomic_store_n(&m_nAnonymousId, YOS_MSGBUS_NO_ID, __ATOMIC_RELEASE);
    _SetObjectId(YOS_MSGBUS_NO_ID);
}

void YOSMessageObjectClient::_OnReleased(int32_t id)
{
    // The owner's connection is gone; the ids stay for its return.
    if (id != YOS_MSGBUS_NO_ID && id == GetOwnerId())
        _Disconnect();
}

void YOSMessageObjectClient::_OnFrame(int32_t source, int32_t destination, int32_t flags, const uint8_t* payload,
                                      uint32_t length)
{
    const int32_t id = GetOwnerId();
    if (id == YOS_MSGBUS_NO_ID || source != id)
        return;
    // Frames not sent to the owner's id are meant for one client: with owner 5 and own id 9, 5 to
    // 9 completes this client's synchronisation and 5 to 12 is ignored.
    if (destination != id)
    {
        if (flags == YOS_MSGOBJ_SYNC_DONE && destination == _AnonymousId())
        {
            _SyncDone();
        }
        return;
    }
    switch (flags)
    {
    case YOS_MSGOBJ_OWNER_BEGIN:
        _BeginUpdate(id);
        break;
    case YOS_MSGOBJ_OWNER_ITEM:
        _AddItem(id, payload, length);
        break;
    case YOS_MSGOBJ_OWNER_END:
        _ApplyPublication();
        break;
    case YOS_MSGOBJ_OWNER_EVENT:
    {
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        if (__atomic_load_n(&m_bSynced, __ATOMIC_ACQUIRE) && _ParseEvent(payload, length, &bytes, &size))
            _PostShared(bytes, size);
        break;
    }
    case YOS_MSGOBJ_OWNER_READY:
        // The owner is back: ask again, with ids of our own if we have none.
        if (_AnonymousId() == YOS_MSGBUS_NO_ID)
            _OnConnected();
        else
            _Send(_AnonymousId(), id, YOS_MSGOBJ_SYNC);
        break;
    default:
        break;
    }
}

// Runs at the end frame, so a publication is applied as a whole under one Lock. What a callback
// marks changed meanwhile goes to the owner in the outermost Unlock.
void YOSMessageObjectClient::_ApplyPublication()
{
    std::vector<YOSMessageItem> items;
    if (!_TakeUpdate(GetOwnerId(), &items) || items.empty())
        return;
    Lock();
    for (const YOSMessageItem& item : items)
    {
        if (YOSMessageObjectCallback* user = _User())
            user->ApplyData(item.kind, item.bytes.data(), static_cast<uint32_t>(item.bytes.size()));
    }
    Unlock();
}

// m_bSynced is stored first because Connect reads it once woken. The first synchronisation of a
// waiting creator makes _ReleaseCreator answer false, and OnResynced is not called.
void YOSMessageObjectClient::_SyncDone()
{
    __atomic_store_n(&m_bSynced, true, __ATOMIC_RELEASE);
    // Already let go: a creator has gone on before, so this is a
    // synchronisation after a loss (or after going on without an owner).
    if (_ReleaseCreator())
    {
        if (YOSMessageObjectCallback* user = _User())
            user->OnResynced();
    }
}

// 1 lets the event go to the listeners here. 0 holds it back, because the owner sends it on to its
// clients and it then arrives through _PostShared; delivered here as well, it would be seen twice.
YOSBOOL YOSMessageObjectClient::OnPost(YOSEvent* event)
{
    // Events that came back from the owner, events posted before the object
    // handled any bus event, and events posted while no owner is synchronised
    // (gone, or never found) are delivered here at once: sent, they would be
    // lost.
    if (_OnDeliveryThread() || !_HasHandledEvents() || !__atomic_load_n(&m_bSynced, __ATOMIC_ACQUIRE))
        return 1;
    UserScope scope(this);
    YOSMessageObjectCallback* user = scope.IsOpen() ? _User() : nullptr;
    YDKPtr<YOSData> data;
    // A send that fails (the bus went with its owner before this object
    // heard of it) is delivered here rather than lost.
    if (user != nullptr && user->SerializeEvent(event, &data) && !data.IsNull() &&
        !_SendEvent(_AnonymousId(), GetOwnerId(), YOS_MSGOBJ_EVENT, data))
        return 1;
    return 0;
}
