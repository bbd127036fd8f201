// aps_beamer on the simulated bus and the fake udev, for tests that run a
// real system program with projectors: a test installation stages this
// plug-in in place of aps_beamer. The devices plugged at start are listed in
// "beamer/devices" of the installation, one a line (ids in hexadecimal):
//   projector BUS ADDRESS PRODUCT       a projector of the suite's vendor: a
//                                       simulated pen projector for 0006 and
//                                       000A, a touch projector for 0010 (it
//                                       has no version until told one)
//   oem BUS ADDRESS VENDOR PRODUCT      any other USB device
// and the lines a test writes into the FIFO "beamer/plugs" beside it play:
//   plug projector BUS ADDRESS PRODUCT | plug oem BUS ADDRESS VENDOR PRODUCT
//   ADDRESS unplug                      pulls the device off the bus
//   ADDRESS version MAJOR MINOR BUILD   the projector answers its version
//   ADDRESS play SCRIPT                 a simulated projector plays the
//                                       script of reports (YBSSimProjector.h)
//   ADDRESS touch X Y [N]               the touch projector's camera sees a
//                                       finger on the screen pixel (X, Y)
//                                       N times (8), then none twice
//   ADDRESS hold PATTERN                its camera holds its next frame of
//                                       the pattern until
//   ADDRESS go                          (or 15 s)
//   wired                               lists the wired hub's devices
// Each line played is appended to "beamer/played" ("refused" before a line
// that could not be played; "wired" is followed by the devices behind the
// wired hub as PRODUCT:DEVICE:BUILD, "-" without a firmware list).
// A touch projector's camera sees the automatic calibration's window on the
// first display through a fixed map, its room dim: each frame appends
// "frame PATTERN" to "beamer/camera" (0 for a white window, 1 to 7 as the
// run numbers its patterns; "held PATTERN" as it holds one), and the first
// white and the first nine-dot window are kept as screenshots
// "beamer/white_frame.png" and "beamer/nine_dots.png" as the camera sees
// them. The contacts the system program sends it move the X pointer: the
// projector is the system's touch screen.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ProjectorTestSupport.h"
#include "YBSFifoLines.h"
#include "YBSSimPlayModule.h"
#include "YBSSimBus.h"
#include "YBSSimProjector.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YHDHub.h"
#include "YIPCalibrationWindow.h"
#include "YIPDeviceManagerImpl.h"
#include "YIPDeviceTouchImpl.h"
#include "YIPGlobals.h"
#include "YIPHomography.h"
#include "YIPModule.h"
#include "YBSSimCameraScene.h"
// Last: its macros would clash with the names above.
#include <X11/Xlib.h>

namespace
{
// The camera of a simulated touch projector in the system program.
class TouchCamera
{
public:
    explicit TouchCamera(const std::string& folder) : m_folder(folder) {}
    ~TouchCamera()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    TouchCamera(const TouchCamera&) = delete;
    TouchCamera& operator=(const TouchCamera&) = delete;

    std::vector<uint8_t> Render(uint16_t exposure, uint16_t gain)
    {
        ybstest::CameraPicture picture = _Shown();
        const int pattern = picture.shown ? Pattern(picture) : -1;
        if (pattern >= 0)
        {
            _Note("frame " + std::to_string(pattern));
            if (pattern == 0 && !m_whiteShot)
                m_whiteShot = _Shoot("white_frame.png");
            if (pattern == 6 && !m_nineShot)
                m_nineShot = _Shoot("nine_dots.png");
            std::unique_lock<std::mutex> hold(m_lock);
            if (m_hold == pattern)
            {
                m_hold = -1;
                m_go = false;
                _Note("held " + std::to_string(pattern));
                m_changed.wait_for(hold, std::chrono::seconds(15), [this] { return m_go; });
            }
        }
        return ybstest::RenderCameraFrame(_Scene(), picture, exposure, gain);
    }

    // Where the camera sees the screen pixel, in its units.
    std::pair<int, int> Units(double x, double y)
    {
        double cx, cy;
        ybstest::MapCameraPoint(_Scene().map, x, y, &cx, &cy);
        const YOSPOINT units = YIPCameraHomography().Map({float(cx - 0.5), float(cy - 0.5)});
        return {int(units.x + 0.5f), int(units.y + 0.5f)};
    }

