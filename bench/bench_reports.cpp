// The gradebook's exports for a class of 40 students with 20 sessions of 10
// questions, every student present and answering:
// - the class-sessions CSV export beside a reference that reads the same
//   values with raw SQLite queries and writes the same bytes with a plain
//   string builder into a file replaced whole and synced, as exports are
//   (goal: at most 5 times the reference, within 0.5 s);
// - the class-sessions report with its 20 detail pages from the tests'
//   report folder (goal: within 3 s).
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"
#include "YVMSerializerManagerImpl.h"

namespace
{
constexpr int kStudents = 40;
constexpr int kSessions = 20;
constexpr int kQuestions = 10;

std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/bench-reports-XXXXXX";
        return std::string(::mkdtemp(&pattern[0]));
    }();
    return folder;
}

YOS_SYSTEM_TIME Day(int day)
{
    YOS_SYSTEM_TIME date{};
    date.year = 2026;
    date.month = 3;
    date.day = static_cast<uint16_t>(day);
    date.hour = 9;
    return date;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The gradebook, built in one transaction: the class, its students present
// on every session's day, and a response of every student to every question.
struct Model
{
    Model()
    {
        core = CreateCore(1);
        core->StartServices();
        root = core->GetRoot();
        ok = YDKBindCoreServices(root, nullptr) &&
             YVMStartModel(YDKFromUTF8((Folder() + "/gradebook.db").c_str()).c_str()) && g_pYVMManager->Start();
        if (!ok)
            return;
        YVMAddSerializers(g_pYVMSerializerManager);
        YVMTransaction transaction(g_pYVMDatabase);
        ok = g_pYVMManager->CreateClass(L"Class, 40", 0, &owner) && g_oObjectFactory->CreateList(&objects);
        objects->AddTail(owner);
        std::vector<YDKPtr<YVMStudent>> students;
        for (int i = 0; ok && i < kStudents; ++i)
        {
            YDKPtr<YVMStudent> student;
            ok = g_pYVMManager->CreateStudent(L"Student", L"", (L"No. " + std::to_wstring(i)).c_str(), 0, &student) &&
                 owner->AddStudent(student) && student->SetStudentID(1000 + i);
            students.push_back(student);
        }
        for (int s = 0; ok && s < kSessions; ++s)
        {
            YDKPtr<YVMSession> session;
            ok = owner->CreateSession((L"Session " + std::to_wstring(s)).c_str(), 0, Day(s + 1), &session);
            objects->AddTail(session);
            for (const YDKPtr<YVMStudent>& student : students)
                ok = ok && student->SetAttendance(Day(s + 1), owner, YVM_ATTENDANCE_PRESENT);
            for (int q = 0; ok && q < kQuestions; ++q)
            {
                YDKPtr<YVMQuestion> question;
                ok = session->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question) &&
                     question->SetWeight(static_cast<float>(1 + q % 3)) && question->SetCorrectAnswer(2);
                for (int i = 0; ok && i < kStudents; ++i)
                    ok = question->SetResponse(students[i], (i + q + s) % 3 == 0 ? 1 : 2, 1000 + i);
            }
        }
        ok = ok && transaction.Commit();
        ok = ok && g_pYVMSerializerManager->GetSerializer(L"yorel/vote-archive-class-sessions-csv", &csv) &&
             g_pYVMSerializerManager->GetSerializer(L"yorel/vote-report-class-sessions", &report) &&
             g_oObjectFactory->CreateString(YDKFromUTF8(BENCH_REPORT_FOLDER).c_str(), &reportFolder);
    }
    ~Model()
    {
        csv = nullptr;
        report = nullptr;
        reportFolder = nullptr;
        objects = nullptr;
        owner = nullptr;
        YVMStopModel();
        YDKReleaseCoreServices();
        root->Release();
        core->StopServices();
        core->Release();
    }
    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
    bool ok = false;
    YDKPtr<YVMClass> owner;
    YDKPtr<YOSList> objects;
    YDKPtr<YVMSerializer> csv;
    YDKPtr<YVMSerializer> report;
    YDKPtr<YOSString> reportFolder;
};

Model& TheModel()
{
    static Model model;
    return model;
}

// Rounded half up at one decimal, as the exports write numbers.
std::string Number(double value)
{
    const float kept = static_cast<float>(std::floor(static_cast<long double>(static_cast<float>(value)) * 10 + 0.5L) / 10);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kept));
    return text;
}

void Field(std::string& line, const std::string& text, bool last = false)
{
    if (text.find_first_of("\",\t\r\n") != std::string::npos)
    {
        line += '"';
        for (char ch : text)
        {
            if (ch == '"')
                line += '"';
            line += ch;
        }
        line += '"';
    }
    else
        line += text;
    line += last ? "\r\n" : ",";
}

