// Pad input of the owner process: the interactive pad's pen as pointer
// input, pad buttons as commands and keys, the remap on a screen change.
// Events go through the manager's listener callback as the event host
// would deliver them.
#include "PadTestSupport.h"
#include "yws/YWSEvents.h"

using namespace padtest;

namespace
{
// Fixture for an owner-process manager with two pads. Deliver calls the manager's callback
// directly on the test's thread, so a test can compare the recorded calls right after each report.
// Recorded calls are text with decimal codes, so 0x93 shows as 147 and 0x94 as 148.
struct TabletPadInputTest : PadTest
{
    void SetUp() override
    {
        PadTest::SetUp();
        MakeManager();
        // The order matters: the first numbered pad becomes the teacher and starts out
        // interactive, the second is a student. Swapping the two lines would swap the roles the
        // tests rely on.
        teacher = Pad(0x11);
        student = Pad(0x22);
        ASSERT_TRUE(teacher->IsInteractive());
        ASSERT_TRUE(manager->HasTransform());
        // Drops whatever the setup recorded, so each test's first Take holds only its own calls.
        output->Take();
    }
    // The ASSERT returns from this helper only. If the event can't be made, the test goes on and
    // fails later at its own expectations.
    void Deliver(const YOS_EVENT_RECORD& record)
    {
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record, &event));
        manager->OnEvent(event);
    }
    void Pen(YTDDevice* device, uint32_t code, float x, float y, uint32_t buttons = 0)
    {
        YTD_TABLET_PEN_RECORD record = {};
        // The size covers the whole record, not just the header; a record that claims only the
        // header's size is ignored.
        record.header.size = sizeof(record);
        record.header.id = YOSMakeEventId(manager->TabletEventType(), YTD_GROUP_PEN, code);
        record.device = device;
        record.deviceAccessor = YOSEventValueAccessor;
        record.x = x;
        record.y = y;
        record.buttons = buttons;
        Deliver(record.header);
    }
    void Button(YTDDevice* device, uint32_t value)
    {
        YTD_TABLET_BUTTON_RECORD record = {};
        record.header.size = sizeof(record);
        // Button reports share the pen group and differ from pen reports by their code, with the
        // button number in the value field.
        record.header.id = YOSMakeEventId(manager->TabletEventType(), YTD_GROUP_PEN, YTD_PAD_BUTTON);
        record.device = device;
        record.deviceAccessor = YOSEventValueAccessor;
        record.value = value;
        Deliver(record.header);
    }
    using Calls = std::vector<std::string>;

    YTDDevice* teacher = nullptr;
    YTDDevice* student = nullptr;
};

// Screen 1000 x 500 over a pad of 1000 x 500: points map one to one.
TEST_F(TabletPadInputTest, ModeChangeWhilePressedSwapsTheButton)
{
    Pen(teacher, YTD_PEN_DOWN, 10, 20);
    EXPECT_EQ(output->Take(), (Calls{"down 147 10 20"}));
    EXPECT_EQ(output->lastOwner, YTD_PRODUCT_WIRELESS_PAD);
    EXPECT_EQ(output->lastUnique, 0x11u);
    EXPECT_TRUE(manager->IsPenPressed());
    // Nothing is sent at this point. The new mode is noticed at the next pen report, which lifts
    // 147 and presses 148 at the new point before moving, so no button stays down.
    output->mode = 0x94;
    Pen(teacher, YTD_PEN_MOVE, 30, 40);
    EXPECT_EQ(output->Take(), (Calls{"up 147 30 40", "down 148 30 40", "move 148 30 40"}));
    Pen(teacher, YTD_PEN_MOVE, 31, 41);
    EXPECT_EQ(output->Take(), (Calls{"move 148 31 41"}));
    Pen(teacher, YTD_PEN_UP, 32, 42);
    // Lifting the pen also sets the mode back to 147, which is why the hover below moves with 147
    // again.
    EXPECT_EQ(output->Take(), (Calls{"up 148 32 42", "mode 147"}));
    EXPECT_FALSE(manager->IsPenPressed());
    // Hovering moves with the primary button.
    Pen(teacher, YTD_PEN_MOVE, 50, 60);
    EXPECT_EQ(output->Take(), (Calls{"move 147 50 60"}));
}

