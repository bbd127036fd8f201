// A printed control panel placed on a simulated bar in the real system
// program, as a teacher does it: the bar's function button held past
// 1.5 s opens the location wizard at the panel's top-left step (kept
// screenshot: tray_panel_wizard.png), four corner taps and the tap on its
// check mark place it, and a tap on its printed button then runs the
// button's command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "SimBusTray.h"

namespace
{
using simbustray::kDeadline;
using yoreltest::ProcessPeer;

// The panel: a form of 150 x 60 with the check mark in its bottom-left
// corner and, on its right half, a button that shows the settings window.
const char* const kPanel =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CPANEL NAME=\"Wall buttons\" SYSNAME=\"wall_buttons\" "
    "STYLE=\"0x1\"><FORM SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"150,60\"/><REGIONS>"
    "<REGION SHAPE=\"RECT\" TOPLEFT=\"0,50\" BOTTOMRIGHT=\"15,60\" NAME=\"CHECK\"/>"
    "<REGION SHAPE=\"RECT\" TOPLEFT=\"75,0\" BOTTOMRIGHT=\"150,50\" NAME=\"settings\"><ACTION>"
    "<COMMAND NAME=\"YOS_SHOW_SETTINGS\"/></ACTION></REGION></REGIONS></CPANEL>";

bool Shows(const std::string& title)
{
    return !servicetest::CommandOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").empty();
}

class PanelOnTheBar : public simbustray::SimBusTrayTest
{
protected:
    void SetUp() override
    {
        SimBusTrayTest::SetUp();
        const std::string folder = m_installation.Dir() + "/system/dev_hotzones";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_TRUE(capturetest::WritePackage(folder + "/wall_buttons.zip", {{"manifest.xml", kPanel}}));
    }
    // A tap of the bar's pen at the board point (inches, the bar's hundredths
    // on the wire).
    bool Tap(float x, float y)
    {
        const std::string at = "4 pos " + std::to_string(static_cast<int>(x * 100)) + " " +
                               std::to_string(static_cast<int>(y * 100));
        return Play({"4 pen 17", at, at, at, "4 up"});
    }
};

TEST_F(PanelOnTheBar, TheFunctionButtonHeldOpensTheWizardAndThePlacedPanelsButtonRunsItsCommand)
{
    yoreltest::AdoptedPrograms adopted;
    ProcessPeer tray(Tray().c_str(), {});
    // The bar connected, as a client's device manager lists it.
    ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        const size_t from = client.LineCount();
        client.Command("devices");
        return client.WaitLine("devices", from, kDeadline).find("2:1:0") != std::string::npos;
    }, kDeadline)) << "the bar in the client's device manager";
    EXPECT_EQ(client.Quit(), 0);
    // The function button (bit 3 of the bar's table, its long-press button)
    // held until the wizard shows, as a person holds it until something
    // happens.
    ASSERT_TRUE(Play({"4 buttons 8", "4 status 1"}));
    EXPECT_TRUE(yoreltest::WaitFor([] { return Shows("Control Panel Location"); }, kDeadline))
        << "the wizard shows";
    // Held on a while (the bar reads nothing new every few seconds) and
    // released, it stays up at its first step.
    yoreltest::WaitFor([] { return false; }, std::chrono::seconds(6));
    ASSERT_TRUE(Play({"4 buttons 0", "4 status 1"}));
    yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
    EXPECT_TRUE(Shows("Control Panel Location")) << "a longer hold closed it again";
    const std::string shot = std::string(YBS_SCREENSHOT_DIR) + "/tray_panel_wizard.png";
    EXPECT_EQ(std::system(("import -window root " + shot).c_str()), 0);

    // Its corners, a mark's size inside the panel's: the panel lies at
    // (10.3, 20.3)-(24.7, 25.7) of the board; the check mark's tap ends it.
    for (const auto& corner : std::vector<std::pair<float, float>>{{11.5f, 21}, {23.5f, 21}, {23.5f, 25}, {11.5f, 25}})
        ASSERT_TRUE(Tap(corner.first, corner.second));
    EXPECT_TRUE(yoreltest::WaitFor([] { return !Shows("Control Panel Location"); }, kDeadline))
        << "the wizard finished";
    // The printed button: (125, 24) of the panel.
    EXPECT_FALSE(Shows("Settings"));
    ASSERT_TRUE(Tap(22.3f, 22.5f));
    EXPECT_TRUE(yoreltest::WaitFor([] { return Shows("Settings"); }, kDeadline)) << "the button's command ran";
    ShutDown(tray);
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
