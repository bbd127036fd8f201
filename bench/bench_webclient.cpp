// The network I/O module's clients against libcurl used plainly, on the same
// in-process loopback HTTP server (fixed bodies, keep-alive) in the same run:
//   - one 64 MiB body into a memory stream, against curl_easy_perform into a
//     growing buffer;
//   - 1,000 GETs of 1 KiB from 8 clients at once, against one thread driving
//     8 easy handles through curl_multi_poll.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YNSNetworkClientImpl.h"
#include "YNSNetworkClientManagerImpl.h"
#include "YOSCoreImpl.h"

namespace
{
// Times downloads through the network client and through plain libcurl against a small HTTP server
// living in the same process. World() builds the core, the client manager and the server on first
// use, and the four benchmarks share them. Each reference benchmark leaves its median in a global,
// and the client benchmark after it divides by that figure, so the order of registration at the
// end of the file matters. A client benchmark run without its reference still measures, but
// reports a ratio of 0.
constexpr size_t kBigBody = 64u * 1024 * 1024;
constexpr size_t kSmallBody = 1024;
constexpr int kClients = 8;
constexpr int kRequests = 1000;

typedef std::chrono::steady_clock Clock;

// Answers GET /big with 64 MiB and anything else with 1 KiB, keeping each
// connection open; one thread per connection.
class BenchHttpServer
{
public:
    BenchHttpServer() : m_big(kBigBody, 'b'), m_small(kSmallBody, 's')
    {
        // The address keeps port 0, so the kernel picks a free one at bind; getsockname then
        // writes it back into the same structure for Url().
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 64) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        // Started last: _Accept uses the listener at once, and by the time this body runs every
        // member, the lock and the lists included, has been constructed.
        m_acceptor = std::thread([this] { _Accept(); });
    }
    ~BenchHttpServer()
    {
        // The flag goes up before the listener is shut down, which wakes the acceptor from its
        // blocking accept4; it then leaves its loop on the failed call.
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        // Once the acceptor is joined, nothing adds connections or threads any more, so the two
        // lists below are complete.
        m_acceptor.join();
        ::close(m_listener);
        // Holding the lock while joining cannot deadlock, because _Serve never takes it. Shutting
        // the sockets down first is what ends a recv that waits for a next request; without it the
        // joins would hang on idle keep-alive connections.
        std::lock_guard<std::mutex> lock(m_lock);
        for (int fd : m_connections)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread& thread : m_threads)
            thread.join();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void _Accept()
    {
        while (!m_stopping)
        {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            // Header and body leave in separate sends. Without this option the 1 KiB body could
            // wait for the header's acknowledgement, and the small GETs would measure that delay.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            std::lock_guard<std::mutex> lock(m_lock);
            m_connections.push_back(fd);
            m_threads.emplace_back([this, fd] { _Serve(fd); });
        }
    }
    void _Serve(int fd)
    {
        // Bytes received but not yet answered: part of a request, or more than one. It outlives
        // each answer, so bytes of a following request are kept.
        std::string pending;
        char buffer[8192];
        for (;;)
        {
            // A request ends at its blank line; no request body is expected. Until that line
            // arrives the loop keeps receiving, and 0 (peer closed) or an error ends the
            // connection.
            const size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos)
            {
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                pending.append(buffer, static_cast<size_t>(n));
                continue;
            }
            // The nine characters include the space after the path, so "/bigger" would get the
            // small body.
            const bool big = pending.compare(0, 9, "GET /big ") == 0;
            pending.erase(0, end + 4);
            const std::string& body = big ? m_big : m_small;
            // Content-Length tells the client where the body ends, which lets the connection stay
            // open for the next request.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n";
            if (!_Send(fd, head.data(), head.size()) || !_Send(fd, body.data(), body.size()))
                break;
        }
        ::close(fd);
    }
    static bool _Send(int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            // send may take only part of a large body, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // Both bodies are const and built before any thread starts, so the serving threads read them
    // without the lock.
    const std::string m_big;
    const std::string m_small;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
};

