// The vote protocol's messages (protocol 2): the server defines, starts and
// stops an assessment on a device and sends feedback; the device answers.
// Messages 256 and 260 have a version "1.0" and a version "2.0" layout; the
// version agreed in the handshake decides which one a connection sends.
// Nothing is validated beyond the encoding: types, modes, commands and
// question numbers travel unchanged and the receiver judges them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "YMPMessageElement.h"

// Message types of the vote protocol.
constexpr int16_t YMP_MSG_VOTE_DEFINE_ASSESSMENT = 256;
constexpr int16_t YMP_MSG_VOTE_START_ASSESSMENT = 257;
constexpr int16_t YMP_MSG_VOTE_STOP_ASSESSMENT = 258;
constexpr int16_t YMP_MSG_VOTE_VOTER_FEEDBACK = 259;
constexpr int16_t YMP_MSG_VOTE_VOTER_DATA = 260;

// Question types of a question element.
constexpr int16_t YMP_QUESTION_TRUE_FALSE = 1;
constexpr int16_t YMP_QUESTION_MULTIPLE_CHOICE = 2;
constexpr int16_t YMP_QUESTION_ALPHANUMERIC = 3;
constexpr int16_t YMP_QUESTION_NUMERIC = 4;
constexpr int16_t YMP_QUESTION_ESSAY = 5;

// Feedback modes.
constexpr int32_t YMP_FEEDBACK_INVALID = 0;
constexpr int32_t YMP_FEEDBACK_DISABLED = 1;
constexpr int32_t YMP_FEEDBACK_NORMAL = 2;
constexpr int32_t YMP_FEEDBACK_SCORE = 3;
constexpr int32_t YMP_FEEDBACK_CELEBRATION = 4;
constexpr int32_t YMP_FEEDBACK_HELP = 5;

// Commands of the version "2.0" voter data.
constexpr char YMP_VOTER_ANSWER = 0;
constexpr char YMP_VOTER_SUBMIT = 1;
constexpr char YMP_VOTER_HELP = 2;

