// The WebSocket transport over loopback, our own client to our own server:
// whole messages both ways, the engine's handshake, the client's attempts,
// the server's life and peers that misbehave.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "CodecTestSupport.h"
#include "WebTestSupport.h"
#include "YMPHandshake.h"
#include "YMPManagementMessages.h"
#include "YMPProtocol.h"
#include "YMPProtocolHandlers.h"
#include "YMPTabletMessages.h"

using namespace webtest;
using transporttest::Bytes;
using transporttest::Results;
using transporttest::ThreadCount;

namespace
{
class WebServerTest : public WebServerFixture
{
};

// The client belongs to the derived fixture, so it is destroyed before the server, log and lock of
// the base.
class WebTransportTest : public WebServerFixture
{
protected:
    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
};

const boost::system::error_code NO_ERROR_CODE(0, boost::system::system_category());

// TCP_NODELAY of every socket of this process with `port` at one end:
// first those whose peer is the port (the clients' side), then those bound
// to it (the listener and the server's side).
std::pair<std::vector<int>, std::vector<int>> NoDelayOfSocketsOn(uint16_t port)
{
    std::pair<std::vector<int>, std::vector<int>> found;
    DIR* fds = ::opendir("/proc/self/fd");
    // Both lists stay empty on failure, so a caller that expects a given number of sockets fails
    // and does not pass by accident.
    if (fds == nullptr)
        return found;
    while (dirent* entry = ::readdir(fds))
    {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in own{}, peer{};
        socklen_t ownSize = sizeof own, peerSize = sizeof peer;
        // atoi turns "." and ".." into 0, so the first test drops them together with the standard
        // streams. The directory's own descriptor is skipped too, getsockname rejects whatever is
        // not a socket, and the family test leaves out IPv6 and local sockets.
        if (fd <= 2 || fd == ::dirfd(fds) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownSize) != 0 ||
            own.sin_family != AF_INET)
            continue;
        int on = 0;
        socklen_t size = sizeof on;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) != 0)
            continue;
        // getpeername fails on a socket without a peer, so a listening socket adds to neither
        // list.
        const bool connected = ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0;
        // Both ends live in this process, so one WebSocket is met twice. With port 5000 and a
        // client on 40000, the client's socket has peer port 5000 and goes into first; the
        // server's has own port 5000 and peer port 40000, and goes into second.
        if (connected && ntohs(peer.sin_port) == port)
            found.first.push_back(on);
        else if (connected && ntohs(own.sin_port) == port)
            found.second.push_back(on);
    }
    ::closedir(fds);
    return found;
}
} // namespace

TEST_F(WebTransportTest, MessagesArriveWholeAndInOrderBothWays)
{
    StartServer();
    Results results;
    // True only says that the attempt has begun; its outcome comes later through the handler.
    ASSERT_TRUE(client->Connect("127.0.0.1", std::to_string(port), results.Handler()));
    ASSERT_TRUE(WaitFor([&]() { return results.Count() == 1; }));
    Recorded device;
    {
        std::lock_guard<std::mutex> guard(results.lock);
        ASSERT_TRUE(results.got[0].first);
        EXPECT_EQ(results.got[0].second, NO_ERROR_CODE);
        EXPECT_EQ(results.got[0].first->IsServerSide(), 0);
        EXPECT_TRUE(results.got[0].first->IsKeepAliveEnabled());
        // The server side sends nothing until further down, so attaching this late loses no
        // message.
        device.Attach(results.got[0].first);
    }
    std::shared_ptr<Recorded> teacher = Nth(0);
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(sides, std::vector<int>{1});
        EXPECT_EQ(newErrors, std::vector<boost::system::error_code>{NO_ERROR_CODE});
    }
    // Sizes around the library's frame length forms and both capacities.
    const std::vector<size_t> upSizes = {1, 125, 126, 65535, 65536, YMPWebServer::MESSAGE_CAPACITY};
    // A payload up to 125 bytes has its length in the frame's second byte, one from 126 to 65535
    // in two further bytes, and a longer one in eight. 126 and 65536 are thus the first sizes of
    // the longer forms.
    const std::vector<size_t> downSizes = {1, 126, 65536, 1 << 20, 3 << 20};
    std::vector<std::vector<uint8_t>> up;
    std::vector<std::vector<uint8_t>> down;
    for (size_t n : upSizes)
    {
        // The second argument is the size's low byte: 126 stays 126, 65535 becomes 255 and 65536
        // becomes 0. The payload is kept in up, both for the call to Send and for the comparison
        // at the end.
        up.push_back(Bytes(n, uint8_t(n)));
        ASSERT_TRUE(device.connection->Send(boost::asio::buffer(up.back())));
    }
    // An empty message travels as the keep-alive and reaches no handler.
    ASSERT_TRUE(device.connection->Send(boost::asio::const_buffer(nullptr, 0)));
    ASSERT_TRUE(teacher->connection->Send(boost::asio::const_buffer(nullptr, 0)));
    for (size_t n : downSizes)
    {
        // The send queue's cap holds less than the last two together: a
        // message goes once the ones before it arrived, as a slow link
        // would otherwise be dropped by the cap.
        ASSERT_TRUE(WaitFor([&]() { return device.MessageCount() == down.size(); }));
        // Built from n + 1, so a payload differs in its second argument from one of the same size
        // sent the other way.
        std::vector<uint8_t> bytes = Bytes(n, uint8_t(n + 1));
        ASSERT_TRUE(teacher->connection->Send(boost::asio::buffer(bytes)));
        down.push_back(std::move(bytes)); // the sender's bytes are free once Send returns
    }
    // A closing marker: messages keep their order, so once it has arrived the empty one sent
    // before it has been dealt with. A count of exactly 7 then shows that the empty message was
    // not delivered.
    up.push_back({0x42});
    ASSERT_TRUE(device.connection->Send(boost::asio::buffer(up.back())));
    ASSERT_TRUE(WaitFor([&]() { return teacher->MessageCount() == up.size(); }));
    ASSERT_TRUE(WaitFor([&]() { return device.MessageCount() == down.size(); }));
    // Compared inside EXPECT_TRUE, so a failure reports false and does not print payloads of up to
    // several megabytes.
    EXPECT_TRUE(teacher->Messages() == up);
    EXPECT_TRUE(device.Messages() == down);
    EXPECT_EQ(teacher->ErrorCount(), 0u);
    EXPECT_EQ(device.ErrorCount(), 0u);
    EXPECT_EQ(log.Count("OnMessage: invalid opcode"), 0u);
    EXPECT_EQ(teacher->connection->GetPeerAddress().rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(device.connection->GetPeerAddress(), "127.0.0.1:" + std::to_string(port));
}

