#include "YMSMultimediaManagerImpl.h"

#include <algorithm>

#include "YDKGlobals.h"
#include "YMSModuleServices.h"
#include "clip/YMSMultimediaClipImpl.h"
#include "player/YMSMultimediaPlayerImpl.h"
#include "player/YMSPlayerEvents.h"

namespace
{
YOSBOOL HandOutStrings(const std::vector<std::wstring>& texts, YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSList> list;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
        return 0;
    for (const std::wstring& text : texts)
    {
        YDKPtr<YOSString> string;
        if (g_oObjectFactory->CreateString(text.c_str(), &string))
            list->AddTail(string);
    }
    *out = list.Detach();
    return 1;
}
} // namespace

YMSMultimediaManagerImpl::YMSMultimediaManagerImpl()
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(static_cast<YMSMultimediaManager*>(this), nullptr, &m_source);
}

YMSMultimediaManagerImpl::~YMSMultimediaManagerImpl()
{
    for (YMSMultimediaPlayerImpl* player : m_players)
        player->Release();
}

YOSBOOL YMSMultimediaManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSMultimediaManager>(this, id, out);
}

YOSBOOL YMSMultimediaManagerImpl::GetEventCaster(YOSEventSource** out)
{
    return YMSHandOut(m_source.Get(), out);
}

YOSBOOL YMSMultimediaManagerImpl::EnumerateDevices(uint32_t, YMSDeviceEnumeration** out, uint32_t)
{
    return ymsdefault::Refuse(out);
}

YOSBOOL YMSMultimediaManagerImpl::IsSupportedExtension(const wchar_t* extension)
{
    return YMSTypeKind(extension) != 0 ? 1 : 0;
}

YOSBOOL YMSMultimediaManagerImpl::GetSupportedTypes(uint32_t kinds, YOSList** out)
{
    return HandOutStrings(YMSTypesOfKinds(kinds), out);
}

YOSBOOL YMSMultimediaManagerImpl::GetFilePatterns(uint32_t kind, YOSList** out, uint32_t)
{
    return GetSupportedTypes(kind, out);
}

YOSBOOL YMSMultimediaManagerImpl::GetPlayers(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSList> list;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    for (YMSMultimediaPlayerImpl* player : m_players)
        list->AddTail(static_cast<YMSMultimediaPlayer*>(player));
    *out = list.Detach();
    return 1;
}

void YMSMultimediaManagerImpl::AddPlayer(YMSMultimediaPlayerImpl* player)
{
    if (player == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        player->Retain();
        m_players.push_back(player);
    }
    YMSPostPlayerEvent(m_source, YMS_EVENT_GROUP_MANAGER, YMS_EVENT_PLAYER_CREATED, player);
}

bool YMSMultimediaManagerImpl::RemovePlayer(YMSMultimediaPlayerImpl* player)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = std::find(m_players.begin(), m_players.end(), player);
        if (found == m_players.end())
            return false;
        m_players.erase(found);
    }
    // The event owns the list's reference now: the proxy lives until every
    // host is done with its removal.
    YMSPostPlayerEvent(m_source, YMS_EVENT_GROUP_MANAGER, YMS_EVENT_PLAYER_REMOVED, player, true);
    return true;
}

void YMSMultimediaManagerImpl::ForwardStateChanged(YMSMultimediaPlayerImpl* player)
{
    if (!m_source.IsNull())
        YMSPostPlayerEvent(m_source, YMS_EVENT_GROUP_PLAYER, YMS_EVENT_PLAYER_STATE, player);
}

YOSBOOL YMSMultimediaManagerImpl::ForwardRedraw(YMSMultimediaPlayerImpl* player)
{
    if (m_source.IsNull())
        return 1;
    YMSPostRedrawEvent(m_source, player);
    return 0;
}

void YMSMultimediaManagerImpl::ForwardPropertyChanged(YMSMultimediaPlayerImpl* player, const wchar_t* name,
                                                      const wchar_t* value)
{
    if (!m_source.IsNull())
        YMSPostPropertyEvent(m_source, player, name, value);
}

// ---- the clip library

YOSBOOL YMSMultimediaManagerImpl::StoreClip(const YOSGUID& id, int32_t a, int32_t b, int32_t c, int32_t,
                                            YMSMultimediaClip* clip)
{
    YMSMultimediaClipImpl* own = YMSMultimediaClipImpl::From(clip);
    return own != nullptr && own->StoreInLibrary(id, a, b, c) ? 1 : 0;
}

YOSBOOL YMSMultimediaManagerImpl::GetClipId(YMSMultimediaClip* clip, YOSGUID* id)
{
    YMSMultimediaClipImpl* own = YMSMultimediaClipImpl::From(clip);
    return own != nullptr && own->GetId(id) ? 1 : 0;
}

YMS_CLIP_SOURCE_NUMBERS YMSMultimediaManagerImpl::GetClipSourceNumbers(YMSMultimediaClip* clip)
{
    YMSMultimediaClipImpl* own = YMSMultimediaClipImpl::From(clip);
    return own != nullptr ? own->GetSourceNumbers() : YMS_CLIP_SOURCE_NUMBERS{};
}
