// The test's side of a FIFO that a test plug-in in another program plays
// (ybstest::FifoLines): lines written once the plug-in reads the FIFO, and
// the file the plug-in appends each played line to.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "YorelTestSupport.h"

namespace yoreltest
{
class FifoScript
{
public:
    FifoScript() = default;
    FifoScript(std::string fifo, std::string played) : m_fifo(std::move(fifo)), m_playedFile(std::move(played)) {}

    // Writes the lines once the plug-in has the FIFO open (opening it fails
    // until then), and waits until it has played them all.
    bool Play(const std::vector<std::string>& lines, std::chrono::milliseconds deadline)
    {
        int fd = -1;
        WaitFor(
            [&] {
                fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0;
            },
            deadline);
        if (fd < 0)
            return false;
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        m_played += lines.size();
        return written && WaitFor([&] { return Played().size() >= m_played; }, deadline);
    }
    std::vector<std::string> Played() const
    {
        std::ifstream in(m_playedFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string m_fifo;
    std::string m_playedFile;
    size_t m_played = 0;
};
} // namespace yoreltest
