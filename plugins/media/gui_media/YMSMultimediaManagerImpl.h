// The multimedia manager: the supported file types, the live player proxies
// and the events that announce them, and the clip library. Any thread: the lock guards the list of players; events are
// posted after it is released.
#pragma once

#include <mutex>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "yms/YMSMultimedia.h"

class YMSMultimediaPlayerImpl;

class YMSMultimediaManagerImpl final : public YDKCounted<YMSMultimediaManager>
{
public:
    YMSMultimediaManagerImpl();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetEventCaster(YOSEventSource** out) override;
    // No media devices are listed on this system.
    YOSBOOL EnumerateDevices(uint32_t kind, YMSDeviceEnumeration** out, uint32_t flags) override;
    YOSBOOL IsSupportedExtension(const wchar_t* extension) override;
    YOSBOOL GetSupportedTypes(uint32_t kinds, YOSList** out) override;
    // The supported types of the kind: file dialogs take bare extensions.
    YOSBOOL GetFilePatterns(uint32_t kind, YOSList** out, uint32_t flags) override;
    YOSBOOL GetPlayers(YOSList** out) override;
    // The clip library in "gui_media/clips" of the installation's system
    // folder; clips of other makers are not kept.
    YOSBOOL StoreClip(const YOSGUID& id, int32_t a, int32_t b, int32_t c, int32_t unused,
                      YMSMultimediaClip* clip) override;
    YOSBOOL GetClipId(YMSMultimediaClip* clip, YOSGUID* id) override;
    YMS_CLIP_SOURCE_NUMBERS GetClipSourceNumbers(YMSMultimediaClip* clip) override;

    // A new proxy joins the list (one reference) and is announced.
    void AddPlayer(YMSMultimediaPlayerImpl* player);
    // The proxy leaves the list; the list's reference goes with the removal
    // event once that is done. False when it was not listed.
    bool RemovePlayer(YMSMultimediaPlayerImpl* player);
    // The proxy's events posted again on the manager's source.
    void ForwardStateChanged(YMSMultimediaPlayerImpl* player);
    // 0 when it posted, else 1.
    YOSBOOL ForwardRedraw(YMSMultimediaPlayerImpl* player);
    void ForwardPropertyChanged(YMSMultimediaPlayerImpl* player, const wchar_t* name, const wchar_t* value);

private:
    ~YMSMultimediaManagerImpl() override;

    std::mutex m_lock;
    YDKPtr<YOSEventSource> m_source;
    std::vector<YMSMultimediaPlayerImpl*> m_players; // one reference each
};
