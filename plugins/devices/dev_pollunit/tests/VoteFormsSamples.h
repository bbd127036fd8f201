// Golden byte forms shared by the forms test and the fuzz target's seeds:
// a tiny PNG stream (signature, IHDR, IDAT, IEND) and forms that use every
// field.
#pragma once

#include <string>
#include <vector>

#include "YVDForms.h"

namespace votesamples
{
inline std::string Chunk(const char* type, const std::string& data)
{
    std::string chunk;
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<char>((n >> shift) & 0xFF));
    chunk.append(type, 4);
    chunk.append(data);
    chunk.append(4, '\x5A'); // the check word is the image reader's business
    return chunk;
}

// A PNG stream of `idat` bytes of image data.
inline std::string Png(size_t idat = 10)
{
    return std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", std::string(13, '\x01')) +
           Chunk("IDAT", std::string(idat, '\x02')) + Chunk("IEND", "");
}

inline YVDQuestionForm ChoiceQuestion()
{
    YVDQuestionForm q;
    q.type = YVD_QUESTION_CHOICE_1;
    q.id = 7;
    q.text = L"Which planet?";
    q.answers = {L"Mars", L"Venus", L""};
    q.secondTexts = {L"red"};
    q.answerImages = {Png(3), ""};
    q.image = Png();
    q.extraValue = 0x55;
    return q;
}

inline YVDAssessmentForm EntryAssessment()
{
    YVDAssessmentForm a;
    a.options = 0x1234;
    a.entry = true;
    YVDQuestionForm entry;
    entry.type = YVD_QUESTION_ENTRY_2;
    entry.id = 8;
    a.questions = {ChoiceQuestion(), entry};
    return a;
}

inline std::vector<YVDFeedbackForm> Feedback()
{
    YVDFeedbackForm shown;
    shown.unit = 40;
    shown.kind = YVD_FEEDBACK_VALUE;
    shown.value = 3;
    shown.text = L"abc";
    YVDFeedbackForm student;
    student.studentId = 12;
    student.kind = YVD_FEEDBACK_FLAG_1 | 1;
    return {shown, student};
}

inline YVDEventForm Response()
{
    YVDEventForm e;
    e.group = YVD_GROUP_ASSESSMENT;
    e.code = YVD_CODE_RESPONSE;
    e.uid = 2;
    e.questionId = 8;
    e.studentId = -1;
    e.unit = 35;
    e.value = 0;
    e.values = {1, 2};
    e.texts = {L"forty", L""};
    return e;
}
} // namespace votesamples
