// A device's vote and tablet records joined to a scripted server protocol
// over an in-memory connection: the server sends what a test says and keeps
// what the device sent. The device's main thread is a test loop with an
// installed executor, as a program's would be.
#pragma once

#include <mutex>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "ClientTestSupport.h"
#include "MemoryConnection.h"
#include "YMPHandshake.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceConnectionInfo.h"

namespace clienttest
{
class ServiceLink
{
public:
    explicit ServiceLink(uint32_t voteVersion = 2)
    {
        m_executor = loop.Invoke([]() { return boost::make_shared<YMPMainThreadExecution>(); });
        m_executor->SetDispatcher(loop.Dispatcher());
        YMPMainThreadExecution::Install(m_executor);
        auto pair = MemoryConnection::Pair(io.IO());
        server = boost::make_shared<YMPProtocol>(pair.first);
        client = boost::make_shared<YMPProtocol>(pair.second);
        vote = boost::make_shared<YMPServiceConnectionInfo>(false, 2, boost::make_shared<YMPVoteProtocolHandler>(0));
        tablet = boost::make_shared<YMPServiceConnectionInfo>(false, 4, boost::make_shared<YMPTabletProtocolHandler>(0));
        server->ConnectValidated([this](YMPProtocolPtr validated, const boost::system::error_code& code,
                                        mobileprotocol::DEVICE_TYPE) {
            if (code)
                return;
            for (uint8_t id : {YMP_PROTOCOL_VOTE, YMP_PROTOCOL_TABLET})
                validated->ConnectMessageReceived(id, [this](YMPProtocolPtr, YMPMessagePtr message) {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_received.push_back(message);
                });
        });
        client->AddProtocolHandler(boost::make_shared<YMPManagementProtocolHandler>(0));
        client->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        vote->Attach(client);
        tablet->Attach(client);
        EXPECT_TRUE(server->Start());
        EXPECT_TRUE(client->Start());
        EXPECT_TRUE(WaitFor([&]() { return client->GetState() == 4 && server->GetState() == 4; }))
            << client->GetState() << " " << server->GetState();
        if (voteVersion == 1)
        {
            // As if both ends had settled on "1.0": a teacher's machine of
            // that version, before any message travels.
            auto older = boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_VOTE, "YVP", YMP_VERSION_1);
            boost::system::error_code error;
            for (const YMPProtocolPtr& end : {server, client})
            {
                YMPProtocolHandlerPtr handler = end->GetProtocolHandler(YMP_PROTOCOL_VOTE);
                handler->SetPeerProtocol(older);
                EXPECT_TRUE(handler->ValidProtocol(error)) << error.message();
            }
        }
    }
    ~ServiceLink()
    {
        client->Close();
        server->Close();
        // Whatever the loop still holds runs before the records go.
        loop.Invoke([]() { return 0; });
        YMPMainThreadExecution::Uninstall(m_executor.get());
    }

    // What the device sent, in order.
    std::vector<YMPMessagePtr> Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }
    size_t ReceivedCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received.size();
    }
    void ClearReceived()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_received.clear();
    }
    // Sends as the teacher's machine and waits until the device's main loop
    // has handled everything queued so far.
    bool Deliver(uint8_t protocolId, const YMPMessagePtr& message)
    {
        return server->Send(protocolId, message);
    }
    void Settle()
    {
        loop.Invoke([]() { return 0; });
    }

private:
    // Declared before the I/O thread, so they outlive its last delivery.
    std::mutex m_lock;
    std::vector<YMPMessagePtr> m_received;

public:
    MainLoop loop;
    protocoltest::IOThread io;
    YMPProtocolPtr server;
    YMPProtocolPtr client;
    YMPServiceConnectionInfoPtr vote;
    YMPServiceConnectionInfoPtr tablet;

private:
    boost::shared_ptr<YMPMainThreadExecution> m_executor;
};
} // namespace clienttest
