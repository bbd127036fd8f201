// The benchmarks of a run on an X server of their own, inside the window
// system's test environment with the services given.
#pragma once

#include <cstdio>
#include <utility>

#include <benchmark/benchmark.h>

#include "BenchXServer.h"
#include "WindowTestSupport.h"

namespace benchdisplay
{
// `loaded` says whether what the benchmarks need came up; when not,
// `missing` is printed and none runs.
template <class Loaded>
int RunOnOwnDisplay(int& argc, char** argv, yoreltest::WindowSystemServices services, Loaded loaded,
                    const char* missing)
{
    const pid_t server = benchxserver::Start("1024x768x24");
    benchmark::Initialize(&argc, argv);
    {
        yoreltest::WindowSystemEnvironment environment(true, "en_US.UTF-8", std::move(services));
        environment.SetUp();
        if (!loaded())
            std::fprintf(stderr, "%s\n", missing);
        else
            benchmark::RunSpecifiedBenchmarks();
        environment.TearDown();
    }
    benchmark::Shutdown();
    if (server > 0)
        benchxserver::Stop(server);
    return 0;
}
} // namespace benchdisplay
