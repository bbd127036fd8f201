// The gradebook file as the sqlite3 shell sees it: a new file's schema,
// upgrades of version 1, 2 and 3 files made from checked-in SQL, a failing
// upgrade, two programs upgrading one file, and the transaction helper.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "LogRingReader.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YDKServices.h"
#include "YVMDatabaseImpl.h"

namespace
{
using yoreltest::Quoted;

// Splits the tool's result in two: the output is returned and the exit status goes to `*status`.
// That is written on every call, so `status` must not be null, and judging the status is left to
// the caller.
std::string RunCommand(const std::string& command, int* status)
{
    const yoreltest::ToolResult result = yoreltest::RunTool(command);
    *status = result.status;
    return result.output;
}

// Without YOREL_SOURCE_DIR the path is relative, so the fixtures are then found only when the
// tests run from the top of the source tree.
std::string DataDir()
{
    const char* source = std::getenv("YOREL_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/plugins/crs_poll/tests/data";
}

// HOME is read again on every call and has to be set, since a std::string cannot be made from a
// null pointer.
std::string GradebookPath()
{
    return std::string(std::getenv("HOME")) + "/.yorel/yorel/vote/gradebook.db";
}

// Every table's columns, indexes and foreign keys. With `byName` the
// columns are listed by name, since an upgrade adds columns at the end.
const char* const kListing[] = {
    "SELECT m.name, p.cid, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk FROM sqlite_master m,"
    " pragma_table_info(m.name) p WHERE m.type='table' ORDER BY m.name, p.cid",
    "SELECT m.name, i.name, i.\"unique\", i.origin, i.partial FROM sqlite_master m, pragma_index_list(m.name) i"
    " WHERE m.type='table' ORDER BY m.name, i.name",
    "SELECT i.tbl_name, i.name, c.seqno, c.name FROM sqlite_master i, pragma_index_info(i.name) c"
    " WHERE i.type='index' ORDER BY i.name, c.seqno",
    "SELECT m.name, f.id, f.seq, f.\"table\", f.\"from\", f.\"to\", f.on_update, f.on_delete FROM sqlite_master m,"
    " pragma_foreign_key_list(m.name) f WHERE m.type='table' ORDER BY m.name, f.id, f.seq",
};

// Each test gets its own core with the services bound to it, and holds at most one open database.
// The static helpers never use that database: they reach the same file through separate sqlite3
// processes, so they see only what has been committed to disk.
class Gradebook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_core.reset(new yoreltest::TestCore());
        // The root belongs to the core made just before, so the order matters. If binding fails,
        // the assertion keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of their making: the database goes while the
        // services are still bound, and the services go while their core still exists.
        Close();
        YDKReleaseCoreServices();
        m_core.reset();
    }

    bool Open()
    {
        // Closing first means that a second call opens the file anew instead of leaking the
        // earlier object. After a failed open the object stays in m_database, so a test can still
        // call it, and the next Close releases it.
        Close();
        m_database = new YVMDatabaseImpl();
        return m_database->Open();
    }
    void Close()
    {
        // Clearing the pointer after the release makes a repeated Close harmless. Tests close by
        // hand before they look at the file, and Open and TearDown then close once more.
        if (m_database != nullptr)
            m_database->Release();
        m_database = nullptr;
    }

    // Makes the gradebook from a fixture's SQL with the sqlite3 shell.
    static void MakeFrom(const std::string& fixture)
    {
        const std::string home = std::getenv("HOME");
        ::mkdir((home + "/.yorel").c_str(), 0755);
        ::mkdir((home + "/.yorel/yorel").c_str(), 0755);
        ::mkdir((home + "/.yorel/yorel/vote").c_str(), 0755);
        // A file left at this path would keep its tables, and the fixture's statements would then
        // run against them instead of an empty database.
        std::remove(GradebookPath().c_str());
        int status = -1;
        // The shell changes into the data folder because fixtures are named without a path. With
        // -bail the first failing statement ends the run with a nonzero status, and 2>&1 puts its
        // message into the text that the assertion prints.
        const std::string output = RunCommand("cd " + Quoted(DataDir()) + " && " + CRS_POLL_SQLITE3_SHELL + " -batch -bail " +
                                       Quoted(GradebookPath()) + " < " + Quoted(fixture) + " 2>&1",
                                       &status);
        ASSERT_EQ(status, 0) << output;
    }

