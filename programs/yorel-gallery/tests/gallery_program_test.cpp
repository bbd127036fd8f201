// The staged gallery end to end on an X server of its own (1366 x 768 with
// a work area that leaves a panel at the bottom), beside the staged system
// program as bus host: where its window stands and how it is painted, a
// folder chosen with a click, the words of later starts, a pack named as a
// "file://" entry and plainly, the help key, "<CLOSE>"; a teacher's search
// typed into the search bar, its cancel button, a group opened by a click;
// a pack imported through the toolbar's file dialog; picture files dragged
// in from a file manager's window; folders dragged in the tree; a rectangle
// copied in the notebook and pasted with the toolbar; and the set-up run
// without a window.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "ScreenPictures.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "ProcessTable.h"
#include "TestInstallation.h"
#include "YOSDebugImpl.h"
#include "YOSPrivateFolder.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::VisibleWindow;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

constexpr int kScreenWidth = 1366;
constexpr int kWorkAreaHeight = 740;

bool BusRuns()
{
    const char* home = std::getenv("HOME");
    return YOSIsFileWriteLocked((std::string(home != nullptr ? home : "/tmp") + "/.yorel/msgbus-lock").c_str());
}

// Whether a line of the process at the level holds the text, from the ring's start.
bool HasLine(pid_t process, const std::string& part, int32_t level = -1)
{
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        if (record.processId == process && record.text.find(part) != std::string::npos &&
            (level < 0 || record.level == level))
            return true;
    return false;
}

size_t CountLines(pid_t process, const std::string& part)
{
    size_t count = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        if (record.processId == process && record.text.find(part) != std::string::npos)
            ++count;
    return count;
}

bool Logged(pid_t process, const std::string& part, int32_t level = -1)
{
    return yoreltest::WaitFor([&] { return HasLine(process, part, level); }, std::chrono::seconds(60));
}

// A later start of the gallery with the arguments; its exit status.
int Launch(const TestInstallation& installation, const std::vector<std::string>& arguments)
{
    ProcessPeer second((installation.Dir() + "/yorel-gallery").c_str(), arguments);
    return second.WaitExit(std::chrono::seconds(60));
}

// The names in a folder (not "." and ".."), empty when it cannot be read.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// A path as a "file://" entry: what the splitter would read as syntax is encoded.
std::string FileEntry(const std::string& path)
{
    std::string entry = "file://";
    for (char c : path)
    {
        if (c == '"' || c == '%' || c == '<' || c == '>')
        {
            char code[4];
            std::snprintf(code, sizeof(code), "%%%02X", static_cast<unsigned char>(c));
            entry += code;
        }
        else
            entry.push_back(c);
    }
    return entry;
}

// The help pages' archive in the installation's help folder, which the
// system program unpacks; the folder.
std::string OwnHelp(const TestInstallation& installation)
{
    const std::string help = installation.Dir() + "/help";
    ::mkdir(help.c_str(), 0755);
    yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(HELP_ARCHIVE));
    return help;
}

class GalleryProgramTest : public notebooktest::ClassroomDisplayTest
{
protected:
    void SetUp() override
    {
        notebooktest::ClassroomDisplayTest::SetUp();
        // The log ring of this test's HOME, held while the programs run.
        m_ring = std::make_unique<YOSDebugImpl>();
        ::mkdir(GALLERY_SCREENSHOTS, 0755);
        // A panel of 28 pixels at the bottom of the screen.
        ASSERT_EQ(std::system(("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 0, " +
                               std::to_string(kScreenWidth) + ", " + std::to_string(kWorkAreaHeight) + "'")
                                  .c_str()),
                  0);
    }
    void TearDown() override
    {
        notebooktest::ClassroomDisplayTest::TearDown();
        m_ring.reset();
    }
    std::string UserFolder() const { return m_home + "/.yorel"; }
    // The system program as bus host, then the gallery started with the
    // words, once its window shows with its pane filled (its id in `window`).
    void StartSystemAndGallery(std::unique_ptr<ProcessPeer>& system, std::unique_ptr<ProcessPeer>& gallery,
                               std::string& window, const std::vector<std::string>& words = {})
    {
        system = std::make_unique<ProcessPeer>((m_installation->Dir() + "/yorel-tray").c_str(),
                                               std::vector<std::string>{});
        ASSERT_TRUE(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60)));
        gallery = std::make_unique<ProcessPeer>((m_installation->Dir() + "/yorel-gallery").c_str(), words);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Gallery$")).empty(); },
                                       std::chrono::seconds(90)));
        ASSERT_TRUE(Logged(gallery->Pid(), "The content pane shows", YOS_LOG_TRACE));
    }

    std::unique_ptr<YOSDebugImpl> m_ring;
};

TEST_F(GalleryProgramTest, StandsAtTheRightEdgeTakesWordsAndPacksAndEndsOnClose)
{
    const TestInstallation& installation = *m_installation;
    const std::string help = OwnHelp(installation);
    ProcessPeer system((installation.Dir() + "/yorel-tray").c_str(), {});
    ASSERT_TRUE(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60)));
    ProcessPeer gallery((installation.Dir() + "/yorel-gallery").c_str(), {});
    ASSERT_GT(gallery.Pid(), 0);
    std::string window;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Gallery$")).empty(); },
                                   std::chrono::seconds(90)));

    // 280 wide at the right edge of the work area, and as tall.
    notebooktest::WindowBox box{};
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            box = notebooktest::WindowGeometry(window);
            return box.x == kScreenWidth - 280 && box.height == kWorkAreaHeight;
        },
        std::chrono::seconds(30)))
        << box.x << "," << box.y << " " << box.width << "x" << box.height;
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, 280);

    // The frame grey around the panes, the light edge beside each pane.
    const std::string shot = std::string(GALLERY_SCREENSHOTS) + "/gallery_main_window.png";
    const int middle = box.y + box.height / 2;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0 &&
                   notebooktest::PicturePixel(shot, box.x + 279, middle) == 0xACA899 &&
                   notebooktest::PicturePixel(shot, box.x + 3, middle) == 0xEAE9DC;
        },
        std::chrono::seconds(30)))
        << std::hex << notebooktest::PicturePixel(shot, box.x + 279, middle) << " "
        << notebooktest::PicturePixel(shot, box.x + 3, middle);
    // Between the toolbar and the tree, the light edges of both.
    EXPECT_EQ(notebooktest::PicturePixel(shot, box.x + 140, box.y + 3), 0xEAE9DC);

    // A click on the second folder of the tree (below the toolbar and the
    // search bar), under the gallery folder which the start chose, makes
    // the votes folder current.
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            for (int y = 45; y < 200; y += 4)
            {
                notebooktest::ClickIn(window, 60, y);
                if (yoreltest::WaitFor([&] { return HasLine(gallery.Pid(), "The folder \\Votes is chosen"); },
                                       std::chrono::milliseconds(700)))
                    return true;
            }
            return false;
        },
        std::chrono::seconds(60)));

    // Words of later starts: a folder word shows the folder and the start ends 0.
    EXPECT_EQ(Launch(installation, {"MARKUPS"}), 0);
    EXPECT_TRUE(Logged(gallery.Pid(), "The gallery shows the folder \\Markups"));
    EXPECT_EQ(Launch(installation, {"VOTE"}), 0);
    EXPECT_TRUE(Logged(gallery.Pid(), "The gallery shows the folder \\Votes"));
    // The notebook's Insert, Gallery sends the bracketed word.
    EXPECT_EQ(Launch(installation, {"<GALLERY>"}), 0);
    EXPECT_TRUE(Logged(gallery.Pid(), "The gallery shows the folder \\Gallery"));
    // A start without words (the toolbox's gallery button) minimizes the
    // shown window, the next one restores it.
    EXPECT_EQ(Launch(installation, {}), 0);
    EXPECT_TRUE(yoreltest::WaitFor([] { return VisibleWindow("^Gallery$").empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(Launch(installation, {}), 0);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Gallery$") == window; }, std::chrono::seconds(30)));
    // "IMPORT_MARKUPS" imports the drop folder's lesson: the file goes once its item is saved.
    // The lesson is a shipped item's, which the first start installed.
    const std::string dropped = UserFolder() + "/markups/board.ink";
    const std::string lesson = UserFolder() + "/gallery/circle.ink";
    ASSERT_TRUE(yoreltest::WaitFor([&] { return yoreltest::PathExists(lesson); }, std::chrono::seconds(60)));
    ASSERT_EQ(std::system(("cp '" + lesson + "' '" + dropped + "'").c_str()), 0);
    const size_t markupsShown = CountLines(gallery.Pid(), "The gallery shows the folder \\Markups");
    EXPECT_EQ(Launch(installation, {"IMPORT_MARKUPS"}), 0);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return !yoreltest::PathExists(dropped); }, std::chrono::seconds(60)));
    // It is not taken for the plain word, which would show the folder.
    EXPECT_EQ(CountLines(gallery.Pid(), "The gallery shows the folder \\Markups"), markupsShown);
    // An unknown word is passed over with a line.
    EXPECT_EQ(Launch(installation, {"FROBNICATE"}), 0);
    EXPECT_TRUE(Logged(gallery.Pid(), "ignores the command word FROBNICATE", YOS_LOG_TRACE));

    // A pack whose name holds quotes: as a "file://" entry it is imported
    // into a pack folder of the imports; named plainly its quotes are lost,
    // it names no file and nothing is imported.
    const std::string pack = m_home + "/a \"b\" c.ycf";
    ASSERT_EQ(std::system(("cp '" + std::string(GALLERY_SHIPPED_PACK) + "' '" + pack + "'").c_str()), 0);
    EXPECT_EQ(Launch(installation, {pack}), 0);
    EXPECT_TRUE(Logged(gallery.Pid(), "finds no file", YOS_LOG_TRACE));
    EXPECT_FALSE(yoreltest::PathExists(UserFolder() + "/gallery/a__b__c_pack-folder.xml"));
    EXPECT_EQ(Launch(installation, {FileEntry(pack)}), 0);
    // The pack folder's descriptor, named after the folder.
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return yoreltest::PathExists(UserFolder() + "/gallery/a__b__c_pack-folder.xml"); },
        std::chrono::seconds(90)));

    // The gallery still answers a click after all of it.
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            const size_t before = CountLines(gallery.Pid(), "is chosen");
            for (int y = 45; y < 200; y += 6)
            {
                notebooktest::ClickIn(window, 60, y);
                if (yoreltest::WaitFor([&] { return CountLines(gallery.Pid(), "is chosen") > before; },
                                       std::chrono::milliseconds(700)))
                    return true;
            }
            return false;
        },
        std::chrono::seconds(60)));

    // F1 asks the help for the gallery's page.
    EXPECT_TRUE(notebooktest::Xdotool("windowfocus --sync " + window + " key F1"));
    EXPECT_EQ(m_opener->Opened(), "file://" + help +
                                      "/YorelHelp/Default_CSH.htm#Suite%20Software/Introduction/About%20Gallery.htm\n");

    // "<CLOSE>" ends it through the system service, its index written.
    EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
    EXPECT_EQ(gallery.WaitExit(std::chrono::seconds(60)), 0);
    EXPECT_TRUE(yoreltest::PathExists(UserFolder() + "/app_gallery/gallery.dat"));
}


