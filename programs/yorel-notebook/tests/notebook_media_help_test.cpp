// Sounds and help in the notebook, end to end on an X server of the test's
// own with a logging "xdg-open" first on PATH: a click on a lesson's sound
// hands the opener the working copy, the Help menu and F1 hand it the help
// page the system program unpacked, and a sound given to an object in the
// actions dialog plays there and is saved with the lesson.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "FileTestHelpers.h"
#include "LoggingOpener.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::PicturePixel;
using notebooktest::Screenshot;
using notebooktest::VisibleWindow;
using notebooktest::WindowTitle;
using notebooktest::Xdotool;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

// The middle of a maximised notebook's page view on a 1366 x 768 screen
// (the toolbox, which would move it aside, closed).
constexpr int kPageX = 590, kPageY = 390;

// A click at the page's middle, then the xdotool commands given.
bool ClickPage(const std::string& after = std::string())
{
    return Xdotool("mousemove " + std::to_string(kPageX) + " " + std::to_string(kPageY) + " sleep 0.2 click 1 " + after);
}

// A short chime, as python3's wave module writes it.
std::string WriteWav(const std::string& path)
{
    const std::string script = "import math, struct, sys, wave\n"
                               "w = wave.open(sys.argv[1], 'wb')\n"
                               "w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
                               "w.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(i / 6.0))) "
                               "for i in range(4000)))\n"
                               "w.close()\n";
    const std::string maker = path.substr(0, path.rfind('/') + 1) + "make_wav.py";
    yoreltest::WriteFile(maker, script);
    EXPECT_EQ(std::system(("python3 " + yoreltest::Quoted(maker) + " " + yoreltest::Quoted(path)).c_str()), 0);
    return yoreltest::ReadFile(path);
}

std::string Page(const std::string& objects)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" W=\"1024\" H=\"768\" COLOR=\"FFFFFFFF\" "
           "ACTIVE_LAYER=\"0\"><LAYER ID=\"3\">" +
           objects + "</LAYER></PAGE>";
}

void WriteLesson(const std::string& path, const std::string& objects, const yoreltest::ZipEntries& more = {})
{
    yoreltest::ZipEntries entries = {{L"mimetype", "application/x-yorel-ink"},
                                     {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                       "<INKDOC VERSION=\"1\" MIN_READER=\"1\" ID=\"1\" "
                                                       "CURRENT_PAGE=\"0\" PAD=\"0\"><PAGE FILE=\"pages/p0001.xml\"/>"
                                                       "</INKDOC>"},
                                     {L"pages/p0001.xml", Page(objects)}};
    entries.insert(entries.end(), more.begin(), more.end());
    yoreltest::WriteZip(path, entries);
}

// The suite started on a lesson (the help pages' archive in its help
// folder) and whether its window showed.
class RunningSuite
{
public:
    RunningSuite(const TestInstallation& installation, const std::string& lesson, const std::string& title)
        : m_help(WithHelp(installation)), m_notebook("/bin/sh", notebooktest::RunSuiteArguments(RUN_SUITE, installation.Dir(), {lesson}))
    {
        m_bShown = m_help && m_notebook.Pid() > 0 &&
                   yoreltest::WaitFor([&] { return !(m_window = VisibleWindow(title)).empty(); },
                                      std::chrono::seconds(90)) &&
                   notebooktest::WaitForPlaceBesideToolbox(m_window) &&
                   notebooktest::CloseToolboxForWholeScreen(installation.Dir(), m_window, 1366, 768);
    }
    bool Shown() const { return m_bShown; }
    const std::string& Window() const { return m_window; }
    // Ends the notebook with its own key; its exit status.
    int Quit()
    {
        EXPECT_TRUE(Xdotool("mousemove 1300 700 sleep 0.2 key ctrl+q"));
        return m_notebook.WaitExit(std::chrono::seconds(20));
    }

private:
    // The help pages' archive, which the system program unpacks.
    static bool WithHelp(const TestInstallation& installation)
    {
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(HELP_ARCHIVE));
        return yoreltest::PathExists(help + "/yorelhelp.zip");
    }

    bool m_help;
    ProcessPeer m_notebook;
    std::string m_window;
    bool m_bShown = false;
};

