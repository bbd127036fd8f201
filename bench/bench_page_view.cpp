// The page view's repaints on a page of 5,000 strokes of 50 points, fitted
// into 800 x 600 (the notebook's view flags):
// (a) a flush of a 40 x 40 dirty rectangle, against the same flush on an
//     empty page: the cost does not grow with the page (goal <= 1.5x);
// (b) a repaint of the whole page (the image drawn again and shown), against
//     the object model drawing the page into an off-screen graphics of the
//     same size directly (goal <= 1.2x).
// Each side's fastest of many turns taken in alternation.
#include <benchmark/benchmark.h>

#include <random>

#include "BenchPageView.h"
#include "BenchRatio.h"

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
} // namespace

BENCHMARK(BM_PageViewFlush)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageViewRepaint)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
