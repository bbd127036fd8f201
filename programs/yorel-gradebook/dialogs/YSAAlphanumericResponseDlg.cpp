/*
 * Shows one student's response to one question and writes back what the user changed. The
 * constructor picks whether the previous and next buttons walk the questions, the students or
 * nothing. ShowPair loads the current pair into the controls and resets the per-pair state; the
 * handlers mark m_bChanged, and SavePair writes only if it is set. Paging and OK both save first.
 * Choice questions are handled as a bit mask over five buttons, typed ones as lines of text, and
 * essays may carry a hand score that a box and a slider edit together.
 */
#include "YSAAlphanumericResponseDlg.h"

#include <cmath>
#include <cstdio>

#include "YDKFacilities.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"
#include "YSAPanelDialogs.h"
#include "yws/YWSControlWindows.h"

namespace
{
constexpr const wchar_t* HELP_TOPIC = L"yorelVote/Using the Gradebook/Modifying the Gradebook/Editing Questions.htm";
constexpr float SCORE_TOLERANCE = 0.01f;

// These types are answered with text; the others use the response buttons and a bit mask.
bool IsTyped(int32_t type)
{
    return type == YVM_QUESTION_ALPHA || type == YVM_QUESTION_NUMERIC || type == YVM_QUESTION_ESSAY;
}

bool SameWindow(YWSWindow* a, YWSWindow* b)
{
    return a != nullptr && b != nullptr && a->GetId() == b->GetId();
}

std::wstring Decimal(const wchar_t* format, float value)
{
    wchar_t text[64];
    std::swprintf(text, 64, format, static_cast<double>(value));
    return text;
}

// Ends each text with a line break, the form SavePair splits up again.
std::wstring Lines(const std::vector<std::wstring>& texts)
{
    std::wstring lines;
    for (const std::wstring& text : texts)
        lines += text + L"\n";
    return lines;
}

// Checks the window's kind before the cast and gives null for anything else, so callers can test
// the result in one step.
YWSSliderWindow* Slider(YWSWindow* window)
{
    return window != nullptr && window->GetKind() == YWS_KIND_SLIDER ? static_cast<YWSSliderWindow*>(window)
                                                                      : nullptr;
}

void ShowControl(YWSWindow* window, bool show)
{
    if (window != nullptr)
        window->Show(show ? 1 : 0);
}

// The score in tenths of the weight, cut off and not rounded: 3.5 of 5 gives 7, and 2.99 of 5
// gives 5. A weight of 0 answers 0 and avoids the division.
int32_t SliderPosition(float score, float weight)
{
    return weight > 0 ? static_cast<int32_t>(10 * score / weight) : 0;
}
} // namespace

YSAAlphanumericResponseDlg::YSAAlphanumericResponseDlg(const wchar_t* title,
                                                       const std::vector<YDKPtr<YVMQuestion>>& questions,
                                                       const std::vector<YDKPtr<YVMStudent>>& students,
                                                       const std::wstring& questionName)
    : YSAGradebookDialog(title), m_questions(questions), m_students(students), m_questionName(questionName)
{
    // Several questions win over several students; the list that is not walked stays at its first
    // entry.
    m_walkMode = questions.size() > 1 ? kWalkQuestions : students.size() > 1 ? kWalkStudents : kSinglePair;
}

// Null for an empty list, which DoModal turns into a cancel.
YVMQuestion* YSAAlphanumericResponseDlg::Question() const
{
    return m_questionIndex < m_questions.size() ? m_questions[m_questionIndex].Get() : nullptr;
}

YVMStudent* YSAAlphanumericResponseDlg::Student() const
{
    return m_studentIndex < m_students.size() ? m_students[m_studentIndex].Get() : nullptr;
}

// A missing question or a failed read counts as weight 0, which hides the slider.
float YSAAlphanumericResponseDlg::Weight() const
{
    float weight = 0;
    return Question() != nullptr && Question()->GetWeight(&weight) ? weight : 0;
}

uint32_t YSAAlphanumericResponseDlg::DoModal(YWSWindow* parent)
{
    // ShowPair uses both pointers without a check, so the dialog must not open without them. Later
    // paging stays within the lists.
    if (Question() == nullptr || Student() == nullptr)
        return YWS_RESULT_CANCEL;
    const uint32_t result = RunLayout(L"LAYOUT_EDIT_STUDENT_RESPONSE_DIALOG", parent);
    m_prevButton = m_nextButton = m_slider = m_scoreEdit = m_responsesEdit = nullptr;
    for (YDKPtr<YWSWindow>& button : m_responseButton)
        button = nullptr;
    return result;
}