// Each test on a classroom display with a chime beside the lessons.
class NotebookMediaHelpTest : public notebooktest::ClassroomDisplayTest
{
protected:
    void SetUp() override
    {
        ClassroomDisplayTest::SetUp();
        m_wav = WriteWav(m_home + "/chime.wav");
    }
    // Whether the file the opener was handed next holds the chime.
    bool PlayedChime() const
    {
        const std::string played = m_opener->Opened();
        return !played.empty() && played.back() == '\n' &&
               yoreltest::ReadFile(played.substr(0, played.size() - 1)) == m_wav;
    }

    std::string m_wav;
};

TEST_F(NotebookMediaHelpTest, AClickOnALessonsSoundOpensItsWorkingCopy)
{
    const TestInstallation& installation = *m_installation;
    yoreltest::LoggingOpener& opener = *m_opener;
    const std::string& wav = m_wav;
    const std::string entry = "media/" + std::string(64, 'a') + ".wav";
    const std::string lesson = m_home + "/sound.ink";
    WriteLesson(lesson,
                "<OBJ T=\"media\" ID=\"4\" X1=\"200\" Y1=\"150\" X2=\"824\" Y2=\"618\"><CLIP TYPE=\"wav\" SRC=\"" +
                    entry + "\"/></OBJ>",
                {{yoreltest::Wide(entry), wav}});
    RunningSuite suite(installation, lesson, "sound.ink - ");
    ASSERT_TRUE(suite.Shown());
    // The loudspeaker's blue play disc at the page's middle. Not merely "not
    // white": a window mapped but not yet painted shows the toolkit's grey,
    // and a click then is lost on a page that is not there yet.
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            const long pixel = PicturePixel(Screenshot("notebook_sound_lesson.png"), kPageX, kPageY);
            return pixel >= 0 && (pixel & 0xFF) > ((pixel >> 16) & 0xFF) + 64;
        },
        std::chrono::seconds(60)));

    ASSERT_TRUE(ClickPage());
    const std::string opened = opener.Opened();
    ASSERT_EQ(opened.rfind('\n'), opened.size() - 1) << opened;
    const std::string path = opened.substr(0, opened.size() - 1);
    EXPECT_EQ(path.find('\n'), std::string::npos) << "one argument: " << opened;
    ASSERT_EQ(path.rfind('/', 0), 0u) << path;
    EXPECT_NE(path, lesson);
    EXPECT_EQ(yoreltest::ReadFile(path), wav) << path;
    Screenshot("notebook_sound_played.png");
    EXPECT_EQ(suite.Quit(), 0);
}

// Whether the Help menu is open with its first item, Help Topics, chosen:
// the bar's Help title and the item right of its text on the chosen dark
// background, and left of the Help menu nothing chosen. A wider menu further
// left (Insert, Tools) open with its first item chosen also darkens the
// item's spot.
bool HelpTopicsChosen()
{
    const std::string shot = Screenshot("notebook_help_menu.png");
    const auto dark = [&](int x, int y) {
        const long pixel = PicturePixel(shot, x, y);
        return pixel >= 0 && notebooktest::Luma(pixel) < 128;
    };
    const long left = PicturePixel(shot, 225, 36);
    return dark(350, 36) && dark(270, 4) && left >= 0 && notebooktest::Luma(left) >= 128;
}

