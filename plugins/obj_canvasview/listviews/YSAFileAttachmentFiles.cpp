/*
 * Filters the paths offered as attachments, prepares a private temporary folder and copies a file
 * into it under a numbered name. The functions keep no state between calls: what is already
 * attached and which names are in use come from the caller's callbacks. A copy needs a folder that
 * exists, such as the one the temporary folder function hands out, and builds its target from that
 * folder, a slash and the numbered name. The output strings are written only on success.
 */
#include "YSAFileAttachmentFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKPlatform.h"
#include "YOSFileSystem.h"
#include "YOSObject.h"

namespace
{
// Numbered names tried before a copy gives up.
constexpr unsigned kAttachmentMaxNumber = 10000;

// Copies from the current offset of one descriptor to the other until read reports the end with 0.
// Both descriptors stay open for the caller, and a failure can leave part of the data written.
bool CopyBytes(int from, int to)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = read(from, buffer, sizeof(buffer));
        if (got == 0)
            return true;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take fewer bytes than asked. With 65536 read and 40000 taken, the next round
        // writes the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < got;)
        {
            const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write of 0 counts as failure too, since repeating it could loop without progress.
            if (put <= 0)
                return false;
            done += put;
        }
    }
}
} // namespace

std::wstring YSAAttachmentName(const std::wstring& path)
{
    const size_t cut = path.rfind(L'/');
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The number goes before the last extension: "a.tar.gz" with 2 gives "a.tar[2].gz", while
// ".profile", "notes" and "notes." get it at the end.
std::wstring YSANumberedAttachmentName(const std::wstring& name, unsigned k)
{
    const size_t dot = name.rfind(L'.');
    const std::wstring number = L"[" + std::to_wstring(k) + L"]";
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::wstring::npos || dot == 0 || dot + 1 == name.size())
        return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

std::vector<std::wstring> YSACollectAttachmentFiles(const std::vector<std::wstring>& offered,
                                                    const std::function<bool(const std::wstring&)>& attached)
{
    std::vector<std::wstring> accepted;
    // Too many paths refuse the whole batch; none of them is examined.
    if (offered.size() > YSA_ATTACHMENT_MAX_PATHS)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Attachments refused: %u files at once", static_cast<unsigned>(offered.size()));
        return accepted;
    }
    for (const std::wstring& path : offered)
    {
        // An embedded null would end the converted string early, so the path checked on disk would
        // differ from the one stored.
        if (path.empty() || path[0] != L'/' || path.find(L'\0') != std::wstring::npos)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Attachment refused: \"%ls\" is not an absolute path", path.c_str());
            continue;
        }
        struct stat info
        {
        };
        // Folders are dropped without a log entry. A failed stat falls through, so that a path
        // already attached is also skipped quietly even if its file has gone.
        if (stat(YDKToUTF8(path.c_str()).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        if (attached(path))
            continue;
        // stat follows symbolic links, so a link to a regular file is accepted under the link's
        // own path.
        if (stat(YDKToUTF8(path.c_str()).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Attachment refused: \"%ls\" is no regular file", path.c_str());
            continue;
        }
        accepted.push_back(path);
    }
    return accepted;
}

bool YSAAttachmentTempFolder(std::wstring* folder)
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> base;
    // The file system object's own current folder; the process's stays.
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE) || !files->GetCurrentDirectory(&base) || base.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"No temporary folder for attachment copies");
        return false;
    }
    std::wstring path(base->GetBuffer(), base->GetLength());
    if (path.empty() || path.back() != L'/')
        path += L'/';
    path += YSA_ATTACHMENT_TEMP_FOLDER;
    const std::string name = YDKToUTF8(path.c_str());
    // An existing entry is accepted here because later calls reuse the folder; what it really is
    // gets checked below.
    if (mkdir(name.c_str(), 0700) != 0 && errno != EEXIST)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The folder \"%ls\" cannot be made: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info
    {
    };
    // lstat does not follow a link, so a symbolic link with this name is refused. The folder must
    // belong to the effective user, and group or other permissions are removed: 0755 & 077 is 055,
    // which leads to chmod 0700.
    if (lstat(name.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        ((info.st_mode & 077) != 0 && chmod(name.c_str(), 0700) != 0))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The folder \"%ls\" is not this user's own", path.c_str());
        return false;
    }
    *folder = path;
    return true;
}

bool YSACopyAttachmentFile(const std::wstring& source, const std::wstring& folder, const std::wstring& name,
                           const std::function<bool(const std::wstring&)>& taken, std::wstring* copy)
{
    // Not blocking on a pipe that took the file's place since it was checked.
    const int from = open(YDKToUTF8(source.c_str()).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info
    {
    };
    // Examines the opened descriptor rather than the path, so the answer holds for the very file
    // that is read below.
    if (from < 0 || fstat(from, &info) != 0 || !S_ISREG(info.st_mode))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"\"%ls\" cannot be read as a file", source.c_str());
        if (from >= 0)
            close(from);
        return false;
    }
    bool copied = false;
    // Numbers start at 1, so even the first copy of "a.txt" becomes "a[1].txt". Only a name in use
    // moves on to the next number; other failures end the loop.
    for (unsigned k = 1; k <= kAttachmentMaxNumber && !copied; ++k)
    {
        const std::wstring candidate = YSANumberedAttachmentName(name, k);
        if (taken(candidate))
            continue;
        const std::wstring target = folder + L"/" + candidate;
        const std::string bytes = YDKToUTF8(target.c_str());
        // O_EXCL makes the existence test and the creation one step: a file that appeared after
        // the callback was asked gives EEXIST and is never overwritten.
        const int to = open(bytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (to < 0 && errno == EEXIST)
            continue;
        if (to < 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"\"%ls\" cannot be made: %s", target.c_str(), std::strerror(errno));
            break;
        }
        copied = CopyBytes(from, to);
        // close can report a write error that was delayed until then, so the copy counts only once
        // it succeeds.
        if (close(to) != 0)
            copied = false;
        if (!copied)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"\"%ls\" could not be copied to \"%ls\"", source.c_str(),
                    target.c_str());
            // Removes the partial file, which this call created itself.
            unlink(bytes.c_str());
            break;
        }
        *copy = target;
    }
    close(from);
    return copied;
}
