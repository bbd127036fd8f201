// What the notebook's process tests share: shell output, windows found by
// title and their geometry, clicks into them, the Save As dialog and its
// list of formats, screen pixels, a HOME of each test's own, an X server of
// a given size, a classroom display with the suite installed, a one-page
// lesson and the staged notebook run on its own X server.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoggingOpener.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "XvfbProcess.h"
#include "YorelTestSupport.h"

namespace notebooktest
{
// The standard output of a shell command; empty when it failed.
inline std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        if (::pclose(pipe) != 0)
            return std::string();
    }
    return out;
}

// The visible windows whose title holds the text, in the server's order.
// This xdotool's search ends at its first X error, and any window that goes
// while the search walks the tree (a widget's child window, another
// program's window) is one: that search found nothing, so it is asked again.
inline std::vector<std::string> VisibleWindows(const std::string& title)
{
    std::vector<std::string> windows;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const std::string out = Output("xdotool search --onlyvisible --name '" + title + "' 2>&1; true");
        windows.clear();
        bool failed = false;
        for (size_t at = 0, end = 0; at < out.size(); at = end + 1)
        {
            end = out.find('\n', at);
            if (end == std::string::npos)
                end = out.size();
            const std::string line = out.substr(at, end - at);
            if (line.empty())
                continue;
            if (line.find_first_not_of("0123456789") != std::string::npos)
                failed = true;
            else
                windows.push_back(line);
        }
        if (!failed)
            return windows;
        ::usleep(50 * 1000);
    }
    ADD_FAILURE() << "xdotool search --name '" << title << "' failed for 20 s";
    return windows;
}

// The first visible window whose title holds the text, or empty.
inline std::string VisibleWindow(const std::string& title)
{
    const std::vector<std::string> windows = VisibleWindows(title);
    return windows.empty() ? std::string() : windows.front();
}

// The title of a window, without its line end.
inline std::string WindowTitle(const std::string& window)
{
    std::string title = Output("xdotool getwindowname " + window + " 2>/dev/null");
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
        title.pop_back();
    return title;
}

// Where a window is on the screen.
struct WindowBox
{
    int x = 0, y = 0, width = 0, height = 0;
};

inline WindowBox WindowGeometry(const std::string& window)
{
    WindowBox box;
    const std::string text = Output("xdotool getwindowgeometry --shell " + window);
    std::sscanf(text.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &box.x, &box.y, &box.width, &box.height);
    return box;
}

// Once the suite's toolbox shows, the notebook's window moves out from
// under it: waits until the window stands right of the toolbox, so that
// places on the page are read after the move. False when no toolbox showed
// or the window did not move in time.
inline bool WaitForPlaceBesideToolbox(const std::string& window)
{
    return yoreltest::WaitFor(
        [&] {
            const std::string toolbox = VisibleWindow("Toolbox");
            if (toolbox.empty())
                return false;
            const WindowBox tools = WindowGeometry(toolbox), notebook = WindowGeometry(window);
            return tools.width > 0 && notebook.x == tools.x + tools.width;
        },
        std::chrono::seconds(90));
}

// Ends the suite's toolbox (the tools program's own close word) and waits
// until the notebook's window has the whole screen of `width` x `height`
// back; false when it does not in time.
inline bool CloseToolboxForWholeScreen(const std::string& installation, const std::string& window, int width,
                                       int height)
{
    if (std::system(("'" + installation + "/yorel-tools' '<CLOSE>' >/dev/null 2>&1").c_str()) != 0)
        return false;
    return yoreltest::WaitFor(
        [&] {
            const WindowBox box = WindowGeometry(window);
            return VisibleWindow("Toolbox").empty() && box.x == 0 && box.y == 0 && box.width == width &&
                   box.height == height;
        },
        std::chrono::seconds(90));
}

// The box as ImageMagick's crop geometry.
inline std::string CropOf(const WindowBox& box)
{
    return std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x) + "+" +
           std::to_string(box.y);
}

// A click at a point of the window.
inline bool ClickIn(const std::string& window, int x, int y)
{
    return std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                        " sleep 0.2 click 1")
                           .c_str()) == 0;
}

// xdotool with the arguments; whether it ran well.
inline bool Xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

// Whether the window is still on the screen (mapped, not destroyed).
inline bool WindowShows(const std::string& window)
{
    return Output("xwininfo -id " + window + " 2>/dev/null").find("IsViewable") != std::string::npos;
}