    // A contact in 0 to 32767 of the display (bytes 6 to 9) puts the pointer there.
    void Contact(const std::vector<uint8_t>& report)
    {
        const ybstest::CameraScene scene = _Scene();
        const double x = double(report[6] | report[7] << 8) * scene.displayWidth / 32767.0;
        const double y = double(report[8] | report[9] << 8) * scene.displayHeight / 32767.0;
        if (m_display == nullptr)
            m_display = XOpenDisplay(nullptr);
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"Contact %d at %d, %d%ls", int(report[5]), int(std::lround(x)),
                int(std::lround(y)), m_display == nullptr ? L" (no X server)" : L"");
        if (m_display == nullptr)
            return;
        XWarpPointer(m_display, 0, DefaultRootWindow(m_display), 0, 0, 0, 0, int(std::lround(x)),
                     int(std::lround(y)));
        XFlush(m_display);
    }

    void Hold(int pattern)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_hold = pattern;
    }
    void Go()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_go = true;
        m_changed.notify_all();
    }

private:
    // 0 for a plain white window, else the run's pattern number.
    static int Pattern(const ybstest::CameraPicture& picture)
    {
        const bool black = picture.background == 0xFF000000u;
        const size_t dots = picture.dots.size();
        const int base = dots == 0 ? 0 : dots == 4 ? 2 : dots == 5 ? 4 : 6;
        return base + (black ? 1 : 0);
    }

    // The first display, as the window system has it.
    ybstest::CameraScene _Scene()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_mapped)
        {
            YOSRECT rect{0, 0, 1024, 768};
            if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetDisplayCount() > 0)
                g_oWindowSystem->GetDisplayRect(0, 0, &rect);
            m_scene.displayWidth = rect.right - rect.left;
            m_scene.displayHeight = rect.bottom - rect.top;
            ybstest::MakeCameraMap(m_scene, 0.52, 6, 0.1, 390, 235, m_scene.map);
            m_mapped = true;
        }
        return m_scene;
    }

    // What the touch projectors' first calibration window shows.
    static ybstest::CameraPicture _Shown()
    {
        ybstest::CameraPicture picture;
        YDKPtr<YOSList> devices;
        if (g_pYIPDeviceManager == nullptr || !g_pYIPDeviceManager->GetDevices(&devices) || devices.IsNull())
            return picture;
        YOSInterface* element = nullptr;
        while (devices->PopHead(&element))
        {
            auto* touch = dynamic_cast<YIPDeviceTouchImpl*>(static_cast<YIPDevice*>(element));
            std::vector<YIPCalibrationWindow*> windows =
                touch != nullptr ? touch->GetCalibrationWindows() : std::vector<YIPCalibrationWindow*>();
            if (!windows.empty() && !picture.shown)
            {
                YIPCalibrationWindow* seen = windows.front();
                picture.shown = true;
                picture.background = seen->GetBackground();
                for (const YIP_CALIBRATION_DOT& dot : seen->GetDots())
                    picture.dots.push_back({dot.x, dot.y, dot.width, dot.height, dot.colour});
                for (const YIP_CALIBRATION_TEXT& text : seen->GetTexts())
                    picture.texts.push_back({text.left, text.top, text.right, text.bottom, text.colour});
            }
            for (YIPCalibrationWindow* window : windows)
                window->Release();
            element->Release();
        }
        return picture;
    }

    void _Note(const std::string& line) { std::ofstream(m_folder + "camera", std::ios::app) << line << "\n"; }
    bool _Shoot(const char* name)
    {
        return std::system(("import -window root '" + m_folder + name + "' 2>/dev/null").c_str()) == 0;
    }

    const std::string m_folder;
    Display* m_display = nullptr;
    bool m_whiteShot = false;
    bool m_nineShot = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_mapped = false;
    ybstest::CameraScene m_scene;
    int m_hold = -1;
    bool m_go = false;
};

