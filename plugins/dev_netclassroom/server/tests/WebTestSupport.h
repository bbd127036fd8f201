// What the WebSocket tests share: a web server on 127.0.0.1 with a free port
// that records every connection it hands over, and our own client's
// WebSockets to it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "TransportTestSupport.h"
#include "YMPWebClient.h"
#include "YMPWebServer.h"

namespace webtest
{
using protocoltest::WaitFor;
using transporttest::Recorded;

class WebServerFixture : public ::testing::Test
{
protected:
    explicit WebServerFixture(const std::string& address = "127.0.0.1")
        : server(boost::make_shared<YMPWebServer>(0, address))
    {
    }
    ~WebServerFixture() override
    {
        boost::system::error_code error;
        server->Stop(error);
    }

    // Records every new connection (started unless told otherwise).
    void StartServer(bool startConnections = true)
    {
        server->ConnectNewConnection([this, startConnections](boost::shared_ptr<YMPConnection> connection,
                                                              const boost::system::error_code& error) {
            auto recorded = std::make_shared<Recorded>();
            recorded->Attach(connection, startConnections);
            std::lock_guard<std::mutex> guard(lock);
            sides.push_back(connection->IsServerSide());
            newErrors.push_back(error);
            accepted.push_back(recorded);
        });
        boost::system::error_code error;
        ASSERT_TRUE(server->Start(error)) << error.message();
        port = server->GetPort();
        ASSERT_NE(port, 0);
    }

    // The n-th connection the server handed over, once it is there.
    std::shared_ptr<Recorded> Nth(size_t n)
    {
        EXPECT_TRUE(WaitFor([&]() { return AcceptedCount() > n; }));
        std::lock_guard<std::mutex> guard(lock);
        return accepted.size() > n ? accepted[n] : std::make_shared<Recorded>();
    }
    size_t AcceptedCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return accepted.size();
    }

    // A WebSocket of `client` to the server, recorded and started.
    std::shared_ptr<Recorded> Open(const boost::shared_ptr<YMPWebClient>& client)
    {
        transporttest::Results results;
        auto recorded = std::make_shared<Recorded>();
        EXPECT_TRUE(client->Connect("127.0.0.1", std::to_string(port), results.Handler()));
        EXPECT_TRUE(WaitFor([&]() { return results.Count() == 1; }));
        std::lock_guard<std::mutex> guard(results.lock);
        if (results.got.size() == 1 && results.got[0].first)
            recorded->Attach(results.got[0].first);
        return recorded;
    }

    protocoltest::LogCapture log;
    boost::shared_ptr<YMPWebServer> server;
    uint16_t port = 0;
    std::mutex lock;
    std::vector<std::shared_ptr<Recorded>> accepted;
    std::vector<int> sides;
    std::vector<boost::system::error_code> newErrors;
};

using transporttest::ConnectRawSocket;

// A loopback listener that accepts TCP connections and never answers.
using SilentListener = transporttest::LoopbackListener;
} // namespace webtest
