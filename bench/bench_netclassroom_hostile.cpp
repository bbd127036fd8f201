// The honest class while hostile clients attack the classroom server: a
// class of 30 (15 over TCP, 15 over WebSocket) and the teacher's device
// logged in to a bus host, as the host tests run it. The class answers and
// draws while the hostile-client harness runs its scenarios (all rows but
// the slow readers, which take desktop control in a case of their own) and,
// in the other side of each turn of the same run, with no attacker. Each
// side: two rounds of the five questions and a submit (each answer timed
// from its send to the vote layer's event for it), and a stroke of 150
// mouse messages from every device at 50 a second in collaborate mode (each
// timed from its send to its pen event on the tablet device system). An
// attacked side starts the harness, works from 2 s into the scenario (14,
// 26 and 38 s in the later turns, so that the turns meet its rows in turn)
// and then ends it. Counters: median and p99 of both measures on both
// sides, their ratios and whether the goals hold (median at most 1.5x, p99
// at most 5x and under 20 ms). Needs a bench or test build; an X server of
// its own when there is no display.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchClassroomHost.h"
#include "BenchHostile.h"
#include "BenchRanges.h"
#include "BenchRunHome.h"
#include "BenchOwnDisplay.h"
#include "DeviceSideSupport.h"
#include "VoteStudentSupport.h"
#include "YMPClient.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPTabletMessages.h"
#include "YMPVoteMessages.h"
#include "YMPWebClient.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kStudents = 30;
constexpr int kRounds = 2;    // assessments a side
constexpr int kStrokes = 150; // mouse messages a device sends a side (3 s)
constexpr int kTurns = 4;
// An attacked side's work starts 2 s into the scenario, then 14, 26, 38 s.
constexpr int kRampSeconds = 2;
constexpr int kStepSeconds = 12;
const ndtest::QuestionIds kQuestionIds = {9501, 9502, 9503, 9504, 9505};

// An honest student's device: the management, vote and tablet protocols
// over either transport, as a device of the class speaks them.
using HonestDevice = ndtest::VoteStudent;

// Answer `number` (1 to 5) of the five questions, or with 6 the submit.
void Answer(HonestDevice& device, int number)
{
    switch (number)
    {
    case 1:
        device.Choice(1, char(64));
        break;
    case 2:
        device.Choice(2, char(2));
        break;
    case 3:
        device.Text(3, "2.5");
        break;
    case 4:
        device.Text(4, "w2");
        break;
    case 5:
        device.Text(5, "An essay");
        break;
    default:
        device.Submit(5);
        break;
    }
}

// How many assessment starts the device has heard.
int Starts(HonestDevice& device)
{
    return device.VotesOf(YMP_MSG_VOTE_START_ASSESSMENT);
}

// The class in the host: its devices, their rows, their tablets in
// collaborate mode with their pen events heard, and the vote layer's
// response events heard.
struct HonestClass
{
    std::unique_ptr<HonestDevice> teacher;
    std::vector<std::unique_ptr<HonestDevice>> devices;
    std::vector<int32_t> rows;
    std::vector<YDKPtr<YTDDevice>> tablets;
    std::vector<std::unique_ptr<pentest::PenEvents>> pens;
    ndtest::ResponseRecorder heard;
    YDKPtr<YVDDevice> master;
    YDKPtr<YVDDeviceFactory> factory;
};

// One side's samples (microseconds) and what went wrong, if anything.
struct Samples
{
    std::vector<double> vote, mouse;
    std::string failed;
};

