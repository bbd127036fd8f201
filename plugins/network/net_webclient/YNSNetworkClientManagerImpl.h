// The one worker thread that runs every transfer of the process: a libcurl
// multi handle driven through its socket interface on a reactor, which sleeps
// until a watched socket is ready or libcurl's timer expires.
//
// Start, Stop and the release of the last reference belong to one thread at
// a time (the module does both on the GTK main thread) and never to the
// worker itself. AddRequest and ReleaseClient may be called from any thread,
// the worker's listeners included; neither waits for the worker.
#pragma once

#include <memory>
#include <string>

#include "YDKPtr.h"
#include "YNSCounted.h"

class YNSNetworkClientImpl;

// Seconds below 10 bytes a second after which a transfer ends.
constexpr long YNS_LOW_SPEED_TIME = 30;
// Seconds a connection (its TLS handshake included) may take.
constexpr long YNS_CONNECT_TIMEOUT = 5;

class YNSNetworkClientManagerImpl final : public YNSCounted<YOSInterface>
{
public:
    // `trustFile` names PEM certificates trusted beside the system's (none
    // for the module's manager); the times are the defaults but for tests.
    explicit YNSNetworkClientManagerImpl(const std::string& trustFile = std::string(),
                                         long lowSpeedTime = YNS_LOW_SPEED_TIME,
                                         long connectTimeout = YNS_CONNECT_TIMEOUT);
    // Stops first when still started.
    ~YNSNetworkClientManagerImpl() override;
    YNSNetworkClientManagerImpl(const YNSNetworkClientManagerImpl&) = delete;
    YNSNetworkClientManagerImpl& operator=(const YNSNetworkClientManagerImpl&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Starts the worker (libcurl opens at the first transfer); does nothing
    // while running.
    void Start();
    // Ends the worker. Transfers it still held complete as failed (libcurl's
    // code 42) before the multi handle is freed.
    void Stop();
    bool IsRunning();

    // Hands the client's prepared transfer to the worker and returns at once;
    // false, with nothing handed over, when the worker does not run. A
    // transfer libcurl refuses completes as failed.
    bool AddRequest(YNSNetworkClientImpl* client);
    // The last reference to the client went (its lock is held): true when
    // this manager holds its transfer and will end it and delete the client
    // on the worker once no callback of the client runs; false when the
    // caller is to delete it.
    bool ReleaseClient(YNSNetworkClientImpl* client);

    struct Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};

// The process's manager, which clients hand their transfers to: the module's,
// set while its services run. Null when none.
YDKPtr<YNSNetworkClientManagerImpl> YNSGetClientManager();
// Retains the new manager and answers the previous one (the caller's reference).
YDKPtr<YNSNetworkClientManagerImpl> YNSExchangeClientManager(YNSNetworkClientManagerImpl* manager);
