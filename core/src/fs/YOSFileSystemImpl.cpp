#include "YOSFileSystemImpl.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <thread>

#include <glib.h>

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YDKWalk.h"
#include "YOSObject.h"
#include "YOSPrivateFolder.h"
#include "YOSValueObjects.h"

namespace
{
constexpr wchar_t kFsSeparator = L'/';
// Longest path in characters.
constexpr size_t kFsMaxPath = 4095;
// Moving a folder is tried this often, 20 ms apart.
constexpr int kFsMoveAttempts = 50;
// Undecodable name bytes 0x80..0xFF are carried as U+DC80..U+DCFF.
constexpr uint32_t kFsByteEscape = 0xDC00;

std::wstring FsCutTrailingSeparator(std::wstring path)
{
    if (path.size() > 1 && path.back() == kFsSeparator)
        path.pop_back();
    return path;
}

std::wstring FsSystemTempFolder()
{
    return YOSPathFromOS(g_get_tmp_dir());
}

YOSBOOL FsHandOutString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSStringImpl(text.c_str());
    return 1;
}
} // namespace

std::string YOSPathToOS(const std::wstring& path)
{
    std::string result;
    unsigned char bytes[4];
    for (const wchar_t w : path)
    {
        uint32_t c = static_cast<uint32_t>(w);
        if (c >= kFsByteEscape + 0x80 && c <= kFsByteEscape + 0xFF)
        {
            result.push_back(static_cast<char>(c - kFsByteEscape));
            continue;
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        result.append(reinterpret_cast<const char*>(bytes), YDKEncodeUTF8(c, bytes));
    }
    return result;
}

std::wstring YOSPathFromOS(const char* path)
{
    std::wstring result;
    if (path == nullptr)
        return result;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != 0;)
    {
        uint32_t c = 0;
        const uint32_t n = YDKDecodeUTF8(p, &c);
        result.push_back(static_cast<wchar_t>(n != 0 ? c : kFsByteEscape + *p));
        p += n != 0 ? n : 1;
    }
    return result;
}

const std::wstring& YOSGetHomeFolder()
{
    static const std::wstring home = [] {
        const char* value = std::getenv("HOME");
        return value != nullptr ? YOSPathFromOS(value) : std::wstring(L"/tmp");
    }();
    return home;
}

const char* YOSGetUserDataFolder()
{
    static const std::string folder = [] {
        YOSFileSystemImpl::_CreateStandardFolders(std::wstring());
        const std::wstring user = YOSFileSystemImpl::_GetUserFolder();
        return user.empty() ? std::string() : YOSPathToOS(user);
    }();
    return folder.c_str();
}

YOSFileSystemImpl::YOSFileSystemImpl(const wchar_t* baseFolder)
    : m_base(baseFolder != nullptr ? baseFolder : L""), m_current(m_base)
{
}

YOSBOOL YOSFileSystemImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSFileSystem>(this, id, out);
}

std::wstring YOSFileSystemImpl::_GetUserFolder()
{
    const std::wstring& home = YOSGetHomeFolder();
    if (home.empty())
        return std::wstring();
    return home + kFsSeparator + L".yorel";
}

std::wstring YOSFileSystemImpl::_GetTempPath()
{
    const std::wstring user = _GetUserFolder();
    if (!user.empty())
        return user + L"/tmp";
    return FsCutTrailingSeparator(FsSystemTempFolder());
}

std::wstring YOSFileSystemImpl::_GetUniqueTempPath()
{
    std::wstring path = FsSystemTempFolder();
    if (path.empty() || path.back() != kFsSeparator)
        path += kFsSeparator;
    wchar_t name[32];
    std::swprintf(name, 32, L"yorel_0x%08x", static_cast<unsigned>(::getpid()));
    return path + name;
}

std::wstring YOSFileSystemImpl::_GetGlobalFolder(const std::wstring& applicationFolder)
{
    if (applicationFolder.empty())
        return std::wstring();
    // The application folder ends with a separator already; the doubled one
    // is harmless and the folder's text has always looked like this.
    return applicationFolder + kFsSeparator + L"global";
}