// The names and keywords of generated items: item i is named after word
// i % 6 and has the next word as its keyword.
const char* const kWords[] = {"zebu", "okapi", "quokka", "tapir", "dingo", "koala"};

// Descriptors of `count` pictures in \Gallery\Animals, without previews,
// for the store's load to find.
void WriteItems(const std::string& storage, int count)
{
    ::mkdir(storage.c_str(), 0755);
    for (int i = 0; i < count; ++i)
    {
        const std::string base = "searched" + std::to_string(i);
        std::ofstream(storage + "/" + base + ".ink") << "content " << i;
        char signature[33];
        std::snprintf(signature, sizeof(signature), "%032x", 0x100000 + i);
        std::ofstream(storage + "/" + base + ".xml")
            << "<?xml version=\"1.0\" ?>\n<GALLERY VERSION=\"3,00,0,0\">\n  <IMAGE SIGNATURE=\"" << signature
            << "\" NAME=\"" << kWords[i % 6] << i << "\" FILE_NAME=\"" << base
            << ".ink\" PREVIEW_FILE_NAME=\"\" ATTRIBUTES=\"0x00000000\">\n"
            << "    <FOLDERS><FOLDER><![CDATA[\\Gallery\\Animals]]></FOLDER></FOLDERS>\n"
            << "    <KEYWORDS><KEYWORD><![CDATA[" << kWords[(i + 1) % 6] << "]]></KEYWORD></KEYWORDS>\n  </IMAGE>\n"
            << "</GALLERY>\n";
    }
}

// Where the archive's picture shows in the window on the screen (window
// coordinates); x -1 when it does not.
yoreltest::Found InWindow(const std::string& window, const std::string& picture, const std::string& name)
{
    const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
    const std::string shot = std::string(GALLERY_SCREENSHOTS) + "/" + name + ".png";
    yoreltest::Found found;
    if (std::system(("import -window root -crop " + notebooktest::CropOf(box) + " +repage " + shot + " 2>/dev/null")
                        .c_str()) != 0)
        return found;
    return yoreltest::FindPicture(shot, std::string(GALLERY_IMAGES) + "/" + picture + ".png");
}

// The search edit, found as a person finds it: a click, then a letter; a
// letter that went to the folder tree's type-ahead is taken back. Its height
// in the window, -1 when not found.
int FindSearchEdit(const std::string& window, pid_t gallery)
{
    int found = -1;
    yoreltest::WaitFor(
        [&] {
            for (int y = 40; y < 90 && found < 0; y += 3)
            {
                notebooktest::Xdotool("windowfocus --sync " + window);
                notebooktest::ClickIn(window, 150, y);
                notebooktest::Xdotool("type --delay 80 o");
                if (yoreltest::WaitFor([&] { return HasLine(gallery, "for \"o\""); }, std::chrono::milliseconds(700)))
                    found = y;
                else
                    notebooktest::Xdotool("key Escape");
            }
            return found >= 0;
        },
        std::chrono::seconds(60));
    return found;
}

// Clicks down the tree's rows below the search bar until the folder is chosen.
bool ChooseFolder(const std::string& window, pid_t gallery, int from, const std::string& folder)
{
    return yoreltest::WaitFor(
        [&] {
            for (int y = from; y < from + 160; y += 4)
            {
                notebooktest::ClickIn(window, 60, y);
                if (yoreltest::WaitFor([&] { return HasLine(gallery, "The folder " + folder + " is chosen"); },
                                       std::chrono::milliseconds(700)))
                    return true;
            }
            return false;
        },
        std::chrono::seconds(60));
}

