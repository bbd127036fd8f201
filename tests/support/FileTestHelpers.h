// Small file helpers shared by the stream and file-system tests.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "YDKPlatform.h"

namespace yoreltest
{
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The permission bits of the path itself (a link is not followed); 0 when missing.
inline mode_t ModeOf(const std::string& path)
{
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

inline std::wstring Wide(const std::string& utf8)
{
    return YDKFromUTF8(utf8.c_str());
}
} // namespace yoreltest
