// The hub protocol against a virtual hub with virtual remote devices, the
// test playing the hub device (Setup, then ReadEvent and FreeRecord in a
// loop, Write for approvals and data): the set-up's frames byte for byte,
// the channel choice, the hub's own firmware, binding, data both ways,
// silent and rogue devices, upgrades over the radio, and malformed input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "RadiolinkTestSupport.h"
#include "YBSCommandProcessors.h"
#include "YBSHubProtocolImpl.h"
#include "YBSVirtualHub.h"
#include "YDKGlobals.h"
#include "YOSObject.h"

namespace
{
using ybstest::Frame;
using ybstest::GroupOf;
using ybstest::IdentifierOf;
using ybstest::ManualClock;
using ybstest::VirtualDevice;
using ybstest::VirtualHub;
using ybstest::VirtualHubConfig;

constexpr uint32_t kHubProduct = 0x01010007;
constexpr uint16_t kHubAddress = 0x3400;
constexpr uint16_t kHubPan = 0x5678;
constexpr uint32_t kPenProduct = 0x01020031;
constexpr uint32_t kPenKind = 0x20002;

// One record as the hub device sees it.
struct Record
{
    uint32_t type = 0;
    std::vector<uint32_t> words; // after type and size
    std::vector<uint8_t> bytes;  // a data record's bytes
};

Record Copy(const YBS_HUB_RECORD* record)
{
    Record copy;
    copy.type = record->type;
    const uint32_t fields = record->type == HUB_RECORD_DATA ? 4 : record->size / 4;
    for (uint32_t i = 2; i < fields; ++i)
        copy.words.push_back(YBSGetRecordWord(record, i));
    if (record->type == HUB_RECORD_DATA)
    {
        EXPECT_EQ(record->size, 22 + YBSGetRecordWord(record, 3) - 3);
        copy.bytes.assign(YBSGetRecordBytes(record), YBSGetRecordBytes(record) + YBSGetRecordWord(record, 3));
    }
    return copy;
}

class RecordingCallback final : public YBSHubProtocolSetupCallback
{
public:
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    void OnSetupRecord(const YBS_HUB_RECORD* record) override { records.push_back(Copy(record)); }
    std::vector<uint32_t> Types() const
    {
        std::vector<uint32_t> types;
        for (const Record& record : records)
            types.push_back(record.type);
        return types;
    }
    std::vector<Record> records;
};

// A data record as written by the hub device for a remote device.
std::vector<uint8_t> DataRecord(uint16_t address, const std::vector<uint8_t>& bytes, uint32_t count)
{
    std::vector<uint8_t> record(16 + bytes.size());
    YBSPutU32(record.data(), HUB_RECORD_DATA);
    YBSPutU32(record.data() + 4, static_cast<uint32_t>(record.size()));
    YBSPutU32(record.data() + 8, address);
    YBSPutU32(record.data() + 12, count);
    std::copy(bytes.begin(), bytes.end(), record.begin() + 16);
    return record;
}

class HubProtocolTest : public ybstest::KitTest
{
protected:
    void PrepareInstallation() override
    {
        const std::string system = m_installation->Dir() + "/system";
        ::unlink(system.c_str());
        m_folder = system + "/dev_radiolink";
        for (const std::string& dir : {system, m_folder})
            ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755)) << dir;
    }
    void TearDown() override
    {
        if (!m_protocol.IsNull())
            m_protocol->Shutdown();
        m_hub.reset();
        m_protocol.Release();
        m_connection.Release();
        m_stream.Release();
        ybstest::KitTest::TearDown();
    }

    // A firmware image of `blocks` blocks for the product and index.
    void AddFirmware(uint32_t product, uint32_t index, uint32_t version, uint32_t blocks, uint32_t check = 0xC0FFEE01)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "%02X_%04X_%02X_%08X_%08X_0.dat", (product >> 16) & 0xFF,
                      product & 0xFFFF, index, version, check);
        std::ofstream(m_folder + "/" + name) << ybstest::HexText(ybstest::Bytes(64 * blocks));
    }

    // The protocol on one end of a socketpair, the virtual hub on the other.
    // The hub's bootloader answers some commands in a group the send thread
    // does not wait for: those tests run on the real clock, where its wait
    // ends after 125 ms as it does with a real hub.
    void Connect(const VirtualHubConfig& config = VirtualHubConfig(), bool manualClock = true)
    {
        ybstest::SocketPair pair;
        m_stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(m_stream));
        m_hub = std::make_unique<VirtualHub>(pair.TakeFar(), config);
        m_protocol.Attach(new YBSHubProtocolImpl(manualClock ? &m_clock : nullptr));
        m_protocol->SetRandomSource([this] { return m_draws.empty() ? 0u : m_draws[m_drawn++ % m_draws.size()]; });
    }

    bool Setup(YOSList** versions = nullptr)
    {
        uint32_t product = 0, device = 0;
        YDKPtr<YOSList> list;
        const bool ok = m_protocol->Setup(m_connection, &product, &device, &list, &m_callback) != 0;
        m_product = product;
        m_device = device;
        if (versions != nullptr)
            *versions = list.Detach();
        return ok;
    }

    // The next record ReadEvent gives; type 0 when none came in time.
    Record Next(std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end)
        {
            YBS_HUB_RECORD* record = nullptr;
            const uint32_t type = m_protocol->ReadEvent(&record);
            if (record != nullptr)
            {
                EXPECT_EQ(type, record->type);
                Record copy = Copy(record);
                m_protocol->FreeRecord(record);
                return copy;
            }
        }
        return Record();
    }
    // Reads records until one of the type comes; the others are kept.
    Record NextOf(uint32_t type, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        for (auto it = m_skipped.begin(); it != m_skipped.end(); ++it)
            if (it->type == type)
            {
                Record record = *it;
                m_skipped.erase(it);
                return record;
            }
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end)
        {
            Record record = Next(std::chrono::milliseconds(200));
            if (record.type == type)
                return record;
            if (record.type != 0)
                m_skipped.push_back(record);
        }
        return Record();
    }
    // Keeps reading until the host wrote a frame matching `match`.
    bool PumpUntilWritten(const std::function<bool(const Frame&)>& match,
                          std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end)
        {
            for (const Frame& frame : m_hub->Simulator().Written())
                if (match(frame))
                    return true;
            Record record = Next(std::chrono::milliseconds(100));
            if (record.type != 0)
                m_skipped.push_back(record);
        }
        return false;
    }
    size_t CountWritten(uint8_t group, uint8_t identifier, uint16_t destination)
    {
        size_t count = 0;
        for (const Frame& frame : m_hub->Simulator().Written())
            count += GroupOf(frame) == group && IdentifierOf(frame) == identifier &&
                     ybstest::DestinationOf(frame) == destination;
        return count;
    }

    void Approve(uint32_t product, uint32_t deviceId)
    {
        uint8_t approve[24] = {};
        YBSPutU32(approve, HUB_RECORD_BIND_APPROVE);
        YBSPutU32(approve + 4, sizeof(approve));
        YBSPutU32(approve + 16, product);
        YBSPutU32(approve + 20, deviceId);
        EXPECT_TRUE(m_protocol->Write(reinterpret_cast<const YBS_HUB_RECORD*>(approve)));
    }
    // A device behind the hub asks to bind, is approved and asks again until
    // it has its address (a busy transport leaves a request unanswered).
    void Bind(const VirtualDevice& device, uint32_t target = 0xFFFFFFFF)
    {
        m_hub->AddDevice(device);
        m_hub->RequestBind(device.deviceId, target);
        Record first = Next(std::chrono::milliseconds(300));
        if (first.type != 0)
            m_skipped.push_back(first);
        Approve(device.product, device.deviceId);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_hub->RequestBindUntilBound(device.deviceId, target) && std::chrono::steady_clock::now() < end)
        {
            for (int i = 0; i < 5 && m_hub->Device(device.deviceId).address == 0; ++i)
            {
                Record record = Next(std::chrono::milliseconds(100));
                if (record.type != 0)
                    m_skipped.push_back(record);
            }
        }
        EXPECT_NE(0, m_hub->Device(device.deviceId).address);
    }
    VirtualDevice Pen(uint32_t deviceId, std::vector<uint32_t> versions = {})
    {
        VirtualDevice pen;
        pen.product = kPenProduct;
        pen.deviceId = deviceId;
        pen.versions = std::move(versions);
        return pen;
    }
    // Binds the pen and reads up to its connection; its address.
    uint16_t BindAndConnect(uint32_t deviceId)
    {
        Bind(Pen(deviceId));
        const Record connected = NextOf(HUB_RECORD_DEVICE_CONNECTED);
        EXPECT_EQ(HUB_RECORD_DEVICE_CONNECTED, connected.type);
        return connected.words.empty() ? 0 : static_cast<uint16_t>(connected.words[0]);
    }

    std::string m_folder;
    ManualClock m_clock;
    YDKPtr<ybstest::SocketIO> m_stream;
    YDKPtr<ybstest::StreamConnection> m_connection;
    std::unique_ptr<VirtualHub> m_hub;
    YDKPtr<YBSHubProtocolImpl> m_protocol;
    RecordingCallback m_callback;
    std::vector<uint32_t> m_draws = {0};
    size_t m_drawn = 0;
    uint32_t m_product = 0;
    uint32_t m_device = 0;
    std::vector<Record> m_skipped;
};

