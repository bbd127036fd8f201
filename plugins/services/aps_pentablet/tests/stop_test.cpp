// Stopping the tablets from a service thread while their readers queue
// keys at full speed for the main loop: the stop runs on the main loop and
// waits for the readers, which never wait for it.
#include <atomic>
#include <chrono>
#include <thread>

#include "TabletCoreTest.h"
#include "YOSMainLoop.h"

namespace
{
// Counts what reaches it; keys come on the main loop.
class CountingOutput final : public YSATabletOutput
{
public:
    explicit CountingOutput(std::atomic<size_t>* keys) : m_pKeys(keys) {}
    bool ReadScreen(YOSRECT* out) override
    {
        *out = {0, 0, 1920, 1080};
        return true;
    }
    void PointerDown(uint32_t, float, float) override {}
    void PointerMove(uint32_t, float, float) override {}
    void PointerUp(uint32_t, float, float) override {}
    void InjectKey(bool, uint8_t) override { m_pKeys->fetch_add(1); }

private:
    std::atomic<size_t>* const m_pKeys;
};

using TabletStop = tablettest::TabletCoreTest;

TEST_F(TabletStop, AThousandStopsAgainstReadersInjectingKeysEachEndWithinASecond)
{
    // Page up pressed and released over and over, by two tablets.
    const std::string keys = tablettest::TabletIds() + "\trepeat=0d 00 00 4b/0d 00 00 00";
    usb->PlugAll({{"004", keys}, {"005", keys}});
    const uint32_t type = g_oEventFactory->RegisterEventType(&YSA_EVENT_TYPE_TABLET);
    constexpr int kRounds = 1000;
    std::atomic<bool> done{false};
    std::atomic<int> slow{0};
    std::atomic<int> rounds{0};
    std::atomic<long long> longest{0};
    // This thread is the main loop's; the rounds run on a thread of their
    // own, as the core's service start and stop do.
    YOSSetMainLoopRunning(true);
    std::thread service([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            std::atomic<size_t> injected{0};
            YDKPtr<YSATabletManagerImpl> manager;
            manager.Attach(new YSATabletManagerImpl(type, std::make_unique<CountingOutput>(&injected),
                                                    YBS_HARDWARE_VENDOR_ID));
            // Both readers run and the main loop injects.
            const bool injecting = yoreltest::WaitFor([&] { return injected.load() >= 4; }, std::chrono::seconds(30));
            const auto stopping = std::chrono::steady_clock::now();
            manager.Release();
            const long long took = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - stopping)
                                       .count();
            longest = std::max(longest.load(), took);
            if (took >= 1000 || !injecting)
                ++slow;
            ++rounds;
        }
        done = true;
        g_main_context_wakeup(nullptr);
    });
    while (!done.load())
        g_main_context_iteration(nullptr, TRUE);
    service.join();
    // What the last round queued goes.
    while (g_main_context_iteration(nullptr, FALSE))
        ;
    YOSSetMainLoopRunning(false);
    EXPECT_EQ(rounds.load(), kRounds);
    EXPECT_EQ(slow.load(), 0) << "longest stop " << longest.load() << " ms";
    EXPECT_EQ(usb->Count("claim 001/004"), size_t(kRounds));
    EXPECT_EQ(usb->Count("close 001/005"), size_t(kRounds));
}
} // namespace