TEST_F(GalleryProgramTest, ATeacherSearchesTheStoreAndOpensAGroupOfTheGalleryFolder)
{
    const TestInstallation& installation = *m_installation;
    ProcessPeer system((installation.Dir() + "/yorel-tray").c_str(), {});
    ASSERT_TRUE(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60)));
    std::string window;
    {
        // The first start installs the shipped content; the next one loads
        // the 300 items from their descriptors.
        ProcessPeer first((installation.Dir() + "/yorel-gallery").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Gallery$")).empty(); },
                                       std::chrono::seconds(90)));
        ASSERT_TRUE(Logged(first.Pid(), "The content pane shows", YOS_LOG_TRACE));
        EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
        EXPECT_EQ(first.WaitExit(std::chrono::seconds(60)), 0);
    }
    WriteItems(UserFolder() + "/gallery", 300);
    ::unlink((UserFolder() + "/app_gallery/gallery.dat").c_str());
    ProcessPeer gallery((installation.Dir() + "/yorel-gallery").c_str(), {});
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Gallery$")).empty(); },
                                   std::chrono::seconds(90)));
    ASSERT_TRUE(Logged(gallery.Pid(), "The content pane shows", YOS_LOG_TRACE));

    const int editY = FindSearchEdit(window, gallery.Pid());
    ASSERT_GE(editY, 0);
    // "okapi " searches "okapi" without the blank: 50 names and 50 keywords.
    ASSERT_TRUE(notebooktest::Xdotool("type --delay 120 'kapi '"));
    EXPECT_TRUE(Logged(gallery.Pid(), "for \"okapi\""));
    EXPECT_FALSE(HasLine(gallery.Pid(), "for \"okapi \""));
    EXPECT_TRUE(Logged(gallery.Pid(), "search found 100 items"));
    std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_search.png 2>/dev/null").c_str());

    // The cancel button at the row's end empties the edit and shows the folder again.
    const size_t shown = CountLines(gallery.Pid(), "The content pane shows");
    notebooktest::ClickIn(window, 280 - 6 - 12, editY);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return CountLines(gallery.Pid(), "The content pane shows") > shown; },
                                   std::chrono::seconds(30)));
    notebooktest::ClickIn(window, 150, editY);
    ASSERT_TRUE(notebooktest::Xdotool("type --delay 120 dingo"));
    EXPECT_TRUE(Logged(gallery.Pid(), "for \"dingo\""));

    // Choosing a folder in the tree empties the bar: the next letter searches alone.
    EXPECT_TRUE(ChooseFolder(window, gallery.Pid(), editY + 20, "\\Votes"));
    notebooktest::ClickIn(window, 150, editY);
    ASSERT_TRUE(notebooktest::Xdotool("type --delay 120 q"));
    EXPECT_TRUE(Logged(gallery.Pid(), "for \"q\""));
    EXPECT_FALSE(HasLine(gallery.Pid(), "for \"dingoq\""));
    notebooktest::Xdotool("key BackSpace");

    // Back in the gallery folder its groups are collapsed: a click on the
    // first closed arrow opens its group.
    EXPECT_EQ(Launch(installation, {"<GALLERY>"}), 0);
    EXPECT_TRUE(Logged(gallery.Pid(), "The gallery shows the folder \\Gallery"));
    yoreltest::Found arrow;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] { return (arrow = InWindow(window, "item_closed", "gallery_collapsed")).x >= 0; },
        std::chrono::seconds(30)));
    notebooktest::ClickIn(window, arrow.x + 8, arrow.y + 8);
    yoreltest::Found open;
    EXPECT_TRUE(yoreltest::WaitFor([&] { return (open = InWindow(window, "item_open", "gallery_expanded")).x >= 0; },
                                   std::chrono::seconds(30)));
    EXPECT_EQ(open.y, arrow.y);

    std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_group_open.png 2>/dev/null").c_str());
    EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
    EXPECT_EQ(gallery.WaitExit(std::chrono::seconds(60)), 0);
}

// A pack of hand-written descriptors: three pictures in \Gallery\Birds,
// each with a preview of one colour (given as "#rrggbb"); its path.
std::string BirdsPack(const std::string& home, const std::vector<std::string>& colours)
{
    const std::string folder = home + "/birds-files";
    EXPECT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    std::ofstream descriptors(folder + "/birds.xml");
    descriptors << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GALLERY VERSION=\"3,0\">\n";
    const char* const names[] = {"Heron", "Ibis", "Stork"};
    for (size_t i = 0; i < colours.size() && i < 3; ++i)
    {
        EXPECT_EQ(std::system(("convert -size 50x50 'xc:" + colours[i] + "' '" + folder + "/" + names[i] + ".png'")
                                  .c_str()),
                  0);
        std::ofstream(folder + "/" + names[i] + ".ink") << "the content of " << names[i];
        descriptors << "  <IMAGE NAME=\"" << names[i] << "\" SIGNATURE=\"0000000000000000000000000000000" << i
                    << "\" FILE_NAME=\"" << names[i] << ".ink\" PREVIEW_FILE_NAME=\"" << names[i]
                    << ".png\" ATTRIBUTES=\"0x00000000\"><FOLDERS><FOLDER>[GALLERY]\\Birds</FOLDER></FOLDERS>"
                    << "<KEYWORDS/></IMAGE>\n";
    }
    descriptors << "</GALLERY>\n";
    descriptors.close();
    const std::string pack = home + "/birds.ycf";
    EXPECT_EQ(std::system(("cd '" + folder + "' && zip -q -r '" + pack + "' .").c_str()), 0);
    return pack;
}

TEST_F(GalleryProgramTest, TheToolbarsImportTakesAPackFromTheFileDialogAndItsItemsShowUnderImports)
{
    const TestInstallation& installation = *m_installation;
    const std::vector<std::string> colours = {"#c03030", "#30a050", "#3050c0"};
    const std::string pack = BirdsPack(m_home, colours);
    // Started without words, as the toolbox's gallery button starts it.
    std::unique_ptr<ProcessPeer> system, shown;
    std::string window;
    StartSystemAndGallery(system, shown, window);
    ASSERT_FALSE(HasFatalFailure());
    ProcessPeer& gallery = *shown;

    // The imports folder chosen in the tree, which takes the focus: the
    // toolbar's buttons come alive.
    ASSERT_TRUE(ChooseFolder(window, gallery.Pid(), 45, "\\Imports"));
    yoreltest::Found import;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return (import = InWindow(window, "import", "gallery_toolbar")).x >= 0; },
                                   std::chrono::seconds(30)));
    std::string dialog;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            notebooktest::ClickIn(window, import.x + 12, import.y + 12);
            return yoreltest::WaitFor([&] { return !(dialog = VisibleWindow("^Open$")).empty(); },
                                      std::chrono::seconds(5));
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(notebooktest::EnterPathInDialog(pack));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Open$").empty(); }, std::chrono::seconds(30)));

    // The import's end shows the imports folder again, with the three.
    ASSERT_TRUE(Logged(gallery.Pid(), "The content pane shows 3 items", YOS_LOG_TRACE));
    // Their group opens with a click on its arrow: the previews show.
    yoreltest::Found arrow;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] { return (arrow = InWindow(window, "item_closed", "gallery_imports_closed")).x >= 0; },
        std::chrono::seconds(30)));
    notebooktest::ClickIn(window, arrow.x + 8, arrow.y + 8);
    const std::string shot = std::string(GALLERY_SCREENSHOTS) + "/gallery_imported_pack.png";
    const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            if (std::system(("import -window root " + shot + " 2>/dev/null").c_str()) != 0)
                return false;
            for (const std::string& colour : colours)
                if (notebooktest::ColourBox(shot, colour, box).width < 40)
                    return false;
            return true;
        },
        std::chrono::seconds(30)))
        << shot;

    EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
    EXPECT_EQ(gallery.WaitExit(std::chrono::seconds(60)), 0);
}

