// What the transport tests share: a connection's handlers recorded, one client
// attempt's results, the process's thread count and a device's plain socket.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include "YMPClient.h"
#include "YMPConnection.h"

namespace transporttest
{
// A plain TCP connection to a loopback port, what a device's program would
// use; -1 when it failed. receiveBuffer: a small window for a peer that is
// to stall, so that a sender fills it at once (set before connecting, as the
// window is).
inline int ConnectRawSocket(uint16_t port, int receiveBuffer = 0)
{
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    if (peer < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if ((receiveBuffer <= 0 || ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) == 0) &&
        ::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return peer;
    ::close(peer);
    return -1;
}

// A listening socket on a free loopback port, whose connections nobody
// takes: a peer that never answers, or a port another program holds.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_fd, 8) == 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { Close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // 0 when it could not be made.
    uint16_t PortNumber() const { return m_port; }
    std::string Port() const { return std::to_string(m_port); }
    // The port is free again.
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Every message and error one connection's handlers saw.
struct Recorded
{
    boost::shared_ptr<YMPConnection> connection;
    std::mutex lock;
    std::vector<std::vector<uint8_t>> messages;
    std::vector<boost::system::error_code> errors;

    // Connects a recording receive and error handler, then starts the
    // connection when asked to.
    void Attach(const boost::shared_ptr<YMPConnection>& made, bool start = true)
    {
        connection = made;
        made->ConnectReceiveHandler([this](boost::asio::const_buffer& message) {
            std::lock_guard<std::mutex> guard(lock);
            const uint8_t* bytes = static_cast<const uint8_t*>(message.data());
            messages.emplace_back(bytes, bytes + message.size());
        });
        made->ConnectErrorHandler([this](const boost::system::error_code& error) {
            std::lock_guard<std::mutex> guard(lock);
            errors.push_back(error);
        });
        if (start)
            made->Start();
    }
    size_t MessageCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
    size_t ErrorCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return errors.size();
    }
    std::vector<std::vector<uint8_t>> Messages()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages;
    }
    std::vector<boost::system::error_code> Errors()
    {
        std::lock_guard<std::mutex> guard(lock);
        return errors;
    }
};

// One client attempt's results.
struct Results
{
    std::mutex lock;
    std::vector<std::pair<boost::shared_ptr<YMPConnection>, boost::system::error_code>> got;
    YMPClient::ResultHandler Handler()
    {
        return [this](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code& error) {
            std::lock_guard<std::mutex> guard(lock);
            got.emplace_back(connection, error);
        };
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return got.size();
    }
};

inline size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task"))
    {
        while (dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

inline std::vector<uint8_t> Bytes(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}
// A file of `megabytes` MiB under /tmp, removed with the object: what a
// transfer to a stalled device sends.
class TransferFile
{
public:
    explicit TransferFile(int megabytes)
    {
        char path[] = "/tmp/ymp-transferXXXXXX";
        const int fd = ::mkstemp(path);
        m_path = fd >= 0 ? path : "";
        m_bComplete = fd >= 0;
        const std::vector<uint8_t> block(1 << 20, 7);
        for (int i = 0; m_bComplete && i < megabytes; ++i)
            m_bComplete = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        if (fd >= 0)
            ::close(fd);
    }
    ~TransferFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    bool Made() const { return !m_path.empty() && m_bComplete; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_bComplete = false;
};
} // namespace transporttest
