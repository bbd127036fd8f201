// The only source that instantiates the WebSocket library's server endpoint.
#include "YMPWebServer.h"

#include <atomic>
#include <map>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/signals2/signal.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include "YMPConnectionGate.h"
#include "YMPTransportSupport.h"
#include "YMPWebConnection.h"
#include "YMPWebLibrarySupport.h"

namespace
{
// Reads of 64 KiB: a full-size message in two reads, not seven.
struct WebServerConfig : websocketpp::config::asio
{
    static const size_t connection_read_buffer_size = 65536;
};
typedef websocketpp::server<WebServerConfig> WebServerEndpoint;
// How long Stop gives the close handshakes of the open WebSockets.
constexpr std::chrono::seconds STOP_CLOSE_LIMIT{1};

void ThrowOnError(const std::error_code& error)
{
    if (error)
        throw websocketpp::exception(error);
}

// The library's listen hides the system's reason for a failure (a port
// another program holds, say): one more bind of the same address tells it.
boost::system::error_code BindFailure(const boost::asio::ip::tcp::endpoint& at)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io);
    boost::system::error_code error;
    acceptor.open(at.protocol(), error);
    if (!error)
        acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
    if (!error)
        acceptor.bind(at, error);
    return error;
}
} // namespace

constexpr size_t YMPWebServer::MESSAGE_CAPACITY;
constexpr size_t YMPWebServer::HTTP_BODY_CAPACITY;

// Shared with the I/O thread, so a thread left running after its server is
// gone still has its endpoint.
struct YMPWebServer::Impl
{
    std::string address;
    uint16_t port;
    // Held through every library handler and the subscriptions; taken before
    // the state lock, never after it.
    std::recursive_mutex connectionsLock;
    std::recursive_mutex stateLock;
    std::unique_ptr<WebServerEndpoint> endpoint;
    // Endpoints of earlier runs: the I/O services of their connections'
    // timers must outlive those connections, which keep the server alive.
    std::vector<std::unique_ptr<WebServerEndpoint>> retired;
    std::thread thread;
    bool running = false;
    // Set while Stop waits for the I/O thread: calls into the endpoint fail
    // at once instead of waiting for the state lock, and messages still
    // queued are dropped, so that Stop does not wait for a backlog.
    std::atomic<bool> stopping{false};
    boost::system::error_code lastError;
    boost::weak_ptr<YMPWebServer> self;
    boost::signals2::signal<void(boost::shared_ptr<YMPConnection>, const boost::system::error_code&)> newConnection;
    YMPWebHandleSignals signals;
    std::atomic<size_t> openCount{0};
    std::mutex drainLock;
    std::condition_variable drained;
    std::shared_ptr<YMPConnectionGate> gate;
    // WebSockets whose notes the gate left out, on the I/O thread only.
    std::map<YMPWebHandle, bool, std::owner_less<YMPWebHandle>> quiet;

    bool Quiet(const YMPWebHandle& handle) const
    {
        auto found = quiet.find(handle);
        return found != quiet.end() && found->second;
    }

    // Once the peer is connected, before its handshake is read: a WebSocket
    // over its address's rate is cut here, the read of the request fails and
    // the library ends it.
    void OnAccepted(websocketpp::connection_hdl handle)
    {
        std::error_code missing;
        WebServerEndpoint::connection_ptr library = endpoint->get_con_from_hdl(handle, missing);
        if (missing)
            return;
        boost::asio::ip::tcp::socket& socket = library->get_raw_socket();
        if (gate)
        {
            boost::system::error_code error;
            const boost::asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
            const std::string key = error ? std::string() : YMPConnectionGate::KeyOf(peer.address());
            if (!error && !gate->AdmitConnection(key))
            {
                quiet[handle] = true;
                if (gate->AdmitLine(key))
                    YMPLog("OnSocketInit", "Connection from " + key + " refused: too many new connections");
                socket.close(error);
                return;
            }
            quiet[handle] = !error && !gate->AdmitLine(key, YMPConnectionGate::Line::Notes);
        }
        YMPWebSocketNoDelay(handle, socket, !Quiet(handle));
    }

