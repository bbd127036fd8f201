// The touch projector's automatic calibration against the simulated camera,
// which renders what the calibration windows show (their own description)
// through a known map of the 1024 x 768 screen into its frame: the run from
// the first touch to a stored calibration and calibrated contacts (also for
// cameras turned either way and tilted), its white frame and nine dots kept as
// screenshots, a screen the camera cannot find, Escape during a pattern
// handing over to the manual calibration, a saturated frame, the cable
// pulled during each pattern and plugged in again, a device let go of on the GTK thread during a run, the
// GTK thread disconnecting or reading the device while the run makes a
// window, the monitor the camera sees found among three by its dots, and
// the run's frames kept as pictures when tracing is asked for (never in a
// folder that is a link or open to others).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "DeviceTestSupport.h"
#include "OwnXServer.h"
#include "YBSSimCameraScene.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YOSFileSystem.h"
#include "YIPCalibrationWindow.h"
#include "YIPHomography.h"

namespace
{
const char kFirstTouch[] = "points 16000 12000";

class AutoCalibration : public projectortest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ybstest::MakeCameraMap(m_scene, 0.52, 6, 0.1, 390, 235, m_scene.map);
        m_sim.SetFrameSource([this](uint16_t exposure, uint16_t gain) { return Render(exposure, gain); });
        m_bus.Plug(m_sim.Device());
    }
    void TearDown() override
    {
        m_sim.SetFrameSource(nullptr);
        LookAway();
        if (!m_touch.IsNull())
        {
            // The reader and the host may wait for the GTK thread meanwhile.
            EXPECT_TRUE(yoreltest::RunOnWorker([&] { m_touch->Disconnect(); }, std::chrono::seconds(30)));
            // The calibration's host closes its windows on the GTK thread.
            EXPECT_TRUE(yoreltest::PumpUntil([] { return YIPCalibrationWindow::LiveCount() == 0; }));
        }
        m_touch.Release();
        // A step of the host in progress holds the device to its end.
        EXPECT_TRUE(yoreltest::PumpUntil([] { return YIPDeviceTouchImpl::LiveCount() == 0; }));
        DeviceTest::TearDown();
    }

    // The camera renders on the simulator's thread: it stops looking at the
    // device before the device goes.
    void LookAway()
    {
        std::lock_guard<std::mutex> hold(m_cameraLock);
        m_camera = nullptr;
    }

    // What the camera sees: the first window on screen, or a dark room.
    std::vector<uint8_t> Render(uint16_t exposure, uint16_t gain)
    {
        ybstest::CameraPicture picture;
        std::lock_guard<std::mutex> hold(m_cameraLock);
        if (m_camera != nullptr && !m_blind.load())
        {
            std::vector<YIPCalibrationWindow*> windows = m_camera->GetCalibrationWindows();
            const auto seen = std::find_if(windows.begin(), windows.end(), [&](YIPCalibrationWindow* window) {
                return m_monitor < 0 || window->GetDisplay() == m_monitor;
            });
            if (seen != windows.end())
            {
                picture.shown = true;
                picture.background = (*seen)->GetBackground();
                for (const YIP_CALIBRATION_DOT& dot : (*seen)->GetDots())
                    picture.dots.push_back({dot.x, dot.y, dot.width, dot.height, dot.colour});
                if (picture.dots.size() == 4 && picture.background == 0xFFFFFFFFu)
                    m_secondPatternTaken.store(true);
                for (const YIP_CALIBRATION_TEXT& text : (*seen)->GetTexts())
                    picture.texts.push_back({text.left, text.top, text.right, text.bottom, text.colour});
                m_patternsSeen.fetch_add(1);
            }
            for (YIPCalibrationWindow* window : windows)
                window->Release();
        }
        return ybstest::RenderCameraFrame(m_scene, picture, exposure, gain);
    }

    // With `pump` false this thread, the GTK thread, runs no main loop from
    // the touch on: the run's first window waits for it.
    void ConnectAndTouch(bool pump = true)
    {
        m_touch = projectortest::Connected(
            new YIPDeviceTouchImpl(projectortest::Node(5).c_str(), YBS_HARDWARE_VENDOR_ID, 0x10, 1));
        {
            std::lock_guard<std::mutex> hold(m_cameraLock);
            m_camera = m_touch.Get();
        }
        // Plugged in again, the projector gets its shape again.
        const size_t shapes = m_sim.Shapes().size(), dropped = m_log.Count(L"1 Dropping 0 more points");
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sim.Shapes().size() > shapes; }, std::chrono::seconds(60)));
        ASSERT_TRUE(m_touch->AreReportsEnabled());
        ASSERT_TRUE(m_sim.Play(std::string("empty 5")));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_log.Count(L"1 Dropping 0 more points") > dropped; }));
        ASSERT_TRUE(m_sim.Play(kFirstTouch));
        const auto requested = [&] { return m_touch->GetCalibrationRequests() == 1; };
        ASSERT_TRUE(pump ? yoreltest::PumpUntil(requested) : yoreltest::WaitFor(requested, std::chrono::seconds(60)));
    }

    // How many calibration windows are on screen (each handed out retained).
    size_t Shown()
    {
        std::vector<YIPCalibrationWindow*> windows = m_touch->GetCalibrationWindows();
        for (YIPCalibrationWindow* window : windows)
            window->Release();
        return windows.size();
    }

    // The pattern of the painted window on screen (1 to 7, as the run shows
    // them on one display: black on odd ones; 4, 5 and 9 dots), 0 for the
    // identification window, -1 for none.
    int ShownPattern()
    {
        int pattern = -1;
        for (YIPCalibrationWindow* window : m_touch->GetCalibrationWindows())
        {
            const bool black = window->GetBackground() == 0xFF000000u;
            const size_t dots = window->GetDots().size();
            if (window->IsPainted())
                pattern = dots == 0 ? (black ? 1 : 0) : dots == 4 ? 2 : dots == 5 ? 4 : 6;
            if (window->IsPainted() && dots > 0 && black)
                ++pattern;
            window->Release();
        }
        return pattern;
    }

    // Pulling the cable: the device's end, with the main loop running.
    void Unplug()
    {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(yoreltest::RunOnWorker([&] { m_touch->Disconnect(); }, std::chrono::seconds(30)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_TRUE(yoreltest::PumpUntil([] { return YIPCalibrationWindow::LiveCount() == 0; }));
        EXPECT_EQ(YIP_STATE_UNCALIBRATED, m_touch->GetState());
        LookAway();
        m_touch.Release();
        ASSERT_TRUE(yoreltest::PumpUntil([] { return YIPDeviceTouchImpl::LiveCount() == 0; }));
    }

    // Where the projector reports a touch at the screen pixel.
    std::string TouchAt(float x, float y)
    {
        double cx, cy;
        ybstest::MapCameraPoint(m_scene.map, x, y, &cx, &cy);
        const YOSPOINT units = YIPCameraHomography().Map({float(cx - 0.5), float(cy - 0.5)});
        return "points " + std::to_string(int(units.x + 0.5f)) + " " + std::to_string(int(units.y + 0.5f));
    }

    // Once the run has ended: a touch at the screen pixel is written back
    // calibrated, where the camera saw it.
    void ExpectTouchLandsAt(int sx, int sy)
    {
        // Touches after the five reports dropped once the run has restored the
        // touch reports: the reader's last command of the run, after which it
        // drops five reports (which may come after the first empty ones).
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            const std::vector<std::vector<uint8_t>> commands = m_sim.CameraCommands();
            return !commands.empty() && commands.back() == std::vector<uint8_t>{2, 1, 0, 0, 0};
        }));
        const size_t dropped = m_log.Count(L"1 Dropping 0 more points");
        bool ready = false;
        for (int attempt = 0; attempt < 20 && !ready; ++attempt)
        {
            ASSERT_TRUE(m_sim.Play("empty 5"));
            ready = yoreltest::PumpUntil([&] { return m_log.Count(L"1 Dropping 0 more points") > dropped; },
                                         std::chrono::seconds(3));
        }
        ASSERT_TRUE(ready);
        ExpectContactAt(sx, sy);
    }

    // A contact at the screen pixel, calibrated, on a device that reports.
    void ExpectContactAt(int sx, int sy)
    {
        // The end of an earlier contact may still come first.
        const size_t before = m_sim.ContactReports().size();
        const std::string at = TouchAt(float(sx), float(sy));
        ASSERT_TRUE(m_sim.Play(at + "; " + at + "; " + at + "; empty 1"));
        std::vector<uint8_t> report;
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            const std::vector<std::vector<uint8_t>> reports = m_sim.ContactReports();
            for (size_t i = before; i < reports.size() && report.empty(); ++i)
                if (reports[i][5] == 3)
                    report = reports[i];
            return !report.empty();
        })) << "touching from the third sighting";
        const float x = float(report[6] | report[7] << 8) * 1024.0f / 32767.0f;
        const float y = float(report[8] | report[9] << 8) * 768.0f / 32767.0f;
        EXPECT_NEAR(float(sx), x, 2.0f);
        EXPECT_NEAR(float(sy), y, 2.0f);
    }


    // Where a run asked for detailed tracing keeps its pictures, under "tmp"
    // of the user's folder; gone (an earlier case's) until a run makes it.
    static std::string PicturesFolder()
    {
        YDKPtr<YOSFileSystem> files;
        YDKPtr<YOSString> user;
        if (!g_oSystem->GetFileSystem(&files) || !files->ChangeDirectory(YOS_FOLDER_USER) ||
            !files->GetCurrentDirectory(&user))
            return std::string();
        const std::string tmp = YDKToUTF8(user->GetBuffer()) + "/tmp";
        ::mkdir(tmp.c_str(), 0700);
        return tmp + "/calibration";
    }
    static std::string NoPicturesFolder()
    {
        const std::string folder = PicturesFolder();
        std::filesystem::remove_all(folder);
        return folder;
    }
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Through a camera turned and tilted so, the first touch's run
    // calibrates by itself, and a touch at the screen's centre lands there.
    void CalibratesThrough(double degrees, double keystone)
    {
        ybstest::MakeCameraMap(m_scene, 0.52, degrees, keystone, 390, 235, m_scene.map);
        ConnectAndTouch();
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_CALIBRATED; },
                                         std::chrono::seconds(240)))
            << Trace();
        EXPECT_EQ(0, m_interactive->calibrations.load());
        ExpectTouchLandsAt(512, 384);
    }

    // The run's lines, for a run that does not end as expected.
    std::string Trace()
    {
        std::string trace = "frames of a window: " + std::to_string(m_patternsSeen.load()) + "\n";
        for (YIPCalibrationWindow* window : m_touch->GetCalibrationWindows())
        {
            trace += std::string("window painted: ") + (window->IsPainted() ? "yes" : "no") + "\n";
            window->Release();
        }
        for (const std::wstring& line : m_log.Records())
            if (line.find(L"creen") != std::wstring::npos || line.find(L"Auto") != std::wstring::npos)
                trace += std::string(line.begin(), line.end()) + "\n";
        return trace;
    }

    ybstest::CameraScene m_scene;
    ybstest::SimTouchProjector m_sim{1, 5};
    YDKPtr<YIPDeviceTouchImpl> m_touch;
    std::mutex m_cameraLock;
    YIPDeviceTouchImpl* m_camera = nullptr;
    // The monitor the projector shows, or -1: the first window's.
    int32_t m_monitor = -1;
    std::atomic<bool> m_blind{false};
    std::atomic<int> m_patternsSeen{0};
    // The camera has begun the frame of pattern 2 (four dots on white).
    std::atomic<bool> m_secondPatternTaken{false};
};
} // namespace

