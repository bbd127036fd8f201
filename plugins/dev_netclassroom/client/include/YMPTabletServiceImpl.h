// The tablet service. Threads: the connection's I/O thread receives (and
// writes lesson-file chunks), the service's task runner decodes frames, the
// main thread measures and delivers them and handles the teacher's other
// messages; the program calls the interface from any thread.
//
// The statistics, the interactive state and the callbacks are guarded by
// the one recursive lock; the frame and interactive callbacks run under it,
// so they may call the service's setters and GetActivityFile.
//
// Times are seconds of a steady clock counted from the service's creation:
// processor time would count every thread's work, not waiting.
//
// Lesson files: chunks must arrive in order from offset 0; anything else is
// dropped and logged. A service writes at most a budget of bytes in all; a
// file that would pass it is abandoned and removed.
#pragma once

#include <cstdint>
#include <chrono>
#include <mutex>
#include <random>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/signals2/connection.hpp>

#include "YMPProtocol.h"
#include "YMPServiceConnectionInfo.h"
#include "YMPTabletMessages.h"
#include "YMPTabletService.h"
#include "YMPTaskRunner.h"

// One measured quantity: the mean of the newest `window` samples, and the
// extremes of all of them.
class YMPTabletStatistic
{
public:
    explicit YMPTabletStatistic(size_t window);
    void Add(double sample);
    YMP_TABLET_STATS Get() const { return {m_minimum, m_maximum, m_average}; }

private:
    size_t m_nWindow;
    // window + 1 samples: the one leaving the window is subtracted.
    std::vector<double> m_ring;
    size_t m_nNext = 0;
    size_t m_nCount = 0;
    double m_average = 0;
    double m_minimum;
    double m_maximum;
};

// What decodes a frame stream of one size: the VP8 codec of the media
// library unless the program (or a test) supplies another maker.
class YMPTabletDecoder
{
public:
    virtual ~YMPTabletDecoder() {}
    // The time the update waited before decoding, in seconds.
    virtual void SetQueueDelay(double seconds) = 0;
    virtual bool Decode(const uint8_t* data, uint32_t size) = 0;
    // The picture handed to the frame callback; the same object for every
    // frame this decoder decodes.
    virtual boost::shared_ptr<YMPTabletFrame> GetFrame() = 0;
};

// What a program or a test may set when it makes a tablet service.
struct YMPTabletServiceOptions
{
    typedef boost::function<boost::shared_ptr<YMPTabletDecoder>(uint32_t width, uint32_t height)> DecoderMaker;
    // Seconds since the service was made.
    typedef boost::function<double()> Clock;

    static constexpr uint64_t ACTIVITY_BUDGET_BYTES = 256ull << 20;

    // The VP8 codec when empty; a maker returning null drops the frames.
    DecoderMaker decoders;
    // A steady clock from creation when empty.
    Clock clock;
    // "activities" under the working directory when empty.
    std::filesystem::path activityFolder;
    uint64_t activityBudget = ACTIVITY_BUDGET_BYTES;
};

class YMPTabletServiceImpl : public YMPTabletService, public boost::enable_shared_from_this<YMPTabletServiceImpl>
{
public:
    typedef YMPTabletServiceOptions Options;

    static boost::shared_ptr<YMPTabletServiceImpl> Create(const YMPServiceConnectionInfoPtr& info,
                                                          const Options& options = Options());
    ~YMPTabletServiceImpl() override;

    void RequestFrameBuffer() override;
    void AddUserSample(double sample) override;
    void SetFrameCallback(const FrameCallback& callback) override;
    void SetInteractiveCallback(const InteractiveCallback& callback) override;
    void SetPropertyCallback(const PropertyCallback& callback) override;
    void SetMouseCallback(const MouseCallback& callback) override;
    void SendMouse(int type, int key, int x, int y) override;
    void SendKey(const std::string& text) override;
    void SendCommand(char command) override;
    void SendProperty(float lineWidth, uint32_t lineColor, uint32_t lineStyle, uint32_t lineCaps,
                      uint32_t fillColor, char transparency) override;
    void GetInteractiveState(int& mode, bool& keyboard) override;
    void SendMessage(const YMPMessagePtr& message) override;
    YMP_TABLET_STATS GetEncodeTimeStats() override;
    YMP_TABLET_STATS GetDecodeTimeStats() override;
    YMP_TABLET_STATS GetCaptureTimeStats() override;
    YMP_TABLET_STATS GetFrameSizeStats() override;
    YMP_TABLET_STATS GetLatencyStats() override;
    YMP_TABLET_STATS GetFrameRateStats() override;
    double GetUserSampleAverage() override;
    bool IsSelectionEnabledInCollaborate() override;
    boost::shared_ptr<std::filesystem::path> GetActivityFile() override;

    // 0 none, 1 receiving, 2 complete.
    int GetActivityState();
    int GetCurrentPen();
    // Where the I/O thread hands each received tablet message.
    void OnReceivedMessage(const YMPProtocolPtr& protocol, const YMPMessagePtr& message);
    // Seconds on the service's clock.
    double ServiceTime();

private:
    YMPTabletServiceImpl(const YMPServiceConnectionInfoPtr& info, const Options& options);
    void Send(const boost::function<YMPMessagePtr()>& build);
    void Post(const boost::function<void(YMPTabletServiceImpl&)>& call);
    void OnMessage(const YMPMessagePtr& message);
    void OnDecodeImage(const boost::shared_ptr<YMPTabletFramebufferUpdateMsg>& update, double arrival);
    void OnImageDecoded(const boost::shared_ptr<YMPTabletDecoder>& decoder, double requested, double capture,
                        double encode, double decode, double size);
    void OnFileChunk(const YMPFileTransferMsg& chunk);
    void AbandonActivityFile();
    YMP_TABLET_STATS Stats(const YMPTabletStatistic& statistic);

    std::recursive_mutex m_lock;
    YMPTaskRunner m_runner;
    YMPServiceConnectionInfoPtr m_info;
    FrameCallback m_frameCallback;
    InteractiveCallback m_interactiveCallback;
    PropertyCallback m_propertyCallback;
    MouseCallback m_mouseCallback;
    // On the runner only.
    boost::shared_ptr<YMPTabletDecoder> m_decoder;
    uint32_t m_nFrameWidth = 0;
    uint32_t m_nFrameHeight = 0;
    int m_nInteractiveMode = 0;
    bool m_bKeyboard = false;
    YMPTabletStatistic m_captureTime{40};
    YMPTabletStatistic m_encodeTime{40};
    YMPTabletStatistic m_decodeTime{40};
    YMPTabletStatistic m_frameSize{40};
    YMPTabletStatistic m_frameRate{40};
    YMPTabletStatistic m_latency{200};
    YMPTabletStatistic m_userSamples{40};
    // Per service: frames of several services must not share one rate.
    bool m_bFirstFrame = true;
    double m_previousFrame = 0;
    Options m_options;
    std::chrono::steady_clock::time_point m_created;
    int m_nActivityState = 0;
    boost::shared_ptr<std::filesystem::path> m_activityPath;
    // Bytes of the current file, and of all files, written so far.
    uint64_t m_nActivityWritten = 0;
    uint64_t m_nActivityTotal = 0;
    // The current file takes further chunks.
    bool m_bActivityOpen = false;
    int m_nCurrentPen = 1;
    boost::signals2::connection m_slot;
};
