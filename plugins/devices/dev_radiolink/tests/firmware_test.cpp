// Firmware files in a temporary installation: which file is chosen (product
// before class, forced files, versions, the registry's choice and what of
// it is ignored), and how Intel HEX text becomes 64-byte blocks, with every
// damaged file refused whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "RadiolinkTestSupport.h"
#include "YBSFirmware.h"
#include "YDKRegistryKey.h"
#include "YOSSystem.h"

namespace
{
using ybstest::Bytes;
using ybstest::HexText;

// Its files are named 05_0102: the class 05 is bits 16 to 23, the product 0102 the low 16 bits.
constexpr uint32_t kProduct = 0x01050102;

// The blocks are returned even when the text is refused, so that tests can see that none were
// left.
std::vector<YBS_FIRMWARE_BLOCK> Parse(const std::string& text, bool* ok, std::string* error = nullptr)
{
    std::vector<YBS_FIRMWARE_BLOCK> blocks;
    std::string why;
    *ok = YBSParseIntelHex(text.data(), text.size(), &blocks, error != nullptr ? error : &why);
    return blocks;
}

TEST(IntelHexTest, DataBytesBecomeBlocksWithTheLastFilledUp)
{
    bool ok = false;
    // 130 bytes fill two blocks of 64 and leave 129 and 130 for the third, whose other 62 bytes
    // are FF.
    const std::vector<YBS_FIRMWARE_BLOCK> blocks = Parse(HexText(Bytes(130)), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(3u, blocks.size());
    EXPECT_EQ(1, blocks[0][0]);
    EXPECT_EQ(64, blocks[0][63]);
    EXPECT_EQ(65, blocks[1][0]);
    EXPECT_EQ(129, blocks[2][0]);
    EXPECT_EQ(130, blocks[2][1]);
    for (size_t i = 2; i < 64; ++i)
        EXPECT_EQ(0xFF, blocks[2][i]) << i;

    // Addresses are not used: extended-address records, other record sizes
    // and lower-case digits give the same image.
    std::string lower = HexText(Bytes(130), 7, true);
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The lower-case text has 7 bytes a record, and 64 is no multiple of 7, so the tenth record
    // runs across the first block's end and the parser has to split it.
    for (const std::string& text : {HexText(Bytes(130), 32), HexText(Bytes(130), 16, true), lower})
    {
        EXPECT_EQ(blocks, Parse(text, &ok));
        EXPECT_TRUE(ok);
    }
    // Exactly 128 bytes: two blocks, nothing filled up.
    EXPECT_EQ(2u, Parse(HexText(Bytes(128)), &ok).size());
}

TEST(IntelHexTest, DamagedTextIsRefusedWhole)
{
    const std::string good = HexText(Bytes(40));
    struct Case
    {
        const char* what;
        std::string text;
        const char* error;
    };
    // In the first record the colon is at 0, the byte count at 1 and 2, the address at 3 to 6, the
    // type at 7 and 8 and the data from 9. Its 16 bytes end at 40, so the checksum is at 41 and
    // 42, just before the carriage return that find() looks for.
    std::string badChecksum = good;
    badChecksum[good.find('\r') - 1] = badChecksum[good.find('\r') - 1] == '0' ? '1' : '0';
    std::string badDigit = good;
    badDigit[15] = 'G';
    std::string badCount = good;
    badCount[1] = 'x';
    std::string flippedData = good;
    // The first data byte 01 becomes A1. All digits are still hexadecimal and the length is right,
    // so only the checksum can show the change.
    flippedData[9] = flippedData[9] == 'A' ? 'B' : 'A';
    const Case cases[] = {
        {"record checksum", badChecksum, "record checksum wrong"},
        {"data digit", badDigit, "digit not hexadecimal"},
        {"byte count digit", badCount, "byte count not hexadecimal"},
        {"data changed", flippedData, "record checksum wrong"},
        {"ends inside a record", good.substr(0, 20), "record cut short"},
        {"ends after a colon", ":", "record cut short"},
        {"no end record", good.substr(0, good.rfind(':')), "no end-of-file record"},
        {"text between records", "garbage\r\n" + good, "text outside a record"},
        {"no data", HexText({}), "no data"},
        {"empty", "", "no end-of-file record"},
    };
    for (const Case& c : cases)
    {
        // Starts as true so that the parser has to clear it; a value left untouched would fail the
        // check.
        bool ok = true;
        std::string error;
        EXPECT_TRUE(Parse(c.text, &ok, &error).empty()) << c.what;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.what << ": " << error;
    }
    // Whatever follows the end record is not read.
    bool ok = false;
    // The 40 data bytes make one block, with the text after the end record adding neither data nor
    // an error.
    EXPECT_EQ(1u, Parse(good + "anything", &ok).size());
    EXPECT_TRUE(ok);
}

TEST(FirmwareNameTest, OnlyTheWholePatternParses)
{
    YBS_FIRMWARE_NAME fields{};
    ASSERT_TRUE(YBSParseFirmwareName(L"05_0102_01_00018003_DEADBEEF_F.dat", &fields));
    EXPECT_EQ(0x05u, fields.deviceClass);
    EXPECT_EQ(0x0102u, fields.product);
    EXPECT_EQ(1u, fields.index);
    EXPECT_EQ(0x00018003u, fields.version);
    EXPECT_EQ(0xDEADBEEFu, fields.checkValue);
    EXPECT_EQ(0xFu, fields.flag);
    // Hexadecimal digits may be lower-case, whereas the extension may not change its case, as the
    // .DAT row below shows.
    EXPECT_TRUE(YBSParseFirmwareName(L"05_0102_01_00018003_deadbeef_0.dat", &fields));
    // Each row breaks the pattern in its own way: a folder in front, text behind, a wrong
    // separator or digit, a field of the wrong width. The row with a seven-digit version and a
    // two-digit flag keeps the total length, so a length check alone would let it through.
    for (const wchar_t* name :
         {L"custom/05_0102_01_00018003_DEADBEEF_F.dat", L"/tmp/05_0102_01_00018003_DEADBEEF_F.dat",
          L"05_0102_01_00018003_DEADBEEF_F.dat.bak", L"05_0102_01_00018003_DEADBEEF_F.dat ",
          L"05_0102_01_00018003_DEADBEEF_F.DAT", L"5_0102_01_00018003_DEADBEEF_F.dat",
          L"05_0102_01_0018003_DEADBEEF_FF.dat", L"05-0102_01_00018003_DEADBEEF_F.dat",
          L"05_0102_01_00018003_DEADBEEG_F.dat", L"..", L""})
        EXPECT_FALSE(YBSParseFirmwareName(name, &fields)) << name;
}

// A temporary installation whose system folder is the test's own, with the
// firmware folder and its "custom" sub-folder.
class FirmwareTest : public ybstest::KitTest
{
protected:
    void PrepareInstallation() override
    {
        // Whatever is called "system" is unlinked first, because mkdir fails on a name that
        // exists. This works for a link or a file but not for a directory.
        const std::string system = m_installation->Dir() + "/system";
        ::unlink(system.c_str());
        m_folder = system + "/dev_radiolink";
        // The order matters: mkdir makes one level at a time, so each parent comes before its
        // child.
        for (const std::string& dir : {system, m_folder, m_folder + "/custom"})
            ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755)) << dir;
    }