TEST_F(AutoCalibration, TheFirstTouchCalibratesStoresAndReportsCalibratedContacts)
{
    const std::string pictures = NoPicturesFolder();
    ConnectAndTouch();
    // The white frame of the screen search, then the nine dots: each stays
    // on screen until this thread runs the main loop again, which making the
    // next window waits for (kept screenshots, probes of a dot's centre and
    // of the background).
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return ShownPattern() == 0; }, std::chrono::seconds(240))) << Trace();
    yoreltest::SaveScreen("autocalibration_white_frame.png", 0, 0, 1024, 768);
    EXPECT_EQ(0xFFFFFFu, yoreltest::ScreenPixel(512, 384));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return ShownPattern() == 6; }, std::chrono::seconds(240))) << Trace();
    yoreltest::SaveScreen("autocalibration_nine_dots.png", 0, 0, 1024, 768);
    {
        std::vector<YIPCalibrationWindow*> windows = m_touch->GetCalibrationWindows();
        ASSERT_EQ(1u, windows.size());
        const std::vector<YOSPOINT> dots = windows[0]->GetDotPositions();
        for (YIPCalibrationWindow* window : windows)
            window->Release();
        ASSERT_EQ(9u, dots.size());
        for (const YOSPOINT& dot : dots)
            EXPECT_EQ(0x000000u, yoreltest::ScreenPixel(int(dot.x), int(dot.y))) << dot.x << "," << dot.y;
        EXPECT_EQ(0xFFFFFFu, yoreltest::ScreenPixel(307, 230)) << "the background between the dots";
    }
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_CALIBRATED; },
                                     std::chrono::seconds(std::getenv("YIP_QUICK") ? 40 : 240)))
        << Trace();
    EXPECT_TRUE(m_touch->IsCalibrationValid());
    EXPECT_EQ(0, m_touch->GetDisplayIndex());
    EXPECT_EQ(0, m_interactive->calibrations.load());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Shown() == 0; }));
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YIP\\Touch Projector", true);
    YDKPtr<YOSData> calibration, mask;
    EXPECT_TRUE(key.GetData(L"Projector Calibration", &calibration) && !calibration.IsNull());
    EXPECT_TRUE(key.GetData(L"Mask", &mask) && !mask.IsNull());
    ExpectTouchLandsAt(512, 384);
    EXPECT_FALSE(std::filesystem::exists(pictures)) << "pictures only when tracing is asked for";
}

