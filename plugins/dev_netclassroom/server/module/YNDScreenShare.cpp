/*
 * Turns one frame request into one coded screen picture sent to a tablet device.
 * WindowSystemSource supplies the two functions a frame needs, the monitor's rectangle and the
 * pixel capture; Frame then captures, reports a changed size to the device, encodes and sends. The
 * rectangle comes from a cache that a job on the GTK thread fills, so the calling thread takes the
 * last known value and does not wait. Until that job has run once, there is no rectangle and
 * frames fail.
 */
#include "YNDScreenShare.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include <boost/make_shared.hpp>

#include "YDKFacilities.h"
#include "YMPTabletMessages.h"
#include "YNDGlobals.h"
#include "YNDTabletDeviceImpl.h"
#include "YTDNetworkDeviceManager.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The monitor's rectangle, read on the GTK thread through the manager's
// posted jobs so that the worker only ever takes what is there. No thread
// of its own: one waiting for the GTK thread could outlive the plug-in.
struct MonitorCache
{
    std::mutex lock;
    YOSRECT rect{};
    // Never cleared once set: when a later reading fails, the last good rectangle stays in use.
    bool valid = false;
    // True from the moment a job is being posted until it has run, so at most one is under way per
    // cache.
    bool asking = false;
    std::chrono::steady_clock::time_point asked{};

    void AskSoon(const std::shared_ptr<MonitorCache>& self)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            const auto now = std::chrono::steady_clock::now();
            // With a rectangle at hand, a call 0.4 s after the last asking returns here and one
            // after 1 s asks again. Without one, a new job is posted as soon as the previous one
            // is done.
            if (asking || (valid && now - asked < std::chrono::seconds(1)))
                return;
            asking = true;
            asked = now;
        }
        // Weak, so that a queued job does not keep the cache alive; a job that runs after the
        // source is gone finds nothing and returns.
        std::weak_ptr<MonitorCache> weak = self;
        YTDNetworkDeviceManager* manager = YNDGlobal().manager;
        const bool posted = manager != nullptr && manager->PostToGtkThread([weak]() {
            std::shared_ptr<MonitorCache> cache = weak.lock();
            if (!cache)
                return;
            YOSRECT next{};
            const bool ok = !g_oWindowSystem.IsNull() &&
                            g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_WINDOW_MONITOR, &next) != 0;
            // Locked only after the window system has answered, so a worker reading the cache does
            // not wait for that call.
            std::lock_guard<std::mutex> guard(cache->lock);
            if (ok)
            {
                cache->rect = next;
                cache->valid = true;
            }
            cache->asking = false;
        });
        // No job will run to clear the flag, so it is cleared here; left set, it would stop all
        // later asking.
        if (!posted)
        {
            std::lock_guard<std::mutex> guard(lock);
            asking = false;
        }
    }
};
} // namespace

YNDScreenShare::YNDScreenShare(YNDTabletDeviceImpl& device, const YMSScreenSource& source)
    : m_device(device), m_source(source)
{
}

YMSScreenSource YNDScreenShare::WindowSystemSource()
{
    auto cache = std::make_shared<MonitorCache>();
    // Asked at once, before the first frame needs it, to make an early answer likelier.
    cache->AskSoon(cache);
    YMSScreenSource source;
    // The function shares ownership of the cache, which therefore lives as long as any copy of the
    // source.
    source.monitorRect = [cache](float* l, float* t, float* r, float* b) {
        cache->AskSoon(cache);
        std::lock_guard<std::mutex> guard(cache->lock);
        if (!cache->valid)
            return false;
        *l = cache->rect.left;
        *t = cache->rect.top;
        *r = cache->rect.right;
        *b = cache->rect.bottom;
        return true;
    };
    source.capture = [](float l, float t, float r, float b, uint32_t* pixels) {
        return !g_oWindowSystem.IsNull() && g_oWindowSystem->CaptureScreenPixels(l, t, r, b, pixels) != 0;
    };
    return source;
}

bool YNDScreenShare::Frame(double requestTimestamp)
{
    double captureSeconds = 0;
    if (!m_frame.GetScreenBuffer(m_source, &captureSeconds))
    {
        YND_LOG(YOS_LOG_STATUS, 0, nullptr, L"GetScreenBuffer Fail\n");
        return false;
    }
    // Device positions follow the frame the device is shown.
    const uint32_t width = static_cast<uint32_t>(m_frame.GetFrameWidth());
    const uint32_t height = static_cast<uint32_t>(m_frame.GetFrameHeight());
    // The sent sizes start at 0, so the first captured frame always reports its size. It does so
    // before the picture is sent: positions the device picks on that picture are then scaled for
    // it.
    if (width != m_nSentWidth || height != m_nSentHeight)
    {
        m_device.SetFrameSize(width, height);
        m_nSentWidth = width;
        m_nSentHeight = height;
    }
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    double encodeSeconds = 0;
    if (!m_frame.EncodeFrame(&bytes, &size, &encodeSeconds) || bytes == nullptr || size == 0)
    {
        YND_LOG(YOS_LOG_STATUS, 0, nullptr, L"EncodeFrame Fail\n");
        return false;
    }
    // The message owns a copy: a send may still be queued when the next
    // frame reuses the codec's buffer.
    uint8_t* copy = new uint8_t[size];
    std::memcpy(copy, bytes, size);
    return m_device.SendMessage(boost::make_shared<YMPTabletFramebufferUpdateMsg>(
        width, height, copy, static_cast<int32_t>(size), requestTimestamp, captureSeconds, encodeSeconds, true));
}
