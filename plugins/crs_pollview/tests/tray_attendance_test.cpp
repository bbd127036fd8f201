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
#include "LoggingOpener.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TrayHost.h"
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

// The system program with the network devices' package, as the
// installation ships it, a class of two students made active by another
// program (the notebook's vote toolbar), and devices that log in to the
// classroom server over loopback as the class's phones and tablets do.
class ClassroomInTheTray : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_area.Ready());
        const std::string help = m_installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(yoreltest::StageDir() + "/help/yorelhelp.zip"));
        const std::string package = "/devices/0x01060001.zip";
        ::mkdir((m_installation.Dir() + "/devices").c_str(), 0755);
        yoreltest::WriteFile(m_installation.Dir() + package, yoreltest::ReadFile(yoreltest::StageDir() + package));
        m_tray = std::make_unique<ProcessPeer>((m_installation.Dir() + "/yorel-tray").c_str(),
                                               std::vector<std::string>{});
        ASSERT_TRUE(m_mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        m_notebook = std::make_unique<ProcessPeer>(VOTE_PEER, std::vector<std::string>{});
        ASSERT_EQ(m_notebook->WaitLine("ready", 0, std::chrono::seconds(120)), "ready");
        const std::string id = Value(Ask(*m_notebook, "create-class Biology", "class "));
        ASSERT_FALSE(id.empty());
        for (const char* name : {"Ann Lee", "Ben Ode"})
        {
            const std::string student = Value(Ask(*m_notebook, std::string("create-student ") + name, "student "));
            ASSERT_FALSE(student.empty());
            m_students.push_back(student);
            ASSERT_EQ(Ask(*m_notebook, "add-member " + id + " " + student, "done"), "done");
        }
        ASSERT_EQ(Ask(*m_notebook, "activate " + id, "done"), "done");
        const std::string active = Ask(*m_notebook, "active", "active ");
        ASSERT_EQ(active.rfind("active " + id + " ", 0), 0u) << active;
        m_classCode = active.substr(std::string("active " + id + " ").size());
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                // The first service started is the devices' own; the second
                // is the web browsers'.
                for (const std::string& text : m_mark.Texts(YOS_LOG_STATUS))
                {
                    std::smatch parts;
                    if (m_port.empty() &&
                        std::regex_search(text, parts,
                                          std::regex("started yorel mobile network service on port ([1-9][0-9]*)")))
                        m_port = parts[1].str();
                }
                return !m_port.empty();
            },
            std::chrono::seconds(60)))
            << "the classroom server runs";
        // The class reaches the server a moment after the notebook made it
        // active; a student who logs in before is told there is no class.
        ASSERT_TRUE(m_mark.WaitForText("Students log in to the class Biology", YOS_LOG_STATUS));
    }
    void TearDown() override
    {
        m_loop.Invoke([&] {
            for (auto& device : m_devices)
                device->Disconnect();
            m_devices.clear();
        });
        if (m_notebook)
        {
            EXPECT_EQ(m_notebook->Quit(), 0);
        }
        if (m_tray)
            ShutDown(m_installation, *m_tray);
        m_area.Quit();
        EXPECT_EQ(servicetest::EndStrays(m_adopted), 0);
    }

    // A device logging in with the code (protocols: 1 management, 2 vote,
    // 4 tablet); null when it cannot start to connect.
    boost::shared_ptr<YMPManagementServiceImpl> LogIn(const std::string& name, const std::string& code, bool teacher,
                                                      uint32_t protocols = 1)
    {
        boost::shared_ptr<YMPManagementServiceImpl> device = m_loop.Invoke([&] {
            boost::shared_ptr<YMPManagementService> made;
            EXPECT_TRUE(YMPServiceFactory().CreateManagementService(protocols, made, m_loop.Dispatcher(), false));
            return boost::dynamic_pointer_cast<YMPManagementServiceImpl>(made);
        });
        if (!device)
            return nullptr;
        // A device's own 5 s for the host's answers is too short for a
        // sanitized system program on a loaded machine.
        m_loop.Invoke([&] { device->SetReplyTimeout(60000); });
        m_reports.push_back(std::make_unique<clienttest::Reports>());
        m_reports.back()->Watch(*device, m_loop.Id());
        if (!m_loop.Invoke([&] {
                device->SetDeviceInfo(name, name, 1, "1");
                return device->Connect("127.0.0.1", m_port, teacher, "", code);
            }))
            return nullptr;
        m_devices.push_back(device);
        return device;
    }
    // How many devices the classroom server let in.
    size_t Authenticated(const char* role = "")
    {
        size_t count = 0;
        for (const std::string& text : m_mark.Texts(YOS_LOG_STATUS))
            count += text.find(std::string("Authenticated ") + role) != std::string::npos ? 1 : 0;
        return count;
    }
    // What the devices were told, for a failure's message.
    std::string Told()
    {
        std::string told;
        for (const auto& reports : m_reports)
        {
            for (const std::string& line : reports->Lines())
                told += line + "; ";
            told += "| ";
        }
        for (const yoreltest::RawRecord& record : m_mark.Records())
            if (record.text.find("code") != std::string::npos || record.text.find("class") != std::string::npos ||
                record.text.find("uthent") != std::string::npos || record.text.find("port") != std::string::npos)
                told += "\n  " + std::to_string(record.processId) + " " + record.function + ": " + record.text;
        return told;
    }
    // Shows the settings window by a settings word naming a control of the
    // page; its window id, empty when none shows.
    std::string ShowSettings(const std::string& control, int* x, int* y)
    {
        ProcessPeer word((m_installation.Dir() + "/yorel-tray").c_str(), {"<SETTINGS " + control + ">"});
        word.WaitExit(std::chrono::seconds(20));
        std::string window;
        if (!yoreltest::WaitFor([&] { return !(window = VisibleWindow("Settings")).empty(); },
                                std::chrono::seconds(60)))
            return std::string();
        int width = 0, height = 0;
        std::sscanf(servicetest::CommandOutput("xdotool getwindowgeometry --shell " + window).c_str(),
                    "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", x, y, &width, &height);
        return window;
    }

    const HomeOfItsOwn m_home{"classroom-tray-home"};
    yoreltest::LoggingOpener m_opener{std::getenv("HOME")};
    yoreltest::TrayHost m_area; // for the popups it reports
    yoreltest::AdoptedPrograms m_adopted;
    const traytest::LogMark m_mark;
    TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::unique_ptr<ProcessPeer> m_tray;
    std::unique_ptr<ProcessPeer> m_notebook;
    std::vector<std::string> m_students;
    std::string m_classCode;
    std::string m_port;
    clienttest::MainLoop m_loop;
    std::vector<std::unique_ptr<clienttest::Reports>> m_reports; // one a device, as logged in
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> m_devices;
};