    // False while not running or stopping; the endpoint then may be gone.
    bool Serving() const { return running && !stopping && endpoint; }

    bool OnValidate(websocketpp::connection_hdl handle)
    {
        if (!Quiet(handle))
            YMPLog("OnValidate", "OnValidate: " + YMPHandleText(handle), YMPConsole::Output);
        return true;
    }

    void OnOpen(websocketpp::connection_hdl handle)
    {
        if (!Quiet(handle))
            YMPLog("OnOpen", "OnOpen: " + YMPHandleText(handle), YMPConsole::Output);
        std::lock_guard<std::recursive_mutex> lock(connectionsLock);
        YMPLogExceptions("OnOpen", [&]() {
            signals.Open(handle);
            ++openCount;
            boost::shared_ptr<YMPWebServer> server(self);
            boost::shared_ptr<YMPConnection> connection =
                YMPWebConnection::Create(endpoint->get_io_service(), 1, server, handle);
            newConnection(connection, boost::system::error_code());
        });
    }

    void OnMessage(websocketpp::connection_hdl handle, WebServerEndpoint::message_ptr message)
    {
        if (stopping)
            return;
        std::lock_guard<std::recursive_mutex> lock(connectionsLock);
        if (message->get_opcode() != websocketpp::frame::opcode::binary)
        {
            YMPLog("OnMessage", "invalid opcode");
            return;
        }
        // The library's own copy stays alive through the call.
        const std::string& payload = message->get_payload();
        boost::asio::const_buffer bytes(payload.data(), payload.size());
        YMPLogExceptions("OnMessage", [&]() { signals.Deliver(handle, bytes); });
    }

    void OnClose(websocketpp::connection_hdl handle)
    {
        const bool note = !Quiet(handle);
        quiet.erase(handle);
        if (note)
            YMPLog("OnClose", "OnClose: " + YMPHandleText(handle), YMPConsole::Output);
        std::lock_guard<std::recursive_mutex> lock(connectionsLock);
        YMPLogExceptions("OnClose", [&]() {
            std::error_code error;
            WebServerEndpoint::connection_ptr library = endpoint->get_con_from_hdl(handle, error);
            if (error)
            {
                YMPLog("OnClose", "No connection for handle");
                return;
            }
            if (note)
                YMPLogCloseReport("OnClose", library);
            if (signals.Close(handle))
                Closed();
        });
    }

    void OnFail(websocketpp::connection_hdl handle)
    {
        const bool note = !Quiet(handle);
        quiet.erase(handle);
        if (!note)
            return;
        YMPLog("OnFail", "OnFail: " + YMPHandleText(handle), YMPConsole::Output);
        std::lock_guard<std::recursive_mutex> lock(connectionsLock);
        YMPLogExceptions("OnFail", [&]() {
            std::error_code error;
            WebServerEndpoint::connection_ptr library = endpoint->get_con_from_hdl(handle, error);
            if (error)
                YMPLog("OnFail", "No connection for handle");
            else
                YMPLogCloseReport("OnFail", library);
        });
    }

    // One WebSocket less; Stop waits for none to be left.
    void Closed()
    {
        std::lock_guard<std::mutex> lock(drainLock);
        --openCount;
        drained.notify_all();
    }

    // On the I/O thread, first step of Stop: no new peers, and each open
    // WebSocket is asked to close.
    void CloseAll()
    {
        std::lock_guard<std::recursive_mutex> lock(connectionsLock);
        std::error_code error;
        endpoint->stop_listening(error);
        for (const YMPWebHandle& handle : signals.Handles())
        {
            WebServerEndpoint::connection_ptr library = endpoint->get_con_from_hdl(handle, error);
            if (!error)
                library->close(websocketpp::close::status::going_away, "", error);
        }
    }

