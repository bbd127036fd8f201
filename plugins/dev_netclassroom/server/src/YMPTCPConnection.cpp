#include "YMPTCPConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

#include <boost/asio/read.hpp>

#include "YMPErrorCategory.h"
#include "YMPLog.h"
#include "YMPMessageElement.h"
#include "YMPTransportSupport.h"

constexpr uint32_t YMPTCPConnection::SERVER_CAPACITY;
constexpr uint32_t YMPTCPConnection::CLIENT_CAPACITY;
constexpr std::chrono::seconds YMPTCPConnection::SEND_LIMIT;

boost::shared_ptr<YMPTCPConnection> YMPTCPConnection::Create(boost::asio::io_service& io, int serverSide)
{
    return boost::shared_ptr<YMPTCPConnection>(new YMPTCPConnection(io, serverSide));
}

YMPTCPConnection::YMPTCPConnection(boost::asio::io_service& io, int serverSide)
    : m_io(io), m_nServerSide(serverSide), m_socket(io),
      m_nCapacity(serverSide == 1 ? SERVER_CAPACITY : CLIENT_CAPACITY), m_buffer(new uint8_t[m_nCapacity])
{
}

YMPTCPConnection::~YMPTCPConnection()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

bool YMPTCPConnection::Send(const boost::asio::const_buffer& message)
{
    std::unique_lock<std::recursive_timed_mutex> lock(m_sendLock, std::defer_lock);
    if (!lock.try_lock_for(SEND_LIMIT))
    {
        // The holder is stuck on a stalled peer; its own write fails and
        // closes the connection within the same limit.
        YMPLog("Send", "Exception: timed out waiting for the connection");
        return false;
    }
    if (!m_socket.is_open())
    {
        YMPLog("Send", "Not Connected");
        return false;
    }
    boost::system::error_code error;
    if (!WriteFrame(static_cast<const uint8_t*>(message.data()), static_cast<uint32_t>(message.size()), error))
    {
        YMPLog("Send", "Exception: " + error.message());
        Disconnect();
        return false;
    }
    return true;
}

bool YMPTCPConnection::WriteFrame(const uint8_t* body, uint32_t length, boost::system::error_code& error)
{
    const uint8_t header[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    iovec parts[2] = {{const_cast<uint8_t*>(header), 4}, {const_cast<uint8_t*>(body), length}};
    iovec* next = parts;
    int count = length ? 2 : 1;
    const auto deadline = std::chrono::steady_clock::now() + SEND_LIMIT;
    const int fd = m_socket.native_handle();
    while (count > 0)
    {
        msghdr msg{};
        msg.msg_iov = next;
        msg.msg_iovlen = count;
        const ssize_t sent = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
            {
                error = boost::system::error_code(errno, boost::system::system_category());
                return false;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
            {
                error = boost::system::error_code(ETIMEDOUT, boost::system::system_category());
                return false;
            }
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, static_cast<int>(left.count()));
            continue;
        }
        size_t done = static_cast<size_t>(sent);
        while (count > 0 && done >= next->iov_len)
        {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0)
        {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

bool YMPTCPConnection::Disconnect()
{
    {
        // Wakes a write waiting on a stalled peer; the descriptor stays
        // until that write has left it.
        std::lock_guard<std::recursive_mutex> socket(m_socketLock);
        if (!m_socket.is_open())
            return false;
        ::shutdown(m_socket.native_handle(), SHUT_RDWR);
    }
    std::lock_guard<std::recursive_timed_mutex> lock(m_sendLock);
    std::lock_guard<std::recursive_mutex> socket(m_socketLock);
    if (!m_socket.is_open())
        return false;
    boost::system::error_code error;
    m_socket.close(error);
    if (error)
    {
        YMPLog("Disconnect", "Exception: " + error.message());
        return false;
    }
    return true;
}

boost::signals2::connection YMPTCPConnection::ConnectReceiveHandler(const ReceiveHandler& handler)
{
    return m_messageSignal.connect(handler);
}

void YMPTCPConnection::DisconnectReceiveHandler(boost::signals2::connection connection)
{
    connection.disconnect();
}

boost::signals2::connection YMPTCPConnection::ConnectErrorHandler(const ErrorHandler& handler)
{
    return m_errorSignal.connect(handler);
}

void YMPTCPConnection::DisconnectErrorHandler(boost::signals2::connection connection)
{
    connection.disconnect();
}

void YMPTCPConnection::Start()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_socketLock);
        if (m_bStarted)
            return;
        m_bStarted = true;
    }
    // The first read starts on the I/O thread, like every later one.
    boost::shared_ptr<YMPTCPConnection> self = shared_from_this();
    boost::asio::post(m_io, [self]() { self->ReadHeader(); });
}

std::string YMPTCPConnection::GetPeerAddress()
{
    boost::system::error_code error;
    const boost::asio::ip::tcp::endpoint peer = m_socket.remote_endpoint(error);
    if (error)
        return std::string();
    return peer.address().to_string(error);
}

void YMPTCPConnection::ReadHeader()
{
    m_nMessageLength = 0;
    std::fill(std::begin(m_header), std::end(m_header), 0xFF);
    boost::shared_ptr<YMPTCPConnection> self = shared_from_this();
    // A close from another thread may come before the first read starts: the
    // read must not start on the closed socket, which would answer a bad
    // descriptor instead of the aborted operation a local close gives.
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    if (!m_socket.is_open())
    {
        boost::asio::post(m_io, [self]() { self->HandleReadHeader(boost::asio::error::operation_aborted, 0); });
        return;
    }
    boost::asio::async_read(m_socket, boost::asio::buffer(m_header),
                            [self](const boost::system::error_code& error, size_t transferred) {
                                self->HandleReadHeader(error, transferred);
                            });
}

void YMPTCPConnection::HandleReadHeader(const boost::system::error_code& error, size_t)
{
    if (error)
    {
        YMPLog("HandleReadHeader", YMPErrorCodeText(error));
        HandleError(error);
        return;
    }
    m_nMessageLength = (uint32_t(m_header[0]) << 24) | (uint32_t(m_header[1]) << 16) | (uint32_t(m_header[2]) << 8) |
                       uint32_t(m_header[3]);
    if (m_nMessageLength == 0)
    {
        ReadHeader();
        return;
    }
    if (m_nMessageLength > m_nCapacity)
    {
        YMPLog("HandleReadHeader", "Message too big: " + std::to_string(m_nMessageLength));
        HandleError(YMPMakeErrorCode((m_nServerSide == 1 ? YMP_SERVER_ERROR : YMP_CLIENT_ERROR) | YMP_MESSAGE_TOO_BIG));
        return;
    }
    boost::shared_ptr<YMPTCPConnection> self = shared_from_this();
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    if (!m_socket.is_open())
    {
        boost::asio::post(m_io, [self]() { self->HandleReadBody(boost::asio::error::operation_aborted, 0); });
        return;
    }
    boost::asio::async_read(m_socket, boost::asio::buffer(m_buffer.get(), m_nMessageLength),
                            [self](const boost::system::error_code& error, size_t transferred) {
                                self->HandleReadBody(error, transferred);
                            });
}

void YMPTCPConnection::HandleReadBody(const boost::system::error_code& error, size_t)
{
    if (error)
    {
        YMPLog("HandleReadBody", YMPErrorCodeText(error));
        HandleError(error);
        return;
    }
    boost::asio::const_buffer message(m_buffer.get(), m_nMessageLength);
    m_messageSignal(message);
    ReadHeader();
}

void YMPTCPConnection::HandleError(const boost::system::error_code& error)
{
    Disconnect();
    m_errorSignal(error);
}
