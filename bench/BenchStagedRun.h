// The main of a benchmark that runs the staged suite's programs: a HOME of
// its own (removed at the end), the test installation's stage and an X
// server of the screen given, then `run` between benchmark's set-up and
// shut-down. And the system program of a test installation, started and
// shut down.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchXServer.h"
#include "ProcessPeer.h"

namespace benchstaged
{
template <class Run> int Main(int& argc, char** argv, const char* stage, const char* screen, Run run)
{
    char home[] = "/tmp/yorel-bench-home-XXXXXX";
    if (::mkdtemp(home) == nullptr)
        return 1;
    ::setenv("HOME", home, 1);
    // The test installation links the programs and plug-ins staged here.
    ::setenv("YOREL_STAGE", stage, 1);
    const pid_t server = benchxserver::Start(screen);
    benchmark::Initialize(&argc, argv);
    run();
    benchmark::Shutdown();
    if (server > 0)
        benchxserver::Stop(server);
    std::system((std::string("rm -rf ") + home).c_str());
    return 0;
}

// The system program of the installation in `dir`.
inline std::unique_ptr<yoreltest::ProcessPeer> StartSystemProgram(const std::string& dir)
{
    return std::unique_ptr<yoreltest::ProcessPeer>(new yoreltest::ProcessPeer((dir + "/yorel-tray").c_str(), {}));
}

// Shuts the system program down as a second start of it with the command
// asks, and waits for both to end; nothing when none runs.
inline void StopSystemProgram(const std::string& dir, std::unique_ptr<yoreltest::ProcessPeer>& tray)
{
    if (!tray)
        return;
    yoreltest::ProcessPeer shutdown((dir + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
    shutdown.WaitExit(std::chrono::seconds(60));
    tray->WaitExit(std::chrono::seconds(60));
    tray.reset();
}
} // namespace benchstaged
