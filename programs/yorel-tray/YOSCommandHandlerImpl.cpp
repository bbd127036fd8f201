/*
 * Carries out the system program's own commands and turns command words, received as text, into
 * actions. The handler enters itself in the command manager under each of its names and
 * HandleCommand picks the action by name. YOSHandleCommandWord sorts a word by its prefix: a
 * settings word opens a page directly, while a command element is parsed and passed to
 * ExecuteCommand, which comes back to HandleCommand for the names registered here.
 */
#include "YOSCommandHandlerImpl.h"

#include "YDKGlobals.h"
#include "YOSTray.h"
#include "YOSTrayText.h"

namespace
{
constexpr wchar_t kShowSettings[] = L"YOS_SHOW_SETTINGS";
constexpr wchar_t kShutdown[] = L"YOS_SHUTDOWN";
constexpr wchar_t kApplication[] = L"YOS_APPLICATION";
constexpr wchar_t kRestart[] = L"YOS_RESTART";
// The constructor and the destructor both walk this list, so a name added to HandleCommand must be
// added here to be reached.
const wchar_t* const kSystemCommands[] = {kShowSettings, kShutdown, kApplication, kRestart};

constexpr wchar_t kSettingsWord[] = L"<SETTINGS";
constexpr wchar_t kCommandWord[] = L"<COMMAND";
// "<SETTINGS", a separator and a closing character.
constexpr size_t kSettingsWordFrame = 10;

bool HandlerAttribute(YOSXMLElement* element, const wchar_t* name, std::wstring* value)
{
    YDKPtr<YOSString> text;
    if (element == nullptr || !element->GetAttribute(name, &text) || text.IsNull())
        return false;
    *value = YOSStringText(text);
    return true;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    // compare clips its range to the text, so a text shorter than the prefix is simply unequal,
    // and position 0 is valid even for an empty one.
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

// A command line goes to the program as its arguments: nothing that is no
// text of a line, and no more than a command line holds.
bool IsPlainCommandLine(const std::wstring& line)
{
    if (line.size() > YOS_COMMAND_LINE_LIMIT)
        return false;
    // Tabs, line breaks and other control characters below 0x20 refuse the line, as does DEL
    // (0x7F); characters above 0x7F pass.
    for (wchar_t c : line)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}
} // namespace

YOSCommandHandlerImpl::YOSCommandHandlerImpl(YOSRoot* root, YCECommandManager* commands)
    : m_root(root), m_commands(commands)
{
    if (m_commands.IsNull())
        return;
    for (const wchar_t* name : kSystemCommands)
        m_commands->RegisterCommand(name, this);
}

YOSCommandHandlerImpl::~YOSCommandHandlerImpl()
{
    if (m_commands.IsNull())
        return;
    // The manager keeps only bare handler pointers, so the names must go before this object does.
    for (const wchar_t* name : kSystemCommands)
        m_commands->UnregisterCommand(name);
}

YOSBOOL YOSCommandHandlerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}

YOSBOOL YOSCommandHandlerImpl::HandleCommand(const wchar_t* name, YOSXMLElement* command)
{
    const std::wstring which = name != nullptr ? name : L"";
    if (which == kShowSettings)
    {
        if (YOSShowSettings(nullptr))
            return 1;
        YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"No settings window to show: there is no tray");
        return 0;
    }
    YDKPtr<YOSSystem> system;
    if (which == kShutdown || which == kRestart)
    {
        if (m_root.IsNull() || !m_root->GetInterface(&system))
            return 0;
        if (which == kRestart)
            YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"Restarting Suite from YOS file command\n");
        // A restart is the same shutdown with one flag more. The answer 1 says that it was
        // requested, not that it is complete.
        system->Shutdown(which == kRestart ? YOS_SHUTDOWN_TERMINATE_ALL | YOS_SHUTDOWN_RESTART
                                           : YOS_SHUTDOWN_TERMINATE_ALL);
        return 1;
    }
    if (which == kApplication)
        return _LaunchApplication(command);
    return 0;
}

