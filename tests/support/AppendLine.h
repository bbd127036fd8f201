// A line appended to a file in one write, so that the lines of processes
// writing at once never mix: how test plug-ins and probes in the programs a
// test starts tell it what happened. Header only: they link nothing of the
// test support.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace yoreltest
{
// Whether the whole line (a newline added) was written.
inline bool AppendLine(const std::string& path, const std::string& line)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = line + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}
} // namespace yoreltest
