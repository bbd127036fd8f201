// The message data of "YOMDocumentManager" byte by byte, and payloads that
// disagree with their own counts: refused whole, nothing changes.
#include <gtest/gtest.h>

#include "CanvasViewTestSupport.h"
#include "HexText.h"
#include "YOMMessageData.h"

namespace
{
using canvastest::CanvasCore;

// Expected bytes, built word by word apart from the encoder.
class Bytes
{
public:
    // Appends the lowest byte first, whatever the byte order of the machine: 0x10BFF becomes FF 0B
    // 01 00. Returning the object lets a whole payload be written as one chain.
    Bytes& U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    Bytes& U8(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    Bytes& Zeros(size_t count)
    {
        m_bytes.insert(m_bytes.end(), count, 0);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Compared as text, so that a failed expectation prints the bytes in readable form.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    return yoreltest::HexText(bytes.data(), bytes.size());
}

TEST(MessageData, EveryKindHasItsBytes)
{
    // An empty table is not just its count: one blank record of 20 bytes follows, 24 bytes in all.
    // The empty manager list does the same with 16 bytes.
    EXPECT_EQ(Hex(YOMEncodeDevices({})), Hex(Bytes().U32(0).Zeros(20).Get()));
    // Each record takes five words, three for the device and two for its holder, so two records
    // make 4 + 2 * 20 = 44 bytes.
    EXPECT_EQ(Hex(YOMEncodeDevices({{{2, 7, 9}, {1234, 1}}, {{0, 8, 0}, {99, 5}}})),
              Hex(Bytes().U32(2).U32(2).U32(7).U32(9).U32(1234).U32(1).U32(0).U32(8).U32(0).U32(99).U32(5).Get()));
    EXPECT_EQ(Hex(YOMEncodeOptionFlags(0x10BFF)), Hex(Bytes().U32(0x10BFF).Get()));
    YOM_GRID_SETTINGS grid;
    grid.snapToAngle = false;
    grid.displayGrid = true;
    grid.spacing = 12;
    // Three flag bytes and a zero byte put the spacing at offset 4: 01 00 01 00 0C 00 00 00. The
    // first flag is not set above and shows its default.
    EXPECT_EQ(Hex(YOMEncodeGrid(grid)), Hex(Bytes().U8(1).U8(0).U8(1).U8(0).U32(12).Get()));
    EXPECT_EQ(Hex(YOMEncodeManagers({})), Hex(Bytes().U32(0).Zeros(16).Get()));
    // Manager records vary in length: two words of identity, the number of codes, then the codes.
    // A record without codes still carries one zero word, so none is shorter than 16 bytes.
    EXPECT_EQ(Hex(YOMEncodeManagers({{{1234, 3}, {0x1, 0x9003}}, {{77, 1}, {}}})),
              Hex(Bytes().U32(2).U32(1234).U32(3).U32(2).U32(0x1).U32(0x9003).U32(77).U32(1).U32(0).U32(0).Get()));
    // The options as flags: the valid bits only, the tenth option at bit 11.
    YOM_OPTIONS options;
    // The defaults leave bits 4 and 5 off. Clearing option10 (0x800) and the fullscreen border
    // (0x10000) then takes 0x10BCF to 0x3CF.
    EXPECT_EQ(YOMEncodeOptions(options), 0x10BCFu);
    options.option10 = false;
    options.fullscreenBorder = false;
    EXPECT_EQ(YOMEncodeOptions(options), 0x3CFu);
}

TEST(MessageData, WhatIsEncodedIsReadBack)
{
    std::vector<YOM_DEVICE_HOLDER> devices;
    const std::vector<uint8_t> empty = YOMEncodeDevices({});
    // The count of 0 decides, so the blank record behind it is not read as a device.
    ASSERT_TRUE(YOMDecodeDevices(empty.data(), static_cast<uint32_t>(empty.size()), &devices));
    EXPECT_TRUE(devices.empty());
    std::vector<YOM_MANAGER_ENTRY> managers;
    const std::vector<uint8_t> listed = YOMEncodeManagers({{{5, 6}, {3, 1}}, {{7, 8}, {}}});
    ASSERT_TRUE(YOMDecodeManagers(listed.data(), static_cast<uint32_t>(listed.size()), &managers));
    ASSERT_EQ(managers.size(), 2u);
    // The codes went in as 3, 1 and come back in ascending order.
    EXPECT_EQ(managers[0].passOn, (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(managers[1].passOn.empty());
}

class BadPayloads : public ::testing::Test
{
protected:
    CanvasCore m_core;
};

TEST_F(BadPayloads, TruncatedOversizedAndInconsistentDataChangeNothing)
{
    YOMMessageManager* messages = m_core.StartMessages();
    // One listed manager and one claimed device make the state non-empty, so a payload that
    // wrongly cleared a list would show.
    canvastest::FakeDocumentManager manager({YOM_COMMAND_SAVE});
    messages->SetCurrentManager(&manager);
    messages->SetDeviceOwner(manager.GetManagerId(), {2, 7, 0}, true);
    const std::vector<YOM_DEVICE_HOLDER> devices = messages->GetDevices();
    const std::vector<YOM_MANAGER_ENTRY> managers = messages->GetManagers();
    const YOM_GRID_SETTINGS grid = m_core.Settings()->Grid();
    const YOM_OPTIONS options = m_core.Settings()->Options();

    // Each of the 33 records is complete in itself: process 1, manager 1, no codes and the zero
    // word. The count is one above the 32 entries the list holds.
    std::vector<uint8_t> many = Bytes().U32(33).Get();
    for (int i = 0; i < 33; ++i)
        many.insert(many.end(), {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    struct Case
    {
        const char* what;
        int32_t kind;
        std::vector<uint8_t> bytes;
    };
    // The sizes miss narrowly where they can: two devices need 40 bytes after the count and get
    // 39. The huge count would overflow 32 bits when multiplied by the record size.
    const Case cases[] = {
        {"devices: no count", YOM_DATA_DEVICES, {1, 0}},
        {"devices: one record short", YOM_DATA_DEVICES, Bytes().U32(2).Zeros(20 + 19).Get()},
        {"devices: a huge count", YOM_DATA_DEVICES, Bytes().U32(0xFFFFFFFF).Zeros(20).Get()},
        {"options: 3 bytes", YOM_DATA_OPTIONS, {0, 0, 0}},
        {"options: 8 bytes", YOM_DATA_OPTIONS, Bytes().U32(0).U32(0).Get()},
        {"grid: 7 bytes", YOM_DATA_GRID, Bytes().U8(0).U8(0).U8(1).U8(0).U8(9).U8(0).U8(0).Get()},
        {"grid: 12 bytes", YOM_DATA_GRID, Bytes().U8(0).U8(0).U8(1).U8(0).U32(9).U32(0).Get()},
        {"managers: no count", YOM_DATA_MANAGERS, {}},
        {"managers: codes beyond the end", YOM_DATA_MANAGERS, Bytes().U32(1).U32(1).U32(1).U32(1000).U32(1).Get()},
        {"managers: a record cut short", YOM_DATA_MANAGERS, Bytes().U32(2).U32(1).U32(1).U32(0).U32(0).U32(4).Get()},
        {"managers: 33 records", YOM_DATA_MANAGERS, many},
        {"unknown kind", 4, Bytes().U32(0).Get()},
        {"unknown kind", -1, {}},
    };
    for (const Case& test : cases)
    {
        messages->ApplyData(test.kind, test.bytes.empty() ? nullptr : test.bytes.data(),
                            static_cast<uint32_t>(test.bytes.size()));
        // The comparison is with the state before the first case, so a change by one payload would
        // also show in the cases after it.
        EXPECT_TRUE(messages->GetDevices() == devices) << test.what;
        EXPECT_TRUE(messages->GetManagers() == managers) << test.what;
        EXPECT_TRUE(m_core.Settings()->Grid() == grid) << test.what;
        EXPECT_TRUE(m_core.Settings()->Options() == options) << test.what;
    }
    YDKPtr<YOSData> data;
    EXPECT_FALSE(messages->GetData(4, &data));
    EXPECT_TRUE(data.IsNull());
    // Bits outside the valid ones are ignored.
    const std::vector<uint8_t> junk = Bytes().U32(0xFFFFFFFF & ~0x2u).Get();
    messages->ApplyData(YOM_DATA_OPTIONS, junk.data(), 4);
    EXPECT_FALSE(m_core.Settings()->GetAntialiasing());
    EXPECT_TRUE(m_core.Settings()->GetTrashcan());
}
} // namespace
