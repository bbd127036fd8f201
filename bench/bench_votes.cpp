// The vote model's poll path against SQLite's C interface, in the same run,
// on files on disk with the core's connection settings (full sync):
// - one response recorded and scored (its own transaction) beside one row
//   inserted with its own commit;
// - a 40-student poll recorded inside one enclosing transaction beside 40
//   rows inserted in one transaction;
// - a session's statistics after the poll, beside one count of the rows;
// - the import of an archive of 30 students, 20 sessions and 10 questions
//   each, beside its export.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BenchRatio.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMArchive.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"

namespace
{
// Four benchmarks hand RunRatio a pair of closures, the vote model's operation first and its
// reference second. Three of them share one gradebook and one plain SQLite table, built on first
// use in the same temporary folder and kept between benchmarks, so a later one works on the rows
// an earlier one left. The import benchmark uses the gradebook alone and takes the export as its
// reference. A setup failure ends up in an ok flag, which a benchmark checks before it touches the
// objects.
constexpr int kStudents = 40;
constexpr int kQuestions = 10;

// The folder is made once, on the first call, so both databases and the archive land side by side.
// mkdtemp writes the final name over the X's in place, which is why it gets a writable string.
std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/bench-votes-XXXXXX";
        return std::string(::mkdtemp(&pattern[0]));
    }();
    return folder;
}

// A fixed date keeps the session and the attendance on the same day, whenever the benchmark runs.
// Fields not set here stay zero.
YOS_SYSTEM_TIME Today()
{
    YOS_SYSTEM_TIME date{};
    date.year = 2026;
    date.month = 3;
    date.day = 2;
    date.hour = 9;
    return date;
}

// A core, a gradebook and a class of 40 present students with a session
// of 10 keyed multiple-choice questions.
struct Model
{
    // Services start before they are bound, and the model starts only once they are. The && chain
    // stops at the first failure, and ok then ends both loops early, so the vectors may be short:
    // check ok before indexing them.
    Model()
    {
        core = CreateCore(1);
        core->StartServices();
        root = core->GetRoot();
        ok = YDKBindCoreServices(root, nullptr) &&
             YVMStartModel(YDKFromUTF8((Folder() + "/gradebook.db").c_str()).c_str()) && g_pYVMManager->Start() &&
             g_pYVMManager->CreateClass(L"Poll", 0, &poll) && poll->CreateSession(L"Quiz", 0, Today(), &session);
        for (int i = 0; ok && i < kStudents; ++i)
        {
            YDKPtr<YVMStudent> student;
            ok = g_pYVMManager->CreateStudent(L"S", L"", std::to_wstring(i).c_str(), 0, &student) &&
                 poll->AddStudent(student) && student->SetAttendance(Today(), poll, YVM_ATTENDANCE_PRESENT);
            students.push_back(student);
        }
        for (int i = 0; ok && i < kQuestions; ++i)
        {
            YDKPtr<YVMQuestion> question;
            // With 2 as the correct answer, the single-response benchmark's 2 matches it and the
            // poll's 4 does not.
            ok = session->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question) && question->SetWeight(1) &&
                 question->SetCorrectAnswer(2);
            questions.push_back(question);
        }
    }
    ~Model()
    {
        // The pointers are dropped by hand because members are destroyed only after this body,
        // when the model and the core would already be gone.
        questions.clear();
        students.clear();
        session = nullptr;
        poll = nullptr;
        YVMStopModel();
        YDKReleaseCoreServices();
        root->Release();
        core->StopServices();
        core->Release();
    }
    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
    bool ok = false;
    YDKPtr<YVMClass> poll;
    YDKPtr<YVMSession> session;
    std::vector<YDKPtr<YVMStudent>> students;
    std::vector<YDKPtr<YVMQuestion>> questions;
};

