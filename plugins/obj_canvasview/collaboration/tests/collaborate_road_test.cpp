// Collaborate as a teacher chooses it: the staged suite on an X server of the
// test's own, the notebook on a one-page lesson with a text, a right click
// on the page's thumbnail in the side panel and "Collaborate". The system
// program hands the command to a recording stand-in of the collaboration
// plug-in, or, without one, says that no handler took it; both files stay
// in the suite's temporary folder either way.
//
// The screenshots kept: collaborate_menu.png (the thumbnail's menu) and
// collaborate_done.png (after the choice).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "NotebookBoardTest.h"
#include "NotebookTestSupport.h"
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

const char* const kLessonPage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"10\" W=\"1024\" H=\"768\" COLOR=\"FFFFFFFF\" "
    "ACTIVE_LAYER=\"0\"><LAYER ID=\"11\"><OBJ T=\"rect\" ID=\"12\" X1=\"0\" Y1=\"0\" X2=\"1024\" Y2=\"768\" "
    "FC=\"FF00B000\"/><OBJ T=\"text\" ID=\"13\" X1=\"100\" Y1=\"100\" X2=\"700\" Y2=\"180\"><TEXT>{\\rtf1\\ansi "
    "\\fs48 Hello class}</TEXT></OBJ></LAYER></PAGE>";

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
                                       {L"pages/p0001.xml", kLessonPage}});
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

    // The staged suite (with the recorder or without) on the lesson; the
    // notebook's window, empty when it did not show.
    std::string Start(bool recorder)
    {
        m_installation.reset(new yoreltest::TestInstallation(yoreltest::SystemProgram::Staged));
        if (recorder && !yoreltest::ReplaceStagedPlugin(*m_installation, std::string(), COTEACH_RECORDER_PLUGIN))
            return std::string();
        m_suite.reset(new ProcessPeer("/bin/sh",
                                      notebooktest::RunSuiteArguments(RUN_SUITE, m_installation->Dir(), {m_lesson})));
        std::string window;
        yoreltest::WaitFor([&] { return !(window = VisibleWindow("lesson.ink - ")).empty(); },
                           std::chrono::seconds(90));
        return window;
    }

    // A right click on the page's green thumbnail in the side panel, then
    // the menu's last entry ("Share Page..."), until the files are there: a
    // loaded server can lose the click that opens the menu.
    bool Collaborate()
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
            if (yoreltest::WaitFor([&] { return Lessons().size() == 2; }, std::chrono::seconds(20)))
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
    const std::string window = Start(true);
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
    EXPECT_EQ(Count(PageOf(flat), "T=\"text\""), 0u) << "the flattened page shows its text as a picture";
    EXPECT_EQ(Count(PageOf(flat), "T=\"image\""), 1u);

    EXPECT_TRUE(notebooktest::QuitWindow(window));
}

TEST_F(CollaborateRoad, WithoutTheCollaborationPlugInTheSystemProgramSaysSoAndTheFilesStay)
{
    const std::string window = Start(false);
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
