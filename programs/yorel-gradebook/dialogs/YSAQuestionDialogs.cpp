/*
 * Edits one question through one of two modal dialogs, picked by question type: lettered choices
 * with toggles, or typed answers one a line. YSARunQuestionDialog loads the chosen dialog from the
 * caller's fields, runs it and copies the results back on OK. Inside a dialog, OnInitDialog fills
 * the controls, text changes filter the weight and set the OK button, and OnOk gathers the values
 * into members that outlive the window. Both dialogs remember the question text as its box first
 * showed it, so that text cut for display isn't mistaken for an edit.
 */
#include "YSAQuestionDialogs.h"

#include <algorithm>
#include <cstdio>

#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"

namespace
{
constexpr const wchar_t* HELP_TOPIC = L"yorelVote/Using the Gradebook/Modifying the Gradebook/Editing Questions.htm";

bool IsTyped(int32_t type)
{
    return type == YVM_QUESTION_ALPHA || type == YVM_QUESTION_NUMERIC || type == YVM_QUESTION_ESSAY;
}

// Digits with at most one "."; an empty text passes.
bool IsWeightText(const std::wstring& text)
{
    return IsDecimalNumber(text, false);
}

std::wstring WeightText(float weight)
{
    wchar_t text[64];
    // Always two decimals, so a weight of 1.5 is shown as "1.50" and 2 as "2.00".
    std::swprintf(text, 64, L"%.2f", static_cast<double>(RoundToDecimals(weight, 2)));
    return text;
}

// The weight box read as "%f" does (the weight stays when it holds no
// number); its text becomes the accepted one.
void ReadWeight(YWSWindow* box, float* weight, std::wstring* accepted)
{
    YDKPtr<YOSString> read;
    const std::wstring text = box != nullptr && box->GetText(&read) ? YSAText(read) : std::wstring();
    float value = 0;
    // Text such as "2.5" gives 2.5, while "" or "." converts nothing and the old weight is kept.
    if (std::swscanf(text.c_str(), L"%f", &value) == 1)
        *weight = value;
    *accepted = text;
}

// Compares ids rather than pointers. A null on either side is no match, so a control missing from
// the layout can't be taken for the sender.
bool SameWindow(YWSWindow* a, YWSWindow* b)
{
    return a != nullptr && b != nullptr && a->GetId() == b->GetId();
}

// The text a box gives back: the caller's whole text while the box still
// shows it as it was loaded (cut at its limit), else the box's.
std::wstring Kept(const std::wstring& original, const std::wstring& shown, const std::wstring& now)
{
    // Suppose "abcdef" was loaded into a box that holds three characters, so it shows "abc". If it
    // still reads "abc", the full "abcdef" is returned; if it now reads "abx", that is the new
    // text.
    return now == shown ? original : now;
}
} // namespace

// The choice dialog.

YSAAddQuestionDlg::YSAAddQuestionDlg(const wchar_t* title) : YSAGradebookDialog(title) {}

uint32_t YSAAddQuestionDlg::DoModal(YWSWindow* parent)
{
    const uint32_t result = RunLayout(L"LAYOUT_ADD_QUESTION_DIALOG", parent);
    // RunLayout has destroyed the window by now, so the control pointers are dropped. The getters
    // still work because the results sit in ordinary members.
    m_questionEdit = m_weightEdit = m_typeText = nullptr;
    for (size_t i = 0; i < 5; ++i)
        m_answerEdit[i] = m_answerButton[i] = nullptr;
    return result;
}

// True/false has two rows however many answers are stored. The other types need at least two
// answers: three give three rows, a single one gives none.
size_t YSAAddQuestionDlg::Rows() const
{
    if (m_type == YVM_QUESTION_TRUE_FALSE)
        return 2;
    return m_answerCount >= 2 ? m_answerCount : 0;
}

std::vector<std::wstring> YSAAddQuestionDlg::GetAnswers() const
{
    return std::vector<std::wstring>(m_answerText, m_answerText + m_answerCount);
}

