// A teacher at the board with the notebook, on an X server of the test's
// own the size of a classroom display: a selected rectangle dragged and
// let go leaves no handles behind, the fill bucket fills the shape it is
// clicked in, full screen turns the page with PageDown, a colour typed into
// the colour dialog colours the text, the Insert menu inserts a picture and
// the activity page's clip opens the activity menu, whose Check marks an
// item.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "LoggingOpener.h"
#include "NotebookTestSupport.h"
#include "PopupMenus.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

// Last: the X headers' macros clash with other names.
#include "PointerCursor.h"

namespace
{
using notebooktest::ActivityItem;
using notebooktest::ActivityItems;
using notebooktest::ColourBox;
using notebooktest::Output;
using notebooktest::PageMap;
using notebooktest::PicturePixel;
using notebooktest::Screenshot;
using notebooktest::VisibleWindow;
using notebooktest::WindowBox;
using notebooktest::WindowTitle;
using notebooktest::Xdotool;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

// The part of the screen the page view takes in a fresh layout.
const WindowBox kPageArea{140, 70, 1070, 670};

// Where the tools are on the toolbox, from its top left.
constexpr int kSelectX = 20, kSelectY = 37, kTextX = 88, kTextY = 122, kFillX = 20, kFillY = 164;

std::string Page(const std::string& objects, const std::string& colour = "FFFFFFFF", const std::string& after = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" W=\"1024\" H=\"768\" COLOR=\"" + colour +
           "\" ACTIVE_LAYER=\"0\"><LAYER ID=\"3\">" + objects + "</LAYER>" + after + "</PAGE>";
}

// A lesson of the pages given (their XML), and further entries.
void WriteLesson(const std::string& path, const std::vector<std::string>& pages,
                 const yoreltest::ZipEntries& more = {})
{
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<INKDOC VERSION=\"1\" MIN_READER=\"1\" "
                           "ID=\"1\" CURRENT_PAGE=\"0\" PAD=\"0\">";
    yoreltest::ZipEntries entries = {{L"mimetype", "application/x-yorel-ink"}};
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const std::string name = "pages/p000" + std::to_string(i + 1) + ".xml";
        document += "<PAGE FILE=\"" + name + "\"/>";
        entries.push_back({yoreltest::Wide(name), pages[i]});
    }
    entries.push_back({L"document.xml", document + "</INKDOC>"});
    entries.insert(entries.end(), more.begin(), more.end());
    yoreltest::WriteZip(path, entries);
}

// The share of the pixels of a region of the picture that are of the
// colour (within a few percent).
double Share(const std::string& picture, const WindowBox& region, const std::string& colour)
{
    // Every other pixel to a rare colour first, so that black and white
    // can be counted too.
    const std::string out = Output("convert " + picture + " -crop " + notebooktest::CropOf(region) +
                                   " +repage -fuzz 4% -fill '#7F1F3F' +opaque '" + colour +
                                   "' +fuzz -fill white +opaque '#7F1F3F' -fill black -opaque '#7F1F3F' "
                                   "-colorspace gray -format '%[fx:mean]' info: 2>/dev/null");
    return out.empty() ? -1.0 : std::atof(out.c_str());
}

// The share of the dark pixels of a region (under half the brightness).
double DarkShare(const std::string& picture, const WindowBox& region)
{
    const std::string out = Output("convert " + picture + " -crop " + notebooktest::CropOf(region) +
                                   " +repage -colorspace gray -threshold 50% -format '%[fx:mean]' info: 2>/dev/null");
    return out.empty() ? -1.0 : 1.0 - std::atof(out.c_str());
}

WindowBox Grown(const WindowBox& box, int by)
{
    return WindowBox{box.x - by, box.y - by, box.width + 2 * by, box.height + 2 * by};
}

// A rectangle of a page, in page units.
struct PageRect
{
    int left, top, right, bottom;
};


bool ClickAt(int x, int y, const std::string& after = std::string())
{
    return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1 " + after);
}

