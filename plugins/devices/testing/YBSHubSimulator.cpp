/*
 * Plays the hub's side of a byte stream: a thread collects incoming bytes into whole frames, takes
 * one script step per frame and sends that step's answers, or asks the responder when no step is
 * left. m_lock guards the script and the records, while m_writeLock guards the descriptor and
 * keeps each batch of sent bytes together. Where both are needed, m_writeLock is taken first. The
 * remaining functions build and compare frames, and store sessions or turn them into scripts.
 */
#include "YBSHubSimulator.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "YBSMessage.h"

namespace ybstest
{
Frame MakeFrame(uint8_t group, uint8_t identifier, uint16_t source, uint16_t destination,
                const std::vector<uint8_t>& payload, uint16_t pan, bool pending, uint8_t sequence)
{
    // Zeroed so that the bytes after the checksum are 0; SameFrame compares those too.
    Frame frame{};
    frame[YBS_FRAME_CONTROL] = static_cast<uint8_t>(YBS_FRAME_CONTROL_LOW | (pending ? YBS_FRAME_PENDING : 0));
    frame[YBS_FRAME_CONTROL + 1] = YBS_FRAME_CONTROL_HIGH;
    frame[YBS_FRAME_SEQUENCE] = sequence;
    YBSPutU16(&frame[YBS_FRAME_PAN], pan);
    YBSPutU16(&frame[YBS_FRAME_DESTINATION], destination);
    YBSPutU16(&frame[YBS_FRAME_SOURCE], source);
    frame[YBS_FRAME_GROUP] = group;
    frame[YBS_FRAME_IDENTIFIER] = identifier;
    // A longer payload is cut to the maximum without an error, and the length byte and checksum
    // describe the cut payload.
    const size_t length = payload.size() < YBS_FRAME_MAX_PAYLOAD ? payload.size() : YBS_FRAME_MAX_PAYLOAD;
    frame[YBS_FRAME_LENGTH] = static_cast<uint8_t>(length);
    // The checksum is the XOR of group, identifier, length and payload; addresses and sequence
    // stay out of it. Group 1, identifier 2 and payload {5} give 1^2^1 = 2, then 2^5 = 7, stored
    // right after the last payload byte.
    uint8_t sum = static_cast<uint8_t>(group ^ identifier ^ length);
    for (size_t i = 0; i < length; ++i)
    {
        frame[YBS_FRAME_PAYLOAD + i] = payload[i];
        sum ^= payload[i];
    }
    frame[YBS_FRAME_PAYLOAD + length] = sum;
    return frame;
}

bool SameFrame(const Frame& a, const Frame& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (i != YBS_FRAME_SEQUENCE && a[i] != b[i])
            return false;
    return true;
}

// The length byte is capped before use, so a frame with a corrupt length can still be printed
// without reading beyond the array.
std::string FrameText(const Frame& frame)
{
    // The header and packet up to the checksum; the rest is zero in a good frame.
    const size_t used = YBS_FRAME_PAYLOAD + 1 + (frame[YBS_FRAME_LENGTH] <= YBS_FRAME_MAX_PAYLOAD
                                                     ? frame[YBS_FRAME_LENGTH]
                                                     : YBS_FRAME_MAX_PAYLOAD);
    std::string text;
    char digits[4];
    for (size_t i = 0; i < used; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", frame[i]);
        text += digits;
        if (i == 8 || i == 11)
            text += ' ';
    }
    return text;
}

HubSimulator::HubSimulator(int fd) : m_fd(fd)
{
    // Started in the constructor's body, when every member is already built, because _Run uses the
    // locks and queues at once.
    m_thread = std::thread([this] { _Run(); });
}

HubSimulator::~HubSimulator()
{
    // The flag must be set before the join, or the thread would keep polling. The descriptor is
    // closed only after the join, so here it cannot vanish under the reader.
    m_stop = true;
    m_thread.join();
    _Close();
}

void HubSimulator::Expect(Step step)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_steps.push_back(std::move(step));
}

void HubSimulator::ExpectFrame(const Frame& frame, std::vector<Frame> answers)
{
    Step step;
    // The frame is captured by value because the step outlives this call.
    step.expect = [frame](const Frame& written) { return SameFrame(frame, written); };
    step.answers = std::move(answers);
    Expect(std::move(step));
}

