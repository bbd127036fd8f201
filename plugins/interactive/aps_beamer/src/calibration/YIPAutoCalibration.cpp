// The touch projector's automatic calibration: the reader starts it and
// waits; its steps run one event at a time on the device's own event host.
#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YIPCalibrationWindow.h"
#include "YIPDetection.h"
#include "YIPDeviceTouchImpl.h"
#include "YIPGlobals.h"
#include "yis/YISManager.h"

namespace
{
constexpr uint32_t kRetryMilliseconds = 2500;
constexpr uint32_t kAbortMilliseconds = 5000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr float kDotSize = 0.15f;
constexpr int32_t kFirstExposure = 258;
constexpr int32_t kExposureStep = 31;
constexpr int32_t kLastPattern = 7;
// The share of the screen, about its centre, searched for identification
// dots.
constexpr float kInnerShare = 0.85f;

// Groups and codes of the calibration events.
constexpr uint32_t kTimerGroup = 0;
constexpr uint32_t kRetryCode = 0;
constexpr uint32_t kAbortCode = 1;
constexpr uint32_t kWindowGroup = 1;
constexpr uint32_t kCancelCode = 0;
constexpr uint32_t kReadyCode = 1;
constexpr uint32_t kPatternCode = 2;
constexpr uint32_t kIdentifyCode = 3;

void ReleaseAll(std::vector<YIPCalibrationWindow*>& windows)
{
    for (YIPCalibrationWindow* window : windows)
        window->Release();
    windows.clear();
}
} // namespace

class YIPDeviceTouchImpl::CalibrationListener final : public YOSEventListenerCallback
{
public:
    explicit CalibrationListener(YIPDeviceTouchImpl* owner) : m_owner(owner) {}
    // A step holds the device. Let go of on the GTK thread meanwhile (which
    // the step's windows wait for), it goes at the step's end here, where
    // the host's sources come off without waiting; this listener goes with
    // it, so nothing of it is touched after the release.
    void OnEvent(YOSEvent* event) override
    {
        YIPDeviceTouchImpl* const owner = m_owner;
        if (!owner->_RetainIfAlive())
            return;
        owner->OnCalibrationEvent(event);
        owner->_CloseDropped();
        owner->Release();
    }

private:
    YIPDeviceTouchImpl* const m_owner;
};

bool YIPDeviceTouchImpl::_PrepareCalibration()
{
    if (!m_calibrationHost.IsNull())
        return true;
    if (g_oEventFactory.IsNull() || g_nYIPCalibrationEventType == 0)
        return false;
    m_calibrationCallback = new CalibrationListener(this);
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    YDKPtr<YOSEvent> retry, abort;
    record.id = YOSMakeEventId(g_nYIPCalibrationEventType, kTimerGroup, kRetryCode);
    if (!g_oEventFactory->CreateEvent(&record, &retry))
        return false;
    record.id = YOSMakeEventId(g_nYIPCalibrationEventType, kTimerGroup, kAbortCode);
    if (!g_oEventFactory->CreateEvent(&record, &abort))
        return false;
    // No owner: a source retains its owner while a host listens, and the
    // device goes only once the host has let go.
    YDKPtr<YOSEventHost> host;
    if (!g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_calibrationEvents) ||
        !g_oEventFactory->CreateEventListener(m_calibrationCallback, 0, &m_calibrationListener) ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kRetryMilliseconds, 0, retry,
                                                 &m_retryTimer) ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kAbortMilliseconds, 0, abort,
                                                 &m_abortTimer) ||
        !g_oEventFactory->CreateEventHost(&host) || host.IsNull())
        return false;
    host->AddSource(m_calibrationEvents, m_calibrationListener);
    host->AddSource(m_retryTimer, m_calibrationListener);
    host->AddSource(m_abortTimer, m_calibrationListener);
    m_calibrationHost = host;
    return true;
}

