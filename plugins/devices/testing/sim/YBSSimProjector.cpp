/*
 * Turns text scripts into 64-byte reports on the device's IN endpoint and, for the touch kind,
 * answers what the host writes to OUT. The touch constructor installs a callback on the device
 * that either handles a message on the spot or appends it to m_pending for the m_answerer thread.
 * Both ways end in _Handle, which records the message and builds its replies. The two threads and
 * the test's own calls share their state under m_lock, and a message stays at the front of
 * m_pending until its replies are sent, which keeps replies in the order of the requests.
 */
#include "YBSSimProjector.h"

#include <sstream>

#include "YBSHardware.h"

namespace ybstest
{
namespace
{
// Pairs lie six bytes apart, so in the touch layout the tenth starts at byte 60 and its y ends at
// byte 63, the last of the report; an eleventh would not fit.
constexpr size_t kPointsPerReport = 10;
constexpr uint8_t kReportPoints = 1;
constexpr uint8_t kReportCamera = 2;
constexpr uint8_t kReportShape = 3;
// Kind 4 serves three uses here: the pen's status report, the commands written to the pen, and the
// tile blocks of the touch camera.
constexpr uint8_t kReportStatus = 4;
constexpr uint8_t kCommandVersion = 5;
constexpr uint8_t kCommandReportMode = 1;
constexpr uint8_t kCommandExposure = 2;
constexpr uint8_t kCommandTile = 8;
constexpr uint8_t kCommandShape = 9;
constexpr uint8_t kCommandContacts = 2;
constexpr uint32_t kTile = 64;
// 69 blocks of 60 pixels cover the 4096 pixels of a 64 x 64 tile: 68 blocks carry 4080 and the
// last one the remaining 16.
constexpr uint32_t kBlocks = 69;
constexpr uint32_t kBlockPixels = 60;

// Low byte first: the bytes 2C 01 give 300. The caller must have two bytes at `at`.
uint16_t Word(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

void PutWord(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t(value >> 8);
}

// The loop ends at the first x it cannot read, and only eof tells the end of the step from a stray
// word. "10 20 30" fails for its missing y. No pairs at all counts as success, so the caller
// checks for an empty list.
bool ReadPairs(std::istringstream& words, std::vector<std::pair<uint16_t, uint16_t>>* points)
{
    long x = 0, y = 0;
    while (words >> x)
    {
        if (!(words >> y) || x < 0 || x > 0xFFFF || y < 0 || y > 0xFFFF)
            return false;
        points->push_back({uint16_t(x), uint16_t(y)});
    }
    return words.eof();
}
} // namespace

SimProjector::SimProjector(uint8_t bus, uint8_t address, uint16_t product, bool touch)
    : m_device(std::make_shared<SimDevice>(bus, address, YBS_HARDWARE_VENDOR_ID, product)), m_touch(touch)
{
    m_device->endpoints = {{kIn, YBS_USB_TRANSFER_TYPE_INTERRUPT, uint16_t(kReportSize)},
                           {kOut, YBS_USB_TRANSFER_TYPE_INTERRUPT, uint16_t(kReportSize)}};
    m_device->interfaceNumber = 1;
}

std::vector<uint8_t> SimProjector::PointReport(const std::vector<std::pair<uint16_t, uint16_t>>& points) const
{
    std::vector<uint8_t> report(kReportSize, 0);
    report[0] = kReportPoints;
    // The count may exceed the pairs that follow: 12 points give a count of 12 and ten pairs. It
    // stops at 255, the most one byte holds.
    report[m_touch ? 3 : 2] = uint8_t(points.size() > 0xFF ? 0xFF : points.size());
    const size_t first = m_touch ? 6 : 3;
    for (size_t i = 0; i < points.size() && i < kPointsPerReport; ++i)
    {
        // Four of the six bytes of a pair are written; the other two stay zero.
        PutWord(&report[first + 6 * i], points[i].first);
        PutWord(&report[first + 6 * i + 2], points[i].second);
    }
    return report;
}

// The whole script is parsed into runs before the device is touched, which is how a bad last step
// still queues nothing.
bool SimProjector::Play(const std::string& script)
{
    // Reports in runs, each run queued in one go; a time-out between them.
    struct Run
    {
        bool timeout = false;
        std::vector<uint8_t> bytes;
    };
    // One run exists from the start, so runs.back() is valid before any time-out step.
    std::vector<Run> runs(1);
    std::istringstream steps(script);
    for (std::string step; std::getline(steps, step, ';');)
    {
        std::istringstream words(step);
        std::string verb;
        // A step without words, as after a final ';', is skipped rather than refused.
        if (!(words >> verb))
            continue;
        std::vector<uint8_t> report;
        long repeat = 1;
        if (verb == "timeout")
        {
            // A time-out opens a new run and marks it, so "points 1 2;timeout;points 3 4" becomes
            // one report, then the failure, then the other report.
            runs.push_back(Run());
            runs.back().timeout = true;
            continue;
        }
        if (verb == "points" || verb == "hold" || verb == "empty")
        {
            // The count comes before the pairs, so it must be read first. Zero is allowed and
            // queues no report for the step.
            if (verb != "points" && (!(words >> repeat) || repeat < 0 || repeat > 100000))
                return false;
            std::vector<std::pair<uint16_t, uint16_t>> points;
            if (verb != "empty" && (!ReadPairs(words, &points) || points.empty()))
                return false;
            report = PointReport(points);
        }
        else if (verb == "resync")
        {
            report.assign(kReportSize, 0);
            report[0] = kReportStatus;
            report[61] = 79;
        }
        else if (verb == "raw")
        {
            report.assign(kReportSize, 0);
            unsigned value = 0;
            // Hexadecimal stays set on the stream for the whole step. A 65th byte or a value above
            // FF refuses the script; fewer bytes leave the rest zero.
            for (size_t at = 0; words >> std::hex >> value; ++at)
                if (at >= kReportSize || value > 0xFF)
                    return false;
                else
                    report[at] = uint8_t(value);
            if (!words.eof())
                return false;
        }
        else
            return false;
        for (long i = 0; i < repeat; ++i)
            runs.back().bytes.insert(runs.back().bytes.end(), report.begin(), report.end());
    }
    for (const Run& run : runs)
    {
        // The failure is queued ahead of the run's own reports, because the time-out step stood
        // before them in the script.
        if (run.timeout)
            m_device->Fail(kIn, YBS_USB_ERROR_TIMEOUT);
        m_device->SendPackets(kIn, run.bytes.data(), run.bytes.size(), kReportSize);
    }
    return true;
}

SimPenProjector::SimPenProjector(uint8_t bus, uint8_t address, uint16_t product)
    : SimProjector(bus, address, product, false)
{
}

std::vector<uint8_t> SimPenProjector::Commands()
{
    std::vector<uint8_t> commands;
    for (const std::vector<uint8_t>& written : m_device->Written(kOut))
        if (written.size() >= 2 && written[0] == kReportStatus)
            commands.push_back(written[1]);
    return commands;
}

SimTouchProjector::SimTouchProjector(uint8_t bus, uint8_t address, bool hasVersion)
    : SimProjector(bus, address, 0x0010, true), m_hasVersion(hasVersion), m_frame(size_t(kWidth) * kHeight)
{
    // The value wraps at 256: at x = 30, y = 250 it is 10 + 250 = 260, stored as 4.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            m_frame[size_t(y) * kWidth + x] = uint8_t((x / 3 + y) & 0xFF);
    m_values[kCommandExposure] = 300;
    // Index 4 is the gain that _Answer hands to the frame source.
    m_values[4] = 8;
    // Answered at once under the device's lock, as the camera does: the host
    // reads a tile's blocks within its 50 ms transfer time-out. Only a frame
    // to render goes to the thread, and what comes after it waits its turn.
    m_device->AnswerWrites(kOut, kIn, kReportSize, [this](const uint8_t* data, size_t length) {
        // Taken by the callback for the whole decision, so the thread cannot empty m_pending
        // between the check and the handling.
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<uint8_t> message(data, data + length);
        std::vector<uint8_t> replies;
        // A contact goes to the thread too while someone is told of it.
        if (!m_pending.empty() || _Renders(message) || _IsLate(message) || (m_contactHook && _IsContact(message)))
        {
            m_pending.push_back(std::move(message));
            m_changed.notify_all();
        }
        else
            _Handle(message, &replies);
        return replies;
    });
    // Started last, when the values, frame and callback are in place. A message queued before this
    // is not lost, since the thread checks m_pending before it sleeps.
    m_answerer = std::thread([this] { _Answer(); });
}

SimTouchProjector::~SimTouchProjector()
{
    // The callback captures this object, so it is removed before the members it uses go away.
    m_device->AnswerWrites(kOut, kIn, kReportSize, nullptr);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }
    // Joined without m_lock, which _Answer must take again to see m_stop. A frame source, hook or
    // delay in progress is waited out; messages still queued get no reply.
    m_answerer.join();
}

void SimTouchProjector::SendVersion(uint8_t major, uint8_t minor, const std::string& build)
{
    std::vector<uint8_t> reply(kReportSize, 0);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_hasVersion = true;
        m_major = major;
        m_minor = minor;
        m_build = build;
    }
    reply[0] = kReportCamera;
    reply[1] = kCommandVersion;
    reply[2] = 2;
    reply[3] = major;
    reply[4] = minor;
    // At most 58 characters of the build fit, in bytes 5 to 62, so byte 63 stays zero.
    for (size_t i = 0; i < build.size() && 5 + i < kReportSize - 1; ++i)
        reply[5 + i] = uint8_t(build[i]);
    // Sent after m_lock is released: the write callback takes m_lock from within the device, so
    // holding it while calling the device would take the locks in the opposite order.
    m_device->Send(kIn, reply);
}

