// The plug-in end to end: a small host program, yorelsys.so and
// net_webclient.so are copied into a temporary installation tree; the host
// loads the plug-in through the core's loader and uses its factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginHostRun.h"
#include "WebClientTestSupport.h"

namespace
{
using yoreltest::Facts;

TEST(WebClientLoaderTest, TheCoreLoadsTheModuleAndItsFactoryMakesClients)
{
    nettest::TestHttpServer server;
    std::string output;
    const std::vector<std::string> lines =
        yoreltest::RunPluginHost(YNS_TEST_HOST, {"net_webclient.so"}, {server.Url("/plain")}, &output);

    EXPECT_EQ(std::vector<std::string>{"Network IO"}, Facts(lines, "kept")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "factory")) << output;
    const std::vector<std::string> expected{"'' 1 1", "'not a url' 1 1", "'HTTP://upper.case/' 1 1",
                                            "'ftps://secure/' 1 1", "'mailto://x' 1 1"};
    EXPECT_EQ(expected, Facts(lines, "client")) << output;
    EXPECT_EQ(std::vector<std::string>{"200 1 hello"}, Facts(lines, "transfer")) << output;
    EXPECT_EQ(1u, server.Requests(1).size());
}
} // namespace
