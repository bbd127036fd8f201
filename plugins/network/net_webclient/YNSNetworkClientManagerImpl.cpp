#include "YNSNetworkClientManagerImpl.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "YDKGlobals.h"
#include "YNSCurl.h"
#include "YNSNetworkClientImpl.h"

namespace asio = boost::asio;

namespace
{
// One socket libcurl asked the worker to watch.
struct YNSWatchedSocket
{
    YNSWatchedSocket(asio::io_context& io, curl_socket_t descriptor) : stream(io), fd(descriptor) {}
    asio::posix::stream_descriptor stream;
    curl_socket_t fd;
    // Opened by the open-socket callback, and closed only when libcurl says;
    // otherwise a socket of libcurl's own (its resolver's wake-up pair).
    bool owned = false;
    // CURL_POLL_IN and CURL_POLL_OUT as libcurl last asked.
    int wanted = 0;
    // A readiness wait (or its posted answer) is pending: read, write.
    bool waiting[2] = {false, false};
    // libcurl is working on the socket: its waits start once it is done.
    bool acting = false;
    bool gone = false;
};
typedef std::shared_ptr<YNSWatchedSocket> YNSSocketRef;

enum class YNSTransferState
{
    Adding,   // posted to the worker, not yet in the multi handle
    Active,   // in the multi handle
    Finishing // its completion runs
};

struct YNSTransfer
{
    uint64_t serial;
    YNSTransferState state;
    // The client's last reference went: whoever finishes it deletes it.
    bool released;
};

std::mutex g_managerLock;
YNSNetworkClientManagerImpl* g_pManager = nullptr;

const char* YNSMultiCodeName(int code)
{
    static const char* const names[] = {"CURLM_OK",
                                        "CURLM_BAD_HANDLE",
                                        "CURLM_BAD_EASY_HANDLE",
                                        "CURLM_OUT_OF_MEMORY",
                                        "CURLM_INTERNAL_ERROR",
                                        "CURLM_BAD_SOCKET",
                                        "CURLM_UNKNOWN_OPTION",
                                        "CURLM_ADDED_ALREADY",
                                        "CURLM_RECURSIVE_API_CALL",
                                        "CURLM_WAKEUP_FAILURE",
                                        "CURLM_BAD_FUNCTION_ARGUMENT",
                                        "CURLM_ABORTED_BY_CALLBACK",
                                        "CURLM_UNRECOVERABLE_POLL"};
    if (code == CURLM_CALL_MULTI_PERFORM)
        return "CURLM_CALL_MULTI_PERFORM";
    if (code == CURLM_LAST)
        return "CURLM_LAST";
    if (code >= 0 && code < static_cast<int>(sizeof(names) / sizeof(names[0])))
        return names[code];
    return "CURLM_unknown";
}
} // namespace

struct YNSNetworkClientManagerImpl::Impl
{
    Impl(std::string trust, long lowSpeed, long connect)
        : trustFile(std::move(trust)), lowSpeedTime(lowSpeed), connectTimeout(connect)
    {
    }

    // Makes the multi handle unless there is one, opening the library
    // first; none when it cannot be opened. The worker's.
    void OpenMulti();
    void Run();
    void AddHandleImpl(YNSNetworkClientImpl* client, uint64_t serial);
    void RemoveClientImpl(YNSNetworkClientImpl* client, uint64_t serial);
    // Takes the transfer out of the multi handle, completes the client's
    // response and deletes a released client; the worker's, or the stopping
    // thread's once the worker has ended.
    void Finish(YNSNetworkClientImpl* client, int code);
    void CheckMultiInfo();
    void CheckMultiCode(const char* where, int line, CURLMcode code);
    // Starts the waits libcurl wants that are not pending. `probe` first
    // asks whether the socket is ready already.
    void WatchSocket(const YNSSocketRef& socket, bool probe);
    void SocketDataCallbackImpl(const YNSSocketRef& socket, int direction, const boost::system::error_code& error);
    void TimerCallbackImpl();
    // Forgets a socket: an owned one is closed, one of libcurl's let go.
    void DropSocket(YNSSocketRef socket);

    static int SocketCallbackImpl(CURL* easy, curl_socket_t fd, int what, void* manager, void* socketData);
    static int MultiTimerCallbackImpl(CURLM* multi, long timeoutMs, void* manager);
    static curl_socket_t CurlOpenSocket(void* manager, curlsocktype purpose, struct curl_sockaddr* address);
    static int CurlCloseSocket(void* manager, curl_socket_t fd);

