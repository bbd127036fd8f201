// The plug-in's firmware and device-memory files, read and refused, and
// their programming into the simulated bar from a test installation's
// folder: the version checks, an upgrade block by block that the bar takes
// by its CRCs, a memory image written and read back, and damaged files that
// send nothing.
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BarTestSupport.h"
#include "YBSBarFiles.h"
#include "YBSCrc32.h"

using namespace ybstest;

namespace
{
// A firmware text: the header's digits (none: no header), then the
// records (address, bytes), lines ended by `end`.
std::string Firmware(const std::string& header, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records,
                     const std::string& end = "\r\n")
{
    std::ostringstream text;
    text << std::uppercase << std::hex;
    if (!header.empty())
        text << "{" << header << "}" << end;
    for (const auto& record : records)
    {
        text << record.second.size() << end << record.first << end;
        for (uint8_t byte : record.second)
            text << unsigned(byte) << end;
    }
    return text.str();
}

std::vector<uint8_t> Bytes(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(seed + i * 13);
    return bytes;
}

TEST(BarFiles, FirmwareIsPackedIntoBlocksOfItsPages)
{
    const std::vector<uint8_t> data = Bytes(4097, 1);
    // The second record's address is not used: its bytes follow the first's.
    const std::string text =
        Firmware("0305", {{0x8000, {data.begin(), data.begin() + 4000}}, {0x1234, {data.begin() + 4000, data.end()}}});
    YBSBarFirmware firmware;
    std::string error;
    ASSERT_TRUE(YBSParseBarFirmware(text.data(), text.size(), &firmware, &error)) << error;
    EXPECT_EQ(firmware.header, (std::vector<uint8_t>{3, 5}));
    ASSERT_EQ(firmware.blocks.size(), 2u);
    EXPECT_EQ(firmware.blocks[0].address, 0x8000u);
    EXPECT_EQ(firmware.blocks[0].Page(), 8u);
    EXPECT_EQ(firmware.blocks[0].data, std::vector<uint8_t>(data.begin(), data.begin() + 4096));
    EXPECT_EQ(firmware.blocks[1].address, 0x9000u);
    std::vector<uint8_t> last(4096, 0xFF);
    last[0] = data[4096];
    EXPECT_EQ(firmware.blocks[1].data, last);

    // Line feeds alone and no header read as well.
    const std::string plain = Firmware("", {{0, {1, 2, 3}}}, "\n");
    ASSERT_TRUE(YBSParseBarFirmware(plain.data(), plain.size(), &firmware, &error)) << error;
    EXPECT_TRUE(firmware.header.empty());
    ASSERT_EQ(firmware.blocks.size(), 1u);
    EXPECT_EQ(firmware.blocks[0].data[2], 3);
}

TEST(BarFiles, DamagedFirmwareIsRefusedWhole)
{
    const std::string good = Firmware("0305", {{0x8000, {1, 2, 3}}});
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"an empty line", "{0305}\r\n3\r\n8000\r\n01\r\n\r\n03\r\n"},
        {"a bad digit", "{0305}\r\n3\r\n8000\r\n01\r\n0G\r\n03\r\n"},
        {"a data value above FF", "{0305}\r\n3\r\n8000\r\n01\r\n102\r\n03\r\n"},
        {"a record cut short", good.substr(0, good.size() - 4)},
        {"a record without its address", "{0305}\r\n3\r\n"},
        {"a header of an odd digit count", "{030}\r\n1\r\n0\r\n01\r\n"},
        {"a header without a version", "{03}\r\n1\r\n0\r\n01\r\n"},
        {"a header that does not close", "{0305\r\n1\r\n0\r\n01\r\n"},
        {"a count beyond the flash", "100001\r\n0\r\n"},
        {"an address of more than 32 bits", "1\r\n100000000\r\n01\r\n"},
        {"pages beyond the last", Firmware("", {{0xFFFFF000, Bytes(4097, 0)}})},
        {"spaces around a value", "1\r\n0\r\n 01\r\n"},
    };
    for (const Case& test : cases)
    {
        YBSBarFirmware firmware;
        std::string error;
        EXPECT_FALSE(YBSParseBarFirmware(test.text.data(), test.text.size(), &firmware, &error)) << test.what;
        EXPECT_FALSE(error.empty()) << test.what;
        EXPECT_TRUE(firmware.blocks.empty()) << test.what;
    }
}

