// A student tablet's pen move to the point of an open stroke, through the
// student view: the device's report posted on its source, carried by the
// process's event host and the view's event manager to the GTK thread,
// filtered, mapped to the page and moved on the page view; against the page
// view's own tablet move of the same point. The same move handed straight
// to the view shows what the queue costs.
// Goal: at most 1.5 times the page view's move, through the queue.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "BenchPageView.h"
#include "BenchRatio.h"
#include "PadPen.h"
#include "YOMCodes.h"
#include "YBSFakeTablets.h"
#include "YSACoteachGlobals.h"
#include "YSAStudentToolsWindow.h"
#include "YSAStudentWindow.h"

namespace
{
using namespace benchpageview;

// The device's pen event, handed to the view as its event manager does.
bool Deliver(YSAStudentWindow* view, YTDDevice* device, uint32_t code, float x, float y)
{
    YDKPtr<YOSEventSource> source;
    if (!device->GetEventSource(&source) || source.IsNull())
        return false;
    YTD_TABLET_PEN_RECORD record;
    padtest::FillPadPen(record, device, source, code, x, y);
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateEvent(&record.header, &event) || event.IsNull())
        return false;
    view->OnEvent(event);
    return true;
}

// The device's pen event posted on its source, as its bridge posts it, and
// the main loop served until the view has it.
bool Post(YSAStudentWindow* view, YTDDevice* device, uint32_t code, float x, float y, float reachedX)
{
    if (!padtest::PostPadPen(device, code, x, y))
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (view->GetPenPoint().x != reachedX)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::yield();
    }
    return true;
}

void PenMove(benchmark::State& state, bool queued)
{
    Fixture fixture;
    // The event host carries posted events only while the services run.
    benchwindows::System().core->StartServices();
    YSASetCoteachFactories(fixture.factory, fixture.objects);
    YDKPtr<YWSWindow> parent;
    g_oWindowFactory->CreateWindow(L"Collaboration", 0, 0, kWindowWidth, kWindowHeight, 0x14000, 0, nullptr, &parent);
    parent->Show(1);
    YDKPtr<ybstest::FakeTabletDevice> pad;
    pad.Attach(new ybstest::FakeTabletDevice(L"Pad 01", YTD_PRODUCT_WIRELESS_PAD, 1, 10000, 7500));
    YSAStudentWindow* student = new YSAStudentWindow(parent, pad, L"", 7);
    student->GetWindow()->SetBounds(0, 0, kWindowWidth, kWindowHeight);
    SettleView();
    student->GetToolsWindow()->SelectTool(YSA_STUDENT_TOOL_PEN);
    const bool ready =
        student->HasDeviceTransform() && Deliver(student, pad, YTD_PEN_DOWN, 1000, 1000) && student->IsPenDown();
    if (!ready)
        state.SkipWithError("the student view took no stroke");

    // Back and forth between two points some 40 page units apart, so that
    // every move adds to the stroke; the page view moves between the same
    // two points.
    Deliver(student, pad, YTD_PEN_MOVE, 4800, 3000);
    const YOSPOINT first = student->GetPenPoint();
    Deliver(student, pad, YTD_PEN_MOVE, 5200, 3000);
    const YOSPOINT second = student->GetPenPoint();
    bool there = false;
    RunRatio(
        state,
        [&] {
            there = !there;
            const float x = there ? 4800 : 5200, reached = there ? first.x : second.x;
            if (queued)
                return Post(student, pad, YTD_PEN_MOVE, x, 3000, reached);
            Deliver(student, pad, YTD_PEN_MOVE, x, 3000);
            return student->GetPenPoint().x == reached;
        },
        [&] {
            there = !there;
            student->GetPageView()->OnTabletMove(there ? first : second, 0, nullptr, 1);
            return true;
        });

    Deliver(student, pad, YTD_PEN_UP, 5000, 3000);
    student->Release();
    parent->Destroy();
    pad.Release();
    YSASetCoteachFactories(nullptr, nullptr);
    benchwindows::System().core->StopServices();
}

void BM_StudentPenMove(benchmark::State& state)
{
    PenMove(state, true);
}

void BM_StudentPenMoveHandedToView(benchmark::State& state)
{
    PenMove(state, false);
}
} // namespace

BENCHMARK(BM_StudentPenMove)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudentPenMoveHandedToView)->Iterations(300)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
