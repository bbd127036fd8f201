// The vote page that the module adds to the settings window of the bus host
// at service start: found by its group's name as the system program finds
// it, loaded from the shared vote settings, applied through the settings
// window's commands and changed with a person's click; a vote device that
// drops its connection clears the student flags.
#include <gtest/gtest.h>

#include "ResultsTestSupport.h"
#include "VoteViewTestSupport.h"
#include "YDKFacilities.h"
#include "YVMVoteSettingsWindow.h"

namespace
{
using namespace pollviewtest;

class VoteSettingsPage : public ::testing::Test
{
protected:
    // The archive for the item ids of the drop-down.
    static void SetUpTestSuite() { yvmtest::BindResultsArchive(); }
    static void TearDownTestSuite() { yvmtest::UnbindResultsArchive(); }
    void SetUp() override
    {
        m_settings = Settings();
        ASSERT_FALSE(m_settings.IsNull());
        ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&m_window));
        ASSERT_FALSE(m_window.IsNull());
        ASSERT_TRUE(m_window->GetControl(YVM_VOTE_SETTINGS_WINDOW, 1, &m_group)) << "the module made no page";
        m_page = PageHolding(m_group);
        ASSERT_FALSE(m_page.IsNull());
        ASSERT_TRUE(m_window->GetControl(L"DROP_DOWN_BUTTONS", 1, &m_buttons));
        ASSERT_TRUE(m_window->GetControl(L"CHECK_BOX_SHOW_SCORE", 1, &m_score));
        ASSERT_TRUE(m_window->GetControl(L"CHECK_BOX_CAPTURE_IMAGE", 1, &m_capture));
    }
    void TearDown() override
    {
        if (!m_window.IsNull())
        {
            m_window->SetVisible(0);
            m_window->SetModified(0);
        }
    }
    YDKPtr<YWSWindow> PageHolding(YDKPtr<YWSWindow> control)
    {
        while (!control.IsNull())
        {
            YDKPtr<YWSWindow> parent;
            if (!control->GetParent(&parent) || parent.IsNull())
                return nullptr;
            if (parent.Get() == m_window.Get())
                return control;
            control = parent;
        }
        return nullptr;
    }
    void Command(uint16_t id)
    {
        g_oWindowSystem->PostCommand(m_window, id, 0);
        yoreltest::PumpFor(std::chrono::milliseconds(200));
    }
    uint16_t Item(const wchar_t* name) { return g_oWindowTable->GetItemId(name); }
    // Mode, score, capture as the page shows them: "1 1 0"; -1 for an
    // item that is not one of the three.
    std::string Shown()
    {
        const uint16_t item = m_buttons->GetSelectedItem();
        int mode = -1;
        const wchar_t* items[] = {L"ITEM_BUTTONS_OFF", L"ITEM_BUTTONS_MULTICOLOR", L"ITEM_BUTTONS_COLOR"};
        for (int i = 0; i < 3; ++i)
            if (item != YWS_ID_NONE && item == Item(items[i]))
                mode = i;
        return std::to_string(mode) + " " + std::to_string(m_score->GetCheck()) + " " +
               std::to_string(m_capture->GetCheck());
    }
    std::string Stored()
    {
        return std::to_string(m_settings->GetButtonsMode()) + " " +
               std::to_string(m_settings->GetSelfPacedShowScore() ? 1 : 0) + " " +
               std::to_string(m_settings->GetCaptureImage() ? 1 : 0);
    }
    void ShowPage()
    {
        m_window->SetVisible(1);
        ASSERT_TRUE(m_window->SelectPage(m_page));
        ASSERT_TRUE(yoreltest::PumpUntil([this] { return m_group->IsVisible() != 0; }));
        yoreltest::PumpFor(std::chrono::milliseconds(300));
    }
    // A person's click in the middle of the control.
    void Click(YWSWindow* control)
    {
        float w = 0, h = 0;
        control->GetSize(&w, &h);
        YOSPOINT point{8, h / 2};
        ASSERT_TRUE(g_oWindowSystem->ClientToScreen(control, &point));
        int lx = 0, ly = 0;
        GdkWindow* under = yoreltest::WindowUnderPointer(static_cast<int>(point.x), static_cast<int>(point.y), &lx, &ly);
        ASSERT_NE(under, nullptr);
        yoreltest::Click(under, lx, ly, 1);
    }

    YDKPtr<YVMVoteSettings> m_settings;
    YDKPtr<YWSWindow> m_window;
    YDKPtr<YWSWindow> m_group;
    YDKPtr<YWSWindow> m_page;
    YDKPtr<YWSWindow> m_buttons;
    YDKPtr<YWSWindow> m_score;
    YDKPtr<YWSWindow> m_capture;
};

