// The logger's cost per record against plain formatting of the same text,
// and the cost of a call that writes nothing against an empty virtual call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "YOSDebugImpl.h"

namespace
{
YOSDebugImpl* g_pLogger = nullptr;

void BM_LogRecord(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
        g_pLogger->LogFormat("bench_logger.cpp", 1, "BM_LogRecord", 0, YOS_LOG_FLAG_SHARED, 0, nullptr,
                             L"record %d", ++value);
    state.SetItemsProcessed(state.iterations());
}

// Reference: formatting the same text into a stack buffer, nothing else.
void BM_ReferenceFormatOnly(benchmark::State& state)
{
    int value = 0;
    wchar_t buffer[1024];
    for (auto _ : state)
    {
        std::swprintf(buffer, 1024, L"record %d", ++value);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LogWithoutSharedFlag(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(g_pLogger->LogFormat("bench_logger.cpp", 1, "BM_LogWithoutSharedFlag", 0, 0, 0,
                                                      nullptr, L"record %d", ++value));
}

// Reference: a virtual call that does nothing, through the same interface.
class EmptyLogger final : public YOSDebug
{
public:
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL LogFormat(const char*, int32_t, const char*, int32_t, uint32_t, uint32_t, const void*, const wchar_t*,
                      ...) override
    {
        return 1;
    }
    YOSBOOL Log(const char*, int32_t, const char*, int32_t, uint32_t, uint32_t, const void*, const char*) override
    {
        return 1;
    }
};

void BM_ReferenceEmptyVirtualCall(benchmark::State& state)
{
    EmptyLogger empty;
    YOSDebug* logger = &empty;
    benchmark::DoNotOptimize(logger);
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            logger->LogFormat("bench_logger.cpp", 1, "BM_ReferenceEmptyVirtualCall", 0, 0, 0, nullptr, L"record %d",
                              ++value));
}
} // namespace

BENCHMARK(BM_LogRecord)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ReferenceFormatOnly)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LogWithoutSharedFlag);
BENCHMARK(BM_ReferenceEmptyVirtualCall);

int main(int argc, char** argv)
{
    // A ring of this run's own, never the user's.
    if (std::getenv("YOREL_LOG_NAME") == nullptr)
        ::setenv("YOREL_LOG_NAME", ("yorelLogBench-" + std::to_string(::getpid())).c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_pLogger = new YOSDebugImpl();
    if (!g_pLogger->IsOpen())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_pLogger;
    return 0;
}
