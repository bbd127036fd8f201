// A test program run as a child process, driven line by line: commands go to
// its standard input, and every line of its standard output is kept with the
// time it arrived.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessTable.h"

namespace yoreltest
{
class ProcessPeer
{
public:
    typedef std::chrono::steady_clock Clock;

    // Starts `program` with the arguments; without `withHome` the child runs
    // with HOME unset.
    ProcessPeer(const char* program, const std::vector<std::string>& arguments, bool withHome = true)
    {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (!withHome)
                ::unsetenv("HOME");
            ::execv(program, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
#ifdef SYS_pidfd_open
        if (m_pid > 0)
            m_process = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
#endif
        m_input = in[1];
        m_output = out[0];
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        m_reader = std::thread([this] { _Read(); });
    }
    ~ProcessPeer()
    {
        if (m_pid > 0 && m_status < 0)
        {
            Signal(SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_process >= 0)
            ::close(m_process);
        if (m_input >= 0)
            ::close(m_input);
        // Programs the peer started may hold its output open long after it
        // ended: the reader takes what is there and stops instead of waiting
        // for them.
        const uint64_t one = 1;
        if (m_stop >= 0)
            (void)!::write(m_stop, &one, sizeof(one));
        if (m_reader.joinable())
            m_reader.join();
        if (m_output >= 0)
            ::close(m_output);
        if (m_stop >= 0)
            ::close(m_stop);
    }
    ProcessPeer(const ProcessPeer&) = delete;
    ProcessPeer& operator=(const ProcessPeer&) = delete;

    pid_t Pid() const { return m_pid; }
    // Signals the program while it is the one this peer started: through a
    // descriptor of the process, so that once it has ended and something
    // else reaped it, a process that took over its pid is not hit.
    bool Signal(int signal)
    {
        if (m_pid <= 0 || m_status >= 0)
            return false;
#ifdef SYS_pidfd_send_signal
        if (m_process >= 0)
            return ::syscall(SYS_pidfd_send_signal, m_process, signal, nullptr, 0) == 0;
#endif
        return ::kill(m_pid, signal) == 0;
    }

    void Command(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The first line from position `from` on that starts with the prefix;
    // empty when none came in time or the process's output ended without it
    // (a peer that died is not waited for to the deadline). `at` receives
    // its arrival time. The default deadline allows for a program that
    // starts on a busy machine.
    std::string WaitLine(const std::string& prefix, size_t from = 0,
                         std::chrono::milliseconds within = std::chrono::seconds(60), Clock::time_point* at = nullptr)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::string found;
        m_changed.wait_for(lock, within, [&] {
            for (size_t i = from; i < m_lines.size(); ++i)
                if (m_lines[i].rfind(prefix, 0) == 0)
                {
                    found = m_lines[i];
                    if (at != nullptr)
                        *at = m_times[i];
                    return true;
                }
            return m_outputEnded;
        });
        return found;
    }
    size_t LineCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines.size();
    }
    // How many lines from position `from` on are exactly `line`.
    size_t CountLines(const std::string& line, size_t from = 0)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t count = 0;
        for (size_t i = from; i < m_lines.size(); ++i)
            count += m_lines[i] == line ? 1 : 0;
        return count;
    }
    std::vector<std::string> Lines(size_t from = 0)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::vector<std::string>(m_lines.begin() + static_cast<long>(from < m_lines.size() ? from : m_lines.size()),
                                        m_lines.end());
    }
    // A command and the number its answer carries.
    int Ask(const std::string& command, const std::string& answer)
    {
        const size_t from = LineCount();
        Command(command);
        const std::string line = WaitLine(answer + " ", from);
        return line.empty() ? -100 : std::atoi(line.c_str() + answer.size() + 1);
    }
    // Waits for the process to end; answers its exit status, 128 + the
    // signal that ended it, or -1 when it did not end in time.
    int WaitExit(std::chrono::milliseconds within = std::chrono::seconds(60))
    {
        if (m_status >= 0)
            return m_status;
        const auto deadline = Clock::now() + within;
        while (Clock::now() < deadline)
        {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return m_status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // Quits and answers the exit status (-1 when it did not end in time).
    int Quit()
    {
        Command("quit");
        return WaitExit();
    }

private:
    void _Read()
    {
        std::string pending;
        char buffer[4096];
        bool stopping = false;
        for (;;)
        {
            if (!stopping)
            {
                pollfd ready[2] = {{m_output, POLLIN, 0}, {m_stop, POLLIN, 0}};
                if (::poll(ready, m_stop >= 0 ? 2 : 1, -1) < 0)
                {
                    if (errno == EINTR)
                        continue;
                    break;
                }
                if (ready[1].revents != 0)
                {
                    stopping = true;
                    ::fcntl(m_output, F_SETFL, ::fcntl(m_output, F_GETFL) | O_NONBLOCK);
                }
            }
            const ssize_t n = ::read(m_output, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(n));
            size_t end = 0;
            while ((end = pending.find('\n')) != std::string::npos)
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_lines.push_back(pending.substr(0, end));
                m_times.push_back(Clock::now());
                pending.erase(0, end + 1);
                m_changed.notify_all();
            }
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_outputEnded = true;
        m_changed.notify_all();
    }

    pid_t m_pid = -1;
    int m_process = -1; // the process's descriptor, -1 where the kernel has none
    int m_status = -1;
    int m_input = -1;
    int m_output = -1;
    int m_stop = -1; // an event that tells the reader to finish
    std::thread m_reader;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_outputEnded = false; // under m_lock
    std::vector<std::string> m_lines;
    std::vector<Clock::time_point> m_times;
};

// While it lives, the programs that peers start (through an intermediate
// process that ends, so they are nobody's child) become children of the test
// process instead of the runner's, so that the test can end every one of
// them, including copies it never heard of.
class AdoptedPrograms
{
public:
    AdoptedPrograms() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptedPrograms() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    AdoptedPrograms(const AdoptedPrograms&) = delete;
    AdoptedPrograms& operator=(const AdoptedPrograms&) = delete;

    // Once the peers that start programs have ended: calls `stop` with every
    // child of the test process still running (signal it there) until none
    // is left, and reaps them. Answers whether all ended in time.
    bool EndAll(const std::function<void(pid_t)>& stop,
                std::chrono::milliseconds within = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;)
        {
            while (::waitpid(-1, nullptr, WNOHANG) > 0)
            {
            }
            bool running = false;
            for (const auto& process : Processes())
                if (process.second.parent == ::getpid() && process.second.state != 'Z')
                {
                    running = true;
                    stop(process.first);
                }
            // No child at all, not even one that has just ended.
            if (!running && ::waitpid(-1, nullptr, WNOHANG) < 0)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};
} // namespace yoreltest