std::string GoldenPath(const std::string& name)
{
    return yoreltest::SourceDir() + "/plugins/devices/dev_radiolink/tests/data/" + name;
}

// The frames of a golden file ("name hex" lines) in order.
std::vector<std::pair<std::string, std::string>> GoldenLines(const std::string& name)
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::ifstream in(GoldenPath(name));
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find(' ');
        lines.emplace_back(line.substr(0, blank), line.substr(blank + 1));
    }
    return lines;
}

// A frame's text with its sequence number blanked.
std::string Unsequenced(Frame frame)
{
    frame[YBS_FRAME_SEQUENCE] = 0;
    return ybstest::FrameText(frame);
}

TEST_F(HubProtocolTest, SetupSendsItsCommandsInOrderAndHandsOutTheHub)
{
    Connect();
    m_draws = {32};
    YDKPtr<YOSList> versions;
    ASSERT_TRUE(Setup(&versions));
    EXPECT_EQ(kHubProduct, m_product);
    EXPECT_EQ(0x12345678u, m_device);
    EXPECT_EQ(kHubPan, m_protocol->GetPanId());
    EXPECT_EQ(kHubAddress, m_protocol->GetHubAddress());

    const std::vector<Frame> written = m_hub->Simulator().Written();
    const auto golden = GoldenLines("hub_setup_frames.txt");
    ASSERT_EQ(golden.size(), written.size());
    for (size_t i = 0; i < golden.size(); ++i)
        EXPECT_EQ(golden[i].second, Unsequenced(written[i])) << golden[i].first;

    // Energies 40 10 30 20 50: the quietest three weigh 21, 11, 1; draw 32 takes the last.
    EXPECT_EQ(2, m_hub->Channel());

    // Version 0x01020105: major, minor, build, 0.
    ASSERT_FALSE(versions.IsNull());
    // The list keeps its reference.
    YOSInterface* head = nullptr;
    ASSERT_TRUE(versions->GetHead(&head));
    YOSData* words = static_cast<YOSData*>(head);
    ASSERT_EQ(16u, words->GetSize());
    const uint8_t* bytes = words->GetData();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 0x105, 0}),
              (std::vector<uint32_t>{YBSGetU32(bytes), YBSGetU32(bytes + 4), YBSGetU32(bytes + 8),
                                     YBSGetU32(bytes + 12)}));
    EXPECT_TRUE(m_callback.records.empty());
}

