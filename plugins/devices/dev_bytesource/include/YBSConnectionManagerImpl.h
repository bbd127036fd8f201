// The connection manager: a list of connection ids whose changes are cast to
// listeners on the caller's thread, under the list's lock.
#pragma once

#include <mutex>
#include <vector>

#include "YBSDevices.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

class YBSConnectionManagerImpl final : public YDKCounted<YBSConnectionManager>
{
public:
    // `eventType` is this process's number of YBS_EVENT_TYPE_CONNECTION.
    explicit YBSConnectionManagerImpl(uint32_t eventType);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;
    YOSBOOL GetConnections(YOSList** out) override;
    YOSBOOL AddConnection(uint32_t id) override;
    YOSBOOL RemoveConnection(uint32_t id) override;

private:
    ~YBSConnectionManagerImpl() override = default;
    void _Cast(uint32_t code, uint32_t id);

    std::recursive_mutex m_lock;
    std::vector<uint32_t> m_ids;
    uint32_t m_nEventType;
    YDKPtr<YOSEventCasterControl> m_caster;
};
