// The TCP connection: each message travels as a 4-byte big-endian length and
// the bytes; a length of 0 is a keep-alive and delivers nothing. A server's
// connection takes messages of up to 102400 bytes, a client's up to 10 MiB;
// a longer one closes the connection with 0x402 or 0x302.
//
// Reads run on the I/O service's thread, one at a time, into one buffer
// allocated at creation. Send never waits on the peer: it writes what the
// socket takes at once and queues the rest, in order, whole frames after one
// another; the I/O thread writes the queue out as the peer reads. A device
// that stops reading is dropped once, with one log line, when its queue
// would pass SEND_QUEUE_CAPACITY or its oldest frame is not written within
// SEND_LIMIT; the drop closes the socket, so the read ends and the error
// handlers hear it once. Starting a read or a wait and closing the socket go
// under a socket lock, taken after the send lock where both are.
// Includes Boost.Asio: only for the transport's own sources and tests.
#pragma once

#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/signals2/signal.hpp>

#include "YMPConnection.h"

class YMPTCPConnection : public YMPConnection, public boost::enable_shared_from_this<YMPTCPConnection>
{
public:
    static constexpr uint32_t SERVER_CAPACITY = 102400;
    static constexpr uint32_t CLIENT_CAPACITY = 10485760;
    static constexpr std::chrono::seconds SEND_LIMIT{10};
    // Bytes a connection may hold unwritten, as the WebSocket's queue. A frame
    // onto an empty queue is taken whatever its size.
    static constexpr size_t SEND_QUEUE_CAPACITY = 4 * 1024 * 1024;

    // serverSide: 1 for a connection a server accepts, 0 for a client's.
    static boost::shared_ptr<YMPTCPConnection> Create(boost::asio::io_service& io, int serverSide);
    // On a service the connection keeps for as long as it lives: a server's,
    // whose connections may outlive it.
    static boost::shared_ptr<YMPTCPConnection> Create(const std::shared_ptr<boost::asio::io_service>& io,
                                                      int serverSide);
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
    size_t GetQueuedBytes() override;

private:
    YMPTCPConnection(boost::asio::io_service& io, int serverSide, std::shared_ptr<boost::asio::io_service> kept);

    void ReadHeader();
    void HandleReadHeader(const boost::system::error_code& error, size_t transferred);
    void HandleReadBody(const boost::system::error_code& error, size_t transferred);
    void HandleError(const boost::system::error_code& error);
    // A read's error, or the aborted operation once Disconnect has begun.
    boost::system::error_code LocalClose(const boost::system::error_code& error) const;
    // Writes what the socket takes now; `written` counts it. False with the
    // reason on a failure other than a full socket.
    bool WriteNow(iovec* parts, int count, size_t& written, boost::system::error_code& error);
    // Under the send lock: writes what the socket takes of the queue.
    bool WriteQueued(boost::system::error_code& error);
    // On the I/O thread: writes the queue, then waits for room and arms the
    // deadline while frames are left.
    void Drain();
    void HandleDeadline(const boost::system::error_code& error);
    // Logs `reason` and disconnects, once for the connection's life.
    void Drop(const std::string& reason);

    // One queued frame: its bytes and how many of them are written.
    struct Pending
    {
        std::vector<uint8_t> bytes;
        size_t written = 0;
    };

    // First, so that it goes after the socket and the timer made on it.
    std::shared_ptr<boost::asio::io_service> m_keptService;
    boost::asio::io_service& m_io;
    int m_nServerSide;
    std::recursive_mutex m_sendLock;
    // Under the send lock.
    std::deque<Pending> m_queue;
    size_t m_nQueued = 0;
    std::chrono::steady_clock::time_point m_headDeadline;
    bool m_bWaiting = false;
    bool m_bTimerArmed = false;
    bool m_bDropped = false;
    // Set by Disconnect before the shutdown; read on the I/O thread.
    std::atomic<bool> m_bClosing{false};
    // Used on the I/O thread only.
    boost::asio::steady_timer m_deadline;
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
