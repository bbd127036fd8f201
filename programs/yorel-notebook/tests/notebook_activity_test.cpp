// Activity pages in the notebook, on an X server of the test's own, with the
// object view's scripted wizard in the installation in place of the
// activity wizard: Insert > New Activity... and the page's own New
// Activity... put the wizard's page in after the current one, Undo takes
// them out, and Edit Activity... works only on a page that holds an
// activity. Screenshots: notebook_activity_insert_menu.png (the menu's
// activity items, greyed without an activity), notebook_activity_added.png
// (the page in the sorter and the view), notebook_activity_page_menu.png.
// Then the activity wizard itself over the demo pack: Insert > New
// Activity... opens it on its define step, a teacher picks SCIENCE, 8-10
// and the first template, and Cancel leaves the lesson as it was
// (notebook_wizard_define_step.png); the page's menu on an empty spot opens
// it too (notebook_wizard_page_menu.png), and after each Cancel Undo is grey
// and Ctrl+Z leaves the page and the toolbar as they were.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "NotebookTestSupport.h"
#include "PopupMenus.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "WizardScreenPlaces.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::PicturePixel;
using notebooktest::Screenshot;
using notebooktest::VisibleWindow;
using notebooktest::Xdotool;
using yoreltest::ProcessPeer;

using NotebookActivityTest = notebooktest::NotebookHomeTest;

// The page's middle: the lesson's rectangle, or the wizard's green page.
constexpr int kPageX = 590, kPageY = 390;
constexpr long kLessonBlue = 0x3366CC;
constexpr long kActivityGreen = 0x00C000;

// Whether two screenshots show the same pixels in the box.
bool SamePixels(const std::string& a, const std::string& b, const notebooktest::WindowBox& box)
{
    const std::string part = "[" + notebooktest::CropOf(box) + "]";
    return notebooktest::Output("compare -metric AE '" + a + part + "' '" + b + part + "' null: 2>&1; true") == "0";
}

// Whether the box of the screenshot holds black pixels (a menu item's
// text; a greyed item's is grey).
bool HasBlackText(const std::string& shot, const notebooktest::WindowBox& box)
{
    return notebooktest::Output("convert '" + shot + "[" + notebooktest::CropOf(box) +
                                "]' -format %c histogram:info:- | grep -c ' #000000 '") != "";
}

