// The modules end to end: a small host program, yorelsys.so, net_netinfo.so
// and net_beacon.so are copied into a temporary installation tree; the host
// asks the core's loader for the advertiser, which brings in the network
// services it requires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginHostRun.h"

namespace
{
using yoreltest::Facts;

TEST(BeaconLoaderTest, TheAdvertiserComesWithTheNetworkServicesAndStartsOnItsFirstUse)
{
    std::string output;
    const std::vector<std::string> lines =
        yoreltest::RunPluginHost(YNS_LOADER_HOST, {"net_netinfo.so", "net_beacon.so"}, {}, &output);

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
