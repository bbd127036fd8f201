// The grading dialog: one student's responses to several questions, or
// several students' responses to one question, walked with Previous and
// Next. Choice responses are picked with letter toggles (one for true/false
// and multiple choice, any number for multiple answer), typed responses
// edited one a line, an essay scored with a slider of tenths of its weight
// (only the score box when the weight is 0). A pair is written to the vote
// model on OK, Previous or Next only when the teacher changed it, with its
// stored time, so paging through changes nothing. GTK thread.
#pragma once

#include <string>
#include <vector>

#include "YSAGradebookDialog.h"

class YSAAlphanumericResponseDlg final : public YSAGradebookDialog
{
public:
    static constexpr int32_t kWalkQuestions = 1;
    static constexpr int32_t kWalkStudents = 2;
    static constexpr int32_t kSinglePair = 3;

    YSAAlphanumericResponseDlg(const wchar_t* title, const std::vector<YDKPtr<YVMQuestion>>& questions,
                               const std::vector<YDKPtr<YVMStudent>>& students, const std::wstring& questionName);

    int32_t GetWalkMode() const { return m_walkMode; }
    // 1 OK, 2 cancelled or no layout.
    uint32_t DoModal(YWSWindow* parent);

    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowPositionChanging(YWSWindow* sender, int32_t position) override;
    void OnWindowPositionChanged(YWSWindow* sender, int32_t position) override;

private:
    void OnInitDialog() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override;
    void ShowPair();
    void SavePair();
    void SliderMoved(YWSWindow* sender, int32_t position);
    YVMQuestion* Question() const;
    YVMStudent* Student() const;
    float Weight() const;

    std::vector<YDKPtr<YVMQuestion>> m_questions;
    std::vector<YDKPtr<YVMStudent>> m_students;
    std::wstring m_questionName;
    int32_t m_walkMode = kSinglePair;
    size_t m_questionIndex = 0, m_studentIndex = 0;
    uint16_t m_nPrevId = 0xFFFF, m_nNextId = 0xFFFF;
    float m_score = 0;
    // The pair shown: changed by the teacher, its stored time, whether the
    // score controls are shown, the score read.
    bool m_bChanged = false;
    int32_t m_nTime = 0;
    bool m_bScored = false;
    bool m_bReadScore = false;
    float m_fReadScore = 0;
    YDKPtr<YWSWindow> m_prevButton, m_nextButton, m_slider, m_scoreEdit, m_responsesEdit;
    YDKPtr<YWSWindow> m_responseButton[5];
};
