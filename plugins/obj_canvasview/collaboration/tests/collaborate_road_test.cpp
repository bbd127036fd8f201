// Collaborate as a teacher chooses it: the staged suite on an X server of the
// test's own, the notebook on a one-page lesson with a text and a stroke, a
// right click on the page's thumbnail in the side panel and "Collaborate".
// The system program hands the command to a recording stand-in of the
// collaboration plug-in, or, without one, says that no handler took it;
// both files stay in the suite's temporary folder either way. With the
// collaboration plug-in and two simulated wireless tablets behind a virtual
// hub in the system program (its own device stack making their tablet
// devices), the teacher's window opens with a view per tablet, each showing
// the lesson's text and stroke, each tablet writes in its own view, the
// teacher's pause stops them, and closing saves the group work and tells a
// running gallery.
//
// The screenshots kept: collaborate_menu.png (the thumbnail's menu),
// collaborate_done.png (after the choice), collaborate_views_*.png (both
// students' copies of the lesson) and collaborate_teacher.png (the
// teacher's window with both students' strokes).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogRingReader.h"
#include "NotebookBoardTest.h"
#include "NotebookTestSupport.h"
#include "ScreenPictures.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Count;
using notebooktest::Output;
using notebooktest::Screenshot;
using notebooktest::VisibleWindow;
using notebooktest::WindowBox;
using notebooktest::Xdotool;
using yoreltest::ProcessPeer;

// A green page with a text and a thick blue stroke across its lower half.
const char* const kLessonPage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"10\" W=\"1024\" H=\"768\" COLOR=\"FFFFFFFF\" "
    "ACTIVE_LAYER=\"0\"><LAYER ID=\"11\"><OBJ T=\"rect\" ID=\"12\" X1=\"0\" Y1=\"0\" X2=\"1024\" Y2=\"768\" "
    "FC=\"FF00B000\"/><OBJ T=\"text\" ID=\"13\" X1=\"100\" Y1=\"100\" X2=\"700\" Y2=\"180\"><TEXT>{\\rtf1\\ansi "
    "\\fs48 Hello class}</TEXT></OBJ><OBJ T=\"stroke\" ID=\"14\" X1=\"150\" Y1=\"560\" X2=\"870\" Y2=\"600\" "
    "LW=\"16\" LC=\"FF0000FF\" PTS=\"0 5\"/></LAYER></PAGE>";
