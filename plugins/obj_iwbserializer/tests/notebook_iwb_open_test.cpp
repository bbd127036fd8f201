// The staged notebook on an X server of the test's own opens interchange
// files as a teacher does: named on its command line (the first page of
// another writer's file shows its background colour and its ink where the
// file puts them; the screenshot is kept), chosen in the Open dialog, which
// lists "Interactive Whiteboard", and imported into the open lesson, whose
// pages it appends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "IwbLoadTestSupport.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::PicturePixel;
using notebooktest::QuitWindow;
using notebooktest::VisibleWindow;
using notebooktest::WindowTitle;
using yoreltest::ProcessPeer;

using NotebookInterchangeOpenTest = notebooktest::NotebookHomeTest;

using Box = notebooktest::WindowBox;

using notebooktest::ColourBox;

bool Screenshot(const std::string& file)
{
    return std::system(("import -window root " + file + " 2>/dev/null").c_str()) == 0;
}

using notebooktest::LessonPages;

// The Open dialog's location field, opened, takes the path.
void ChooseInDialog(const std::string& file)
{
    ASSERT_TRUE(notebooktest::EnterPathInDialog(file));
}


// Save As (File menu) under the name, as a lesson.
bool SaveAs(const std::string& main, const std::string& file)
{
    if (notebooktest::OpenSaveAs(main).empty())
    {
        Screenshot(std::string(NOTEBOOK_SCREENSHOTS) + "/notebook-iwb-save-failed.png");
        std::fprintf(stderr, "no Save dialog: %s\n",
                     Output("for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool "
                            "getwindowname $w; done")
                         .c_str());
        return false;
    }
    if (!notebooktest::EnterFileName(file))
        return false;
    const std::string name = file.substr(file.rfind('/') + 1);
    const bool saved = yoreltest::WaitFor(
        [&] { return LessonPages(file) > 0 && WindowTitle(main).find(name + " - ") == 0; }, std::chrono::seconds(60));
    if (!saved)
    {
        Screenshot(std::string(NOTEBOOK_SCREENSHOTS) + "/notebook-iwb-save-failed.png");
        std::fprintf(stderr, "not saved as %s: %s, %d pages\n", file.c_str(), WindowTitle(main).c_str(),
                     LessonPages(file));
    }
    return saved;
}