    // On the I/O thread, last step of Stop: whoever did not close in time
    // hears the close now and its socket is cut, then the thread ends.
    void Finish()
    {
        {
            std::lock_guard<std::recursive_mutex> lock(connectionsLock);
            for (const YMPWebHandle& handle : signals.Handles())
                YMPLogExceptions("Stop", [&]() {
                    if (signals.Close(handle))
                        Closed();
                    std::error_code error;
                    WebServerEndpoint::connection_ptr library = endpoint->get_con_from_hdl(handle, error);
                    boost::system::error_code ignored;
                    if (!error)
                        library->get_raw_socket().close(ignored);
                });
        }
        quiet.clear();
        endpoint->stop();
    }
};

YMPWebServer::YMPWebServer(uint16_t port, const std::string& address) : m(std::make_shared<Impl>())
{
    m->address = address;
    m->port = port;
}

YMPWebServer::~YMPWebServer()
{
    if (m->thread.joinable() && m->thread.get_id() != std::this_thread::get_id())
    {
        boost::system::error_code ignored;
        Stop(ignored);
    }
    else if (m->thread.joinable())
    {
        // Released on its own I/O thread, which cannot be joined: it ends
        // after this handler and takes the endpoint with it.
        m->endpoint->stop();
        m->thread.detach();
    }
}

bool YMPWebServer::Start(boost::system::error_code& error)
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    m->lastError = boost::system::error_code();
    if (m->running)
    {
        YMPLog("Start", "Web Service already running");
        return false;
    }
    try
    {
        m->self = shared_from_this();
        if (m->endpoint)
            m->retired.push_back(std::move(m->endpoint));
        m->endpoint.reset(new WebServerEndpoint);
        WebServerEndpoint& endpoint = *m->endpoint;
        endpoint.clear_access_channels(websocketpp::log::alevel::all);
        // The library's own lines go to standard output, a few for each refused
        // or broken connection, with no bound in a flood; our handlers log what
        // matters, rate-limited, in the log ring.
        endpoint.clear_error_channels(websocketpp::log::elevel::all);
        endpoint.set_error_channels(websocketpp::log::elevel::fatal);
        Impl* impl = m.get();
        using std::placeholders::_1;
        using std::placeholders::_2;
        endpoint.set_tcp_pre_init_handler(std::bind(&Impl::OnAccepted, impl, _1));
        endpoint.set_open_handler(std::bind(&Impl::OnOpen, impl, _1));
        endpoint.set_close_handler(std::bind(&Impl::OnClose, impl, _1));
        endpoint.set_fail_handler(std::bind(&Impl::OnFail, impl, _1));
        endpoint.set_validate_handler(std::bind(&Impl::OnValidate, impl, _1));
        endpoint.set_message_handler(std::bind(&Impl::OnMessage, impl, _1, _2));
        endpoint.set_reuse_addr(true);
        // No "Server" header: a network scan learns nothing of the library
        // and its version.
        endpoint.set_user_agent(std::string());
        // The TCP server's capacity: no peer makes us buffer more before it
        // has even authenticated.
        endpoint.set_max_message_size(MESSAGE_CAPACITY);
        endpoint.set_max_http_body_size(HTTP_BODY_CAPACITY);
        std::error_code step;
        endpoint.init_asio(step);
        ThrowOnError(step);
        boost::system::error_code address;
        const boost::asio::ip::address ip = boost::asio::ip::make_address(m->address, address);
        if (address)
            throw boost::system::system_error(address, "address");
        const boost::asio::ip::tcp::endpoint at(ip, m->port);
        endpoint.listen(at, step);
        if (step)
        {
            const boost::system::error_code why = BindFailure(at);
            if (why)
                throw boost::system::system_error(why, "listen");
        }
        ThrowOnError(step);
        boost::system::error_code local;
        const uint16_t port = endpoint.get_local_endpoint(local).port();
        if (!local)
            m->port = port;
        endpoint.start_accept(step);
        ThrowOnError(step);
        std::shared_ptr<Impl> shared = m;
        m->thread = std::thread([shared]() { YMPRunIOService(shared->endpoint->get_io_service()); });
        YMPLog("Start", "Server Started", YMPConsole::Output);
        m->running = true;
    }
    catch (const websocketpp::exception& failure)
    {
        m->lastError = YMPFromStdError(failure.code());
        YMPLog("Start", "Exception: " + failure.code().message());
        Stop(error);
    }
    catch (const boost::system::system_error& failure)
    {
        m->lastError = failure.code();
        YMPLog("Start", std::string("Exception: ") + failure.what());
        Stop(error);
    }
    catch (const std::exception& failure)
    {
        m->lastError = boost::system::error_code(95, boost::system::generic_category());
        YMPLog("Start", std::string("Exception: ") + failure.what());
        Stop(error);
    }
    error = m->lastError;
    return m->running;
}