// Asked for detailed tracing, a run writes every frame it handles as a
// picture into a folder only its user may enter, and removes an earlier
// run's; the screen found is drawn in red on its frame.
TEST_F(AutoCalibration, WithTracingAskedARunKeepsItsFramesAsPicturesInAFolderOfItsOwn)
{
    const std::string folder = NoPicturesFolder();
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    for (const char* old : {"screen-999.png", "calibrate-9.png", "mask-001.png", "notes.txt"})
        std::ofstream(folder + "/" + old) << "an earlier run's";
    ::setenv("YOREL_LOG_LEVEL", "1", 1);
    ConnectAndTouch();
    const bool calibrated = yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_CALIBRATED; },
                                                 std::chrono::seconds(240));
    ::unsetenv("YOREL_LOG_LEVEL");
    ASSERT_TRUE(calibrated) << Trace();
    struct stat about;
    ASSERT_EQ(0, ::lstat(folder.c_str(), &about));
    EXPECT_EQ(0700u, about.st_mode & 0777);
    // A screen picture for each exposure tried, a mask picture for the one
    // that found the screen; the search's frame is pattern 0's, the
    // patterns 1 to 7 their own.
    int found = 0;
    for (const std::wstring& line : m_log.Records())
        if (line.find(L"Screen found using exposure ") != std::wstring::npos)
            found = std::stoi(line.substr(line.rfind(L' ') + 1));
    ASSERT_GT(found, 0) << Trace();
    const auto exposed = [](const char* kind, int n) {
        char name[32];
        std::snprintf(name, sizeof(name), "%s-%03d.png", kind, n);
        return std::string(name);
    };
    std::vector<std::string> wanted = {"calibrate-0.png", "calibrate-1.png", "calibrate-2.png", "calibrate-3.png",
                                       "calibrate-4.png", "calibrate-5.png", "calibrate-6.png", "calibrate-7.png",
                                       "ir-preview.png", exposed("mask", found), "notes.txt"};
    for (int n = 258; n >= found; n -= 31)
        wanted.push_back(exposed("screen", n));
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(wanted, Names(folder));
    // Grey frames of the camera's size; red on the screen's outline only.
    const auto pixels = [&](const char* name, std::vector<uint32_t>* out) {
        YDKPtr<YGSBitmapImage> picture;
        const std::wstring path = YDKFromUTF8((folder + "/" + name).c_str());
        if (!YDKLoadImageFromFile(path.c_str(), L"png", &picture) || picture.IsNull())
            return false;
        if (picture->GetWidth() != YIP_CAMERA_WIDTH || picture->GetHeight() != YIP_CAMERA_HEIGHT)
            return false;
        out->assign(size_t(YIP_CAMERA_WIDTH) * YIP_CAMERA_HEIGHT, 0);
        return bool(picture->GetPixelData(out->data()));
    };
    const auto red = [](uint32_t argb) { return ((argb >> 16) & 0xFF) > 160 && ((argb >> 8) & 0xFF) < 100; };
    std::vector<uint32_t> nine, mask;
    ASSERT_TRUE(pixels("calibrate-6.png", &nine));
    ASSERT_TRUE(pixels(exposed("mask", found).c_str(), &mask));
    EXPECT_EQ(0u, size_t(std::count_if(nine.begin(), nine.end(), red)));
    const std::vector<YOSPOINT> corners = m_touch->GetMask();
    ASSERT_EQ(4u, corners.size());
    for (const YOSPOINT& corner : corners)
    {
        bool near = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                const int x = int(std::lround(corner.x)) + dx, y = int(std::lround(corner.y)) + dy;
                if (x >= 0 && y >= 0 && x < int(YIP_CAMERA_WIDTH) && y < int(YIP_CAMERA_HEIGHT))
                    near = near || red(mask[size_t(y) * YIP_CAMERA_WIDTH + size_t(x)]);
            }
        EXPECT_TRUE(near) << "red at the corner " << corner.x << "," << corner.y;
    }
}

