/*
 * Accepts TCP connections on one IPv4 endpoint, turns away those the gate refuses and hands the
 * rest to the newConnection subscribers. Start opens the acceptor, queues the first accept and
 * runs the service on one thread; each accept handler queues the next until Stop closes the
 * acceptor. Subscribers and posted functions run on that thread. After Stop or a failed Start, the
 * server cannot be started again.
 */
#include "YMPServer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/signals2/signal.hpp>

#include "YMPConnectionGate.h"
#include "YMPTCPConnection.h"
#include "YMPTransportSupport.h"

namespace
{
constexpr int LISTEN_BACKLOG = 128;

// Turns an error code into an exception, so every failing step in Start ends in one catch. The
// step's name leads the logged text, as in "bind: ...".
void Check(const boost::system::error_code& error, const char* what)
{
    if (error)
        throw boost::system::system_error(error, what);
}

// The server's service, shared with its connections: a tablet's worker may
// hold the last of a connection after the service stop, and its socket and
// timers need the service to end. The handlers a stopped service still
// holds hold connections in turn; they go with the server, as before.
class ServerService : public boost::asio::io_context
{
public:
    // Only once no thread runs the service.
    void DropHandlers() { shutdown(); }
};
} // namespace

struct YMPTCPServer::Impl
{
    // Recursive because Start calls Stop on failure while holding it. The accept path must not
    // take it: Stop holds it while waiting for that path.
    std::recursive_mutex interfaceLock;
    std::mutex acceptLock;
    std::condition_variable acceptCondition;
    // Set by StartAccept when it finds the acceptor closed; tells Stop that the accept loop has
    // ended.
    bool acceptClosedNoticed = false;
    // Declared before the acceptor, which is built from it and must be destroyed first.
    std::shared_ptr<ServerService> io = std::make_shared<ServerService>();
    boost::asio::ip::tcp::endpoint endpoint;
    boost::asio::ip::tcp::acceptor acceptor{*io};
    std::unique_ptr<std::thread> thread;
    bool running = false;
    bool stopped = false;
    boost::system::error_code lastError;
    boost::signals2::signal<void(boost::shared_ptr<YMPConnection>, const boost::system::error_code&)> newConnection;
    std::shared_ptr<YMPConnectionGate> gate;

    // A connection over its address's rate is closed before it is handed on.
    bool Admit(YMPTCPConnection& connection)
    {
        if (!gate)
            return true;
        boost::system::error_code error;
        const boost::asio::ip::tcp::endpoint peer = connection.GetSocket().remote_endpoint(error);
        // The peer's address cannot be read, so there is no key to count against; the connection
        // goes on.
        if (error)
            return true;
        const std::string key = YMPConnectionGate::KeyOf(peer.address());
        if (gate->AdmitConnection(key))
            return true;
        if (gate->AdmitLine(key))
            YMPLog("HandleAccept", "Connection from " + key + " refused: too many new connections");
        connection.GetSocket().close(error);
        return false;
    }
};

YMPTCPServer::YMPTCPServer(uint16_t port, const std::string& address) : m(new Impl)
{
    m->endpoint = boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address_v4(address), port);
}

// Off the I/O thread, Stop joins and clears the thread, so the handlers can be dropped below. On
// the I/O thread the service is still running after the detach, so they are left alone.
YMPTCPServer::~YMPTCPServer()
{
    if (m->thread && m->thread->get_id() != std::this_thread::get_id())
    {
        boost::system::error_code ignored;
        Stop(ignored);
    }
    else if (m->thread)
    {
        // Released on its own I/O thread: that thread cannot be joined.
        m->io->stop();
        m->thread->detach();
    }
    // Its queued handlers hold connections, which hold the service: they go
    // now, or neither would.
    if (!m->thread)
        m->io->DropHandlers();
}