bool YIPDeviceTouchImpl::_RetainIfAlive()
{
    // A device already going (its destructor waits for this step) is not
    // brought back.
    int32_t count = m_nRefCount.load(std::memory_order_relaxed);
    while (count > 0)
        if (m_nRefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

void YIPDeviceTouchImpl::_ShutDownCalibration()
{
    if (!m_retryTimer.IsNull())
        m_retryTimer->Stop();
    if (!m_abortTimer.IsNull())
        m_abortTimer->Stop();
    if (!m_calibrationHost.IsNull())
    {
        // Once removed no step runs or is running.
        m_calibrationHost->RemoveSource(m_calibrationEvents, m_calibrationListener);
        m_calibrationHost->RemoveSource(m_retryTimer, m_calibrationListener);
        m_calibrationHost->RemoveSource(m_abortTimer, m_calibrationListener);
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        _ReleaseWindows();
        m_screenShape.Release();
    }
    _CloseDropped();
    m_retryTimer.Release();
    m_abortTimer.Release();
    m_calibrationEvents.Release();
    m_calibrationListener.Release();
    m_calibrationHost.Release();
    delete m_calibrationCallback;
    m_calibrationCallback = nullptr;
}

void YIPDeviceTouchImpl::_PostCalibrationEvent(uint32_t group, uint32_t code, YIPCalibrationWindow* window)
{
    if (m_calibrationEvents.IsNull())
        return;
    // The window rides as the event's data; a stale one is no longer current
    // when the event is handled.
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YOSMakeEventId(g_nYIPCalibrationEventType, group, code);
    // A source posts only events it sent.
    record.sender = m_calibrationEvents.Get();
    record.senderAccessor = YOSEventValueAccessor;
    record.data = window;
    record.dataAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&record, &event) && !event.IsNull())
        m_calibrationEvents->Post(event);
}

void YIPDeviceTouchImpl::_PulseDone()
{
    std::lock_guard<std::mutex> hold(m_doneLock);
    m_done = true;
    m_doneWake.notify_all();
}

void YIPDeviceTouchImpl::OnAbort()
{
    // Every loop of a step sees the flag; the reader's wait ends now, and the
    // host ends the run (closing its windows) without a manual calibration.
    m_runAbort.store(true);
    _PulseDone();
    _PostCalibrationEvent(kWindowGroup, kCancelCode, nullptr);
}

void YIPDeviceTouchImpl::BeginCalibration()
{
    if (GetState() != YIP_STATE_AUTO_REQUESTED)
    {
        SetState(YIP_STATE_AUTO_REQUESTED);
        return;
    }
    m_calibrationRequests.fetch_add(1);
    if (!_PrepareCalibration())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this),
                L"The projector cannot calibrate itself: the interactive system calibrates it");
        StartManualCalibration();
        return;
    }
    SetState(YIP_STATE_AUTO_RUNNING);
    m_runAbort.store(false);
    _OpenDebugFolder();
    {
        std::lock_guard<std::mutex> hold(m_doneLock);
        m_done = false;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        SendCommand(YIP_COMMAND_IR_SHUTTER, 0, true);
        if (_CaptureFrame(kFirstExposure, false))
            SaveGreyImage(m_frame, L"ir-preview.png");
    }
    // The rest of the run happens on the event host, the first windows too:
    // this thread never waits for the GTK thread, which may be the one
    // disconnecting and waiting for this thread's end. A disconnect pulses
    // the event too.
    _PostCalibrationEvent(kWindowGroup, kIdentifyCode, nullptr);
    {
        std::unique_lock<std::mutex> hold(m_doneLock);
        m_doneWake.wait(hold, [this] { return m_done || Aborted(); });
    }
    if (Aborted())
    {
        // Disconnected: the host closes the windows (OnAbort asked it), and
        // the projector plugged in again asks for a calibration again.
        if (GetState() == YIP_STATE_AUTO_RUNNING)
            SetState(YIP_STATE_UNCALIBRATED);
        return;
    }
    SendCommand(YIP_COMMAND_IR_SHUTTER, 0, true);
    SendCommand(YIP_COMMAND_REPORT_MODE, YIP_MODE_TOUCH, true);
    m_dropCounter.store(YIP_TOUCH_DROPPED_REPORTS);
}

