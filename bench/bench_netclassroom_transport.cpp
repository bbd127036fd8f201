// The network classroom's WebSocket transport against its TCP transport in
// the same run, each our own client talking to our own server on loopback:
// the round trip of a 64-byte message (client -> server -> client, median
// of single round trips, and the rate), and one-way throughput of 100 KiB
// messages. Ratios are WebSocket over TCP.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/buffer.hpp>
#include <boost/make_shared.hpp>

#include "YMPServer.h"
#include "YMPServiceFactory.h"
#include "YMPWebClient.h"
#include "YMPWebServer.h"

namespace
{
// Two long-lived client and server pairs, one per transport, run in this process and are shared by
// both benchmarks. A sender notes a counter, sends, and sleeps on a condition variable until
// handlers called by the network code have moved that counter far enough. Message size picks the
// path: up to 64 bytes comes back as an echo and raises the client's count, while anything larger
// raises the server's byte count. One mutex per pair guards the counters and the connection
// pointers.
typedef std::chrono::steady_clock Clock;

// One transport's client and server: the server echoes messages of up to
// 64 bytes and counts the bytes of the others.
struct Pair
{
    boost::shared_ptr<YMPServer> server;
    boost::shared_ptr<YMPClient> client;
    boost::shared_ptr<YMPConnection> device;
    boost::shared_ptr<YMPConnection> teacher;
    std::mutex lock;
    std::condition_variable changed;
    size_t echoes = 0;
    size_t bytes = 0;

    // Returns null if the server does not start or if either end of the connection is still
    // missing after 20 seconds. The handlers keep the plain address of the Pair, which stays the
    // same when the unique_ptr is moved out to the caller.
    template <class Server, class Client> static std::unique_ptr<Pair> Make()
    {
        std::unique_ptr<Pair> pair(new Pair);
        Pair* self = pair.get();
        auto server = boost::make_shared<Server>(0, "127.0.0.1");
        pair->server = server;
        // Registered before the server starts, so the first connection already finds its handler.
        server->ConnectNewConnection([self](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code&) {
            // A raw pointer, because the handler is registered on this same connection; a captured
            // shared_ptr would make the connection hold a reference to itself.
            YMPConnection* raw = connection.get();
            connection->ConnectReceiveHandler([self, raw](boost::asio::const_buffer& message) {
                if (message.size() <= 64)
                {
                    raw->Send(message);
                    return;
                }
                std::lock_guard<std::mutex> guard(self->lock);
                self->bytes += message.size();
                self->changed.notify_all();
            });
            // Started after the receive handler is in place, so no early message goes unhandled.
            connection->Start();
            std::lock_guard<std::mutex> guard(self->lock);
            self->teacher = connection;
            self->changed.notify_all();
        });
        boost::system::error_code error;
        if (!server->Start(error))
            return nullptr;
        pair->client = boost::make_shared<Client>();
        // The server was given port 0, which lets the system pick a free one, so the real number
        // can be asked for after Start has succeeded.
        pair->client->Connect("127.0.0.1", std::to_string(server->GetPort()),
                              [self](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code&) {
                                  // A failed connect leaves device unset, and the wait below then
                                  // runs to its timeout.
                                  if (!connection)
                                      return;
                                  connection->ConnectReceiveHandler([self](boost::asio::const_buffer&) {
                                      std::lock_guard<std::mutex> guard(self->lock);
                                      ++self->echoes;
                                      self->changed.notify_all();
                                  });
                                  connection->Start();
                                  std::lock_guard<std::mutex> guard(self->lock);
                                  self->device = connection;
                                  self->changed.notify_all();
                              });
        std::unique_lock<std::mutex> guard(pair->lock);
        // The two ends report in either order, so the wait needs both pointers. On either return
        // the guard is destroyed before the local pair, so the mutex is unlocked while it still
        // exists.
        if (!pair->changed.wait_for(guard, std::chrono::seconds(20), [self]() { return self->device && self->teacher; }))
            return nullptr;
        return pair;
    }

    // Also runs for a half-built pair that Make gives up on, hence the null checks. The client end
    // disconnects before the server stops.
    ~Pair()
    {
        if (device)
            device->Disconnect();
        boost::system::error_code error;
        if (server)
            server->Stop(error);
    }

