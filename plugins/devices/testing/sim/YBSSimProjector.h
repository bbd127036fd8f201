// Simulated interactive projectors on a simulated USB device. A projector
// plays a script of reports into its IN endpoint, queued at once so that the
// host reads them back to back: steps separated by ';',
//   points X Y [X Y ...]    one point report (camera units); the count byte
//                           says how many pairs, only ten fit
//   hold N X Y [X Y ...]    N such reports
//   empty N                 N point reports without points
//   timeout                 the next read times out
//   resync                  the pen's status report asking for its commands
//                           again (byte 61 = 79); status 0 of any other value
//   raw B0 B1 ...           one report of these bytes (hexadecimal), the rest 0
// The touch projector also answers its host: camera values (exposure two
// bytes), its version once it has one, 69 tile blocks of its frame for a
// tile request; it keeps the screen shapes and contact reports it is sent.
// Plug `Device()` into a bus; removing it from the bus is pulling the cable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YBSSimBus.h"

namespace ybstest
{
class SimProjector
{
public:
    static constexpr uint8_t kIn = 0x81;
    static constexpr uint8_t kOut = 0x02;
    static constexpr size_t kReportSize = 64;

    virtual ~SimProjector() = default;
    SimProjector(const SimProjector&) = delete;
    SimProjector& operator=(const SimProjector&) = delete;

    const std::shared_ptr<SimDevice>& Device() const { return m_device; }
    // False, queueing nothing, for a script that does not parse.
    bool Play(const std::string& script);
    // One point report of the kind.
    std::vector<uint8_t> PointReport(const std::vector<std::pair<uint16_t, uint16_t>>& points) const;

protected:
    // Touch reports put the count at byte 3 and the points from byte 6; pen
    // reports at byte 2 and from byte 3.
    SimProjector(uint8_t bus, uint8_t address, uint16_t product, bool touch);

    std::shared_ptr<SimDevice> m_device;
    const bool m_touch;
};

class SimPenProjector final : public SimProjector
{
public:
    SimPenProjector(uint8_t bus, uint8_t address, uint16_t product = 0x0006);
    // The commands the host wrote, in order (byte 1 of each kind-4 report).
    std::vector<uint8_t> Commands();
};

class SimTouchProjector final : public SimProjector
{
public:
    // Without a version it does not answer the version query.
    SimTouchProjector(uint8_t bus, uint8_t address, bool hasVersion = true);
    ~SimTouchProjector() override;

    // The version it answers from now on, and a reply sent now.
    void SendVersion(uint8_t major, uint8_t minor, const std::string& build);
    // Camera values it answers (exposure is 16 bits).
    void SetValue(uint8_t command, uint16_t value);
    uint16_t Value(uint8_t command);
    // While false nothing is answered.
    void SetAnswering(bool answering);
    // Each of the next `replies` replies comes after `malformed` reports that
    // look like it but carry no reply mark.
    void MalformReplies(int replies, int malformed);
    // The tile request of the index (counted from the first, warm-ups too)
    // answered after the delay, on the simulator's thread, as a slow camera
    // answers; what comes after it waits its turn.
    void AnswerTileLate(size_t request, std::chrono::milliseconds delay);
    // The frame that tiles are cut from (752 x 480, row by row); a gradient
    // at first.
    void SetFrame(const std::vector<uint8_t>& pixels);
    // The camera: asked for the frame at the exposure and gain set now
    // whenever the host switches to tile blocks (before a frame's tiles), on
    // the simulator's thread without its lock, the switch answered once the
    // frame is there (none: the frame stays as set).
    typedef std::function<std::vector<uint8_t>(uint16_t exposure, uint16_t gain)> FrameSource;
    void SetFrameSource(FrameSource source);
    std::vector<uint8_t> Frame();
    // Told each contact report the host sends (whole), in order, on the
    // simulator's thread without its lock: a projector that is the system's
    // touch screen moves the pointer with them.
    typedef std::function<void(const std::vector<uint8_t>& report)> ContactHook;
    void SetContactHook(ContactHook hook);

    // What the host sent: screen shapes (four corners as i16 pairs),
    // contact reports (whole), tile requests (x, y) and every camera command
    // (bytes 0 to 4), in order.
    std::vector<std::vector<int16_t>> Shapes();
    std::vector<std::vector<uint8_t>> ContactReports();
    std::vector<std::pair<uint16_t, uint16_t>> TileRequests();
    std::vector<std::vector<uint8_t>> CameraCommands();

    static constexpr uint32_t kWidth = 752;
    static constexpr uint32_t kHeight = 480;

private:
    void _Answer();
    bool _Renders(const std::vector<uint8_t>& message) const;
    bool _IsLate(const std::vector<uint8_t>& message) const;
    static bool _IsContact(const std::vector<uint8_t>& message);
    void _Handle(const std::vector<uint8_t>& message, std::vector<uint8_t>* replies);
    void _Reply(const std::vector<uint8_t>& reply, std::vector<uint8_t>* replies);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::vector<uint8_t>> m_pending;
    bool m_stop = false;
    bool m_answering = true;
    bool m_hasVersion;
    uint8_t m_major = 1;
    uint8_t m_minor = 0;
    std::string m_build = "100";
    uint16_t m_values[8] = {};
    int m_malformReplies = 0;
    int m_malformed = 0;
    std::vector<uint8_t> m_frame;
    FrameSource m_source;
    ContactHook m_contactHook;
    std::vector<std::vector<int16_t>> m_shapes;
    std::vector<std::vector<uint8_t>> m_contacts;
    std::vector<std::pair<uint16_t, uint16_t>> m_tiles;
    size_t m_lateTile = SIZE_MAX;
    std::chrono::milliseconds m_lateDelay{0};
    std::vector<std::vector<uint8_t>> m_commands;
    std::thread m_answerer;
};
} // namespace ybstest
