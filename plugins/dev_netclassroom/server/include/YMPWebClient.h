// The WebSocket twin of the TCP client: connects to "ws://host:port" and
// hands the open WebSocket to the result handler as a YMPWebConnection
// (side 0). One attempt at a time (state idle, connecting, cancelling), but
// any number of its WebSockets may stay open side by side. Messages up to
// 10 MiB; a text message is logged and dropped.
//
// Its run thread starts with it and runs the library, every result handler
// and every handler of the connections it made, which keep it alive. A
// client released on that thread (from inside one of its handlers) detaches
// the thread instead of waiting for it. Always owned through a shared
// pointer made for this class.
#pragma once

#include <memory>
#include <string>

#include <boost/enable_shared_from_this.hpp>

#include "YMPClient.h"
#include "YMPWebSocketEndpoint.h"

class YMPWebClient : public YMPClient,
                     public YMPWebSocketEndpoint,
                     public boost::enable_shared_from_this<YMPWebClient>
{
public:
    static constexpr size_t MESSAGE_CAPACITY = 10485760;

    YMPWebClient();
    ~YMPWebClient() override;

    // False, with a log line, while an attempt runs or when the address
    // cannot be parsed; the handler is then never called.
    bool Connect(const std::string& host, const std::string& port, const ResultHandler& handler) override;
    // Asks the pending WebSocket to close; the attempt still ends through
    // its handler.
    bool Cancel() override;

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

    struct Impl;

private:
    std::shared_ptr<Impl> m;
};
