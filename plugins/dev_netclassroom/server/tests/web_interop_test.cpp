// The WebSocket transport against Python's websockets (web_peer.py) as an
// independent peer: what browsers may send, how closes are reported, and
// our client against a server that is not ours.
#include "ProcessPeer.h"
#include "WebTestSupport.h"

using namespace webtest;
using transporttest::Results;

namespace
{
// Error codes are equal only when value and category both match, so the comparisons below also pin
// the category that handlers are given.
const boost::system::error_code NO_ERROR_CODE(0, boost::system::system_category());

class WebInteropTest : public WebServerFixture
{
protected:
    explicit WebInteropTest(const std::string& address = "127.0.0.1") : WebServerFixture(address) {}

    // web_peer.py as a client of our server playing `play`.
    std::unique_ptr<yoreltest::ProcessPeer> Peer(const std::vector<std::string>& play)
    {
        // port must already hold the number the server was bound to, so every test calls
        // StartServer before Peer.
        std::vector<std::string> arguments = {YMP_WEB_PEER, "client", std::to_string(port)};
        arguments.insert(arguments.end(), play.begin(), play.end());
        return std::make_unique<yoreltest::ProcessPeer>(YMP_TEST_PYTHON, arguments);
    }
};

// Listening on the IPv4-mapped loopback: an IPv6 socket that takes IPv4
// peers, as the IPv6 any address does, without leaving the machine.
class MappedAddressTest : public WebInteropTest
{
protected:
    MappedAddressTest() : WebInteropTest("::ffff:127.0.0.1") {}
};
} // namespace

TEST_F(WebInteropTest, AnyPathOriginAndSubprotocolIsAccepted)
{
    StartServer();
    auto peer = Peer({"accept"});
    EXPECT_EQ(peer->WaitExit(), 0);
    // Counted after WaitExit, when the peer can print nothing more.
    EXPECT_EQ(peer->CountLines("open"), 2u);
    ASSERT_TRUE(WaitFor([&]() { return Nth(0)->MessageCount() == 1 && Nth(1)->MessageCount() == 1; }));
    EXPECT_EQ(AcceptedCount(), 2u);
    // The lists filled as connections arrive are read under the fixture's lock, taken only once
    // the waiting is over.
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(sides, (std::vector<int>{1, 1}));
    EXPECT_EQ(newErrors, (std::vector<boost::system::error_code>{NO_ERROR_CODE, NO_ERROR_CODE}));
}