TEST(BarFiles, MemoryImagesAreReadByteByByteAndRefusedWhole)
{
    std::vector<uint8_t> image;
    std::string error;
    const std::string text = "0x01\r\n0xa0  \r\n0X7F\n0x00\r\n0x01\r\n0xFE\r\n0x08";
    ASSERT_TRUE(YBSParseBarMemoryImage(text.data(), text.size(), &image, &error)) << error;
    EXPECT_EQ(image, (std::vector<uint8_t>{0x01, 0xA0, 0x7F, 0x00, 0x01, 0xFE, 0x08}));
    // The version is at the sixth- and fifth-last bytes.
    EXPECT_EQ(YBSBarImageVersion(image), 0xA07Fu);
    EXPECT_EQ(YBSBarImageVersion({1, 2, 3, 4, 5}), 0u);
    EXPECT_EQ(YBSBarImageName(0xFFFFFF), L"0x00FFFFFF.dat");

    std::string tooMany;
    for (size_t i = 0; i <= YBS_BAR_DEVICE_MEMORY_SIZE; ++i)
        tooMany += "0x00\n";
    const std::pair<const char*, std::string> cases[] = {
        {"an empty line", "0x01\r\n\r\n0x02\r\n"},  {"a bad digit", "0x01\r\n0x3G\r\n"},
        {"more than one byte", "0x123\r\n"},        {"no prefix", "0x01\r\n12\r\n"},
        {"a short last line", "0x01\r\n0x1"},       {"more than the memory holds", tooMany},
        {"words after the byte", "0x01 first\r\n"},
    };
    for (const auto& test : cases)
    {
        EXPECT_FALSE(YBSParseBarMemoryImage(test.second.data(), test.second.size(), &image, &error)) << test.first;
        EXPECT_FALSE(error.empty()) << test.first;
    }
}

// A bar on the far end of a socketpair, with the plug-in's folder of the
// test installation holding the files a test writes.
class BarProgramming : public KitTest
{
protected:
    void PrepareInstallation() override
    {
        const std::string system = m_installation->Dir() + "/system";
        ::unlink(system.c_str());
        m_folder = system + "/dev_barprotocol/";
        ::mkdir(system.c_str(), 0755);
        ::mkdir(m_folder.c_str(), 0755);
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder + name, std::ios::binary) << text;
    }
    // The bar set up and read; the host's packets after the handshake are
    // counted from then on.
    BarLink& Connect(const SimBarConfig& config)
    {
        m_link = std::make_unique<BarLink>(config);
        EXPECT_TRUE(m_link->Setup());
        EXPECT_TRUE(m_link->Bar().WaitForCommand(0x31));
        m_link->StartReading();
        m_from = m_link->Bar().Received().size();
        return *m_link;
    }
    // What the host sent since Connect, a block of raw data as "data N".
    std::vector<std::string> Sent()
    {
        std::vector<std::string> lines;
        const auto received = m_link->Bar().Received();
        for (size_t i = m_from; i < received.size(); ++i)
            lines.push_back(received[i].size() > 17 ? "data " + std::to_string(received[i].size())
                                                    : SimBar::Hex(received[i]));
        return lines;
    }
    size_t Errors()
    {
        size_t errors = 0;
        for (const std::wstring& record : m_log.Records())
            errors += record.rfind(L"2 ", 0) == 0 ? 1 : 0;
        return errors;
    }

    std::string m_folder;
    std::unique_ptr<BarLink> m_link;
    size_t m_from = 0;
};

std::string Hex(std::initializer_list<uint8_t> body)
{
    const YBSBarPacket packet = YBSBarMakePacket(body);
    return SimBar::Hex(std::vector<uint8_t>(packet.bytes, packet.bytes + packet.length));
}

TEST_F(BarProgramming, AnUpgradeSendsEachBlockWithItsCrcAndTheBarTakesThem)
{
    const std::vector<uint8_t> data = Bytes(4097, 7);
    Write("firmware.dat", Firmware("0305", {{0x8000, data}}));
    SimBarConfig config;
    config.dspMajor = 3;
    config.dspMinor = 4;
    BarLink& link = Connect(config);
    YBSBarProtocolImpl* bar = link.Protocol();
    EXPECT_TRUE(bar->IsFirmwareNewer()) << "3.4 is older than 3.5";
    ASSERT_TRUE(bar->UpgradeFirmware());
    ASSERT_TRUE(link.Bar().WaitForCommand(0x31, 2));

    YBSBarFirmware firmware;
    std::string text = Firmware("0305", {{0x8000, data}}), error;
    ASSERT_TRUE(YBSParseBarFirmware(text.data(), text.size(), &firmware, &error));
    std::vector<std::string> expected = {"41 55 14", Hex({0x91, 0x02}), Hex({0xA1, 0x55})};
    for (const YBSBarFirmwareBlock& block : firmware.blocks)
    {
        const uint32_t crc = YBSCrc32(block.data.data(), block.data.size());
        expected.push_back(
            Hex({0x16, 0x10, 0x00, uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)}));
        expected.push_back("data 4096");
        expected.push_back(Hex({0x12, 0x00, uint8_t(block.Page())}));
    }
    for (const std::string& closing : {Hex({0xB1, 0x55}), Hex({0x91, 0x01}), std::string("31 55 64")})
        expected.push_back(closing);
    EXPECT_EQ(Sent(), expected);
    const SimBarProgramming programmed = link.Bar().Programming();
    EXPECT_EQ(programmed.refusedBlocks, 0);
    ASSERT_EQ(programmed.flash.size(), 2u);
    EXPECT_EQ(programmed.flash.at(8), firmware.blocks[0].data);
    EXPECT_EQ(programmed.flash.at(9), firmware.blocks[1].data);
}

