// Holds the system program's single-instance pipe and the bus's port file in
// a user folder as a running system program holds them, until released: the
// restart program waits while they are held.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace yoreltest
{
class HeldSystemFiles
{
public:
    explicit HeldSystemFiles(const std::string& folder)
    {
        ::mkdir(folder.c_str(), 0700);
        const std::string pipe = folder + "/bus:system";
        ::mkfifo(pipe.c_str(), 0600);
        m_pipe = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        m_port = ::open((folder + "/msgbus-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        m_bHeld = m_pipe >= 0 && m_port >= 0 && ::fcntl(m_pipe, F_SETLK, &lock) == 0 &&
                  ::fcntl(m_port, F_OFD_SETLK, &lock) == 0;
    }
    ~HeldSystemFiles() { Release(); }
    HeldSystemFiles(const HeldSystemFiles&) = delete;
    HeldSystemFiles& operator=(const HeldSystemFiles&) = delete;

    bool Held() const { return m_bHeld; }
    // Like a system program that ends: the pipe goes first, the port file last.
    void Release()
    {
        if (m_pipe >= 0)
            ::close(m_pipe);
        m_pipe = -1;
        if (m_port >= 0)
            ::close(m_port);
        m_port = -1;
    }

private:
    int m_pipe = -1;
    int m_port = -1;
    bool m_bHeld = false;
};
} // namespace yoreltest
