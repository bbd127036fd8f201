// A core of the test process that runs on a thread of its own from a test
// installation, loading the modules that provide the wanted ids: made,
// started and stopped by one object (once per suite, typically).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "TestInstallation.h"
#include "YDKPtr.h"
#include "YOSCore.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
namespace runningcore
{
inline std::atomic<int>& Code()
{
    static std::atomic<int> code{-1};
    return code;
}

inline uint32_t NoteCode(void*, uint32_t kind, void* record)
{
    if (kind == YOS_CALLBACK_CORE)
        Code() = static_cast<int>(static_cast<YOS_CALLBACK_EVENT*>(record)->code);
    return 1;
}
} // namespace runningcore

class RunningCore
{
public:
    // `prepare` may change the installation before the core starts.
    explicit RunningCore(std::vector<YOSIID> wanted,
                         const std::function<void(const TestInstallation&)>& prepare = nullptr)
    {
        m_installation.reset(new TestInstallation());
        if (prepare)
            prepare(*m_installation);
        m_core.reset(new TestCore());
        m_owner.Attach(CreateCore(2));
        runningcore::Code() = -1;
        m_running = m_owner->RunWithArguments(YOS_CORE_RUN_THREAD, &runningcore::NoteCode, nullptr, wanted.data(),
                                              uint32_t(wanted.size())) &&
                    WaitFor([] { return runningcore::Code() == YOS_CORE_STARTED; }, kCoreRunDeadline);
    }
    ~RunningCore()
    {
        if (m_running && m_owner->Quit())
            WaitFor([] { return runningcore::Code() == YOS_CORE_STOPPED; }, kCoreRunDeadline);
        m_owner.Release();
        m_core.reset();
        m_installation.reset();
    }
    RunningCore(const RunningCore&) = delete;
    RunningCore& operator=(const RunningCore&) = delete;

    bool Running() const { return m_running; }
    YOSRoot* Root() const { return m_core->Root(); }

private:
    std::unique_ptr<TestInstallation> m_installation;
    std::unique_ptr<TestCore> m_core;
    YDKPtr<YOSCore> m_owner;
    bool m_running = false;
};
} // namespace yoreltest
