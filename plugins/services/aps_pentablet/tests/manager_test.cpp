// The tablet manager's report dispatch, driven as the readers drive it:
// hot keys to tablet events and their commands, the four keys in order on
// the main loop, and the pen's buttons and position as pointer calls.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "TabletCoreTest.h"
#include "YDKCounted.h"
#include "YDKPlatform.h"
#include "YSATabletEventListener.h"
#include "yce/YCEManagers.h"
#include "yws/YWSEvents.h"

namespace
{
// Each command as "NAME A=v B=w" with its element's attributes but NAME, in
// their order. Called on the listener's event host thread.
class RecordingCommands final : public YDKCounted<YCECommandManager>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YCECommandManager>(this, id, out);
    }
    YOSBOOL RegisterCommand(const wchar_t*, YCECommandCallback*) override { return 1; }
    YOSBOOL UnregisterCommand(const wchar_t*) override { return 1; }
    YOSBOOL GetCommands(YOSList** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL RunCommandFile(const wchar_t*) override { return 0; }
    // Runs on the listener's thread while the test reads the log from its own, so the append is
    // done under the lock.
    YOSBOOL ExecuteCommand(const wchar_t* name, YOSXMLElement* command) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_executed.push_back(Describe(name, command));
        return 1;
    }
    // Turns a command into one comparable line, so a test can check name and attributes together.
    // For the eraser it gives "YOM_CHANGE_TOOL TOOL=ERASER": NAME is left out because the name
    // already opens the line. A null command gives the name alone.
    static std::string Describe(const wchar_t* name, YOSXMLElement* command)
    {
        std::string text = YDKToUTF8(name);
        YDKPtr<YOSList> attributes;
        if (command != nullptr && command->GetAttributes(&attributes) && !attributes.IsNull())
            for (;;)
            {
                YDKPtr<YOSInterface> item;
                YDKPtr<YOSXMLAttribute> attribute;
                // PopHead takes items off the list, so the loop ends when the list is empty; an
                // item that is not an attribute is skipped below without ending it.
                if (!attributes->PopHead(&item) || item.IsNull())
                    break;
                if (!item->QueryInterface(IID_YOSXMLAttribute, reinterpret_cast<void**>(attribute.Receive())))
                    continue;
                YDKPtr<YOSString> key, value;
                attribute->GetName(&key);
                attribute->GetValue(&value);
                if (std::wstring(key->GetBuffer()) != L"NAME")
                    text += " " + YDKToUTF8(key->GetBuffer()) + "=" + YDKToUTF8(value->GetBuffer());
            }
        return text;
    }
    // Returns a copy made under the lock, so the caller can compare it while further commands
    // arrive.
    std::vector<std::string> Executed()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_executed;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_executed;
};

// The cast keeps the low eight bits, which lets callers pass plain int expressions without a
// narrowing error in the braces.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int value : values)
        bytes.push_back(uint8_t(value));
    return bytes;
}

// Feeds reports straight into the manager on the test's thread and watches three outlets: pointer
// and key calls in output, tablet events in hotKeys, and the commands the listener runs for those
// events in commands.
class TabletManager : public tablettest::TabletCoreTest
{
protected:
    void SetUp() override
    {
        TabletCoreTest::SetUp();
        commands.Attach(new RecordingCommands());
        // Registered before the listener is made and unregistered only after it is released, so
        // the command manager is there for the fixture's whole use of the listener.
        ASSERT_TRUE(m_pRoot->RegisterInterface(IID_YCECommandManager, static_cast<YCECommandManager*>(commands.Get())));
        type = g_oEventFactory->RegisterEventType(&YSA_EVENT_TYPE_TABLET);
        auto recording = std::make_unique<tablettest::RecordingOutput>();
        // The raw pointer is taken before the unique_ptr moves into the manager, which owns the
        // output from then on. The tests may use it only while the manager lives.
        output = recording.get();
        manager.Attach(new YSATabletManagerImpl(type, std::move(recording), YBS_HARDWARE_VENDOR_ID));
        ASSERT_TRUE(manager->IsReady());
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(manager->GetEventSource(&source));
        listener.Attach(new YSATabletEventListener(source, type));
        hotKeys = std::make_unique<tablettest::HotKeyLog>(source, type);
    }
    // Takes things down in the reverse of the order in which SetUp made them: the two users of the
    // event source, then the manager, then the command registration, and the base fixture last.
    void TearDown() override
    {
        hotKeys.reset();
        listener.Release();
        manager.Release();
        m_pRoot->UnregisterInterface(IID_YCECommandManager);
        commands.Release();
        TabletCoreTest::TearDown();
    }
    // The bytes go into a zeroed buffer of full report size, but the length passed on is the real
    // one, so a short report can be told from one that ends in zeros. There is no bounds check on
    // the copy: bytes must hold at most YSA_TABLET_REPORT_SIZE values.
    void Report(const std::vector<uint8_t>& bytes, uint32_t tablet = 1)
    {
        uint8_t report[YSA_TABLET_REPORT_SIZE] = {};
        std::copy(bytes.begin(), bytes.end(), report);
        manager->OnTabletReport(tablet, report, uint32_t(bytes.size()));
    }
    // A hot-key report has id 5, the pressed flag 0x04 in the second byte and the code in the
    // fourth.
    void HotKey(int code, bool pressed) { Report(Bytes({5, pressed ? 0x04 : 0, 0, code})); }
    void Pen(int buttons, int x, int y)
    {
        // Coordinates go low byte first: x = 8000 is 0x1F40 and is sent as 0x40, 0x1F.
        Report(Bytes({16, buttons, x & 0xFF, x >> 8, y & 0xFF, y >> 8}));
    }
    // Waits for the hot-key events; answers them.
    std::vector<std::string> HotKeysWhen(size_t count)
    {
        // The result of Pump is not checked: on a timeout the caller gets the events that did
        // come, and its own comparison shows what is missing.
        Pump([&] { return hotKeys->Seen().size() >= count; });
        return hotKeys->Seen();
    }

