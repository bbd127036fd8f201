// Writes its process id and then each argument on a line of its own into the
// file named by YDK_PROBE_OUT, after waiting YDK_PROBE_SLEEP_MS milliseconds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (const char* sleepMs = std::getenv("YDK_PROBE_SLEEP_MS"))
        ::usleep(static_cast<useconds_t>(std::atoi(sleepMs)) * 1000);
    const char* path = std::getenv("YDK_PROBE_OUT");
    if (path == nullptr)
        return 3;
    // Written under another name and renamed, so a reader never sees half a file.
    const std::string partial = std::string(path) + ".part";
    FILE* out = std::fopen(partial.c_str(), "w");
    if (out == nullptr)
        return 4;
    std::fprintf(out, "%d\n", static_cast<int>(::getpid()));
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return std::rename(partial.c_str(), path) == 0 ? 0 : 5;
}
