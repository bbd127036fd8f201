// The vote view in the staged system program: another program's
// "bus:attendance" launch with the vote toolbar's word shows the class
// window the module made hidden at start, Escape hides it again; the
// "bus:settings" launch with the vote toolbar's word shows the settings
// window on the vote page.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <regex>
#include <string>

#include "ClientTestSupport.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TrayTestSupport.h"
#include "YOSApplication.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

// The first visible window of that exact title, or empty.
std::string VisibleWindow(const std::string& title)
{
    std::string window =
        servicetest::CommandOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
    return window.substr(0, window.find('\n'));
}

// Whether something accepts connections on that loopback port.
bool Listens(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

// The peer's answer after the command, or empty.
std::string Ask(ProcessPeer& peer, const std::string& command, const std::string& answer)
{
    const size_t from = peer.LineCount();
    peer.Command(command);
    return peer.WaitLine(answer, from, std::chrono::seconds(120));
}

// The text after the answer's word.
std::string Value(const std::string& line)
{
    const size_t blank = line.find(' ');
    return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

// Launches the program by its name with the word, as the vote toolbar does;
// false when there is no such program.
bool Launch(YOSApplicationManager* applications, const wchar_t* name, const wchar_t* word)
{
    YDKPtr<YOSApplication> application;
    YDKPtr<YOSApplicationInstance> instance;
    if (!applications->FindApplication(name, &application) || application.IsNull())
    {
        ADD_FAILURE() << "no application " << std::string(name, name + std::wcslen(name));
        return false;
    }
    // Not a program instance of its own: the started system program hands
    // the word on and ends, so Launch has no instance to give back.
    application->Launch(word, &instance);
    return true;
}

// A HOME folder of the test's own while it lives, on the display.
struct HomeOfItsOwn
{
    explicit HomeOfItsOwn(const char* folder) : saved(std::getenv("HOME"))
    {
        gdk_init_check(nullptr, nullptr);
        const std::string home = saved + "/" + folder;
        ::mkdir(home.c_str(), 0700);
        ::setenv("HOME", home.c_str(), 1);
    }
    ~HomeOfItsOwn() { ::setenv("HOME", saved.c_str(), 1); }
    const std::string saved;
};

// The shutdown word from a second launch; the system program ends.
void ShutDown(const TestInstallation& installation, ProcessPeer& tray)
{
    ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
    EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
}

TEST(VoteViewSystemProgram, TheAttendanceWordShowsTheClassWindowAndTheSettingsWordTheVotePage)
{
    const HomeOfItsOwn home("vote-view-tray-home");
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        // Made hidden at start.
        EXPECT_TRUE(VisibleWindow("Attendance").empty());
        {
            yoreltest::TestCore client("en_US.UTF-8", 2);
            YDKPtr<YOSApplicationManager> applications = client.Get<YOSApplicationManager>();
            ASSERT_FALSE(applications.IsNull());
            ASSERT_TRUE(Launch(applications, L"bus:attendance", L"\"<COMMAND NAME=\"YVM_ATTENDANCE\" />\""));
            std::string window;
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("Attendance")).empty(); },
                                           std::chrono::seconds(60)));
            yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
            EXPECT_TRUE(traytest::KeepScreenshot("class_window_in_system_program.png"));
            int x = 0, y = 0, width = 0, height = 0;
            std::sscanf(servicetest::CommandOutput("xdotool getwindowgeometry --shell " + window).c_str(),
                        "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &x, &y, &width, &height);
            // A double click on the first tile (the anonymous class) starts
            // it: the students show with the mobile students' panel, whose
            // code carries the classroom server's real port while it runs.
            servicetest::CommandOutput("xdotool mousemove " + std::to_string(x + width / 2) + " " +
                                       std::to_string(y + 120) + " click --repeat 2 --delay 80 1 2>/dev/null");
            std::string code;
            std::string port;
            // The panel polls once a second.
            yoreltest::WaitFor([] { return false; }, std::chrono::seconds(3));
            yoreltest::WaitFor(
                [&] {
                    if (!traytest::KeepScreenshot("class_started_in_system_program.png"))
                        return false;
                    code = servicetest::CommandOutput("zbarimg --quiet --raw '" + std::string(TRAY_SCREENSHOTS) +
                                                      "/class_started_in_system_program.png' 2>/dev/null");
                    return code.rfind("yorel://", 0) == 0;
                },
                std::chrono::seconds(30));
            // The classroom server runs in the system program, kept on
            // 127.0.0.1: the code carries that address (not the computer's
            // others, which it does not listen on), the port it took for the
            // setting 0 and the class's code; the start line names that port.
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(code, parts, std::regex("yorel://127\\.0\\.0\\.1:([0-9]+):[0-9]+\n?"))) << code;
            port = parts[1].str();
            EXPECT_NE(port, "0");
            EXPECT_TRUE(Listens(std::stoi(port))) << port;
            EXPECT_TRUE(traytest::AnyContains(mark.Texts(YOS_LOG_STATUS),
                                              "Successfully started yorel mobile network service on port " + port))
                << port;
            EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_STATUS),
                                               "Successfully started yorel mobile network service on port 0"));
            {
                // Another program of the desktop (the notebook's toolbar after
                // its class question) starts a class of its own: the open
                // window follows it, its panel carrying that class's code.
                ProcessPeer notebook(VOTE_PEER, {});
                ASSERT_EQ(notebook.WaitLine("ready", 0, std::chrono::seconds(120)), "ready");
                const std::string made = Ask(notebook, "create-class Biology", "class ");
                ASSERT_FALSE(made.empty());
                const std::string id = Value(made);
                const std::string student = Value(Ask(notebook, "create-student Ann Lee", "student "));
                ASSERT_FALSE(student.empty());
                ASSERT_EQ(Ask(notebook, "add-member " + id + " " + student, "done"), "done");
                ASSERT_EQ(Ask(notebook, "activate " + id, "done"), "done");
                const std::string active = Ask(notebook, "active", "active ");
                ASSERT_EQ(active.rfind("active " + id + " ", 0), 0u) << active;
                const std::string classCode = active.substr(std::string("active " + id + " ").size());
                const std::string expected = "yorel://127.0.0.1:" + port + ":" + classCode;
                EXPECT_TRUE(yoreltest::WaitFor(
                    [&] {
                        if (!traytest::KeepScreenshot("class_from_another_program.png"))
                            return false;
                        code = servicetest::CommandOutput("zbarimg --quiet --raw '" + std::string(TRAY_SCREENSHOTS) +
                                                          "/class_from_another_program.png' 2>/dev/null");
                        return code == expected || code == expected + "\n";
                    },
                    std::chrono::seconds(60)))
                    << code << " against " << expected;
                // A student's device joins with what the code says: the
                // class is listed and picking Ann claims her.
                clienttest::MainLoop loop;
                clienttest::Reports reports;
                boost::shared_ptr<YMPManagementServiceImpl> device = loop.Invoke([&] {
                    boost::shared_ptr<YMPManagementService> made;
                    EXPECT_TRUE(YMPServiceFactory().CreateManagementService(1, made, loop.Dispatcher(), false));
                    return boost::dynamic_pointer_cast<YMPManagementServiceImpl>(made);
                });
                ASSERT_TRUE(device);
                reports.Watch(*device, loop.Id());
                std::smatch scanned;
                ASSERT_TRUE(std::regex_match(code, scanned, std::regex("yorel://([0-9.]+):([0-9]+):([0-9A-Za-z]+)\n?")));
                ASSERT_TRUE(loop.Invoke([&] {
                    device->SetDeviceInfo("tray-device", "tray-device", 1, "1");
                    return device->Connect(scanned[1].str(), scanned[2].str(), false, "", scanned[3].str());
                }));
                ASSERT_TRUE(reports.WaitCount(3));
                EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 0", "role 1", "event 0 0"}));
                const bool picked = loop.Invoke([&] {
                    YMPClassroomPtr classroom;
                    std::vector<YMPStudentPtr> students;
                    if (!device->GetClassroom(classroom) || !classroom)
                        return false;
                    classroom->GetStudents(students);
                    for (const YMPStudentPtr& each : students)
                        if (each->SelectWithID(student))
                            return true;
                    return false;
                });
                EXPECT_TRUE(picked);
                EXPECT_TRUE(reports.WaitCount(4));
                EXPECT_EQ(reports.Lines().back(), "event 1 512");
                yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
                EXPECT_TRUE(traytest::KeepScreenshot("class_device_joined.png"));
                loop.Invoke([&] { device->Disconnect(); });
                loop.Invoke([&] { device.reset(); });
                EXPECT_EQ(notebook.Quit(), 0);
            }
            // A click into the list, then Escape, as a person does it, hides
            // the window again.
            servicetest::CommandOutput("xdotool mousemove " + std::to_string(x + width / 4) + " " +
                                       std::to_string(y + height / 2) + " click 1 2>/dev/null");
            yoreltest::WaitFor([] { return false; }, std::chrono::milliseconds(500));
            servicetest::CommandOutput("xdotool key Escape 2>/dev/null");
            EXPECT_TRUE(yoreltest::WaitFor([] { return VisibleWindow("Attendance").empty(); },
                                           std::chrono::seconds(30)));

            ASSERT_TRUE(Launch(applications, L"bus:settings", L"\"<SETTINGS PROPERTY_VOTE_SETTINGS_WINDOW>\""));
            std::string settings;
            EXPECT_TRUE(yoreltest::WaitFor([&] { return !(settings = VisibleWindow("Settings")).empty(); },
                                           std::chrono::seconds(60)));
            yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
            EXPECT_TRUE(traytest::KeepScreenshot("vote_page_in_system_program.png"));
            // The classroom server's "Mobile devices" page follows the vote
            // page: a click on it shows the teacher's code of the class.
            std::sscanf(servicetest::CommandOutput("xdotool getwindowgeometry --shell " + settings).c_str(),
                        "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &x, &y, &width, &height);
            // Which pages come before it depends on the plug-ins staged:
            // the rows are tried from the top, 36 pixels apart.
            std::string teacherCode;
            for (int row = 0; row < 11 && teacherCode.rfind("yorel://127.0.0.1:" + port + ":", 0) != 0; ++row)
            {
                servicetest::CommandOutput("xdotool mousemove " + std::to_string(x + 100) + " " +
                                           std::to_string(y + 27 + 36 * row) + " click 1 2>/dev/null");
                yoreltest::WaitFor(
                    [&] {
                        if (!traytest::KeepScreenshot("mobile_devices_page_in_system_program.png"))
                            return false;
                        teacherCode = servicetest::CommandOutput(
                            "zbarimg --quiet --raw '" + std::string(TRAY_SCREENSHOTS) +
                            "/mobile_devices_page_in_system_program.png' 2>/dev/null");
                        return teacherCode.rfind("yorel://127.0.0.1:" + port + ":", 0) == 0;
                    },
                    std::chrono::seconds(10));
            }
            EXPECT_EQ(teacherCode.rfind("yorel://127.0.0.1:" + port + ":", 0), 0u)
                << "no code on the Mobile devices page: " << teacherCode;
        }
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_ERROR), "has no page 'PROPERTY_VOTE_SETTINGS_WINDOW'"));
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_ERROR), "The class window cannot be made"));
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_ERROR), "timer cannot be made"));
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(), "Mobile devices page"));
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_ERROR), "Module initialization failed"));
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_ERROR), "Error starting yorel mobile network service"));

        ShutDown(installation, tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}