    YDKPtr<RecordingCommands> commands;
    uint32_t type = 0;
    tablettest::RecordingOutput* output = nullptr;
    YDKPtr<YSATabletManagerImpl> manager;
    YDKPtr<YSATabletEventListener> listener;
    std::unique_ptr<tablettest::HotKeyLog> hotKeys;
};

TEST_F(TabletManager, EachHotKeyCodeGivesItsButtonAndTheButtonsCommand)
{
    // Code c is button (c - 1) / 2; codes 7 and 8 both select the eraser.
    const std::vector<std::pair<int, std::string>> cases = {
        {7, "YOM_CHANGE_TOOL TOOL=ERASER"},
        {8, "YOM_CHANGE_TOOL TOOL=ERASER"},
        {3, "YOM_CHANGE_TOOL TOOL=PEN"},
        {5, "YOM_CHANGE_TOOL TOOL=HIGHLIGHTER"},
        {1, "YOM_CHANGE_TOOL TOOL=SELECTION"},
        {16, "YOM_SEND_COMMAND ID=PAGE_NEW"},
        {17, "YOM_SEND_COMMAND ID=SCREEN_CAPTURE"},
        {20, "YOS_APPLICATION SYSNAME=bus:markup COMMAND_LINE=<CLOSE>"},
        {21, "YOS_APPLICATION SYSNAME=bus:texttools COMMAND_LINE=<TOGGLE>"},
        {27, "YOS_APPLICATION SYSNAME=bus:notebook"},
        {29, "YOS_APPLICATION SYSNAME=bus:tools COMMAND_LINE=<CLOSE>"},
        {32, "YOS_APPLICATION SYSNAME=bus:recorder COMMAND_LINE=<TOGGLE>"},
    };
    std::vector<std::string> events, wanted;
    for (const auto& entry : cases)
    {
        HotKey(entry.first, true);
        HotKey(entry.first, false);
        // Code 16 gives (16 - 1) / 2 = 7, the button whose command is PAGE_NEW; code 17 gives 8,
        // SCREEN_CAPTURE.
        events.push_back("2/0 " + std::to_string((entry.first - 1) / 2));
        wanted.push_back(entry.second);
    }
    EXPECT_EQ(HotKeysWhen(cases.size()), events);
    // Commands are run on another thread than this one, so having seen the events does not mean
    // that the commands have run; they need a wait of their own.
    ASSERT_TRUE(Pump([&] { return commands->Executed().size() >= cases.size(); }));
    EXPECT_EQ(commands->Executed(), wanted);
}

