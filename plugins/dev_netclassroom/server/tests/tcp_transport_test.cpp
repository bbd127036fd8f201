// The TCP transport over loopback: raw sockets check the framing and the
// limits, real clients the connect road, and the server its life.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "TransportTestSupport.h"
#include "YMPClient.h"
#include "YMPBinaryEncoder.h"
#include "YMPErrorCategory.h"
#include "YMPHandshake.h"
#include "YMPManagementMessages.h"
#include "YMPProtocol.h"
#include "YMPServer.h"
#include "YMPTCPConnection.h"
#include "YMPTabletMessages.h"

using namespace protocoltest;
using transporttest::Results;
using transporttest::ThreadCount;

namespace
{
// A blocking loopback socket: what a device's program would use.
class RawSocket
{
public:
    // receiveBuffer: a small window for a peer that is to stall, so that a
    // sender fills it at once (set before connecting, as the window is).
    explicit RawSocket(uint16_t port, int receiveBuffer = 0)
        : m_fd(transporttest::ConnectRawSocket(port, receiveBuffer))
    {
        // An EXPECT, since an ASSERT returns from its function and cannot be used in a
        // constructor. The test goes on with -1 and its later calls fail.
        EXPECT_GE(m_fd, 0);
    }
    ~RawSocket() { Close(); }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Makes a second Close harmless, so a test may close early and the destructor may still
        // run.
        m_fd = -1;
    }
    int Fd() const { return m_fd; }

