#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSFileSystem.h"

// The file-system service. The common half lives in YOSFileSystemImpl.cpp,
// the operating-system half (folders, files, child processes) in
// YOSFileSystemLinuxImpl.cpp. One thread at a time.
class YOSFileSystemImpl final : public YOSFileSystem
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    // Relative paths resolve against the current folder, which starts at the
    // base folder (the application folder for objects of the system service).
    explicit YOSFileSystemImpl(const wchar_t* baseFolder);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL ChangeDirectory(uint32_t folderId) override;
    YOSBOOL SetCurrentDirectory(const wchar_t* path) override;
    YOSBOOL ChangeToParentDirectory() override;
    YOSBOOL GetCurrentDirectory(YOSString** out) override;
    YOSBOOL CreateDirectory(const wchar_t* path) override;
    YOSBOOL RemoveDirectory(const wchar_t* path, YOSBOOL recursive) override;
    YOSBOOL RenameDirectory(const wchar_t* from, const wchar_t* to) override { return MoveFile(from, to); }
    YOSBOOL MoveDirectory(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL CopyDirectory(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL GetFullPath(const wchar_t* path, YOSString** out) override;
    YOSBOOL RemoveFile(const wchar_t* path) override;
    YOSBOOL RenameFile(const wchar_t* from, const wchar_t* to) override { return MoveFile(from, to); }
    YOSBOOL MoveFile(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL CopyFile(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL FindFiles(const wchar_t* pattern, YOSList** out, uint32_t flags) override;
    YOSBOOL FindDirectories(const wchar_t* pattern, YOSList** out, uint32_t flags) override;
    YOSBOOL GetFileAttributes(const wchar_t* path, uint32_t* attributes) override;
    YOSBOOL SetFileAttributes(const wchar_t* path, uint32_t attributes) override;
    YOSBOOL GetExtension(const wchar_t* path, YOSString** out) override;

    // At the system service's start: ~/.yorel and its tmp (0700), and the
    // application's global folder (01777: every local user may add files,
    // nobody may remove another's).
    static void _CreateStandardFolders(const std::wstring& applicationFolder);
    // At core shutdown: removes this process's temporary folder.
    static void _RemoveProcessTempFolder();

    // Paths of the standard folders. The user folder is empty when HOME is
    // set but empty.
    static std::wstring _GetUserFolder();
    static std::wstring _GetTempPath();
    static std::wstring _GetUniqueTempPath();
    static std::wstring _GetGlobalFolder(const std::wstring& applicationFolder);

private:
    std::wstring _MakeFullPath(const std::wstring& path) const;
    void _PushDirectory() { m_saved.push_back(m_current); }
    void _PopDirectory();
    YOSBOOL _Find(const wchar_t* pattern, YOSList** out, bool directories);
    enum class FolderLookup
    {
        Found,
        Unformed, // a known id whose path cannot be formed now
        Unknown
    };
    FolderLookup _StandardFolderPath(uint32_t folderId, std::wstring* path);

    // Linux half. Paths reach the operating system as UTF-8.
    static bool _ToOSPath(const std::wstring& path, std::string* osPath);
    static bool _CanEnter(const std::string& osPath);
    // mkdir with exactly `mode` when it creates the folder; an existing
    // folder is no error.
    static bool _MakeDirectory(const std::string& osPath, mode_t mode);
    // Creates the folder 0700, or accepts an existing one only when it is a
    // real folder of this user that nobody else may enter.
    static bool _MakePrivateDirectory(const std::string& osPath);
    bool _DeleteFile(const std::wstring& fullPath);
    bool _CopyFile(const std::wstring& from, const std::wstring& to, bool keepExisting);
    bool _IsFileOpen(const std::wstring& fullPath);
    bool _RunRemoval(const std::wstring& fullPath, bool recursive);
    bool _IsProtectedFromRemoval(const std::string& osPath);

    std::wstring m_base;
    std::wstring m_current;
    std::vector<std::wstring> m_saved;
};

// Names on Linux are bytes. A name that is not UTF-8 is carried in wide text
// with each byte that starts no well-formed sequence as U+DC80..U+DCFF (a
// lone surrogate, which no UTF-8 name decodes to), and turned back into that
// byte on its way to the system: listing such a file and then copying, moving
// or removing it reaches the same file, where U+FFFD would name none. Any
// other converter shows the escapes as U+FFFD.
std::string YOSPathToOS(const std::wstring& path);
std::wstring YOSPathFromOS(const char* path);

// Whether a listed entry is a folder: its directory-entry type, or lstat when
// the file system left the type unknown.
bool YOSDirectoryEntryIsFolder(const std::string& folder, const char* name, unsigned char type);

// HOME, read once per process; "/tmp" when it is unset.
const std::wstring& YOSGetHomeFolder();
// ~/.yorel in UTF-8, created (0700) on the first call; empty when HOME is set
// but empty. The single-instance pipes and the bus port file live there.
const char* YOSGetUserDataFolder();
