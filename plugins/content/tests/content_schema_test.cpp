// The repository file as other tools see it, its creation, the version it
// must carry to be written, and transactions, also between two programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ContentTestSupport.h"
#include "LogRingReader.h"
#include "ProcessPeer.h"

using contenttest::Quoted;
using contenttest::RunTool;
using contenttest::SourceFile;

namespace
{
class ContentSchema : public contenttest::ContentDatabaseTest
{
protected:
    std::string Shell(const std::string& sql) const
    {
        const contenttest::ToolResult result =
            RunTool(std::string(CONTENT_SQLITE3_SHELL) + " -batch -readonly " + Quoted(m_path) + " " + Quoted(sql));
        EXPECT_EQ(result.status, 0) << sql;
        return result.output;
    }
    std::string Python(const std::string& command) const
    {
        const contenttest::ToolResult result =
            RunTool(std::string(CONTENT_PYTHON3) + " " + Quoted(SourceFile("content_db_probe.py")) + " " + command +
                    " " + Quoted(m_path));
        EXPECT_EQ(result.status, 0) << command;
        return result.output;
    }
    // Keeps what the tool printed beside the build for a look at a mismatch.
    static std::string Kept(const std::string& name, const std::string& text)
    {
        std::ofstream(std::string(CONTENT_TEST_OUTPUT) + "/" + name, std::ios::binary) << text;
        return text;
    }
    static std::string Golden(const std::string& name)
    {
        std::ifstream in(SourceFile("data/" + name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Every row of every table, as the shell dumps them.
    std::string Dump() const { return Shell(".dump"); }
    static std::vector<std::string> LoggedBy(const std::string& function)
    {
        return yoreltest::TextsFrom(yoreltest::ReadLogRing(), function);
    }
};

class ContentTransactions : public ContentSchema
{
protected:
    // Two importer programs of one transaction form: both stand at the
    // line `ready`, then go together. Their exit statuses, and the
    // milliseconds each reports from BEGIN to COMMIT.
    struct Outcome
    {
        int status[2];
        std::string done[2];
    };
    Outcome ImportTogether(const char* form, const char* ready, const char* facts = "1000")
    {
        Outcome outcome = {{-1, -1}, {}};
        yoreltest::ProcessPeer first(CONTENT_IMPORT_PEER, {m_path, "First", facts, form});
        yoreltest::ProcessPeer second(CONTENT_IMPORT_PEER, {m_path, "Second", facts, form});
        yoreltest::ProcessPeer* importers[2] = {&first, &second};
        for (yoreltest::ProcessPeer* importer : importers)
            EXPECT_EQ(importer->WaitLine(ready), ready);
        for (yoreltest::ProcessPeer* importer : importers)
            importer->Command("go");
        for (int i = 0; i < 2; ++i)
        {
            outcome.status[i] = importers[i]->WaitExit(std::chrono::seconds(120));
            outcome.done[i] = importers[i]->WaitLine("done", 0, {}) + importers[i]->WaitLine("failed", 0, {});
        }
        return outcome;
    }
};
} // namespace

TEST_F(ContentSchema, CreationGivesTheSchemaOtherToolsRead)
{
    ASSERT_TRUE(m_database->CreateDatabase());
    const std::string golden = Golden("schema.txt");
    EXPECT_FALSE(golden.empty());
    EXPECT_EQ(Kept("schema-actual.txt", Shell("SELECT sql FROM sqlite_master")), golden);
    EXPECT_EQ(Python("master"), golden);
    EXPECT_EQ(Shell("SELECT type, COUNT(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' GROUP BY type"),
              "table|24\nview|7\n");
    // The check clause and the first foreign key of facts stand without a
    // comma between them, as in the files in use.
    EXPECT_NE(golden.find("CHECK ( AgeMax >= AgeMin )\tFOREIGN KEY (IDAttribute)"), std::string::npos);

    EXPECT_EQ(Kept("asset_types-actual.txt", Shell("SELECT * FROM ViewAssetTypes")), Golden("asset_types.txt"));
    EXPECT_EQ(Shell("SELECT COUNT(*), COUNT(NamePrimary), COUNT(NameSecondary), COUNT(NameTertiary) FROM "
                    "ViewAssetTypes"),
              "33|32|29|22\n");
    EXPECT_EQ(Shell("PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(Shell("PRAGMA foreign_key_check"), "");
    EXPECT_EQ(Shell("SELECT ID, Version, typeof(Version) FROM SystemInfo"), "1|1.0|text\n");
    EXPECT_EQ(Shell("SELECT * FROM AssetGroup"), "0||root|0|\n");
}

TEST_F(ContentSchema, CreatingAgainChangesNoRowAndLeavesTheFileClosed)
{
    ASSERT_TRUE(m_database->CreateDatabase());
    EXPECT_EQ(Python("exclusive"), "exclusive\n");
    ASSERT_TRUE(File().Change("UPDATE SystemInfo SET Date = '2001-02-03 04:05:06'"));
    const std::string before = Dump();

    ASSERT_TRUE(m_database->CreateDatabase());
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(File().Value("SELECT Date FROM SystemInfo"), "2001-02-03 04:05:06");
    // The object still lives, and another connection takes the file whole.
    EXPECT_EQ(Python("exclusive"), "exclusive\n");
}

TEST_F(ContentSchema, AFailingStepLeavesNoHalfCreatedSchema)
{
    // An index may not share a table's name: creating Asset fails late.
    ASSERT_TRUE(File().Change("CREATE TABLE Other (Name TEXT); CREATE INDEX Asset ON Other (Name)"));
    EXPECT_FALSE(m_database->CreateDatabase());
    EXPECT_EQ(Shell("SELECT name FROM sqlite_master ORDER BY name"), "Asset\nOther\n");
    EXPECT_EQ(Python("exclusive"), "exclusive\n");
}

TEST_F(ContentSchema, AFileOfAnotherVersionIsNotWritten)
{
    // Creation does not touch a newer file.
    ASSERT_TRUE(File().Change("CREATE TABLE SystemInfo (ID INTEGER PRIMARY KEY, Version VARCHAR(20), Date TEXT); "
                              "INSERT INTO SystemInfo VALUES (1, '2.0', '2030-01-01')"));
    EXPECT_FALSE(m_database->CreateDatabase());
    EXPECT_EQ(Shell("SELECT name FROM sqlite_master"), "SystemInfo\n");
    std::vector<std::string> logged = LoggedBy("CreateDatabase");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "Unsupported content database version 2.0");
}

TEST_F(ContentSchema, WritesAreRefusedOnAFileOfAnotherVersion)
{
    CreateAndOpen();
    ASSERT_TRUE(File().Change("UPDATE SystemInfo SET Version = '1.5'"));
    contenttest::TestPack pack = contenttest::PacksAB().front();
    EXPECT_EQ(Write(pack), "AddContentPack");
    YICSubjectRecord subject;
    subject.Name = L"Animals";
    EXPECT_FALSE(m_database->AddSubject(subject));
    EXPECT_FALSE(m_database->DeleteContentPack(YICPackRecord()));
    const std::vector<std::string> logged = LoggedBy("_IsWritable");
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged.back(), "Unsupported content database version 1.5");
    EXPECT_EQ(File().Count("Subject") + File().Count("ContentPack"), 0);
    // Reading goes on.
    YDKPtr<YOSList> subjects;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&subjects));
    EXPECT_TRUE(m_database->GetSubjects(subjects));

