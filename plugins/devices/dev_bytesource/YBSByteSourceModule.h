// The module "Byte Stream Device Source": the device source and the
// connection manager, as services of the root.
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"

class YBSDeviceSourceImpl;

class YBSByteSourceModule final : public YOSModuleImpl
{
public:
    explicit YBSByteSourceModule(YOSRoot* root);

    // Wherever the loader keeps this module it also keeps the connection and
    // protocol plug-ins.
    YOSBOOL MergeInterfaces(YOSList* ids, int32_t flag) override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;
    YOSBOOL Shutdown() override;

    // The event type numbers of this process.
    uint32_t CaptureEventType() const { return m_nCaptureType; }
    uint32_t ConnectionEventType() const { return m_nConnectionType; }

protected:
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YBSDeviceSourceImpl> m_source;
    uint32_t m_nCaptureType = 0;
    uint32_t m_nVoteType = 0;
    uint32_t m_nTabletType = 0;
    uint32_t m_nHubType = 0;
    uint32_t m_nConnectionType = 0;
};