void YIPDeviceTouchImpl::OnCalibrationEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_nYIPCalibrationEventType)
        return;
    YIPCalibrationWindow* window = static_cast<YIPCalibrationWindow*>(YOSEventData(event->GetData()));
    const uint32_t group = YOSEventGroup(id), code = YOSEventCode(id);
    // A timer or a window of a run that has ended.
    if (GetState() != YIP_STATE_AUTO_RUNNING && GetState() != YIP_STATE_UNCALIBRATED)
        return;
    if (group == kTimerGroup && code == kRetryCode)
    {
        YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Auto-calibration retry timer triggered");
        _StartScreenSearch();
    }
    else if (group == kTimerGroup && code == kAbortCode)
    {
        YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Auto-calibration abort timer triggered");
        m_runAbort.store(true);
        _EndAutoCalibration();
    }
    else if (group == kWindowGroup && code == kCancelCode)
        _EndAutoCalibration();
    else if (group == kWindowGroup && code == kIdentifyCode)
        _ShowIdentificationWindows();
    else if (group == kWindowGroup && code == kReadyCode)
        _OnWindowReady(window);
    else if (group == kWindowGroup && code == kPatternCode)
    {
        int32_t pattern, exposure;
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            pattern = m_pattern;
            exposure = m_exposure;
        }
        _FindCalibrationPoints(pattern, exposure, window);
    }
}

bool YIPDeviceTouchImpl::_IsCurrent(YIPCalibrationWindow* window)
{
    return window != nullptr && std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
}

void YIPDeviceTouchImpl::_ReplaceWindows(std::vector<YIPCalibrationWindow*> windows)
{
    std::vector<YIPCalibrationWindow*> old;
    old.swap(m_windows);
    m_windows = std::move(windows);
    _NoteShown();
    m_closing.insert(m_closing.end(), old.begin(), old.end());
}

void YIPDeviceTouchImpl::_ReleaseWindows()
{
    std::vector<YIPCalibrationWindow*> old;
    old.swap(m_windows);
    _NoteShown();
    m_closing.insert(m_closing.end(), old.begin(), old.end());
}

void YIPDeviceTouchImpl::_CloseDropped()
{
    // Closing a window waits for the GTK thread: never under the device
    // lock, which the reader needs to end while that thread disconnects.
    std::vector<YIPCalibrationWindow*> closing;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        closing.swap(m_closing);
    }
    ReleaseAll(closing);
}

void YIPDeviceTouchImpl::_NoteShown()
{
    std::vector<YIPCalibrationWindow*> shown = m_windows;
    for (YIPCalibrationWindow* window : shown)
        window->Retain();
    {
        std::lock_guard<std::mutex> hold(m_shownLock);
        m_shown.swap(shown);
    }
    ReleaseAll(shown);
}

std::vector<YIPCalibrationWindow*> YIPDeviceTouchImpl::GetCalibrationWindows()
{
    std::lock_guard<std::mutex> hold(m_shownLock);
    for (YIPCalibrationWindow* window : m_shown)
        window->Retain();
    return m_shown;
}

void YIPDeviceTouchImpl::_ShowIdentificationWindows()
{
    if (_RunAborted())
        return;
    // Window calls wait for the GTK thread: made without the device lock,
    // which the GTK thread may take meanwhile.
    const uint32_t n = g_oWindowSystem.IsNull() ? 1 : std::max<uint32_t>(1, g_oWindowSystem->GetDisplayCount());
    auto cancel = [this](YIPCalibrationWindow* window) {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this), L"Auto-calibration aborted by user");
        m_runAbort.store(true);
        _PostCalibrationEvent(kWindowGroup, kCancelCode, window);
    };
    std::vector<YIPCalibrationWindow*> windows;
    for (uint32_t i = 0; i < n; ++i)
    {
        YIPCalibrationWindow* window = YIPCalibrationWindow::Create(int32_t(i), kWhite, cancel, m_calibrationHost);
        if (window == nullptr)
            continue;
        window->AddStandardTexts();
        if (n > 1)
            for (uint32_t j = 0; j <= i; ++j)
                window->AddDot(float(j + 1) / float(i + 2), 0.5f, kDotSize, kDotSize, kBlack);
        windows.push_back(window);
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_readyCount = 0;
        _ReplaceWindows(windows);
    }
    YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Auto-calibration shows %d identification windows",
            int(windows.size()));
    if (windows.empty())
    {
        // No window to show: the interactive system calibrates.
        _PostCalibrationEvent(kWindowGroup, kCancelCode, nullptr);
        return;
    }
    // Only steps of this host replace the current windows: they stay while
    // this one shows them.
    for (YIPCalibrationWindow* window : windows)
        window->SetReadyCallback(
            [this](YIPCalibrationWindow* ready) { _PostCalibrationEvent(kWindowGroup, kReadyCode, ready); });
}

