// A small bus-host program for the module's loader test. Copied with
// yorelsys.so and the plug-in (twice, under two names) into a temporary
// installation tree, it lets the core's loader bring in the camera module,
// starts and stops the services and prints what it finds, one fact a line:
//   loaded <module>        modules the loader brought in
//   refused <module>       modules the root would not initialise
//   kept <module>          modules the root initialised, in order
//   manager <0|1>          the camera manager is registered
//   running <0|1>          its thread runs while the services do
//   after-stop <0|1>       its thread runs once they stopped
//   log <level text>       what the plug-ins logged about modules
#include <chrono>
#include <cstdio>
#include <thread>

#include "PluginHost.h"

namespace
{
void Report()
{
    yoreltest::PrintKeptModules();
    YDKPtr<YOSInterface> manager;
    g_oRoot->GetInterface(IID_YDCDocumentCameraManager, reinterpret_cast<void**>(manager.Receive()));
    std::printf("manager %d\n", manager.IsNull() ? 0 : 1);
    // The thread starts with the services; a moment for it to be listed.
    bool running = false;
    for (int i = 0; i < 200 && !running; ++i)
    {
        running = yoreltest::IsThreadRunning(L"UVC Manager");
        if (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("running %d\n", running ? 1 : 0);
}
} // namespace

int main()
{
    return yoreltest::HostPluginsTelling(IID_YDCDocumentCameraManager, Report, [] {
        std::printf("after-stop %d\n", yoreltest::IsThreadRunning(L"UVC Manager") ? 1 : 0);
    });
}
