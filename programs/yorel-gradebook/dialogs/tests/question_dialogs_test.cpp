// The two question dialogs and the grading dialog run modally as a person uses them: xdotool
// clicks the answer buttons and types into the boxes, steps from the main
// loop look at the controls, screenshots go under the build folder.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "LayoutTestSupport.h"
#include "PageDialogTestSupport.h"
#include "XdotoolHand.h"
#include "GradebookDatabase.h"
#include "YDKServices.h"
#include "YSAAlphanumericResponseDlg.h"
#include "YSAGradebookRoutines.h"
#include "YSAQuestionDialogs.h"

// A namespace of its own: the unity build joins this file with the other dialogs' tests.
namespace questiondialogs
{
using pagedialogs::Script;
using Texts = std::vector<std::wstring>;

// A missing control, a failed read and a null string all come back as empty text, so callers can
// compare the result without a null check. An empty result alone does not tell which of these it
// was.
std::wstring TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return std::wstring();
    // Built from pointer and length, so the copy does not depend on a terminator and outlives the
    // string object that held it.
    return std::wstring(text->GetBuffer(), text->GetLength());
}

// The question dialogs take their title from here, while Top() searches for m_title. The two texts
// must agree, or Shown() stays false and no step gets to act. A missing module string gives an
// empty title instead of a null pointer.
std::wstring EditTitle()
{
    const wchar_t* text = YDKGetModuleString(L"STR_EDIT_QUESTION");
    return text != nullptr ? text : L"";
}

