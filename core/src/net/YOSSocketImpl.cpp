#include "YOSSocketImpl.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace yossocketimpl
{
constexpr int kTurnMs = 100;

sockaddr_in MakeAddress(uint32_t address, uint32_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(static_cast<uint16_t>(port));
    return result;
}

void StoreAddress(const sockaddr_in& from, uint32_t* address, uint32_t* port)
{
    if (address != nullptr)
        *address = ntohl(from.sin_addr.s_addr);
    if (port != nullptr)
        *port = ntohs(from.sin_port);
}

bool IsRetry(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

long MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

// The host text in the locale's narrow form, at most 255 bytes.
bool NarrowHost(const wchar_t* host, char (&narrow)[256])
{
    if (host == nullptr)
        return false;
    const size_t length = std::wcstombs(narrow, host, sizeof(narrow));
    if (length == static_cast<size_t>(-1) || length >= sizeof(narrow))
        return false;
    narrow[length] = '\0';
    return true;
}

// The first IPv4 address of a dotted address or a host name, in host order;
// false when there is none (or it is all ones).
bool ResolveHost(const char* host, uint32_t* address)
{
    const in_addr_t dotted = ::inet_addr(host);
    if (dotted != INADDR_NONE)
    {
        *address = ntohl(dotted);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    uint32_t first = 0xFFFFFFFFu;
    if (found->ai_addr != nullptr && found->ai_addrlen >= sizeof(sockaddr_in))
        first = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    if (first == 0xFFFFFFFFu)
        return false;
    *address = first;
    return true;
}
} // namespace yossocketimpl

YOSSocketImpl::YOSSocketImpl(int descriptor) : m_nDescriptor(descriptor)
{
}

YOSSocketImpl::~YOSSocketImpl()
{
    Close();
}

YOSBOOL YOSSocketImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSSocket>(this, id, out);
}

YOSBOOL YOSSocketImpl::_Fail(uint32_t code)
{
    __atomic_store_n(&m_nLastError, code, __ATOMIC_RELAXED);
    return 0;
}

YOSBOOL YOSSocketImpl::_FailFromErrno(int error)
{
    switch (error)
    {
    case EPROTOTYPE:
    case EPROTONOSUPPORT:
    case EAFNOSUPPORT:
        return _Fail(YOS_SOCKET_ERROR_UNSUPPORTED);
    default:
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    }
}

int YOSSocketImpl::_AcquireDescriptor()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nDescriptor < 0)
        return -1;
    ++m_nUsers;
    return m_nDescriptor;
}

void YOSSocketImpl::_ReleaseDescriptor()
{
    int toClose = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (--m_nUsers == 0 && m_nPendingClose >= 0)
        {
            toClose = m_nPendingClose;
            m_nPendingClose = -1;
        }
    }
    if (toClose >= 0)
        ::close(toClose);
}

bool YOSSocketImpl::_IsClosed()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nDescriptor < 0;
}

template <class Act> int YOSSocketImpl::_Attempt(int fd, Act act, long* result)
{
    const long done = act(fd);
    const int error = errno;
    _ReleaseDescriptor();
    if (done >= 0)
    {
        *result = done;
        return 1;
    }
    if (yossocketimpl::IsRetry(error))
        return -1;
    // A failure caused by a Close on another thread is a closed socket.
    if (_IsClosed())
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    return _FailFromErrno(error);
}

