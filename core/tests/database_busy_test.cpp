// Two processes writing one database file at once meet SQLite's file locks:
// each statement waits for the other's lock within the busy timeout.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "YDKPtr.h"
#include "YOSDatabaseManagerImpl.h"
#include "database_crypto_services.h"

namespace
{
// Forks two processes that insert into the same table of one SQLite file and checks that no
// statement fails and no row goes missing. The fixture creates the table and lets go of its
// connection before the test body runs, so none is carried across fork, which SQLite forbids. Each
// child opens its own connection in Write, follows the pattern picked by the Work parameter and
// hands its failure count back as its exit status. The parent waits for both children, then counts
// the rows of each writer over a fresh connection.
enum class Work
{
    SingleStatements,
    // BEGIN, then writes first: waits like a single statement.
    WriteFirstTransactions,
    // Reads before it writes, so it must begin immediately.
    ImmediateReadWriteTransactions,
};

constexpr int kStatements = 60;
constexpr int kTransactions = 25;
constexpr int kRowsPerTransaction = 3;

// A negative writer means the SQL has no parameter to bind; 0 and 1 are real writer ids. A failure
// to prepare, bind or run gives the same false, so callers count failures without telling them
// apart.
bool RunStatement(YOSDatabase* database, const wchar_t* sql, int32_t writer = -1)
{
    YDKPtr<YOSDatabaseQuery> query;
    if (!database->CreateQuery(sql, &query))
        return false;
    if (writer >= 0 && !query->BindInt(0, writer))
        return false;
    return query->Run();
}

// One writer's share of the work; answers the number of failed statements.
int Write(const std::wstring& path, int32_t writer, Work work)
{
    YDKPtr<YOSDatabaseManagerImpl> manager;
    manager.Attach(new YOSDatabaseManagerImpl());
    YDKPtr<YOSDatabase> database;
    // 1000 is more than either workload can count (60 statements or 25 transactions), so a writer
    // that never got going can't pass for a partial failure.
    if (!manager->CreateDatabase(L"SQLITE", &database) || !database->Open(path.c_str(), 0))
        return 1000;
    const wchar_t* insert = L"INSERT INTO responses (writer) VALUES (?)";
    int failures = 0;
    switch (work)
    {
    case Work::SingleStatements:
        // With no BEGIN around it, each INSERT is its own transaction, so the file lock is taken
        // and dropped for every row and the two writers can interleave.
        for (int i = 0; i < kStatements; ++i)
            failures += !RunStatement(database, insert, writer);
        break;
    case Work::WriteFirstTransactions:
    case Work::ImmediateReadWriteTransactions:
        for (int i = 0; i < kTransactions; ++i)
        {
            // A plain BEGIN takes no lock until the first statement. Were the SELECT to run after
            // it, both processes could hold read locks and want to write, and SQLite then refuses
            // one of them at once instead of waiting. BEGIN IMMEDIATE claims the write lock up
            // front, where the busy timeout applies.
            const bool immediate = work == Work::ImmediateReadWriteTransactions;
            if (!RunStatement(database, immediate ? L"BEGIN IMMEDIATE" : L"BEGIN"))
            {
                ++failures;
                // No transaction was opened, so there is nothing to roll back.
                continue;
            }
            bool ok = !immediate || RunStatement(database, L"SELECT COUNT(*) FROM responses");
            // The first failed INSERT ends the loop and also skips the COMMIT, so a transaction
            // adds all three rows or none.
            for (int row = 0; ok && row < kRowsPerTransaction; ++row)
                ok = RunStatement(database, insert, writer);
            ok = ok && RunStatement(database, L"COMMIT");
            if (!ok)
            {
                ++failures;
                // Ends the transaction so that the next BEGIN isn't nested in it. The result is
                // ignored because SQLite may already have rolled back by itself, and the failure
                // has been counted.
                RunStatement(database, L"ROLLBACK");
            }
        }
        break;
    }
    return failures;
}

class DatabaseBusyTest : public ::testing::TestWithParam<Work>
{
protected:
    void SetUp() override
    {
        const std::string home = std::getenv("HOME");
        // Each char becomes one wchar_t, which expects an ASCII path in HOME.
        m_path.assign(home.begin(), home.end());
        m_path += L"/shared.db";
        YDKPtr<YOSDatabaseManagerImpl> manager;
        manager.Attach(new YOSDatabaseManagerImpl());
        YDKPtr<YOSDatabase> database;
        ASSERT_TRUE(manager->CreateDatabase(L"SQLITE", &database));
        ASSERT_TRUE(database->Open(m_path.c_str(), 0));
        // There is no IF NOT EXISTS, so this fails if HOME still holds a shared.db with the table;
        // each parameter value needs a fresh file.
        ASSERT_TRUE(RunStatement(database, L"CREATE TABLE responses (id INTEGER PRIMARY KEY, writer INTEGER)"));
    }

