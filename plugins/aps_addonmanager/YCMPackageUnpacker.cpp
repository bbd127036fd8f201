/*
 * Unpacks a zip package into a staging folder in two passes. ListEntries first reads the whole
 * directory and checks names, kinds and declared sizes; YCMUnpackPackage then returns to each
 * listed entry by its saved position and writes it, counting the real bytes again. Folders and
 * files are opened relative to a descriptor of the staging root, one segment at a time and without
 * following links. A failure in the second pass leaves what was already written, so the caller has
 * to remove the tree.
 */
#include "YCMPackageUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace
{
constexpr size_t kMaxNameBytes = 4096;
constexpr size_t kBlock = 64 * 1024;
const std::string kInstallPrefix = "install/";

// Owns one file descriptor and closes it on Reset or destruction; -1 means none. Copying is
// deleted, as two owners would close the same number twice.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void Reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }
    // Hands the descriptor to the caller, who must close it; the destructor then does nothing.
    int Take()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

struct ZipCloser
{
    void operator()(void* zip) const { unzClose(zip); }
};

struct EntryInfo
{
    std::string name;
    uint64_t size = 0;
    unz64_file_pos position = {};
};

// Opens the folder `name` below `parent`, creating it (0755) when missing;
// a link there is refused.
int OpenFolder(int parent, const std::string& name)
{
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Only a missing folder is created; a link or plain file in its place gives another errno and
    // stays a failure. The second open refuses links too, in case the new folder was replaced
    // meanwhile.
    if (fd < 0 && errno == ENOENT && ::mkdirat(parent, name.c_str(), 0755) == 0)
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

std::vector<std::string> Segments(const std::string& name)
{
    std::vector<std::string> segments;
    size_t start = 0;
    // Empty segments are dropped: "a/b/" gives "a" and "b", and an empty name gives no segments.
    while (start <= name.size())
    {
        const size_t slash = name.find('/', start);
        const size_t end = slash == std::string::npos ? name.size() : slash;
        if (end > start)
            segments.push_back(name.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return segments;
}

// Returns false so that a caller can set the text and leave in one statement; `error` may be null.
bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    // write may take fewer bytes than asked, so the rest is tried again. A result of 0 counts as
    // failure, which keeps the loop from running forever.
    while (size > 0)
    {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Reads the central directory, refusing the package before anything is
// written when an entry is unsafe or a cap is passed by what it declares.
bool ListEntries(void* zip, const YCMUnpackLimits& limits, const YCMEntryFilter& accept,
                 std::vector<EntryInfo>* entries, size_t* skipped, std::string* error)
{
    unz_global_info64 global = {};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return Fail(error, "unreadable directory");
    if (global.number_entry > limits.maxEntries)
        return Fail(error, "too many entries");
    uint64_t total = 0;
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(zip))
    {
        if (status != UNZ_OK)
            return Fail(error, "unreadable directory");
        if (entries->size() >= limits.maxEntries)
            return Fail(error, "too many entries");
        unz_file_info64 info = {};
        char name[kMaxNameBytes + 1] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename > kMaxNameBytes)
            return Fail(error, "unreadable entry name");
        // Built with the recorded length, so a NUL inside the name stays in the string and is
        // refused as a control character instead of cutting the name short.
        const std::string entryName(name, info.size_filename);
        // Refused entries skip the checks below and add nothing to the total, as they are not
        // unpacked.
        if (accept && !accept(entryName))
        {
            if (skipped != nullptr)
                ++*skipped;
            continue;
        }
        if (!YCMIsSafeEntryName(entryName))
            return Fail(error, "unsafe entry name");
        // The upper 16 bits hold the Unix mode: 0xA1FF0000 gives 0xA1FF, whose type bits 0xA000
        // mark a symbolic link.
        const uint32_t unixMode = static_cast<uint32_t>(info.external_fa >> 16);
        if ((unixMode & S_IFMT) == S_IFLNK)
            return Fail(error, "link entry " + entryName);
        if ((info.flag & 1) != 0)
            return Fail(error, "encrypted entry " + entryName);
        total += info.uncompressed_size;
        // The entry's own size is tested too, because a huge declared value could wrap the sum
        // round to a small one.
        if (info.uncompressed_size > limits.maxBytes || total > limits.maxBytes)
            return Fail(error, "package too large");
        // A total of 1000 bytes needs 1100 free; with 1099 the package is refused.
        if (total + total / 10 > limits.freeBytes)
            return Fail(error, "not enough free space");
        EntryInfo listed{entryName, info.uncompressed_size, {}};
        if (unzGetFilePos64(zip, &listed.position) != UNZ_OK)
            return Fail(error, "unreadable directory");
        entries->push_back(listed);
    }
    return true;
}
} // namespace

bool YCMIsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameBytes || name[0] == '/')
        return false;
    // Read as unsigned, so bytes from 0x80 up, as in UTF-8 names, are not taken for negative
    // values below 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    // One trailing "/" marks a folder entry.
    const std::string body = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
    if (body.empty())
        return false;
    size_t start = 0;
    // "install/a/" passes as "install" and "a"; "a//b" fails at the empty middle segment and
    // "a/../b" at "..".
    for (;;)
    {
        const size_t slash = body.find('/', start);
        const std::string segment = body.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

std::string YCMStagedName(const std::string& name)
{
    // "install/bin/x" becomes "bin/x" and "install/" becomes empty, while "installer/x" stays as
    // it is.
    if (name.compare(0, kInstallPrefix.size(), kInstallPrefix) == 0)
        return name.substr(kInstallPrefix.size());
    return name;
}

uint64_t YCMFreeBytes(const std::string& path)
{
    struct statvfs info = {};
    // A failed query counts as no space, so using it as freeBytes refuses a package that declares
    // any data.
    if (::statvfs(path.c_str(), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

bool YCMUnpackPackage(const std::string& zipPath, const std::string& root, const YCMUnpackLimits& limits,
                      std::vector<std::string>* written, std::string* error, const std::atomic<bool>* cancel,
                      const YCMEntryFilter& accept, size_t* skipped)
{
    std::unique_ptr<void, ZipCloser> zip(unzOpen64(zipPath.c_str()));
    if (zip == nullptr)
        return Fail(error, "not a zip archive");
    std::vector<EntryInfo> entries;
    if (!ListEntries(zip.get(), limits, accept, &entries, skipped, error))
        return false;
    Fd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (rootFd.Get() < 0)
        return Fail(error, "staging folder unusable");
    std::vector<char> buffer(kBlock);
    uint64_t total = 0;
    for (EntryInfo& entry : entries)
    {
        if (unzGoToFilePos64(zip.get(), &entry.position) != UNZ_OK)
            return Fail(error, "unreadable directory");
        // Read once per entry, so a cancel during a large file takes effect after that file.
        if (cancel != nullptr && cancel->load())
            return Fail(error, "cancelled");
        const std::string staged = YCMStagedName(entry.name);
        std::vector<std::string> segments = Segments(staged);
        // Taken from the entry's own name, because the staged name can be empty and back() needs a
        // character.
        const bool folderEntry = entry.name.back() == '/';
        // "install/" itself is the tree's root.
        if (segments.empty())
            continue;
        // For "install/bin/tool" the folders are "bin" and the leaf is "tool"; for a folder entry
        // every segment is a folder to make.
        const std::string leaf = folderEntry ? std::string() : segments.back();
        if (!folderEntry)
            segments.pop_back();
        // A duplicate, so that walking down can close it and leave rootFd open for the next entry.
        Fd folder(::dup(rootFd.Get()));
        for (const std::string& segment : segments)
        {
            // OpenFolder runs before Reset closes the old descriptor, so the parent is still open
            // while its child is opened.
            folder.Reset(OpenFolder(folder.Get(), segment));
            if (folder.Get() < 0)
                return Fail(error, "cannot make the folder of " + entry.name);
        }
        if (!folderEntry)
        {
            Fd target(::openat(folder.Get(), leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (target.Get() < 0)
                return Fail(error, "cannot open " + entry.name);
            if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
                return Fail(error, "cannot read " + entry.name);
            uint64_t size = 0;
            for (;;)
            {
                const int read = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
                if (read < 0)
                {
                    unzCloseCurrentFile(zip.get());
                    return Fail(error, "cannot read " + entry.name);
                }
                if (read == 0)
                    break;
                size += static_cast<uint64_t>(read);
                total += static_cast<uint64_t>(read);
                // The declared size may be wrong, so the real bytes are held to it: with 100000
                // declared, a second full block of 65536 makes 131072 and stops the unpacking
                // before it is written.
                if (size > entry.size || total > limits.maxBytes)
                {
                    unzCloseCurrentFile(zip.get());
                    return Fail(error, "package too large");
                }
                if (!WriteAll(target.Get(), buffer.data(), static_cast<size_t>(read)))
                {
                    unzCloseCurrentFile(zip.get());
                    return Fail(error, "cannot write " + entry.name);
                }
            }
            // The CRC is checked when the entry was read to its end.
            if (unzCloseCurrentFile(zip.get()) != UNZ_OK || size != entry.size)
                return Fail(error, "damaged entry " + entry.name);
            // Closed by hand because a write error can show up only at close; the destructor would
            // lose it.
            if (::close(target.Take()) != 0)
                return Fail(error, "cannot write " + entry.name);
            if (written != nullptr)
            {
                // "install/x" and "x" both land at "x". The later entry overwrites the file, and
                // its name moves to the end of the list instead of appearing twice.
                written->erase(std::remove(written->begin(), written->end(), staged), written->end());
                written->push_back(staged);
            }
        }
    }
    return true;
}

bool YCMMakeFreshFolder(const std::string& path)
{
    YCMRemoveTree(path);
    // Removal errors are not reported, but mkdir fails if anything is still at the path, so an old
    // folder is not reused.
    if (::mkdir(path.c_str(), 0755) != 0)
        return false;
    // The umask must not narrow it; whatever replaced it meanwhile is refused.
    Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Under a umask of 077 mkdir gives 0700; fchmod sets 0755 on the folder that was opened, not
    // on whatever the path names by then.
    return folder.Get() >= 0 && ::fchmod(folder.Get(), 0755) == 0;
}

void YCMRemoveTree(const std::string& path)
{
    // remove_all takes links away without following them.
    std::error_code ignored;
    // With the error_code argument a failed removal does not throw, and a missing path is no
    // error; the caller gets no result.
    std::filesystem::remove_all(path, ignored);
}
