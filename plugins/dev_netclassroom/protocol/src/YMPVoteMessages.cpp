/*
 * Encodes, decodes and prints the vote messages and the question and response elements nested in
 * them. Every Write and Read here handles its fields in one fixed order, which is the wire format,
 * so the two must change together. The calls are chained so that the first failure ends the work
 * and returns false; messages run the base class step before their own fields. Version 1 messages
 * carry plain bytes, while version 2 messages carry lists of elements, and the response list
 * helpers serve both questions and voter data.
 */
#include "YMPVoteMessages.h"

#include <iomanip>
#include <ostream>

#include "YMPBinaryEncoder.h"
#include "YMPCodecSupport.h"

namespace
{
// Smallest encoded response: one byte for m_Response plus the shortest string. Keep it in step
// with YMPVoteResponseElement::Write.
constexpr size_t RESPONSE_MIN_BYTES = 1 + YMP_MIN_STRING_BYTES;
// Smallest encoded question, 7 bytes: 2 for the type, 1 each for question, required responses and
// precision, and 2 for the count of an empty response list.
constexpr size_t QUESTION_MIN_BYTES = 2 + 1 + 1 + 1 + 2;

bool WriteResponses(YMPBinaryEncoder& encoder, const YMPVoteResponseListPtr& responses)
{
    // A null list goes out as a zero count, so it comes back from ReadResponses as an empty list
    // and not as null.
    if (!responses)
        return encoder.WriteInt16(0) != 0;
    return YMPWriteCount(encoder, responses->size(), YMP_MAX_LIST16, 2) && YMPWriteElements(encoder, *responses);
}

// Into a new list, so that a list shared with the caller stays as it was.
bool ReadResponses(YMPBinaryEncoder& encoder, YMPVoteResponseListPtr& responses)
{
    // The pointer is replaced before the count is read, so after a failed read the element holds
    // the new list, perhaps partly filled, and no longer the old one.
    responses = boost::make_shared<YMPVoteResponseList>();
    int count = 0;
    return YMPReadCount16(encoder, count, RESPONSE_MIN_BYTES) &&
           YMPReadElements<YMPVoteResponseElement>(encoder, count, *responses);
}

void DumpResponses(std::ostream& out, const YMPVoteResponseListPtr& responses)
{
    if (!responses)
        return;
    for (const YMPVoteResponseElementPtr& response : *responses)
    {
        if (response)
            response->Dump(out);
    }
}

// Returns null for a mode without a name; callers must test for it, since streaming a null char
// pointer is undefined.
const char* FeedbackModeText(int32_t mode)
{
    switch (mode)
    {
    case YMP_FEEDBACK_INVALID: return "Invalid";
    case YMP_FEEDBACK_DISABLED: return "Disabled";
    case YMP_FEEDBACK_NORMAL: return "Normal";
    case YMP_FEEDBACK_SCORE: return "Score";
    case YMP_FEEDBACK_CELEBRATION: return "Celebration";
    case YMP_FEEDBACK_HELP: return "Help";
    default: return nullptr;
    }
}
} // namespace

bool YMPVoteResponseElement::Write(YMPBinaryEncoder& encoder)
{
    return encoder.WriteInt8(m_Response) != 0 && encoder.WriteString(m_ResponseText) != 0;
}

bool YMPVoteResponseElement::Read(YMPBinaryEncoder& encoder)
{
    return encoder.ReadInt8(m_Response) != 0 && encoder.ReadString(m_ResponseText) != 0;
}

void YMPVoteResponseElement::Dump(std::ostream& out)
{
    // The cast prints the number instead of the character: 'A' shows as 65.
    out << " Response = " << static_cast<int>(m_Response) << '\n';
    out << " Response = " << m_ResponseText << '\n';
}

bool YMPVoteQuestionElement::Write(YMPBinaryEncoder& encoder)
{
    return encoder.WriteInt16(m_Type) != 0 && encoder.WriteInt8(m_Question) != 0 &&
           encoder.WriteInt8(m_NumRequiredResponses) != 0 && encoder.WriteInt8(m_Precision) != 0 &&
           WriteResponses(encoder, m_responses);
}

