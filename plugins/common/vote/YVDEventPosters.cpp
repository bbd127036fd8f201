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
