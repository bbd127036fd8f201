// The tablet bridge: its report table (the extra up and down of a move, pad
// buttons through the pad map, status codes, the end), its answers as the
// tablet device's handler, and its thread from attach to the connection
// given back, against a scripted tablet protocol and a fake tablet device.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "YBSFakeTablets.h"
#include "YBSKitTest.h"
#include "YBSTesselDeviceImpl.h"

namespace
{
// One answer of ReadEvent. For the pad button code 260, penIndex carries the number of the button
// and buttons its state, 2 for pressed and 1 for released.
struct Read
{
    int32_t code;
    uint32_t penIndex;
    uint32_t buttons;
    float x;
    float y;
};

// Hands out its reads in order, then 768 with pen index 0; records the
// commands it is sent as text.
class ScriptedTablet final : public YDKCounted<YBSTesselProtocol>
{
public:
    explicit ScriptedTablet(std::vector<Read> reads = {}) : m_reads(reads.begin(), reads.end()) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSTesselProtocol>(this, id, out);
    }
    YOSBOOL Setup(YBSConnection*, uint32_t*, uint32_t*, float*, YOSList**) override { return 0; }
    YOSBOOL Close() override { return _Record("close"); }
    // The bridge's thread calls this while the test may read the record, hence the lock. An empty
    // script gives the pair that Handle takes as the end, so the thread stops by itself once the
    // reads are used up; buttons and point are then left unset.
    int32_t ReadEvent(uint32_t* penIndex, uint32_t* buttons, YOSPOINT* point) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_reads.empty())
        {
            *penIndex = 0;
            return YBS_REPORT_DISCONNECTED;
        }
        const Read read = m_reads.front();
        m_reads.pop_front();
        *penIndex = read.penIndex;
        *buttons = read.buttons;
        *point = YOSPOINT{read.x, read.y};
        return read.code;
    }
    // to_string widens the byte to an int, so the number is recorded as digits: 5 gives "number
    // 5".
    YOSBOOL SetTabletNumber(uint8_t number) override { return _Record("number " + std::to_string(number)); }
    YOSBOOL SetTeacher(YOSBOOL teacher) override { return _Record("teacher " + std::to_string(teacher)); }
    YOSBOOL SendEnabled(YOSBOOL enabled) override { return _Record("enabled " + std::to_string(enabled)); }
    YOSBOOL SendDataRate(uint32_t) override { return 1; }
    YOSBOOL SendEnabledAndDataRate(YOSBOOL, uint32_t) override { return 1; }
    YOSBOOL SendOptions(uint8_t) override { return 1; }
    YOSBOOL SendBasicEnable(YOSBOOL) override { return 1; }

    // Returns a copy made under the lock, so the caller can compare it while the thread goes on
    // recording.
    std::vector<std::string> Sent()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }
    // Answer to the enabling commands.
    bool enabledAnswer = true;

private:
    ~ScriptedTablet() override = default;
    YOSBOOL _Record(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.push_back(line);
        // rfind with position 0 tests whether the line starts with "enabled". Only those commands
        // take the settable answer; the other recorded ones answer 1.
        return line.rfind("enabled", 0) == 0 ? enabledAnswer : 1;
    }
    std::mutex m_lock;
    std::deque<Read> m_reads;
    std::vector<std::string> m_sent;
};

std::string Text(const ybstest::TabletEvent& e)
{
    static const char* const kNames[] = {"down", "up", "move", "button"};
    if (e.code == YTD_PAD_BUTTON)
        return "button " + std::to_string(e.value);
    // The mask keeps the index inside the four names. Coordinates lose their fraction in the cast
    // to int, so the scripts use whole numbers.
    return std::string(kNames[e.code & 3]) + " " + std::to_string(int(e.x)) + "," + std::to_string(int(e.y)) + " pen " +
           std::to_string(e.penIndex) + " buttons " + std::to_string(e.buttons);
}

std::vector<std::string> Texts(const std::vector<ybstest::TabletEvent>& events)
{
    std::vector<std::string> texts;
    for (const auto& e : events)
        texts.push_back(Text(e));
    return texts;
}
} // namespace

