// Small file helpers shared by the stream and file-system tests.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// An SQLite file's change counter (header bytes 24-27): one step per write
// transaction, each of which costs a disk sync.
inline uint32_t SQLiteChangeCounter(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 28)
        return 0;
    uint32_t counter = 0;
    for (size_t i = 24; i < 28; ++i)
        counter = (counter << 8) | static_cast<unsigned char>(bytes[i]);
    return counter;
}

// The permission bits of the path itself (a link is not followed); 0 when missing.
inline mode_t ModeOf(const std::string& path)
{
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Flips bits of one header field of the named entry of a zip archive, in its
// central header (the field at centralOffset) and its local header (at
// localOffset) alike, so the two still agree; false when no entry has that name.
inline bool XorZipEntryField(std::string* bytes, const std::string& entry, size_t centralOffset, size_t localOffset,
                             uint8_t mask)
{
    auto le = [bytes](size_t at, int width) {
        uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | static_cast<uint8_t>((*bytes)[at + i]);
        return value;
    };
    const std::string signature("PK\x01\x02", 4);
    for (size_t at = bytes->find(signature); at != std::string::npos; at = bytes->find(signature, at + 4))
    {
        if (at + 46 > bytes->size() || bytes->compare(at + 46, le(at + 28, 2), entry) != 0)
            continue;
        const size_t local = le(at + 42, 4);
        (*bytes)[at + centralOffset] = static_cast<char>((*bytes)[at + centralOffset] ^ mask);
        (*bytes)[local + localOffset] = static_cast<char>((*bytes)[local + localOffset] ^ mask);
        return true;
    }
    return false;
}

// Whether anything (a link too) has the path.
inline bool PathExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The names in a folder but "." and "..", sorted.
inline std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (struct dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::wstring Wide(const std::string& utf8)
{
    return YDKFromUTF8(utf8.c_str());
}

// A program's standard output and its exit status.
struct ToolResult
{
    int status = -1;
    std::string output;
};

inline ToolResult RunTool(const std::string& command)
{
    ToolResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Single quotes for the shell.
inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace yoreltest
