// Any bytes as what the process table shows: the first third a status file,
// the second an executable's path, the rest a command line, read through
// the parsers and through a table laid out in a temporary folder. Nothing
// may crash or read out of bounds; a process of another user never counts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "YSAKeyboardPrograms.h"

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}

std::string Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/keyboard-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        Check(made != nullptr);
        const std::string root = made;
        ::mkdir((root + "/4242").c_str(), 0700);
        return root;
    }();
    return folder;
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string status = bytes.substr(0, size / 3);
    const std::string executable = bytes.substr(size / 3, size / 3);
    const std::string commandLine = bytes.substr(2 * (size / 3));
    const YSA_PROCESS_STATUS parsed = YSAParseProcessStatus(status);
    Check(!parsed.hasState || parsed.state != '\n');
    for (const wchar_t* name : g_keyboardNames)
    {
        std::string narrow;
        for (const wchar_t* c = name; *c != 0; ++c)
            narrow += static_cast<char>(*c);
        YSAProgramIs(executable, commandLine, narrow);
    }
    const std::string root = Folder();
    Write(root + "/4242/status", status);
    Write(root + "/4242/cmdline", commandLine);
    ::unlink((root + "/4242/exe").c_str());
    if (!executable.empty() && executable.find('\0') == std::string::npos)
        (void)::symlink(executable.c_str(), (root + "/4242/exe").c_str());
    pid_t pid = 0;
    const int32_t found = YSAProcessTable(root).FindKeyboard(&pid);
    Check(found < static_cast<int32_t>(YSA_KEYBOARD_COUNT));
    Check(found < 0 || pid == 4242);
    // As a user the status does not name, the process never counts.
    const uid_t other = static_cast<uid_t>(parsed.realUid + 1);
    Check(YSAProcessTable(root, other).FindKeyboard(nullptr) < 0);
    return 0;
}
