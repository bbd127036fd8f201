// The touch projector: a camera that sees fingers on the projected picture
// and speaks a command-and-reply protocol over its reports (camera values,
// its firmware version, tiles of a camera frame, the screen mask). Once
// calibrated it writes its contacts back to the projector in screen
// coordinates of 0 to 32767; it is not the one that moves the pointer.
// Uncalibrated, its first touch asks for the automatic calibration: full
// screen windows of white and dot patterns, one camera frame of each, the
// screen and nine dots found in them, and the calibration built from the
// dots. When the camera makes no sense of them, or Escape is pressed, the
// interactive system's manual calibration takes over, which its contacts
// then feed as pen events.
//
// Every exchange runs on the reader thread, except CaptureImage (any
// caller, under the device lock for the whole grab), the calibration
// client's calls and the automatic calibration's steps after its first
// windows, which run on the device's own event host under the device lock
// while the reader waits for the run's end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YIPDeviceImpl.h"
#include "YIPImage.h"
#include "YIPReports.h"
#include "YIPStoredValues.h"

class YOSList;
class YGSBitmapImage;
class YIPCalibrationWindow;

// Raw touch reports dropped once the version has come, and after a grab
// that restores touch reports.
constexpr uint32_t YIP_TOUCH_DROPPED_REPORTS = 5;
// A reply is waited for over this many reads, and a message sent this many
// times.
constexpr uint32_t YIP_REPLY_READS = 100;
constexpr uint32_t YIP_MESSAGE_SENDS = 5;
constexpr uint32_t YIP_TOUCH_UNITS = 32767;

class YIPDeviceTouchImpl final : public YIPDeviceImpl
{
public:
    YIPDeviceTouchImpl(const wchar_t* name, uint16_t vendorId, uint16_t usbProductId, int32_t interfaceNumber);

    // A copy of the version list; never waits (a projector that does not
    // answer must not stall the monitor).
    YOSBOOL GetVersions(YOSList** out) override;
    // A camera frame at the exposure: infrared shutter on, the exposure and
    // gain 16, 12 x 8 tiles; with `restore` touch reports again after it.
    YOSBOOL CaptureImage(uint32_t unused, uint16_t exposure, YIPImage* out, YOSBOOL restore) override;

    void CalibrationStarted() override;
    YOSBOOL SetCalibration(uint32_t count, const YOSPOINT* devicePoints, const YOSPOINT* screenPoints,
                           int32_t display, int32_t width, int32_t height) override;
    YOSBOOL RequestStartCalibration() override;
    void LoadSettings() override;

    // For the automatic calibration.
    bool _CaptureFrame(uint16_t exposure, bool restore);
    // The screen's corners in camera pixels.
    void SetMask(const YOSPOINT corners[YIP_MASK_CORNERS]);
    bool StoreMask();
    void SendMask();
    bool StoreCalibrationMatrix(uint32_t count, const YOSPOINT* devicePoints, const YOSPOINT* screenPoints,
                                int32_t display, int32_t width, int32_t height);
    void StartManualCalibration();
    // The frame as a picture of the name formatted from the arguments, and
    // with the screen's shape drawn on it in red; both only while the run
    // writes pictures (detailed tracing asked for).
    void SaveGreyImage(const YIPImage& image, const wchar_t* format, ...);
    void SaveImageWithShape(const YIPImage& image, const wchar_t* format, ...);
    // The run's pictures whose names match the pattern go.
    void RemoveDebugImages(const char* pattern);
    void LoadMask();
    void LoadCalibrationMatrix();

    // For tests.
    bool IsCalibrationValid() const { return m_calibrationValid.load(); }
    bool AreReportsEnabled() const { return m_reportsEnabled.load(); }
    uint16_t GetSavedExposure() const { return m_savedExposure.load(); }
    uint8_t GetSavedGain() const { return m_savedGain.load(); }
    // How often the automatic calibration was asked for.
    uint32_t GetCalibrationRequests() const { return m_calibrationRequests.load(); }
    std::vector<YOSPOINT> GetMask();
    // The automatic calibration's windows on screen now, each retained.
    std::vector<YIPCalibrationWindow*> GetCalibrationWindows();
    int32_t GetDisplayIndex() const { return m_displayIndex.load(); }
    // Touch projectors not yet destroyed, in the process.
    static int32_t LiveCount() { return s_live.load(); }

    // The automatic calibration's events, on the device's event host.
    void OnCalibrationEvent(YOSEvent* event);
    // -1, or the exposure at which the camera found the screen.
    int32_t FindScreenShape();

protected:
    bool InitializeDevice() override;
    void ProcessMessage(const uint8_t* report, size_t length) override;
    void BeginCalibration() override;
    void OnAbort() override;
    void ReportContacts(const YIP_CONTACT* contacts, uint32_t screenWidth, uint32_t screenHeight) override;
    YIP_CONTACT AdjustContact(const YIP_CONTACT& contact) override { return YIPAdjustTouchContact(contact); }

private:
    ~YIPDeviceTouchImpl() override;

    void SendCommand(uint8_t command, uint8_t value, bool withReply);
    void SendWordCommand(uint8_t command, uint16_t value, bool withReply);
    bool QueryCommand(uint8_t command, uint8_t reply[YIP_REPORT_SIZE]);
    int32_t QueryByte(uint8_t command);
    uint32_t QueryWord(uint8_t command);
    void QueryVersion();
    void RequestTile(uint16_t x, uint16_t y);
    // The message buffer takes the reply.
    bool WaitForReply(uint8_t message[YIP_REPORT_SIZE]);
    bool SendMessageWithReply(uint8_t message[YIP_REPORT_SIZE]);

