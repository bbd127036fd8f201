// The wizard dialog on the test's X server over the demo pack: the modes
// and their results, the restore chain of a stored activity (edit starts
// on the refine step, refresh builds the page without a window), Back and
// Next with their captions, the define step's unchanged choices, the help
// topics, an empty repository, the close key, and fifty runs that leave
// nothing alive. Also the plug-in as the core loads it: the factory and
// its dialogs.
#include "WizardTestSupport.h"
#include "YICDefineActivityStep.h"
#include "YICWizardSteps.h"
#include "YICCatalogServices.h"
#include "YICLocalRepositoryImpl.h"

namespace wizardui
{
namespace
{
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", Services()));

::testing::Environment* const g_templates = ::testing::AddGlobalTestEnvironment(new TemplateFolderEnvironment());

// Gives a window's text for comparing captions. A null window, a failed GetText and a null string
// all come back as the empty string, so a missing window shows up as a failed comparison and not
// as a crash in the test.
std::string Utf8(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return std::string();
    return YDKToUTF8(text->GetBuffer());
}

class WizardDialogTest : public WizardTest
{
protected:
    YDKPtr<YICLessonWizardWindowImpl> NewDialog()
    {
        YDKPtr<YICLessonWizardWindowImpl> dialog;
        dialog.Attach(new YICLessonWizardWindowImpl());
        return dialog;
    }
};

TEST_F(WizardDialogTest, ModesWithoutTheirDescriptionReturnTwoAndMakeNothing)
{
    // The first two cases pass no description, which edit and refresh need. The third passes a
    // valid one, so that its refusal can only come from the unknown mode 7.
    const struct
    {
        uint32_t mode;
        bool description;
    } cases[] = {{YIC_WIZARD_EDIT, false}, {YIC_WIZARD_REFRESH, false}, {7, true}};
    for (const auto& test : cases)
    {
        YDKPtr<YICLessonWizardWindowImpl> dialog = NewDialog();
        YDKPtr<YOSXMLElement> description = test.description ? Description() : YDKPtr<YOSXMLElement>();
        // DoModal is called directly here, not through RunWhileOpen, because these runs must
        // return by themselves: no callback is there to press Cancel.
        EXPECT_EQ(dialog->DoModal(nullptr, test.mode, description), YIC_WIZARD_CANCELLED) << test.mode;
        EXPECT_EQ(dialog->GetManager(), nullptr) << "no manager for mode " << test.mode;
        YDKPtr<YOMDocument> pages;
        EXPECT_FALSE(dialog->GetActivityPage(&pages)) << "nothing to hand out, and no failure";
    }
}

TEST_F(WizardDialogTest, ANewRunOpensOnTheDefineStepAndCancelEndsIt)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog = NewDialog();
    // The callback runs while the dialog is open, and the call returns the run's result. Checks on
    // steps and buttons have to sit in the callback, since GetStep gives null once the run is
    // over.
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        EXPECT_EQ(Utf8(run->GetDialogWindow()), "Activity Wizard");
        EXPECT_NE(yoreltest::TopLevelTitled("Activity Wizard"), nullptr);
        EXPECT_TRUE(run->GetStep(YIC_STEP_DEFINE)->GetWindow()->IsVisible());
        // Walks the step ids from select to review as consecutive numbers. Only the current step's
        // window may be visible.
        for (uint32_t step = YIC_STEP_SELECT; step <= YIC_STEP_REVIEW; ++step)
            EXPECT_FALSE(run->GetStep(step)->GetWindow()->IsVisible()) << step;
        EXPECT_FALSE(run->GetButton(YIC_WIZARD_BACK)->IsEnabled());
        EXPECT_FALSE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());
        EXPECT_TRUE(run->GetButton(YIC_WIZARD_CANCEL)->IsEnabled());
        EXPECT_TRUE(run->GetButton(YIC_WIZARD_HELP)->IsEnabled());
        EXPECT_FALSE(run->GetButton(YIC_WIZARD_FINISH)->IsVisible());
        // "Step 1:" is seven characters long. Only this prefix is compared, so the rest of the
        // instruction can be reworded without touching the test.
        EXPECT_EQ(Utf8(run->GetInstruction()).substr(0, 7), "Step 1:");
        // The step window fills the pane.
        float paneWidth = 0, paneHeight = 0, width = 0, height = 0;
        run->GetWizardPane()->GetClientSize(&paneWidth, &paneHeight);
        run->GetStep(YIC_STEP_DEFINE)->GetWindow()->GetClientSize(&width, &height);
        // Without this lower bound the two comparisons below would also hold for a pane and a step
        // that both measured 0.
        EXPECT_GT(paneWidth, 100.0f);
        EXPECT_EQ(width, paneWidth);
        EXPECT_EQ(height, paneHeight);
        // Cancel as a person presses it.
        YWSWindow* cancel = run->GetButton(YIC_WIZARD_CANCEL);
        float w = 0, h = 0;
        cancel->GetSize(&w, &h);
        // Clicks the middle of the button in screen coordinates, so the press travels through the
        // window system and the button's own handling, which a call to Cancel() would bypass.
        ClickAt(OnScreen(cancel, w / 2, h / 2));
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
    EXPECT_EQ(dialog->GetStep(0), nullptr) << "the run released its steps";
    EXPECT_TRUE(dialog->ReleaseSteps()) << "and a second release does nothing";
    EXPECT_EQ(MappedTopLevels(), 0);
}

