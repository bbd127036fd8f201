// The wizard's four steps as the dialog makes them, each with the run's
// manager and a count of one reference. GTK thread only.
#pragma once

#include "YICLessonWizardManagerCallback.h"
#include "YICLessonWizardView.h"
#include "yws/YWSWindowSystem.h"

YICLessonWizardView* YICCreateDefineStep(YICLessonWizardManagerCallback* manager);
YICLessonWizardView* YICCreateSelectStep(YICLessonWizardManagerCallback* manager);
YICLessonWizardView* YICCreateRefineStep(YICLessonWizardManagerCallback* manager);
YICLessonWizardView* YICCreateReviewStep(YICLessonWizardManagerCallback* manager);
// The key that closes the wizard from every step closes its dialog.
inline void YICCloseOnWizardKey(YICLessonWizardManagerCallback* manager, uint8_t key)
{
    if (key != YIC_KEY_CLOSE_WIZARD || manager == nullptr)
        return;
    if (YWSWindow* dialog = manager->GetDialogWindow())
        dialog->Close();
}
// How often a select, refine or review step ran Initialize (0 for others).
uint32_t YICStepInitializeCount(YICLessonWizardView* step);
