// The TCP connection: each message travels as a 4-byte big-endian length and
// the bytes; a length of 0 is a keep-alive and delivers nothing. A server's
// connection takes messages of up to 102400 bytes, a client's up to 10 MiB;
// a longer one closes the connection with 0x402 or 0x302.
//
// Reads run on the I/O service's thread, one at a time, into one buffer
// allocated at creation. Send writes the frame from the caller's thread under
// the send lock, so concurrent frames never interleave; a frame that cannot
// be written within SEND_LIMIT (a peer that stopped reading) fails and closes
// the connection, so one stalled device cannot hold up the I/O thread. The
// I/O thread never takes the send lock: starting a read and closing the
// socket go under a socket lock of their own, and a close first shuts the
// socket down, so a write stuck on a stalled peer ends at once.
// Includes Boost.Asio: only for the transport's own sources and tests.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/signals2/signal.hpp>

#include "YMPConnection.h"

class YMPTCPConnection : public YMPConnection, public boost::enable_shared_from_this<YMPTCPConnection>
{
public:
    static constexpr uint32_t SERVER_CAPACITY = 102400;
    static constexpr uint32_t CLIENT_CAPACITY = 10485760;
    static constexpr std::chrono::seconds SEND_LIMIT{10};

    // serverSide: 1 for a connection a server accepts, 0 for a client's.
    static boost::shared_ptr<YMPTCPConnection> Create(boost::asio::io_service& io, int serverSide);
    ~YMPTCPConnection() override;

    // The server accepts into it, the client connects it.
    boost::asio::ip::tcp::socket& GetSocket() { return m_socket; }

    int IsServerSide() override { return m_nServerSide; }
    boost::asio::io_service& GetIOService() override { return m_io; }
    bool Send(const boost::asio::const_buffer& message) override;
    bool Disconnect() override;
    boost::signals2::connection ConnectReceiveHandler(const ReceiveHandler& handler) override;
    void DisconnectReceiveHandler(boost::signals2::connection connection) override;
    boost::signals2::connection ConnectErrorHandler(const ErrorHandler& handler) override;
    void DisconnectErrorHandler(boost::signals2::connection connection) override;
    void Start() override;
    std::string GetPeerAddress() override;
    bool IsKeepAliveEnabled() override { return true; }

private:
    YMPTCPConnection(boost::asio::io_service& io, int serverSide);

    void ReadHeader();
    void HandleReadHeader(const boost::system::error_code& error, size_t transferred);
    void HandleReadBody(const boost::system::error_code& error, size_t transferred);
    void HandleError(const boost::system::error_code& error);
    // Writes every byte before the deadline; false with the reason otherwise.
    bool WriteFrame(const uint8_t* body, uint32_t length, boost::system::error_code& error);

    boost::asio::io_service& m_io;
    int m_nServerSide;
    std::recursive_timed_mutex m_sendLock;
    // Held only briefly, after the send lock where both are taken.
    std::recursive_mutex m_socketLock;
    boost::asio::ip::tcp::socket m_socket;
    uint32_t m_nMessageLength = 0;
    bool m_bStarted = false;
    uint8_t m_header[4];
    uint32_t m_nCapacity;
    std::unique_ptr<uint8_t[]> m_buffer;
    boost::signals2::signal<void(boost::asio::const_buffer&)> m_messageSignal;
    boost::signals2::signal<void(const boost::system::error_code&)> m_errorSignal;
};
