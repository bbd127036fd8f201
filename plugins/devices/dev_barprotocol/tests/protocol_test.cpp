// The bar protocol against the simulated bar: the handshake and its
// refusals, reading pens, buttons and statuses, resynchronisation on a
// clock the test moves, and the control interfaces.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "BarTestSupport.h"
#include "YorelTestSupport.h"

using namespace ybstest;

namespace
{
class BarProtocolTest : public KitTest
{
protected:
    ManualClock m_clock;
};

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// What the host sent, as recording lines, without the host's own packets
// after the handshake.
std::vector<std::string> Sent(SimBar& bar)
{
    std::vector<std::string> lines;
    for (const auto& packet : bar.Received())
        lines.push_back(SimBar::Hex(packet));
    return lines;
}

// A recording with the hello exchanges that a slow machine repeats (the
// host sends its hello again when the answer is late) taken as one.
std::vector<std::string> WithOneHello(std::vector<std::string> lines)
{
    while (lines.size() >= 4 && lines[0] == lines[2] && lines[1] == lines[3] && lines[0].rfind("> 11 ", 0) == 0)
        lines.erase(lines.begin(), lines.begin() + 2);
    return lines;
}

TEST_F(BarProtocolTest, SetupRunsTheHandshakeInOrder)
{
    BarLink link(SimBarConfig(), &m_clock);
    uint32_t product = 0, device = 0;
    ASSERT_TRUE(link.Setup(&product, &device));
    ASSERT_TRUE(link.Bar().WaitForCommand(0x31));
    EXPECT_EQ(product, 0x020304u);
    EXPECT_EQ(device, 0x11223344u);
    EXPECT_EQ(ReadLines(YBS_BAR_FIXTURES "/setup_session.txt"), WithOneHello(link.Bar().Recording()));

    YBSBarProtocolImpl* protocol = link.Protocol();
    EXPECT_EQ(protocol->GetPMVersion(), 0x201u);
    EXPECT_EQ(protocol->GetDSPVersion(), 0x30Au);
    EXPECT_EQ(protocol->GetScratchpadVersion(), 0x107u);
    EXPECT_TRUE(protocol->HasMemory());
    EXPECT_TRUE(protocol->IsSettingsCapable());
    EXPECT_EQ(protocol->GetMemoryUsed(), 0x1234u);
    const int32_t functions[] = {1, 2, 0x20000, 0x40000, 4, 3, 7, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(protocol->GetButtonFunction(i), functions[i]) << i;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Record mode: the bar's side of a handshake written as a byte fixture is
// the fuzz seed of the handshake, and the protocol sets up from it alone.
TEST_F(BarProtocolTest, RecordModeWritesTheSessionAsAByteFixture)
{
    BarLink link(SimBarConfig(), &m_clock);
    // Asked before the host has spoken, the bar has said nothing yet.
    const std::string before = m_installation->Dir() + "/before.bin";
    ASSERT_TRUE(link.Bar().WriteFixture(before));
    EXPECT_TRUE(ReadBytes(before).empty());
    ASSERT_TRUE(link.Setup());
    ASSERT_TRUE(link.Bar().WaitForCommand(0x31));
    const std::string path = m_installation->Dir() + "/session.bin";
    ASSERT_TRUE(link.Bar().WriteFixture(path));
    std::vector<uint8_t> written = ReadBytes(path);
    // A hello answered late on a busy machine is sent again: one counts.
    const std::vector<uint8_t> hello = {0x83, 0x21, 0x55, 0x74};
    while (written.size() >= 8 && std::equal(hello.begin(), hello.end(), written.begin()) &&
           std::equal(hello.begin(), hello.end(), written.begin() + 4))
        written.erase(written.begin(), written.begin() + 4);
    EXPECT_EQ(ReadBytes(YBS_BAR_FIXTURES "/bar_setup_fuzzer/session.bin"), written);

    YDKPtr<InputIO> stream;
    stream.Attach(new InputIO(written.data(), written.size(), true));
    YDKPtr<StreamConnection> connection;
    connection.Attach(new StreamConnection(stream));
    YDKPtr<YBSBarProtocolImpl> replayed;
    replayed.Attach(new YBSBarProtocolImpl(&m_clock, [](uint32_t) {}));
    uint32_t product = 0, device = 0;
    EXPECT_TRUE(replayed->Setup(connection, &product, &device, nullptr));
    EXPECT_EQ(product, 0x020304u);
    EXPECT_EQ(device, 0x11223344u);
    EXPECT_TRUE(stream->AtEnd());
    replayed->Close();

    EXPECT_FALSE(link.Bar().WriteFixture(m_installation->Dir() + "/no/such/folder/session.bin"));
}

TEST_F(BarProtocolTest, SetupRefusesWhatIsNotAReadyBar)
{
    struct Case
    {
        const char* what;
        void (*change)(SimBarConfig&);
    };
    const Case cases[] = {
        {"status 2", [](SimBarConfig& c) { c.status = 2; }},
        {"status 3", [](SimBarConfig& c) { c.status = 3; }},
        {"no button table", [](SimBarConfig& c) { c.answerButtonTable = false; }},
        {"wrong reply address", [](SimBarConfig& c) { c.wrongAddress = 0x40; }},
        {"no hello answered", [](SimBarConfig& c) { c.ignoreHellos = -1; }},
    };
    for (const Case& test : cases)
    {
        SimBarConfig config;
        test.change(config);
        BarLink link(config, &m_clock);
        EXPECT_FALSE(link.Setup()) << test.what;
        if (config.ignoreHellos < 0)
        {
            EXPECT_EQ(link.Bar().Hellos(), 5);
        }
    }
    // Hellos lost before the bar wakes are sent again (one more when the
    // answer to the fourth is late on a busy machine).
    SimBarConfig late;
    late.ignoreHellos = 3;
    BarLink link(late, &m_clock);
    EXPECT_TRUE(link.Setup());
    EXPECT_GE(link.Bar().Hellos(), 4);
}

TEST_F(BarProtocolTest, ProductOfBlankMemoryIsHandedOutAsUnknown)
{
    SimBarConfig config;
    config.productId = 0xFFFFFF;
    BarLink link(config, &m_clock);
    uint32_t product = 0;
    ASSERT_TRUE(link.Setup(&product));
    EXPECT_EQ(product, YBS_PRODUCT_UNKNOWN);
    EXPECT_EQ(link.Protocol()->GetProductId(), 0xFFFFFFu);
}

TEST_F(BarProtocolTest, StrokeReportsDownMovesAndOneUp)
{
    BarLink link(SimBarConfig(), &m_clock);
    ASSERT_TRUE(link.Setup());
    link.StartReading();
    SimBar& bar = link.Bar();
    bar.Position(100, 100); // no pen yet
    bar.PenSelect(33);
    bar.Position(1000, 2000);
    bar.Position(0xFFFF, 0xFFFE);
    bar.PenUp();
    bar.PenUp();
    bar.PenSelect(18);
    bar.Position(0x7F, 0x7FC6);
    ASSERT_TRUE(link.WaitForReports(4));
    const auto reports = link.Reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].code, YBS_REPORT_PEN_DOWN);
    EXPECT_EQ(reports[0].index, 1u);
    EXPECT_EQ(reports[0].value, 0u);
    EXPECT_FLOAT_EQ(reports[0].x, 10.0f);
    EXPECT_FLOAT_EQ(reports[0].y, 20.0f);
    EXPECT_EQ(reports[1].code, YBS_REPORT_PEN_MOVE);
    EXPECT_FLOAT_EQ(reports[1].x, 655.35f);
    EXPECT_NEAR(reports[1].y, -0.01f, 1e-4);
    EXPECT_EQ(reports[2].code, YBS_REPORT_PEN_UP);
    EXPECT_EQ(reports[2].index, 1u);
    EXPECT_EQ(reports[3].code, YBS_REPORT_PEN_DOWN);
    EXPECT_EQ(reports[3].index, 0u);
    EXPECT_EQ(reports[3].value, 4u);
    EXPECT_NEAR(reports[3].y, -328.25f, 1e-3);
}

TEST_F(BarProtocolTest, BarPlacementMovesAndTurnsThePoints)
{
    struct Case
    {
        uint8_t memory[8];
        float x, y;
    };
    // A bar at (5, 2) along y; a bar at the origin along x (turned by 270
    // degrees).
    const Case cases[] = {{{0x01, 0xF4, 0x00, 0xC8, 0x01, 0xF4, 0x27, 0xD8}, 15.0f, 22.0f},
                          {{0, 0, 0, 0, 0x27, 0x10, 0, 0}, 20.0f, -10.0f}};
    for (const Case& test : cases)
    {
        SimBarConfig config;
        std::copy(test.memory, test.memory + 8, config.placement);
        BarLink link(config, &m_clock);
        ASSERT_TRUE(link.Setup());
        link.StartReading();
        link.Bar().PenSelect(1);
        link.Bar().Position(1000, 2000);
        ASSERT_TRUE(link.WaitForReports(1));
        EXPECT_NEAR(link.Reports()[0].x, test.x, 1e-3);
        EXPECT_NEAR(link.Reports()[0].y, test.y, 1e-3);
    }
}

TEST_F(BarProtocolTest, ButtonsReportReleasesLongPressesAndStatusOne)
{
    BarLink link(SimBarConfig(), &m_clock);
    ASSERT_TRUE(link.Setup());
    link.StartReading();
    SimBar& bar = link.Bar();
    // Buttons 0 and 1 in one packet: only button 0 is told on release.
    bar.Buttons(0x0003);
    bar.Buttons(0x0000);
    bar.Status(1);
    ASSERT_TRUE(link.WaitForReports(2));
    EXPECT_EQ(link.Reports()[0].index, 1u);
    EXPECT_EQ(link.Reports()[1].index, uint32_t(YBS_BAR_FUNCTION_STATUS_BUTTON));

    // Button 3 has a long-press action: released early it is 0x40000. A
    // status after each change shows when the reader has taken it.
    bar.Buttons(0x0008);
    bar.Status(1);
    ASSERT_TRUE(link.WaitForReports(3));
    m_clock.Advance(1000);
    bar.Buttons(0x0000);
    ASSERT_TRUE(link.WaitForReports(4));
    EXPECT_EQ(link.Reports()[3].index, uint32_t(YBS_BAR_FUNCTION_LONG_PRESS));

    // Held past 1500 ms: 0x30001 on an empty read, once a hold (it toggles
    // the location wizard), and nothing on release.
    bar.Buttons(0x0008);
    bar.Status(1);
    ASSERT_TRUE(link.WaitForReports(5));
    m_clock.Advance(1600);
    ASSERT_TRUE(link.WaitForReports(6));
    EXPECT_EQ(link.Reports()[5].index, uint32_t(YBS_BAR_FUNCTION_LONG_PRESSED));
    m_clock.Advance(5000);
    bar.Buttons(0x0000);
    bar.Status(1);
    ASSERT_TRUE(WaitUntil([&] {
        const auto reports = link.Reports();
        return reports.back().index == uint32_t(YBS_BAR_FUNCTION_STATUS_BUTTON) && reports.size() > 6;
    }));
    const auto reports = link.Reports();
    EXPECT_EQ(reports.size(), 7u);
    for (size_t i = 6; i + 1 < reports.size(); ++i)
        EXPECT_NE(reports[i].index, uint32_t(YBS_BAR_FUNCTION_LONG_PRESSED)) << i;
}

TEST_F(BarProtocolTest, DamagedPacketResynchronisesAfterThreeSeconds)
{
    BarLink link(SimBarConfig(), &m_clock);
    ASSERT_TRUE(link.Setup());
    link.StartReading();
    SimBar& bar = link.Bar();
    bar.PenSelect(1);
    bar.Position(100, 100);
    ASSERT_TRUE(link.WaitForReports(1));
    // A busy machine can answer the first hello late and see it repeated.
    const int hellos = bar.Hellos();
    bar.SendDamaged();
    uint32_t waited = 0;
    ASSERT_TRUE(m_clock.WaitForWaiter(&waited));
    EXPECT_EQ(waited, YBS_BAR_RESYNC_PAUSE_MS);
    EXPECT_EQ(bar.Hellos(), hellos) << "nothing is sent during the pause";
    ASSERT_TRUE(m_clock.ExpireWait());
    ASSERT_TRUE(bar.WaitForCommand(0x31, 2));
    EXPECT_GT(bar.Hellos(), hellos) << "a fresh handshake";
    // The stroke the damaged packet cut ends with the resync; drawing
    // resumes with the next pen select, as a stroke of its own.
    ASSERT_TRUE(link.WaitForReports(2));
    EXPECT_EQ(link.Reports()[1].code, YBS_REPORT_PEN_UP);
    EXPECT_EQ(link.Reports()[1].index, link.Reports()[0].index);
    bar.PenSelect(1);
    bar.Position(200, 200);
    ASSERT_TRUE(link.WaitForReports(3));
    EXPECT_EQ(link.Reports()[2].code, YBS_REPORT_PEN_DOWN);
    EXPECT_FLOAT_EQ(link.Reports()[2].x, 2.0f);
}

TEST_F(BarProtocolTest, ResyncMeetingAnotherBarEndsTheDevice)
{
    BarLink link(SimBarConfig(), &m_clock);
    ASSERT_TRUE(link.Setup());
    link.StartReading();
    SimBarConfig other;
    other.deviceId = 0x55667788;
    link.Bar().Reconfigure(other);
    link.Bar().Status(5);
    ASSERT_TRUE(m_clock.WaitForWaiter(nullptr));
    ASSERT_TRUE(m_clock.ExpireWait());
    ASSERT_TRUE(link.WaitForReports(1));
    EXPECT_EQ(link.Reports()[0].code, YBS_REPORT_DISCONNECTED);
    EXPECT_EQ(link.Reports()[0].index, 0u);
    EXPECT_EQ(link.Protocol()->GetDeviceId(), 0x55667788u);
}

TEST_F(BarProtocolTest, UnpluggedBarEndsTheDevice)
{
    BarLink link(SimBarConfig(), &m_clock);
    ASSERT_TRUE(link.Setup());
    link.StartReading();
    link.Bar().Unplug();
    ASSERT_TRUE(link.WaitForReports(1));
    EXPECT_EQ(link.Reports()[0].code, YBS_REPORT_DISCONNECTED);
    EXPECT_EQ(link.Reports()[0].index, 0u);
}

TEST_F(BarProtocolTest, RequestedCloseReportsTheEnd)
{
    BarLink link(SimBarConfig(), &m_clock);
    ASSERT_TRUE(link.Setup());
    YDKPtr<YCSRovik> rovik;
    ASSERT_TRUE(link.Protocol()->QueryInterface(IID_YCSRovik, rovik.Receive()));
    rovik->RequestClose();
    uint32_t index = 7, value = 0;
    YOSPOINT point{0, 0};
    EXPECT_EQ(link.Protocol()->ReadEvent(&index, &value, &point), YBS_REPORT_DISCONNECTED);
    EXPECT_EQ(index, 0u);
}

TEST_F(BarProtocolTest, ControlCommandsGoOutAsTheirPackets)
{
    BarLink link(SimBarConfig(), &m_clock);
    ASSERT_TRUE(link.Setup());
    YBSBarProtocolImpl* p = link.Protocol();
    ASSERT_TRUE(link.Bar().WaitForCommand(0x31));
    link.Bar().ClearRecording();
    EXPECT_TRUE(p->SetOptions(2, 3, 1, 1));
    EXPECT_TRUE(p->SetOptions(0, 0, 0, 0));
    EXPECT_TRUE(p->SetDeviceMode(1));
    EXPECT_TRUE(p->SetDeviceMode(7));
    EXPECT_TRUE(p->SetDeviceMode(0));
    EXPECT_TRUE(p->StopReporting());
    EXPECT_TRUE(p->StartReporting());
    EXPECT_EQ(p->GetSetting(2), -1);
    EXPECT_TRUE(p->SetSetting(0, 300));
    EXPECT_FALSE(p->SetSetting(2, 1));
    EXPECT_FALSE(p->ShowSettings(nullptr));
    // Without the plug-in's files nothing is newer, nothing is sent for the
    // programming, and an upgrade "if newer" has nothing to do.
    EXPECT_FALSE(p->IsDeviceFileNewer());
    EXPECT_FALSE(p->IsFirmwareNewer());
    EXPECT_FALSE(p->WriteDeviceMemory(2, 1));
    EXPECT_FALSE(p->UpgradeFirmware());
    EXPECT_TRUE(p->UpgradeFirmwareIfNewer());
    ASSERT_TRUE(link.Bar().WaitForCommand(0x25));
    const std::vector<std::string> expected = {"82 19 0D 96", "82 10 00 92", "91 00 91", "91 00 91",
                                               "91 01 90",    "41 55 14",    "31 55 64", "25 01 00 00 01 2C 09"};
    EXPECT_EQ(Sent(link.Bar()), expected);

    // The closed protocol sends nothing.
    p->Close();
    EXPECT_FALSE(p->SetOptions(1, 1, 1, 0));
    EXPECT_FALSE(p->StartTest());
}

TEST_F(BarProtocolTest, SettingsAreReadOnceAndSentAgainOnReconnection)
{
    BarLink link(SimBarConfig(), &m_clock);
    ASSERT_TRUE(link.Setup());
    link.StartReading();
    YBSBarProtocolImpl* p = link.Protocol();
    ASSERT_TRUE(p->SetSetting(1, 0x01020304));
    ASSERT_TRUE(link.Bar().WaitForCommand(0x25));
    EXPECT_EQ(p->GetSetting(1), 0x01020304);
    // Key 1 was never written: one request, then the cache.
    EXPECT_EQ(p->GetSetting(0), 0);
    EXPECT_EQ(p->GetSetting(0), 0);
    size_t requests = 0;
    for (const auto& packet : link.Bar().Received())
        requests += packet[0] == 0x81 ? 1 : 0;
    EXPECT_EQ(requests, 1u);

    // A resync sends the cache to the bar again.
    link.Bar().ClearRecording();
    link.Bar().Status(4);
    ASSERT_TRUE(m_clock.WaitForWaiter(nullptr));
    ASSERT_TRUE(m_clock.ExpireWait());
    ASSERT_TRUE(link.Bar().WaitForCommand(0x31));
    const auto sent = Sent(link.Bar());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "25 01 00 00 00 00 24"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "25 02 01 02 03 04 23"), sent.end());
}

