// The modules end to end: a small host program, yorelsys.so, net_netinfo.so
// and net_beacon.so are copied into a temporary installation tree; the host
// asks the core's loader for the advertiser, which brings in the network
// services it requires.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YorelTestSupport.h"

namespace
{
namespace fs = std::filesystem;

std::vector<std::string> Facts(const std::vector<std::string>& lines, const std::string& word)
{
    std::vector<std::string> facts;
    for (const std::string& line : lines)
        if (line.rfind(word + " ", 0) == 0)
            facts.push_back(line.substr(word.size() + 1));
    return facts;
}

TEST(BeaconLoaderTest, TheAdvertiserComesWithTheNetworkServicesAndStartsOnItsFirstUse)
{
    const fs::path tree = fs::path(std::getenv("HOME")) / "tree";
    fs::create_directories(tree / "system");
    fs::copy_file(YNS_LOADER_HOST, tree / "beacon_loader_host");
    fs::copy_file(yoreltest::StageDir() + "/yorelsys.so", tree / "yorelsys.so");
    for (const char* plugin : {"net_netinfo.so", "net_beacon.so"})
        fs::copy_file(yoreltest::StageDir() + "/system/" + plugin, tree / "system" / plugin);

    const std::string host = (tree / "beacon_loader_host").string();
    std::string output;
    EXPECT_EQ(0, YDKRunProcess(host.c_str(), {host}, YDK_PROCESS_CAPTURE_OUTPUT, &output)) << output;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    EXPECT_EQ((std::vector<std::string>{"Network Services", "Service Advertiser"}), Facts(lines, "kept")) << output;
    EXPECT_EQ((std::vector<std::string>{"Network Services 0", "Service Advertiser 1"}), Facts(lines, "requires"))
        << output;
    EXPECT_EQ(std::vector<std::string>{"1 1 1"}, Facts(lines, "registered")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "idle")) << output;
    // The port test counts only where port 46145 was free to begin with.
    const std::vector<std::string> started = Facts(lines, "started");
    ASSERT_EQ(1u, started.size()) << output;
    EXPECT_EQ('1', started[0][0]) << output;
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(lines, "service")) << output;
    EXPECT_EQ(std::vector<std::string>{"192.168.0.1"}, Facts(lines, "format")) << output;
}
} // namespace
