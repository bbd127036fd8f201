// The stop pipe of a hot-plug thread: the thread waits in select on its read
// end, and one byte written into it ends the wait. The read end stays open
// until Close, after the thread has ended: a byte written into a pipe
// without a reader would raise SIGPIPE.
#pragma once

#include <fcntl.h>
#include <unistd.h>

class YBSStopPipe
{
public:
    YBSStopPipe() = default;
    ~YBSStopPipe() { Close(); }
    YBSStopPipe(const YBSStopPipe&) = delete;
    YBSStopPipe& operator=(const YBSStopPipe&) = delete;

    // False when the pipe cannot be made.
    bool Open()
    {
        if (pipe2(m_fds, O_CLOEXEC) == 0)
            return true;
        m_fds[0] = m_fds[1] = -1;
        return false;
    }
    int ReadFd() const { return m_fds[0]; }
    // Writes the byte and closes the write end; false when the byte could
    // not be written.
    bool Signal()
    {
        const char stop = 1;
        const bool written = m_fds[1] >= 0 && write(m_fds[1], &stop, 1) == 1;
        _CloseEnd(1);
        return written;
    }
    void Close()
    {
        _CloseEnd(1);
        _CloseEnd(0);
    }

private:
    void _CloseEnd(int end)
    {
        if (m_fds[end] >= 0)
            close(m_fds[end]);
        m_fds[end] = -1;
    }

    int m_fds[2] = {-1, -1};
};
