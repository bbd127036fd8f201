/*
 * Keeps a vote's questions, the voter's answers and the position among them, and sends answers and
 * the final submission through the vote service. The assessment builds its questions from either
 * of two formats, raw bytes or question elements, and numbers them from 1. A question checks an
 * answer against its type, its allowed choices and the attempt rules before sending it, and takes
 * the elapsed time from the service's current assessment. A successful SendSubmit marks the
 * questions submitted, after which they refuse changes. Questions and assessment hold the service
 * weakly, so sending fails once it is gone.
 */
#include <boost/make_shared.hpp>

#include "YMPLog.h"
#include "YMPVoteServiceImpl.h"

namespace
{
void VoteNote(const char* operation, const std::string& text)
{
    YMPLog(operation, text, YMPConsole::Output);
}

// 0x01 gives 1, 0x02 gives 2 ... 0x40 gives 7; anything else 0.
uint32_t ChoiceOfBit(uint8_t bit)
{
    for (uint32_t choice = 1; choice <= 7; ++choice)
        if (bit == (1u << (choice - 1)))
            return choice;
    return 0;
}
} // namespace

// The question byte is both the type and the mask of allowed choices. 0x1F gives type 2 with
// choices 1 to 5; 0x43 gives type 1 because bit 0x40 is set, with choices 1, 2 and 7. A preset
// outside 1 to 7 counts as unanswered.
YMPVoteQuestionImpl::YMPVoteQuestionImpl(const YMPVoteServiceWeak& service, uint32_t number, uint8_t question,
                                         uint8_t preset, bool multiAttempt)
    : m_service(service), m_nNumber(number), m_nType((question & 0x40) ? 1 : 2), m_nChoiceMask(question),
      m_nChoice(preset >= 1 && preset <= 7 ? preset : 0), m_bMultiAttempt(multiAttempt)
{
}

YMPVoteQuestionImpl::YMPVoteQuestionImpl(const YMPVoteServiceWeak& service, uint32_t number,
                                         const YMPVoteQuestionElement& element, bool multiAttempt)
    : m_service(service), m_nNumber(number), m_bMultiAttempt(multiAttempt)
{
    const int type = element.GetType();
    YMPVoteResponseListPtr responses = element.GetResponses();
    if (type == 1 || type == 2)
    {
        m_nType = type;
        m_nChoiceMask = static_cast<uint8_t>(element.GetQuestion());
        // An earlier answer is taken over only if there is exactly one response. It comes as a
        // bit, not as a number: 0x04 is choice 3.
        if (responses && responses->size() == 1 && responses->front())
            m_nChoice = ChoiceOfBit(static_cast<uint8_t>(responses->front()->GetResponse()));
    }
    else if (type >= 3 && type <= 5)
    {
        m_nType = type;
        m_nRequired = static_cast<uint8_t>(element.GetNumRequiredResponses());
        if (type == 4)
            m_nPrecision = static_cast<uint8_t>(element.GetPrecision());
        if (responses)
            for (const YMPVoteResponseElementPtr& response : *responses)
                if (response)
                    m_texts.push_back(response->GetResponseText());
    }
    else
        YMPLog("YMPVoteQuestionImpl", "Invalid question type: " + std::to_string(type));
}

// Logs the refusal and returns false, so a caller can leave in one statement with its output
// argument untouched.
bool YMPVoteQuestionImpl::Refuse(const char* operation)
{
    VoteNote(operation, "Not valid for question type " + std::to_string(m_nType));
    return false;
}

bool YMPVoteQuestionImpl::GetPrecision(uint8_t& precision)
{
    if (m_nType != 4)
        return Refuse("GetPrecision");
    precision = m_nPrecision;
    return true;
}

bool YMPVoteQuestionImpl::GetVoterResponse(uint32_t& choice)
{
    if (!IsChoice())
        return Refuse("GetVoterResponse");
    choice = m_nChoice;
    return true;
}

bool YMPVoteQuestionImpl::GetVoterResponse(std::vector<std::string>& texts)
{
    if (!IsText())
        return Refuse("GetVoterResponse");
    texts = m_texts;
    return true;
}

bool YMPVoteQuestionImpl::HasVoterResponse()
{
    if (IsChoice())
        return m_nChoice != 0;
    if (IsText())
        return !m_texts.empty();
    return false;
}