void SimTouchProjector::SetValue(uint8_t command, uint16_t value)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (command < 8)
        m_values[command] = value;
}

uint16_t SimTouchProjector::Value(uint8_t command)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return command < 8 ? m_values[command] : 0;
}

void SimTouchProjector::SetAnswering(bool answering)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_answering = answering;
}

void SimTouchProjector::MalformReplies(int replies, int malformed)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_malformReplies = replies;
    m_malformed = malformed;
}

void SimTouchProjector::SetFrame(const std::vector<uint8_t>& pixels)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_frame = pixels;
    // A short frame is filled with zeros and a long one cut, so that _Handle can index any pixel
    // within kWidth x kHeight.
    m_frame.resize(size_t(kWidth) * kHeight);
}

void SimTouchProjector::SetFrameSource(FrameSource source)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_source = std::move(source);
}

void SimTouchProjector::SetContactHook(ContactHook hook)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_contactHook = std::move(hook);
}

std::vector<uint8_t> SimTouchProjector::Frame()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frame;
}

std::vector<std::vector<int16_t>> SimTouchProjector::Shapes()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_shapes;
}

std::vector<std::vector<uint8_t>> SimTouchProjector::ContactReports()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_contacts;
}

std::vector<std::pair<uint16_t, uint16_t>> SimTouchProjector::TileRequests()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_tiles;
}

