// The define step in a run of the dialog over the demo pack, driven as a
// teacher drives it: its layout from the text height, the subject that
// enables its age ranges and clears the others' choices, templates that
// wait for a range, Ctrl on a range to take it away, a description's ages,
// and a screenshot of SCIENCE, 8-10 and the first template with its step
// picture and selection frames probed.
#include <cmath>

#include "SelectStepSupport.h"

namespace wizardui
{
namespace
{
using yoreltest::PumpUntil;

class DefineStepTest : public WizardTest
{
protected:
    static uint32_t Selected(YICDefineActivityStep* step, uint32_t list)
    {
        return step->GetSelection(list)->GetSelectedCount();
    }
};

TEST_F(DefineStepTest, ATeacherChoosesSubjectAgesAndTemplate)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        YICDefineActivityStep* step = Define(run);
        YWSWindow* next = run->GetButton(YIC_WIZARD_NEXT);
        // The layout follows the text height th: rows of th + 99, entries
        // th + 74 apart from 10 + th (13 gives 112, 87 and 23).
        const float th = step->GetTextHeight();
        EXPECT_EQ(step->GetRowHeight(), uint16_t(std::ceil(th + 99)));
        if (th == 13)
        {
            EXPECT_EQ(step->GetRowHeight(), 112);
        }
        EXPECT_EQ(step->GetListHeight(), step->GetRowHeight() - step->GetScrollBarHeight());
        ASSERT_EQ(step->GetItemCount(YIC_LIST_AGES), 4u);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(step->GetEntry(YIC_LIST_AGES, i)->pictureRect.left, 10 + th + i * (th + 74)) << i;
        EXPECT_EQ(EnabledEntries(step, YIC_LIST_AGES), "0000") << "no subject yet";
        ASSERT_EQ(step->GetItemCount(YIC_LIST_TEMPLATES), 2u);
        EXPECT_EQ(EnabledEntries(step, YIC_LIST_TEMPLATES), "00");

        // The subject enables the pack's ranges 5 to 13.
        // The lists take the pane's width once the dialog is laid out.
        ASSERT_TRUE(PumpUntil([&] {
            float w = 0, h = 0;
            return step->GetList(YIC_LIST_SUBJECTS)->GetClientSize(&w, &h) && w > 300;
        }));
        ClickEntry(step, YIC_LIST_SUBJECTS, 0);
        ASSERT_TRUE(PumpUntil([&] { return EnabledEntries(step, YIC_LIST_AGES) == "1110"; }, std::chrono::seconds(10)));
        EXPECT_EQ(Selected(step, YIC_LIST_SUBJECTS), 1u);
        EXPECT_FALSE(next->IsEnabled());
        // A grey range ignores its click.
        ClickEntry(step, YIC_LIST_AGES, 3);
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(Selected(step, YIC_LIST_AGES), 0u);
        EXPECT_EQ(EnabledEntries(step, YIC_LIST_TEMPLATES), "00");

        ClickEntry(step, YIC_LIST_AGES, 1);
        ASSERT_TRUE(PumpUntil([&] { return EnabledEntries(step, YIC_LIST_TEMPLATES) == "11"; }));
        EXPECT_FALSE(next->IsEnabled());
        ClickEntry(step, YIC_LIST_TEMPLATES, 0);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled() != 0; }));
        EXPECT_EQ(Selected(step, YIC_LIST_TEMPLATES), 1u);
        yoreltest::PumpFor(std::chrono::milliseconds(300));

        // The screen: the step picture of the define step, the frames of
        // the chosen range and template.
        GtkWindow* top = yoreltest::TopLevelTitled("Activity Wizard");
        ASSERT_NE(top, nullptr);
        gint left = 0, upper = 0, width = 0, height = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &left, &upper);
        gtk_window_get_size(top, &width, &height);
        yoreltest::SaveScreen("lessonwizard_define_step.png", left, upper, width, height);
        // The step pictures stand in a row at the top: the define step's
        // is its blue disc (the first 70 pixels), the others are grey.
        int blue[2] = {0, 0};
        for (int x = 0; x < 230; ++x)
            if (yoreltest::ScreenPixel(left + x, upper + 40) == 0x2668CEu)
                ++blue[x < 70 ? 0 : 1];
        EXPECT_GE(blue[0], 20);
        EXPECT_EQ(blue[1], 0);
        for (uint32_t list : {YIC_LIST_AGES, YIC_LIST_TEMPLATES})
        {
            const YOSRECT hit = step->GetItemRect(list, list == YIC_LIST_AGES ? 1 : 0);
            bool framed = false;
            for (int dx = -3; dx <= 3 && !framed; ++dx)
            {
                const YOSPOINT edge = OnScreen(step->GetList(list), hit.left + dx, (hit.top + hit.bottom) / 2);
                framed = yoreltest::ScreenPixel(int(edge.x), int(edge.y)) == 0x2668CEu;
            }
            EXPECT_TRUE(framed) << "a selection frame in list " << list;
        }

        // Ctrl on the range takes it away: templates grey, Next off, the
        // template's choice kept; the range again enables Next at once.
        ClickEntry(step, YIC_LIST_AGES, 1, true);
        ASSERT_TRUE(PumpUntil([&] { return EnabledEntries(step, YIC_LIST_TEMPLATES) == "00"; }));
        EXPECT_FALSE(next->IsEnabled());
        EXPECT_EQ(Selected(step, YIC_LIST_TEMPLATES), 1u);
        ClickEntry(step, YIC_LIST_AGES, 1);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled() != 0; }));

        // Choosing the subject again clears the ranges and the template.
        ClickEntry(step, YIC_LIST_SUBJECTS, 0);
        ASSERT_TRUE(PumpUntil([&] { return Selected(step, YIC_LIST_AGES) == 0; }));
        EXPECT_EQ(Selected(step, YIC_LIST_TEMPLATES), 0u);
        EXPECT_FALSE(next->IsEnabled());
        run->Cancel();
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
}

TEST_F(DefineStepTest, ADescriptionForAgesEightToThirteenChoosesTwoRanges)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    YDKPtr<YOSXMLElement> description = Description({{"MAX_AGE=\"10\"", "MAX_AGE=\"13\""}});
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_EDIT, description, [](YICLessonWizardWindowImpl* run) {
        YICDefineActivityStep* step = Define(run);
        YOMSelectionManager* ages = step->GetSelection(YIC_LIST_AGES);
        EXPECT_EQ(ages->GetSelectedCount(), 2u);
        EXPECT_TRUE(ages->IsSelected(1));
        EXPECT_TRUE(ages->IsSelected(2));
        EXPECT_EQ(EnabledEntries(step, YIC_LIST_TEMPLATES), "11");
        EXPECT_EQ(std::wstring(step->GetChosenTemplate().templateInfo->id.GetBuffer()), L"TWO_GROUPS");
        YDKPtr<YICActivityData> stored;
        stored.Attach(new YICActivityData());
        step->Store(stored);
        EXPECT_EQ(stored->GetMinimumAge(), 8u);
        EXPECT_EQ(stored->GetMaximumAge(), 13u);
        EXPECT_EQ(stored->ages->GetCount(), 6u);
        run->Cancel();
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
}
} // namespace
} // namespace wizardui