TEST_F(TabletPadInputTest, SecondaryClickAndPadsThatAreNotInteractive)
{
    // The pen is not down here, so button state 4 gives a full secondary click at the point, with
    // no move and no press left behind.
    Pen(teacher, YTD_PEN_MOVE, 100, 200, 4);
    EXPECT_EQ(output->Take(), (Calls{"down 148 100 200", "up 148 100 200"}));
    EXPECT_FALSE(manager->IsPenPressed());
    // A student's pen, and a pointer that is none of the manager's, move nothing.
    for (YTDDevice* device : {student, static_cast<YTDDevice*>(nullptr), reinterpret_cast<YTDDevice*>(8)})
    {
        // The device at address 8 is no object, so this passes only if the manager looks the
        // pointer up among its pads before using it.
        Pen(device, YTD_PEN_DOWN, 1, 1);
        Pen(device, YTD_PEN_MOVE, 2, 2);
        Pen(device, YTD_PEN_UP, 3, 3);
        Button(device, 7);
    }
    EXPECT_TRUE(output->Take().empty());
    EXPECT_TRUE(commands->executed.empty());
    // A record too short for its fields is not read.
    YOS_EVENT_RECORD header = {};
    header.size = sizeof(header);
    header.id = YOSMakeEventId(manager->TabletEventType(), YTD_GROUP_PEN, YTD_PEN_DOWN);
    Deliver(header);
    EXPECT_TRUE(output->Take().empty());
}

TEST_F(TabletPadInputTest, PadButtonsRunTheirCommands)
{
    // Each entry pairs a button with the command name, a space and the command's XML, as the
    // recorder stores them. Buttons 10, 11 and 23 send no such command and are covered by the next
    // test.
    const std::vector<std::pair<uint32_t, std::wstring>> table = {
        {0, L"YOM_CHANGE_TOOL <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"SELECTION\"/>"},
        {1, L"YOM_CHANGE_TOOL <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\"/>"},
        {2, L"YOM_CHANGE_TOOL <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"HIGHLIGHTER\"/>"},
        {3, L"YOM_CHANGE_TOOL <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"ERASER\"/>"},
        {4, L"YOM_SEND_COMMAND <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"CUT\"/>"},
        {5, L"YOM_SEND_COMMAND <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"COPY\"/>"},
        {6, L"YOM_SEND_COMMAND <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"PASTE\"/>"},
        {7, L"YOM_SEND_COMMAND <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"UNDO\"/>"},
        {8, L"YOM_SEND_COMMAND <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"REDO\"/>"},
        {13, L"YOS_APPLICATION <COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:markup\" COMMAND_LINE=\"<CLOSE>\"/>"},
        {14, L"YOS_APPLICATION <COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:texttools\" "
             L"COMMAND_LINE=\"<TOGGLE>\"/>"},
        {15, L"YOS_APPLICATION <COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:quickvote\" "
             L"COMMAND_LINE=\"<CLOSE>\"/>"},
        {16, L"YOS_APPLICATION <COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:view\" COMMAND_LINE=\"<CLOSE>\"/>"},
        {18, L"YOS_APPLICATION <COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:launch\" COMMAND_LINE=\"<CLOSE>\"/>"},
        {21, L"YOS_APPLICATION <COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:tools\" COMMAND_LINE=\"<TOGGLE>\"/>"},
    };
    for (const auto& entry : table)
    {
        Button(teacher, entry.first);
        // Stops the test before the index below could read an empty list.
        ASSERT_EQ(commands->executed.size(), 1u) << entry.first;
        EXPECT_EQ(commands->executed[0], entry.second);
        commands->executed.clear();
    }
    // Buttons without an entry do nothing; a student's buttons do nothing.
    for (uint32_t button : {9u, 12u, 17u, 19u, 20u, 22u, 24u, 255u})
        Button(teacher, button);
    // For the teacher, 7 runs a command and 10 sends a key, so a student is tried on both paths.
    Button(student, 7);
    Button(student, 10);
    EXPECT_TRUE(commands->executed.empty());
    EXPECT_TRUE(output->Take().empty());
}

