// Any bytes as a command file (".yos") the system program runs and as a
// command word another program sends it (the bytes as UTF-8), through the
// program's command manager with handlers of the system commands' names
// that only read what they are handed. Nothing may crash, leak or read out
// of bounds; no command reaches a handler of another name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCore.h"
#include "YCECommandManagerImpl.h"
#include "YDKPlatform.h"
#include "YOSCommandHandlerImpl.h"

namespace
{
const wchar_t* const kNames[] = {L"YOS_SHOW_SETTINGS", L"YOS_SHUTDOWN", L"YOS_APPLICATION", L"YOS_RESTART", L"T"};

// Reads the attributes a system command reads, and nothing more.
class ReadingHandler final : public YCECommandCallback
{
public:
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) override
    {
        bool known = false;
        for (const wchar_t* own : kNames)
            known = known || std::wstring(own) == name;
        if (!known || command == nullptr)
            std::abort();
        for (const wchar_t* attribute : {L"NAME", L"SYSNAME", L"COMMAND_LINE", L"V"})
        {
            YDKPtr<YOSString> value;
            command->GetAttribute(attribute, &value);
        }
        return 1;
    }
};

struct CommandWorld
{
    CommandWorld() : core(yorelfuzz::FuzzCore::Get("commandfuzz"))
    {
        commands.Attach(new YCECommandManagerImpl(core.Root()));
        core.Root()->RegisterInterface(IID_YCECommandManager, static_cast<YCECommandManager*>(commands.Get()));
        for (const wchar_t* name : kNames)
            commands->RegisterCommand(name, &handler);
    }
    yorelfuzz::FuzzCore& core;
    ReadingHandler handler;
    YDKPtr<YCECommandManagerImpl> commands;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept for the process, as the program keeps its manager.
    static CommandWorld* world = new CommandWorld();
    const std::string path = world->core.WriteFile("input.yos", data, size);
    world->commands->RunCommandFile(YDKFromUTF8(path.c_str()).c_str());
    const std::wstring word = YDKFromUTF8(std::string(reinterpret_cast<const char*>(data), size).c_str());
    YOSHandleCommandWord(world->core.Root(), word.c_str());
    YOSSettingsPageName(word);
    return 0;
}