TEST_F(WizardDialogTest, AnEditStartsOnTheRefineStepAndBackFromReviewRestoresIt)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog = NewDialog();
    // With a description the edit opens on the refine step, already past define and select. The
    // callback then walks refine, review, refine, select, define, select, define, select, and
    // cancels there.
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_EDIT, Description(), [](YICLessonWizardWindowImpl* run) {
        EXPECT_EQ(Utf8(run->GetDialogWindow()), "Edit Activity");
        EXPECT_EQ(run->GetManager()->GetStep(), YIC_STEP_REFINE);
        EXPECT_TRUE(run->GetStep(YIC_STEP_REFINE)->GetWindow()->IsVisible());
        EXPECT_TRUE(run->GetButton(YIC_WIZARD_BACK)->IsEnabled());
        EXPECT_TRUE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());
        run->Next();
        EXPECT_EQ(run->GetManager()->GetStep(), YIC_STEP_REVIEW);
        // On the last step the same button that reads "Next >" elsewhere reads "Finish", so the
        // caption has to change on the way in and change back on the way out.
        EXPECT_EQ(Utf8(run->GetButton(YIC_WIZARD_NEXT)), "Finish");
        EXPECT_EQ(Utf8(run->GetInstruction()).substr(0, 7), "Step 4:");
        // Taken while the review step shows, so the difference after Back counts just the
        // initialization which that Back causes.
        const uint32_t refines = YICStepInitializeCount(run->GetStep(YIC_STEP_REFINE));
        run->Back();
        EXPECT_EQ(run->GetManager()->GetStep(), YIC_STEP_REFINE);
        EXPECT_EQ(Utf8(run->GetButton(YIC_WIZARD_NEXT)), "Next >");
        EXPECT_EQ(YICStepInitializeCount(run->GetStep(YIC_STEP_REFINE)), refines + 1) << "the refine step restored";
        EXPECT_TRUE(run->GetStep(YIC_STEP_REFINE)->GetWindow()->IsVisible());
        EXPECT_FALSE(run->GetStep(YIC_STEP_REVIEW)->GetWindow()->IsVisible());
        // Back to the define step, then Next with the same choices: the
        // select step is not restored again.
        run->Back();
        // The first Back went from refine to select, this one goes from select to define.
        run->Back();
        EXPECT_EQ(run->GetManager()->GetStep(), YIC_STEP_DEFINE);
        // Read after the walk back has passed the select step, so an initialization done on that
        // walk is already in the number. Next with the same choices must leave it as it is.
        const uint32_t selects = YICStepInitializeCount(run->GetStep(YIC_STEP_SELECT));
        run->Next();
        EXPECT_EQ(run->GetManager()->GetStep(), YIC_STEP_SELECT);
        EXPECT_EQ(YICStepInitializeCount(run->GetStep(YIC_STEP_SELECT)), selects);
        // Another template with the same subject and ages restores it.
        run->Back();
        auto* define = static_cast<YICDefineActivityStep*>(run->GetStep(YIC_STEP_DEFINE));
        YOMSelectionManager* templates = define->GetSelection(YIC_LIST_TEMPLATES);
        // The position of the current template. It must be known to pick a different one below; a
        // negative value would mean that nothing is selected.
        const int32_t chosen = templates->GetSelectedItem(0);
        ASSERT_GE(chosen, 0);
        templates->ClearSelection();
        // Picks a position other than the current one: 0 becomes 1, and any other, such as 3,
        // becomes 0. This needs at least two templates in the list. The old selection is cleared
        // first so that the new item is the only one.
        templates->Select(chosen == 0 ? 1 : 0);
        define->OnTemplateSelected(1);
        run->Next();
        // One more than before: a changed template alone is enough to initialize the select step
        // again, and it happens once.
        EXPECT_EQ(YICStepInitializeCount(run->GetStep(YIC_STEP_SELECT)), selects + 1);
        run->Cancel();
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
}