bool YMPWebServer::Stop(boost::system::error_code& error)
{
    WebServerEndpoint* endpoint = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m->stateLock);
        error = m->lastError;
        if (!m->thread.joinable())
        {
            // Never started, or a failed Start, which left no connection.
            m->endpoint.reset();
            m->running = false;
            return true;
        }
        if (m->thread.get_id() == std::this_thread::get_id())
        {
            YMPLog("Stop", "Exception: cannot stop from the server's own thread");
            return false;
        }
        if (m->stopping)
        {
            YMPLog("Stop", "Exception: already stopping");
            return false;
        }
        m->stopping = true;
        endpoint = m->endpoint.get();
    }
    // The state lock is free from here on: handlers on the I/O thread that
    // send or post while we wait fail at once and the thread can finish.
    Impl* impl = m.get();
    boost::asio::post(endpoint->get_io_service(), [impl]() { impl->CloseAll(); });
    {
        std::unique_lock<std::mutex> lock(m->drainLock);
        m->drained.wait_for(lock, STOP_CLOSE_LIMIT, [impl]() { return impl->openCount == 0; });
    }
    boost::asio::post(endpoint->get_io_service(), [impl]() { impl->Finish(); });
    m->thread.join();
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    m->thread = std::thread();
    m->running = false;
    m->stopping = false;
    YMPLog("Stop", "Server Stopped", YMPConsole::Output);
    return true;
}

bool YMPWebServer::IsRunning(boost::system::error_code& error)
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    error = m->lastError;
    return m->running;
}

void YMPWebServer::ConnectNewConnection(const NewConnectionHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m->connectionsLock);
    m->newConnection.connect(handler);
}

bool YMPWebServer::Post(const boost::function<void()>& function)
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    if (!m->Serving())
        return false;
    boost::asio::post(m->endpoint->get_io_service(), function);
    return true;
}

boost::signals2::connection YMPWebServer::ConnectErrorHandler(const YMPWebHandle& handle,
                                                              const YMPConnection::ErrorHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m->connectionsLock);
    return m->signals.ConnectError(handle, handler);
}

void YMPWebServer::DisconnectErrorHandler(boost::signals2::connection registration)
{
    registration.disconnect();
}

boost::signals2::connection YMPWebServer::ConnectReceiveHandler(const YMPWebHandle& handle,
                                                                const YMPConnection::ReceiveHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m->connectionsLock);
    return m->signals.ConnectReceive(handle, handler);
}

void YMPWebServer::DisconnectReceiveHandler(boost::signals2::connection registration)
{
    registration.disconnect();
}

bool YMPWebServer::Send(const YMPWebHandle& handle, const boost::asio::const_buffer& message)
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    return m->Serving() && YMPWebSend(*m->endpoint, handle, message);
}

size_t YMPWebServer::GetQueuedBytes(const YMPWebHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    return m->Serving() ? YMPWebQueuedBytes(*m->endpoint, handle) : 0;
}

bool YMPWebServer::Disconnect(const YMPWebHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    return m->Serving() && YMPWebClose(*m->endpoint, handle);
}

std::string YMPWebServer::GetPeerAddress(const YMPWebHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    if (!m->Serving())
        return std::string();
    return YMPWebPeerAddress(*m->endpoint, handle, "Not connection for handle");
}

uint16_t YMPWebServer::GetPort()
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    return m->port;
}

void YMPWebServer::SetConnectionGate(const std::shared_ptr<YMPConnectionGate>& gate)
{
    std::lock_guard<std::recursive_mutex> lock(m->stateLock);
    m->gate = gate;
}
