// The "Classroom Devices" page and the firmware upgrade dialog on the test's
// X server: a bus-host core in this process loads the window system, the
// kit is bound to the hub device system's archive, and the hub model is
// built in. Hub news comes from threads of the test, as it comes from the
// hub protocol's device threads; the windows' timers read a clock the test
// moves.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BarsTestSupport.h"
#include "PackageFixtures.h"
#include "WindowTestSupport.h"
#include "YBSManualClock.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YHDFirmwareUpgradeWindow.h"
#include "YHDHubSettingsWindow.h"
#include "YHDModel.h"
#include "yws/YWSGridTree.h"

namespace
{
using yoreltest::PumpUntil;

constexpr uint32_t kRadioHub = 0x01010007;
// The page shows this product as "Capture bar", even for a device known by its bind request alone.
constexpr uint32_t kBar = 2;
constexpr uint32_t kBoard = 3;

// Made once for all tests and released before the window system is taken down.
YDKPtr<YWSWindow> s_systemWindow;

// Set up once before the first test and taken down after the last, so all tests here share one
// core, one window system and one bound archive.
class HubWindowsEnvironment final : public yoreltest::WindowSystemEnvironment
{
public:
    HubWindowsEnvironment()
        : yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", [] {
              // The base class needs the finished settings in its constructor, so they are filled
              // in by a lambda that is called on the spot.
              yoreltest::WindowSystemServices more;
              more.coreFlags = 1;
              more.runFlags = YOS_CORE_RUN_SERVICES;
              more.prepare = [](yoreltest::TestInstallation& installation) {
                  const std::string devices = installation.Dir() + "/devices";
                  ::mkdir(devices.c_str(), 0755);
                  // The assertion leaves the function it stands in without a value, so it works
                  // here because the lambda returns nothing.
                  ASSERT_TRUE(capturetest::WriteDevicePackages(devices));
                  // The hub model is this process's own: no staged device
                  // plug-in makes a second one (or a second page).
                  ASSERT_TRUE(yoreltest::LeaveStagedPlugins(
                      installation, [](const std::string& name) { return name.rfind("dev_", 0) == 0; }));
              };
              return more;
          }())
    {
    }
    void SetUp() override
    {
        // The base goes first: the archive, the messages and the system window all need the
        // running core.
        yoreltest::WindowSystemEnvironment::SetUp();
        ASSERT_TRUE(yoreltest::BindModuleArchive(L"dev_relayunitdevice.yrf"));
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&s_systemWindow));
        ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    }
    void TearDown() override
    {
        // The base is taken down last, as the steps before it still use what its core provides.
        YDKEventManager::UninitializeMessages();
        s_systemWindow.Release();
        yoreltest::UnbindModuleArchive();
        yoreltest::WindowSystemEnvironment::TearDown();
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new HubWindowsEnvironment());

// The window system logs such a line when a window call comes from another thread. Fixtures
// compare the count before and after a test; an equal count means that each call was made on the
// GTK thread.
size_t CarriedCalls()
{
    return yoreltest::LoggedLines(YOS_LOG_TRACE, "carried to the GTK thread").size();
}

// A missing window reads as empty text.
std::string Text(YWSWindow* window) { return window != nullptr ? yoreltest::TextOf(window) : std::string(); }

// Runs on a thread of its own, as a hub's device thread posts.
void OnDeviceThread(const std::function<void()>& work)
{
    std::thread poster(work);
    // After the join the work has been done and its events are posted, but the page has not taken
    // them yet: that needs the main loop, so callers wait with Settle or pump afterwards.
    poster.join();
}

// ---- the firmware upgrade dialog

class FirmwareDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counted before the dialog is made, so that its construction is covered by the check too.
        m_carried = CarriedCalls();
        m_dialog = std::make_unique<YHDFirmwareUpgradeWindow>(L"Capture bar", &m_clock);
        ASSERT_TRUE(m_dialog->IsMade());
    }
    void TearDown() override
    {
        // Deleted before the comparison, so that the calls made while it closes are counted as
        // well.
        m_dialog.reset();
        EXPECT_EQ(CarriedCalls(), m_carried) << "every window call ran on the GTK thread";
    }
    std::string Line1() { return Text(m_dialog->GetLine1()); }
    // Moves the clock and waits until the dialog's timers have looked.
    void Advance(uint32_t milliseconds, const std::function<bool()>& until)
    {
        // Moving the clock runs nothing by itself. The timers look at it when the main loop turns,
        // so the wait below is in real time, up to 5 s.
        m_clock.Advance(milliseconds);
        EXPECT_TRUE(PumpUntil(until, std::chrono::seconds(5))) << "after " << milliseconds << " ms";
    }

    // Declared before the dialog, which holds a pointer to it, and so destroyed after it.
    ybstest::ManualClock m_clock;
    std::unique_ptr<YHDFirmwareUpgradeWindow> m_dialog;
    size_t m_carried = 0;
};

TEST_F(FirmwareDialog, PercentagesShowAsTwoColumnsAndStopAtAHundred)
{
    // The number is padded to two places: 5 shows with two spaces before it, 12 and 100 with one.
    m_dialog->Update(YHD_EVENT_FIRMWARE_PROGRESS, 5);
    EXPECT_EQ(Line1(), "Upgrading the firmware of Capture bar:  5%");
    EXPECT_EQ(m_dialog->GetProgress()->GetValue(), 5u);
    // 150 is cut to 100 before it is kept, so the text and the bar agree.
    m_dialog->Update(YHD_EVENT_FIRMWARE_PROGRESS, 150);
    EXPECT_EQ(m_dialog->GetLastPercent(), 100);
    EXPECT_EQ(m_dialog->GetProgress()->GetValue(), 100u);
    EXPECT_EQ(Line1(), "Upgrading the firmware of Capture bar: 100%");
    // The same percentage again changes nothing shown.
    m_dialog->GetLine1()->SetText(L"kept");
    m_dialog->Update(YHD_EVENT_FIRMWARE_PROGRESS, 100);
    EXPECT_EQ(Line1(), "kept");
}

TEST_F(FirmwareDialog, WaitingShowsNoneDoneAndTheDataIconStepsEvery100ms)
{
    EXPECT_FALSE(m_dialog->IsAnimating());
    m_dialog->Update(YHD_EVENT_FIRMWARE_WAITING, 0);
    EXPECT_EQ(Line1(), "Upgrading the firmware of Capture bar:  0%");
    EXPECT_EQ(m_dialog->GetProgress()->GetValue(), 0u);
    ASSERT_TRUE(m_dialog->IsAnimating());
    // The position starts one step of 2 before 0, so the first step lands on 0.
    EXPECT_EQ(m_dialog->GetPosition(), -2);
    // -2, 0, 2 ... 98, then -2 again.
    for (int32_t expected = 0; expected <= 100; expected += 2)
    {
        // The loop's 100 stands for the wrap: after 98 the next position is -2 again, which makes
        // 51 steps.
        const int32_t position = expected == 100 ? -2 : expected;
        // One step at a time: each position has to be seen before the clock moves on.
        Advance(100, [&] { return m_dialog->GetPosition() == position; });
        ASSERT_EQ(m_dialog->GetPosition(), position);
    }
}

