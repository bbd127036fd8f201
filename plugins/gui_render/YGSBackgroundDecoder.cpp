/*
 * Runs one worker thread, started by the first accepted image, that takes images in order of
 * arrival and decodes them outside the queue's lock.
 */
#include "YGSBackgroundDecoder.h"

#include <utility>

YGSBackgroundDecoder::~YGSBackgroundDecoder() { Stop(); }

bool YGSBackgroundDecoder::Add(YGSBitmapImageImpl* image)
{
    if (image == nullptr || !image->IsPending())
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bStopping)
        return false;
    m_queue.emplace_back(image);
    if (!m_thread.joinable())
        m_thread = std::thread(&YGSBackgroundDecoder::_Run, this);
    m_wake.notify_one();
    return true;
}

void YGSBackgroundDecoder::Stop()
{
    // Outlives the guarded block, so the remaining images are let go without holding the lock.
    std::deque<YDKPtr<YGSBitmapImageImpl>> left;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStopping = true;
        left.swap(m_queue);
    }
    m_wake.notify_all();
    // A thread cannot join itself, so a call from the worker only sets the flag and empties the
    // queue.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void YGSBackgroundDecoder::_Run()
{
    for (;;)
    {
        YDKPtr<YGSBitmapImageImpl> image;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_bStopping || !m_queue.empty(); });
            if (m_bStopping)
                return;
            image = std::move(m_queue.front());
            m_queue.pop_front();
        }
        image->Decode();
    }
}
