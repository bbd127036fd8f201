// A teacher brings back what she wrote on a capture bar with no computer
// attached: the staged system program drives a simulated bar on the
// simulated USB bus; the staged notebook connected to the bar shows
// "Download ink" in its status bar, and a click on it puts the strokes the
// bar's memory holds on new pages of the lesson. A memory damaged midway
// leaves the pages so far, which one undo takes back; a whole memory is
// cleared afterwards, as the Notebook page of the settings says, and the
// pane goes. The system program's download dialog follows each download,
// and its Cancel ends one. Beside the notebook, the system program's
// "Devices" page makes the bar's pen red for its next stroke, and measuring
// the surface with a tap leaves no ink. Screenshots are kept under the build
// folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BarInkEncoder.h"
#include "NotebookTestSupport.h"
#include "PackageFixtures.h"
#include "SimBusTray.h"

namespace
{
using notebooktest::Output;
using notebooktest::WindowBox;
using yoreltest::ProcessPeer;

constexpr std::chrono::seconds kShown(60);

// A board of 68.30 x 38.40 (a page of 1366 x 768) whose first pen is a blue
// stylus 0.25 wide, as product 7; `style` its class style bits.
bool WriteBoardPackage(const std::string& devices, const std::string& style = "0")
{
    const std::string outline =
        "<FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"68.3,38.4\"/></SHAPE></FORM>";
    const std::string board =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE PRODUCTID=\"0x7\" STYLE=\"" + style +
        "\" NAME=\"Capture bar\">"
        "<DESCRIPTION>A bar on a board</DESCRIPTION>" +
        outline +
        "<MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Flat\" ALIGNMENT=\"0x11\" TRANSFORM=\"1,0,0,0,1,0,0,0,1\">"
        "<SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"68.3,38.4\"/></SURFACESHAPES></MOUNTINGSTYLE>"
        "</MOUNTINGSTYLES><PENS><STYLUS PENID=\"1\" STYLE=\"0x8\" WIDTH=\"0.25\" COLOR=\"0xFF0000C0\"/></PENS>"
        "</DEVICE>";
    return capturetest::WritePackage(devices + "/" + capturetest::PackageName(7), {{"device.xml", board}});
}

std::vector<std::string> Detached(const std::string& program) { return {"-c", "exec \"$0\" >/dev/null", program}; }

// A screenshot's pixels, kept under the build folder by its name.
class Picture
{
public:
    explicit Picture(const std::string& name) : m_path(notebooktest::Screenshot(name)) { Load(); }
    // The screen in a file of the test's own (copies of the test running at
    // once share the build folder).
    struct Own
    {
        std::string path;
    };
    explicit Picture(const Own& own) : m_path(own.path)
    {
        std::system(("import -window root " + m_path + " 2>/dev/null").c_str());
        Load();
    }
    void Load()
    {
        const std::string raw = m_path + ".rgb";
        const std::string size = Output("convert " + m_path + " -format '%w %h' info: 2>/dev/null");
        std::sscanf(size.c_str(), "%d %d", &m_width, &m_height);
        if (std::system(("convert " + m_path + " -depth 8 rgb:" + raw + " 2>/dev/null").c_str()) != 0)
            return;
        std::ifstream in(raw, std::ios::binary);
        m_rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ::unlink(raw.c_str());
    }
    const std::string& Path() const { return m_path; }
    long At(int x, int y) const
    {
        const size_t at = (size_t(y) * size_t(m_width) + size_t(x)) * 3;
        if (x < 0 || y < 0 || x >= m_width || y >= m_height || at + 2 >= m_rgb.size())
            return -1;
        return long(uint8_t(m_rgb[at])) << 16 | long(uint8_t(m_rgb[at + 1])) << 8 | long(uint8_t(m_rgb[at + 2]));
    }
    // About the stylus's blue (or with `red` red) within `reach` pixels.
    bool InkNear(int x, int y, int reach = 2, bool red = false) const
    {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
            {
                const long rgb = At(x + dx, y + dy);
                const int strong = int(red ? rgb >> 16 & 0xFF : rgb & 0xFF);
                const int weak = int(red ? rgb & 0xFF : rgb >> 16 & 0xFF);
                if (rgb >= 0 && weak < 80 && (rgb >> 8 & 0xFF) < 80 && strong > 140)
                    return true;
            }
        return false;
    }
    // The page sorter's thumbnails: runs of a page's white (grey for the
    // current page) down the column just inside their left edge.
    int Thumbnails() const
    {
        int count = 0, run = 0;
        for (int y = 100; y < m_height - 60; ++y)
        {
            const long rgb = At(1244, y);
            run = rgb == 0xFFFFFF || rgb == 0xE5E5E5 ? run + 1 : 0;
            count += run == 30 ? 1 : 0;
        }
        return count;
    }
    // Where the "Download ink" pane's picture is in the status bar, as a
    // person finds it; x -1 when it is not there.
    std::pair<int, int> DownloadPane() const
    {
        const std::string strip = m_path + ".strip.png";
        const std::string icon = m_path + ".icon.png";
        std::system(("convert " + m_path + " -crop " + std::to_string(m_width) + "x28+0+" +
                     std::to_string(m_height - 28) + " +repage " + strip +
                     " && convert " DOWNLOAD_INK_ICON " -background '#DCDAD5' -flatten " + icon + " 2>/dev/null")
                        .c_str());
        const std::string out =
            Output("compare -metric RMSE -subimage-search " + strip + " " + icon + " null: 2>&1; true");
        ::unlink(strip.c_str());
        ::unlink(icon.c_str());
        double score = 1;
        int x = -1, y = -1;
        const size_t open = out.find('(');
        if (open == std::string::npos || std::sscanf(out.c_str() + open, "(%lf) @ %d,%d", &score, &x, &y) != 3 ||
            score > 0.05)
            return {-1, -1};
        return {x + 8, m_height - 28 + y + 8};
    }

private:
    std::string m_path;
    int m_width = 0, m_height = 0;
    std::string m_rgb;
};

// The white page within the view, left of the side panel: its left edge
// where the toolbox does not cover it, its bottom right of the toolbox.
WindowBox PageBox(const Picture& picture)
{
    const WindowBox top = notebooktest::ColourBox(picture.Path(), "#FFFFFF", WindowBox{0, 66, 1214, 110});
    const WindowBox right = notebooktest::ColourBox(picture.Path(), "#FFFFFF", WindowBox{140, 66, 1074, 676});
    return WindowBox{top.x, top.y, top.width, right.y + right.height - top.y};
}

// How many points along the stroke (four between each two of its points)
// show the stylus's blue (or red) on the page, of how many looked at.
std::pair<int, int> InkAlong(const Picture& picture, const WindowBox& page, const ybstest::InkStroke& stroke,
                             bool red = false)
{
    // Hundredths of the board, 20 page units to its unit.
    auto screen = [&](double x, double y) {
        return std::make_pair(int(std::lround(page.x + x / 100.0 * 20.0 * page.width / 1366.0)),
                              int(std::lround(page.y + y / 100.0 * 20.0 * page.height / 768.0)));
    };
    int inked = 0, looked = 0;
    for (size_t i = 0; i + 1 < stroke.points.size(); ++i)
        for (int k = 0; k < 4; ++k)
        {
            const double t = k / 4.0;
            const auto point = screen(stroke.points[i].first * (1 - t) + stroke.points[i + 1].first * t,
                                      stroke.points[i].second * (1 - t) + stroke.points[i + 1].second * t);
            ++looked;
            inked += picture.InkNear(point.first, point.second, 2, red) ? 1 : 0;
        }
    return {inked, looked};
}

class NotebookStoredInk : public simbustray::SimBusTrayTest
{
protected:
    void SetUp() override
    {
        SimBusTrayTest::SetUp();
        ASSERT_TRUE(WriteBoardPackage(m_installation.Dir() + "/devices"));
        std::ofstream(m_simbus + "bars") << "bar 1 4 7 1\n";
        m_display.reset(new notebooktest::OwnXServer(1366, 768));
        ASSERT_TRUE(m_display->Running());
    }
    void TearDown() override { m_display.reset(); }

