// One network classroom connection as the protocol engine sees it: whole
// messages in and out, and the error that ended it. Implemented by the TCP
// connection (4-byte big-endian length framing) and, later, the WebSocket
// connection. Always held by shared pointer.
//
// Receive and error handlers run on the thread of GetIOService. Send and
// Disconnect may be called from any thread; Send has written or copied the
// caller's bytes before it returns, so the caller frees them right after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

namespace boost
{
namespace system
{
class error_code;
}
namespace asio
{
class io_context;
typedef io_context io_service;
class const_buffer;
} // namespace asio
} // namespace boost

class YMPConnection
{
public:
    // The received message; valid only during the call.
    typedef boost::function<void(boost::asio::const_buffer&)> ReceiveHandler;
    typedef boost::function<void(const boost::system::error_code&)> ErrorHandler;

    // 1 for a connection a server accepted, 0 for one a client opened.
    virtual int IsServerSide() = 0;
    // The I/O service whose thread runs the handlers; the engine's timers
    // run on it too.
    virtual boost::asio::io_service& GetIOService() = 0;
    // One whole message; an empty one is a keep-alive. True when it was
    // handed to the transport.
    virtual bool Send(const boost::asio::const_buffer& message) = 0;
    // True when this call closed an open connection.
    virtual bool Disconnect() = 0;
    virtual boost::signals2::connection ConnectReceiveHandler(const ReceiveHandler& handler) = 0;
    virtual void DisconnectReceiveHandler(boost::signals2::connection connection) = 0;
    virtual boost::signals2::connection ConnectErrorHandler(const ErrorHandler& handler) = 0;
    virtual void DisconnectErrorHandler(boost::signals2::connection connection) = 0;
    // Begins receiving; the handlers are connected first. Later calls do
    // nothing.
    virtual void Start() = 0;
    // The peer's address; empty when it cannot be read.
    virtual std::string GetPeerAddress() = 0;
    virtual bool IsKeepAliveEnabled() = 0;
    // Bytes handed to Send that the peer has not taken yet (0 where the
    // transport does not tell): a bulk sender waits for them to drain rather
    // than fill the transport's queue past its cap.
    virtual size_t GetQueuedBytes() { return 0; }
    virtual ~YMPConnection() {}
};

typedef boost::shared_ptr<YMPConnection> YMPConnectionPtr;
