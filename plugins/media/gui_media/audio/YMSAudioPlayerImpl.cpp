#include "audio/YMSAudioPlayerImpl.h"

#include "YDKGlobals.h"
#include "audio/YMSAudioClips.h"

namespace
{
constexpr int32_t kPlayPriority = 4;
// A repeating list with nothing to output would spin: each silent turn
// waits this long, or until a stop.
constexpr uint32_t kSilentTurnMs = 20;

YDKPtr<YMSAudioClip> CloneOf(YMSAudioClip* clip)
{
    YDKPtr<YOSObject> copy;
    YDKPtr<YMSAudioClip> clone;
    if (clip != nullptr && clip->Clone(&copy) && !copy.IsNull())
        copy->QueryInterface(IID_YMSAudioClip, clone.Receive());
    return clone;
}
} // namespace

YMSAudioPlayerImpl::YMSAudioPlayerImpl()
{
    if (!g_oThreadFactory.IsNull())
    {
        g_oThreadFactory->CreateThread(this, L"Audio Asynchronous Play Thread", kPlayPriority, 0, &m_thread);
        g_oThreadFactory->CreateThreadEvent(1, 0, &m_done);
        g_oThreadFactory->CreateThreadEvent(0, 0, &m_wake);
    }
}

YMSAudioPlayerImpl::~YMSAudioPlayerImpl()
{
    {
        std::unique_lock<std::recursive_mutex> api(m_apiLock);
        _Stop();
    }
    _JoinThread();
}

YOSBOOL YMSAudioPlayerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSAudioPlayer>(this, id, out);
}

YOSBOOL YMSAudioPlayerImpl::Suspend()
{
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    return 0;
}

YOSBOOL YMSAudioPlayerImpl::Resume()
{
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    return 0;
}

YOSBOOL YMSAudioPlayerImpl::IsEnabled()
{
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    return GetState() != kDisabled ? 1 : 0;
}

YOSBOOL YMSAudioPlayerImpl::CanQueue()
{
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    return 1;
}

YOSBOOL YMSAudioPlayerImpl::IsMuted()
{
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    return 0;
}

YOSBOOL YMSAudioPlayerImpl::SetEnabled(YOSBOOL on)
{
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    if (on == 1)
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        if (m_nState == kDisabled)
            m_nState = kIdle;
        return 1;
    }
    if (GetState() == kDisabled)
        return 1;
    const YOSBOOL stopped = _Stop();
    if (stopped == 1)
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_nState = kDisabled;
    }
    return stopped;
}

YOSBOOL YMSAudioPlayerImpl::Play(YMSAudioClip* clip, uint32_t flags)
{
    if (clip == nullptr)
        return 0;
    std::unique_lock<std::recursive_mutex> api(m_apiLock);
    const uint32_t state = GetState();
    if (state == kDisabled)
        return 1;
    if (state == kPlaying)
        _Stop();
    YDKPtr<YMSAudioClip> clone = CloneOf(clip);
    if (clone.IsNull())
        return 0;
    ClipList list;
    list.push_back(clone);
    return _Start(std::move(list), flags, api);
}

YOSBOOL YMSAudioPlayerImpl::PlayQueued(uint32_t flags)
{
    std::unique_lock<std::recursive_mutex> api(m_apiLock);
    const uint32_t state = GetState();
    if (state == kDisabled)
        return 1;
    if (state == kPlaying)
        _Stop();
    const auto queue = m_queues.find(_CallerId());
    if (queue == m_queues.end())
        return 0;
    ClipList list = std::move(queue->second);
    m_queues.erase(queue);
    return _Start(std::move(list), flags, api);
}

YOSBOOL YMSAudioPlayerImpl::Stop()
{
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    const uint32_t state = GetState();
    if (state == kDisabled || state == kIdle)
        return 1;
    return _Stop();
}