std::vector<std::vector<uint8_t>> SimTouchProjector::CameraCommands()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_commands;
}

void SimTouchProjector::_Answer()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;)
    {
        m_changed.wait(hold, [this] { return m_stop || !m_pending.empty(); });
        if (m_stop)
            return;
        // Kept queued until its replies are sent, so that no later message
        // is answered before them.
        const std::vector<uint8_t> message = m_pending.front();
        if (_Renders(message))
        {
            // Copied under the lock, so SetFrameSource can replace the source while this one is
            // still rendering.
            const FrameSource source = m_source;
            const uint16_t exposure = m_values[kCommandExposure], gain = m_values[4];
            hold.unlock();
            std::vector<uint8_t> frame = source(exposure, gain);
            hold.lock();
            frame.resize(size_t(kWidth) * kHeight);
            m_frame = std::move(frame);
        }
        if (_IsLate(message))
        {
            const std::chrono::milliseconds delay = m_lateDelay;
            hold.unlock();
            std::this_thread::sleep_for(delay);
            hold.lock();
        }
        std::vector<uint8_t> replies;
        _Handle(message, &replies);
        // Taken after _Handle, so ContactReports already holds the report when the hook hears of
        // it.
        const ContactHook hook = _IsContact(message) ? m_contactHook : ContactHook();
        hold.unlock();
        if (hook)
            hook(message);
        m_device->SendPackets(kIn, replies.data(), replies.size(), kReportSize);
        hold.lock();
        m_pending.pop_front();
    }
}

// Asked once by the callback to choose the thread and again by _Answer, so a source removed in
// between is not called.
bool SimTouchProjector::_Renders(const std::vector<uint8_t>& message) const
{
    // Tile blocks switched on: a frame's tiles follow.
    return m_source && message.size() >= kReportSize && message[0] == kReportCamera &&
           message[1] == kCommandReportMode && message[2] == 0 && message[3] == 1;
}

bool SimTouchProjector::_IsContact(const std::vector<uint8_t>& message)
{
    return message.size() >= kReportSize && message[0] == kReportPoints && message[1] == kCommandContacts;
}