    // The stroke text's ink in the bar's memory; its encoder.
    ybstest::InkEncoder LoadMemory(const std::string& name, bool align = true)
    {
        ybstest::InkEncoder ink =
            ybstest::EncodeInk(ybstest::ReadInkText(std::string(YBS_BAR_FIXTURES "/ink/") + name + ".txt"));
        const std::vector<uint8_t> bytes = ink.Finish(align);
        const std::string path = m_installation.Dir() + "/" + name + ".bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        EXPECT_TRUE(Play({"4 memory " + path}));
        return ink;
    }
    // The bar's side of the session so far, as the FIFO records it.
    std::string BarSession()
    {
        const std::string path = m_installation.Dir() + "/session.bin";
        ::unlink(path.c_str());
        if (!Play({"4 record " + path}))
            return std::string();
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Whether the bar has answered `transfers` requests for its ink and
    // the hello after each (what the host does when a transfer ends).
    bool TransfersEnded(size_t transfers)
    {
        const std::string announce("\x06\x64", 2), hello("\x83\x21\x55\x74", 4);
        const std::string session = BarSession();
        size_t seen = 0;
        for (size_t at = session.find(announce); at != std::string::npos; at = session.find(announce, at + 1))
            seen += session.find(hello, at) != std::string::npos ? 1 : 0;
        return seen >= transfers;
    }

    // The notebook's untitled lesson shows, connects to the bar and
    // downloads at once, as its settings say (the bar's memory is empty
    // yet), and its window moves out from under the toolbox. The window, or
    // empty.
    std::string ConnectedNotebook()
    {
        std::string window;
        if (!yoreltest::WaitFor([&] { return !(window = notebooktest::VisibleWindow("Untitled - ")).empty(); },
                                std::chrono::seconds(90)))
            return std::string();
        EXPECT_TRUE(yoreltest::WaitFor([&] { return TransfersEnded(1); }, kShown)) << "the first download ended";
        EXPECT_TRUE(notebooktest::WaitForPlaceBesideToolbox(window));
        return HasFailure() ? std::string() : window;
    }

    std::unique_ptr<notebooktest::OwnXServer> m_display;
};

TEST_F(NotebookStoredInk, ClickingDownloadInkPutsTheStoredStrokesOnNewPages)
{
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
        ProcessPeer notebook("/bin/sh", Detached(m_installation.Dir() + "/yorel-notebook"));
        const std::string window = ConnectedNotebook();
        ASSERT_FALSE(window.empty());
        // The window lays its status bar out again once it has moved: the
        // pane is taken where two looks in a row find it.
        std::pair<int, int> pane{-1, -1};
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                const std::pair<int, int> before = pane;
                pane = Picture("bar_ink_connected.png").DownloadPane();
                return pane.first >= 0 && pane == before;
            },
            kShown))
            << "the bar's memory reads as used: the pane shows";

        // The Notebook page of the settings: the storage is cleared after a
        // download (looked at in the kept screenshot).
        ASSERT_TRUE(notebooktest::Xdotool("mousemove 1259 756 sleep 0.2 click 1"));
        std::string settings;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(settings = notebooktest::VisibleWindow("^Settings$")).empty(); },
                                       kShown));
        const WindowBox dialog = notebooktest::WindowGeometry(settings);
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                const Picture page("bar_ink_settings.png");
                // The check mark in the box of "Clear a device's storage
                // after downloading", the last of the options.
                int dark = 0;
                for (int y = 266; y <= 276; ++y)
                    for (int x = 221; x <= 231; ++x)
                        dark += notebooktest::Luma(page.At(dialog.x + x, dialog.y + y)) < 120 ? 1 : 0;
                return dark >= 4;
            },
            kShown));
        ASSERT_TRUE(notebooktest::ClickIn(settings, 553, 437)) << "Cancel";
        ASSERT_TRUE(yoreltest::WaitFor([&] { return notebooktest::VisibleWindow("^Settings$").empty(); }, kShown));

        // A memory cut midway: the pages so far, and one undo takes them back.
        LoadMemory("cut_midway", false);
        ASSERT_TRUE(notebooktest::Xdotool("mousemove " + std::to_string(pane.first) + " " +
                                          std::to_string(pane.second) + " sleep 0.2 click 1"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Picture("bar_ink_cut.png").Thumbnails() == 2; }, kShown));
        EXPECT_GE(Picture("bar_ink_cut.png").DownloadPane().first, 0) << "a damaged download clears nothing";
        ASSERT_TRUE(notebooktest::Xdotool("mousemove --window " + window + " 600 300 sleep 0.2 key ctrl+z"));
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                const Picture undone("bar_ink_undone.png");
                const WindowBox page = PageBox(undone);
                return undone.Thumbnails() == 1 && notebooktest::ColourBox(undone.Path(), "#0000C0", page).width == 0;
            },
            kShown));

        // The system program shows its download dialog over the settings
        // window; the bar holds back at 40 %, and the dialog's Cancel
        // ends the download with no page added and the bar's ink kept.
        ybstest::InkEncoder many;
        for (int stroke = 0; stroke < 200; ++stroke)
        {
            many.Pen(16);
            many.Start(100 * stroke, 0);
            for (int i = 1; i < 100; ++i)
                many.To(100 * stroke + (i * i) % 37, 30 * i);
            many.End();
        }
        const std::vector<uint8_t> bytes = many.Finish();
        const std::string manyPath = m_installation.Dir() + "/many.bin";
        std::ofstream(manyPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        ASSERT_TRUE(Play({"4 memory " + manyPath, "4 stopat " + std::to_string(bytes.size() * 40 / 100)}));
        ASSERT_TRUE(notebooktest::Xdotool("mousemove " + std::to_string(pane.first) + " " +
                                          std::to_string(pane.second) + " sleep 0.2 click 1"));
        std::string download;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return !(download = notebooktest::VisibleWindow("^Downloading Ink$")).empty(); }, kShown));
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
        Picture("bar_ink_download_dialog.png");
        const WindowBox box = notebooktest::WindowGeometry(download);
        ASSERT_TRUE(notebooktest::ClickIn(download, box.width - 63, box.height - 34)) << "Cancel";
        ASSERT_TRUE(yoreltest::WaitFor([&] { return notebooktest::VisibleWindow("^Downloading Ink$").empty(); }, kShown));
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                const Picture cancelled("bar_ink_cancelled.png");
                return cancelled.Thumbnails() == 1 && cancelled.DownloadPane().first >= 0;
            },
            kShown))
            << "no page added, and the bar's memory kept";
        EXPECT_FALSE(Output("xdotool getwindowname " + window + " 2>/dev/null").empty()) << "the notebook goes on";
        ASSERT_TRUE(Play({"4 stopat -1"}));
        const ybstest::InkEncoder ink = LoadMemory("tools_and_pages");

        // The whole memory: a stroke a page on three new pages, then the
        // memory is cleared and the pane goes.
        ASSERT_TRUE(notebooktest::Xdotool("mousemove " + std::to_string(pane.first) + " " +
                                          std::to_string(pane.second) + " sleep 0.2 click 1"));
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                const Picture done("bar_ink_downloaded.png");
                return done.Thumbnails() == 3 && done.DownloadPane().first < 0;
            },
            kShown))
            << "three pages, and the cleared memory shows no pane";
        ASSERT_EQ(ink.Strokes().size(), 3u);
        // The last page shows; each stroke is looked at on its own page.
        for (int page = 2; page >= 0; --page)
        {
            const std::string name = "bar_ink_page_" + std::to_string(page + 1) + ".png";
            std::pair<int, int> along{0, 0};
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] {
                    const Picture shot(name);
                    along = InkAlong(shot, PageBox(shot), ink.Strokes()[size_t(page)]);
                    return along.first >= along.second * 9 / 10;
                },
                kShown))
                << name << ": " << along.first << " of " << along.second << " points inked";
            // "Previous Page" on the toolbar.
            if (page > 0)
            {
                ASSERT_TRUE(notebooktest::ClickIn(window, 410, 44));
            }
        }

        notebook.Signal(SIGTERM);
        notebook.WaitExit(std::chrono::seconds(30));
        ShutDown(tray);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The "Devices" page of the system program's settings beside a notebook