YOSBOOL YOSCommandHandlerImpl::_LaunchApplication(YOSXMLElement* command)
{
    std::wstring sysName;
    if (!HandlerAttribute(command, L"SYSNAME", &sysName))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"The command YOS_APPLICATION names no SYSNAME");
        return 0;
    }
    std::wstring commandLine;
    // Remembered separately so that a missing attribute reaches Launch as null rather than as an
    // empty text.
    const bool hasCommandLine = HandlerAttribute(command, L"COMMAND_LINE", &commandLine);
    // Tested before the application is looked up, so a refused line starts nothing.
    if (hasCommandLine && !IsPlainCommandLine(commandLine))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this),
                L"The command line for '%ls' is refused: longer than %u characters or not a line of text",
                sysName.c_str(), static_cast<unsigned>(YOS_COMMAND_LINE_LIMIT));
        return 0;
    }
    YDKPtr<YOSApplicationManager> applications;
    YDKPtr<YOSApplication> application;
    if (m_root.IsNull() || !m_root->GetInterface(&applications) ||
        !applications->FindApplication(sysName.c_str(), &application))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"No application '%ls' is installed",
                sysName.c_str());
        return 0;
    }
    YDKPtr<YOSApplicationInstance> instance;
    // For an application without the SYSINSTANCE flag, a 0 from here is passed over and the
    // command still counts as carried out.
    const YOSBOOL launched = application->Launch(hasCommandLine ? commandLine.c_str() : nullptr, &instance);
    // Only a SYSINSTANCE application answers whether its program started.
    if (!launched && (application->GetFlags() & YOS_APPFLAG_SYSINSTANCE) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"The application '%ls' could not be started",
                sysName.c_str());
        return 0;
    }
    return 1;
}

std::wstring YOSSettingsPageName(const std::wstring& word)
{
    const std::wstring copy = YOSTrimWide(word);
    // The size test also protects the subtraction below: for ten characters, 10 - 10 - 1 would
    // wrap to a huge size_t. Eleven characters leave 0, an empty page.
    if (!StartsWith(copy, kSettingsWord) || copy.size() <= kSettingsWordFrame)
        return std::wstring();
    // The frame is cut by position, whatever the separator and closing character are. "<SETTINGS
    // Audio>" has 16 characters, so 16 - 10 - 1 = 5 are taken from position 10: "Audio".
    return YOSTrimWide(copy.substr(kSettingsWordFrame, copy.size() - kSettingsWordFrame - 1));
}

bool YOSHandleCommandWord(YOSRoot* root, const wchar_t* word)
{
    const std::wstring received = word != nullptr ? word : L"";
    const std::wstring copy = YOSTrimWide(received);
    if (StartsWith(copy, kSettingsWord))
    {
        const std::wstring page = YOSSettingsPageName(copy);
        if (page.empty())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The settings word '%ls' names no page", copy.c_str());
            return false;
        }
        if (YOSShowSettings(page.c_str()))
            return true;
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"No settings page '%ls' to show", page.c_str());
        return false;
    }
    if (!StartsWith(copy, kCommandWord))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Unknown command word '%ls'", copy.c_str());
        return false;
    }
    YDKPtr<YOSXMLFactory> xml;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    // Parsed as received: blanks around an element do no harm.
    if (root == nullptr || !root->GetInterface(&xml) || !xml->CreateDocument(&document) ||
        !document->Parse(received.c_str()) || !document->GetDocumentElement(&element) || element.IsNull() ||
        element->GetNodeType() != YOS_XML_ELEMENT_NODE)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The command word '%ls' is not a well-formed element", copy.c_str());
        return false;
    }
    std::wstring name;
    // Without a NAME the text stays empty, and the lookup below is made with that.
    HandlerAttribute(element, L"NAME", &name);
    YDKPtr<YCECommandManager> commands;
    // The root is not null here, as the test above has returned otherwise. The whole element goes
    // along, so that a handler can read further attributes from it, such as SYSNAME. With
    // YCECommandManagerImpl, success means that a handler was called, whatever it answered.
    if (!root->GetInterface(&commands) || !commands->ExecuteCommand(name.c_str(), element))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The command '%ls' has no handler", name.c_str());
        return false;
    }
    return true;
}
