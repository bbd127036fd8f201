// The page view's repaints on a page of 5,000 strokes of 50 points, fitted
// into 800 x 600 (the notebook's view flags):
// (a) a flush of a 40 x 40 dirty rectangle, against the same flush on an
//     empty page: the cost does not grow with the page (goal <= 1.5x);
// (b) a repaint of the whole page (the image drawn again and shown), against
//     the object model drawing the page into an off-screen graphics of the
//     same size directly (goal <= 1.2x).
// (c) a frame of a page transition against a repaint of the whole page
//     (below).
// (d) a move of one stroke made on a remote copy of the page, mirrored by
//     id text and flushed, against the same stroke moved locally (Offset)
//     and flushed (goal <= 1.5x).
// Each side's fastest of many turns taken in alternation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "BenchPageView.h"
#include "BenchRatio.h"
#include "BenchWindowSystem.h"
#include "YDKEventManager.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMSettingsManagerImpl.h"
#include "YSASinglePageWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace
{
using namespace benchwindows;
using namespace benchpageview;

void BM_PageViewFlush(benchmark::State& state)
{
    Fixture fixture;
    {
        Host ours(fixture.factory, fixture.full, 0);
        Host reference(fixture.factory, fixture.empty, kWindowWidth + 20);
        const uint32_t draws = ours.View()->GetLiveInk()->GetPageDrawCount();
        RunRatio(state, [&] { return ours.Flush(); }, [&] { return reference.Flush(); });
        state.counters["page_draws_during_flushes"] = ours.View()->GetLiveInk()->GetPageDrawCount() - draws;
    }
}

void BM_PageViewRepaint(benchmark::State& state)
{
    Fixture fixture;
    {
        Host ours(fixture.factory, fixture.full, 0);
        YDKPtr<YOMPage> page;
        fixture.full->GetCurrentPage(&page);
        YDKPtr<YOSTransform> transform;
        ours.View()->GetViewTransform(3, &transform);
        YDKPtr<YGSOffScreenGraphics> offScreen;
        g_oGraphicsFactory->CreateOffScreenGraphics(static_cast<uint32_t>(kWindowWidth),
                                                    static_cast<uint32_t>(kWindowHeight), &offScreen);
        RunRatio(
            state,
            [&] {
                ours.View()->Invalidate();
                ours.View()->GetCanvas()->Update();
                return true;
            },
            [&] {
                offScreen->BeginDraw();
                offScreen->SetAntialias(1);
                offScreen->FillRectangle(0, 0, kWindowWidth, kWindowHeight, 0xFFFFFFFFu);
                offScreen->SetTransform(transform);
                const bool drawn = page->Draw(offScreen, 0) != 0;
                offScreen->EndDraw();
                return drawn;
            });
    }
}

// (c) One frame of a page transition on a page of 500 strokes at
//     1366 x 768: a timer step (the time since the last step past the
//     interval, the wait not counted) to pixels flushed, against a repaint
//     of the whole page (goal <= 1.2x); and the slowest steps of a 50 ms
//     timer (p99 goal <= 20 ms).
void BM_PageViewTransitionFrame(benchmark::State& state)
{
    typedef std::chrono::steady_clock Clock;
    Fixture fixture;
    YDKPtr<YOMDocument> document = MakeDocument(fixture.objects, 500);
    YDKPtr<YOMPage> page;
    document->GetCurrentPage(&page);
    YDKPtr<YOMAnimation> animation;
    page->QueryInterface(IID_YOMAnimation, animation.Receive());
    // A long fade, so that every frame reports the whole page changed.
    animation->AddStep(YOM_ANIMATION_TRANSITION, 0, 3600.0f, 0, 0);
    {
        Host ours(fixture.factory, document, 0);
        YSASinglePageWindow* view = ours.View();
        view->PlayAnimation(page, YOM_ANIMATION_TRANSITION);
        // The benchmark steps the frames itself.
        view->PauseAnimations();
        SettleView();
        view->GetCanvas()->Update();
        double best[2] = {0, 0};
        std::vector<double> frames;
        int turn = 0;
        for (auto _ : state)
        {
            for (int side = 0; side < 2; ++side)
            {
                const int which = (turn + side) % 2;
                if (which == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(51));
                const Clock::time_point start = Clock::now();
                if (which == 0)
                    view->AnimationTick(false);
                else
                    view->Invalidate();
                view->GetCanvas()->Update();
                gdk_flush();
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                if (which == 0)
                    frames.push_back(seconds);
                if (turn == 0 || seconds < best[which])
                    best[which] = seconds;
            }
            ++turn;
        }
        if (!animation->IsRunning(YOM_ANIMATION_TRANSITION))
            state.SkipWithError("the transition ended");
        std::sort(frames.begin(), frames.end());
        state.counters["ours_ms"] = best[0] * 1000;
        state.counters["reference_ms"] = best[1] * 1000;
        state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
        state.counters["p99_frame_ms"] =
            frames.empty() ? 0 : frames[std::min(frames.size() - 1, frames.size() * 99 / 100)] * 1000;
        view->StopPageAnimations(YOM_ANIMATION_ALL, true);
    }
}

// (d)
void BM_PageViewRemoteMove(benchmark::State& state)
{
    Fixture fixture;
    {
        Host ours(fixture.factory, fixture.full, 0);
        YDKPtr<YOMPage> page;
        fixture.full->GetCurrentPage(&page);
        YDKPtr<YOMObject> layer, local;
        page->GetActiveChild(&layer);
        layer->GetChild(layer->GetChildCount() / 2, &local);
        YDKPtr<YOSString> idText;
        local->GetIdText(&idText);
        YDKPtr<YOMDocument> copy;
        fixture.full->CopyForSave(&copy);
        YDKPtr<YOMPage> remotePage;
        copy->GetCurrentPage(&remotePage);
        YDKPtr<YOMObject> remoteLayer, remote;
        remotePage->GetActiveChild(&remoteLayer);
        for (uint32_t i = 0; i < remoteLayer->GetChildCount() && remote.IsNull(); ++i)
        {
            YDKPtr<YOMObject> child;
            YDKPtr<YOSString> text;
            remoteLayer->GetChild(i, &child);
            if (child->GetIdText(&text) && std::wstring(text->GetBuffer()) == idText->GetBuffer())
                remote = child;
        }
        if (remote.IsNull())
        {
            state.SkipWithError("no remote copy of the stroke");
            return;
        }
        float step = 5;
        RunRatio(
            state,
            [&] {
                // The peer moved its stroke to where the local one is, and on.
                YOSPOINT a = {0, 0}, b = {0, 0};
                float angle = 0;
                local->GetGeometry(&a, &b, &angle);
                step = -step;
                remote->SetBounds(a.x + step, a.y, b.x + step, b.y, angle);
                ours.View()->ApplyRemoteObjectChanged(remote);
                ours.View()->GetCanvas()->Update();
                return true;
            },
            [&] {
                step = -step;
                local->Offset(step, 0);
                ours.View()->GetCanvas()->Update();
                return true;
            });
    }
}
} // namespace

BENCHMARK(BM_PageViewRemoteMove)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageViewFlush)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageViewRepaint)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageViewTransitionFrame)->Iterations(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
