// The wireless tablet's protocol: set-up and its version gate against a
// simulated tablet on a socketpair, the commands' packets and the cached
// rate, the report tables through Dispatch, acknowledgement errors, and
// malformed packets dropped.
#include <gtest/gtest.h>

#include <cmath>

#include "YBSKitTest.h"
#include "YBSRemoteReports.h"
#include "YBSSimRemote.h"
#include "YBSSocketConnection.h"
#include "YBSTesselProtocolImpl.h"
#include "YOSObject.h"

namespace
{
constexpr uint32_t kTabletProduct = 0x050001;

using Report = ybstest::RemoteReport;
} // namespace

// Holds one protocol object and both ends of a socket pair. After Plug, a test runs Setup or
// attaches the stream itself; Reports needs neither and feeds packet bytes straight to Dispatch.
class TesselTest : public ybstest::KitTest
{
protected:
    void SetUp() override
    {
        ybstest::KitTest::SetUp();
        m_protocol.Attach(new YBSTesselProtocolImpl());
    }
    void TearDown() override
    {
        m_end.reset();
        m_protocol.Release();
        m_connection.Release();
        ybstest::KitTest::TearDown();
    }
    // The host's half becomes the connection Setup takes; the far half answers for the tablet,
    // which is passed by address and must outlive m_end.
    void Plug(ybstest::SimTablet* tablet)
    {
        ybstest::SocketPair pair;
        YDKPtr<ybstest::SocketIO> stream;
        stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(stream));
        m_end = std::make_unique<ybstest::RemoteEnd>(pair.TakeFar(), tablet);
    }
    bool Setup(uint32_t* product, uint32_t* device, float size[2], YDKPtr<YOSList>& firmware)
    {
        return m_protocol->Setup(m_connection, product, device, size, &firmware) != 0;
    }
    // The bytes go to the same protocol object each time, so pen state and the expected sequence
    // carry over from one call to the next within a test.
    std::vector<Report> Reports(const std::vector<uint8_t>& bytes)
    {
        return ybstest::DispatchReports(m_protocol.Get(), bytes);
    }

    ybstest::SimTablet m_tablet{kTabletProduct, 0xB1};
    YDKPtr<YBSTesselProtocolImpl> m_protocol;
    YDKPtr<ybstest::StreamConnection> m_connection;
    std::unique_ptr<ybstest::RemoteEnd> m_end;
};

TEST_F(TesselTest, SetupIdentifiesTheTabletReadsItsSizeAndEnablesIt)
{
    m_tablet.SetFirmware({{2, 1, 9}});
    m_tablet.SetSize(4000, 3000);
    Plug(&m_tablet);
    uint32_t product = 0, device = 0;
    float size[2] = {0, 0};
    YDKPtr<YOSList> firmware;
    ASSERT_TRUE(Setup(&product, &device, size, firmware));
    EXPECT_EQ(0x01050001u, product);
    EXPECT_EQ(0xB1u, device);
    EXPECT_EQ(4000.0f, size[0]);
    EXPECT_EQ(3000.0f, size[1]);
    ASSERT_FALSE(firmware.IsNull());
    EXPECT_EQ(1u, firmware->GetCount());
    // Each entry is group, command, payload length and payload. The 8 in the third is rate 1
    // shifted left by three, which GetDataRate then returns as 1.
    EXPECT_EQ((std::vector<ybstest::Packet>{{1, 0xC3, 0}, {6, 0xC8, 0}, {6, 0xC3, 2, 3, 8}, {6, 0xC0, 0}}),
              m_tablet.Received());
    EXPECT_EQ(1u, m_protocol->GetDataRate());
    EXPECT_EQ(1u, m_log.Count(L"1 Tessel Setup Complete"));
    // The control interface, and no capture protocol.
    YDKPtr<YTDTessel> tessel;
    ASSERT_TRUE(m_protocol->QueryInterface(IID_YTDTessel, tessel.Receive()));
    EXPECT_EQ(static_cast<YTDTessel*>(m_protocol.Get()), tessel.Get());
    YDKPtr<YBSProtocol> capture;
    EXPECT_FALSE(m_protocol->QueryInterface(IID_YBSProtocol, capture.Receive()));
}

