/*
 * Starts programs, loads shared libraries and converts text between wide strings and UTF-8. Both
 * process functions resolve the program, seal an argument plan and prepare the spawn actions, then
 * go through PlatformSpawn. YDKExecuteProcessArgv does so from a short-lived intermediate process
 * and gets the pid and start errors back over pipes, while YDKRunProcess starts a direct child,
 * may collect its output and waits for its exit code. Unused pipe ends must be closed in time,
 * since a reader sees the end only when the last writer is gone.
 */
#include "YDKPlatform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "YDKGlobals.h"

extern char** environ;

namespace
{
// Longest path, in wide characters, that YDKLoadLibrary accepts.
constexpr size_t kPlatformMaxPath = 4096;

// Logs through the logger handed to a platform function, when there is one.
#define PLATFORM_LOG(logger, level, ...)                                                            \
    do                                                                                              \
    {                                                                                               \
        if ((logger) != nullptr)                                                                    \
            (logger)->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (level),       \
                                YOS_LOG_FLAG_SHARED, 0, nullptr, __VA_ARGS__);                      \
    } while (0)

bool PlatformIsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Everything a child needs to exec, prepared before fork: nothing after fork
// allocates, converts or locks.
struct PlatformExecPlan
{
    std::string path;
    std::vector<std::string> arguments;
    std::vector<char*> argv;

    // Stores pointers into the strings of arguments, so it must run after the last change to them,
    // and the plan must not be copied afterwards. The closing null ends the list for exec.
    void Seal()
    {
        argv.clear();
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
    }
};