// A rectangle chosen with a click on the notebook's page and copied with
// Ctrl+C, pasted with the gallery's toolbar button into its imports folder:
// a picture item of the rectangle there, three processes on the X server.
TEST_F(GalleryProgramTest, AnObjectCopiedInTheNotebookIsPastedIntoTheChosenFolderAsAPictureItem)
{
    const TestInstallation& installation = *m_installation;
    ProcessPeer system((installation.Dir() + "/yorel-tray").c_str(), {});
    ASSERT_TRUE(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60)));
    const std::string lesson = m_home + "/shapes.ink";
    yoreltest::WriteZip(lesson,
                        {{L"mimetype", "application/x-yorel-ink"},
                         {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<INKDOC VERSION=\"1\" "
                                           "MIN_READER=\"1\" ID=\"1\" CURRENT_PAGE=\"0\" PAD=\"0\"><PAGE "
                                           "FILE=\"pages/p0001.xml\"/></INKDOC>"},
                         {L"pages/p0001.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" W=\"1024\" "
                                              "H=\"768\" COLOR=\"FFFFFFFF\" ACTIVE_LAYER=\"0\"><LAYER ID=\"3\"><OBJ "
                                              "T=\"rect\" ID=\"4\" X1=\"100\" Y1=\"150\" X2=\"500\" Y2=\"450\" "
                                              "FC=\"FF3366CC\"/></LAYER></PAGE>"}});
    ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
    std::string notebookWindow;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !(notebookWindow = VisibleWindow("shapes.ink - ")).empty(); },
                                   std::chrono::seconds(90)));
    ASSERT_TRUE(notebooktest::WaitForPlaceBesideToolbox(notebookWindow));
    ProcessPeer gallery((installation.Dir() + "/yorel-gallery").c_str(), {"<GALLERY>"});
    std::string window;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Gallery$")).empty(); },
                                   std::chrono::seconds(90)));
    ASSERT_TRUE(Logged(gallery.Pid(), "The content pane shows", YOS_LOG_TRACE));

    // The rectangle where the page shows it: a click chooses it, Ctrl+C copies it.
    const std::string shot = std::string(GALLERY_SCREENSHOTS) + "/gallery_paste_notebook.png";
    notebooktest::WindowBox shape;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0 &&
                   (shape = notebooktest::ColourBox(shot, "#3366cc", notebooktest::WindowGeometry(notebookWindow)))
                           .width > 100;
        },
        std::chrono::seconds(30)))
        << shot;
    // Until the clipboard holds the copy (its picture among its formats).
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            notebooktest::Xdotool("windowraise " + notebookWindow + " windowfocus --sync " + notebookWindow +
                                  " mousemove " + std::to_string(shape.x + 40) + " " +
                                  std::to_string(shape.y + shape.height / 2) +
                                  " sleep 0.3 click 1 sleep 0.5 key ctrl+c");
            return yoreltest::WaitFor(
                [] { return Output("xclip -selection clipboard -t TARGETS -o 2>/dev/null; true").find("image/png") !=
                            std::string::npos; },
                std::chrono::seconds(5));
        },
        std::chrono::seconds(60)));

    // The imports folder chosen in the gallery, which has the keyboard (no
    // window manager gives it); the toolbar's paste makes one item there.
    const std::string store = UserFolder() + "/gallery";
    const auto descriptors = [&] {
        std::vector<std::string> found;
        for (const std::string& name : Entries(store))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                found.push_back(name);
        return found;
    };
    ASSERT_TRUE(notebooktest::Xdotool("windowraise " + window + " windowfocus --sync " + window));
    ASSERT_TRUE(ChooseFolder(window, gallery.Pid(), 45, "\\Imports"));
    const std::vector<std::string> before = descriptors();
    yoreltest::Found paste;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return (paste = InWindow(window, "paste", "gallery_paste_toolbar")).x >= 0; },
                                   std::chrono::seconds(30)));
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            notebooktest::ClickIn(window, paste.x + 12, paste.y + 12);
            return yoreltest::WaitFor([&] { return descriptors().size() > before.size(); }, std::chrono::seconds(5));
        },
        std::chrono::seconds(60)));
    std::system(
        ("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_pasted.png 2>/dev/null").c_str());
    std::vector<std::string> added;
    for (const std::string& name : descriptors())
        if (std::find(before.begin(), before.end(), name) == before.end())
            added.push_back(name);
    ASSERT_EQ(added.size(), 1u);
    // The descriptor's text is UTF-16: its ASCII letters are read.
    std::string text;
    for (char c : yoreltest::ReadFile(store + "/" + added[0]))
        if (c > 0 && c < 0x7F)
            text += c;
    EXPECT_NE(text.find("<IMAGE "), std::string::npos) << text;
    EXPECT_NE(text.find("<FOLDER><![CDATA[[IMPORTS]]]></FOLDER>"), std::string::npos) << text;
    // The rectangle itself, not a picture of it: the notebook offers its
    // objects to other programs beside their pictures.
    std::smatch content;
    ASSERT_TRUE(std::regex_search(text, content, std::regex(" FILE_NAME=\"([^\"]+)\""))) << text;
    const std::string saved = Output("unzip -p '" + store + "/" + content[1].str() + "' 2>/dev/null; true");
    EXPECT_EQ(notebooktest::Count(saved, "T=\"rect\""), 1u) << saved;
    // Its preview is the rectangle's picture.
    std::smatch preview;
    ASSERT_TRUE(std::regex_search(text, preview, std::regex("PREVIEW_FILE_NAME=\"([^\"]+)\""))) << text;
    EXPECT_GT(notebooktest::ColourBox(store + "/" + preview[1].str(), "#3366cc", notebooktest::WindowBox{0, 0, 50, 50})
                  .width,
              30)
        << preview[1].str();

    EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
    EXPECT_EQ(gallery.WaitExit(std::chrono::seconds(60)), 0);
}

// The gallery beside the notebook, three processes on the X server: the
// system program as bus host, the notebook on a lesson, the gallery over the
// notebook's right edge with a pack of a picture, a background and a lesson
// imported, its imports folder chosen and its groups open.
class GalleryIntoLessonsTest : public GalleryProgramTest
{
protected:
    // Preview colours, so that a person's eye (ColourBox) finds each cell.
    static constexpr const char* kPicture = "#d02080";
    static constexpr const char* kBackground = "#20a0a0";
    static constexpr const char* kLesson = "#8060e0";

