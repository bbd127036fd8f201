// One row of QUESTION: its text, answers, key, weight and picture, every
// student's response, scored as it arrives and again when the key changes.
//
// Scores are written in place (UPDATE), never by replacing the response
// row, whose typed answers would go with it. A multiple-answer question
// pays its weight only for a response equal to the key.
#pragma once

#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YVMManager.h"

class YVMQuestionImpl final : public YDKCounted<YVMQuestion>
{
public:
    explicit YVMQuestionImpl(int32_t id);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t GetID() override { return m_nId; }
    int32_t GetType() override { return m_nType; }
    YOSBOOL GetText(YOSString** out) override;
    YOSBOOL GetAnswers(YOSArray** out) override;
    YOSBOOL GetCorrectAnswer(int32_t* out) override;
    YOSBOOL GetWeight(float* out) override;
    YOSBOOL GetAllowPartialCredit() override { return m_bPartialCredit; }
    YOSBOOL GetRequiredResponses(int32_t* out) override;
    YOSBOOL SetText(const wchar_t* text) override;
    YOSBOOL SetAnswers(YOSArray* answers, uint32_t requiredResponses) override;
    YOSBOOL SetCorrectAnswer(int32_t mask) override;
    YOSBOOL SetWeight(float weight) override;
    YOSBOOL SetAllowPartialCredit(YOSBOOL allow) override;
    YOSBOOL GetImage(YGSBitmapImage** out) override;
    YOSBOOL SetImage(YGSImage* image) override;
    YOSBOOL GetSession(YVMSession** out) override;
    uint32_t GetResponseCount() override;
    YOSBOOL SetResponse(YVMStudent* student, int32_t mask, int32_t time) override;
    YOSBOOL SetTextResponse(YVMStudent* student, YOSArray* answers, int32_t time) override;
    YOSBOOL GetResponse(YVMStudent* student, int32_t* mask, int32_t* time) override;
    YOSBOOL GetTextResponse(YVMStudent* student, YOSArray** answers, int32_t* time) override;
    YOSBOOL GetStudentResult(YVMStudent* student, YVMStudentResponse** out) override;
    YOSBOOL GetResponses(YOSMap** out) override;
    YOSBOOL GetStatistics(int32_t* attended, int32_t* responded, int32_t* correct) override;
    YOSBOOL SetResponseScore(YVMStudent* student, float score) override;
    YOSBOOL GetStudentScore(YVMStudent* student, float* score, float* possible) override;
    YOSBOOL GetAverageScore(float* averageScore, float* averagePossible) override;
    YOSBOOL GetAnswerCount(int32_t mask, int32_t* matching, int32_t* responded) override;
    YOSBOOL GetCorrectCount(int32_t* correct, int32_t* responded) override;

    // Forgets the cached key, weight and required count.
    void ResetCache();
    // Grades the student's response (attended) or sets it ungraded.
    bool ScoreStudent(YVMStudent* student, bool attended);

private:
    ~YVMQuestionImpl() override = default;
    bool IsTextType() const { return m_nType >= YVM_QUESTION_ALPHA && m_nType <= YVM_QUESTION_ESSAY; }
    bool IsMaskType() const { return m_nType >= YVM_QUESTION_TRUE_FALSE && m_nType <= YVM_QUESTION_MULTIPLE_ANSWER; }
    // Replaces the student's response row (and its typed answers).
    bool WriteResponse(int32_t studentId, int32_t mask, int32_t time);
    bool ScoreMask(int32_t studentId);
    bool ScoreText(int32_t studentId);
    // Grades the whole question again, for the students who attended.
    bool Rescore();
    bool Attended(int32_t studentId);
    void MarkPresent(YVMStudent* student);
    void Announce(uint32_t code, YVMStudent* student = nullptr);
    bool ReadTexts(const wchar_t* sql, int32_t studentId, std::vector<std::wstring>* texts);

    const int32_t m_nId;
    int32_t m_nSessionId = -1;
    int32_t m_nType = 0;
    bool m_bPartialCredit = false;
    int32_t m_nCorrect = 0;
    bool m_bCorrectLoaded = false;
    double m_dWeight = 0;
    bool m_bWeightLoaded = false;
    int32_t m_nRequired = 0;
    bool m_bRequiredLoaded = false;
};

// One student's response to one question, as read.
class YVMStudentResponseImpl final : public YDKCounted<YVMStudentResponse>
{
public:
    YVMStudentResponseImpl(int32_t question, int32_t student, int32_t response, int32_t result)
        : m_nQuestion(question), m_nStudent(student), m_nResponse(response), m_nResult(result)
    {
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t GetQuestionID() override { return m_nQuestion; }
    int32_t GetStudentID() override { return m_nStudent; }
    int32_t GetResponse() override { return m_nResponse; }
    int32_t GetResult() override { return m_nResult; }

private:
    ~YVMStudentResponseImpl() override = default;
    const int32_t m_nQuestion;
    const int32_t m_nStudent;
    const int32_t m_nResponse;
    const int32_t m_nResult;
};
