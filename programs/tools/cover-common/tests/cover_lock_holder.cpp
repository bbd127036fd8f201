// Takes the presentation lock as a cover program does and holds it until
// told "quit" (released in order) or until it is killed. Ends with 3 and
// says nothing when the lock is not to be had, as a cover ends silently.
#include <cstdio>
#include <cstring>

#include "YPTPresentationLock.h"

int main(int argc, char** argv)
{
    YPTPresentationLock lock;
    if (!lock.Acquire())
        return 3;
    // "--once": take it, give it up and end.
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0)
        return 0;
    std::printf("held %s\n", lock.Created() ? "created" : "existing");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof(line), stdin) != nullptr)
        if (std::strncmp(line, "quit", 4) == 0)
            break;
    lock.Release();
    std::printf("released\n");
    std::fflush(stdout);
    return 0;
}