// The lines of dark text in the screenshot's rectangle, from the top: a row
// of a grid is one line.
int TextLines(const std::string& shot, int left, int top, int width, int height)
{
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
    if (picture == nullptr)
        return -1;
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    int lines = 0;
    bool inLine = false;
    for (int y = top; y < top + height && y < gdk_pixbuf_get_height(picture); ++y)
    {
        bool dark = false;
        for (int x = left; x < left + width && x < gdk_pixbuf_get_width(picture) && !dark; ++x)
        {
            const guchar* p = pixels + y * stride + x * channels;
            dark = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000 < 96;
        }
        if (dark && !inLine)
            ++lines;
        inLine = dark;
    }
    g_object_unref(picture);
    return lines;
}

// The Classroom Devices page as a teacher meets it: with a class running in
// the system program, two students' devices log in over loopback and are
// rows of the page behind the wired hub; one logging out loses its row.
TEST(VoteViewSystemProgram, MobileDevicesLoggedInAreRowsOfTheClassroomDevicesPage)
{
    const HomeOfItsOwn home("classroom-devices-tray-home");
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        // The network devices' package, as the installation ships it.
        const std::string package = "/devices/0x01060001.zip";
        ::mkdir((installation.Dir() + "/devices").c_str(), 0755);
        yoreltest::WriteFile(installation.Dir() + package, yoreltest::ReadFile(yoreltest::StageDir() + package));
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        ProcessPeer notebook(VOTE_PEER, {});
        ASSERT_EQ(notebook.WaitLine("ready", 0, std::chrono::seconds(120)), "ready");
        const std::string id = Value(Ask(notebook, "create-class Biology", "class "));
        ASSERT_FALSE(id.empty());
        for (const char* name : {"Ann Lee", "Ben Ode"})
        {
            const std::string student = Value(Ask(notebook, std::string("create-student ") + name, "student "));
            ASSERT_FALSE(student.empty());
            ASSERT_EQ(Ask(notebook, "add-member " + id + " " + student, "done"), "done");
        }
        ASSERT_EQ(Ask(notebook, "activate " + id, "done"), "done");
        const std::string active = Ask(notebook, "active", "active ");
        ASSERT_EQ(active.rfind("active " + id + " ", 0), 0u) << active;
        const std::string classCode = active.substr(std::string("active " + id + " ").size());
        std::string port;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                // The first service started is the devices' own; the second
                // is the web browsers'.
                for (const std::string& text : mark.Texts(YOS_LOG_STATUS))
                {
                    std::smatch parts;
                    if (port.empty() && std::regex_search(text, parts,
                                          std::regex("started yorel mobile network service on port ([1-9][0-9]*)")))
                        port = parts[1].str();
                }
                return !port.empty();
            },
            std::chrono::seconds(60)))
            << "the classroom server runs";

        clienttest::MainLoop loop;
        clienttest::Reports reports;
        std::vector<boost::shared_ptr<YMPManagementServiceImpl>> devices;
        for (const char* name : {"Ann's tablet", "Ben's tablet"})
        {
            boost::shared_ptr<YMPManagementServiceImpl> device = loop.Invoke([&] {
                boost::shared_ptr<YMPManagementService> made;
                EXPECT_TRUE(YMPServiceFactory().CreateManagementService(1, made, loop.Dispatcher(), false));
                return boost::dynamic_pointer_cast<YMPManagementServiceImpl>(made);
            });
            ASSERT_TRUE(device);
            reports.Watch(*device, loop.Id());
            ASSERT_TRUE(loop.Invoke([&] {
                device->SetDeviceInfo(name, name, 1, "1");
                return device->Connect("127.0.0.1", port, false, "", classCode);
            }));
            devices.push_back(device);
        }
        const auto authenticated = [&] {
            size_t count = 0;
            for (const std::string& text : mark.Texts(YOS_LOG_STATUS))
                count += text.find("Authenticated student device") != std::string::npos ? 1 : 0;
            return count;
        };
        ASSERT_TRUE(yoreltest::WaitFor([&] { return authenticated() == 2; }, std::chrono::seconds(60)))
            << reports.Lines().size() << " reports";

        ProcessPeer word((installation.Dir() + "/yorel-tray").c_str(), {"<SETTINGS BUTTON_CONNECT>"});
        EXPECT_EQ(word.WaitExit(std::chrono::seconds(20)), 0);
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("Settings")).empty(); },
                                       std::chrono::seconds(60)));
        int x = 0, y = 0, width = 0, height = 0;
        std::sscanf(servicetest::CommandOutput("xdotool getwindowgeometry --shell " + window).c_str(),
                    "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &x, &y, &width, &height);
        // The grid's Device column, below its header.
        const auto rows = [&](const char* name) {
            if (!traytest::KeepScreenshot(name))
                return -1;
            return TextLines(std::string(TRAY_SCREENSHOTS) + "/" + name, x + 212, y + 92, 230, 180);
        };
        EXPECT_TRUE(yoreltest::WaitFor([&] { return rows("classroom_devices_two_mobiles.png") == 2; },
                                       std::chrono::seconds(30)))
            << rows("classroom_devices_two_mobiles.png") << " rows";

        loop.Invoke([&] { devices.back()->Disconnect(); });
        EXPECT_TRUE(yoreltest::WaitFor([&] { return rows("classroom_devices_one_mobile.png") == 1; },
                                       std::chrono::seconds(30)))
            << rows("classroom_devices_one_mobile.png") << " rows after a logout";
        loop.Invoke([&] {
            for (auto& device : devices)
                device->Disconnect();
            devices.clear();
        });
        EXPECT_EQ(notebook.Quit(), 0);
        ShutDown(installation, tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}

// The class chooser as a teacher meets it on a desktop without window
// frames: Escape, pressed at once, closes it; shown again, its Close button
// does.
TEST(VoteViewSystemProgram, TheClassChooserClosesOnEscapeAndOnItsCloseButton)
{
    const HomeOfItsOwn home("vote-view-chooser-home");
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        {
            yoreltest::TestCore client("en_US.UTF-8", 2);
            YDKPtr<YOSApplicationManager> applications = client.Get<YOSApplicationManager>();
            ASSERT_FALSE(applications.IsNull());
            const auto show = [&] {
                std::string window;
                EXPECT_TRUE(Launch(applications, L"bus:attendance", L"\"<COMMAND NAME=\"YVM_ATTENDANCE\" />\""));
                EXPECT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("Attendance")).empty(); },
                                               std::chrono::seconds(60)));
                return window;
            };
            const auto gone = [] {
                return yoreltest::WaitFor([] { return VisibleWindow("Attendance").empty(); },
                                          std::chrono::seconds(30));
            };
            ASSERT_FALSE(show().empty());
            servicetest::CommandOutput("xdotool sleep 0.5 key Escape 2>/dev/null");
            EXPECT_TRUE(gone()) << "Escape left the class chooser open";
            const std::string window = show();
            ASSERT_FALSE(window.empty());
            yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
            EXPECT_TRUE(traytest::KeepScreenshot("class_chooser_close_button.png"));
            // Close sits at the list's right edge, in the band below it.
            int x = 0, y = 0, width = 0, height = 0;
            std::sscanf(servicetest::CommandOutput("xdotool getwindowgeometry --shell " + window).c_str(),
                        "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &x, &y, &width, &height);
            servicetest::CommandOutput("xdotool mousemove " + std::to_string(x + width - 15 - 40) + " " +
                                       std::to_string(y + height - 51) + " sleep 0.2 click 1 2>/dev/null");
            EXPECT_TRUE(gone()) << "its Close button left the class chooser open";
        }
        ShutDown(installation, tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