// The Classroom Devices page as a teacher meets it: two students' devices
// log in and are rows of the page behind the wired hub; one logging out
// loses its row.
TEST_F(ClassroomInTheTray, MobileDevicesLoggedInAreRowsOfTheClassroomDevicesPage)
{
    for (const char* name : {"Ann's tablet", "Ben's tablet"})
        ASSERT_TRUE(LogIn(name, m_classCode, false));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Authenticated("student") == 2; }, std::chrono::seconds(60)))
        << "two students let in: " << Told();

    int x = 0, y = 0;
    ASSERT_FALSE(ShowSettings("BUTTON_CONNECT", &x, &y).empty());
    // The grid's Device column, below its header.
    const auto rows = [&](const char* name) {
        if (!traytest::KeepScreenshot(name))
            return -1;
        return TextLines(std::string(TRAY_SCREENSHOTS) + "/" + name, x + 212, y + 92, 230, 180);
    };
    EXPECT_TRUE(yoreltest::WaitFor([&] { return rows("classroom_devices_two_mobiles.png") == 2; },
                                   std::chrono::seconds(30)))
        << rows("classroom_devices_two_mobiles.png") << " rows";

    m_loop.Invoke([&] { m_devices.back()->Disconnect(); });
    EXPECT_TRUE(yoreltest::WaitFor([&] { return rows("classroom_devices_one_mobile.png") == 1; },
                                   std::chrono::seconds(30)))
        << rows("classroom_devices_one_mobile.png") << " rows after a logout";
}