TEST_F(FirmwareDialog, TenSecondsWithoutNewsBlinkThePowerCycleLineUntilTheNextProgress)
{
    m_dialog->Update(YHD_EVENT_FIRMWARE_STARTED, 0);
    EXPECT_EQ(Line1(), "Preparing the firmware upgrade of Capture bar...");
    m_clock.Advance(9900);
    // Gives the timers real time to look at 9900 ms, so that "not blinking" is their answer and
    // not just a late one.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(m_dialog->IsBlinking());
    // 10 s: the line goes off for 200 ms, then on for 5 s, and so on.
    Advance(100, [&] { return m_dialog->IsBlinking(); });
    // Blinking begins with its dark part, so the line is empty first and the request to switch the
    // device off and on appears 200 ms later.
    EXPECT_EQ(Line1(), "");
    Advance(200, [&] { return !Line1().empty(); });
    EXPECT_EQ(Line1(), "Capture bar does not answer. Switch it off and on again.");
    yoreltest::SaveScreenOf("firmware_dialog_blinking.png", GTK_WIDGET(yoreltest::TopLevelTitled("Firmware Upgrade")));
    // 4900 ms of the lit 5 s: the line must still be there, and the next 100 ms turn it off.
    m_clock.Advance(4900);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(Line1().empty()) << "on for 5 s";
    Advance(100, [&] { return Line1().empty(); });
    Advance(200, [&] { return !Line1().empty(); });

    // Progress ends the blinking within the call; the clock has not moved.
    m_dialog->Update(YHD_EVENT_FIRMWARE_PROGRESS, 12);
    EXPECT_FALSE(m_dialog->IsBlinking());
    EXPECT_EQ(Line1(), "Upgrading the firmware of Capture bar: 12%");
    // Twice the 10 s without news, and the percentage stays: after progress, silence does not
    // bring the line back.
    m_clock.Advance(20000);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Line1(), "Upgrading the firmware of Capture bar: 12%");
}

TEST_F(FirmwareDialog, DeletingItWhileItBlinksReturnsAtOnce)
{
    m_dialog->Update(YHD_EVENT_FIRMWARE_STARTED, 0);
    Advance(10000, [&] { return m_dialog->IsBlinking(); });
    // Measured in real time, because the test's clock stands still while the dialog is deleted.
    const auto start = std::chrono::steady_clock::now();
    m_dialog.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(yoreltest::TopLevelTitled("Firmware Upgrade"), nullptr);
}

TEST(FirmwareDialogWithoutItsArchive, IsNotMadeAndShowsNothing)
{
    // This reference keeps the table alive while the global pointer is empty, so that it can be
    // put back.
    YDKPtr<YOSStringTable> strings = g_oStringTable;
    g_oStringTable.Release();
    {
        YHDFirmwareUpgradeWindow noTexts(L"Capture bar");
        EXPECT_FALSE(noTexts.IsMade());
        // There is no line or bar to write to here, and the call must simply return.
        noTexts.Update(YHD_EVENT_FIRMWARE_PROGRESS, 50);
    }
    g_oStringTable = strings;
    // The texts are back by now, so the layout alone is missing in this second case.
    YDKPtr<YWSWindowTable> windows = g_oWindowTable;
    g_oWindowTable.Release();
    {
        YHDFirmwareUpgradeWindow noLayout(L"Capture bar");
        EXPECT_FALSE(noLayout.IsMade());
    }
    g_oWindowTable = windows;
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(yoreltest::TopLevelTitled("Firmware Upgrade"), nullptr);
}

// ---- the page

// The hub protocol's side of a radio hub: it counts the binds asked of it.
class CountingBinds final : public YHDHubCallback
{
public:
    // Answers 1, so the page sees the bind as accepted by the hub's side.
    YOSBOOL BindDevice(uint32_t productId, uint32_t deviceId) override
    {
        binds.push_back({productId, deviceId});
        return 1;
    }
    // Product id and device id of each bind, in the order they were asked for.
    std::vector<std::pair<uint32_t, uint32_t>> binds;
};

class HubPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before anything else, as the ids of all hub events are built from this type,
        // those the test makes in Header included.
        g_nYHDEventType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
        m_manager.Attach(new YHDHubManagerImpl());
        ASSERT_TRUE(m_manager->IsReady());
        // The global is a plain pointer beside the reference in m_manager; TearDown empties it
        // before that reference goes.
        g_pYHDHubManager = m_manager.Get();
        m_factory.Attach(new YHDHubFactoryImpl());
        m_hubs = YHDLiveHubs();
        m_carried = CarriedCalls();
    }
    void TearDown() override
    {
        // The page goes before the hubs and the manager it was given, and before the comparison,
        // so that the calls made while it closes are counted too.
        m_page.reset();
        EXPECT_EQ(CarriedCalls(), m_carried) << "every window call ran on the GTK thread";
        m_manager->RemoveAllHubs();
        g_pYHDHubManager = nullptr;
        m_factory.Release();
        m_manager.Release();
    }
    // Not part of SetUp, because one test needs a manager without a page.
    void MakePage()
    {
        m_page = std::make_unique<YHDHubSettingsWindow>(m_manager, &m_clock);
        ASSERT_TRUE(m_page->IsAdded());
    }
    // A radio hub is not connected when made. Connect gives it the callback that receives its
    // binds, and is called from another thread, as the protocol would.
    YDKPtr<YHDHub> ConnectedRadioHub(uint32_t hubId, CountingBinds* binds)
    {
        YDKPtr<YHDHub> hub;
        EXPECT_TRUE(m_factory->CreateHub(kRadioHub, hubId, L"Radio hub", &hub));
        OnDeviceThread([&] { hub->Connect(binds, nullptr); });
        return hub;
    }
    // Made on another thread, so that the added event reaches the page from there; the join makes
    // the pointer ready for the caller.
    YDKPtr<YHDDevice> Device(YHDHub* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware = nullptr)
    {
        YDKPtr<YHDDevice> device;
        OnDeviceThread([&] {
            EXPECT_TRUE(m_factory->CreateDevice(hub, productId, deviceId, firmware, L"A device", nullptr, &device));
        });
        return device;
    }
    // A bind request (or another device notice) of the hub, from its thread.
    void Notice(YHDHub* hub, uint32_t code, uint32_t productId, uint32_t deviceId)
    {
        OnDeviceThread([&] {
            // Posted to the hub's own source, where the page listens for a hub it follows.
            YDKPtr<YOSEventSource> source;
            ASSERT_TRUE(hub->GetEventSource(&source));
            YHD_HUB_TWO_VALUES_RECORD record = {};
            record.header = Header(sizeof(record), code, source, hub);
            record.productId = productId;
            record.deviceId = deviceId;
            Post(source, &record.header);
        });
    }
    void Firmware(YHDHub* hub, uint32_t code, uint32_t address, uint32_t productId, uint32_t percent)
    {
        OnDeviceThread([&] {
            YDKPtr<YOSEventSource> source;
            ASSERT_TRUE(hub->GetEventSource(&source));
            YHD_HUB_FOUR_VALUES_RECORD record = {};
            record.header = Header(sizeof(record), code, source, hub);
            // The address tells upgrades apart: two of the same product behind one hub, at 0x21
            // and 0x22, have a dialog each.
            record.address = address;
            record.productId = productId;
            record.percent = percent;
            Post(source, &record.header);
        });
    }
    static YOS_EVENT_RECORD Header(size_t size, uint32_t code, YOSEventSource* source, YHDHub* hub)
    {
        YOS_EVENT_RECORD header = {};
        // The size of the whole record, not of this header: the event factory gets a pointer to
        // the header alone and learns from here how much follows it.
        header.size = uint32_t(size);
        // Bind requests and firmware news both belong to the device group; the code alone tells
        // them apart.
        header.id = YOSMakeEventId(g_nYHDEventType, YHD_GROUP_DEVICE, code);
        header.sender = source;
        header.senderAccessor = YOSEventValueAccessor;
        header.data = hub;
        header.dataAccessor = YOSEventValueAccessor;
        return header;
    }
    static void Post(YOSEventSource* source, YOS_EVENT_RECORD* record)
    {
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(record, &event));
        source->Post(event);
    }

    size_t DeviceRows() { return m_page->GetGrid()->GetRowCount(); }
    std::string Status() { return Text(m_page->GetStatusText()); }
    std::string Cell(uint16_t row, uint32_t column)
    {
        YDKPtr<YOSString> text;
        YWSGridWindow* grid = m_page->GetGrid();
        if (!grid->GetCellText(row, grid->GetColumnId(column), &text) || text.IsNull())
            return "<none>";
        return YDKToUTF8(text->GetBuffer());
    }
    // Rows are addressed by id, not by position, so the id of the first one has to be asked for.
    uint16_t FirstRow() { return m_page->GetGrid()->GetRowIdAt(0); }
    // Waits until the page has taken what was posted so far.
    bool Settle(const std::function<bool()>& condition) { return PumpUntil(condition, std::chrono::seconds(10)); }

    ybstest::ManualClock m_clock;
    YDKPtr<YHDHubManagerImpl> m_manager;
    YDKPtr<YHDHubFactoryImpl> m_factory;
    std::unique_ptr<YHDHubSettingsWindow> m_page;
    int64_t m_hubs = 0;
    size_t m_carried = 0;
};