// The classroom engine's handshake and a message, as over TCP.
TEST_F(WebTransportTest, EngineHandshakeCompletes)
{
    // Guards teachers and pad, which are filled in connection handlers and read by the test's own
    // thread at the end.
    std::mutex engines;
    std::vector<YMPProtocolPtr> teachers;
    // Starts at -1 because 0 means success: a validation that never happened cannot pass for a
    // good one.
    std::atomic<int> serverValidated(-1);
    std::atomic<int> device(-1);
    std::atomic<int> appStates(0);
    server->ConnectNewConnection([&](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code&) {
        YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
        // Connected before Start below, so that the handshake cannot finish before someone listens
        // for its result.
        protocol->ConnectValidated([&](YMPProtocolPtr validated, const boost::system::error_code& code,
                                       mobileprotocol::DEVICE_TYPE type) {
            device = type;
            serverValidated = code.value();
            validated->ConnectMessageReceived(YMP_PROTOCOL_MANAGEMENT, [&](YMPProtocolPtr, YMPMessagePtr message) {
                // The comparison adds 1 for an app state message and 0 for other management
                // messages.
                appStates += message->GetMessageType() == YMP_MSG_APP_STATE;
            });
        });
        std::lock_guard<std::mutex> guard(engines);
        teachers.push_back(protocol);
        protocol->Start();
    });
    boost::system::error_code error;
    ASSERT_TRUE(server->Start(error));
    port = server->GetPort();

    YMPProtocolPtr pad;
    std::atomic<int> clientValidated(-1);
    ASSERT_TRUE(client->Connect("127.0.0.1", std::to_string(port),
                                [&](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code&) {
                                    std::lock_guard<std::mutex> guard(engines);
                                    pad = boost::make_shared<YMPProtocol>(connection);
                                    pad->AddProtocolHandler(boost::make_shared<YMPManagementProtocolHandler>(0));
                                    // Set before Start, since the type travels in the handshake;
                                    // the server's side stores it in device, which is checked
                                    // after the wait.
                                    pad->SetDeviceType(mobileprotocol::DEVICE_IPAD);
                                    pad->ConnectValidated([&](YMPProtocolPtr validated,
                                                              const boost::system::error_code& code,
                                                              mobileprotocol::DEVICE_TYPE) {
                                        clientValidated = code.value();
                                        // The message goes out only from the validated callback,
                                        // so its arrival shows that the WebSocket carries engine
                                        // traffic after the handshake and not just the handshake
                                        // itself.
                                        validated->Send(YMP_PROTOCOL_MANAGEMENT,
                                                        boost::make_shared<YMPAppStateMsg>(1));
                                    });
                                    pad->Start();
                                }));
    ASSERT_TRUE(WaitFor([&]() { return clientValidated == 0 && serverValidated == 0 && appStates == 1; }));
    EXPECT_EQ(device, mobileprotocol::DEVICE_IPAD);
    // The engines and their timers outlive the stopped server's thread.
    ASSERT_TRUE(server->Stop(error));
    // Taken only after Stop. The connection handlers lock the same mutex, so a Stop that waited
    // for a running handler while this thread held it would never return.
    std::lock_guard<std::mutex> guard(engines);
    pad->Close();
    for (const YMPProtocolPtr& teacher : teachers)
        teacher->Close();
}

