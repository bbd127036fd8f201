// The plug-in through the core's loader, in a bus-host program of its own run
// from a temporary installation with the plug-ins it requires: the module is
// kept once, a second copy of it is refused, its monitor thread runs while
// the services do and is gone once they stop.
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

TEST(BeamerLoaderTest, TheModuleLoadsWithWhatItRequiresOnceAndLeavesNoThread)
{
    namespace fs = std::filesystem;
    const fs::path tree = fs::path(std::getenv("HOME")) / "tree";
    fs::create_directories(tree / "resources");
    for (const char* archive : {"aps_beamer.yrf", "aps_touchmode.yrf", "dev_capture.yrf", "dev_relayunitdevice.yrf"})
        fs::copy_file(yoreltest::StageDir() + "/resources/" + archive, tree / "resources" / archive);
    fs::create_directories(tree / "system");
    fs::copy_file(yoreltest::StageDir() + "/system/aps_beamer.so", tree / "system" / "aps_beamer_again.so");
    std::string output;
    const Lines lines = yoreltest::RunPluginHost(
        YIP_LOADER_HOST,
        {"aps_beamer.so", "aps_touchmode.so", "dev_capture.so", "dev_relayunit.so", "gui_render.so", "windowsystem.so"},
        {}, &output);
    const Lines loaded = Facts(lines, "loaded");
    EXPECT_EQ(2, std::count(loaded.begin(), loaded.end(), "Interactive Projector Service")) << output;
    EXPECT_EQ(Lines{"Interactive Projector Service"}, Facts(lines, "refused")) << output;
    const Lines kept = Facts(lines, "kept");
    EXPECT_EQ(1, std::count(kept.begin(), kept.end(), "Interactive Projector Service")) << output;
    for (const char* required : {"Interactive System", "Capture Device System"})
        EXPECT_EQ(1, std::count(kept.begin(), kept.end(), required)) << required << "\n" << output;
    EXPECT_EQ(Lines{"1"}, Facts(lines, "manager")) << output;
    EXPECT_EQ(Lines{"1"}, Facts(lines, "running")) << output;
    EXPECT_EQ(Lines{"0"}, Facts(lines, "after-stop")) << output;
    EXPECT_EQ(Lines{"2 The module Interactive Projector Service has already been initialized - abort"},
              Facts(lines, "log"))
        << output;
}
} // namespace
