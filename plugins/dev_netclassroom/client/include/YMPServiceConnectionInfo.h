// What the management service keeps per protocol it offers (management,
// vote, tablet): the protocol's client-side handler and, while connected, the
// connection's protocol object. The services built on a record ask it for
// the protocol to send on and the version the handshake settled.
//
// The protocol pointer is read from any thread while the management service
// replaces it on its connection events, so it is guarded by a mutex.
#pragma once

#include <cstdint>
#include <mutex>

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
};

typedef boost::shared_ptr<YMPServiceConnectionInfo> YMPServiceConnectionInfoPtr;
