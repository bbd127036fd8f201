// The two sides of a message object: the owner (YOSMessageObjectHost) and a
// client (YOSMessageObjectClient). Each has an event host of its own whose
// thread handles the bus's MESSAGE events for the object, in order.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSMessage.h"
#include "YOSMessageBus.h"
#include "YOSEventSourceImpl.h"

class YOSEventSourceCoreImpl;

class YOSMessageBus;

// One data kind of an update or a publication, as it came.
struct YOSMessageItem
{
    int32_t kind;
    std::vector<uint8_t> bytes;
};

// What both sides share: the count, the name and callback, the mutex with
// its lock depth and changed list, the event source, and the listener and
// event host through which the bus's MESSAGE events arrive.
//
// The user's callback is called only inside a user scope: the event host's
// delivery, a post's OnPost and an Unlock. The last Release closes the
// object: no scope opens any more, the release waits for the scopes of
// other threads and detaches the object from its event host, so that once
// it returned no callback of the user runs or starts. Released inside a
// scope of its own thread (a callback that lets go of the object), it
// neither waits for itself nor calls the user again, and the object goes
// when that thread's outermost scope ends.
class YOSMessageObjectCoreImpl : public YOSMessageObject,
                                 public YOSEventSourceCallback,
                                 public YOSEventListenerCallback,
                                 public YOSEventQueueFilter
{
public:
    int32_t Retain() override { return YOSAtomicIncrement(&m_nRefCount); }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t Lock() override;
    int32_t Unlock() override;
    YOSBOOL GetName(YOSString** out) override;
    int32_t GetOwnerId() override { return __atomic_load_n(&m_nObjectId, __ATOMIC_ACQUIRE); }
    int32_t GetKind() override { return m_nKind; }
    YOSBOOL SetChanged(int32_t kind) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // The bus's MESSAGE events, on the object's event-host thread.
    void OnEvent(YOSEvent* event) override;
    // On the bus's posting thread: whether OnEvent could act on a frame, so
    // that frames between others do not wake the object's thread.
    bool WantsEvent(YOSEvent* event) override;

    // Makes the event source, listener and event host and attaches the
    // object to the bus's caster; false when any of them is missing.
    bool Attach();

protected:
    YOSMessageObjectCoreImpl(const wchar_t* name, int32_t kind, YOSMessageObjectCallback* callback);
    ~YOSMessageObjectCoreImpl() override;

    // Status events of the bus (source -2): connected, lost, released id.
    virtual void _OnConnected() = 0;
    virtual void _OnLost() = 0;
    virtual void _OnReleased(int32_t id) = 0;
    // Every other frame the bus relays.
    virtual void _OnFrame(int32_t source, int32_t destination, int32_t flags, const uint8_t* payload,
                          uint32_t length) = 0;
    // The frames of a publication at the outermost Unlock: begin, item, end
    // flags and the addresses.
    virtual void _GetPublication(int32_t* begin, int32_t* item, int32_t* end, int32_t* source,
                                 int32_t* destination) = 0;

    // Counts a thread into the object's work that may call the user; open
    // while the object is not closed (or the thread is already inside).
    class UserScope
    {
    public:
        explicit UserScope(YOSMessageObjectCoreImpl* object);
        ~UserScope();
        UserScope(const UserScope&) = delete;
        UserScope& operator=(const UserScope&) = delete;
        bool IsOpen() const { return m_bEntered; }

    private:
        static thread_local UserScope* s_pInnermost;
        YOSMessageObjectCoreImpl* const m_pObject;
        UserScope* const m_pOuter; // the thread's previous scope, of any object
        bool m_bEntered = false;
        friend class YOSMessageObjectCoreImpl;
    };

    // The user's callback, or null once the object is closed.
    YOSMessageObjectCallback* _User() const
    {
        return __atomic_load_n(&m_bClosed, __ATOMIC_ACQUIRE) ? nullptr : m_pCallback;
    }
    // The synthetic connect, handled on the event-host thread like any bus
    // event; waits until it was handled or the limit passed. With the
    // services stopped it only posts: the event waits in the host's queue
    // for their start, so a wait could only run out.
    bool _PostConnect(uint32_t limitMs);
    // Whether the object's event host runs its thread (the services run).
    bool _HostRuns() const;
    // Sends one frame through the process's bus; false when refused.
    bool _Send(int32_t source, int32_t destination, int32_t flags, const void* payload = nullptr,
               uint32_t length = 0);
    bool _SendItem(int32_t source, int32_t destination, int32_t flags, int32_t kind, const uint8_t* bytes,
                   uint32_t length);
    bool _SendEvent(int32_t source, int32_t destination, int32_t flags, YOSData* data);
    // A new event from shared bytes, posted on the object's source as its
    // sender; false when the callback made none.
    bool _PostShared(const uint8_t* bytes, uint32_t length);
    // Whether the calling thread is handling one of this object's bus events.
    bool _OnDeliveryThread() const;
    // Whether any bus event of the object has been handled yet.
    bool _HasHandledEvents() const { return __atomic_load_n(&m_bHandledEvents, __ATOMIC_ACQUIRE); }
    void _SetObjectId(int32_t id) { __atomic_store_n(&m_nObjectId, id, __ATOMIC_RELEASE); }
    YOSMessageBus* _Bus() const;

    // Updates being received, by sender (a client's anonymous id on the
    // owner side, the object id on a client side). Begin replaces any open
    // one; an item joins an open one; take hands it over and closes it.
    void _BeginUpdate(int32_t source);
    void _AddItem(int32_t source, const uint8_t* payload, uint32_t length);
    bool _TakeUpdate(int32_t source, std::vector<YOSMessageItem>* items);
    // Drops one sender's open update, or every one (source -1).
    void _DropUpdates(int32_t source);
    // An item payload: kind, length, bytes, 3 zero bytes; false when sizes disagree.
    static bool _ParseItem(const uint8_t* payload, uint32_t length, YOSMessageItem* item);
    // Event data: length, bytes, 3 zero bytes.
    static bool _ParseEvent(const uint8_t* payload, uint32_t length, const uint8_t** bytes, uint32_t* size);

    YOSMessageObjectCallback* const m_pCallback; // not owned
    const std::wstring m_name;
    const int32_t m_nKind;
    YOSEventSourceCoreImpl* m_pEventSource = nullptr; // its pre-filter is this object
    // Ids read without a lock.
    int32_t m_nObjectId = YOS_MSGBUS_NO_ID;
    // Under the object mutex: the clients whose synchronisation notice goes
    // out right after the next publication, in the same hold of the send
    // order.
    std::vector<int32_t> m_syncReplies;
    // Held while a publication's frames (and the notices after it) or an
    // owner's event go out, never while the user's callbacks run: a client
    // drops the owner's events until its notice, so none may come between
    // the state it was sent and that notice.
    std::recursive_mutex m_sendOrder;

private:
    // Scopes of this object open on the calling thread.
    int _OwnScopes() const;
    // The last reference went: closes and detaches; true when the object
    // may go now, false when an own scope of this thread deletes it.
    bool _Close();

    int32_t m_nRefCount = 1;
    bool m_bClosing = false; // the last reference went once
    // The scopes of every thread; m_bClosed is also read without the lock.
    std::mutex m_scopeLock;
    std::condition_variable m_scopeLeft;
    int m_nScopes = 0;
    bool m_bClosed = false;
    bool m_bDeleteOnLeave = false;
    std::recursive_mutex m_mutex; // the object mutex
    uint32_t m_nLockDepth = 0;
    bool m_bHandledEvents = false;
    std::vector<int32_t> m_changed;
    YOSEventListener* m_pListener = nullptr;
    YOSEventHost* m_pHost = nullptr;
    YOSEventSource* m_pBusCaster = nullptr;
    // Where the synthetic connects come from.
    YOSEventSource* m_pConnectSource = nullptr;
    std::mutex m_updateLock;
    std::map<int32_t, std::vector<YOSMessageItem>> m_updates;
};