// The bus, its devices and the FIFO's reader, for the life of the module.
class ProjectorPlay
{
public:
    explicit ProjectorPlay(const std::string& folder) : m_folder(folder)
    {
        std::ifstream list(folder + "devices");
        for (std::string line; std::getline(list, line);)
        {
            std::istringstream words(line);
            std::shared_ptr<ybstest::SimDevice> device = _Device(words);
            if (!device)
                continue;
            m_udev.AddScanEntry(_Entry(*device));
            m_bus.Plug(device);
            m_devices[device->address] = device;
        }
        m_lines = std::make_unique<ybstest::FifoLines>(folder + "plugs",
                                                       [this](const std::string& line) { _Play(line); });
    }
    ~ProjectorPlay() { m_lines.reset(); }
    ProjectorPlay(const ProjectorPlay&) = delete;
    ProjectorPlay& operator=(const ProjectorPlay&) = delete;

private:
    static YBSUdevDevice _Entry(const ybstest::SimDevice& device)
    {
        return ybstest::FakeUdev::Device(device.bus, device.address, projectortest::IdText(device.vendor),
                                         projectortest::IdText(device.product));
    }

    // "projector BUS ADDRESS PRODUCT" or "oem BUS ADDRESS VENDOR PRODUCT";
    // pen and touch projectors are simulated.
    std::shared_ptr<ybstest::SimDevice> _Device(std::istringstream& words)
    {
        std::string kind;
        unsigned bus = 0, address = 0, vendor = YBS_HARDWARE_VENDOR_ID, product = 0;
        if (!(words >> kind >> bus >> address) || bus > 255 || address > 255)
            return nullptr;
        if (kind == "oem" && !(words >> std::hex >> vendor))
            return nullptr;
        if ((kind != "oem" && kind != "projector") || !(words >> std::hex >> product) || vendor > 0xFFFF ||
            product > 0xFFFF || m_devices.count(uint8_t(address)) != 0)
            return nullptr;
        std::unique_ptr<ybstest::SimProjector> simulated;
        if (kind == "projector" && (product == 0x0006 || product == 0x000A))
            simulated = std::make_unique<ybstest::SimPenProjector>(uint8_t(bus), uint8_t(address), uint16_t(product));
        else if (kind == "projector" && product == 0x0010)
        {
            auto touch = std::make_unique<ybstest::SimTouchProjector>(uint8_t(bus), uint8_t(address), false);
            auto camera = std::make_shared<TouchCamera>(m_folder);
            touch->SetFrameSource([camera](uint16_t exposure, uint16_t gain) { return camera->Render(exposure, gain); });
            touch->SetContactHook([camera](const std::vector<uint8_t>& report) { camera->Contact(report); });
            m_cameras[uint8_t(address)] = camera;
            simulated = std::move(touch);
        }
        if (!simulated)
            return projectortest::Projector(uint8_t(bus), uint8_t(address), uint16_t(product), uint16_t(vendor));
        std::shared_ptr<ybstest::SimDevice> device = simulated->Device();
        m_simulated[uint8_t(address)] = std::move(simulated);
        return device;
    }