TEST_F(TabletPadInputTest, PageKeysAndHandoff)
{
    Button(teacher, 10);
    Button(teacher, 11);
    // Button 10 gives key 91 (0x5B) and button 11 key 90 (0x5A), each pressed and released at
    // once.
    EXPECT_EQ(output->Take(), (Calls{"keydown 91", "keyup 91", "keydown 90", "keyup 90"}));
    // The hand-off command is registered, and button 23 of a teacher-mode
    // pad toggles the window even when another pad is interactive.
    EXPECT_EQ(commands->registered, std::vector<std::wstring>{L"YTD_HANDOFF_CONTROL"});
    // Makes the student interactive while the teacher keeps its mode. The student's button 23 then
    // toggles nothing and the teacher's does, so mode decides, not interactivity.
    ASSERT_TRUE(student->SetEnabled(1, 1, 0, YTD_ENABLE_INTERACTIVE));
    ASSERT_FALSE(teacher->IsInteractive());
    Button(student, 23);
    EXPECT_EQ(manager->HandoffToggles(), 0u);
    Button(teacher, 23);
    EXPECT_EQ(manager->HandoffToggles(), 1u);
    // The command manager's call toggles too.
    EXPECT_TRUE(commands->lastHandler->HandleCommand(L"YTD_HANDOFF_CONTROL", nullptr));
    EXPECT_EQ(manager->HandoffToggles(), 2u);
    EXPECT_FALSE(commands->lastHandler->HandleCommand(L"OTHER", nullptr));
}

TEST_F(TabletPadInputTest, ScreenChangeRebuildsTheTransform)
{
    // The edges are left, top, right, bottom, so the screen is 2000 x 1000 and the 1000 x 500 pad
    // scales by 2. Point 500, 250 lands at 100 + 1000 = 1100 and 50 + 500 = 550; with the
    // transform from SetUp it would stay at 500, 250.
    output->screen = {100, 50, 2100, 1050};
    YOS_EVENT_RECORD record = {};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT), YWS_GROUP_SCREEN,
                               YWS_EVENT_SCREEN_CHANGED);
    Deliver(record);
    Pen(teacher, YTD_PEN_MOVE, 500, 250);
    EXPECT_EQ(output->Take(), (Calls{"move 147 1100 550"}));
}

TEST_F(TabletPadInputTest, DisablingThePressedPadReleasesAtTheLastPoint)
{
    Pen(teacher, YTD_PEN_DOWN, 10, 20);
    Pen(teacher, YTD_PEN_MOVE, 15, 25);
    output->Take();
    // No pen-up report follows, so the release has to come from disabling the pad, before
    // SetEnabled returns. It uses the last moved point, 15 25, not the pressed one, 10 20.
    ASSERT_TRUE(teacher->SetEnabled(0, 0, 0, YTD_ENABLE_TEACHER));
    EXPECT_EQ(output->Take(), (Calls{"up 147 15 25"}));
    EXPECT_FALSE(manager->IsPenPressed());
}

// Has no SetUp of its own, so that the test can choose a manager that is not the owner's.
struct TabletClientTest : PadTest
{
};

TEST_F(TabletClientTest, NoPointerInputOutsideTheOwner)
{
    MakeManager(false);
    YTDDevice* pad = Pad(1);
    ASSERT_NE(pad, nullptr);
    // Clients keep devices out of the numbering.
    EXPECT_EQ(pad->GetPadNumber(), YTD_PAD_NONE);
    // Enabling still succeeds in a client, so the silence checked below does not come from a pad
    // that is switched off.
    EXPECT_TRUE(pad->SetEnabled(1, 1, 0, YTD_ENABLE_INTERACTIVE));
    // Calls the handlers directly, past the event callback, so they must refuse the input
    // themselves.
    manager->HandlePen(YTD_PEN_DOWN, pad, 1, 1, 0);
    manager->HandleButton(pad, 7);
    EXPECT_TRUE(output->Take().empty());
    EXPECT_TRUE(commands->executed.empty());
    EXPECT_TRUE(manager->EnableDevice(1, 1));
}
} // namespace
