// The staged quick vote program beside the staged system program: its
// window opens in the middle of the screen with the vote toolbar, a later
// start hands on its command words (a word in the wrong case does nothing,
// "<CLOSE>" ends it with 0), and the window's close button ends it too and
// leaves its place in the user registry. Then, on an X server the size of a
// classroom display with a fake receiver in the vote device's place, a
// teacher polls a true/false question from the toolbar's menu, stops it,
// marks "False" in the panel that unfolds, and the gradebook holds the
// question with its answer and a picture of the screen; a numeric poll
// takes "12.5" and refuses "12a".
// The screenshots kept: quickvote_program_open.png,
// quickvote_program_polling.png and quickvote_program_panel.png.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "ToolsProcessSupport.h"
#include "YOSPrivateFolder.h"
#include "LogRingReader.h"
#include "YOSDebugImpl.h"
#include "YorelTestSupport.h"

namespace
{
using namespace toolstest;
using notebooktest::VisibleWindow;
using notebooktest::WindowBox;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;
using QuickVoteProgram = notebooktest::NotebookHomeTest;

constexpr std::chrono::seconds kShows(90);

TEST_F(QuickVoteProgram, ItOpensWithTheToolbarEndsOnCloseAndRemembersWhereItStood)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return BusRuns(); }, std::chrono::seconds(60)));
        {
            ProcessPeer vote((installation.Dir() + "/yorel-quickvote").c_str(), {});
            std::string window;
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Quick Vote$")).empty(); }, kShows))
                << "no quick vote window shows";
            WindowBox box = notebooktest::WindowGeometry(window);
            EXPECT_GT(box.width, 100) << "the toolbar gives the window its width";
            // Centred on the screen (1024 x 768) with no place stored.
            EXPECT_LE(std::abs(box.x + box.width / 2 - 512), 1);
            EXPECT_LE(std::abs(box.y + box.height / 2 - 384), 1);
            ::mkdir(QUICKVOTE_SCREENSHOTS, 0755);
            EXPECT_EQ(std::system("import -window root " QUICKVOTE_SCREENSHOTS "/quickvote_program_open.png"), 0);

            ProcessPeer lower((installation.Dir() + "/yorel-quickvote").c_str(), {"<close>"});
            EXPECT_EQ(lower.WaitExit(std::chrono::seconds(60)), 0);
            EXPECT_FALSE(VisibleWindow("^Quick Vote$").empty()) << "a word in the wrong case closed it";
            ProcessPeer close((installation.Dir() + "/yorel-quickvote").c_str(), {"<CLOSE>"});
            EXPECT_EQ(close.WaitExit(std::chrono::seconds(60)), 0);
            EXPECT_EQ(vote.WaitExit(std::chrono::seconds(60)), 0);
        }
        // Moved, then closed with its close button: the next start stands there.
        ProcessPeer vote((installation.Dir() + "/yorel-quickvote").c_str(), {});
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Quick Vote$")).empty(); }, kShows));
        ASSERT_TRUE(notebooktest::Xdotool("windowmove " + window + " 30 40"));
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            const WindowBox box = notebooktest::WindowGeometry(window);
            return box.x == 30 && box.y == 40;
        }, std::chrono::seconds(30)));
        ASSERT_TRUE(AskToClose(window));
        EXPECT_EQ(vote.WaitExit(std::chrono::seconds(60)), 0);
        ProcessPeer again((installation.Dir() + "/yorel-quickvote").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Quick Vote$")).empty(); }, kShows));
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            const WindowBox box = notebooktest::WindowGeometry(window);
            return box.x == 30 && box.y == 40;
        }, std::chrono::seconds(30)));
        ProcessPeer close((installation.Dir() + "/yorel-quickvote").c_str(), {"<CLOSE>"});
        EXPECT_EQ(close.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(again.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

std::string Shot(const std::string& name)
{
    return std::string(QUICKVOTE_SCREENSHOTS) + "/" + name + ".png";
}

// Where the panel's controls lie in the window, as the program logged them
// the last time it showed the panel: name to (x, y, width, height).
std::map<std::string, Geometry> PanelControls(pid_t program)
{
    std::map<std::string, Geometry> controls;
    const std::string mark = "The answers panel shows ";
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
    {
        const size_t at = record.text.find(mark);
        if (record.processId != program || at == std::string::npos)
            continue;
        char name[64] = {};
        Geometry place;
        if (std::sscanf(record.text.c_str() + at + mark.size(), "%63s at %d,%d, %d by %d", name, &place.x, &place.y,
                        &place.width, &place.height) == 5)
        {
            if (std::string(name) == "BUTTON_T" || std::string(name) == "EDIT_ANSWER")
                controls.clear(); // a newer showing
            controls[name] = place;
        }
    }
    return controls;
}

// The value of a query on the vote model's database.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string Gradebook(const std::string& home, const std::string& query)
{
    return Trimmed(Output("sqlite3 -readonly '" + home + "/.yorel/yorel/vote/gradebook.db' \"" + query + "\""));
}

TEST_F(QuickVoteProgram, APollFromTheToolbarIsAQuestionOfTheSessionWithTheAnswerMarkedAfterTheStop)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    ::mkdir(QUICKVOTE_SCREENSHOTS, 0755);
    ::setenv("FAKE_VOTE_DEVICES", "reporting", 1);
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(installation, "dev_pollunit.so", FAKE_VOTE_DEVICES_PLUGIN));
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return BusRuns(); }, std::chrono::seconds(60)));
        ProcessPeer vote((installation.Dir() + "/yorel-quickvote").c_str(), {});
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("^Quick Vote$")).empty(); }, kShows));
        const Geometry toolbar = GeometryOf(window);

        // A poll of the menu's first kind, true or false.
        const auto poll = [&](int downs, const char* shot) {
            const Found arrow = [&] {
                Found found;
                yoreltest::WaitFor([&] {
                    found = ArrowRightOf(window, START_POLLING_IMAGE, QUICKVOTE_SCREENSHOTS, shot);
                    return found.x >= 0;
                });
                return found;
            }();
            EXPECT_GE(arrow.x, 0) << "the toolbar's poll button shows no drop-down arrow";
            Geometry menu;
            yoreltest::WaitFor([&] {
                if (OpenMenu().width == 0)
                    ClickAt(arrow.x, arrow.y);
                return yoreltest::WaitFor([&] { return (menu = OpenMenu()).width > 0; }, std::chrono::seconds(5));
            });
            EXPECT_GT(menu.width, 0) << "no menu opens from the arrow";
            std::string keys = "xdotool sleep 0.3";
            for (int i = 0; i < downs; ++i)
                keys += " key Down sleep 0.1";
            return arrow.x >= 0 && menu.width > 0 && std::system((keys + " key Return").c_str()) == 0;
        };
        // The poll runs: the button shows its stop picture, which stops it.
        const auto stop = [&]() {
            Found at;
            EXPECT_TRUE(yoreltest::WaitFor([&] {
                const Geometry now = GeometryOf(window);
                if (!Screenshot(Shot("quickvote_program_polling")) ||
                    !Crop(Shot("quickvote_program_polling"), now, Shot("quickvote_program_polling_window")))
                    return false;
                at = FindPicture(Shot("quickvote_program_polling_window"), STOP_POLLING_IMAGE);
                at.x += now.x + 12;
                at.y += now.y + 12;
                return at.x >= now.x + 12;
            }, kShows)) << "the poll did not start";
            return at.x >= 0 && ClickAt(at.x, at.y);
        };
        const auto panel = [&]() {
            std::map<std::string, Geometry> controls;
            EXPECT_TRUE(yoreltest::WaitFor([&] {
                controls = PanelControls(vote.Pid());
                return !controls.empty() && GeometryOf(window).height > toolbar.height;
            }, kShows)) << "no panel unfolds";
            return controls;
        };
        const auto click = [&](const Geometry& control) {
            const Geometry now = GeometryOf(window);
            return ClickAt(now.x + control.x + control.width / 2, now.y + control.y + control.height / 2);
        };

        ASSERT_TRUE(poll(1, "quickvote_program_toolbar"));
        // The first poll asks which class is in the room: the anonymous one,
        // the list's only row.
        std::string classes;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(classes = VisibleWindow("^Which class is in the room")).empty(); },
                                       kShows))
            << "no class is asked for";
        const Geometry dialog = GeometryOf(classes);
        ASSERT_TRUE(ClickAt(dialog.x + dialog.width / 2, dialog.y + 59));
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(dialog.x + dialog.width / 2) + " " +
                               std::to_string(dialog.y + dialog.height / 2) + " sleep 0.3 key Return")
                                  .c_str()),
                  0);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Which class is in the room").empty(); }, kShows));
        ASSERT_TRUE(stop());
        std::map<std::string, Geometry> controls = panel();
        ASSERT_TRUE(Screenshot(Shot("quickvote_program_panel")));
        ASSERT_EQ(controls.count("BUTTON_T"), 1u);
        ASSERT_EQ(controls.count("BUTTON_F"), 1u);
        ASSERT_EQ(controls.count("BUTTON_CLOSE"), 1u);
        EXPECT_EQ(controls.size(), 3u);
        ASSERT_TRUE(click(controls["BUTTON_F"]));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return GeometryOf(window).height == toolbar.height; }, kShows))
            << "the panel stays";
        const std::string session = "(SELECT MAX(ID) FROM SESSION)";
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            return Gradebook(m_home, "SELECT Type, CorrectAnswer, Weight FROM QUESTION WHERE SessionID = " +
                                         session) == "1|2|1.0";
        }, std::chrono::seconds(30))) << Gradebook(m_home, "SELECT * FROM QUESTION");
        // The picture: a PNG of the 1366 x 768 screen, fitted into 1024 x 768.
        const std::string png = std::string(QUICKVOTE_SCREENSHOTS) + "/quickvote_program_question.png";
        Output("sqlite3 -readonly '" + m_home + "/.yorel/yorel/vote/gradebook.db' \"SELECT writefile('" + png +
               "', Image) FROM QUESTION WHERE SessionID = " + session + "\"");
        EXPECT_EQ(Trimmed(Output("python3 -c \"import struct; d = open('" + png +
                         "', 'rb').read(24); print(d[:8] == b'\\x89PNG\\r\\n\\x1a\\n', *struct.unpack('>II', d[16:24]))\"")),
                  "True 1024 576");

        // A numeric poll: a text that is no number is refused, a number kept.
        ASSERT_TRUE(poll(7, "quickvote_program_toolbar_numeric"));
        ASSERT_TRUE(stop());
        controls = panel();
        ASSERT_EQ(controls.count("EDIT_ANSWER"), 1u);
        ASSERT_TRUE(click(controls["EDIT_ANSWER"]));
        ASSERT_EQ(std::system("xdotool sleep 0.2 type --delay 50 12a"), 0);
        // The submit button takes the place of "no answer" while the box holds text.
        Geometry submit = controls["BUTTON_POLL_ANSWER"];
        ASSERT_TRUE(click(submit));
        // The warning box: a second window of the program's title.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return notebooktest::VisibleWindows("^Quick Vote$").size() == 2; },
                                       kShows))
            << "no warning shows";
        ASSERT_EQ(std::system("xdotool sleep 0.3 key Return"), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] { return notebooktest::VisibleWindows("^Quick Vote$").size() == 1; },
                                       kShows));
        EXPECT_EQ(vote.WaitExit(std::chrono::milliseconds(1)), -1) << "the program ended";
        ASSERT_TRUE(click(controls["EDIT_ANSWER"]));
        ASSERT_EQ(std::system("xdotool sleep 0.2 type --delay 50 12.5"), 0);
        ASSERT_TRUE(click(submit));
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            return Gradebook(m_home, "SELECT Answer FROM QUESTION_ANSWER WHERE QuestionID = (SELECT MAX(ID) FROM "
                                     "QUESTION)") == "12.5";
        }, std::chrono::seconds(30))) << Gradebook(m_home, "SELECT * FROM QUESTION_ANSWER");

        // "<CLOSE>" while a poll runs ends the program unasked.
        ASSERT_TRUE(poll(1, "quickvote_program_toolbar_again"));
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            const Geometry now = GeometryOf(window);
            return Screenshot(Shot("quickvote_program_polling")) &&
                   Crop(Shot("quickvote_program_polling"), now, Shot("quickvote_program_polling_window")) &&
                   FindPicture(Shot("quickvote_program_polling_window"), STOP_POLLING_IMAGE).x >= 0;
        }, kShows)) << "the poll did not start";
        ProcessPeer close((installation.Dir() + "/yorel-quickvote").c_str(), {"<CLOSE>"});
        EXPECT_EQ(close.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(vote.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_TRUE(notebooktest::VisibleWindows("^Quick Vote$").empty());
    }
    ::unsetenv("FAKE_VOTE_DEVICES");
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
