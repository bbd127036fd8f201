// The message bus between real processes sharing this test's HOME: a host
// program and two clients (bus_peer), driven line by line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "YOSMessageBus.h"
#include "YorelTestSupport.h"

namespace
{
std::string LockPath()
{
    return std::string(std::getenv("HOME")) + "/.yorel/msgbus-lock";
}

// One bus_peer process with its standard input and output.
class Peer
{
public:
    explicit Peer(const char* kind, bool withHome = true)
    {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (!withHome)
                ::unsetenv("HOME");
            ::execl(BUS_PEER, BUS_PEER, kind, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_input = in[1];
        m_output = out[0];
        m_reader = std::thread([this] { _Read(); });
    }
    ~Peer()
    {
        if (m_pid > 0 && m_status < 0)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_input >= 0)
            ::close(m_input);
        if (m_reader.joinable())
            m_reader.join();
        if (m_output >= 0)
            ::close(m_output);
    }

    void Command(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The first line from position `from` on that starts with the prefix;
    // empty when none came in time.
    std::string WaitLine(const std::string& prefix, size_t from = 0,
                         std::chrono::milliseconds within = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::string found;
        m_changed.wait_for(lock, within, [&] {
            for (size_t i = from; i < m_lines.size(); ++i)
                if (m_lines[i].rfind(prefix, 0) == 0)
                {
                    found = m_lines[i];
                    return true;
                }
            return false;
        });
        return found;
    }
    size_t LineCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines.size();
    }
    // A command and the number its answer carries.
    int Ask(const std::string& command, const std::string& answer)
    {
        const size_t from = LineCount();
        Command(command);
        const std::string line = WaitLine(answer + " ", from);
        return line.empty() ? -100 : std::atoi(line.c_str() + answer.size() + 1);
    }
    // Quits and answers the exit status (-1 when it did not end in time).
    int Quit()
    {
        Command("quit");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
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

private:
    void _Read()
    {
        std::string pending;
        char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(m_output, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(n));
            size_t end = 0;
            while ((end = pending.find('\n')) != std::string::npos)
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                m_changed.notify_all();
            }
        }
    }

    pid_t m_pid = -1;
    int m_status = -1;
    int m_input = -1;
    int m_output = -1;
    std::thread m_reader;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

std::string Message(int32_t source, int32_t destination, int32_t flags, const std::string& hex = std::string())
{
    std::ostringstream text;
    text << "message " << source << ' ' << destination << ' ' << flags << ' ' << hex;
    return text.str();
}

std::string ReleaseOf(int32_t id)
{
    char hex[9];
    const uint32_t value = static_cast<uint32_t>(id);
    std::snprintf(hex, sizeof(hex), "%02x%02x%02x%02x", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                  value >> 24);
    return Message(YOS_MSGBUS_HOST_ID, YOS_MSGBUS_ALL_ID, YOS_MSGBUS_RELEASE_NOTICE, hex);
}

// Who holds a lock on the file, as an ordinary record-lock query of another
// process sees it.
short LockSeenFromOutside(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    flock lock{};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_GETLK, &lock);
    ::close(fd);
    return lock.l_type;
}

int32_t PortInFile(const std::string& path)
{
    int32_t port = -1;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr)
    {
        if (std::fread(&port, 4, 1, file) != 1)
            port = -1;
        std::fclose(file);
    }
    return port;
}

bool Exists(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0;
}
} // namespace

