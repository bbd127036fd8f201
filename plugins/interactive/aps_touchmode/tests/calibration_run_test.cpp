// The calibration run of the interactive manager's host, its exclusive event
// hook and its full-screen window, on the test's X server (1024 x 768). The
// boards are real capture devices whose strokes the replay-board plug-in
// plays. The test thread is the GTK thread; without a worker the test hands
// the host's queue to it (RunQueued) after each tap, as the worker would.
#include "DesktopTestSupport.h"
#include "InteractiveTestSupport.h"
#include "RecordingLogger.h"
#include "ReplayedBoards.h"
#include "YDKXMLUtils.h"
#include "YISEventTypes.h"
#include "YISManagerHost.h"
#include "YorelCounted.h"
#include "yms/YMSMultimedia.h"

#include <cstdlib>
#include <cwchar>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using interactivetest::RecordingCalibrationClient;
using interactivetest::ReplayedBoards;
using interactivetest::kEraserIndex;
using interactivetest::kPenIndex;
using interactivetest::kStylusIndex;

constexpr uint32_t kUnclipped = YCS_DEVICE_UNCLIPPED;

// Device units of a screen pixel: three units a pixel, shifted.
YOSPOINT Units(const YOSPOINT& pixel)
{
    return {3.0f * pixel.x + 100.0f, 3.0f * pixel.y + 80.0f};
}

// While it lives, YOREL_MONITORS splits the screen into two monitors.
class TwoMonitors
{
public:
    TwoMonitors() { ::setenv("YOREL_MONITORS", "0,0,512,768;512,0,512,768", 1); }
    ~TwoMonitors() { ::unsetenv("YOREL_MONITORS"); }
    TwoMonitors(const TwoMonitors&) = delete;
    TwoMonitors& operator=(const TwoMonitors&) = delete;
};

// The calibration notifications (group 1) a source posted, in order.
class NotificationLog
{
public:
    explicit NotificationLog(YOSEventSource* source) : m_tap(source) {}
    std::vector<uint32_t> Codes()
    {
        for (YOS_EVENT_ID id : m_tap.Drain())
            if (YOSEventTypeNumber(id) == g_oYISEventTypes.notify && YOSEventGroup(id) == YIS_GROUP_CALIBRATION)
                m_codes.push_back(YOSEventCode(id));
        return m_codes;
    }

private:
    interactivetest::EventTap m_tap;
    std::vector<uint32_t> m_codes;
};

// How many events of each group the device's own listeners heard.
std::map<uint32_t, size_t> GroupCounts(interactivetest::EventTap& tap)
{
    std::map<uint32_t, size_t> counts;
    for (YOS_EVENT_ID id : tap.Drain())
        ++counts[YOSEventGroup(id)];
    return counts;
}

// While it lives, the kit's string table is the module's archive's.
class ModuleStrings
{
public:
    ModuleStrings() : m_before(g_oStringTable)
    {
        YDKPtr<YOSResource> resource;
        YDKPtr<YOSResourceProperty> table;
        if (g_oResourceFactory->OpenResource(L"aps_touchmode.yrf", L"resource.xml", &resource) &&
            resource->GetProperty(L"STRINGTABLE", &table))
        {
            g_oStringTable.Release();
            table.QueryInterface(g_oStringTable);
        }
    }
    ~ModuleStrings() { g_oStringTable = m_before; }
    ModuleStrings(const ModuleStrings&) = delete;
    ModuleStrings& operator=(const ModuleStrings&) = delete;

private:
    YDKPtr<YOSStringTable> m_before;
};

YDKPtr<YOSEventSource> SourceOf(YCSDevice* board)
{
    YDKPtr<YOSEventSource> source;
    board->GetEventSource(&source);
    return source;
}

void PostChange(YCSDevice* board, uint32_t code)
{
    const YDKPtr<YOSEventSource> source = SourceOf(board);
    YOS_EVENT_RECORD record{};
    record.size = sizeof(record);
    record.id = YCSMakeEventId(g_oYISEventTypes.device, code);
    record.sender = source.Get();
    record.senderAccessor = YOSEventValueAccessor;
    record.data = static_cast<YOSInterface*>(board);
    record.dataAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    ASSERT_TRUE(g_oEventFactory->CreateEvent(&record, &event));
    source->Post(event);
}

// The down, the moves (the first `jitter` units off) and the up of a tap,
// as records of the replay plug-in.
std::vector<std::string> TapRecords(const YOSPOINT& at, int moves, float jitter, uint32_t pen)
{
    std::vector<std::string> records = {ReplayedBoards::Record("down", at.x, at.y, pen, 2)};
    for (int i = 0; i < moves; ++i)
        records.push_back(ReplayedBoards::Record("move", at.x + (i == 0 ? jitter : 0.0f), at.y, pen, 2));
    records.push_back(ReplayedBoards::Record("up", at.x, at.y, pen, 0));
    return records;
}