YOSBOOL YMSAudioPlayerImpl::Queue(YMSAudioClip* clip)
{
    if (clip == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    YDKPtr<YMSAudioClip> clone = CloneOf(clip);
    if (clone.IsNull())
        return 0;
    m_queues[_CallerId()].push_back(clone);
    return 1;
}

YOSBOOL YMSAudioPlayerImpl::ClearQueue()
{
    ClipList dropped;
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    const auto queue = m_queues.find(_CallerId());
    if (queue != m_queues.end())
    {
        dropped = std::move(queue->second);
        m_queues.erase(queue);
    }
    return 1;
}

void YMSAudioPlayerImpl::Run()
{
    _PlayLoop();
}

uint32_t YMSAudioPlayerImpl::GetState()
{
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_nState;
}

bool YMSAudioPlayerImpl::HasQueue()
{
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    return m_queues.count(_CallerId()) != 0;
}

YOSBOOL YMSAudioPlayerImpl::_Start(ClipList list, uint32_t flags, std::unique_lock<std::recursive_mutex>& api)
{
    // A loop that has just ended may not have left the thread yet, and
    // starting a thread that still runs does nothing: wait for it first.
    _JoinThread();
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_playList = std::move(list);
        m_nState = kPlaying;
        m_nClipKind = kUnclassified;
        m_bRepeat = (flags & YMS_PLAY_REPEAT) != 0;
    }
    if (!m_wake.IsNull())
        m_wake->Reset();
    api.unlock();
    if ((flags & YMS_PLAY_WAIT) != 0)
        return _PlayLoop();
    return !m_thread.IsNull() ? m_thread->Start() : 0;
}

YOSBOOL YMSAudioPlayerImpl::_PlayLoop()
{
    YDKPtr<YOSThread> caller;
    int32_t priority = 0;
    const bool coreThread = !g_oThreadManager.IsNull() && g_oThreadManager->FindThread(&caller) && !caller.IsNull();
    if (coreThread)
    {
        priority = caller->GetPriority();
        caller->SetPriority(kPlayPriority);
    }
    YOSBOOL result = 1;
    bool repeat = false;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        repeat = m_bRepeat;
    }
    for (;;)
    {
        YDKPtr<YMSAudioClip> clip;
        uint32_t kind = kUnclassified;
        {
            std::lock_guard<std::mutex> state(m_stateLock);
            if (m_nState == kStopping || m_playList.empty())
                break;
            clip = std::move(m_playList.front());
            m_playList.pop_front();
        }
        // The clip's own code runs outside the lock.
        kind = _Classify(clip);
        {
            std::lock_guard<std::mutex> state(m_stateLock);
            m_nClipKind = kind;
        }
        // Nothing reaches a sound device here: a system sound counts as
        // played, a wav or mp3 clip as not played.
        if (kind == kSystemSound)
            result = 1;
        else if (kind == kWavClip || kind == kMp3Clip)
            result = 0;
        if (repeat)
        {
            {
                std::lock_guard<std::mutex> state(m_stateLock);
                m_playList.push_back(clip);
            }
            clip.Release();
            if (!m_wake.IsNull())
                m_wake->Wait(kSilentTurnMs);
        }
    }
    ClipList rest;
    bool stopThread = false;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        rest.swap(m_playList);
    }
    rest.clear();
    if (coreThread)
        caller->SetPriority(priority);
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        if (m_nState == kStopping)
        {
            if (!m_done.IsNull())
                m_done->Set();
        }
        else
        {
            m_nState = kIdle;
            stopThread = true;
        }
    }
    if (stopThread && !m_thread.IsNull())
        m_thread->Stop();
    return result;
}

YOSBOOL YMSAudioPlayerImpl::_Stop()
{
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        if (m_nState != kPlaying)
            return 1;
        m_nState = kStopping;
    }
    if (!m_wake.IsNull())
        m_wake->Set();
    if (!m_done.IsNull())
        m_done->Wait(0);
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_nState = kIdle;
    }
    _JoinThread();
    return 1;
}

void YMSAudioPlayerImpl::_JoinThread()
{
    if (!m_thread.IsNull() && !m_thread->IsCurrentThread())
        m_thread->Stop();
}

uint32_t YMSAudioPlayerImpl::_CallerId()
{
    YDKPtr<YOSThread> thread;
    if (g_oThreadManager.IsNull() || !g_oThreadManager->FindThread(&thread) || thread.IsNull())
        return 0;
    return thread->GetId();
}

uint32_t YMSAudioPlayerImpl::_Classify(YMSAudioClip* clip)
{
    if (YMSAsSystemSound(clip) != nullptr)
        return kSystemSound;
    if (YMSIOAudioClipImpl* io = YMSAsIOClip(clip))
    {
        if (io->GetType() == L"wav")
            return kWavClip;
        if (io->GetType() == L"mp3")
            return kMp3Clip;
    }
    return kUnclassified;
}
