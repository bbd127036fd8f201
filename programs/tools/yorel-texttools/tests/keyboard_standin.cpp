// A stand-in on-screen keyboard: whatever name it is copied under, it waits
// until SIGTERM (or SIGINT) and ends with 0.
#include <signal.h>
#include <unistd.h>

int main()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    int number = 0;
    sigwait(&set, &number);
    return 0;
}
