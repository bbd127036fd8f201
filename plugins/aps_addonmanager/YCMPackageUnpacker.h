// Unpacks a zip package into a staging tree the job made fresh. Every
// entry lands below the tree ("install/x" as x, any other "y" as y); an
// entry whose name or kind is unsafe, that cannot be read whole (CRC or
// size mismatch included) or written, or that passes a cap fails the
// whole package. Targets are opened without following links.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct YCMUnpackLimits
{
    uint64_t maxEntries = 10000;
    uint64_t maxBytes = 2ull * 1024 * 1024 * 1024;
    // Bytes the tree's file system can take; the package needs its size
    // plus 10 % of it.
    uint64_t freeBytes = UINT64_MAX;
};

// A relative name of plain "/"-separated segments: no absolute path,
// backslash, NUL or control character, no empty, "." or ".." segment. A
// directory entry may end with one "/".
bool YCMIsSafeEntryName(const std::string& name);
// Where an entry lands below the tree: without a leading "install/".
std::string YCMStagedName(const std::string& name);

// Free bytes for an unprivileged writer of the file system holding the path.
uint64_t YCMFreeBytes(const std::string& path);

// Entries it refuses are skipped unread and counted.
typedef std::function<bool(const std::string& name)> YCMEntryFilter;

// Unpacks the zip into `root` (an existing folder). `written` receives the
// staged names of the files, in order, each once. False with `error` set
// on the first failure, or when `cancel` becomes set.
bool YCMUnpackPackage(const std::string& zipPath, const std::string& root, const YCMUnpackLimits& limits,
                      std::vector<std::string>* written, std::string* error,
                      const std::atomic<bool>* cancel = nullptr, const YCMEntryFilter& accept = nullptr,
                      size_t* skipped = nullptr);

// Makes `path` a fresh, empty folder of mode 0755: whatever was there
// (a planted link included) is removed first, never followed.
bool YCMMakeFreshFolder(const std::string& path);
// Removes the tree without following links inside it.
void YCMRemoveTree(const std::string& path);
