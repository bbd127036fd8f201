// Lesson files as the tests take them apart and put them together again
// through the core's zip stream.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FileTestHelpers.h"
#include "ZipTestHelpers.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOSIO.h"

namespace inktest
{
using Entries = std::vector<std::pair<std::string, std::string>>;

// Every entry of an archive, in its order, through the core's zip stream.
inline Entries ReadEntries(const std::string& path)
{
    return yoreltest::ReadZipEntries(path);
}

// The entries deflated; the one named `padded` (if any) goes on with
// `zeros` zero bytes, written in pieces.
inline bool WriteEntries(const std::string& path, const Entries& entries, const std::string& padded = std::string(),
                         uint64_t zeros = 0)
{
    YDKPtr<YOSZipFileIO> zip;
    g_oIOFactory->CreateZipFileIO(&zip);
    if (!zip->Open(YDKFromUTF8(path.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    bool ok = true;
    const std::string piece(1 << 20, '\0');
    for (const auto& entry : entries)
    {
        uint32_t written = 0;
        ok = zip->OpenEntry(YDKFromUTF8(entry.first.c_str()).c_str()) &&
             (entry.second.empty() || zip->Write(entry.second.data(), 1, uint32_t(entry.second.size()), &written)) &&
             ok;
        for (uint64_t left = entry.first == padded ? zeros : 0; ok && left > 0;)
        {
            const uint32_t size = uint32_t(std::min<uint64_t>(left, piece.size()));
            ok = zip->Write(piece.data(), 1, size, &written) != 0;
            left -= size;
        }
        ok = zip->CloseEntry() && ok;
    }
    return zip->Close() && ok;
}

inline std::string* Find(Entries& entries, const std::string& name)
{
    for (auto& entry : entries)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

inline void ReplaceText(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

// A new folder below HOME (the runner's temporary one).
inline std::string NewFolder(const char* name)
{
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home != nullptr ? home : "/tmp") + "/" + name + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return ::mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

// Names of the folder's entries that end in ".tmp".
inline std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    if (DIR* listing = ::opendir(folder.c_str()))
    {
        while (struct dirent* entry = ::readdir(listing))
        {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
                found.push_back(name);
        }
        ::closedir(listing);
    }
    return found;
}
} // namespace inktest