TEST_F(HubPage, WithoutItsLayoutThereIsNoPage)
{
    YDKPtr<YWSWindowTable> windows = g_oWindowTable;
    g_oWindowTable.Release();
    {
        // A local page, gone before the layouts are put back.
        YHDHubSettingsWindow page(m_manager, &m_clock);
        EXPECT_FALSE(page.IsAdded());
        // Hub news for a page that was not added changes nothing.
        CountingBinds binds;
        YDKPtr<YHDHub> hub = ConnectedRadioHub(1, &binds);
        Notice(hub, YHD_EVENT_BIND_REQUEST, kBar, 0x10);
        // Nothing is expected to happen, so there is no condition to wait for: the news gets a
        // fixed time to arrive.
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_TRUE(page.GetEntries().empty());
    }
    g_oWindowTable = windows;
}

TEST_F(HubPage, WithoutHubsAllIsDisabledAndAConnectedHubAloneAsksForASelection)
{
    MakePage();
    EXPECT_FALSE(m_page->GetGrid() == nullptr);
    YWSWindow* grid = nullptr;
    ASSERT_TRUE(m_page->GetPanel()->GetControl(L"GRID_DEVICES", 1, &grid));
    YDKPtr<YWSWindow> gridWindow;
    // Takes over the reference that GetControl handed out, so that it is released with the
    // pointer.
    gridWindow.Attach(grid);
    EXPECT_FALSE(gridWindow->IsEnabled());
    EXPECT_FALSE(m_page->GetConnectButton()->IsEnabled());
    EXPECT_EQ(Status(), "No classroom devices are connected.");

    CountingBinds binds;
    YDKPtr<YHDHub> hub = ConnectedRadioHub(1, &binds);
    // One connected hub without devices is enough to enable the grid; Connect stays disabled, as
    // no row is selected that could be bound.
    ASSERT_TRUE(Settle([&] { return Status() == "Select a device to see its status."; })) << Status();
    EXPECT_TRUE(gridWindow->IsEnabled());
    EXPECT_EQ(DeviceRows(), 0u);
    EXPECT_FALSE(m_page->GetConnectButton()->IsEnabled());
}

