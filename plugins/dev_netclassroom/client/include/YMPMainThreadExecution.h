// The hand-over of the classroom client's reports to the program's main
// thread. The thread that constructs the executor is the main thread: a call
// handed over there runs at once; from any other thread it goes to the
// program's dispatcher, which queues it on the main loop, or runs at once on
// the calling thread when the program set no dispatcher.
//
// One executor is the process-wide one; a management service installs a new
// one when it is made and empties the slot when it goes, if it is still its
// own.
#pragma once

#include <mutex>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <pthread.h>

class YMPMainThreadExecution
{
public:
    typedef boost::function<void()> Call;
    // Must only queue the call: callers may hold their own locks.
    typedef boost::function<void(Call)> Dispatcher;

    YMPMainThreadExecution();
    virtual ~YMPMainThreadExecution();

    // An empty function removes the dispatcher.
    void SetDispatcher(const Dispatcher& dispatcher);
    // An empty call raises boost::bad_function_call where it would run at
    // once; a dispatcher receives it unchanged.
    virtual void Run(const Call& call);
    void Post(const Call& call) { Run(call); }
    bool IsMainThread() const;

    // The process-wide executor; empty while no management service exists.
    static boost::shared_ptr<YMPMainThreadExecution> Current();
    static void Install(const boost::shared_ptr<YMPMainThreadExecution>& executor);
    // Empties the process-wide slot when it still holds `executor`.
    static void Uninstall(const YMPMainThreadExecution* executor);

private:
    Dispatcher GetDispatcher();

    // Guarded: the program may change the dispatcher while I/O threads hand
    // calls over.
    std::mutex m_dispatcherLock;
    Dispatcher m_dispatcher;
    pthread_t m_mainThread;
};