bool YMPVoteQuestionImpl::SetVoterResponse(uint32_t choice)
{
    if (!IsChoice())
        return Refuse("SetVoterResponse");
    if (m_bSubmitted)
    {
        VoteNote("SetVoterResponse", "Not allowed to change response - test submitted");
        return false;
    }
    // Without multi-attempt the first answer is final, and an answer that came with the question
    // counts as the first.
    if (!m_bMultiAttempt && m_nChoice != 0)
    {
        VoteNote("SetVoterResponse", "Not allowed to change response - multi-attempt disabled");
        return false;
    }
    // Repeating the current choice succeeds without sending anything again; 0 on an unanswered
    // question is no answer and fails.
    if (choice == m_nChoice)
        return choice != 0;
    // The range is tested first because the shift is meaningful only for 1 to 7. A mask of 0x05
    // allows choices 1 and 3; choice 2 tests bit 0x02 and is refused.
    if (choice >= 1 && choice <= 7 && (m_nChoiceMask & (1u << (choice - 1))))
    {
        m_nChoice = choice;
        return SendChoiceResponse(choice);
    }
    VoteNote("SetVoterResponse", "Invalid response");
    return false;
}

bool YMPVoteQuestionImpl::SetVoterResponse(const std::vector<std::string>& texts)
{
    if (!IsText())
        return Refuse("SetVoterResponse");
    if (m_bSubmitted)
    {
        VoteNote("SetVoterResponse", "Not allowed to change response - test submitted");
        return false;
    }
    if (!m_bMultiAttempt && !m_texts.empty())
    {
        VoteNote("SetVoterResponse", "Not allowed to change response - multi-attempt disabled");
        return false;
    }
    // The new list replaces the old one as a whole; an empty list makes the question unanswered
    // again.
    m_texts = texts;
    return SendTextResponses();
}

bool YMPVoteQuestionImpl::SendChoiceResponse(uint32_t choice)
{
    boost::shared_ptr<YMPVoteServiceImpl> service = m_service.lock();
    YMPVoteAssessmentPtr assessment;
    if (!service || !service->GetAssessment(assessment) || choice < 1 || choice > 7)
        return false;
    const int16_t number = static_cast<int16_t>(m_nNumber);
    YMPMessagePtr message;
    // The two versions encode a choice differently: choice 3 goes out as bit 0x04 in version 2 and
    // as the number 3 in version 1. Any other version, such as 0 without a connection, sends
    // nothing.
    switch (service->GetProtocolVersion())
    {
    case 2: {
        auto responses = boost::make_shared<YMPVoteResponseList>();
        responses->push_back(boost::make_shared<YMPVoteResponseElement>(static_cast<char>(1u << (choice - 1))));
        message = boost::make_shared<YMPVoteVoterDataV2>(number, responses, assessment->GetElapsedTime());
        break;
    }
    case 1:
        message = boost::make_shared<YMPVoteVoterData>(number, static_cast<char>(choice), assessment->GetElapsedTime());
        break;
    default:
        return false;
    }
    return service->Send(message);
}

bool YMPVoteQuestionImpl::SendTextResponses()
{
    boost::shared_ptr<YMPVoteServiceImpl> service = m_service.lock();
    YMPVoteAssessmentPtr assessment;
    // Only version 2 messages carry a list of responses, so text answers cannot be sent in version
    // 1.
    if (!service || service->GetProtocolVersion() != 2 || !service->GetAssessment(assessment))
        return false;
    auto responses = boost::make_shared<YMPVoteResponseList>();
    for (const std::string& text : m_texts)
        responses->push_back(boost::make_shared<YMPVoteResponseElement>(text));
    return service->Send(boost::make_shared<YMPVoteVoterDataV2>(static_cast<int16_t>(m_nNumber), responses,
                                                                 assessment->GetElapsedTime()));
}

YMPVoteAssessmentImpl::YMPVoteAssessmentImpl(const YMPVoteServiceWeak& service, uint16_t options,
                                             const std::vector<char>& questions, const std::vector<char>& presets)
    : m_service(service), m_nOptions(options), m_start(std::chrono::steady_clock::now())
{
    const bool multiAttempt = (options & YMP_TEST_MULTI_ATTEMPT) != 0;
    // Presets may be fewer than the questions; those without one start unanswered.
    for (size_t i = 0; i < questions.size(); ++i)
        m_questions.push_back(boost::make_shared<YMPVoteQuestionImpl>(
            service, static_cast<uint32_t>(i + 1), static_cast<uint8_t>(questions[i]),
            static_cast<uint8_t>(i < presets.size() ? presets[i] : 0), multiAttempt));
}

YMPVoteAssessmentImpl::YMPVoteAssessmentImpl(const YMPVoteServiceWeak& service, uint16_t options,
                                             const YMPVoteQuestionList& questions)
    : m_service(service), m_nOptions(options), m_start(std::chrono::steady_clock::now())
{
    const bool multiAttempt = (options & YMP_TEST_MULTI_ATTEMPT) != 0;
    const YMPVoteQuestionElement empty;
    // A null entry still gets a question, built from an empty element, so that the numbers of the
    // ones after it do not shift.
    for (size_t i = 0; i < questions.size(); ++i)
        m_questions.push_back(boost::make_shared<YMPVoteQuestionImpl>(
            service, static_cast<uint32_t>(i + 1), questions[i] ? *questions[i] : empty, multiAttempt));
}

