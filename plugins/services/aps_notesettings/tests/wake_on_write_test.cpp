// Wake on write with boards made from device packages and strokes replayed
// as the device source's thread posts them; the notebook's use of boards,
// the option and the interactive system are the test's.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CaptureReplay.h"
#include "YDKCounted.h"
#include "YOMObjectView.h"
#include "YSAWakeOnWrite.h"
#include "YorelInteractiveDouble.h"
#include "yis/YISManager.h"

namespace
{
using capturetest::DeviceTest;
using capturetest::Replay;

// Stands in for the notebook's settings. Only the wake-on-write answer can be changed; the other
// getters give fixed values, and the setters drop what they are given.
class FakeSettings final : public YDKCounted<YOMSettingsManager>
{
public:
    // Read anew by each GetWakeOnWrite call, so a test can flip it while a board is already
    // watched.
    bool wakeOnWrite = true;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMSettingsManager>(this, id, out);
    }
    YOSBOOL GetAntialiasing() override { return 1; }
    YOSBOOL GetAutoRecovery() override { return 1; }
    YOSBOOL GetAudioFeedback() override { return 1; }
    YOSBOOL GetFullscreenBorder() override { return 1; }
    YOSBOOL GetConnectOnNew() override { return 1; }
    YOSBOOL GetWakeOnWrite() override { return wakeOnWrite ? 1 : 0; }
    YOSBOOL GetAutoDownloadInk() override { return 1; }
    YOSBOOL GetClearLocalStorage() override { return 1; }
    YOSBOOL GetTrashcan() override { return 1; }
    YOSBOOL GetOption10() override { return 1; }
    YOSBOOL GetSnapToGrid() override { return 1; }
    YOSBOOL GetSnapToAngle() override { return 1; }
    YOSBOOL GetDisplayGrid() override { return 0; }
    int32_t GetGridSpacing() override { return 5; }
    void SetSettings(YOSBOOL, YOSBOOL, YOSBOOL, YOSBOOL, YOSBOOL, YOSBOOL, YOSBOOL, YOSBOOL, YOSBOOL, YOSBOOL,
                     YOSInterface*) override
    {
    }
    void SetGridSettings(YOSBOOL, YOSBOOL, YOSBOOL, int32_t, YOSInterface*) override {}
    // Answers 0 with a null source, so there are no change events: a test changes the option by
    // writing the field.
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = nullptr;
        return 0;
    }
};

// The boards a notebook uses, by their numbers.
class FakeDeviceManager final : public YDKCounted<YOMDeviceManager>
{
public:
    // Each entry is the triple that Numbers gives. A test inserts one to make its board count as
    // used by a notebook.
    std::set<std::vector<uint32_t>> used;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMDeviceManager>(this, id, out);
    }
    // Compares by number and not by object, so a second YCSDevice with the same three numbers
    // counts as in use too.
    YOSBOOL GetDeviceInfo(YCSDevice* device) override { return used.count(Numbers(device)) != 0 ? 1 : 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = nullptr;
        return 0;
    }
    // Static, so that a test can build the key for `used` without a manager; lookup and insertion
    // then agree on the order of the numbers.
    static std::vector<uint32_t> Numbers(YCSDevice* device)
    {
        std::vector<uint32_t> numbers(3);
        YSADeviceNumbers(device, &numbers[0], &numbers[1], &numbers[2]);
        return numbers;
    }
};

// The interactive system driving one board.
class FakeInteractive final : public yoreldouble::InteractiveManager
{
public:
    YDKPtr<YCSDevice> target;
    YOSBOOL Enable(YOSBOOL) override { return 1; }
    // The caller gets a reference of its own and must release it. Without a target the result is 0
    // and a null device.
    YOSBOOL GetDevice(YCSDevice** out) override
    {
        *out = target.Get();
        if (*out == nullptr)
            return 0;
        (*out)->Retain();
        return 1;
    }
    // Follows the target: the system counts as enabled exactly while a board is set.
    YOSBOOL IsEnabled() override { return target.IsNull() ? 0 : 1; }
};

// Hears the watched boards through a queue the test empties, and keeps
// every command line it would send.
class TestWake final : public YSAWakeOnWrite
{
public:
    using YSAWakeOnWrite::YSAWakeOnWrite;
    // Whole command lines in the order they were sent, quotation marks included. No Deliver clears
    // it, so a test that counts per round must empty it itself.
    std::vector<std::wstring> sent;
    // Filled in by the fixture after construction. It has to be there before the first
    // WatchDevice, because Listen passes it to the board's source.
    YDKPtr<YOSEventQueue> queue;

