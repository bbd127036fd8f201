// What the hub bridge benchmarks share: the hub device on the hub road,
// reading the virtual hub and handing each bound pen's bytes to that pen's
// own hub stream, with one reader thread a pen per batch.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "BenchHubRoad.h"
#include "YBSHubBridge.h"
#include "YBSRecordingSource.h"

namespace benchhub
{
class BridgedHub
{
public:
    // `pens` pens bound in order and their streams opened, so that
    // Streams()[i] is pen i's.
    explicit BridgedHub(uint32_t pens)
    {
        m_source.Attach(new ybstest::RecordingSource());
        if (!m_road.SetUp())
            return;
        m_device = std::make_unique<YBSHubDeviceImpl>(m_road.Product(), m_road.Device(), nullptr,
                                                      m_road.Connection(), m_road.Protocol(), nullptr, m_source,
                                                      nullptr, nullptr);
        if (!m_device->Start())
            return;
        for (uint32_t i = 0; i < pens; ++i)
            if (!m_road.BindPen(i, [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return m_source->Connections().size() > i;
                }))
                return;
        for (const YDKPtr<YBSConnection>& connection : m_source->Connections())
        {
            YDKPtr<YOSIO> io;
            if (!connection->Open() || !connection->GetIO(&io) || io.IsNull())
                return;
            m_streams.push_back(io);
        }
        m_ready = m_streams.size() == pens;
    }
    ~BridgedHub()
    {
        if (m_device)
            m_device->Abandon();
        m_device.reset();
        m_streams.clear();
    }
    BridgedHub(const BridgedHub&) = delete;
    BridgedHub& operator=(const BridgedHub&) = delete;

    bool Ready() const { return m_ready; }
    HubRoad& Road() { return m_road; }
    const std::vector<YDKPtr<YOSIO>>& Streams() const { return m_streams; }

    // Starts `read(i)` on a thread for each pen, sends the frames and waits
    // for the readers: the seconds it took, or -1 when a reader failed.
    template <class Read> double Batch(const std::vector<ybstest::Frame>& frames, Read read)
    {
        std::atomic<bool> failed{false};
        const auto start = Clock::now();
        std::vector<std::thread> readers;
        for (uint32_t i = 0; i < m_streams.size(); ++i)
            readers.emplace_back([&, i] {
                if (!read(i, start))
                    failed = true;
            });
        m_road.Hub().Simulator().Send(frames);
        for (std::thread& reader : readers)
            reader.join();
        if (failed.load())
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    HubRoad m_road;
    YDKPtr<ybstest::RecordingSource> m_source;
    std::unique_ptr<YBSHubDeviceImpl> m_device;
    std::vector<YDKPtr<YOSIO>> m_streams;
    bool m_ready = false;
};
} // namespace benchhub
