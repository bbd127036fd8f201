// The only source that instantiates the WebSocket library's client endpoint.
#include "YMPWebClient.h"

#include <mutex>
#include <thread>

#include <boost/signals2/signal.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include "YMPTransportSupport.h"
#include "YMPWebConnection.h"
#include "YMPWebLibrarySupport.h"

namespace
{
// Reads of 64 KiB: a full-size message in two reads, not seven.
struct WebClientConfig : websocketpp::config::asio_client
{
    static const size_t connection_read_buffer_size = 65536;
};
typedef websocketpp::client<WebClientConfig> WebClientEndpoint;

// Connect moves idle to connecting, Cancel moves connecting to cancelling, and Deliver returns
// either to idle. Connect is refused in both busy states, so one attempt runs at a time.
enum WebState
{
    WEB_IDLE = 0,
    WEB_CONNECTING = 2,
    WEB_CANCELLING = 3
};
} // namespace

constexpr size_t YMPWebClient::MESSAGE_CAPACITY;

// Shared with the run thread, so a thread left running after its client is
// gone still has its endpoint and tables.
struct YMPWebClient::Impl
{
    // Guards the tables; held through every library handler. Taken before a
    // connection's call lock and the operations lock.
    std::recursive_mutex handlerLock;
    // Guards the state and the pending attempt.
    std::recursive_mutex operationsLock;
    // Runs the library's service, and with it every handler below.
    std::thread thread;
    int state = WEB_IDLE;
    WebClientEndpoint endpoint;
    // The attempt in progress, kept so Cancel can reach it; empty when idle or cancelling.
    WebClientEndpoint::connection_ptr pending;
    // Holds the handler of the current attempt only; Deliver empties it so the next attempt does
    // not call it again.
    boost::signals2::signal<void(boost::shared_ptr<YMPConnection>, const boost::system::error_code&)> result;
    YMPWebHandleSignals signals;
    // Weak, so the client is not kept alive by its own state. OnOpen uses it to give a new
    // connection its endpoint.
    boost::weak_ptr<YMPWebClient> self;

    // The attempt has ended, with a connection or with an error.
    void Deliver(const boost::shared_ptr<YMPConnection>& made, const boost::system::error_code& error)
    {
        YMPLogExceptions("Connect", [&]() { result(made, error); });
        std::lock_guard<std::recursive_mutex> lock(operationsLock);
        result.disconnect_all_slots();
        state = WEB_IDLE;
        pending.reset();
    }

    void OnOpen(websocketpp::connection_hdl handle)
    {
        YMPLog("OnOpen", "OnOpen: " + YMPHandleText(handle), YMPConsole::Output);
        std::lock_guard<std::recursive_mutex> lock(handlerLock);
        // The handle is entered before the connection is handed out, because the connection's
        // Start registers its receive and error handlers under it.
        signals.Open(handle);
        boost::shared_ptr<YMPWebClient> client = self.lock();
        boost::shared_ptr<YMPConnection> connection;
        if (client)
            connection = YMPWebConnection::Create(endpoint.get_io_service(), 0, client, handle);
        // From here the connection alone holds the client for this call. If the result handler
        // keeps neither, the client is destroyed on this thread when the connection goes; Impl and
        // the held lock survive through the run thread's own pointer.
        client.reset();
        // With the client already gone there is no connection to give, and the attempt ends as
        // operation_aborted.
        Deliver(connection, connection ? boost::system::error_code() : boost::asio::error::operation_aborted);
    }

    void OnFail(websocketpp::connection_hdl handle)
    {
        YMPLog("OnFail", "OnFail: " + YMPHandleText(handle), YMPConsole::Output);
        std::lock_guard<std::recursive_mutex> lock(handlerLock);
        std::error_code error;
        WebClientEndpoint::connection_ptr library = endpoint.get_con_from_hdl(handle, error);
        if (error)
        {
            // Still ends the attempt: nothing else would.
            YMPLog("OnFail", "Exception: " + error.message());
            Deliver(boost::shared_ptr<YMPConnection>(), YMPFromStdError(error));
            return;
        }
        YMPLogCloseReport("OnFail", library);
        std::error_code failure = library->get_ec();
        // A null connection must come with an error, or it would read as success. When the library
        // has no code of its own, connection_aborted stands in.
        Deliver(boost::shared_ptr<YMPConnection>(),
                failure ? YMPFromStdError(failure) : boost::system::error_code(boost::asio::error::connection_aborted));
    }

