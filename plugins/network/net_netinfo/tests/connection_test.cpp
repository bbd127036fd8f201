// Connection tests against loopback listeners of the test's own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "TestInstallation.h"
#include "YDKModule.h"
#include "YNSNetworkServicesImpl.h"
#include "YorelTestSupport.h"

namespace
{
using Clock = std::chrono::steady_clock;

// A TCP socket bound to a free loopback port; listening when asked, with
// the backlog given.
class LoopbackPort
{
public:
    explicit LoopbackPort(bool listening, int backlog = 16)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(local);
        EXPECT_EQ(0, ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)));
        EXPECT_EQ(0, ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length));
        m_port = ntohs(local.sin_port);
        if (listening)
        {
            EXPECT_EQ(0, ::listen(m_fd, backlog));
        }
    }
    ~LoopbackPort()
    {
        for (int fd : m_clients)
            ::close(fd);
        ::close(m_fd);
    }
    uint32_t Port() const { return m_port; }

    // Fills the accept queue of a listener with backlog 0 until a connect
    // stays unanswered: later SYNs are dropped, so a connect to the port
    // hangs the way one to an unreachable host does. False when every
    // connect was answered.
    bool Saturate()
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_clients.push_back(fd);
            sockaddr_in remote{};
            remote.sin_family = AF_INET;
            remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            remote.sin_port = htons(static_cast<uint16_t>(m_port));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) == 0)
                continue;
            pollfd entry{fd, POLLOUT, 0};
            if (::poll(&entry, 1, 300) == 0)
                return true;
        }
        return false;
    }

private:
    int m_fd = -1;
    uint32_t m_port = 0;
    std::vector<int> m_clients;
};

class ConnectionTest : public ::testing::Test
{
protected:
    ConnectionTest()
    {
        m_kit.reset(new YDKModule(m_core.Root(), nullptr));
        m_services.Attach(new YNSNetworkServicesImpl());
    }
    ~ConnectionTest() override
    {
        m_services.Release();
        m_kit.reset();
    }

    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    std::unique_ptr<YDKModule> m_kit;
    YDKPtr<YNSNetworkServices> m_services;
};

TEST_F(ConnectionTest, AnswersZeroForAListenerAndOneWithoutOne)
{
    LoopbackPort open(true);
    // Bound, so nobody else takes it, but not listening.
    LoopbackPort closed(false);
    const uint32_t closedPort = closed.Port();
    EXPECT_EQ(YNS_CONNECTION_MADE, m_services->TestConnection(L"127.0.0.1", open.Port(), 10000));
    EXPECT_EQ(YNS_CONNECTION_MADE, m_services->TestConnection(L"localhost", open.Port(), 0));
    EXPECT_EQ(YNS_CONNECTION_FAILED, m_services->TestConnection(L"127.0.0.1", closedPort, 10000));
    EXPECT_EQ(YNS_CONNECTION_FAILED, m_services->TestConnection(nullptr, open.Port(), 10000));
}

TEST_F(ConnectionTest, ReturnsByItsTimeOutWhileTheConnectHangs)
{
    LoopbackPort hanging(true, 0);
    if (!hanging.Saturate())
        GTEST_SKIP() << "every loopback connect was answered at once; no connect can be made to hang";
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(YNS_CONNECTION_FAILED, m_services->TestConnection(L"127.0.0.1", hanging.Port(), 200));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(took.count(), 190);
    // A connect left to the kernel would hang for about two minutes; the
    // bound is loose so a loaded machine does not fail it.
    EXPECT_LT(took.count(), 10000);

    // The abandoned test's late signal reaches nobody else.
    LoopbackPort open(true);
    LoopbackPort closed(false);
    EXPECT_EQ(YNS_CONNECTION_MADE, m_services->TestConnection(L"127.0.0.1", open.Port(), 10000));
    EXPECT_EQ(YNS_CONNECTION_FAILED, m_services->TestConnection(L"127.0.0.1", closed.Port(), 10000));
}

TEST_F(ConnectionTest, TestsAtTheSameTimeEachGetTheirOwnAnswer)
{
    LoopbackPort open(true, 64);
    LoopbackPort closed(false);
    std::vector<uint8_t> results(16, 0xFF);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round)
            {
                const int index = t * 2 + round;
                const uint32_t port = index % 2 == 0 ? open.Port() : closed.Port();
                results[index] = m_services->TestConnection(L"127.0.0.1", port, 20000);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(index % 2 == 0 ? YNS_CONNECTION_MADE : YNS_CONNECTION_FAILED, results[index]) << "test " << index;
}
} // namespace