TEST_F(HubPage, ABindRequestIsOneRowAndOneNoticeAndConnectBindsItThroughItsHub)
{
    MakePage();
    // One counter for each hub, to show which of them is asked to bind.
    CountingBinds first, second;
    YDKPtr<YHDHub> hub1 = ConnectedRadioHub(1, &first);
    YDKPtr<YHDHub> hub2 = ConnectedRadioHub(2, &second);
    // Each connected hub has an entry, before it has any row.
    ASSERT_TRUE(Settle([&] { return m_page->GetEntries().size() == 2; }));

    Notice(hub2, YHD_EVENT_BIND_REQUEST, kBar, 0x1234);
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 1; }));
    GtkWidget* notice = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (notice = yoreltest::ShownNotification()) != nullptr; }));
    // Hidden, so that a notice found later can only be a new one.
    gtk_widget_hide(notice);
    const uint16_t row = FirstRow();
    EXPECT_EQ(Cell(row, 0), "Capture bar");
    // Device ids show as eight hexadecimal digits: 0x1234 becomes 0x00001234.
    EXPECT_EQ(Cell(row, 1), "0x00001234");
    EXPECT_EQ(Cell(row, 2), "Not connected");
    // Selected: the teacher may bind it.
    EXPECT_EQ(m_page->GetGrid()->GetSelectedRow(), int32_t(row));
    EXPECT_TRUE(m_page->GetConnectButton()->IsEnabled());
    EXPECT_EQ(Status(), "This device asks to join its hub. Click Connect to bind it.");
    // The same request behind the other hub shows nothing; a repeat makes
    // neither a row nor a notice, and starts its 6 s again.
    m_clock.Advance(4000);
    Notice(hub1, YHD_EVENT_BIND_REQUEST, kBar, 0x1234);
    Notice(hub2, YHD_EVENT_BIND_REQUEST, kBar, 0x1234);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(DeviceRows(), 1u);
    EXPECT_EQ(yoreltest::ShownNotification(), nullptr);

    ASSERT_NE(m_page->GetConnectButton(), nullptr);
    // The button's command goes straight to the panel, without a mouse click.
    g_oWindowSystem->SendCommand(m_page->GetPanel(), m_page->GetConnectCommand(), 0);
    // Nothing is pumped in between: the bind has reached the callback by the time SendCommand
    // returns.
    ASSERT_EQ(second.binds.size(), 1u);
    EXPECT_EQ(second.binds[0], std::make_pair(kBar, 0x1234u));
    EXPECT_TRUE(first.binds.empty());

    // Bound in time: connected, with its firmware.
    m_clock.Advance(4000);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    // 8 s have passed since the first request but 4 s since the repeat. Without the new start the
    // row would have left at 6 s.
    ASSERT_EQ(DeviceRows(), 1u) << "6 s from the repeat";
    YDKPtr<YOSList> firmware;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&firmware));
    // Shown as 1.2A.3: the parts are written in hexadecimal, and the fourth is left out.
    YHD_FIRMWARE_VERSION version = {1, 0x2A, 3, 0};
    YDKPtr<YOSData> data;
    ASSERT_TRUE(g_oObjectFactory->CreateData(&version, sizeof(version), 0, &data));
    firmware->AddTail(data);
    // The same product and device id behind the same hub, so the pending row becomes the connected
    // one instead of a second row appearing.
    YDKPtr<YHDDevice> device = Device(hub2, kBar, 0x1234, firmware);
    ASSERT_TRUE(Settle([&] { return Cell(row, 2) == "Connected"; })) << Cell(row, 2);
    EXPECT_EQ(Status(), "Connected.\nFirmware: 1.2A.3");
    EXPECT_FALSE(m_page->GetConnectButton()->IsEnabled());
    // Well past the 6 s, which count for pending devices only.
    m_clock.Advance(10000);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(DeviceRows(), 1u) << "a connected device stays";
}

