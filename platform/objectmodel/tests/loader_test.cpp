// The plug-in end to end: a host program, yorelsys.so, the plug-in, the
// facility double (for the graphics facility it asks for) and a client
// module that requires the object model's three services are copied into
// a temporary installation tree; the host asks the core's loader for the
// client, which brings in the object model first. The refusing double of
// the model serves the same client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginHostRun.h"

namespace
{
using yoreltest::Facts;

std::vector<std::string> RunWith(const std::vector<std::string>& testPlugins, const std::vector<std::string>& staged,
                                 std::string* output)
{
    namespace fs = std::filesystem;
    const fs::path system = fs::path(std::getenv("HOME")) / "tree" / "system";
    fs::create_directories(system);
    for (const std::string& plugin : testPlugins)
        fs::copy_file(fs::path(YOM_TEST_PLUGIN_DIR) / plugin, system / plugin);
    return yoreltest::RunPluginHost(YOM_LOADER_HOST, staged, {}, output);
}

TEST(ObjectModelLoaderTest, AClientOfTheModelLoadsAfterThePlugInAndUsesItsServices)
{
    std::string output;
    const std::vector<std::string> lines =
        RunWith({"facility_double.so", "model_client.so"}, {"objectmodel.so"}, &output);
    EXPECT_EQ((std::vector<std::string>{"Facility Double", "Object Model", "Model Client"}), Facts(lines, "kept"))
        << output;
    EXPECT_EQ(std::vector<std::string>{"1 1 1 1"}, Facts(lines, "registered")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "same")) << output;
    EXPECT_EQ(std::vector<std::string>{"1 1"}, Facts(lines, "document")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "recognizers")) << output;
    EXPECT_EQ(std::vector<std::string>{"Lesson 3 3072 3072"}, Facts(lines, "ink")) << output;
}

TEST(ObjectModelLoaderTest, TheRefusingDoubleServesTheSameClient)
{
    std::string output;
    const std::vector<std::string> lines = RunWith({"objectmodel_double.so", "model_client.so"}, {}, &output);
    EXPECT_EQ((std::vector<std::string>{"Object Model Double", "Model Client"}), Facts(lines, "kept")) << output;
    EXPECT_EQ(std::vector<std::string>{"1 1 1 1"}, Facts(lines, "registered")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "same")) << output;
    EXPECT_EQ(std::vector<std::string>{"none"}, Facts(lines, "document")) << output;
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(lines, "recognizers")) << output;
}
} // namespace