// The capture device system and the replay plug-in, loaded once for the
// suite: the boards of all its cases stay until it ends, each with an id
// of its own.
class ReplayedBoardTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_boards = new ReplayedBoards(); }
    static void TearDownTestSuite()
    {
        delete s_boards;
        s_boards = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(YISRegisterEventTypes());
        ASSERT_TRUE(s_boards != nullptr && s_boards->IsReady());
    }
    // A connected board of the product; a hardware client is offered by a
    // second connection, as a device source's connection offers its hardware.
    static YDKPtr<YCSDevice> MakeBoard(uint32_t id, RecordingCalibrationClient* hardware = nullptr,
                                       uint32_t product = interactivetest::kPlainBoard)
    {
        YDKPtr<YCSDevice> board = s_boards->Make(product, id);
        if (!board.IsNull() && hardware != nullptr)
        {
            EXPECT_TRUE(board->Connect(static_cast<YCSCalibrationClient*>(hardware)));
        }
        return board;
    }
    static bool Play(YCSDevice* board, const std::vector<std::string>& records)
    {
        return s_boards->Play(board, records);
    }

    static ReplayedBoards* s_boards;
};

ReplayedBoards* ReplayedBoardTest::s_boards = nullptr;

class CalibrationRun : public ReplayedBoardTest
{
protected:
    void SetUp() override
    {
        ReplayedBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        interactivetest::FreshSettings();
        g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
        // The run takes the monitor under the pointer.
        yoreltest::FakeMove(100, 100);
        m_host = new YISManagerHost();
        YDKPtr<YOSEventSource> notify;
        ASSERT_TRUE(m_host->GetEventSource(&notify));
        m_notes = std::make_unique<NotificationLog>(notify);
    }
    void TearDown() override
    {
        m_notes.reset();
        if (m_host != nullptr)
        {
            m_host->Stop();
            m_host->Release();
        }
        ::unsetenv("YOREL_MONITORS");
    }

    YDKPtr<YCSDevice> AddBoard(uint32_t instance, RecordingCalibrationClient* hardware = nullptr,
                               uint32_t product = interactivetest::kPlainBoard)
    {
        YDKPtr<YCSDevice> board = MakeBoard(0x500 + instance, hardware, product);
        EXPECT_FALSE(board.IsNull());
        if (!board.IsNull())
            m_host->OnDeviceChanged(board, false);
        return board;
    }
    void StartRun()
    {
        ASSERT_TRUE(m_host->Calibrate());
        EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_REQUESTED);
        m_host->RunQueued();
        ASSERT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_COLLECTING);
        m_window = m_host->GetCalibrationWindow();
        ASSERT_FALSE(m_window.IsNull());
        // The targets are laid out once the window has its size.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetDisplayPoints()[8].x > 0; }));
    }
    // Down, the moves (the first `jitter` units off), up, played on the
    // board; then the worker's turn.
    void Tap(YCSDevice* board, const YOSPOINT& at, int moves = 5, float jitter = 0.0f, uint32_t pen = kPenIndex)
    {
        ASSERT_TRUE(Play(board, TapRecords(at, moves, jitter, pen)));
        m_host->RunQueued();
    }
    // A steady tap on the device point of the window's current target.
    void TapTarget(YCSDevice* board)
    {
        const int32_t index = m_window->GetTargetIndex();
        ASSERT_GE(index, 0);
        Tap(board, Units(m_window->GetDisplayPoints()[static_cast<size_t>(index)]));
    }

    YISManagerHost* m_host = nullptr;
    std::unique_ptr<NotificationLog> m_notes;
    YDKPtr<YISCalibrationWindow> m_window;
};

TEST_F(CalibrationRun, FiveSteadySamplesTakeAPointAndCloseOrJitteryTapsDoNot)
{
    YDKPtr<RecordingCalibrationClient> hardware;
    hardware.Attach(new RecordingCalibrationClient());
    // The bar's pens: a pen, an eraser and a stylus.
    YDKPtr<YCSDevice> board = AddBoard(1, hardware, interactivetest::kCaptureBar);
    StartRun();
    EXPECT_EQ(m_notes->Codes(), std::vector<uint32_t>{YIS_NOTIFY_CALIBRATION_STARTED});
    EXPECT_TRUE(m_host->IsExclusive(board));
    EXPECT_NE(board->GetFlags() & kUnclipped, 0u);
    EXPECT_EQ(hardware->started, 1);

    const YOSPOINT first{200.0f, 200.0f};
    const struct
    {
        const char* what;
        YOSPOINT at;
        int moves;
        float jitter;
        int32_t target;
    } taps[] = {
        {"four samples", first, 4, 0.0f, 0},
        {"five samples", first, 5, 0.0f, 1},
        {"a sample 0.25 units off", {300.0f, 200.0f}, 5, 0.25f, 1},
        {"2.9 units from the last point", {202.9f, 200.0f}, 5, 0.0f, 1},
        {"3 units from the last point", {203.0f, 200.0f}, 5, 0.0f, 2},
        {"one sample 0.15 units off", {300.0f, 200.0f}, 5, 0.15f, 3},
    };
    for (const auto& tap : taps)
    {
        Tap(board, tap.at, tap.moves, tap.jitter);
        EXPECT_EQ(m_window->GetTargetIndex(), tap.target) << tap.what;
    }
    // A stylus counts on a board whose tree allows it; an eraser never.
    Tap(board, {400.0f, 200.0f}, 5, 0.0f, kEraserIndex);
    EXPECT_EQ(m_window->GetTargetIndex(), 3);
    Tap(board, {400.0f, 200.0f}, 5, 0.0f, kStylusIndex);
    EXPECT_EQ(m_window->GetTargetIndex(), 4);
}