// A folder of the pictures' name that is a link, or one that others may
// enter, gets no pictures; the run goes on without them.
TEST_F(AutoCalibration, APicturesFolderThatIsALinkOrOpenToOthersGetsNoPictures)
{
    m_blind.store(true);
    const std::string folder = NoPicturesFolder();
    const std::string elsewhere = folder + "-elsewhere";
    std::filesystem::remove_all(elsewhere);
    ASSERT_EQ(0, ::mkdir(elsewhere.c_str(), 0700));
    const struct
    {
        bool link;
        const char* what;
    } cases[] = {{true, "a link to a folder of the user's"}, {false, "a folder others may enter"}};
    size_t refused = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        if (c.link)
        {
            ASSERT_EQ(0, ::symlink(elsewhere.c_str(), folder.c_str()));
        }
        else
        {
            ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
            ASSERT_EQ(0, ::chmod(folder.c_str(), 0755));
        }
        ::setenv("YOREL_LOG_LEVEL", "1", 1);
        ConnectAndTouch();
        const bool searched = yoreltest::PumpUntil(
            [&] { return m_log.Count(L"Auto-calibration retry timer triggered") > refused; },
            std::chrono::seconds(240));
        ::unsetenv("YOREL_LOG_LEVEL");
        ASSERT_TRUE(searched) << Trace();
        ++refused;
        EXPECT_EQ(refused, m_log.Count(L"No private folder for the calibration pictures: none are written"));
        EXPECT_TRUE(Names(elsewhere).empty());
        if (!c.link)
        {
            EXPECT_TRUE(Names(folder).empty());
        }
        Unplug();
    }
}

