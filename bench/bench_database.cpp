// Storing one poll of a 40-student class (40 response rows) through the
// database service, in one transaction and as 40 single statements, against
// the same transaction written directly with SQLite's C interface. Every
// connection syncs fully, so the wall-clock figures include the disk's
// flushes; the paired run gives the CPU-time ratio beside the wall-clock one.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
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

// The same transaction through SQLite's C interface, with the settings the
// database service opens files with.
class BenchRawPoll
{
public:
    explicit BenchRawPoll(const std::string& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return;
        sqlite3_exec(m_db,
                     "PRAGMA synchronous=FULL; PRAGMA encoding='UTF-16'; PRAGMA temp_store=MEMORY; "
                     "PRAGMA foreign_keys=ON; CREATE TABLE [QUESTION_RESPONSE] ([QuestionID] INTEGER NOT NULL, "
                     "[StudentID] INTEGER NOT NULL, [Response] INTEGER NOT NULL, [ResponseTime] INTEGER NOT NULL, "
                     "[Score] REAL, PRIMARY KEY ([QuestionID], [StudentID]))",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO [QUESTION_RESPONSE] ([QuestionID], [StudentID], [Response], [ResponseTime], "
                           "[Score]) VALUES (?, ?, ?, ?, ?)",
                           -1, &m_insert, nullptr);
    }
    ~BenchRawPoll()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close_v2(m_db);
    }
    BenchRawPoll(const BenchRawPoll&) = delete;
    BenchRawPoll& operator=(const BenchRawPoll&) = delete;

    bool IsOpen() const { return m_insert != nullptr; }
    bool Store(int question)
    {
        bool ok = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (int student = 1; ok && student <= kStudents; ++student)
        {
            sqlite3_reset(m_insert);
            sqlite3_bind_int(m_insert, 1, question);
            sqlite3_bind_int(m_insert, 2, student);
            sqlite3_bind_int(m_insert, 3, 1 << (student % 5));
            sqlite3_bind_int(m_insert, 4, 1000 + student);
            sqlite3_bind_double(m_insert, 5, 1.0);
            ok = sqlite3_step(m_insert) == SQLITE_DONE;
        }
        return ok && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

// Reference: the same transaction through SQLite's C interface, same settings.
void BM_PollInOneTransactionRawSQLite(benchmark::State& state)
{
    BenchDatabaseFolder folder;
    BenchRawPoll raw(folder.File());
    if (!raw.IsOpen())
    {
        state.SkipWithError("no database");
        return;
    }
    int question = 0;
    for (auto _ : state)
    {
        if (!raw.Store(++question))
        {
            state.SkipWithError("a statement failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStudents);
}

// Wall-clock and CPU time of one piece of work: the disk's flushes weigh on
// the first, only the work done here on the second.
struct BenchTimes
{
    double wall = 0;
    double cpu = 0;
};

double BenchThreadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Work> bool BenchTimed(BenchTimes& total, Work work)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = BenchThreadSeconds();
    const bool ok = work();
    total.cpu += BenchThreadSeconds() - cpuStart;
    total.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return ok;
}

// The service and SQLite's C interface store a poll each per iteration, in
// turns (each side first every other time), into files of their own: the
// ratios of wall-clock and of CPU time in one run.
void BM_PollInOneTransactionRatios(benchmark::State& state)
{
    BenchDatabaseFolder serviceFolder;
    BenchDatabaseFolder rawFolder;
    BenchDatabaseServices services;
    YDKPtr<YOSDatabase> database;
    YDKPtr<YOSDatabaseQuery> insert;
    BenchRawPoll raw(rawFolder.File());
    if (!services.OpenResponses(serviceFolder.File(), database, insert) || !raw.IsOpen())
    {
        state.SkipWithError("no database");
        return;
    }
    BenchTimes service;
    BenchTimes plain;
    int32_t question = 0;
    for (auto _ : state)
    {
        ++question;
        auto serviceSide = [&] {
            return BenchTimed(service, [&] {
                return BenchRun(database, L"BEGIN") && BenchStorePoll(insert, question) &&
                       BenchRun(database, L"COMMIT");
            });
        };
        auto rawSide = [&] { return BenchTimed(plain, [&] { return raw.Store(question); }); };
        const bool ok = question % 2 == 0 ? serviceSide() && rawSide() : rawSide() && serviceSide();
        if (!ok)
        {
            state.SkipWithError("a statement failed");
            break;
        }
    }
    const double polls = static_cast<double>(state.iterations());
    if (polls > 0)
    {
        state.counters["service_ms"] = service.wall * 1000 / polls;
        state.counters["raw_ms"] = plain.wall * 1000 / polls;
        state.counters["wall_ratio"] = plain.wall > 0 ? service.wall / plain.wall : 0;
        state.counters["service_cpu_ms"] = service.cpu * 1000 / polls;
        state.counters["raw_cpu_ms"] = plain.cpu * 1000 / polls;
        state.counters["cpu_ratio"] = plain.cpu > 0 ? service.cpu / plain.cpu : 0;
    }
}
} // namespace

BENCHMARK_CAPTURE(BM_StorePoll, InOneTransaction, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PollInOneTransactionRawSQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PollInOneTransactionRatios)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StorePoll, AsSingleStatements, false)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
