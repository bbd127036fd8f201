// What the protocol tests share: a protocol on one end of a socketpair with
// the simulated bar on the other, on a clock the test moves, and a reader
// thread that calls ReadEvent as the capture device thread does and keeps
// every report.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "YBSBarProtocolImpl.h"
#include "YBSFakeConnection.h"
#include "YBSKitTest.h"
#include "YBSManualClock.h"
#include "YBSSimBar.h"
#include "YBSSocketConnection.h"

namespace ybstest
{
struct BarReport
{
    int32_t code;
    uint32_t index;
    uint32_t value;
    float x;
    float y;
};

class BarLink
{
public:
    explicit BarLink(const SimBarConfig& config = SimBarConfig(), YBSClock* clock = nullptr)
    {
        const int host = m_pair.TakeHost();
        m_stream.Attach(new SocketIO(host));
        // Short reads: every packet read waits out the time-out for the rest of its
        // 8 bytes.
        m_stream->SetTimeout(3);
        m_connection.Attach(new StreamConnection(m_stream));
        m_bar = std::make_unique<SimBar>(m_pair.TakeFar(), config);
        // The pause after an empty read ends when bytes arrive, so that a
        // bar slow under load is still heard, and a silent one costs little.
        m_protocol.Attach(new YBSBarProtocolImpl(clock, [host](uint32_t) {
            pollfd ready = {host, POLLIN, 0};
            ::poll(&ready, 1, 50);
        }));
    }
    ~BarLink() { StopReading(); }

    bool Setup(uint32_t* product = nullptr, uint32_t* device = nullptr)
    {
        uint32_t p = 0, d = 0;
        return m_protocol->Setup(m_connection, product ? product : &p, device ? device : &d, nullptr) != 0;
    }

    // With `stackBytes` the reader runs on a stack of that size, as small
    // as a device thread's may be.
    void StartReading(size_t stackBytes = 0)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        if (stackBytes != 0)
            pthread_attr_setstacksize(&attributes, stackBytes);
        m_reading = pthread_create(&m_thread, &attributes, &BarLink::_Read, this) == 0;
        pthread_attr_destroy(&attributes);
        ASSERT_TRUE(m_reading);
    }
    void StopReading()
    {
        m_stop.store(true);
        if (m_reading)
            pthread_join(m_thread, nullptr);
        m_reading = false;
    }
    bool WaitForReports(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, deadline, [&] { return m_reports.size() >= count; });
    }
    std::vector<BarReport> Reports()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_reports;
    }

    SimBar& Bar() { return *m_bar; }
    YBSBarProtocolImpl* Protocol() { return m_protocol.Get(); }

private:
    static void* _Read(void* self)
    {
        static_cast<BarLink*>(self)->_ReadEvents();
        return nullptr;
    }
    void _ReadEvents()
    {
        while (!m_stop.load())
        {
            BarReport report{};
            YOSPOINT point{0, 0};
            report.code = m_protocol->ReadEvent(&report.index, &report.value, &point);
            if (report.code == YBS_REPORT_NONE)
                continue;
            report.x = point.x;
            report.y = point.y;
            std::lock_guard<std::mutex> guard(m_lock);
            m_reports.push_back(report);
            m_changed.notify_all();
            if (report.code == YBS_REPORT_DISCONNECTED)
                return;
        }
    }

    SocketPair m_pair;
    YDKPtr<SocketIO> m_stream;
    YDKPtr<StreamConnection> m_connection;
    std::unique_ptr<SimBar> m_bar;
    YDKPtr<YBSBarProtocolImpl> m_protocol;
    pthread_t m_thread{};
    bool m_reading = false;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<BarReport> m_reports;
};
} // namespace ybstest
