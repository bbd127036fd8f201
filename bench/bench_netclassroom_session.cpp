// The network classroom on loopback, protocol engine over the TCP transport:
//
// ClassSession: 30 device clients connect and hand-shake at once, then in
// each of 100 rounds every student sends a vote response that the server's
// listener acknowledges with a feedback message. Each round is followed by
// the same round as a plain TCP ping-pong of the very same framed bytes
// (one poll thread on the server side, as the server has one I/O thread).
// Counters: the slowest handshake, round-trip median and p99 of both, and
// the ratio of the medians.
//
// ClassVotes: the same 30 students, each a vote device of the vote layer on
// the classroom server, answer a 100-question assessment one question a
// round; each answer is timed from the device's send to the vote layer's
// listener, beside the engine's plain vote-response round trip of
// ClassSession measured in the same rounds. Counters: median and p99 of
// both, their ratio and the answers lost.
//
// MouseLoad: 100 clients send 100 mouse messages per second each for 10 s.
// Counters: messages lost, delivery p99, and the server's I/O thread's CPU
// time over the wall time of the run.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <boost/make_shared.hpp>

#include "VoteDeviceTestSupport.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YMPBinaryEncoder.h"
#include "YMPClient.h"
#include "YMPProtocol.h"
#include "YMPProtocolHandlers.h"
#include "YMPServer.h"
#include "YMPServiceFactory.h"
#include "YMPTabletMessages.h"
#include "YMPVoteMessages.h"
#include "YNDVoteDeviceImpl.h"
#include "YNDVoterStore.h"
#include "YOSCore.h"
#include "YVDDeviceModel.h"
#include "YVDEventPosters.h"
#include "YVDPollModule.h"
#include "YVDValues.h"

namespace
{
typedef std::chrono::steady_clock Clock;
typedef std::vector<uint8_t> Bytes;

constexpr int kStudents = 30;
constexpr int kRounds = 100;
constexpr int kMouseClients = 100;
constexpr int kMouseRate = 100;
constexpr int kMouseSeconds = 10;
constexpr size_t kMouseTotal = size_t(kMouseClients) * kMouseRate * kMouseSeconds;
constexpr auto kWait = std::chrono::seconds(30);

double Micros(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()));
    return samples[index];
}

YMPMessagePtr VoteResponse(int16_t question)
{
    auto responses = boost::make_shared<YMPVoteResponseList>();
    responses->push_back(boost::make_shared<YMPVoteResponseElement>('B'));
    return boost::make_shared<YMPVoteVoterDataV2>(question, responses, 1500000);
}

YMPMessagePtr Feedback()
{
    return boost::make_shared<YMPVoteVoterFeedback>(3, 85);
}

// A message as it goes on the wire: its length, big-endian, and its bytes.
Bytes Framed(const YMPMessagePtr& message, uint8_t protocolId)
{
    message->SetProtocolID(protocolId);
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    message->Write(encoder);
    const uint32_t size = static_cast<uint32_t>(stream.Size());
    Bytes bytes(4 + stream.Size());
    bytes[0] = uint8_t(size >> 24);
    bytes[1] = uint8_t(size >> 16);
    bytes[2] = uint8_t(size >> 8);
    bytes[3] = uint8_t(size);
    std::memcpy(bytes.data() + 4, stream.Data(), stream.Size());
    return bytes;
}

// The classroom server: the engine on every connection; its listeners run
// on the server's one I/O thread.
class ClassServer
{
public:
    typedef boost::function<void(const YMPProtocolPtr&, const YMPMessagePtr&)> Listener;

    typedef boost::function<void(const YMPProtocolPtr&)> Validated;

