// The wireless pen's protocol: set-up against a simulated pen on a
// socketpair, the pen report, pen data, status and acknowledgement tables
// through Dispatch, the requests' packets, and malformed packets dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "YBSKitTest.h"
#include "YBSRemoteReports.h"
#include "YBSSimRemote.h"
#include "YBSSocketConnection.h"
#include "YBSVardaProtocolImpl.h"
#include "YDKRegistryKey.h"
#include "YOSObject.h"

namespace
{
constexpr uint32_t kPenProduct = 0x020031;

using Report = ybstest::RemoteReport;

bool ReceivedHolds(ybstest::SimRemote& device, const ybstest::Packet& packet)
{
    for (const ybstest::Packet& seen : device.Received())
        if (seen == packet)
            return true;
    return false;
}
} // namespace

class VardaTest : public ybstest::KitTest
{
protected:
    void SetUp() override
    {
        ybstest::KitTest::SetUp();
        m_protocol.Attach(new YBSVardaProtocolImpl([this] { return m_option; }));
    }
    void TearDown() override
    {
        m_end.reset();
        m_protocol.Release();
        m_connection.Release();
        ybstest::KitTest::TearDown();
    }
    // The pen on the far end of a socketpair.
    void Plug()
    {
        ybstest::SocketPair pair;
        YDKPtr<ybstest::SocketIO> stream;
        stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(stream));
        m_end = std::make_unique<ybstest::RemoteEnd>(pair.TakeFar(), &m_pen);
    }
    // Every report one packet gives, the queued ones included.
    std::vector<Report> Reports(const std::vector<uint8_t>& bytes)
    {
        return ybstest::DispatchReports(m_protocol.Get(), bytes);
    }
    // A pen report of pen byte 1: bits, x and y in hundredths.
    static std::vector<uint8_t> PenReport(uint8_t pen, uint8_t bits, int16_t x, int16_t y)
    {
        return ybstest::SimPen::PenReport(pen, bits, ybstest::SimPoint{x, y});
    }

    bool m_option = true;
    ybstest::SimPen m_pen{kPenProduct, 0xA1};
    YDKPtr<YBSVardaProtocolImpl> m_protocol;
    YDKPtr<ybstest::StreamConnection> m_connection;
    std::unique_ptr<ybstest::RemoteEnd> m_end;
};

TEST_F(VardaTest, SetupIdentifiesThePenAndPutsItInMode1)
{
    m_pen.SetFirmware({{1, 4, 0x4123}, {2, 0, 7}});
    Plug();
    uint32_t product = 0, device = 0;
    YDKPtr<YOSList> firmware;
    ASSERT_TRUE(m_protocol->Setup(m_connection, &product, &device, &firmware));
    EXPECT_EQ(0x01020031u, product);
    EXPECT_EQ(0xA1u, device);
    ASSERT_FALSE(firmware.IsNull());
    ASSERT_EQ(2u, firmware->GetCount());
    YOSInterface* first = nullptr;
    ASSERT_TRUE(firmware->GetHead(&first));
    // The list keeps its reference.
    YOSData* record = static_cast<YOSData*>(first);
    YHD_FIRMWARE_VERSION version = {};
    ASSERT_EQ(sizeof(version), record->GetSize());
    std::memcpy(&version, record->GetData(), sizeof(version));
    EXPECT_EQ(1u, version.major);
    EXPECT_EQ(4u, version.minor);
    EXPECT_EQ(0x0123u, version.build);
    EXPECT_EQ(0u, version.fourth);
    EXPECT_EQ(1, m_protocol->GetMode());
    EXPECT_EQ((std::vector<ybstest::Packet>{{1, 0xC3, 0}, {2, 0x81, 1, 1}}), m_pen.Received());
    EXPECT_EQ(1u, m_log.Count(L"1 Varda Setup Complete"));
    EXPECT_EQ(0u, m_log.Count(L"alternate filter"));

    // The control interface is the same object.
    YDKPtr<YCSVarda> varda;
    ASSERT_TRUE(m_protocol->QueryInterface(IID_YCSVarda, varda.Receive()));
    EXPECT_EQ(static_cast<YCSVarda*>(m_protocol.Get()), varda.Get());
}

TEST_F(VardaTest, AnAlternateFilterInTheGlobalRegistryIsLoadedDuringSetup)
{
    ASSERT_TRUE(YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YCS").SetUInt(L"AlternateFilter", 1));
    Plug();
    uint32_t product = 0, device = 0;
    YDKPtr<YOSList> firmware;
    ASSERT_TRUE(m_protocol->Setup(m_connection, &product, &device, &firmware));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_pen.CountReceived(2, 0x90) == 1; }));
    EXPECT_EQ((std::vector<ybstest::Packet>{{1, 0xC3, 0}, {2, 0x81, 1, 1}, {2, 0x90, 0}}), m_pen.Received());
    EXPECT_EQ(1u, m_log.Count(L"1 Loading alternate filter for DSP pen tracking app"));
    // No entries: an empty firmware list.
    ASSERT_FALSE(firmware.IsNull());
    EXPECT_EQ(0u, firmware->GetCount());
}

