/*
 * Turns stream calls into buffered C file calls on one descriptor. Open maps the mode bits to
 * open(2) flags and a matching stdio mode, and the descriptor it gets becomes the FILE that the
 * reads, writes and seeks share. A marker of the last access lets a read follow a write, and seeks
 * reset it. Failures are reported as 0 with a code kept for GetLastError. Close ends the session
 * and, after a write mode, runs the execute-bit step on the path that Open stored.
 */
#include "YOSFileIOImpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "YDKPlatform.h"
#include "YOSFileSystemImpl.h"
#include "YOSIOCommon.h"
#include "YOSValueObjects.h"

namespace
{
// Longest UTF-8 path a stream opens.
constexpr size_t kFileMaxPath = 4095;

// The permission bits of the folder that will hold `path`.
mode_t FileFolderMode(const std::string& path)
{
    // The folder is the text before the last slash: "logs/a.txt" gives "logs", "/a.txt" gives "/"
    // and a bare "a.txt" gives ".".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat info = {};
    if (::stat(folder.c_str(), &info) != 0)
        return 0755;
    // Masks off the file-type bits that st_mode also carries, leaving permissions only.
    return info.st_mode & 07777;
}
} // namespace

int YOSOpenFileForStream(const std::string& path, int flags)
{
    // Close-on-exec keeps the descriptor out of programs this process starts, such as the one
    // YOSMarkExecutableIfReported runs.
    flags |= O_CLOEXEC;
    if ((flags & O_CREAT) == 0)
        return ::open(path.c_str(), flags);
    // Create exclusively first, so the bits are set only on a file this call made.
    const mode_t mode = FileFolderMode(path) & 0666;
    // Execute bits are dropped by the 0666 mask: a folder of 0775 gives a file of 0664, and the
    // 0755 fallback gives 0644. O_TRUNC has no use here, since an exclusive create yields an empty
    // file.
    int fd = ::open(path.c_str(), (flags | O_EXCL) & ~O_TRUNC, mode);
    if (fd >= 0)
    {
        // The mode handed to open is narrowed by the umask; set it exactly.
        ::fchmod(fd, mode);
        return fd;
    }
    // Only "already exists" leads on to the second open; other errors go back to the caller with
    // errno intact.
    if (errno != EEXIST)
        return -1;
    // The file was there before, so its permission bits stay as they are. The caller's O_TRUNC is
    // still in the flags and empties it when set.
    return ::open(path.c_str(), flags & ~O_CREAT);
}

bool YOSCanOpenForReading(const std::string& path)
{
    // A real open tests existence and permission at once. A file that may be written but not read
    // answers false, so Open without the create flag reports it as not found even for a write
    // mode.
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return false;
    ::close(probe);
    return true;
}

void YOSMarkExecutableIfReported(const std::string& path)
{
    // With -b the report leaves out the file name, so a path containing the word "executable"
    // cannot match by itself.
    std::string report;
    if (YDKRunProcess("file", {"file", "-b", "--", path}, YDK_PROCESS_CAPTURE_OUTPUT | YDK_PROCESS_QUIET,
                      &report) != 0)
        return;
    if (report.find("executable") == std::string::npos && report.find("directory") == std::string::npos)
        return;
    // Regular files only, and never through a link planted in the meantime.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting when
    // the path is a pipe with no writer.
    if (fd < 0)
        return;
    struct stat info = {};
    // The check and the change both go through the descriptor, so they concern the same file even
    // if the path is renamed between them. A directory passes the text test above but stops here.
    // Bits are only added: 0644 becomes 0755.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        ::fchmod(fd, (info.st_mode & 07777) | 0711);
    ::close(fd);
}

YOSFileIOImpl::~YOSFileIOImpl()
{
    // A stream destroyed while open goes through the full Close, including the execute-bit step.
    if (m_pFile != nullptr)
        Close();
}

YOSBOOL YOSFileIOImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIO>(this, id, out);
}

YOSBOOL YOSFileIOImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSStringImpl(m_name.c_str());
    return 1;
}

YOSBOOL YOSFileIOImpl::Open(const wchar_t* name, uint32_t mode)
{
    // Tested before any member changes, so a refused second Open leaves the running session's
    // name, mode and path alone.
    if (m_pFile != nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_ALREADY_OPEN);
    m_name = name != nullptr ? name : L"";
    m_nMode = mode;
    m_path = YOSPathToOS(m_name);
    m_lastAccess = LastAccess::None;
    if (m_path.empty() || m_path.size() > kFileMaxPath)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_OPEN);

    const bool read = (mode & YOS_IO_READ) != 0;
    const bool write = (mode & YOS_IO_WRITE) != 0;
    const bool create = (mode & YOS_IO_CREATE) != 0;
    if (!read && !write)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    // Asked for write-only modes too, because the append flags below include O_CREAT and would
    // otherwise make a missing file.
    if (!create && !YOSCanOpenForReading(m_path))
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_FOUND);

    int flags = 0;
    const char* stdioMode = "rb";
    if (read && write)
    {
        // No update-in-place: read and write together truncates.
        flags = O_RDWR | O_CREAT | O_TRUNC;
        stdioMode = "w+b";
    }
    else if (read)
    {
        flags = O_RDONLY;
        stdioMode = "rb";
    }
    else if (create)
    {
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        stdioMode = "wb";
    }
    else
    {
        // Write without create keeps the contents, and O_APPEND puts each write at the end of the
        // file wherever the position was set.
        flags = O_WRONLY | O_CREAT | O_APPEND;
        stdioMode = "ab";
    }
    const int fd = YOSOpenFileForStream(m_path, flags);
    if (fd < 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_OPEN);
    // fdopen does not truncate, even for the "w" modes; O_TRUNC did that at the open. Once it
    // succeeds the FILE owns the descriptor, and until then a failure has to close it by hand.
    m_pFile = ::fdopen(fd, stdioMode);
    if (m_pFile == nullptr)
    {
        ::close(fd);
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_OPEN);
    }
    return 1;
}

