// Any bytes (each one character) as a launch text split the launchpad's way,
// and as a later start's command line split the core's way and read the
// markup's way. Nothing may crash or read out of bounds; every command that
// goes out is one word of letters, digits, '_' and '-' in angle brackets.

#include <cstdlib>
#include <string>

#include "YOSCommandLine.h"
#include "YSALaunchText.h"
#include "YSAMarkupFiles.h"

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void CheckCommand(const std::wstring& command)
{
    if (command.empty())
        return;
    Check(YSAIsLaunchCommand(command));
    const std::wstring line = YSALaunchCommandLine(command);
    // The core reads the line back as that one command word.
    YOS_APP_ARGUMENTS* arguments = SplitCommandLine(line.c_str());
    Check(arguments != nullptr && arguments->commandCount == 1 && arguments->wordCount == 0 &&
          line == arguments->commands[0]);
    YOSFreeAppArguments(arguments);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i] == 0 ? L' ' : data[i]);
    const YSA_LAUNCH_COMMANDS commands = YSASplitLaunchText(text);
    CheckCommand(commands.forNew);
    CheckCommand(commands.forRunning);
    Check(text.find(L':') != std::wstring::npos || commands.forNew == commands.forRunning);
    Check(text.empty() || text[0] != L':' || (commands.forNew.empty() && commands.forRunning.empty()));

    YOS_APP_ARGUMENTS* arguments = SplitCommandLine(text.c_str());
    const YSA_MARKUP_REQUEST request = YSAReadMarkupRequest(arguments);
    bool close = false;
    for (uint32_t i = 0; arguments != nullptr && i < arguments->commandCount; ++i)
        close = close || std::wstring(arguments->commands[i]) == L"<CLOSE>";
    Check(request.close == close);
    Check(request.paths.size() <= (arguments != nullptr ? arguments->wordCount : 0));
    for (const std::wstring& path : request.paths)
        Check(!path.empty());
    YOSFreeAppArguments(arguments);
    return 0;
}
