// Button commands: key-command ids, the effective table, stored
// assignments and their conversion, in a host of this process.
#include "InteractiveTestSupport.h"
#include "YDKRegistryKey.h"
#include "YISCommandText.h"
#include "YISManagerHost.h"

namespace
{
TEST(ButtonCommandText, KeyCommandIds)
{
    // A failed parse leaves the key at 0xFF, yet modifiers read before the failure stay set, as in
    // the CTRL case without a key. Key text that is not hex, such as ZZ, still parses and gives
    // key 0. A number wider than a byte keeps its low eight bits, so 0x1DA becomes 0xDA.
    const struct
    {
        const wchar_t* id;
        bool parsed;
        uint8_t key, alt, ctrl, shift;
    } cases[] = {
        {L"YIS_CMD_0x00", true, 0, 0, 0, 0},       {L"YIS_CMD_CTRL", false, 0xFF, 0, 1, 0},
        {L"YIS_CMD_0x93", true, 0x93, 0, 0, 0},    {L"YIS_CMD_CTRL_SHIFT_0x5A", true, 0x5A, 0, 1, 1},
        {L"YIS_CMD_ALT_ZZ", true, 0, 1, 0, 0},     {L"YIS_CMD_0x1DA", true, 0xDA, 0, 0, 0},
        {L"OTHER::SHOW", false, 0xFF, 0, 0, 0},    {L"YIS_CMD", false, 0xFF, 0, 0, 0},
    };
    for (const auto& one : cases)
    {
        YIS_COMMAND record;
        record.id = one.id;
        EXPECT_EQ(YISParseKeyCommand(&record), one.parsed) << std::wstring(one.id).size();
        EXPECT_EQ(record.key, one.key);
        EXPECT_EQ(record.alt, one.alt);
        EXPECT_EQ(record.ctrl, one.ctrl);
        EXPECT_EQ(record.shift, one.shift);
    }
    // The float nearest 2.8 lies just below it, so a hundred times the width truncates to 279 and
    // not 280. Stored eraser names hold this value.
    EXPECT_EQ(YISEraserValue(2.8f), 279);
    std::wstring id;
    const std::vector<uint8_t> bytes = YISEncodeStoredCommand(L"YIS_CMD_0x93");
    // Twelve characters and the terminating zero, four bytes each, make 52 bytes.
    EXPECT_EQ(bytes.size(), 13u * 4u);
    EXPECT_TRUE(YISDecodeStoredCommand(bytes.data(), bytes.size(), &id));
    EXPECT_EQ(id, L"YIS_CMD_0x93");
    // Cutting the last four bytes removes just the zero, and the decoder then refuses the whole
    // value.
    EXPECT_FALSE(YISDecodeStoredCommand(bytes.data(), bytes.size() - 4, &id));

    YISApplicationEntry entry;
    ASSERT_TRUE(YISParseApplicationEntry(L"SHOW,0x00000003,PEN=0x00000008", &entry));
    EXPECT_EQ(entry.command, L"SHOW");
    ASSERT_EQ(entry.assignments.size(), 1u);
    EXPECT_EQ(entry.assignments[0].flags, 3u);
    EXPECT_EQ(entry.assignments[0].kind, YIS_ACTION_PEN);
    EXPECT_EQ(entry.assignments[0].value, 8u);
    // A command and flags with no PEN or FUNCTION assignment after them are not an entry.
    EXPECT_FALSE(YISParseApplicationEntry(L"SHOW,0x00000003", &entry));
    std::wstring launch, running;
    YISSplitApplicationCommand(L"_:TOGGLE", &launch, &running);
    EXPECT_EQ(launch, L"_");
    EXPECT_EQ(running, L"TOGGLE");
}

// These tests share one stored state, the Commands folder in the global registry, so each scenario
// empties it and fills it before making the host that is to read it.
class ButtonCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YISRegisterEventTypes());
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, YIS_SETTINGS_PATH, true);
        // Only the folder goes. The Version value lies beside it and keeps what the last scenario
        // left there.
        key.Get()->DeleteFolder(L"Commands", 1);
    }
    // Writes the version along with the assignment, since the version decides how a host reads the
    // pen numbers.
    static void Store(const wchar_t* name, const wchar_t* id, uint32_t version)
    {
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, YIS_SETTINGS_PATH, true);
        YDKPtr<YOSData> data;
        ASSERT_TRUE(g_oObjectFactory->CreateData(&version, 4, 1, &data));
        key.SetData(L"Version", data);
        YISSettings settings;
        ASSERT_TRUE(settings.WriteCommand(name, YISEncodeStoredCommand(id)));
    }
    // Reads through settings of its own, so the result shows what was written to the registry and
    // not what a host holds in memory.
    static std::vector<std::wstring> StoredNames()
    {
        YISSettings settings;
        std::vector<std::pair<std::wstring, std::vector<uint8_t>>> values;
        settings.ReadCommands(&values);
        std::vector<std::wstring> names;
        for (const auto& value : values)
            names.push_back(value.first);
        return names;
    }
};

