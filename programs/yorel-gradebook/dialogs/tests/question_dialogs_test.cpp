// The two question dialogs run modally as a person uses them: xdotool
// clicks the answer buttons and types into the boxes, steps from the main
// loop look at the controls, screenshots go under the build folder.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LayoutTestSupport.h"
#include "PageDialogTestSupport.h"
#include "XdotoolHand.h"
#include "YDKServices.h"
#include "YSAQuestionDialogs.h"

// A namespace of its own: the unity build joins this file with the other dialogs' tests.
namespace questiondialogs
{
using pagedialogs::Script;
using Texts = std::vector<std::wstring>;

std::wstring TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

std::wstring EditTitle()
{
    const wchar_t* text = YDKGetModuleString(L"STR_EDIT_QUESTION");
    return text != nullptr ? text : L"";
}

class QuestionDialogTest : public ::testing::Test
{
protected:
    GtkWindow* Top() const { return yoreltest::TopLevelTitled("Edit Question"); }
    bool Shown() const { return m_pDialog != nullptr && m_pDialog->GetDialogWindow() != nullptr && Top() != nullptr; }
    YDKPtr<YWSWindow> Control(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control;
        if (m_pDialog != nullptr && m_pDialog->GetDialogWindow() != nullptr)
            m_pDialog->GetDialogWindow()->GetControl(name, 1, &control);
        return control;
    }
    std::wstring Box(const wchar_t* name) const { return TextOf(Control(name)); }
    bool Enabled(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control = Control(name);
        return !control.IsNull() && control->IsEnabled() != 0;
    }
    bool Visible(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control = Control(name);
        return !control.IsNull() && control->IsVisible() != 0;
    }
    uint32_t Checked(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control = Control(name);
        return control.IsNull() ? 99 : control->GetCheck();
    }
    GtkWidget* Widget(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control = Control(name);
        if (control.IsNull() || Top() == nullptr || !control->SetFocus())
            return nullptr;
        return gtk_window_get_focus(Top());
    }
    static bool ClickAt(GtkWidget* widget)
    {
        if (widget == nullptr)
            return false;
        const GdkRectangle at = yoreltest::ScreenRect(widget);
        return yoreltest::Xdotool(yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, at.y + at.height / 2}) +
                                  " sleep 0.05 click 1");
    }
    // The answer button k as a person presses it.
    bool Press(int k)
    {
        YDKPtr<YWSWindow> button = Control((L"BUTTON_ANSWER_" + std::to_wstring(k)).c_str());
        if (button.IsNull() || !button->SetFocus())
            return false;
        return ClickAt(gtk_window_get_focus(Top()));
    }
    bool TypeInto(const wchar_t* name, const std::string& text)
    {
        GtkWidget* entry = Widget(name);
        if (entry == nullptr || !ClickAt(entry) || !yoreltest::Xdotool("key --clearmodifiers ctrl+a BackSpace"))
            return false;
        return text.empty() || yoreltest::Xdotool("type --delay 25 -- '" + text + "'");
    }
    // Not waited for: the dialog's end runs in a loop of its own.
    bool ClickButton(const std::string& label)
    {
        GtkWidget* button = yoreltest::FindButton(GTK_WIDGET(Top()), label);
        if (button == nullptr)
            return false;
        const GdkRectangle at = yoreltest::ScreenRect(button);
        const std::string command = "xdotool " +
                                    yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, at.y + at.height / 2}) +
                                    " sleep 0.05 click 1 &";
        return std::system(command.c_str()) == 0;
    }
    void Screenshot(const std::string& name)
    {
        GtkWindow* top = Top();
        ASSERT_NE(top, nullptr);
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        int x = 0, y = 0, w = 0, h = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &x, &y);
        gdk_drawable_get_size(gtk_widget_get_window(GTK_WIDGET(top)), &w, &h);
        g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
        yoreltest::SaveScreen(name, x, y, w, h);
    }
    // A step waits while another acts: the next must not start inside its clicks.
    void Then(Script& script, const std::string& what, Script::Test ready, Script::Action act)
    {
        script.Then(
            what, [this, ready] { return !m_bActing && ready(); },
            [this, act] {
                m_bActing = true;
                act();
                m_bActing = false;
            });
    }
    Script::Test Reads(const wchar_t* name, const std::wstring& text)
    {
        return [this, name, text] { return Shown() && Box(name) == text; };
    }
    template <class D> uint32_t Run(D& dialog, Script& script)
    {
        m_pDialog = &dialog;
        const uint32_t result = script.Run([&] { return dialog.DoModal(nullptr); });
        m_pDialog = nullptr;
        return result;
    }

    YSAGradebookDialog* m_pDialog = nullptr;
    bool m_bActing = false;
};

