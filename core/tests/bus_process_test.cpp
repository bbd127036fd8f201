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

#include "ProcessPeer.h"
#include "YOSMessageBus.h"
#include "YorelTestSupport.h"

namespace
{
std::string LockPath()
{
    return std::string(std::getenv("HOME")) + "/.yorel/msgbus-lock";
}

// One bus_peer process with its standard input and output.
class Peer : public yoreltest::ProcessPeer
{
public:
    explicit Peer(const char* kind, bool withHome = true) : ProcessPeer(BUS_PEER, {kind}, withHome) {}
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
    // The new host's application manager takes an id for its message
    // object while the client may already connect: between them they have
    // the first two.
    const int newId = two.Ask("id", "id");
    EXPECT_GE(newId, 0);
    EXPECT_LE(newId, 1) << "the only client of a new run";
    const int sharedAgain = two.Ask("acquire Shared 0", "acquired");
    EXPECT_EQ(again.Ask("acquire Shared 0", "acquired"), sharedAgain);
    EXPECT_LE(sharedAgain, 3) << "the new host counts from 0 again and knows no old names";
    EXPECT_EQ(two.Quit(), 0);
    EXPECT_EQ(again.Quit(), 0);
    EXPECT_FALSE(Exists(path));
}

TEST(BusProcesses, WithoutHomeThePortFileLiesUnderTmp)
{
    Peer peer("--lock-path", false);
    EXPECT_EQ(peer.WaitLine("/"), "/tmp/.yorel/msgbus-lock");
}