    // Back at the version this layer writes, after the next open.
    ASSERT_TRUE(File().Change("UPDATE SystemInfo SET Version = '1.0'"));
    ASSERT_TRUE(m_database->Close());
    ASSERT_TRUE(m_database->Open());
    EXPECT_EQ(Write(pack), "");
}

TEST_F(ContentTransactions, TransactionsDoNotNestAndNeedABeginning)
{
    CreateAndOpen();
    EXPECT_FALSE(m_database->CommitTransaction());
    EXPECT_FALSE(m_database->RollbackTransaction());
    ASSERT_TRUE(m_database->BeginTransaction());
    EXPECT_FALSE(m_database->BeginTransaction());
    YICSubjectRecord subject;
    subject.Name = L"Animals";
    ASSERT_TRUE(m_database->AddSubject(subject));
    ASSERT_TRUE(m_database->RollbackTransaction());
    EXPECT_FALSE(m_database->RollbackTransaction());
    EXPECT_EQ(File().Count("Subject"), 0);

    ASSERT_TRUE(m_database->BeginTransaction());
    ASSERT_TRUE(m_database->AddSubject(subject));
    ASSERT_TRUE(m_database->CommitTransaction());
    EXPECT_EQ(File().Count("Subject"), 1);
}

TEST_F(ContentTransactions, StatementsArePreparedAgainForEachOpening)
{
    YDKPtr<YOSList> subjects;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&subjects));
    // No database object before the first opening.
    EXPECT_FALSE(m_database->GetSubjects(subjects));
    EXPECT_FALSE(m_database->Close());

    CreateAndOpen();
    ASSERT_EQ(Write(contenttest::PacksAB().front()), "");
    ASSERT_TRUE(m_database->GetSubjects(subjects));
    EXPECT_EQ(subjects->GetCount(), 1u);
    ASSERT_TRUE(m_database->Close());
    EXPECT_FALSE(m_database->GetSubjects(subjects));

    // Another program changes the file while it is closed.
    ASSERT_TRUE(File().Change("UPDATE Subject SET Name = 'Beasts'"));
    ASSERT_TRUE(m_database->Open());
    subjects->RemoveAll();
    ASSERT_TRUE(m_database->GetSubjects(subjects));
    YOSInterface* first = nullptr;
    ASSERT_TRUE(subjects->GetHead(&first));
    EXPECT_STREQ(static_cast<YOSString*>(first)->GetBuffer(), L"Beasts");

    // Opening again without closing gives up the old connection too: a
    // statement left on it would write outside the new transaction, after
    // waiting for that transaction's lock.
    YICSubjectRecord subject;
    subject.Name = L"Plants";
    subject.IDMinor = 2;
    ASSERT_TRUE(m_database->AddSubject(subject));
    ASSERT_TRUE(m_database->Open());
    ASSERT_TRUE(m_database->BeginTransaction());
    subject.Name = L"Stones";
    subject.IDMinor = 3;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_database->AddSubject(subject));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(YOS_DATABASE_BUSY_TIMEOUT_MS / 2));
    ASSERT_TRUE(m_database->RollbackTransaction());
    EXPECT_EQ(File().Rows("SELECT Name FROM Subject ORDER BY Name"), (std::vector<std::string>{"Beasts", "Plants"}));
}

