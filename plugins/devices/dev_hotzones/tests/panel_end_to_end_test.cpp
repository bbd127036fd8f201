// A printed control panel as a teacher uses it: the staged system program
// replays a board that carries the panel of its product (buttons "pen" and
// "eraser" printed on its upper right), the notebook the start script opens
// is connected to the board and its toolbox shows. A tap on a printed button
// checks that tool on the toolbox and leaves the page as it was; a stroke
// beside the panel draws on the page. A second package, whose handler lies
// outside the control-panel folder, is refused without harm.
//
// The screenshots kept: panel_end_to_end_eraser.png (the eraser checked on
// the toolbox, the page white) and panel_end_to_end_stroke.png (the stroke
// beside the panel on the page).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "NotebookBoardTest.h"
#include "ToolsProcessSupport.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::PicturePixel;
using notebooktest::WindowTitle;

// The panel: a form of 150 x 60 at (45, 6)-(60, 12) of the replayed board
// (68.3 x 38.4), "pen" on its left half, "eraser" on its right; away from
// the path of the board strokes the tests draw.
const char* const kPanel =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CPANEL NAME=\"Board buttons\" SYSNAME=\"board_buttons\" "
    "STYLE=\"0x1\"><FORM SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"150,60\"/><FIXED><BOARD PRODUCTID=\"0x7\" "
    "TOPLEFT=\"45,6\" BOTTOMRIGHT=\"60,12\"/></FIXED><REGIONS>"
    "<REGION SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"75,60\" NAME=\"pen\"><ACTION>"
    "<COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\"/></ACTION></REGION>"
    "<REGION SHAPE=\"RECT\" TOPLEFT=\"75,0\" BOTTOMRIGHT=\"150,60\" NAME=\"eraser\"><ACTION>"
    "<COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"ERASER\"/></ACTION></REGION></REGIONS></CPANEL>";
const char* const kRefused =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CPANEL NAME=\"Evil\" SYSNAME=\"evil\" STYLE=\"0x1\">"
    "<FORM SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"10,10\"/><REGIONS HANDLER=\"../../evil.so\">"
    "<REGION SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"10,10\" NAME=\"x\"/></REGIONS></CPANEL>";

class PanelEndToEnd : public notebooktest::NotebookBoardTest
{
protected:
    void SetUp() override
    {
        NotebookBoardTest::SetUp();
        // The board fixture made the system folder one of the test's own.
        const std::string system = m_installation->Dir() + "/system";
        const std::string folder = system + "/dev_hotzones";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ::chmod(folder.c_str(), 0755);
        ASSERT_TRUE(capturetest::WritePackage(folder + "/board_buttons.zip", {{"manifest.xml", kPanel}}));
        ASSERT_TRUE(capturetest::WritePackage(folder + "/evil.zip", {{"manifest.xml", kRefused}}));
        // Beside the installation's folders: a library in the system folder
        // is a plug-in, which every program loads.
        yoreltest::WriteFile(m_installation->Dir() + "/evil.so", yoreltest::ReadFile(HOTZONES_MARKER_LIBRARY));
        m_marker = m_home + "/evil-loaded";
        ::setenv("HOTZONES_MARKER", m_marker.c_str(), 1);
    }
    void TearDown() override
    {
        NotebookBoardTest::TearDown();
        ::unsetenv("HOTZONES_MARKER");
    }
    // A tap of the board's stylus at the board point.
    bool Tap(float x, float y)
    {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        return m_boards->Ask("play 21 down " + at + ";up " + at) == "played 21";
    }
    // Where the tool buttons show in a new screenshot: a see-through pixel
    // of each one's picture, by button. A chosen pen shows the picture of
    // its kind, so the places are found once, at the start.
    bool Locate(const std::string& name)
    {
        const std::string shot = notebooktest::Screenshot(name);
        const toolstest::Geometry geometry = toolstest::GeometryOf(m_toolbox);
        const std::string crop = std::string(NOTEBOOK_SCREENSHOTS) + "/panel_end_to_end_toolbox.png";
        if (!toolstest::Crop(shot, geometry, crop))
            return false;
        m_places.clear();
        for (const char* button : {"select", "pen", "eraser"})
        {
            const toolstest::Found at = toolstest::FindPicture(crop, std::string(TOOLS_IMAGES) + "/" + button + ".png");
            if (at.x < 0)
                return false;
            m_places[button] = {geometry.x + at.x + 1, geometry.y + at.y + 1};
        }
        return true;
    }
    // The grounds of the buttons there in a new screenshot.
    std::map<std::string, long> Grounds(const std::string& name)
    {
        std::map<std::string, long> grounds;
        const std::string shot = notebooktest::Screenshot(name);
        for (const auto& place : m_places)
            grounds[place.first] = PicturePixel(shot, place.second.first, place.second.second);
        return grounds;
    }

    std::string m_marker;
    std::string m_toolbox;
    std::map<std::string, std::pair<int, int>> m_places;
};

TEST_F(PanelEndToEnd, TapsOnThePrintedButtonsChooseToolsAndStrokesBesideThemDraw)
{
    const std::string window = StartWithBoard();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] { return !toolstest::Toolboxes().empty() && !(m_toolbox = toolstest::Toolboxes()[0]).empty(); },
        std::chrono::seconds(90)));
    // One of the three tools is checked: its ground is the odd one out.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Locate("panel_end_to_end_start.png"); }, std::chrono::seconds(60)))
        << "the toolbox's tool buttons do not show";
    const std::map<std::string, long> before = Grounds("panel_end_to_end_start.png");
    long checked = -1;
    long unchecked = -1;
    for (const auto& ground : before)
    {
        int same = 0;
        for (const auto& other : before)
            same += other.second == ground.second ? 1 : 0;
        (same == 1 ? checked : unchecked) = ground.second;
    }
    ASSERT_NE(checked, -1) << "no tool shows checked";
    ASSERT_NE(unchecked, -1) << "every tool shows another ground";

    // The printed eraser: checked on the toolbox, nothing on the page.
    ASSERT_TRUE(Tap(56, 9));
    std::map<std::string, long> now;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            now = Grounds("panel_end_to_end_eraser.png");
            return now["eraser"] == checked && now["pen"] == unchecked && now["select"] == unchecked;
        },
        std::chrono::seconds(60)))
        << std::hex << now["eraser"] << " " << now["pen"] << " " << now["select"];
    EXPECT_EQ(notebooktest::InkPixels(std::string(NOTEBOOK_SCREENSHOTS) + "/panel_end_to_end_eraser.png"), 0);
    EXPECT_EQ(WindowTitle(window).find("Untitled - "), 0u) << WindowTitle(window);

    // The printed pen, then a stroke beside the panel: it draws.
    ASSERT_TRUE(Tap(49, 9));
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return (now = Grounds("panel_end_to_end_pen.png"))["pen"] == checked && now["eraser"] == unchecked; },
        std::chrono::seconds(60)));
    ASSERT_EQ(m_boards->Ask("play 21 " + notebooktest::BoardStroke()), "played 21");
    EXPECT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("Untitled* - ") == 0; },
                                   std::chrono::seconds(30)))
        << WindowTitle(window);
    notebooktest::InkShows("panel_end_to_end_stroke.png");

    // The refused package said why, loaded nothing and left the system
    // program running.
    EXPECT_FALSE(yoreltest::ErrorsHolding("evil.zip").empty());
    EXPECT_NE(::access(m_marker.c_str(), F_OK), 0) << "the refused library was loaded";
    EXPECT_TRUE(notebooktest::RunningProgram(m_installation->Dir() + "/yorel-tray"));
}
} // namespace
