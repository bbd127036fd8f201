// A byte-stream device source that only keeps the connections plug-ins hand
// it, for the connection plug-ins' module tests.
#pragma once

#include <mutex>
#include <vector>

#include "YBSHubProtocol.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

namespace ybstest
{
// Holds the offered connections in a list that AddConnection, RemoveConnection and Connections
// reach under one mutex, so a test may look at it while a plug-in's thread adds or removes. The
// protocol factory calls keep nothing and return 0.
class ConnectionKeeper final : public YDKCounted<YBSDeviceSource>
{
public:
    // `accept` limits how many are held at one time, because AddConnection compares it with the
    // current size. With 1, a second connection is refused until the first is removed; with 0,
    // none is taken.
    explicit ConnectionKeeper(size_t accept = 100) : m_accept(accept) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSDeviceSource>(this, id, out);
    }
    YOSBOOL RegisterHubProtocolFactory(YBSHubProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterHubProtocolFactory(YBSHubProtocolFactory*) override { return 0; }
    YOSBOOL RegisterProtocolFactory(YBSProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterProtocolFactory(YBSProtocolFactory*) override { return 0; }
    YOSBOOL RegisterVoteProtocolFactory(YBSVoteProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterVoteProtocolFactory(YBSVoteProtocolFactory*) override { return 0; }
    YOSBOOL RegisterTesselProtocolFactory(YBSTesselProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterTesselProtocolFactory(YBSTesselProtocolFactory*) override { return 0; }
    // Takes the first `accept` connections offered.
    YOSBOOL AddConnection(YBSConnection* connection) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_connections.size() >= m_accept)
            return 0;
        // Duplicates are not looked for: a connection added twice takes two places and needs two
        // removals.
        m_connections.push_back(YDKPtr<YBSConnection>(connection));
        return 1;
    }
    YOSBOOL RemoveConnection(YBSConnection* connection) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
            if (it->Get() == connection)
            {
                m_connections.erase(it);
                // Returning at once matters, as the erase has invalidated `it`.
                return 1;
            }
        return 0;
    }
    // Hands out a copy of the list, so the caller can walk it without the lock; later additions
    // and removals do not show in it.
    std::vector<YDKPtr<YBSConnection>> Connections()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_connections;
    }

private:
    std::mutex m_lock;
    size_t m_accept;
    std::vector<YDKPtr<YBSConnection>> m_connections;
};
} // namespace ybstest