TEST(ChannelChoiceTest, QuieterChannelsWeighMoreAndTheLouderHalfIsNeverTaken)
{
    struct Case
    {
        std::vector<uint16_t> energies;
        uint32_t draw;
        uint8_t channel;
    };
    // Weights 21, 11, 1 over energies 10, 20, 30 (a total of 33).
    const Case cases[] = {
        {{10, 20, 30, 40, 50}, 0, 0},  {{10, 20, 30, 40, 50}, 20, 0}, {{10, 20, 30, 40, 50}, 21, 1},
        {{10, 20, 30, 40, 50}, 31, 1}, {{10, 20, 30, 40, 50}, 32, 2}, {{10, 20, 30, 40, 50}, 33, 0},
        {{50, 30, 40, 10, 20}, 0, 3},  {{50, 30, 40, 10, 20}, 32, 1}, {{0x8001, 600, 400}, 113, 0},
    };
    for (const Case& c : cases)
    {
        const uint32_t draw = c.draw;
        EXPECT_EQ(c.channel, YBSChooseChannel(c.energies, [draw] { return draw; })) << c.draw;
    }
    // No draw without a choice.
    for (const std::vector<uint16_t>& energies : {std::vector<uint16_t>{}, std::vector<uint16_t>{77}})
        EXPECT_EQ(0, YBSChooseChannel(energies, []() -> uint32_t {
                      ADD_FAILURE() << "drawn";
                      return 0;
                  }));
    // Five channels: only the three quietest ever come up.
    for (uint32_t draw = 0; draw < 200; ++draw)
    {
        const uint8_t channel = YBSChooseChannel({50, 10, 40, 20, 30}, [draw] { return draw; });
        EXPECT_TRUE(channel == 1 || channel == 3 || channel == 4) << draw;
    }
}

TEST_F(HubProtocolTest, ASilentHubFailsTheSetupWithinThreeSecondsPerCommand)
{
    VirtualHubConfig config;
    config.silent = true;
    Connect(config, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Setup());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Set hub state 0 and the hub query each wait their 3 s; nothing more goes out.
    EXPECT_GE(seconds, 5.9);
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(2u, m_hub->Simulator().Written().size());
    EXPECT_EQ(0, m_protocol->GetHubAddress());
}