TEST_F(HubPage, APendingDeviceLeavesAfterSixSecondsAndOtherStatusesCannotBeBound)
{
    MakePage();
    CountingBinds binds;
    YDKPtr<YHDHub> hub = ConnectedRadioHub(1, &binds);
    ASSERT_TRUE(Settle([&] { return m_page->GetEntries().size() == 1; }));
    // This status comes as a pending row too, but gives no way to bind, so Connect stays disabled
    // although the row is there.
    Notice(hub, YHD_EVENT_WIRED_UPGRADE_REQUIRED, kBoard, 7);
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 1; }));
    EXPECT_EQ(Cell(FirstRow(), 2), "Upgrade required");
    EXPECT_FALSE(m_page->GetConnectButton()->IsEnabled());
    EXPECT_EQ(Status(), "This device needs a firmware upgrade over a cable before it can join its hub.");
    Notice(hub, YHD_EVENT_DEVICE_DEFECTIVE, kBar, 8);
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 2; }));
    EXPECT_FALSE(m_page->GetConnectButton()->IsEnabled());
    // The timed removal runs as long as pending rows are left, and stops with the last one, as
    // checked below.
    EXPECT_TRUE(m_page->IsPurging());

    // The clock stood still while both notices came, so both rows have the same age: 5900 ms keeps
    // them, and 600 ms more, 6500 in all, removes both.
    m_clock.Advance(5900);
    yoreltest::PumpFor(std::chrono::milliseconds(600));
    EXPECT_EQ(DeviceRows(), 2u);
    m_clock.Advance(600);
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 0; }));
    EXPECT_TRUE(Settle([&] { return !m_page->IsPurging(); }));
    EXPECT_EQ(Status(), "Select a device to see its status.");
    EXPECT_TRUE(binds.binds.empty());
}

TEST_F(HubPage, WiredDevicesFirmwareDialogsAndAHubThatGoes)
{
    MakePage();
    YDKPtr<YHDHub> wired;
    // The wired hub needs no Connect call; it is connected from the start.
    ASSERT_TRUE(m_factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &wired));
    YDKPtr<YHDDevice> board = Device(wired, kBoard, YHD_NO_DEVICE_ID);
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 1; }));
    EXPECT_EQ(Cell(FirstRow(), 1), "") << "no device id";
    EXPECT_EQ(Cell(FirstRow(), 2), "Connected");

    CountingBinds binds;
    YDKPtr<YHDHub> hub = ConnectedRadioHub(4, &binds);
    YDKPtr<YHDDevice> bar = Device(hub, kBar, 0x99);
    YDKPtr<YHDDevice> wiredBar = Device(wired, kBar, 0x55);
    YDKPtr<YHDDevice> radioBoard = Device(hub, kBoard, 0x98);
    // Two products behind each of two hubs make four rows.
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 4; }));
    {
        // As the teacher sees it: the settings window on the page.
        YDKPtr<YWSWindow> settings;
        ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&settings));
        settings->SelectPage(m_page->GetPanel());
        settings->Show(1);
        ASSERT_TRUE(PumpUntil([&] { return m_page->GetPanel()->IsVisible() != 0; }));
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        GtkWidget* top = nullptr;
        GList* all = gtk_window_list_toplevels();
        // The settings window is found by what it shows: a mapped top-level window with a Connect
        // button and no "Not connected" label.
        for (GList* item = all; item != nullptr; item = item->next)
            if (gtk_widget_get_mapped(GTK_WIDGET(item->data)) &&
                yoreltest::FindLabel(GTK_WIDGET(item->data), "Not connected") == nullptr &&
                yoreltest::FindButton(GTK_WIDGET(item->data), "Connect") != nullptr)
                top = GTK_WIDGET(item->data);
        // Frees the list alone; the windows in it belong to GTK.
        g_list_free(all);
        ASSERT_NE(top, nullptr);
        yoreltest::SaveScreenOf("hub_page_two_hubs_four_devices.png", top);
        settings->Show(0);
    }
    wiredBar.Release();
    radioBoard.Release();
    // A device is removed on its last outside release, so the two rows can only go if the page
    // holds no reference to their devices.
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 2; }));
    // A connection change heard twice (the hub's and the manager's) changes
    // nothing the second time; so does another one of a connected hub.
    const auto entries = m_page->GetEntries().size();
    OnDeviceThread([&] { hub->Connect(&binds, nullptr); });
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_page->GetEntries().size(), entries);
    EXPECT_EQ(DeviceRows(), 2u);

    // One dialog per upgrade, closed by its end without showing 100 %.
    Firmware(hub, YHD_EVENT_FIRMWARE_STARTED, 0x21, kBar, 0);
    ASSERT_TRUE(Settle([&] { return m_page->GetFirmwareDialog(0x21) != nullptr; }));
    Firmware(hub, YHD_EVENT_FIRMWARE_PROGRESS, 0x21, kBar, 40);
    // A second upgrade starts before the first has ended, so two dialogs are open at once.
    Firmware(hub, YHD_EVENT_FIRMWARE_STARTED, 0x22, kBar, 0);
    ASSERT_TRUE(Settle([&] { return m_page->GetFirmwareDialogCount() == 2; }));
    EXPECT_TRUE(Settle([&] { return m_page->GetFirmwareDialog(0x21)->GetLastPercent() == 40; }));
    EXPECT_EQ(Text(m_page->GetFirmwareDialog(0x21)->GetLine1()), "Upgrading the firmware of Capture bar: 40%");
    Firmware(hub, YHD_EVENT_FIRMWARE_FINISHED, 0x21, kBar, 100);
    ASSERT_TRUE(Settle([&] { return m_page->GetFirmwareDialog(0x21) == nullptr; }));
    // The end of one upgrade closes the dialog of its own address and leaves the other.
    EXPECT_NE(m_page->GetFirmwareDialog(0x22), nullptr);
    // News of an upgrade of a hub the page does not follow changes nothing.
    YDKPtr<YHDHub> stranger;
    // Made but never connected, so the page has no entry for it. The one dialog counted below is
    // that of 0x22.
    ASSERT_TRUE(m_factory->CreateHub(kRadioHub, 9, nullptr, &stranger));
    Firmware(stranger, YHD_EVENT_FIRMWARE_STARTED, 0x23, kBar, 0);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_page->GetFirmwareDialogCount(), 1u);

    // The hub goes: its rows go, and the page holds it no longer.
    const int64_t live = YHDLiveHubs();
    OnDeviceThread([&] { hub->Disconnect(); });
    // The radio hub's row goes although the test still holds its device; the wired board's row
    // stays.
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 1; }));
    // The test's own references go now, so that one of the page's would show as a hub still alive.
    bar.Release();
    hub.Release();
    EXPECT_TRUE(Settle([&] { return YHDLiveHubs() == live - 1; })) << "the page let the hub go";
}

