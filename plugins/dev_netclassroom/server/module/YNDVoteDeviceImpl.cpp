/*
 * Stands between one student's connection and the vote layer's device object. Going out,
 * StartAssessment turns the questions into a define and a start message, and StopAssessment and
 * SendFeedback send theirs. Coming in, voter data passes through OnMessageAvailable to
 * ProcessVoteDataMessage, which checks it, stores answers in the shared voter store and fires a
 * response event. m_sent ties the two directions together: it maps the question numbers the device
 * uses back to m_questions. The object's own lock guards this state and has to be taken before the
 * voter store's lock, not after it.
 */
#include "YNDVoteDeviceImpl.h"

#include <boost/make_shared.hpp>

#include "YDKGlobals.h"
#include "YDKInterfaces.h"
#include "YDKPlatform.h"
#include "YNDGlobals.h"
#include "YNDVoteConvert.h"
#include "YNDVoterStore.h"
#include "YOSIds.h"
#include "YOSObject.h"
#include "YVDEventPosters.h"

namespace
{
constexpr YVD_DEVICE_CAPS kCaps = {0x77C6FE07u, 5, 1};
// Either of these bits in the converted options turns automatic completion off.
constexpr uint16_t kManualFinish = 0x004 | 0x400;

// `count` is the size of the answer array itself and stays 0 when there is none. A missing array
// or text gives an empty string.
std::string FirstAnswer(YVDQuestion* question, size_t* count)
{
    YDKPtr<YOSArray> answers;
    *count = 0;
    if (!question->GetAnswers(&answers) || answers.IsNull())
        return std::string();
    std::vector<YDKPtr<YOSString>> texts = YDKInterfacesOf<YOSString>(answers.Get(), IID_YOSString);
    *count = answers->GetCount();
    const wchar_t* first = !texts.empty() ? texts.front()->GetBuffer() : nullptr;
    return first != nullptr ? YDKToUTF8(first) : std::string();
}
} // namespace

// Takes this object's lock; notes a thread that holds the voter lock already.
class YNDVoteDeviceImpl::Lock
{
public:
    // The comma operator runs Check() before the mutex is taken, so a wrong lock order is noted
    // even if this thread then blocks.
    explicit Lock(YNDVoteDeviceImpl* device) : m_guard((Check(), device->m_lock)) {}

private:
    static void Check()
    {
        // The violation is only noted; the lock is taken all the same.
        if (YNDVoterStore::HeldByThisThread() > 0)
            YNDVoterStore::NoteLockOrderViolation();
    }
    // Recursive, because locked methods call each other: StartAssessment calls SendDefineAndStart,
    // and ProcessVoteDataMessage calls AreAllQuestionsAnswered.
    std::lock_guard<std::recursive_mutex> m_guard;
};

YNDVoteDeviceImpl::YNDVoteDeviceImpl(int32_t studentNumber, const YMPProtocolPtr& protocol, YNDVoterStore* voters,
                                     YVDDeviceFactory* factory)
    : m_nStudent(studentNumber), m_protocol(protocol), m_pVoters(voters)
{
    m_factory.Assign(factory);
}

// Wires the object up outside the constructor, because the message slot needs a weak pointer and
// that needs an owning shared_ptr first. Gives null for a missing argument or when the factory
// makes no device. With `attach` false the caller has to call Attach() later.
boost::shared_ptr<YNDVoteDeviceImpl> YNDVoteDeviceImpl::Create(int32_t studentNumber, const YMPProtocolPtr& protocol,
                                                               YNDVoterStore* voters, YVDDeviceFactory* factory,
                                                               bool attach)
{
    if (!protocol || voters == nullptr || factory == nullptr)
        return nullptr;
    boost::shared_ptr<YNDVoteDeviceImpl> device(new YNDVoteDeviceImpl(studentNumber, protocol, voters, factory));
    // The slot holds only a weak pointer, so the connection does not keep this object alive.
    // Locking it keeps the object alive while a message is handled, and a message that comes after
    // the last owner has gone is dropped.
    boost::weak_ptr<YNDVoteDeviceImpl> weak = device;
    device->m_messageSlot =
        protocol->ConnectMessageReceived(YMP_PROTOCOL_VOTE, [weak](YMPProtocolPtr, YMPMessagePtr message) {
            if (boost::shared_ptr<YNDVoteDeviceImpl> self = weak.lock())
                self->OnMessageAvailable(message);
        });
    if (!factory->CreateDevice(kName, kProductId, static_cast<uint32_t>(studentNumber), &kCaps, &device->m_device) ||
        device->m_device.IsNull())
    {
        device->m_messageSlot.disconnect();
        return nullptr;
    }
    // The event source and the student number are in place before Attach hands this object to the
    // vote layer.
    device->m_device->GetEventSource(&device->m_events);
    device->m_device->SetStudentID(studentNumber);
    if (attach)
        device->m_device->Attach(device.get(), nullptr);
    return device;
}