TEST_F(HubProtocolTest, AHubInItsBootloaderIsProgrammedAndTheNextSetupSucceeds)
{
    AddFirmware(kHubProduct, 0, 0x01030100, 3);
    VirtualHubConfig config;
    config.bootloader = true;
    Connect(config, false);
    EXPECT_FALSE(Setup());
    EXPECT_EQ((std::vector<uint32_t>{HUB_RECORD_UPGRADE_BEGIN, HUB_RECORD_UPGRADE_STARTED, HUB_RECORD_UPGRADE_PROGRESS,
                                     HUB_RECORD_UPGRADE_PROGRESS, HUB_RECORD_UPGRADE_PROGRESS,
                                     HUB_RECORD_UPGRADE_FINISHED}),
              m_callback.Types());
    std::vector<uint32_t> values;
    for (const Record& record : m_callback.records)
    {
        // The hub's records: its product >> 16 as address, device 0.
        EXPECT_EQ((std::vector<uint32_t>{kHubProduct >> 16, 0x10000, kHubProduct, 0}),
                  std::vector<uint32_t>(record.words.begin(), record.words.begin() + 4));
        values.push_back(record.words[4]);
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 33, 66, 100}), values);
    EXPECT_FALSE(m_hub->InBootloader());
    EXPECT_EQ(0x01030100u, m_hub->Version());

    m_callback.records.clear();
    EXPECT_TRUE(Setup());
    EXPECT_TRUE(m_callback.records.empty());
}

TEST_F(HubProtocolTest, SixFailedProgrammingAttemptsReportTheHubFailed)
{
    AddFirmware(kHubProduct, 0, 0x01030100, 1);
    VirtualHubConfig config;
    config.bootloader = true;
    config.failVerify = true;
    Connect(config, false);
    EXPECT_FALSE(Setup());
    EXPECT_EQ(6u, m_hub->ProgrammingAttempts());
    const std::vector<uint32_t> types = m_callback.Types();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(HUB_RECORD_DEVICE_FAILED, types.back());
    EXPECT_EQ(6, std::count(types.begin(), types.end(), HUB_RECORD_UPGRADE_FINISHED));
    EXPECT_EQ((std::vector<uint32_t>{0, 0x10000, kHubProduct, 0}), m_callback.records.back().words);
    EXPECT_EQ(1u, m_log.Count(L"Firmware update failed for ProductID:1010007, FirmwareUpgradeCount:6"));
}

TEST_F(HubProtocolTest, AHubWithAnOlderApplicationIsSentToItsBootloader)
{
    AddFirmware(kHubProduct, 0, 0x01030100, 1);
    Connect(VirtualHubConfig(), false);
    EXPECT_FALSE(Setup());
    EXPECT_EQ(std::vector<uint32_t>{HUB_RECORD_UPGRADE_BEGIN}, m_callback.Types());
    EXPECT_TRUE(m_hub->InBootloader());
    EXPECT_EQ(1u, CountWritten(YBS_GROUP_HUB, 0x28, kHubAddress));
}

TEST_F(HubProtocolTest, MalformedHubAnswersFailTheSetup)
{
    // A hub information of 6 bytes and an energy scan claiming 255 channels.
    for (int which = 0; which < 2; ++which)
    {
        Connect(VirtualHubConfig(), false);
        m_hub->Simulator().SetResponder([which](const Frame& frame) -> std::vector<Frame> {
            const uint8_t id = IdentifierOf(frame);
            const uint16_t to = ybstest::DestinationOf(frame);
            if (id == 0xC6)
                return {ybstest::MakeFrame(0x80, 0x06, to, 0,
                                           which == 0 ? std::vector<uint8_t>{7, 0, 1, 0x78, 0x56, 0x34}
                                                      : std::vector<uint8_t>{7, 0, 1, 0x78, 0x56, 0x34, 0x12, 0, 1,
                                                                             2, 5, 1},
                                           0)};
            if (id == 0xC4)
                return {ybstest::MakeFrame(0x80, 0x04, to, 0, {0, 0, 255, 10, 0, 20, 0}, 0x5678)};
            return {ybstest::MakeFrame(GroupOf(frame), 0x0F, to, 0, {id, 0}, 0)};
        });
        EXPECT_FALSE(Setup()) << which;
        m_protocol->Shutdown();
    }
    EXPECT_EQ(1u, m_log.Count(L"Dropped malformed hub information"));
    EXPECT_EQ(1u, m_log.Count(L"Dropped malformed energy scan result"));
}