// A click of the button at the place until a pop-up menu shows there, as
// a person clicks again when nothing came; whether one showed.
bool OpenMenuAt(int x, int y, int button)
{
    return yoreltest::WaitFor(
        [&] {
            if (yoreltest::ShownMenu().width > 0)
                return true;
            Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click " +
                    std::to_string(button));
            return yoreltest::WaitFor([] { return yoreltest::ShownMenu().width > 0; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(60));
}

// The suite on a lesson on a classroom display; a notebook left running
// by a failure is ended first.
class NotebookPageToolsTest : public notebooktest::ClassroomDisplayTest
{
protected:
    void TearDown() override
    {
        if (m_notebook && HasFailure())
        {
            m_notebook->Signal(SIGTERM);
            m_notebook->WaitExit(std::chrono::seconds(20));
        }
        m_notebook.reset();
        ClassroomDisplayTest::TearDown();
    }

    // The suite on the lesson, its window shown with the colour on the page;
    // the box of that colour, or a width of 0.
    WindowBox Start(const std::string& lesson, const std::string& title, const std::string& colour,
                    const std::string& shot)
    {
        m_notebook = std::make_unique<ProcessPeer>(
            "/bin/sh", notebooktest::RunSuiteArguments(RUN_SUITE, m_installation->Dir(), {lesson}));
        WindowBox box;
        if (m_notebook->Pid() <= 0 ||
            !yoreltest::WaitFor([&] { return !(m_window = VisibleWindow(title)).empty(); },
                                std::chrono::seconds(90)))
            return box;
        EXPECT_TRUE(notebooktest::WaitForPlaceBesideToolbox(m_window));
        // The page paints after the window shows, and once more laid out
        // beside the toolbox: the box is taken where two looks in a row
        // find it.
        yoreltest::WaitFor(
            [&] {
                const WindowBox before = box;
                box = ColourBox(Screenshot(shot), colour, kPageArea);
                return box.width > 10 && box.x == before.x && box.y == before.y && box.width == before.width &&
                       box.height == before.height;
            },
            std::chrono::seconds(60));
        return box;
    }
    // The suite on a lesson `name`.ink whose first page holds the objects
    // given and then a blue rectangle (page units), and the further pages:
    // the rectangle's box on the screen once it shows.
    WindowBox StartOnBlue(const std::string& name, const PageRect& blue, const std::string& objects = "",
                          std::vector<std::string> pages = {})
    {
        const auto number = [](int v) { return std::to_string(v); };
        m_lesson = m_home + "/" + name + ".ink";
        pages.insert(pages.begin(), Page(objects + "<OBJ T=\"rect\" ID=\"4\" X1=\"" + number(blue.left) + "\" Y1=\"" +
                                         number(blue.top) + "\" X2=\"" + number(blue.right) + "\" Y2=\"" +
                                         number(blue.bottom) + "\" LW=\"0\" FC=\"FF3366CC\"/>"));
        WriteLesson(m_lesson, pages);
        return Start(m_lesson, name + ".ink - ", "#3366CC", "notebook_" + name + "_lesson.png");
    }
    // The toolbox's tool at that place, taken once the page's cursor at
    // (x, y) shows it.
    bool ChooseTool(int toolX, int toolY, int x, int y)
    {
        std::string toolbox;
        notebooktest::CursorImage cursor;
        if (!yoreltest::WaitFor([&] { return !(toolbox = VisibleWindow("Yorel Toolbox")).empty(); },
                                std::chrono::seconds(60)) ||
            !notebooktest::WaitForCursorChangeAt(&cursor, x, y, std::chrono::seconds(30)))
            return false;
        const WindowBox box = notebooktest::WindowGeometry(toolbox);
        return ClickAt(box.x + toolX, box.y + toolY) &&
               notebooktest::WaitForCursorChangeAt(&cursor, x, y, std::chrono::seconds(30));
    }
    // Saves the lesson when it changed and ends the notebook with its own
    // keys, sent to its window whichever took the focus meanwhile; its exit
    // status. A save keeps the window disabled until it ends, and a key
    // then does nothing: a person presses it again.
    int SaveAndQuit()
    {
        if (WindowTitle(m_window).find("* - ") != std::string::npos)
        {
            EXPECT_TRUE(Xdotool("windowfocus --sync " + m_window + " key ctrl+s"));
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] { return WindowTitle(m_window).find("* - ") == std::string::npos; }, std::chrono::seconds(30)))
                << WindowTitle(m_window);
        }
        int status = -1;
        for (int tries = 0; tries < 6 && status < 0; ++tries)
        {
            Xdotool("windowfocus --sync " + m_window + " key ctrl+q 2>/dev/null");
            status = m_notebook->WaitExit(std::chrono::seconds(15));
        }
        if (status != 0)
            Screenshot("notebook_page_tools_not_ended.png");
        m_notebook.reset();
        return status;
    }

    std::unique_ptr<ProcessPeer> m_notebook;
    std::string m_window;
    std::string m_lesson;
};

