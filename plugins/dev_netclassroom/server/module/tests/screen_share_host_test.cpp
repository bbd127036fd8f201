// Several students' devices in desktop control streaming the host's screen
// at once, each asking again as soon as a frame arrives: every request is
// answered (a frame, or the one failure line after which the device asks
// again), nobody starves, the GTK thread stays free, and each worker ends
// when its device leaves desktop control.
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

#include "ClassTestSupport.h"
#include "ClientTestSupport.h"
#include "DeviceJoinSupport.h"
#include "HostileTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPTabletMessages.h"
#include "YMPTabletService.h"
#include "YDKGlobals.h"
#include "YMPTabletFrame.h"
#include "YNDManagerProbe.h"
#include "XvfbProcess.h"
#include "YTDTablet.h"
#include "yws/YWSWindowSystem.h"

// A named namespace: the module test's files share one unity build.
namespace screensharehost
{
using namespace ndtest;
using Clock = std::chrono::steady_clock;

// A host of this program on an X server of another size (see
// ScreenShareSizes) is told the frame size to expect, as "WxH".
const char kFrameSize[] = "YND_TEST_FRAME_SIZE";

// One device's stream as the device sees it, touched on the device's main
// loop only, read by the test under the lock.
struct Stream
{
    std::mutex lock;
    int mode = -1;
    int frames = 0;
    int requests = 0;
    int retries = 0;
    uint32_t width = 0, height = 0;
    bool decoded = true;
    Clock::time_point asked;
    Clock::duration longest{};
    bool streaming = false;
};

class ScreenShareHost : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(ManagerProbe(), nullptr); }
    void TearDown() override
    {
        devicejoin::LeaveAll(loop, m_services);
        YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
        EXPECT_TRUE(Eventually([&] { return probe->GetDeviceCount(0, false) + probe->GetDeviceCount(1, false) == 0; }));
    }
    bool Switch(const std::string& id, bool desktop)
    {
        // The tablet device system keeps one interactive pad: several
        // streams at once are switched past it.
        bool switched = false;
        EXPECT_TRUE(yoreltest::RunOnWorker([&] {
            switched = ManagerProbe()->SetTabletModeDirectly(id.c_str(), desktop ? 1 : 0, desktop ? 1 : 0);
        }));
        return switched;
    }
    // Asks for the next frame; on the device's main loop.
    static void Ask(const boost::shared_ptr<YMPTabletService>& tablet, Stream& stream, bool retry)
    {
        std::lock_guard<std::mutex> guard(stream.lock);
        stream.asked = Clock::now();
        ++stream.requests;
        stream.retries += retry ? 1 : 0;
        tablet->RequestFrameBuffer();
    }

    // A student's device joining the active class (class code 5150) and
    // picking the named student, its tablet service reporting into the
    // stream; null when a step failed.
    boost::shared_ptr<YMPTabletService> Join(const YDKPtr<YVMClass>& period, const wchar_t* name,
                                            const std::string& id, bool web, const std::shared_ptr<Stream>& stream)
    {
        m_reports.emplace_back(new clienttest::Reports);
        auto service = devicejoin::Make(loop, web, 7, *m_reports.back());
        if (!service)
            return nullptr;
        m_services.push_back(service);
        // Not waiting for the acceptance: the device's first mode may follow
        // it at once, and the callbacks below must be there to hear it.
        if (!devicejoin::Connect(loop, service, web, id, false, "", "5150") || !m_reports.back()->WaitCount(3) ||
            !devicejoin::Pick(loop, service, RowOf(period, name)))
            return nullptr;
        return loop.Invoke([&] {
            boost::shared_ptr<YMPTabletService> tablet;
            service->GetTabletService(tablet);
            if (!tablet)
                return tablet;
            tablet->SetInteractiveCallback([stream](int mode, bool) {
                std::lock_guard<std::mutex> guard(stream->lock);
                stream->mode = mode;
            });
            boost::weak_ptr<YMPTabletService> weak = tablet;
            tablet->SetFrameCallback([stream, weak](boost::shared_ptr<YMPTabletFrame> frame) {
                bool again = false;
                {
                    std::lock_guard<std::mutex> guard(stream->lock);
                    ++stream->frames;
                    stream->longest = std::max(stream->longest, Clock::now() - stream->asked);
                    frame->Lock();
                    stream->width = frame->GetWidth();
                    stream->height = frame->GetHeight();
                    stream->decoded = stream->decoded && frame->GetYPlane() != nullptr;
                    frame->Unlock();
                    again = stream->streaming;
                }
                // As fast as it receives them.
                if (auto tablet = weak.lock(); tablet && again)
                    Ask(tablet, *stream, false);
            });
            return tablet;
        });
    }
    // The tablet device system registers a device's tablet after the login
    // and replays its settings into it (switching it off); the device hears
    // its first mode only after that, so a switch made later stays.
    bool Registered(Stream& stream)
    {
        return Eventually([&] {
            std::lock_guard<std::mutex> guard(stream.lock);
            return stream.mode != -1;
        });
    }
    bool InDesktopControl(Stream& stream)
    {
        return Eventually([&] {
            std::lock_guard<std::mutex> guard(stream.lock);
            return stream.mode == YMP_MODE_DESKTOP_CONTROL;
        });
    }
    void Forget(const std::vector<boost::shared_ptr<YMPTabletService>>& tablets)
    {
        for (auto& tablet : tablets)
            loop.Invoke([&] {
                if (tablet)
                {
                    tablet->SetFrameCallback(YMPTabletService::FrameCallback());
                    tablet->SetInteractiveCallback(YMPTabletService::InteractiveCallback());
                }
                return true;
            });
    }

    clienttest::MainLoop loop;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> m_services;
    std::vector<std::unique_ptr<clienttest::Reports>> m_reports;
};

