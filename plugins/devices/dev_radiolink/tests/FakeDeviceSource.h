// A byte-stream device source that only keeps the hub protocol factories
// handed to it, for the plug-in's module tests.
#pragma once

#include <mutex>
#include <vector>

#include "YBSHubProtocol.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

namespace ybstest
{
class FakeDeviceSource final : public YDKCounted<YBSDeviceSource>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSDeviceSource>(this, id, out);
    }
    YOSBOOL RegisterHubProtocolFactory(YBSHubProtocolFactory* factory) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_factories.push_back(YDKPtr<YBSHubProtocolFactory>(factory));
        ++m_registrations;
        return 1;
    }
    YOSBOOL UnregisterHubProtocolFactory(YBSHubProtocolFactory* factory) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_factories.begin(); it != m_factories.end(); ++it)
            if (it->Get() == factory)
            {
                m_factories.erase(it);
                return 1;
            }
        return 0;
    }
    // The rest of the source is not faked.
    YOSBOOL RegisterProtocolFactory(YBSProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterProtocolFactory(YBSProtocolFactory*) override { return 0; }
    YOSBOOL RegisterVoteProtocolFactory(YBSVoteProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterVoteProtocolFactory(YBSVoteProtocolFactory*) override { return 0; }
    YOSBOOL RegisterTesselProtocolFactory(YBSTesselProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterTesselProtocolFactory(YBSTesselProtocolFactory*) override { return 0; }
    YOSBOOL AddConnection(YBSConnection*) override { return 0; }
    YOSBOOL RemoveConnection(YBSConnection*) override { return 0; }
    // The factories held now, retained.
    std::vector<YDKPtr<YBSHubProtocolFactory>> Factories()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_factories;
    }
    int Registrations()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_registrations;
    }

private:
    ~FakeDeviceSource() override = default;

    std::mutex m_lock;
    std::vector<YDKPtr<YBSHubProtocolFactory>> m_factories;
    int m_registrations = 0;
};
} // namespace ybstest
