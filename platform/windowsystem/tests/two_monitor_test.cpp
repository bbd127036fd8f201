// Two monitors: the test starts an X server of its own and runs its checks
// in a child process of this program on it: first a 2048 x 768 screen that
// YOREL_MONITORS splits into two monitors of 1024 x 768, then the server's
// own layouts. The server is started and ended by its pid.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "DesktopTestSupport.h"
#include "OwnXServer.h"

namespace
{
using namespace yoreltest;

constexpr const char* kChildVariable = "YWS_TWO_MONITOR_CHILD";
// The child's answer when the server shows one monitor.
constexpr int kOneMonitor = 77;

bool SameRect(const YOSRECT& a, const YOSRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Runs this program's TwoMonitors checks on the display; answers the exit status.
int RunChild(int display, const char* monitors)
{
    return RunChildOnServer(display, "TwoMonitors.ChecksOnTheChildsServer",
                            {{kChildVariable, "1"}, {"YOREL_MONITORS", monitors != nullptr ? monitors : ""}});
}

TEST(TwoMonitors, FullScreenAndMonitorQueriesOnTwoMonitors)
{
    if (std::getenv(kChildVariable) != nullptr)
        GTEST_SKIP() << "the parent's case";
    // The split screen first, then one wide screen and two screens joined
    // by Xinerama as GDK sees them.
    const struct
    {
        std::vector<std::string> layout;
        const char* monitors;
    } layouts[] = {{{"-screen", "0", "2048x768x24"}, "0,0,1024,768;1024,0,1024,768"},
                   {{"-screen", "0", "1600x600x24"}, nullptr},
                   {{"-screen", "0", "800x600x24", "-screen", "1", "800x600x24"}, nullptr}};
    int result = kOneMonitor;
    for (const auto& one : layouts)
    {
        OwnServer server(one.layout);
        if (server.display < 0)
            continue;
        result = RunChild(server.display, one.monitors);
        if (result != kOneMonitor)
            break;
    }
    if (result == kOneMonitor)
        GTEST_SKIP() << "no Xvfb layout gives two monitors here";
    EXPECT_EQ(result, 0) << "the checks on two monitors failed (their output is above)";
}

TEST(TwoMonitors, ChecksOnTheChildsServer)
{
    if (std::getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "runs in the child on a server of two monitors";
    // Two equal monitors side by side, or this layout does not serve.
    YOSRECT right{};
    if (g_oWindowSystem->GetMonitorCount() == 2)
        g_oWindowSystem->GetMonitorRect(0, 1, &right);
    const float w = right.right - right.left;
    const float h = right.bottom - right.top;
    if (w <= 0 || right.left != w || right.top != 0)
    {
        fprintf(stderr, "%u monitor(s) here, the second at x %g\n", g_oWindowSystem->GetMonitorCount(), right.left);
        _exit(kOneMonitor);
    }

    EXPECT_EQ(g_oWindowSystem->GetScreenCount(), 2u);
    EXPECT_EQ(g_oWindowSystem->GetMonitorCount(), 2u);
    YOSRECT all{};
    ASSERT_TRUE(g_oWindowSystem->GetScreenRect(0, YWS_AREA_ALL_SCREENS, &all));
    EXPECT_TRUE(SameRect(all, YOSRECT{0, 0, 2 * w, h}));
    YOSRECT second{};
    ASSERT_TRUE(g_oWindowSystem->GetScreenRect(0, 1, &second));
    EXPECT_TRUE(SameRect(second, YOSRECT{w, 0, 2 * w, h}));
    YOSRECT none{};
    EXPECT_FALSE(g_oWindowSystem->GetMonitorRect(0, 2, &none));

    PaintedWindow top(MakeTopLevel(L"Two", 100, 100, 300, 200));
    ASSERT_TRUE(top.Window()->Show(1));
    auto covers = [&](const YOSRECT& area) {
        float x = 0, y = 0, w = 0, h = 0;
        top.Window()->GetPosition(&x, &y);
        top.Window()->GetSize(&w, &h);
        return SameRect(YOSRECT{x, y, x + w, y + h}, area);
    };
    ASSERT_TRUE(PumpUntil([&] { return covers(YOSRECT{100, 100, 400, 300}); }));
    ASSERT_TRUE(top.Window()->SetFullScreen(1, 1));
    ASSERT_TRUE(PumpUntil([&] { return covers(YOSRECT{w, 0, 2 * w, h}); })) << "the second monitor";
    ASSERT_TRUE(top.Window()->SetFullScreen(1, YWS_AREA_ALL_SCREENS));
    ASSERT_TRUE(PumpUntil([&] { return covers(YOSRECT{0, 0, 2 * w, h}); })) << "both monitors";
    ASSERT_TRUE(top.Window()->SetFullScreen(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return covers(YOSRECT{100, 100, 400, 300}); }));
    EXPECT_FALSE(top.Window()->SetFullScreen(1, 2));
}
} // namespace
