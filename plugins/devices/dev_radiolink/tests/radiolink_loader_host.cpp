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

#include "YBSRecordingSource.h"
#include "PluginHost.h"

int main(int argc, char** argv)
{
    const bool withSource = !(argc > 1 && std::strcmp(argv[1], "none") == 0);
    YDKPtr<ybstest::RecordingSource> source;
    source.Attach(new ybstest::RecordingSource());
    return yoreltest::HostPlugins(
        IID_YBSHubProtocolFactory,
        [&](YOSRoot* root) {
            if (withSource)
                root->RegisterInterface(IID_YBSDeviceSource, source);
        },
        [&] {
            yoreltest::PrintKeptModules();
            for (const YDKPtr<YBSHubProtocolFactory>& factory : source->Factories())
            {
                std::printf("factory %X\n", factory->GetVersion());
                YDKPtr<YBSHubProtocol> protocol;
                std::printf("protocol %d\n", factory->CreateProtocol(&protocol) && !protocol.IsNull() ? 1 : 0);
            }
        },
        [&](YOSRoot* root) {
            std::printf("held %zu\n", source->Factories().size());
            if (withSource)
                root->UnregisterInterface(IID_YBSDeviceSource);
        });
}