    void Write(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        // send may take only part of the bytes; the loop goes on from where it stopped.
        while (done < bytes.size())
        {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the whole test program.
            const ssize_t sent = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            ASSERT_GT(sent, 0);
            done += static_cast<size_t>(sent);
        }
    }
    // Exactly `count` bytes, or fewer when the deadline passes or the peer
    // closes.
    std::vector<uint8_t> Read(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        std::vector<uint8_t> bytes;
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (bytes.size() < count)
        {
            // The time left is worked out anew in each round, so the deadline covers the whole
            // read and not each piece of it.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd readable{m_fd, POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                break;
            uint8_t chunk[65536];
            // Never asks for more than is still missing, so the bytes of the next frame stay in
            // the socket for the next Read.
            const ssize_t got = ::recv(m_fd, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }
    // True when the peer has closed the stream.
    bool SeesClose()
    {
        // Takes what is still in the stream, up to 1 MiB, and stops early at its end. An open peer
        // that stays silent costs the full 20 seconds.
        Read(1 << 20, std::chrono::seconds(20));
        pollfd readable{m_fd, POLLIN, 0};
        if (::poll(&readable, 1, 0) <= 0)
            return false;
        char byte;
        // The end of a stream stays readable, so it can be met again here after Read has already
        // met it: recv gives 0 once more.
        return ::recv(m_fd, &byte, 1, 0) == 0;
    }

private:
    int m_fd = -1;
};

std::vector<uint8_t> Frame(const std::vector<uint8_t>& body)
{
    const uint32_t n = static_cast<uint32_t>(body.size());
    // The length, high byte first, counts the body without these four bytes: "hello" gives 0, 0,
    // 0, 5 and then its letters. An empty body gives four zeros, which is a keep-alive.
    std::vector<uint8_t> frame = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// One accepted connection and what its handlers saw.
struct Accepted
{
    boost::shared_ptr<YMPConnection> connection;
    std::mutex lock;
    std::vector<std::vector<uint8_t>> messages;
    std::vector<boost::system::error_code> errors;
    // Starts as true, so a test that expects false also proves that the error handler ran and set
    // it.
    bool socketOpenAtError = true;
    std::thread::id errorThread;
    std::thread::id receiveThread;

    size_t MessageCount()
    {
        // The handlers write from the server's I/O thread while the test polls, so even the size
        // is read under the lock.
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
    size_t ErrorCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return errors.size();
    }
};

// A server on 127.0.0.1 with a free port that records every connection.
class ServerFixture : public ::testing::Test
{
protected:
    // Port 0 lets the system choose a free port, so the tests need no fixed one; the number is
    // known only after Start.
    ServerFixture() : server(boost::make_shared<YMPTCPServer>(0, "127.0.0.1")) {}

    // With false the connection is recorded but left unstarted, for a test that puts a YMPProtocol
    // on it and starts that.
    void StartServer(bool startConnections = true)
    {
        server->ConnectNewConnection(
            [this, startConnections](boost::shared_ptr<YMPConnection> connection,
                                     const boost::system::error_code& error) {
                std::lock_guard<std::mutex> guard(lock);
                // Successful accepts are noted too, as empty codes, so the size is the number of
                // times the handler was called.
                acceptErrors.push_back(error);
                if (error)
                    return;
                auto accepted = std::make_shared<Accepted>();
                accepted->connection = connection;
                // A plain pointer, because the record owns the connection and the connection owns
                // its handlers: a shared one would close a ring and neither would be freed. The
                // record has to stay as long as the handlers may run.
                Accepted* record = accepted.get();
                // Weak for the same reason: a connection whose own handler held it strongly would
                // keep itself alive.
                boost::weak_ptr<YMPTCPConnection> tcp = boost::dynamic_pointer_cast<YMPTCPConnection>(connection);
                connection->ConnectReceiveHandler([record](boost::asio::const_buffer& message) {
                    std::lock_guard<std::mutex> guard(record->lock);
                    const uint8_t* bytes = static_cast<const uint8_t*>(message.data());
                    // Copied, as the buffer is only a view of bytes that belong to the connection.
                    record->messages.emplace_back(bytes, bytes + message.size());
                    record->receiveThread = std::this_thread::get_id();
                });
                connection->ConnectErrorHandler([record, tcp](const boost::system::error_code& error) {
                    std::lock_guard<std::mutex> guard(record->lock);
                    record->errors.push_back(error);
                    boost::shared_ptr<YMPTCPConnection> self = tcp.lock();
                    // Noted inside the handler, since only there can a test tell whether the
                    // socket was closed before the error was reported.
                    record->socketOpenAtError = self && self->GetSocket().is_open();
                    record->errorThread = std::this_thread::get_id();
                });
                // Started after both handlers are connected, so that the first message or error is
                // not lost.
                if (startConnections)
                    connection->Start();
                accepted_.push_back(accepted);
            });
        boost::system::error_code error;
        ASSERT_TRUE(server->Start(error)) << error.message();
        port = server->GetPort();
    }

    std::shared_ptr<Accepted> Nth(size_t n)
    {
        // Waits, since a device's connect can return before the server's handler has run. Numbers
        // count from 0 in the order of acceptance, so tests connect one device at a time when it
        // matters which is which.
        EXPECT_TRUE(WaitFor([&]() {
            std::lock_guard<std::mutex> guard(lock);
            return accepted_.size() > n;
        }));
        std::lock_guard<std::mutex> guard(lock);
        // After a time-out the caller gets an empty record instead of an index out of range; its
        // connection is null.
        return accepted_.size() > n ? accepted_[n] : std::make_shared<Accepted>();
    }

    ~ServerFixture() override
    {
        boost::system::error_code error;
        // Stopped before the members go, because the new-connection handler uses the lock and the
        // lists. The pointer is null when a test has already released the server.
        if (server)
            server->Stop(error);
    }

    // Declared first and so destroyed last: it is still there while the server and the connections
    // end.
    LogCapture log;
    boost::shared_ptr<YMPTCPServer> server;
    uint16_t port = 0;
    std::mutex lock;
    std::vector<std::shared_ptr<Accepted>> accepted_;
    std::vector<boost::system::error_code> acceptErrors;
};

class TCPFramingTest : public ServerFixture
{
};
} // namespace

TEST_F(TCPFramingTest, FramesArriveWholeHoweverTheStreamIsCut)
{
    StartServer();
    RawSocket device(port);
    std::shared_ptr<Accepted> accepted = Nth(0);
    // A keep-alive, then three frames packed in one write.
    std::vector<uint8_t> packed = Frame({});
    for (const char* text : {"one", "two", "three"})
    {
        std::vector<uint8_t> frame = Frame(Text(text));
        packed.insert(packed.end(), frame.begin(), frame.end());
    }
    device.Write(packed);
    // Two frames split at every byte.
    std::vector<uint8_t> split = Frame(Text("four"));
    std::vector<uint8_t> five = Frame(Text("five"));
    split.insert(split.end(), five.begin(), five.end());
    int fd = device.Fd();
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The two frames make 16 bytes, each written by itself. With TCP_NODELAY the system does not
    // hold small writes back to join them, so headers and bodies are likely to arrive in pieces.
    for (uint8_t byte : split)
        device.Write({byte});
    // Six frames went out but five messages are expected: the keep-alive is not handed to the
    // receive handler.
    ASSERT_TRUE(WaitFor([&]() { return accepted->MessageCount() == 5; }));
    std::lock_guard<std::mutex> guard(accepted->lock);
    EXPECT_EQ(accepted->messages,
              (std::vector<std::vector<uint8_t>>{Text("one"), Text("two"), Text("three"), Text("four"), Text("five")}));
    // Messages are delivered on a thread of the server's, not on the one that runs the test.
    EXPECT_EQ(accepted->receiveThread == std::this_thread::get_id(), false);
    EXPECT_TRUE(accepted->errors.empty());
}

TEST_F(TCPFramingTest, ServerLimitIsInclusiveAndOneMoreCloses)
{
    StartServer();
    RawSocket device(port);
    std::shared_ptr<Accepted> accepted = Nth(0);
    // Exactly the limit, 102400 bytes, which must still be delivered whole.
    device.Write(Frame(std::vector<uint8_t>(YMPTCPConnection::SERVER_CAPACITY, 0x5A)));
    ASSERT_TRUE(WaitFor([&]() { return accepted->MessageCount() == 1; }));
    // Only the four length bytes are sent, so the connection has to be closed on the announced
    // length, without waiting for a body.
    device.Write({0x00, 0x01, 0x90, 0x01}); // 102401
    ASSERT_TRUE(WaitFor([&]() { return accepted->ErrorCount() == 1; }));
    std::lock_guard<std::mutex> guard(accepted->lock);
    EXPECT_EQ(accepted->messages[0].size(), 102400u);
    EXPECT_EQ(accepted->errors[0], YMPMakeErrorCode(0x402));
    // The socket is already closed when the error handler runs.
    EXPECT_FALSE(accepted->socketOpenAtError);
    EXPECT_EQ(log.Count("HandleReadHeader: Message too big: 102401"), 1u);
}

TEST_F(TCPFramingTest, EngineReportsTheOversizedMessageOnce)
{
    // The engine puts its own handlers on the connection and starts it, so the record's connection
    // must not be running yet.
    StartServer(false);
    RawSocket device(port);
    std::shared_ptr<Accepted> accepted = Nth(0);
    YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(accepted->connection);
    std::atomic<int> drops(0);
    protocol->ConnectDisconnected([&](YMPProtocolPtr, const boost::system::error_code&) { ++drops; });
    ASSERT_TRUE(protocol->Start());
    device.Write({0x00, 0x01, 0x90, 0x01});
    ASSERT_TRUE(WaitFor([&]() { return drops == 1; }));
    // 1026 is the decimal form of 0x402, the code the previous test gets from the connection
    // itself.
    EXPECT_EQ(log.Count("OnDropConnection: ymp:1026:Server - Message Too Big"), 1u);
    EXPECT_TRUE(device.SeesClose());
    // Asked again after the device has seen the close, so a second report up to that point would
    // fail the test.
    EXPECT_EQ(drops, 1);
}

TEST_F(TCPFramingTest, SendWritesLengthThenBytes)
{
    StartServer();
    RawSocket device(port);
    std::shared_ptr<Accepted> accepted = Nth(0);
    // Sending nothing is allowed and writes a bare zero length, the keep-alive.
    EXPECT_TRUE(accepted->connection->Send(boost::asio::const_buffer(nullptr, 0)));
    EXPECT_EQ(device.Read(4), (std::vector<uint8_t>{0, 0, 0, 0}));
    const std::vector<uint8_t> body = Text("hello");
    EXPECT_TRUE(accepted->connection->Send(boost::asio::buffer(body)));
    // Nine bytes: four of length and the five letters.
    EXPECT_EQ(device.Read(9), Frame(body));
}

TEST_F(TCPFramingTest, ConcurrentSendersNeverInterleave)
{
    StartServer();
    RawSocket device(port);
    std::shared_ptr<Accepted> accepted = Nth(0);
    constexpr int FRAMES = 1000;
    auto sender = [&](uint8_t who) {
        for (int i = 0; i < FRAMES; ++i)
        {
            // Each frame tells who sent it and which it is: the first two bytes are its number,
            // the rest is the sender's byte. Frame 300 has 100 + 300 % 200 = 200 bytes and begins
            // with 01 2C.
            std::vector<uint8_t> body(100 + i % 200, who);
            body[0] = uint8_t(i >> 8);
            body[1] = uint8_t(i);
            EXPECT_TRUE(accepted->connection->Send(boost::asio::buffer(body)));
        }
    };
    std::thread a(sender, 0xA1);
    std::thread b(sender, 0xB2);
    int next[2] = {0, 0};
    // Read while both threads are still sending, so that the queue is emptied as it fills.
    for (int frame = 0; frame < 2 * FRAMES; ++frame)
    {
        std::vector<uint8_t> header = device.Read(4);
        ASSERT_EQ(header.size(), 4u);
        const uint32_t n = (header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        std::vector<uint8_t> body = device.Read(n);
        ASSERT_EQ(body.size(), n);
        const uint8_t who = body[2];
        ASSERT_TRUE(who == 0xA1 || who == 0xB2);
        // The two senders' frames may alternate in any way, but each sender's own must come in
        // order, so the next number is kept for each of them.
        const int index = who == 0xA1 ? 0 : 1;
        ASSERT_EQ((body[0] << 8) | body[1], next[index]);
        ASSERT_EQ(n, 100u + next[index] % 200);
        // A single byte of the other sender inside the body would show that two writes were mixed.
        for (size_t i = 2; i < n; ++i)
            ASSERT_EQ(body[i], who);
        ++next[index];
    }
    a.join();
    b.join();
}

TEST_F(TCPFramingTest, DisconnectOnceThenSendRefused)
{
    StartServer();
    RawSocket device(port);
    std::shared_ptr<Accepted> accepted = Nth(0);
    EXPECT_TRUE(accepted->connection->Disconnect());
    // Only the call that really ends the connection answers true; a repeated one changes nothing
    // and says so.
    EXPECT_FALSE(accepted->connection->Disconnect());
    EXPECT_FALSE(accepted->connection->Send(boost::asio::const_buffer(nullptr, 0)));
    EXPECT_EQ(log.Count("Send: Not Connected"), 1u);
    // The abort comes through the error handler a little later and from another thread, so it is
    // waited for. Code that calls Disconnect must expect that report as well.
    ASSERT_TRUE(WaitFor([&]() { return accepted->ErrorCount() == 1; }));
    EXPECT_TRUE(device.SeesClose());
    std::lock_guard<std::mutex> guard(accepted->lock);
    EXPECT_EQ(accepted->errors[0], boost::asio::error::operation_aborted);
    EXPECT_FALSE(accepted->socketOpenAtError);
    EXPECT_NE(accepted->errorThread, std::this_thread::get_id());
    EXPECT_EQ(accepted->errors.size(), 1u);
}

TEST_F(TCPFramingTest, PeerAddressIsTheLoopback)
{
    StartServer();
    RawSocket device(port);
    std::shared_ptr<Accepted> accepted = Nth(0);
    EXPECT_EQ(accepted->connection->GetPeerAddress(), "127.0.0.1");
    accepted->connection->Disconnect();
    EXPECT_EQ(accepted->connection->GetPeerAddress(), "");
}

namespace
{
// A device that reads nothing, whose connection's socket buffers are small
// on both ends, so that frames for it queue up at once.
struct StalledDevice
{
    // `accept`: the server's end, asked for once the device has connected.
    StalledDevice(uint16_t port, const std::function<std::shared_ptr<Accepted>()>& accept) : socket(port, 4096)
    {
        // Runs after the socket member has connected, so there is a connection for Nth to wait
        // for.
        accepted = accept();
        tcp = boost::dynamic_pointer_cast<YMPTCPConnection>(accepted->connection);
        EXPECT_TRUE(tcp);
        // Stays empty when the cast failed, so the check below adds no second failure to the one
        // already noted.
        boost::system::error_code error;
        if (tcp)
            tcp->GetSocket().set_option(boost::asio::socket_base::send_buffer_size(4096), error);
        EXPECT_FALSE(error) << error.message();
    }
    RawSocket socket;
    std::shared_ptr<Accepted> accepted;
    boost::shared_ptr<YMPTCPConnection> tcp;
};

class TCPSendQueueTest : public ServerFixture
{
protected:
    std::function<std::shared_ptr<Accepted>()> Accepting(size_t n)
    {
        // Nth waits, so it must not run before the device has connected; the function puts that
        // off until StalledDevice calls it.
        return [this, n]() { return Nth(n); };
    }
};
} // namespace

// Sends to a device that stopped reading return at once and the queue's cap
// drops it, once, while a second device of the same server (one I/O thread)
// keeps exchanging messages.
TEST_F(TCPSendQueueTest, StalledDeviceSendsReturnAtOnceAndTheCapDropsItOnce)
{
    StartServer();
    StalledDevice stalled(port, Accepting(0));
    RawSocket lively(port);
    std::shared_ptr<Accepted> other = Nth(1);
    // The second device's messages are echoed from the I/O thread.
    boost::weak_ptr<YMPConnection> echo = other->connection;
    other->connection->ConnectReceiveHandler([echo](boost::asio::const_buffer& message) {
        if (boost::shared_ptr<YMPConnection> self = echo.lock())
            self->Send(message);
    });

    std::atomic<bool> done(false);
    std::atomic<size_t> taken(0);
    auto longestSend = std::chrono::steady_clock::duration::zero();
    std::thread flood([&]() {
        const std::vector<uint8_t> chunk(64 << 10, 1);
        const auto start = std::chrono::steady_clock::now();
        // A minute at most, so that a queue whose cap did not work would still let the test end,
        // and then fail on the amount taken.
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        {
            const auto before = std::chrono::steady_clock::now();
            const bool sent = stalled.accepted->connection->Send(boost::asio::buffer(chunk));
            // Written by this thread alone and read after the join, so it needs no lock.
            longestSend = std::max(longestSend, std::chrono::steady_clock::now() - before);
            if (!sent)
                break;
            // The four length bytes take room in the queue too, so each chunk counts 65540 bytes.
            taken += chunk.size() + 4;
            // Paced, so that the exchanges below run beside a filling queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done = true;
    });
    auto longestPause = std::chrono::steady_clock::duration::zero();
    int exchanged = 0;
    // Runs until the flood has ended, and for at least 20 exchanges in case it ends quickly.
    while (!done || exchanged < 20)
    {
        const auto before = std::chrono::steady_clock::now();
        lively.Write(Frame(Text("ping")));
        // Eight bytes: the length and "ping". The echo runs on the I/O thread, so a send that
        // blocked that thread would show here as a long pause.
        ASSERT_EQ(lively.Read(8, std::chrono::seconds(30)), Frame(Text("ping")));
        longestPause = std::max(longestPause, std::chrono::steady_clock::now() - before);
        ++exchanged;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    flood.join();
    // Holds for the refused send at the cap as well, since the time is taken before its result is
    // looked at.
    EXPECT_LT(longestSend, std::chrono::seconds(1));
    EXPECT_LT(longestPause, std::chrono::seconds(1));
    // The cap, not the minute, ended the flood: 4 MiB queued beyond what the
    // small socket buffers took.
    EXPECT_GE(taken.load(), YMPTCPConnection::SEND_QUEUE_CAPACITY - (64 << 10));
    // With nothing taken by the sockets, 63 chunks make 4129020 bytes and a 64th would pass the
    // cap of 4194304. The lower bound, 4128768, allows for that; the extra 1 MiB above the cap
    // leaves room for what the socket buffers hold.
    EXPECT_LE(taken.load(), YMPTCPConnection::SEND_QUEUE_CAPACITY + (1 << 20));
    ASSERT_TRUE(WaitFor([&]() { return stalled.accepted->ErrorCount() == 1; }));
    // Once the connection is dropped a large frame and an empty one are both refused, and neither
    // logs the cap again.
    EXPECT_FALSE(stalled.accepted->connection->Send(boost::asio::const_buffer(nullptr, 0)));
    EXPECT_FALSE(stalled.accepted->connection->Send(boost::asio::buffer(std::vector<uint8_t>(1 << 20, 2))));
    EXPECT_EQ(log.Count("Send: Send queue over 4194304 bytes: the connection is closed"), 1u);
    // Time for a second error to arrive, as a count that has just reached 1 does not show that it
    // stays there.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(stalled.accepted->ErrorCount(), 1u);
    EXPECT_EQ(log.CountContaining("Send queue over"), 1u);
    // The other device is still served.
    lively.Write(Frame(Text("pong")));
    EXPECT_EQ(lively.Read(8, std::chrono::seconds(30)), Frame(Text("pong")));
}

// What queues up for a device that reads late reaches it whole and in the
// order sent, keep-alives and frames from two threads alike.
TEST_F(TCPSendQueueTest, QueuedFramesArriveWholeAndInOrderOnceTheDeviceReads)
{
    StartServer();
    StalledDevice late(port, Accepting(0));
    constexpr int FRAMES = 120;
    auto body = [](uint8_t who, int i) {
        // Sizes run from 9000 to at most 16999 and change with each number: frame 61 has 16991
        // bytes, frame 62 has 9122. A frame lost or out of place then differs in length as well as
        // in its number.
        std::vector<uint8_t> bytes(9000 + (i * 131) % 8000, who);
        bytes[0] = uint8_t(i >> 8);
        bytes[1] = uint8_t(i);
        return bytes;
    };
    std::atomic<int64_t> longestSend{0};
    auto sender = [&](uint8_t who) {
        for (int i = 0; i < FRAMES; ++i)
        {
            const std::vector<uint8_t> bytes = body(who, i);
            const auto before = std::chrono::steady_clock::now();
            EXPECT_TRUE(late.accepted->connection->Send(boost::asio::buffer(bytes)));
            if (i % 10 == 0)
            {
                EXPECT_TRUE(late.accepted->connection->Send(boost::asio::const_buffer(nullptr, 0)));
            }
            const int64_t took = (std::chrono::steady_clock::now() - before).count();
            int64_t seen = longestSend;
            // Raises the shared maximum from two threads. When the other thread changed it first,
            // the exchange fails and loads the new value into seen, and the comparison is made
            // again.
            while (took > seen && !longestSend.compare_exchange_weak(seen, took))
            {
            }
        }
    };
    std::thread a(sender, 0xA1);
    std::thread b(sender, 0xB2);
    a.join();
    b.join();
    EXPECT_LT(std::chrono::steady_clock::duration(longestSend.load()), std::chrono::seconds(1));
    // About 3 MiB: under the cap, so nothing was dropped; most of it waits
    // in the queue until the device reads.
    EXPECT_GT(late.accepted->connection->GetQueuedBytes(), size_t(2 << 20));
    int next[2] = {0, 0};
    int keepAlives = 0;
    // The loop may end with the last data frame and still have met every keep-alive: each sender's
    // last one follows its frame 110 and so comes before frame 119.
    while (next[0] < FRAMES || next[1] < FRAMES)
    {
        std::vector<uint8_t> header = late.socket.Read(4);
        ASSERT_EQ(header.size(), 4u);
        const uint32_t n = (header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        if (n == 0)
        {
            ++keepAlives;
            continue;
        }
        std::vector<uint8_t> got = late.socket.Read(n);
        ASSERT_EQ(got.size(), n);
        const uint8_t who = got[2];
        ASSERT_TRUE(who == 0xA1 || who == 0xB2);
        const int index = who == 0xA1 ? 0 : 1;
        // Building the body again checks the length, the number and every byte at once.
        ASSERT_EQ(got, body(who, next[index]));
        ++next[index];
    }
    // Each sender adds one after frames 0, 10 and so on up to 110: 12 each, 24 in all.
    EXPECT_EQ(keepAlives, 2 * FRAMES / 10);
    EXPECT_EQ(late.accepted->connection->GetQueuedBytes(), 0u);
    EXPECT_EQ(late.accepted->ErrorCount(), 0u);
    // Having had a long queue leaves no mark on the connection: it takes new frames as before.
    EXPECT_TRUE(late.accepted->connection->Send(boost::asio::buffer(Text("after"))));
    EXPECT_EQ(late.socket.Read(9), Frame(Text("after")));
}

// A queue under the cap that the device does not read within the send limit
// drops the device once, at the limit.
TEST_F(TCPSendQueueTest, DeviceThatReadsNothingIsDroppedAtTheSendLimit)
{
    StartServer();
    StalledDevice stalled(port, Accepting(0));
    const auto before = std::chrono::steady_clock::now();
    // 1 MiB is far more than the small socket buffers hold and well under the cap of 4 MiB, so
    // only the time limit can drop this device.
    EXPECT_TRUE(stalled.accepted->connection->Send(boost::asio::buffer(std::vector<uint8_t>(1 << 20, 3))));
    EXPECT_TRUE(stalled.accepted->connection->Send(boost::asio::const_buffer(nullptr, 0)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    ASSERT_TRUE(WaitFor([&]() { return stalled.accepted->ErrorCount() == 1; }, std::chrono::seconds(60)));
    const auto droppedAfter = std::chrono::steady_clock::now() - before;
    // The time was taken before the first Send, so the limit cannot have begun earlier and a
    // shorter wait means a drop that came too soon. The ten seconds above it allow for a busy
    // machine.
    EXPECT_GE(droppedAfter, YMPTCPConnection::SEND_LIMIT);
    EXPECT_LT(droppedAfter, YMPTCPConnection::SEND_LIMIT + std::chrono::seconds(10));
    EXPECT_EQ(log.Count("Send: Exception: Connection timed out"), 1u);
    EXPECT_FALSE(stalled.accepted->connection->Send(boost::asio::const_buffer(nullptr, 0)));
}

namespace
{
std::vector<uint8_t> Encoded(YMPMessageElement& element)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    EXPECT_TRUE(element.Write(encoder));
    // Copied out, as the stream and its bytes end with this function.
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

// An iPad's handshake offering management and the tablet protocol.
std::vector<uint8_t> DeviceHandshake()
{
    YMPProtocolList offered = {boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_MANAGEMENT, "YMP", "1.0"),
                               boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_TABLET, "YTP", "3.0")};
    YMPClientHandshakeMessage handshake(offered, mobileprotocol::DEVICE_IPAD);
    return Frame(Encoded(handshake));
}

std::vector<uint8_t> AppState(int32_t state)
{
    YMPAppStateMsg message(state);
    // Set by hand, because the message is encoded here directly; YMPProtocol's Send is told the
    // protocol as an argument.
    message.SetProtocolID(YMP_PROTOCOL_MANAGEMENT);
    return Frame(Encoded(message));
}
} // namespace

// The collaborate transfer's case: a file goes chunk by chunk to a device
// that reads nothing and keeps talking, while another device on the same
// server (one I/O thread) sends its messages. Each chunk's send returns at
// once; the queue's cap ends the transfer and the engine hears one drop.
TEST_F(ServerFixture, ProtocolWritingToAStalledDeviceLeavesTheOthersServed)
{
    StartServer(false);
    auto validated = [](RawSocket& socket, const std::shared_ptr<Accepted>& accepted) {
        YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(accepted->connection);
        // Started here because StartServer was told to leave the connections alone.
        EXPECT_TRUE(protocol->Start());
        socket.Write(DeviceHandshake());
        EXPECT_TRUE(WaitFor([&]() { return protocol->GetState() == 4; }));
        return protocol;
    };
    RawSocket stalled(port, 4096);
    // The stalled device is connected and validated before the second one connects, so connection
    // 0 is surely the stalled one.
    YMPProtocolPtr slow = validated(stalled, Nth(0));
    std::atomic<int> drops(0);
    slow->ConnectDisconnected([&](YMPProtocolPtr, const boost::system::error_code&) { ++drops; });
    RawSocket lively(port);
    YMPProtocolPtr other = validated(lively, Nth(1));
    // Hides the fixture's lock of the same name inside this test; it guards only received.
    std::mutex lock;
    std::condition_variable arrived;
    size_t received = 0;
    other->ConnectMessageReceived(YMP_PROTOCOL_MANAGEMENT, [&](YMPProtocolPtr, YMPMessagePtr) {
        std::lock_guard<std::mutex> guard(lock);
        ++received;
        arrived.notify_all();
    });

    // 32 MiB is eight times the cap of 4 MiB, so the queue is full long before the file ends.
    const transporttest::TransferFile path(32);
    ASSERT_TRUE(path.Made());

    std::atomic<bool> finished(false);
    std::atomic<bool> refused(false);
    std::atomic<int> chunks(0);
    std::atomic<int64_t> longestSend{0};
    std::thread transfer([&]() {
        // One message object stands for the whole file: each Send of it carries a further chunk,
        // until IsLastChunk says that there are no more.
        auto file = boost::make_shared<YMPFileTransferMsg>(path.Path());
        for (;;)
        {
            const auto before = std::chrono::steady_clock::now();
            const bool sent = slow->Send(YMP_PROTOCOL_TABLET, file);
            // Only this thread stores the value, so a plain maximum is enough and no exchange loop
            // is needed.
            longestSend = std::max<int64_t>(longestSend, (std::chrono::steady_clock::now() - before).count());
            if (!sent)
            {
                // Tells a transfer that was cut off from one that reached its last chunk, since
                // both set finished.
                refused = true;
                break;
            }
            ++chunks;
            if (file->IsLastChunk())
                break;
            // Paced, so that the other device's exchanges run beside it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        finished = true;
    });
    // The stalled device keeps talking while the transfer fills its queue.
    stalled.Write(AppState(1));
    stalled.Write(Frame({}));

    auto longest = std::chrono::steady_clock::duration::zero();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3000))
    {
        const auto before = std::chrono::steady_clock::now();
        size_t expected = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            // The target is fixed before the message is written, so an answer that comes before
            // the wait begins is counted and not missed.
            expected = received + 1;
        }
        lively.Write(AppState(0));
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(30), [&]() { return received >= expected; }));
        // Released before the pause, so that the receive handler is not held up by a sleeping
        // test.
        guard.unlock();
        longest = std::max(longest, std::chrono::steady_clock::now() - before);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(longest, std::chrono::seconds(1));
    // A low bar on purpose: with a pause of 20 ms three seconds have room for over a hundred
    // exchanges, so ten are reached on a slow machine too.
    EXPECT_GT(received, 10u);

    // The queue's cap, not the file's end, stopped the transfer, and no
    // chunk's send waited on the device.
    ASSERT_TRUE(WaitFor([&]() { return finished.load(); }));
    transfer.join();
    // The transfer ended on a refused Send and not on the file's last chunk.
    EXPECT_TRUE(refused);
    EXPECT_GE(chunks.load(), 1);
    EXPECT_LT(std::chrono::steady_clock::duration(longestSend.load()), std::chrono::seconds(1));
    EXPECT_EQ(log.CountContaining("Send queue over"), 1u);
    EXPECT_FALSE(slow->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPAppStateMsg>(2)));
    EXPECT_TRUE(WaitFor([&]() { return drops == 1; }));
    // A moment for a second drop or a second log line to appear, before both are counted again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(log.CountContaining("Send queue over"), 1u);
    // The other device is still served after the drop.
    size_t before = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        before = received;
    }
    lively.Write(AppState(0));
    EXPECT_TRUE(WaitFor([&]() {
        std::lock_guard<std::mutex> guard(lock);
        return received > before;
    }));
    // Both are closed while the locals that their handlers hold by reference still exist.
    slow->Close();
    other->Close();
}

// A tablet's worker or release may hold a device's connection, and the
// protocol on it, after their server has stopped and gone (the service stop
// does not wait for them): both still end cleanly, closed before the stop or
// left open, with a frame queued and their timers set.
TEST_F(TCPSendQueueTest, ConnectionsAndTheirProtocolsMayOutliveTheirServer)
{
    StartServer(false);
    StalledDevice closed(port, Accepting(0));
    StalledDevice open(port, Accepting(1));
    std::vector<YMPProtocolPtr> protocols;
    for (StalledDevice* device : {&closed, &open})
    {
        YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(device->accepted->connection);
        ASSERT_TRUE(protocol->Start());
        device->socket.Write(DeviceHandshake());
        ASSERT_TRUE(WaitFor([&]() { return protocol->GetState() == 4; }));
        // More than the small buffers take: the rest waits with its deadline.
        ASSERT_TRUE(device->tcp->Send(boost::asio::buffer(std::vector<uint8_t>(256 << 10, 3))));
        EXPECT_GT(device->tcp->GetQueuedBytes(), 0u);
        protocols.push_back(protocol);
    }
    // The I/O thread has taken up both queues by the time this runs.
    std::atomic<bool> ran(false);
    // Posted work runs on the server's I/O thread, so its flag shows that this thread has got past
    // what was waiting before it.
    ASSERT_TRUE(server->Post([&]() { ran = true; }));
    ASSERT_TRUE(WaitFor([&]() { return ran.load(); }));
    // Only the first is closed by hand. The second is still open when the server stops, so both
    // ways of ending are covered.
    protocols[0]->Close();
    boost::system::error_code error;
    ASSERT_TRUE(server->Stop(error));
    // The fixture's destructor checks for this null pointer and does not stop the server twice.
    server.reset();

    // The protocols hold the last references.
    for (StalledDevice* device : {&closed, &open})
    {
        // The device and its record each hold the connection. Both let go here, so that clearing
        // the protocols below is what really ends it, with no server left.
        device->tcp.reset();
        device->accepted->connection.reset();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        accepted_.clear();
    }
    protocols.clear();
    // The open one's descriptor went with it.
    EXPECT_TRUE(open.socket.SeesClose());
}

TEST_F(ServerFixture, SecondStartIsRefused)
{
    StartServer();
    // Given a value beforehand, to show that a refused Start leaves the caller's error as it was.
    boost::system::error_code error = boost::asio::error::eof;
    EXPECT_FALSE(server->Start(error));
    EXPECT_EQ(error, boost::asio::error::eof);
    EXPECT_EQ(log.Count("Start: Service already running"), 1u);
    // The refused second Start does not disturb the service that is already running.
    EXPECT_TRUE(server->IsRunning(error));
}

TEST_F(ServerFixture, PortInUseFailsAndAnotherServerStarts)
{
    StartServer();
    // Asks for the very port the fixture's server listens on, so its bind has to fail.
    auto second = boost::make_shared<YMPTCPServer>(port, "127.0.0.1");
    boost::system::error_code error;
    EXPECT_FALSE(second->Start(error));
    EXPECT_EQ(error, boost::asio::error::address_in_use);
    EXPECT_FALSE(second->IsRunning(error));
    EXPECT_EQ(error, boost::asio::error::address_in_use);
    EXPECT_EQ(log.CountContaining("Start: bind: "), 1u);
    // A start that failed leaves nothing behind that would keep another server in the same process
    // from starting.
    auto third = boost::make_shared<YMPTCPServer>(0, "127.0.0.1");
    EXPECT_TRUE(third->Start(error));
    EXPECT_TRUE(third->Stop(error));
}

TEST(TCPServerTest, StopOfANeverStartedServerWaitsASecond)
{
    LogCapture log;
    auto server = boost::make_shared<YMPTCPServer>(0, "127.0.0.1");
    boost::system::error_code error;
    const auto start = std::chrono::steady_clock::now();
    // Stop waits for the acceptor to report its end. Without a start no report can come, so it
    // gives up after about a second and still answers true. The check asks for 900 ms, to allow
    // for the clock.
    EXPECT_TRUE(server->Stop(error));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(log.Count("Stop: Acceptor Event Timeout"), 1u);
}

TEST_F(ServerFixture, StopAbortsTheAcceptAndPostIsRefusedAfter)
{
    int second = 0;
    // Connected beside the handler that StartServer adds. Both counts below come to 1, so
    // connecting a handler adds it and does not replace the one before.
    server->ConnectNewConnection([&](boost::shared_ptr<YMPConnection>, const boost::system::error_code&) { ++second; });
    StartServer();
    std::atomic<bool> ran(false);
    EXPECT_TRUE(server->Post([&]() { ran = true; }));
    ASSERT_TRUE(WaitFor([&]() { return ran.load(); }));
    boost::system::error_code error;
    EXPECT_TRUE(server->Stop(error));
    EXPECT_EQ(log.Count("Stop: Acceptor Event Received"), 1u);
    EXPECT_FALSE(server->IsRunning(error));
    {
        std::lock_guard<std::mutex> guard(lock);
        // No device connected in this test, so the one call is the accept that Stop aborted.
        ASSERT_EQ(acceptErrors.size(), 1u);
        EXPECT_EQ(acceptErrors[0], boost::asio::error::operation_aborted);
    }
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(server->Post([]() {}));
    // A stopped server cannot be started again; a new one has to be made.
    EXPECT_FALSE(server->Start(error));
}


TEST_F(ServerFixture, ClientConnectsWithNoDelay)
{
    StartServer();
    boost::shared_ptr<YMPClient> client = boost::make_shared<YMPTCPClient>();
    Results results;
    ASSERT_TRUE(client->Connect("localhost", std::to_string(port), results.Handler()));
    ASSERT_TRUE(WaitFor([&]() { return results.Count() == 1; }));
    std::lock_guard<std::mutex> guard(results.lock);
    EXPECT_FALSE(results.got[0].second) << results.got[0].second.message();
    auto tcp = boost::dynamic_pointer_cast<YMPTCPConnection>(results.got[0].first);
    ASSERT_TRUE(tcp);
    boost::asio::ip::tcp::no_delay option;
    tcp->GetSocket().get_option(option);
    EXPECT_TRUE(option.value());
    EXPECT_EQ(tcp->IsServerSide(), 0);
    // Waits until the server has recorded its end, so that the test does not finish while the
    // accept is still on its way.
    Nth(0);
    results.got.clear();
}

TEST(TCPClientTest, UnknownNameGivesOneEmptyResult)
{
    LogCapture log;
    boost::shared_ptr<YMPClient> client = boost::make_shared<YMPTCPClient>();
    Results results;
    // The resolver may fail the name before the second call comes on a busy
    // machine; then the pair is tried again.
    bool refused = false;
    for (int attempt = 0; attempt < 20 && !refused; ++attempt)
    {
        const size_t before = results.Count();
        ASSERT_TRUE(client->Connect("no-such-host.invalid", "59710", results.Handler()));
        refused = !client->Connect("no-such-host.invalid", "59710", results.Handler());
        // A refused second call gives no result of its own, so one is awaited; if it was accepted,
        // each call brings one. Waiting for the exact number leaves nothing of this pair for the
        // next round.
        const size_t expected = before + (refused ? 1 : 2);
        ASSERT_TRUE(WaitFor([&]() { return results.Count() == expected; }));
    }
    ASSERT_TRUE(refused);
    // The loop stops at the first refusal, so there is exactly one such line however many rounds
    // were needed.
    EXPECT_EQ(log.Count("Connect: Connection in progress: Resolving Host"), 1u);
    std::lock_guard<std::mutex> guard(results.lock);
    for (const auto& result : results.got)
    {
        EXPECT_FALSE(result.first);
        EXPECT_TRUE(result.second);
    }
    // With every result delivered there is no attempt left to cancel.
    EXPECT_FALSE(client->Cancel());
}

TEST(TCPClientTest, CancelWhileResolvingAbortsOnce)
{
    boost::shared_ptr<YMPClient> client = boost::make_shared<YMPTCPClient>();
    EXPECT_FALSE(client->Cancel());
    Results results;
    ASSERT_TRUE(client->Connect("no-such-host.invalid", "59710", results.Handler()));
    // Kept, because the resolver may have failed the name already. Then Cancel answers false and
    // the one result carries the resolver's error instead of the abort.
    const bool cancelled = client->Cancel();
    EXPECT_FALSE(client->Cancel());
    ASSERT_TRUE(WaitFor([&]() { return results.Count() == 1; }));
    std::lock_guard<std::mutex> guard(results.lock);
    EXPECT_FALSE(results.got[0].first);
    // A cancel answered true always reports the abort.
    if (cancelled)
    {
        EXPECT_EQ(results.got[0].second, boost::asio::error::operation_aborted);
    }
}

TEST_F(ServerFixture, ClientReleasedInsideItsResultHandler)
{
    StartServer();
    // Taken with the server already running and before the client exists, so that a thread the
    // client adds stands out.
    const size_t threadsBefore = ThreadCount();
    // A pointer to the client's pointer: the handler holds the outer one and can empty the inner
    // one, which is the test's only reference to the client.
    auto holder = std::make_shared<boost::shared_ptr<YMPClient>>(boost::make_shared<YMPTCPClient>());
    std::atomic<bool> handled(false);
    boost::shared_ptr<YMPConnection> kept;
    ASSERT_TRUE((*holder)->Connect("127.0.0.1", std::to_string(port),
                                   [&, holder](boost::shared_ptr<YMPConnection>, const boost::system::error_code&) {
                                       holder->reset();
                                       handled = true;
                                   }));
    ASSERT_TRUE(WaitFor([&]() { return handled.load(); }));
    // The count has to come down to where it was, so the released client leaves no thread behind.
    EXPECT_TRUE(WaitFor([&]() { return ThreadCount() <= threadsBefore; }));
}

// A raw listener on 127.0.0.1 with a free port, which lands in `address`;
// -1 when it cannot be made.
static int LoopbackListener(int backlog, sockaddr_in* address)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof *address;
    // Callers pass a zeroed address, so bind gets port 0 and the system chooses one; getsockname
    // then writes the chosen port back for them.
    if (::bind(listener, reinterpret_cast<sockaddr*>(address), sizeof *address) != 0 ||
        ::listen(listener, backlog) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(address), &length) != 0)
    {
        ::close(listener);
        return -1;
    }
    return listener;
}