// m_tiles grows only in _Handle, so before that its size is the zero-based index of this request.
// The initial SIZE_MAX matches no request.
bool SimTouchProjector::_IsLate(const std::vector<uint8_t>& message) const
{
    return message.size() >= kReportSize && message[0] == kReportCamera && message[1] == kCommandTile &&
           m_tiles.size() == m_lateTile;
}

void SimTouchProjector::AnswerTileLate(size_t request, std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // One request is held at a time; a second call replaces the first.
    m_lateTile = request;
    m_lateDelay = delay;
}

void SimTouchProjector::_Reply(const std::vector<uint8_t>& reply, std::vector<uint8_t>* replies)
{
    if (m_malformReplies > 0)
    {
        --m_malformReplies;
        std::vector<uint8_t> wrong = reply;
        // Proper replies carry 2 in this byte. After MalformReplies(2, 3), each of the next two
        // replies follows three copies with 7 here. Tile blocks bypass _Reply and do not use up
        // the count.
        wrong[2] = 7;
        for (int i = 0; i < m_malformed; ++i)
            replies->insert(replies->end(), wrong.begin(), wrong.end());
    }
    replies->insert(replies->end(), reply.begin(), reply.end());
}

// The caller holds m_lock. Replies are appended to `replies`, not sent, so the callback can return
// them and the thread can send them unlocked.
void SimTouchProjector::_Handle(const std::vector<uint8_t>& message, std::vector<uint8_t>* replies)
{
    // The fixed offsets below rely on a full report; anything shorter is neither recorded nor
    // answered.
    if (message.size() < kReportSize)
        return;
    const uint8_t kind = message[0], command = message[1];
    if (kind == kReportShape && command == kCommandShape)
    {
        std::vector<int16_t> corners;
        // Eight words from bytes 3 to 18. The cast keeps corners left of or above the origin: FFFF
        // becomes -1.
        for (size_t i = 0; i < 8; ++i)
            corners.push_back(int16_t(Word(&message[3 + 2 * i])));
        m_shapes.push_back(corners);
        return;
    }
    if (kind == kReportPoints && command == kCommandContacts)
    {
        m_contacts.push_back(message);
        return;
    }
    if (kind != kReportCamera)
        return;
    if (command != kCommandTile)
        m_commands.emplace_back(message.begin(), message.begin() + 5);
    else
        m_tiles.push_back({Word(&message[3]), Word(&message[5])});
    // Checked after recording, so a silent projector still lists its commands and tile requests.
    if (!m_answering)
        return;
    if (command == kCommandTile)
    {
        const uint16_t x = Word(&message[3]), y = Word(&message[5]);
        for (uint32_t block = 0; block < kBlocks; ++block)
        {
            std::vector<uint8_t> report(kReportSize, 0);
            report[0] = kReportStatus;
            report[3] = uint8_t(block);
            for (uint32_t j = 0; j < kBlockPixels; ++j)
            {
                const uint32_t k = kBlockPixels * block + j;
                if (k >= kTile * kTile)
                    break;
                // Pixels run row by row across block borders: block 1, j = 4 is k = 64, the first
                // column of the tile's second row.
                const uint32_t column = x + k % kTile, row = y + k / kTile;
                // A tile may reach past the frame: at x = 704 only 48 of its 64 columns exist, and
                // the rest stay zero.
                if (column < kWidth && row < kHeight)
                    report[4 + j] = m_frame[size_t(row) * kWidth + column];
            }
            replies->insert(replies->end(), report.begin(), report.end());
        }
        return;
    }
    // Keeps the index within the eight entries of m_values.
    if (command == 0 || command > 7)
        return;
    std::vector<uint8_t> reply(kReportSize, 0);
    reply[0] = kReportCamera;
    reply[1] = command;
    reply[2] = 2;
    if (command == kCommandVersion)
    {
        if (!m_hasVersion)
            return;
        reply[3] = m_major;
        reply[4] = m_minor;
        for (size_t i = 0; i < m_build.size() && 5 + i < kReportSize - 1; ++i)
            reply[5 + i] = uint8_t(m_build[i]);
        return _Reply(reply, replies);
    }
    // Zero in byte 2 sets the value, anything else only asks for it; both are answered with the
    // value now held. The version query has returned before this, so it never overwrites an entry.
    if (message[2] == 0)
        m_values[command] = command == kCommandExposure ? Word(&message[3]) : message[3];
    if (command == kCommandExposure)
        PutWord(&reply[3], m_values[command]);
    else
        reply[3] = uint8_t(m_values[command]);
    _Reply(reply, replies);
}
} // namespace ybstest