TEST_F(ContentTransactions, TwoImportersAtOnceRunOneAfterTheOther)
{
    // On a busy machine the first import may itself outlast the busy
    // timeout; the second then rightly gives up waiting, and the pair runs
    // again on a new file. A few hundred facts keep each import short.
    Outcome outcome;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        std::remove(m_path.c_str());
        ASSERT_TRUE(m_database->CreateDatabase());
        outcome = ImportTogether("immediate", "opened", "300");
        bool outlasted = false;
        for (int i = 0; i < 2; ++i)
            if (outcome.done[i].rfind("done ", 0) == 0 && outcome.done[1 - i] == "failed BeginTransaction")
                outlasted = std::stoll(outcome.done[i].substr(5)) >= YOS_DATABASE_BUSY_TIMEOUT_MS;
        if (!outlasted)
            break;
    }
    EXPECT_EQ(outcome.status[0], 0) << outcome.done[0];
    EXPECT_EQ(outcome.status[1], 0) << outcome.done[1];
    // One waited for the other within the busy timeout.
    std::cout << "importers: " << outcome.done[0] << " ms, " << outcome.done[1] << " ms" << std::endl;

    EXPECT_EQ(File().Rows("SELECT Name FROM ContentPack ORDER BY Name"), (std::vector<std::string>{"First", "Second"}));
    // The same facts: one row each, mapped by both packs.
    EXPECT_EQ(File().Count("Fact"), 300);
    EXPECT_EQ(File().Count("FactPackMap"), 600);
    EXPECT_EQ(File().Count("FactPackMap", "IDPack = (SELECT ID FROM ContentPack WHERE Name = 'Second')"), 300);
}

TEST_F(ContentTransactions, DeferredImportersThatReadFirstFailOneOfThem)
{
    // What BEGIN IMMEDIATE avoids: both hold a read lock, neither can wait
    // for the other's write lock, and SQLite fails one of them at once.
    ASSERT_TRUE(m_database->CreateDatabase());
    const Outcome outcome = ImportTogether("deferred", "read");
    EXPECT_EQ((outcome.status[0] == 0) + (outcome.status[1] == 0), 1) << outcome.done[0] << "; " << outcome.done[1];
    EXPECT_EQ((outcome.status[0] == 1) + (outcome.status[1] == 1), 1) << outcome.done[0] << "; " << outcome.done[1];
    EXPECT_EQ(File().Count("ContentPack"), 1);
    EXPECT_EQ(File().Count("FactPackMap"), 1000);
}
