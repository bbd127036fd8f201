// What makes an owner-drawn child a multimedia window: the player it plays,
// drawn after the window's listeners have painted, fed the window's input,
// and a repaint whenever the player posts on its source. GTK thread, but
// for the repaint requests of the player's events.
#pragma once

#include <atomic>
#include <memory>

#include "YOSEvents.h"
#include "yws/YWSEvents.h"

class YMSMultimediaClip;
class YMSMultimediaPlayer;
class YWSWindowImpl;

class YWSMediaHost final
{
public:
    // The clip's own player, else an opened player of the multimedia
    // factory; null when neither plays the clip.
    static YMSMultimediaPlayer* MakePlayer(YMSMultimediaClip* clip);

    // Takes the player's reference.
    YWSMediaHost(YWSWindowImpl* window, YMSMultimediaPlayer* player);
    ~YWSMediaHost();
    YWSMediaHost(const YWSMediaHost&) = delete;
    YWSMediaHost& operator=(const YWSMediaHost&) = delete;

    YMSMultimediaPlayer* GetPlayer() const { return m_pPlayer; }
    // A window event, after the window's listeners had it.
    void OnWindowEvent(const YWS_EVENT_RECORD& record);
    // The window goes: no more repaints from the player's events.
    void Detach();

    // What a repaint posted from the event host's thread finds: null once
    // the window went.
    struct Target
    {
        std::atomic<YWSWindowImpl*> window{nullptr};
        std::atomic<bool> pending{false};
    };

private:
    YWSWindowImpl* m_pWindow; // not retained: the window owns the host
    YMSMultimediaPlayer* m_pPlayer;
    YOSEventSource* m_pSource = nullptr;
    YOSEventQueue* m_pQueue = nullptr;
    std::shared_ptr<Target> m_target;
};
