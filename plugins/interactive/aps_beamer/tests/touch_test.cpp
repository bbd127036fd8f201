// The touch projector on the simulated bus, with an interactive manager of
// the test's own: its version reply, the raw reports it drops, the screen
// mask it sends, the calibration its first touch asks for (handed to the
// manual calibration here), contacts from their third sighting as pen
// events or, calibrated, written back to it scaled to 0 to 32767, a
// calibration of its own against the interactive system's, a camera frame
// in tiles, malformed replies, and a disconnect in the middle of a reply
// that does not come.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "DeviceTestSupport.h"
#include "YIPCalibrationWindow.h"
#include "YDKRegistryKey.h"
#include "YOSSystem.h"

namespace
{
using projectortest::PenEvent;

// Inside the default mask, in the projector's units.
const char kTouch[] = "points 16000 12000";
const char kElsewhere[] = "points 20000 15000";

class TouchProjector : public projectortest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_bus.Plug(m_sim.Device());
    }
    void TearDown() override
    {
        if (!m_touch.IsNull())
        {
            m_touch->Disconnect();
            // The calibration's host closes its windows on the GTK thread.
            yoreltest::PumpUntil([] { return YIPCalibrationWindow::LiveCount() == 0; });
        }
        m_events.reset();
        m_touch.Release();
        DeviceTest::TearDown();
    }

    void Connect()
    {
        m_touch = projectortest::Connected(
            new YIPDeviceTouchImpl(projectortest::Node(5).c_str(), YBS_HARDWARE_VENDOR_ID, 0x10, 1));
        ASSERT_FALSE(m_touch->GetCaptureDevice().IsNull());
        m_events = std::make_unique<projectortest::PenEvents>(m_touch->GetCaptureDevice());
    }
    // The start's exchange is over once the mask is sent; the five reports
    // dropped after the version are used up.
    void Started()
    {
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_sim.Shapes().empty(); }, std::chrono::seconds(60)));
        ASSERT_TRUE(m_touch->AreReportsEnabled());
        ASSERT_TRUE(m_sim.Play(std::string("empty 5")));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_log.Count(L"1 Dropping 0 more points") == 1; }));
    }
    // The automatic calibration's window painted; the camera finds no
    // screen here, so the run waits.
    void CalibrationShown()
    {
        ASSERT_TRUE(yoreltest::PumpUntil(
            [&] {
                std::vector<YIPCalibrationWindow*> windows = m_touch->GetCalibrationWindows();
                const bool painted = !windows.empty() && windows[0]->IsPainted();
                for (YIPCalibrationWindow* window : windows)
                    window->Release();
                return painted;
            },
            std::chrono::seconds(60)));
    }
    // Requested, and Escape on the automatic calibration's window hands it to
    // the manual calibration: state 3.
    void External()
    {
        m_touch->RequestStartCalibration();
        CalibrationShown();
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_EXTERNAL; }));
        // The run's end drops the next five reports.
        const size_t dropped = m_log.Count(L"1 Dropping 0 more points");
        bool drained = false;
        for (int attempt = 0; attempt < 20 && !drained; ++attempt)
        {
            ASSERT_TRUE(m_sim.Play("empty 5"));
            drained = yoreltest::PumpUntil([&] { return m_log.Count(L"1 Dropping 0 more points") > dropped; },
                                           std::chrono::seconds(3));
        }
        ASSERT_TRUE(drained);
    }
    // A device unit is ten pixels of a 960 x 480 screen: written back, a
    // contact's x and y are its raw units again.
    YOSBOOL CalibrateTenToOne()
    {
        const projectortest::NinePairs pairs = projectortest::Calibration(10, 10, 0, 0);
        return static_cast<YCSCalibrationClient*>(m_touch.Get())->SetCalibration(9, pairs.device, pairs.screen, 0,
                                                                                   960, 480);
    }
    // The camera commands sent, each as its first five bytes.
    std::vector<std::vector<uint8_t>> Commands() { return m_sim.CameraCommands(); }
    static std::vector<uint8_t> Command(uint8_t command, uint8_t mode, uint8_t low, uint8_t high = 0)
    {
        return {2, command, mode, low, high};
    }
    static uint16_t Word(const std::vector<uint8_t>& report, size_t at)
    {
        return uint16_t(report[at] | report[at + 1] << 8);
    }

    ybstest::SimTouchProjector m_sim{1, 5};
    YDKPtr<YIPDeviceTouchImpl> m_touch;
    std::unique_ptr<projectortest::PenEvents> m_events;
};

