#include "YDKFacilities.h"

#include "YDKGlobals.h"
#include "YOSResource.h"

YDKPtr<YGSGraphicsFactory> g_oGraphicsFactory;
YDKPtr<YGSGraphicsManager> g_oGraphicsManager;
YDKPtr<YGSImageTable> g_oImageTable;
YDKPtr<YWSWindowFactory> g_oWindowFactory;
YDKPtr<YWSWindowManager> g_oWindowManager;
YDKPtr<YWSWindowSystem> g_oWindowSystem;
YDKPtr<YWSWindowTable> g_oWindowTable;
YDKPtr<YMSMultimediaFactory> g_oMultimediaFactory;
YDKPtr<YMSMultimediaManager> g_oMultimediaDevices;
YDKPtr<YMSMultimediaSystem> g_oMultimediaSystem;
YDKPtr<YMSAudioManager> g_oAudioManager;
YDKPtr<YMSAudioPlayer> g_pAudioPlayer;
YDKPtr<YMSAudioClipTable> g_pAudioClipTable;
YDKPtr<YHSHelpManager> g_oHelp;
YDKPtr<YCSDeviceManager> g_oDeviceManager;
YDKPtr<YCSPenManager> g_oPenManager;
YDKPtr<YCSDeviceFactory> g_oDeviceFactory;
YDKPtr<YCSPenFactory> g_oPenFactory;

namespace ydkfacility
{
// The named table of the library's archive, when one is open.
template <class T> void TakeTable(const wchar_t* name, YDKPtr<T>& global)
{
    global.Release();
    if (g_oResource.IsNull())
        return;
    YDKPtr<YOSResourceProperty> property;
    if (g_oResource->GetProperty(name, &property) && !property.IsNull())
        property.QueryInterface(global);
}

bool HostsMessageBus()
{
    return !g_oRoot.IsNull() && (g_oRoot->GetFlags() & 1) != 0;
}
} // namespace ydkfacility

void YDKAddIdToList(YOSList* list, const YOSIID& id)
{
    if (list == nullptr || g_oObjectFactory.IsNull())
        return;
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(&id, sizeof(id), 1, &data);
    if (!data.IsNull())
        list->AddTail(data);
}

void AddImageTableServiceIds(YOSList* list)
{
    YDKAddIdToList(list, IID_YGSGraphicsFactory);
    YDKAddIdToList(list, IID_YGSGraphicsManager);
}

bool LoadImageTableFacility()
{
    bool ok = YDKBindService(g_oGraphicsFactory);
    ok = YDKBindService(g_oGraphicsManager) && ok;
    if (!ok)
    {
        UnloadImageTableFacility();
        return false;
    }
    ydkfacility::TakeTable(L"IMAGETABLE", g_oImageTable);
    return true;
}

void UnloadImageTableFacility()
{
    g_oGraphicsFactory.Release();
    g_oGraphicsManager.Release();
    g_oImageTable.Release();
}

void AddWindowSystemServiceIds(YOSList* list)
{
    YDKAddIdToList(list, IID_YWSWindowFactory);
    YDKAddIdToList(list, IID_YWSWindowManager);
    YDKAddIdToList(list, IID_YWSWindowSystem);
}

bool LoadWindowSystemFacility()
{
    bool ok = YDKBindService(g_oWindowFactory);
    ok = YDKBindService(g_oWindowManager) && ok;
    ok = YDKBindService(g_oWindowSystem) && ok;
    if (!ok)
    {
        UnloadWindowSystemFacility();
        return false;
    }
    ydkfacility::TakeTable(L"WINDOWTABLE", g_oWindowTable);
    return true;
}

void UnloadWindowSystemFacility()
{
    g_oWindowFactory.Release();
    g_oWindowManager.Release();
    g_oWindowSystem.Release();
    g_oWindowTable.Release();
}

void AddMultimediaServiceIds(YOSList* list)
{
    YDKAddIdToList(list, IID_YMSMultimediaFactory);
    YDKAddIdToList(list, IID_YMSMultimediaSystem);
    YDKAddIdToList(list, IID_YMSAudioManager);
}

bool LoadMultimediaFacility()
{
    bool ok = YDKBindService(g_oMultimediaFactory);
    ok = YDKBindService(g_oMultimediaDevices) && ok;
    ok = YDKBindService(g_oMultimediaSystem) && ok;
    ok = YDKBindService(g_oAudioManager) && ok;
    g_pAudioPlayer.Release();
    if (!g_oMultimediaSystem.IsNull())
        g_oMultimediaSystem->GetAudioPlayer(&g_pAudioPlayer);
    ok = !g_pAudioPlayer.IsNull() && ok;
    if (!ok)
    {
        UnloadMultimediaFacility();
        return false;
    }
    ydkfacility::TakeTable(L"AUDIOTABLE", g_pAudioClipTable);
    return true;
}

void UnloadMultimediaFacility()
{
    g_oMultimediaFactory.Release();
    g_oMultimediaDevices.Release();
    g_oMultimediaSystem.Release();
    g_oAudioManager.Release();
    g_pAudioPlayer.Release();
    g_pAudioClipTable.Release();
}

void AddHelpServiceIds(YOSList* list)
{
    YDKAddIdToList(list, IID_YHSHelpManager);
}

bool LoadHelpFacility()
{
    if (YDKBindService(g_oHelp))
        return true;
    UnloadHelpFacility();
    return false;
}

void UnloadHelpFacility()
{
    g_oHelp.Release();
}

void AddDeviceSystemServiceIds(YOSList* list)
{
    YDKAddIdToList(list, IID_YCSDeviceManager);
    YDKAddIdToList(list, IID_YCSPenManager);
    if (ydkfacility::HostsMessageBus())
    {
        YDKAddIdToList(list, IID_YCSDeviceFactory);
        YDKAddIdToList(list, IID_YCSPenFactory);
    }
}

bool LoadDeviceSystemFacility()
{
    bool ok = YDKBindService(g_oDeviceManager);
    ok = YDKBindService(g_oPenManager) && ok;
    if (ydkfacility::HostsMessageBus())
    {
        ok = YDKBindService(g_oDeviceFactory) && ok;
        ok = YDKBindService(g_oPenFactory) && ok;
    }
    if (!ok)
    {
        UnloadDeviceSystemFacility();
        return false;
    }
    return true;
}

void UnloadDeviceSystemFacility()
{
    g_oDeviceManager.Release();
    g_oPenManager.Release();
    g_oDeviceFactory.Release();
    g_oPenFactory.Release();
}
