/*
 * Builds the absolute paths of the content folders below the global folder and judges each entry
 * by its own type, owner and mode. The walk goes from the top down: a level is made and checked
 * before the next one is touched. The database functions are independent of that walk; they keep
 * no state, and each asks the file system anew.
 */
#include "YICContentFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "YDKGlobals.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"

namespace
{
bool IsTrustedOwner(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

bool IsSafeFolder(const std::string& path)
{
    // lstat describes a link itself, so a symbolic link fails S_ISDIR even when it points to a
    // proper folder.
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && IsTrustedOwner(info.st_uid) &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folder when it is missing; an existing entry is left for the
// check to judge.
bool MakeFolder(const std::string& path)
{
    // The umask cuts the mode given to mkdir: under 077 the folder would come out as 0700 and shut
    // other users out, so chmod sets the full 0755.
    if (::mkdir(path.c_str(), 0755) == 0)
        return ::chmod(path.c_str(), 0755) == 0;
    return errno == EEXIST;
}

bool GlobalFolder(std::string& path)
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> current;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_GLOBAL) || !files->GetCurrentDirectory(&current) || current.IsNull())
        return false;
    // The folder as one clean absolute text: the installation folder may be
    // given with a closing "/".
    const std::string raw = YDKUTF8Buffer(current->GetBuffer()).GetBuffer();
    path.clear();
    // "/opt//yorel/" leaves this loop as "/opt/yorel/"; the next loop cuts the closing slash but
    // keeps a lone "/".
    for (char c : raw)
        if (c != '/' || path.empty() || path.back() != '/')
            path += c;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return !path.empty() && path.front() == '/';
}

YDKString Wide(const std::string& path)
{
    return YDKString(path.c_str());
}
} // namespace

bool YICFindContentFolders(bool createChain, YICContentFolders& folders)
{
    folders = YICContentFolders();
    std::string path;
    if (!GlobalFolder(path))
        return false;
    for (const char* name : {"yorel", "content", "assets"})
    {
        path += "/";
        path += name;
        // The result is dropped on purpose of the lstat below, which decides whether the folder is
        // there.
        if (createChain || std::string(name) == "assets")
            MakeFolder(path);
        struct stat info = {};
        if (::lstat(path.c_str(), &info) != 0)
            return false;
        if (!IsSafeFolder(path))
        {
            folders.unsafe = Wide(path);
            return false;
        }
        if (std::string(name) == "content")
            folders.content = Wide(path);
    }
    folders.assets = Wide(path);
    return true;
}

bool YICIsSafeDatabaseFile(const YDKString& path)
{
    struct stat info = {};
    if (::lstat(YDKUTF8Buffer(path).GetBuffer(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && IsTrustedOwner(info.st_uid);
}

bool YICCanWriteDatabase(const YDKString& path)
{
    std::string file = YDKUTF8Buffer(path).GetBuffer();
    if (::access(file.c_str(), F_OK) == 0)
        return ::access(file.c_str(), W_OK) == 0;
    const size_t slash = file.rfind('/');
    // "db" gives ".", "/db" gives "/" and "/a/db" gives "/a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    return ::access(folder.c_str(), W_OK) == 0;
}

bool YICCreateDatabaseFile(const YDKString& path)
{
    const std::string file = YDKUTF8Buffer(path).GetBuffer();
    // O_EXCL turns an existing entry into EEXIST, which counts as success and leaves its content
    // and mode alone.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST;
    const bool made = ::fchmod(fd, 0644) == 0;
    ::close(fd);
    return made;
}