// A camera turned the other way (the screen's top-right corner the highest
// in its picture), or turned and tilted so that the screen's top is a fifth
// wider than its bottom, calibrates as well.
TEST_F(AutoCalibration, ACameraTurnedTheOtherWayCalibratesAsWell)
{
    CalibratesThrough(-12, 0.1);
}

TEST_F(AutoCalibration, ACameraTurnedAndTiltedWithTheTopWiderCalibratesAsWell)
{
    CalibratesThrough(10, -0.2);
    if (HasFatalFailure())
        return;
    // Away from the dots too, out to the screen's corners.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{120, 90}, {40, 40}, {1000, 740}, {60, 720}})
        ExpectContactAt(x, y);
}

TEST_F(AutoCalibration, EscapeDuringAPatternHandsOverToTheManualCalibration)
{
    m_sim.SetValue(2, 0x0123);
    m_sim.SetValue(4, 7);
    ConnectAndTouch();
    // The identification frame, the screen search's frames and four patterns.
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&] {
            const std::vector<YIPCalibrationWindow*> windows = m_touch->GetCalibrationWindows();
            bool fourth = false;
            for (YIPCalibrationWindow* window : windows)
            {
                fourth = fourth || (window->GetDots().size() == 5 && window->IsPainted());
                window->Release();
            }
            return fourth;
        },
        std::chrono::seconds(240)));
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_EXTERNAL; }));
    EXPECT_EQ(1, m_interactive->calibrations.load());
    EXPECT_FALSE(m_touch->IsCalibrationValid());
    EXPECT_EQ(0u, Shown());
    EXPECT_EQ(1u, m_log.Count(L"Auto-calibration aborted by user"));
    // The start's exposure and gain go back, beside the run's own commands.
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        const std::vector<std::vector<uint8_t>> commands = m_sim.CameraCommands();
        const std::vector<uint8_t> exposure = {2, 2, 0, 0x23, 0x01}, gain = {2, 4, 0, 7, 0};
        const auto restored = std::find(commands.begin() + std::min<size_t>(3, commands.size()), commands.end(),
                                        exposure);
        return restored != commands.end() && restored + 1 != commands.end() && restored[1] == gain;
    }));
}