// Base for both kinds of dialog. A test builds a dialog, queues steps with Then, and Run opens it
// modally while the steps poll. The helpers reach the dialog through m_pDialog, which is set only
// during Run, so outside it they find no control.
class QuestionDialogTest : public ::testing::Test
{
protected:
    // The window is looked up by title on each call, so m_title has to hold the dialog's own title
    // before Run starts.
    GtkWindow* Top() const { return yoreltest::TopLevelTitled(m_title); }
    // Most steps begin by waiting for this. It needs the dialog, its window object and the GTK
    // window under the expected title, because the helpers go through all three.
    bool Shown() const { return m_pDialog != nullptr && m_pDialog->GetDialogWindow() != nullptr && Top() != nullptr; }
    // Looks the control up afresh on each call and gives a null pointer while no dialog window
    // exists, so a poll made too early or too late reads as "not there" instead of failing.
    YDKPtr<YWSWindow> Control(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control;
        if (m_pDialog != nullptr && m_pDialog->GetDialogWindow() != nullptr)
            m_pDialog->GetDialogWindow()->GetControl(name, 1, &control);
        return control;
    }
    std::wstring Box(const wchar_t* name) const { return TextOf(Control(name)); }
    // A control that is not found counts as disabled here and as hidden in Visible. A false answer
    // therefore covers both cases, and only a true one shows that the control exists.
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
    // 99 stands for a missing control. It equals neither 0 nor 1, so a check for "unchecked"
    // cannot pass just because the name was not found.
    uint32_t Checked(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control = Control(name);
        return control.IsNull() ? 99 : control->GetCheck();
    }
    // Gets from a named control to its GTK widget by way of the focus: the control takes it, then
    // the window is asked which widget has it. The call moves the focus as a side effect and works
    // only for controls that accept it.
    GtkWidget* Widget(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control = Control(name);
        if (control.IsNull() || Top() == nullptr || !control->SetFocus())
            return nullptr;
        return gtk_window_get_focus(Top());
    }
    // Aims at the middle of the widget in screen coordinates: one at x 100 that is 40 wide is
    // clicked at x 120. The short sleep leaves time between the pointer's arrival and the button
    // press.
    static bool ClickAt(GtkWidget* widget)
    {
        if (widget == nullptr)
            return false;
        const GdkRectangle at = yoreltest::ScreenRect(widget);
        return yoreltest::Xdotool(yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, at.y + at.height / 2}) +
                                  " sleep 0.05 click 1");
    }
    // The answer button k as a person presses it.
    bool Press(int k, const std::wstring& row = L"BUTTON_ANSWER_")
    {
        // The row prefix and k form the control name, so k counts from 1: Press(2) hits
        // BUTTON_ANSWER_2. The grading dialog passes BUTTON_RESPONSE_ to reach the student's row
        // instead of the key.
        YDKPtr<YWSWindow> button = Control((row + std::to_wstring(k)).c_str());
        if (button.IsNull() || !button->SetFocus())
            return false;
        return ClickAt(gtk_window_get_focus(Top()));
    }
    // Replaces the whole content: a click puts the keyboard in the box, ctrl+a with BackSpace
    // clears it, then the text is typed. The focus stays in the box, so a later step can go on
    // typing without finding it again.
    bool TypeInto(const wchar_t* name, const std::string& text)
    {
        GtkWidget* entry = Widget(name);
        if (entry == nullptr || !ClickAt(entry) || !yoreltest::Xdotool("key --clearmodifiers ctrl+a BackSpace"))
            return false;
        // Empty text means "only clear the box". The text goes between single quotes on a command
        // line, so it must not contain one, and the two dashes keep a leading minus sign from
        // being read as an option.
        return text.empty() || yoreltest::Xdotool("type --delay 25 -- '" + text + "'");
    }
    // Not waited for: the dialog's end runs in a loop of its own.
    bool ClickButton(const std::string& label)
    {
        GtkWidget* button = yoreltest::FindButton(GTK_WIDGET(Top()), label);
        if (button == nullptr)
            return false;
        const GdkRectangle at = yoreltest::ScreenRect(button);
        // The trailing ampersand puts the click in the background, so the result says only that
        // the shell took the command, not that the click landed. The next step's condition, or the
        // modal result, shows that it did.
        const std::string command = "xdotool " +
                                    yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, at.y + at.height / 2}) +
                                    " sleep 0.05 click 1 &";
        return std::system(command.c_str()) == 0;
    }
    // The ASSERT inside returns from this helper alone: when the window is gone, the calling step
    // carries on after the recorded failure.
    void Screenshot(const std::string& name)
    {
        GtkWindow* top = Top();
        ASSERT_NE(top, nullptr);
        // Gives the window time to redraw after the last click or key, so the picture shows the
        // state just checked.
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        int x = 0, y = 0, w = 0, h = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &x, &y);
        gdk_drawable_get_size(gtk_widget_get_window(GTK_WIDGET(top)), &w, &h);
        // Creates missing parent folders too and succeeds when the folder is already there, so
        // tests can run in any order.
        g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
        yoreltest::SaveScreen(name, x, y, w, h);
    }
    // A step waits while another acts: the next must not start inside its clicks.
    void Then(Script& script, const std::string& what, Script::Test ready, Script::Action act)
    {
        // Both callables are copied into the script, but the tests' lambdas capture locals by
        // reference. Dialog, script and whatever the steps use must therefore live until Run
        // returns.
        script.Then(
            what, [this, ready] { return !m_bActing && ready(); },
            [this, act] {
                // The flag is raised around the whole action, since an action may run the main
                // loop and so let the script poll again. A failed ASSERT in act only leaves act,
                // so the flag is still cleared afterwards.
                m_bActing = true;
                act();
                m_bActing = false;
            });
    }
    // A step condition that holds once the control shows exactly this text. Typed keys arrive one
    // by one, so waiting for the full text keeps the next action from starting halfway. The name
    // is kept as a pointer and must outlive the script, as a literal does.
    Script::Test Reads(const wchar_t* name, const std::wstring& text)
    {
        return [this, name, text] { return Shown() && Box(name) == text; };
    }
    // The same, pressing `button` again while the text has not come after a
    // while: a loaded X server can drop a click. Only for a press that a
    // second time does no harm (the last page's Next).
    Script::Test ReadsAfterPress(const wchar_t* name, const std::wstring& text, const std::string& button)
    {
        // The time sits behind a shared pointer because the condition may be copied and its lambda
        // is const: all copies see the same last press. The clock starts when the step is queued,
        // not when its turn comes, so the first repeat can follow early if the steps before it
        // were slow.
        auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        return [this, name, text, button, last] {
            if (Shown() && Box(name) == text)
                return true;
            if (std::chrono::steady_clock::now() - *last > std::chrono::seconds(10))
            {
                *last = std::chrono::steady_clock::now();
                ClickButton(button);
            }
            return false;
        };
    }
    // A template so that DoModal is called on the concrete dialog type, which must derive from
    // YSAGradebookDialog. DoModal blocks until the dialog ends. Clearing m_pDialog afterwards
    // keeps the helpers off a dialog that may be about to go out of scope.
    template <class D> uint32_t Run(D& dialog, Script& script)
    {
        m_pDialog = &dialog;
        const uint32_t result = script.Run([&] { return dialog.DoModal(nullptr); });
        m_pDialog = nullptr;
        return result;
    }

    YSAGradebookDialog* m_pDialog = nullptr;
    bool m_bActing = false;
    // The question dialogs' title is the default. Grading tests overwrite it before calling Run.
    std::string m_title = "Edit Question";
};

