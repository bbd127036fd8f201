// The pen's whole road: a capture bar's position report written into the
// simulated USB bus of the real system program (dev_buslink_simbus, its FIFO)
// to the first frame of the real notebook, connected to the bar, that shows
// the point on its page, read back from the X server (XGetImage of a small
// rectangle around the point until it changes). A stroke of 400 points at
// 200 reports a second on a lesson of 50 and of 5,000 strokes, each report a
// point of its own place on the board (its sequence number), beside the same
// 400 points sent as loopback UDP packets to a bare GTK window that paints a
// dot for each (reference_udp_dot), on the same Xvfb in the same run. Then
// the same road with the classroom's wireless pen in place of the bar: its
// packets sent by a virtual radio hub plugged into the system program's
// device source (the bench's plug-in pen_road_hub), read by the hub and
// pen protocols, reported apart. Goals: p99 <= 2 ms at 50 strokes, <= 1.2x
// that at 5,000, <= 5x the reference's p99; lost 0 (every report painted
// once, in order). A report is written only once the one before it is
// painted (or given up after 500 ms), so a report painted out of order
// shows as one never painted; any fails the run.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchLessonFile.h"
#include "BenchRanges.h"
#include "BenchStagedRun.h"
#include "FileTestHelpers.h"
#include "NotebookTestSupport.h"
#include "PackageFixtures.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using Clock = std::chrono::steady_clock;
using notebooktest::WindowBox;

constexpr int kReports = 400;
constexpr auto kReportGap = std::chrono::microseconds(5000); // 200 a second
constexpr auto kPaintLimit = std::chrono::milliseconds(500);
// The board: 68.30 x 38.40 inches, the page's 1366 x 768 units at 20 a unit.
constexpr double kBoardWidth = 68.3, kBoardHeight = 38.4;

// A board's package: the bar's 68.30 x 38.40 inch board mounted flat, its
// pens red styluses of the ids given.
std::string BoardXml(const char* product, const char* name, const char* description, int pens)
{
    std::string styluses;
    for (int id = 1; id <= pens; ++id)
        styluses += "<STYLUS PENID=\"" + std::to_string(id) + "\" STYLE=\"0x8\" WIDTH=\"0.25\" COLOR=\"0xFFD00000\"/>";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE PRODUCTID=\"") + product +
           "\" STYLE=\"0\" NAME=\"" + name +
           "\"><DESCRIPTION>" + description + "</DESCRIPTION><FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" "
           "BOTTOMRIGHT=\"68.3,38.4\"/></SHAPE></FORM><MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Flat\" "
           "ALIGNMENT=\"0x11\" TRANSFORM=\"1,0,0,0,1,0,0,0,1\"><SURFACESHAPES><RECT TOPLEFT=\"0,0\" "
           "BOTTOMRIGHT=\"68.3,38.4\"/></SURFACESHAPES></MOUNTINGSTYLE></MOUNTINGSTYLES><PENS>" +
           styluses + "</PENS></DEVICE>";
}

// The bar, product 7, with one pen; the wireless pen, product 0x1020031,
// with the eleven of its pen bytes.
bool WriteBoardPackages(const std::string& devices)
{
    return capturetest::WritePackage(devices + "/" + capturetest::PackageName(7),
                                     {{"device.xml", BoardXml("0x7", "Capture bar", "A bar on a board", 1)}}) &&
           capturetest::WritePackage(devices + "/" + capturetest::PackageName(0x1020031),
                                     {{"device.xml", BoardXml("0x1020031", "Wireless pen", "A pen", 11)}});
}