TEST_F(TesselTest, TheFirmwareVersionGate)
{
    // 1.2 is the lowest version that passes. 2.0 is there because its minor number alone would
    // fail a test for 2 or more; a silent tablet passes as well.
    struct Case
    {
        int major;
        int minor;
        bool passes;
    };
    // -1: the tablet does not answer the version request.
    for (const Case& c : {Case{1, 1, false}, Case{1, 2, true}, Case{1, 5, true}, Case{2, 0, true}, Case{-1, 0, true}})
    {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        ybstest::SimTablet tablet(kTabletProduct, 0xB2);
        if (c.major < 0)
            tablet.SetNoVersion();
        else
            tablet.SetVersion(uint8_t(c.major), uint8_t(c.minor));
        m_protocol.Attach(new YBSTesselProtocolImpl());
        m_log.Clear();
        Plug(&tablet);
        uint32_t product = 0, device = 0;
        float size[2] = {0, 0};
        YDKPtr<YOSList> firmware;
        EXPECT_EQ(c.passes, Setup(&product, &device, size, firmware));
        EXPECT_EQ(c.passes ? 0u : 1u, m_log.Count(L"2 Tessel Setup Failed"));
        // The far end has the address of this round's tablet, which is about to go out of scope.
        m_end.reset();
    }
}

TEST_F(TesselTest, CommandsWriteTheirPacketsAndKeepTheRate)
{
    Plug(&m_tablet);
    YDKPtr<YOSIO> io;
    ASSERT_TRUE(m_connection->GetIO(&io));
    m_protocol->AttachStream(io);
    EXPECT_TRUE(m_protocol->SetDataRate(2));
    EXPECT_EQ(2u, m_protocol->GetDataRate());
    // Refused values write nothing: rate 4 and tablet number 0x80 have no entry in the expected
    // packets, and the rate stays at 2.
    EXPECT_FALSE(m_protocol->SetDataRate(4));
    EXPECT_EQ(1u, m_log.Count(L"2 Tessel - Attempt to change DataRate of device 00000000 to 04 - DataRate is invalid..."));
    EXPECT_EQ(2u, m_protocol->GetDataRate());
    EXPECT_TRUE(m_protocol->SendEnabledAndDataRate(1, 3));
    EXPECT_EQ(3u, m_protocol->GetDataRate());
    EXPECT_FALSE(m_protocol->SetTabletNumber(0x80));
    EXPECT_TRUE(m_protocol->SetTabletNumber(5));
    EXPECT_TRUE(m_protocol->SetTeacher(1));
    EXPECT_TRUE(m_protocol->SendEnabled(0));
    // The cached option is not the byte sent: 0x40 goes out whole and reads back as 2, while 0xC3
    // goes out as 3 and reads back as 0.
    EXPECT_TRUE(m_protocol->SendOptions(0x40));
    EXPECT_EQ(2u, m_protocol->GetOptions());
    EXPECT_TRUE(m_protocol->SetOptions(0xC3));
    EXPECT_EQ(0u, m_protocol->GetOptions());
    EXPECT_TRUE(m_protocol->SetBasicEnable(0x101));
    // In the 0xC3 packets the first payload byte tells which settings the second one holds: 1 for
    // enabling, 2 for the rate, 3 for both, 4 for the options. Rate 2 gives 2 << 3 = 16; enabled
    // with rate 3 gives 3 << 3 | 7 = 0x1F.
    const std::vector<ybstest::Packet> expected = {{6, 0xC3, 2, 2, 16}, {6, 0xC3, 2, 3, 0x1F}, {6, 0x98, 2, 1, 5},
                                                   {6, 0x98, 2, 2, 0x80}, {6, 0xC3, 2, 1, 0}, {6, 0xC3, 2, 4, 0x40},
                                                   {6, 0xC3, 2, 4, 3},    {1, 0x4E, 1, 1}};
    // The tablet reads on the far side of the socket, so the packets are waited for. The wait also
    // accepts more than expected, and the comparison then shows a surplus packet.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_tablet.Received().size() >= expected.size(); }));
    EXPECT_EQ(expected, m_tablet.Received());
}