TEST_F(ScreenShareHost, EightDevicesStreamAtOnceAndEachWorkerEndsWithDesktopControl)
{
    const std::vector<const wchar_t*> names = {L"Ana", L"Ben", L"Cai", L"Dot", L"Eve", L"Fin", L"Gus", L"Hal"};
    YDKPtr<YVMClass> period = MakeClass(L"Screen period", false, L"5150", names);
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));

    // Half over TCP, half over WebSocket; each picks itself and gets its
    // tablet service.
    const size_t count = names.size();
    std::vector<boost::shared_ptr<YMPTabletService>> tablets;
    std::vector<std::shared_ptr<Stream>> streams;
    std::vector<std::string> ids;
    for (size_t i = 0; i < count; ++i)
    {
        ids.push_back("share-" + std::to_string(i));
        streams.push_back(std::make_shared<Stream>());
        tablets.push_back(Join(period, names[i], ids[i], i % 2 == 1, streams[i]));
        ASSERT_TRUE(tablets.back()) << ids[i];
    }

    // All of them in desktop control at once.
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(Registered(*streams[i])) << ids[i] << " has no tablet";
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(Switch(ids[i], true)) << ids[i] << " has no tablet";
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(InDesktopControl(*streams[i])) << ids[i] << " is not in desktop control; " << [&] {
            std::string lines;
            for (size_t j = 0; j < count; ++j)
            {
                std::lock_guard<std::mutex> guard(streams[j]->lock);
                lines += ids[j] + " mode " + std::to_string(streams[j]->mode) + "\n";
            }
            for (const std::string& line : LogTexts())
                if (line.find("Enabled=") != std::string::npos || line.find("Interactive State") != std::string::npos)
                    lines += line + "\n";
            return lines;
        }();

    // Streaming until every device has had five frames, while the GTK thread
    // is probed; a loaded machine only takes longer. A request the
    // host could not answer (a failed capture: one line, no frame) is asked
    // again, as a device does: after five seconds, far beyond a slow frame
    // on a loaded machine.
    const size_t failuresBefore = LogCount("GetScreenBuffer Fail");
    const size_t exitsBefore = LogCount("Exiting RFB Thread");
    GtkDelayProbe gtk;
    for (size_t i = 0; i < count; ++i)
        loop.Invoke([&] {
            {
                std::lock_guard<std::mutex> guard(streams[i]->lock);
                streams[i]->streaming = true;
            }
            Ask(tablets[i], *streams[i], false);
            return true;
        });
    const auto allFramed = [&] {
        for (size_t i = 0; i < count; ++i)
        {
            std::lock_guard<std::mutex> guard(streams[i]->lock);
            if (streams[i]->frames < 5)
                return false;
        }
        return true;
    };
    Eventually(
        [&] {
            for (size_t i = 0; i < count; ++i)
                loop.Invoke([&] {
                    bool late = false;
                    {
                        std::lock_guard<std::mutex> guard(streams[i]->lock);
                        late = Clock::now() - streams[i]->asked > std::chrono::seconds(5);
                    }
                    if (late)
                        Ask(tablets[i], *streams[i], true);
                    return true;
                });
            return allFramed();
        },
        std::chrono::seconds(120));
    for (size_t i = 0; i < count; ++i)
        loop.Invoke([&] {
            std::lock_guard<std::mutex> guard(streams[i]->lock);
            streams[i]->streaming = false;
            return true;
        });
    const double gtkP99 = gtk.StopP99();
    const size_t failures = LogCount("GetScreenBuffer Fail") - failuresBefore;

    YOSRECT monitor{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_WINDOW_MONITOR, &monitor));
    int retries = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Stream& stream = *streams[i];
        std::lock_guard<std::mutex> guard(stream.lock);
        std::printf("%s: %d frames, %d requests (%d again), longest wait %.0f ms\n", ids[i].c_str(), stream.frames,
                    stream.requests, stream.retries,
                    std::chrono::duration<double, std::milli>(stream.longest).count());
        // Every device streamed the whole monitor and none starved.
        EXPECT_GE(stream.frames, 5) << ids[i];
        EXPECT_EQ(stream.width, uint32_t(monitor.right - monitor.left)) << ids[i];
        EXPECT_EQ(stream.height, uint32_t(monitor.bottom - monitor.top)) << ids[i];
        EXPECT_TRUE(stream.decoded) << ids[i];
        EXPECT_LT(stream.longest, std::chrono::seconds(10)) << ids[i];
        retries += stream.retries;
    }
    std::printf("GTK thread p99 %.1f ms; %zu failed captures\n", gtkP99, failures);
    // An unanswered request is one the host logged as failed (or one still
    // in flight at the second's end on a loaded machine).
    EXPECT_LE(size_t(retries), failures + count);
    // The GTK thread never waits for the workers.
    EXPECT_LT(gtkP99, 1000.0);

    // Out of desktop control, each worker ends and the device hears it.
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(Switch(ids[i], false)) << ids[i];
    EXPECT_TRUE(Eventually([&] { return LogCount("Exiting RFB Thread") >= exitsBefore + count; }))
        << LogCount("Exiting RFB Thread") - exitsBefore << " of " << count << " workers ended";
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(Eventually([&] {
            std::lock_guard<std::mutex> guard(streams[i]->lock);
            return streams[i]->mode != YMP_MODE_DESKTOP_CONTROL;
        })) << ids[i];
    Forget(tablets);
}