bool WriteLessonIn(int strokes, const std::string& path)
{
    benchstrokes::LessonWorld world("/tmp/yorel-penroad-lesson-XXXXXX", true);
    YDKPtr<YOSList> objects;
    g_oObjectFactory->CreateList(&objects);
    for (const std::vector<YOSPOINT>& points : benchstrokes::RandomWalks(11, strokes, 50, 10, 1246, 10, 758))
        objects->AddTail(benchstrokes::MakeStroke(world.factory, points, 3, 0xFF203080u));
    YDKPtr<YOMObject> layer;
    world.factory->CreateLayer(nullptr, objects, &layer);
    YDKPtr<YOSList> layers, pages;
    g_oObjectFactory->CreateList(&layers);
    g_oObjectFactory->CreateList(&pages);
    layers->AddTail(layer);
    YDKPtr<YOMPage> page;
    world.factory->CreatePage(nullptr, 1366, 768, 0xFFFFFFFFu, layers, &page);
    pages->AddTail(page);
    world.factory->CreateDocument(nullptr, pages, &world.document);
    world.document->FinishBuild();
    world.document->PrepareForUse();
    g_oObjectFactory->CreateList(&world.list);
    world.list->AddTail(static_cast<YOMObject*>(world.document.Get()));
    return benchlessonfile::SaveLesson(world, path);
}

// A one-page 1366 x 768 lesson of random strokes of 50 points. The maker's
// core runs in a HOME of its own, so that the system program started later
// finds no bus of it.
bool WriteLesson(int strokes, const std::string& path)
{
    const std::string home = std::getenv("HOME");
    const bool saved = WriteLessonIn(strokes, path);
    ::setenv("HOME", home.c_str(), 1);
    return saved;
}

// Report i's place on the board in hundredths of an inch: rows of 58 points
// 0.95 inch apart, four inches between rows, so that no point's pixels are
// painted before its own report; right of the toolbox that floats over the
// page's left edge.
std::pair<int, int> BoardPoint(int i)
{
    const int row = i / 58, column = i % 58;
    const int x = (row % 2 == 0 ? 900 + column * 95 : 900 + (57 - column) * 95);
    return {x, 600 + row * 400};
}

struct Samples
{
    std::vector<double> micros;
    int lost = 0;
    std::vector<int> lostAt;
    // Painted before their own report was written: out of order.
    int early = 0;
};

// The screen's pixels of a small rectangle, as the server has them.
class Pixels
{
public:
    explicit Pixels(Display* display) : m_display(display) {}
    std::vector<unsigned long> Read(int x, int y, int size) const
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x - size / 2, y - size / 2,
                                  unsigned(size), unsigned(size), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                pixels.push_back(XGetPixel(image, i, j));
        XDestroyImage(image);
        return pixels;
    }

private:
    Display* m_display;
};

// Sends each point with `send` at 200 a second and times it until the
// pixels around its screen place change; a place that changed before its
// point was sent is counted out of order.
template <class Send, class Place>
Samples Measure(Display* display, Send send, Place place)
{
    const Pixels pixels(display);
    std::vector<std::vector<unsigned long>> blank;
    for (int i = 0; i < kReports; ++i)
        blank.push_back(pixels.Read(place(i).first, place(i).second, 3));
    Samples samples;
    Clock::time_point due = Clock::now();
    for (int i = 0; i < kReports; ++i)
    {
        const std::pair<int, int> at = place(i);
        const std::vector<unsigned long> before = pixels.Read(at.first, at.second, 3);
        const bool early = before != blank[size_t(i)];
        std::this_thread::sleep_until(due);
        const Clock::time_point sent = Clock::now();
        send(i);
        bool seen = early;
        Clock::time_point painted = sent;
        while (!seen && Clock::now() - sent < kPaintLimit)
        {
            const std::vector<unsigned long> now = pixels.Read(at.first, at.second, 3);
            painted = Clock::now();
            seen = !now.empty() && now != before;
        }
        if (early)
            ++samples.early;
        else if (!seen)
        {
            ++samples.lost;
            samples.lostAt.push_back(i);
        }
        else
            samples.micros.push_back(std::chrono::duration<double, std::micro>(painted - sent).count());
        due = std::max(due + kReportGap, Clock::now());
    }
    return samples;
}

// Which device draws: the capture bar on the simulated USB bus, or the
// wireless pen behind the virtual hub.
enum class Pen
{
    Bar,
    Wireless
};

