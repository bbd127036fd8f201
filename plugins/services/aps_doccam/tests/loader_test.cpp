// The plug-in through the core's loader, in a bus-host program of its own run
// from a temporary installation: the module is kept once, a second copy of it
// is refused, its manager's thread runs while the services do and is gone
// once they stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginHostRun.h"

namespace
{
using yoreltest::Facts;
using Lines = std::vector<std::string>;

TEST(DoccamLoaderTest, TheModuleLoadsOnceAndItsThreadEndsWithTheServices)
{
    namespace fs = std::filesystem;
    const fs::path tree = fs::path(std::getenv("HOME")) / "tree";
    fs::create_directories(tree / "resources");
    fs::copy_file(yoreltest::StageDir() + "/resources/aps_doccam.yrf", tree / "resources" / "aps_doccam.yrf");
    fs::create_directories(tree / "system");
    fs::copy_file(yoreltest::StageDir() + "/system/aps_doccam.so", tree / "system" / "aps_doccam_again.so");
    std::string output;
    const Lines lines = yoreltest::RunPluginHost(DOCCAM_LOADER_HOST, {"aps_doccam.so"}, {}, &output);
    const Lines loaded = Facts(lines, "loaded");
    EXPECT_EQ(2, std::count(loaded.begin(), loaded.end(), "View Application Service")) << output;
    EXPECT_EQ(Lines{"View Application Service"}, Facts(lines, "refused")) << output;
    const Lines kept = Facts(lines, "kept");
    EXPECT_EQ(1, std::count(kept.begin(), kept.end(), "View Application Service")) << output;
    EXPECT_EQ(Lines{"1"}, Facts(lines, "manager")) << output;
    EXPECT_EQ(Lines{"1"}, Facts(lines, "running")) << output;
    EXPECT_EQ(Lines{"0"}, Facts(lines, "after-stop")) << output;
    EXPECT_EQ(Lines{"2 The module View Application Service has already been initialized - abort"},
              Facts(lines, "log"))
        << output;
}
} // namespace
