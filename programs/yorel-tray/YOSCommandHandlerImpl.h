// The system program's own commands and the command words other programs
// send to "bus:system".
#pragma once

#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "yce/YCEManagers.h"

class YOSRoot;

// The longest COMMAND_LINE a YOS_APPLICATION command passes on, in characters.
constexpr size_t YOS_COMMAND_LINE_LIMIT = 1023;

// Registers "YOS_SHOW_SETTINGS", "YOS_SHUTDOWN", "YOS_APPLICATION" and
// "YOS_RESTART" with the command manager while it lives. Its commands run
// on the thread that executes them, with the command manager's lock held.
class YOSCommandHandlerImpl final : public YCECommandCallback, public YDKCounted<YOSInterface>
{
public:
    YOSCommandHandlerImpl(YOSRoot* root, YCECommandManager* commands);
    ~YOSCommandHandlerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // False for a command it does not know or cannot carry out (logged).
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) override;

private:
    YOSBOOL _LaunchApplication(YOSXMLElement* command);

    YDKPtr<YOSRoot> m_root;
    YDKPtr<YCECommandManager> m_commands;
};

// The page a settings word names: the word (trimmed) without "<SETTINGS",
// its separator and its closing character, trimmed; empty when there is
// none, as for the ten characters of "<SETTINGS>".
std::wstring YOSSettingsPageName(const std::wstring& word);

// Handles one command word sent to the system program, on the GTK main
// thread: a settings word opens a page of the settings window, a COMMAND
// element goes to the command manager of the root. False, with one line
// logged, for a word that does nothing: unknown, malformed, no handler, or
// a settings page without a settings window.
bool YOSHandleCommandWord(YOSRoot* root, const wchar_t* word);
