#include "YWSThreadRule.h"

#include <glib.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <string>

#include "YDKGlobals.h"
#include "YDKString.h"
#include "YDKPlatform.h"

namespace
{
// The GTK thread as last learned; refreshed whenever a carried call runs
// inside a main-loop dispatch, which only the GTK thread does.
std::atomic<pthread_t> s_ruleGtkThread{};
std::atomic<bool> s_bRuleGtkThreadKnown{false};

struct RuleWaiter
{
    const wchar_t* operation;
    // The waiting thread's name; lives as long as that thread.
    const std::wstring* thread;
    std::chrono::steady_clock::time_point start;
    bool logged;
};

// The calling thread: its core name when the core made it, else the
// system's name, with the system's thread id.
const std::wstring& RuleThreadName()
{
    static YDK_PLUGIN_THREAD_LOCAL std::wstring name;
    if (!name.empty())
        return name;
    YDKPtr<YOSThread> thread;
    YDKPtr<YOSString> coreName;
    if (!g_oThreadManager.IsNull() && g_oThreadManager->FindThread(&thread) && !thread.IsNull() &&
        thread->GetName(&coreName) && !coreName.IsNull())
        name = coreName->GetBuffer();
    else
    {
        char own[32] = "";
        pthread_getname_np(pthread_self(), own, sizeof(own));
        name = YDKString(own).GetBuffer();
    }
    name += L" (" + std::to_wstring(static_cast<long>(::syscall(SYS_gettid))) + L")";
    return name;
}

// Logs carried calls that wait too long, on a thread of its own.
class RuleWatch final : public YOSThreadCallback
{
public:
    void Start()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pThread != nullptr || g_oThreadFactory.IsNull())
            return;
        m_bStop = false;
        m_bIdle = false;
        if (!g_oThreadFactory->CreateThread(this, L"Window System Watch", 3, 0, &m_pThread) || m_pThread == nullptr)
            return;
        if (!m_pThread->Start())
        {
            m_pThread->Release();
            m_pThread = nullptr;
        }
    }
    void Stop()
    {
        YOSThread* thread = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_bStop = true;
            thread = m_pThread;
            m_pThread = nullptr;
        }
        m_wake.notify_all();
        if (thread != nullptr)
        {
            thread->Stop();
            thread->Release();
        }
    }
    void Add(RuleWaiter* waiter)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiters.push_back(waiter);
        // A watch sleeping until an earlier waiter is due wakes in time for
        // this one too; only an idle watch needs the wake-up.
        if (m_bIdle)
        {
            m_bIdle = false;
            m_wake.notify_all();
        }
    }
    void Remove(RuleWaiter* waiter)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiters.remove(waiter);
    }
    void Run() override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        while (!m_bStop)
        {
            const auto now = std::chrono::steady_clock::now();
            bool due = false;
            auto next = now;
            for (RuleWaiter* waiter : m_waiters)
            {
                if (waiter->logged)
                    continue;
                const auto when = waiter->start + std::chrono::milliseconds(ywsthread::kWaitLogMilliseconds);
                if (when <= now)
                {
                    waiter->logged = true;
                    YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls has waited %d ms for the GTK thread on thread %ls",
                            waiter->operation, ywsthread::kWaitLogMilliseconds, waiter->thread->c_str());
                }
                else if (!due || when < next)
                {
                    due = true;
                    next = when;
                }
            }
            // Nothing left to log: sleep until a waiter comes.
            if (!due)
            {
                m_bIdle = true;
                m_wake.wait(guard, [this] { return m_bStop || !m_bIdle; });
            }
            else
                m_wake.wait_until(guard, next);
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::list<RuleWaiter*> m_waiters;
    YOSThread* m_pThread = nullptr;
    bool m_bStop = false;
    bool m_bIdle = false;
};

// Never destroyed: a program that calls exit() while the module is loaded
// (GDK does on an X error or a lost display) would otherwise block for ever
// destroying the condition variable the idle watch waits on. The module's
// shutdown stops the watch first.
alignas(RuleWatch) unsigned char s_ruleWatchStorage[sizeof(RuleWatch)];
RuleWatch& s_ruleWatch = *new (s_ruleWatchStorage) RuleWatch();

YOSBOOL RuleRunCall(void* argument)
{
    // Inside a main-loop dispatch only the GTK thread runs carried calls.
    if (g_main_context_is_owner(g_main_context_default()))
    {
        s_ruleGtkThread.store(pthread_self());
        s_bRuleGtkThreadKnown.store(true);
    }
    static_cast<YWSGtkCall*>(argument)->Run();
    return 1;
}

YOSBOOL RuleNoteThread(void*)
{
    s_ruleGtkThread.store(pthread_self());
    s_bRuleGtkThreadKnown.store(true);
    return 1;
}
} // namespace

namespace ywsthread
{
void Start()
{
    // The core runs this on its main thread: at once when that is the
    // caller or no main loop runs yet, else carried there.
    if (!g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&RuleNoteThread, nullptr);
    s_ruleWatch.Start();
}

void Stop()
{
    s_ruleWatch.Stop();
}

bool IsGtkThread()
{
    return s_bRuleGtkThreadKnown.load() && pthread_equal(s_ruleGtkThread.load(), pthread_self()) != 0;
}

void Run(const wchar_t* operation, YWSGtkCall* call)
{
    if (g_oSystem.IsNull())
    {
        call->Run();
        return;
    }
    if (IsGtkThread())
    {
        g_oSystem->RunOnMainThread(&RuleRunCall, call);
        return;
    }
    // Every call carried here is named, so a test can tell that code of its
    // own broke the rule.
    YDK_LOG(YOS_LOG_TRACE, nullptr, L"%ls carried to the GTK thread from thread %ls", operation,
            RuleThreadName().c_str());
    RuleWaiter waiter{operation, &RuleThreadName(), std::chrono::steady_clock::now(), false};
    s_ruleWatch.Add(&waiter);
    g_oSystem->RunOnMainThread(&RuleRunCall, call);
    s_ruleWatch.Remove(&waiter);
}
} // namespace ywsthread
