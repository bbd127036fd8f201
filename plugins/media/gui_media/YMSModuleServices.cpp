/*
 * Holds the plug-in's shared state and turns requests for files, types and progress into calls on
 * the core's services. One static record feeds the type lookups and the event number, so both must
 * be set before those functions give useful answers. The folder functions change to a known folder
 * and read its path back; a missing service ends in an empty string.
 */
#include "YMSModuleServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "audio/YMSAudioPlayerImpl.h"
#include "YMSMultimediaFactoryImpl.h"
#include "YMSMultimediaManagerImpl.h"
#include "YOSFileSystem.h"
#include "yms/YMSMultimedia.h"

namespace
{
const wchar_t* const kAudioTypes[] = {L"wav", L"mpa", L"mp2", L"mp3", L"au",  L"aif",
                                      L"aiff", L"snd", L"wma", L"m4a", L"aac", L"caf"};
// Enough for any number of clips a session converts; a full folder ends the
// search rather than looping.
constexpr int kCacheFileTries = 10000;

YDKPtr<YOSFileSystem> FileSystem()
{
    YDKPtr<YOSFileSystem> files;
    if (!g_oSystem.IsNull())
        g_oSystem->GetFileSystem(&files);
    return files;
}

std::wstring CurrentFolder(YOSFileSystem* files)
{
    YDKPtr<YOSString> folder;
    if (files == nullptr || !files->GetCurrentDirectory(&folder) || folder.IsNull())
        return std::wstring();
    return std::wstring(folder->GetBuffer(), folder->GetLength());
}

// A folder only this user may enter, made when missing; never one reached
// through a link.
bool PrivateFolder(const std::string& path)
{
    // A folder left by an earlier call is accepted here; the checks below decide whether it may be
    // used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat looks at a link itself, so a link to a folder fails S_ISDIR. Mode 0700 passes the mask
    // 077; 0750 leaves 050 and is refused.
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// The type becomes the tail of a file name, so a slash, which could lead out of the folder, and a
// dot are refused: "mp3" passes, "tar.gz" does not.
bool IsPlainExtension(const wchar_t* type)
{
    if (type == nullptr || *type == 0)
        return false;
    for (const wchar_t* c = type; *c != 0; ++c)
        if (*c == L'/' || *c == L'.' || std::iswcntrl(static_cast<wint_t>(*c)))
            return false;
    return true;
}
} // namespace

YMS_MODULE_STATE& YMSModuleState()
{
    static YMS_MODULE_STATE state;
    return state;
}

void YMSSetUpTypes(std::map<std::wstring, uint32_t>* types, bool flashAvailable)
{
    types->clear();
    if (flashAvailable)
        (*types)[L"swf"] = YMS_MEDIA_FLASH;
    for (const wchar_t* type : kAudioTypes)
        (*types)[type] = YMS_MEDIA_AUDIO;
}

uint32_t YMSTypeKind(const wchar_t* extension)
{
    if (extension == nullptr)
        return 0;
    // The keys are lower-case, so "MP3" yields 0; YMSTypeOfFileName gives the matching form.
    const auto& types = YMSModuleState().types;
    const auto found = types.find(extension);
    return found != types.end() ? found->second : 0;
}

std::vector<std::wstring> YMSTypesOfKinds(uint32_t kinds)
{
    std::vector<std::wstring> extensions;
    for (const auto& entry : YMSModuleState().types)
        if ((entry.second & kinds) == entry.second)
            extensions.push_back(entry.first);
    return extensions;
}

std::wstring YMSTypeOfFileName(const wchar_t* name)
{
    if (name == nullptr)
        return std::wstring();
    const std::wstring text(name);
    const size_t slash = text.find_last_of(L"/\\");
    const size_t dot = text.rfind(L'.');
    // A dot before the last separator belongs to a folder: "a.b/song" has no type, while
    // "a.b/Song.MP3" gives "mp3".
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    std::wstring type = text.substr(dot + 1);
    for (wchar_t& c : type)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return type;
}

std::wstring MakeCacheFile(const wchar_t* type)
{
    YDKPtr<YOSFileSystem> files = FileSystem();
    if (files.IsNull() || !IsPlainExtension(type) || !files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE))
        return std::wstring();
    const std::wstring folder = CurrentFolder(files) + L"/multimedia";
    if (!PrivateFolder(YDKToUTF8(folder.c_str())))
        return std::wstring();
    for (int n = 0; n < kCacheFileTries; ++n)
    {
        const std::wstring path = folder + L"/yorel_cache_" + std::to_wstring(n) + L"." + type;
        // O_EXCL makes finding a free number and taking it one step, so two threads cannot get the
        // same file. With 0 and 1 taken, the third try creates number 2. The empty file stays to
        // hold the name.
        const int fd = ::open(YDKToUTF8(path.c_str()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            return path;
        }
        // Other errors, such as a full disk, would most likely meet the next number too.
        if (errno != EEXIST)
            break;
    }
    return std::wstring();
}

void RemoveCacheFile(const wchar_t* path)
{
    YDKPtr<YOSFileSystem> files = FileSystem();
    if (!files.IsNull() && path != nullptr)
        files->RemoveFile(path);
}

std::wstring GetModuleFolder()
{
    YDKPtr<YOSFileSystem> files = FileSystem();
    if (files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_SYSTEM))
        return std::wstring();
    const std::wstring system = CurrentFolder(files);
    if (system.empty())
        return std::wstring();
    return system + g_oSystem->GetPathSeparator() + L"gui_media";
}

std::wstring GetPlayerProgram()
{
    return L"/usr/bin/mplayer";
}

void PostProgress(YOSEventListener* listener, uint32_t percentage)
{
    if (listener == nullptr || g_oEventFactory.IsNull())
        return;
    YMS_PROGRESS_EVENT_RECORD record = {};
    record.header.size = sizeof(record);
    record.header.id = YOSMakeEventId(YMSModuleState().eventType, YMS_EVENT_GROUP_PROGRESS, YMS_EVENT_PROGRESS);
    record.percentage = percentage;
    YDKPtr<YOSEvent> event;
    // The local pointer drops its reference after the call, so a listener that keeps the event
    // must retain it.
    if (g_oEventFactory->CreateEvent(&record.header, &event) && !event.IsNull())
        listener->OnEvent(event);
}