    // A firmware file of `size` data bytes.
    void AddFile(const std::string& name, size_t size = 100, const std::string& folder = "")
    {
        yoreltest::WriteFile(m_folder + folder + "/" + name, HexText(Bytes(size)));
    }
    void SetRegistryFile(uint32_t product, uint32_t index, const wchar_t* name)
    {
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"firmware");
        wchar_t value[16];
        // The value's name is the product in eight digits and the image index in two: 0x01050102
        // and image 0 give 0105010200.
        std::swprintf(value, 16, L"%08X%02X", product, index);
        ASSERT_TRUE(key.SetString(value, name));
    }
    // The image after LoadWithFallback.
    static YDKPtr<YBSFirmware> Loaded(uint32_t product, uint32_t current, uint32_t index = 0)
    {
        YDKPtr<YBSFirmware> firmware;
        firmware.Attach(new YBSFirmware(index));
        const bool update = firmware->LoadWithFallback(product, current);
        // Every load in these tests also checks that the return value and the object's own answer
        // agree.
        EXPECT_EQ(update, firmware->IsUpdateAvailable());
        return firmware;
    }
    // What LoadWithFallback chooses: the version, or 0 for no update.
    static uint32_t Choose(uint32_t product, uint32_t current, uint32_t index = 0)
    {
        YDKPtr<YBSFirmware> firmware = Loaded(product, current, index);
        // 0 stands for "no update" here, so no test file may have version 0.
        return firmware->IsUpdateAvailable() ? firmware->GetVersion() : 0;
    }

    std::string m_folder;
};