TEST_F(QuestionDialogTest, TrueFalseKeepsOneChoiceAndOkWaitsForAWeight)
{
    YSAAddQuestionDlg dialog(EditTitle().c_str());
    dialog.SetQuestionType(YVM_QUESTION_TRUE_FALSE);
    dialog.SetQuestionText(L"The sky is green");
    dialog.SetAnswers({L"True", L"False"});
    // The correct answer is a bit mask, not an index: button k stands for the bit 1 << (k - 1).
    // The 2 checks the second button here, and pressing the first gives 1 at the end.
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
        // Clearing the weight is itself a change, so the next step can tell apart the two reasons
        // for a disabled OK: nothing changed yet, and no usable weight.
        EXPECT_TRUE(TypeInto(L"EDIT_WEIGHT", ""));
    });
    Then(script, "an empty weight", Reads(L"EDIT_WEIGHT", L""), [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        // Typed straight to the focused box, which TypeInto left active. Of the two keys only the
        // point is taken, so the box ends as "." and not "x.".
        EXPECT_TRUE(yoreltest::Xdotool("type --delay 25 -- 'x.'"));
    });
    Then(script, "a letter refused, a point alone", Reads(L"EDIT_WEIGHT", L"."), [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(yoreltest::Xdotool("type --delay 25 -- '5'"));
    });
    Then(script, "a digit", Reads(L"EDIT_WEIGHT", L".5"), [&] {
        // ".5" without a leading zero is a complete weight and comes back as 0.5 after OK, while
        // the lone point before it was not enough.
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(Press(1));
    });
    // Waiting for button 1 to be checked proves that the press was handled. Only then does it make
    // sense to check that button 2 was released by it.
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
    // Holds one set of values for two dialogs, so the second run starts from the same type and
    // answers as the first.
    YSA_QUESTION_FIELDS fields;
    fields.type = YVM_QUESTION_MULTIPLE_ANSWER;
    fields.text = longText;
    fields.answers = {L"two", L"three", L"four"};
    // 0x5 is 1 + 4, the bits of the first and third answers, so buttons 1 and 3 start checked and
    // button 2 does not.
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
            // The second answer's box is empty at this point, yet its button can still be checked:
            // the mask does not depend on the text in the box.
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
        // The mask went from 0x5 to 0x7 when B was added, then to 0x3 when C's bit 0x4 was taken
        // away. Each press flips its own bit and leaves the others.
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
    // Only the question text is touched in this run, so a mask other than 0x5 afterwards would
    // mean that OK rebuilt it wrongly from the buttons.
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
    // 4 is the third bit, so the third of the three answers is checked at the start.
    dialog.SetCorrectAnswer(4);
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Box(L"TEXT_QUESTION_TYPE"), L"Question type: ABC");
        EXPECT_EQ(Checked(L"BUTTON_ANSWER_3"), 1u);
        EXPECT_EQ(Checked(L"BUTTON_ANSWER_1"), 0u);
        // A real change is made before Cancel. Without it, the unchanged answer at the end would
        // prove nothing.
        EXPECT_TRUE(Press(1));
    });
    Then(script, "pressed", [&] { return Shown() && Checked(L"BUTTON_ANSWER_1") == 1; },
         [&] { EXPECT_TRUE(ClickButton("Cancel")); });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_CANCEL);
    // Button 1 was checked on screen, which would have given 1. The getter still returns 4, so the
    // dialog's values follow the controls only when it ends with OK.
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
        // The box shows one answer per line with a line end after each one, the last included.
        // That line end is not an answer of its own.
        EXPECT_EQ(Box(L"EDIT_ANSWERS"), L"Paris\n");
        EXPECT_EQ(Box(L"TEXT_REQUIRED_CORRECT"), L"Correct answers required: 2");
        EXPECT_EQ(Box(L"TEXT_QUESTION_TYPE"), L"Question type: Short Answer");
        GtkWidget* answers = Widget(L"EDIT_ANSWERS");
        ASSERT_NE(answers, nullptr);
        EXPECT_TRUE(ClickAt(answers));
        // Two calls are needed because type takes everything after it as text, so the Return keys
        // cannot follow it on the same command line.
        EXPECT_TRUE(yoreltest::Xdotool("key --clearmodifiers ctrl+a BackSpace type --delay 25 -- 'a'"));
        EXPECT_TRUE(yoreltest::Xdotool("key Return Return type --delay 25 -- 'b '"));
    });
    // Two Returns after "a" leave an empty line in the middle, and the blank after "b" is part of
    // the expected text. OK then has to drop the first and keep the second.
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
    // OK is pressed with nothing edited and the dialog still ends with OK, unlike the true/false
    // dialog, where the button stays disabled until something changes.
    Then(second, "shown", [&] { return Shown(); }, [&] { EXPECT_TRUE(ClickButton("OK")); });
    EXPECT_EQ(Run(few, second), YWS_RESULT_OK);
    EXPECT_EQ(few.GetAnswers(), (Texts{L"1", L"2"}));
}

