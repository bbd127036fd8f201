// A second program on the test's display: this test binary started again
// with YWS_TRANSFER_PEER set, running only TransferPeer.Serve, which answers
// one line per command on its standard output ("PEER:" lines; gtest's own
// lines are skipped). The test pumps its main loop while it waits, so its
// own clipboard and drag data can be served meanwhile.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"

namespace yoreltest
{
// Reads whole lines from a non-blocking descriptor.
class LineReader
{
public:
    explicit LineReader(int fd = -1) : m_fd(fd) {}
    void SetFd(int fd)
    {
        m_fd = fd;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    // The next line (without its end) when one is there.
    bool Next(std::string* line)
    {
        char buffer[4096];
        ssize_t got;
        while ((got = read(m_fd, buffer, sizeof(buffer))) > 0)
            m_pending.append(buffer, static_cast<size_t>(got));
        if (got == 0)
            m_bEnded = true;
        const size_t end = m_pending.find('\n');
        if (end == std::string::npos)
            return false;
        *line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return true;
    }
    bool Ended() const { return m_bEnded; }

private:
    int m_fd;
    std::string m_pending;
    bool m_bEnded = false;
};

class PeerProcess
{
public:
    ~PeerProcess() { Stop(); }

    // A peer with much to set up before it is ready may be given longer.
    bool Start(std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        // A peer that ended (or vanished on purpose) fails the next command
        // instead of killing this process.
        signal(SIGPIPE, SIG_IGN);
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return false;
        // Everything the child needs is made before the fork: it only execs.
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            environment.push_back(*entry);
        char marker[] = "YWS_TRANSFER_PEER=1";
        environment.push_back(marker);
        environment.push_back(nullptr);
        char name[] = "transfer-peer";
        char filter[] = "--gtest_filter=TransferPeer.Serve";
        char* arguments[] = {name, filter, nullptr};
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[1]);
            close(output[0]);
            execve("/proc/self/exe", arguments, environment.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_nInput = input[1];
        m_reader.SetFd(output[0]);
        m_nOutput = output[0];
        return m_pid > 0 && Reply(deadline) == "ready";
    }

    // Sends the command and answers the peer's reply ("" when none came).
    std::string Ask(const std::string& command, std::chrono::milliseconds deadline = std::chrono::seconds(60))
    {
        const std::string line = command + "\n";
        if (write(m_nInput, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return "";
        return Reply(deadline);
    }

    // Asks the peer to end and waits for it; answers whether it ended.
    bool Stop()
    {
        if (m_pid <= 0)
            return true;
        Ask("quit", std::chrono::seconds(20));
        bool ended = false;
        PumpUntil(
            [&] {
                int status = 0;
                ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
                return ended;
            },
            std::chrono::seconds(30));
        if (!ended)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_nInput);
        close(m_nOutput);
        m_pid = -1;
        return ended;
    }

    // The peer's next line, for lines it says unasked ("" when none came).
    std::string Next(std::chrono::milliseconds deadline = std::chrono::seconds(60)) { return Reply(deadline); }

private:
    std::string Reply(std::chrono::milliseconds deadline)
    {
        std::string reply;
        bool got = false;
        PumpUntil(
            [&] {
                std::string line;
                while (!got && m_reader.Next(&line))
                    if (line.compare(0, 5, "PEER:") == 0)
                    {
                        reply = line.substr(5);
                        got = true;
                    }
                return got || m_reader.Ended();
            },
            deadline);
        return reply;
    }

    pid_t m_pid = -1;
    int m_nInput = -1;
    int m_nOutput = -1;
    LineReader m_reader;
};
// The peer's side: a line to the test.
inline void PeerSay(const std::string& text)
{
    std::printf("PEER:%s\n", text.c_str());
    std::fflush(stdout);
}

// While it lives, says the word each time the condition turns true, asked
// every 20 ms from the main loop (nested loops too).
class PeerWatch
{
public:
    PeerWatch(std::function<bool()> condition, std::string word)
        : m_condition(std::move(condition)), m_word(std::move(word))
    {
        m_source = g_timeout_add(20, &PeerWatch::Tick, this);
    }
    ~PeerWatch() { g_source_remove(m_source); }
    PeerWatch(const PeerWatch&) = delete;
    PeerWatch& operator=(const PeerWatch&) = delete;

private:
    static gboolean Tick(gpointer data)
    {
        PeerWatch* self = static_cast<PeerWatch*>(data);
        const bool now = self->m_condition();
        if (now && !self->m_bSaid)
            PeerSay(self->m_word);
        self->m_bSaid = now;
        return TRUE;
    }
    std::function<bool()> m_condition;
    std::string m_word;
    bool m_bSaid = false;
    guint m_source = 0;
};

// The peer's command loop: says "ready", then answers each line of its
// standard input until "quit", an empty line, the end of input or five
// minutes without one; says "bye" last.
inline void ServePeer(const std::function<std::string(const std::string&)>& answer)
{
    LineReader input;
    input.SetFd(0);
    PeerSay("ready");
    for (;;)
    {
        std::string line;
        if (!PumpUntil([&] { return input.Next(&line) || input.Ended(); }, std::chrono::minutes(5)) ||
            line.empty() || line == "quit")
            break;
        PeerSay(answer(line));
    }
    PeerSay("bye");
}
} // namespace yoreltest
