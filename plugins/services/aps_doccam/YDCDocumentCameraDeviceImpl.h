// A document camera's device object: what every platform shares (stored
// percents, rotation, freeze, the device's events, the status poll of the
// camera's buttons and the hand-over of the stream between the processes
// that share the camera) and the V4L2 camera that streams through two
// mapped driver buffers on its thread "UVC Device".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YDCCameraCommands.h"
#include "YDCDocumentCamera.h"
#include "YDCFrameConversion.h"
#include "YDCNegotiation.h"
#include "YDKPtr.h"
#include "YOSApplication.h"
#include "YOSEvents.h"
#include "YOSMessage.h"
#include "YOSThread.h"
#include "ygs/YGSGraphics.h"

class YDCVideoNode;

class YDCDocumentCameraDeviceCommonImpl : public YDCDocumentCameraDevice,
                                          public YOSEventListenerCallback,
                                          public YOSMessageObjectCallback
{
public:
    YDCDocumentCameraDeviceCommonImpl(uint32_t productId, const wchar_t* path, bool busHost);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL IsStreaming() override;
    YDKString GetDevicePath() override;
    YOSBOOL SetDevicePath(const wchar_t* path) override;
    uint32_t GetProductId() override { return m_nProductId; }
    YOSBOOL QueryReserved() override { return 0; }
    YOSSIZE GetFrameSize() override;
    float GetBrightness() override { return m_percents[kBrightness]; }
    float GetContrast() override { return m_percents[kContrast]; }
    float GetHue() override { return m_percents[kHue]; }
    float GetSaturation() override { return m_percents[kSaturation]; }
    float GetSharpness() override { return m_percents[kSharpness]; }
    float GetGamma() override { return m_percents[kGamma]; }
    YOSBOOL SetSpareLevel(float value) override;
    float GetSpareLevel() override { return m_percents[kSpareLevel]; }
    float GetWhiteBalance() override { return m_percents[kWhiteBalance]; }
    float GetBacklightCompensation() override { return m_percents[kBacklight]; }
    float GetGain() override { return m_percents[kGain]; }
    YOSBOOL SetDisabledLevel(float) override { return 0; }
    float GetDisabledLevel() override { return 0.0f; }
    float GetFocus() override { return m_percents[kFocus]; }
    YOSBOOL SetStatusFlag0() override { return 1; }
    YOSBOOL ResetPicture() override;
    YOSBOOL SetRotation(int32_t degrees) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    YOSBOOL ClearStreaming() override;

    int32_t GetRotation() const { return m_nRotation.load(); }
    bool IsFrozen() const { return m_bFrozen.load(); }

    // The status timer's ticks and the messages of the processes sharing
    // the camera, on the device's event host thread.
    void OnEvent(YOSEvent* event) override;
    void ApplyData(int32_t, const uint8_t*, uint32_t) override {}
    YOSBOOL GetData(int32_t, YOSData** out) override;
    void OnDisconnected() override {}
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    // One look at the camera's buttons while this process streams it: the
    // view button starts or ends the viewer, freeze and rotate are posted.
    void PollStatus();
    // The camera was unplugged: an Open waiting lets go and every later one
    // answers false.
    void MarkGone();
    bool IsGone() const { return m_bGone.load(); }
    // The status byte the last poll acted on (255 before the first stream).
    uint8_t GetLastStatus() const { return uint8_t(m_nLastStatus.load()); }
    // The message object's event source (null when the camera is not
    // shared between processes).
    YOSEventSource* GetMessageSource() const { return m_messageSource.Get(); }

protected:
    virtual ~YDCDocumentCameraDeviceCommonImpl();
    // Posts code and payload on the device's events (type camera, group 1).
    void PostEvent(uint32_t code, uint32_t payload);
    // Posts a camera code on the message object, for the other processes.
    void PostMessage(uint32_t code);

    // The message object (when `shared`), the event host and the status
    // timer; and their end, before anything they call is gone.
    void _StartSharing(bool shared);
    void _StopSharing();
    virtual bool InitializeVideo() = 0;
    virtual bool UnInitializeVideo() = 0;
    // The camera's status byte (product 12: assembled from its codes, the
    // buttons pressed answered).
    virtual uint8_t ReadStatus() = 0;

    enum Percent
    {
        kBrightness,
        kContrast,
        kHue,
        kSaturation,
        kSharpness,
        kGamma,
        kSpareLevel,
        kWhiteBalance,
        kBacklight,
        kGain,
        kDisabledLevel,
        kFocus,
        kPercentCount
    };

    std::atomic<int32_t> m_nReferences{1};
    const uint32_t m_nProductId;
    const bool m_bBusHost;
    std::recursive_mutex m_lock;
    std::wstring m_path;
    YOSSIZE m_frameSize{0.0f, 0.0f};
    float m_percents[kPercentCount] = {};
    std::atomic<int32_t> m_nRotation{0};
    std::atomic<bool> m_bFrozen{false};
    std::atomic<bool> m_bStreaming{false};
    YDKPtr<YGSImage> m_frozenImage;
    YDKPtr<YOSEventSource> m_events;
    uint32_t m_nEventType = 0;
    uint32_t m_nPollType = 0;
    const YDC_COMMAND_WORDS m_words;
    // The byte kept for product 12, and the status at the previous poll.
    uint8_t m_nStatus = 0;
    std::atomic<int> m_nLastStatus{255};
    std::atomic<bool> m_bGone{false};
    YDKPtr<YOSThreadEvent> m_openEvent;
    YDKPtr<YOSMessageObject> m_message;
    YDKPtr<YOSEventSource> m_messageSource;
    YDKPtr<YOSEventSource> m_internal;
    YDKPtr<YOSTimerEventSource> m_statusTimer;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_eventHost;

private:
    void _ToggleViewer();

    // The viewer the last press started, until it is listed as running: a
    // press before then ends it rather than starting another. On the
    // status poll's thread only.
    YDKPtr<YOSApplicationInstance> m_launchedViewer;
};

