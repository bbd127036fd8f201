// Decodes pictures loaded on demand on a thread of its own, so that the
// first draw of each (a page turned to, a thumbnail scrolled into view) finds
// its pixels made. Each image decodes under its own lock: a draw of that
// image meanwhile waits for it or decodes it first, and the other images are
// drawn as ever.
//
// Threads: any thread adds; the destructor (the plug-in's shutdown) stops
// the thread after the image it decodes and lets go of the rest.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "YDKPtr.h"
#include "YGSBitmapImageImpl.h"

class YGSBackgroundDecoder
{
public:
    YGSBackgroundDecoder() = default;
    ~YGSBackgroundDecoder();
    YGSBackgroundDecoder(const YGSBackgroundDecoder&) = delete;
    YGSBackgroundDecoder& operator=(const YGSBackgroundDecoder&) = delete;

    // Queues the image when it is still undecoded; false otherwise.
    bool Add(YGSBitmapImageImpl* image);
    // Ends the thread; later additions are refused.
    void Stop();

private:
    void _Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<YDKPtr<YGSBitmapImageImpl>> m_queue;
    std::thread m_thread;
    bool m_bStopping = false;
};
