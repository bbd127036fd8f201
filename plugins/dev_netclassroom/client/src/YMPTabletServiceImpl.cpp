/*
 * Runs the client side of the tablet service: it sends input and frame requests, and turns
 * received messages into pictures, state changes and a stored activity file. Frame updates go from
 * OnReceivedMessage to the runner's thread for decoding and then through Post to OnImageDecoded,
 * which updates the statistics and calls the frame callback. File chunks are written straight away
 * on the delivering thread, while other messages go through Post to OnMessage. The recursive
 * m_lock guards the state, statistics and callbacks that these threads share, and queued work
 * holds weak pointers so it does not keep the service alive.
 */
#include "YMPTabletServiceImpl.h"

#include <cstdio>
#include <limits>
#include <system_error>

#include <boost/make_shared.hpp>

#include "YMPLog.h"
#include "YMPMainThreadExecution.h"
#include "YMSVp8Codec.h"

namespace
{
void TabletNote(const std::string& text)
{
    YMPLog("OnReceivedMessage", text, YMPConsole::Output);
}

// "%%%%-%%%%-%%%%-%%%%" with random lowercase hexadecimal digits.
std::string UniqueActivityName()
{
    static const char digits[] = "0123456789abcdef";
    std::random_device random;
    std::string name;
    for (int group = 0; group < 4; ++group)
    {
        if (group)
            name += '-';
        // The low four bits of each draw select one of the 16 digits.
        for (int i = 0; i < 4; ++i)
            name += digits[random() & 15];
    }
    return name + ".ink";
}

// The VP8 codec of one frame size; it is itself the picture it decodes.
class Vp8TabletDecoder : public YMPTabletDecoder
{
public:
    Vp8TabletDecoder(uint32_t width, uint32_t height) : m_codec(boost::make_shared<YMSVp8Codec>(width, height)) {}
    void SetQueueDelay(double seconds) override { m_codec->SetQueueDelay(seconds); }
    bool Decode(const uint8_t* data, uint32_t size) override { return m_codec->Decode(data, size); }
    // Hands out the codec itself, so whoever holds the frame keeps the codec alive even after this
    // decoder has been replaced.
    boost::shared_ptr<YMPTabletFrame> GetFrame() override { return m_codec; }

private:
    boost::shared_ptr<YMSVp8Codec> m_codec;
};

boost::shared_ptr<YMPTabletDecoder> MakeVp8Decoder(uint32_t width, uint32_t height)
{
    return boost::make_shared<Vp8TabletDecoder>(width, height);
}

// Wraps the text in double quotes and puts an ampersand before each quote or ampersand inside it,
// so that a&b becomes "a&&b".
std::string QuotedPath(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    return quoted + "\"";
}
} // namespace

// The ring has one slot more than the window, so the sample that leaves the window can still be
// read when a new one comes in. The extremes start at the opposite ends of the range so that the
// first sample replaces both.
YMPTabletStatistic::YMPTabletStatistic(size_t window)
    : m_nWindow(window), m_ring(window + 1), m_minimum(std::numeric_limits<double>::max()),
      m_maximum(-std::numeric_limits<double>::max())
{
}

void YMPTabletStatistic::Add(double sample)
{
    m_ring[m_nNext] = sample;
    m_nNext = (m_nNext + 1) % m_ring.size();
    if (m_nCount < m_ring.size())
        ++m_nCount;
    // Once the ring is full the average moves by the difference between the new and the leaving
    // sample; before that it is a plain running mean. With a window of 2, samples 3 and 5 give 4;
    // adding 7 drops the 3, and 4 + (7 - 3) / 2 gives 6, the mean of 5 and 7.
    if (m_nCount == m_ring.size())
        // The oldest sample still in the ring is the one leaving the window.
        m_average += (sample - m_ring[m_nNext]) / static_cast<double>(m_nWindow);
    else
        m_average += (sample - m_average) / static_cast<double>(m_nCount);
    // The extremes cover the samples of the whole lifetime, not just those in the window.
    if (sample < m_minimum)
        m_minimum = sample;
    if (sample > m_maximum)
        m_maximum = sample;
}