void YSAAlphanumericResponseDlg::OnInitDialog()
{
    InitButtons(TitleIs(L"STR_EDIT_STUDENT_RESPONSE"));
    // The ids are kept apart from the controls because OnWindowCommand compares ids.
    m_nPrevId = g_oWindowTable->GetItemId(L"BUTTON_PREV");
    m_nNextId = g_oWindowTable->GetItemId(L"BUTTON_NEXT");
    m_prevButton = Control(L"BUTTON_PREV");
    m_nextButton = Control(L"BUTTON_NEXT");
    m_slider = Control(L"SLIDER_SCORE");
    m_scoreEdit = Control(L"EDIT_SCORE");
    m_responsesEdit = Control(L"EDIT_RESPONSES");
    for (size_t i = 0; i < 5; ++i)
        m_responseButton[i] = Control((L"BUTTON_RESPONSE_" + std::to_wstring(i + 1)).c_str());
    if (!m_scoreEdit.IsNull())
        m_scoreEdit->SetTextLimit(500);
    // Positions 0 to 10 stand for tenths of the question's weight, whatever that weight is.
    if (YWSSliderWindow* slider = Slider(m_slider))
        slider->SetRange(0, 10, 1);
    // Comes after all the controls have been fetched, since it fills them.
    ShowPair();
    if (!m_okButton.IsNull())
        m_okButton->SetFocus();
}

// Loads the pair at the current indexes. The state of the previous pair is dropped first, so
// SavePair has to run before this when paging.
void YSAAlphanumericResponseDlg::ShowPair()
{
    YVMQuestion* question = Question();
    YVMStudent* student = Student();
    m_bChanged = false;
    m_bScored = false;
    m_bReadScore = false;
    m_nTime = 0;
    const int32_t type = question->GetType();
    const bool typed = IsTyped(type);

    // When questions are walked the label counts from one, so index 2 reads "Q3"; otherwise the
    // caller's name is shown.
    SetTextOf(Control(L"TEXT_QUESTION_LABEL"),
              YSAFormatText(L"STR_QUESTION_TEXT", {m_walkMode == kWalkQuestions
                                                        ? L"Q" + std::to_wstring(m_questionIndex + 1)
                                                        : m_questionName}));
    std::wstring first, last;
    YSAFirstName(student, &first);
    YSALastName(student, &last);
    SetTextOf(Control(L"TEXT_STUDENT"), first + L" " + last);
    YDKPtr<YOSString> text;
    YDKPtr<YWSWindow> questionText = Control(L"TEXT_QUESTION");
    SetTextOf(questionText, question->GetText(&text) ? YSAText(text) : L"");
    if (!questionText.IsNull())
        questionText->SetReadOnly(1);

    YDKPtr<YOSArray> answerArray;
    const std::vector<std::wstring> answers = question->GetAnswers(&answerArray) ? YSATextsOf(answerArray)
                                                                                  : std::vector<std::wstring>();
    // The typed and the choice controls share the layout, and the question type decides which
    // group is visible.
    for (const wchar_t* name : {L"EDIT_RESPONSES", L"TEXT_CORRECT_ANSWERS", L"GROUP_RESPONSE_INFO"})
        ShowControl(Control(name), typed);
    ShowControl(Control(L"GROUP_MC_RESPONSE_INFO"), !typed);
    const wchar_t* letters = type == YVM_QUESTION_TRUE_FALSE ? L"TF" : L"ABCDE";
    int32_t correct = 0, mask = 0;
    if (!typed)
    {
        if (!question->GetCorrectAnswer(&correct))
            correct = 0;
        // The response time is read along with the mask, so that SavePair can hand the same time
        // back.
        if (!question->GetResponse(student, &mask, &m_nTime))
            mask = 0;
        // True/false has two rows; the others have one for each answer, but at least 2 and at most
        // 5. One answer still shows A and B, and seven show A to E.
        const size_t rows = type == YVM_QUESTION_TRUE_FALSE ? 2 : std::max<size_t>(2, std::min<size_t>(answers.size(), 5));
        // Exactly one bit is set. A mask of 6 on a single-choice question is not one choice, so no
        // button is checked for it.
        const bool single = mask == 1 || mask == 2 || mask == 4 || mask == 8 || mask == 16;
        for (size_t i = 0; i < 5; ++i)
        {
            const bool shown = i < rows;
            const std::wstring row = std::to_wstring(i + 1);
            YDKPtr<YWSWindow> edit = Control((L"EDIT_ANSWER_" + row).c_str());
            YDKPtr<YWSWindow> key = Control((L"BUTTON_ANSWER_" + row).c_str());
            SetTextOf(edit, shown && i < answers.size() ? answers[i] : L"");
            if (!edit.IsNull())
                edit->SetReadOnly(1);
            const wchar_t letter[2] = {shown ? letters[i] : L' ', 0};
            for (YWSWindow* button : {key.Get(), m_responseButton[i].Get()})
                if (button != nullptr)
                {
                    button->SetText(letter);
                    button->Show(shown ? 1 : 0);
                }
            ShowControl(edit, shown);
            if (!key.IsNull())
            {
                // Bit i belongs to row i + 1: a correct mask of 4 checks the third key, C. The
                // keys only display the answer and are disabled.
                key->SetCheck(shown && (correct & (1 << i)) != 0 ? 1 : 0);
                key->Enable(0);
            }
            // Multiple answers show every bit; the others one choice.
            const bool on = shown && (mask & (1 << i)) != 0 && (type == YVM_QUESTION_MULTIPLE_ANSWER || single);
            if (!m_responseButton[i].IsNull())
                m_responseButton[i]->SetCheck(on ? 1 : 0);
        }
    }
    else
    {
        SetTextOf(Control(L"TEXT_CORRECT_ANSWERS"), Lines(answers));
        YDKPtr<YWSWindow> correctText = Control(L"TEXT_CORRECT_ANSWERS");
        if (!correctText.IsNull())
            correctText->SetReadOnly(1);
        YDKPtr<YOSArray> responses;
        SetTextOf(m_responsesEdit, question->GetTextResponse(student, &responses, &m_nTime) ? Lines(YSATextsOf(responses))
                                                                                            : L"");
    }
    int32_t required = 0;
    // Here m_bScored decides whether the score controls appear and whether SavePair writes
    // m_score; only essays that require responses get it.
    if (type == YVM_QUESTION_ESSAY && question->GetRequiredResponses(&required) && required != 0)
        m_bScored = true;
    float possible = 0;
    // A score out of nothing (the student was not there) is no hand score.
    if (type == YVM_QUESTION_ESSAY && question->GetStudentScore(student, &m_fReadScore, &possible) && possible > 0)
        m_bReadScore = true;
    // The score that was read is also kept in m_fReadScore, for putting back when the essay's text
    // is rewritten.
    m_score = m_bReadScore ? m_fReadScore : 0;
    const float weight = Weight();
    for (const wchar_t* name : {L"TEXT_LABEL_SCORE", L"EDIT_SCORE", L"TEXT_WEIGHT"})
        ShowControl(Control(name), m_bScored);
    // Without a weight the slider has no tenths to show.
    ShowControl(m_slider, m_bScored && weight > 0);
    if (m_bScored)
    {
        if (YWSSliderWindow* slider = Slider(m_slider))
            slider->SetSliderPosition(SliderPosition(m_score, weight));
        SetTextOf(m_scoreEdit, Decimal(L"%.2f", m_score));
        SetTextOf(Control(L"TEXT_WEIGHT"), Decimal(L"/%.2f", weight));
    }
    // Paging stops at both ends of the list being walked, and both buttons are off for a single
    // pair.
    const size_t index = m_walkMode == kWalkQuestions ? m_questionIndex : m_studentIndex;
    const size_t count = m_walkMode == kWalkQuestions ? m_questions.size() : m_students.size();
    Enable(m_prevButton, m_walkMode != kSinglePair && index != 0);
    Enable(m_nextButton, m_walkMode != kSinglePair && count != index + 1);
    // The calls above raise no change of their own.
    m_bChanged = false;
}

