// The plug-in through the core's loader, in a program of its own run from a
// temporary installation: the module is kept without the optional
// graphics, window system, help and object view, and its services make,
// find, list, name and drop hubs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PluginHostRun.h"

namespace
{
using yoreltest::Facts;
using Lines = std::vector<std::string>;

TEST(RelayunitLoaderTest, TheLoadedModuleModelsHubsAndTheirDevices)
{
    // The module's texts come with it.
    namespace fs = std::filesystem;
    const fs::path resources = fs::path(std::getenv("HOME")) / "tree" / "resources";
    fs::create_directories(resources);
    fs::copy_file(yoreltest::StageDir() + "/resources/dev_relayunitdevice.yrf", resources / "dev_relayunitdevice.yrf");
    std::string output;
    const Lines lines = yoreltest::RunPluginHost(YHD_LOADER_HOST, {"dev_relayunit.so"}, {}, &output);
    EXPECT_EQ(Lines{"Hub Device System"}, Facts(lines, "kept")) << output;
    EXPECT_EQ(Lines{"1 1"}, Facts(lines, "services")) << output;
    EXPECT_EQ(Lines{"1 1"}, Facts(lines, "hub")) << output;
    EXPECT_EQ(Lines{"1"}, Facts(lines, "device")) << output;
    EXPECT_EQ(Lines{"1"}, Facts(lines, "listed")) << output;
    EXPECT_EQ(Lines{"Room 12"}, Facts(lines, "name")) << output;
    EXPECT_EQ(Lines{"0"}, Facts(lines, "listed-after")) << output;
}
} // namespace