TEST_F(NotebookInterchangeOpenTest, ATeacherOpensAndImportsInterchangeFiles)
{
    const std::string lesson = m_home + "/lesson.iwb", draft = m_home + "/draft.iwb", both = m_home + "/both.ink",
                      alone = m_home + "/draft.ink";
    iwbtest::Pack(lesson, iwbtest::OtherWriterSpecs("@" + iwbtest::ModelData("other_writer.xml")));
    iwbtest::Pack(draft, {"content.xml=@" + iwbtest::ModelData("draft_namespace.xml")});
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        ASSERT_GT(notebook.Pid(), 0);
        notebooktest::EndOnFailure guard{notebook, adopted};
        std::string main;
        // Another program's file opens as a new lesson, to be saved as one.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(main = VisibleWindow("Untitled\\* - ")).empty(); },
                                       std::chrono::seconds(90)));

        // The first page: its background colour over the page, and the
        // blue ink the file draws near its top left corner.
        const std::string shot = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook-iwb-open.png";
        // The page view, without the side panel docked at the right.
        Box view = notebooktest::WindowGeometry(main);
        view.width -= 200;
        Box page;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                page = Screenshot(shot) ? ColourBox(shot, "#ffeecc", view) : Box();
                return page.width > 400;
            },
            std::chrono::seconds(60)))
            << page.width;
        ASSERT_GT(page.width, 400);
        // The page keeps its shape: 1024 x 768.
        EXPECT_NEAR(double(page.height) / page.width, 0.75, 0.02);
        const double scale = page.width / 1024.0;
        const auto at = [&](double x, double y) {
            return PicturePixel(shot, page.x + int(x * scale + 0.5), page.y + int(y * scale + 0.5));
        };
        EXPECT_EQ(0xFFEECC, at(700, 600));
        EXPECT_EQ(0xFFEECC, at(1000, 300));
        // The stroke from 20,25 to 30,12: some pixel about its middle is blue.
        bool blue = false;
        for (int dx = -2; dx <= 2 && !blue; ++dx)
            for (int dy = -2; dy <= 2 && !blue; ++dy)
            {
                const long rgb = PicturePixel(shot, page.x + int(25 * scale) + dx, page.y + int(18.5 * scale) + dy);
                blue = rgb >= 0 && (rgb & 0xFF) > 160 && ((rgb >> 16) & 0xFF) < 110 && ((rgb >> 8) & 0xFF) < 110;
            }
        EXPECT_TRUE(blue) << "no ink at the stroke";
        // The group's green square at 100,100 - 140,140.
        EXPECT_EQ(0x00FF00, at(120, 120));

        // Import appends the draft's two pages to the twelve; saved as a
        // lesson, the file has fourteen.
        std::string dialog = notebooktest::OpenFileMenuItem(main, 130, "^Open$|^Import");
        ASSERT_FALSE(dialog.empty());
        ChooseInDialog(draft);
        ASSERT_TRUE(SaveAs(main, both));
        EXPECT_EQ(14, LessonPages(both));

        // Open lists the format (the screenshot shows the list of formats
        // opened); the draft chosen in it opens as a lesson of two pages, in a
        // notebook of its own since the first one holds a named lesson.
        // Pressed again while no dialog came: on a loaded machine the key
        // can reach the window before the closing save dialog gave the
        // keyboard back.
        bool asked = false;
        for (int attempt = 0; attempt < 6 && !asked; ++attempt)
        {
            ASSERT_EQ(0, std::system(("xdotool mousemove --window " + main + " 600 400 sleep 0.2 key ctrl+o").c_str()));
            asked = yoreltest::WaitFor([&] { return !(dialog = VisibleWindow("^Open$")).empty(); },
                                       std::chrono::seconds(15));
        }
        ASSERT_TRUE(asked);
        const Box box = notebooktest::WindowGeometry(dialog);
        EXPECT_TRUE(notebooktest::ShootFormatList(dialog, std::string(NOTEBOOK_SCREENSHOTS) +
                                                              "/notebook-iwb-open-dialog.png",
                                                  m_home + "/closed.png"));
        // The teacher opens the list again and picks the format below the
        // lessons'.
        ASSERT_TRUE(notebooktest::ClickIn(dialog, box.width - 113, box.height - 72));
        ASSERT_EQ(0, std::system("xdotool sleep 0.8"));
        ASSERT_TRUE(notebooktest::ClickIn(dialog, box.width - 113, box.height - 72 + 25));
        ASSERT_EQ(0, std::system("xdotool sleep 0.5"));
        ASSERT_FALSE(VisibleWindow("^Open$").empty());
        ChooseInDialog(draft);
        // A named lesson stays: the draft opens in a notebook of its own.
        std::string other;
        const bool opened = yoreltest::WaitFor(
            [&] { return !(other = VisibleWindow("Untitled\\* - ")).empty() && other != main; },
            std::chrono::seconds(90));
        if (!opened)
            Screenshot(std::string(NOTEBOOK_SCREENSHOTS) + "/notebook-iwb-open-failed.png");
        ASSERT_TRUE(opened) << WindowTitle(main);
        EXPECT_EQ(0u, WindowTitle(main).find("both.ink - "));
        ASSERT_TRUE(SaveAs(other, alone));
        EXPECT_EQ(2, LessonPages(alone));
        EXPECT_TRUE(QuitWindow(other));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("draft.ink - ").empty(); }, std::chrono::seconds(30)));

        EXPECT_TRUE(QuitWindow(main));
        EXPECT_EQ(0, notebook.WaitExit(std::chrono::seconds(20)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