bool YMPVoteQuestionElement::Read(YMPBinaryEncoder& encoder)
{
    // Fields are read straight into the members, so a failure part way leaves the earlier ones
    // already overwritten.
    return encoder.ReadInt16(m_Type) != 0 && encoder.ReadInt8(m_Question) != 0 &&
           encoder.ReadInt8(m_NumRequiredResponses) != 0 && encoder.ReadInt8(m_Precision) != 0 &&
           ReadResponses(encoder, m_responses);
}

void YMPVoteQuestionElement::Dump(std::ostream& out)
{
    out << " Type = " << m_Type << '\n';
    out << " Question = " << static_cast<int>(m_Question) << '\n';
    out << " NumRequiredResponses = " << static_cast<int>(m_NumRequiredResponses) << '\n';
    out << " Precision = " << static_cast<int>(m_Precision) << '\n';
    DumpResponses(out, m_responses);
}

YMPVoteDefineAssessment::YMPVoteDefineAssessment() : YMPMessageBase(YMP_MSG_VOTE_DEFINE_ASSESSMENT, YMP_VERSION_1) {}

// The two vectors run in parallel: entry i of one belongs to entry i of the other, so they must
// grow together.
void YMPVoteDefineAssessment::AddQuestion(char question, char data)
{
    m_Question.push_back(question);
    m_QuestionData.push_back(data);
}

bool YMPVoteDefineAssessment::GetQuestions(std::vector<char>& questions, std::vector<char>& data) const
{
    questions = m_Question;
    data = m_QuestionData;
    return true;
}

bool YMPVoteDefineAssessment::Write(YMPBinaryEncoder& encoder)
{
    // Tested before anything is written; the loop below indexes both vectors by the size of the
    // first.
    if (m_Question.size() != m_QuestionData.size())
        return false;
    // The question count takes a single byte here, unlike the 16-bit count of version 2.
    if (!YMPMessageBase::Write(encoder) || encoder.WriteInt16(m_TestOptions) == 0 ||
        !YMPWriteCount(encoder, m_Question.size(), YMP_MAX_V1_QUESTIONS, 1))
        return false;
    for (size_t i = 0; i < m_Question.size(); ++i)
    {
        if (encoder.WriteInt8(m_Question[i]) == 0 || encoder.WriteInt8(m_QuestionData[i]) == 0)
            return false;
    }
    return true;
}

bool YMPVoteDefineAssessment::Read(YMPBinaryEncoder& encoder)
{
    char countByte = 0;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadInt16(m_TestOptions) == 0 || encoder.ReadInt8(countByte) == 0)
        return false;
    // char may be signed: a count byte of 0xC8 would turn into -56 without the step through
    // uint8_t, which gives 200.
    const int count = static_cast<uint8_t>(countByte);
    // Each question takes two bytes, so a count of 200 stands for 400 bytes. The check has to
    // precede the reserve calls, which allocate by this count.
    if (!encoder.CheckCount(count, 2))
        return false;
    // Filled aside and swapped in at the end, so a failed read keeps the previous questions,
    // though m_TestOptions may already have changed.
    std::vector<char> questions, data;
    questions.reserve(static_cast<size_t>(count));
    data.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        char question = 0, answer = 0;
        if (encoder.ReadInt8(question) == 0 || encoder.ReadInt8(answer) == 0)
            return false;
        questions.push_back(question);
        data.push_back(answer);
    }
    m_Question.swap(questions);
    m_QuestionData.swap(data);
    return true;
}