// A factory is needed because the message slot wants a weak pointer to the service, which exists
// only once a shared pointer owns it. The slot is connected to the protocol attached at this
// moment; with none attached the service is still created and its runner started.
boost::shared_ptr<YMPTabletServiceImpl> YMPTabletServiceImpl::Create(const YMPServiceConnectionInfoPtr& info,
                                                                    const Options& options)
{
    Options used = options;
    if (!used.decoders)
        used.decoders = &MakeVp8Decoder;
    boost::shared_ptr<YMPTabletServiceImpl> service(new YMPTabletServiceImpl(info, used));
    YMPProtocolPtr protocol;
    info->GetProtocol(protocol);
    if (protocol)
    {
        // A strong pointer in the slot would form a cycle, as the service owns the slot, and the
        // destructor that disconnects it might never run.
        boost::weak_ptr<YMPTabletServiceImpl> weak = service;
        service->m_slot = protocol->ConnectMessageReceived(
            YMP_PROTOCOL_TABLET, [weak](YMPProtocolPtr from, YMPMessagePtr message) {
                if (boost::shared_ptr<YMPTabletServiceImpl> alive = weak.lock())
                    alive->OnReceivedMessage(from, message);
            });
    }
    service->m_runner.Start();
    return service;
}

YMPTabletServiceImpl::YMPTabletServiceImpl(const YMPServiceConnectionInfoPtr& info, const Options& options)
    : m_info(info), m_options(options), m_created(std::chrono::steady_clock::now())
{
    if (m_options.activityFolder.empty())
    {
        // The error_code overload keeps an unreadable working directory from throwing out of the
        // constructor.
        std::error_code error;
        m_options.activityFolder = std::filesystem::current_path(error) / "activities";
    }
    // Until the first real frame, the decode time reads as 30 frames a second.
    for (int i = 0; i < 30; ++i)
        m_decodeTime.Add(static_cast<float>(33.333336));
}

YMPTabletServiceImpl::~YMPTabletServiceImpl()
{
    // Messages are cut off first, so that no new decode is queued while the runner is being
    // stopped.
    m_slot.disconnect();
    // No decode runs after this.
    m_runner.Stop();
}

// Seconds from the clock in the options, or else since construction. RequestFrameBuffer stamps
// requests with this time and OnImageDecoded subtracts an update's requested time from it, so both
// have to read the same clock.
double YMPTabletServiceImpl::ServiceTime()
{
    if (m_options.clock)
        return m_options.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_created).count();
}

// The builder runs before this method returns, which is why callers may pass lambdas that capture
// their arguments by reference. A builder that returns null sends nothing.
void YMPTabletServiceImpl::Send(const boost::function<YMPMessagePtr()>& build)
{
    // Nothing is built while no connection is attached.
    YMPProtocolPtr protocol;
    m_info->GetProtocol(protocol);
    if (!protocol)
        return;
    if (YMPMessagePtr message = build())
        protocol->Send(YMP_PROTOCOL_TABLET, message);
}

void YMPTabletServiceImpl::RequestFrameBuffer()
{
    Send([this]() {
        auto request = boost::make_shared<YMPTabletFramebufferUpdateRequestMsg>();
        request->SetTimestamp(ServiceTime());
        return request;
    });
}

void YMPTabletServiceImpl::SendMouse(int type, int key, int x, int y)
{
    Send([=]() { return boost::make_shared<YMPTabletMouseMsg>(type, key, x, y); });
}

void YMPTabletServiceImpl::SendKey(const std::string& text)
{
    Send([&]() { return boost::make_shared<YMPTabletKeyMsg>(text); });
}

void YMPTabletServiceImpl::SendCommand(char command)
{
    Send([=]() { return boost::make_shared<YMPTabletCommandMsg>(command); });
}

void YMPTabletServiceImpl::SendProperty(float lineWidth, uint32_t lineColor, uint32_t lineStyle, uint32_t lineCaps,
                                        uint32_t fillColor, char transparency)
{
    Send([=]() {
        return boost::make_shared<YMPTabletPropertyMsg>(lineWidth, lineColor, lineStyle, lineCaps, fillColor,
                                                        transparency);
    });
}

