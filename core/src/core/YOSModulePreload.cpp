/*
 * Opens the module libraries named in a hint file on a background thread, so that the loader's
 * later open of the same files finds them in memory. Start reads the hint and launches the thread,
 * Finish joins it and drops the extra references, and NoteHint stores the names for a later run.
 * They meet in one State behind a lock, whose asked and finished flags are set once and never
 * cleared. Finish belongs after the loader has opened its modules, since closing earlier can
 * unload them again.
 */
#include "YOSModulePreload.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "YDKPlatform.h"
#include "YOSFileSystemImpl.h"
#include "YOSModuleChoice.h"

namespace yosmodulepreload
{
namespace
{
constexpr char kHeader[] = "yorel module preload 1";
constexpr char kExtension[] = ".so";
// Far above any hint Format writes.
constexpr size_t kMaxHintBytes = 64 * 1024;

struct State
{
    // Guards every other member but stop, which the thread reads between two files without taking
    // it.
    std::mutex lock;
    bool asked = false;
    bool finished = false;
    // Set when the process ends with the thread still opening.
    std::atomic<bool> stop{false};
    std::thread thread;
    std::vector<void*> handles;
};

// Never destroyed: the opening thread may still use it while the process's
// static destructors run.
State& TheState()
{
    static State* state = new State();
    return *state;
}

// A process that ends before its core loaded modules (exit() from the
// program's start) lets the thread finish its current file first: the
// libraries it opens must not be torn down under it.
struct JoinAtExit
{
    ~JoinAtExit()
    {
        State& state = TheState();
        std::thread thread;
        {
            std::lock_guard<std::mutex> hold(state.lock);
            state.stop = true;
            // The thread is moved out under the lock and joined outside it. It takes the same lock
            // to hand over its handles, so joining while holding the lock would never end.
            thread.swap(state.thread);
        }
        if (thread.joinable())
            thread.join();
    }
} s_joinAtExit;

void* OpenFile(const std::string& folder, const std::string& name)
{
    if (!AcceptableName(name) || folder.empty())
        return nullptr;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    struct stat info;
    // lstat looks at the entry itself, so a link is refused even when it leads to a regular file.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    // The loader's flags (YDKLoadLibrary), so that its own open only counts up.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr)
        ::dlerror(); // a stale name costs only the gain
    return handle;
}
} // namespace

bool AcceptableName(const std::string& name)
{
    // sizeof counts the terminating NUL, so the suffix is 3 long. ".so" alone is refused, "a.so"
    // passes. Without a slash a name cannot lead out of the folder it is joined to.
    const size_t suffix = sizeof(kExtension) - 1;
    return name.size() > suffix && name.size() <= kMaxNameBytes && name != ".." &&
           name.find_first_of(std::string("/\r\n\0", 4)) == std::string::npos &&
           name.compare(name.size() - suffix, suffix, kExtension) == 0;
}

std::string Format(const std::vector<std::string>& names)
{
    // An empty result means refusal. An empty list is no refusal: it gives a header and "end".
    if (names.size() > kMaxNames)
        return std::string();
    std::string text = std::string(kHeader) + "\n";
    for (const std::string& name : names)
    {
        if (!AcceptableName(name))
            return std::string();
        text += "module " + name + "\n";
    }
    return text + "end\n";
}

bool Parse(const std::string& text, std::vector<std::string>* names)
{
    names->clear();
    const std::string head = std::string(kHeader) + "\n";
    // A text shorter than the header compares unequal, so it fails here as well.
    if (text.size() > kMaxHintBytes || text.compare(0, head.size(), head) != 0)
        return false;
    size_t at = head.size();
    for (;;)
    {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break; // cut short
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == "end")
        {
            // "end" has to be the last line; text after it makes the whole hint invalid. Every
            // failure clears the names, so a caller never gets part of a list.
            if (at == text.size())
                return true;
            break;
        }
        static const std::string kWord = "module ";
        if (line.compare(0, kWord.size(), kWord) != 0 || names->size() >= kMaxNames)
            break;
        std::string name = line.substr(kWord.size());
        if (!AcceptableName(name))
            break;
        names->push_back(std::move(name));
    }
    names->clear();
    return false;
}