void YIPDeviceTouchImpl::_OnWindowReady(YIPCalibrationWindow* window)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (!_IsCurrent(window))
            return;
        YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Auto-calibration window %d of %d ready",
                int(m_readyCount + 1), int(m_windows.size()));
        if (++m_readyCount != m_windows.size())
            return;
    }
    _StartScreenSearch();
}

int32_t YIPDeviceTouchImpl::FindScreenShape()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    YIPImage mask(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    std::atomic<bool>& abort = m_runAbort;
    // Only this run's pictures stay.
    RemoveDebugImages("screen-*.png");
    RemoveDebugImages("mask-*.png");
    RemoveDebugImages("calibrate-*.png");
    for (int32_t n = kFirstExposure; !_RunAborted() && n > kExposureStep; n -= kExposureStep)
    {
        if (!_CaptureFrame(uint16_t(n), false))
            return -1;
        SaveGreyImage(m_frame, L"screen-%03d.png", int(n));
        if (m_frame.IsSaturated())
            return -1;
        m_frame.DrawFrame();
        bool found = false;
        YOSPOINT corners[YIP_SCREEN_CORNERS];
        YIPFindScreenRegion(m_frame, mask, abort, [&](const YOSPOINT* accepted) {
            found = true;
            std::copy(accepted, accepted + YIP_SCREEN_CORNERS, corners);
            YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this),
                    L"Screen found: (%5.1f,%5.1f)(%5.1f,%5.1f)(%5.1f,%5.1f)(%5.1f,%5.1f)", corners[0].x,
                    corners[0].y, corners[1].x, corners[1].y, corners[2].x, corners[2].y, corners[3].x,
                    corners[3].y);
        });
        if (found && !Aborted())
        {
            SetMask(corners);
            StoreMask();
            m_screenShape.Release();
            YDKPtr<YOSPolygonShape> polygon;
            if (!g_oGeometryFactory.IsNull() &&
                g_oGeometryFactory->CreatePolygonShape(corners, YIP_SCREEN_CORNERS, nullptr, &polygon))
                m_screenShape = YDKPtr<YOSShape>(polygon.Get());
            SaveImageWithShape(m_frame, L"mask-%03d.png", int(n));
            YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Screen found using exposure %d", int(n));
            SendMask();
            return n;
        }
    }
    return -1;
}

void YIPDeviceTouchImpl::_StartScreenSearch()
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    if (!IsConnected() || Aborted())
    {
        _ReleaseWindows();
        return;
    }
    const int32_t exposure = FindScreenShape();
    int32_t first = -1;
    if (exposure >= 0)
    {
        SaveGreyImage(m_frame, L"calibrate-%d.png", 0);
        m_frame.Smooth();
        const uint32_t displays = g_oWindowSystem.IsNull() ? 1 : g_oWindowSystem->GetDisplayCount();
        if (displays < 2)
        {
            m_displayIndex.store(0);
            m_patterns[0] = YIPImage(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
            m_frame.SwapPixels(m_patterns[0]);
            first = 1;
        }
        else
        {
            const std::vector<YOSPOINT> blobs = _FindIdentificationDots(displays);
            if (!blobs.empty())
            {
                m_displayIndex.store(int32_t(blobs.size()) - 1);
                first = 0;
            }
        }
    }
    std::vector<YIPCalibrationWindow*> next;
    if (first >= 0)
    {
        // Window calls wait for the GTK thread, which may take the device
        // lock meanwhile.
        hold.unlock();
        if (first == 0)
            g_oWindowSystem->SetInputDisplay(m_displayIndex.load());
        next = _ShowCalibrationPattern(first, exposure);
        hold.lock();
    }
    const bool found = !next.empty();
    if (!found)
    {
        if (m_runAbort.load() || Aborted())
            _ReleaseWindows();
        else if (!m_retryTimer.IsNull())
            m_retryTimer->Start();
        return;
    }
    _ReplaceWindows(next);
}

