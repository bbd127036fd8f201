// Who made the other end of a loopback TCP connection. TCP carries no peer
// credentials, but on one machine both ends are in the kernel's socket
// table: the peer's socket is found there by its addresses (the socket
// diagnostics of netlink), with the user that created it.
//
// One thread at a time; the table's socket is opened on first use.
#pragma once

#include <cstdint>

class YOSLoopbackPeers
{
public:
    YOSLoopbackPeers() = default;
    ~YOSLoopbackPeers();
    YOSLoopbackPeers(const YOSLoopbackPeers&) = delete;
    YOSLoopbackPeers& operator=(const YOSLoopbackPeers&) = delete;

    enum class Peer
    {
        kFound,   // a process holds it: `uid` made it
        kGone,    // no such socket, or none that a process still holds
        kUnknown, // the table could not be asked
    };
    // The socket whose own address is `peer` and that is connected to
    // `local` (IPv4 addresses and ports in host order, as accept and
    // getsockname give them), and the user that made it.
    Peer Find(uint32_t peerAddress, uint32_t peerPort, uint32_t localAddress, uint32_t localPort, uint32_t* uid);

private:
    bool _Open();
    Peer _Ask(uint32_t peerAddress, uint32_t peerPort, uint32_t localAddress, uint32_t localPort, uint32_t* uid,
              bool* retry);

    int m_nTable = -1;
    uint32_t m_nSequence = 0;
};