// Where a program name without "/" is found, as execvp would find it; the
// name itself when no folder of PATH holds an executable of that name.
std::string PlatformResolveProgram(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    size_t start = 0;
    // The <= lets an empty last entry count: for "/bin:" the second pass starts at 5, the length,
    // and finds an empty folder, which stands for the current one.
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        struct stat info = {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return name;
}

// What a spawned child is given: standard output and error as the
// descriptors given (where not -1), no other descriptor above 2. Made before
// any fork: nothing after a fork allocates.
struct PlatformSpawnActions
{
    PlatformSpawnActions(int stdoutFd, int stderrFd)
    {
        error = posix_spawn_file_actions_init(&actions);
        // made is kept apart from error, since a later step can fail after the init succeeded and
        // the actions must still be destroyed.
        made = error == 0;
        if (error == 0 && stdoutFd >= 0)
            error = posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
        if (error == 0 && stderrFd >= 0)
            error = posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
        // This comes last, because the descriptors copied above usually lie above 2 and would
        // otherwise be closed before use.
        if (error == 0)
            error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    ~PlatformSpawnActions()
    {
        if (made)
            posix_spawn_file_actions_destroy(&actions);
    }
    PlatformSpawnActions(const PlatformSpawnActions&) = delete;
    PlatformSpawnActions& operator=(const PlatformSpawnActions&) = delete;

    posix_spawn_file_actions_t actions;
    int error = 0;
    bool made = false;
};

// Starts the plan's program as a child the way vfork makes one, in the
// caller's address space until its exec: a fork of a large process copies
// every page table only for the exec to throw the copy away. Answers 0 or
// the errno of the failed start, the exec's included. Allocates nothing.
int PlatformSpawn(const PlatformExecPlan& plan, const PlatformSpawnActions& spawn, pid_t* child)
{
    if (spawn.error != 0)
        return spawn.error;
    return posix_spawn(child, plan.path.c_str(), &spawn.actions, nullptr, plan.argv.data(), environ);
}

// Reads exactly `size` bytes unless the pipe ends first; answers the count
// read, or -1 on an error.
ssize_t PlatformReadFully(int fd, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Waits for a child; answers its wait status, or -1.
int PlatformWait(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

void PlatformClose(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // With -1 stored, a second call does nothing and cannot close a descriptor that has since got
    // the same number.
    fd = -1;
}

// The text of an errno value, thread-safe.
std::string PlatformErrorText(int error)
{
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which need not lie in buffer, so the returned pointer
    // is the one to use.
    return std::string(::strerror_r(error, buffer, sizeof(buffer)));
}
} // namespace

std::string YDKToUTF8(const wchar_t* text)
{
    std::string result;
    if (text == nullptr)
        return result;
    unsigned char bytes[4];
    for (const wchar_t* p = text; *p != 0; ++p)
    {
        uint32_t c = static_cast<uint32_t>(*p);
        // Surrogates and values past the Unicode range have no valid encoding and become U+FFFD; a
        // negative wchar_t lands here too, as the cast makes it huge.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        const uint32_t n = YDKEncodeUTF8(c, bytes);
        result.append(reinterpret_cast<const char*>(bytes), n);
    }
    return result;
}

std::wstring YDKFromUTF8(const char* text)
{
    std::wstring result;
    if (text == nullptr)
        return result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0)
    {
        uint32_t c = 0;
        const uint32_t n = YDKDecodeUTF8(p, &c);
        // Each byte that cannot be decoded yields one U+FFFD, and the step of one byte keeps the
        // loop moving.
        if (n == 0)
        {
            result.push_back(static_cast<wchar_t>(0xFFFD));
            ++p;
            continue;
        }
        result.push_back(static_cast<wchar_t>(c));
        p += n;
    }
    return result;
}

// A path starting with "/" is used as it stands; any other is appended to the application
// directory with no separator added. A failure goes to the log and to stderr and gives null.
void* YDKLoadLibrary(const wchar_t* path, int flags)
{
    std::wstring full;
    if (path != nullptr && path[0] == L'/')
    {
        full = path;
    }
    else
    {
        wchar_t folder[kPlatformMaxPath] = {};
        YDKGetApplicationDirectory(folder, kPlatformMaxPath);
        full = folder;
        if (path != nullptr)
            full += path;
    }
    const std::string file = YDKToUTF8(full.c_str());
    void* library = nullptr;
    const char* error = "path too long";
    if (full.size() < kPlatformMaxPath)
    {
        library = ::dlopen(file.c_str(), flags);
        if (library == nullptr)
            error = ::dlerror();
    }
    if (library == nullptr)
    {
        if (error == nullptr)
            error = "unknown error";
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"YDKLoadLibrary('%s') failed: %s", file.c_str(), error);
        std::fprintf(stderr, "YDKLoadLibrary('%s') failed: %s\n", file.c_str(), error);
        std::fflush(stderr);
    }
    return library;
}

void* YDKLoadLibrary(const wchar_t* path)
{
    return YDKLoadLibrary(path, RTLD_GLOBAL | RTLD_NOW);
}

void* YDKGetAddress(void* library, const char* symbol)
{
    ::dlerror();
    // dlsym may return null with no error set, so the error state is cleared before this call and
    // read only after it.
    void* address = library != nullptr && symbol != nullptr ? ::dlsym(library, symbol) : nullptr;
    if (address == nullptr)
    {
        const char* error = ::dlerror();
        if (error == nullptr)
            error = library == nullptr ? "no library" : "no such symbol";
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"YDKGetAddress(%p,'%s') failed: %s", library,
                symbol != nullptr ? symbol : "", error);
        std::fprintf(stderr, "YDKGetAddress(%p,'%s') failed: %s", library, symbol != nullptr ? symbol : "",
                     error);
        std::fflush(stderr);
    }
    return address;
}

int YDKFreeLibrary(void* library)
{
    if (library == nullptr)
        return -1;
    return ::dlclose(library);
}

// Splits at blanks, with single or double quotes protecting them: a "b c"d e gives the three
// arguments a, b c and e. An empty pair of quotes gives an empty argument, and a backslash has no
// special meaning.
std::vector<std::string> YDKSplitArguments(const wchar_t* arguments)
{
    std::vector<std::string> result;
    if (arguments == nullptr || *arguments == 0)
        return result;
    const std::wstring text(arguments);
    // One quoted XML command stays one argument.
    if (text.size() >= 2 && text[0] == L'"' && text[1] == L'<')
    {
        // The first and last characters are cut off as the quotes; blanks and quotes between them
        // survive.
        result.push_back(YDKToUTF8(text.substr(1, text.size() - 2).c_str()));
        return result;
    }
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && PlatformIsBlank(text[i]))
            ++i;
        if (i == text.size())
            break;
        std::wstring entry;
        while (i < text.size() && !PlatformIsBlank(text[i]))
        {
            const wchar_t c = text[i++];
            if (c != L'"' && c != L'\'')
            {
                entry.push_back(c);
                continue;
            }
            // A quote drops what came before it in the entry; the closing
            // quote ends the entry and what follows it up to a blank is dropped.
            entry.clear();
            // Only the kind of quote that opened the entry closes it, so the other kind may stand
            // inside; an unclosed quote runs to the end of the text.
            while (i < text.size() && text[i] != c)
                entry.push_back(text[i++]);
            while (i < text.size() && !PlatformIsBlank(text[i]))
                ++i;
            break;
        }
        result.push_back(YDKToUTF8(entry.c_str()));
    }
    return result;
}