    void _Play(const std::string& line)
    {
        std::istringstream words(line);
        std::string first, verb;
        std::string played = line;
        bool ok = false;
        if (words >> first && first == "plug")
        {
            std::shared_ptr<ybstest::SimDevice> device = _Device(words);
            if (device)
            {
                m_bus.Plug(device);
                m_devices[device->address] = device;
                m_udev.Post("add", _Entry(*device));
                ok = true;
            }
        }
        else if (first == "wired")
        {
            played = "wired" + _Wired();
            ok = true;
        }
        else if (words >> verb)
        {
            char* end = nullptr;
            const unsigned long address = std::strtoul(first.c_str(), &end, 10);
            auto found = end != nullptr && *end == 0 ? m_devices.find(uint8_t(address)) : m_devices.end();
            unsigned major = 0, minor = 0;
            std::string build;
            auto simulated = found == m_devices.end() ? m_simulated.end() : m_simulated.find(found->first);
            std::string script;
            if (found == m_devices.end())
                ok = false;
            else if (verb == "unplug")
            {
                m_bus.Remove(found->second);
                m_udev.Post("remove", _Entry(*found->second));
                m_devices.erase(found);
                ok = true;
            }
            else if (verb == "version" && words >> major >> minor >> build && major < 256 && minor < 256)
            {
                auto* touch = simulated != m_simulated.end()
                                  ? dynamic_cast<ybstest::SimTouchProjector*>(simulated->second.get())
                                  : nullptr;
                if (touch != nullptr)
                    touch->SendVersion(uint8_t(major), uint8_t(minor), build);
                else
                    found->second->Send(0x81, projectortest::VersionReply(uint8_t(major), uint8_t(minor), build));
                ok = true;
            }
            else if (verb == "play" && simulated != m_simulated.end() && std::getline(words, script))
                ok = simulated->second->Play(script);
            else if (m_cameras.count(found->first) != 0 && simulated != m_simulated.end())
            {
                TouchCamera& camera = *m_cameras[found->first];
                int x = 0, y = 0;
                if (verb == "touch" && words >> x >> y)
                {
                    int sightings = 8;
                    if (!(words >> sightings))
                        sightings = 8;
                    const std::pair<int, int> units = camera.Units(x, y);
                    const std::string at = std::to_string(units.first) + " " + std::to_string(units.second);
                    ok = sightings > 0 && sightings <= 100 &&
                         simulated->second->Play("hold " + std::to_string(sightings) + " " + at + "; empty 2");
                }
                else if (verb == "hold" && words >> x)
                {
                    camera.Hold(x);
                    ok = true;
                }
                else if (verb == "go")
                {
                    camera.Go();
                    ok = true;
                }
            }
        }
        if (!ok)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Line not played: %s", line.c_str());
            played = "refused " + line;
        }
        std::ofstream(m_folder + "played", std::ios::app) << played << "\n";
    }

    // " PRODUCT:DEVICE:BUILD" for each device behind the wired hub.
    static std::string _Wired()
    {
        YDKPtr<YHDHubFactory> factory;
        YDKPtr<YHDHub> hub;
        YDKPtr<YOSList> devices;
        if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&factory) || factory.IsNull() ||
            !factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &hub) || hub.IsNull() ||
            !hub->GetDevices(&devices) || devices.IsNull())
            return " none";
        std::string text;
        YOSInterface* element = nullptr;
        while (devices->PopHead(&element))
        {
            YHDDevice* device = static_cast<YHDDevice*>(element);
            char entry[64];
            std::string build = "-";
            YDKPtr<YOSList> firmware;
            YOSInterface* head = nullptr;
            YDKPtr<YOSData> data;
            YHD_FIRMWARE_VERSION version{};
            if (device->GetFirmwareVersions(&firmware) && !firmware.IsNull() && firmware->GetHead(&head) &&
                head->QueryInterface(IID_YOSData, data.Receive()) && data->GetSize() == sizeof(version))
            {
                std::memcpy(&version, data->GetData(), sizeof(version));
                build = std::to_string(version.build);
            }
            std::snprintf(entry, sizeof(entry), " %08X:%u:%s", unsigned(device->GetProductID()),
                          unsigned(device->GetDeviceID()), build.c_str());
            text += entry;
            element->Release();
        }
        return text;
    }

    const std::string m_folder;
    ybstest::SimBus m_bus;
    ybstest::FakeUdev m_udev;
    std::map<uint8_t, std::shared_ptr<ybstest::SimDevice>> m_devices;
    // The simulated projectors by address; a pulled one stays until its
    // address is plugged again.
    std::map<uint8_t, std::unique_ptr<ybstest::SimProjector>> m_simulated;
    // The touch projectors' cameras, by address (each also held by its
    // projector's callbacks).
    std::map<uint8_t, std::shared_ptr<TouchCamera>> m_cameras;
    // Last: its thread plays on the bus and the devices.
    std::unique_ptr<ybstest::FifoLines> m_lines;
};

// The play ends after the module: the monitor and its devices end first: their streams are on the bus.
class YIPSimBusModule final : public ybstest::SimPlayModule<YIPModule, ProjectorPlay>
{
public:
    explicit YIPSimBusModule(YOSRoot* root) : SimPlayModule(root, "beamer/") {}
};
} // namespace

YDK_IMPLEMENT_MODULE(YIPSimBusModule)
