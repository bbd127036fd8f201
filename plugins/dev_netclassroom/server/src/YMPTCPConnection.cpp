/*
 * Carries messages over a TCP socket, each framed as a four-byte big-endian length followed by the
 * body. Send writes straight to the socket without blocking; what the kernel does not take is
 * queued, and Drain writes it on the I/O thread as the socket becomes writable, under a deadline
 * for the frame at the head. Reading is a loop from ReadHeader through HandleReadHeader and
 * HandleReadBody back to ReadHeader, begun by Start and ended by HandleError. m_sendLock guards
 * the queue and m_socketLock the start of reads and waits; where both are needed, m_sendLock is
 * taken first.
 */
#include "YMPTCPConnection.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <utility>

#include <boost/asio/read.hpp>

#include "YMPErrorCategory.h"
#include "YMPLog.h"
#include "YMPMessageElement.h"
#include "YMPTransportSupport.h"

constexpr uint32_t YMPTCPConnection::SERVER_CAPACITY;
constexpr uint32_t YMPTCPConnection::CLIENT_CAPACITY;
constexpr std::chrono::seconds YMPTCPConnection::SEND_LIMIT;
constexpr size_t YMPTCPConnection::SEND_QUEUE_CAPACITY;

boost::shared_ptr<YMPTCPConnection> YMPTCPConnection::Create(boost::asio::io_service& io, int serverSide)
{
    return boost::shared_ptr<YMPTCPConnection>(new YMPTCPConnection(io, serverSide, nullptr));
}

boost::shared_ptr<YMPTCPConnection> YMPTCPConnection::Create(const std::shared_ptr<boost::asio::io_service>& io,
                                                             int serverSide)
{
    return boost::shared_ptr<YMPTCPConnection>(new YMPTCPConnection(*io, serverSide, io));
}

YMPTCPConnection::YMPTCPConnection(boost::asio::io_service& io, int serverSide,
                                   std::shared_ptr<boost::asio::io_service> kept)
    : m_keptService(std::move(kept)), m_io(io), m_nServerSide(serverSide), m_deadline(io), m_socket(io),
      m_nCapacity(serverSide == 1 ? SERVER_CAPACITY : CLIENT_CAPACITY), m_buffer(new uint8_t[m_nCapacity])
{
}

YMPTCPConnection::~YMPTCPConnection()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

// True means the frame was written or queued, not that the peer has it. A write error or an
// overfull queue closes the connection rather than skipping the frame.
bool YMPTCPConnection::Send(const boost::asio::const_buffer& message)
{
    const uint8_t* body = static_cast<const uint8_t*>(message.data());
    const uint32_t length = static_cast<uint32_t>(message.size());
    const uint8_t header[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    const size_t total = 4 + size_t(length);
    std::unique_lock<std::recursive_mutex> lock(m_sendLock);
    if (!m_socket.is_open())
    {
        YMPLog("Send", "Not Connected");
        return false;
    }
    if (m_bDropped)
        return false;
    size_t written = 0;
    // A direct write needs an empty queue; otherwise this frame would land inside or ahead of one
    // still waiting. The lock is held from here to the queueing, so frames sent by two threads
    // cannot mix.
    if (m_queue.empty())
    {
        iovec parts[2] = {{const_cast<uint8_t*>(header), 4}, {const_cast<uint8_t*>(body), length}};
        boost::system::error_code error;
        if (!WriteNow(parts, length ? 2 : 1, written, error))
        {
            lock.unlock();
            Drop("Exception: " + error.message());
            return false;
        }
        if (written == total)
            return true;
        // Finishing the head frame renews this deadline; progress within the frame does not.
        m_headDeadline = std::chrono::steady_clock::now() + SEND_LIMIT;
    }
    else if (m_nQueued + total > SEND_QUEUE_CAPACITY)
    {
        lock.unlock();
        Drop("Send queue over " + std::to_string(SEND_QUEUE_CAPACITY) + " bytes: the connection is closed");
        return false;
    }
    // Taken before the push: the send that makes the queue non-empty posts Drain, and later ones
    // rely on the drain already posted or waiting.
    const bool first = m_queue.empty();
    // Only the unwritten part is kept; the frame stays whole on the wire as
    // nothing else is written before it.
    Pending pending;
    // With a 300-byte body the total is 304. If 104 bytes were written, no header byte is left,
    // bodyDone is 100 and 200 bytes are queued; if 2 were written, two header bytes and the whole
    // body are queued.
    pending.bytes.reserve(total - written);
    for (size_t i = written; i < 4; ++i)
        pending.bytes.push_back(header[i]);
    const size_t bodyDone = written > 4 ? written - 4 : 0;
    pending.bytes.insert(pending.bytes.end(), body + bodyDone, body + length);
    m_nQueued += pending.bytes.size();
    m_queue.push_back(std::move(pending));
    if (first)
    {
        boost::shared_ptr<YMPTCPConnection> self = shared_from_this();
        boost::asio::post(m_io, [self]() { self->Drain(); });
    }
    return true;
}

size_t YMPTCPConnection::GetQueuedBytes()
{
    std::lock_guard<std::recursive_mutex> lock(m_sendLock);
    return m_nQueued;
}

// Writes until the parts are used up or the socket would block, and changes the parts as it goes.
// A true result with written below the total means the rest has to wait; false means a real error.
// The callers hold m_sendLock, so Disconnect cannot close the descriptor meanwhile.
bool YMPTCPConnection::WriteNow(iovec* parts, int count, size_t& written, boost::system::error_code& error)
{
    written = 0;
    const int fd = m_socket.native_handle();
    while (count > 0)
    {
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = static_cast<size_t>(count);
        // MSG_DONTWAIT keeps this call from blocking whatever the mode of the socket, and
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal that could
        // end the process.
        const ssize_t sent = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            error = boost::system::error_code(errno, boost::system::system_category());
            return false;
        }
        written += static_cast<size_t>(sent);
        size_t done = static_cast<size_t>(sent);
        while (count > 0 && done >= parts->iov_len)
        {
            done -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0)
        {
            parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + done;
            parts->iov_len -= done;
        }
    }
    return true;
}

