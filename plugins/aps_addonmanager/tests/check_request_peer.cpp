// A client program of the desktop for the two-process test: its core joins
// the bus the test process hosts, and it holds a component manager whose
// jobs count instead of working, with the client side of the message object.
// One fact a line:
//   ready                       the client side is synchronised
//   requested                   after "check" (the manager's CheckForUpdates)
//   jobs <n> checks <n>         after "stop": the worker has ended
// Commands: check, stop, quit.
#include <cstdio>
#include <iostream>
#include <string>

#include "ComponentTestSupport.h"
#include "YCMMessageManager.h"
#include "YDKModule.h"
#include "YOSCore.h"

namespace
{
void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Run()
{
    YDKPtr<cmtest::CountingManager> manager;
    manager.Attach(new cmtest::CountingManager(YCMManagerRole{false, false}));
    YDKPtr<YCMMessageManager> messages;
    messages.Attach(new YCMMessageManager(false, manager, manager->EventType()));
    manager->SetMessageManager(messages);
    Say("ready");
    std::string line;
    while (std::getline(std::cin, line) && line != "quit")
    {
        if (line == "check")
        {
            manager->CheckForUpdates();
            Say("requested");
        }
        else if (line == "stop")
        {
            manager->OnServiceStop();
            Say("jobs " + std::to_string(manager->Order().size()) + " checks " + std::to_string(manager->Checks()));
        }
    }
    manager->SetMessageManager(nullptr);
}
} // namespace

int main()
{
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule kit(root, nullptr);
        core->StartServices();
        Run();
        core->StopServices();
    }
    root->Release();
    core->Release();
    return 0;
}
