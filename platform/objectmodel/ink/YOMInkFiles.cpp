/*
 * Moves attachments between files, ZIP containers and folders of the running user.
 * WriteZipReplacing lets a callback fill a container in a temporary file, which takes the place of
 * the old one when every step went well; the copy functions put files or entries of other
 * containers into it. For reading, NewSharedDocumentFolder makes a private folder that lasts as
 * long as somebody holds it, and an Unpacker writes entries below a given folder through directory
 * descriptors. Live folders stand in a table under one lock, and the process id in their names
 * lets RemoveDeadFolders clear away what ended processes left.
 */
#include "YOMInkFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YDKServices.h"
#include "YOMInkFormat.h"
#include "YOSEncryption.h"
#include "yom/YOMObjectModel.h"

namespace yomink
{
namespace
{
// Holds a descriptor until the end of the scope. A negative one, from a failed open, is allowed,
// and callers test Get() for it; copying is off because two owners would close the same number
// twice.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// True with got below size means the end of the file, as a short read alone goes on reading. The
// copy loops depend on this: a piece that is not full is their last.
bool ReadAll(int fd, char* buffer, size_t size, size_t& got)
{
    got = 0;
    while (got < size)
    {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Empty parts are kept, which IsPlainRelativePath needs to refuse them: "a//b" gives "a", "" and
// "b", and "a/" gives "a" and "".
std::vector<std::string> Parts(const std::string& path)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (true)
    {
        const size_t slash = path.find('/', from);
        parts.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos)
            return parts;
        from = slash + 1;
    }
}

// A folder of this user alone, made (mode 0700) when missing: a link, no
// folder or another user's folder (one planted in a folder every user may
// write) is refused, and a folder of ours open to others is closed to them.
// Judged and changed through one descriptor, so that a folder swapped for a
// link in between is not followed.
bool MakePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (folder.Get() < 0 || ::fstat(folder.Get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::fchmod(folder.Get(), 0700) == 0;
}

void ListBelow(const std::string& root, const std::string& relative, std::vector<std::string>& files, int depth)
{
    if (depth > int(kMaxDepth))
        return;
    DIR* dir = ::opendir((relative.empty() ? root : root + "/" + relative).c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string child = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        // lstat does not follow links, so a link counts as neither folder nor file and is left
        // out; the walk cannot run in a circle through one.
        if (::lstat((root + "/" + child).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            ListBelow(root, child, files, depth + 1);
        else if (S_ISREG(info.st_mode))
            files.push_back(child);
    }
    ::closedir(dir);
}
} // namespace

bool DigestFile(const std::string& path, std::wstring& digest)
{
    YDKPtr<YOSEncryptionFactory> encryption;
    YDKPtr<YOSIO> hash;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&encryption) || encryption.IsNull() ||
        !encryption->CreateHash(L"SHA-256", &hash) || hash.IsNull())
        return false;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return false;
    std::unique_ptr<char[]> buffer(new char[kCopyPiece]);
    size_t got = 0;
    do
    {
        uint32_t written = 0;
        if (!ReadAll(file.Get(), buffer.get(), kCopyPiece, got) ||
            (got != 0 && (!hash->Write(buffer.get(), 1, uint32_t(got), &written) || written != got)))
            return false;
    } while (got == kCopyPiece);
    wchar_t text[65] = {};
    uint32_t read = 0;
    if (!hash->Read(text, sizeof(wchar_t), 64, &read) || read != 64)
        return false;
    digest.assign(text, 64);
    for (wchar_t& c : digest)
        c = wchar_t(std::towlower(c));
    return true;
}

bool CopyFileToEntry(YOSZipFileIO* zip, const std::wstring& entry, const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return false;
    YDKPtr<YOSZipEntryOptions> options;
    if (zip->QueryInterface(IID_YOSZipEntryOptions, options.Receive()) && !options.IsNull())
        options->SetNextEntryLevel(kLevelStored);
    if (!zip->OpenEntry(entry.c_str()))
        return false;
    std::unique_ptr<char[]> buffer(new char[kCopyPiece]);
    bool ok = true;
    size_t got = 0;
    do
    {
        uint32_t written = 0;
        ok = ReadAll(file.Get(), buffer.get(), kCopyPiece, got) &&
             (got == 0 || (zip->Write(buffer.get(), 1, uint32_t(got), &written) && written == got));
    } while (ok && got == kCopyPiece);
    return zip->CloseEntry() && ok;
}

bool CopyEntryToEntry(YOSZipFileIO* zip, const std::wstring& entry, const std::string& container,
                      const std::wstring& source)
{
    YDKPtr<YOSZipFileIO> from;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&from) || from.IsNull() ||
        !from->Open(YDKFromUTF8(container.c_str()).c_str(), YOS_IO_READ))
        return false;
    if (!from->OpenEntry(source.c_str()))
    {
        from->Close();
        return false;
    }
    YDKPtr<YOSZipEntryOptions> options;
    if (zip->QueryInterface(IID_YOSZipEntryOptions, options.Receive()) && !options.IsNull())
        options->SetNextEntryLevel(kLevelStored);
    bool ok = zip->OpenEntry(entry.c_str()) != 0;
    // The buffer also records that the target entry was opened: ok may turn false while copying,
    // and the entry must still be closed below.
    std::unique_ptr<char[]> buffer(ok ? new char[kCopyPiece] : nullptr);
    while (ok)
    {
        uint32_t read = 0, written = 0;
        if (!from->Read(buffer.get(), 1, kCopyPiece, &read))
        {
            // The end of the entry, or a fault of the archive.
            ok = from->GetLastError() == YOS_IO_ERROR_END;
            break;
        }
        if (read == 0)
            break;
        ok = zip->Write(buffer.get(), 1, read, &written) && written == read;
    }
    if (buffer)
        ok = zip->CloseEntry() && ok;
    // Closing an entry read to its end checks its checksum.
    ok = from->CloseEntry() && ok;
    from->Close();
    return ok;
}