    // Hands every queued event on, as the page's event manager does.
    void Deliver()
    {
        // Peek only tells whether something is queued. Its event is released before Pop fills the
        // same pointer with the one to hand on. If Pop fails, ASSERT_TRUE returns from Deliver, so
        // the loop cannot spin on an event that stays queued.
        YDKPtr<YOSEvent> event;
        while (queue->Peek(&event) && !event.IsNull())
        {
            event.Release();
            ASSERT_TRUE(queue->Pop(&event));
            OnCaptureEvent(event);
            event.Release();
        }
    }

protected:
    // The queue listens in place of this object, so a replayed stroke has no effect until Deliver
    // runs on the test's thread.
    void Listen(YOSEventSource* source) override { source->AddListener(queue); }
    void Unlisten(YOSEventSource* source) override { source->RemoveListener(queue); }
    // Records the command line in place of sending it, so no notebook is launched by these tests.
    void SendConnect(const std::wstring& commandLine) override { sent.push_back(commandLine); }
};

// Joins the capture fixture's boards to a TestWake with fake settings and a fake device manager.
// The interactive system is left out unless a test attaches and registers one.
class WakeOnWrite : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_settings.Attach(new FakeSettings());
        m_devices.Attach(new FakeDeviceManager());
        // The registered number of the device event type is handed over here, so the event factory
        // must already be up; the base SetUp therefore runs first.
        m_wake.reset(new TestWake(m_settings, m_devices, g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE)));
        ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&m_wake->queue));
        ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&m_connection));
    }
    void TearDown() override
    {
        // Ends the watches while the queue and the event factory still exist, since Unlisten needs
        // the queue to take it off each source.
        m_wake->Clear();
        m_wake.reset();
        // Only a test that attached the fake has registered it. Unregistering comes before the
        // release, and keeps the fake from being found by the next test.
        if (!m_interactive.IsNull())
            g_oRoot->UnregisterInterface(IID_YISManager);
        m_interactive.Release();
        m_connection.Release();
        DeviceTest::TearDown();
    }
    // A board of the plain product (0x3) with its numbers, connected and
    // with a pen that writes.
    YDKPtr<YCSDevice> Board(uint32_t deviceId, uint32_t netId = 0)
    {
        YDKPtr<YCSDevice> board = Make(3, deviceId, netId);
        // EXPECT and an explicit return, because the ASSERT macros only work in functions that
        // return void. The callers get a null pointer on failure.
        EXPECT_FALSE(board.IsNull());
        if (board.IsNull())
            return board;
        board->Connect(m_connection.Get());
        // ModifyFlags takes the bits to clear, then the bits to set: (0, 0x2) gives every pen the
        // writing flag and (0x2, 0) takes it away.
        for (const YDKPtr<YCSPen>& pen : capturetest::PensOf(board))
            pen->ModifyFlags(0, 0x2);
        return board;
    }
    // Replays the strokes and then empties the queue, so `sent` and IsWatched can be checked as
    // soon as this returns. The default is a pen that goes down and up on one spot.
    void Write(YCSDevice* board, const std::string& strokes = "down 10 10\nup 10 10\n")
    {
        Replay(board, strokes);
        m_wake->Deliver();
    }

    YDKPtr<FakeSettings> m_settings;
    YDKPtr<FakeDeviceManager> m_devices;
    YDKPtr<FakeInteractive> m_interactive;
    std::unique_ptr<TestWake> m_wake;
    // Any object stands for the hardware connection.
    YDKPtr<YOSEventQueue> m_connection;
};

// Checks the text exactly: 0x12 becomes 0X00000012, a zero is still written in full, and
// 0xFFFFFFFF stays unsigned.
TEST(WakeCommand, NumbersAreEightUpperCaseDigitsBetweenQuotes)
{
    EXPECT_EQ(YSAConnectCommand(0x12, 0x34, 0), L"\"<CONNECT=0X00000012-0X00000034-0X00000000>\"");
    EXPECT_EQ(YSAConnectCommand(1, 2, 3), L"\"<CONNECT=0X00000001-0X00000002-0X00000003>\"");
    EXPECT_EQ(YSAConnectCommand(0xABCDEF01, 0xFFFFFFFF, 0x10), L"\"<CONNECT=0XABCDEF01-0XFFFFFFFF-0X00000010>\"");
}

TEST_F(WakeOnWrite, AWritingPenWakesTheNotebookOnceUntilTheBoardIsExaminedAgain)
{
    YDKPtr<YCSDevice> board = Board(0x34, 0);
    ASSERT_TRUE(board->IsConnected());
    m_wake->WatchDevice(board, false);
    ASSERT_TRUE(m_wake->IsWatched(board));
    // Five pen events in two strokes, but one command: the first that counts ends the watch, and
    // the rest find the board unwatched.
    Write(board, "down 10 10\nmove 20 20\nup 20 20\ndown 30 30\nup 30 30\n");
    EXPECT_EQ(m_wake->sent, std::vector<std::wstring>{L"\"<CONNECT=0X00000003-0X00000034-0X00000000>\""});
    EXPECT_FALSE(m_wake->IsWatched(board));
    Write(board);
    EXPECT_EQ(m_wake->sent.size(), 1u) << "a woken board is not watched";
    m_wake->WatchDevice(board, false);
    Write(board);
    EXPECT_EQ(m_wake->sent.size(), 2u) << "examined again, it wakes again";
}

