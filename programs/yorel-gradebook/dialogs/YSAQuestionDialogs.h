// The two question dialogs. The choice dialog edits a true/false, multiple
// choice or multiple answer question: its text, two to five answers beside
// letter toggle buttons (one choice for true/false; independent toggles
// otherwise, every checked one stored) and the weight. The typed dialog
// edits an alphanumeric, numeric or essay question: its text, the accepted
// answers one a line and the weight, showing the required count. OK stays
// off until the weight box holds a number. Texts from archives longer than
// a box's limit come back whole unless the teacher changed them.
#pragma once

#include <string>
#include <vector>

#include "YSAGradebookDialog.h"
#include "YSAPanelDialogs.h"

class YSAAddQuestionDlg final : public YSAGradebookDialog
{
public:
    static constexpr uint32_t kTextLimit = 250;
    static constexpr uint32_t kWeightLimit = 6;

    explicit YSAAddQuestionDlg(const wchar_t* title);

    void SetQuestionText(const std::wstring& text) { m_questionText = text; }
    const std::wstring& GetQuestionText() const { return m_questionText; }
    void SetAnswers(const std::vector<std::wstring>& answers) { m_answers = answers; }
    // Answers 1 to the number loaded: the last non-empty text of each box.
    std::vector<std::wstring> GetAnswers() const;
    void SetCorrectAnswer(int32_t mask) { m_correct = mask; }
    int32_t GetCorrectAnswer() const { return m_correct; }
    void SetQuestionType(int32_t type) { m_type = type; }
    int32_t GetQuestionType() const { return m_type; }
    void SetWeight(float weight) { m_weight = weight; }
    float GetWeight() const { return m_weight; }
    // 1 OK, 2 cancelled or no layout.
    uint32_t DoModal(YWSWindow* parent);

    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void OnInitDialog() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override;
    void CheckWeight();
    // The rows the answer set shows: 2 for true/false, else the answers loaded (2 to 5), else 0.
    size_t Rows() const;

    std::wstring m_questionText, m_questionShown;
    std::vector<std::wstring> m_answers;
    // Per row: the last non-empty text, and what the box showed at first.
    std::wstring m_answerText[5], m_answerShown[5];
    size_t m_answerCount = 0;
    int32_t m_correct = 0;
    int32_t m_type = YVM_QUESTION_MULTIPLE_CHOICE;
    float m_weight = 0;
    std::wstring m_weightText;
    YDKPtr<YWSWindow> m_questionEdit, m_weightEdit, m_typeText;
    YDKPtr<YWSWindow> m_answerEdit[5], m_answerButton[5];
};

class YSAAlphanumericQuestionDlg final : public YSAGradebookDialog
{
public:
    static constexpr uint32_t kTextLimit = 500;
    static constexpr uint32_t kWeightLimit = 6;

    YSAAlphanumericQuestionDlg(const wchar_t* title, int32_t type);

    void SetQuestionText(const std::wstring& text) { m_questionText = text; }
    const std::wstring& GetQuestionText() const { return m_questionText; }
    void SetAnswers(const std::vector<std::wstring>& answers) { m_answers = answers; }
    const std::vector<std::wstring>& GetAnswers() const { return m_answers; }
    void SetWeight(float weight) { m_weight = weight; }
    float GetWeight() const { return m_weight; }
    void SetRequiredCorrect(int32_t required) { m_required = required; }
    uint32_t DoModal(YWSWindow* parent);

    void OnWindowTextChanged(YWSWindow* sender) override;

private:
    void OnInitDialog() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override;

    std::wstring m_questionText, m_questionShown;
    std::vector<std::wstring> m_answers;
    int32_t m_type;
    int32_t m_required = 0;
    float m_weight = 0;
    std::wstring m_weightText;
    YDKPtr<YWSWindow> m_questionEdit, m_answersEdit, m_weightEdit;
};

// The dialog of the question's type over the parent; on 1 the fields hold
// what it answered.
uint32_t YSARunQuestionDialog(YWSWindow* parent, const std::wstring& title, YSA_QUESTION_FIELDS* fields);