uint32_t WriteZipReplacing(const wchar_t* path, const std::function<uint32_t(YOSZipFileIO* zip)>& write)
{
    YDKAtomicFile file;
    if (g_oIOFactory.IsNull() || !YDKBeginAtomicFile(path, file))
        return YOM_SERIALIZER_FAILED;
    YDKPtr<YOSZipFileIO> zip;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull() ||
        !zip->Open(YDKFromUTF8(file.temporary.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
    {
        YDKAbandonAtomicFile(file);
        return YOM_SERIALIZER_FAILED;
    }
    // The archive is closed before the commit, as closing writes the central directory. A failed
    // close replaces a good code; a failure the callback reported is kept.
    uint32_t code = write(zip);
    // Every write is checked, the closing one (the central directory) too.
    if (!zip->Close() && code == YOM_SERIALIZER_OK)
        code = YOM_SERIALIZER_FAILED;
    if (code != YOM_SERIALIZER_OK)
    {
        YDKAbandonAtomicFile(file);
        return code;
    }
    return YDKCommitAtomicFile(file) ? YOM_SERIALIZER_OK : YOM_SERIALIZER_FAILED;
}

// True means go on: a missing receiver, event factory or event does not stop the work. False comes
// from a receiver that set cancel.
bool PostProgress(YOMProgressReceiver* receiver, uint32_t eventId, uint32_t kind, uint32_t total, uint32_t current)
{
    if (receiver == nullptr || g_oEventFactory.IsNull())
        return true;
    YOM_PROGRESS_RECORD record{};
    record.header.size = sizeof(record);
    record.header.id = eventId;
    record.header.senderAccessor = &YOSEventValueAccessor;
    // Current counts from 1 and the share is that of the items finished before it: item 3 of 4
    // gives (300 - 100) / 4 = 50, and the last one gives 75.
    record.percentage = total != 0 ? (current * 100u - 100u) / total : 0;
    record.kind = kind;
    record.total = total;
    record.current = current;
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateEvent(&record.header, &event) || event.IsNull())
        return true;
    receiver->OnEvent(event);
    // The receiver answers in the event's own copy of the record.
    const YOS_EVENT_RECORD* after = event->GetData();
    return after == nullptr || after->size < sizeof(YOM_PROGRESS_RECORD) ||
           reinterpret_cast<const YOM_PROGRESS_RECORD*>(after)->cancel == 0;
}

bool ListFolder(const std::string& folder, std::vector<std::string>& files)
{
    struct stat info;
    // stat follows a link given as the folder itself, unlike the lstat used below it. The paths
    // come back relative to the folder, in the order readdir gives.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    ListBelow(folder, "", files, 0);
    return true;
}

std::string AttachmentRoot()
{
    // The variable counts when it names an absolute path to a folder owned by this user. Otherwise
    // a folder with the user id in its name is made under the temporary folder, so that users
    // sharing /tmp do not meet.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    struct stat info;
    if (runtime != nullptr && *runtime == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::getuid())
        base = runtime;
    else
    {
        const char* temporary = std::getenv("TMPDIR");
        base = std::string(temporary != nullptr && *temporary == '/' ? temporary : "/tmp") + "/yorel-runtime-" +
               std::to_string(::getuid());
        if (!MakePrivateFolder(base))
        {
            static std::once_flag told;
            std::call_once(told, [&] {
                YDK_LOG(YOS_LOG_ERROR, nullptr,
                        L"The runtime folder %hs is not this user's alone: lessons' attachments are not unpacked",
                        base.c_str());
            });
            return std::string();
        }
    }
    const std::string root = base + "/" + YDKToUTF8(YOM_ATTACHMENT_FOLDER);
    return MakePrivateFolder(root) ? root : std::string();
}

std::string NewDocumentFolder()
{
    const std::string root = AttachmentRoot();
    if (root.empty())
        return root;
    // mkdtemp replaces the six X and makes the folder with mode 0700, giving for instance
    // 4711-aB3xYz. RemoveDeadFolders reads the number before the dash, so the two must change
    // together.
    std::string pattern = root + "/" + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return ::mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

void RemoveTree(const std::string& folder)
{
    if (folder.empty())
        return;
    ::nftw(
        folder.c_str(),
        [](const char* path, const struct stat*, int type, struct FTW*) {
            // FTW_DEPTH hands over a folder after its contents, so rmdir can find it empty; with
            // FTW_PHYS links are removed themselves instead of being followed.
            if (type == FTW_DP)
                ::rmdir(path);
            else
                ::unlink(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

namespace
{
// The folders handed out and not yet removed, by path: objects made later
// from a path below one find it and hold it.
struct LiveFolders
{
    std::mutex lock;
    std::map<std::string, std::weak_ptr<const std::string>> folders;
};

LiveFolders& Live()
{
    static LiveFolders live;
    return live;
}
} // namespace

std::shared_ptr<const std::string> NewSharedDocumentFolder()
{
    std::string folder = NewDocumentFolder();
    if (folder.empty())
        return nullptr;
    // The folder's life is the pointer's: when the last holder lets go, this deleter runs and
    // removes the tree. The inner block drops the lock before that slow walk, and the table entry
    // goes first, so that no search comes upon a folder being removed.
    std::shared_ptr<const std::string> shared(new std::string(std::move(folder)), [](const std::string* held) {
        {
            LiveFolders& live = Live();
            std::lock_guard<std::mutex> guard(live.lock);
            const auto found = live.folders.find(*held);
            if (found != live.folders.end() && found->second.expired())
                live.folders.erase(found);
        }
        RemoveTree(*held);
        delete held;
    });
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.folders[*shared] = shared;
    return shared;
}

std::shared_ptr<const std::string> FindSharedDocumentFolder(const std::string& path)
{
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    // Few documents are open at once: every folder is looked at.
    for (const auto& entry : live.folders)
    {
        const std::string& folder = entry.first;
        // The slash test keeps /r/12-ab from matching /r/12-abc/x. The folder itself does not
        // match, since something must follow the slash. The result is null when the last holder
        // has just let go.
        if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/')
            return entry.second.lock();
    }
    return nullptr;
}

void RemoveDeadFolders()
{
    const std::string root = AttachmentRoot();
    DIR* dir = root.empty() ? nullptr : ::opendir(root.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> dead;
    while (const dirent* entry = ::readdir(dir))
    {
        char* end = nullptr;
        // A name such as 4711-aB3xYz gives 4711 and stops at the dash; names of another form are
        // left alone.
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || end == nullptr || *end != '-')
            continue;
        // Signal 0 sends nothing and just asks whether the process exists. EPERM means it does,
        // under another user, so ESRCH alone marks a folder as dead.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            dead.push_back(root + "/" + entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& folder : dead)
        RemoveTree(folder);
}

bool IsPlainRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    for (const std::string& part : Parts(path))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

Unpacker::Unpacker(const std::string& folder) : m_folder(folder)
{
    // Paths below are resolved from this descriptor, so exchanging the folder's name later does
    // not lead elsewhere. A failed open leaves a negative value, and _Parent then refuses each
    // call.
    m_nFolder = folder.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

Unpacker::~Unpacker()
{
    if (m_nFolder >= 0)
        ::close(m_nFolder);
}

// Returns a descriptor of the folder that holds the last part, or -1. For "a/b/c" it opens a, then
// b from a, and sets last to c; for "c" the result is m_nFolder itself, so callers close it when
// it differs from that.
int Unpacker::_Parent(const std::string& relative, bool make, std::string& last)
{
    if (m_nFolder < 0 || !IsPlainRelativePath(relative))
        return -1;
    std::vector<std::string> parts = Parts(relative);
    last = parts.back();
    parts.pop_back();
    int at = m_nFolder;
    for (const std::string& part : parts)
    {
        if (make && ::mkdirat(at, part.c_str(), 0700) != 0 && errno != EEXIST)
            at = -1;
        // Opening part by part with O_NOFOLLOW refuses a link at each level; a single open of the
        // whole path would check the last part alone.
        const int next = at < 0 ? -1 : ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (at != m_nFolder && at >= 0)
            ::close(at);
        if (next < 0)
            return -1;
        at = next;
    }
    return at;
}

bool Unpacker::MakeFolder(const std::string& relative)
{
    std::string last;
    const int parent = _Parent(relative, true, last);
    if (parent < 0)
        return false;
    bool ok = ::mkdirat(parent, last.c_str(), 0700) == 0 || errno == EEXIST;
    if (ok)
    {
        // EEXIST may also stand for a file or a link of that name, so success needs the name to
        // open as a folder.
        const int folder = ::openat(parent, last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ok = folder >= 0;
        if (ok)
            ::close(folder);
    }
    if (parent != m_nFolder)
        ::close(parent);
    return ok;
}

bool Unpacker::Extract(YOSZipFileIO* zip, const std::wstring& entry, const std::string& relative, uint64_t& total,
                       uint64_t limit)
{
    std::string last;
    const int parent = _Parent(relative, true, last);
    if (parent < 0)
        return false;
    // O_EXCL refuses a name that is there already, a link included, so a second entry of the same
    // name fails instead of overwriting the first.
    FileDescriptor file(
        ::openat(parent, last.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (parent != m_nFolder)
        ::close(parent);
    if (file.Get() < 0 || !zip->OpenEntry(entry.c_str()))
        return false;
    uint32_t declared = 0;
    // The declared size is counted before a byte is written: with 900 unpacked, 200 declared and a
    // limit of 1000, the entry is refused. The sum is 64 bits wide, so that adding sizes does not
    // wrap at 32 bits.
    bool ok = zip->GetSize(&declared) != 0 && total + declared <= limit;
    std::unique_ptr<char[]> buffer(ok ? new char[kCopyPiece] : nullptr);
    uint64_t done = 0;
    while (ok)
    {
        uint32_t read = 0;
        if (!zip->Read(buffer.get(), 1, kCopyPiece, &read) || read == 0)
            break;
        done += read;
        // Data beyond the declared size stops the loop before it is written, so the limit holds
        // even when an entry declares too little.
        ok = done <= declared && WriteAll(file.Get(), buffer.get(), read);
    }
    // The loop ends alike on a failed read and at the end of the data; comparing the counts finds
    // an entry that came up short.
    ok = ok && done == declared;
    // Closing an entry read to its end checks its checksum.
    ok = zip->CloseEntry() && ok;
    total += declared;
    return ok;
}
} // namespace yomink
