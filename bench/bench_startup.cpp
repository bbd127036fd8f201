// Time from exec to the start event of a program with no plug-ins (the
// start-up test program in a copy of the staged tree): cold, with a HOME the
// suite has never seen (per-user folder, pipe and log made on the way), and
// warm, with the same HOME again. The reference is exec of /bin/true to its
// end, measured in the same run; "vs_exec" is the ratio to it. A "-silent"
// run, which starts no services, shows the start without what the services'
// start costs (the bus client waits for a host that is not there); a warm
// run beside a running system program shows the start with a host.
//
// The system program: exec of yorel-tray to its bus port file being written,
// cold and warm; "vs_silent" is the ratio to the start-up test program's
// "-silent" start in the same state.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchXServer.h"
#include "StartupProbe.h"

namespace
{
namespace fs = std::filesystem;

std::string g_program;
std::string g_tray;
fs::path g_scratch;
double g_referenceSeconds = 0;
int g_homes = 0;
// Mean seconds of the start-up test program's runs, by name, for the
// benchmarks that compare against them.
std::map<std::string, double> g_means;

// One launch: seconds from exec to the start line; the program is then
// ended with SIGUSR1 outside the measurement.
double LaunchOnce(const std::string& home, benchmark::State& state, bool silent = false)
{
    const auto begin = std::chrono::steady_clock::now();
    std::vector<std::string> arguments{"lesson.ink"};
    if (silent)
        arguments.push_back("-silent");
    startupprobe::Process program(g_program, arguments, startupprobe::WithHome(home));
    if (!program.WaitForLine("start\tf:lesson.ink", std::chrono::seconds(60)))
    {
        state.SkipWithError(("no start event: " + program.Errors()).c_str());
        return 0;
    }
    const auto end = std::chrono::steady_clock::now();
    program.Signal(SIGUSR1);
    int status = 0;
    program.WaitForExit(&status, std::chrono::seconds(60));
    return std::chrono::duration<double>(end - begin).count();
}

void SetRatio(benchmark::State& state, double total)
{
    if (g_referenceSeconds > 0 && state.iterations() > 0)
        state.counters["vs_exec"] = total / static_cast<double>(state.iterations()) / g_referenceSeconds;
}

void BM_ReferenceExecTrue(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state)
    {
        const auto begin = std::chrono::steady_clock::now();
        startupprobe::Process program("/bin/true", {}, {});
        int status = 0;
        program.WaitForExit(&status);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_referenceSeconds = total / static_cast<double>(state.iterations());
}

double Mean(benchmark::State& state, double total)
{
    return state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0;
}

void SetRatio(benchmark::State& state, const char* counter, double total, const std::string& reference)
{
    const auto found = g_means.find(reference);
    if (found != g_means.end() && found->second > 0 && state.iterations() > 0)
        state.counters[counter] = Mean(state, total) / found->second;
}

void BM_ExecToStartCold(benchmark::State& state, bool silent)
{
    double total = 0;
    for (auto _ : state)
    {
        const double seconds = LaunchOnce((g_scratch / ("cold" + std::to_string(++g_homes))).string(), state, silent);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    SetRatio(state, total);
    g_means[silent ? "cold_silent" : "cold"] = Mean(state, total);
}

void BM_ExecToStartWarm(benchmark::State& state, bool silent)
{
    const std::string home = (g_scratch / "warm").string();
    LaunchOnce(home, state, silent);
    double total = 0;
    for (auto _ : state)
    {
        const double seconds = LaunchOnce(home, state, silent);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    SetRatio(state, total);
    g_means[silent ? "warm_silent" : "warm"] = Mean(state, total);
}

// The system program's bus port file holds port and secret once written.
bool PortFileWritten(const std::string& home)
{
    struct stat status = {};
    return ::stat((home + "/.yorel/msgbus-lock").c_str(), &status) == 0 && status.st_size >= 20;
}

// One start of the system program in `home`: seconds from exec to its port
// file being written, or -1. The program runs on while `running` lives.
double StartTray(const std::string& home, benchmark::State& state, std::unique_ptr<startupprobe::Process>* running)
{
    const auto begin = std::chrono::steady_clock::now();
    auto tray = std::make_unique<startupprobe::Process>(g_tray, std::vector<std::string>{},
                                                        startupprobe::WithHome(home));
    const auto deadline = begin + std::chrono::seconds(60);
    while (!PortFileWritten(home))
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            state.SkipWithError(("the system program wrote no port file: " + tray->Errors()).c_str());
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    *running = std::move(tray);
    return seconds;
}

// Ends a system program with SIGUSR1 and waits until its port file is gone.
void EndTray(std::unique_ptr<startupprobe::Process>& tray, benchmark::State& state)
{
    if (tray == nullptr)
        return;
    tray->Signal(SIGUSR1);
    int status = 0;
    if (!tray->WaitForExit(&status, std::chrono::seconds(60)))
        state.SkipWithError("the system program did not end");
    tray.reset();
}

void BM_TrayExecToPortFile(benchmark::State& state, bool warm)
{
    const std::string warmHome = (g_scratch / "tray-warm").string();
    std::unique_ptr<startupprobe::Process> tray;
    if (warm)
    {
        StartTray(warmHome, state, &tray);
        EndTray(tray, state);
    }
    double total = 0;
    for (auto _ : state)
    {
        const std::string home = warm ? warmHome : (g_scratch / ("tray-cold" + std::to_string(++g_homes))).string();
        const double seconds = StartTray(home, state, &tray);
        if (seconds < 0)
            break;
        EndTray(tray, state);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    SetRatio(state, "vs_silent", total, warm ? "warm_silent" : "cold_silent");
}

// The start-up test program's normal start while a system program hosts
// the bus, against the same start without a host.
void BM_ExecToStartWarmWithHost(benchmark::State& state)
{
    const std::string home = (g_scratch / "hosted").string();
    std::unique_ptr<startupprobe::Process> tray;
    if (StartTray(home, state, &tray) < 0)
        return;
    LaunchOnce(home, state);
    double total = 0;
    for (auto _ : state)
    {
        const double seconds = LaunchOnce(home, state);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    SetRatio(state, total);
    SetRatio(state, "vs_no_host", total, "warm");
    EndTray(tray, state);
}

BENCHMARK(BM_ReferenceExecTrue)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExecToStartCold, services, false)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExecToStartCold, silent, true)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExecToStartWarm, services, false)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExecToStartWarm, silent, true)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecToStartWarmWithHost)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrayExecToPortFile, cold, false)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrayExecToPortFile, warm, true)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char scratch[] = "/tmp/yorel-bench-startup-XXXXXX";
    if (::mkdtemp(scratch) == nullptr)
        return 1;
    g_scratch = scratch;
    const std::string tree = (g_scratch / "tree").string();
    startupprobe::MakeTree(YOREL_STAGE_DIR, YSP_PROBE, tree, true);
    g_program = tree + "/" + fs::path(YSP_PROBE).filename().string();
    g_tray = tree + "/yorel-tray";
    ::setenv("YOREL_LOG_NAME", ("yorelLogBench-" + std::to_string(::getpid())).c_str(), 1);
    const pid_t xserver = benchxserver::Start("1024x768x24");
    std::printf("display: %s\n", std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "none");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    benchxserver::Stop(xserver);
    fs::remove_all(g_scratch);
    return 0;
}
