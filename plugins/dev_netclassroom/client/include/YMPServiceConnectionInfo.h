// What the management service keeps per protocol it offers (management,
// vote, tablet): the protocol's client-side handler and, while connected, the
// connection's protocol object. The services built on a record ask it for
// the protocol to send on and the version the handshake settled.
//
// The protocol pointer is read from any thread while the management service
// replaces it on its connection events, so it is guarded by a mutex.
//
// The record also names the executor of the management service that owns
// it: the vote and tablet services hand their calls to that one, not to the
// process-wide slot, which in a process of many services may hold another
// service's executor or none.
#pragma once

#include <cstdint>
#include <mutex>

#include <boost/weak_ptr.hpp>

#include "YMPMainThreadExecution.h"
#include "YMPProtocol.h"

class YMPServiceConnectionInfo
{
public:
    YMPServiceConnectionInfo(bool primary, uint16_t serviceFlag, const YMPProtocolHandlerPtr& handler);
    virtual ~YMPServiceConnectionInfo();

    // Stores the protocol and registers the handler with it. A handler that
    // served an earlier protocol is replaced by a fresh one of the same kind:
    // that protocol's I/O thread may still be reading it.
    void Attach(const YMPProtocolPtr& protocol);
    // Empties the stored protocol.
    void Detach();
    // Detaches only while `protocol` is the stored one.
    void DetachFrom(const YMPProtocolPtr& protocol);
    // A copy of the stored protocol; empty while detached.
    void GetProtocol(YMPProtocolPtr& protocol);
    // 0 while detached and until the handshake validated this protocol.
    uint32_t GetNegotiatedVersion();
    YMPProtocolHandlerPtr GetHandler();
    // The owning service's executor, held weakly.
    void SetExecutor(const boost::shared_ptr<YMPMainThreadExecution>& executor);
    // Runs the call on the owner's main thread. Without an owner it goes to
    // the process-wide executor (or runs here when there is none); once the
    // owner is gone it is dropped.
    void PostToMain(const YMPMainThreadExecution::Call& call);
    bool IsPrimary() const { return m_bPrimary; }
    uint16_t GetServiceFlag() const { return m_nServiceFlag; }

private:
    const bool m_bPrimary;
    const uint16_t m_nServiceFlag;
    std::mutex m_lock;
    YMPProtocolHandlerPtr m_handler;
    YMPProtocolPtr m_protocol;
    // The handler has been registered with a protocol.
    bool m_bHandlerUsed = false;
    boost::weak_ptr<YMPMainThreadExecution> m_executor;
    bool m_bOwned = false;
};

typedef boost::shared_ptr<YMPServiceConnectionInfo> YMPServiceConnectionInfoPtr;