TEST_F(NotebookMediaHelpTest, TheHelpMenuAndF1OpenTheNotebooksHelpPage)
{
    const TestInstallation& installation = *m_installation;
    yoreltest::LoggingOpener& opener = *m_opener;
    const std::string help = installation.Dir() + "/help";
    const std::string lesson = m_home + "/help.ink";
    WriteLesson(lesson, "");
    RunningSuite suite(installation, lesson, "help.ink - ");
    ASSERT_TRUE(suite.Shown());
    // The system program, which hosts the bus, unpacked the pages.
    EXPECT_TRUE(yoreltest::PathExists(help + "/YorelHelp/Default_CSH.htm"));
    EXPECT_FALSE(yoreltest::PathExists(help + "/yorelhelp.zip"));

    const std::string page = "file://" + help +
                             "/YorelHelp/Default_CSH.htm#Suite%20Software/Using%20Yorelsuite/Diviveve/"
                             "Work%20with%20Diviveve.htm\n";
    // The Help menu, the last of the bar, from the keyboard, until it shows
    // with its first item chosen; then that item. Under load the keys sent
    // with fixed pauses once left the menu without its item chosen, and
    // Return opened nothing.
    int tries = 0;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            // Chosen, and still so a second later: keys of an earlier try
            // that the notebook had not yet read move the menu on.
            const auto settled = [] {
                if (!HelpTopicsChosen())
                    return false;
                std::this_thread::sleep_for(std::chrono::seconds(1));
                return HelpTopicsChosen();
            };
            if (settled())
                return true;
            const std::string closeFirst = tries++ > 0 ? "key Escape key Escape sleep 0.5 " : "";
            Xdotool("mousemove 1300 700 sleep 0.2 " + closeFirst + "key F10 sleep 0.5 key Left sleep 0.5 key Down");
            return yoreltest::WaitFor(settled, std::chrono::seconds(5));
        },
        std::chrono::seconds(90)));
    ASSERT_TRUE(Xdotool("key Return"));
    EXPECT_EQ(opener.Opened(), page);

    ASSERT_TRUE(Xdotool("sleep 0.3 key F1"));
    EXPECT_EQ(opener.Opened(), page);
    EXPECT_EQ(suite.Quit(), 0);
}

// Where things are in the actions dialog, from its top left.
constexpr int kLoadX = 375, kLoadY = 122, kPreviewX = 169, kPreviewY = 174, kButtonsY = 276, kHelpX = 211, kOkX = 302;

// The rectangle at the page's middle selected, then the actions dialog as a
// pad's button opens it: where it is, or a width of 0.
notebooktest::WindowBox OpenActions(const TestInstallation& installation)
{
    notebooktest::WindowBox dialog;
    if (!ClickPage("sleep 0.5"))
        return dialog;
    ProcessPeer command((installation.Dir() + "/yorel-tray").c_str(),
                        {"<COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"ACTIONS\"/>"});
    std::string window;
    if (command.WaitExit(std::chrono::seconds(60)) == 0 &&
        yoreltest::WaitFor([&] { return !(window = VisibleWindow("Object Actions")).empty(); },
                           std::chrono::seconds(60)))
        yoreltest::WaitFor([&] { return (dialog = notebooktest::WindowGeometry(window)).width > 0; },
                           std::chrono::seconds(10));
    return dialog;
}

std::string ClickInDialog(const notebooktest::WindowBox& dialog, int x, int y)
{
    return "mousemove " + std::to_string(dialog.x + x) + " " + std::to_string(dialog.y + y) + " sleep 0.2 click 1";
}

// Whether the sound panel's preview shows the play symbol: a blue disc 18
// pixels left of the preview's middle (neither the empty preview nor a
// window still painting over it is blue).
bool SymbolShown(const notebooktest::WindowBox& dialog, const std::string& shot)
{
    const long rgb = PicturePixel(Screenshot(shot), dialog.x + kPreviewX - 18, dialog.y + kPreviewY);
    return rgb >= 0 && (rgb & 0xFF) > ((rgb >> 16) & 0xFF) + 60;
}

// Waits for the symbol, then clicks the preview's middle, which plays the
// clip. False when the symbol did not show.
bool PlayPreview(const notebooktest::WindowBox& dialog, const std::string& shot)
{
    return yoreltest::WaitFor([&] { return SymbolShown(dialog, shot); }, std::chrono::seconds(20)) &&
           Xdotool(ClickInDialog(dialog, kPreviewX, kPreviewY));
}