std::vector<YOSPOINT> YIPDeviceTouchImpl::_FindIdentificationDots(uint32_t displays)
{
    // The dots are black on white, and the blob search counts bright spots:
    // on the frame as it is the white screen is the one spot it finds, and
    // the monitor would never be told by its dots. So the frame is inverted,
    // and only the inner part of the screen is searched, where its blurred
    // edges do not turn into spots of their own (the dots lie well inside).
    YOSPOINT inner[YIP_MASK_CORNERS];
    YOSPOINT centre{0, 0};
    for (const YOSPOINT& corner : m_mask)
        centre = {centre.x + corner.x / YIP_MASK_CORNERS, centre.y + corner.y / YIP_MASK_CORNERS};
    for (size_t i = 0; i < YIP_MASK_CORNERS; ++i)
        inner[i] = {centre.x + kInnerShare * (m_mask[i].x - centre.x),
                    centre.y + kInnerShare * (m_mask[i].y - centre.y)};
    YDKPtr<YOSPolygonShape> polygon;
    if (g_oGeometryFactory.IsNull() ||
        !g_oGeometryFactory->CreatePolygonShape(inner, YIP_MASK_CORNERS, nullptr, &polygon) || polygon.IsNull())
        return {};
    YIPImage dark(m_frame.Width(), m_frame.Height());
    const uint8_t* from = m_frame.Pixels();
    uint8_t* to = dark.Pixels();
    for (size_t i = 0; i < size_t(m_frame.Width()) * m_frame.Height(); ++i)
        to[i] = uint8_t(255 - from[i]);
    return YIPFindBlobs(dark, polygon.Get(), displays);
}

std::vector<YIPCalibrationWindow*> YIPDeviceTouchImpl::_ShowCalibrationPattern(int32_t pattern, int32_t exposure)
{
    const bool odd = pattern % 2 == 1;
    auto cancel = [this](YIPCalibrationWindow* window) {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this), L"Auto-calibration aborted by user");
        m_runAbort.store(true);
        _PostCalibrationEvent(kWindowGroup, kCancelCode, window);
    };
    YIPCalibrationWindow* window =
        YIPCalibrationWindow::Create(m_displayIndex.load(), odd ? kBlack : kWhite, cancel, m_calibrationHost);
    if (window == nullptr)
        return {};
    YOSRECT rect{0, 0, 1, 1};
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetDisplayRect(0, uint32_t(std::max(m_displayIndex.load(), 0)), &rect);
    const float width = rect.right - rect.left, height = rect.bottom - rect.top;
    const float g = width > 0 ? 0.1f * height / width : 0.1f;
    const YOSPOINT at[9] = {{g, 0.1f},     {0.5f, 0.1f}, {1 - g, 0.1f}, {1 - g, 0.5f}, {1 - g, 0.9f},
                            {0.5f, 0.9f}, {g, 0.9f},    {g, 0.5f},     {0.5f, 0.5f}};
    static const int kDots[4][10] = {
        {-1}, {2, 4, 7, 8, -1}, {0, 1, 3, 5, 6, -1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}};
    for (const int* dot = kDots[pattern / 2]; *dot >= 0; ++dot)
        window->AddDot(at[*dot].x, at[*dot].y, kDotSize, kDotSize, odd ? kWhite : kBlack);
    window->AddStandardTexts();
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_pattern = pattern;
        m_exposure = exposure;
    }
    window->SetReadyCallback(
        [this](YIPCalibrationWindow* ready) { _PostCalibrationEvent(kWindowGroup, kPatternCode, ready); });
    return {window};
}