void HubSimulator::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_responder = std::move(responder);
}

void HubSimulator::Send(const std::vector<Frame>& frames)
{
    _Write(frames);
}

void HubSimulator::Fail()
{
    _Close();
}

std::vector<Frame> HubSimulator::Written()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_written;
}

bool HubSimulator::WaitForWritten(size_t count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, deadline, [&] { return m_written.size() >= count; });
}

std::vector<std::string> HubSimulator::Mismatches()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mismatches;
}

size_t HubSimulator::PendingSteps()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A mismatched frame uses up its step too, so 0 does not by itself mean that the script was
    // followed; Mismatches() tells that.
    return m_steps.size();
}

std::vector<SessionEntry> HubSimulator::Session()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_session;
}

void HubSimulator::_Run()
{
    // A stream keeps no frame boundaries, so leftover bytes wait here for the next read. Reads of
    // 100 and 156 bytes yield no frame at first, then two of 128.
    std::vector<uint8_t> pending;
    uint8_t chunk[512];
    while (!m_stop)
    {
        int fd;
        {
            std::lock_guard<std::mutex> guard(m_writeLock);
            fd = m_fd;
        }
        if (fd < 0)
            return;
        pollfd entry{fd, POLLIN, 0};
        // The timeout bounds how long an idle thread takes to notice m_stop, and so how long the
        // destructor waits.
        const int ready = ::poll(&entry, 1, 10);
        if (ready <= 0)
            continue;
        const ssize_t got = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (got == 0)
            return;
        if (got < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        pending.insert(pending.end(), chunk, chunk + got);
        while (pending.size() >= YBS_FRAME_SIZE)
        {
            Frame frame;
            std::copy(pending.begin(), pending.begin() + YBS_FRAME_SIZE, frame.begin());
            pending.erase(pending.begin(), pending.begin() + YBS_FRAME_SIZE);
            _Handle(frame);
        }
    }
}

void HubSimulator::_Handle(const Frame& frame)
{
    std::vector<Frame> answers;
    bool fail = false;
    Responder responder;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_written.push_back(frame);
        m_session.push_back(SessionEntry{true, frame});
        if (!m_steps.empty())
        {
            // The step is consumed whether or not it matches. With steps A and B and frames X and
            // B, X is noted as a mismatch and gets no answer, while B still meets its own step. A
            // mismatch also keeps a failing step from closing the connection.
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            if (step.expect && !step.expect(frame))
                m_mismatches.push_back("unexpected frame " + FrameText(frame));
            else if (step.fail)
                fail = true;
            else
                answers = std::move(step.answers);
        }
        else
        {
            responder = m_responder;
        }
    }
    // Outside the lock: a responder takes locks of its own, under which
    // frames are written.
    if (responder)
        answers = responder(frame);
    // Waiters wake before the answers go out, so WaitForWritten tells only that the frame arrived,
    // not that it was answered.
    m_changed.notify_all();
    if (fail)
        _Close();
    else
        _Write(answers);
}

void HubSimulator::_Write(const std::vector<Frame>& frames)
{
    // The answers to one frame go out together, as a hub's reports and a
    // device's answer follow each other on the USB connection.
    std::vector<uint8_t> bytes;
    for (const Frame& frame : frames)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    // Held from the session entry to the last byte, so the recorded order of hub frames is their
    // order on the stream. Never call this with m_lock held: the locks would be taken in the
    // opposite order and could deadlock.
    std::lock_guard<std::mutex> writing(m_writeLock);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const Frame& frame : frames)
            m_session.push_back(SessionEntry{false, frame});
    }
    size_t done = 0;
    while (m_fd >= 0 && done < bytes.size())
    {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process. A send may take only part of the bytes, hence the loop.
        const ssize_t put = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put > 0)
            done += size_t(put);
        else if (put < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
}

void HubSimulator::_Close()
{
    std::lock_guard<std::mutex> writing(m_writeLock);
    if (m_fd >= 0)
    {
        ::close(m_fd);
        // Marks the descriptor as gone, so that the destructor after Fail() does not close it
        // again and the reader thread ends on its next round.
        m_fd = -1;
    }
}

