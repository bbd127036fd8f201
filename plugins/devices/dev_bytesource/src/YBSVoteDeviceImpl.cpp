/*
 * Bridges a voting protocol and a device object in both directions. A worker thread started by
 * Start runs Run, which reads protocol events, lets Handle turn them into started, stopped and
 * response events, and frees each record afterwards. Commands such as StartAssessment build a word
 * record and send it through _Execute without involving that thread. The loop ends on a failure
 * event or when m_abandoned is set, after which Run detaches, releases its references, calls the
 * release callback and finally sets m_ended.
 */
#include "YBSVoteDeviceImpl.h"

#include "YBSHubBridge.h"
#include "YDKGlobals.h"
#include "YVDEventPosters.h"

namespace
{
// Each element of the collection as T; false when one is not.
template <class T> bool Each(YOSCollection* collection, const YOSIID& id, std::vector<YDKPtr<T>>* out)
{
    // An empty collection succeeds with nothing added. On failure, out keeps the elements
    // converted before the bad one, so callers should discard it.
    YDKPtr<YOSEnumeration> items;
    if (collection == nullptr || !collection->CreateEnumeration(&items) || items.IsNull())
        return false;
    while (items->HasMore())
    {
        // GetNext lends the pointer, while QueryInterface yields the counted reference that typed
        // owns and passes on to the vector.
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<T> typed;
        if (!items->GetNext(&item) || item == nullptr || !item->QueryInterface(id, typed.Receive()) ||
            typed.IsNull())
            return false;
        out->push_back(std::move(typed));
    }
    return true;
}
} // namespace

YBSVoteDeviceImpl::YBSVoteDeviceImpl(YBSConnection* connection, YBSVoteProtocol* protocol, YVDDevice* device,
                                     YOSList* firmware, Release release)
    : m_connection(connection), m_protocol(protocol), m_device(device), m_release(std::move(release))
{
    // The factory creates response objects; while it is null, voter data is dropped but opened and
    // closed events still go out.
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&m_factory);
    if (m_device.IsNull())
        return;
    m_device->GetEventSource(&m_events);
    YBSMakeHubDeviceRecord(connection, m_device->GetProductID(), m_device->GetDeviceID(), firmware, &m_hubRecord);
}

YBSVoteDeviceImpl::~YBSVoteDeviceImpl()
{
    // Run uses this object's members, so the thread must be stopped before they go away.
    Join();
}

bool YBSVoteDeviceImpl::Start()
{
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"Byte Stream Vote Device", 6, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_thread.Release();
        // Marks the object as finished even though Run never got going, so a wait on m_ended can
        // complete.
        m_ended.store(true);
        return false;
    }
    return true;
}

void YBSVoteDeviceImpl::Join()
{
    if (!m_thread.IsNull())
        m_thread->Stop();
    m_thread.Release();
}

// Reads the record without keeping it, since Run frees it right after the call. False means the
// loop must stop.
bool YBSVoteDeviceImpl::Handle(uint32_t code, const YBS_VOTE_EVENT* record)
{
    switch (code)
    {
    case YBS_VOTE_NONE:
        return true;
    case YBS_VOTE_OPENED:
        YNDFireVoteEvent(YVD_CODE_STARTED, m_events, m_device);
        return true;
    case YBS_VOTE_CLOSED:
        YNDFireVoteEvent(YVD_CODE_STOPPED, m_events, m_device);
        return true;
    case YBS_VOTE_VOTER_DATA:
    {
        // The 12-byte minimum also protects the subtraction below, which would wrap around for a
        // smaller unsigned size.
        if (record == nullptr || record->size < 12 || m_factory.IsNull())
            return true;
        const auto* data = reinterpret_cast<const YBS_VOTE_VOTER_DATA_EVENT*>(record);
        // The record's size bounds its entries.
        const uint32_t room = (record->size - 12) / 16;
        // The smaller of count and room wins: a size of 60 leaves (60 - 12) / 16 = 3 entries, so a
        // count of 5 still yields 3 responses.
        for (uint32_t i = 0; i < data->count && i < room; ++i)
        {
            const YBS_VOTE_RESPONSE& entry = data->entries[i];
            YDKPtr<YVDResponse> response;
            // A response that cannot be created loses just that entry; the remaining ones are
            // still delivered.
            if (!m_factory->CreateResponse(&response) || response.IsNull())
                continue;
            response->SetQuestionID(int32_t(entry.questionId));
            response->SetUnit(int32_t(entry.unit));
            response->SetResponse(entry.response);
            response->SetValue(int32_t(entry.value));
            // Detach gives up this reference to the call, so the smart pointer does not release it
            // at the end of the pass.
            YNDFireVoteResponseEvent(m_events, m_device, response.Detach());
        }
        return true;
    }
    case YBS_VOTE_FAILED:
        return false;
    default:
        YDK_LOG(YOS_LOG_ERROR, this, L"Received Invalid Vote Message Type %d \n", int(code));
        return true;
    }
}

