// The keyboard tool's tick: one scan of the process table for the four
// keyboards with 500 processes running, beside a plain readdir of /proc
// that reads each command line once (goal: ratio <= 1.5).
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "YSAKeyboardPrograms.h"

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
} // namespace

BENCHMARK(BM_KeyboardScanBesideReaddir)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_MAIN();
