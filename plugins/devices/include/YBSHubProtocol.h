// The hub protocol as the byte-stream device source and the hub device see
// it. The device source makes one protocol per hub connection through the
// factory it keeps, runs Setup, and hands the protocol to a hub device whose
// thread calls ReadEvent in a loop (one record per call, freed with
// FreeRecord) and Write for approvals and remote devices' data.
//
// Records (YBS_HUB_RECORD) are blocks of little-endian 32-bit words: type,
// size in bytes, then the fields of the type; a data record carries its
// bytes from byte 16.
#pragma once

#include <cstdint>
#include <cstring>

#include "YOSInterface.h"

class YBSConnection;
class YOSList;
class YBSProtocolFactory;
class YBSVoteProtocolFactory;
class YBSTesselProtocolFactory;

// Records from the protocol.
constexpr uint32_t HUB_RECORD_DEVICE_CONNECTED = 0x10000;    // address, kind, product, device
constexpr uint32_t HUB_RECORD_DEVICE_REMOVED = 0x10001;      // address
constexpr uint32_t HUB_RECORD_DATA = 0x20000;                // address, count, bytes
constexpr uint32_t HUB_RECORD_BIND_REQUEST = 0x30000;        // 0xFFFFFFFF, kind, product, device
constexpr uint32_t HUB_RECORD_WIRED_UPGRADE_NEEDED = 0x40000; // address, kind, product, device
constexpr uint32_t HUB_RECORD_UPGRADE_BEGIN = 0x50000;       // address, kind, product, device, value
constexpr uint32_t HUB_RECORD_UPGRADE_STARTED = 0x50001;
constexpr uint32_t HUB_RECORD_UPGRADE_FINISHED = 0x50002;
constexpr uint32_t HUB_RECORD_UPGRADE_PROGRESS = 0x50003;
constexpr uint32_t HUB_RECORD_DEVICE_FAILED = 0x60000;       // address, kind, product, device
constexpr uint32_t HUB_RECORD_IO_LOST = 0xFF0000;            // 0
// Records to the protocol: approval of a binding (product at byte 16,
// device at byte 20); any other type is data for a device.
constexpr uint32_t HUB_RECORD_BIND_APPROVE = 0x30001;

// Byte offset of a data record's bytes.
constexpr uint32_t YBS_HUB_RECORD_DATA_OFFSET = 16;

// The head of a record; the record's size counts these two words too.
struct YBS_HUB_RECORD
{
    uint32_t type;
    uint32_t size;
};

// Word i of a record (0 is the type), read without assuming alignment; 0
// beyond the record.
inline uint32_t YBSGetRecordWord(const YBS_HUB_RECORD* record, uint32_t index)
{
    if (record == nullptr || (index + 1) * 4 > record->size)
        return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record) + 4 * index;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
inline const uint8_t* YBSGetRecordBytes(const YBS_HUB_RECORD* record)
{
    return reinterpret_cast<const uint8_t*>(record) + YBS_HUB_RECORD_DATA_OFFSET;
}

// Receives the hub's own firmware-upgrade and failure records while Setup
// runs, on the set-up's thread; it must not keep them.
class YBSHubProtocolSetupCallback : public YOSInterface
{
public:
    virtual void OnSetupRecord(const YBS_HUB_RECORD* record) = 0;
    void OnSetupMessage(const YBS_HUB_RECORD* record) { OnSetupRecord(record); }
};

class YBSHubProtocol : public YOSInterface
{
public:
    // Starts the transport on the connection's stream, sets the hub up
    // (identity, firmware, network, channel) and hands out the hub's product
    // and device identifier and a new list holding one data object of four
    // 32-bit words (major, minor, build, 0 of the hub's firmware). Blocks
    // the calling thread while the hub answers; each command waits at most
    // 3 s. False, with everything undone, when the hub does not complete
    // its set-up.
    virtual YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** versions,
                          YBSHubProtocolSetupCallback* callback) = 0;
    // Stops the transport and forgets every device. Safe to repeat.
    virtual YOSBOOL Shutdown() = 0;
    // At most one record per call; its type, or 0 with a null record. Waits
    // at most one frame read (750 ms) for the hub. Called from one thread.
    virtual uint32_t ReadEvent(YBS_HUB_RECORD** out) = 0;
    virtual void FreeRecord(YBS_HUB_RECORD* record) = 0;
    // An approval or a remote device's data; false (logged) for a record
    // that is too short, or whose byte count exceeds what it holds or what
    // a frame carries.
    virtual YOSBOOL Write(const YBS_HUB_RECORD* record) = 0;

    // The names the device source and the hub device use.
    YOSBOOL Close() { return Shutdown(); }
    YOSBOOL ExecuteCommand(const YBS_HUB_RECORD* record) { return Write(record); }
    void FreeEvent(YBS_HUB_RECORD* record) { FreeRecord(record); }
};

class YBSHubProtocolFactory : public YOSInterface
{
public:
    virtual uint32_t GetVersion() = 0;
    // A new protocol with one reference.
    virtual YOSBOOL CreateProtocol(YBSHubProtocol** out) = 0;
    // The protocol type word the hub protocol speaks.
    uint32_t GetProtocolType() { return GetVersion(); }
};

// The byte-stream device source: protocol plug-ins register their factories
// (tried in the order registered), connection plug-ins add and remove
// connections. Every Register keeps (retains) the factory and answers true;
// every Unregister answers false while the source runs and true otherwise,
// also for a factory it does not hold.
class YBSDeviceSource : public YOSInterface
{
public:
    virtual YOSBOOL RegisterHubProtocolFactory(YBSHubProtocolFactory* factory) = 0;
    virtual YOSBOOL UnregisterHubProtocolFactory(YBSHubProtocolFactory* factory) = 0;
    virtual YOSBOOL RegisterProtocolFactory(YBSProtocolFactory* factory) = 0;
    virtual YOSBOOL UnregisterProtocolFactory(YBSProtocolFactory* factory) = 0;
    virtual YOSBOOL RegisterVoteProtocolFactory(YBSVoteProtocolFactory* factory) = 0;
    virtual YOSBOOL UnregisterVoteProtocolFactory(YBSVoteProtocolFactory* factory) = 0;
    virtual YOSBOOL RegisterTesselProtocolFactory(YBSTesselProtocolFactory* factory) = 0;
    virtual YOSBOOL UnregisterTesselProtocolFactory(YBSTesselProtocolFactory* factory) = 0;
    // Offered to the protocols from the next scan on.
    virtual YOSBOOL AddConnection(YBSConnection* connection) = 0;
    // Closes a connection in use so that its device ends; the entry leaves
    // the list at once.
    virtual YOSBOOL RemoveConnection(YBSConnection* connection) = 0;
};