TEST_F(CalibrationRun, ASecondBoardResetsTheSamplesButGivesNoPoint)
{
    YDKPtr<YCSDevice> first = AddBoard(2);
    YDKPtr<YCSDevice> second = AddBoard(3);
    StartRun();
    EXPECT_TRUE(m_host->IsExclusive(first));
    EXPECT_TRUE(m_host->IsExclusive(second));

    // The first board to touch calibrates; the other has its pen back.
    std::vector<std::string> held = TapRecords({100, 100}, 5, 0.0f, kPenIndex);
    held.pop_back();
    ASSERT_TRUE(Play(first, held));
    m_host->RunQueued();
    EXPECT_EQ(m_host->GetCalibratingDevice(), first.Get());
    EXPECT_EQ(m_host->GetSampleCount(), 5u);
    EXPECT_FALSE(m_host->IsExclusive(second));
    EXPECT_EQ(second->GetFlags() & kUnclipped, 0u);
    EXPECT_NE(first->GetFlags() & kUnclipped, 0u);

    // The second board's touch resets the count: the first board's lift is no tap.
    ASSERT_TRUE(Play(second, {ReplayedBoards::Record("down", 500, 500, kPenIndex, 2)}));
    ASSERT_TRUE(Play(first, {ReplayedBoards::Record("up", 100, 100, kPenIndex, 0)}));
    m_host->RunQueued();
    EXPECT_EQ(m_host->GetSampleCount(), 0u);
    EXPECT_EQ(m_window->GetTargetIndex(), 0);
    // Its own steady taps give nothing.
    Tap(second, {500, 500});
    Tap(second, {500, 500});
    EXPECT_EQ(m_window->GetTargetIndex(), 0);
    Tap(first, {100, 100});
    EXPECT_EQ(m_window->GetTargetIndex(), 1);
}

TEST_F(CalibrationRun, FinishingAfterSomePointsCancelsAndKeepsTheStoredCalibration)
{
    YDKPtr<RecordingCalibrationClient> hardware;
    hardware.Attach(new RecordingCalibrationClient());
    YDKPtr<YCSDevice> board = MakeBoard(0x504, hardware);
    ASSERT_FALSE(board.IsNull());
    const YISCalibrationRecord stored = interactivetest::RecordFor(1024, 768);
    interactivetest::StoreCalibration(board, stored);
    m_host->OnDeviceChanged(board, false);
    StartRun();
    TapTarget(board);
    TapTarget(board);
    ASSERT_EQ(m_window->GetTargetIndex(), 2);

    m_host->FinishCalibration();
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_ENDING);
    // Finishing twice changes nothing.
    m_host->FinishCalibration();
    m_host->RunQueued();
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_IDLE);
    EXPECT_TRUE(m_host->GetCalibrationWindow().IsNull());
    EXPECT_EQ(m_host->GetCalibratingDevice(), nullptr);
    EXPECT_FALSE(m_host->IsEnabled());
    EXPECT_EQ(m_notes->Codes(),
              (std::vector<uint32_t>{YIS_NOTIFY_CALIBRATION_STARTED, YIS_NOTIFY_CALIBRATION_CANCELLED}));
    EXPECT_FALSE(m_host->IsExclusive(board));
    EXPECT_EQ(board->GetFlags() & kUnclipped, 0u);
    EXPECT_EQ(hardware->ended, 1);
    EXPECT_TRUE(hardware->calls.empty());

    YISSettings settings;
    YISCalibrationRecord after;
    ASSERT_TRUE(settings.ReadCalibration(YISDeviceKey(YISIdentifyDevice(board)), &after));
    for (size_t i = 0; i < YIS_CALIBRATION_POINTS; ++i)
    {
        EXPECT_EQ(after.calibration[i].x, stored.calibration[i].x) << i;
        EXPECT_EQ(after.display[i].y, stored.display[i].y) << i;
    }
}

