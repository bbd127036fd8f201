// A peer whose program leaves programs of its own holding its output ends
// without waiting for them, and keeps what its program printed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "ProcessPeer.h"

TEST(ProcessPeers, OneWhoseProgramLeftAProgramHoldingItsOutputEndsAndKeepsItsLines)
{
    yoreltest::AdoptedPrograms adopted;
    auto peer = std::make_unique<yoreltest::ProcessPeer>(
        "/bin/sh", std::vector<std::string>{"-c", "sleep 600 & echo \"left $!\"; echo ready; exec cat"});
    const std::string left = peer->WaitLine("left ");
    ASSERT_FALSE(left.empty());
    ASSERT_EQ(peer->WaitLine("ready"), "ready");
    peer->Command("echo");
    ASSERT_EQ(peer->WaitLine("echo"), "echo");
    const std::vector<std::string> lines = peer->Lines();

    // The program is killed and `sleep` still holds its output.
    auto ended = std::async(std::launch::async, [&] { peer.reset(); });
    const bool endedInTime = ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(endedInTime);
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGKILL); }));
    ended.wait();
    EXPECT_EQ(lines, (std::vector<std::string>{left, "ready", "echo"}));
}