    const std::string trustFile;
    const long lowSpeedTime;
    const long connectTimeout;
    // Held by Start and Stop.
    std::recursive_mutex lock;
    // Only the worker touches these while it runs; Stop after joining it.
    CURLM* multi = nullptr;
    std::map<curl_socket_t, YNSSocketRef> sockets;
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work;
    // libcurl's time-out, which the worker's wait for the reactor ends at
    // (a time-out in the reactor's own wait costs no timer of the system).
    bool timerSet = false;
    std::chrono::steady_clock::time_point timerDue;
    std::thread worker;

    // Guards what any thread reads: whether the worker runs, and the
    // transfers handed to it. Never held while a client's lock is taken.
    std::mutex stateLock;
    bool running = false;
    uint64_t nextSerial = 0;
    std::map<YNSNetworkClientImpl*, YNSTransfer> transfers;
};

// ---- module global

YDKPtr<YNSNetworkClientManagerImpl> YNSGetClientManager()
{
    std::lock_guard<std::mutex> lock(g_managerLock);
    return YDKPtr<YNSNetworkClientManagerImpl>(g_pManager);
}

YDKPtr<YNSNetworkClientManagerImpl> YNSExchangeClientManager(YNSNetworkClientManagerImpl* manager)
{
    std::lock_guard<std::mutex> lock(g_managerLock);
    YDKPtr<YNSNetworkClientManagerImpl> previous;
    previous.Attach(g_pManager);
    if (manager != nullptr)
        manager->Retain();
    g_pManager = manager;
    return previous;
}

// ---- manager

YNSNetworkClientManagerImpl::YNSNetworkClientManagerImpl(const std::string& trustFile, long lowSpeedTime,
                                                         long connectTimeout)
    : m_pImpl(new Impl(trustFile, lowSpeedTime, connectTimeout))
{
}

YNSNetworkClientManagerImpl::~YNSNetworkClientManagerImpl()
{
    Stop();
}

YOSBOOL YNSNetworkClientManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

bool YNSNetworkClientManagerImpl::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_pImpl->stateLock);
    return m_pImpl->running;
}

void YNSNetworkClientManagerImpl::Start()
{
    Impl& d = *m_pImpl;
    std::lock_guard<std::recursive_mutex> lock(d.lock);
    if (d.worker.joinable())
        return;
    try
    {
        d.io.reset(new asio::io_context());
        d.work.reset(new asio::executor_work_guard<asio::io_context::executor_type>(d.io->get_executor()));
        d.timerSet = false;
        {
            std::lock_guard<std::mutex> state(d.stateLock);
            d.running = true;
        }
        d.worker = std::thread([&d] { d.Run(); });
    }
    catch (const std::exception& error)
    {
        {
            std::lock_guard<std::mutex> state(d.stateLock);
            d.running = false;
        }
        YDK_LOG(YOS_LOG_ERROR, this, L"Error Starting Thread: %hs", error.what());
    }
}

void YNSNetworkClientManagerImpl::Stop()
{
    Impl& d = *m_pImpl;
    std::lock_guard<std::recursive_mutex> lock(d.lock);
    try
    {
        if (d.worker.joinable())
        {
            if (d.worker.get_id() == std::this_thread::get_id())
                throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                        "trying joining itself");
            {
                std::lock_guard<std::mutex> state(d.stateLock);
                d.running = false;
            }
            d.work.reset();
            d.io->stop();
            d.worker.join();
        }
    }
    catch (const std::exception& error)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Error Stopping Thread: %hs", error.what());
        return;
    }

    // What the worker still held ends now, as failed, while libcurl's state
    // is still there: nobody waits for it for ever.
    for (;;)
    {
        YNSNetworkClientImpl* client = nullptr;
        {
            std::lock_guard<std::mutex> state(d.stateLock);
            for (const auto& transfer : d.transfers)
                if (transfer.second.state != YNSTransferState::Finishing)
                {
                    client = transfer.first;
                    break;
                }
        }
        if (client == nullptr)
            break;
        d.Finish(client, CURLE_ABORTED_BY_CALLBACK);
    }
    // libcurl closes its cached connections through the close-socket callback.
    if (d.multi != nullptr)
    {
        YNSCurl().multi_cleanup(d.multi);
        d.multi = nullptr;
    }
    while (!d.sockets.empty())
        d.DropSocket(d.sockets.begin()->second);
    d.timerSet = false;
    if (d.io)
    {
        // The cancelled waits end here, with what they hold.
        d.io->restart();
        d.io->poll();
        d.io.reset();
    }
}

