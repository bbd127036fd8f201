// A recorded session of three pens (binding, connecting, data, one upgraded
// over the radio) replayed from its byte fixture gives the golden record
// stream, and the printing program gives the same stream from a live
// virtual hub.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "HubSession.h"
#include "RadiolinkTestSupport.h"

namespace
{
std::string DataPath(const std::string& name)
{
    return yoreltest::SourceDir() + "/plugins/devices/dev_radiolink/tests/data/" + name;
}

std::vector<std::string> GoldenLines(const std::string& name)
{
    std::vector<std::string> lines;
    std::ifstream in(DataPath(name));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// The program's standard output as lines, and its exit status.
std::vector<std::string> RunPrinter(const std::string& arguments, int* status)
{
    std::vector<std::string> lines;
    FILE* pipe = ::popen((std::string(YBS_SESSION_PRINTER) + " " + arguments).c_str(), "r");
    if (pipe == nullptr)
    {
        *status = -1;
        return lines;
    }
    std::string text;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;)
        text.append(chunk, got);
    const int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class HubSessionTest : public ybstest::KitTest
{
protected:
    void PrepareInstallation() override
    {
        const std::string system = m_installation->Dir() + "/system";
        ::unlink(system.c_str());
        for (const std::string& dir : {system, system + "/dev_radiolink"})
            ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755)) << dir;
        std::ofstream(system + "/dev_radiolink/" + ybstest::FirmwareFileName()) << ybstest::FirmwareText();
    }
};

TEST_F(HubSessionTest, RecordedThreePenSessionReplaysToTheGoldenStream)
{
    std::vector<ybstest::SessionEntry> fixture;
    ASSERT_TRUE(ybstest::HubSimulator::LoadSession(DataPath("hub_three_pens.bin"), &fixture));
    const ybstest::HubSessionResult result = ybstest::ReplaySession(fixture);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.mismatches.empty()) << result.mismatches.front();

    // The protocol wrote exactly the recorded frames, sequence numbers aside.
    std::vector<ybstest::Frame> recorded, written;
    for (const ybstest::SessionEntry& entry : fixture)
        if (entry.fromHost)
            recorded.push_back(entry.frame);
    for (const ybstest::SessionEntry& entry : result.session)
        if (entry.fromHost)
            written.push_back(entry.frame);
    ASSERT_EQ(recorded.size(), written.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        EXPECT_TRUE(ybstest::SameFrame(recorded[i], written[i])) << i << ": " << ybstest::FrameText(written[i]);

    EXPECT_EQ(GoldenLines("hub_three_pens.txt"), result.lines);
}

TEST(HubSessionPrinterTest, PrintsTheGoldenStreamForThreePensAndScalesWithTheCount)
{
    int status = -1;
    EXPECT_EQ(GoldenLines("hub_three_pens.txt"), RunPrinter("3", &status));
    EXPECT_EQ(0, status);

    // Five pens: the first asks to bind, four connect and send, the last is upgraded.
    const std::vector<std::string> lines = RunPrinter("5", &status);
    EXPECT_EQ(0, status);
    std::map<std::string, int> kinds;
    for (const std::string& line : lines)
        ++kinds[line.substr(0, line.find(' '))];
    EXPECT_EQ(1, kinds["SETUP"]);
    EXPECT_EQ(1, kinds["BIND_REQUEST"]);
    EXPECT_EQ(4, kinds["DEVICE_CONNECTED"]);
    EXPECT_EQ(4, kinds["DATA"]);
    EXPECT_EQ(1, kinds["UPGRADE_FINISHED"]);
    EXPECT_EQ(1, kinds["IO_LOST"]);

    RunPrinter("0", &status);
    EXPECT_EQ(2, status);
}
} // namespace