    void SetUp() override
    {
        GalleryProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        const TestInstallation& installation = *m_installation;
        // No markup program exists: a stand-in runs as "bus:markup" and notes
        // its starts and arguments in $HOME/launches.log.
        ::unlink((installation.AppsDir() + "/yorel-markup.ymf").c_str());
        ::setenv("APP_PEER_LAUNCHED_AS", "markup_peer=bus:markup", 1);
        ASSERT_EQ(::symlink(APP_PEER, (installation.Dir() + "/markup_peer").c_str()), 0);
        yoreltest::WriteZip(installation.AppsDir() + "/markup_peer.ymf",
                            {{L"manifest.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<APPLICATION "
                                               "SYSNAME=\"bus:markup\" NAME=\"markup\" TARGET=\"%SYSTEM_OS%::"
                                               "markup_peer\" SYSINSTANCE=\"yes\"></APPLICATION>"}});
        m_system = std::make_unique<ProcessPeer>((installation.Dir() + "/yorel-tray").c_str(),
                                                 std::vector<std::string>{});
        ASSERT_TRUE(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60)));
        m_lesson = m_home + "/lesson.ink";
        notebooktest::WriteOnePageLesson(m_lesson, 1024, 768);
        m_notebook = std::make_unique<ProcessPeer>((installation.Dir() + "/yorel-notebook").c_str(),
                                                   std::vector<std::string>{m_lesson});
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(m_notebookWindow = VisibleWindow("lesson.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        // The notebook moves out from under the toolbox once that shows.
        ASSERT_TRUE(notebooktest::WaitForPlaceBesideToolbox(m_notebookWindow));
        const std::string pack = IntoLessonsPack();
        // The notebook's Insert, Gallery sends the bracketed word; the pack
        // comes with a later start, once the load has ended.
        m_gallery = std::make_unique<ProcessPeer>((installation.Dir() + "/yorel-gallery").c_str(),
                                                  std::vector<std::string>{"<GALLERY>"});
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(m_galleryWindow = VisibleWindow("^Gallery$")).empty(); },
                                       std::chrono::seconds(90)));
        ASSERT_TRUE(Logged(m_gallery->Pid(), "The content pane shows", YOS_LOG_TRACE));
        ASSERT_EQ(Launch(installation, {pack}), 0);
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return yoreltest::PathExists(UserFolder() + "/gallery/into_pack-folder.xml"); },
            std::chrono::seconds(120)));
        ASSERT_TRUE(ChooseFolder(m_galleryWindow, m_gallery->Pid(), 45, "\\Imports"));
        ASSERT_TRUE(Logged(m_gallery->Pid(), "The content pane shows 3 items", YOS_LOG_TRACE));
        // The three groups open, one arrow after the other.
        for (int group = 0; group < 3; ++group)
        {
            yoreltest::Found arrow;
            ASSERT_TRUE(yoreltest::WaitFor(
                [&] { return (arrow = InWindow(m_galleryWindow, "item_closed", "gallery_into_closed")).x >= 0; },
                std::chrono::seconds(30)))
                << group;
            notebooktest::ClickIn(m_galleryWindow, arrow.x + 8, arrow.y + 8);
            yoreltest::WaitFor(
                [&] {
                    const yoreltest::Found now = InWindow(m_galleryWindow, "item_closed", "gallery_into_closed");
                    return now.x != arrow.x || now.y != arrow.y;
                },
                std::chrono::seconds(10));
        }
        // Where each preview shows; a selected one is tinted, so they are found now.
        for (const char* colour : {kPicture, kBackground, kLesson})
            ASSERT_GT((m_cells[colour] = Cell(colour)).width, 40) << colour;
    }
    void TearDown() override
    {
        if (m_gallery)
        {
            Launch(*m_installation, {"<CLOSE>"});
            m_gallery->WaitExit(std::chrono::seconds(60));
        }
        m_gallery.reset();
        m_notebook.reset();
        for (pid_t pid : MarkupStarts())
            yoreltest::SignalOwnProcess(pid, SIGTERM);
        ::unsetenv("APP_PEER_LAUNCHED_AS");
        m_system.reset();
        GalleryProgramTest::TearDown();
    }

    // A pack of three items in \Gallery\Into: the shipped pack's first
    // picture and its squared paper, and a one-page lesson; its path.
    std::string IntoLessonsPack()
    {
        const std::string folder = m_home + "/into";
        const std::string shipped = m_home + "/shipped";
        EXPECT_EQ(std::system(("mkdir -p '" + folder + "' '" + shipped + "' && unzip -q -o '" +
                               std::string(GALLERY_SHIPPED_PACK) + "' -d '" + shipped + "'")
                                  .c_str()),
                  0);
        // The pack numbers its files in the order its store lists them.
        const std::string picture = ShippedFile(shipped, "Arrow Right");
        const std::string paper = ShippedFile(shipped, "Squared Paper");
        EXPECT_FALSE(picture.empty());
        EXPECT_FALSE(paper.empty());
        EXPECT_EQ(std::system(("cp '" + shipped + "/" + picture + "' '" + folder + "/1.ink' && cp '" + shipped +
                               "/" + paper + "' '" + folder + "/33.ink'")
                                  .c_str()),
                  0);
        notebooktest::WriteOnePageLesson(folder + "/talk.ink", 1024, 768);
        const struct
        {
            const char* tag;
            const char* name;
            const char* file;
            const char* colour;
        } items[] = {{"IMAGE", "Arrow", "1.ink", kPicture},
                     {"BACKGROUND", "Squares", "33.ink", kBackground},
                     {"LESSON", "Talk", "talk.ink", kLesson}};
        std::ofstream descriptors(folder + "/into.xml");
        descriptors << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GALLERY VERSION=\"3,0\">\n";
        int n = 0;
        for (const auto& item : items)
        {
            const std::string preview = std::string(item.name) + ".png";
            EXPECT_EQ(std::system(("convert -size 50x50 'xc:" + std::string(item.colour) + "' '" + folder + "/" +
                                   preview + "'")
                                      .c_str()),
                      0);
            descriptors << "  <" << item.tag << " NAME=\"" << item.name << "\" SIGNATURE=\"0000000000000000000000000000000"
                        << ++n << "\" FILE_NAME=\"" << item.file << "\" PREVIEW_FILE_NAME=\"" << preview
                        << "\" ATTRIBUTES=\"0x00000000\"><FOLDERS><FOLDER>[GALLERY]\\Into</FOLDER></FOLDERS>"
                        << "<KEYWORDS/></" << item.tag << ">\n";
        }
        descriptors << "</GALLERY>\n";
        descriptors.close();
        const std::string pack = m_home + "/into.ycf";
        EXPECT_EQ(std::system(("cd '" + folder + "' && zip -q -r '" + pack + "' .").c_str()), 0);
        return pack;
    }

    // The file of the unpacked pack's item of that name, from its
    // descriptors (UTF-16 text); empty when none names it.
    static std::string ShippedFile(const std::string& folder, const std::string& name)
    {
        DIR* dir = ::opendir(folder.c_str());
        std::string found;
        for (dirent* entry = dir != nullptr ? ::readdir(dir) : nullptr; entry != nullptr && found.empty();
             entry = ::readdir(dir))
        {
            const std::string file = entry->d_name;
            if (file.size() < 5 || file.compare(file.size() - 4, 4, ".xml") != 0)
                continue;
            std::string text;
            for (char c : yoreltest::ReadFile(folder + "/" + file))
                if (c > 0 && c < 0x7F)
                    text += c;
            std::smatch parts;
            if (std::regex_search(text, parts,
                                  std::regex("NAME=\"" + name + "\"[^>]*FILE_NAME=\"([0-9]+\\.ink)\"")))
                found = parts[1].str();
        }
        if (dir != nullptr)
            ::closedir(dir);
        return found;
    }

    // Where the preview of that colour shows on the screen; empty when it does not.
    notebooktest::WindowBox Cell(const std::string& colour)
    {
        const std::string shot = std::string(GALLERY_SCREENSHOTS) + "/gallery_into_cells.png";
        notebooktest::WindowBox found;
        yoreltest::WaitFor(
            [&] {
                // A drop on the notebook raises its window over the gallery: the teacher brings it back.
                notebooktest::Xdotool("windowraise " + m_galleryWindow);
                return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0 &&
                       (found = notebooktest::ColourBox(shot, colour, notebooktest::WindowGeometry(m_galleryWindow)))
                               .width > 40;
            },
            std::chrono::seconds(30));
        return found;
    }
    // A double click of the real pointer on the preview of that colour.
    bool DoubleClick(const std::string& colour)
    {
        const notebooktest::WindowBox cell = m_cells[colour];
        return cell.width > 0 && notebooktest::Xdotool("windowraise " + m_galleryWindow + " mousemove " + std::to_string(cell.x + cell.width / 2) + " " +
                                                       std::to_string(cell.y + cell.height / 2) +
                                                       " sleep 0.3 click --repeat 2 --delay 80 1");
    }
    // The lesson marked changed, then saved with Ctrl+S: its page's XML.
    std::string SaveLesson()
    {
        EXPECT_FALSE(HasLine(m_gallery->Pid(), "No editor tools take"));
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return notebooktest::WindowTitle(m_notebookWindow).find("lesson.ink* - ") == 0; },
            std::chrono::seconds(60)))
            << notebooktest::WindowTitle(m_notebookWindow);
        EXPECT_TRUE(notebooktest::Xdotool("windowfocus --sync " + m_notebookWindow + " key ctrl+s"));
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return notebooktest::WindowTitle(m_notebookWindow).find("lesson.ink - ") == 0; },
            std::chrono::seconds(60)))
            << notebooktest::WindowTitle(m_notebookWindow);
        return Output("unzip -p '" + m_lesson + "' 'pages/*.xml'");
    }
    // The screen's pixels of the notebook's page left of the gallery, as a file.
    std::string PageShot(const std::string& name)
    {
        const std::string shot = std::string(GALLERY_SCREENSHOTS) + "/" + name + ".png";
        std::system(("import -window root -crop 700x500+100+150 +repage " + shot + " 2>/dev/null").c_str());
        return shot;
    }
    // The notes of the markup stand-in: its starts, then the arguments of each.
    std::vector<std::string> LaunchNotes() const
    {
        std::ifstream log(m_home + "/launches.log");
        std::vector<std::string> notes;
        for (std::string line; std::getline(log, line);)
            notes.push_back(line);
        return notes;
    }
    std::vector<pid_t> MarkupStarts() const
    {
        std::vector<pid_t> starts;
        for (const std::string& note : LaunchNotes())
            if (note.size() > 14 && note.compare(note.size() - 14, 14, " as bus:markup") == 0)
                starts.push_back(static_cast<pid_t>(std::atoi(note.c_str())));
        return starts;
    }
    // The item descriptors of the gallery's storage folder.
    size_t CountDescriptors() const
    {
        size_t count = 0;
        for (const std::string& name : Entries(UserFolder() + "/gallery"))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                ++count;
        return count;
    }
    // The gallery's windows on the screen (its main window, a menu it shows).
    size_t GalleryWindows() const
    {
        return notebooktest::Count(Output("xdotool search --onlyvisible --pid " + std::to_string(m_gallery->Pid()) +
                                          " 2>/dev/null; true"),
                                   "\n");
    }
    // How many pixels of the two pictures differ.
    static int Differing(const std::string& a, const std::string& b)
    {
        // compare ends 1 when the pictures differ: its count is the answer.
        return std::atoi(Output("compare -metric AE '" + a + "' '" + b + "' null: 2>&1; true").c_str());
    }

    std::unique_ptr<ProcessPeer> m_system, m_notebook, m_gallery;
    std::string m_lesson, m_notebookWindow, m_galleryWindow;
    std::map<std::string, notebooktest::WindowBox> m_cells;
};