void YSAAddQuestionDlg::OnInitDialog()
{
    InitButtons(TitleIs(L"STR_EDIT_QUESTION"));
    m_questionEdit = Control(L"EDIT_QUESTION");
    m_weightEdit = Control(L"EDIT_WEIGHT");
    m_typeText = Control(L"TEXT_QUESTION_TYPE");
    for (size_t i = 0; i < 5; ++i)
    {
        m_answerEdit[i] = Control((L"EDIT_ANSWER_" + std::to_wstring(i + 1)).c_str());
        m_answerButton[i] = Control((L"BUTTON_ANSWER_" + std::to_wstring(i + 1)).c_str());
        // Limits are set before any text is loaded, so the text read back below is what the
        // limited box really holds.
        if (!m_answerEdit[i].IsNull())
            m_answerEdit[i]->SetTextLimit(kTextLimit);
    }
    if (!m_weightEdit.IsNull())
        m_weightEdit->SetTextLimit(kWeightLimit);
    if (!m_questionEdit.IsNull())
        m_questionEdit->SetTextLimit(kTextLimit);

    SetTextOf(m_questionEdit, m_questionText);
    // Read back instead of copied from m_questionText, because Kept needs the text as the box
    // shows it.
    m_questionShown = TextOf(m_questionEdit);
    // The layout has five rows; answers past the fifth are left out here and put back by
    // YSARunQuestionDialog.
    m_answerCount = std::min<size_t>(m_answers.size(), 5);
    for (size_t i = 0; i < 5; ++i)
    {
        SetTextOf(m_answerEdit[i], i < m_answerCount ? m_answers[i] : L"");
        m_answerShown[i] = TextOf(m_answerEdit[i]);
        m_answerText[i] = i < m_answerCount ? m_answers[i] : L"";
    }
    const size_t rows = Rows();
    const wchar_t* letters = m_type == YVM_QUESTION_TRUE_FALSE ? L"TF" : L"ABCDE";
    // Three answers give "ABC" for the type line, true/false gives "TF", and no rows give an empty
    // set.
    const std::wstring set = rows > 0 ? std::wstring(letters, rows) : std::wstring();
    if (!m_typeText.IsNull())
        m_typeText->SetText(YSAFormatText(L"STR_QUESTION_TYPE", {set}).c_str());
    for (size_t i = 0; i < 5; ++i)
    {
        const bool shown = i < rows;
        YWSWindow* button = m_answerButton[i];
        if (button != nullptr)
        {
            button->Show(shown ? 1 : 0);
            Enable(button, shown);
            // Bits beyond the rows are not shown and not changed.
            button->SetCheck(shown && (m_correct & (1 << i)) != 0 ? 1 : 0);
            YDKPtr<YGSBitmapImage> image, grey;
            const wchar_t letter[2] = {shown ? letters[i] : L' ', 0};
            const bool pictured = shown && YDKGetImage((std::wstring(L"IMAGE_ANSWER_") + letter).c_str(), &image) &&
                                  YDKCreateGrayscaleImage(image, &grey) &&
                                  button->SetImages(grey, nullptr, image, nullptr);
            // A layout's toggle is a text button: it shows the letter instead.
            if (shown && !pictured)
                button->SetText(letter);
        }
        // Blanks the box only. m_answerText keeps the stored answer, since OnWindowTextChanged
        // ignores an emptied box, so a single answer without a row is still returned by
        // GetAnswers.
        if (!shown)
            SetTextOf(m_answerEdit[i], L"");
        Enable(m_answerEdit[i], shown);
    }
    // True/false keeps one choice: the first set bit of the two.
    if (m_type == YVM_QUESTION_TRUE_FALSE && m_answerButton[0] != nullptr && m_answerButton[1] != nullptr &&
        m_answerButton[0]->GetCheck() != 0)
        m_answerButton[1]->SetCheck(0);
    m_weightText = WeightText(m_weight);
    SetTextOf(m_weightEdit, m_weightText);
    // Greyed after the boxes are filled, so a change reported during the filling can't leave OK
    // enabled. The first edit or toggle then enables it through CheckWeight.
    Enable(m_okButton, false);
    if (!m_questionEdit.IsNull())
        m_questionEdit->SetFocus();
}

void YSAAddQuestionDlg::CheckWeight()
{
    KeepAccepted(m_weightEdit, &m_weightText, IsWeightText);
    // Both "" and "." pass the rule so that a number can be typed step by step, but neither holds
    // a value, so OK waits for a digit.
    Enable(m_okButton, !m_weightText.empty() && m_weightText != L".");
}

