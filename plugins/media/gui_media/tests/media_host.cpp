// A small program for the plug-in's loader test. Copied with yorelsys.so,
// gui_media.so and net_webclient.so into a temporary installation tree, it
// lets the core load the plug-in that provides the multimedia factory (and
// what that requires), starts the services and prints, one fact a line:
//   kept <module>           modules the root initialised, in order
//   service <name> <0|1>    the service is registered under its id
//   facility <0|1> <0|1>    the kit's multimedia facility bound, with a player
//   types <extensions>      the supported audio types
#include <cstdio>
#include <string>

#include "PluginHost.h"

namespace
{
void Report()
{
    yoreltest::PrintKeptModules();
    const std::pair<YOSIID, const char*> services[] = {{IID_YMSMultimediaSystem, "YMSMultimediaSystem"},
                                                       {IID_YMSMultimediaFactory, "YMSMultimediaFactory"},
                                                       {IID_YMSMultimediaManager, "YMSMultimediaManager"},
                                                       {IID_YMSAudioManager, "YMSAudioManager"}};
    for (const auto& service : services)
    {
        YDKPtr<YOSInterface> found;
        g_oRoot->GetInterface(service.first, found.Receive());
        std::printf("service %s %d\n", service.second, found.IsNull() ? 0 : 1);
    }
    const bool bound = LoadMultimediaFacility();
    std::printf("facility %d %d\n", bound ? 1 : 0, g_pAudioPlayer.IsNull() ? 0 : 1);
    YDKPtr<YOSList> types;
    std::string text;
    if (bound && g_oMultimediaDevices->GetSupportedTypes(YMS_MEDIA_AUDIO, &types))
    {
        YOSInterface* item = nullptr;
        while (types->PopHead(&item))
        {
            text += (text.empty() ? "" : ",") + YDKToUTF8(static_cast<YOSString*>(item)->GetBuffer());
            item->Release();
        }
    }
    std::printf("types %s\n", text.c_str());
    UnloadMultimediaFacility();
}
} // namespace

int main()
{
    return yoreltest::HostPlugins(IID_YMSMultimediaFactory, &Report);
}