TEST_F(WakeOnWrite, NothingIsSentWithoutTheFlagWithTheOptionOffOrForABoardInUse)
{
    YDKPtr<YCSDevice> board = Board(7);
    // Watched once for all three refusals. The later IsWatched checks thus show that a refused
    // stroke leaves the watch in place.
    m_wake->WatchDevice(board, false);
    for (const YDKPtr<YCSPen>& pen : capturetest::PensOf(board))
        pen->ModifyFlags(0x2, 0);
    Write(board);
    EXPECT_TRUE(m_wake->sent.empty()) << "a pen without the writing flag";
    EXPECT_TRUE(m_wake->IsWatched(board));

    for (const YDKPtr<YCSPen>& pen : capturetest::PensOf(board))
        pen->ModifyFlags(0, 0x2);
    m_settings->wakeOnWrite = false;
    Write(board);
    EXPECT_TRUE(m_wake->sent.empty()) << "wake on write off";
    EXPECT_TRUE(m_wake->IsWatched(board)) << "the board stays watched";

    m_settings->wakeOnWrite = true;
    // The board becomes used after the watch began, so this refusal has to come when the stroke
    // arrives. The WatchDevice call further down covers the other moment, when the board is
    // examined.
    m_devices->used.insert(FakeDeviceManager::Numbers(board));
    Write(board);
    EXPECT_TRUE(m_wake->sent.empty()) << "a notebook uses the board";
    m_wake->WatchDevice(board, false);
    EXPECT_FALSE(m_wake->IsWatched(board)) << "re-examined, a board in use is dropped";
}

TEST_F(WakeOnWrite, ButtonValuesCountOnlyForWriting)
{
    YDKPtr<YCSDevice> board = Board(9);
    const struct
    {
        // The value replayed as a button event. 0x20000 and 1 each wake the notebook, yet 0x20001,
        // which has both bits, must not.
        uint32_t value;
        bool wakes;
    } cases[] = {{2, false}, {0x10000, false}, {0x20001, false}, {0, true}, {1, true}, {0x20000, true}};
    for (const auto& c : cases)
    {
        m_wake->sent.clear();
        // Needed in each round because a waking value ends the watch. By the value 0 the board has
        // been watched four times with no wake between, and still exactly one command is expected.
        m_wake->WatchDevice(board, false);
        Write(board, "button " + std::to_string(c.value) + "\n");
        EXPECT_EQ(m_wake->sent.size(), c.wakes ? 1u : 0u) << "value " << c.value;
    }
}

TEST_F(WakeOnWrite, UnavailableRemovedAndInteractiveBoardsAreNotWatched)
{
    // Made directly, without the Connect call that Board does, so that it stays unconnected.
    YDKPtr<YCSDevice> unconnected = Make(3, 11);
    m_wake->WatchDevice(unconnected, false);
    EXPECT_FALSE(m_wake->IsWatched(unconnected)) << "not connected";

    YDKPtr<YCSDevice> board = Board(12);
    m_wake->WatchDevice(board, false);
    // The second argument reports the board as removed. That ends the watch although the board
    // object is still connected.
    m_wake->WatchDevice(board, true);
    EXPECT_FALSE(m_wake->IsWatched(board)) << "removed";

    // The interactive system drives a board of the same numbers.
    m_interactive.Attach(new FakeInteractive());
    YDKPtr<YCSDevice> driven = Board(13);
    // Target and registration are both in place before WatchDevice, so the board is already driven
    // when it is examined.
    m_interactive->target = driven;
    ASSERT_TRUE(g_oRoot->RegisterInterface(IID_YISManager, static_cast<YISManager*>(m_interactive.Get())));
    m_wake->WatchDevice(driven, false);
    EXPECT_FALSE(m_wake->IsWatched(driven));
    Write(driven);
    EXPECT_TRUE(m_wake->sent.empty()) << "the interactive system's board is never woken";
    // Another board with the same device id but another product is not it.
    YDKPtr<YCSDevice> bar = Make(2, 13);
    // Board always makes product 3, so this one is made and connected by hand. It shares device id
    // 13 with the driven board and differs in the product, which shows that the device id alone
    // does not decide.
    bar->Connect(m_connection.Get());
    m_wake->WatchDevice(bar, false);
    EXPECT_TRUE(m_wake->IsWatched(bar));
}
} // namespace
