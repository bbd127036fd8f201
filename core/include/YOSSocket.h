// IPv4 TCP and UDP sockets, and a byte stream over a socket.
//
// Addresses are IPv4 addresses as 32-bit numbers in host byte order
// (127.0.0.1 is 0x7F000001); ports are in host byte order too.
//
// Threads: a socket may be waited on by one thread while another calls
// Close; the wait then fails within one 100 ms turn. Nothing else is
// guarded: one reader and one writer at a time. Accept, Receive,
// ReceiveFrom, Send and SendTo block until ready, with no overall limit;
// Connect blocks until the system call returns. No operation logs.
#pragma once

#include "YOSInterface.h"

class YOSIO;

// Last errors of YOSSocket::GetLastError (kept until the next failure).
constexpr uint32_t YOS_SOCKET_ERROR_NONE = 0;
// A system call failed (every errno not listed under UNSUPPORTED).
constexpr uint32_t YOS_SOCKET_ERROR_FAILED = 1;
// The peer closed the connection, or waiting failed (closed socket).
constexpr uint32_t YOS_SOCKET_ERROR_CLOSED = 6;
// Protocol or address family not supported.
constexpr uint32_t YOS_SOCKET_ERROR_UNSUPPORTED = 8;
// ConnectToHost could not resolve the host name.
constexpr uint32_t YOS_SOCKET_ERROR_UNRESOLVED = 9;

// The loopback address, in host byte order.
constexpr uint32_t YOS_SOCKET_LOOPBACK = 0x7F000001u;

class YOSSocket : public YOSInterface
{
public:
    virtual YOSBOOL GetPeerAddress(uint32_t* address, uint32_t* port) = 0;
    virtual YOSBOOL GetLocalPort(uint32_t* port) = 0;
    virtual YOSBOOL GetLocalAddress(uint32_t* address, uint32_t* port) = 0;
    // Bind to any local address.
    virtual YOSBOOL BindPort(uint32_t port) = 0;
    virtual YOSBOOL Bind(uint32_t address, uint32_t port) = 0;
    virtual YOSBOOL Connect(uint32_t address, uint32_t port) = 0;
    // A dotted IPv4 address, or a host name resolved to its first IPv4 address.
    virtual YOSBOOL ConnectToHost(const wchar_t* host, uint32_t port) = 0;
    // A backlog of -1 means 128.
    virtual YOSBOOL Listen(int32_t backlog) = 0;
    // Waits for a pending connection and hands out a new socket for it.
    virtual YOSBOOL Accept(uint32_t* address, uint32_t* port, YOSSocket** out) = 0;
    // Shuts both directions down and closes; 1 on a socket already closed.
    virtual YOSBOOL Close() = 0;
    // One receive of at most `size` bytes once readable; 0 bytes from the
    // peer (it closed) fails with YOS_SOCKET_ERROR_CLOSED.
    virtual YOSBOOL Receive(void* buffer, int32_t size, int32_t* received) = 0;
    virtual YOSBOOL ReceiveFrom(void* buffer, int32_t size, int32_t* received, uint32_t* address,
                                uint32_t* port) = 0;
    // One send once writable; `sent` may be less than `size`.
    virtual YOSBOOL Send(const void* data, int32_t size, int32_t* sent) = 0;
    virtual YOSBOOL SendTo(const void* data, int32_t size, int32_t* sent, uint32_t address, uint32_t port) = 0;
    virtual uint32_t GetLastError() = 0;
};

class YOSSocketFactory : public YOSInterface
{
public:
    // TCP with SO_KEEPALIVE.
    virtual YOSBOOL CreateStreamSocket(YOSSocket** out) = 0;
    // UDP with SO_BROADCAST.
    virtual YOSBOOL CreateDatagramSocket(YOSSocket** out) = 0;
    // A read-write stream (mode 3) over the socket, which it retains.
    virtual YOSBOOL CreateSocketIO(YOSSocket* socket, YOSIO** out) = 0;
};