    void OnClose(websocketpp::connection_hdl handle)
    {
        YMPLog("OnClose", "OnClose: " + YMPHandleText(handle), YMPConsole::Output);
        std::error_code error;
        WebClientEndpoint::connection_ptr library = endpoint.get_con_from_hdl(handle, error);
        // A failed lookup only costs the close report; the handle's subscribers are still told
        // below.
        if (error)
            YMPLog("OnClose", "Exception: " + error.message());
        else
            YMPLogCloseReport("OnClose", library);
        std::lock_guard<std::recursive_mutex> lock(handlerLock);
        YMPLogExceptions("OnClose", [&]() { signals.Close(handle); });
    }

    void OnMessage(websocketpp::connection_hdl handle, WebClientEndpoint::message_ptr message)
    {
        YMPLog("OnMessage", "OnMessage", YMPConsole::Output);
        std::lock_guard<std::recursive_mutex> lock(handlerLock);
        // Only binary messages are passed on. A text message is logged and dropped, and the
        // connection stays open.
        if (message->get_opcode() != websocketpp::frame::opcode::binary)
        {
            YMPLog("OnMessage", "invalid opcode");
            return;
        }
        const std::string& payload = message->get_payload();
        // Points into the message without copying, so the bytes are valid only while the handlers
        // run; one that needs them longer must copy them.
        boost::asio::const_buffer bytes(payload.data(), payload.size());
        YMPLogExceptions("OnMessage", [&]() { signals.Deliver(handle, bytes); });
    }

    // Touches neither the tables nor the state, so it takes no lock.
    void OnConnected(const YMPWebHandle& handle)
    {
        std::error_code missing;
        WebClientEndpoint::connection_ptr library = endpoint.get_con_from_hdl(handle, missing);
        if (!missing)
            YMPWebSocketNoDelay(handle, library->get_raw_socket(), true);
    }

    void Run()
    {
        YMPLog("OnRun", "Service running", YMPConsole::Output);
        YMPRunIOService(endpoint.get_io_service());
        YMPLog("OnRun", "Service stopped", YMPConsole::Output);
    }
};

// Sets every option and handler before the run thread starts, so no event can find the endpoint
// half prepared.
YMPWebClient::YMPWebClient() : m(std::make_shared<Impl>())
{
    WebClientEndpoint& endpoint = m->endpoint;
    endpoint.clear_access_channels(websocketpp::log::alevel::all);
    // The library's own lines go to standard output, a few for each refused
    // or broken connection, with no bound in a flood; our handlers log what
    // matters, rate-limited, in the log ring.
    endpoint.clear_error_channels(websocketpp::log::elevel::all);
    endpoint.set_error_channels(websocketpp::log::elevel::fatal);
    // A larger incoming message makes the library fail the connection instead of delivering it.
    endpoint.set_max_message_size(MESSAGE_CAPACITY);
    // Creates the service that start_perpetual and the run thread need, so it comes before both.
    endpoint.init_asio();
    // The handlers get a plain pointer: a shared one would make Impl own itself through its
    // endpoint. The run thread's shared pointer keeps it alive while handlers can run.
    Impl* impl = m.get();
    using std::placeholders::_1;
    using std::placeholders::_2;
    // Once connected: at the library's socket init the client's socket is not
    // open yet, so an option set there fails and Nagle would stay on.
    endpoint.set_tcp_post_init_handler(std::bind(&Impl::OnConnected, impl, _1));
    endpoint.set_open_handler(std::bind(&Impl::OnOpen, impl, _1));
    endpoint.set_close_handler(std::bind(&Impl::OnClose, impl, _1));
    endpoint.set_fail_handler(std::bind(&Impl::OnFail, impl, _1));
    endpoint.set_message_handler(std::bind(&Impl::OnMessage, impl, _1, _2));
    // Keeps run() from returning while there is no connection, which would end the thread before
    // the first Connect.
    endpoint.start_perpetual();
    std::shared_ptr<Impl> shared = m;
    m->thread = std::thread([shared]() { shared->Run(); });
}