std::string ProgramFile()
{
    char path[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string SystemFolder()
{
    // The folder CreateCore hands the system service, whose file system makes
    // the loader's folder of it.
    char folder[4096];
    YDKGetApplicationDirectory(folder, sizeof(folder));
    return folder[0] != 0 ? std::string(folder) + "system" : std::string();
}

std::string UserFolder()
{
    // Judged, never made or mended: the system service did that at the
    // core's start, and refuses a folder that is not this user's alone.
    const std::wstring wide = YOSFileSystemImpl::_GetUserFolder();
    const std::string folder = wide.empty() ? std::string() : YOSPathToOS(wide);
    // The mask 077 covers all rights of group and others: mode 0700 passes, 0750 leaves 050 and is
    // refused. With lstat a link counts as no folder.
    struct stat info;
    if (folder.empty() || ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return std::string();
    return folder;
}

std::string HintPath(const std::string& userFolder, const std::string& program, const std::string& systemFolder)
{
    // An empty path stands for "no hint": ReadHint fails to open it and NoteHint declines it.
    if (userFolder.empty() || program.empty() || systemFolder.empty())
        return std::string();
    // The program is part of the key, so programs sharing a user folder keep separate hints.
    return yosmodulechoice::HashedFilePath(userFolder, "preload", program + "\n" + systemFolder, "hint");
}

bool ReadHint(const std::string& path, std::vector<std::string>* names)
{
    names->clear();
    // Not a link, and no wait on a pipe put in its place.
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info;
    std::string text;
    // The checks run on the open descriptor, so they hold for the very file that is read, even if
    // the path is replaced meanwhile.
    bool readable = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                    static_cast<uint64_t>(info.st_size) <= kMaxHintBytes;
    char buffer[4096];
    ssize_t got = 0;
    while (readable && (got = ::read(file, buffer, sizeof(buffer))) > 0)
    {
        text.append(buffer, static_cast<size_t>(got));
        // The file may grow after fstat, so the limit is checked again with each block.
        readable = text.size() <= kMaxHintBytes;
    }
    ::close(file);
    // got is 0 only when the end was reached or nothing was read; a read error leaves -1 and
    // fails.
    return readable && got == 0 && Parse(text, names);
}

bool NoteHint(const std::string& path, const std::vector<std::string>& names)
{
    if (path.empty())
        return false;
    std::vector<std::string> earlier;
    const bool held = ReadHint(path, &earlier);
    // True is answered only when the file changed. The same names in another order count as
    // different, as they are opened in that order.
    if (held && earlier == names)
        return false;
    if (names.empty())
        return ::unlink(path.c_str()) == 0;
    const std::string text = Format(names);
    // Names that Format refuses leave the earlier hint in place.
    return !text.empty() && yosmodulechoice::WriteWhole(path, text, 0600);
}

std::vector<void*> OpenFiles(const std::string& folder, const std::vector<std::string>& names)
{
    // Names that do not open are skipped, so the list can be shorter than names. The caller has to
    // close the handles.
    std::vector<void*> handles;
    for (const std::string& name : names)
        if (void* handle = OpenFile(folder, name))
            handles.push_back(handle);
    return handles;
}

size_t Start()
{
    State& state = TheState();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.asked)
            return 0;
        // Set before the hint is read, and kept even when there is none, so a second call returns
        // at once without waiting for the first.
        state.asked = true;
    }
    const std::string folder = SystemFolder();
    std::vector<std::string> names;
    if (!ReadHint(HintPath(UserFolder(), ProgramFile(), folder), &names) || names.empty())
        return 0;
    std::lock_guard<std::mutex> hold(state.lock);
    // The lock was free while the hint was read, so Finish may have run by now. It does its work
    // only once and would not join a thread started after it.
    if (state.finished)
        return 0;
    try
    {
        // Folder and names are copied, since Start returns while the thread still runs. The state
        // can go by reference because it is never destroyed.
        state.thread = std::thread([folder, names, &state] {
            ::pthread_setname_np(::pthread_self(), "Module Preload");
            std::vector<void*> handles;
            for (const std::string& name : names)
            {
                if (state.stop)
                    break;
                if (void* handle = OpenFile(folder, name))
                    handles.push_back(handle);
            }
            // The handles are gathered locally and published in one step, so the lock is not held
            // during the slow opens.
            std::lock_guard<std::mutex> done(state.lock);
            state.handles = std::move(handles);
        });
    }
    catch (...)
    {
        return 0; // no thread: the loader opens them itself
    }
    // Counts the names given to the thread, not the libraries that opened.
    return names.size();
}

bool Asked()
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.asked;
}

void Finish()
{
    State& state = TheState();
    std::thread thread;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.finished)
            return;
        // Set even when nothing was started, which bars a later Start from launching a thread.
        state.finished = true;
        thread.swap(state.thread);
    }
    // stop is not set here, so this waits for the rest of the list. Only after the join are the
    // handles complete.
    if (thread.joinable())
        thread.join();
    std::vector<void*> handles;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        handles.swap(state.handles);
    }
    // Closed in the reverse of the opening order. Each close drops one reference, so a library the
    // loader has opened too stays loaded.
    for (auto handle = handles.rbegin(); handle != handles.rend(); ++handle)
        ::dlclose(*handle);
}
} // namespace yosmodulepreload

YOS_EXPORT uint32_t YOSPreloadModules()
{
    // The hint is limited to 64 KiB of text, so the count of its names fits 32 bits.
    return static_cast<uint32_t>(yosmodulepreload::Start());
}

YOS_EXPORT void YOSEndModulePreload()
{
    yosmodulepreload::Finish();
}