void YMPTabletServiceImpl::SendMessage(const YMPMessagePtr& message)
{
    Send([&]() { return message; });
}

void YMPTabletServiceImpl::AddUserSample(double sample)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_userSamples.Add(sample);
}

void YMPTabletServiceImpl::SetFrameCallback(const FrameCallback& callback)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_frameCallback = callback;
}

void YMPTabletServiceImpl::SetInteractiveCallback(const InteractiveCallback& callback)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_interactiveCallback = callback;
}

void YMPTabletServiceImpl::SetPropertyCallback(const PropertyCallback& callback)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_propertyCallback = callback;
}

void YMPTabletServiceImpl::SetMouseCallback(const MouseCallback& callback)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_mouseCallback = callback;
}

void YMPTabletServiceImpl::GetInteractiveState(int& mode, bool& keyboard)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    mode = m_nInteractiveMode;
    keyboard = m_bKeyboard;
}

// Takes the lock for the copy, so that the average and the extremes in one result belong together
// even while a frame is being delivered.
YMP_TABLET_STATS YMPTabletServiceImpl::Stats(const YMPTabletStatistic& statistic)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return statistic.Get();
}

YMP_TABLET_STATS YMPTabletServiceImpl::GetEncodeTimeStats()
{
    return Stats(m_encodeTime);
}
YMP_TABLET_STATS YMPTabletServiceImpl::GetDecodeTimeStats()
{
    return Stats(m_decodeTime);
}
YMP_TABLET_STATS YMPTabletServiceImpl::GetCaptureTimeStats()
{
    return Stats(m_captureTime);
}
YMP_TABLET_STATS YMPTabletServiceImpl::GetFrameSizeStats()
{
    return Stats(m_frameSize);
}
YMP_TABLET_STATS YMPTabletServiceImpl::GetLatencyStats()
{
    return Stats(m_latency);
}
YMP_TABLET_STATS YMPTabletServiceImpl::GetFrameRateStats()
{
    return Stats(m_frameRate);
}
double YMPTabletServiceImpl::GetUserSampleAverage()
{
    // Samples are kept as they were given and scaled only on reading: an average of 0.02 comes
    // back as 20.
    return Stats(m_userSamples).Average * 1000;
}

bool YMPTabletServiceImpl::IsSelectionEnabledInCollaborate()
{
    // With no protocol attached the negotiated version reads as 0, so the answer is then false.
    return m_info->GetNegotiatedVersion() >= 2;
}

// 0 means no transfer counts at present, 1 that one has begun, and 2 that the last chunk has been
// written.
int YMPTabletServiceImpl::GetActivityState()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nActivityState;
}

int YMPTabletServiceImpl::GetCurrentPen()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nCurrentPen;
}

boost::shared_ptr<std::filesystem::path> YMPTabletServiceImpl::GetActivityFile()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The path is held back while chunks are still being appended. A finished file keeps its path
    // when a mode change sets the state back to 0, so it can still be fetched then.
    if (m_nActivityState == 1)
    {
        YMPLog("GetActivityFile", "Activity file transfer in progress");
        return nullptr;
    }
    return m_activityPath;
}

// Runs the call on the thread PostToMain chooses, which may mean right here before this returns.
// The weak pointer turns a call that outlives the service into a no-op.
void YMPTabletServiceImpl::Post(const boost::function<void(YMPTabletServiceImpl&)>& call)
{
    boost::weak_ptr<YMPTabletServiceImpl> weak = weak_from_this();
    YMPMainThreadExecution::Call run = [weak, call]() {
        if (boost::shared_ptr<YMPTabletServiceImpl> alive = weak.lock())
            call(*alive);
    };
    m_info->PostToMain(run);
}