// Offers up to 64 queued frames in one system call, starting at the unwritten part of each. Called
// with m_sendLock held.
bool YMPTCPConnection::WriteQueued(boost::system::error_code& error)
{
    constexpr size_t MOST_PARTS = 64;
    while (!m_queue.empty())
    {
        iovec parts[MOST_PARTS];
        size_t count = 0;
        size_t offered = 0;
        for (auto entry = m_queue.begin(); entry != m_queue.end() && count < MOST_PARTS; ++entry, ++count)
        {
            parts[count].iov_base = entry->bytes.data() + entry->written;
            parts[count].iov_len = entry->bytes.size() - entry->written;
            offered += parts[count].iov_len;
        }
        size_t written = 0;
        if (!WriteNow(parts, static_cast<int>(count), written, error))
            return false;
        m_nQueued -= written;
        // With 200 and 50 bytes waiting in two frames and 230 written, the first frame is removed
        // and the second keeps 20.
        while (written > 0)
        {
            Pending& head = m_queue.front();
            const size_t take = std::min(written, head.bytes.size() - head.written);
            head.written += take;
            written -= take;
            if (head.written == head.bytes.size())
            {
                m_queue.pop_front();
                // The next frame has its own time to be read.
                m_headDeadline = std::chrono::steady_clock::now() + SEND_LIMIT;
            }
        }
        if (m_queue.empty() || written < offered)
            break;
    }
    if (m_queue.empty())
        m_queue.shrink_to_fit();
    return true;
}

// Runs on the I/O thread, after a Send that queued, a writable socket or a deadline that moved.
// While bytes remain it leaves one wait for writability and one timer pending, each guarded by its
// own flag.
void YMPTCPConnection::Drain()
{
    std::unique_lock<std::recursive_mutex> lock(m_sendLock);
    if (m_bDropped || !m_socket.is_open() || m_queue.empty())
        return;
    boost::system::error_code error;
    if (!WriteQueued(error))
    {
        lock.unlock();
        Drop("Exception: " + error.message());
        return;
    }
    if (m_queue.empty())
        return;
    boost::shared_ptr<YMPTCPConnection> self = shared_from_this();
    if (!m_bWaiting)
    {
        m_bWaiting = true;
        std::lock_guard<std::recursive_mutex> socket(m_socketLock);
        m_socket.async_wait(boost::asio::ip::tcp::socket::wait_write, [self](const boost::system::error_code& error) {
            {
                std::lock_guard<std::recursive_mutex> lock(self->m_sendLock);
                // Cleared before Drain runs again, or Drain would take the wait as still pending
                // and start no new one.
                self->m_bWaiting = false;
            }
            if (!error)
                self->Drain();
        });
    }
    if (!m_bTimerArmed)
    {
        m_bTimerArmed = true;
        // Weak: a connection its owners have let go must not live on for the
        // deadline.
        boost::weak_ptr<YMPTCPConnection> weak = self;
        m_deadline.expires_at(m_headDeadline);
        m_deadline.async_wait([weak](const boost::system::error_code& error) {
            if (boost::shared_ptr<YMPTCPConnection> connection = weak.lock())
                connection->HandleDeadline(error);
        });
    }
}