// The typed question's text box takes 500 characters: a longer stored text
// shows cut and comes back whole when the box is left alone; typing stops
// at the 500th character.
TEST_F(QuestionDialogTest, TheTypedQuestionsTextBoxStopsAt500Characters)
{
    const std::wstring stored(600, L'x');
    YSAAlphanumericQuestionDlg longer(EditTitle().c_str(), YVM_QUESTION_ALPHA);
    longer.SetQuestionText(stored);
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Box(L"EDIT_QUESTION"), std::wstring(500, L'x'));
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(longer, script), YWS_RESULT_OK);
    EXPECT_EQ(longer.GetQuestionText(), stored) << "left alone, the stored text comes back whole";

    YSAAlphanumericQuestionDlg typed(EditTitle().c_str(), YVM_QUESTION_ALPHA);
    // 498 characters leave room for two more. Of the four typed keys "a" and "b" fill places 499
    // and 500, and "c" and "d" must be refused.
    typed.SetQuestionText(std::wstring(498, L'y'));
    Script typing;
    Then(typing, "shown", [&] { return Shown(); }, [&] {
        GtkWidget* box = Widget(L"EDIT_QUESTION");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(ClickAt(box));
        // The click lands in the middle of the box and may leave the caret anywhere in the text,
        // so ctrl+End moves it behind the last character before typing.
        EXPECT_TRUE(yoreltest::Xdotool("key --clearmodifiers ctrl+End type --delay 40 -- 'abcd'"));
    });
    const std::wstring full = std::wstring(498, L'y') + L"ab";
    // Waits for the length and not the content: the box reaches 500 as soon as "b" is in, while
    // later keys may still be on their way. The full text is compared after the pause.
    Then(typing, "full", [&] { return Shown() && Box(L"EDIT_QUESTION").size() == 500; }, [&] {
        // The last keys found the box full.
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(Box(L"EDIT_QUESTION"), full);
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(typed, typing), YWS_RESULT_OK);
    EXPECT_EQ(typed.GetQuestionText(), full);
}

// ---- grading dialog ---------------------------------------------------------

YDKPtr<YVMManager> Model()
{
    // Asks the root object for the manager on each call, so no test keeps a pointer to it beyond
    // its own use.
    YDKPtr<YVMManager> manager;
    g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(manager.Receive()));
    return manager;
}

// Day of May 2026 at ten o'clock, with the remaining fields zero. The day is not checked, so
// callers must pass 1 to 31.
YOS_SYSTEM_TIME Day(uint16_t day)
{
    YOS_SYSTEM_TIME date{};
    date.year = 2026;
    date.month = 5;
    date.day = day;
    date.hour = 10;
    return date;
}

// Turns plain texts into the string array that SetAnswers and SetTextResponse take. An empty list
// gives an empty array, not a null one, which lets NewQuestion store a required count without
// answers.
YDKPtr<YOSArray> Strings(const Texts& texts)
{
    YDKPtr<YOSArray> array;
    EXPECT_TRUE(g_oObjectFactory->CreateArray(&array));
    for (const std::wstring& entry : texts)
    {
        YDKPtr<YOSString> text;
        EXPECT_TRUE(g_oObjectFactory->CreateString(entry.c_str(), &text));
        array->Add(text);
    }
    return array;
}