TEST_F(TabletManager, TheButtonMapIsTheTabletsOwn)
{
    const std::vector<std::string> table = {
        "YOM_CHANGE_TOOL TOOL=SELECTION", "YOM_CHANGE_TOOL TOOL=PEN", "YOM_CHANGE_TOOL TOOL=HIGHLIGHTER",
        "YOM_CHANGE_TOOL TOOL=ERASER", "YOM_SEND_COMMAND ID=CUT", "YOM_SEND_COMMAND ID=COPY",
        "YOM_SEND_COMMAND ID=PASTE", "YOM_SEND_COMMAND ID=PAGE_NEW", "YOM_SEND_COMMAND ID=SCREEN_CAPTURE",
        "YOS_APPLICATION SYSNAME=bus:markup COMMAND_LINE=<CLOSE>",
        "YOS_APPLICATION SYSNAME=bus:texttools COMMAND_LINE=<TOGGLE>",
        "YOS_APPLICATION SYSNAME=bus:spotlight COMMAND_LINE=<CLOSE>",
        "YOS_APPLICATION SYSNAME=bus:reveal COMMAND_LINE=<CLOSE>", "YOS_APPLICATION SYSNAME=bus:notebook",
        "YOS_APPLICATION SYSNAME=bus:tools COMMAND_LINE=<CLOSE>",
        "YOS_APPLICATION SYSNAME=bus:recorder COMMAND_LINE=<TOGGLE>"};
    // The 16 entries are buttons 0 to 15, just the range that codes 1 to 32 reach, since (32 - 1)
    // / 2 = 15.
    for (uint32_t button = 0; button < table.size(); ++button)
    {
        YOSXMLElement* element = listener->GetButtonCommand(button);
        ASSERT_NE(element, nullptr) << button;
        YDKPtr<YOSString> name;
        ASSERT_TRUE(element->GetAttribute(L"NAME", &name));
        EXPECT_EQ(RecordingCommands::Describe(name->GetBuffer(), element), table[button]) << button;
    }
    EXPECT_EQ(listener->GetButtonCommand(16), nullptr);
}

TEST_F(TabletManager, OnlyTheHeldCodesReleasePostsAndOtherHotKeyInputIsIgnored)
{
    // 5, then 9 while 5 is held, then 9 and 5 let go: nothing.
    HotKey(5, true);
    // Had either release posted, the log would hold button 2 for code 5 or button 4 for code 9,
    // and the comparison at the end would fail.
    HotKey(9, true);
    HotKey(9, false);
    HotKey(5, false);
    // Codes outside 1..32, releases with nothing held, short reports and
    // other report ids.
    for (int code : {0, 33, 255})
    {
        HotKey(code, true);
        HotKey(code, false);
    }
    HotKey(4, false);
    // Three bytes end before the code, so neither the press nor the release below has one to act
    // on.
    Report(Bytes({5, 0x04, 0}));
    Report(Bytes({5, 0, 0}));
    // These carry the same bytes as a press of code 7, so only the id sets them apart. Ids 5, 12,
    // 13 and 16 are left out because the manager acts on them.
    for (int id : {0, 4, 6, 11, 14, 15, 17, 255})
        Report(Bytes({id, 0x04, 0, 7, 0, 0, 0, 0}));
    // After all that, a press and release of 7 still posts button 3 alone.
    HotKey(7, true);
    HotKey(7, false);
    EXPECT_EQ(HotKeysWhen(1), std::vector<std::string>{"2/0 3"});
    // The wait above ends at the first event, so this gives a stray later one time to show up
    // before the count is checked again.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(hotKeys->Seen().size(), 1u);
    EXPECT_TRUE(output->Take().empty());
}

TEST_F(TabletManager, TheFourKeysAreInjectedOnTheMainLoopInReportOrder)
{
    // The main loop is not turned while these reports go in, so their keys can only queue up. The
    // count of 0 further down depends on that.
    Report(Bytes({13, 0, 0, 0x4B}));
    Report(Bytes({13, 0, 0, 0}));
    Report(Bytes({13, 0, 0, 0x4E}));
    Report(Bytes({13, 0, 0, 0}));
    Report(Bytes({12, 0x81}));
    Report(Bytes({12, 0}));
    Report(Bytes({12, 0x02}));
    Report(Bytes({12, 0}));
    // Other values, and reports too short for their key, do nothing.
    Report(Bytes({13, 0, 0, 0x10}));
    Report(Bytes({12, 0x05}));
    Report(Bytes({13, 0, 0}));
    Report(Bytes({12}));
    EXPECT_EQ(output->Count(), 0u) << "injected off the main loop";
    ASSERT_TRUE(Pump([&] { return output->Count() >= 8; }));
    // The page keys are translated, 0x4B to 90 and 0x4E to 91, while the volume bytes arrive as
    // they are, 0x81 as 129 and 0x02 as 2. A release names no key and comes out as "key 0 0".
    EXPECT_EQ(output->Take(), (std::vector<std::string>{"key 1 90", "key 0 0", "key 1 91", "key 0 0", "key 1 129",
                                                         "key 0 0", "key 1 2", "key 0 0"}));
    // The wait for eight calls would miss a ninth, so the loop is turned a little longer to show
    // that the four bad reports queued nothing.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(output->Count(), 0u);
}