TEST_F(CalibrationRun, NineSteadyTapsStoreTheCalibrationAndSwitchTheModeOn)
{
    YDKPtr<YCSDevice> board = AddBoard(5);
    StartRun();
    const YISPointSet display = m_window->GetDisplayPoints();
    EXPECT_EQ(display[0].x, 32.0f);
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_EQ(m_window->GetTargetIndex(), i);
        TapTarget(board);
    }
    EXPECT_EQ(m_window->GetTargetIndex(), -1);
    EXPECT_TRUE(m_window->IsClosed());
    EXPECT_TRUE(m_host->GetCalibrationWindow().IsNull());
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_DRIVING);
    EXPECT_TRUE(m_host->IsEnabled());
    YDKPtr<YCSDevice> active;
    ASSERT_TRUE(m_host->GetDevice(&active));
    EXPECT_EQ(active.Get(), board.Get());
    EXPECT_EQ(m_host->GetDisplay(), 0);
    EXPECT_FALSE(m_host->IsExclusive(board));
    EXPECT_EQ(m_notes->Codes(),
              (std::vector<uint32_t>{YIS_NOTIFY_CALIBRATION_STARTED, YIS_NOTIFY_CALIBRATION_COMPLETED}));
    // Three units a pixel: a third of a pixel per unit.
    EXPECT_NEAR(m_host->GetScale(), 1.0f / 3.0f, 1e-4f);

    YISSettings settings;
    YISCalibrationRecord stored;
    ASSERT_TRUE(settings.ReadCalibration(YISDeviceKey(YISIdentifyDevice(board)), &stored));
    EXPECT_EQ(stored.monitor, 0);
    EXPECT_EQ(stored.dimensions.right, 1024.0f);
    EXPECT_EQ(stored.dimensions.bottom, 768.0f);
    for (size_t i = 0; i < YIS_CALIBRATION_POINTS; ++i)
    {
        EXPECT_EQ(stored.display[i].x, display[i].x) << i;
        EXPECT_EQ(stored.calibration[i].y, Units(display[i]).y) << i;
    }
    // The mapping it drives the pointer with takes a device point home.
    YOSPOINT point = Units({700.0f, 300.0f});
    ASSERT_NE(m_host->GetMouse(), nullptr);
    ASSERT_TRUE(YISApplyCalibration(m_host->GetMouse()->GetMatrix(), &point));
    EXPECT_NEAR(point.x, 700.0f, 0.01f);
    EXPECT_NEAR(point.y, 300.0f, 0.01f);
    m_host->Enable(0);
    EXPECT_EQ(board->GetFlags() & kUnclipped, 0u);
}

TEST_F(CalibrationRun, NinePointsWithoutAMappingStartTheTargetsAgain)
{
    YDKPtr<YCSDevice> board = AddBoard(6);
    StartRun();
    yoreltest::RecordingLogger logger;
    const YDKPtr<YOSDebug> kept = g_oDebug;
    g_oDebug.Assign(&logger);
    // Nine points on one line, 3 units apart: no mapping.
    for (int i = 0; i < 9; ++i)
        Tap(board, {100.0f + 3.0f * static_cast<float>(i), 100.0f});
    g_oDebug = kept;
    // Told at level 1.
    EXPECT_EQ(logger.Count(L"1 The calibration points give no mapping"), 1u);
    EXPECT_EQ(m_window->GetTargetIndex(), 0);
    EXPECT_FALSE(m_window->IsClosed());
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_COLLECTING);
    EXPECT_FALSE(m_host->IsEnabled());
    YISSettings settings;
    YISCalibrationRecord stored;
    EXPECT_FALSE(settings.ReadCalibration(YISDeviceKey(YISIdentifyDevice(board)), &stored));
}

TEST_F(CalibrationRun, ALiftedPenSwitchesTheModeOnAndAStylusDoesNot)
{
    YDKPtr<YCSDevice> board = MakeBoard(0x507, nullptr, interactivetest::kCaptureBar);
    ASSERT_FALSE(board.IsNull());
    interactivetest::StoreCalibration(board, interactivetest::RecordFor(1024, 768));
    m_host->OnDeviceChanged(board, false);
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    Tap(board, {100, 100}, 1, 0.0f, kStylusIndex);
    EXPECT_FALSE(m_host->IsEnabled());
    Tap(board, {100, 100}, 1);
    EXPECT_TRUE(m_host->IsEnabled());
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_DRIVING);
}