bool YNSNetworkClientManagerImpl::AddRequest(YNSNetworkClientImpl* client)
{
    Impl& d = *m_pImpl;
    std::lock_guard<std::mutex> state(d.stateLock);
    if (!d.running || client == nullptr || d.transfers.count(client) != 0)
        return false;
    const uint64_t serial = ++d.nextSerial;
    d.transfers.emplace(client, YNSTransfer{serial, YNSTransferState::Adding, false});
    // A listener on the worker may start a request too: nothing here waits.
    asio::post(*d.io, [&d, client, serial] { d.AddHandleImpl(client, serial); });
    return true;
}

bool YNSNetworkClientManagerImpl::ReleaseClient(YNSNetworkClientImpl* client)
{
    Impl& d = *m_pImpl;
    std::lock_guard<std::mutex> state(d.stateLock);
    const auto found = d.transfers.find(client);
    if (found == d.transfers.end())
        return false;
    found->second.released = true;
    // Deferred to the worker's next step: the release may come from inside
    // one of the client's own callbacks. A stopping manager finishes it itself.
    if (found->second.state != YNSTransferState::Finishing && d.running)
    {
        const uint64_t serial = found->second.serial;
        asio::post(*d.io, [&d, client, serial] { d.RemoveClientImpl(client, serial); });
    }
    return true;
}

// ---- worker steps

void YNSNetworkClientManagerImpl::Impl::OpenMulti()
{
    const YNSCurlApi* curl = YNSCurlLoad();
    if (multi != nullptr || curl == nullptr)
        return;
    multi = curl->multi_init();
    if (multi == nullptr)
        return;
    curl->multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Impl::SocketCallbackImpl);
    curl->multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl->multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Impl::MultiTimerCallbackImpl);
    curl->multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    // libcurl sizes its cache of open connections by the transfers
    // running at the moment, closing what a client making one call
    // after another would reuse.
    curl->multi_setopt(multi, CURLMOPT_MAXCONNECTS, 16L);
}

void YNSNetworkClientManagerImpl::Impl::Run()
{
    struct ThreadEnd
    {
        ~ThreadEnd() { YNSCurlThreadEnd(); }
    } end;
    for (;;)
    {
        try
        {
            while (!io->stopped())
            {
                if (!timerSet)
                    io->run_one();
                else if (std::chrono::steady_clock::now() < timerDue)
                    io->run_one_until(timerDue);
                else
                {
                    timerSet = false;
                    TimerCallbackImpl();
                }
            }
            return;
        }
        catch (const std::exception& error)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"%hs", error.what());
        }
    }
}

void YNSNetworkClientManagerImpl::Impl::AddHandleImpl(YNSNetworkClientImpl* client, uint64_t serial)
{
    bool released = false;
    {
        std::lock_guard<std::mutex> state(stateLock);
        const auto found = transfers.find(client);
        if (found == transfers.end() || found->second.serial != serial ||
            found->second.state != YNSTransferState::Adding)
            return;
        released = found->second.released;
    }
    // The first transfer makes the multi handle: a program that never
    // transfers anything never opens the library.
    if (!released)
        OpenMulti();
    if (released || multi == nullptr)
    {
        Finish(client, CURLE_ABORTED_BY_CALLBACK);
        return;
    }
    CURL* handle = client->GetHandle();
    // The sockets, like the connections that outlive a transfer, belong to
    // this manager and its multi handle, never to one client.
    YNSCurl().easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &Impl::CurlOpenSocket);
    YNSCurl().easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
    YNSCurl().easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &Impl::CurlCloseSocket);
    YNSCurl().easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, this);
    YNSCurl().easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, lowSpeedTime);
    YNSCurl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectTimeout);
    // An extra trust file is read beside the system's folder of certificates.
    const char* caFile = trustFile.empty() ? YNSCurl().version_info(CURLVERSION_NOW)->cainfo : trustFile.c_str();
    YNSCurl().easy_setopt(handle, CURLOPT_CAINFO, caFile);
    const CURLMcode added = YNSCurl().multi_add_handle(multi, handle);
    if (added != CURLM_OK)
    {
        CheckMultiCode("AddHandleImpl", __LINE__, added);
        Finish(client, CURLE_ABORTED_BY_CALLBACK);
        return;
    }
    std::lock_guard<std::mutex> state(stateLock);
    const auto found = transfers.find(client);
    if (found != transfers.end())
        found->second.state = YNSTransferState::Active;
}

