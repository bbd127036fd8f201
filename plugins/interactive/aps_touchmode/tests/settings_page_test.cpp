// The "Interactive" page in the settings window of the test process, on its
// X server, with the module's archive bound and a manager that records what
// the page sends it. The page's changes run at once (the host would run them
// on its worker).
#include "BoundArchive.h"
#include "DesktopTestSupport.h"
#include "InteractiveTestSupport.h"
#include "ReplayedBoards.h"
#include "YDKEventManager.h"
#include "YDKRegistryKey.h"
#include "YISEventTypes.h"
#include "YISSettingsDlg.h"
#include "YorelCounted.h"

#include <cstdlib>
#include <map>

namespace
{
using interactivetest::Board;
using interactivetest::Product;

// A manager with the page's view of commands: registered ids and names, the
// user's assignments; every set operation is recorded.
class RecordingManager final : public yoreldouble::Counted<YISManager>
{
public:
    // One recorded set call. The kinds are the numbers the setters below pass to Record: 0 for the
    // pen, 1 for the stylus, 2 for the eraser, 3 for function commands.
    struct Set
    {
        int32_t kind;
        uint32_t value;
        // Tells a null id (back to the default) from an empty one (assigned to nothing). The id
        // field is an empty string in both cases, so a test has to look here.
        bool hasId;
        std::wstring id;
    };

    // Hands out a reference of its own: the Retain below pairs with the Release the caller owes.
    // With no device set, the result is null and the call returns 0.
    YOSBOOL GetDevice(YCSDevice** out) override
    {
        *out = device.Get();
        if (*out == nullptr)
            return 0;
        device->Retain();
        return 1;
    }
    int32_t GetDisplay() override { return -1; }
    // The comma operator counts the call and then yields 1, so every calibration request succeeds
    // and a test can tell how many came.
    YOSBOOL Calibrate() override { return ++calibrations, 1; }
    // Flips only the enabled bit in style. IsEnabled reads the same bit, so a ModifyStyle call
    // that touches it also switches the manager on or off.
    YOSBOOL Enable(YOSBOOL on) override
    {
        style = on ? (style | YIS_STYLE_ENABLED) : (style & ~YIS_STYLE_ENABLED);
        return 1;
    }
    YOSBOOL IsEnabled() override { return (style & YIS_STYLE_ENABLED) != 0; }
    // Records the raw pair before applying it, even if the style stays the same. Clearing comes
    // first, so a bit named in both masks ends up set: style 7 with clear 6 and set 0 gives 1.
    YOSBOOL ModifyStyle(uint32_t clear, uint32_t set) override
    {
        styles.push_back({clear, set});
        style = (style & ~clear) | set;
        return 1;
    }
    uint32_t GetStyle() override { return style; }
    YOSBOOL SetMode(uint8_t) override { return 1; }
    uint8_t GetMode() override { return YIS_MODE_PRIMARY_BUTTON; }
    YOSBOOL AddCommand(const wchar_t*, const wchar_t*, YISCommandCallback*) override { return 0; }
    YOSBOOL RemoveCommand(const wchar_t*) override { return 0; }
    // Lists the ids, not the display names, which come from GetCommandName. The map keeps them
    // sorted by id: APP::SHOW, YIS_CMD_0x93, YIS_CMD_CTRL_0xDA.
    YOSBOOL GetCommands(YOSList** out) override
    {
        if (!YDKCreateList(out))
            return 0;
        for (const auto& command : names)
        {
            YDKPtr<YOSString> text;
            g_oObjectFactory->CreateString(command.first.c_str(), &text);
            (*out)->AddTail(text);
        }
        return 1;
    }
    // An unknown id gives 0 and leaves the caller's pointer as it was, unlike User, which sets it
    // to null first.
    YOSBOOL GetCommandName(const wchar_t* id, YOSString** out) override
    {
        const auto found = names.find(id);
        return found != names.end() && g_oObjectFactory->CreateString(found->second.c_str(), out);
    }
    YOSBOOL GetPenCommand(uint32_t value, uint32_t, YOSString** out) override { return User(0, value, out); }
    YOSBOOL GetStylusCommand(uint32_t value, uint32_t, YOSString** out) override { return User(1, value, out); }
    // The eraser's float becomes a whole number of hundredths, as the map key needs an integer:
    // 1.5 is looked up as 150. SetEraserCommand converts the same way, so a value that was set is
    // found again.
    YOSBOOL GetEraserCommand(float value, uint32_t, YOSString** out) override
    {
        return User(2, static_cast<uint32_t>(value * 100), out);
    }
    YOSBOOL GetFunctionCommand(uint32_t value, uint32_t, YOSString** out) override { return User(3, value, out); }
    YOSBOOL SetPenCommand(uint32_t value, const wchar_t* id, uint32_t) override { return Record(0, value, id); }
    YOSBOOL SetStylusCommand(uint32_t value, const wchar_t* id, uint32_t) override { return Record(1, value, id); }
    YOSBOOL SetEraserCommand(float value, const wchar_t* id, uint32_t) override
    {
        return Record(2, static_cast<uint32_t>(value * 100), id);
    }
    YOSBOOL SetFunctionCommand(uint32_t value, const wchar_t* id, uint32_t) override { return Record(3, value, id); }
    // There is no source to listen to, so device events reach the page only through the fixture's
    // DeviceEvent.
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = nullptr;
        return 0;
    }

