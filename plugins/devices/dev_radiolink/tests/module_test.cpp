// The plug-in's module: loaded by the core's loader from a temporary
// installation beside a fake device source, and in this process without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YBSRecordingSource.h"
#include "PluginHostRun.h"
#include "RadiolinkTestSupport.h"
#include "YBSHubProtocolModule.h"

namespace
{
using yoreltest::Facts;

TEST(RadiolinkLoaderTest, TheModuleHandsItsFactoryToTheDeviceSourceAndTakesItBack)
{
    std::string output;
    const std::vector<std::string> lines = yoreltest::RunPluginHost(YBS_LOADER_HOST, {"dev_radiolink.so"}, {}, &output);
    EXPECT_EQ(std::vector<std::string>{"Hardware Hub Protocol 1.0"}, Facts(lines, "kept")) << output;
    // The host prints the version with %X, so 0x10000 arrives as "10000". Comparing with a
    // one-element list also fails if the source holds a second factory.
    EXPECT_EQ(std::vector<std::string>{"10000"}, Facts(lines, "factory")) << output;
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(lines, "protocol")) << output;
    // Counted after the modules were unloaded. The "factory" fact above shows the source did hold
    // one, so 0 here means it was taken back.
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(lines, "held")) << output;
}

TEST(RadiolinkLoaderTest, WithoutADeviceSourceTheModuleIsNotKept)
{
    std::string output;
    const std::vector<std::string> lines =
        yoreltest::RunPluginHost(YBS_LOADER_HOST, {"dev_radiolink.so"}, {"none"}, &output);
    // The host creates its source even with "none" and merely leaves it unregistered, so it still
    // prints a held count while no kept line appears.
    EXPECT_TRUE(Facts(lines, "kept").empty()) << output;
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(lines, "held")) << output;
}

class RadiolinkModuleTest : public ybstest::KitTest
{
};

TEST_F(RadiolinkModuleTest, InitialiseFailsWithoutADeviceSourceAndHoldsNothing)
{
    YBSHubProtocolModule* module = new YBSHubProtocolModule(m_core->Root());
    EXPECT_FALSE(module->Initialize());
    YDKPtr<YOSInterface> factory;
    // A failed Initialize must not leave the factory registered in the root, where a lookup would
    // still find it.
    EXPECT_FALSE(m_core->Root()->GetInterface(IID_YBSHubProtocolFactory, factory.Receive()));
    module->Release();

    // With one, the factory goes to it and comes back at shutdown.
    YDKPtr<ybstest::RecordingSource> source;
    source.Attach(new ybstest::RecordingSource());
    ASSERT_TRUE(m_core->Root()->RegisterInterface(IID_YBSDeviceSource, source));
    module = new YBSHubProtocolModule(m_core->Root());
    EXPECT_TRUE(module->Initialize());
    ASSERT_EQ(1u, source->Factories().size());
    EXPECT_EQ(0x10000u, source->Factories()[0]->GetVersion());
    module->Shutdown();
    // Checked before Release, so it is Shutdown that has to withdraw the factory, not the module's
    // destruction.
    EXPECT_TRUE(source->Factories().empty());
    module->Release();
    m_core->Root()->UnregisterInterface(IID_YBSDeviceSource);
}
} // namespace