void YSAAddQuestionDlg::OnWindowTextChanged(YWSWindow* sender)
{
    // A change in any of the dialog's boxes leads to CheckWeight, which is how editing only the
    // question or an answer enables OK.
    bool ours = SameWindow(sender, m_questionEdit) || SameWindow(sender, m_weightEdit);
    for (size_t i = 0; i < 5; ++i)
    {
        if (!SameWindow(sender, m_answerEdit[i]))
            continue;
        ours = true;
        const std::wstring text = TextOf(m_answerEdit[i]);
        // An emptied box keeps its answer.
        if (!text.empty() && i < m_answerCount)
            m_answerText[i] = Kept(i < m_answers.size() ? m_answers[i] : L"", m_answerShown[i], text);
    }
    if (ours)
        CheckWeight();
}

void YSAAddQuestionDlg::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    for (size_t i = 0; i < 5; ++i)
    {
        if (m_answerButton[i].IsNull() || m_answerButton[i]->GetId() != id)
            continue;
        // True/false keeps one choice; the other types' buttons toggle alone.
        if (m_type == YVM_QUESTION_TRUE_FALSE)
            for (size_t k = 0; k < 5; ++k)
                if (!m_answerButton[k].IsNull())
                    m_answerButton[k]->SetCheck(k == i ? 1 : 0);
        CheckWeight();
        // Letter buttons stop here, so the base class never sees their ids as OK, Cancel or Help.
        return;
    }
    YSAGradebookDialog::OnWindowCommand(sender, id);
}

void YSAAddQuestionDlg::OnOk()
{
    m_questionText = Kept(m_questionText, m_questionShown, TextOf(m_questionEdit));
    const size_t rows = Rows();
    int32_t mask = 0;
    // The result is 1 for T, 2 for F and 0 for neither; T is tested first and wins if both are
    // checked.
    if (m_type == YVM_QUESTION_TRUE_FALSE)
        mask = m_answerButton[0] != nullptr && m_answerButton[0]->GetCheck() != 0   ? 1
               : m_answerButton[1] != nullptr && m_answerButton[1]->GetCheck() != 0 ? 2
                                                                                     : 0;
    else
    {
        // With three rows and a stored mask of 18 (bits 1 and 4), checking just A and C gives 5.
        // Bit 4 lies beyond the rows, so 18 & ~7 adds 16 and the new mask is 21.
        for (size_t i = 0; i < rows; ++i)
            if (!m_answerButton[i].IsNull() && m_answerButton[i]->GetCheck() != 0)
                mask |= 1 << i;
        // Bits beyond the rows shown stay as they were.
        mask |= m_correct & ~((1 << rows) - 1);
    }
    m_correct = mask;
    ReadWeight(m_weightEdit, &m_weight, &m_weightText);
    EndDialog(YWS_RESULT_OK);
}

const wchar_t* YSAAddQuestionDlg::HelpTopic() const
{
    return HELP_TOPIC;
}

// The typed dialog.

YSAAlphanumericQuestionDlg::YSAAlphanumericQuestionDlg(const wchar_t* title, int32_t type)
    : YSAGradebookDialog(title), m_type(type)
{
}

uint32_t YSAAlphanumericQuestionDlg::DoModal(YWSWindow* parent)
{
    const uint32_t result = RunLayout(L"LAYOUT_ADD_ALPHANUMERIC_QUESTION_DIALOG", parent);
    m_questionEdit = m_answersEdit = m_weightEdit = nullptr;
    return result;
}

void YSAAlphanumericQuestionDlg::OnInitDialog()
{
    InitButtons(TitleIs(L"STR_EDIT_QUESTION"));
    m_questionEdit = Control(L"EDIT_QUESTION");
    m_answersEdit = Control(L"EDIT_ANSWERS");
    m_weightEdit = Control(L"EDIT_WEIGHT");
    if (!m_weightEdit.IsNull())
        m_weightEdit->SetTextLimit(kWeightLimit);
    if (!m_questionEdit.IsNull())
        m_questionEdit->SetTextLimit(kTextLimit);
    SetTextOf(m_questionEdit, m_questionText);
    m_questionShown = TextOf(m_questionEdit);
    std::wstring lines;
    // Answers "3.14" and "pi" become two lines, each ended by a newline. The last newline adds no
    // answer on the way back, because OnOk skips empty lines.
    for (const std::wstring& answer : m_answers)
        lines += answer + L"\n";
    SetTextOf(m_answersEdit, lines);
    m_weightText = WeightText(m_weight);
    SetTextOf(m_weightEdit, m_weightText);
    // The required count is only displayed; OnOk doesn't read it back.
    SetTextOf(Control(L"TEXT_REQUIRED_CORRECT"), YSAFormatText(L"STR_REQUIRED_CORRECT", {m_required}));
    const wchar_t* kind = m_type == YVM_QUESTION_ALPHA     ? L"STR_ALPHA_QUESTION"
                          : m_type == YVM_QUESTION_NUMERIC ? L"STR_NUMERIC_QUESTION"
                          : m_type == YVM_QUESTION_ESSAY   ? L"STR_ESSAY_QUESTION"
                                                           : nullptr;
    SetTextOf(Control(L"TEXT_QUESTION_TYPE"),
              YSAFormatText(L"STR_QUESTION_TYPE", {kind != nullptr ? Text(kind) : std::wstring()}));
    if (!m_questionEdit.IsNull())
        m_questionEdit->SetFocus();
}