void YOSFileSystemImpl::_CreateStandardFolders(const std::wstring& applicationFolder)
{
    const std::wstring user = _GetUserFolder();
    std::string osPath;
    // Nothing goes into a per-user folder that is a link or another user's.
    if (!user.empty() && _ToOSPath(user, &osPath) && YOSPreparePrivateFolder(osPath.c_str()))
        _MakeDirectory(osPath + "/tmp", 0700);
    const std::wstring global = _GetGlobalFolder(applicationFolder);
    if (!global.empty() && _ToOSPath(global, &osPath))
        _MakeDirectory(osPath, 01777);
}

void YOSFileSystemImpl::_RemoveProcessTempFolder()
{
    YOSFileSystemImpl* fileSystem = new YOSFileSystemImpl(L"");
    const std::wstring path = _GetUniqueTempPath();
    std::string osPath;
    // Nothing to do unless this process made the folder.
    if (_ToOSPath(path, &osPath) && _CanEnter(osPath))
        fileSystem->RemoveDirectory(path.c_str(), 1);
    fileSystem->Release();
}

std::wstring YOSFileSystemImpl::_MakeFullPath(const std::wstring& path) const
{
    if (!path.empty() && path[0] == kFsSeparator)
        return path;
    if (!m_current.empty() && m_current.back() == kFsSeparator)
        return m_current + path;
    return m_current + kFsSeparator + path;
}

void YOSFileSystemImpl::_PopDirectory()
{
    if (m_saved.empty())
        return;
    m_current = m_saved.back();
    m_saved.pop_back();
}

YOSFileSystemImpl::FolderLookup YOSFileSystemImpl::_StandardFolderPath(uint32_t folderId, std::wstring* path)
{
    switch (folderId)
    {
    case YOS_FOLDER_APPLICATION:
        *path = m_base;
        return FolderLookup::Found;
    case YOS_FOLDER_USER:
        *path = _GetUserFolder();
        return path->empty() ? FolderLookup::Unformed : FolderLookup::Found;
    case YOS_FOLDER_GLOBAL:
        *path = _GetGlobalFolder(m_base);
        return path->empty() ? FolderLookup::Unformed : FolderLookup::Found;
    case YOS_FOLDER_TEMP:
        *path = _GetTempPath();
        if (path->empty())
            YOS_LOG(YOS_LOG_ERROR, this, L"_GetTempPath failed");
        return path->empty() ? FolderLookup::Unformed : FolderLookup::Found;
    case YOS_FOLDER_TEMP_UNIQUE:
        *path = _GetUniqueTempPath();
        return FolderLookup::Found;
    default:
        break;
    }
    static const wchar_t* const kSubfolders[] = {L"system", L"resources", L"help", L"shortcuts",
                                                 L"tools",  L"apps",      L"devices"};
    if (folderId >= YOS_FOLDER_SYSTEM && folderId <= YOS_FOLDER_DEVICES)
    {
        const std::wstring saved = m_current;
        m_current = m_base;
        *path = _MakeFullPath(kSubfolders[folderId - YOS_FOLDER_SYSTEM]);
        m_current = saved;
        return FolderLookup::Found;
    }
    return FolderLookup::Unknown;
}

YOSBOOL YOSFileSystemImpl::ChangeDirectory(uint32_t folderId)
{
    if (!SetCurrentDirectory(m_base.c_str()))
        return 0;
    std::wstring path;
    const FolderLookup lookup = _StandardFolderPath(folderId, &path);
    if (lookup == FolderLookup::Unknown)
        YOS_LOG(YOS_LOG_ERROR, this, L"Invalid directory '%d'", static_cast<int>(folderId));
    if (lookup != FolderLookup::Found)
        return 0;
    if (folderId == YOS_FOLDER_APPLICATION)
        return 1;
    if (folderId == YOS_FOLDER_TEMP_UNIQUE)
    {
        // A predictable name in a folder every user may write: only a folder
        // this process's user owns and nobody else may enter is used.
        std::string osPath;
        if (!_ToOSPath(path, &osPath) || !_MakePrivateDirectory(osPath))
        {
            YOS_LOG(YOS_LOG_ERROR, this, L"Unable to create directory '%ls'", path.c_str());
            return 0;
        }
    }
    return SetCurrentDirectory(path.c_str());
}

