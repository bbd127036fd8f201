/*
 * Keeps the outcome of a module choice as line-based text and answers whether that outcome still
 * holds. PathOf hashes folder, extension and wanted ids into a file name; Read loads that file
 * through ReadWhole and Parse, and Write goes through Format and WriteWhole. Since the name is
 * only a hash, a record found there still has to pass SameKey against the current folder and fresh
 * stamps before its chosen indices mean anything. Format answers an empty string for what it
 * cannot write, and Parse refuses what Format would have spelled differently. The functions share
 * no state.
 */
#include "YOSModuleChoice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace yosmodulechoice
{
namespace
{
// Parse compares this line whole, so changing it makes every record already on disk unreadable. A
// new layout needs a new header for that reason.
constexpr char kHeader[] = "yorel module choice 1";
// Far above any installation; a record beyond them is no record.
constexpr size_t kMaxBytes = 1 << 20;
constexpr size_t kMaxEntries = 4096;

bool HasBreak(const std::string& text)
{
    // The explicit length 3 keeps the NUL in the set; built from the bare literal, the string
    // would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

const char kHex[] = "0123456789ABCDEF";

std::string IdHex(const YOSIID& id)
{
    // Bytes go out in memory order, and ReadId puts them back the same way. The digits are
    // therefore a plain dump; a byte 0x3F becomes "3F".
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&id);
    std::string hex;
    for (size_t i = 0; i < sizeof(YOSIID); ++i)
    {
        hex.push_back(kHex[bytes[i] >> 4]);
        hex.push_back(kHex[bytes[i] & 15]);
    }
    return hex;
}

int HexValue(char c)
{
    // strchr also finds the terminating NUL, so c must be tested as well. Lower-case digits are
    // not found and give -1, as IdHex never writes them.
    const char* at = std::strchr(kHex, c);
    return c != 0 && at != nullptr ? static_cast<int>(at - kHex) : -1;
}

bool ReadId(const std::string& hex, YOSIID* out)
{
    if (hex.size() != 2 * sizeof(YOSIID))
        return false;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    for (size_t i = 0; i < sizeof(YOSIID); ++i)
    {
        const int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "3F" gives 3 * 16 + 15 = 63. When a later digit is bad, the bytes before it are already
        // written, so out is only usable after true.
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// Reads one number and the blank after it from the front of the text.
// Only the form Format writes counts: no sign but a minus, no leading zero.
template <class T> bool ReadNumber(const char* at, const char* end, T* out)
{
    // The number must fill the whole range, and printing it again must give the same text: "007"
    // reads as 7, prints as "7" and is refused. A value too large for T fails through ec.
    const std::from_chars_result read = std::from_chars(at, end, *out);
    return read.ec == std::errc() && read.ptr == end && std::to_string(*out) == std::string(at, end);
}

// Reads one number and the blank after it from the front of the text.
template <class T> bool TakeNumber(const char*& at, const char* end, T* out)
{
    // The position moves past the blank only on success. A number that runs to the end of the text
    // fails, because a further field has to follow.
    const char* blank = std::find(at, end, ' ');
    if (blank == end || !ReadNumber(at, blank, out))
        return false;
    at = blank + 1;
    return true;
}

bool ParseFile(const std::string& rest, FileStamp* out)
{
    const char* at = rest.data();
    const char* end = at + rest.size();
    // The name comes last and is taken as it stands, so it may hold blanks: "1 2 3 4 5 my mod.so"
    // gives the name "my mod.so". An empty name is refused here as in Format.
    if (!TakeNumber(at, end, &out->device) || !TakeNumber(at, end, &out->inode) || !TakeNumber(at, end, &out->size) ||
        !TakeNumber(at, end, &out->modified) || !TakeNumber(at, end, &out->changed) || at == end)
        return false;
    out->name.assign(at, end);
    return true;
}

// The text after "word " when the line starts so.
bool After(const std::string& line, const char* word, std::string* rest)
{
    const size_t length = std::strlen(word);
    // An empty value is valid as long as the blank is there: "folder " gives an empty rest,
    // "folder" alone fails.
    if (line.size() <= length || line.compare(0, length, word) != 0 || line[length] != ' ')
        return false;
    *rest = line.substr(length + 1);
    return true;
}

uint64_t Fnv(const std::string& text, uint64_t hash)
{
    // FNV-1a, wrapping at 64 bits. The unsigned char matters: a signed one would extend bytes
    // above 127 and change the hash, and with it the names of existing files.
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}
} // namespace

bool Stamp(const std::string& path, FileStamp* out)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // The name is left untouched; a caller that wants it in the record sets it itself.
    out->device = static_cast<uint64_t>(info.st_dev);
    out->inode = static_cast<uint64_t>(info.st_ino);
    out->size = static_cast<uint64_t>(info.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    out->modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    out->changed = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return true;
}

bool SameFile(const FileStamp& a, const FileStamp& b)
{
    // The change time also catches a file rewritten in place whose modification time was set back
    // afterwards.
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
           a.changed == b.changed;
}

bool SameKey(const Record& a, const Record& b)
{
    // The sizes are compared first because the loops below index both records by the length of a.
    // Order counts: the same ids in another order are another key. The chosen indices are not part
    // of it.
    if (a.folder != b.folder || a.extension != b.extension || a.wanted.size() != b.wanted.size() ||
        a.files.size() != b.files.size())
        return false;
    for (size_t i = 0; i < a.wanted.size(); ++i)
        if (std::memcmp(&a.wanted[i], &b.wanted[i], sizeof(YOSIID)) != 0)
            return false;
    for (size_t i = 0; i < a.files.size(); ++i)
    {
        if (a.files[i].name != b.files[i].name || !SameFile(a.files[i], b.files[i]))
            return false;
    }
    return true;
}

std::string Format(const Record& record)
{
    // A line break inside a value would shift every line after it. An empty result can only mean
    // refusal, as a written record has at least its header and "end".
    if (HasBreak(record.folder) || HasBreak(record.extension))
        return std::string();
    std::string text = std::string(kHeader) + "\nfolder " + record.folder + "\nextension " + record.extension + "\n";
    for (const YOSIID& id : record.wanted)
        text += "want " + IdHex(id) + "\n";
    for (const FileStamp& file : record.files)
    {
        if (file.name.empty() || HasBreak(file.name))
            return std::string();
        text += "file " + std::to_string(file.device) + " " + std::to_string(file.inode) + " " +
                std::to_string(file.size) + " " + std::to_string(file.modified) + " " +
                std::to_string(file.changed) + " " + file.name + "\n";
    }
    for (size_t index : record.chosen)
    {
        // Parse refuses an index outside the files, so such a record is not written.
        if (index >= record.files.size())
            return std::string();
        text += "chosen " + std::to_string(index) + "\n";
    }
    return text + "end\n";
}

// The result is cleared first, but a failure midway leaves what was read so far; use it only after
// true.
bool Parse(const std::string& text, Record* out)
{
    *out = Record();
    if (text.size() > kMaxBytes)
        return false;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return false; // cut short
        lines.push_back(text.substr(start, end - start));
        // A CR or NUL in a folder, extension or name is one Format refuses.
        if (HasBreak(lines.back()))
            return false;
        start = end + 1;
    }
    // Header, folder, extension and "end" make the smallest record, hence four lines. Testing the
    // count first keeps lines[1] and lines[2] in range.
    if (lines.size() < 4 || lines.front() != kHeader || lines.back() != "end" ||
        !After(lines[1], "folder", &out->folder) || !After(lines[2], "extension", &out->extension))
        return false;
    // Wanted ids, then files, then chosen indices, each group in its place.
    int group = 0;
    std::string rest;
    for (size_t i = 3; i + 1 < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        // The group only grows. A "want" after a "file", or a "file" after a "chosen", matches
        // none of the branches and reaches the final return false.
        if (group == 0 && After(line, "want", &rest))
        {
            YOSIID id;
            if (!ReadId(rest, &id) || out->wanted.size() >= kMaxEntries)
                return false;
            out->wanted.push_back(id);
            continue;
        }
        if (group <= 1 && After(line, "file", &rest))
        {
            group = 1;
            FileStamp file;
            if (!ParseFile(rest, &file) || out->files.size() >= kMaxEntries)
                return false;
            out->files.push_back(file);
            continue;
        }
        if (After(line, "chosen", &rest))
        {
            group = 2;
            size_t index = 0;
            // All files stand before the first chosen line, so the index is checked against the
            // full list. A repeated index is refused, since it would name one file twice.
            if (!ReadNumber(rest.data(), rest.data() + rest.size(), &index) || index >= out->files.size() ||
                std::find(out->chosen.begin(), out->chosen.end(), index) != out->chosen.end())
                return false;
            out->chosen.push_back(index);
            continue;
        }
        return false;
    }
    return true;
}

std::string HashedFilePath(const std::string& userFolder, const char* stem, const std::string& key,
                           const char* extension)
{
    // "modules-", 16 digits and ".choice" take 31 characters. A stem and extension too long for
    // the buffer would be cut, not overrun it.
    char name[64];
    std::snprintf(name, sizeof(name), "%s-%016llx.%s", stem,
                  static_cast<unsigned long long>(Fnv(key, 0xCBF29CE484222325ull)), extension);
    return userFolder + (userFolder.empty() || userFolder.back() == '/' ? "" : "/") + name;
}

std::string PathOf(const std::string& userFolder, const Record& key)
{
    // The newlines keep folder "ab" with extension "c" apart from "a" with "bc". The files stay
    // out of the name, so a changed folder replaces its old record instead of adding another.
    std::string hashed = key.folder + "\n" + key.extension + "\n";
    for (const YOSIID& id : key.wanted)
        hashed += IdHex(id);
    return HashedFilePath(userFolder, "modules", hashed, "choice");
}

bool ReadWhole(const std::string& path, size_t maxBytes, std::string* out)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    std::string text;
    char buffer[8192];
    ssize_t got = 0;
    // Reading stops once the limit is passed, so at most one buffer beyond maxBytes is held,
    // however large the file is.
    while (text.size() <= maxBytes && (got = ::read(file, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(got));
    ::close(file);
    // A read error is told from the end of the file by got below zero. In both failures out keeps
    // its former value.
    if (got < 0 || text.size() > maxBytes)
        return false;
    out->swap(text);
    return true;
}

bool Read(const std::string& path, Record* out)
{
    std::string text;
    return ReadWhole(path, kMaxBytes, &text) && Parse(text, out);
}

bool WriteWhole(const std::string& path, const std::string& text, unsigned mode)
{
    // The process id keeps two processes from writing into the same temporary file. It lies in the
    // target's own folder because rename cannot cross file systems.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (file < 0)
        return false;
    size_t written = 0;
    while (written < text.size())
    {
        // A write may take only part of the text, so the next one continues from what was
        // accepted.
        const ssize_t put = ::write(file, text.data() + written, text.size() - written);
        if (put <= 0)
            break;
        written += static_cast<size_t>(put);
    }
    // close comes first in the condition so that it runs even after a short write; an error it
    // reports also counts as failure.
    const bool complete = ::close(file) == 0 && written == text.size();
    if (!complete || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool Write(const std::string& path, const Record& record)
{
    const std::string text = Format(record);
    // When Format refuses the record, the file already at the path stays as it is.
    return !text.empty() && WriteWhole(path, text, 0644);
}
} // namespace yosmodulechoice