// A client's connection takes the server's large messages, up to 10 MiB.
TEST(TCPClientTest, ClientLimitIsTenMebibytes)
{
    LogCapture log;
    sockaddr_in address{};
    const int listener = LoopbackListener(1, &address);
    ASSERT_GE(listener, 0);

    boost::shared_ptr<YMPClient> client = boost::make_shared<YMPTCPClient>();
    Results results;
    ASSERT_TRUE(client->Connect("127.0.0.1", std::to_string(ntohs(address.sin_port)), results.Handler()));
    const int server = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);
    ASSERT_TRUE(WaitFor([&]() { return results.Count() == 1; }));
    boost::shared_ptr<YMPConnection> connection = results.got[0].first;
    ASSERT_FALSE(results.got[0].second);
    std::mutex lock;
    size_t delivered = 0;
    std::vector<boost::system::error_code> errors;
    connection->ConnectReceiveHandler([&](boost::asio::const_buffer& message) {
        std::lock_guard<std::mutex> guard(lock);
        delivered = message.size();
    });
    connection->ConnectErrorHandler([&](const boost::system::error_code& error) {
        std::lock_guard<std::mutex> guard(lock);
        errors.push_back(error);
    });
    connection->Start();
    std::vector<uint8_t> frame = Frame(std::vector<uint8_t>(YMPTCPConnection::CLIENT_CAPACITY, 7));
    const std::vector<uint8_t> tooBig = {0x00, 0xA0, 0x00, 0x01}; // 10485761
    // Joined to the full-size frame as a bare length: the first must be delivered whole, and the
    // second refused on its four bytes alone.
    frame.insert(frame.end(), tooBig.begin(), tooBig.end());
    size_t done = 0;
    // Sent in a loop, as one send need not take the whole 10 MiB; the started connection reads at
    // the same time and makes room.
    while (done < frame.size())
    {
        const ssize_t sent = ::send(server, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(sent, 0);
        done += static_cast<size_t>(sent);
    }
    ASSERT_TRUE(WaitFor([&]() {
        std::lock_guard<std::mutex> guard(lock);
        return errors.size() == 1;
    }));
    std::lock_guard<std::mutex> guard(lock);
    // The limit counts as allowed: exactly 10485760 bytes pass and one more does not.
    EXPECT_EQ(delivered, YMPTCPConnection::CLIENT_CAPACITY);
    // The client side has its own code for a message too big; the server side reports 0x402.
    EXPECT_EQ(errors[0], YMPMakeErrorCode(0x302));
    EXPECT_EQ(log.Count("HandleReadHeader: Message too big: 10485761"), 1u);
    ::close(server);
    ::close(listener);
}