// Two assessments answered by everyone, one question at a time (each
// student's answer to a question 40 ms after the class's last), each answer
// timed from its send to its response event.
void VoteRounds(HonestClass& honest, Samples& samples)
{
    std::map<int32_t, int> indexOf;
    for (int i = 0; i < kStudents; ++i)
        indexOf[honest.rows[i]] = i;
    for (int round = 0; round < kRounds && samples.failed.empty(); ++round)
    {
        const size_t before = honest.heard.All().size();
        std::vector<int> starts;
        for (const auto& device : honest.devices)
            starts.push_back(Starts(*device));
        YDKPtr<YVDAssessment> assessment = ndtest::FiveQuestions(honest.factory, kQuestionIds);
        if (assessment.IsNull() || !honest.master->StartAssessment(assessment) || !ndtest::Eventually([&] {
                for (int i = 0; i < kStudents; ++i)
                    if (Starts(*honest.devices[i]) <= starts[i])
                        return false;
                return true;
            }))
        {
            samples.failed = "the assessment did not start on every device";
            break;
        }
        // sent[i][k]: student i's answer k (0 to 4, then the submit).
        std::vector<std::vector<Clock::time_point>> sent(kStudents, std::vector<Clock::time_point>(6));
        std::thread answering([&] {
            for (int k = 0; k < 6; ++k)
            {
                for (int i = 0; i < kStudents; ++i)
                {
                    sent[i][k] = Clock::now();
                    Answer(*honest.devices[i], k + 1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
        const bool all = ndtest::Eventually([&] { return honest.heard.All().size() >= before + 6 * kStudents; });
        answering.join();
        honest.master->StopAssessment();
        if (!all)
        {
            samples.failed = "not every answer reached the vote layer";
            break;
        }
        // A student's responses come in the order it sent them.
        const std::vector<ndtest::Heard> got = honest.heard.All();
        std::vector<int> next(kStudents, 0);
        for (size_t n = before; n < got.size(); ++n)
        {
            const auto found = indexOf.find(got[n].student);
            if (found == indexOf.end() || next[found->second] >= 6)
            {
                samples.failed = "a response of no student, or one too many";
                break;
            }
            const int i = found->second;
            const int k = next[i]++;
            if (got[n].question != int32_t(kQuestionIds[k < 5 ? k : 4]))
                samples.failed = "a response for the wrong question";
            samples.vote.push_back(std::chrono::duration<double, std::micro>(got[n].at - sent[i][k]).count());
        }
    }
}

// A stroke from every device at 50 mouse messages a second, each message
// timed from its send to its pen event.
void Stroke(HonestClass& honest, Samples& samples, int stroke)
{
    std::vector<size_t> before;
    for (const auto& pen : honest.pens)
        before.push_back(pen->All().size());
    std::vector<std::vector<Clock::time_point>> sent(kStudents, std::vector<Clock::time_point>(kStrokes));
    std::thread drawing([&] {
        const Clock::time_point start = Clock::now();
        for (int k = 0; k < kStrokes; ++k)
        {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * k));
            const uint32_t type = k == 0 ? YMP_MOUSE_DOWN : k == kStrokes - 1 ? YMP_MOUSE_UP : YMP_MOUSE_MOVE;
            for (int i = 0; i < kStudents; ++i)
            {
                sent[i][k] = Clock::now();
                honest.devices[i]->Mouse(type, 100 + k, 10 + 20 * i + stroke % 5);
            }
        }
    });
    const bool all = ndtest::Eventually([&] {
        for (int i = 0; i < kStudents; ++i)
            if (honest.pens[i]->All().size() < before[i] + kStrokes)
                return false;
        return true;
    });
    drawing.join();
    if (!all)
    {
        samples.failed = "not every mouse message became a pen event";
        return;
    }
    for (int i = 0; i < kStudents; ++i)
    {
        const std::vector<pentest::PenSeen> seen = honest.pens[i]->All();
        for (int k = 0; k < kStrokes; ++k)
        {
            const pentest::PenSeen& pen = seen[before[i] + k];
            if (pen.x != float(100 + k) || pen.y != float(10 + 20 * i + stroke % 5))
                samples.failed = "a pen event out of order or at the wrong point";
            samples.mouse.push_back(std::chrono::duration<double, std::micro>(pen.at - sent[i][k]).count());
        }
    }
}

bool AttackersGone()
{
    YNDNetworkDeviceManagerProbe* probe = ndtest::ManagerProbe();
    return probe->GetPendingCount(0) + probe->GetPendingCount(1) == 0 &&
           ndtest::StudentDevices() == uint32_t(kStudents);
}

void PutFigures(benchmark::State& state, const char* name, const std::vector<double>& attacked,
                const std::vector<double>& quiet, bool& met)
{
    const double median = benchranges::Percentile(attacked, 0.5);
    const double p99 = benchranges::Percentile(attacked, 0.99);
    const double quietMedian = benchranges::Percentile(quiet, 0.5);
    const double quietP99 = benchranges::Percentile(quiet, 0.99);
    const std::string prefix(name);
    state.counters[prefix + "_median_us"] = median;
    state.counters[prefix + "_p99_us"] = p99;
    state.counters[prefix + "_quiet_median_us"] = quietMedian;
    state.counters[prefix + "_quiet_p99_us"] = quietP99;
    state.counters[prefix + "_median_ratio"] = quietMedian > 0 ? median / quietMedian : 0;
    state.counters[prefix + "_p99_ratio"] = quietP99 > 0 ? p99 / quietP99 : 0;
    met = met && median <= 1.5 * quietMedian && p99 <= 5 * quietP99 && p99 < 20000;
    std::printf("%s: attacked median %.0f us p99 %.0f us; quiet median %.0f us p99 %.0f us (%zu and %zu samples)\n",
                name, median, p99, quietMedian, quietP99, attacked.size(), quiet.size());
}

void BM_HonestClassUnderAttack(benchmark::State& state)
{
    HonestClass honest;
    YDKPtr<YVDDeviceManager> voteDevices = ndtest::Service<YVDDeviceManager>(IID_YVDDeviceManager);
    honest.factory = ndtest::Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    const deviceside::NamedClass period =
        deviceside::ActiveClassOf(L"Attacked bench period", L"8642", L"Honest", kStudents);
    if (voteDevices.IsNull() || honest.factory.IsNull() || period.rows.size() != size_t(kStudents))
    {
        state.SkipWithError("no active class or vote layer");
        return;
    }
    honest.rows = period.rows;
    honest.teacher = std::make_unique<HonestDevice>(false, "honest-teacher", true);
    if (!honest.teacher->Teach(ndtest::TeacherCode()))
    {
        state.SkipWithError("the teacher did not log in");
        return;
    }
    for (int i = 0; i < kStudents; ++i)
    {
        honest.devices.push_back(std::make_unique<HonestDevice>(i >= kStudents / 2, "honest-" + std::to_string(i), true));
        if (!honest.devices.back()->Join("8642", honest.rows[i], "Honest" + std::to_string(i)))
        {
            state.SkipWithError("a student did not log in");
            return;
        }
    }
    if (!deviceside::ListenToNetworkHandsets(voteDevices, kStudents, honest.heard))
    {
        state.SkipWithError("the class's handsets are not in the vote layer");
        return;
    }
    honest.master = votetest::DevicesOf(voteDevices).front();
    for (int i = 0; i < kStudents; ++i)
    {
        honest.pens.push_back(std::make_unique<pentest::PenEvents>());
        YDKPtr<YTDDevice> tablet = deviceside::ConnectedTablet(period.names[i], *honest.pens.back());
        if (tablet.IsNull() || !tablet->SetEnabled(1, 0, 1, 0x04))
        {
            state.SkipWithError("a student's tablet did not come");
            return;
        }
        honest.tablets.push_back(tablet);
    }
    for (int i = 0; i < kStudents; ++i)
        if (!ndtest::Eventually([&] { return honest.devices[i]->Mode() == YMP_MODE_COLLABORATE_NATIVE; }))
        {
            state.SkipWithError("a student's tablet is not collaborating");
            return;
        }

    Samples attacked, quiet;
    int attacks = 0, cutShort = 0, strokes = 0;
    std::atomic<bool> sampling{false};
    uint32_t peakPending = 0; // the sampler's, read once it is joined
    std::thread sampler;
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            const bool underAttack = (turn + side) % 2 == 0;
            Samples& samples = underAttack ? attacked : quiet;
            std::unique_ptr<yoreltest::ProcessPeer> harness;
            if (underAttack)
            {
                // The slow readers take desktop control: their rows run in a
                // case of their own, as in the attack test.
                harness = benchhostile::Start(YOREL_BENCH_PYTHON, HOSTILE_SOURCE_DIR, {"--skip", "slow reader"});
                sampling = true;
                sampler = std::thread([&] {
                    YNDNetworkDeviceManagerProbe* probe = ndtest::ManagerProbe();
                    while (sampling)
                    {
                        peakPending = std::max(peakPending, probe->GetPendingCount(0) + probe->GetPendingCount(1));
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                });
                // Each attacked side works at a later point of the scenario.
                yoreltest::PumpFor(std::chrono::seconds(kRampSeconds + kStepSeconds * (attacks % kTurns)));
                ++attacks;
            }
            VoteRounds(honest, samples);
            Stroke(honest, samples, strokes++);
            if (harness)
            {
                cutShort += harness->WaitExit(std::chrono::milliseconds(1)) >= 0;
                harness.reset();
                sampling = false;
                sampler.join();
            }
            // Untimed: the attackers' connections are closed again.
            if (!ndtest::Eventually(AttackersGone))
                samples.failed = "the attackers' connections stayed, or an honest student left";
            yoreltest::PumpFor(std::chrono::milliseconds(500));
            if (!samples.failed.empty())
                state.SkipWithError((std::string(underAttack ? "under attack: " : "quiet: ") + samples.failed).c_str());
        }
        ++turn;
    }
    bool met = true;
    PutFigures(state, "vote", attacked.vote, quiet.vote, met);
    PutFigures(state, "mouse", attacked.mouse, quiet.mouse, met);
    state.counters["goals_met"] = met ? 1 : 0;
    // An attack that ended before its side's work did not cover it.
    state.counters["attacks_ended_early"] = cutShort;
    // Connections not logged in at once: the attack was there.
    state.counters["attack_peak_pending"] = peakPending;
    int connected = 0;
    for (const auto& device : honest.devices)
        connected += device->Connected();
    state.counters["honest_connected"] = connected;
    state.counters["teacher_connected"] = honest.teacher->Connected();

    for (const YDKPtr<YTDDevice>& tablet : honest.tablets)
        tablet->SetEnabled(0, 0, 0, 0x04);
    for (auto& pen : honest.pens)
        pen->StopAll();
    honest.heard.StopAll();
    honest.devices.clear();
    honest.teacher.reset();
    deviceside::LetGoOfTablets(honest.tablets);
    ndtest::Eventually([] { return ndtest::StudentDevices() == 0; });
}
} // namespace

BENCHMARK(BM_HonestClassUnderAttack)->Iterations(kTurns)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const benchhome::RunHome home("bench-netclassroom-hostile");
    if (!home.Made())
        return 2;
    YMPServiceFactory().SetLogFunction([](const char*) {});
    // The host tests' settings as they stand: the connection gate is part
    // of what is attacked.
    return benchdisplay::RunOnOwnDisplay(
        argc, argv, benchclassroom::Host(),
        [] { return !ndtest::Manager().IsNull() && ndtest::ManagerProbe() != nullptr; },
        "the classroom server did not load");
}
