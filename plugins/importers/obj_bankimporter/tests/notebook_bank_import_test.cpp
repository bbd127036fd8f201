// The staged notebook on an X server of the test's own imports a
// question-bank package as a teacher does (File, Import, the package chosen
// in the dialog): its pages are appended, and the lesson saved and opened
// again keeps the questions.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "BankTestSupport.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::QuitWindow;
using notebooktest::VisibleWindow;
using notebooktest::WindowTitle;
using yoreltest::ProcessPeer;

using NotebookBankImportTest = notebooktest::NotebookHomeTest;

bool Screenshot(const std::string& file)
{
    return std::system(("import -window root " + file + " 2>/dev/null").c_str()) == 0;
}

// How often the text occurs in the lesson file's document and pages.
int Occurrences(const std::string& file, const std::string& text)
{
    const std::string document = Output("unzip -p '" + file + "' document.xml 'pages/*' 2>/dev/null");
    int count = 0;
    for (size_t at = document.find(text); at != std::string::npos; at = document.find(text, at + 1))
        ++count;
    return count;
}
using notebooktest::LessonPages;

// Save As (File menu) under the name, as a lesson, with at least `pages`.
bool SaveAs(const std::string& main, const std::string& file, int pages)
{
    if (notebooktest::OpenSaveAs(main).empty() || !notebooktest::EnterFileName(file))
        return false;
    const std::string name = file.substr(file.rfind('/') + 1);
    const bool saved = yoreltest::WaitFor(
        [&] { return LessonPages(file) >= pages && WindowTitle(main).find(name + " - ") == 0; },
        std::chrono::seconds(60));
    if (!saved)
    {
        Screenshot(std::string(BANK_SCREENSHOTS) + "/notebook-bank-save-failed.png");
        std::fprintf(stderr, "not saved as %s: %s, %d pages\n", file.c_str(), WindowTitle(main).c_str(),
                     LessonPages(file));
    }
    return saved;
}

using notebooktest::EndOnFailure;

TEST_F(NotebookBankImportTest, ImportedQuestionsArePolledPagesThatALessonKeeps)
{
    const std::string package = m_home + "/animals.zip", lesson = m_home + "/animals.ink",
                      again = m_home + "/again.ink";
    ASSERT_TRUE(banktest::ZipFolder(std::string(BANK_FIXTURES) + "/basic", package));
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    ::mkdir(BANK_SCREENSHOTS, 0755);
    yoreltest::AdoptedPrograms adopted;
    yoreltest::TestInstallation installation;
    {
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {});
        ASSERT_GT(notebook.Pid(), 0);
        EndOnFailure guard{notebook, adopted};
        std::string main;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(main = VisibleWindow("Untitled - ")).empty(); },
                                       std::chrono::seconds(90)));

        // Import appends the three question pages to the blank one.
        ASSERT_FALSE(notebooktest::OpenFileMenuItem(main, 130, "^Open$|^Import").empty());
        ASSERT_TRUE(notebooktest::EnterPathInDialog(package));
        const bool imported = yoreltest::WaitFor([&] { return !VisibleWindow("Untitled\\* - ").empty(); },
                                                 std::chrono::seconds(60));
        Screenshot(std::string(BANK_SCREENSHOTS) + "/notebook-bank-import.png");
        ASSERT_TRUE(imported) << WindowTitle(main);
        ASSERT_TRUE(SaveAs(main, lesson, 4));
        EXPECT_EQ(4, LessonPages(lesson));
        // Each question page's question on a media object without media.
        EXPECT_EQ(3, Occurrences(lesson, "K=\"YM_VOTE_QUESTION\""));
        EXPECT_EQ(3, Occurrences(lesson, "<QUESTION TYPE="));
        EXPECT_EQ(3, Occurrences(lesson, "<CLIP TYPE=\"yvq\"/>"));
        EXPECT_TRUE(QuitWindow(main));
        EXPECT_EQ(0, notebook.WaitExit(std::chrono::seconds(20)));
    }
    {
        // The lesson opened again, saved again: the questions are still there.
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        ASSERT_GT(notebook.Pid(), 0);
        EndOnFailure guard{notebook, adopted};
        std::string main;
        const bool opened = yoreltest::WaitFor([&] { return !(main = VisibleWindow("animals.ink - ")).empty(); },
                                               std::chrono::seconds(90));
        if (!opened)
            Screenshot(std::string(BANK_SCREENSHOTS) + "/notebook-bank-reopen-failed.png");
        ASSERT_TRUE(opened);
        ASSERT_TRUE(SaveAs(main, again, 4));
        EXPECT_EQ(4, LessonPages(again));
        EXPECT_EQ(3, Occurrences(again, "K=\"YM_VOTE_QUESTION\""));
        EXPECT_EQ(3, Occurrences(again, "<CLIP TYPE=\"yvq\"/>"));
        EXPECT_TRUE(QuitWindow(main));
        EXPECT_EQ(0, notebook.WaitExit(std::chrono::seconds(20)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
