// The keyboard tool's tick: one scan of the process table for the four
// keyboards with 500 processes running, beside a plain readdir of /proc
// that reads each command line once (goal: ratio <= 1.5). And the writing
// pad's typing: the window system's TypeText of 200 characters into a
// focused GTK entry, beside `xdotool type` of the same text without delays
// (goal: ratio <= 1).
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchWindowSystem.h"
#include "YSAKeyboardPrograms.h"

// Last: its X headers' macros clash with the names above.
#include <gdk/gdkx.h>

namespace
{
constexpr int kProcesses = 500;

// Children that wait, as the processes of a busy desktop do.
class Sleepers
{
public:
    Sleepers()
    {
        for (int i = 0; i < kProcesses; ++i)
        {
            const pid_t pid = ::fork();
            if (pid == 0)
            {
                ::pause();
                ::_exit(0);
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~Sleepers()
    {
        for (pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> m_pids;
};

bool ReadEachCommandLine()
{
    DIR* folder = ::opendir("/proc");
    if (folder == nullptr)
        return false;
    size_t bytes = 0;
    std::string line;
    while (struct dirent* entry = ::readdir(folder))
    {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        line.clear();
        if (ReadProcFile(std::string("/proc/") + entry->d_name + "/cmdline", line))
            bytes += line.size();
    }
    ::closedir(folder);
    benchmark::DoNotOptimize(bytes);
    return true;
}

void BM_KeyboardScanBesideReaddir(benchmark::State& state)
{
    Sleepers sleepers;
    const YSAProcessTable table;
    RunRatio(
        state,
        [&] {
            benchmark::DoNotOptimize(table.FindKeyboard(nullptr));
            return true;
        },
        ReadEachCommandLine);
}

// 200 letters, digits and blanks: what a recognized sentence holds.
std::string TwoHundred()
{
    std::string text;
    const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "42"};
    for (int i = 0; text.size() < 200; ++i)
        text += std::string(words[i % 10]) + " ";
    text.resize(199);
    return text + ".";
}

// From the call on a worker to the whole text in the entry, this thread
// running GTK meanwhile; 0 when the text did not arrive whole.
double TypedInto(GtkWidget* entry, const std::string& expected, const std::function<bool()>& type)
{
    gtk_entry_set_text(GTK_ENTRY(entry), "");
    std::atomic<bool> done{false};
    bool typed = false;
    const auto begin = benchwindows::Clock::now();
    std::thread worker([&] {
        typed = type();
        done = true;
        g_main_context_wakeup(nullptr);
    });
    benchwindows::WaitFor([&] { return done.load() && expected == gtk_entry_get_text(GTK_ENTRY(entry)); });
    const auto end = benchwindows::Clock::now();
    worker.join();
    return typed && expected == gtk_entry_get_text(GTK_ENTRY(entry)) ? benchwindows::Micros(begin, end) : 0;
}

void BM_TypeTextBesideXdotool(benchmark::State& state)
{
    benchwindows::System();
    if (g_oWindowSystem.IsNull())
    {
        state.SkipWithError("no window system");
        return;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), entry);
    gtk_widget_set_size_request(window, 1000, 40);
    gtk_widget_show_all(window);
    benchwindows::WaitFor([&] { return gtk_widget_get_mapped(window) != FALSE; });
    // No window manager: the bench hands the X focus over itself.
    XSetInputFocus(GDK_WINDOW_XDISPLAY(gtk_widget_get_window(window)), GDK_WINDOW_XID(gtk_widget_get_window(window)),
                   RevertToParent, CurrentTime);
    gtk_widget_grab_focus(entry);
    benchwindows::WaitFor([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window)) != FALSE; });
    const std::string text = TwoHundred();
    const std::wstring wide(text.begin(), text.end());
    const std::string command = "xdotool type --delay 0 '" + text + "'";
    benchwindows::Samples samples;
    for (auto _ : state)
    {
        const double reference = TypedInto(entry, text, [&] { return std::system(command.c_str()) == 0; });
        const double ours = TypedInto(entry, text, [&] { return g_oWindowSystem->TypeText(wide.c_str(), 0) != 0; });
        if (reference == 0 || ours == 0)
        {
            state.SkipWithError("the text did not arrive whole");
            break;
        }
        samples.reference.push_back(reference);
        samples.ours.push_back(ours);
    }
    if (!samples.ours.empty())
        benchwindows::Report(state, samples);
    gtk_widget_destroy(window);
}
} // namespace

BENCHMARK(BM_KeyboardScanBesideReaddir)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_TypeTextBesideXdotool)->Iterations(20)->UseRealTime();

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
