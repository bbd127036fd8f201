// The side of a WebSocket endpoint (the web server or the web client) that
// its connections reach: each YMPWebConnection names its WebSocket by the
// library's handle and forwards every call here.
//
// What every endpoint guarantees:
// - an open WebSocket has one error signal and one receive signal under its
//   handle before anybody hears of the connection;
// - each binary message is delivered whole and once to the receive signal,
//   as a range valid only during the call; empty and text messages are not;
// - when the WebSocket closes, whichever side closed it, the error signal is
//   called once with error 0 and then both signals are dropped with their
//   handlers;
// - Send sends the bytes as one binary message and has copied them when it
//   returns; Disconnect closes with 1001 and an empty reason;
// - handlers run on the endpoint's I/O thread, possibly under the endpoint's
//   own recursive lock: they may call back into the endpoint but must not
//   wait for another thread that needs it.
#pragma once

#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "YMPConnection.h"

// The library's name of one of its WebSockets; it never keeps the WebSocket
// alive. Ordered by owner, so it stays a valid key after the WebSocket went.
typedef std::weak_ptr<void> YMPWebHandle;

class YMPWebSocketEndpoint
{
public:
    // An empty registration when the handle names no open WebSocket.
    virtual boost::signals2::connection ConnectErrorHandler(const YMPWebHandle& handle,
                                                            const YMPConnection::ErrorHandler& handler) = 0;
    virtual void DisconnectErrorHandler(boost::signals2::connection registration) = 0;
    virtual boost::signals2::connection ConnectReceiveHandler(const YMPWebHandle& handle,
                                                              const YMPConnection::ReceiveHandler& handler) = 0;
    virtual void DisconnectReceiveHandler(boost::signals2::connection registration) = 0;
    // True when the message was handed to the library.
    virtual bool Send(const YMPWebHandle& handle, const boost::asio::const_buffer& message) = 0;
    // True when the library accepted the close.
    virtual bool Disconnect(const YMPWebHandle& handle) = 0;
    // "address:port", an IPv6 address in brackets; empty when gone.
    virtual std::string GetPeerAddress(const YMPWebHandle& handle) = 0;
    // What the library holds unsent for the WebSocket; 0 when gone.
    virtual size_t GetQueuedBytes(const YMPWebHandle&) { return 0; }

protected:
    // Owned through a shared pointer to the concrete class.
    ~YMPWebSocketEndpoint() {}
};
