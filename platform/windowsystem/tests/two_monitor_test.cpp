// Two monitors: the test starts an X server of its own with a Xinerama
// layout of two 800 x 600 monitors and runs its checks in a child process
// of this program on it. The server is started and ended by its pid. When
// no layout gives GDK two monitors the checks are skipped, not failed.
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
int RunChild(int display)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
        setenv(kChildVariable, "1", 1);
        unsetenv("YOREL_LOG_NAME");
        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=TwoMonitors.ChecksOnTheChildsServer";
        char* argv[] = {self.data(), filter.data(), nullptr};
        execv(self.c_str(), argv);
        _exit(127);
    }
    int status = 0;
    // The child ends itself; ctest's timeout covers a hang.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TwoMonitors, FullScreenAndMonitorQueriesOnTwoMonitors)
{
    if (std::getenv(kChildVariable) != nullptr)
        GTEST_SKIP() << "the parent's case";
    // One wide screen first, then two screens joined by Xinerama.
    const std::vector<std::vector<std::string>> layouts{
        {"-screen", "0", "1600x600x24"},
        {"-screen", "0", "800x600x24", "-screen", "1", "800x600x24"}};
    int result = kOneMonitor;
    for (const auto& layout : layouts)
    {
        OwnServer server(layout);
        if (server.display < 0)
            continue;
        result = RunChild(server.display);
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
    // Two monitors side by side, or this layout does not serve.
    GdkScreen* screen = gdk_screen_get_default();
    GdkRectangle right{};
    if (gdk_screen_get_n_monitors(screen) == 2)
        gdk_screen_get_monitor_geometry(screen, 1, &right);
    if (right.x != 800 || right.width != 800)
    {
        fprintf(stderr, "GDK sees %d monitor(s) here, the second at x %d\n", gdk_screen_get_n_monitors(screen), right.x);
        _exit(kOneMonitor);
    }

    EXPECT_EQ(g_oWindowSystem->GetScreenCount(), 2u);
    EXPECT_EQ(g_oWindowSystem->GetMonitorCount(), 2u);
    YOSRECT all{};
    ASSERT_TRUE(g_oWindowSystem->GetScreenRect(0, YWS_AREA_ALL_SCREENS, &all));
    EXPECT_TRUE(SameRect(all, YOSRECT{0, 0, 1600, 600}));
    YOSRECT second{};
    ASSERT_TRUE(g_oWindowSystem->GetScreenRect(0, 1, &second));
    EXPECT_TRUE(SameRect(second, YOSRECT{800, 0, 1600, 600}));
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
    ASSERT_TRUE(PumpUntil([&] { return covers(YOSRECT{800, 0, 1600, 600}); })) << "the second monitor";
    ASSERT_TRUE(top.Window()->SetFullScreen(1, YWS_AREA_ALL_SCREENS));
    ASSERT_TRUE(PumpUntil([&] { return covers(YOSRECT{0, 0, 1600, 600}); })) << "both monitors";
    ASSERT_TRUE(top.Window()->SetFullScreen(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return covers(YOSRECT{100, 100, 400, 300}); }));
    EXPECT_FALSE(top.Window()->SetFullScreen(1, 2));
}
} // namespace
