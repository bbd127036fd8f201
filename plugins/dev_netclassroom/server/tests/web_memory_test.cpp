// Fifty WebSockets each sending full-size messages as fast as they can: the
// server buffers at most one message per WebSocket, so its process grows by
// little whatever the peers send.
#include <fstream>
#include <sstream>

#include "ProcessPeer.h"
#include "WebTestSupport.h"

// Under the address sanitizer freed blocks are reused at once and handed back
// to the system soon, so the peak measures what the server holds rather than
// the sanitizer's quarantine.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:allocator_release_to_os_interval_ms=10";
}

namespace
{
// The process's peak resident size in KiB since the last reset.
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class WebMemoryTest : public webtest::WebServerFixture
{
};
} // namespace

TEST_F(WebMemoryTest, FiftyFloodingWebSocketsStayWithinBounds)
{
    std::atomic<size_t> received(0);
    std::mutex held;
    std::vector<boost::shared_ptr<YMPConnection>> connections;
    server->ConnectNewConnection([&](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code&) {
        connection->ConnectReceiveHandler([&](boost::asio::const_buffer& message) {
            received += message.size() == YMPWebServer::MESSAGE_CAPACITY;
        });
        connection->Start();
        std::lock_guard<std::mutex> guard(held);
        connections.push_back(connection);
    });
    boost::system::error_code error;
    ASSERT_TRUE(server->Start(error));
    port = server->GetPort();
    ResetPeak();
    const long baseline = PeakKiB();
    ASSERT_GT(baseline, 0);
    constexpr int SOCKETS = 50;
    constexpr int MESSAGES = 40;
    yoreltest::ProcessPeer peer(YMP_TEST_PYTHON, {std::string(YMP_WEB_PEER), "client", std::to_string(port), "flood",
                                                  std::to_string(SOCKETS), std::to_string(MESSAGES)});
    ASSERT_TRUE(webtest::WaitFor([&]() { return received == size_t(SOCKETS * MESSAGES); }, std::chrono::seconds(120)));
    const long grown = PeakKiB() - baseline;
    EXPECT_LT(grown, 64 * 1024) << grown << " KiB";
}
