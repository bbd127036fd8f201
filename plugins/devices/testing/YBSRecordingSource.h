// A byte-stream device source that only keeps what plug-ins hand it: the
// hub protocol factories they register and the connections they add, for
// the device plug-ins' module tests.
#pragma once

#include <mutex>
#include <vector>

#include "YBSConnection.h"
#include "YBSHubProtocol.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

namespace ybstest
{
// Keeps hub protocol factories and connections in two lists under one lock, so a module under test
// may register from its own threads while the test looks on. Both lists hold their items through
// YDKPtr and lose them by pointer identity, and the readers hand out copies that stay valid after
// the lock is let go. The other kinds of factory are refused with 0.
class RecordingSource final : public YDKCounted<YBSDeviceSource>
{
public:
    // Takes the first `accept` connections offered.
    explicit RecordingSource(size_t accept = 100) : m_accept(accept) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSDeviceSource>(this, id, out);
    }
    YOSBOOL RegisterHubProtocolFactory(YBSHubProtocolFactory* factory) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Duplicates are kept: a factory registered twice needs two unregistrations to be gone.
        m_factories.push_back(YDKPtr<YBSHubProtocolFactory>(factory));
        ++m_registrations;
        return 1;
    }
    YOSBOOL UnregisterHubProtocolFactory(YBSHubProtocolFactory* factory) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return Drop(m_factories, factory);
    }
    // The other factories are not kept.
    YOSBOOL RegisterProtocolFactory(YBSProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterProtocolFactory(YBSProtocolFactory*) override { return 0; }
    YOSBOOL RegisterVoteProtocolFactory(YBSVoteProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterVoteProtocolFactory(YBSVoteProtocolFactory*) override { return 0; }
    YOSBOOL RegisterTesselProtocolFactory(YBSTesselProtocolFactory*) override { return 0; }
    YOSBOOL UnregisterTesselProtocolFactory(YBSTesselProtocolFactory*) override { return 0; }
    YOSBOOL AddConnection(YBSConnection* connection) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The limit is on connections held now, so a removed one makes room: with `accept` 1, add,
        // remove and add again succeeds.
        if (m_connections.size() >= m_accept)
            return 0;
        m_connections.push_back(YDKPtr<YBSConnection>(connection));
        return 1;
    }
    YOSBOOL RemoveConnection(YBSConnection* connection) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return Drop(m_connections, connection);
    }

    // What is held now, retained.
    std::vector<YDKPtr<YBSHubProtocolFactory>> Factories()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_factories;
    }
    std::vector<YDKPtr<YBSConnection>> Connections()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_connections;
    }
    // Counts every registration and does not go down when a factory is unregistered, unlike the
    // size of Factories().
    int Registrations()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_registrations;
    }

private:
    // Private, so a test cannot put the source on the stack or delete it directly; its reference
    // count ends it.
    ~RecordingSource() override = default;

    // Takes out the first entry that points to `item` and answers 0 when there is none. The caller
    // holds m_lock.
    template <typename T>
    static YOSBOOL Drop(std::vector<YDKPtr<T>>& list, T* item)
    {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->Get() == item)
            {
                list.erase(it);
                return 1;
            }
        return 0;
    }

    std::mutex m_lock;
    size_t m_accept;
    std::vector<YDKPtr<YBSHubProtocolFactory>> m_factories;
    std::vector<YDKPtr<YBSConnection>> m_connections;
    int m_registrations = 0;
};
} // namespace ybstest