// The demo pack in the installation's content repository.
::testing::AssertionResult ImportDemoContent(yoreltest::TestInstallation& installation)
{
    const yoreltest::ToolResult imported =
        yoreltest::RunTool(std::string("'") + CONTENT_IMPORTER + "' --installation '" + installation.Dir() + "' '" +
                           CONTENT_DEMO_PACK + "' 2>&1");
    if (imported.status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << imported.output;
}

// A lesson of one page that holds a blue rectangle.
void WriteBlueLesson(const std::string& lesson)
{
    yoreltest::WriteZip(lesson, {{L"mimetype", "application/x-yorel-ink"},
                                 {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                   "<INKDOC VERSION=\"1\" MIN_READER=\"1\" ID=\"1\" "
                                                   "CURRENT_PAGE=\"0\" PAD=\"0\"><PAGE FILE=\"pages/p0001.xml\"/>"
                                                   "</INKDOC>"},
                                 {L"pages/p0001.xml",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" W=\"1024\" "
                                  "H=\"768\" COLOR=\"FFFFFFFF\" ACTIVE_LAYER=\"0\"><LAYER ID=\"3\"><OBJ "
                                  "T=\"rect\" ID=\"4\" X1=\"100\" Y1=\"100\" X2=\"924\" Y2=\"668\" "
                                  "FC=\"FF3366CC\"/></LAYER></PAGE>"}});
}

// Insert, then its item at that height.
bool ChooseInsert(int itemY)
{
    return Xdotool("mousemove 155 12 sleep 0.3 click 1 sleep 0.8 mousemove 195 " + std::to_string(itemY) +
                   " sleep 0.3 click 1 sleep 0.5");
}

// The number of dark pixels (text) in the box of the picture.
int DarkPixels(const std::string& shot, const notebooktest::WindowBox& box)
{
    const std::string count = notebooktest::Output(
        "convert '" + shot + "' -crop " + notebooktest::CropOf(box) +
        " +repage -colorspace Gray -threshold 40% -negate -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null");
    return count.empty() ? 0 : std::atoi(count.c_str());
}

// The number of pixels in the box that are not white (text, a selection).
int NonWhitePixels(const std::string& shot, const notebooktest::WindowBox& box)
{
    const std::string count = notebooktest::Output(
        "convert '" + shot + "' -crop " + notebooktest::CropOf(box) +
        " +repage -fuzz 10% -fill black +opaque white -negate -colorspace Gray -format '%[fx:int(mean*w*h+0.5)]' "
        "info: 2>/dev/null");
    return count.empty() ? 0 : std::atoi(count.c_str());
}

// Whether the toolbar's Undo of the notebook at the screen's left edge
// shows enabled (its label dark, not greyed).
bool UndoShowsEnabled(const std::string& shot)
{
    return DarkPixels(shot, {186, 33, 70, 24}) > 60;
}

TEST_F(NotebookActivityTest, NewActivityFromTheInsertMenuAddsTheWizardsPageAndUndoTakesItOut)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(installation, "con_lessonwizard.so", FAKE_WIZARD_PLUGIN));
        const std::string log = m_home + "/wizard.log";
        ::setenv("YOREL_FAKE_WIZARD_LOG", log.c_str(), 1);
        const std::string lesson = m_home + "/activity.ink";
        WriteBlueLesson(lesson);
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        ::unsetenv("YOREL_FAKE_WIZARD_LOG");
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("activity.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        notebooktest::EndOnFailure end{notebook, adopted};
        const auto pageShows = [&](long colour, const char* shot) {
            return yoreltest::WaitFor([&] { return PicturePixel(Screenshot(shot), kPageX, kPageY) == colour; },
                                      std::chrono::seconds(30));
        };
        ASSERT_TRUE(pageShows(kLessonBlue, "notebook_activity_lesson.png"));

        // The Insert menu with its activity items.
        ASSERT_TRUE(Xdotool("mousemove 155 12 sleep 0.3 click 1 sleep 1"));
        Screenshot("notebook_activity_insert_menu.png");
        ASSERT_TRUE(Xdotool("key Escape sleep 0.3"));

        // Edit Activity... is greyed on a page without an activity.
        ASSERT_TRUE(ChooseInsert(100));
        Xdotool("key Escape sleep 0.3");
        EXPECT_EQ(yoreltest::ReadFile(log), "");

        // New Activity...: the wizard's page after the lesson's, shown.
        const auto logged = [&](const std::string& text) {
            return yoreltest::WaitFor([&] { return yoreltest::ReadFile(log).find(text) != std::string::npos; },
                                      std::chrono::seconds(10));
        };
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return logged("close") || (ChooseInsert(79) && logged("close")); }, std::chrono::seconds(90)));
        EXPECT_EQ(yoreltest::ReadFile(log), "run 0 none\npages\nrelease\nclose\n");
        EXPECT_TRUE(pageShows(kActivityGreen, "notebook_activity_added.png")) << "the sorter and the page show it";

        // Edit Activity... on it runs the wizard with the page's description.
        ASSERT_TRUE(ChooseInsert(100));
        EXPECT_TRUE(logged("run 1 description"));

        // The page's own menu offers New Activity... too (its fourth group,
        // below the pointer): a third page.
        ::unlink(log.c_str());
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(kPageX + 200) + " " + std::to_string(kPageY - 64) +
                            " sleep 0.3 click 3 sleep 1"));
        Screenshot("notebook_activity_page_menu.png");
        ASSERT_TRUE(Xdotool("mousemove_relative 70 120 sleep 0.3 click 1 sleep 0.5"));
        EXPECT_TRUE(logged("close"));
        EXPECT_EQ(yoreltest::ReadFile(log), "run 0 none\npages\nrelease\nclose\n");

        // Undo three times (the page, the edit, the first page): the
        // lesson's page alone again.
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(kPageX) + " " + std::to_string(kPageY) +
                            " sleep 0.3 key ctrl+z sleep 0.5 key ctrl+z sleep 0.5 key ctrl+z sleep 0.5"));
        EXPECT_TRUE(pageShows(kLessonBlue, "notebook_activity_undone.png"));
        ASSERT_TRUE(Xdotool("key ctrl+s sleep 0.5"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return notebooktest::LessonPages(lesson) == 1; },
                                       std::chrono::seconds(30)))
            << notebooktest::LessonPages(lesson);
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
TEST_F(NotebookActivityTest, TheWizardOpensOnItsDefineStepAndCancelLeavesTheLesson)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        ASSERT_TRUE(ImportDemoContent(installation));
        const std::string lesson = m_home + "/plain.ink";
        WriteBlueLesson(lesson);
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("plain.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        notebooktest::EndOnFailure end{notebook, adopted};
        const auto pageShows = [&](long colour, const char* shot) {
            return yoreltest::WaitFor([&] { return PicturePixel(Screenshot(shot), kPageX, kPageY) == colour; },
                                      std::chrono::seconds(30));
        };
        ASSERT_TRUE(pageShows(kLessonBlue, "notebook_wizard_lesson.png"));
        // The page and the toolbar's Undo as the teacher sees them before
        // any wizard: what a cancelled wizard and Ctrl+Z must leave.
        const notebooktest::WindowBox pageBox{150, 70, 1050, 670};
        const notebooktest::WindowBox undoButton{185, 32, 75, 26};
        const std::string before = Screenshot("notebook_wizard_lesson.png");
        const notebooktest::WindowBox rectangle = notebooktest::ColourBox(before, "#3366CC", pageBox);
        ASSERT_GT(rectangle.width, 400) << "the lesson's rectangle";
        const auto unchanged = [&](const char* shot) {
            return yoreltest::WaitFor(
                [&] {
                    const std::string now = Screenshot(shot);
                    return SamePixels(before, now, pageBox) && SamePixels(before, now, undoButton);
                },
                std::chrono::seconds(30));
        };

        // Insert > New Activity...: the wizard on its define step.
        std::string wizard;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                ChooseInsert(79);
                return yoreltest::WaitFor([&] { return !(wizard = VisibleWindow("Activity Wizard")).empty(); },
                                          std::chrono::seconds(15));
            },
            std::chrono::seconds(120)));
        // The define step's lists stand where its layout puts them: the
        // subject, the second age range and the first template.
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(wizard);
        const auto clickAt = [&](int x, int y) {
            return Xdotool("mousemove " + std::to_string(box.x + x) + " " + std::to_string(box.y + y) +
                           " sleep 0.3 click 1 sleep 0.6");
        };
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return PicturePixel(Screenshot("notebook_wizard_open.png"), box.x + 300, box.y + 160) == 0xFFFFFF; },
            std::chrono::seconds(30)))
            << "the subject list shows";
        ASSERT_TRUE(clickAt(wizardplaces::kSubject.x, wizardplaces::kSubject.y));
        ASSERT_TRUE(clickAt(wizardplaces::kAges.x, wizardplaces::kAges.y));
        ASSERT_TRUE(clickAt(81, 420));
        // The chosen template's frame on its left edge.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                const std::string shot = Screenshot("notebook_wizard_define_step.png");
                for (int dx = 36; dx <= 44; ++dx)
                    if (PicturePixel(shot, box.x + dx, box.y + 420) == 0x2668CE)
                        return true;
                return false;
            },
            std::chrono::seconds(20)));
        // Cancel: the wizard goes, the lesson keeps its one page.
        ASSERT_TRUE(clickAt(wizardplaces::kCancel.x, wizardplaces::kCancel.y));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Activity Wizard").empty(); },
                                       std::chrono::seconds(30)));
        EXPECT_TRUE(pageShows(kLessonBlue, "notebook_wizard_cancelled.png")) << "the notebook still draws its page";
        EXPECT_FALSE(UndoShowsEnabled(Screenshot("notebook_wizard_cancelled.png"))) << "a cancel left an undo step";
        // Nothing to undo: Undo stays grey and Ctrl+Z leaves the page as it was.
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(kPageX) + " " + std::to_string(kPageY) +
                            " sleep 0.3 key ctrl+z sleep 0.5"));
        EXPECT_TRUE(unchanged("notebook_wizard_undo.png"));

        // A right click on an empty spot of the page (its white margin left
        // of the rectangle): the page's menu, its Undo grey, and its New
        // Activity... opens the wizard on its define step too.
        const int spotX = rectangle.x - 40, spotY = rectangle.y + rectangle.height / 2;
        ASSERT_EQ(PicturePixel(before, spotX, spotY), 0xFFFFFF) << "the page's margin";
        std::string menu;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                Xdotool("mousemove " + std::to_string(spotX) + " " + std::to_string(spotY) +
                        " sleep 0.3 click 3 sleep 1");
                menu = Screenshot("notebook_wizard_page_menu.png");
                // Black text in the New Activity... row, none in the Undo row.
                const bool shown = HasBlackText(menu, {spotX + 20, spotY + 113, 120, 16});
                if (!shown)
                    Xdotool("key Escape sleep 0.3");
                return shown;
            },
            std::chrono::seconds(60)));
        EXPECT_FALSE(HasBlackText(menu, {spotX + 20, spotY + 5, 120, 16})) << "Undo is grey";
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(spotX + 70) + " " + std::to_string(spotY + 120) +
                            " sleep 0.3 click 1"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(wizard = VisibleWindow("Activity Wizard")).empty(); },
                                       std::chrono::seconds(30)));
        const notebooktest::WindowBox again = notebooktest::WindowGeometry(wizard);
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                return PicturePixel(Screenshot("notebook_wizard_from_page_menu.png"), again.x + 300, again.y + 160) ==
                       0xFFFFFF;
            },
            std::chrono::seconds(30)))
            << "the subject list shows";
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(again.x + wizardplaces::kCancel.x) + " " +
                            std::to_string(again.y + wizardplaces::kCancel.y) + " sleep 0.3 click 1 sleep 0.6"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Activity Wizard").empty(); },
                                       std::chrono::seconds(30)));
        // Nothing to undo after it either: Ctrl+Z changes nothing.
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(kPageX) + " " + std::to_string(kPageY) +
                            " sleep 0.3 key ctrl+z sleep 0.5 key ctrl+s sleep 0.5"));
        EXPECT_TRUE(unchanged("notebook_wizard_undo_again.png"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return notebooktest::LessonPages(lesson) == 1; },
                                       std::chrono::seconds(30)));
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The Insert menu's activity items, below the menu bar.
constexpr int kEditActivityY = 100;
constexpr int kRefreshActivityY = 121;
// Edit Activity... in the page's own menu, from the menu's corner: the
// fourth group's second row.
constexpr int kPageMenuItemX = 70;
constexpr int kEditActivityRow = 140;

