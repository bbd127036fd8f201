// The gradebook window over the vote model of a scratch HOME:
// - importing an archive of 40 classes (25 students, 4 sessions of 10
//   questions each) through the window's import path (the event manager's
//   processing thread, the window disabled and deaf to the model, one
//   refresh at the end), against the vote model's own import of the same
//   file; the imported classes are deleted between samples, untimed;
// - UpdateView of a session of 50 questions in a class of 40 students,
//   against reading the same responses through the model.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRanges.h"
#include "BenchWindowSystem.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YOSMainLoop.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YVMSerializer.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// The archive holds 1,000 students and 1,600 questions. With 13 of 25 students answering, that
// makes 20,800 responses for one import.
constexpr int kClasses = 40;
constexpr int kTurns = 5;

double Millis(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Hands out a fresh pointer on each call, null until the root can supply the manager. The
// constructor of the environment polls it for that reason.
YDKPtr<YVMManager> Manager()
{
    YDKPtr<YVMManager> manager;
    g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(manager.Receive()));
    return manager;
}

// Reaches the serializer through its manager, so both must be available before a caller gets a
// usable pointer.
YDKPtr<YVMSerializer> Archive()
{
    YDKPtr<YVMSerializerManager> serializers;
    YDKPtr<YVMSerializer> archive;
    if (g_oRoot->GetInterface(IID_YVMSerializerManager, reinterpret_cast<void**>(serializers.Receive())))
        serializers->GetSerializer(YVM_ARCHIVE_TYPE, &archive);
    return archive;
}

