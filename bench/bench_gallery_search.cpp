// The gallery's search over 5,000 items (names and two keywords each), in
// the program's own windows on an X server of the run's own: from the
// search bar's text to the results drawn in the content pane (the search
// job on the worker, its results handed to the GTK thread, the pane laid
// out and its paint done), beside the same matching done by a plain loop
// over the same strings in the same run. Texts that find one item, a few
// hundred and every item, and one that finds none, take turns. Goal: the
// median at most 3 times the loop's; and the window responsive throughout:
// a main-loop timer of 10 ms is never served later than 100 ms (counter
// worst_late_ms, the latest over all searches; timer_ticks, how often it ran).
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <fstream>
#include <string>
#include <vector>

#include "BenchOwnDisplay.h"
#include "BenchRanges.h"
#include "BenchRunHome.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YSAGalleryManager.h"
#include "YSAGalleryProgram.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kItems = 5000;
constexpr double kRatioGoal = 3;
constexpr double kLateGoalMs = 100;
const wchar_t* const kWords[] = {L"Apple", L"Bear", L"Cello", L"Dune", L"Owl", L"Ferry", L"Goose", L"Harp"};
// One item, 1 in 8 names and their keywords, every item (its keyword), none.
const wchar_t* const kTexts[] = {L"owl 4244", L"goose", L"keyword", L"zebra"};

struct Strings
{
    std::wstring name, first, second;
};
std::vector<Strings> g_strings;

bool Loaded()
{
    return YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_gallery.yrf") &&
           YDKEventManager::InitializeMessages();
}

// The store of the run, filed in ten folders under the gallery folder, and
// the program's windows over it.
bool MakeGallery(std::wstring* folder)
{
    g_pGalleryManager = new YSAGalleryManager();
    if (!YSAMakeGalleryWindows())
        return false;
    g_pGalleryManager->AddTopFolders();
    *folder = g_pGalleryManager->GetGalleryFolderPath() + L"\\Bench";
    for (int i = 0; i < kItems; ++i)
    {
        const std::wstring sub = *folder + L"\\Shelf " + std::to_wstring(i % 10);
        g_pGalleryManager->_EnsureFolderPath(sub);
        YDKPtr<YSAGalleryItem> item;
        item.Attach(new YSAGalleryItem(YSA_ITEM_IMAGE, nullptr, nullptr, false, false));
        const Strings strings{std::wstring(kWords[i % 8]) + L" " + std::to_wstring(i), L"keyword", kWords[(i + 3) % 8]};
        item->SetName(strings.name);
        std::ofstream(YDKToUTF8(item->GetContentPath().c_str()), std::ios::binary) << "content " << i;
        item->ComputeSignature();
        item->UpdateSortKey();
        item->SetFolders({sub});
        item->SetKeywords({strings.first, strings.second});
        g_pGalleryManager->AddItem(item, false);
        g_strings.push_back(strings);
    }
    g_pGalleryManager->ShowFolder(*folder);
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    return true;
}

// The main loop's lateness: a 10 ms timer, the most it came late.
struct Lateness
{
    Clock::time_point last = Clock::now();
    double worstMs = 0;
    int ticks = 0;
    static gboolean Tick(gpointer data)
    {
        Lateness* self = static_cast<Lateness*>(data);
        const Clock::time_point now = Clock::now();
        self->worstMs =
            std::max(self->worstMs, std::chrono::duration<double, std::milli>(now - self->last).count() - 10);
        self->last = now;
        ++self->ticks;
        return TRUE;
    }
};

// One search through the store as the search bar starts it, until its
// results are drawn; its microseconds, or -1.
double SearchOnce(const wchar_t* text, Lateness* lateness)
{
    const Clock::time_point begin = Clock::now();
    lateness->last = begin;
    g_pGalleryManager->Search(text);
    if (!yoreltest::PumpUntil([] { return !g_pGalleryManager->IsSearching(); }, std::chrono::seconds(30)))
        return -1;
    gdk_window_process_all_updates();
    gdk_flush();
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
}

// The same matching as a plain loop: names and keywords holding the text,
// case ignored; its microseconds.
double LoopOnce(const wchar_t* text, size_t* found)
{
    const Clock::time_point begin = Clock::now();
    std::wstring wanted(text);
    for (wchar_t& c : wanted)
        c = static_cast<wchar_t>(std::towlower(c));
    const auto holds = [&](const std::wstring& value) {
        std::wstring lower(value);
        for (wchar_t& c : lower)
            c = static_cast<wchar_t>(std::towlower(c));
        return lower.find(wanted) != std::wstring::npos;
    };
    std::vector<const Strings*> matches;
    for (const Strings& strings : g_strings)
        if (holds(strings.name) || holds(strings.first) || holds(strings.second))
            matches.push_back(&strings);
    *found = matches.size();
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
}

void BM_SearchAgainstAPlainLoop(benchmark::State& state)
{
    std::wstring folder;
    if (!MakeGallery(&folder))
    {
        state.SkipWithError("the gallery's windows were not made");
        return;
    }
    Lateness lateness;
    const guint timer = g_timeout_add(10, &Lateness::Tick, &lateness);
    std::vector<double> ours, loop;
    size_t found = 0;
    for (auto _ : state)
        for (const wchar_t* text : kTexts)
        {
            const double searched = SearchOnce(text, &lateness);
            if (searched < 0)
            {
                state.SkipWithError("a search did not end");
                break;
            }
            ours.push_back(searched);
            loop.push_back(LoopOnce(text, &found));
            // Back to the folder between searches, as the cancel button does.
            g_pGalleryManager->Search(L"");
            yoreltest::PumpUntil([] { return !g_pGalleryManager->IsSearching(); }, std::chrono::seconds(30));
            lateness.last = Clock::now();
        }
    g_source_remove(timer);
    benchranges::PutMedians(state, ours, loop, kRatioGoal);
    state.counters["worst_late_ms"] = lateness.worstMs;
    state.counters["timer_ticks"] = lateness.ticks;
    state.counters["goal_late_ms"] = kLateGoalMs;
    YSAReleaseGalleryWindows();
    g_pGalleryManager->_RemoveIndexFile();
    g_pGalleryManager->Release();
    g_pGalleryManager = nullptr;
    // The archive's tables go before the window system's teardown unloads
    // the code their entries came from.
    YDKEventManager::UninitializeMessages();
    g_oStringTable.Release();
    g_oResource.Release();
}
BENCHMARK(BM_SearchAgainstAPlainLoop)->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    const benchhome::RunHome home("bench-gallery-search");
    if (!home.Made())
        return 2;
    return benchdisplay::RunOnOwnDisplay(argc, argv, yoreltest::WindowSystemServices(), &Loaded,
                                         "the gallery's archive or the event manager did not load");
}
