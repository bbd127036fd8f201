// The file-system service: paths, folders and files, and the suite's
// standard folders by number.
//
// Each object keeps a current folder against which relative paths resolve
// (the process's working directory is never changed). Objects come from
// YOSSystem::GetFileSystem, a new one per call, and are used by one thread at
// a time. Removing folders and copying files run /bin/rm, /bin/rmdir and
// /bin/cp as child processes (no shell) and block until they end. Results are
// 1 on success and 0 on failure; paths longer than 4095 characters (or UTF-8
// bytes) are refused.
#pragma once

#include "YOSInterface.h"

class YOSString;
class YOSList;

// Standard folders of ChangeDirectory.
constexpr uint32_t YOS_FOLDER_APPLICATION = 1;
// ~/.yorel: per-user settings, the single-instance pipes, the bus port file.
constexpr uint32_t YOS_FOLDER_USER = 2;
// <application>/global: shared by every local user.
constexpr uint32_t YOS_FOLDER_GLOBAL = 3;
// ~/.yorel/tmp.
constexpr uint32_t YOS_FOLDER_TEMP = 0x10000;
// A folder of this process under the system's temporary folder, made on first
// use and removed at core shutdown.
constexpr uint32_t YOS_FOLDER_TEMP_UNIQUE = 0x10001;
constexpr uint32_t YOS_FOLDER_SYSTEM = 0x20000;
constexpr uint32_t YOS_FOLDER_RESOURCES = 0x20001;
constexpr uint32_t YOS_FOLDER_HELP = 0x20002;
constexpr uint32_t YOS_FOLDER_SHORTCUTS = 0x20003;
constexpr uint32_t YOS_FOLDER_TOOLS = 0x20004;
constexpr uint32_t YOS_FOLDER_APPS = 0x20005;
constexpr uint32_t YOS_FOLDER_DEVICES = 0x20006;

// Attribute values of GetFileAttributes.
constexpr uint32_t YOS_FILE_ATTRIBUTE_READONLY = 2;
constexpr uint32_t YOS_FILE_ATTRIBUTE_DIRECTORY = 4;
// The bit SetFileAttributes reads: set gives 0444, clear 0644.
constexpr uint32_t YOS_FILE_SET_READONLY = 1;

class YOSFileSystem : public YOSInterface
{
public:
    // Makes a standard folder (ids above) the current folder; it must exist,
    // except YOS_FOLDER_TEMP_UNIQUE, which is made on first use.
    virtual YOSBOOL ChangeDirectory(uint32_t folderId) = 0;
    // Only proves that the folder exists and may be entered.
    virtual YOSBOOL SetCurrentDirectory(const wchar_t* path) = 0;
    virtual YOSBOOL ChangeToParentDirectory() = 0;
    virtual YOSBOOL GetCurrentDirectory(YOSString** out) = 0;
    // Creates every missing folder of the path (0755).
    virtual YOSBOOL CreateDirectory(const wchar_t* path) = 0;
    // Refuses the root folder, an empty path and the home folder itself.
    virtual YOSBOOL RemoveDirectory(const wchar_t* path, YOSBOOL recursive) = 0;
    virtual YOSBOOL RenameDirectory(const wchar_t* from, const wchar_t* to) = 0;
    // Retries for about a second; no copying fallback across file systems.
    virtual YOSBOOL MoveDirectory(const wchar_t* from, const wchar_t* to) = 0;
    virtual YOSBOOL CopyDirectory(const wchar_t* from, const wchar_t* to) = 0;
    // The current folder, a separator and the path; an absolute path as it is.
    virtual YOSBOOL GetFullPath(const wchar_t* path, YOSString** out) = 0;
    // A missing file counts as removed; a read-only one is made writable first.
    virtual YOSBOOL RemoveFile(const wchar_t* path) = 0;
    virtual YOSBOOL RenameFile(const wchar_t* from, const wchar_t* to) = 0;
    virtual YOSBOOL MoveFile(const wchar_t* from, const wchar_t* to) = 0;
    virtual YOSBOOL CopyFile(const wchar_t* from, const wchar_t* to) = 0;
    // Names (not paths) of the entries of one folder matching the pattern
    // ("*" when null), in the folder's own order. `flags` is not read.
    virtual YOSBOOL FindFiles(const wchar_t* pattern, YOSList** out, uint32_t flags) = 0;
    virtual YOSBOOL FindDirectories(const wchar_t* pattern, YOSList** out, uint32_t flags) = 0;
    virtual YOSBOOL GetFileAttributes(const wchar_t* path, uint32_t* attributes) = 0;
    virtual YOSBOOL SetFileAttributes(const wchar_t* path, uint32_t attributes) = 0;
    // The text after the last "." of the path, in lower case; 0 and null
    // when there is none.
    virtual YOSBOOL GetExtension(const wchar_t* path, YOSString** out) = 0;

    // Another name some callers use.
    YOSBOOL SplitPath(const wchar_t* path, YOSString** out) { return GetExtension(path, out); }
};
