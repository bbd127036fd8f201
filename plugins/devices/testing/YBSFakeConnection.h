// A connection without hardware: counts opens, closes and in-use changes,
// and fails its opens when told to.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "YBSConnection.h"
#include "YDKCounted.h"

namespace ybstest
{
// The flags and counters are atomics, so one thread can drive the connection while another reads
// its records without a lock. Only a failing open writes m_state.
class FakeConnection final : public YDKCounted<YBSConnection>
{
public:
    explicit FakeConnection(uint32_t protocolType = 0x20000, int32_t netId = 0)
        : m_type(protocolType), m_netId(netId)
    {
    }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSConnection>(this, id, out);
    }
    YOSBOOL Open() override
    {
        // Counted before the checks, so refused opens count too: one refused, one successful and
        // one repeated open give Opens() 3.
        ++m_opens;
        if (m_failOpen.load())
        {
            m_state = 5;
            return 0;
        }
        // Setting and testing are one step, so of two threads opening at once only one gets 1. The
        // loser leaves the connection open and sets state 8.
        if (m_open.exchange(true))
        {
            m_state = 8;
            return 0;
        }
        return 1;
    }
    YOSBOOL GetIO(YOSIO** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL Close() override
    {
        ++m_closes;
        m_open = false;
        return 1;
    }
    YOSBOOL SetInUse(uint8_t flag) override
    {
        m_inUse = flag != 0;
        ++m_inUseCalls;
        return 1;
    }
    int32_t GetNetID() override { return m_netId; }
    uint32_t GetProtocolType() override { return m_type; }
    int32_t GetState() override { return m_state; }

    void FailOpen(bool fail) { m_failOpen = fail; }
    // The cable is pulled: the stream ends and opens fail until Replug.
    void Unplug()
    {
        // Opens are barred before the flag drops, so a caller that sees the connection closed by
        // this already meets the refusal.
        m_failOpen = true;
        m_open = false;
    }
    // Only lifts the refusal; the connection stays closed until the next Open.
    void Replug() { m_failOpen = false; }
    int Opens() const { return m_opens.load(); }
    int Closes() const { return m_closes.load(); }
    bool IsOpen() const { return m_open.load(); }
    bool InUse() const { return m_inUse.load(); }
    int InUseCalls() const { return m_inUseCalls.load(); }

private:
    ~FakeConnection() override = default;

    uint32_t m_type;
    int32_t m_netId;
    std::atomic<int32_t> m_state{0};
    std::atomic<bool> m_failOpen{false};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_inUse{false};
    std::atomic<int> m_opens{0};
    std::atomic<int> m_closes{0};
    std::atomic<int> m_inUseCalls{0};
};

// Polls `done` until it holds or the deadline passes.
template <class Predicate> bool WaitUntil(Predicate done, std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done())
    {
        // The predicate runs before this check, so it is tested at least once even with a zero
        // deadline.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace ybstest