TEST_F(VardaTest, APenThatRefusesMode1FailsTheSetup)
{
    m_pen.SetModeStatus(1);
    Plug();
    uint32_t product = 0, device = 0;
    YDKPtr<YOSList> firmware;
    EXPECT_FALSE(m_protocol->Setup(m_connection, &product, &device, &firmware));
    EXPECT_EQ(1u, m_log.Count(L"2 Varda Setup Failed"));
    // Closed: the next read reports the pen gone.
    uint32_t index = 7, value = 0;
    YOSPOINT point{0, 0};
    EXPECT_EQ(YBS_REPORT_DISCONNECTED, m_protocol->ReadEvent(&index, &value, &point));
    EXPECT_EQ(0u, index);
}

TEST_F(VardaTest, PenReports)
{
    // S = 0 for a pen never down: nothing, and pen data after it nothing.
    EXPECT_TRUE(Reports(PenReport(1, 0, 100, 200)).empty());
    EXPECT_TRUE(Reports(ybstest::SimPen::PenData(1, 1, {100, 200}, {})).empty());
    // Down, then a lift: move at the same point with the old bits, then up
    // with the new ones.
    EXPECT_EQ((std::vector<Report>{{256, 2, 2, 1.0f, 2.0f}}), Reports(PenReport(1, 1, 100, 200)));
    EXPECT_EQ((std::vector<Report>{{258, 2, 2, 1.5f, -2.5f}, {257, 2, 0, 1.5f, -2.5f}}),
              Reports(PenReport(1, 0, 150, -250)));
    // Pen bytes and their buttons.
    EXPECT_EQ((std::vector<Report>{{256, 1, 12, 0.0f, 0.0f}}), Reports(PenReport(0x81, 6, 0, 0)));
    EXPECT_EQ((std::vector<Report>{{256, 5, 2, 0.0f, 0.0f}}), Reports(PenReport(2, 7, 0, 0)));
    EXPECT_EQ((std::vector<Report>{{256, 10, 0, 0.0f, 0.0f}}), Reports(PenReport(0x40, 2, 0, 0)));
    EXPECT_EQ((std::vector<Report>{{256, 0, 2, 0.0f, 0.0f}}), Reports(PenReport(0x80, 1, 0, 0)));
}

TEST_F(VardaTest, PenDataRebuildsLostPoints)
{
    ASSERT_EQ(1u, Reports(PenReport(1, 1, 0, 0)).size());
    // Expected 1, packet 4 with three deltas: three points rebuilt.
    EXPECT_EQ((std::vector<Report>{{258, 2, 2, 0.1f, 0.0f}, {258, 2, 2, 0.2f, 0.0f}, {258, 2, 2, 0.3f, 0.0f},
                                   {258, 2, 2, 0.4f, 0.0f}}),
              Reports(ybstest::SimPen::PenData(1, 4, {40, 0}, {{10, 0}, {10, 0}, {10, 0}})));
    EXPECT_EQ(0u, m_log.Count(L"PenData packets lost"));
    // Expected 5, packet 8 with two deltas: the loss logged, two points
    // rebuilt, the oldest first, then the second, then the packet's own.
    EXPECT_EQ((std::vector<Report>{{258, 2, 2, 0.6f, -0.05f}, {258, 2, 2, 0.7f, 0.0f}, {258, 2, 2, 0.8f, 0.0f}}),
              Reports(ybstest::SimPen::PenData(1, 8, {80, 0}, {{10, 0}, {10, 5}})));
    EXPECT_EQ(1u, m_log.Count(L"2 3 PenData packets lost, only 2 delta points"));
    // In sequence: the packet's own point only.
    EXPECT_EQ((std::vector<Report>{{258, 2, 2, 0.9f, 0.0f}}),
              Reports(ybstest::SimPen::PenData(1, 9, {90, 0}, {{10, 0}})));
    // Far outside the window: restarted, nothing rebuilt.
    EXPECT_EQ((std::vector<Report>{{258, 2, 2, 1.0f, 0.0f}}),
              Reports(ybstest::SimPen::PenData(1, 30, {100, 0}, {{10, 0}, {10, 0}})));
    // Expected 31, packet 0: one missed.
    EXPECT_EQ((std::vector<Report>{{258, 2, 2, 1.1f, 0.0f}, {258, 2, 2, 1.2f, 0.0f}}),
              Reports(ybstest::SimPen::PenData(1, 0, {120, 0}, {{10, 0}, {10, 0}})));
}