    static std::string Shell(const std::string& sql)
    {
        int status = -1;
        const std::string output =
            RunCommand(std::string(CRS_POLL_SQLITE3_SHELL) + " -batch " + Quoted(GradebookPath()) + " " + Quoted(sql), &status);
        EXPECT_EQ(status, 0) << sql;
        return output;
    }

    // Runs the four queries of kListing and ends each result with a "--" line, so that a row
    // cannot pass from one section to the next unnoticed. For `byName` only the column query is
    // swapped. The replacement also leaves out cid, because a column added by an upgrade has a
    // different position than in a new file.
    static std::string Listing(bool byName)
    {
        std::string text;
        for (const char* sql : kListing)
        {
            std::string query = sql;
            if (byName && query.find("pragma_table_info") != std::string::npos)
                query = "SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk FROM sqlite_master m,"
                        " pragma_table_info(m.name) p WHERE m.type='table' ORDER BY m.name, p.name";
            text += Shell(query) + "--\n";
        }
        return text;
    }

    static std::string Golden(const std::string& name)
    {
        // Read as binary so that line ends are compared as they are. A missing file gives an empty
        // string, which then fails the comparison with a real listing.
        std::ifstream in(DataDir() + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Kept beside the build for a look at a mismatch.
    static std::string Kept(const std::string& name, const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the caller compares. The text is handed back unchanged, which lets the call stand
        // inside an EXPECT_EQ.
        std::ofstream(std::string(CRS_POLL_TEST_OUTPUT) + "/" + name, std::ios::binary) << text;
        return text;
    }

    // The listing of a new file, columns by name.
    std::string NewFileListing()
    {
        // With the path empty, Open has to create the file rather than upgrade one.
        std::remove(GradebookPath().c_str());
        EXPECT_TRUE(Open());
        Close();
        const std::string listing = Listing(true);
        std::remove(GradebookPath().c_str());
        return listing;
    }

    // Upgrades the fixture's file in one open; its tables then list as a
    // new file's do.
    void UpgradeFrom(const std::string& fixture)
    {
        // This has to come before MakeFrom: it makes and deletes a gradebook at the same path the
        // fixture will use.
        const std::string expected = NewFileListing();
        MakeFrom(fixture);
        ASSERT_TRUE(Open());
        Close();
        EXPECT_EQ(Kept(fixture + "-schema.txt", Listing(true)), expected);
        EXPECT_EQ(Shell("SELECT Version, typeof(Version) FROM SystemInfo"), "4.0|text\n");
        // foreign_key_check gives one row for each reference that points nowhere, so no output
        // means that every key still has its target.
        EXPECT_EQ(Shell("PRAGMA foreign_key_check"), "");
        EXPECT_EQ(Shell("PRAGMA integrity_check"), "ok\n");
    }

    // The dump without the statements that create what the file lacked:
    // opening an older file adds its missing tables and indexes first.
    static std::string DumpWithout(const std::string& before)
    {
        std::istringstream lines(Shell(".dump"));
        std::string kept;
        std::string line;
        while (std::getline(lines, line))
        {
            // A line goes only if it starts with "CREATE " and is not found in `before`.
            // Everything else stays, so a changed version, a converted score or an added row still
            // makes the result differ from the earlier dump.
            if (line.rfind("CREATE ", 0) != 0 || before.find(line) != std::string::npos)
                kept += line + "\n";
        }
        return kept;
    }

    static std::vector<std::string> Logged(const std::string& function)
    {
        return yoreltest::TextsFrom(yoreltest::ReadLogRing(), function);
    }

    // Owns the core, while m_database below is a plain pointer holding one reference that Close
    // has to give back.
    std::unique_ptr<yoreltest::TestCore> m_core;
    YVMDatabaseImpl* m_database = nullptr;
};
} // namespace

TEST_F(Gradebook, ANewFileHasTheWholeSchemaAndTheVersionAsText)
{
    ASSERT_TRUE(Open());
    Close();
    // Compared in column order with the positions included, which is stricter than the by-name
    // listing used for upgraded files.
    EXPECT_EQ(Kept("new-schema.txt", Listing(false)), Golden("new-schema.txt"));
    // sqlite_sequence is left out of the count because SQLite makes that table itself when a table
    // uses AUTOINCREMENT.
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name != 'sqlite_sequence'"), "11\n");
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'IDX_%'"), "2\n");
    EXPECT_EQ(Shell("PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(Shell("SELECT ID, Version, typeof(Version) FROM SystemInfo"), "1|4.0|text\n");
    // SQLite fixes a file's encoding when the database is first written, so a new file is the
    // place to check it.
    EXPECT_EQ(Shell("PRAGMA encoding"), "UTF-16le\n");

    // Opening again changes nothing, the version row's date included.
    const std::string before = Shell(".dump");
    ASSERT_TRUE(Open());
    Close();
    EXPECT_EQ(Shell(".dump"), before);
}

TEST_F(Gradebook, AVersionOneFileReachesTheCurrentVersionWithEveryRow)
{
    UpgradeFrom("v1.sql");
    // The answers survived the rebuild of QUESTION, and their key still
    // points at it: a new answer inserts, and a deleted question takes its
    // answers along.
    EXPECT_EQ(Shell("SELECT ID, QuestionID, Answer FROM QUESTION_ANSWER ORDER BY ID"),
                    "1|1|A\n2|1|B\n3|2|yes\n4|3|forty\n");
    EXPECT_EQ(Shell("PRAGMA foreign_keys=ON; INSERT INTO QUESTION_ANSWER VALUES (5, 2, 'no', 1);"
                    " SELECT COUNT(*) FROM QUESTION_ANSWER"),
              "5\n");
    // Works on the five rows left by the insert above. Answer 4 belongs to question 3 and goes
    // with it, which leaves four, and the later checks of QUESTION likewise find only questions 1
    // and 2.
    EXPECT_EQ(Shell("PRAGMA foreign_keys=ON; DELETE FROM QUESTION WHERE ID=3; SELECT COUNT(*) FROM QUESTION_ANSWER"),
              "4\n");
    // The underscore in LIKE stands for exactly one character, so QUESTION itself does not match.
    // Any helper table of the rebuild with a name of this form would show up here.
    EXPECT_EQ(Shell("SELECT name FROM sqlite_master WHERE name LIKE 'QUESTION_%' ORDER BY name"),
              "QUESTION_ANSWER\nQUESTION_RESPONSE\n");
    // 50 % of the weights 2 and 3 of the questions with a key is 2.5 points.
    EXPECT_EQ(Shell("SELECT Score FROM SESSION_STUDENT_SCORE"), "2.5\n");
    // Present: scored by the key; absent: NULL; a key of 0 becomes NULL.
    EXPECT_EQ(Shell("SELECT QuestionID, StudentID, quote(Score) FROM QUESTION_RESPONSE ORDER BY 1, 2"),
              "1|1|2.0\n1|2|NULL\n2|1|3.0\n");
    EXPECT_EQ(Shell("SELECT ID, quote(CorrectAnswer) FROM QUESTION ORDER BY ID"), "1|1\n2|2\n");
    EXPECT_EQ(Shell("SELECT ClassID, StudentID, quote(HandsetID) FROM CLASS_STUDENT ORDER BY 2"), "1|1|7\n1|2|NULL\n");
}

TEST_F(Gradebook, AVersionTwoFileGetsAccessCodesAndScores)
{
    UpgradeFrom("v2.sql");
    // quote() prints a missing value as NULL, where the plain output would be blank and look like
    // an empty text.
    EXPECT_EQ(Shell("SELECT ID, Name, Hidden, quote(Password) FROM CLASS"), "1|History|1|NULL\n");
    EXPECT_EQ(Shell("SELECT Points FROM SESSION"), "12.0\n");
}

TEST_F(Gradebook, AVersionThreeFileScoresOnlyAttendedResponsesAndExactMultipleAnswers)
{
    UpgradeFrom("v3.sql");
    struct Case
    {
        const char* what;
        int question;
        int student;
        const char* score;
    };
    // NULL means not scored and 0.0 means scored as wrong. The key of question 2 is 5, and a
    // multiple answer has to equal it whole: overlapping it or ticking everything earns 0.0, not a
    // part of the 4 points. Question 3 keeps its key of 1, yet its text response stays unscored.
    const Case cases[] = {
        {"present, right", 1, 1, "2.0"},
        {"tardy, wrong", 1, 2, "0.0"},
        {"absent", 1, 3, "NULL"},
        {"no attendance taken", 1, 4, "NULL"},
        {"multiple answer equal to the key", 2, 1, "4.0"},
        {"multiple answer overlapping the key", 2, 2, "0.0"},
        {"multiple answer, absent", 2, 3, "NULL"},
        {"multiple answer outside the key", 2, 5, "0.0"},
        {"multiple answer ticking everything", 2, 6, "0.0"},
        {"text question with a mask", 3, 1, "NULL"},
        {"key of 0", 4, 1, "NULL"},
    };
    // A response lost in the upgrade fails here as well: the query would then print nothing, which
    // is not "NULL\n".
    for (const Case& c : cases)
        EXPECT_EQ(Shell("SELECT quote(Score) FROM QUESTION_RESPONSE WHERE QuestionID=" + std::to_string(c.question) +
                        " AND StudentID=" + std::to_string(c.student)),
                  std::string(c.score) + "\n")
            << c.what;
    // The typed answer of the text response stays with its response.
    EXPECT_EQ(Shell("SELECT QuestionID, StudentID, Answer FROM RESPONSE_ANSWER"), "3|1|mitochondria\n");
    EXPECT_EQ(Shell("SELECT ID, quote(CorrectAnswer) FROM QUESTION ORDER BY ID"), "1|1\n2|5\n3|1\n4|NULL\n");
    // The leading zeros show that the code is kept as text, since a number would come back as
    // 123456.
    EXPECT_EQ(Shell("SELECT Password FROM CLASS"), "00123456\n");
}

TEST_F(Gradebook, AFailingUpgradeLeavesTheFileAsItWas)
{
    MakeFrom("v3_no_attendance.sql");
    const std::string before = Shell(".dump");
    EXPECT_FALSE(Open());
    EXPECT_EQ(DumpWithout(before), before);
    EXPECT_EQ(Shell("SELECT Version FROM SystemInfo"), "3.0\n");
    // Question 4 still has its key of 0. A finished upgrade turns that into NULL, so this shows
    // that the step was undone and not just the version left unchanged.
    EXPECT_EQ(Shell("SELECT ID, CorrectAnswer FROM QUESTION ORDER BY ID"), "1|1\n2|5\n3|1\n4|0\n");
    // The scoring table went with the rolled-back transaction.
    EXPECT_FALSE(m_database->Execute(L"SELECT * FROM TEMP_FOR_SCORING"));
    const std::vector<std::string> lines = Logged("MigrateDatabaseV3ToV4");
    // The whole list is compared, so an extra line fails too. The END line has to appear on the
    // failing path as well.
    EXPECT_EQ(lines, (std::vector<std::string>{"MigrateDatabaseV3ToV4 BEGIN", "Database migration from v3 to v4 FAILED!",
                                               "MigrateDatabaseV3ToV4 END"}));
}

TEST_F(Gradebook, AnUnknownVersionIsLeftAlone)
{
    MakeFrom("v3.sql");
    // The rest of the file is a real version 3 gradebook, so an upgrade that ignored the version
    // would have work to do and would show in the dump or in the Score column below.
    Shell("UPDATE SystemInfo SET Version='9.9'");
    const std::string before = Shell(".dump");
    ASSERT_TRUE(Open());
    Close();
    EXPECT_EQ(DumpWithout(before), before);
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM pragma_table_info('QUESTION_RESPONSE') WHERE name='Score'"), "0\n");
}

TEST_F(Gradebook, TwoProgramsUpgradingOneFileBothOpenIt)
{
    MakeFrom("v1.sql");
    yoreltest::ProcessPeer first(GRADEBOOK_OPEN_PEER, {});
    yoreltest::ProcessPeer second(GRADEBOOK_OPEN_PEER, {});
    // Both programs have to be waiting before either is told to go. Otherwise the first could
    // finish its upgrade while the second is still starting, and the two would not compete for the
    // file.
    ASSERT_FALSE(first.WaitLine("ready").empty());
    ASSERT_FALSE(second.WaitLine("ready").empty());
    first.Command("go");
    second.Command("go");
    // The program that comes second must find a finished version 4.0 and open it, neither failing
    // on the other's lock nor upgrading again.
    EXPECT_EQ(first.WaitLine("opened"), "opened 4.0");
    EXPECT_EQ(second.WaitLine("opened"), "opened 4.0");
    EXPECT_EQ(first.WaitExit(), 0);
    EXPECT_EQ(second.WaitExit(), 0);
    // Done once: the answers and the converted score are there once.
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM QUESTION_ANSWER"), "4\n");
    EXPECT_EQ(Shell("SELECT Score FROM SESSION_STUDENT_SCORE"), "2.5\n");
    EXPECT_EQ(Shell("PRAGMA foreign_key_check"), "");
}

TEST_F(Gradebook, WithoutItsFolderTheFileIsNotOpened)
{
    // "yorel" cannot be made where a plain file has its name.
    const std::string home = std::getenv("HOME");
    ::mkdir((home + "/.yorel").c_str(), 0755);
    std::ofstream(home + "/.yorel/yorel") << "in the way";
    EXPECT_FALSE(Open());
}

TEST_F(Gradebook, ATransactionCommitsItsLevelsOrNothing)
{
    ASSERT_TRUE(Open());
    std::vector<std::string> announced;
    // The callback runs after this lambda has returned, so it takes `what` by value. `announced`
    // is taken by reference and therefore has to outlive every transaction below.
    auto announce = [&](const char* what) { m_database->AfterCommit([&announced, what] { announced.push_back(what); }); };
    {
        YVMTransaction outer(m_database);
        ASSERT_TRUE(outer.IsOpen());
        ASSERT_TRUE(m_database->Execute(L"INSERT INTO CLASS (Name, Hidden) VALUES ('never', 0)"));
        announce("never");
        // Leaves without a commit: nothing is written or announced.
    }
    EXPECT_TRUE(announced.empty());
    // The shell reads through another connection, so it would not see rows that were merely
    // pending. Zero means that nothing reached the file.
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM CLASS"), "0\n");

    {
        YVMTransaction outer(m_database);
        ASSERT_TRUE(m_database->Execute(L"INSERT INTO CLASS (Name, Hidden) VALUES ('outer', 0)"));
        announce("outer");
        {
            // A level that ends without Commit takes back its own row and its own announcement
            // only. The outer level stays usable, and the next one opens inside it.
            YVMTransaction failed(m_database);
            ASSERT_TRUE(failed.IsOpen());
            ASSERT_TRUE(m_database->Execute(L"INSERT INTO CLASS (Name, Hidden) VALUES ('failed', 0)"));
            announce("failed");
        }
        {
            YVMTransaction inner(m_database);
            ASSERT_TRUE(m_database->Execute(L"INSERT INTO CLASS (Name, Hidden) VALUES ('inner', 0)"));
            announce("inner");
            // The inner commit succeeds but is not final: its row and its announcement wait for
            // the outer commit.
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_TRUE(announced.empty()) << "announced before the outermost commit";
        EXPECT_TRUE(outer.Commit());
    }
    // Announcements come in the order they were registered, outer before inner, although the inner
    // level committed first.
    EXPECT_EQ(announced, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_FALSE(m_database->InTransaction());
    EXPECT_EQ(Shell("SELECT Name FROM CLASS ORDER BY ID"), "outer\ninner\n");
}