    uint32_t style = 0;
    int calibrations = 0;
    YDKPtr<YCSDevice> device;
    // One command of each type the page labels: the tests expect these as "Mouse: Left Click",
    // "Key: Copy" and "Application: Show".
    std::map<std::wstring, std::wstring> names{
        {L"YIS_CMD_0x93", L"Left Click"}, {L"YIS_CMD_CTRL_0xDA", L"Copy"}, {L"APP::SHOW", L"Show"}};
    // Keyed by kind and value. A missing entry means the user has assigned nothing and the default
    // applies; an entry with an empty id means the user wants no command there.
    std::map<std::pair<int32_t, uint32_t>, std::wstring> user;
    std::vector<Set> sets;
    std::vector<std::pair<uint32_t, uint32_t>> styles;

private:
    // Returns 0 with a null string when the user has no assignment of this kind and value. An
    // assignment to nothing is still found and gives an empty string.
    YOSBOOL User(int32_t kind, uint32_t value, YOSString** out)
    {
        *out = nullptr;
        const auto found = user.find({kind, value});
        return found != user.end() && g_oObjectFactory->CreateString(found->second.c_str(), out);
    }
    // Logs the call, then updates the user map, so the getters answer with the new assignment the
    // next time the page asks.
    YOSBOOL Record(int32_t kind, uint32_t value, const wchar_t* id)
    {
        // The null check comes before the conversion because a std::wstring must not be built from
        // a null pointer.
        sets.push_back({kind, value, id != nullptr, id != nullptr ? id : L""});
        if (id != nullptr)
            user[{kind, value}] = id;
        else
            user.erase({kind, value});
        return 1;
    }
};

// The registry key that holds the stored monitor choice. SetUp passes true so that it exists; the
// tests can then open it with false.
YDKRegistryKey Displays(bool create)
{
    return YDKRegistryKey(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_SYSTEM, YIS_DISPLAYS_PATH, create);
}