// The start: the version (which enables reports), the exposure (two bytes)
// and the gain, then the default mask as it is given. Five reports are
// dropped; the sixth, uncalibrated, starts the automatic calibration, and
// Escape hands over to the manual one with the camera values of the start.
TEST_F(TouchProjector, TheVersionEnablesReportsFiveAreDroppedAndTheFirstTouchAsksForTheCalibration)
{
    m_sim.SetValue(2, 0x1234);
    m_sim.SetValue(4, 9);
    Connect();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_sim.Shapes().empty(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(m_touch->AreReportsEnabled());
    const std::vector<std::vector<uint8_t>> start = {Command(5, 1, 0), Command(2, 1, 0), Command(4, 1, 0)};
    EXPECT_EQ(start, Commands());
    EXPECT_EQ(0x1234, m_touch->GetSavedExposure());
    EXPECT_EQ(9, m_touch->GetSavedGain());
    EXPECT_EQ((std::vector<int16_t>{31199, 26351, 2397, 13653, 9804, 1638, 27234, 4437}), m_sim.Shapes()[0]);
    YDKPtr<YOSList> versions;
    ASSERT_TRUE(m_touch->GetVersions(&versions));
    YOSInterface* head = nullptr;
    YDKPtr<YOSData> record;
    ASSERT_TRUE(versions->GetHead(&head) && head->QueryInterface(IID_YOSData, record.Receive()));
    YHD_FIRMWARE_VERSION version;
    ASSERT_EQ(sizeof(version), record->GetSize());
    std::memcpy(&version, record->GetData(), sizeof(version));
    EXPECT_EQ(1u, version.major);
    EXPECT_EQ(0u, version.minor);
    EXPECT_EQ(100u, version.build);
    EXPECT_EQ(1u, m_log.Count(L"0 ProcessCameraControlReport (YIP_COMMAND_SW_VERSION): 1.0 (100)"));

    ASSERT_TRUE(m_sim.Play(std::string(kTouch) + "; " + kTouch + "; " + kTouch + "; " + kTouch + "; " + kTouch));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_log.Count(L"1 Dropping 0 more points") == 1; }));
    EXPECT_EQ(5u, m_log.Count(L"more points"));
    EXPECT_EQ(0u, m_touch->GetCalibrationRequests());
    EXPECT_EQ(YIP_STATE_UNCALIBRATED, m_touch->GetState());
    ASSERT_TRUE(m_sim.Play(kTouch));
    // The camera sees no screen here: the run goes on until Escape.
    CalibrationShown();
    EXPECT_EQ(YIP_STATE_AUTO_RUNNING, m_touch->GetState());
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_EXTERNAL; }));
    EXPECT_EQ(1u, m_touch->GetCalibrationRequests());
    EXPECT_EQ(1, m_interactive->calibrations.load());
    // After the run's own commands, the start's camera values go back, the
    // exposure as a word.
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        const std::vector<std::vector<uint8_t>> commands = Commands();
        const auto exposure = std::find(commands.begin() + 3, commands.end(), Command(2, 0, 0x34, 0x12));
        return exposure != commands.end() && exposure + 1 != commands.end() && exposure[1] == Command(4, 0, 9);
    }));
    EXPECT_TRUE(m_events->Events().empty()) << "the touch that asked is not reported";
}

// Pen events from a contact's third sighting; a contact seen three times
// and lost goes up; one seen twice is never reported. An empty report runs
// the tracker.
TEST_F(TouchProjector, InTheManualCalibrationContactsArePenEventsFromTheirThirdSighting)
{
    Connect();
    Started();
    External();
    ASSERT_TRUE(m_sim.Play(std::string(kTouch) + "; " + kTouch + "; " + kTouch + "; empty 1; empty 1"));
    ASSERT_TRUE(m_events->WaitCount(2));
    ASSERT_TRUE(m_sim.Play(std::string(kElsewhere) + "; " + kElsewhere + "; empty 2; " + kTouch + "; " + kTouch +
                           "; " + kTouch + "; " + kTouch + "; empty 1"));
    ASSERT_TRUE(m_events->WaitCount(5));
    const std::vector<PenEvent> events = m_events->Events();
    ASSERT_EQ(5u, events.size());
    const float x = 16000.0f / 32767 * 96, y = 12000.0f / 32767 * 48;
    const uint32_t codes[] = {YCS_DEVICE_DATA_DOWN, YCS_DEVICE_DATA_UP, YCS_DEVICE_DATA_DOWN, YCS_DEVICE_DATA_MOVE,
                              YCS_DEVICE_DATA_UP};
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(codes[i], events[i].code) << i;
        EXPECT_NEAR(x, events[i].x, 0.01) << i;
        EXPECT_NEAR(y, events[i].y, 0.01) << i;
    }
}

