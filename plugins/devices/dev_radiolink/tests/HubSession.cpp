#include "HubSession.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "RadiolinkTestSupport.h"
#include "YBSHubProtocolImpl.h"
#include "YBSVirtualHub.h"

namespace ybstest
{
namespace
{
typedef std::chrono::steady_clock Clock;

constexpr uint32_t kSessionHub = 0x12345678;
constexpr uint32_t kFirstPen = 0xA1;
constexpr uint32_t kOldImage = 0x0000C101;
constexpr uint8_t kPenDataGroup = 0x10;
constexpr auto kWait = std::chrono::seconds(20);

const char* RecordName(uint32_t type)
{
    switch (type)
    {
    case HUB_RECORD_DEVICE_CONNECTED:
        return "DEVICE_CONNECTED";
    case HUB_RECORD_DEVICE_REMOVED:
        return "DEVICE_REMOVED";
    case HUB_RECORD_DATA:
        return "DATA";
    case HUB_RECORD_BIND_REQUEST:
        return "BIND_REQUEST";
    case HUB_RECORD_WIRED_UPGRADE_NEEDED:
        return "WIRED_UPGRADE_NEEDED";
    case HUB_RECORD_UPGRADE_BEGIN:
        return "UPGRADE_BEGIN";
    case HUB_RECORD_UPGRADE_STARTED:
        return "UPGRADE_STARTED";
    case HUB_RECORD_UPGRADE_FINISHED:
        return "UPGRADE_FINISHED";
    case HUB_RECORD_UPGRADE_PROGRESS:
        return "UPGRADE_PROGRESS";
    case HUB_RECORD_DEVICE_FAILED:
        return "DEVICE_FAILED";
    case HUB_RECORD_IO_LOST:
        return "IO_LOST";
    default:
        return "UNKNOWN";
    }
}

std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%0*x", digits, value);
    return text;
}

// The hub device's side: the protocol on one end of a socketpair, a clock
// that moves only when told, and the records read so far as text.
class HubDevice
{
public:
    HubDevice()
    {
        m_stream.Attach(new SocketIO(m_pair.TakeHost()));
        m_connection.Attach(new StreamConnection(m_stream));
        m_protocol.Attach(new YBSHubProtocolImpl(&m_clock));
        // Energies 40 10 30 20 50 and draw 32: channel 2.
        m_protocol->SetRandomSource([] { return 32u; });
    }
    ~HubDevice()
    {
        m_protocol->Shutdown();
        m_protocol.Release();
    }
    int TakeFar() { return m_pair.TakeFar(); }

    bool Setup(HubSessionResult* result)
    {
        uint32_t product = 0, device = 0;
        if (!m_protocol->Setup(m_connection, &product, &device, nullptr, nullptr))
        {
            result->error = "the set-up failed";
            return false;
        }
        result->lines.push_back("SETUP " + Hex(product, 8) + " " + Hex(device, 8));
        // Bind requests are reported once per 5 s, counted from the start.
        m_clock.Advance(5001);
        return true;
    }