TEST_F(TesselTest, PenAndPadReports)
{
    using ybstest::SimTablet;
    // Tip after none: down with buttons 2, then without the tip: up.
    EXPECT_EQ((std::vector<Report>{{256, 1, 2, 100, 200}}), Reports(SimTablet::PenReport(1, 4, {100, 200})));
    // The last tip state is kept, so the same bits 4 make a move the second time. Bits come out
    // shifted right by one: 4 as 2, and 8 as 4.
    EXPECT_EQ((std::vector<Report>{{258, 1, 2, 110, 200}}), Reports(SimTablet::PenReport(1, 4, {110, 200})));
    EXPECT_EQ((std::vector<Report>{{257, 1, 0, 120, 200}}), Reports(SimTablet::PenReport(1, 0, {120, 200})));
    // Hovering with the barrel button: a move with buttons 4.
    EXPECT_EQ((std::vector<Report>{{258, 1, 4, 5, 6}}), Reports(SimTablet::PenReport(1, 8, {5, 6})));
    // Pen data two ahead (a report restarts at 0) with one delta: one point rebuilt.
    EXPECT_EQ((std::vector<Report>{{258, 1, 0, 30, 40}, {258, 1, 0, 40, 40}}),
              Reports(SimTablet::PenData(1, 0, 1, {40, 40}, {{10, 0}})));
    // Sequence 2 follows the 1 just handled, so nothing is rebuilt and the delta goes unused, even
    // though the pen index changed from 1 to 3.
    EXPECT_EQ((std::vector<Report>{{258, 3, 2, 50, 40}}), Reports(SimTablet::PenData(3, 4, 2, {50, 40}, {{10, 0}})));
    // A pressed pad state, then the change on byte 4 = 5 with bit 2 clear:
    // button 3 released.
    EXPECT_EQ((std::vector<Report>{{260, 3, 2, 0, 0}}), Reports(SimTablet::PadState(3, true)));
    EXPECT_EQ((std::vector<Report>{{260, 3, 1, 0, 0}}), Reports({6, 7, 2, 0, 5}));
    EXPECT_EQ((std::vector<Report>{{260, 10, 2, 0, 0}}), Reports(SimTablet::PadChange(10, true)));
    EXPECT_EQ((std::vector<Report>{{260, 2, 4, 0, 0}}), Reports(SimTablet::PadState(2, false)));
    // Status codes.
    EXPECT_EQ((std::vector<Report>{{264, 0, 0, 0, 0}}), Reports(SimTablet::Status(1)));
    EXPECT_EQ((std::vector<Report>{{271, 0, 0, 0, 0}}), Reports(SimTablet::Status(6)));
    EXPECT_TRUE(Reports(SimTablet::Status(3)).empty());
}

TEST_F(TesselTest, AcknowledgementErrorsOfTheNumberCommandAreLogged)
{
    EXPECT_TRUE(Reports({6, 15, 2, 0x98, 32}).empty());
    EXPECT_EQ(1u, m_log.Count(L"2 Tessel - Received Status with Error code - Error invalid channel"));
    m_log.Clear();
    EXPECT_TRUE(Reports({6, 15, 2, 0x98, 0}).empty());
    EXPECT_TRUE(Reports({6, 15, 2, 0xC3, 16}).empty());
    EXPECT_TRUE(m_log.Records().empty());
}

TEST_F(TesselTest, MalformedPacketsAreDroppedAndChangeNothing)
{
    using ybstest::SimTablet;
    // A valid tip-down first gives the dropped packets a state they could spoil; the last check
    // relies on it.
    ASSERT_EQ(1u, Reports(SimTablet::PenReport(1, 4, {100, 200})).size());
    // Pen data claiming seven deltas in none, a short report, size, pad
    // and acknowledgement packets, device information claiming 15 entries.
    std::vector<uint8_t> data = SimTablet::PenData(1, 4, 0, {1, 2}, {});
    // The top three bits count the deltas and the low five are the sequence, so 0xE0 claims seven
    // at sequence 0.
    data[10] = 7 << 5;
    EXPECT_TRUE(Reports(data).empty());
    EXPECT_TRUE(Reports({6, 4, 3, 1, 2, 3}).empty());
    EXPECT_TRUE(Reports({6, 8, 2, 0, 1}).empty());
    EXPECT_TRUE(Reports({6, 7, 1, 4}).empty());
    EXPECT_TRUE(Reports({6, 15, 1, 0x98}).empty());
    // The length byte 20 is right, as 3 header bytes and 20 of payload make the 23 below; only the
    // entry count, 15 in the low half of 0x1F, asks for too much.
    std::vector<uint8_t> info = {1, 3, 20, 1, 0, 5, 0xB1, 0, 0, 0, 0x1F};
    info.resize(23, 0);
    EXPECT_TRUE(Reports(info).empty());
    EXPECT_EQ(6u, m_log.Count(L"2 Dropped"));
    // Still down, and the next pen data in sequence.
    EXPECT_EQ((std::vector<Report>{{258, 1, 2, 110, 200}}), Reports(SimTablet::PenData(1, 4, 0, {110, 200}, {})));
}