template <class Act>
YOSBOOL YOSSocketImpl::_WhenReady(bool forWrite, uint32_t limitMs, bool* timedOut, Act act, long* result)
{
    const long deadline = limitMs != 0 ? yossocketimpl::MonotonicMs() + static_cast<long>(limitMs) : 0;
    // Data already there, or room to send: no wait at all.
    const int first = _AcquireDescriptor();
    if (first < 0)
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    const int attempt = _Attempt(first, act, result);
    if (attempt >= 0)
        return static_cast<YOSBOOL>(attempt);
    for (;;)
    {
        const int fd = _AcquireDescriptor();
        if (fd < 0)
            return _Fail(YOS_SOCKET_ERROR_CLOSED);
        int turn = yossocketimpl::kTurnMs;
        if (deadline != 0)
        {
            const long left = deadline - yossocketimpl::MonotonicMs();
            turn = left <= 0 ? 0 : (left < turn ? static_cast<int>(left) : turn);
        }
        pollfd entry{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        const int ready = ::poll(&entry, 1, turn);
        if (ready < 0 && errno != EINTR)
        {
            _ReleaseDescriptor();
            return _Fail(YOS_SOCKET_ERROR_CLOSED);
        }
        if (ready > 0)
        {
            const int turnResult = _Attempt(fd, act, result);
            if (turnResult >= 0)
                return static_cast<YOSBOOL>(turnResult);
        }
        else
        {
            _ReleaseDescriptor();
        }
        if (deadline != 0 && yossocketimpl::MonotonicMs() >= deadline)
        {
            if (timedOut != nullptr)
                *timedOut = true;
            return _Fail(YOS_SOCKET_ERROR_FAILED);
        }
        if (ready == 0)
            ::sched_yield();
    }
}

YOSBOOL YOSSocketImpl::_QueryAddress(int (*query)(int, sockaddr*, socklen_t*), uint32_t* address, uint32_t* port)
{
    const int fd = _AcquireDescriptor();
    if (fd < 0)
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    sockaddr_in found{};
    socklen_t length = sizeof(found);
    const int status = query(fd, reinterpret_cast<sockaddr*>(&found), &length);
    const int error = errno;
    _ReleaseDescriptor();
    if (status != 0)
        return _FailFromErrno(error);
    yossocketimpl::StoreAddress(found, address, port);
    return 1;
}

YOSBOOL YOSSocketImpl::GetPeerAddress(uint32_t* address, uint32_t* port)
{
    return _QueryAddress(&::getpeername, address, port);
}

YOSBOOL YOSSocketImpl::GetLocalPort(uint32_t* port)
{
    return GetLocalAddress(nullptr, port);
}

YOSBOOL YOSSocketImpl::GetLocalAddress(uint32_t* address, uint32_t* port)
{
    return _QueryAddress(&::getsockname, address, port);
}

YOSBOOL YOSSocketImpl::BindPort(uint32_t port)
{
    return Bind(0, port);
}

YOSBOOL YOSSocketImpl::Bind(uint32_t address, uint32_t port)
{
    const int fd = _AcquireDescriptor();
    if (fd < 0)
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    const sockaddr_in local = yossocketimpl::MakeAddress(address, port);
    const int status = ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    const int error = errno;
    _ReleaseDescriptor();
    return status == 0 ? 1 : _FailFromErrno(error);
}

YOSBOOL YOSSocketImpl::Connect(uint32_t address, uint32_t port)
{
    const int fd = _AcquireDescriptor();
    if (fd < 0)
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    const sockaddr_in remote = yossocketimpl::MakeAddress(address, port);
    int status = ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote));
    int error = errno;
    if (status != 0 && error == EINTR)
    {
        // An interrupted connect goes on in the background: wait for its end.
        pollfd entry{fd, POLLOUT, 0};
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR)
        {
        }
        socklen_t length = sizeof(error);
        status = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
    }
    _ReleaseDescriptor();
    return status == 0 ? 1 : _FailFromErrno(error);
}

YOSBOOL YOSSocketImpl::ConnectToHost(const wchar_t* host, uint32_t port)
{
    char narrow[256];
    uint32_t address = 0;
    if (!yossocketimpl::NarrowHost(host, narrow) || !yossocketimpl::ResolveHost(narrow, &address))
        return _Fail(YOS_SOCKET_ERROR_UNRESOLVED);
    return Connect(address, port);
}