// connected to the bar: the pen made red in the pen settings draws the
// bar's next stroke red there, and a tap that measures the surface leaves
// no ink on the page.
class DevicesPageBesideANotebook : public NotebookStoredInk
{
protected:
    void SetUp() override
    {
        NotebookStoredInk::SetUp();
        // A size to choose: the page's Measure works.
        ASSERT_TRUE(WriteBoardPackage(m_installation.Dir() + "/devices", "0x2"));
    }
    // The settings word shows the settings window; the page's name typed
    // into the page list, Return. The window, or empty.
    std::string OpenDevicesPage()
    {
        ProcessPeer show(Tray().c_str(), {"<COMMAND NAME=\"YOS_SHOW_SETTINGS\"/>"});
        EXPECT_EQ(show.WaitExit(std::chrono::seconds(60)), 0);
        std::string window;
        if (!yoreltest::WaitFor([&] { return !(window = notebooktest::VisibleWindow("^Settings$")).empty(); },
                                kShown))
            return std::string();
        EXPECT_TRUE(notebooktest::Xdotool("mousemove --window " + window +
                                          " 60 40 click 1 sleep 0.3 type --delay 80 Devices"));
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.3 key Return sleep 1"));
        return window;
    }
    bool Shows(const std::string& title) { return !notebooktest::VisibleWindow(title).empty(); }
    // The screen, in the test's own folder and kept under the build's.
    Picture Shot(const std::string& name)
    {
        Picture picture(Picture::Own{m_installation.Dir() + "/" + name});
        ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
        std::system(("cp '" + picture.Path() + "' '" NOTEBOOK_SCREENSHOTS "/" + name + "' 2>/dev/null").c_str());
        return picture;
    }
};