// In a host of its own (ScreenShareSizes): one device in desktop control
// gets frames of the size the monitor reduces to.
TEST_F(ScreenShareHost, OnThisScreenTheFrameIsTheMonitorReducedToAt1900ASide)
{
    const char* expected = std::getenv(kFrameSize);
    if (expected == nullptr)
        GTEST_SKIP() << "a host of its own only";
    uint32_t width = 0, height = 0;
    ASSERT_EQ(std::sscanf(expected, "%ux%u", &width, &height), 2) << expected;
    YDKPtr<YVMClass> period = MakeClass(L"Size period", false, L"5150", {L"Ivy"});
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    auto stream = std::make_shared<Stream>();
    boost::shared_ptr<YMPTabletService> tablet = Join(period, L"Ivy", "size-0", false, stream);
    ASSERT_TRUE(tablet);
    ASSERT_TRUE(Registered(*stream));
    ASSERT_TRUE(Switch("size-0", true));
    ASSERT_TRUE(InDesktopControl(*stream));
    // A request the host could not answer yet is asked again.
    ASSERT_TRUE(Eventually([&] {
        loop.Invoke([&] {
            Ask(tablet, *stream, false);
            return true;
        });
        return Eventually(
            [&] {
                std::lock_guard<std::mutex> guard(stream->lock);
                return stream->frames > 0;
            },
            std::chrono::seconds(1));
    }));
    {
        std::lock_guard<std::mutex> guard(stream->lock);
        EXPECT_EQ(stream->width, width);
        EXPECT_EQ(stream->height, height);
        EXPECT_TRUE(stream->decoded);
    }
    ASSERT_TRUE(Switch("size-0", false));
    Forget({tablet});
}

// Monitors past 1900 a side come down to it: by the general reduction
// (3840 x 2160 to 1900 x 1068) or by an exact half (3800 x 2000); smaller
// ones go as they are. Each screen is an X server of its own, with a host
// of this program on it.
TEST(ScreenShareSizes, FramesAreTheMonitorReducedToAt1900ASide)
{
    if (std::getenv(kFrameSize) != nullptr)
        GTEST_SKIP() << "first host only";
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    struct Case
    {
        const char* screen;
        const char* frame;
    };
    for (const Case& each : {Case{"1280x800x24", "1280x800"}, Case{"3840x2160x24", "1900x1068"},
                             Case{"3800x2000x24", "1900x1000"}})
    {
        SCOPED_TRACE(each.screen);
        const yoreltest::XvfbProcess server = yoreltest::StartXvfb({"-screen", "0", each.screen});
        ASSERT_GE(server.display, 0);
        std::string home = CoreHome() + "/size-XXXXXX";
        ASSERT_NE(::mkdtemp(home.data()), nullptr);
        const std::string output = home + "/output.txt";
        // A log ring of its own too.
        const std::string ring = home.substr(home.rfind('/') + 1);
        const std::string command = "DISPLAY=:" + std::to_string(server.display) + " HOME='" + home +
                                    "' YOREL_LOG_NAME='" + ring + "' " + kFrameSize + "='" + each.frame + "' '" +
                                    self + "' --gtest_filter='ScreenShareHost.OnThisScreen*' >'" + output +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        yoreltest::StopXvfb(server.pid);
        std::stringstream text;
        text << std::ifstream(output).rdbuf();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
        EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
    }
}
} // namespace screensharehost