TEST_F(TouchProjector, AskedToCalibrateInStateThreeItLetsTheSystemRunOtherwiseItAsksForItsOwn)
{
    Connect();
    Started();
    External();
    const uint32_t requests = m_touch->GetCalibrationRequests();
    EXPECT_TRUE(m_touch->RequestStartCalibration());
    EXPECT_EQ(YIP_STATE_EXTERNAL, m_touch->GetState());
    EXPECT_EQ(1u, m_log.Count(L"proceeding with manual calibration"));

    ASSERT_TRUE(CalibrateTenToOne());
    EXPECT_EQ(YIP_STATE_CALIBRATED, m_touch->GetState());
    EXPECT_FALSE(m_touch->RequestStartCalibration());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetCalibrationRequests() == requests + 1; }));
    CalibrationShown();
    EXPECT_EQ(YIP_STATE_AUTO_RUNNING, m_touch->GetState());
    // Ended before the device goes: a device destroyed on this thread while
    // its host closes the run's window waits on itself.
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() != YIP_STATE_AUTO_RUNNING; }));
}

// Calibrated: every raw report writes the ten contacts back, touching from
// the third sighting, at 32767 times the screen fraction.
TEST_F(TouchProjector, CalibratedContactsAreWrittenBackToTheProjectorScaledToTheScreen)
{
    Connect();
    Started();
    ASSERT_TRUE(CalibrateTenToOne());
    ASSERT_TRUE(m_sim.Play(std::string(kTouch) + "; " + kTouch + "; " + kTouch + "; empty 1"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sim.ContactReports().size() == 4; }));
    const std::vector<std::vector<uint8_t>> reports = m_sim.ContactReports();
    const uint8_t tips[] = {0, 0, 3, 0};
    for (size_t i = 0; i < reports.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& report = reports[i];
        EXPECT_EQ(10, report[3]);
        for (size_t k = 0; k < 10; ++k)
            EXPECT_EQ(k + 1, report[4 + 6 * k]);
        EXPECT_EQ(tips[i], report[5]);
        EXPECT_NEAR(16000, Word(report, 6), 1);
        EXPECT_NEAR(12000, Word(report, 8), 1);
        EXPECT_EQ(0, report[11]) << "the other contacts are not touching";
    }
    EXPECT_TRUE(m_events->Events().empty());
}

// A calibration stored for no display, loaded at the start because the
// interactive system keeps previous calibrations: the device's own, which
// one from the interactive system does not replace.
TEST_F(TouchProjector, AStoredCalibrationIsItsOwnAndTheSystemsIsOnlyLogged)
{
    const projectortest::NinePairs pairs = projectortest::Calibration(10, 10, 0, 0);
    YIP_STORED_CALIBRATION stored;
    std::copy(pairs.device, pairs.device + 9, stored.device);
    std::copy(pairs.screen, pairs.screen + 9, stored.screen);
    stored.display = -1;
    stored.width = 960;
    stored.height = 480;
    const std::vector<uint8_t> bytes = YIPMakeCalibrationValue(stored);
    YDKPtr<YOSData> data;
    ASSERT_TRUE(g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 0, &data));
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YIP\\Touch Projector", true);
    ASSERT_TRUE(key.SetData(L"Projector Calibration", data));
    m_interactive->style = YIS_STYLE_USE_PREVIOUS;
    Connect();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_CALIBRATED; }));
    EXPECT_TRUE(m_touch->IsCalibrationValid());
    Started();

    const projectortest::NinePairs other = projectortest::Calibration(5, 5, 100, 100);
    EXPECT_FALSE(static_cast<YCSCalibrationClient*>(m_touch.Get())
                     ->SetCalibration(9, other.device, other.screen, 0, 1024, 768));
    EXPECT_EQ(1u, m_log.Count(L"0 Calibration results set by the interactive system (valid:1)"));
    ASSERT_TRUE(m_sim.Play(std::string(kTouch) + "; " + kTouch + "; " + kTouch));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sim.ContactReports().size() == 3; }));
    EXPECT_NEAR(16000, Word(m_sim.ContactReports()[2], 6), 1) << "the stored mapping";
}