TEST_F(NotebookMediaHelpTest, ASoundGivenInTheActionsDialogPlaysThereIsSavedAndReadBack)
{
    const TestInstallation& installation = *m_installation;
    yoreltest::LoggingOpener& opener = *m_opener;
    const std::string& wav = m_wav;
    const std::string lesson = m_home + "/actions.ink";
    WriteLesson(lesson, "<OBJ T=\"rect\" ID=\"4\" X1=\"100\" Y1=\"100\" X2=\"924\" Y2=\"668\" FC=\"FF3366CC\"/>");
    {
        RunningSuite suite(installation, lesson, "actions.ink - ");
        ASSERT_TRUE(suite.Shown());
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                return PicturePixel(Screenshot("notebook_sound_action_lesson.png"), kPageX, kPageY) == 0x3366CC;
            },
            std::chrono::seconds(30)));
        const notebooktest::WindowBox dialog = OpenActions(installation);
        ASSERT_GT(dialog.width, 0);
        // A click plays a sound: the one loaded through the file dialog.
        ASSERT_TRUE(notebooktest::ChooseInDialog(dialog, 65, "key Down sleep 0.1 key Down sleep 0.1 key Down"));
        EXPECT_FALSE(SymbolShown(dialog, "notebook_sound_panel_empty.png"));
        std::string open;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                if (!(open = VisibleWindow("^Open$")).empty())
                    return true;
                Xdotool(ClickInDialog(dialog, kLoadX, kLoadY));
                return yoreltest::WaitFor([&] { return !(open = VisibleWindow("^Open$")).empty(); },
                                          std::chrono::seconds(5));
            },
            std::chrono::seconds(60)));
        // Keys go to the window under the pointer. A typed "/" opens the
        // location entry; the path is pasted over it.
        ASSERT_TRUE(Xdotool("mousemove --window " + open + " 200 20 sleep 0.5 type /"));
        ASSERT_TRUE(Xdotool("sleep 1"));
        ASSERT_TRUE(notebooktest::EnterFileName(m_home + "/chime.wav"));
        Screenshot("notebook_sound_file_entered.png");
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Open$").empty(); }, std::chrono::seconds(20)));
        // The preview shows the loudspeaker; a click on it plays the chime.
        ASSERT_TRUE(PlayPreview(dialog, "notebook_sound_panel.png"));
        EXPECT_TRUE(PlayedChime());

        // The dialog's Help button opens the page about actions.
        ASSERT_TRUE(Xdotool(ClickInDialog(dialog, kHelpX, kButtonsY)));
        EXPECT_EQ(opener.Opened(), "file://" + installation.Dir() +
                                       "/help/YorelHelp/Default_CSH.htm#Suite%20Software/Using%20Yorelsuite/"
                                       "Tools/Adding%20Actions%20to%20Objects/Adding%20Actions%20to%20Objects.htm\n");

        ASSERT_TRUE(Xdotool(ClickInDialog(dialog, kOkX, kButtonsY)));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Object Actions").empty(); },
                                       std::chrono::seconds(20)));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(suite.Window()).find("actions.ink* - ") == 0; },
                                       std::chrono::seconds(20)))
            << WindowTitle(suite.Window());
        EXPECT_TRUE(Xdotool("key ctrl+s"));
        const bool saved = yoreltest::WaitFor(
            [&] { return WindowTitle(suite.Window()).find("actions.ink - ") == 0; }, std::chrono::seconds(30));
        Screenshot("notebook_sound_action_saved.png");
        ASSERT_TRUE(saved) << WindowTitle(suite.Window());
        EXPECT_EQ(suite.Quit(), 0);
    }
    const std::string page = Output("unzip -p '" + lesson + "' 'pages/*.xml'");
    EXPECT_NE(page.find("K=\"ONCLICK\""), std::string::npos) << page;
    EXPECT_NE(page.find("<S>AUDIO</S>"), std::string::npos) << page;
    bool stored = false;
    std::istringstream names(Output("unzip -Z1 '" + lesson + "'"));
    for (std::string name; std::getline(names, name);)
        stored = stored ||
                 (name.rfind("media/", 0) == 0 && Output("unzip -p '" + lesson + "' '" + name + "'") == wav);
    EXPECT_TRUE(stored) << Output("unzip -Z1 '" + lesson + "'") << page;

    // Opened again, a click on the object plays the stored sound.
    RunningSuite again(installation, lesson, "actions.ink - ");
    ASSERT_TRUE(again.Shown());
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] { return PicturePixel(Screenshot("notebook_sound_action_again.png"), kPageX, kPageY) == 0x3366CC; },
        std::chrono::seconds(30)));
    ASSERT_TRUE(ClickPage());
    EXPECT_TRUE(PlayedChime());
    EXPECT_EQ(again.Quit(), 0);
}
} // namespace
