// A class of 30 on handsets answers polls of one five-answer question
// through a simulated receiver behind the virtual hub, as the vote view's
// manager runs them in a bus host: each answer's time from its voter-data
// packet leaving the receiver to its row stored and scored in the gradebook
// (the manager's response count moves on right after the store), median and
// p99 over five polls of 30, each poll ending by itself after its last
// answer. Beside it, in the same run and on the same gradebook, the vote
// model recording and scoring one response in its own transaction, as the
// vote model's recorded-response benchmark measures it; rounds alternate.
// Needs a test build (the installation and device stack of the handset
// tests); an X server of its own when there is no display.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>

#include "BenchRunHome.h"
#include "BenchOwnDisplay.h"
#include "HandsetsTestSupport.h"

namespace
{
using namespace pollviewtest;
using Clock = std::chrono::steady_clock;

constexpr int kPolls = 5;
constexpr int32_t kStudents = 30;

// The manager's response count as it moves, and when.
class CountWitness final : public RecordingWindow
{
public:
    void OnResponseCountChanged(uint32_t count) override
    {
        if (count == 0)
            return;
        at = Clock::now();
        last.store(count);
    }
    std::atomic<uint32_t> last{0};
    Clock::time_point at;
};

struct Summary
{
    double median = 0;
    double p99 = 0;
};

Summary Summarise(std::vector<double> samples)
{
    Summary summary;
    if (samples.empty())
        return summary;
    std::sort(samples.begin(), samples.end());
    summary.median = samples[samples.size() / 2];
    summary.p99 = samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.99))];
    return summary;
}

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Runs the GTK thread's loop until the condition holds; false after a
// minute. No sleeping between looks: the time of each answer counts.
template <class Condition> bool Spin(Condition condition)
{
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (!condition())
    {
        if (Clock::now() >= end)
            return false;
        while (g_main_context_iteration(nullptr, FALSE))
        {
        }
    }
    return true;
}

// A class of its own for the reference, its students present, with a
// session of keyed questions.
struct ReferenceClass
{
    ReferenceClass()
    {
        YDKPtr<YVMManager> model = VoteModel();
        YOS_SYSTEM_TIME date{};
        date.year = 2026;
        date.month = 3;
        date.day = 2;
        date.hour = 9;
        ok = !model.IsNull() && model->CreateClass(L"Reference", 0, &classObject) &&
             classObject->CreateSession(L"Quiz", 0, date, &session);
        for (int32_t i = 0; ok && i < kStudents; ++i)
        {
            YDKPtr<YVMStudent> student;
            ok = model->CreateStudent(L"R", L"", std::to_wstring(i).c_str(), 0, &student) &&
                 classObject->AddStudent(student) && student->SetAttendance(date, classObject, YVM_ATTENDANCE_PRESENT);
            students.push_back(student);
        }
    }
    // One question's 30 responses, each timed.
    bool Round(std::vector<double>* samples)
    {
        YDKPtr<YVMQuestion> question;
        if (!session->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question) || !question->SetWeight(1) ||
            !question->SetCorrectAnswer(1))
            return false;
        for (int32_t i = 0; i < kStudents; ++i)
        {
            const auto start = Clock::now();
            if (!question->SetResponse(students[size_t(i)], 1 << (i % 5), 100 + i))
                return false;
            samples->push_back(Milliseconds(Clock::now() - start));
        }
        return true;
    }

    bool ok = false;
    YDKPtr<YVMClass> classObject;
    YDKPtr<YVMSession> session;
    std::vector<YDKPtr<YVMStudent>> students;
};

void BM_HandsetAnswersToStoredRows(benchmark::State& state)
{
    std::string failure;
    std::vector<double> polled, recorded;
    int rows = 0;
    int endedByThemselves = 0;
    {
        DeviceStack stack;
        YDKPtr<YVMClass> classObject;
        ActivateThirty(L"Class of Thirty", &classObject);
        ybstest::SimVoteReceiver receiver(kReceiverProduct & 0xFFFFFF, kReceiverId);
        stack.PlugHub();
        stack.PlugReceiver(&receiver);
        YDKPtr<YVMVoteViewManager> manager = NewManager();
        CountWitness witness;
        ReferenceClass reference;
        if (manager.IsNull() || !reference.ok)
            failure = "no manager or no gradebook";
        else
        {
            manager->AddCallback(&witness);
            if (!Pump([&] { return !Receiver().IsNull() && manager->HasVoteDevice() != 0 &&
                                   Details(manager)->GetStudentCount() == uint32_t(kStudents); }))
                failure = "the receiver did not attach, or the manager has no class of 30";
        }
        std::mt19937 random(121);
        std::vector<int32_t> questionIds;
        for (auto _ : state)
            for (int poll = 0; poll < kPolls && failure.empty(); ++poll)
            {
                YDKPtr<YVMQuestion> question = FiveAnswerQuestion(manager);
                if (question.IsNull() || !manager->StartAssessment(ListOf(question), 0) ||
                    !Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }))
                {
                    failure = "the poll did not start";
                    break;
                }
                questionIds.push_back(question->GetID());
                std::vector<int32_t> order(kStudents);
                for (int32_t n = 0; n < kStudents; ++n)
                    order[size_t(n)] = n;
                std::shuffle(order.begin(), order.end(), random);
                for (int32_t handset : order)
                {
                    const uint32_t before = witness.last.load();
                    const auto start = Clock::now();
                    stack.Send({ybstest::SimVoteReceiver::VoterData(
                        {{uint8_t(handset), 0, uint8_t(1 + handset % 5), uint32_t(100 + handset)}})});
                    if (!Spin([&] { return witness.last.load() != before; }))
                    {
                        failure = "an answer was not stored";
                        break;
                    }
                    polled.push_back(Milliseconds(witness.at - start));
                }
                if (failure.empty() && Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }))
                    ++endedByThemselves;
                if (failure.empty() && !reference.Round(&recorded))
                    failure = "the vote model did not record a response";
            }
        for (int32_t id : questionIds)
        {
            const std::vector<std::string> count =
                Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " + std::to_string(id));
            rows += count.empty() ? 0 : std::atoi(count[0].c_str());
        }
        if (!manager.IsNull())
            manager->RemoveCallback(&witness);
        manager.Release();
        Activate(nullptr);
        stack.Unplug();
        Pump([] { return Receiver().IsNull(); });
    }
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    const Summary poll = Summarise(polled), model = Summarise(recorded);
    state.counters["median_ms"] = poll.median;
    state.counters["p99_ms"] = poll.p99;
    state.counters["recorded_median_ms"] = model.median;
    state.counters["recorded_p99_ms"] = model.p99;
    state.counters["ratio"] = model.median > 0 ? poll.median / model.median : 0;
    state.counters["rows"] = rows;
    state.counters["answers"] = double(polled.size());
    state.counters["polls_ended_by_themselves"] = endedByThemselves;
}
} // namespace

BENCHMARK(BM_HandsetAnswersToStoredRows)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The installation, the gradebook and the bus files go into a HOME of the
// run's own.
int main(int argc, char** argv)
{
    const benchhome::RunHome home("bench-classpoll");
    if (!home.Made())
        return 2;
    return benchdisplay::RunOnOwnDisplay(
        argc, argv, HandsetsHost(), [] { return !VoteModel().IsNull() && !Factory().IsNull(); },
        "the vote model or the vote view did not load");
}