void YNSNetworkClientManagerImpl::Impl::RemoveClientImpl(YNSNetworkClientImpl* client, uint64_t serial)
{
    {
        std::lock_guard<std::mutex> state(stateLock);
        const auto found = transfers.find(client);
        if (found == transfers.end() || found->second.serial != serial ||
            found->second.state == YNSTransferState::Finishing)
            return;
    }
    Finish(client, CURLE_ABORTED_BY_CALLBACK);
}

void YNSNetworkClientManagerImpl::Impl::Finish(YNSNetworkClientImpl* client, int code)
{
    bool inMulti = false;
    {
        std::lock_guard<std::mutex> state(stateLock);
        const auto found = transfers.find(client);
        if (found == transfers.end() || found->second.state == YNSTransferState::Finishing)
            return;
        inMulti = found->second.state == YNSTransferState::Active;
        found->second.state = YNSTransferState::Finishing;
    }
    if (inMulti && multi != nullptr)
        CheckMultiCode("Finish", __LINE__, YNSCurl().multi_remove_handle(multi, client->GetHandle()));
    bool destroy = false;
    {
        // The entry goes while the client's lock is held, so that a new call
        // on the client, which waits for that lock, never meets it.
        std::lock_guard<std::recursive_mutex> clientLock(client->GetLock());
        client->SetComplete(code);
        std::lock_guard<std::mutex> state(stateLock);
        const auto found = transfers.find(client);
        if (found != transfers.end())
        {
            destroy = found->second.released;
            transfers.erase(found);
        }
    }
    if (destroy)
        client->Destroy();
}

void YNSNetworkClientManagerImpl::Impl::CheckMultiInfo()
{
    if (multi == nullptr)
        return;
    int left = 0;
    while (CURLMsg* message = YNSCurl().multi_info_read(multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        char* client = nullptr;
        YNSCurl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &client);
        const int result = message->data.result;
        if (client != nullptr)
            Finish(reinterpret_cast<YNSNetworkClientImpl*>(client), result);
    }
}

void YNSNetworkClientManagerImpl::Impl::CheckMultiCode(const char* where, int line, CURLMcode code)
{
    if (code == CURLM_OK)
        return;
    const wchar_t* format = code == CURLM_BAD_SOCKET ? L"\nERROR: %hs (%d) returns %hs" : L"ERROR: %hs (%d) returns %hs";
    YDK_LOG(YOS_LOG_ERROR, nullptr, format, where, line, YNSMultiCodeName(code));
}

void YNSNetworkClientManagerImpl::Impl::WatchSocket(const YNSSocketRef& socket, bool probe)
{
    for (int direction = 0; direction < 2; ++direction)
    {
        const int mask = direction == 0 ? CURL_POLL_IN : CURL_POLL_OUT;
        if (socket->gone || (socket->wanted & mask) == 0 || socket->waiting[direction])
            continue;
        socket->waiting[direction] = true;
        // The reactor reports readiness edges only. After libcurl has worked
        // on a socket it may have left data unread, which no new edge will
        // announce: such a socket is answered at once.
        struct pollfd ready = {socket->fd, static_cast<short>(direction == 0 ? POLLIN : POLLOUT), 0};
        if (probe && ::poll(&ready, 1, 0) > 0)
        {
            asio::post(*io, [this, socket, direction] { SocketDataCallbackImpl(socket, direction, {}); });
            continue;
        }
        socket->stream.async_wait(
            direction == 0 ? asio::posix::stream_descriptor::wait_read : asio::posix::stream_descriptor::wait_write,
            [this, socket, direction](const boost::system::error_code& error) {
                SocketDataCallbackImpl(socket, direction, error);
            });
    }
}

void YNSNetworkClientManagerImpl::Impl::SocketDataCallbackImpl(const YNSSocketRef& socket, int direction,
                                                             const boost::system::error_code& error)
{
    socket->waiting[direction] = false;
    if (socket->gone || multi == nullptr)
        return;
    bool acted = false;
    if (error != asio::error::operation_aborted)
    {
        int mask = direction == 0 ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        if (error)
            mask |= CURL_CSELECT_ERR;
        int running = 0;
        socket->acting = true;
        CheckMultiCode("SocketDataCallbackImpl", __LINE__,
                       YNSCurl().multi_socket_action(multi, socket->fd, mask, &running));
        socket->acting = false;
        acted = true;
        CheckMultiInfo();
    }
    // Watch again for what libcurl wants now (after a cancelled wait too:
    // libcurl may have asked for the socket again since).
    WatchSocket(socket, acted);
}