// The stroke's points: five little-endian float pairs.
std::string LessonPoints()
{
    const float points[] = {150, 560, 330, 570, 510, 580, 690, 590, 870, 600};
    std::string bytes;
    for (float value : points)
    {
        uint32_t word = 0;
        std::memcpy(&word, &value, sizeof(word));
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// The box of the page's green in the region of the picture, tinted or not
// (the sorter tints the selected page's thumbnail).
WindowBox GreenIn(const std::string& picture, const WindowBox& region)
{
    WindowBox box;
    const std::string text = Output("convert " + picture + " -crop " + notebooktest::CropOf(region) +
                                    " +repage -fill black -fuzz 15% +opaque '#00B000' -format '%@' info: 2>/dev/null");
    if (std::sscanf(text.c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y) == 4)
    {
        box.x += region.x;
        box.y += region.y;
    }
    return box;
}

class CollaborateRoad : public notebooktest::NotebookHomeTest
{
protected:
    void SetUp() override
    {
        NotebookHomeTest::SetUp();
        // A home whose path the command's XML must escape; the lesson
        // beside it (a quote in a file name on the command line is a quote).
        m_lesson = m_home + "/lesson.ink";
        m_home += "/a\"b&c";
        ASSERT_EQ(::mkdir(m_home.c_str(), 0700), 0);
        ::setenv("HOME", m_home.c_str(), 1);
        ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
        m_display.reset(new notebooktest::OwnXServer(1366, 768));
        ASSERT_TRUE(m_display->Running());
        m_adopted.reset(new yoreltest::AdoptedPrograms());
        m_record = m_home + "/launches";
        ::setenv("COTEACH_RECORD", m_record.c_str(), 1);
        yoreltest::WriteZip(m_lesson, {{L"mimetype", "application/x-yorel-ink"},
                                       {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<INKDOC "
                                                         "VERSION=\"1\" MIN_READER=\"1\" ID=\"1\" CURRENT_PAGE=\"0\" "
                                                         "PAD=\"0\"><PAGE FILE=\"pages/p0001.xml\"/></INKDOC>"},
                                       {L"pages/p0001.xml", kLessonPage},
                                       {L"pages/p0001.bin", LessonPoints()}});
    }
    void TearDown() override
    {
        m_suite.reset();
        m_installation.reset();
        if (m_adopted)
        {
            EXPECT_TRUE(m_adopted->EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
        }
        m_adopted.reset();
        m_display.reset();
        ::unsetenv("COTEACH_RECORD");
        NotebookHomeTest::TearDown();
    }

    enum class Handler
    {
        Recorder,
        None,
        // The collaboration plug-in, with simulated wireless tablets behind
        // a virtual hub beside the staged device stack.
        Collaboration
    };
    // The staged suite on the lesson; the notebook's window, empty when it
    // did not show.
    std::string Start(Handler handler)
    {
        m_installation.reset(new yoreltest::TestInstallation(yoreltest::SystemProgram::Staged));
        if (handler == Handler::Collaboration)
        {
            if (!yoreltest::ReplaceStagedPlugin(*m_installation, std::string(), COTEACH_HUB_TABLETS_PLUGIN))
                return std::string();
            // A gallery that notes the command words it is sent.
            ::setenv("APP_PEER_LAUNCHED_AS", "gallery_peer=bus:gallery", 1);
            yoreltest::AddApplicationStandIn(*m_installation, "gallery_peer", "bus:gallery");
        }
        // The collaboration plug-in itself is left out: the recorder, or no
        // handler, takes its place.
        else if (!yoreltest::ReplaceStagedPlugin(*m_installation, "aps_coteach.so",
                                                 handler == Handler::Recorder ? COTEACH_RECORDER_PLUGIN
                                                                              : std::string()))
            return std::string();
        m_suite.reset(new ProcessPeer("/bin/sh",
                                      notebooktest::RunSuiteArguments(RUN_SUITE, m_installation->Dir(), {m_lesson})));
        std::string window;
        yoreltest::WaitFor([&] { return !(window = VisibleWindow("lesson.ink - ")).empty(); },
                           std::chrono::seconds(90));
        return window;
    }

    // A right click on the page's green thumbnail in the side panel, then
    // the menu's last entry ("Share Page..."), until the files are there (or
    // what `done` waits for): a loaded server can lose the click that opens
    // the menu.
    bool Collaborate(const std::function<bool()>& done = nullptr)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            WindowBox thumbnail;
            if (!yoreltest::WaitFor(
                    [&] {
                        thumbnail = GreenIn(Screenshot("collaborate_start.png"), WindowBox{1150, 60, 216, 690});
                        return thumbnail.width > 20 && thumbnail.height > 20;
                    },
                    std::chrono::seconds(60)))
                return false;
            const int x = thumbnail.x + thumbnail.width / 2, y = thumbnail.y + thumbnail.height / 2;
            Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 3 sleep 1.5");
            Screenshot("collaborate_menu.png");
            Xdotool("key Up sleep 0.3 key Return");
            if (yoreltest::WaitFor([&] { return done ? done() : Lessons().size() == 2; }, std::chrono::seconds(20)))
                return true;
            Xdotool("key Escape sleep 0.3 key Escape sleep 0.3");
        }
        return false;
    }

    std::string TempFolder() const { return m_home + "/.yorel/tmp"; }
    // The lesson files in the suite's temporary folder.
    std::vector<std::string> Lessons() const
    {
        std::vector<std::string> names;
        const std::string listed = Output("ls '" + TempFolder() + "' 2>/dev/null");
        for (size_t at = 0, end = 0; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
            if (listed.compare(end - 4, 4, ".ink") == 0)
                names.push_back(listed.substr(at, end - at));
        return names;
    }
    static std::string PageOf(const std::string& lesson)
    {
        return Output("unzip -p '" + lesson + "' 'pages/*.xml'");
    }

    std::unique_ptr<notebooktest::OwnXServer> m_display;
    std::unique_ptr<yoreltest::AdoptedPrograms> m_adopted;
    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<ProcessPeer> m_suite;
    std::string m_record;
    std::string m_lesson;
};

TEST_F(CollaborateRoad, TheThumbnailsMenuHandsThePageTwiceToTheSystemProgram)
{
    const std::string window = Start(Handler::Recorder);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Collaborate()) << "the files did not come";
    Screenshot("collaborate_done.png");
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !yoreltest::ReadFile(m_record).empty(); }, std::chrono::seconds(30)))
        << "the system program's handler was not run";

    const std::vector<std::string> lessons = Lessons();
    ASSERT_EQ(lessons.size(), 2u);
    // "<digits>.ink" and "<digits>m.ink", the same digits.
    const std::string full = TempFolder() + "/" + lessons[0], flat = TempFolder() + "/" + lessons[1];
    EXPECT_EQ(lessons[1], lessons[0].substr(0, lessons[0].size() - 4) + "m.ink");
    EXPECT_EQ(yoreltest::ReadFile(m_record), full + "\t" + flat + "\t3\n") << "one command with both paths";
    EXPECT_EQ(Count(PageOf(full), "T=\"text\""), 1u);
    EXPECT_EQ(Count(PageOf(full), "T=\"stroke\""), 1u);
    EXPECT_EQ(Count(PageOf(flat), "T=\"text\""), 0u) << "the flattened page shows its text as a picture";
    EXPECT_EQ(Count(PageOf(flat), "T=\"image\""), 1u);
    EXPECT_EQ(Count(PageOf(flat), "T=\"stroke\""), 1u) << "a stroke stays a stroke";

    EXPECT_TRUE(notebooktest::QuitWindow(window));
}

