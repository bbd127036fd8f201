// A folder of the fuzz process's own under the temporary folder, and its
// removal with everything in it: a fuzz run leaves nothing behind.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace votefuzz
{
inline std::string MakeFolder(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr)
        std::abort();
    return pattern;
}

inline void RemoveFolder(const std::string& folder)
{
    ::nftw(
        folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}
} // namespace votefuzz
