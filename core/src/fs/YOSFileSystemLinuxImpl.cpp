// The operating-system half of the file-system service.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>

#include "YDKPlatform.h"
#include "YOSFileSystemImpl.h"
#include "YOSObject.h"
#include "YOSValueObjects.h"

namespace
{
// The canonical form of an existing path, or empty.
std::string FsLinuxRealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return std::string();
    return resolved;
}

// Sets the bits of a folder this call just made, through a descriptor of
// that very folder.
void FsLinuxSetFolderMode(const std::string& path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fchmod(fd, mode);
    ::close(fd);
}
} // namespace

bool YOSDirectoryEntryIsFolder(const std::string& folder, const char* name, unsigned char type)
{
    if (type != DT_UNKNOWN)
        return type == DT_DIR;
    // Some file systems leave the entry type out; a link is no folder, as
    // the entry type would say.
    struct stat info = {};
    const std::string path = folder + "/" + name;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool YOSFileSystemImpl::_CanEnter(const std::string& osPath)
{
    struct stat info = {};
    return ::stat(osPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::faccessat(AT_FDCWD, osPath.c_str(), X_OK, AT_EACCESS) == 0;
}

bool YOSFileSystemImpl::_MakeDirectory(const std::string& osPath, mode_t mode)
{
    if (::mkdir(osPath.c_str(), mode & 0777) == 0)
    {
        // mkdir's mode is narrowed by the umask, which stays untouched.
        FsLinuxSetFolderMode(osPath, mode);
        return true;
    }
    return errno == EEXIST;
}

bool YOSFileSystemImpl::_MakePrivateDirectory(const std::string& osPath)
{
    if (::mkdir(osPath.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info = {};
    return ::lstat(osPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

bool YOSFileSystemImpl::_IsProtectedFromRemoval(const std::string& osPath)
{
    const std::string target = FsLinuxRealPath(osPath);
    if (target.empty() || target == "/")
        return true;
    const std::string home = FsLinuxRealPath(YOSPathToOS(YOSGetHomeFolder()));
    return !home.empty() && target == home;
}

bool YOSFileSystemImpl::_RunRemoval(const std::wstring& fullPath, bool recursive)
{
    const std::string osPath = YOSPathToOS(fullPath);
    const int status = recursive ? YDKRunProcess("/bin/rm", {"rm", "-rf", "--", osPath}, 0)
                                 : YDKRunProcess("/bin/rmdir", {"rmdir", "--", osPath}, YDK_PROCESS_QUIET);
    if (status < 0)
        YOS_LOG(YOS_LOG_ERROR, this, L"Error '%s' attempting to fork - unable to remove the directory '%s'",
                "the removal program could not run", osPath.c_str());
    return status == 0;
}

bool YOSFileSystemImpl::_CopyFile(const std::wstring& from, const std::wstring& to, bool keepExisting)
{
    std::string source;
    std::string target;
    if (!_ToOSPath(from, &source) || !_ToOSPath(to, &target))
        return false;
    std::vector<std::string> arguments = {"cp"};
    if (!keepExisting)
        arguments.push_back("-f");
    arguments.insert(arguments.end(), {"-p", "--", source, target});
    const int status = YDKRunProcess("/bin/cp", arguments, YDK_PROCESS_QUIET);
    if (status < 0)
        YOS_LOG(YOS_LOG_ERROR, this, L"Failed to exec /bin/cp");
    return status == 0;
}

bool YOSFileSystemImpl::_IsFileOpen(const std::wstring& fullPath)
{
    // Only files under the temporary folder are asked about.
    const std::wstring temp = _GetTempPath();
    if (temp.empty() || fullPath.find(temp) == std::wstring::npos)
        return false;
    std::string osPath;
    if (!_ToOSPath(fullPath, &osPath))
        return false;
    const int status = YDKRunProcess("lsof", {"lsof", "--", osPath}, YDK_PROCESS_QUIET);
    if (status < 0)
        YOS_LOG(YOS_LOG_ERROR, nullptr, L"Error forking process lsof");
    return status == 0;
}

bool YOSFileSystemImpl::_DeleteFile(const std::wstring& fullPath)
{
    std::string osPath;
    if (!_ToOSPath(fullPath, &osPath) || _IsFileOpen(fullPath))
        return false;
    return ::unlink(osPath.c_str()) == 0;
}

YOSBOOL YOSFileSystemImpl::MoveFile(const wchar_t* from, const wchar_t* to)
{
    const wchar_t* source = from != nullptr ? from : L"";
    const wchar_t* target = to != nullptr ? to : L"";
    std::string osSource;
    std::string osTarget;
    struct stat info = {};
    if (!_ToOSPath(_MakeFullPath(source), &osSource) || ::stat(osSource.c_str(), &info) != 0)
        return 0;
    if (!_ToOSPath(_MakeFullPath(target), &osTarget) || ::rename(osSource.c_str(), osTarget.c_str()) != 0)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Unable to rename file '%ls' to '%ls'", source, target);
        return 0;
    }
    return 1;
}

YOSBOOL YOSFileSystemImpl::GetFileAttributes(const wchar_t* path, uint32_t* attributes)
{
    if (attributes != nullptr)
        *attributes = 0;
    std::string osPath;
    struct stat info = {};
    if (!_ToOSPath(_MakeFullPath(path != nullptr ? path : L""), &osPath) || ::stat(osPath.c_str(), &info) != 0)
        return 0;
    uint32_t value = 0;
    if (S_ISDIR(info.st_mode))
        value |= YOS_FILE_ATTRIBUTE_DIRECTORY;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        value |= YOS_FILE_ATTRIBUTE_READONLY;
    if (attributes != nullptr)
        *attributes = value;
    return 1;
}

YOSBOOL YOSFileSystemImpl::SetFileAttributes(const wchar_t* path, uint32_t attributes)
{
    std::string osPath;
    const mode_t mode = (attributes & YOS_FILE_SET_READONLY) != 0 ? 0444 : 0644;
    if (!_ToOSPath(_MakeFullPath(path != nullptr ? path : L""), &osPath) || ::chmod(osPath.c_str(), mode) != 0)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Unable to set file attributes for file '%ls'", path != nullptr ? path : L"");
        return 0;
    }
    return 1;
}

YOSBOOL YOSFileSystemImpl::_Find(const wchar_t* pattern, YOSList** out, bool directories)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::string full;
    if (!_ToOSPath(_MakeFullPath(pattern != nullptr ? pattern : L"*"), &full))
        return 0;
    std::string folder = full;
    std::string match = "*";
    const size_t slash = full.rfind('/');
    if (slash != std::string::npos)
    {
        folder = slash == 0 ? std::string("/") : full.substr(0, slash);
        match = full.substr(slash + 1);
    }
    YOSList* list = new YOSListImpl();
    *out = list;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 1;
    while (const struct dirent* entry = ::readdir(dir))
    {
        if (YOSDirectoryEntryIsFolder(folder, entry->d_name, entry->d_type) != directories)
            continue;
        if (directories && (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0))
            continue;
        if (::fnmatch(match.c_str(), entry->d_name, 0) != 0)
            continue;
        YOSStringImpl* name = new YOSStringImpl(YOSPathFromOS(entry->d_name).c_str());
        list->AddTail(name);
        name->Release();
    }
    ::closedir(dir);
    return 1;
}
