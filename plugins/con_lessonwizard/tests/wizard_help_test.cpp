// The wizard's Help as a teacher meets it, with the installation's help
// plug-in and pages: each step hands the desktop's opener its own page, and
// the review step's objective row its own.
#include <sys/stat.h>

#include <cstdlib>

#include "LoggingOpener.h"
#include "WizardTestSupport.h"
#include "YICReviewActivityStep.h"

namespace wizardui
{
namespace
{
yoreltest::WindowSystemServices WithHelp()
{
    yoreltest::WindowSystemServices more = Services();
    more.services.push_back(IID_YHSHelpManager);
    const auto demo = more.prepare;
    more.prepare = [demo](yoreltest::TestInstallation& installation) {
        demo(installation);
        // The pages as the set-up run unpacks them.
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        const yoreltest::ToolResult unpacked = yoreltest::RunTool(
            "unzip -oq '" + yoreltest::StageDir() + "/help/yorelhelp.zip' -d '" + help + "/' 2>&1");
        ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    };
    return more;
}

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", WithHelp()));

class WizardHelpTest : public WizardTest
{
protected:
    // The help facility of a program that asks for it, as the notebook does.
    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(YDKBindService(g_oHelp));
    }
    void TearDown() override
    {
        g_oHelp.Release();
        WizardTest::TearDown();
    }
    // The page the opener got, from the topic's folder on.
    std::string Page()
    {
        const std::string opened = m_opener.Opened();
        const size_t folder = opened.find("Creating%20an%20Activity/");
        return folder == std::string::npos ? opened : opened.substr(folder + 25);
    }
    yoreltest::LoggingOpener m_opener{std::getenv("HOME")};
};

TEST_F(WizardHelpTest, EachStepsHelpOpensItsOwnPage)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_EDIT, Description(), [&](YICLessonWizardWindowImpl* run) {
        ASSERT_EQ(run->GetManager()->GetStep(), YIC_STEP_REFINE);
        // The Help buttons pressed as a person presses them.
        const auto press = [&](YWSWindow* button) {
            ASSERT_NE(button, nullptr);
            float w = 0, h = 0;
            button->GetSize(&w, &h);
            ClickAt(OnScreen(button, w / 2, h / 2));
            yoreltest::PumpUntil([&] { return m_opener.Ran(); }, std::chrono::seconds(60));
        };
        press(run->GetButton(YIC_WIZARD_HELP));
        EXPECT_EQ(Page(), "AW_3_Refine.htm\n");
        run->Next();
        auto* review = dynamic_cast<YICReviewActivityStep*>(run->GetStep(YIC_STEP_REVIEW));
        ASSERT_NE(review, nullptr);
        press(review->GetHelpButton());
        EXPECT_EQ(Page(), "Write%20an%20Objective.htm\n") << "the objective's own page";
        yoreltest::PumpFor(std::chrono::seconds(1));
        EXPECT_FALSE(m_opener.Ran()) << "one press, one page";
        run->Help();
        EXPECT_EQ(Page(), "AW_4_Review.htm\n");
        run->Back();
        run->Back();
        run->Help();
        EXPECT_EQ(Page(), "AW_2_Select.htm\n");
        run->Back();
        run->Help();
        EXPECT_EQ(Page(), "AW_1_Define.htm\n");
        EXPECT_TRUE(run->GetDialogWindow()->IsVisible()) << "the run goes on";
        run->Cancel();
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
}
} // namespace
} // namespace wizardui