bool YNDVoteDeviceImpl::Attach()
{
    if (m_bDisconnected || m_device.IsNull())
        return false;
    // Disconnect sets its flag before it detaches, and the flag is read again after this call, so
    // a disconnect that overlaps the attach does not leave the device attached.
    m_device->Attach(this, nullptr);
    // A disconnect during the attach found nothing to detach yet.
    if (m_bDisconnected)
    {
        m_device->Detach();
        return false;
    }
    return true;
}

YNDVoteDeviceImpl::~YNDVoteDeviceImpl()
{
    // Covers an object that is dropped without a call to Disconnect.
    m_messageSlot.disconnect();
    if (!m_device.IsNull())
        m_device->Detach();
}

bool YNDVoteDeviceImpl::Disconnect()
{
    // Heard no more: a device made for the same connection takes over.
    m_bDisconnected = true;
    m_messageSlot.disconnect();
    if (!m_device.IsNull())
        m_device->Detach();
    return true;
}

std::vector<size_t> YNDVoteDeviceImpl::GetSentQuestions()
{
    Lock lock(this);
    // Returns a copy, so the caller can walk it after the lock is released. The entries are
    // indexes into the question list, not question IDs.
    return m_sent;
}

bool YNDVoteDeviceImpl::IsEmptyAssessment(const std::vector<YDKPtr<YVDQuestion>>& questions)
{
    // A list without questions does not count as empty here; the mark is a first question whose
    // type and ID are both 0.
    return !questions.empty() && questions.front()->GetType() == 0 && questions.front()->GetID() == 0;
}

void YNDVoteDeviceImpl::PostState(uint32_t code)
{
    // The lowest bit of the code picks one of two counters.
    ++m_posted[code & 1];
    YNDFireVoteEvent(code, m_events, m_device);
}

// True in every case: this device posts the started event itself, and the
// vote layer takes false as a request to post it.
YOSBOOL YNDVoteDeviceImpl::StartAssessment(YVDAssessment* assessment, YOSBOOL resume)
{
    if (assessment == nullptr)
        return 0;
    Lock lock(this);
    YDKPtr<YOSList> list;
    std::vector<YDKPtr<YVDQuestion>> questions;
    // Without a list `questions` stays empty; the start is still posted, but no message goes out.
    if (assessment->GetQuestions(&list) && !list.IsNull())
        questions = YDKInterfacesOf<YVDQuestion>(list.Get(), IID_YVDQuestion);
    const uint32_t voter = static_cast<uint32_t>(m_nStudent);
    // In both cases nothing is sent to the device and the questions and options held so far stay
    // as they are; only the event is posted.
    if (IsEmptyAssessment(questions) || (resume && m_pVoters->IsVoterComplete(voter)))
    {
        PostState(YVD_CODE_STARTED);
        return 1;
    }
    // Answers left from an earlier run would make AreAllQuestionsAnswered take questions with the
    // same IDs as answered.
    if (!resume)
        m_pVoters->RemoveVoterData(voter);
    // Has to be set before SendDefineAndStart, because CreateQuestionElement reads the buttons
    // flag from it.
    m_nOptions = assessment->GetOptions();
    const uint16_t converted = YNDConvertAssessmentFlags(m_nOptions);
    // Completion is automatic only when both bits are clear; 0x400 alone is enough to switch it
    // off.
    m_bAutoComplete = (converted & kManualFinish) == 0;
    m_questions = std::move(questions);
    SendDefineAndStart(converted, resume != 0);
    PostState(YVD_CODE_STARTED);
    return 1;
}

// Gives a null pointer for a type the protocol cannot express, and the caller then leaves the
// question out.
YMPVoteQuestionElementPtr YNDVoteDeviceImpl::CreateQuestionElement(YVDQuestion* question,
                                                                   const YMPVoteResponseListPtr& responses)
{
    size_t count = 0;
    const uint32_t type = question->GetType();
    // Only a numeric question needs the answer text, for its precision; a choice question needs
    // just the count, for its button mask. For other types the count stays 0.
    const std::string first = type == YVD_QUESTION_ENTRY_1 ? FirstAnswer(question, &count) : std::string();
    if (type == YVD_QUESTION_CHOICE_1)
    {
        YDKPtr<YOSArray> answers;
        if (question->GetAnswers(&answers) && !answers.IsNull())
            count = answers->GetCount();
    }
    YNDQuestionForm form;
    if (!YNDQuestionElementForm(type, count, first, question->GetExtraValue(), m_nOptions, &form))
        return YMPVoteQuestionElementPtr();
    // These two types carry a button mask, while the entry types carry the number of required
    // responses and the precision.
    if (form.type == YMP_QUESTION_TRUE_FALSE || form.type == YMP_QUESTION_MULTIPLE_CHOICE)
        return boost::make_shared<YMPVoteQuestionElement>(form.type, static_cast<char>(form.question), responses);
    return boost::make_shared<YMPVoteQuestionElement>(form.type, static_cast<char>(form.requiredResponses),
                                                      static_cast<char>(form.precision), responses);
}

