// The value objects of a vote: questions, assessments, responses and
// feedback. Each keeps plain copies under its own lock, so a question handed
// to a transport's thread cannot change under it through a string another
// caller still holds.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YVDDevices.h"
#include "ygs/YGSGraphics.h"

bool YVDNewQuestion(YVDQuestion** out);
bool YVDNewAssessment(YVDAssessment** out);
bool YVDNewResponse(YVDResponse** out);
bool YVDNewFeedback(YVDFeedback** out);

// Strings and arrays of strings of the core's object factory.
bool YVDMakeString(const std::wstring& text, YOSString** out);
bool YVDMakeStringArray(const std::vector<std::wstring>& texts, YOSArray** out);
// The texts of an array of strings; false for an element that is no string.
bool YVDTextsOf(YOSArray* array, std::vector<std::wstring>* texts);
std::wstring YVDTextOf(YOSString* text);

class YVDQuestionImpl final : public YDKCounted<YVDQuestion>
{
public:
    YVDQuestionImpl() = default;
    // Also answers the vote model's question id with a face of its own whose
    // first four operations read this question and whose others refuse.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetID() override;
    uint32_t GetType() override;
    YOSBOOL GetText(YOSString** out) override;
    YOSBOOL GetAnswers(YOSArray** out) override;
    YOSBOOL GetAnswerTexts(YOSArray** out) override { return GetAnswers(out); }
    YOSBOOL GetAnswerImages(YOSArray** out) override;
    YOSBOOL GetImage(YGSImage** out) override;
    uint32_t GetExtraValue() override;
    YOSBOOL SetID(uint32_t id) override;
    YOSBOOL SetType(uint32_t type) override;
    YOSBOOL SetText(YOSString* text) override;
    YOSBOOL SetAnswers(YOSArray* answers) override;
    YOSBOOL SetAnswerTexts(YOSArray* answers) override { return SetAnswers(answers); }
    YOSBOOL SetAnswerImages(YOSArray* images) override;
    YOSBOOL SetImage(YGSImage* image) override;
    YOSBOOL SetExtraValue(uint32_t value) override;

    // The list carried only in the byte form.
    std::vector<std::wstring> GetSecondTexts();
    void SetSecondTexts(std::vector<std::wstring> texts);

private:
    ~YVDQuestionImpl() override = default;
    std::mutex m_lock;
    uint32_t m_nType = 0;
    uint32_t m_nId = 0;
    std::wstring m_text;
    std::vector<std::wstring> m_answers;
    std::vector<std::wstring> m_secondTexts;
    std::vector<YDKPtr<YGSImage>> m_answerImages;
    YDKPtr<YGSImage> m_image;
    uint32_t m_nExtra = 0;
};

class YVDAssessmentImpl final : public YDKCounted<YVDAssessment>
{
public:
    YVDAssessmentImpl() = default;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetOptions() override;
    YOSBOOL SetOptions(uint32_t options) override;
    YOSBOOL GetQuestions(YOSList** out) override;
    YOSBOOL HasEntryQuestions() override;
    YOSBOOL AddQuestion(YVDQuestion* question) override;
    YOSBOOL RemoveQuestion(YVDQuestion* question) override;
    YOSBOOL ClearQuestions() override;

private:
    ~YVDAssessmentImpl() override = default;
    std::mutex m_lock;
    uint32_t m_nOptions = 0;
    std::vector<YDKPtr<YVDQuestion>> m_questions;
    bool m_bEntry = false;
};

class YVDResponseImpl final : public YDKCounted<YVDResponse>
{
public:
    YVDResponseImpl() = default;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t GetStudentID() override;
    int32_t GetUnit() override;
    YOSBOOL SetStudentID(int32_t id) override;
    YOSBOOL SetUnit(int32_t unit) override;
    int32_t GetQuestionID() override;
    YOSBOOL SetQuestionID(int32_t id) override;
    int32_t GetResponse() override;
    int32_t GetResponses(uint32_t* values, uint32_t capacity) override;
    YOSBOOL GetTexts(YOSArray** out) override;
    YOSBOOL SetResponse(uint32_t value) override;
    YOSBOOL SetResponses(const uint32_t* values, uint32_t count) override;
    YOSBOOL SetTexts(YOSArray* texts) override;
    int32_t GetValue() override;
    YOSBOOL SetValue(int32_t value) override;

    std::vector<uint32_t> Values();
    std::vector<std::wstring> Texts();
    void SetTextList(std::vector<std::wstring> texts);

private:
    ~YVDResponseImpl() override = default;
    std::mutex m_lock;
    int32_t m_nQuestion = -1;
    int32_t m_nStudent = -1;
    int32_t m_nUnit = -1;
    int32_t m_nValue = -1;
    std::vector<uint32_t> m_values;
    std::vector<std::wstring> m_texts;
};

class YVDFeedbackImpl final : public YDKCounted<YVDFeedback>
{
public:
    YVDFeedbackImpl() = default;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t GetStudentID() override;
    int32_t GetUnit() override;
    uint32_t GetKind() override;
    int32_t GetValue() override;
    YOSBOOL GetText(YOSString** out) override;
    YOSBOOL SetStudentID(int32_t id) override;
    YOSBOOL SetUnit(int32_t unit) override;
    YOSBOOL SetKind(uint32_t kind) override;
    YOSBOOL SetValue(int32_t value) override;
    YOSBOOL SetText(YOSString* text) override;

private:
    ~YVDFeedbackImpl() override = default;
    std::mutex m_lock;
    int32_t m_nStudent = -1;
    int32_t m_nUnit = -1;
    uint32_t m_nKind = 0xFFFFFFFFu;
    int32_t m_nValue = -1;
    std::wstring m_text;
};
