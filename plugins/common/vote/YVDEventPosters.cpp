#include "YVDEventPosters.h"

#include "YDKUtils.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"

namespace
{
class ReleaseTrigger final : public YOSEventTriggerCallback
{
public:
    explicit ReleaseTrigger(YOSInterface* object) : m_object(object) {}
    void OnTrigger() override
    {
        YOSInterface* object = m_object;
        delete this;
        if (object != nullptr)
            object->Release();
    }

private:
    YOSInterface* m_object;
};

YVD_STATE_EVENT_RECORD StateRecord(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code,
                                   YOSInterface* data)
{
    YVD_STATE_EVENT_RECORD record = {};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(type, group, code);
    record.sender = source;
    record.senderAccessor = YOSEventValueAccessor;
    record.data = data;
    record.dataAccessor = YOSEventValueAccessor;
    return record;
}

YVD_RESPONSE_EVENT_RECORD ResponseRecord(YOSEventSource* source, uint32_t type, YVDDevice* device,
                                         YVDResponse* response)
{
    YVD_RESPONSE_EVENT_RECORD record = {};
    record.header = StateRecord(source, type, YVD_GROUP_ASSESSMENT, YVD_CODE_RESPONSE, device);
    record.header.size = sizeof(record);
    record.response = static_cast<YOSInterface*>(response);
    record.responseAccessor = YOSEventValueAccessor;
    return record;
}
} // namespace

YOSBOOL YVDPostStateEvent(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code, YOSInterface* data,
                          YOSEventTriggerCallback* trigger)
{
    const YVD_STATE_EVENT_RECORD record = StateRecord(source, type, group, code, data);
    return YDKPostEventRecord(source, &record, trigger);
}

YOSBOOL YVDPostResponseEvent(YOSEventSource* source, uint32_t type, YVDDevice* device, YVDResponse* response)
{
    const YVD_RESPONSE_EVENT_RECORD record = ResponseRecord(source, type, device, response);
    return YDKPostEventRecord(source, &record.header, response != nullptr ? new ReleaseTrigger(response) : nullptr);
}

YOSBOOL YVDMakeStateEvent(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code, YOSInterface* data,
                          YOSEvent** out)
{
    const YVD_STATE_EVENT_RECORD record = StateRecord(source, type, group, code, data);
    return !g_oEventFactory.IsNull() && g_oEventFactory->CreateEvent(&record, out);
}

YOSBOOL YVDMakeResponseEvent(YOSEventSource* source, uint32_t type, YVDDevice* device, YVDResponse* response,
                             YOSEvent** out)
{
    const YVD_RESPONSE_EVENT_RECORD record = ResponseRecord(source, type, device, response);
    if (g_oEventFactory.IsNull())
    {
        if (response != nullptr)
            response->Release();
        return 0;
    }
    auto* trigger = new ReleaseTrigger(response);
    if (g_oEventFactory->CreateTriggerEvent(&record.header, trigger, out) && *out != nullptr)
        return 1;
    trigger->OnTrigger();
    return 0;
}

YVDResponse* YVDEventResponse(const YOS_EVENT_RECORD* record)
{
    if (record == nullptr || record->size != sizeof(YVD_RESPONSE_EVENT_RECORD))
        return nullptr;
    const auto* full = reinterpret_cast<const YVD_RESPONSE_EVENT_RECORD*>(record);
    if (full->responseAccessor == nullptr)
        return nullptr;
    return static_cast<YVDResponse*>(static_cast<YOSInterface*>(full->responseAccessor(full->response, 1)));
}

namespace
{
uint32_t VoteEventType()
{
    return g_oEventFactory.IsNull() ? 0 : g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
}
} // namespace

YOSBOOL YNDFireVoteEvent(uint32_t code, YOSEventSource* source, YVDDevice* device)
{
    if (source == nullptr)
        return 0;
    return YVDPostStateEvent(source, VoteEventType(), YVD_GROUP_ASSESSMENT, code, device);
}

YOSBOOL YNDFireVoteResponseEvent(YOSEventSource* source, YVDDevice* device, YVDResponse* response)
{
    if (source == nullptr)
    {
        if (response != nullptr)
            response->Release();
        return 0;
    }
    return YVDPostResponseEvent(source, VoteEventType(), device, response);
}

uint16_t YNDVoteModeWord(uint32_t options)
{
    struct Row
    {
        uint32_t bit;
        uint16_t word;
    };
    static const Row kRows[] = {{23, 0x0008}, {22, 0x0100}, {12, 0x0203}, {13, 0x0020},
                                {14, 0x0040}, {10, 0x0004}, {11, 0x0480}, {9, 0x0400}};
    uint16_t word = (options & (1u << 17)) == 0 ? 0x0010 : 0;
    for (const Row& row : kRows)
        if ((options & (1u << row.bit)) != 0)
            word |= row.word;
    return word;
}