YOSBOOL YOSFileSystemImpl::SetCurrentDirectory(const wchar_t* path)
{
    const std::wstring full = _MakeFullPath(path != nullptr ? path : L"");
    std::string osPath;
    if (!_ToOSPath(full, &osPath) || !_CanEnter(osPath))
        return 0;
    m_current = full;
    return 1;
}

YOSBOOL YOSFileSystemImpl::ChangeToParentDirectory()
{
    if (m_current.empty())
        return 0;
    const size_t position = m_current.rfind(kFsSeparator, m_current.size() - 1);
    if (position == std::wstring::npos)
        return 0;
    // The parent of a folder right below the root is the root.
    const std::wstring parent = position == 0 ? std::wstring(1, kFsSeparator) : m_current.substr(0, position);
    return SetCurrentDirectory(parent.c_str());
}

YOSBOOL YOSFileSystemImpl::GetCurrentDirectory(YOSString** out)
{
    return FsHandOutString(m_current, out);
}

YOSBOOL YOSFileSystemImpl::CreateDirectory(const wchar_t* path)
{
    const std::wstring full = _MakeFullPath(path != nullptr ? path : L"");
    if (full.size() < 2)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Invalid directory '%ls'", full.c_str());
        return 0;
    }
    std::string osPath;
    if (!_ToOSPath(full, &osPath))
        return 0;
    _PushDirectory();
    YOSBOOL result = 1;
    size_t start = 0;
    if (full[0] != kFsSeparator)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Unable to create directory '%ls' (%d)", full.c_str(), -1);
        _PopDirectory();
        return 0;
    }
    if (full[1] != kFsSeparator)
    {
        start = 1;
    }
    else
    {
        // Two leading separators: a network path whose host part is no folder.
        const size_t second = full.find(kFsSeparator, 2);
        if (second == std::wstring::npos)
        {
            YOS_LOG(YOS_LOG_ERROR, this, L"Unable to create directory '%ls' (%d)", full.c_str(), -1);
            _PopDirectory();
            return 0;
        }
        start = second + 1;
    }
    m_current = full.substr(0, start);
    while (start <= full.size())
    {
        size_t end = full.find(kFsSeparator, start);
        if (end == std::wstring::npos)
            end = full.size();
        const std::wstring component = full.substr(start, end - start);
        if (!component.empty())
        {
            std::string osComponent;
            if (_ToOSPath(_MakeFullPath(component), &osComponent))
                _MakeDirectory(osComponent, 0755);
            // A level that cannot be entered ends the walk: going on would
            // create the deeper levels in the wrong place.
            if (!SetCurrentDirectory(component.c_str()))
            {
                YOS_LOG(YOS_LOG_ERROR, this, L"Failed to create directory '%ls'", full.c_str());
                result = 0;
                break;
            }
        }
        start = end + 1;
    }
    _PopDirectory();
    return result;
}

YOSBOOL YOSFileSystemImpl::RemoveDirectory(const wchar_t* path, YOSBOOL recursive)
{
    // An empty path would name the current folder.
    if (path == nullptr || *path == 0)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Refusing to remove an empty path");
        return 0;
    }
    const std::wstring full = _MakeFullPath(path);
    std::string osPath;
    if (!_ToOSPath(full, &osPath) || !_CanEnter(osPath))
        return 0;
    if (_IsProtectedFromRemoval(osPath))
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Refusing to remove the directory '%ls'", full.c_str());
        return 0;
    }
    return _RunRemoval(full, recursive != 0) ? 1 : 0;
}