// A class of its own per test with a session on its own day.
class GradingDialogTest : public QuestionDialogTest
{
protected:
    void SetUp() override
    {
        // Static, so it counts across the tests of one process: the first gets "Grading 1" on May
        // 1, the second "Grading 2" on May 2. Rows left by one test then do not collide with the
        // next one's name or day. The month allows 31 such tests.
        static int classes = 0;
        ++classes;
        m_day = Day(uint16_t(classes));
        ASSERT_TRUE(Model()->CreateClass((L"Grading " + std::to_wstring(classes)).c_str(), 0, &m_class));
        ASSERT_TRUE(m_class->CreateSession(L"Test", YVM_SESSION_TEST, m_day, &m_session));
    }
    // The student is created in the model first and then added to the test's class. Failures are
    // only recorded, so the pointer is returned either way.
    YDKPtr<YVMStudent> NewStudent(const wchar_t* first, const wchar_t* last)
    {
        YDKPtr<YVMStudent> student;
        EXPECT_TRUE(Model()->CreateStudent(first, L"", last, 0, &student));
        EXPECT_TRUE(m_class->AddStudent(student));
        return student;
    }
    YDKPtr<YVMQuestion> NewQuestion(int32_t type, const Texts& answers, int32_t correct, float weight,
                                    uint32_t required = 0)
    {
        YDKPtr<YVMQuestion> question;
        EXPECT_TRUE(m_session->CreateQuestion(type, &question));
        EXPECT_TRUE(question->SetText((L"Question " + std::to_wstring(question->GetID())).c_str()));
        // SetAnswers is skipped only when there is nothing to store. An essay has no answers but
        // may have a required count of 1, and then the call is made with an empty array. A zero
        // key also skips SetCorrectAnswer, as for essays.
        const bool stored = ((answers.empty() && required == 0) || question->SetAnswers(Strings(answers), required)) &&
                            (correct == 0 || question->SetCorrectAnswer(correct)) && question->SetWeight(weight);
        EXPECT_TRUE(stored);
        return question;
    }
    // Everything the gradebook keeps of the session's responses and the day's attendance.
    std::string Snapshot()
    {
        const std::string session = std::to_string(m_session->GetID());
        // Rows are sorted by column position so that two snapshots compare as plain text.
        // Selecting whole response rows makes a changed time show up as well as a changed answer.
        // The attendance part is not limited to this session and covers the whole table.
        return gradebooktest::Stored("SELECT * FROM QUESTION_RESPONSE WHERE QuestionID IN (SELECT ID FROM QUESTION "
                                     "WHERE SessionID = " + session + ") ORDER BY 1, 2; SELECT QuestionID, StudentID, "
                                     "Answer, SequenceNumber FROM RESPONSE_ANSWER WHERE QuestionID IN (SELECT ID FROM "
                                     "QUESTION WHERE SessionID = " + session + ") ORDER BY 1, 2, 4; SELECT * FROM "
                                     "STUDENT_ATTENDANCE ORDER BY 1, 2");
    }
    YSAAlphanumericResponseDlg* Grading() const { return static_cast<YSAAlphanumericResponseDlg*>(m_pDialog); }

    YOS_SYSTEM_TIME m_day{};
    YDKPtr<YVMClass> m_class;
    YDKPtr<YVMSession> m_session;
};

