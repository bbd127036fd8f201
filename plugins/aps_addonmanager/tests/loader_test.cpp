// The module end to end: a bus-host program, yorelsys.so, the plug-in,
// the fake system services and the network client are copied into a
// temporary installation tree; the host asks the core's loader for the
// component manager, which brings in what it requires. A second copy of the
// plug-in is refused by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PluginHostRun.h"

namespace
{
using yoreltest::Facts;
namespace fs = std::filesystem;

TEST(AddonManagerLoaderTest, TheModuleComesWithItsServicesAndASecondCopyIsRefused)
{
    const fs::path tree = fs::path(std::getenv("HOME")) / "tree";
    fs::create_directories(tree / "system" / "aps_addonmanager" / "installed");
    std::ofstream(tree / "system" / "aps_addonmanager" / "installed" / "Core.ycd")
        << "<SOFTPKG NAME=\"Core\" VERSION=\"1,0\"><IMPLEMENTATION><OS VALUE=\"Linux\"><OSVERSION VALUE=\"0\"/></OS>"
           "</IMPLEMENTATION></SOFTPKG>";
    fs::copy_file(YCM_FAKE_SERVICES, tree / "system" / "aps_fake_system_services.so");
    fs::copy_file(yoreltest::StageDir() + "/system/aps_addonmanager.so", tree / "system" / "aps_addonmanager_old.so");
    // The module's texts and windows.
    fs::create_directories(tree / "resources");
    fs::copy_file(yoreltest::StageDir() + "/resources/aps_addonmanager.yrf", tree / "resources" / "aps_addonmanager.yrf");

    std::string output;
    const std::vector<std::string> lines =
        yoreltest::RunPluginHost(YCM_LOADER_HOST, {"aps_addonmanager.so", "net_webclient.so"}, {}, &output);

    const std::vector<std::string> loaded = Facts(lines, "loaded");
    EXPECT_EQ(2, std::count(loaded.begin(), loaded.end(), "Component Manager")) << output;
    EXPECT_EQ(std::vector<std::string>{"Component Manager"}, Facts(lines, "refused")) << output;
    const std::vector<std::string> kept = Facts(lines, "kept");
    EXPECT_EQ(1, std::count(kept.begin(), kept.end(), "Component Manager")) << output;
    EXPECT_EQ(1, std::count(kept.begin(), kept.end(), "Fake System Services")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "manager")) << output;
    EXPECT_EQ(std::vector<std::string>{"ycd "}, Facts(lines, "filetypes")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "installed")) << output;
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(lines, "opened")) << output;
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(lines, "interval")) << output;
    // Signatures are opened at the first check, not at every start.
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(lines, "botan")) << output;
    for (const char* folder : {"updates", "installed", "packages"})
        EXPECT_TRUE(fs::is_directory(tree / "system" / "aps_addonmanager" / folder)) << folder;

    EXPECT_EQ(std::vector<std::string>{"2 The module Component Manager has already been initialized - abort"},
              Facts(lines, "log"))
        << output;
}
} // namespace