YOSBOOL YOSFileSystemImpl::MoveDirectory(const wchar_t* from, const wchar_t* to)
{
    for (int attempt = 1; attempt <= kFsMoveAttempts; ++attempt)
    {
        if (MoveFile(from, to))
            return 1;
        if (attempt < kFsMoveAttempts)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    YOS_LOG(YOS_LOG_ERROR, this, L"Unable to move directory '%ls' to '%ls'", from != nullptr ? from : L"",
            to != nullptr ? to : L"");
    return 0;
}

YOSBOOL YOSFileSystemImpl::CopyDirectory(const wchar_t* from, const wchar_t* to)
{
    const wchar_t* source = from != nullptr ? from : L"";
    const wchar_t* target = to != nullptr ? to : L"";
    _PushDirectory();
    CreateDirectory(target);
    if (!SetCurrentDirectory(target))
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Destination directory '%ls' doesn't exist", target);
        _PopDirectory();
        return 0;
    }
    const std::wstring destination = m_current;
    _PopDirectory();
    _PushDirectory();
    if (!SetCurrentDirectory(source))
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Source directory '%ls' doesn't exist", source);
        _PopDirectory();
        return 0;
    }
    YDKPtr<YOSList> directories;
    YDKPtr<YOSList> files;
    FindDirectories(nullptr, &directories, 1);
    FindFiles(nullptr, &files, 1);

    // One file or folder that fails does not stop the others: the copy takes
    // all it can and answers the failure at the end.
    bool ok = true;
    for (const std::wstring& name : ydkwalk::Texts(files))
    {
        const std::wstring targetPath = destination + kFsSeparator + name;
        if (!_CopyFile(_MakeFullPath(name), targetPath, false))
        {
            YOS_LOG(YOS_LOG_ERROR, this, L"Unable to copy file '%ls' to '%ls'", name.c_str(), targetPath.c_str());
            ok = false;
        }
    }
    for (const std::wstring& name : ydkwalk::Texts(directories))
    {
        const std::wstring targetPath = destination + kFsSeparator + name;
        if (!CopyDirectory(name.c_str(), targetPath.c_str()))
            ok = false;
    }
    _PopDirectory();
    if (!ok)
        YOS_LOG(YOS_LOG_ERROR, this, L"Failed to copy one or more files/sub-directories");
    return ok ? 1 : 0;
}

YOSBOOL YOSFileSystemImpl::GetFullPath(const wchar_t* path, YOSString** out)
{
    const std::wstring text = path != nullptr ? path : L"";
    if (!text.empty() && text[0] == kFsSeparator)
        return FsHandOutString(text, out);
    return FsHandOutString(m_current + kFsSeparator + text, out);
}

YOSBOOL YOSFileSystemImpl::RemoveFile(const wchar_t* path)
{
    uint32_t attributes = 0;
    if (!GetFileAttributes(path, &attributes))
        return 1;
    if ((attributes & YOS_FILE_ATTRIBUTE_READONLY) != 0 &&
        !SetFileAttributes(path, attributes & ~YOS_FILE_ATTRIBUTE_READONLY))
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Unable to remove read-only attribute from file '%ls'", path);
        return 0;
    }
    return _DeleteFile(_MakeFullPath(path)) ? 1 : 0;
}

YOSBOOL YOSFileSystemImpl::CopyFile(const wchar_t* from, const wchar_t* to)
{
    const std::wstring source = _MakeFullPath(from != nullptr ? from : L"");
    const std::wstring target = _MakeFullPath(to != nullptr ? to : L"");
    if (_CopyFile(source, target, false))
        return 1;
    YOS_LOG(YOS_LOG_ERROR, this, L"Unable to copy file '%ls' to '%ls'", from != nullptr ? from : L"",
            to != nullptr ? to : L"");
    return 0;
}

YOSBOOL YOSFileSystemImpl::FindFiles(const wchar_t* pattern, YOSList** out, uint32_t)
{
    return _Find(pattern, out, false);
}

YOSBOOL YOSFileSystemImpl::FindDirectories(const wchar_t* pattern, YOSList** out, uint32_t)
{
    return _Find(pattern, out, true);
}

YOSBOOL YOSFileSystemImpl::GetExtension(const wchar_t* path, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const std::wstring text = path != nullptr ? path : L"";
    const size_t dot = text.rfind(L'.');
    if (dot == std::wstring::npos)
        return 0;
    std::wstring extension = text.substr(dot + 1);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return FsHandOutString(extension, out);
}

bool YOSFileSystemImpl::_ToOSPath(const std::wstring& path, std::string* osPath)
{
    if (path.size() > kFsMaxPath)
        return false;
    *osPath = YOSPathToOS(path);
    return osPath->size() <= kFsMaxPath;
}
