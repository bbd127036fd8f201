// Storing one poll of a 40-student class (40 response rows) through the
// database service, in one transaction and as 40 single statements, against
// the same transaction written directly with SQLite's C interface. Every
// connection syncs fully, so the figures include the disk's flushes.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "YDKPtr.h"
#include "YOSDatabaseManagerImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

namespace
{
constexpr int kStudents = 40;

const wchar_t* const kCreateResponses =
    L"CREATE TABLE IF NOT EXISTS [QUESTION_RESPONSE] ([QuestionID] INTEGER NOT NULL, [StudentID] INTEGER NOT "
    L"NULL, [Response] INTEGER NOT NULL, [ResponseTime] INTEGER NOT NULL, [Score] REAL, PRIMARY KEY "
    L"([QuestionID], [StudentID]))";
const wchar_t* const kInsertResponse =
    L"INSERT INTO [QUESTION_RESPONSE] ([QuestionID], [StudentID], [Response], [ResponseTime], [Score]) "
    L"VALUES (?, ?, ?, ?, ?)";

// A folder on the disk (not a memory file system) for one benchmark's file.
class BenchDatabaseFolder
{
public:
    BenchDatabaseFolder()
    {
        char folder[] = "/var/tmp/yorel-bench-db-XXXXXX";
        if (::mkdtemp(folder) != nullptr)
            m_folder = folder;
    }
    ~BenchDatabaseFolder()
    {
        for (const char* suffix : {"", "-journal"})
            ::unlink((File() + suffix).c_str());
        ::rmdir(m_folder.c_str());
    }
    std::string File() const { return m_folder + "/gradebook.db"; }

private:
    std::string m_folder;
};

// The core services the database service converts text with.
class BenchDatabaseServices
{
public:
    BenchDatabaseServices()
    {
        g_pYOSSystem.Set(new YOSSystemImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
        m_manager.Attach(new YOSDatabaseManagerImpl());
    }
    ~BenchDatabaseServices()
    {
        m_manager = nullptr;
        g_pYOSObjectFactory.Clear();
        g_pYOSSystem.Clear();
    }

    // A new file with the response table and the prepared insert.
    bool OpenResponses(const std::string& file, YDKPtr<YOSDatabase>& database, YDKPtr<YOSDatabaseQuery>& insert)
    {
        const std::wstring path(file.begin(), file.end());
        YDKPtr<YOSDatabaseQuery> create;
        return m_manager->CreateDatabase(L"SQLITE", &database) && database->Open(path.c_str(), 0) &&
               database->CreateQuery(kCreateResponses, &create) && create->Run() &&
               database->CreateQuery(kInsertResponse, &insert);
    }

private:
    YDKPtr<YOSDatabaseManagerImpl> m_manager;
};

bool BenchRun(YOSDatabase* database, const wchar_t* sql)
{
    YDKPtr<YOSDatabaseQuery> query;
    return database->CreateQuery(sql, &query) && query->Run();
}

// Stores one question's 40 responses with the prepared insert.
bool BenchStorePoll(YOSDatabaseQuery* insert, int32_t question)
{
    bool ok = true;
    for (int32_t student = 1; student <= kStudents; ++student)
    {
        ok = ok && insert->Reset() && insert->BindInt(0, question) && insert->BindInt(1, student) &&
             insert->BindInt(2, 1 << (student % 5)) && insert->BindInt(3, 1000 + student) &&
             insert->BindDouble(4, 1.0) && insert->Run();
    }
    return ok;
}

// One poll per iteration, in one transaction or as 40 single statements.
void BM_StorePoll(benchmark::State& state, bool inOneTransaction)
{
    BenchDatabaseFolder folder;
    BenchDatabaseServices services;
    YDKPtr<YOSDatabase> database;
    YDKPtr<YOSDatabaseQuery> insert;
    if (!services.OpenResponses(folder.File(), database, insert))
    {
        state.SkipWithError("no database");
        return;
    }
    int32_t question = 0;
    for (auto _ : state)
    {
        ++question;
        const bool ok = inOneTransaction ? BenchRun(database, L"BEGIN") && BenchStorePoll(insert, question) &&
                                               BenchRun(database, L"COMMIT")
                                         : BenchStorePoll(insert, question);
        if (!ok)
        {
            state.SkipWithError("a statement failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStudents);
}

// Reference: the same transaction through SQLite's C interface, same settings.
void BM_PollInOneTransactionRawSQLite(benchmark::State& state)
{
    BenchDatabaseFolder folder;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(folder.File().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
    {
        sqlite3_close_v2(db);
        state.SkipWithError("no database");
        return;
    }
    sqlite3_exec(db,
                 "PRAGMA synchronous=FULL; PRAGMA encoding='UTF-16'; PRAGMA temp_store=MEMORY; "
                 "PRAGMA foreign_keys=ON; CREATE TABLE [QUESTION_RESPONSE] ([QuestionID] INTEGER NOT NULL, "
                 "[StudentID] INTEGER NOT NULL, [Response] INTEGER NOT NULL, [ResponseTime] INTEGER NOT NULL, "
                 "[Score] REAL, PRIMARY KEY ([QuestionID], [StudentID]))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO [QUESTION_RESPONSE] ([QuestionID], [StudentID], [Response], [ResponseTime], "
                       "[Score]) VALUES (?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    int question = 0;
    for (auto _ : state)
    {
        ++question;
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (int student = 1; ok && student <= kStudents; ++student)
        {
            sqlite3_reset(insert);
            sqlite3_bind_int(insert, 1, question);
            sqlite3_bind_int(insert, 2, student);
            sqlite3_bind_int(insert, 3, 1 << (student % 5));
            sqlite3_bind_int(insert, 4, 1000 + student);
            sqlite3_bind_double(insert, 5, 1.0);
            ok = sqlite3_step(insert) == SQLITE_DONE;
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
        {
            state.SkipWithError("a statement failed");
            break;
        }
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
    state.SetItemsProcessed(state.iterations() * kStudents);
}
} // namespace

BENCHMARK_CAPTURE(BM_StorePoll, InOneTransaction, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PollInOneTransactionRawSQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StorePoll, AsSingleStatements, false)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
