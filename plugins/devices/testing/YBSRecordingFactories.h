// Vote, tablet and hub protocol factories that only count how often they
// are asked for a protocol, and make none: the source registers them under
// their real ids, so a walk's choice of kind can be checked.
#pragma once

#include <atomic>

#include "YBSDevices.h"
#include "YDKCounted.h"

namespace ybstest
{
template <class Factory, class Protocol> class RecordingFactory : public YDKCounted<Factory>
{
public:
    explicit RecordingFactory(uint32_t protocolType) : m_type(protocolType) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<Factory>(this, id, out);
    }
    YOSBOOL CreateProtocol(Protocol** out) override
    {
        ++m_asks;
        *out = nullptr;
        return 0;
    }
    int Asks() const { return m_asks.load(); }

protected:
    ~RecordingFactory() override = default;
    const uint32_t m_type;

private:
    std::atomic<int> m_asks{0};
};

class RecordingVoteFactory final : public RecordingFactory<YBSVoteProtocolFactory, YBSVoteProtocol>
{
public:
    explicit RecordingVoteFactory(uint32_t protocolType = YBS_PROTOCOL_VOTE) : RecordingFactory(protocolType) {}
    uint32_t GetProtocolType() override { return m_type; }
};

class RecordingTabletFactory final : public RecordingFactory<YBSTesselProtocolFactory, YBSTesselProtocol>
{
public:
    explicit RecordingTabletFactory(uint32_t protocolType = YBS_PROTOCOL_TABLET) : RecordingFactory(protocolType) {}
    uint32_t GetProtocolType() override { return m_type; }
};

class RecordingHubFactory final : public RecordingFactory<YBSHubProtocolFactory, YBSHubProtocol>
{
public:
    explicit RecordingHubFactory(uint32_t protocolType = YBS_PROTOCOL_HUB) : RecordingFactory(protocolType) {}
    uint32_t GetVersion() override { return m_type; }
};
} // namespace ybstest