YOSBOOL YOSFileIOImpl::Close()
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    std::FILE* file = m_pFile;
    // Cleared before fclose, because the FILE is gone after that call even when it reports an
    // error. The stream then counts as closed and can be opened again.
    m_pFile = nullptr;
    const bool closed = std::fclose(file) == 0;
    if (!closed)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    // Runs after fclose so that the file program sees the buffered bytes on disk.
    if ((m_nMode & YOS_IO_WRITE) != 0)
        YOSMarkExecutableIfReported(m_path);
    return 1;
}

YOSBOOL YOSFileIOImpl::Lock()
{
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSFileIOImpl::Unlock()
{
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

void YOSFileIOImpl::_SwitchAccess(LastAccess next)
{
    // The zero-distance seek keeps the position but meets the C rule for changing direction. The
    // first access after an open or a seek needs none.
    if (m_lastAccess != LastAccess::None && m_lastAccess != next)
        std::fseek(m_pFile, 0, SEEK_CUR);
    m_lastAccess = next;
}

YOSBOOL YOSFileIOImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if ((m_nMode & YOS_IO_READ) == 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    YOSIOStoreCount(countRead, 0);
    if (buffer == nullptr || elementSize == 0 || count == 0)
        return 1;
    _SwitchAccess(LastAccess::Read);
    // Clears an earlier end-of-file mark, so a file that has grown can be read further, and makes
    // the ferror test below speak of this read alone.
    std::clearerr(m_pFile);
    const size_t read = std::fread(buffer, elementSize, count, m_pFile);
    YOSIOStoreCount(countRead, static_cast<uint32_t>(read));
    // A short read counts as success. With 10 bytes left, asking for 3 elements of 4 bytes answers
    // 2; the next read gets nothing and reports the end.
    if (read > 0)
        return 1;
    if (std::ferror(m_pFile))
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_END);
}

YOSBOOL YOSFileIOImpl::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if ((m_nMode & YOS_IO_WRITE) == 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    YOSIOStoreCount(countWritten, 0);
    if (elementSize == 0 || count == 0)
        return 1;
    if (data == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    _SwitchAccess(LastAccess::Write);
    const size_t written = std::fwrite(data, elementSize, count, m_pFile);
    // Stored before the check, so a caller whose write failed still learns how many whole elements
    // were accepted.
    YOSIOStoreCount(countWritten, static_cast<uint32_t>(written));
    if (written != count)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    return 1;
}

YOSBOOL YOSFileIOImpl::_Seek(int64_t offset, int whence)
{
    if (::fseeko(m_pFile, static_cast<off_t>(offset), whence) != 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    // The seek itself allows either direction next, so no further one is needed. Callers must have
    // checked that the file is open.
    m_lastAccess = LastAccess::None;
    return 1;
}

YOSBOOL YOSFileIOImpl::SeekForward(uint32_t offset, uint32_t* newPosition)
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if (!_Seek(offset, SEEK_CUR))
        return 0;
    return GetPosition(newPosition);
}

YOSBOOL YOSFileIOImpl::SeekBackward(uint32_t offset, uint32_t* newPosition)
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    // Widened before negating: negating the unsigned 5 would give 4294967291 and move forward.
    if (!_Seek(-static_cast<int64_t>(offset), SEEK_CUR))
        return 0;
    return GetPosition(newPosition);
}

YOSBOOL YOSFileIOImpl::GetPosition(uint32_t* position)
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    const off_t at = ::ftello(m_pFile);
    // Positions are 32-bit: a larger one cannot be told.
    if (at < 0 || static_cast<uint64_t>(at) > UINT32_MAX)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    YOSIOStoreCount(position, static_cast<uint32_t>(at));
    return 1;
}

YOSBOOL YOSFileIOImpl::SetPosition(uint32_t position)
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    return _Seek(position, SEEK_SET);
}

YOSBOOL YOSFileIOImpl::Flush()
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if ((m_nMode & YOS_IO_WRITE) == 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    if (std::fflush(m_pFile) != 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    return 1;
}

YOSBOOL YOSFileIOImpl::GetSize(uint32_t* size)
{
    if (m_pFile == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    // Measures by going to the end and back. The seek also pushes out buffered writes, so bytes
    // not yet flushed are counted. The old position is restored before the results are judged, so
    // a size above 32 bits fails without moving the stream.
    const off_t at = ::ftello(m_pFile);
    if (at < 0 || ::fseeko(m_pFile, 0, SEEK_END) != 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    const off_t end = ::ftello(m_pFile);
    const bool back = ::fseeko(m_pFile, at, SEEK_SET) == 0;
    m_lastAccess = LastAccess::None;
    if (end < 0 || !back || static_cast<uint64_t>(end) > UINT32_MAX)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    YOSIOStoreCount(size, static_cast<uint32_t>(end));
    return 1;
}
