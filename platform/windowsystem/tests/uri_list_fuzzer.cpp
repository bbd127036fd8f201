// The file-list parser over any bytes: no crash, and every path it answers
// is absolute and free of NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../YWSUriList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t skipped = 0;
    for (const std::string& path : ywsurilist::Parse(reinterpret_cast<const char*>(data), size, &skipped))
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
            std::abort();
    return 0;
}
