// The staged notebook on an X server of the test's own opens the other
// vendor's notebook file named on its command line: the first page shows
// its background and its red rectangle where the file puts them (the
// screenshot is kept), and the Open dialog lists the format (its list of
// formats, opened, is kept as a screenshot).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "NbImportTestSupport.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::ColourBox;
using notebooktest::PicturePixel;
using notebooktest::QuitWindow;
using notebooktest::VisibleWindow;
using notebooktest::WindowTitle;
using yoreltest::ProcessPeer;
using Box = notebooktest::WindowBox;

using NotebookDiviveveOpenTest = notebooktest::NotebookHomeTest;

bool Screenshot(const std::string& file)
{
    return std::system(("import -window root " + file + " 2>/dev/null").c_str()) == 0;
}

TEST_F(NotebookDiviveveOpenTest, TheFirstPageShowsAndOpenListsTheFormat)
{
    const std::string file = m_home + "/a.notebook";
    ASSERT_TRUE(nbtest::ZipFolder(std::string(NB_FIXTURES) + "/lesson", file));
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    ::mkdir(NB_SCREENSHOTS, 0755);
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {file});
        ASSERT_GT(notebook.Pid(), 0);
        notebooktest::EndOnFailure guard{notebook, adopted};
        std::string main;
        // Another vendor's file opens as a new lesson, to be saved as one.
        const bool opened = yoreltest::WaitFor([&] { return !(main = VisibleWindow("Untitled\\* - ")).empty(); },
                                               std::chrono::seconds(90));
        if (!opened)
            Screenshot(std::string(NB_SCREENSHOTS) + "/notebook-diviveve-open-failed.png");
        ASSERT_TRUE(opened);

        // The page view, without the side panel docked at the right: the
        // page's pale yellow, and the red rectangle at 100,100 - 300,250.
        const std::string shot = std::string(NB_SCREENSHOTS) + "/notebook-diviveve-open.png";
        Box view = notebooktest::WindowGeometry(main);
        view.width -= 200;
        Box page, red;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                page = Screenshot(shot) ? ColourBox(shot, "#ffffcc", view) : Box();
                // Above the mirrored picture, whose right half is red too.
                Box top = page;
                top.height = page.width * 300 / 800;
                red = page.width > 300 ? ColourBox(shot, "#ff0000", top) : Box();
                return red.width > 20;
            },
            std::chrono::seconds(60)))
            << page.width << " " << red.width;
        ASSERT_GT(page.width, 300);
        const double scale = page.width / 800.0;
        EXPECT_NEAR(red.x - page.x, 100 * scale, 3);
        EXPECT_NEAR(red.y - page.y, 100 * scale, 3);
        EXPECT_NEAR(red.width, 200 * scale, 4);
        EXPECT_NEAR(red.height, 150 * scale, 4);
        EXPECT_EQ(0xFF0000, PicturePixel(shot, page.x + int(200 * scale), page.y + int(175 * scale)));
        EXPECT_EQ(0xFFFFCC, PicturePixel(shot, page.x + int(700 * scale), page.y + int(150 * scale)));

        // Open lists the format.
        std::string dialog;
        ASSERT_EQ(0, std::system(("xdotool mousemove --window " + main + " 600 400 sleep 0.2 key ctrl+o").c_str()));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(dialog = VisibleWindow("^Open$")).empty(); },
                                       std::chrono::seconds(30)));
        EXPECT_TRUE(notebooktest::ShootFormatList(dialog, std::string(NB_SCREENSHOTS) +
                                                              "/notebook-diviveve-open-dialog.png",
                                                  m_home + "/closed.png"));
        ASSERT_EQ(0, std::system("xdotool sleep 0.3 key Escape sleep 0.5"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Open$").empty(); }, std::chrono::seconds(20)));

        // Saved as a lesson, it has the two pages; then the notebook quits.
        const std::string lesson = m_home + "/a.ink";
        ASSERT_FALSE(notebooktest::OpenSaveAs(main).empty());
        ASSERT_TRUE(notebooktest::EnterFileName(lesson));
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return notebooktest::LessonPages(lesson) == 2 && WindowTitle(main).find("a.ink - ") == 0; },
            std::chrono::seconds(60)))
            << WindowTitle(main);
        EXPECT_TRUE(QuitWindow(main));
        EXPECT_EQ(0, notebook.WaitExit(std::chrono::seconds(20)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