TEST_F(ButtonCommands, UserAssignmentsHideTheBuiltInCombinationsOfTheirButtons)
{
    YISManagerHost* host = new YISManagerHost();
    std::map<YIS_ACTION, YIS_COMMAND> effective;
    // Without an active device: only the user's.
    ASSERT_TRUE(host->GetEffectiveCommands(&effective, 8));
    EXPECT_TRUE(effective.empty());
    ASSERT_TRUE(host->SetPenCommand(2, L"YIS_CMD_0x95", 0));
    YDKPtr<YOSString> text;
    ASSERT_TRUE(host->GetPenCommand(2, 0, &text));
    EXPECT_STREQ(text->GetBuffer(), L"YIS_CMD_0x95");
    EXPECT_FALSE(host->GetPenCommand(8, 0, &text));
    ASSERT_TRUE(host->SetEraserCommand(2.8f, L"YIS_CMD_0x94", 0));
    ASSERT_TRUE(host->GetEraserCommand(2.8f, 0, &text));

    // The second set's pen 6 (right button) hides behind the user's pen 2.
    YDKPtr<interactivetest::Board> board;
    board.Attach(new interactivetest::Board(500, 0x500, 0));
    host->GetEffectiveCommandsOf(board, &effective, 8);
    // The two are the user's pen 2 and eraser 279. The count has to be checked before the lookups
    // below, because operator[] would add a missing entry and hide its absence.
    EXPECT_EQ(effective.size(), 2u);
    EXPECT_EQ(effective[(YIS_ACTION{YIS_ACTION_PEN, 2})].key, 0x95);
    EXPECT_TRUE(effective[(YIS_ACTION{YIS_ACTION_PEN, 2})].id.empty());
    // Stored as UTF-32 ids with their zero.
    const std::vector<std::wstring> names = StoredNames();
    // A name is the action's kind and value in hex: kind 0 is a pen, kind 2 an eraser, and 0x117
    // is the 279 made from width 2.8.
    EXPECT_NE(std::find(names.begin(), names.end(), L"0x00000000-0x00000002"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"0x00000002-0x00000117"), names.end());
    // A null command removes the assignment from the registry as well.
    host->SetPenCommand(2, nullptr, 0);
    host->SetEraserCommand(2.8f, nullptr, 0);
    EXPECT_TRUE(StoredNames().empty());
    host->Release();
}

TEST_F(ButtonCommands, StoredAssignmentsAreConvertedFromOlderVersions)
{
    // Version 1: pen 3 is read as pen 4 and rewritten.
    Store(L"0x00000000-0x00000003", L"YIS_CMD_0x95", 1);
    YISManagerHost* host = new YISManagerHost();
    YDKPtr<YOSString> text;
    EXPECT_TRUE(host->GetPenCommand(4, 0, &text));
    EXPECT_FALSE(host->GetPenCommand(3, 0, &text));
    // Comparing the whole list also proves that the old pen 3 name is gone, not merely joined by
    // pen 4.
    EXPECT_EQ(StoredNames(), std::vector<std::wstring>{L"0x00000000-0x00000004"});
    host->Release();

    // Version 2: it stays pen 3.
    SetUp();
    Store(L"0x00000000-0x00000003", L"YIS_CMD_0x95", 2);
    host = new YISManagerHost();
    EXPECT_TRUE(host->GetPenCommand(3, 0, &text));
    host->Release();

    // Equal to the first set's default: removed and not loaded.
    SetUp();
    Store(L"0x00000000-0x00000002", L"YIS_CMD_0x93", 2);
    host = new YISManagerHost();
    // The getter answers for user assignments only, so a dropped default reads as none.
    EXPECT_FALSE(host->GetPenCommand(2, 0, &text));
    EXPECT_TRUE(StoredNames().empty());
    host->Release();

    // Without its terminating zero, or naming no registered command: skipped.
    SetUp();
    {
        // Written directly, as Store would add the terminating zero again. The two values fail for
        // different reasons: the first cannot be decoded, while the second decodes well but its
        // command is unknown.
        YISSettings settings;
        std::vector<uint8_t> bytes = YISEncodeStoredCommand(L"YIS_CMD_0x95");
        bytes.resize(bytes.size() - 4);
        settings.WriteCommand(L"0x00000000-0x00000008", bytes);
        settings.WriteCommand(L"0x00000000-0x00000004", YISEncodeStoredCommand(L"NOBODY::SHOW"));
    }
    host = new YISManagerHost();
    EXPECT_FALSE(host->GetPenCommand(8, 0, &text));
    EXPECT_FALSE(host->GetPenCommand(4, 0, &text));
    host->Release();
}
} // namespace