    explicit ClassServer(const Listener& listener, const Validated& hook = Validated())
        : m_server(boost::make_shared<YMPTCPServer>(0, "127.0.0.1"))
    {
        m_server->ConnectNewConnection([this, listener, hook](boost::shared_ptr<YMPConnection> connection,
                                                              const boost::system::error_code& error) {
            if (error)
                return;
            YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
            protocol->ConnectValidated(
                [listener, hook](YMPProtocolPtr validated, const boost::system::error_code& code,
                                 mobileprotocol::DEVICE_TYPE) {
                    if (code)
                        return;
                    if (hook)
                        hook(validated);
                    for (uint8_t id : {YMP_PROTOCOL_VOTE, YMP_PROTOCOL_TABLET})
                        validated->ConnectMessageReceived(
                            id, [listener](YMPProtocolPtr from, YMPMessagePtr message) { listener(from, message); });
                });
            std::lock_guard<std::mutex> guard(m_lock);
            m_protocols.push_back(protocol);
            protocol->Start();
        });
        boost::system::error_code error;
        m_started = m_server->Start(error);
    }
    ~ClassServer()
    {
        boost::system::error_code error;
        m_server->Stop(error);
        std::lock_guard<std::mutex> guard(m_lock);
        for (const YMPProtocolPtr& protocol : m_protocols)
            protocol->Close();
    }
    bool Started() const { return m_started; }
    std::string Port() const { return std::to_string(m_server->GetPort()); }

private:
    boost::shared_ptr<YMPTCPServer> m_server;
    std::mutex m_lock;
    std::vector<YMPProtocolPtr> m_protocols;
    bool m_started = false;
};

// Device clients offering management, vote and tablet, as an iPad.
class Students
{
public:
    typedef boost::function<void(int, const YMPMessagePtr&)> Listener;

    Students(int count, const std::string& port, const Listener& listener) : m_slots(count)
    {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
        {
            Slot& slot = m_slots[i];
            slot.client = boost::make_shared<YMPTCPClient>();
            slot.client->Connect("127.0.0.1", port, [this, i, start, listener](boost::shared_ptr<YMPConnection> connection,
                                                                              const boost::system::error_code& error) {
                if (error || !connection)
                    return;
                YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
                protocol->AddProtocolHandler(boost::make_shared<YMPManagementProtocolHandler>(0));
                protocol->AddProtocolHandler(boost::make_shared<YMPVoteProtocolHandler>(0));
                protocol->AddProtocolHandler(boost::make_shared<YMPTabletProtocolHandler>(0));
                protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
                protocol->ConnectMessageReceived(
                    YMP_PROTOCOL_VOTE, [i, listener](YMPProtocolPtr, YMPMessagePtr message) { listener(i, message); });
                protocol->ConnectValidated([this, i, start](YMPProtocolPtr, const boost::system::error_code& code,
                                                            mobileprotocol::DEVICE_TYPE) {
                    std::lock_guard<std::mutex> guard(m_lock);
                    if (!code)
                    {
                        ++m_validated;
                        m_slowest = std::max(m_slowest, Clock::now() - start);
                    }
                    m_changed.notify_all();
                });
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_slots[i].protocol = protocol;
                }
                protocol->Start();
            });
        }
        std::unique_lock<std::mutex> guard(m_lock);
        m_ready = m_changed.wait_for(guard, kWait, [&] { return m_validated == count; });
    }
    ~Students()
    {
        for (Slot& slot : m_slots)
            if (slot.protocol)
                slot.protocol->Close();
    }
    bool Ready() const { return m_ready; }
    // From the first Connect to the last validation.
    Clock::duration Slowest() const { return m_slowest; }
    const YMPProtocolPtr& Protocol(int i) { return m_slots[i].protocol; }

private:
    struct Slot
    {
        boost::shared_ptr<YMPTCPClient> client;
        YMPProtocolPtr protocol;
    };
    std::vector<Slot> m_slots;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_validated = 0;
    Clock::duration m_slowest{};
    bool m_ready = false;
};

// Times of one round: when each student sent and when its answer came.
class Round
{
public:
    explicit Round(int count) : m_sent(count), m_answered(count) {}
    void Sent(int i) { m_sent[i] = Clock::now(); }
    void Answered(int i)
    {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> guard(m_lock);
        m_answered[i] = now;
        if (++m_answers == static_cast<int>(m_answered.size()))
            m_changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_answers = 0;
    }
    // Adds the round trips of a complete round; false when answers are missing.
    bool Collect(std::vector<double>* samples)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!m_changed.wait_for(guard, kWait, [&] { return m_answers == static_cast<int>(m_answered.size()); }))
            return false;
        for (size_t i = 0; i < m_sent.size(); ++i)
            samples->push_back(Micros(m_answered[i] - m_sent[i]));
        return true;
    }

