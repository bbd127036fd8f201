// A student tablet's pen move to the point of an open stroke, through the
// student view (posted on the device's source, delivered by the view's
// event manager, filtered and mapped to the page), against the page view's
// own tablet move of the same point on a page view of the same kind.
// Goal: at most 1.5 times the page view's move.
#include <benchmark/benchmark.h>

#include "BenchPageView.h"
#include "BenchRatio.h"
#include "PadPen.h"
#include "YDKUtils.h"
#include "YOMCodes.h"
#include "YBSFakeTablets.h"
#include "YSACoteachGlobals.h"
#include "YSAStudentToolsWindow.h"
#include "YSAStudentWindow.h"

namespace
{
using namespace benchpageview;

// Runs the main loop until the condition holds; false after ten seconds.
template <class Condition> bool PumpUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

void BM_StudentPenMove(benchmark::State& state)
{
    Fixture fixture;
    YSASetCoteachFactories(fixture.factory, fixture.objects);
    Host reference(fixture.factory, fixture.empty, 0);
    YDKPtr<YOMToolObject> ink;
    fixture.objects->CreateInkTool(5, 0xFF000000, 255, 0, 0, &ink);
    reference.View()->SetTabletTool(ink, YOM_TOOL_PEN);

    YDKPtr<YWSWindow> parent;
    g_oWindowFactory->CreateWindow(L"Collaboration", 0, 0, kWindowWidth, kWindowHeight, 0x14000, 0, nullptr, &parent);
    parent->Show(1);
    YDKPtr<ybstest::FakeTabletDevice> pad;
    pad.Attach(new ybstest::FakeTabletDevice(L"Pad 01", YTD_PRODUCT_WIRELESS_PAD, 1, 10000, 7500));
    YSAStudentWindow* student = new YSAStudentWindow(parent, pad, L"", 7);
    student->GetWindow()->SetBounds(0, 0, kWindowWidth, kWindowHeight);
    SettleView();
    student->GetToolsWindow()->SelectTool(YSA_STUDENT_TOOL_PEN);
    bool ready = student->HasDeviceTransform() && padtest::PostPadPen(pad, YTD_PEN_DOWN, 1000, 1000) &&
                 PumpUntil([&] { return student->IsPenDown(); });
    reference.View()->OnTabletDown(student->GetPenPoint(), 0, nullptr);
    if (!ready)
        state.SkipWithError("the student view took no stroke");

    // Back and forth by a step, so that no move repeats the one before;
    // the page view moves by the same page distance.
    float step = 10;
    RunRatio(
        state,
        [&] {
            step = -step;
            const float before = student->GetPenPoint().x;
            return padtest::PostPadPen(pad, YTD_PEN_MOVE, 5000 + step, 3000) &&
                   PumpUntil([&] { return student->GetPenPoint().x != before; });
        },
        [&] {
            YOSPOINT point = student->GetPenPoint();
            point.x += step * 0.1f;
            reference.View()->OnTabletMove(point, 0, nullptr, 1);
            return true;
        });

    reference.View()->OnTabletUp(student->GetPenPoint(), 0, nullptr);
    student->Release();
    parent->Destroy();
    pad.Release();
    YSASetCoteachFactories(nullptr, nullptr);
}
} // namespace

BENCHMARK(BM_StudentPenMove)->Iterations(300)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
