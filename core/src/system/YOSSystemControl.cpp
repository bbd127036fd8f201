// The process-control half of the system service: the program callback,
// calls onto the main thread, shutdown, the busy count, the signal route
// from SIGUSR1 to Shutdown and the activity check.
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>

#include "YOSApplicationManagerImpl.h"
#include "YOSCoreFunctions.h"
#include "YOSEventPosting.h"
#include "YOSMainLoop.h"
#include "YOSSystemImpl.h"

namespace
{
// The write end of the newest service's signal pipe; the handler does nothing
// but write the signal's number into it.
std::atomic<int> s_nSystemSignalWriteFd{-1};
struct sigaction s_systemPreviousUsr1;
bool s_bSystemUsr1Installed = false;

void SystemSignalHandler(int number)
{
    const int saved = errno;
    const int fd = s_nSystemSignalWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0)
    {
        const int32_t value = number;
        const ssize_t written = ::write(fd, &value, sizeof(value));
        (void)written;
    }
    errno = saved;
}

// The service whose queue the main loop's one-shot calls serve. Held while
// they run, so the service cannot go while its calls are being run.
std::recursive_mutex s_systemQueueOwnerLock;
YOSSystemImpl* s_pSystemQueueOwner = nullptr;

void SystemRunQueuedCallsOnLoop(void*)
{
    std::lock_guard<std::recursive_mutex> guard(s_systemQueueOwnerLock);
    if (s_pSystemQueueOwner != nullptr)
        s_pSystemQueueOwner->RunQueuedCalls();
}

// Unchanged samples after which the user no longer counts as active (about
// 300 seconds at one sample every 10 seconds).
constexpr uint32_t kSystemIdleSamples = 30;
constexpr uint32_t kSystemActivityInterval = 10000;
} // namespace

void YOSSystemImpl::_StartProcessControl()
{
    m_nMainThread = YOSGetThreadId();
    {
        std::lock_guard<std::recursive_mutex> guard(s_systemQueueOwnerLock);
        s_pSystemQueueOwner = this;
    }

    if (::pipe2(m_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        m_signalPipe[0] = m_signalPipe[1] = -1;
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSSystem*>(this), L"Unable to create pipe for signal handler!");
    }
    else
    {
        s_nSystemSignalWriteFd.store(m_signalPipe[1]);
        m_nSignalWatch = g_unix_fd_add_full(G_PRIORITY_DEFAULT, m_signalPipe[0],
                                            static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                            reinterpret_cast<GUnixFDSourceFunc>(&YOSSystemImpl::_SignalDispatch),
                                            this, nullptr);
    }
    struct sigaction action = {};
    action.sa_handler = &SystemSignalHandler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGUSR1, &action, s_bSystemUsr1Installed ? nullptr : &s_systemPreviousUsr1) == 0)
        s_bSystemUsr1Installed = true;
    ::signal(SIGHUP, SIG_IGN);
    m_lastPosition[0] = 0;
    m_lastPosition[1] = 0;
}

void YOSSystemImpl::_StopProcessControl()
{
    _StopActivityTimer();
    if (m_nSignalWatch != 0)
        g_source_remove(m_nSignalWatch);
    m_nSignalWatch = 0;
    if (m_signalPipe[1] >= 0)
    {
        int mine = m_signalPipe[1];
        // The newest service hands the signal back. A late SIGUSR1 to a
        // process whose core is gone must not end it: ignored, unless
        // someone else handled it before.
        if (s_nSystemSignalWriteFd.compare_exchange_strong(mine, -1) && s_bSystemUsr1Installed)
        {
            if (s_systemPreviousUsr1.sa_handler == SIG_DFL && (s_systemPreviousUsr1.sa_flags & SA_SIGINFO) == 0)
                ::signal(SIGUSR1, SIG_IGN);
            else
                ::sigaction(SIGUSR1, &s_systemPreviousUsr1, nullptr);
            s_bSystemUsr1Installed = false;
        }
        ::close(m_signalPipe[0]);
        ::close(m_signalPipe[1]);
        m_signalPipe[0] = m_signalPipe[1] = -1;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(s_systemQueueOwnerLock);
        if (s_pSystemQueueOwner == this)
            s_pSystemQueueOwner = nullptr;
    }
}

int YOSSystemImpl::_SignalDispatch(int fd, unsigned int condition, void* data)
{
    YOSSystemImpl* self = static_cast<YOSSystemImpl*>(data);
    if ((condition & G_IO_IN) != 0)
    {
        int32_t number = 0;
        while (::read(fd, &number, sizeof(number)) == static_cast<ssize_t>(sizeof(number)))
        {
            if (number == SIGUSR1)
                self->Shutdown(0);
            else
                YOS_LOG(YOS_LOG_ERROR, static_cast<YOSSystem*>(self), L"Unexpected signal %d detected!", number);
        }
    }
    if ((condition & (G_IO_HUP | G_IO_ERR)) != 0)
    {
        self->m_nSignalWatch = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void YOSSystemImpl::SetCallback(YOSCoreCallback callback, void* data)
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_pCallback = callback;
    m_pCallbackData = data;
}

YOSBOOL YOSSystemImpl::RunOnMainThread(YOSMainThreadFn function, void* argument)
{
    if (function == nullptr)
        return 0;
    YOSCoreCallback callback = nullptr;
    void* data = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_callbackLock);
        callback = m_pCallback;
        data = m_pCallbackData;
    }
    if (callback != nullptr)
    {
        YOS_MAIN_THREAD_CALL record = {function, argument, 0};
        if ((callback(data, YOS_CALLBACK_MAIN_THREAD, &record) & 0xFF) == 1)
            return record.result;
    }
    // On the main thread the call runs at once; so it does when no main loop
    // serves the queue, where waiting would never end.
    if (YOSGetThreadId() == m_nMainThread)
        return YOSCallUnderGdkLock(function, argument);
    return m_mainCalls.PostAndWait(function, argument, [] {
        YOSInvokeOnMainLoop(&SystemRunQueuedCallsOnLoop, nullptr, G_PRIORITY_DEFAULT_IDLE);
        // The dispatcher's wake-up; whichever comes second finds the queue empty.
        YOSInvokeOnMainLoop(&SystemRunQueuedCallsOnLoop, nullptr, G_PRIORITY_DEFAULT);
    });
}