// m_nPosition is the number of the current question, counted from 1, with 0 before the first.
// Handing out the last question sets m_bAllVisited, which stays set when the voter goes back and
// is needed for submitting.
YMPVoteQuestionPtr YMPVoteAssessmentImpl::GetNextQuestion()
{
    if (m_nPosition >= m_questions.size())
        return YMPVoteQuestionPtr();
    YMPVoteQuestionPtr question = m_questions[m_nPosition++];
    if (m_nPosition == m_questions.size())
        m_bAllVisited = true;
    return question;
}

YMPVoteQuestionPtr YMPVoteAssessmentImpl::GetPreviousQuestion()
{
    if (m_nPosition <= 1)
        return YMPVoteQuestionPtr();
    // From position 3 this goes to 2 and returns index 1, the second question. Position 1 has
    // nothing before it, and the check above returns null without moving.
    --m_nPosition;
    return m_questions[m_nPosition - 1];
}

// Walks from the start and leaves the position on the question it returns. If all are answered it
// ends on the last one, which also marks all as visited; with no questions it returns null.
YMPVoteQuestionPtr YMPVoteAssessmentImpl::GetFirstUnansweredQuestion()
{
    m_nPosition = 0;
    YMPVoteQuestionPtr last;
    while (YMPVoteQuestionPtr question = GetNextQuestion())
    {
        if (!question->HasVoterResponse())
            return question;
        last = question;
    }
    return last;
}

bool YMPVoteAssessmentImpl::CanMoveNext()
{
    return (m_nOptions & YMP_TEST_MOVE_NEXT) && m_nPosition < m_questions.size();
}

bool YMPVoteAssessmentImpl::CanMovePrevious()
{
    return (m_nOptions & YMP_TEST_MOVE_PREVIOUS) && m_nPosition > 1;
}

// Submitting needs its option bit and a visit to the last question. If all answers are required,
// each question must have one, except that exceptCurrent skips the current one: with questions 1
// and 2 answered and the voter on an unanswered 3, the result is true with it and false without.
bool YMPVoteAssessmentImpl::SubmitEnabled(bool exceptCurrent)
{
    if (!(m_nOptions & YMP_TEST_SUBMIT_ENABLED) || !m_bAllVisited)
        return false;
    if (!(m_nOptions & YMP_TEST_ALL_REQUIRED))
        return true;
    for (size_t i = 0; i < m_questions.size(); ++i)
    {
        if (exceptCurrent && m_nPosition > 0 && i == m_nPosition - 1)
            continue;
        if (!m_questions[i]->HasVoterResponse())
            return false;
    }
    return true;
}

bool YMPVoteAssessmentImpl::IsSubmitEnabled()
{
    return SubmitEnabled(false);
}

bool YMPVoteAssessmentImpl::IsSubmitEnabledExceptCurrent()
{
    return SubmitEnabled(true);
}

bool YMPVoteAssessmentImpl::ToggleHelp()
{
    boost::shared_ptr<YMPVoteServiceImpl> service = m_service.lock();
    return service && service->ToggleHelp();
}

bool YMPVoteAssessmentImpl::SendSubmit()
{
    if (!IsSubmitEnabled())
    {
        VoteNote("SendSubmit", "Submit is not enabled");
        return false;
    }
    if (m_bSubmitted)
    {
        VoteNote("SendSubmit", "Already submitted");
        return false;
    }
    boost::shared_ptr<YMPVoteServiceImpl> service = m_service.lock();
    if (!service)
        return false;
    const uint32_t time = GetElapsedTime();
    const int16_t number = static_cast<int16_t>(m_nPosition);
    YMPMessagePtr message;
    switch (service->GetProtocolVersion())
    {
    case 2:
        message = boost::make_shared<YMPVoteVoterDataV2>(number, YMP_VOTER_SUBMIT, time);
        break;
    case 1:
        // The 8 lies just past the choices 1 to 7 that SendChoiceResponse puts in the same field.
        message = boost::make_shared<YMPVoteVoterData>(number, 8, time);
        break;
    default:
        return false;
    }
    // Marking comes after sending, so that a failed send leaves the answers open to change and the
    // submission can be tried again.
    if (!service->Send(message))
        return false;
    m_bSubmitted = true;
    for (const boost::shared_ptr<YMPVoteQuestionImpl>& question : m_questions)
        question->MarkSubmitted();
    return true;
}

// Microseconds since the start, cut to 32 bits, so the value wraps about every 71.6 minutes:
// 4295000000 is reported as 32704.
uint32_t YMPVoteAssessmentImpl::GetElapsedTime()
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start);
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed.count()));
}

// Restarts the count, which otherwise runs from construction.
void YMPVoteAssessmentImpl::MarkStartTime()
{
    m_start = std::chrono::steady_clock::now();
}
