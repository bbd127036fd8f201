// The launch text of an application's "LAUNCH" parameter: "A:B" gives the
// command A to a new process and B to running ones, "A" the same to both,
// ":B" nothing at all. Each command goes out as "<" + command + ">", which
// the receiving program's command line splits at blanks and quotes:
// a command holds only ASCII letters, digits, '_' and '-', and any other is
// dropped.
#pragma once

#include <string>

struct YSA_LAUNCH_COMMANDS
{
    // Empty: nothing is started (or sent).
    std::wstring forNew;
    std::wstring forRunning;
    // How many non-empty parts were dropped for their characters.
    int dropped = 0;
};

YSA_LAUNCH_COMMANDS YSASplitLaunchText(const std::wstring& text);
// Whether the command may go into a command line as it stands.
bool YSAIsLaunchCommand(const std::wstring& command);
// "<" + command + ">".
std::wstring YSALaunchCommandLine(const std::wstring& command);