// The wizard's picture of its step pictures, which change with each step.
std::string StepSignature(const notebooktest::WindowBox& wizard, const std::string& shot)
{
    const notebooktest::WindowBox steps{wizard.x, wizard.y, 240, 70};
    return notebooktest::Output("convert '" + Screenshot(shot) + "' -crop " + notebooktest::CropOf(steps) +
                                " +repage -format '%#' info: 2>/dev/null");
}

// Clicks there in the wizard until its step pictures show another step,
// as a person clicks again when nothing came.
bool ClickToNextStep(const notebooktest::WindowBox& wizard, const wizardplaces::Place& place, const char* shot)
{
    const std::string before = StepSignature(wizard, shot);
    return yoreltest::WaitFor(
        [&] {
            Xdotool("mousemove " + std::to_string(wizard.x + place.x) + " " + std::to_string(wizard.y + place.y) +
                    " sleep 0.3 click 1");
            return yoreltest::WaitFor([&] { return StepSignature(wizard, shot) != before; }, std::chrono::seconds(10));
        },
        std::chrono::seconds(90));
}

// A drop-down's entry as a person takes it: a click opens the list over the
// entry shown, Down moves to the entry, Return takes it.
bool ChooseEntry(const notebooktest::WindowBox& wizard, const wizardplaces::Place& list, int entry)
{
    std::string keys;
    for (int i = 0; i < entry; ++i)
        keys += " key Down sleep 0.1";
    return Xdotool("mousemove " + std::to_string(wizard.x + list.x) + " " + std::to_string(wizard.y + list.y) +
                   " sleep 0.3 click 1 sleep 0.8" + keys + " key Return sleep 0.6");
}

