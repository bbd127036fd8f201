// The device end of the vote protocol: the teacher's assessments, their
// questions and the student's answers. A student's program gets the service
// from its management service (GetVoteService) and is told of each
// definition, start, stop and feedback through the event callback, on its
// main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "YMPManagementService.h"

// Event codes of the vote service.
constexpr int YMP_VOTE_EVENT_DEFINED = 0;
constexpr int YMP_VOTE_EVENT_STARTED = 1;
constexpr int YMP_VOTE_EVENT_STOPPED = 2;
constexpr int YMP_VOTE_EVENT_FEEDBACK = 3;

// Test options this side reads; the others pass through to the program.
constexpr uint16_t YMP_TEST_MOVE_PREVIOUS = 0x0001;
constexpr uint16_t YMP_TEST_MOVE_NEXT = 0x0002;
constexpr uint16_t YMP_TEST_MULTI_ATTEMPT = 0x0004;
constexpr uint16_t YMP_TEST_ALL_REQUIRED = 0x0080;
constexpr uint16_t YMP_TEST_SUBMIT_ENABLED = 0x0400;

// One question. Types: 1 true/false, 2 multiple choice (a choice number 1 to
// 7), 3 and 5 free text, 4 numeric as text; 0 for a type this side does not
// know, which refuses every response.
class YMPVoteQuestion
{
public:
    virtual int GetType() = 0;
    virtual uint32_t GetQuestionNumber() = 0;
    virtual uint8_t GetChoiceMask() = 0;
    virtual uint8_t GetNumRequiredResponses() = 0;
    virtual bool GetPrecision(uint8_t& precision) = 0;
    // Records the response and sends it to the teacher at once.
    virtual bool SetVoterResponse(uint32_t choice) = 0;
    virtual bool GetVoterResponse(uint32_t& choice) = 0;
    virtual bool SetVoterResponse(const std::vector<std::string>& texts) = 0;
    virtual bool GetVoterResponse(std::vector<std::string>& texts) = 0;
    virtual bool HasVoterResponse() = 0;
    virtual ~YMPVoteQuestion() {}
};

typedef boost::shared_ptr<YMPVoteQuestion> YMPVoteQuestionPtr;

// The walk through the questions and the submission.
class YMPVoteAssessment
{
public:
    virtual uint16_t GetTestOptions() = 0;
    virtual uint32_t GetQuestionCount() = 0;
    virtual YMPVoteQuestionPtr GetFirstUnansweredQuestion() = 0;
    virtual YMPVoteQuestionPtr GetNextQuestion() = 0;
    virtual YMPVoteQuestionPtr GetPreviousQuestion() = 0;
    virtual bool CanMoveNext() = 0;
    virtual bool CanMovePrevious() = 0;
    virtual bool IsSubmitEnabled() = 0;
    virtual bool IsSubmitEnabledExceptCurrent() = 0;
    virtual bool ToggleHelp() = 0;
    virtual bool SendSubmit() = 0;
    // Microseconds since the start, low 32 bits.
    virtual uint32_t GetElapsedTime() = 0;
    virtual ~YMPVoteAssessment() {}
};

typedef boost::shared_ptr<YMPVoteAssessment> YMPVoteAssessmentPtr;

class YMPVoteService : public YMPService
{
public:
    typedef boost::function<void(int)> EventCallback;

    virtual void SetEventCallback(const EventCallback& callback) = 0;
    virtual bool GetAssessment(YMPVoteAssessmentPtr& assessment) = 0;
    virtual bool GetFeedbackMode(int32_t& mode) = 0;
    virtual bool GetFeedbackScore(uint8_t& score) = 0;
    virtual bool GetFeedbackHelp(bool& helpOn) = 0;
    // Asks the teacher for help.
    virtual bool ToggleHelp() = 0;
    virtual ~YMPVoteService() {}
};