TEST_F(BarProgramming, TheFirmwareVersionDecidesWhetherAnUpgradeIsDue)
{
    Write("firmware.dat", Firmware("0305", {{0x8000, {1, 2}}}));
    SimBarConfig config;
    config.dspMajor = 3;
    config.dspMinor = 5;
    BarLink& link = Connect(config);
    EXPECT_FALSE(link.Protocol()->IsFirmwareNewer()) << "3.5 is not older than 3.5";
    EXPECT_TRUE(link.Protocol()->UpgradeFirmwareIfNewer());
    EXPECT_TRUE(Sent().empty()) << "nothing to do is done without a word to the bar";
}

TEST_F(BarProgramming, TheMemoryImageOfABlankBarIsWrittenAndReadBack)
{
    std::ifstream in(YBS_BAR_FIXTURES "/bar_files_fuzzer/0x00FFFFFF.dat", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Write("0x00FFFFFF.dat", text);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(YBSParseBarMemoryImage(text.data(), text.size(), &image, &error)) << error;
    ASSERT_EQ(image.size(), 100u);

    SimBarConfig config;
    config.productId = 0xFFFFFF;
    config.scratchpad = 0x0107;
    BarLink& link = Connect(config);
    YBSBarProtocolImpl* bar = link.Protocol();
    EXPECT_TRUE(bar->IsDeviceFileNewer()) << "1.07 is older than the image's 1.08";
    // The bar's own product id names the image; its own device id goes in.
    ASSERT_TRUE(bar->WriteDeviceMemory(YBS_PRODUCT_UNKNOWN, 0));
    ASSERT_TRUE(link.Bar().WaitForCommand(0x31, 2));

    image[0] = 0x11, image[1] = 0x22, image[2] = 0x33, image[3] = 0x44;
    const uint32_t crc = YBSCrc32(image.data(), 96);
    for (int i = 0; i < 4; ++i)
        image[size_t(96 + i)] = uint8_t(crc >> (24 - 8 * i));
    EXPECT_EQ(link.Bar().Memory(0, 100), image);
    EXPECT_EQ(link.Bar().Programming().memoryChecks, std::vector<bool>{true});
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 3u + 2 * 13 + 3);
    EXPECT_EQ(sent[3], Hex({0x1B, 0, 0, 8, 0x11, 0x22, 0x33, 0x44, image[4], image[5], image[6], image[7]}));
    EXPECT_EQ(sent[4], Hex({0x13, 0, 0, 8}));
    EXPECT_EQ(sent[27], Hex({0x1B, 0, 96, 4, image[96], image[97], image[98], image[99], 0, 0, 0, 0}));
    EXPECT_EQ(sent[28], Hex({0x13, 0, 96, 4}));
    EXPECT_EQ(sent.back(), "31 55 64");
}

TEST_F(BarProgramming, NothingIsSentForAMissingProductOrADamagedFile)
{
    Write("0x00000002.dat", "0x01\r\n0x3G\r\n0x03\r\n0x04\r\n0x05\r\n0x06\r\n0x07\r\n0x08\r\n");
    Write("firmware.dat", "{0305}\r\n2\r\n8000\r\n01\r\n\r\n");
    SimBarConfig config;
    config.productId = 2;
    BarLink& link = Connect(config);
    YBSBarProtocolImpl* bar = link.Protocol();
    const size_t errors = Errors();
    EXPECT_FALSE(bar->IsDeviceFileNewer());
    EXPECT_FALSE(bar->WriteDeviceMemory(YBS_PRODUCT_UNKNOWN, 0));
    EXPECT_FALSE(bar->IsFirmwareNewer());
    EXPECT_FALSE(bar->UpgradeFirmware());
    EXPECT_TRUE(bar->UpgradeFirmwareIfNewer());
    EXPECT_FALSE(bar->WriteDeviceMemory(3, 0)) << "no image of product 3";
    EXPECT_TRUE(Sent().empty());
    EXPECT_GE(Errors(), errors + 2) << "each damaged file is told";

    // A bar whose kept product id is 0 has no image to look for.
    config.productId = 0;
    BarLink& blank = Connect(config);
    EXPECT_FALSE(blank.Protocol()->WriteDeviceMemory(YBS_PRODUCT_UNKNOWN, 0));
    EXPECT_FALSE(blank.Protocol()->IsDeviceFileNewer());
    EXPECT_TRUE(Sent().empty());
}
} // namespace
