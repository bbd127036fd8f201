// Message objects: named state, with a stream of events, shared by several
// processes over the message bus.
//
// One process holds the owner side of a name (kind 0); every other process
// that uses the name holds a client side (kind 1). The state is divided into
// numbered data kinds that the user's callback turns into bytes and back.
// A change is published with Lock, SetChanged for each kind touched, Unlock:
// the outermost Unlock sends the marked kinds. On the owner they go to every
// client; on a client they go to the owner, which applies them and publishes
// them again, so the change takes effect in every process (the sender's own
// included) when the owner's publication arrives. An event posted on the
// object's event source in any process reaches the object's listeners in
// every process once. Only the callback's bytes cross processes.
//
// Threads: the callback's ApplyData, OnDisconnected, OnResynced and
// DeserializeEvent run on the object's own event-host thread, in the order
// the frames came; SerializeEvent runs on the posting thread (and on the
// owner's event-host thread for events that clients posted). A client's
// creation waits for its first synchronisation with an owner that is on the
// bus, at most YOS_MSGOBJ_CONNECT_LIMIT_MS; it does not wait at all while
// the bus has no host or the name no owner. The synchronisation that comes
// after it went on counts as a resynchronisation: the owner's state arrives
// through ApplyData, then OnResynced.
#pragma once

#include "YOSEvents.h"
#include "YOSThread.h"

class YOSData;
class YOSString;

// Sides of CreateMessageObject.
constexpr int32_t YOS_MSGOBJ_OWNER = 0;
constexpr int32_t YOS_MSGOBJ_CLIENT = 1;

// How long a client's creation waits for an owner on the bus that does not
// answer before it goes on without it; the first synchronisation after that
// counts as a resynchronisation.
constexpr uint32_t YOS_MSGOBJ_CONNECT_LIMIT_MS = 3000;

// Frame flags of message objects. A client sends 0 to 4 from its anonymous
// id to the object id; the owner sends the others from the object id to the
// object id, except SYNC_DONE, which goes to the asking client's anonymous id.
constexpr int32_t YOS_MSGOBJ_BEGIN = 0;           // a client's update begins
constexpr int32_t YOS_MSGOBJ_ITEM = 1;            // one data kind of the update
constexpr int32_t YOS_MSGOBJ_COMMIT = 2;          // the update is complete
constexpr int32_t YOS_MSGOBJ_SYNC = 3;            // the client asks for the full state
constexpr int32_t YOS_MSGOBJ_EVENT = 4;           // an event posted in the client's process
constexpr int32_t YOS_MSGOBJ_OWNER_BEGIN = 0x10000;
constexpr int32_t YOS_MSGOBJ_OWNER_ITEM = 0x10001;
constexpr int32_t YOS_MSGOBJ_OWNER_END = 0x10002;  // apply the publication
constexpr int32_t YOS_MSGOBJ_SYNC_DONE = 0x10003;  // after the full publication
constexpr int32_t YOS_MSGOBJ_OWNER_EVENT = 0x10004;
constexpr int32_t YOS_MSGOBJ_OWNER_READY = 0x10005; // the owner joined the bus

// Payloads (little-endian): an item is i32 kind, u32 length, the bytes and 3
// zero bytes; event data is u32 length, the bytes and 3 zero bytes. Frames
// whose sizes disagree are dropped.
struct YOS_MSGOBJ_ITEM_HEADER
{
    int32_t kind;
    uint32_t length;
};
constexpr uint32_t YOS_MSGOBJ_PADDING = 3;

// Implemented by the user of a message object, who keeps it alive as long as
// the object; the object does not own it. Once the object's last Release has
// returned, none of these runs or starts (that Release waits for a call in
// progress on another thread); a callback that releases the object itself is
// the last one.
class YOSMessageObjectCallback
{
public:
    virtual ~YOSMessageObjectCallback() {}
    // Published data of one kind to take over.
    virtual void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) = 0;
    // The current data of one kind, or false to leave the kind out.
    virtual YOSBOOL GetData(int32_t kind, YOSData** out) = 0;
    // The client side lost its owner or the bus.
    virtual void OnDisconnected() = 0;
    // The client side was synchronised again after a loss (or after a
    // creation that went on without an owner).
    virtual void OnResynced() = 0;
    // An event as bytes; false: the event is not shared.
    virtual YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) = 0;
    // A new event from bytes; false drops them. The object makes its own
    // event source the event's sender.
    virtual YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) = 0;
};

class YOSMessageObject : public YOSThreadSync
{
public:
    // Lock: takes the object's mutex (recursive). Unlock: the outermost one
    // publishes the kinds marked changed, then lets the mutex go. Both answer 0.
    virtual YOSBOOL GetName(YOSString** out) = 0;
    // The bus id bound to the name, -1 while none is held.
    virtual int32_t GetOwnerId() = 0;
    // YOS_MSGOBJ_OWNER or YOS_MSGOBJ_CLIENT.
    virtual int32_t GetKind() = 0;
    // Marks a kind for the next outermost Unlock; a kind marked twice is
    // published twice.
    virtual YOSBOOL SetChanged(int32_t kind) = 0;
    // The source of the object's shared events, retained. Post shared events
    // on it; their sender must be this source.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;

    // Other names some callers use.
    int32_t IsHost() { return GetKind(); }
    YOSBOOL Post(int32_t kind) { return SetChanged(kind); }
};

class YOSMessageFactory : public YOSInterface
{
public:
    // Kind 0 makes the owner side, kind 1 a client side (which returns after
    // its first synchronisation, a loss, a bus without host, or the connect
    // limit); other kinds answer 0. The data kinds are the owner's full state, published in this
    // order to each client that asks.
    virtual YOSBOOL CreateMessageObject(const wchar_t* name, int32_t kind, YOSMessageObjectCallback* callback,
                                        const int32_t* dataKinds, uint32_t kindCount,
                                        YOSMessageObject** out) = 0;
};
