// The multimedia plug-in's player proxy against the hand-off it rests on, in
// the same run: 10,000 GetState calls from a worker thread, each carried to
// the GTK main loop and answered by an open real player there, against bare
// YOSSystem::RunOnMainThread hand-offs of an empty function with their wait.
// Samples are taken in turns on one worker while this thread serves the
// main loop. Goal: the proxy's median at most 1.5 times the hand-off's (one
// hand-off per call).
#include <benchmark/benchmark.h>

#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "BenchRanges.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YMSMultimediaModule.h"
#include "YOSCore.h"
#include "YOSMainLoop.h"
#include "player/YMSMultimediaPlayerImpl.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Samples per side in one pass. The worker makes one bare hand-off and one proxy call for each, so
// a pass is 20,000 timed calls.
constexpr int kCalls = 10000;
// A factor, not a time: with a hand-off median of 20 microseconds, the proxy's may reach 30.
constexpr double kGoal = 1.5;

// Open on anything; answers its state at once.
class BenchRealPlayer final : public YDKCounted<YMSMultimediaPlayer>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YMSMultimediaPlayer>(this, id, out);
    }
    YOSBOOL GetSize(float* w, float* h) override
    {
        *w = *h = 0;
        return 1;
    }
    YOSBOOL SetSize(float, float) override { return 1; }
    uint32_t Open(YMSMultimediaClip*, const wchar_t*) override { return YMS_OPEN_OK; }
    YOSBOOL Play() override { return 1; }
    YOSBOOL Pause() override { return 1; }
    YOSBOOL Stop() override { return 1; }
    // The worker compares each proxied answer with this constant, so it must stay the value tested
    // there. No work is done here, which leaves the carrying of the call as the cost measured.
    uint32_t GetState() override { return YMS_PLAYER_PLAYING; }
    YOSBOOL Draw(YGSGraphics*) override { return 1; }
    void OnMouseMove(uint32_t, float, float) override {}
    void OnMouseDown(uint32_t, float, float) override {}
    void OnMouseUp(uint32_t, float, float) override {}
    void OnDoubleClick(uint32_t, float, float) override {}
    void OnCharacter(uint32_t) override {}
    void SetFocus(YOSBOOL) override {}
    YOSBOOL SetProperty(const wchar_t*, const wchar_t*) override { return 1; }
    YOSBOOL GetProperty(const wchar_t*, YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
};

// Ignores what it is asked for and hands out a fresh bench player, so no media backend takes part
// in the run.
uint32_t BenchMaker(uint32_t, bool, bool, YMSMultimediaPlayerImpl*, YMSMultimediaPlayer** out)
{
    *out = new BenchRealPlayer();
    return YMS_OPEN_OK;
}

class BenchClip final : public YDKCounted<YMSMultimediaClip>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YMSMultimediaClip, YOSObject>(this, id, out);
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = nullptr;
        return 0;
    }
    // Identity only: 0 for the same object, 1 for any other, with no ordering between clips.
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"wav", out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(L"/tmp/bench.wav", out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = nullptr;
        return 2;
    }
};

YOSBOOL BenchEmptyCall(void*)
{
    return 1;
}

// Keeps the fraction: 1,500 ns comes out as 1.5.
double Micros(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

void BM_ProxyCallFromWorker(benchmark::State& state)
{
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/yorel-bench-media-XXXXXX";
    const fs::path scratch = ::mkdtemp(pattern);
    // A link, so the cleanup at the end removes only the link and leaves the staged resources
    // alone.
    fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "resources", scratch / "resources");
    fs::create_directories(scratch / "home");
    ::setenv("HOME", (scratch / "home").c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", scratch.c_str(), 1);
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    // Set before the player is created and opened below, and taken back only after the module has
    // been shut down and released.
    YMSSetRealPlayerMaker(&BenchMaker);
    YMSMultimediaModule* module = new YMSMultimediaModule(root);
    std::vector<double> ours, reference;
    if (!module->Initialize())
        state.SkipWithError("the multimedia module did not start");
    else
    {
        YDKPtr<YMSMultimediaFactory> factory;
        root->GetInterface(IID_YMSMultimediaFactory, factory.Receive());
        YDKPtr<YMSMultimediaPlayer> player;
        factory->CreatePlayer(&player);
        YDKPtr<YMSMultimediaClip> clip;
        clip.Attach(new BenchClip());
        player->Open(clip, nullptr);
        YOSSetMainLoopRunning(true);
        // Counted on the worker and read here after the join.
        std::atomic<int> wrong{0};
        for (auto _ : state)
        {
            // Each pass starts afresh, so the medians at the end come from the last pass only.
            ours.clear();
            reference.clear();
            std::atomic<bool> done{false};
            std::thread worker([&] {
                // The two kinds alternate call by call, so a drift in the machine's load falls on
                // both sides alike.
                for (int i = 0; i < kCalls; ++i)
                {
                    auto begin = Clock::now();
                    g_oSystem->RunOnMainThread(&BenchEmptyCall, nullptr);
                    reference.push_back(Micros(begin, Clock::now()));
                    begin = Clock::now();
                    if (player->GetState() != YMS_PLAYER_PLAYING)
                        ++wrong;
                    ours.push_back(Micros(begin, Clock::now()));
                }
                // Set before the wake-up: in the other order, the main thread could wake, still
                // see false and block again with nothing left to wake it.
                done = true;
                g_main_context_wakeup(nullptr);
            });
            // This thread has to keep iterating while the worker runs, since the hand-offs are
            // carried out here. Joining straight away would leave both threads waiting for each
            // other. TRUE lets it sleep between calls instead of spinning.
            while (!done)
                g_main_context_iteration(nullptr, TRUE);
            worker.join();
        }
        YOSSetMainLoopRunning(false);
        // Player and factory go before the module that made them is shut down; the clip follows at
        // the end of this block, still ahead of Shutdown.
        player.Release();
        factory.Release();
        if (wrong != 0)
            state.SkipWithError("a forwarded call gave the wrong answer");
    }
    module->Shutdown();
    module->Release();
    YMSSetRealPlayerMaker(nullptr);
    root->Release();
    core->Release();
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, so a failed cleanup does not
    // cost the results.
    fs::remove_all(scratch, ignored);

    benchranges::PutMedians(state, ours, reference, kGoal);
}
BENCHMARK(BM_ProxyCallFromWorker)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