    int64_t RowsOf(int32_t writer)
    {
        YDKPtr<YOSDatabaseManagerImpl> manager;
        manager.Attach(new YOSDatabaseManagerImpl());
        YDKPtr<YOSDatabase> database;
        YDKPtr<YOSDatabaseQuery> query;
        // Stays -1 if any step of the chain below fails, which can't equal an expected count.
        int64_t rows = -1;
        if (manager->CreateDatabase(L"SQLITE", &database) && database->Open(m_path.c_str(), 0) &&
            database->CreateQuery(L"SELECT COUNT(*) FROM responses WHERE writer = ?", &query) &&
            query->BindInt(0, writer) && query->Run())
            query->GetInt64(0, &rows);
        return rows;
    }

    // Set up before SetUp runs and copied into the children by fork, so Write can use the database
    // code without setting the services again.
    yoreltest::CoreTextServices m_services;
    std::wstring m_path;
};
} // namespace

TEST_P(DatabaseBusyTest, TwoProcessesWriteOneFileAtOnce)
{
    // Both writers wait on the pipe, so they start together.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t writers[2];
    for (int32_t w = 0; w < 2; ++w)
    {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0)
        {
            ::close(start[1]);
            char go = 0;
            // Nothing is ever written: read answers 0 at end of file, which comes once every copy
            // of the write end is closed. That is why the child closes its own copy first and the
            // parent closes its copy after the second fork. An exit status keeps only 8 bits, so
            // counts are capped at 100 (256 would look like 0), and 101 marks a failed start.
            const bool started = ::read(start[0], &go, 1) == 0;
            // _exit: the child must not run the test framework's exit handlers.
            ::_exit(started ? std::min(Write(m_path, w, GetParam()), 100) : 101);
        }
    }
    ::close(start[0]);
    ::close(start[1]);

    for (pid_t writer : writers)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // A child killed by a signal has no exit status to read, so this must hold before
        // WEXITSTATUS means anything.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed statements in one writer";
    }
    // Per writer: 60 single inserts, or 25 transactions of 3 rows, which is 75.
    const int64_t expected =
        GetParam() == Work::SingleStatements ? kStatements : kTransactions * kRowsPerTransaction;
    EXPECT_EQ(RowsOf(0), expected);
    EXPECT_EQ(RowsOf(1), expected);
}

INSTANTIATE_TEST_SUITE_P(Work, DatabaseBusyTest,
                         ::testing::Values(Work::SingleStatements, Work::WriteFirstTransactions,
                                           Work::ImmediateReadWriteTransactions),
                         [](const ::testing::TestParamInfo<Work>& info) {
                             // These names replace the index in the test name; gtest wants them
                             // unique and made of letters, digits and underscores.
                             switch (info.param)
                             {
                             case Work::SingleStatements:
                                 return "SingleStatements";
                             case Work::WriteFirstTransactions:
                                 return "WriteFirstTransactions";
                             default:
                                 return "ImmediateReadWriteTransactions";
                             }
                         });