TEST(BusProcesses, HostAndTwoClientsRegisterRelayReleaseAndReconnect)
{
    auto host = std::make_unique<Peer>("host");
    ASSERT_FALSE(host->WaitLine("ready").empty());
    const std::string path = LockPath();
    const int32_t port = PortInFile(path);
    EXPECT_GE(port, static_cast<int32_t>(YOS_MSGBUS_FIRST_PORT));
    EXPECT_LE(port, static_cast<int32_t>(YOS_MSGBUS_LAST_PORT));
    EXPECT_EQ(LockSeenFromOutside(path), F_WRLCK) << "the port file is write-locked while the host runs";

    Peer one("client");
    Peer two("client");
    ASSERT_FALSE(one.WaitLine("ready").empty());
    ASSERT_FALSE(two.WaitLine("ready").empty());
    ASSERT_FALSE(one.WaitLine(Message(-2, -4, 1)).empty()) << "connected status";
    ASSERT_FALSE(two.WaitLine(Message(-2, -4, 1)).empty());
    const int oneId = one.Ask("id", "id");
    const int twoId = two.Ask("id", "id");
    EXPECT_GE(oneId, 0);
    EXPECT_GE(twoId, 0);
    EXPECT_NE(oneId, twoId);
    EXPECT_EQ(host->Ask("id", "id"), YOS_MSGBUS_HOST_ID);

    // One name, one id everywhere; the empty name a fresh id each time.
    const int shared = one.Ask("acquire Shared 0", "acquired");
    EXPECT_GE(shared, 0);
    EXPECT_EQ(two.Ask("acquire Shared 1", "acquired"), shared);
    EXPECT_EQ(host->Ask("acquire Shared 0", "acquired"), shared);
    const int anonymous = one.Ask("acquire - 0", "acquired");
    const int another = one.Ask("acquire - 0", "acquired");
    EXPECT_NE(anonymous, another);
    EXPECT_NE(anonymous, shared);
    const int owned = one.Ask("acquire OwnedByOne 1", "acquired");

    // A frame from one reaches the host's listeners, two, and one itself.
    const size_t hostFrom = host->LineCount();
    EXPECT_EQ(one.Ask("send -3 " + std::to_string(twoId) + " 65540 hello", "sent"), 1);
    const std::string hello = Message(oneId, twoId, 65540, "68656c6c6f");
    EXPECT_FALSE(two.WaitLine(hello).empty());
    EXPECT_FALSE(one.WaitLine(hello).empty());
    EXPECT_FALSE(host->WaitLine(hello, hostFrom).empty());

    // One goes: the others hear its connection and every id it held released.
    EXPECT_EQ(one.Quit(), 0);
    for (int released : {oneId, anonymous, another, owned})
    {
        SCOPED_TRACE(released);
        EXPECT_FALSE(two.WaitLine(ReleaseOf(released)).empty());
        EXPECT_FALSE(host->WaitLine(ReleaseOf(released)).empty());
    }
    EXPECT_TRUE(two.WaitLine(ReleaseOf(shared), 0, std::chrono::milliseconds(200)).empty())
        << "a name merely used is not released";

    // The host goes: its port file with it; two reports the loss.
    const size_t twoFrom = two.LineCount();
    EXPECT_EQ(host->Quit(), 0);
    host.reset();
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(two.WaitLine(Message(-2, -4, 0), twoFrom).empty()) << "disconnected status";
    EXPECT_EQ(two.Ask("send -3 1 5 x", "sent"), 0) << "nothing is sent without a host";

    // A new host: two finds it by itself and registers again.
    const size_t afterLoss = two.LineCount();
    Peer again("host");
    ASSERT_FALSE(again.WaitLine("ready").empty());
    EXPECT_FALSE(two.WaitLine(Message(-2, -4, 1), afterLoss).empty());
    EXPECT_EQ(two.Ask("id", "id"), 0) << "the only client of a new run";
    EXPECT_EQ(two.Ask("acquire Shared 0", "acquired"), 1) << "the new host knows no old names";
    EXPECT_EQ(two.Quit(), 0);
    EXPECT_EQ(again.Quit(), 0);
    EXPECT_FALSE(Exists(path));
}

TEST(BusProcesses, WithoutHomeThePortFileLiesUnderTmp)
{
    Peer peer("--lock-path", false);
    EXPECT_EQ(peer.WaitLine("/"), "/tmp/.yorel/msgbus-lock");
}
