#include "YMPMainThreadExecution.h"

namespace
{
std::mutex g_currentLock;
boost::shared_ptr<YMPMainThreadExecution> g_current;
} // namespace

YMPMainThreadExecution::YMPMainThreadExecution() : m_mainThread(pthread_self()) {}

YMPMainThreadExecution::~YMPMainThreadExecution() {}

void YMPMainThreadExecution::SetDispatcher(const Dispatcher& dispatcher)
{
    std::lock_guard<std::mutex> lock(m_dispatcherLock);
    m_dispatcher = dispatcher;
}

YMPMainThreadExecution::Dispatcher YMPMainThreadExecution::GetDispatcher()
{
    std::lock_guard<std::mutex> lock(m_dispatcherLock);
    return m_dispatcher;
}

bool YMPMainThreadExecution::IsMainThread() const
{
    return pthread_equal(pthread_self(), m_mainThread) != 0;
}

void YMPMainThreadExecution::Run(const Call& call)
{
    if (!IsMainThread())
    {
        Dispatcher dispatcher = GetDispatcher();
        if (dispatcher)
        {
            dispatcher(call);
            return;
        }
    }
    call();
}

boost::shared_ptr<YMPMainThreadExecution> YMPMainThreadExecution::Current()
{
    std::lock_guard<std::mutex> lock(g_currentLock);
    return g_current;
}

void YMPMainThreadExecution::Install(const boost::shared_ptr<YMPMainThreadExecution>& executor)
{
    boost::shared_ptr<YMPMainThreadExecution> previous;
    std::lock_guard<std::mutex> lock(g_currentLock);
    previous.swap(g_current);
    g_current = executor;
}

void YMPMainThreadExecution::Uninstall(const YMPMainThreadExecution* executor)
{
    boost::shared_ptr<YMPMainThreadExecution> previous;
    std::lock_guard<std::mutex> lock(g_currentLock);
    if (g_current.get() == executor)
        previous.swap(g_current);
}
