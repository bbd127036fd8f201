// A library that says when it is loaded: its constructor creates the file
// that HOTZONES_MARKER names. It has no handler entry.
#include <cstdio>
#include <cstdlib>

namespace
{
__attribute__((constructor)) void MarkLoaded()
{
    const char* path = std::getenv("HOTZONES_MARKER");
    if (path == nullptr)
        return;
    if (std::FILE* marker = std::fopen(path, "w"))
    {
        std::fputs("loaded\n", marker);
        std::fclose(marker);
    }
}
} // namespace
