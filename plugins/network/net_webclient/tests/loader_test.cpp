// The plug-in end to end: a small host program, yorelsys.so and
// net_webclient.so are copied into a temporary installation tree; the host
// loads the plug-in through the core's loader and uses its factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "WebClientTestSupport.h"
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

TEST(WebClientLoaderTest, TheCoreLoadsTheModuleAndItsFactoryMakesClients)
{
    nettest::TestHttpServer server;
    const fs::path tree = fs::path(std::getenv("HOME")) / "tree";
    fs::create_directories(tree / "system");
    fs::copy_file(YNS_TEST_HOST, tree / "webclient_host");
    fs::copy_file(yoreltest::StageDir() + "/yorelsys.so", tree / "yorelsys.so");
    fs::copy_file(yoreltest::StageDir() + "/system/net_webclient.so", tree / "system" / "net_webclient.so");

    const std::string host = (tree / "webclient_host").string();
    std::string output;
    EXPECT_EQ(0, YDKRunProcess(host.c_str(), {host, server.Url("/plain")}, YDK_PROCESS_CAPTURE_OUTPUT, &output))
        << output;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    EXPECT_EQ(std::vector<std::string>{"Network IO"}, Facts(lines, "kept")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "factory")) << output;
    const std::vector<std::string> expected{"'' 1 1", "'not a url' 1 1", "'HTTP://upper.case/' 1 1",
                                            "'ftps://secure/' 1 1", "'mailto://x' 1 1"};
    EXPECT_EQ(expected, Facts(lines, "client")) << output;
    EXPECT_EQ(std::vector<std::string>{"200 1 hello"}, Facts(lines, "transfer")) << output;
    EXPECT_EQ(1u, server.Requests(1).size());
}
} // namespace