bool YNDVoteDeviceImpl::SendDefineAndStart(uint16_t options, bool resume)
{
    Lock lock(this);
    // Cleared even when nothing is sent, so numbers from an earlier assessment no longer match a
    // question.
    m_sent.clear();
    if (m_questions.empty())
        return true;
    auto define = boost::make_shared<YMPVoteDefineAssessmentV2>();
    define->SetTestOptions(static_cast<int16_t>(options));
    for (size_t i = 0; i < m_questions.size(); ++i)
    {
        YVDQuestion* question = m_questions[i].Get();
        YMPVoteResponseListPtr responses;
        // On a resume the stored answers travel with their question; otherwise the list stays
        // null.
        if (resume)
            responses = m_pVoters->GetVoterResponses(static_cast<uint32_t>(m_nStudent), question->GetID());
        YMPVoteQuestionElementPtr element = CreateQuestionElement(question, responses);
        if (!element)
            continue;
        define->AddQuestion(element);
        // The device's numbers count only the questions added here. If the second of three is left
        // out, m_sent is {0, 2}, and the device's question 2 is m_questions[2].
        m_sent.push_back(i);
    }
    m_protocol->Send(YMP_PROTOCOL_VOTE, define);
    // The definition goes first, as the start message names no questions itself. Only the result
    // of the start is returned.
    return m_protocol->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteStartAssessment>());
}

YOSBOOL YNDVoteDeviceImpl::StopAssessment()
{
    // A student ID of -1 suppresses the stop message, but the local state below is cleared and the
    // stopped event posted regardless.
    const bool addressed = m_device.IsNull() || m_device->GetStudentID() != -1;
    Lock lock(this);
    m_pVoters->RemoveVoterData(static_cast<uint32_t>(m_nStudent));
    m_questions.clear();
    // With this empty, ProcessVoteDataMessage refuses every question number, so late answers are
    // not stored.
    m_sent.clear();
    m_nOptions = 0;
    m_bAutoComplete = false;
    const bool sent = addressed && m_protocol->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteStopAssessment>());
    PostState(YVD_CODE_STOPPED);
    return sent ? 1 : 0;
}

YOSBOOL YNDVoteDeviceImpl::SendFeedback(YOSList* feedback, uint32_t)
{
    if (m_device.IsNull() || m_device->GetStudentID() == -1)
        return 0;
    bool sent = false;
    for (const YDKPtr<YVDFeedback>& entry : YDKInterfacesOf<YVDFeedback>(feedback, IID_YVDFeedback))
    {
        const YNDFeedbackForm form = YNDConvertFeedbackMode(entry->GetKind(), entry->GetValue());
        // Send stands on the left of the || so that an earlier success does not skip later
        // entries. The result is true if at least one was sent.
        sent = m_protocol->Send(YMP_PROTOCOL_VOTE,
                                boost::make_shared<YMPVoteVoterFeedback>(form.mode, static_cast<char>(form.score))) ||
               sent;
    }
    return sent ? 1 : 0;
}

void YNDVoteDeviceImpl::OnMessageAvailable(const YMPMessagePtr& message)
{
    if (!message || message->GetMessageType() != YMP_MSG_VOTE_VOTER_DATA)
        return;
    const auto* data = dynamic_cast<const YMPVoteVoterDataV2*>(message.get());
    // Both the version text and the actual class have to match, since the data is read through the
    // V2 type below.
    if (message->GetVersion() != "2.0" || data == nullptr)
    {
        YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"PROGRAM ERROR - Incorrect Vote Data Message Version (%hs)\n",
                message->GetVersion().c_str());
        return;
    }
    ProcessVoteDataMessage(*data);
}

bool YNDVoteDeviceImpl::AreAllQuestionsAnswered()
{
    Lock lock(this);
    // Questions left out of the definition are not waited for, as the device cannot answer them.
    // With nothing sent the result is true.
    for (size_t index : m_sent)
        if (!m_pVoters->GetVoterResponses(static_cast<uint32_t>(m_nStudent), m_questions[index]->GetID()))
            return false;
    return true;
}