TEST_F(TabletManager, ThePenMovesAndClicksThePointerOnTheScreen)
{
    // The 16000 x 12000 surface spans the screen (1920 x 1080).
    Pen(0, 4000, 3000);
    // Scaled by 1920 / 16000 and 1080 / 12000, so (8000, 6000) lands on (960, 540). The report
    // that changes the button gives a down at its own point, with no move before it.
    Pen(1, 8000, 6000);
    Pen(1, 8100, 6000);
    Pen(0, 8100, 6000);
    Pen(2, 16000, 12000);
    Pen(2, 16000, 11900);
    // The release is reported where the pen is now, at 0 0, not at the last point with the button
    // down.
    Pen(0, 0, 0);
    EXPECT_EQ(output->Take(), (std::vector<std::string>{"move 0 480 270", "down 147 960 540", "move 147 972 540",
                                                         "up 147 972 540", "down 148 1920 1080", "move 148 1920 1071",
                                                         "up 148 0 0"}));
    // Tip and barrel from nothing: one double click, then nothing while held.
    Pen(3, 8000, 6000);
    Pen(3, 8000, 6100);
    Pen(3, 8000, 6200);
    EXPECT_EQ(output->Take(),
              (std::vector<std::string>{"down 147 960 540", "up 147 960 540", "down 147 960 540", "up 147 960 540"}));
    // From the tip to the barrel: the left button goes before the right.
    Pen(1, 100, 100);
    // One report changes both buttons, so it must give two calls. The tip press before it gave a
    // fresh down although both buttons were set until then, because the double click leaves no
    // button held.
    Pen(2, 100, 100);
    Pen(0, 100, 100);
    EXPECT_EQ(output->Take(), (std::vector<std::string>{"down 147 12 9", "up 147 12 9", "down 148 12 9", "up 148 12 9"}));
    // Report bytes past the pen's are not its business; a short one is dropped.
    Report(Bytes({16, 0xFC, 0x40, 0x1F, 0x70, 0x17, 0xFF, 0xFF}));
    // Five bytes lack the high byte of y. Its tip bit would have pressed the left button, so the
    // single move below shows that it was dropped. That move has button 0 because 0xFC has the two
    // lowest bits clear.
    Report(Bytes({16, 1, 0x40, 0x1F, 0x70}));
    EXPECT_EQ(output->Take(), std::vector<std::string>{"move 0 960 540"});
}

TEST_F(TabletManager, ThePenFollowsTheMonitorItIsOn)
{
    struct Case
    {
        YOSRECT screen;
        bool has;
        std::vector<std::string> calls;
    };
    // Worked for the pen at (8000, 6000): on the right-hand monitor x is 1920 + 8000 * 1920 /
    // 16000 = 2880 and y is 6000 * 1200 / 12000 = 600. With no size, the corner is simply added:
    // 100 + 8000 and 50 + 6000.
    const std::vector<Case> cases = {
        // The right-hand monitor of two: its corner is added.
        {{1920, 0, 3840, 1200}, true, {"move 0 2880 600"}},
        // No size: tablet units from the monitor's corner, unscaled.
        {{100, 50, 100, 50}, true, {"move 0 8100 6050"}},
        // No window system: the pen does nothing.
        {{0, 0, 1920, 1080}, false, {}},
    };
    for (const Case& entry : cases)
    {
        output->SetScreen(entry.screen, entry.has);
        // Read again at the next second's tick.
        ASSERT_TRUE(Pump(
            [&] {
                // Each try drops earlier calls and sends a new report, because the changed screen
                // takes effect only after a while and until then the calls still follow the old
                // one.
                output->Take();
                Pen(0, 8000, 6000);
                return output->Take() == entry.calls;
            },
            std::chrono::seconds(10)))
            << entry.screen.left << "," << entry.screen.top;
    }
}

TEST_F(TabletManager, ATabletThatEndsMidStrokeLetsGoOfItsButton)
{
    Pen(1, 8000, 6000);
    // The strokes come from tablet 1, the default in Report, so the end of tablet 2 must leave the
    // button down.
    manager->OnTabletEnded(2);
    EXPECT_EQ(output->Take(), std::vector<std::string>{"down 147 960 540"}) << "another tablet's end";
    manager->OnTabletEnded(1);
    // The end carries no position, so the button goes up at the last point the pen reported.
    EXPECT_EQ(output->Take(), std::vector<std::string>{"up 147 960 540"});
    // The next stroke starts afresh.
    Pen(1, 8000, 6000);
    Pen(0, 8000, 6000);
    EXPECT_EQ(output->Take(), (std::vector<std::string>{"down 147 960 540", "up 147 960 540"}));
}
} // namespace