TEST_F(WebInteropTest, FragmentsArriveAsOneMessage)
{
    StartServer();
    auto peer = Peer({"fragments"});
    std::shared_ptr<Recorded> device = Nth(0);
    // One message, not one for each fragment. The comparison below then fails if only the first
    // piece was delivered.
    ASSERT_TRUE(WaitFor([&]() { return device->MessageCount() == 1; }));
    const std::string text = "abcdefghi";
    EXPECT_EQ(device->Messages()[0], std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(WebInteropTest, TextIsLoggedAndTheWebSocketStaysOpen)
{
    StartServer();
    auto peer = Peer({"text"});
    std::shared_ptr<Recorded> device = Nth(0);
    // The peer's text message adds nothing to this count: the first message recorded is the binary
    // one sent after it, which also shows that the WebSocket survived the text.
    ASSERT_TRUE(WaitFor([&]() { return device->MessageCount() == 1; }));
    const std::string after = "after";
    EXPECT_EQ(device->Messages()[0], std::vector<uint8_t>(after.begin(), after.end()));
    EXPECT_EQ(log.Count("OnMessage: invalid opcode"), 1u);
    // Still open: our messages reach the peer, an empty one as itself.
    ASSERT_TRUE(device->connection->Send(boost::asio::const_buffer(nullptr, 0)));
    // The temporary string lives until the end of this full expression, so its bytes are valid
    // only while Send runs.
    ASSERT_TRUE(device->connection->Send(boost::asio::buffer(std::string("0123456789"))));
    EXPECT_FALSE(peer->WaitLine("binary 0").empty());
    EXPECT_FALSE(peer->WaitLine("binary 10").empty());
    EXPECT_EQ(device->ErrorCount(), 0u);
}

TEST_F(WebInteropTest, PeerCloseIsReportedAndHeardAsNoError)
{
    StartServer();
    auto peer = Peer({"close"});
    std::shared_ptr<Recorded> device = Nth(0);
    // The peer's exit and the server's handling of the close happen in different processes, so the
    // error count still needs its own wait below.
    EXPECT_EQ(peer->WaitExit(), 0);
    ASSERT_TRUE(WaitFor([&]() { return device->ErrorCount() == 1; }));
    EXPECT_EQ(device->Errors()[0], NO_ERROR_CODE);
    // 1000 is the normal closure code. It is logged, while the handler above hears plain error 0.
    EXPECT_EQ(log.Count("OnClose: Remote Close Code: 1000"), 1u);
    EXPECT_EQ(log.Count("OnClose: Remote Close Reason: lesson over"), 1u);
    EXPECT_EQ(log.Count("OnClose: Connection State: 3"), 1u);
}

TEST_F(WebInteropTest, DisconnectClosesWithGoingAway)
{
    StartServer();
    auto peer = Peer({"wait"});
    std::shared_ptr<Recorded> device = Nth(0);
    ASSERT_TRUE(device->connection->Disconnect());
    EXPECT_FALSE(peer->WaitLine("close 1001").empty());
    EXPECT_EQ(peer->CountLines("close 1001"), 1u); // no reason after the code
    EXPECT_EQ(peer->WaitExit(), 0);
    EXPECT_TRUE(WaitFor([&]() { return log.Count("OnClose: Local Close Code: 1001") == 1; }));
    // Checked after the log shows the close, so the zero means that our own Disconnect stays
    // unheard and not that the close is still on its way.
    EXPECT_EQ(device->ErrorCount(), 0u);
}

TEST_F(MappedAddressTest, PeerAddressIsTheMappedLoopbackWithItsPort)
{
    StartServer();
    auto peer = Peer({"wait"});
    std::shared_ptr<Recorded> device = Nth(0);
    const std::string address = device->connection->GetPeerAddress();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(address.rfind("[::ffff:127.0.0.1]:", 0), 0u) << address;
    // Steps over the prefix to the port. atoi gives 0 when no digits follow, so a missing port
    // fails here.
    EXPECT_GT(std::atoi(address.c_str() + std::string("[::ffff:127.0.0.1]:").size()), 0);
}

// A message one byte over the capacity closes that WebSocket with 1009;
// another device of the same server goes on.
TEST_F(WebInteropTest, OversizedMessageClosesOnlyItsWebSocket)
{
    StartServer();
    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
    // Opened before the peer starts, which fixes the order of acceptance: index 0 is this client's
    // server side, index 1 the oversized sender's.
    std::shared_ptr<Recorded> mine = Open(client);
    std::shared_ptr<Recorded> teacherOfMine = Nth(0);
    auto peer = Peer({"big"});
    std::shared_ptr<Recorded> big = Nth(1);
    EXPECT_FALSE(peer->WaitLine("close 1009").empty());
    // The transport itself began this close, so the error handler does hear it, unlike a close
    // made through Disconnect.
    ASSERT_TRUE(WaitFor([&]() { return big->ErrorCount() == 1; }));
    EXPECT_EQ(big->MessageCount(), 0u);
    ASSERT_TRUE(mine->connection->Send(boost::asio::buffer(std::string("still here"))));
    EXPECT_TRUE(WaitFor([&]() { return teacherOfMine->MessageCount() == 1; }));
    EXPECT_EQ(teacherOfMine->ErrorCount(), 0u);
}

TEST(ClassroomWebClientInteropTest, ClientTakesBinaryWholeAndDropsText)
{
    protocoltest::LogCapture log;
    yoreltest::ProcessPeer peer(YMP_TEST_PYTHON, {YMP_WEB_PEER, "server"});
    const std::string port = peer.WaitLine("port ");
    ASSERT_FALSE(port.empty());
    boost::shared_ptr<YMPWebClient> client = boost::make_shared<YMPWebClient>();
    Recorded device;
    Results results;
    // Started inside the result handler, so the server's first message
    // cannot come before the handlers.
    ASSERT_TRUE(client->Connect("127.0.0.1", port.substr(5),
                                [&](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code& error) {
                                    // A failed attempt brings a null connection. It is still
                                    // recorded in results, but there is nothing to attach to.
                                    if (connection)
                                        device.Attach(connection);
                                    results.Handler()(connection, error);
                                }));
    ASSERT_TRUE(WaitFor([&]() { return device.MessageCount() == 2; }));
    std::vector<std::vector<uint8_t>> expected = {{'w', 'h', 'o', 'l', 'e'}, {'e', 'n', 'd'}};
    // Exactly these two, in order: the text message shows up only in the log count below, and a
    // message split into frames counts once.
    EXPECT_EQ(device.Messages(), expected);
    EXPECT_EQ(log.Count("OnMessage: invalid opcode"), 1u);
    ASSERT_TRUE(device.connection->Send(boost::asio::buffer(std::string("1234567"))));
    EXPECT_FALSE(peer.WaitLine("received 7").empty());
    ASSERT_TRUE(device.connection->Disconnect());
    EXPECT_FALSE(peer.WaitLine("closed 1001").empty());
}