// One response of a student: a numeric answer (one bit per choice), or 0 and
// a text. Both fields always travel.
class YMPVoteResponseElement : public YMPMessageElement,
                               public boost::enable_shared_from_this<YMPVoteResponseElement>
{
public:
    YMPVoteResponseElement() = default;
    explicit YMPVoteResponseElement(char response) : m_Response(response) {}
    explicit YMPVoteResponseElement(const std::string& text) : m_ResponseText(text) {}

    char GetResponse() const { return m_Response; }
    std::string GetResponseText() const { return m_ResponseText; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void Dump(std::ostream& out) override;

private:
    char m_Response = 0;
    std::string m_ResponseText;
};

typedef boost::shared_ptr<YMPVoteResponseElement> YMPVoteResponseElementPtr;
typedef std::vector<YMPVoteResponseElementPtr> YMPVoteResponseList;
// Response lists are shared, not copied, between their holders.
typedef boost::shared_ptr<YMPVoteResponseList> YMPVoteResponseListPtr;

// One question of a version "2.0" definition, with the responses the student
// has already given to it. A question read from the wire always has a list,
// possibly empty.
class YMPVoteQuestionElement : public YMPMessageElement,
                               public boost::enable_shared_from_this<YMPVoteQuestionElement>
{
public:
    YMPVoteQuestionElement() = default;
    // Types 1 and 2: the answer buttons offered.
    YMPVoteQuestionElement(int16_t type, char question, const YMPVoteResponseListPtr& responses)
        : m_Type(type), m_Question(question), m_responses(responses)
    {
    }
    // Types 3 to 5: how many text responses, with how many decimals.
    YMPVoteQuestionElement(int16_t type, char requiredResponses, char precision,
                           const YMPVoteResponseListPtr& responses)
        : m_Type(type), m_NumRequiredResponses(requiredResponses), m_Precision(precision), m_responses(responses)
    {
    }

    int16_t GetType() const { return m_Type; }
    char GetQuestion() const { return m_Question; }
    char GetNumRequiredResponses() const { return m_NumRequiredResponses; }
    char GetPrecision() const { return m_Precision; }
    YMPVoteResponseListPtr GetResponses() const { return m_responses; }

    bool Write(YMPBinaryEncoder& encoder) override;
    // Reads into a new list: a list shared with the caller is never changed.
    bool Read(YMPBinaryEncoder& encoder) override;
    void Dump(std::ostream& out) override;

private:
    int16_t m_Type = 0;
    char m_Question = 0;
    char m_NumRequiredResponses = 0;
    char m_Precision = 0;
    YMPVoteResponseListPtr m_responses;
};

typedef boost::shared_ptr<YMPVoteQuestionElement> YMPVoteQuestionElementPtr;
typedef std::vector<YMPVoteQuestionElementPtr> YMPVoteQuestionList;

// A version "1.0" definition carries at most this many questions: its count
// is one byte.
constexpr size_t YMP_MAX_V1_QUESTIONS = 255;

// Type 256, version "1.0": options and, per question, its button byte and
// the answer already given (1 to 7).
class YMPVoteDefineAssessment : public YMPMessageBase
{
public:
    YMPVoteDefineAssessment();

    void SetTestOptions(int16_t options) { m_TestOptions = options; }
    int16_t GetTestOptions() const { return m_TestOptions; }
    void AddQuestion(char question, char data);
    // Copies both byte lists out; true.
    bool GetQuestions(std::vector<char>& questions, std::vector<char>& data) const;

    // Fails when the two lists differ in length or hold more than
    // YMP_MAX_V1_QUESTIONS entries.
    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    int16_t m_TestOptions = 0;
    std::vector<char> m_Question;
    std::vector<char> m_QuestionData;
};

// Type 256, version "2.0": options and the question elements, the first being
// question 1.
class YMPVoteDefineAssessmentV2 : public YMPMessageBase
{
public:
    YMPVoteDefineAssessmentV2();

    void SetTestOptions(int16_t options) { m_TestOptions = options; }
    int16_t GetTestOptions() const { return m_TestOptions; }
    void AddQuestion(const YMPVoteQuestionElementPtr& question) { m_questions.push_back(question); }
    // Copies the list out; true.
    bool GetQuestions(YMPVoteQuestionList& questions) const;

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    int16_t m_TestOptions = 0;
    YMPVoteQuestionList m_questions;
};

// Type 257: the assessment starts. The header alone.
class YMPVoteStartAssessment : public YMPMessageBase
{
public:
    YMPVoteStartAssessment();
};

// Type 258: the assessment ends. The header alone.
class YMPVoteStopAssessment : public YMPMessageBase
{
public:
    YMPVoteStopAssessment();
};

// Type 259: feedback to the student, a mode (one byte on the wire) and one
// value: the score for mode 3, help on (1) or off (0) for mode 5.
class YMPVoteVoterFeedback : public YMPMessageBase
{
public:
    YMPVoteVoterFeedback();
    YMPVoteVoterFeedback(int32_t mode, char score);

    int32_t GetMode() const { return m_Mode; }
    char GetScore() const { return m_Score; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    int32_t m_Mode = YMP_FEEDBACK_INVALID;
    char m_Score = 0;
};

// Type 260, version "1.0": one answer as a single byte.
class YMPVoteVoterData : public YMPMessageBase
{
public:
    YMPVoteVoterData();
    YMPVoteVoterData(int16_t questionNumber, char questionData, uint32_t timeUSec);

    int16_t GetQuestionNumber() const { return m_QuestionNumber; }
    char GetQuestionData() const { return m_QuestionData; }
    uint32_t GetTimeUSec() const { return m_TimeUSec; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    int16_t m_QuestionNumber = 0;
    char m_QuestionData = 0;
    uint32_t m_TimeUSec = 0;
};

// Type 260, version "2.0": an answer with the student's current responses
// (command 0), a submit (1) or a help request (2).
class YMPVoteVoterDataV2 : public YMPMessageBase
{
public:
    YMPVoteVoterDataV2();
    // An answer: command 0.
    YMPVoteVoterDataV2(int16_t questionNumber, const YMPVoteResponseListPtr& responses, uint32_t timeUSec);
    // A command without responses.
    YMPVoteVoterDataV2(int16_t questionNumber, char command, uint32_t timeUSec);

    int16_t GetQuestionNumber() const { return m_QuestionNumber; }
    char GetCommand() const { return m_Command; }
    uint32_t GetTimeUSec() const { return m_TimeUSec; }
    // Possibly empty.
    YMPVoteResponseListPtr GetResponses() const { return m_responses; }

    bool Write(YMPBinaryEncoder& encoder) override;
    // Reads into a new list, as the question element does.
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    int16_t m_QuestionNumber = 0;
    uint32_t m_TimeUSec = 0;
    char m_Command = YMP_VOTER_ANSWER;
    YMPVoteResponseListPtr m_responses;
};
