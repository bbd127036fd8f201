// The plug-in end to end: a small host program, yorelsys.so, gui_media.so
// and net_webclient.so in a temporary installation tree with the plug-in's
// archive; the core's loader brings the network plug-in in with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PluginHostRun.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::Facts;

TEST(MediaLoaderTest, TheCoreLoadsTheModuleWithTheNetworkPluginAndTheFacilityBinds)
{
    namespace fs = std::filesystem;
    const fs::path resources = fs::path(std::getenv("HOME")) / "tree" / "resources";
    fs::create_directories(resources);
    fs::copy_file(yoreltest::StageDir() + "/resources/gui_media.yrf", resources / "gui_media.yrf");
    std::string output;
    const std::vector<std::string> lines =
        yoreltest::RunPluginHost(MEDIA_TEST_HOST, {"gui_media.so", "net_webclient.so"}, {}, &output);
    EXPECT_EQ(Facts(lines, "kept"), (std::vector<std::string>{"Network IO", "Multimedia"})) << output;
    EXPECT_EQ(Facts(lines, "service"),
              (std::vector<std::string>{"YMSMultimediaSystem 1", "YMSMultimediaFactory 1", "YMSMultimediaManager 1",
                                        "YMSAudioManager 1"}))
        << output;
    EXPECT_EQ(Facts(lines, "facility"), std::vector<std::string>{"1 1"}) << output;
    EXPECT_EQ(Facts(lines, "types"), std::vector<std::string>{"aac,aif,aiff,au,caf,m4a,mp2,mp3,mpa,snd,wav,wma"})
        << output;
}

// Without the network plug-in the module's requirement is missing: the core
// does not initialise it.
TEST(MediaLoaderTest, WithoutTheNetworkPluginTheModuleStaysOut)
{
    std::string output;
    const std::vector<std::string> lines = yoreltest::RunPluginHost(MEDIA_TEST_HOST, {"gui_media.so"}, {}, &output);
    EXPECT_TRUE(Facts(lines, "kept").empty()) << output;
    EXPECT_EQ(Facts(lines, "facility"), std::vector<std::string>{"0 0"}) << output;
}
} // namespace