TEST_F(CalibrationRun, HardwareThatCalibratesItselfIsNotCalibratedHere)
{
    YDKPtr<RecordingCalibrationClient> projector;
    projector.Attach(new RecordingCalibrationClient());
    projector->answer = 0;
    AddBoard(8, projector);
    EXPECT_FALSE(m_host->Calibrate());
    EXPECT_EQ(projector->asked, 1);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_IDLE);
    m_host->RunQueued();
    EXPECT_TRUE(m_host->GetCalibrationWindow().IsNull());
    // A board without a client of its own wants the run; the projector is
    // still asked.
    AddBoard(9);
    EXPECT_TRUE(m_host->Calibrate());
    EXPECT_EQ(projector->asked, 2);
}

TEST_F(CalibrationRun, ABoardPulledDuringTheRunCancelsItAndLosesItsFlag)
{
    YDKPtr<YCSDevice> board = AddBoard(10);
    StartRun();
    TapTarget(board);
    EXPECT_NE(board->GetFlags() & kUnclipped, 0u);
    ASSERT_TRUE(board->Disconnect());
    ASSERT_EQ(board->GetFlags() & YCS_DEVICE_CONNECTED, 0u);
    m_host->OnDeviceChanged(board, false);
    EXPECT_EQ(board->GetFlags() & kUnclipped, 0u);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_ENDING);
    m_host->RunQueued();
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_IDLE);
    EXPECT_TRUE(m_host->GetCalibrationWindow().IsNull());
    EXPECT_EQ(m_host->GetDeviceCount(), 0u);
}

TEST_F(CalibrationRun, StoppingTheHostEndsTheRunAndClearsTheFlag)
{
    YDKPtr<YCSDevice> board = AddBoard(11);
    StartRun();
    m_host->Stop();
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_IDLE);
    EXPECT_TRUE(m_host->GetCalibrationWindow().IsNull());
    EXPECT_EQ(board->GetFlags() & kUnclipped, 0u);
    EXPECT_FALSE(m_host->IsExclusive(board));
}

TEST_F(CalibrationRun, TheBoardsButtonWalksTheMonitorsBeforeTheFirstPointThenCancels)
{
    TwoMonitors split;
    YDKPtr<YCSDevice> board = AddBoard(12);
    StartRun();
    ASSERT_EQ(m_window->GetMonitor(), 0);
    // Monitor 1 is not the primary: the run moves there.
    m_host->OnButton(board, 0x40000);
    EXPECT_EQ(m_window->GetMonitor(), 1);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_COLLECTING);
    // The next would be the primary: cancelled.
    m_host->OnButton(board, 0x40000);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_ENDING);
    m_host->RunQueued();
    m_window = nullptr;

    // After the first point the button cancels at once.
    StartRun();
    TapTarget(board);
    ASSERT_EQ(m_window->GetTargetIndex(), 1);
    m_host->OnButton(board, 0x40000);
    EXPECT_EQ(m_host->GetCalibrationState(), YIS_CALIBRATION_ENDING);
    EXPECT_EQ(m_window->GetMonitor(), 0);
}

// Both words: the calibration word, and the switch-on word for a board
// without a stored calibration, which asks for a run.
TEST_F(CalibrationRun, TheCommandWordOnAnotherThreadOpensTheWindowOnTheGtkThread)
{
    YDKPtr<YCSDevice> board = AddBoard(13);
    ASSERT_TRUE(m_host->Start());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsWorkerListening(); }));
    std::vector<uint32_t> heard;
    for (const wchar_t* name : {L"YIS_CALIBRATE_INTERACTIVE", L"YIS_ENABLE_INTERACTIVE"})
    {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSXMLElement> word;
        ASSERT_TRUE(YDKStringToXML((std::wstring(L"<COMMAND NAME=\"") + name + L"\"/>").c_str(), &document));
        document->GetDocumentElement(&word);
        // As the command manager delivers it: on its own thread.
        std::thread bus([&] { m_host->HandleCommand(name, word); });
        bus.join();
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_host->GetCalibrationWindow().IsNull(); }));
        m_window = m_host->GetCalibrationWindow();
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetDisplayPoints()[8].x > 0; }));

        // Escape, typed as a person would, cancels the run; the worker
        // releases the window.
        GdkWindow* under = yoreltest::WindowUnderPointer(500, 500);
        ASSERT_NE(under, nullptr);
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->GetCalibrationState() == YIS_CALIBRATION_IDLE; }));
        EXPECT_TRUE(m_host->GetCalibrationWindow().IsNull());
        EXPECT_FALSE(m_host->IsEnabled());
        // The cancel reaches the clients after the run is idle again.
        heard.push_back(YIS_NOTIFY_CALIBRATION_STARTED);
        heard.push_back(YIS_NOTIFY_CALIBRATION_CANCELLED);
        yoreltest::PumpUntil([&] { return m_notes->Codes().size() >= heard.size(); });
        EXPECT_EQ(m_notes->Codes(), heard);
        const std::vector<std::thread::id> threads = m_window->WindowCallThreads();
        EXPECT_GE(threads.size(), 3u);
        for (const std::thread::id& thread : threads)
            EXPECT_EQ(thread, std::this_thread::get_id());
        m_window = nullptr;
    }
    m_host->Stop();
}