class TabletBridgeTest : public ybstest::KitTest
{
protected:
    void SetUp() override
    {
        ybstest::KitTest::SetUp();
        m_device.Attach(new ybstest::FakeTabletDevice(L"0x000000b1", 0x01050001, 0xB1, 4000, 3000));
    }
    void TearDown() override
    {
        m_device.Release();
        ybstest::KitTest::TearDown();
    }
    // The connection and the fourth argument are null: these tests drive the bridge through its
    // protocol and device alone. Without a release callback there is nobody to be told when it
    // ends.
    std::unique_ptr<YBSTesselDeviceImpl> Bridge(ScriptedTablet* protocol, YBSTesselDeviceImpl::Release release = nullptr)
    {
        return std::make_unique<YBSTesselDeviceImpl>(nullptr, protocol, m_device, nullptr, std::move(release));
    }
    YDKPtr<ybstest::FakeTabletDevice> m_device;
};

// Handle is called on the test's own thread and the bridge is not started, so whatever a step
// posts is there when the call returns.
TEST_F(TabletBridgeTest, ReportsBecomeTabletEvents)
{
    YDKPtr<ScriptedTablet> protocol;
    protocol.Attach(new ScriptedTablet());
    auto bridge = Bridge(protocol);
    struct Step
    {
        Read read;
        std::vector<std::string> posted;
    };
    // The order matters, because one bridge remembers the last buttons from step to step. The move
    // with buttons 2 at 13,20 posts a new down only since the move before it ended on 0, and it
    // leaves the pen down for the release of pad button 10, which therefore posts an up before
    // "button 21". The 257 after that still posts an up of its own. Codes 256, 258 and 257 are
    // down, move and up.
    const Step steps[] = {
        {{256, 1, 2, 10, 20}, {"down 10,20 pen 1 buttons 2"}},
        {{258, 1, 2, 11, 20}, {"move 11,20 pen 1 buttons 2"}},
        // Buttons 2 to 0 on a move: up, then the move.
        {{258, 1, 0, 12, 20}, {"up 12,20 pen 1 buttons 0", "move 12,20 pen 1 buttons 0"}},
        // 0 to 2: down, then the move.
        {{258, 1, 2, 13, 20}, {"down 13,20 pen 1 buttons 2", "move 13,20 pen 1 buttons 2"}},
        // A pad button released while the pen is down ends the stroke first.
        {{260, 10, 1, 0, 0}, {"up 0,0 pen 0 buttons 0", "button 21"}},
        {{257, 1, 0, 13, 20}, {"up 13,20 pen 1 buttons 0"}},
        // Pressed posts nothing; released posts the mapped value.
        {{260, 17, 2, 0, 0}, {}},
        {{260, 17, 1, 0, 0}, {"button 10"}},
        {{260, 1, 1, 0, 0}, {"button 0"}},
        {{260, 15, 1, 0, 0}, {"button 23"}},
        // No such button.
        {{260, 19, 1, 0, 0}, {}},
        {{264, 0, 0, 0, 0}, {"button 10"}},
        {{271, 0, 0, 0, 0}, {"button 11"}},
        {{0, 0, 0, 0, 0}, {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.read.code) + " " + std::to_string(step.read.penIndex));
        // The fake device keeps the events of all steps, so the count before the call marks where
        // this step's own begin.
        const size_t before = m_device->Events().size();
        // True means that reading goes on. It holds for the steps that post nothing too, such as
        // pad button 19, which is not in the map.
        EXPECT_TRUE(bridge->Handle(step.read.code, step.read.penIndex, step.read.buttons,
                                   YOSPOINT{step.read.x, step.read.y}));
        const std::vector<ybstest::TabletEvent> events = m_device->Events();
        EXPECT_EQ(step.posted, Texts(std::vector<ybstest::TabletEvent>(events.begin() + long(before), events.end())));
    }
    for (const ybstest::TabletEvent& e : m_device->Events())
        EXPECT_EQ(static_cast<YTDDevice*>(m_device.Get()), e.device);
    // A recovering protocol keeps the thread; the tablet gone ends it.
    EXPECT_TRUE(bridge->Handle(768, 3, 0, YOSPOINT{0, 0}));
    EXPECT_FALSE(bridge->Handle(768, 0, 0, YOSPOINT{0, 0}));
}

