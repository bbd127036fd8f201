#include "YOSPrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "YDKPlatform.h"
#include "YOSFileSystemImpl.h"

namespace
{
bool Refused(std::string* why, const char* reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}
} // namespace

bool YOSPreparePrivateFolder(const char* folder, std::string* why)
{
    if (folder == nullptr || *folder == 0)
        return Refused(why, "there is no home folder");
    if (::mkdir(folder, 0700) != 0 && errno != EEXIST)
        return Refused(why, std::strerror(errno));
    struct stat info = {};
    if (::lstat(folder, &info) != 0)
        return Refused(why, std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        return Refused(why, "it is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return Refused(why, "it is not a folder");
    // Judged and changed through one descriptor, so that a folder swapped
    // for a link in between is not followed.
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Refused(why, std::strerror(errno));
    bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (ok && info.st_uid != ::geteuid())
    {
        ::close(fd);
        return Refused(why, "it belongs to another user");
    }
    if (ok && (info.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    const int error = errno;
    ::close(fd);
    return ok ? true : Refused(why, std::strerror(error));
}

std::string YOSGetSingleInstancePipePath(const wchar_t* applicationId)
{
    return std::string(YOSGetUserDataFolder()) + "/" + YDKToUTF8(applicationId != nullptr ? applicationId : L"");
}

bool YOSIsFileWriteLocked(const char* path)
{
    // Opening a pipe for reading without waiting neither blocks nor
    // disturbs its writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
