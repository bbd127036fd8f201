// An in-memory connection pair for the protocol engine's tests and fuzz
// target: what one end sends reaches the other end's receive handlers on the
// shared I/O service's thread, as a real transport delivers it. Sent bytes
// are copied before Send returns, as every connection does.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/signals2/signal.hpp>

#include "YMPConnection.h"

class MemoryConnection : public YMPConnection, public boost::enable_shared_from_this<MemoryConnection>
{
public:
    MemoryConnection(boost::asio::io_context& io, int side) : m_io(io), m_nSide(side) {}

    // A server end and a client end joined to each other.
    static std::pair<boost::shared_ptr<MemoryConnection>, boost::shared_ptr<MemoryConnection>> Pair(
        boost::asio::io_context& io)
    {
        auto server = boost::make_shared<MemoryConnection>(io, 1);
        auto client = boost::make_shared<MemoryConnection>(io, 0);
        server->m_peer = client;
        client->m_peer = server;
        return {server, client};
    }

    int IsServerSide() override { return m_nSide; }
    boost::asio::io_service& GetIOService() override { return m_io; }

    bool Send(const boost::asio::const_buffer& message) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bOpen)
            return false;
        const uint8_t* bytes = static_cast<const uint8_t*>(message.data());
        std::vector<uint8_t> copy(bytes, bytes + message.size());
        m_sent.push_back(copy);
        if (boost::shared_ptr<MemoryConnection> peer = m_peer.lock())
            boost::asio::post(m_io, [peer, copy]() { peer->Deliver(copy); });
        return true;
    }

    bool Disconnect() override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_bOpen)
                return false;
            m_bOpen = false;
        }
        auto self = shared_from_this();
        boost::asio::post(m_io, [self]() { self->m_errors(boost::asio::error::operation_aborted); });
        if (boost::shared_ptr<MemoryConnection> peer = m_peer.lock())
            boost::asio::post(m_io, [peer]() { peer->Drop(boost::asio::error::eof); });
        return true;
    }

    boost::signals2::connection ConnectReceiveHandler(const ReceiveHandler& handler) override
    {
        return m_messages.connect(handler);
    }
    void DisconnectReceiveHandler(boost::signals2::connection connection) override { connection.disconnect(); }
    boost::signals2::connection ConnectErrorHandler(const ErrorHandler& handler) override
    {
        return m_errors.connect(handler);
    }
    void DisconnectErrorHandler(boost::signals2::connection connection) override { connection.disconnect(); }
    void Start() override { m_bStarted = true; }
    std::string GetPeerAddress() override { return "memory"; }
    bool IsKeepAliveEnabled() override { return true; }

    // Delivers a payload as if the peer had sent it; on the I/O thread.
    void Deliver(std::vector<uint8_t> payload)
    {
        if (!IsOpen() || !m_bStarted || payload.empty()) // an empty message is a keep-alive
            return;
        boost::asio::const_buffer buffer(payload.data(), payload.size());
        m_messages(buffer);
    }

    // The peer went away; on the I/O thread.
    void Drop(const boost::system::error_code& error)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_bOpen)
                return;
            m_bOpen = false;
        }
        m_errors(error);
    }

    bool IsOpen()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bOpen;
    }
    std::vector<std::vector<uint8_t>> Sent()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sent;
    }

private:
    boost::asio::io_context& m_io;
    int m_nSide;
    boost::weak_ptr<MemoryConnection> m_peer;
    std::mutex m_lock;
    bool m_bOpen = true;
    bool m_bStarted = false;
    std::vector<std::vector<uint8_t>> m_sent;
    boost::signals2::signal<void(boost::asio::const_buffer&)> m_messages;
    boost::signals2::signal<void(const boost::system::error_code&)> m_errors;
};