TEST_F(VardaTest, StatusRepliesGiveButtonsAndTheStatusWord)
{
    // No pen active: the button code itself.
    EXPECT_TRUE(Reports(ybstest::SimPen::Status(0, 0x02, 0)).empty());
    EXPECT_EQ((std::vector<Report>{{512, 0x40002, 0, 0, 0}}), Reports(ybstest::SimPen::Status(0, 0, 0)));
    EXPECT_EQ(0x1 | 0x10, m_protocol->GetStatus());
    // A pen active and the option on: the side button is button 0.
    ASSERT_EQ(1u, Reports(PenReport(1, 1, 0, 0)).size());
    EXPECT_TRUE(Reports(ybstest::SimPen::Status(0, 0x02, 0)).empty());
    EXPECT_EQ((std::vector<Report>{{512, 0, 0, 0, 0}}), Reports(ybstest::SimPen::Status(0x43, 0x01, 0x08)));
    EXPECT_EQ(0x8 | 0x20 | 0x100 | 0x40000, m_protocol->GetStatus());
    // The option off keeps the code.
    m_option = false;
    EXPECT_TRUE(Reports(ybstest::SimPen::Status(0, 0x05, 0x08)).empty());
    EXPECT_EQ((std::vector<Report>{{512, 0x40003, 0, 0, 0}}), Reports(ybstest::SimPen::Status(0, 0x01, 0x08)));
    // Both button bytes 0xFF: no button, and the word kept.
    EXPECT_TRUE(Reports(ybstest::SimPen::Status(0, 0xFF, 0xFF)).empty());
    EXPECT_TRUE(Reports(ybstest::SimPen::Status(0, 0x01, 0x0C)).empty());
    EXPECT_EQ((std::vector<Report>{{512, 1, 0, 0, 0}}), Reports(ybstest::SimPen::Status(0, 0x01, 0x08)));
}

TEST_F(VardaTest, RequestsWriteTheirPackets)
{
    Plug();
    YDKPtr<YOSIO> io;
    ASSERT_TRUE(m_connection->GetIO(&io));
    m_protocol->AttachStream(io);
    const uint8_t command[] = {0x51, 9, 8};
    EXPECT_TRUE(m_protocol->SendCommand(command, 0));
    EXPECT_TRUE(m_protocol->SendCommand(command, 2));
    std::vector<uint8_t> big(114, 1);
    EXPECT_FALSE(m_protocol->SendCommand(big.data(), 113));
    EXPECT_TRUE(m_protocol->SendCommand(big.data(), 112));
    EXPECT_FALSE(m_protocol->SetMode(2));
    EXPECT_TRUE(m_protocol->SetOption(3));
    EXPECT_TRUE(m_protocol->RequestStatus());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_pen.Received().size() == 5; }));
    const std::vector<ybstest::Packet> seen = m_pen.Received();
    EXPECT_EQ((ybstest::Packet{2, 0x51, 0}), seen[0]);
    EXPECT_EQ((ybstest::Packet{2, 0x51, 2, 9, 8}), seen[1]);
    EXPECT_EQ(115u, seen[2].size());
    EXPECT_EQ((ybstest::Packet{2, 0x85, 1, 3}), seen[3]);
    EXPECT_EQ((ybstest::Packet{2, 0xC9, 0}), seen[4]);
    // The status request's acknowledgement and a reply of the pen's own.
    m_end->Send(ybstest::SimPen::Acknowledgement(0xC9, 0));
    m_end->Send(ybstest::MakeRemotePacket(2, 0, {3, 7}));
    uint32_t index = 0, value = 0;
    YOSPOINT point{0, 0};
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        m_protocol->ReadEvent(&index, &value, &point);
        uint32_t version[4] = {};
        m_protocol->GetVersion(version);
        return version[0] == 3 && version[1] == 7;
    }));
    EXPECT_EQ(-1, m_protocol->GetStatus());
    EXPECT_TRUE(ReceivedHolds(m_pen, {2, 0xC9, 0}));
}

TEST_F(VardaTest, MalformedPacketsAreDroppedAndChangeNothing)
{
    ASSERT_EQ(1u, Reports(PenReport(1, 1, 0, 0)).size());
    // Device information claiming 15 entries in 20 bytes.
    std::vector<uint8_t> info = {1, 3, 20, 0x31, 0x00, 0x02, 0xA1, 0, 0, 0, 0x1F};
    info.resize(3 + 20, 0);
    EXPECT_TRUE(Reports(info).empty());
    // Pen data claiming seven deltas in two bytes.
    EXPECT_TRUE(Reports({2, 6, 8, 1, uint8_t(7 << 5 | 2), 10, 0, 10, 0, 1, 1}).empty());
    // An acknowledgement with L = 1, and a pen report cut short.
    EXPECT_TRUE(Reports({2, 15, 1, 0x81}).empty());
    EXPECT_TRUE(Reports({2, 4, 3, 1, 0, 5}).empty());
    EXPECT_TRUE(Reports({2, 9, 2, 0, 0}).empty());
    EXPECT_EQ(5u, m_log.Count(L"2 Dropped"));
    // The pen is still down and its sequence still expects 1.
    EXPECT_EQ((std::vector<Report>{{258, 2, 2, 0.1f, 0.0f}}),
              Reports(ybstest::SimPen::PenData(1, 1, {10, 0}, {{10, 0}})));
}