YOSBOOL YDKExecuteShellProcess(const wchar_t* program, const wchar_t* arguments, uint32_t flags, int32_t* pid,
                               YOSDebug* logger)
{
    PLATFORM_LOG(logger, YOS_LOG_TRACE, L"executing: '%ls' args: '%ls'", program != nullptr ? program : L"",
                 arguments != nullptr ? arguments : L"");
    return YDKExecuteProcessArgv(program, YDKSplitArguments(arguments), flags, pid, logger);
}

// Starts a program detached from the caller. arguments excludes the program name, which is added
// here as the first one. The answer tells of the start alone; the program's exit code is not
// reported.
YOSBOOL YDKExecuteProcessArgv(const wchar_t* program, const std::vector<std::string>& arguments, uint32_t flags,
                              int32_t* pid, YOSDebug* logger)
{
    if (pid != nullptr)
        *pid = -1;

    PlatformExecPlan plan;
    const std::string name = YDKToUTF8(program);
    plan.arguments.push_back(name);
    for (const std::string& argument : arguments)
        plan.arguments.push_back(argument);
    plan.path = PlatformResolveProgram(name);
    plan.Seal();
    const PlatformSpawnActions spawn(-1, -1);

    int pidPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    // When the second call fails errorPipe was never opened, so only pidPipe needs closing.
    if (::pipe2(pidPipe, O_CLOEXEC) != 0 || ::pipe2(errorPipe, O_CLOEXEC) != 0)
    {
        PlatformClose(pidPipe[0]);
        PlatformClose(pidPipe[1]);
        PLATFORM_LOG(logger, YOS_LOG_ERROR, L"Unable to create pipes for child process");
        return 0;
    }

    const pid_t intermediate = ::fork();
    if (intermediate < 0)
    {
        // errno is saved first because the closes below could overwrite it.
        const int error = errno;
        PlatformClose(pidPipe[0]);
        PlatformClose(pidPipe[1]);
        PlatformClose(errorPipe[0]);
        PlatformClose(errorPipe[1]);
        PLATFORM_LOG(logger, YOS_LOG_ERROR, L"Error '%s' attempting to fork - unable to execute '%ls'",
                     PlatformErrorText(error).c_str(), program != nullptr ? program : L"");
        return 0;
    }
    if (intermediate == 0)
    {
        // The intermediate process: starts the program and ends, so the
        // program is nobody's child to reap. Nothing here allocates.
        ::close(pidPipe[0]);
        ::close(errorPipe[0]);
        pid_t child = -1;
        const int error = PlatformSpawn(plan, spawn, &child);
        if (error != 0)
        {
            child = -1;
            // Written only on failure: the parent takes a full int from this pipe as a failed
            // start and an empty pipe as success.
            ssize_t ignored = ::write(errorPipe[1], &error, sizeof(error));
            (void)ignored;
        }
        ::close(errorPipe[1]);
        int status = 0;
        if (pid != nullptr)
        {
            const int32_t value = static_cast<int32_t>(child);
            if (::write(pidPipe[1], &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value)))
                status = 2;
        }
        ::close(pidPipe[1]);
        // With bit 0 set the intermediate stays until the program ends, and since the parent waits
        // for the intermediate, the whole call blocks that long.
        if ((flags & 1) != 0 && child > 0)
        {
            int ignored = 0;
            while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR)
            {
            }
        }
        ::_exit(status);
    }

    // The parent's own write ends must go first; otherwise the reads below could wait forever for
    // the end of the pipes.
    PlatformClose(pidPipe[1]);
    PlatformClose(errorPipe[1]);
    int32_t started = -1;
    if (pid != nullptr)
    {
        if (PlatformReadFully(pidPipe[0], &started, sizeof(started)) < 0)
        {
            PLATFORM_LOG(logger, YOS_LOG_ERROR, L"Error '%s' reading pid from pipe",
                         PlatformErrorText(errno).c_str());
            started = -1;
        }
    }
    PlatformClose(pidPipe[0]);
    // Ends with nothing when the exec succeeded.
    int execError = 0;
    const bool execFailed = PlatformReadFully(errorPipe[0], &execError, sizeof(execError)) ==
                            static_cast<ssize_t>(sizeof(execError));
    PlatformClose(errorPipe[0]);
    // Reaps the intermediate process so that it does not remain as a zombie.
    const int status = PlatformWait(intermediate);
    const int intermediateResult = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    if (intermediateResult == 2)
        PLATFORM_LOG(logger, YOS_LOG_ERROR, L"Error '%s' writing pid to pipe", "short write");
    if (execFailed)
    {
        PLATFORM_LOG(logger, YOS_LOG_ERROR, L"Error '%s' attempting to exec '%s'",
                     PlatformErrorText(execError).c_str(), name.c_str());
        return 0;
    }
    if (pid != nullptr)
        *pid = started;
    return 1;
}