TEST_F(WizardDialogTest, RefreshBuildsThePageWithoutAWindowOrGivesEighteen)
{
    const struct
    {
        uint32_t mode;
        // Pairs of a text in the stored description and what replaces it, handed to Description().
        // An empty list leaves the description as it is. The second and third cases make the same
        // change and differ only in mode, which shows that the failure result depends on the mode.
        std::vector<std::pair<std::string, std::string>> changes;
        uint32_t result;
    } cases[] = {
        {YIC_WIZARD_REFRESH, {}, YIC_WIZARD_FINISHED},
        // An attribute the repository lacks fails at the select step.
        {YIC_WIZARD_REFRESH, {{"TOPIC NAME=\"habitat\"", "TOPIC NAME=\"colour\""}}, YIC_WIZARD_REFRESH_FAILED},
        {YIC_WIZARD_EDIT, {{"TOPIC NAME=\"habitat\"", "TOPIC NAME=\"colour\""}}, YIC_WIZARD_EDIT_FAILED},
        {YIC_WIZARD_EDIT, {{"MIN_AGE=\"8\"", "MIN_AGE=\"old\""}}, YIC_WIZARD_EDIT_FAILED},
        {YIC_WIZARD_REFRESH, {{"SUBJECT=\"SCIENCE\"", "SUBJECT=\"MUSIC\""}}, YIC_WIZARD_REFRESH_FAILED},
    };
    for (const auto& test : cases)
    {
        YDKPtr<YICLessonWizardWindowImpl> dialog = NewDialog();
        bool shown = false;
        // Looks for a mapped window every 5 milliseconds while DoModal runs the main loop.
        // Checking only afterwards would miss a window that opened and closed again within the
        // run.
        const guint watch = g_timeout_add(
            5,
            [](gpointer data) -> gboolean {
                *static_cast<bool*>(data) = *static_cast<bool*>(data) || MappedTopLevels() > 0;
                // TRUE keeps the timer going. The flag above is only ever or-ed, so one sighting
                // stays recorded even if later ticks see no window.
                return TRUE;
            },
            &shown);
        const uint32_t result = dialog->DoModal(nullptr, test.mode, Description(test.changes));
        // The timer writes to a local variable of this loop pass, so it has to be gone before the
        // pass ends.
        g_source_remove(watch);
        std::string logged;
        // The error log is gathered only to be printed with a wrong result, where it can tell at
        // which point the build stopped.
        for (const std::string& line : yoreltest::LoggedLines(YOS_LOG_ERROR, ""))
            logged += line + "\n";
        EXPECT_EQ(result, test.result) << test.mode << "\n" << logged;
        EXPECT_FALSE(shown);
        EXPECT_EQ(MappedTopLevels(), 0);
        // The remaining checks need a built page, which only the successful refresh has.
        if (test.result != YIC_WIZARD_FINISHED)
            continue;
        YDKPtr<YOMObject> pages;
        // The result is reached from the outside in: the pages object, its first child, then that
        // child's page interface, which carries the metadata. The dialog still hands the pages out
        // after DoModal has returned.
        ASSERT_TRUE(dialog->GetPages(&pages));
        YDKPtr<YOMObject> page;
        ASSERT_TRUE(pages->GetChild(0, &page));
        YDKPtr<YOMPage> activity;
        ASSERT_TRUE(page->QueryInterface(IID_YOMPage, activity.Receive()));
        YDKPtr<YOSObject> stored;
        // Both parts matter: the call must succeed and the stored object must not be null.
        EXPECT_TRUE(activity->GetMetadata(YIC_SAVED_ACTIVITY_DATA, &stored) && !stored.IsNull())
            << "the page keeps its description";
        // A page with metadata but no children would be an empty activity.
        EXPECT_GT(page->GetChildCount(), 0u);
    }
}

TEST_F(WizardDialogTest, HelpTopicsAndNoHelpService)
{
    const char* const topics[] = {"AW_1_Define.htm", "AW_2_Select.htm", "AW_3_Refine.htm", "AW_4_Review.htm",
                                  "Activity Wizard.htm", "Activity Wizard.htm"};
    // Indexes 0 to 3 have their own pages, whose names count from 1, so index 3 gives
    // "AW_4_Review.htm". Indexes 4 and 5 lie past the last step and both give the wizard's general
    // page.
    for (uint32_t step = 0; step < 6; ++step)
    {
        const std::string topic = YDKToUTF8(YICWizardHelpTopic(step));
        EXPECT_EQ(topic, std::string("Suite Software/Using Yorelsuite/Diviveve/Creating an Activity/") + topics[step]);
    }
    // This core runs no help plug-in: Help does nothing and the run goes on.
    YDKPtr<YICLessonWizardWindowImpl> dialog = NewDialog();
    EXPECT_EQ(RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr,
                           [](YICLessonWizardWindowImpl* run) {
                               run->Help();
                               EXPECT_TRUE(run->GetDialogWindow()->IsVisible());
                               run->Cancel();
                           }),
              YIC_WIZARD_CANCELLED);
}