// What changed between two screenshots: the box of the pixels that differ
// (width 0 when none).
WindowBox Changed(const std::string& before, const std::string& after)
{
    WindowBox box;
    const std::string text = Output("convert '" + before + "' '" + after +
                                    "' -compose difference -composite -threshold 8% -format '%@' info: 2>/dev/null");
    if (std::sscanf(text.c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y) != 4 || box.width <= 1)
        box = WindowBox();
    return box;
}

bool Apart(const WindowBox& a, const WindowBox& b)
{
    return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
}

// The student views' pages on the screen: the boxes of the lesson's green,
// largest first.
std::vector<WindowBox> PagesIn(const std::string& picture)
{
    std::vector<WindowBox> boxes;
    std::istringstream in(Output("convert '" + picture + "' -fuzz 15% -fill black +opaque '#00B000' -fill white "
                                 "-opaque '#00B000' -define connected-components:verbose=true "
                                 "-connected-components 4 null: 2>/dev/null"));
    for (std::string line; std::getline(in, line);)
    {
        WindowBox box;
        double cx = 0, cy = 0;
        long area = 0;
        char colour[64] = {};
        if (std::sscanf(line.c_str(), " %*d: %dx%d+%d+%d %lf,%lf %ld %63s", &box.width, &box.height, &box.x, &box.y,
                        &cx, &cy, &area, colour) == 8 &&
            area > 20000 && std::string(colour).find("255") != std::string::npos)
            boxes.push_back(box);
    }
    std::sort(boxes.begin(), boxes.end(),
              [](const WindowBox& a, const WindowBox& b) { return a.width * a.height > b.width * b.height; });
    return boxes;
}

