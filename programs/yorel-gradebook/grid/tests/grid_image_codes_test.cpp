// The result pictures' codes: the cell table and the response table.
#include <set>

#include <gtest/gtest.h>

#include "YSAGradebookImageCodes.h"

namespace
{
using V = YSAGridImageVariant;

// The codes read as decimal digits written in hex: 0x23 is number 23, so a digit above 9, as in
// 0x0A or 0x1F, names no picture. Zero and numbers past 55 (0x56, 0x60, 0x101) give the empty key
// as well.
TEST(GridImageCodesTest, CellCodesNameTheirPictures)
{
    struct
    {
        uint32_t code;
        const char* key;
    } const cases[] = {
        {0x01, "IMAGE_CORRECT_ANSWER"},          {0x09, "IMAGE_CORRECT_ANSWER_SHORT"},
        {0x11, "IMAGE_CORRECT_ANSWER_ESSAY"},    {0x12, "IMAGE_PARTIAL_ANSWER"},
        {0x23, "IMAGE_INCORRECT_ANSWER"},        {0x34, "IMAGE_OPINION_ANSWER"},
        {0x45, "IMAGE_UNGRADED_ANSWER"},         {0x55, "IMAGE_UNGRADED_ANSWER_ESSAY"},
        {0x00, ""},                              {0x0A, ""},
        {0x1F, ""},                              {0x56, ""},
        {0x60, ""},                              {0x101, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YSAGridImageKey(YSAGridImageNumber(c.code)), c.key) << std::hex << c.code;

    // Every number 1..55 has a code that leads back to it and a key of its own.
    std::set<std::string> keys;
    for (uint32_t family = 0; family < YSA_GRID_IMAGE_FAMILIES; ++family)
        for (uint32_t variant = 0; variant < YSA_GRID_IMAGE_VARIANTS; ++variant)
        {
            const uint32_t code =
                YSAGridImageCode(static_cast<YSAGridImageFamily>(family), static_cast<YSAGridImageVariant>(variant));
            const uint32_t number = YSAGridImageNumber(code);
            // Each family takes eleven numbers, counted from 1: family 2 with variant 0 gives 2 *
            // 11 + 0 + 1 = 23, the 0x23 of the table above.
            EXPECT_EQ(number, family * 11 + variant + 1);
            keys.insert(YSAGridImageKey(number));
        }
    // A set drops repeats, so two numbers sharing a key would leave it short.
    EXPECT_EQ(keys.size(), YSA_GRID_RESULT_IMAGES);
}

TEST(GridImageCodesTest, ResponseCodes)
{
    // Columns: Short, Numeric, Essay, T, F, A, B, C, D, E.
    const V variants[] = {V::Short, V::Numeric, V::Essay, V::T, V::F, V::A, V::B, V::C, V::D, V::E};
    // The state picks the family and the column picks the variant: state 2 with B is 0x03. With
    // the flag set, state 3 moves from the codes 0x24 to 0x33 to 0x35 to 0x44. In state 4, Short,
    // Numeric and Essay share 0x12.
    struct
    {
        bool ungraded;
        uint32_t state;
        uint32_t codes[10];
    } const rows[] = {
        {true, 3, {0x42, 0x43, 0x44, 0x40, 0x41, 0x35, 0x36, 0x37, 0x38, 0x39}},
        {false, 1, {0x53, 0x54, 0x55, 0x51, 0x52, 0x46, 0x47, 0x48, 0x49, 0x50}},
        {false, 2, {0x09, 0x10, 0x11, 0x07, 0x08, 0x02, 0x03, 0x04, 0x05, 0x06}},
        {false, 3, {0x31, 0x32, 0x33, 0x29, 0x30, 0x24, 0x25, 0x26, 0x27, 0x28}},
        {false, 4, {0x12, 0x12, 0x12, 0x18, 0x19, 0x13, 0x14, 0x15, 0x16, 0x17}},
        {false, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {false, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows)
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(YSAResponseImageCode(row.ungraded, row.state, variants[i]), row.codes[i])
                << row.ungraded << " " << row.state << " " << i;
    // State 2 has pictures for the ten variants above, yet Plain gives 0.
    EXPECT_EQ(YSAResponseImageCode(false, 2, V::Plain), 0u);
}
} // namespace
