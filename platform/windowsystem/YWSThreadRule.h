// The window system's thread rule: every GTK call runs on the GTK thread. A
// window operation on another thread is carried there and waits for it
// through YOSSystem::RunOnMainThread (which lets go of the GDK lock while it
// waits); each such call is logged at level 1 with the operation and the
// calling thread. A watch thread logs once, at level 2, every such call that has
// waited 2 s, with the operation and the calling thread, so a caller that
// broke the rule against deadlocks shows in the log.
#pragma once

#include <utility>

class YWSGtkCall
{
public:
    virtual ~YWSGtkCall() {}
    virtual void Run() = 0;
};

namespace ywsthread
{
// Learns which thread is the GTK thread (the core's main thread) and starts
// the watch; Stop ends the watch. Called by the module.
void Start();
void Stop();
bool IsGtkThread();
// Runs the call on the GTK thread and waits for it; at once when called there.
void Run(const wchar_t* operation, YWSGtkCall* call);
// How long a carried call waits before it is logged.
constexpr int kWaitLogMilliseconds = 2000;
} // namespace ywsthread

// Runs `function` on the GTK thread and answers its result.
template <class Function> auto YWSOnGtkThread(const wchar_t* operation, Function&& function) -> decltype(function())
{
    using Result = decltype(function());
    struct Call final : YWSGtkCall
    {
        explicit Call(Function& f) : function(f) {}
        void Run() override { result = function(); }
        Function& function;
        Result result{};
    };
    Call call(function);
    ywsthread::Run(operation, &call);
    return call.result;
}
