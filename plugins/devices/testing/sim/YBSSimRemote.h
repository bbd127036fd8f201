// Simulated remote devices behind a hub: a wireless pen and a wireless
// tablet that answer the host's remote packets ([group, command, L,
// payload]) as the devices do and make the packets of strokes, pad buttons
// and status. They plug into the virtual hub as a device's responder, or
// into a RemoteEnd: the far end of a socketpair that carries the packets
// with no hub between (for the protocols' own tests).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ybstest
{
typedef std::vector<uint8_t> Packet;

// [group, command, L, payload]; `Wire` pads a host packet to four bytes.
Packet MakeRemotePacket(uint8_t group, uint8_t command, const std::vector<uint8_t>& payload);

// What both devices share: identity, firmware entries, the device
// information reply and a log of what the host sent.
class SimRemote
{
public:
    struct Firmware
    {
        uint8_t major;
        uint8_t minor;
        uint16_t build;
    };
    SimRemote(uint32_t product, uint32_t deviceId) : m_product(product), m_deviceId(deviceId) {}
    virtual ~SimRemote() = default;

    uint32_t Product() const { return m_product; }
    uint32_t DeviceId() const { return m_deviceId; }
    void SetFirmware(const std::vector<Firmware>& firmware);
    // The reply to [1, 0xC3]: low three product bytes, device id, run-mode
    // count byte, 8-byte entries.
    Packet DeviceInfo() const;
    // Answers to one host packet; also logs it.
    std::vector<Packet> Answer(const Packet& host);
    // Host packets seen, in order.
    std::vector<Packet> Received();
    // Host packets of this group and command.
    size_t CountReceived(uint8_t group, uint8_t command);

protected:
    virtual std::vector<Packet> _Answer(const Packet& host) = 0;

    std::mutex m_lock;
    const uint32_t m_product;
    const uint32_t m_deviceId;
    std::vector<Firmware> m_firmware;
    std::vector<Packet> m_received;
};

// A point of a stroke in the device's units (the pen: hundredths).
struct SimPoint
{
    int32_t x;
    int32_t y;
};

// Which pen-data packets a stroke loses: packet i (from 0) of the stroke's
// pen data when it answers true.
typedef std::function<bool(size_t)> SimLoss;

class SimPen final : public SimRemote
{
public:
    SimPen(uint32_t product, uint32_t deviceId) : SimRemote(product, deviceId) {}

    // Status of the acknowledgement of mode requests (0 accepts).
    void SetModeStatus(uint8_t status) { m_modeStatus = status; }
    void SetVersion(uint8_t major, uint8_t minor);

    // A stroke of pen byte `pen`: a pen report with the tip at the first
    // point, one pen-data packet per further point (sequence from 1,
    // carrying up to `deltas` deltas to the points before it), and a
    // report without the tip at the last point. Lost packets are left out.
    std::vector<Packet> Stroke(uint8_t pen, const std::vector<SimPoint>& points, uint32_t deltas = 3,
                               const SimLoss& lose = nullptr);
    static Packet PenReport(uint8_t pen, uint8_t bits, SimPoint at);
    static Packet PenData(uint8_t pen, uint8_t sequence, SimPoint at, const std::vector<SimPoint>& deltas);
    static Packet Status(uint8_t b3, uint8_t b4, uint8_t b5);
    static Packet Acknowledgement(uint8_t request, uint8_t status, const std::vector<uint8_t>& extra = {});

private:
    std::vector<Packet> _Answer(const Packet& host) override;
    std::atomic<uint8_t> m_modeStatus{0};
    uint8_t m_version[2] = {1, 0};
};

class SimTablet final : public SimRemote
{
public:
    SimTablet(uint32_t product, uint32_t deviceId) : SimRemote(product, deviceId) {}

    void SetSize(uint16_t width, uint16_t height);
    // No version reply when not set.
    void SetVersion(uint8_t major, uint8_t minor);
    void SetNoVersion() { m_hasVersion = false; }
    // The acknowledgement code of tablet-number and teacher requests.
    void SetNumberStatus(uint8_t code) { m_numberStatus = code; }

    // A pen stroke in tablet units: a report with the tip, pen data per
    // further point (sequence from 0, as a report restarts it; up to
    // `deltas` deltas), a report without the tip.
    std::vector<Packet> Stroke(uint16_t pen, const std::vector<SimPoint>& points, uint32_t deltas = 1,
                               const SimLoss& lose = nullptr);
    static Packet PenReport(uint16_t pen, uint8_t bits, SimPoint at);
    static Packet PenData(uint16_t pen, uint8_t bits, uint8_t sequence, SimPoint at,
                          const std::vector<SimPoint>& deltas);
    // Pad button `button` (1 to 18) pressed or released: byte 4 is
    // 2 * button - 1.
    static Packet PadChange(uint32_t button, bool pressed);
    static Packet PadState(uint32_t button, bool pressed);
    static Packet Status(uint8_t b4);

private:
    std::vector<Packet> _Answer(const Packet& host) override;
    uint16_t m_size[2] = {4000, 3000};
    uint8_t m_version[2] = {2, 0};
    bool m_hasVersion = true;
    std::atomic<uint8_t> m_numberStatus{0};
};

// The far end of a socketpair as one remote device: a thread reads the
// host's packets and writes the device's answers; Send writes packets of
// the device's own accord.
class RemoteEnd
{
public:
    RemoteEnd(int fd, SimRemote* device);
    ~RemoteEnd();
    RemoteEnd(const RemoteEnd&) = delete;
    RemoteEnd& operator=(const RemoteEnd&) = delete;

    void Send(const Packet& packet);
    void Send(const std::vector<Packet>& packets);
    // Raw bytes, for packets that lie.
    void SendBytes(const std::vector<uint8_t>& bytes);
    // Ends the thread and closes the descriptor: the host's stream fails.
    void Close();

private:
    void _Run();

    int m_fd;
    SimRemote* m_device;
    std::mutex m_writeLock;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
} // namespace ybstest