TEST_F(WebTransportTest, PeerCloseReachesEveryErrorHandlerOnce)
{
    StartServer();
    std::shared_ptr<Recorded> device = Open(client);
    std::shared_ptr<Recorded> teacher = Nth(0);
    // Counts a second handler on the same connection, to show that the close goes to each
    // registered handler and not only to the recorder's.
    std::atomic<int> second(0);
    teacher->connection->ConnectErrorHandler([&](const boost::system::error_code& error) {
        EXPECT_EQ(error, NO_ERROR_CODE);
        ++second;
    });
    ASSERT_TRUE(device->connection->Disconnect());
    ASSERT_TRUE(WaitFor([&]() { return teacher->ErrorCount() == 1 && second == 1; }));
    EXPECT_EQ(teacher->Errors()[0], NO_ERROR_CODE);
    // Our own Disconnect: the device's handlers hear nothing of the close.
    EXPECT_TRUE(WaitFor([&]() { return log.Count("OnClose: Remote Close Code: 1001") >= 1; }));
    EXPECT_EQ(device->ErrorCount(), 0u);
    // Afterwards sends fail, with the library's reason.
    log.Clear();
    // One end was closed by its peer and the other by its own Disconnect. Both sends must fail,
    // and as the log was just cleared, the two exceptions counted below are theirs.
    EXPECT_FALSE(teacher->connection->Send(boost::asio::buffer(Bytes(3, 0))));
    EXPECT_FALSE(device->connection->Send(boost::asio::buffer(Bytes(3, 0))));
    EXPECT_EQ(log.CountContaining("Send: Exception: "), 2u);
    EXPECT_EQ(teacher->connection->GetPeerAddress(), "");
    EXPECT_EQ(log.Count("GetPeerAddress: Not connection for handle"), 1u);
    // A failed send is reported by its return value and the log only: neither handler is run
    // again.
    EXPECT_EQ(teacher->ErrorCount(), 1u);
    EXPECT_EQ(second, 1);
}

TEST_F(WebTransportTest, ServerDisconnectIsHeardOnlyByTheDevice)
{
    StartServer();
    std::shared_ptr<Recorded> device = Open(client);
    std::shared_ptr<Recorded> teacher = Nth(0);
    ASSERT_TRUE(teacher->connection->Disconnect());
    ASSERT_TRUE(WaitFor([&]() { return device->ErrorCount() == 1; }));
    EXPECT_EQ(device->Errors()[0], NO_ERROR_CODE);
    // Waits until one end has logged the other's close code, so that the second Disconnect below
    // meets a WebSocket that has finished closing.
    ASSERT_TRUE(WaitFor([&]() { return log.Count("OnClose: Remote Close Code: 1001") >= 1; }));
    EXPECT_FALSE(teacher->connection->Disconnect());
    // The side that called Disconnect hears neither an error nor a message from its own close.
    EXPECT_EQ(teacher->ErrorCount(), 0u);
    EXPECT_EQ(teacher->MessageCount(), 0u);
}

TEST(ClassroomWebClientTest, UnreachablePortGivesOneEmptyResultThenConnectsAgain)
{
    protocoltest::LogCapture log;
    // Binding with port 0 makes the system pick a free one, and getsockname reads it back. The
    // socket never listens and is closed again, so a connection to that port is refused.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string closedPort = std::to_string(ntohs(address.sin_port));
    ::close(probe);

    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
    // The same client makes both attempts: a failure must leave it ready for the next Connect.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        Results results;
        ASSERT_TRUE(client->Connect("127.0.0.1", closedPort, results.Handler()));
        ASSERT_TRUE(WaitFor([&]() { return results.Count() == 1; }));
        // Leaves time for a surplus second result, which the size check below would catch.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> guard(results.lock);
        ASSERT_EQ(results.got.size(), 1u);
        // A failure is told by both halves of the result: no connection, and an error that is set.
        EXPECT_FALSE(results.got[0].first);
        EXPECT_TRUE(results.got[0].second);
    }
    EXPECT_EQ(log.CountContaining("OnFail: Error Code: "), 2u);
}