void YMPTabletServiceImpl::OnReceivedMessage(const YMPProtocolPtr&, const YMPMessagePtr& message)
{
    if (!message)
        return;
    switch (message->GetMessageType())
    {
    case YMP_MSG_TABLET_FRAMEBUFFER_UPDATE: {
        auto update = boost::dynamic_pointer_cast<YMPTabletFramebufferUpdateMsg>(message);
        if (!update)
            return;
        // Taken before the update is queued, so the wait in the runner's queue counts in the times
        // worked out later.
        const double arrival = ServiceTime();
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // With nobody to show the picture to, the update is dropped without being decoded.
        if (!m_frameCallback)
            return;
        boost::weak_ptr<YMPTabletServiceImpl> weak = weak_from_this();
        m_runner.Post([weak, update, arrival]() {
            if (boost::shared_ptr<YMPTabletServiceImpl> alive = weak.lock())
                alive->OnDecodeImage(update, arrival);
        });
        return;
    }
    // Handled before this call returns, unlike the messages that go through Post, because each
    // chunk has to continue where the one before it ended.
    case YMP_MSG_FILE_TRANSFER:
        if (auto chunk = boost::dynamic_pointer_cast<YMPFileTransferMsg>(message))
            OnFileChunk(*chunk);
        return;
    default:
        Post([message](YMPTabletServiceImpl& service) { service.OnMessage(message); });
        return;
    }
}

// A message whose class does not match its type number fails the cast and is ignored.
void YMPTabletServiceImpl::OnMessage(const YMPMessagePtr& message)
{
    switch (message->GetMessageType())
    {
    case YMP_MSG_TABLET_INTERACTIVE:
        if (auto interactive = boost::dynamic_pointer_cast<YMPTabletInteractiveMsg>(message))
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            m_nInteractiveMode = interactive->GetInteractiveMode();
            m_bKeyboard = interactive->GetKeyboard();
            if (m_nInteractiveMode != YMP_MODE_COLLABORATE_NATIVE &&
                m_nInteractiveMode != YMP_MODE_COLLABORATE_NATIVE_PAUSED)
            {
                // The teacher's machine ends a transfer when the mode leaves
                // collaboration: the part received is no lesson, and is
                // never handed out as one.
                if (m_nActivityState == 1 && m_bActivityOpen)
                {
                    YMPLog("OnReceivedMessage", "Activity file transfer interrupted; removing the partial file");
                    // The partial file's bytes go back to the budget before the file is removed,
                    // since AbandonActivityFile leaves the counters alone. With 5000 bytes in
                    // total and 2000 of them in this file, 3000 remain counted.
                    m_nActivityTotal -= m_nActivityWritten;
                    AbandonActivityFile();
                }
                m_nActivityState = 0;
            }
            // Called with the lock held. The lock is recursive, so the callback may use the
            // getters on this thread, but other threads wait until it returns.
            if (m_interactiveCallback)
                m_interactiveCallback(m_nInteractiveMode, m_bKeyboard);
        }
        return;
    case YMP_MSG_TABLET_COMMAND:
        if (auto command = boost::dynamic_pointer_cast<YMPTabletCommandMsg>(message))
        {
            const int pen = command->GetCommand();
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            // Values outside 1 to 4 leave the current pen as it was.
            if (pen >= 1 && pen <= 4)
                m_nCurrentPen = pen;
        }
        return;
    case YMP_MSG_TABLET_PROPERTY:
        if (auto property = boost::dynamic_pointer_cast<YMPTabletPropertyMsg>(message))
        {
            // The callback and the pen are copied under the lock and used after it, so a slow
            // callback does not hold up decoded frames or file chunks.
            PropertyCallback callback;
            int pen;
            {
                std::lock_guard<std::recursive_mutex> guard(m_lock);
                callback = m_propertyCallback;
                pen = m_nCurrentPen;
            }
            // Transparency passes through signed char because the sign of plain char depends on
            // the platform: byte 0xFF arrives as -1 everywhere.
            if (callback)
                callback(pen, property->GetLineWidth(), property->GetLineColor(),
                         static_cast<int>(property->GetLineStyle()), static_cast<int>(property->GetLineCaps()),
                         property->GetFillColor(), static_cast<signed char>(property->GetLineTransparency()));
        }
        return;
    case YMP_MSG_TABLET_MOUSE:
        if (auto mouse = boost::dynamic_pointer_cast<YMPTabletMouseMsg>(message))
        {
            // Copied out for the same reason as the property callback: it runs without the lock.
            MouseCallback callback;
            {
                std::lock_guard<std::recursive_mutex> guard(m_lock);
                callback = m_mouseCallback;
            }
            int32_t x = 0;
            int32_t y = 0;
            mouse->GetPosition(x, y);
            if (callback)
                callback(static_cast<int>(mouse->GetType()), static_cast<int>(mouse->GetKey()), x, y);
        }
        return;
    default:
        // 513, 516 and 520 from the teacher mean nothing here.
        return;
    }
}

