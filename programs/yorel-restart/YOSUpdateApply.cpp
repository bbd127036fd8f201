/*
 * Applies a staged update with one UpdateStep per call: it reads the removal list into memory,
 * renames the staged files folder by folder, deletes the listed files, renames the list itself and
 * clears the staging folder. That order lets a stopped run start over, since files already renamed
 * are gone from the staging side and the list stays there until the end. The tree is walked
 * through open folders held by Descriptor, each name being resolved in its own folder.
 * RemovedListReader collects the list from the XML parser, which ReaderServices makes available
 * when no core has done so.
 */
#include "YOSUpdateApply.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSFileSystemImpl.h"
#include "YOSIOFactoryImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"
#include "YOSXML.h"
#include "YOSXMLFactoryImpl.h"

namespace
{
// Where the component manager leaves the list, below the update folder.
constexpr const char kRemovedList[] = "system/aps_addonmanager/installed/removed_files.xml";
// With these flags an open fails on a plain file and on a link in the last part of the path, so a
// successful open proves a real folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Owns one file descriptor. A negative value means none, so the result of an open call can be
// passed in unchecked and tested with Valid() afterwards.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and the second close could hit a descriptor opened
    // in between.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// One reference, released at the end of the scope.
template <class T> struct Held
{
    // Public so that a factory call can fill it through &p.
    T* p = nullptr;
    Held() = default;
    ~Held()
    {
        if (p != nullptr)
            p->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// The names in a folder other than "." and "..", sorted so that every run
// takes the same order.
std::vector<std::string> NamesIn(int folder)
{
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // used and the caller's stays open. Both share one read position, hence the rewind before
    // reading.
    const int copy = ::dup(folder);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr)
    {
        // When fdopendir fails, the duplicate still belongs to this function.
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The services the core's XML reader reaches, set only while no core is
// there (this runs before any core is made).
class ReaderServices
{
public:
    // The XML factory stands for all four services: if it is set, a core is taken to be there and
    // nothing is touched.
    ReaderServices() : m_bOwn(g_pYOSXMLFactory.Get() == nullptr)
    {
        if (!m_bOwn)
            return;
        g_pYOSSystem.Set(new YOSSystemImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
        g_pYOSIOFactory.Set(new YOSIOFactoryImpl());
        g_pYOSXMLFactory.Set(new YOSXMLFactoryImpl());
    }
    ~ReaderServices()
    {
        // The choice made in the constructor is reused, because by now the factory is set in
        // either case.
        if (!m_bOwn)
            return;
        g_pYOSXMLFactory.Clear();
        g_pYOSIOFactory.Clear();
        g_pYOSObjectFactory.Clear();
        g_pYOSSystem.Clear();
    }
    ReaderServices(const ReaderServices&) = delete;
    ReaderServices& operator=(const ReaderServices&) = delete;

private:
    const bool m_bOwn;
};

// Collects the LOCATION of every FILE element. The parser accepts a
// document cut short, so the list counts only once its REMOVED element ends.
class RemovedListReader final : public YOSXMLParserCallback
{
public:
    std::vector<std::wstring> locations;
    bool complete = false;

    YOSBOOL CanContinue() override { return 1; }
    void OnStartDocument() override {}
    void OnEndDocument() override {}
    void OnStartElement(const wchar_t* name, const wchar_t** attributes) override
    {
        // Only the outermost element is met at depth 0, so it alone decides whether this document
        // is a removal list.
        if (m_depth++ == 0)
            m_bRecord = std::wcscmp(name, L"REMOVED") == 0;
        if (!m_bRecord || std::wcscmp(name, L"FILE") != 0 || attributes == nullptr)
            return;
        // The attributes are a flat array of name, value, name, value, ended by a null; hence the
        // step of two.
        for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
            if (std::wcscmp(attributes[i], L"LOCATION") == 0)
                locations.push_back(attributes[i + 1]);
    }
    // For a REMOVED holding one FILE the depth goes 1, 2, 1, 0, and complete turns true only at
    // the last step. A document cut off after the FILE stays at 1 and incomplete.
    void OnEndElement(const wchar_t*) override { complete = --m_depth == 0 && m_bRecord; }
    void OnCharacterData(const wchar_t*, uint32_t) override {}
    void OnStartCDATA() override {}
    void OnEndCDATA() override {}
    void OnProcessingInstruction(const wchar_t*, const wchar_t*) override {}
    void OnNotationDecl(const wchar_t*, const wchar_t*, const wchar_t*) override {}
    void OnUnparsedEntityDecl(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override {}
    void OnComment(const wchar_t*) override {}

private:
    int m_depth = 0;
    bool m_bRecord = false;
};

class UpdateStep
{
public:
    UpdateStep(const std::string& installation, YOSDebug& logger, size_t moveLimit)
        : m_installation(installation), m_logger(logger), m_movesLeft(moveLimit)
    {
    }

    YOSUpdateResult Run()
    {
        // No O_NOFOLLOW here, unlike kFolderFlags: the installation path itself may be a link.
        Descriptor root(::open(m_installation.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.Valid())
        {
            YOS_UPDATE_LOG(m_logger, YOS_LOG_ERROR, L"The installation '%s' cannot be opened: %s",
                           m_installation.c_str(), std::strerror(errno));
            return YOSUpdateResult::FAILED;
        }
        // Only ENOENT means that no update waits. Another error goes on to the open below, which
        // reports its own failure.
        struct stat info = {};
        if (::fstatat(root.Get(), YOS_UPDATE_FOLDER, &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return YOSUpdateResult::NONE;
        Descriptor update(::openat(root.Get(), YOS_UPDATE_FOLDER, kFolderFlags));
        if (!update.Valid())
        {
            YOS_UPDATE_LOG(m_logger, YOS_LOG_ERROR, L"The update folder of '%s' is not a folder: %s",
                           m_installation.c_str(), std::strerror(errno));
            return YOSUpdateResult::FAILED;
        }
        // Read first: the list itself is moved only once everything else is
        // in place, so an interrupted run still finds it.
        const std::vector<std::wstring> removed = ReadRemovedList();
        // Nothing is deleted until every move has succeeded.
        if (!MoveTree(update.Get(), root.Get(), ""))
            return YOSUpdateResult::FAILED;
        // Deleting after moving means that a path both staged and listed ends up deleted.
        for (const std::wstring& location : removed)
            DeleteListed(root.Get(), location);
        // The list must be out of the update folder before RemoveFolder runs, which would delete
        // it with the rest; the short circuit keeps the folder when that move fails.
        if (!MoveListLast(update.Get(), root.Get()) || !RemoveFolder(root.Get(), YOS_UPDATE_FOLDER, YOS_UPDATE_FOLDER))
            return YOSUpdateResult::FAILED;
        // The counts cover this run only, not files an interrupted run had moved before; the list
        // itself counts as a moved file.
        YOS_UPDATE_LOG(m_logger, YOS_LOG_STATUS, L"The staged update was applied to '%s': %d files moved, %d removed",
                       m_installation.c_str(), static_cast<int>(m_moved), static_cast<int>(m_deleted));
        return YOSUpdateResult::APPLIED;
    }

private:
    std::string UpdatePath(const std::string& relative) const { return std::string(YOS_UPDATE_FOLDER) + "/" + relative; }

    std::vector<std::wstring> ReadRemovedList()
    {
        const std::string path = m_installation + "/" + UpdatePath(kRemovedList);
        struct stat info = {};
        // An update without a list is ordinary and removes nothing, so this is not logged.
        if (::lstat(path.c_str(), &info) != 0)
            return {};
        RemovedListReader reader;
        // Declared before file and parser, so it is destroyed after them: both are released while
        // the services still exist.
        ReaderServices services;
        Held<YOSIO> file;
        Held<YOSXMLParser> parser;
        bool parsed = false;
        if (S_ISREG(info.st_mode) && g_pYOSIOFactory->CreateFileIO(&file.p) &&
            file.p->Open(YOSPathFromOS(path.c_str()).c_str(), YOS_IO_READ) && g_pYOSXMLFactory->CreateParser(&parser.p))
        {
            parsed = parser.p->Parse(&reader, file.p) != 0 && reader.complete;
            file.p->Close();
        }
        // An unreadable list does not stop the update: the empty result lets the moves go ahead.
        if (!parsed)
        {
            YOS_UPDATE_LOG(m_logger, YOS_LOG_ERROR, L"The list of removed files '%s' cannot be read: no file is removed",
                           path.c_str());
            return {};
        }
        return reader.locations;
    }

    // Moves every file of `from` onto the same name in `to`, folders first
    // made there; `relative` is the folder's path below the update folder.
    bool MoveTree(int from, int to, const std::string& relative)
    {
        // NamesIn returns a finished list, so renaming entries away does not disturb the reading
        // of the folder.
        for (const std::string& name : NamesIn(from))
        {
            const std::string path = relative.empty() ? name : relative + "/" + name;
            if (path == kRemovedList)
                continue;
            struct stat info = {};
            if (::fstatat(from, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Failed(path, "cannot be examined");
            if (S_ISLNK(info.st_mode) || (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)))
            {
                YOS_UPDATE_LOG(m_logger, YOS_LOG_ERROR, L"'%s' of the update is not a plain file or folder: not moved",
                               UpdatePath(path).c_str());
                continue;
            }
            if (S_ISDIR(info.st_mode))
            {
                // The umask cuts down the mode given to mkdirat (077 turns 0755 into 0700), so it
                // is set again. A folder that was there already keeps its own mode.
                if (::mkdirat(to, name.c_str(), 0755) == 0)
                    ::fchmodat(to, name.c_str(), 0755, 0);
                else if (errno != EEXIST)
                    return Failed(path, "has no folder in the installation");
                Descriptor source(::openat(from, name.c_str(), kFolderFlags));
                // EEXIST above also covers a file or link of that name; opening it as a folder is
                // what tells them apart.
                Descriptor target(::openat(to, name.c_str(), kFolderFlags));
                if (!source.Valid())
                    return Failed(path, "cannot be opened");
                if (!target.Valid())
                    return Failed(path, "is no folder in the installation");
                if (!MoveTree(source.Get(), target.Get(), path))
                    return false;
                continue;
            }
            if (!MoveFile(from, to, name, path))
                return false;
        }
        return true;
    }

    // A rename swaps the target in one step, so an interruption leaves either the old file or the
    // new one. It works only within one file system.
    bool MoveFile(int from, int to, const std::string& name, const std::string& path)
    {
        // Checked before the move: a limit of 2 allows two renames and stops at the third.
        if (m_movesLeft == 0)
        {
            YOS_UPDATE_LOG(m_logger, YOS_LOG_ERROR, L"The staged update was stopped before '%s'", path.c_str());
            return false;
        }
        // rename replaces a link at the target instead of writing through it.
        if (::renameat(from, name.c_str(), to, name.c_str()) != 0)
            return Failed(path, "cannot be moved");
        --m_movesLeft;
        ++m_moved;
        return true;
    }

    // Returns true when there is no list to move, so that an update without one can still finish.
    bool MoveListLast(int update, int root)
    {
        const std::string folder = kRemovedList;
        // Splits the path into the folder "system/aps_addonmanager/installed" and the name
        // "removed_files.xml".
        const size_t slash = folder.rfind('/');
        Descriptor source(::openat(update, folder.substr(0, slash).c_str(), kFolderFlags));
        if (!source.Valid())
            return true;
        struct stat info = {};
        const std::string name = folder.substr(slash + 1);
        if (::fstatat(source.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            return true;
        // MoveTree skips only the list file, not the folder around it, so this folder already
        // exists in the installation.
        Descriptor target(OpenBelow(root, folder.substr(0, slash)));
        return target.Valid() ? MoveFile(source.Get(), target.Get(), name, kRemovedList)
                              : Failed(kRemovedList, "has no folder in the installation");
    }

    // The folder at a relative path below `root`, opened without following a
    // link at any step; -1 when it is missing or not a plain folder.
    static int OpenBelow(int root, const std::string& relative)
    {
        // A duplicate, because the loop closes current at each step and the caller keeps root.
        int current = ::dup(root);
        size_t start = 0;
        while (current >= 0 && start < relative.size())
        {
            // Without a further slash find gives npos, and min turns that into the end of the
            // string. For "a/b" the first round opens "a" with end 1, the second opens "b" with
            // end 3, and start 4 ends the loop.
            const size_t end = std::min(relative.find('/', start), relative.size());
            const int next = ::openat(current, relative.substr(start, end - start).c_str(), kFolderFlags);
            ::close(current);
            current = next;
            start = end + 1;
        }
        return current;
    }

    // Accepts only relative paths with slashes between non-empty names: "a/b" passes, while "/a",
    // "a//b", "a/" and "a/../b" do not.
    static bool IsPlainLocation(const std::wstring& location)
    {
        if (location.empty() || location[0] == L'/' || location.find(L'\\') != std::wstring::npos)
            return false;
        size_t start = 0;
        for (;;)
        {
            const size_t end = location.find(L'/', start);
            const std::wstring segment = location.substr(start, end == std::wstring::npos ? end : end - start);
            if (segment.empty() || segment == L"." || segment == L"..")
                return false;
            if (end == std::wstring::npos)
                return true;
            start = end + 1;
        }
    }

    // Returns nothing because a file that cannot be deleted does not stop the update; it is at
    // most logged.
    void DeleteListed(int root, const std::wstring& location)
    {
        // UpdatePath("") is "update/", and rfind from position 0 matches only at the start:
        // "update/x" is refused, "updates/x" is not.
        const std::string path = YOSPathToOS(location);
        // Nothing of the update folder itself: it goes last as a whole.
        if (!IsPlainLocation(location) || path == YOS_UPDATE_FOLDER || path.rfind(UpdatePath(""), 0) == 0)
        {
            YOS_UPDATE_LOG(m_logger, YOS_LOG_ERROR, L"The removed file '%ls' is not below the installation: skipped",
                           location.c_str());
            return;
        }
        const size_t slash = path.rfind('/');
        Descriptor folder(slash == std::string::npos ? ::dup(root) : OpenBelow(root, path.substr(0, slash)));
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // If the folder is missing, the file is gone already.
        if (!folder.Valid())
            return;
        // Without AT_REMOVEDIR a folder is not removed, and a link is removed itself, not its
        // target. ENOENT is accepted because a repeated run meets files deleted earlier.
        if (::unlinkat(folder.Get(), name.c_str(), 0) == 0)
            ++m_deleted;
        else if (errno != ENOENT)
            YOS_UPDATE_LOG(m_logger, YOS_LOG_ERROR, L"The removed file '%s' cannot be deleted: %s", path.c_str(),
                           std::strerror(errno));
    }

    // Removes a folder and what is left in it, links themselves included.
    bool RemoveFolder(int parent, const std::string& name, const std::string& path)
    {
        {
            // The inner block closes this descriptor before the emptied folder is removed below.
            Descriptor folder(::openat(parent, name.c_str(), kFolderFlags));
            if (!folder.Valid())
                return Failed(path, "cannot be removed");
            for (const std::string& entry : NamesIn(folder.Get()))
            {
                struct stat info = {};
                // If the entry cannot be examined, the unlink is tried anyway and its error
                // decides.
                if (::fstatat(folder.Get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
                {
                    if (!RemoveFolder(folder.Get(), entry, path + "/" + entry))
                        return false;
                }
                else if (::unlinkat(folder.Get(), entry.c_str(), 0) != 0 && errno != ENOENT)
                    return Failed(path + "/" + entry, "cannot be removed");
            }
        }
        // Failed returns false, so it is reached, and logs, only when the removal failed for a
        // reason other than ENOENT.
        return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT || Failed(path, "cannot be removed");
    }

    // Returns false so that a caller can log and give up in one return statement. It must be
    // called directly after the failing system call, since it reports errno.
    bool Failed(const std::string& path, const char* what)
    {
        // Saved first, because the calls made for logging may change errno.
        const int error = errno;
        YOS_UPDATE_LOG(m_logger, YOS_LOG_ERROR,
                       L"'%s' of the staged update %s (%s): the update waits for the next start", path.c_str(), what,
                       std::strerror(error));
        return false;
    }

    const std::string m_installation;
    YOSDebug& m_logger;
    // Counts down across all folders and the list, not per folder.
    size_t m_movesLeft;
    size_t m_moved = 0;
    size_t m_deleted = 0;
};
} // namespace

YOSUpdateResult YOSApplyStagedUpdate(const std::string& installation, YOSDebug& logger, size_t moveLimit)
{
    // A new UpdateStep for each call starts the counters at zero.
    return UpdateStep(installation, logger, moveLimit).Run();
}
