// What one address may take of the servers: the gate's budgets on a clock of
// the test's own, the servers closing connections over the rate before any
// handshake, and a WebSocket peer that reads nothing cut off at its send
// queue's capacity.
#include <poll.h>

#include "WebTestSupport.h"
#include "YMPConnectionGate.h"
#include "YMPServer.h"

namespace
{
using webtest::WaitFor;
// Checks the gate's budgets first by calling it directly and then through both servers. Where
// admissions are counted, the gate runs on a clock that stands still unless the test moves it, so
// a burst of 20 is exactly 20 on a slow machine too. ConnectFrom chooses the source address, which
// is what the gate counts by, and ClosedByPeer tells a refused socket from one that is held. The
// last test sets no clock and fills one WebSocket's send queue instead.
typedef YMPConnectionGate::Clock Clock;

struct TestClock
{
    // One hour past the clock's epoch, so that a time somewhat before now is still a time after
    // the epoch.
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    // The function reads `now` at each call, so moving `now` also moves a gate that already has
    // the function.
    std::function<Clock::time_point()> Function()
    {
        return [this]() { return now; };
    }
};

std::shared_ptr<YMPConnectionGate> FrozenGate(TestClock& clock)
{
    auto gate = std::make_shared<YMPConnectionGate>();
    // Set before the gate is handed to anyone, so no admission is measured on the real clock.
    gate->SetClock(clock.Function());
    return gate;
}

// A TCP connection to 127.0.0.1:port whose own address is `from`.
int ConnectFrom(const char* from, uint16_t port)
{
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(peer, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return peer;
    ::close(peer);
    return -1;
}

// True once the peer has closed the socket (end of stream or reset).
bool ClosedByPeer(int socket, int waitMs)
{
    pollfd entry{socket, POLLIN, 0};
    // A time-out means that there is neither data nor an end of stream, so the socket counts as
    // open.
    if (::poll(&entry, 1, waitMs) <= 0)
        return false;
    char byte;
    // recv gives 0 at the end of the stream and -1 after a reset. A waiting byte gives 1 and means
    // open, but that byte is then consumed.
    return ::recv(socket, &byte, 1, MSG_DONTWAIT) <= 0;
}
} // namespace

TEST(ConnectionGateTest, BudgetsPerAddressOnTheClock)
{
    protocoltest::LogCapture log;
    TestClock clock;
    auto gate = FrozenGate(clock);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(gate->AdmitConnection("127.0.0.2")) << i;
    EXPECT_FALSE(gate->AdmitConnection("127.0.0.2"));
    EXPECT_TRUE(gate->AdmitConnection("127.0.0.3")) << "each address has its own bucket";
    // One refill step: exactly one token comes back, so the next call passes and the one after it
    // is refused. That is this address's second refused connection, after the one at the end of
    // the burst.
    clock.now += std::chrono::milliseconds(50);
    EXPECT_TRUE(gate->AdmitConnection("127.0.0.2")) << "one token every 50 ms";
    EXPECT_FALSE(gate->AdmitConnection("127.0.0.2"));

    // Lines have a budget of their own, ten here. The two calls after the loop are refused, and
    // the summary below counts them as the lines left out.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(gate->AdmitLine("127.0.0.2")) << i;
    EXPECT_FALSE(gate->AdmitLine("127.0.0.2"));
    EXPECT_FALSE(gate->AdmitLine("127.0.0.2"));
    EXPECT_TRUE(gate->AdmitLine("127.0.0.2", YMPConnectionGate::Line::Notes)) << "notes have their own count";
    EXPECT_EQ(log.CountContaining("ConnectionLimit"), 0u);

    // Just over a minute, so the summary is due. At one token per 50 ms, 61 s would bring 1220
    // tokens, but the bucket stops at its burst of 20.
    clock.now += std::chrono::seconds(61);
    gate->FlushSummaries();
    EXPECT_EQ(log.Count("ConnectionLimit: 127.0.0.2: 2 connection lines left out, 2 connections refused in the "
                        "last minute"),
              1u);
    EXPECT_EQ(log.CountContaining("127.0.0.3"), 0u) << "nothing left out, no summary";
    EXPECT_TRUE(gate->AdmitLine("127.0.0.2")) << "a new minute";
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(gate->AdmitConnection("127.0.0.2")) << "the bucket refilled to its burst";
    // The clock has not moved since the last flush and nothing was left out in between, so no
    // second summary may appear.
    gate->FlushSummaries();
    EXPECT_EQ(log.CountContaining("ConnectionLimit"), 1u) << "one summary a minute";
}

TEST(ConnectionGateTest, KeysOfAddresses)
{
    // A port, brackets and the ::ffff: prefix are taken off, so one device has one budget however
    // its address is written. A bare IPv6 address stays whole: the last group of ::1 must not be
    // taken for a port.
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.2", "127.0.0.2"},   {"127.0.0.2:5000", "127.0.0.2"}, {"::ffff:127.0.0.2", "127.0.0.2"},
        {"[::ffff:10.0.0.7]:80", "10.0.0.7"}, {"[::1]:8080", "::1"},   {"::1", "::1"},
        {"fe80::1", "fe80::1"},       {"", ""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(YMPConnectionGate::KeyOf(std::string(each.first)), each.second) << each.first;
}

TEST(ConnectionGateTest, TCPServerClosesConnectionsOverTheRateBeforeHandingThemOn)
{
    protocoltest::LogCapture log;
    TestClock clock;
    auto server = boost::make_shared<YMPTCPServer>(0, "127.0.0.1");
    server->SetConnectionGate(FrozenGate(clock));
    std::mutex lock;
    std::vector<std::string> handed;
    // Keeps the admitted connections, which are not started here, from being released at the end
    // of the handler; a released one's closed socket would be counted among the refused.
    std::vector<boost::shared_ptr<YMPConnection>> held;
    server->ConnectNewConnection([&](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code&) {
        std::lock_guard<std::mutex> guard(lock);
        handed.push_back(connection->GetPeerAddress());
        held.push_back(connection);
    });
    boost::system::error_code error;
    ASSERT_TRUE(server->Start(error)) << error.message();
    std::vector<int> attackers;
    // All 25 connects can succeed, since the system completes the TCP handshake before the server
    // accepts. A refusal shows only afterwards, as a close.
    for (int i = 0; i < 25; ++i)
        attackers.push_back(ConnectFrom("127.0.0.2", server->GetPort()));
    const int honest = ConnectFrom("127.0.0.3", server->GetPort());
    ASSERT_GE(honest, 0);
    auto count = [&](const std::string& address) {
        std::lock_guard<std::mutex> guard(lock);
        return std::count(handed.begin(), handed.end(), address);
    };
    ASSERT_TRUE(WaitFor([&]() { return count("127.0.0.2") == 20 && count("127.0.0.3") == 1; }));
    std::vector<bool> closed(attackers.size(), false);
    // A socket once seen closed stays marked and is not read again, so repeated polling cannot
    // change an earlier answer.
    auto closedCount = [&]() {
        for (size_t i = 0; i < attackers.size(); ++i)
            closed[i] = closed[i] || ClosedByPeer(attackers[i], 0);
        return std::count(closed.begin(), closed.end(), true);
    };
    // First at least five, then exactly five: the second check would catch an admitted connection
    // that had been closed as well. The refused ones are the last made, indexes 20 to 24.
    EXPECT_TRUE(WaitFor([&]() { return closedCount() >= 5; }));
    EXPECT_EQ(closedCount(), 5) << "the five beyond the burst are closed at accept";
    for (size_t i = 20; i < attackers.size(); ++i)
        EXPECT_TRUE(closed[i]) << i;
    EXPECT_EQ(count("127.0.0.2"), 20);
    EXPECT_EQ(log.CountContaining("Connection from 127.0.0.2 refused"), 5u);
    for (int socket : attackers)
        ::close(socket);
    ::close(honest);
    EXPECT_TRUE(server->Stop(error));
    held.clear();
}

class GatedWebServerTest : public webtest::WebServerFixture
{
};

TEST_F(GatedWebServerTest, WebSocketsOverTheRateGetNoHandshake)
{
    TestClock clock;
    server->SetConnectionGate(FrozenGate(clock));
    StartServer();
    // A client for each: a refused attempt may still be ending when the next
    // one starts, and a client makes one attempt at a time.
    std::vector<boost::shared_ptr<YMPWebClient>> clients;
    size_t opened = 0;
    std::vector<std::shared_ptr<transporttest::Recorded>> kept;
    for (int i = 0; i < 24; ++i)
    {
        clients.push_back(boost::make_shared<YMPWebClient>());
        kept.push_back(Open(clients.back()));
        // Open leaves the record's connection null when the attempt brought none, so a refused
        // WebSocket adds 0 here. Of 24 attempts 20 count and 4 are refused.
        opened += kept.back()->connection != nullptr;
    }
    EXPECT_EQ(opened, 20u);
    EXPECT_EQ(AcceptedCount(), 20u);
    EXPECT_EQ(log.CountContaining("OnSocketInit: Connection from 127.0.0.1 refused"), 4u);
    // Each WebSocket's notes count once: ten of them are written.
    EXPECT_EQ(log.CountContaining("OnValidate: "), 10u);
}

TEST_F(GatedWebServerTest, PeerThatReadsNothingIsCutAtTheQueueCapacity)
{
    StartServer();
    const int peer = webtest::ConnectRawSocket(port);
    ASSERT_GE(peer, 0);
    const int smallBuffer = 4096;
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    ASSERT_EQ(::send(peer, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::shared_ptr<transporttest::Recorded> side = Nth(0);
    ASSERT_TRUE(side->connection);
    // The answer to the upgrade is read; nothing after it ever is.
    std::string answer;
    // Read byte by byte to stop exactly at the blank line that ends the answer, taking nothing of
    // what may follow it.
    while (answer.find("\r\n\r\n") == std::string::npos)
    {
        char byte;
        ASSERT_EQ(::recv(peer, &byte, 1, 0), 1);
        answer += byte;
    }
    ASSERT_NE(answer.find(" 101 "), std::string::npos) << answer;

    const std::vector<uint8_t> message = transporttest::Bytes(YMPWebServer::MESSAGE_CAPACITY, 7);
    size_t sent = 0;
    bool refused = false;
    // The loop ends at the first refused Send; the bound of 2000 only keeps a queue without a cap
    // from running on.
    for (int i = 0; i < 2000 && !refused; ++i)
    {
        refused = !side->connection->Send(boost::asio::buffer(message));
        sent += refused ? 0 : message.size();
    }
    ASSERT_TRUE(refused) << "200 MB queued for a peer that reads nothing";
    // The refused message was not counted, so the total may fall short of 4 MiB by up to one
    // message. There is no upper check, as the socket buffers take some bytes as well.
    EXPECT_GE(sent, size_t(4 * 1024 * 1024) - YMPWebServer::MESSAGE_CAPACITY);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(side->connection->Send(boost::asio::buffer(message)));
    // The ten further sends are refused without another line, so the close is logged once.
    EXPECT_EQ(log.CountContaining("the WebSocket is closed with 1008"), 1u);
    // The close cannot reach a peer that reads nothing: the library cuts it
    // after its close time-out and the engine hears the drop.
    EXPECT_TRUE(WaitFor([&]() { return side->ErrorCount() == 1; }, std::chrono::seconds(60)));
    ::close(peer);
}