TEST(ClassroomWebClientTest, OneAttemptAtATimeAndCancel)
{
    protocoltest::LogCapture log;
    SilentListener silent;
    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
    // With no attempt under way there is nothing to cancel, and Cancel says so by returning false.
    EXPECT_FALSE(client->Cancel());
    Results first;
    Results refused;
    // The listener never answers, so the attempt is certain to be still pending during the calls
    // that follow.
    ASSERT_TRUE(client->Connect("127.0.0.1", silent.Port(), first.Handler()));
    EXPECT_FALSE(client->Connect("127.0.0.1", silent.Port(), refused.Handler()));
    EXPECT_EQ(log.Count("Connect: Connection in progress: Connecting"), 1u);
    EXPECT_TRUE(client->Cancel());
    // Cancel is true only for the call that starts the cancelling. The attempt itself is not cut:
    // the client stays in this state, refusing new attempts, until the pending one has ended.
    EXPECT_FALSE(client->Cancel());
    EXPECT_FALSE(client->Connect("127.0.0.1", silent.Port(), refused.Handler()));
    EXPECT_EQ(log.Count("Connect: Connection in progress: Cancelling"), 1u);
    // The silent peer never answers the opening handshake: the attempt ends
    // with the library's time-out.
    ASSERT_TRUE(WaitFor([&]() { return first.Count() == 1; }));
    {
        std::lock_guard<std::mutex> guard(first.lock);
        EXPECT_FALSE(first.got[0].first);
        EXPECT_TRUE(first.got[0].second);
    }
    // A refused Connect reports through its return value alone; its handler is never run.
    EXPECT_EQ(refused.Count(), 0u);
    // The result has put the client back to idle, so Cancel has nothing to do and the next Connect
    // is taken.
    EXPECT_FALSE(client->Cancel());
    Results again;
    EXPECT_TRUE(client->Connect("127.0.0.1", silent.Port(), again.Handler()));
}

TEST(ClassroomWebClientTest, UnparsableAddressIsRefusedAtOnce)
{
    protocoltest::LogCapture log;
    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
    Results results;
    // The first host has a bracket that is never closed, the second has text after the closing one
    // where a port separator would belong.
    for (const char* host : {"[::1", "[::1]x"})
    {
        EXPECT_FALSE(client->Connect(host, "59711", results.Handler())) << host;
        // A refused address leaves no attempt behind, otherwise Cancel would return true here.
        EXPECT_FALSE(client->Cancel());
    }
    EXPECT_FALSE(client->Connect("127.0.0.1", "port", results.Handler()));
    // Two hosts and one port that is not a number make three refusals, each logged with the
    // library's reason.
    EXPECT_EQ(log.CountContaining("Connect: websocketpp"), 3u);
    // Gives a wrongly posted result time to arrive before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(results.Count(), 0u);
}

TEST_F(WebTransportTest, WebSocketsSideBySideKeepTheirOwnHandlers)
{
    StartServer();
    // One client opens both WebSockets, one after the other, so anything it kept per client and
    // not per connection would mix them up.
    std::shared_ptr<Recorded> first = Open(client);
    std::shared_ptr<Recorded> second = Open(client);
    ASSERT_TRUE(first->connection && second->connection);
    std::shared_ptr<Recorded> firstTeacher = Nth(0);
    std::shared_ptr<Recorded> secondTeacher = Nth(1);
    // The payloads differ in length, 1 and 2 bytes, so a message delivered to the wrong device
    // shows in its size.
    ASSERT_TRUE(firstTeacher->connection->Send(boost::asio::buffer(Bytes(1, 1))));
    ASSERT_TRUE(secondTeacher->connection->Send(boost::asio::buffer(Bytes(2, 2))));
    ASSERT_TRUE(WaitFor([&]() { return first->MessageCount() == 1 && second->MessageCount() == 1; }));
    EXPECT_EQ(first->Messages()[0].size(), 1u);
    EXPECT_EQ(second->Messages()[0].size(), 2u);
    ASSERT_TRUE(firstTeacher->connection->Disconnect());
    ASSERT_TRUE(WaitFor([&]() { return first->ErrorCount() == 1; }));
    ASSERT_TRUE(secondTeacher->connection->Send(boost::asio::buffer(Bytes(3, 3))));
    ASSERT_TRUE(second->connection->Send(boost::asio::buffer(Bytes(4, 4))));
    // Two for the second device: the 2 byte message from before and the 3 byte one sent after the
    // first WebSocket closed.
    ASSERT_TRUE(WaitFor([&]() { return second->MessageCount() == 2 && secondTeacher->MessageCount() == 1; }));
    EXPECT_EQ(second->ErrorCount(), 0u);
}

// Small interactive frames go out at once on both ends: with Nagle on, a
// device's second answer waits for the server's delayed ack of its first.
TEST_F(WebTransportTest, BothEndsSendWithoutNagleDelay)
{
    StartServer();
    std::shared_ptr<Recorded> first = Open(client);
    boost::shared_ptr<YMPWebClient> other = boost::make_shared<YMPWebClient>();
    std::shared_ptr<Recorded> second = Open(other);
    ASSERT_TRUE(first->connection && second->connection);
    // The server's side of the second WebSocket must exist before the sockets are listed, or the
    // second list could be one short.
    ASSERT_TRUE(Nth(1));
    const auto sockets = NoDelayOfSocketsOn(port);
    // Parentheses make a vector of two elements equal to 1, that is two sockets with the option
    // on. Braces would mean the values 2 and 1.
    EXPECT_EQ(sockets.first, std::vector<int>(2, 1));
    EXPECT_EQ(sockets.second, std::vector<int>(2, 1));
}