class YOSMessageObjectHost final : public YOSMessageObjectCoreImpl
{
public:
    YOSMessageObjectHost(const wchar_t* name, YOSMessageObjectCallback* callback, const int32_t* kinds,
                         uint32_t count);
    // Acquires the object id as owner and tells the clients.
    void Connect();
    // Shares the event with every client; it is delivered here at once.
    YOSBOOL OnPost(YOSEvent* event) override;

protected:
    void _OnConnected() override;
    void _OnLost() override;
    void _OnReleased(int32_t id) override;
    void _OnFrame(int32_t source, int32_t destination, int32_t flags, const uint8_t* payload,
                  uint32_t length) override;
    void _GetPublication(int32_t* begin, int32_t* item, int32_t* end, int32_t* source,
                         int32_t* destination) override;

private:
    ~YOSMessageObjectHost() override = default;
    void _Commit(int32_t source);
    void _Sync(int32_t source);

    const std::vector<int32_t> m_kinds;
};

class YOSMessageObjectClient final : public YOSMessageObjectCoreImpl
{
public:
    YOSMessageObjectClient(const wchar_t* name, YOSMessageObjectCallback* callback);
    // Asks for the owner's state until the first synchronisation, a loss (a
    // bus without host counts as one), or the connect limit. With no owner on
    // the bus it returns at once: the owner's state arrives when one comes,
    // as after a loss.
    void Connect();
    // Events posted outside the object's thread go to the owner and are
    // delivered when they come back; those on it, and every event while no
    // owner is synchronised, are delivered here.
    YOSBOOL OnPost(YOSEvent* event) override;

protected:
    void _OnConnected() override;
    void _OnLost() override;
    void _OnReleased(int32_t id) override;
    void _OnFrame(int32_t source, int32_t destination, int32_t flags, const uint8_t* payload,
                  uint32_t length) override;
    void _GetPublication(int32_t* begin, int32_t* item, int32_t* end, int32_t* source,
                         int32_t* destination) override;

private:
    ~YOSMessageObjectClient() override;
    void _Disconnect();
    void _ApplyPublication();
    void _SyncDone();
    // Lets the creator go on; true when it had been let go before.
    bool _ReleaseCreator();
    int32_t _AnonymousId() const { return __atomic_load_n(&m_nAnonymousId, __ATOMIC_ACQUIRE); }

    int32_t m_nAnonymousId = YOS_MSGBUS_NO_ID;
    YOSThreadEvent* m_pSyncEvent = nullptr; // manual reset
    bool m_bCreatorReleased = false;        // the sync event was set; read and written atomically
    bool m_bSynced = false;                 // read and written atomically
    bool m_bNoOwner = false;                // the creator went on: no owner was on the bus
};
