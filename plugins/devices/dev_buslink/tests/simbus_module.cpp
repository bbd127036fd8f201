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
// Each line played is appended to "simbus/played", so a test knows when.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
        // Read and write: the FIFO never reads as ended when a writer closes.
        m_fifo = ::open((folder + "strokes").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            m_wake[0] = m_wake[1] = -1;
        if (m_fifo >= 0 && m_wake[0] >= 0)
            m_reader = std::thread([this] { _Read(); });
    }
    ~SimBusPlay()
    {
        if (m_wake[1] >= 0 && ::write(m_wake[1], "x", 1) < 0)
        {
        }
        if (m_reader.joinable())
            m_reader.join();
        for (int fd : {m_fifo, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
        m_bars.clear();
    }
    SimBusPlay(const SimBusPlay&) = delete;
    SimBusPlay& operator=(const SimBusPlay&) = delete;

private:
    void _Read()
    {
        std::string pending;
        char buffer[512];
        for (;;)
        {
            pollfd fds[2] = {{m_fifo, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents != 0)
                return;
            const ssize_t got = ::read(m_fifo, buffer, sizeof(buffer));
            if (got <= 0)
                continue;
            pending.append(buffer, size_t(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;)
            {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                _Play(line);
            }
        }
    }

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
    int m_fifo = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_reader;
};

class YBSSimBusModule final : public YBSUSBConnectionModule
{
public:
    explicit YBSSimBusModule(YOSRoot* root) : YBSUSBConnectionModule(root) {}
    ~YBSSimBusModule() override { m_play.reset(); }

    YOSBOOL Shutdown() override
    {
        // The connections end first; their streams hold the devices they claimed.
        const YOSBOOL done = YBSUSBConnectionModule::Shutdown();
        m_play.reset();
        return done;
    }

protected:
    YOSBOOL CreateServices() override
    {
        if (!m_play)
        {
            char folder[4096] = {};
            YDKGetApplicationDirectory(folder, sizeof(folder));
            m_play = std::make_unique<SimBusPlay>(std::string(folder) + "simbus/");
        }
        return YBSUSBConnectionModule::CreateServices();
    }

private:
    std::unique_ptr<SimBusPlay> m_play;
};
} // namespace

YDK_IMPLEMENT_MODULE(YBSSimBusModule)