void YMPVoteDefineAssessment::DumpBody(std::ostream& out)
{
    // std::hex stays in force until std::dec, which is why it is reset before the count is
    // printed.
    out << " TestOptions = 0x" << std::hex << std::setw(4) << static_cast<uint16_t>(m_TestOptions) << std::dec
        << '\n';
    out << " NumberOfQuestions = " << m_Question.size() << '\n';
    for (size_t i = 0; i < m_Question.size() && i < m_QuestionData.size(); ++i)
    {
        // The mask drops the top bit of the question byte, so 0x81 prints as 1. The data byte
        // after the colon is in hexadecimal too: 10 prints as a.
        out << " Question = 0x" << std::hex << std::setw(2) << (static_cast<uint8_t>(m_Question[i]) & 0x7F) << ':'
            << static_cast<int>(static_cast<uint8_t>(m_QuestionData[i])) << std::dec << '\n';
    }
}

// Shares its message type with the version 1 class; the version alone tells a receiver which body
// follows.
YMPVoteDefineAssessmentV2::YMPVoteDefineAssessmentV2() : YMPMessageBase(YMP_MSG_VOTE_DEFINE_ASSESSMENT, YMP_VERSION_2)
{
}

bool YMPVoteDefineAssessmentV2::GetQuestions(YMPVoteQuestionList& questions) const
{
    // Copies the list of pointers, not the questions, so the caller shares the elements with this
    // message.
    questions = m_questions;
    return true;
}

bool YMPVoteDefineAssessmentV2::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteInt16(m_TestOptions) != 0 &&
           YMPWriteCount(encoder, m_questions.size(), YMP_MAX_LIST16, 2) && YMPWriteElements(encoder, m_questions);
}

bool YMPVoteDefineAssessmentV2::Read(YMPBinaryEncoder& encoder)
{
    int count = 0;
    // A local list, so that m_questions changes only once all elements have been read.
    YMPVoteQuestionList questions;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadInt16(m_TestOptions) == 0 ||
        !YMPReadCount16(encoder, count, QUESTION_MIN_BYTES) ||
        !YMPReadElements<YMPVoteQuestionElement>(encoder, count, questions))
        return false;
    m_questions.swap(questions);
    return true;
}

void YMPVoteDefineAssessmentV2::DumpBody(std::ostream& out)
{
    out << " TestOptions = " << m_TestOptions << '\n';
    for (const YMPVoteQuestionElementPtr& question : m_questions)
    {
        if (question)
            question->Dump(out);
    }
}

YMPVoteStartAssessment::YMPVoteStartAssessment() : YMPMessageBase(YMP_MSG_VOTE_START_ASSESSMENT, YMP_VERSION_1) {}

YMPVoteStopAssessment::YMPVoteStopAssessment() : YMPMessageBase(YMP_MSG_VOTE_STOP_ASSESSMENT, YMP_VERSION_1) {}

YMPVoteVoterFeedback::YMPVoteVoterFeedback() : YMPMessageBase(YMP_MSG_VOTE_VOTER_FEEDBACK, YMP_VERSION_1) {}

YMPVoteVoterFeedback::YMPVoteVoterFeedback(int32_t mode, char score)
    : YMPMessageBase(YMP_MSG_VOTE_VOTER_FEEDBACK, YMP_VERSION_1), m_Mode(mode), m_Score(score)
{
}

bool YMPVoteVoterFeedback::Write(YMPBinaryEncoder& encoder)
{
    // The mode is narrowed to one byte, so it must fit in a char: 256 would go out as 0.
    return YMPMessageBase::Write(encoder) && encoder.WriteInt8(static_cast<char>(m_Mode)) != 0 &&
           encoder.WriteInt8(m_Score) != 0;
}

bool YMPVoteVoterFeedback::Read(YMPBinaryEncoder& encoder)
{
    char mode = 0;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadInt8(mode) == 0 || encoder.ReadInt8(m_Score) == 0)
        return false;
    // Assigned last, so a failed read leaves m_Mode as it was.
    m_Mode = mode;
    return true;
}