// One suite each: they run side by side.
using NotebookHandlesTest = NotebookPageToolsTest;
using NotebookFillTest = NotebookPageToolsTest;
using NotebookFullScreenTest = NotebookPageToolsTest;
using NotebookColourTest = NotebookPageToolsTest;
using NotebookInsertPictureTest = NotebookPageToolsTest;
using NotebookActivityMenuTest = NotebookPageToolsTest;

TEST_F(NotebookHandlesTest, ASelectionMovedAndLetGoLeavesNoHandlesBehind)
{
    const WindowBox blue = StartOnBlue("handles", {600, 200, 800, 400});
    ASSERT_GT(blue.width, 100);
    const int cx = blue.x + blue.width / 2, cy = blue.y + blue.height / 2;

    // Selected: the handles stand half outside the rectangle, on the white
    // page, with a dark outline.
    ASSERT_TRUE(ClickAt(cx, cy));
    const WindowBox corner{blue.x - 10, blue.y - 10, 8, 8};
    std::string shot;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return DarkShare(shot = Screenshot("notebook_handles_selected.png"), corner) > 0.05; },
        std::chrono::seconds(20)))
        << "no dark outline left of the top-left handle";

    // Dragged 300 pixels left and 200 down, then let go on the empty page.
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " sleep 0.3 mousedown 1"));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(cx - 30 * step) + " " + std::to_string(cy + 20 * step) +
                            " sleep 0.1"));
    ASSERT_TRUE(Xdotool("sleep 0.3 mouseup 1 sleep 0.5"));
    ASSERT_TRUE(ClickAt(300, 600, "sleep 1"));

    // Where it was, the page is white again; where it is, no handle stays.
    const WindowBox moved{blue.x - 300, blue.y + 200, blue.width, blue.height};
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            shot = Screenshot("notebook_handles_let_go.png");
            return Share(shot, Grown(blue, 30), "#FFFFFF") > 0.999 &&
                   Share(shot, Grown(moved, -3), "#3366CC") > 0.999;
        },
        std::chrono::seconds(20)))
        << "white where it was " << Share(shot, Grown(blue, 30), "#FFFFFF") << ", blue where it is "
        << Share(shot, Grown(moved, -3), "#3366CC");
    EXPECT_EQ(ColourBox(shot, "#00FF00", kPageArea).width, 0) << "a rotation handle is left on the page";
    EXPECT_EQ(SaveAndQuit(), 0);
}

TEST_F(NotebookFillTest, TheFillBucketInsideAHollowRectangleFillsTheRectangle)
{
    const WindowBox blue = StartOnBlue("fill", {700, 200, 900, 400},
                                       "<OBJ T=\"rect\" ID=\"5\" X1=\"100\" Y1=\"100\" X2=\"500\" Y2=\"400\" "
                                       "LW=\"4\" LC=\"FF000000\"/>");
    ASSERT_GT(blue.width, 100);
    const PageMap map(blue, 700, 200, 900);
    ASSERT_TRUE(ChooseTool(kFillX, kFillY, map.X(300), map.Y(250)));
    ASSERT_TRUE(ClickAt(map.X(300), map.Y(250), "sleep 1"));

    // The rectangle takes the bucket's colour; the page stays white.
    const WindowBox inside{map.X(150), map.Y(150), map.X(450) - map.X(150), map.Y(350) - map.Y(150)};
    const WindowBox outside{map.X(550), map.Y(450), map.X(950) - map.X(550), map.Y(700) - map.Y(450)};
    std::string shot;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            shot = Screenshot("notebook_fill_filled.png");
            return Share(shot, inside, "#FFFFFF") < 0.001;
        },
        std::chrono::seconds(20)))
        << "the rectangle was not filled";
    EXPECT_GT(Share(shot, outside, "#FFFFFF"), 0.999) << "the page's background changed";
    EXPECT_EQ(SaveAndQuit(), 0);
}