TEST_F(WebServerTest, ClientReleasedInsideItsResultHandler)
{
    StartServer();
    // Taken before the client exists, so the count to return to includes none of its threads.
    const size_t threadsBefore = ThreadCount();
    // The handler shares this outer pointer with the test. Resetting the inner one drops the only
    // reference the test holds to the client, from inside the client's own callback.
    auto holder = std::make_shared<boost::shared_ptr<YMPClient>>(boost::make_shared<YMPWebClient>());
    std::atomic<bool> handled(false);
    ASSERT_TRUE((*holder)->Connect("127.0.0.1", std::to_string(port),
                                   [&, holder](boost::shared_ptr<YMPConnection>, const boost::system::error_code&) {
                                       holder->reset();
                                       handled = true;
                                   }));
    ASSERT_TRUE(WaitFor([&]() { return handled.load(); }));
    // Waited for, since a thread cannot finish while it is still running the handler that released
    // its client.
    EXPECT_TRUE(WaitFor([&]() { return ThreadCount() <= threadsBefore; }));
}

TEST_F(WebServerTest, SecondStartAndPortInUseAreRefused)
{
    boost::system::error_code never;
    EXPECT_TRUE(server->Stop(never)); // never started
    StartServer();
    // Filled with an unrelated value first: finding it unchanged shows that a refused second Start
    // leaves the caller's error alone.
    boost::system::error_code error = boost::asio::error::eof;
    EXPECT_FALSE(server->Start(error));
    EXPECT_EQ(error, boost::asio::error::eof);
    EXPECT_EQ(log.Count("Start: Web Service already running"), 1u);
    EXPECT_TRUE(server->IsRunning(error));

    auto second = boost::make_shared<YMPWebServer>(port, "127.0.0.1");
    EXPECT_FALSE(second->Start(error));
    EXPECT_EQ(error, boost::asio::error::address_in_use) << "the system's reason, for a caller to try again";
    boost::system::error_code running;
    EXPECT_FALSE(second->IsRunning(running));
    // The reason for the failed Start is kept, and IsRunning hands it out again.
    EXPECT_EQ(running, error);
    // Stop succeeds on a server whose Start failed, as it does on one never started.
    EXPECT_TRUE(second->Stop(running));
}

TEST_F(WebServerTest, AfterStopNothingIsSentOrPosted)
{
    StartServer();
    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
    std::shared_ptr<Recorded> device = Open(client);
    std::shared_ptr<Recorded> teacher = Nth(0);
    boost::system::error_code error;
    ASSERT_TRUE(server->Stop(error));
    EXPECT_FALSE(server->IsRunning(error));
    EXPECT_FALSE(teacher->connection->Send(boost::asio::buffer(Bytes(10, 0))));
    // A function posted now would never run, so Post refuses it and does not take it silently.
    EXPECT_FALSE(server->Post([]() {}));
    EXPECT_EQ(teacher->connection->GetPeerAddress(), "");
    // The device heard the close (1001) and the teacher's side error 0, once.
    ASSERT_TRUE(WaitFor([&]() { return device->ErrorCount() == 1; }));
    // Read without waiting: by the time Stop returns, the server's own connections have already
    // been told.
    EXPECT_EQ(teacher->Errors(), std::vector<boost::system::error_code>{NO_ERROR_CODE});
    // A stopped server starts again on a fresh endpoint.
    auto again = boost::make_shared<YMPWebServer>(0, "127.0.0.1");
    EXPECT_TRUE(again->Start(error));
    EXPECT_TRUE(again->Stop(error));
    // The same object starts a second time after its Stop.
    EXPECT_TRUE(again->Start(error));
}

// A TCP peer that never sends the opening handshake is failed by the
// library's time-out; the owner never hears of it.
TEST_F(WebServerTest, SilentTCPPeerFailsAfterTheHandshakeTimeOut)
{
    StartServer();
    // Opens TCP only; nothing of the WebSocket handshake is sent.
    const int peer = ConnectRawSocket(port);
    ASSERT_GE(peer, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&]() { return log.CountContaining("OnFail: Error Code: ") == 1; },
                        std::chrono::seconds(60)));
    // The lower bound separates a time-out from a peer that was turned away at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
    EXPECT_EQ(AcceptedCount(), 0u);
    char byte;
    // recv returns 0 when the other end has closed in an orderly way, so the silent peer's socket
    // is really released and not just forgotten.
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);
    ::close(peer);
}