void YIPDeviceTouchImpl::_FindCalibrationPoints(int32_t pattern, int32_t exposure, YIPCalibrationWindow* window)
{
    // Window calls wait for the GTK thread, which may take the device lock
    // meanwhile: the lock is let go of around them. Only steps of this host
    // replace the current windows.
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    const auto proceeding = [&] {
        hold.unlock();
        std::vector<YIPCalibrationWindow*> same = _ShowProceedingMessage();
        hold.lock();
        _ReplaceWindows(same);
    };
    if (!_IsCurrent(window) || pattern < 0 || pattern > kLastPattern)
        return;
    if (!IsConnected() || Aborted())
    {
        _ReleaseWindows();
        return;
    }
    if (!_CaptureFrame(uint16_t(exposure), false) || m_runAbort.load())
        return;
    SaveGreyImage(m_frame, L"calibrate-%d.png", int(pattern));
    m_frame.Smooth();
    m_patterns[pattern] = YIPImage(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    m_frame.SwapPixels(m_patterns[pattern]);
    if (pattern < kLastPattern)
    {
        hold.unlock();
        std::vector<YIPCalibrationWindow*> next = _ShowCalibrationPattern(pattern + 1, exposure);
        hold.lock();
        if (next.empty())
            proceeding();
        else
            _ReplaceWindows(next);
        return;
    }
    YIPImage scratch(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    std::vector<std::vector<YOSPOINT>> sets;
    const size_t counts[3] = {4, 5, 9};
    for (size_t s = 0; s < 3; ++s)
    {
        m_patterns[1].Subtract(m_patterns[3 + 2 * s], &m_patterns[2 + 2 * s], &scratch);
        sets.push_back(YIPFindBlobs(scratch, m_screenShape, counts[s]));
    }
    const float angle = YIPGetOrientation(sets[0]);
    std::vector<YOSPOINT> points = YIPMergePointSets(sets);
    YIPSortAroundCentre(points, angle);
    if (!YIPIsValidGrid(points))
    {
        proceeding();
        return;
    }
    YIP_DISTORTION_FILTER filter{};
    const bool filtered = GetFilter(&filter);
    YOSPOINT camera[YIP_GRID_POINTS], screen[YIP_GRID_POINTS];
    for (size_t i = 0; i < YIP_GRID_POINTS; ++i)
    {
        YOSPOINT p = m_cameraMapping.Map(points[i]);
        if (filtered)
        {
            const double dx = double(p.x) - filter.cx, dy = double(p.y) - filter.cy;
            const double r = (dx * dx + dy * dy) * filter.k;
            const double f = 1 + filter.k1 * r + filter.k2 * r * r;
            p = {float(filter.cx + dx * f), float(filter.cy + dy * f)};
        }
        p = NormalizePoint(p);
        camera[i] = {p.x * YIP_DEVICE_WIDTH, p.y * YIP_DEVICE_HEIGHT};
    }
    float width = 0, height = 0;
    hold.unlock();
    window->GetClientSize(&width, &height);
    const std::vector<YOSPOINT> dots = window->GetDotPositions();
    hold.lock();
    bool finite = dots.size() == YIP_GRID_POINTS;
    for (size_t i = 0; finite && i < YIP_GRID_POINTS; ++i)
    {
        screen[i] = dots[i];
        finite = std::isfinite(camera[i].x) && std::isfinite(camera[i].y);
    }
    if (!finite)
    {
        proceeding();
        return;
    }
    m_calibrationValid.store(true);
    YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this), L"Auto-calibration completed successfully");
    ApplyCalibration(YIP_GRID_POINTS, camera, screen, m_displayIndex.load(), int32_t(width), int32_t(height));
    StoreCalibrationMatrix(YIP_GRID_POINTS, camera, screen, m_displayIndex.load(), int32_t(width), int32_t(height));
    _ReleaseWindows();
    _PulseDone();
}

std::vector<YIPCalibrationWindow*> YIPDeviceTouchImpl::_ShowProceedingMessage()
{
    std::vector<YIPCalibrationWindow*> same;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        same = m_windows;
        for (YIPCalibrationWindow* window : same)
            window->Retain();
        if (!m_abortTimer.IsNull())
            m_abortTimer->Start();
    }
    const wchar_t* text = YDKGetModuleString(L"STR_CALIBRATION_PROCEEDING");
    if (text != nullptr && *text != 0)
        for (YIPCalibrationWindow* window : same)
        {
            window->AddText(text, 0.25f, 0.3f, 0.75f, 0.4f, L"", 12, 1, 0, 18, kRed);
            window->SetReadyCallback(nullptr);
        }
    return same;
}

void YIPDeviceTouchImpl::_EndAutoCalibration()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (!m_retryTimer.IsNull())
            m_retryTimer->Stop();
        if (!m_abortTimer.IsNull())
            m_abortTimer->Stop();
        _ReleaseWindows();
    }
    if (GetState() == YIP_STATE_AUTO_RUNNING && !Aborted())
        StartManualCalibration();
    _PulseDone();
}
