// Importing an archive of 40 classes (25 students, 4 sessions of 10
// questions each) through the gradebook window's import path (the event
// manager's processing thread, the window disabled and deaf to the model,
// one refresh at the end), against the vote model's own import of the same
// file. The imported classes are deleted between samples, untimed.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRanges.h"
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
// With 25 students, 4 sessions and 10 questions a class, this gives 1,000 students, 160 sessions
// and 1,600 questions to import.
constexpr int kClasses = 40;
// The benchmark runs a single iteration, so this count supplies the samples: five for each side.
constexpr int kTurns = 5;

// The steady clock cannot step backwards, so a change of the system time does not disturb a
// sample. Fractions of a millisecond are kept.
double Millis(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Asks the root again on each call and leaves the result of GetInterface unread. Callers learn
// from a null pointer that the manager is not there yet, which is what the start-up wait tests.
YDKPtr<YVMManager> Manager()
{
    YDKPtr<YVMManager> manager;
    g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(manager.Receive()));
    return manager;
}

// Takes two steps: the serializer manager first, then its serializer for the archive type. Without
// the manager the second step is skipped and the pointer comes back as it was constructed.
YDKPtr<YVMSerializer> Archive()
{
    YDKPtr<YVMSerializerManager> serializers;
    YDKPtr<YVMSerializer> archive;
    if (g_oRoot->GetInterface(IID_YVMSerializerManager, reinterpret_cast<void**>(serializers.Receive())))
        serializers->GetSerializer(YVM_ARCHIVE_TYPE, &archive);
    return archive;
}

// The 40 classes, exported once into the scratch folder.
std::string MakeArchive(const fs::path& folder)
{
    // The classes made here stay in the model after the export, so both kinds of import run beside
    // the 40 originals.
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
            // Sessions fall on consecutive days: n from 0 to 3 gives 2 to 5 March.
            day.day = static_cast<uint16_t>(2 + n);
            owner->CreateSession((L"Quiz " + std::to_wstring(n)).c_str(), YVM_SESSION_TEST, day, &session);
            for (int q = 0; q < 10; ++q)
            {
                YDKPtr<YVMQuestion> question;
                session->CreateQuestion(YVM_QUESTION_TRUE_FALSE, &question);
                question->SetCorrectAnswer(1);
                question->SetWeight(1);
                // Every second student answers, so 13 of 25 have a response. Indices divisible by
                // 4 (0, 4, ... 24) give 2, and the others (2, 6, ... 22) give 1, the value set as
                // correct: 7 and 6 students.
                for (size_t s = 0; s < students.size(); s += 2)
                    question->SetResponse(students[s], 1 + int32_t(s % 4 == 0), 5);
            }
        }
        classes->AddTail(owner.Get());
    }
    const std::string path = (folder / "forty.yva").string();
    // The serializer is used without a null test, so the start-up wait has to come before this
    // call.
    Archive()->Export(classes, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr);
    return path;
}

// Runs the default main context without blocking and sleeps 100 microseconds when nothing was
// dispatched. It returns when the condition holds or after 120 seconds, and does not tell the
// caller which.
void Pump(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (!done() && Clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(100);
}

// Deletes the classes an import made ("[n]" names) with their students.
void DeleteImported(YSAGradebookWindow* window)
{
    for (const YDKPtr<YVMClass>& owner : YSAClassesOf(Manager()))
    {
        std::wstring name;
        // An original such as "Class 7" has no bracket and is kept. A class whose name cannot be
        // read is kept too.
        if (YSAClassName(owner, &name) && name.find(L'[') != std::wstring::npos)
            window->DeleteClass(owner);
    }
}

void BM_ImportFortyClasses(benchmark::State& state)
{
    // mkdtemp writes the final name into this array, so it must be writable and cannot be a
    // pointer to a literal.
    char pattern[] = "/tmp/yorel-bench-gradebook-XXXXXX";
    const fs::path scratch = ::mkdtemp(pattern);
    // The installation is linked, not copied. remove_all at the end deletes the links themselves
    // and does not follow them into the staged folders.
    fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "system", scratch / "system");
    fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "resources", scratch / "resources");
    fs::create_directories(scratch / "home");
    ::setenv("HOME", (scratch / "home").c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", scratch.c_str(), 1);
    YOSCore* core = CreateCore(1);
    YOSRoot* root = core->GetRoot();
    YDKBindCoreServices(root, L"app_gradebook.yrf");
    root->Release();
    const YOSIID wanted[] = {IID_YWSWindowSystem, IID_YVMManager};
    core->RunWithArguments(0, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr, wanted, 2);
    LoadWindowSystemFacility();
    LoadImageTableFacility();
    YDKEventManager::InitializeMessages();
    YOSSetMainLoopRunning(true);
    Pump([] { return !Manager().IsNull() && !Archive().IsNull(); });
    {
        // The inner block ends before the teardown, so the serializer pointer is released while
        // the core is still running.
        const std::string path = MakeArchive(scratch);
        const std::wstring wide = YDKFromUTF8(path.c_str());
        YSAGradebookWindow* window = new YSAGradebookWindow();
        YDKPtr<YVMSerializer> archive = Archive();
        std::vector<double> ours, reference;
        for (auto _ : state)
        {
            for (int turn = 0; turn < kTurns; ++turn)
            {
                Clock::time_point start = Clock::now();
                archive->Import(nullptr, wide.c_str(), nullptr, nullptr);
                reference.push_back(Millis(start, Clock::now()));
                // Without this, the second import would meet 80 classes in the model instead of
                // 40, and later samples would not be comparable.
                DeleteImported(window);
                start = Clock::now();
                window->ImportClasses(wide.c_str());
                // ImportClasses leaves work to the event manager, so the sample lasts until
                // processing has ended, including the main loop passes made here.
                Pump([&] { return !window->GetEventManager()->IsProcessing(); });
                ours.push_back(Millis(start, Clock::now()));
                DeleteImported(window);
            }
        }
        const double oursMedian = benchranges::Percentile(ours, 0.5);
        const double referenceMedian = benchranges::Percentile(reference, 0.5);
        state.counters["median_ms"] = oursMedian;
        state.counters["ref_median_ms"] = referenceMedian;
        // Above 1 the window's path is slower: 300 ms against 200 ms gives 1.5. A reference of
        // zero reports 0 and avoids the division.
        state.counters["ratio"] = referenceMedian > 0 ? oursMedian / referenceMedian : 0;
        window->Release();
    }
    // The teardown undoes the set-up in reverse order, with the services released after the core
    // has quit.
    YOSSetMainLoopRunning(false);
    YDKEventManager::UninitializeMessages();
    UnloadImageTableFacility();
    UnloadWindowSystemFacility();
    core->Quit();
    YDKReleaseCoreServices();
    core->Release();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}
// The time the framework prints also covers the deletions, so the counters are the figures to
// read.
BENCHMARK(BM_ImportFortyClasses)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    YOSInstallGdkLock();
    if (!gtk_init_check(&argc, &argv))
    {
        // The variable marks the second attempt. If GTK still finds no display under the script,
        // the program ends here and does not start itself again without end.
        if (std::getenv("YOREL_BENCH_XVFB") != nullptr)
            return 1;
        ::setenv("YOREL_BENCH_XVFB", "1", 1);
        std::vector<char*> arguments;
        std::string script = std::string(YOREL_SOURCE_DIR) + "/tools/with-xvfb.sh";
        arguments.push_back(script.data());
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        // execv needs a null pointer after the last argument. It returns only on failure, so the
        // line after the call is the error exit.
        arguments.push_back(nullptr);
        ::execv(script.c_str(), arguments.data());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
