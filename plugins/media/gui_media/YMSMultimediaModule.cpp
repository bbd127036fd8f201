#include "YMSMultimediaModule.h"

#include "YDKFacilities.h"
#include "YMSModuleServices.h"
#include "YMSMultimediaFactoryImpl.h"
#include "YMSMultimediaManagerImpl.h"
#include "audio/YMSAudioPlayerImpl.h"
#include "flash/YMSFlashHost.h"

namespace
{
const wchar_t* const kTableName = L"AUDIOTABLE";
// The clips' previews and the players' stills are images; without graphics
// clips of files are refused and the rest works.
constexpr uint32_t kFacilities = YDK_FACILITY_GRAPHICS | (YDK_FACILITY_GRAPHICS << YDK_FACILITY_OPTIONAL_SHIFT);
// Serializers others may have left registered.
const wchar_t* const kKnownTypes[] = {L"wav", L"mp3"};

YDKPtr<YOSResourcePropertyManager> PropertyManager()
{
    YDKPtr<YOSResourcePropertyManager> manager;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&manager);
    return manager;
}
} // namespace

YMSMultimediaModule::YMSMultimediaModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Multimedia", L"This module provides MP3 and WAV playback and saving support.",
                           L"gui_media.yrf", 0, kFacilities, {IID_YOSResourcePropertyManager, IID_YNSNetworkIOFactory}, {},
                           {IID_YMSMultimediaFactory, IID_YMSMultimediaSystem, IID_YMSAudioManager}})
{
}

YOSBOOL YMSMultimediaModule::CreateServices()
{
    YMS_MODULE_STATE& state = YMSModuleState();
    if (g_oEventFactory.IsNull() || g_oRoot.IsNull())
        return 0;
    state.eventType = g_oEventFactory->RegisterEventType(&YMS_EVENT_TYPE_PLAYER);
    state.flashAvailable = YMSIsFlashPluginAvailable();
    state.conversionAvailable = false;
    state.audioPlayer.Attach(new YMSAudioPlayerImpl());
    state.factory.Attach(new YMSMultimediaFactoryImpl());
    state.manager.Attach(new YMSMultimediaManagerImpl());
    if (state.audioPlayer.IsNull() || state.factory.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSModule*>(this), L"Failed to initialize Javascript/Gecko player");
        return 0;
    }
    YMSSetUpTypes(&state.types, state.flashAvailable);

    YMSMultimediaFactoryImpl* factory = state.factory.Get();
    const std::pair<YOSIID, YOSInterface*> services[] = {
        {IID_YMSMultimediaSystem, static_cast<YMSMultimediaSystem*>(factory)},
        {IID_YMSMultimediaFactory, static_cast<YMSMultimediaFactory*>(factory)},
        {IID_YMSMultimediaManager, static_cast<YMSMultimediaManager*>(state.manager.Get())},
        {IID_YMSAudioManager, static_cast<YMSAudioManager*>(factory)},
    };
    for (const auto& service : services)
    {
        if (g_oRoot->RegisterInterface(service.first, service.second) != 1)
            return 0;
        m_registered.push_back(service.first);
    }
    YDKPtr<YOSResourcePropertyManager> properties = PropertyManager();
    if (properties.IsNull() ||
        !properties->RegisterPropertyFactory(kTableName, static_cast<YOSResourcePropertyFactory*>(factory)))
        return 0;
    m_bPropertyFactory = true;
    return 1;
}

YOSBOOL YMSMultimediaModule::Shutdown()
{
    YMS_MODULE_STATE& state = YMSModuleState();
    if (!state.factory.IsNull())
    {
        if (!g_oRoot.IsNull())
            for (const YOSIID& id : m_registered)
                g_oRoot->UnregisterInterface(id);
        for (const wchar_t* type : kKnownTypes)
            state.factory->UnregisterSerializer(type);
        YDKPtr<YOSResourcePropertyManager> properties = PropertyManager();
        if (m_bPropertyFactory && !properties.IsNull())
            properties->UnregisterPropertyFactory(kTableName);
        state.factory.Release();
    }
    m_registered.clear();
    m_bPropertyFactory = false;
    state.manager.Release();
    state.audioPlayer.Release();
    state.types.clear();
    YMSShutdownFlashHost();
    return YOSModuleImpl::Shutdown();
}
