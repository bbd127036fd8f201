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
//   wired                               lists the wired hub's devices
// Each line played is appended to "beamer/played" ("refused" before a line
// that could not be played; "wired" is followed by the devices behind the
// wired hub as PRODUCT:DEVICE:BUILD, "-" without a firmware list).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "ProjectorTestSupport.h"
#include "YBSFifoLines.h"
#include "YBSSimPlayModule.h"
#include "YBSSimBus.h"
#include "YBSSimProjector.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YHDHub.h"
#include "YIPModule.h"

namespace
{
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
            simulated = std::make_unique<ybstest::SimTouchProjector>(uint8_t(bus), uint8_t(address), false);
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