TEST_F(AutoCalibration, AScreenTheCameraCannotFindIsSearchedAgainAndADisconnectEndsTheRun)
{
    m_blind.store(true);
    ConnectAndTouch();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_log.Count(L"Auto-calibration retry timer triggered") >= 1; },
                                     std::chrono::seconds(240)));
    EXPECT_EQ(YIP_STATE_AUTO_RUNNING, m_touch->GetState());
    EXPECT_EQ(1u, Shown()) << "the identification window stays";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(yoreltest::RunOnWorker([&] { m_touch->Disconnect(); }, std::chrono::seconds(30)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Shown() == 0; }));
    EXPECT_EQ(0, m_interactive->calibrations.load());
    EXPECT_EQ(YIP_STATE_UNCALIBRATED, m_touch->GetState()) << "plugged in again, it asks again";
}

TEST_F(AutoCalibration, ADeviceLetGoOfOnTheGtkThreadWhileItsHostClosesAWindowGoesOnceTheStepEnds)
{
    m_blind.store(true);
    ConnectAndTouch();
    // The reader waits for the run's end; the host searches again and again.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_log.Count(L"Auto-calibration retry timer triggered") >= 1; },
                                     std::chrono::seconds(240)));
    LookAway();
    // From here this thread, the GTK thread, runs no main loop: the host's
    // end of the run, closing the identification window, waits for it.
    m_touch->Disconnect();
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Shown() == 0; }, std::chrono::seconds(60)));
    const auto start = std::chrono::steady_clock::now();
    m_touch.Release();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(yoreltest::PumpUntil(
        [] { return YIPCalibrationWindow::LiveCount() == 0 && YIPDeviceTouchImpl::LiveCount() == 0; }));
}

// The GTK thread disconnects (or reads the device) while the run is making
// a window, which waits for that thread: neither waits for the other.
TEST_F(AutoCalibration, DisconnectedOnTheGtkThreadAsTheRunMakesItsFirstWindowItEndsAtOnce)
{
    ConnectAndTouch(false);
    const auto start = std::chrono::steady_clock::now();
    m_touch->Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(yoreltest::PumpUntil([] { return YIPCalibrationWindow::LiveCount() == 0; }));
    EXPECT_EQ(YIP_STATE_UNCALIBRATED, m_touch->GetState());
    EXPECT_EQ(0, m_interactive->calibrations.load());
}

TEST_F(AutoCalibration, TheGtkThreadReadsTheDeviceWhileAStepMakesTheNextPatternsWindow)
{
    ConnectAndTouch();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_secondPatternTaken.load(); }, std::chrono::seconds(240)))
        << Trace();
    // No main loop from here: the step that took the frame makes pattern
    // 3's window and waits for this thread.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(size_t(YIP_MASK_CORNERS), m_touch->GetMask().size());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return ShownPattern() == 3; }, std::chrono::seconds(240))) << Trace();
}