// The same rows in a table of the same shape through the C interface.
struct Raw
{
    Raw()
    {
        // Both statements are prepared once here, so the timed calls bind and step without parsing
        // SQL. The primary key over question and student makes a repeated insert replace its row
        // instead of failing.
        ok = sqlite3_open_v2((Folder() + "/raw.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr) == SQLITE_OK &&
             sqlite3_exec(db,
                          "PRAGMA synchronous=FULL; PRAGMA encoding='UTF-16'; PRAGMA temp_store=MEMORY;"
                          " PRAGMA foreign_keys=ON; CREATE TABLE IF NOT EXISTS R ( QuestionID INTEGER NOT NULL,"
                          " StudentID INTEGER NOT NULL, Response INTEGER NOT NULL, ResponseTime INTEGER NOT NULL,"
                          " Score REAL, PRIMARY KEY ( QuestionID, StudentID ) )",
                          nullptr, nullptr, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO R VALUES ( ?, ?, ?, ?, 1.0 )", -1, &insert, nullptr) ==
                 SQLITE_OK &&
             sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM R WHERE QuestionID = ?", -1, &count, nullptr) == SQLITE_OK;
    }
    ~Raw()
    {
        // Statements go before the connection, since sqlite3_close refuses to close while any are
        // outstanding. Finalizing a null statement does nothing, so a half-finished setup passes
        // through here too.
        sqlite3_finalize(insert);
        sqlite3_finalize(count);
        sqlite3_close(db);
    }
    // Outside an explicit transaction the step commits by itself; between BEGIN and COMMIT it
    // joins that transaction. The reset makes the statement ready to be bound again for the next
    // row.
    bool Insert(int question, int student)
    {
        sqlite3_bind_int(insert, 1, question);
        sqlite3_bind_int(insert, 2, student);
        sqlite3_bind_int(insert, 3, 2);
        sqlite3_bind_int(insert, 4, 1000);
        const bool done = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        return done;
    }
    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* count = nullptr;
    bool ok = false;
};

Model& TheModel()
{
    static Model model;
    return model;
}

Raw& TheRaw()
{
    static Raw raw;
    return raw;
}

void BM_RecordOneResponse(benchmark::State& state)
{
    Model& model = TheModel();
    Raw& raw = TheRaw();
    if (!model.ok || !raw.ok)
        return state.SkipWithError("no gradebook");
    int next = 0;
    int rawNext = 0;
    RunRatio(
        state,
        [&] {
            // Walks all 400 question and student pairs before repeating one: call 85 gives
            // question 2, student 5.
            const int i = next++ % (kStudents * kQuestions);
            return model.questions[i / kStudents]->SetResponse(model.students[i % kStudents], 2, 1000) != 0;
        },
        [&] {
            // Its own counter lets the reference walk the same sequence, however the two closures
            // are interleaved.
            const int i = rawNext++ % (kStudents * kQuestions);
            return raw.Insert(i / kStudents, i % kStudents);
        });
}

void BM_PollOf40InOneTransaction(benchmark::State& state)
{
    Model& model = TheModel();
    Raw& raw = TheRaw();
    if (!model.ok || !raw.ok)
        return state.SkipWithError("no gradebook");
    int next = 0;
    int rawNext = 0;
    RunRatio(
        state,
        [&] {
            YVMQuestion* question = model.questions[next++ % kQuestions];
            // Opened before the first response so that all 40 share one commit. After a failure
            // the remaining responses are skipped and Commit is not called.
            YVMTransaction transaction(g_pYVMDatabase);
            bool ok = transaction.IsOpen();
            for (const YDKPtr<YVMStudent>& student : model.students)
                ok = ok && question->SetResponse(student, 4, 900);
            return ok && transaction.Commit();
        },
        [&] {
            const int question = rawNext++ % kQuestions;
            bool ok = raw.Exec("BEGIN IMMEDIATE");
            for (int student = 0; student < kStudents; ++student)
                ok = ok && raw.Insert(question, student);
            // COMMIT stands first so that it runs even after a failed insert; otherwise the
            // connection would stay inside the transaction and the next BEGIN would fail.
            return raw.Exec("COMMIT") && ok;
        });
}

void BM_SessionStatistics(benchmark::State& state)
{
    Model& model = TheModel();
    Raw& raw = TheRaw();
    if (!model.ok || !raw.ok)
        return state.SkipWithError("no gradebook");
    RunRatio(
        state,
        [&] {
            float score = 0;
            float possible = 0;
            return model.session->GetStatistics(&score, &possible) != 0;
        },
        [&] {
            sqlite3_bind_int(raw.count, 1, 1);
            // A COUNT without grouping yields one row even when nothing matches, so this tells
            // that the query ran, not that responses exist.
            const bool row = sqlite3_step(raw.count) == SQLITE_ROW;
            sqlite3_reset(raw.count);
            return row;
        });
}

// Import (ours) beside the export of the same archive (reference).
void BM_ImportArchive(benchmark::State& state)
{
    Model& model = TheModel();
    if (!model.ok)
        return state.SkipWithError("no gradebook");
    // A class of its own, built before the timing starts, keeps the archive's size independent of
    // the polls.
    YDKPtr<YVMClass> big;
    bool ok = g_pYVMManager->CreateClass(L"Big", 0, &big);
    for (int s = 0; ok && s < 30; ++s)
    {
        YDKPtr<YVMStudent> student;
        ok = g_pYVMManager->CreateStudent(L"B", L"", std::to_wstring(s).c_str(), 0, &student) &&
             big->AddStudent(student);
    }
    for (int n = 0; ok && n < 20; ++n)
    {
        YOS_SYSTEM_TIME date = Today();
        // Gives the 20 sessions different days, from 1 to 20.
        date.day = static_cast<uint16_t>(1 + n);
        YDKPtr<YVMSession> session;
        ok = big->CreateSession(L"Session", 0, date, &session);
        for (int q = 0; ok && q < 10; ++q)
        {
            YDKPtr<YVMQuestion> question;
            ok = session->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question) && question->SetWeight(1) &&
                 question->SetCorrectAnswer(1);
        }
    }
    YDKPtr<YOSList> classes;
    g_oObjectFactory->CreateList(&classes);
    classes->AddTail(big.Get());
    YDKPtr<YVMSerializer> archive;
    archive.Attach(new YVMDatabaseSerializerImpl());
    const std::wstring path = YDKFromUTF8((Folder() + "/big.yva").c_str());
    // This first export puts the file in place before any timed import reads it. The serializer
    // reports success as 0, unlike the model calls above.
    if (!ok || archive->Export(classes, path.c_str(), nullptr, nullptr) != 0)
        return state.SkipWithError("no archive");
    RunRatio(
        state, [&] { return archive->Import(nullptr, path.c_str(), nullptr, nullptr) == 0; },
        [&] { return archive->Export(classes, path.c_str(), nullptr, nullptr) == 0; });
}
} // namespace

// Benchmarks run in the order registered, so in a full run the statistics are taken over a session
// that already holds responses. Iterations fixes the count instead of letting the library choose
// it.
BENCHMARK(BM_RecordOneResponse)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollOf40InOneTransaction)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionStatistics)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportArchive)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