// Ctrl+Q to the window until it has gone; false when it stays. Without a
// window manager the focus stays where the last window left it: nowhere once
// a dialog closed, or on a window that showed later. So the window is given
// the focus before each try, and a try whose keys went elsewhere is made again.
inline bool QuitWindow(const std::string& window)
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        if (!WindowShows(window))
            return true;
        std::system(("xdotool windowfocus --sync " + window + " mousemove --window " + window +
                     " 600 400 sleep 0.2 key ctrl+q 2>/dev/null")
                        .c_str());
        if (yoreltest::WaitFor([&] { return !WindowShows(window); }, std::chrono::seconds(20)))
            return true;
    }
    return false;
}

#ifdef NOTEBOOK_SCREENSHOTS
// A picture of the whole screen kept in the build's screenshots; its path.
inline std::string Screenshot(const std::string& name)
{
    ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
    const std::string shot = std::string(NOTEBOOK_SCREENSHOTS) + "/" + name;
    std::system(("import -window root " + shot + " 2>/dev/null").c_str());
    return shot;
}
#endif

// A choice in a drop-down of a dialog as a person makes it: a click opens
// its list over the entry shown, the keys move to the entry wanted.
inline bool ChooseInDialog(const WindowBox& dialog, int offsetY, const std::string& keys)
{
    return Xdotool("mousemove " + std::to_string(dialog.x + 280) + " " + std::to_string(dialog.y + offsetY) +
                   " sleep 0.2 click 1 sleep 0.6 " + keys + " sleep 0.2 key Return sleep 0.4");
}