// The system program with the simulated bar or the wireless pen and the
// FIFO it is driven through, on the bench's own X server, for the runs of
// that device.
class Road
{
public:
    explicit Road(Pen pen) : m_pen(pen)
    {
        const std::string dir = m_installation.Dir();
        const bool bar = pen == Pen::Bar;
        servicetest::LinkStagedSystem(m_installation, {"dev_buslink.so"});
        ::mkdir((dir + "/devices").c_str(), 0755);
        m_ok = capturetest::WriteDevicePackages(dir + "/devices") && WriteBoardPackages(dir + "/devices");
        const std::string folder = dir + (bar ? "/simbus" : "/hubpen");
        ::mkdir(folder.c_str(), 0755);
        if (bar)
        {
            ::symlink(SIMBUS_PLUGIN, (dir + "/system/dev_buslink_simbus.so").c_str());
            std::ofstream(folder + "/bars") << "bar 1 4 7 1\n";
        }
        else
            ::symlink(PEN_ROAD_HUB_PLUGIN, (dir + "/system/pen_road_hub.so").c_str());
        m_ok = m_ok && ::mkfifo((folder + "/strokes").c_str(), 0600) == 0;
        m_ok = m_ok && WriteLesson(50, dir + "/road50.ink") && WriteLesson(5000, dir + "/road5000.ink");
        m_display = XOpenDisplay(nullptr);
        m_ok = m_ok && m_display != nullptr;
        if (!m_ok)
        {
            std::fprintf(stderr, "the installation, its lessons or the display could not be made\n");
            return;
        }
        m_tray = benchstaged::StartSystemProgram(dir);
        // The plug-in opens its FIFO once the services run (the wireless
        // pen's, once the pen is bound and its capture device there).
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
        while (m_fifo < 0 && Clock::now() < limit)
        {
            m_fifo = ::open((folder + "/strokes").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_fifo < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_ok = m_fifo >= 0;
        if (!m_ok)
        {
            std::string said;
            for (const std::string& line : m_tray->Lines())
                said += line + "\n";
            std::fprintf(stderr, "the %s's FIFO was never opened; the system program said:\n%s",
                         bar ? "simulated bus" : "virtual hub", said.c_str());
            if (!bar)
                std::fprintf(stderr, "the wireless pen's set-up came to:\n%s",
                             yoreltest::ReadFile(folder + "/played").c_str());
        }
    }
    ~Road()
    {
        if (m_fifo >= 0)
            ::close(m_fifo);
        benchstaged::StopSystemProgram(m_installation.Dir(), m_tray);
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    Pen Kind() const { return m_pen; }
    bool Ok() const { return m_ok; }
    Display* XDisplay() const { return m_display; }
    const std::string& Dir() const { return m_installation.Dir(); }

    // The tip down at the stroke's first point; the bar selects its pen
    // first and reports the point as its first position.
    void Down(std::pair<int, int> at)
    {
        if (m_pen == Pen::Bar)
            _Write("4 pen 16");
        _Write(std::string(m_pen == Pen::Bar ? "4 pos " : "down ") + _Point(at));
    }
    void Move(std::pair<int, int> at) { _Write(std::string(m_pen == Pen::Bar ? "4 pos " : "pos ") + _Point(at)); }
    void Up() { _Write(m_pen == Pen::Bar ? "4 up" : "up"); }

private:
    static std::string _Point(std::pair<int, int> at)
    {
        return std::to_string(at.first) + " " + std::to_string(at.second);
    }
    bool _Write(const std::string& line)
    {
        const std::string text = line + "\n";
        return ::write(m_fifo, text.data(), text.size()) == ssize_t(text.size());
    }

    const Pen m_pen;
    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::unique_ptr<yoreltest::ProcessPeer> m_tray;
    Display* m_display = nullptr;
    int m_fifo = -1;
    bool m_ok = false;
};

// The road of the device the running benchmark measures; the one before
// it ends first, so that one system program runs at a time.
std::unique_ptr<Road> g_road;

Road& RoadOf(Pen pen)
{
    if (!g_road || g_road->Kind() != pen)
    {
        g_road.reset();
        g_road = std::make_unique<Road>(pen);
    }
    return *g_road;
}

// The white page within the notebook's view, left of its side panel.
WindowBox PageBox(const std::string& picture)
{
    const WindowBox top = notebooktest::ColourBox(picture, "#FFFFFF", WindowBox{0, 66, 1214, 110});
    const WindowBox right = notebooktest::ColourBox(picture, "#FFFFFF", WindowBox{140, 66, 1074, 676});
    return WindowBox{top.x, top.y, top.width, right.y + right.height - top.y};
}

// The reference: the bare window and a socket to it.
class Reference
{
public:
    Reference() : m_peer(REFERENCE_UDP_DOT, {})
    {
        const std::string line = m_peer.WaitLine("ready", 0, std::chrono::seconds(30));
        int port = 0;
        if (std::sscanf(line.c_str(), "ready %d", &port) != 1)
            return;
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_address.sin_family = AF_INET;
        m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_address.sin_port = htons(uint16_t(port));
    }
    ~Reference()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_peer.Signal(SIGTERM);
        m_peer.WaitExit(std::chrono::seconds(10));
    }
    bool Ok() const { return m_socket >= 0; }
    void Send(int x, int y)
    {
        const std::string text = std::to_string(x) + " " + std::to_string(y);
        ::sendto(m_socket, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&m_address),
                 sizeof m_address);
    }

private:
    yoreltest::ProcessPeer m_peer;
    int m_socket = -1;
    sockaddr_in m_address{};
};

void ReportToPixels(benchmark::State& state, Pen pen)
{
    const int strokes = int(state.range(0));
    Road& road = RoadOf(pen);
    if (!road.Ok())
    {
        state.SkipWithError(pen == Pen::Bar ? "the system program with the simulated bar did not start"
                                            : "the system program with the wireless pen did not start");
        return;
    }
    for (auto _ : state)
    {
        const std::string name = "road" + std::to_string(strokes);
        const std::string shots = std::string(pen == Pen::Bar ? "pen_road_" : "pen_road_wireless_") + name;
        yoreltest::ProcessPeer notebook("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/null 2>&1",
                                                    road.Dir() + "/yorel-notebook", road.Dir() + "/" + name + ".ink"});
        std::string window;
        if (!yoreltest::WaitFor([&] { return !(window = notebooktest::VisibleWindow("^" + name)).empty(); },
                                std::chrono::seconds(90)))
        {
            state.SkipWithError("the notebook's window did not show");
            notebook.Signal(SIGTERM);
            notebook.WaitExit(std::chrono::seconds(30));
            return;
        }
        // The window moves out from under the suite's toolbox once that shows.
        notebooktest::WaitForPlaceBesideToolbox(window);
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(2));
        const WindowBox page = PageBox(notebooktest::Screenshot(shots + "_before.png"));
        auto screen = [&](std::pair<int, int> board) {
            return std::make_pair(page.x + int(board.first / 100.0 / kBoardWidth * page.width + 0.5),
                                  page.y + int(board.second / 100.0 / kBoardHeight * page.height + 0.5));
        };
        // A lesson that was opened is attached to the device by hand: File,
        // then the first entry of Attach Device (above Exit), once the
        // notebook lists the device; a probe stroke near the bottom shows it.
        const Pixels pixels(road.XDisplay());
        const std::pair<int, int> probe = screen({3000, 3700});
        const std::vector<unsigned long> blank = pixels.Read(probe.first, probe.second, 3);
        auto probed = [&] {
            road.Down({2900, 3700});
            road.Move({3000, 3700});
            road.Up();
            return yoreltest::WaitFor([&] { return pixels.Read(probe.first, probe.second, 3) != blank; },
                                      std::chrono::seconds(2));
        };
        // Attach Device toggles: it is chosen again only when a probe has
        // not shown for a while.
        bool connected = false;
        for (int attempt = 0; attempt < 4 && !connected && page.width > 0; ++attempt)
        {
            notebooktest::Xdotool("mousemove --window " + window +
                                  " 21 12 sleep 0.2 click 1 sleep 0.5 key Up sleep 0.1 key Up sleep 0.1 "
                                  "key Right sleep 0.3 key Return");
            connected = yoreltest::WaitFor(probed, std::chrono::seconds(20));
        }
        if (!connected)
        {
            notebooktest::Screenshot(shots + "_unattached.png");
            std::fprintf(stderr, "page %d,%d %dx%d, probe at %d,%d\n", page.x, page.y, page.width, page.height,
                         probe.first, probe.second);
            state.SkipWithError("the device's ink never reached the notebook's page");
            notebook.Signal(SIGTERM);
            notebook.WaitExit(std::chrono::seconds(30));
            return;
        }
        yoreltest::WaitFor([] { return false; }, std::chrono::milliseconds(500));

