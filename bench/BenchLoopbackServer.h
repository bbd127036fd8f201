// The classroom transport's TCP server of a benchmark on a free port of
// 127.0.0.1: each connection gets its protocol engine, set up by the bench
// and started, and kept until the bench lets the turn's connections go.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <boost/make_shared.hpp>

#include "YMPProtocol.h"
#include "YMPServer.h"

namespace benchserver
{
class KeptServer
{
public:
    // `setUp` sees each protocol before it starts; none: it only shakes
    // hands.
    explicit KeptServer(std::function<void(const YMPProtocolPtr&)> setUp = {})
        : m_server(boost::make_shared<YMPTCPServer>(0, "127.0.0.1"))
    {
        m_server->ConnectNewConnection(
            [this, setUp](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code& error) {
                if (error)
                    return;
                YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
                if (setUp)
                    setUp(protocol);
                std::lock_guard<std::mutex> guard(m_lock);
                m_protocols.push_back(protocol);
                protocol->Start();
            });
        boost::system::error_code error;
        m_server->Start(error);
    }
    ~KeptServer()
    {
        boost::system::error_code error;
        m_server->Stop(error);
    }
    KeptServer(const KeptServer&) = delete;
    KeptServer& operator=(const KeptServer&) = delete;

    uint16_t Port() { return static_cast<uint16_t>(m_server->GetPort()); }
    // Lets the turn's protocols go; `close` closes them first.
    void Forget(bool close = false)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (close)
            for (const YMPProtocolPtr& protocol : m_protocols)
                protocol->Close();
        m_protocols.clear();
    }

private:
    boost::shared_ptr<YMPTCPServer> m_server;
    std::mutex m_lock;
    std::vector<YMPProtocolPtr> m_protocols;
};
} // namespace benchserver
