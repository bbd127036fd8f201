// A socket over one operating-system descriptor.
//
// Waits are 100 ms poll turns that read the descriptor anew each turn, so a
// Close on another thread ends them within a turn (the shutdown also wakes a
// pending poll). A thread inside a turn holds a use of the descriptor; Close
// leaves the actual close to the last such user, so the number cannot be
// handed to a new socket while a waiter still polls or reads it.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <mutex>

#include "YOSCoreGlobals.h"
#include "YOSSocket.h"

class YOSSocketImpl final : public YOSSocket
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    // Takes over the descriptor.
    explicit YOSSocketImpl(int descriptor);
    ~YOSSocketImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetPeerAddress(uint32_t* address, uint32_t* port) override;
    YOSBOOL GetLocalPort(uint32_t* port) override;
    YOSBOOL GetLocalAddress(uint32_t* address, uint32_t* port) override;
    YOSBOOL BindPort(uint32_t port) override;
    YOSBOOL Bind(uint32_t address, uint32_t port) override;
    YOSBOOL Connect(uint32_t address, uint32_t port) override;
    YOSBOOL ConnectToHost(const wchar_t* host, uint32_t port) override;
    YOSBOOL Listen(int32_t backlog) override;
    YOSBOOL Accept(uint32_t* address, uint32_t* port, YOSSocket** out) override;
    YOSBOOL Close() override;
    YOSBOOL Receive(void* buffer, int32_t size, int32_t* received) override;
    YOSBOOL ReceiveFrom(void* buffer, int32_t size, int32_t* received, uint32_t* address, uint32_t* port) override;
    YOSBOOL Send(const void* data, int32_t size, int32_t* sent) override;
    YOSBOOL SendTo(const void* data, int32_t size, int32_t* sent, uint32_t address, uint32_t port) override;
    uint32_t GetLastError() override { return __atomic_load_n(&m_nLastError, __ATOMIC_RELAXED); }

    // Receive that gives up after `milliseconds` (0: no limit). A time-out
    // fails with `*timedOut` set and the socket left open.
    YOSBOOL ReceiveWithin(void* buffer, int32_t size, int32_t* received, uint32_t milliseconds, bool* timedOut);
    // One send that never waits: `sent` may be 0 when the socket takes
    // nothing now. Fails only on a failed or closed socket.
    YOSBOOL SendNow(const void* data, int32_t size, int32_t* sent);
    // SendNow of several pieces in one call, in their order.
    YOSBOOL SendPiecesNow(const iovec* pieces, int count, size_t* sent);
    // One receive that never waits: `received` is 0 when nothing has
    // arrived. Fails on a failed or closed socket and at the end of the
    // stream.
    YOSBOOL ReceiveNow(void* buffer, int32_t size, int32_t* received);
    // One receive that waits in the kernel, without turns, until bytes come:
    // one system call when they are there or once they arrive. A Close on
    // another thread ends the wait (the shutdown wakes it) as a closed
    // socket; so does the end of the stream.
    YOSBOOL ReceiveWaiting(void* buffer, int32_t size, int32_t* received);
    // TCP_NODELAY: small frames go out at once instead of waiting for an ack.
    bool SetNoDelay();
    // For a thread that waits on many sockets in one poll: the descriptor
    // with a use taken (so that a Close meanwhile cannot free its number),
    // or -1 once closed. Each answer other than -1 is given back with EndPoll.
    int BeginPoll() { return _AcquireDescriptor(); }
    void EndPoll() { _ReleaseDescriptor(); }

private:
    // The descriptor with one use taken, or -1 once closed.
    int _AcquireDescriptor();
    void _ReleaseDescriptor();
    bool _IsClosed();
    // Waits in turns until the descriptor is ready, then runs `act` on it.
    // `act` answers a count (>= 0) or -1 with errno set; EAGAIN and EINTR
    // start another turn.
    // Runs `act` once on a descriptor taken with _AcquireDescriptor, and
    // gives the use back: 1 done, 0 failed (error stored), -1 not ready.
    template <class Act> int _Attempt(int fd, Act act, long* result);
    template <class Act>
    YOSBOOL _WhenReady(bool forWrite, uint32_t limitMs, bool* timedOut, Act act, long* result);
    // Runs `act` (a count, or -1 with errno set) once on the descriptor:
    // 1 with the count in `done` (0 when the descriptor was not ready), 0 on
    // a failure. `zeroIsEnd`: a count of 0 is the end of the stream.
    template <class Act> YOSBOOL _Once(Act act, bool zeroIsEnd, size_t* done);
    // getpeername or getsockname.
    YOSBOOL _QueryAddress(int (*query)(int, sockaddr*, socklen_t*), uint32_t* address, uint32_t* port);
    YOSBOOL _Fail(uint32_t code);
    YOSBOOL _FailFromErrno(int error);

    std::mutex m_lock;
    int m_nDescriptor;
    int m_nUsers = 0;        // threads inside a turn
    int m_nPendingClose = -1; // closed by the last user to leave
    uint32_t m_nLastError = YOS_SOCKET_ERROR_NONE;
};

// TCP_NODELAY on a socket of this core's factory; false for any other socket.
bool YOSSocketSetNoDelay(YOSSocket* socket);