// File, then the item at that height (window coordinates), in the main
// window, until a window titled as given shows; a click that came before the
// menu showed is tried again. That window, or empty after 90 s.
inline std::string OpenFileMenuItem(const std::string& main, int itemY, const std::string& title)
{
    std::string dialog;
    const std::string menu = "xdotool mousemove --window " + main + " 20 12 sleep 0.2 click 1 sleep 0.8 " +
                             "mousemove --window " + main + " 64 " + std::to_string(itemY) + " sleep 0.2 click 1";
    yoreltest::WaitFor(
        [&] {
            if (!(dialog = VisibleWindow(title)).empty())
                return true;
            std::system(menu.c_str());
            return yoreltest::WaitFor([&] { return !(dialog = VisibleWindow(title)).empty(); },
                                      std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    return dialog;
}

// File, then Save As: its dialog, or empty after 90 s.
inline std::string OpenSaveAs(const std::string& main)
{
    return OpenFileMenuItem(main, 100, "^Save$");
}

// A path pasted into the file dialog's focused name field, then Return:
// typed key by key, the field's completion of each folder races the keys
// under load.
inline bool EnterFileName(const std::string& file)
{
    return std::system(("printf '%s' '" + file + "' | xclip -loops 1 -selection clipboard").c_str()) == 0 &&
           std::system("xdotool sleep 0.3 key ctrl+a sleep 0.3 key ctrl+v sleep 0.5 key Return") == 0;
}

// The file dialog's location field (ctrl+l) takes the path.
inline bool EnterPathInDialog(const std::string& file)
{
    return std::system("xdotool sleep 1 key ctrl+l sleep 0.7") == 0 && EnterFileName(file);
}

// How often the part stands in the text.
inline size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The page count of a lesson file.
inline int LessonPages(const std::string& file)
{
    return static_cast<int>(Count(Output("unzip -p '" + file + "' document.xml"), "<PAGE "));
}

// Opens the Save As dialog's list of formats and keeps a screenshot of the
// screen with it (`scratch` holds the dialog before); false when the
// picture did not change. Escape closes the list again.
inline bool ShootFormatList(const std::string& dialog, const std::string& shot, const std::string& scratch)
{
    const WindowBox box = WindowGeometry(dialog);
    if (box.width <= 200 ||
        std::system(("import -window root -crop " + CropOf(box) + " " + scratch + " 2>/dev/null").c_str()) != 0 ||
        !ClickIn(dialog, box.width - 113, box.height - 72))
        return false;
    // The open list covers the buttons of the dialog: its picture changes.
    const bool changed = yoreltest::WaitFor(
        [&] {
            return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0 &&
                   Output("compare -metric AE -crop " + CropOf(box) + " " + scratch + " " + shot +
                          " null: 2>&1; true") != "0";
        },
        std::chrono::seconds(20));
    return std::system("xdotool key Escape") == 0 && changed;
}

// The box of the pixels of one colour in the picture (ImageMagick's trim
// of everything else), within the region given; empty when there are none.
inline WindowBox ColourBox(const std::string& picture, const std::string& colour, const WindowBox& region)
{
    WindowBox box;
    const std::string text = Output("convert " + picture + " -crop " + CropOf(region) +
                                    " +repage -fill black -fuzz 1% +opaque '" + colour +
                                    "' -format '%@' info: 2>/dev/null");
    if (std::sscanf(text.c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y) == 4)
    {
        box.x += region.x;
        box.y += region.y;
    }
    return box;
}

// Page units to the screen, learnt from an object of known page rectangle
// seen on the screen.
struct PageMap
{
    double scale = 0, x0 = 0, y0 = 0;
    PageMap(const WindowBox& seen, double left, double top, double right)
        : scale(seen.width / (right - left)), x0(seen.x - left * scale), y0(seen.y - top * scale)
    {
    }
    int X(double x) const { return static_cast<int>(x0 + x * scale + 0.5); }
    int Y(double y) const { return static_cast<int>(y0 + y * scale + 0.5); }
};

// An activity page's item as a lesson file keeps it: its habitat and its
// home place in page units.
struct ActivityItem
{
    std::string habitat;
    float home[4];
};

inline std::vector<uint8_t> Base64(const std::string& text)
{
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text)
    {
        const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = c != 0 ? std::strchr(table, c) : nullptr;
        if (at == nullptr)
            continue;
        bits = bits << 6 | uint32_t(at - table);
        if ((count += 6) >= 8)
            bytes.push_back(uint8_t(bits >> (count -= 8)));
    }
    return bytes;
}

// The items of the lesson's page: each object with a "HOME_LOCATION", its
// habitat from the metadata written before it.
inline std::vector<ActivityItem> ActivityItems(const std::string& page)
{
    std::vector<ActivityItem> items;
    const std::string key = "K=\"HOME_LOCATION\"";
    for (size_t at = page.find(key); at != std::string::npos; at = page.find(key, at + 1))
    {
        const size_t start = page.rfind("<OBJ ", at);
        const std::string before = page.substr(start, at - start);
        const size_t data = page.find("<D>", at), end = page.find("</D>", at);
        const std::vector<uint8_t> bytes = Base64(page.substr(data + 3, end - data - 3));
        if (bytes.size() != 16)
            continue;
        ActivityItem item;
        item.habitat = before.find("<S>land</S>") != std::string::npos    ? "land"
                       : before.find("<S>water</S>") != std::string::npos ? "water"
                                                                           : "";
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t word = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                                  uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
            std::memcpy(&item.home[i], &word, 4);
        }
        items.push_back(item);
    }
    return items;
}

#ifdef NOTEBOOK_SCREENSHOTS
// An activity item carried from its home to a page point as a teacher
// carries it: a click takes it, a slow drag brings it there. The picture
// of the drag goes to the shot.
inline bool DragActivityItem(const PageMap& map, const ActivityItem& item, double toX, double toY,
                             const std::string& shot)
{
    const int x = map.X((item.home[0] + item.home[2]) / 2), y = map.Y((item.home[1] + item.home[3]) / 2);
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    bool ok = Xdotool("mousemove " + at + " sleep 0.3 click 1 sleep 0.5") &&
              Xdotool("mousemove " + at + " sleep 0.3 mousedown 1");
    for (int step = 1; step <= 10; ++step)
        ok = ok && Xdotool("mousemove " + std::to_string(x + (map.X(toX) - x) * step / 10) + " " +
                           std::to_string(y + (map.Y(toY) - y) * step / 10) + " sleep 0.1");
    Screenshot(shot);
    return ok && Xdotool("sleep 0.3 mouseup 1 sleep 1");
}
#endif

// Ends the notebook and what it started when a case fails midway, so that
// nothing holds the test's output open.
struct EndOnFailure
{
    yoreltest::ProcessPeer& notebook;
    yoreltest::AdoptedPrograms& adopted;
    ~EndOnFailure()
    {
        if (!::testing::Test::HasFailure())
            return;
        notebook.Signal(SIGTERM);
        notebook.WaitExit(std::chrono::seconds(20));
        adopted.EndAll([](pid_t pid) { ::kill(pid, SIGKILL); });
    }
};

// The colour of a pixel of a picture file as 0xRRGGBB, or -1.
inline long PicturePixel(const std::string& picture, int x, int y)
{
    const std::string out = Output("convert " + picture + " -depth 8 -format '%[hex:p{" + std::to_string(x) + "," +
                                   std::to_string(y) + "}]' info: 2>/dev/null");
    return out.size() < 6 ? -1 : std::strtol(out.substr(0, 6).c_str(), nullptr, 16);
}

inline int Luma(long rgb)
{
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    return (299 * r + 587 * g + 114 * b) / 1000;
}

// The arguments of /bin/sh that run the start script on an installation
// with the files: the script starts the system program, then becomes the
// notebook. Neither writes to the caller's pipe, which the system program
// would hold past the notebook's end.
inline std::vector<std::string> RunSuiteArguments(const std::string& script, const std::string& installation,
                                                  const std::vector<std::string>& files)
{
    std::vector<std::string> arguments = {"-c", "exec /bin/sh \"$0\" \"$@\" >/dev/null", script, installation};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return arguments;
}

using yoreltest::ReplaceStagedPlugin;

// Each test runs with a HOME of its own beside the runner's.
class NotebookHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHome = std::getenv("HOME");
        m_home = m_savedHome + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(m_home.c_str(), 0700);
        ::setenv("HOME", m_home.c_str(), 1);
    }
    void TearDown() override { ::setenv("HOME", m_savedHome.c_str(), 1); }

    std::string m_savedHome;
    std::string m_home;
};