TEST_F(GalleryIntoLessonsTest, APictureDraggedOntoThePageIsSavedWithTheLessonADoubleClickAddsAnotherAndOneComesBack)
{
    const std::string before = PageShot("gallery_into_page_before");
    // The real pointer presses on the picture, leaves its cell and lets go
    // over the notebook's page.
    const notebooktest::WindowBox picture = m_cells[kPicture];
    const int fromX = picture.x + picture.width / 2, fromY = picture.y + picture.height / 2;
    std::string drag = "xdotool mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) +
                       " sleep 0.3 mousedown 1 sleep 0.3";
    for (int step = 1; step <= 12; ++step)
        drag += " mousemove " + std::to_string(fromX + (450 - fromX) * step / 12) + " " +
                std::to_string(fromY + (400 - fromY) * step / 12) + " sleep 0.1";
    drag += " sleep 0.5 mouseup 1";
    ASSERT_EQ(std::system(drag.c_str()), 0);
    const std::string page = SaveLesson();
    EXPECT_EQ(notebooktest::Count(page, "T=\"image\""), 1u) << page;
    const std::string dropped = PageShot("gallery_into_page_dropped");
    EXPECT_GT(Differing(before, dropped), 100) << dropped;
    std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_into_notebook.png 2>/dev/null")
                    .c_str());

    // A double click puts it on the current page once more.
    ASSERT_TRUE(DoubleClick(kPicture));
    const std::string again = SaveLesson();
    EXPECT_EQ(notebooktest::Count(again, "T=\"image\""), 2u) << again;

    // The dropped picture dragged back from the page into the gallery's
    // pane: its drop menu, Insert, makes a picture item there.
    const size_t descriptors = CountDescriptors();
    const notebooktest::WindowBox gallery = notebooktest::WindowGeometry(m_galleryWindow);
    const int toX = gallery.x + 200, toY = gallery.y + gallery.height - 40;
    const size_t windows = GalleryWindows();
    std::string back = "xdotool windowraise " + m_galleryWindow + " mousemove 450 400 sleep 0.3 mousedown 1 sleep 0.3";
    for (int step = 1; step <= 12; ++step)
        back += " mousemove " + std::to_string(450 + (toX - 450) * step / 12) + " " +
                std::to_string(400 + (toY - 400) * step / 12) + " sleep 0.1";
    back += " sleep 0.5 mouseup 1";
    ASSERT_EQ(std::system(back.c_str()), 0);
    // The menu is a window of the gallery's own, over its pane.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return GalleryWindows() > windows; }, std::chrono::seconds(30)));
    std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_into_drop_menu.png 2>/dev/null")
                    .c_str());
    ASSERT_TRUE(notebooktest::Xdotool("sleep 0.5 key Down sleep 0.3 key Return"));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return CountDescriptors() == descriptors + 1; }, std::chrono::seconds(60)))
        << CountDescriptors() << " descriptors, " << descriptors << " before";
}

TEST_F(GalleryIntoLessonsTest, ABackgroundBecomesThePagesAndALessonOpensInASecondNotebookUntitled)
{
    const std::string before = PageShot("gallery_into_background_before");
    ASSERT_TRUE(DoubleClick(kBackground));
    // The squared paper's picture is the page's background, no object on its layer.
    const std::string page = SaveLesson();
    EXPECT_EQ(notebooktest::Count(page, "<BACKGROUND><OBJ T=\"image\""), 1u) << page;
    EXPECT_EQ(notebooktest::Count(page, "T=\"image\""), 1u) << page;
    // The squared paper's lines over the page's white.
    std::string after;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return Differing(before, after = PageShot("gallery_into_background")) > 1000; },
        std::chrono::seconds(30)))
        << after;

    ASSERT_TRUE(DoubleClick(kLesson));
    std::string second;
    EXPECT_TRUE(yoreltest::WaitFor([&] { return !(second = VisibleWindow("^Untitled")).empty(); },
                                   std::chrono::seconds(90)));
    EXPECT_NE(second, m_notebookWindow);
    std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_into_second_notebook.png "
                 "2>/dev/null")
                    .c_str());
}

TEST_F(GalleryIntoLessonsTest, EditingAMarkupStartsTheMarkupProgramOnItsCopyBesideTheOneToolbox)
{
    // A markup the markup program saved: a page of the shipped pack's.
    const std::string dropped = UserFolder() + "/markups/board.ink";
    ASSERT_EQ(std::system(("mkdir -p '" + UserFolder() + "/markups' && cp '" + m_home + "/into/1.ink' '" + dropped +
                           "'")
                              .c_str()),
              0);
    ASSERT_EQ(Launch(*m_installation, {"IMPORT_MARKUPS"}), 0);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !yoreltest::PathExists(dropped); }, std::chrono::seconds(60)));
    ASSERT_TRUE(ChooseFolder(m_galleryWindow, m_gallery->Pid(), 45, "\\Markups"));
    yoreltest::Found arrow;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] { return (arrow = InWindow(m_galleryWindow, "item_closed", "gallery_markups_closed")).x >= 0; },
        std::chrono::seconds(30)));
    notebooktest::ClickIn(m_galleryWindow, arrow.x + 8, arrow.y + 8);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return InWindow(m_galleryWindow, "item_open", "gallery_markups_open").x >= 0; },
                                   std::chrono::seconds(30)));
    // Its cell stands below the header as the pane lays cells out: 10 in
    // from the pane's left, 10 below the header's 2 pixel gap.
    const notebooktest::WindowBox box = notebooktest::WindowGeometry(m_galleryWindow);
    notebooktest::WindowBox markup;
    markup.x = box.x + arrow.x - 5 + 10;
    markup.y = box.y + arrow.y - 5 + 26 + 2 + 10;
    markup.width = markup.height = 50;

    // A right click on it: the markups menu, Edit at its top; how much of
    // that row is written dark (a disabled entry's text is grey).
    const size_t windows = GalleryWindows();
    const auto menuOnIt = [&](const std::string& shot) {
        EXPECT_TRUE(notebooktest::Xdotool("windowraise " + m_galleryWindow + " mousemove " +
                                          std::to_string(markup.x + markup.width / 2) + " " +
                                          std::to_string(markup.y + markup.height / 2) + " sleep 0.3 click 3"));
        notebooktest::WindowBox edit;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                const std::string ids = Output("xdotool search --onlyvisible --pid " +
                                               std::to_string(m_gallery->Pid()) + " 2>/dev/null; true");
                for (size_t at = 0, end = 0; at < ids.size() && GalleryWindows() > windows; at = end + 1)
                {
                    end = std::min(ids.find('\n', at), ids.size());
                    const std::string id = ids.substr(at, end - at);
                    const notebooktest::WindowBox menu = notebooktest::WindowGeometry(id);
                    if (!id.empty() && id != m_galleryWindow && menu.width > 60 && menu.height > 60)
                        edit = {menu.x + 4, menu.y + 3, menu.width - 8, 18};
                }
                return edit.width > 0;
            },
            std::chrono::seconds(30)));
        const std::string file = std::string(GALLERY_SCREENSHOTS) + "/" + shot + ".png";
        std::system(("import -window root " + file + " 2>/dev/null").c_str());
        const int dark = std::atoi(Output("convert '" + file + "' -crop " + notebooktest::CropOf(edit) +
                                          " +repage -colorspace Gray -threshold 25% -negate -format "
                                          "'%[fx:round(mean*w*h)]' info: 2>/dev/null")
                                       .c_str());
        return std::make_pair(edit, dark);
    };
    const auto [edit, dark] = menuOnIt("gallery_markups_edit");
    EXPECT_GT(dark, 20) << "Edit is enabled";
    ASSERT_TRUE(notebooktest::Xdotool("sleep 0.5 key Down sleep 0.3 key Return"));

    // The stand-in starts on the markup's copy, named by its signature.
    std::vector<pid_t> starts;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !(starts = MarkupStarts()).empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(starts.size(), 1u);
    std::string argument;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            for (const std::string& note : LaunchNotes())
                if (note.rfind(std::to_string(starts[0]) + " argument ", 0) == 0)
                    argument = note.substr(note.find(" argument ") + 10);
            return !argument.empty();
        },
        std::chrono::seconds(30)));
    const std::string folder = UserFolder() + "/markups/";
    ASSERT_GE(argument.size(), folder.size() + 36) << argument;
    const std::string copy = argument.front() == '"' ? argument.substr(1, argument.size() - 2) : argument;
    EXPECT_EQ(copy.compare(0, folder.size(), folder), 0) << copy;
    const std::string name = copy.substr(folder.size());
    EXPECT_EQ(name.size(), 36u) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 32u) << name;
    EXPECT_TRUE(yoreltest::PathExists(copy)) << copy;
    // The toolbox comes after it: still the one.
    yoreltest::WaitFor([] { return false; }, std::chrono::seconds(2));
    EXPECT_EQ(notebooktest::VisibleWindows("Toolbox").size(), 1u);

    // While the copy is there, a second Edit of the markup is disabled: its
    // row is grey and a click on it starts nothing.
    const auto [disabled, grey] = menuOnIt("gallery_markups_edit_disabled");
    EXPECT_EQ(grey, 0) << "Edit is disabled";
    ASSERT_TRUE(notebooktest::Xdotool("mousemove " + std::to_string(disabled.x + 30) + " " +
                                      std::to_string(disabled.y + disabled.height / 2) +
                                      " sleep 0.3 click 1 sleep 0.5 key Escape"));
    // The markup program done with it: its copy goes, and Edit starts it again
    // on a new copy of the same name; the disabled click had started nothing.
    ASSERT_TRUE(yoreltest::SignalOwnProcess(starts[0], SIGTERM));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !yoreltest::IsOwnProcess(starts[0]); }, std::chrono::seconds(30)));
    ASSERT_EQ(::unlink(copy.c_str()), 0);
    const auto [enabled, darkAgain] = menuOnIt("gallery_markups_edit_again");
    EXPECT_GT(darkAgain, 20) << "Edit is enabled again";
    ASSERT_TRUE(notebooktest::Xdotool("mousemove " + std::to_string(enabled.x + 30) + " " +
                                      std::to_string(enabled.y + enabled.height / 2) + " sleep 0.3 click 1"));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return MarkupStarts().size() >= 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(MarkupStarts().size(), 2u);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return yoreltest::PathExists(copy); }, std::chrono::seconds(30))) << copy;
}