TEST_F(BarProtocolTest, UnansweredSettingGivesUpAfterTheReplyWait)
{
    SimBarConfig config;
    BarLink link(config, &m_clock);
    ASSERT_TRUE(link.Setup());
    // No reader: the reply is never taken.
    std::atomic<int32_t> result{7};
    std::thread caller([&] { result = link.Protocol()->GetSetting(0); });
    uint32_t waited = 0;
    ASSERT_TRUE(m_clock.WaitForWaiter(&waited));
    EXPECT_EQ(waited, YBS_BAR_REPLY_WAIT_MS);
    ASSERT_TRUE(m_clock.ExpireWait());
    caller.join();
    EXPECT_EQ(result.load(), -1);
}

TEST_F(BarProtocolTest, RepliesGoToTheirOwnRequests)
{
    BarLink link(SimBarConfig(), nullptr);
    ASSERT_TRUE(link.Setup());
    // From now on every memory reply follows a reply to another request
    // and an acknowledgement.
    SimBarConfig stray;
    stray.strayReplies = true;
    link.Bar().Reconfigure(stray);
    link.StartReading();
    YBSBarProtocolImpl* p = link.Protocol();
    std::atomic<int> failures{0};
    auto run = [&](uint16_t address, uint8_t count, std::vector<uint8_t> expected) {
        for (int round = 0; round < 1000; ++round)
        {
            uint8_t memory[8] = {};
            if (!p->ReadMemory(address, count, memory) || !std::equal(expected.begin(), expected.end(), memory))
                ++failures;
        }
    };
    std::thread other([&] { run(0, 4, {0x11, 0x22, 0x33, 0x44}); });
    run(4, 3, {0x02, 0x03, 0x04});
    other.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(BarProtocolTest, EnvironmentTestReportsItsResults)
{
    struct Case
    {
        uint8_t ultrasound, infrared;
        int32_t us, ir;
        const wchar_t* text;
    };
    const Case cases[] = {{0x10, 0x10, 0, 0, L"STR_TEST_PASSED"},
                          {0x10, 0x11, 0, 100, L"STR_TEST_IR_FAILED"},
                          {0x00, 0x10, 100, 0, L"STR_TEST_US_FAILED"},
                          {0x01, 0x02, 100, 100, L"STR_TEST_IR_US_FAILED"}};
    for (const Case& test : cases)
    {
        SimBarConfig config;
        config.testUltrasound = test.ultrasound;
        config.testInfrared = test.infrared;
        BarLink link(config, &m_clock);
        ASSERT_TRUE(link.Setup());
        YDKPtr<YCSEnvironmentalTest> environment;
        ASSERT_TRUE(link.Protocol()->QueryInterface(IID_YCSEnvironmentalTest, environment.Receive()));
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(environment->GetEventSource(&source));
        YDKPtr<YOSEventQueue> queue;
        ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&queue));
        source->AddListener(queue);
        EXPECT_EQ(environment->GetInfraredResult(), -1);
        link.StartReading();
        ASSERT_TRUE(environment->StartTest());
        ASSERT_TRUE(WaitUntil([&] { return environment->GetInfraredResult() != -1; }));
        EXPECT_EQ(environment->GetUltrasoundResult(), test.us);
        EXPECT_EQ(environment->GetInfraredResult(), test.ir);
        std::vector<YDKPtr<YOSEvent>> events;
        ASSERT_TRUE(WaitUntil([&] {
            YDKPtr<YOSEvent> event;
            if (queue->Pop(&event) && !event.IsNull())
                events.push_back(event);
            return events.size() >= 3;
        }));
        const auto* last = reinterpret_cast<const YCS_ENVIRONMENT_RESULT_RECORD*>(events[2]->GetData());
        EXPECT_EQ(last->header.size, sizeof(YCS_ENVIRONMENT_RESULT_RECORD));
        EXPECT_EQ(last->ultrasound, test.us);
        EXPECT_EQ(last->infrared, test.ir);
        EXPECT_EQ(std::wstring(last->text), test.text);
        const auto* done = reinterpret_cast<const YCS_ENVIRONMENT_PROGRESS_RECORD*>(events[1]->GetData());
        EXPECT_EQ(done->progress, 100);
        source->RemoveListener(queue);
    }
}

TEST_F(BarProtocolTest, ProtocolAnswersItsInterfaces)
{
    YDKPtr<YBSBarProtocolImpl> protocol;
    protocol.Attach(new YBSBarProtocolImpl(&m_clock));
    yoreltest::ExpectInterfaceContract(static_cast<YBSProtocol*>(protocol.Get()),
                                       {IID_YBSProtocol, IID_YCSEnvironmentalTest, IID_YCSLocalStorage, IID_YCSRovik,
                                        IID_YCSDeviceSettings});
    // Before a handshake the memory figures are unknown.
    EXPECT_EQ(protocol->GetCapacity(), 0xFFFFFFFFu);

    YDKPtr<YBSBarProtocolFactoryImpl> factory;
    factory.Attach(new YBSBarProtocolFactoryImpl(&m_clock));
    EXPECT_EQ(factory->GetProtocolType(), YBS_PROTOCOL_CAPTURE_BAR);
    YDKPtr<YBSProtocol> made;
    ASSERT_TRUE(factory->CreateProtocol(&made));
    EXPECT_FALSE(made.IsNull());
}
} // namespace