    void ProcessCameraControlReport(const uint8_t* report, size_t length);
    void OnVersionReport(const uint8_t* report, size_t length);
    void ProcessRawTouchReport(const uint8_t* report, size_t length);
    void ProcessImageTile(const uint8_t* report, size_t length);
    void SendScreenShape(const YOSPOINT corners[YIP_MASK_CORNERS]);
    void _ReadFrame();
    // One tile's blocks, placed in the frame as they come (`place`);
    // `patience` is what is left of the frame's waits for a camera that
    // answers late. False when the tile did not come whole.
    bool _ReadTile(uint16_t x, uint16_t y, uint32_t* patience, bool place);
    // Logs a report that looks like a reply but is none.
    void _LogMalformed(const uint8_t* report);

    // The automatic calibration.
    bool _PrepareCalibration();
    // Timers and sources off the host, windows closed; after Disconnect.
    void _ShutDownCalibration();
    void _PostCalibrationEvent(uint32_t group, uint32_t code, YIPCalibrationWindow* window);
    bool _RunAborted() const { return m_runAbort.load() || Aborted(); }
    void _PulseDone();
    // The steps below run on the calibration host with the device lock not
    // held: they take it themselves, never across a window call.
    void _ShowIdentificationWindows();
    void _OnWindowReady(YIPCalibrationWindow* window);
    void _StartScreenSearch();
    // The dark spots inside the screen, at most one per display.
    std::vector<YOSPOINT> _FindIdentificationDots(uint32_t displays);
    std::vector<YIPCalibrationWindow*> _ShowCalibrationPattern(int32_t pattern, int32_t exposure);
    void _FindCalibrationPoints(int32_t pattern, int32_t exposure, YIPCalibrationWindow* window);
    std::vector<YIPCalibrationWindow*> _ShowProceedingMessage();
    void _EndAutoCalibration();
    void _ReplaceWindows(std::vector<YIPCalibrationWindow*> windows);
    // Both leave the windows that drop out for _CloseDropped.
    void _ReleaseWindows();
    void _CloseDropped();
    void _NoteShown();
    bool _IsCurrent(YIPCalibrationWindow* window);
    // A reference for a calibration step, unless the device is going.
    bool _RetainIfAlive();
    // At a run's start: the private folder of its pictures, when they are
    // asked for and it is sound.
    void _OpenDebugFolder();
    bool _DebugImagesWanted();
    bool _MakeDebugBitmap(const YIPImage& image, YGSBitmapImage** out);
    void _SaveDebugImage(const YIPImage& image, bool withShape, const std::wstring& name);
    void _SaveDebugBitmap(YGSBitmapImage* bitmap, const std::wstring& name);

    static std::atomic<int32_t> s_live;
    std::atomic<bool> m_reportsEnabled{false};
    std::atomic<bool> m_calibrationValid{false};
    std::atomic<uint32_t> m_dropCounter{YIP_TOUCH_DROPPED_REPORTS};
    std::atomic<uint16_t> m_savedExposure{0};
    std::atomic<uint8_t> m_savedGain{0};
    std::atomic<uint32_t> m_calibrationRequests{0};
    const YIPHomography m_cameraMapping;

    // Under the device lock.
    YDKPtr<YOSList> m_versions;
    uint32_t m_tileX = 0;
    uint32_t m_tileY = 0;
    YIPImage m_frame{YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT};
    YOSPOINT m_mask[YIP_MASK_CORNERS];
    // The default mask is given in device units; a mask found or stored is
    // in camera pixels, which the camera mapping takes to device units.
    bool m_maskInCameraPixels = false;

    // The automatic calibration: its events, host and timers (made by the
    // first run), the run's own abort flag (cancel, abort timer) beside the
    // device's (disconnect), and the done event the reader waits on.
    class CalibrationListener;
    CalibrationListener* m_calibrationCallback = nullptr;
    YDKPtr<YOSEventSource> m_calibrationEvents;
    YDKPtr<YOSEventHost> m_calibrationHost;
    YDKPtr<YOSEventListener> m_calibrationListener;
    YDKPtr<YOSTimerEventSource> m_retryTimer;
    YDKPtr<YOSTimerEventSource> m_abortTimer;
    std::atomic<bool> m_runAbort{false};
    std::atomic<int32_t> m_displayIndex{-1};
    std::mutex m_doneLock;
    std::condition_variable m_doneWake;
    bool m_done = false;
    // Under the device lock; a retained copy under its own lock for the
    // simulated camera, which must not wait for the device.
    std::vector<YIPCalibrationWindow*> m_windows;
    std::vector<YIPCalibrationWindow*> m_closing;
    std::mutex m_shownLock;
    std::vector<YIPCalibrationWindow*> m_shown;
    uint32_t m_readyCount = 0;
    int32_t m_pattern = -1;
    int32_t m_exposure = -1;
    YIPImage m_patterns[8];
    YDKPtr<YOSShape> m_screenShape;
    // Where the run's pictures go (UTF-8); empty when none are written.
    std::string m_debugFolder;
};