TEST_F(VoteSettingsPage, LoadsTheSettingsAndApplyingWritesAllThreeOnceEach)
{
    m_settings->SetButtonsMode(1);
    m_settings->SetSelfPacedShowScore(true);
    m_settings->SetCaptureImage(false);
    // Cancel reads the page again from the settings.
    Command(YWS_ID_CANCEL);
    EXPECT_EQ(Shown(), "1 1 0");
    // A mode the page does not know leaves the drop-down as it was.
    m_settings->SetButtonsMode(7);
    Command(YWS_ID_CANCEL);
    EXPECT_EQ(Shown(), "1 1 0");
    m_settings->SetButtonsMode(0);
    Command(YWS_ID_CANCEL);
    EXPECT_EQ(Shown(), "0 1 0");

    // Applying an untouched page still writes and announces every value:
    // command 1 (OK) and 3 (Apply) alike.
    for (uint16_t command : {YWS_ID_OK, YWS_ID_APPLY})
    {
        SCOPED_TRACE(command);
        m_settings->SetButtonsMode(2);
        m_settings->SetCaptureImage(true);
        SettingsEvents events;
        Command(command);
        EXPECT_EQ(Stored(), "0 1 0");
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return events.Count(YVM_SETTINGS_EVENT_STORED) >= 3; }));
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(events.Count(YVM_SETTINGS_EVENT_STORED), 3u) << "one event per setting";
    }
    // Commands of another window are not the settings window's.
    m_settings->SetButtonsMode(2);
    g_oWindowSystem->PostCommand(m_group, YWS_ID_OK, 0);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(m_settings->GetButtonsMode(), 2);
}

TEST_F(VoteSettingsPage, AClickMarksThePageModifiedAndOkStoresIt)
{
    m_settings->SetButtonsMode(2);
    m_settings->SetSelfPacedShowScore(false);
    m_settings->SetCaptureImage(true);
    Command(YWS_ID_CANCEL);
    ASSERT_EQ(Shown(), "2 0 1");
    m_window->SetModified(0);
    ShowPage();
    Click(m_score);
    ASSERT_TRUE(yoreltest::PumpUntil([this] { return m_score->GetCheck() != 0; }));
    EXPECT_TRUE(yoreltest::PumpUntil([this] { return m_window->IsModified() != 0; })) << "Apply can store it";
    // The settings window as a whole: its list of pages and this one.
    GtkWindow* top = yoreltest::TopLevelTitled("Settings");
    ASSERT_NE(top, nullptr);
    gint x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &x, &y);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    yoreltest::SaveScreen("vote_settings_page.png", x, y, GTK_WIDGET(top)->allocation.width,
                          GTK_WIDGET(top)->allocation.height);
    EXPECT_EQ(m_settings->GetSelfPacedShowScore(), false) << "nothing stored before OK";
    Command(YWS_ID_OK);
    EXPECT_EQ(Stored(), "2 1 1");
    // Help asks for a topic only while the page is shown; without a help
    // plug-in nothing opens either way.
    Command(YWS_ID_HELP);
    m_window->SetVisible(0);
    Command(YWS_ID_HELP);
    EXPECT_EQ(Stored(), "2 1 1");
}

TEST_F(VoteSettingsPage, HelpIsAskedForOnlyWhileThePageAndTheWindowShow)
{
    // A second page of this executable's copy, beside the module's.
    YVMVoteSettingsWindow page(m_settings, nullptr);
    ASSERT_TRUE(page.IsAdded());
    m_window->SetVisible(0);
    EXPECT_FALSE(page.ShowHelp()) << "window hidden";
    m_window->SetVisible(1);
    ASSERT_TRUE(m_window->SelectPage(m_page));
    ASSERT_TRUE(yoreltest::PumpUntil([this] { return m_group->IsVisible() != 0; }));
    EXPECT_FALSE(page.ShowHelp()) << "another page shown";
    ASSERT_TRUE(m_window->SelectPage(page.GetPanel()));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return page.GetPanel()->IsVisible() != 0; }));
    EXPECT_TRUE(page.ShowHelp());
    m_window->SetVisible(0);
}

TEST_F(VoteSettingsPage, ADisconnectedDeviceClearsTheStudentFlagsAConnectedOneDoesNot)
{
    YDKPtr<YVDFakeVoteDevices> devices = Devices();
    ASSERT_FALSE(devices.IsNull());
    // The host's manager holds a device only while one is attached.
    devices->SetConnected(true);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    m_settings->SetStudentFlag(7, 1);
    m_settings->SetStudentFlag(9, 2);
    devices->SetConnected(true);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_settings->GetStudentFlag(7), 1) << "a connection changes nothing";
    devices->SetConnected(false);
    EXPECT_TRUE(yoreltest::PumpUntil([this] { return m_settings->GetStudentFlag(7) == 0; }));
    EXPECT_EQ(m_settings->GetStudentFlag(9), 0);
}
} // namespace