TEST_F(HubPage, TheWiredHubGoingTakesTheHubsListedWithItAndHoldsNone)
{
    MakePage();
    YDKPtr<YHDHub> wired;
    ASSERT_TRUE(m_factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &wired));
    YDKPtr<YHDDevice> board = Device(wired, kBoard, 5);
    CountingBinds binds;
    YDKPtr<YHDHub> hub = ConnectedRadioHub(6, &binds);
    YDKPtr<YHDDevice> bar = Device(hub, kBar, 0x77);
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 2; }));
    const int64_t live = YHDLiveHubs();
    // The wired hub is connected while it has devices.
    board.Release();
    // The last wired device takes the wired hub's connection with it, and the radio hub listed
    // after it leaves the page too, although its device is still held: from two rows to none.
    ASSERT_TRUE(Settle([&] { return DeviceRows() == 0; }));
    EXPECT_EQ(m_page->GetEntries().size(), 0u);
    bar.Release();
    hub.Release();
    wired.Release();
    // The wired hub and the radio hub both have to go, so at least two fewer are alive than
    // before.
    EXPECT_TRUE(Settle([&] { return YHDLiveHubs() <= live - 2; })) << "no hub is held by the page";
    // Its news no longer reaches the page.
    EXPECT_FALSE(m_page->IsPurging());
}
} // namespace