// Stopping the endpoint makes run() return without waiting for open connections. The client can be
// released inside one of its own handlers, and a thread cannot join itself, hence the two endings.
YMPWebClient::~YMPWebClient()
{
    m->endpoint.stop_perpetual();
    m->endpoint.stop();
    if (m->thread.get_id() == std::this_thread::get_id())
        m->thread.detach(); // the thread holds the endpoint and ends after this handler
    else
        m->thread.join();
}

// True means the attempt has started and its outcome will come through the handler on the run
// thread. False means this handler will not be called.
bool YMPWebClient::Connect(const std::string& host, const std::string& port, const ResultHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m->operationsLock);
    switch (m->state)
    {
    case WEB_IDLE: break;
    case WEB_CONNECTING: YMPLog("Connect", "Connection in progress: Connecting", YMPConsole::Output); return false;
    case WEB_CANCELLING: YMPLog("Connect", "Connection in progress: Cancelling", YMPConsole::Output); return false;
    default: return false;
    }
    // Before the first connection exists: each one holds the client.
    m->self = shared_from_this();
    m->result.connect(handler);
    m->state = WEB_CONNECTING;
    std::error_code error;
    m->pending = m->endpoint.get_connection("ws://" + host + ":" + port, error);
    // A host or port that does not form a valid address fails here, before anything is sent. The
    // handler and state are taken back so that the next Connect can proceed.
    if (error)
    {
        YMPLog("Connect", YMPStdErrorCodeText(error), YMPConsole::Output);
        m->result.disconnect_all_slots();
        m->state = WEB_IDLE;
        m->pending.reset();
        return false;
    }
    m->endpoint.connect(m->pending);
    return true;
}

// Only asks for the end of the attempt. The state stays cancelling until OnOpen or OnFail reaches
// Deliver, so the result handler is still called, and a connection that opens meanwhile is still
// handed over.
bool YMPWebClient::Cancel()
{
    std::lock_guard<std::recursive_mutex> lock(m->operationsLock);
    if (m->state != WEB_CONNECTING || !m->pending)
        return false;
    std::error_code ignored;
    m->pending->close(websocketpp::close::status::going_away, "", ignored);
    m->pending.reset();
    m->state = WEB_CANCELLING;
    return true;
}

boost::signals2::connection YMPWebClient::ConnectErrorHandler(const YMPWebHandle& handle,
                                                              const YMPConnection::ErrorHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m->handlerLock);
    return m->signals.ConnectError(handle, handler);
}

// Needs no handlerLock: a signals2 connection can be dropped from any thread, so a connection
// being destroyed does not wait for a running handler.
void YMPWebClient::DisconnectErrorHandler(boost::signals2::connection registration)
{
    registration.disconnect();
}

boost::signals2::connection YMPWebClient::ConnectReceiveHandler(const YMPWebHandle& handle,
                                                                const YMPConnection::ReceiveHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m->handlerLock);
    return m->signals.ConnectReceive(handle, handler);
}

void YMPWebClient::DisconnectReceiveHandler(boost::signals2::connection registration)
{
    registration.disconnect();
}

bool YMPWebClient::Send(const YMPWebHandle& handle, const boost::asio::const_buffer& message)
{
    std::lock_guard<std::recursive_mutex> lock(m->operationsLock);
    if (YMPWebSend(m->endpoint, handle, message))
        return true;
    // A failed send on an open connection also closes it, so the caller should not retry on this
    // handle. Disconnect takes operationsLock again, which works because it is recursive.
    if (YMPWebIsOpen(m->endpoint, handle))
        Disconnect(handle);
    return false;
}

size_t YMPWebClient::GetQueuedBytes(const YMPWebHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(m->operationsLock);
    return YMPWebQueuedBytes(m->endpoint, handle);
}

bool YMPWebClient::Disconnect(const YMPWebHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(m->operationsLock);
    return YMPWebClose(m->endpoint, handle);
}

std::string YMPWebClient::GetPeerAddress(const YMPWebHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(m->operationsLock);
    return YMPWebPeerAddress(m->endpoint, handle, "Exception: Bad Connection");
}
