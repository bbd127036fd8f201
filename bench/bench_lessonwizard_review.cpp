// The activity wizard's Next from the refine step to the review step over
// the demo pack (SCIENCE, ages 8-10, "Sort into two groups", habitat into
// land and water), in the dialog on an X server of the run's own: the
// refine step stores its pool, the review step builds the page and the
// preview is painted; beside the page builder's headless build of the same
// activity page in the same run. Back between turns keeps the pool. Goal:
// at most 2 times the headless build.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "BenchRatio.h"
#include "BenchWizardRun.h"
#include "YICActivityPageBuilder.h"

namespace
{
void BM_NextFromRefineToReview(benchmark::State& state)
{
    benchwizardrun::RunNewWizard(state, [&](YICLessonWizardWindowImpl* run) {
        wizardui::ToRefineStep(run);
        YDKPtr<YICActivityData> data = wizardui::DataOf(run);
        auto* source = dynamic_cast<YICActivityBucketSource*>(run->GetManager());
        if (run->GetManager()->GetStep() != YIC_STEP_REFINE || data.IsNull() || source == nullptr)
        {
            state.SkipWithError("the refine step was not reached");
            return;
        }
        YWSWindow* review = run->GetStep(YIC_STEP_REVIEW)->GetWindow();
        // The headless side builds on a page of its own over the same activity.
        run->Next();
        YDKPtr<YICActivityData> copy;
        copy.Attach(new YICActivityData());
        YDKPtr<YOSObject> page;
        if (data->activityPage.IsNull() || !data->activityPage->Clone(&page))
        {
            state.SkipWithError("no activity page");
            return;
        }
        copy->SetTemplateInfo(data->templateInfo);
        copy->SetMode(data->mode);
        copy->SetChoicePool(data->choicePool);
        YDKPtr<YOMPage> ownPage;
        page->QueryInterface(IID_YOMPage, ownPage.Receive());
        copy->SetActivityPage(ownPage);
        YICActivityPageBuilder builder(copy, source, run->GetManager()->GetLocaleCode());
        run->Back();
        RunRatio(
            state,
            [&] {
                run->Next();
                review->Invalidate(1, nullptr);
                review->Update();
                const bool reached = run->GetManager()->GetStep() == YIC_STEP_REVIEW;
                run->Back();
                return reached;
            },
            [&] { return builder.BuildContent() != 0; });
        state.counters["goal_ratio"] = 2;
        run->Cancel();
    });
}
BENCHMARK(BM_NextFromRefineToReview)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchwizardrun::Main(argc, argv);
}