TEST_F(HubProtocolTest, DevicesAskToBindAreApprovedAndConnect)
{
    Connect();
    ASSERT_TRUE(Setup());
    m_hub->AddDevice(Pen(0xA1));
    m_hub->AddDevice(Pen(0xA2));
    m_clock.Advance(5001);

    // A request naming another hub is ignored; one naming any hub is reported.
    m_hub->RequestBind(0xA1, 0x99999999);
    EXPECT_EQ(0u, Next(std::chrono::seconds(1)).type);
    m_hub->RequestBind(0xA1);
    const Record request = NextOf(HUB_RECORD_BIND_REQUEST);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, kPenKind, kPenProduct, 0xA1}), request.words);
    // Within 5 s one report covers every new device.
    m_hub->RequestBind(0xA2);
    EXPECT_EQ(0u, NextOf(HUB_RECORD_BIND_REQUEST, std::chrono::seconds(2)).type);
    m_clock.Advance(5001);
    m_hub->RequestBind(0xA2);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, kPenKind, kPenProduct, 0xA2}), NextOf(HUB_RECORD_BIND_REQUEST).words);

    Approve(kPenProduct, 0xA1);
    m_hub->RequestBind(0xA1);
    const Record connected = NextOf(HUB_RECORD_DEVICE_CONNECTED);
    EXPECT_EQ((std::vector<uint32_t>{kHubAddress | 1, kPenKind, kPenProduct, 0xA1}), connected.words);

    // The accept went to 0xFFFE on the broadcast PAN with PAN, address, hub
    // address, device and hub identifiers; the acknowledgement to the address.
    size_t accepts = 0;
    for (const Frame& frame : m_hub->Simulator().Written())
        if (GroupOf(frame) == 0x01 && IdentifierOf(frame) == 0xC2)
        {
            ++accepts;
            EXPECT_EQ("618800fffffeff0034 01c20e 785601340034a100000078563412" "4b", Unsequenced(frame));
        }
    EXPECT_EQ(1u, accepts);
    EXPECT_EQ(1u, CountWritten(0x01, 0xC3, kHubAddress | 1));

    // Asking to bind again removes the bound device.
    m_hub->RequestBind(0xA1);
    EXPECT_EQ(std::vector<uint32_t>{kHubAddress | 1}, NextOf(HUB_RECORD_DEVICE_REMOVED).words);
}

TEST_F(HubProtocolTest, DataTravelsBothWaysAndChannelQueriesAreAnsweredAtHome)
{
    Connect();
    ASSERT_TRUE(Setup());
    const uint16_t pen = BindAndConnect(0xB1);

    m_hub->SendData(0xB1, 0x10, 0x01, {1, 2, 3, 4, 5});
    const Record data = NextOf(HUB_RECORD_DATA);
    EXPECT_EQ((std::vector<uint32_t>{pen, 8}), data.words);
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x01, 5, 1, 2, 3, 4, 5}), data.bytes);

    // A write goes out as a frame to its address; a checksum byte after it is ignored.
    std::vector<uint8_t> record = DataRecord(pen, {0x10, 0x42, 2, 0xAA, 0xBB, 0x00}, 6);
    EXPECT_TRUE(m_protocol->Write(reinterpret_cast<const YBS_HUB_RECORD*>(record.data())));
    EXPECT_TRUE(PumpUntilWritten([pen](const Frame& frame) {
        return GroupOf(frame) == 0x10 && IdentifierOf(frame) == 0x42 && ybstest::DestinationOf(frame) == pen &&
               frame[11] == 2 && frame[12] == 0xAA && frame[13] == 0xBB && frame[14] == (0x10 ^ 0x42 ^ 2 ^ 0xAA ^ 0xBB);
    }));

    // The channel query never reaches the hub; the next read answers it.
    record = DataRecord(pen, {0xF0, 0xC0, 0}, 3);
    EXPECT_TRUE(m_protocol->Write(reinterpret_cast<const YBS_HUB_RECORD*>(record.data())));
    YBS_HUB_RECORD* answer = nullptr;
    ASSERT_EQ(HUB_RECORD_DATA, m_protocol->ReadEvent(&answer));
    const Record copied = Copy(answer);
    m_protocol->FreeRecord(answer);
    EXPECT_EQ((std::vector<uint32_t>{pen, 4}), copied.words);
    EXPECT_EQ((std::vector<uint8_t>{0xF0, 0x00, 0x01, m_hub->Channel()}), copied.bytes);
    EXPECT_EQ(0u, CountWritten(0xF0, 0xC0, pen));

    // Longer than a frame holds, longer than the record, or a packet longer
    // than its bytes: refused.
    record = DataRecord(pen, std::vector<uint8_t>(117, 0), 117);
    record[16 + 2] = 114;
    EXPECT_FALSE(m_protocol->Write(reinterpret_cast<const YBS_HUB_RECORD*>(record.data())));
    record = DataRecord(pen, {0x10, 0x01, 0}, 40);
    EXPECT_FALSE(m_protocol->Write(reinterpret_cast<const YBS_HUB_RECORD*>(record.data())));
    record = DataRecord(pen, {0x10, 0x01, 9, 1}, 4);
    EXPECT_FALSE(m_protocol->Write(reinterpret_cast<const YBS_HUB_RECORD*>(record.data())));
    EXPECT_EQ(3u, m_log.Count(L"Refused data record"));
    // 116 bytes is the most a frame carries.
    record = DataRecord(pen, std::vector<uint8_t>(116, 0), 116);
    record[16] = 0x10;
    record[16 + 2] = 113;
    EXPECT_TRUE(m_protocol->Write(reinterpret_cast<const YBS_HUB_RECORD*>(record.data())));
}