// A listener whose backlog is full leaves the client's connect pending on
// loopback until the cancel closes it.
TEST(TCPClientTest, CancelWhileConnectingDeliversTheClosedConnectionOnce)
{
    LogCapture log;
    sockaddr_in address{};
    // On Linux a backlog of 0 still has room for one finished connection, which the filler takes.
    // Nothing is accepted here, so the room is not freed and the client's attempt stays pending.
    const int listener = LoopbackListener(0, &address);
    ASSERT_GE(listener, 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    boost::shared_ptr<YMPClient> client = boost::make_shared<YMPTCPClient>();
    Results results;
    const std::string port = std::to_string(ntohs(address.sin_port));
    ASSERT_TRUE(client->Connect("127.0.0.1", port, results.Handler()));
    // A second Connect is refused and names the state the first is in.
    ASSERT_TRUE(WaitFor([&]() {
        // Asked again and again, because the client may still be resolving at first. Each of these
        // calls is refused whichever state it is in, so none of them adds a result.
        EXPECT_FALSE(client->Connect("127.0.0.1", port, results.Handler()));
        return log.Count("Connect: Connection in progress: Connecting") > 0;
    }));
    ASSERT_EQ(results.Count(), 0u) << "the connect was not held back by the full backlog";
    EXPECT_TRUE(client->Cancel());
    // One attempt can be cancelled once; the second call finds it already given up.
    EXPECT_FALSE(client->Cancel());
    ASSERT_TRUE(WaitFor([&]() { return results.Count() == 1; }));
    {
        std::lock_guard<std::mutex> guard(results.lock);
        EXPECT_EQ(results.got[0].second, boost::asio::error::operation_aborted);
        // Unlike a cancel during resolving, which gives no connection, a cancel at this stage
        // hands over the connection with its socket closed. The handler must look at the error and
        // not at whether the pointer is set.
        auto tcp = boost::dynamic_pointer_cast<YMPTCPConnection>(results.got[0].first);
        ASSERT_TRUE(tcp);
        EXPECT_FALSE(tcp->GetSocket().is_open());
    }
    EXPECT_FALSE(client->Cancel());
    ::close(filler);
    ::close(listener);
}

// A name whose first address refuses and whose second accepts: the client
// goes on to the second. The name lives in a hosts file that only a child of
// this test sees, from its own user and mount namespaces; where those cannot
// be had, or the child's resolver leaves out the refusing address, the case
// is skipped.
TEST_F(ServerFixture, FirstAddressRefusesSecondAccepts)
{
    static const char* const kName = "two-address-host";
    // The test runs its own program again; this variable tells the child, which goes on below,
    // from the parent, which prepares the hosts file and judges the child's output.
    if (!std::getenv("YMP_TWO_ADDRESS_CHILD"))
    {
        // A trial run of the same command, so that a machine that forbids it skips the case
        // instead of failing it.
        if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no user and mount namespaces here";
        char folder[] = "/tmp/ymp-hosts-XXXXXX";
        ASSERT_TRUE(::mkdtemp(folder));
        const std::string hosts = std::string(folder) + "/hosts";
        {
            FILE* file = std::fopen(hosts.c_str(), "w");
            ASSERT_TRUE(file);
            std::fprintf(file, "127.0.0.1 localhost\n::1 %s\n127.0.0.1 %s\n", kName, kName);
            std::fclose(file);
        }
        char self[4096] = {};
        // readlink adds no ending zero; the zeroed buffer and the size less one provide it.
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
        // The inner shell gets "sh" as $0, the hosts file as $1 and this program as $2. The bind
        // mount lies in the child's own mount namespace, so the machine's /etc/hosts stays as it
        // is.
        const std::string command = "YMP_TWO_ADDRESS_CHILD=1 unshare -rm sh -c "
                                    "'mount --bind \"$1\" /etc/hosts && exec \"$2\" "
                                    "--gtest_filter=ServerFixture.FirstAddressRefusesSecondAccepts' sh " +
                                    hosts + " " + self + " 2>&1";
        FILE* child = ::popen(command.c_str(), "r");
        ASSERT_TRUE(child);
        std::string output;
        char chunk[4096];
        size_t got;
        // Read to the end before pclose, so that a child with much output does not block on a full
        // pipe while the parent waits for it.
        while ((got = std::fread(chunk, 1, sizeof chunk, child)) > 0)
            output.append(chunk, got);
        const int status = ::pclose(child);
        std::remove(hosts.c_str());
        ::rmdir(folder);
        ASSERT_EQ(status, 0) << output;
        // A skipped child also exits with 0, so the skip is looked for in the output and passed
        // on.
        if (output.find("[  SKIPPED ]") != std::string::npos)
            GTEST_SKIP() << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        // The parent is done; all that follows runs in the child only.
        return;
    }

    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // With this flag the resolver may leave out the IPv6 address on a machine that has no IPv6 set
    // up, which the check below turns into a skip.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    ASSERT_EQ(::getaddrinfo(kName, "1", &hints, &found), 0);
    // The case means something only when the refusing address comes first; the other way round the
    // client would connect at once and the test would prove nothing.
    const bool refusingFirst = found->ai_family == AF_INET6 && found->ai_next && found->ai_next->ai_family == AF_INET;
    ::freeaddrinfo(found);
    if (!refusingFirst)
        GTEST_SKIP() << "the resolver does not give the IPv6 loopback first";

    // The server listens on 127.0.0.1 only, so ::1 refuses.
    StartServer();
    boost::shared_ptr<YMPClient> client = boost::make_shared<YMPTCPClient>();
    Results results;
    ASSERT_TRUE(client->Connect(kName, std::to_string(port), results.Handler()));
    ASSERT_TRUE(WaitFor([&]() { return results.Count() == 1; }));
    {
        std::lock_guard<std::mutex> guard(results.lock);
        EXPECT_FALSE(results.got[0].second) << results.got[0].second.message();
        auto tcp = boost::dynamic_pointer_cast<YMPTCPConnection>(results.got[0].first);
        ASSERT_TRUE(tcp);
        // The address really reached is the second one, so the refusal of ::1 was passed over and
        // not reported as the result.
        EXPECT_EQ(tcp->GetSocket().remote_endpoint().address().to_string(), "127.0.0.1");
    }
    Nth(0);
    std::lock_guard<std::mutex> guard(results.lock);
    results.got.clear();
}
