/*
 * Splits a launch text at its first colon into a command for a new start and one for a running
 * program, dropping and counting parts with characters outside a small set, and wraps a command in
 * angle brackets.
 */
#include "YSALaunchText.h"

namespace
{
bool Allowed(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'-';
}

std::wstring Checked(const std::wstring& part, int* dropped)
{
    // An empty part is kept and not counted as dropped, so "A:" simply has no command for the
    // running program.
    if (part.empty() || YSAIsLaunchCommand(part))
        return part;
    ++*dropped;
    return std::wstring();
}
} // namespace

bool YSAIsLaunchCommand(const std::wstring& command)
{
    if (command.empty())
        return false;
    for (wchar_t c : command)
        if (!Allowed(c))
            return false;
    return true;
}

YSA_LAUNCH_COMMANDS YSASplitLaunchText(const std::wstring& text)
{
    YSA_LAUNCH_COMMANDS commands;
    // A text that begins with ':' asks for nothing at all.
    if (!text.empty() && text[0] == L':')
        return commands;
    const size_t colon = text.find(L':');
    const std::wstring first = colon == std::wstring::npos ? text : text.substr(0, colon);
    // Further colons stay in the second part, where they are not allowed: "a:b:c" keeps "a" and
    // drops "b:c".
    const std::wstring second = colon == std::wstring::npos ? text : text.substr(colon + 1);
    commands.forNew = Checked(first, &commands.dropped);
    // "A" stands for both: one bad part is dropped once.
    if (colon == std::wstring::npos)
        commands.forRunning = commands.forNew;
    else
        commands.forRunning = Checked(second, &commands.dropped);
    return commands;
}

std::wstring YSALaunchCommandLine(const std::wstring& command)
{
    return L"<" + command + L">";
}