TEST_F(DevicesPageBesideANotebook, ThePenMadeRedDrawsRedAndAMeasuringTapLeavesNoInk)
{
    // Hundredths of the board, 20 page units to its unit, as the stored ink.
    const auto screen = [](const WindowBox& page, int x, int y) {
        return std::make_pair(int(std::lround(page.x + x / 100.0 * 20.0 * page.width / 1366.0)),
                              int(std::lround(page.y + y / 100.0 * 20.0 * page.height / 768.0)));
    };
    const auto strokeOf = [](int x, int y, int dx, int dy) {
        ybstest::InkStroke stroke;
        for (int i = 0; i <= 20; ++i)
            stroke.points.push_back({x + dx * i, y + dy * i});
        return stroke;
    };
    const auto lines = [](const ybstest::InkStroke& stroke) {
        std::vector<std::string> played = {"4 pen 16"};
        for (const auto& point : stroke.points)
            played.push_back("4 pos " + std::to_string(point.first) + " " + std::to_string(point.second));
        played.push_back("4 up");
        return played;
    };
    // Waits until the stroke shows red on the page; the page's box.
    const auto showsRed = [&](const ybstest::InkStroke& stroke, const std::string& name, WindowBox* page) {
        std::pair<int, int> along{0, 0};
        const bool red = yoreltest::WaitFor(
            [&] {
                const Picture shot = Shot(name);
                *page = PageBox(shot);
                along = InkAlong(shot, *page, stroke, true);
                return along.first >= along.second * 9 / 10;
            },
            kShown);
        EXPECT_TRUE(red) << name << ": " << along.first << " of " << along.second << " points red";
        return red;
    };
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
        ProcessPeer notebook("/bin/sh", Detached(m_installation.Dir() + "/yorel-notebook"));
        ASSERT_FALSE(ConnectedNotebook().empty());

        // Pens: the bar's pen, the palette's red (third row, first square),
        // the dialog's OK, the page's OK.
        std::string settings = OpenDevicesPage();
        ASSERT_FALSE(settings.empty()) << "the settings window shows";
        ASSERT_TRUE(notebooktest::ClickIn(settings, 484, 250));
        std::string pens;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(pens = notebooktest::VisibleWindow("^Pen Settings$")).empty(); },
                                       kShown));
        ASSERT_TRUE(notebooktest::ClickIn(pens, 60, 59));
        ASSERT_TRUE(notebooktest::Xdotool("sleep 0.3"));
        ASSERT_TRUE(notebooktest::ClickIn(pens, 194, 138));
        ASSERT_TRUE(notebooktest::Xdotool("sleep 0.5"));
        Shot("devices_notebook_pens_red.png");
        ASSERT_TRUE(notebooktest::ClickIn(pens, 244, 367));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !Shows("^Pen Settings$"); }, kShown));
        ASSERT_TRUE(notebooktest::ClickIn(settings, 462, 437));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !Shows("^Settings$"); }, kShown));

        // The bar's next stroke is red, with none of the pen's blue.
        const ybstest::InkStroke first = strokeOf(1500, 1000, 150, 50);
        ASSERT_TRUE(Play(lines(first)));
        WindowBox page;
        ASSERT_TRUE(showsRed(first, "devices_notebook_red_stroke.png", &page));
        EXPECT_EQ(InkAlong(Shot("devices_notebook_red_stroke.png"), page, first).first, 0) << "no blue on it";

        // Measure, a tap near the board's far corner ends the dialog; the
        // page's Cancel. The notebook's page takes no ink of it: the stroke
        // after it shows, the place of the tap stays clear.
        settings = OpenDevicesPage();
        ASSERT_FALSE(settings.empty()) << "the settings window shows again";
        ASSERT_TRUE(notebooktest::ClickIn(settings, 248, 250));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Shows("^Measure Surface$"); }, kShown));
        Shot("devices_notebook_measure.png");
        ASSERT_TRUE(Play({"4 pen 16", "4 pos 6300 3400", "4 pos 6300 3400", "4 up"}));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !Shows("^Measure Surface$"); }, kShown)) << "the tap measured";
        ASSERT_TRUE(notebooktest::ClickIn(settings, 553, 437));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !Shows("^Settings$"); }, kShown));
        const ybstest::InkStroke second = strokeOf(1500, 2500, 150, 0);
        ASSERT_TRUE(Play(lines(second)));
        ASSERT_TRUE(showsRed(second, "devices_notebook_after_measure.png", &page));
        const Picture after = Shot("devices_notebook_after_measure.png");
        const auto tap = screen(page, 6300, 3400);
        EXPECT_FALSE(after.InkNear(tap.first, tap.second, 8, true)) << "no red where the tap was";
        EXPECT_FALSE(after.InkNear(tap.first, tap.second, 8)) << "no blue where the tap was";

        notebook.Signal(SIGTERM);
        notebook.WaitExit(std::chrono::seconds(30));
        ShutDown(tray);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