// How many pixels of the part of the box (fractions of its width and
// height) pass the test.
size_t PixelsIn(const std::string& picture, const WindowBox& box, double x0, double y0, double x1, double y1,
                const std::function<bool(int, int, int)>& test)
{
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
    if (shot == nullptr)
        return 0;
    size_t count = 0;
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = box.y + int(box.height * y0); y < box.y + int(box.height * y1); ++y)
        for (int x = box.x + int(box.width * x0); x < box.x + int(box.width * x1); ++x)
            if (x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(shot) && y < gdk_pixbuf_get_height(shot))
            {
                const guchar* at = pixels + y * stride + x * channels;
                count += test(at[0], at[1], at[2]) ? 1 : 0;
            }
    g_object_unref(shot);
    return count;
}

class CollaborationRoad : public CollaborateRoad
{
protected:
    void SetUp() override
    {
        CollaborateRoad::SetUp();
        m_tablets = m_home + "/tablets";
        ASSERT_EQ(::mkdir(m_tablets.c_str(), 0700), 0);
        ::setenv("COTEACH_TABLETS_DIR", m_tablets.c_str(), 1);
        ::setenv("COTEACH_TABLETS", "2", 1);
    }
    void TearDown() override
    {
        m_gallery.reset();
        CollaborateRoad::TearDown();
        ::unsetenv("APP_PEER_LAUNCHED_AS");
        ::unsetenv("COTEACH_TABLETS_DIR");
        ::unsetenv("COTEACH_TABLETS");
    }
    // A command to the simulated tablets, and its answer; once every
    // earlier command has its answer, so that answers keep to their commands.
    std::string Tablets(const std::string& command)
    {
        std::istringstream sent(yoreltest::ReadFile(m_tablets + "/commands"));
        size_t commands = 0;
        for (std::string line; std::getline(sent, line);)
            ++commands;
        if (!yoreltest::WaitFor([&] { return Answers().size() >= commands; }, std::chrono::seconds(120)))
            return std::string();
        const size_t before = Answers().size();
        std::ofstream(m_tablets + "/commands", std::ios::app) << command << "\n";
        std::vector<std::string> answers;
        yoreltest::WaitFor([&] { return (answers = Answers()).size() > before; }, std::chrono::seconds(30));
        return answers.size() > before ? answers[before] : std::string();
    }
    std::vector<std::string> Answers() const
    {
        std::vector<std::string> lines;
        std::istringstream in(yoreltest::ReadFile(m_tablets + "/answers"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // A screenshot once the screen has stopped changing.
    std::string Settled(const std::string& name)
    {
        int shot = 0;
        std::string last = Screenshot(name + "_0.png");
        yoreltest::WaitFor(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const std::string now = Screenshot(name + "_" + std::to_string(++shot % 2) + ".png");
                const bool same = Changed(last, now).width == 0;
                last = now;
                return same;
            },
            std::chrono::seconds(60));
        return last;
    }
    // A stroke of the pad across its tablet, and where the screen changed.
    WindowBox Stroke(int pad, const std::string& name)
    {
        const std::string before = Settled(name + "_before");
        EXPECT_EQ(Tablets("stroke " + std::to_string(pad) + " 1000 4500 4500 7000"), "stroke " + std::to_string(pad));
        WindowBox changed;
        yoreltest::WaitFor([&] { return (changed = Changed(before, Settled(name + "_after"))).width > 0; },
                           std::chrono::seconds(30));
        return changed;
    }

    // The command words the gallery stand-in was sent.
    std::string GalleryCommands() const
    {
        std::string commands;
        std::istringstream in(yoreltest::ReadFile(m_home + "/launches.log"));
        const std::string prefix = std::to_string(m_gallery ? m_gallery->Pid() : 0) + " command ";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                commands += line.substr(prefix.size()) + "\n";
        return commands;
    }

    std::string m_tablets;
    std::unique_ptr<ProcessPeer> m_gallery;
};

TEST_F(CollaborationRoad, EachPadWritesInItsOwnViewUntilPausedAndClosingSavesTheGroupWork)
{
    const std::string window = Start(Handler::Collaboration);
    ASSERT_FALSE(window.empty());
    m_gallery.reset(new ProcessPeer((m_installation->Dir() + "/gallery_peer").c_str(), {}));
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            return yoreltest::ReadFile(m_home + "/launches.log").find(std::to_string(m_gallery->Pid()) + " as bus:gallery") !=
                   std::string::npos;
        },
        std::chrono::seconds(60)))
        << "the gallery stand-in did not start";
    // Both students' tablets bound behind the hub and known as devices.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Tablets("ready") == "ready 2"; }, std::chrono::seconds(120)))
        << "the tablets did not come";
    const std::string first = Tablets("name 1").substr(7), second = Tablets("name 2").substr(7);
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    std::string teacher;
    ASSERT_TRUE(Collaborate([&] { return !(teacher = VisibleWindow("^Collaboration$")).empty(); }))
        << "no teacher window opened";
    // Pads only: the page is kept, the flattened copy goes.
    std::vector<std::string> lessons;
    EXPECT_TRUE(yoreltest::WaitFor([&] { return (lessons = Lessons()).size() == 1; }, std::chrono::seconds(30)));
    ASSERT_EQ(lessons.size(), 1u);
    EXPECT_EQ(lessons[0].find('m'), std::string::npos) << lessons[0];

    // Each student's copy shows the lesson's text and its stroke: dark
    // letters where the text lies, blue where the stroke runs.
    std::vector<WindowBox> copies;
    std::string views;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            views = Settled("collaborate_views");
            copies = PagesIn(views);
            return copies.size() >= 2 && Apart(copies[0], copies[1]);
        },
        std::chrono::seconds(60)))
        << copies.size() << " copies shown";
    for (size_t i = 0; i < 2 && i < copies.size(); ++i)
    {
        EXPECT_GT(copies[i].width, 200) << "view " << i;
        const size_t letters = PixelsIn(views, copies[i], 0.08, 0.1, 0.72, 0.26,
                                        [](int r, int g, int b) { return r < 90 && g < 90 && b < 90; });
        const size_t stroke = PixelsIn(views, copies[i], 0.1, 0.66, 0.9, 0.84,
                                       [](int r, int g, int b) { return b > 180 && r < 90 && g < 90; });
        EXPECT_GT(letters, 50u) << "no text in view " << i;
        EXPECT_GT(stroke, 200u) << "no lesson stroke in view " << i;
    }

    // Each tablet's pen button chooses the pen.
    EXPECT_EQ(Tablets("button 1 2"), "button 1");
    EXPECT_EQ(Tablets("button 2 2"), "button 2");
    const WindowBox one = Stroke(1, "collaborate_pad1");
    const WindowBox two = Stroke(2, "collaborate_pad2");
    Screenshot("collaborate_teacher.png");
    EXPECT_GT(one.width, 20) << "tablet 1's stroke did not show";
    EXPECT_GT(two.width, 20) << "tablet 2's stroke did not show";
    EXPECT_TRUE(Apart(one, two)) << "each stroke in its own view: " << one.x << "," << one.y << " " << one.width
                                 << "x" << one.height << " and " << two.x << "," << two.y << " " << two.width << "x"
                                 << two.height;

    // The pause button of the toolbar, whole, as the teacher sees it.
    yoreltest::Found pause;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] { return (pause = yoreltest::FindPicture(Settled("collaborate_pause"), COTEACH_PAUSE_IMAGE)).x >= 0; },
        std::chrono::seconds(30)))
        << "no whole pause button";
    Xdotool("mousemove " + std::to_string(pause.x + 22) + " " + std::to_string(pause.y + 18) + " sleep 0.3 click 1");
    // Paused, the tablets are told to stop sending their pens.
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return Tablets("enabled 1") == "enabled 1 0" && Tablets("enabled 2") == "enabled 2 0"; },
        std::chrono::seconds(30)))
        << "the tablets were not paused";
    const std::string paused = Settled("collaborate_paused");
    EXPECT_EQ(Tablets("stroke 1 1000 3500 4000 4000"), "stroke 1");
    // Time for the stroke to have shown, had it been drawn.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(Changed(paused, Settled("collaborate_paused_after")).width, 0) << "a paused pad drew";

    // The close button at the title bar's right end, then yes.
    const WindowBox box = notebooktest::WindowGeometry(teacher);
    Xdotool("mousemove " + std::to_string(box.x + box.width - 21) + " " + std::to_string(box.y + 13) +
            " sleep 0.3 click 1");
    std::string confirm;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !(confirm = VisibleWindow("^End the collaboration$")).empty(); },
                                   std::chrono::seconds(30)))
        << "no confirmation";
    Screenshot("collaborate_confirm.png");
    Xdotool("windowfocus --sync " + confirm + " sleep 0.3 key alt+y");
    ASSERT_TRUE(yoreltest::WaitFor([] { return VisibleWindow("^Collaboration$").empty(); }, std::chrono::seconds(60)))
        << "the teacher window stayed";

    // The group work: one page per pad, each with its pad's name.
    const std::string sessions = m_home + "/.yorel/collaborativesessions";
    std::string saved;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            const std::string listed = Output("ls '" + sessions + "' 2>/dev/null");
            saved = listed.empty() ? std::string() : sessions + "/" + listed.substr(0, listed.find('\n'));
            return !saved.empty();
        },
        std::chrono::seconds(30)));
    // MM_DD_YYYY_hh_mm_ss.ink
    EXPECT_EQ(saved.size() - sessions.size(), std::string("/01_02_2027_03_04_05.ink").size()) << saved;
    const std::string pages = Output("unzip -l '" + saved + "' 'pages/*.xml' | grep -c 'pages/'");
    EXPECT_EQ(std::atoi(pages.c_str()), 2) << saved;
    const std::string all = PageOf(saved);
    EXPECT_EQ(Count(all, first), 1u) << first;
    EXPECT_EQ(Count(all, second), 1u) << second;
    // Each page: the lesson's text and stroke, and its pad's stroke.
    EXPECT_EQ(Count(all, "Hello class"), 2u) << all;
    EXPECT_EQ(Count(all, "T=\"stroke\""), 4u) << all;
    EXPECT_TRUE(yoreltest::WaitFor([&] { return Lessons().empty(); }, std::chrono::seconds(30)))
        << "the temporary files stayed";
    EXPECT_TRUE(yoreltest::WaitFor([&] { return GalleryCommands() == "IMPORT_GROUP_WORK\n"; },
                                   std::chrono::seconds(30)))
        << "the gallery heard: " << GalleryCommands();
    EXPECT_TRUE(notebooktest::RunningProgram(m_installation->Dir() + "/yorel-tray")) << "the system program ended";
    EXPECT_TRUE(notebooktest::QuitWindow(window));
}

TEST_F(CollaborateRoad, WithoutTheCollaborationPlugInTheSystemProgramSaysSoAndTheFilesStay)
{
    const std::string window = Start(Handler::None);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Collaborate()) << "the files did not come";
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
                if (record.text == "The command 'APS_COTEACH_LAUNCH' has no handler")
                    return true;
            return false;
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(Lessons().size(), 2u);
    EXPECT_TRUE(notebooktest::RunningProgram(m_installation->Dir() + "/yorel-tray")) << "the system program ended";
    EXPECT_TRUE(notebooktest::QuitWindow(window));
}
} // namespace
