// The content plug-ins end to end: a host program, yorelsys.so, both
// plug-ins and the test doubles of the graphics facility and the object
// model in a temporary installation tree; the host asks the core's loader
// for the knowledge base.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginHostRun.h"

namespace
{
using yoreltest::Facts;

TEST(ContentLoaderTest, TheLocalRepositoryStartsAfterTheContentModel)
{
    namespace fs = std::filesystem;
    const fs::path tree = fs::path(std::getenv("HOME")) / "tree";
    fs::create_directories(tree / "system");
    for (const char* plugin : {"facility_double.so", "objectmodel_double.so"})
        fs::copy_file(fs::path(CONTENT_TEST_PLUGIN_DIR) / plugin, tree / "system" / plugin);
    std::string output;
    const std::vector<std::string> lines =
        yoreltest::RunPluginHost(CONTENT_LOADER_HOST, {"con_catalog.so", "con_localstore.so"}, {}, &output);
    const std::vector<std::string> kept = Facts(lines, "kept");
    const auto at = [&](const std::string& name) { return std::find(kept.begin(), kept.end(), name) - kept.begin(); };
    ASSERT_LT(at("Local Repository"), static_cast<long>(kept.size())) << output;
    EXPECT_LT(at("Content Model"), at("Local Repository")) << output;
    EXPECT_LT(at("Object Model Double"), at("Local Repository")) << output;
    EXPECT_EQ(std::vector<std::string>{"1 1 1"}, Facts(lines, "services")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "factories")) << output;
    const std::string expected = fs::canonical(tree).string() + "/global/yorel/content/contentrepository.db";
    EXPECT_EQ(std::vector<std::string>{expected}, Facts(lines, "first")) << output;
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(lines, "file")) << "made on first use only";
}
} // namespace
