// The vote service and its assessments. Everything but the message slot runs
// on the program's main thread, which also handles the received messages, so
// nothing here takes a lock; sending is safe from any thread.
//
// Assessments and questions refer to their service weakly: the management
// service releases a connection's vote service with the connection, and a
// question the program still holds then sends nothing.
#pragma once

#include <chrono>

#include <boost/enable_shared_from_this.hpp>
#include <boost/signals2/connection.hpp>

#include "YMPProtocol.h"
#include "YMPServiceConnectionInfo.h"
#include "YMPVoteMessages.h"
#include "YMPVoteService.h"

class YMPVoteAssessmentImpl;

class YMPVoteServiceImpl : public YMPVoteService, public boost::enable_shared_from_this<YMPVoteServiceImpl>
{
public:
    // Connects to the vote messages of the record's protocol, if it has one.
    static boost::shared_ptr<YMPVoteServiceImpl> Create(const YMPServiceConnectionInfoPtr& info);
    ~YMPVoteServiceImpl() override;

    void SetEventCallback(const EventCallback& callback) override;
    bool GetAssessment(YMPVoteAssessmentPtr& assessment) override;
    bool GetFeedbackMode(int32_t& mode) override;
    bool GetFeedbackScore(uint8_t& score) override;
    bool GetFeedbackHelp(bool& helpOn) override;
    bool ToggleHelp() override;

    bool Send(const YMPMessagePtr& message);
    // The vote protocol version of the handshake; 0 before it.
    uint32_t GetProtocolVersion();
    // On the main thread.
    void OnMessage(const YMPProtocolPtr& protocol, const YMPMessagePtr& message);

private:
    explicit YMPVoteServiceImpl(const YMPServiceConnectionInfoPtr& info);
    bool ProcessDefineAssessment(const YMPMessagePtr& message);
    void Raise(int event);

    YMPServiceConnectionInfoPtr m_info;
    EventCallback m_callback;
    boost::shared_ptr<YMPVoteAssessmentImpl> m_assessment;
    boost::shared_ptr<YMPVoteVoterFeedback> m_feedback;
    boost::signals2::connection m_slot;
};

typedef boost::weak_ptr<YMPVoteServiceImpl> YMPVoteServiceWeak;

class YMPVoteQuestionImpl : public YMPVoteQuestion, public boost::enable_shared_from_this<YMPVoteQuestionImpl>
{
public:
    // A "1.0" question: its button byte and the preset answer.
    YMPVoteQuestionImpl(const YMPVoteServiceWeak& service, uint32_t number, uint8_t question, uint8_t preset,
                        bool multiAttempt);
    // A "2.0" question element.
    YMPVoteQuestionImpl(const YMPVoteServiceWeak& service, uint32_t number, const YMPVoteQuestionElement& element,
                        bool multiAttempt);

    int GetType() override { return m_nType; }
    uint32_t GetQuestionNumber() override { return m_nNumber; }
    uint8_t GetChoiceMask() override { return m_nChoiceMask; }
    uint8_t GetNumRequiredResponses() override { return m_nRequired; }
    bool GetPrecision(uint8_t& precision) override;
    bool SetVoterResponse(uint32_t choice) override;
    bool GetVoterResponse(uint32_t& choice) override;
    bool SetVoterResponse(const std::vector<std::string>& texts) override;
    bool GetVoterResponse(std::vector<std::string>& texts) override;
    bool HasVoterResponse() override;

    bool SendChoiceResponse(uint32_t choice);
    bool SendTextResponses();
    void MarkSubmitted() { m_bSubmitted = true; }

private:
    bool IsChoice() const { return m_nType == 1 || m_nType == 2; }
    bool IsText() const { return m_nType >= 3 && m_nType <= 5; }
    bool Refuse(const char* operation);

    YMPVoteServiceWeak m_service;
    uint32_t m_nNumber;
    int m_nType = 0;
    uint8_t m_nChoiceMask = 0;
    uint8_t m_nRequired = 0;
    uint8_t m_nPrecision = 0;
    uint32_t m_nChoice = 0;
    std::vector<std::string> m_texts;
    bool m_bMultiAttempt;
    bool m_bSubmitted = false;
};

class YMPVoteAssessmentImpl : public YMPVoteAssessment, public boost::enable_shared_from_this<YMPVoteAssessmentImpl>
{
public:
    YMPVoteAssessmentImpl(const YMPVoteServiceWeak& service, uint16_t options, const std::vector<char>& questions,
                          const std::vector<char>& presets);
    YMPVoteAssessmentImpl(const YMPVoteServiceWeak& service, uint16_t options, const YMPVoteQuestionList& questions);

    uint16_t GetTestOptions() override { return m_nOptions; }
    uint32_t GetQuestionCount() override { return static_cast<uint32_t>(m_questions.size()); }
    YMPVoteQuestionPtr GetFirstUnansweredQuestion() override;
    YMPVoteQuestionPtr GetNextQuestion() override;
    YMPVoteQuestionPtr GetPreviousQuestion() override;
    bool CanMoveNext() override;
    bool CanMovePrevious() override;
    bool IsSubmitEnabled() override;
    bool IsSubmitEnabledExceptCurrent() override;
    bool ToggleHelp() override;
    bool SendSubmit() override;
    uint32_t GetElapsedTime() override;

    // The teacher started the assessment.
    void MarkStartTime();

private:
    bool SubmitEnabled(bool exceptCurrent);

    YMPVoteServiceWeak m_service;
    uint16_t m_nOptions;
    std::vector<boost::shared_ptr<YMPVoteQuestionImpl>> m_questions;
    uint32_t m_nPosition = 0;
    // Steady: the elapsed time must not jump when the wall clock is set.
    std::chrono::steady_clock::time_point m_start;
    bool m_bSubmitted = false;
    bool m_bAllVisited = false;
};