std::string Column(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// The same table straight from the file: names and numbers of the members,
// each session's name, day and graded weights, and each student's points.
struct Raw
{
    Raw()
    {
        ok = sqlite3_open_v2((Folder() + "/gradebook.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    }
    ~Raw() { sqlite3_close(db); }

    bool Export(int classId, const std::string& path)
    {
        sqlite3_stmt* statement = nullptr;
        std::string name;
        if (sqlite3_prepare_v2(db, "SELECT Name FROM CLASS WHERE ID=?", -1, &statement, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_int(statement, 1, classId);
        if (sqlite3_step(statement) == SQLITE_ROW)
            name = Column(statement, 0);
        sqlite3_finalize(statement);

        struct Session
        {
            int id;
            std::string title;
            double possible = 0;
        };
        std::vector<Session> sessions;
        sqlite3_prepare_v2(db, "SELECT ID, Name, Date FROM SESSION WHERE ClassID=? ORDER BY Date", -1, &statement,
                           nullptr);
        sqlite3_bind_int(statement, 1, classId);
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            std::tm day{};
            const std::string date = Column(statement, 2);
            std::sscanf(date.c_str(), "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday);
            day.tm_year -= 1900;
            day.tm_mon -= 1;
            char text[64];
            std::strftime(text, sizeof text, "%x", &day);
            sessions.push_back(Session{sqlite3_column_int(statement, 0), Column(statement, 1) + " (" + text + ")"});
        }
        sqlite3_finalize(statement);
        sqlite3_prepare_v2(db, "SELECT sum(Weight) FROM QUESTION WHERE SessionID=? AND CorrectAnswer != 0", -1,
                           &statement, nullptr);
        double classPossible = 0;
        for (Session& session : sessions)
        {
            sqlite3_reset(statement);
            sqlite3_bind_int(statement, 1, session.id);
            if (sqlite3_step(statement) == SQLITE_ROW)
                session.possible = sqlite3_column_double(statement, 0);
            classPossible += session.possible;
        }
        sqlite3_finalize(statement);

        std::map<std::pair<int, int>, double> points; // (student, session)
        sqlite3_prepare_v2(db,
                           "SELECT r.StudentID, q.SessionID, sum(r.Score) FROM QUESTION_RESPONSE r, QUESTION q, SESSION s"
                           " WHERE r.QuestionID = q.ID AND q.SessionID = s.ID AND s.ClassID = ?"
                           " GROUP BY r.StudentID, q.SessionID",
                           -1, &statement, nullptr);
        sqlite3_bind_int(statement, 1, classId);
        while (sqlite3_step(statement) == SQLITE_ROW)
            points[{sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1)}] =
                sqlite3_column_double(statement, 2);
        sqlite3_finalize(statement);

        std::string text;
        Field(text, name, true);
        text += "\r\n";
        for (int i = 0; i < 4; ++i)
            Field(text, "");
        Field(text, "");
        for (const Session& session : sessions)
        {
            Field(text, session.title);
            Field(text, "");
        }
        text += "\r\n";
        sqlite3_prepare_v2(db,
                           "SELECT s.ID, s.FirstName, s.LastName, s.StudentID FROM CLASS_STUDENT c, STUDENT s"
                           " WHERE c.ClassID = ? AND s.ID = c.StudentID",
                           -1, &statement, nullptr);
        sqlite3_bind_int(statement, 1, classId);
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            const int student = sqlite3_column_int(statement, 0);
            Field(text, Column(statement, 1));
            Field(text, Column(statement, 2));
            Field(text, Column(statement, 3));
            float earned = 0;
            float possible = 0;
            std::string columns;
            for (const Session& session : sessions)
            {
                const float score = static_cast<float>(points[{student, session.id}]);
                earned += score;
                possible += static_cast<float>(session.possible);
                Field(columns, Number(score / static_cast<float>(session.possible) * 100.0f) + "%");
                Field(columns, Number(score));
            }
            Field(text, Number(earned / possible * 100.0f) + "%");
            Field(text, Number(earned));
            text += columns;
            text += "\r\n";
        }
        sqlite3_finalize(statement);
        // Replaced whole and synced, as every export is.
        YDKAtomicFile file;
        if (!YDKBeginAtomicFile(YDKFromUTF8(path.c_str()).c_str(), file))
            return false;
        const bool written = ::write(file.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (!written)
        {
            YDKAbandonAtomicFile(file);
            return false;
        }
        return YDKCommitAtomicFile(file);
    }

    sqlite3* db = nullptr;
    bool ok = false;
};

void BM_ClassSessionsCsv(benchmark::State& state)
{
    Model& model = TheModel();
    Raw raw;
    if (!model.ok || !raw.ok)
    {
        state.SkipWithError("no gradebook");
        return;
    }
    const std::string ours = Folder() + "/ours.csv";
    const std::string reference = Folder() + "/reference.csv";
    if (model.csv->Export(model.objects, YDKFromUTF8(ours.c_str()).c_str(), nullptr, nullptr) != 0 ||
        !raw.Export(model.owner->GetID(), reference) || ReadFile(ours) != ReadFile(reference))
    {
        state.SkipWithError("the reference writes other bytes");
        return;
    }
    RunRatio(
        state,
        [&] { return model.csv->Export(model.objects, YDKFromUTF8(ours.c_str()).c_str(), nullptr, nullptr) == 0; },
        [&] { return raw.Export(model.owner->GetID(), reference); });
}

void BM_ClassSessionsReport(benchmark::State& state)
{
    Model& model = TheModel();
    if (!model.ok)
    {
        state.SkipWithError("no gradebook");
        return;
    }
    const std::wstring page = YDKFromUTF8((Folder() + "/report.html").c_str());
    double best = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (model.report->Export(model.objects, page.c_str(), model.reportFolder, nullptr) != 0)
            state.SkipWithError("the report failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (best == 0 || seconds < best)
            best = seconds;
    }
    state.counters["ours_ms"] = best * 1000;
}
} // namespace

BENCHMARK(BM_ClassSessionsCsv)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassSessionsReport)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
