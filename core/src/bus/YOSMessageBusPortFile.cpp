/*
 * Publishes and finds the bus host through one small file. The host side writes port and secret
 * under a write lock and keeps the descriptor in process-wide state until it is called again with
 * -1. The client side opens the file afresh for each read, checks its owner, and for the full
 * endpoint also asks whether the lock is held. The mutex serialises the writing function only;
 * readers share nothing with it but the path.
 */
#include "YOSMessageBusPortFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "YOSFileSystemImpl.h"
#include "YOSPrivateFolder.h"

namespace yosmessagebusportfile
{
std::mutex s_lock;
// Also the mark that a start was made: while it is not -1, another start is refused, even if the
// first one failed to lock or to write.
int s_nDescriptor = -1; // the host's open port file
bool s_bLocked = false; // this process holds its write lock

// The same range serves for asking and for locking. A length of 0 reaches to the end of the file
// however far it grows, and the open-file-description commands require the process id to be 0.
flock WholeFile(short type)
{
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;
    return lock;
}

// An open port file of this user, or -1.
int OpenForReading()
{
    const int fd = ::open(YOSGetMessageBusLockPath(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info = {};
    // Checked on the open descriptor and not on the path, so the file that is checked is the file
    // that is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads from the start of the file; the byte count, or -1.
ssize_t ReadStart(int fd, uint8_t* buffer, size_t size)
{
    // A file shorter than the buffer gives a smaller count, which the callers judge for
    // themselves.
    ssize_t count = 0;
    do
        count = ::pread(fd, buffer, size, 0);
    while (count < 0 && errno == EINTR);
    return count;
}

int32_t PortOf(const uint8_t* bytes)
{
    // Copied bytewise, since the buffer need not be aligned for an int32_t.
    int32_t port = 0;
    std::memcpy(&port, bytes, sizeof(port));
    return port;
}
} // namespace yosmessagebusportfile

const char* YOSGetMessageBusLockPath()
{
    static const std::string path = std::string(YOSGetUserDataFolder()) + "/msgbus-lock";
    return path.c_str();
}

int32_t YOSReadMessageBusPort()
{
    const int fd = yosmessagebusportfile::OpenForReading();
    if (fd < 0)
        return -1;
    uint8_t bytes[4];
    const ssize_t count = yosmessagebusportfile::ReadStart(fd, bytes, sizeof(bytes));
    if (count < 0)
        std::fputs("Unable to read message bus port\n", stderr);
    ::close(fd);
    // A file of 3 bytes gives -1 and not a half-filled number.
    return count == static_cast<ssize_t>(sizeof(bytes)) ? yosmessagebusportfile::PortOf(bytes) : -1;
}

bool YOSReadMessageBusEndpoint(YOSMessageBusEndpoint* endpoint)
{
    if (endpoint == nullptr)
        return false;
    *endpoint = YOSMessageBusEndpoint();
    const int fd = yosmessagebusportfile::OpenForReading();
    if (fd < 0)
        return false;
    // A file nobody holds is what a crashed host left behind.
    flock lock = yosmessagebusportfile::WholeFile(F_RDLCK);
    // The kernel overwrites the request with a lock that conflicts with it, or sets its type to
    // F_UNLCK. A read request conflicts only with a write lock, so F_WRLCK here means a host holds
    // the file.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
    uint8_t bytes[4 + sizeof(endpoint->secret)];
    const ssize_t count = held ? yosmessagebusportfile::ReadStart(fd, bytes, sizeof(bytes)) : -1;
    ::close(fd);
    // The cast keeps the comparison signed, so the -1 of an unheld file or a failed read counts as
    // too short. A file of 36 bytes gives a secret of 32; one of 19 is refused.
    if (count < static_cast<ssize_t>(4 + YOS_MSGBUS_MIN_SECRET_SIZE))
        return false;
    endpoint->port = yosmessagebusportfile::PortOf(bytes);
    endpoint->secretSize = static_cast<size_t>(count) - 4;
    std::memcpy(endpoint->secret, bytes + 4, endpoint->secretSize);
    return true;
}

bool YOSWriteMessageBusPort(int32_t port, const uint8_t* secret, size_t secretSize)
{
    std::lock_guard<std::mutex> guard(yosmessagebusportfile::s_lock);
    int& fd = yosmessagebusportfile::s_nDescriptor;
    if (port == -1)
    {
        if (fd >= 0)
        {
            // Removed while still locked, so that no client takes the file
            // for a live one; another host's file is left alone.
            if (yosmessagebusportfile::s_bLocked)
                ::unlink(YOSGetMessageBusLockPath());
            ::close(fd);
            fd = -1;
            yosmessagebusportfile::s_bLocked = false;
        }
        return true;
    }
    if (fd >= 0 || secretSize > 64)
        return false;
    // No port file in a per-user folder that is a link or another user's.
    if (!YOSPreparePrivateFolder(YOSGetUserDataFolder()))
        return false;
    // Opened without O_TRUNC: truncating here would wipe a running host's port and secret before
    // the lock is even tried.
    fd = ::open(YOSGetMessageBusLockPath(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // An existing file keeps its old mode through open.
    ::fchmod(fd, 0600);
    flock lock = yosmessagebusportfile::WholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
        return false;
    yosmessagebusportfile::s_bLocked = true;
    uint8_t bytes[4 + 64];
    std::memcpy(bytes, &port, sizeof(port));
    if (secretSize != 0)
        std::memcpy(bytes + 4, secret, secretSize);
    const size_t size = 4 + secretSize;
    // Cut to size after the write, because readers take the secret's length from the file's
    // length: 68 old bytes under 36 new ones would otherwise give a secret of 64.
    if (::pwrite(fd, bytes, size, 0) != static_cast<ssize_t>(size) || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
    {
        std::fputs("Error writing read message bus port\n", stderr);
        return false;
    }
    return true;
}

bool YOSMessageBusRandom(uint8_t* buffer, size_t size)
{
    // The kernel may hand out fewer bytes than asked for, so the loop goes on behind those already
    // filled. After a false the buffer may be partly filled.
    size_t filled = 0;
    while (filled < size)
    {
        const ssize_t count = ::getrandom(buffer + filled, size - filled, 0);
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<size_t>(count);
    }
    return true;
}