// The first page's XML of the saved lesson.
std::string FirstPage(const std::string& lesson)
{
    return notebooktest::Output("unzip -p '" + lesson + "' pages/p0001.xml");
}

// The lesson with one entry's text replaced; every other entry stays as it
// was (unpacked in the folder and packed again).
bool RewriteEntry(const std::string& lesson, const std::string& folder, const std::string& entry,
                  const std::string& text)
{
    if (yoreltest::RunTool("rm -rf '" + folder + "' && mkdir -p '" + folder + "' && cd '" + folder + "' && unzip -q '" +
                           lesson + "' 2>&1")
            .status != 0)
        return false;
    yoreltest::WriteFile(folder + "/" + entry, text);
    return yoreltest::RunTool("cd '" + folder + "' && rm -f '" + lesson + "' && zip -q -X -0 '" + lesson +
                              "' mimetype && zip -q -X -r '" + lesson + "' . -x mimetype 2>&1")
               .status == 0;
}

// The names of the items in one list of the page's stored activity
// ("INCLUDE", "CHOICE_POOL").
std::vector<std::string> StoredItems(const std::string& page, const std::string& list)
{
    std::vector<std::string> names;
    const size_t start = page.find("<" + list + ">"), end = page.find("</" + list + ">");
    if (start == std::string::npos || end == std::string::npos)
        return names;
    const std::string items = page.substr(start, end - start);
    for (size_t at = items.find("NAME=\""); at != std::string::npos; at = items.find("NAME=\"", at + 1))
        names.push_back(items.substr(at + 6, items.find('"', at + 6) - at - 6));
    return names;
}

// A rectangle of the page in page units: x1, y1, x2, y2.
struct PageRect
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Empty() const { return x2 <= x1 || y2 <= y1; }
};

// The rectangle of the region's area that takes the value.
PageRect AreaRect(const std::string& page, const std::string& value)
{
    PageRect r;
    const size_t area = page.find("VALUE=\"" + value + "\"");
    const size_t shape = area == std::string::npos ? area : page.find("R=\"", area);
    if (shape != std::string::npos)
        std::sscanf(page.c_str() + shape + 3, "%lf %lf %lf %lf", &r.x1, &r.y1, &r.x2, &r.y2);
    return r;
}