// Holds one page with its container window and recording manager. A test prepares the manager and
// the monitors first and then calls Open, because the page takes in their state while it is built.
class InteractivePage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event types come first: DeviceEvent builds its event ids from the registered device
        // type.
        ASSERT_TRUE(YISRegisterEventTypes());
        ASSERT_TRUE(m_archive.IsBound());
        ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&m_container));
        // The active monitor and the registry values below outlive a single test, so a choice made
        // by an earlier one would otherwise decide what the next page selects.
        g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
        YDKRegistryKey key = Displays(true);
        for (const wchar_t* name : {L"Number", L"Active", L"Primary"})
            key.Get()->RemoveValue(name);
        m_manager.Attach(new RecordingManager());
    }
    void TearDown() override
    {
        // The page goes while its container and manager still exist.
        m_page.reset();
        if (!m_container.IsNull())
            m_container->Show(0);
        ::unsetenv("YOREL_MONITORS");
    }
    // The page's work runs inside the call that asks for it, so a test can check the manager's
    // records right after Store or OnWindowCommand without waiting.
    void Open()
    {
        m_page = std::make_unique<YISSettingsDlg>(m_manager, [](std::function<void()> work) { work(); });
        ASSERT_TRUE(m_page->IsBuilt());
    }
    // Builds a device event around the board and hands it straight to the page, with no queue or
    // source between. The page has dealt with it when this returns, so the tests check the buttons
    // on the next line.
    void DeviceEvent(YCSDevice* board, uint32_t code)
    {
        YOS_EVENT_RECORD record{};
        record.size = sizeof(record);
        record.id = YCSMakeEventId(g_oYISEventTypes.device, code);
        record.data = static_cast<YOSInterface*>(board);
        record.dataAccessor = YOSEventValueAccessor;
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record, &event));
        m_page->OnEvent(event);
    }
    // Needs an open page and the name of a control it has.
    bool Enabled(const wchar_t* name) { return m_page->Control(name)->IsEnabled() != 0; }
    // Picks the item of the list as a user would, the page told of it.
    void Pick(const wchar_t* list, uint16_t item)
    {
        YWSWindow* control = m_page->Control(list);
        // A failed assertion leaves only this helper, not the test: the page is then not told of a
        // selection that did not happen.
        ASSERT_TRUE(control->SelectItem(item));
        m_page->OnWindowListSelectionChanged(control);
    }
    // Finds an item by its exact label and returns its id, not its position. The first match wins.
    // YWS_ID_NONE means there is no such label, which the tests also use to check that an entry
    // exists.
    uint16_t ItemLabelled(const wchar_t* list, const std::wstring& text)
    {
        YWSWindow* control = m_page->Control(list);
        for (uint32_t i = 0; i < control->GetItemCount(); ++i)
        {
            const uint16_t id = control->GetItemIdAt(i);
            YDKPtr<YOSString> label;
            if (control->GetItemText(id, &label) && !label.IsNull() && text == label->GetBuffer())
                return id;
        }
        return YWS_ID_NONE;
    }

    // Members are destroyed in reverse order, so the archive, declared first, outlasts the page,
    // the manager and the container.
    yoreltest::BoundArchive m_archive{L"aps_touchmode.yrf"};
    YDKPtr<YWSWindow> m_container;
    YDKPtr<RecordingManager> m_manager;
    std::unique_ptr<YISSettingsDlg> m_page;
};

TEST_F(InteractivePage, TheButtonsNeedAnAvailableBoard)
{
    Open();
    // The manager has no device and no event has come yet, so there is no board to act on.
    EXPECT_FALSE(Enabled(L"BUTTON_CALIBRATE"));
    EXPECT_FALSE(Enabled(L"BUTTON_ENABLE"));
    YDKPtr<Board> board;
    board.Attach(new Board(60, 0x560, 0));
    DeviceEvent(board, YCS_DEVICE_ADDED);
    EXPECT_TRUE(Enabled(L"BUTTON_CALIBRATE"));
    EXPECT_TRUE(Enabled(L"BUTTON_ENABLE"));
    // Pulled (a connection change that leaves it unconnected): disabled again.
    board->connected = false;
    DeviceEvent(board, YCS_DEVICE_CHANGED_CONNECTION);
    EXPECT_EQ(m_page->DeviceCount(), 0u);
    EXPECT_FALSE(Enabled(L"BUTTON_CALIBRATE"));
    board->connected = true;
    DeviceEvent(board, YCS_DEVICE_CHANGED_CONNECTION);
    EXPECT_TRUE(Enabled(L"BUTTON_ENABLE"));

    // The buttons reach the manager; the enable button's text follows the mode.
    const uint16_t calibrate = g_oWindowTable->GetItemId(L"BUTTON_CALIBRATE");
    const uint16_t enable = g_oWindowTable->GetItemId(L"BUTTON_ENABLE");
    m_page->OnWindowCommand(m_page->GetPanel(), calibrate);
    EXPECT_EQ(m_manager->calibrations, 1);
    m_page->OnWindowCommand(m_page->GetPanel(), enable);
    EXPECT_TRUE(m_manager->IsEnabled());
    // The new text is waited for by pumping, not read at once, since the update is posted.
    m_page->PostUpdate();
    YDKPtr<YOSString> text;
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        return m_page->Control(L"BUTTON_ENABLE")->GetText(&text) && !text.IsNull() &&
               std::wstring(text->GetBuffer()) == L"Disable";
    }));
}