class YDCDocumentCameraDeviceImpl final : public YDCDocumentCameraDeviceCommonImpl, public YOSThreadCallback
{
public:
    // Opens the node for queries and controls and reads every control; the
    // bus host process also starts streaming (it converts no frame). A
    // shared camera passes between the processes through its message
    // object; one that is not starts streaming on Open.
    YDCDocumentCameraDeviceImpl(uint32_t productId, const wchar_t* path, bool busHost, YDCVideoNode& node,
                                bool shared = false);

    YOSBOOL Open() override;
    YOSBOOL Close() override;
    YOSBOOL SetResolution(YOSSIZE size) override;
    YOSBOOL Draw(YGSGraphics* graphics) override;
    YOSBOOL SetBrightness(float percent, YOSBOOL useDefault) override;
    YOSBOOL SetContrast(float percent, YOSBOOL useDefault) override;
    YOSBOOL SetHue(float percent) override { return _SetStored(kHue, V4L2_CID_HUE, percent); }
    YOSBOOL SetSaturation(float percent) override { return _SetStored(kSaturation, V4L2_CID_SATURATION, percent); }
    YOSBOOL SetSharpness(float percent) override { return _SetStored(kSharpness, V4L2_CID_SHARPNESS, percent); }
    YOSBOOL SetGamma(float percent) override { return _SetStored(kGamma, V4L2_CID_GAMMA, percent); }
    YOSBOOL SetWhiteBalance(float percent) override
    {
        return _SetStored(kWhiteBalance, V4L2_CID_WHITE_BALANCE_TEMPERATURE, percent);
    }
    YOSBOOL SetBacklightCompensation(float percent) override
    {
        return _SetStored(kBacklight, V4L2_CID_BACKLIGHT_COMPENSATION, percent);
    }
    YOSBOOL SetGain(float percent) override { return _SetStored(kGain, V4L2_CID_GAIN, percent); }
    YOSBOOL SetFocus(float percent) override { return _SetStored(kFocus, V4L2_CID_FOCUS_ABSOLUTE, percent); }
    YOSBOOL SetLight(YOSBOOL on) override;
    YOSBOOL GetStatusFlag2() override { return (ReadStatus() & YDC_STATUS_FLAG2) != 0 ? 1 : 0; }
    YOSBOOL GetStatusFlag0() override { return (ReadStatus() & YDC_STATUS_VIEW) != 0 ? 1 : 0; }
    YOSBOOL SendModeCommand(uint32_t mode) override;
    YOSBOOL GetStatusFlag5() override { return (ReadStatus() & YDC_STATUS_FLAG5) != 0 ? 1 : 0; }
    YOSBOOL AutoFocus() override;
    YOSBOOL AutoTune() override;
    YOSBOOL SetFreeze(YOSBOOL frozen) override;

