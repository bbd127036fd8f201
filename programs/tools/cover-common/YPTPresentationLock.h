// The machine-wide presentation lock shared by the spotlight and the screen
// shade: at most one cover program runs on a machine, whoever the user. The
// lock is a `lockf` lock on one fixed file in the shared temporary folder, so
// older programs that take the same lock still exclude us and we them.
#pragma once

#include <sys/types.h>

#include <string>

class YPTPresentationLock
{
public:
    YPTPresentationLock() = default;
    ~YPTPresentationLock();
    YPTPresentationLock(const YPTPresentationLock&) = delete;
    YPTPresentationLock& operator=(const YPTPresentationLock&) = delete;

    // The lock file: the temporary folder followed by the fixed name.
    static std::string Path();

    // Takes the lock without waiting; false when another process holds it or
    // the path is not a regular file of ours to open (a planted link, a folder).
    bool Acquire();
    // Gives the lock up; the file is removed only when this process made it
    // and the path still names that same file.
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    bool Created() const { return m_created; }

private:
    int m_fd = -1;
    bool m_created = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::string m_path;
};