YOSBOOL YOSSocketImpl::Listen(int32_t backlog)
{
    const int fd = _AcquireDescriptor();
    if (fd < 0)
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    int status = ::listen(fd, backlog == -1 ? 128 : backlog);
    int error = errno;
    // A connection that goes away between the poll and the accept must not
    // leave the acceptor blocked in the kernel.
    if (status == 0)
    {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        {
            status = -1;
            error = errno;
        }
    }
    _ReleaseDescriptor();
    return status == 0 ? 1 : _FailFromErrno(error);
}

YOSBOOL YOSSocketImpl::Accept(uint32_t* address, uint32_t* port, YOSSocket** out)
{
    if (out == nullptr)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    *out = nullptr;
    sockaddr_in peer{};
    long accepted = -1;
    const YOSBOOL ok = _WhenReady(
        false, 0, nullptr,
        [&](int fd) -> long {
            socklen_t length = sizeof(peer);
            return ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        },
        &accepted);
    if (!ok)
        return 0;
    yossocketimpl::StoreAddress(peer, address, port);
    *out = new YOSSocketImpl(static_cast<int>(accepted));
    return 1;
}

YOSBOOL YOSSocketImpl::Close()
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nDescriptor < 0)
            return 1;
        fd = m_nDescriptor;
        m_nDescriptor = -1;
        // Wakes a poll, receive or accept pending on another thread.
        ::shutdown(fd, SHUT_RDWR);
        if (m_nUsers > 0)
        {
            m_nPendingClose = fd;
            return 1;
        }
    }
    if (::close(fd) != 0)
        return _FailFromErrno(errno);
    return 1;
}

YOSBOOL YOSSocketImpl::Receive(void* buffer, int32_t size, int32_t* received)
{
    return ReceiveWithin(buffer, size, received, 0, nullptr);
}

YOSBOOL YOSSocketImpl::ReceiveWithin(void* buffer, int32_t size, int32_t* received, uint32_t milliseconds,
                                     bool* timedOut)
{
    if (timedOut != nullptr)
        *timedOut = false;
    if (received != nullptr)
        *received = 0;
    if (buffer == nullptr || size < 0)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    long count = 0;
    if (!_WhenReady(
            false, milliseconds, timedOut,
            [&](int fd) -> long { return ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT); }, &count))
        return 0;
    if (count == 0 && size > 0)
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    if (received != nullptr)
        *received = static_cast<int32_t>(count);
    return 1;
}

YOSBOOL YOSSocketImpl::ReceiveFrom(void* buffer, int32_t size, int32_t* received, uint32_t* address, uint32_t* port)
{
    if (received != nullptr)
        *received = 0;
    if (buffer == nullptr || size < 0)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    sockaddr_in from{};
    long count = 0;
    if (!_WhenReady(
            false, 0, nullptr,
            [&](int fd) -> long {
                socklen_t length = sizeof(from);
                return ::recvfrom(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &length);
            },
            &count))
        return 0;
    if (received != nullptr)
        *received = static_cast<int32_t>(count);
    yossocketimpl::StoreAddress(from, address, port);
    return 1;
}

YOSBOOL YOSSocketImpl::Send(const void* data, int32_t size, int32_t* sent)
{
    if (sent != nullptr)
        *sent = 0;
    if ((data == nullptr && size != 0) || size < 0)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    long count = 0;
    // MSG_NOSIGNAL: a peer that has gone fails the send instead of raising SIGPIPE.
    if (!_WhenReady(
            true, 0, nullptr,
            [&](int fd) -> long {
                return ::send(fd, data, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
            },
            &count))
        return 0;
    if (sent != nullptr)
        *sent = static_cast<int32_t>(count);
    return 1;
}

YOSBOOL YOSSocketImpl::SendTo(const void* data, int32_t size, int32_t* sent, uint32_t address, uint32_t port)
{
    if (sent != nullptr)
        *sent = 0;
    if ((data == nullptr && size != 0) || size < 0)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    const sockaddr_in remote = yossocketimpl::MakeAddress(address, port);
    long count = 0;
    if (!_WhenReady(
            true, 0, nullptr,
            [&](int fd) -> long {
                return ::sendto(fd, data, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&remote), sizeof(remote));
            },
            &count))
        return 0;
    if (sent != nullptr)
        *sent = static_cast<int32_t>(count);
    return 1;
}