TEST_F(HubProtocolTest, RoguePollsSilentDevicesAndALostStream)
{
    Connect();
    ASSERT_TRUE(Setup());
    const uint16_t first = BindAndConnect(0xC1);
    const uint16_t second = BindAndConnect(0xC2);
    EXPECT_NE(first, second);

    // A device the host does not know polls: it gets a record and an unbind.
    VirtualDevice rogue = Pen(0xC9);
    rogue.address = kHubAddress | 0x77;
    m_hub->AddDevice(rogue);
    m_hub->ReportPoll(kHubAddress | 0x77);
    EXPECT_TRUE(PumpUntilWritten([](const Frame& frame) {
        return GroupOf(frame) == 0x01 && IdentifierOf(frame) == 0x4E &&
               ybstest::DestinationOf(frame) == (kHubAddress | 0x77);
    }));
    EXPECT_EQ(1u, m_log.Count(L"Set Rogue Poll ProductID:FFFFFFFF, DeviceID:1, Addr:3477"));

    // Both pens silent at once: two removals on two successive calls.
    m_hub->SetDeviceSilent(0xC1, true);
    m_hub->SetDeviceSilent(0xC2, true);
    m_clock.Advance(4600);
    std::vector<uint32_t> removed;
    for (int i = 0; i < 2; ++i)
    {
        const Record record = Next();
        EXPECT_EQ(HUB_RECORD_DEVICE_REMOVED, record.type);
        removed.push_back(record.words.empty() ? 0 : record.words[0]);
    }
    EXPECT_EQ((std::set<uint32_t>{first, second}), std::set<uint32_t>(removed.begin(), removed.end()));

    m_hub->Simulator().Fail();
    EXPECT_EQ(HUB_RECORD_IO_LOST, NextOf(HUB_RECORD_IO_LOST).type);
}

TEST_F(HubProtocolTest, MalformedDeviceFramesAreDroppedWithoutARecord)
{
    Connect();
    ASSERT_TRUE(Setup());
    m_clock.Advance(5001);
    // A bind request of 6 bytes makes no record and no device.
    m_hub->SendFrame(ybstest::MakeFrame(0x01, 0x01, 0xFFFE, kHubAddress, {0, 0, 0x31, 0, 2, 0xD1}, 0xFFFF));
    EXPECT_EQ(0u, Next(std::chrono::seconds(1)).type);
    EXPECT_EQ(1u, m_log.Count(L"Dropped malformed bind request"));

    // Device information claiming 15 images in 20 bytes leaves the pen
    // bound but not connected; a good one then connects it.
    VirtualDevice pen = Pen(0xD1);
    pen.info = {0x31, 0x00, 0x02, 0xD1, 0, 0, 0, 0x1F};
    pen.info.resize(20, 0);
    Bind(pen);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_log.Count(L"Dropped malformed device information") == 0 && std::chrono::steady_clock::now() < end)
        EXPECT_EQ(0u, Next(std::chrono::milliseconds(100)).type);
    EXPECT_EQ(1u, m_log.Count(L"Dropped malformed device information"));
    EXPECT_EQ(0u, NextOf(HUB_RECORD_DEVICE_CONNECTED, std::chrono::seconds(1)).type);
    m_hub->SendData(0xD1, 0x01, 0x03, {0x31, 0x00, 0x02, 0xD1, 0, 0, 0, 0x10});
    EXPECT_EQ(0xD1u, NextOf(HUB_RECORD_DEVICE_CONNECTED).words[3]);
}

TEST_F(HubProtocolTest, ADeviceIsUpgradedInRunModeBlockByBlock)
{
    AddFirmware(kPenProduct, 0, 0x0000C102, 2);
    Connect();
    ASSERT_TRUE(Setup());
    Bind(Pen(0xE1, {0x0000C101}));
    const Record started = NextOf(HUB_RECORD_UPGRADE_STARTED);
    ASSERT_EQ(5u, started.words.size());
    const uint16_t pen = static_cast<uint16_t>(started.words[0]);
    EXPECT_EQ((std::vector<uint32_t>{pen, kPenKind, kPenProduct, 0xE1, 0}), started.words);
    // k = 2 blocks: 5 frames; the first confirmation is 20 %.
    EXPECT_EQ(20u, NextOf(HUB_RECORD_UPGRADE_PROGRESS).words[4]);
    EXPECT_EQ(100u, NextOf(HUB_RECORD_UPGRADE_FINISHED).words[4]);
    EXPECT_TRUE(PumpUntilWritten([pen](const Frame& frame) {
        return GroupOf(frame) == 0x01 && IdentifierOf(frame) == 0x4E && ybstest::DestinationOf(frame) == pen;
    }));
    const VirtualDevice device = m_hub->Device(0xE1);
    EXPECT_EQ((std::vector<uint16_t>{0, 1}), device.blocks);
    EXPECT_EQ(1u, device.verifies);
    EXPECT_EQ(1u, device.runs);
    EXPECT_EQ(1u, CountWritten(0x05, 0x82, pen));
    EXPECT_EQ(1u, CountWritten(0x05, 0x45, pen));
}