TEST_F(AutoCalibration, AFrameSaturatedAtTheFirstExposureEndsTheSearchAndTheRetryTimerRuns)
{
    m_scene.ambient = 300;
    ConnectAndTouch();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_log.Count(L"Auto-calibration retry timer triggered") >= 1; },
                                     std::chrono::seconds(240)));
    EXPECT_EQ(YIP_STATE_AUTO_RUNNING, m_touch->GetState());
    EXPECT_EQ(1u, Shown()) << "the identification window stays";
    // No lower exposure is tried.
    std::vector<int> exposures;
    for (const std::vector<uint8_t>& command : m_sim.CameraCommands())
        if (command[1] == 2 && command[2] == 0)
            exposures.push_back(command[3] | command[4] << 8);
    EXPECT_EQ(std::vector<int>(exposures.size(), 258), exposures);
    EXPECT_EQ(0u, m_log.Count(L"Screen found using exposure 258"));
}

// Pulled during each pattern the projector ends its run at once; plugged in
// again it calibrates again.
TEST_F(AutoCalibration, UnpluggedDuringEachPatternTheRunEndsAndPluggedInAgainItCalibrates)
{
    for (int pattern = 1; pattern <= 7; ++pattern)
    {
        SCOPED_TRACE("pattern " + std::to_string(pattern));
        ConnectAndTouch();
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return ShownPattern() == pattern; }, std::chrono::seconds(240)))
            << Trace();
        Unplug();
        EXPECT_EQ(0, m_interactive->calibrations.load());
    }
    ConnectAndTouch();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_CALIBRATED; },
                                     std::chrono::seconds(240)))
        << Trace();
    EXPECT_TRUE(m_touch->IsCalibrationValid());
}

constexpr const char* kThreeMonitorsChild = "YIP_THREE_MONITORS_CHILD";

// Three monitors of 1024 x 768 side by side: the test runs its checks in a
// child process of this program on an X server of its own, whose screen
// YOREL_MONITORS splits.
TEST_F(AutoCalibration, OnThreeMonitorsTheMonitorTheCameraSeesIsFoundByItsDots)
{
    if (std::getenv(kThreeMonitorsChild) != nullptr)
        GTEST_SKIP() << "the parent's case";
    yoreltest::OwnServer server({"-screen", "0", "3072x768x24"});
    ASSERT_GE(server.display, 0);
    EXPECT_EQ(0, yoreltest::RunChildOnServer(server.display, "AutoCalibration.OnThreeMonitorsChecksOnTheChildsServer",
                                             {{kThreeMonitorsChild, "1"},
                                              {"YOREL_MONITORS", "0,0,1024,768;1024,0,1024,768;2048,0,1024,768"}}))
        << "the checks failed (their output is above)";
}

TEST_F(AutoCalibration, OnThreeMonitorsChecksOnTheChildsServer)
{
    if (std::getenv(kThreeMonitorsChild) == nullptr)
        GTEST_SKIP() << "runs in the child on a server of three monitors";
    ASSERT_EQ(3u, g_oWindowSystem->GetDisplayCount());
    // The projector shows the middle monitor.
    m_monitor = 1;
    ConnectAndTouch();
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&] {
            std::vector<YIPCalibrationWindow*> windows = m_touch->GetCalibrationWindows();
            bool all = windows.size() == 3;
            for (YIPCalibrationWindow* window : windows)
            {
                all = all && window->IsPainted() && window->GetDots().size() == size_t(window->GetDisplay() + 1);
                window->Release();
            }
            return all;
        },
        std::chrono::seconds(240)))
        << Trace();
    // Monitor i shows i + 1 black dots in a row on white.
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    yoreltest::SaveScreen("autocalibration_three_monitors.png", 0, 0, 3072, 768);
    for (int monitor = 0; monitor < 3; ++monitor)
    {
        const int left = 1024 * monitor;
        EXPECT_EQ(0xFFFFFFu, yoreltest::ScreenPixel(left + 40, 384) & 0xFFFFFF) << "monitor " << monitor;
        for (int dot = 0; dot <= monitor; ++dot)
            EXPECT_EQ(0u, yoreltest::ScreenPixel(left + 1024 * (dot + 1) / (monitor + 2), 384) & 0xFFFFFF)
                << "monitor " << monitor << " dot " << dot;
    }
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_touch->GetState() == YIP_STATE_CALIBRATED; },
                                     std::chrono::seconds(240)))
        << Trace();
    EXPECT_EQ(1, m_touch->GetDisplayIndex());
    EXPECT_TRUE(m_touch->IsCalibrationValid());
}