TEST_F(QuestionDialogTest, TrueFalseKeepsOneChoiceAndOkWaitsForAWeight)
{
    YSAAddQuestionDlg dialog(EditTitle().c_str());
    dialog.SetQuestionType(YVM_QUESTION_TRUE_FALSE);
    dialog.SetQuestionText(L"The sky is green");
    dialog.SetAnswers({L"True", L"False"});
    dialog.SetCorrectAnswer(2);
    dialog.SetWeight(1.5f);
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Box(L"TEXT_QUESTION_TYPE"), L"Question type: TF");
        EXPECT_EQ(Checked(L"BUTTON_ANSWER_1"), 0u);
        EXPECT_EQ(Checked(L"BUTTON_ANSWER_2"), 1u);
        for (const wchar_t* row : {L"BUTTON_ANSWER_3", L"BUTTON_ANSWER_4", L"BUTTON_ANSWER_5"})
            EXPECT_FALSE(Visible(row));
        EXPECT_FALSE(Enabled(L"EDIT_ANSWER_3"));
        EXPECT_EQ(Box(L"EDIT_WEIGHT"), L"1.50");
        EXPECT_FALSE(Enabled(L"BUTTON_OK")) << "OK waits for a change";
        EXPECT_EQ(TextOf(Control(L"BUTTON_OK")), L"OK");
        EXPECT_TRUE(TypeInto(L"EDIT_WEIGHT", ""));
    });
    Then(script, "an empty weight", Reads(L"EDIT_WEIGHT", L""), [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(yoreltest::Xdotool("type --delay 25 -- 'x.'"));
    });
    Then(script, "a letter refused, a point alone", Reads(L"EDIT_WEIGHT", L"."), [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(yoreltest::Xdotool("type --delay 25 -- '5'"));
    });
    Then(script, "a digit", Reads(L"EDIT_WEIGHT", L".5"), [&] {
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(Press(1));
    });
    Then(script, "one choice", [&] { return Shown() && Checked(L"BUTTON_ANSWER_1") == 1; }, [&] {
        EXPECT_EQ(Checked(L"BUTTON_ANSWER_2"), 0u);
        Screenshot("gradebook_true_false_question_dialog.png");
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(dialog.GetCorrectAnswer(), 1);
    EXPECT_FLOAT_EQ(dialog.GetWeight(), 0.5f);
}

TEST_F(QuestionDialogTest, MultipleAnswersToggleAloneAndEveryCheckedBitIsKept)
{
    // Keys A and C: a text-only edit keeps both (the run stores 0x05).
    const std::wstring longText(300, L'q');
    YSA_QUESTION_FIELDS fields;
    fields.type = YVM_QUESTION_MULTIPLE_ANSWER;
    fields.text = longText;
    fields.answers = {L"two", L"three", L"four"};
    fields.correct = 0x5;
    fields.weight = 2;
    {
        YSAAddQuestionDlg dialog(EditTitle().c_str());
        dialog.SetQuestionType(fields.type);
        dialog.SetQuestionText(fields.text);
        dialog.SetAnswers(fields.answers);
        dialog.SetCorrectAnswer(fields.correct);
        dialog.SetWeight(fields.weight);
        Script script;
        Then(script, "shown", [&] { return Shown(); }, [&] {
            EXPECT_EQ(Box(L"TEXT_QUESTION_TYPE"), L"Question type: ABC");
            EXPECT_EQ(Box(L"EDIT_QUESTION").size(), 250u) << "cut at the box's limit";
            EXPECT_EQ(Checked(L"BUTTON_ANSWER_1"), 1u);
            EXPECT_EQ(Checked(L"BUTTON_ANSWER_2"), 0u);
            EXPECT_EQ(Checked(L"BUTTON_ANSWER_3"), 1u);
            EXPECT_FALSE(Visible(L"BUTTON_ANSWER_4"));
            EXPECT_TRUE(TypeInto(L"EDIT_ANSWER_2", ""));
        });
        Then(script, "an emptied answer", Reads(L"EDIT_ANSWER_2", L""), [&] {
            EXPECT_TRUE(Press(2));
        });
        Then(script, "B joins A and C", [&] { return Shown() && Checked(L"BUTTON_ANSWER_2") == 1; }, [&] {
            EXPECT_EQ(Checked(L"BUTTON_ANSWER_1"), 1u);
            EXPECT_EQ(Checked(L"BUTTON_ANSWER_3"), 1u);
            EXPECT_TRUE(Press(3));
        });
        Then(script, "C alone leaves", [&] { return Shown() && Checked(L"BUTTON_ANSWER_3") == 0; }, [&] {
            EXPECT_EQ(Checked(L"BUTTON_ANSWER_1"), 1u);
            Screenshot("gradebook_choice_question_dialog.png");
            EXPECT_TRUE(ClickButton("OK"));
        });
        EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
        EXPECT_EQ(dialog.GetCorrectAnswer(), 0x3);
        EXPECT_EQ(dialog.GetAnswers(), (Texts{L"two", L"three", L"four"})) << "the emptied box keeps its answer";
        EXPECT_EQ(dialog.GetQuestionText(), longText) << "an untouched cut text comes back whole";
    }
    // Only a new text typed: the mask stays.
    YSAAddQuestionDlg again(EditTitle().c_str());
    again.SetQuestionType(fields.type);
    again.SetAnswers(fields.answers);
    again.SetCorrectAnswer(0x5);
    again.SetWeight(2);
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] { EXPECT_TRUE(TypeInto(L"EDIT_QUESTION", "Even ones")); });
    Then(script, "typed", Reads(L"EDIT_QUESTION", L"Even ones"), [&] { EXPECT_TRUE(ClickButton("OK")); });
    EXPECT_EQ(Run(again, script), YWS_RESULT_OK);
    EXPECT_EQ(again.GetCorrectAnswer(), 0x5);
    EXPECT_EQ(again.GetQuestionText(), L"Even ones");
}