TEST_F(WebServerTest, ThrowingNewConnectionHandlerIsLoggedAndAcceptingGoesOn)
{
    std::atomic<int> calls(0);
    // Connected before StartServer and therefore called first. An exception leaves the signal at
    // once, so later handlers do not run for that connection.
    server->ConnectNewConnection([&](boost::shared_ptr<YMPConnection>, const boost::system::error_code&) {
        if (++calls == 1)
            throw std::runtime_error("owner failed");
    });
    StartServer();
    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
    // The result is not used: this WebSocket exists only to make the handler throw.
    Open(client);
    EXPECT_TRUE(WaitFor([&]() { return log.Count("OnOpen: Exception: owner failed") == 1; }));
    std::shared_ptr<Recorded> device = Open(client);
    ASSERT_TRUE(device->connection);
    // The throwing handler came first: the recording one missed the first.
    std::shared_ptr<Recorded> teacher = Nth(0);
    ASSERT_TRUE(device->connection->Send(boost::asio::buffer(Bytes(5, 5))));
    EXPECT_TRUE(WaitFor([&]() { return teacher->MessageCount() == 1; }));
    // Once for the connection that threw and once for the next: the handler stays connected after
    // its exception.
    EXPECT_EQ(calls, 2);
}

// Stop with busy devices whose messages are answered from the I/O thread:
// it neither waits for those answers nor leaves a connection unaware.
TEST_F(WebServerTest, StopWithTwentyBusyConnections)
{
    constexpr size_t COUNT = 20;
    server->ConnectNewConnection([](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code&) {
        // A weak pointer, because the connection stores the handler: a shared one would make the
        // connection own itself and never be released.
        boost::weak_ptr<YMPConnection> echo = connection;
        connection->ConnectReceiveHandler([echo](boost::asio::const_buffer& message) {
            if (boost::shared_ptr<YMPConnection> self = echo.lock())
                self->Send(message);
        });
    });
    StartServer();
    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
    std::vector<std::shared_ptr<Recorded>> devices;
    for (size_t i = 0; i < COUNT; ++i)
        devices.push_back(Open(client));
    for (size_t i = 0; i < COUNT; ++i)
        Nth(i);
    std::atomic<bool> stop(false);
    std::thread chatter([&]() {
        // One message for the whole run. The results of the sends are ignored, since they begin to
        // fail as soon as the server closes the WebSockets.
        const std::vector<uint8_t> message = Bytes(200, 9);
        while (!stop)
        {
            for (const std::shared_ptr<Recorded>& device : devices)
                device->connection->Send(boost::asio::buffer(message));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The chatter goes round the devices in order, so more than 10 messages at the last one mean
    // that each device before it was sent at least as many.
    ASSERT_TRUE(WaitFor([&]() { return Nth(COUNT - 1)->MessageCount() > 10; }));
    const auto start = std::chrono::steady_clock::now();
    boost::system::error_code error;
    EXPECT_TRUE(server->Stop(error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Set only after Stop has returned, so the sends overlap the whole of it. The join comes
    // before devices is read again.
    stop = true;
    chatter.join();
    // Checked at once for the server's side, which Stop tells before returning. The devices below
    // hear of the close over the network and need a wait.
    for (size_t i = 0; i < COUNT; ++i)
        EXPECT_EQ(Nth(i)->Errors(), std::vector<boost::system::error_code>{NO_ERROR_CODE}) << i;
    for (const std::shared_ptr<Recorded>& device : devices)
        EXPECT_TRUE(WaitFor([&]() { return device->ErrorCount() == 1; }));
}

// A peer that opened its WebSocket and then answers nothing, not even the
// close: Stop gives it a second, tells its connection and cuts it.
TEST_F(WebServerTest, StopCutsAPeerThatNeverAnswersTheClose)
{
    StartServer();
    const int peer = ConnectRawSocket(port);
    ASSERT_GE(peer, 0);
    const std::string request = "GET /lesson HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    // A complete upgrade request. Afterwards this peer sends nothing more, so the server's close
    // frame stays unanswered.
    ASSERT_EQ(::send(peer, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    std::shared_ptr<Recorded> device = Nth(0);
    const auto start = std::chrono::steady_clock::now();
    boost::system::error_code error;
    EXPECT_TRUE(server->Stop(error));
    // Above the one second of grace, with room for a slow machine, yet far below a wait without
    // end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(device->Errors(), std::vector<boost::system::error_code>{NO_ERROR_CODE});
    // The upgrade answer and the close frame (1001), then the end.
    timeval patience{20, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string received;
    char chunk[4096];
    ssize_t got;
    // Ends on 0, the orderly end of the stream, or on -1 for an error or the 20 second limit. The
    // check after the loop accepts only the first.
    while ((got = ::recv(peer, chunk, sizeof chunk, 0)) > 0)
        received.append(chunk, size_t(got));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(received.rfind("HTTP/1.1 101", 0), 0u);
    // A close frame with a payload of two bytes, the code in network order: 0x03e9 is 3 * 256 +
    // 233 = 1001.
    EXPECT_NE(received.find(std::string("\x88\x02\x03\xe9", 4)), std::string::npos);
    ::close(peer);
}

// The answers to an upgrade and to a plain page request name no library or
// version: a scan of the classroom's network learns nothing from them.
TEST_F(WebServerTest, AnswersCarryNoServerHeader)
{
    StartServer();
    const std::string upgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    const std::string page = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct
    {
        const char* what;
        std::string request;
        // The upgrade has to succeed with 101. For the page request any HTTP status will do, as
        // only the headers matter.
        const char* status;
    } cases[] = {{"upgrade", upgrade, " 101 "}, {"page", page, "HTTP/1.1 "}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int peer = ConnectRawSocket(port);
        ASSERT_GE(peer, 0);
        ASSERT_EQ(::send(peer, c.request.data(), c.request.size(), MSG_NOSIGNAL), ssize_t(c.request.size()));
        timeval patience{20, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        std::string answer;
        char byte;
        // Reads one byte at a time to stop right after the blank line that ends the headers. It
        // also ends when the peer closes or the limit runs out, and what has arrived by then is
        // checked.
        while (answer.find("\r\n\r\n") == std::string::npos && ::recv(peer, &byte, 1, 0) == 1)
            answer += byte;
        ::close(peer);
        EXPECT_NE(answer.find(c.status), std::string::npos) << answer;
        std::string lower = answer;
        // Header names may come in any case, so the search runs on a lower-case copy. The unsigned
        // char parameter matters because tolower is undefined for negative values.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // The line break in front ties the name to the start of a header line.
        EXPECT_EQ(lower.find("\r\nserver:"), std::string::npos) << answer;
        EXPECT_EQ(lower.find("websocket++"), std::string::npos) << answer;
    }
}

namespace
{
// A device's WebSocket by hand: the upgrade, then masked binary messages;
// nothing it is sent is read after the upgrade's answer.
class RawWebSocket
{
public:
    // receiveBuffer: a small window for a device that is to stall.
    RawWebSocket(uint16_t port, int receiveBuffer = 0) : m_fd(ConnectRawSocket(port, receiveBuffer))
    {
        // EXPECT and not ASSERT: the fatal form contains a return with a value expression, which a
        // constructor cannot have.
        EXPECT_GE(m_fd, 0);
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        Write(std::vector<uint8_t>(request.begin(), request.end()));
        std::string answer;
        char byte;
        // Stops exactly at the end of the headers, so frames the server sends later remain unread
        // in the socket.
        while (answer.find("\r\n\r\n") == std::string::npos && ::recv(m_fd, &byte, 1, 0) == 1)
            answer += byte;
        EXPECT_NE(answer.find(" 101 "), std::string::npos) << answer;
    }
    // Closes TCP without a close frame, as a device that vanishes would.
    ~RawWebSocket() { ::close(m_fd); }

    void Message(const std::vector<uint8_t>& payload)
    {
        // 0x82 marks a final frame with binary content, so each call sends one whole message in
        // one frame.
        std::vector<uint8_t> frame = {0x82};
        const size_t n = payload.size();
        // The top bit of the length byte says that a mask follows. 5 bytes give 0x85; 200 bytes
        // give 0xFE, then 0x00 and 0xC8.
        if (n < 126)
            frame.push_back(uint8_t(0x80 | n));
        else if (n < 65536)
            frame.insert(frame.end(), {0x80 | 126, uint8_t(n >> 8), uint8_t(n)});
        else
        {
            frame.push_back(0x80 | 127);
            // Eight bytes, highest first. The widening to 64 bits keeps a shift by 56 defined
            // where size_t is narrower.
            for (int shift = 56; shift >= 0; shift -= 8)
                frame.push_back(uint8_t(uint64_t(n) >> shift));
        }
        // Frames from a client must be masked. Any four bytes will do, since the server undoes the
        // XOR with the ones sent here, so a fixed mask keeps the test repeatable.
        const uint8_t mask[4] = {0x11, 0x22, 0x33, 0x44};
        frame.insert(frame.end(), mask, mask + 4);
        for (size_t i = 0; i < n; ++i)
            frame.push_back(payload[i] ^ mask[i % 4]);
        Write(frame);
    }

private:
    void Write(const std::vector<uint8_t>& bytes)
    {
        // The whole frame must go in a single call; a partial send fails the test. MSG_NOSIGNAL
        // turns a closed peer into an error return where a signal would end the process.
        EXPECT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    int m_fd = -1;
};

std::vector<uint8_t> DeviceHandshakeMessage()
{
    // Both protocols are offered because the test uses both: tablet for the file, management for
    // the app states.
    YMPProtocolList offered = {boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_MANAGEMENT, "YMP", "1.0"),
                               boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_TABLET, "YTP", "3.0")};
    YMPClientHandshakeMessage handshake(offered, mobileprotocol::DEVICE_IPAD);
    return codectest::Written(handshake);
}

std::vector<uint8_t> AppStateMessage(int32_t state)
{
    YMPAppStateMsg message(state);
    return codectest::Written(message);
}
} // namespace

// The collaborate transfer's case over WebSocket: a file goes chunk by
// chunk to a device that reads nothing and keeps talking. Its queue fills
// to the cap and it is closed with 1008, while another device on the same
// server (one I/O thread) is served throughout.
TEST_F(WebServerTest, ProtocolWritingToAStalledDeviceLeavesTheOthersServed)
{
    StartServer(false);
    auto validated = [](RawWebSocket& socket, const std::shared_ptr<Recorded>& accepted) {
        YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(accepted->connection);
        // The engine is started before the device's handshake is written, so it is there to
        // receive it.
        EXPECT_TRUE(protocol->Start());
        socket.Message(DeviceHandshakeMessage());
        EXPECT_TRUE(WaitFor([&]() { return protocol->GetState() == 4; }));
        return protocol;
    };
    // The small receive buffer lets the system absorb little, so the data soon piles up in the
    // server's own queue for this device.
    RawWebSocket stalled(port, 4096);
    YMPProtocolPtr slow = validated(stalled, Nth(0));
    std::atomic<int> drops(0);
    slow->ConnectDisconnected([&](YMPProtocolPtr, const boost::system::error_code&) { ++drops; });
    RawWebSocket lively(port);
    YMPProtocolPtr other = validated(lively, Nth(1));
    // This local lock hides the fixture's member of the same name. It guards received, which the
    // message handler raises.
    std::mutex lock;
    std::condition_variable arrived;
    size_t received = 0;
    other->ConnectMessageReceived(YMP_PROTOCOL_MANAGEMENT, [&](YMPProtocolPtr, YMPMessagePtr) {
        std::lock_guard<std::mutex> guard(lock);
        ++received;
        arrived.notify_all();
    });

    const transporttest::TransferFile path(32);
    ASSERT_TRUE(path.Made());

    std::atomic<bool> finished(false);
    std::atomic<bool> refused(false);
    std::atomic<int> chunks(0);
    // Runs on its own thread, so the test's thread can keep measuring the other device during the
    // transfer.
    std::thread transfer([&]() {
        // Created once and sent again and again: the message itself keeps its place in the file,
        // each Send carries a chunk and IsLastChunk tells when it is through.
        auto file = boost::make_shared<YMPFileTransferMsg>(path.Path());
        for (;;)
        {
            // False means that the connection would take no more; here that comes from the full
            // queue long before the last chunk.
            if (!slow->Send(YMP_PROTOCOL_TABLET, file))
            {
                refused = true;
                break;
            }
            ++chunks;
            if (file->IsLastChunk())
                break;
        }
        finished = true;
    });
    // The stalled device keeps talking while the transfer fills its queue.
    stalled.Message(AppStateMessage(1));
    stalled.Message({});

    auto longest = std::chrono::steady_clock::duration::zero();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(4000))
    {
        const auto before = std::chrono::steady_clock::now();
        size_t expected = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Worked out before the message is sent. If it arrives before the wait below begins,
            // the predicate is already true and the notification is not missed.
            expected = received + 1;
        }
        lively.Message(AppStateMessage(0));
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(30), [&]() { return received >= expected; }));
        // Released before the pause, otherwise the handler could be held up for those 20
        // milliseconds.
        guard.unlock();
        longest = std::max(longest, std::chrono::steady_clock::now() - before);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // With a single I/O thread, a write that blocked on the stalled device would show up here as a
    // long gap in serving the other.
    EXPECT_LT(longest, std::chrono::seconds(1));
    EXPECT_GT(received, 10u);

    // The queue's cap, not the file's end, stopped the transfer: 4 MiB of
    // 32 went out, and the close was logged once.
    ASSERT_TRUE(WaitFor([&]() { return finished.load(); }));
    transfer.join();
    EXPECT_TRUE(refused);
    // At least one chunk was taken first, so the refusal came from the queue filling up and not
    // from a connection that was unusable from the start.
    EXPECT_GE(chunks.load(), 1);
    EXPECT_EQ(log.CountContaining("the WebSocket is closed with 1008"), 1u);
    // Even a small message is refused now: the connection is closed, not merely short of room for
    // a chunk.
    EXPECT_FALSE(slow->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPAppStateMsg>(2)));
    // The close cannot reach a device that reads nothing: the library cuts
    // it after its close time-out and the engine hears the drop once.
    EXPECT_TRUE(WaitFor([&]() { return drops == 1; }, std::chrono::seconds(60)));
    // Looked at again after the wait, to catch a second report of the same drop.
    EXPECT_EQ(drops, 1);
    // The other device is still served after the drop.
    size_t before = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        before = received;
    }
    lively.Message(AppStateMessage(0));
    EXPECT_TRUE(WaitFor([&]() {
        // The predicate takes the lock itself, so the test's thread must not hold it here; the
        // block above ends before the message is sent for that reason.
        std::lock_guard<std::mutex> guard(lock);
        return received > before;
    }));
    // Both engines are closed while the counters and the lock their handlers capture by reference
    // still exist.
    slow->Close();
    other->Close();
}