TEST_F(NotebookFullScreenTest, FullScreenTurnsThePageWithPageDownAndEscapeLeavesIt)
{
    const WindowBox blue = StartOnBlue("present", {700, 200, 900, 400}, "", {Page("", "FF33AA33"), Page("", "FFEE8822")});
    ASSERT_GT(blue.width, 100);
    // The toolbar's Full Screen button; the screen around the page turns
    // black.
    ASSERT_TRUE(Xdotool("mousemove --window " + m_window + " 760 45 sleep 0.3 click 1"));
    const WindowBox side{1250, 100, 100, 500};
    std::string shot;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return Share(shot = Screenshot("notebook_present_full_screen.png"), side, "#000000") > 0.99; },
        std::chrono::seconds(30)))
        << "beside the page " << Share(shot, side, "#000000");

    // A touch on the board, then PageDown: the next page.
    ASSERT_TRUE(ClickAt(683, 600, "sleep 0.5 key Next"));
    const WindowBox middle{583, 300, 200, 200};
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return Share(shot = Screenshot("notebook_present_page_two.png"), middle, "#33AA33") > 0.99; },
        std::chrono::seconds(20)))
        << "PageDown did not turn to the second page";
    // Escape leaves full screen.
    ASSERT_TRUE(Xdotool("key Escape"));
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return Share(shot = Screenshot("notebook_present_left.png"), side, "#000000") < 0.5; },
        std::chrono::seconds(20)))
        << "still full screen";
    EXPECT_EQ(SaveAndQuit(), 0);
}

TEST_F(NotebookColourTest, AColourTypedIntoTheColourDialogColoursTheText)
{
    const WindowBox blue = StartOnBlue("colour", {700, 100, 900, 200});
    ASSERT_GT(blue.width, 100);
    const PageMap map(blue, 700, 100, 900);
    ASSERT_TRUE(ChooseTool(kTextX, kTextY, map.X(300), map.Y(450)));
    ASSERT_TRUE(ClickAt(map.X(300), map.Y(450), "sleep 1.5 type --delay 60 'Hello class'"));
    ASSERT_TRUE(Xdotool("sleep 0.5 key ctrl+a sleep 0.5"));

    // The formatting bar over the text: a window without a title; its last
    // button is the colour's.
    WindowBox bar;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            for (const std::string& window : notebooktest::VisibleWindows("^$"))
            {
                const WindowBox box = notebooktest::WindowGeometry(window);
                if (box.width > 300 && box.height > 20 && box.height < 60)
                {
                    bar = box;
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(30)));
    std::string dialog;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            if (!(dialog = VisibleWindow("^Colour$")).empty())
                return true;
            ClickAt(bar.x + bar.width - 15, bar.y + bar.height / 2);
            return yoreltest::WaitFor([&] { return !(dialog = VisibleWindow("^Colour$")).empty(); },
                                      std::chrono::seconds(5));
        },
        std::chrono::seconds(60)));
    WindowBox box;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return (box = notebooktest::WindowGeometry(dialog)).width > 0; },
                                   std::chrono::seconds(10)));
    // The name field's text selected, the colour typed over it, Enter.
    ASSERT_TRUE(ClickAt(box.x + 346, box.y + 156, "sleep 0.3 key ctrl+a sleep 0.3 type --delay 80 '#0055CC'"));
    Screenshot("notebook_colour_typed.png");
    ASSERT_TRUE(Xdotool("sleep 0.3 key Return"));
    const bool taken = yoreltest::WaitFor([&] { return VisibleWindow("^Colour$").empty(); }, std::chrono::seconds(20));
    if (!taken)
        Xdotool("key Escape");
    EXPECT_TRUE(taken) << "Enter left the colour dialog open";

    // Finished, the text shows in the colour typed.
    ASSERT_TRUE(Xdotool("sleep 0.5 key Escape sleep 1"));
    const WindowBox text{map.X(280), map.Y(400), map.X(700) - map.X(280), map.Y(520) - map.Y(400)};
    std::string shot;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return ColourBox(shot = Screenshot("notebook_colour_text.png"), "#0055CC", text).width > 20; },
        std::chrono::seconds(20)))
        << "the text is not in the colour typed";
    EXPECT_EQ(SaveAndQuit(), 0);
}