// Tests the condition before the deadline and before any dispatch, so a condition that already
// holds returns at once. The 100 microsecond sleep keeps an idle wait from using a whole processor
// and limits how finely the end of an import is seen.
void Pump(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (!done() && Clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(100);
}

// The 40 classes, exported once into the scratch folder.
std::string MakeArchive(const fs::path& folder)
{
    YDKPtr<YVMManager> manager = Manager();
    YDKPtr<YOSList> classes;
    g_oObjectFactory->CreateList(&classes);
    YOS_SYSTEM_TIME day{};
    day.year = 2026;
    day.month = 3;
    day.day = 2;
    day.hour = 9;
    for (int c = 0; c < kClasses; ++c)
    {
        YDKPtr<YVMClass> owner;
        manager->CreateClass((L"Class " + std::to_wstring(c)).c_str(), 0, &owner);
        std::vector<YDKPtr<YVMStudent>> students;
        for (int s = 0; s < 25; ++s)
        {
            YDKPtr<YVMStudent> student;
            manager->CreateStudent((L"S" + std::to_wstring(s)).c_str(), L"", (L"C" + std::to_wstring(c)).c_str(), 0,
                                   &student);
            owner->AddStudent(student);
            owner->SetHandsetID(student, s);
            students.push_back(student);
        }
        for (int n = 0; n < 4; ++n)
        {
            YDKPtr<YVMSession> session;
            // The other date fields stay the same, so the four quizzes of a class differ by day:
            // 2, 3, 4 and 5 March.
            day.day = static_cast<uint16_t>(2 + n);
            owner->CreateSession((L"Quiz " + std::to_wstring(n)).c_str(), YVM_SESSION_TEST, day, &session);
            for (int q = 0; q < 10; ++q)
            {
                YDKPtr<YVMQuestion> question;
                session->CreateQuestion(YVM_QUESTION_TRUE_FALSE, &question);
                question->SetCorrectAnswer(1);
                question->SetWeight(1);
                // The step of 2 leaves gaps in the results: student 0 answers 2, student 1
                // nothing, student 2 answers 1, which is the correct value.
                for (size_t s = 0; s < students.size(); s += 2)
                    question->SetResponse(students[s], 1 + int32_t(s % 4 == 0), 5);
            }
        }
        classes->AddTail(owner.Get());
    }
    const std::string path = (folder / "forty.yva").string();
    Archive()->Export(classes, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr);
    return path;
}


// Deletes the classes an import made ("[n]" names) with their students.
void DeleteImported(YSAGradebookWindow* window)
{
    for (const YDKPtr<YVMClass>& owner : YSAClassesOf(Manager()))
    {
        std::wstring name;
        // The bracket is the whole test, so a class made by these benchmarks must not have one in
        // its name, or it would be deleted between samples.
        if (YSAClassName(owner, &name) && name.find(L'[') != std::wstring::npos)
            window->DeleteClass(owner);
    }
}

// The core, the window system and the vote model for both benchmarks, made
// on first use and taken down before exit.
struct Environment
{
    // The order matters: the services are bound before the facilities load, and the messages and
    // the main loop flag are set before the wait. The window comes last, once the vote manager and
    // the archive serializer can be reached.
    Environment()
    {
        scratch = benchwindows::BenchInstallation("gradebook");
        core = CreateCore(1);
        YOSRoot* root = core->GetRoot();
        YDKBindCoreServices(root, L"app_gradebook.yrf");
        root->Release();
        // The count passed in the next call must match the length of this array.
        const YOSIID wanted[] = {IID_YWSWindowSystem, IID_YVMManager};
        core->RunWithArguments(0, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr, wanted, 2);
        LoadWindowSystemFacility();
        LoadImageTableFacility();
        YDKEventManager::InitializeMessages();
        YOSSetMainLoopRunning(true);
        Pump([] { return !Manager().IsNull() && !Archive().IsNull(); });
        window = new YSAGradebookWindow();
    }
    // Takes things down in reverse order of the constructor. The window goes first, while the
    // services and facilities are still loaded, and the scratch folder last, after the core has
    // been released.
    ~Environment()
    {
        window->Release();
        YOSSetMainLoopRunning(false);
        YDKEventManager::UninitializeMessages();
        UnloadImageTableFacility();
        UnloadWindowSystemFacility();
        core->Quit();
        YDKReleaseCoreServices();
        core->Release();
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor, where an escaping exception would end the program.
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    fs::path scratch;
    YOSCore* core = nullptr;
    // One window serves both benchmarks, so whatever one of them selects or sets on it is still
    // there for the other unless it is undone.
    YSAGradebookWindow* window = nullptr;
};

// Returns the pointer by reference so that Env can fill it and main can empty it. The static alone
// would put off the destruction until exit.
std::unique_ptr<Environment>& Holder()
{
    static std::unique_ptr<Environment> environment;
    return environment;
}

// Building on first use means that a run whose filter picks neither benchmark starts no core and
// no window.
Environment& Env()
{
    if (!Holder())
        Holder().reset(new Environment());
    return *Holder();
}

// Reports medians, so one slow sample out of five has little weight. The ratio is the window's
// time over the model's: 45 ms against 30 ms gives 1.5.
void Report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& reference)
{
    const double oursMedian = benchranges::Percentile(ours, 0.5);
    const double referenceMedian = benchranges::Percentile(reference, 0.5);
    state.counters["median_ms"] = oursMedian;
    state.counters["ref_median_ms"] = referenceMedian;
    state.counters["ratio"] = referenceMedian > 0 ? oursMedian / referenceMedian : 0;
}

void BM_ImportFortyClasses(benchmark::State& state)
{
    Environment& env = Env();
    const std::string path = MakeArchive(env.scratch);
    const std::wstring wide = YDKFromUTF8(path.c_str());
    YSAGradebookWindow* window = env.window;
    YDKPtr<YVMSerializer> archive = Archive();
    std::vector<double> ours, reference;
    for (auto _ : state)
    {
        for (int turn = 0; turn < kTurns; ++turn)
        {
            Clock::time_point start = Clock::now();
            archive->Import(nullptr, wide.c_str(), nullptr, nullptr);
            // The model's import is timed as one plain call, with no main loop pass inside the
            // sample.
            reference.push_back(Millis(start, Clock::now()));
            DeleteImported(window);
            start = Clock::now();
            window->ImportClasses(wide.c_str());
            // The window's import goes on after the call returns, so the clock stops when the
            // event manager is no longer processing.
            Pump([&] { return !window->GetEventManager()->IsProcessing(); });
            ours.push_back(Millis(start, Clock::now()));
            // Both imports are followed by a deletion, so each starts from the same set of
            // classes.
            DeleteImported(window);
        }
    }
    Report(state, ours, reference);
}
// One iteration is enough because the samples are taken by the inner loop. The printed time
// includes the deletions, which the counters leave out.
BENCHMARK(BM_ImportFortyClasses)->Iterations(1)->Unit(benchmark::kMillisecond);

// A session of 50 true/false questions in a class of 40 students, every
// student answering every question.
YDKPtr<YVMSession> MakeLongSession(std::vector<YDKPtr<YVMStudent>>* students)
{
    YDKPtr<YVMManager> manager = Manager();
    YDKPtr<YVMClass> owner;
    manager->CreateClass(L"Forty", 0, &owner);
    for (int s = 0; s < 40; ++s)
    {
        YDKPtr<YVMStudent> student;
        manager->CreateStudent((L"S" + std::to_wstring(s)).c_str(), L"", L"Forty", 0, &student);
        owner->AddStudent(student);
        owner->SetHandsetID(student, s);
        // The caller gets the students in handset order, so index s here is also handset number s.
        students->push_back(student);
    }
    YOS_SYSTEM_TIME day{};
    day.year = 2026;
    day.month = 4;
    day.day = 1;
    day.hour = 9;
    YDKPtr<YVMSession> session;
    owner->CreateSession(L"Fifty", YVM_SESSION_TEST, day, &session);
    for (int q = 0; q < 50; ++q)
    {
        YDKPtr<YVMQuestion> question;
        session->CreateQuestion(YVM_QUESTION_TRUE_FALSE, &question);
        question->SetCorrectAnswer(1);
        question->SetWeight(1);
        // Students 0, 3, ... 39 answer 2 and the rest answer 1, the correct value: 14 wrong and 26
        // right for each question, 2,000 responses in all.
        for (size_t s = 0; s < students->size(); ++s)
            question->SetResponse((*students)[s], 1 + int32_t(s % 3 == 0), 5);
    }
    return session;
}

void BM_UpdateViewFortyByFifty(benchmark::State& state)
{
    Environment& env = Env();
    std::vector<YDKPtr<YVMStudent>> students;
    const YDKPtr<YVMSession> session = MakeLongSession(&students);
    YDKPtr<YVMClass> owner;
    session->GetClass(&owner);
    YOS_SYSTEM_TIME day{};
    session->GetDate(&day);
    YSAGradebookWindow* window = env.window;
    // The hook answers false for as long as it is set. It is not taken off again here and stays on
    // the shared window.
    window->SetActivityHook([] { return false; });
    // The class is put in the window's list before the view selects it, and the date passed along
    // is the one read back from the session.
    window->AddClassToList(owner);
    window->SelectView(owner, &day, session, false, false);
    // The question list is fetched once, outside the clock, so the reference covers the responses
    // and scores alone.
    const std::vector<YDKPtr<YVMQuestion>> questions = YSAQuestionsOf(session);
    std::vector<double> ours, reference;
    for (auto _ : state)
    {
        for (int turn = 0; turn < 20; ++turn)
        {
            Clock::time_point start = Clock::now();
            // What the view reads: each response and the student's session score.
            int32_t answered = 0;
            for (const YDKPtr<YVMStudent>& student : students)
            {
                for (const YDKPtr<YVMQuestion>& question : questions)
                {
                    int32_t mask = 0, time = 0;
                    // One turn makes 2,000 of these calls and 40 score calls. The sum goes to
                    // DoNotOptimize so that the compiler must keep the count.
                    answered += question->GetResponse(student, &mask, &time) ? 1 : 0;
                }
                float score = 0, possible = 0;
                int32_t time = 0, fromQuestions = 0;
                session->GetStudentScore(student, &score, &possible, &time, &fromQuestions);
            }
            benchmark::DoNotOptimize(answered);
            reference.push_back(Millis(start, Clock::now()));
            start = Clock::now();
            // No main loop pass follows inside the sample, so anything put off to a later pass is
            // not counted.
            window->UpdateView(false);
            ours.push_back(Millis(start, Clock::now()));
        }
    }
    Report(state, ours, reference);
    // The window outlives this function, so the selection is cleared before the session and
    // students held here go out of scope.
    window->SelectView(nullptr, nullptr, nullptr, false, false);
}
BENCHMARK(BM_UpdateViewFortyByFifty)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    const int result = benchwindows::Main(argc, argv);
    // The environment is destroyed here, before the statics of the program. The result is kept
    // first, and the reset does nothing if no benchmark built an environment.
    Holder().reset();
    return result;
}