// Runs a program and waits for it; -1 stands for a failed start, a failed wait or death by a
// signal. Unlike in YDKExecuteProcessArgv, arguments includes the program name as its first entry,
// and the name is filled in only when the list is empty.
int YDKRunProcess(const char* program, const std::vector<std::string>& arguments, uint32_t flags,
                  std::string* output)
{
    if (output != nullptr)
        output->clear();
    if (program == nullptr)
        return -1;
    PlatformExecPlan plan;
    plan.path = PlatformResolveProgram(program);
    plan.arguments = arguments;
    if (plan.arguments.empty())
        plan.arguments.push_back(program);
    plan.Seal();

    const bool capture = (flags & YDK_PROCESS_CAPTURE_OUTPUT) != 0 && output != nullptr;
    int nullFd = -1;
    if ((flags & YDK_PROCESS_QUIET) != 0)
        nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int outputPipe[2] = {-1, -1};
    if (capture && ::pipe2(outputPipe, O_CLOEXEC) != 0)
    {
        PlatformClose(nullFd);
        return -1;
    }

    pid_t child = -1;
    // Captured output goes to the pipe even in quiet mode, while stderr is silenced by quiet mode
    // and not captured. A descriptor of -1 leaves the child with the caller's stream.
    const PlatformSpawnActions spawn(capture ? outputPipe[1] : nullFd, nullFd);
    const int startError = PlatformSpawn(plan, spawn, &child);
    // Must be closed before reading, or the loop would wait for an end that this process itself
    // holds back.
    PlatformClose(outputPipe[1]);
    PlatformClose(nullFd);
    if (startError != 0)
    {
        PlatformClose(outputPipe[0]);
        return -1;
    }
    // The output is drained before the wait; a child blocked on a full pipe would otherwise never
    // exit.
    if (capture)
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(outputPipe[0], buffer, sizeof(buffer));
            if (n > 0)
                output->append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        PlatformClose(outputPipe[0]);
    }
    const int status = PlatformWait(child);
    if (status < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Null means that the file may be opened; any other answer is the reason for refusing. A regular
// file passes when no execute bit is set for owner, group or others and its name does not end in
// .desktop. stat follows links, so type and mode are those of the target.
const char* YDKRefuseToOpenFile(const std::string& path)
{
    struct stat info
    {
    };
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return "no such file";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return "an executable file";
    static const char kLauncher[] = ".desktop";
    const size_t length = sizeof(kLauncher) - 1;
    if (path.size() >= length)
    {
        std::string tail = path.substr(path.size() - length);
        // Folds ASCII capitals, so that Game.DESKTOP is matched too.
        for (char& c : tail)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (tail == kLauncher)
            return "a launcher file";
    }
    return nullptr;
}
