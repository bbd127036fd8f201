// The byte-stream device source: keeps the connections that connection
// plug-ins add and the protocol factories that protocol plug-ins register,
// and on a thread of its own offers each free connection to the factories in
// the order they registered.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "YBSClock.h"
#include "YBSDevices.h"
#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSThread.h"
#include "ycs/YCSDevices.h"

class YBSDeviceImpl;
class YBSHubDeviceImpl;
class YBSTesselDeviceImpl;
class YBSVoteDeviceImpl;

class YBSDeviceSourceImpl final : public YDKCounted<YBSDeviceSource>, public YOSThreadCallback, public YOSServiceCallback
{
public:
    // A null clock is the system clock.
    explicit YBSDeviceSourceImpl(YBSClock* clock = nullptr);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL RegisterHubProtocolFactory(YBSHubProtocolFactory* factory) override;
    YOSBOOL UnregisterHubProtocolFactory(YBSHubProtocolFactory* factory) override;
    YOSBOOL RegisterProtocolFactory(YBSProtocolFactory* factory) override;
    YOSBOOL UnregisterProtocolFactory(YBSProtocolFactory* factory) override;
    YOSBOOL RegisterVoteProtocolFactory(YBSVoteProtocolFactory* factory) override;
    YOSBOOL UnregisterVoteProtocolFactory(YBSVoteProtocolFactory* factory) override;
    YOSBOOL RegisterTesselProtocolFactory(YBSTesselProtocolFactory* factory) override;
    YOSBOOL UnregisterTesselProtocolFactory(YBSTesselProtocolFactory* factory) override;
    YOSBOOL AddConnection(YBSConnection* connection) override;
    YOSBOOL RemoveConnection(YBSConnection* connection) override;

    // Starts the scanning thread; false when it runs already.
    YOSBOOL OnServiceStart() override;
    // Stops the thread, closes every connection and waits (at most 5 s on
    // the clock) for the devices made from them to give them back; false
    // without a thread.
    YOSBOOL OnServiceStop() override;
    void Run() override;

    // Called by a device as it ends: closes the connection and the protocol
    // (its Close) and frees the connection's entry.
    void ReleaseConnection(YBSConnection* connection, YOSInterface* protocol);

    bool IsRunning() const { return m_running.load() != 0; }
    // Capture, tablet, vote and hub device threads made and not yet reaped.
    size_t LiveDevices();

    // How long OnServiceStop waits for devices to end, and the scan pacing.
    static constexpr uint32_t kStopWait = 5000;
    static constexpr uint32_t kScanPause = 50;
    static constexpr int kScanPauses = 10;

private:
    enum class Kind
    {
        Capture,
        Vote,
        Tablet,
        Hub
    };
    struct ProtocolEntry
    {
        Kind kind;
        YDKPtr<YOSInterface> factory;
        uint32_t type;
    };
    struct ConnectionEntry
    {
        YDKPtr<YBSConnection> connection;
        bool present = true;
        bool inUse = false;
        // The product whose device could not be made was told once.
        bool notMadeTold = false;
        uint32_t notMadeProduct = 0;
    };
    // What a walk made of a connection.
    enum class Taken
    {
        No,
        // A device runs on it.
        Device,
        // Taken by a protocol, but no device could be made.
        NoDevice
    };

    ~YBSDeviceSourceImpl() override;

    YOSBOOL _Register(Kind kind, YOSInterface* factory, uint32_t type);
    YOSBOOL _Unregister(Kind kind, YOSInterface* factory);
    bool _ScanConnections();
    Taken _TryProtocols(YBSConnection* connection);
    Taken _TryEntry(const ProtocolEntry& entry, YBSConnection* connection);
    Taken _CreateCaptureDevice(YBSConnection* connection, YBSProtocol* protocol);
    Taken _CreateHubDevice(YBSConnection* connection, const ProtocolEntry& entry);
    Taken _CreateTesselDevice(YBSConnection* connection, const ProtocolEntry& entry);
    Taken _CreateVoteDevice(YBSConnection* connection, const ProtocolEntry& entry);
    // Marks the connection's entry taken; false when it left the list.
    bool _MarkTaken(YBSConnection* connection);
    // Whether the device-not-made event for this product is still to be
    // posted for the connection; remembers that it is.
    bool _TellNotMade(YBSConnection* connection, uint32_t productId);
    void _PostNotMade(uint32_t reason, YBSProtocol* protocol);
    // Frees the entry of the connection; under the list lock.
    void _FreeEntry(YBSConnection* connection);
    // Drops the devices whose threads ended (all, with `all`, waiting for
    // each).
    void _ReapDevices(bool all);

    YBSClock* m_clock;
    std::atomic<int> m_running{0};
    std::mutex m_listLock;
    std::vector<std::shared_ptr<ConnectionEntry>> m_connections;
    std::vector<std::shared_ptr<const ProtocolEntry>> m_protocols;
    YDKPtr<YOSThread> m_thread;
    YDKPtr<YOSThreadEvent> m_wake;
    std::mutex m_probeLock;
    YDKPtr<YBSConnection> m_underProbe;
    std::mutex m_deviceLock;
    std::vector<std::unique_ptr<YBSDeviceImpl>> m_devices;
    std::vector<std::unique_ptr<YBSTesselDeviceImpl>> m_tabletDevices;
    std::vector<std::unique_ptr<YBSVoteDeviceImpl>> m_voteDevices;
    std::vector<std::unique_ptr<YBSHubDeviceImpl>> m_hubDevices;
};