private:
    std::vector<Clock::time_point> m_sent;
    std::vector<Clock::time_point> m_answered;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_answers = 0;
};

bool ReadAll(int fd, uint8_t* data, size_t size)
{
    for (size_t done = 0; done < size;)
    {
        const ssize_t got = ::recv(fd, data + done, size - done, 0);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool WriteAll(int fd, const Bytes& bytes)
{
    for (size_t done = 0; done < bytes.size();)
    {
        const ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

// The reference: plain loopback sockets, a server thread polling them all
// that answers each framed request with the framed answer.
class PlainPingPong
{
public:
    PlainPingPong(int count, const Bytes& request, const Bytes& answer) : m_request(request)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener, count) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            ::close(listener);
            return;
        }
        const int one = 1;
        for (int i = 0; i < count; ++i)
        {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            {
                ::close(fd);
                break;
            }
            m_clients.push_back(fd);
            const int accepted = ::accept(listener, nullptr, nullptr);
            ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            m_served.push_back(accepted);
        }
        ::close(listener);
        const size_t requestSize = request.size();
        m_server = std::thread([this, requestSize, answer] {
            std::vector<pollfd> fds;
            for (int fd : m_served)
                fds.push_back(pollfd{fd, POLLIN, 0});
            Bytes buffer(requestSize);
            while (!m_stop)
            {
                if (::poll(fds.data(), fds.size(), 50) <= 0)
                    continue;
                for (pollfd& entry : fds)
                    if ((entry.revents & POLLIN) != 0 &&
                        (!ReadAll(entry.fd, buffer.data(), buffer.size()) || !WriteAll(entry.fd, answer)))
                        return;
            }
        });
    }
    ~PlainPingPong()
    {
        m_stop = true;
        if (m_server.joinable())
            m_server.join();
        for (int fd : m_clients)
            ::close(fd);
        for (int fd : m_served)
            ::close(fd);
    }
    bool Ready() const { return m_clients.size() == static_cast<size_t>(kStudents); }

    // Every client sends, then each answer is timed as it comes.
    bool Round(std::vector<double>* samples, size_t answerSize)
    {
        std::vector<Clock::time_point> sent(m_clients.size());
        for (size_t i = 0; i < m_clients.size(); ++i)
        {
            sent[i] = Clock::now();
            if (!WriteAll(m_clients[i], m_request))
                return false;
        }
        std::vector<pollfd> fds;
        for (int fd : m_clients)
            fds.push_back(pollfd{fd, POLLIN, 0});
        Bytes buffer(answerSize);
        size_t left = fds.size();
        const auto end = Clock::now() + kWait;
        while (left > 0 && Clock::now() < end)
        {
            if (::poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            const auto now = Clock::now();
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                {
                    if (!ReadAll(fds[i].fd, buffer.data(), buffer.size()))
                        return false;
                    samples->push_back(Micros(now - sent[i]));
                    fds[i].fd = -1;
                    --left;
                }
        }
        return left == 0;
    }

private:
    Bytes m_request;
    std::vector<int> m_clients;
    std::vector<int> m_served;
    std::atomic<bool> m_stop{false};
    std::thread m_server;
};

void QuietLog()
{
    static const bool set = [] {
        YMPServiceFactory().SetLogFunction([](const char*) {});
        return true;
    }();
    (void)set;
}

void BM_ClassSession(benchmark::State& state)
{
    QuietLog();
    Round round(kStudents);
    ClassServer server([](const YMPProtocolPtr& from, const YMPMessagePtr& message) {
        if (message->GetMessageType() == YMP_MSG_VOTE_VOTER_DATA)
            from->Send(YMP_PROTOCOL_VOTE, Feedback());
    });
    if (!server.Started())
    {
        state.SkipWithError("the server did not start");
        return;
    }
    Students students(kStudents, server.Port(), [&round](int i, const YMPMessagePtr&) { round.Answered(i); });
    const Bytes request = Framed(VoteResponse(1), YMP_PROTOCOL_VOTE);
    const Bytes answer = Framed(Feedback(), YMP_PROTOCOL_VOTE);
    PlainPingPong plain(kStudents, request, answer);
    if (!students.Ready() || !plain.Ready())
    {
        state.SkipWithError("not every student connected");
        return;
    }
    std::vector<double> engine, reference;
    for (auto _ : state)
    {
        for (int r = 0; r < kRounds; ++r)
        {
            round.Reset();
            for (int i = 0; i < kStudents; ++i)
            {
                round.Sent(i);
                if (!students.Protocol(i)->Send(YMP_PROTOCOL_VOTE, VoteResponse(static_cast<int16_t>(r))))
                {
                    state.SkipWithError("a vote response was refused");
                    return;
                }
            }
            if (!round.Collect(&engine) || !plain.Round(&reference, answer.size()))
            {
                state.SkipWithError("a round did not complete");
                return;
            }
        }
    }
    state.counters["handshakes_ms"] = Micros(students.Slowest()) / 1000;
    state.counters["rtt_median_us"] = Percentile(engine, 0.5);
    state.counters["rtt_p99_us"] = Percentile(engine, 0.99);
    state.counters["plain_median_us"] = Percentile(reference, 0.5);
    state.counters["plain_p99_us"] = Percentile(reference, 0.99);
    // Engine median over plain median; the goal is at most 3.
    state.counters["ratio"] = Percentile(engine, 0.5) / Percentile(reference, 0.5);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// The vote layer of a host: a core with the vote device system in a
// temporary HOME and installation holding the staged string tables.
class VoteWorld
{
public:
    VoteWorld()
    {
        char pattern[] = "/tmp/yorel-benchvotes-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_dir = pattern;
        ::mkdir((m_dir + "/home").c_str(), 0700);
        ::mkdir((m_dir + "/app").c_str(), 0755);
        ::mkdir((m_dir + "/app/resources").c_str(), 0755);
        if (DIR* staged = ::opendir(YOREL_STAGE_DIR "/resources"))
        {
            while (struct dirent* entry = ::readdir(staged))
            {
                const std::string file = entry->d_name;
                if (file != "." && file != "..")
                    ::symlink((YOREL_STAGE_DIR "/resources/" + file).c_str(),
                              (m_dir + "/app/resources/" + file).c_str());
            }
            ::closedir(staged);
        }
        ::setenv("HOME", (m_dir + "/home").c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", (m_dir + "/app").c_str(), 1);
        m_pCore = CreateCore(1);
        m_pRoot = m_pCore->GetRoot();
        if (!YDKBindCoreServices(m_pRoot, nullptr))
            return;
        m_pModule = new YVDPollModule(m_pRoot);
        m_bReady = m_pModule->Initialize();
        m_pCore->StartServices();
        if (m_bReady)
            g_pYVDDeviceManager->Start();
        factory.Attach(new YVDDeviceFactoryImpl());
    }
    ~VoteWorld()
    {
        factory.Release();
        if (m_pCore != nullptr)
        {
            m_pCore->StopServices();
            if (m_pModule != nullptr)
            {
                m_pModule->Shutdown();
                m_pModule->Release();
            }
            m_pCore->UnloadAllModules();
            YDKReleaseCoreServices();
            m_pRoot->Release();
            m_pCore->Release();
        }
        if (!m_dir.empty())
            ::nftw(m_dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    bool Ready() const { return m_bReady; }

    YDKPtr<YVDDeviceFactory> factory;

private:
    std::string m_dir;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YVDPollModule* m_pModule = nullptr;
    bool m_bReady = false;
};

// The vote layer's listener: each response's delay from the device's send,
// which the device wrote into the answer's time field as microseconds since
// the origin.
class Arrivals final : public votetest::HostedListener
{
public:
    explicit Arrivals(Clock::time_point origin) : m_origin(origin) {}
    ~Arrivals() override { StopAll(); }
    void Add(YOSEventSource* source)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Listen(source);
    }
    void OnEvent(YOSEvent* event) override
    {
        const auto now = Clock::now();
        if (YOSEventCode(event->GetCode()) != YVD_CODE_RESPONSE)
            return;
        YVDResponse* response = YVDEventResponse(event->GetData());
        if (response == nullptr)
            return;
        const auto sent = m_origin + std::chrono::microseconds(static_cast<uint32_t>(response->GetValue()));
        std::lock_guard<std::mutex> guard(m_lock);
        m_delays.push_back(Micros(now - sent));
        m_changed.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kWait, [&] { return m_delays.size() >= count; });
    }
    std::vector<double> Delays()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_delays;
    }

private:
    Clock::time_point m_origin;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<double> m_delays;
};

void BM_ClassVotes(benchmark::State& state)
{
    QuietLog();
    VoteWorld world;
    if (!world.Ready())
    {
        state.SkipWithError("the vote device system did not start");
        return;
    }
    const auto origin = Clock::now();
    std::recursive_mutex voterLock;
    YNDVoterStore store(voterLock);
    Arrivals arrivals(origin);
    std::mutex devicesLock;
    std::vector<YNDVoteDeviceImplPtr> devices;
    int32_t nextStudent = 0;
    {
        // The reference: ClassSession's vote response answered with feedback.
        Round round(kStudents);
        ClassServer plain([](const YMPProtocolPtr& from, const YMPMessagePtr& message) {
            if (message->GetMessageType() == YMP_MSG_VOTE_VOTER_DATA)
                from->Send(YMP_PROTOCOL_VOTE, Feedback());
        });
        // The classroom: each validated connection becomes a vote device.
        ClassServer classroom([](const YMPProtocolPtr&, const YMPMessagePtr&) {},
                              [&](const YMPProtocolPtr& protocol) {
                                  std::lock_guard<std::mutex> guard(devicesLock);
                                  YNDVoteDeviceImplPtr device =
                                      YNDVoteDeviceImpl::Create(++nextStudent, protocol, &store, world.factory.Get());
                                  if (!device)
                                      return;
                                  arrivals.Add(votetest::SourceOf(device->GetDevice()));
                                  devices.push_back(device);
                              });
        if (!plain.Started() || !classroom.Started())
        {
            state.SkipWithError("a server did not start");
            return;
        }
        std::atomic<int> started{0};
        Students reference(kStudents, plain.Port(), [&round](int i, const YMPMessagePtr&) { round.Answered(i); });
        Students voters(kStudents, classroom.Port(), [&started](int, const YMPMessagePtr& message) {
            if (message->GetMessageType() == YMP_MSG_VOTE_START_ASSESSMENT)
                ++started;
        });
        auto allDevices = [&] {
            std::lock_guard<std::mutex> guard(devicesLock);
            return devices.size() == size_t(kStudents);
        };
        for (auto end = Clock::now() + kWait; !allDevices() && Clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!reference.Ready() || !voters.Ready() || !allDevices())
        {
            state.SkipWithError("not every student connected");
            return;
        }
        YDKPtr<YVDAssessment> assessment;
        YVDNewAssessment(&assessment);
        assessment->SetOptions(0x20000);
        for (int q = 1; q <= kRounds; ++q)
        {
            YDKPtr<YVDQuestion> question;
            YVDNewQuestion(&question);
            question->SetType(YVD_QUESTION_TWO_KEY_1);
            question->SetID(static_cast<uint32_t>(q));
            assessment->AddQuestion(question);
        }
        {
            std::lock_guard<std::mutex> guard(devicesLock);
            for (const YNDVoteDeviceImplPtr& device : devices)
                device->GetDevice()->StartAssessment(assessment);
        }
        for (auto end = Clock::now() + kWait; started.load() < kStudents && Clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (started.load() < kStudents)
        {
            state.SkipWithError("the assessment did not start everywhere");
            return;
        }
        std::vector<double> engine;
        size_t expected = 0;
        for (auto _ : state)
        {
            for (int r = 0; r < kRounds; ++r)
            {
                round.Reset();
                for (int i = 0; i < kStudents; ++i)
                {
                    round.Sent(i);
                    reference.Protocol(i)->Send(YMP_PROTOCOL_VOTE, VoteResponse(static_cast<int16_t>(r)));
                }
                if (!round.Collect(&engine))
                {
                    state.SkipWithError("a reference round did not complete");
                    return;
                }
                auto answer = boost::make_shared<YMPVoteResponseList>(1, boost::make_shared<YMPVoteResponseElement>(1));
                for (int i = 0; i < kStudents; ++i)
                {
                    const auto at = static_cast<uint32_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin).count());
                    voters.Protocol(i)->Send(YMP_PROTOCOL_VOTE,
                                             boost::make_shared<YMPVoteVoterDataV2>(int16_t(r + 1), answer, at));
                }
                expected += kStudents;
                if (!arrivals.WaitFor(expected))
                    break;
            }
        }
        const std::vector<double> delays = arrivals.Delays();
        state.counters["vote_median_us"] = Percentile(delays, 0.5);
        state.counters["vote_p99_us"] = Percentile(delays, 0.99);
        state.counters["rtt_median_us"] = Percentile(engine, 0.5);
        // Vote-layer delivery median over the engine's round-trip median;
        // the goal is at most 2, with a p99 of at most 5 ms.
        state.counters["ratio"] = Percentile(delays, 0.5) / Percentile(engine, 0.5);
        state.counters["lost"] = static_cast<double>(expected - std::min(expected, delays.size()));
        arrivals.StopAll();
        std::lock_guard<std::mutex> guard(devicesLock);
        for (const YNDVoteDeviceImplPtr& device : devices)
            device->Disconnect();
    }
    devices.clear();
}

// CPU time of a thread, in seconds.
double ThreadSeconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

void BM_MouseLoad(benchmark::State& state)
{
    QuietLog();
    // Sent at [client][sequence]; the server's listener reads it back.
    std::vector<std::vector<Clock::time_point>> sent(kMouseClients,
                                                     std::vector<Clock::time_point>(kMouseRate * kMouseSeconds));
    std::mutex lock;
    std::condition_variable changed;
    std::vector<double> delays;
    delays.reserve(kMouseTotal);
    size_t received = 0;
    std::atomic<bool> haveClock{false};
    clockid_t ioClock{};
    ClassServer server([&](const YMPProtocolPtr&, const YMPMessagePtr& message) {
        const auto now = Clock::now();
        if (!haveClock.load())
        {
            // The listener runs on the server's I/O thread.
            ::pthread_getcpuclockid(::pthread_self(), &ioClock);
            haveClock = true;
        }
        int32_t client = 0, sequence = 0;
        dynamic_cast<YMPTabletMouseMsg&>(*message).GetPosition(client, sequence);
        std::lock_guard<std::mutex> guard(lock);
        if (client >= 0 && client < kMouseClients && sequence >= 0 && sequence < kMouseRate * kMouseSeconds)
            delays.push_back(Micros(now - sent[client][sequence]));
        if (++received == kMouseTotal)
            changed.notify_all();
    });
    if (!server.Started())
    {
        state.SkipWithError("the server did not start");
        return;
    }
    Students students(kMouseClients, server.Port(), [](int, const YMPMessagePtr&) {});
    if (!students.Ready())
    {
        state.SkipWithError("not every client connected");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        double cpuStart = -1;
        Clock::time_point measured;
        for (int tick = 0; tick < kMouseRate * kMouseSeconds; ++tick)
        {
            std::this_thread::sleep_until(start + tick * std::chrono::microseconds(1000000 / kMouseRate));
            for (int i = 0; i < kMouseClients; ++i)
            {
                sent[i][tick] = Clock::now();
                students.Protocol(i)->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletMouseMsg>(1, 0, i, tick));
            }
            if (cpuStart < 0 && haveClock.load())
            {
                cpuStart = ThreadSeconds(ioClock);
                measured = Clock::now();
            }
        }
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, kWait, [&] { return received >= kMouseTotal; });
        if (haveClock.load() && cpuStart >= 0)
        {
            cpu = ThreadSeconds(ioClock) - cpuStart;
            wall = std::chrono::duration<double>(Clock::now() - measured).count();
        }
    }
    std::lock_guard<std::mutex> guard(lock);
    state.counters["handshakes_ms"] = Micros(students.Slowest()) / 1000;
    state.counters["lost"] = static_cast<double>(kMouseTotal - delays.size());
    state.counters["delivery_median_us"] = Percentile(delays, 0.5);
    state.counters["delivery_p99_us"] = Percentile(delays, 0.99);
    // Share of one core the server's I/O thread used; the goal is below 0.5.
    state.counters["io_thread_core"] = wall > 0 ? cpu / wall : -1;
}
} // namespace

BENCHMARK(BM_ClassSession)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassVotes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