// The multimedia system as the run meets it: a sound of its own, the
// module's audio table, and a player that records what it plays.
class Clip final : public yoreldouble::Counted<YMSAudioClip, YOSObject>
{
public:
    explicit Clip(std::wstring name) : name(std::move(name)) {}
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new Clip(name);
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSAudioClip; }
    const std::wstring name;
};

class ClipTable final : public yoreldouble::Counted<YMSAudioClipTable, YOSResourceProperty>
{
public:
    YOSBOOL GetPropertyName(YOSString** out) override { return g_oObjectFactory->CreateString(L"AUDIOTABLE", out); }
    YOSBOOL GetClip(const wchar_t* name, YMSAudioClip** out) override
    {
        *out = std::wstring(name) == L"AUDIO_CALIBRATE_FINISH" ? new Clip(name) : nullptr;
        return *out != nullptr;
    }
};

class RecordingPlayer final : public yoreldouble::Counted<YMSAudioPlayer>
{
public:
    YOSBOOL Play(YMSAudioClip* clip, uint32_t flags) override
    {
        std::lock_guard<std::mutex> guard(lock);
        played.push_back(static_cast<Clip*>(clip)->name + L"/" + std::to_wstring(flags));
        return 1;
    }
    std::mutex lock;
    std::vector<std::wstring> played;
};

class Multimedia final : public yoreldouble::Counted<YMSMultimediaSystem>
{
public:
    explicit Multimedia(YMSAudioPlayer* player) : m_player(player) {}
    YOSBOOL GetAudioPlayer(YMSAudioPlayer** out) override
    {
        m_player->Retain();
        *out = m_player.Get();
        return 1;
    }
    YOSBOOL CreateSystemSound(const wchar_t* name, YMSAudioClip** out) override
    {
        *out = std::wstring(name) == L"SND_SYSTEM_INFORMATION" ? new Clip(name) : nullptr;
        return *out != nullptr;
    }

private:
    YDKPtr<YMSAudioPlayer> m_player;
};

TEST_F(CalibrationRun, EachTakenPointSoundsAndTheNinthPlaysTheFinishingTone)
{
    YDKPtr<RecordingPlayer> player;
    player.Attach(new RecordingPlayer());
    YDKPtr<Multimedia> multimedia;
    multimedia.Attach(new Multimedia(player));
    YDKPtr<ClipTable> table;
    table.Attach(new ClipTable());
    const YDKPtr<YMSMultimediaSystem> system = g_oMultimediaSystem;
    const YDKPtr<YMSAudioPlayer> before = g_pAudioPlayer;
    const YDKPtr<YMSAudioClipTable> clips = g_pAudioClipTable;
    g_oMultimediaSystem = YDKPtr<YMSMultimediaSystem>(multimedia.Get());
    g_pAudioPlayer = YDKPtr<YMSAudioPlayer>(player.Get());
    g_pAudioClipTable = YDKPtr<YMSAudioClipTable>(table.Get());

    YDKPtr<YCSDevice> board = AddBoard(14);
    StartRun();
    // A refused tap is silent.
    Tap(board, {100, 100}, 4);
    for (int i = 0; i < 9; ++i)
        TapTarget(board);
    EXPECT_TRUE(m_host->IsEnabled());
    std::vector<std::wstring> expected(8, L"SND_SYSTEM_INFORMATION/0");
    expected.push_back(L"AUDIO_CALIBRATE_FINISH/0");
    {
        std::lock_guard<std::mutex> guard(player->lock);
        EXPECT_EQ(player->played, expected);
    }
    g_oMultimediaSystem = system;
    g_pAudioPlayer = before;
    g_pAudioClipTable = clips;
}

// The window alone, with an owner that records its cancels.
class CalibrationWindowTest : public ::testing::Test, public YISCalibrationOwner
{
protected:
    void SetUp() override
    {
        g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
        yoreltest::FakeMove(100, 100);
    }
    void TearDown() override
    {
        m_window = nullptr;
        ::unsetenv("YOREL_MONITORS");
    }
    void RequestFinish() override { ++m_nFinishes; }
    void Open()
    {
        m_window.Attach(YISCalibrationWindow::Create(this));
        ASSERT_FALSE(m_window.IsNull());
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetDisplayPoints()[8].x > 0; }));
    }
    // Whether a pixel near the point is reddish / dark.
    static bool Near(int x, int y, const std::function<bool(uint32_t)>& wanted)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (wanted(yoreltest::ScreenPixel(x + dx, y + dy)))
                    return true;
        return false;
    }
    static bool Red(uint32_t rgb) { return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }
    static bool Dark(uint32_t rgb) { return (rgb >> 16) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }

    ModuleStrings m_strings;
    YDKPtr<YISCalibrationWindow> m_window;
    int m_nFinishes = 0;
};