// The ASCII text of each item descriptor of the storage folder (they are
// UTF-16), by file name.
std::map<std::string, std::string> DescriptorTexts(const std::string& storage)
{
    std::map<std::string, std::string> texts;
    for (const std::string& name : Entries(storage))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            for (char c : yoreltest::ReadFile(storage + "/" + name))
                if (c > 0 && c < 0x7F)
                    texts[name] += c;
    return texts;
}

// Descriptors whose text holds every part.
size_t CountDescriptorsWith(const std::string& storage, std::initializer_list<std::string> parts)
{
    size_t count = 0;
    for (const auto& entry : DescriptorTexts(storage))
        count += std::all_of(parts.begin(), parts.end(),
                             [&](const std::string& part) { return entry.second.find(part) != std::string::npos; })
                     ? 1
                     : 0;
    return count;
}

TEST_F(GalleryProgramTest, PictureFilesDraggedFromAFileManagerBecomeOneBackgroundEachThroughTheDropMenu)
{
    const TestInstallation& installation = *m_installation;
    std::unique_ptr<ProcessPeer> system, shown;
    std::string window;
    StartSystemAndGallery(system, shown, window);
    ASSERT_FALSE(HasFatalFailure());
    ProcessPeer& gallery = *shown;
    const std::string storage = UserFolder() + "/gallery";
    const std::string sunset = m_home + "/sunset.png", meadow = m_home + "/meadow.png";
    ASSERT_EQ(std::system(("convert -size 90x60 xc:'#e07020' '" + sunset + "' && convert -size 40x70 xc:'#30a040' '" +
                           meadow + "'")
                              .c_str()),
              0);
    const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
    const int toX = box.x + box.width / 2, toY = box.y + box.height - 120;
    // The shipped content's backgrounds are there already.
    const size_t backgrounds = CountDescriptorsWith(storage, {"<BACKGROUND "});

    // The two files dragged from a file manager's window onto the content
    // pane with the real pointer; the drop menu, its second entry.
    {
        ProcessPeer source(NOTEBOOK_FILE_DRAG_SOURCE, {"300,300", sunset, meadow});
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("^Files to drag$").empty(); },
                                       std::chrono::seconds(30)));
        const size_t windows = notebooktest::Count(
            Output("xdotool search --onlyvisible --pid " + std::to_string(gallery.Pid()) + " 2>/dev/null; true"), "\n");
        std::string path = "mousemove 380 360 sleep 0.3 mousedown 1 sleep 0.3";
        for (int step = 1; step <= 10; ++step)
            path += " mousemove " + std::to_string(380 + (toX - 380) * step / 10) + " " +
                    std::to_string(360 + (toY - 360) * step / 10) + " sleep 0.15";
        ASSERT_TRUE(notebooktest::Xdotool(path + " sleep 0.5 mouseup 1"));
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                return notebooktest::Count(Output("xdotool search --onlyvisible --pid " +
                                                  std::to_string(gallery.Pid()) + " 2>/dev/null; true"),
                                           "\n") > windows;
            },
            std::chrono::seconds(30)))
            << "no drop menu";
        std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) +
                     "/gallery_files_drop_menu.png 2>/dev/null")
                        .c_str());
        ASSERT_TRUE(notebooktest::Xdotool("sleep 0.5 key Down sleep 0.3 key Down sleep 0.3 key Return"));
        // One background each, named after its file.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return CountDescriptorsWith(storage, {"<BACKGROUND "}) == backgrounds + 2; },
            std::chrono::seconds(60)));
        source.Signal(SIGTERM);
        source.WaitExit(std::chrono::seconds(20));
    }
    EXPECT_EQ(CountDescriptorsWith(storage, {"<BACKGROUND ", "NAME=\"sunset\""}), 1u);
    EXPECT_EQ(CountDescriptorsWith(storage, {"<BACKGROUND ", "NAME=\"meadow\""}), 1u);

    EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
    EXPECT_EQ(gallery.WaitExit(std::chrono::seconds(60)), 0);
}

// Folders \Gallery\Birds with \Gallery\Birds\Waders, and \Gallery\Fish, for
// the store's load to find: a picture in Waders ("Heron") and one in Fish
// ("Trout"), without previews.
void WriteFolders(const std::string& storage)
{
    ASSERT_EQ(std::system(("mkdir -p '" + storage + "'").c_str()), 0);
    const auto descriptor = [&](const std::string& file, const std::string& body) {
        std::ofstream(storage + "/" + file) << "<?xml version=\"1.0\" ?>\n<GALLERY VERSION=\"3,00,0,0\">\n"
                                            << body << "</GALLERY>\n";
    };
    for (const char* folder : {"Birds", "Birds\\Waders", "Fish"})
    {
        std::string file = std::string(folder) + "-folder.xml";
        std::replace(file.begin(), file.end(), '\\', '_');
        descriptor(file, "  <FOLDER ATTRIBUTES=\"0x00000000\"><FOLDERS><FOLDER><![CDATA[[GALLERY]\\" +
                             std::string(folder) + "]]></FOLDER></FOLDERS><KEYWORDS/></FOLDER>\n");
    }
    int n = 0;
    for (const auto& item : {std::make_pair("Heron", "Birds\\Waders"), std::make_pair("Trout", "Fish")})
    {
        const std::string base = std::string("tree_") + item.first;
        std::ofstream(storage + "/" + base + ".ink") << "the content of " << item.first;
        descriptor(base + ".xml", std::string("  <IMAGE SIGNATURE=\"00000000000000000000000000000ee") +
                                      std::to_string(++n) + "\" NAME=\"" + item.first + "\" FILE_NAME=\"" + base +
                                      ".ink\" PREVIEW_FILE_NAME=\"\" ATTRIBUTES=\"0x00000000\"><FOLDERS><FOLDER>"
                                      "<![CDATA[[GALLERY]\\" +
                                      item.second + "]]></FOLDER></FOLDERS><KEYWORDS/></IMAGE>\n");
    }
}