// Real capture devices: a board grouped behind another (second among the
// group's children) is no board of its own, and one leaving the group is
// again. The page hears the placement change as the device manager tells it.
TEST_F(InteractivePage, ABoardSecondInItsGroupDisablesTheButtons)
{
    interactivetest::ReplayedBoards boards;
    // The factory below is asked for only once the replayed boards are ready.
    ASSERT_TRUE(boards.IsReady());
    YDKPtr<YCSDeviceFactory> factory;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YCSDeviceFactory, factory.Receive()));
    YDKPtr<YCSDevice> first = boards.Make(interactivetest::kPlainBoard, 0x660);
    YDKPtr<YCSDevice> second = boards.Make(interactivetest::kPlainBoard, 0x661);
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(second.IsNull());
    YDKPtr<YOSRectShape> outline;
    g_oGeometryFactory->CreateRectShape(0, 0, 2000, 500, nullptr, &outline);
    YDKPtr<YCSDevice> group;
    ASSERT_TRUE(factory->CreateVirtualDevice(L"Two boards", L"", outline, 0x662, 0, YCS_DEVICE_ENABLED, &group));

    Open();
    // Still on its own, the board is offered. This shows that the later loss of the buttons comes
    // from the grouping.
    DeviceEvent(second, YCS_DEVICE_ADDED);
    EXPECT_TRUE(Enabled(L"BUTTON_CALIBRATE"));
    // Points and buttons go to the group; each board keeps its connection.
    const uint32_t relationship = YCS_RELATION_BUTTONS | YCS_RELATION_POINTS;
    // The order of these two calls matters: joining after the first board is what makes the other
    // one second among the group's children.
    ASSERT_TRUE(first->SetParent(group, relationship, nullptr));
    ASSERT_TRUE(second->SetParent(group, relationship, nullptr));
    // Rules out a lost connection as the reason for the disabled buttons that follow.
    ASSERT_TRUE(second->IsConnected());
    DeviceEvent(second, YCS_DEVICE_CHANGED_PLACEMENT);
    EXPECT_EQ(m_page->DeviceCount(), 0u);
    EXPECT_FALSE(Enabled(L"BUTTON_CALIBRATE"));
    EXPECT_FALSE(Enabled(L"BUTTON_ENABLE"));
    // The first of the group is a board the page offers.
    DeviceEvent(first, YCS_DEVICE_CHANGED_PLACEMENT);
    EXPECT_TRUE(Enabled(L"BUTTON_CALIBRATE"));
    // With the first board gone the page offers none, so the buttons can come back below only
    // through the second.
    DeviceEvent(first, YCS_DEVICE_REMOVED);
    EXPECT_FALSE(Enabled(L"BUTTON_CALIBRATE"));

    // Out of the group: a board of its own again.
    ASSERT_TRUE(second->SetParent(nullptr, 0, nullptr));
    DeviceEvent(second, YCS_DEVICE_CHANGED_PLACEMENT);
    EXPECT_TRUE(Enabled(L"BUTTON_CALIBRATE"));
    EXPECT_TRUE(Enabled(L"BUTTON_ENABLE"));

    // The page and the group let go of the boards before the plug-in goes.
    m_page.reset();
    // The second board left the group above, so only this one still has to be detached.
    first->SetParent(nullptr, 0, nullptr);
}

