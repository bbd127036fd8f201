// The activity wizard's GUI benchmarks: a new run of the dialog over the
// demo pack on an X server of the benchmark's own, `during` called inside
// its modal loop once the window shows (it ends the run), and the main that
// brings the wizard's test services up.
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <functional>
#include <string>

#include "BenchOwnDisplay.h"
#include "SelectStepSupport.h"

namespace benchwizardrun
{
inline void RunNewWizard(benchmark::State& state, const std::function<void(YICLessonWizardWindowImpl*)>& during)
{
    yoreltest::BindModuleArchive(L"con_lessonwizard.yrf");
    g_oRepositoryManager.Release();
    g_oRoot->GetInterface(IID_YICRepositoryManager, g_oRepositoryManager.Receive());
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    bool ran = false;
    const uint32_t result = wizardui::RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [&](YICLessonWizardWindowImpl* run) {
        ran = true;
        during(run);
    });
    if (!ran)
        state.SkipWithError(("the wizard did not open: " + std::to_string(result) +
                             (g_oRepositoryManager.IsNull() ? ", no repository manager" : ""))
                                .c_str());
    dialog.Release();
    g_oRepositoryManager.Release();
    yoreltest::UnbindModuleArchive();
}

inline int Main(int argc, char** argv)
{
    // The installation comes from this build's staged tree.
    ::setenv("YOREL_STAGE", YOREL_STAGE_DIR, 0);
    return benchdisplay::RunOnOwnDisplay(argc, argv, wizardui::Services(), [] { return true; },
                                         "the wizard's services did not load");
}
} // namespace benchwizardrun