TEST_F(WizardDialogTest, AnEmptyRepositorySaysSoAndReturnsTwo)
{
    // This local pointer keeps the real manager while the global one points at the empty one, and
    // is used to put it back.
    YDKPtr<YICRepositoryManager> real = g_oRepositoryManager;
    YDKPtr<YICRepositoryManagerImpl> empty;
    empty.Attach(new YICRepositoryManagerImpl());
    g_oRepositoryManager = YDKPtr<YICRepositoryManager>(empty.Get());
    // Has to exist before DoModal starts, because it answers the message box that would otherwise
    // wait for a person.
    yoreltest::MessageBoxAnswer answer;
    YDKPtr<YICLessonWizardWindowImpl> dialog = NewDialog();
    // EXPECT, not ASSERT: a failure must not leave the test before the next line restores the
    // manager that the other tests share.
    EXPECT_EQ(dialog->DoModal(nullptr, YIC_WIZARD_NEW, nullptr), YIC_WIZARD_CANCELLED);
    g_oRepositoryManager = real;
    EXPECT_TRUE(answer.answered);
    // The compared beginning is 24 characters, its closing space included.
    EXPECT_EQ(answer.text.substr(0, 24), "No content is available ");
    EXPECT_EQ(dialog->GetStep(0), nullptr);
}

TEST_F(WizardDialogTest, TheCloseKeyOfAStepEndsTheRunWithTwo)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog = NewDialog();
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        auto* define = static_cast<YICDefineActivityStep*>(run->GetStep(YIC_STEP_DEFINE));
        // The key goes straight to the step's handler. The callback does not call Cancel, so the
        // run can end only through this key.
        define->OnWindowKeyDown(define->GetWindow(), YIC_KEY_CLOSE_WIZARD);
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
    // After the run the dialog is gone: a late call reaches nothing.
    dialog->EnableNextButton();
    dialog->Close();
}

TEST_F(WizardDialogTest, FiftyRunsLeaveNoWizardObjectAlive)
{
    const int32_t before = YICWizardObjectCount();
    for (int run = 0; run < 50; ++run)
    {
        YDKPtr<YICLessonWizardWindowImpl> dialog = NewDialog();
        // ASSERT stops at the first run that ends differently, and the message gives its number.
        ASSERT_EQ(RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* open) { open->Cancel(); }),
                  YIC_WIZARD_CANCELLED)
            << run;
        // As the object view does after every run.
        dialog->ReleaseSteps();
        dialog->Close();
    }
    // The dialog pointer lives inside the loop, so each pass has let go of its dialog before the
    // next begins and the last one is gone by this count.
    EXPECT_EQ(YICWizardObjectCount(), before);
    // The comparison above would accept objects left over from earlier tests in this process; this
    // line does not.
    EXPECT_EQ(before, 0);
}

TEST_F(WizardDialogTest, TheCoresPluginHandsOutIndependentDialogs)
{
    YDKPtr<YICLessonWizardFactory> factory;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YICLessonWizardFactory, factory.Receive()));
    YDKPtr<YICLessonWizardFactory> again;
    // The root hands the factory out under this id, but the factory itself does not answer to it.
    // A refused query must also leave the pointer null.
    EXPECT_FALSE(factory->QueryInterface(IID_YICLessonWizardFactory, again.Receive()));
    EXPECT_TRUE(again.IsNull());
    yoreltest::ExpectInterfaceContract(factory, {IID_YOSInterface});
    YDKPtr<YICLessonWizardWindow> first, second;
    ASSERT_TRUE(factory->CreateWizardWindow(&first));
    ASSERT_TRUE(factory->CreateWizardWindow(&second));
    EXPECT_NE(first.Get(), second.Get());
    yoreltest::ExpectInterfaceContract(first, {IID_YOSInterface});
    // Gives up the first dialog before the second is used, so state shared between the two would
    // show in the calls that follow.
    first.Release();
    // The second still answers after the first went.
    EXPECT_EQ(second->DoModal(nullptr, YIC_WIZARD_EDIT, nullptr), YIC_WIZARD_CANCELLED);
    // This dialog never started a run, as the edit had no description. Releasing steps that were
    // never made still succeeds.
    EXPECT_TRUE(second->ReleaseSteps());
}
} // namespace
} // namespace wizardui
