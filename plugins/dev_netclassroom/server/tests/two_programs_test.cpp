// Two programs over loopback: one in server mode on 127.0.0.1 with a free
// port, one in client mode, over TCP and over WebSocket. The handshake,
// messages of every protocol both ways, and no pass code in any line either
// program prints.
#include <gtest/gtest.h>

#include "ProcessPeer.h"

class TwoProgramsTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(TwoProgramsTest, ClientAndServerTalkOverLoopback)
{
    yoreltest::ProcessPeer server(NETCLASSROOM_PEER, {"server", GetParam()});
    const std::string port = server.WaitLine("port ");
    ASSERT_FALSE(port.empty());
    yoreltest::ProcessPeer client(NETCLASSROOM_PEER, {"client", port.substr(5), GetParam()});
    EXPECT_FALSE(client.WaitLine("validated 0").empty());
    EXPECT_FALSE(client.WaitLine("sent yes").empty());
    EXPECT_EQ(client.WaitExit(), 0);
    for (const char* answer : {"received 1 3 1.0", "received 2 259 1.0", "received 3 517 1.0", "done"})
        EXPECT_FALSE(client.WaitLine(answer).empty()) << answer;

    for (const char* line : {"log ProcessHandshake: iPad Device", "log ProcessHandshake: Protocol compatible",
                             "validated 0 device 1", "received 1 1 1.0", "received 1 4 1.0", "received 2 260 2.0",
                             "received 3 515 1.0"})
        EXPECT_FALSE(server.WaitLine(line).empty()) << line;
    EXPECT_FALSE(server.WaitLine("dropped ").empty());
    for (const std::string& line : server.Lines())
        EXPECT_EQ(line.find("secret-pass-42"), std::string::npos) << line;
    for (const std::string& line : client.Lines())
        EXPECT_EQ(line.find("secret-pass-42"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Transports, TwoProgramsTest, ::testing::Values("tcp", "web"));
