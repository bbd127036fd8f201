// The module's audio player: the whole queueing, threading and stopping
// protocol of the clips it is given, without a sound device. Each clip
// counts as played or not as this system can output it: a system sound
// counts as played (there is no sound theme to fail), a wav or mp3 clip as
// not played (there is no decoder and no output); any other clip leaves the
// answer as it was.
//
// Any thread. The API lock serialises the public operations; the play loop
// runs without it (on the player's thread "Audio Asynchronous Play Thread",
// or on the caller's with YMS_PLAY_WAIT), so Stop, Queue and ClearQueue
// work while it plays. Each calling core thread has a queue of its own;
// threads the core did not make share the queue of id 0.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSThread.h"
#include "yms/YMSMultimedia.h"

class YMSAudioPlayerImpl final : public YDKCounted<YMSAudioPlayer>, public YOSThreadCallback
{
public:
    // Player states.
    static constexpr uint32_t kDisabled = 0;
    static constexpr uint32_t kIdle = 1;
    static constexpr uint32_t kStopping = 2;
    static constexpr uint32_t kPlaying = 3;
    // The kinds of the clip in turn.
    static constexpr uint32_t kUnclassified = 0;
    static constexpr uint32_t kSystemSound = 1;
    static constexpr uint32_t kWavClip = 2;
    static constexpr uint32_t kMp3Clip = 3;

    YMSAudioPlayerImpl();
    ~YMSAudioPlayerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Suspend() override;
    YOSBOOL Resume() override;
    YOSBOOL IsEnabled() override;
    YOSBOOL CanQueue() override;
    YOSBOOL IsMuted() override;
    YOSBOOL SetEnabled(YOSBOOL on) override;
    YOSBOOL Play(YMSAudioClip* clip, uint32_t flags) override;
    YOSBOOL PlayQueued(uint32_t flags) override;
    YOSBOOL Stop() override;
    YOSBOOL Queue(YMSAudioClip* clip) override;
    YOSBOOL ClearQueue() override;

    // The play loop, on the player's thread.
    void Run() override;

    uint32_t GetState();
    // Whether the calling thread has a queue.
    bool HasQueue();

private:
    typedef std::deque<YDKPtr<YMSAudioClip>> ClipList;

    // Under the API lock: the list becomes the play list and plays.
    YOSBOOL _Start(ClipList list, uint32_t flags, std::unique_lock<std::recursive_mutex>& api);
    YOSBOOL _PlayLoop();
    // Ends a playing loop and waits for it; 1.
    YOSBOOL _Stop();
    // Waits until the player's thread has left its loop.
    void _JoinThread();
    static uint32_t _CallerId();
    static uint32_t _Classify(YMSAudioClip* clip);

    YDKPtr<YOSThread> m_thread;
    std::recursive_mutex m_apiLock;
    std::mutex m_stateLock;
    uint32_t m_nState = kIdle;
    uint32_t m_nClipKind = kUnclassified;
    std::map<uint32_t, ClipList> m_queues;
    ClipList m_playList;
    bool m_bRepeat = false;
    // Set by the loop when it sees a stop; stays set until the stop takes it.
    YDKPtr<YOSThreadEvent> m_done;
    // Set by a stop: a repeating loop paces its silent turns on it.
    YDKPtr<YOSThreadEvent> m_wake;
};