// Where the suite's orange (the phones' screens, the teacher's cap) shows in
// the screenshot's rectangle: the runs of columns (or, `downwards`, of rows)
// holding it, each run's first and last coordinate.
std::vector<std::pair<int, int>> OrangeRuns(const char* name, int left, int top, int width, int height,
                                            bool downwards = false)
{
    std::vector<std::pair<int, int>> runs;
    if (!traytest::KeepScreenshot(name))
        return runs;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file((std::string(TRAY_SCREENSHOTS) + "/" + name).c_str(), nullptr);
    if (picture == nullptr)
        return runs;
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    const auto orange = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= gdk_pixbuf_get_width(picture) || y >= gdk_pixbuf_get_height(picture))
            return false;
        const guchar* p = pixels + y * stride + x * channels;
        return p[0] > 200 && p[1] > 120 && p[1] < 200 && p[2] < 100;
    };
    const int along = downwards ? height : width;
    const int across = downwards ? width : height;
    bool in = false;
    for (int i = 0; i < along; ++i)
    {
        bool found = false;
        for (int j = 0; j < across && !found; ++j)
            found = downwards ? orange(left + j, top + i) : orange(left + i, top + j);
        const int at = (downwards ? top : left) + i;
        if (found && !in)
            runs.push_back({at, at});
        if (found)
            runs.back().second = at;
        in = found;
    }
    g_object_unref(picture);
    return runs;
}

// The teacher's code as the Mobile devices page shows it for a scan (the
// address, the port, the code and "t" for a teacher); empty when the page
// shows none.
std::string TeacherCodeOnThePage()
{
    std::string code;
    yoreltest::WaitFor(
        [&] {
            if (!traytest::KeepScreenshot("teacher_code_page.png"))
                return false;
            code = servicetest::CommandOutput("zbarimg --quiet --raw '" + std::string(TRAY_SCREENSHOTS) +
                                              "/teacher_code_page.png' 2>/dev/null");
            return code.rfind("yorel://", 0) == 0;
        },
        std::chrono::seconds(30));
    std::smatch parts;
    return std::regex_match(code, parts, std::regex("yorel://[0-9.]+:[0-9]+:([0-9A-Za-z]+):t\n?")) ? parts[1].str()
                                                                                                  : std::string();
}

