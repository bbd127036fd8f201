// A program on the shared start-up code among the running programs: the
// start-up test program runs as "bus:startupprobe" on this test's X server,
// beside an app_peer that hosts the bus as "bus:system".
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "FileTestHelpers.h"
#include "ProcessPeer.h"
#include "StartupProbe.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
namespace fs = std::filesystem;

bool Lists(yoreltest::ProcessPeer& peer, const std::string& instance)
{
    return yoreltest::WaitFor([&] {
        const size_t from = peer.LineCount();
        peer.Command("list");
        if (peer.WaitLine("listed", from).empty())
            return false;
        for (const std::string& line : peer.Lines(from))
            if (line == "instance " + instance)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return false;
    });
}
} // namespace

TEST(ApplicationPrograms, ARunningProgramIsListedAndTakesCommandLinesFromOthers)
{
    // The program's own installation tree, with the two application archives.
    const std::string tree = std::string(std::getenv("HOME")) + "/tree";
    startupprobe::MakeTree(yoreltest::StageDir(), YSP_PROBE, tree, true);
    const std::string probe = tree + "/" + fs::path(YSP_PROBE).filename().string();
    fs::create_directories(tree + "/apps");
    yoreltest::WriteZip(tree + "/apps/probe.ymf",
                        {{L"manifest.xml", "<APPLICATION SYSNAME=\"bus:startupprobe\" NAME=\"Probe\" "
                                           "TARGET=\"%SYSTEM_OS%::ystartup_probe\"/>"}});
    yoreltest::WriteFile(tree + "/apps/peer_system.ymf",
                         yoreltest::ReadFile(std::string(TEST_APPS_DIR) + "/peer_system.ymf"));
    fs::create_symlink(APP_PEER, tree + "/app_peer");
    ::setenv("YOREL_APPLICATION_DIR", tree.c_str(), 1);

    yoreltest::ProcessPeer host(APP_PEER, {"host", "bus:system"});
    ASSERT_FALSE(host.WaitLine("ready").empty());
    startupprobe::Process program(probe, {}, {});
    ASSERT_TRUE(program.WaitForLine([](const std::string& line) { return line.rfind("start", 0) == 0; }))
        << program.Errors();
    const std::string self = "bus:startupprobe " + std::to_string(program.Pid());
    EXPECT_TRUE(Lists(host, self + " 0")) << "the core made the program's self instance";

    // A command line from another program reaches the program's callback.
    EXPECT_EQ(host.Ask("send " + std::to_string(program.Pid()) + " <PING>", "sent"), 1);
    EXPECT_TRUE(program.WaitForLine("commandline\tc:<PING>"));

    const size_t from = host.LineCount();
    program.Signal(SIGUSR1);
    int status = 0;
    EXPECT_TRUE(program.WaitForExit(&status));
    EXPECT_FALSE(host.WaitLine("ended " + self, from).empty());
    EXPECT_EQ(host.Quit(), 0);
    ::unsetenv("YOREL_APPLICATION_DIR");
}