// The timer is not re-armed when the head changes, so the current deadline decides. Armed for time
// 100 with the deadline since moved to 104, it finds 100 too early and calls Drain, which arms it
// for 104.
void YMPTCPConnection::HandleDeadline(const boost::system::error_code& error)
{
    std::unique_lock<std::recursive_mutex> lock(m_sendLock);
    m_bTimerArmed = false;
    if (error || m_bDropped || !m_socket.is_open() || m_queue.empty())
        return;
    if (std::chrono::steady_clock::now() >= m_headDeadline)
    {
        lock.unlock();
        Drop("Exception: " + boost::system::error_code(ETIMEDOUT, boost::system::system_category()).message());
        return;
    }
    // The head moved on since the timer was armed.
    lock.unlock();
    Drain();
}

// The flag lets one caller through and makes later sends fail at once. Error listeners are not
// told here but by the read that the close ends.
void YMPTCPConnection::Drop(const std::string& reason)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_sendLock);
        if (m_bDropped)
            return;
        m_bDropped = true;
    }
    YMPLog("Send", reason);
    Disconnect();
}

bool YMPTCPConnection::Disconnect()
{
    // Under both locks at once: no write is on the descriptor (none waits on
    // the peer), and a second caller, such as the read's error handler,
    // finds the socket closed when it gets the locks.
    std::lock_guard<std::recursive_mutex> lock(m_sendLock);
    std::lock_guard<std::recursive_mutex> socket(m_socketLock);
    if (!m_socket.is_open())
        return false;
    // Set before the shutdown, which may already end a pending read, so LocalClose can tell this
    // close from one by the peer.
    m_bClosing = true;
    ::shutdown(m_socket.native_handle(), SHUT_RDWR);
    // What a dropped device never read goes now, not with the connection.
    std::deque<Pending>().swap(m_queue);
    m_nQueued = 0;
    boost::system::error_code error;
    m_socket.close(error);
    if (error)
    {
        YMPLog("Disconnect", "Exception: " + error.message());
        return false;
    }
    return true;
}

// Handlers run on the I/O thread and get a view of m_buffer that the next message overwrites, so a
// handler that needs the bytes later has to copy them.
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

// Handlers should be connected before this call, as messages read without one are lost. A second
// call does nothing.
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
        // Posted, not called: HandleError takes m_sendLock in Disconnect, and doing so under
        // m_socketLock would reverse the lock order and could deadlock.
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
        // Worked out before HandleError, whose Disconnect sets m_bClosing and would make the error
        // look like a local close.
        const boost::system::error_code reported = LocalClose(error);
        YMPLog("HandleReadHeader", YMPErrorCodeText(reported));
        HandleError(reported);
        return;
    }
    // The bytes 0, 0, 1, 44 give 300. The casts matter: a plain byte is promoted to int, and
    // shifting a high one by 24 would overflow it.
    m_nMessageLength = (uint32_t(m_header[0]) << 24) | (uint32_t(m_header[1]) << 16) | (uint32_t(m_header[2]) << 8) |
                       uint32_t(m_header[3]);
    if (m_nMessageLength == 0)
    {
        ReadHeader();
        return;
    }
    // Checked before the body is read into m_buffer, which holds m_nCapacity bytes; a length equal
    // to the capacity still fits. The body is left unread, so the next header could not be found
    // and the connection is closed.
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
        const boost::system::error_code reported = LocalClose(error);
        YMPLog("HandleReadBody", YMPErrorCodeText(reported));
        HandleError(reported);
        return;
    }
    // The next read starts once the listeners return, so a slow one holds up reading. If one
    // closes the connection, ReadHeader brings about the abort report.
    boost::asio::const_buffer message(m_buffer.get(), m_nMessageLength);
    m_messageSignal(message);
    ReadHeader();
}

boost::system::error_code YMPTCPConnection::LocalClose(const boost::system::error_code& error) const
{
    // The shutdown before a local close may end the read with the end of the
    // stream before the close aborts it: the listeners hear the close.
    return m_bClosing ? boost::system::error_code(boost::asio::error::operation_aborted) : error;
}

// The socket is closed before the listeners hear, and no caller starts another read afterwards, so
// this ends the read loop.
void YMPTCPConnection::HandleError(const boost::system::error_code& error)
{
    Disconnect();
    m_errorSignal(error);
}
