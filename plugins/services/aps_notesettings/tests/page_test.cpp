// The notebook page in the settings window of a bus-host test process on
// its X server: the window-system, graphics and object-view plug-ins loaded
// by the core, the kit bound to the plug-in's own archive. The stored
// options are read back with sqlite3 as another program reads them.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <vector>
#include <string>

#include "ProcessTable.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YOMObjectView.h"
#include "YSANotebookSettingsDlg.h"
#include "YSANotebookSettingsModule.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::PumpFor;
using yoreltest::PumpUntil;

YDKPtr<YWSWindow> s_systemWindow;
// The HOME the process's core started in: its user registry is there.
std::string s_coreHome;

class PageEnvironment final : public yoreltest::WindowSystemEnvironment
{
public:
    PageEnvironment()
        : yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", [] {
              yoreltest::WindowSystemServices more;
              more.services = {IID_YOMSettingsManager, IID_YOMDeviceManager};
              more.coreFlags = 1;
              more.runFlags = YOS_CORE_RUN_SERVICES;
              // The staged plug-ins but this one: a bus host would load it
              // and show a second page beside the test's.
              more.prepare = [](yoreltest::TestInstallation& installation) {
                  servicetest::LinkStagedSystem(installation, {"aps_notesettings.so"});
                  // A recording notebook: app_peer noting its arguments.
                  ::unlink((installation.AppsDir() + "/yorel-notebook.ymf").c_str());
                  ::symlink(APP_PEER, (installation.Dir() + "/notebook_peer").c_str());
                  yoreltest::WriteZip(installation.AppsDir() + "/notebook_peer.ymf",
                                      {{L"manifest.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<APPLICATION "
                                                         "SYSNAME=\"bus:notebook\" NAME=\"Notebook\" "
                                                         "TARGET=\"%SYSTEM_OS%::notebook_peer\" "
                                                         "SYSINSTANCE=\"yes\"/>"}});
                  ::setenv("APP_PEER_LAUNCHED_AS", "notebook_peer=bus:notebook", 1);
              };
              return more;
          }())
    {
    }
    void SetUp() override
    {
        s_coreHome = std::getenv("HOME");
        yoreltest::WindowSystemEnvironment::SetUp();
        ASSERT_TRUE(yoreltest::BindModuleArchive(L"aps_notesettings.yrf"));
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&s_systemWindow));
        ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    }
    void TearDown() override
    {
        YDKEventManager::UninitializeMessages();
        s_systemWindow.Release();
        yoreltest::UnbindModuleArchive();
        yoreltest::WindowSystemEnvironment::TearDown();
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PageEnvironment());

std::string StoredSettings()
{
    return servicetest::RegistryValueHex(s_coreHome + "/.yorel/user.reg", "/Applications/Diviveve", "Settings");
}

// The stored value as its two words (bits, mask); empty unless 8 bytes.
std::vector<uint32_t> StoredWords()
{
    const std::string hex = StoredSettings();
    if (hex.size() != 16)
        return {};
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    uint32_t words[2];
    std::memcpy(words, bytes, sizeof(words));
    return {words[0], words[1]};
}
// The bits of the nine options and the tenth flag.
constexpr uint32_t kOptionBits = 0x1 | 0x2 | 0x4 | 0x8 | 0x40 | 0x80 | 0x100 | 0x200 | 0x800 | 0x10000;

GtkWidget* FindButton(GtkWidget* widget, const std::string& label)
{
    // Only a shown one: the hidden pages of other plug-ins have their own.
    if (!gtk_widget_get_mapped(widget))
        return nullptr;
    if (GTK_IS_BUTTON(widget))
    {
        const gchar* text = gtk_button_get_label(GTK_BUTTON(widget));
        if (text != nullptr && label == text)
            return widget;
    }
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item != nullptr && found == nullptr; item = item->next)
        found = FindButton(GTK_WIDGET(item->data), label);
    g_list_free(children);
    return found;
}

// A person's click in the middle of the widget.
void ClickWidget(GtkWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    int localX = 0;
    int localY = 0;
    GdkWindow* under = yoreltest::WindowUnderPointer(x + allocation.x + allocation.width / 2,
                                                      y + allocation.y + allocation.height / 2, &localX, &localY);
    ASSERT_NE(under, nullptr);
    yoreltest::Click(under, localX, localY, 1);
}

class NotebookPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_oRoot->GetInterface(IID_YOMSettingsManager, m_settings.Receive());
        g_oRoot->GetInterface(IID_YOMDeviceManager, m_devices.Receive());
        ASSERT_FALSE(m_settings.IsNull());
        ASSERT_FALSE(m_devices.IsNull());
        // Stored before the page: audio feedback, auto recovery, connect on
        // new, automatic ink download and trash can on, the rest off.
        Store(1, 0, 1, 0, 1, 0, 1, 0, 1);
        const YSA_NOTEBOOK_SERVICES services = {
            m_settings, m_devices, g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_SETTINGS),
            g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DEVICE_MANAGER),
            g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE)};
        m_page.reset(new YSANotebookSettingsDlg(services));
        ASSERT_TRUE(m_page->IsBuilt());
    }
    void TearDown() override
    {
        s_systemWindow->SetVisible(0);
        m_page.reset();
        m_settings.Release();
        m_devices.Release();
    }
    // In SetSettings' order: antialiasing, auto recovery, audio feedback,
    // full-screen border, connect on new, wake on write, ink download,
    // clear local storage, trash can.
    void Store(YOSBOOL a, YOSBOOL b, YOSBOOL c, YOSBOOL d, YOSBOOL e, YOSBOOL f, YOSBOOL g, YOSBOOL h, YOSBOOL i)
    {
        m_settings->SetSettings(a, b, c, d, e, f, g, h, i, 1, nullptr);
    }
    // The boxes in the page's order as "101..." .
    std::string Boxes()
    {
        std::string text;
        for (const wchar_t* name : YSA_NOTEBOOK_CHECK_BOXES)
        {
            YDKPtr<YWSWindow> box;
            if (!m_page->GetPanel()->GetControl(name, 1, &box) || box.IsNull())
                return "missing";
            text += box->GetCheck() != 0 ? '1' : '0';
        }
        return text;
    }
    void Command(uint16_t id)
    {
        g_oWindowSystem->PostCommand(s_systemWindow, id, 0);
        PumpFor(std::chrono::milliseconds(200));
    }
    void ShowPage()
    {
        s_systemWindow->SetVisible(1);
        YDKPtr<YWSWindow> group;
        ASSERT_TRUE(m_page->GetPanel()->GetControl(L"PROPERTY_NOTEBOOK_SETTINGS", 1, &group));
        ASSERT_TRUE(s_systemWindow->SelectPage(m_page->GetPanel()));
        ASSERT_TRUE(PumpUntil([] { return yoreltest::TopLevelTitled("Settings") != nullptr; }));
        PumpFor(std::chrono::milliseconds(300));
    }

    YDKPtr<YOMSettingsManager> m_settings;
    YDKPtr<YOMDeviceManager> m_devices;
    std::unique_ptr<YSANotebookSettingsDlg> m_page;
};

// Audio, antialiasing, recovery, trash can, border, connect on new, wake,
// ink download, clear storage: the page's order.
constexpr char kStoredBoxes[] = "110101010";

TEST_F(NotebookPage, DefaultsCheckAllWithoutSavingAndCancelRestores)
{
    EXPECT_EQ(Boxes(), kStoredBoxes);
    ShowPage();
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled("Settings"));
    ClickWidget(FindButton(top, "Defaults"));
    ASSERT_TRUE(PumpUntil([&] { return Boxes() == "111111111"; })) << Boxes();
    yoreltest::SaveScreen("notebook_settings_page.png", 0, 0, 900, 700);
    EXPECT_FALSE(m_settings->GetWakeOnWrite()) << "nothing is stored by the defaults";
    EXPECT_TRUE(s_systemWindow->IsModified()) << "Apply can store them";
    Command(YWS_ID_CANCEL);
    EXPECT_EQ(Boxes(), kStoredBoxes);
}

TEST_F(NotebookPage, OkStoresTheNineOptionsForEveryProgram)
{
    ShowPage();
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled("Settings"));
    ClickWidget(FindButton(top, "Defaults"));
    ASSERT_TRUE(PumpUntil([&] { return Boxes() == "111111111"; }));
    Command(YWS_ID_OK);
    EXPECT_TRUE(m_settings->GetWakeOnWrite());
    EXPECT_TRUE(m_settings->GetFullscreenBorder());
    // Every option and the tenth flag on.
    ASSERT_TRUE(PumpUntil([] { return StoredWords().size() == 2 && (StoredWords()[0] & kOptionBits) == kOptionBits; }))
        << StoredSettings();
    EXPECT_EQ(StoredWords()[1], 0x10BFFu) << "the mask of the bits written";
}

TEST_F(NotebookPage, AnotherProgramsChangeShowsAndKeepsTheModifiedMark)
{
    for (YOSBOOL modified : {0, 1})
    {
        s_systemWindow->SetModified(modified);
        Store(0, 0, 0, 0, 0, 1, 0, 0, modified);
        const std::string expected = std::string("000") + (modified ? "1" : "0") + "00100";
        EXPECT_TRUE(PumpUntil([&] { return Boxes() == expected; })) << Boxes();
        EXPECT_EQ(s_systemWindow->IsModified(), modified);
    }
}

// What the recording notebook noted: "<pid> as bus:notebook", then its
// arguments and command words.
std::vector<std::string> NotebookNotes()
{
    std::vector<std::string> notes;
    for (const std::string& home : {s_coreHome, std::string(std::getenv("HOME"))})
    {
        std::ifstream log(home + "/launches.log");
        for (std::string line; std::getline(log, line);)
            notes.push_back(line.substr(line.find(' ') + 1));
    }
    return notes;
}

TEST_F(NotebookPage, AWokenBoardStartsTheNotebookWithTheConnectCommand)
{
    m_page->SendConnect(YSAConnectCommand(0x12, 0x34, 0));
    const std::vector<std::string> expected = {"as bus:notebook",
                                               "argument <CONNECT=0X00000012-0X00000034-0X00000000>"};
    EXPECT_TRUE(PumpUntil([&] { return NotebookNotes() == expected; }, std::chrono::seconds(30)))
        << ::testing::PrintToString(NotebookNotes());
    for (const std::string& home : {s_coreHome, std::string(std::getenv("HOME"))})
    {
        std::ifstream log(home + "/launches.log");
        for (std::string line; std::getline(log, line);)
            if (line.find(" as bus:notebook") != std::string::npos)
                yoreltest::SignalOwnProcess(static_cast<pid_t>(std::atoi(line.c_str())), SIGTERM);
    }
}

TEST_F(NotebookPage, HelpWithoutAHelpPlugInDoesNothing)
{
    ShowPage();
    Command(YWS_ID_HELP);
    EXPECT_EQ(Boxes(), kStoredBoxes);
    EXPECT_TRUE(yoreltest::TopLevelTitled("Settings") != nullptr);
}
} // namespace
