// A simulated hub on the far end of a stream socketpair: a thread that
// reads the 128-byte frames the host writes and answers them from a script
// (expect this frame, answer with those, stay silent, fail), or from a
// responder function once the script is used up. Every frame in either
// direction is kept as the session, which saves to and replays from a byte
// fixture: one direction byte ('>' host to hub, '<' hub to host) and the
// 128 frame bytes per frame.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ybstest
{
typedef std::array<uint8_t, 128> Frame;

// A frame as a hub or remote device sends it: header with the PAN,
// destination and source, the packet and its checksum.
Frame MakeFrame(uint8_t group, uint8_t identifier, uint16_t source, uint16_t destination,
                const std::vector<uint8_t>& payload, uint16_t pan, bool pending = false, uint8_t sequence = 0);

// Equal in every byte but the sequence number, which depends on how many
// frames the process sent before.
bool SameFrame(const Frame& a, const Frame& b);
std::string FrameText(const Frame& frame);

struct SessionEntry
{
    bool fromHost;
    Frame frame;
};

class HubSimulator
{
public:
    struct Step
    {
        // Empty: any frame.
        std::function<bool(const Frame&)> expect;
        std::vector<Frame> answers;
        // Closes the simulator's end instead of answering.
        bool fail = false;
    };
    typedef std::function<std::vector<Frame>(const Frame&)> Responder;

    // Takes the descriptor and starts reading it.
    explicit HubSimulator(int fd);
    ~HubSimulator();
    HubSimulator(const HubSimulator&) = delete;
    HubSimulator& operator=(const HubSimulator&) = delete;

    void Expect(Step step);
    // Expect a frame equal to `frame` (sequence number aside) and answer.
    void ExpectFrame(const Frame& frame, std::vector<Frame> answers);
    // Answers frames that come when the script is used up; none: silence.
    void SetResponder(Responder responder);
    // Sends frames of its own accord.
    void Send(const std::vector<Frame>& frames);
    // Closes its end: the host's next read or write fails.
    void Fail();

    // Frames the host wrote, in order.
    std::vector<Frame> Written();
    // Waits until the host wrote at least `count` frames.
    bool WaitForWritten(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Frames that did not match the step expecting them.
    std::vector<std::string> Mismatches();
    size_t PendingSteps();
    std::vector<SessionEntry> Session();

    // Byte fixtures.
    static bool SaveSession(const std::string& path, const std::vector<SessionEntry>& session);
    static bool LoadSession(const std::string& path, std::vector<SessionEntry>* session);
    // A script that replays a session: each frame the host wrote becomes an
    // expected frame answered with the hub frames that followed it. Hub
    // frames before the first host frame go to `leading`.
    static std::vector<Step> ReplaySteps(const std::vector<SessionEntry>& session, std::vector<Frame>* leading);

private:
    void _Run();
    void _Handle(const Frame& frame);
    void _Write(const std::vector<Frame>& frames);
    void _Close();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::mutex m_writeLock;
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::deque<Step> m_steps;
    Responder m_responder;
    std::vector<Frame> m_written;
    std::vector<std::string> m_mismatches;
    std::vector<SessionEntry> m_session;
    std::thread m_thread;
};

// Answers like a hub whose devices are all in reach: a wake request with
// the device's poll report, a frame to a device with the hub's transmission
// status 0 when its identifier asks for one, and with the device's answer
// (same group, the identifier's low five bits, frame-pending set so the
// device counts as listening) when it asks for an answer; a request to the
// hub with a status 0.
HubSimulator::Responder DeviceResponder(uint16_t pan);
} // namespace ybstest