// Runs on the runner's thread, one update at a time. It uses the decoder and the frame size
// without m_lock because they belong to this thread; everything shared is left to OnImageDecoded.
void YMPTabletServiceImpl::OnDecodeImage(const boost::shared_ptr<YMPTabletFramebufferUpdateMsg>& update,
                                         double arrival)
{
    const uint32_t width = update->GetWidth();
    const uint32_t height = update->GetHeight();
    if (width == 0 || height == 0)
    {
        YMPLog("OnDecodeImage", "Dropping a frame of no size");
        return;
    }
    // A decoder is tied to one frame size, so a change of size needs a new one. If the factory
    // gave none, the next update tries again.
    if (!m_decoder || width != m_nFrameWidth || height != m_nFrameHeight)
    {
        m_nFrameWidth = width;
        m_nFrameHeight = height;
        // The old decoder lives on while a delivery still holds it.
        m_decoder = m_options.decoders ? m_options.decoders(width, height) : nullptr;
    }
    if (!m_decoder)
    {
        YMPLog("OnDecodeImage", "No frame decoder");
        return;
    }
    m_decoder->SetQueueDelay(ServiceTime() - arrival);
    const int32_t size = update->GetImageSize();
    // The signed size is checked before the cast, as -1 would otherwise become 4294967295 bytes.
    // After a failed decode the frame is skipped and the decoder kept for the next update.
    if (size <= 0 || !update->GetImageData() ||
        !m_decoder->Decode(update->GetImageData(), static_cast<uint32_t>(size)))
    {
        YMPLog("OnDecodeImage", "Error decoding vpx image buffer");
        return;
    }
    // Measured from arrival, so it includes the time in the queue. An update that arrives at
    // 10.000, starts at 10.010 and is finished at 10.025 has a queue delay of 0.010 and a decode
    // time of 0.025 seconds.
    const double decode = ServiceTime() - arrival;
    boost::shared_ptr<YMPTabletDecoder> decoder = m_decoder;
    const double requested = update->GetRequestedTime();
    const double capture = update->GetScreenCaptureTime();
    const double encode = update->GetEncodeTime();
    Post([decoder, requested, capture, encode, decode, size](YMPTabletServiceImpl& service) {
        service.OnImageDecoded(decoder, requested, capture, encode, decode, size);
    });
}

// Takes times in seconds and records them in milliseconds; the frame size is recorded as it is, in
// bytes.
void YMPTabletServiceImpl::OnImageDecoded(const boost::shared_ptr<YMPTabletDecoder>& decoder, double requested,
                                          double capture, double encode, double decode, double size)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_captureTime.Add(capture * 1000);
    m_encodeTime.Add(encode * 1000);
    m_decodeTime.Add(decode * 1000);
    m_frameSize.Add(size);
    const double now = ServiceTime();
    // Half of the time from request to delivery stands for one direction. A request stamped 4.00
    // and delivered at 4.08 records 40 ms.
    m_latency.Add((now - requested) * 1000 * 0.5);
    // The first frame has no predecessor to measure from, and two frames with equal times would
    // divide by zero. Frames 0.05 seconds apart record a rate of 20.
    if (!m_bFirstFrame && now > m_previousFrame)
        m_frameRate.Add(1.0 / (now - m_previousFrame));
    m_previousFrame = now;
    m_bFirstFrame = false;
    // Checked again because the callback may have been cleared since the update was queued.
    if (m_frameCallback)
        m_frameCallback(decoder->GetFrame());
}