void YNSNetworkClientManagerImpl::Impl::TimerCallbackImpl()
{
    if (multi == nullptr)
        return;
    int running = 0;
    CheckMultiCode("TimerCallbackImpl", __LINE__,
                   YNSCurl().multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running));
    CheckMultiInfo();
}

void YNSNetworkClientManagerImpl::Impl::DropSocket(YNSSocketRef socket)
{
    socket->gone = true;
    socket->wanted = 0;
    const auto found = sockets.find(socket->fd);
    if (found != sockets.end() && found->second == socket)
        sockets.erase(found);
    boost::system::error_code ignored;
    socket->stream.cancel(ignored);
    if (socket->owned)
        socket->stream.close(ignored);
    else
        socket->stream.release();
}

// ---- libcurl's callbacks, on the worker (or on the stopping thread)

int YNSNetworkClientManagerImpl::Impl::SocketCallbackImpl(CURL*, curl_socket_t fd, int what, void* manager, void*)
{
    Impl& d = *static_cast<Impl*>(manager);
    auto found = d.sockets.find(fd);
    if (what == CURL_POLL_REMOVE)
    {
        if (found == d.sockets.end())
            return 0;
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"action=remove");
        const YNSSocketRef socket = found->second;
        socket->wanted = 0;
        if (!socket->owned)
        {
            // libcurl closes its own sockets itself.
            d.DropSocket(socket);
            return 0;
        }
        boost::system::error_code error;
        socket->stream.cancel(error);
        if (error)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"%hs", error.message().c_str());
        return 0;
    }
    if (found == d.sockets.end())
    {
        if (!d.io)
            return 0;
        YNSSocketRef socket = std::make_shared<YNSWatchedSocket>(*d.io, fd);
        boost::system::error_code error;
        socket->stream.assign(fd, error);
        if (error)
            return 0;
        found = d.sockets.emplace(fd, socket).first;
    }
    found->second->wanted = what;
    if (d.io && !found->second->acting)
        d.WatchSocket(found->second, false);
    return 0;
}

int YNSNetworkClientManagerImpl::Impl::MultiTimerCallbackImpl(CURLM*, long timeoutMs, void* manager)
{
    Impl& d = *static_cast<Impl*>(manager);
    // A negative time-out stops the timer. libcurl refuses to be called back
    // from inside its own callback: a time-out of 0 runs once the reactor
    // step that asked for it has returned.
    d.timerSet = timeoutMs >= 0;
    if (d.timerSet)
        d.timerDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return 0;
}

curl_socket_t YNSNetworkClientManagerImpl::Impl::CurlOpenSocket(void* manager, curlsocktype purpose,
                                                               struct curl_sockaddr* address)
{
    Impl& d = *static_cast<Impl*>(manager);
    // Only IPv4 transfers are possible.
    if (purpose != CURLSOCKTYPE_IPCXN || address == nullptr || address->family != AF_INET || !d.io)
        return CURL_SOCKET_BAD;
    boost::system::error_code error;
    const int fd = ::socket(AF_INET, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0)
        error.assign(errno, boost::system::system_category());
    YNSSocketRef socket;
    if (!error)
    {
        socket = std::make_shared<YNSWatchedSocket>(*d.io, fd);
        socket->stream.assign(fd, error);
        if (error)
            ::close(fd);
    }
    if (error)
    {
        std::printf("\nCouldn't open socket [%s:%d][%s]", error.category().name(), error.value(),
                    error.message().c_str());
        std::fflush(stdout);
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"\nERROR: Returning CURL_SOCKET_BAD to signal error");
        return CURL_SOCKET_BAD;
    }
    socket->owned = true;
    // A socket of libcurl's that closed without a word leaves its number behind.
    const auto stale = d.sockets.find(fd);
    if (stale != d.sockets.end())
        d.DropSocket(stale->second);
    d.sockets.emplace(fd, socket);
    return fd;
}

int YNSNetworkClientManagerImpl::Impl::CurlCloseSocket(void* manager, curl_socket_t fd)
{
    Impl& d = *static_cast<Impl*>(manager);
    const auto found = d.sockets.find(fd);
    if (found != d.sockets.end() && found->second->owned)
    {
        d.DropSocket(found->second);
        return 0;
    }
    return ::close(fd);
}