    // One 64-byte message there and back.
    bool RoundTrip()
    {
        static const std::vector<uint8_t> message(64, 0x5A);
        size_t before;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Read before sending, since the echo may arrive before the wait begins. With 7 echoes
            // so far, the wait ends once the count is 8 or more. One round trip at a time per
            // pair, or one caller's echo would satisfy another.
            before = echoes;
        }
        if (!device->Send(boost::asio::buffer(message)))
            return false;
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&]() { return echoes > before; });
    }

    // `count` messages of `size` bytes, until the server has them all.
    bool Stream(size_t count, size_t size)
    {
        static std::vector<uint8_t> message;
        message.assign(size, 0xA5);
        size_t target;
        {
            std::lock_guard<std::mutex> guard(lock);
            // The byte count is never reset, so the target is relative: 100 messages of 102,400
            // bytes add 10,240,000 to whatever is there.
            target = bytes + count * size;
        }
        for (size_t i = 0; i < count; ++i)
            if (!device->Send(boost::asio::buffer(message)))
                return false;
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&]() { return bytes >= target; });
    }
};

// Connected on the first call and kept until the process exits, so both benchmarks reuse one
// connection.
Pair& Web()
{
    static std::unique_ptr<Pair> pair = Pair::Make<YMPWebServer, YMPWebClient>();
    return *pair;
}

Pair& TCP()
{
    static std::unique_ptr<Pair> pair = Pair::Make<YMPTCPServer, YMPTCPClient>();
    return *pair;
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // With an even number of samples this takes the upper of the middle two: of 4 samples, the
    // third smallest. No samples give 0, which the callers test before dividing.
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

// Single round trips taken in alternation, so load elsewhere on the machine
// reaches both transports alike.
void BM_RoundTrip64(benchmark::State& state)
{
    // Both pairs are fetched ahead of the loop, which keeps connecting out of the samples.
    Pair& web = Web();
    Pair& tcp = TCP();
    std::vector<double> ours;
    std::vector<double> reference;
    for (auto _ : state)
    {
        // With the 10 iterations registered below, each transport collects 2,000 samples.
        for (int i = 0; i < 200; ++i)
        {
            Clock::time_point start = Clock::now();
            if (!web.RoundTrip())
                state.SkipWithError("WebSocket round trip failed");
            ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            start = Clock::now();
            if (!tcp.RoundTrip())
                state.SkipWithError("TCP round trip failed");
            reference.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    const double oursMedian = Median(ours);
    const double referenceMedian = Median(reference);
    state.counters["ours_us"] = oursMedian * 1e6;
    state.counters["reference_us"] = referenceMedian * 1e6;
    // A ratio of times, so above 1 means WebSocket is slower: 120 us against 60 us gives 2.
    state.counters["ratio"] = referenceMedian > 0 ? oursMedian / referenceMedian : 0;
    // Derived from the median, not from elapsed time: a median of 50 us gives 20,000 a second.
    state.counters["round_trips_per_s"] = oursMedian > 0 ? 1 / oursMedian : 0;
}

// 100 messages of 100 KiB one way; the best of the turns of each.
void BM_Throughput100K(benchmark::State& state)
{
    constexpr size_t COUNT = 100;
    constexpr size_t SIZE = 102400;
    Pair& web = Web();
    Pair& tcp = TCP();
    // Index 0 is WebSocket and 1 is TCP; 0 seconds stands for no turn taken yet.
    double best[2] = {0, 0};
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            const Clock::time_point start = Clock::now();
            if (!(side == 0 ? web : tcp).Stream(COUNT, SIZE))
                state.SkipWithError("a stream failed");
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (best[side] == 0 || seconds < best[side])
                best[side] = seconds;
        }
    }
    const double megabytes = COUNT * SIZE / 1e6;
    state.counters["ours_MBps"] = best[0] > 0 ? megabytes / best[0] : 0;
    state.counters["reference_MBps"] = best[1] > 0 ? megabytes / best[1] : 0;
    // Seconds over seconds, not rates, so here too a value above 1 means WebSocket is slower,
    // although the counters beside it are in megabytes per second.
    state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
}
} // namespace

BENCHMARK(BM_RoundTrip64)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Throughput100K)->Iterations(20)->Unit(benchmark::kMillisecond);

// The log function is replaced before the benchmarks run, and so before the first pair is created.
int main(int argc, char** argv)
{
    // The client's per-message trace lines go nowhere here.
    YMPServiceFactory().SetLogFunction([](const char*) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