TEST_F(GradingDialogTest, PagingThroughAnAbsentStudentsResponsesChangesNothing)
{
    YDKPtr<YVMStudent> amy = NewStudent(L"Amy", L"Absent");
    YDKPtr<YVMQuestion> tf = NewQuestion(YVM_QUESTION_TRUE_FALSE, {L"True", L"False"}, 1, 1);
    YDKPtr<YVMQuestion> mc = NewQuestion(YVM_QUESTION_MULTIPLE_CHOICE, {L"a", L"b", L"c", L"d"}, 2, 1);
    YDKPtr<YVMQuestion> essay = NewQuestion(YVM_QUESTION_ESSAY, {}, 0, 5, 1);
    // Responses are bit masks like the key: 2 is the second button here and 4 the third one below.
    // The last argument is the response time, different for each question so that a mix-up would
    // show in the snapshot.
    ASSERT_TRUE(tf->SetResponse(amy, 2, 11));
    ASSERT_TRUE(mc->SetResponse(amy, 4, 12));
    ASSERT_TRUE(essay->SetTextResponse(amy, Strings({L"An essay"}), 13));
    // A score of 4 is stored on purpose, so that the 0.00 shown later can come only from the
    // absence and not from a missing score.
    ASSERT_TRUE(essay->SetResponseScore(amy, 4));
    ASSERT_TRUE(amy->SetAttendance(m_day, m_class, YVM_ATTENDANCE_ABSENT));
    // Taken after all the setup and before the dialog opens, so any later difference comes from
    // paging or OK.
    const std::string before = Snapshot();

    m_title = "Edit Responses by Question";
    // The lists decide the walk mode: several questions with one student walk the questions, one
    // question with several students walks the students, and one of each is a single pair. With an
    // empty label the dialog numbers the questions itself as Q1, Q2 and Q3.
    YSAAlphanumericResponseDlg dialog(L"Edit Responses by Question", {tf, mc, essay}, {amy}, L"");
    EXPECT_EQ(dialog.GetWalkMode(), YSAAlphanumericResponseDlg::kWalkQuestions);
    Script script;
    Then(script, "the first question", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Box(L"TEXT_QUESTION_LABEL"), L"Question Q1");
        EXPECT_EQ(Box(L"TEXT_STUDENT"), L"Amy Absent");
        EXPECT_FALSE(Enabled(L"BUTTON_PREV"));
        EXPECT_TRUE(Enabled(L"BUTTON_NEXT"));
        // The two button rows differ: BUTTON_RESPONSE_ shows what the student chose, here False,
        // and BUTTON_ANSWER_ shows the key, here True.
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_2"), 1u);
        EXPECT_EQ(Checked(L"BUTTON_ANSWER_1"), 1u);
        EXPECT_FALSE(Visible(L"BUTTON_RESPONSE_3")) << "true/false shows two rows";
        EXPECT_FALSE(Visible(L"SLIDER_SCORE"));
        EXPECT_TRUE(ClickButton("Next"));
    });
    Then(script, "the second", Reads(L"TEXT_QUESTION_LABEL", L"Question Q2"), [&] {
        EXPECT_TRUE(Visible(L"BUTTON_RESPONSE_4"));
        EXPECT_FALSE(Visible(L"BUTTON_RESPONSE_5")) << "four answers, four rows";
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_3"), 1u);
        EXPECT_TRUE(Enabled(L"BUTTON_PREV"));
        EXPECT_TRUE(ClickButton("Next"));
    });
    // Pressing again is harmless only here, because Next is disabled on the last question. On the
    // step before, a second press could run past Q2 and its text would never be seen.
    Then(script, "the essay", ReadsAfterPress(L"TEXT_QUESTION_LABEL", L"Question Q3", "Next"), [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_NEXT"));
        EXPECT_EQ(Box(L"EDIT_RESPONSES"), L"An essay\n");
        EXPECT_TRUE(Visible(L"SLIDER_SCORE"));
        // An absent student's essay counts no points.
        EXPECT_EQ(Box(L"EDIT_SCORE"), L"0.00");
        EXPECT_EQ(Box(L"TEXT_WEIGHT"), L"/5.00");
        Screenshot("gradebook_grading_dialog_essay.png");
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(Snapshot(), before) << "rows, times and attendance as they were";
}

TEST_F(GradingDialogTest, AnEssaysSliderAndScoreBoxFollowEachOther)
{
    YDKPtr<YVMStudent> eve = NewStudent(L"Eve", L"Essay");
    YDKPtr<YVMQuestion> essay = NewQuestion(YVM_QUESTION_ESSAY, {}, 0, 5, 1);
    ASSERT_TRUE(essay->SetTextResponse(eve, Strings({L"Words"}), 21));
    m_title = "Edit Responses";
    YSAAlphanumericResponseDlg dialog(L"Edit Responses", {essay}, {eve}, L"Q1: Essay");
    EXPECT_EQ(dialog.GetWalkMode(), YSAAlphanumericResponseDlg::kSinglePair);
    // Declared outside the steps because the first one fetches it and the later ones read its
    // position.
    YDKPtr<YWSWindow> slider;
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Box(L"TEXT_QUESTION_LABEL"), L"Question Q1: Essay");
        EXPECT_FALSE(Enabled(L"BUTTON_PREV"));
        EXPECT_FALSE(Enabled(L"BUTTON_NEXT"));
        slider = Control(L"SLIDER_SCORE");
        ASSERT_FALSE(slider.IsNull());
        // The slider's drag ends at position 7.
        dialog.OnWindowPositionChanged(slider, 7);
        // The slider moves in half points for this weight: position 7 times 0.5 gives 3.50,
        // written with two decimals.
        EXPECT_EQ(Box(L"EDIT_SCORE"), L"3.50");
        EXPECT_TRUE(TypeInto(L"EDIT_SCORE", "3.504"));
    });
    Then(script, "a hundredth off", Reads(L"EDIT_SCORE", L"3.504"), [&] {
        // 3.504 lies nearest to position 7, since 3.504 / 0.5 is 7.008. The slider stays put and
        // the typed text is not rounded to 3.50.
        EXPECT_EQ(static_cast<YWSSliderWindow*>(slider.Get())->GetSliderPosition(), 7);
        EXPECT_TRUE(TypeInto(L"EDIT_SCORE", "2"));
    });
    Then(script, "two points", Reads(L"EDIT_SCORE", L"2"), [&] {
        // The other direction: 2 points divided by 0.5 is position 4.
        EXPECT_EQ(static_cast<YWSSliderWindow*>(slider.Get())->GetSliderPosition(), 4);
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    float score = 0, possible = 0;
    ASSERT_TRUE(essay->GetStudentScore(eve, &score, &possible));
    EXPECT_FLOAT_EQ(score, 2);
    EXPECT_EQ(gradebooktest::Stored("SELECT ResponseTime FROM QUESTION_RESPONSE WHERE QuestionID = " +
                                    std::to_string(essay->GetID())),
              "21")
        << "the stored time goes back";
}

// A person drags the essay's slider to its right end with the pointer: the
// score box follows and OK stores the whole weight.
TEST_F(GradingDialogTest, TheSliderDraggedByThePointerSetsTheScore)
{
    YDKPtr<YVMStudent> dan = NewStudent(L"Dan", L"Drag");
    YDKPtr<YVMQuestion> essay = NewQuestion(YVM_QUESTION_ESSAY, {}, 0, 5, 1);
    ASSERT_TRUE(essay->SetTextResponse(dan, Strings({L"Words"}), 22));
    m_title = "Edit Responses";
    YSAAlphanumericResponseDlg dialog(L"Edit Responses", {essay}, {dan}, L"Q1: Essay");
    // The drag needs the rectangle of the GTK scale itself, so it is searched for in the window's
    // widget tree. It gives null until the window is up, which the first step uses as part of its
    // condition.
    const auto scale = [&]() -> GtkWidget* {
        return Top() == nullptr ? nullptr
                                : pagedialogs::FindIn(GTK_WIDGET(Top()), [](GtkWidget* w) { return GTK_IS_SCALE(w); });
    };
    Script script;
    Then(script, "shown", [&] { return Shown() && scale() != nullptr; }, [&] {
        EXPECT_EQ(Box(L"EDIT_SCORE"), L"0.00");
        const GdkRectangle at = yoreltest::ScreenRect(scale());
        // One height for the whole drag keeps the pointer on the track. For a scale at x 100 that
        // is 200 wide, it goes from 106 over 200 to 320. Going 20 past the edge makes sure that
        // the knob reaches its end position.
        const int y = at.y + at.height / 2;
        // From the knob at the left end past the right end, then released.
        EXPECT_TRUE(yoreltest::Xdotool(yoreltest::MoveArguments(GdkPoint{at.x + 6, y}) + " sleep 0.1 mousedown 1" +
                                       " sleep 0.1 " + yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, y}) +
                                       " sleep 0.1 " + yoreltest::MoveArguments(GdkPoint{at.x + at.width + 20, y}) +
                                       " sleep 0.1 mouseup 1"));
    });
    // The full weight of 5 shows in the box only after the drag has been handled, so OK cannot
    // come too early.
    Then(script, "dragged", Reads(L"EDIT_SCORE", L"5.00"), [&] {
        Screenshot("gradebook_grading_dialog_slider.png");
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    float score = 0, possible = 0;
    ASSERT_TRUE(essay->GetStudentScore(dan, &score, &possible));
    EXPECT_FLOAT_EQ(score, 5);
}

// OK on a two-bit response nobody touched writes nothing: both bits and the
// stored time stay.
TEST_F(GradingDialogTest, OkOnAnUntouchedTwoBitResponseWritesNothing)
{
    YDKPtr<YVMStudent> tia = NewStudent(L"Tia", L"Two");
    // The key 0x03 differs from the response 0x05 stored next, so the checked buttons 1 and 3 can
    // come only from the response.
    YDKPtr<YVMQuestion> multiple = NewQuestion(YVM_QUESTION_MULTIPLE_ANSWER, {L"a", L"b", L"c"}, 0x03, 2);
    ASSERT_TRUE(multiple->SetResponse(tia, 0x05, 44));
    const std::string before = Snapshot();
    m_title = "Edit Responses";
    YSAAlphanumericResponseDlg dialog(L"Edit Responses", {multiple}, {tia}, L"Q1");
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_1"), 1u);
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_2"), 0u);
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_3"), 1u);
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(Snapshot(), before);
    // Joins mask and time into one value: 5 is both bits, 1 + 4, and 44 the time given at the
    // start.
    EXPECT_EQ(gradebooktest::Stored("SELECT Response || ':' || ResponseTime FROM QUESTION_RESPONSE WHERE QuestionID = " +
                                    std::to_string(multiple->GetID())),
              "5:44");
}

TEST_F(GradingDialogTest, NextSavesAChangedPairAndMultipleAnswersKeepEveryBit)
{
    YDKPtr<YVMStudent> ann = NewStudent(L"Ann", L"One"), bob = NewStudent(L"Bob", L"Two");
    // 0x0A is 2 + 8, the second and fourth answers. As Ann's response it has to show two checked
    // buttons at once.
    YDKPtr<YVMQuestion> multiple = NewQuestion(YVM_QUESTION_MULTIPLE_ANSWER, {L"a", L"b", L"c", L"d"}, 0x0A, 2);
    ASSERT_TRUE(multiple->SetResponse(ann, 0x0A, 31));
    ASSERT_TRUE(multiple->SetResponse(bob, 0x01, 32));
    // Sorted by student, so the first line is Ann's as long as her ID is below Bob's; she is
    // created first for that reason.
    const std::string rows = "SELECT StudentID, Response, ResponseTime FROM QUESTION_RESPONSE WHERE QuestionID = " +
                             std::to_string(multiple->GetID()) + " ORDER BY 1";
    const std::string before = gradebooktest::Stored(rows);
    m_title = "Edit Responses by Student";
    YSAAlphanumericResponseDlg dialog(L"Edit Responses by Student", {multiple}, {ann, bob}, L"Q1");
    EXPECT_EQ(dialog.GetWalkMode(), YSAAlphanumericResponseDlg::kWalkStudents);
    Script script;
    Then(script, "Ann", [&] { return Shown(); }, [&] {
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_2"), 1u);
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_4"), 1u) << "both bits show";
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_1"), 0u);
        EXPECT_TRUE(ClickButton("Next"));
    });
    Then(script, "Bob, Ann untouched", Reads(L"TEXT_STUDENT", L"Bob Two"), [&] {
        // The table is read while the dialog is still open, so this checks what the page change
        // did, before OK or Cancel has any part in it.
        EXPECT_EQ(gradebooktest::Stored(rows), before) << "an unchanged pair is not written";
        EXPECT_TRUE(Press(3, L"BUTTON_RESPONSE_"));
    });
    // Bob's mask 0x01 gains 0x04 and becomes 0x05, the 5 expected in his row at the end.
    Then(script, "C joins A", [&] { return Shown() && Checked(L"BUTTON_RESPONSE_3") == 1; }, [&] {
        EXPECT_EQ(Checked(L"BUTTON_RESPONSE_1"), 1u);
        Screenshot("gradebook_grading_dialog_choice.png");
        // Leaving a changed page in this direction saves it as well: this press is what writes
        // Bob's row, before Cancel ends the dialog.
        EXPECT_TRUE(ClickButton("Previous"));
    });
    Then(script, "back at Ann", Reads(L"TEXT_STUDENT", L"Ann One"), [&] { EXPECT_TRUE(ClickButton("Cancel")); });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_CANCEL);
    const std::string after = gradebooktest::Stored(rows);
    // The stored text has one row per line, so everything up to the first line end is Ann's row,
    // and the rest after it is Bob's.
    const std::string annRow = before.substr(0, before.find('\n'));
    EXPECT_EQ(after.substr(0, after.find('\n')), annRow) << "0x0A with its time";
    // Columns are separated by a bar: ID, mask 5 and the original time 32. Cancel gives up only
    // the page on show and does not undo pairs saved while paging.
    EXPECT_EQ(after.substr(after.find('\n') + 1),
              std::to_string(bob->GetID()) + "|5|32") << "Next saved Bob's A and C with his time; Cancel kept it";
}