// An X server of the given screen size for this process and its children
// while the object lives; the server picks a free display itself.
class OwnXServer
{
public:
    OwnXServer(int width, int height)
    {
        const char* saved = std::getenv("DISPLAY");
        m_bHadDisplay = saved != nullptr;
        if (saved != nullptr)
            m_savedDisplay = saved;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const yoreltest::XvfbProcess server = yoreltest::StartXvfb({"-screen", "0", screen});
        m_pid = server.pid;
        if (server.display >= 0)
        {
            m_display = ":" + std::to_string(server.display);
            ::setenv("DISPLAY", m_display.c_str(), 1);
        }
    }
    ~OwnXServer()
    {
        yoreltest::StopXvfb(m_pid);
        if (m_bHadDisplay)
            ::setenv("DISPLAY", m_savedDisplay.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool Running() const { return !m_display.empty(); }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_savedDisplay;
    bool m_bHadDisplay = false;
};

// Each test on an X server of its own the size of a classroom display,
// with a logging opener first on PATH and a staged installation; the
// programs the suite started are ended after it.
class ClassroomDisplayTest : public NotebookHomeTest
{
protected:
    void SetUp() override
    {
        NotebookHomeTest::SetUp();
        m_display = std::make_unique<OwnXServer>(1366, 768);
        ASSERT_TRUE(m_display->Running());
        m_opener = std::make_unique<yoreltest::LoggingOpener>(m_home);
        m_adopted = std::make_unique<yoreltest::AdoptedPrograms>();
        m_installation = std::make_unique<yoreltest::TestInstallation>(yoreltest::SystemProgram::Staged);
    }
    void TearDown() override
    {
        m_installation.reset();
        if (m_adopted)
        {
            EXPECT_TRUE(m_adopted->EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
        }
        m_adopted.reset();
        m_opener.reset();
        m_display.reset();
        NotebookHomeTest::TearDown();
    }

    std::unique_ptr<OwnXServer> m_display;
    std::unique_ptr<yoreltest::LoggingOpener> m_opener;
    std::unique_ptr<yoreltest::AdoptedPrograms> m_adopted;
    std::unique_ptr<yoreltest::TestInstallation> m_installation;
};

// A lesson of one empty page of the given size.
inline void WriteOnePageLesson(const std::string& path, int width, int height)
{
    yoreltest::WriteZip(path, {{L"mimetype", "application/x-yorel-ink"},
                               {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                 "<INKDOC VERSION=\"1\" MIN_READER=\"1\" ID=\"1\" CURRENT_PAGE=\"0\" "
                                                 "PAD=\"0\"><PAGE FILE=\"pages/p0001.xml\"/></INKDOC>"},
                               {L"pages/p0001.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" W=\"" +
                                                        std::to_string(width) + "\" H=\"" + std::to_string(height) +
                                                        "\" COLOR=\"FFFFFFFF\" ACTIVE_LAYER=\"0\"><LAYER ID=\"3\">"
                                                        "</LAYER></PAGE>"}});
}

// The staged notebook of a test installation on the files, on an X server
// of the test's own the size of a classroom display, once its main window
// (found by the title given) shows: `use` drives it, with its process and
// that window. Then Ctrl+Q ends it; a failure on the way ends it and what
// it started.
inline void WithNotebook(const std::vector<std::string>& files, const std::string& title,
                         const std::function<void(yoreltest::ProcessPeer&, const std::string&)>& use)
{
    OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        yoreltest::ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), files);
        ASSERT_GT(notebook.Pid(), 0);
        std::string window;
        ASSERT_TRUE(
            yoreltest::WaitFor([&] { return !(window = VisibleWindow(title)).empty(); }, std::chrono::seconds(90)));
        EndOnFailure end{notebook, adopted};
        use(notebook, window);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(QuitWindow(window));
        EXPECT_EQ(0, notebook.WaitExit(std::chrono::seconds(30)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace notebooktest