bool YMPTCPServer::Start(boost::system::error_code& error)
{
    std::lock_guard<std::recursive_mutex> lock(m->interfaceLock);
    m->lastError = boost::system::error_code();
    if (m->running || m->stopped)
    {
        YMPLog("Start", m->running ? "Service already running" : "Service stopped");
        return false;
    }
    try
    {
        {
            std::lock_guard<std::mutex> accept(m->acceptLock);
            boost::system::error_code step;
            m->acceptor.open(m->endpoint.protocol(), step);
            Check(step, "open");
            m->acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), step);
            Check(step, "set_option");
            m->acceptor.bind(m->endpoint, step);
            Check(step, "bind");
            m->acceptor.listen(LISTEN_BACKLOG, step);
            Check(step, "listen");
            // With port 0 the system picks a free port at bind; storing it here lets GetPort
            // return the real one.
            m->endpoint.port(m->acceptor.local_endpoint().port());
        }
        // Queued before the thread starts, or run() would find no work and return at once. It
        // stays outside the block above because StartAccept takes acceptLock, which is not
        // recursive.
        StartAccept();
        // The thread holds the service itself, not the server, so a detached thread still has a
        // service to run.
        std::shared_ptr<ServerService> io = m->io;
        m->thread.reset(new std::thread([io]() { YMPRunIOService(*io); }));
        YMPLog("Start", "Server Started", YMPConsole::Output);
        m->running = true;
    }
    catch (const boost::system::system_error& failure)
    {
        m->lastError = failure.code();
        YMPLog("Start", failure.what());
        // No accept handler is running after a failed bind, for example, so Stop waits out its
        // full second here. It also marks the server stopped.
        Stop(error);
    }
    error = m->lastError;
    return m->running;
}

void YMPTCPServer::StartAccept()
{
    std::lock_guard<std::mutex> accept(m->acceptLock);
    if (!m->acceptor.is_open())
    {
        m->acceptClosedNoticed = true;
        m->acceptCondition.notify_one();
        return;
    }
    boost::shared_ptr<YMPTCPConnection> connection = YMPTCPConnection::Create(m->io, 1);
    // A pending accept keeps the server alive until its handler has run or is dropped. The server
    // must be owned by a boost::shared_ptr.
    boost::shared_ptr<YMPTCPServer> self = shared_from_this();
    m->acceptor.async_accept(connection->GetSocket(), [self, connection](const boost::system::error_code& error) {
        if (!error)
        {
            boost::system::error_code option;
            connection->GetSocket().set_option(boost::asio::ip::tcp::no_delay(true), option);
            if (option)
                YMPLog("HandleAccept", "Exception: set_option: " + option.message());
            if (!self->m->Admit(*connection))
            {
                self->StartAccept();
                return;
            }
        }
        // Subscribers also get failed accepts, with the error set. Closing the acceptor aborts the
        // pending accept, which comes through here before StartAccept wakes Stop.
        self->m->newConnection(connection, error);
        self->StartAccept();
    });
}

// Closes the acceptor while the service still runs, so the aborted accept can end the loop; only
// then is the service stopped and its thread joined.
bool YMPTCPServer::Stop(boost::system::error_code&)
{
    std::lock_guard<std::recursive_mutex> lock(m->interfaceLock);
    if (m->thread && m->thread->get_id() == std::this_thread::get_id())
    {
        YMPLog("Stop", "Exception: cannot stop from the server's own thread");
        return false;
    }
    {
        std::unique_lock<std::mutex> accept(m->acceptLock);
        // Cleared under the lock before the close, so the notice cannot be missed.
        m->acceptClosedNoticed = false;
        boost::system::error_code ignored;
        m->acceptor.close(ignored);
        // Waiting releases acceptLock, which StartAccept needs to give the notice. One second
        // bounds the wait if a handler is slow or no accept is pending.
        const bool woken = m->acceptCondition.wait_for(accept, std::chrono::seconds(1),
                                                       [this]() { return m->acceptClosedNoticed; });
        YMPLog("Stop", woken ? "Acceptor Event Received" : "Acceptor Event Timeout", YMPConsole::Output);
    }
    if (m->thread)
    {
        m->io->stop();
        m->thread->join();
        m->thread.reset();
    }
    m->running = false;
    m->stopped = true;
    return true;
}

bool YMPTCPServer::IsRunning(boost::system::error_code& error)
{
    std::lock_guard<std::recursive_mutex> lock(m->interfaceLock);
    error = m->lastError;
    return m->running;
}

void YMPTCPServer::ConnectNewConnection(const NewConnectionHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m->interfaceLock);
    m->newConnection.connect(handler);
}

// Queues the function for the I/O thread and never runs it inline. False means it was not queued.
// What is still queued when Stop ends the service does not run.
bool YMPTCPServer::Post(const boost::function<void()>& function)
{
    std::lock_guard<std::recursive_mutex> lock(m->interfaceLock);
    if (!m->running)
        return false;
    boost::asio::post(*m->io, function);
    return true;
}

uint16_t YMPTCPServer::GetPort()
{
    std::lock_guard<std::recursive_mutex> lock(m->interfaceLock);
    return m->endpoint.port();
}

// A null gate lets every connection in.
void YMPTCPServer::SetConnectionGate(const std::shared_ptr<YMPConnectionGate>& gate)
{
    std::lock_guard<std::recursive_mutex> lock(m->interfaceLock);
    m->gate = gate;
}