// The folders the item's descriptor files it in, as its text holds them.
std::vector<std::string> ItemFolders(const std::string& storage, const std::string& name)
{
    std::vector<std::string> folders;
    for (const auto& entry : DescriptorTexts(storage))
        if (entry.second.find("NAME=\"" + name + "\"") != std::string::npos)
        {
            const std::regex folder("<FOLDER><!\\[CDATA\\[(.*?)\\]\\]></FOLDER>");
            for (std::sregex_iterator it(entry.second.begin(), entry.second.end(), folder), end; it != end; ++it)
                folders.push_back((*it)[1].str());
        }
    return folders;
}

TEST_F(GalleryProgramTest, AFolderDraggedInTheTreeMovesWithItsItemsButNeverIntoItsOwnSubtree)
{
    const TestInstallation& installation = *m_installation;
    const std::string storage = UserFolder() + "/gallery";
    WriteFolders(storage);
    std::unique_ptr<ProcessPeer> system, shown;
    std::string window;
    StartSystemAndGallery(system, shown, window);
    ASSERT_FALSE(HasFatalFailure());
    ProcessPeer& gallery = *shown;
    ASSERT_EQ(ItemFolders(storage, "Trout"), std::vector<std::string>{"[GALLERY]\\Fish"});

    // The tree's rows stand one below the other from the gallery folder's.
    const int top = 95, pitch = 25;
    const auto rowY = [&](int row) { return top + pitch * row; };
    // Whether a click on the row chooses the folder (the teacher reads its
    // name): the last folder chosen is it.
    const auto lastChosen = [&] {
        std::string folder;
        for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
            if (record.processId == gallery.Pid() && record.text.rfind("The folder ", 0) == 0 &&
                record.text.size() > 21 && record.text.compare(record.text.size() - 10, 10, " is chosen") == 0)
                folder = record.text.substr(11, record.text.size() - 21);
        return folder;
    };
    const auto rowIs = [&](int row, const std::string& folder) {
        notebooktest::ClickIn(window, 150, rowY(row));
        const bool chosen = yoreltest::WaitFor([&] { return lastChosen() == folder; }, std::chrono::seconds(10));
        EXPECT_TRUE(chosen) << "row " << row << " chose " << lastChosen() << ", not " << folder;
        return chosen;
    };
    // The rows, in the order given, each its folder.
    const auto rowsAre = [&](std::initializer_list<std::pair<int, std::string>> rows) {
        return std::all_of(rows.begin(), rows.end(), [&](const auto& row) { return rowIs(row.first, row.second); });
    };
    // The gallery folder opened with all below it: "*" on its row, reached
    // from the votes folder below it.
    ASSERT_TRUE(rowIs(1, "\\Votes"));
    ASSERT_TRUE(notebooktest::Xdotool("key Up"));
    ASSERT_TRUE(Logged(gallery.Pid(), "The folder \\Gallery is chosen"));
    ASSERT_TRUE(notebooktest::Xdotool("key asterisk sleep 0.5"));
    std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_tree_open.png 2>/dev/null")
                    .c_str());
    ASSERT_TRUE(rowsAre({{1, "\\Gallery\\Birds"},
                         {2, "\\Gallery\\Birds\\Waders"},
                         {3, "\\Gallery\\Fish"},
                         {4, "\\Gallery\\Shapes"}}));

    // The real pointer presses on a row and lets go over another.
    const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
    const auto drag = [&](int from, int to) {
        std::string path = "mousemove " + std::to_string(box.x + 150) + " " + std::to_string(box.y + rowY(from)) +
                           " sleep 0.3 mousedown 1 sleep 0.3";
        for (int step = 1; step <= 8; ++step)
            path += " mousemove " + std::to_string(box.x + 150 + (step % 2) * 6) + " " +
                    std::to_string(box.y + rowY(from) + (rowY(to) - rowY(from)) * step / 8) + " sleep 0.15";
        return notebooktest::Xdotool(path + " sleep 0.5 mouseup 1");
    };
    // Fish onto Birds: Fish and its picture move in, nothing stays behind.
    ASSERT_TRUE(drag(3, 1));
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return ItemFolders(storage, "Trout") == std::vector<std::string>{"[GALLERY]\\Birds\\Fish"}; },
        std::chrono::seconds(60)))
        << (ItemFolders(storage, "Trout").empty() ? "" : ItemFolders(storage, "Trout")[0]);
    std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_tree_moved.png 2>/dev/null")
                    .c_str());
    // The tree: Gallery, Birds, Birds\Fish, Birds\Waders, Shapes (Birds, the
    // folder dropped on, is selected already).
    ASSERT_TRUE(rowsAre({{2, "\\Gallery\\Birds\\Fish"},
                         {3, "\\Gallery\\Birds\\Waders"},
                         {4, "\\Gallery\\Shapes"},
                         {1, "\\Gallery\\Birds"}}));

    // Birds onto its own Waders: refused, all stays.
    ASSERT_TRUE(drag(1, 3));
    // Fish onto Shapes, its parent's sibling: moved; once it is, the refused
    // drag before it has long been answered.
    ASSERT_TRUE(drag(2, 4));
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] { return ItemFolders(storage, "Trout") == std::vector<std::string>{"[GALLERY]\\Shapes\\Fish"}; },
        std::chrono::seconds(60)));
    EXPECT_EQ(ItemFolders(storage, "Heron"), std::vector<std::string>{"[GALLERY]\\Birds\\Waders"});
    EXPECT_EQ(CountDescriptorsWith(storage, {"Waders\\Birds"}), 0u);
    EXPECT_TRUE(rowsAre({{2, "\\Gallery\\Birds\\Waders"}, {1, "\\Gallery\\Birds"}}));
    std::system(("import -window root " + std::string(GALLERY_SCREENSHOTS) + "/gallery_tree_refused.png 2>/dev/null")
                    .c_str());
    EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
    EXPECT_EQ(gallery.WaitExit(std::chrono::seconds(60)), 0);
}

TEST_F(GalleryProgramTest, TheSetUpRunInstallsTheShippedContentWithoutAWindow)
{
    {
        // Without the document model the run fails and leaves the disk alone.
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(installation, "objectmodel.so"));
        // The system program hosts the bus and runs the gallery's set-up.
        ProcessPeer run((installation.Dir() + "/yorel-tray").c_str(), {"-install", "-silent"});
        EXPECT_EQ(run.WaitExit(std::chrono::seconds(120)), 0);
        EXPECT_TRUE(Entries(UserFolder() + "/gallery").empty());
        EXPECT_FALSE(yoreltest::PathExists(UserFolder() + "/app_gallery/gallery.dat"));
    }
    const TestInstallation& installation = *m_installation;
    // The inner installation took its folder away from the programs' cores.
    ::setenv("YOREL_APPLICATION_DIR", installation.Dir().c_str(), 1);
    ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {"-install", "-silent"});
    bool windowSeen = false;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            if (!Output("xwininfo -root -tree | grep '\"Gallery\"'").empty())
                windowSeen = true;
            return !Entries(UserFolder() + "/gallery").empty() &&
                   yoreltest::PathExists(UserFolder() + "/app_gallery/gallery.dat");
        },
        std::chrono::seconds(120)));
    EXPECT_EQ(tray.WaitExit(std::chrono::seconds(120)), 0);
    EXPECT_FALSE(windowSeen);
    // The shipped pack was installed: its items' descriptors are there.
    EXPECT_GT(Entries(UserFolder() + "/gallery").size(), 3u);
}
} // namespace