void YBSVoteDeviceImpl::Run()
{
    if (!m_device.IsNull())
        m_device->Attach(this, m_protocol);
    while (!m_abandoned.load())
    {
        YBS_VOTE_EVENT* record = nullptr;
        const uint32_t code = m_protocol->ReadEvent(&record);
        // The result is held in a variable so that the record is freed before the loop can break.
        const bool going = Handle(code, record);
        if (record != nullptr)
            m_protocol->FreeEvent(record);
        if (!going)
            break;
        // Yields only when there was no event, so queued events are drained without pauses.
        if (code == YBS_VOTE_NONE && !m_thread.IsNull())
            m_thread->Yield(1);
    }
    // Detaching comes before the release callback, because the device was given this object and
    // the protocol in Attach.
    if (!m_device.IsNull())
        m_device->Detach();
    m_hubRecord.Release();
    m_events.Release();
    m_device.Release();
    if (m_release)
        m_release(m_connection, m_protocol);
    m_ended.store(true);
}

YOSBOOL YBSVoteDeviceImpl::_Execute(const std::vector<uint32_t>& record)
{
    return m_protocol->ExecuteCommand(YBSVoteCommand(record));
}

YOSBOOL YBSVoteDeviceImpl::SetUnitBase(int32_t firstUnit)
{
    // The cast keeps the bit pattern, so -1 travels as 0xFFFFFFFF.
    return _Execute(YBSVoteRecord(YBS_VOTE_SET_UNIT_BASE, {uint32_t(firstUnit)}));
}

YOSBOOL YBSVoteDeviceImpl::Reset()
{
    return _Execute(YBSVoteRecord(YBS_VOTE_RESET));
}

// Converts the assessment's questions to plain records and sends them with its options in one
// command. A missing list or an element that is not a question returns 0 before anything is sent;
// the second argument is ignored.
YOSBOOL YBSVoteDeviceImpl::StartAssessment(YVDAssessment* assessment, YOSBOOL)
{
    if (assessment == nullptr)
        return 0;
    YDKPtr<YOSList> list;
    std::vector<YDKPtr<YVDQuestion>> items;
    if (!assessment->GetQuestions(&list) || list.IsNull() || !Each(list.Get(), IID_YVDQuestion, &items))
        return 0;
    std::vector<YBS_VOTE_QUESTION> questions;
    for (const YDKPtr<YVDQuestion>& question : items)
    {
        YDKPtr<YOSArray> answers;
        // A question whose answers cannot be obtained is sent with a count of 0 instead of failing
        // the whole start.
        const uint32_t count = question->GetAnswers(&answers) && !answers.IsNull() ? answers->GetCount() : 0;
        questions.push_back({question->GetType(), question->GetID(), count, 0});
    }
    return _Execute(YBSVoteStartRecord(assessment->GetOptions(), questions));
}

YOSBOOL YBSVoteDeviceImpl::StopAssessment()
{
    return _Execute(YBSVoteRecord(YBS_VOTE_STOP_ASSESSMENT));
}

YOSBOOL YBSVoteDeviceImpl::SendFeedback(YOSList* feedback, uint32_t)
{
    std::vector<YDKPtr<YVDFeedback>> items;
    if (feedback != nullptr && !Each(feedback, IID_YVDFeedback, &items))
        return 0;
    // Null and empty lists both arrive here and count as success without a command, whereas an
    // element of the wrong type has already returned 0.
    if (items.empty())
        return 1;
    std::vector<YBS_VOTE_FEEDBACK> entries;
    // Unit and value are passed as unsigned words, in the order unit, kind, value.
    for (const YDKPtr<YVDFeedback>& item : items)
        entries.push_back({uint32_t(item->GetUnit()), item->GetKind(), uint32_t(item->GetValue())});
    return _Execute(YBSVoteFeedbackRecord(entries));
}