// `out` stays null unless every text was made; on success the caller takes over the array's
// reference.
bool YNDVoteDeviceImpl::CreateResponseTexts(const YMPVoteResponseList& responses, YOSArray** out)
{
    *out = nullptr;
    YDKPtr<YOSArray> texts;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&texts) || texts.IsNull())
        return false;
    for (const YMPVoteResponseElementPtr& element : responses)
    {
        YDKPtr<YOSString> text;
        // A null element becomes an empty text, so the later texts keep their positions.
        const std::wstring wide = element ? YNDWideFromDeviceText(element->GetResponseText()) : std::wstring();
        if (!g_oObjectFactory->CreateString(wide.c_str(), &text) || text.IsNull())
            return false;
        texts->Add(text.Get());
    }
    *out = texts.Detach();
    return true;
}

void YNDVoteDeviceImpl::ProcessVoteDataMessage(const YMPVoteVoterDataV2& message)
{
    // Held to the end, events included, so m_questions and m_sent cannot be changed by another
    // thread's start or stop while an answer is matched.
    Lock lock(this);
    const char command = message.GetCommand();
    if (command != YMP_VOTER_ANSWER && command != YMP_VOTER_SUBMIT && command != YMP_VOTER_HELP)
        return;
    YDKPtr<YVDResponse> response;
    if (m_factory.IsNull() || !m_factory->CreateResponse(&response) || response.IsNull())
        return;
    const uint32_t voter = static_cast<uint32_t>(m_nStudent);
    response->SetStudentID(m_nStudent);
    response->SetUnit(-1);
    response->SetValue(static_cast<int32_t>(message.GetTimeUSec()));
    // A help request concerns no question, so it is handled before the question number is checked.
    if (command == YMP_VOTER_HELP)
    {
        response->SetQuestionID(0);
        response->SetResponse(YND_VOTE_HELP_VALUE);
        // Detach gives the response away; it must not be used after this call.
        YNDFireVoteResponseEvent(m_events, m_device, response.Detach());
        return;
    }
    const int number = message.GetQuestionNumber();
    // Numbers start at 1. Testing for less than 1 first keeps a negative number from becoming a
    // huge size_t.
    if (number < 1 || static_cast<size_t>(number) > m_sent.size())
    {
        YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"PROGRAM ERROR - Invalid question index");
        return;
    }
    // Two steps: the device's number picks an entry of m_sent, and that entry picks the question.
    YVDQuestion* question = m_questions[m_sent[static_cast<size_t>(number) - 1]].Get();
    const uint32_t questionId = question->GetID();
    response->SetQuestionID(static_cast<int32_t>(questionId));
    if (command == YMP_VOTER_SUBMIT)
    {
        response->SetResponse(YND_VOTE_SUBMIT_VALUE);
        // Marked before the event is fired, so a listener already finds the voter complete. A
        // later resume then sends this voter nothing.
        m_pVoters->SetVoterComplete(voter);
        YNDFireVoteResponseEvent(m_events, m_device, response.Detach());
        return;
    }
    YMPVoteResponseListPtr responses = message.GetResponses();
    // An absent list is treated like an empty one, which both branches below refuse.
    if (!responses)
        responses = boost::make_shared<YMPVoteResponseList>();
    const uint32_t type = question->GetType();
    if (type == YVD_QUESTION_TWO_KEY_1 || type == YVD_QUESTION_CHOICE_1)
    {
        // Exactly one element is accepted. A response of 64 becomes 1, while 3, being two choices
        // at once, becomes 0 and is refused.
        const uint32_t value =
            responses->size() == 1 && responses->front() ? YNDConvertChoiceResponse(responses->front()->GetResponse())
                                                         : 0;
        if (value == 0)
        {
            YND_LOG(YOS_LOG_ERROR, 0, nullptr,
                    L"PROGRAM ERROR - Invalid response for true/false or multi-choice question");
            return;
        }
        response->SetResponse(value);
    }
    else if (YVDIsEntryQuestionType(type))
    {
        // The vote layer reads a value or a text: an answer with neither is
        // nothing it could count.
        YDKPtr<YOSArray> texts;
        if (responses->empty())
        {
            YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"PROGRAM ERROR - Invalid response for text question");
            return;
        }
        if (!CreateResponseTexts(*responses, &texts))
            return;
        response->SetTexts(texts);
    }
    else
        return;
    // Reached only by answers that passed the checks above. The protocol's own list is stored, not
    // the converted value, so that a resume can send it back with the question.
    m_pVoters->StoreVoterResponses(voter, questionId, responses);
    // Comes after the store, so the answer just received counts towards completion.
    if (m_bAutoComplete && AreAllQuestionsAnswered())
        m_pVoters->SetVoterComplete(voter);
    YNDFireVoteResponseEvent(m_events, m_device, response.Detach());
}