TEST_F(CalibrationWindowTest, TheTargetsOfA1024By768MonitorAndTheFirstOneDrawn)
{
    Open();
    const YISPointSet points = m_window->GetDisplayPoints();
    const float expected[9][2] = {{32, 32},   {512, 32},  {992, 32}, {992, 384}, {992, 736},
                                  {512, 736}, {32, 736}, {32, 384}, {512, 384}};
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(points[i].x, expected[i][0]) << i;
        EXPECT_EQ(points[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(m_window->GetMonitor(), 0);
    EXPECT_EQ(m_window->GetTargetIndex(), 0);
    // Target 0: the black cross through (32, 32), the red circle of radius 32
    // around it; page white elsewhere.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Near(32, 32, Dark) && Near(64, 32, Red) && Near(32, 64, Red); }));
    EXPECT_TRUE(Near(10, 10, Dark));
    EXPECT_EQ(yoreltest::ScreenPixel(300, 600), 0xFFFFFFu);
    EXPECT_EQ(yoreltest::ScreenPixel(70, 70), 0xFFFFFFu);
    // The instructions, red, in the band from 1/8 to 3/8 of the height.
    bool text = false;
    for (int y = 96; y < 288 && !text; y += 2)
        for (int x = 128; x < 896 && !text; x += 2)
            text = Red(yoreltest::ScreenPixel(x, y));
    EXPECT_TRUE(text);
    yoreltest::SaveScreen("calibration_target0.png", 0, 0, 1024, 768);

    // The next target is drawn, the first is gone.
    EXPECT_FALSE(m_window->NextTarget());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Near(512, 32, Dark) && !Near(32, 32, Dark); }));
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE(m_window->NextTarget()) << i;
    EXPECT_TRUE(m_window->NextTarget());
    EXPECT_EQ(m_window->GetTargetIndex(), -1);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_window->IsClosed(); }));
}

TEST_F(CalibrationWindowTest, ReturnMovesToTheOtherMonitorAndBackEscapeAndAClickCancel)
{
    TwoMonitors split;
    Open();
    ASSERT_EQ(m_window->GetMonitor(), 0);
    EXPECT_FALSE(m_window->NextTarget());
    const auto pressOnWindow = [](const char* key) {
        // The key goes to the window under the pointer.
        yoreltest::FakeMove(300, 300);
        return std::system((std::string("xdotool key ") + key).c_str()) == 0;
    };
    ASSERT_TRUE(pressOnWindow("Return"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetMonitor() == 1; }));
    EXPECT_EQ(m_window->GetTargetIndex(), 0);
    // Now on the right half: its first target is at (512 + 32, 32).
    const bool moved = yoreltest::PumpUntil([&] { return Near(544, 32, Dark) && Near(576, 32, Red) && !Near(64, 32, Red); });
    yoreltest::SaveScreen("calibration_second_monitor.png", 0, 0, 1024, 768);
    ASSERT_TRUE(moved);
    EXPECT_EQ(m_window->GetDisplayPoints()[2].x, 480.0f);
    yoreltest::FakeMove(700, 300);
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetMonitor() == 0; }));

    yoreltest::FakeMove(300, 300);
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_nFinishes == 1; }));
    ASSERT_EQ(std::system("xdotool click 1"), 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_nFinishes >= 2; }));
    EXPECT_FALSE(m_window->IsClosed());
}

// On a monitor half as wide the instructions wrap into more lines than the
// band holds at their size: they shrink to fit, every line inside the band
// from 1/8 to 3/8 of the height, none cut at its edges.
TEST_F(CalibrationWindowTest, InstructionsOnANarrowMonitorFitTheirBand)
{
    TwoMonitors split;
    Open();
    ASSERT_EQ(m_window->GetMonitor(), 0);
    // Rows of the left monitor holding red, from one picture of it.
    const auto redRows = [](int from, int to) {
        gdk_flush();
        GdkPixbuf* shot =
            gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, 0, 0, 0, 0, 512, 768);
        if (shot == nullptr)
            return -1;
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
        int rows = 0;
        for (int y = from; y < to; ++y)
        {
            bool red = false;
            for (int x = 0; x < 512 && !red; ++x)
            {
                const guchar* p = pixels + y * stride + x * channels;
                red = Red((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
            }
            rows += red ? 1 : 0;
        }
        g_object_unref(shot);
        return rows;
    };
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Near(32, 32, Dark) && redRows(96, 288) > 40; }));
    yoreltest::SaveScreen("calibration_narrow_monitor.png", 0, 0, 1024, 768);
    EXPECT_EQ(redRows(90, 100), 0) << "text cut at the band's top";
    EXPECT_EQ(redRows(282, 296), 0) << "text cut at the band's bottom";
    EXPECT_EQ(redRows(296, 700), 0) << "text below the band";
}