// The core, the kit bound to it, a running client manager and the server.
struct BenchWorld
{
    // The server member is already listening when this body begins. The core comes first, because
    // the kit is built on its root.
    BenchWorld()
    {
        core = CreateCore(2);
        kit.reset(new YDKModule(core->GetRoot(), nullptr));
        YNSRegisterNetworkEventType();
        manager.Attach(new YNSNetworkClientManagerImpl());
        manager->Start();
        YNSExchangeClientManager(manager);
        curl_global_init(CURL_GLOBAL_ALL);
    }
    // Undoes the constructor in reverse: the manager is taken out of use before it is stopped, and
    // the kit goes before the core it was built on. The server is a member, so it is still
    // answering until this body has finished.
    ~BenchWorld()
    {
        YNSExchangeClientManager(nullptr);
        manager->Stop();
        manager.Release();
        kit.reset();
        core->Release();
        curl_global_cleanup();
    }
    YOSCore* core;
    std::unique_ptr<YDKModule> kit;
    YDKPtr<YNSNetworkClientManagerImpl> manager;
    BenchHttpServer server;
};

// A function-local static is built once, on the first call, and destroyed at exit. The benchmarks
// call this before they create any curl handle, so curl_global_init has run by then.
BenchWorld& World()
{
    static BenchWorld world;
    return world;
}

// Median seconds of an iteration of each reference, for the ratios: the
// median keeps a moment of a busy machine out of the figures.
double g_easySeconds = 0;
double g_multiSeconds = 0;

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper of
// the two middle values: with 8 samples index 4, the fifth smallest. No samples give 0.
double Median(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0;
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// Each call gives a new, empty stream, so a later GetSize counts the bytes of one transfer only.
YDKPtr<YOSIO> BenchMemoryStream()
{
    YDKPtr<YOSIO> stream;
    g_oIOFactory->CreateMemoryIO(&stream);
    stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    return stream;
}

// The same sink as the client's: a memory stream of the core.
size_t BenchWriteStream(char* data, size_t size, size_t count, void* stream)
{
    uint32_t written = 0;
    static_cast<YOSIO*>(stream)->Write(data, static_cast<uint32_t>(size), static_cast<uint32_t>(count), &written);
    // libcurl expects the number of bytes taken and fails the transfer on any other count. Since
    // written starts at 0, a write that stores nothing reports 0 and stops it.
    return size * written;
}

size_t BenchDiscard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// libcurl copies the URL string, so a temporary may be passed. The caller owns the handle and must
// clean it up. NOSIGNAL keeps libcurl from using signals, which suits a process with many threads.
CURL* BenchEasyHandle(const std::string& url)
{
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    return handle;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ReferenceEasyPerform64MiB(benchmark::State& state)
{
    // One handle serves all iterations and keeps its connection, so only the first has to connect.
    CURL* handle = BenchEasyHandle(World().server.Url("/big"));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &BenchWriteStream);
    std::vector<double> times;
    for (auto _ : state)
    {
        YDKPtr<YOSIO> stream = BenchMemoryStream();
        // The stream lives for one iteration, so the handle must be pointed at the new one each
        // time.
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, stream.Get());
        const Clock::time_point start = Clock::now();
        uint32_t size = 0;
        if (curl_easy_perform(handle) != CURLE_OK || !stream->GetSize(&size) || size != kBigBody)
            state.SkipWithError("reference transfer failed");
        times.push_back(Seconds(start));
    }
    curl_easy_cleanup(handle);
    g_easySeconds = Median(times);
    state.counters["MiB_per_s"] = 64.0 / g_easySeconds;
}

void BM_NetworkClient64MiB(benchmark::State& state)
{
    YDKPtr<YNSNetworkClient> client;
    client.Attach(new YNSNetworkClientImpl(YDKFromUTF8(World().server.Url("/big").c_str()).c_str()));
    std::vector<double> times;
    for (auto _ : state)
    {
        YDKPtr<YOSIO> stream = BenchMemoryStream();
        const Clock::time_point start = Clock::now();
        YDKPtr<YNSNetworkResponse> response;
        int32_t status = 0;
        uint32_t size = 0;
        // Status and size are read as soon as Get returns, so a body not yet complete in the
        // stream would fail the size test.
        if (!client->Get(nullptr, stream, &response) || !response->GetStatus(&status, 0) || status != 200 ||
            !stream->GetSize(&size) || size != kBigBody)
            state.SkipWithError("transfer failed");
        times.push_back(Seconds(start));
    }
    const double seconds = Median(times);
    state.counters["MiB_per_s"] = 64.0 / seconds;
    // Above 1 means slower than libcurl: 0.06 s against 0.05 s gives 1.2.
    state.counters["ratio_to_easy"] = g_easySeconds > 0 ? seconds / g_easySeconds : 0;
}