bool HubSimulator::SaveSession(const std::string& path, const std::vector<SessionEntry>& session)
{
    std::ofstream out(path, std::ios::binary);
    for (const SessionEntry& entry : session)
    {
        out.put(entry.fromHost ? '>' : '<');
        out.write(reinterpret_cast<const char*>(entry.frame.data()), entry.frame.size());
    }
    return bool(out);
}

bool HubSimulator::LoadSession(const std::string& path, std::vector<SessionEntry>* session)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One direction byte plus the frame, 129 in all: 258 bytes are two entries, 200 are refused,
    // and an empty file loads as an empty session.
    const size_t entrySize = 1 + YBS_FRAME_SIZE;
    if (bytes.size() % entrySize != 0)
        return false;
    session->clear();
    for (size_t at = 0; at < bytes.size(); at += entrySize)
    {
        // Entries before a bad direction byte are already in the output, so use the session only
        // when this returns true.
        if (bytes[at] != '>' && bytes[at] != '<')
            return false;
        SessionEntry entry{bytes[at] == '>', {}};
        std::copy(bytes.begin() + at + 1, bytes.begin() + at + entrySize, entry.frame.begin());
        session->push_back(entry);
    }
    return true;
}

// A session of <a >b <c <d >e gives leading {a}, a step for b answered with c and d, and a step
// for e with no answers. `leading` must not be null if the session starts with a hub frame.
std::vector<HubSimulator::Step> HubSimulator::ReplaySteps(const std::vector<SessionEntry>& session,
                                                          std::vector<Frame>* leading)
{
    std::vector<Step> steps;
    for (const SessionEntry& entry : session)
    {
        if (entry.fromHost)
        {
            Step step;
            const Frame expected = entry.frame;
            step.expect = [expected](const Frame& written) { return SameFrame(expected, written); };
            steps.push_back(std::move(step));
        }
        else if (steps.empty())
        {
            leading->push_back(entry.frame);
        }
        else
        {
            steps.back().answers.push_back(entry.frame);
        }
    }
    return steps;
}

HubSimulator::Responder DeviceResponder(uint16_t pan)
{
    // Each answer of a device takes a new sequence number, as a device's
    // frames do: a repeated one would be dropped as a duplicate.
    auto sequence = std::make_shared<uint8_t>(0);
    // The counter is shared because _Handle copies the responder for each frame; a counter held by
    // value would start again at 0 in every copy.
    return [pan, sequence](const Frame& frame) {
        std::vector<Frame> answers;
        const uint8_t group = frame[YBS_FRAME_GROUP];
        const uint8_t identifier = frame[YBS_FRAME_IDENTIFIER];
        // Answers swap the addresses: the frame's destination becomes their source, and its source
        // their destination.
        const uint16_t destination = YBSGetU16(&frame[YBS_FRAME_DESTINATION]);
        const uint16_t hub = YBSGetU16(&frame[YBS_FRAME_SOURCE]);
        if (group == YBS_GROUP_HUB && identifier == YBS_MSG_WAKE_REQUEST)
        {
            answers.push_back(MakeFrame(YBS_GROUP_HUB, YBS_MSG_DEVICE_POLLED, destination, hub,
                                        {uint8_t(pan), uint8_t(pan >> 8), frame[YBS_FRAME_PAYLOAD + 2],
                                         frame[YBS_FRAME_PAYLOAD + 3]},
                                        pan));
            // Returns here so that a wake request gets the poll report alone, whatever its answer
            // requirements say.
            return answers;
        }
        const uint32_t needs = YBSGetAnswerRequirements(identifier, group);
        // Both needs can be set; the transmission status then goes out ahead of the device's
        // answer.
        if (needs & NEED_CONFIRM)
            answers.push_back(MakeFrame(YBS_GROUP_HUB, YBS_MSG_TRANSMIT_STATUS, destination, hub, {0}, pan));
        if (needs & NEED_RESPONSE)
        {
            // Identifier 0x65, for example, is answered with 0x05. Only these answers advance the
            // sequence, starting at 1; the others carry the default 0.
            if (group < YBS_GROUP_HUB)
                answers.push_back(MakeFrame(group, static_cast<uint8_t>(identifier & 0x1F), destination, hub, {}, pan,
                                            true, ++*sequence));
            else
                answers.push_back(MakeFrame(group, YBS_MSG_STATUS, destination, hub, {identifier, 0}, pan));
        }
        return answers;
    };
}
} // namespace ybstest
