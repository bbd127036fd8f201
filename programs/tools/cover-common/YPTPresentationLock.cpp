#include "YPTPresentationLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

namespace
{
const char kLockName[] = "/24C8E150-C863-479b-8B3E-E3AB77357114";
// Every user opens the same file, so it stays readable and writable by all.
const mode_t kLockMode = 0666;

// Opens the path without following a link: made fresh when missing (then
// `created`), else the existing file. -1 on failure.
int OpenLockFile(const std::string& path, bool* created)
{
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    // Between the two opens another process may make or remove the file.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, kLockMode);
        if (fd >= 0)
        {
            *created = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = ::open(path.c_str(), flags);
        if (fd >= 0)
        {
            *created = false;
            return fd;
        }
        if (errno != ENOENT)
            return -1;
    }
    return -1;
}
} // namespace

YPTPresentationLock::~YPTPresentationLock()
{
    Release();
}

std::string YPTPresentationLock::Path()
{
    return std::string(g_get_tmp_dir()) + kLockName;
}

bool YPTPresentationLock::Acquire()
{
    if (IsHeld())
        return true;
    m_path = Path();
    bool created = false;
    const int fd = OpenLockFile(m_path, &created);
    if (fd < 0)
        return false;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::lockf(fd, F_TLOCK, 0) != 0)
    {
        ::close(fd);
        return false;
    }
    // A holder that ended in order removed the file after we opened it: the
    // lock on that orphan would exclude nobody, so the path must still name it.
    struct stat now = {};
    if (::lstat(m_path.c_str(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
    {
        ::close(fd);
        return false;
    }
    // The umask may have taken bits away; only the maker sets them.
    if (created)
        (void)::fchmod(fd, kLockMode);
    m_fd = fd;
    m_created = created;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    return true;
}

void YPTPresentationLock::Release()
{
    if (!IsHeld())
        return;
    struct stat info = {};
    if (m_created && ::lstat(m_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == m_device &&
        info.st_ino == m_inode)
        ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_created = false;
}