TEST_F(InteractivePage, StoringSendsOnlyTheChangedAssignments)
{
    // Set before Open so that the page starts with Pen button A, value 4, already assigned.
    m_manager->user[{YIS_ACTION_PEN, 4}] = L"YIS_CMD_CTRL_0xDA";
    Open();
    // The command list: the default entry, the three commands by type, the
    // unassigned entry.
    YWSWindow* commands = m_page->Control(L"DROP_DOWN_COMMAND");
    ASSERT_EQ(commands->GetItemCount(), 5u);
    EXPECT_NE(ItemLabelled(L"DROP_DOWN_COMMAND", L"Key: Copy"), YWS_ID_NONE);
    EXPECT_NE(ItemLabelled(L"DROP_DOWN_COMMAND", L"Mouse: Left Click"), YWS_ID_NONE);
    EXPECT_NE(ItemLabelled(L"DROP_DOWN_COMMAND", L"Application: Show"), YWS_ID_NONE);
    // The default entry is first and the unassigned one last, at position 4 of 0 to 4, with the
    // three commands between them.
    const uint16_t defaultEntry = commands->GetItemIdAt(0);
    const uint16_t unassigned = commands->GetItemIdAt(4);

    // Nothing changed: nothing is sent.
    m_page->Store(false);
    EXPECT_TRUE(m_manager->sets.empty());
    // The style is sent on every store, even without changes. Neither box is checked here, so the
    // pair clears both bits and sets none.
    ASSERT_EQ(m_manager->styles.size(), 1u);
    EXPECT_EQ(m_manager->styles[0], (std::pair<uint32_t, uint32_t>{6, 0}));

    // Pen button A back to its default: the set without an id.
    Pick(L"DROP_DOWN_ACTION", ItemLabelled(L"DROP_DOWN_ACTION", L"Pen button A"));
    // Choosing an action moves the command list to what that action has now, here the assignment
    // made before Open.
    EXPECT_EQ(commands->GetSelection(), ItemLabelled(L"DROP_DOWN_COMMAND", L"Key: Copy"));
    Pick(L"DROP_DOWN_COMMAND", defaultEntry);
    // Pen button B to nothing at all: the empty id.
    Pick(L"DROP_DOWN_ACTION", ItemLabelled(L"DROP_DOWN_ACTION", L"Pen button B"));
    // Value 8 has no entry in the user map, so the list shows the default.
    EXPECT_EQ(commands->GetSelection(), defaultEntry);
    Pick(L"DROP_DOWN_COMMAND", unassigned);
    // The tip to its default, which it already has: nothing.
    Pick(L"DROP_DOWN_ACTION", ItemLabelled(L"DROP_DOWN_ACTION", L"Pen tip"));
    Pick(L"DROP_DOWN_COMMAND", defaultEntry);
    m_page->Store(false);
    // Two of the three picks changed something. They arrive as value 4 with a null id and value 8
    // with an empty one.
    ASSERT_EQ(m_manager->sets.size(), 2u);
    EXPECT_EQ(m_manager->sets[0].value, 4u);
    EXPECT_FALSE(m_manager->sets[0].hasId);
    EXPECT_EQ(m_manager->sets[1].value, 8u);
    EXPECT_TRUE(m_manager->sets[1].hasId);
    EXPECT_EQ(m_manager->sets[1].id, L"");
    // Stored again unchanged: nothing more.
    m_page->Store(false);
    // The records are never cleared in this test, so a count that stays at 2 means the third store
    // sent no assignment.
    EXPECT_EQ(m_manager->sets.size(), 2u);
}

