// The lines a test writes into a FIFO, played one by one on a thread of
// their own: how the simulated-bus test plug-ins inside a real system
// program take their orders. The FIFO is opened for reading and writing, so
// it never reads as ended when a writer closes; the thread ends with the
// object.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

namespace ybstest
{
class FifoLines
{
public:
    // `play` gets each line without its end, on the reading thread.
    FifoLines(const std::string& path, std::function<void(const std::string&)> play) : m_play(std::move(play))
    {
        m_fifo = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            m_wake[0] = m_wake[1] = -1;
        if (m_fifo >= 0 && m_wake[0] >= 0)
            m_reader = std::thread([this] { _Read(); });
    }
    ~FifoLines()
    {
        if (m_wake[1] >= 0 && ::write(m_wake[1], "x", 1) < 0)
        {
        }
        if (m_reader.joinable())
            m_reader.join();
        for (int fd : {m_fifo, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
    FifoLines(const FifoLines&) = delete;
    FifoLines& operator=(const FifoLines&) = delete;

private:
    void _Read()
    {
        std::string pending;
        char buffer[512];
        for (;;)
        {
            pollfd fds[2] = {{m_fifo, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents != 0)
                return;
            const ssize_t got = ::read(m_fifo, buffer, sizeof(buffer));
            if (got <= 0)
                continue;
            pending.append(buffer, size_t(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;)
            {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                m_play(line);
            }
        }
    }

    std::function<void(const std::string&)> m_play;
    int m_fifo = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_reader;
};
} // namespace ybstest
