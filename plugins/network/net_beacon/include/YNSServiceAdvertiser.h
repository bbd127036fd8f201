// Services announced on the local network, kept by the plug-in net_beacon
// ("Service Advertiser"): the advertiser registered under
// IID_YNSServiceAdvertiser, the factory of local services under
// IID_YNSServiceFactory, and the records of the advertiser's events.
//
// The advertiser sends one UDP datagram per local service every 2500 ms
// (to 255.255.255.255, port 46145) and keeps the services other machines
// announce until 5000 ms after they were last heard. It starts when the
// first component obtains it from the root. Every operation may be called
// from any thread; none blocks for the network.
#pragma once

#include "YOSEvents.h"

class YOSArray;
class YOSString;

// The UDP port of the advertisement datagrams.
constexpr uint32_t YNS_SERVICE_PORT = 46145;
// The limited broadcast address.
constexpr uint32_t YNS_SERVICE_BROADCAST = 0xFFFFFFFFu;

// One service: a 16-byte type id, an id, a name, the IPv4 address (host
// order) of the machine that offers it, 0 for this machine, and a block of
// data. A record never changes once made.
class YNSService : public YOSInterface
{
public:
    // A new string holding the name.
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual const YOSGUID* GetType() = 0;
    virtual uint32_t GetAddress() = 0;
    virtual uint32_t GetId() = 0;
    virtual YOSBOOL IsLocal() = 0;
    // Null when the service has no data.
    virtual const uint8_t* GetData() = 0;
    virtual uint32_t GetDataSize() = 0;
};

class YNSServiceFactory : public YOSInterface
{
public:
    // A local service with the advertiser's next id and a copy of the data
    // (required when `size` is not 0). Names longer than 255 UTF-16 units go
    // out cut to 255. 0 for data beyond YNS_SERVICE_MAX_DATA.
    virtual YOSBOOL CreateService(const wchar_t* name, const YOSGUID* type, uint32_t size, const void* data,
                                  YNSService** out) = 0;
};

// The largest data block a service can carry: its datagram must fit the
// receivers' 32768-byte buffer.
constexpr uint32_t YNS_SERVICE_MAX_DATA = 32768 - 544;

// The table of known services. Two services are equal when their type ids,
// ids and addresses are equal.
class YNSServiceAdvertiser : public YOSInterface
{
public:
    // 1 when added (posting an added event); 0 when an equal service is
    // there already (a remote one is then refreshed) or the table has no
    // room for another remote service.
    virtual YOSBOOL AddService(YNSService* service) = 0;
    // 1 when removed (posting a removed event); 0 when absent.
    virtual YOSBOOL RemoveService(YNSService* service) = 0;
    // A new array holding the services, in the order they were added.
    virtual YOSBOOL GetServices(YOSArray** out) = 0;
    // The source of the added and removed events, retained.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    // The timer's listener entry: events of other types are ignored.
    virtual void OnEvent(YOSEvent* event) = 0;
    // Receives on the current start's socket until the advertiser stops.
    virtual void Run() = 0;
    // 0 only when no datagram socket can be made.
    virtual YOSBOOL Start() = 0;
    // Returns once reception has ended; 1.
    virtual YOSBOOL Stop() = 0;
};

// Event codes of the type YNS_EVENT_TYPE_SERVICE_ADVERTISER. Both records
// are the long event record: the sender is the event source, the data the
// service, which stays usable while the event lives.
constexpr uint32_t YNS_SERVICE_ADDED = 1;
constexpr uint32_t YNS_SERVICE_REMOVED = 2;

inline YNSService* YNSEventService(const YOS_EVENT_RECORD* record)
{
    return static_cast<YNSService*>(YOSEventData(record));
}