namespace
{
// Every pen event posted on the protocol's source, as posted.
class PenEventHook final : public YDKCounted<YOSEventHook>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEventHook>(this, id, out);
    }
    YOSBOOL HookEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
        seen.push_back({YOSEventGroup(record->id), YOSEventCode(record->id),
                        std::vector<uint8_t>(bytes + sizeof(YOS_EVENT_RECORD), bytes + record->size)});
        return 1;
    }
    struct Seen
    {
        uint32_t group;
        uint32_t code;
        std::vector<uint8_t> body;
    };
    std::vector<Seen> seen;
};

template <class Record> Record BodyAs(const std::vector<uint8_t>& body)
{
    Record record = {};
    const size_t size = sizeof(Record) - sizeof(YOS_EVENT_RECORD);
    if (body.size() >= size)
        std::memcpy(reinterpret_cast<uint8_t*>(&record) + sizeof(YOS_EVENT_RECORD), body.data(), size);
    return record;
}
} // namespace

TEST_F(VardaTest, PenEventsArePostedOnlyInEventMode1)
{
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(m_protocol->GetEventSource(&source));
    YDKPtr<YOSEventProcessor> processor;
    ASSERT_TRUE(source->QueryInterface(IID_YOSEventProcessor, processor.Receive()));
    YDKPtr<PenEventHook> hook;
    hook.Attach(new PenEventHook());
    ASSERT_TRUE(processor->AddHook(hook));

    EXPECT_TRUE(Reports(ybstest::SimPen::Acknowledgement(0x85, 0)).empty());
    EXPECT_TRUE(hook->seen.empty());
    m_protocol->SetEventMode(1);
    const std::vector<std::vector<uint8_t>> packets = {
        ybstest::SimPen::Acknowledgement(0x85, 0), ybstest::SimPen::Acknowledgement(0x97, 3, {9, 8}),
        ybstest::SimPen::Acknowledgement(0x33, 0), ybstest::SimPen::Status(0, 0, 0),
        ybstest::MakeRemotePacket(2, 2, {5}),      ybstest::MakeRemotePacket(2, 16, {1, 2})};
    for (const auto& packet : packets)
        Reports(packet);
    ASSERT_EQ(5u, hook->seen.size());
    EXPECT_EQ(0u, hook->seen[0].group);
    EXPECT_EQ(0u, hook->seen[0].code);
    EXPECT_EQ(256, BodyAs<YCS_VARDA_VALUE_RECORD>(hook->seen[0].body).value);
    // Refused: the request code, the status and the bytes after it.
    const auto refused = BodyAs<YCS_VARDA_REFUSED_RECORD>(hook->seen[1].body);
    EXPECT_EQ(1u, hook->seen[1].code);
    EXPECT_EQ(257, refused.request);
    EXPECT_EQ(3, refused.status);
    ASSERT_EQ(2u, refused.length);
    EXPECT_EQ(9, hook->seen[1].body[sizeof(YCS_VARDA_REFUSED_RECORD) - sizeof(YOS_EVENT_RECORD)]);
    // The status word, the mode (5 is none: -1), reply 16 whole.
    EXPECT_EQ(1u, hook->seen[2].group);
    EXPECT_EQ(0x11, BodyAs<YCS_VARDA_VALUE_RECORD>(hook->seen[2].body).value);
    EXPECT_EQ(2u, hook->seen[3].group);
    EXPECT_EQ(-1, BodyAs<YCS_VARDA_VALUE_RECORD>(hook->seen[3].body).value);
    EXPECT_EQ(3u, hook->seen[4].group);
    const size_t replyAt = sizeof(YCS_VARDA_REPLY_RECORD) - sizeof(YOS_EVENT_RECORD);
    ASSERT_EQ(4u, BodyAs<YCS_VARDA_REPLY_RECORD>(hook->seen[4].body).length);
    EXPECT_EQ((std::vector<uint8_t>{16, 2, 1, 2}), std::vector<uint8_t>(hook->seen[4].body.begin() + long(replyAt),
                                                                         hook->seen[4].body.end()));
    processor->RemoveHook(hook);
}
