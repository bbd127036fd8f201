// The document manager's SAVE and OPEN of a lesson of 5,000 strokes of 50
// points, on the window system of an X server of its own, against the object
// model's own work in the same run:
// (a) the longest stall of the GTK thread from SAVE until the background
//     save has ended (the command's own call and the longest gap between
//     1 ms ticks of the main loop) against Clone of the same document;
//     goals: at most 1.2 x and at most 50 ms;
// (b) OPEN of the saved file until the manager has installed it and ended
//     the operation against the ink serializer's Load of the file alone;
//     goal: at most 1.2 x.
// Ten turns of each side, in alternation; counters are ranges over the turns
// (min_, max_), and the goals' ratios of each side's fastest turn (best_) and
// the median of the turns' ratios (median_). A turn here takes 15 or 25 ms for
// the same work, whichever side it is, as the machine happens to be: a
// single turn's ratio says little.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <random>

#include "BenchWindowSystem.h"
#include "YDKEventManager.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEvents.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMServicesImpl.h"
#include "ink/YOMInkSerializer.h"
#include "yom/YOMObjectModel.h"

namespace
{
using namespace benchwindows;

constexpr int kStrokes = 5000;
constexpr int kRuns = 10;

YDKPtr<YOMDocument> MakeLesson(YOMObjectFactory* factory)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(10, 1300), y(10, 700), step(-4, 4);
    YDKPtr<YOSList> strokes;
    g_oObjectFactory->CreateList(&strokes);
    for (int s = 0; s < kStrokes; ++s)
    {
        std::vector<YOSPOINT> points{{x(random), y(random)}};
        YOSRECT box{points[0].x, points[0].y, points[0].x, points[0].y};
        while (points.size() < 50)
        {
            const YOSPOINT next{points.back().x + 1 + step(random), points.back().y + step(random)};
            box = {std::min(box.left, next.x), std::min(box.top, next.y), std::max(box.right, next.x),
                   std::max(box.bottom, next.y)};
            points.push_back(next);
        }
        YDKPtr<YOMObject> stroke;
        factory->CreateStroke(nullptr, box.left, box.top, box.right, box.bottom, 0, points.data(),
                              uint32_t(points.size()), 3, 0xFF203080u, 0, YOM_COLOR_NONE, 255, &stroke);
        strokes->AddTail(stroke);
    }
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, strokes, &layer);
    YDKPtr<YOSList> layers, pages;
    g_oObjectFactory->CreateList(&layers);
    layers->AddTail(layer.Get());
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, 1366, 768, 0xFFFFFFFFu, layers, &page);
    g_oObjectFactory->CreateList(&pages);
    pages->AddTail(static_cast<YOMObject*>(page.Get()));
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, pages, &document);
    document->FinishBuild();
    document->PrepareForUse();
    return document;
}

// Ticks of the main loop every millisecond; the longest gap between two.
struct Ticker
{
    Clock::time_point last = Clock::now();
    double longest = 0;
    static gboolean Tick(gpointer data)
    {
        Ticker* self = static_cast<Ticker*>(data);
        const Clock::time_point now = Clock::now();
        self->longest = std::max(self->longest, Micros(self->last, now) - 1000);
        self->last = now;
        return TRUE;
    }
};

void Serve(YOMDocumentManagerImpl* manager)
{
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
    while (manager->IsBusy() && Clock::now() < limit)
        g_main_context_iteration(nullptr, TRUE);
}

void BM_DocumentSaveAndOpen(benchmark::State& state)
{
    WindowSystem& system = System();
    YDKPtr<YOMObjectFactory> factory;
    factory.Attach(new YOMObjectFactoryImpl());
    YOMGlobals().objectFactory = factory;
    YOMSerializerManagerImpl* serializers = new YOMSerializerManagerImpl();
    YDKPtr<YOMInkSerializer> ink;
    ink.Attach(new YOMInkSerializer());
    serializers->AddSerializer(ink);
    YOMGlobals().serializerManager.Attach(serializers);
    YOMRegisterEventTypes();
    YDKEventManager::InitializeMessages();

    YDKPtr<YWSWindow> host;
    g_oWindowFactory->CreateWindow(L"Lesson", 0, 0, 640, 480, 0x14000, 0, nullptr, &host);
    host->Show(1);
    YDKPtr<YOMDocumentManagerImpl> manager;
    manager.Attach(new YOMDocumentManagerImpl(host, L"Bench", 0x0F));
    YDKPtr<YOMDocument> lesson = MakeLesson(factory);
    const std::wstring path = (system.scratch / "lesson.ink").wstring();
    manager->SetDocument(lesson, nullptr);
    // The first save names the file; the timed ones write to it.
    manager->Save(path.c_str());

    Range stall, cloneTime, stallRatio, open, load, openRatio;
    std::vector<double> stallRatios, openRatios;
    for (int run = 0; run < kRuns; ++run)
    {
        // (a)
        Ticker ticker;
        const guint source = g_timeout_add(1, &Ticker::Tick, &ticker);
        const Clock::time_point begin = Clock::now();
        // SAVE's own handler (no view here to route it through).
        if (!manager->SaveFlow(false, false))
            state.SkipWithError("the save did not start");
        const double call = Micros(begin, Clock::now());
        ticker.last = Clock::now();
        ticker.longest = 0;
        Serve(manager);
        g_source_remove(source);
        const double ours = std::max(call, ticker.longest);
        const Clock::time_point cloneBegin = Clock::now();
        YDKPtr<YOSObject> copy;
        lesson->Clone(&copy);
        const double reference = Micros(cloneBegin, Clock::now());
        copy.Release();
        stall.Add(ours / 1000);
        cloneTime.Add(reference / 1000);
        stallRatio.Add(ours / reference);
        stallRatios.push_back(ours / reference);

        // (b), the reference first in every other turn.
        double loaded = 0, opened = 0;
        for (int side = 0; side < 2; ++side)
        {
            if ((run + side) % 2 == 0)
            {
                const Clock::time_point loadBegin = Clock::now();
                YDKPtr<YOSList> list;
                g_oObjectFactory->CreateList(&list);
                ink->Load(list, path.c_str(), nullptr, nullptr, 1);
                loaded = Micros(loadBegin, Clock::now());
            }
            else
            {
                const Clock::time_point openBegin = Clock::now();
                manager->Open(path.c_str(), 0, nullptr);
                Serve(manager);
                opened = Micros(openBegin, Clock::now());
            }
        }
        open.Add(opened / 1000);
        load.Add(loaded / 1000);
        openRatio.Add(opened / loaded);
        openRatios.push_back(opened / loaded);
        YDKPtr<YOMDocument> current;
        manager->GetDocument(&current);
        lesson = current;
    }
    for (auto _ : state)
    {
    }
    Put(state, "save_stall_ms", stall);
    Put(state, "clone_ms", cloneTime);
    Put(state, "stall_ratio", stallRatio);
    Put(state, "open_ms", open);
    Put(state, "load_ms", load);
    Put(state, "open_ratio", openRatio);
    state.counters["best_stall_ratio"] = stall.low / cloneTime.low;
    state.counters["median_stall_ratio"] = Percentile(stallRatios, 0.5);
    state.counters["best_open_ratio"] = open.low / load.low;
    state.counters["median_open_ratio"] = Percentile(openRatios, 0.5);
    manager.Release();
    host->Destroy();
    YOMGlobals().serializerManager.Release();
    YOMGlobals().objectFactory.Release();
}
BENCHMARK(BM_DocumentSaveAndOpen)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