TEST_F(GradingDialogTest, ScoreControlsFollowRequiredResponsesAndWeight)
{
    YDKPtr<YVMStudent> sam = NewStudent(L"Sam", L"Score");
    // The two essays each lack one thing: this one requires 0 responses but has a weight, the next
    // requires 1 but weighs 0.
    YDKPtr<YVMQuestion> unscored = NewQuestion(YVM_QUESTION_ESSAY, {}, 0, 5, 0);
    YDKPtr<YVMQuestion> weightless = NewQuestion(YVM_QUESTION_ESSAY, {}, 0, 0, 1);
    ASSERT_TRUE(unscored->SetTextResponse(sam, Strings({L"Text"}), 41));
    ASSERT_TRUE(weightless->SetTextResponse(sam, Strings({L"More"}), 42));
    m_title = "Edit Responses by Question";
    YSAAlphanumericResponseDlg dialog(L"Edit Responses by Question", {unscored, weightless}, {sam}, L"");
    Script script;
    Then(script, "required 0", [&] { return Shown(); }, [&] {
        for (const wchar_t* name : {L"TEXT_LABEL_SCORE", L"SLIDER_SCORE", L"EDIT_SCORE", L"TEXT_WEIGHT"})
            EXPECT_FALSE(Visible(name));
        EXPECT_TRUE(ClickButton("Next"));
    });
    Then(script, "weight 0", Reads(L"TEXT_QUESTION_LABEL", L"Question Q2"), [&] {
        // With weight 0 there is no range for a slider to cover, so it is hidden, while the score
        // can still be entered in the box.
        EXPECT_FALSE(Visible(L"SLIDER_SCORE"));
        EXPECT_TRUE(Visible(L"EDIT_SCORE"));
        EXPECT_TRUE(ClickButton("Cancel"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_CANCEL);
}
} // namespace questiondialogs
