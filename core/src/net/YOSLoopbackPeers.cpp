#include "YOSLoopbackPeers.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace yosloopbackpeers
{
struct Request
{
    nlmsghdr header;
    inet_diag_req_v2 query;
};
} // namespace yosloopbackpeers

YOSLoopbackPeers::~YOSLoopbackPeers()
{
    if (m_nTable >= 0)
        ::close(m_nTable);
}

bool YOSLoopbackPeers::_Open()
{
    if (m_nTable >= 0)
        return true;
    m_nTable = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (m_nTable < 0)
        return false;
    // The kernel answers at once; a lost answer must not stop the caller.
    const timeval patience{1, 0};
    ::setsockopt(m_nTable, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    return true;
}

YOSLoopbackPeers::Peer YOSLoopbackPeers::Find(uint32_t peerAddress, uint32_t peerPort, uint32_t localAddress,
                                              uint32_t localPort, uint32_t* uid)
{
    // A table socket that failed (its buffer overran, say) is made anew once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (!_Open())
            return Peer::kUnknown;
        bool retry = false;
        const Peer found = _Ask(peerAddress, peerPort, localAddress, localPort, uid, &retry);
        if (!retry)
            return found;
        ::close(m_nTable);
        m_nTable = -1;
    }
    return Peer::kUnknown;
}

YOSLoopbackPeers::Peer YOSLoopbackPeers::_Ask(uint32_t peerAddress, uint32_t peerPort, uint32_t localAddress,
                                              uint32_t localPort, uint32_t* uid, bool* retry)
{
    yosloopbackpeers::Request request;
    std::memset(&request, 0, sizeof(request));
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = ++m_nSequence;
    request.query.sdiag_family = AF_INET;
    request.query.sdiag_protocol = IPPROTO_TCP;
    request.query.idiag_states = ~0u;
    // The socket looked for is the peer's: its own end is `peer`.
    request.query.id.idiag_sport = htons(static_cast<uint16_t>(peerPort));
    request.query.id.idiag_dport = htons(static_cast<uint16_t>(localPort));
    request.query.id.idiag_src[0] = htonl(peerAddress);
    request.query.id.idiag_dst[0] = htonl(localAddress);
    request.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent = -1;
    do
        sent = ::sendto(m_nTable, &request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel));
    while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof(request)))
    {
        *retry = true;
        return Peer::kUnknown;
    }
    alignas(nlmsghdr) uint8_t answer[8192];
    for (;;)
    {
        const ssize_t got = ::recv(m_nTable, answer, sizeof(answer), 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // Timed out, or answers were lost: the next question starts clean.
            *retry = true;
            return Peer::kUnknown;
        }
        int left = static_cast<int>(got);
        for (const nlmsghdr* message = reinterpret_cast<const nlmsghdr*>(answer); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left))
        {
            // Answers to earlier questions that timed out are passed over.
            if (message->nlmsg_seq != m_nSequence)
                continue;
            if (message->nlmsg_type == NLMSG_ERROR && message->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)))
            {
                const nlmsgerr* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                return error->error == -ENOENT ? Peer::kGone : Peer::kUnknown;
            }
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return Peer::kUnknown;
            const inet_diag_msg* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
            if (found->idiag_family != AF_INET || found->id.idiag_sport != request.query.id.idiag_sport ||
                found->id.idiag_dport != request.query.id.idiag_dport ||
                found->id.idiag_src[0] != request.query.id.idiag_src[0] ||
                found->id.idiag_dst[0] != request.query.id.idiag_dst[0])
                return Peer::kUnknown;
            // Only a socket that a process still holds tells its user (one
            // that only finished writing is still held); a remnant the
            // kernel keeps after the close has no file and no user.
            if (found->idiag_state == TCP_TIME_WAIT || found->idiag_inode == 0)
                return Peer::kGone;
            *uid = found->idiag_uid;
            return Peer::kFound;
        }
    }
}