void BM_ReferenceMultiLoop1000Gets(benchmark::State& state)
{
    const std::string url = World().server.Url("/small");
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> handles;
    for (int i = 0; i < kClients; ++i)
    {
        handles.push_back(BenchEasyHandle(url));
        curl_easy_setopt(handles.back(), CURLOPT_WRITEFUNCTION, &BenchDiscard);
    }
    std::vector<double> times;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        int started = 0;
        int done = 0;
        // Puts the first 8 requests in flight. From then on each finished handle is started again,
        // until 1,000 have been started and the last ones drain.
        for (CURL* handle : handles)
        {
            curl_multi_add_handle(multi, handle);
            ++started;
        }
        while (done < kRequests)
        {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
            {
                if (message->msg != CURLMSG_DONE)
                    continue;
                // The handle is copied out first, because the message is no longer valid once its
                // handle is removed from the multi handle.
                CURL* handle = message->easy_handle;
                long code = 0;
                curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
                if (message->data.result != CURLE_OK || code != 200)
                    state.SkipWithError("reference transfer failed");
                ++done;
                // A finished handle must be removed before it can be added again; adding it back
                // is what starts its next transfer.
                curl_multi_remove_handle(multi, handle);
                if (started < kRequests)
                {
                    curl_multi_add_handle(multi, handle);
                    ++started;
                }
            }
            // Skipped after the last request: with no transfer left to wake it, the poll would
            // sleep its full 1,000 ms inside the measured time.
            if (done < kRequests)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        times.push_back(Seconds(start));
    }
    for (CURL* handle : handles)
        curl_easy_cleanup(handle);
    curl_multi_cleanup(multi);
    g_multiSeconds = Median(times);
    state.counters["requests_per_s"] = kRequests / g_multiSeconds;
}

void BM_NetworkClients1000Gets(benchmark::State& state)
{
    const std::wstring wide = YDKFromUTF8(World().server.Url("/small").c_str());
    std::vector<YDKPtr<YNSNetworkClient>> clients(kClients);
    for (auto& client : clients)
        client.Attach(new YNSNetworkClientImpl(wide.c_str()));
    std::vector<double> times;
    for (auto _ : state)
    {
        std::atomic<int> failures{0};
        // The callers are made before the clock starts and wait for it.
        std::mutex gate;
        std::condition_variable opened;
        bool open = false;
        std::vector<std::thread> callers;
        // c is captured by value, since the loop changes it while earlier threads may still be
        // starting.
        for (int c = 0; c < kClients; ++c)
            callers.emplace_back([&, c] {
                {
                    std::unique_lock<std::mutex> lock(gate);
                    // The predicate covers both a spurious wake-up and a thread that arrives after
                    // the gate has opened.
                    opened.wait(lock, [&] { return open; });
                }
                // Strides share the work without a common counter: caller 0 takes 0, 8, ... 992
                // and caller 7 takes 7, 15, ... 999, 125 requests each.
                for (int i = c; i < kRequests; i += kClients)
                {
                    YDKPtr<YOSIO> stream = BenchMemoryStream();
                    YDKPtr<YNSNetworkResponse> response;
                    int32_t status = 0;
                    if (!clients[c]->Get(nullptr, stream, &response) || !response->GetStatus(&status, 0) ||
                        status != 200)
                        ++failures;
                }
            });
        const Clock::time_point start = Clock::now();
        {
            // Set under the lock, so a caller between testing the flag and going to sleep cannot
            // miss the notification.
            std::lock_guard<std::mutex> lock(gate);
            open = true;
        }
        opened.notify_all();
        for (std::thread& caller : callers)
            caller.join();
        times.push_back(Seconds(start));
        // The callers only count failures; the benchmark state is touched by this thread alone,
        // after the joins.
        if (failures != 0)
            state.SkipWithError("transfers failed");
    }
    const double seconds = Median(times);
    state.counters["requests_per_s"] = kRequests / seconds;
    state.counters["ratio_to_multi"] = g_multiSeconds > 0 ? seconds / g_multiSeconds : 0;
}
} // namespace

// Real time is used because much of the work happens on other threads, which the CPU time of the
// benchmark thread would leave out.
BENCHMARK(BM_ReferenceEasyPerform64MiB)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkClient64MiB)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMultiLoop1000Gets)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkClients1000Gets)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