    // Reads records until `done` holds, approving bind requests as a user
    // would; false (with the reason) when the deadline passes first.
    bool Pump(HubSessionResult* result, const std::function<bool()>& done, const char* waitingFor)
    {
        const auto end = Clock::now() + kWait;
        while (!done())
        {
            if (Clock::now() >= end)
            {
                result->error = std::string("no ") + waitingFor;
                return false;
            }
            if (!_Settle())
            {
                result->error = std::string("send thread never settled, waiting for ") + waitingFor;
                return false;
            }
            YBS_HUB_RECORD* record = nullptr;
            m_protocol->ReadEvent(&record);
            if (record == nullptr)
                continue;
            result->lines.push_back(RecordText(record));
            m_last = record->type;
            m_lastWords.clear();
            for (uint32_t i = 2; i < 7; ++i)
                m_lastWords.push_back(YBSGetRecordWord(record, i));
            if (record->type == HUB_RECORD_BIND_REQUEST)
                _Approve(record);
            m_protocol->FreeRecord(record);
        }
        return true;
    }
    // The record Pump read last.
    uint32_t Last() const { return m_last; }
    uint32_t LastWord(size_t index) const { return index < m_lastWords.size() ? m_lastWords[index] : 0; }

private:
    // A frame is read only while the send thread is parked: idle, or waiting
    // for an answer whose event a look after the last read found not set.
    // What the protocol does with a frame (a bind accept is sent only when
    // the transport is idle) then does not hang on the thread's timing.
    bool _Settle()
    {
        YBSMessageProcessor& processor = m_protocol->GetMessageProcessor();
        const uint64_t polls = m_clock.Polls();
        const auto end = Clock::now() + kWait;
        while (!processor.IsIdle() && !(m_clock.Waiting() && m_clock.Polls() >= polls + 2))
        {
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    void _Approve(const YBS_HUB_RECORD* request)
    {
        uint8_t approve[24] = {};
        YBSPutU32(approve, HUB_RECORD_BIND_APPROVE);
        YBSPutU32(approve + 4, sizeof(approve));
        YBSPutU32(approve + 16, YBSGetRecordWord(request, 4));
        YBSPutU32(approve + 20, YBSGetRecordWord(request, 5));
        m_protocol->Write(reinterpret_cast<const YBS_HUB_RECORD*>(approve));
    }

    ManualClock m_clock;
    SocketPair m_pair;
    YDKPtr<SocketIO> m_stream;
    YDKPtr<StreamConnection> m_connection;
    YDKPtr<YBSHubProtocolImpl> m_protocol;
    uint32_t m_last = 0;
    std::vector<uint32_t> m_lastWords;
};

// The host wrote the frame `identifier` of `group` to `address` and a hub
// frame followed it.
bool Answered(const std::vector<SessionEntry>& session, uint8_t group, uint8_t identifier, uint16_t address)
{
    for (size_t i = 0; i + 1 < session.size(); ++i)
    {
        const Frame& frame = session[i].frame;
        if (session[i].fromHost && GroupOf(frame) == group && IdentifierOf(frame) == identifier &&
            DestinationOf(frame) == address && !session[i + 1].fromHost)
            return true;
    }
    return false;
}
} // namespace

std::string RecordText(const YBS_HUB_RECORD* record)
{
    std::string text = RecordName(record->type);
    if (record->type == HUB_RECORD_DATA)
    {
        const uint32_t count = YBSGetRecordWord(record, 3);
        text += " " + Hex(YBSGetRecordWord(record, 2), 4) + " " + std::to_string(count) + " :";
        const uint8_t* bytes = YBSGetRecordBytes(record);
        for (uint32_t i = 0; i < count && YBS_HUB_RECORD_DATA_OFFSET + i < record->size; ++i)
            text += " " + Hex(bytes[i], 2);
        return text;
    }
    for (uint32_t i = 2; i < record->size / 4; ++i)
        text += " " + Hex(YBSGetRecordWord(record, i), 8);
    return text;
}

std::string FirmwareFileName()
{
    char name[64];
    std::snprintf(name, sizeof(name), "%02X_%04X_%02X_%08X_%08X_0.dat", (kSessionPenProduct >> 16) & 0xFF,
                  kSessionPenProduct & 0xFFFF, 0, kSessionImageVersion, 0xC0FFEE01);
    return name;
}

std::string FirmwareText()
{
    return HexText(Bytes(64 * kSessionImageBlocks));
}

HubSessionResult RunVirtualSession(uint32_t devices)
{
    HubSessionResult result;
    HubDevice host;
    VirtualHubConfig config;
    config.deviceId = kSessionHub;
    VirtualHub hub(host.TakeFar(), config);
    if (!host.Setup(&result))
        return result;

    for (uint32_t i = 0; i < devices; ++i)
    {
        const uint32_t id = kFirstPen + i;
        const bool last = i + 1 == devices;
        VirtualDevice pen;
        pen.product = kSessionPenProduct;
        pen.deviceId = id;
        pen.versions = {last ? kOldImage : kSessionImageVersion};
        hub.AddDevice(pen);
        auto bound = [&] { return hub.Device(id).address != 0; };
        // The first pen asks any hub and waits for the user; the others name this one.
        const uint32_t target = i == 0 ? 0xFFFFFFFF : kSessionHub;
        if (i == 0)
        {
            hub.RequestBind(id, target);
            if (!host.Pump(&result, [&] { return host.Last() == HUB_RECORD_BIND_REQUEST; }, "bind request"))
                return result;
        }
        // A busy transport leaves a request unanswered: the pen asks again.
        const auto end = Clock::now() + kWait;
        while (hub.RequestBindUntilBound(id, target))
        {
            const auto retry = Clock::now() + std::chrono::milliseconds(500);
            host.Pump(&result, [&] { return bound() || Clock::now() >= retry; }, "address");
            if (Clock::now() >= end)
            {
                result.error = "pen never bound";
                return result;
            }
        }
        const uint16_t address = hub.Device(id).address;
        if (!last)
        {
            if (!host.Pump(&result,
                           [&] { return host.Last() == HUB_RECORD_DEVICE_CONNECTED && host.LastWord(0) == address; },
                           "connection"))
                return result;
            hub.SendData(id, kPenDataGroup, 0x01, {static_cast<uint8_t>(i + 1), 0x20, 0x30});
            if (!host.Pump(&result, [&] { return host.Last() == HUB_RECORD_DATA; }, "data"))
                return result;
            continue;
        }
        if (!host.Pump(&result, [&] { return host.Last() == HUB_RECORD_UPGRADE_FINISHED; }, "upgrade") ||
            !host.Pump(&result,
                       [&] { return Answered(hub.Simulator().Session(), YBS_GROUP_BINDING, 0x4E, address); },
                       "unbind"))
            return result;
    }
    // The hub goes away: what it sent is still read, then the stream is lost.
    hub.Simulator().Fail();
    if (!host.Pump(&result, [&] { return host.Last() == HUB_RECORD_IO_LOST; }, "loss"))
        return result;
    result.session = hub.Simulator().Session();
    result.ok = true;
    return result;
}

HubSessionResult ReplaySession(const std::vector<SessionEntry>& session)
{
    HubSessionResult result;
    HubDevice host;
    HubSimulator simulator(host.TakeFar());
    std::vector<Frame> leading;
    for (HubSimulator::Step& step : HubSimulator::ReplaySteps(session, &leading))
        simulator.Expect(std::move(step));
    simulator.Send(leading);
    if (host.Setup(&result))
    {
        // Once the last recorded frame is out, the hub goes away.
        bool failed = false;
        result.ok = host.Pump(
            &result,
            [&] {
                if (!failed && simulator.Session().size() >= session.size())
                {
                    simulator.Fail();
                    failed = true;
                }
                return host.Last() == HUB_RECORD_IO_LOST;
            },
            "loss");
    }
    result.session = simulator.Session();
    result.mismatches = simulator.Mismatches();
    return result;
}
} // namespace ybstest
