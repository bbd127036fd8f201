// The record of a module choice: which files of a module folder the loader
// kept for a list of wanted ids, and the identity of every file it looked at.
// A later choice over the same folder and ids opens only the recorded files
// while every file is still the one recorded (device, inode, size, change
// and modification times), instead of opening every module to ask it.
// Records are text files in the user folder, one per folder and id list,
// replaced whole (written beside and renamed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YOSTypes.h"

namespace yosmodulechoice
{
struct FileStamp
{
    std::string name;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modified = 0; // nanoseconds
    int64_t changed = 0;  // nanoseconds
};

struct Record
{
    std::string folder; // UTF-8, as the loader was given it
    std::string extension;
    std::vector<YOSIID> wanted;
    std::vector<FileStamp> files; // in the order the folder listed them
    std::vector<size_t> chosen;   // indices into files, in the order of the choice
};

// The identity of the file the path names (links followed); false when it
// cannot be read.
bool Stamp(const std::string& path, FileStamp* out);
// The same file, unchanged: all but the names equal.
bool SameFile(const FileStamp& a, const FileStamp& b);

// Folder, extension, wanted ids and files all equal.
bool SameKey(const Record& a, const Record& b);

std::string Format(const Record& record);
// False for anything that is not a record Format could have written.
bool Parse(const std::string& text, Record* out);

// The record's file in the user folder: named after its folder, extension
// and wanted ids.
std::string PathOf(const std::string& userFolder, const Record& key);

bool Read(const std::string& path, Record* out);
// The whole file; false when it cannot be read or holds more than maxBytes.
bool ReadWhole(const std::string& path, size_t maxBytes, std::string* out);
// A file of the user folder named "STEM-<16 hex digits of the key's hash>.EXTENSION".
std::string HashedFilePath(const std::string& userFolder, const char* stem, const std::string& key,
                           const char* extension);
// Writes the text beside the file and renames it over, so that a reader
// never sees half of it; false when that fails (nothing is left behind).
bool WriteWhole(const std::string& path, const std::string& text, unsigned mode);
bool Write(const std::string& path, const Record& record);
} // namespace yosmodulechoice
