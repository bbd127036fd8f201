// dev_buslink on the simulated bus, for tests that run a real system program
// with capture bars: a test installation stages this plug-in in place of
// dev_buslink. The bars are listed in "simbus/bars" of the installation,
// one a line:
//   bar BUS ADDRESS PRODUCT DEVICE      (the ids of the bar's memory)
// and the lines a test writes into the FIFO "simbus/strokes" beside it
// play on them:
//   ADDRESS pen CODE | pos X Y | up | buttons BITS | status S | damaged
//   ADDRESS unplug                      pulls the bar off the bus
//   ADDRESS record PATH                 writes its session as a byte fixture
//   ADDRESS memory PATH                 the file's bytes become its stored ink
//   ADDRESS stopat BYTES                its transfers hold back after so many bytes (-1: whole)
// Each line played is appended to "simbus/played", so a test knows when.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "YBSFifoLines.h"
#include "YBSSimPlayModule.h"
#include "YBSSimBarDevice.h"
#include "YBSSimBus.h"
#include "YBSUSBConnectionModule.h"
#include "YDKPlatform.h"

namespace
{
// The bus, its bars and the FIFO's reader, for the life of the services.
class SimBusPlay
{
public:
    explicit SimBusPlay(const std::string& folder) : m_folder(folder)
    {
        std::ifstream list(folder + "bars");
        for (std::string line; std::getline(list, line);)
        {
            std::istringstream words(line);
            std::string kind;
            unsigned bus = 0, address = 0;
            ybstest::SimBarConfig config;
            if (!(words >> kind >> bus >> address >> config.productId >> config.deviceId) || kind != "bar" ||
                bus > 255 || address > 255)
                continue;
            auto bar = std::make_unique<ybstest::SimBarDevice>(uint8_t(bus), uint8_t(address), config);
            m_bus.Plug(bar->Device());
            m_bars[int(address)] = std::move(bar);
        }
        m_lines = std::make_unique<ybstest::FifoLines>(folder + "strokes",
                                                       [this](const std::string& line) { _Play(line); });
    }
    ~SimBusPlay()
    {
        m_lines.reset();
        m_bars.clear();
    }
    SimBusPlay(const SimBusPlay&) = delete;
    SimBusPlay& operator=(const SimBusPlay&) = delete;

private:
    void _Play(const std::string& line)
    {
        std::istringstream words(line);
        int address = -1;
        std::string verb;
        if (!(words >> address >> verb))
            return;
        auto found = m_bars.find(address);
        if (found == m_bars.end())
            return;
        ybstest::SimBar& bar = found->second->Bar();
        unsigned a = 0, b = 0;
        std::string path;
        bool played = true;
        if (verb == "pen" && words >> a)
            bar.PenSelect(uint8_t(a));
        else if (verb == "pos" && words >> a >> b)
            bar.Position(uint16_t(a), uint16_t(b));
        else if (verb == "up")
            bar.PenUp();
        else if (verb == "buttons" && words >> a)
            bar.Buttons(uint16_t(a));
        else if (verb == "status" && words >> a)
            bar.Status(uint8_t(a));
        else if (verb == "damaged")
            bar.SendDamaged();
        else if (verb == "unplug")
            m_bus.Remove(found->second->Device());
        else if (verb == "stopat")
        {
            long long bytes = -1;
            played = bool(words >> bytes);
            if (played)
                bar.StopTransfersAt(bytes);
        }
        else if (verb == "record" && words >> path)
            played = bar.WriteFixture(path);
        else if (verb == "memory" && words >> path)
        {
            std::ifstream in(path, std::ios::binary);
            played = in.good();
            if (played)
                bar.LoadInk(
                    std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        else
            played = false;
        std::ofstream(m_folder + "played", std::ios::app) << (played ? "" : "refused ") << line << "\n";
    }

    const std::string m_folder;
    ybstest::SimBus m_bus;
    std::map<int, std::unique_ptr<ybstest::SimBarDevice>> m_bars;
    // Last: its thread plays on the bus and the bars.
    std::unique_ptr<ybstest::FifoLines> m_lines;
};

// The play ends after the module: the connections end first; their streams hold the devices they claimed.
class YBSSimBusModule final : public ybstest::SimPlayModule<YBSUSBConnectionModule, SimBusPlay>
{
public:
    explicit YBSSimBusModule(YOSRoot* root) : SimPlayModule(root, "simbus/") {}
};
} // namespace

YDK_IMPLEMENT_MODULE(YBSSimBusModule)
