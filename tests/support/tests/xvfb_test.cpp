// Both ways tests start an X server of their own end it even when it misses
// the first stop signal, as a real server does when the signal lands just
// before it goes to sleep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "FileTestHelpers.h"
#include "XvfbProcess.h"

namespace
{
// An "Xvfb" first on PATH that reports display 99 and ends only at its
// second TERM.
class DeafServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldPath = std::getenv("PATH");
        const std::string folder = std::string(std::getenv("HOME")) + "/deaf";
        ::mkdir(folder.c_str(), 0700);
        yoreltest::WriteFile(folder + "/Xvfb", R"(#!/usr/bin/env python3
import os, signal, sys
arguments = sys.argv[1:]
terms = []
signal.signal(signal.SIGTERM, lambda *_: terms.append(1) if not terms else os._exit(0))
descriptor = int(arguments[arguments.index("-displayfd") + 1])
os.write(descriptor, b"99\n")
os.close(descriptor)
while True:
    signal.pause()
)");
        ::chmod((folder + "/Xvfb").c_str(), 0700);
        ::setenv("PATH", (folder + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", m_oldPath.c_str(), 1); }

    // Waits up to `seconds` for the child; false (and the child killed)
    // when it has not ended by then.
    static bool Ends(pid_t child, int seconds, int* status)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (::waitpid(child, status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                ::kill(-child, SIGKILL);
                ::waitpid(child, status, 0);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::string m_oldPath;
};

TEST_F(DeafServer, TheLauncherOfTestProgramsEndsIt)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::setpgid(0, 0);
        ::execl("/bin/sh", "sh", WITH_XVFB, "/bin/sh", "-c", "exit 3", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_TRUE(Ends(child, 60, &status)) << "the server outlived the program";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the program's status";
}

TEST_F(DeafServer, StopXvfbEndsIt)
{
    const yoreltest::XvfbProcess server = yoreltest::StartXvfb({});
    ASSERT_GT(server.pid, 0);
    EXPECT_EQ(server.display, 99);
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        yoreltest::StopXvfb(server.pid);
        stopped = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stopped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool inTime = stopped;
    // Unblocks a stopper that would wait for ever.
    if (!inTime)
        ::kill(server.pid, SIGKILL);
    stopper.join();
    EXPECT_TRUE(inTime) << "the server outlived StopXvfb's signals";
}
} // namespace
