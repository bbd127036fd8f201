/*
 * Opens one outgoing TCP connection at a time on an I/O thread of the client's own. Connect starts
 * the resolver, whose handler starts the connect, whose handler passes the result to the caller's
 * handler through Deliver; the state goes from IDLE over RESOLVING and CONNECTING back to IDLE.
 * Cancel stops what is under way and sets CANCELLING, and the pending handler then reports the
 * abort. The state, the connection and the result signal are shared between callers and the I/O
 * thread under one recursive lock.
 */
#include "YMPClient.h"

#include <mutex>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/signals2/signal.hpp>

#include "YMPTCPConnection.h"
#include "YMPTransportSupport.h"

namespace
{
enum State
{
    IDLE = 0,
    RESOLVING = 1,
    CONNECTING = 2,
    CANCELLING = 3
};
} // namespace

// Shared with the I/O thread, so a thread left running after its client is
// gone still has its service.
struct YMPTCPClient::Impl
{
    std::recursive_mutex lock;
    boost::asio::io_context io;
    // Keeps the service running while nothing is pending; without it the thread could end before
    // the first Connect.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    boost::asio::ip::tcp::resolver resolver{io};
    std::thread thread;
    int state = IDLE;
    boost::shared_ptr<YMPTCPConnection> connection;
    boost::signals2::signal<void(boost::shared_ptr<YMPConnection>, const boost::system::error_code&)> result;

    // Called with the lock held, on the I/O thread. The state turns IDLE only after the receivers
    // return, so a Connect made from inside one is refused. Dropping the slots keeps this receiver
    // from hearing the next attempt.
    void Deliver(const boost::shared_ptr<YMPConnection>& made, const boost::system::error_code& error)
    {
        result(made, error);
        result.disconnect_all_slots();
        state = IDLE;
    }
};

YMPTCPClient::YMPTCPClient() : m(std::make_shared<Impl>())
{
    std::shared_ptr<Impl> impl = m;
    m->thread = std::thread([impl]() { YMPRunIOService(impl->io); });
}

// A pending handler holds the client, so this does not run while an attempt is under way. The last
// reference may go on the I/O thread itself, and a thread cannot join itself.
YMPTCPClient::~YMPTCPClient()
{
    m->work.reset();
    m->io.stop();
    if (m->thread.get_id() == std::this_thread::get_id())
        m->thread.detach(); // the thread holds the service and ends after this handler
    else
        m->thread.join();
}

// False means this handler will not be called; true means the attempt has begun and its result
// comes later on the I/O thread. The client must be held by a boost::shared_ptr, as
// shared_from_this throws otherwise, which also ends in false.
bool YMPTCPClient::Connect(const std::string& host, const std::string& port, const ResultHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m->lock);
    switch (m->state)
    {
    case RESOLVING: YMPLog("Connect", "Connection in progress: Resolving Host", YMPConsole::Output); return false;
    case CONNECTING: YMPLog("Connect", "Connection in progress: Connecting", YMPConsole::Output); return false;
    case CANCELLING: YMPLog("Connect", "Connection in progress: Cancelling", YMPConsole::Output); return false;
    default: break;
    }
    try
    {
        m->result.connect(handler);
        m->state = RESOLVING;
        boost::shared_ptr<YMPTCPClient> self = shared_from_this();
        m->resolver.async_resolve(
            host, port, boost::asio::ip::tcp::resolver::address_configured,
            [self](const boost::system::error_code& error, boost::asio::ip::tcp::resolver::results_type results) {
                Impl& impl = *self->m;
                std::lock_guard<std::recursive_mutex> lock(impl.lock);
                YMPLog("ResolveHandler", YMPErrorCodeText(error), YMPConsole::Output);
                impl.connection.reset();
                if (error || impl.state == CANCELLING)
                {
                    // A cancel that was answered true reports the abort, even
                    // when the resolver finished before it landed.
                    impl.Deliver(boost::shared_ptr<YMPConnection>(),
                                 impl.state == CANCELLING ? boost::asio::error::operation_aborted : error);
                    return;
                }
                boost::shared_ptr<YMPTCPConnection> connection = YMPTCPConnection::Create(impl.io, 0);
                // Kept so that Cancel can close the socket while the connect is pending.
                impl.connection = connection;
                impl.state = CONNECTING;
                boost::asio::async_connect(
                    connection->GetSocket(), results,
                    [self, connection](const boost::system::error_code& connected,
                                       const boost::asio::ip::tcp::endpoint&) {
                        Impl& impl = *self->m;
                        std::lock_guard<std::recursive_mutex> lock(impl.lock);
                        // Checked before the error code: the connect may have succeeded just
                        // before Cancel took the lock, and the receiver still has to hear the
                        // abort.
                        if (impl.state == CANCELLING)
                        {
                            // Cancel has already closed the connection; its
                            // receiver gets it back with the abort.
                            YMPLog("ConnectHandler", YMPErrorCodeText(boost::asio::error::operation_aborted),
                                   YMPConsole::Output);
                            impl.connection.reset();
                            impl.Deliver(connection, boost::asio::error::operation_aborted);
                            return;
                        }
                        if (!connected)
                        {
                            // A failure to set the option is logged, and the connection is
                            // delivered all the same.
                            boost::system::error_code option;
                            connection->GetSocket().set_option(boost::asio::ip::tcp::no_delay(true), option);
                            if (option)
                                YMPLog("ConnectHandler", "Exception: set_option: " + option.message());
                        }
                        YMPLog("ConnectHandler", YMPErrorCodeText(connected), YMPConsole::Output);
                        impl.connection.reset();
                        impl.Deliver(connection, connected);
                    });
            });
        return true;
    }
    catch (const std::exception& exception)
    {
        m->result.disconnect_all_slots();
        m->state = IDLE;
        YMPLog("Connect", std::string("Exception: ") + exception.what());
        return false;
    }
}

bool YMPTCPClient::Cancel()
{
    std::lock_guard<std::recursive_mutex> lock(m->lock);
    switch (m->state)
    {
    case RESOLVING:
        m->resolver.cancel();
        m->state = CANCELLING;
        return true;
    case CONNECTING:
        // The connect handler clears the connection before it delivers, so a Cancel from inside a
        // receiver of that result gets false at this point.
        if (!m->connection)
            return false;
        m->connection->Disconnect();
        m->connection.reset();
        m->state = CANCELLING;
        return true;
    default: return false;
    }
}