TEST_F(NotebookInsertPictureTest, TheInsertMenuInsertsAPictureThatIsSaved)
{
    const std::string picture = m_home + "/flower.png";
    ASSERT_EQ(std::system(("convert -size 120x80 xc:'#CC00CC' " + picture).c_str()), 0);
    const WindowBox blue = StartOnBlue("picture", {700, 100, 900, 200});
    ASSERT_GT(blue.width, 100);

    // Insert, then its last entry, until the file dialog shows.
    std::string open;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            if (!(open = VisibleWindow("^Open$")).empty())
                return true;
            Xdotool("key Escape key Escape sleep 0.3 mousemove --window " + m_window +
                    " 156 12 sleep 0.3 click 1 sleep 1 key Up sleep 0.5");
            Screenshot("notebook_picture_menu.png");
            Xdotool("key Return");
            return yoreltest::WaitFor([&] { return !(open = VisibleWindow("^Open$")).empty(); },
                                      std::chrono::seconds(5));
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(Xdotool("mousemove --window " + open + " 200 20 sleep 0.5 type /"));
    ASSERT_TRUE(Xdotool("sleep 1"));
    ASSERT_TRUE(notebooktest::EnterFileName(picture));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Open$").empty(); }, std::chrono::seconds(20)));
    std::string shot;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return ColourBox(shot = Screenshot("notebook_picture_inserted.png"), "#CC00CC", kPageArea).width > 50; },
        std::chrono::seconds(30)))
        << "no picture on the page";
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(m_window).find("picture.ink - ") == 0; },
                                   std::chrono::seconds(30)))
        << WindowTitle(m_window);
    EXPECT_EQ(SaveAndQuit(), 0);
    const std::string page = Output("unzip -p '" + m_lesson + "' 'pages/*.xml'");
    EXPECT_NE(page.find("T=\"image\""), std::string::npos) << page;
}

// An activity page as the wizard makes it: an item of the category "red"
// in the category's box, the page's activity with delayed feedback, and the
// locked clip in the bottom left corner. A checked item in its right box
// is marked right.
std::string ActivityPage(const std::string& clipEntry)
{
    // The item's home, four floats 100, 500, 150, 550, in base64.
    return Page("<OBJ T=\"rect\" ID=\"5\" X1=\"0\" Y1=\"0\" X2=\"300\" Y2=\"300\" LW=\"0\" FC=\"FFEEEEFF\"/>"
                "<OBJ T=\"rect\" ID=\"4\" X1=\"100\" Y1=\"100\" X2=\"150\" Y2=\"150\" LW=\"0\" FC=\"FFCC3333\">"
                "<META K=\"COLOR\" F=\"0\"><LIST><S>red</S></LIST></META>"
                "<META K=\"HOME_LOCATION\" F=\"0\"><D>AADIQgAA+kMAABZDAIAJRA==</D></META></OBJ>"
                "<OBJ T=\"media\" ID=\"6\" X1=\"15\" Y1=\"714\" X2=\"60\" Y2=\"759\"><CLIP TYPE=\"wav\" SRC=\"" +
                    clipEntry + "\"/><META K=\"LOCKED\" F=\"0\"><D>AQ==</D></META></OBJ>",
                "FFFFFFFF",
                "<META K=\"SAVED_ACTIVITY_DATA\" F=\"0\"><O><OBJ T=\"rect\" ID=\"7\" X1=\"0\" Y1=\"0\" X2=\"1\" "
                "Y2=\"1\"><META K=\"FEEDBACK\" F=\"0\"><S>DELAYED</S></META></OBJ></O></META>"
                "<REGION><AREA F=\"16777216\" NAME=\"COLOR\" VALUE=\"red\"><SHAPE K=\"0\" R=\"0 0 300 300\"/>"
                "<FB T=\"1\" A1=\"0\" A2=\"0\"/><FB T=\"2\" A1=\"2\" A2=\"3\"/></AREA></REGION>");
}