TEST_F(FirmwareTest, ProductFilesComeBeforeTheClassFiles)
{
    // Product 0000 makes this the file of the whole class 05. It has the highest version of the
    // files that count, so getting 0x200 below shows that the product is looked at before the
    // version.
    AddFile("05_0000_00_00000300_00000003_0.dat");
    AddFile("05_0102_00_00000200_00000002_0.dat");
    AddFile("05_0102_00_00000180_00000001_0.dat");
    // Other classes, products and images do not count.
    AddFile("06_0102_00_00000900_00000009_0.dat");
    AddFile("05_0103_00_00000900_00000009_0.dat");
    AddFile("05_0102_01_00000900_00000009_0.dat");

    YDKPtr<YBSFirmware> firmware = Loaded(kProduct, 0x100);
    EXPECT_EQ(0x200u, firmware->GetVersion());
    EXPECT_EQ(2u, firmware->GetCheckValue());
    // A file added without a size has 100 data bytes: one full block and one filled up from 36.
    EXPECT_EQ(2u, firmware->GetBlockCount());
    EXPECT_EQ(m_folder + "/05_0102_00_00000200_00000002_0.dat", std::string(firmware->GetPath().begin(),
                                                                           firmware->GetPath().end()));
    // The product's newest file is what the device runs: the class's file.
    EXPECT_EQ(0x300u, Choose(kProduct, 0x200));
    // Equal to the class's newest too: no update.
    EXPECT_EQ(0u, Choose(kProduct, 0x300));
    // Newer than anything: no downgrade without the registry.
    EXPECT_EQ(0u, Choose(kProduct, 0x400));
    // The other image's file.
    EXPECT_EQ(0x900u, Choose(kProduct, 0x100, 1));
}

TEST_F(FirmwareTest, ForcedFileIsTakenUnlessItsVersionIsTheDevices)
{
    AddFile("05_0102_00_00000200_00000002_0.dat");
    AddFile("05_0102_00_00000050_00000005_F.dat");
    // The F at the end of the name forces the file: 0x50 is taken over the newer 0x200, even
    // though it is a downgrade from 0x100 and from 0x300.
    EXPECT_EQ(0x50u, Choose(kProduct, 0x100));
    EXPECT_EQ(0x50u, Choose(kProduct, 0x300));
    // Equal: no update, and the walk does not go on to the newer file.
    EXPECT_EQ(0u, Choose(kProduct, 0x50));
    YDKPtr<YBSFirmware> firmware;
    firmware.Attach(new YBSFirmware(0));
    // The same choice through Load, without the fall-back to the class: it reports no update and
    // leaves no blocks.
    EXPECT_FALSE(firmware->Load(kProduct, 0x50));
    EXPECT_EQ(0u, firmware->GetBlockCount());
}

TEST_F(FirmwareTest, RegistryFileDowngradesAndMayLieInCustom)
{
    AddFile("05_0102_00_00000200_00000002_0.dat");
    AddFile("05_0102_00_00000080_00000008_0.dat", 64, "/custom");
    // The value holds the bare file name; the file is found in "custom" without the folder being
    // named.
    SetRegistryFile(kProduct, 0, L"05_0102_00_00000080_00000008_0.dat");
    YDKPtr<YBSFirmware> firmware = Loaded(kProduct, 0x100);
    EXPECT_EQ(0x80u, firmware->GetVersion());
    EXPECT_EQ(8u, firmware->GetCheckValue());
    // This file was written with 64 bytes, which is one block, while the 0x200 file would give
    // two. Its 0x80 is below the device's 0x100, so the registry may downgrade.
    EXPECT_EQ(1u, firmware->GetBlockCount());
    // The registry's file is what the device runs: no update.
    EXPECT_EQ(0u, Choose(kProduct, 0x80));
}

