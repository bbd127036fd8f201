// A small program for the plug-in's loader test. Copied with yorelsys.so and
// dev_radiolink.so into a temporary installation tree, it registers a fake
// device source in the root (unless run with "none"), lets the core's loader
// bring in the modules that provide the hub protocol factory, starts the
// services and prints one fact a line:
//   kept <module>             modules the root initialised, in order
//   factory <version>         each factory the device source holds
//   protocol <0|1>            the factory made a protocol
//   held <count>              factories the source still holds after the
//                             modules were unloaded
#include <cstdio>
#include <cstring>

#include "FakeDeviceSource.h"
#include "PluginHost.h"

int main(int argc, char** argv)
{
    const bool withSource = !(argc > 1 && std::strcmp(argv[1], "none") == 0);
    void* library = YDKLoadLibrary(L"yorelsys.so");
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(library, "CreateCore"));
    if (create == nullptr)
        return 2;
    YOSCore* core = create(2);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule program(root, nullptr);
        YDKPtr<ybstest::FakeDeviceSource> source;
        source.Attach(new ybstest::FakeDeviceSource());
        if (withSource)
            root->RegisterInterface(IID_YBSDeviceSource, source);
        yoreltest::LoadModulesProviding(IID_YBSHubProtocolFactory);
        core->StartServices();
        yoreltest::PrintKeptModules();
        for (const YDKPtr<YBSHubProtocolFactory>& factory : source->Factories())
        {
            std::printf("factory %X\n", factory->GetVersion());
            YDKPtr<YBSHubProtocol> protocol;
            std::printf("protocol %d\n", factory->CreateProtocol(&protocol) && !protocol.IsNull() ? 1 : 0);
        }
        core->StopServices();
        core->UnloadAllModules();
        std::printf("held %zu\n", source->Factories().size());
        if (withSource)
            root->UnregisterInterface(IID_YBSDeviceSource);
    }
    root->Release();
    core->Release();
    std::fflush(stdout);
    return 0;
}
