// The WebSocket server of the network classroom: browsers and other WebSocket
// clients join with the same binary protocol as TCP devices, one protocol
// message per binary WebSocket message. Every WebSocket that opens becomes a
// YMPWebConnection (side 1) handed to the new-connection handlers, exactly
// as the TCP server hands over its sockets; a WebSocket that fails before it
// opens is only logged. No TLS; any path, origin and subprotocol is
// accepted. A message may hold 102400 bytes (a longer one closes the
// WebSocket with 1009, which the engine hears as a drop), the opening
// request's body 16 KiB, and both handshakes time out after 5 s.
//
// One I/O thread of its own runs the library, every handler and every
// function given to Post. Start, Stop and IsRunning are for the owner's
// thread; Send, Disconnect and GetPeerAddress for any thread. Stop closes
// every open WebSocket with 1001 (its connection hears error 0 once), gives
// the close handshakes at most 1 s, then cuts what is left and ends the
// thread; calls made meanwhile fail at once. A stopped server may be started
// again. Always owned through a shared pointer made for this class; its
// connections keep it alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/enable_shared_from_this.hpp>

#include "YMPServer.h"
#include "YMPWebSocketEndpoint.h"

class YMPWebServer : public YMPServer,
                     public YMPWebSocketEndpoint,
                     public boost::enable_shared_from_this<YMPWebServer>
{
public:
    static constexpr size_t MESSAGE_CAPACITY = 102400;
    static constexpr size_t HTTP_BODY_CAPACITY = 16384;

    // Listens on `address` (the IPv6 any address by default, which takes IPv4
    // peers as mapped addresses); port 0 takes a free port, readable with
    // GetPort after Start.
    explicit YMPWebServer(uint16_t port, const std::string& address = "::");
    ~YMPWebServer() override;

    bool Start(boost::system::error_code& error) override;
    bool Stop(boost::system::error_code& error) override;
    bool IsRunning(boost::system::error_code& error) override;
    void ConnectNewConnection(const NewConnectionHandler& handler) override;
    bool Post(const boost::function<void()>& function) override;
    void SetConnectionGate(const std::shared_ptr<YMPConnectionGate>& gate) override;

    boost::signals2::connection ConnectErrorHandler(const YMPWebHandle& handle,
                                                    const YMPConnection::ErrorHandler& handler) override;
    void DisconnectErrorHandler(boost::signals2::connection registration) override;
    boost::signals2::connection ConnectReceiveHandler(const YMPWebHandle& handle,
                                                      const YMPConnection::ReceiveHandler& handler) override;
    void DisconnectReceiveHandler(boost::signals2::connection registration) override;
    bool Send(const YMPWebHandle& handle, const boost::asio::const_buffer& message) override;
    size_t GetQueuedBytes(const YMPWebHandle& handle) override;
    bool Disconnect(const YMPWebHandle& handle) override;
    std::string GetPeerAddress(const YMPWebHandle& handle) override;

    uint16_t GetPort();

    struct Impl;

private:
    std::shared_ptr<Impl> m;
};
