/*
 * Finds, starts and stops on-screen keyboards by reading the process table. FindKeyboard walks the
 * numbered folders and hands likely ones to IsKeyboard, which weighs the command line, the
 * executable link and the status text through YSAProgramIs and YSAParseProcessStatus. StopKeyboard
 * repeats that check once it has tried to open a handle on the process, and LaunchKeyboard tries
 * the same names in the same order. A table object holds just a root folder and a user number, so
 * its answers are read anew on each call.
 */
#include "YSAKeyboardPrograms.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "YDKPlatform.h"

const wchar_t* const g_keyboardNames[YSA_KEYBOARD_COUNT] = {L"onboard", L"xvkbd", L"gok", L"kvkbd"};

namespace
{
// Converted to UTF-8 once, on the first call; threads arriving meanwhile wait for that one
// initialisation.
const std::vector<std::string>& KeyboardNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> utf8;
        for (const wchar_t* name : g_keyboardNames)
            utf8.push_back(YDKToUTF8(name));
        return utf8;
    }();
    return names;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The argument of that index of a NUL-separated command line; empty when none.
std::string Argument(const std::string& commandLine, uint32_t index)
{
    // With "python3\0/usr/bin/onboard\0" and index 1, the first NUL is at 7, so start becomes 8
    // and the text up to the next NUL is returned.
    size_t start = 0;
    for (uint32_t i = 0; i < index; ++i)
    {
        const size_t end = commandLine.find('\0', start);
        if (end == std::string::npos)
            return std::string();
        start = end + 1;
    }
    const size_t end = commandLine.find('\0', start);
    return commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Scripts run under these: the script is the program.
bool IsInterpreter(const std::string& base)
{
    // Matched as prefixes so that "python3.11" counts too; the shells below are compared whole,
    // since a prefix "sh" would also take a program named "show".
    static const char* const prefixes[] = {"python", "perl", "ruby", "lua", "tclsh", "wish", "node"};
    for (const char* prefix : prefixes)
        if (base.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    return base == "sh" || base == "bash" || base == "dash" || base == "env";
}

bool IsProcessNumber(const char* name)
{
    if (name == nullptr || *name == 0)
        return false;
    for (const char* c = name; *c != 0; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    // At most nine digits: 999999999 fits a 32-bit pid_t, so the conversion in FindKeyboard loses
    // nothing.
    return std::strlen(name) < 10;
}

std::string Executable(const std::string& folder)
{
    char target[PATH_MAX];
    // readlink writes no closing NUL, hence the explicit length. A failure gives an empty string,
    // which YSAProgramIs reads as an unknown executable.
    const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof(target) - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// A negative result means there is no handle, and SignalProcess then goes by number.
int OpenProcess(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// A handle keeps meaning the process it was opened on, even after that one's number is given out
// again; kill has just the number to go by.
bool SignalProcess(int descriptor, pid_t pid, int number)
{
#ifdef SYS_pidfd_send_signal
    if (descriptor >= 0)
        return ::syscall(SYS_pidfd_send_signal, descriptor, number, nullptr, 0) == 0;
#else
    (void)descriptor;
#endif
    return ::kill(pid, number) == 0;
}
} // namespace

YSA_PROCESS_STATUS YSAParseProcessStatus(const std::string& status)
{
    YSA_PROCESS_STATUS parsed;
    size_t start = 0;
    while (start < status.size())
    {
        size_t end = status.find('\n', start);
        if (end == std::string::npos)
            end = status.size();
        const std::string line = status.substr(start, end - start);
        start = end + 1;
        if (!parsed.hasState && line.compare(0, 6, "State:") == 0)
        {
            const size_t letter = line.find_first_not_of(" \t", 6);
            if (letter != std::string::npos)
            {
                parsed.hasState = true;
                parsed.state = line[letter];
            }
        }
        else if (!parsed.hasUid && line.compare(0, 4, "Uid:") == 0)
        {
            // In "Uid:\t1000\t1000\t1000\t1000" strtoul skips the first tab and stops at the
            // second, which leaves the real user, the first of the four. Without digits or out of
            // range, hasUid stays false and IsKeyboard refuses the process.
            const char* first = line.c_str() + 4;
            char* after = nullptr;
            errno = 0;
            const unsigned long uid = std::strtoul(first, &after, 10);
            if (after != first && errno == 0 && uid <= UINT_MAX)
            {
                parsed.hasUid = true;
                parsed.realUid = uid;
            }
        }
    }
    return parsed;
}

bool YSAProgramIs(const std::string& executable, const std::string& commandLine, const std::string& name)
{
    if (name.empty())
        return false;
    const std::string program = BaseName(executable);
    const std::string first = BaseName(Argument(commandLine, 0));
    if (program == name || first == name)
        return true;
    // A script's executable link names its interpreter: for "python3 /usr/bin/onboard" the program
    // is "python3" and the second argument decides. argv[0] may stand in for the interpreter only
    // when the link could not be read.
    return (IsInterpreter(program) || (executable.empty() && IsInterpreter(first))) &&
           BaseName(Argument(commandLine, 1)) == name;
}

bool ReadProcFile(const std::string& path, std::string& text)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char buffer[4096];
    for (;;)
    {
        // Files under /proc do not tell their length beforehand, so reading goes on until nothing
        // more comes; a read interrupted by a signal is repeated.
        const ssize_t got = ::read(file, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(file);
    return true;
}

YSAProcessTable::YSAProcessTable(std::string root, uid_t user)
    : m_root(std::move(root)), m_user(user == static_cast<uid_t>(-1) ? ::getuid() : user)
{
}

bool YSAProcessTable::IsKeyboard(pid_t pid, uint32_t keyboard) const
{
    if (keyboard >= YSA_KEYBOARD_COUNT || pid <= 0)
        return false;
    const std::string folder = m_root + "/" + std::to_string(pid);
    std::string commandLine, status;
    if (!ReadProcFile(folder + "/cmdline", commandLine) ||
        !YSAProgramIs(Executable(folder), commandLine, KeyboardNames()[keyboard]) ||
        !ReadProcFile(folder + "/status", status))
        return false;
    // A process gone meanwhile has no status: neither running nor signalled.
    const YSA_PROCESS_STATUS parsed = YSAParseProcessStatus(status);
    // A zombie keeps its number until its parent collects it but runs nothing any more. Missing
    // fields count as a refusal.
    return parsed.hasState && parsed.state != 'Z' && parsed.hasUid && parsed.realUid == m_user;
}

int32_t YSAProcessTable::FindKeyboard(pid_t* pid) const
{
    DIR* folder = ::opendir(m_root.c_str());
    if (folder == nullptr)
        return -1;
    const std::vector<std::string>& names = KeyboardNames();
    int32_t best = -1;
    pid_t bestPid = 0;
    std::string commandLine;
    while (struct dirent* entry = ::readdir(folder))
    {
        if (!IsProcessNumber(entry->d_name))
            continue;
        commandLine.clear();
        if (!ReadProcFile(m_root + "/" + entry->d_name + "/cmdline", commandLine) || commandLine.empty())
            continue;
        // Only a command line that names a keyboard is looked at closer.
        const pid_t number = static_cast<pid_t>(std::atol(entry->d_name));
        // Only keyboards ahead of the best so far are tried: once xvkbd (1) is found, later
        // processes are tested for onboard (0) alone, and finding that ends the walk.
        for (uint32_t k = 0; k < names.size() && (best < 0 || static_cast<int32_t>(k) < best); ++k)
            if (commandLine.find(names[k]) != std::string::npos && IsKeyboard(number, k))
            {
                best = static_cast<int32_t>(k);
                bestPid = number;
                break;
            }
        if (best == 0)
            break;
    }
    ::closedir(folder);
    // The caller's number is written only when a keyboard was found.
    if (best >= 0 && pid != nullptr)
        *pid = bestPid;
    return best;
}

bool LaunchKeyboard()
{
    for (uint32_t k = 0; k < YSA_KEYBOARD_COUNT; ++k)
    {
        // Each failed start allocates its own error, which has to be freed before the next name is
        // tried.
        GError* error = nullptr;
        const bool started = g_spawn_command_line_async(KeyboardNames()[k].c_str(), &error) != FALSE;
        if (error != nullptr)
            g_error_free(error);
        if (started)
            return true;
    }
    return false;
}

bool IsKeyboardRunning()
{
    return YSAProcessTable().FindKeyboard(nullptr) >= 0;
}

bool StopKeyboard(const YSAProcessTable& table)
{
    pid_t pid = 0;
    const int32_t keyboard = table.FindKeyboard(&pid);
    if (keyboard < 0)
        return true;
    // The handle pins the process: the check below is about the one signalled.
    const int descriptor = OpenProcess(pid);
    // The number may have passed to another process between the search and the opening of the
    // handle, so the whole check is made again before the signal.
    if (table.IsKeyboard(pid, static_cast<uint32_t>(keyboard)))
        SignalProcess(descriptor, pid, SIGTERM);
    if (descriptor >= 0)
        ::close(descriptor);
    return true;
}

bool StopKeyboard()
{
    return StopKeyboard(YSAProcessTable());
}