// Writes the shown pair back, either as a mask or as text with its score, using the time ShowPair
// read.
void YSAAlphanumericResponseDlg::SavePair()
{
    YVMQuestion* question = Question();
    YVMStudent* student = Student();
    // Paging through must not mark anybody present or move a time.
    if (!m_bChanged || question == nullptr || student == nullptr)
        return;
    const int32_t type = question->GetType();
    if (!IsTyped(type))
    {
        int32_t mask = 0;
        // Hidden buttons are passed over, so rows the question lacks add no bits. With multiple
        // answers, A and C give 1 + 4 = 5; the other types stop at the first checked button.
        for (size_t i = 0; i < 5; ++i)
            if (!m_responseButton[i].IsNull() && m_responseButton[i]->IsVisible() &&
                m_responseButton[i]->GetCheck() != 0)
            {
                mask |= 1 << i;
                if (type != YVM_QUESTION_MULTIPLE_ANSWER)
                    break;
            }
        question->SetResponse(student, mask, m_nTime);
        m_bChanged = false;
        return;
    }
    // Empty lines are dropped, so the line break Lines adds at the end makes no extra response.
    YDKPtr<YOSArray> lines = YSATextArray(YSANonEmptyLines(TextOf(m_responsesEdit)));
    if (question->SetTextResponse(student, lines, m_nTime) && type == YVM_QUESTION_ESSAY)
    {
        // Rewriting the text clears the hand score: it goes back, or the new one.
        if (m_bScored)
            question->SetResponseScore(student, m_score);
        else if (m_bReadScore)
            question->SetResponseScore(student, m_fReadScore);
    }
    else if (type == YVM_QUESTION_ESSAY && m_bScored)
        question->SetResponseScore(student, m_score);
    // The pair is written, so another save without a new change does nothing.
    m_bChanged = false;
}