// Deletes the partial file and returns to the state without a transfer. The caller must hold
// m_lock and must already have taken m_nActivityWritten off m_nActivityTotal.
void YMPTabletServiceImpl::AbandonActivityFile()
{
    if (m_activityPath)
    {
        std::error_code error;
        // The error is ignored on purpose: the file may not exist yet if no chunk has reached the
        // disk.
        std::filesystem::remove(*m_activityPath, error);
    }
    m_activityPath.reset();
    m_bActivityOpen = false;
    m_nActivityState = 0;
}

void YMPTabletServiceImpl::OnFileChunk(const YMPFileTransferMsg& chunk)
{
    int32_t length = 0;
    const uint8_t* data = chunk.GetData(length);
    const uint64_t offset = chunk.GetOffset();
    TabletNote("File data received " + std::to_string(offset + chunk.GetChunkSize()) + " out of " +
         std::to_string(chunk.GetFileSize()));
    if (!data || length <= 0)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Offset 0 starts a new file under a new random name, whatever went before. Later chunks are
    // accepted only at exactly the number of bytes written so far: after 4096 bytes the next
    // offset must be 4096, so gaps and repeats are dropped.
    if (offset == 0)
    {
        m_nActivityState = 1;
        m_bActivityOpen = false;
        std::error_code error;
        std::filesystem::create_directory(m_options.activityFolder, error);
        // An existing folder is not an error for create_directory, so the second test makes sure
        // that the path really is a folder.
        if (error || !std::filesystem::is_directory(m_options.activityFolder, error))
        {
            YMPLog("OnReceivedMessage", "Cannot make the activity folder " + m_options.activityFolder.string() + ": " +
                                            (error ? error.message() : "not a folder"));
            return;
        }
        m_activityPath = boost::make_shared<std::filesystem::path>(m_options.activityFolder / UniqueActivityName());
        m_nActivityWritten = 0;
        m_bActivityOpen = true;
        TabletNote("Activity file is " + QuotedPath(m_activityPath->string()));
    }
    else if (!m_bActivityOpen || offset != m_nActivityWritten)
    {
        YMPLog("OnReceivedMessage", "Dropping a file chunk at " + std::to_string(offset) + ", expected " +
                                        (m_bActivityOpen ? std::to_string(m_nActivityWritten) : std::string("offset 0")));
        return;
    }
    // The budget covers the files of the service's whole lifetime, as a finished file stays
    // counted. With a budget of 10000 and 9000 used, a chunk of 1000 still fits, while one of 1500
    // ends the transfer.
    if (m_nActivityTotal + static_cast<uint64_t>(length) > m_options.activityBudget)
    {
        YMPLog("OnReceivedMessage", "Activity files past their budget; abandoning the transfer");
        m_nActivityTotal -= m_nActivityWritten;
        AbandonActivityFile();
        return;
    }
    // Append mode creates the file on the first chunk and extends it on later ones, so no handle
    // has to stay open between messages.
    std::FILE* file = std::fopen(m_activityPath->c_str(), "ab");
    if (!file)
    {
        YMPLog("OnReceivedMessage", "Cannot open the activity file " + m_activityPath->string());
        return;
    }
    const size_t written = std::fwrite(data, 1, static_cast<size_t>(length), file);
    // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
    // write.
    const bool closed = std::fclose(file) == 0;
    // Both counters grow before the result is checked, so that the subtraction on failure also
    // covers a partial write. If 600 of 1000 bytes follow 4096, then 4696 are added in all and
    // 4696 taken off.
    m_nActivityWritten += written;
    m_nActivityTotal += written;
    if (written != static_cast<size_t>(length) || !closed)
    {
        YMPLog("OnReceivedMessage", "Cannot write the activity file " + m_activityPath->string());
        m_nActivityTotal -= m_nActivityWritten;
        AbandonActivityFile();
        return;
    }
    // A file that fits into one chunk passes through both the start and this end in a single call.
    // Afterwards only a chunk at offset 0 is accepted.
    if (chunk.IsLastChunk())
    {
        TabletNote("File transfer complete");
        m_nActivityState = 2;
        m_bActivityOpen = false;
    }
}