TEST_F(FirmwareTest, RegistryValuesOtherThanAPlainFileNameAreIgnored)
{
    AddFile("05_0102_00_00000080_00000008_0.dat", 64, "/custom");
    // This file exists so that the value naming it is turned down for its name and not because the
    // file is absent.
    AddFile("05_0102_00_00000080_00000008_0.dat.bak");
    const wchar_t* values[] = {
        L"custom/05_0102_00_00000080_00000008_0.dat", L"../dev_radiolink/custom/05_0102_00_00000080_00000008_0.dat",
        L"05_0102_00_00000080_00000008_0.dat.bak",     L"05_0102_00_00000080_00000008_0.dat/",
        L"05_0102_00_00000080_00000008_0.dat x",       L"05_0103_00_00000080_00000008_0.dat",
        L"05_0102_00_00000099_00000008_0.dat",
    };
    for (const wchar_t* value : values)
    {
        SetRegistryFile(kProduct, 0, value);
        // The one properly named file has version 0x80, older than the device's 0x100, so anything
        // but 0 could only come from a registry value that was accepted.
        EXPECT_EQ(0u, Choose(kProduct, 0x100)) << value;
    }
    // Seven values give six such lines, so one of them brings no update without being logged as
    // ignored.
    EXPECT_EQ(6u, m_log.Count(L"2 Ignoring firmware registry value 010501020"));
}

TEST_F(FirmwareTest, DamagedFileGivesNoUpdate)
{
    std::string text = HexText(Bytes(100));
    // Position 20 is the low digit of the sixth data byte, so 06 becomes 00 and the record's
    // checksum no longer fits.
    text[20] = text[20] == '0' ? '1' : '0';
    yoreltest::WriteFile(m_folder + "/05_0102_00_00000200_00000002_0.dat", text);
    YDKPtr<YBSFirmware> firmware = Loaded(kProduct, 0x100);
    EXPECT_FALSE(firmware->IsUpdateAvailable());
    EXPECT_EQ(0u, firmware->GetBlockCount());
    EXPECT_EQ(nullptr, firmware->GetBlock(0));
    EXPECT_EQ(1u, m_log.Count(L"2 Firmware file "));
    EXPECT_EQ(1u, m_log.Count(L"refused: record checksum wrong"));
    // An older file that is whole does not step in for it.
    AddFile("05_0102_00_00000150_00000001_0.dat");
    // The file is chosen by the version in its name before its text is parsed. 0x200 is picked and
    // refused a second time, which gives the second log line, and 0x150 is never tried although it
    // is newer than the device's 0x100.
    EXPECT_EQ(0u, Choose(kProduct, 0x100));
    EXPECT_EQ(2u, m_log.Count(L"refused: record checksum wrong"));
}

TEST_F(FirmwareTest, DeviceRecordLoadsOneImagePerVersion)
{
    AddFile("05_0102_00_00000200_00000002_0.dat");
    AddFile("05_0000_01_00000300_00000003_0.dat", 200);
    YDKPtr<YBSDeviceData> device;
    device.Attach(new YBSDeviceData(kProduct, 9));
    // The position in the list is the image index. Image 0 finds the product's file, image 1 falls
    // back to the class's, and image 2 has no file at all.
    device->LoadFirmware({0x100, 0x100, 0x100});
    YDKPtr<YBSFirmware> first, second, third;
    ASSERT_TRUE(device->GetFirmware(0, &first));
    ASSERT_TRUE(device->GetFirmware(1, &second));
    ASSERT_TRUE(device->GetFirmware(2, &third));
    EXPECT_EQ(0x200u, first->GetVersion());
    EXPECT_EQ(0x300u, second->GetVersion());
    // 200 bytes are three full blocks and 8 bytes more, so four blocks.
    EXPECT_EQ(4u, second->GetBlockCount());
    // An image without a file still has its object, which reports no update; only an index beyond
    // the list makes GetFirmware fail and leave the pointer null.
    EXPECT_FALSE(third->IsUpdateAvailable());
    YDKPtr<YBSFirmware> none;
    EXPECT_FALSE(device->GetFirmware(3, &none));
    EXPECT_TRUE(none.IsNull());
    yoreltest::ExpectInterfaceContract(first, {});
}
} // namespace