void YSAAlphanumericQuestionDlg::OnWindowTextChanged(YWSWindow* sender)
{
    // This dialog doesn't grey OK when it opens, so a change in the answers box needs no handling
    // here. Only a weight without a number turns OK off.
    if (!SameWindow(sender, m_questionEdit) && !SameWindow(sender, m_weightEdit))
        return;
    KeepAccepted(m_weightEdit, &m_weightText, IsWeightText);
    Enable(m_okButton, !m_weightText.empty() && m_weightText != L".");
}

void YSAAlphanumericQuestionDlg::OnOk()
{
    // Must run before the window goes away, as the box is read here; an untouched question keeps
    // its full text even if the box cut it.
    m_questionText = Kept(m_questionText, m_questionShown, TextOf(m_questionEdit));
    // Empty lines are skipped; the others stay as typed, blanks included.
    // Fewer lines than required are stored as they are.
    m_answers = YSANonEmptyLines(TextOf(m_answersEdit));
    ReadWeight(m_weightEdit, &m_weight, &m_weightText);
    EndDialog(YWS_RESULT_OK);
}

const wchar_t* YSAAlphanumericQuestionDlg::HelpTopic() const
{
    return HELP_TOPIC;
}

uint32_t YSARunQuestionDialog(YWSWindow* parent, const std::wstring& title, YSA_QUESTION_FIELDS* fields)
{
    if (fields == nullptr)
        return YWS_RESULT_CANCEL;
    // Alpha, numeric and essay questions take the typed dialog; every other type falls through to
    // the choice dialog.
    if (IsTyped(fields->type))
    {
        YSAAlphanumericQuestionDlg dialog(title.c_str(), fields->type);
        dialog.SetQuestionText(fields->text);
        dialog.SetAnswers(fields->answers);
        // A negative weight isn't passed on, so the dialog starts from its own initial weight, and
        // on OK the field receives whatever the dialog then holds.
        if (fields->weight >= 0)
            dialog.SetWeight(fields->weight);
        if (fields->required >= 0)
            dialog.SetRequiredCorrect(fields->required);
        const uint32_t result = dialog.DoModal(parent);
        // The type and the required count aren't written back, since this dialog changes neither.
        if (result == YWS_RESULT_OK)
        {
            fields->text = dialog.GetQuestionText();
            fields->answers = dialog.GetAnswers();
            fields->weight = dialog.GetWeight();
        }
        return result;
    }
    YSAAddQuestionDlg dialog(title.c_str());
    dialog.SetQuestionText(fields->text);
    dialog.SetAnswers(fields->answers);
    dialog.SetCorrectAnswer(fields->correct);
    dialog.SetQuestionType(fields->type);
    if (fields->weight >= 0)
        dialog.SetWeight(fields->weight);
    const uint32_t result = dialog.DoModal(parent);
    if (result == YWS_RESULT_OK)
    {
        fields->text = dialog.GetQuestionText();
        // Answers beyond the fifth are not shown and stay.
        std::vector<std::wstring> answers = dialog.GetAnswers();
        // With seven stored answers the dialog returns five, so the loop starts at index 5 and
        // appends the sixth and seventh in their old order.
        for (size_t i = answers.size(); i < fields->answers.size(); ++i)
            answers.push_back(fields->answers[i]);
        fields->answers = answers;
        fields->correct = dialog.GetCorrectAnswer();
        fields->type = dialog.GetQuestionType();
        fields->weight = dialog.GetWeight();
    }
    return result;
}

// The hook's default for questions: an adapter that doesn't override it, such as
// YSAProgramDialogs, gets these dialogs.
uint32_t YSAPanelDialogs::EditQuestion(YWSWindow* parent, const std::wstring& title, YSA_QUESTION_FIELDS* fields)
{
    return YSARunQuestionDialog(parent, title, fields);
}