TEST_F(HubProtocolTest, ABitFifteenClearImageNeedsAWiredUpgradeEveryFiveSeconds)
{
    AddFirmware(kPenProduct, 0, 0x00000102, 1);
    Connect();
    ASSERT_TRUE(Setup());
    Bind(Pen(0xF1, {0x00000101}));
    const uint16_t pen = m_hub->Device(0xF1).address;
    ASSERT_TRUE(PumpUntilWritten([pen](const Frame& frame) {
        return GroupOf(frame) == 0x01 && IdentifierOf(frame) == 0xC3 && ybstest::DestinationOf(frame) == pen;
    }));
    Next(std::chrono::milliseconds(500));
    for (int round = 0; round < 2; ++round)
    {
        // Polls keep the pen present while the clock moves.
        m_clock.Advance(2600);
        m_hub->ReportPoll(pen);
        Next(std::chrono::milliseconds(800));
        m_clock.Advance(2600);
        m_hub->ReportPoll(pen);
        const Record wired = NextOf(HUB_RECORD_WIRED_UPGRADE_NEEDED, std::chrono::seconds(5));
        EXPECT_EQ((std::vector<uint32_t>{pen, kPenKind, kPenProduct, 0xF1}), wired.words) << round;
    }
}

TEST_F(HubProtocolTest, ADeviceInItsBootloaderIsProgrammedOrUnbound)
{
    AddFirmware(kPenProduct, 0, 0x0000C102, 1);
    Connect();
    ASSERT_TRUE(Setup());
    // Naming this hub, it is accepted at once; the approval that Bind sends
    // after it comes late and leaves its binding and upgrade alone.
    VirtualDevice pen = Pen(0x1A);
    pen.bootloader = true;
    Bind(pen, 0x12345678);
    EXPECT_EQ(HUB_RECORD_UPGRADE_STARTED, NextOf(HUB_RECORD_UPGRADE_STARTED).type);
    EXPECT_EQ(HUB_RECORD_UPGRADE_FINISHED, NextOf(HUB_RECORD_UPGRADE_FINISHED).type);
    // The run command may still be on its way to the hub.
    const auto ran = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_hub->Device(0x1A).runs == 0 && std::chrono::steady_clock::now() < ran)
        Next(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, m_hub->Device(0x1A).runs);


    // A product without an image is unbound at once.
    VirtualDevice bare = Pen(0x1B);
    bare.product = 0x01020099;
    bare.bootloader = true;
    m_hub->AddDevice(bare);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_hub->Device(0x1B).unbinds == 0 && std::chrono::steady_clock::now() < end)
    {
        // Asks again while the transport was busy with the other pen's unbind.
        if (m_hub->Device(0x1B).address == 0)
            m_hub->RequestBindUntilBound(0x1B, 0x12345678);
        for (int i = 0; i < 5 && m_hub->Device(0x1B).unbinds == 0; ++i)
            Next(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(1u, m_hub->Device(0x1B).unbinds);
    EXPECT_EQ(1u, m_log.Count(L"Unbinding device In Firmware Upgrade Mode"));
}
// The pen takes the firmware frames silently; the test answers for it.
TEST_F(HubProtocolTest, BlockConfirmationsAdvanceOnlyForTheBlockSentAndAFailedVerifyEndsTheUpgrade)
{
    AddFirmware(kPenProduct, 0, 0x0000C102, 3);
    Connect();
    ASSERT_TRUE(Setup());
    VirtualDevice pen = Pen(0x2A, {0x0000C101});
    pen.ignoresFirmware = true;
    Bind(pen);
    const Record started = NextOf(HUB_RECORD_UPGRADE_STARTED);
    ASSERT_EQ(5u, started.words.size());
    const uint16_t address = static_cast<uint16_t>(started.words[0]);
    YBSMessageProcessor& transport = m_protocol->GetMessageProcessor();

    struct Step
    {
        uint8_t identifier;
        std::vector<uint8_t> payload;
        uint32_t progress;
        const wchar_t* logged;
    };
    // k = 3 blocks: 6 frames.
    const Step steps[] = {
        {0x0F, {0x82, 0}, 16, nullptr},
        {0x03, {0, 0}, 33, nullptr},
        {0x03, {0, 0}, 33, L"Firmware upgrade Recd Block:0 for Block:1 sent - stale confirm - ignoring"},
        {0x03, {5, 0}, 33, L"Firmware upgrade Recd Block:5 for Block:1 sent"},
        {0x0F, {0xC3, 4}, 33, nullptr},
        {0x03, {1, 0}, 50, nullptr},
        {0x03, {2, 0}, 66, nullptr},
    };
    for (const Step& step : steps)
    {
        // Frames leave the queue as the hub takes them: count both.
        auto sent = [&] { return transport.GetQueueLength() + m_hub->Device(0x2A).framesTaken; };
        const size_t queued = sent();
        m_hub->SendData(0x2A, 0x05, step.identifier, step.payload);
        const Record progress = NextOf(HUB_RECORD_UPGRADE_PROGRESS);
        ASSERT_EQ(5u, progress.words.size());
        EXPECT_EQ(step.progress, progress.words[4]) << int(step.identifier);
        if (step.logged != nullptr)
        {
            EXPECT_EQ(1u, m_log.Count(step.logged)) << int(step.identifier);
        }
        // The others send the head again or the next frame. A busy machine
        // may add a resend of a frame the hub was slow to take, so this is a
        // lower bound; a stale confirmation is known by its log line.
        const bool sends = !(step.logged != nullptr && step.payload[0] == 0) && step.identifier != 0x0F;
        // A frame on its way to the hub is in neither count for a moment.
        const size_t wanted = queued + (sends || step.payload[0] == 0x82 ? 1 : 0);
        for (int wait = 0; wait < 1000 && sent() < wanted; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_LE(wanted, sent())
            << int(step.identifier) << " " << int(step.payload[0]);
    }
    m_hub->SendData(0x2A, 0x05, 0x04, {1});
    EXPECT_EQ(100u, NextOf(HUB_RECORD_UPGRADE_FINISHED).words[4]);
    wchar_t line[64];
    std::swprintf(line, 64, L"FAILED FIRMWARE UPGRADE for DeviceAddr:%X", static_cast<unsigned>(address));
    EXPECT_EQ(1u, m_log.Count(line));
    YDKPtr<YBSDeviceData> device;
    ASSERT_TRUE(m_protocol->FindDevice(YBSDeviceUniqueInformation{kPenProduct, 0x2A}, &device));
    EXPECT_EQ(DEVICE_STATE_UNBINDING, device->GetState());
    EXPECT_FALSE(device->IsUpgradeInProgress());
}

TEST_F(HubProtocolTest, ASecondDeviceWaitsForTheUpgradeOfTheFirstAndIsThenUnbound)
{
    AddFirmware(kPenProduct, 0, 0x0000C102, 1);
    Connect();
    ASSERT_TRUE(Setup());
    VirtualDevice waiting = Pen(0x3B, {0x0000C101});
    waiting.holdsInfo = true;
    Bind(waiting);
    const uint16_t second = m_hub->Device(0x3B).address;
    ASSERT_TRUE(PumpUntilWritten([second](const Frame& frame) {
        return GroupOf(frame) == 0x01 && IdentifierOf(frame) == 0xC3 && ybstest::DestinationOf(frame) == second;
    }));
    Next(std::chrono::milliseconds(500));
    VirtualDevice first = Pen(0x3A, {0x0000C101});
    first.ignoresFirmware = true;
    Bind(first);
    const uint16_t address = static_cast<uint16_t>(NextOf(HUB_RECORD_UPGRADE_STARTED).words.at(0));

    // The second pen tells its firmware while the first is being upgraded.
    m_hub->SendData(0x3B, 0x01, 0x03, {0x31, 0x00, 0x02, 0x3B, 0, 0, 0, 0x11, 0x00, 0x00, 0x01, 0xC1, 0, 0, 0, 0});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_log.Count(L"Add device to Wait State") == 0 && std::chrono::steady_clock::now() < end)
        Next(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, m_log.Count(L"Add device to Wait State. ProductID:1020031, DeviceID:3B"));
    YDKPtr<YBSDeviceData> device;
    ASSERT_TRUE(m_protocol->FindDevice(YBSDeviceUniqueInformation{kPenProduct, 0x3B}, &device));
    EXPECT_EQ(DEVICE_STATE_WAITING_FOR_UPGRADE, device->GetState());

    // The first ends; five seconds on, the waiting pen is unbound to start over.
    for (const std::vector<uint8_t>& answer : {std::vector<uint8_t>{0x0F, 0x82, 0}, {0x03, 0, 0}, {0x04, 0}})
    {
        m_hub->SendData(0x3A, 0x05, answer[0], std::vector<uint8_t>(answer.begin() + 1, answer.end()));
        Next(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(DEVICE_STATE_UNBINDING, m_protocol->FindDevice(YBSDeviceUniqueInformation{kPenProduct, 0x3A}, &device)
                                          ? device->GetState()
                                          : 0u);
    EXPECT_EQ(DEVICE_STATE_WAITING_FOR_UPGRADE,
              m_protocol->FindDevice(YBSDeviceUniqueInformation{kPenProduct, 0x3B}, &device) ? device->GetState() : 0u);
    // Polls keep both pens present while the clock moves on.
    for (int half = 0; half < 2; ++half)
    {
        m_clock.Advance(2600);
        m_hub->ReportPoll(address);
        m_hub->ReportPoll(second);
        Next(std::chrono::milliseconds(300));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until &&
           !(m_protocol->FindDevice(YBSDeviceUniqueInformation{kPenProduct, 0x3B}, &device) &&
             device->GetState() == DEVICE_STATE_UNBINDING))
        Next(std::chrono::milliseconds(100));
    ASSERT_TRUE(m_protocol->FindDevice(YBSDeviceUniqueInformation{kPenProduct, 0x3B}, &device));
    EXPECT_EQ(DEVICE_STATE_UNBINDING, device->GetState());
}
} // namespace
