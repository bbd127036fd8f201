// The collaboration multi-view's layout of 40 student views in a 1920 x 1040
// area (grid, fitting, moving every view's window), against moving 40 plain
// child windows to the same places (goal: at most 2 times the plain moves);
// and the same layout against moving the 40 student views themselves to
// those places, which is what the layout adds to the moves. Each turn
// switches the page's aspect between two values, so that every view moves.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchPageView.h"
#include "BenchRatio.h"
#include "YSACoteachGlobals.h"
#include "YSAMultiViewWindow.h"
#include "YSAStudentWindow.h"

namespace
{
using namespace benchpageview;

constexpr uint32_t kViews = 40;
constexpr float kWidth = 1920;
constexpr float kHeight = 1040;

struct NoCallback final : YSAMultiViewCallback
{
    void OnShowSelection() override {}
    void OnSelectionChanged() override {}
    bool IsPaused() override { return false; }
};

void RunLayout(benchmark::State& state, bool plainReference)
{
    Fixture fixture;
    YSASetCoteachFactories(fixture.factory, fixture.objects);
    YDKPtr<YWSWindow> parent;
    g_oWindowFactory->CreateWindow(L"Collaboration", 0, 0, kWidth, kHeight, 0x14000, 0, nullptr, &parent);
    parent->Show(1);
    NoCallback callback;
    YSAMultiViewWindow* view = new YSAMultiViewWindow(&callback, parent, 0, 0, kWidth, kHeight, 4098);
    std::vector<YSAStudentWindow*> students;
    for (uint32_t i = 0; i < kViews; ++i)
        students.push_back(new YSAStudentWindow(view->GetWindow(), nullptr, L"", static_cast<uint8_t>(i + 1)));
    view->SetStudentList(students);
    SettleView();
    std::vector<YDKPtr<YWSWindow>> plain(kViews);
    for (auto& window : plain)
        g_oWindowFactory->CreateWindow(L"Plain", 0, 0, 10, 10, 4098, 0, parent, &window);
    SettleView();

    const float aspects[2] = {YSA_DEFAULT_ASPECT, 1.5f};
    std::vector<YSA_MULTI_VIEW_CELL> places[2];
    YSA_MULTI_VIEW_GRID grids[2];
    for (int i = 0; i < 2; ++i)
    {
        grids[i] = YSAMultiViewWindow::ComputeGrid(kViews, kWidth, kHeight, aspects[i]);
        YSAMultiViewWindow::ComputeCells(kViews, grids[i], &places[i]);
    }
    int ours = 0, reference = 0;
    RunRatio(
        state,
        [&]
        {
            ours ^= 1;
            view->SetAspectRatio(aspects[ours]);
            view->OnWindowSize(view->GetWindow());
            return view->GetCells().size() == kViews && view->GetCells()[1].view.left == places[ours][1].view.left;
        },
        [&]
        {
            reference ^= 1;
            for (uint32_t i = 0; i < kViews; ++i)
                (plainReference ? plain[i].Get() : students[i]->GetWindow())
                    ->SetBounds(places[reference][i].view.left, places[reference][i].view.top,
                                grids[reference].viewWidth, grids[reference].viewHeight);
            return true;
        });

    view->ReleaseStudents();
    for (YSAStudentWindow* student : students)
        student->Release();
    view->Release();
    for (auto& window : plain)
        window->Destroy();
    parent->Destroy();
    YSASetCoteachFactories(nullptr, nullptr);
}

void BM_MultiViewLayout(benchmark::State& state)
{
    RunLayout(state, true);
}

void BM_MultiViewLayoutOverViewMoves(benchmark::State& state)
{
    RunLayout(state, false);
}
} // namespace

BENCHMARK(BM_MultiViewLayout)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiViewLayoutOverViewMoves)->Iterations(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
