// Starts of the staged suite's programs as a teacher's desktop makes them:
// an installation beside the staged one with a HOME of the run's own, each
// program in a process group of its own, its window found on the X server
// by its title; and the exec-to-shown-window time of a minimal GTK 2
// program (reference_gtk2_window) that the starts are judged against.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace benchstarts
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Windows come and go while they are looked at: a request about one that
// went is no failure.
inline int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

class Installation
{
public:
    // Links to the stage's programs and folders, and a global/ of its own,
    // so that registry files start fresh.
    Installation(const fs::path& tree, const std::string& home) : m_tree(tree), m_home(home)
    {
        fs::create_directories(m_tree / "global");
        fs::create_directories(m_home);
        for (const fs::directory_entry& entry : fs::directory_iterator(YOREL_STAGE_DIR))
            if (entry.path().filename() != "global")
                fs::create_symlink(entry.path(), m_tree / entry.path().filename());
    }

    const std::string& Home() const { return m_home; }

    // Runs a program (a path, or a name in the tree) in a process group of
    // its own, with the run's HOME and installation.
    pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments) const
    {
        // Made before the fork: the child only calls what is safe there.
        std::vector<std::string> environment{"HOME=" + m_home, "YOREL_APPLICATION_DIR=" + m_tree.string()};
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "HOME=", 5) != 0 && std::strncmp(*variable, "YOREL_APPLICATION_DIR=", 22) != 0)
                environment.push_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const std::string path = program.find('/') != std::string::npos ? program : (m_tree / program).string();
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }

    // The system program, once its bus takes connections; its pid, or -1.
    pid_t StartSystem(std::chrono::seconds limit = std::chrono::seconds(60)) const
    {
        const pid_t tray = Spawn("yorel-tray", {});
        struct stat status = {};
        const Clock::time_point deadline = Clock::now() + limit;
        while (!(::stat((m_home + "/.yorel/msgbus-lock").c_str(), &status) == 0 && status.st_size >= 20))
        {
            if (Clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return tray;
    }

private:
    fs::path m_tree;
    std::string m_home;
};

// Waits for the process to end; false when it had not within the limit.
inline bool Reap(pid_t pid, std::chrono::seconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Signals the process's group (0: only waits) and waits for the process;
// the group is killed when it does not end within the limit.
inline void EndGroup(pid_t pid, int signal, std::chrono::seconds limit)
{
    if (signal != 0)
        ::kill(-pid, signal);
    if (!Reap(pid, limit))
    {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// The display, once a server just started takes connections; null when it
// never does. Its X errors are ignored.
inline Display* OpenDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    for (int i = 0; i < 100 && display == nullptr; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display = XOpenDisplay(nullptr);
    }
    if (display != nullptr)
        XSetErrorHandler(IgnoreXError);
    return display;
}

// A top-level window that is viewable and whose title holds both texts
// (`exact`: whose title is the first).
inline Window ShownWindow(Display* display, const char* first, const char* second, bool exact = false)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr)
        {
            if (exact ? std::strcmp(name, first) == 0
                      : std::strstr(name, first) != nullptr && std::strstr(name, second) != nullptr)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Starts the program and waits for its window (as ShownWindow finds it);
// the seconds from exec to the shown window, or -1.
inline double TimeToWindow(const Installation& installation, Display* display, const std::string& program,
                           const std::vector<std::string>& arguments, const char* title, const char* second,
                           bool exact, pid_t* pid, Window* shown)
{
    const Clock::time_point begin = Clock::now();
    *pid = installation.Spawn(program, arguments);
    const Clock::time_point deadline = begin + std::chrono::seconds(120);
    *shown = 0;
    while (*shown == 0 && Clock::now() < deadline)
    {
        *shown = ShownWindow(display, title, second, exact);
        if (*shown == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return *shown != 0 ? seconds : -1;
}

// The minimal GTK 2 program's start, or -1; it is then ended.
inline double ReferenceOnce(const Installation& installation, Display* display)
{
    static const char kTitle[] = "reference - GTK 2";
    pid_t pid = 0;
    Window shown = 0;
    const double seconds =
        TimeToWindow(installation, display, REFERENCE_GTK2_WINDOW, {kTitle}, kTitle, " - ", false, &pid, &shown);
    EndGroup(pid, SIGTERM, std::chrono::seconds(20));
    return seconds;
}
} // namespace benchstarts
