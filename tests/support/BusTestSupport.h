// Helpers of the message-bus tests: a raw loopback peer that speaks the
// frame format byte by byte, and a recorder of the MESSAGE events a bus
// casts in this process.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"
#include "YOSMessageBus.h"
#include "YOSMessageBusEvents.h"
#include "YOSMessageBusPortFile.h"

namespace bustest
{
// One frame as seen on the wire or in a MESSAGE event.
struct Frame
{
    uint32_t total = 0;
    int32_t source = 0;
    int32_t destination = 0;
    int32_t flags = 0;
    std::vector<uint8_t> payload;

    int32_t IntAt(size_t offset) const
    {
        int32_t value = 0;
        if (offset + 4 <= payload.size())
            std::memcpy(&value, payload.data() + offset, 4);
        return value;
    }
};

inline std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

// The whole frame for these fields, as a sender writes it.
inline std::vector<uint8_t> Encode(int32_t source, int32_t destination, int32_t flags,
                                   const std::vector<uint8_t>& payload)
{
    const uint32_t length = static_cast<uint32_t>(payload.size());
    const YOS_MSGBUS_PACKET header = {length + 23, source, destination, flags, length};
    std::vector<uint8_t> frame = Bytes(&header, sizeof(header));
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.insert(frame.end(), 3, 0);
    return frame;
}

inline std::vector<uint8_t> Registration(int32_t request, const std::wstring& name, uint8_t owner)
{
    YOS_MSGBUS_REGISTER_DATA data{};
    data.request = request;
    for (size_t i = 0; i < name.size() && i < 64; ++i)
        data.name[i] = static_cast<uint32_t>(name[i]);
    data.owner = owner;
    return Bytes(&data, sizeof(data));
}

// Port and secret as the host wrote them.
inline YOSMessageBusEndpoint ReadPortFile()
{
    YOSMessageBusEndpoint endpoint;
    std::ifstream file(YOSGetMessageBusLockPath(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 4)
    {
        std::memcpy(&endpoint.port, bytes.data(), 4);
        endpoint.secretSize = bytes.size() - 4 < sizeof(endpoint.secret) ? bytes.size() - 4 : sizeof(endpoint.secret);
        std::memcpy(endpoint.secret, bytes.data() + 4, endpoint.secretSize);
    }
    return endpoint;
}

// A peer on a plain socket: writes whatever bytes a test wants and reads
// frames as the wire carries them.
class RawPeer
{
public:
    explicit RawPeer(int32_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        m_bConnected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    }
    ~RawPeer() { Close(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool IsConnected() const { return m_bConnected; }
    // Nothing more will be written: the host reads the end of the stream.
    void FinishWriting() { ::shutdown(m_fd, SHUT_WR); }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool Write(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool Send(int32_t source, int32_t destination, int32_t flags, const std::vector<uint8_t>& payload)
    {
        return Write(Encode(source, destination, flags, payload));
    }
    // The secret of the port file as the first frame.
    bool Authenticate(const YOSMessageBusEndpoint& endpoint)
    {
        return Send(YOS_MSGBUS_NO_ID, YOS_MSGBUS_HOST_ID, YOS_MSGBUS_AUTHENTICATE,
                    Bytes(endpoint.secret, endpoint.secretSize));
    }

    // The next frame, or false when none came whole within the time.
    bool Read(Frame* frame, std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        uint8_t head[20];
        if (!_ReadExactly(head, sizeof(head), deadline))
            return false;
        std::memcpy(&frame->total, head, 4);
        std::memcpy(&frame->source, head + 4, 4);
        std::memcpy(&frame->destination, head + 8, 4);
        std::memcpy(&frame->flags, head + 12, 4);
        uint32_t length = 0;
        std::memcpy(&length, head + 16, 4);
        if (frame->total != length + 23)
            return false;
        std::vector<uint8_t> rest(length + 3);
        if (!_ReadExactly(rest.data(), rest.size(), deadline))
            return false;
        frame->payload.assign(rest.begin(), rest.begin() + length);
        m_nLastPadding = rest[length] | rest[length + 1] | rest[length + 2];
        return true;
    }
    // A frame matching the test, skipping others.
    template <class Match> bool ReadUntil(Frame* frame, Match match,
                                          std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!Read(frame, left))
                return false;
            if (match(*frame))
                return true;
        }
        return false;
    }
    // A registration and its reply's id (-100 when none came).
    int32_t Acquire(int32_t request, const std::wstring& name, uint8_t owner, int32_t source = YOS_MSGBUS_NO_ID)
    {
        if (!Send(source, YOS_MSGBUS_HOST_ID, YOS_MSGBUS_REGISTER, Registration(request, name, owner)))
            return -100;
        Frame reply;
        if (!ReadUntil(&reply, [&](const Frame& f) {
                return f.flags == YOS_MSGBUS_REGISTER_REPLY && f.IntAt(0) == request;
            }))
            return -100;
        return reply.IntAt(4);
    }
    // Registers with "MessageBusClientID" and answers the connection's id.
    int32_t RegisterSelf(int32_t request = 0) { return Acquire(request, YOS_MSGBUS_CLIENT_ID_NAME, 1); }
    // Whether the host closed the connection within the time; the bytes
    // that came before the end are counted in `bytesSeen`.
    bool ClosedWithin(std::chrono::milliseconds within, int* bytesSeen = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        uint8_t buffer[4096];
        int bytes = 0;
        for (;;)
        {
            const ssize_t n = _ReceiveBefore(buffer, sizeof(buffer), deadline);
            if (n == kTimedOut)
                return false;
            if (n <= 0)
            {
                if (bytesSeen != nullptr)
                    *bytesSeen = bytes;
                return true;
            }
            bytes += static_cast<int>(n);
        }
    }
    int LastPadding() const { return m_nLastPadding; }

private:
    static constexpr ssize_t kTimedOut = -2;

    // One receive once readable: its count, 0 or -1 at the end, or kTimedOut.
    ssize_t _ReceiveBefore(uint8_t* buffer, size_t size, std::chrono::steady_clock::time_point deadline)
    {
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return kTimedOut;
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(left.count())) > 0)
                return ::recv(m_fd, buffer, size, 0);
        }
    }
    bool _ReadExactly(uint8_t* buffer, size_t size, std::chrono::steady_clock::time_point deadline)
    {
        size_t done = 0;
        while (done < size)
        {
            const ssize_t n = _ReceiveBefore(buffer + done, size - done, deadline);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    int m_fd = -1;
    bool m_bConnected = false;
    int m_nLastPadding = 0;
};

// Hands each MESSAGE event cast by one bus to a function, through a queue
// of the core's event factory read on a thread of its own. Its owner makes
// it last and lets it go first, so that the function never sees the owner
// half made.
class MessageTap
{
public:
    MessageTap(YOSMessageBus* bus, std::function<void(const YOS_MSGBUS_MESSAGE_RECORD&)> each) : m_each(std::move(each))
    {
        bus->GetEventCaster(&m_pCaster);
        g_pYOSEventFactory->CreateEventQueue(&m_pQueue);
        m_pCaster->AddListener(m_pQueue);
        m_thread = std::thread([this] { _Run(); });
    }
    ~MessageTap()
    {
        m_pCaster->RemoveListener(m_pQueue);
        m_pQueue->Push(nullptr);
        m_thread.join();
        m_pQueue->Release();
        m_pCaster->Release();
    }
    MessageTap(const MessageTap&) = delete;
    MessageTap& operator=(const MessageTap&) = delete;

private:
    void _Run()
    {
        YOSEvent* event = nullptr;
        while (m_pQueue->Pop(&event))
        {
            if (const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event))
                m_each(*message);
            event->Release();
        }
    }

    std::function<void(const YOS_MSGBUS_MESSAGE_RECORD&)> m_each;
    YOSEventSource* m_pCaster = nullptr;
    YOSEventQueue* m_pQueue = nullptr;
    std::thread m_thread;
};

// Records the MESSAGE events cast by one bus.
class MessageRecorder
{
public:
    explicit MessageRecorder(YOSMessageBus* bus)
        : m_tap(std::make_unique<MessageTap>(bus, [this](const YOS_MSGBUS_MESSAGE_RECORD& message) {
              Frame frame;
              frame.total = message.payloadLength + 23;
              frame.source = message.source;
              frame.destination = message.destination;
              frame.flags = message.flags;
              frame.payload = Bytes(YOSMessagePayload(&message), message.payloadLength);
              std::lock_guard<std::mutex> lock(m_lock);
              m_frames.push_back(frame);
              m_changed.notify_all();
          }))
    {
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    template <class Match> bool WaitFor(Match match, Frame* found = nullptr,
                                        std::chrono::milliseconds within = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, within, [&] {
            for (const Frame& frame : m_frames)
                if (match(frame))
                {
                    if (found != nullptr)
                        *found = frame;
                    return true;
                }
            return false;
        });
    }
    template <class Match> size_t Count(Match match)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t count = 0;
        for (const Frame& frame : m_frames)
            count += match(frame) ? 1 : 0;
        return count;
    }
    std::vector<Frame> Frames()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Frame> m_frames;
    std::unique_ptr<MessageTap> m_tap; // last: goes first
};

inline auto IsStatus(int32_t flags)
{
    return [flags](const Frame& f) {
        return f.source == YOS_MSGBUS_HOST_ID && f.destination == YOS_MSGBUS_ALL_ID && f.flags == flags &&
               f.payload.empty();
    };
}
inline auto IsRelease(int32_t id)
{
    return [id](const Frame& f) {
        return f.source == YOS_MSGBUS_HOST_ID && f.flags == YOS_MSGBUS_RELEASE_NOTICE && f.IntAt(0) == id;
    };
}
} // namespace bustest