// A grab: the camera values, the report mode for tiles, two warm-up tiles
// and the 12 x 8 tiles in rows; then touch reports again, five dropped.
TEST_F(TouchProjector, AFrameGrabReadsTwelveByEightTilesAfterTwoWarmUpTilesAndGivesTheCamerasPicture)
{
    Connect();
    Started();
    const size_t before = Commands().size();
    YIPImage picture;
    ASSERT_TRUE(m_touch->CaptureImage(0, 300, &picture, 1));
    ASSERT_EQ(YIP_CAMERA_WIDTH, picture.Width());
    ASSERT_EQ(YIP_CAMERA_HEIGHT, picture.Height());
    const std::vector<uint8_t> frame = m_sim.Frame();
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), picture.Pixels()));
    const std::vector<std::pair<uint16_t, uint16_t>> tiles = m_sim.TileRequests();
    ASSERT_EQ(98u, tiles.size());
    EXPECT_EQ(std::make_pair(uint16_t(704), uint16_t(448)), tiles[0]);
    EXPECT_EQ(std::make_pair(uint16_t(704), uint16_t(448)), tiles[1]);
    for (size_t i = 0; i < 96; ++i)
        EXPECT_EQ(std::make_pair(uint16_t(64 * (i % 12)), uint16_t(64 * (i / 12))), tiles[2 + i]) << i;
    const std::vector<std::vector<uint8_t>> commands = Commands();
    const std::vector<std::vector<uint8_t>> grab = {Command(3, 0, 1), Command(2, 0, 0x2C, 0x01), Command(4, 0, 16),
                                                    Command(1, 0, 1), Command(1, 0, 0)};
    EXPECT_EQ(grab, std::vector<std::vector<uint8_t>>(commands.begin() + long(before), commands.end()));
    m_log.Clear();
    ASSERT_TRUE(m_sim.Play(std::string("empty 5")));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_log.Count(L"1 Dropping 0 more points") == 1; }));
}

// A camera that answers a tile after the transfer time-out: its blocks land
// in their own tile, not in the next one, and every later tile in its own.
TEST_F(TouchProjector, ATileAnsweredLateLandsInItsOwnPlaceAndSoDoTheTilesAfterIt)
{
    Connect();
    Started();
    // The first tile after the two warm-ups.
    m_sim.AnswerTileLate(2, std::chrono::milliseconds(150));
    YIPImage picture;
    ASSERT_TRUE(m_touch->CaptureImage(0, 300, &picture, 1));
    const std::vector<uint8_t> frame = m_sim.Frame();
    ASSERT_EQ(frame.size(), size_t(picture.Width()) * picture.Height());
    size_t wrong = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        wrong += frame[i] != picture.Pixels()[i] ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << "pixels not the camera's";
    EXPECT_EQ(98u, m_sim.TileRequests().size());
}

// A reply that is none (no reply mark) is dropped with a level-2 line;
// after 100 of them the message goes again. A tile block past 68 and a
// report of no kind are dropped; the projector goes on.
TEST_F(TouchProjector, MalformedRepliesAreDroppedAndTheMessageIsSentAgain)
{
    m_sim.MalformReplies(1, 100);
    Connect();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_sim.Shapes().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(100u, m_log.Count(L"2 Malformed camera reply (02 05 07) dropped"));
    EXPECT_EQ(1u, m_log.Count(L"1 Resending message (02 05 01)"));
    EXPECT_TRUE(m_touch->AreReportsEnabled());
    ASSERT_TRUE(m_sim.Play("raw 4 0 0 45 FF; raw 9; raw 2 1 3 5"));
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        return m_log.Count(L"2 Image tile block 69 ignored") == 1 &&
               m_log.Count(L"2 Unexpected HID report (9) from device") == 1 &&
               m_log.Count(L"2 Malformed camera reply (02 01 03) dropped") == 1;
    }));
    EXPECT_TRUE(yoreltest::IsThreadRunning(L"YIP Device"));
}

// Disconnect ends the reader at once while it waits out its start and while
// it resends a message nobody answers.
TEST_F(TouchProjector, DisconnectReturnsWithinTwoSecondsWhereverTheReaderWaits)
{
    m_sim.SetAnswering(false);
    const struct
    {
        const char* name;
        bool waitForQuery;
    } cases[] = {{"waking up", false}, {"resending", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t queries = Commands().size();
        Connect();
        if (c.waitForQuery)
        {
            ASSERT_TRUE(yoreltest::PumpUntil([&] { return Commands().size() >= queries + 2; }, std::chrono::seconds(60)))
                << "the version query sent twice";
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_touch->Disconnect());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_FALSE(yoreltest::IsThreadRunning(L"YIP Device"));
        EXPECT_FALSE(m_touch->IsConnected());
        m_events.reset();
        m_touch.Release();
    }
    EXPECT_EQ(0u, m_log.Count(L"has not ended within 2 s"));
}
} // namespace
