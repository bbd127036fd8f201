// The "Devices" page in the real system program: yorel-tray runs with two
// simulated bars on its bus; the settings word shows the settings window,
// a person types the page's name into the page list as people look a page
// up, and the page shows the bars (kept screenshots: the window, the page,
// the opened devices list); another size and Apply reach the bar's capture
// device as a client sees it; the page's Settings button opens the bar's own
// dialog, Measure and a tap give the bar another size, Help opens the page's
// topic.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LoggingOpener.h"
#include "SimBusTray.h"

namespace
{
using simbustray::kDeadline;
using yoreltest::ProcessPeer;

// The output of a shell command, trailing newline dropped.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

class DevicesPageInTheTray : public simbustray::SimBusTrayTest
{
protected:
    void TwoBars() { std::ofstream(m_simbus + "bars") << "bar 1 4 2 1\nbar 1 5 2 2\n"; }
    // A client's answer to a command (its first line starting with `answer`).
    static std::string Ask(ProcessPeer& client, const std::string& command, const std::string& answer)
    {
        const size_t from = client.LineCount();
        client.Command(command);
        return client.WaitLine(answer, from, kDeadline);
    }
    static bool BothBarsIn(ProcessPeer& client)
    {
        return yoreltest::WaitFor([&] {
            const std::string answer = Ask(client, "devices", "devices");
            return answer.find("2:1:0") != std::string::npos && answer.find("2:2:0") != std::string::npos;
        }, kDeadline);
    }
    // The settings word shows the settings window; a click into the page
    // list at its left, the page's name typed as a person looks it up,
    // Return. The window, or empty when it did not show.
    std::string OpenDevicesPage()
    {
        ProcessPeer show(Tray().c_str(), {"<COMMAND NAME=\"YOS_SHOW_SETTINGS\"/>"});
        EXPECT_EQ(show.WaitExit(std::chrono::seconds(60)), 0);
        std::string window;
        if (!yoreltest::WaitFor([&] {
                window = Output("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null | head -1");
                return !window.empty();
            }, kDeadline))
            return std::string();
        EXPECT_EQ(std::system(("xdotool mousemove --window " + window +
                               " 60 40 click 1 sleep 0.3 type --delay 80 Devices")
                                  .c_str()),
                  0);
        EXPECT_EQ(std::system("xdotool sleep 0.3 key Return sleep 1"), 0);
        return window;
    }
    std::string Shot(const std::string& window, const std::string& name)
    {
        const std::string path = std::string(YBS_SCREENSHOT_DIR) + "/" + name;
        EXPECT_EQ(std::system(("import -window " + window + " " + path).c_str()), 0) << path;
        return path;
    }
};

TEST_F(DevicesPageInTheTray, TheSettingsWindowListsBothBarsOnTheDevicesPage)
{
    yoreltest::AdoptedPrograms adopted;
    yoreltest::LoggingOpener opener(std::getenv("HOME"));
    const std::string help = m_installation.Dir() + "/help";
    ::mkdir(help.c_str(), 0755);
    yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(yoreltest::StageDir() + "/help/yorelhelp.zip"));
    TwoBars();
    ProcessPeer tray(Tray().c_str(), {});
    ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    ASSERT_TRUE(BothBarsIn(client)) << "both bars in the client's device manager";

    const std::string window = OpenDevicesPage();
    ASSERT_FALSE(window.empty()) << "the settings window shows";
    Shot(window, "tray_devices_page.png");
    // The devices list opened: both bars by name (its popup is a window of
    // its own: the screen is kept).
    EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 470 34 click 1 sleep 1").c_str()), 0);
    Shot("root", "tray_devices_list.png");
    EXPECT_EQ(std::system("xdotool key Escape sleep 0.3"), 0);

