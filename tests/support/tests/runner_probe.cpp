// A test program for the runner's own tests; what it does is its argument:
//   ring exit|abort|kill  makes the log ring as a test process does and one
//                         named after it, prints "ring <name>", "second
//                         <name>" and "tmp <TMPDIR>", then ends so
//   orphan                leaves a process of its own session behind
//                         ("runner_probe sleep"), prints "orphan <pid>", exits 0
//   lag                   leaves a process that ends 300 ms later, exits 0
//   hang                  starts a child, prints "hang <pid>", then both
//                         sleep until killed
//   status <n>            exits with n
//   tls <library>         touches the library's thread-local block from 128
//                         threads, prints "at16 <n>", the number whose block
//                         starts 16 bytes into a page, and exits 0 while
//                         they still run
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "YOSDebugImpl.h"

namespace
{
void SleepForever()
{
    for (;;)
        ::pause();
}

// A logger with its ring made, and the ring's name; null when it failed.
YOSDebugImpl* MakeRing(std::string* name)
{
    YOSDebugImpl* logger = new YOSDebugImpl();
    char buffer[64];
    YOSGetLogRingName(buffer, sizeof(buffer));
    *name = buffer;
    struct stat info = {};
    return logger->IsOpen() && ::stat(("/dev/shm" + *name).c_str(), &info) == 0 ? logger : nullptr;
}

int MakeRingAndEnd(const std::string& end)
{
    std::string name;
    YOSDebugImpl* logger = MakeRing(&name);
    // A second ring named after the first, as a test of its own rings would.
    const std::string base = std::getenv("YOREL_LOG_NAME");
    ::setenv("YOREL_LOG_NAME", (base + "-second").c_str(), 1);
    std::string second;
    YOSDebugImpl* other = MakeRing(&second);
    if (logger == nullptr || other == nullptr)
        return 3;
    const char* tmp = std::getenv("TMPDIR");
    std::printf("ring %s\nsecond %s\ntmp %s\n", name.c_str(), second.c_str(), tmp != nullptr ? tmp : "");
    std::fflush(stdout);
    if (end == "kill")
        ::raise(SIGKILL);
    if (end == "abort")
        std::abort();
    delete other;
    delete logger;
    return 0;
}

int LeaveOrphan(const char* self)
{
    int pipeline[2];
    if (::pipe(pipeline) != 0)
        return 3;
    const pid_t middle = ::fork();
    if (middle == 0)
    {
        ::setsid();
        if (::fork() == 0)
        {
            const std::string pid = std::to_string(::getpid()) + "\n";
            (void)!::write(pipeline[1], pid.data(), pid.size());
            // Nothing of the test's output stays open in the orphan.
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::close(pipeline[0]);
            ::close(pipeline[1]);
            ::execl(self, self, "sleep", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(pipeline[1]);
    ::waitpid(middle, nullptr, 0);
    char buffer[32] = {};
    if (::read(pipeline[0], buffer, sizeof(buffer) - 1) <= 0)
        return 3;
    std::printf("orphan %d\n", std::atoi(buffer));
    return 0;
}
// A block that starts 16 bytes into a page is the one the leak checker at
// exit once took for a header-led block and crashed on.
int TouchThreadBlocks(const char* library)
{
    void* handle = ::dlopen(library, RTLD_NOW);
    auto touch = handle != nullptr ? reinterpret_cast<char* (*)()>(::dlsym(handle, "ProbeTouchBlock")) : nullptr;
    if (touch == nullptr)
        return 3;
    constexpr int kThreads = 128;
    std::mutex lock;
    std::condition_variable touched;
    int done = 0;
    int at16 = 0;
    for (int i = 0; i < kThreads; ++i)
    {
        std::thread([&] {
            const bool sixteen = reinterpret_cast<std::uintptr_t>(touch()) % 4096 == 16;
            {
                std::lock_guard<std::mutex> hold(lock);
                ++done;
                at16 += sixteen ? 1 : 0;
            }
            touched.notify_one();
            SleepForever();
        }).detach();
    }
    std::unique_lock<std::mutex> hold(lock);
    touched.wait(hold, [&] { return done == kThreads; });
    std::printf("at16 %d\n", at16);
    std::fflush(stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "ring" && argc > 2)
        return MakeRingAndEnd(argv[2]);
    if (what == "orphan")
        return LeaveOrphan(argv[0]);
    if (what == "sleep")
        SleepForever();
    if (what == "lag")
    {
        if (::fork() == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::_exit(0);
        }
        return 0;
    }
    if (what == "hang")
    {
        const pid_t child = ::fork();
        if (child == 0)
            SleepForever();
        std::printf("hang %d\n", static_cast<int>(child));
        std::fflush(stdout);
        SleepForever();
    }
    if (what == "tls" && argc > 2)
        return TouchThreadBlocks(argv[2]);
    if (what == "status" && argc > 2)
        return std::atoi(argv[2]);
    std::fprintf(stderr, "runner_probe: unknown command\n");
    return 2;
}
