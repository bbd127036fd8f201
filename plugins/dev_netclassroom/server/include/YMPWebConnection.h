// The WebSocket connection: one network classroom message per binary
// WebSocket message, an empty one as keep-alive. It owns no socket: the
// endpoint that made it (web server or web client) runs the library and the
// connection forwards every call to it with its handle. It keeps its
// endpoint alive; the endpoint does not keep it alive.
#pragma once

#include <mutex>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "YMPConnection.h"
#include "YMPWebSocketEndpoint.h"

class YMPWebConnection : public YMPConnection, public boost::enable_shared_from_this<YMPWebConnection>
{
public:
    // serverSide: 1 for a WebSocket the web server accepted, 0 for one the web
    // client opened.
    static boost::shared_ptr<YMPWebConnection> Create(boost::asio::io_service& io, int serverSide,
                                                      const boost::shared_ptr<YMPWebSocketEndpoint>& endpoint,
                                                      const YMPWebHandle& handle);
    // Detaches from the endpoint's signals; does not close the WebSocket.
    ~YMPWebConnection() override;

    int IsServerSide() override { return m_nServerSide; }
    boost::asio::io_service& GetIOService() override { return *m_io; }
    // Returns once the endpoint has its own copy of the bytes.
    bool Send(const boost::asio::const_buffer& message) override;
    size_t GetQueuedBytes() override;
    // Detaches first, so the close that follows reaches no handler.
    bool Disconnect() override;
    boost::signals2::connection ConnectReceiveHandler(const ReceiveHandler& handler) override;
    void DisconnectReceiveHandler(boost::signals2::connection connection) override;
    boost::signals2::connection ConnectErrorHandler(const ErrorHandler& handler) override;
    void DisconnectErrorHandler(boost::signals2::connection connection) override;
    // Attaches to the endpoint's signals of the handle; nothing after the
    // WebSocket has closed.
    void Start() override;
    // "address:port" (unlike TCP, with the port).
    std::string GetPeerAddress() override;
    bool IsKeepAliveEnabled() override { return true; }

private:
    YMPWebConnection(boost::asio::io_service& io, int serverSide,
                     const boost::shared_ptr<YMPWebSocketEndpoint>& endpoint, const YMPWebHandle& handle);

    void OnDataReceived(boost::asio::const_buffer& message);
    void OnDisconnected(const boost::system::error_code& error);

    boost::asio::io_service* m_io;
    int m_nServerSide;
    boost::shared_ptr<YMPWebSocketEndpoint> m_endpoint;
    YMPWebHandle m_handle;
    std::recursive_mutex m_callLock;
    boost::signals2::signal<void(boost::asio::const_buffer&)> m_messageSignal;
    boost::signals2::signal<void(const boost::system::error_code&)> m_errorSignal;
    boost::signals2::connection m_receiveRegistration;
    boost::signals2::connection m_errorRegistration;
};