// Response buttons come first, then paging; every other command goes on to the base class.
void YSAAlphanumericResponseDlg::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (GetDialogWindow() == nullptr)
        return;
    for (size_t i = 0; i < 5; ++i)
    {
        if (m_responseButton[i].IsNull() || m_responseButton[i]->GetId() != id)
            continue;
        // Multiple answers toggle alone; the other types keep one choice.
        if (Question() != nullptr && Question()->GetType() != YVM_QUESTION_MULTIPLE_ANSWER)
            for (size_t k = 0; k < 5; ++k)
                if (!m_responseButton[k].IsNull())
                    m_responseButton[k]->SetCheck(k == i ? 1 : 0);
        m_bChanged = true;
        return;
    }
    // YWS_ID_NONE never counts as a paging button, even if one of the stored ids has that value.
    if (id != YWS_ID_NONE && (id == m_nPrevId || id == m_nNextId))
    {
        // Must come before the index moves, because SavePair finds its question and student
        // through the indexes.
        SavePair();
        const bool next = id == m_nNextId;
        // A reference, so the steps below move whichever index this walk uses.
        size_t& index = m_walkMode == kWalkQuestions ? m_questionIndex : m_studentIndex;
        const size_t count = m_walkMode == kWalkQuestions ? m_questions.size() : m_students.size();
        if (m_walkMode != kSinglePair)
        {
            if (next && index + 1 < count)
                ++index;
            else if (!next && index > 0)
                --index;
        }
        ShowPair();
        return;
    }
    YSAGradebookDialog::OnWindowCommand(sender, id);
}

// Saves the pair on screen; pairs left by paging were already written at that moment.
void YSAAlphanumericResponseDlg::OnOk()
{
    SavePair();
    EndDialog(YWS_RESULT_OK);
}

void YSAAlphanumericResponseDlg::OnWindowTextChanged(YWSWindow* sender)
{
    // Any edit of the response text marks the pair; the lines are read from the box when it is
    // saved.
    if (SameWindow(sender, m_responsesEdit))
    {
        m_bChanged = true;
        return;
    }
    if (!SameWindow(sender, m_scoreEdit) || !m_bScored)
        return;
    float value = 0;
    // Text that does not begin with a number counts as a score of 0.
    if (std::swscanf(TextOf(m_scoreEdit).c_str(), L"%f", &value) != 1)
        value = 0;
    // The slider's own text moves nothing back.
    if (std::fabs(value - m_score) < SCORE_TOLERANCE)
        return;
    m_score = value;
    m_bChanged = true;
    if (YWSSliderWindow* slider = Slider(m_slider))
        slider->SetSliderPosition(SliderPosition(value, Weight()));
}

// Turns a position into a score: 7 with a weight of 5 gives 3.5. m_score is set before the text,
// so that OnWindowTextChanged finds a difference below SCORE_TOLERANCE; two decimals are off by
// about 0.005 at most.
void YSAAlphanumericResponseDlg::SliderMoved(YWSWindow* sender, int32_t position)
{
    if (!SameWindow(sender, m_slider) || !m_bScored)
        return;
    m_score = position / 10.0f * Weight();
    m_bChanged = true;
    SetTextOf(m_scoreEdit, Decimal(L"%.2f", m_score));
}

// Handled like the finished move, so the score box follows the slider while it is still changing.
void YSAAlphanumericResponseDlg::OnWindowPositionChanging(YWSWindow* sender, int32_t position)
{
    SliderMoved(sender, position);
}

void YSAAlphanumericResponseDlg::OnWindowPositionChanged(YWSWindow* sender, int32_t position)
{
    SliderMoved(sender, position);
}

const wchar_t* YSAAlphanumericResponseDlg::HelpTopic() const
{
    return HELP_TOPIC;
}

uint32_t YSAPanelDialogs::EditResponses(YWSWindow* parent, const std::wstring& title, YVMQuestion* question,
                                        YVMStudent* student, const std::wstring& columnTitle)
{
    // One question and one student make a single pair, so paging is off and columnTitle serves as
    // the question's label.
    YSAAlphanumericResponseDlg dialog(title.c_str(), {YDKPtr<YVMQuestion>(question)}, {YDKPtr<YVMStudent>(student)},
                                      columnTitle);
    return dialog.DoModal(parent);
}