        // The pen goes down at the stroke's first point; each report from
        // it on is a sample.
        const Samples ours = Measure(
            road.XDisplay(),
            [&](int i) {
                if (i == 0)
                    road.Down(BoardPoint(i));
                else
                    road.Move(BoardPoint(i));
            },
            [&](int i) { return screen(BoardPoint(i)); });
        road.Up();
        yoreltest::WaitFor([] { return false; }, std::chrono::milliseconds(500));
        notebooktest::Screenshot(shots + "_after.png");
        notebook.Signal(SIGTERM);
        notebook.WaitExit(std::chrono::seconds(30));

        Samples reference;
        {
            Reference bare;
            if (!bare.Ok())
            {
                state.SkipWithError("the reference window did not start");
                return;
            }
            reference = Measure(
                road.XDisplay(),
                [&](int i) {
                    const std::pair<int, int> at = screen(BoardPoint(i));
                    bare.Send(at.first, at.second);
                },
                [&](int i) { return screen(BoardPoint(i)); });
        }
        const char* device = pen == Pen::Bar ? "bar" : "wireless pen";
        if (!ours.lostAt.empty())
        {
            std::string which;
            for (int i : ours.lostAt)
                which += " " + std::to_string(i);
            std::fprintf(stderr, "%s, %d strokes: reports never painted:%s\n", device, strokes, which.c_str());
        }
        state.counters["median_us"] = benchranges::Percentile(ours.micros, 0.5);
        state.counters["p99_us"] = benchranges::Percentile(ours.micros, 0.99);
        state.counters["max_us"] = benchranges::Percentile(ours.micros, 1.0);
        state.counters["lost"] = ours.lost;
        state.counters["reordered"] = ours.early;
        state.counters["ref_median_us"] = benchranges::Percentile(reference.micros, 0.5);
        state.counters["ref_p99_us"] = benchranges::Percentile(reference.micros, 0.99);
        state.counters["ref_max_us"] = benchranges::Percentile(reference.micros, 1.0);
        const double refP99 = benchranges::Percentile(reference.micros, 0.99);
        state.counters["p99_ratio"] = refP99 > 0 ? benchranges::Percentile(ours.micros, 0.99) / refP99 : 0;
        if (ours.lost > 0 || ours.early > 0)
        {
            std::fprintf(stderr,
                         "%s, %d strokes: %d of %d reports lost, %d out of order; median %.0f us, p99 %.0f us\n",
                         device, strokes, ours.lost, kReports, ours.early, benchranges::Percentile(ours.micros, 0.5),
                         benchranges::Percentile(ours.micros, 0.99));
            state.SkipWithError("reports were lost or painted out of order");
            return;
        }
    }
}

void BM_ReportToPixels(benchmark::State& state)
{
    ReportToPixels(state, Pen::Bar);
}
void BM_WirelessPenToPixels(benchmark::State& state)
{
    ReportToPixels(state, Pen::Wireless);
}
BENCHMARK(BM_ReportToPixels)->Arg(50)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WirelessPenToPixels)->Arg(50)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return benchstaged::Main(argc, argv, YOREL_STAGE_DIR, "1366x768x24", [] {
        benchmark::RunSpecifiedBenchmarks();
        g_road.reset();
    });
}