void YOSSystemImpl::RunQueuedCalls()
{
    m_mainCalls.RunAll();
}

size_t YOSSystemImpl::GetQueuedCallCount()
{
    return m_mainCalls.Count();
}

YOSBOOL YOSSystemImpl::Shutdown(uint32_t flags)
{
    if (__atomic_exchange_n(&m_bShuttingDown, 1, __ATOMIC_ACQ_REL) != 0)
        return 1;
    uint32_t restart = 0;
    YOSRoot* root = g_pYOSRoot.Get();
    if (root != nullptr && (root->GetFlags() & 1) != 0)
    {
        restart = flags & YOS_SHUTDOWN_RESTART;
        // Every other program gets SIGUSR1 first (this one is already going).
        if ((flags & YOS_SHUTDOWN_TERMINATE_ALL) != 0 && g_pYOSApplicationManager.Get() != nullptr)
            g_pYOSApplicationManager->TerminateAll(1);
    }
    _PostSystemEvent(YOS_SYSTEM_EVENT_SHUTDOWN);
    _PostSystemEvent(YOS_SYSTEM_EVENT_SHUTDOWN_NEXT);

    YOSCoreCallback callback = nullptr;
    void* data = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_callbackLock);
        callback = m_pCallback;
        data = m_pCallbackData;
    }
    if (callback == nullptr)
        return 0;
    YOS_CALLBACK_EVENT record = {YOS_CORE_QUIT_REQUESTED, restart, 0, nullptr};
    return static_cast<YOSBOOL>(callback(data, YOS_CALLBACK_CORE, &record));
}

void YOSSystemImpl::_PostSystemEvent(uint32_t code)
{
    if (g_pYOSEventFactory.Get() != nullptr)
        YOSPostSystemEvent(m_pCaster, code);
}

YOSBOOL YOSSystemImpl::IsIdle()
{
    return __atomic_load_n(&m_nBusyCount, __ATOMIC_ACQUIRE) == 0 ? 1 : 0;
}

YOSBOOL YOSSystemImpl::BeginBusy()
{
    YOSAtomicIncrement(&m_nBusyCount);
    if (!IsShuttingDown())
        _PostSystemEvent(YOS_SYSTEM_EVENT_BUSY_CHANGED);
    return 1;
}

void YOSSystemImpl::EndBusy()
{
    YOSAtomicDecrement(&m_nBusyCount);
    if (!IsShuttingDown())
        _PostSystemEvent(YOS_SYSTEM_EVENT_BUSY_CHANGED);
}

YOSBOOL YOSSystemImpl::OnServiceStart()
{
    YOSEventFactory* events = g_pYOSEventFactory.Get();
    if (events == nullptr || m_pActivityTimer != nullptr)
        return 1;
    const YOS_EVENT_RECORD record = {YOS_EVENT_RECORD_SHORT_SIZE, 0, nullptr, nullptr, nullptr, nullptr};
    if (!events->CreateEvent(&record, &m_pActivityEvent) ||
        !events->CreateTimerEventSource(nullptr, kSystemActivityInterval, 1, m_pActivityEvent, &m_pActivityTimer) ||
        !events->CreateEventListener(this, 0, &m_pActivityListener) || !events->CreateEventHost(&m_pActivityHost))
    {
        _StopActivityTimer();
        return 1;
    }
    m_pActivityHost->AddSource(m_pActivityTimer, m_pActivityListener);
    m_pActivityTimer->Start();
    return 1;
}

YOSBOOL YOSSystemImpl::OnServiceStop()
{
    _StopActivityTimer();
    return 1;
}

void YOSSystemImpl::_StopActivityTimer()
{
    if (m_pActivityTimer != nullptr)
    {
        m_pActivityTimer->Stop();
        if (m_pActivityHost != nullptr && m_pActivityListener != nullptr)
            m_pActivityHost->RemoveSource(m_pActivityTimer, m_pActivityListener);
    }
    YOSSafeRelease(m_pActivityHost);
    YOSSafeRelease(m_pActivityListener);
    YOSSafeRelease(m_pActivityTimer);
    YOSSafeRelease(m_pActivityEvent);
}

void YOSSystemImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr || event != m_pActivityEvent)
        return;
    // This platform takes no pointer sample: the origin stands for it, so
    // the user never becomes active.
    const float sample[2] = {0, 0};
    const bool unchanged =
        std::fabs(sample[0] - m_lastPosition[0]) <= 0.0001f && std::fabs(sample[1] - m_lastPosition[1]) <= 0.0001f;
    if (unchanged)
    {
        if (m_bUserActive && ++m_nUnchangedSamples >= kSystemIdleSamples)
        {
            m_bUserActive = 0;
            m_nUnchangedSamples = 0;
            _PostSystemEvent(YOS_SYSTEM_EVENT_ACTIVITY_CHANGED);
        }
        return;
    }
    m_lastPosition[0] = sample[0];
    m_lastPosition[1] = sample[1];
    if (m_bUserActive)
    {
        m_nUnchangedSamples = 0;
    }
    else
    {
        m_bUserActive = 1;
        _PostSystemEvent(YOS_SYSTEM_EVENT_ACTIVITY_CHANGED);
    }
}
