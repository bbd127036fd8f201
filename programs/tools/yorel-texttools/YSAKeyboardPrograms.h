// The on-screen keyboard programs the keyboard tool starts and stops, and
// how running ones are found: one pass over the process table reading each
// command line once. A process counts as a keyboard only when its program's
// base name is a keyboard's name (its executable, its argv[0], or for an
// interpreter its argv[1]), it is no zombie and it runs as this real user;
// a stop signals it through a process handle taken before that check, so a
// reused process number is never hit. Any thread; no shared state.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// The keyboards in the order they are tried.
constexpr uint32_t YSA_KEYBOARD_COUNT = 4;
extern const wchar_t* const g_keyboardNames[YSA_KEYBOARD_COUNT];

// What the status file of a process says; `has...` false for a missing field.
struct YSA_PROCESS_STATUS
{
    bool hasState = false;
    char state = 0;
    bool hasUid = false;
    unsigned long realUid = 0;
};
YSA_PROCESS_STATUS YSAParseProcessStatus(const std::string& status);

// The base name of the program a process runs, from its executable's path
// (empty when unreadable) and its command line (NUL-separated arguments).
// `name` matches the executable, argv[0], or argv[1] after an interpreter.
bool YSAProgramIs(const std::string& executable, const std::string& commandLine, const std::string& name);

// The whole file appended as it is (NULs kept: they separate the arguments);
// false when it cannot be opened. Any length.
bool ReadProcFile(const std::string& path, std::string& text);

// The process table: "/proc", or a folder laid out like it for tests.
class YSAProcessTable
{
public:
    explicit YSAProcessTable(std::string root = "/proc", uid_t user = static_cast<uid_t>(-1));

    // The first running keyboard, keyboards in their order, processes in the
    // table's order: its index in g_keyboardNames and its number, or -1.
    int32_t FindKeyboard(pid_t* pid) const;
    // Whether the process runs the keyboard of that index now.
    bool IsKeyboard(pid_t pid, uint32_t keyboard) const;

private:
    std::string m_root;
    uid_t m_user;
};

// Starts the first keyboard that starts (from the search path).
bool LaunchKeyboard();
bool IsKeyboardRunning();
// Sends SIGTERM to the first keyboard found; true.
bool StopKeyboard();
// The same against a table of the caller's (tests).
bool StopKeyboard(const YSAProcessTable& table);