// A teacher makes a sorting activity of the demo content on the blank first
// page, with the page's own menu: SCIENCE, ages 8-10, "Sort into two
// groups", habitat with land and water, text items with one included, the
// objective "Sort the animals". The page becomes the activity page with its
// titles and items; a land animal dragged into "land" is marked right,
// another dragged into "water" wrong, and the lesson keeps the page and its
// marks when saved and opened again; Edit Activity... (the page's menu)
// reopens the wizard on its refine step with the objective, Refresh
// Activity (Insert menu) draws new items at once and keeps the included
// one; a description naming a missing template gives the "edit failed"
// message and changes nothing. The suite runs as a teacher starts it (the
// system program, the toolbox beside the notebook). Screenshots:
// notebook_sorting_*.png.
TEST_F(NotebookActivityTest, ATeacherMakesASortingActivityOfTheDemoContent)
{
    using wizardplaces::Place;
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation(yoreltest::SystemProgram::Staged);
        ASSERT_TRUE(ImportDemoContent(installation));
        const std::string lesson = m_home + "/sorting.ink";
        notebooktest::WriteOnePageLesson(lesson, 1024, 768);
        // Each start of the notebook, kept to the end for the failure guards.
        std::vector<std::unique_ptr<ProcessPeer>> runs;
        const auto start = [&] {
            runs.push_back(std::make_unique<ProcessPeer>(
                "/bin/sh", notebooktest::RunSuiteArguments(RUN_SUITE, installation.Dir(), {lesson})));
        };
        start();
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("sorting.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        EXPECT_TRUE(notebooktest::WaitForPlaceBesideToolbox(window));
        notebooktest::EndOnFailure end{*runs.back(), adopted};
        const notebooktest::WindowBox pageArea{140, 70, 930, 600};
        // The titles stand in the page's top; the activity clip below shares
        // their colour's shade.
        const notebooktest::WindowBox titles{pageArea.x, pageArea.y, pageArea.width, 200};
        notebooktest::WindowBox blank;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                blank = notebooktest::ColourBox(Screenshot("notebook_sorting_blank.png"), "#FFFFFF", pageArea);
                return blank.width > 300;
            },
            std::chrono::seconds(60)));

        // A right click on the empty page, New Activity...: the wizard.
        const int menuX = blank.x + blank.width / 2, menuY = blank.y + 60;
        std::string wizard;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                Xdotool("mousemove " + std::to_string(menuX) + " " + std::to_string(menuY) +
                        " sleep 0.3 click 3 sleep 1 mousemove_relative 70 120 sleep 0.3 click 1");
                return yoreltest::WaitFor([&] { return !(wizard = VisibleWindow("Activity Wizard")).empty(); },
                                          std::chrono::seconds(15));
            },
            std::chrono::seconds(120)));
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(wizard);
        const auto click = [&](const Place& place) {
            return Xdotool("mousemove " + std::to_string(box.x + place.x) + " " + std::to_string(box.y + place.y) +
                           " sleep 0.3 click 1 sleep 0.6");
        };
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                return PicturePixel(Screenshot("notebook_sorting_wizard.png"), box.x + 300, box.y + 160) == 0xFFFFFF;
            },
            std::chrono::seconds(30)))
            << "the subject list shows";
        ASSERT_TRUE(click(wizardplaces::kSubject));
        ASSERT_TRUE(click(wizardplaces::kAges));
        ASSERT_TRUE(click(wizardplaces::kTwoGroups));
        ASSERT_TRUE(ClickToNextStep(box, wizardplaces::kNext, "notebook_sorting_select.png"));
        ASSERT_TRUE(ChooseEntry(box, wizardplaces::kTopic, wizardplaces::kHabitatEntry));
        ASSERT_TRUE(ChooseEntry(box, wizardplaces::kFirstCategory, wizardplaces::kLandEntry));
        ASSERT_TRUE(ChooseEntry(box, wizardplaces::kSecondCategory, wizardplaces::kWaterEntry));
        Screenshot("notebook_sorting_chosen.png");
        ASSERT_TRUE(ClickToNextStep(box, wizardplaces::kNext, "notebook_sorting_refine.png"));
        // Text items: the names the students read; the library's first
        // included, as the teacher wants it on every draw.
        ASSERT_TRUE(ChooseEntry(box, wizardplaces::kItemFilter, wizardplaces::kTextEntry));
        ASSERT_TRUE(click(wizardplaces::kFirstLibraryItem));
        ASSERT_TRUE(click(wizardplaces::kInclude));
        Screenshot("notebook_sorting_text_items.png");
        ASSERT_TRUE(ClickToNextStep(box, wizardplaces::kNext, "notebook_sorting_review.png"));
        ASSERT_TRUE(click(wizardplaces::kObjective));
        ASSERT_TRUE(Xdotool("key ctrl+a sleep 0.2 type --delay 60 'Sort the animals'"));
        Screenshot("notebook_sorting_objective.png");
        ASSERT_TRUE(click(wizardplaces::kNext));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Activity Wizard").empty(); },
                                       std::chrono::seconds(60)));

        // The blank page is the activity page: its titles' boxes, with text.
        notebooktest::WindowBox title;
        std::string shot;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                title = notebooktest::ColourBox(shot = Screenshot("notebook_sorting_page.png"), "#D6E4F5", titles);
                return title.width > 100;
            },
            std::chrono::seconds(60)));
        EXPECT_GT(DarkPixels(shot, title), 3) << "the land title";
        const notebooktest::WindowBox water =
            notebooktest::ColourBox(shot, "#F6DDCF", titles);
        EXPECT_GT(water.width, 100);
        EXPECT_GT(DarkPixels(shot, water), 3) << "the water title";

        // Saved: one page holding the activity and its items.
        ASSERT_TRUE(Xdotool("windowfocus --sync " + window + " key ctrl+s"));
        std::vector<notebooktest::ActivityItem> items;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return !(items = notebooktest::ActivityItems(FirstPage(lesson))).empty(); },
            std::chrono::seconds(30)));
        EXPECT_EQ(notebooktest::LessonPages(lesson), 1) << "the blank page became the activity";
        const std::string saved = FirstPage(lesson);
        EXPECT_NE(saved.find("SAVED_ACTIVITY_DATA"), std::string::npos);
        EXPECT_NE(saved.find("Sort the animals"), std::string::npos);
        const std::vector<std::string> included = StoredItems(saved, "INCLUDE");
        ASSERT_EQ(included.size(), 1u) << "one item included";
        std::vector<const notebooktest::ActivityItem*> land;
        const notebooktest::ActivityItem* wet = nullptr;
        for (const notebooktest::ActivityItem& item : items)
        {
            if (item.habitat == "land")
                land.push_back(&item);
            if (item.habitat == "water" && wet == nullptr)
                wet = &item;
        }
        ASSERT_GE(land.size(), 2u) << "land animals among the items";
        EXPECT_NE(wet, nullptr) << "a water animal among the items";

        // The page sorts: a land animal dragged into "land" is marked right,
        // another dragged into "water" wrong. The land title, the template's
        // (40, 30)-(500, 90) in the page's picture, gives its place and scale.
        const PageRect landTitle{40, 30, 500, 90};
        const PageRect landArea = AreaRect(saved, "land"), waterArea = AreaRect(saved, "water");
        ASSERT_FALSE(landArea.Empty()) << "the page keeps its region";
        ASSERT_FALSE(waterArea.Empty());
        const notebooktest::PageMap map(title, landTitle.x1, landTitle.y1, landTitle.x2);
        const auto marked = [&](const notebooktest::PageMap& seen, const PageRect& area, const char* colour,
                                const char* name) {
            const notebooktest::WindowBox box{seen.X(area.x1), seen.Y(area.y1), seen.X(area.x2) - seen.X(area.x1),
                                              seen.Y(area.y2) - seen.Y(area.y1)};
            return yoreltest::WaitFor(
                [&] { return notebooktest::ColourBox(Screenshot(name), colour, box).width > 5; },
                std::chrono::seconds(20));
        };
        ASSERT_TRUE(notebooktest::DragActivityItem(map, *land[0], (landArea.x1 + landArea.x2) / 2,
                                                   (landArea.y1 + landArea.y2) / 2, "notebook_sorting_drag.png"));
        EXPECT_TRUE(marked(map, landArea, "#2EA043", "notebook_sorting_right.png")) << "no right mark in land";
        ASSERT_TRUE(notebooktest::DragActivityItem(map, *land[1], (waterArea.x1 + waterArea.x2) / 2,
                                                   (waterArea.y1 + waterArea.y2) / 2, "notebook_sorting_drag.png"));
        EXPECT_TRUE(marked(map, waterArea, "#D64541", "notebook_sorting_wrong.png")) << "no wrong mark in water";
        // Saved with its checks.
        ASSERT_TRUE(Xdotool("windowfocus --sync " + window + " key ctrl+s"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return FirstPage(lesson).find("VALIDATION") != std::string::npos; },
                                       std::chrono::seconds(30)));

        // Saved, closed and opened again: the page and its activity stay.
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(runs.back()->WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_NE(FirstPage(lesson).find("SAVED_ACTIVITY_DATA"), std::string::npos);
        start();
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("sorting.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        EXPECT_TRUE(notebooktest::WaitForPlaceBesideToolbox(window));
        notebooktest::EndOnFailure again{*runs.back(), adopted};
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                title = notebooktest::ColourBox(Screenshot("notebook_sorting_reopened.png"), "#D6E4F5", titles);
                return title.width > 100;
            },
            std::chrono::seconds(60)));
        const notebooktest::PageMap reopened(title, landTitle.x1, landTitle.y1, landTitle.x2);
        EXPECT_TRUE(marked(reopened, landArea, "#2EA043", "notebook_sorting_reopened.png")) << "the right mark stays";
        EXPECT_TRUE(marked(reopened, waterArea, "#D64541", "notebook_sorting_reopened.png")) << "the wrong mark stays";

        // The notebook stands beside the toolbox: its menu bar moves with it.
        const auto insert = [&](int itemY) {
            const notebooktest::WindowBox main = notebooktest::WindowGeometry(window);
            return Xdotool("mousemove " + std::to_string(main.x + 155) + " " + std::to_string(main.y + 12) +
                           " sleep 0.3 click 1 sleep 0.8 mousemove " + std::to_string(main.x + 195) + " " +
                           std::to_string(main.y + itemY) + " sleep 0.3 click 1 sleep 0.5");
        };
        // Edit Activity... on the page's own menu (a right click on the page
        // beside the template's picture): the wizard on its refine step.
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                if (yoreltest::ShownMenu().width == 0)
                    Xdotool("mousemove " + std::to_string(reopened.X(1200)) + " " + std::to_string(reopened.Y(300)) +
                            " sleep 0.3 click 3");
                yoreltest::MenuBox menu;
                if (!yoreltest::WaitFor([&] { return (menu = yoreltest::ShownMenu()).width > 0; },
                                        std::chrono::seconds(5)))
                    return false;
                Screenshot("notebook_sorting_page_menu.png");
                Xdotool("mousemove " + std::to_string(menu.x + kPageMenuItemX) + " " +
                        std::to_string(menu.y + kEditActivityRow) + " sleep 0.3 click 1");
                return yoreltest::WaitFor([&] { return !(wizard = VisibleWindow("Edit Activity")).empty(); },
                                          std::chrono::seconds(15));
            },
            std::chrono::seconds(120)));
        const notebooktest::WindowBox edit = notebooktest::WindowGeometry(wizard);
        Screenshot("notebook_sorting_edit.png");
        // Its review shows the stored objective (selected) at the box's left.
        ASSERT_TRUE(ClickToNextStep(edit, wizardplaces::kNext, "notebook_sorting_edit_review.png"));
        const notebooktest::WindowBox objective{edit.x + wizardplaces::kObjective.x - 186,
                                                edit.y + wizardplaces::kObjective.y - 13, 200, 26};
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return NonWhitePixels(Screenshot("notebook_sorting_edit_review.png"), objective) > 200; },
            std::chrono::seconds(20)))
            << "no objective in the box";
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(edit.x + wizardplaces::kCancel.x) + " " +
                            std::to_string(edit.y + wizardplaces::kCancel.y) + " sleep 0.3 click 1"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Edit Activity").empty(); },
                                       std::chrono::seconds(30)));

        // Refresh Activity: new items at once, no window.
        const std::string before = FirstPage(lesson);
        ASSERT_TRUE(insert(kRefreshActivityY));
        ASSERT_TRUE(Xdotool("windowfocus --sync " + window + " key ctrl+s"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return FirstPage(lesson) != before; }, std::chrono::seconds(30)))
            << "the refreshed page was saved";
        const std::string refreshed = FirstPage(lesson);
        EXPECT_NE(refreshed.find("SAVED_ACTIVITY_DATA"), std::string::npos);
        EXPECT_EQ(StoredItems(refreshed, "INCLUDE"), included);
        const std::vector<std::string> pool = StoredItems(refreshed, "CHOICE_POOL");
        EXPECT_NE(std::find(pool.begin(), pool.end(), included[0]), pool.end()) << "the included item stays";
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(runs.back()->WaitExit(std::chrono::seconds(60)), 0);

        // A description naming a missing template: the edit fails and says so.
        std::string page = FirstPage(lesson);
        const size_t at = page.find("TWO_GROUPS");
        ASSERT_NE(at, std::string::npos);
        page.replace(at, 10, "NO_GROUPSX");
        ASSERT_TRUE(RewriteEntry(lesson, m_home + "/unpacked", "pages/p0001.xml", page));
        start();
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("sorting.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        EXPECT_TRUE(notebooktest::WaitForPlaceBesideToolbox(window));
        notebooktest::EndOnFailure last{*runs.back(), adopted};
        std::string message;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                insert(kEditActivityY);
                return yoreltest::WaitFor([&] { return !(message = VisibleWindow("Edit Activity")).empty(); },
                                          std::chrono::seconds(15));
            },
            std::chrono::seconds(120)));
        Screenshot("notebook_sorting_edit_failed.png");
        ASSERT_TRUE(Xdotool("windowfocus --sync " + message + " key Return"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Edit Activity").empty(); },
                                       std::chrono::seconds(30)));
        EXPECT_EQ(notebooktest::WindowTitle(window).find("* - "), std::string::npos) << "nothing changed";
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(runs.back()->WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
// The activity wizard on a lesson's page, as a teacher meets it: Insert >
// New Activity... and Finish put the activity page in after the lesson's
// page (the sorter shows both); on the lesson's own page Edit Activity...
// opens nothing; on the activity page a cancelled edit leaves nothing to
// undo, and a finished edit keeps the page's transition. Screenshots:
// notebook_wizard_pages_*.png.
TEST_F(NotebookActivityTest, TheWizardsPageGoesInAfterALessonPageAndItsEditKeepsTheTransition)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        ASSERT_TRUE(ImportDemoContent(installation));
        const std::string lesson = m_home + "/pages.ink";
        WriteBlueLesson(lesson);
        std::vector<std::unique_ptr<ProcessPeer>> runs;
        std::string window;
        const auto start = [&] {
            runs.push_back(std::make_unique<ProcessPeer>((installation.Dir() + "/yorel-notebook").c_str(),
                                                         std::vector<std::string>{lesson}));
            return yoreltest::WaitFor([&] { return !(window = VisibleWindow("pages.ink")).empty(); },
                                      std::chrono::seconds(90));
        };
        ASSERT_TRUE(start());
        notebooktest::EndOnFailure end{*runs.back(), adopted};
        const auto pageShows = [&](long colour, const char* shot) {
            return yoreltest::WaitFor([&] { return PicturePixel(Screenshot(shot), kPageX, kPageY) == colour; },
                                      std::chrono::seconds(30));
        };
        ASSERT_TRUE(pageShows(kLessonBlue, "notebook_wizard_pages_lesson.png"));
        const auto openWizard = [&](int itemY, const char* title, std::string* wizard) {
            return yoreltest::WaitFor(
                [&] {
                    ChooseInsert(itemY);
                    return yoreltest::WaitFor([&] { return !(*wizard = VisibleWindow(title)).empty(); },
                                              std::chrono::seconds(15));
                },
                std::chrono::seconds(120));
        };

        // Insert > New Activity..., the teacher's choices, Finish.
        std::string wizard;
        ASSERT_TRUE(openWizard(79, "Activity Wizard", &wizard));
        notebooktest::WindowBox box = notebooktest::WindowGeometry(wizard);
        const auto click = [&](const wizardplaces::Place& place) {
            return Xdotool("mousemove " + std::to_string(box.x + place.x) + " " + std::to_string(box.y + place.y) +
                           " sleep 0.3 click 1 sleep 0.6");
        };
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                return PicturePixel(Screenshot("notebook_wizard_pages_define.png"), box.x + 300, box.y + 160) ==
                       0xFFFFFF;
            },
            std::chrono::seconds(30)));
        ASSERT_TRUE(click(wizardplaces::kSubject));
        ASSERT_TRUE(click(wizardplaces::kAges));
        ASSERT_TRUE(click(wizardplaces::kTwoGroups));
        ASSERT_TRUE(ClickToNextStep(box, wizardplaces::kNext, "notebook_wizard_pages_select.png"));
        ASSERT_TRUE(ChooseEntry(box, wizardplaces::kTopic, wizardplaces::kHabitatEntry));
        ASSERT_TRUE(ChooseEntry(box, wizardplaces::kFirstCategory, wizardplaces::kLandEntry));
        ASSERT_TRUE(ChooseEntry(box, wizardplaces::kSecondCategory, wizardplaces::kWaterEntry));
        ASSERT_TRUE(ClickToNextStep(box, wizardplaces::kNext, "notebook_wizard_pages_refine.png"));
        ASSERT_TRUE(ClickToNextStep(box, wizardplaces::kNext, "notebook_wizard_pages_review.png"));
        ASSERT_TRUE(click(wizardplaces::kNext));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Activity Wizard").empty(); },
                                       std::chrono::seconds(60)));
        // The sorter beside the page: the lesson's page, the activity's
        // picture below it.
        const notebooktest::WindowBox sorter{1218, 100, 145, 640};
        notebooktest::WindowBox lessonPicture, activityPicture;
        const auto sorterShowsBoth = [&](const char* name) {
            const std::string shot = Screenshot(name);
            lessonPicture = notebooktest::ColourBox(shot, "#3366CC", sorter);
            activityPicture = {sorter.x, lessonPicture.y + lessonPicture.height + 40, sorter.width, 130};
            return lessonPicture.width > 10 && DarkPixels(shot, activityPicture) > 200;
        };
        EXPECT_TRUE(yoreltest::WaitFor([&] { return sorterShowsBoth("notebook_wizard_pages_added.png"); },
                                       std::chrono::seconds(30)))
            << "the sorter does not show both pages";
        ASSERT_TRUE(Xdotool("windowfocus --sync " + window + " key ctrl+s"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return notebooktest::LessonPages(lesson) == 2; },
                                       std::chrono::seconds(30)));
        const std::string first = FirstPage(lesson);
        const std::string second = notebooktest::Output("unzip -p '" + lesson + "' pages/p0002.xml");
        EXPECT_NE(first.find("FF3366CC"), std::string::npos) << "the lesson's page first";
        EXPECT_EQ(first.find("SAVED_ACTIVITY_DATA"), std::string::npos);
        EXPECT_NE(second.find("SAVED_ACTIVITY_DATA"), std::string::npos) << "the activity after it";
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(runs.back()->WaitExit(std::chrono::seconds(60)), 0);

        // The activity page gets a fade; the lesson opens on its first page.
        std::string faded = second;
        const size_t close = faded.rfind("</PAGE>");
        ASSERT_NE(close, std::string::npos);
        faded.insert(close, "<ANIM><STEP K=\"1\" W=\"1 512 0 0 1065353216 0 0\"/></ANIM>");
        ASSERT_TRUE(RewriteEntry(lesson, m_home + "/unpacked", "pages/p0002.xml", faded));
        ASSERT_TRUE(start());
        notebooktest::EndOnFailure again{*runs.back(), adopted};
        // The lesson's page, taken in the sorter.
        const auto showPage = [&](const notebooktest::WindowBox& picture, const std::function<bool()>& shown) {
            return yoreltest::WaitFor(
                [&] {
                    Xdotool("mousemove " + std::to_string(picture.x + picture.width / 2) + " " +
                            std::to_string(picture.y + picture.height / 2) + " sleep 0.3 click 1");
                    return yoreltest::WaitFor(shown, std::chrono::seconds(10));
                },
                std::chrono::seconds(60));
        };
        ASSERT_TRUE(yoreltest::WaitFor([&] { return sorterShowsBoth("notebook_wizard_pages_reopened.png"); },
                                       std::chrono::seconds(60)));
        ASSERT_TRUE(showPage(lessonPicture, [&] {
            return PicturePixel(Screenshot("notebook_wizard_pages_first.png"), kPageX, kPageY) == kLessonBlue;
        }));

        // Edit Activity... on the lesson's page opens nothing.
        ChooseInsert(kEditActivityY);
        EXPECT_FALSE(yoreltest::WaitFor([&] { return !VisibleWindow("Edit Activity").empty(); },
                                        std::chrono::seconds(10)))
            << "the wizard opened on a page without an activity";
        Xdotool("key Escape sleep 0.3");

        // The activity's picture takes the teacher there; a cancelled edit
        // leaves nothing to undo.
        ASSERT_TRUE(showPage(activityPicture, [&] {
            return notebooktest::ColourBox(Screenshot("notebook_wizard_pages_activity.png"), "#D6E4F5",
                                           {140, 70, 930, 600})
                       .width > 100;
        }));
        ASSERT_TRUE(openWizard(kEditActivityY, "Edit Activity", &wizard));
        box = notebooktest::WindowGeometry(wizard);
        Screenshot("notebook_wizard_pages_edit.png");
        ASSERT_TRUE(click(wizardplaces::kCancel));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Edit Activity").empty(); },
                                       std::chrono::seconds(30)));
        EXPECT_FALSE(UndoShowsEnabled(Screenshot("notebook_wizard_pages_edit_cancelled.png")))
            << "a cancel left an undo step";
        ASSERT_TRUE(Xdotool("windowfocus --sync " + window + " key ctrl+z sleep 1"));
        EXPECT_EQ(notebooktest::WindowTitle(window).find("* - "), std::string::npos) << "something was undone";

        // A finished edit: the page keeps its fade.
        ASSERT_TRUE(openWizard(kEditActivityY, "Edit Activity", &wizard));
        box = notebooktest::WindowGeometry(wizard);
        ASSERT_TRUE(ClickToNextStep(box, wizardplaces::kNext, "notebook_wizard_pages_edit_review.png"));
        ASSERT_TRUE(click(wizardplaces::kNext));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Edit Activity").empty(); },
                                       std::chrono::seconds(60)));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return UndoShowsEnabled(Screenshot("notebook_wizard_pages_edited.png")); },
                                       std::chrono::seconds(30)))
            << "the edit is one undo step";
        ASSERT_TRUE(Xdotool("windowfocus --sync " + window + " key ctrl+s"));
        std::string edited;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                edited = notebooktest::Output("unzip -p '" + lesson + "' pages/p0002.xml");
                return edited.find("<REGION") != std::string::npos && edited != faded;
            },
            std::chrono::seconds(30)))
            << "the edited page was not saved";
        EXPECT_NE(edited.find("<STEP K=\"1\" W=\"1 512 0 0 1065353216 0 0\"/>"), std::string::npos)
            << "the fade went";
        EXPECT_NE(edited.find("SAVED_ACTIVITY_DATA"), std::string::npos);
        EXPECT_EQ(notebooktest::LessonPages(lesson), 2);
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(runs.back()->WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
