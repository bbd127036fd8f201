// What lies below a folder, for the checks that a load writes nowhere else.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace iwbtest
{
// The paths below the folder relative to it, with `prefix` before each:
// files and links (not followed), and folders too when asked.
inline void ListTree(const std::string& folder, const std::string& prefix, std::vector<std::string>* out,
                     bool withFolders = true)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (struct dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        const bool isFolder = ::lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (!isFolder || withFolders)
            out->push_back(prefix + name);
        if (isFolder)
            ListTree(folder + "/" + name, prefix + name + "/", out, withFolders);
    }
    ::closedir(dir);
}
} // namespace iwbtest