// The hand-off popup as a teacher meets it: the teacher's device and two
// students' are logged in; the teacher device's hand-off command shows the
// popup, a click on a student's picture gives that device the board; the
// tablet page lists the three, the teacher's role fixed, and its Help opens
// its topic.
TEST_F(ClassroomInTheTray, TheTeacherDevicesHandOffShowsThePopupAndAClickGivesAStudentTheBoard)
{
    int x = 0, y = 0;
    const std::string page = ShowSettings("WINDOW_CLASS_CONNECTION", &x, &y);
    ASSERT_FALSE(page.empty());
    const std::string teacherCode = TeacherCodeOnThePage();
    ASSERT_FALSE(teacherCode.empty()) << "no teacher code on the Mobile devices page";
    // Cancel closes the window again.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + page + " 554 437 click 1").c_str()), 0);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Settings").empty(); }, std::chrono::seconds(30)));

    auto teacher = LogIn("Teacher's tablet", teacherCode, true, 7);
    ASSERT_TRUE(teacher);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Authenticated("teacher") == 1; }, std::chrono::seconds(60)))
        << Told();
    // Each student picks his name from the class list.
    for (size_t i = 0; i < 2; ++i)
    {
        auto device = LogIn(i == 0 ? "Ann's tablet" : "Ben's tablet", m_classCode, false, 7);
        ASSERT_TRUE(device);
        clienttest::Reports& reports = *m_reports.back();
        ASSERT_TRUE(reports.WaitCount(3)) << "the class list";
        ASSERT_TRUE(m_loop.Invoke([&] {
            YMPClassroomPtr classroom;
            std::vector<YMPStudentPtr> students;
            if (!device->GetClassroom(classroom) || !classroom)
                return false;
            classroom->GetStudents(students);
            for (const YMPStudentPtr& each : students)
                if (each->SelectWithID(m_students[i]))
                    return true;
            return false;
        }));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return reports.Lines().back() == "event 1 512"; },
                                       std::chrono::seconds(60)));
    }
    const auto tabletOf = [&](const boost::shared_ptr<YMPManagementServiceImpl>& device) {
        boost::shared_ptr<YMPTabletService> tablet;
        yoreltest::WaitFor([&] { return m_loop.Invoke([&] { return device->GetTabletService(tablet) && tablet; }); },
                           std::chrono::seconds(60));
        return tablet;
    };
    const auto modeOf = [&](const boost::shared_ptr<YMPTabletService>& tablet) {
        return m_loop.Invoke([&] {
            int mode = -1;
            bool keyboard = false;
            tablet->GetInteractiveState(mode, keyboard);
            return mode;
        });
    };
    boost::shared_ptr<YMPTabletService> teacherPad = tabletOf(teacher);
    ASSERT_TRUE(teacherPad);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return modeOf(teacherPad) == YMP_MODE_DESKTOP_CONTROL; },
                                   std::chrono::seconds(60)))
        << "the teacher's device has the desktop";
    std::vector<boost::shared_ptr<YMPTabletService>> pads = {tabletOf(m_devices[1]), tabletOf(m_devices[2])};
    ASSERT_TRUE(pads[0] && pads[1]);

    // The hand-off command of the teacher's device: the popup, centred.
    m_loop.Invoke([&] { teacherPad->SendCommand(15); });
    std::string popup;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !(popup = VisibleWindow("Tablets")).empty(); },
                                   std::chrono::seconds(60)))
        << "the hand-off popup shows";
    int px = 0, py = 0, pw = 0, ph = 0;
    std::sscanf(servicetest::CommandOutput("xdotool getwindowgeometry --shell " + popup).c_str(),
                "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &px, &py, &pw, &ph);
    EXPECT_NEAR(px + pw / 2, 512, 2);
    EXPECT_NEAR(py + ph / 2, 384, 2);
    // The three mobile pictures: the phones' orange screens, in one row
    // below the header, left to right the teacher, Ann and Ben.
    std::vector<std::pair<int, int>> phones;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            phones = OrangeRuns("handoff_three_mobiles.png", px, py + ph / 2, pw, 1);
            return phones.size() == 3;
        },
        std::chrono::seconds(30)))
        << phones.size() << " mobile pictures";
    // Ann's picture, clicked: her device has the board, the popup hides.
    const int annX = (phones[1].first + phones[1].second) / 2;
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(annX) + " " + std::to_string(py + ph / 2) +
                           " click 1")
                              .c_str()),
              0);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Tablets").empty(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return modeOf(pads[0]) == YMP_MODE_DESKTOP_CONTROL; },
                                   std::chrono::seconds(30)))
        << "Ann's device has the board";
    EXPECT_NE(modeOf(pads[1]), YMP_MODE_DESKTOP_CONTROL);

    // The tablet page lists the three, one the teacher; Ann's row, chosen
    // and right-clicked, takes the teacher item: she is the teacher, the
    // teacher's device a student's.
    const std::string settings = ShowSettings("TEXT_SLATE2_INTRO", &x, &y);
    ASSERT_FALSE(settings.empty());
    // The rows' names in the Tablet column; the teacher's cap in the Role
    // column's pictures.
    const auto names = [&](const char* shot) { return TextLines(std::string(TRAY_SCREENSHOTS) + "/" + shot, x + 334, y + 92, 200, 220); };
    const auto caps = [&](const char* shot) { return OrangeRuns(shot, x + 214, y + 92, 20, 220, true); };
    std::vector<std::pair<int, int>> teacherAt;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            teacherAt = caps("tablet_page_three_mobiles.png");
            return names("tablet_page_three_mobiles.png") == 3 && teacherAt.size() == 1;
        },
        std::chrono::seconds(30)))
        << names("tablet_page_three_mobiles.png") << " rows, " << teacherAt.size() << " teachers";
    ASSERT_EQ(teacherAt.size(), 1u);
    // A mobile teacher keeps the role it joined with: Ann's row, chosen and
    // right-clicked, offers the roles greyed, and the teacher stays.
    const int annRow = (teacherAt[0].first + teacherAt[0].second) / 2 + 28; // rows 28 pixels apart
    ASSERT_EQ(std::system(("xdotool mousemove 520 " + std::to_string(annRow) + " click 1 sleep 0.3 click 3").c_str()), 0);
    ASSERT_TRUE(m_area.Dismiss()) << "the row's role menu";
    std::vector<std::pair<int, int>> after;
    EXPECT_TRUE(yoreltest::WaitFor([&] { return (after = caps("tablet_page_after_menu.png")) == teacherAt; },
                                   std::chrono::seconds(30)))
        << after.size() << " teachers";

    // Help, bottom left: the page's own topic.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + settings + " 50 437 click 1").c_str()), 0);
    EXPECT_EQ(m_opener.Opened(), "file://" + m_installation.Dir() +
                                     "/help/YorelHelp/Default_CSH.htm#Customizing/Tablet%20Devices%20Settings.htm\n");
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
