// The WebSocket connection against a recording endpoint: what it attaches,
// when its users hear messages and closes, and what reaches the endpoint.
#include <boost/asio/io_context.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "YMPWebConnection.h"

namespace
{
// An endpoint with one WebSocket: its signals, and the calls it got.
class RecordingEndpoint : public YMPWebSocketEndpoint
{
public:
    // The attempt is counted before open is looked at, so a test can see that a connection tried
    // to attach to a closed endpoint. What it gets back then is an empty signals2 connection, on
    // which disconnect does nothing.
    boost::signals2::connection ConnectErrorHandler(const YMPWebHandle&,
                                                    const YMPConnection::ErrorHandler& handler) override
    {
        ++errorAttaches;
        return open ? error.connect(handler) : boost::signals2::connection();
    }
    void DisconnectErrorHandler(boost::signals2::connection registration) override { registration.disconnect(); }
    boost::signals2::connection ConnectReceiveHandler(const YMPWebHandle&,
                                                      const YMPConnection::ReceiveHandler& handler) override
    {
        ++receiveAttaches;
        return open ? receive.connect(handler) : boost::signals2::connection();
    }
    void DisconnectReceiveHandler(boost::signals2::connection registration) override { registration.disconnect(); }
    bool Send(const YMPWebHandle& handle, const boost::asio::const_buffer& message) override
    {
        // Compares owners, not addresses: when neither handle orders before the other, both share
        // one control block.
        EXPECT_FALSE(handle.owner_before(this->handle) || this->handle.owner_before(handle));
        const uint8_t* bytes = static_cast<const uint8_t*>(message.data());
        // Copies the bytes, because the caller's buffer need only last for the call. A null buffer
        // of size 0 gives an empty range and is recorded as an empty vector.
        sent.emplace_back(bytes, bytes + message.size());
        return open;
    }
    bool Disconnect(const YMPWebHandle&) override
    {
        ++disconnects;
        return open;
    }
    std::string GetPeerAddress(const YMPWebHandle&) override { return open ? "[::ffff:127.0.0.1]:4242" : ""; }

    // What the endpoint does when its WebSocket closes.
    void Close()
    {
        // open falls before the signal fires, so a handler that calls back in already finds the
        // endpoint closed. The slots go afterwards, which makes a second Close reach nobody.
        open = false;
        error(boost::system::error_code());
        error.disconnect_all_slots();
        receive.disconnect_all_slots();
    }
    void Receive(const std::vector<uint8_t>& bytes)
    {
        boost::asio::const_buffer message(bytes.data(), bytes.size());
        receive(message);
    }

    // Declared before handle, which is initialised from it, and kept as a member so that the owner
    // behind the handle lives as long as the endpoint.
    std::shared_ptr<int> library = std::make_shared<int>(0);
    YMPWebHandle handle = library;
    bool open = true;
    int errorAttaches = 0;
    int receiveAttaches = 0;
    int disconnects = 0;
    std::vector<std::vector<uint8_t>> sent;
    boost::signals2::signal<void(const boost::system::error_code&)> error;
    boost::signals2::signal<void(boost::asio::const_buffer&)> receive;
};

class WebConnectionTest : public ::testing::Test
{
protected:
    boost::asio::io_context io;
    boost::shared_ptr<RecordingEndpoint> endpoint = boost::make_shared<RecordingEndpoint>();
    // Members are built in this order, so io and endpoint exist before the connection that uses
    // them, and are destroyed after it.
    boost::shared_ptr<YMPWebConnection> connection = YMPWebConnection::Create(io, 1, endpoint, endpoint->handle);
    transporttest::Recorded user;
};
} // namespace

TEST_F(WebConnectionTest, ForwardsCallsWithItsHandle)
{
    EXPECT_EQ(connection->IsServerSide(), 1);
    EXPECT_EQ(&connection->GetIOService(), &io);
    EXPECT_TRUE(connection->IsKeepAliveEnabled());
    EXPECT_EQ(connection->GetPeerAddress(), "[::ffff:127.0.0.1]:4242");
    const std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_TRUE(connection->Send(boost::asio::buffer(bytes)));
    EXPECT_TRUE(connection->Send(boost::asio::const_buffer(nullptr, 0)));
    EXPECT_EQ(endpoint->sent, (std::vector<std::vector<uint8_t>>{bytes, {}}));
    // Nothing reaches users before Start.
    user.Attach(connection, false);
    endpoint->Receive({9});
    EXPECT_EQ(user.MessageCount(), 0u);
}

TEST_F(WebConnectionTest, SecondStartAttachesNothingMore)
{
    user.Attach(connection);
    connection->Start();
    EXPECT_EQ(endpoint->receiveAttaches, 1);
    EXPECT_EQ(endpoint->errorAttaches, 1);
    endpoint->Receive({7, 8});
    // One entry, not two: a second receive slot would have recorded {7, 8} twice.
    EXPECT_EQ(user.Messages(), (std::vector<std::vector<uint8_t>>{{7, 8}}));
}

TEST_F(WebConnectionTest, PeerCloseReachesEveryErrorHandlerOnce)
{
    user.Attach(connection);
    transporttest::Recorded other;
    other.Attach(connection);
    endpoint->Close();
    // The first Close emptied both signals, so this one can add no second error to either user.
    endpoint->Close();
    EXPECT_EQ(user.Errors(), std::vector<boost::system::error_code>{boost::system::error_code()});
    EXPECT_EQ(other.Errors(), std::vector<boost::system::error_code>{boost::system::error_code()});
    EXPECT_FALSE(connection->Send(boost::asio::const_buffer(nullptr, 0)));
}

TEST_F(WebConnectionTest, AfterDisconnectNoHandlerRuns)
{
    user.Attach(connection);
    EXPECT_TRUE(connection->Disconnect());
    EXPECT_EQ(endpoint->disconnects, 1);
    // Disconnect here only counts the call and leaves the signals' slots alone. The silence that
    // follows must therefore come from the connection having taken its own handlers off.
    endpoint->Receive({1});
    endpoint->Close();
    EXPECT_EQ(user.MessageCount(), 0u);
    EXPECT_EQ(user.ErrorCount(), 0u);
}

TEST_F(WebConnectionTest, StartAfterTheCloseStaysEmpty)
{
    endpoint->Close();
    user.Attach(connection);
    // Start did ask for the receive handler once, but the closed endpoint answered with an empty
    // registration.
    EXPECT_EQ(endpoint->receiveAttaches, 1);
    endpoint->error(boost::system::error_code());
    EXPECT_EQ(user.ErrorCount(), 0u);
    // The false is the endpoint's own answer passed on: the call still reaches it, as the count of
    // 1 shows.
    EXPECT_FALSE(connection->Disconnect());
    EXPECT_EQ(endpoint->disconnects, 1);
    EXPECT_EQ(connection->GetPeerAddress(), "");
}

// The endpoint never calls a connection that is gone.
TEST_F(WebConnectionTest, ReleasedConnectionDetaches)
{
    user.Attach(connection);
    // Two owners hold the connection, the recorder and the fixture. Both must let go before it is
    // destroyed and its slots leave the endpoint's signals.
    user.connection.reset();
    connection.reset();
    EXPECT_EQ(endpoint->receive.num_slots(), 0u);
    EXPECT_EQ(endpoint->error.num_slots(), 0u);
    endpoint->Receive({1});
    EXPECT_EQ(user.MessageCount(), 0u);
}