    // The newest frame as a picture at its full size (converted once), else
    // the last one; false before the first.
    YOSBOOL GetImage(YGSImage** out);
    // How many frames a taker has taken so far (a paint, a picture asked
    // for).
    uint64_t GetFramesTaken() const { return m_nFramesTaken.load(); }
    // The frame is taken: the capture thread gives its buffer back.
    void ReleaseFrame();
    // Stops streaming and closes the control descriptor.
    YOSBOOL Shutdown();

    bool InitializeVideo() override;
    bool UnInitializeVideo() override;
    uint8_t ReadStatus() override;
    // Whether the stream descriptor is open.
    bool IsOpen() const { return m_nStream.load() >= 0; }
    // The format chosen with the driver (0 before streaming).
    uint32_t GetPixelFormat() const { return m_nPixelFormat; }
    double GetFrameRate() const { return m_frameRate; }
    // A pause between two busy answers (tests count them).
    void SetPause(std::function<void(uint32_t)> pause) { m_pause = std::move(pause); }
    // How long a published frame waits for its taker (tests that take every
    // frame lengthen it).
    void SetFrameWait(uint32_t milliseconds) { m_nFrameWaitMs.store(milliseconds); }

    void Run() override;

private:
    ~YDCDocumentCameraDeviceImpl() override;
    bool _InitializeCamera();
    YOSBOOL _SetStored(Percent which, uint32_t control, float percent);
    bool _SendCommand(uint32_t word);
    // Until the frame in that buffer is taken, the wait is over or the
    // stream stops.
    void _WaitUntilTaken(const void* frame);
    // Under the lock: the published frame becomes the last frame, read
    // where it lies, and the capture thread is told it was taken. A frame
    // too short for the granted size is dropped.
    void _TakeFrame();
    // Under the lock: the last frame painted straight into the graphics,
    // converting only the pixels it shows; false where that cannot be done
    // (a format other than packed 4:2:2, a turn or transform that is not a
    // quarter turn, an opacity, a recording or printer).
    bool _DrawVisiblePart(YGSGraphics* graphics);

    struct Buffer
    {
        void* address = nullptr;
        size_t length = 0;
    };

    YDCVideoNode& m_node;
    int m_nControl = -1;
    std::atomic<int> m_nStream{-1};
    int m_wake[2] = {-1, -1};
    YDKPtr<YOSThread> m_thread;
    YDKPtr<YOSThreadEvent> m_frameTaken;
    uint32_t m_nPixelFormat = 0;
    YDCFrameConverter m_converter = nullptr;
    YDC_FRAME_LAYOUT m_layout{0, 0, 0};
    double m_frameRate = 0.0;
    Buffer m_buffers[2];
    // The buffer of the newest frame and its bytes used; null when taken.
    const uint8_t* m_pFrame = nullptr;
    size_t m_nFrameBytes = 0;
    size_t m_nFrameMapped = 0;
    std::vector<uint32_t> m_pixels;
    YDKPtr<YGSImage> m_image;
    // The buffer the capture thread holds back from the driver: the newest
    // frame's (-1: none).
    int m_nHeld = -1;
    // The last frame taken, in that buffer until a newer frame replaces it,
    // and whether m_image is still an older one.
    const uint8_t* m_pLast = nullptr;
    size_t m_nLastBytes = 0;
    YDC_FRAME_LAYOUT m_lastLayout{0, 0, 0};
    bool m_bLastNewer = false;
    std::atomic<uint64_t> m_nFramesTaken{0};
    // The screen pixels painted, refilled in place, in turns: the X server
    // may still be reading the other one. On the GTK thread.
    YDKPtr<YGSOffScreenGraphics> m_screens[2];
    int m_nScreen = 0;
    // Threads sharing a paint's conversion, made at the first.
    std::unique_ptr<YDCSamplingWorkers> m_workers;
    std::function<void(uint32_t)> m_pause;
    std::atomic<uint32_t> m_nFrameWaitMs{1000};
    // The stream stops: a frame waiting for its taker lets go.
    std::atomic<bool> m_bLetGo{false};
};
