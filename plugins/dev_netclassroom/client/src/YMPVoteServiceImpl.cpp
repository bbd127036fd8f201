/*
 * Keeps what the classroom server's vote messages last said, the assessment in force and the
 * latest feedback, for the getters to read. Create subscribes to the protocol; a message then
 * passes through the connection record's PostToMain to OnMessage, which changes the state first
 * and raises the event after, so a callback reads the new state. No lock guards that state, so the
 * getters belong on the main thread too. ToggleHelp goes the other way, in the form the negotiated
 * version asks for.
 */
#include "YMPVoteServiceImpl.h"

#include <boost/make_shared.hpp>

#include "YMPLog.h"
#include "YMPMainThreadExecution.h"

boost::shared_ptr<YMPVoteServiceImpl> YMPVoteServiceImpl::Create(const YMPServiceConnectionInfoPtr& info)
{
    boost::shared_ptr<YMPVoteServiceImpl> service(new YMPVoteServiceImpl(info));
    YMPProtocolPtr protocol;
    info->GetProtocol(protocol);
    if (protocol)
    {
        // Weak: a message the I/O thread is delivering while the service goes
        // must not keep it alive on that thread.
        YMPVoteServiceWeak weak = service;
        boost::weak_ptr<YMPServiceConnectionInfo> record = info;
        service->m_slot = protocol->ConnectMessageReceived(
            YMP_PROTOCOL_VOTE, [weak, record](YMPProtocolPtr from, YMPMessagePtr message) {
                if (YMPServiceConnectionInfoPtr owner = record.lock())
                    owner->PostToMain([weak, from, message]() {
                        // Locked only here, inside the posted call: a message queued before the
                        // service went finds nothing and is dropped.
                        if (boost::shared_ptr<YMPVoteServiceImpl> alive = weak.lock())
                            alive->OnMessage(from, message);
                    });
            });
    }
    return service;
}

YMPVoteServiceImpl::YMPVoteServiceImpl(const YMPServiceConnectionInfoPtr& info) : m_info(info) {}

YMPVoteServiceImpl::~YMPVoteServiceImpl()
{
    m_slot.disconnect();
}

void YMPVoteServiceImpl::SetEventCallback(const EventCallback& callback)
{
    m_callback = callback;
}

bool YMPVoteServiceImpl::GetAssessment(YMPVoteAssessmentPtr& assessment)
{
    if (!m_assessment)
        return false;
    assessment = m_assessment;
    return true;
}

bool YMPVoteServiceImpl::GetFeedbackMode(int32_t& mode)
{
    if (!m_feedback)
        return false;
    mode = m_feedback->GetMode();
    return true;
}

bool YMPVoteServiceImpl::GetFeedbackScore(uint8_t& score)
{
    // Feedback outlives the assessment it came with: a stop leaves it readable, and only a new
    // definition or newer feedback replaces it.
    if (!m_feedback || m_feedback->GetMode() != YMP_FEEDBACK_SCORE)
        return false;
    // The cast wraps modulo 256, so a score held as -56 comes out as 200.
    score = static_cast<uint8_t>(m_feedback->GetScore());
    return true;
}

bool YMPVoteServiceImpl::GetFeedbackHelp(bool& helpOn)
{
    if (!m_feedback || m_feedback->GetMode() != YMP_FEEDBACK_HELP)
        return false;
    helpOn = m_feedback->GetScore() != 0;
    return true;
}

bool YMPVoteServiceImpl::ToggleHelp()
{
    const uint32_t version = GetProtocolVersion();
    YMPMessagePtr message;
    // Nothing changes locally: GetFeedbackHelp follows only when the server answers with feedback
    // in help mode. A version other than 1 or 2 sends nothing.
    if (version == 2)
        message = boost::make_shared<YMPVoteVoterDataV2>(0, YMP_VOTER_HELP, 0);
    else if (version == 1)
        message = boost::make_shared<YMPVoteVoterData>(0, 11, 0);
    else
    {
        YMPLog("ToggleHelp", "Invalid Protocol Version: " + std::to_string(version));
        return false;
    }
    return Send(message);
}

bool YMPVoteServiceImpl::Send(const YMPMessagePtr& message)
{
    YMPProtocolPtr protocol;
    // Asked for at each send rather than kept, so the record decides which protocol is current.
    m_info->GetProtocol(protocol);
    return protocol && protocol->Send(YMP_PROTOCOL_VOTE, message);
}

uint32_t YMPVoteServiceImpl::GetProtocolVersion()
{
    return m_info->GetNegotiatedVersion();
}

void YMPVoteServiceImpl::Raise(int event)
{
    // A copy: the callback may replace itself.
    EventCallback callback = m_callback;
    if (callback)
        callback(event);
}

void YMPVoteServiceImpl::OnMessage(const YMPProtocolPtr&, const YMPMessagePtr& message)
{
    switch (message->GetMessageType())
    {
    case YMP_MSG_VOTE_DEFINE_ASSESSMENT:
        // A definition that can't be read leaves the old assessment and feedback standing and
        // raises no event.
        if (!ProcessDefineAssessment(message))
            return;
        // Cleared before the event, or the callback would read the previous assessment's feedback
        // as the new one's.
        m_feedback.reset();
        Raise(YMP_VOTE_EVENT_DEFINED);
        return;
    case YMP_MSG_VOTE_START_ASSESSMENT:
        // A start needs a definition in force; after a stop it is ignored until the next
        // definition.
        if (!m_assessment)
            return;
        m_assessment->MarkStartTime();
        Raise(YMP_VOTE_EVENT_STARTED);
        return;
    case YMP_MSG_VOTE_STOP_ASSESSMENT:
        m_assessment.reset();
        Raise(YMP_VOTE_EVENT_STOPPED);
        return;
    case YMP_MSG_VOTE_VOTER_FEEDBACK:
        if (boost::shared_ptr<YMPVoteVoterFeedback> feedback = boost::dynamic_pointer_cast<YMPVoteVoterFeedback>(message))
        {
            m_feedback = feedback;
            Raise(YMP_VOTE_EVENT_FEEDBACK);
        }
        return;
    default:
        return;
    }
}

bool YMPVoteServiceImpl::ProcessDefineAssessment(const YMPMessagePtr& message)
{
    const std::string version = message->GetVersion();
    const uint32_t agreed = GetProtocolVersion();
    // The message's own version must match the negotiated one: a version 1 definition on a
    // connection that agreed on 2 ends at the log below.
    if (agreed == 1 && version == YMP_VERSION_1)
    {
        if (auto definition = boost::dynamic_pointer_cast<YMPVoteDefineAssessment>(message))
        {
            std::vector<char> questions;
            std::vector<char> presets;
            definition->GetQuestions(questions, presets);
            m_assessment = boost::make_shared<YMPVoteAssessmentImpl>(
                shared_from_this(), static_cast<uint16_t>(definition->GetTestOptions()), questions, presets);
            return true;
        }
    }
    else if (agreed == 2 && version == YMP_VERSION_2)
    {
        auto definition = boost::dynamic_pointer_cast<YMPVoteDefineAssessmentV2>(message);
        YMPVoteQuestionList questions;
        if (!definition || !definition->GetQuestions(questions))
        {
            YMPLog("ProcessDefineAssessment", "Error getting questions from assessment");
            return false;
        }
        m_assessment = boost::make_shared<YMPVoteAssessmentImpl>(
            shared_from_this(), static_cast<uint16_t>(definition->GetTestOptions()), questions);
        return true;
    }
    YMPLog("ProcessDefineAssessment", "Invalid Define Assessment Version: " + version);
    return false;
}