TEST_F(NotebookActivityMenuTest, TheActivityClipOpensTheActivityMenuAndCheckMarksTheItem)
{
    const std::string chime = yoreltest::ReadFile(ACTIVITY_CLIP);
    ASSERT_FALSE(chime.empty());
    const std::string entry = "media/" + std::string(64, 'c') + ".wav";
    const std::string lesson = m_home + "/activity.ink";
    WriteLesson(lesson, {ActivityPage(entry)}, {{yoreltest::Wide(entry), chime}});
    // The category's box, 300 units wide, gives the page's place and scale.
    const WindowBox box = Start(lesson, "activity.ink - ", "#EEEEFF", "notebook_activity_lesson.png");
    ASSERT_GT(box.width, 200);
    const PageMap map(box, 0, 0, 300);
    const WindowBox red = ColourBox(Screenshot("notebook_activity_lesson.png"), "#CC3333", kPageArea);
    ASSERT_GT(red.width, 20);

    // A click on the clip opens the menu there; its second entry checks.
    ASSERT_TRUE(OpenMenuAt(map.X(37), map.Y(736), 1)) << "no menu at the clip";
    Screenshot("notebook_activity_menu.png");
    ASSERT_TRUE(Xdotool("key Down sleep 0.3 key Down sleep 0.3 key Return sleep 1"));
    std::string shot;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            return ColourBox(shot = Screenshot("notebook_activity_checked.png"), "#2EA043", Grown(red, 4)).width > 5;
        },
        std::chrono::seconds(20)))
        << "the item shows no mark";
    // The clip's context menu is the activity's too: its third entry resets,
    // which sends the item home.
    ASSERT_TRUE(OpenMenuAt(map.X(37), map.Y(736), 3)) << "no context menu at the clip";
    Screenshot("notebook_activity_context_menu.png");
    ASSERT_TRUE(Xdotool("key Down sleep 0.3 key Down sleep 0.3 key Down sleep 0.3 key Return sleep 1"));
    WindowBox home;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            home = ColourBox(shot = Screenshot("notebook_activity_reset.png"), "#CC3333", kPageArea);
            return std::abs(home.y - map.Y(500)) <= 3;
        },
        std::chrono::seconds(20)))
        << "the item is at " << home.y << ", its home at " << map.Y(500);
    EXPECT_FALSE(m_opener->Ran()) << "the clip was played instead";
    EXPECT_EQ(SaveAndQuit(), 0);
}
// The wizard's page as a teacher meets it: the scripted run over the demo
// pack and the one-topic template saves the lesson; the notebook opens it;
// a land animal dragged into "land" is marked right and a water animal
// dragged there wrong; the objective's tab brings the note to the page's
// centre and a second click takes it back below the edge.
TEST_F(NotebookActivityMenuTest, TheWizardsPageSortsAndShowsItsObjective)
{
    const std::string installation = m_installation->Dir();
    const yoreltest::ToolResult imported = yoreltest::RunTool(std::string("'") + CONTENT_IMPORTER +
                                                              "' --installation '" + installation + "' '" +
                                                              CONTENT_DEMO_PACK + "' 2>&1");
    ASSERT_EQ(imported.status, 0) << imported.output;
    const std::string lesson = m_home + "/habitats.ink";
    const yoreltest::ToolResult script = yoreltest::RunTool(
        std::string("'") + ACTIVITY_SCRIPT + "' --repo '" + installation + "' --templates '" + WIZARD_TEMPLATES +
        "' --locale en_us --subject SCIENCE --ages 8-10 --template TWO_GROUPS --topic habitat=land,water "
        "--mode text --feedback immediate --seed 7 --objective 'Put each animal where it lives.' --page '" +
        lesson + "' 2>&1 >/dev/null");
    ASSERT_EQ(script.status, 0) << script.output;
    const std::vector<ActivityItem> items = ActivityItems(Output("unzip -p '" + lesson + "' 'pages/*.xml'"));
    ASSERT_EQ(items.size(), 8u);
    const ActivityItem* land = nullptr;
    const ActivityItem* water = nullptr;
    for (const ActivityItem& item : items)
    {
        if (item.habitat == "land" && land == nullptr)
            land = &item;
        if (item.habitat == "water" && water == nullptr)
            water = &item;
    }
    ASSERT_NE(land, nullptr);
    ASSERT_NE(water, nullptr);

    // The land title's box, (40, 30)-(500, 90) on the page, gives its place
    // and scale.
    const WindowBox area = Start(lesson, "habitats.ink - ", "#D6E4F5", "notebook_wizard_page.png");
    ASSERT_GT(area.width, 200);
    ASSERT_LT(area.width, 600);
    const PageMap map(area, 40, 30, 500);
    std::string toolbox;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !(toolbox = VisibleWindow("Yorel Toolbox")).empty(); },
                                   std::chrono::seconds(60)));
    const auto drag = [&](const ActivityItem& item, double toX, double toY) {
        return notebooktest::DragActivityItem(map, item, toX, toY, "notebook_wizard_dragging.png");
    };
    const WindowBox landArea{map.X(40), map.Y(100), map.X(500) - map.X(40), map.Y(450) - map.Y(100)};
    std::string shot;
    ASSERT_TRUE(drag(*land, 150, 200));
    Screenshot("notebook_wizard_dropped.png");
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return ColourBox(shot = Screenshot("notebook_wizard_right.png"), "#2EA043", landArea).width > 5; },
        std::chrono::seconds(20)))
        << "the land animal is not marked right; it was at " << map.X((land->home[0] + land->home[2]) / 2) << ","
        << map.Y((land->home[1] + land->home[3]) / 2) << " from home " << land->home[0] << "," << land->home[1] << ","
        << land->home[2] << "," << land->home[3] << "; area " << area.x << "," << area.y << " " << area.width;
    ASSERT_TRUE(drag(*water, 380, 330));
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return ColourBox(shot = Screenshot("notebook_wizard_wrong.png"), "#D64541", landArea).width > 5; },
        std::chrono::seconds(20)))
        << "the water animal is not marked wrong";

    // The tab stands on the page's bottom edge; the note comes to the centre
    // with its frame's colour, and goes back.
    const WindowBox centre{map.X(212), map.Y(284), map.X(812) - map.X(212), map.Y(484) - map.Y(284)};
    EXPECT_EQ(ColourBox(shot, "#772981", centre).width, 0);
    // A click on the empty page lets go of the dragged item first.
    ASSERT_TRUE(ClickAt(map.X(1000), map.Y(300), "sleep 1"));
    ASSERT_TRUE(ClickAt(map.X(512), map.Y(745), "sleep 2"));
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return ColourBox(shot = Screenshot("notebook_wizard_objective.png"), "#772981", centre).width > 100; },
        std::chrono::seconds(20)))
        << "the objective's note is not at the page's centre";
    ASSERT_TRUE(ClickAt(map.X(512), map.Y(384), "sleep 2"));
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return ColourBox(shot = Screenshot("notebook_wizard_objective_back.png"), "#772981", centre).width == 0; },
        std::chrono::seconds(20)))
        << "the note did not go back below the edge";
    EXPECT_EQ(SaveAndQuit(), 0);
}
} // namespace