TEST_F(TabletBridgeTest, HandlerAnswers)
{
    YDKPtr<ScriptedTablet> protocol;
    protocol.Attach(new ScriptedTablet());
    auto bridge = Bridge(protocol);
    YTDDeviceHandler* handler = bridge.get();
    EXPECT_EQ(1u, handler->Reserved());
    EXPECT_EQ(0u, handler->SupportsDocumentSync());
    EXPECT_EQ(0u, handler->SetDocumentSync(nullptr, nullptr, 3));
    EXPECT_EQ(1u, handler->GetDocumentSyncState());
    // Mode 2 is refused without a command: the record below has no line for it. Mode 0 is passed
    // on as "teacher 0".
    EXPECT_FALSE(handler->SetMode(2));
    EXPECT_TRUE(handler->SetTeacher(1));
    EXPECT_TRUE(handler->SetMode(0));
    // Only the low byte is sent: 0x105 is 261, and 261 - 256 leaves 5, hence "number 5".
    EXPECT_TRUE(handler->SetPadNumber(0x105));
    // Enabled when interactive, or enabled below collaborate state 2.
    EXPECT_TRUE(handler->SetEnabled(0, 1, 7));
    EXPECT_TRUE(handler->SetEnabled(1, 0, 1));
    // The answer tells whether the command went through, not whether the tablet is enabled: this
    // call and the next send "enabled 0" and still answer true.
    EXPECT_TRUE(handler->SetEnabled(1, 0, 2));
    EXPECT_TRUE(handler->SetEnabled(0, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"teacher 1", "teacher 0", "number 5", "enabled 1", "enabled 1", "enabled 0",
                                        "enabled 0"}),
              protocol->Sent());
    protocol->enabledAnswer = false;
    // A refusal by the protocol reaches the caller as false.
    EXPECT_FALSE(handler->SetEnabled(1, 1, 0));
}

TEST_F(TabletBridgeTest, TheThreadAttachesPostsAndGivesTheConnectionBack)
{
    YDKPtr<ScriptedTablet> protocol;
    // The report with code 0 and the 768 with pen index 4 lie between the down and the move to
    // show that neither ends the thread or the stroke. The press of pad button 3 posts nothing and
    // its release posts "button 2". After the last read the protocol reports the end.
    protocol.Attach(new ScriptedTablet({{256, 2, 2, 5, 6}, {0, 0, 0, 0, 0}, {768, 4, 0, 0, 0}, {258, 2, 2, 7, 8},
                                        {257, 2, 0, 7, 8}, {260, 3, 2, 0, 0}, {260, 3, 1, 0, 0}}));
    m_device->mode = 1;
    m_device->padNumber = 0;
    std::atomic<int> released{0};
    // The callback refers to protocol and released, both declared before the bridge, so they are
    // still there if it is called as late as the bridge's destruction.
    auto bridge = Bridge(protocol, [&](YBSConnection*, YOSInterface* p) {
        EXPECT_EQ(static_cast<YOSInterface*>(protocol.Get()), p);
        ++released;
    });
    ASSERT_TRUE(bridge->Start());
    ASSERT_TRUE(m_device->WaitDisconnects(1));
    // The disconnect is seen before the thread has finished. Waiting for HasEnded as well makes
    // the release count below final.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return bridge->HasEnded(); }));
    EXPECT_EQ(1, released.load());
    EXPECT_EQ(1u, m_device->Connects());
    // The device no longer points at the bridge, so the bridge can be destroyed while the device
    // lives on.
    EXPECT_EQ(nullptr, m_device->Handler());
    // Attaching passed the device's mode, number and enabling on.
    EXPECT_EQ((std::vector<std::string>{"teacher 1", "number 0", "enabled 1"}), protocol->Sent());
    // The record just checked has no "close" line: the bridge hands the protocol to the release
    // callback without closing it.
    EXPECT_EQ((std::vector<std::string>{"down 5,6 pen 2 buttons 2", "move 7,8 pen 2 buttons 2", "up 7,8 pen 2 buttons 0",
                                        "button 2"}),
              Texts(m_device->Events()));
    bridge.reset();
}