TEST_F(InteractivePage, DefaultsClearTheBoxesAndMarkChangesOnlyWithAssignments)
{
    // Both boxes start out checked, so the defaults have something to clear.
    m_manager->style = YIS_STYLE_USE_PREVIOUS | YIS_STYLE_ENABLE_ON_CONNECT;
    Open();
    m_container->Show(1);
    m_container->SelectSettingsPage(m_page->GetPanel());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_page->GetPanel()->IsVisible() != 0; }));
    // Cleared only once the page is visible, so a mark left by building or showing it cannot be
    // taken for one made by RestoreDefaults.
    m_container->SetSettingsModified(0);
    EXPECT_EQ(m_page->Control(L"CHECK_USE_PREVIOUS_SETTINGS")->GetCheck(), 1u);
    m_page->RestoreDefaults();
    EXPECT_EQ(m_page->Control(L"CHECK_USE_PREVIOUS_SETTINGS")->GetCheck(), 0u);
    EXPECT_EQ(m_page->Control(L"CHECK_ENABLE_ON_DEVICE_CONNECT")->GetCheck(), 0u);
    // With no user assignments to drop, clearing the boxes alone leaves the window unmodified.
    EXPECT_FALSE(m_container->IsModified());

    m_manager->user[{YIS_ACTION_FUNCTION, 0}] = L"APP::SHOW";
    // The assignment was added behind the open page's back, so it has to read the manager again
    // before the defaults can remove it.
    m_page->Load();
    m_page->RestoreDefaults();
    EXPECT_TRUE(m_container->IsModified());
    m_page->Store(true);
    // The one assignment goes back to its default through a set with a null id.
    ASSERT_EQ(m_manager->sets.size(), 1u);
    EXPECT_FALSE(m_manager->sets[0].hasId);
    // Gives the page time to paint before the picture is taken.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    yoreltest::SaveScreen("interactive_settings_page.png", 0, 0, 1024, 768);
}

TEST_F(InteractivePage, ABoardWithItsOwnDisplayHasNoMonitorChoice)
{
    YDKPtr<Board> projector;
    projector.Attach(new Board(61, 0x561, 0));
    projector->owner.Attach(new Product(0x1070001));
    // Made the manager's current device before Open, so the page finds it while being built and
    // not through an event.
    m_manager->device.Assign(projector.Get());
    Open();
    YWSWindow* monitors = m_page->Control(L"DROP_DOWN_ACTIVE");
    // The only entry is "No change" with id 0; the entries for real monitors have ids from 1.
    ASSERT_EQ(monitors->GetItemCount(), 1u);
    EXPECT_EQ(monitors->GetSelection(), 0u);
    YDKPtr<YOSString> text;
    ASSERT_TRUE(monitors->GetItemText(0, &text));
    EXPECT_EQ(std::wstring(text->GetBuffer()), L"No change");
}

TEST_F(InteractivePage, TheChosenMonitorIsStoredAndChosenAgain)
{
    ::setenv("YOREL_MONITORS", "0,0,512,768;512,0,512,768", 1);
    Open();
    YWSWindow* monitors = m_page->Control(L"DROP_DOWN_ACTIVE");
    // Two monitors side by side, each 512 wide, give two entries and no "No change".
    ASSERT_EQ(monitors->GetItemCount(), 2u);
    // Item ids count monitors from 1, the window system counts from 0: item 2 is monitor 1.
    Pick(L"DROP_DOWN_ACTIVE", 2);
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), 1);
    YDKRegistryKey key = Displays(false);
    uint32_t number = 0, active = 0, primary = 0;
    ASSERT_TRUE(key.GetUInt(L"Number", &number));
    ASSERT_TRUE(key.GetUInt(L"Active", &active));
    ASSERT_TRUE(key.GetUInt(L"Primary", &primary));
    // Number is how many monitors there were at the time of the choice. Active and Primary are
    // stored counting from 1, hence the added 1 below.
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(active, 2u);
    EXPECT_EQ(primary, g_oWindowSystem->GetPrimaryMonitor() + 1);

    // Reopened on the same monitors: monitor 2 again.
    m_page.reset();
    // Forgets the choice in the window system, so the reopened page can have it only from the
    // registry.
    g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
    Open();
    EXPECT_EQ(m_page->Control(L"DROP_DOWN_ACTIVE")->GetSelection(), 2u);
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), 1);

    // A stored value of the wrong size counts as missing: the monitor under
    // the pointer is the choice.
    m_page.reset();
    g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
    // The point (100, 100) lies on the first monitor, which covers x from 0 to 511, so the
    // fallback differs from the stored choice of monitor 2.
    yoreltest::FakeMove(100, 100);
    // The number itself would still be a valid choice, only stored in 64 bits instead of 32. If
    // the page accepted it, item 2 would be selected below instead of item 1.
    ASSERT_TRUE(Displays(false).SetUInt64(L"Active", 2));
    Open();
    EXPECT_EQ(m_page->Control(L"DROP_DOWN_ACTIVE")->GetSelection(), 1u);
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), 0);
}
} // namespace
