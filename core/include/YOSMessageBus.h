// The loopback message bus between the processes of the suite.
//
// One process (the system program) hosts the bus; every other process is a
// client that finds the host's port in the port file "msgbus-lock" of the
// per-user folder, connects over loopback TCP, proves it belongs to the same
// user with the secret of that file, and registers for its bus id. The host
// relays every frame to every client, the sender included, and to its own
// listeners: receivers filter by destination id and flags themselves. Only
// ids, flags and bytes cross processes.
//
// Threads: AcquireId, HasOwner, GetClientId, Send and GetEventCaster may be
// called on any thread once the services run. On a client AcquireId and
// HasOwner block until the host answers, the connection is lost, or a few
// seconds pass; never call them from a listener of the bus's own events on
// the bus thread. Send only queues the frame. Listeners of the caster
// receive MESSAGE events (YOS_MSGBUS_MESSAGE_RECORD) on whatever thread their
// queue or host runs.
#pragma once

#include "YOSEvents.h"

// Bus ids. The host hands out connection, named and anonymous ids from one
// counter that starts at 0 for each host run.
constexpr int32_t YOS_MSGBUS_NO_ID = -1;
constexpr int32_t YOS_MSGBUS_HOST_ID = -2;
// In a client's Send: the client's own id.
constexpr int32_t YOS_MSGBUS_SELF_ID = -3;
// Destination of release notices and status events.
constexpr int32_t YOS_MSGBUS_ALL_ID = -4;

// Flags of the frames the bus defines; every other value belongs to the sender.
constexpr int32_t YOS_MSGBUS_REGISTER = static_cast<int32_t>(0xFFFF0000u);
constexpr int32_t YOS_MSGBUS_REGISTER_REPLY = static_cast<int32_t>(0xFFFF0001u);
// A client's first frame: source -1, destination the host, payload the
// secret of the port file.
constexpr int32_t YOS_MSGBUS_AUTHENTICATE = static_cast<int32_t>(0xFFFF0002u);
// Whether an id has an owner: a client's question to the host (payload
// YOS_MSGBUS_OWNER_QUERY_DATA) and the host's answer to the asking connection
// (YOS_MSGBUS_OWNER_REPLY_DATA).
constexpr int32_t YOS_MSGBUS_OWNER_QUERY = static_cast<int32_t>(0xFFFF0003u);
constexpr int32_t YOS_MSGBUS_OWNER_REPLY = static_cast<int32_t>(0xFFFF0004u);
constexpr int32_t YOS_MSGBUS_RELEASE_NOTICE = 2;

// The host listens on 127.0.0.1 on the first free port of this range.
constexpr uint32_t YOS_MSGBUS_FIRST_PORT = 46146;
constexpr uint32_t YOS_MSGBUS_LAST_PORT = 49150;

// The frame header; all integers little-endian on the wire. A frame is the
// header, the payload and 3 zero bytes: total = payload length + 23.
struct YOS_MSGBUS_PACKET
{
    uint32_t total;
    int32_t source;
    int32_t destination;
    int32_t flags;
    uint32_t payloadLength;
};
static_assert(sizeof(YOS_MSGBUS_PACKET) == 20, "the frame header is 20 bytes");
constexpr uint32_t YOS_MSGBUS_PADDING = 3;
constexpr uint32_t YOS_MSGBUS_FRAME_OVERHEAD = sizeof(YOS_MSGBUS_PACKET) + YOS_MSGBUS_PADDING;
// The largest frame a reader accepts; a peer announcing more is disconnected.
constexpr uint32_t YOS_MSGBUS_MAX_FRAME = 16u * 1024u * 1024u;

// Payload of a registration request (264 bytes).
constexpr uint32_t YOS_MSGBUS_NAME_UNITS = 64;
struct YOS_MSGBUS_REGISTER_DATA
{
    int32_t request;
    // UTF-32LE code units, NUL-terminated, the rest zero; empty asks for a
    // new anonymous id. At most 63 characters.
    uint32_t name[YOS_MSGBUS_NAME_UNITS];
    uint8_t owner;
    uint8_t padding[3];
};
static_assert(sizeof(YOS_MSGBUS_REGISTER_DATA) == 264, "the registration payload is 264 bytes");

// Payload of a registration reply (8 bytes).
struct YOS_MSGBUS_REGISTER_REPLY_DATA
{
    int32_t request;
    int32_t id;
};

// Payloads of an owner query and its reply (8 bytes each); the request
// number counts with the registrations'.
struct YOS_MSGBUS_OWNER_QUERY_DATA
{
    int32_t request;
    int32_t id;
};
struct YOS_MSGBUS_OWNER_REPLY_DATA
{
    int32_t request;
    int32_t owned; // 1 when a process holds the id as owner, else 0
};

// Asks for the id of the asking connection itself.
#define YOS_MSGBUS_CLIENT_ID_NAME L"MessageBusClientID"

// The record of a MESSAGE event (type YOS_EVENT_TYPE_MESSAGE, group 0,
// code 0): one frame as it arrived, its payload right behind the record.
// Status events are MESSAGE events with payload length 0 from the host id to
// YOS_MSGBUS_ALL_ID: flags 1 connected (the client has its id), 0 the client
// lost the host.
struct YOS_MSGBUS_MESSAGE_RECORD
{
    uint32_t size; // the whole record with its payload
    YOS_EVENT_ID id;
    void* sender;
    YOSEventAccessor senderAccessor;
    int32_t source;
    int32_t destination;
    int32_t flags;
    uint32_t payloadLength;
};

inline const uint8_t* YOSMessagePayload(const YOS_MSGBUS_MESSAGE_RECORD* record)
{
    return reinterpret_cast<const uint8_t*>(record) + sizeof(YOS_MSGBUS_MESSAGE_RECORD);
}

constexpr int32_t YOS_MSGBUS_STATUS_DISCONNECTED = 0;
constexpr int32_t YOS_MSGBUS_STATUS_CONNECTED = 1;

class YOSMessageBus : public YOSInterface
{
public:
    // The id bound to the name (the same in every process for the host's
    // run), or a new anonymous id for a null or empty name; -1 on failure.
    // A non-zero owner flag makes the caller's connection an owner of the
    // id: its release is announced when that connection goes.
    virtual int32_t AcquireId(const wchar_t* name, uint8_t owner) = 0;
    // The process's own bus id; the host's is -2, a client's -1 until registered.
    virtual int32_t GetClientId() = 0;
    // Queues one frame. Source -3 stands for the caller's own id. 0 when a
    // source or destination is -1, while disconnected, or for a payload over
    // the frame limit.
    virtual YOSBOOL Send(const void* payload, uint32_t length, int32_t source, int32_t destination,
                         int32_t flags) = 0;
    // The source of MESSAGE and status events, retained.
    virtual YOSBOOL GetEventCaster(YOSEventSource** out) = 0;
    // Whether a process holds the id as its owner: the host's own process,
    // or a connected client that acquired it with the owner flag and has not
    // gone. 0 as well when it cannot be told (a client not connected). On a
    // client it waits for the host's answer like AcquireId.
    virtual YOSBOOL HasOwner(int32_t id) = 0;
    // AcquireId for each of `count` names and owner flags, into `ids`; on a
    // client the requests go out together and are waited for once. 1 when
    // every id came, else 0 (the ids that failed are -1).
    virtual YOSBOOL AcquireIds(const wchar_t* const* names, const uint8_t* owners, uint32_t count,
                               int32_t* ids) = 0;
};