void YMPVoteVoterFeedback::DumpBody(std::ostream& out)
{
    const char* mode = FeedbackModeText(m_Mode);
    out << " Mode = ";
    if (mode == nullptr)
        return;
    out << mode << '\n';
    // m_Score has two uses: a number in score mode and an on/off flag in help mode. Other modes
    // print no score.
    if (m_Mode == YMP_FEEDBACK_SCORE)
        out << " Score = " << static_cast<int>(m_Score) << '\n';
    else if (m_Mode == YMP_FEEDBACK_HELP)
        out << " Help = " << (m_Score != 0 ? "On" : "Off") << '\n';
}

YMPVoteVoterData::YMPVoteVoterData() : YMPMessageBase(YMP_MSG_VOTE_VOTER_DATA, YMP_VERSION_1) {}

YMPVoteVoterData::YMPVoteVoterData(int16_t questionNumber, char questionData, uint32_t timeUSec)
    : YMPMessageBase(YMP_MSG_VOTE_VOTER_DATA, YMP_VERSION_1), m_QuestionNumber(questionNumber),
      m_QuestionData(questionData), m_TimeUSec(timeUSec)
{
}

bool YMPVoteVoterData::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteInt16(m_QuestionNumber) != 0 &&
           encoder.WriteInt8(m_QuestionData) != 0 && encoder.WriteUInt32(m_TimeUSec) != 0;
}

bool YMPVoteVoterData::Read(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Read(encoder) && encoder.ReadInt16(m_QuestionNumber) != 0 &&
           encoder.ReadInt8(m_QuestionData) != 0 && encoder.ReadUInt32(m_TimeUSec) != 0;
}

void YMPVoteVoterData::DumpBody(std::ostream& out)
{
    out << " QuestionNumber = " << m_QuestionNumber << '\n';
    out << " QuestionData = " << static_cast<int>(m_QuestionData) << '\n';
    out << " TimeUSec = " << m_TimeUSec << '\n';
}

YMPVoteVoterDataV2::YMPVoteVoterDataV2() : YMPMessageBase(YMP_MSG_VOTE_VOTER_DATA, YMP_VERSION_2) {}

// Keeps the caller's list rather than a copy, so later changes to that list show up in what Write
// sends.
YMPVoteVoterDataV2::YMPVoteVoterDataV2(int16_t questionNumber, const YMPVoteResponseListPtr& responses,
                                       uint32_t timeUSec)
    : YMPMessageBase(YMP_MSG_VOTE_VOTER_DATA, YMP_VERSION_2), m_QuestionNumber(questionNumber), m_TimeUSec(timeUSec),
      m_responses(responses)
{
}

YMPVoteVoterDataV2::YMPVoteVoterDataV2(int16_t questionNumber, char command, uint32_t timeUSec)
    : YMPMessageBase(YMP_MSG_VOTE_VOTER_DATA, YMP_VERSION_2), m_QuestionNumber(questionNumber), m_TimeUSec(timeUSec),
      m_Command(command)
{
}

bool YMPVoteVoterDataV2::Write(YMPBinaryEncoder& encoder)
{
    // The time comes before the command here, whereas version 1 puts it last, after the data byte.
    return YMPMessageBase::Write(encoder) && encoder.WriteInt16(m_QuestionNumber) != 0 &&
           encoder.WriteUInt32(m_TimeUSec) != 0 && encoder.WriteInt8(m_Command) != 0 &&
           WriteResponses(encoder, m_responses);
}

bool YMPVoteVoterDataV2::Read(YMPBinaryEncoder& encoder)
{
    // ReadResponses installs a fresh list, so one passed to the constructor is not modified by
    // reading.
    return YMPMessageBase::Read(encoder) && encoder.ReadInt16(m_QuestionNumber) != 0 &&
           encoder.ReadUInt32(m_TimeUSec) != 0 && encoder.ReadInt8(m_Command) != 0 &&
           ReadResponses(encoder, m_responses);
}

void YMPVoteVoterDataV2::DumpBody(std::ostream& out)
{
    out << " QuestionNumber = " << m_QuestionNumber << '\n';
    out << " TimeUSec = " << m_TimeUSec << '\n';
    out << " Command = " << static_cast<int>(m_Command) << '\n';
    DumpResponses(out, m_responses);
}