    // The first bar's other size, chosen with the wheel over its list, and
    // Apply: the bar's capture device has it, as the client sees it.
    auto shape = [&] { return Ask(client, "getshape 1", "shape 1"); };
    EXPECT_EQ(shape(), "shape 1 0 0 0 1200 900");
    EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 548 152 click 5 sleep 0.5 mousemove --window " +
                           window + " 645 437 click 1")
                              .c_str()),
              0);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return shape() == "shape 1 0 0 0 1600 1200"; }, kDeadline)) << shape();
    Shot(window, "tray_devices_applied.png");

    // The bar's own settings, from the page's Settings button: the bar's
    // dialog over the settings window; its Cancel leaves the page up.
    EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 560 250 click 1").c_str()), 0);
    std::string dialog;
    EXPECT_TRUE(yoreltest::WaitFor([&] {
        dialog = Output("xdotool search --onlyvisible --name '^Capture Bar Settings$' 2>/dev/null | head -1");
        return !dialog.empty();
    }, kDeadline)) << "the bar's settings dialog shows";
    if (!dialog.empty())
    {
        Shot(dialog, "tray_bar_settings.png");
        EXPECT_EQ(std::system(("xdotool mousemove --window " + dialog + " 250 325 click 1").c_str()), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            return Output("xdotool search --onlyvisible --name '^Capture Bar Settings$' 2>/dev/null").empty();
        }, kDeadline)) << "Cancel closes the bar's dialog";
        EXPECT_FALSE(Output("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null").empty());
    }

    // Measured with the pen: Measure, a tap at the far corner of the first
    // bar ends the dialog, Apply: the bar's capture device takes the size the
    // page made of it.
    EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 248 250 click 1").c_str()), 0);
    EXPECT_TRUE(yoreltest::WaitFor([&] {
        return !Output("xdotool search --onlyvisible --name '^Measure Surface$' 2>/dev/null").empty();
    }, kDeadline)) << "the measuring dialog shows";
    Shot("root", "tray_devices_measure.png");
    EXPECT_TRUE(Play({"4 pen 17", "4 pos 60000 45000", "4 pos 60000 45000", "4 up"}));
    EXPECT_TRUE(yoreltest::WaitFor([&] {
        return Output("xdotool search --onlyvisible --name '^Measure Surface$' 2>/dev/null").empty();
    }, kDeadline)) << "the tap ends the measuring";
    EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 645 437 click 1").c_str()), 0);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return shape() != "shape 1 0 0 0 1600 1200"; }, kDeadline)) << shape();
    Shot(window, "tray_devices_measured.png");

    // Help, bottom left: the page's own topic.
    EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 50 437 click 1").c_str()), 0);
    EXPECT_EQ(opener.Opened(), "file://" + help + "/YorelHelp/Default_CSH.htm#Customizing/Ink%20Capture%20Settings/Ink%20Capture%20Settings.htm\n");
    ShutDown(tray);
}

// Combine, as a teacher does it with two bars: the page's Combine button,
// a pen's tap on each bar in the order the red target asks, the name typed,
// Return, Apply. Another process sees both bars in the combined surface,
// and so does one after the system program was started again.
TEST_F(DevicesPageInTheTray, TwoBarsTappedInTurnAreCombinedIntoOneSurfaceThatOutlivesARestart)
{
    TwoBars();
    auto tray = std::make_unique<ProcessPeer>(Tray().c_str(), std::vector<std::string>{});
    {
        ProcessPeer client(DEVICE_PEER, {});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        ASSERT_TRUE(BothBarsIn(client));
        EXPECT_EQ(Ask(client, "parent 1", "parent 1"), "parent 1 none");

        const std::string window = OpenDevicesPage();
        ASSERT_FALSE(window.empty()) << "the settings window shows";
        EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 340 250 click 1").c_str()), 0);
        std::string dialog;
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            dialog = Output("xdotool search --onlyvisible --name '^Combine Surfaces$' 2>/dev/null | head -1");
            return !dialog.empty();
        }, kDeadline)) << "the combining dialog shows";
        Shot(dialog, "tray_combine_start.png");
        EXPECT_TRUE(Play({"4 pen 17", "4 pos 20000 15000", "4 up"}));
        EXPECT_TRUE(Play({"5 pen 17", "5 pos 20000 15000", "5 up"}));
        Shot(dialog, "tray_combine_tapped.png");
        // The name, once both cells have their board; Return is OK.
        EXPECT_EQ(std::system(("xdotool mousemove --window " + dialog +
                               " 220 335 sleep 0.3 click 1 sleep 0.5 type --delay 80 'Front wall'")
                                  .c_str()),
                  0);
        Shot(dialog, "tray_combine_named.png");
        EXPECT_EQ(std::system("xdotool sleep 0.3 key Return"), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            return Output("xdotool search --onlyvisible --name '^Combine Surfaces$' 2>/dev/null").empty();
        }, kDeadline)) << "OK closes the dialog";
        EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 645 437 click 1").c_str()), 0);
        std::string first, second;
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            first = Ask(client, "parent 1", "parent 1");
            second = Ask(client, "parent 2", "parent 2");
            return first != "parent 1 none" && second != "parent 2 none";
        }, kDeadline)) << first << " / " << second;
        Shot(window, "tray_combined.png");
        // One surface holds both.
        const auto surface = [](const std::string& answer) {
            const size_t end = answer.rfind(' ');
            return end != std::string::npos && end > 9 ? answer.substr(9, end - 9) : answer;
        };
        EXPECT_EQ(surface(first), surface(second));
    }
    ShutDown(*tray);
    tray = std::make_unique<ProcessPeer>(Tray().c_str(), std::vector<std::string>{});
    ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    ASSERT_TRUE(BothBarsIn(client));
    std::string first;
    EXPECT_TRUE(yoreltest::WaitFor([&] { return (first = Ask(client, "parent 1", "parent 1")) != "parent 1 none"; },
                                   kDeadline))
        << "the combination was stored";
    ShutDown(*tray);
}