TEST_F(QuestionDialogTest, MultipleChoiceShowsItsAnswerSetAndCancelKeepsEverything)
{
    YSAAddQuestionDlg dialog(EditTitle().c_str());
    dialog.SetQuestionType(YVM_QUESTION_MULTIPLE_CHOICE);
    dialog.SetAnswers({L"a", L"b", L"c"});
    dialog.SetCorrectAnswer(4);
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Box(L"TEXT_QUESTION_TYPE"), L"Question type: ABC");
        EXPECT_EQ(Checked(L"BUTTON_ANSWER_3"), 1u);
        EXPECT_EQ(Checked(L"BUTTON_ANSWER_1"), 0u);
        EXPECT_TRUE(Press(1));
    });
    Then(script, "pressed", [&] { return Shown() && Checked(L"BUTTON_ANSWER_1") == 1; },
         [&] { EXPECT_TRUE(ClickButton("Cancel")); });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_CANCEL);
    EXPECT_EQ(dialog.GetCorrectAnswer(), 4);
}

TEST_F(QuestionDialogTest, TypedAnswersAreTheNonEmptyLinesAsTyped)
{
    YSAAlphanumericQuestionDlg dialog(EditTitle().c_str(), YVM_QUESTION_ALPHA);
    dialog.SetQuestionText(L"Two cities");
    dialog.SetAnswers({L"Paris"});
    dialog.SetRequiredCorrect(2);
    dialog.SetWeight(1);
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Box(L"EDIT_ANSWERS"), L"Paris\n");
        EXPECT_EQ(Box(L"TEXT_REQUIRED_CORRECT"), L"Correct answers required: 2");
        EXPECT_EQ(Box(L"TEXT_QUESTION_TYPE"), L"Question type: Short Answer");
        GtkWidget* answers = Widget(L"EDIT_ANSWERS");
        ASSERT_NE(answers, nullptr);
        EXPECT_TRUE(ClickAt(answers));
        EXPECT_TRUE(yoreltest::Xdotool("key --clearmodifiers ctrl+a BackSpace type --delay 25 -- 'a'"));
        EXPECT_TRUE(yoreltest::Xdotool("key Return Return type --delay 25 -- 'b '"));
    });
    Then(script, "three lines", Reads(L"EDIT_ANSWERS", L"a\n\nb "), [&] {
        Screenshot("gradebook_typed_question_dialog.png");
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(dialog.GetAnswers(), (Texts{L"a", L"b "})) << "the empty line skipped, the blank kept";
    EXPECT_EQ(dialog.GetQuestionText(), L"Two cities");

    // Fewer lines than required are stored as they are.
    YSAAlphanumericQuestionDlg few(EditTitle().c_str(), YVM_QUESTION_NUMERIC);
    few.SetAnswers({L"1", L"2"});
    few.SetRequiredCorrect(3);
    Script second;
    Then(second, "shown", [&] { return Shown(); }, [&] { EXPECT_TRUE(ClickButton("OK")); });
    EXPECT_EQ(Run(few, second), YWS_RESULT_OK);
    EXPECT_EQ(few.GetAnswers(), (Texts{L"1", L"2"}));
}
} // namespace questiondialogs