TEST_F(CalibrationWindowTest, ANewSizeRestartsAtTheFirstTarget)
{
    TwoMonitors split;
    Open();
    EXPECT_FALSE(m_window->NextTarget());
    EXPECT_FALSE(m_window->NextTarget());
    ASSERT_EQ(m_window->GetTargetIndex(), 2);
    // Over the whole screen: the targets are laid out again, from the first.
    m_window->GetWindow()->SetFullScreen(1, YWS_AREA_ALL_SCREENS);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetDisplayPoints()[2].x == 992.0f; }));
    EXPECT_EQ(m_window->GetTargetIndex(), 0);
}

class ExclusiveHook : public ReplayedBoardTest
{
};

TEST_F(ExclusiveHook, PenEventsGoToTheHookAloneOtherEventsReachBoth)
{
    YDKPtr<YCSDevice> board = MakeBoard(0x540);
    ASSERT_FALSE(board.IsNull());
    interactivetest::EventTap device(SourceOf(board));
    YDKPtr<YISExclusiveEventHook> hook;
    hook.Attach(new YISExclusiveEventHook(SourceOf(board)));
    ASSERT_TRUE(hook->IsAttached());
    YDKPtr<YOSEventSource> copies;
    ASSERT_TRUE(hook->GetEventSource(&copies));
    YDKPtr<YOSEventQueue> host;
    g_oEventFactory->CreateEventQueue(&host);
    copies->AddListener(host);

    const uint32_t type = g_oYISEventTypes.device;
    ASSERT_TRUE(Play(board, {ReplayedBoards::Record("down", 5, 6, kPenIndex, 0),
                             ReplayedBoards::Record("move", 5, 6, kPenIndex, 0),
                             ReplayedBoards::Record("up", 5, 6, kPenIndex, 0)}));
    PostChange(board, YCS_DEVICE_CHANGED_CONNECTION);
    // Another type of event passes untouched and is not copied.
    YDKPtr<YOSEvent> other = YISMakeEvent(SourceOf(board), g_oYISEventTypes.notify, 0, 0);
    SourceOf(board)->Post(other);

    std::vector<YOS_EVENT_ID> heard;
    YOSEvent* popped = nullptr;
    while (host->Peek(&popped) && popped != nullptr)
    {
        popped->Release();
        ASSERT_TRUE(host->Pop(&popped));
        YDKPtr<YOSEvent> event;
        event.Attach(popped);
        popped = nullptr;
        heard.push_back(event->GetCode());
        EXPECT_EQ(YOSEventSender(event->GetData()), static_cast<void*>(copies.Get()));
        EXPECT_EQ(YOSEventData(event->GetData()), static_cast<void*>(static_cast<YOSInterface*>(board.Get())));
    }
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], YCSMakeEventId(type, YCS_DEVICE_DATA_DOWN));
    EXPECT_EQ(heard[3], YCSMakeEventId(type, YCS_DEVICE_CHANGED_CONNECTION));
    std::map<uint32_t, size_t> reached = GroupCounts(device);
    EXPECT_EQ(reached[YCS_EVENT_GROUP_DATA], 0u);
    EXPECT_EQ(reached[YCS_EVENT_GROUP_CHANGE], 1u);

    // Detached, the device's listeners have the pen again.
    copies->RemoveListener(host);
    hook->Detach();
    EXPECT_FALSE(hook->IsAttached());
    ASSERT_TRUE(Play(board, {ReplayedBoards::Record("down", 5, 6, kPenIndex, 0)}));
    EXPECT_EQ(GroupCounts(device)[YCS_EVENT_GROUP_DATA], 1u);
}

// The posts come straight from the two threads: the plug-in's one thread
// would put them in turn.
TEST_F(ExclusiveHook, AttachPostAndDetachFromTwoThreadsNeverHang)
{
    YDKPtr<YCSDevice> board = MakeBoard(0x541);
    ASSERT_FALSE(board.IsNull());
    const YDKPtr<YCSPen> pen = capturetest::ClassPenOf(board, kPenIndex);
    ASSERT_FALSE(pen.IsNull());
    const YDKPtr<YOSEventSource> source = SourceOf(board);
    std::atomic<int> swallowed{0};
    const auto cycles = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            YDKPtr<YISExclusiveEventHook> hook;
            hook.Attach(new YISExclusiveEventHook(source));
            interactivetest::PostPen(board, pen, g_oYISEventTypes.device, YCS_DEVICE_DATA_MOVE, 1, 1, 0);
            hook->Detach();
            swallowed.fetch_add(1);
        }
    };
    std::thread one(cycles, 5000);
    std::thread two(cycles, 5000);
    one.join();
    two.join();
    EXPECT_EQ(swallowed.load(), 10000);
}
} // namespace
