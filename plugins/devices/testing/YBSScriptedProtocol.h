// A capture protocol that plays a table of reports instead of reading a
// device, and its factory. Holds in the table are pauses the test ends;
// after the table the protocol either reports the device gone or stays idle.
// Like a real protocol it reports the device gone once its connection is
// closed, unless told to ignore that (a protocol stuck in its read).
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "YBSDevices.h"
#include "YBSFakeConnection.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

namespace ybstest
{
struct ScriptStep
{
    int32_t code;
    uint32_t index;
    uint32_t value;
    float x;
    float y;
    // A pause: empty reads until the test calls Resume; then no report.
    bool hold;
};

inline ScriptStep Report(int32_t code, uint32_t index, uint32_t value = 0, float x = 0, float y = 0)
{
    return {code, index, value, x, y, false};
}
inline ScriptStep Hold()
{
    return {YBS_REPORT_NONE, 0, 0, 0, 0, true};
}

struct Script
{
    bool setupResult = true;
    uint32_t productId = 2;
    uint32_t deviceId = 1;
    std::vector<ScriptStep> steps;
    // After the steps: report the end (768, 0), or nothing for ever.
    bool endAfterSteps = false;
    // The closed connection is reported as the end.
    bool endOnClose = true;
};

class ScriptedProtocol final : public YDKCounted<YBSProtocol>
{
public:
    explicit ScriptedProtocol(const Script& script) : m_script(script) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSProtocol>(this, id, out);
    }
    YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** firmware) override
    {
        ++m_setups;
        m_connection = dynamic_cast<FakeConnection*>(connection);
        *productId = m_script.productId;
        *deviceId = m_script.deviceId;
        if (firmware != nullptr)
            *firmware = nullptr;
        return m_script.setupResult ? 1 : 0;
    }
    YOSBOOL Close() override
    {
        ++m_closes;
        return 1;
    }
    int32_t ReadEvent(uint32_t* index, uint32_t* value, YOSPOINT* point) override
    {
        ++m_reads;
        if (m_script.endOnClose && m_connection != nullptr && !m_connection->IsOpen())
            return _End(index);
        const size_t at = m_position.load();
        if (at < m_script.steps.size())
        {
            const ScriptStep& step = m_script.steps[at];
            if (step.hold)
            {
                if (m_resumes.load() == 0)
                    return _Idle();
                --m_resumes;
                m_position = at + 1;
                return YBS_REPORT_NONE;
            }
            m_position = at + 1;
            *index = step.index;
            *value = step.value;
            point->x = step.x;
            point->y = step.y;
            return step.code;
        }
        if (m_script.endAfterSteps)
            return _End(index);
        return _Idle();
    }
    uint32_t GetFlags() override { return 0; }

    // Ends the current hold.
    void Resume() { ++m_resumes; }
    // Reports handed out from the table so far.
    size_t Position() const { return m_position.load(); }
    int Setups() const { return m_setups.load(); }
    int Closes() const { return m_closes.load(); }
    uint64_t Reads() const { return m_reads.load(); }

private:
    ~ScriptedProtocol() override = default;
    int32_t _End(uint32_t* index)
    {
        *index = 0;
        return YBS_REPORT_DISCONNECTED;
    }
    // The stream's own time-out paces an idle device.
    int32_t _Idle()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return YBS_REPORT_NONE;
    }

    Script m_script;
    FakeConnection* m_connection = nullptr;
    std::atomic<size_t> m_position{0};
    std::atomic<int> m_resumes{0};
    std::atomic<int> m_setups{0};
    std::atomic<int> m_closes{0};
    std::atomic<uint64_t> m_reads{0};
};

// Hands out scripted protocols of one script, and keeps them.
class ScriptedFactory final : public YDKCounted<YBSProtocolFactory>
{
public:
    explicit ScriptedFactory(const Script& script, uint32_t protocolType = YBS_PROTOCOL_CAPTURE_BAR)
        : m_script(script), m_type(protocolType)
    {
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSProtocolFactory>(this, id, out);
    }
    uint32_t GetProtocolType() override { return m_type; }
    YOSBOOL CreateProtocol(YBSProtocol** out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_asks;
        if (m_failCreate)
        {
            *out = nullptr;
            return 0;
        }
        ScriptedProtocol* protocol = new ScriptedProtocol(m_script);
        m_made.push_back(YDKPtr<ScriptedProtocol>(protocol));
        *out = protocol;
        return 1;
    }

    void FailCreate(bool fail)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_failCreate = fail;
    }
    int Asks()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_asks;
    }
    size_t Made()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_made.size();
    }
    // The protocol made `i`-th, or null.
    ScriptedProtocol* Protocol(size_t i)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return i < m_made.size() ? m_made[i].Get() : nullptr;
    }
    int Setups()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int setups = 0;
        for (auto& protocol : m_made)
            setups += protocol->Setups();
        return setups;
    }

private:
    ~ScriptedFactory() override = default;

    Script m_script;
    uint32_t m_type;
    std::mutex m_lock;
    bool m_failCreate = false;
    int m_asks = 0;
    std::vector<YDKPtr<ScriptedProtocol>> m_made;
};
} // namespace ybstest
