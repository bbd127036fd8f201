// The device source's contracts: what a connection carries and a protocol
// factory speaks (the protocol type word and the rule that matches them), the
// capture protocol and its report codes, the four protocol factory kinds,
// the connection manager and the records of the events the byte-stream
// devices post.
#pragma once

#include <cstdint>

#include "YBSConnection.h"
#include "YBSHubProtocol.h"
#include "YOSEvents.h"
#include "YOSGeometry.h"

class YHDHub;
class YOSList;
class YBSVoteProtocol;
class YBSTesselProtocol;

// Protocol type words: class in the high half, variant in the low half;
// 0xFFFF in either half matches anything.
constexpr uint32_t YBS_PROTOCOL_HUB = 0x10000;
constexpr uint32_t YBS_PROTOCOL_CAPTURE_BAR = 0x20000;
constexpr uint32_t YBS_PROTOCOL_CAPTURE_BAR_64 = 0x20001;
constexpr uint32_t YBS_PROTOCOL_WIRELESS_PEN = 0x20002;
constexpr uint32_t YBS_PROTOCOL_VOTE = 0x30000;
constexpr uint32_t YBS_PROTOCOL_TABLET = 0x40000;
constexpr uint32_t YBS_PROTOCOL_ANY = 0xFFFFFFFFu;

// Whether a factory speaking `factory` may be offered a connection carrying
// `connection`.
constexpr bool YBSProtocolTypesMatch(uint32_t factory, uint32_t connection)
{
    const uint32_t fHigh = factory >> 16, cHigh = connection >> 16;
    if (fHigh == 0xFFFF || cHigh == 0xFFFF)
        return true;
    if (fHigh != cHigh)
        return false;
    const uint32_t fLow = factory & 0xFFFF, cLow = connection & 0xFFFF;
    return fLow == 0xFFFF || cLow == 0xFFFF || fLow == cLow;
}

// Connection state codes (YBSConnection::GetState) besides the stream's last
// error.
constexpr int32_t YBS_STATE_NONE = 0;
constexpr int32_t YBS_STATE_DISABLED = 1;
constexpr int32_t YBS_STATE_ALREADY_OPEN = 8;

// A connection to one remote device behind a hub. Its net id is the remote
// device's 16-bit address.
class YBSHubConnection : public YBSConnection
{
public:
    virtual YOSBOOL GetHub(YHDHub** out) = 0;
};

// Report codes of YBSProtocol::ReadEvent.
constexpr int32_t YBS_REPORT_NONE = 0;
constexpr int32_t YBS_REPORT_PEN_DOWN = 256;
constexpr int32_t YBS_REPORT_PEN_UP = 257;
constexpr int32_t YBS_REPORT_PEN_MOVE = 258;
constexpr int32_t YBS_REPORT_BUTTON = 512;
// Index 0: the device is gone; non-zero: the protocol recovers by itself.
constexpr int32_t YBS_REPORT_DISCONNECTED = 768;
// Index: flag bits to set on the capture device; value: bits to clear.
constexpr int32_t YBS_REPORT_STATUS = 1024;

// Product id of a device of no known product.
constexpr uint32_t YBS_PRODUCT_UNKNOWN = 0xFFFFFFFFu;

// A capture protocol, one per connection tried.
class YBSProtocol : public YOSInterface
{
public:
    // Takes the connection's stream and identifies the device; true when it
    // is ready. The firmware list (16-byte version records) may stay empty.
    virtual YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** firmware) = 0;
    // Drops the stream and every per-connection state.
    virtual YOSBOOL Close() = 0;
    // At most one report; its code (YBS_REPORT_...).
    virtual int32_t ReadEvent(uint32_t* index, uint32_t* value, YOSPOINT* point) = 0;
    virtual uint32_t GetFlags() = 0;
};

class YBSProtocolFactory : public YOSInterface
{
public:
    virtual uint32_t GetProtocolType() = 0;
    virtual YOSBOOL CreateProtocol(YBSProtocol** out) = 0;
};

class YBSVoteProtocolFactory : public YOSInterface
{
public:
    virtual uint32_t GetProtocolType() = 0;
    virtual YOSBOOL CreateProtocol(YBSVoteProtocol** out) = 0;
};

class YBSTesselProtocolFactory : public YOSInterface
{
public:
    virtual uint32_t GetProtocolType() = 0;
    virtual YOSBOOL CreateProtocol(YBSTesselProtocol** out) = 0;
};

// A list of connection ids; listeners hear added (code 0) and removed
// (code 1) under YBS_EVENT_TYPE_CONNECTION, group 0.
class YBSConnectionManager : public YOSEventCaster
{
public:
    // A new list of the ids (each a boxed uint32_t); always fills `out`.
    virtual YOSBOOL GetConnections(YOSList** out) = 0;
    // False, posting nothing, when the id is listed already.
    virtual YOSBOOL AddConnection(uint32_t id) = 0;
    // False, posting nothing, when the id is not listed.
    virtual YOSBOOL RemoveConnection(uint32_t id) = 0;
};

constexpr uint32_t YBS_CONNECTION_ADDED = 0;
constexpr uint32_t YBS_CONNECTION_REMOVED = 1;

// The connection event: the core's long record whose data value is the
// connection id (read it with YOSEventData, cast to uintptr_t) and no sender.
typedef YOS_EVENT_RECORD YBS_CONNECTION_EVENT_RECORD;

inline uint32_t YBSConnectionEventId(const YOS_EVENT_RECORD* record)
{
    return uint32_t(reinterpret_cast<uintptr_t>(YOSEventData(record)));
}

// Capture events go out under YCS_EVENT_TYPE_DEVICE: pen and button records
// are the capture device system's own. The manager's device-not-made event
// (group 0, code 2) carries why and the protocol. It starts with the core's
// long record, as every record on that source does, so that listeners
// reading the data value of any event there read the protocol.
constexpr uint32_t YCS_DEVICE_NOT_MADE = 0x0002;
constexpr uint32_t YBS_NOT_MADE_UNKNOWN_PRODUCT = 0;
constexpr uint32_t YBS_NOT_MADE_NO_DEVICE = 1;

struct YBS_DEVICE_NOT_MADE_RECORD
{
    // Sender: the manager's event source; data: the protocol (YBSProtocol*).
    YOS_EVENT_RECORD header;
    uint32_t reason;
};

// The hub device system's callback: not counted, no id (the tablet
// device system's handler is in YTDTablet.h).
class YHDHubCallback
{
public:
    virtual ~YHDHubCallback() {}
    // Asks the hub protocol to bind the remote device; its result.
    virtual YOSBOOL BindDevice(uint32_t productId, uint32_t deviceId) = 0;
};