// The Pens step: the page's Pens button, the bar's pen chosen in the list,
// the palette's blue, the pen dialog's OK, then the page's OK. Another
// process sees the pen blue, and so does one after the system program was
// started again.
TEST_F(DevicesPageInTheTray, APenMadeBlueOnThePageIsBlueForEveryProgramAndAfterARestart)
{
    auto tray = std::make_unique<ProcessPeer>(Tray().c_str(), std::vector<std::string>{});
    auto styluses = [](ProcessPeer& client) {
        std::string answer;
        yoreltest::WaitFor([&] { return (answer = Ask(client, "styluses", "styluses")) != "styluses"; }, kDeadline);
        return answer;
    };
    {
        ProcessPeer client(DEVICE_PEER, {});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        const std::string before = styluses(client);
        ASSERT_NE(before.find(":ffff0000:"), std::string::npos) << "the bar's pen starts red: " << before;

        const std::string window = OpenDevicesPage();
        ASSERT_FALSE(window.empty()) << "the settings window shows";
        EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 484 250 click 1").c_str()), 0);
        std::string dialog;
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            dialog = Output("xdotool search --onlyvisible --name '^Pen Settings$' 2>/dev/null | head -1");
            return !dialog.empty();
        }, kDeadline)) << "the pen settings show";
        // The pen's row, then the third colour of the palette's third row.
        EXPECT_EQ(std::system(("xdotool mousemove --window " + dialog + " 60 59 sleep 0.3 click 1 sleep 0.5 " +
                               "mousemove --window " + dialog + " 229 138 sleep 0.3 click 1 sleep 0.5")
                                  .c_str()),
                  0);
        Shot(dialog, "tray_pens_blue.png");
        EXPECT_EQ(std::system(("xdotool mousemove --window " + dialog + " 244 367 click 1").c_str()), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            return Output("xdotool search --onlyvisible --name '^Pen Settings$' 2>/dev/null").empty();
        }, kDeadline)) << "OK closes the pen settings";
        EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 462 437 click 1").c_str()), 0);
        std::string after;
        EXPECT_TRUE(yoreltest::WaitFor([&] { return (after = styluses(client)).find(":ff0000ff:") != std::string::npos; },
                                       kDeadline))
            << after;
    }
    ShutDown(*tray);
    tray = std::make_unique<ProcessPeer>(Tray().c_str(), std::vector<std::string>{});
    ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    std::string again;
    EXPECT_TRUE(yoreltest::WaitFor([&] { return (again = styluses(client)).find(":ff0000ff:") != std::string::npos; },
                                   kDeadline))
        << "the colour was stored: " << again;
    ShutDown(*tray);
}
} // namespace