template <class Act> YOSBOOL YOSSocketImpl::_Once(Act act, bool zeroIsEnd, size_t* done)
{
    *done = 0;
    const int fd = _AcquireDescriptor();
    if (fd < 0)
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    const ssize_t count = act(fd);
    const int error = errno;
    _ReleaseDescriptor();
    if (count > 0 || (count == 0 && !zeroIsEnd))
    {
        *done = static_cast<size_t>(count);
        return 1;
    }
    if (count == 0)
        return _Fail(YOS_SOCKET_ERROR_CLOSED);
    if (yossocketimpl::IsRetry(error))
        return 1;
    return _IsClosed() ? _Fail(YOS_SOCKET_ERROR_CLOSED) : _FailFromErrno(error);
}

YOSBOOL YOSSocketImpl::SendNow(const void* data, int32_t size, int32_t* sent)
{
    if (sent != nullptr)
        *sent = 0;
    if ((data == nullptr && size != 0) || size < 0)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    size_t done = 0;
    const YOSBOOL ok = _Once(
        [&](int fd) { return ::send(fd, data, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL); }, false,
        &done);
    if (sent != nullptr)
        *sent = static_cast<int32_t>(done);
    return ok;
}

YOSBOOL YOSSocketImpl::SendPiecesNow(const iovec* pieces, int count, size_t* sent)
{
    *sent = 0;
    if (pieces == nullptr || count <= 0)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(pieces);
    message.msg_iovlen = static_cast<size_t>(count);
    return _Once([&](int fd) { return ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL); }, false, sent);
}

YOSBOOL YOSSocketImpl::ReceiveNow(void* buffer, int32_t size, int32_t* received)
{
    if (received != nullptr)
        *received = 0;
    if (buffer == nullptr || size <= 0)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    size_t done = 0;
    const YOSBOOL ok =
        _Once([&](int fd) { return ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT); }, true, &done);
    if (received != nullptr)
        *received = static_cast<int32_t>(done);
    return ok;
}

YOSBOOL YOSSocketImpl::ReceiveWaiting(void* buffer, int32_t size, int32_t* received)
{
    if (received != nullptr)
        *received = 0;
    if (buffer == nullptr || size <= 0)
        return _Fail(YOS_SOCKET_ERROR_FAILED);
    // The use taken keeps the number ours while the receive waits; a Close
    // meanwhile shuts the socket down, which ends the receive with 0.
    auto waiting = [&](int fd) -> ssize_t {
        for (;;)
        {
            const ssize_t count = ::recv(fd, buffer, static_cast<size_t>(size), 0);
            if (count >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                return count;
            if (errno == EINTR)
                continue;
            // A descriptor in non-blocking mode: wait for bytes, then read.
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, -1) < 0 && errno != EINTR)
                return -1;
        }
    };
    size_t done = 0;
    const YOSBOOL ok = _Once(waiting, true, &done);
    if (received != nullptr)
        *received = static_cast<int32_t>(done);
    return ok;
}

bool YOSSocketImpl::SetNoDelay()
{
    const int fd = _AcquireDescriptor();
    if (fd < 0)
        return false;
    const int on = 1;
    const bool ok = ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
    _ReleaseDescriptor();
    return ok;
}

bool YOSSocketSetNoDelay(YOSSocket* socket)
{
    YOSSocketImpl* impl = dynamic_cast<YOSSocketImpl*>(socket);
    return impl != nullptr && impl->SetNoDelay();
}
